/*
 * Messages go into a deque under fLock, and Post and Send wake the owner through fWorkSignal.
 * Process takes them out one at a time and runs the handler with the lock let go, so the handler
 * may post more. For a sent message it then signals fDoneSignal. Close ends every wait and drops
 * the queue.
 */
#include "base/thread_event_list.h"

#include <exception>

namespace viv {

TThreadEventList::TThreadEventList(THandler handler) : fHandler(std::move(handler)) {}

TThreadEventList::~TThreadEventList() { Close(); }

bool TThreadEventList::Post(int32_t code, TRef<TRefObject> data) {
  std::lock_guard guard(fLock);
  if (fClosed) return false;
  fQueue.push_back({code, std::move(data), nullptr});
  fWorkSignal.notify_all();
  return true;
}

bool TThreadEventList::Send(int32_t code, TRef<TRefObject> data) {
  // The flag is shared so that it outlives whichever of sender and owner lets go of it last.
  auto done = std::make_shared<bool>(false);
  std::unique_lock guard(fLock);
  if (fClosed) return false;
  fQueue.push_back({code, std::move(data), done});
  fWorkSignal.notify_all();
  // A sender woken by a close before its message is handled sees *done still false.
  fDoneSignal.wait(guard, [&] { return *done || fClosed; });
  return *done;
}

size_t TThreadEventList::Process() {
  size_t handled = 0;
  for (;;) {
    TMessage message;
    {
      std::lock_guard guard(fLock);
      // Messages queued while the handler runs are taken in this same call, so Process returns
      // only once it finds the queue empty.
      if (fQueue.empty()) break;
      message = std::move(fQueue.front());
      fQueue.pop_front();
    }
    try {
      if (fHandler) fHandler(message.Code, message.Data.Get());
    } catch (const std::exception&) {
      // A failing handler costs its message only.
    }
    // The data goes before the sender wakes: a sender may free what it refers to.
    message.Data.Reset();
    ++handled;
    if (message.Done) {
      std::lock_guard guard(fLock);
      *message.Done = true;
      fDoneSignal.notify_all();
    }
  }
  return handled;
}

void TThreadEventList::Close() {
  std::deque<TMessage> dropped;
  {
    std::lock_guard guard(fLock);
    fClosed = true;
    // The dropped messages' data is released when `dropped` leaves scope, after the lock is let
    // go.
    dropped.swap(fQueue);
    fDoneSignal.notify_all();
    fWorkSignal.notify_all();
  }
}

bool TThreadEventList::WaitForWork(std::chrono::microseconds limit) {
  std::unique_lock guard(fLock);
  bool woken =
      fWorkSignal.wait_for(guard, limit, [this] { return fClosed || fWakeUp || !fQueue.empty(); });
  // A wake-up is used once: the next wait sleeps again unless something new comes. After Close,
  // every wait returns at once.
  fWakeUp = false;
  return woken;
}

void TThreadEventList::WakeUp() {
  std::lock_guard guard(fLock);
  fWakeUp = true;
  fWorkSignal.notify_all();
}

bool TThreadEventList::Closed() const {
  std::lock_guard guard(fLock);
  return fClosed;
}

size_t TThreadEventList::Pending() const {
  std::lock_guard guard(fLock);
  return fQueue.size();
}

}  // namespace viv

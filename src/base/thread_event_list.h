// A thread's message queue: numbered messages carrying shared data, posted
// (fire and forget) or sent (the sender waits until the owner has handled it).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "base/ref_object.h"

namespace viv {

class TThreadEventList {
 public:
  // Runs on the owning thread for every message, in arrival order.
  using THandler = std::function<void(int32_t code, TRefObject* data)>;

  explicit TThreadEventList(THandler handler);
  ~TThreadEventList();
  TThreadEventList(const TThreadEventList&) = delete;
  TThreadEventList& operator=(const TThreadEventList&) = delete;

  // Enqueues and returns at once; false (and the data dropped) once closed.
  bool Post(int32_t code, TRef<TRefObject> data = nullptr);
  // Enqueues and blocks until the owner has handled the message. False when
  // the queue was closed before that (the message then never runs).
  bool Send(int32_t code, TRef<TRefObject> data = nullptr);
  // Owner only: hands every queued message to the handler; an exception the
  // handler raises is dropped. Returns how many were handled.
  size_t Process();
  // Owner only: sleeps until a message is queued, the queue is closed, WakeUp
  // is called or the time has passed, whichever comes first. A thread that
  // has nothing to do waits here instead of polling. False when the time
  // passed with nothing to wake for.
  bool WaitForWork(std::chrono::microseconds limit);
  // From any thread: something the owner watches besides its messages changed
  // (a flag, the window); ends the owner's wait now or its next one at once.
  void WakeUp();
  // Releases every waiting sender, drops what is queued and refuses more.
  void Close();
  bool Closed() const;
  size_t Pending() const;

 private:
  struct TMessage {
    int32_t Code = 0;
    TRef<TRefObject> Data;
    // Set for sent messages: the sender waits for Done.
    std::shared_ptr<bool> Done;
  };

  THandler fHandler;
  mutable std::mutex fLock;
  std::condition_variable fDoneSignal;
  std::condition_variable fWorkSignal;
  std::deque<TMessage> fQueue;
  bool fClosed = false;
  bool fWakeUp = false;
};

}  // namespace viv

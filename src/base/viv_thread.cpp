#include "base/viv_thread.h"

#include <exception>

#include "base/exceptions.h"

namespace viv {

namespace {
constexpr auto kStopPoll = std::chrono::milliseconds(3);
thread_local const TVivThread* tCurrent = nullptr;
}  // namespace

bool TVivThread::CurrentTerminated() { return tCurrent && tCurrent->Terminated(); }

TVivThread::TVivThread()
    : fEvents([this](int32_t code, TRefObject* data) { HandleMessage(code, data); }) {}

void TVivThread::HandleMessage(int32_t, TRefObject*) { VIV_FAIL("Assertion failure"); }

void TVivThread::Start() {
  if (fStarted) return;
  fStarted = true;
  fRunning = true;
  fThread = std::thread([this] { Body(); });
}

void TVivThread::Terminate() {
  fEvents.Close();
  {
    std::lock_guard guard(fWakeLock);
    fTerminated = true;
  }
  fWake.notify_all();
}

void TVivThread::StopAndWait(const std::function<void()>& whileWaiting) {
  Terminate();
  if (!fThread.joinable()) return;
  if (whileWaiting) {
    while (fRunning.load()) {
      whileWaiting();
      std::this_thread::sleep_for(kStopPoll);
    }
  }
  fThread.join();
}

void TVivThread::Cleanup() {
  StopAndWait();
  TRefObject::Cleanup();
}

bool TVivThread::Pause(std::chrono::milliseconds duration) {
  std::unique_lock guard(fWakeLock);
  return !fWake.wait_for(guard, duration, [this] { return fTerminated.load(); });
}

void TVivThread::Body() {
  tCurrent = this;
  bool ended = false;
  try {
    OnStart();
    while (!fTerminated.load()) LoopBody();
    ended = true;
  } catch (const std::exception&) {
    // An error escaping a pass ends the thread without its stop handler.
  }
  if (ended) {
    try {
      OnStop();
    } catch (const std::exception&) {
    }
  }
  fRunning = false;
}

}  // namespace viv

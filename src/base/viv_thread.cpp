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
  // Closing the queue ends a pause at once.
  fEvents.Close();
  fTerminated = true;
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
  fEvents.WaitForWork(duration);
  // The queue is closed first when the thread is asked to end.
  return !(fTerminated.load() || fEvents.Closed());
}

void TVivThread::Body() {
  tCurrent = this;
  bool ended = false;
  try {
    OnStart();
    while (!fTerminated.load()) {
      LoopBody();
      fLoopPasses.fetch_add(1);
    }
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

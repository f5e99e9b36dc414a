// A thread of the player with its own message queue: the base of the engine,
// the slide loader and the music player.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "base/ref_object.h"
#include "base/thread_event_list.h"

namespace viv {

class TVivThread : public TRefObject {
 public:
  TVivThread();

  TThreadEventList& Events() { return fEvents; }

  // Starts the thread (it is created suspended) and sets the running flag.
  // Starting a second time does nothing.
  void Start();
  // Closes the queue, then asks the loop to end.
  void Terminate();
  // Terminate, then wait for the thread to end. whileWaiting runs every few
  // milliseconds while the thread is still running (a thread blocked in a
  // send to the caller's queue needs the caller to keep processing it).
  void StopAndWait(const std::function<void()>& whileWaiting = {});

  bool Terminated() const { return fTerminated.load(); }
  // Whether the player thread running the caller has been asked to end; false
  // on other threads. Long work deep inside a pass (a media open) polls it.
  static bool CurrentTerminated();
  // Started and its body has not ended.
  bool Running() const { return fRunning.load(); }
  bool Started() const { return fStarted; }
  // Passes of the loop body so far; from any thread (a thread that sleeps
  // while nothing changes shows it here).
  size_t LoopPasses() const { return fLoopPasses.load(); }

 protected:
  // Derived classes stop the thread first thing in their own Cleanup, while
  // everything the loop uses still exists.
  void Cleanup() override;

  // Handles one message of the queue; unknown codes are a programming error.
  virtual void HandleMessage(int32_t code, TRefObject* data);
  virtual void OnStart() {}
  virtual void OnStop() {}
  // One pass of the thread's work; repeats until terminated.
  virtual void LoopBody() = 0;
  // Sleeps, waking early when a message comes, the queue is woken up or the
  // thread is terminated; false in the last case.
  bool Pause(std::chrono::milliseconds duration);

 private:
  void Body();

  TThreadEventList fEvents;
  std::thread fThread;
  bool fStarted = false;
  std::atomic<bool> fTerminated{false};
  std::atomic<bool> fRunning{false};
  std::atomic<size_t> fLoopPasses{0};
};

}  // namespace viv

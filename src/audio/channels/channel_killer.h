// One thread for the whole program that frees playback instances once their
// last sound has left the device.
#pragma once

#include <atomic>
#include <vector>

#include "base/viv_thread.h"

namespace viv {

class TMusicChannel;

class TChannelKiller : public TVivThread {
 public:
  static constexpr int32_t kAddEvent = 1026;
  static constexpr int32_t kQuitEvent = 1025;

  // The program's killer, made and started on first use.
  static TChannelKiller& Instance();
  // Ends the program's killer: instances still fading finish their fade (for a
  // short while at most), then every instance left is freed and the thread ends.
  // Programs call it before main returns, so that nothing of the sound output
  // is left for static destruction. A later Instance() makes a new killer.
  static void Shutdown();
  // Instances handed over and not freed yet, over all killers.
  static size_t Pending();

  // Takes a reference; the instance is freed once its delay has passed.
  void Add(TMusicChannel* instance);
  // An instance that was added is destroyed.
  static void InstanceGone();

 protected:
  void HandleMessage(int32_t code, TRefObject* data) override;
  void LoopBody() override;
  void OnStop() override;

 private:
  void FreeDue(double nowMs);

  std::vector<TRef<TMusicChannel>> fInstances;  // killer thread only
};

}  // namespace viv

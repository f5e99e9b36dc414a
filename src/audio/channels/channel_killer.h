// One thread for the whole program that frees playback instances once their
// last sound has left the device.
#pragma once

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

  // Takes a reference; the instance is freed once its delay has passed.
  void Add(TMusicChannel* instance);

 protected:
  void HandleMessage(int32_t code, TRefObject* data) override;
  void LoopBody() override;
  void OnStop() override;

 private:
  std::vector<TRef<TMusicChannel>> fInstances;  // killer thread only
};

}  // namespace viv

// The music player's second thread: makes the sound channels it asks for ahead of
// time, and releases them off the player's loop.
#pragma once

#include "audio/channels/music_player_class.h"
#include "base/viv_thread.h"
#include "container/file_accessor.h"

namespace viv {

class TChannelContainer;

class TMusicLoader : public TVivThread {
 public:
  static constexpr int32_t kCreateChannel = 1;
  static constexpr int32_t kChannelDone = 2;
  static constexpr int32_t kReleaseChannel = 3;
  // Names with this start are read from disk, without it.
  static constexpr std::string_view kDiskPrefix = "LoadFromDisk:";

  // engine may be none (no working device): channels then come back without sound.
  TMusicLoader(TRef<TFileAccessor> accessor, TThreadEventList& playerEvents,
               TRef<TMusicPlayerClass> engine);

  // The file callbacks every sound file of the show is opened and closed with.
  static TSoundLoader FileCallbacks(TRef<TFileAccessor> accessor);

 protected:
  void HandleMessage(int32_t code, TRefObject* data) override;
  void LoopBody() override;

 private:
  void CreateChannel(TChannelContainer& container);

  TRef<TFileAccessor> fAccessor;
  TThreadEventList& fPlayerEvents;
  TRef<TMusicPlayerClass> fEngine;
};

}  // namespace viv

#include "audio/player/music_loader.h"

#include "audio/player/viv_channel.h"
#include "base/exceptions.h"
#include "base/log.h"

namespace viv {

namespace {
// Its work comes as messages, which end the wait at once: without one it sleeps.
constexpr auto IdlePass = std::chrono::hours(1);
}

TMusicLoader::TMusicLoader(TRef<TFileAccessor> accessor, TThreadEventList& playerEvents,
                           TRef<TMusicPlayerClass> engine)
    : fAccessor(std::move(accessor)), fPlayerEvents(playerEvents), fEngine(std::move(engine)) {
  if (fEngine) {
    TSoundLoader files = FileCallbacks(fAccessor);
    fEngine->SetOpenCallback(files.Open);
    fEngine->SetCloseCallback(files.Close);
  }
}

TSoundLoader TMusicLoader::FileCallbacks(TRef<TFileAccessor> accessor) {
  // The callbacks hold the accessor, not this thread: instances may close their
  // files on the killer's thread after the loader has gone.
  TSoundLoader files;
  files.Open = [accessor](std::string_view name) -> TRef<TStream> {
    try {
      if (name.starts_with(kDiskPrefix))
        return TFileStream::OpenQuiet(std::string(name.substr(kDiskPrefix.size())));
      return accessor ? accessor->OpenStream(name) : nullptr;
    } catch (const std::exception&) {
      return nullptr;
    }
  };
  return files;
}

void TMusicLoader::HandleMessage(int32_t code, TRefObject* data) {
  switch (code) {
    case kCreateChannel:
      CreateChannel(*static_cast<TChannelContainer*>(data));
      break;
    case kReleaseChannel:
      // The container's reference goes when the message is done with.
      break;
    default:
      VIV_FAIL("Unknown EventID");
  }
}

void TMusicLoader::CreateChannel(TChannelContainer& container) {
  TVivChannel& channel = *container.Channel;
  if (channel.Owner.load() != TVivChannel::kCancelled && fEngine) {
    TRef<TChannel> audio;
    try {
      audio = fEngine->CreateChannel(channel.Description, channel.StartPosition);
    } catch (const std::exception&) {
      audio = nullptr;
    }
    if (!audio) {
      LogLine("+++++++++++++++++++ Channel Create ERROR");
    } else {
      // A channel never outlives its sound.
      channel.SoundEnd = audio->GetLength() - channel.StartPosition + channel.StartAt;
      channel.Loaded = std::move(audio);
    }
  }
  fPlayerEvents.Post(kChannelDone, MakeRef<TChannelContainer>(container.Channel));
}

void TMusicLoader::LoopBody() {
  Events().Process();
  Pause(IdlePass);
}

}  // namespace viv

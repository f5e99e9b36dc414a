#include "audio/channels/channel_music.h"

#include "audio/channels/music_player_class.h"
#include "audio/decoders/media_info_extractor.h"
#include "audio/mixing/composite_converter.h"
#include "audio/music/composite_params.h"
#include "base/log.h"

namespace viv {

namespace {
constexpr int32_t MoveFadeMs = 10;
}  // namespace

TChannelMusic::TChannelMusic(TRef<TMusicPlayerClass> engine, TRef<TWaveOutDevice> device,
                             std::string description, TSoundLoader files)
    : fEngine(std::move(engine)),
      fDevice(std::move(device)),
      fDescription(std::move(description)),
      fFiles(std::move(files)) {
  if (!ReadMediaInfo()) return;
  std::lock_guard lock(fLock);
  fValid = NewInstance() != nullptr;
}

bool TChannelMusic::ReadMediaInfo() {
  if (IsCompositeDescription(fDescription)) return CompositeMediaInfo(fDescription, fInfo);
  if (!fFiles.Open) return false;
  TRef<TStream> stream = fFiles.Open(SoundFileName(fDescription));
  if (!stream) return false;
  try {
    fInfo = TMediaInfoExtractor::Extract(*stream, fDescription);
  } catch (const std::exception&) {
    fInfo = {};
  }
  if (fFiles.Close) fFiles.Close(*stream);
  return fInfo.Kind != TMediaKind::Unknown;
}

TMusicChannel* TChannelMusic::NewInstance() {
  auto instance = MakeRef<TMusicChannel>(this, *fDevice, fInfo, fDescription, fFiles);
  bool opened = false;
  try {
    opened = instance->Open();
  } catch (const std::exception&) {
  }
  if (!opened) {
    instance->DetachOwner();
    return nullptr;
  }
  instance->SetVolume(fChannelVolume * fMasterVolume);
  fInstances.push_back(instance);
  return instance.Get();
}

void TChannelMusic::ApplyVolume() {
  // Every instance, so that one still fading out follows too.
  for (auto& instance : fInstances) instance->SetVolume(fChannelVolume * fMasterVolume);
}

float TChannelMusic::GetChannelVolume() const {
  std::lock_guard lock(fLock);
  return fChannelVolume;
}

void TChannelMusic::SetChannelVolume(float volume) {
  std::lock_guard lock(fLock);
  fChannelVolume = volume;
  ApplyVolume();
}

float TChannelMusic::GetMasterVolume() const {
  std::lock_guard lock(fLock);
  return fMasterVolume;
}

void TChannelMusic::SetMasterVolume(float volume) {
  std::lock_guard lock(fLock);
  fMasterVolume = volume;
  ApplyVolume();
}

double TChannelMusic::GetPosition() {
  std::lock_guard lock(fLock);
  TMusicChannel* current = Current();
  // A stopping instance goes on through its silent tail; the stop saved the place.
  if (current && current->State() != TMusicChannel::TState::Stopping)
    fSavedPosition = current->Position();
  return fSavedPosition;
}

void TChannelMusic::SeekTo(double ms) {
  std::lock_guard lock(fLock);
  fSavedPosition = ms;
  TMusicChannel* current = Current();
  if (current && current->State() == TMusicChannel::TState::Idle) {
    current->Seek(ms);
    return;
  }
  bool wasPlaying = current && current->State() == TMusicChannel::TState::Playing;
  if (wasPlaying) current->Stop(MoveFadeMs);
  TMusicChannel* next = NewInstance();
  if (!next) return;
  next->Seek(ms);
  if (wasPlaying) next->Start(MoveFadeMs);
}

void TChannelMusic::PlayAt(int32_t fadeInMs, int64_t deviceFrame) {
  std::lock_guard lock(fLock);
  TMusicChannel* current = Current();
  if (current && current->State() == TMusicChannel::TState::Playing) return;
  if (!current || current->State() != TMusicChannel::TState::Idle) {
    current = NewInstance();
    if (!current) return;
    current->Seek(fSavedPosition);
  }
  current->Start(fadeInMs, deviceFrame);
}

void TChannelMusic::StopAt(int32_t fadeOutMs, double positionMs) {
  std::lock_guard lock(fLock);
  TMusicChannel* current = Current();
  if (!current || current->State() != TMusicChannel::TState::Playing) return;
  fSavedPosition = current->Position();
  current->Stop(fadeOutMs, positionMs);
  // What is already queued plays on up to the fade: a resume goes on from
  // there, so that nothing is heard twice.
  double end = current->StoppedAt();
  if (end >= fSavedPosition) fSavedPosition = end;
}

int64_t TChannelMusic::FrameOfPosition(double positionMs) {
  std::lock_guard lock(fLock);
  TMusicChannel* current = Current();
  return current && current->State() == TMusicChannel::TState::Playing
             ? current->FrameOfPosition(positionMs)
             : -1;
}

int64_t TChannelMusic::HeardFrame() {
  std::lock_guard lock(fLock);
  TMusicChannel* current = Current();
  return current && current->State() == TMusicChannel::TState::Playing ? current->HeardFrame() : -1;
}

bool TChannelMusic::IsPlaying() {
  std::lock_guard lock(fLock);
  TMusicChannel* current = Current();
  return current && current->State() == TMusicChannel::TState::Playing;
}

void TChannelMusic::RemoveInstance(TMusicChannel* instance) {
  std::lock_guard lock(fLock);
  for (size_t i = 0; i < fInstances.size(); ++i) {
    if (fInstances[i].Get() != instance) continue;
    // A sound that ran to its end is resumed from there; a stopped one kept its
    // place when it stopped.
    if (i + 1 == fInstances.size() && instance->State() == TMusicChannel::TState::Playing)
      fSavedPosition = instance->Position();
    fInstances.erase(fInstances.begin() + long(i));
    return;
  }
}

size_t TChannelMusic::InstanceCount() const {
  std::lock_guard lock(fLock);
  return fInstances.size();
}

void TChannelMusic::Cleanup() {
  std::vector<TRef<TMusicChannel>> instances;
  {
    std::lock_guard lock(fLock);
    instances.swap(fInstances);
  }
  // Outside the lock: the killer may be taking an instance out of this channel
  // right now, under the instance's owner lock and then this one.
  for (auto& instance : instances) {
    instance->DetachOwner();
    if (instance->State() == TMusicChannel::TState::Playing) instance->Stop(MoveFadeMs);
    // A sounding instance fades out on its own thread and the killer frees it
    // once that has been heard; the channel does not wait for it, so whoever
    // releases a channel (the music loader, about to make the next one) goes on
    // at once. Idle ones never played and go right here.
    if (instance->State() != TMusicChannel::TState::Idle) instance->HandToKiller();
  }
  instances.clear();
  if (fEngine) fEngine->RemoveChannel(this);
  fEngine.Reset();
}

}  // namespace viv

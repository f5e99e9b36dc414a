/*
 * Runs the engine behind the music player: one output device, a timer used as the music clock and
 * a list of live music channels held by raw pointer so the master volume can reach each. Two
 * mutexes split the state: fLock guards the channel list, the volume and the file callbacks, and
 * fTimerLock guards the timer, so clock queries never wait on channel bookkeeping. CreateChannel
 * adds a channel to the list, RemoveChannel takes it out, and Cleanup stops and drops the timer.
 */
#include "audio/channels/music_player_class.h"

#include <algorithm>

#include "audio/channels/channel_music.h"

namespace viv {

TMusicPlayerClass::TMusicPlayerClass(TRef<TWaveOutDevice> device) : fDevice(std::move(device)) {}

float TMusicPlayerClass::GetEngineVolume() const {
  std::lock_guard lock(fLock);
  return fMasterVolume;
}

void TMusicPlayerClass::SetEngineVolume(float volume) {
  std::lock_guard lock(fLock);
  fMasterVolume = volume;
  // Every registered channel gets the new volume while fLock is held, so the list cannot change
  // during the loop.
  for (TChannelMusic* channel : fChannels) channel->SetMasterVolume(volume);
}

void TMusicPlayerClass::SetCloseCallback(std::function<void(TStream&)> close) {
  std::lock_guard lock(fLock);
  fFiles.Close = std::move(close);
}

void TMusicPlayerClass::SetOpenCallback(std::function<TRef<TStream>(std::string_view)> open) {
  std::lock_guard lock(fLock);
  fFiles.Open = std::move(open);
}

std::function<TRef<TStream>(std::string_view)> TMusicPlayerClass::GetOpenCallback() const {
  std::lock_guard lock(fLock);
  return fFiles.Open;
}

std::function<void(TStream&)> TMusicPlayerClass::GetCloseCallback() const {
  std::lock_guard lock(fLock);
  return fFiles.Close;
}

// Both callbacks are copied under one lock, so a channel never pairs an Open from one setting with
// a Close from another.
TSoundLoader TMusicPlayerClass::Files() const {
  std::lock_guard lock(fLock);
  return fFiles;
}

double TMusicPlayerClass::GetEngineTime() {
  std::lock_guard lock(fTimerLock);
  // The timer is created at most once: fTimerTried stays set even when CreateTimer returns none,
  // so a failed creation is not retried and the clock then reads 0.
  if (!fTimer && !fTimerTried && DeviceOK()) {
    fTimerTried = true;
    fTimer = fDevice->CreateTimer();
  }
  if (!fTimer) return 0;
  // The clock starts on its first read and keeps running until Cleanup stops it.
  if (!fTimer->IsTimerRunning()) fTimer->StartTimer();
  return fTimer->GetTimerTime();
}

int64_t TMusicPlayerClass::DeviceFrameAt(double ms) {
  std::lock_guard lock(fTimerLock);
  return fTimer ? fTimer->DeviceFrameAt(ms) : -1;
}

double TMusicPlayerClass::MixedTime() {
  // Only TimeAtFrame takes fTimerLock; it converts the device's mixed-frame count through the
  // timer, and the result is -1 without a device or a timer.
  if (!DeviceOK()) return -1;
  return TimeAtFrame(int64_t(fDevice->MixedFrames()));
}

double TMusicPlayerClass::TimeAtFrame(int64_t deviceFrame) {
  std::lock_guard lock(fTimerLock);
  return fTimer ? fTimer->TimeAtFrame(deviceFrame) : -1;
}

TRef<TChannel> TMusicPlayerClass::CreateChannel(const std::string& description, double startMs) {
  if (!DeviceOK()) return nullptr;
  auto channel =
      MakeRef<TChannelMusic>(TRef<TMusicPlayerClass>(this), fDevice, description, Files());
  // A channel that could not open its description is dropped before it is registered, so the list
  // holds only valid channels.
  if (!channel->Valid()) return nullptr;
  float master = GetEngineVolume();
  // The call is skipped at the default volume of 1.
  if (master != 1.0f) channel->SetMasterVolume(master);
  // A startMs of -1 leaves the channel at its start.
  if (startMs != -1) channel->SeekTo(startMs);
  std::lock_guard lock(fLock);
  // The channel is registered only after setup, and fLock is taken last, so construction and the
  // seek run without it.
  fChannels.push_back(channel.Get());
  return channel;
}

void TMusicPlayerClass::RemoveChannel(TChannelMusic* channel) {
  std::lock_guard lock(fLock);
  std::erase(fChannels, channel);
}

size_t TMusicPlayerClass::ChannelCount() const {
  std::lock_guard lock(fLock);
  return fChannels.size();
}

void TMusicPlayerClass::Cleanup() {
  // Channels hold the engine, so none is left here.
  std::lock_guard lock(fTimerLock);
  if (fTimer) fTimer->StopTimer();
  fTimer.Reset();
}

TRef<TMusicPlayerClass> CreateMusicPlayer() {
  return MakeRef<TMusicPlayerClass>(CreateWaveOutDevice());
}

}  // namespace viv

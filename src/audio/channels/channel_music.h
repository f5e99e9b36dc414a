// A sound channel plays one description (a composite description or a sound file)
// on the output device: started, stopped with a fade, resumed where it stopped and
// moved, through a row of playback instances.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "audio/channels/music_channel.h"
#include "audio/decoders/media_info.h"
#include "audio/mixing/composite_converter.h"
#include "audio/output/wave_out.h"

namespace viv {

class TMusicPlayerClass;

class TChannel : public TRefObject {
 public:
  virtual TMusicPlayerClass* GetOwner() const = 0;
  virtual const std::string& GetDescription() const = 0;
  virtual float GetChannelVolume() const = 0;
  virtual void SetChannelVolume(float volume) = 0;
  virtual double GetLength() const = 0;
  virtual double GetPosition() = 0;
  virtual void SeekTo(double ms) = 0;
  virtual float GetMasterVolume() const = 0;
  virtual void SetMasterVolume(float volume) = 0;
  virtual void Play(int32_t fadeInMs) = 0;
  virtual void Stop(int32_t fadeOutMs) = 0;
  // Play from a device frame on (TTimerChannel::DeviceFrameAt), so that sounds
  // scheduled back to back join sample by sample; -1: as soon as it can.
  virtual void PlayAt(int32_t fadeInMs, int64_t deviceFrame) = 0;
  // Stop where the sound reaches positionMs, its fade-out ending there (a stop
  // at a given sample); -1: as soon as it can.
  virtual void StopAt(int32_t fadeOutMs, double positionMs) = 0;
  // The device frame at which positionMs of its sound is heard as it plays
  // now; -1 when not known.
  virtual int64_t FrameOfPosition(double positionMs) = 0;
  // The device frame at which the sound of its last start was first heard; -1
  // until then (or when it is not playing).
  virtual int64_t HeardFrame() = 0;
  virtual bool IsPlaying() = 0;
};

class TChannelMusic final : public TChannel {
 public:
  // Reads the description's media info and prepares the first instance; see Valid().
  TChannelMusic(TRef<TMusicPlayerClass> engine, TRef<TWaveOutDevice> device,
                std::string description, TSoundLoader files);

  bool Valid() const { return fValid; }
  const TMediaInfo& MediaInfo() const { return fInfo; }

  TMusicPlayerClass* GetOwner() const override { return fEngine.Get(); }
  const std::string& GetDescription() const override { return fDescription; }
  float GetChannelVolume() const override;
  void SetChannelVolume(float volume) override;
  double GetLength() const override { return fInfo.Length; }
  double GetPosition() override;
  void SeekTo(double ms) override;
  float GetMasterVolume() const override;
  void SetMasterVolume(float volume) override;
  void Play(int32_t fadeInMs) override { PlayAt(fadeInMs, -1); }
  void Stop(int32_t fadeOutMs) override { StopAt(fadeOutMs, -1); }
  void PlayAt(int32_t fadeInMs, int64_t deviceFrame) override;
  void StopAt(int32_t fadeOutMs, double positionMs) override;
  int64_t FrameOfPosition(double positionMs) override;
  int64_t HeardFrame() override;
  bool IsPlaying() override;

  // The killer's call before it frees an instance.
  void RemoveInstance(TMusicChannel* instance);
  size_t InstanceCount() const;

 protected:
  void Cleanup() override;

 private:
  bool ReadMediaInfo();
  // A new current instance, opened; none when that fails.
  TMusicChannel* NewInstance();
  TMusicChannel* Current() const { return fInstances.empty() ? nullptr : fInstances.back().Get(); }
  void ApplyVolume();

  TRef<TMusicPlayerClass> fEngine;
  TRef<TWaveOutDevice> fDevice;
  std::string fDescription;
  TSoundLoader fFiles;
  TMediaInfo fInfo;
  bool fValid = false;

  mutable std::mutex fLock;
  float fChannelVolume = 1;
  float fMasterVolume = 1;
  std::vector<TRef<TMusicChannel>> fInstances;  // the last one is the current
  double fSavedPosition = 0;
};

}  // namespace viv

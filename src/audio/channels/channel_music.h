// A sound channel plays one description (a composite description or a sound file)
// on the output device: started, stopped with a fade, resumed where it stopped and
// moved, through a row of playback instances.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "audio/channels/music_channel.h"
#include "audio/mixing/composite_converter.h"
#include "audio/decoders/media_info.h"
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
  void Play(int32_t fadeInMs) override;
  void Stop(int32_t fadeOutMs) override;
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

// The audio engine: the output device, the music clock and every sound channel,
// with the master volume.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "audio/mixing/composite_converter.h"
#include "audio/output/wave_out.h"

namespace viv {

class TChannel;
class TChannelMusic;

class TMusicPlayer : public TRefObject {
 public:
  virtual bool DeviceOK() const = 0;
  virtual float GetEngineVolume() const = 0;
  virtual void SetEngineVolume(float volume) = 0;
  virtual void SetCloseCallback(std::function<void(TStream&)> close) = 0;
  virtual void SetOpenCallback(std::function<TRef<TStream>(std::string_view)> open) = 0;
  virtual std::function<TRef<TStream>(std::string_view)> GetOpenCallback() const = 0;
  virtual std::function<void(TStream&)> GetCloseCallback() const = 0;
  // The music clock in ms (the timer channel, started on first use); 0 without one.
  virtual double GetEngineTime() = 0;
  // A channel for the description, moved to startMs (unless -1); none when the
  // device does not work or the description cannot be played.
  virtual TRef<TChannel> CreateChannel(const std::string& description, double startMs) = 0;
};

class TMusicPlayerClass final : public TMusicPlayer {
 public:
  explicit TMusicPlayerClass(TRef<TWaveOutDevice> device);

  bool DeviceOK() const override { return fDevice && fDevice->DeviceOK(); }
  // How far beyond what is heard a stopped channel's sound still plays (ms).
  double StopLeadMs() const { return DeviceOK() ? fDevice->StopLeadMs() : 0; }
  // How far ahead of the clock a channel's start is set to be heard on time (ms).
  double StartLeadMs() const { return DeviceOK() ? fDevice->StartLeadMs() : 0; }
  float GetEngineVolume() const override;
  void SetEngineVolume(float volume) override;
  void SetCloseCallback(std::function<void(TStream&)> close) override;
  void SetOpenCallback(std::function<TRef<TStream>(std::string_view)> open) override;
  std::function<TRef<TStream>(std::string_view)> GetOpenCallback() const override;
  std::function<void(TStream&)> GetCloseCallback() const override;
  double GetEngineTime() override;
  // The device frame heard at engine time ms; -1 while the clock does not know.
  int64_t DeviceFrameAt(double ms);
  // The engine time of what the device has mixed so far, which may run ahead
  // of the clock; -1 while the clock does not know.
  double MixedTime();
  // The engine time at which a device frame is heard; -1 while not known.
  double TimeAtFrame(int64_t deviceFrame);
  TRef<TChannel> CreateChannel(const std::string& description, double startMs) override;

  // A channel leaves the list when it is freed.
  void RemoveChannel(TChannelMusic* channel);
  size_t ChannelCount() const;
  TSoundLoader Files() const;

 protected:
  void Cleanup() override;

 private:
  TRef<TWaveOutDevice> fDevice;
  mutable std::mutex fLock;  // the channel list, the volume and the callbacks
  float fMasterVolume = 1;
  std::vector<TChannelMusic*> fChannels;
  TSoundLoader fFiles;
  std::mutex fTimerLock;
  TRef<TTimerChannel> fTimer;
  bool fTimerTried = false;
};

// The engine on the system's default output device.
TRef<TMusicPlayerClass> CreateMusicPlayer();

}  // namespace viv

// Sound output on one SDL audio device. The device callback only copies: it sums
// the streaming rings (converting those whose format is not the device's) and moves
// every voice's play position on; all decoding and refilling happens on the rings'
// own threads.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "audio/output/play_counter.h"
#include "audio/output/ring_plan.h"
#include "audio/output/wave_out.h"

namespace viv {

// Something the device callback serves.
class TOutputVoice {
 public:
  virtual ~TOutputVoice() = default;
  // Device thread: adds this voice's next frames (device format, 16-bit, device
  // channels) to mix; the first of them is the device's frame firstFrame.
  virtual void Render(int32_t* mix, size_t frames, double nowMs, uint64_t firstFrame) = 0;
};

// "-> CALL (unit, line: N)" before and "<- CALL ..." after each device call.
void TraceOutputCall(std::string_view direction, std::string_view call, const char* file, int line);
#define VIV_TRACE_OUT(direction, call) ::viv::TraceOutputCall(direction, call, __FILE__, __LINE__)

class TSdlWaveOutDevice final : public TWaveOutDevice {
 public:
  // Asks for the wanted rate and channels; takes what the device offers instead,
  // always 16-bit samples.
  explicit TSdlWaveOutDevice(const TPcmFormat& wanted);
  ~TSdlWaveOutDevice() override;

  bool DeviceOK() const override { return fDevice != 0; }
  TRef<TWaveOutBuffer> CreateBuffer(const TPcmFormat& format, TWaveOutSource* source) override;
  TRef<TTimerChannel> CreateTimer() override;

  const TPcmFormat& OutputFormat() const override { return fFormat; }
  double StopLeadMs() const override;
  double StartLeadMs() const override;
  // Frames the device takes at each callback: data that far ahead of what it has
  // taken may already be gone before a write lands.
  size_t CallbackFrames() const { return fCallbackFrames; }
  uint64_t MixedFrames() const override { return fMixedFrames.load(); }
  void AddVoice(TOutputVoice* voice);
  // Once this returns the callback does not touch the voice any more.
  void RemoveVoice(TOutputVoice* voice);

 private:
  static void SDLCALL Callback(void* user, Uint8* stream, int length);
  void Mix(int16_t* out, size_t frames);

  bool fSubsystem = false;
  SDL_AudioDeviceID fDevice = 0;
  TPcmFormat fFormat;
  size_t fCallbackFrames = 0;
  std::mutex fVoicesLock;
  std::vector<TOutputVoice*> fVoices;
  std::vector<int32_t> fMix;  // device thread only
  std::atomic<uint64_t> fMixedFrames{0};
};

// A stop's fade-out starts 1/40 s = 25 ms ahead of what the device will take
// next (plus what it may take before the fade lands).
inline constexpr uint32_t kStopLeadDivisor = 40;

// Formats a ring accepts: anything else from a show is refused (a dead buffer).
bool IsPlayableFormat(const TPcmFormat& format);

class TSdlWaveOutBuffer final : public TWaveOutBuffer, public TOutputVoice {
 public:
  TSdlWaveOutBuffer(TRef<TSdlWaveOutDevice> device, const TPcmFormat& format,
                    TWaveOutSource* source);
  ~TSdlWaveOutBuffer() override;

  float GetBufferVolume() override;
  void SetBufferVolume(float volume) override;
  void StartBuffer() override;
  void SetStartFrame(int64_t deviceFrame) override { fStartFrame.store(deviceFrame); }
  void StopAtFrame(int64_t deviceFrame, int32_t fadeMs) override;
  void RequestStop() override;
  size_t PrefillSize() const override { return fPrefill; }
  size_t QueuedBytes() const override;
  uint64_t TakenBytes() const override { return fCounter.Taken(); }
  double PlayedTime() const override;
  int64_t StopFadeStart() const override { return fStopFadeStart.load(); }
  int64_t FirstFrame() const override;
  int64_t HeardFrame() const override { return fHeardFrom.load(); }
  uint32_t DeviceRate() const override { return fDevice->OutputFormat().Rate; }
  double StartWaitMs() const override;
  void Close() override;
  const TPcmFormat& Format() const override { return fFormat; }
  bool IsAlive() const override { return fAlive; }

  void Render(int32_t* mix, size_t frames, double nowMs, uint64_t firstFrame) override;

  // The device's volume in hundredths of a decibel.
  int HundredthsDb() const { return fHundredths.load(); }

 protected:
  void Cleanup() override { Close(); }

 private:
  void ThreadMain();
  void StartStep();
  void Refill();
  void WriteStopFade();
  void CopyIn(const TRingRegion& region);
  // Device thread: the next frames of the ring, in the device's format, into fConverted.
  void TakeFrames(size_t frames);
  // Device thread: fades fConverted out towards the timed end, silence from it on.
  void ApplyTimedEnd(size_t frames, uint64_t firstFrame);

  TRef<TSdlWaveOutDevice> fDevice;
  TPcmFormat fFormat;
  TWaveOutSource* fSource;
  bool fAlive = false;
  TRingShape fShape;
  size_t fPrefill = 0;
  size_t fStopLead = 0;  // bytes

  // Orders refills against Close().
  std::mutex fCritical;
  bool fDead = false;
  bool fPlaying = false;
  std::vector<uint8_t> fStaging;
  std::atomic<uint64_t> fWritten{0};
  std::atomic<uint64_t> fFilling{0};  // bytes of the refill in progress handed out so far
  std::atomic<bool> fStopRequested{false};
  std::atomic<int64_t> fStopFadeStart{-1};
  // Timed start and end, in device frames (-1: none), and the device frame the
  // first frame was heard at (-1 until then).
  std::atomic<int64_t> fStartFrame{-1};
  std::atomic<int64_t> fEndFrame{-1};
  std::atomic<int64_t> fEndFadeFrames{0};
  std::atomic<int64_t> fHeardFrom{-1};
  bool fEndStopDone = false;  // refill thread

  // The ring's bytes and the converter, shared with the device callback.
  std::mutex fDataLock;
  std::vector<uint8_t> fRing;
  uint64_t fTaken = 0;
  SDL_AudioStream* fConverter = nullptr;
  std::vector<int16_t> fConverted;
  TPlayCounter fCounter;

  std::atomic<int> fHundredths{0};
  std::atomic<float> fCachedVolume{-1};

  std::mutex fCloseLock;
  std::mutex fWakeLock;
  std::condition_variable fWakeSignal;
  bool fWake = false;
  bool fQuit = false;
  bool fStarted = false;
  std::thread fThread;
};

class TSdlTimerChannel final : public TTimerChannel, public TOutputVoice {
 public:
  explicit TSdlTimerChannel(TRef<TSdlWaveOutDevice> device);
  ~TSdlTimerChannel() override;

  double GetTimerTime() override;
  void SetTimerTime(double ms) override;
  bool IsTimerRunning() override { return fRunning.load(); }
  void StartTimer() override;
  void StopTimer() override;
  int64_t DeviceFrameAt(double ms) override;
  double TimeAtFrame(int64_t deviceFrame) override;

  void Render(int32_t* mix, size_t frames, double nowMs, uint64_t firstFrame) override;

  // Milliseconds of silence the device has played since the timer started.
  double HeardMs() const;

 protected:
  void Cleanup() override { StopTimer(); }

 private:
  void SetTimeLocked(double ms);
  // GetTimerTime without counting as a read.
  double ReadTime();
  // Moves the clock towards the device's time by at most maxStepMs.
  void SyncStep(double maxStepMs);
  void ThreadMain();

  TRef<TSdlWaveOutDevice> fDevice;
  std::mutex fControl;   // start and stop one at a time
  std::mutex fCritical;  // sync steps against start and stop
  std::atomic<bool> fRunning{false};
  std::atomic<bool> fWaiting{false};
  std::atomic<double> fStoredTime{0};
  std::atomic<double> fClockOffset{0};
  std::atomic<double> fFloor{0};  // the highest time handed out
  double fBaseTime = 0;           // buffer time at fHeardAtBase
  double fHeardAtBase = 0;
  uint64_t fDeviceFrames = 0;                  // device thread only
  std::atomic<int64_t> fFirstDeviceFrame{-1};  // the device frame its silence began at
  TPlayCounter fCounter;
  std::atomic<double> fLastRead{-1e300};  // SystemMs of the last GetTimerTime

  std::mutex fWakeLock;
  std::condition_variable fWakeSignal;
  bool fQuit = false;
  std::atomic<bool> fSleeping{false};  // the steps wait for reads to come often
  std::thread fThread;
};

}  // namespace viv

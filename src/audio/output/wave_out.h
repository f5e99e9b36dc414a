// The door to sound output: one device, streaming buffers refilled by their own
// threads, and the silent timer channel whose play position drives the music clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/output/pcm_format.h"
#include "base/ref_object.h"

namespace viv {

class TWaveOutBuffer;

// What a streaming buffer asks its owner for. The calls come on the buffer's
// refill thread; the owner must outlive the buffer's Close().
class TWaveOutSource {
 public:
  virtual ~TWaveOutSource() = default;
  // The region that is queued before the buffer starts to play.
  virtual void FirstFill(TWaveOutBuffer& buffer, uint8_t* data, size_t bytes) = 0;
  // Free space to be written; a region across the end of the ring comes in two calls.
  virtual void Fill(TWaveOutBuffer& buffer, uint8_t* data, size_t bytes) = 0;
  // Already written data that has not been heard yet, to be faded out in place;
  // handed over in order, in pieces.
  virtual void StopFill(TWaveOutBuffer& buffer, uint8_t* data, size_t bytes) = 0;
};

// Volumes are kept as the device keeps them: hundredths of a decibel, -10000
// (silence) to 0 (unchanged).
inline constexpr int SilentVolume = -10000;
int VolumeToHundredthsDb(float volume);
float HundredthsDbToVolume(int hundredths);
// The linear factor samples are multiplied with.
float HundredthsDbToGain(int hundredths);

class TWaveOutBuffer : public TRefObject {
 public:
  virtual float GetBufferVolume() = 0;
  virtual void SetBufferVolume(float volume) = 0;
  // Starts the refill thread: the first fill, then play, then a refill every 100 ms.
  virtual void StartBuffer() = 0;
  // Before StartBuffer: the device frame (see TTimerChannel::DeviceFrameAt) at
  // which its first frame is heard, silence before it, so that sounds scheduled
  // back to back join without a gap. A frame the device has passed already, or
  // -1, starts it at once.
  virtual void SetStartFrame(int64_t deviceFrame) = 0;
  // Nothing is heard from this device frame on, the sound fading out over the
  // fadeMs before it; then the buffer stops as RequestStop does. A stop at a
  // given sample, where RequestStop stops as soon as it can.
  virtual void StopAtFrame(int64_t deviceFrame, int32_t fadeMs) = 0;
  // Fades out in place (through the source's StopFill) what is queued from 25 ms
  // ahead of the device on: at once when the ring plays, else by its first refill.
  virtual void RequestStop() = 0;
  // Three quarters of the ring, in whole frames.
  virtual size_t PrefillSize() const = 0;
  // Written bytes not yet taken by the device, with those of the refill in
  // progress that its source has been handed already.
  virtual size_t QueuedBytes() const = 0;
  // Bytes the device has taken since the buffer started.
  virtual uint64_t TakenBytes() const = 0;
  // Milliseconds heard since the buffer started.
  virtual double PlayedTime() const = 0;
  // Where the fade-out of the last stop began, in bytes since the buffer
  // started: the sound up to there is heard in full. -1 until a stop's fade
  // has been written.
  virtual int64_t StopFadeStart() const = 0;
  // The device frame its first frame was heard at; else the frame it is to
  // start at; -1 when neither is known.
  virtual int64_t FirstFrame() const = 0;
  // The device frame its first frame was heard at; -1 until then.
  virtual int64_t HeardFrame() const = 0;
  // The rate of the device frames above.
  virtual uint32_t DeviceRate() const = 0;
  // Milliseconds before its first frame is heard, for a start set ahead; 0 once
  // it plays or when it starts at once.
  virtual double StartWaitMs() const = 0;
  // Stops playing and ends the refill thread; the source is not called any more.
  virtual void Close() = 0;

  virtual const TPcmFormat& Format() const = 0;
  // False when the buffer could not be made; it then plays nothing.
  virtual bool IsAlive() const = 0;
};

class TTimerChannel : public TRefObject {
 public:
  virtual double GetTimerTime() = 0;
  virtual void SetTimerTime(double ms) = 0;
  virtual bool IsTimerRunning() = 0;
  virtual void StartTimer() = 0;
  virtual void StopTimer() = 0;
  // The device frame (counted since the device opened) heard at timer time ms
  // as the timer runs now; -1 while it is not running or has not been heard yet.
  virtual int64_t DeviceFrameAt(double ms) = 0;
  // The other way round: the timer time at which a device frame is heard; -1
  // when not known.
  virtual double TimeAtFrame(int64_t deviceFrame) = 0;
};

class TWaveOutDevice : public TRefObject {
 public:
  virtual bool DeviceOK() const = 0;
  // A dead buffer when the device does not work.
  virtual TRef<TWaveOutBuffer> CreateBuffer(const TPcmFormat& format, TWaveOutSource* source) = 0;
  // None when the device does not work.
  virtual TRef<TTimerChannel> CreateTimer() = 0;
  // The format the device mixes in.
  virtual const TPcmFormat& OutputFormat() const = 0;
  // How far ahead of what is heard a stop's fade-out begins, in ms: data the
  // device may already have taken, and the lead a fade is written with.
  virtual double StopLeadMs() const = 0;
  // How far ahead of what is heard a start must be set for its first frame to
  // be heard on time, in ms: what the device takes at once, and the setting up
  // of a buffer's thread.
  virtual double StartLeadMs() const = 0;
  // Device frames mixed so far: a frame before this one may already be heard.
  virtual uint64_t MixedFrames() const = 0;
};

// Opens the system's default output; check DeviceOK(). The device is asked for the
// wanted rate and channels and may choose others; samples are always 16-bit.
TRef<TWaveOutDevice> CreateWaveOutDevice(const TPcmFormat& wanted = kMixingPcm);

}  // namespace viv

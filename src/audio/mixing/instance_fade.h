// The fade of one playback instance: a gain stepped once per frame, up to 1
// while fading in, down to 0 while fading out, applied to 8- or 16-bit PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace viv {

class TInstanceFade {
 public:
  // format: bits per sample (8 or 16; anything else fails an assertion when
  // a fade is applied), channels, frames per second.
  TInstanceFade(int32_t bits, int32_t channels, int32_t rate);

  // Fade lengths in frames: ms * rate / 1000, at least one frame.
  int32_t FramesFor(int32_t ms) const;
  // From silence to full gain.
  void StartFadeIn(int32_t ms);
  // From the gain reached so far to silence.
  void StartFadeOut(int32_t ms);

  // Scales the frames in place while a fade runs; data outside a fade is left
  // as it is. Returns the bytes processed when a fade-out reached silence in
  // this call (the instance then schedules its end); frames after that are silent.
  std::optional<size_t> Apply(std::span<uint8_t> data);

  bool FadingIn() const { return fFadingIn; }
  bool FadingOut() const { return fFadingOut; }
  bool Silent() const { return fFadingOut && fGain <= 0; }
  float Gain() const { return fGain; }
  float Step() const { return fStep; }

 private:
  void ScaleFrame(uint8_t* frame) const;

  int32_t fBits;
  int32_t fChannels;
  int32_t fRate;
  int32_t fFrameBytes;
  bool fFadingIn = false;
  bool fFadingOut = false;
  float fGain = 1;
  float fStep = 0;
};

// How long after now a finished instance may be freed: when the bytes still
// queued in its device buffer (plus extra bytes of the current fill) have
// played, plus a margin. Nothing queued means the device clock may not have
// moved yet, so two seconds more are allowed.
int32_t InstanceEndDelayMs(int64_t queuedBytes, int64_t extraBytes, int32_t bytesPerSecond);

}  // namespace viv

/*
 * Fades one playback instance in or out by a gain that changes by a fixed step each frame, scaling
 * 8- or 16-bit PCM in place. A Start call sets the direction and the step, and then Apply scales
 * successive buffers and reports where a fade-out reached silence. InstanceEndDelayMs estimates
 * when a finished instance's queued audio has played.
 */
#include "audio/mixing/instance_fade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/exceptions.h"

namespace viv {

namespace {
constexpr int32_t kSilence8 = 128;
constexpr int32_t kEmptyQueueDelayMs = 2000;
constexpr int32_t kEndMarginMs = 20;
}  // namespace

// For example, 88200 queued bytes at 176400 bytes per second give 500 + 20 = 520 ms, and nothing
// queued gives 0 + 2000 + 20 = 2020 ms.
int32_t InstanceEndDelayMs(int64_t queuedBytes, int64_t extraBytes, int32_t bytesPerSecond) {
  const double seconds =
      static_cast<double>(queuedBytes + extraBytes) / std::max(bytesPerSecond, 1);
  int64_t delay = static_cast<int64_t>(std::nearbyint(std::clamp(seconds * 1000, -1e9, 1e9)));
  if (delay <= 0) delay += kEmptyQueueDelayMs;
  return static_cast<int32_t>(delay + kEndMarginMs);
}

// A 16-bit stereo format gives 4-byte frames.
TInstanceFade::TInstanceFade(int32_t bits, int32_t channels, int32_t rate)
    : fBits(bits),
      fChannels(std::max(channels, 1)),
      fRate(std::max(rate, 1)),
      fFrameBytes(std::max(bits / 8, 1) * std::max(channels, 1)) {}

// For example, 10 ms at 44100 gives 441 frames, and 0 ms still gives 1.
int32_t TInstanceFade::FramesFor(int32_t ms) const {
  const int64_t frames = int64_t{std::max(ms, 0)} * fRate / 1000;
  return static_cast<int32_t>(std::clamp<int64_t>(frames, 1, INT32_MAX));
}

void TInstanceFade::StartFadeIn(int32_t ms) {
  fFadingIn = true;
  fFadingOut = false;
  fGain = 0;
  fStep = 1.0f / static_cast<float>(FramesFor(ms));
}

// The gain is not reset, so a fade-out during a fade-in starts from the gain reached so far.
void TInstanceFade::StartFadeOut(int32_t ms) {
  fFadingIn = false;
  fFadingOut = true;
  fStep = 1.0f / static_cast<float>(FramesFor(ms));
}

void TInstanceFade::ScaleFrame(uint8_t* frame) const {
  if (fBits == 16) {
    for (int32_t c = 0; c < fChannels; ++c) {
      int16_t sample;
      std::memcpy(&sample, frame + 2 * c, 2);
      sample = static_cast<int16_t>(std::nearbyint(fGain * static_cast<float>(sample)));
      std::memcpy(frame + 2 * c, &sample, 2);
    }
  } else {
    for (int32_t c = 0; c < fChannels; ++c) {
      // 8-bit samples are unsigned around 128, so the distance from 128 is scaled.
      const int32_t distance = frame[c] - kSilence8;
      frame[c] = static_cast<uint8_t>(
          static_cast<int32_t>(std::nearbyint(fGain * static_cast<float>(distance))) + kSilence8);
    }
  }
}

std::optional<size_t> TInstanceFade::Apply(std::span<uint8_t> data) {
  if (!fFadingIn && !fFadingOut) return std::nullopt;
  VIV_ASSERT(fBits == 8 || fBits == 16, "Unsupported fade format");
  std::optional<size_t> silencedAt;
  const size_t frames = data.size() / static_cast<size_t>(fFrameBytes);
  for (size_t f = 0; f < frames; ++f) {
    if (!fFadingIn && !fFadingOut) break;
    ScaleFrame(data.data() + f * static_cast<size_t>(fFrameBytes));
    if (fFadingIn) {
      fGain += fStep;
      if (fGain >= 1) {
        fGain = 1;
        fFadingIn = false;
      }
    } else if (fGain > 0) {
      fGain -= fStep;
      if (fGain <= 0) {
        fGain = 0;
        silencedAt = (f + 1) * static_cast<size_t>(fFrameBytes);
      }
    }
  }
  return silencedAt;
}

}  // namespace viv

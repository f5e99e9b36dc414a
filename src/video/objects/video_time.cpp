/*
 * Stateless rules for video timing. A video object turns its slide time into a file position, the
 * position into a frame number, and then picks the field inside that frame, in that order at each
 * time step. Deinterlace names and aspect codes are mapped here too.
 */
#include "video/objects/video_time.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"

namespace viv {
namespace {

constexpr double kMsPerSecond = 1000;
// Frame numbers stay far inside 64 bits however far a looping source runs.
constexpr double kLargestFrame = 1e15;
constexpr double kFourThirds = 1.333333, kSixteenNinths = 1.777778;
constexpr int kAspectFourThirds = 1, kAspectSixteenNinths = 2;
constexpr int kWholeFrame = 0, kFirstField = 1, kSecondField = 2;

constexpr std::string_view kDeinterlaceNames[] = {"Auto", "Wave", "BobEven", "BobOdd"};

bool Inside(double value, double length) { return value >= 0 && value <= length; }

}  // namespace

TVideoTiming LimitToFile(TVideoTiming timing, double fileLength) {
  // The negated test also takes a length that is NaN as unknown.
  if (!(fileLength > 0)) return timing;
  if (!Inside(timing.StartVideoTime, fileLength)) timing.StartVideoTime = 0;
  if (!Inside(timing.Duration, fileLength)) timing.Duration = fileLength;
  return timing;
}

double VideoPosition(const TVideoTiming& timing, double time, double windowStart) {
  double start = std::max(timing.StartVIVTime, windowStart);
  double speed = timing.FPSMultiplier;
  // With StartVIVTime 1000, StartVideoTime 500, speed 2 and Duration 6000, time 3000 gives 500 + 2
  // × 2000 = 4500, and time 5000 holds at 500 + 2 × 3000 = 6500.
  if (!(time >= start) || !(speed > 0) || !std::isfinite(speed)) return timing.StartVideoTime;
  // A negative Duration makes played negative, and the max below holds it at 0.
  double played = std::min(time - timing.StartVIVTime, timing.Duration / speed);
  return timing.StartVideoTime + speed * std::max(played, 0.0);
}

int64_t VideoFrameNumber(double position, double fps, int64_t frameCount, bool looping) {
  if (frameCount <= 0) return -1;
  double exact = position * fps / kMsPerSecond;
  // Negative positions and those that are no number: the first frame.
  if (!(exact > 0)) return 0;
  if (!looping) {
    // This is tested before llround so a huge exact never reaches it. At 25 fps with 100 frames,
    // 3980 ms gives 99.5, which rounds to 100 and is held to 99.
    if (exact >= static_cast<double>(frameCount)) return frameCount - 1;
    return std::min<int64_t>(std::llround(exact), frameCount - 1);
  }
  // At 25 fps with 100 frames, 4020 ms gives 100.5, which rounds away from zero to 101, and 101 %
  // 100 is frame 1.
  return static_cast<int64_t>(std::llround(std::min(exact, kLargestFrame))) % frameCount;
}

TDeinterlaceType DeinterlaceTypeOf(std::string_view word) {
  for (size_t i = 0; i < std::size(kDeinterlaceNames); ++i)
    if (SameText(word, kDeinterlaceNames[i])) return static_cast<TDeinterlaceType>(i);
  return TDeinterlaceType::Auto;
}

std::string_view DeinterlaceTypeName(TDeinterlaceType type) {
  return kDeinterlaceNames[static_cast<size_t>(type)];
}

int FieldChoice(TDeinterlaceType type, double position, int64_t frame, double fps, bool interlaced,
                bool topFieldFirst) {
  // Rounding gives frame n the positions from n - 0.5 to n + 0.5 frames, so n × 1000 / fps is its
  // middle. At 25 fps, frame 10's middle is 400 ms. Without a rate, the position itself is used,
  // and firstHalf is false.
  double middle = fps > 0 ? static_cast<double>(frame) * kMsPerSecond / fps : position;
  bool firstHalf = position < middle;
  switch (type) {
    case TDeinterlaceType::Auto:
      if (!interlaced) return kWholeFrame;
      // For a top-field-first source, the first half gives field 2 and the second half field 1.
      // For bottom-first it is the other way round.
      return firstHalf == topFieldFirst ? kSecondField : kFirstField;
    case TDeinterlaceType::Wave: return kWholeFrame;
    case TDeinterlaceType::BobEven: return firstHalf ? kFirstField : kSecondField;
    case TDeinterlaceType::BobOdd: return firstHalf ? kSecondField : kFirstField;
  }
  return kWholeFrame;
}

double PixelAspect(int aspectCode, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 1;
  // At 720×576, 4:3 gives 576 × 1.333333 / 720 ≈ 1.0667, so frames show 768 pixels wide.
  if (aspectCode == kAspectFourThirds) return height * kFourThirds / width;
  if (aspectCode == kAspectSixteenNinths) return height * kSixteenNinths / width;
  return 1;
}

}  // namespace viv

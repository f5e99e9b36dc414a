// The rules that turn a video object's slide time into a position in its
// file, a frame number and the field to show.
#pragma once

#include <cstdint>
#include <string_view>

namespace viv {

// The timing keys of a video object or of the clip it names.
struct TVideoTiming {
  static constexpr double kDefaultDuration = 10000;  // ms

  double StartVIVTime = 0;    // slide time at which the video starts
  double StartVideoTime = 0;  // file position shown at that moment
  double Duration = kDefaultDuration;
  double FPSMultiplier = 1;
};

// What the file allows: a start position outside 0 ... length counts as 0,
// a duration outside 0 ... length becomes the length. A length of 0 or less
// (not known) leaves the keys as they are.
TVideoTiming LimitToFile(TVideoTiming timing, double fileLength);

// The file position (ms) at object time x. Before max(StartVIVTime,
// windowStart) the start position shows; then the video runs at
// FPSMultiplier times real speed and holds after Duration / FPSMultiplier ms.
// A multiplier of 0 or less (or not a number) holds the start position.
double VideoPosition(const TVideoTiming& timing, double time, double windowStart);

// Frame of a position: round(position x fps / 1000), at least 0; past the
// last frame the last one, or for a looping source the frame count wraps.
// -1 when the source has no frames.
int64_t VideoFrameNumber(double position, double fps, int64_t frameCount, bool looping);

enum class TDeinterlaceType : uint8_t { Auto = 0, Wave = 1, BobEven = 2, BobOdd = 3 };
TDeinterlaceType DeinterlaceTypeOf(std::string_view word);
std::string_view DeinterlaceTypeName(TDeinterlaceType type);

// The field shown (0 the whole frame, 1 or 2 one field's lines) for a
// position inside the frame of that number.
int FieldChoice(TDeinterlaceType type, double position, int64_t frame, double fps, bool interlaced,
                bool topFieldFirst);

// Pixel aspect of a display-aspect code: 1 (4:3), 2 (16:9), else square.
double PixelAspect(int aspectCode, int32_t width, int32_t height);

}  // namespace viv

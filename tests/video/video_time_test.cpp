// The video-time, frame-number, field and pixel-aspect rules, as tables of
// cases computed by hand.
#include "video/objects/video_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace viv {
namespace {

struct TPositionCase {
  const char* Name;
  TVideoTiming Timing;
  double FileLength;  // ms; 0: not known
  double Time;
  double WindowStart;
  double Position;
};

class VideoPositionTest : public ::testing::TestWithParam<TPositionCase> {};

TEST_P(VideoPositionTest, PositionFollowsTheRule) {
  const TPositionCase& c = GetParam();
  TVideoTiming timing = LimitToFile(c.Timing, c.FileLength);
  EXPECT_DOUBLE_EQ(VideoPosition(timing, c.Time, c.WindowStart), c.Position) << c.Name;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoPositionTest,
    ::testing::Values(
        // 5000 + 2 x (3000 - 2000)
        TPositionCase{"double speed", {2000, 5000, 10000, 2}, 60000, 3000, 0, 7000},
        // Duration 4000 at speed 2 ends 2000 ms after the start, at 5000 + 4000.
        TPositionCase{"end reached", {2000, 5000, 4000, 2}, 60000, 4000, 0, 9000},
        TPositionCase{"end held", {2000, 5000, 4000, 2}, 60000, 9000, 0, 9000},
        TPositionCase{"before the start", {2000, 5000, 4000, 2}, 60000, 1000, 0, 5000},
        // The object appears at 2500: the start position until then, then on
        // the line that began at StartVIVTime.
        TPositionCase{"window starts later", {2000, 5000, 10000, 2}, 60000, 2400, 2500, 5000},
        TPositionCase{"window started", {2000, 5000, 10000, 2}, 60000, 2500, 2500, 6000},
        // Half speed: 1000 ms of slide time plays 500 ms of the file.
        TPositionCase{"half speed", {0, 0, 10000, 0.5}, 60000, 1000, 0, 500},
        TPositionCase{"half speed end", {0, 0, 3000, 0.5}, 60000, 10000, 0, 3000},
        // A clip that began 7000 ms before this slide (StartVIVTime 1000 -
        // (20000 - 12000)): 7000 ms in at the slide's start.
        TPositionCase{"clip from an earlier slide", {-7000, 0, 10000, 1}, 60000, 0, 0, 7000},
        // Duration beyond the file: the file's 2000 ms.
        TPositionCase{"duration beyond the file", {0, 0, 10000, 1}, 2000, 5000, 0, 2000},
        TPositionCase{"start beyond the file", {0, 9000, 10000, 1}, 2000, 500, 0, 500},
        TPositionCase{"negative start position", {0, -10, 10000, 1}, 2000, 500, 0, 500},
        TPositionCase{"speed 0 holds", {0, 300, 10000, 0}, 2000, 5000, 0, 300},
        TPositionCase{"negative speed holds", {0, 300, 10000, -1}, 2000, 5000, 0, 300},
        TPositionCase{"speed not a number holds", {0, 300, 10000, kNaN}, 2000, 5000, 0, 300}));

struct TFrameCase {
  double Position, Fps;
  int64_t Count;
  bool Looping;
  int64_t Frame;
};

TEST(VideoFrameNumberTest, RoundsHoldsAndWraps) {
  const TFrameCase cases[] = {
      {0, 25, 100, false, 0},
      {19.9, 25, 100, false, 0},
      {20, 25, 100, false, 1},
      {1000, 25, 100, false, 25},
      {-500, 25, 100, false, 0},
      {10000, 25, 100, false, 99},
      {1e300, 25, 100, false, 99},
      {kNaN, 25, 100, false, 0},
      {4040, 25, 100, true, 1},
      {350, 20, 7, true, 0},
      {0, 25, 0, false, -1},
      {7000, 10, 100, false, 70},
      // A looping source far on counts from frame 10^15 at most: 10^15 mod 7 = 6.
      {1e300, 25, 7, true, 6},
  };
  for (const TFrameCase& c : cases)
    EXPECT_EQ(VideoFrameNumber(c.Position, c.Fps, c.Count, c.Looping), c.Frame)
        << c.Position << " ms at " << c.Fps << " fps";
}

struct TFieldCase {
  TDeinterlaceType Type;
  double Position;
  bool Interlaced, TopFirst;
  int Field;
};

TEST(FieldChoiceTest, HalvesOfEachFrame) {
  // 25 fps: frame 10 covers 380 ... 420 ms, its middle at 400.
  const TFieldCase cases[] = {
      {TDeinterlaceType::BobEven, 385, true, true, 1},
      {TDeinterlaceType::BobEven, 405, true, true, 2},
      {TDeinterlaceType::BobEven, 385, false, false, 1},
      {TDeinterlaceType::BobOdd, 385, true, true, 2},
      {TDeinterlaceType::BobOdd, 405, true, true, 1},
      {TDeinterlaceType::Wave, 385, true, true, 0},
      {TDeinterlaceType::Auto, 385, false, true, 0},
      {TDeinterlaceType::Auto, 385, true, true, 2},
      {TDeinterlaceType::Auto, 405, true, true, 1},
      {TDeinterlaceType::Auto, 385, true, false, 1},
      {TDeinterlaceType::Auto, 405, true, false, 2},
  };
  for (const TFieldCase& c : cases)
    EXPECT_EQ(FieldChoice(c.Type, c.Position, 10, 25, c.Interlaced, c.TopFirst), c.Field)
        << DeinterlaceTypeName(c.Type) << " at " << c.Position;
}

TEST(FieldChoiceTest, TypeWords) {
  EXPECT_EQ(DeinterlaceTypeOf("bobeven"), TDeinterlaceType::BobEven);
  EXPECT_EQ(DeinterlaceTypeOf("BobOdd"), TDeinterlaceType::BobOdd);
  EXPECT_EQ(DeinterlaceTypeOf("WAVE"), TDeinterlaceType::Wave);
  EXPECT_EQ(DeinterlaceTypeOf("Weave"), TDeinterlaceType::Auto);
  EXPECT_EQ(DeinterlaceTypeOf(""), TDeinterlaceType::Auto);
}

TEST(PixelAspectTest, FromTheDisplayAspectCode) {
  EXPECT_DOUBLE_EQ(PixelAspect(0, 720, 576), 1);
  EXPECT_DOUBLE_EQ(PixelAspect(1, 720, 576), 576 * 1.333333 / 720);
  EXPECT_DOUBLE_EQ(PixelAspect(2, 720, 576), 576 * 1.777778 / 720);
  EXPECT_DOUBLE_EQ(PixelAspect(2, 0, 576), 1);
}

}  // namespace
}  // namespace viv

// Animated GIFs as frame sources: frames on the grid of the shortest delay,
// pictures composed with their disposal, in each form a container wants.
#include <gtest/gtest.h>

#include <vector>

#include "image/image_test_support.h"
#include "image/loaders/gif_loader.h"
#include "support/log_capture.h"
#include "video/sources/gif_video_source.h"

namespace viv {
namespace {

using test::MakeGif;
using test::TGifFrame;

// Colours of the helper's palette, as 0xAARRGGBB.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr uint32_t kBlack = 0xFF000000, kClear = 0;

TRef<TGifVideoSource> OpenGif(const std::string& bytes, const std::string& name = "a.gif") {
  return TGifVideoSource::Open(MakeRef<TMemoryStream>(bytes), name);
}

uint32_t PixelOf(const TYUVImage& image, int32_t x, int32_t y) {
  const uint8_t* p = image.Plane(kPlaneRgba) + image.Pitch(kPlaneRgba) * y + x * 4;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Delays 0, 10 and 20 hundredths: 50, 100 and 200 ms; the shortest, 50 ms,
// makes 20 frames a second, 350 ms make 7 frames: red once, green twice,
// blue four times.
TEST(GifVideoSource, FramesFollowTheShortestDelay) {
  auto frame = [](uint8_t colour, int delay) {
    return TGifFrame{0, 0, 2, 2, std::vector<uint8_t>(4, colour), delay};
  };
  auto source = OpenGif(MakeGif(2, 2, {frame(1, 0), frame(2, 10), frame(3, 20)}));
  ASSERT_TRUE(source);
  EXPECT_EQ(source->KindName(), "gif");
  EXPECT_EQ(source->CodecName(), "GIF");
  EXPECT_TRUE(source->IsRgba());
  EXPECT_DOUBLE_EQ(source->FramesPerSecond(), 20);
  EXPECT_EQ(source->FrameCount(), 7);
  EXPECT_DOUBLE_EQ(source->DurationMs(), 350);
  EXPECT_FALSE(source->Looping());
  const uint32_t expected[] = {kRed, kGreen, kGreen, kBlue, kBlue, kBlue, kBlue, kBlue};
  TYUVImage image(2, 2, TYUVImage::TWants::Rgba);
  for (int64_t n = 0; n < 8; ++n) {  // 7 is past the end: the last frame
    ASSERT_TRUE(source->GetFrame(n, image)) << n;
    EXPECT_EQ(PixelOf(image, 1, 1), expected[n]) << n;
  }
}

// 4 x 2 screen, 100 ms each: red all over; green on the left half, cleared
// after showing (disposal 2); blue on the right half, the picture before it
// put back after showing (disposal 3); a black pixel at (1, 0).
TEST(GifVideoSource, DisposalClearsAndRestores) {
  std::vector<TGifFrame> frames = {
      {0, 0, 4, 2, std::vector<uint8_t>(8, 1), 10, 0},
      {0, 0, 2, 2, std::vector<uint8_t>(4, 2), 10, 2},
      {2, 0, 2, 2, std::vector<uint8_t>(4, 3), 10, 3},
      {1, 0, 1, 1, {0}, 10, 0},
  };
  auto source = OpenGif(MakeGif(4, 2, frames));
  ASSERT_TRUE(source);
  const uint32_t expected[4][4] = {
      {kRed, kRed, kRed, kRed},
      {kGreen, kGreen, kRed, kRed},
      {kClear, kClear, kBlue, kBlue},
      {kClear, kBlack, kRed, kRed},
  };
  TYUVImage image(4, 2, TYUVImage::TWants::Rgba);
  for (int64_t n = 0; n < 4; ++n) {
    ASSERT_TRUE(source->GetFrame(n, image));
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(PixelOf(image, x, 0), expected[n][x]) << n << x;
  }
  // Backwards as well.
  ASSERT_TRUE(source->GetFrame(1, image));
  EXPECT_EQ(PixelOf(image, 0, 1), kGreen);

  // As planes over black: red is Y 16 + 0.257 x 255 = 82, U 128 - 0.148 x
  // 255 = 90, V 128 + 0.439 x 255 = 240; transparent is black, Y 16.
  TYUVImage planes(4, 2, TYUVImage::TWants::Planes);
  ASSERT_TRUE(source->GetFrame(3, planes));
  const uint8_t* luma = planes.Plane(kPlaneY);
  EXPECT_EQ(luma[0], 16);
  EXPECT_EQ(luma[1], 16);
  EXPECT_EQ(luma[2], 82);
  EXPECT_EQ(planes.Plane(kPlaneU)[1], 90);
  EXPECT_EQ(planes.Plane(kPlaneV)[1], 240);
  // As 24 bits, red at (3, 1).
  TBitmap picture(4, 2, TPixelFormat::Rgb24);
  ASSERT_TRUE(source->GetFrame24(3, picture));
  EXPECT_EQ(picture.Pixel(3, 1), kRed);
}

TEST(GifVideoSource, KeyFramesComposeOnceAndSayWhenTwice) {
  std::vector<TGifFrame> frames;
  for (int i = 0; i < 25; ++i)
    frames.push_back({i % 4, 0, 1, 1, {static_cast<uint8_t>(1 + i % 3)}, 10});
  test::TLogCapture log;
  auto source = OpenGif(MakeGif(4, 1, frames), "anim\\spin.gif");
  ASSERT_TRUE(source);
  TYUVImage image(4, 1, TYUVImage::TWants::Rgba);
  ASSERT_TRUE(source->GetFrame(10, image));
  ASSERT_TRUE(source->GetFrame(10, image));
  EXPECT_EQ(source->ComposedFrames(), 1);
  EXPECT_FALSE(log.Contains("Twice Extracting KeyFrame#10 at anim\\spin.gif"));
  // Frame 12 starts from the key frame 10; frame 10 then is that key frame
  // composed a second time.
  ASSERT_TRUE(source->GetFrame(12, image));
  ASSERT_TRUE(source->GetFrame(10, image));
  EXPECT_EQ(source->ComposedFrames(), 3);
  EXPECT_TRUE(log.Contains("Twice Extracting KeyFrame#10 at anim\\spin.gif"));
  // Frame 10 shows colour 1 + 10 mod 3 = 2 (green) at x = 10 mod 4 = 2.
  EXPECT_EQ(PixelOf(image, 2, 0), kGreen);
}

// Going back composes from the nearest key frame kept before the frame, not
// from the start. Key frames are taken every 10 frames; past 64 of them, or
// past their share of the picture budget (a 64th: 1024 bytes of a 64 KiB
// budget, four 8 x 8 pictures), every other one goes and the interval doubles.
TEST(GifVideoSource, GoingBackStartsFromTheNearestKeyFrameKept) {
  struct TProbe {
    int64_t Frame;
    int64_t Drawn;  // GIF frames drawn to compose it
  };
  struct TCase {
    int32_t Side;
    int Frames;
    std::vector<size_t> Kept;  // after composing the last frame
    std::vector<TProbe> Back;
  };
  std::vector<size_t> everyTwentieth;
  for (size_t k = 20; k < 1000; k += 20) everyTwentieth.push_back(k);
  const TCase cases[] = {
      // 1 x 1: 99 key frames would pass 64; every 20th frame stays.
      {1, 1000, everyTwentieth, {{985, 6}, {500, 1}, {519, 20}, {10, 11}}},
      // 8 x 8 (256 bytes): the fifth key frame passes 1024 bytes.
      {8, 100, {20, 40, 60, 80}, {{75, 16}, {45, 6}, {99, 20}, {19, 20}}},
  };
  test::TPictureBudgetScope budget(64 * 1024);
  for (const TCase& c : cases) {
    std::vector<TGifFrame> frames;
    for (int i = 0; i < c.Frames; ++i)
      frames.push_back({i % c.Side, 0, 1, 1, {static_cast<uint8_t>(1 + i % 3)}, 10});
    auto source = OpenGif(MakeGif(c.Side, c.Side, frames));
    ASSERT_TRUE(source);
    TYUVImage image(c.Side, c.Side, TYUVImage::TWants::Rgba);
    ASSERT_TRUE(source->GetFrame(c.Frames - 1, image));
    EXPECT_EQ(source->DrawnGifFrames(), c.Frames) << c.Side;
    EXPECT_LE(budget.Used(), 64 * 1024 / 64 + 2 * c.Side * c.Side * 4) << c.Side;
    for (const TProbe& probe : c.Back) {
      int64_t before = source->DrawnGifFrames();
      ASSERT_TRUE(source->GetFrame(probe.Frame, image)) << probe.Frame;
      EXPECT_EQ(source->DrawnGifFrames() - before, probe.Drawn) << c.Side << " " << probe.Frame;
      // Frame n shows colour 1 + n mod 3 at x = n mod side.
      uint32_t colours[] = {kRed, kGreen, kBlue};
      EXPECT_EQ(PixelOf(image, static_cast<int32_t>(probe.Frame % c.Side), 0),
                colours[probe.Frame % 3])
          << c.Side << " " << probe.Frame;
    }
    EXPECT_EQ(source->KeyFrameIndices(), c.Kept) << c.Side;
  }
}

TEST(GifVideoSource, EndlessLoopsCountAMillionFramesAndComeRound) {
  auto frame = [](uint8_t colour) { return TGifFrame{0, 0, 1, 1, {colour}, 10}; };
  for (int loops : {0, 65535}) {
    auto source = OpenGif(MakeGif(1, 1, {frame(1), frame(2), frame(3)}, loops));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->FrameCount(), kGifEndlessFrames);
    EXPECT_TRUE(source->Looping());
    // Three frames a round: 999,998 = 3 x 333,332 + 2 shows frame 2.
    EXPECT_EQ(source->GifFrameAt(3), 0u);
    EXPECT_EQ(source->GifFrameAt(7), 1u);
    EXPECT_EQ(source->GifFrameAt(999998), 2u);
    TYUVImage image(1, 1, TYUVImage::TWants::Rgba);
    ASSERT_TRUE(source->GetFrame(999998, image));
    EXPECT_EQ(PixelOf(image, 0, 0), kBlue);
  }
}

}  // namespace
}  // namespace viv

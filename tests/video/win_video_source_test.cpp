// Video files decoded by FFmpeg: what the source says of each file, and that
// frame n decoded shows n whichever way the frames are asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "image/bitmap.h"
#include "support/log_capture.h"
#include "video/sources/win_video_source.h"
#include "video_fixtures.h"

namespace viv {
namespace {

using test::CentreLuma;
using test::kCounterLumaStep;

TRef<TWinVideoSource> OpenSource(const std::string& file) {
  return TWinVideoSource::Open(test::OpenVideoFixture(file), "videos\\" + file);
}

TEST(WinVideoSource, ReadsWhatEachFileSaysOfItself) {
  const struct {
    const char* File;
    const char* Codec;
    int32_t Width, Height;
    int64_t Frames;
    int Aspect;
    bool Interlaced, TopFirst, Rgba;
  } cases[] = {
      // 64 x 48 square pixels: 4:3.
      {"counter.mp4", "H264", 64, 48, 40, kAspect4x3, false, false, false},
      // Says no field order: its first frames tell (progressive).
      {"counter-xvid.avi", "XVID", 64, 48, 40, kAspect4x3, false, false, false},
      // The stream's field order: top first.
      {"counter-interlaced.ts", "MPEG2", 64, 48, 40, kAspect4x3, true, true, false},
      // Progressive, but the tag says interlaced, bottom field first.
      {"counter-tagged.mkv", "H264", 64, 48, 40, kAspect4x3, true, false, false},
      {"counter-argb.mov", "OTHER", 64, 48, 10, kAspect4x3, false, false, true},
      // 720 x 576 pixels shown as 16:9.
      {"anamorphic.ts", "MPEG2", 720, 576, 5, kAspect16x9, false, false, false},
  };
  for (const auto& c : cases) {
    auto source = OpenSource(c.File);
    ASSERT_TRUE(source) << c.File;
    EXPECT_EQ(source->CodecName(), c.Codec) << c.File;
    EXPECT_EQ(source->KindName(), "ffmpeg");
    EXPECT_EQ(source->Width(), c.Width) << c.File;
    EXPECT_EQ(source->Height(), c.Height) << c.File;
    EXPECT_EQ(source->FrameCount(), c.Frames) << c.File;
    EXPECT_DOUBLE_EQ(source->FramesPerSecond(), 25) << c.File;
    EXPECT_DOUBLE_EQ(source->DurationMs(), c.Frames * 40.0) << c.File;
    EXPECT_EQ(source->AspectCode(), c.Aspect) << c.File;
    EXPECT_EQ(source->Interlaced(), c.Interlaced) << c.File;
    EXPECT_EQ(source->TopFieldFirst(), c.TopFirst) << c.File;
    EXPECT_EQ(source->IsRgba(), c.Rgba) << c.File;
    EXPECT_FALSE(source->Looping());
  }
}

struct TCounterFile {
  const char* File;
  int Black;  // full-range files come out no darker than limited-range black
};
void PrintTo(const TCounterFile& file, std::ostream* out) { *out << file.File; }

// Forwards, backwards, across key frames (every 10th frame), past the end.
class CounterFrames : public testing::TestWithParam<TCounterFile> {};

TEST_P(CounterFrames, FrameNShowsN) {
  auto luma = [](int64_t n) {
    return std::max<int>(static_cast<int>(n) * kCounterLumaStep, GetParam().Black);
  };
  auto source = OpenSource(GetParam().File);
  ASSERT_TRUE(source);
  TYUVImage image(source->Width(), source->Height(), TYUVImage::TWants::Planes);
  const int64_t order[] = {0, 1, 2, 3, 9, 10, 11, 35, 5, 17, 39, 38, 20, 21, 19, 0, 29, 30};
  for (int64_t n : order) {
    ASSERT_TRUE(source->GetFrame(n, image)) << n;
    // The lossy codecs keep flat grey within a step or two.
    EXPECT_NEAR(CentreLuma(image), luma(n), 2) << GetParam().File << " frame " << n;
    EXPECT_NEAR(image.Plane(kPlaneU)[0], 128, 2);
    EXPECT_NEAR(image.Plane(kPlaneV)[0], 128, 2);
  }
  // Past the end: the last frame.
  ASSERT_TRUE(source->GetFrame(45, image));
  EXPECT_NEAR(CentreLuma(image), luma(39), 2);
}

INSTANTIATE_TEST_SUITE_P(Files, CounterFrames,
                         testing::Values(TCounterFile{"counter.mp4", 0},
                                         TCounterFile{"counter-xvid.avi", 0},
                                         TCounterFile{"counter-interlaced.ts", 0},
                                         TCounterFile{"counter-tagged.mkv", 0},
                                         TCounterFile{"counter-mjpeg.avi", 16}));

TEST(WinVideoSource, DecodesFromTheKeyFrameBeforeAndOnlyOnce) {
  auto source = OpenSource("counter.mp4");
  ASSERT_TRUE(source);
  TYUVImage image(source->Width(), source->Height(), TYUVImage::TWants::Planes);
  ASSERT_TRUE(source->GetFrame(0, image));
  // Frame 25 comes from the key frame 20: pictures 20 ... 25.
  int64_t before = source->DecodedPictures();
  ASSERT_TRUE(source->GetFrame(25, image));
  EXPECT_EQ(source->DecodedPictures() - before, 6);
  // The same frame again decodes nothing.
  before = source->DecodedPictures();
  ASSERT_TRUE(source->GetFrame(25, image));
  EXPECT_EQ(source->DecodedPictures(), before);
  EXPECT_NEAR(CentreLuma(image), 25 * kCounterLumaStep, 1);
  // The next frames follow on without a seek: one picture each.
  for (int64_t n = 26; n <= 28; ++n) {
    before = source->DecodedPictures();
    ASSERT_TRUE(source->GetFrame(n, image));
    EXPECT_EQ(source->DecodedPictures() - before, 1) << n;
  }
}

// With B-frames MP4 indexes a key frame by its decoding time, here two
// frames before it shows: playing on across the key frames 10, 20 and 30
// still decodes one picture a frame (no seek back to the key frame before).
TEST(WinVideoSource, PlaysOnAcrossKeyFramesOfAStreamWithBFrames) {
  auto source = OpenSource("counter-bframes.mp4");
  ASSERT_TRUE(source);
  TYUVImage image(source->Width(), source->Height(), TYUVImage::TWants::Planes);
  ASSERT_TRUE(source->GetFrame(0, image));
  for (int64_t n = 1; n < test::kCounterFrames; ++n) {
    int64_t before = source->DecodedPictures();
    ASSERT_TRUE(source->GetFrame(n, image)) << n;
    EXPECT_EQ(source->DecodedPictures() - before, 1) << n;
    EXPECT_NEAR(CentreLuma(image), n * kCounterLumaStep, 2) << n;
  }
}

TEST(WinVideoSource, HandsOverRgbaAndGreyAndTwentyFourBits) {
  // The RGBA source: frame 3 is grey 18, its top left quarter transparent.
  auto rgba = OpenSource("counter-argb.mov");
  ASSERT_TRUE(rgba);
  TYUVImage rows(64, 48, TYUVImage::TWants::Rgba);
  ASSERT_TRUE(rgba->GetFrame(3, rows));
  const uint8_t* opaque = rows.Plane(kPlaneRgba) + rows.Pitch(kPlaneRgba) * 30 + 40 * 4;
  EXPECT_EQ(std::vector<int>(opaque, opaque + 4), (std::vector<int>{18, 18, 18, 255}));
  EXPECT_EQ(rows.Plane(kPlaneRgba)[rows.Pitch(kPlaneRgba) * 5 + 5 * 4 + 3], 0);

  // The grey plane: luma 42 is full-range grey (42 - 16) x 255 / 219 = 30,
  // and 30 is limited-range e = trunc(30 x 0.8588 + 16) = 41, as 5-6-5 bits
  // (41 div 4) x 32 + (41 div 8) x 2049 = 10565.
  auto video = OpenSource("counter.mp4");
  ASSERT_TRUE(video);
  TYUVImage grey(64, 48, TYUVImage::TWants::Grey);
  ASSERT_TRUE(video->GetFrame(7, grey));
  const auto* greyRow =
      reinterpret_cast<const uint16_t*>(grey.Plane(kPlaneGrey16) + grey.Pitch(kPlaneGrey16) * 24);
  EXPECT_EQ(greyRow[32], 10565);
  EXPECT_EQ(GreyTable()[30], 10565);
  EXPECT_EQ(GreyTable()[0], (16 / 4) * 32 + (16 / 8) * 2049);

  // 24 bits: full-range grey 30 in blue, green and red.
  TBitmap picture(64, 48, TPixelFormat::Rgb24);
  ASSERT_TRUE(video->GetFrame24(7, picture));
  const uint8_t* pixel = picture.Row(24) + 32 * 3;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(pixel[i], 30, 2);
}

TEST(WinVideoSource, RefusesContainersOfAnotherSizeWithALogLine) {
  test::TLogCapture log;
  auto source = OpenSource("counter.mp4");
  ASSERT_TRUE(source);
  TYUVImage wrong(32, 48, TYUVImage::TWants::Planes);
  EXPECT_FALSE(source->GetFrame(1, wrong));
  EXPECT_TRUE(
      log.Contains("GetFrame 1 of file videos\\counter.mp4: container size 32 x 48 is "
                   "not the video's"));
  TBitmap picture(64, 48, TPixelFormat::Argb32);
  EXPECT_FALSE(source->GetFrame24(1, picture));
  EXPECT_TRUE(log.Contains("RGB data not found"));
}

}  // namespace
}  // namespace viv

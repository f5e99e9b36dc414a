// Every byte of a show is untrusted: sizes no frame may have, files cut
// short or damaged, a video without frames, a GIF of 100,000 frames. None
// crashes; each refusal says why in the log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_test_support.h"
#include "image/loaders/gif_loader.h"
#include "image/picture_limits.h"
#include "support/log_capture.h"
#include "video/sources/frame_source_factory.h"
#include "video/sources/gif_video_source.h"
#include "video/sources/win_video_source.h"
#include "video_fixtures.h"

namespace viv {
namespace {

constexpr uint32_t kHugeSide = 30000;
// Sides within the drawer's but beyond the pixels a frame may have.
constexpr uint32_t kLargeSide = 12000;

void PutLittle32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The Motion JPEG counter with its frames' sizes (and, with headers, the
// AVI's) rewritten as side x side.
std::string HugeMjpeg(uint32_t side, bool headers) {
  std::string bytes = test::VideoFixtureBytes("counter-mjpeg.avi");
  for (size_t at = bytes.find("\xFF\xC0"); at != std::string::npos;
       at = bytes.find("\xFF\xC0", at + 2)) {
    // SOF0: length, precision, then height and width big-endian.
    for (size_t i : {at + 5, at + 7}) {
      bytes[i] = static_cast<char>(side >> 8);
      bytes[i + 1] = static_cast<char>(side & 0xFF);
    }
  }
  if (headers) {
    size_t avih = bytes.find("avih");
    PutLittle32(bytes, avih + 8 + 32, side);
    PutLittle32(bytes, avih + 8 + 36, side);
    size_t strf = bytes.find("strf");
    PutLittle32(bytes, strf + 12, side);
    PutLittle32(bytes, strf + 16, side);
  }
  return bytes;
}

bool LogHasLineStarting(const test::TLogCapture& log, std::string_view start) {
  for (const std::string& line : log.Lines())
    if (line.starts_with(start)) return true;
  return false;
}

TEST(VideoBounds, FrameSizesAreBoundBySideAndPixels) {
  const struct {
    int64_t Width, Height;
    bool Allowed;
  } cases[] = {
      {1, 1, true},          {16384, 4096, true}, {8192, 8192, true},
      {16385, 1, false},     {1, 16385, false},   {8192, 8193, false},
      {30000, 30000, false}, {0, 48, false},      {64, -48, false},
  };
  for (const auto& c : cases) {
    test::TLogCapture log;
    EXPECT_EQ(FrameSizeAllowed(c.Width, c.Height, "v.mp4"), c.Allowed)
        << c.Width << "x" << c.Height;
    EXPECT_EQ(
        log.Contains("Video \"v.mp4\" refused: frame size " + std::to_string(c.Width) + " x " +
                     std::to_string(c.Height) + " outside 16384 pixels a side and 67108864 pixels"),
        !c.Allowed);
  }
}

TEST(VideoBounds, FramesOfThirtyThousandSquaredAreRefused) {
  {
    // The file says so: refused before anything is decoded (FFmpeg, finding
    // no such picture, reports the size as 0 x 0).
    test::TLogCapture log;
    EXPECT_FALSE(
        TWinVideoSource::Open(MakeRef<TMemoryStream>(HugeMjpeg(kHugeSide, true)), "huge.avi"));
    EXPECT_TRUE(LogHasLineStarting(log, "Video \"huge.avi\" refused: frame size "))
        << testing::PrintToString(log.Lines());
  }
  {
    // 12000 x 12000: a side the drawer takes, more pixels than a frame may have.
    test::TLogCapture log;
    EXPECT_FALSE(
        TWinVideoSource::Open(MakeRef<TMemoryStream>(HugeMjpeg(kLargeSide, true)), "large.avi"));
    EXPECT_TRUE(
        log.Contains("Video \"large.avi\" refused: frame size 12000 x 12000 outside 16384 "
                     "pixels a side and 67108864 pixels"))
        << testing::PrintToString(log.Lines());
  }
  for (uint32_t side : {kHugeSide, kLargeSide}) {
    // Only the pictures say so: no picture comes out.
    test::TLogCapture log;
    EXPECT_FALSE(TWinVideoSource::Open(MakeRef<TMemoryStream>(HugeMjpeg(side, false)), "huge.avi"));
    EXPECT_TRUE(log.Contains("Video \"huge.avi\" holds no frame"))
        << testing::PrintToString(log.Lines());
  }
  // The same for a GIF screen.
  test::TLogCapture log;
  std::string gif = test::MakeGif(4, 4, {{0, 0, 1, 1, {1}, 10}});
  gif[6] = gif[8] = static_cast<char>(kHugeSide & 0xFF);
  gif[7] = gif[9] = static_cast<char>(kHugeSide >> 8);
  EXPECT_FALSE(TGifVideoSource::Open(MakeRef<TMemoryStream>(gif), "huge.gif"));
}

TEST(VideoBounds, AVideoWithoutFramesIsRefused) {
  // The Matroska counter cut before its first cluster: a video track and no
  // picture.
  std::string bytes = test::VideoFixtureBytes("counter-tagged.mkv");
  size_t cluster = bytes.find("\x1F\x43\xB6\x75");
  ASSERT_NE(cluster, std::string::npos);
  test::TLogCapture log;
  EXPECT_FALSE(
      TWinVideoSource::Open(MakeRef<TMemoryStream>(bytes.substr(0, cluster)), "empty.mkv"));
  EXPECT_TRUE(LogHasLineStarting(log, "Video \"empty.mkv\""))
      << testing::PrintToString(log.Lines());
}

TEST(VideoBounds, CutAndDamagedFilesDecodeWhatTheyCan) {
  const std::string files[] = {"counter.mp4", "counter-tagged.mkv", "counter-xvid.avi",
                               "counter-interlaced.ts", "counter-mjpeg.avi"};
  for (const std::string& file : files) {
    std::string whole = test::VideoFixtureBytes(file);
    std::string damaged = whole;
    for (size_t i = whole.size() / 3; i < whole.size() / 3 + 200 && i < whole.size(); ++i)
      damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    for (const std::string& bytes : {whole.substr(0, whole.size() * 6 / 10), damaged}) {
      test::TLogCapture log;
      auto source = CreateFrameSource(MakeRef<TMemoryStream>(bytes), file);
      if (!source) {
        EXPECT_TRUE(log.Contains("No frame source plays \"" + file + "\"")) << file;
        continue;
      }
      TYUVImage image(source->Width(), source->Height(), TYUVImage::TWants::Planes);
      for (int64_t n : {0, 39, 5, 20, 38, 1}) {
        if (source->GetFrame(n, image)) continue;
        EXPECT_TRUE(log.Contains("GetFrame " + std::to_string(n) + " of file " + file + " Error= "))
            << file << " " << n;
      }
    }
  }
  // Not a video at all, and a GIF cut inside its first frame.
  std::string gif = test::MakeGif(4, 4, {{0, 0, 4, 4, std::vector<uint8_t>(16, 1), 10}});
  for (const auto& [bytes, name] : std::vector<std::pair<std::string, std::string>>{
           {std::string(5000, 'x'), "noise.mp4"}, {gif.substr(0, gif.size() - 8), "cut.gif"}}) {
    auto source = CreateFrameSource(MakeRef<TMemoryStream>(bytes), name);
    if (!source) continue;
    TYUVImage image(source->Width(), source->Height(), TYUVImage::TWants::Rgba);
    source->GetFrame(0, image);
  }
}

// 100,000 frames of 1 x 1 pixel, 10 ms each: counted, played from either end
// and from the middle, holding no more than a few pictures of one pixel and
// at most kGifMaxKeyFrames key frames, however many frames pass.
TEST(VideoBounds, AGifOfAHundredThousandFrames) {
  constexpr int kFrames = 100000;
  std::vector<test::TGifFrame> frames;
  frames.reserve(kFrames);
  for (int i = 0; i < kFrames; ++i)
    frames.push_back({0, 0, 1, 1, {static_cast<uint8_t>(1 + i % 3)}, 1});
  std::string gif = test::MakeGif(1, 1, frames);
  frames.clear();
  int64_t picturesBefore = PictureBytesInUse();
  auto source = TGifVideoSource::Open(MakeRef<TMemoryStream>(std::move(gif)), "long.gif");
  ASSERT_TRUE(source);
  EXPECT_EQ(source->FrameCount(), kFrames);
  EXPECT_DOUBLE_EQ(source->FramesPerSecond(), 100);
  TYUVImage image(1, 1, TYUVImage::TWants::Rgba);
  // Colour 1 + n mod 3: red, green, blue; as B, G, R, A bytes.
  for (int64_t n : {99999, 0, 50000, 99998, 99999}) {
    ASSERT_TRUE(source->GetFrame(n, image)) << n;
    const uint8_t* p = image.Plane(kPlaneRgba);
    int colour = 1 + static_cast<int>(n % 3);
    EXPECT_EQ(p[2], colour == 1 ? 255 : 0) << n;
    EXPECT_EQ(p[1], colour == 2 ? 255 : 0) << n;
    EXPECT_EQ(p[0], colour == 3 ? 255 : 0) << n;
  }
  EXPECT_LE(PictureBytesInUse() - picturesBefore,
            3 * 4 + static_cast<int64_t>(kGifMaxKeyFrames) * 4);
}

}  // namespace
}  // namespace viv

// The frames tool's pictures of transitions between photo slides: each slide
// one opaque picture zoomed past the slide's edges, the frames read back from
// the PNGs and compared with the colours the transition rules give.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

#include "base/stream.h"
#include "image/bitmap.h"
#include "image/loaders/png_loader.h"
#include "support/bmp_bytes.h"
#include "tool_runner.h"

namespace viv {
namespace {

using test::TRun;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Pictures of 1600 x 900 in 8 columns of 200 pixels and 2 rows of 450, each
// cell one colour, wider than the 512-texel tiles that hold them.
constexpr int32_t kPictureWidth = 1600, kPictureHeight = 900;
constexpr int32_t kColumns = 8, kRows = 2;

uint32_t CellColour(bool second, int32_t column, int32_t row) {
  uint32_t r = static_cast<uint32_t>(column * 32 + 8), g = row ? 200u : 40u,
           b = static_cast<uint32_t>(255 - column * 24);
  if (second) r = 255 - r, g = 230 - g, b = 255 - b;
  return 0xFF000000 | r << 16 | g << 8 | b;
}

std::string CellPicture(bool second) {
  // Bottom-up rows of BGR, 1600 × 3 bytes each (no padding needed).
  std::string pixels;
  pixels.reserve(static_cast<size_t>(kPictureWidth * kPictureHeight * 3));
  for (int32_t y = kPictureHeight - 1; y >= 0; --y)
    for (int32_t x = 0; x < kPictureWidth; ++x) {
      uint32_t c = CellColour(second, x / (kPictureWidth / kColumns), y / (kPictureHeight / kRows));
      pixels += static_cast<char>(c & 0xFF);
      pixels += static_cast<char>((c >> 8) & 0xFF);
      pixels += static_cast<char>((c >> 16) & 0xFF);
    }
  return test::BuildBmp({kPictureWidth, kPictureHeight, 24, 0, {}, pixels, 40, {}});
}

// Three 2000 ms slides of 1280 x 720: a.bmp, b.bmp coming in with a 1000 ms
// dissolve, a.bmp again pushed in from the right in 1000 ms. Every picture
// covers the slide and is shown at 110 %.
std::string Project() {
  std::string text =
      "[Main]\nopt_scr_width=1280\nopt_scr_height=720\n"
      "object TheEffect:AnEffect\ntime=1000\n"
      "object dissolve:dissolve\nstdidx=2\nchecked=1\nend\n"
      "object push:push\nkey=direction\ndirection=0100\nend\nend\n"
      "[Times]\nopt_slidescount=3\nopt_synchpos1=2000\nopt_synchpos2=4000\n"
      "opt_synchpos3=6000\n";
  const char* slides[][2] = {{"quick", "a"}, {"dissolve", "b"}, {"push", "a"}};
  for (int i = 0; i < 3; ++i) {
    text += "[Slide" + std::to_string(i + 1) + "]\nobject TheEffect:AnEffect\nref=" + slides[i][0] +
            "\ntime=1000\nend\nobject Container:Root\n";
    text += "object Picture:Image\nGUID=picture-" + std::to_string(i) + "\nImageName=Pictures\\" +
            slides[i][1] + ".bmp\nFitMode=Cover\n";
    text += "object Zoom:KeyPoint\nTime=0\nScaleX=110\nScaleY=110\nend\nend\nend\n";
  }
  return text;
}

uint8_t Channel(uint32_t colour, int shift) { return static_cast<uint8_t>(colour >> shift); }

class FramesCommandTest : public test::TToolTest {
 protected:
  void SetUp() override {
    TToolTest::SetUp();
    fs::create_directories(P("show/Pictures"));
    WriteFileBytes(P("show/Project.viv"), Project());
    WriteFileBytes(P("show/Pictures/a.bmp"), CellPicture(false));
    WriteFileBytes(P("show/Pictures/b.bmp"), CellPicture(true));
    TRun packed = Run({"pack", P("show"), P("show.vxshow")});
    ASSERT_EQ(packed.Status, 0) << packed.Err;
  }

  TRef<TBitmap> Frame(const std::string& path) {
    auto stream = MakeRef<TMemoryStream>(ReadFileBytes(path));
    TRef<TSysBitmapStore> store = LoadPngPicture(*stream, path);
    return store ? store->GetMipLevel(0, TPixelFormat::Argb32) : nullptr;
  }
};

// Probes: x = 176 × column + 56 and y = 180 or 560 lie inside the same
// picture cell whether the 110 % zoom grows from the slide's corner or its
// centre (a 200-pixel column is 176 window pixels, a 450-pixel row 396).
TEST_F(FramesCommandTest, DissolveAndPushMixThePicturesAsTheRulesSay) {
  // The transitions begin as the slides before them end: 2500 is half way
  // through the dissolve, 4500 half way through the push.
  TRun run = Run({"frames", P("show.vxshow"), "2500", "4500", "2000", P("out")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(json::parse(run.Out)["count"], 2);
  TRef<TBitmap> dissolve = Frame(P("out/frame-000000.png"));
  TRef<TBitmap> push = Frame(P("out/frame-000001.png"));
  ASSERT_TRUE(dissolve && push);
  ASSERT_EQ(dissolve->Width(), 1280);
  ASSERT_EQ(dissolve->Height(), 720);
  // The new slide's opacity half way: 0.5 × 255 rounded.
  constexpr int kAlpha = 128;
  for (int32_t row = 0; row < kRows; ++row)
    for (int32_t column = 0; column < 7; ++column) {
      int32_t x = 176 * column + 56, y = row ? 560 : 180;
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      uint32_t a = CellColour(false, column, row), b = CellColour(true, column, row);
      uint32_t mixed = dissolve->Pixel(x, y);
      for (int shift : {16, 8, 0}) {
        int expected =
            (Channel(a, shift) * (255 - kAlpha) + Channel(b, shift) * kAlpha + 127) / 255;
        EXPECT_NEAR(Channel(mixed, shift), expected, 1) << std::hex << mixed;
      }
    }
  // Half way through the push from the right both slides have moved left by
  // 640 pixels: the old one's right half (b.bmp), then the new one's left
  // half (a.bmp).
  for (int32_t row = 0; row < kRows; ++row)
    for (int32_t column = 0; column < kColumns; ++column)
      for (bool old : {true, false}) {
        int32_t shown = 176 * column + 56;
        int32_t x = old ? shown - 640 : shown + 640, y = row ? 560 : 180;
        if (old ? x < 0 || x >= 640 : x >= 1280) continue;
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_EQ(push->Pixel(x, y), CellColour(old, column, row)) << std::hex << push->Pixel(x, y);
      }
}

}  // namespace
}  // namespace viv

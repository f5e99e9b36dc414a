// The show tool's text command: names, keys, line metrics and measured sizes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/stream.h"
#include "image/bitmap.h"
#include "image/loaders/png_loader.h"
#include "tool_runner.h"

namespace viv {
namespace {

using json = nlohmann::ordered_json;

const std::string kSample =
    std::string(VIV_SOURCE_DIR) + "/tests/container/fixtures/samples/stored-text.vxshow";

TEST(TextCommand, StoredText) {
  test::TScratchFolder folder;
  test::TRun run = test::RunTool({"text", kSample, "L", "--style", "Bold"}, folder.Path());
  ASSERT_EQ(run.Status, 0) << run.Err;
  json out = json::parse(run.Out);
  EXPECT_EQ(out["name"], "Text: Arial:1:0:0:Bold:1:1:0:\"<L>\"");
  EXPECT_EQ(out["key"], "VectTxt2: Arial:Bold:\"<L>\"");
  EXPECT_EQ(out["stored"], true);
  ASSERT_EQ(out["lines"].size(), 1u);
  // The size the sample's manifest records for this name.
  EXPECT_EQ(out["size"], json::array({28, 42}));
}

// A live text: size and layout box follow from the printed line metrics and
// the face height: at scale 0.5, Wc = max ceil(advance × 0.5), the second line
// 1.25 × Hf × 0.5 below the first at spacing 50.
TEST(TextCommand, LiveTextFollowsTheLayoutRules) {
  test::TScratchFolder folder;
  test::TRun run = test::RunTool(
      {"text", kSample, "Hello", "World", "--align", "2", "--spacing", "50", "--scale", "0.5"},
      folder.Path());
  ASSERT_EQ(run.Status, 0) << run.Err;
  json out = json::parse(run.Out);
  EXPECT_EQ(out["name"], "Text: Arial:0.5:0:0::2:1:50:\"<H>ello\r\n<W>orld\"");
  EXPECT_EQ(out["stored"], false);
  ASSERT_EQ(out["lines"].size(), 2u);
  double wc = 0, ml = 0, mr = 0;
  for (const auto& line : out["lines"]) {
    wc = std::max(wc, std::ceil(line["advance_width"].get<double>() * 0.5));
    ml = std::max(ml, -line["left_overhang"].get<double>() * 0.5);
    mr = std::max(mr, -line["right_overhang"].get<double>() * 0.5);
  }
  double hf = out["lines"][0]["ascent"].get<double>() + out["lines"][0]["descent"].get<double>();
  double hc = hf * 0.5 * 1.25 + hf * 0.5;
  EXPECT_EQ(out["size"][0], std::ceil(ml) + std::round(wc) + std::ceil(mr) + 2);
  EXPECT_EQ(out["size"][1], std::round(hc) + 2);
  EXPECT_DOUBLE_EQ(out["layout_box"][2].get<double>(), wc);
  EXPECT_DOUBLE_EQ(out["layout_box"][3].get<double>(), hc);
}

TEST(TextCommand, Failures) {
  test::TScratchFolder folder;
  EXPECT_EQ(test::RunTool({"text", folder / "missing.vxshow", "x"}, folder.Path()).Status, 2);
  EXPECT_EQ(test::RunTool({"text", kSample, "x", "--align", "3"}, folder.Path()).Status, 2);
  EXPECT_EQ(test::RunTool({"text", kSample, "x", "--scale", "-1"}, folder.Path()).Status, 2);
}

// Text pictures as the player makes them, through the tool's picture command.
class TextPictureCommand : public test::TToolTest {
 protected:
  // The picture of a live text in the family, left aligned at scale 1.
  TRef<TBitmap> Picture(const std::string& family, const std::string& line) {
    std::string out = P("text.png");
    test::TRun run =
        Run({"picture", kSample, "Text: " + family + ":1:0:0::0:1:0:\"" + line + "\"", out});
    EXPECT_EQ(run.Status, 0) << run.Err;
    auto stream = MakeRef<TMemoryStream>(ReadFileBytes(out));
    TRef<TSysBitmapStore> store = LoadPngPicture(*stream, out);
    return store ? store->GetMipLevel(0, TPixelFormat::Argb32) : nullptr;
  }
  static bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int32_t y = 0; y < a.Height(); ++y)
      for (int32_t x = 0; x < a.Width(); ++x)
        if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
  }
  static int32_t InkTop(const TBitmap& picture) {
    for (int32_t y = 0; y < picture.Height(); ++y)
      for (int32_t x = 0; x < picture.Width(); ++x)
        if (picture.Pixel(x, y) >> 24) return y;
    return -1;
  }
  static int32_t InkRight(const TBitmap& picture) {
    int32_t right = -1;
    for (int32_t y = 0; y < picture.Height(); ++y)
      for (int32_t x = 0; x < picture.Width(); ++x)
        if (picture.Pixel(x, y) >> 24) right = std::max(right, x);
    return right;
  }
};

// An unknown family draws as "Arial" does, not as fontconfig's default face.
TEST_F(TextPictureCommand, UnknownFamilyDrawsAsArial) {
  TRef<TBitmap> unknown = Picture("No Such Family", "<H>amburgefonstiv");
  TRef<TBitmap> arial = Picture("Arial", "<H>amburgefonstiv");
  TRef<TBitmap> dejaVu = Picture("DejaVu Sans", "<H>amburgefonstiv");
  ASSERT_TRUE(unknown && arial && dejaVu);
  EXPECT_TRUE(SamePixels(*unknown, *arial));
  EXPECT_FALSE(SamePixels(*unknown, *dejaVu));
}

// Mixed directions in visual order: the left of each line's picture is,
// pixel for pixel, the picture of what the bidirectional algorithm puts
// there (digits and Latin keep their order inside Hebrew).
TEST_F(TextPictureCommand, MixedDirectionLinesDrawInVisualOrder) {
  struct TCase {
    const char* Line;
    const char* Left;
  };
  const TCase cases[] = {
      {"\u05D012", "12"},
      {"\u05E9\u05DC\u05D5\u05DD abc 123", "abc 123"},
      {"abc \u05E9\u05DC\u05D5\u05DD 123", "abc 123"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    TRef<TBitmap> line = Picture("Arial", c.Line);
    TRef<TBitmap> left = Picture("Arial", c.Left);
    ASSERT_TRUE(line && left);
    ASSERT_EQ(line->Height(), left->Height());
    // Up to the left part's last inked column, which the next glyph may share.
    int32_t right = InkRight(*left);
    ASSERT_GT(right, 10);
    for (int32_t y = 0; y < left->Height(); ++y)
      for (int32_t x = 0; x < right; ++x)
        ASSERT_EQ(line->Pixel(x, y), left->Pixel(x, y)) << x << "," << y;
  }
}

// A shadda over seen stands where DejaVu Sans attaches it. HarfBuzz's own
// placement (hb-shape at 96 units an em, y up): the seen's ink top 35 above
// the baseline; the shadda's 83 above its own origin, moved by -19, so 64:
// its ink tops the seen's by 29 rows where, unmoved, it would by 48.
TEST_F(TextPictureCommand, MarkStandsWhereTheFontAttachesIt) {
  TRef<TBitmap> seen = Picture("Arial", "\u0633");
  TRef<TBitmap> shadda = Picture("Arial", "\u0633\u0651");
  ASSERT_TRUE(seen && shadda);
  EXPECT_NEAR(InkTop(*seen) - InkTop(*shadda), 83 - 19 - 35, 1);
}

std::string Int32Bytes(int32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string FontKeyBytes(std::string_view ascii) {
  std::string bytes = Int32Bytes(static_cast<int32_t>(ascii.size()));
  for (char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

// A slide of two white texts without shadows: "ab", which the show stores
// drawn with glyphs 20 and 21 of "Arial:" (squares 10 units wide at pens 0
// and 20), and the slide number, a live text whose font key is "Arial:" as
// well and whose "1" is glyph 20 of Liberation Sans.
// Either order draws each text exactly as the slide with it alone does.
TEST_F(TextPictureCommand, StoredAndLiveTextsOfOneFontOnOneSlide) {
  const std::string floatSize("\0\0\x90\x42", 4);  // 72.0f
  std::string cache = Int32Bytes(2) + FontKeyBytes("Arial:");
  for (char index : {'\x14', '\x15'}) {
    cache += std::string{index, '\0'} + Int32Bytes(0) + Int32Bytes(10) + Int32Bytes(0) +
             Int32Bytes(10) + Int32Bytes(2) + floatSize + Int32Bytes(4);
    for (auto [x, y, kind] : {std::tuple{0, -10, 0}, std::tuple{10, -10, 1}, std::tuple{10, 0, 1},
                              std::tuple{0, 0, 1}}) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      cache += std::string(reinterpret_cast<const char*>(&fx), 4) +
               std::string(reinterpret_cast<const char*>(&fy), 4) + Int32Bytes(kind);
    }
  }
  std::string layout =
      Int32Bytes(1) + Int32Bytes(10) + Int32Bytes(2) + std::string(16, '\0') + Int32Bytes(2);
  for (auto [pen, index] : {std::pair{0, '\x14'}, std::pair{20, '\x15'}})
    layout += Int32Bytes(pen) + floatSize + std::string{index, '\0'} + FontKeyBytes("Arial:");
  Write("src/VectTxt2: Arial::\"ab\"", layout);
  Write("src/VectTextCache: Arial:", cache);
  const std::string stored =
      "object S:Text\nGUID=s\nText=ab\nShadowEnable=0\nobject k:KeyPoint\nTime=0\nScaleX=20\n"
      "ScaleY=20\nPosition=-25,0\nend\nend\n";
  const std::string live =
      "object L:Text\nGUID=l\nText=<%SlideIndex%>\nShadowEnable=0\nobject k:KeyPoint\nTime=0\n"
      "ScaleX=20\nScaleY=20\nPosition=25,0\nend\nend\n";
  auto frame = [&](const std::string& objects) {
    Write("src/Project.viv",
          "[Main]\nopt_scr_width=320\nopt_scr_height=180\n[Times]\nopt_slidescount=1\n"
          "opt_synchpos1=5000\n[Slide1]\nobject Container:Root\n" +
              objects + "end\n");
    test::TRun packed = Run({"pack", P("src"), P("show.vxshow")});
    EXPECT_EQ(packed.Status, 0) << packed.Err;
    test::TRun run = Run({"snapshot", P("show.vxshow"), "1000", P("frame.png")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    auto stream = MakeRef<TMemoryStream>(ReadFileBytes(P("frame.png")));
    TRef<TSysBitmapStore> store = LoadPngPicture(*stream, P("frame.png"));
    return store ? store->GetMipLevel(0, TPixelFormat::Argb32) : nullptr;
  };
  TRef<TBitmap> storedAlone = frame(stored), liveAlone = frame(live);
  ASSERT_TRUE(storedAlone && liveAlone);
  // Each alone has ink, on its own side of the slide.
  auto inked = [](const TBitmap& picture, int32_t from, int32_t to) {
    int count = 0;
    for (int32_t y = 0; y < picture.Height(); ++y)
      for (int32_t x = from; x < to; ++x) count += (picture.Pixel(x, y) & 0xFFFFFF) != 0;
    return count;
  };
  EXPECT_GT(inked(*storedAlone, 0, 160), 100);
  EXPECT_EQ(inked(*storedAlone, 160, 320), 0);
  EXPECT_GT(inked(*liveAlone, 160, 320), 20);
  EXPECT_EQ(inked(*liveAlone, 0, 160), 0);
  for (bool liveFirst : {true, false}) {
    SCOPED_TRACE(liveFirst ? "live first" : "stored first");
    TRef<TBitmap> both = frame(liveFirst ? live + stored : stored + live);
    ASSERT_TRUE(both);
    ASSERT_EQ(both->Width(), storedAlone->Width());
    for (int32_t y = 0; y < both->Height(); ++y)
      for (int32_t x = 0; x < both->Width(); ++x)
        ASSERT_EQ(both->Pixel(x, y), (x < 160 ? storedAlone : liveAlone)->Pixel(x, y))
            << x << "," << y;
  }
}

}  // namespace
}  // namespace viv

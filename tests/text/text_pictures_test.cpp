#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "container/package_writer.h"
#include "container/show_locator.h"
#include "image/placeholder_picture.h"
#include "model/slide_host.h"
#include "model/text_picture_services.h"
#include "support/scratch_folder.h"
#include "text/pictures/text_bitmap_store.h"
#include "text/pictures/text_pictures.h"
#include "text/vector/font_cache.h"

namespace viv {
namespace {

const std::string kSamples = std::string(VIV_SOURCE_DIR) + "/tests/container/fixtures/samples";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TRef<TVivSlideHost> SampleHost(const std::string& file) {
  TShowOpenResult opened = OpenPackageShow(kSamples + "/" + file);
  if (!opened.Show) return nullptr;
  return MakeRef<TVivSlideHost>(opened.Show->AccessorRef(), 640, 480, "");
}

class TextPictures : public testing::Test {
 protected:
  void SetUp() override { InitTextLibrary(); }
};

// The stored "L" of the sample show, at the scales its manifest describes:
// every pixel opaque white inside the ink box or fully transparent.
TEST_F(TextPictures, StoredSampleText) {
  auto manifest = nlohmann::json::parse(ReadFile(kSamples + "/manifest.json"));
  const auto& pictures = manifest["stored-text.vxshow"]["text_pictures"];
  ASSERT_EQ(pictures.size(), 2u);
  auto host = SampleHost("stored-text.vxshow");
  ASSERT_TRUE(host);
  for (const auto& [name, expected] : pictures.items()) {
    SCOPED_TRACE(name);
    THostPicture picture = host->OpenPicture(name);
    auto* store = dynamic_cast<TTextBitmapStore*>(picture.Store());
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->Stored());
    EXPECT_EQ(store->Width(), expected["size"][0].get<int32_t>());
    EXPECT_EQ(store->Height(), expected["size"][1].get<int32_t>());
    TRef<TBitmap> bitmap = store->GetMipLevel(0);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->Width(), store->Width());
    int opaque = 0, partial = 0;
    int left = bitmap->Width(), top = bitmap->Height(), right = -1, bottom = -1;
    for (int32_t y = 0; y < bitmap->Height(); ++y)
      for (int32_t x = 0; x < bitmap->Width(); ++x) {
        uint32_t pixel = bitmap->Pixel(x, y);
        if (pixel >> 24 == 0) continue;
        if (pixel == 0xFFFFFFFF) {
          ++opaque;
          left = std::min(left, x);
          top = std::min(top, y);
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        } else {
          ++partial;
        }
      }
    EXPECT_EQ(opaque, expected["opaque_white_pixels"].get<int>());
    EXPECT_EQ(partial, expected["partly_covered_pixels"].get<int>());
    EXPECT_EQ(left, expected["ink_box"][0].get<int>());
    EXPECT_EQ(top, expected["ink_box"][1].get<int>());
    EXPECT_EQ(right, expected["ink_box"][2].get<int>());
    EXPECT_EQ(bottom, expected["ink_box"][3].get<int>());
    // The one line box holds all the ink.
    std::vector<TLineBox> boxes = store->LineBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_LE(boxes[0].Left, left);
    EXPECT_LE(boxes[0].Top, top);
    EXPECT_GT(boxes[0].Right, right);
    EXPECT_GT(boxes[0].Bottom, bottom);
    EXPECT_TRUE(store->HitsLine(left + 0.5, bottom - 0.5));
    EXPECT_FALSE(store->HitsLine(boxes[0].Right + 0.5, top));
  }
}

// A text the show does not store is made live, in the face "Arial" resolves to.
TEST_F(TextPictures, TextWithoutStoredEntryIsVectorizedLive) {
  auto host = SampleHost("stored-text.vxshow");
  ASSERT_TRUE(host);
  THostPicture picture = host->OpenPicture("Text: Arial:1:0:0:Bold:1:1:0:\"<M>\"");
  auto* store = dynamic_cast<TTextBitmapStore*>(picture.Store());
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->Stored());
  EXPECT_GT(store->Width(), 40);
  TRef<TBitmap> bitmap = store->GetMipLevel(0);
  int opaque = 0;
  for (int32_t y = 0; y < bitmap->Height(); ++y)
    for (int32_t x = 0; x < bitmap->Width(); ++x) opaque += bitmap->Pixel(x, y) == 0xFFFFFFFF;
  EXPECT_GT(opaque, 300);
}

// A text object's live text goes through the same bounds: "a" and 64,000
// combining accents keep 30 of them.
TEST_F(TextPictures, ALiveTextOfManyMarksIsBounded) {
  auto host = SampleHost("stored-text.vxshow");
  ASSERT_TRUE(host);
  std::string marks;
  for (int i = 0; i < 64000; ++i) marks += "\u0301";
  THostPicture picture = host->OpenPicture("Text: Arial:1:0:0::0:1:0:\"a" + marks + "\"");
  auto* store = dynamic_cast<TTextBitmapStore*>(picture.Store());
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->Stored());
  ASSERT_EQ(store->Text().LineCount(), 1);
  EXPECT_LE(store->Text().GetGlyphCount(0), 31);
  EXPECT_TRUE(store->GetMipLevel(0));
}

std::string Int32Bytes(int32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string Utf16Bytes(std::string_view ascii) {
  std::string bytes = Int32Bytes(static_cast<int32_t>(ascii.size()));
  for (char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

// The stored glyph cache of `key` with the given glyphs, each a square 10
// units wide.
std::string SquareGlyphCache(const std::string& key, std::initializer_list<uint16_t> indexes) {
  TMemoryStream cache;
  TGlyphCache glyphs(key);
  for (uint16_t index : indexes) {
    TGlyphInfo info;
    info.GlyphIndex = index;
    info.B = 10;
    info.Advance = 10;
    info.Ascent = 10;
    info.Descent = 2;
    glyphs.AddGlyph(
        info, {{0, -10, kPathMove}, {10, -10, kPathLine}, {10, 0, kPathLine}, {0, 0, kPathLine}});
  }
  glyphs.WriteGlyphCache(cache);
  return cache.Data();
}

// A stored layout's reference to glyph `index` of `key` at `pen`, 72 units high.
std::string GlyphReference(int32_t pen, uint16_t index, std::string_view key) {
  std::string size("\0\0\x90\x42", 4);  // 72.0f
  return Int32Bytes(pen) + size + std::string{static_cast<char>(index), '\0'} + Utf16Bytes(key);
}

// A packaged show whose one stored text refers to the glyphs 1 and 2 of
// "Here:" (squares 10 units wide, their entry stored) and to glyph 1 of
// "Gone:" (no entry), at pens 0, 20 and 10.
std::string WriteShow(const test::TScratchFolder& folder, const std::string& file,
                      const std::string& identity) {
  std::string layout =
      Int32Bytes(1) + Int32Bytes(10) + Int32Bytes(2) + std::string(16, '\0') + Int32Bytes(3);
  layout += GlyphReference(0, 1, "Here:") + GlyphReference(10, 1, "Gone:") +
            GlyphReference(20, 2, "Here:");
  std::string path = folder / file;
  WritePackage(
      path,
      {{"Project.viv", "", std::string("[Main]\r\nVivVersion=5.6\r\n"), TPackMethod::Stored},
       {"VectTxt2: Arial::\"ab\"", "", layout, TPackMethod::Stored},
       {"VectTextCache: Here:", "", SquareGlyphCache("Here:", {1, 2}), TPackMethod::Stored},
       {"ExeGUID", "", Utf16Bytes(identity), TPackMethod::Stored}},
      {});
  return path;
}

TRef<TVivSlideHost> HostOf(const std::string& path) {
  TShowOpenResult opened = OpenPackageShow(path);
  if (!opened.Show) return nullptr;
  return MakeRef<TVivSlideHost>(opened.Show->AccessorRef(), 640, 480, "");
}

// A show whose stored text "ab" is drawn with the glyphs 20 and 21 of
// "Arial:" (squares 10 units wide, at pens 0 and 20), the key a live Arial
// text has too; glyph 20 of Liberation Sans is its "1".
std::string WriteArialShow(const test::TScratchFolder& folder) {
  std::string layout =
      Int32Bytes(1) + Int32Bytes(10) + Int32Bytes(2) + std::string(16, '\0') + Int32Bytes(2);
  layout += GlyphReference(0, 20, "Arial:") + GlyphReference(20, 21, "Arial:");
  std::string path = folder / "arial.vxshow";
  WritePackage(
      path,
      {{"Project.viv", "", std::string("[Main]\r\nVivVersion=5.6\r\n"), TPackMethod::Stored},
       {"VectTxt2: Arial::\"ab\"", "", layout, TPackMethod::Stored},
       {"VectTextCache: Arial:", "", SquareGlyphCache("Arial:", {20, 21}), TPackMethod::Stored},
       {"ExeGUID", "", Utf16Bytes("{ARIAL}"), TPackMethod::Stored}},
      {});
  return path;
}

// A stored and a live text of one font on one show, in either order, each
// drawn exactly as when it is alone: the stored one as its two squares, the
// live "1" in Liberation Sans, not as the stored square of the same number.
TEST_F(TextPictures, StoredAndLiveTextsOfOneFontKeepApart) {
  test::TScratchFolder folder;
  const std::string show = WriteArialShow(folder);
  const std::string stored = "Text: Arial:1:0:0::0:1:0:\"ab\"";
  const std::string live = "Text: Arial:1:0:0::0:1:0:\"1\"";
  auto draw = [&](TVivSlideHost& host, const std::string& name) {
    THostPicture picture = host.OpenPicture(name);
    auto* store = dynamic_cast<TTextBitmapStore*>(picture.Store());
    EXPECT_TRUE(store);
    return store ? store->GetMipLevel(0) : nullptr;
  };
  auto fresh = [&] {
    GlobalFontCache().Clear();
    LiveFontCache().Clear();
    return HostOf(show);
  };
  TRef<TBitmap> liveAlone = draw(*fresh(), live);
  ASSERT_TRUE(liveAlone);
  for (bool liveFirst : {true, false}) {
    SCOPED_TRACE(liveFirst ? "live first" : "stored first");
    auto host = fresh();
    TRef<TBitmap> first = draw(*host, liveFirst ? live : stored);
    TRef<TBitmap> second = draw(*host, liveFirst ? stored : live);
    ASSERT_TRUE(first && second);
    const TBitmap& squares = liveFirst ? *second : *first;
    const TBitmap& letter = liveFirst ? *first : *second;
    // Squares at x 1..10 and 21..30, y 1..10 of a 32 x 14 picture.
    ASSERT_EQ(squares.Width(), 32);
    ASSERT_EQ(squares.Height(), 14);
    for (int32_t y = 0; y < 14; ++y)
      for (int32_t x = 0; x < 32; ++x) {
        bool ink = y >= 1 && y <= 10 && ((x >= 1 && x <= 10) || (x >= 21 && x <= 30));
        ASSERT_EQ(squares.Pixel(x, y), ink ? 0xFFFFFFFF : 0x00FFFFFF) << x << "," << y;
      }
    ASSERT_EQ(letter.Width(), liveAlone->Width());
    ASSERT_EQ(letter.Height(), liveAlone->Height());
    EXPECT_EQ(std::memcmp(letter.Data(), liveAlone->Data(), letter.ByteSize()), 0);
  }
}

TEST_F(TextPictures, MissingGlyphCacheEntrySkipsItsGlyphs) {
  test::TScratchFolder folder;
  auto host = HostOf(WriteShow(folder, "a.vxshow", "{A}"));
  ASSERT_TRUE(host);
  THostPicture picture = host->OpenPicture("Text: Arial:1:0:0::0:1:0:\"ab\"");
  auto* store = dynamic_cast<TTextBitmapStore*>(picture.Store());
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->Stored());
  // Metrics from pens 0 and 20 only: advance 30; picture 30 + 2 by 12 + 2.
  TLineMetrics metrics = store->Text().GetLineMetrics(0);
  EXPECT_EQ(metrics.AdvanceWidth, 30);
  EXPECT_EQ(store->Width(), 32);
  EXPECT_EQ(store->Height(), 14);
  TRef<TBitmap> bitmap = store->GetMipLevel(0);
  // Squares at x 1..10 and 21..30, y 1..10; the gap where "Gone:" would be is empty.
  for (int32_t y = 0; y < 14; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      bool ink = y >= 1 && y <= 10 && ((x >= 1 && x <= 10) || (x >= 21 && x <= 30));
      EXPECT_EQ(bitmap->Pixel(x, y), ink ? 0xFFFFFFFF : 0x00FFFFFF) << x << "," << y;
    }
  EXPECT_TRUE(GlobalFontCache().FindGlyphCache("Here:"));
  EXPECT_FALSE(GlobalFontCache().FindGlyphCache("Gone:"));
}

// A stored text of one glyph: a zigzag of 4000 edges, each 1000 units tall,
// 0.25 units apart. Scanning it crosses 4000 x 16000 sub-scanlines, twice
// the work budget of a picture.
TEST_F(TextPictures, AStoredGlyphPastTheWorkBudgetIsDeclined) {
  test::TScratchFolder folder;
  TMemoryStream cache;
  TGlyphCache zigzag("Zig:");
  TGlyphInfo info;
  info.GlyphIndex = 1;
  info.B = 1000;
  info.Advance = 1000;
  info.Ascent = 1000;
  TPath path;
  for (int i = 0; i <= 4000; ++i)
    path.push_back({i * 0.25f, i % 2 ? -1000.0f : 0.0f, i ? kPathLine : kPathMove});
  zigzag.AddGlyph(info, path);
  zigzag.WriteGlyphCache(cache);
  std::string layout =
      Int32Bytes(1) + Int32Bytes(1000) + Int32Bytes(0) + std::string(16, '\0') + Int32Bytes(1);
  layout += GlyphReference(0, 1, "Zig:");
  std::string file = folder / "zig.vxshow";
  WritePackage(
      file,
      {{"Project.viv", "", std::string("[Main]\r\nVivVersion=5.6\r\n"), TPackMethod::Stored},
       {"VectTxt2: Arial::\"z\"", "", layout, TPackMethod::Stored},
       {"VectTextCache: Zig:", "", cache.Data(), TPackMethod::Stored},
       {"ExeGUID", "", Utf16Bytes("{Z}"), TPackMethod::Stored}},
      {});
  auto host = HostOf(file);
  ASSERT_TRUE(host);
  THostPicture picture = host->OpenPicture("Text: Arial:1:0:0::0:1:0:\"z\"");
  auto* store = dynamic_cast<TTextBitmapStore*>(picture.Store());
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->Stored());
  EXPECT_GT(store->Width(), 1000);
  // Declined: the picture of its size stays clear.
  TRef<TBitmap> bitmap = store->GetMipLevel(0);
  ASSERT_TRUE(bitmap);
  ASSERT_EQ(bitmap->Width(), store->Width());
  for (int32_t y = 0; y < bitmap->Height(); y += 7)
    for (int32_t x = 0; x < bitmap->Width(); x += 7)
      ASSERT_EQ(bitmap->Pixel(x, y), 0x00FFFFFFu) << x << "," << y;
}

TEST_F(TextPictures, ShowIdentityChanges) {
  test::TScratchFolder folder;
  std::string first = WriteShow(folder, "a.vxshow", "{A}");
  std::string again = WriteShow(folder, "b.vxshow", "{A}");
  std::string other = WriteShow(folder, "c.vxshow", "{B}");
  const std::string name = "Text: Arial:1:0:0::1:1:0:\"ab\"";
  HostOf(first)->OpenPicture(name);
  ASSERT_TRUE(GlobalFontCache().FindGlyphCache("Here:"));
  // Marks the cache so that a reload would show.
  GlobalFontCache().AddGlyphCache("Marker:");
  HostOf(again)->OpenPicture(name);
  EXPECT_TRUE(GlobalFontCache().FindGlyphCache("Marker:"));
  HostOf(other)->OpenPicture(name);
  EXPECT_FALSE(GlobalFontCache().FindGlyphCache("Marker:"));
  EXPECT_TRUE(GlobalFontCache().FindGlyphCache("Here:"));  // loaded again for the new show
}

TEST_F(TextPictures, ScaleHalving) {
  // s is halved while s h > 30000, s w > 30000 or s² w h > 10000000.
  struct TCase {
    double Scale, Width, Height, Limited;
  };
  const TCase kCases[] = {
      {200, 400, 100, 12.5},  // 200, 100, 50, 25 pass a limit; 12.5 gives 5000 × 1250
      {1, 400, 100, 1},       {100, 300, 3, 100},  // 30000 wide and 9000000 pixels: within
      {100, 301, 3, 50},      {4, 10000, 1, 2},    // 40000 wide
      {10, 2000, 2000, 1.25},                      // 20000² pixels, then 10000², 5000², 2500²
      {0, 400, 100, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Scale);
    EXPECT_DOUBLE_EQ(LimitTextScale(c.Scale, c.Width, c.Height), c.Limited);
  }
}

TEST_F(TextPictures, NameWithHugeScaleStaysWithinTheLimits) {
  auto host = SampleHost("stored-text.vxshow");
  ASSERT_TRUE(host);
  for (const char* scale : {"1e12", "100000", "-5", "0"}) {
    SCOPED_TRACE(scale);
    std::string name = std::string("Text: Arial:") + scale + ":0:0:Bold:1:1:0:\"<L>\"";
    THostPicture picture = host->OpenPicture(name);
    ASSERT_TRUE(picture.Store());
    EXPECT_LE(picture.Width(), 30000);
    EXPECT_LE(picture.Height(), 30000);
    EXPECT_LE(int64_t{picture.Width()} * picture.Height(), 10000000);
    auto* store = dynamic_cast<TTextBitmapStore*>(picture.Store());
    EXPECT_TRUE(store->GetMipLevel(0));
  }
}

TEST_F(TextPictures, SampleAndPlaceholderPictures) {
  auto sample = MakeTextWithSizePicture("TextWithSize:200:80");
  auto* store = dynamic_cast<TBitmapStore*>(sample.Get());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->Width(), 200);
  EXPECT_EQ(store->Height(), 80);
  TRef<TBitmap> bitmap = store->GetMipLevel(0);
  int text = 0, grey = 0;
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      uint32_t pixel = bitmap->Pixel(x, y);
      grey += pixel == kPlaceholderBackColour;
      text += pixel == kPlaceholderTextColour;
    }
  EXPECT_GT(text, 200);
  EXPECT_EQ(text + grey > 200 * 80 / 2, true);
  EXPECT_EQ(bitmap->Pixel(0, 0), kPlaceholderBackColour);
  for (const char* bad : {"TextWithSize:", "TextWithSize:0:10", "TextWithSize:40000:1",
                          "TextWithSize:5000:5000", "TextWithSize:x:y"})
    EXPECT_FALSE(MakeTextWithSizePicture(bad)) << bad;

  auto placeholder = MakePlaceholderPicture(TPictureFailure::NotFound, "photo.jpg");
  auto* plain = dynamic_cast<TBitmapStore*>(placeholder.Get());
  ASSERT_TRUE(plain);
  TRef<TBitmap> pixels = plain->GetMipLevel(0);
  int lettering = 0;
  for (int32_t y = 0; y < pixels->Height(); ++y)
    for (int32_t x = 0; x < pixels->Width(); ++x)
      lettering += pixels->Pixel(x, y) == kPlaceholderTextColour;
  EXPECT_GT(lettering, 200);
}

}  // namespace
}  // namespace viv

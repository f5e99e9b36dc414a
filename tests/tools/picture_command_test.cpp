// vivtool picture: button pictures of a show on disk and of a package, with
// the theme loaded first as a button object would.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/stream.h"
#include "image/bitmap.h"
#include "image/loaders/png_loader.h"
#include "tool_runner.h"

namespace viv {
namespace {

using json = nlohmann::ordered_json;
using test::TRun;

// A 6 x 5 template, every piece from one picture whose pixels all differ.
constexpr int32_t kW0 = 6, kH0 = 5;
uint32_t Tag(int32_t x, int32_t y) {
  return 0xC0000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 | 0x33;
}

const char* kTheme =
    "[NormalState]\nLeftTop=n.png,0,0,2,1\nTop=n.png,2,0,3,1\nRightTop=n.png,4,0,6,1\n"
    "Right=n.png,4,1,6,3\nRightBottom=n.png,4,3,6,5\nBottom=n.png,2,3,3,5\n"
    "LeftBottom=n.png,0,3,2,5\nLeft=n.png,0,1,2,3\nCenter=n.png,3,1,4,3\n";

class PictureCommandTest : public test::TToolTest {
 protected:
  void SetUp() override {
    TToolTest::SetUp();
    TBitmap pieces(kW0, kH0, TPixelFormat::Argb32);
    for (int32_t y = 0; y < kH0; ++y)
      for (int32_t x = 0; x < kW0; ++x) pieces.SetPixel(x, y, Tag(x, y));
    // A package names its themes inside itself; a project on disk by their
    // folder on disk.
    Write("src/Project.viv", Project("Themes"));
    Write("disk/Project.viv", Project(P("src/Themes")));
    Write("src/Themes/glass/btn.ini", kTheme);
    Write("src/Themes/glass/n.png", EncodePng(pieces));
    TRun packed = Run({"pack", P("src"), P("show.vxshow")});
    ASSERT_EQ(packed.Status, 0) << packed.Err;
  }

  static std::string Project(const std::string& buttons) {
    return "[Main]\nopt_scr_width=800\nopt_scr_height=600\nPathToButtons=" + buttons +
           "\n[Times]\nopt_slidescount=1\nopt_synchpos1=5000\n[Slide1]\nobject "
           "Container:Root\nend\n";
  }

  // The PNG written, as 32-bit pixels.
  TRef<TBitmap> Written(const std::string& path) {
    auto stream = MakeRef<TMemoryStream>(ReadFileBytes(path));
    TRef<TSysBitmapStore> store = LoadPngPicture(*stream, path);
    if (!store) return nullptr;
    return store->GetMipLevel(0, TPixelFormat::Argb32);
  }
};

TEST_F(PictureCommandTest, ButtonOfAShowOnDiskAndPacked) {
  for (const char* show : {"disk/Project.viv", "show.vxshow"}) {
    SCOPED_TRACE(show);
    TRun run = Run({"picture", P(show), "Button: glass:0:9:0:0:0", P("out.png")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(json::parse(run.Out),
              json::parse(R"({"name": "Button: glass:0:9:0:0:0", "width": 9, "height": 5})"));
    TRef<TBitmap> picture = Written(P("out.png"));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->Width(), 9);
    // Sides kept, the middle repeating column 2 (edges) or 3 (centre).
    for (int32_t y = 0; y < kH0; ++y) {
      for (int32_t x = 0; x < 9; ++x) {
        int32_t source = x < 2 ? x : x >= 7 ? x - 3 : (y >= 1 && y < 3 ? 3 : 2);
        ASSERT_EQ(picture->Pixel(x, y), Tag(source, y)) << x << "," << y;
      }
    }
  }
}

TEST_F(PictureCommandTest, LevelsAndMissingPictures) {
  TRun run =
      Run({"picture", P("show.vxshow"), "Button: glass:0:9:0:0:0", P("half.png"), "--level", "1"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(json::parse(run.Out),
            json::parse(R"({"name": "Button: glass:0:9:0:0:0", "width": 5, "height": 3})"));
  for (const char* name : {"Button: stone:0:9:0:0:0", "Button: glass:0:0:0:0:0", "nothing.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run({"picture", P("show.vxshow"), name, P("none.png")}).Status, 1);
  }
}

}  // namespace
}  // namespace viv

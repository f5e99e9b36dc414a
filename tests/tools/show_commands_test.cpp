// The show tool's timeline, slide-info, positions and effects commands on a
// package it packed itself.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "base/stream.h"
#include "image/bitmap.h"
#include "image/loaders/png_loader.h"
#include "tool_runner.h"

namespace viv {
namespace {

using test::TRun;

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Three slides ending at 4000, 9000 and 12000 in a show that closes: a cut
// into slide 0, 1500 ms of "page" into slide 1, the show-wide 1000 ms into
// slide 2 by random choice.
const char* kProject = R"([Main]
VivVersion=5.6
opt_repeat=close
object TheEffect:AnEffect
  time=1000
  object dissolve:dissolve
    stdidx=2
    checked=1
  end
  object page:page
    stdidx=7
    key=direction
    direction=11110000
    smoothline=0.3
  end
end
[Times]
opt_slidescount=3
opt_synchpos1=4000
opt_synchpos2=9000
opt_synchpos3=12000
[Slide1]
SlideID=first
Pers_EndAction=pause
object TheEffect:AnEffect
  ref=quick
end
[Slide2]
Picture=Pictures\Beach.jpg
Pers_EndAction=loop
Pers_RunApp=1
RunAppFN=notes.txt
object TheEffect:AnEffect
  ref=page
  time=1500
end
)";

// Fixture whose SetUp packs kProject into show.vxshow; Pack and Json are the helpers every test
// here uses to build packages and read the tool's JSON output.
class ShowCommandsTest : public test::TToolTest {
 protected:
  void SetUp() override {
    TToolTest::SetUp();
    Pack("show.vxshow", kProject);
  }

  // Writes over src/Project.viv and packs src; anything else already in src, such as a NavBar
  // folder, is packed too. ASSERT_EQ here leaves only this helper, so the calling test goes on
  // after a failed pack.
  void Pack(const std::string& package, const std::string& project) {
    fs::create_directories(P("src"));
    WriteFileBytes(P("src/Project.viv"), project);
    TRun packed = Run({"pack", P("src"), P(package)});
    ASSERT_EQ(packed.Status, 0) << packed.Err;
  }

  // A non-zero status is recorded but not fatal; output that is not JSON makes json::parse throw,
  // which gtest reports as a failure of the test.
  json Json(std::vector<std::string> args) const {
    TRun run = Run(std::move(args));
    EXPECT_EQ(run.Status, 0) << run.Err;
    return json::parse(run.Out);
  }
};

// Worked from kProject: slide 0 goes out with slide 1's 1500 ms page, so visible_end 4000 + 1500 =
// 5500. Slide 1's loop_length 3500 is its 5000 ms less its 1500 ms in. The last slide has out 0
// because the show closes.
TEST_F(ShowCommandsTest, Timeline) {
  json expected = json::parse(R"({
    "slide_count": 3, "duration": 12000, "repeat_mode": "close",
    "slides": [
      {"index": 0, "start": 0, "end": 4000, "in": 0, "out": 1500, "visible_end": 5500,
       "id": "first", "end_action": "pause", "loop_length": 0, "run_app": null},
      {"index": 1, "start": 4000, "end": 9000, "in": 1500, "out": 1000, "visible_end": 10000,
       "id": "Beach", "end_action": "loop", "loop_length": 3500, "run_app": "notes.txt"},
      {"index": 2, "start": 9000, "end": 12000, "in": 1000, "out": 0, "visible_end": 12000,
       "id": "", "end_action": null, "loop_length": 0, "run_app": null}
    ]})");
  EXPECT_EQ(Json({"timeline", P("show.vxshow")}), expected);
}

TEST_F(ShowCommandsTest, SlideInfo) {
  struct TCase {
    const char* Index;
    json Expected;
  };
  // Besides the commented cases: index 0 and all negative indices report position 1, and negative
  // indices put everything into loop -1.
  const TCase cases[] = {
      {"1",
       {{"loop", 0},
        {"start", 4000},
        {"end", 9000},
        {"in", 1500},
        {"out", 1000},
        {"visible_end", 10000},
        {"position", 4000}}},
      // Past the end: the first slide one repetition later; the end of the
      // show gets no extra millisecond.
      {"3",
       {{"loop", 1},
        {"start", 12000},
        {"end", 16000},
        {"in", 0},
        {"out", 1500},
        {"visible_end", 17500},
        {"position", 12000}}},
      {"0",
       {{"loop", 0},
        {"start", 0},
        {"end", 4000},
        {"in", 0},
        {"out", 1500},
        {"visible_end", 5500},
        {"position", 1}}},
      {"-1",
       {{"loop", -1},
        {"start", -1073741823.0},
        {"end", 0},
        {"in", 0},
        {"out", 0},
        {"visible_end", 0},
        {"position", 1}}},
      {"-5",
       {{"loop", -1},
        {"start", -2147483647.0},
        {"end", -1073741823.0},
        {"in", 0},
        {"out", 0},
        {"visible_end", -1073741823.0},
        {"position", 1}}},
      // The largest index: slide 1 of repetition 3074457345618258602, whose
      // start lies beyond 64 bits of milliseconds, so the position stops there.
      {"9223372036854775807",
       {{"loop", 2147483647},
        {"start", 3.6893488147419103e+22},
        {"end", 3.6893488147419103e+22},
        {"in", 1500},
        {"out", 1000},
        {"visible_end", 3.6893488147419103e+22},
        {"position", 9223372036854775807}}},
  };
  // SCOPED_TRACE tags any failure with the index that produced it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(Json({"slide-info", P("show.vxshow"), c.Index}), c.Expected);
  }
}

// At 100 ms, next is slide 1's start and next_skip_transition is slide 0's visible_end (5500). The
// barrier is slide 0's pause, and the action is slide 1's notes.txt at 4000 + 1.
TEST_F(ShowCommandsTest, Positions) {
  json at100 =
      json::parse(R"({"slide_at": 0, "next": 4000, "next_skip_transition": 5500, "previous": 0,
    "barrier": {"present": true, "index": 0, "time": 4000, "loop_length": 0},
    "action": {"index": 1, "time": 4001, "file": "notes.txt"}})");
  EXPECT_EQ(Json({"positions", P("show.vxshow"), "100"}), at100);
  // Slide 1 loops, so its barrier carries loop_length 3500. No later slide runs an app, and the
  // test expects these exact action values for that case.
  json at4500 =
      json::parse(R"({"slide_at": 1, "next": 9000, "next_skip_transition": 10000, "previous": 0,
    "barrier": {"present": true, "index": 1, "time": 9000, "loop_length": 3500},
    "action": {"index": 2147483646, "time": 3.4e38, "file": ""}})");
  EXPECT_EQ(Json({"positions", P("show.vxshow"), "4500"}), at4500);

  // In slide 2, which has no end action, the barrier is absent. Previous is 5500, where slide 1 is
  // fully in.
  json at11000 = Json({"positions", P("show.vxshow"), "11000"});
  EXPECT_EQ(at11000["slide_at"], 2);
  EXPECT_EQ(at11000["next"], 12000);  // the end of the show, no transition to skip
  EXPECT_EQ(at11000["next_skip_transition"], 12000);
  EXPECT_EQ(at11000["previous"], 5500);
  EXPECT_EQ(at11000["barrier"],
            json({{"present", false}, {"index", 2}, {"time", 12000}, {"loop_length", 0}}));
}

// Half way into slide 2, whose transition is a random choice among a
// dissolve and four line masks: a seed makes the choice repeat, and the
// choice does depend on it.
TEST_F(ShowCommandsTest, SnapshotsWithAFixedSeedRepeat) {
  // Slide 2 names no effect, so it takes the show-wide 1000 ms random choice. At 4500 it is 500 ms
  // into that transition, hence progress 0.5.
  Pack("random.vxshow", R"([Main]
object TheEffect:AnEffect
  time=1000
  object dissolve:dissolve
    stdidx=2
    checked=1
  end
  object page:page
    stdidx=7
    key=direction
    direction=11110000
  end
end
[Times]
opt_slidescount=2
opt_synchpos1=4000
opt_synchpos2=8000
[Slide1]
object TheEffect:AnEffect
  ref=quick
end
[Slide2]
bstyle=1
bcolor=255
)");
  std::set<std::string> classes;
  // Each seed is run twice into separate PNGs, and only the printed JSON is compared.
  for (const char* seed : {"1", "2", "3", "4", "5", "6"}) {
    SCOPED_TRACE(seed);
    json first = Json(
        {"snapshot", P("random.vxshow"), "4500", P("a.png"), "--seed", seed, "--size", "192x108"});
    json again = Json(
        {"snapshot", P("random.vxshow"), "4500", P("b.png"), "--seed", seed, "--size", "192x108"});
    EXPECT_EQ(first, again);
    ASSERT_TRUE(first["transition"].is_object());
    EXPECT_EQ(first["transition"]["progress"], 0.5);
    classes.insert(first["transition"]["class"].get<std::string>());
  }
  // Six seeds yielding at least two classes shows that the seed reaches the choice.
  EXPECT_GT(classes.size(), 1u);
}

// A show naming its display profile draws its colours through it, in the
// tool as in the player: FunkyRGB swaps red and blue, so a red slide is blue.
TEST_F(ShowCommandsTest, SnapshotsConvertColoursForTheShowsProfile) {
  // With no profile the bcolor=255 slide is expected as 0xFF0000; FunkyRGB should swap that to
  // 0x0000FF.
  struct TCase {
    const char* Setting;
    uint32_t Expected;
  } cases[] = {{"", 0xFF0000}, {"FunkyRGB", 0x0000FF}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Setting);
    // Packing colour.vxshow again for each case replaces the previous project.
    Pack("colour.vxshow", std::string("[Main]\nColorManagement=") + c.Setting +
                              "\n[Times]\nopt_slidescount=1\nopt_synchpos1=5000\n[Slide1]\n"
                              "bstyle=1\nbcolor=255\n");
    TRun run = Run({"snapshot", P("colour.vxshow"), "1000", P("c.png"), "--size", "64x36"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    auto stream = MakeRef<TMemoryStream>(ReadFileBytes(P("c.png")));
    TRef<TSysBitmapStore> store = LoadPngPicture(*stream, P("c.png"));
    ASSERT_TRUE(store);
    // Pixel (32, 18) is the centre of the 64 x 36 snapshot.
    TRef<TBitmap> picture = store->GetMipLevel(0, TPixelFormat::Argb32);
    ASSERT_TRUE(picture);
    // Within the rounding of the profile's curves.
    const uint32_t pixel = picture->Pixel(32, 18);
    // Red, green and blue bytes are compared separately within 4 each; alpha is ignored.
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF),
                  static_cast<int>((c.Expected >> shift) & 0xFF), 4)
          << std::hex << pixel;
  }
}

// Snapshots show the navigation bar as the player does: a 1 x 1 grid bar of
// one blue 8 x 8 cell, sized to half the 64-pixel width (32 x 32), centred.
TEST_F(ShowCommandsTest, SnapshotsDrawTheNavigationBar) {
  fs::create_directories(P("src/NavBar"));
  TBitmap blue(8, 8, TPixelFormat::Argb32);
  // 0xFF0000FF is opaque blue in ARGB.
  blue.Fill(0xFF0000FF);
  WriteFileBytes(P("src/NavBar/cell.png"), EncodePng(blue));
  WriteFileBytes(P("src/NavBar/NavBar.ini"),
                 "[Common]\nColsCount=1\nRowsCount=1\n[CellWithObjects]\nCell=0,0\n"
                 "[Cell(0:0)]\nBounds=0,0,8,8\nflnm_Texture=cell.png\n");
  // viewscale 50 on a 64-pixel width gives a 32-pixel square. Centred, it spans x from (64 - 32) /
  // 2 = 16 to 47 and y from (36 - 32) / 2 = 2 to 33.
  Pack("bar.vxshow",
       "[Main]\nopt_fcp=1\nopt_nav_inifile=NavBar\\NavBar.ini\nopt_nav_showbg=1\n"
       "opt_nav_usevideoscale=1\nopt_nav_viewscale=50\n"
       "[Times]\nopt_slidescount=1\nopt_synchpos1=5000\n[Slide1]\nbstyle=1\nbcolor=255\n");
  TRun run = Run({"snapshot", P("bar.vxshow"), "1000", P("bar.png"), "--size", "64x36"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  auto stream = MakeRef<TMemoryStream>(ReadFileBytes(P("bar.png")));
  TRef<TSysBitmapStore> store = LoadPngPicture(*stream, P("bar.png"));
  ASSERT_TRUE(store);
  TRef<TBitmap> picture = store->GetMipLevel(0, TPixelFormat::Argb32);
  ASSERT_TRUE(picture);
  // The bar from (16, 2) to (48, 34); the red slide around it.
  EXPECT_EQ(picture->Pixel(16, 2) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(picture->Pixel(47, 33) & 0xFFFFFF, 0x0000FFu);
  // These pixels lie just outside the bar on the left, right and top.
  EXPECT_EQ(picture->Pixel(15, 18) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(picture->Pixel(48, 18) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(picture->Pixel(32, 1) & 0xFFFFFF, 0xFF0000u);
}

// Running twice with seed 42 must give identical output before any of its fields are checked.
TEST_F(ShowCommandsTest, EffectsWithAFixedSeed) {
  json first = Json({"effects", P("show.vxshow"), "--seed", "42"});
  EXPECT_EQ(first, Json({"effects", P("show.vxshow"), "--seed", "42"}));

  EXPECT_EQ(first["show_time"], 1000);
  // page has 4 variants, one for each 1 in its direction string 11110000; dissolve has a single
  // one.
  EXPECT_EQ(first["catalogue"], json::parse(R"([
    {"name": "dissolve", "class": "dissolve", "enabled": true, "variants": 1},
    {"name": "page", "class": "page", "enabled": true, "variants": 4},
    {"name": "default", "class": "default", "enabled": false, "variants": 0},
    {"name": "defowntime", "class": "defowntime", "enabled": false, "variants": 0},
    {"name": "quick", "class": "quick", "enabled": false, "variants": 0}])"));
  EXPECT_EQ(first["random_list"],
            json::parse(R"([{"name": "dissolve", "type": 1}, {"name": "page", "type": 5}])"));

  const json& slides = first["slides"];
  ASSERT_EQ(slides.size(), 3u);
  // Slide 0's quick is a cut: type 0, no flags, time 0.
  EXPECT_EQ(slides[0], json::parse(R"({"index": 0, "ref": "quick", "type": 0, "flags": [],
    "int_params": [], "float_params": [], "time": 0, "smoothing": 0, "filter": null})"));
  // Named: every enabled direction stays; the filter takes the first.
  EXPECT_EQ(slides[1], json::parse(R"({"index": 1, "ref": "page", "type": 5,
    "flags": [true, true, true, true, false, false, false, false],
    "int_params": [], "float_params": [], "time": 1500, "smoothing": 0.3,
    "filter": {"class": "TDiagLines", "params": {"group": 10, "kind": 2}}})"));
  // Random: one variant of an enabled entry, at the show-wide time.
  const json& random = slides[2];
  EXPECT_EQ(random["ref"], "default");
  EXPECT_EQ(random["time"], 1000);
  // A random slide must be dissolve (type 1) or page (type 5), the two entries in random_list.
  int type = random["type"];
  ASSERT_TRUE(type == 1 || type == 5) << type;
  // Exactly one flag must be set: a single variant, even when page allows four.
  int set = 0;
  for (bool flag : random["flags"]) set += flag ? 1 : 0;
  EXPECT_EQ(set, 1);
  // Dissolve reports smoothing 0.001, while page keeps its smoothline 0.3.
  EXPECT_EQ(random["smoothing"], type == 1 ? 0.001 : 0.3);
}

TEST_F(ShowCommandsTest, ShowsThePlayerRefuses) {
  // empty.vxshow has no Times section. bad.vxshow has a second synch position (400) earlier than
  // the first (500).
  Pack("empty.vxshow", "[Main]\nVivVersion=5.6\n");
  Pack("bad.vxshow",
       "[Main]\nVivVersion=5.6\n[Times]\nopt_slidescount=2\nopt_synchpos1=500\n"
       "opt_synchpos2=400\n");
  // Both commands must refuse both shows with status 2, as the player does.
  for (const char* command : {"timeline", "effects"}) {
    SCOPED_TRACE(command);
    TRun empty = Run({command, P("empty.vxshow")});
    EXPECT_EQ(empty.Status, 2);
    EXPECT_EQ(empty.Out, "");
    EXPECT_EQ(empty.Err, "Slideshow Error: No Slides in Presentation\n");
    TRun bad = Run({command, P("bad.vxshow")});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("'Incorrect time'"), std::string::npos) << bad.Err;
  }
}

}  // namespace
}  // namespace viv

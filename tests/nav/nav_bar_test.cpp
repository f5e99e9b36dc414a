// The grid-style bar: its description's values and error texts, the layout of
// cells and buttons, the looks of the button states, hit tests and clicks,
// the hue shift and grey looks, and textures loaded once per name.
#include "nav/grid_nav_bar.h"

#include <gtest/gtest.h>

#include "nav/bmp_cache.h"
#include "nav/nav_panel.h"
#include "nav/texture_tint.h"
#include "nav_test_support.h"

namespace viv {
namespace {

TRef<TIniFile> Parse(const std::string& text) {
  auto ini = MakeRef<TIniFile>();
  EXPECT_TRUE(ini->LoadFromText(text));
  return ini;
}

const std::vector<TNavCommand> kFourButtons = {TNavCommand::Forward, TNavCommand::Backward,
                                               TNavCommand::Pause, TNavCommand::Exit};

class GridBarTest : public ::testing::Test {
 protected:
  void Load(const std::string& description, TNavBarSetup setup = {}) {
    fCache = test::MemoryCache();
    fBar = MakeRef<TGridNavBar>();
    fBar->Load(*Parse(description), "bar\\", *fCache, setup);
    fBar->SetButtons(kFourButtons);
  }
  // Press and release at one point; the command the click gave.
  TNavCommand Click(int32_t x, int32_t y) {
    fBar->Mouse(TNavMouseEvent::Move, x, y);
    fBar->Mouse(TNavMouseEvent::Press, x, y);
    return fBar->Mouse(TNavMouseEvent::Release, x, y).Command;
  }

  TRef<TBmpCache> fCache;
  TRef<TGridNavBar> fBar;
};

TEST(NavValues, RectanglesSplitAtCommasOutsideQuotesTrimmedWithNonNumbersAsZero) {
  EXPECT_EQ(ParseNavRect(" 1, 2 ,3,4 "), (TNavRect{1, 2, 3, 4}));
  EXPECT_EQ(ParseNavRect("5,x,7,8"), (TNavRect{5, 0, 7, 8}));
  EXPECT_EQ(SplitNavValues("a,\"b,c\",d").size(), 3u);
  EXPECT_TRUE(SplitNavValues("  ").empty());
  // Negative sizes are empty rectangles, not huge ones.
  EXPECT_EQ(ParseNavRect("0,0,-5,3"), (TNavRect{0, 0, 0, 3}));
}

TEST(NavValues, CommandNamesAndTheActionsTheyGive) {
  struct TCase {
    const char* Name;
    TNavCommand Command;
    int32_t Code;
    TActionKind Kind;
  };
  const TCase kCases[] = {
      {"exit", TNavCommand::Exit, 1, TActionKind::Exit},
      {"Backward", TNavCommand::Backward, 2, TActionKind::PrevSlide},
      {"FORWARD", TNavCommand::Forward, 3, TActionKind::NextSlide},
      {"help", TNavCommand::Help, 4, TActionKind::Help},
      {"pause", TNavCommand::Pause, 5, TActionKind::Pause},
      {"print", TNavCommand::Print, 6, TActionKind::Print},
      {"home", TNavCommand::Home, 7, TActionKind::GotoSlide},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(NavCommandFromName(c.Name), c.Command);
    EXPECT_EQ(static_cast<int32_t>(c.Command), c.Code);
    auto action = ActionForNavCommand(c.Command);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->ActionKind, c.Kind);
    EXPECT_EQ(action->Number, 0);  // home: the first slide
  }
  EXPECT_EQ(NavCommandFromName("stop"), TNavCommand::None);
  EXPECT_FALSE(ActionForNavCommand(TNavCommand::None));
  // Unknown names and names the bar does not offer are dropped; the order stays.
  EXPECT_EQ(WantedButtons({"pause", "print", "nonsense", "forward"},
                          {TNavCommand::Forward, TNavCommand::Exit}),
            std::vector<TNavCommand>{TNavCommand::Forward});
  EXPECT_EQ(TextureFolder("skins\\blue\\NavBar.ini"), "skins\\blue\\");
  EXPECT_EQ(TextureFolder("NavBar.ini"), "");
}

TEST_F(GridBarTest, MalformedValuesGiveTheirErrorTexts) {
  struct TCase {
    std::string Description;
    std::string Message;
  };
  std::string base = test::BarDescription();
  const TCase kCases[] = {
      {base + "[Action-help]\nBtnTextureHoverBounds=1,2,3\n",
       "Bounds should contains 4 values. For example: BtnTextureNormalBounds=0,0,20,20. But VIV "
       "found only 3 values."},
      {base + "[Action-help]\nBgTextureNormalBounds=1,\"2,3\",4,5,6\n",
       "Bounds should contains 4 values. For example: BtnTextureNormalBounds=0,0,20,20. But VIV "
       "found only 5 values."},
      {test::BarDescription("1"), "Incorrect number of parameters in field \"Cell\""},
      {test::BarDescription("1,1,1"), "Incorrect number of parameters in field \"Cell\""},
      {"[Common]\nColsCount=3\nRowsCount=2\n[CellWithObjects]\nCell=0,0\n[Cell(2:1)]\nBounds=1,2\n",
       "Incorrect number of parameters in field \"Bounds\" in [Cell(2:1)]"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Message);
    try {
      Load(c.Description);
      ADD_FAILURE() << "loaded";
    } catch (const ENavBarError& error) {
      EXPECT_EQ(std::string(error.what()), c.Message);
    }
  }
}

TEST_F(GridBarTest, OffersItsActionSectionsAndShowsOnlyWantedOnesInOrder) {
  Load(test::BarDescription());
  EXPECT_EQ(fBar->OfferedCommands(),
            (std::vector<TNavCommand>{TNavCommand::Forward, TNavCommand::Backward,
                                      TNavCommand::Exit, TNavCommand::Home, TNavCommand::Pause}));
  ASSERT_EQ(fBar->ButtonCount(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(fBar->ButtonCommand(i), kFourButtons[i]);
  fBar->SetButtons({TNavCommand::Exit, TNavCommand::Help});
  ASSERT_EQ(fBar->ButtonCount(), 1u);
  EXPECT_EQ(fBar->ButtonCommand(0), TNavCommand::Exit);
  // Three files for fourteen texture keys.
  EXPECT_EQ(fCache->Loads(), 3u);
  EXPECT_EQ(fCache->Count(), 3u);
}

TEST_F(GridBarTest, CellsAndButtonsAreLaidOutAndEveryButtonIsHit) {
  Load(test::BarDescription());
  EXPECT_EQ(fBar->NaturalWidth(), 60);
  EXPECT_EQ(fBar->NaturalHeight(), 22);
  fBar->SetScale(2);
  EXPECT_EQ(fBar->Width(), 120);
  EXPECT_EQ(fBar->Height(), 44);
  // Scaled by 2: (6, 5), (18, 5), (30, 5), (42, 5), each 20 x 20.
  const int32_t kLefts[] = {12, 36, 60, 84};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fBar->ButtonRect(i), (TNavRect{kLefts[i], 10, 20, 20}));
    EXPECT_EQ(Click(kLefts[i] + 10, 20), kFourButtons[i]);
    EXPECT_EQ(Click(kLefts[i], 10), kFourButtons[i]);         // first pixel
    EXPECT_EQ(Click(kLefts[i] + 19, 29), kFourButtons[i]);    // last pixel
    EXPECT_EQ(Click(kLefts[i] + 20, 20), TNavCommand::None);  // the space after it
    EXPECT_EQ(Click(kLefts[i] + 10, 30), TNavCommand::None);  // below it
    EXPECT_TRUE(fBar->OverButton(kLefts[i] + 10, 20));
    EXPECT_FALSE(fBar->OverButton(kLefts[i] + 10, 9));
  }
  // A press on one button released on another is no click.
  fBar->Mouse(TNavMouseEvent::Press, 20, 20);
  EXPECT_EQ(fBar->Mouse(TNavMouseEvent::Release, 44, 20).Command, TNavCommand::None);
  // A length sizes the bar by its width.
  fBar->SetLength(30);
  EXPECT_EQ(fBar->Width(), 30);
  EXPECT_EQ(fBar->Height(), 11);
}

TEST_F(GridBarTest, ButtonStatesBackgroundCellsAndThePlayTexture) {
  bool playing = false;
  TNavBarSetup setup;
  setup.ShowBackground = true;
  setup.Show.IsPlaying = [&] { return playing; };
  Load(test::BarDescription(), setup);
  auto at = [&](int32_t x, int32_t y) { return fBar->Compose()->Pixel(x, y); };
  // Outer cells stretched from their 4 x 4 squares (the right column is 4 wide too).
  EXPECT_EQ(at(0, 0), test::FrameColour(0, 0));
  EXPECT_EQ(at(59, 21), test::FrameColour(2, 2));
  EXPECT_EQ(at(30, 0), test::FrameColour(1, 0));  // top middle, stretched over 52 pixels
  // The middle cell is tiled: two green, two red, from its left edge at 4.
  EXPECT_EQ(at(4, 4), test::kMiddleGreen);
  EXPECT_EQ(at(6, 4), test::kMiddleRed);
  EXPECT_EQ(at(8, 4), test::kMiddleGreen);
  EXPECT_EQ(at(6, 5), test::kForwardBlue);
  EXPECT_EQ(at(18, 5), test::kBackwardYellow);
  EXPECT_EQ(at(30, 5), test::kBackwardYellow);  // pause shows its normal texture when stopped
  EXPECT_EQ(at(42, 5), test::kExitMagenta);

  TRef<TBitmap> target = test::SolidBitmap(60, 22, 0);
  fBar->Draw(*target, 0, 0, 100);
  EXPECT_FALSE(fBar->NeedsRedraw());
  // Hover: the hover texture; the others keep theirs (backward has no hover
  // texture of its own and shows its normal one).
  EXPECT_TRUE(fBar->Mouse(TNavMouseEvent::Move, 8, 8).Changed);
  EXPECT_TRUE(fBar->NeedsRedraw());
  EXPECT_EQ(at(6, 5), test::kHoverCyan);
  fBar->Mouse(TNavMouseEvent::Move, 20, 8);
  EXPECT_EQ(at(6, 5), test::kForwardBlue);
  EXPECT_EQ(at(18, 5), test::kBackwardYellow);
  // Pressed: the normal texture (no pressed one), moved by ShiftPressed.
  fBar->Mouse(TNavMouseEvent::Move, 8, 8);
  fBar->Mouse(TNavMouseEvent::Press, 8, 8);
  EXPECT_EQ(fBar->ButtonState(0), TNavButtonState::Pressed);
  EXPECT_EQ(at(6, 5), test::kMiddleRed);  // the tiled cell shows where the button was
  EXPECT_EQ(at(7, 6), test::kForwardBlue);
  fBar->Mouse(TNavMouseEvent::Release, 8, 8);
  // While the show plays the pause button shows its play texture.
  fBar->Draw(*target, 0, 0, 100);
  playing = true;
  EXPECT_TRUE(fBar->NeedsRedraw());
  EXPECT_EQ(at(30, 5), test::kPlayWhite);
}

TEST_F(GridBarTest, WithoutTheBackgroundOptionOnlyTheButtonsAreDrawn) {
  Load(test::BarDescription());
  TRef<TBitmap> bar = fBar->Compose();
  EXPECT_EQ(bar->Pixel(0, 0), 0u);
  EXPECT_EQ(bar->Pixel(4, 4), 0u);
  EXPECT_EQ(bar->Pixel(6, 5), test::kForwardBlue);
}

TEST_F(GridBarTest, TheHueShiftTurnsEveryTextureAndGreyButtonsLoseTheirColour) {
  // Pure red turned by 120 degrees is pure green, by 60 yellow (alpha kept).
  EXPECT_EQ(HueShiftedTexel(0xFFFF0000, 120), 0xFF00FF00u);
  EXPECT_EQ(HueShiftedTexel(0x80FF0000, 60), 0x80FFFF00u);
  EXPECT_EQ(HueShiftedTexel(0xFF808080, 77), 0xFF808080u);  // grey has no hue
  EXPECT_EQ(HueShiftedTexel(0xFF0000FF, -120), 0xFF00FF00u);
  EXPECT_EQ(HueShiftedTexel(0xFF0000FF, 480), 0xFFFF0000u);

  TNavBarSetup setup;
  setup.Hue = 120;
  setup.ShowBackground = true;
  Load(test::BarDescription("1,1", "GrayNormal=1\n"), setup);
  TRef<TBitmap> bar = fBar->Compose();
  // The middle cell's red (0xC00000) is green now; its green is blue.
  EXPECT_EQ(bar->Pixel(6, 4), 0xFF00C000u);
  EXPECT_EQ(bar->Pixel(4, 4), 0xFF0000C0u);
  // Exit, magenta (300 degrees), turned to 60 degrees (yellow), then grey:
  // (299 x 255 + 587 x 255 + 0) / 1000 = 225.9 -> 226.
  EXPECT_EQ(bar->Pixel(42, 5), 0xFFE2E2E2u);
  // Hovered, forward shows its hover texture in colour: cyan (180) turned to 300, magenta.
  fBar->Mouse(TNavMouseEvent::Move, 8, 8);
  EXPECT_EQ(fBar->Compose()->Pixel(6, 5), 0xFFFF00FFu);
}

TEST_F(GridBarTest, DrawingScalesTheBarOverItsTargetWithTheOpacity) {
  TNavBarSetup setup;
  setup.ShowBackground = true;
  Load(test::BarDescription(), setup);
  fBar->SetScale(2);
  TRef<TBitmap> target = test::SolidBitmap(200, 100, 0xFF000000);
  fBar->Draw(*target, 10, 20, 50);
  // Forward's middle at (10 + 22, 20 + 20): half blue over black.
  EXPECT_EQ(target->Pixel(32, 40), 0xFF000080u);
  EXPECT_EQ(target->Pixel(9, 20), 0xFF000000u);
  EXPECT_EQ(target->Pixel(130, 20), 0xFF000000u);
}

TEST(BmpCache, LoadsEachNameOnceIgnoringCaseAndRemembersFailures) {
  int loads = 0;
  TBmpCache cache([&](const std::string& name) -> TRef<TBitmap> {
    ++loads;
    if (name == "missing.png") return nullptr;
    return test::SolidBitmap(2, 2, 0xFF112233);
  });
  TRef<TBitmap> a = cache.Get("Skin\\A.png");
  EXPECT_EQ(cache.Get("skin\\a.PNG").Get(), a.Get());
  EXPECT_FALSE(cache.Get("missing.png"));
  EXPECT_FALSE(cache.Get("missing.png"));
  EXPECT_EQ(loads, 2);
}

}  // namespace
}  // namespace viv

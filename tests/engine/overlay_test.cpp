// The overlay's rules: anchor placement, dialogs opening and closing with
// their 200 ms fades, the navigation panel's fades with reversals, the logo's
// place and size, on a clock the test moves by hand.
#include "engine/composition/third_slide.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../model/model_test_support.h"
#include "engine_test_support.h"

namespace viv {
namespace {

TEST(AnchorPlacement, PutsItemsAtCornersEdgesAndCentre) {
  // A 100 x 50 item in the rectangle (10, 20)-(410, 220) with offset 10 %.
  const TPixelRect r{10, 20, 410, 220};
  struct TCase {
    TAnchor Anchor;
    TPixelRect Expected;
  };
  // Left: x = 10 + round(0.1 x 200) - 0 = 30; right: 10 + round(1.9 x 200) - 100 = 290.
  // Top: y = 20 + round(0.1 x 100) = 30; bottom: 20 + round(1.9 x 100) - 50 = 160.
  // Centred: 10 + 200 - 50 = 160 and 20 + 100 - 25 = 95.
  const TCase kCases[] = {
      {TAnchor::LeftTop, {30, 30, 130, 80}},        {TAnchor::Top, {160, 30, 260, 80}},
      {TAnchor::RightTop, {290, 30, 390, 80}},      {TAnchor::Right, {290, 95, 390, 145}},
      {TAnchor::RightBottom, {290, 160, 390, 210}}, {TAnchor::Bottom, {160, 160, 260, 210}},
      {TAnchor::LeftBottom, {30, 160, 130, 210}},   {TAnchor::Left, {30, 95, 130, 145}},
      {TAnchor::Centre, {160, 95, 260, 145}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.Anchor));
    EXPECT_EQ(PlaceAtAnchor(c.Anchor, 10, 100, 50, r), c.Expected);
  }
  EXPECT_EQ(LogoAnchor(0), TAnchor::Left);
  EXPECT_EQ(LogoAnchor(7), TAnchor::RightBottom);
  EXPECT_EQ(LogoAnchor(4), TAnchor::Centre);
  EXPECT_EQ(PanelAnchor("right-BOTTOM"), TAnchor::RightBottom);
  EXPECT_EQ(PanelAnchor("nowhere"), TAnchor::Centre);
}

class OverlayTest : public ::testing::Test {
 protected:
  void Open(const std::string& mainKeys, const std::string& extra = {}) {
    fShow.Open(test::EvenShow(2, 1000, 500, mainKeys) + extra);
    fProducer = MakeRef<TSlideProducer>(TRef<TVivSource>(&fShow.Source()));
    fProducer->SetWindow(1024, 768, false);
    fOverlay = MakeRef<TThirdSlide>(*fProducer, 1024, 768);
    fOverlay->Clock = [this] { return fNow; };
  }
  TRef<TVivDialog> Dialog(const std::string& name) { return fProducer->CreateDialog(name); }
  // A frame: the overlay counts its dialogs as drawn.
  void Drawn() {
    class TNoDrawer : public TObjectDrawer {
     public:
      bool DrawItem(TDrawItem&) override { return true; }
      void DrawImage(TVivImage&) override {}
      void DrawBox(TVivBox&) override {}
      void DrawViewPort(TVivViewPort&) override {}
      void DrawSlide(TVivSlide&) override {}
    } drawer;
    fOverlay->Draw(drawer);
    fOverlay->FrameDone(drawer);
  }
  void At(double now) {
    fNow = now;
    fOverlay->Update(0);
  }

  test::TTestShow fShow;
  TRef<TSlideProducer> fProducer;
  TRef<TThirdSlide> fOverlay;
  double fNow = 1000;
};

const char kDialogs[] = "[dialog_1_]\nhelp=1\n[dialog_Info_]\nDialogPause=0\n[dialog_Map_]\n";

TEST_F(OverlayTest, DialogsFadeInAfterTheirFirstFrameAndOutBeforeTheyGo) {
  Open("", kDialogs);
  fOverlay->OpenDialog(Dialog("help"));
  ASSERT_EQ(fOverlay->DialogCount(), 1u);
  TVivDialog& help = fOverlay->Dialog(0);
  EXPECT_TRUE(fOverlay->HoldsPlayback());
  At(1000);  // not drawn yet: the fade waits
  EXPECT_EQ(help.GetOpacityScale(), 0);
  Drawn();
  At(1050);  // the fade starts now: 1050 to 1250
  EXPECT_EQ(help.GetOpacityScale(), 0);
  At(1100);
  EXPECT_FLOAT_EQ(help.GetOpacityScale(), 25);
  EXPECT_EQ(fOverlay->NextUpdateIn(), 0);  // a paused engine keeps drawing the fade
  At(1300);
  EXPECT_FLOAT_EQ(help.GetOpacityScale(), 100);
  EXPECT_TRUE(std::isinf(fOverlay->NextUpdateIn()));  // and then sleeps
  fOverlay->CloseDialog();
  EXPECT_TRUE(fOverlay->Closing());
  At(2000);
  At(2150);  // 75 % of the way out
  EXPECT_FLOAT_EQ(help.GetOpacityScale(), 25);
  ASSERT_EQ(fOverlay->DialogCount(), 1u);
  At(2200);  // 0 %: below 1 %, removed
  EXPECT_EQ(fOverlay->DialogCount(), 0u);
  EXPECT_FALSE(fOverlay->HoldsPlayback());
}

TEST_F(OverlayTest, OpenAndCloseRules) {
  Open("", kDialogs);
  fOverlay->OpenDialog(Dialog("Info"));
  fOverlay->OpenDialog(Dialog("Map"));
  ASSERT_EQ(fOverlay->DialogCount(), 2u);
  EXPECT_EQ(fOverlay->Dialog(1).Name, "Map");  // topmost last
  Drawn();
  // Asking for an open dialog again closes it.
  fOverlay->OpenDialog(Dialog("Info"));
  EXPECT_EQ(fOverlay->DialogCount(), 2u);
  EXPECT_TRUE(fOverlay->Closing());
  // While one closes, opening and closing are ignored.
  fOverlay->OpenDialog(Dialog("help"));
  fOverlay->CloseDialog(1);
  EXPECT_EQ(fOverlay->DialogCount(), 2u);
  At(3000);
  At(3200);
  ASSERT_EQ(fOverlay->DialogCount(), 1u);
  EXPECT_EQ(fOverlay->Dialog(0).Name, "Map");
  // An index out of range means the topmost.
  fOverlay->CloseDialog(7);
  EXPECT_TRUE(fOverlay->Closing());
  TVivDialog unknown(TRef<TVivSlideHost>(&fProducer->Host()), -1);
  EXPECT_THROW(fOverlay->RemoveDialog(unknown), EAssertionFailed);
}

TEST_F(OverlayTest, ClosingPausingDialogsRemovesAllButTheTopmostWhichFadesOut) {
  Open("", kDialogs);
  fOverlay->OpenDialog(Dialog("help"));  // pauses
  fOverlay->OpenDialog(Dialog("Info"));  // does not
  fOverlay->OpenDialog(Dialog("Map"));   // pauses
  Drawn();
  fOverlay->ClosePausingDialogs();
  ASSERT_EQ(fOverlay->DialogCount(), 2u);
  EXPECT_EQ(fOverlay->Dialog(0).Name, "Info");
  EXPECT_EQ(fOverlay->Dialog(1).Name, "Map");
  EXPECT_TRUE(fOverlay->Closing());
  At(100);
  At(300);
  ASSERT_EQ(fOverlay->DialogCount(), 1u);
  EXPECT_EQ(fOverlay->Dialog(0).Name, "Info");
  EXPECT_FALSE(fOverlay->HoldsPlayback());
}

TEST_F(OverlayTest, TheHiddenPanelFadesInOnAMoveAndOutWhenIdleContinuingOnReversal) {
  // Hidden after 2 s without a move; fading in over 500 ms, out over 1000 ms.
  Open(
      "opt_fcp=1\nopt_hidenavbar=1\nopt_nav_hideinterval=2\nopt_nav_fadein=500\n"
      "opt_nav_hidefadeout=1000\n");
  EXPECT_TRUE(fOverlay->PanelHidden());
  EXPECT_EQ(fOverlay->PanelOpacity(), 0);
  auto move = [&](int32_t x, int32_t y) { fOverlay->HitTest(x, y, 0, 0, TMouseEvent::Move); };
  constexpr double kOnInput = -1;  // the overlay changes only on input
  struct TStep {
    double Now;
    int32_t MoveX;  // -1: no move
    float Opacity;
    bool Hidden;
    double Next;  // ms until the overlay may change on its own, so that a paused engine sleeps
  };
  const TStep kSteps[] = {
      {1000, 100, 0, true, kOnInput},  // the first event only records the position
      {1100, 103, 0, true, kOnInput},  // 3 pixels: not a move
      {1200, 110, 0, false, 0},        // 10 pixels: shown, fading in from 1200
      {1450, -1, 50, false, 0},        // half way in
      {1700, -1, 100, false, 1501},    // idle past 3200
      {3200, -1, 100, false, 1},       // 2000 ms after the move: not yet idle
      {3300, -1, 100, true, 0},        // idle: fading out over 1000 ms from now
      {3800, -1, 50, true, 0},
      // Reversal at 50 %: fading in continues from 50 % over 500 ms (as if begun 250 ms ago).
      {3800, 200, 50, false, 0},
      {3900, -1, 70, false, 0},
      {4050, -1, 100, false, 1751},
  };
  for (const TStep& s : kSteps) {
    SCOPED_TRACE(s.Now);
    fNow = s.Now;
    if (s.MoveX >= 0) move(s.MoveX, 100);
    fOverlay->Update(0);
    EXPECT_NEAR(fOverlay->PanelOpacity(), s.Opacity, 0.01);
    EXPECT_EQ(fOverlay->PanelHidden(), s.Hidden);
    double next = fOverlay->NextUpdateIn();
    EXPECT_EQ(std::isinf(next) ? kOnInput : next, s.Next);
  }
}

TEST_F(OverlayTest, TheLogoSitsAtItsAnchorInTheSlideAreaHalvedWhileTwiceTooBig) {
  std::string logo = fShow.Picture("logo.pic", 400, 200);
  // 10 % of a 576-pixel-high slide area: 57.6 -> 58 x 115 (2:1), bottom right,
  // offset 5 %: x = 0 + round(1.95 x 512) - 115 = 883, y = 96 + round(1.95 x 288) - 58 = 600.
  Open("opt_logo=1\nopt_logo_fn=" + logo +
       "\nopt_logo_pos=7\nopt_logo_offset=5\nopt_logo_opacity=60\n");
  ASSERT_EQ(fOverlay->LogoIndex(), 0);
  const TOverlaySprite& sprite = fOverlay->Sprites()[0];
  EXPECT_EQ(sprite.Rect, (TPixelRect{883, 600, 998, 658}));
  EXPECT_EQ(sprite.Opacity, 60);
  ASSERT_TRUE(sprite.Picture);
  EXPECT_EQ(fOverlay->SlideArea(), (TPixelRect{0, 96, 1024, 672}));
  // 1024 / 1024 x 768 / 576
  EXPECT_NEAR(fOverlay->AspectCorrection(), 4.0 / 3, 1e-9);
}

}  // namespace
}  // namespace viv

// The video-style bar's layout, its hit areas, the slider's place for a show
// time and back, the time digits' text and the player's own digit glyphs.
#include "nav/video_style/video_bar_layout.h"

#include <gtest/gtest.h>

#include "nav/video_style/video_bar_description.h"
#include "nav/video_style/video_bar_digits.h"
#include "project/ini_tree.h"

namespace viv {
namespace {

// BarSize 400 x 40, buttons 30 x 30, digits 10 x 20; from the left 5, the
// buttons, 10, the track, 8, the digits, 6, the sound button, 4, a volume
// track of 50, and 7.
constexpr const char* kDescription =
    "[Common]\nVideoStyle=1\nDefaultScale=25\nBgLeft=6\nBgRight=7\nTrackLineLeft=2\n"
    "TrackLineRight=3\nflnm_back=back.bmp\n"
    "[Pixel positions]\nBarSize=400,40\nBtnSize= 30 , 30\nDigitSize=10,20\nTrackHeight=6\n"
    "VolumeControlLength=50\nLeftSpace=5\nButtonsTrackSpace=10\nTrackDigitsSpace=8\n"
    "DigitsSoundBtnSpace=6\nSoundBtnTrackSpace=4\nRightSpace=7\n"
    "[Trackbar]\nflnm_Line=line.bmp\nflnm_Polzun=slider.bmp\n"
    "[Buttons]\nflnm_Normal=normal.bmp\nflnm_Hover=hover.bmp\nflnm_Click=click.bmp\n";

TVideoBarDescription Description(const std::string& text = kDescription) {
  auto ini = MakeRef<TIniFile>();
  ini->AssignText(text);
  return ReadVideoBarDescription(*ini);
}

TVideoBarLayout Layout(float scale = 1, float length = 0, bool sides = true, int32_t glyphs = 5) {
  TVideoBarContents contents;
  contents.Backward = contents.Forward = sides;
  contents.DigitGlyphs = glyphs;
  contents.SliderPicture = {10, 20};
  return LayOutVideoBar(Description(), scale, length, contents);
}

TEST(VideoBarDescription, ReadsEveryKey) {
  TVideoBarDescription d = Description();
  EXPECT_EQ(d.DefaultScale, 25);
  EXPECT_EQ(d.BgLeft, 6);
  EXPECT_EQ(d.BgRight, 7);
  EXPECT_EQ(d.TrackLineLeft, 2);
  EXPECT_EQ(d.TrackLineRight, 3);
  EXPECT_EQ(d.BackTexture, "back.bmp");
  EXPECT_EQ(d.BarSize, (TVideoBarSize{400, 40}));
  EXPECT_EQ(d.BtnSize, (TVideoBarSize{30, 30}));
  EXPECT_EQ(d.DigitSize, (TVideoBarSize{10, 20}));
  EXPECT_EQ(d.TrackHeight, 6);
  EXPECT_EQ(d.VolumeControlLength, 50);
  EXPECT_EQ(d.LeftSpace, 5);
  EXPECT_EQ(d.ButtonsTrackSpace, 10);
  EXPECT_EQ(d.TrackDigitsSpace, 8);
  EXPECT_EQ(d.DigitsSoundBtnSpace, 6);
  EXPECT_EQ(d.SoundBtnTrackSpace, 4);
  EXPECT_EQ(d.RightSpace, 7);
  EXPECT_EQ(d.LineTexture, "line.bmp");
  EXPECT_EQ(d.SliderTexture, "slider.bmp");
  EXPECT_EQ(d.NormalStrip, "normal.bmp");
  EXPECT_EQ(d.HoverStrip, "hover.bmp");
  EXPECT_EQ(d.ClickStrip, "click.bmp");
  EXPECT_EQ(d.DigitsTexture, "");
}

// Numbers from a show are limited; a size needs exactly two numbers.
TEST(VideoBarDescription, UnusableNumbersAreLimited) {
  TVideoBarDescription d = Description(
      "[Common]\nBgLeft=-5\n[Pixel positions]\nBarSize=400\nBtnSize=1,2,3\nDigitSize=9999999,4\n"
      "TrackHeight=x\nRightSpace=2147483647\n");
  EXPECT_EQ(d.DefaultScale, 10);
  EXPECT_EQ(d.BgLeft, 0);
  EXPECT_EQ(d.BarSize, (TVideoBarSize{}));
  EXPECT_EQ(d.BtnSize, (TVideoBarSize{}));
  EXPECT_EQ(d.DigitSize, (TVideoBarSize{kMaxVideoBarPixels, 4}));
  EXPECT_EQ(d.TrackHeight, 0);
  EXPECT_EQ(d.RightSpace, kMaxVideoBarPixels);
}

void ExpectRect(const TRectF& r, float left, float top, float right, float bottom) {
  EXPECT_FLOAT_EQ(r.Left, left);
  EXPECT_FLOAT_EQ(r.Top, top);
  EXPECT_FLOAT_EQ(r.Right, right);
  EXPECT_FLOAT_EQ(r.Bottom, bottom);
}

TEST(VideoBarLayout, PartsFollowOneAnotherFromLeftToRight) {
  TVideoBarLayout l = Layout();
  EXPECT_FLOAT_EQ(l.Bar.Width, 400);
  EXPECT_FLOAT_EQ(l.Bar.Height, 40);
  ASSERT_EQ(l.Buttons.size(), 5u);
  const TVideoBarArea order[] = {TVideoBarArea::Backward, TVideoBarArea::Play,
                                 TVideoBarArea::Forward, TVideoBarArea::Exit, TVideoBarArea::Sound};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(l.Buttons[i].Area, order[i]);
    float left = 5 + 30 * static_cast<float>(i);
    ExpectRect(l.Buttons[i].Rect, left, 5, left + 30, 35);
  }
  EXPECT_EQ(l.Buttons[4].Area, TVideoBarArea::Sound);
  // 400 - 7 = 393: the volume 343 ... 393; 343 - 4 = 339: the sound button
  // 309 ... 339; 309 - 6 = 303: five digits 253 ... 303; 253 - 8 = 245 ends
  // the track, which starts at 125 + 10.
  ExpectRect(l.Volume, 343, 17, 393, 23);
  ExpectRect(l.Sound, 309, 5, 339, 35);
  ExpectRect(l.Buttons[4].Rect, 309, 5, 339, 35);
  ExpectRect(l.Digits, 253, 10, 303, 30);
  EXPECT_FLOAT_EQ(l.DigitWidth, 10);
  ExpectRect(l.Track, 135, 17, 245, 23);
  EXPECT_FLOAT_EQ(l.Slider.Width, 10);
  EXPECT_FLOAT_EQ(l.Slider.Height, 20);
}

// Twice the size, 1000 pixels long, hours in the digits (7 glyphs).
TEST(VideoBarLayout, ScalesEveryPartAndTheTrackTakesTheLength) {
  TVideoBarLayout l = Layout(2, 1000, true, 7);
  EXPECT_FLOAT_EQ(l.Bar.Width, 1000);
  EXPECT_FLOAT_EQ(l.Bar.Height, 80);
  ExpectRect(l.Buttons[0].Rect, 10, 10, 70, 70);
  ExpectRect(l.Buttons[3].Rect, 190, 10, 250, 70);
  // 1000 - 14 = 986; 886 - 8 = 878; 818 - 12 = 806; 806 - 140 = 666; 666 - 16 = 650.
  ExpectRect(l.Volume, 886, 34, 986, 46);
  ExpectRect(l.Sound, 818, 10, 878, 70);
  ExpectRect(l.Digits, 666, 20, 806, 60);
  ExpectRect(l.Track, 270, 34, 650, 46);
  EXPECT_FLOAT_EQ(l.Slider.Width, 20);
}

// A show that offers neither backward nor forward: play and exit only.
TEST(VideoBarLayout, ButtonsTheShowDoesNotOfferLeaveNoGap) {
  TVideoBarLayout l = Layout(1, 0, false);
  ASSERT_EQ(l.Buttons.size(), 3u);
  EXPECT_EQ(l.Buttons[0].Area, TVideoBarArea::Play);
  ExpectRect(l.Buttons[0].Rect, 5, 5, 35, 35);
  EXPECT_EQ(l.Buttons[1].Area, TVideoBarArea::Exit);
  ExpectRect(l.Buttons[1].Rect, 35, 5, 65, 35);
  ExpectRect(l.Track, 75, 17, 245, 23);
}

// A bar shorter than its fixed parts has no track rather than a negative one.
TEST(VideoBarLayout, TooShortABarHasNoTrack) {
  TVideoBarLayout l = Layout(1, 200);
  EXPECT_FLOAT_EQ(l.Track.Width(), 0);
  for (float x = 0; x < 200; x += 0.5f) EXPECT_NE(l.HitTest(x, 20), TVideoBarArea::Track) << x;
}

TEST(VideoBarLayout, HitTestOfEveryArea) {
  TVideoBarLayout l = Layout();
  const struct {
    float X, Y;
    TVideoBarArea Area;
  } cases[] = {
      {20, 20, TVideoBarArea::Backward},
      {5, 5, TVideoBarArea::Backward},
      {50, 20, TVideoBarArea::Play},
      {80, 34.9f, TVideoBarArea::Forward},
      {110, 20, TVideoBarArea::Exit},
      {324, 20, TVideoBarArea::Sound},
      {135, 20, TVideoBarArea::Track},
      {200, 0, TVideoBarArea::Track},
      {244.9f, 39.9f, TVideoBarArea::Track},
      {343, 20, TVideoBarArea::Volume},
      {392.9f, 2, TVideoBarArea::Volume},
      // Spaces, digits, outside the buttons and outside the bar.
      {2, 20, TVideoBarArea::None},
      {130, 20, TVideoBarArea::None},
      {20, 4, TVideoBarArea::None},
      {20, 35, TVideoBarArea::None},
      {250, 20, TVideoBarArea::None},
      {280, 20, TVideoBarArea::None},
      {341, 20, TVideoBarArea::None},
      {396, 20, TVideoBarArea::None},
      {-1, 20, TVideoBarArea::None},
      {200, -1, TVideoBarArea::None},
      {200, 40, TVideoBarArea::None},
      {400, 20, TVideoBarArea::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    EXPECT_EQ(l.HitTest(c.X, c.Y), c.Area);
  }
}

// The track 135 ... 245 with a slider 10 wide: its centre runs from 140 to
// 240, a show of 60 s over 100 pixels.
TEST(VideoBarLayout, SliderPlaceAndShowTime) {
  TVideoBarLayout l = Layout();
  const struct {
    double Time;
    float Centre;
  } places[] = {{0, 140}, {15000, 165}, {30000, 190}, {60000, 240}, {90000, 240}, {-5, 140}};
  for (const auto& c : places) {
    SCOPED_TRACE(c.Time);
    EXPECT_FLOAT_EQ(TrackSliderCentre(l, c.Time, 60000), c.Centre);
  }
  const struct {
    float X;
    double Time;
  } times[] = {{140, 0},     {165, 15000}, {190, 30000}, {240, 60000}, {135, 0},
               {245, 60000}, {0, 0},       {400, 60000}, {141, 600}};
  for (const auto& c : times) {
    SCOPED_TRACE(c.X);
    EXPECT_NEAR(TrackTime(l, c.X, 60000), c.Time, 1e-6);
  }
  // A show without length keeps the slider at the start.
  EXPECT_FLOAT_EQ(TrackSliderCentre(l, 1000, 0), 140);
  EXPECT_EQ(TrackTime(l, 200, 0), 0);
  // The volume track 343 ... 393: 348 is silence, 388 full.
  EXPECT_FLOAT_EQ(SliderCentre(l.Volume, l.Slider.Width, 0.25), 358);
  EXPECT_DOUBLE_EQ(SliderFraction(l.Volume, l.Slider.Width, 378), 0.75);
}

TEST(VideoBarTime, HoursOnlyForAShowOfAnHourOrLonger) {
  constexpr double kMinute = 60000;
  const struct {
    double Time, Length;
    const char* Text;
  } cases[] = {
      // A show of 59 minutes: minutes and seconds.
      {0, 59 * kMinute, "00:00"},
      {59 * kMinute - 1, 59 * kMinute, "58:59"},
      {59 * kMinute, 59 * kMinute, "59:00"},
      {754321, 59 * kMinute, "12:34"},
      // 61 minutes: hours as well.
      {0, 61 * kMinute, "0:00:00"},
      {61 * kMinute, 61 * kMinute, "1:01:00"},
      {754321, 61 * kMinute, "0:12:34"},
      // Exactly an hour counts as an hour.
      {60 * kMinute, 60 * kMinute, "1:00:00"},
      // Ten hours or more: two hour digits.
      {3600000, 600 * kMinute, "01:00:00"},
      // Never before the start or past what the digits hold.
      {-5000, 59 * kMinute, "00:00"},
      {200 * kMinute, 59 * kMinute, "59:59"},
      {7 * 3600000.0, 61 * kMinute, "1:01:00"},
      {1e300, 1e300, "999:59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Time << " of " << c.Length);
    EXPECT_EQ(VideoBarTimeText(c.Time, c.Length), c.Text);
  }
}

// The glyphs the player draws itself: 11 cells; an 8 lights every segment,
// a 1 only the right ones, the colon only its dots.
TEST(VideoBarDigits, SevenSegmentGlyphs) {
  TRef<TBitmap> strip = MakeVideoBarDigits(10, 20, 0xFFFFFFFF);
  ASSERT_EQ(strip->Width(), 110);
  ASSERT_EQ(strip->Height(), 20);
  auto lit = [&](int glyph, int x, int y) { return strip->Pixel(glyph * 10 + x, y) >> 24 != 0; };
  // Thickness 2: the top bar at rows 2-3, the middle at 9-10, the bottom at
  // 16-17; the left side at columns 2-3, the right at 6-7.
  EXPECT_TRUE(lit(8, 4, 2));
  EXPECT_TRUE(lit(8, 4, 9));
  EXPECT_TRUE(lit(8, 4, 16));
  EXPECT_TRUE(lit(8, 2, 5));
  EXPECT_TRUE(lit(8, 7, 13));
  EXPECT_FALSE(lit(8, 4, 5));
  EXPECT_FALSE(lit(1, 4, 2));
  EXPECT_FALSE(lit(1, 2, 5));
  EXPECT_TRUE(lit(1, 7, 5));
  EXPECT_TRUE(lit(1, 7, 13));
  EXPECT_FALSE(lit(0, 4, 9));
  EXPECT_FALSE(lit(10, 4, 2));
  EXPECT_TRUE(lit(10, 4, 6));
  EXPECT_EQ(VideoBarGlyphIndex('7'), 7);
  EXPECT_EQ(VideoBarGlyphIndex(':'), 10);
  EXPECT_EQ(VideoBarGlyphIndex('x'), -1);
}

}  // namespace
}  // namespace viv

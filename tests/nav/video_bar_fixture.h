// A small video-style bar for the navigation tests: its description and its
// textures, with the layout worked out by hand.
//
// At scale 1 the bar is 400 x 40: from the left a space of 5, the buttons
// (30 x 30, rows 5-35) backward 5-35, play 35-65, forward 65-95, exit 95-125,
// a space of 10, the track 135-245, a space of 8, five digits of 10 x 20
// 253-303 (rows 10-30), 6, the sound button 309-339, 4, the volume track
// 343-393 and 7; both track lines are 6 high (rows 17-23).
//
// Textures (folder "Nav\"): back.bmp 20 x 40, its left 6 columns dark red,
// its right 7 dark blue, dark green between (the description keeps 6 and 7
// unstretched); line.bmp 10 x 6 grey; slider.bmp 10 x 20 yellow; the strips
// normal.bmp, hover.bmp and click.bmp, seven 30 x 30 pictures each, whose
// red tells the state and green the picture. No digit pictures: the bar draws
// its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "image/bitmap.h"

namespace viv::test {

inline constexpr const char* kVideoBarDescription =
    "[Common]\nVideoStyle=1\nDefaultScale=25\nBgLeft=6\nBgRight=7\nTrackLineLeft=2\n"
    "TrackLineRight=3\nflnm_back=back.bmp\n"
    "[Pixel positions]\nBarSize=400,40\nBtnSize=30,30\nDigitSize=10,20\nTrackHeight=6\n"
    "VolumeControlLength=50\nLeftSpace=5\nButtonsTrackSpace=10\nTrackDigitsSpace=8\n"
    "DigitsSoundBtnSpace=6\nSoundBtnTrackSpace=4\nRightSpace=7\n"
    "[Trackbar]\nflnm_Line=line.bmp\nflnm_Polzun=slider.bmp\n"
    "[Buttons]\nflnm_Normal=normal.bmp\nflnm_Hover=hover.bmp\nflnm_Click=click.bmp\n";

inline uint32_t VideoButtonColour(int state, int picture) {
  return 0xFF000000u | static_cast<uint32_t>(0x40 * (state + 1)) << 16 |
         static_cast<uint32_t>(0x20 * (picture + 1)) << 8;
}
inline constexpr uint32_t kBackLeft = 0xFF300000, kBackMiddle = 0xFF003000, kBackRight = 0xFF000030,
                          kLineGrey = 0xFF808080, kSliderYellow = 0xFFFFFF00,
                          kOwnDigit = 0xFFF0F0F0;

// The textures by file name (without the folder).
inline std::map<std::string, TRef<TBitmap>> VideoBarTextures() {
  auto solid = [](int32_t width, int32_t height, uint32_t colour) {
    auto bitmap = MakeRef<TBitmap>(width, height, TPixelFormat::Argb32);
    bitmap->Fill(colour);
    return bitmap;
  };
  auto back = solid(20, 40, kBackMiddle);
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 6; ++x) back->SetPixel(x, y, kBackLeft);
    for (int32_t x = 13; x < 20; ++x) back->SetPixel(x, y, kBackRight);
  }
  std::map<std::string, TRef<TBitmap>> textures = {{"back.bmp", back},
                                                   {"line.bmp", solid(10, 6, kLineGrey)},
                                                   {"slider.bmp", solid(10, 20, kSliderYellow)}};
  const char* strips[] = {"normal.bmp", "hover.bmp", "click.bmp"};
  for (int state = 0; state < 3; ++state) {
    auto strip = MakeRef<TBitmap>(210, 30, TPixelFormat::Argb32);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 210; ++x) strip->SetPixel(x, y, VideoButtonColour(state, x / 30));
    textures[strips[state]] = strip;
  }
  return textures;
}

}  // namespace viv::test

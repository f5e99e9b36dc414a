// A small grid-style bar for the navigation tests: its textures and its
// description, with the layout worked out by hand.
//
// frame.png (12 x 12): cell (c, r) of the 3 x 3 frame is the 4 x 4 square at
// (4c, 4r), each of its own colour, except the middle one, whose left half is
// green and right half red (so tiling shows).
// buttons.png (40 x 10): four 10 x 10 pictures: forward (blue), forward
// hovered (cyan), backward (yellow), exit (magenta); play.png the same size,
// all white.
//
// The buttons (10 x 10, Object1: Space 2, ShiftPressed 1) sit in the middle
// cell from its offsets (left 2, top 1, right 4, bottom 2): at x = 2, 14, 26,
// 38 of the cell; the cell is 2 + 4 x 10 + 3 x 2 + 4 = 52 wide and
// 1 + 10 + 1 + 2 = 14 high. With the 4-pixel outer cells the bar is 60 x 22
// and the buttons are at (6, 5), (18, 5), (30, 5), (42, 5).
#pragma once

#include <map>
#include <string>

#include "image/bitmap.h"
#include "nav/bmp_cache.h"

namespace viv::test {

inline constexpr uint32_t kForwardBlue = 0xFF0000FF, kHoverCyan = 0xFF00FFFF,
                          kBackwardYellow = 0xFFFFFF00, kExitMagenta = 0xFFFF00FF,
                          kPlayWhite = 0xFFFFFFFF, kMiddleGreen = 0xFF00C000,
                          kMiddleRed = 0xFFC00000;

// Cell (c, r)'s colour outside the middle.
inline uint32_t FrameColour(int c, int r) {
  return 0xFF000000u | static_cast<uint32_t>(40 + 60 * c) << 16 |
         static_cast<uint32_t>(40 + 60 * r) << 8 | 0x20u;
}

inline TRef<TBitmap> SolidBitmap(int32_t width, int32_t height, uint32_t colour) {
  auto bitmap = MakeRef<TBitmap>(width, height, TPixelFormat::Argb32);
  bitmap->Fill(colour);
  return bitmap;
}

inline std::map<std::string, TRef<TBitmap>> BarTextures() {
  auto frame = MakeRef<TBitmap>(12, 12, TPixelFormat::Argb32);
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 12; ++x) {
      int c = x / 4, r = y / 4;
      uint32_t colour = FrameColour(c, r);
      if (c == 1 && r == 1) colour = x % 4 < 2 ? kMiddleGreen : kMiddleRed;
      frame->SetPixel(x, y, colour);
    }
  }
  auto buttons = MakeRef<TBitmap>(40, 10, TPixelFormat::Argb32);
  const uint32_t kPictures[] = {kForwardBlue, kHoverCyan, kBackwardYellow, kExitMagenta};
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 40; ++x) buttons->SetPixel(x, y, kPictures[x / 10]);
  return {{"bar\\frame.png", frame},
          {"bar\\buttons.png", buttons},
          {"bar\\play.png", SolidBitmap(40, 10, kPlayWhite)}};
}

// The textures by name, counting the loads.
inline TRef<TBmpCache> MemoryCache() {
  auto textures = BarTextures();
  return MakeRef<TBmpCache>([textures](const std::string& name) -> TRef<TBitmap> {
    auto found = textures.find(name);
    return found == textures.end() ? nullptr : found->second;
  });
}

// The description; `extra` lines are appended (a later key of a section
// replaces an earlier one only where the parser says so, so tests that change
// a key give whole sections of their own).
inline std::string BarDescription(const std::string& cell = "1,1",
                                  const std::string& objectKeys = {}) {
  std::string text =
      "[Common]\nVideoStyle=0\nColsCount=3\nRowsCount=3\nRecommendedScale=8\n"
      "[CellWithObjects]\nCell=" +
      cell + "\nLeftOffset=2\nTopOffset=1\nRightOffset=4\nBottomOffset=2\n";
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      text += "[Cell(" + std::to_string(c) + ":" + std::to_string(r) + ")]\n";
      text += c == 1 && r == 1 ? "TextureType=Repeat\n" : "TextureType=stretch\n";
      text += "Bounds=" + std::to_string(4 * c) + ", " + std::to_string(4 * r) + ",4,4\n";
      text += "flnm_Texture=frame.png\n";
    }
  }
  text += "[Objects]\nCount=1\n[Object1]\nLeft=0\nTop=0\nSpace=2\nShiftPressed=1\n" + objectKeys;
  text +=
      "[Action-forward]\nActionType=1\nAction=forward\n"
      "BtnTextureNormalBounds=0,0,10,10\nBtnTextureHoverBounds=10,0,10,10\n"
      "flnm_BtnTextureNormal=buttons.png\n"
      "[Action-backward]\nActionType=1\nAction=backward\n"
      "BtnTextureNormalBounds=20,0,10,10\nflnm_BtnTextureNormal=buttons.png\n"
      "[Action-exit]\nBtnTextureNormalBounds=30,0,10,10\nflnm_BtnTextureNormal=buttons.png\n"
      "[ACTION-home]\nBtnTextureNormalBounds=30,0,10,10\nflnm_BtnTextureNormal=buttons.png\n"
      "[Action-pause]\nBtnTextureNormalBounds=20,0,10,10\nflnm_BtnTextureNormal=buttons.png\n"
      "flnm_BtnTextureNormalPlay=play.png\n";
  return text;
}

}  // namespace viv::test

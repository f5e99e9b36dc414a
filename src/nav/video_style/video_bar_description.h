// What a video-style bar description says: the sizes of its parts at scale 1,
// the spaces between them, and the names of its textures.
#pragma once

#include <cstdint>
#include <string>

namespace viv {

class TIniFile;

struct TVideoBarSize {
  int32_t Width = 0, Height = 0;
  friend bool operator==(const TVideoBarSize&, const TVideoBarSize&) = default;
};

struct TVideoBarDescription {
  // "Common"
  double DefaultScale = 10;
  int32_t BgLeft = 0, BgRight = 0;                // ends of the background kept unstretched
  int32_t TrackLineLeft = 0, TrackLineRight = 0;  // ends of the track line kept unstretched
  std::string BackTexture;                        // "flnm_back"
  // "Pixel positions", left to right
  TVideoBarSize BarSize, BtnSize, DigitSize;
  int32_t TrackHeight = 0;
  int32_t VolumeControlLength = 0;
  int32_t LeftSpace = 0, ButtonsTrackSpace = 0, TrackDigitsSpace = 0, DigitsSoundBtnSpace = 0,
          SoundBtnTrackSpace = 0, RightSpace = 0;
  // "Trackbar"
  std::string LineTexture, SliderTexture;  // "flnm_Line", "flnm_Polzun"
  // "Buttons": strips of button pictures, one every BtnSize width
  std::string NormalStrip, HoverStrip, ClickStrip;
  // "Digits": a strip of the glyphs 0 to 9 and the colon, one every
  // DigitSize width; without it the bar draws its own.
  std::string DigitsTexture;
};

// The largest size or space a description may give, in pixels at scale 1: a
// show's numbers never make a bar wider than a few screens.
inline constexpr int32_t kMaxVideoBarPixels = 2048;

// Reads the description; sizes and spaces are limited to 0 ...
// kMaxVideoBarPixels, a size without two numbers reads as 0 by 0.
TVideoBarDescription ReadVideoBarDescription(const TIniFile& ini);

}  // namespace viv

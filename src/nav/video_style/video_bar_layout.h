// Where the parts of a video-style bar go, left to right: a space, the
// buttons, a space, the track, a space, the time digits, a space, the sound
// button, a space, the volume track and a last space. The track takes what
// the other parts leave of the bar's length. Also the two mappings the bar
// lives on: a slider's place on its track and the show time it stands for,
// and the time digits' text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/geometry.h"
#include "nav/video_style/video_bar_description.h"

namespace viv {

// What a point of the bar is over.
enum class TVideoBarArea : uint8_t { None, Backward, Play, Forward, Exit, Track, Sound, Volume };

// The pictures of a button strip, one every button width, in this order.
enum class TVideoBarPicture : int32_t {
  Backward = 0,
  Play = 1,
  Pause = 2,
  Forward = 3,
  Exit = 4,
  Sound = 5,
  Mute = 6,
};

struct TVideoBarButtonPlace {
  TVideoBarArea Area = TVideoBarArea::None;
  TRectF Rect;
};

// In bar pixels, (0, 0) at the bar's top left corner.
struct TVideoBarLayout {
  float Scale = 1;
  TSizeF Bar;
  std::vector<TVideoBarButtonPlace> Buttons;  // in drawing order
  TRectF Track;                               // the track line
  TRectF Digits;                              // all digit cells
  float DigitWidth = 0;
  TRectF Sound;
  TRectF Volume;  // the volume track line
  TSizeF Slider;  // one slider, on either track

  // The part of the bar at (x, y): a button, a track (the track's length by
  // the bar's height), or none.
  TVideoBarArea HitTest(float x, float y) const;
};

struct TVideoBarContents {
  bool Backward = true, Forward = true;  // offered by the show's button list
  int32_t DigitGlyphs = 5;               // glyphs of the time text ("00:00")
  TSizeF SliderPicture;                  // the slider texture's size at scale 1
};

// The bar at `scale`, `length` pixels long (the bar size's width times the
// scale when length is 0 or less).
TVideoBarLayout LayOutVideoBar(const TVideoBarDescription& description, float scale, float length,
                               const TVideoBarContents& contents);

// A slider's centre on `track` for a fraction (0 to 1) of its way, and back:
// the slider stays wholly on the track, so its centre runs from half its width
// after the track's start to half its width before the end.
float SliderCentre(const TRectF& track, float sliderWidth, double fraction);
double SliderFraction(const TRectF& track, float sliderWidth, float x);

// The show time (ms) a slider at x stands for, and where the slider of a time
// is; a show without length keeps the slider at its start.
double TrackTime(const TVideoBarLayout& layout, float x, double showLength);
float TrackSliderCentre(const TVideoBarLayout& layout, double time, double showLength);

// The longest time the digits show: 999 hours, 59 minutes and 59 seconds.
inline constexpr double kMaxShownTime = (999.0 * 3600 + 59 * 60 + 59) * 1000;
// A show of this length or longer shows hours too.
inline constexpr double kHourShowLength = 3600.0 * 1000;

// "MM:SS" of a show shorter than an hour, else "H:MM:SS" with as many hour
// digits as the show's length needs; whole seconds passed.
std::string VideoBarTimeText(double time, double showLength);

}  // namespace viv

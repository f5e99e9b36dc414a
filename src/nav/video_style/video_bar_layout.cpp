/*
 * Computes where each part of a video-style bar sits in bar pixels, and converts between slider
 * positions, show times and time text. LayOutVideoBar places the buttons rightward from the left
 * space. It then places the volume track, the sound button and the digits leftward from the right
 * edge, and gives the track whatever lies between. HitTest reads those rectangles back.
 * SliderCentre and SliderFraction are inverse mappings over a track's usable way, and TrackTime
 * and TrackSliderCentre scale them by the show length.
 */
#include "nav/video_style/video_bar_layout.h"

#include <algorithm>
#include <cmath>

namespace viv {
namespace {

// Half-open on the right and bottom, so two rectangles that touch never both claim a point.
bool Inside(const TRectF& r, float x, float y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// A rectangle of the given size, centred on the bar's height.
TRectF Centred(float left, float width, float height, float barHeight) {
  // The top goes negative when the part is taller than the bar. Example: bar 30, part 20 gives top
  // 5.
  float top = (barHeight - height) / 2;
  return {left, top, left + width, top + height};
}

// Counts digits of a non-negative value. 0 gives 1, 999 gives 3.
int32_t DecimalDigits(int64_t value) {
  int32_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// The value in decimal, with leading zeros up to `digits` digits.
std::string Padded(int64_t value, int32_t digits) {
  std::string text = std::to_string(value);
  // Pads only. Padded(7, 2) gives "07", and Padded(123, 2) stays "123".
  if (static_cast<int32_t>(text.size()) < digits)
    text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  return text;
}

double Limited(double time) {
  // NaN and infinities become 0, so later integer casts stay in range.
  return std::isfinite(time) ? std::clamp(time, 0.0, kMaxShownTime) : 0;
}

}  // namespace

TVideoBarArea TVideoBarLayout::HitTest(float x, float y) const {
  // Within the bar's height, buttons are tested first, so a button wins over the track or volume
  // column it overlaps.
  if (y < 0 || y >= Bar.Height) return TVideoBarArea::None;
  for (const TVideoBarButtonPlace& button : Buttons)
    if (Inside(button.Rect, x, y)) return button.Area;
  // The tracks are tested by x alone, so every row of their column counts.
  if (x >= Track.Left && x < Track.Right) return TVideoBarArea::Track;
  if (x >= Volume.Left && x < Volume.Right) return TVideoBarArea::Volume;
  return TVideoBarArea::None;
}

TVideoBarLayout LayOutVideoBar(const TVideoBarDescription& d, float scale, float length,
                               const TVideoBarContents& contents) {
  TVideoBarLayout layout;
  layout.Scale = scale;
  // Description values are at scale 1, and px turns them into bar pixels.
  auto px = [scale](int32_t value) { return static_cast<float>(value) * scale; };
  float height = px(d.BarSize.Height);
  layout.Bar = {length > 0 ? length : px(d.BarSize.Width), height};
  float buttonW = px(d.BtnSize.Width), buttonH = px(d.BtnSize.Height);
  float trackH = px(d.TrackHeight);

  // From the left: the buttons.
  float x = px(d.LeftSpace);
  // Buttons abut one another: each starts where the previous one ended.
  auto addButton = [&](TVideoBarArea area) {
    layout.Buttons.push_back({area, Centred(x, buttonW, buttonH, height)});
    x += buttonW;
  };
  // Play and Exit always get a place. Backward and Forward get one only when the contents offer
  // them.
  if (contents.Backward) addButton(TVideoBarArea::Backward);
  addButton(TVideoBarArea::Play);
  if (contents.Forward) addButton(TVideoBarArea::Forward);
  addButton(TVideoBarArea::Exit);
  float trackLeft = x + px(d.ButtonsTrackSpace);

  // From the right: the volume, the sound button and the digits.
  float right = layout.Bar.Width - px(d.RightSpace);
  float volumeLength = px(d.VolumeControlLength);
  layout.Volume = Centred(right - volumeLength, volumeLength, trackH, height);
  right -= volumeLength + px(d.SoundBtnTrackSpace);
  layout.Sound = Centred(right - buttonW, buttonW, buttonH, height);
  // Sound is appended after the left buttons, so it is last in drawing order and last in HitTest.
  layout.Buttons.push_back({TVideoBarArea::Sound, layout.Sound});
  right -= buttonW + px(d.DigitsSoundBtnSpace);
  layout.DigitWidth = px(d.DigitSize.Width);
  // A negative glyph count counts as none. Example: digit width 10 with 5 glyphs gives 50.
  float digitsWidth = layout.DigitWidth * static_cast<float>(std::max(contents.DigitGlyphs, 0));
  layout.Digits = Centred(right - digitsWidth, digitsWidth, px(d.DigitSize.Height), height);
  // right is now the track's end. When it lies left of trackLeft, the track gets zero width, and
  // no x can hit it.
  right -= digitsWidth + px(d.TrackDigitsSpace);

  // The track takes the rest; a bar too short for it has none.
  layout.Track = Centred(trackLeft, std::max(right - trackLeft, 0.0f), trackH, height);
  // Stays zero-sized when there is no slider picture.
  layout.Slider = {contents.SliderPicture.Width * scale, contents.SliderPicture.Height * scale};
  return layout;
}

float SliderCentre(const TRectF& track, float sliderWidth, double fraction) {
  // A slider wider than the track is limited to the track, so the way becomes 0 rather than
  // negative. Example: track 100..300 with slider 20 gives half 10; fraction 0.5 gives 110 + 0.5 ×
  // 180 = 200.
  float half = std::min(sliderWidth, track.Width()) / 2;
  double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
  return track.Left + half + static_cast<float>(f * (track.Width() - 2 * half));
}

double SliderFraction(const TRectF& track, float sliderWidth, float x) {
  float half = std::min(sliderWidth, track.Width()) / 2;
  float way = track.Width() - 2 * half;
  // A zero way would divide by zero, so every x maps to the start. Inverse of the example above: x
  // 200 gives (200 − 110) / 180 = 0.5.
  if (way <= 0) return 0;
  return std::clamp(static_cast<double>(x - track.Left - half) / way, 0.0, 1.0);
}

double TrackTime(const TVideoBarLayout& layout, float x, double showLength) {
  // The negated test also rejects NaN.
  if (!(showLength > 0) || !std::isfinite(showLength)) return 0;
  return SliderFraction(layout.Track, layout.Slider.Width, x) * showLength;
}

float TrackSliderCentre(const TVideoBarLayout& layout, double time, double showLength) {
  // The time is not clamped here; SliderCentre clamps the fraction, so a time past the end pins
  // the slider at the end.
  double fraction = showLength > 0 && std::isfinite(showLength) ? time / showLength : 0;
  return SliderCentre(layout.Track, layout.Slider.Width, fraction);
}

std::string VideoBarTimeText(double time, double showLength) {
  // The form depends on the show's length, not on the time, so the text keeps one shape throughout
  // a show.
  bool hours = std::isfinite(showLength) && showLength >= kHourShowLength;
  // The digits never show more than the show's length needs.
  double longest = hours ? Limited(showLength) : kHourShowLength - 1;
  // Truncated to whole seconds. Example: 61500 ms gives 61 s, which is "01:01".
  auto seconds = static_cast<int64_t>(std::min(Limited(time), longest) / 1000);
  std::string text = Padded(seconds / 60 % 60, 2) + ":" + Padded(seconds % 60, 2);
  if (!hours) return text;
  // Example: a 10-hour show gives 36000 s, which is 10 h, so 2 hour digits; 3661000 ms then gives
  // "01:01:01".
  int32_t hourDigits = DecimalDigits(static_cast<int64_t>(longest / 1000) / 3600);
  return Padded(seconds / 3600, hourDigits) + ":" + text;
}

}  // namespace viv

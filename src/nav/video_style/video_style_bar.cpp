/*
 * Runs the video-style bar on top of the layout helpers. Load reads the description, cuts the
 * textures into per-state button pictures, glyphs and three-part pieces, and lays the bar out;
 * SetButtons, SetScale and SetLength each lay it out again. Mouse turns presses, drags and
 * releases into seeks, volume changes and commands through the setup's show callbacks, each of
 * which may be absent. Shown gathers all a frame displays, so NeedsRedraw can compare it with the
 * last frame. Draw records that frame and blends Compose's bitmap onto the target.
 */
#include "nav/video_style/video_style_bar.h"

#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "nav/bar_canvas.h"
#include "nav/bmp_cache.h"
#include "nav/texture_tint.h"
#include "nav/video_style/video_bar_digits.h"

namespace viv {
namespace {

// Strips of the button states.
constexpr int32_t kNormal = 0, kHover = 1, kClick = 2;
// One picture per TVideoBarPicture value, from Backward to Mute, matching fButtons' inner size.
constexpr int32_t kStripPictures = 7;

// The bar is never larger than this on screen, whatever the scale: a bar is
// a strip, and every redraw composes all of it.
constexpr double kMaxWidth = 4096, kMaxHeight = 512;
// Also the upper bound whenever the size limits allow less, so the clamp bounds stay ordered.
constexpr double kMinScale = 0.01;
// The colour of the digits the bar draws itself.
constexpr uint32_t kOwnDigitColour = 0xFFF0F0F0;

// True for Backward, Play, Forward, Exit and Sound.
bool IsButton(TVideoBarArea area) {
  return area != TVideoBarArea::None && area != TVideoBarArea::Track &&
         area != TVideoBarArea::Volume;
}

bool EndsWithDelimiter(const std::string& folder) {
  return !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
}

// The from rectangle of a texture as a bitmap of its own; none when the
// texture does not hold all of it.
TRef<TBitmap> Cut(const TRef<TBitmap>& texture, const TNavRect& from) {
  // Rejects a null texture, an empty or negative-origin rectangle, and any extent past the
  // texture. The sums are taken in int64 so X + W cannot overflow.
  if (!texture || from.W <= 0 || from.H <= 0 || from.X < 0 || from.Y < 0 ||
      int64_t{from.X} + from.W > texture->Width() || int64_t{from.Y} + from.H > texture->Height())
    return nullptr;
  auto part = MakeRef<TBitmap>(from.W, from.H, TPixelFormat::Argb32);
  PaintStretched(*part, *texture, from, {0, 0, from.W, from.H});
  return part;
}

// A place in bar pixels rounded to whole pixels.
TNavRect Pixels(const TRectF& r) {
  // Each edge is rounded on its own and the size is taken from the rounded edges, so neighbouring
  // pieces meet without gaps. Example: 10.4..20.6 gives x 10, width 11.
  auto left = static_cast<int32_t>(std::lround(r.Left));
  auto top = static_cast<int32_t>(std::lround(r.Top));
  return {left, top, static_cast<int32_t>(std::lround(r.Right)) - left,
          static_cast<int32_t>(std::lround(r.Bottom)) - top};
}

void Put(TBitmap& canvas, const TRef<TBitmap>& piece, const TRectF& place) {
  // A missing piece draws nothing, so absent textures simply leave parts blank.
  if (!piece) return;
  TNavRect p = Pixels(place);
  BlendScaled(canvas, *piece, p.X, p.Y, p.W, p.H, 100);
}

}  // namespace

void TVideoStyleBar::Load(const TIniFile& description, const std::string& folder, TBmpCache& cache,
                          const TNavBarSetup& setup) {
  // Texture names are appended to folder as they are, so it must end with a delimiter.
  VIV_ASSERT(EndsWithDelimiter(folder), "Path delimiter nof found!");
  // Setup comes first because textures use its hue. LayOut comes last because it needs the slider
  // size and the glyph source.
  fSetup = setup;
  fDescription = ReadVideoBarDescription(description);
  LoadTextures(folder, cache);
  LayOut();
}

void TVideoStyleBar::LoadTextures(const std::string& folder, TBmpCache& cache) {
  auto texture = [&](const std::string& name) -> TRef<TBitmap> {
    // No name means no texture, so every piece cut from it is null.
    if (name.empty()) return nullptr;
    return HueShifted(cache.Get(folder + name), fSetup.Hue);
  };
  auto threeParts = [&](const std::string& name, int32_t leftEnd, int32_t rightEnd) {
    TThreeParts parts;
    TRef<TBitmap> whole = texture(name);
    if (!whole) return parts;
    int32_t w = whole->Width(), h = whole->Height();
    // The ends are clamped so that left plus right never exceeds the width. Example: width 40,
    // left 30, right 20 gives right 10 and a middle of 0; Cut returns null for the empty part.
    leftEnd = std::clamp(leftEnd, 0, w);
    rightEnd = std::clamp(rightEnd, 0, w - leftEnd);
    parts.Ends = {leftEnd, rightEnd};
    parts.Parts = {Cut(whole, {0, 0, leftEnd, h}),
                   Cut(whole, {leftEnd, 0, w - leftEnd - rightEnd, h}),
                   Cut(whole, {w - rightEnd, 0, rightEnd, h})};
    return parts;
  };
  fBack = threeParts(fDescription.BackTexture, fDescription.BgLeft, fDescription.BgRight);
  fLine =
      threeParts(fDescription.LineTexture, fDescription.TrackLineLeft, fDescription.TrackLineRight);
  fSlider = texture(fDescription.SliderTexture);

  const std::string* strips[3] = {&fDescription.NormalStrip, &fDescription.HoverStrip,
                                  &fDescription.ClickStrip};
  TVideoBarSize button = fDescription.BtnSize;
  // A missing hover or click strip leaves that row null; Compose falls back to the normal row.
  for (int32_t state = 0; state < 3; ++state) {
    TRef<TBitmap> strip = texture(*strips[state]);
    for (int32_t picture = 0; picture < kStripPictures; ++picture)
      fButtons[static_cast<size_t>(state)][static_cast<size_t>(picture)] =
          Cut(strip, {picture * button.Width, 0, button.Width, button.Height});
  }

  TRef<TBitmap> digits = texture(fDescription.DigitsTexture);
  // Without a digits texture, LayOut draws glyphs itself. Clearing fGlyphs drops the glyphs of a
  // previous load.
  fOwnGlyphs = !digits;
  fGlyphs = {};
  if (digits) {
    TVideoBarSize size = fDescription.DigitSize;
    for (size_t glyph = 0; glyph < fGlyphs.size(); ++glyph)
      fGlyphs[glyph] =
          Cut(digits, {static_cast<int32_t>(glyph) * size.Width, 0, size.Width, size.Height});
  }
}

std::vector<TNavCommand> TVideoStyleBar::OfferedCommands() const {
  return {TNavCommand::Backward, TNavCommand::Forward};
}

void TVideoStyleBar::SetButtons(const std::vector<TNavCommand>& buttons) {
  auto has = [&](TNavCommand c) {
    return std::find(buttons.begin(), buttons.end(), c) != buttons.end();
  };
  fBackward = has(TNavCommand::Backward);
  fForward = has(TNavCommand::Forward);
  // Places move with the new layout, so any old hover or press would point at the wrong button.
  fHover = fPressed = TVideoBarArea::None;
  LayOut();
}

void TVideoStyleBar::SetScale(double scale) {
  // The largest scale keeps the bar within 4096 × 512. Sizes of 0 or less count as 1. Example: a
  // 400 × 40 bar gives min(10.24, 12.8) = 10.24.
  double largest = std::min(kMaxWidth / std::max(fDescription.BarSize.Width, 1),
                            kMaxHeight / std::max(fDescription.BarSize.Height, 1));
  // A non-finite scale becomes 1.
  fScale = std::isfinite(scale) ? std::clamp(scale, kMinScale, std::max(largest, kMinScale)) : 1;
  LayOut();
}

void TVideoStyleBar::SetLength(int32_t length) {
  // The bar keeps its proportions: the length is its width.
  SetScale(fDescription.BarSize.Width > 0 ? static_cast<double>(length) / fDescription.BarSize.Width
                                          : 1);
}

void TVideoStyleBar::LayOut() {
  TVideoBarContents contents;
  contents.Backward = fBackward;
  contents.Forward = fForward;
  double length = ShowLength();
  fLaidOutLength = length;
  // The text of the full length is the widest the digits get for this show. A 2-hour show gives
  // "2:00:00", which is 7 glyphs; under an hour gives 5. fLaidOutLength lets Draw spot a changed
  // length.
  contents.DigitGlyphs = static_cast<int32_t>(VideoBarTimeText(length, length).size());
  if (fSlider)
    contents.SliderPicture = {static_cast<float>(fSlider->Width()),
                              static_cast<float>(fSlider->Height())};
  // Length 0 makes the bar width follow the description width times the scale.
  fLayout = LayOutVideoBar(fDescription, static_cast<float>(fScale), 0, contents);
  fWidth = static_cast<int32_t>(std::lround(fLayout.Bar.Width));
  fHeight = static_cast<int32_t>(std::lround(fLayout.Bar.Height));
  if (fOwnGlyphs) {
    // Drawn at the size they show at, so that they stay sharp.
    TNavRect cell = Pixels({0, 0, fLayout.DigitWidth, fLayout.Digits.Height()});
    // Glyphs are regenerated only when the cell size changed; the first glyph stands for all of
    // them.
    if (cell.W <= 0 || cell.H <= 0) {
      fGlyphs = {};
    } else if (!fGlyphs[0] || fGlyphs[0]->Width() != cell.W || fGlyphs[0]->Height() != cell.H) {
      TRef<TBitmap> strip = MakeVideoBarDigits(cell.W, cell.H, kOwnDigitColour);
      for (size_t glyph = 0; glyph < fGlyphs.size(); ++glyph)
        fGlyphs[glyph] = Cut(strip, {static_cast<int32_t>(glyph) * cell.W, 0, cell.W, cell.H});
    }
  }
}

// --- the show

double TVideoStyleBar::ShowLength() const {
  // No callback, a negative length or a non-finite length all give 0.
  double length = fSetup.Show.ShowLength ? fSetup.Show.ShowLength() : 0;
  return std::isfinite(length) ? std::max(length, 0.0) : 0;
}

bool TVideoStyleBar::Playing() const { return fSetup.Show.IsPlaying && fSetup.Show.IsPlaying(); }

double TVideoStyleBar::Volume() const {
  // Without a volume link, the bar's own remembered volume is used. NaN becomes 1.
  double volume = fSetup.Show.Volume ? fSetup.Show.Volume() : fOwnVolume;
  return std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1;
}

double TVideoStyleBar::ShownTime() const {
  // fDragTime is non-negative only between a track press and its release.
  if (fDragTime >= 0) return fDragTime;
  return fSetup.Show.ShowTime ? fSetup.Show.ShowTime() : 0;
}

// --- mouse

TVideoBarArea TVideoStyleBar::AreaAt(int32_t x, int32_t y) const {
  TVideoBarArea area = fLayout.HitTest(static_cast<float>(x), static_cast<float>(y));
  // A hidden Exit button is not hit, matching Compose, which skips drawing it.
  return area == TVideoBarArea::Exit && !fSetup.VideoExit ? TVideoBarArea::None : area;
}

bool TVideoStyleBar::OverButton(int32_t x, int32_t y) const {
  return AreaAt(x, y) != TVideoBarArea::None;
}

TNavMouseResult TVideoStyleBar::Mouse(TNavMouseEvent event, int32_t x, int32_t y) {
  // Snapshot taken so Changed reports whether this event altered what is shown.
  TShown before = Shown();
  TNavMouseResult result;
  TVideoBarArea area = AreaAt(x, y);
  fHover = area;
  // The pressed area is set only on a press, so a drag keeps going after the pointer leaves the
  // track's column. The drags run on the press, on every move and on the release itself.
  if (event == TNavMouseEvent::Press) fPressed = area;
  if (fPressed == TVideoBarArea::Track) DragTrack(x);
  if (fPressed == TVideoBarArea::Volume) DragVolume(x);
  if (event == TNavMouseEvent::Release) {
    // A click is a press and a release on the same button.
    if (IsButton(fPressed) && fPressed == area) result.Command = Click(area);
    fPressed = TVideoBarArea::None;
    fDragTime = -1;
  }
  result.OverButton = area != TVideoBarArea::None;
  result.Changed = !(Shown() == before);
  return result;
}

TNavCommand TVideoStyleBar::Click(TVideoBarArea area) {
  switch (area) {
    case TVideoBarArea::Backward: return TNavCommand::Backward;
    // Play always returns Pause, whatever the playing state.
    case TVideoBarArea::Play: return TNavCommand::Pause;
    case TVideoBarArea::Forward: return TNavCommand::Forward;
    case TVideoBarArea::Exit: return TNavCommand::Exit;
    case TVideoBarArea::Sound: {
      // Sound off, or back to the volume it had.
      double volume = Volume();
      if (volume > 0) fVolumeBeforeMute = volume;
      ChangeVolume(volume > 0 ? 0 : fVolumeBeforeMute);
      return TNavCommand::None;
    }
    default: return TNavCommand::None;
  }
}

void TVideoStyleBar::DragTrack(int32_t x) {
  // The time is rounded to whole milliseconds. An unchanged time is skipped, so moving within one
  // pixel does not seek again.
  double time = std::round(TrackTime(fLayout, static_cast<float>(x), ShowLength()));
  if (time == fDragTime) return;
  fDragTime = time;
  if (fSetup.Show.Seek) fSetup.Show.Seek(time);
}

void TVideoStyleBar::DragVolume(int32_t x) {
  double volume = SliderFraction(fLayout.Volume, fLayout.Slider.Width, static_cast<float>(x));
  // The volume track's fraction is the volume itself, 0 to 1.
  if (volume != Volume()) ChangeVolume(volume);
}

void TVideoStyleBar::ChangeVolume(double volume) {
  fOwnVolume = volume;
  // The last non-zero volume is what the sound button restores.
  if (volume > 0) fVolumeBeforeMute = volume;
  if (fSetup.Show.SetVolume) fSetup.Show.SetVolume(volume);
}

// --- what is shown

TVideoBarPicture TVideoStyleBar::PictureOf(TVideoBarArea area) const {
  switch (area) {
    case TVideoBarArea::Backward: return TVideoBarPicture::Backward;
    case TVideoBarArea::Play: return Playing() ? TVideoBarPicture::Pause : TVideoBarPicture::Play;
    case TVideoBarArea::Forward: return TVideoBarPicture::Forward;
    case TVideoBarArea::Exit: return TVideoBarPicture::Exit;
    default: return Volume() > 0 ? TVideoBarPicture::Sound : TVideoBarPicture::Mute;
  }
}

int32_t TVideoStyleBar::StateOf(TVideoBarArea area) const {
  // The click state shows only while the pointer is still over the pressed area. Hovering one area
  // while another is pressed shows normal.
  if (area != fHover) return kNormal;
  if (fPressed == area) return kClick;
  return fPressed == TVideoBarArea::None ? kHover : kNormal;
}

TVideoStyleBar::TShown TVideoStyleBar::Shown() const {
  TShown shown;
  shown.Text = TimeText();
  shown.Slider =
      static_cast<int32_t>(std::lround(TrackSliderCentre(fLayout, ShownTime(), ShowLength())));
  shown.VolumeSlider = static_cast<int32_t>(
      std::lround(SliderCentre(fLayout.Volume, fLayout.Slider.Width, Volume())));
  shown.Playing = Playing();
  shown.Muted = Volume() <= 0;
  // Hover and Pressed are recorded only when they change a picture, so other moves cause no
  // redraw.
  if (IsButton(fHover) && StateOf(fHover) == kHover) shown.Hover = fHover;
  if (IsButton(fPressed) && StateOf(fPressed) == kClick) shown.Pressed = fPressed;
  return shown;
}

// The first call always asks for a draw.
bool TVideoStyleBar::NeedsRedraw() const { return !fEverDrawn || !(Shown() == fDrawn); }

// --- drawing

void TVideoStyleBar::DrawThreeParts(TBitmap& canvas, const TThreeParts& texture,
                                    const TRectF& place) const {
  auto scale = static_cast<float>(fScale);
  float left = static_cast<float>(texture.Ends[0]) * scale;
  float right = static_cast<float>(texture.Ends[1]) * scale;
  // Ends wider than the place share it in their proportion.
  if (left + right > place.Width() && left + right > 0) {
    float shrink = place.Width() / (left + right);
    left *= shrink;
    right *= shrink;
  }
  Put(canvas, texture.Parts[0], {place.Left, place.Top, place.Left + left, place.Bottom});
  Put(canvas, texture.Parts[1], {place.Left + left, place.Top, place.Right - right, place.Bottom});
  Put(canvas, texture.Parts[2], {place.Right - right, place.Top, place.Right, place.Bottom});
}

void TVideoStyleBar::DrawSlider(TBitmap& canvas, const TRectF& track, int32_t centre) const {
  if (!fSlider || track.Width() <= 0) return;
  float middle = (track.Top + track.Bottom) / 2;
  // The slider is centred on the track line vertically, and on the rounded column horizontally.
  float left = static_cast<float>(centre) - fLayout.Slider.Width / 2;
  float top = middle - fLayout.Slider.Height / 2;
  Put(canvas, fSlider, {left, top, left + fLayout.Slider.Width, top + fLayout.Slider.Height});
}

void TVideoStyleBar::DrawDigits(TBitmap& canvas, const std::string& text) const {
  // The text ends where the digits end.
  float x = fLayout.Digits.Right - fLayout.DigitWidth * static_cast<float>(text.size());
  for (char c : text) {
    int32_t glyph = VideoBarGlyphIndex(c);
    if (glyph >= 0)
      Put(canvas, fGlyphs[static_cast<size_t>(glyph)],
          {x, fLayout.Digits.Top, x + fLayout.DigitWidth, fLayout.Digits.Bottom});
    x += fLayout.DigitWidth;
  }
}

TRef<TBitmap> TVideoStyleBar::Compose() const {
  // At least 1 × 1, so the bitmap is never empty.
  auto canvas = MakeRef<TBitmap>(std::max(fWidth, 1), std::max(fHeight, 1), TPixelFormat::Argb32);
  TShown shown = Shown();
  if (fSetup.ShowBackground)
    DrawThreeParts(*canvas, fBack, {0, 0, fLayout.Bar.Width, fLayout.Bar.Height});
  for (const TVideoBarButtonPlace& button : fLayout.Buttons) {
    // Matches AreaAt, which treats a hidden Exit as no button.
    if (button.Area == TVideoBarArea::Exit && !fSetup.VideoExit) continue;
    auto picture = static_cast<size_t>(PictureOf(button.Area));
    TRef<TBitmap> look = fButtons[static_cast<size_t>(StateOf(button.Area))][picture];
    // A state without a strip looks normal.
    if (!look) look = fButtons[kNormal][picture];
    Put(*canvas, look, button.Rect);
  }
  // Both tracks use the same line texture.
  DrawThreeParts(*canvas, fLine, fLayout.Track);
  DrawThreeParts(*canvas, fLine, fLayout.Volume);
  DrawSlider(*canvas, fLayout.Track, shown.Slider);
  DrawSlider(*canvas, fLayout.Volume, shown.VolumeSlider);
  DrawDigits(*canvas, shown.Text);
  return canvas;
}

void TVideoStyleBar::Draw(TBitmap& target, int32_t left, int32_t top, float opacity) {
  // Another show length may need another count of digits.
  if (ShowLength() != fLaidOutLength) LayOut();
  // Recorded even when nothing is drawn, so NeedsRedraw settles.
  fDrawn = Shown();
  fEverDrawn = true;
  if (fWidth <= 0 || fHeight <= 0) return;
  BlendScaled(target, *Compose(), left, top, fWidth, fHeight, opacity);
}

}  // namespace viv

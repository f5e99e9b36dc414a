/*
 * The overlay drawn above the slides: a logo sprite, the navigation panel's pictures, dialogs that
 * fade in and out, a window dialog, and the background around the slide area. The constructor
 * reads the show's main section for the logo and the panel options. Update runs each frame: it
 * advances the one dialog fade tracked by fFading, takes new panel pictures and runs the panel's
 * hide fade. Draw paints dialogs, then sprites, then the window dialog, and FrameDone clears the
 * change flag. HitTest routes the pointer to the dialogs, topmost first, and then to the panel.
 * Fades run on Now(), not on show time.
 */
#include "engine/composition/third_slide.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "base/exceptions.h"
#include "base/log.h"
#include "image/bitmap_store.h"
#include "image/colour/colour_management.h"
#include "render/drawer/device_drawer.h"

namespace viv {
namespace {

// Opacity changes of this size or less do not mark the overlay as changed.
constexpr double kChangeThreshold = 0.001;
constexpr float kGoneOpacity = 1;         // percent: a closing dialog below it is removed
constexpr double kMaxLogoSize = 1000;     // percent of the slide area height
constexpr double kMaxFade = 3600 * 1000;  // ms; longer fades from a show are cut to this
// Panel pixels no bar reaches, yet far from overflowing when a bar offsets them.
constexpr int32_t kFarOutside = 1 << 30;

// Uses the steady clock, so fades are unaffected by changes to the wall clock.
double SteadyMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A NaN or infinite value becomes the low end; for example, Limited(NaN, 0, 100) = 0.
double Limited(double value, double low, double high) {
  return std::isfinite(value) ? std::clamp(value, low, high) : low;
}

}  // namespace

// The first call only records the position. A later call counts as a move only when the x distance
// plus the y distance exceeds kMinMove. Small steps do not move the recorded point, so slow drift
// adds up until it passes the limit. The sums are done in 64 bits so that far-apart coordinates
// cannot overflow.
bool TMouseMoveDetector::Move(int32_t x, int32_t y, double now) {
  if (!fHasPosition) {
    fHasPosition = true;
    fX = x;
    fY = y;
    return false;
  }
  int64_t distance = std::abs(int64_t{x} - fX) + std::abs(int64_t{y} - fY);
  if (distance <= kMinMove) return false;
  fX = x;
  fY = y;
  fLastMove = now;
  return true;
}

TNavPanelOptions ReadNavPanelOptions(const TIniSection* main) {
  TNavPanelOptions o;
  // With no main section, the defaults apply.
  if (!main) return o;
  o.Enabled = main->ReadText("opt_fcp") == "1";
  o.IniFile = main->ReadText("opt_nav_inifile");
  o.ShowBackground = main->ReadInteger("opt_nav_showbg", 0) != 0;
  o.Hue = main->ReadInteger("opt_nav_hue", 0);
  o.ViewScale = Limited(main->ReadReal("opt_nav_viewscale", 10), 0, 1000);
  o.UseVideoScale = main->ReadInteger("opt_nav_usevideoscale", 0) != 0;
  o.Offset = Limited(main->ReadReal("opt_nav_offset", 0), -1000, 1000);
  o.Anchor = PanelAnchor(main->ReadText("opt_cp", "Center"));
  // There cannot be more button names than keys.
  auto count = static_cast<int32_t>(std::min<size_t>(
      std::max(main->ReadInteger("opt_newnavbuttons_count", 0), 0), main->Count()));
  // Button keys are numbered from 1.
  for (int32_t n = 1; n <= count; ++n)
    o.Buttons.push_back(main->ReadText("opt_newnavbutton" + std::to_string(n)));
  o.HideNavBar = main->ReadInteger("opt_hidenavbar", 0) != 0;
  // This value is in seconds, capped at kMaxFade / 1000 = 3600; the constructor turns it into ms
  // for the detector.
  o.HideInterval = Limited(main->ReadReal("opt_nav_hideinterval", 0), 0, kMaxFade / 1000);
  o.HideFadeOut = Limited(main->ReadReal("opt_nav_hidefadeout", 1000), 0, kMaxFade);
  o.FadeIn = Limited(main->ReadReal("opt_nav_fadein", 500), 0, kMaxFade);
  // Without the key, the panel is placed in the window.
  o.InWindow = main->ReadInteger("opt_nav_wndbottom", 1) == 1;
  o.VideoExit = main->ReadInteger("opt_nav_videoexit", 1) == 1;
  return o;
}

TThirdSlide::TThirdSlide(TSlideProducer& producer, int32_t outputWidth, int32_t outputHeight,
                         TCallbacks callbacks)
    : fCallbacks(std::move(callbacks)) {
  fArea = producer.SlideArea().Rect;
  fWindow = {0, 0, producer.WindowWidth(), producer.WindowHeight()};
  const TSlideArea& area = producer.SlideArea();
  if (outputWidth > 0 && area.Height > 0)
    fAspectCorrection = static_cast<double>(area.Width) / outputWidth * outputHeight / area.Height;
  TRgb hider = producer.Source().HiderColour();
  // Opaque ARGB: alpha FF above the hider colour's R, G and B.
  BackgroundColour = 0xFF000000u | uint32_t{hider.R} << 16 | uint32_t{hider.G} << 8 | hider.B;
  const TIniSection* main = producer.Source().MainSection();
  if (main) LoadLogo(producer, *main);
  // The options are read even when the panel is disabled; only the detector, the hidden state and
  // the panel itself depend on Enabled.
  fPanel = ReadNavPanelOptions(main);
  if (fPanel.Enabled) {
    fDetector = TMouseMoveDetector(fPanel.HideInterval * 1000);
    fPanelHidden = fPanel.HideNavBar;
    // A bar set to hide starts out hidden at opacity 0.
    fPanelOpacity = fPanelHidden ? 0 : 100;
    MakeNavPanel(producer);
  }
}

void TThirdSlide::MakeNavPanel(TSlideProducer& producer) {
  TOverlayPanelMaker maker = OverlayPanelMaker();
  // Without an installed maker there is no fNavPanel, and Update and HitTest skip it.
  if (!maker) return;
  TOverlayPanelContext context;
  context.Options = &fPanel;
  context.Accessor = TRef<TFileAccessor>(&producer.Source().Accessor());
  // The panel is placed in the same rectangle that SetPanelPictures uses.
  context.Place = fPanel.InWindow ? fWindow : fArea;
  context.ScreenHeight = fWindow.Height();
  context.ShowLength = producer.Source().Timeline().ShowDuration();
  context.IsPlaying = fCallbacks.IsPlaying;
  context.Volume = fCallbacks.Volume;
  context.SetVolume = fCallbacks.SetVolume;
  context.GoToPosition = fCallbacks.GoToPosition;
  context.Source = TRef<TVivSource>(&producer.Source());
  fNavPanel = maker(context);
}

// A Clock set by the owner replaces the steady clock, which allows time to be controlled.
double TThirdSlide::Now() const { return Clock ? Clock() : SteadyMilliseconds(); }

void TThirdSlide::LoadLogo(TSlideProducer& producer, const TIniSection& main) {
  std::string name = main.ReadText("opt_logo_fn");
  // The logo needs both a file name and opt_logo set to exactly "1".
  if (name.empty() || main.ReadText("opt_logo") != "1") return;
  TAnchor anchor = LogoAnchor(main.ReadInteger("opt_logo_pos", 0));
  double opacity = Limited(main.ReadReal("opt_logo_opacity", 100), 0, 100);
  double offset = Limited(main.ReadReal("opt_logo_offset", 0), -1000, 1000);
  double size = Limited(main.ReadReal("opt_logo_size", 10), 0, kMaxLogoSize);
  THostPicture picture;
  try {
    picture = producer.Host().OpenPicture(name);
  } catch (const std::exception& error) {
    LogLine("Logo " + name + " not loaded: " + error.what());
    return;
  }
  TPictureStore* store = picture.Store();
  if (!store || store->Width() <= 0 || store->Height() <= 0) return;
  // The size is a percent of the slide area's height. Example: size 10 and an area 900 high give
  // 90 px, and a 400 x 200 picture then gives a width of 180.
  double targetH = size / 100 * fArea.Height();
  double targetW = targetH * store->Width() / store->Height();
  // A logo under one pixel is not shown.
  if (targetH < 1 || targetW < 1) return;
  TOverlaySprite sprite;
  sprite.Picture = TRef<TPictureStore>(store);
  sprite.Opacity = static_cast<float>(opacity);
  if (auto* bitmaps = dynamic_cast<TBitmapStore*>(store)) {
    // Halving first keeps the final reduction small and sharp.
    int32_t w = store->Width(), h = store->Height();
    int level = 0;
    // Halving stops before a side would drop under twice its target. Example: 1600 x 800 towards
    // 180 x 90 goes 800 x 400, 400 x 200, 200 x 100 (level 3, unless kMaxMipLevel is lower).
    while (level < kMaxMipLevel && w >= 2 * targetW && h >= 2 * targetH) {
      w = (w + 1) / 2;
      h = (h + 1) / 2;
      ++level;
    }
    if (level > 0) {
      // If the level cannot be made, the full picture stays.
      if (TRef<TBitmap> reduced = bitmaps->GetMipLevel(level)) {
        auto small = MakeRef<TWrapperBitmapStore>(name, reduced, "generated");
        small->SetProfile(bitmaps->ProfileRef());
        sprite.Picture = small;
      }
    }
    // Converts from the picture's profile to the display profile. The lookup bitmap is flattened
    // row by row into the table.
    if (TRef<TBitmap> lut = MakePictureLut(bitmaps->ProfileRef(), GetDisplayProfile())) {
      std::vector<uint32_t> table;
      table.reserve(static_cast<size_t>(lut->Width()) * static_cast<size_t>(lut->Height()));
      for (int32_t y = 0; y < lut->Height(); ++y)
        for (int32_t x = 0; x < lut->Width(); ++x) table.push_back(lut->Pixel(x, y));
      sprite.Lookup = MakeRef<TColorLookupTexture>(TColorLookupTexture::TKind::Grid,
                                                   std::move(table), TFilterChain{});
    }
  }
  // The logo keeps its own proportions on screen.
  auto width = static_cast<int32_t>(std::lround(targetW));
  auto height = static_cast<int32_t>(std::lround(targetH));
  sprite.Rect = PlaceAtAnchor(anchor, offset, width, height, fArea);
  // The logo's index in fSprites. It comes before the panel sprites, which are added later.
  fLogo = static_cast<int32_t>(fSprites.size());
  fSprites.push_back(std::move(sprite));
}

// Each of the two panel slots gets an fSprites entry the first time and reuses it afterwards. A
// null picture leaves an empty rect, which Draw skips. New sprites take the panel's current
// opacity.
void TThirdSlide::SetPanelPictures(TRef<TPictureStore> first, TRef<TPictureStore> second) {
  const TPixelRect& place = fPanel.InWindow ? fWindow : fArea;
  TRef<TPictureStore> pictures[2] = {std::move(first), std::move(second)};
  for (int i = 0; i < 2; ++i) {
    TOverlaySprite sprite;
    sprite.Picture = pictures[i];
    sprite.Opacity = fPanelOpacity;
    if (sprite.Picture)
      sprite.Rect = PlaceAtAnchor(fPanel.Anchor, fPanel.Offset, sprite.Picture->Width(),
                                  sprite.Picture->Height(), place);
    if (fPanelSprites[i] < 0) {
      fPanelSprites[i] = static_cast<int32_t>(fSprites.size());
      fSprites.push_back(std::move(sprite));
    } else {
      fSprites[static_cast<size_t>(fPanelSprites[i])] = std::move(sprite);
    }
  }
  fChanged = true;
}

// --- per frame

void TThirdSlide::Update(double showTime) {
  UpdateDialogFade();
  // A new panel picture fills the first slot and empties the second.
  if (fNavPanel)
    if (TRef<TPictureStore> picture = fNavPanel->TakePicture(showTime))
      SetPanelPictures(picture, nullptr);
  if (fPanel.Enabled) UpdatePanelFade();
}

void TThirdSlide::UpdateDialogFade() {
  // No dialog is fading, or fFading is out of range.
  if (fFading < 0 || fFading >= static_cast<int32_t>(fDialogs.size())) return;
  TDialogEntry& entry = fDialogs[static_cast<size_t>(fFading)];
  // The fade clock starts only at the first update after the dialog has been drawn, so its first
  // visible frame begins the fade.
  if (!entry.Drawn) return;
  double now = Now();
  if (fFadeStart < 0) {
    fFadeStart = now;
    fFadeEnd = now + kDialogFade;
  }
  // Percent of kDialogFade elapsed. Halfway through, c = 50, so a closing dialog is at opacity 50.
  double c = std::clamp((now - fFadeStart) / kDialogFade * 100, 0.0, 100.0);
  auto opacity = static_cast<float>(fClosing ? 100 - c : c);
  if (std::abs(opacity - fDialogOpacity) > kChangeThreshold) {
    fDialogOpacity = opacity;
    entry.Dialog->SetOpacityScale(opacity);
    fChanged = true;
  }
  if (fClosing && opacity < kGoneOpacity) {
    // Holds a reference so the dialog outlives its erased entry until this function returns.
    TRef<TVivDialog> gone = entry.Dialog;
    fDialogs.erase(fDialogs.begin() + fFading);
    fFading = -1;
    fClosing = false;
    fChanged = true;
  } else if (!fClosing && c >= 100) {
    fFading = -1;
  }
}

void TThirdSlide::UpdatePanelFade() {
  double now = Now();
  if (fPanel.HideNavBar) {
    // d is the percent of the current fade already run; a fade with no length counts as complete.
    double length = fPanelFadeEnd - fPanelFadeStart;
    double d = length > 0 ? std::clamp((now - fPanelFadeStart) / length * 100, 0.0, 100.0) : 100;
    // A pointer resting on the bar keeps the detector busy, so the bar does not hide under it.
    if (fPointerOverPanel) fDetector.Touch(now);
    bool idle = fDetector.Idle(now);
    if (idle != fPanelHidden) {
      // The reached value is the opacity at this moment.
      double reached = fPanelHidden ? 100 - d : d;  // the opacity now
      fPanelHidden = idle;
      double newLength = fPanelHidden ? fPanel.HideFadeOut : fPanel.FadeIn;
      // The new fade starts where the old one had got to.
      double carried = fPanelHidden ? 100 - reached : reached;
      // The start is moved back so the new fade continues from the opacity reached. Example:
      // fading in at 40 when the pointer goes idle, with a 1000 ms fade-out, gives carried = 60, a
      // start 600 ms ago and d = 60, so the opacity stays at 40.
      fPanelFadeStart = now - carried / 100 * newLength;
      fPanelFadeEnd = fPanelFadeStart + newLength;
      // A new fade with no length jumps straight to its end.
      d = newLength > 0 ? std::clamp(carried, 0.0, 100.0) : 100;
    }
    auto opacity = static_cast<float>(fPanelHidden ? 100 - d : d);
    if (std::abs(opacity - fPanelOpacity) > kChangeThreshold) {
      fPanelOpacity = opacity;
      // Every panel slot follows the one opacity.
      for (int32_t index : fPanelSprites)
        if (index >= 0) fSprites[static_cast<size_t>(index)].Opacity = opacity;
      fChanged = true;
    }
  }
}

// Milliseconds until Update needs to run again: 0 means now, and infinity means only on input.
double TThirdSlide::NextUpdateIn() const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  // A dialog fading, or waiting for its first drawing to begin its fade.
  if (fFading >= 0) return 0;
  if (!fPanel.Enabled || !fPanel.HideNavBar) return kNever;
  double now = Now();
  // A panel fade is still running.
  if (now < fPanelFadeEnd) return 0;
  // A hidden bar comes back on a move; a pointer resting on it keeps it.
  if (fPanelHidden || fPointerOverPanel) return kNever;
  // The detector turns idle only past its interval: the next ms after it.
  return std::max(fDetector.IdleAfter() - now, 0.0) + 1;
}

bool TThirdSlide::IsChanged() const {
  // fChanged is set by fades, pictures and dialog changes, and FrameDone clears it.
  if (fChanged || fWindowDialog.IsChanged()) return true;
  return std::any_of(fDialogs.begin(), fDialogs.end(),
                     [](const TDialogEntry& e) { return e.Dialog->IsChanged(); });
}

// Fills the four bands of the window outside the slide area: the top and bottom bands at full
// width, the side bands between them. An empty area fills the whole window.
void TThirdSlide::DrawBackground(TObjectDrawer& drawer) const {
  auto* device = dynamic_cast<TDeviceDrawer*>(&drawer);
  if (!device) return;
  const TPixelRect& w = fWindow;
  const TPixelRect& a = fArea;
  if (a.IsEmpty()) {
    device->Fill(BackgroundColour, w);
    return;
  }
  device->Fill(BackgroundColour, {w.Left, w.Top, w.Right, a.Top});
  device->Fill(BackgroundColour, {w.Left, a.Bottom, w.Right, w.Bottom});
  device->Fill(BackgroundColour, {w.Left, a.Top, a.Left, a.Bottom});
  device->Fill(BackgroundColour, {a.Right, a.Top, w.Right, a.Bottom});
}

// Marking each dialog as drawn lets its pending fade start timing at the next Update.
void TThirdSlide::Draw(TObjectDrawer& drawer) {
  for (TDialogEntry& entry : fDialogs) {
    drawer.DrawItem(*entry.Dialog);
    entry.Drawn = true;
  }
  auto* device = dynamic_cast<TDeviceDrawer*>(&drawer);
  bool backgroundDrawn = false;
  for (size_t i = 0; i < fSprites.size(); ++i) {
    const TOverlaySprite& sprite = fSprites[i];
    bool panel = IsPanelSprite(i);
    // Captured frames leave out the panel, and later the window dialog.
    if (panel && Capturing) continue;
    // The bands are painted just before the first panel sprite, so a panel placed over them in the
    // window stays visible while earlier sprites sit below them.
    if (panel && !backgroundDrawn) {
      DrawBackground(drawer);
      backgroundDrawn = true;
    }
    if (!sprite.Picture || !device || sprite.Rect.IsEmpty()) continue;
    TImageDrawParams params;
    params.Opacity = sprite.Opacity;
    params.Filtering = TDrawFiltering::Bilinear;
    if (sprite.Lookup) {
      params.Grading = TColourGrading::Grid;
      // Both ends of the mix are the one conversion.
      params.Lower = sprite.Lookup;
      params.Upper = sprite.Lookup;
    }
    auto l = static_cast<float>(sprite.Rect.Left), t = static_cast<float>(sprite.Rect.Top);
    auto w = static_cast<float>(sprite.Rect.Width()), h = static_cast<float>(sprite.Rect.Height());
    device->DrawImage(*sprite.Picture, {l, t, 0}, params, {0, h, 0}, {w, 0, 0}, {1, 1});
  }
  // Without any panel sprite, or when capturing, the bands go on top of all sprites.
  if (!backgroundDrawn) DrawBackground(drawer);
  if (device && !Capturing) fWindowDialog.Draw(*device);
}

void TThirdSlide::FrameDone(TObjectDrawer& drawer) {
  // Must run after each drawn frame, or IsChanged keeps reporting the last change.
  fChanged = false;
  fWindowDialog.FrameDone();
  for (TDialogEntry& entry : fDialogs) entry.Dialog->FrameDone(drawer);
}

// --- dialogs

void TThirdSlide::StartFade(int32_t index, bool closing) {
  fFading = index;
  fClosing = closing;
  // -1 defers the fade clock to the first Update after the dialog has been drawn.
  fFadeStart = fFadeEnd = -1;
  // The start value for the threshold check in UpdateDialogFade.
  fDialogOpacity = fDialogs[static_cast<size_t>(index)].Dialog->GetOpacityScale();
  fChanged = true;
}

void TThirdSlide::OpenDialog(TRef<TVivDialog> dialog) {
  // Requests are ignored while a dialog is fading out.
  if (!dialog || fClosing) return;
  for (size_t i = 0; i < fDialogs.size(); ++i) {
    if (fDialogs[i].Dialog->Name == dialog->Name) {
      // Asking again for an open dialog closes it.
      StartFade(static_cast<int32_t>(i), true);
      return;
    }
  }
  // New dialogs go on top (at the end) and are marked not yet drawn.
  fDialogs.push_back({std::move(dialog), false});
  StartFade(static_cast<int32_t>(fDialogs.size()) - 1, false);
}

void TThirdSlide::CloseDialog(int32_t index) {
  if (fClosing || fDialogs.empty()) return;
  // An index out of range closes the topmost dialog.
  if (index < 0 || index >= static_cast<int32_t>(fDialogs.size()))
    index = static_cast<int32_t>(fDialogs.size()) - 1;
  StartFade(index, true);
}

// Removes at once, without a fade. fFading is shifted so it keeps pointing at the same dialog; if
// the removed dialog was the one fading, that fade is dropped.
void TThirdSlide::RemoveDialog(TVivDialog& dialog) {
  auto it = std::find_if(fDialogs.begin(), fDialogs.end(),
                         [&](const TDialogEntry& e) { return e.Dialog.Get() == &dialog; });
  VIV_ASSERT(it != fDialogs.end(), "Dialog not in the overlay");
  auto index = static_cast<int32_t>(it - fDialogs.begin());
  // Moved out before the erase so the dialog stays alive until the function returns.
  TRef<TVivDialog> gone = std::move(it->Dialog);
  fDialogs.erase(it);
  if (fFading == index) {
    fFading = -1;
    fClosing = false;
  } else if (fFading > index) {
    --fFading;
  }
  fChanged = true;
}

void TThirdSlide::ClosePausingDialogs() {
  // Pointers are collected first, because RemoveDialog erases entries during the loop.
  std::vector<TVivDialog*> pausing;
  for (const TDialogEntry& entry : fDialogs)
    if (entry.Dialog->Pause) pausing.push_back(entry.Dialog.Get());
  if (pausing.empty()) return;
  // All but the topmost go at once; that one fades out.
  for (size_t i = 0; i + 1 < pausing.size(); ++i) RemoveDialog(*pausing[i]);
  // The topmost dialog's index is looked up again, since the removals shifted it.
  for (size_t i = 0; i < fDialogs.size(); ++i)
    if (fDialogs[i].Dialog.Get() == pausing.back()) CloseDialog(static_cast<int32_t>(i));
}

bool TThirdSlide::HoldsPlayback() const {
  return std::any_of(fDialogs.begin(), fDialogs.end(),
                     [](const TDialogEntry& e) { return e.Dialog->Pause; });
}

// --- input

TThirdSlide::THit TThirdSlide::HitTest(int32_t x, int32_t y, int buttonState, int button,
                                       TMouseEvent event) {
  // Dialogs are tried from the topmost down; the first that reports an object takes the event, and
  // the panel does not see it.
  THit hit;
  TPointF point{static_cast<float>(x), static_cast<float>(y)};
  for (size_t i = fDialogs.size(); i-- > 0;) {
    TMouseResult result = fDialogs[i].Dialog->MouseEvent(point, buttonState, button, event);
    if (result.Object) {
      hit.Consumed = true;
      hit.Object = result.Object;
      hit.Action = result.Action;
      return hit;
    }
  }
  // Reset on every event; events the panel ignores leave it false.
  fPointerOverPanel = false;
  bool panelEvent =
      event == TMouseEvent::Move || event == TMouseEvent::Press || event == TMouseEvent::Release;
  if (!fPanel.Enabled || !panelEvent) return hit;
  // Only moves feed the idle detector; presses and releases do not show the bar.
  if (event == TMouseEvent::Move) fDetector.Move(x, y, Now());
  // A bar faded out is not there: the show gets the clicks where it was.
  bool inSight = fPanelOpacity > 0;
  for (int32_t index : fPanelSprites) {
    if (index < 0 || !inSight) continue;
    const TPixelRect& r = fSprites[static_cast<size_t>(index)].Rect;
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) hit.OverPanel = true;
  }
  // A press on the bar holds the pointer until its release, wherever that
  // lands: a drag begun on the bar is the bar's, not the show's. (A release
  // lost outside the window ends the hold at the next press.)
  bool held = fPanelHolds && event != TMouseEvent::Press;
  // A press sets the hold only when it lands on the bar.
  if (event == TMouseEvent::Press) fPanelHolds = hit.OverPanel;
  if (event == TMouseEvent::Release) fPanelHolds = false;
  if (held) hit.OverPanel = true;
  hit.Consumed = fPointerOverPanel = hit.OverPanel;
  // Panel coordinates are taken relative to the first panel sprite.
  if (fNavPanel && fPanelSprites[0] >= 0) {
    const TPixelRect& r = fSprites[static_cast<size_t>(fPanelSprites[0])].Rect;
    if (inSight || held) {
      // A held pointer still reaches the panel, but a button counts only while the bar is in
      // sight.
      hit.OverButton = fNavPanel->Mouse(event, x - r.Left, y - r.Top) && inSight;
      // The command is taken on every event, so a click made while the bar is faded out is dropped
      // rather than kept for later.
      if (auto command = fNavPanel->TakeCommand(); command && inSight) hit.Action = command;
    } else {
      // Only its hover ends; nothing is pressed on a bar out of sight.
      fNavPanel->Mouse(TMouseEvent::Move, kFarOutside, kFarOutside);
    }
  }
  return hit;
}

}  // namespace viv

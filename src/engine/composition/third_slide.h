// The overlay drawn above the slides: dialogs (help and custom dialogs, with
// their fades), the logo, the navigation panel's pictures with their fades,
// and the background outside the slide area.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "container/picture_store.h"
#include "engine/composition/anchor_placement.h"
#include "engine/composition/overlay_panel.h"
#include "engine/composition/window_dialog_layer.h"
#include "engine/loading/slide_producer.h"
#include "model/objects/viv_slide.h"
#include "render/textures/colour_lookup_texture.h"

namespace viv {

// Counts a pointer move only past 5 pixels (horizontal plus vertical) from the
// last counted position; idle once the interval has passed without one.
class TMouseMoveDetector {
 public:
  static constexpr int32_t kMinMove = 5;

  explicit TMouseMoveDetector(double idleInterval = 0) : fInterval(idleInterval) {}
  // True when the move counts (and becomes the new reference position).
  bool Move(int32_t x, int32_t y, double now);
  // Counts as a move now (the pointer rests on something that keeps it awake).
  void Touch(double now) { fLastMove = now; }
  bool Idle(double now) const { return now - fLastMove > fInterval; }
  // Idle at any time after this one without a move.
  double IdleAfter() const { return fLastMove + fInterval; }

 private:
  double fInterval;
  double fLastMove = -1e300;  // starts idle
  bool fHasPosition = false;
  int32_t fX = 0, fY = 0;
};

struct TOverlaySprite {
  TRef<TPictureStore> Picture;
  TPixelRect Rect;  // window pixels
  float Opacity = 100;
  TRef<TColorLookupTexture> Lookup;  // the logo's colour conversion
};

struct TNavPanelOptions {
  bool Enabled = false;  // "opt_fcp"
  std::string IniFile;
  bool ShowBackground = false;
  int32_t Hue = 0;
  double ViewScale = 10;  // percent of the area width
  bool UseVideoScale = false;
  double Offset = 0;
  TAnchor Anchor = TAnchor::Centre;
  std::vector<std::string> Buttons;
  bool HideNavBar = false;
  double HideInterval = 0;                  // seconds
  double HideFadeOut = 1000, FadeIn = 500;  // ms
  bool InWindow = true;  // "opt_nav_wndbottom": placed in the whole window, else in the slide area
  bool VideoExit = true;
};
TNavPanelOptions ReadNavPanelOptions(const TIniSection* main);

class TThirdSlide : public TDrawItem {
 public:
  static constexpr double kDialogFade = 200;  // ms

  struct TCallbacks {
    std::function<void(double volume)> SetVolume;
    std::function<void(int32_t position)> GoToPosition;
    std::function<bool()> IsPlaying;
    std::function<double()> Volume;
  };
  struct THit {
    bool Consumed = false;
    bool OverPanel = false;
    bool OverButton = false;       // one of the panel's buttons
    TVivObject* Object = nullptr;  // a dialog's object under the pointer
    std::optional<TVivActionInfo> Action;
  };

  // From the show's [Main] keys: the logo and the navigation panel's options.
  // outputWidth and outputHeight are the window's size.
  TThirdSlide(TSlideProducer& producer, int32_t outputWidth, int32_t outputHeight,
              TCallbacks callbacks = {});

  // The millisecond clock fades run on; tests set their own.
  std::function<double()> Clock;

  // --- per frame
  void Update(double showTime);
  // How long (ms) until Update may change the overlay on its own: 0 while a
  // fade runs, infinity when only input or a new picture can change it.
  double NextUpdateIn() const;
  bool IsChanged() const override;
  void Draw(TObjectDrawer& drawer) override;
  void FrameDone(TObjectDrawer& drawer) override;
  // While capturing the panel is left out.
  bool Capturing = false;
  uint32_t BackgroundColour = 0xFF000000;

  // --- dialogs
  void OpenDialog(TRef<TVivDialog> dialog);
  // index -1 (or out of range): the topmost.
  void CloseDialog(int32_t index = -1);
  void RemoveDialog(TVivDialog& dialog);
  void ClosePausingDialogs();
  bool HoldsPlayback() const;
  size_t DialogCount() const { return fDialogs.size(); }
  TVivDialog& Dialog(size_t index) const { return *fDialogs[index].Dialog; }
  bool Closing() const { return fClosing; }
  // The window's own dialog, drawn above all else (none: gone).
  void SetWindowDialog(TRef<TBitmap> picture, const TPixelRect& place) {
    fWindowDialog.Set(std::move(picture), place);
  }
  const TWindowDialogLayer& WindowDialog() const { return fWindowDialog; }

  // --- input: dialogs from the topmost down, then the panel (moves, presses
  // and releases; the other events reach only the dialogs).
  THit HitTest(int32_t x, int32_t y, int buttonState, int button, TMouseEvent event);

  // --- sprites
  const std::vector<TOverlaySprite>& Sprites() const { return fSprites; }
  int32_t LogoIndex() const { return fLogo; }
  // The panel reports its two pictures; they are placed at the panel's anchor.
  void SetPanelPictures(TRef<TPictureStore> first, TRef<TPictureStore> second);
  const TNavPanelOptions& PanelOptions() const { return fPanel; }
  float PanelOpacity() const { return fPanelOpacity; }
  bool PanelHidden() const { return fPanelHidden; }
  const TPixelRect& SlideArea() const { return fArea; }
  const TPixelRect& WindowRect() const { return fWindow; }
  double AspectCorrection() const { return fAspectCorrection; }
  const TCallbacks& Callbacks() const { return fCallbacks; }

 private:
  struct TDialogEntry {
    TRef<TVivDialog> Dialog;
    bool Drawn = false;
  };
  double Now() const;
  void LoadLogo(TSlideProducer& producer, const TIniSection& main);
  void UpdateDialogFade();
  void UpdatePanelFade();
  void MakeNavPanel(TSlideProducer& producer);
  void StartFade(int32_t index, bool closing);
  void DrawBackground(TObjectDrawer& drawer) const;
  bool IsPanelSprite(size_t index) const {
    return static_cast<int32_t>(index) == fPanelSprites[0] ||
           static_cast<int32_t>(index) == fPanelSprites[1];
  }

  TCallbacks fCallbacks;
  std::vector<TDialogEntry> fDialogs;
  TWindowDialogLayer fWindowDialog;
  std::vector<TOverlaySprite> fSprites;
  int32_t fLogo = -1;
  int32_t fPanelSprites[2] = {-1, -1};
  TPixelRect fArea, fWindow;
  double fAspectCorrection = 1;
  // Dialog fade: which dialog, opening or closing, and when (-1: not started).
  int32_t fFading = -1;
  bool fClosing = false;
  double fFadeStart = -1, fFadeEnd = -1;
  float fDialogOpacity = 0;
  // Panel fade.
  TNavPanelOptions fPanel;
  TRef<TOverlayPanel> fNavPanel;  // made by the installed maker
  TMouseMoveDetector fDetector;
  bool fPanelHidden = false;
  double fPanelFadeStart = 0, fPanelFadeEnd = 0;
  float fPanelOpacity = 100;
  bool fPointerOverPanel = false;
  bool fPanelHolds = false;  // a press on the bar waits for its release
  bool fChanged = true;
};

}  // namespace viv

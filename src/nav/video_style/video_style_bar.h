// The video-style navigation bar: a player-like row of backward, play/pause,
// forward and exit buttons, a track whose slider stands for the show time,
// the time digits, a sound button and a volume track. Dragging on the track
// seeks, dragging on the volume track sets the master volume; the show is
// read and moved through the setup's TNavShowLink.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "nav/nav_bar.h"
#include "nav/video_style/video_bar_description.h"
#include "nav/video_style/video_bar_layout.h"

namespace viv {

class TVideoStyleBar : public TNavBar {
 public:
  // Reads the description and loads the textures (hue-shifted). folder must
  // end with a path delimiter, else the assertion "Path delimiter nof found!".
  void Load(const TIniFile& description, const std::string& folder, TBmpCache& cache,
            const TNavBarSetup& setup) override;
  // Backward and forward; play, exit and sound are the bar's own areas.
  std::vector<TNavCommand> OfferedCommands() const override;
  void SetButtons(const std::vector<TNavCommand>& buttons) override;
  double RecommendedScale() const override { return fDescription.DefaultScale; }
  void SetScale(double scale) override;
  void SetLength(int32_t length) override;
  int32_t Width() const override { return fWidth; }
  int32_t Height() const override { return fHeight; }
  bool NeedsRedraw() const override;
  void Draw(TBitmap& target, int32_t left, int32_t top, float opacity) override;
  TNavMouseResult Mouse(TNavMouseEvent event, int32_t x, int32_t y) override;
  bool OverButton(int32_t x, int32_t y) const override;

  // --- for tests: the layout in bar pixels and what each part shows
  const TVideoBarLayout& Layout() const { return fLayout; }
  const TVideoBarDescription& Description() const { return fDescription; }
  double Scale() const { return fScale; }
  // The time the slider and the digits show: the dragged one while dragging.
  double ShownTime() const;
  std::string TimeText() const { return VideoBarTimeText(ShownTime(), ShowLength()); }
  double Volume() const;
  TVideoBarArea Hover() const { return fHover; }
  // Which picture of the button strips an area shows, and from which strip
  // (0 normal, 1 hover, 2 click).
  TVideoBarPicture PictureOf(TVideoBarArea area) const;
  int32_t StateOf(TVideoBarArea area) const;
  // The bar as Draw puts it down, on transparent black.
  TRef<TBitmap> Compose() const;

 private:
  // What a frame shows; a redraw is due when it changes.
  struct TShown {
    std::string Text;
    int32_t Slider = 0, VolumeSlider = 0;  // pixel columns of the sliders' centres
    bool Playing = false, Muted = false;
    TVideoBarArea Hover = TVideoBarArea::None, Pressed = TVideoBarArea::None;
    bool operator==(const TShown&) const = default;
  };
  // A texture cut in three along its width: its ends keep their width times
  // the scale, the middle stretches.
  struct TThreeParts {
    std::array<TRef<TBitmap>, 3> Parts;
    std::array<int32_t, 2> Ends{};  // texture pixels of the left and right end
  };

  void LayOut();
  TShown Shown() const;
  double ShowLength() const;
  bool Playing() const;
  TVideoBarArea AreaAt(int32_t x, int32_t y) const;
  TNavCommand Click(TVideoBarArea area);
  void DragTrack(int32_t x);
  void DragVolume(int32_t x);
  void ChangeVolume(double volume);
  void LoadTextures(const std::string& folder, TBmpCache& cache);
  void DrawThreeParts(TBitmap& canvas, const TThreeParts& texture, const TRectF& place) const;
  void DrawSlider(TBitmap& canvas, const TRectF& track, int32_t centre) const;
  void DrawDigits(TBitmap& canvas, const std::string& text) const;

  TVideoBarDescription fDescription;
  TNavBarSetup fSetup;
  TThreeParts fBack, fLine;
  TRef<TBitmap> fSlider;
  // The button strips' pictures by state (normal, hover, click) and picture.
  std::array<std::array<TRef<TBitmap>, 7>, 3> fButtons;
  std::array<TRef<TBitmap>, 11> fGlyphs;
  bool fOwnGlyphs = false;  // drawn by the bar at the digits' size on screen
  bool fBackward = false, fForward = false;
  double fScale = 1;
  int32_t fWidth = 0, fHeight = 0;
  TVideoBarLayout fLayout;
  double fLaidOutLength = 0;  // the show length the digits were laid out for

  TVideoBarArea fHover = TVideoBarArea::None, fPressed = TVideoBarArea::None;
  double fDragTime = -1;  // where the slider was dragged to (-1: not dragging)
  double fVolumeBeforeMute = 1;
  double fOwnVolume = 1;  // without a link to the show's volume
  TShown fDrawn;
  bool fEverDrawn = false;
};

}  // namespace viv

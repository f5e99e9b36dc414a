// The grid-style navigation bar: a frame of ColsCount x RowsCount texture
// cells with a row of buttons in one of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "nav/bar_canvas.h"
#include "nav/nav_bar.h"

namespace viv {

// Values split at commas outside double quotes, each trimmed.
std::vector<std::string> SplitNavValues(std::string_view value);
// Four numbers (non-numbers read as 0); raises ENavBarError with the count otherwise.
TNavRect ParseNavRect(std::string_view value);

enum class TNavButtonState : uint8_t { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

class TGridNavBar : public TNavBar {
 public:
  void Load(const TIniFile& description, const std::string& folder, TBmpCache& cache,
            const TNavBarSetup& setup) override;
  std::vector<TNavCommand> OfferedCommands() const override { return fOffered; }
  void SetButtons(const std::vector<TNavCommand>& buttons) override;
  double RecommendedScale() const override { return fRecommendedScale; }
  void SetScale(double scale) override;
  void SetLength(int32_t length) override;
  int32_t Width() const override { return fWidth; }
  int32_t Height() const override { return fHeight; }
  bool NeedsRedraw() const override;
  void Draw(TBitmap& target, int32_t left, int32_t top, float opacity) override;
  TNavMouseResult Mouse(TNavMouseEvent event, int32_t x, int32_t y) override;
  bool OverButton(int32_t x, int32_t y) const override { return ButtonAt(x, y) >= 0; }

  // --- for tests: the layout at the textures' own pixels, and on screen
  int32_t NaturalWidth() const { return fNaturalWidth; }
  int32_t NaturalHeight() const { return fNaturalHeight; }
  size_t ButtonCount() const { return fShown.size(); }
  TNavCommand ButtonCommand(size_t index) const { return fButtons[fShown[index].Button].Command; }
  // The button's place in bar pixels (scaled).
  TNavRect ButtonRect(size_t index) const;
  TNavButtonState ButtonState(size_t index) const;
  // The bar at its own pixels in its current state.
  TRef<TBitmap> Compose() const;

 private:
  struct TCell {
    bool Repeat = false;
    TNavRect Bounds;
    TRef<TBitmap> Texture;
  };
  struct TStateLook {
    TRef<TBitmap> Texture;      // with the hue shift
    TRef<TBitmap> PlayTexture;  // shown while the show plays (may be none)
    TNavRect Bounds;
  };
  struct TButton {
    TNavCommand Command = TNavCommand::None;
    std::array<TStateLook, 4> Looks;  // by TNavButtonState
    std::array<TStateLook, 4> Backs;  // background behind the button
  };
  struct TLayout {
    int32_t ShiftPressed = 0, Left = 0, Top = 0, Space = 0;
    bool GrayNormal = false, GrayDisabled = false;
  };
  struct TShown {
    size_t Button = 0;
    TLayout Layout;
    TNavRect Place;  // natural pixels
  };

  void LoadCells(const TIniFile& description, const std::string& folder, TBmpCache& cache);
  void LoadButtons(const TIniFile& description, const std::string& folder, TBmpCache& cache);
  void Arrange();
  int32_t ButtonAt(int32_t x, int32_t y) const;
  bool ShowPlaying() const;
  // Whether the shown button's command would move the show now; those that
  // cannot are drawn disabled.
  bool CanAct(size_t index) const;
  std::vector<bool> ActingButtons() const;
  void DrawLook(TBitmap& canvas, const TStateLook& look, bool playing, const TNavRect& place,
                bool grey) const;

  TNavBarSetup fSetup;
  double fRecommendedScale = 8;
  int32_t fCols = 0, fRows = 0;
  int32_t fButtonCol = 0, fButtonRow = 0;
  int32_t fLeftOffset = 0, fTopOffset = 0, fRightOffset = 0, fBottomOffset = 0;
  std::vector<TCell> fCells;  // row by row
  std::vector<TNavCommand> fOffered;
  std::vector<TButton> fButtons;
  std::vector<TLayout> fLayouts;  // [ObjectN] sections in order
  std::vector<TShown> fShown;
  std::vector<int32_t> fColWidths, fRowHeights;
  int32_t fNaturalWidth = 0, fNaturalHeight = 0;
  double fScale = 1;
  int32_t fWidth = 0, fHeight = 0;
  int32_t fHover = -1, fPressed = -1;
  // What the last Draw showed, to tell when to draw again.
  int32_t fDrawnHover = -2, fDrawnPressed = -2;
  bool fDrawnPlaying = false;
  std::vector<bool> fDrawnActing;
};

}  // namespace viv

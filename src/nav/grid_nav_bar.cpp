/*
 * Builds a navigation bar from an INI description: a grid of background cells and command buttons
 * with four state looks each. Load reads the grid, cells and buttons, then Arrange lays the shown
 * buttons in a row inside one cell, sizes columns and rows, and SetScale derives the pixel size.
 * SetButtons chooses the shown buttons and rearranges. Mouse tracks hover and press indices.
 * NeedsRedraw compares them, the playing flag and the enabled states with what the last Draw
 * recorded. Draw composes the bar at natural size and blends it scaled onto the target.
 */
#include "nav/grid_nav_bar.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "nav/bmp_cache.h"
#include "nav/texture_tint.h"
#include "project/value_syntax.h"

namespace viv {
namespace {

// A description may ask for anything; a bar larger than this is cut to it.
constexpr int32_t kMaxGridSide = 16;  // cells per row or column
// Natural sizes and offsets are in unscaled pixels; the scaled side limit caps the drawn bar.
constexpr int32_t kMaxNaturalSide = 2048;
constexpr int32_t kMaxScaledSide = 4096;
constexpr double kMinScale = 0.01;
constexpr std::string_view kActionPrefix = "action-";
// This order must match TNavButtonState, since Compose indexes looks by the state cast to a
// number.
constexpr const char* kStateNames[4] = {"Normal", "Hover", "Pressed", "Disabled"};

// Only spaces and tabs are trimmed, and an all-blank text gives empty.
std::string_view Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Clamping happens in 64 bits before narrowing, so out-of-range values become the limits instead
// of wrapping.
int32_t Bounded(int64_t value, int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

// Sizes in a rectangle are never negative nor past the largest bar.
TNavRect Sane(TNavRect r) {
  r.W = Bounded(r.W, 0, kMaxNaturalSide);
  r.H = Bounded(r.H, 0, kMaxNaturalSide);
  return r;
}

TNavRect WholeTexture(const TRef<TBitmap>& texture) {
  return texture ? TNavRect{0, 0, texture->Width(), texture->Height()} : TNavRect{};
}

}  // namespace

// Commas inside double quotes do not split, and the quotes stay in the field. Blank input gives no
// fields; "a,,b" gives three, the middle one empty.
std::vector<std::string> SplitNavValues(std::string_view value) {
  std::vector<std::string> fields;
  if (Trimmed(value).empty()) return fields;
  std::string field;
  bool quoted = false;
  for (char c : value) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      fields.emplace_back(Trimmed(field));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.emplace_back(Trimmed(field));
  return fields;
}

TNavRect ParseNavRect(std::string_view value) {
  std::vector<std::string> fields = SplitNavValues(value);
  // Exactly four fields are required. Fields that are not numbers become 0, and Sane caps the
  // sizes: "0,0,-5,9999" gives {0, 0, 0, 2048}.
  if (fields.size() != 4)
    throw ENavBarError(
        "Bounds should contains 4 values. For example: BtnTextureNormalBounds=0,0,20,20. But VIV "
        "found only " +
        std::to_string(fields.size()) + " values.");
  int32_t n[4];
  for (int i = 0; i < 4; ++i) n[i] = ParseInt32(fields[static_cast<size_t>(i)]).value_or(0);
  return Sane({n[0], n[1], n[2], n[3]});
}

void TGridNavBar::Load(const TIniFile& description, const std::string& folder, TBmpCache& cache,
                       const TNavBarSetup& setup) {
  fSetup = setup;
  fRecommendedScale = description.ReadReal("Common", "RecommendedScale", 8);
  // Each side is capped at 16 cells, and a missing key gives an empty grid.
  fCols = Bounded(description.ReadInteger("Common", "ColsCount", 0), 0, kMaxGridSide);
  fRows = Bounded(description.ReadInteger("Common", "RowsCount", 0), 0, kMaxGridSide);
  // Cells and buttons must be read before Arrange, which sizes the grid from their bounds.
  LoadCells(description, folder, cache);
  LoadButtons(description, folder, cache);
  Arrange();
}

void TGridNavBar::LoadCells(const TIniFile& description, const std::string& folder,
                            TBmpCache& cache) {
  std::string cell = description.ReadText("CellWithObjects", "Cell");
  std::vector<std::string> place = SplitNavValues(cell);
  if (place.size() != 2) throw ENavBarError("Incorrect number of parameters in field \"Cell\"");
  // These are not bounded here; Arrange checks whether the cell lies inside the grid.
  fButtonCol = ParseInt32(place[0]).value_or(0);
  fButtonRow = ParseInt32(place[1]).value_or(0);
  auto offset = [&](std::string_view key) {
    return Bounded(description.ReadInteger("CellWithObjects", key, 0), 0, kMaxNaturalSide);
  };
  fLeftOffset = offset("LeftOffset");
  fTopOffset = offset("TopOffset");
  fRightOffset = offset("RightOffset");
  fBottomOffset = offset("BottomOffset");

  // Cells are stored row by row at row × fCols + col; a cell without a section keeps a default
  // TCell.
  fCells.assign(static_cast<size_t>(fCols) * static_cast<size_t>(fRows), TCell{});
  for (int32_t row = 0; row < fRows; ++row) {
    for (int32_t col = 0; col < fCols; ++col) {
      std::string name = "Cell(" + std::to_string(col) + ":" + std::to_string(row) + ")";
      TIniSection* section = description.FindSection(name);
      if (!section) continue;
      TCell& c = fCells[static_cast<size_t>(row * fCols + col)];
      c.Repeat = SameText(Trimmed(section->ReadText("TextureType")), "repeat");
      std::string file = section->ReadText("flnm_Texture");
      // The folder is joined to the file name as it stands.
      if (!file.empty()) c.Texture = HueShifted(cache.Get(folder + file), fSetup.Hue);
      // Bounds default to the whole texture, or stay empty without one, until an explicit Bounds
      // item replaces them.
      c.Bounds = WholeTexture(c.Texture);
      if (section->FindItem("Bounds")) {
        std::vector<std::string> values = SplitNavValues(section->ReadText("Bounds"));
        // The count is checked here so that the error names the cell.
        if (values.size() != 4)
          throw ENavBarError("Incorrect number of parameters in field \"Bounds\" in [" + name +
                             "]");
        c.Bounds = ParseNavRect(section->ReadText("Bounds"));
      }
    }
  }
}

void TGridNavBar::LoadButtons(const TIniFile& description, const std::string& folder,
                              TBmpCache& cache) {
  // Layouts are numbered from 1; a missing ObjectN is skipped, so later layouts move up a place.
  int32_t count = Bounded(description.ReadInteger("Objects", "Count", 0), 0, kMaxGridSide);
  for (int32_t n = 1; n <= count; ++n) {
    TIniSection* section = description.FindSection("Object" + std::to_string(n));
    if (!section) continue;
    TLayout layout;
    auto value = [&](std::string_view key) {
      return Bounded(section->ReadInteger(key, 0), -kMaxNaturalSide, kMaxNaturalSide);
    };
    layout.ShiftPressed = value("ShiftPressed");
    layout.Left = value("Left");
    layout.Top = value("Top");
    layout.Space = value("Space");
    layout.GrayNormal = section->ReadBool("GrayNormal", false);
    layout.GrayDisabled = section->ReadBool("GrayDisabled", false);
    fLayouts.push_back(layout);
  }

  // Every section whose name starts with the action prefix defines a button. Its Action item names
  // the command; without one, the rest of the section name does.
  for (size_t s = 0; s < description.SectionCount(); ++s) {
    TIniSection& section = description.Section(s);
    if (!StartsWithText(section.Name(), kActionPrefix)) continue;
    std::string named = section.ReadText("Action");
    TNavCommand command =
        NavCommandFromName(named.empty() ? section.Name().substr(kActionPrefix.size()) : named);
    // Unknown commands are dropped, and for a repeated command only the first section counts.
    if (command == TNavCommand::None) continue;
    if (std::find(fOffered.begin(), fOffered.end(), command) != fOffered.end()) continue;
    fOffered.push_back(command);

    TButton button;
    button.Command = command;
    // Each state without a file or rectangle of its own takes the normal one's.
    auto readLooks = [&](std::string_view part, std::array<TStateLook, 4>& looks) {
      std::string normalFile;
      for (int state = 0; state < 4; ++state) {
        std::string key = std::string(part) + kStateNames[state];
        std::string file = section.ReadText("flnm_" + key);
        if (state == 0) normalFile = file;
        if (file.empty()) file = normalFile;
        // A Play texture replaces the plain one while the show plays.
        std::string playFile = section.ReadText("flnm_" + key + "Play");
        TStateLook& look = looks[static_cast<size_t>(state)];
        if (!file.empty()) look.Texture = HueShifted(cache.Get(folder + file), fSetup.Hue);
        if (!playFile.empty())
          look.PlayTexture = HueShifted(cache.Get(folder + playFile), fSetup.Hue);
        // Bounds come from the explicit item, else from the normal state's bounds, else from the
        // normal texture; state 0 is read first, so looks[0] is ready.
        if (section.FindItem(key + "Bounds"))
          look.Bounds = ParseNavRect(section.ReadText(key + "Bounds"));
        else if (state > 0)
          look.Bounds = looks[0].Bounds;
        else
          look.Bounds = Sane(WholeTexture(look.Texture));
      }
    };
    readLooks("BtnTexture", button.Looks);
    readLooks("BgTexture", button.Backs);
    fButtons.push_back(std::move(button));
  }
}

void TGridNavBar::SetButtons(const std::vector<TNavCommand>& buttons) {
  fShown.clear();
  for (TNavCommand command : buttons) {
    // Because fOffered keeps commands unique, each requested command adds at most one button;
    // repeating a command shows it twice.
    for (size_t b = 0; b < fButtons.size(); ++b) {
      if (fButtons[b].Command != command) continue;
      TShown shown;
      shown.Button = b;
      fShown.push_back(shown);
    }
  }
  // Old indices may point at other or missing buttons, so they are reset.
  fHover = fPressed = -1;
  Arrange();
}

void TGridNavBar::Arrange() {
  // The buttons in a row inside the cell's offsets; the nth shown button takes
  // the nth [ObjectN] layout, the last one standing for any further buttons.
  int64_t x = fLeftOffset, right = fLeftOffset, bottom = fTopOffset;
  for (size_t i = 0; i < fShown.size(); ++i) {
    TShown& shown = fShown[i];
    // With two layouts and four buttons, the buttons take layouts 0, 1, 1, 1; without layouts each
    // keeps a default one.
    if (!fLayouts.empty()) shown.Layout = fLayouts[std::min(i, fLayouts.size() - 1)];
    const TNavRect& normal = fButtons[shown.Button].Looks[0].Bounds;
    x += shown.Layout.Left;
    int64_t y = int64_t{fTopOffset} + shown.Layout.Top;
    shown.Place = {Bounded(x, -kMaxNaturalSide, kMaxNaturalSide),
                   Bounded(y, -kMaxNaturalSide, kMaxNaturalSide), normal.W, normal.H};
    right = std::max(right, x + normal.W);
    // The pressed shift is included so a pressed look still fits.
    bottom = std::max(bottom, y + normal.H + std::max(shown.Layout.ShiftPressed, 0));
    // For example, with left offset 4, Left 2, width 20 and Space 3, the first button sits at 6
    // and the next at 31.
    x += normal.W + shown.Layout.Space;
  }
  int64_t contentWidth = right + fRightOffset, contentHeight = bottom + fBottomOffset;

  // Each column as wide as its widest cell, each row as high as its highest;
  // the buttons' column and row grow to hold them.
  fColWidths.assign(static_cast<size_t>(fCols), 0);
  fRowHeights.assign(static_cast<size_t>(fRows), 0);
  for (int32_t row = 0; row < fRows; ++row) {
    for (int32_t col = 0; col < fCols; ++col) {
      const TCell& c = fCells[static_cast<size_t>(row * fCols + col)];
      fColWidths[static_cast<size_t>(col)] =
          std::max(fColWidths[static_cast<size_t>(col)], c.Bounds.W);
      fRowHeights[static_cast<size_t>(row)] =
          std::max(fRowHeights[static_cast<size_t>(row)], c.Bounds.H);
    }
  }
  int64_t cellLeft = 0, cellTop = 0;
  // Buttons outside the grid are placed from the bar's top left, and the bar grows to hold them.
  bool inGrid = fButtonCol >= 0 && fButtonCol < fCols && fButtonRow >= 0 && fButtonRow < fRows;
  if (inGrid) {
    auto& width = fColWidths[static_cast<size_t>(fButtonCol)];
    auto& height = fRowHeights[static_cast<size_t>(fButtonRow)];
    width = Bounded(std::max<int64_t>(width, contentWidth), 0, kMaxNaturalSide);
    height = Bounded(std::max<int64_t>(height, contentHeight), 0, kMaxNaturalSide);
    // The cell's origin is summed after widening, from the earlier columns and rows.
    for (int32_t col = 0; col < fButtonCol; ++col) cellLeft += fColWidths[static_cast<size_t>(col)];
    for (int32_t row = 0; row < fButtonRow; ++row) cellTop += fRowHeights[static_cast<size_t>(row)];
  }
  int64_t width = 0, height = 0;
  for (int32_t w : fColWidths) width += w;
  for (int32_t h : fRowHeights) height += h;
  if (!inGrid) {
    width = std::max(width, contentWidth);
    height = std::max(height, contentHeight);
  }
  fNaturalWidth = Bounded(width, 0, kMaxNaturalSide);
  fNaturalHeight = Bounded(height, 0, kMaxNaturalSide);
  for (TShown& shown : fShown) {
    shown.Place.X = Bounded(shown.Place.X + cellLeft, -kMaxNaturalSide, kMaxNaturalSide);
    shown.Place.Y = Bounded(shown.Place.Y + cellTop, -kMaxNaturalSide, kMaxNaturalSide);
  }
  // This keeps the requested scale but re-derives the pixel size for the new natural size.
  SetScale(fScale);
}

void TGridNavBar::SetScale(double scale) {
  // Neither scaled side may pass 4096, and the floor of 1 avoids dividing by zero; a natural 512
  // allows scale 8.
  double largest =
      static_cast<double>(kMaxScaledSide) / std::max({fNaturalWidth, fNaturalHeight, int32_t{1}});
  fScale = std::isfinite(scale) ? std::clamp(scale, kMinScale, largest) : 1;
  fWidth = static_cast<int32_t>(std::lround(fNaturalWidth * fScale));
  fHeight = static_cast<int32_t>(std::lround(fNaturalHeight * fScale));
}

void TGridNavBar::SetLength(int32_t length) {
  // A length of 0 gives the smallest scale, 0.01.
  SetScale(fNaturalWidth > 0 ? static_cast<double>(length) / fNaturalWidth : 1);
}

TNavRect TGridNavBar::ButtonRect(size_t index) const {
  const TNavRect& p = fShown[index].Place;
  // Edges are rounded separately so neighbours share edges; at scale 1.5, X 3 and W 5 give left 5
  // and width 7.
  auto scaled = [&](int32_t v) { return static_cast<int32_t>(std::lround(v * fScale)); };
  int32_t left = scaled(p.X), top = scaled(p.Y);
  return {left, top, scaled(p.X + p.W) - left, scaled(p.Y + p.H) - top};
}

TNavButtonState TGridNavBar::ButtonState(size_t index) const {
  if (!CanAct(index)) return TNavButtonState::Disabled;
  auto i = static_cast<int32_t>(index);
  // A press shows only while the pointer stays on that button; any held press hides hover.
  if (fPressed == i && fHover == i) return TNavButtonState::Pressed;
  if (fHover == i && fPressed < 0) return TNavButtonState::Hover;
  return TNavButtonState::Normal;
}

// The coordinates are in scaled bar pixels, and the first match in shown order wins.
int32_t TGridNavBar::ButtonAt(int32_t x, int32_t y) const {
  for (size_t i = 0; i < fShown.size(); ++i)
    if (ButtonRect(i).Contains(x, y)) return static_cast<int32_t>(i);
  return -1;
}

bool TGridNavBar::ShowPlaying() const { return fSetup.Show.IsPlaying && fSetup.Show.IsPlaying(); }

bool TGridNavBar::CanAct(size_t index) const {
  // Without a callback every button can act.
  return !fSetup.Show.CanAct || fSetup.Show.CanAct(ButtonCommand(index));
}

std::vector<bool> TGridNavBar::ActingButtons() const {
  std::vector<bool> acting(fShown.size());
  for (size_t i = 0; i < fShown.size(); ++i) acting[i] = CanAct(i);
  return acting;
}

bool TGridNavBar::NeedsRedraw() const {
  return fHover != fDrawnHover || fPressed != fDrawnPressed || ShowPlaying() != fDrawnPlaying ||
         ActingButtons() != fDrawnActing;
}

void TGridNavBar::DrawLook(TBitmap& canvas, const TStateLook& look, bool playing,
                           const TNavRect& place, bool grey) const {
  const TRef<TBitmap>& texture = playing && look.PlayTexture ? look.PlayTexture : look.Texture;
  if (!texture || place.W <= 0 || place.H <= 0) return;
  if (!grey) {
    PaintStretched(canvas, *texture, look.Bounds, place);
    return;
  }
  // Only the button's own rectangle turns grey, not the whole strip it sits in.
  int32_t w = std::min(look.Bounds.W, texture->Width()),
          h = std::min(look.Bounds.H, texture->Height());
  if (w <= 0 || h <= 0) return;
  auto part = MakeRef<TBitmap>(w, h, TPixelFormat::Argb32);
  PaintStretched(*part, *texture, look.Bounds, {0, 0, w, h});
  PaintStretched(canvas, *Greyed(*part), {0, 0, w, h}, place);
}

TRef<TBitmap> TGridNavBar::Compose() const {
  // The canvas is at natural size, at least 1 by 1; scaling happens later in BlendScaled.
  auto canvas = MakeRef<TBitmap>(std::max(fNaturalWidth, 1), std::max(fNaturalHeight, 1),
                                 TPixelFormat::Argb32);
  if (fSetup.ShowBackground) {
    int32_t top = 0;
    for (int32_t row = 0; row < fRows; ++row) {
      int32_t left = 0;
      int32_t height = fRowHeights[static_cast<size_t>(row)];
      for (int32_t col = 0; col < fCols; ++col) {
        int32_t width = fColWidths[static_cast<size_t>(col)];
        const TCell& c = fCells[static_cast<size_t>(row * fCols + col)];
        TNavRect to{left, top, width, height};
        if (c.Texture && c.Repeat)
          PaintTiled(*canvas, *c.Texture, c.Bounds, to);
        else if (c.Texture)
          PaintStretched(*canvas, *c.Texture, c.Bounds, to);
        left += width;
      }
      top += height;
    }
  }
  bool playing = ShowPlaying();
  for (size_t i = 0; i < fShown.size(); ++i) {
    const TShown& shown = fShown[i];
    const TButton& button = fButtons[shown.Button];
    TNavButtonState state = ButtonState(i);
    auto s = static_cast<size_t>(state);
    TNavRect place = shown.Place;
    // The size comes from the state's own bounds, while the top left corner comes from Arrange's
    // normal bounds.
    place.W = button.Looks[s].Bounds.W;
    place.H = button.Looks[s].Bounds.H;
    if (state == TNavButtonState::Pressed) {
      place.X += shown.Layout.ShiftPressed;
      place.Y += shown.Layout.ShiftPressed;
    }
    bool grey = (state == TNavButtonState::Normal && shown.Layout.GrayNormal) ||
                (state == TNavButtonState::Disabled && shown.Layout.GrayDisabled);
    // A grey look is the normal texture turned grey.
    size_t look = grey ? 0 : s;
    TNavRect backPlace = place;
    backPlace.W = button.Backs[look].Bounds.W;
    backPlace.H = button.Backs[look].Bounds.H;
    // The background is drawn first, then the button over it.
    DrawLook(*canvas, button.Backs[look], playing, backPlace, grey);
    DrawLook(*canvas, button.Looks[look], playing, place, grey);
  }
  return canvas;
}

void TGridNavBar::Draw(TBitmap& target, int32_t left, int32_t top, float opacity) {
  // State is recorded before the early return, so an empty bar stops asking for redraws.
  fDrawnHover = fHover;
  fDrawnPressed = fPressed;
  fDrawnPlaying = ShowPlaying();
  fDrawnActing = ActingButtons();
  if (fWidth <= 0 || fHeight <= 0) return;
  BlendScaled(target, *Compose(), left, top, fWidth, fHeight, opacity);
}

TNavMouseResult TGridNavBar::Mouse(TNavMouseEvent event, int32_t x, int32_t y) {
  TNavMouseResult result;
  // The old indices are kept to report Changed.
  int32_t hover = fHover, pressed = fPressed;
  int32_t at = ButtonAt(x, y);
  fHover = at;
  if (event == TNavMouseEvent::Press) {
    // Pressing empty space leaves no button pressed.
    fPressed = at;
  } else if (event == TNavMouseEvent::Release) {
    // A click is a press and a release on the same button.
    if (fPressed >= 0 && fPressed == at)
      result.Command = fButtons[fShown[static_cast<size_t>(at)].Button].Command;
    fPressed = -1;
  }
  result.OverButton = at >= 0;
  result.Changed = hover != fHover || pressed != fPressed;
  return result;
}

}  // namespace viv

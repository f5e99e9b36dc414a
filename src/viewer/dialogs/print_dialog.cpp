#include "viewer/dialogs/print_dialog.h"

#include <cmath>

namespace viv {
namespace {

struct TItemLayout {
  int32_t X, Y;
};
constexpr TItemLayout kPrintAt{12, 12}, kSaveAt{145, 12}, kCheckAt{145, 49}, kChangeAt{12, 49};

int32_t Scaled(int32_t units, double scale) {
  return static_cast<int32_t>(std::lround(units * scale));
}

TPixelRect ItemBounds(TItemLayout at, double scale) {
  int32_t left = Scaled(at.X, scale), top = Scaled(at.Y, scale);
  return {left, top, left + Scaled(TVivPrintDialog::kItemWidth, scale),
          top + Scaled(TVivPrintDialog::kItemHeight, scale)};
}

std::string Text(const TIniSection* main, std::string_view key, const char* fallback) {
  return main ? main->ReadText(key, fallback) : fallback;
}

}  // namespace

TVivPrintDialog::TVivPrintDialog(const TIniSection* main, double scale) {
  if (!(scale > 0)) scale = 1;
  fCaption = Text(main, "opt_lng_print_caption", "Print");
  fSize = {Scaled(kWidth, scale), Scaled(kHeight, scale)};
  // In focus order: the buttons of the top row, then the bottom row.
  fItems.push_back({TDialogItemKind::Button, Text(main, "opt_lng_print_button5", "Print"),
                    ItemBounds(kPrintAt, scale), TDialogCommand::Print});
  if (main && main->ReadInteger("CanRestore", 0) == 1)
    fItems.push_back({TDialogItemKind::Button, Text(main, "opt_lng_print_button6", "Save"),
                      ItemBounds(kSaveAt, scale), TDialogCommand::Save});
  fItems.push_back({TDialogItemKind::Button, Text(main, "opt_lng_print_label", "Change Printer"),
                    ItemBounds(kChangeAt, scale), TDialogCommand::ChangePrinter});
  fItems.push_back({TDialogItemKind::CheckBox,
                    Text(main, "opt_lng_print_button7", "Only Main Image"),
                    ItemBounds(kCheckAt, scale), std::nullopt});
}

bool TVivPrintDialog::HasSave() const {
  for (const TDialogItem& item : fItems)
    if (item.Command == TDialogCommand::Save) return true;
  return false;
}

bool TVivPrintDialog::OnlyMainImage() const {
  for (const TDialogItem& item : fItems)
    if (item.Kind == TDialogItemKind::CheckBox) return item.Checked;
  return false;
}

void TVivPrintDialog::MoveFocus(int step) {
  auto count = static_cast<int>(fItems.size());
  fFocus = static_cast<size_t>((static_cast<int>(fFocus) + step + count) % count);
}

void TVivPrintDialog::Press(size_t index) {
  TDialogItem& item = fItems[index];
  fFocus = index;
  if (item.Kind == TDialogItemKind::CheckBox) {
    item.Checked = !item.Checked;
    return;
  }
  // Every button ends the dialog after its work.
  fResult = item.Command;
  fEnded = true;
}

void TVivPrintDialog::Key(TDialogKey key) {
  if (fEnded) return;
  switch (key) {
    case TDialogKey::Tab:
    case TDialogKey::Right:
    case TDialogKey::Down: MoveFocus(1); break;
    case TDialogKey::BackTab:
    case TDialogKey::Left:
    case TDialogKey::Up: MoveFocus(-1); break;
    case TDialogKey::Space:
    case TDialogKey::Enter: Press(fFocus); break;
    case TDialogKey::Escape:
      fResult.reset();
      fEnded = true;
      break;
  }
}

std::optional<size_t> TVivPrintDialog::ItemAt(int32_t x, int32_t y) const {
  for (size_t i = 0; i < fItems.size(); ++i) {
    const TPixelRect& r = fItems[i].Bounds;
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return i;
  }
  return std::nullopt;
}

void TVivPrintDialog::MousePress(int32_t x, int32_t y) {
  if (fEnded) return;
  fPressed = ItemAt(x, y);
  if (fPressed) fFocus = *fPressed;
}

void TVivPrintDialog::MouseRelease(int32_t x, int32_t y) {
  if (fEnded) return;
  std::optional<size_t> over = ItemAt(x, y);
  if (fPressed && over == fPressed) Press(*fPressed);
  fPressed.reset();
}

}  // namespace viv

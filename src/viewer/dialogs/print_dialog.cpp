/*
 * Holds the state and input rules of the player's modal dialogs and builds the three kinds it
 * uses. TDialogModel keeps the items, a focus index, the item pressed between mouse press and
 * release, an ended flag and the result. Key, TypeText, MousePress and MouseRelease change that
 * state until Ended, after which the caller reads Result. TVivPrintDialog puts up to four items at
 * fixed scaled positions with texts from an INI section. TPrinterChoiceDialog and TQuestionDialog
 * stack one full-width row per item through Rows and size themselves with RowsSize. Caret moves
 * and erasing step over whole UTF-8 characters.
 */
#include "viewer/dialogs/print_dialog.h"

#include <algorithm>
#include <cmath>

namespace viv {
namespace {

struct TItemLayout {
  int32_t X, Y;
};
// Unscaled top-left corners. With items 125 wide, Print spans 12 to 137 and Save 145 to 270;
// Change Printer sits under Print and the check box under Save.
constexpr TItemLayout kPrintAt{12, 12}, kSaveAt{145, 12}, kCheckAt{145, 49}, kChangeAt{12, 49};
// Lists and questions: rows of items of the print dialog's width.
constexpr int32_t kMargin = 12, kRowStep = 31;
// A file name is no longer than this.
constexpr size_t kMaxEditBytes = 255;

// Non-positive and NaN scales both fail the comparison and become 1.
double ValidScale(double scale) { return scale > 0 ? scale : 1; }

int32_t Scaled(int32_t units, double scale) {
  // Rounds to the nearest pixel, with halves away from zero: 187.5 becomes 188.
  return static_cast<int32_t>(std::lround(units * scale));
}

TPixelRect Rect(int32_t x, int32_t y, int32_t width, int32_t height, double scale) {
  int32_t left = Scaled(x, scale), top = Scaled(y, scale);
  // The width is scaled on its own, not right minus left. Example at scale 1.5: x 12 gives 18,
  // width 125 gives 188, so right is 206.
  return {left, top, left + Scaled(width, scale), top + Scaled(height, scale)};
}

TPixelRect ItemBounds(TItemLayout at, double scale) {
  return Rect(at.X, at.Y, TVivPrintDialog::kItemWidth, TVivPrintDialog::kItemHeight, scale);
}

std::string Text(const TIniSection* main, std::string_view key, const char* fallback) {
  // Without a section every text is the built-in fallback.
  return main ? main->ReadText(key, fallback) : fallback;
}

std::vector<TDialogItem> PrintItems(const TIniSection* main, double scale) {
  std::vector<TDialogItem> items;
  // In focus order: the buttons of the top row, then the bottom row.
  items.push_back({TDialogItemKind::Button, Text(main, "opt_lng_print_button5", "Print"),
                   ItemBounds(kPrintAt, scale), static_cast<int32_t>(TDialogCommand::Print)});
  // Save is added only when CanRestore reads exactly 1; a missing section or any other value
  // leaves it out.
  if (main && main->ReadInteger("CanRestore", 0) == 1)
    items.push_back({TDialogItemKind::Button, Text(main, "opt_lng_print_button6", "Save"),
                     ItemBounds(kSaveAt, scale), static_cast<int32_t>(TDialogCommand::Save)});
  items.push_back({TDialogItemKind::Button, Text(main, "opt_lng_print_label", "Change Printer"),
                   ItemBounds(kChangeAt, scale),
                   static_cast<int32_t>(TDialogCommand::ChangePrinter)});
  items.push_back({TDialogItemKind::CheckBox,
                   Text(main, "opt_lng_print_button7", "Only Main Image"),
                   ItemBounds(kCheckAt, scale), std::nullopt});
  return items;
}

// One item a row across the dialog's width (unscaled).
std::vector<TDialogItem> Rows(const std::vector<std::pair<TDialogItemKind, std::string>>& rows,
                              double scale, int32_t width = TVivPrintDialog::kWidth) {
  std::vector<TDialogItem> items;
  int32_t y = kMargin;
  int32_t command = 0;
  for (const auto& [kind, text] : rows) {
    // Each row spans the width less both margins, at 31-unit steps, which leaves 6 units between
    // 25-high items.
    TDialogItem item{kind, text,
                     Rect(kMargin, y, width - 2 * kMargin, TVivPrintDialog::kItemHeight, scale),
                     std::nullopt};
    // Only buttons use up command numbers. Two labels then buttons Yes and No give Yes 0 and No 1.
    if (kind == TDialogItemKind::Button) item.Command = command++;
    items.push_back(item);
    y += kRowStep;
  }
  return items;
}

TPixelSize RowsSize(size_t rows, double scale, int32_t width = TVivPrintDialog::kWidth) {
  auto count = static_cast<int32_t>(rows);
  // The height is the margins plus the rows, less the gap after the last row. Example: 3 rows give
  // 24 + 93 - 6 = 111 units (rows at 12, 43 and 74, the last ending at 99, plus a 12 margin).
  return {Scaled(width, scale),
          Scaled(2 * kMargin + count * kRowStep - (kRowStep - TVivPrintDialog::kItemHeight), scale)};
}

std::vector<std::pair<TDialogItemKind, std::string>> PrinterRows(
    const std::vector<std::string>& printers, const std::string& current) {
  std::vector<std::pair<TDialogItemKind, std::string>> rows;
  for (const std::string& printer : printers)
    rows.emplace_back(TDialogItemKind::Button,
                      printer == current ? printer + " (selected)" : printer);
  // With no printers the only item is a label. Focus then rests on it, Enter and Space press
  // nothing, and only Escape ends the dialog.
  if (printers.empty()) rows.emplace_back(TDialogItemKind::Label, "No printer");
  return rows;
}

// A line of text is given about this many units a character.
constexpr int32_t kCharWidth = 7;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    // Keeps empty pieces: "a\n" gives "a" and "", and empty text gives one empty line.
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

int32_t QuestionWidth(const std::string& text) {
  size_t longest = 0;
  for (const std::string& line : Lines(text)) longest = std::max(longest, line.size());
  // Wide enough for the text, but never wider than a screen is likely to be.
  constexpr size_t kMaxChars = 150;
  // Counts bytes, not characters. Example: a longest line of 50 bytes gives 24 + 350 = 374 units;
  // 150 bytes or more gives 1074.
  return std::max(TVivPrintDialog::kWidth,
                  2 * kMargin + kCharWidth * static_cast<int32_t>(std::min(longest, kMaxChars)));
}

std::vector<std::pair<TDialogItemKind, std::string>> QuestionRows(
    const std::string& text, const std::vector<std::string>& buttons) {
  std::vector<std::pair<TDialogItemKind, std::string>> rows;
  for (const std::string& line : Lines(text)) rows.emplace_back(TDialogItemKind::Label, line);
  for (const std::string& button : buttons) rows.emplace_back(TDialogItemKind::Button, button);
  return rows;
}

// UTF-8: continuation bytes are 10xxxxxx.
bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t PreviousCharacter(const std::string& text, size_t at) {
  if (at == 0) return 0;
  // Steps back past continuation bytes to the lead byte. Example: in "aé" (bytes a, C3, A9), from
  // 3 it goes to 2, then stops at 1.
  do --at;
  while (at > 0 && Continues(text[at]));
  return at;
}

size_t NextCharacter(const std::string& text, size_t at) {
  if (at >= text.size()) return text.size();
  // At or past the end it returns the size, so Delete at the end erases nothing.
  do ++at;
  while (at < text.size() && Continues(text[at]));
  return at;
}

}  // namespace

TDialogModel::TDialogModel(std::string caption, TPixelSize size, std::vector<TDialogItem> items)
    : fCaption(std::move(caption)), fSize(size), fItems(std::move(items)) {
  while (fFocus < fItems.size() && fItems[fFocus].Kind == TDialogItemKind::Label) ++fFocus;
  if (fFocus == fItems.size()) fFocus = 0;
  // Clamps each caret so later erases and inserts stay inside the text.
  for (TDialogItem& item : fItems) item.Caret = std::min(item.Caret, item.Text.size());
}

void TDialogModel::MoveFocus(int step) {
  auto count = static_cast<int>(fItems.size());
  for (int tried = 0; tried < count; ++tried) {
    // Adding count before the modulo keeps a step of -1 non-negative: from 0 with 4 items it goes
    // to 3. If every item is a label, the loop stops after one full cycle.
    fFocus = static_cast<size_t>((static_cast<int>(fFocus) + step + count) % count);
    if (fItems[fFocus].Kind != TDialogItemKind::Label) return;
  }
}

// A label does nothing. An edit only takes the focus, and a check box toggles; anything else is a
// button and ends the dialog with its Command.
void TDialogModel::Press(size_t index) {
  TDialogItem& item = fItems[index];
  if (item.Kind == TDialogItemKind::Label) return;
  fFocus = index;
  if (item.Kind == TDialogItemKind::Edit) return;
  if (item.Kind == TDialogItemKind::CheckBox) {
    item.Checked = !item.Checked;
    return;
  }
  // Every button ends the dialog; its work is done by whoever showed it.
  fResult = item.Command;
  fEnded = true;
}

bool TDialogModel::EditKey(TDialogItem& edit, TDialogKey key) {
  std::string& text = edit.Text;
  size_t& caret = edit.Caret;
  // Clamps the caret first, so an offset past the end cannot reach erase or insert.
  caret = std::min(caret, text.size());
  switch (key) {
    case TDialogKey::Left: caret = PreviousCharacter(text, caret); return true;
    case TDialogKey::Right: caret = NextCharacter(text, caret); return true;
    case TDialogKey::Home: caret = 0; return true;
    case TDialogKey::End: caret = text.size(); return true;
    case TDialogKey::Backspace: {
      size_t from = PreviousCharacter(text, caret);
      text.erase(from, caret - from);
      caret = from;
      return true;
    }
    case TDialogKey::Delete: text.erase(caret, NextCharacter(text, caret) - caret); return true;
    // A space comes as typed text.
    case TDialogKey::Space: return true;
    case TDialogKey::Enter:
      // Enter presses the first button in item order, not the focused one. Press moves the focus
      // there; with no button nothing happens.
      for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i].Kind == TDialogItemKind::Button) {
          Press(i);
          break;
        }
      return true;
    // Tab, BackTab, Up, Down and Escape fall through to Key, so focus leaves the edit only through
    // those keys.
    default: return false;
  }
}

void TDialogModel::TypeText(std::string_view typed) {
  if (fEnded || fFocus >= fItems.size() || fItems[fFocus].Kind != TDialogItemKind::Edit) return;
  TDialogItem& edit = fItems[fFocus];
  edit.Caret = std::min(edit.Caret, edit.Text.size());
  // Control characters have no place in a line of text.
  std::string text;
  for (char c : typed)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) text += c;
  // Rejects the whole insert rather than truncating it, so a character is never split at the
  // 255-byte limit.
  if (edit.Text.size() + text.size() > kMaxEditBytes) return;
  edit.Text.insert(edit.Caret, text);
  edit.Caret += text.size();
}

void TDialogModel::Key(TDialogKey key) {
  // Once the dialog has ended, or when it has no items, only Escape has an effect; it sets the
  // ended flag and leaves the result as it was.
  if (fEnded || fItems.empty()) {
    if (key == TDialogKey::Escape) fEnded = true;
    return;
  }
  // A focused edit gets first claim on the key; only keys it declines reach the switch below.
  if (fItems[fFocus].Kind == TDialogItemKind::Edit && EditKey(fItems[fFocus], key)) return;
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
      // Escape clears any result, so a cancelled dialog has no command.
      fResult.reset();
      fEnded = true;
      break;
    default: break;
  }
}

std::optional<size_t> TDialogModel::ItemAt(int32_t x, int32_t y) const {
  for (size_t i = 0; i < fItems.size(); ++i) {
    const TPixelRect& r = fItems[i].Bounds;
    // Bounds are half-open, and the first item in list order wins where items overlap.
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return i;
  }
  return std::nullopt;
}

void TDialogModel::MousePress(int32_t x, int32_t y) {
  if (fEnded) return;
  // A label is still recorded as pressed, but focus moves only to other items; a press outside
  // every item clears fPressed.
  fPressed = ItemAt(x, y);
  if (fPressed && fItems[*fPressed].Kind != TDialogItemKind::Label) fFocus = *fPressed;
}

void TDialogModel::MouseRelease(int32_t x, int32_t y) {
  if (fEnded) return;
  std::optional<size_t> over = ItemAt(x, y);
  // A click counts only when release and press fall on the same item; dragging off cancels it.
  if (fPressed && over == fPressed) Press(*fPressed);
  fPressed.reset();
}

// Both the size and the item layout use the validated scale, so they agree.
TVivPrintDialog::TVivPrintDialog(const TIniSection* main, double scale)
    : TDialogModel(Text(main, "opt_lng_print_caption", "Print"),
                   {Scaled(kWidth, ValidScale(scale)), Scaled(kHeight, ValidScale(scale))},
                   PrintItems(main, ValidScale(scale))) {}

bool TVivPrintDialog::HasSave() const {
  for (const TDialogItem& item : Items())
    if (item.Command == static_cast<int32_t>(TDialogCommand::Save)) return true;
  return false;
}

bool TVivPrintDialog::OnlyMainImage() const {
  for (const TDialogItem& item : Items())
    if (item.Kind == TDialogItemKind::CheckBox) return item.Checked;
  return false;
}

std::optional<TDialogCommand> TVivPrintDialog::Command() const {
  if (!Result()) return std::nullopt;
  // The stored result is the pressed button's Command, which PrintItems set from TDialogCommand
  // values.
  return static_cast<TDialogCommand>(*Result());
}

// The rows are built twice from the same arguments, so the size and the items describe the same
// list.
TPrinterChoiceDialog::TPrinterChoiceDialog(const std::string& caption,
                                           const std::vector<std::string>& printers,
                                           const std::string& current, double scale)
    : TDialogModel(caption, RowsSize(PrinterRows(printers, current).size(), ValidScale(scale)),
                   Rows(PrinterRows(printers, current), ValidScale(scale))) {}

// The widened width goes to both the size and the rows, so buttons and labels span the whole
// dialog.
TQuestionDialog::TQuestionDialog(const std::string& caption, const std::string& text,
                                 const std::vector<std::string>& buttons, double scale)
    : TDialogModel(caption,
                   RowsSize(QuestionRows(text, buttons).size(), ValidScale(scale),
                            QuestionWidth(text)),
                   Rows(QuestionRows(text, buttons), ValidScale(scale), QuestionWidth(text))) {}

}  // namespace viv

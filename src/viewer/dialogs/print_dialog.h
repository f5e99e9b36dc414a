// The print dialog's items, texts, layout, focus and input: Print, Save (only
// when the show allows it), Change Printer and the "Only Main Image" check
// box. The dialog knows nothing of drawing; whoever shows it draws its items
// where it says, and hands it keys and clicks until it has ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/ini_tree.h"
#include "render/device/device.h"

namespace viv {

enum class TDialogCommand : int32_t {
  ChangePrinter = 1000,
  Print = 1001,
  Save = 1002,
};

enum class TDialogItemKind { Button, CheckBox, Label, Edit };

struct TDialogItem {
  TDialogItemKind Kind = TDialogItemKind::Button;
  std::string Text;
  TPixelRect Bounds;               // in the dialog, scaled
  std::optional<int32_t> Command;  // buttons
  bool Checked = false;            // check boxes
  size_t Caret = 0;                // edits: a byte offset into Text, at a character's start
};

// Keys the dialog takes.
enum class TDialogKey {
  Tab,
  BackTab,
  Left,
  Right,
  Up,
  Down,
  Space,
  Enter,
  Escape,
  Backspace,
  Delete,
  Home,
  End
};

// A modal dialog of buttons, check boxes, edits and labels: the focus moves
// over all but the labels in their order; a button ends the dialog with its
// command, Escape ends it with none. In a focused edit Left, Right, Home and
// End move the caret, Backspace and Delete erase, typed text goes in, and
// Enter presses the first button.
class TDialogModel {
 public:
  TDialogModel(std::string caption, TPixelSize size, std::vector<TDialogItem> items);
  virtual ~TDialogModel() = default;

  const std::string& Caption() const { return fCaption; }
  TPixelSize Size() const { return fSize; }
  const std::vector<TDialogItem>& Items() const { return fItems; }
  // The index of the focused item: the first button or check box at first.
  size_t Focus() const { return fFocus; }
  bool Ended() const { return fEnded; }
  std::optional<int32_t> Result() const { return fResult; }

  void Key(TDialogKey key);
  // Text typed (UTF-8): into the focused edit, at its caret.
  void TypeText(std::string_view text);
  // A press and a release at dialog coordinates: an item is pressed when both
  // fall on it.
  void MousePress(int32_t x, int32_t y);
  void MouseRelease(int32_t x, int32_t y);
  std::optional<size_t> ItemAt(int32_t x, int32_t y) const;

 protected:
 private:
  void Press(size_t index);
  void MoveFocus(int step);
  bool EditKey(TDialogItem& edit, TDialogKey key);

  std::string fCaption;
  TPixelSize fSize;
  std::vector<TDialogItem> fItems;
  size_t fFocus = 0;
  std::optional<size_t> fPressed;
  bool fEnded = false;
  std::optional<int32_t> fResult;
};

class TVivPrintDialog : public TDialogModel {
 public:
  // Unscaled layout.
  static constexpr int32_t kWidth = 282, kHeight = 86;
  static constexpr int32_t kItemWidth = 125, kItemHeight = 25;

  // Texts from the project's [Main] (defaults where a key is missing), laid
  // out at the display's scale factor (positions and sizes rounded).
  TVivPrintDialog(const TIniSection* main, double scale);

  // Print has the focus when the dialog opens.
  bool HasSave() const;
  bool OnlyMainImage() const;
  std::optional<TDialogCommand> Command() const;
};

// Change Printer: one button for each destination, the one in use marked
// "(selected)"; a button's command is its index in the list.
class TPrinterChoiceDialog : public TDialogModel {
 public:
  TPrinterChoiceDialog(const std::string& caption, const std::vector<std::string>& printers,
                       const std::string& current, double scale);
};

// A question or message: its lines of text, then buttons (commands 0, 1, ...
// in order), as wide as the text needs.
class TQuestionDialog : public TDialogModel {
 public:
  TQuestionDialog(const std::string& caption, const std::string& text,
                  const std::vector<std::string>& buttons, double scale);
};

}  // namespace viv

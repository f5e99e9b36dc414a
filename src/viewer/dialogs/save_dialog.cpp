/*
 * Builds the model of Save's own dialog. SaveItems lays out a folder label, the name edit, an
 * optional hint and the Save and Cancel buttons in unscaled units on a kWidth by kHeight grid, and
 * Rect multiplies and rounds each coordinate. The constructor passes the scaled size and these
 * items to TDialogModel. FileName later finds the edit by its fixed place in that list, so
 * SaveItems must keep the items in this order.
 */
#include "viewer/dialogs/save_dialog.h"

#include <cmath>

namespace viv {
namespace {

constexpr int32_t kMargin = 12, kRowHeight = 25, kButtonWidth = 100, kButtonGap = 8;
// This is the name edit's place in SaveItems' list: the folder label is pushed first and the edit
// second. The hint and buttons come after it, so the index holds whether or not there is a hint.
constexpr size_t kEditIndex = 1;

// Each edge is rounded on its own, as at(x) + at(width) and not at(x + width). For example, at
// scale 1.5 the inner row (x 12, width 258) spans 18 to 18 + 387 = 405.
TPixelRect Rect(int32_t x, int32_t y, int32_t width, int32_t height, double scale) {
  auto at = [scale](int32_t units) { return static_cast<int32_t>(std::lround(units * scale)); };
  return {at(x), at(y), at(x) + at(width), at(y) + at(height)};
}

std::vector<TDialogItem> SaveItems(const std::string& folder, const std::string& name,
                                   const std::string& hint, double scale) {
  constexpr int32_t kInner = TSaveFileDialog::kWidth - 2 * kMargin;
  std::vector<TDialogItem> items;
  items.push_back({TDialogItemKind::Label, "In " + folder,
                   Rect(kMargin, kMargin, kInner, kRowHeight, scale), std::nullopt});
  TDialogItem edit{TDialogItemKind::Edit, name, Rect(kMargin, 43, kInner, kRowHeight, scale),
                   std::nullopt};
  // The caret is a byte offset at the end of the name, so typing adds to the proposed name.
  edit.Caret = name.size();
  items.push_back(edit);
  if (!hint.empty())
    items.push_back(
        {TDialogItemKind::Label, hint, Rect(kMargin, 74, kInner, kRowHeight, scale), std::nullopt});
  // Save and Cancel at the bottom right.
  constexpr int32_t kButtonsTop = TSaveFileDialog::kHeight - kMargin - kRowHeight;
  // Cancel's left edge is 282 - 12 - 100 = 170 and Save's is 170 - 8 - 100 = 62. Both sit at top
  // 148 - 12 - 25 = 111.
  constexpr int32_t kCancelLeft = TSaveFileDialog::kWidth - kMargin - kButtonWidth;
  items.push_back(
      {TDialogItemKind::Button, "Save",
       Rect(kCancelLeft - kButtonGap - kButtonWidth, kButtonsTop, kButtonWidth, kRowHeight, scale),
       TSaveFileDialog::kSave});
  items.push_back({TDialogItemKind::Button, "Cancel",
                   Rect(kCancelLeft, kButtonsTop, kButtonWidth, kRowHeight, scale),
                   TSaveFileDialog::kCancel});
  return items;
}

// Zero, negative and NaN scales all become 1, because NaN > 0 is false; without this the dialog
// could collapse to nothing.
double ValidScale(double scale) { return scale > 0 ? scale : 1; }

}  // namespace

// The same checked scale sizes both the box and its items, so they grow together; at scale 2 the
// box is 564 by 296.
TSaveFileDialog::TSaveFileDialog(const std::string& caption, const std::string& folder,
                                 const std::string& name, const std::string& hint, double scale)
    : TDialogModel(caption,
                   {static_cast<int32_t>(std::lround(kWidth * ValidScale(scale))),
                    static_cast<int32_t>(std::lround(kHeight * ValidScale(scale)))},
                   SaveItems(folder, name, hint, ValidScale(scale))) {}

const std::string& TSaveFileDialog::FileName() const { return Items()[kEditIndex].Text; }

// Only the exact names "." and ".." are refused, so a name such as ".hidden" passes.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace viv

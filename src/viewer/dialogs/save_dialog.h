// Save's own dialog, for a desktop where no file chooser portal answers: the
// folder it saves in, the file name (proposed, editable), Save and Cancel.
#pragma once

#include <string>

#include "viewer/dialogs/print_dialog.h"

namespace viv {

class TSaveFileDialog : public TDialogModel {
 public:
  // Unscaled layout: as wide as the print dialog, so that it fits where that does.
  static constexpr int32_t kWidth = 282, kHeight = 148;
  enum TCommand : int32_t { kSave = 0, kCancel = 1 };

  // hint: a line under the name (none when empty). The name's edit has the
  // focus, its caret at the end; Enter in it saves.
  TSaveFileDialog(const std::string& caption, const std::string& folder, const std::string& name,
                  const std::string& hint, double scale);

  bool Saved() const { return Result() == kSave; }
  // The name as it stands in the edit.
  const std::string& FileName() const;
};

// Whether a name typed for a file in the folder names one: not empty, not
// "." or "..", no "/" (it would reach another folder).
bool IsPlainFileName(const std::string& name);

}  // namespace viv

// Save's own dialog: the folder, the editable name, Save and Cancel.
#include "viewer/dialogs/save_dialog.h"

#include <gtest/gtest.h>

namespace viv {
namespace {

TEST(SaveDialog, TheNameIsEditedWhereTheCaretIs) {
  TSaveFileDialog dialog("Save", "/home/a/Pictures", "Slide2.bmp", "", 1);
  ASSERT_EQ(dialog.Items()[0].Text, "In /home/a/Pictures");
  // The name has the focus, the caret at its end.
  EXPECT_EQ(dialog.Focus(), 1u);
  EXPECT_EQ(dialog.Items()[1].Caret, 10u);
  for (int i = 0; i < 3; ++i) dialog.Key(TDialogKey::Backspace);
  dialog.TypeText("png");
  EXPECT_EQ(dialog.FileName(), "Slide2.png");
  // Home, past "Slide", a word in; a space is typed text, not a press.
  dialog.Key(TDialogKey::Home);
  for (int i = 0; i < 5; ++i) dialog.Key(TDialogKey::Right);
  dialog.Key(TDialogKey::Space);
  dialog.TypeText(" \xC3\xA9\t");  // a control character is left out
  EXPECT_EQ(dialog.FileName(),
            "Slide \xC3\xA9"
            "2.png");
  // Left steps over the two bytes of the letter; Delete takes it.
  dialog.Key(TDialogKey::Left);
  dialog.Key(TDialogKey::Delete);
  EXPECT_EQ(dialog.FileName(), "Slide 2.png");
  dialog.Key(TDialogKey::End);
  dialog.Key(TDialogKey::Delete);
  EXPECT_EQ(dialog.FileName(), "Slide 2.png");
  EXPECT_FALSE(dialog.Ended());
  // Enter in the name saves.
  dialog.Key(TDialogKey::Enter);
  EXPECT_TRUE(dialog.Ended());
  EXPECT_TRUE(dialog.Saved());

  TSaveFileDialog cancelled("Save", "/tmp", "a.bmp", "", 1);
  cancelled.Key(TDialogKey::Tab);  // Save
  cancelled.Key(TDialogKey::Tab);  // Cancel
  cancelled.Key(TDialogKey::Space);
  EXPECT_TRUE(cancelled.Ended());
  EXPECT_FALSE(cancelled.Saved());
}

TEST(SaveDialog, NamesOfFilesInTheFolderOnly) {
  const struct {
    const char* Name;
    bool Plain;
  } cases[] = {{"Slide1.bmp", true}, {"My slide.png", true}, {"", false},
               {".", false},         {"..", false},          {"../a.bmp", false},
               {"a/b.bmp", false},   {"/etc/passwd", false}};
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.Name), c.Plain) << c.Name;
}

}  // namespace
}  // namespace viv

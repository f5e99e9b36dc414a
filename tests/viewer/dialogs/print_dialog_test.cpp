// The print dialog's items, texts, layout and input.
#include "viewer/dialogs/print_dialog.h"

#include <gtest/gtest.h>

#include "project/ini_tree.h"

namespace viv {
namespace {

TRef<TIniFile> Project(const std::string& mainKeys) {
  auto project = MakeRef<TIniFile>();
  EXPECT_TRUE(project->LoadFromText("[Main]\n" + mainKeys));
  return project;
}

std::vector<std::string> Texts(const TVivPrintDialog& dialog) {
  std::vector<std::string> texts;
  for (const TDialogItem& item : dialog.Items()) texts.push_back(item.Text);
  return texts;
}

TEST(PrintDialog, SaveOnlyWhenTheShowAllowsIt) {
  const struct {
    std::string Keys;
    std::vector<std::string> Texts;
  } cases[] = {
      {"", {"Print", "Change Printer", "Only Main Image"}},
      {"CanRestore=0\n", {"Print", "Change Printer", "Only Main Image"}},
      {"CanRestore=1\n", {"Print", "Save", "Change Printer", "Only Main Image"}},
      {"CanRestore=1\nopt_lng_print_caption=Drucken\nopt_lng_print_button5=Drucken\n"
       "opt_lng_print_button6=Speichern\nopt_lng_print_button7=Nur Hauptbild\n"
       "opt_lng_print_label=Drucker wechseln\n",
       {"Drucken", "Speichern", "Drucker wechseln", "Nur Hauptbild"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    auto project = Project(c.Keys);
    TVivPrintDialog dialog(project->FindSection("Main"), 1);
    EXPECT_EQ(Texts(dialog), c.Texts);
    EXPECT_EQ(dialog.HasSave(), c.Texts.size() == 4);
    EXPECT_EQ(dialog.Caption(), c.Texts.front());
  }
}

TEST(PrintDialog, LayoutFollowsTheScaleFactor) {
  auto project = Project("CanRestore=1\n");
  TVivPrintDialog plain(project->FindSection("Main"), 1);
  EXPECT_EQ(plain.Size(), (TPixelSize{282, 86}));
  EXPECT_EQ(plain.Items()[0].Bounds, (TPixelRect{12, 12, 137, 37}));    // Print
  EXPECT_EQ(plain.Items()[1].Bounds, (TPixelRect{145, 12, 270, 37}));   // Save
  EXPECT_EQ(plain.Items()[2].Bounds, (TPixelRect{12, 49, 137, 74}));    // Change Printer
  EXPECT_EQ(plain.Items()[3].Bounds, (TPixelRect{145, 49, 270, 74}));   // the check box
  // 1.5: 282 x 1.5 = 423, 86 x 1.5 = 129; 145 x 1.5 = 217.5 rounds to 218,
  // 125 x 1.5 = 187.5 to 188, 25 x 1.5 = 37.5 to 38.
  TVivPrintDialog large(project->FindSection("Main"), 1.5);
  EXPECT_EQ(large.Size(), (TPixelSize{423, 129}));
  EXPECT_EQ(large.Items()[1].Bounds, (TPixelRect{218, 18, 406, 56}));
}

TEST(PrintDialog, KeyboardMovesFocusPressesAndCancels) {
  auto project = Project("CanRestore=1\n");
  TVivPrintDialog dialog(project->FindSection("Main"), 1);
  EXPECT_EQ(dialog.Focus(), 0u);  // Print
  dialog.Key(TDialogKey::Tab);
  EXPECT_EQ(dialog.Focus(), 1u);
  dialog.Key(TDialogKey::Down);
  dialog.Key(TDialogKey::Right);
  EXPECT_EQ(dialog.Focus(), 3u);  // the check box
  dialog.Key(TDialogKey::Space);
  EXPECT_TRUE(dialog.OnlyMainImage());
  EXPECT_FALSE(dialog.Ended());
  dialog.Key(TDialogKey::Tab);  // round to Print
  EXPECT_EQ(dialog.Focus(), 0u);
  dialog.Key(TDialogKey::BackTab);
  dialog.Key(TDialogKey::Up);
  dialog.Key(TDialogKey::Left);
  EXPECT_EQ(dialog.Focus(), 1u);  // Save
  dialog.Key(TDialogKey::Enter);
  EXPECT_TRUE(dialog.Ended());
  EXPECT_EQ(dialog.Command(), TDialogCommand::Save);

  TVivPrintDialog cancelled(project->FindSection("Main"), 1);
  cancelled.Key(TDialogKey::Escape);
  EXPECT_TRUE(cancelled.Ended());
  EXPECT_EQ(cancelled.Command(), std::nullopt);
}

TEST(PrintDialog, AClickPressesTheItemUnderIt) {
  auto project = Project("");
  TVivPrintDialog dialog(project->FindSection("Main"), 1);
  // Press on the check box, release outside it: nothing.
  dialog.MousePress(150, 50);
  dialog.MouseRelease(5, 5);
  EXPECT_FALSE(dialog.OnlyMainImage());
  dialog.MousePress(150, 50);
  dialog.MouseRelease(160, 60);
  EXPECT_TRUE(dialog.OnlyMainImage());
  // Change Printer.
  dialog.MousePress(20, 60);
  dialog.MouseRelease(20, 60);
  EXPECT_TRUE(dialog.Ended());
  EXPECT_EQ(dialog.Command(), TDialogCommand::ChangePrinter);
}

TEST(PrintDialog, PrinterChoiceAndQuestionsSkipTheirLabels) {
  TPrinterChoiceDialog choice("Change Printer", {"office", "lab"}, "lab", 1);
  ASSERT_EQ(choice.Items().size(), 2u);
  EXPECT_EQ(choice.Items()[1].Text, "lab (selected)");
  choice.Key(TDialogKey::Down);
  choice.Key(TDialogKey::Enter);
  EXPECT_EQ(choice.Result(), 1);

  TQuestionDialog question("Save", "Replace a.bmp?", {"Replace", "Cancel"}, 1);
  EXPECT_EQ(question.Focus(), 1u);  // the label takes no focus
  question.Key(TDialogKey::Tab);
  question.Key(TDialogKey::Tab);
  EXPECT_EQ(question.Focus(), 1u);
  question.Key(TDialogKey::Space);
  EXPECT_EQ(question.Result(), 0);
  // 12 + 3 rows of 31 - 6 + 12 = 111 high.
  EXPECT_EQ(question.Size(), (TPixelSize{282, 111}));
}

}  // namespace
}  // namespace viv

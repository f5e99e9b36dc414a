// The print dialog's items, texts, layout and input.
#include "viewer/dialogs/print_dialog.h"

#include <gtest/gtest.h>

#include "project/ini_tree.h"
#include "viewer/dialogs/dialog_painting.h"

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

// Over the show a dialog has a frame of its own: a border of 1 unit and a
// caption bar of 24 above its client area, centred in the window.
TEST(PrintDialog, TheFrameOverTheShowIsCentredInTheWindow) {
  auto project = Project("");
  TVivPrintDialog dialog(project->FindSection("Main"), 1);
  TDialogFrame frame = DialogFrameOf(dialog, 1);
  // 282 + 2 x 1 wide, 24 + 86 + 2 x 1 high.
  EXPECT_EQ(frame.Outer, (TPixelSize{284, 112}));
  EXPECT_EQ(frame.ClientLeft(), 1);
  EXPECT_EQ(frame.ClientTop(), 25);
  // (640 - 284) / 2 = 178, (480 - 112) / 2 = 184; (301 - 284) / 2 = 8.5 rounds
  // towards zero; a window smaller than the dialog puts it at its corner.
  EXPECT_EQ(DialogPlace(frame.Outer, {640, 480}), (TPixelRect{178, 184, 462, 296}));
  EXPECT_EQ(DialogPlace(frame.Outer, {301, 113}), (TPixelRect{8, 0, 292, 112}));
  EXPECT_EQ(DialogPlace(frame.Outer, {100, 50}), (TPixelRect{0, 0, 284, 112}));
  // 1.5: a border of 1.5 rounds to 2, the caption 36; 423 + 4, 36 + 129 + 4.
  TVivPrintDialog large(project->FindSection("Main"), 1.5);
  EXPECT_EQ(DialogFrameOf(large, 1.5).Outer, (TPixelSize{427, 169}));

  // The picture: the border, the caption bar, the client area as painted,
  // its Print button focused.
  TRef<TBitmap> framed = PaintFramedDialog(dialog, frame);
  TRef<TBitmap> client = PaintDialog(dialog);
  ASSERT_EQ(framed->Width(), 284);
  ASSERT_EQ(framed->Height(), 112);
  EXPECT_EQ(framed->Pixel(0, 0), 0xFF5A5A5Au);
  EXPECT_EQ(framed->Pixel(283, 111), 0xFF5A5A5Au);
  EXPECT_EQ(framed->Pixel(280, 2), 0xFFFFFFFFu);  // the caption bar, right of its text
  for (int32_t y = 0; y < client->Height(); ++y)
    for (int32_t x = 0; x < client->Width(); ++x)
      ASSERT_EQ(framed->Pixel(1 + x, 25 + y), client->Pixel(x, y)) << x << "," << y;
  EXPECT_EQ(client->Pixel(12, 12), 0xFF0078D7u);  // Print's focus edge
  EXPECT_EQ(client->Pixel(0, 0), 0xFFF0F0F0u);    // the face
}

}  // namespace
}  // namespace viv

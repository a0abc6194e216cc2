// The notes editor: where its text comes from and goes to, Cancel, the
// Notes page memo's mark, the centred buttons and the memo font.
#include "NotesEditor.h"

#include <string>

#include "AppWindowFixture.h"
#include "DatabasePath.h"
#include "ModalScript.h"
#include "Registry.h"
#include "Skins.h"

namespace noteseditor_test {

// Opens the editor by each of its ways in and checks which text it takes and where OK puts it. The
// button works on the Notes field of the current account, the zoom item on the memo of the Notes
// page.
class NotesEditorTest : public AppWindowTest {
 protected:
  // A null Notes clears the field to null, which is not the same as an empty text. The row is
  // posted, so the table is in browse state afterwards and a later edit state must come from the
  // editor.
  void OpenWithNotes(const char* Notes) {
    OpenFixture();
    frmMain->Show();
    ASSERT_TRUE(DM->qryPasswords->Active());
    ASSERT_FALSE(DM->qryPasswords->IsEmpty());
    DM->qryPasswords->Edit();
    if (Notes)
      DM->qryPasswords->FieldByName("Notes")->SetAsString(Notes);
    else
      DM->qryPasswords->FieldByName("Notes")->Clear();
    DM->qryPasswords->Post();
    Application->ProcessMessages();
  }
  // Looks through the forms on the screen; null means that no editor is open.
  static TfrmNotes* OpenEditor() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* editor = dynamic_cast<TfrmNotes*>(Screen->CustomForms(i))) return editor;
    return nullptr;
  }
  // Opens the editor through Open and runs Step on it once it is up.
  static bool WithEditor(const std::function<void()>& Open,
                         const std::function<void(TfrmNotes*)>& Step) {
    // Step runs once and must close the editor itself: after it the script's timer is off, so the
    // time limit no longer ends the modal loop. The result is true only if Step ran and the editor
    // is gone once the messages are handled.
    TModalScript script([&] {
      TfrmNotes* editor = OpenEditor();
      if (!editor || !editor->Visible()) return false;
      Step(editor);
      return true;
    });
    Open();
    Application->ProcessMessages();
    return script.Done() && !OpenEditor();
  }
  static void FromButton() { frmMain->cmdNotesEdit->Click(); }
  static void FromZoom() { frmMain->mnuPUNotesItem(TfrmMain::kNotesZoom)->Click(); }
  // Reads the field of the current row, so it also sees a value that OK has set but nobody has
  // posted yet.
  static std::string Notes() { return DM->qryPasswords->FieldByName("Notes")->AsString().c_str(); }
};

TEST_F(NotesEditorTest, FromTheButtonEditsTheNotesField) {
  OpenWithNotes("remember the milk");
  std::string shown;
  ASSERT_TRUE(WithEditor(FromButton, [&](TfrmNotes* editor) {
    shown = editor->MemoNotes->Text().c_str();
    EXPECT_EQ(editor->Caption(), "Notes");
    editor->MemoNotes->SetText("and the bread");
    editor->cmdOK->Click();
  }));
  EXPECT_EQ(shown, "remember the milk");
  EXPECT_EQ(DM->qryPasswords->State(), dsEdit) << "posting is the main window's";
  EXPECT_EQ(Notes(), "and the bread");
  // Drops the edit that OK left open.
  DM->qryPasswords->Cancel();
}

TEST_F(NotesEditorTest, OKWithTheTextUnchangedStillEditsAndCancelLeavesTheAccount) {
  OpenWithNotes(nullptr);
  // The "?" is a text the editor would not show here, so the empty text checked below must have
  // come from the editor.
  std::string shown = "?";
  ASSERT_TRUE(WithEditor(FromButton, [&](TfrmNotes* editor) {
    shown = editor->MemoNotes->Text().c_str();
    editor->cmdCancel->Click();
  }));
  EXPECT_EQ(shown, "") << "a null field shows empty";
  EXPECT_EQ(DM->qryPasswords->State(), dsBrowse);
  ASSERT_TRUE(WithEditor(FromButton, [&](TfrmNotes* editor) {
    editor->MemoNotes->SetText("changed");
    // Escape goes straight to the form's key handler, so the test does not depend on which control
    // has the focus. The changed text must be dropped with it.
    uint16_t key = VK_ESCAPE;
    editor->FormKeyDown(editor, key, TShiftState());
  }));
  EXPECT_EQ(DM->qryPasswords->State(), dsBrowse);
  EXPECT_TRUE(DM->qryPasswords->FieldByName("Notes")->IsNull());
  // The field is null and the memo empty, yet OK still puts the row into edit state: the editor
  // does not compare the texts.
  ASSERT_TRUE(WithEditor(FromButton, [&](TfrmNotes* editor) { editor->cmdOK->Click(); }));
  EXPECT_EQ(DM->qryPasswords->State(), dsEdit);
  DM->qryPasswords->Cancel();
}

// The memo and the field hold different texts here, so the text shown tells which of them the
// editor read. The memo's Tag is 1 while the editor is open from zoom and 0 again however it
// closes.
TEST_F(NotesEditorTest, FromZoomTakesTheMemosCurrentTextAndGivesItBack) {
  OpenWithNotes("posted text");
  frmMain->PC->SetActivePage(frmMain->TSNotes);
  Application->ProcessMessages();
  frmMain->MemoNotesTab->SetText("typed, not posted");
  std::string shown;
  // Neither of the two values the mark takes, so a step that never ran cannot pass for one.
  int tagWhileOpen = -1;
  ASSERT_TRUE(WithEditor(FromZoom, [&](TfrmNotes* editor) {
    shown = editor->MemoNotes->Text().c_str();
    tagWhileOpen = frmMain->MemoNotesTab->Tag();
    editor->MemoNotes->SetText("zoomed and edited");
    editor->cmdOK->Click();
  }));
  EXPECT_EQ(shown, "typed, not posted");
  EXPECT_EQ(tagWhileOpen, 1);
  EXPECT_EQ(frmMain->MemoNotesTab->Tag(), 0);
  EXPECT_EQ(std::string(frmMain->MemoNotesTab->Text().c_str()), "zoomed and edited");
  // Closed without OK: the mark goes too, and the next opening edits the field.
  ASSERT_TRUE(WithEditor(FromZoom, [&](TfrmNotes* editor) { editor->cmdCancel->Click(); }));
  EXPECT_EQ(frmMain->MemoNotesTab->Tag(), 0);
  // Cancelling the edit takes the field back to "posted text" and drops what the zoom gave back,
  // so the button's editor must show the posted text.
  DM->qryPasswords->Cancel();
  ASSERT_TRUE(WithEditor(FromButton, [&](TfrmNotes* editor) {
    shown = editor->MemoNotes->Text().c_str();
    editor->cmdCancel->Click();
  }));
  EXPECT_EQ(shown, "posted text");
  DM->qryPasswords->Cancel();
}

TEST_F(NotesEditorTest, ADoubleClickOpensItOnTheNotesColumnOnly) {
  OpenWithNotes("from the grid");
  frmMain->GridkxAll->SetVisible(true);
  TkxGridTableController* controller = frmMain->tvMain->GetController();
  // The handler is called directly, without a mouse position, so the focused column decides. On
  // the ID column the call must come back with no editor open; no script is waiting to close one.
  controller->SetFocusedColumn(frmMain->tvMainID);
  frmMain->tvMain->OnDblClick(frmMain->tvMain);
  EXPECT_EQ(OpenEditor(), nullptr);
  controller->SetFocusedColumn(frmMain->tvMainNotes);
  std::string shown;
  ASSERT_TRUE(WithEditor([] { frmMain->tvMain->OnDblClick(frmMain->tvMain); },
                         [&](TfrmNotes* editor) {
                           shown = editor->MemoNotes->Text().c_str();
                           editor->cmdCancel->Click();
                         }));
  EXPECT_EQ(shown, "from the grid");
}

// The font is written to the registry before the editor is made, so the editor must pick it up
// while it is created or shown.
TEST_F(NotesEditorTest, KeepsItsButtonsCentredAndTakesTheMemoFont) {
  OpenWithNotes("x");
  TFont* font = Create<TFont>();
  font->SetName("Courier New");
  font->SetSize(15);
  TRegistry* registry = Create<TRegistry>();
  registry->SetRootKey(HKEY_CURRENT_USER);
  WriteFontToRegistry(registry, DatabaseAliasKey(), "memofont", font);
  registry->Free();
  font->Free();
  TfrmNotes* editor = Create<TfrmNotes>(Application);
  editor->Show();
  Application->ProcessMessages();
  EXPECT_EQ(std::string(editor->MemoNotes->Font()->Name().c_str()), "Courier New");
  EXPECT_EQ(editor->MemoNotes->Font()->Size(), 15);
  // The panel's left edge is half the width less 81, with the half rounded down: 400 gives 119,
  // 651 gives 325 - 81 = 244, and 900 gives 369. The odd width is there for the rounding.
  for (int width : {400, 651, 900}) {
    editor->SetWidth(width);
    Application->ProcessMessages();
    EXPECT_EQ(editor->pnlClose->Left(), width / 2 - 81) << width;
  }
  // Shown modeless by the test itself, so the test also frees it.
  editor->Free();
}

}  // namespace noteseditor_test

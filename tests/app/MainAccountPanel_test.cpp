// The account panel on the real main window over the fixture database: the
// password cover, the copy, web and mail buttons, the expiry editor's key,
// showing and hiding the panel, the rows' popups and the Notes popup.
#include <atomic>
#include <thread>

#include "AppWindowFixture.h"
#include "Clipbrd.h"
#include "DBTables.h"
#include "DateUtils.h"
#include "DibSurface.h"
#include "KeyTyping.h"
#include "Settings.h"
#include "kxDBDateEdit.h"

namespace account_panel_tests {

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

void SetClipboardText(const char* Text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  if (Text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, strlen(Text) + 1);
    strcpy(static_cast<char*>(GlobalLock(h)), Text);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
  }
  CloseClipboard();
}

class AccountPanelTest : public AppWindowTest {
 protected:
  // The fixture open with its Home accounts ("Mail" current) in the shown
  // window, the panel and all its rows on.
  void OpenHome() {
    WriteZoom(true);
    for (TPanelRowKey row :
         {TPanelRowKey::ID, TPanelRowKey::ID2, TPanelRowKey::Password, TPanelRowKey::Email,
          TPanelRowKey::URL, TPanelRowKey::URL2, TPanelRowKey::DateAssign, TPanelRowKey::DateExpire,
          TPanelRowKey::Notes})
      WritePanelRow(row, true);
    OpenFixture();
    SelectOnlyMail();
    TQuery* accounts = DM->qryPasswords;
    accounts->Edit();
    DM->qryPasswordsNotes->SetAsString("first note");
    accounts->Post();
    frmMain->pnlZoom->SetVisible(true);
    frmMain->GridkxAll->SetVisible(true);
    frmMain->Show();
    Pump(50);
  }
  // OpenHome with the Notes page in front; its memo.
  TDBLoomMemo* OpenNotesPage() {
    OpenHome();
    frmMain->PC->SetActivePage(frmMain->TSNotes);
    Pump(20);
    return frmMain->MemoNotesTab;
  }
  void SetShowPassword(int Mode) {
    TQuery* options = DM->qryOptions;
    options->Edit();
    options->FieldByName("showpassword")->SetAsInteger(Mode);
    options->Post();
  }
  std::string OptionText(const char* Key) const {
    char value[64] = {};
    GetPrivateProfileStringA("Options", Key, "<none>", value, sizeof value,
                             StoreState.IniFileName.c_str());
    return value;
  }
  std::vector<std::string> Shell() const {
    std::vector<std::string> files;
    for (const auto& r : ui_.RequestsOf(TScriptedUIService::ukShell)) files.push_back(r.Text);
    return files;
  }
};

// The cover over the password: one row per mode, event and starting state,
// with the real messages to the editors, the cover and the page control.
TEST_F(AccountPanelTest, TheCoverFollowsTheModeTheFocusAndTheMouse) {
  OpenHome();
  TfrmMain* f = frmMain;
  enum Event { Click, FocusIn, FocusOut, MouseEnter, MouseEnterCover, MouseLeave, PageMove };
  struct Case {
    int mode;
    Event event;
    bool lookup;   // the lookup editors show
    bool focused;  // the password editor has the focus before
    bool coverBefore;
    bool coverAfter;
  } cases[] = {
      {0, Click, false, false, true, false},
      {1, Click, false, false, true, false},
      {2, Click, true, false, true, false},
      {0, FocusIn, false, false, true, false},
      {1, FocusIn, true, false, true, false},
      {2, FocusIn, false, false, true, false},
      {0, FocusOut, false, true, true, false},
      {1, FocusOut, false, true, false, true},
      {2, FocusOut, true, true, false, true},
      {0, MouseEnter, false, false, true, true},
      {1, MouseEnter, false, false, true, false},
      {1, MouseEnter, true, false, true, false},
      {2, MouseEnter, false, false, true, true},
      {1, MouseEnterCover, false, false, true, false},
      {2, MouseEnterCover, false, false, true, true},
      {0, MouseLeave, false, false, false, false},
      {1, MouseLeave, false, false, false, true},
      {1, MouseLeave, true, false, false, true},
      {1, MouseLeave, false, true, false, false},
      {2, MouseLeave, false, false, false, false},
      {0, PageMove, true, false, false, false},
      {1, PageMove, true, false, false, true},
      {1, PageMove, true, true, false, false},
      {1, PageMove, false, false, false, false},
      {2, PageMove, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " event " << int(c.event)
                                    << (c.lookup ? " lookup" : " text"));
    SetLookupEditors(c.lookup);
    SetShowPassword(c.mode);
    TkxCustomEdit* editor = c.lookup ? static_cast<TkxCustomEdit*>(f->txtPasswordCL)
                                     : static_cast<TkxCustomEdit*>(f->txtPasswordc);
    TkxCustomEdit* elsewhere =
        c.lookup ? static_cast<TkxCustomEdit*>(f->txtIDcL) : static_cast<TkxCustomEdit*>(f->txtIDc);
    // The real mouse away from the panel: an editor the mouse entered
    // watches it and reports its leaving.
    SetCursorPos(0, 0);
    Pump(60);
    elsewhere->SetFocus();
    if (c.focused) editor->SetFocus();
    Pump(20);
    ASSERT_EQ(editor->Focused(), c.focused);
    f->pnlPasswordc->SetVisible(c.coverBefore);
    Pump(20);
    switch (c.event) {
      case Click: {
        const TPoint mid(f->pnlPasswordc->Width() / 2, f->pnlPasswordc->Height() / 2);
        SendMessageA(f->pnlPasswordc->Handle(), WM_LBUTTONDOWN, MK_LBUTTON,
                     MAKELPARAM(mid.X, mid.Y));
        SendMessageA(f->pnlPasswordc->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(mid.X, mid.Y));
        Pump(20);
        EXPECT_TRUE(editor->Focused());
        break;
      }
      case FocusIn:
        editor->SetFocus();
        break;
      case FocusOut:
        elsewhere->SetFocus();
        break;
      case MouseEnter: {
        const TPoint mid =
            editor->ClientToScreen(TPoint(editor->Width() / 2, editor->Height() / 2));
        SetCursorPos(mid.X, mid.Y);
        editor->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(editor));
        break;
      }
      case MouseEnterCover: {
        const TPoint mid = f->pnlPasswordc->ClientToScreen(
            TPoint(f->pnlPasswordc->Width() / 2, f->pnlPasswordc->Height() / 2));
        SetCursorPos(mid.X, mid.Y);
        f->pnlPasswordc->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(f->pnlPasswordc));
        break;
      }
      case MouseLeave:
        editor->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(editor));
        break;
      case PageMove:
        SendMessageA(f->PC->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        break;
    }
    Pump(20);
    EXPECT_EQ(f->pnlPasswordc->Visible(), c.coverAfter);
  }
}

TEST_F(AccountPanelTest, CopyButtonsCopyTheShownEditorAndStartTheClearingTimer) {
  OpenHome();
  TfrmMain* f = frmMain;
  f->TimerClipboard->SetInterval(60000);
  struct Case {
    TControl* button;
    bool lookup;
    TkxCustomEdit* copied;
    const char* text;
  } cases[] = {
      {f->cmdIDcCopy, false, f->txtIDc, "anna"},
      {f->cmdIDcCopy, true, f->txtIDcL, "anna"},
      {f->cmdPwdCopy, false, f->txtPasswordc, "m41l!"},
      {f->cmdPwdCopy, true, f->txtPasswordCL, "m41l!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button->Name().c_str() << (c.lookup ? " lookup" : ""));
    SetLookupEditors(c.lookup);
    SetClipboardText("before");
    f->TimerClipboard->SetEnabled(false);
    Pump(20);
    static_cast<TButton*>(c.button)->Click();
    Pump(20);
    EXPECT_EQ(ClipboardText(), c.text);
    EXPECT_EQ(c.copied->Text(), c.text);
    EXPECT_TRUE(f->TimerClipboard->Enabled());
  }
  f->TimerClipboard->SetEnabled(false);
}

TEST_F(AccountPanelTest, WebAndMailButtonsOpenOnlyAddressesAndNothingForABlankField) {
  OpenHome();
  TfrmMain* f = frmMain;
  struct Case {
    TMyImage* button;
    TField* field;
    const char* value;
    std::vector<std::string> opened;
    size_t beeps;
  } cases[] = {
      {f->cmdURL, DM->qryPasswordsURL, "   ", {}, 0},
      {f->cmdURL, DM->qryPasswordsURL, "https://mail.example.com", {"https://mail.example.com"}, 0},
      {f->cmdURL2, DM->qryPasswordsURL2, "", {}, 0},
      {f->cmdURL2, DM->qryPasswordsURL2, "www.example.org", {"http://www.example.org"}, 0},
      {f->cmdURL2, DM->qryPasswordsURL2, "C:\\Windows\\notepad.exe", {}, 1},
      {f->cmdEmail, DM->qryPasswordsEmail, " ", {}, 0},
      {f->cmdEmail, DM->qryPasswordsEmail, "anna@example.com", {"mailto:anna@example.com"}, 0},
      {f->cmdEmail, DM->qryPasswordsEmail, "a\"b@example.com", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button->Name().c_str() << " " << c.value);
    DM->qryPasswords->Edit();
    c.field->SetAsString(c.value);
    DM->qryPasswords->Post();
    Pump(10);
    ui_.Clear();
    c.button->Click();
    EXPECT_EQ(Shell(), c.opened);
    EXPECT_EQ(ui_.RequestsOf(TScriptedUIService::ukBeep).size(), c.beeps);
  }
}

TEST_F(AccountPanelTest, CInTheExpiryEditorPutsTodayThereAndOtherKeysReachIt) {
  OpenHome();
  TfrmMain* f = frmMain;
  f->DateExpirec->SetFocus();
  Pump(20);
  ASSERT_TRUE(f->DateExpirec->Focused());
  for (char key : {'c', 'C'}) {
    f->DateExpirec->SetEditValue(Null());
    PostMessageA(GetFocus(), WM_CHAR, key, 0);
    Pump(30);
    EXPECT_EQ(int(f->DateExpirec->Date()), int(Date())) << key;
    EXPECT_EQ(f->DateExpirec->Text().find(key), AnsiString::npos) << key;
  }
  // Other keys go on to the editor.
  f->DateExpirec->SetEditValue(Null());
  f->DateExpirec->SelectAll();
  for (char key : {'1', '2'}) PostMessageA(GetFocus(), WM_CHAR, key, 0);
  Pump(30);
  EXPECT_EQ(f->DateExpirec->Text().substr(0, 2), "12");
  char key = 'x';
  f->DateExpirecKeyPress(f->DateExpirec, key);
  EXPECT_EQ(key, 'x');
  // Under the editing lock "c" changes nothing.
  f->SetEditingLocked(true);
  f->DateExpirec->SetEditValue(Null());
  PostMessageA(GetFocus(), WM_CHAR, 'c', 0);
  Pump(30);
  EXPECT_TRUE(VarIsNull(f->DateExpirec->EditValue()));
  f->SetEditingLocked(false);
}

TEST_F(AccountPanelTest, F9AndThePopupTwinsToggleThePanelAndWriteZoom) {
  OpenHome();
  TfrmMain* f = frmMain;
  f->mnuViewPasswordPanel->SetChecked(true);
  auto pressF9 = [&] {
    f->txtFind->SetFocus();
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_F9, 0);
    PostMessageA(GetFocus(), WM_KEYUP, VK_F9, 0xC0000000);
    Pump(40);
  };
  const std::pair<std::function<void()>, bool> steps[] = {
      {pressF9, false},
      {pressF9, true},
      {[&] { f->mnuPUGridPasswordPanel()->Click(); }, false},
      {[&] { f->mnuPUGridPasswordPanel()->Click(); }, true},
      {[&] { f->mnuPUPanelHide()->Click(); }, false},
      {[&] { f->mnuViewPasswordPanel->Click(); }, true},
  };
  int n = 0;
  for (const auto& [step, shown] : steps) {
    step();
    EXPECT_EQ(f->pnlZoom->Visible(), shown) << n;
    EXPECT_EQ(f->mnuViewPasswordPanel->Checked(), shown) << n;
    EXPECT_EQ(OptionText("zoom"), shown ? "1" : "0") << n;
    ++n;
  }
  EXPECT_EQ(f->mnuPUGridPasswordPanel()->Caption(), "Show &Password Panel");
  EXPECT_EQ(f->mnuPUPanelHide()->Caption(), "&Hide Password Panel...");
}

// The popup window the system shows for a popup menu, found while it is up.
struct TShownPopup {
  RECT rect{};
  bool seen = false;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND menu = FindWindowA("#32768", nullptr);
    if (!menu || !IsWindowVisible(menu)) return;
    GetWindowRect(menu, &current->rect);
    current->seen = true;
    EndMenu();
  }
  static inline TShownPopup* current = nullptr;
};

TEST_F(AccountPanelTest, ARightClickOnARowALabelOrTheInfoPagePopsItsMenuAtTheMouse) {
  OpenHome();
  TfrmMain* f = frmMain;
  struct Case {
    TControl* control;
    TWinControl* window;  // where the mouse message goes
  } cases[] = {
      {f->pnlZoomURLc, f->pnlZoomURLc}, {f->pnlZoomPasswordc, f->pnlZoomPasswordc},
      {f->lblIDc, f->pnlZoomIDc},       {f->lblNotesc, f->pnlZoomNotesc},
      {f->TSInfo, f->TSInfo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->Name().c_str());
    // A point inside the control, in its window's client coordinates.
    // A row's own place is its border (its label, editors and buttons fill
    // the rest).
    TPoint inWindow = c.control == c.window ? TPoint(1, c.window->Height() - 1)
                                            : TPoint(c.control->Left() + 3, c.control->Top() + 4);
    if (c.control == f->TSInfo) inWindow = TPoint(5, f->TSInfo->ClientHeight() - 5);
    TShownPopup shown;
    TShownPopup::current = &shown;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &TShownPopup::Tick);
    SendMessageA(c.window->Handle(), WM_RBUTTONDOWN, MK_RBUTTON,
                 MAKELPARAM(inWindow.X, inWindow.Y));
    SendMessageA(c.window->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(inWindow.X, inWindow.Y));
    KillTimer(nullptr, timer);
    TShownPopup::current = nullptr;
    ASSERT_TRUE(shown.seen);
    const TPoint screen = c.window->ClientToScreen(inWindow);
    EXPECT_EQ(shown.rect.left, screen.X);
    EXPECT_EQ(shown.rect.top, screen.Y);
    EXPECT_EQ(f->PUPasswordPanel->PopupComponent(), c.control);
    Pump(20);
  }
}

TEST_F(AccountPanelTest, TheNotesMemoKeepsTheRowsHeightLessItsMargin) {
  OpenHome();
  TfrmMain* f = frmMain;
  for (int height : {84, 140, 60}) {
    f->pnlZoomNotesc->SetHeight(height);
    Pump(10);
    EXPECT_EQ(f->MemoNotes->Height(), height - 27) << height;
    EXPECT_EQ(f->MemoNotes->Top(), f->lblNotesc->Top() + f->lblNotesc->Height()) << height;
    EXPECT_LE(f->MemoNotes->Left() + f->MemoNotes->Width(), f->cmdNotesEdit->Left()) << height;
  }
}

TEST_F(AccountPanelTest, TheNotesPopupEnablesItsItemsByStateSelectionClipboardAndUndo) {
  TDBLoomMemo* memo = OpenNotesPage();
  TfrmMain* f = frmMain;
  enum Data { Closed, NoAccounts, Browse, Editing };
  struct Case {
    Data data;
    bool selection, clipboardText, typed;
    // Undo, Redo, Cut, Copy, Paste, Select All
    std::array<bool, 6> enabled;
  } cases[] = {
      {Closed, false, true, false, {false, false, false, false, false, false}},
      {NoAccounts, false, true, false, {false, false, false, false, false, false}},
      {Browse, false, false, false, {true, true, true, true, true, true}},
      {Editing, false, false, false, {false, false, false, false, false, true}},
      {Editing, true, false, false, {false, false, true, true, false, true}},
      {Editing, false, true, false, {false, false, false, false, true, true}},
      {Editing, false, false, true, {true, false, false, false, false, true}},
      {Editing, true, true, true, {true, false, true, true, true, true}},
  };
  TQuery* accounts = DM->qryPasswords;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "data " << int(c.data) << " sel " << c.selection << " clip "
                                    << c.clipboardText << " typed " << c.typed);
    if (accounts->State() != dsBrowse && accounts->Active()) accounts->Cancel();
    if (!DM->DB->Connected()) OpenFixture();
    accounts->Close();
    accounts->SQL()->SetText(c.data == NoAccounts
                                 ? "Select * from Passwords where GroupID = -1"
                                 : "Select * from Passwords where Description = 'Mail'");
    accounts->Open();
    SetClipboardText(c.clipboardText ? "pasted" : nullptr);
    if (c.data == Editing) {
      memo->SetFocus();
      Pump(10);
      if (c.typed) {
        for (char ch : {'n', 'e', 'w'}) SendMessageA(memo->Handle(), WM_CHAR, ch, 0);
      } else {
        accounts->Edit();
      }
      Pump(10);
      ASSERT_EQ(accounts->State(), dsEdit);
      memo->SetSelLength(0);
      if (c.selection) {
        memo->SelectAll();
        ASSERT_NE(memo->SelLength(), 0);
      }
    }
    if (c.data == Closed) CloseDatabase(*DM);
    f->PUNotesPopup(f->PUNotes);
    const int items[] = {TfrmMain::kNotesUndo, TfrmMain::kNotesRedo,  TfrmMain::kNotesCut,
                         TfrmMain::kNotesCopy, TfrmMain::kNotesPaste, TfrmMain::kNotesSelectAll};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(f->mnuPUNotesItem(items[i])->Enabled(), c.enabled[i])
          << f->mnuPUNotesItem(items[i])->Caption().c_str();
    // Zoom opens the notes editor whenever there is an account to show.
    EXPECT_EQ(f->mnuPUNotesItem(TfrmMain::kNotesZoom)->Enabled(),
              c.data == Browse || c.data == Editing);
  }
  if (accounts->Active() && accounts->State() != dsBrowse) accounts->Cancel();
}

TEST_F(AccountPanelTest, TheNotesPopupsItemsRunTheMemosOperations) {
  TDBLoomMemo* memo = OpenNotesPage();
  TfrmMain* f = frmMain;
  memo->SetFocus();
  Pump(10);
  // As the popup opens: its items' state, then the chosen item.
  auto choose = [&](int Item) {
    f->PUNotesPopup(f->PUNotes);
    TMenuItem* item = f->mnuPUNotesItem(Item);
    EXPECT_TRUE(item->Enabled()) << item->Caption().c_str();
    item->Click();
    Pump(10);
  };
  const AnsiString before = memo->Text();
  for (char ch : {'a', 'b', 'c'}) SendMessageA(memo->Handle(), WM_CHAR, ch, 0);
  Pump(10);
  ASSERT_NE(memo->Text(), before);
  while (memo->CanUndo()) choose(TfrmMain::kNotesUndo);
  EXPECT_EQ(memo->Text(), before);

  // Select all, copy, cut and paste back through the clipboard.
  SetClipboardText(nullptr);
  choose(TfrmMain::kNotesSelectAll);
  EXPECT_EQ(memo->GetSelText(), before);
  choose(TfrmMain::kNotesCopy);
  EXPECT_EQ(ClipboardText(), before.c_str());
  choose(TfrmMain::kNotesCut);
  EXPECT_EQ(memo->Text(), "");
  choose(TfrmMain::kNotesPaste);
  EXPECT_EQ(memo->Text(), before);
  DM->qryPasswords->Cancel();
}

// A paste into a field of the account panel, by Ctrl+V or by Edit, Paste,
// and then the save: a text that fits is kept whole; one that would make
// the field longer than its column holds is refused with a message naming
// the field and both lengths, and the field and the record keep what they
// had (the editor's own paste cut it to fit, silently).
TEST_F(AccountPanelTest, APasteLongerThanItsFieldHoldsIsRefusedNotCut) {
  OpenHome();
  TfrmMain* f = frmMain;
  struct Case {
    const char* what;
    TkxDBTextEdit* editor;
    const char* field;
    const char* caption;
    size_t length;
    bool replaceAll, byMenu, kept;
  } cases[] = {
      {"a web address of 255 replacing the old", f->txtURLc, "URL", "Web Address", 255, true, false,
       true},
      {"a web address of 256 replacing the old", f->txtURLc, "URL", "Web Address", 256, true, false,
       false},
      {"255 more after the old address", f->txtURLc, "URL", "Web Address", 255, false, false,
       false},
      {"an e-mail of 300 by the Edit menu", f->txtEmailc, "Email", "E-mail", 300, true, true,
       false},
      {"an ID 2 of 255 by the Edit menu", f->txtID2c, "ID2", "ID 2", 255, true, true, true},
  };
  TQuery* accounts = DM->qryPasswords;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AnsiString before = accounts->FieldByName(c.field)->AsString();
    // Each case's text starts elsewhere in the alphabet: a cut one is never
    // the text an earlier case stored.
    std::string pasted;
    for (size_t i = 0; i < c.length; ++i) pasted += char('a' + (i + 5 * (&c - cases)) % 26);
    SetClipboardText(pasted.c_str());
    ui_.Clear();
    c.editor->SetFocus();
    Pump(10);
    if (c.replaceAll)
      c.editor->SelectAll();
    else
      c.editor->SetSelStart(static_cast<int>(c.editor->Text().size()));
    if (c.byMenu) {
      f->mnuEditPaste->Click();
      Pump(10);
    } else {
      PostKeyWith(GetFocus(), 'V', {VK_CONTROL});
    }
    if (accounts->State() == dsEdit) accounts->Post();
    const AnsiString stored = accounts->FieldByName(c.field)->AsString();
    const std::string wanted = c.kept ? (c.replaceAll ? pasted : before + pasted) : before.c_str();
    EXPECT_EQ(stored.size(), wanted.size());
    EXPECT_EQ(stored, wanted) << "the value is whole or untouched";
    // What the database holds (an empty value is none).
    const std::string column = c.field;
    EXPECT_EQ(Number("select count(*) from Passwords where Description = 'Mail' and " +
                     (wanted.empty() ? column + " is null" : column + " = '" + wanted + "'")),
              1);
    const auto boxes = ui_.RequestsOf(TScriptedUIService::ukMessageDlg);
    ASSERT_EQ(boxes.size(), c.kept ? 0u : 1u);
    if (c.kept) continue;
    const std::string text = boxes[0].Text.c_str();
    const size_t total = (c.replaceAll ? 0 : before.size()) + c.length;
    EXPECT_NE(text.find(std::string("\"") + c.caption + "\""), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(total)), std::string::npos) << text;
    EXPECT_NE(text.find("255"), std::string::npos) << text;
    EXPECT_NE(text.find("Nothing was pasted"), std::string::npos) << text;
  }
}

// Text that reaches a field of the account panel past its column's limit by
// other paths than a paste command, each through the messages a keyboard or
// another program sends to the focused editor, and then the save: typed keys
// past the limit are refused one by one, a paste or a replacement of the
// selection sent to the editor's window is refused whole; never is a longer
// value stored cut.
TEST_F(AccountPanelTest, TextPastAFieldsLimitByKeysOrMessagesIsRefusedNeverCut) {
  OpenHome();
  TfrmMain* f = frmMain;
  TQuery* accounts = DM->qryPasswords;
  enum Path { kTyped, kPasteMessage, kReplaceSelection };
  struct Case {
    const char* what;
    size_t had;  // the field's text before, all selected by none
    Path path;
    size_t length;  // of the text given
    size_t stored;  // the length kept
  } cases[] = {
      {"keys typed into a full field", 255, kTyped, 3, 255},
      {"keys typed past the limit", 250, kTyped, 10, 255},
      {"a paste sent to the editor's window", 200, kPasteMessage, 100, 200},
      {"a replacement of the selection sent to the editor's window", 200, kReplaceSelection, 100,
       200},
      {"a replacement that fits", 200, kReplaceSelection, 55, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string had, given;
    for (size_t i = 0; i < c.had; ++i) had += char('a' + (i + 3 * (&c - cases)) % 26);
    for (size_t i = 0; i < c.length; ++i) given += char('A' + (i + 7 * (&c - cases)) % 26);
    accounts->Edit();
    accounts->FieldByName("URL")->SetAsString(had);
    accounts->Post();
    ASSERT_EQ(accounts->FieldByName("URL")->AsString(), had);
    ui_.Clear();
    f->txtURLc->SetFocus();
    Pump(10);
    f->txtURLc->SetSelStart(static_cast<int>(f->txtURLc->Text().size()));
    f->txtURLc->SetSelLength(0);
    const HWND editor = GetFocus();
    switch (c.path) {
      case kTyped:
        TypeKeys(editor, given);
        break;
      case kPasteMessage:
        SetClipboardText(given.c_str());
        SendMessageA(editor, WM_PASTE, 0, 0);
        break;
      case kReplaceSelection: {
        // From another thread, as another program's message arrives.
        std::atomic<bool> sent{false};
        std::thread sender([&] {
          SendMessageA(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(given.c_str()));
          sent = true;
        });
        for (int i = 0; i < 1000 && !sent; ++i) Pump(1);
        sender.join();
        break;
      }
    }
    Pump(10);
    if (accounts->State() == dsEdit) accounts->Post();
    const AnsiString stored = accounts->FieldByName("URL")->AsString();
    const std::string wanted = (had + given).substr(0, c.stored);
    EXPECT_EQ(stored.size(), wanted.size());
    EXPECT_EQ(stored, wanted) << "whole, untouched, or as typed key by key";
    EXPECT_EQ(f->txtURLc->Text(), stored) << "the editor shows what the record holds";
    const bool refused = c.path != kTyped && c.stored < c.had + c.length;
    const auto boxes = ui_.RequestsOf(TScriptedUIService::ukMessageDlg);
    ASSERT_EQ(boxes.size(), refused ? 1u : 0u);
    if (refused) {
      const std::string text = boxes[0].Text.c_str();
      EXPECT_NE(text.find("\"Web Address\""), std::string::npos) << text;
      EXPECT_NE(text.find(std::to_string(c.had + c.length)), std::string::npos) << text;
      EXPECT_NE(text.find("Nothing was"), std::string::npos) << text;
    }
  }
}

}  // namespace account_panel_tests

namespace account_panel_tests {

// The columns with dark pixels of a painted surface: the first and one past
// the last (0 and 0 when there are none).
std::pair<int, int> InkColumns(const DibSurface& Surface) {
  int first = Surface.Width(), last = -1;
  for (int y = 0; y < Surface.Height(); ++y)
    for (int x = 0; x < Surface.Width(); ++x) {
      const COLORREF c = Surface.At(x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) >= 300) continue;
      first = std::min(first, x);
      last = std::max(last, x);
    }
  return last < 0 ? std::make_pair(0, 0) : std::make_pair(first, last + 1);
}

// The widest date of the year in the long format shows whole in both date
// editors of the panel: the ink of each editor's text is as wide as that of
// the text drawn on its own in the editor's font.
TEST_F(AccountPanelTest, TheDateEditorsShowTheWidestDateOfTheYearWhole) {
  OpenHome();
  const AnsiString format = DM->qryPasswordsAssignDate->DisplayFormat();
  ASSERT_NE(format.find("mmmm"), std::string::npos) << "the long dates";
  // The widest date of the year, measured in the editors' font.
  int year = 0, month = 0, day = 0;
  DecodeDate(Date(), year, month, day);
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, frmMain->DateAssignc->Font()->Handle());
  TDateTime widest = 0;
  int widestWidth = 0;
  for (TDateTime d = EncodeDate(year, 1, 1); d < EncodeDate(year + 1, 1, 1); d += 1) {
    const AnsiString text = FormatDateTime(format, d);
    SIZE size{};
    GetTextExtentPoint32A(screen, text.c_str(), int(text.size()), &size);
    if (size.cx > widestWidth) widestWidth = size.cx, widest = d;
  }
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  const AnsiString text = FormatDateTime(format, widest);
  TQuery* accounts = DM->qryPasswords;
  accounts->Edit();
  DM->qryPasswordsAssignDate->SetAsDateTime(widest);
  DM->qryPasswordsExpireDate->SetAsDateTime(widest);
  accounts->Post();
  frmMain->GridkxAll->SetFocus();
  Pump(50);
  // The text drawn on its own, unclipped.
  DibSurface alone(600, 40);
  SelectObject(alone.DC(), frmMain->DateAssignc->Font()->Handle());
  SetBkMode(alone.DC(), TRANSPARENT);
  TextOutA(alone.DC(), 10, 10, text.c_str(), int(text.size()));
  const auto [aloneFirst, aloneLast] = InkColumns(alone);
  for (TkxDBDateEdit* editor : {frmMain->DateAssignc, frmMain->DateExpirec}) {
    SCOPED_TRACE(editor->Name());
    EXPECT_EQ(editor->Text(), text);
    TWinControl* inner = editor->InnerControl();
    ASSERT_NE(inner, nullptr);
    DibSurface shown(inner->Width(), inner->Height());
    inner->PaintTo(shown.DC(), 0, 0);
    const auto [first, last] = InkColumns(shown);
    EXPECT_GE(last - first, aloneLast - aloneFirst) << "\"" << text << "\" is cut";
  }
}

}  // namespace account_panel_tests

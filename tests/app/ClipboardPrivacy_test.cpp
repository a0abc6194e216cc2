// Copies of account data reach the clipboard already marked private, in one
// clipboard change that a watching program sees once; a pending clearing
// happens when the main window closes or the session ends.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "Clipbrd.h"
#include "DBTables.h"
#include "Generator.h"
#include "Global.h"
#include "KeyTyping.h"
#include "Main.h"
#include "Settings.h"

namespace {

// A window that watches the clipboard as another program would, noting for
// each change the text and whether it was marked private at that moment.
class TClipboardWatcher {
 public:
  struct Change {
    std::string text;
    bool excluded;
    bool noHistory;
  };

  TClipboardWatcher() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &TClipboardWatcher::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KeyloomClipboardWatcher";
    RegisterClassA(&wc);
    window_ = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            wc.hInstance, nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    listening_ = AddClipboardFormatListener(window_) != FALSE;
  }
  ~TClipboardWatcher() {
    RemoveClipboardFormatListener(window_);
    DestroyWindow(window_);
  }
  bool Listening() const { return listening_; }
  std::vector<Change> changes;

 private:
  static LRESULT CALLBACK Proc(HWND Window, UINT Msg, WPARAM W, LPARAM L) {
    if (Msg == WM_CLIPBOARDUPDATE) {
      auto* self = reinterpret_cast<TClipboardWatcher*>(GetWindowLongPtrA(Window, GWLP_USERDATA));
      if (self) self->Note();
      return 0;
    }
    return DefWindowProcA(Window, Msg, W, L);
  }
  void Note() {
    Change c{};
    c.excluded = IsClipboardFormatAvailable(
                     RegisterClipboardFormatA("ExcludeClipboardContentFromMonitorProcessing")) != 0;
    c.noHistory =
        IsClipboardFormatAvailable(RegisterClipboardFormatA("CanIncludeInClipboardHistory")) != 0;
    if (OpenClipboard(window_)) {
      if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) {
          c.text = p;
          GlobalUnlock(h);
        }
      }
      CloseClipboard();
    }
    changes.push_back(c);
  }

  HWND window_ = nullptr;
  bool listening_ = false;
};

class ClipboardPrivacyTest : public AppWindowTest {
 protected:
  // The fixture with "Mail" of Home current in the shown window, its panel on.
  void OpenMail() {
    WriteZoom(true);
    WritePanelRow(TPanelRowKey::ID, true);
    WritePanelRow(TPanelRowKey::Password, true);
    ShowOnlyMail();
    Application->ProcessMessages();
    frmMain->TimerClipboard->SetInterval(60000);
  }
  static void Put(const char* Text) {
    Clipboard()->SetAsText(Text);
    frmMain->TimerClipboard->SetEnabled(false);
    Application->ProcessMessages();
  }
  // Copy does its copy; the watcher must then have seen exactly one change,
  // of Text, marked private, and the clearing timer must run.
  void ExpectOneMarkedChange(TClipboardWatcher& Watcher, const std::function<void()>& Copy,
                             const std::string& Text) {
    Put("before");
    Watcher.changes.clear();
    Copy();
    // The copy's own change, and whatever the window still had queued.
    ASSERT_TRUE(PumpUntil([&] { return !Watcher.changes.empty(); }));
    Pump(50);
    ASSERT_EQ(Watcher.changes.size(), 1u);
    EXPECT_EQ(Watcher.changes[0].text, Text);
    EXPECT_TRUE(Watcher.changes[0].excluded);
    EXPECT_TRUE(Watcher.changes[0].noHistory);
    EXPECT_TRUE(frmMain->TimerClipboard->Enabled());
  }
};

// The letter that chooses an item of the menu a right click opens, and
// whether a menu opened.
char menuLetter = 0;
bool menuSeen = false;

// Chooses the item once the menu is there; a menu that does not take the
// letter is closed, so that no test waits in it.
void CALLBACK ChooseMenuItem(HWND, UINT, UINT_PTR, DWORD) {
  static int ticks = 0;
  HWND menu = FindWindowA("#32768", nullptr);
  if (menu && IsWindowVisible(menu) && menuLetter) {
    menuSeen = true;
    PostMessageA(menu, WM_CHAR, WPARAM(menuLetter), 1);
    menuLetter = 0;
    ticks = 0;
  } else if (++ticks > 100) {
    ticks = 0;
    EndMenu();
  }
}

// A right click on Window at its middle and the item of the menu it opens
// that Letter chooses.
void RightClickMenuItem(HWND Window, char Letter) {
  RECT r;
  GetClientRect(Window, &r);
  const LPARAM middle = MAKELPARAM(r.right / 2, r.bottom / 2);
  menuLetter = Letter;
  menuSeen = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, ChooseMenuItem);
  SendMessageA(Window, WM_RBUTTONDOWN, MK_RBUTTON, middle);
  SendMessageA(Window, WM_RBUTTONUP, 0, middle);
  KillTimer(nullptr, timer);
  Application->ProcessMessages();
  EXPECT_TRUE(menuSeen) << "no menu";
}

TEST_F(ClipboardPrivacyTest, EveryCopyOfAccountDataIsOneMarkedChange) {
  OpenMail();
  TClipboardWatcher watcher;
  ASSERT_TRUE(watcher.Listening());
  struct Case {
    const char* what;
    std::function<void()> copy;
    std::string text;
  };
  TfrmGenerator* generator = nullptr;
  const Case cases[] = {
      {"the panel's password button", [] { frmMain->cmdPwdCopy->Click(); }, "m41l!"},
      {"the panel's ID button", [] { frmMain->cmdIDcCopy->Click(); }, "anna"},
      {"Edit Copy in the password editor",
       [] {
         frmMain->txtPasswordc->SetFocus();
         frmMain->txtPasswordc->SelectAll();
         frmMain->mnuEditCopy->Click();
       },
       "m41l!"},
      {"the generator's Copy",
       [&] {
         generator = Create<TfrmGenerator>(Application);
         generator->txtValue->SetText("Gen3rated!");
         generator->cmdCopy->Click();
       },
       "Gen3rated!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectOneMarkedChange(watcher, c.copy, c.text);
  }
  if (generator) generator->Free();
  frmMain->TimerClipboard->SetEnabled(false);
}

// The notes and the panel's fields copy and cut for themselves too: their
// keys, their right-click menus, the Notes page's popup. Each way is one
// marked change, a cut takes the text out, and the clearing runs.
TEST_F(ClipboardPrivacyTest, EveryWayOfCopyingTheNotesAndTheFieldsIsOneMarkedChange) {
  WriteZoom(true);
  for (TPanelRowKey row : {TPanelRowKey::ID, TPanelRowKey::Password, TPanelRowKey::Notes})
    WritePanelRow(row, true);
  OpenFixture();
  Exec("update Passwords set Notes = 'pin 4321' where Description = 'Mail'");
  SelectOnlyMail();
  frmMain->pnlZoom->SetVisible(true);
  frmMain->GridkxAll->SetVisible(true);
  frmMain->Show();
  Application->ProcessMessages();
  frmMain->TimerClipboard->SetInterval(60000);
  TClipboardWatcher watcher;
  ASSERT_TRUE(watcher.Listening());

  TfrmMain* f = frmMain;
  TOwned<TfrmGenerator> generator = CreateOwned<TfrmGenerator>(Application);
  // The notes of the Notes page or of the Info page, all of them selected.
  auto notes = [f](TDBLoomMemo* Memo) {
    f->PC->SetActivePage(Memo == f->MemoNotesTab ? f->TSNotes : f->TSInfo);
    Application->ProcessMessages();
    Memo->SetFocus();
    Memo->SelectAll();
    Application->ProcessMessages();
    return Memo->Handle();
  };
  // The ID field's window, its text selected.
  auto id = [f] {
    f->PC->SetActivePage(f->TSInfo);
    Application->ProcessMessages();
    f->txtIDc->SetFocus();
    f->txtIDc->SelectAll();
    Application->ProcessMessages();
    return GetFocus();
  };
  // What the notes and the ID field show.
  const std::function<std::string()> notesTab = [f] { return f->MemoNotesTab->Text(); };
  const std::function<std::string()> notesInfo = [f] { return f->MemoNotes->Text(); };
  const std::function<std::string()> idShown = [f] { return f->txtIDc->Text(); };
  struct Case {
    const char* what;
    std::function<void()> copy;
    std::string text;
    // A cut: what shows the field, then empty.
    std::function<std::string()> shown;
  };
  const Case cases[] = {
      {"the Notes page's popup Copy",
       [&] {
         notes(f->MemoNotesTab);
         f->mnuPUNotesItem(TfrmMain::kNotesCopy)->Click();
       },
       "pin 4321", nullptr},
      {"the Notes page's popup Cut",
       [&] {
         notes(f->MemoNotesTab);
         f->mnuPUNotesItem(TfrmMain::kNotesCut)->Click();
       },
       "pin 4321", notesTab},
      {"Ctrl+C in the notes", [&] { PostKeyWith(notes(f->MemoNotesTab), 'C', {VK_CONTROL}); },
       "pin 4321", nullptr},
      {"Ctrl+X in the notes", [&] { PostKeyWith(notes(f->MemoNotesTab), 'X', {VK_CONTROL}); },
       "pin 4321", notesTab},
      {"Ctrl+Insert in the notes",
       [&] { PostKeyWith(notes(f->MemoNotesTab), VK_INSERT, {VK_CONTROL}); }, "pin 4321", nullptr},
      {"Shift+Delete in the notes",
       [&] { PostKeyWith(notes(f->MemoNotesTab), VK_DELETE, {VK_SHIFT}); }, "pin 4321", notesTab},
      {"Ctrl+Insert in the Info page's notes",
       [&] { PostKeyWith(notes(f->MemoNotes), VK_INSERT, {VK_CONTROL}); }, "pin 4321", nullptr},
      {"the Info page's notes' own menu, Copy",
       [&] { RightClickMenuItem(notes(f->MemoNotes), 'c'); }, "pin 4321", nullptr},
      {"Ctrl+Insert in the ID field", [&] { PostKeyWith(id(), VK_INSERT, {VK_CONTROL}); }, "anna",
       nullptr},
      {"Shift+Delete in the ID field", [&] { PostKeyWith(id(), VK_DELETE, {VK_SHIFT}); }, "anna",
       idShown},
      // What the field's right-click menu sends.
      {"the ID field's own WM_COPY", [&] { SendMessageA(id(), WM_COPY, 0, 0); }, "anna", nullptr},
      {"the ID field's own WM_CUT", [&] { SendMessageA(id(), WM_CUT, 0, 0); }, "anna", idShown},
      {"the generator's field's own WM_COPY",
       [&] {
         generator->txtValue->SetText("Gen3rated!");
         const HWND field = generator->txtValue->InnerControl()->Handle();
         generator->txtValue->SelectAll();
         SendMessageA(field, WM_COPY, 0, 0);
       },
       "Gen3rated!", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectOneMarkedChange(watcher, c.copy, c.text);
    TQuery* accounts = DM->qryPasswords;
    if (c.shown) {
      EXPECT_EQ(accounts->State(), dsEdit);
      EXPECT_EQ(c.shown(), "");
    }
    if (accounts->State() == dsEdit) accounts->Cancel();
    Application->ProcessMessages();
    for (const auto& shown : {notesTab, notesInfo})
      ASSERT_NE(shown().find("pin 4321"), std::string::npos) << shown();
    ASSERT_EQ(idShown(), "anna");
  }
  frmMain->TimerClipboard->SetEnabled(false);
}

TEST_F(ClipboardPrivacyTest, EditCutTakesTheSelectionOutAndAPasswordEchoCopiesNothing) {
  OpenMail();
  frmMain->txtFind->SetText("secret words");
  frmMain->txtFind->SetFocus();
  frmMain->txtFind->SetSelStart(0);
  frmMain->txtFind->SetSelLength(6);
  Put("before");
  frmMain->mnuEditCut->Click();
  Application->ProcessMessages();
  EXPECT_EQ(Clipboard()->AsText(), "secret");
  EXPECT_EQ(frmMain->txtFind->Text(), " words");
  EXPECT_TRUE(frmMain->TimerClipboard->Enabled());

  // A text shown as password characters stays off the clipboard.
  TEdit* hidden = Create<TEdit>(frmMain);
  hidden->SetParent(frmMain);
  hidden->SetPasswordChar('*');
  hidden->SetText("hidden!");
  hidden->SetFocus();
  hidden->SelectAll();
  Put("before");
  frmMain->mnuEditCopy->Click();
  frmMain->mnuEditCut->Click();
  Application->ProcessMessages();
  EXPECT_EQ(Clipboard()->AsText(), "before");
  EXPECT_EQ(hidden->Text(), "hidden!");
  EXPECT_FALSE(frmMain->TimerClipboard->Enabled());
  hidden->Free();
}

TEST_F(ClipboardPrivacyTest, ClosingTheWindowOrEndingTheSessionClearsAPendingCopy) {
  OpenMail();
  // File Exit while the clearing timer runs.
  frmMain->cmdPwdCopy->Click();
  ASSERT_EQ(Clipboard()->AsText(), "m41l!");
  ASSERT_TRUE(frmMain->TimerClipboard->Enabled());
  frmMain->CloseDatabaseStep = [] {};
  frmMain->mnuFileExit->Click();
  Application->ProcessMessages();
  EXPECT_FALSE(frmMain->Visible());
  EXPECT_EQ(Clipboard()->AsText(), "");
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(frmMain->TimerClipboard->Enabled());

  // The session ending (log-off) asks first.
  frmMain->Show();
  frmMain->cmdPwdCopy->Click();
  ASSERT_EQ(Clipboard()->AsText(), "m41l!");
  SendMessageA(frmMain->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(frmMain->TimerClipboard->Enabled());

  // Nothing pending: what another program put there stays.
  AppState.CloseForReal = false;
  Put("someone else's");
  SendMessageA(frmMain->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  EXPECT_EQ(Clipboard()->AsText(), "someone else's");
  AppState.CloseForReal = false;
}

}  // namespace

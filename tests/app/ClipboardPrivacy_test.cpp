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
};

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
    Put("before");
    watcher.changes.clear();
    c.copy();
    // The copy's own change, and whatever the window still had queued.
    ASSERT_TRUE(PumpUntil([&] { return !watcher.changes.empty(); }));
    Pump(50);
    ASSERT_EQ(watcher.changes.size(), 1u);
    EXPECT_EQ(watcher.changes[0].text, c.text);
    EXPECT_TRUE(watcher.changes[0].excluded);
    EXPECT_TRUE(watcher.changes[0].noHistory);
    EXPECT_TRUE(frmMain->TimerClipboard->Enabled());
  }
  if (generator) generator->Free();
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

// Every modal form the program shows belongs to the window it was opened
// from: the main window for the commands, the dialog for what a dialog opens,
// and so does a message box. Owned by it, a box stays above that window when
// a window manager raises the window at a click, and when the box goes the
// window is active again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "About.h"
#include "AccessLog.h"
#include "AppWindowFixture.h"
#include "ArrangeColumns.h"
#include "BackupOptions.h"
#include "ChangePassword.h"
#include "CreateMultiple.h"
#include "Expired.h"
#include "ExportWizard.h"
#include "Find.h"
#include "FindResults.h"
#include "Generator.h"
#include "History.h"
#include "Import.h"
#include "ImportQxdb.h"
#include "LargeFonts.h"
#include "LogIn.h"
#include "LoopbackListener.h"
#include "MainEdit.h"
#include "ModalScript.h"
#include "NewMasterPassword.h"
#include "NotesEditor.h"
#include "Options.h"
#include "PanelFields.h"
#include "PostLogIn.h"
#include "ReportDialog.h"
#include "SetExpire.h"
#include "TechSupport.h"
#include "Update.h"
#include "Welcome.h"

namespace modal_owners {

// The modal form on the screen other than Except, or nullptr.
TCustomForm* ShownModalForm(TCustomForm* Except = nullptr) {
  for (int i = 0; i < Screen->CustomFormCount(); ++i) {
    TCustomForm* form = Screen->CustomForms(i);
    if (form != Except && form->FormState().Contains(fsModal) && form->HandleAllocated() &&
        IsWindowVisible(form->Handle()))
      return form;
  }
  return nullptr;
}

// A message box of this thread on the screen, or nullptr.
HWND ShownMessageBox() {
  struct TFind {
    HWND found = nullptr;
  } find;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND Wnd, LPARAM Data) -> BOOL {
        char cls[16] = {};
        GetClassNameA(Wnd, cls, sizeof cls);
        if (std::string(cls) != "#32770" || !IsWindowVisible(Wnd)) return TRUE;
        reinterpret_cast<TFind*>(Data)->found = Wnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

class ModalOwnersTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    ShowOnlyMail();
    Activate(frmMain->Handle());
  }
  static void Activate(HWND Window) {
    PumpMessagesUntil(
        [&] {
          SetForegroundWindow(Window);
          SetActiveWindow(Window);
          return GetActiveWindow() == Window;
        },
        5000);
  }

  // What a box showed: its owner, whether it stayed above its owner when
  // the owner was raised as at a click, and whether it was active.
  struct TSeen {
    std::string name;
    HWND owner = nullptr;
    HWND opener = nullptr;
    bool aboveAfterRaise = false;
    bool active = false;
  };
  static TSeen Look(HWND Box, const std::string& Name) {
    TSeen seen{Name, GetWindow(Box, GW_OWNER)};
    seen.active = GetActiveWindow() == Box;
    if (seen.owner) {
      SetWindowPos(seen.owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == Box) seen.aboveAfterRaise = true;
        if (w == Box || w == seen.owner) break;
      }
    }
    return seen;
  }

  // Runs Open, which shows one modal form; the form is looked at and
  // cancelled. Inner, when set, runs while the form is up: what the form
  // itself opens.
  TSeen RunModal(const std::function<void()>& Open, std::vector<TSeen>* Inner = nullptr,
                 const std::function<void()>& InnerOpen = nullptr) {
    TSeen seen;
    TModalScript script([&] {
      TCustomForm* form = ShownModalForm();
      if (!form) return false;
      seen = Look(form->Handle(), form->ClassName());
      if (InnerOpen) Inner->push_back(RunInner(form, InnerOpen));
      form->SetModalResult(mrCancel);
      return true;
    });
    Open();
    EXPECT_TRUE(script.Done()) << "no modal form came";
    return seen;
  }
  // A form or message box opened while Outer is up.
  TSeen RunInner(TCustomForm* Outer, const std::function<void()>& Open) {
    TSeen seen;
    TModalScript script([&] {
      if (HWND box = ShownMessageBox()) {
        seen = Look(box, "message box");
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
      }
      TCustomForm* form = ShownModalForm(Outer);
      if (!form) return false;
      seen = Look(form->Handle(), form->ClassName());
      form->SetModalResult(mrCancel);
      return true;
    });
    Open();
    EXPECT_TRUE(script.Done()) << "nothing came from " << Outer->ClassName();
    seen.opener = Outer->Handle();
    seen.active = seen.active && GetActiveWindow() == Outer->Handle();
    return seen;
  }
};

// The commands' boxes, each opened as its command opens it, with the main
// window active.
TEST_F(ModalOwnersTest, EveryBoxBelongsToTheWindowItWasOpenedFrom) {
  const std::string importFile = folder_ / "import.txt";
  WriteFileBytes(importFile, "Travel,Train,tr41n\r\n");
  TPanelRows rows{};
  struct TRow {
    const char* form;
    std::function<void()> open;
  } table[] = {
      {"TfrmAbout", ShowAbout},
      {"TfrmTechSupport", ShowTechSupport},
      {"TfrmLargeFonts", ShowLargeFontsNotice},
      {"TfrmWelcome", ShowWelcomeBox},
      {"TfrmGenerator", ShowGeneratorDialog},
      {"TfrmLog", ShowAccessLog},
      {"TfrmOptions", ShowOptionsDialog},
      {"TfrmBackup", ShowBackupDialog},
      {"TfrmChangePassword", ShowChangePasswordBox},
      {"TfrmNewMasterPassword", ShowNewMasterPasswordBox},
      {"TfrmCreateMultiple", ShowCreateMultipleDialog},
      {"TfrmExpired",
       [] {
         OpenExpireWarningQuery(36500);
         ShowExpiredBox();
       }},
      {"TfrmSetExpire", ShowSetExpireBox},
      {"TfrmFind", ShowFindBox},
      {"TfrmFindResults",
       [] {
         // The quick find's own list, whatever another test left there.
         const TShowFindResultsFunction saved = ShowFindResultsFunction();
         ShowFindResultsFunction() = &ShowFindResultsBox;
         frmMain->txtFind->SetText("a");
         frmMain->cmdQuickFindClick(nullptr);
         ShowFindResultsFunction() = saved;
       }},
      {"TfrmHistory", ShowHistoryViewer},
      {"TfrmNotes", ShowNotesEditor},
      {"TfrmArrangeColumns", ShowArrangeColumns},
      {"TfrmPasswordPanel", [&rows] { ShowPasswordPanelFields(rows, frmMain); }},
      {"TfrmReportHtml", ShowReportDialog},
      {"TfrmExportCx", ShowExportWizard},
      {"TfrmImportQxdb", ShowImportQxdbBox},
      {"TfrmImport",
       [&importFile] {
         frmMain->OpenDialogImport->SetFileName(importFile.c_str());
         ShowImportWizard();
       }},
      {"TfrmUpdate",
       [] {
         // Nothing listens there: the check fails at once, on this machine.
         const AnsiString server = UpdateServer();
         UpdateServer() = ("127.0.0.1:" + UnusedPort()).c_str();
         ShowUpdateWizard();
         UpdateServer() = server;
       }},
      {"TfrmEnterMasterPassword", ShowLogInBox},
  };
  for (const TRow& row : table) {
    Activate(frmMain->Handle());
    const TSeen seen = RunModal(row.open);
    EXPECT_EQ(seen.name, row.form);
    EXPECT_EQ(seen.owner, frmMain->Handle()) << row.form;
    EXPECT_TRUE(seen.aboveAfterRaise) << row.form;
    EXPECT_TRUE(PumpMessagesUntil([] { return GetActiveWindow() == frmMain->Handle(); }, 5000))
        << "after " << row.form << ": active " << GetActiveWindow();
  }
}

// What a dialog opens belongs to the dialog: a form it shows, and a message
// box, the real one of the system.
TEST_F(ModalOwnersTest, WhatADialogOpensBelongsToTheDialog) {
  std::vector<TSeen> inner;
  RunModal(ShowFindBox, &inner, ShowAbout);
  TDefaultUIService real;
  TUIService* scripted = SetUIService(&real);
  RunModal(ShowGeneratorDialog, &inner, [] { ShowInfo("From the generator"); });
  SetUIService(scripted);
  ASSERT_EQ(inner.size(), 2u);
  for (const TSeen& seen : inner) {
    EXPECT_EQ(seen.owner, seen.opener) << seen.name;
    EXPECT_TRUE(seen.aboveAfterRaise) << seen.name;
    EXPECT_TRUE(seen.active) << seen.name << ": the dialog is active again after it";
  }
  EXPECT_EQ(inner[0].name, "TfrmAbout");
}

}  // namespace modal_owners

// The real main window with the data module the program gives it (the
// application's own answers to the store), over a copy of the fixture
// database in a scratch program folder: log.txt, qx.ini and the remembered
// password file lie there. Message boxes, file dialogs and sounds go to a
// scripted service; one wave device is said to exist.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "AppEnvironment.h"
#include "DBTables.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "FixtureDatabase.h"
#include "Global.h"
#include "Main.h"
#include "PumpMessages.h"
#include "ScratchFolder.h"
#include "StoreHelpers.h"
#include "StoreNotifier.h"
#include "UIService.h"

// With KEYLOOM_HOLD_MS set a test holds what it shows on the screen that long,
// so that tools/screenshot can take its picture; a plain run does not wait.
inline bool HoldRequested(DWORD* Ms = nullptr) {
  char value[16] = {};
  if (!GetEnvironmentVariableA("KEYLOOM_HOLD_MS", value, sizeof value)) return false;
  if (Ms) *Ms = DWORD(atoi(value));
  return true;
}

inline void HoldForViewing() {
  DWORD ms = 0;
  if (HoldRequested(&ms)) PumpMessagesUntil([] { return false; }, ms);
}

// Holds as above, with a window off the screen whose title ("Picture ready")
// tells the picture taker that the screen shows what it should.
inline void HoldForPicture() {
  if (!HoldRequested()) return;
  HWND marker = CreateWindowExA(0, "STATIC", "Picture ready", WS_POPUP | WS_VISIBLE, -3000, -3000,
                                10, 10, nullptr, nullptr, nullptr, nullptr);
  HoldForViewing();
  DestroyWindow(marker);
}

class AppWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture_ = new ScratchFolder;
    MakeFixtureDatabase(*fixture_ / "Fixture.qxdb");
  }
  static void TearDownTestSuite() {
    delete fixture_;
    fixture_ = nullptr;
  }

  void SetUp() override {
    // Each case starts as the program does on a new machine: no fonts or grid
    // layouts that an earlier case stored under the tests' alias.
    RegDeleteTreeA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
    savedUI_ = SetUIService(&ui_);
    savedWave_ = WaveDeviceCountFunction();
    WaveDeviceCountFunction() = [] { return UINT(1); };
    Application->SetShowMainForm(false);
    frmMain = Create<TfrmMain>(nullptr);
    StoreState.ProgramDir = folder_.Path() + "\\";
    StoreState.IniFileName = folder_ / "qx.ini";
    StoreState.MasterPassword = "";
    StoreState.DatabaseModified = false;
    StoreState.AccessSounds = true;
    AppState.RememberedPasswordFileName = folder_ / "clborr.dll";
    // The sound of a refusal depends on the refusals before it.
    AppState.FailedLogInCount = 0;
    databasePath_ = folder_ / "Home.qxdb";
    CopyFileA((*fixture_ / "Fixture.qxdb").c_str(), databasePath_.c_str(), FALSE);
    savedPath_ = GetDatabasePath();
    SetDatabasePath(databasePath_);
    DM = Create<TFixtureDM>(nullptr, StoreState, AppStoreNotify());
    frmMain->BindDataModule(DM);
  }
  void TearDown() override {
    Application->ProcessMessages();
    if (DM && DM->DB->Connected()) CloseDatabase(*DM);
    FreeAndNil(frmMain);
    if (DM) DM->Free();
    DM = nullptr;
    Application->ProcessMessages();
    Application->SetTag(0);
    SetDatabasePath(savedPath_);
    WaveDeviceCountFunction() = savedWave_;
    SetUIService(savedUI_);
  }

  // Opens the copy of the fixture database as a log-in would.
  void OpenFixture() {
    OpenDatabase(*DM, kFixturePassword);
    ASSERT_TRUE(DM->DB->Connected());
    ui_.Clear();
  }

  // Only the fixture's "Mail" account in the accounts query of the open
  // database.
  static void SelectOnlyMail() {
    TQuery* accounts = DM->qryPasswords;
    accounts->Close();
    accounts->SQL()->SetText("Select * from Passwords where Description = 'Mail'");
    accounts->Open();
    ASSERT_EQ(accounts->RecordCount(), 1);
  }

  // The fixture opened with only its "Mail" account in the accounts query,
  // shown in the main window with the account panel on.
  void ShowOnlyMail() {
    OpenFixture();
    SelectOnlyMail();
    frmMain->pnlZoom->SetVisible(true);
    frmMain->GridkxAll->SetVisible(true);
    frmMain->Show();
  }

  // The lines of log.txt ending in " ... success" or " ... failed".
  std::vector<std::string> LogResults() const {
    std::vector<std::string> results;
    std::string text = ReadFileText(folder_ / "log.txt");
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find("\r\n", at);
      std::string line = text.substr(at, end == std::string::npos ? end : end - at);
      results.push_back(line.substr(line.rfind(" ... ") + 5));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return results;
  }
  // The first column of the first row of a query on the open database, as
  // an integer; and a statement run on it.
  static int Number(const std::string& Sql) {
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(Sql.c_str());
    q->Open();
    return q->Fields()->Fields(0)->AsInteger();
  }
  static void Exec(const std::string& Sql) {
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(Sql.c_str());
    q->ExecSQL();
  }
  // Every group gone and the groups query opened again on the empty table.
  static void DeleteAllGroups() {
    DM->qryPasswords->Close();
    Exec("delete from Groups");
    DM->qryGroups->Close();
    DM->qryGroups->Open();
  }
  // Handles messages for Ms milliseconds, and those that came meanwhile.
  // Only for showing that something does NOT happen: what must happen is
  // waited for with PumpUntil.
  static void Pump(DWORD Ms) {
    DWORD start = GetTickCount();
    do {
      Application->ProcessMessages();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < Ms);
    Application->ProcessMessages();
  }
  // Handles messages until the condition holds (see PumpMessagesUntil).
  static bool PumpUntil(const std::function<bool()>& Condition, DWORD TimeoutMs = 30000) {
    return PumpMessagesUntil(Condition, TimeoutMs);
  }
  std::vector<std::string> Sounds() const {
    std::vector<std::string> sounds;
    for (const auto& r : ui_.RequestsOf(TScriptedUIService::ukSound)) sounds.push_back(r.Text);
    return sounds;
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const auto& r : ui_.Requests())
      if (r.Kind == TScriptedUIService::ukMessageBox || r.Kind == TScriptedUIService::ukMessageDlg)
        boxes.push_back(r.Text);
    return boxes;
  }

  static std::string ReadFileText(const std::string& Path) {
    std::string text;
    HANDLE h = CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
    CloseHandle(h);
    return text;
  }

  static inline ScratchFolder* fixture_ = nullptr;
  ScratchFolder folder_;
  std::string databasePath_;
  TScriptedUIService ui_;
  TUIService* savedUI_ = nullptr;
  TWaveDeviceCountFunction savedWave_ = nullptr;
  AnsiString savedPath_;
};

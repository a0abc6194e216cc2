// The application's main window and data module over a scratch program
// folder, for the benchmarks that time one of its dialogs: the program's
// units started, its alias named for this process, message boxes answered by
// a scripted service, no backups. Everything goes again with the object.
#pragma once

#include <windows.h>

#include <string>

#include "DataModule.h"
#include "DatabasePath.h"
#include "Forms.h"
#include "Global.h"
#include "Main.h"
#include "ProgramUnits.h"
#include "ScratchFolder.h"
#include "StartupTable.h"
#include "StoreNotifier.h"
#include "UIService.h"

class TBenchApplication {
 public:
  explicit TBenchApplication(const std::string& AAliasPrefix) {
    units_.Initialize();
    Application->Initialize();
    SetDatabaseAlias(AAliasPrefix + std::to_string(GetCurrentProcessId()));
    savedUI_ = SetUIService(&ui);
    dir = folder_.Path() + "\\";
    Application->SetShowMainForm(false);
    frmMain = Create<TfrmMain>(nullptr);
    StoreState.ProgramDir = dir;
    StoreState.IniFileName = dir + "qx.ini";
    StoreState.AccessSounds = false;
    WritePrivateProfileStringA("Backup", "mode", "0", StoreState.IniFileName.c_str());
    DM = Create<TDM>(nullptr, StoreState, AppStoreNotify());
    frmMain->BindDataModule(DM);
  }
  ~TBenchApplication() {
    FreeAndNil(frmMain);
    DM->Free();
    DM = nullptr;
    SetUIService(savedUI_);
    RegDeleteTreeA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
    units_.Finalize();
  }
  TBenchApplication(const TBenchApplication&) = delete;
  TBenchApplication& operator=(const TBenchApplication&) = delete;

  TScriptedUIService ui;
  // The scratch program folder, with its closing backslash.
  std::string dir;

 private:
  ScratchFolder folder_;
  TStartupTable units_{ProgramUnits()};
  TUIService* savedUI_ = nullptr;
};

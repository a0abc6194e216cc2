// The program's main window over its data module, as the application
// benchmarks drive it: the program's units started, the settings in a
// scratch folder of their own (no backups), the questions answered by script.
// The folder goes with it.
#pragma once

#include <windows.h>

#include <string>

#include "BenchDatabase.h"
#include "DataModule.h"
#include "DatabasePath.h"
#include "Forms.h"
#include "Global.h"
#include "Main.h"
#include "ProgramUnits.h"
#include "StartupTable.h"
#include "StoreNotifier.h"
#include "UIService.h"

class TBenchMainWindow {
 public:
  // Name: the benchmark's, for the database alias and the scratch folder.
  explicit TBenchMainWindow(const std::string& Name) : units_(ProgramUnits()) {
    units_.Initialize();
    Application->Initialize();
    dir_ = BenchScratchFolder("kl_" + Name + "_");
    SetDatabaseAlias("qx" + Name + std::to_string(GetCurrentProcessId()));
    SetUIService(&ui);
    StoreState.ProgramDir = dir_;
    StoreState.IniFileName = dir_ + "qx.ini";
    StoreState.AccessSounds = false;
    WritePrivateProfileStringA("Backup", "mode", "0", StoreState.IniFileName.c_str());
    Application->SetShowMainForm(false);
    frmMain = Create<TfrmMain>(nullptr);
    DM = Create<TDM>(nullptr, StoreState, AppStoreNotify());
    frmMain->BindDataModule(DM);
  }
  ~TBenchMainWindow() {
    frmMain->BindDataModule(nullptr);
    FreeAndNil(frmMain);
    DM->Free();
    DM = nullptr;
    SetUIService(nullptr);
    BenchRemoveFolder(dir_);
  }
  TBenchMainWindow(const TBenchMainWindow&) = delete;
  TBenchMainWindow& operator=(const TBenchMainWindow&) = delete;

  // The scratch folder, with its trailing backslash.
  const std::string& Dir() const { return dir_; }

  TScriptedUIService ui;

 private:
  TStartupTable units_;
  std::string dir_;
};

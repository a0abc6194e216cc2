// The data module over a database file of the test's folder, for creating,
// opening, closing and backing up: settings written as the application's
// dialogs write them, and the file's bytes at hand.
#pragma once

#include "DataModuleFixture.h"
#include "DatabaseFile.h"
#include "TempFolder.h"

class StoreFileTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    // Most tests make no backups; those about backups switch them on.
    SetIni("Backup", "mode", "0");
  }

  std::string Work(const std::string& Name) const { return state_.ProgramDir + Name; }
  void SetIni(const char* Section, const char* Key, const std::string& Value) {
    WritePrivateProfileStringA(Section, Key, Value.c_str(), state_.IniFileName.c_str());
  }
  std::string Ini(const char* Section, const char* Key) {
    char text[256] = {};
    GetPrivateProfileStringA(Section, Key, "<none>", text, sizeof text, state_.IniFileName.c_str());
    return text;
  }
  void Open(const AnsiString& Password = "master") {
    if (!dm_) MakeModule();
    OpenDatabase(*dm_, Password);
  }
  void Close() { CloseDatabase(*dm_); }
  // Closes; the message of the error the close raised, empty when none.
  std::string CloseRaising() {
    try {
      Close();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
  bool Connected() const { return dm_ && dm_->DB->Connected(); }
};

// The application tests' database: made through the store and closed as the
// program leaves it (encrypted under its master password). Three groups
// ("Home", "Work" and "Bank" inside "Work"), five accounts with history rows,
// one of them expiring a year from today.
#pragma once

#include <string>

#include "DataModule.h"
#include "System.h"

// The data module of in-process tests: no database from the test program's
// command line, the usual screen resolution.
class TFixtureDM : public TDM {
 public:
  TFixtureDM(TComponent* AOwner, TStoreState& State, IStoreNotify& Notify);

 protected:
  AnsiString CommandLineDatabase() const override { return ""; }
  int ScreenPixelsPerInch() const override { return 96; }
};

inline const char kFixturePassword[] = "master";

// The store's notifications answered quietly: yes to every question, nothing
// shown; a report of the store fails the test (it raises).
class TQuietNotify : public IStoreNotify {
 public:
  bool ConfirmYesNo(const AnsiString&) override { return true; }
  bool ConfirmYesCancel(const AnsiString&) override { return true; }
  void ShowInfo(const AnsiString& Text) override;
  void RestoreDefaultCursor() override {}
  void SetDateDisplayFormats(const AnsiString&) override {}
  void ShowItemCount() override {}
  void ShowHistoryRecordCount() override {}
  void RepaintStatusBar() override {}
  void SetSaveButtonPicture(const AnsiString&) override {}
  void EnableUndo(bool) override {}
  void SetPasswordCoverCaption(const AnsiString&) override {}
  void SetNotesTabImage(int) override {}
  void SetHistoryTabImage(int) override {}
  void ClearHistoryGrouping() override {}
  void ShowLargeFontsNotice() override {}
  void ShowHourglassCursor() override {}
  void EnableDatabaseUI() override {}
  void DisableDatabaseUI() override {}
  void EnableAccountEditors(bool) override {}
  void ApplyShowPasswordMode() override {}
  void AddRecentFile(const AnsiString&) override {}
  void WriteAccessLog(bool) override {}
  void PlayGrantSound() override {}
  void PlayDeniedSound() override {}
  void ShowMainWindow() override {}
  void ResetTrayIconTag() override {}
  void ClearLoginPassword() override {}
  void SetLoginTag(int) override {}
  void ShowAccountsView(const TPasswordPanelLayout&) override {}
  void HideAccountsView() override {}
  bool FocusedGroup(int&, bool&) override { return false; }
  AnsiString NewDatabasePassword() override { return kFixturePassword; }
  bool NewDatabaseSamples() override { return false; }
  void PruneBackups(const AnsiString&, TDateTime) override {}
};

// Makes the database file Path (replacing one there). Uses this test
// program's own alias and a work folder of its own.
void MakeFixtureDatabase(const std::string& Path);

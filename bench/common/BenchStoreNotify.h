// The application as far as the store reaches it, for the benchmarks that
// open a database without the program's windows: answers Yes, shows nothing,
// and notes when the open logged the log-in and when it set the password mode.
#pragma once

#include <chrono>
#include <cstdio>

#include "StoreNotify.h"

class TBenchStoreNotify : public IStoreNotify {
 public:
  using Clock = std::chrono::steady_clock;

  bool ConfirmYesNo(const AnsiString&) override { return true; }
  bool ConfirmYesCancel(const AnsiString&) override { return true; }
  void ShowInfo(const AnsiString& Text) override { fprintf(stderr, "%s\n", Text.c_str()); }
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
  void ApplyShowPasswordMode() override { passwordMode = Clock::now(); }
  void AddRecentFile(const AnsiString&) override {}
  void WriteAccessLog(bool Success) override {
    accessLog = Clock::now();
    if (!Success) failed = true;
  }
  void PlayGrantSound() override {}
  void PlayDeniedSound() override {}
  void ShowMainWindow() override {}
  void ResetTrayIconTag() override {}
  void ClearLoginPassword() override {}
  void SetLoginTag(int) override {}
  void ShowAccountsView(const TPasswordPanelLayout&) override {}
  void HideAccountsView() override {}
  bool FocusedGroup(int&, bool&) override { return false; }
  AnsiString NewDatabasePassword() override { return ""; }
  bool NewDatabaseSamples() override { return false; }
  void PruneBackups(const AnsiString&, TDateTime) override {}

  Clock::time_point accessLog, passwordMode;
  // A log-in was refused.
  bool failed = false;
};

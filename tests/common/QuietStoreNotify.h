// The application as far as the store reaches it, doing nothing: answers Yes
// to every question and shows nothing. Tests and benchmarks that open a
// database without the program's windows override only what they watch.
#pragma once

#include "StoreNotify.h"

class TQuietStoreNotify : public IStoreNotify {
 public:
  bool ConfirmYesNo(const AnsiString&) override { return true; }
  bool ConfirmYesCancel(const AnsiString&) override { return true; }
  void ShowInfo(const AnsiString&) override {}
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
  AnsiString NewDatabasePassword() override { return ""; }
  bool NewDatabaseSamples() override { return false; }
  void PruneBackups(const AnsiString&, const AnsiString&, TDateTime,
                    const std::vector<AnsiString>&) override {}
};

// The application's answer to the store's notifications: the store reaches
// the main window, the log-in box and the new-database box only through it.
#pragma once

#include "StoreNotify.h"

// Turns calls through IStoreNotify into actions on the program's windows, dialogs, sounds and
// settings. It has no fields, so one object serves every caller and nothing has to be set up
// before the first call. Calls may come while a window they concern does not exist: the actions on
// it are then skipped, and the questions answer false or empty text.
class TAppStoreNotify : public IStoreNotify {
 public:
  bool ConfirmYesNo(const AnsiString& Text) override;
  bool ConfirmYesCancel(const AnsiString& Text) override;
  void ShowInfo(const AnsiString& Text) override;
  void RestoreDefaultCursor() override;
  void SetDateDisplayFormats(const AnsiString& Mode) override;
  void ShowItemCount() override;
  void ShowHistoryRecordCount() override;
  void RepaintStatusBar() override;
  void SetSaveButtonPicture(const AnsiString& ResourceName) override;
  void EnableUndo(bool Enable) override;
  void SetPasswordCoverCaption(const AnsiString& Caption) override;
  void SetNotesTabImage(int ImageIndex) override;
  void SetHistoryTabImage(int ImageIndex) override;
  void ClearHistoryGrouping() override;
  void ShowLargeFontsNotice() override;
  void ShowHourglassCursor() override;
  void EnableDatabaseUI() override;
  void DisableDatabaseUI() override;
  void EnableAccountEditors(bool Enable) override;
  void ApplyShowPasswordMode() override;
  void AddRecentFile(const AnsiString& Path) override;
  void WriteAccessLog(bool Success) override;
  void WriteSettings(const std::function<void()>& Write) override;
  void PlayGrantSound() override;
  void PlayDeniedSound() override;
  void ShowMainWindow() override;
  void ResetTrayIconTag() override;
  void ClearLoginPassword() override;
  void SetLoginTag(int Tag) override;
  void ShowAccountsView(const TPasswordPanelLayout& Layout) override;
  void HideAccountsView() override;
  // GroupID and Expanded are written only when the result is true; on false they keep what the
  // caller put in them.
  bool FocusedGroup(int& GroupID, bool& Expanded) override;
  AnsiString NewDatabasePassword() override;
  bool NewDatabaseSamples() override;
  // Returns when the search is over, and lets an exception from it through.
  void PruneBackups(const AnsiString& Folder, const AnsiString& DatabaseFile,
                    TDateTime ModifiedBefore, const std::vector<AnsiString>& Kept) override;
};

// The application's one implementation; it outlives the data module.
TAppStoreNotify& AppStoreNotify();

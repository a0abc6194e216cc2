// What the store asks of the application: everything the user sees. The
// application implements this interface; the store calls it and never
// includes the application's own headers.
#pragma once

#include <functional>
#include <vector>

#include "System.h"

// Which parts of the password panel show: the settings' zoom keys.
struct TPasswordPanelLayout {
  bool Zoom = false;  // the panel itself and its menu item's check
  bool Notes = false, ID2 = false, URL2 = false, URL = false, ID = false, Password = false,
       Email = false, DateAssign = false, DateExpire = false;
  // The date panel shows when either date does.
  bool Date() const { return DateAssign || DateExpire; }
};

class IStoreNotify {
 public:
  virtual ~IStoreNotify() = default;

  // --- Message boxes and the cursor
  // A confirmation with the buttons Yes and No; true for Yes.
  virtual bool ConfirmYesNo(const AnsiString& Text) = 0;
  // A confirmation with the buttons Yes and Cancel; true for Yes.
  virtual bool ConfirmYesCancel(const AnsiString& Text) = 0;
  // An information box with an OK button.
  virtual void ShowInfo(const AnsiString& Text) = 0;
  // The screen's cursor back to the default one.
  virtual void RestoreDefaultCursor() = 0;

  // --- The main window
  // "short" selects the short display formats of the date fields, any other
  // mode the long ones.
  virtual void SetDateDisplayFormats(const AnsiString& Mode) = 0;
  // The item count of the current group in the status bar.
  virtual void ShowItemCount() = 0;
  // The record count of the history viewer, while it is open.
  virtual void ShowHistoryRecordCount() = 0;
  // The status bar shows whether the database was modified.
  virtual void RepaintStatusBar() = 0;
  // The save button's picture: the bitmap resource "SAVEON" or "SAVEOFF".
  virtual void SetSaveButtonPicture(const AnsiString& ResourceName) = 0;
  // The Undo menu item.
  virtual void EnableUndo(bool Enable) = 0;
  // The caption of the panel that covers the account's password.
  virtual void SetPasswordCoverCaption(const AnsiString& Caption) = 0;
  // Images of the Notes and History tabs (-1: none).
  virtual void SetNotesTabImage(int ImageIndex) = 0;
  virtual void SetHistoryTabImage(int ImageIndex) = 0;
  // The history grid shows its rows without grouping.
  virtual void ClearHistoryGrouping() = 0;
  // The large-fonts notice, modally.
  virtual void ShowLargeFontsNotice() = 0;

  // --- Opening and closing the database
  virtual void ShowHourglassCursor() = 0;
  // The database commands, menus, popups, tree and toolbar of the main
  // window after an open; Disable... is the state without a database.
  virtual void EnableDatabaseUI() = 0;
  virtual void DisableDatabaseUI() = 0;
  // The data-bound editors of the account panel.
  virtual void EnableAccountEditors(bool Enable) = 0;
  // The cover over the account's password, as Options.showpassword asks.
  virtual void ApplyShowPasswordMode() = 0;
  // Path at the top of the recent-files list.
  virtual void AddRecentFile(const AnsiString& Path) = 0;
  // One line of the access log: the log-in succeeded or failed.
  virtual void WriteAccessLog(bool Success) = 0;
  // Runs a write of the settings file; the application may go on past its
  // failure (a settings file it may not write) as it does for its own.
  virtual void WriteSettings(const std::function<void()>& Write) { Write(); }
  // The log-in sounds ("GRANT", and "DENY" or "BUZZ" by the failures so far).
  virtual void PlayGrantSound() = 0;
  virtual void PlayDeniedSound() = 0;
  // After a failed open: the main window is shown, the tray icon's tag
  // cleared, and the master-password box emptied and focused.
  virtual void ShowMainWindow() = 0;
  virtual void ResetTrayIconTag() = 0;
  virtual void ClearLoginPassword() = 0;
  // The log-in box's tag: 0 after an accepted upgrade, -1 after a declined one.
  virtual void SetLoginTag(int Tag) = 0;
  // The accounts grid and the password panel with the zoom panels the
  // settings ask for (read on open).
  virtual void ShowAccountsView(const TPasswordPanelLayout& Layout) = 0;
  // The first status panel emptied, the password panel and the grid hidden.
  virtual void HideAccountsView() = 0;
  // The group tree's focused node: false when there is none.
  virtual bool FocusedGroup(int& GroupID, bool& Expanded) = 0;

  // --- Creating a database: the new-database form's password and sample box.
  virtual AnsiString NewDatabasePassword() = 0;
  virtual bool NewDatabaseSamples() = 0;

  // --- Backups: the main window's backup finder searches Folder itself (no
  // subfolder) for "*.qxdb" files modified before ModifiedBefore and deletes
  // each that is a backup of DatabaseFile (IsBackupOf), except the files
  // named in Kept.
  virtual void PruneBackups(const AnsiString& Folder, const AnsiString& DatabaseFile,
                            TDateTime ModifiedBefore, const std::vector<AnsiString>& Kept) = 0;
};

// What the store asks of the application: everything the user sees. The
// application implements this interface; the store calls it and never
// includes the application's own headers.
#pragma once

#include "System.h"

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
};

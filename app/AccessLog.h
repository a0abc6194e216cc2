// The access log of the program folder, read-only, with the outcome words
// coloured, a count of its entries and a command to clear it.
#pragma once

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TfrmLog : public TForm {
  KL_CLASS_EXTERN(TfrmLog, TForm)
 public:
  explicit TfrmLog(TComponent* AOwner);

  TPanel* pnlToolbar = nullptr;
  TButton* cmdClearLog = nullptr;
  TButton* cmdClose = nullptr;
  TRichEdit* MemoLog = nullptr;
  TStatusBar* SB = nullptr;

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void cmdClearLogClick(TObject* Sender);
  void cmdCloseClick(TObject* Sender);
  // A click on the panel itself, outside its buttons, drops the oldest three lines.
  void pnlToolbarClick(TObject* Sender);

  // Loads the log (or says it is missing), colours it, scrolls near its end
  // and shows the count.
  void LoadLog();
  // To the end, then ten lines back up.
  void ScrollNearEnd();
  // Every "success" green and every "failed" red, the caret at the start.
  void ColourLog();

 protected:
  void WndProc(TMessage& Message) override;
};

// " No entries", " 1 log entry" or " n log entries".
AnsiString LogEntryCountText(int Lines);

// Creates the viewer and shows it modally; it frees itself when it closes.
void ShowAccessLog();

// The first-run box: asks whether to create a password database now.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TfrmWelcome : public TForm {
  KL_CLASS_EXTERN(TfrmWelcome, TForm)
 public:
  explicit TfrmWelcome(TComponent* AOwner);

  TPanel* pnlWhite = nullptr;
  TImage* imgLock = nullptr;
  TImage* imgDatabase = nullptr;
  TLabel* lblText = nullptr;
  TButton* cmdYes = nullptr;
  TButton* cmdNo = nullptr;

  void cmdYesClick(TObject* Sender);
  void cmdNoClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
};

// Creates the box and shows it modally; it frees itself when it closes.
void ShowWelcomeBox();

// The program's single-instance mutex.
inline constexpr const char* kSingleInstanceMutexName = "vantrel.exe";

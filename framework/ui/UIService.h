// The user-interface service: every message box, message dialog, common
// dialog, shell launch and sound of the system goes through the current
// service, so that a program without a screen (the tests) can answer them.
// TDefaultUIService calls the platform; TScriptedUIService records each
// request and answers it from a script.
#pragma once

#include <windows.h>
// The common dialogs' structures need the platform's base types first.
#include <commdlg.h>

#include <deque>
#include <string>
#include <vector>

#include "System.h"

// The kinds and buttons of a message dialog.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
using TMsgDlgButtons = TSet<TMsgDlgBtn, 16>;

// The platform's message box that stands for a dialog's buttons: its MB_
// button flags, and whether its OK button is captioned "&Yes" and answers
// Yes (Yes and Cancel, a pair the platform's boxes do not have).
struct TMessageBoxLayout {
  UINT Flags = MB_OK;
  bool OkReadsYes = false;
};
TMessageBoxLayout MessageBoxLayoutFor(TMsgDlgButtons Buttons);

// A message box's text window: its static control that is no icon.
HWND BoxTextWindow(HWND Box);

class TUIService : public TObject {
  KL_CLASS_EXTERN(TUIService, TObject)
 public:
  // MessageBoxA: the button pressed (IDOK...).
  virtual int ShowMessageBox(HWND Owner, const AnsiString& Text, const AnsiString& Caption,
                             UINT Flags) = 0;
  // A message dialog: the modal result of the button pressed (mrOk...).
  virtual int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                         int HelpCtx) = 0;
  // The file dialogs: true when the user chose a file (the structure holds it).
  virtual bool OpenFileDialog(OPENFILENAMEA& Params) = 0;
  virtual bool SaveFileDialog(OPENFILENAMEA& Params) = 0;
  virtual bool FontDialog(CHOOSEFONTA& Params) = 0;
  virtual bool ColorDialog(CHOOSECOLORA& Params) = 0;
  // Asks for a folder; true and the chosen path when the user chose one.
  virtual bool BrowseForFolder(HWND Owner, const AnsiString& Title, AnsiString& Folder) = 0;
  // ShellExecuteA: its answer (above 32 on success).
  virtual INT_PTR ShellExecuteFile(HWND Owner, const AnsiString& Operation, const AnsiString& File,
                                   const AnsiString& Parameters, const AnsiString& Directory,
                                   int ShowCmd) = 0;
  // PlaySoundA with a resource or file name and SND_ flags.
  virtual bool PlayWave(const AnsiString& Sound, HMODULE Module, DWORD Flags) = 0;
  virtual void Beep(UINT Type) = 0;
};

// The platform's own dialogs, shell and sounds.
class TDefaultUIService : public TUIService {
  KL_CLASS_EXTERN(TDefaultUIService, TUIService)
 public:
  int ShowMessageBox(HWND Owner, const AnsiString& Text, const AnsiString& Caption,
                     UINT Flags) override;
  // A message box with the dialog's icon and the closest buttons.
  int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                 int HelpCtx) override;
  bool OpenFileDialog(OPENFILENAMEA& Params) override;
  bool SaveFileDialog(OPENFILENAMEA& Params) override;
  bool FontDialog(CHOOSEFONTA& Params) override;
  bool ColorDialog(CHOOSECOLORA& Params) override;
  bool BrowseForFolder(HWND Owner, const AnsiString& Title, AnsiString& Folder) override;
  INT_PTR ShellExecuteFile(HWND Owner, const AnsiString& Operation, const AnsiString& File,
                           const AnsiString& Parameters, const AnsiString& Directory,
                           int ShowCmd) override;
  bool PlayWave(const AnsiString& Sound, HMODULE Module, DWORD Flags) override;
  void Beep(UINT Type) override;
};

// Answers requests from a script and records them. Each request takes the
// next scripted answer of its kind; without one it gets the default answer of
// that kind (first button / cancelled dialog / success).
class TScriptedUIService : public TUIService {
  KL_CLASS_EXTERN(TScriptedUIService, TUIService)
 public:
  enum TKind {
    ukMessageBox,
    ukMessageDlg,
    ukFile,
    ukFont,
    ukColor,
    ukFolder,
    ukShell,
    ukSound,
    ukBeep
  };
  struct TRequest {
    TKind Kind;
    AnsiString Text;     // message, file or sound name
    AnsiString Caption;  // caption, operation or title
    unsigned Flags = 0;  // message box flags, dialog buttons, SND_ flags, beep type
  };
  struct TAnswer {
    int Result = 0;   // button / modal result / dialog accepted (non-zero)
    AnsiString Text;  // chosen file or folder
    COLORREF Color = 0;
  };

  // Queues the answer for the next request of that kind.
  void Answer(TKind Kind, int Result, const AnsiString& Text = AnsiString());
  void AnswerColor(COLORREF Color);
  const std::vector<TRequest>& Requests() const { return requests_; }
  // The requests of one kind, in order.
  std::vector<TRequest> RequestsOf(TKind Kind) const;
  void Clear();

  int ShowMessageBox(HWND Owner, const AnsiString& Text, const AnsiString& Caption,
                     UINT Flags) override;
  int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                 int HelpCtx) override;
  bool OpenFileDialog(OPENFILENAMEA& Params) override;
  bool SaveFileDialog(OPENFILENAMEA& Params) override;
  bool FontDialog(CHOOSEFONTA& Params) override;
  bool ColorDialog(CHOOSECOLORA& Params) override;
  bool BrowseForFolder(HWND Owner, const AnsiString& Title, AnsiString& Folder) override;
  INT_PTR ShellExecuteFile(HWND Owner, const AnsiString& Operation, const AnsiString& File,
                           const AnsiString& Parameters, const AnsiString& Directory,
                           int ShowCmd) override;
  bool PlayWave(const AnsiString& Sound, HMODULE Module, DWORD Flags) override;
  void Beep(UINT Type) override;

 private:
  bool Take(TKind Kind, TAnswer& Answer);
  bool FileDialog(OPENFILENAMEA& Params, const char* Operation);

  std::vector<TRequest> requests_;
  std::deque<std::pair<TKind, TAnswer>> answers_;
};

// The current service (a TDefaultUIService until one is set).
TUIService* UIService();
// Makes Service current and answers the previous one; the caller keeps
// owning both. nil brings the default service back.
TUIService* SetUIService(TUIService* Service);

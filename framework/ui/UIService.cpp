#include "UIService.h"

#include <mmsystem.h>
#include <shellapi.h>
#include <shlobj.h>

#include "Dialogs.h"

namespace {

// The modal results of message dialogs are the platform's button ids.
constexpr int kMrOk = IDOK, kMrCancel = IDCANCEL, kMrAbort = IDABORT, kMrRetry = IDRETRY,
              kMrIgnore = IDIGNORE, kMrYes = IDYES, kMrNo = IDNO;

struct TServiceSlot {
  TDefaultUIService defaultService;
  TUIService* current = nullptr;
};

TServiceSlot& Slot() {
  static TServiceSlot slot;
  return slot;
}

}  // namespace

TUIService* UIService() {
  TServiceSlot& s = Slot();
  return s.current ? s.current : &s.defaultService;
}

TUIService* SetUIService(TUIService* Service) {
  TUIService* previous = UIService();
  Slot().current = Service;
  return previous;
}

// ---------------------------------------------------------------------------
// TDefaultUIService

int TDefaultUIService::ShowMessageBox(HWND Owner, const AnsiString& Text, const AnsiString& Caption,
                                      UINT Flags) {
  return MessageBoxA(Owner, Text.c_str(), Caption.c_str(), Flags);
}

TMessageBoxLayout MessageBoxLayoutFor(TMsgDlgButtons Buttons) {
  TMessageBoxLayout layout;
  if (Buttons.Contains(mbYes) && Buttons.Contains(mbNo))
    layout.Flags = Buttons.Contains(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  else if (Buttons.Contains(mbYes) && Buttons.Contains(mbCancel))
    layout = {MB_OKCANCEL, true};
  else if (Buttons.Contains(mbAbort) && Buttons.Contains(mbRetry))
    layout.Flags = MB_ABORTRETRYIGNORE;
  else if (Buttons.Contains(mbRetry))
    layout.Flags = MB_RETRYCANCEL;
  else if (Buttons.Contains(mbOK) && Buttons.Contains(mbCancel))
    layout.Flags = MB_OKCANCEL;
  return layout;
}

namespace {

// Renames the OK button of the next message box the thread shows.
thread_local HHOOK tYesCaptionHook = nullptr;

LRESULT CALLBACK YesCaptionHook(int Code, WPARAM WParam, LPARAM LParam) {
  HHOOK hook = tYesCaptionHook;
  if (Code == HCBT_ACTIVATE) {
    HWND wnd = reinterpret_cast<HWND>(WParam);
    char cls[16] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") == 0 && GetDlgItem(wnd, IDOK)) {
      SetDlgItemTextA(wnd, IDOK, "&Yes");
      UnhookWindowsHookEx(hook);
      tYesCaptionHook = nullptr;
    }
  }
  return CallNextHookEx(hook, Code, WParam, LParam);
}

}  // namespace

int TDefaultUIService::MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType,
                                  TMsgDlgButtons Buttons, int HelpCtx) {
  (void)HelpCtx;
  TMessageBoxLayout layout = MessageBoxLayoutFor(Buttons);
  static const UINT icons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION,
                               0};
  static const char* const captions[] = {"Warning", "Error", "Information", "Confirm", ""};
  if (layout.OkReadsYes && !tYesCaptionHook)
    tYesCaptionHook = SetWindowsHookExA(WH_CBT, YesCaptionHook, nullptr, GetCurrentThreadId());
  int result = MessageBoxA(DialogOwnerWindow(), Msg.c_str(), captions[DlgType],
                           layout.Flags | icons[DlgType]);
  if (tYesCaptionHook) {  // no box was shown
    UnhookWindowsHookEx(tYesCaptionHook);
    tYesCaptionHook = nullptr;
  }
  return layout.OkReadsYes && result == IDOK ? kMrYes : result;
}

bool TDefaultUIService::OpenFileDialog(OPENFILENAMEA& Params) {
  return GetOpenFileNameA(&Params) != FALSE;
}

bool TDefaultUIService::SaveFileDialog(OPENFILENAMEA& Params) {
  return GetSaveFileNameA(&Params) != FALSE;
}

bool TDefaultUIService::FontDialog(CHOOSEFONTA& Params) { return ChooseFontA(&Params) != FALSE; }

bool TDefaultUIService::ColorDialog(CHOOSECOLORA& Params) { return ChooseColorA(&Params) != FALSE; }

bool TDefaultUIService::BrowseForFolder(HWND Owner, const AnsiString& Title, AnsiString& Folder) {
  char display[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = Owner;
  bi.pszDisplayName = display;
  bi.lpszTitle = Title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST list = SHBrowseForFolderA(&bi);
  if (!list) return false;
  char path[MAX_PATH] = {};
  bool ok = SHGetPathFromIDListA(list, path) != FALSE;
  CoTaskMemFree(list);
  if (ok) Folder = path;
  return ok;
}

INT_PTR TDefaultUIService::ShellExecuteFile(HWND Owner, const AnsiString& Operation,
                                            const AnsiString& File, const AnsiString& Parameters,
                                            const AnsiString& Directory, int ShowCmd) {
  auto orNull = [](const AnsiString& s) { return s.empty() ? nullptr : s.c_str(); };
  return reinterpret_cast<INT_PTR>(ShellExecuteA(Owner, orNull(Operation), File.c_str(),
                                                 orNull(Parameters), orNull(Directory), ShowCmd));
}

bool TDefaultUIService::PlayWave(const AnsiString& Sound, HMODULE Module, DWORD Flags) {
  return PlaySoundA(Sound.empty() ? nullptr : Sound.c_str(), Module, Flags) != FALSE;
}

void TDefaultUIService::Beep(UINT Type) { MessageBeep(Type); }

// ---------------------------------------------------------------------------
// TScriptedUIService

void TScriptedUIService::Answer(TKind Kind, int Result, const AnsiString& Text) {
  TAnswer a;
  a.Result = Result;
  a.Text = Text;
  answers_.emplace_back(Kind, a);
}

void TScriptedUIService::AnswerColor(COLORREF Color) {
  TAnswer a;
  a.Result = 1;
  a.Color = Color;
  answers_.emplace_back(ukColor, a);
}

std::vector<TScriptedUIService::TRequest> TScriptedUIService::RequestsOf(TKind Kind) const {
  std::vector<TRequest> r;
  for (const TRequest& q : requests_)
    if (q.Kind == Kind) r.push_back(q);
  return r;
}

void TScriptedUIService::Clear() {
  requests_.clear();
  answers_.clear();
}

bool TScriptedUIService::Take(TKind Kind, TAnswer& Answer) {
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (it->first == Kind) {
      Answer = it->second;
      answers_.erase(it);
      return true;
    }
  }
  return false;
}

int TScriptedUIService::ShowMessageBox(HWND Owner, const AnsiString& Text,
                                       const AnsiString& Caption, UINT Flags) {
  (void)Owner;
  requests_.push_back({ukMessageBox, Text, Caption, Flags});
  TAnswer a;
  if (Take(ukMessageBox, a)) return a.Result;
  switch (Flags & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    default:
      return IDOK;
  }
}

int TScriptedUIService::MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType,
                                   TMsgDlgButtons Buttons, int HelpCtx) {
  (void)HelpCtx;
  requests_.push_back({ukMessageDlg, Msg, AnsiString(1, static_cast<char>('0' + DlgType)),
                       static_cast<unsigned>(Buttons.ToInt())});
  TAnswer a;
  if (Take(ukMessageDlg, a)) return a.Result;
  static const std::pair<TMsgDlgBtn, int> order[] = {
      {mbYes, kMrYes},     {mbOK, kMrOk},       {mbNo, kMrNo},        {mbCancel, kMrCancel},
      {mbAbort, kMrAbort}, {mbRetry, kMrRetry}, {mbIgnore, kMrIgnore}};
  for (const auto& [button, result] : order)
    if (Buttons.Contains(button)) return result;
  return kMrOk;
}

bool TScriptedUIService::FileDialog(OPENFILENAMEA& Params, const char* Operation) {
  requests_.push_back({ukFile, Params.lpstrFile ? Params.lpstrFile : "", Operation, Params.Flags});
  TAnswer a;
  if (!Take(ukFile, a) || !a.Result) return false;
  if (Params.lpstrFile && Params.nMaxFile > 0) {
    lstrcpynA(Params.lpstrFile, a.Text.c_str(), static_cast<int>(Params.nMaxFile));
    const char* name = Params.lpstrFile;
    for (const char* p = Params.lpstrFile; *p; ++p)
      if (*p == '\\' || *p == '/') name = p + 1;
    Params.nFileOffset = static_cast<WORD>(name - Params.lpstrFile);
  }
  return true;
}

bool TScriptedUIService::OpenFileDialog(OPENFILENAMEA& Params) {
  return FileDialog(Params, "open");
}

bool TScriptedUIService::SaveFileDialog(OPENFILENAMEA& Params) {
  return FileDialog(Params, "save");
}

bool TScriptedUIService::FontDialog(CHOOSEFONTA& Params) {
  requests_.push_back(
      {ukFont, Params.lpLogFont ? Params.lpLogFont->lfFaceName : "", "", Params.Flags});
  TAnswer a;
  if (!Take(ukFont, a) || !a.Result) return false;
  if (Params.lpLogFont && !a.Text.empty())
    lstrcpynA(Params.lpLogFont->lfFaceName, a.Text.c_str(), LF_FACESIZE);
  return true;
}

bool TScriptedUIService::ColorDialog(CHOOSECOLORA& Params) {
  requests_.push_back({ukColor, "", "", Params.Flags});
  TAnswer a;
  if (!Take(ukColor, a) || !a.Result) return false;
  Params.rgbResult = a.Color;
  return true;
}

bool TScriptedUIService::BrowseForFolder(HWND Owner, const AnsiString& Title, AnsiString& Folder) {
  (void)Owner;
  requests_.push_back({ukFolder, Folder, Title, 0});
  TAnswer a;
  if (!Take(ukFolder, a) || !a.Result) return false;
  Folder = a.Text;
  return true;
}

INT_PTR TScriptedUIService::ShellExecuteFile(HWND Owner, const AnsiString& Operation,
                                             const AnsiString& File, const AnsiString& Parameters,
                                             const AnsiString& Directory, int ShowCmd) {
  (void)Owner;
  (void)Parameters;
  (void)Directory;
  requests_.push_back({ukShell, File, Operation, static_cast<unsigned>(ShowCmd)});
  TAnswer a;
  if (Take(ukShell, a)) return a.Result;
  return 42;  // success: above 32
}

bool TScriptedUIService::PlayWave(const AnsiString& Sound, HMODULE Module, DWORD Flags) {
  (void)Module;
  requests_.push_back({ukSound, Sound, "", Flags});
  TAnswer a;
  return Take(ukSound, a) ? a.Result != 0 : true;
}

void TScriptedUIService::Beep(UINT Type) { requests_.push_back({ukBeep, "", "", Type}); }

KL_CLASS_IMPL(TUIService)
KL_CLASS_IMPL(TDefaultUIService)
KL_CLASS_IMPL(TScriptedUIService)

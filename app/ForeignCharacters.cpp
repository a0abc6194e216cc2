#include "ForeignCharacters.h"

#include <deque>
#include <utility>

#include "ComCtrls.h"
#include "DataModule.h"
#include "Forms.h"
#include "Global.h"
#include "LoomMemo.h"
#include "Main.h"
#include "StdCtrls.h"

const char* const kForeignCharactersText =
    " Characters that the database cannot hold were replaced by \"?\"";

#define KL_FOREIGN_PASSWORD_TEXT                                                            \
  "The master password can hold only the characters of this computer's code page, and the " \
  "character typed is not one of them. Please use other characters."
const char* const kForeignPasswordCharacterText = KL_FOREIGN_PASSWORD_TEXT;
const char* const kForeignLogInCharacterText = KL_FOREIGN_PASSWORD_TEXT
    "\r\nA password typed with such characters in an older version was kept with a \"?\" in "
    "place of each: type \"?\" there.";
#undef KL_FOREIGN_PASSWORD_TEXT

namespace {

// The guard whose hooks run: the main window's.
TForeignCharacterGuard* activeGuard = nullptr;
// Told since the account's edit began.
bool told = false;
// The windows given a composed character the code page cannot hold, with the
// message's flags, oldest first: the window's default handling posts the
// character's code page form as a WM_CHAR with those flags.
std::deque<std::pair<HWND, LPARAM>> composedForeign;

bool EditingAccount() {
  return DM && DM->qryPasswords->Active() &&
         (DM->qryPasswords->State() == dsEdit || DM->qryPasswords->State() == dsInsert);
}

bool IsHighSurrogate(wchar_t Char) { return Char >= 0xD800 && Char <= 0xDBFF; }
bool IsLowSurrogate(wchar_t Char) { return Char >= 0xDC00 && Char <= 0xDFFF; }

// Whether the clipboard's text holds a character the code page cannot.
bool ClipboardHoldsForeignText() {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(nullptr)) return false;
  bool foreign = false;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(h))) {
      const size_t limit = GlobalSize(h) / sizeof(wchar_t);
      for (size_t i = 0; i < limit && text[i] && !foreign; ++i) foreign = !CodePageHolds(text[i]);
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return foreign;
}

// Shift+Insert: the paste an edit carries out within the key.
bool ShiftInsert(WPARAM Key) {
  return Key == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0;
}

// The message a refused character becomes on its way to its field.
UINT RefusedCharacterMessage() {
  static const UINT message = RegisterWindowMessageA("KeyloomRefusedCharacter");
  return message;
}

// Refuses for its field, which owns it (and frees it while still whole).
class TForeignCharacterRefusal : public TComponent {
 public:
  TForeignCharacterRefusal(TWinControl* Edit, const char* Message)
      : TComponent(Edit), edit_(Edit), message_(Message), previous_(Edit->WindowProc()) {
    Edit->SetWindowProc(TWndMethod(this, &TForeignCharacterRefusal::EditWndProc));
  }
  ~TForeignCharacterRefusal() override {
    if (edit_->WindowProc() == TWndMethod(this, &TForeignCharacterRefusal::EditWndProc))
      edit_->SetWindowProc(previous_);
  }

  void EditWndProc(TMessage& Message) {
    bool refused = Message.Msg == RefusedCharacterMessage();
    // A paste: Ctrl+V and the right-click menu send WM_PASTE, Shift+Insert
    // pastes within the key.
    if (!refused &&
        (Message.Msg == WM_PASTE || (Message.Msg == WM_KEYDOWN && ShiftInsert(Message.WParam))))
      refused = ClipboardHoldsForeignText();
    if (!refused) {
      previous_(Message);
      return;
    }
    Message.Result = 0;
    Refuse();
  }

 private:
  void Refuse() {
    // Characters typed on while the message is up are refused without it.
    if (telling_) return;
    telling_ = true;
    TLiveToken alive(this);
    try {
      ShowInfo(message_);
    } catch (...) {
      if (alive) telling_ = false;
      throw;
    }
    if (!alive) return;
    telling_ = false;
    if (edit_->CanFocus()) edit_->SetFocus();
  }

  TWinControl* edit_;
  const char* message_;
  TWndMethod previous_;
  bool telling_ = false;
};

// The window belongs to a field that refuses foreign characters.
bool Refuses(HWND Window) {
  TWinControl* control = FindControl(Window);
  return control && dynamic_cast<TForeignCharacterRefusal*>(control->WindowProc().Data());
}

}  // namespace

void RefuseForeignCharacters(TWinControl* Edit, const char* Message) {
  Create<TForeignCharacterRefusal>(Edit, Message);
}

bool CodePageHolds(wchar_t Char) {
  if (Char < 0x80) return true;
  if (IsHighSurrogate(Char) || IsLowSurrogate(Char)) return false;
  char bytes[4];
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &Char, 1, bytes, sizeof bytes,
                                    nullptr, &usedDefault);
  return n > 0 && !usedDefault;
}

AnsiString ToCodePage(const std::wstring& Text, bool* Replaced) {
  AnsiString out;
  bool replaced = false;
  // Text the code page holds whole (an import's usual field) in one call.
  BOOL usedDefault = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Text.data(), int(Text.size()),
                                       nullptr, 0, nullptr, &usedDefault);
  if (!usedDefault && size >= 0) {
    out.resize(size_t(size));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Text.data(), int(Text.size()), out.data(),
                        size, nullptr, nullptr);
    if (Replaced) *Replaced = false;
    return out;
  }
  for (size_t i = 0; i < Text.size(); ++i) {
    const wchar_t c = Text[i];
    if (CodePageHolds(c)) {
      char bytes[4];
      const int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
      out.append(bytes, size_t(n > 0 ? n : 0));
      continue;
    }
    replaced = true;
    out += '?';
    // A character beyond the first plane is one "?", not two.
    if (IsHighSurrogate(c) && i + 1 < Text.size() && IsLowSurrogate(Text[i + 1])) ++i;
  }
  if (Replaced) *Replaced = replaced;
  return out;
}

// Tells the guard of each change of the focused control.
class TForeignCharacterFocus : public TObject {
 public:
  explicit TForeignCharacterFocus(TForeignCharacterGuard* Guard)
      : guard_(Guard), previous_(Screen->OnActiveControlChange) {
    Screen->OnActiveControlChange = TNotifyEvent(this, &TForeignCharacterFocus::Changed);
  }
  ~TForeignCharacterFocus() override {
    if (Screen &&
        Screen->OnActiveControlChange == TNotifyEvent(this, &TForeignCharacterFocus::Changed))
      Screen->OnActiveControlChange = previous_;
  }
  void Changed(TObject* Sender) {
    guard_->FollowActiveControl();
    if (previous_) previous_(Sender);
  }

 private:
  TForeignCharacterGuard* guard_;
  TNotifyEvent previous_;
};

TForeignCharacterGuard::TForeignCharacterGuard() : previous_(activeGuard) {
  activeGuard = this;
  // A Unicode hook: it sees each character before the system converts it for
  // the ANSI windows. Only the messages taken from the queue: a hook on every
  // sent message would slow the program's start by a second.
  getMessage_ = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
  if (Screen) focus_ = new TForeignCharacterFocus(this);
}

TForeignCharacterGuard::~TForeignCharacterGuard() {
  delete focus_;
  if (callWndProc_) UnhookWindowsHookEx(callWndProc_);
  if (getMessage_) UnhookWindowsHookEx(getMessage_);
  if (activeGuard == this) activeGuard = previous_;
}

void TForeignCharacterGuard::Replaced() {
  if (told && EditingAccount()) return;
  told = true;
  if (frmMain && frmMain->SB && frmMain->SB->Panels()->Count() > 0)
    frmMain->SB->Panels()->Items(0)->SetText(kForeignCharactersText);
}

void TForeignCharacterGuard::ReplaceForeign(MSG* Message) {
  if (Refuses(Message->hwnd)) {
    Message->message = RefusedCharacterMessage();
    Message->wParam = 0;
    return;
  }
  Message->wParam = '?';
  Replaced();
}

void TForeignCharacterGuard::PasteComing() {
  if (ClipboardHoldsForeignText()) Replaced();
}

// An input method gives the characters it composed as sent messages, which the
// queue's hook does not see. A hook on sent messages follows them while the
// focus is in a text field of the accounts (the grid's, the panel's, the
// notes), and only then: on every sent message it would slow the creation of
// every window, the log-in's and the dialogs' among them.
void TForeignCharacterGuard::FollowActiveControl() {
  TWinControl* control = Screen ? Screen->ActiveControl() : nullptr;
  const bool text = (dynamic_cast<TCustomEdit*>(control) || dynamic_cast<TLoomMemo*>(control)) &&
                    frmMain && frmMain->pnlRight && frmMain->pnlRight->ContainsControl(control);
  if (text && !callWndProc_) {
    callWndProc_ =
        SetWindowsHookExW(WH_CALLWNDPROC, CallWndProcHook, nullptr, GetCurrentThreadId());
  } else if (!text && callWndProc_) {
    UnhookWindowsHookEx(callWndProc_);
    callWndProc_ = nullptr;
  }
}

LRESULT CALLBACK TForeignCharacterGuard::CallWndProcHook(int Code, WPARAM WParam, LPARAM LParam) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(LParam);
  // A Unicode hook: the composed character before its conversion.
  if (Code == HC_ACTION && activeGuard && m->message == WM_IME_CHAR &&
      !CodePageHolds(wchar_t(m->wParam)))
    composedForeign.emplace_back(m->hwnd, m->lParam);
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

LRESULT CALLBACK TForeignCharacterGuard::GetMessageHook(int Code, WPARAM WParam, LPARAM LParam) {
  auto* m = reinterpret_cast<MSG*>(LParam);
  if (Code == HC_ACTION && WParam == PM_REMOVE && activeGuard) {
    switch (m->message) {
      case WM_KEYDOWN:
        // A new edit of an account is told again.
        if (!EditingAccount()) told = false;
        // A composed character's WM_CHAR came before this key, or never.
        composedForeign.clear();
        // A field that refuses such characters refuses the paste itself.
        if (((m->wParam == 'V' && GetKeyState(VK_CONTROL) < 0) || ShiftInsert(m->wParam)) &&
            !Refuses(m->hwnd))
          PasteComing();
        break;
      case WM_PASTE:
        // The Edit menu's Paste.
        if (!Refuses(m->hwnd)) PasteComing();
        break;
      case WM_CHAR: {
        if (!EditingAccount()) told = false;
        if (!composedForeign.empty() &&
            composedForeign.front() == std::make_pair(m->hwnd, m->lParam)) {
          // A composed character the code page cannot hold, in its
          // look-alike form.
          composedForeign.pop_front();
          ReplaceForeign(m);
          break;
        }
        const wchar_t c = wchar_t(m->wParam);
        if (CodePageHolds(c)) break;
        if (IsLowSurrogate(c)) {
          // The second half of a character already given as "?" or refused.
          m->message = WM_NULL;
          m->wParam = 0;
          break;
        }
        ReplaceForeign(m);
        break;
      }
      default:
        break;
    }
  }
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

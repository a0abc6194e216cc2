// The toolbar's keyboard: menu-bar mode with the system menu key, dialog
// characters as accelerators, and the shortcut processing through which a
// registered toolbar gets the first chance at every key press of its form.
#include <algorithm>

#include "BarCommon.h"
#include "BarInternal.h"
#include "BarToolbar.h"
#include "UIService.h"

namespace {

// The object the application's hook is bound to; the state it serves is the
// family's list of registered toolbars.
class TBarApplicationHook : public TObject {
  KL_CLASS(TBarApplicationHook, TObject)
 public:
  bool Proc(TMessage& Message) { return TBarCustomToolbar::ApplicationHookProc(Message); }
};

TWindowHook ApplicationHook() {
  static TBarApplicationHook hook;
  return TWindowHook(&hook, &TBarApplicationHook::Proc);
}

std::vector<TBarCustomToolbar*> RegisteredToolbars() {
  std::vector<TBarCustomToolbar*> list;
  for (void* p : BarShortCutToolbars()) list.push_back(static_cast<TBarCustomToolbar*>(p));
  return list;
}

// The registered toolbars of Form that process shortcuts try the key, while
// the form's window is enabled (a modal dialog disables it).
bool DispatchShortCut(TCustomForm* Form, TMessage& Message) {
  if (!Form) return false;
  for (TBarCustomToolbar* tb : RegisteredToolbars()) {
    if (!tb->ProcessShortCuts() || TBarCustomDockableWindow::ParentFormOf(tb) != Form) continue;
    if (!Form->HandleAllocated() || !IsWindowEnabled(Form->Handle())) continue;
    if (tb->TryShortCut(Message.As<TWMKey>())) {
      Message.Result = 1;
      return true;
    }
  }
  return false;
}

// Depth first through the showing window controls below Parent: the first
// menu-events toolbar or dock that takes the system command.
bool DispatchSysCommand(TWinControl* Parent, TMessage& Message) {
  if (!Parent->Showing()) return false;
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* child = Parent->Controls(i);
    if (child->Visible() && child->Enabled() && child->ControlStyle().Contains(csMenuEvents) &&
        (Is<TBarDock>(child) || Is<TBarCustomToolbar>(child)) &&
        child->Perform(WM_SYSCOMMAND, Message.WParam, Message.LParam) != 0)
      return true;
    if (auto* w = dynamic_cast<TWinControl*>(child); w && DispatchSysCommand(w, Message))
      return true;
  }
  return false;
}

// The character of a menu key in the keyboard's code page; false when it is
// not exactly one byte there.
bool MenuKeyByte(WCHAR Key, char& Byte) {
  const UINT page = KeyboardCodePage();
  char buffer[8] = {};
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(page, 0, &Key, 1, buffer, sizeof(buffer), nullptr,
                                    page == CP_UTF8 ? nullptr : &usedDefault);
  if (n != 1 || usedDefault) return false;
  Byte = buffer[0];
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Menu-bar mode

void TBarCustomToolbar::SetMenuBar(bool Value) {
  if (menuBar_ == Value) return;
  menuBar_ = Value;
  TControlStyle style = ControlStyle();
  TViewTraits traits = view_ ? view_->Style() : TViewTraits();
  if (Value) {
    style.Include(csMenuEvents);
    traits += TViewTraits{vtActsAsMenuBar, vtHiddenCues};
  } else {
    style.Exclude(csMenuEvents);
    traits -= TViewTraits{vtActsAsMenuBar, vtHiddenCues};
  }
  SetControlStyle(style);
  if (view_) view_->SetStyle(traits);
  if (!ComponentState().Contains(csLoading)) {
    SetFullSize(Value);
    SetShrinkMode(Value ? kbsmWrap : kbsmChevron);
    SetCloseButton(!Value);
    SetProcessShortCuts(Value);
  }
  SetSysCharHook(Value);
  UpdateShortCutRegistration();
}

void TBarCustomToolbar::SetSysCharHook(bool Install) {
  if (Install == sysCharHookInstalled_) return;
  if (Install)
    AddHookHandler(MDISysCharHook, THookPoints{hpMessageFetched},
                   ComponentState().Contains(csDesigning));
  else
    RemoveHookHandler(MDISysCharHook);
  sysCharHookInstalled_ = Install;
}

void TBarCustomToolbar::MDISysCharHook(THookPoint Code, HWND Wnd, WPARAM WParam, LPARAM LParam) {
  (void)Wnd;
  if (Code != hpMessageFetched || WParam != PM_REMOVE) return;
  auto* msg = reinterpret_cast<MSG*>(LParam);
  if (!msg || msg->message != WM_SYSCHAR || !msg->hwnd) return;
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  if (!main || !main->HandleAllocated() || GetCapture()) return;
  // An MDI frame keeps its children in a client window of the system's class.
  HWND client = FindWindowExA(main->Handle(), nullptr, "MDICLIENT", nullptr);
  if (!client) return;
  if (msg->hwnd != client && !(msg->wParam == '-' && IsChild(client, msg->hwnd))) return;
  SendMessageA(main->Handle(), WM_SYSCOMMAND, SC_KEYMENU, msg->wParam);
  msg->message = WM_NULL;
}

// ---------------------------------------------------------------------------
// Menu keys and accelerators

void TBarCustomToolbar::WMSysCommand(TWMSysCommand& Message) {
  if (!menuBar_ || !Enabled() || !Showing() || (Message.CmdType() & 0xFFF0) != SC_KEYMENU ||
      Message.LParam == ' ' || GetCapture()) {
    inherited::WMSysCommand(Message);
    return;
  }
  // A key left unhandled goes to the window's default handling: the
  // framework's would offer it to the application's hook, which hands menu
  // keys back to this toolbar.
  char key = 0;
  if (!MenuKeyByte(static_cast<WCHAR>(Message.LParam), key)) {
    DefaultHandler(Message);
    return;
  }
  TLiveToken alive(this);
  if (!HandleMenuKey(key, false)) {
    // Alt+"-" belongs to an MDI child's system menu.
    if (key == '-') {
      if (alive) DefaultHandler(Message);
      return;
    }
    if (TUIService* ui = UIService()) ui->Beep(0);
  }
  Message.Result = 1;
}

void TBarCustomToolbar::CMDialogKey(TCMDialogKey& Message) {
  if (Message.CharCode() == VK_MENU && menuBar_ && view_) view_->SetCuesVisible(true);
  inherited::CMDialogKey(Message);
}

void TBarCustomToolbar::CMDialogChar(TCMDialogChar& Message) {
  const char key = static_cast<char>(Message.CharCode());
  if (!menuBar_ && Enabled() && Showing() && key != 0 && HandleMenuKey(key, true)) {
    Message.Result = 1;
    return;
  }
  inherited::CMDialogChar(Message);
}

bool TBarCustomToolbar::HandleMenuKey(char Key, bool FromDialogChar) {
  if (!view_) return false;
  view_->SetCuesVisible(true);
  TBarItemViewer* viewer = nullptr;
  bool isOnly = false;
  if (Key == 0) {
    viewer = view_->FirstEligible();
  } else {
    viewer = view_->NextEligibleForAccel(nullptr, Key, FromDialogChar, isOnly);
    if (viewer && !viewer->Item()->Enabled()) viewer = nullptr;
  }
  // The accelerators stay shown when nothing answered the key.
  if (!viewer) return false;
  TLiveToken alive(this);
  TBarView* view = view_;
  bool started = false;
  try {
    if (Key == 0 || !isOnly) {
      if (Key == 0 || menuBar_) {
        view->Select(viewer, false);
        started = true;
        view->RunMenuLoop(TLoopStart());
      }
    } else {
      view->Select(viewer, false);
      started = true;
      view->RunMenuLoop(TLoopStart{lsRunSelected});
    }
  } catch (...) {
    if (alive) view->SetCuesVisible(false);
    throw;
  }
  if (alive) view->SetCuesVisible(false);
  return started;
}

// ---------------------------------------------------------------------------
// Shortcut processing

void TBarCustomToolbar::SetProcessShortCuts(bool Value) {
  if (processShortCuts_ == Value) return;
  processShortCuts_ = Value;
  UpdateShortCutRegistration();
}

void TBarCustomToolbar::UpdateShortCutRegistration() {
  if ((processShortCuts_ || menuBar_) && !ComponentState().Contains(csDesigning))
    RegisterShortCuts();
  else
    UnregisterShortCuts();
}

void TBarCustomToolbar::RegisterShortCuts() {
  if (shortCutsRegistered_) return;
  std::vector<void*>& list = BarShortCutToolbars();
  // One hook on the application serves every registered toolbar.
  if (list.empty() && Application) Application->HookMainWindow(ApplicationHook());
  list.push_back(this);
  shortCutsRegistered_ = true;
}

void TBarCustomToolbar::UnregisterShortCuts() {
  if (!shortCutsRegistered_) return;
  shortCutsRegistered_ = false;
  std::vector<void*>& list = BarShortCutToolbars();
  list.erase(std::remove(list.begin(), list.end(), static_cast<void*>(this)), list.end());
  if (list.empty() && Application) Application->UnhookMainWindow(ApplicationHook());
}

bool TBarCustomToolbar::TryShortCut(TWMKey& Msg) {
  bool handled = false;
  TLiveToken alive(this);
  if (OnShortCut) OnShortCut(Msg, handled);
  if (!handled && alive && items_) handled = items_->IsShortCut(Msg);
  return handled;
}

bool TBarCustomToolbar::ApplicationHookProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_APPKEYDOWN: {
      if (BarShortCutToolbars().empty()) return false;
      TCustomForm* active = Screen ? Screen->ActiveForm() : nullptr;
      if (DispatchShortCut(active, Message)) return true;
      TCustomForm* main = Application ? Application->MainForm() : nullptr;
      return main != active && DispatchShortCut(main, Message);
    }
    case CM_APPSYSCOMMAND: {
      TCustomForm* active = Screen ? Screen->ActiveForm() : nullptr;
      if (!active || !DispatchSysCommand(active, Message)) return false;
      Message.Result = 1;
      return true;
    }
  }
  return false;
}

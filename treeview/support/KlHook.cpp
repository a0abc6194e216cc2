#include "KlHook.h"

#include "Forms.h"

namespace kl {

namespace hook_unit {

// The unit's state: made by the first installed hook, freed by the unit's
// shut-down.
TKlHookList* g_hookList = nullptr;

TKlHookList* EnsureHookList() {
  if (!g_hookList) g_hookList = Create<TKlHookList>();
  return g_hookList;
}

}  // namespace hook_unit

TKlHookList* HookList() { return hook_unit::g_hookList; }

void KlHookInitialize() {}

void KlHookFinalize() { FreeAndNil(hook_unit::g_hookList); }

// ---------------------------------------------------------------------------
// TKlHook

TKlHook::~TKlHook() {
  // Only for a hook deleted without Free; BeforeDestruction has detached it.
  SetControl(nullptr);
}

void TKlHook::BeforeDestruction() {
  inherited::BeforeDestruction();
  SetControl(nullptr);
}

void TKlHook::Notification(TComponent* AComponent, TOperation Operation) {
  TLiveToken alive(this);
  inherited::Notification(AComponent, Operation);
  if (!alive) return;
  if (Operation == opRemove && AComponent && AComponent == control_) SetControl(nullptr);
}

bool TKlHook::Designing() const {
  return ComponentState().Contains(csDesigning) ||
         (Owner() && Owner()->ComponentState().Contains(csDesigning));
}

void TKlHook::Install() {
  if (!control_) return;
  TCtlHook* record = hook_unit::EnsureHookList()->ControlHook(control_);
  if (!record->HasHook(this)) record->AddHook(this);
}

void TKlHook::Uninstall() {
  if (!control_ || !HookList()) return;
  if (TCtlHook* record = HookList()->FindControlHook(control_)) record->RemoveHook(this);
}

void TKlHook::SetActive(bool Value) {
  if (Value == active_) return;
  if (!Designing() || designActive_) {
    if (Value)
      Install();
    else
      Uninstall();
  }
  active_ = Value;
}

void TKlHook::SetDesignActive(bool Value) {
  if (Value == designActive_) return;
  designActive_ = Value;
  // At design time the switch decides whether an active hook is installed.
  if (Designing() && active_) {
    if (Value)
      Install();
    else
      Uninstall();
  }
}

void TKlHook::SetControl(TControl* Value) {
  if (Value == control_) return;
  bool wasActive = active_;
  SetActive(false);
  if (control_) control_->RemoveFreeNotification(this);
  control_ = Value;
  if (Value) {
    SetActive(wasActive);
    Value->FreeNotification(this);
  }
}

const TPropTable& TKlHook::PublishedProperties() {
  static const TPropInfo props[] = {
      Published<&TKlHook::DesignActive, &TKlHook::SetDesignActive>("DesignActive").Default(false),
      Published<&TKlHook::OnBeforeProcess, &TKlHook::OnBeforeProcess>("OnBeforeProcess"),
      Published<&TKlHook::OnAfterProcess, &TKlHook::OnAfterProcess>("OnAfterProcess"),
      Published<&TKlHook::Active, &TKlHook::SetActive>("Active").Default(false),
      Published<&TKlHook::Control, &TKlHook::SetControl>("Control"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

void TKlHook::DoBeforeProcess(TMessage& Message, bool& Handled) {
  if (OnBeforeProcess) OnBeforeProcess(this, Message, Handled);
}

void TKlHook::DoAfterProcess(TMessage& Message, bool& Handled) {
  if (OnAfterProcess) OnAfterProcess(this, Message, Handled);
}

// ---------------------------------------------------------------------------
// TCtlHook

TCtlHook::TCtlHook(TControl* AControl)
    : control_(AControl), hookProc_(this, &TCtlHook::HookWndProc) {}

TCtlHook::~TCtlHook() { Restore(); }

void TCtlHook::BeforeDestruction() {
  destroying_ = true;
  hooks_.reset();
  Restore();
  inherited::BeforeDestruction();
}

void TCtlHook::Restore() {
  if (!savedProc_) return;
  TWndMethod saved = savedProc_;
  savedProc_ = nullptr;
  try {
    control_->SetWindowProc(saved);
  } catch (...) {
    // The saved procedure is dropped rather than the failure passed on.
  }
}

bool TCtlHook::HasHook(TKlHook* Hook) const { return hooks_ && hooks_->IndexOf(Hook) >= 0; }

void TCtlHook::AddHook(TKlHook* Hook) {
  if (!hooks_) return;
  hooks_->Add(Hook);
  if (!savedProc_) {
    savedProc_ = control_->WindowProc();
    control_->SetWindowProc(hookProc_);
  }
}

void TCtlHook::RemoveHook(TKlHook* Hook) {
  if (!hooks_) return;
  int index = hooks_->IndexOf(Hook);
  if (index < 0) return;
  hooks_->Delete(index);
  if (hooks_->Count() == 0) Restore();
}

void TCtlHook::HookWndProc(TMessage& Message) {
  // A handler or the control's own procedure may free the control (and so
  // this record) or detach hooks: the walks are index-safe and nothing here
  // is touched once the record is gone.
  TLiveToken alive(this);
  bool handled = false;
  if (Message.Msg != WM_QUIT && !destroying_) {
    for (int i = HookCount() - 1; i >= 0; --i) {
      if (i >= HookCount()) continue;
      Hooks(i)->DoBeforeProcess(Message, handled);
      if (!alive) return;
      if (handled) break;
    }
  }
  if (!handled) {
    if (savedProc_) {
      TWndMethod saved = savedProc_;
      saved(Message);
    } else {
      // The last hook left during this message: the control's own handling.
      control_->WndProc(Message);
    }
    if (!alive) return;
  }
  handled = false;
  for (int i = HookCount() - 1; i >= 0; --i) {
    if (i >= HookCount()) continue;
    Hooks(i)->DoAfterProcess(Message, handled);
    if (!alive) return;
    if (handled) break;
  }
}

// ---------------------------------------------------------------------------
// TKlHookList

// Hears of every hooked control's death.
class TKlHookList::TWatcher : public TComponent {
  KL_CLASS(TWatcher, TComponent)
 public:
  explicit TWatcher(TKlHookList* List) : TComponent(nullptr), list_(List) {}
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent) list_->ControlFreed(AComponent);
  }

 private:
  TKlHookList* list_;
};

TKlHookList::TKlHookList() {
  controlHooks_->OnDelete = TKlListDeleteEvent(this, &TKlHookList::ControlHookDeleted);
  watcher_ = MakeOwned<TWatcher>(this);
  // Exceptions of the window's procedure reach the application's handler
  // through the framework's window procedure.
  wnd_ = AllocateHWnd(TWndMethod(this, &TKlHookList::WndProc));
}

TKlHookList::~TKlHookList() {
  if (wnd_) DeallocateHWnd(wnd_);
}

void TKlHookList::BeforeDestruction() {
  controlHooks_->Clear();
  watcher_.reset();
  DeallocateHWnd(wnd_);
  wnd_ = nullptr;
  inherited::BeforeDestruction();
}

TCtlHook* TKlHookList::FindControlHook(TControl* Control) const {
  for (int i = 0; i < controlHooks_->Count(); ++i) {
    auto* record = static_cast<TCtlHook*>(controlHooks_->FastGet(i));
    if (record->Control() == Control) return record;
  }
  return nullptr;
}

TCtlHook* TKlHookList::ControlHook(TControl* Control) {
  if (TCtlHook* record = FindControlHook(Control)) return record;
  TCtlHook* record = Create<TCtlHook>(Control);
  controlHooks_->Add(record);
  Control->FreeNotification(watcher_.get());
  return record;
}

void TKlHookList::ControlFreed(TComponent* Control) {
  for (int i = 0; i < controlHooks_->Count(); ++i) {
    auto* record = static_cast<TCtlHook*>(controlHooks_->FastGet(i));
    if (record->Control() != Control) continue;
    freeing_ = record->Control();
    controlHooks_->Delete(i);
    freeing_ = nullptr;
    return;
  }
}

void TKlHookList::ControlHookDeleted(TObject* Sender, void* Item) {
  (void)Sender;
  auto* record = static_cast<TCtlHook*>(Item);
  if (!record) return;
  TControl* control = record->Control();
  record->Free();
  // A control that is being freed has dropped the link itself.
  if (control != freeing_ && watcher_) control->RemoveFreeNotification(watcher_.get());
}

void TKlHookList::WndProc(TMessage& Message) {
  // Windows may end the session as far as the hooks are concerned.
  Message.Result = Message.Msg == WM_QUERYENDSESSION ? 1 : 0;
}

}  // namespace kl

KL_CLASS_IMPL(kl::TKlHook)
KL_CLASS_IMPL(kl::TCtlHook)
KL_CLASS_IMPL(kl::TKlHookList)

// Watching another control's messages without subclassing its class: a
// TKlHook replaces the control's WindowProc with one that offers each message
// to the hooks' before-handlers (the last attached first), then to the
// control's own procedure unless a handler took it, then to the
// after-handlers. Several hooks may watch one control; one TCtlHook per
// hooked control keeps the procedure it replaced, and the process-wide
// TKlHookList keeps the TCtlHook records.
//
// A TCtlHook lives while its control does: the control's free notification
// drops it (restoring the procedure while the control still exists), so
// nothing here touches a freed control. The unit's shut-down (KlHookUnit)
// frees the list and restores every control still hooked.
#pragma once

#include "Controls.h"
#include "KlList.h"
#include "StartupTable.h"
#include "TypInfo.h"

namespace kl {

// Sender is the TKlHook; a handler that sets Handled ends the round of
// handlers (before the control's own procedure: the control does not see
// the message either).
using TKlHookEvent = TEvent<void(TObject* Sender, TMessage& Message, bool& Handled)>;

// Published: DesignActive, OnBeforeProcess, OnAfterProcess, Active, Control
// (in that order, so that a stored Active waits for its Control).
class TKlHook : public TComponent {
  KL_CLASS_META_EXTERN(TKlHook, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TKlHook(TComponent* AOwner) : TComponent(AOwner) {}
  ~TKlHook() override;
  // Detaches from the control while the hook is whole.
  void BeforeDestruction() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Wanted or not. Installed only with a control, and at design time only
  // with DesignActive; otherwise the value is just kept.
  bool Active() const { return active_; }
  void SetActive(bool Value);
  bool DesignActive() const { return designActive_; }
  void SetDesignActive(bool Value);
  // The watched control. A new control takes the hook over (still active when
  // it was); nil leaves it inactive.
  TControl* Control() const { return control_; }
  void SetControl(TControl* Value);

  virtual void DoBeforeProcess(TMessage& Message, bool& Handled);
  virtual void DoAfterProcess(TMessage& Message, bool& Handled);

  TKlHookEvent OnBeforeProcess;
  TKlHookEvent OnAfterProcess;

 private:
  bool Designing() const;
  // Attaches to or detaches from the control's record (when there is a control).
  void Install();
  void Uninstall();

  bool designActive_ = false;
  bool active_ = false;
  TControl* control_ = nullptr;
};

// The hooks of one control and the procedure they replaced.
class TCtlHook : public TObject {
  KL_CLASS_EXTERN(TCtlHook, TObject)
 public:
  explicit TCtlHook(TControl* AControl);
  ~TCtlHook() override;
  // Puts a saved procedure back on the control.
  void BeforeDestruction() override;

  // Appends Hook; the first one installs HookWndProc in place of the
  // control's WindowProc.
  void AddHook(TKlHook* Hook);
  // Takes Hook out (nothing when absent); the last one out puts the saved
  // procedure back.
  void RemoveHook(TKlHook* Hook);
  // The procedure installed on the hooked control.
  void HookWndProc(TMessage& Message);

  TControl* Control() const { return control_; }
  bool HasHook(TKlHook* Hook) const;
  int HookCount() const { return hooks_ ? hooks_->Count() : 0; }
  TKlHook* Hooks(int Index) const { return static_cast<TKlHook*>(hooks_->Get(Index)); }
  // The control's procedure from before the first hook; empty while not installed.
  TWndMethod SavedWindowProc() const { return savedProc_; }

 private:
  void Restore();

  TOwnedPtr<TKlList> hooks_ = MakeOwned<TKlList>();
  TControl* control_;
  TWndMethod savedProc_;
  TWndMethod hookProc_;
  bool destroying_ = false;
};

// The registry of hooked controls, with a hidden utility window.
class TKlHookList : public TObject {
  KL_CLASS_EXTERN(TKlHookList, TObject)
 public:
  TKlHookList();
  ~TKlHookList() override;
  // Frees every TCtlHook (restoring its control) and the utility window.
  void BeforeDestruction() override;

  // The first record of Control, nil when none.
  TCtlHook* FindControlHook(TControl* Control) const;
  // The record of Control, made and bound to it when missing.
  TCtlHook* ControlHook(TControl* Control);
  int Count() const { return controlHooks_->Count(); }
  TCtlHook* Items(int Index) const { return static_cast<TCtlHook*>(controlHooks_->Get(Index)); }
  HWND Handle() const { return wnd_; }

  // The utility window's messages: WM_QUERYENDSESSION answers 1, any other 0.
  void WndProc(TMessage& Message);

 private:
  class TWatcher;
  // A control is being freed: its record goes while the control still exists.
  void ControlFreed(TComponent* Control);
  void ControlHookDeleted(TObject* Sender, void* Item);

  TOwnedPtr<TKlList> controlHooks_ = MakeOwned<TKlList>();
  TOwnedPtr<TComponent> watcher_;
  TControl* freeing_ = nullptr;  // the control whose free notification runs
  HWND wnd_ = nullptr;
};

// The registry, nil until the first hook is installed and after shut-down.
TKlHookList* HookList();

void KlHookInitialize();
// Frees the registry: every control still hooked gets its procedure back.
void KlHookFinalize();
inline constexpr TUnitEntry KlHookUnit{"KlHook", KlHookInitialize, KlHookFinalize};

}  // namespace kl

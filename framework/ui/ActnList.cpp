/*
 * Runs and updates actions, and carries the values they hold to the controls linked to them.
 * Execute and Update try the list's event, then the action's own, then the active form and the
 * application, and stop at the first that reports the action handled. A setter of TCustomAction
 * hands the new value to the links while the action still holds the old one; a control's link
 * passes it on only if the control still shows that old value. An action and its list point at
 * each other, and AddAction and RemoveAction change both sides together.
 */
#include "ActnList.h"

#include <algorithm>

#include "Forms.h"
#include "ImgList.h"

namespace {

// The targets of an action no handler took: the active form (its focused
// control, then the form itself), then the application.
bool RouteToTargets(TBasicAction* Action, UINT Msg) {
  // Screen and Application are nil before InitializeForms and after FinalizeForms, so both are
  // tested.
  TCustomForm* form = Screen ? Screen->ActiveCustomForm() : nullptr;
  if (form && form->Perform(Msg, 0, reinterpret_cast<LPARAM>(Action)) != 0) return true;
  if (!Application) return false;
  return Msg == CM_ACTIONEXECUTE ? Application->ExecuteAction(Action)
                                 : Application->UpdateAction(Action);
}

}  // namespace

// ---------------------------------------------------------------------------
// TContainedAction

void TContainedAction::BeforeDestruction() {
  TBasicAction::BeforeDestruction();
  // Leaves the list, so that actions_ keeps no pointer to a destroyed action.
  SetActionList(nullptr);
}

// RemoveAction comes first because it sets actionList_ to nil, which would otherwise undo what
// AddAction has just set. A nil Value leaves the action without a list.
void TContainedAction::SetActionList(TCustomActionList* Value) {
  if (Value == actionList_) return;
  if (actionList_) actionList_->RemoveAction(this);
  if (Value) Value->AddAction(this);
}

void TContainedAction::SetCategory(const AnsiString& Value) {
  if (Value == category_) return;
  category_ = Value;
  if (actionList_) actionList_->Change();
}

int TContainedAction::Index() const {
  if (!actionList_) return -1;
  auto& list = actionList_->actions_;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TContainedAction::SetIndex(int Value) {
  if (!actionList_) return;
  auto& list = actionList_->actions_;
  int count = static_cast<int>(list.size());
  // A position out of range goes to the nearest end: in a list of 3, 10 becomes 2 and -1 becomes
  // 0. The action is itself in the list, so count is at least 1 and the bounds are valid.
  Value = std::clamp(Value, 0, count - 1);
  int current = Index();
  if (current == Value) return;
  list.erase(list.begin() + current);
  // Value counts with the action already taken out: moving A to 2 in A B C gives B C A.
  list.insert(list.begin() + Value, this);
  actionList_->Change();
}

bool TContainedAction::Execute() {
  if (actionList_ && actionList_->ExecuteAction(this)) return true;
  if (TBasicAction::Execute()) return true;
  return RouteToTargets(this, CM_ACTIONEXECUTE);
}

bool TContainedAction::Update() {
  if (actionList_ && actionList_->UpdateAction(this)) return true;
  if (TBasicAction::Update()) return true;
  return RouteToTargets(this, CM_ACTIONUPDATE);
}

// ---------------------------------------------------------------------------
// TCustomAction

bool TCustomAction::Execute() {
  // Handlers run by Update may disable the action or free it, so both are tested afterwards, and
  // alive first, because enabled_ must not be read from a freed object.
  TLiveToken alive(this);
  Update();
  return alive && enabled_ && TContainedAction::Execute();
}

template <class T, class Set>
void TCustomAction::Propagate(T& Field, const T& Value, Set Setter) {
  if (Field == Value) return;
  // A client's handler may free the action (with the form that owns it).
  const TLiveToken alive(this);
  // A copy, since a handler may add or remove links during the loop. The search below skips a link
  // that has left clients_ since then, before its pointer is used.
  std::vector<TBasicActionLink*> links = clients_;
  for (TBasicActionLink* link : links) {
    if (std::find(clients_.begin(), clients_.end(), link) == clients_.end()) continue;
    if (auto* actionLink = dynamic_cast<TActionLink*>(link)) (actionLink->*Setter)(Value);
    if (!alive) return;
  }
  // Stored last: when "Open" becomes "Close", a control showing "Open" still matches caption_ and
  // follows, while one set to "Load" differs and keeps its text. Stored first, the new value would
  // make every follower look set by hand.
  Field = Value;
}

void TCustomAction::SetCaption(const AnsiString& Value) {
  Propagate(caption_, Value, &TActionLink::SetCaption);
}
void TCustomAction::SetChecked(bool Value) { Propagate(checked_, Value, &TActionLink::SetChecked); }
void TCustomAction::SetEnabled(bool Value) { Propagate(enabled_, Value, &TActionLink::SetEnabled); }
void TCustomAction::SetHelpContext(int Value) {
  Propagate(helpContext_, Value, &TActionLink::SetHelpContext);
}
void TCustomAction::SetHint(const AnsiString& Value) {
  Propagate(hint_, Value, &TActionLink::SetHint);
}
void TCustomAction::SetImageIndex(int Value) {
  Propagate(imageIndex_, Value, &TActionLink::SetImageIndex);
}
void TCustomAction::SetShortCut(TShortCut Value) {
  Propagate(shortCut_, Value, &TActionLink::SetShortCut);
}
void TCustomAction::SetVisible(bool Value) { Propagate(visible_, Value, &TActionLink::SetVisible); }

TCustomImageList* TCustomAction::Images() const {
  return ActionList() ? ActionList()->Images() : nullptr;
}

bool TCustomAction::DoHint(AnsiString& HintStr) {
  // Without a handler the hint shows with its text unchanged.
  bool canShow = true;
  if (OnHint) OnHint(HintStr, canShow);
  return canShow;
}

// ---------------------------------------------------------------------------
// TCustomActionList

void TCustomActionList::BeforeDestruction() {
  // Each pass of the loop below takes the last action out through RemoveAction, so the loop ends
  // when the list is empty.
  TComponent::BeforeDestruction();
  // Actions it does not own live on without a list.
  while (!actions_.empty()) actions_.back()->SetActionList(nullptr);
  SetImages(nullptr);
}

void TCustomActionList::SetImages(TCustomImageList* Value) {
  if (Value == images_) return;
  // The free notification moves with the pointer, so that Notification can clear images_ when the
  // image list is destroyed.
  if (images_) images_->RemoveFreeNotification(this);
  images_ = Value;
  if (images_) images_->FreeNotification(this);
  Change();
}

bool TCustomActionList::ExecuteAction(TBasicAction* Action) {
  bool handled = false;
  if (OnExecute) OnExecute(Action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action) {
  bool handled = false;
  if (OnUpdate) OnUpdate(Action, handled);
  return handled;
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == images_) {
    // Cleared directly, as SetImages would still call the image list that is going away.
    images_ = nullptr;
    Change();
  }
}

void TCustomActionList::Change() {
  if (ComponentState().Contains(csDestroying)) return;
  if (OnChange) OnChange(this);
}

void TCustomActionList::AddAction(TContainedAction* Action) {
  actions_.push_back(Action);
  Action->actionList_ = this;
  Change();
}

void TCustomActionList::RemoveAction(TContainedAction* Action) {
  auto it = std::find(actions_.begin(), actions_.end(), Action);
  // An action that is not in this list keeps its own list, and no change is reported.
  if (it == actions_.end()) return;
  actions_.erase(it);
  Action->actionList_ = nullptr;
  Change();
}

// ---------------------------------------------------------------------------
// Links

TCustomAction* TActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(Action()); }

// In the base link these tests differ only in name: each is false without an action or with one
// that is not a TCustomAction.
bool TActionLink::IsCaptionLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsCheckedLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsEnabledLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsHelpContextLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsHintLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsImageIndexLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsShortCutLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsVisibleLinked() { return CustomAction() != nullptr; }

void TControlActionLink::AssignClient(TObject* AClient) { client_ = As<TControl>(AClient); }

bool TControlActionLink::IsCaptionLinked() {
  // The inherited test comes first, as it proves that CustomAction() is not nil. client_ is not
  // tested, so AssignClient must have run before.
  return TActionLink::IsCaptionLinked() && client_->Caption() == CustomAction()->Caption();
}

bool TControlActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && client_->Enabled() == CustomAction()->Enabled();
}

bool TControlActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && client_->Hint() == CustomAction()->Hint();
}

bool TControlActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && client_->Visible() == CustomAction()->Visible();
}

bool TControlActionLink::IsOnExecuteLinked() {
  // The control's OnClick follows the action only while it equals the action's OnExecute; a
  // handler of its own stays.
  return TActionLink::IsOnExecuteLinked() && Action() && client_->OnClick == Action()->OnExecute();
}

void TControlActionLink::SetCaption(const AnsiString& Value) {
  if (IsCaptionLinked()) client_->SetCaption(Value);
}

void TControlActionLink::SetEnabled(bool Value) {
  if (IsEnabledLinked()) client_->SetEnabled(Value);
}

void TControlActionLink::SetHint(const AnsiString& Value) {
  if (IsHintLinked()) client_->SetHint(Value);
}

void TControlActionLink::SetVisible(bool Value) {
  if (IsVisibleLinked()) client_->SetVisible(Value);
}

void TControlActionLink::SetOnExecute(const TNotifyEvent& Value) {
  if (IsOnExecuteLinked()) client_->OnClick = Value;
}

bool TControlActionLink::DoShowHint(AnsiString& HintStr) {
  TCustomAction* action = CustomAction();
  return action ? action->DoHint(HintStr) : true;
}

bool TWinControlActionLink::IsHelpContextLinked() {
  return TActionLink::IsHelpContextLinked() &&
         client_->HelpContext() == CustomAction()->HelpContext();
}

void TWinControlActionLink::SetHelpContext(int Value) {
  if (IsHelpContextLinked()) client_->SetHelpContext(Value);
}

KL_CLASS_IMPL(TContainedAction)
KL_CLASS_IMPL(TCustomAction)
KL_CLASS_IMPL(TAction)
KL_CLASS_IMPL(TCustomActionList)
KL_CLASS_IMPL(TActionList)
KL_CLASS_IMPL(TActionLink)
KL_CLASS_IMPL(TControlActionLink)
KL_CLASS_IMPL(TWinControlActionLink)

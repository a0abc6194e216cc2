/*
 * Connects actions with their clients through link objects. An action lists its links and each
 * link points back to its action; RegisterChanges and UnRegisterChanges keep the two sides in
 * step. Execution runs from a link to the action's handler, while changes run from the action
 * through the list to the links. Either side may be destroyed first, as its destructor clears the
 * other's reference.
 */
#include "BasicActions.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TBasicActionLink

TBasicActionLink::~TBasicActionLink() {
  if (action_) action_->UnRegisterChanges(this);
}

void TBasicActionLink::BeforeDestruction() {
  TObject::BeforeDestruction();
  // Leaves the action's list while the link is still whole. This also nulls action_, so the
  // destructor then finds nothing to do.
  if (action_) action_->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (Value == action_) return;
  if (action_) action_->UnRegisterChanges(this);
  action_ = Value;
  if (action_) action_->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* AComponent) {
  TBasicAction* action = action_;
  if (!action) return false;
  // The handler may free the action, so it is touched afterwards only if the token still holds.
  // The local pointer is used because the handler may also unlink this link.
  TLiveToken alive(action);
  action->SetActionComponent(AComponent);
  try {
    bool handled = action->Execute();
    if (alive) action->SetActionComponent(nullptr);
    return handled;
  } catch (...) {
    if (alive) action->SetActionComponent(nullptr);
    throw;
  }
}

bool TBasicActionLink::Update() { return action_ && action_->Update(); }

void TBasicActionLink::Change() {
  if (OnChange) OnChange(action_);
}

// ---------------------------------------------------------------------------
// TBasicAction

TBasicAction::~TBasicAction() {
  // The clients were told through their free notifications; a link nobody
  // freed forgets the action.
  for (TBasicActionLink* link : clients_) link->action_ = nullptr;
  clients_.clear();
}

// The result tells whether a handler was there to call, not what it achieved.
bool TBasicAction::Execute() {
  if (!onExecute_) return false;
  onExecute_(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* Link) {
  if (std::find(clients_.begin(), clients_.end(), Link) == clients_.end()) {
    clients_.push_back(Link);
    Link->action_ = this;
  }
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* Link) {
  auto it = std::find(clients_.begin(), clients_.end(), Link);
  if (it == clients_.end()) return;
  clients_.erase(it);
  Link->action_ = nullptr;
}

void TBasicAction::SetActionComponent(TComponent* Value) {
  if (actionComponent_ == Value) return;
  if (actionComponent_) actionComponent_->RemoveFreeNotification(this);
  actionComponent_ = Value;
  // The free notification lets Notification clear the pointer if the component dies first.
  if (actionComponent_) actionComponent_->FreeNotification(this);
}

void TBasicAction::SetOnExecute(const TNotifyEvent& Value) {
  if (Value == onExecute_) return;
  // A snapshot: a client may drop its link while it hears of the change.
  std::vector<TBasicActionLink*> links = clients_;
  for (TBasicActionLink* link : links)
    if (std::find(clients_.begin(), clients_.end(), link) != clients_.end())
      link->SetOnExecute(Value);
  // Set last, so the action still holds the old handler while its links are told.
  onExecute_ = Value;
}

void TBasicAction::Change() {
  std::vector<TBasicActionLink*> links = clients_;
  // Checking the live list skips links dropped during the round; links added meanwhile are not
  // called.
  for (TBasicActionLink* link : links)
    if (std::find(clients_.begin(), clients_.end(), link) != clients_.end()) link->Change();
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == actionComponent_) actionComponent_ = nullptr;
}

KL_CLASS_IMPL(TBasicActionLink)
KL_CLASS_IMPL(TBasicAction)

// Actions at their most basic: a command that several clients share (a button,
// a menu item, a toolbar item all run its OnExecute), and the link through
// which a client follows the action. Both the user-interface layer and the
// data layer route actions, so the base lives here, below them both.
#pragma once

#include <vector>

#include "Classes.h"

class TBasicAction;

// The link between a client (a control, a menu item...) and its action. The
// client owns it; the action keeps a list of its links and tells each of them
// when it changes.
class TBasicActionLink : public TObject {
  KL_CLASS_EXTERN(TBasicActionLink, TObject)
 public:
  TBasicActionLink() = default;
  ~TBasicActionLink() override;
  void BeforeDestruction() override;

  TBasicAction* Action() const { return action_; }
  virtual void SetAction(TBasicAction* Value);
  // Runs the action with AComponent as its ActionComponent; true when someone handled it.
  virtual bool Execute(TComponent* AComponent = nullptr);
  // Lets the action update itself (OnUpdate and its routing); true when handled.
  virtual bool Update();
  // Takes the client; a descendant checks that it is of its kind.
  virtual void AssignClient(TObject* AClient) { (void)AClient; }
  // Whether the client's click handler is the action's OnExecute.
  virtual bool IsOnExecuteLinked() { return true; }
  virtual void SetOnExecute(const TNotifyEvent& Value) { (void)Value; }

  // Runs when the action changed (Sender: the action).
  TNotifyEvent OnChange;

 protected:
  friend class TBasicAction;
  virtual void Change();

 private:
  TBasicAction* action_ = nullptr;
};

using TBasicActionLinkClass = TClass;

// OnExecute / OnUpdate of an action list or of the application: Handled stops the routing.
using TActionEvent = TEvent<void(TBasicAction* Action, bool& Handled)>;

class TBasicAction : public TComponent {
  KL_CLASS_EXTERN(TBasicAction, TComponent)
 public:
  explicit TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}
  ~TBasicAction() override;

  // Targets: an action that works on a kind of object (an edit box, a data
  // source) says so here and does its work in ExecuteTarget / UpdateTarget.
  virtual bool HandlesTarget(TObject* Target) {
    (void)Target;
    return false;
  }
  virtual void UpdateTarget(TObject* Target) { (void)Target; }
  virtual void ExecuteTarget(TObject* Target) { (void)Target; }
  // Runs OnExecute; false when it is not assigned.
  virtual bool Execute();
  // Runs OnUpdate; false when it is not assigned.
  virtual bool Update();

  // The links of the action's clients.
  void RegisterChanges(TBasicActionLink* Link);
  void UnRegisterChanges(TBasicActionLink* Link);
  int ClientCount() const { return static_cast<int>(clients_.size()); }
  TBasicActionLink* Clients(int Index) const { return clients_.at(Index); }

  // The client that runs the action now (the component its link executes for).
  TComponent* ActionComponent() const { return actionComponent_; }
  void SetActionComponent(TComponent* Value);

  // The handler is a property: a new one reaches the clients that use the old.
  const TNotifyEvent& OnExecute() const { return onExecute_; }
  virtual void SetOnExecute(const TNotifyEvent& Value);
  TNotifyEvent OnUpdate;

 protected:
  // Tells every client link that the action changed: each client takes all
  // the action's values. The values the links carry themselves (OnExecute,
  // the values of a TCustomAction) reach the clients through the links'
  // setters instead, which leave a value set on a client by hand alone.
  virtual void Change();
  void Notification(TComponent* AComponent, TOperation Operation) override;

  std::vector<TBasicActionLink*> clients_;

 private:
  TNotifyEvent onExecute_;
  TComponent* actionComponent_ = nullptr;
};

// Actions that controls and menu items show: caption, check, enabled state,
// help context, hint, image, shortcut and visibility held once in the action
// and followed by every linked client; action lists that group them and share
// an image list; and the links of controls.
//
// Running an action: its list's OnExecute, then its own OnExecute, then the
// targets: the focused control of the active form, the form, and last the
// application (OnActionExecute). Updating goes the same way with OnUpdate.
#pragma once

#include <vector>

#include "BasicActions.h"
#include "Controls.h"
#include "Menus.h"

class TCustomActionList;
class TCustomImageList;

using THintEvent = TEvent<void(AnsiString& HintStr, bool& CanShow)>;

// An action that belongs to an action list.
class TContainedAction : public TBasicAction {
  KL_CLASS_EXTERN(TContainedAction, TBasicAction)
 public:
  explicit TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}
  void BeforeDestruction() override;

  TCustomActionList* ActionList() const { return actionList_; }
  void SetActionList(TCustomActionList* Value);
  const AnsiString& Category() const { return category_; }
  void SetCategory(const AnsiString& Value);
  // The position in the list (-1 without one).
  int Index() const;
  void SetIndex(int Value);

  bool Execute() override;
  bool Update() override;

 private:
  friend class TCustomActionList;
  TCustomActionList* actionList_ = nullptr;
  AnsiString category_;
};

// An action with the values its clients show.
class TCustomAction : public TContainedAction {
  KL_CLASS_EXTERN(TCustomAction, TContainedAction)
 public:
  explicit TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

  // A disabled action does not run (it updates first).
  bool Execute() override;

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);
  bool Checked() const { return checked_; }
  void SetChecked(bool Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int Value);
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  // The images of the action's list (nil without a list or images).
  TCustomImageList* Images() const;

  // Asks OnHint whether, and with what text, the hint shows.
  virtual bool DoHint(AnsiString& HintStr);
  THintEvent OnHint;

 private:
  // Tells each client link through Setter, then keeps the value: the links
  // compare their client's value with the old one to see whether it follows,
  // so a value set on a client by hand stays. (Change, which makes every
  // client take all the values, is not called for them.)
  template <class T, class Set>
  void Propagate(T& Field, const T& Value, Set Setter);

  AnsiString caption_;
  bool checked_ = false;
  bool enabled_ = true;
  int helpContext_ = 0;
  AnsiString hint_;
  int imageIndex_ = -1;
  TShortCut shortCut_ = 0;
  bool visible_ = true;
};

class TAction : public TCustomAction {
  KL_CLASS_EXTERN(TAction, TCustomAction)
 public:
  explicit TAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

// A list of actions with one image list for all of them.
class TCustomActionList : public TComponent {
  KL_CLASS_EXTERN(TCustomActionList, TComponent)
 public:
  explicit TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;

  int ActionCount() const { return static_cast<int>(actions_.size()); }
  TContainedAction* Actions(int Index) const { return actions_.at(Index); }
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);

  // OnExecute / OnUpdate of the list; true when it handled the action.
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);

  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  TNotifyEvent OnChange;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void Change();

 private:
  friend class TContainedAction;
  void AddAction(TContainedAction* Action);
  void RemoveAction(TContainedAction* Action);

  std::vector<TContainedAction*> actions_;
  TCustomImageList* images_ = nullptr;
};

class TActionList : public TCustomActionList {
  KL_CLASS_EXTERN(TActionList, TCustomActionList)
 public:
  explicit TActionList(TComponent* AOwner) : TCustomActionList(AOwner) {}
};

// The link of a client to a TCustomAction: which of the client's values
// follow the action (the base: all of them when the action is a TCustomAction)
// and how a new value reaches the client (the base: it does not).
class TActionLink : public TBasicActionLink {
  KL_CLASS_EXTERN(TActionLink, TBasicActionLink)
 public:
  TActionLink() = default;
  virtual bool IsCaptionLinked();
  virtual bool IsCheckedLinked();
  virtual bool IsEnabledLinked();
  virtual bool IsHelpContextLinked();
  virtual bool IsHintLinked();
  virtual bool IsImageIndexLinked();
  virtual bool IsShortCutLinked();
  virtual bool IsVisibleLinked();
  virtual void SetCaption(const AnsiString& Value) { (void)Value; }
  virtual void SetChecked(bool Value) { (void)Value; }
  virtual void SetEnabled(bool Value) { (void)Value; }
  virtual void SetHelpContext(int Value) { (void)Value; }
  virtual void SetHint(const AnsiString& Value) { (void)Value; }
  virtual void SetImageIndex(int Value) { (void)Value; }
  virtual void SetShortCut(TShortCut Value) { (void)Value; }
  virtual void SetVisible(bool Value) { (void)Value; }

 protected:
  // The action as a TCustomAction, or nil.
  TCustomAction* CustomAction() const;
};

// The link of a control: a value follows the action while the control still
// shows the action's value (one set on the control by hand stays).
class TControlActionLink : public TActionLink {
  KL_CLASS_EXTERN(TControlActionLink, TActionLink)
 public:
  TControlActionLink() = default;
  void AssignClient(TObject* AClient) override;
  TControl* Client() const { return client_; }

  bool IsCaptionLinked() override;
  bool IsEnabledLinked() override;
  bool IsHintLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetCaption(const AnsiString& Value) override;
  void SetEnabled(bool Value) override;
  void SetHint(const AnsiString& Value) override;
  void SetVisible(bool Value) override;
  void SetOnExecute(const TNotifyEvent& Value) override;
  // The hint the control shows, as the action's OnHint leaves it.
  virtual bool DoShowHint(AnsiString& HintStr);

 protected:
  TControl* client_ = nullptr;
};

// The link of a windowed control: the help context follows too.
class TWinControlActionLink : public TControlActionLink {
  KL_CLASS_EXTERN(TWinControlActionLink, TControlActionLink)
 public:
  TWinControlActionLink() = default;
  bool IsHelpContextLinked() override;
  void SetHelpContext(int Value) override;
};

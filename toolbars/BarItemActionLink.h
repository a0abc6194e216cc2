// The link between an item and its action: the item follows the action's
// caption, check and enabled state, help context, hint, image, shortcut,
// visibility and handler, as long as it still shows the action's value (a
// value set on the item by hand stays), and the form writer stores only what
// the action does not supply.
#pragma once

#include "ActnList.h"
#include "BarItems.h"

class TBarCustomItemActionLink : public TActionLink {
  KL_CLASS_EXTERN(TBarCustomItemActionLink, TActionLink)
 public:
  TBarCustomItemActionLink() = default;

  // The client must be an item (EInvalidCast otherwise).
  void AssignClient(TObject* AClient) override;
  TBarCustomItem* Client() const { return client_; }

  // Linked: the action supplies the value and the item still shows it.
  bool IsCaptionLinked() override;
  bool IsCheckedLinked() override;
  bool IsEnabledLinked() override;
  bool IsHelpContextLinked() override;
  bool IsHintLinked() override;
  bool IsImageIndexLinked() override;
  bool IsShortCutLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;

  // The action's new values, written only while the value is linked.
  void SetCaption(const AnsiString& Value) override;
  void SetChecked(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetHelpContext(int Value) override;
  void SetHint(const AnsiString& Value) override;
  void SetImageIndex(int Value) override;
  void SetShortCut(TShortCut Value) override;
  void SetVisible(bool Value) override;
  void SetOnExecute(const TNotifyEvent& Value) override;

 private:
  TBarCustomItem* client_ = nullptr;
};

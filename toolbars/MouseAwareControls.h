// The framework's image and panel with events for the mouse coming over them
// and leaving them (pictures that change on hover, a panel that reacts).
#pragma once

#include "Controls.h"
#include "ExtCtrls.h"

class TMyImage : public TImage {
  KL_CLASS_EXTERN(TMyImage, TImage)
 public:
  explicit TMyImage(TComponent* AOwner) : TImage(AOwner) {}

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
};

class TMyPanel : public TPanel {
  KL_CLASS_EXTERN(TMyPanel, TPanel)
 public:
  explicit TMyPanel(TComponent* AOwner) : TPanel(AOwner) {}

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
};

// The demo program's forms, one per issue of the control family.
#pragma once

#include "Forms.h"

// The look-and-feel painters side by side: buttons in their five states,
// arrows, check boxes, radio buttons, expand buttons, header cells with sort
// marks, footer cells and the parts of a scroll bar, one column per painter.
class TPainterGalleryForm : public TForm {
  KL_CLASS(TPainterGalleryForm, TForm)
 public:
  explicit TPainterGalleryForm(TComponent* AOwner);

 protected:
  void Paint() override;
};

// The scroll bars: a custom control showing both of its own bars and the
// size grip, and scroll bars in the flat, standard, ultra-flat and native look.
class TScrollBarForm : public TForm {
  KL_CLASS(TScrollBarForm, TForm)
 public:
  explicit TScrollBarForm(TComponent* AOwner);
};

// The demo program's forms, one per issue of the control family.
#pragma once

#include <initializer_list>

#include "Forms.h"

// A label with AText at (X, Y) on AForm.
void AddLabel(TForm* AForm, int X, int Y, const char* AText);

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

class TktCustomPageControl;

// The second page-control family: the four styles side by side, the flat
// buttons with their tabs on the left, and a small form docked into the
// standard tabs as a page of its own.
class TPageControlGalleryForm : public TForm {
  KL_CLASS(TPageControlGalleryForm, TForm)
 public:
  explicit TPageControlGalleryForm(TComponent* AOwner);

 private:
  TktCustomPageControl* MakePageControl(int Style, int Position, const TRect& Bounds);
};

// The scroll bars: a custom control showing both of its own bars and the
// size grip, and scroll bars in the flat, standard, ultra-flat and native look.
class TScrollBarForm : public TForm {
  KL_CLASS(TScrollBarForm, TForm)
 public:
  explicit TScrollBarForm(TComponent* AOwner);
};

// The push button: system painted, glyphs left and on top, the two drop-down
// kinds, a default and a disabled button, in the three look-and-feel kinds.
class TButtonForm : public TForm {
  KL_CLASS(TButtonForm, TForm)
 public:
  explicit TButtonForm(TComponent* AOwner);
};

// The container: one container in each border style, one in each
// look-and-feel kind, one hot-tracked and one with a shadow.
class TContainerForm : public TForm {
  KL_CLASS(TContainerForm, TForm)
 public:
  explicit TContainerForm(TComponent* AOwner);
};

class TkxCustomTabControl;

// The tab control: the four painter styles side by side, tabs on the left
// turned, hot-tracked and 35 pixels high, and a multi-line control.
class TTabControlForm : public TForm {
  KL_CLASS(TTabControlForm, TForm)
 public:
  explicit TTabControlForm(TComponent* AOwner);

 private:
  TkxCustomTabControl* MakeTabControl(const TRect& Bounds);
};

// The list box: an ultra-flat hot-tracked list whose overlay scroll bars
// show, and a framed popup window opened under an edit box.
class TListBoxForm : public TForm {
  KL_CLASS(TListBoxForm, TForm)
 public:
  explicit TListBoxForm(TComponent* AOwner);
};

class TkxPageControl;

// The page control: one like the main window (images, fixed tab width), one
// like the options dialog (turned tabs on the left, hot-tracked, 35 pixels
// high, text read from the top) and one with many tabs whose go dialog opens
// once the form shows.
class TPageControlForm : public TForm {
  KL_CLASS(TPageControlForm, TForm)
 public:
  explicit TPageControlForm(TComponent* AOwner);

 protected:
  void DoShow() override;

 private:
  TkxPageControl* MakePageControl(const TRect& Bounds, std::initializer_list<const char*> Captions);
  TkxPageControl* many_ = nullptr;
};

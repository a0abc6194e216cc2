// The demo program's forms, one per issue of the toolbar family.
#pragma once

#include "BalloonHint.h"
#include "BarItemKinds.h"
#include "BarPopupWindow.h"
#include "BarToolbar.h"
#include "ColoredSizeGripSB.h"
#include "Forms.h"
#include "SkinForm.h"
#include "StdCtrls.h"
#include "TransparentButton.h"
#include "ktfProgressBar.h"

// A new item with the caption at the end of Parent's children.
template <class T>
T* AddDemoItem(TComponent* Owner, TBarCustomItem* Parent, const char* Caption) {
  T* item = Create<T>(Owner);
  item->SetCaption(Caption);
  Parent->Add(item);
  return item;
}

// A button whose hint the application shows as a balloon: the pointer is
// put on the button once the form is shown, and the balloon component's hint
// window places itself over it.
class TBalloonHintsForm : public TForm {
  KL_CLASS(TBalloonHintsForm, TForm)
 public:
  explicit TBalloonHintsForm(TComponent* AOwner);

 protected:
  void WndProc(TMessage& Message) override;

 private:
  TBalloonHint* settings_ = nullptr;
  TButton* button_ = nullptr;
};

// A borderless form shaped by a skin control: a drawn picture with rounded
// corners, the shape read from stored region data, dragged by the picture.
class TSkinFormDemo : public TForm {
  KL_CLASS(TSkinFormDemo, TForm)
 public:
  explicit TSkinFormDemo(TComponent* AOwner);
};

// Transparent buttons in their frame styles (one with a caption) over a
// coloured panel, a coloured status bar with its size grip, and progress bars
// in every style, horizontal and vertical, with their text.
class TSmallControlsForm : public TForm {
  KL_CLASS(TSmallControlsForm, TForm)
 public:
  explicit TSmallControlsForm(TComponent* AOwner);

 private:
  void DrawPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect);
};

// A popup menu of the toolbar family opened at a point of the form: a
// command with a shortcut, one with shortcut text in its caption, a checked
// and a disabled command, a separator and a submenu with its arrow.
class TPopupMenuDemo : public TForm {
  KL_CLASS(TPopupMenuDemo, TForm)
 public:
  explicit TPopupMenuDemo(TComponent* AOwner);

 protected:
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;

 private:
  TBarSubmenuItem* menu_ = nullptr;
  TBarPopupWindow* popup_ = nullptr;
};

// A narrow form with a toolbar in menu-bar mode: titles of submenus, those
// that do not fit behind the chevron, and the File submenu opened below its
// title by Alt+F, inside the menu loop.
class TMenuBarDemo : public TForm {
  KL_CLASS(TMenuBarDemo, TForm)
 public:
  explicit TMenuBarDemo(TComponent* AOwner);

 protected:
  void WndProc(TMessage& Message) override;

 private:
  TBarToolbar* toolbar_ = nullptr;
  TBarSubmenuItem* file_ = nullptr;
};

// Docks along the top (two rows, the first toolbar behind a chevron, one
// with a close button, one with the double grip) and the left edge (a
// vertical toolbar), with bound lines.
class TDocksDemo : public TForm {
  KL_CLASS(TDocksDemo, TForm)
 public:
  explicit TDocksDemo(TComponent* AOwner);
};

// A form with a dock holding a toolbar and a second toolbar floating beside
// the form in its own tool window, with the small caption and close button.
class TFloatingToolbarsDemo : public TForm {
  KL_CLASS(TFloatingToolbarsDemo, TForm)
 public:
  explicit TFloatingToolbarsDemo(TComponent* AOwner);

 protected:
  void WndProc(TMessage& Message) override;

 private:
  TBarToolbar* floating_ = nullptr;
};

// The demo program's forms, one per issue of the framework family.
#pragma once

#include "ComCtrls.h"
#include "Forms.h"

// Every standard control: edits and memos, buttons, check boxes and radio
// buttons, the group box, labels, panels, bevels, shapes, images, the
// splitter, list and combo boxes, the status bar, the page control and the
// string grid.
class TStandardControlsForm : public TForm {
  KL_CLASS(TStandardControlsForm, TForm)
 public:
  explicit TStandardControlsForm(TComponent* AOwner);

 private:
  void DrawColourItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);
  void DrawStatusPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect);
};

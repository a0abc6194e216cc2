// The main window's picture toolbar: picture buttons with captions below
// them, the group and account banners over their buttons, and the save
// button. The buttons are components of the window (found by name by the
// skin routines); the toolbar wires their hover pictures and pressed look.
#pragma once

#include "ExtCtrls.h"
#include "MouseAwareControls.h"
#include "StdCtrls.h"

class TPictureToolbar : public TPanel {
  KL_CLASS(TPictureToolbar, TPanel)
 public:
  explicit TPictureToolbar(TComponent* AOwner) : TPanel(AOwner) {}

  // Makes the toolbar "pnlToolbar" with its buttons, owned by Form, at the
  // top of Form.
  static TPictureToolbar* Make(TWinControl* Form);

  TMyImage* TbFileOpen = nullptr;
  TMyImage* TBGenerate = nullptr;
  TMyImage* tbGroupsBanner = nullptr;
  TMyImage* TBGroupsAdd = nullptr;
  TMyImage* TBGroupsEdit = nullptr;
  TMyImage* TBOptions = nullptr;
  TMyImage* TBReport = nullptr;
  TMyImage* TBLog = nullptr;
  TMyImage* TBFind = nullptr;
  TMyImage* TBPasswordBanner = nullptr;
  TMyImage* TBPasswordAdd = nullptr;
  TMyImage* TBPasswordDel = nullptr;
  TMyImage* TBSave = nullptr;
  TMyImage* TBExit = nullptr;

  // The events every picture button of the window uses (the account panel's
  // web and mail buttons too).
  void ImageMouseEnter(TObject* Sender);
  void ImageMouseLeave(TObject* Sender);
  void ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Wires a picture button to the four events above.
  void WireButton(TMyImage* Button);

 protected:
  void Resize() override;

 private:
  TMyImage* MakeImage(const char* Name, int Left, int Top, int Width, int Height);
  void MakeCaption(TMyImage* Button, const char* Caption);
};

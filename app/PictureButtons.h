// The events of the main window's picture buttons: the hover picture and
// sound on entering and leaving, and the pressed look of the left button.
// The form that owns this component owns the buttons (the skin routines find
// them there by name).
#pragma once

#include "Classes.h"
#include "Controls.h"
#include "MouseAwareControls.h"

class TPictureButtonEvents : public TComponent {
  KL_CLASS_EXTERN(TPictureButtonEvents, TComponent)
 public:
  explicit TPictureButtonEvents(TComponent* AOwner) : TComponent(AOwner) {}

  // Wires a picture button to the four events below.
  void WireButton(TMyImage* Button);

  void ImageMouseEnter(TObject* Sender);
  void ImageMouseLeave(TObject* Sender);
  void ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
};

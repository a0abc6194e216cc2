/*
 * Passes the mouse events of picture buttons on to the skin routines. WireButton binds a button to
 * the handlers of one component, which tell the buttons apart by Sender alone and so serve any
 * number of them.
 */
#include "PictureButtons.h"

#include "Skins.h"

// The events keep a pointer to this component, so it must live as long as they can be raised.
void TPictureButtonEvents::WireButton(TMyImage* Button) {
  Button->OnMouseEnter = TNotifyEvent(this, &TPictureButtonEvents::ImageMouseEnter);
  Button->OnMouseLeave = TNotifyEvent(this, &TPictureButtonEvents::ImageMouseLeave);
  Button->OnMouseDown = TMouseEvent(this, &TPictureButtonEvents::ImageMouseDown);
  Button->OnMouseUp = TMouseEvent(this, &TPictureButtonEvents::ImageMouseUp);
}

void TPictureButtonEvents::ImageMouseEnter(TObject* Sender) {
  PictureButtonMouseEnter(Owner(), static_cast<TControl*>(Sender));
}

void TPictureButtonEvents::ImageMouseLeave(TObject* Sender) {
  PictureButtonMouseLeave(Owner(), static_cast<TControl*>(Sender));
}

void TPictureButtonEvents::ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int,
                                          int) {
  // A right or middle press leaves the look unchanged.
  if (Button == mbLeft) ImageButtonMouseDown(static_cast<TControl*>(Sender));
}

void TPictureButtonEvents::ImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState, int,
                                        int) {
  if (Button == mbLeft) ImageButtonMouseUp(static_cast<TControl*>(Sender));
}

KL_CLASS_IMPL(TPictureButtonEvents)

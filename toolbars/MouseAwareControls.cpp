/*
 * Lets an image and a panel pass the framework's mouse enter and leave messages on to assignable
 * events.
 */
#include "MouseAwareControls.h"

// The inherited handling runs first; the events come after it.

void TMyImage::CMMouseEnter(TMessage& Message) {
  // The inherited handling may destroy this control; the token then reads false, and the event
  // field of a dead object is not touched.
  TLiveToken alive(this);
  TImage::CMMouseEnter(Message);
  if (alive && OnMouseEnter) OnMouseEnter(this);
}

void TMyImage::CMMouseLeave(TMessage& Message) {
  TLiveToken alive(this);
  TImage::CMMouseLeave(Message);
  if (alive && OnMouseLeave) OnMouseLeave(this);
}

void TMyPanel::CMMouseEnter(TMessage& Message) {
  TLiveToken alive(this);
  TPanel::CMMouseEnter(Message);
  if (alive && OnMouseEnter) OnMouseEnter(this);
}

void TMyPanel::CMMouseLeave(TMessage& Message) {
  TLiveToken alive(this);
  TPanel::CMMouseLeave(Message);
  if (alive && OnMouseLeave) OnMouseLeave(this);
}

KL_CLASS_IMPL(TMyImage)
KL_CLASS_IMPL(TMyPanel)

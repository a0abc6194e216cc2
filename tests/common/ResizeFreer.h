// The resize handlers of the tables whose cases free a control as it is
// sized: OnResize, OnCanResize or OnConstrainedResize frees the case's victim
// at the call the case names. Calls that reach a watched control once it is
// gone are counted: a freed control must hear none.
#pragma once

#include <windows.h>

#include "Controls.h"

namespace resize_freer {

enum TEventId { evResize, evCanResize, evConstrainedResize };

class TResizeFreer : public TObject {
  KL_CLASS(TResizeFreer, TObject)
 public:
  void Notify(TObject*) { Go(); }
  void CanResize(TObject*, int&, int&, bool&) { Go(); }
  void Constrained(TObject*, int&, int&, int&, int&) { Go(); }

  // Binds the event to AControl.
  void BindTo(TControl* AControl, TEventId AEvent) {
    switch (AEvent) {
      case evResize:
        AControl->OnResize = TNotifyEvent(this, &TResizeFreer::Notify);
        break;
      case evCanResize:
        AControl->OnCanResize = TCanResizeEvent(this, &TResizeFreer::CanResize);
        break;
      case evConstrainedResize:
        AControl->OnConstrainedResize = TConstrainedResizeEvent(this, &TResizeFreer::Constrained);
        break;
    }
  }
  void Watch(TObject* AObject) {
    watched = TLiveToken(AObject);
    watching = true;
  }

  TObject* victim = nullptr;
  int freeAt = 1, calls = 0, callsOfAFreedOne = 0;

 private:
  void Go() {
    if (watching && !watched) ++callsOfAFreedOne;
    if (++calls == freeAt) victim->Free();
  }
  TLiveToken watched;
  bool watching = false;
};

}  // namespace resize_freer

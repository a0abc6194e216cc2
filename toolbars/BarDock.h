// The dock: a bar along one edge of a form that holds dockable windows in
// rows. Dockable windows and toolbars ask a dock for its position and
// whether windows in it can be dragged; the row layout itself lives with the
// dock.
#pragma once

#include "Controls.h"
#include "TypInfo.h"

// The edge of the form a dock lines.
enum TBarDockPosition { dpTop, dpBottom, dpLeft, dpRight };
KL_ENUM_INFO(TBarDockPosition, "dpTop", "dpBottom", "dpLeft", "dpRight")
// The docks a dockable window may go to.
using TBarDockableTo = TSet<TBarDockPosition, 8>;

class TBarDock : public TCustomControl {
  KL_CLASS(TBarDock, TCustomControl)
 public:
  explicit TBarDock(TComponent* AOwner) : TCustomControl(AOwner) {}

  TBarDockPosition Position() const { return position_; }
  // Windows in the dock have a drag handle and can be dragged out of it.
  bool AllowDrag() const { return allowDrag_; }

 private:
  TBarDockPosition position_ = dpTop;
  bool allowDrag_ = true;
};

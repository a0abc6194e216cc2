// Watches a view across a call that may run event handlers: when a handler
// destroys the view, the guard reads dead afterwards and the caller stops
// (its own object went with the view). Given the item the caller works on (a
// column, a band), the guard also reads dead once that item is freed.
//
// The one rule of the grid: whoever calls a handler, directly or through a
// call that may reach one, holds a guard and touches nothing after the call
// unless the guard is alive.
#pragma once

#include "SysUtils.h"
#include "kxGrid.h"

// Raised where a handler run during a paint freed the view, or the item being
// painted: the paint ends there, and the site that runs it stops quietly.
KL_EXCEPTION(EkxGridPaintEnded, EAbort)
// Raised where a handler run while the view lays itself out freed the view:
// the calculation ends there, in a paint as well (the paint ends with it), and
// the grid's change that ran it stops quietly.
KL_EXCEPTION(EkxGridCalculationEnded, EkxGridPaintEnded)

class TkxGridViewGuard {
 public:
  explicit TkxGridViewGuard(TkxCustomGridView* AView, const TObject* AItem = nullptr)
      : view_(AView),
        item_(AItem),
        watchesItem_(AItem != nullptr),
        calculating_(AView && AView->IsCalculating()) {
    if (view_) view_->AddListener(&view_);
  }
  ~TkxGridViewGuard() {
    if (view_) view_->RemoveListener(&view_);
  }
  TkxGridViewGuard(const TkxGridViewGuard&) = delete;
  TkxGridViewGuard& operator=(const TkxGridViewGuard&) = delete;
  // The view is not being destroyed, and neither is the item watched.
  bool Alive() const { return view_ != nullptr && (!watchesItem_ || static_cast<bool>(item_)); }
  // The view alone.
  bool ViewAlive() const { return view_ != nullptr; }
  // Ends the view's calculation that was under way when the guard was taken,
  // once the view is gone: nothing of it may go on.
  void EndCalculationIfGone() const {
    if (calculating_ && !view_) throw EkxGridCalculationEnded();
  }

 private:
  TkxCustomGridView* view_;
  TLiveToken item_;
  bool watchesItem_;
  bool calculating_;
};

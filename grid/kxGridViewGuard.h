// Watches a view across a call that may run event handlers: when a handler
// destroys the view, or its grid, the guard reads dead afterwards and the
// caller stops (its own object went with the view). It reads dead as well
// once a handler freed an item of the view (a column) or the dataset under
// it: the view lives, but the cells, records and hit tests the caller holds
// may have gone with them (the view's column list and its data controller end
// such paths, EndGuardedPaths). Given the item the caller works on (a column,
// a band), the guard also reads dead once that item is freed.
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
        work_(WorkUnderWay(AView)),
        epoch_(AView ? AView->GuardEpoch() : 0) {
    if (view_) view_->AddListener(&view_);
  }
  ~TkxGridViewGuard() {
    if (view_) view_->RemoveListener(&view_);
  }
  TkxGridViewGuard(const TkxGridViewGuard&) = delete;
  TkxGridViewGuard& operator=(const TkxGridViewGuard&) = delete;
  // The view is not being destroyed, nothing of it the path may hold went,
  // and the item watched lives.
  bool Alive() const {
    return view_ != nullptr && view_->GuardEpoch() == epoch_ &&
           (!watchesItem_ || static_cast<bool>(item_));
  }
  // The view alone.
  bool ViewAlive() const { return view_ != nullptr; }
  // The view and the item watched are not destroyed, though the path may
  // have to end (Alive): what the caller set on them is undone.
  bool Lives() const { return view_ != nullptr && (!watchesItem_ || static_cast<bool>(item_)); }
  // After a handler: once the view, or the item watched, is gone, ends the
  // view's calculation or its paint that was under way when the guard was
  // taken, for nothing of it may go on (EkxGridCalculationEnded,
  // EkxGridPaintEnded); the next layout lays out what is left. Otherwise
  // answers whether both live.
  bool EndIfGone() const {
    if (Alive()) return true;
    if (work_ == kCalculating) throw EkxGridCalculationEnded();
    if (work_ == kPainting) throw EkxGridPaintEnded();
    return false;
  }
  // Runs a handler's call (ACall) under a guard of AView (and of AItem, the
  // item the handler is about, when given): EndIfGone after it.
  template <class F>
  static bool Call(TkxCustomGridView* AView, F&& ACall) {
    return Call(AView, nullptr, static_cast<F&&>(ACall));
  }
  template <class F>
  static bool Call(TkxCustomGridView* AView, const TObject* AItem, F&& ACall) {
    TkxGridViewGuard guard(AView, AItem);
    ACall();
    return guard.EndIfGone();
  }

 private:
  enum TWork { kNone, kCalculating, kPainting };
  static TWork WorkUnderWay(TkxCustomGridView* AView);

  TkxCustomGridView* view_;
  TLiveToken item_;
  bool watchesItem_;
  TWork work_;
  unsigned epoch_;
};

/*
 * Runs the window part of a tree: it holds the rows that fit the client area in FRows, finds items
 * by position, and turns scroll bar, wheel and window messages into new positions. Row arithmetic
 * goes to Kl functions fed by a fresh Model(). A vertical move passes through SetVPosition, which
 * clamps it, to ApplyTopIndex, which refills FRows and sets the tree's topIndex_ and bottomIndex_.
 * FRepaintAll and FRepaintRows collect what a change must repaint until DoRedraw invalidates it.
 * The view keeps bare item pointers, so ForgetItem has to run before an item goes away.
 */
#include "KlTreeView.h"

#include <algorithm>

#include "Forms.h"
#include "KlTreeControl.h"
#include "KlTreePainters.h"
#include "Messages.h"

TKlTreeView::TKlTreeView(TComponent* AOwner) : TCustomControl(AOwner) {
  FTree = As<TCustomKlTree>(AOwner);
  // The other methods use FTree without a null test, so an owner of another class is refused here.
  if (!FTree) InvalidCastError(&TComponent::StaticClass(), &TCustomKlTree::StaticClass());
  // Added to the default style: presses capture the mouse and give clicks
  // and double clicks.
  TControlStyle style = ControlStyle();
  // csOpaque tells the framework that the control paints its whole area, which fits the
  // WM_ERASEBKGND answer in Dispatch.
  style.Include(csOpaque);
  style.Include(csDisplayDragImage);
  SetControlStyle(style);
  FBkgndBitmap = Create<TBitmap>();
  FRows = Create<TKlList>();
  // Marks the width as not measured yet; CalcTreeWidth itself gives 0 or more.
  FContentWidth = -1;
}

TKlTreeView::~TKlTreeView() {
  StopClearSearchTimeoutThread();
  FreeAndNil(FDragExpandTimer);
  if (FHintWnd && FHintWnd->HandleAllocated()) ShowWindow(FHintWnd->Handle(), SW_HIDE);
  FHintItem = nullptr;
  FHintItemEx = nullptr;
  FreeAndNil(FHintTimer);
  FreeAndNil(FHintWnd);
  FreeAndNil(FDragScrollTimer);
  // A running edit is discarded while FRows, the bitmaps and the edit timer still exist; they are
  // freed only afterwards.
  DoEndEdit(true);
  StopEditTimer();
  FreeAndNil(FEditTimer);
  FreeAndNil(FRows);
  FreeAndNil(FBkgndBitmap);
  FreeAndNil(FPartBitmap);
  paintBuffer_.Free();
  FreeAndNil(FVirtStyle);
  FreeAndNil(FFrameItems);
}

// The counts and the line height are copies, so a model is out of date once the items or the
// filter change. Take a new one for each calculation.
TKlRowModel TKlTreeView::Model() {
  TKlRowModel m;
  m.All = FTree->AllItems();
  m.Filtered = FTree->FilteredVisibility();
  m.MultilineCount = FTree->MultilineCount();
  m.LineHeight = FTree->LineHeight();
  return m;
}

int TKlTreeView::GetVisCount() { return KlVisCount(ClientHeight(), FTree->LineHeight()); }

int TKlTreeView::GetFullVisCount() { return KlFullVisCount(ClientHeight(), FTree->LineHeight()); }

int TKlTreeView::GetTopForBottomRow(int Index) {
  return KlTopForBottomRow(Model(), ClientHeight(), Index, FRows->Count() > 0);
}

int TKlTreeView::GetBottomRowForTop(int Index) {
  return KlBottomRowForTop(Model(), ClientHeight(), Index, FRows->Count() > 0);
}

// An item's own height counts only while the tree has multiline items; otherwise all rows share
// LineHeight.
int TKlTreeView::RowHeightOf(TKlTreeItem* Item) {
  return FTree->MultilineCount() > 0 ? Item->GetHeight() : FTree->LineHeight();
}

// RowIndex counts within FRows, not within the tree. The bottom edge is inclusive: with rows 20
// high, row 2 gives top 40 and bottom 59. An index out of range, or a view being destroyed, gives
// an empty rectangle.
TRect TKlTreeView::GetItemRect(int RowIndex) {
  if (RowIndex < 0 || RowIndex >= FRows->Count() || ComponentState().Contains(csDestroying))
    return TRect{0, 0, 0, 0};
  int top = 0;
  for (int i = 0; i < RowIndex; ++i)
    top += RowHeightOf(static_cast<TKlTreeItem*>(FRows->FastGet(i)));
  int h = RowHeightOf(static_cast<TKlTreeItem*>(FRows->FastGet(RowIndex)));
  return TRect{0, top, ClientWidth(), top + h - 1};
}

// Each row owns its top edge but not the next row's: with rows 20 high, Y 19 hits the first row
// and Y 20 the second. Above the first row or below the last the result is null.
TKlTreeItem* TKlTreeView::GetItemAtY(int Y) {
  if (Y < 0) return nullptr;
  int top = 0;
  for (int i = 0; i < FRows->Count(); ++i) {
    auto* item = static_cast<TKlTreeItem*>(FRows->FastGet(i));
    int h = RowHeightOf(item);
    if (Y >= top && Y < top + h) return item;
    top += h;
  }
  return nullptr;
}

int TKlTreeView::GetRowsHeight() { return KlRowsHeight(Model(), FRows); }

void TKlTreeView::FillVisibleRows(int Top) {
  const TKlRowModel m = Model();
  const TFillAnchor& a = FFillAnchor;
  // The earlier first row may serve as a starting point only if nothing has moved since: same
  // layout generation, item count and filter, and the same item at the same place. The range test
  // on Flat must stand before FastGet. a.Item is only compared, never followed.
  const bool anchored = a.Item && !FRowsStale && !FRecountVisible &&
                        a.Generation == FLayoutGeneration && a.Count == m.All->Count() &&
                        a.Filtered == m.Filtered && a.Place.Flat < m.All->Count() &&
                        m.All->FastGet(a.Place.Flat) == a.Item;
  // Goes in as the starting point and comes back as the place of the new first row. A default
  // place means that no starting point is known.
  TKlShownPlace place = anchored ? a.Place : TKlShownPlace{};
  KlFillRows(m, ClientHeight(), Top, FRows, &place);
  // Cleared before the early return, so an empty fill leaves no old anchor behind.
  FFillAnchor = TFillAnchor{};
  if (FRows->Count() == 0) return;
  FFillAnchor.Item = static_cast<TKlTreeItem*>(FRows->FastGet(0));
  FFillAnchor.Place = place;
  FFillAnchor.Count = m.All->Count();
  FFillAnchor.Filtered = m.Filtered;
  FFillAnchor.Generation = FLayoutGeneration;
}

void TKlTreeView::ApplyTopIndex(int Index) {
  int all = FTree->AllItems()->Count();
  // An index past the list goes to the top, not to the last page. With 100 items and a last useful
  // top of 90, index 100 becomes 0 while 95 becomes 90.
  if (Index < 0 || (Index >= all && Index > 0)) Index = 0;
  int visible = FTree->VisibleCount();
  TKlRowModel m = Model();
  // Rows exist for the page rule whenever something is shown.
  int last = KlLastUsefulTop(m, visible, ClientHeight(), visible > 0);
  Index = (Index < 0 || last < 0) ? 0 : std::min(Index, last);
  FTree->topIndex_ = Index;
  FillVisibleRows(Index);
  // The bottom index is inclusive: 10 rows from top index 5 end at 14. Without rows it is 0.
  FTree->bottomIndex_ = FRows->Count() > 0 ? FRows->Count() + Index - 1 : 0;
}

// Measures all shown items, not just those in FRows, so the horizontal range does not change while
// scrolling vertically.
void TKlTreeView::CalcTreeWidth() {
  FContentWidth = 0;
  KlForEachShown(Model(), [this](TKlTreeItem* Item, int) {
    FContentWidth = std::max(FContentWidth, Item->GetWidth());
    return true;
  });
}

// The bar's thumb follows without the bar reporting a scroll of its own.
static void SetBarPosition(kl::TKlScrollBar* Bar, int Position) {
  if (!Bar || Bar->Position() == Position) return;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  // Only the position is marked as valid, so the bar's range and page size stay as they are.
  si.fMask = SIF_POS;
  si.nPos = Position;
  Bar->Perform(SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
}

void TKlTreeView::SetVPosition(int Index) {
  TKlTreeUpdateBracket b(FTree);
  FTrackItem = nullptr;
  // While loading, the index is stored unclamped, since the rows it refers to may not exist yet.
  if (FTree->IsLoading()) {
    FTree->topIndex_ = Index;
    return;
  }
  int visible = FTree->VisibleCount();
  int last = KlLastUsefulTop(Model(), visible, ClientHeight(), visible > 0);
  Index = KlClampTop(Index, last);
  if (Index != FTree->topIndex_) {
    FTree->MarkUpdateNeeded();
    FRepaintAll = true;
    // The rows are refilled here and now; marking them stale as well would
    // walk the item list a second time at the end of the bracket.
    ApplyTopIndex(Index);
  }
  // Also runs when the index did not change, so a thumb that was moved past the limit returns to
  // the real position.
  SetBarPosition(FTree->vScrollBar_, FTree->topIndex_);
}

void TKlTreeView::SetHPosition(int Position) {
  TKlTreeUpdateBracket b(FTree);
  if (FTree->IsLoading()) {
    FTree->leftPosition_ = Position;
    return;
  }
  Position = KlClampLeft(Position, FContentWidth, ClientWidth());
  // A sideways move shows the same rows, so FRows is not refilled; the header only takes the same
  // offset to stay above its columns.
  if (Position != FTree->leftPosition_) {
    FTree->leftPosition_ = Position;
    if (FHeader) FHeader->SetLeftPos(Position);
    FRepaintAll = true;
    FTree->MarkUpdateNeeded();
    FRepaintRows = true;
  }
  SetBarPosition(FTree->hScrollBar_, FTree->leftPosition_);
}

void TKlTreeView::DoRedraw() {
  if (!HandleAllocated()) {
    // Without a window the request is kept: the repaint flags stay set and updateNeeded_ records
    // that an update is still due.
    FTree->updateNeeded_ = true;
    return;
  }
  switch (KlRedrawChoice(FRepaintAll, FRepaintRows, FTree->VerticalLines(), FTree->ShowColumns())) {
    case krcAll:
      InvalidateRect(Handle(), nullptr, TRUE);
      break;
    case krcRows: {
      RECT r{0, 0, ClientWidth(), GetRowsHeight()};
      InvalidateRect(Handle(), &r, TRUE);
      break;
    }
    case krcNothing:
      break;
  }
  // Cleared before UpdateWindow, which paints at once, so a flag set during that painting is not
  // lost.
  FRepaintAll = false;
  FRepaintRows = false;
  UpdateWindow(Handle());
}

// One style, created on first use and owned by the view. SetVirtualityLevel frees it when the
// level changes, so the pointer must not be kept.
TKlCellStyle* TKlTreeView::VirtStyle() {
  if (!FVirtStyle) FVirtStyle = Create<TKlCellStyle>(nullptr);
  return FVirtStyle;
}

void TKlTreeView::ForgetItem(TKlTreeItem* Item) {
  FFillAnchor = TFillAnchor{};
  // The hint is hidden while FHintItem still names the item; the loop below then clears each field
  // that points to it.
  if (Item == FHintItem) HideLineHint();
  for (TKlTreeItem** p : {&FHintItem, &FHintItemEx, &FDeferItem, &FClickItem, &FTrackItem,
                          &FEditItem, &FDropTarget, &FFrameStartItem, &FFrameEndItem})
    if (*p == Item) *p = nullptr;
  // Deleting any item ends a running edit, discarding it.
  if (FEditor) {
    // Cleared first, so that DoEndEdit finds no edited item that may be going away.
    FEditedItem = nullptr;
    DoEndEdit(true);
  }
}

void TKlTreeView::OnHScroll(TObject*, kl::TKlScrollCode ScrollCode, int& ScrollPos,
                            bool& DoChange) {
  kl::TKlScrollCode code = KlMapSecondButton(ScrollCode, FTree->vScrollBar_->SecondBtnKind());
  if (FEditor) DoEndEdit(false);
  int target = 0;
  if (KlHorzScrollTarget(code, FTree->leftPosition_, ClientWidth(), FContentWidth, ScrollPos,
                         FTree->scrollTracking_, target))
    FTree->SetLeftPosition(target);
  FTree->DoScroll(sbHorizontal, ScrollCode);
  // Keeps the bar from taking ScrollPos itself; the thumb is set through SetBarPosition to the
  // clamped value.
  DoChange = false;
}

void TKlTreeView::OnVScroll(TObject*, kl::TKlScrollCode ScrollCode, int& ScrollPos,
                            bool& DoChange) {
  DoChange = false;
  if (FEditor) {
    // The bar's own scrolling first ends; the next event ends the edit.
    FEditScrollToggle = !FEditScrollToggle;
    if (FEditScrollToggle) {
      FTree->vScrollBar_->EndScroll();
      return;
    }
    if (ScrollCode != kl::sbcEndScroll) DoEndEdit(false);
  } else {
    // Without an editor the toggle starts over, so the next edit begins again with the step that
    // ends the bar's own scrolling.
    FEditScrollToggle = false;
  }
  kl::TKlScrollCode code = KlMapSecondButton(ScrollCode, FTree->vScrollBar_->SecondBtnKind());
  if (FEditor) DoEndEdit(false);
  TKlVertPage p;
  p.Top = FTree->topIndex_;
  p.VisCount = GetVisCount();
  p.MultilineCount = FTree->MultilineCount();
  // With rows of different heights a page has no fixed row count, so its ends are worked out, and
  // only for page moves.
  if (p.MultilineCount > 0 && (code == kl::sbcPageUp || code == kl::sbcPageDown)) {
    p.TopForBottom = GetTopForBottomRow(p.Top);
    p.BottomForTop = GetBottomRowForTop(p.Top);
  }
  p.RowCount = FRows->Count();
  p.VisibleCount = FTree->VisibleCount();
  int target = 0;
  if (KlVertScrollTarget(code, p, ScrollPos, FTree->scrollTracking_, target))
    FTree->SetVPosition(target);
  // Reports the bar's own code, not the mapped one, and does so even when no new target came out.
  FTree->DoScroll(sbVertical, ScrollCode);
  POINT cursor;
  // The rows moved under a resting cursor, so a mouse move is sent to bring whatever follows the
  // mouse up to date.
  if (GetCursorPos(&cursor)) SyntheticMouseMove(cursor);
  DoChange = false;
}

void TKlTreeView::SyntheticMouseMove(POINT ScreenPoint) {
  if (!HandleAllocated()) return;
  ::ScreenToClient(Handle(), &ScreenPoint);
  Perform(WM_MOUSEMOVE, 0, MAKELPARAM(ScreenPoint.x, ScreenPoint.y));
}

int TKlTreeView::WheelScrollLines() { return Mouse->WheelScrollLines(); }

void TKlTreeView::MouseWheelMsg(TMessage& Message) {
  wheelDone_ = true;
  // The high word is signed: 0xFF88 has to become -120, not 65416.
  int delta = static_cast<short>(HIWORD(Message.WParam));
  int page = GetVisCount() - 1;
  if (FTree->MultilineCount() > 0)
    page = std::max(GetBottomRowForTop(FTree->topIndex_) - FTree->topIndex_, page);
  int steps = KlWheelSteps(delta, WheelScrollLines(), page);
  if (steps != 0) {
    // Screen coordinates can be negative with several monitors, hence the signed casts.
    POINT p{static_cast<short>(LOWORD(Message.LParam)), static_cast<short>(HIWORD(Message.LParam))};
    if (FFrameSelecting) {
      WheelFrameSelection(steps, p);
    } else {
      // Positive steps move towards the top: 3 steps from top index 10 ask for 7.
      FTree->SetVPosition(FTree->topIndex_ - steps);
      SyntheticMouseMove(p);
    }
  }
  Message.Result = 1;
}

void TKlTreeView::WMMouseWheel(TWMMouseWheel& Message) {
  // The framework's processing may reach MouseWheelMsg through the
  // component message; the rows then scroll only once.
  wheelDone_ = false;
  inherited::WMMouseWheel(Message);
  if (!wheelDone_) MouseWheelMsg(Message);
  wheelDone_ = false;
}

void TKlTreeView::Dispatch(TMessage& Message) {
  LineHintMessage(Message);
  switch (Message.Msg) {
    case CM_HINTSHOW:
      inherited::Dispatch(Message);
      return CMHintShow(Message);
    case CM_DRAG:
      // The framework answers the find-target notification without CMDrag.
      if (Message.WParam == dmFindTarget) return CMDrag(Message.As<TCMDrag>());
      inherited::Dispatch(Message);
      return;
    case WM_GETDLGCODE:
      // Arrow keys and characters come to the view instead of the dialog's navigation. Tab is not
      // claimed, so it still moves the focus.
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case CM_MOUSEWHEEL:
      return MouseWheelMsg(Message);
    case WM_ERASEBKGND:
      Message.Result = 1;  // the paint pass fills the background itself
      return;
    case WM_WINDOWPOSCHANGED:
      inherited::Dispatch(Message);
      if (HandleAllocated()) Perform(kl::IMGFORM_REPAINT, 0, 0);
      return;
    case kl::IMGFORM_REPAINT:
      inherited::Dispatch(Message);
      if (HandleAllocated()) Invalidate();
      for (int i = 0; i < ControlCount(); ++i) {
        // Each child gets its own copy, so a Result written by one reaches neither the next child
        // nor the sender.
        TMessage m = Message;
        Controls(i)->WindowProc()(m);
      }
      return;
    case CM_DEACTIVATE:
      inherited::Dispatch(Message);
      // Selected rows take the hidden-selection colours.
      if (FTree->hideSelection_ && HandleAllocated()) Invalidate();
      return;
    case CM_SYSCOLORCHANGE:
      inherited::Dispatch(Message);
      if (HandleAllocated()) Invalidate();
      return;
    default:
      inherited::Dispatch(Message);
  }
}

void TKlTreeView::WMSize(TWMSize& Message) {
  inherited::WMSize(Message);
  {
    TKlTreeUpdateBracket b(FTree);
    FTree->MarkUpdateNeeded();
    // Besides marking the rows, this makes FillVisibleRows ignore its anchor. ApplyTopIndex then
    // clamps the old top index again, since a taller window can lower the last useful one.
    FRowsStale = true;
    FRepaintAll = true;
    ApplyTopIndex(FTree->topIndex_);
  }
  kl::TKlBkGndType t = FTree->backgroundType_;
  if (t != kl::bgtColorFill && t != kl::bgtCenterBitmap) UpdateBackgroundBitmap();
}

KL_CLASS_IMPL(TKlTreeView)

// The table controller's top record index, scrolling, drag and pull-focusing
// directions and multi-selection rules.
#include <windows.h>

#include "kxEdit.h"
#include "kxFinally.h"
#include "kxGridCustomTableView.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableHitTest.h"
#include "kxGridViewGuard.h"

namespace {

// Keeps the top record index within the data while the view scrolls, and moves focus and selection
// by paging, mouse, drag and record navigation. Unless the data controller interface takes a
// scroll over, it ends in SetTopRecordIndex, mostly after a check that limits the index and in
// grid mode shifts the buffer. Record navigation settles a running edit first, then looks for a
// target in this view, its detail or its master. The selection itself is kept by the data
// controller; a press on a selected record may leave its effect to the mouse release. Timers carry
// on drag scrolling and pull focusing while the mouse rests.
TkxCustomGridTableViewInfo* TableViewInfoOf(TkxCustomGridTableController* AController) {
  return dynamic_cast<TkxCustomGridTableViewInfo*>(AController->ViewInfo());
}

// The Shift, Alt and Ctrl part of a shift state.
TShiftState ModifierKeys(TShiftState Shift) {
  TShiftState s;
  for (TShiftStateE k : {ssShift, ssAlt, ssCtrl})
    if (Shift.Contains(k)) s.Include(k);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Top record index and scrolling

bool TkxCustomGridTableController::CanHScrollBarHide() {
  return !GridView()->GetOptionsView()->Navigator();
}

int TkxCustomGridTableController::RecordCount() {
  TkxCustomGridTableViewData* data = GridView()->TableViewData();
  return data ? data->RecordCount() : 0;
}

int TkxCustomGridTableController::GetVisibleRecordCount() {
  TkxCustomGridTableViewInfo* vi = TableViewInfoOf(this);
  return vi ? vi->VisibleRecordCount() : 0;
}

void TkxCustomGridTableController::SetTopRecordIndex(int Value) {
  if (topRecordIndex_ == Value) return;
  int delta = Value - topRecordIndex_;
  // The new index is stored before the view moves, so code reached by the offset or the layout
  // already reads it. Moving from 10 to 7 gives a delta of -3.
  topRecordIndex_ = Value;
  TkxCustomGridTableView* view = GridView();
  TkxCustomGridTableViewInfo* vi = TableViewInfoOf(this);
  TkxGridViewGuard guard(view);
  // The value -1 is stored without moving the view, yet the change of the top record is still
  // reported below.
  if (Value != -1) {
    // The previous setting is kept and put back, rather than simply true, so that a call nested in
    // another leaves the outer one's setting as it was.
    bool allow = vi ? vi->AllowScrollOptimization : true;
    if (vi) vi->AllowScrollOptimization = false;
    // A handler reached by the offset may free the view and its view info.
    TkxFinally restore(WhileAlive(vi, [vi, allow] { vi->AllowScrollOptimization = allow; }));
    // A view that can offset is moved by delta records. One that cannot has to be worked out anew,
    // and a master view goes through SizeChanged for that.
    if (view->CanOffset(delta))
      view->Offset(delta, 0, 0);
    else if (view->IsMaster())
      view->SizeChanged();
    else
      view->LayoutChanged();
  }
  if (guard.Alive()) view->DoTopRecordIndexChanged();
}

void TkxCustomGridTableController::SetTopRecordIndexChecked(int Value) {
  // The check corrects Value in place: with a largest top index of 8, a request for 12 goes on as
  // 8.
  ValidateTopRecordIndex(Value);
  SetTopRecordIndex(Value);
}

void TkxCustomGridTableController::CheckTopRecordIndex() {
  SetTopRecordIndexChecked(topRecordIndex_);
}

// Holds back just one of the buffer scrolls in ValidateTopRecordIndex, the one for an index beyond
// the largest top index. A negative index or one past the last record may still scroll the buffer.
void TkxCustomGridTableController::CheckTopRecordIndexSuppressingGridMode() {
  bool prev = gridModeScrollSuppressed_;
  gridModeScrollSuppressed_ = true;
  TkxFinally end(WhileAlive(this, [this, prev] { gridModeScrollSuppressed_ = prev; }));
  CheckTopRecordIndex();
}

void TkxCustomGridTableController::ValidateTopRecordIndex(int& AIndex) {
  // Scrolling the buffer or measuring a page may lead back here. The nested call returns with its
  // index unchanged and leaves the limiting to the outer one.
  if (topIndexChecking_) return;
  topIndexChecking_ = true;
  TkxFinally end(WhileAlive(this, [this] { topIndexChecking_ = false; }));
  TkxCustomDataController* dc = GetDataController();
  bool gridMode = dc && dc->IsGridMode();
  int count = RecordCount();
  if (AIndex < 0) {
    // In grid mode a negative index asks for records before the buffer: -3 scrolls it by -3, and
    // the view then starts at the buffer's first record, index 0.
    if (gridMode && !dc->IsBOF()) dc->Scroll(AIndex);
    AIndex = 0;
  }
  if (AIndex > count - 1) {
    // The buffer moves by as much as the index overshoots. With 50 records and index 52 the scroll
    // is 3, and the index becomes 49, which the page limit below may lower further.
    if (gridMode && !dc->IsEOF()) dc->Scroll(AIndex - count + 1);
    AIndex = std::max(count - 1, 0);
  }
  int max = GetMaxTopRecordIndex();
  // An index inside the data can still leave empty room after the last record. With a largest top
  // index of 40, a request for 43 scrolls the buffer by 3 where that is permitted.
  if (AIndex > 0 && max < AIndex) {
    if (gridMode && !gridModeScrollSuppressed_ && !dc->IsEOF() && !(dc->GetEditState() & 1)) {
      dc->Scroll(AIndex - max);
      // The scroll may have brought in records of other heights, so the limit is measured again
      // before the index is set to it.
      max = GetMaxTopRecordIndex();
    }
    AIndex = std::max(max, 0);
  }
}

int TkxCustomGridTableController::GetMaxTopRecordIndex() {
  int count = RecordCount();
  // Counts backwards from the last record how many fit on a page. If 12 of 100 records fit, the
  // result is 88, and the records 88 to 99 fill the page.
  return count - GetPageRecordCount(count - 1, false);
}

int TkxCustomGridTableController::GetPageRecordCount(int ARecordIndex, bool ACalculateDown) {
  TkxCustomGridTableViewInfo* vi = TableViewInfoOf(this);
  if (!vi) return 0;
  TRect area;
  vi->GetRecordsAreaBounds(area);
  if (area.IsEmpty()) return 0;
  // Here -1 means that no fixed count is to be had, as when record heights follow the data, and
  // the page has to be measured.
  int fast = vi->RecordsViewInfo() && vi->RecordsViewInfo()->GetAutoDataRecordHeight()
                 ? -1
                 : vi->GetVisibleRecordCountFast();
  // The fixed count is cut to the records that exist in that direction. With room for 20 and 50
  // records in all, index 45 gives 5 downwards, and index 4 gives 5 upwards.
  if (fast != -1)
    return std::min(fast, ACalculateDown ? RecordCount() - ARecordIndex : ARecordIndex + 1);
  // A temporary view info lays the records out from ARecordIndex.
  auto* meta = static_cast<TkxGridViewHandlerClass>(vi->ClassType());
  // The temporary view info is made from the real one's class, so a derived layout is measured by
  // its own rules. This is a whole layout calculation and costs far more than the fixed count
  // above.
  auto* temp = static_cast<TkxCustomGridTableViewInfo*>(meta->CreateHandler(GridView()));
  TkxFinally free([temp] { temp->Free(); });
  temp->SetIsInternalUse(true);
  // Start record and direction have to be set before MainCalculate, which works from them and from
  // the real bounds.
  temp->FirstRecordIndex = ARecordIndex;
  temp->CalculateDown = ACalculateDown;
  temp->MainCalculate(vi->Bounds);
  return temp->VisibleRecordCount();
}

// In grid mode the buffer may hold just a part of the data. One extra scroll bar position stands
// for the records before it, and GetScrollBarOffsetEnd adds one for those after it.
int TkxCustomGridTableController::GetScrollBarOffsetBegin() {
  TkxCustomDataController* dc = GetDataController();
  return dc && dc->IsGridMode() && !dc->IsBOF() ? 1 : 0;
}

int TkxCustomGridTableController::GetScrollBarOffsetEnd() {
  TkxCustomDataController* dc = GetDataController();
  return dc && dc->IsGridMode() && !dc->IsEOF() ? 1 : 0;
}

int TkxCustomGridTableController::GetScrollBarPosition() {
  if (IkxGridDataController* dc = GridView()->DataControllerIntf()) {
    int pos = dc->GetScrollBarPosition();
    // With -1 the interface leaves the answer to the controller, which then counts from its own
    // top index.
    if (pos != -1) return pos;
  }
  return GetScrollBarOffsetBegin() + topRecordIndex_;
}

int TkxCustomGridTableController::GetScrollBarRecordCount() {
  if (IkxGridDataController* dc = GridView()->DataControllerIntf()) {
    int count = dc->GetScrollBarRecordCount();
    if (count != -1) return count;
  }
  // With 50 buffered records and more data on both sides the count is 52. A top index of 10 is
  // then shown as position 11, so the two extra positions stay reachable.
  return GetScrollBarOffsetBegin() + RecordCount() + GetScrollBarOffsetEnd();
}

void TkxCustomGridTableController::SetScrollBarPosition(int Value) {
  if (IkxGridDataController* dc = GridView()->DataControllerIntf())
    if (dc->SetScrollBarPosition(Value)) return;
  TkxCustomDataController* dc = GetDataController();
  // The extra position at the start is taken off again. Position 0 with records before the buffer
  // gives -1, which the checked setter turns into a buffer scroll by -1 and top index 0.
  if (dc && dc->IsGridMode())
    SetTopRecordIndexChecked(Value - GetScrollBarOffsetBegin());
  else
    SetTopRecordIndex(Value);
}

void TkxCustomGridTableController::ScrollPage(bool AForward) {
  if (IkxGridDataController* dc = GridView()->DataControllerIntf())
    if (dc->DoScrollPage(AForward)) return;
  if (AForward)
    ScrollPageDown();
  else
    ScrollPageUp();
}

void TkxCustomGridTableController::ScrollRecords(bool AForward, int ACount) {
  if (IkxGridDataController* dc = GridView()->DataControllerIntf())
    if (dc->DoScroll(AForward)) return;
  SetTopRecordIndexChecked(topRecordIndex_ + (AForward ? ACount : -ACount));
}

void TkxCustomGridTableController::ScrollPageDown() {
  // The step may run past the end of the data. The checked setter limits it, so the last page
  // stays filled.
  SetTopRecordIndexChecked(topRecordIndex_ + GetVisibleRecordCount());
}

void TkxCustomGridTableController::ScrollPageUp() {
  SetTopRecordIndexChecked(topRecordIndex_ - GetVisibleRecordCount());
}

void TkxCustomGridTableController::MakeRecordVisible(TkxCustomGridRecord* ARecord) {
  TkxCustomGridTableView* view = GridView();
  TkxCustomGrid* grid = view->Grid();
  if (!ARecord || !grid) return;
  // A press in a master view focuses there; its details stay where they are.
  if (!view->IsFocusedView())
    if (auto* focused = dynamic_cast<TkxCustomGridTableView*>(grid->FocusedView()))
      if (focused->IsMasterOf(view) && focused->TableController() &&
          focused->TableController()->IsMousePressing())
        return;
  int index = ARecord->Index();
  // Each move tells the top record handler, which may free the view.
  TkxGridViewGuard guard(view);
  if (index < topRecordIndex_) SetTopRecordIndex(index);
  if (!guard.Alive()) return;
  if (GetVisibleRecordCount() > 0) {
    // Where record heights differ, the number of visible records changes with the top index, so
    // one move may not be enough and the test is repeated after each.
    while (index >= topRecordIndex_ + GetVisibleRecordCount()) {
      int prev = topRecordIndex_;
      // Counting backwards from the record places it last on the page: for index 30 with 10
      // records fitting, the top becomes 21.
      SetTopRecordIndex(index - GetPageRecordCount(index, false) + 1);
      if (!guard.Alive()) return;
      // A move that leaves the top index where it was cannot bring the record any nearer, and the
      // loop would not end.
      if (topRecordIndex_ == prev) break;
    }
  } else if (topRecordIndex_ < index) {
    // With no visible records there is no page to measure, so the record itself becomes the top
    // one.
    SetTopRecordIndex(index);
    if (!guard.Alive()) return;
  }
  // In a detail view the master record has to be in sight too, and the call climbs through the
  // masters this way. During a mouse press it stops here, as scrolling a master would shift the
  // records under the cursor.
  if (mousePressing_ || !view->IsDetail()) return;
  auto* master = dynamic_cast<TkxCustomGridTableView*>(view->MasterGridView());
  TkxCustomGridTableController* mc = MasterController();
  if (!master || !mc || mc->IsMousePressing() || !master->TableViewData()) return;
  if (TkxCustomGridRecord* r =
          master->TableViewData()->GetRecordByRecordIndex(view->GetMasterRecordIndex()))
    mc->MakeRecordVisible(r);
}

TkxCustomGridTableController* TkxCustomGridTableController::MasterController() {
  auto* master = dynamic_cast<TkxCustomGridTableView*>(GridView()->MasterGridView());
  return master && GridView()->IsDetail() ? master->TableController() : nullptr;
}

void TkxCustomGridTableController::SetEditingItem(TkxCustomGridTableItem* AItem) {
  EditingController()->SetEditingItem(AItem);
}

bool TkxCustomGridTableController::CanFocusCells(bool ACheckCellSelect) {
  TkxCustomGridRecord* r = FocusedRecord();
  return r && r->GetHasCells() &&
         (!ACheckCellSelect || GridView()->GetOptionsSelection()->CellSelect());
}

void TkxCustomGridTableController::MakeFocusedRecordVisible() {
  if (TkxCustomGridRecord* r = FocusedRecord()) MakeRecordVisible(r);
}

bool TkxCustomGridTableController::IsDataFullyVisible(bool AIncludeSingleRow) {
  (void)AIncludeSingleRow;
  return GetVisibleRecordCount() == RecordCount();
}

// ---------------------------------------------------------------------------
// The grid-mode buffer

void TkxCustomGridTableController::RequestGridModeBufferReload() {
  TkxCustomDataController* dc = GetDataController();
  // Requests made while one is waiting are folded into it, so a series of changes leads to a
  // single update of the buffer count.
  if (!dc || !dc->IsGridMode() || gridModeBufferCountUpdatePending_) return;
  gridModeBufferCountUpdatePending_ = true;
  gridModeTimer_ = Create<TTimer>(nullptr);
  gridModeTimer_->SetInterval(1);
  gridModeTimer_->OnTimer = TNotifyEvent(this, &TkxCustomGridTableController::GridModeTimerHandler);
}

void TkxCustomGridTableController::GridModeTimerHandler(TObject* Sender) {
  (void)Sender;
  // The buffer's size follows the layout: wait until there is one.
  TkxCustomGridViewInfo* vi = ViewInfo();
  if (!vi || vi->Bounds.IsEmpty()) return;
  // The request is closed before the buffer is updated, so one raised by the update itself is
  // accepted and gets its own timer.
  gridModeBufferCountUpdatePending_ = false;
  FreeAndNil(gridModeTimer_);
  if (IkxGridDataController* dc = GridView()->DataControllerIntf()) dc->UpdateGridModeBufferCount();
}

// ---------------------------------------------------------------------------
// Ending the edit

void TkxCustomGridTableController::EndEditing() {
  TkxCustomGridTableView* view = GridView();
  bool destroying = view->IsDestroying();
  // HideEdit gets false while the view is being destroyed, and the method then leaves before it
  // would post anything.
  if (editingController_) editingController_->HideEdit(!destroying);
  if (destroying) return;
  TkxCustomDataController* dc = GetDataController();
  if (dc && dc->IsEditing()) dc->Post();
}

// Each step may run the view's handlers (top record, focused record), and a
// handler may free the view with this controller: the next step checks first.
void TkxCustomGridTableController::FocusNextPage(bool ASyncSelection) {
  TkxGridViewGuard guard(GridView());
  TkxCustomGridRecord* r = FocusedRecord();
  if (r) MakeRecordVisible(r);
  if (!guard.Alive()) return;
  // The focused record is read again, because handlers run by the scrolling may have moved the
  // focus.
  r = FocusedRecord();
  int last = topRecordIndex_ + GetVisibleRecordCount() - 1;
  // The page turns when the focus already stands on the last visible record. With top index 20 and
  // 10 visible, focus on 25 first goes to 29; the next press makes the top 30 and the focus 39,
  // given enough records.
  if (r && r->Index() == last) ScrollPageDown();
  if (!guard.Alive()) return;
  FocusRecord(std::min(topRecordIndex_ + GetVisibleRecordCount(), RecordCount()) - 1,
              ASyncSelection);
}

void TkxCustomGridTableController::FocusPrevPage(bool ASyncSelection) {
  TkxGridViewGuard guard(GridView());
  TkxCustomGridRecord* r = FocusedRecord();
  if (r) MakeRecordVisible(r);
  if (!guard.Alive()) return;
  r = FocusedRecord();
  if (r && r->Index() == topRecordIndex_) ScrollPageUp();
  if (!guard.Alive()) return;
  // The focus goes to the top record, which is the new page's first if the page turned. Without
  // records the index is -1.
  FocusRecord(RecordCount() > 0 ? topRecordIndex_ : -1, ASyncSelection);
}

// ---------------------------------------------------------------------------
// Drag scrolling, drag opening and pull focusing

TkxScrollDirection TkxCustomGridTableController::GetDragScrollDirection(int X, int Y) {
  TkxCustomGridTableViewInfo* vi = TableViewInfoOf(this);
  if (!vi) return kxsdNone;
  auto* test = dynamic_cast<TkxGridRecordHitTest*>(vi->GetHitTest(TPoint(X, Y)));
  TkxCustomGridRecord* r = test ? test->HitRecord() : nullptr;
  if (!r) return kxsdNone;
  bool horizontal = IsRecordsScrollHorizontal();
  // The top record is tested first, so if it is the one visible record, dragging over it scrolls
  // backwards.
  if (r->Index() == topRecordIndex_) return horizontal ? kxsdLeft : kxsdUp;
  // With top index 20 and 10 visible records the limit is 9, so record 29 scrolls forwards, and so
  // does a partly shown record after it.
  if (r->Index() - topRecordIndex_ >= GetVisibleRecordCount() - 1)
    return horizontal ? kxsdRight : kxsdDown;
  return kxsdNone;
}

// Makes a new info object for the record whose expand button was hit, and answers null for other
// hits.
TkxCustomGridDragOpenInfo* TkxCustomGridTableController::GetDragOpenInfo(
    TkxCustomGridHitTest* AHitTest) {
  auto* test = dynamic_cast<TkxGridExpandButtonHitTest*>(AHitTest);
  TkxCustomGridRecord* r = test ? test->HitRecord() : nullptr;
  return r ? Create<TkxGridDragOpenInfoExpand>(r) : nullptr;
}

// ADirection becomes false before the records area and true behind it, and it is left untouched
// when the result is false. The right and bottom edges already lie outside the area, hence the
// comparison with >=.
bool TkxCustomGridTableController::GetPullFocusingScrollDirection(int X, int Y, bool& ADirection) {
  TkxCustomGridTableViewInfo* vi = TableViewInfoOf(this);
  if (!vi) return false;
  TRect area;
  vi->GetRecordsAreaBounds(area);
  bool horizontal = IsRecordsScrollHorizontal();
  if (horizontal ? X < area.Left : Y < area.Top) {
    ADirection = false;
    return true;
  }
  if (horizontal ? X >= area.Right : Y >= area.Bottom) {
    ADirection = true;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Multi-selection

bool TkxCustomGridTableController::IsSelectionHit(TkxCustomGridHitTest* AHitTest) {
  // The hit has to be on the focused record. MouseDown therefore asks after the inherited
  // handling, when the press has had its chance to move the focus.
  auto* test = dynamic_cast<TkxGridRecordHitTest*>(AHitTest);
  return IsMultiSelect() && test && test->HitRecord() && test->HitRecord() == FocusedRecord() &&
         test->AllowsSelection();
}

void TkxCustomGridTableController::InvalidateSelection() {
  for (int i = 0; i < SelectedRecordCount(); ++i)
    if (TkxCustomGridRecord* r = SelectedRecords(i)) r->Invalidate();
  // The focused record need not be among the selected ones, so it is repainted separately.
  InvalidateFocusedRecord();
}

void TkxCustomGridTableController::ClearSelection() {
  if (TkxCustomDataController* dc = GetDataController()) dc->ClearSelection();
}

void TkxCustomGridTableController::ChangeRecordSelection(TkxCustomGridRecord* ARecord, bool Value) {
  if (ARecord && IsMultiSelect()) ARecord->SetSelected(Value);
}

void TkxCustomGridTableController::SelectFocusedRecordOnly() {
  TkxCustomDataController* dc = GetDataController();
  TkxCustomGridRecord* r = FocusedRecord();
  if (!dc) return;
  // If this record is already the whole selection, nothing is cleared and set again, which spares
  // the handlers two needless changes.
  if (SelectedRecordCount() == 1 && r && SelectedRecords(0) == r) return;
  TkxCustomGridTableView* view = GridView();
  // Each change of the selection is told to handlers that may free the view.
  TkxGridViewGuard guard(view);
  view->BeginUpdate();
  // EndUpdate has to match BeginUpdate on each way out, unless a handler freed the view and there
  // is nothing left to unlock.
  TkxFinally end([view, &guard] {
    if (guard.Lives()) view->EndUpdate();
  });
  dc->ClearSelection();
  if (r && guard.Alive()) r->SetSelected(true);
}

void TkxCustomGridTableController::SetSelectionAnchor(int ARowIndex) {
  TkxCustomDataController* dc = GetDataController();
  // Row -1 is not taken as an anchor, so the earlier one stays in force for the next range.
  if (dc && ARowIndex != -1) dc->SetSelectionAnchor(ARowIndex);
}

void TkxCustomGridTableController::SelectFromAnchor(bool AKeepSelection) {
  TkxCustomDataController* dc = GetDataController();
  if (dc) dc->SelectFromAnchor(FocusedRowIndex(), AKeepSelection);
}

void TkxCustomGridTableController::ToggleFocusedRecordSelection() {
  if (TkxCustomGridRecord* r = FocusedRecord()) r->SetSelected(!r->GetSelected());
}

void TkxCustomGridTableController::UnselectFocusedRecordOnExit(TkxCustomGridRecord* ARecord) {
  // The record loses its selection if it is the single selected one. A selection of several
  // records survives when the focus leaves.
  if (GridView()->GetOptionsSelection()->UnselectFocusedRecordOnExit() && IsMultiSelect() &&
      ARecord && SelectedRecordCount() == 1 && SelectedRecords(0) == ARecord)
    ARecord->SetSelected(false);
}

void TkxCustomGridTableController::DoSelectionKey(WORD Key, TShiftState Shift) {
  TShiftState s = ModifierKeys(Shift);
  if (Key == VK_SPACE && s == TShiftState{ssCtrl}) {
    TkxGridViewGuard guard(GridView());
    ToggleFocusedRecordSelection();
    if (guard.Alive()) swallowKeyPress_ = true;
  } else if (Key != 0 && Shift.Contains(ssShift)) {
    // With Shift held the anchor stays put, so repeated moves stretch or shrink one range between
    // the anchor and the focused row.
    SelectFromAnchor(false);
  } else {
    // A move without Shift starts a new range at the focused row. With Ctrl alone the selection is
    // left as it is, so the focus can travel to another record and Ctrl+Space can add it.
    SetSelectionAnchor(FocusedRowIndex());
    if (s != TShiftState{ssCtrl}) SelectFocusedRecordOnly();
  }
}

void TkxCustomGridTableController::DoSelectionMouseDown(TkxCustomGridHitTest* AHitTest,
                                                        TShiftState Shift) {
  auto* test = dynamic_cast<TkxGridRecordHitTest*>(AHitTest);
  TkxCustomGridRecord* r = test ? test->HitRecord() : nullptr;
  if (!r) return;
  TShiftState s = ModifierKeys(Shift);
  bool ctrl = s == TShiftState{ssCtrl};
  bool dbl = IsDblClick();
  // A press with Shift leaves the anchor alone, since the range is measured from it.
  if (s.Empty() || ctrl) SetSelectionAnchor(r->Index());
  if (ctrl) {
    // Unselecting waits for the mouse release, so a drag that begins with this press still finds
    // the record in the selection. A double click is not put off and toggles at once.
    if (r->GetSelected() && !dbl) {
      pendingSelection_ = true;
      pendingSelectionRecordIndex_ = r->RecordIndex();
    } else {
      r->SetSelected(!r->GetSelected());
    }
  } else if (s == TShiftState{ssShift} || s == TShiftState{ssShift, ssCtrl}) {
    SelectFromAnchor(s.Contains(ssCtrl));
  } else if (!s.Empty() || !ctrl) {
    // A plain press on a selected record waits as well. Reducing the selection to that record at
    // once would break up a group of records that is about to be dragged.
    if (r->GetSelected() && !dbl) {
      pendingSelection_ = true;
      pendingSelectionRecordIndex_ = r->RecordIndex();
    } else {
      SelectFocusedRecordOnly();
    }
  }
}

void TkxCustomGridTableController::DoSelectionMouseUp(TkxCustomGridHitTest* AHitTest,
                                                      TShiftState Shift) {
  auto* test = dynamic_cast<TkxGridRecordHitTest*>(AHitTest);
  TkxCustomGridRecord* r = test ? test->HitRecord() : nullptr;
  TkxGridViewGuard guard(GridView());
  // The release counts when it happens over the record that was pressed. Released elsewhere, the
  // press leaves the selection as it was.
  if (pendingSelection_ && r && r->RecordIndex() == pendingSelectionRecordIndex_) {
    if (ModifierKeys(Shift) == TShiftState{ssCtrl})
      r->SetSelected(!r->GetSelected());
    else
      SelectFocusedRecordOnly();
  }
  // The pending mark goes even if nothing was done with it, or a later release could act on an old
  // press.
  if (guard.Lives()) ClearPendingSelection();
}

bool TkxCustomGridTableController::FocusRecord(int ARowIndex, bool ASyncSelection) {
  TkxGridViewGuard guard(GridView());
  SetFocusedRowIndex(ARowIndex);
  if (!guard.Alive()) return false;  // a focus handler freed the view
  // The focus may have been refused for a record that cannot take it, or moved on by a handler, so
  // the answer comes from where it really stands.
  bool result = FocusedRowIndex() == ARowIndex;
  if (ASyncSelection && IsMultiSelectActive(true)) {
    // Anchor and selection take the row that has the focus now, which need not be the requested
    // one.
    SetSelectionAnchor(FocusedRowIndex());
    SelectFocusedRecordOnly();
    if (!guard.Alive()) return false;
  }
  return result;
}

void TkxCustomGridTableController::SetFocusedRowIndex(int Value) {
  TkxCustomGridTableViewData* data = GridView()->TableViewData();
  // A valid row is refused if its record cannot take the focus. An index outside the records, such
  // as -1, skips this test and goes to the data controller.
  if (data && data->IsRecordIndexValid(Value) && !data->Records(Value)->CanFocus()) return;
  TkxCustomDataController* dc = GetDataController();
  if (!dc) return;
  int prev = dc->GetFocusedRowIndex();
  TkxGridViewGuard guard(GridView());
  if (!dc->ChangeFocusedRowIndex(Value) || !guard.Alive()) return;
  // DetailFocused switches this off. Scrolling the master or giving it the focus would work
  // against the detail that has just received it.
  if (!makeFocusedVisibleOnChange_) return;
  // Asking for the row that already has the focus still brings it into view, since it may have
  // been scrolled away in the meantime.
  if (prev == Value)
    if (TkxCustomGridRecord* r = FocusedRecord()) MakeRecordVisible(r);
  if (FocusedRecord()) GridView()->SetFocused(true);
}

// ---------------------------------------------------------------------------
// Mouse: selection and pull focusing

void TkxCustomGridTableController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  EditingController()->StopEditingTimer();
  TkxGridViewGuard guard(GridView());
  // MakeRecordVisible reads this flag, also through the controllers of the detail views, and keeps
  // the master from scrolling during the press.
  mousePressing_ = true;
  TkxFinally done([this, &guard] {
    if (guard.Lives()) mousePressing_ = false;
  });
  TkxCustomGridController::MouseDown(Button, Shift, X, Y);
  if (!guard.Alive()) return;
  TkxCustomGridHitTest* test = GetHitTest(TPoint(X, Y));
  if (IsSelectionHit(test)) DoSelectionMouseDown(test, Shift);
  if (!guard.Alive()) return;
  // Selection handlers have run since the first hit test and may have changed the layout, so the
  // point is tested again.
  test = GetHitTest(TPoint(X, Y));
  TkxControl* site = Site();
  // Pull focusing needs the mouse capture. Without it, moves outside the window and the release
  // there would not reach the grid, and the pull would not end.
  if (dynamic_cast<TkxGridRecordHitTest*>(test) && GridView()->OptionsBehavior()->PullFocusing() &&
      site && site->HandleAllocated() && GetCapture() == site->Handle()) {
    pullFocusing_ = true;
    pullFocusingMousePos_ = TPoint(X, Y);
  }
}

void TkxCustomGridTableController::MouseMove(TShiftState Shift, int X, int Y) {
  // The cell under the mouse follows it, and its handlers may free the view
  // with this controller.
  TkxGridViewGuard guard(GridView());
  TkxCustomGridController::MouseMove(Shift, X, Y);
  if (!guard.Alive() || !pullFocusing_) return;
  TPoint p(X, Y);
  auto* test = dynamic_cast<TkxGridRecordHitTest*>(GetHitTest(p));
  bool forward = false;
  if (test && test->HitRecord()) {
    // Mouse moves also arrive when the mouse has not moved, such as the one posted by
    // AfterViewInfoCalculate. They must not drag the focus to whatever record has scrolled under
    // the cursor.
    if (p != pullFocusingMousePos_) {
      // Back over a record, the mouse itself leads the focus again, so the timer for the outside
      // is dropped.
      FreeAndNil(pullFocusingTimer_);
      SetFocusedRecord(test->HitRecord());
      if (TkxControl* site = Site()) site->Update();
    }
  } else if (GetPullFocusingScrollDirection(X, Y, forward)) {
    // A running timer is kept as long as the direction stays the same. Making a new one at each
    // mouse move would put off its tick again and again.
    if (!pullFocusingTimer_ || pullFocusingForward_ != forward) {
      FreeAndNil(pullFocusingTimer_);
      pullFocusingForward_ = forward;
      pullFocusingTimer_ = Create<TTimer>(nullptr);
      pullFocusingTimer_->SetInterval(10);
      pullFocusingTimer_->OnTimer =
          TNotifyEvent(this, &TkxCustomGridTableController::PullFocusingTimerHandler);
    }
  }
  pullFocusingMousePos_ = p;
}

void TkxCustomGridTableController::PullFocusingTimerHandler(TObject* Sender) {
  (void)Sender;
  // Each tick moves the focus by one record that can take it. At the end of the records there is
  // no next one, and the timer goes on without moving anything until the pull ends or the mouse
  // returns.
  if (TkxCustomGridRecord* next = FindNextRecord(FocusedRecord(), pullFocusingForward_)) {
    SetFocusedRecord(next);
    MakeRecordVisible(next);
  }
  if (TkxControl* site = Site()) site->Update();
}

void TkxCustomGridTableController::StopPullFocusing() {
  pullFocusing_ = false;
  FreeAndNil(pullFocusingTimer_);
}

void TkxCustomGridTableController::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TkxGridViewGuard guard(GridView());
  TkxCustomGridController::MouseUp(Button, Shift, X, Y);
  if (!guard.Alive()) return;
  StopPullFocusing();
  // The left button carries out a pending selection; releasing another button just clears it
  // below.
  if (Button == mbLeft) DoSelectionMouseUp(GetHitTest(TPoint(X, Y)), Shift);
  if (guard.Lives()) ClearPendingSelection();
}

void TkxCustomGridTableController::ViewDeactivated() {
  TkxCustomGridController::ViewDeactivated();
  StopPullFocusing();
  ClearPendingSelection();
  if (GridView()->IsDestroying()) return;
  if (TkxCustomGridRecord* r = FocusedRecord()) {
    UnselectFocusedRecordOnExit(r);
    r->Invalidate();
  }
}

// ---------------------------------------------------------------------------
// Focus and pending data

void TkxCustomGridTableController::UpdateDataOnLeave() {
  TkxCustomGridController::UpdateDataOnLeave();
  TkxCustomDataController* dc = GetDataController();
  if (!dc) return;
  // A new record that nobody has touched is dropped on leaving. In other cases the data controller
  // is asked to take over the pending values.
  if (IsCancelOnExit())
    dc->Cancel();
  else
    dc->UpdateData();
}

void TkxCustomGridTableController::PostOrCancelData() {
  TkxCustomGridController::PostOrCancelData();
  TkxCustomDataController* dc = GetDataController();
  if (!dc || !dc->IsEditing()) return;
  // An edit without modifications is cancelled rather than posted, so merely opening a record does
  // not write it.
  if (dc->GetEditState() & dceModified)
    dc->Post();
  else
    dc->Cancel();
}

bool TkxCustomGridTableController::MayLoseFocus() {
  TkxCustomGrid* grid = GridView()->Grid();
  if (!grid || !grid->IsFocusedControl() || !IsEditing()) return true;
  if (GridView()->OptionsBehavior()->AlwaysShowEditor()) return false;
  auto* edit = dynamic_cast<TkxCustomEdit*>(EditingController()->Edit());
  // The editor may refuse to let go if its value does not pass the check. An editor of another
  // class is not asked and does not hold the focus back.
  return !edit || edit->ValidateEdit(false);
}

void TkxCustomGridTableController::FocusedViewChanged() {
  TkxCustomGridController::FocusedViewChanged();
  InvalidateSelection();
}

bool TkxCustomGridTableController::IsFocusedControl() {
  if (TkxCustomGridController::IsFocusedControl()) return true;
  auto* edit = dynamic_cast<TWinControl*>(EditingController()->Edit());
  // The editor is a window of its own, so while it has the keyboard focus the inherited answer can
  // be false. The grid still counts as focused then.
  return IsEditing() && edit && edit->Focused();
}

void TkxCustomGridTableController::BeforeKillFocus() {
  TkxCustomGridController::BeforeKillFocus();
  if (editingController_) editingController_->HideEdit(true);
}

// ---------------------------------------------------------------------------
// Drag over the records

bool TkxCustomGridTableController::CanDrag(int X, int Y) {
  return TkxCustomGridController::CanDrag(X, Y) &&
         dynamic_cast<TkxGridRecordHitTest*>(GetHitTest(TPoint(X, Y)));
}

void TkxCustomGridTableController::DragOver(TObject* Source, int X, int Y, TDragState State,
                                            bool& Accept) {
  TkxCustomGridController::DragOver(Source, X, Y, State, Accept);
  TkxCustomGridTableOptionsBehavior* options = GridView()->OptionsBehavior();
  bool inside = State != dsDragLeave;
  // When the drag leaves there is no hit test, so record is null. The steps below then stop the
  // scrolling and the opening and take the highlight away.
  TkxCustomGridHitTest* test = inside ? GetHitTest(TPoint(X, Y)) : nullptr;
  auto* recordTest = dynamic_cast<TkxGridRecordHitTest*>(test);
  TkxCustomGridRecord* record = recordTest ? recordTest->HitRecord() : nullptr;

  if (options->DragScrolling()) {
    TkxScrollDirection direction = inside ? GetDragScrollDirection(X, Y) : kxsdNone;
    if (direction == kxsdNone) {
      StopDragScrolling();
    } else {
      dragScrollDirection_ = direction;
      // A timer that is already running just picks up the new direction at its next tick, so
      // moving the mouse does not delay the scrolling.
      if (!dragScrollTimer_) {
        dragScrollTimer_ = Create<TTimer>(nullptr);
        dragScrollTimer_->SetInterval(20);
        dragScrollTimer_->OnTimer =
            TNotifyEvent(this, &TkxCustomGridTableController::DragScrollTimerHandler);
      }
    }
  }
  if (options->DragOpening())
    if (TkxCustomGrid* grid = GridView()->Grid()) {
      TkxCustomGridDragOpenInfo* info =
          dynamic_cast<TkxGridExpandButtonHitTest*>(test) ? GetDragOpenInfo(test) : nullptr;
      if (info)
        grid->Controller()->StartDragOpen(info);
      else
        grid->Controller()->StopDragOpen();
    }
  if (options->DragHighlighting()) {
    TkxCustomGridRecord* prev = DragHighlightedRecord();
    if (prev != record) {
      // The new record is stored before the two are invalidated, so their repaint already sees
      // which one is highlighted.
      SetDragHighlightedRecord(record);
      if (prev) prev->Invalidate();
      if (record) record->Invalidate();
    }
  }
  if (options->DragFocusing() == dfDragOver && record) SetFocusedRecord(record);
}

void TkxCustomGridTableController::EndDrag(TObject* Target, int X, int Y) {
  TkxCustomGridController::EndDrag(Target, X, Y);
  if (TkxCustomGridRecord* prev = DragHighlightedRecord()) {
    // The highlight is cleared before the repaint, which would otherwise draw the record as
    // highlighted once more.
    SetDragHighlightedRecord(nullptr);
    prev->Invalidate();
  }
  if (TkxCustomGrid* grid = GridView()->Grid()) grid->Controller()->StopDragOpen();
  StopDragScrolling();
}

void TkxCustomGridTableController::StopDragScrolling() {
  FreeAndNil(dragScrollTimer_);
  dragScrollDirection_ = kxsdNone;
}

void TkxCustomGridTableController::DragScrollTimerHandler(TObject* Sender) {
  (void)Sender;
  TkxControl* site = Site();
  if (!site) return;
  site->ScrollByDirection(dragScrollDirection_);
  // Painting at once shows each scroll step, even when the next tick follows closely.
  site->Update();
}

// ---------------------------------------------------------------------------
// Record and cell navigation

int TkxCustomGridTableController::FindNextIndex(int AFromIndex, int ACount, bool AGoForward,
                                                bool AGoOnCycle,
                                                const std::function<bool(int)>& APredicate,
                                                bool& ACycled) {
  ACycled = false;
  if (ACount == 0) return -1;
  int step = AGoForward ? 1 : -1;
  // From outside the range the search starts at its first index in the direction.
  int i = AFromIndex != -1 ? AFromIndex + step : (AGoForward ? 0 : ACount - 1);
  // The search goes round once at most. With 5 indexes, starting at 3 forwards with cycling, it
  // tests 4, 0, 1, 2 and at last 3 itself; without cycling it ends with -1 after 4.
  for (int tested = 0; tested <= ACount; ++tested, i += step) {
    if (i < 0 || i >= ACount) {
      if (!AGoOnCycle || ACycled) return -1;
      // Past one end the search goes on at the other and reports it in ACycled, which
      // FocusNextItem uses to tell a wrap from a plain step. Leaving the range a second time ends
      // it.
      i = AGoForward ? 0 : ACount - 1;
      ACycled = true;
    }
    if (i == AFromIndex && !ACycled) return -1;
    if (APredicate(i)) return i;
    if (i == AFromIndex) return -1;
  }
  return -1;
}

int TkxCustomGridTableController::FindNextRecord(int AFromRowIndex, bool AGoForward,
                                                 bool AGoOnCycle, bool& ACycled,
                                                 bool AGoIntoDetail) {
  (void)AGoIntoDetail;
  TkxCustomGridTableViewData* data = GridView()->TableViewData();
  TkxCustomDataController* dc = GetDataController();
  if (!data || !dc) return ACycled = false, -1;
  // In grid mode the buffer moves when the search would leave it.
  if (dc->IsGridMode()) {
    // After the scroll the record that was last has moved up by one. With 50 buffered records it
    // goes from 49 to 48, so the search starts at 48 and its first step tests 49, the record that
    // has come in.
    if (AGoForward && AFromRowIndex == data->RecordCount() - 1 && !dc->IsEOF()) {
      dc->Scroll(1);
      // The start follows its record, or the search would step beyond the buffer and miss the new
      // one.
      --AFromRowIndex;
    } else if (!AGoForward && AFromRowIndex == 0 && !dc->IsBOF()) {
      dc->Scroll(-1);
      ++AFromRowIndex;
    }
  }
  return FindNextIndex(
      AFromRowIndex, data->RecordCount(), AGoForward, AGoOnCycle,
      [data](int AIndex) { return data->Records(AIndex)->CanFocus(); }, ACycled);
}

bool TkxCustomGridTableController::FocusNextRecord(int AFromRowIndex, bool AGoForward,
                                                   bool AGoIntoDetail, bool AGoOutOfDetail) {
  TkxCustomDataController* dc = GetDataController();
  if (!dc) return false;
  // Posting, focusing and selecting run handlers that may free the view with
  // this controller: it answers false then and touches nothing more.
  TkxGridViewGuard guard(GridView());
  uint8_t state = dc->GetEditState();
  if (state & (dceInsert | dceEdit)) {
    EditingController()->UpdateValue();
    if (!guard.Alive()) return false;
    if (state & dceModified) {
      dc->Post();
      if (!guard.Alive()) return false;
      // Posting can move the record to another row, for example under sorting, so the search goes
      // on from where the focus is now. A start of -1 means from the end of the records and is
      // kept.
      if (AFromRowIndex != -1) AFromRowIndex = FocusedRowIndex();
    } else if (state == dceInsert) {
      // A new record without changes is not posted. Moving forwards at the end of the data keeps
      // it, and the call ends here without looking for another record.
      if (dc->IsEOF() != AGoForward) dc->Cancel();
      return true;
    }
  }
  // A start of -1 would find the ends of the buffer rather than those of the data, so the buffer
  // is taken to the first or last record beforehand.
  if (dc->IsGridMode() && AFromRowIndex == -1) {
    if (AGoForward)
      dc->GotoFirst();
    else if (AGoOutOfDetail)
      dc->GotoLast();
  }
  TkxCustomGridTableView* view = GridView();
  TkxCustomGrid* grid = view->Grid();
  // The focused view is noted before anything moves, for FocusedViewChangedByMove to compare with
  // afterwards.
  TkxCustomGridView* prevFocusedView = grid ? grid->FocusedView() : nullptr;
  TkxCustomGridTableViewData* data = view->TableViewData();
  if (!data) return false;
  TkxCustomGridRecord* target = nullptr;
  // Forwards from a master record: into its detail first.
  if (AGoForward && AGoIntoDetail && view->IsMaster() && data->IsRecordIndexValid(AFromRowIndex))
    target = data->Records(AFromRowIndex)->GetDetailFocusTarget(true);
  if (!target) {
    bool cycled = false;
    int next = FindNextRecord(AFromRowIndex, AGoForward, false, cycled, AGoIntoDetail);
    if (next == -1) {
      // Moving forwards past the last record adds a new one if the view and the data controller
      // permit it. Otherwise the search goes on in the master view, if there is one.
      if (AGoForward && view->OptionsData()->Appending() && CanAppend()) {
        CreateNewRecord(true);
        return true;
      }
      return FocusNextRecordInMaster(AGoForward, AGoOutOfDetail, prevFocusedView);
    }
    target = data->Records(next);
    // Backwards onto an expanded master record: the end of its detail.
    if (!AGoForward && AGoIntoDetail)
      if (TkxCustomGridRecord* inner = target->GetDetailFocusTarget(false)) target = inner;
  }
  bool result;
  // A record of another view has to be focused through its own controller. The new item record
  // takes the same way, as it is focused as a state and not by a row index.
  if (target->GridView() == view && !target->IsNewItemRecord()) {
    result = FocusRecord(target->Index(), false);
  } else {
    TkxCustomGridTableController* c = target->Controller();
    if (target->IsNewItemRecord())
      c->SetFocusedRecord(target);
    else
      c->SetFocusedRowIndex(target->Index());
    // The target belongs to the views as they were before the handlers ran, so it may be used
    // again only after this test.
    if (!guard.Alive()) return false;
    target->GridView()->SetFocused(true);
    result = true;
  }
  if (!guard.Alive()) return false;
  FocusedViewChangedByMove(prevFocusedView);
  return result && guard.Alive();
}

bool TkxCustomGridTableController::FocusNextRecordInMaster(bool AGoForward, bool AGoOutOfDetail,
                                                           TkxCustomGridView* APrevFocusedView) {
  TkxCustomGridTableController* mc = MasterController();
  if (!mc) return false;
  TkxCustomGridTableView* master = mc->GridView();
  TkxCustomDataController* mdc = mc->GetDataController();
  if (!mdc || !master->TableViewData()) return false;
  // A detail knows its master record by record index, while the focus works with row indexes, and
  // sorting or grouping can make the two differ. So the index is converted first.
  int masterRow = mdc->GetRowIndexByRecordIndex(GridView()->GetMasterRecordIndex(), false);
  TkxCustomGridRecord* masterRecord = master->TableViewData()->GetRecordByIndex(masterRow);
  bool result = false;
  // Going backwards, the master record stands just before its detail and is the next stop. It is
  // passed over if it cannot take the focus.
  if (!AGoForward && masterRecord && masterRecord->CanFocus()) {
    mc->SetFocusedRowIndex(masterRow);
    master->SetFocused(true);
    result = mc->FocusedRowIndex() == masterRow;
  } else if (!mdc->IsGridMode()) {
    // Not into this detail again: the master moves past its record.
    result = mc->FocusNextRecord(masterRow, AGoForward, false, AGoOutOfDetail);
  }
  mc->FocusedViewChangedByMove(APrevFocusedView);
  return result;
}

// Focus that moved to another view during record navigation: the view left
// may drop its single selection; the view entered selects its focused record.
void TkxCustomGridTableController::FocusedViewChangedByMove(TkxCustomGridView* APrevFocusedView) {
  TkxCustomGrid* grid = GridView()->Grid();
  TkxCustomGridView* now = grid ? grid->FocusedView() : nullptr;
  // If the focus stayed in the same view, its selection is left to the callers, which update it
  // through FocusRecord.
  if (!grid || now == APrevFocusedView) return;
  if (auto* old = dynamic_cast<TkxCustomGridTableView*>(APrevFocusedView))
    if (TkxCustomGridTableController* c = old->TableController())
      if (TkxCustomGridRecord* r = c->FocusedRecord()) c->UnselectFocusedRecordOnExit(r);
  if (auto* entered = dynamic_cast<TkxCustomGridTableView*>(now))
    if (TkxCustomGridTableController* c = entered->TableController())
      if (c->IsMultiSelectActive(true)) {
        c->SetSelectionAnchor(c->FocusedRowIndex());
        c->SelectFocusedRecordOnly();
      }
}

int TkxCustomGridTableController::FocusedItemIndex() {
  return focusedItem_ ? focusedItem_->VisibleIndex() : -1;
}

bool TkxCustomGridTableController::FocusNextItem(int AFromIndex, bool AGoForward, bool AGoOnCycle,
                                                 bool AGoToNextRecordOnCycle) {
  bool cycled = false;
  int next = FindNextItem(AFromIndex, AGoForward, AGoOnCycle || AGoToNextRecordOnCycle, cycled);
  if (next == -1) return false;
  TkxCustomGridTableItem* item = GridView()->GetVisibleItem(next);
  if (!cycled || !AGoOnCycle) {
    SetFocusedItem(item);
    return true;
  }
  TkxCustomGridRecord* r = FocusedRecord();
  // Wrapping on the new item row posts the entered record instead of looking for a next one, and
  // the focus then goes to the item at the other end.
  if (r && r->IsNewItemRecord()) {
    GetDataController()->Post();
    SetFocusedItem(item);
    return true;
  }
  if (AGoForward)
    GoToNext(false, true);
  else
    GoToPrev(false, true);
  // The item changes when another record was reached and it has cells. At the last record the
  // focus stays on the cell it had, instead of jumping back within the same record.
  if (TkxCustomGridRecord* now = FocusedRecord())
    if (now != r && now->GetHasCells()) SetFocusedItem(item);
  return true;
}

bool TkxCustomGridTableController::FocusNextCell(bool AGoForward, bool AStrict) {
  TkxCustomGridTableView* view = GridView();
  bool onCycle = view->OptionsBehavior()->FocusCellOnCycle();
  TkxCustomGridRecord* r = FocusedRecord();
  // Within a record with cells the step goes from item to item. With three focusable items, going
  // forwards from index 2 wraps to 0, and with FocusCellOnCycle that leads into the next record.
  if (r && r->GetHasCells() && view->GetOptionsSelection()->CellSelect())
    return FocusNextItem(FocusedItemIndex(), AGoForward, onCycle, false);
  if (AStrict || !onCycle) return false;
  if (AGoForward)
    GoToNext(false, true);
  else
    GoToPrev(false, true);
  TkxCustomGridRecord* now = FocusedRecord();
  if (!now || now == r) return false;
  // The move came from a row without a focused cell, so -1 starts the search at the first item
  // forwards or at the last one backwards.
  if (now->GetHasCells()) FocusNextItem(-1, AGoForward, false, false);
  return true;
}

void TkxCustomGridTableController::GoToFirst() {
  // FocusNextRecord moves the focus without touching the selection. Focusing the same row again
  // with true brings anchor and selection along. The start of -1 makes the search begin at the
  // first record.
  if (FocusNextRecord(-1, true, false, false)) FocusRecord(FocusedRowIndex(), true);
}

void TkxCustomGridTableController::GoToLast(bool AGoIntoDetail) {
  if (FocusNextRecord(-1, false, AGoIntoDetail, true)) FocusRecord(FocusedRowIndex(), true);
}

void TkxCustomGridTableController::GoToNext(bool AGoIntoDetail, bool ASyncSelection) {
  // The selection follows just on request. The row is read again after the move, because the focus
  // may have landed on another row than the next index.
  if (FocusNextRecord(FocusedRowIndex(), true, AGoIntoDetail, false) && ASyncSelection)
    FocusRecord(FocusedRowIndex(), true);
}

void TkxCustomGridTableController::GoToPrev(bool AGoIntoDetail, bool ASyncSelection) {
  if (FocusNextRecord(FocusedRowIndex(), false, AGoIntoDetail, false) && ASyncSelection)
    FocusRecord(FocusedRowIndex(), true);
}

// True when no record before the focused one can take the focus, which is not the same as row 0:
// if the record in row 0 cannot be focused, row 1 already counts as the beginning.
bool TkxCustomGridTableController::IsBof() {
  bool cycled = false;
  return FindNextIndex(
             FocusedRowIndex(), RecordCount(), false, false,
             [this](int i) { return GridView()->TableViewData()->Records(i)->CanFocus(); },
             cycled) == -1;
}

bool TkxCustomGridTableController::IsEof() {
  bool cycled = false;
  return FindNextIndex(
             FocusedRowIndex(), RecordCount(), true, false,
             [this](int i) { return GridView()->TableViewData()->Records(i)->CanFocus(); },
             cycled) == -1;
}

// ---------------------------------------------------------------------------
// Incremental search

bool TkxCustomGridTableController::IsIncSearching() {
  TkxCustomDataController* dc = GetDataController();
  return dc && dc->Search() && dc->Search()->GetSearching();
}

TkxCustomGridTableItem* TkxCustomGridTableController::IncSearchingItem() {
  if (!IsIncSearching()) return nullptr;
  int index = GetDataController()->Search()->GetItemIndex();
  TkxCustomGridTableView* view = GridView();
  // The search names its item by index, which is checked against the present items, and null is
  // returned if it does not fit.
  return index >= 0 && index < view->ItemCount() ? view->Items(index) : nullptr;
}

AnsiString TkxCustomGridTableController::IncSearchingText() {
  return IsIncSearching() ? GetDataController()->Search()->GetSearchText() : AnsiString();
}

void TkxCustomGridTableController::CancelIncSearching() {
  if (IsIncSearching()) GetDataController()->Search()->Cancel();
}

void TkxCustomGridTableController::SetIncSearchingText(const AnsiString& AText) {
  // A running search stays with the item it was started in, even if the options would now choose
  // another. The choice is made anew when a search begins.
  TkxCustomGridTableItem* item = IsIncSearching() ? IncSearchingItem() : GetItemForIncSearching();
  if (AText == IncSearchingText() || !item) return;
  // An empty text ends the search instead of looking for an empty value, so deleting the last
  // character leaves search mode.
  if (AText.empty())
    CancelIncSearching();
  else
    GetDataController()->Search()->Locate(item->Index(), AText);
}

void TkxCustomGridTableController::IncSearchKeyDown(WORD& Key, TShiftState Shift) {
  // KeyDown calls this while a search is running, so the data controller and its search are known
  // to exist here.
  TkxDataControllerSearch* search = GetDataController()->Search();
  TShiftState keys = ModifierKeys(Shift);
  switch (Key) {
    case VK_BACK: {
      AnsiString text = IncSearchingText();
      if (!text.empty()) text = text.substr(0, text.size() - 1);
      SetIncSearchingText(text);
      // A zero key tells the inherited handling that the press is used up, so Escape, for
      // instance, ends the search without also cancelling an edit.
      Key = 0;
      break;
    }
    case VK_ESCAPE:
      CancelIncSearching();
      Key = 0;
      break;
    case VK_UP:
    case VK_DOWN:
      // Ctrl+Down and Ctrl+Up go to the next and the previous match. Without Ctrl the key is left
      // as it is and moves the focus in the usual way.
      if (keys == TShiftState{ssCtrl}) {
        search->LocateNext(Key == VK_DOWN);
        Key = 0;
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Painting and focus

void TkxCustomGridTableController::AfterPaint() {
  TkxCustomGridController::AfterPaint();
  if (editCheckPending_) CheckEdit();
}

void TkxCustomGridTableController::BeforePaint() {
  TkxCustomGridController::BeforePaint();
  EditingController()->CheckEditUpdate();
}

void TkxCustomGridTableController::DoEnter() {
  if (!EditingController()->CanRemoveEditFocus()) return;
  TkxCustomGridController::DoEnter();
  InvalidateFocusedRecord();
  // The editor is not opened right away. AfterPaint sees the flag and runs CheckEdit, by which
  // time the focused cell has been laid out and painted.
  editCheckPending_ = true;
}

void TkxCustomGridTableController::DoExit() {
  TkxCustomGridController::DoExit();
  if (TkxCustomGridRecord* r = FocusedRecord()) {
    UnselectFocusedRecordOnExit(r);
    r->Invalidate();
  }
}

void TkxCustomGridTableController::DetailFocused(TkxCustomGridView* ADetailView) {
  TkxCustomGridController::DetailFocused(ADetailView);
  TkxCustomDataController* dc = GetDataController();
  if (!ADetailView || !dc) return;
  bool prev = makeFocusedVisibleOnChange_;
  // The master's focused row follows the detail that received the focus. With this off,
  // SetFocusedRowIndex stops after changing the row, and the earlier value is put back on leaving.
  makeFocusedVisibleOnChange_ = false;
  TkxFinally end(WhileAlive(this, [this, prev] { makeFocusedVisibleOnChange_ = prev; }));
  // The detail stores its master as a record index, so it is turned into the row index that the
  // focus needs.
  SetFocusedRowIndex(dc->GetRowIndexByRecordIndex(ADetailView->GetMasterRecordIndex(), false));
}

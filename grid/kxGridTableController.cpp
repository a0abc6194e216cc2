// The table controller, the hit tests of the table's parts, and the view data
// with its rows.
#include <algorithm>

#include "kxFinally.h"
#include "kxGridFilterPopup.h"
#include "kxGridLevel.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableView.h"
#include "kxGridTableViewInfo.h"
#include "kxGridViewGuard.h"

// ---------------------------------------------------------------------------
// Hit tests

TkxDragAndDropObjectClass TkxGridColumnHeaderHitTest::DragAndDropObjectClass() {
  // A null class means the header cannot be dragged. That is the answer when the view is not a
  // table view, when the hit carries no column, or when the column refuses to move.
  auto* view = dynamic_cast<TkxGridTableView*>(GridView);
  TkxGridTableController* c = view ? view->GetController() : nullptr;
  return c && Column && Column->CanMove() ? c->GetColumnHeaderMovingObjectClass() : nullptr;
}

// ---------------------------------------------------------------------------
// The table controller

TForm* TkxGridTableCustomizationFormMeta::CreateForController(TkxGridTableController*) const {
  // No form at this level. SetCustomization accepts the null and still switches the mode on, so a
  // meta class that wants a window has to override this.
  return nullptr;
}

namespace {

// Gives null when there is no view info or it is of another kind. Callers test the result, and
// those that need a width fall back to 0.
TkxGridTableViewInfo* TableViewInfoOf(const TkxGridTableController* AController) {
  return dynamic_cast<TkxGridTableViewInfo*>(AController->ViewInfo());
}

}  // namespace

// Setting the direction to none frees the drag-scroll timer, whose handler points at this
// controller. The popup and the customization form are kept between uses and are freed only here
// or, for the form, when customization is switched off.
TkxGridTableController::~TkxGridTableController() {
  SetDragScrollDirection(kxsdNone);
  FreeAndNil(filterPopup_);
  FreeAndNil(customizationForm_);
}

TkxGridTableView* TkxGridTableController::GridView() const {
  return static_cast<TkxGridTableView*>(TkxCustomGridTableController::GridView());
}

bool TkxGridTableController::GetDesignHitTest(TkxCustomGridHitTest* AHitTest) {
  if (TkxCustomGridTableController::GetDesignHitTest(AHitTest)) return true;
  int code = AHitTest ? AHitTest->HitTestCode() : -1;
  return code == TkxGridDetailsSiteTabHitTest::Code || code == 103;
}

// The new-item row gives up its focus before the base handles the deactivation. The focus of that
// row is a flag in the data controller, so it is cleared there.
void TkxGridTableController::ViewDeactivated() {
  TkxCustomGridRecord* newItemRow = GridView()->GetViewData()->NewItemRecord();
  if (newItemRow && newItemRow->IsFocused())
    if (TkxCustomDataController* dc = GridView()->DataController()) dc->SetNewItemRowFocused(false);
  TkxCustomGridTableController::ViewDeactivated();
}

void TkxGridTableController::DoCancelMode() {
  TkxCustomGridTableController::DoCancelMode();
  SetPressedColumn(nullptr);
}

// The horizontal bar counts pixels and the vertical one counts records. The upper bound is the
// last position, not the count: a data width of 500 gives the range 0 to 499 with the client width
// as the page.
void TkxGridTableController::InitScrollBarsParameters() {
  TkxGridTableViewInfo* viewInfo = TableViewInfoOf(this);
  int clientWidth = viewInfo ? viewInfo->GetClientWidth() : 0;
  SetScrollBarInfo(sbHorizontal, 0, GetDataWidth() - 1, HorzScrollStep, clientWidth, leftPos_, true,
                   CanHScrollBarHide());
  SetScrollBarInfo(sbVertical, 0, GetScrollBarRecordCount() - 1, 1, GetVisibleRecordCount(),
                   GetScrollBarPosition(), true, true);
}

// In a master view the last record can be on screen while its open detail is cut off. Such a view
// is not fully visible, so scrolling must stay possible.
bool TkxGridTableController::IsDataFullyVisible(bool AIncludeSingleRow) {
  return TkxCustomGridTableController::IsDataFullyVisible(AIncludeSingleRow) &&
         !(GridView()->IsMaster() && IsLastMasterRowDetailPartlyVisible(AIncludeSingleRow));
}

// AScrollPos goes both ways: it brings the thumb position in for tracking and takes back the
// position actually reached, which may differ after clamping.
void TkxGridTableController::Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode,
                                    int& AScrollPos) {
  // A position handler may free the view: the position is its no longer.
  TkxGridViewGuard guard(GridView());
  if (AScrollBarKind == sbHorizontal) {
    switch (AScrollCode) {
      case scLineUp:
        SetLeftPos(leftPos_ - HorzScrollStep);
        break;
      case scLineDown:
        SetLeftPos(leftPos_ + HorzScrollStep);
        break;
      case scPageUp:
        // A page is the width of the scrollable data area, not of the whole client area.
        SetLeftPos(leftPos_ - GetDataAreaBounds().Width());
        break;
      case scPageDown:
        SetLeftPos(leftPos_ + GetDataAreaBounds().Width());
        break;
      case scTrack:
        SetLeftPos(AScrollPos);
        break;
      default:
        break;
    }
    if (guard.Alive()) AScrollPos = leftPos_;
    return;
  }
  TkxCustomDataController* dc = GridView()->DataController();
  // In grid mode the data controller holds only a buffer of the records, so the thumb is handled
  // on release instead of while it is tracked.
  const bool gridMode = dc && dc->IsGridMode();
  switch (AScrollCode) {
    case scLineUp:
      ScrollRecords(false, 1);
      break;
    case scLineDown:
      ScrollRecords(true, 1);
      break;
    case scPageUp:
      ScrollPage(false);
      break;
    case scPageDown:
      ScrollPage(true);
      break;
    // A grid-mode buffer moves only when the thumb is let go.
    case scTrack:
      if (!gridMode) SetScrollBarPosition(AScrollPos);
      break;
    case scPosition:
      if (gridMode) SetScrollBarPosition(AScrollPos);
      break;
    default:
      break;
  }
  // The position is read back after the move, since the records may have stopped short of the
  // request or, in grid mode, the buffer may have moved instead.
  if (guard.Alive()) AScrollPos = GetScrollBarPosition();
}

// The scroll timer and the pressed header are cleared before the base finishes the drag, so no
// tick can scroll the view while the drop is carried out.
void TkxGridTableController::EndDragAndDrop(bool Accepted) {
  SetDragScrollDirection(kxsdNone);
  SetPressedColumn(nullptr);
  TkxCustomGridTableController::EndDragAndDrop(Accepted);
}

// Keys pass through three stages: moves that must come before the base, the base itself, then the
// navigation keys it left over. Setting Key to 0 marks a key as used and keeps the later stages
// from acting on it again.
void TkxGridTableController::DoKeyDown(WORD& Key, TShiftState Shift) {
  TkxGridTableView* view = GridView();
  TkxGridViewData* data = view->GetViewData();
  TkxCustomDataController* dc = view->DataController();
  TkxCustomGridRecord* newItemRow = data ? data->NewItemRecord() : nullptr;
  bool newItemRowFocused = newItemRow && newItemRow->IsFocused();
  TkxCustomGridRecord* focused = GetFocusedRecord();
  bool cellsFocusable =
      focused && focused->GetHasCells() && view->GetOptionsSelection()->CellSelect();
  // Without the selection sync: the selection rules run after this with the
  // key as pressed, and Shift extends the selection from the anchor the sync
  // would have moved.
  auto focusRecord = [this](TkxCustomGridRecord* ARecord) {
    if (!ARecord) return false;
    if (ARecord->IsNewItemRecord()) {
      SetFocusedRecord(ARecord);
      return true;
    }
    return FocusRecord(ARecord->Index(), false);
  };
  // In grid mode the first record of the buffer need not be the first of the data, so the data
  // controller is asked. Otherwise the record is first when the backward search finds nothing
  // before it.
  auto isFirst = [&] {
    return dc && dc->IsGridMode() ? dc->IsBOF() : !FindNextRecord(focused, false);
  };
  // Starting from an end means starting one step outside the items: -1 going forward, the item
  // count going backward. With five visible items the search for the last one starts at 5, so item
  // 4 is the first candidate and is not skipped.
  auto focusCell = [&](bool AForward, bool AFromEnd) {
    int from = AFromEnd ? (AForward ? -1 : view->GetVisibleItemCount())
                        : view->IndexOfVisibleItem(FocusedItem());
    bool cycled = false;
    int index = FindNextItem(from, AForward, false, cycled);
    if (index == -1) return false;
    SetFocusedItem(view->GetVisibleItem(index));
    return true;
  };

  // Before the base: the new-item row's own paging, and cell moves.
  switch (Key) {
    case VK_PRIOR:
      // Page Up on the first record moves to the new-item row. When that row already has the focus
      // the key is only swallowed, so the base does not page the records underneath.
      if (newItemRowFocused || (newItemRow && isFirst())) {
        if (!newItemRowFocused) SetFocusedRecord(newItemRow);
        Key = 0;
        return;
      }
      break;
    case VK_NEXT:
      // Page Down leaves the new-item row for the top visible record. If there is no such record,
      // or it does not take the focus, the key goes on to the base.
      if (newItemRowFocused)
        if (TkxCustomGridRecord* top = data->GetRecordByIndex(TopRecordIndex()))
          if (focusRecord(top)) {
            Key = 0;
            return;
          }
      break;
    case VK_LEFT:
    case VK_RIGHT:
      if (cellsFocusable && FocusNextCell(Key == VK_RIGHT, true)) {
        Key = 0;
        return;
      }
      break;
    default:
      break;
  }
  TkxCustomGridTableController::DoKeyDown(Key, Shift);
  if (Key == 0) return;

  // After the base: what is left of the navigation keys.
  switch (Key) {
    case VK_HOME:
    case VK_END: {
      // Home searches forward from before the start and End searches backward from past the end,
      // so the same flag serves the cells, the grid-mode data and the records.
      bool forward = Key == VK_HOME;
      // Without Ctrl the key moves among the cells of the focused record. With Ctrl, or when no
      // cell can take the focus, it moves among the records.
      if (!Shift.Contains(ssCtrl) && cellsFocusable) {
        focusCell(forward, true);
      } else if (dc && dc->IsGridMode()) {
        forward ? dc->GotoFirst() : dc->GotoLast();
      } else {
        focusRecord(FindNextRecord(nullptr, forward));
      }
      Key = 0;
      break;
    }
    case VK_LEFT:
    case VK_RIGHT:
      // Reached when neither the cell move nor the base used the arrow, for example when cells
      // cannot be focused. The view then scrolls sideways, and SetLeftPos clamps the result.
      SetLeftPos(leftPos_ + (Key == VK_RIGHT ? 10 : -10));
      Key = 0;
      break;
    case VK_UP:
      // Up from the first record enters the new-item row. Inside that row the key does nothing,
      // but it still counts as used.
      if (newItemRow && !newItemRowFocused && isFirst())
        SetFocusedRecord(newItemRow);
      else if (!newItemRowFocused)
        focusRecord(FindNextRecord(focused, false));
      Key = 0;
      break;
    case VK_DOWN:
      // Down from the new-item row goes to the top visible record, not to the first one, so the
      // view does not jump.
      if (newItemRowFocused)
        focusRecord(data->GetRecordByIndex(TopRecordIndex()));
      else
        focusRecord(FindNextRecord(focused, true));
      Key = 0;
      break;
    default:
      break;
  }
}

// The hit test is taken after the base has run, because the base may have changed what lies under
// the point.
void TkxGridTableController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TkxGridViewGuard guard(GridView());
  TkxCustomGridTableController::MouseDown(Button, Shift, X, Y);
  if (!guard.Alive() || Button != mbLeft) return;
  // A master row's detail tab is no cell: a press on it opens its level.
  auto* tab = dynamic_cast<TkxGridDetailsSiteTabHitTest*>(GetHitTest(TPoint(X, Y)));
  auto* row = tab ? dynamic_cast<TkxGridMasterDataRow*>(tab->Owner) : nullptr;
  if (row && tab->Level) row->SetActiveDetailIndex(tab->Level->Index());
}

void TkxGridTableController::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A click handler may free the view and this controller with it.
  TkxGridViewGuard guard(GridView());
  TkxCustomGridTableController::MouseUp(Button, Shift, X, Y);
  if (!guard.Alive()) return;
  // The pressed column is kept in a local, since clearing the field also repaints the header as
  // released. The click counts only when the button came up near where it went down; without a
  // site that distance test is skipped.
  TkxGridColumn* column = pressedColumn_;
  SetPressedColumn(nullptr);
  TkxControl* site = Site();
  if (column && (!site || site->IsPointNearMouseDown(X, Y)) && column->CanSort())
    ColumnHeaderClick(column, Shift);
}

// A plain click sorts by this column alone, Shift keeps the other sorted columns, and Ctrl takes
// this one out of the sorting. The changes sit in one update block, so the view reacts once when
// the block closes.
void TkxGridTableController::ColumnHeaderClick(TkxGridColumn* AColumn, TShiftState AShift) {
  TkxGridTableView* view = GridView();
  // The layout that the new order asks for is told to handlers, which may
  // free the view.
  TkxGridViewGuard guard(view);
  {
    view->BeginUpdate();
    BeginHourglassCursor();
    TkxFinally end([view, &guard] {
      EndHourglassCursor();
      if (guard.Lives()) view->EndUpdate();
    });
    if (AShift.Contains(ssCtrl)) {
      AColumn->SetSortOrder(soNone);
    } else {
      // The order is read before the sorting is cleared, which could reset it. An ascending column
      // turns descending; an unsorted or descending one turns ascending.
      TkxDataSortOrder order = AColumn->SortOrder();
      // Clicking a grouped column leaves the rest of the sorting alone, even without Shift.
      if (!AShift.Contains(ssShift) && AColumn->GroupIndex() == -1)
        view->DataController()->ClearSorting(true);
      AColumn->SetSortOrder(order == soAscending ? soDescending : soAscending);
    }
  }
  if (!guard.Alive()) return;
  // Done after the block has closed, when the rows stand in their new order.
  if (TkxCustomGridRecord* focused = GetFocusedRecord()) MakeRecordVisible(focused);
  if (guard.Alive()) DesignerModified();
}

// A view that shows a new-item row takes new records through it, so separate appending is refused
// while the row exists.
bool TkxGridTableController::CanAppend() {
  TkxGridViewData* data = GridView()->GetViewData();
  return TkxCustomGridTableController::CanAppend() && !(data && data->NewItemRecord());
}

// The new-item row is not a stored record, so nothing can be deleted while it has the focus.
bool TkxGridTableController::CanDelete(bool ACheckOptions) {
  TkxGridViewData* data = GridView()->GetViewData();
  TkxCustomGridRecord* newItemRow = data ? data->NewItemRecord() : nullptr;
  return TkxCustomGridTableController::CanDelete(ACheckOptions) &&
         !(newItemRow && newItemRow->IsFocused());
}

void TkxGridTableController::CheckTopRecordIndex() {
  TkxGridViewGuard guard(GridView());
  TkxCustomGridTableController::CheckTopRecordIndex();
  // Setting the position to itself clamps it again: if the columns have become narrower or the
  // client wider, the old offset may now lie beyond the limit.
  if (guard.Alive()) SetLeftPos(leftPos_);
}

// The base knows only the ordinary records. When it has none focused, the data controller's flag
// tells whether the new-item row holds the focus.
TkxCustomGridRecord* TkxGridTableController::GetFocusedRecord() {
  if (TkxCustomGridRecord* record = TkxCustomGridTableController::GetFocusedRecord()) return record;
  TkxGridViewData* data = GridView()->GetViewData();
  TkxCustomDataController* dc = GridView()->DataController();
  TkxCustomGridRecord* newItemRow = data ? data->NewItemRecord() : nullptr;
  return newItemRow && dc && dc->NewItemRowFocused() ? newItemRow : nullptr;
}

// When the last master row's detail is cut off, the top may go one record further than the base
// allows. The limit follows the current top, so it grows one step at a time while the detail is
// still partly hidden.
int TkxGridTableController::GetMaxTopRecordIndex() {
  int max = TkxCustomGridTableController::GetMaxTopRecordIndex();
  return IsLastMasterRowDetailPartlyVisible(false) ? TopRecordIndex() + 1 : max;
}

// The extra position matches the extra step in GetMaxTopRecordIndex: without it the thumb would
// sit at the end while part of the last detail is still hidden.
int TkxGridTableController::GetScrollBarRecordCount() {
  return TkxCustomGridTableController::GetScrollBarRecordCount() +
         (IsLastMasterRowDetailPartlyVisible(false) ? 1 : 0);
}

// Focus is held in two places, the base's focused record and the data controller's new-item flag,
// and this method keeps them from both applying. With no new-item row, or no actual change, the
// base handles it alone.
void TkxGridTableController::SetFocusedRecord(TkxCustomGridRecord* Value) {
  TkxGridViewData* data = GridView()->GetViewData();
  TkxCustomGridRecord* newItemRow = data ? data->NewItemRecord() : nullptr;
  TkxCustomDataController* dc = GridView()->DataController();
  if (!newItemRow || !dc || Value == GetFocusedRecord()) {
    TkxCustomGridTableController::SetFocusedRecord(Value);
    return;
  }
  if (Value == newItemRow) {
    // The data controller leaves its focused row as the new-item row takes it.
    dc->SetNewItemRowFocused(true);
    return;
  }
  if (newItemRow->IsFocused()) {
    // Leaving the new-item row may rebuild the rows: find the target again.
    int recordIndex = Value ? Value->RecordIndex() : -1;
    dc->SetNewItemRowFocused(false);
    Value = recordIndex == -1 ? nullptr : data->GetRecordByRecordIndex(recordIndex);
  }
  TkxCustomGridTableController::SetFocusedRecord(Value);
}

// Home and End are claimed only when no cell could use them: cell selection is off, nothing is
// focused, or the focused record has no cells.
bool TkxGridTableController::IsKeyForController(WORD Key) {
  if (TkxCustomGridTableController::IsKeyForController(Key)) return true;
  if (Key == VK_UP || Key == VK_DOWN) return true;
  if (Key == VK_HOME || Key == VK_END) {
    TkxCustomGridRecord* focused = GetFocusedRecord();
    return !GridView()->GetOptionsSelection()->CellSelect() || !focused || !focused->GetHasCells();
  }
  return false;
}

void TkxGridTableController::ScrollPageDown() {
  TkxGridViewData* data = GridView()->GetViewData();
  if (!data || !data->IsRecordIndexValid(TopRecordIndex())) return;
  // The last visible record becomes the top one, so one record stays in view.
  SetTopRecordIndexChecked(TopRecordIndex() + std::max(GetVisibleRecordCount() - 1, 1));
}

// The records above may differ in height, so the page is measured backward from the top record
// instead of reusing the visible count. At index 0 only grid mode goes on, since the data may
// continue before the buffer.
void TkxGridTableController::ScrollPageUp() {
  TkxGridViewData* data = GridView()->GetViewData();
  const int top = TopRecordIndex();
  if (!data || !data->IsRecordIndexValid(top)) return;
  TkxCustomDataController* dc = GridView()->DataController();
  const bool gridMode = dc && dc->IsGridMode();
  const int visible = GetVisibleRecordCount();
  int count;
  if (top > 0) {
    count = GetPageRecordCount(top, false);
    // The buffer's first records are not the data's first: a whole page back.
    if (gridMode && count == top + 1 && count < visible) count = visible;
  } else {
    if (!gridMode) return;
    count = visible;
  }
  count = std::max(count, 1);
  // The top record becomes the last visible one.
  const int newTop = count == 1 ? top - 1 : top - count + 1;
  if (gridMode || count == 1)
    SetTopRecordIndexChecked(newTop);
  else
    SetTopRecordIndex(newTop);
}

// The base's answer comes first, and the side margins count only inside the data area. Where the
// area is so narrow that the margins overlap, the left one wins.
TkxScrollDirection TkxGridTableController::GetDragScrollDirection(int X, int Y) {
  TkxScrollDirection direction = TkxCustomGridTableController::GetDragScrollDirection(X, Y);
  if (direction != kxsdNone) return direction;
  const TRect area = GetDataAreaBounds();
  if (!area.Contains(TPoint(X, Y))) return kxsdNone;
  if (X < area.Left + DragScrollMargin) return kxsdLeft;
  if (X >= area.Right - DragScrollMargin) return kxsdRight;
  return kxsdNone;
}

TkxCustomGridDragOpenInfo* TkxGridTableController::GetDragOpenInfo(TkxCustomGridHitTest* AHitTest) {
  if (TkxCustomGridDragOpenInfo* info = TkxCustomGridTableController::GetDragOpenInfo(AHitTest))
    return info;
  auto* tab = dynamic_cast<TkxGridDetailsSiteTabHitTest*>(AHitTest);
  auto* row = tab ? dynamic_cast<TkxGridMasterDataRow*>(GetFocusedRecord()) : nullptr;
  return row ? Create<TkxGridDragOpenInfoMasterDataRowTab>(tab->Level, row) : nullptr;
}

// Brings the focused record into view first, then scrolls sideways just far enough for the column.
// A column without a header cell in the view is ignored.
void TkxGridTableController::MakeItemVisible(TkxCustomGridTableItem* AItem) {
  auto* column = dynamic_cast<TkxGridColumn*>(AItem);
  TkxGridTableViewInfo* viewInfo = TableViewInfoOf(this);
  TkxGridHeaderViewInfo* header = viewInfo ? viewInfo->Header() : nullptr;
  if (!column || !header || !header->FindItem(column)) return;
  {
    TkxGridViewGuard guard(GridView(), column);
    MakeFocusedRecordVisible();
    if (!guard.Alive()) return;
  }
  if (!column->CanScroll()) return;
  // Making the record visible may have laid the view out anew.
  viewInfo = TableViewInfoOf(this);
  header = viewInfo ? viewInfo->Header() : nullptr;
  TkxGridColumnHeaderViewInfo* cell = header ? header->FindItem(column) : nullptr;
  if (!cell) return;
  const TRect area = GetDataAreaBounds();
  int left = cell->Bounds.Left;
  const int width = cell->Bounds.Width();
  // Scrolls right only by the part that sticks out. In an area from 0 to 300, a cell at 280 with
  // width 50 overflows by 30, so the offset grows by 30 and the cell is then taken to start at
  // 250.
  if (width < area.Width() && left + width > area.Right) {
    const int overflow = left + width - area.Right;
    TkxGridViewGuard guard(GridView());
    SetLeftPos(leftPos_ + overflow);
    if (!guard.Alive()) return;
    left -= overflow;
  }
  // A column wider than the area cannot fit, so its left edge is aligned with the area's and its
  // beginning is shown.
  if (left < area.Left || width > area.Width()) SetLeftPos(leftPos_ + left - area.Left);
}

// The new-item row does not scroll with the records, so the only thing to bring into view is the
// master grid's record that holds this view.
void TkxGridTableController::MakeRecordVisible(TkxCustomGridRecord* ARecord) {
  if (ARecord && ARecord->IsNewItemRecord())
    GridView()->MakeMasterGridRecordVisible();
  else
    TkxCustomGridTableController::MakeRecordVisible(ARecord);
}

// Columns left of the sized one keep their widths and those to its right may give way. Sizing
// index 2 of five fixes 0, 1 and 2. When the last visible column is sized nothing lies to its
// right, so only that column is fixed.
bool TkxGridTableController::IsColumnFixedDuringHorzSizing(TkxGridColumn* AColumn) {
  TkxCustomGridTableItem* sized = ItemBeingSized();
  if (!sized || !AColumn) return false;
  if (AColumn == sized) return true;
  TkxGridTableView* view = GridView();
  int sizedIndex = view->IndexOfVisibleItem(sized);
  if (sizedIndex == view->GetVisibleItemCount() - 1) return false;
  int index = view->IndexOfVisibleItem(AColumn);
  return index != -1 && index < sizedIndex;
}

void TkxGridTableController::LeftPosChanged() { GridView()->LayoutChanged(); }

// True when the view is scrolled to its end, the last row is an expanded master row, and its
// active detail does not show all of its own data. The detail's controller answers for itself, so
// nested levels are covered too.
bool TkxGridTableController::IsLastMasterRowDetailPartlyVisible(bool AIncludeSingleRow) {
  TkxGridTableView* view = GridView();
  if (!view->IsMaster()) return false;
  const int visible = GetVisibleRecordCount();
  // A single visible row counts only when the caller asks for it.
  if (visible <= 1 && !AIncludeSingleRow) return false;
  // Scrolled to the end.
  if (TkxCustomGridTableController::GetScrollBarRecordCount() - visible != TopRecordIndex())
    return false;
  TkxGridViewData* data = view->GetViewData();
  auto* row =
      data ? dynamic_cast<TkxGridMasterDataRow*>(data->GetRecordByIndex(data->RecordCount() - 1))
           : nullptr;
  // Existence is checked before the detail is fetched, because fetching it would create it, and a
  // mere visibility question must not do that.
  if (!row || !row->Expanded() || !row->ActiveDetailGridViewExists()) return false;
  TkxCustomGridView* detail = row->ActiveDetailGridView();
  auto* detailController =
      detail ? dynamic_cast<TkxCustomGridController*>(detail->Controller()) : nullptr;
  return detailController && !detailController->IsDataFullyVisible(true);
}

TkxGridColumn* TkxGridTableController::GetFocusedColumn() const {
  return dynamic_cast<TkxGridColumn*>(FocusedItem());
}

// Null is allowed and clears the focus. An editor open on another column is closed before the
// focus moves, while one on the same column stays open.
void TkxGridTableController::SetFocusedColumn(TkxGridColumn* Value) {
  if (Value && !Value->CanFocus()) return;
  if (IsEditing() && EditingController()->EditingItem() != Value)
    EditingController()->SetEditingItem(nullptr);
  SetFocusedItem(Value);
}

// The flag is set before anything else runs, so a nested call with the same value returns at once.
// The mode can be on without a form.
void TkxGridTableController::SetCustomization(bool Value) {
  if (customization_ == Value) return;
  customization_ = Value;
  if (Value) {
    if (TkxGridTableCustomizationFormClass formClass = GetCustomizationFormClass())
      customizationForm_ = formClass->CreateForController(this);
    if (customizationForm_) {
      PlaceCustomizationForm();
      customizationForm_->Show();
    }
  } else if (TForm* form = customizationForm_) {
    // The field is cleared before the form is freed, so code that runs during its destruction does
    // not find a dying form here.
    customizationForm_ = nullptr;
    // A form closing by itself switches the customization off as it goes.
    if (!form->ComponentState().Contains(csDestroying)) form->Free();
  }
  TkxGridViewGuard guard(GridView());
  if (TkxCustomGrid* grid = GridView()->Grid()) grid->SendNotifications(gnkCustomization, this);
  if (guard.Alive()) GridView()->DoCustomization();
}

// Remembered bounds take precedence over the default place. With neither bounds nor a site the
// form keeps its own position.
void TkxGridTableController::PlaceCustomizationForm() {
  TRect bounds = customizationFormBounds_;
  TkxControl* site = Site();
  if (bounds.IsEmpty() && site) {
    // Left of and above the bottom-right corner of the site, but not above
    // the header's bottom edge.
    const TPoint corner = site->ClientToScreen(TPoint(site->ClientWidth(), site->ClientHeight()));
    bounds = TRect(corner.X - CustomizationFormDefaultWidth,
                   corner.Y - CustomizationFormDefaultHeight, corner.X, corner.Y);
    TkxGridTableViewInfo* viewInfo = TableViewInfoOf(this);
    if (TkxGridHeaderViewInfo* header = viewInfo ? viewInfo->Header() : nullptr) {
      const int headerBottom = site->ClientToScreen(TPoint(0, header->Bounds.Bottom)).Y;
      // The form moves down as a whole and keeps its size. A top at 80 under a header ending at
      // 120 shifts it by 40, even if its bottom then passes the site's edge.
      if (bounds.Top < headerBottom) OffsetRect(bounds, 0, headerBottom - bounds.Top);
    }
  }
  if (!bounds.IsEmpty()) customizationForm_->SetBoundsRect(bounds);
}

TClass TkxGridTableController::GetFilterPopupClass() { return &TkxGridFilterPopup::StaticClass(); }

// Made on first use, then reused until the destructor frees it.
TObject* TkxGridTableController::GetFilterPopup() {
  // The drop-down serves this view, so it is made through its own virtual
  // constructor that takes the view; another class is simply instantiated.
  if (!filterPopup_) {
    TClass popupClass = GetFilterPopupClass();
    if (auto filterPopupClass = dynamic_cast<TkxGridFilterPopupClass>(popupClass))
      filterPopup_ = filterPopupClass->Create(GridView());
    else if (popupClass)
      filterPopup_ = popupClass->NewInstance();
  }
  return filterPopup_;
}

// Gives 0 while there are no rows to measure, which makes CheckLeftPos return 0 for every request.
int TkxGridTableController::GetDataWidth() {
  TkxGridTableViewInfo* viewInfo = TableViewInfoOf(this);
  TkxGridRowsViewInfo* rows = viewInfo ? viewInfo->RowsViewInfo() : nullptr;
  return rows ? rows->GetColumnsWidth() : 0;
}

TRect TkxGridTableController::GetDataAreaBounds() {
  TRect bounds;
  if (TkxGridTableViewInfo* viewInfo = TableViewInfoOf(this))
    viewInfo->GetHorzScrollAreaBounds(bounds);
  return bounds;
}

// The zero limit is applied last, because the maximum is negative when the data is narrower than
// the client. With data 500 and client 300 wide, 250 becomes 200; with data 200 wide the maximum
// is -100 and the result is 0.
int TkxGridTableController::CheckLeftPos(int Value) {
  TkxGridTableViewInfo* viewInfo = TableViewInfoOf(this);
  const int max = GetDataWidth() - (viewInfo ? viewInfo->GetClientWidth() : 0);
  return std::max(std::min(Value, max), 0);
}

// Requests are clamped and an unchanged position does nothing, so callers may pass values out of
// range. The view's notification comes last because a handler may free the view; callers that go
// on using it afterwards hold a guard.
void TkxGridTableController::SetLeftPos(int Value) {
  Value = CheckLeftPos(Value);
  if (leftPos_ == Value) return;
  // The content moves against the position: going from 30 to 50 gives -20, which shifts the
  // columns 20 pixels to the left.
  const int delta = leftPos_ - Value;
  leftPos_ = Value;
  TkxGridTableView* view = GridView();
  if (view->CanOffsetHorz()) {
    // The painted columns move; nothing is laid out anew.
    view->Offset(0, delta, 0);
    UpdateScrollBars();
  } else {
    LeftPosChanged();
  }
  view->DoLeftPosChanged();
}

// Both headers are repainted, the old one to look released and the new one to look pressed. The
// field changes first, so the repaint sees the new state.
void TkxGridTableController::SetPressedColumn(TkxGridColumn* Value) {
  if (pressedColumn_ == Value) return;
  TkxGridColumn* prev = pressedColumn_;
  pressedColumn_ = Value;
  InvalidateColumnHeaders(prev);
  InvalidateColumnHeaders(Value);
}

// The fields are cleared directly, without SetPressedColumn, so no header is looked up for a
// column that is on its way out.
void TkxGridTableController::ColumnRemoved(TkxCustomGridTableItem* AColumn) {
  if (pressedColumn_ == AColumn) pressedColumn_ = nullptr;
  if (movingColumn_ == AColumn) movingColumn_ = nullptr;
  if (sizingColumn_ == AColumn) sizingColumn_ = nullptr;
}

void TkxGridTableController::InvalidateColumnHeaders(TkxGridColumn* AColumn) {
  TkxGridTableViewInfo* viewInfo = TableViewInfoOf(this);
  if (!AColumn || !viewInfo) return;
  // A grouped column may show a header in the group-by box and in the header band at once, so both
  // are searched. Either container may be absent.
  for (TkxGridColumnContainerViewInfo* container :
       {static_cast<TkxGridColumnContainerViewInfo*>(viewInfo->GroupByBox()),
        static_cast<TkxGridColumnContainerViewInfo*>(viewInfo->Header())})
    if (TkxGridColumnHeaderViewInfo* cell = container ? container->FindItem(AColumn) : nullptr)
      cell->Invalidate();
}

// The timer exists exactly while a direction is set. Asking for the same direction again keeps the
// running timer; restarting it on each mouse move would keep putting off the next tick.
void TkxGridTableController::SetDragScrollDirection(TkxScrollDirection Value) {
  if (dragScrollDirection_ == Value) return;
  FreeAndNil(dragScrollTimer_);
  dragScrollDirection_ = Value;
  if (Value == kxsdNone) return;
  dragScrollTimer_ = Create<TTimer>(nullptr);
  dragScrollTimer_->SetInterval(DragScrollInterval);
  dragScrollTimer_->OnTimer = TNotifyEvent(this, &TkxGridTableController::DragScrollTimerHandler);
}

// To the right, a trial step is clamped: at the limit it comes back as the current position, and
// no scrolling is possible.
bool TkxGridTableController::CanDragScroll(TkxScrollDirection ADirection) {
  switch (ADirection) {
    case kxsdLeft:
      return leftPos_ > 0;
    case kxsdRight:
      return CheckLeftPos(leftPos_ + HorzScrollStep) > leftPos_;
    case kxsdUp:
      return TopRecordIndex() > 0;
    case kxsdDown:
      return TopRecordIndex() + 1 <= GetMaxTopRecordIndex();
    default:
      return false;
  }
}

void TkxGridTableController::DragScrollTimerHandler(TObject*) {
  // At the limit the tick does nothing but the timer keeps running, so scrolling goes on by itself
  // if room appears.
  if (!CanDragScroll(dragScrollDirection_)) return;
  TkxGridViewGuard guard(GridView());
  TkxControl* site = Site();
  auto* object = dynamic_cast<TkxGridDragAndDropObject*>(GetDragAndDropObject());
  // The drag image is hidden while the content moves and shown again only after the site has
  // repainted, otherwise the scroll would leave traces of it.
  if (object) object->HideDragImage();
  switch (dragScrollDirection_) {
    case kxsdLeft:
      SetLeftPos(leftPos_ - HorzScrollStep);
      break;
    case kxsdRight:
      SetLeftPos(leftPos_ + HorzScrollStep);
      break;
    case kxsdUp:
      ScrollRecords(false, 1);
      break;
    case kxsdDown:
      ScrollRecords(true, 1);
      break;
    case kxsdNone:
      break;
  }
  if (!guard.Alive()) return;
  if (site) site->Update();
  if (object) object->ShowDragImage();
  // The drag object sees the mouse over what now lies under it.
  if (site) site->PostMouseMove();
}

// ---------------------------------------------------------------------------
// View data and rows

TkxGridTableView* TkxGridViewData::GridView() const {
  return static_cast<TkxGridTableView*>(TkxCustomGridTableViewData::GridView());
}

TkxCustomGridRecordClass TkxGridViewData::GetRecordClass(const TkxRowInfo& ARecordInfo) {
  TkxCustomDataController* dc = GridView()->DataController();
  // Levels below the number of grouping items are group rows. With two grouping items, levels 0
  // and 1 are groups and level 2 holds the data, as master rows or plain rows depending on the
  // view.
  if (dc && ARecordInfo.Level < dc->GetGroupingItemCount()) return &TkxGridGroupRow::StaticClass();
  if (GridView()->IsMaster()) return &TkxGridMasterDataRow::StaticClass();
  return &TkxGridDataRow::StaticClass();
}

TkxCustomGridRecordClass TkxGridViewData::GetNewItemRecordClass() {
  return &TkxGridNewItemRow::StaticClass();
}

bool TkxGridViewData::HasNewItemRecord() {
  TkxGridTableOptionsView* options = GridView()->GetOptionsView();
  return options && options->NewItemRow();
}

TkxGridTableView* TkxCustomGridRow::GridView() const {
  return static_cast<TkxGridTableView*>(TkxCustomGridRecord::GridView());
}

void TkxGridGroupRow::DoCollapse(bool ARecurse) {
  DataController()->Groups()->ChangeExpanding(Index(), false, ARecurse);
}

void TkxGridGroupRow::DoExpand(bool ARecurse) {
  DataController()->Groups()->ChangeExpanding(Index(), true, ARecurse);
}

bool TkxGridGroupRow::GetIsParent() { return Level() < DataController()->GetGroupingItemCount(); }

// Builds a text such as "City : Rome (3)" from the item's caption, the group's value and the
// summary. The value goes into a local first, and the summary is added only when it is not empty.
void TkxGridGroupRow::GetDisplayCaption(AnsiString& AText) {
  TkxCustomDataController* dc = DataController();
  int itemIndex = dc->GetGroupingItemIndex(Level());
  AnsiString value;
  // The display text handler and the summaries' text handlers may free the
  // view, and this row with it.
  TkxGridViewGuard guard(GridView());
  GetDisplayText(itemIndex, value);
  if (!guard.EndIfGone()) return;
  AText = GridView()->GetItem(itemIndex)->Caption() + " : " + value;
  AnsiString summary = dc->Summary()->GetGroupSummaryText(Index());
  if (!guard.EndIfGone()) return;
  if (!summary.empty()) AText += " " + summary;
}

bool TkxGridMasterDataRow::GetExpanded() {
  return DataController()->GetDetailExpanding(RecordIndex());
}

bool TkxGridMasterDataRow::HasChildren() {
  TkxGridLevel* level = GridView()->Level();
  if (!level) return false;
  // The position of a level among its siblings serves as the relation index. The first one with
  // records settles the answer.
  for (int i = 0; i < level->Count(); ++i)
    if (DataController()->HasDetailRecords(RecordIndex(), i)) return true;
  return false;
}

// An expanded row stays expandable even when its details are empty, otherwise it could not be
// collapsed again.
bool TkxGridMasterDataRow::GetExpandable() {
  return GridView()->GetOptionsView()->ExpandButtonsForEmptyDetails() || HasChildren() ||
         GetExpanded();
}

bool TkxGridMasterDataRow::ExpandsOnDblClick() {
  return GetExpandable() && GridView()->GetOptionsBehavior()->ExpandMasterRowOnDblClick();
}

// Inner details are collapsed first, while this row is still open. Fetching a detail and
// collapsing it can both run handlers, so the guard is checked after each.
void TkxGridMasterDataRow::DoCollapse(bool ARecurse) {
  TkxGridViewGuard guard(GridView());
  if (ARecurse && GetExpanded())
    for (int i = 0; i < DetailGridViewCount(); ++i) {
      auto* detail = dynamic_cast<TkxCustomGridTableView*>(DetailGridViews(i));
      if (!guard.Alive()) return;
      if (detail) detail->GetViewData()->Collapse(true);
      if (!guard.Alive()) return;
    }
  DataController()->ChangeDetailExpanding(RecordIndex(), false);
}

// The record index and the view data are taken before the change, as they must serve even if this
// row does not survive it. Nothing follows when the data controller refuses to expand.
void TkxGridMasterDataRow::DoExpand(bool ARecurse) {
  int recordIndex = RecordIndex();
  TkxCustomGridTableViewData* data = ViewData();
  TkxGridViewGuard view(GridView());
  if (!DataController()->ChangeDetailExpanding(recordIndex, true) || !view.Alive()) return;
  // Expanding made the rows anew: this object may be gone.
  TkxCustomGridRecord* self = data->GetRecordByRecordIndex(recordIndex);
  // The pointers are only compared, so a destroyed row is not touched. If another row now stands
  // for the record, the expansion is passed on to it with the same recursion flag.
  if (self != this) {
    if (self) self->Expand(ARecurse);
    return;
  }
  if (!ARecurse || !GetExpanded()) return;
  TkxGridViewGuard guard(GridView());
  for (int i = 0; i < DetailGridViewCount(); ++i) {
    auto* detail = dynamic_cast<TkxCustomGridTableView*>(DetailGridViews(i));
    if (!guard.Alive()) return;
    if (detail) detail->GetViewData()->Expand(true);
    if (!guard.Alive()) return;
  }
}

// Finds where the focus lands when it moves from this row into its detail. Forward, that is the
// detail's new-item row if there is one, else its first record. Null means the row is collapsed or
// its detail is no table view.
TkxCustomGridRecord* TkxGridMasterDataRow::GetDetailFocusTarget(bool AForward) {
  auto* detail = dynamic_cast<TkxCustomGridTableView*>(ActiveDetailGridView());
  if (!GetExpanded() || !detail) return nullptr;
  TkxCustomGridTableViewData* data = detail->GetViewData();
  TkxCustomGridTableController* c = detail->GetController();
  if (AForward) {
    if (TkxCustomGridRecord* newItemRow = data->NewItemRecord()) return newItemRow;
    return c->FindNextRecord(nullptr, true);
  }
  // Backward, the search goes down through the last records as deep as their open details reach,
  // so the focus lands on the lowest one on screen. The new-item row is used only when the detail
  // has no records.
  if (TkxCustomGridRecord* last = c->FindNextRecord(nullptr, false)) {
    TkxCustomGridRecord* inner = last->GetDetailFocusTarget(false);
    return inner ? inner : last;
  }
  return data->NewItemRecord();
}

// Reading may also correct: when the stored index points at a hidden level, the view's default
// index is stored in its place and returned. The correction is skipped while the view is being
// destroyed. A result of -1 means no active detail.
int TkxGridMasterDataRow::ActiveDetailIndex() {
  TkxCustomDataController* dc = DataController();
  int index = dc->GetDetailActiveRelationIndex(RecordIndex());
  TkxGridTableView* view = GridView();
  TkxGridLevel* level = view->Level();
  if (index != -1 && !view->IsDestroying() && level && index < level->Count() &&
      !level->Items(index)->Visible()) {
    view->BeginUpdate();
    TkxFinally end([view] { view->EndUpdate(); });
    index = view->GetDefaultActiveRelationIndex();
    dc->ChangeDetailActiveRelationIndex(RecordIndex(), index);
  }
  return index;
}

void TkxGridMasterDataRow::SetActiveDetailIndex(int Value) {
  TkxGridTableView* view = GridView();
  // The new detail is made and laid out (its level's OnGetGridView and the
  // view's layout handlers run): a handler may free the view, this row with
  // it, or the grid.
  TkxGridViewGuard guard(view);
  // Reading the current index can itself change it, so the guard is checked even before the real
  // change.
  if (ActiveDetailIndex() == Value || !guard.Alive()) return;
  DataController()->ChangeDetailActiveRelationIndex(RecordIndex(), Value);
  if (!guard.Alive()) return;
  TkxGridLevel* level = view->Level();
  // The grid is told only when the index names an existing level; other values, such as -1, are
  // stored without the event.
  if (TkxCustomGrid* grid = view->Grid(); grid && level && Value >= 0 && Value < level->Count())
    grid->DoActiveTabChanged(level->Items(Value));
}

TkxGridLevel* TkxGridMasterDataRow::ActiveDetailLevel() {
  int index = ActiveDetailIndex();
  TkxGridLevel* level = GridView()->Level();
  return level && index >= 0 && index < level->Count() ? level->Items(index) : nullptr;
}

// Creates the active detail if it does not exist yet. Use ActiveDetailGridViewExists to ask
// without creating it.
TkxCustomGridView* TkxGridMasterDataRow::ActiveDetailGridView() {
  int index = ActiveDetailIndex();
  return index == -1 ? nullptr : DetailGridViews(index);
}

bool TkxGridMasterDataRow::ActiveDetailGridViewExists() {
  int index = ActiveDetailIndex();
  return index != -1 && DataController()->IsDetailCreated(RecordIndex(), index);
}

TkxCustomGridView* TkxGridMasterDataRow::DetailGridViews(int AIndex) {
  // Making the detail runs its level's OnGetGridView: a handler that frees
  // this view (this row with it) ends the layout or paint under way, and
  // leaves nothing to answer with otherwise.
  TkxGridViewGuard guard(GridView());
  TObject* link = DataController()->GetDetailLinkObject(RecordIndex(), AIndex);
  if (!guard.EndIfGone()) return nullptr;
  return dynamic_cast<TkxCustomGridView*>(link);
}

int TkxGridMasterDataRow::DetailGridViewCount() {
  TkxCustomDataRelationList* relations = DataController()->GetRelations();
  return relations ? relations->Count() : 0;
}

// Tabs of the same level appear under many master rows, so the level alone does not identify the
// target. The row must match too.
bool TkxGridDragOpenInfoMasterDataRowTab::IsSameTarget(TkxCustomGridDragOpenInfo* Other) {
  auto* other = dynamic_cast<TkxGridDragOpenInfoMasterDataRowTab*>(Other);
  return TkxGridDragOpenInfoTab::IsSameTarget(Other) && other && other->gridRow_ == gridRow_;
}

void TkxGridDragOpenInfoMasterDataRowTab::RunDragOpen() {
  // The row may have gone between the start of the hover and the opening, so its pointer is used
  // only while rowAlive_ holds.
  if (rowAlive_) gridRow_->SetActiveDetailIndex(Level()->Index());
}

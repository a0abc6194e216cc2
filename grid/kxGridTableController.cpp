// The table controller, the hit tests of the table's parts, and the view data
// with its rows.
#include <algorithm>

#include "kxFinally.h"
#include "kxGridLevel.h"
#include "kxGridTableView.h"

// ---------------------------------------------------------------------------
// Hit tests

TkxDragAndDropObjectClass TkxGridColumnHeaderHitTest::DragAndDropObjectClass() {
  auto* view = dynamic_cast<TkxGridTableView*>(GridView);
  TkxGridTableController* c = view ? view->GetController() : nullptr;
  return c && Column && Column->CanMove() ? c->GetColumnHeaderMovingObjectClass() : nullptr;
}

// ---------------------------------------------------------------------------
// The table controller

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

void TkxGridTableController::InitScrollBarsParameters() {
  // Both bars need the layout's data width and visible records; the layout
  // sets them as it calculates.
}

bool TkxGridTableController::IsDataFullyVisible() {
  return TkxCustomGridTableController::IsDataFullyVisible() &&
         !(GridView()->IsMaster() && IsLastMasterRowDetailPartlyVisible(false));
}

void TkxGridTableController::Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode,
                                    int& AScrollPos) {
  if (AScrollBarKind == sbHorizontal) {
    switch (AScrollCode) {
      case scLineUp:
        SetLeftPos(leftPos_ - 10);
        break;
      case scLineDown:
        SetLeftPos(leftPos_ + 10);
        break;
      case scTrack:
        SetLeftPos(AScrollPos);
        break;
      default:
        break;
    }
    AScrollPos = leftPos_;
    return;
  }
  switch (AScrollCode) {
    case scLineUp:
      ScrollRecords(false, 1);
      break;
    case scLineDown:
      ScrollRecords(true, 1);
      break;
    case scPageUp:
      ScrollPageUp();
      break;
    case scPageDown:
      ScrollPageDown();
      break;
    case scTrack:
      if (!GridView()->DataController()->IsGridMode()) SetScrollBarPosition(AScrollPos);
      break;
    case scPosition:
      if (GridView()->DataController()->IsGridMode()) SetScrollBarPosition(AScrollPos);
      break;
    default:
      break;
  }
  AScrollPos = GetScrollBarPosition();
}

void TkxGridTableController::EndDragAndDrop(bool Accepted) {
  SetDragScrollDirection(kxsdNone);
  SetPressedColumn(nullptr);
  TkxCustomGridTableController::EndDragAndDrop(Accepted);
}

void TkxGridTableController::DoKeyDown(WORD& Key, TShiftState Shift) {
  TkxGridTableView* view = GridView();
  TkxGridViewData* data = view->GetViewData();
  TkxCustomDataController* dc = view->DataController();
  TkxCustomGridRecord* newItemRow = data ? data->NewItemRecord() : nullptr;
  bool newItemRowFocused = newItemRow && newItemRow->IsFocused();
  TkxCustomGridRecord* focused = GetFocusedRecord();
  bool cellsFocusable =
      focused && focused->GetHasCells() && view->GetOptionsSelection()->CellSelect();
  auto focusRecord = [this](TkxCustomGridRecord* ARecord) {
    if (!ARecord) return false;
    if (ARecord->IsNewItemRecord()) {
      SetFocusedRecord(ARecord);
      return true;
    }
    return FocusRecord(ARecord->Index(), true);
  };
  auto isFirst = [&] {
    return dc && dc->IsGridMode() ? dc->IsBOF() : !FindNextRecord(focused, false);
  };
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
      if (newItemRowFocused || (newItemRow && isFirst())) {
        if (!newItemRowFocused) SetFocusedRecord(newItemRow);
        Key = 0;
        return;
      }
      break;
    case VK_NEXT:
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
      bool forward = Key == VK_HOME;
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
      SetLeftPos(leftPos_ + (Key == VK_RIGHT ? 10 : -10));
      Key = 0;
      break;
    case VK_UP:
      if (newItemRow && !newItemRowFocused && isFirst())
        SetFocusedRecord(newItemRow);
      else if (!newItemRowFocused)
        focusRecord(FindNextRecord(focused, false));
      Key = 0;
      break;
    case VK_DOWN:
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

void TkxGridTableController::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TkxCustomGridTableController::MouseUp(Button, Shift, X, Y);
  TkxGridColumn* column = pressedColumn_;
  SetPressedColumn(nullptr);
  TkxControl* site = Site();
  if (column && (!site || site->IsPointNearMouseDown(X, Y)) && column->CanSort())
    ColumnHeaderClick(column, Shift);
}

void TkxGridTableController::ColumnHeaderClick(TkxGridColumn* AColumn, TShiftState AShift) {
  TkxGridTableView* view = GridView();
  {
    view->BeginUpdate();
    BeginHourglassCursor();
    TkxFinally end([view] {
      EndHourglassCursor();
      view->EndUpdate();
    });
    if (AShift.Contains(ssCtrl)) {
      AColumn->SetSortOrder(soNone);
    } else {
      TkxDataSortOrder order = AColumn->SortOrder();
      if (!AShift.Contains(ssShift) && AColumn->GroupIndex() == -1)
        view->DataController()->ClearSorting(true);
      AColumn->SetSortOrder(order == soAscending ? soDescending : soAscending);
    }
  }
  if (TkxCustomGridRecord* focused = GetFocusedRecord()) MakeRecordVisible(focused);
  DesignerModified();
}

bool TkxGridTableController::CanAppend() {
  TkxGridViewData* data = GridView()->GetViewData();
  return TkxCustomGridTableController::CanAppend() && !(data && data->NewItemRecord());
}

bool TkxGridTableController::CanDelete(bool ACheckOptions) {
  TkxGridViewData* data = GridView()->GetViewData();
  TkxCustomGridRecord* newItemRow = data ? data->NewItemRecord() : nullptr;
  return TkxCustomGridTableController::CanDelete(ACheckOptions) &&
         !(newItemRow && newItemRow->IsFocused());
}

void TkxGridTableController::CheckTopRecordIndex() {
  TkxCustomGridTableController::CheckTopRecordIndex();
  SetLeftPos(leftPos_);
}

TkxCustomGridRecord* TkxGridTableController::GetFocusedRecord() {
  if (TkxCustomGridRecord* record = TkxCustomGridTableController::GetFocusedRecord()) return record;
  TkxGridViewData* data = GridView()->GetViewData();
  TkxCustomDataController* dc = GridView()->DataController();
  TkxCustomGridRecord* newItemRow = data ? data->NewItemRecord() : nullptr;
  return newItemRow && dc && dc->NewItemRowFocused() ? newItemRow : nullptr;
}

int TkxGridTableController::GetMaxTopRecordIndex() {
  int max = TkxCustomGridTableController::GetMaxTopRecordIndex();
  return IsLastMasterRowDetailPartlyVisible(false) ? TopRecordIndex() + 1 : max;
}

int TkxGridTableController::GetScrollBarRecordCount() {
  return TkxCustomGridTableController::GetScrollBarRecordCount() +
         (IsLastMasterRowDetailPartlyVisible(false) ? 1 : 0);
}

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

bool TkxGridTableController::IsKeyForController(WORD Key) {
  if (TkxCustomGridTableController::IsKeyForController(Key)) return true;
  if (Key == VK_UP || Key == VK_DOWN) return true;
  if (Key == VK_HOME || Key == VK_END) {
    TkxCustomGridRecord* focused = GetFocusedRecord();
    return !GridView()->GetOptionsSelection()->CellSelect() || !focused || !focused->GetHasCells();
  }
  return false;
}

void TkxGridTableController::ScrollPageDown() { TkxCustomGridTableController::ScrollPageDown(); }

void TkxGridTableController::ScrollPageUp() { TkxCustomGridTableController::ScrollPageUp(); }

TkxScrollDirection TkxGridTableController::GetDragScrollDirection(int X, int Y) {
  return TkxCustomGridTableController::GetDragScrollDirection(X, Y);
}

TkxCustomGridDragOpenInfo* TkxGridTableController::GetDragOpenInfo(TkxCustomGridHitTest* AHitTest) {
  if (TkxCustomGridDragOpenInfo* info = TkxCustomGridTableController::GetDragOpenInfo(AHitTest))
    return info;
  auto* tab = dynamic_cast<TkxGridDetailsSiteTabHitTest*>(AHitTest);
  auto* row = tab ? dynamic_cast<TkxGridMasterDataRow*>(GetFocusedRecord()) : nullptr;
  return row ? Create<TkxGridDragOpenInfoMasterDataRowTab>(tab->Level, row) : nullptr;
}

void TkxGridTableController::MakeItemVisible(TkxCustomGridTableItem* AItem) {
  // Scrolling a column into view needs its header's bounds; the focused
  // record comes first in any case.
  (void)AItem;
  if (TkxCustomGridRecord* record = GetFocusedRecord()) MakeRecordVisible(record);
}

void TkxGridTableController::MakeRecordVisible(TkxCustomGridRecord* ARecord) {
  if (ARecord && ARecord->IsNewItemRecord())
    GridView()->MakeMasterGridRecordVisible();
  else
    TkxCustomGridTableController::MakeRecordVisible(ARecord);
}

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

bool TkxGridTableController::IsLastMasterRowDetailPartlyVisible(bool AIncludeSingleRow) {
  // Telling needs the layout of the last master row's detail; a view that
  // is not a master has none.
  (void)AIncludeSingleRow;
  return false;
}

TkxGridColumn* TkxGridTableController::GetFocusedColumn() const {
  return dynamic_cast<TkxGridColumn*>(FocusedItem());
}

void TkxGridTableController::SetFocusedColumn(TkxGridColumn* Value) {
  if (Value && !Value->CanFocus()) return;
  if (IsEditing() && EditingController()->EditingItem() != Value)
    EditingController()->SetEditingItem(nullptr);
  SetFocusedItem(Value);
}

void TkxGridTableController::SetCustomization(bool Value) {
  if (customization_ == Value) return;
  customization_ = Value;
  if (!Value) FreeAndNil(customizationForm_);
  if (TkxCustomGrid* grid = GridView()->Grid()) grid->SendNotifications(gnkCustomization, this);
  GridView()->DoCustomization();
}

TObject* TkxGridTableController::GetFilterPopup() {
  if (!filterPopup_)
    if (TClass popupClass = GetFilterPopupClass()) filterPopup_ = popupClass->NewInstance();
  return filterPopup_;
}

void TkxGridTableController::SetLeftPos(int Value) {
  if (Value < 0) Value = 0;
  if (leftPos_ == Value) return;
  leftPos_ = Value;
  // Moving the painted columns needs the layout's help; relayouting is
  // always right.
  LeftPosChanged();
  GridView()->DoLeftPosChanged();
}

void TkxGridTableController::SetPressedColumn(TkxGridColumn* Value) {
  if (pressedColumn_ == Value) return;
  pressedColumn_ = Value;
  GridView()->ViewChanged();
}

void TkxGridTableController::SetDragScrollDirection(TkxScrollDirection Value) {
  if (dragScrollDirection_ == Value) return;
  FreeAndNil(dragScrollTimer_);
  dragScrollDirection_ = Value;
  if (Value == kxsdNone) return;
  dragScrollTimer_ = Create<TTimer>(nullptr);
  dragScrollTimer_->SetInterval(35);
  dragScrollTimer_->OnTimer = TNotifyEvent(this, &TkxGridTableController::DragScrollTimerHandler);
}

void TkxGridTableController::DragScrollTimerHandler(TObject*) {
  switch (dragScrollDirection_) {
    case kxsdLeft:
      if (leftPos_ > 0) SetLeftPos(leftPos_ - 10);
      break;
    case kxsdRight:
      SetLeftPos(leftPos_ + 10);
      break;
    case kxsdUp:
      if (TopRecordIndex() > 0) ScrollRecords(false, 1);
      break;
    case kxsdDown:
      ScrollRecords(true, 1);
      break;
    case kxsdNone:
      break;
  }
}

// ---------------------------------------------------------------------------
// View data and rows

TkxGridTableView* TkxGridViewData::GridView() const {
  return static_cast<TkxGridTableView*>(TkxCustomGridTableViewData::GridView());
}

TkxCustomGridRecordClass TkxGridViewData::GetRecordClass(const TkxRowInfo& ARecordInfo) {
  TkxCustomDataController* dc = GridView()->DataController();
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

void TkxGridGroupRow::GetDisplayCaption(AnsiString& AText) {
  TkxCustomDataController* dc = DataController();
  int itemIndex = dc->GetGroupingItemIndex(Level());
  AnsiString value;
  GetDisplayText(itemIndex, value);
  AText = GridView()->GetItem(itemIndex)->Caption() + " : " + value;
  AnsiString summary = dc->Summary()->GetGroupSummaryText(Index());
  if (!summary.empty()) AText += " " + summary;
}

bool TkxGridMasterDataRow::GetExpanded() {
  return DataController()->GetDetailExpanding(RecordIndex());
}

bool TkxGridMasterDataRow::HasChildren() {
  TkxGridLevel* level = GridView()->Level();
  if (!level) return false;
  for (int i = 0; i < level->Count(); ++i)
    if (DataController()->HasDetailRecords(RecordIndex(), i)) return true;
  return false;
}

bool TkxGridMasterDataRow::GetExpandable() {
  return GridView()->GetOptionsView()->ExpandButtonsForEmptyDetails() || HasChildren() ||
         GetExpanded();
}

bool TkxGridMasterDataRow::ExpandsOnDblClick() {
  return GetExpandable() && GridView()->GetOptionsBehavior()->ExpandMasterRowOnDblClick();
}

void TkxGridMasterDataRow::DoCollapse(bool ARecurse) {
  if (ARecurse && GetExpanded())
    for (int i = 0; i < DetailGridViewCount(); ++i)
      if (auto* detail = dynamic_cast<TkxCustomGridTableView*>(DetailGridViews(i)))
        detail->GetViewData()->Collapse(true);
  DataController()->ChangeDetailExpanding(RecordIndex(), false);
}

void TkxGridMasterDataRow::DoExpand(bool ARecurse) {
  int recordIndex = RecordIndex();
  TkxCustomGridTableViewData* data = ViewData();
  if (!DataController()->ChangeDetailExpanding(recordIndex, true)) return;
  // Expanding made the rows anew: this object may be gone.
  TkxCustomGridRecord* self = data->GetRecordByRecordIndex(recordIndex);
  if (self != this) {
    if (self) self->Expand(ARecurse);
    return;
  }
  if (ARecurse && GetExpanded())
    for (int i = 0; i < DetailGridViewCount(); ++i)
      if (auto* detail = dynamic_cast<TkxCustomGridTableView*>(DetailGridViews(i)))
        detail->GetViewData()->Expand(true);
}

TkxCustomGridRecord* TkxGridMasterDataRow::GetDetailFocusTarget(bool AForward) {
  auto* detail = dynamic_cast<TkxCustomGridTableView*>(ActiveDetailGridView());
  if (!GetExpanded() || !detail) return nullptr;
  TkxCustomGridTableViewData* data = detail->GetViewData();
  TkxCustomGridTableController* c = detail->GetController();
  if (AForward) {
    if (TkxCustomGridRecord* newItemRow = data->NewItemRecord()) return newItemRow;
    return c->FindNextRecord(nullptr, true);
  }
  if (TkxCustomGridRecord* last = c->FindNextRecord(nullptr, false)) {
    TkxCustomGridRecord* inner = last->GetDetailFocusTarget(false);
    return inner ? inner : last;
  }
  return data->NewItemRecord();
}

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
  if (ActiveDetailIndex() == Value) return;
  DataController()->ChangeDetailActiveRelationIndex(RecordIndex(), Value);
  TkxGridLevel* level = GridView()->Level();
  if (TkxCustomGrid* grid = GridView()->Grid();
      grid && level && Value >= 0 && Value < level->Count())
    grid->DoActiveTabChanged(level->Items(Value));
}

TkxGridLevel* TkxGridMasterDataRow::ActiveDetailLevel() {
  int index = ActiveDetailIndex();
  TkxGridLevel* level = GridView()->Level();
  return level && index >= 0 && index < level->Count() ? level->Items(index) : nullptr;
}

TkxCustomGridView* TkxGridMasterDataRow::ActiveDetailGridView() {
  int index = ActiveDetailIndex();
  return index == -1 ? nullptr : DetailGridViews(index);
}

bool TkxGridMasterDataRow::ActiveDetailGridViewExists() {
  int index = ActiveDetailIndex();
  return index != -1 && DataController()->IsDetailCreated(RecordIndex(), index);
}

TkxCustomGridView* TkxGridMasterDataRow::DetailGridViews(int AIndex) {
  return dynamic_cast<TkxCustomGridView*>(
      DataController()->GetDetailLinkObject(RecordIndex(), AIndex));
}

int TkxGridMasterDataRow::DetailGridViewCount() {
  TkxCustomDataRelationList* relations = DataController()->GetRelations();
  return relations ? relations->Count() : 0;
}

bool TkxGridDragOpenInfoMasterDataRowTab::IsSameTarget(TkxCustomGridDragOpenInfo* Other) {
  auto* other = dynamic_cast<TkxGridDragOpenInfoMasterDataRowTab*>(Other);
  return TkxGridDragOpenInfoTab::IsSameTarget(Other) && other && other->gridRow_ == gridRow_;
}

void TkxGridDragOpenInfoMasterDataRowTab::RunDragOpen() {
  gridRow_->SetActiveDetailIndex(Level()->Index());
}

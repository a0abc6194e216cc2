/*
 * Implements the row records of a table view, the store that owns them, the changes that repaint
 * them, and the adapter through which a data controller questions its view. The store keeps one
 * slot per row and fills it when the row is first asked for; a rebuild frees the records and
 * leaves empty slots, so a record pointer must not be kept across one. A record holds an index and
 * a copied row info, and goes to the data controller for values and selection. The controller's
 * overrides mostly pass the view to static answer functions, which cope with there being no view.
 * Handlers may free the view while a call is running, so several methods take a guard before the
 * call and test it before touching members again.
 */
#include "kxGridCustomTableView.h"

#include <windows.h>

#include <algorithm>

#include "Forms.h"
#include "ResStrings.h"
#include "kxEditRegisteredItems.h"
#include "kxFinally.h"
#include "kxGridConsts.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridLevel.h"
#include "kxGridTableHitTest.h"
#include "kxGridViewGuard.h"
#include "kxInplaceEdit.h"

// ---------------------------------------------------------------------------
// TkxCustomGridRecord

TkxCustomGridRecord* TkxCustomGridRecordMeta::CreateRecord(TkxCustomGridTableViewData* AViewData,
                                                           const TkxRowInfo& ARecordInfo,
                                                           int AIndex) const {
  (void)AViewData, (void)ARecordInfo, (void)AIndex;
  // Throws instead of returning null because Records() stores and returns the result unchecked.
  // After the throw the slot is still null, so the next request tries again.
  throw EAbstractError("Cannot create a record of the abstract class " + AnsiString(ClassName()));
}

// The row info is a copy and goes stale when rows move; RefreshRecordInfo reads it again. The new
// item record gets -1 as its index, having no slot among the rows.
TkxCustomGridRecord::TkxCustomGridRecord(TkxCustomGridTableViewData* AViewData,
                                         const TkxRowInfo& ARecordInfo, int AIndex)
    : index_(AIndex), info_(ARecordInfo), viewData_(AViewData) {}

TkxCustomGridRecord::~TkxCustomGridRecord() {
  // The view info is told first, so that it does not keep a pointer to a record that is gone.
  if (viewInfo_) viewInfo_->ForgetRecord();
}

TkxCustomGridTableView* TkxCustomGridRecord::GridView() const { return viewData_->GridView(); }

TkxCustomGridTableController* TkxCustomGridRecord::Controller() const {
  return GridView()->TableController();
}

TkxCustomDataController* TkxCustomGridRecord::DataController() const {
  return viewData_->GetDataController();
}

bool TkxCustomGridRecord::GetFocusedDrawn() { return IsFocused() && GridView()->IsFocused(); }

bool TkxCustomGridRecord::GetSelectedDrawn() {
  // A single selection is drawn only while the view has the focus, but with multi-select it stays
  // drawn without it. A drag highlight counts on its own, even for an unselected record.
  return (GetSelected() && (GridView()->IsFocused() || GridView()->IsMultiSelect())) ||
         IsDragHighlighted();
}

// The new item record has index -1, so it counts as last exactly when there are no rows: 0 - 1 =
// -1.
bool TkxCustomGridRecord::GetIsLast() { return index_ == viewData_->RecordCount() - 1; }

TkxCustomGridRecord* TkxCustomGridRecord::GetParentRecord() {
  // A top-level record has its parent in another view: the master view's record that this detail
  // view hangs from. The answer is null when there is no master table view or it has no view data.
  if (Level() == 0) {
    auto* master = dynamic_cast<TkxCustomGridTableView*>(GridView()->MasterGridView());
    if (!master || !master->TableViewData()) return nullptr;
    return master->TableViewData()->GetRecordByRecordIndex(GridView()->GetMasterRecordIndex());
  }
  // Parents stand above their children, so the nearest earlier record with a lower level is the
  // parent. With levels 0, 1, 2, 2 the search from index 3 passes index 2 and stops at index 1.
  // Records on the way are created if their slots are empty.
  for (int i = index_ - 1; i >= 0; --i) {
    TkxCustomGridRecord* r = viewData_->Records(i);
    if (r->Level() < Level()) return r;
  }
  return nullptr;
}

bool TkxCustomGridRecord::GetSelected() {
  // The new item record is not a data row and has no row selection; being focused stands in for
  // being selected.
  if (IsNewItemRecord()) return DataController()->IsNewItemRowFocused();
  return DataController()->IsRowSelected(index_);
}

bool TkxCustomGridRecord::GetFullyVisible() {
  if (IsNewItemRecord()) return true;
  return viewInfo_ && viewInfo_->IsFullyVisible();
}

void TkxCustomGridRecord::SetSelected(bool Value) {
  if (IsNewItemRecord()) {
    if (Value != GetSelected()) DataController()->SetNewItemRowFocused(Value);
    return;
  }
  DataController()->ChangeRowSelection(index_, Value);
}

void TkxCustomGridRecord::GetDisplayText(int AItemIndex, AnsiString& AText) {
  int item = AItemIndex;
  // The controller's text comes first and the view's item may then change it in place. An index
  // the view has no item for keeps the controller's text. The lookup gets a copy of the index, so
  // the range test below works on the value the caller passed.
  AText = DataController()->GetRowDisplayText(info_, item);
  TkxCustomGridTableView* view = GridView();
  if (AItemIndex >= 0 && AItemIndex < view->ItemCount()) {
    view->Items(AItemIndex)->DoGetDisplayText(this, AText);
  }
}

int TkxCustomGridRecord::GetValueCount() { return DataController()->GetItemCount(); }

Variant TkxCustomGridRecord::GetValue(int AItemIndex) {
  return DataController()->GetRowValue(info_, AItemIndex);
}

void TkxCustomGridRecord::Invalidate(TkxCustomGridTableItem* AItem) {
  GridView()->InvalidateRecord(this, AItem);
}

// Setting Key to 0 marks the key as handled; a key left as it was is still open to the caller.
// Calls here can free this record or its view, so Key is settled before them or the guard is
// tested after them.
void TkxCustomGridRecord::KeyDown(WORD& Key, TShiftState Shift) {
  TkxCustomGridTableController* controller = Controller();
  switch (Key) {
    case VK_RETURN:
    case VK_F2:
    case VK_PROCESSKEY: {
      TkxCustomGridTableItem* item = controller ? controller->FocusedItem() : nullptr;
      if (!GetHasCells() || !item) break;
      // Editing starts without modifiers, and for Enter also with Shift alone. Shift+F2 or
      // Ctrl+Enter therefore pass through unhandled.
      bool plain = Shift == TShiftState() || (Key == VK_RETURN && Shift == TShiftState{ssShift});
      if (!plain) break;
      // Starting the editor runs handlers that may free the view.
      TkxGridViewGuard guard(GridView(), item);
      item->SetEditing(true);
      // Neither the item nor this record may be touched once the view is gone; Key belongs to the
      // caller and can still be cleared.
      if (!guard.Alive()) {
        Key = 0;
        return;
      }
      // If the editor did not open, the key stays unhandled. VK_PROCESSKEY is left in place even
      // when it did, since that key belongs to the input method and its composition has yet to go
      // on.
      if (item->Editing() && Key != VK_PROCESSKEY) Key = 0;
      break;
    }
    case VK_LEFT:
      // Left is taken only when there is something to collapse; otherwise it remains free for the
      // caller, as Right does below on a record already expanded.
      if (GetExpandable() && GetExpanded()) {
        // Key first: collapsing may make the records anew and free this one.
        Key = 0;
        SetExpanded(false);
      }
      break;
    case VK_RIGHT:
      if (GetExpandable() && !GetExpanded()) {
        Key = 0;
        SetExpanded(true);
      }
      break;
    case VK_MULTIPLY:
    case VK_ADD:
    case VK_SUBTRACT: {
      if (!GetExpandable()) break;
      // Key is cleared before the work, so its value is copied for the choice below: multiply
      // expands recursively, add expands one level, subtract collapses one level.
      WORD key = Key;
      Key = 0;
      // The flag is set before the expansion, which may free this record.
      if (!KeepsKeyPressAfterKey()) swallowKeyPress_ = true;
      if (key == VK_MULTIPLY)
        Expand(true);
      else if (key == VK_ADD)
        Expand(false);
      else
        Collapse(false);
      break;
    }
    default:
      break;
  }
}

void TkxCustomGridRecord::KeyPress(char& Key) {
  // These keypad keys also produce a character message. The flag set in KeyDown eats that one
  // character, which would otherwise open an editor with "+" typed in it, and is then reset.
  if (swallowKeyPress_) {
    swallowKeyPress_ = false;
    Key = 0;
    return;
  }
  // Without the cast, a letter above 127 would be negative where char is signed: code 233 would
  // read as -23, fall below 32 and be dropped.
  auto ch = static_cast<unsigned char>(Key);
  // Control characters do not start an edit, except backspace (8), Ctrl+V (22) and Ctrl+X (24),
  // which the editor can act on.
  if (ch != 8 && ch != 22 && ch != 24 && ch < 32) return;
  TkxCustomGridTableController* controller = Controller();
  TkxCustomGridTableItem* item = controller ? controller->FocusedItem() : nullptr;
  if (!GetHasCells() || !item) return;
  // The character is saved and Key cleared before the editor opens, so nothing of this record is
  // needed after the call. The editor receives the character that opened it.
  char key = Key;
  Key = 0;
  controller->EditingController()->ShowEditByKey(key);
}

bool TkxCustomGridRecord::IsNewItemRecord() const { return viewData_->NewItemRecord() == this; }

bool TkxCustomGridRecord::IsFocused() const {
  TkxCustomGridTableController* controller = Controller();
  return controller && controller->FocusedRecord() == this;
}

bool TkxCustomGridRecord::IsEditing() const { return viewData_->EditingRecord() == this; }

bool TkxCustomGridRecord::IsDragHighlighted() const {
  TkxCustomGridTableController* controller = Controller();
  return controller && controller->DragHighlightedRecord() == this;
}

bool TkxCustomGridRecord::IsValid() const {
  return RecordIndex() >= 0 && RecordIndex() < DataController()->GetRecordCount();
}

// Changes this one level, never recursively. On a record that cannot expand nothing happens,
// because Expand and Collapse both test GetExpandable.
void TkxCustomGridRecord::SetExpanded(bool Value) {
  if (GetExpanded() == Value) return;
  if (Value)
    Expand(false);
  else
    Collapse(false);
}

void TkxCustomGridRecord::Expand(bool ARecurse) {
  if (GetExpandable()) DoExpand(ARecurse);
}

void TkxCustomGridRecord::Collapse(bool ARecurse) {
  if (GetExpandable()) DoCollapse(ARecurse);
}

// False asks the controller for no focused record at all, even when the focus is on a different
// record than this one.
void TkxCustomGridRecord::SetFocused(bool Value) {
  if (TkxCustomGridTableController* controller = Controller())
    controller->SetFocusedRecord(Value ? this : nullptr);
}

void TkxCustomGridRecord::MakeVisible() {
  if (TkxCustomGridTableController* controller = Controller()) controller->MakeRecordVisible(this);
}

// Needs index_ to be a current row index, except for the new item record, whose info is a blank
// one carrying just the record index.
void TkxCustomGridRecord::RefreshRecordInfo() {
  if (IsNewItemRecord()) {
    info_ = TkxRowInfo();
    info_.RecordIndex = DataController()->GetNewItemRecordIndex();
  } else {
    info_ = DataController()->GetRowInfo(index_);
  }
}

// ---------------------------------------------------------------------------
// TkxCustomGridTableViewData

TkxCustomGridTableViewData::~TkxCustomGridTableViewData() {
  DestroyRecords();
  DestroyNewItemRecord();
}

TkxCustomGridTableView* TkxCustomGridTableViewData::GridView() const {
  // The cast is unchecked: this object must be attached to a table view and to no other kind.
  return static_cast<TkxCustomGridTableView*>(TkxGridViewHandler::GridView());
}

// Overwrites newItemRecord_ without freeing it, so the caller makes sure there is none:
// RecreateRecords destroys the old one first and CheckNewItemRecord tests for null.
void TkxCustomGridTableViewData::CreateNewItemRecord() {
  TkxRowInfo info;
  info.RecordIndex = GetDataController()->GetNewItemRecordIndex();
  newItemRecord_ = GetNewItemRecordClass()->CreateRecord(this, info, -1);
  // Must come after the pointer is stored. IsNewItemRecord compares against newItemRecord_, and
  // without it the refresh would take the record for an ordinary row and ask for row -1.
  newItemRecord_->RefreshRecordInfo();
}

void TkxCustomGridTableViewData::DestroyNewItemRecord() {
  if (!newItemRecord_) return;
  // Both pointers are cleared before the record is freed, so code reached from its destructor
  // finds no half-destroyed record here.
  if (editingRecord_ == newItemRecord_) editingRecord_ = nullptr;
  TkxCustomGridRecord* r = newItemRecord_;
  newItemRecord_ = nullptr;
  r->Free();
}

// Starts afresh with empty slots; the records themselves are made later by Records(). A negative
// count is taken as 0. A new item record that is no longer wanted is not removed here but by
// CheckNewItemRecord.
void TkxCustomGridTableViewData::RecreateRecords(int ACount) {
  if (HasNewItemRecord()) {
    DestroyNewItemRecord();
    CreateNewItemRecord();
  }
  DestroyRecords();
  records_.assign(std::max(ACount, 0), nullptr);
  // The lookup goes through the slots, so they must already have their new size. If a row is being
  // edited, its record is created at once.
  UpdateEditingRecord();
  GridView()->SizeChanged(GridView()->IsPattern());
}

TkxCustomGridRecord* TkxCustomGridTableViewData::Records(int AIndex) {
  // A bad index throws from at(); GetRecordByIndex is the variant that returns null. The slot is
  // held by reference across the calls below, so nothing in them may resize or replace records_.
  TkxCustomGridRecord*& slot = records_.at(AIndex);
  if (!slot) {
    TkxRowInfo info = GetDataController()->GetRowInfo(AIndex);
    slot = GetRecordClass(info)->CreateRecord(this, info, AIndex);
  }
  return slot;
}

TkxCustomGridRecord* TkxCustomGridTableViewData::GetRecordByIndex(int AIndex) {
  return IsRecordIndexValid(AIndex) ? Records(AIndex) : nullptr;
}

TkxCustomGridRecord* TkxCustomGridTableViewData::GetRecordByRecordIndex(int ARecordIndex) {
  TkxCustomDataController* dc = GetDataController();
  // The new item record is tested before the range check, as it is not reached through a row. For
  // other records, a row index without a slot gives null.
  if (newItemRecord_ && ARecordIndex == dc->GetNewItemRecordIndex()) return newItemRecord_;
  if (ARecordIndex < 0 || ARecordIndex >= dc->GetRecordCount()) return nullptr;
  return GetRecordByIndex(dc->GetRowIndexByRecordIndex(ARecordIndex, false));
}

// Tells whether a remembered pointer still belongs to this store. ARecord is only compared, never
// dereferenced, so it may point to a freed record; the record index tells which slot to compare
// with.
bool TkxCustomGridTableViewData::HoldsRecord(const TkxCustomGridRecord* ARecord, int ARecordIndex) {
  if (!ARecord) return false;
  if (newItemRecord_ && ARecord == newItemRecord_) return true;
  TkxCustomDataController* dc = GetDataController();
  if (ARecordIndex < 0 || ARecordIndex >= dc->GetRecordCount()) return false;
  int row = dc->GetRowIndexByRecordIndex(ARecordIndex, false);
  // Reads the slot directly: Records() would create a record for an empty slot just to answer the
  // question.
  return IsRecordIndexValid(row) && records_[row] == ARecord;
}

// Recursive, the groups change in one pass of the data controller: one at a
// time, every group would renumber the rows and rebuild the records.
void TkxCustomGridTableViewData::Collapse(bool ARecurse) {
  TkxCustomDataController* dc = GetDataController();
  if (ARecurse && dc->GetGroupingItemCount() > 0) {
    // The details of the rows shown go first, as they would row by row.
    for (int i = RecordCount() - 1; i >= 0; --i)
      if (i < RecordCount() && Records(i)->GetIsData()) Records(i)->Collapse(true);
    dc->FullCollapse();
    return;
  }
  // Collapsing a row removes rows below it, so going upwards keeps the indexes still to come
  // valid. The test covers a larger drop: if the count falls from 10 to 4 at i = 7, then 6, 5 and
  // 4 are skipped and the walk goes on at 3.
  for (int i = RecordCount() - 1; i >= 0; --i)
    if (i < RecordCount()) Records(i)->Collapse(ARecurse);
}

void TkxCustomGridTableViewData::Expand(bool ARecurse) {
  TkxCustomDataController* dc = GetDataController();
  if (ARecurse && dc->GetGroupingItemCount() > 0) dc->FullExpand();
  // The count grows with each expansion; the group rows expanded above are passed.
  for (int i = 0; i < RecordCount(); ++i) {
    TkxCustomGridRecord* r = Records(i);
    // In a recursive pass data rows are always asked, to open their details, while groups are
    // asked only if still closed. Without recursion each record is asked, including rows that an
    // earlier step brought in. The pointer is not used after the call, which may have replaced the
    // records.
    if (!ARecurse || r->GetIsData() || !r->GetExpanded()) r->Expand(ARecurse);
  }
}

// Keeps the record objects and rereads their infos by index, so the row count must still match the
// slots; a changed count needs RecreateRecords. Empty slots stay empty.
void TkxCustomGridTableViewData::RefreshRecords() {
  if (newItemRecord_) newItemRecord_->RefreshRecordInfo();
  for (TkxCustomGridRecord* r : records_)
    if (r) r->RefreshRecordInfo();
  // Editing starts and ends without the records being made anew.
  UpdateEditingRecord();
}

void TkxCustomGridTableViewData::UpdateEditingRecord() {
  TkxCustomDataController* dc = GetDataController();
  // Null when nothing is being edited, and also when the edited record has no row at present.
  editingRecord_ = dc->IsEditing() ? GetRecordByRecordIndex(dc->GetEditingRecordIndex()) : nullptr;
}

// Brings the new item record into line with HasNewItemRecord. Calling it again without a change
// does nothing.
void TkxCustomGridTableViewData::CheckNewItemRecord() {
  if (HasNewItemRecord() && !newItemRecord_)
    CreateNewItemRecord();
  else if (!HasNewItemRecord() && newItemRecord_)
    DestroyNewItemRecord();
}

void TkxCustomGridTableViewData::DestroyRecords() {
  // The new item record outlives this call, so an editing pointer to it is kept; one to an
  // ordinary record would dangle.
  if (editingRecord_ && editingRecord_ != newItemRecord_) editingRecord_ = nullptr;
  // The slots are emptied before the first record is freed, so code that looks back from a
  // destructor finds no records instead of freed ones.
  std::vector<TkxCustomGridRecord*> records;
  records.swap(records_);
  for (TkxCustomGridRecord* r : records)
    if (r) r->Free();
}

// ---------------------------------------------------------------------------
// Changes

void TkxGridDataChange::ExecuteChange() {
  if (auto* view = dynamic_cast<TkxCustomGridTableView*>(GridView())) view->RecordCountChanged();
}

void TkxGridRecordChange::ExecuteChange() {
  auto* view = dynamic_cast<TkxCustomGridTableView*>(GridView());
  if (!view) return;
  // The change may run long after it was made, when the record could be gone. The pointer is
  // therefore passed on with its record index and not dereferenced here.
  TkxCustomGridRecordViewInfo* info = view->FindRecordViewInfo(record_, recordIndex_);
  if (!info) return;
  // The order matters: Visible() is called only on an item the view still lists, since the item
  // may have been removed in the meantime.
  if (item_ && (view->IndexOfItem(item_) < 0 || !item_->Visible())) return;
  if (!view->CanPaint()) return;
  // Changed values can alter the layout, so it is recalculated before the bounds to repaint are
  // asked for.
  if (valuesChanged_) info->Recalculate();
  view->InvalidateView(info->GetUpdateBounds(item_));
}

// A layout, size or data change of the same view makes repainting a single record pointless. The
// same change for another view does not count.
bool TkxGridRecordChange::IsSupersededBy(TkxCustomGridChange* Other) {
  if (TkxCustomGridViewChange::IsSupersededBy(Other)) return true;
  auto* other = dynamic_cast<TkxCustomGridViewChange*>(Other);
  if (!other || other->GridView() != GridView()) return false;
  return dynamic_cast<TkxGridLayoutChange*>(Other) || dynamic_cast<TkxGridSizeChange*>(Other) ||
         dynamic_cast<TkxGridDataChange*>(Other);
}

// All fields must agree. A change with new values is not the same as a plain repaint of the same
// record, because only the former recalculates.
bool TkxGridRecordChange::IsSameChange(TkxCustomGridChange* Other) {
  auto* other = dynamic_cast<TkxGridRecordChange*>(Other);
  return other && other->GridView() == GridView() && other->record_ == record_ &&
         other->recordIndex_ == recordIndex_ && other->item_ == item_ &&
         other->valuesChanged_ == valuesChanged_;
}

void TkxGridFocusedRecordChange::ExecuteChange() {
  auto* view = dynamic_cast<TkxCustomGridTableView*>(GridView());
  if (!view || !view->CanPaint()) return;
  TkxCustomGridTableViewData* data = view->TableViewData();
  TkxCustomGridTableController* controller = view->TableController();
  if (controller) {
    // Scrolling to the record tells the view's handlers, which may free it.
    TkxGridViewGuard guard(view);
    // Scrolling comes before the repaints, so that the records are invalidated where they end up.
    // The data and controller pointers fetched above are good only while the guard is alive.
    if (TkxCustomGridRecord* focused = controller->FocusedRecord())
      controller->MakeRecordVisible(focused);
    if (!guard.Alive()) return;
  }
  if (!data) return;
  TkxCustomDataController* dc = view->DataController();
  auto invalidate = [&](int ARecordIndex) {
    // The previously focused record may have been deleted, or there was none: index -1, or index 5
    // with 5 records left, is skipped.
    if (ARecordIndex < 0 || ARecordIndex >= dc->GetRecordCount()) return;
    if (TkxCustomGridRecord* r = data->GetRecordByRecordIndex(ARecordIndex)) r->Invalidate();
  };
  invalidate(prevFocusedRecordIndex_);
  invalidate(focusedRecordIndex_);
  if (newItemRecordFocusingChanged_ && data->NewItemRecord()) data->NewItemRecord()->Invalidate();
}

// ---------------------------------------------------------------------------
// TkxGridDataController

TkxCustomGridTableView* TkxGridDataController::GridView() const {
  // Null when the owner is no table view; the answer functions then fall back to their defaults.
  // GetOwner is not const, hence the const_cast.
  return dynamic_cast<TkxCustomGridTableView*>(
      const_cast<TkxGridDataController*>(this)->GetOwner());
}

bool TkxGridDataController::CanSelectRow(int ARowIndex) {
  return TkxGridDataControllerViewAnswers::CanSelectRow(this, GridView(), ARowIndex);
}

void TkxGridDataController::ValueTypeClassChanged(int AItemIndex) {
  TkxDataController::ValueTypeClassChanged(AItemIndex);
  TkxGridDataControllerViewAnswers::ValueTypeClassChanged(GridView(), AItemIndex);
}

int TkxGridDataController::GetDefaultActiveRelationIndex() {
  return TkxGridDataControllerViewAnswers::GetDefaultActiveRelationIndex(GridView());
}

int TkxGridDataController::GetItemID(TObject* AItem) {
  return TkxGridDataControllerViewAnswers::GetItemID(AItem);
}

TCollectionItemClass TkxGridDataController::GetSummaryItemClass() {
  // The view's choice wins, and the base class decides when the view names none or there is no
  // view. The group link class below follows the same rule.
  TCollectionItemClass c = TkxGridDataControllerViewAnswers::GetSummaryItemClass(GridView());
  return c ? c : TkxDataController::GetSummaryItemClass();
}

TCollectionItemClass TkxGridDataController::GetSummaryGroupItemLinkClass() {
  TCollectionItemClass c =
      TkxGridDataControllerViewAnswers::GetSummaryGroupItemLinkClass(GridView());
  return c ? c : TkxDataController::GetSummaryGroupItemLinkClass();
}

TObject* TkxGridDataController::CreateDetailLinkObject(TkxCustomDataRelation* ARelation,
                                                       int ARecordIndex) {
  return TkxGridDataControllerViewAnswers::CreateDetailLinkObject(ARelation, ARecordIndex);
}

TkxCustomDataController* TkxGridDataController::GetDetailDataControllerByLinkObject(
    TObject* ALinkObject) {
  return TkxGridDataControllerViewAnswers::GetDetailDataControllerByLinkObject(ALinkObject);
}

AnsiString TkxGridDataController::GetDisplayText(int ARecordIndex, int AItemIndex) {
  AnsiString text;
  // When the view supplies a text it replaces the stored one entirely, and the base class is not
  // asked.
  if (TkxGridDataControllerViewAnswers::GetDisplayText(GridView(), ARecordIndex, AItemIndex, text))
    return text;
  return TkxDataController::GetDisplayText(ARecordIndex, AItemIndex);
}

AnsiString TkxGridDataController::GetItemDisplayName(int AItemIndex) {
  return TkxGridDataControllerViewAnswers::GetItemDisplayName(GridView(), AItemIndex);
}

TObject* TkxGridDataController::GetItem(int AIndex) {
  TkxCustomGridTableView* view = GridView();
  // Without a view there is no item list, so the index is checked here and the item is taken from
  // the controller's own fields.
  if (!view) {
    CheckItemRange(AIndex);
    return Fields()->Items(AIndex)->Item();
  }
  return view->Items(AIndex);
}

// The controller's default is not consulted: the view's item decides, and without a view the
// answer is false.
bool TkxGridDataController::GetItemSortByDisplayText(int AItemIndex, bool ADefault) {
  (void)ADefault;
  return TkxGridDataControllerViewAnswers::GetItemSortByDisplayText(GridView(), AItemIndex);
}

int TkxGridDataController::GetItemValueSource(int AItemIndex) {
  return TkxGridDataControllerViewAnswers::GetItemValueSource(GridView(), AItemIndex);
}

void TkxGridDataController::FocusItem(int AItemIndex, bool& ADone) {
  // The base class goes first, so the view's result overwrites ADone. Without a view, or with an
  // index it has no item for, the base class's result stands.
  TkxDataController::FocusItem(AItemIndex, ADone);
  TkxGridDataControllerViewAnswers::FocusItem(GridView(), AItemIndex, ADone);
}

void TkxGridDataController::DoUpdateData() {
  TkxDataController::DoUpdateData();
  TkxGridDataControllerViewAnswers::DoUpdateData(GridView());
}

TClass TkxGridDataController::GetItemDataBindingClass() {
  return &TkxGridItemDataBinding::StaticClass();
}

TClass TkxGridDataController::GetDefaultValuesProviderClass() {
  return &TkxGridDefaultValuesProvider::StaticClass();
}

bool TkxGridDataController::GetNavigatorIsBof() {
  return TkxGridDataControllerViewAnswers::GetNavigatorIsBof(GridView());
}

bool TkxGridDataController::GetNavigatorIsEof() {
  return TkxGridDataControllerViewAnswers::GetNavigatorIsEof(GridView());
}

TkxCustomGridView* TkxGridDataController::GetOwnerView() { return GridView(); }

// ---------------------------------------------------------------------------
// TkxGridDataControllerViewAnswers

bool TkxGridDataControllerViewAnswers::CanSelectRow(TkxCustomDataController* ADataController,
                                                    TkxCustomGridTableView* AView, int ARowIndex) {
  if (!AView) return true;
  // An invalid row reaches the view as record index -1, so the view still gives the answer and
  // GetRowInfo is never asked for a row that does not exist.
  bool valid = ARowIndex >= 0 && ARowIndex < ADataController->GetRowCount();
  return AView->CanSelectRecord(valid ? ADataController->GetRowInfo(ARowIndex).RecordIndex : -1);
}

void TkxGridDataControllerViewAnswers::ValueTypeClassChanged(TkxCustomGridTableView* AView,
                                                             int AItemIndex) {
  if (AView && AItemIndex >= 0 && AItemIndex < AView->ItemCount())
    AView->Items(AItemIndex)->ValueTypeClassChanged();
}

int TkxGridDataControllerViewAnswers::GetDefaultActiveRelationIndex(TkxCustomGridTableView* AView) {
  TkxGridLevel* level = AView ? AView->Level() : nullptr;
  if (!level) return -1;
  // The first active level wins: with inactive, active, active the result is 1. No view, no level
  // or no active level gives -1.
  for (int i = 0; i < level->Count(); ++i)
    if (level->Items(i)->IsActive()) return i;
  return -1;
}

int TkxGridDataControllerViewAnswers::GetItemID(TObject* AItem) {
  auto* item = dynamic_cast<TkxCustomGridTableItem*>(AItem);
  return item ? item->ID() : -1;
}

TCollectionItemClass TkxGridDataControllerViewAnswers::GetSummaryItemClass(
    TkxCustomGridTableView* AView) {
  return AView ? AView->GetSummaryItemClass() : nullptr;
}

TCollectionItemClass TkxGridDataControllerViewAnswers::GetSummaryGroupItemLinkClass(
    TkxCustomGridTableView* AView) {
  return AView ? AView->GetSummaryGroupItemLinkClass() : nullptr;
}

TObject* TkxGridDataControllerViewAnswers::CreateDetailLinkObject(TkxCustomDataRelation* ARelation,
                                                                  int ARecordIndex) {
  // The link object of a detail is the grid view made by the level.
  // GetDetailDataControllerByLinkObject relies on this when it casts the object back to a view to
  // reach its controller.
  auto* level = dynamic_cast<TkxGridLevel*>(ARelation->Item());
  return level ? level->CreateLinkedGridView(ARelation, ARecordIndex) : nullptr;
}

TkxCustomDataController* TkxGridDataControllerViewAnswers::GetDetailDataControllerByLinkObject(
    TObject* ALinkObject) {
  auto* view = dynamic_cast<TkxCustomGridView*>(ALinkObject);
  return view ? view->DataController() : nullptr;
}

bool TkxGridDataControllerViewAnswers::GetDisplayText(TkxCustomGridTableView* AView,
                                                      int ARecordIndex, int AItemIndex,
                                                      AnsiString& AText) {
  return AView && AView->DoGetDisplayText(ARecordIndex, AItemIndex, AText);
}

AnsiString TkxGridDataControllerViewAnswers::GetItemDisplayName(TkxCustomGridTableView* AView,
                                                                int AItemIndex) {
  // The index is passed on unchecked, so with a view it must name an existing item.
  return AView ? AView->Items(AItemIndex)->Caption() : AnsiString();
}

bool TkxGridDataControllerViewAnswers::GetItemSortByDisplayText(TkxCustomGridTableView* AView,
                                                                int AItemIndex) {
  if (!AView) return false;
  TkxCustomGridTableItem* item = AView->Items(AItemIndex);
  // The properties' handler may free the view, the item with it.
  TkxGridViewGuard guard(AView, item);
  const bool byProperties = item->PropertiesSortByDisplayText();
  // The guard is tested first, so the item's handler is looked at only if the item survived. If it
  // did not, the answer is false whatever the properties said.
  return guard.Alive() && (byProperties || static_cast<bool>(item->OnGetDisplayText));
}

int TkxGridDataControllerViewAnswers::GetItemValueSource(TkxCustomGridTableView* AView,
                                                         int AItemIndex) {
  if (!AView) return 0;
  return AView->Items(AItemIndex)->PropertiesValueSource();
}

void TkxGridDataControllerViewAnswers::FocusItem(TkxCustomGridTableView* AView, int AItemIndex,
                                                 bool& ADone) {
  if (!AView || AItemIndex < 0 || AItemIndex >= AView->ItemCount()) return;
  TkxCustomGridTableItem* item = AView->Items(AItemIndex);
  TkxGridViewGuard guard(AView, item);
  item->SetEditing(true);
  // Reports whether the editor really opened, not just that it was asked to; a view freed on the
  // way counts as not done.
  ADone = guard.Alive() && item->Editing();
}

void TkxGridDataControllerViewAnswers::DoUpdateData(TkxCustomGridTableView* AView) {
  if (TkxCustomGridTableController* controller = AView ? AView->TableController() : nullptr)
    controller->EditingController()->UpdateValue();
}

bool TkxGridDataControllerViewAnswers::GetNavigatorIsBof(TkxCustomGridTableView* AView) {
  TkxCustomGridTableController* controller = AView ? AView->TableController() : nullptr;
  TkxCustomGridRecord* focused = controller ? controller->FocusedRecord() : nullptr;
  // With no focused record both ends are reported as reached, here and in GetNavigatorIsEof.
  // Otherwise the controller is asked whether another record lies in that direction.
  return !focused || !controller->FindNextRecord(focused, false);
}

bool TkxGridDataControllerViewAnswers::GetNavigatorIsEof(TkxCustomGridTableView* AView) {
  TkxCustomGridTableController* controller = AView ? AView->TableController() : nullptr;
  TkxCustomGridRecord* focused = controller ? controller->FocusedRecord() : nullptr;
  return !focused || !controller->FindNextRecord(focused, true);
}

// ---------------------------------------------------------------------------
// Item data binding and default values

TkxGridItemDataBinding* TkxGridItemDataBindingMeta::CreateBinding(
    TkxCustomGridTableItem* AItem) const {
  (void)AItem;
  throw EAbstractError("Cannot create a binding of the abstract class " + AnsiString(ClassName()));
}

bool TkxGridDefaultValuesProvider::IsDisplayFormatDefined(bool AIsCurrencyAccepted) {
  // The provider is created with the binding as its owner and hands the question back to it. With
  // any other owner the answer is false.
  auto* binding = dynamic_cast<TkxGridItemDataBinding*>(Owner());
  return binding && binding->IsDisplayFormatDefined(AIsCurrencyAccepted);
}

TkxGridItemDataBinding::TkxGridItemDataBinding(TkxCustomGridTableItem* AItem) : item_(AItem) {
  provider_ = Create<TkxGridDefaultValuesProvider>(this);
}

TkxGridItemDataBinding::~TkxGridItemDataBinding() { provider_->Free(); }

void TkxGridItemDataBinding::SetDefaultValuesProvider(
    TkxCustomEditDefaultValuesProvider* AProvider) {
  // Takes ownership of the new provider and frees the old one. Null is refused so that provider_
  // stays set for the destructor, and passing the current provider again must not free it.
  if (!AProvider || AProvider == provider_) return;
  provider_->Free();
  provider_ = AProvider;
}

TPersistent* TkxGridItemDataBinding::GetOwner() { return item_; }

void TkxGridItemDataBinding::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TkxGridItemDataBinding*>(Source)) {
    data_ = source->data_;
    // The value type is kept by the data controller and not in data_, so it is transferred
    // separately. This does nothing if the receiving item has no data controller.
    SetValueTypeClass(source->ValueTypeClass());
    return;
  }
  TPersistent::Assign(Source);
}

TkxCustomDataController* TkxGridItemDataBinding::DataController() const {
  // An item can be without a view. The null then runs through Filter, FilterCriteriaItem and the
  // value type methods, which return null or do nothing.
  return item_->GridView() ? item_->GridView()->DataController() : nullptr;
}

TkxDataFilterCriteria* TkxGridItemDataBinding::Filter() const {
  TkxCustomDataController* dc = DataController();
  return dc ? dc->Filter() : nullptr;
}

TkxFilterCriteriaItem* TkxGridItemDataBinding::FilterCriteriaItem() const {
  TkxDataFilterCriteria* filter = Filter();
  return filter ? filter->FindItemByItemLink(item_) : nullptr;
}

void TkxGridItemDataBinding::SetFiltered(bool Value) {
  // The flag can only clear a filter: setting it would need a condition, which a bool does not
  // carry, so true is ignored. AddFilterItem is the way to set one.
  if (Value) return;
  if (TkxDataFilterCriteria* filter = Filter()) filter->RemoveItemByItemLink(item_);
}

TObject* TkxGridItemDataBinding::GetDefaultRepositoryItem() {
  return GetEditDataRegisteredRepositoryItems()->GetItemByValueType(ValueTypeClass());
}

TkxValueTypeClass TkxGridItemDataBinding::ValueTypeClass() const {
  TkxCustomDataController* dc = DataController();
  return dc ? dc->GetItemValueTypeClass(item_->Index()) : nullptr;
}

void TkxGridItemDataBinding::SetValueTypeClass(TkxValueTypeClass Value) {
  if (TkxCustomDataController* dc = DataController())
    dc->ChangeValueTypeClass(item_->Index(), Value);
}

bool TkxGridItemDataBinding::IsDisplayFormatDefined(bool AIsCurrencyAccepted) {
  (void)AIsCurrencyAccepted;
  // The plain controller keeps no display formats: only the item's own text hook counts.
  return static_cast<bool>(item_->OnGetDisplayText);
}

TkxFilterCriteriaItem* TkxGridItemDataBinding::AddFilterItem(TkxFilterCriteriaItemList* AParent,
                                                             TkxFilterOperatorKind AOperatorKind,
                                                             const Variant& AValue,
                                                             const AnsiString& ADisplayText,
                                                             bool AReplaceExisting) {
  TkxDataFilterCriteria* filter = Filter();
  if (!filter) return nullptr;
  // An empty text becomes the value's.
  AnsiString text = ADisplayText;
  // Value 5 with an empty text starts as "5", and a null value stays empty. The item's handler
  // runs last and so can replace a text the caller gave as well.
  if (text.empty()) text = AValue.IsNull() ? AnsiString() : VarToStr(AValue);
  if (item_->OnGetFilterDisplayText) item_->OnGetFilterDisplayText(item_, AValue, text);
  // The old condition goes before the new one is added; afterwards, a removal by item would match
  // the new one too.
  if (AReplaceExisting) filter->RemoveItemByItemLink(item_);
  return filter->AddItem(AParent, item_, AOperatorKind, AValue, text);
}

void TkxGridItemDataBinding::GetFilterStrings(TStrings* AStrings,
                                              TkxDataFilterValueList* AValueList) {
  // The handlers may free the item (and this binding with it), or its view
  // with both: the strings, the caller's, are left as far as they came.
  TkxCustomGridTableItem* item = item_;
  TLiveToken alive(item);
  AValueList->Load(item->Index());
  if (item->OnGetFilterValues) item->OnGetFilterValues(item, AValueList);
  if (!alive) return;
  AStrings->BeginUpdate();
  // Pairs with BeginUpdate on the early return in the loop, and also if a handler throws.
  TkxFinally end([AStrings] { AStrings->EndUpdate(); });
  AStrings->Clear();
  for (int i = 0; i < AValueList->GetCount(); ++i) {
    const TkxFilterValueListEntry& entry = AValueList->GetItem(i);
    // Only plain values are listed, so positions differ between the two lists: if entries 0 and 1
    // are of other kinds, string 0 belongs to entry 2. Use the attached pointer to get from a
    // string to its entry, not the index.
    if (entry.Kind != fviValue) continue;
    AnsiString text = entry.DisplayText;
    if (item->OnGetFilterDisplayText) item->OnGetFilterDisplayText(item, entry.Value, text);
    if (!alive) return;
    // The attached object is really the entry's address and no TObject: cast it back before use
    // and never free it. It is good only as long as AValueList keeps that entry in place.
    AStrings->AddObject(text,
                        reinterpret_cast<TObject*>(const_cast<TkxFilterValueListEntry*>(&entry)));
  }
}

IkxEditDefaultValuesProvider* TkxGridItemDataBinding::GetDefaultValuesProviderInterface() {
  return provider_;
}

KL_CLASS_IMPL(TkxCustomGridRecord)
KL_CLASS_IMPL(TkxCustomGridTableViewData)
KL_CLASS_IMPL(TkxGridRecordChange)
KL_CLASS_IMPL(TkxGridFocusedRecordChange)
KL_CLASS_IMPL(TkxGridDataController)
KL_CLASS_IMPL(TkxGridDefaultValuesProvider)
KL_CLASS_IMPL(TkxGridItemDataBinding)
KL_CLASS_IMPL(TkxCustomGridTableItemCustomOptions)
KL_CLASS_IMPL(TkxCustomGridTableItemOptions)
KL_CLASS_IMPL(TkxCustomGridTableItemStyles)
KL_CLASS_IMPL(TkxCustomGridTableItem)
KL_CLASS_IMPL(TkxGridEditingController)
KL_CLASS_IMPL(TkxCustomGridTableController)
KL_CLASS_IMPL(TkxCustomGridTableFiltering)
KL_CLASS_IMPL(TkxCustomGridTableOptionsBehavior)
KL_CLASS_IMPL(TkxCustomGridTableOptionsCustomize)
KL_CLASS_IMPL(TkxCustomGridTableOptionsData)
KL_CLASS_IMPL(TkxCustomGridTableOptionsSelection)
KL_CLASS_IMPL(TkxCustomGridTableOptionsView)
KL_CLASS_IMPL(TkxCustomGridTableBackgroundBitmaps)
KL_CLASS_IMPL(TkxCustomGridTableViewStyles)
KL_CLASS_IMPL(TkxCustomGridTableView)

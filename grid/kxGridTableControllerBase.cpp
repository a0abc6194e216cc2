// The table controller: its construction, the option answers, the focused
// item, the keys, and making and deleting records.
#include <windows.h>

#include "Forms.h"
#include "ResStrings.h"
#include "kxFinally.h"
#include "kxGridConsts.h"
#include "kxGridCustomTableView.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridViewGuard.h"

// Holds the focused item and turns key presses into navigation, search, selection and record
// changes, while the focused row, the selection and the edit state are kept by the data
// controller. KeyDown offers a key to a running incremental search, then to the inherited
// handling, and applies the selection rules last. A change of the focused item closes the open
// editor, tells the view and then checks whether an editor has to be shown again. Handlers reached
// on the way can free the view together with this controller, so many steps ask a TkxGridViewGuard
// before they touch members again.
TkxCustomGridTableController::TkxCustomGridTableController(TkxCustomGridView* AGridView)
    : TkxCustomGridController(AGridView) {}

TkxCustomGridTableController::~TkxCustomGridTableController() {
  // The timers are created without an owner and call back into this controller. They have to go
  // with it, or a late tick would reach a freed object.
  for (TTimer* timer : {dragScrollTimer_, pullFocusingTimer_, gridModeTimer_})
    if (timer) timer->Free();
  if (editingController_) editingController_->Free();
}

void TkxCustomGridTableController::AfterViewInfoCalculate() {
  // Hot-tracking follows the new layout.
  if (TkxCustomGrid* grid = GridView()->Grid())
    if (grid->HandleAllocated()) {
      // After a new layout another cell may lie under a cursor that did not move, so a mouse move
      // at its present place is made up. Posting it leaves the handling to the message loop, after
      // this layout pass has returned.
      POINT p;
      if (GetCursorPos(&p) && ScreenToClient(grid->Handle(), &p))
        PostMessage(grid->Handle(), WM_MOUSEMOVE, 0,
                    MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    }
  EditingController()->AfterViewInfoCalculate();
}

void TkxCustomGridTableController::BeforeViewInfoCalculate() {
  EditingController()->BeforeViewInfoCalculate();
}

void TkxCustomGridTableController::CheckEdit() {
  // The flag drops before the editor is touched, so a paint that happens while the editor opens
  // finds no check left to do in AfterPaint.
  editCheckPending_ = false;
  if (!editCheckAllowed_ || !GridView()->OptionsBehavior()->AlwaysShowEditor()) return;
  TkxGridEditingController* ec = EditingController();
  // An editor whose item has no focused cell in the current layout has no place to stand, so it is
  // hidden instead of shown again.
  if (ec->IsEditing() && !ec->EditingItem()->GetFocusedCellViewInfo())
    ec->HideEdit(false);
  else
    ec->ShowEdit(nullptr);
}

void TkxCustomGridTableController::FocusedItemChanged(TkxCustomGridTableItem* APrevItem) {
  TkxCustomGridTableView* view = GridView();
  // The caller has already stored the new item. During loading or destruction it stays stored, but
  // nothing is scrolled, repainted or reported.
  if (view->ComponentState().Contains(csLoading) || view->IsDestroying()) return;
  if (TkxCustomDataController* dc = GetDataController())
    if (dc->Search() && dc->Search()->GetSearching()) dc->Search()->Cancel();
  // Scrolling the item into view tells the position handlers, which may free
  // the view.
  TkxGridViewGuard guard(view);
  if (focusedItem_) MakeItemVisible(focusedItem_);
  if (!guard.Alive()) return;
  if (TkxCustomGridRecord* r = FocusedRecord()) {
    if (APrevItem) r->Invalidate(APrevItem);
    if (focusedItem_) r->Invalidate(focusedItem_);
  }
  // Navigators are refreshed when the focus goes from no item to an item or back. A move between
  // two items leaves them as they are.
  if (!APrevItem || !focusedItem_) view->RefreshNavigators();
  view->DoFocusedItemChanged(APrevItem, focusedItem_);
}

// An item that cannot take the focus is refused and the old focus stays; null is accepted and
// clears it. Setting the same item again just scrolls it into view, with no change reported.
void TkxCustomGridTableController::SetFocusedItem(TkxCustomGridTableItem* Value) {
  if (Value && !Value->CanFocus()) return;
  if (Value == focusedItem_) {
    if (Value) MakeItemVisible(Value);
    return;
  }
  // The open editor belongs to the previous item, so it is closed while focusedItem_ still names
  // that item. When the editing controller is itself in the middle of setting its item, it is left
  // to finish.
  if (editingController_ && !editingController_->IsEditingItemSetting())
    editingController_->HideEdit(true);
  TkxCustomGridTableItem* prev = focusedItem_;
  focusedItem_ = Value;
  TkxGridViewGuard guard(GridView());
  FocusedItemChanged(prev);
  if (guard.Alive()) CheckEdit();
}

TkxGridEditingController* TkxCustomGridTableController::CreateEditingController() {
  return Create<TkxGridEditingController>(this);
}

// Creates the editing controller on first use. Code that just wants to close an editor tests
// editingController_ itself, so as not to create one merely to hide it.
TkxGridEditingController* TkxCustomGridTableController::EditingController() {
  if (!editingController_) editingController_ = CreateEditingController();
  return editingController_;
}

TkxCustomGridTableView* TkxCustomGridTableController::GridView() const {
  return static_cast<TkxCustomGridTableView*>(TkxGridViewHandler::GridView());
}

// Unlike CanInsert and CanDelete, this also looks at the edit state and does not ask the view's
// options. FocusNextRecord tests the Appending option on its own before it calls this.
bool TkxCustomGridTableController::CanAppend() {
  TkxCustomDataController* dc = GetDataController();
  return dc && (dc->GetEditOperations() & 1) && !(dc->GetEditState() & 1);
}

// The Delete key passes true and so obeys the Deleting option. DeleteSelection passes false, so a
// direct call depends just on what the data controller permits.
bool TkxCustomGridTableController::CanDelete(bool ACheckOptions) {
  TkxCustomDataController* dc = GetDataController();
  return dc && (dc->GetEditOperations() & 2) &&
         (!ACheckOptions || GridView()->OptionsData()->Deleting());
}

bool TkxCustomGridTableController::CanEdit() {
  TkxCustomDataController* dc = GetDataController();
  return focusedItem_ && GridView()->OptionsData()->Editing() && dc &&
         (dc->GetEditOperations() & 4) && (dc->GetEditOperations() & 16);
}

bool TkxCustomGridTableController::CanInsert(bool ACheckOptions) {
  TkxCustomDataController* dc = GetDataController();
  return dc && (dc->GetEditOperations() & 8) &&
         (!ACheckOptions || GridView()->OptionsData()->Inserting());
}

// A new record that was not modified yet.
bool TkxCustomGridTableController::IsCancelOnExit() {
  TkxCustomDataController* dc = GetDataController();
  // The mask keeps three flags and the comparison wants dceInsert alone. An insert that also
  // carries dceChanging or dceModified gives false, and UpdateDataOnLeave then updates the data
  // instead of cancelling.
  return GridView()->OptionsData()->CancelOnExit() && dc &&
         (dc->GetEditState() & (dceInsert | dceChanging | dceModified)) == dceInsert;
}

TkxCustomGridTableItem* TkxCustomGridTableController::GetItemForIncSearching() {
  TkxCustomGridTableView* view = GridView();
  // With cell selection the search runs in the focused item, which may be null. Otherwise the item
  // set in the options is used, or failing that the first visible one.
  if (view->GetOptionsSelection()->CellSelect()) return focusedItem_;
  TkxCustomGridTableItem* item = view->OptionsBehavior()->IncSearchItem();
  if (!item && view->GetVisibleItemCount() > 0) item = view->GetVisibleItem(0);
  return item;
}

TkxCustomGridRecord* TkxCustomGridTableController::GetFocusedRecord() {
  TkxCustomGridTableViewData* data = GridView()->TableViewData();
  TkxCustomDataController* dc = GetDataController();
  if (!data || !dc) return nullptr;
  // The new item row is a state of its own beside the row index, so it is asked first.
  if (dc->IsNewItemRowFocused()) return data->NewItemRecord();
  return data->GetRecordByIndex(dc->GetFocusedRowIndex());
}

void TkxCustomGridTableController::SetFocusedRecord(TkxCustomGridRecord* Value) {
  TkxCustomDataController* dc = GetDataController();
  if (!dc) return;
  if (Value && Value->IsNewItemRecord()) {
    dc->SetNewItemRowFocused(true);
    return;
  }
  // The new item row has to give up the focus before an ordinary row takes it, because
  // GetFocusedRecord would otherwise go on answering with the new item record. A null Value is
  // passed on as row index -1.
  if (dc->IsNewItemRowFocused()) dc->SetNewItemRowFocused(false);
  dc->ChangeFocusedRowIndex(Value ? Value->Index() : -1);
}

bool TkxCustomGridTableController::IsMultiSelectActive(bool ACheckFocusedView) {
  return IsMultiSelect() && (!ACheckFocusedView || GridView()->IsFocused());
}

bool TkxCustomGridTableController::IsSelectionKey(WORD Key, TShiftState Shift,
                                                  bool AFocusedRecordChanged) {
  return IsMultiSelectActive(true) && KeyChangesSelection(Key, Shift, AFocusedRecordChanged);
}

void TkxCustomGridTableController::InvalidateFocusedRecord() {
  if (TkxCustomGridRecord* r = FocusedRecord()) r->Invalidate();
}

bool TkxCustomGridTableController::KeyChangesSelection(WORD Key, TShiftState Shift,
                                                       bool AFocusedRecordChanged) {
  (void)Shift;
  // Space and the page keys count even if the focused row stays, as with Page Down on the last
  // record. Other keys, such as the arrows, count when they moved the focus.
  return Key == VK_SPACE || Key == VK_PRIOR || Key == VK_NEXT || AFocusedRecordChanged;
}

bool TkxCustomGridTableController::IsKeyForController(WORD Key) {
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
      return GridView()->OptionsBehavior()->AlwaysShowEditor();
    case VK_TAB:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    case VK_INSERT:
      return true;
    default:
      return false;
  }
}

TClass TkxCustomGridTableController::GetEditingControllerClass() {
  return &TkxGridEditingController::StaticClass();
}

// Positions are visible indexes of the items.
int TkxCustomGridTableController::FindNextItem(int AFromIndex, bool AGoForward, bool AGoOnCycle,
                                               bool& ACycled) {
  TkxCustomGridTableView* view = GridView();
  return FindNextIndex(
      AFromIndex, view->GetVisibleItemCount(), AGoForward, AGoOnCycle,
      [view](int AIndex) { return view->GetVisibleItem(AIndex)->CanFocus(); }, ACycled);
}

TkxCustomGridRecord* TkxCustomGridTableController::FindNextRecord(TkxCustomGridRecord* ARecord,
                                                                  bool AForward) {
  TkxCustomGridTableViewData* data = GridView()->TableViewData();
  if (!data) return nullptr;
  // Without a record the search starts one step outside the range, so that its first step lands on
  // an end: forwards -1 becomes 0, backwards with 5 records 5 becomes 4.
  int i = ARecord ? ARecord->Index() : (AForward ? -1 : data->RecordCount());
  for (i += AForward ? 1 : -1; data->IsRecordIndexValid(i); i += AForward ? 1 : -1)
    if (data->Records(i)->CanFocus()) return data->Records(i);
  return nullptr;
}

void TkxCustomGridTableController::DoKeyDown(WORD& Key, TShiftState Shift) {
  if (!enterToNextCell_)
    if (TkxCustomGridRecord* r = FocusedRecord()) {
      TkxGridViewGuard guard(GridView());
      r->KeyDown(Key, Shift);
      if (!guard.Alive()) {
        Key = 0;
        return;
      }
    }
  // A shift state can also carry mouse buttons. They are left out so that the comparisons below
  // with exactly ssCtrl or ssShift hold while a button is down.
  TShiftState keys;
  for (TShiftStateE k : {ssShift, ssAlt, ssCtrl})
    if (Shift.Contains(k)) keys.Include(k);
  TkxCustomGridTableOptionsBehavior* behavior = GridView()->OptionsBehavior();
  TkxCustomDataController* dc = GetDataController();
  switch (Key) {
    case VK_INSERT:
      if (keys.Empty() && CanInsert(true)) CreateNewRecord(false);
      break;
    case VK_DELETE:
      if ((keys.Empty() || keys == TShiftState{ssCtrl}) && CanDelete(true)) {
        DeleteSelection();
        Key = 0;
      }
      break;
    case 'A':
      if (keys == TShiftState{ssCtrl} && dc) dc->SelectAll();
      break;
    case VK_NEXT:
      FocusNextPage(false);
      break;
    case VK_PRIOR:
      FocusPrevPage(false);
      break;
    case VK_RETURN:
    case VK_TAB:
      if ((Key == VK_RETURN ? behavior->GoToNextCellOnEnter() : behavior->FocusCellOnTab()) &&
          (keys.Empty() || keys == TShiftState{ssShift})) {
        // No modifier means forwards; with Shift the set is not empty, so the same key goes
        // backwards.
        FocusNextCell(keys.Empty(), false);
        Key = 0;
      }
      break;
    case VK_ESCAPE:
      if (dc && dc->IsEditing()) {
        if (!TkxGridViewGuard::Call(GridView(), [dc] { dc->Cancel(); })) return;
        // After the cancel the focus may stand on another record, for example when an insert was
        // dropped, so the record that has it now is marked as selected.
        if (!dc->IsEditing() && IsMultiSelect())
          if (TkxCustomGridRecord* r = FocusedRecord()) r->SetSelected(true);
      }
      break;
    default:
      break;
  }
}

void TkxCustomGridTableController::CreateNewRecord(bool AAtEnd) {
  TkxCustomDataController* dc = GetDataController();
  if (!dc) return;
  // The new record's focus and insert handlers may free the view.
  TkxGridViewGuard guard(GridView());
  if (AAtEnd && CanAppend()) {
    dc->Append();
  } else if (!AAtEnd && CanInsert(false)) {
    dc->Insert();
    if (guard.Alive() && IsMultiSelect())
      if (TkxCustomGridRecord* r = FocusedRecord()) r->SetSelected(true);
  }
  if (!guard.Alive()) return;
  // The insert flag is read back because the data controller may not have started a new record,
  // and then the focused item has to stay where it is.
  if ((dc->GetEditState() & dceInsert) &&
      GridView()->OptionsBehavior()->FocusFirstCellOnNewRecord()) {
    // Moving to another item closes the editor in SetFocusedItem, so whether one was open is noted
    // before the move and it is shown again afterwards.
    bool wasEditing = IsEditing();
    FocusFirstItem();
    if (wasEditing && guard.Alive()) EditingController()->ShowEdit(nullptr);
  }
}

void TkxCustomGridTableController::DeleteSelection() {
  if (!CanDelete(false)) return;
  TkxCustomDataController* dc = GetDataController();
  int selected = SelectedRecordCount();
  // A single selected record that is also the focused one is treated as deleting the focused
  // record. Three selected records, or one that is not focused, count as a selection and get the
  // other question.
  bool selection =
      IsMultiSelect() && selected > 0 && !(selected == 1 && SelectedRecords(0) == FocusedRecord());
  if (GridView()->OptionsData()->DeletingConfirmation()) {
    AnsiString text = LoadResString(selection ? &SkxGridDeletingSelectedConfirmationText
                                              : &SkxGridDeletingFocusedConfirmationText);
    if (Application->MessageBox(text, LoadResString(&SkxGridConfirmationCaption),
                                MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
      return;
  }
  if (selection)
    dc->DeleteSelection();
  else
    dc->DeleteFocused();
}

void TkxCustomGridTableController::KeyDown(WORD& Key, TShiftState Shift) {
  // The top index and focused row from before the key are kept, to tell afterwards whether the key
  // scrolled the view or moved the focus.
  int top = topRecordIndex_;
  int focusedRow = FocusedRowIndex();
  // The navigation consumes the key (Key := 0); the selection rules still
  // need it as pressed to tell Shift+Down from a plain move.
  const WORD pressed = Key;
  TkxGridViewGuard guard(GridView());
  if (IsIncSearching()) IncSearchKeyDown(Key, Shift);
  if (guard.Alive()) TkxCustomGridController::KeyDown(Key, Shift);
  if (guard.Alive() && IsSelectionKey(pressed, Shift, FocusedRowIndex() != focusedRow))
    DoSelectionKey(pressed, Shift);
  // A handler destroyed the view and this controller with it.
  if (!guard.Alive()) {
    Key = 0;
    return;
  }
  // Update paints at once. With a key held down, the repaint would otherwise wait behind the next
  // key messages.
  if (topRecordIndex_ != top)
    if (TkxControl* site = Site()) site->Update();
}

void TkxCustomGridTableController::KeyPress(char& Key) {
  // DoSelectionKey sets this flag after Ctrl+Space. The character that follows the key press is
  // dropped here, or it would go on to the search or the record.
  if (swallowKeyPress_) {
    swallowKeyPress_ = false;
    Key = 0;
    return;
  }
  TkxCustomDataController* dc = GetDataController();
  // The cast matters for characters above 127: where char is signed, code 233 reads as -23 and
  // would be taken for a control character.
  if (Key == '\b' || static_cast<unsigned char>(Key) > 31) {
    TkxCustomGridTableItem* item = GetItemForIncSearching();
    // Whether the item searches is its properties' answer, whose handler may
    // free the view.
    TkxGridViewGuard guard(GridView());
    const bool searches = item && item->CanIncSearch();
    if (!guard.Alive()) {
      Key = 0;
      return;
    }
    if (searches && dc && !dc->IsEditing()) {
      // Backspace is consumed without changing the text, because IncSearchKeyDown has already
      // shortened it on the key down.
      if (Key != '\b') SetIncSearchingText(IncSearchingText() + Key);
      Key = 0;
      return;
    }
  }
  if (TkxCustomGridRecord* r = FocusedRecord()) r->KeyPress(Key);
}

int TkxCustomGridTableController::FocusedRowIndex() {
  TkxCustomDataController* dc = GetDataController();
  return dc ? dc->GetFocusedRowIndex() : -1;
}

bool TkxCustomGridTableController::IsMultiSelect() { return GridView()->IsMultiSelect(); }

int TkxCustomGridTableController::SelectedRecordCount() {
  TkxCustomDataController* dc = GetDataController();
  return dc ? dc->GetSelectedCount() : 0;
}

TkxCustomGridRecord* TkxCustomGridTableController::SelectedRecords(int AIndex) {
  TkxCustomGridTableViewData* data = GridView()->TableViewData();
  return data ? data->GetRecordByIndex(GetDataController()->GetSelectedRowIndex(AIndex)) : nullptr;
}

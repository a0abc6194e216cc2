/*
 * Couples a text editor to a list of rows, with the current key and the controller's focused
 * record as the link between them. The properties reach the list and count the lookup lock; the
 * lookup data moves the focus, stores the matching key and reports a selection; the editor turns
 * edit values into text and text back into keys through both. Steps that touch the list hold the
 * lookup lock, the controller's own lock or both, so that ListDataChanged does not take their
 * effects for outside changes. DropDown takes the controller lock and CloseUp gives it back, so
 * the two must come in pairs.
 */
#include "kxLookupEdit.h"

#include <algorithm>

#include "kxDataUtils.h"
#include "kxEditGuard.h"

namespace {

// Raises the properties' lookup lock for one scope.
class TLookupLock {
 public:
  explicit TLookupLock(TkxCustomLookupEditProperties* AProperties)
      : props_(AProperties), alive_(AProperties) {
    // Null properties are accepted, so callers such as SynchronizeItemIndex can pass
    // ActiveProperties() unchecked.
    if (props_) props_->LockLookupData();
  }
  // The events of the step may free the editor and its own properties.
  ~TLookupLock() {
    // The count lives in the properties, so it is lowered only while the token says they still
    // exist.
    if (props_ && alive_) props_->UnlockLookupData();
  }
  // A copy would lower the count a second time for a single raise.
  TLookupLock(const TLookupLock&) = delete;
  TLookupLock& operator=(const TLookupLock&) = delete;

 private:
  TkxCustomLookupEditProperties* props_;
  TLiveToken alive_;
};

// Null and unassigned variants both mean that no row is chosen; LocateCurrentKey turns either into
// record -1.
bool IsNoKey(const Variant& AKey) { return AKey.IsNull() || AKey.IsEmpty(); }

}  // namespace

// ---------------------------------------------------------------------------
// TkxCustomLookupEditProperties

TkxCustomLookupEditProperties::TkxCustomLookupEditProperties(TPersistent* AOwner)
    : TkxCustomComboBoxProperties(AOwner) {
  BeginUpdate();
  SetPopupHeight(0);
  SetPopupWidth(0);
  // With this style Locate puts the earlier filter back when the typed text matches no row; only
  // lsEditList lets the list go empty.
  SetDropDownListStyle(lsEditFixedList);
  SetPopupAutoSize(false);
  SetPopupSizeable(false);
  SetFixedListIncrementalSearch(true);
  EndUpdate(false);
}

TkxCustomLookupEditProperties::~TkxCustomLookupEditProperties() = default;

TkxCustomEditClass TkxCustomLookupEditProperties::ClassGetContainerClass() {
  return &TkxCustomLookupEdit::StaticClass();
}

// A source of another class is left wholly to the base. Otherwise the base part and the lookup
// settings are copied inside one update bracket, which the scope guard closes even when a setter
// throws.
void TkxCustomLookupEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomLookupEditProperties*>(Source);
  if (!src) {
    TkxCustomComboBoxProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  TkxEditScopeExit end([this] { EndUpdate(); });
  TkxCustomComboBoxProperties::Assign(Source);
  // An index defined by the lookup is not overwritten. The setter clamps to the columns of this
  // object, not those of the source: index 3 copied to a list with two columns becomes 1.
  if (!IsDefinedByLookup()) SetListFieldIndexValue(src->GetStoredListFieldIndex());
  SetIncrementalFiltering(src->IncrementalFiltering());
}

// Asks for the controller anew, so it has to run while GetListDataController still returns the one
// the handler was added to; later it would address a different controller and leave the old
// registration in place.
void TkxCustomLookupEditProperties::RemoveListDataChangedHandler() {
  if (TkxCustomDataController* dc = GetListDataController())
    dc->RemoveDataChangedListener(
        TNotifyEvent(this, &TkxCustomLookupEditProperties::ListDataChangedHandler));
}

// An empty prefix gives the record behind row 0, which need not be record 0. An empty text with
// APartial false is searched for like any other text.
int TkxCustomLookupEditProperties::FindListRecordByText(int AItemIndex, const AnsiString& AText,
                                                        bool APartial) {
  TkxCustomDataController* dc = GetListDataController();
  if (!dc) return -1;
  // A prefix of nothing starts every row: the first one is found.
  if (APartial && AText.empty()) return dc->GetRowCount() > 0 ? dc->GetRowInfo(0).RecordIndex : -1;
  return dc->FindRecordIndexByText(0, AItemIndex, AText, APartial, false, true);
}

// A stored index of 4 with three columns gives 2, and 0 without columns gives -1. Callers take -1
// to mean that no column can supply text, and skip the search.
int TkxCustomLookupEditProperties::GetListFieldItemIndex() {
  const int count = GetListColumnCount();
  const int stored = GetStoredListFieldIndex();
  return stored < count ? stored : count - 1;
}

// Three states swallow the notice: a Changed already under way, a raised lookup lock, and a locked
// list controller. The flag does more than stop recursion: SynchronizeWithText also reads it and
// leaves the focused row alone while Changed runs.
void TkxCustomLookupEditProperties::ListDataChanged() {
  if (inListDataChanged_ || IsLookupDataLocked() || IsListDataControllerLocked()) return;
  inListDataChanged_ = true;
  TkxEditScopeExit clear([this] { inListDataChanged_ = false; });
  Changed();
}

// Returns the controller that received the handler, or null when there was none to register with.
TkxCustomDataController* TkxCustomLookupEditProperties::AddListDataChangedHandler() {
  TkxCustomDataController* dc = GetListDataController();
  if (dc)
    dc->AddDataChangedListener(
        TNotifyEvent(this, &TkxCustomLookupEditProperties::ListDataChangedHandler));
  return dc;
}

// The lock is held by the controller itself, so this also sees locks taken there by others. No
// controller counts as unlocked.
bool TkxCustomLookupEditProperties::IsListDataControllerLocked() {
  TkxCustomDataController* dc = GetListDataController();
  return dc && dc->HasLookupLock();
}

void TkxCustomLookupEditProperties::LockListDataController() {
  if (TkxCustomDataController* dc = GetListDataController()) dc->AddLookupLock();
}

void TkxCustomLookupEditProperties::SetListFieldIndexValue(int AIndex) {
  // The lower bound is applied last, so an empty list gives 0 and not -1: 5 with three columns
  // becomes 2, and 5 with none becomes min(5, -1) = -1, then 0.
  AIndex = std::max(std::min(AIndex, GetListColumnCount() - 1), 0);
  // The comparison uses the clamped value, so asking for 5 while already on the last of three
  // columns fires nothing.
  if (AIndex == listFieldIndex_) return;
  listFieldIndex_ = AIndex;
  Changed();
}

void TkxCustomLookupEditProperties::UnlockListDataController() {
  if (TkxCustomDataController* dc = GetListDataController()) dc->RemoveLookupLock();
}

// Only the parent link is cut; the grid stays with the properties, and CreateList can attach it to
// another parent.
void TkxCustomLookupEditProperties::DetachListGrid() {
  if (TWinControl* grid = GetListGrid()) grid->SetParent(nullptr);
}

// Writes the field directly, so unlike SetListFieldIndexValue it does not fire Changed. An index
// of 3 with two columns left becomes 1.
void TkxCustomLookupEditProperties::CheckListFieldIndex() {
  const int count = GetListColumnCount();
  if (listFieldIndex_ >= count) listFieldIndex_ = count - 1;
}

uint16_t TkxCustomLookupEditProperties::GetSupportedOperations() {
  uint16_t result = TkxCustomComboBoxProperties::GetSupportedOperations();
  // Source 0 means that the edit value is a key and not the shown text, so ordering by value and
  // ordering by text can differ.
  if (GetEditValueSource(false) == 0) result |= esoSortingByDisplayText;
  return result;
}

void TkxCustomLookupEditProperties::PrepareDisplayValue(const Variant& AEditValue,
                                                        Variant& ADisplayValue, bool AEditFocused) {
  // When the list field is the key, the value is already the text to show and only needs the mask
  // editor's formatting; a value defined by a lookup field takes the same path while the editor is
  // unfocused. In the other cases the key has to be translated into its row's text.
  if (IsListFieldKey() || (IsDefinedByLookupField() && !AEditFocused)) {
    TkxCustomMaskEditProperties::PrepareDisplayValue(AEditValue, ADisplayValue, AEditFocused);
    return;
  }
  AnsiString text;
  GetDisplayTextForKey(AEditValue, text);
  ADisplayValue = Variant(text);
}

bool TkxCustomLookupEditProperties::IsLookupItemText(const AnsiString& AText) {
  const int item = GetListFieldItemIndex();
  return item != -1 && GetListDataController() && FindListRecordByText(item, AText, false) != -1;
}

TClass TkxCustomLookupEditProperties::GetLookupDataClass() {
  return &TkxCustomLookupEditLookupData::StaticClass();
}

bool TkxCustomLookupEditProperties::IsPopupKey(WORD AKey, TShiftState AShift) {
  switch (AKey) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
      return !AShift.Contains(ssAlt);
    case VK_END:
    case VK_HOME:
      return AShift.Contains(ssCtrl);
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// TkxCustomLookupEditLookupData

TkxCustomLookupEditLookupData::TkxCustomLookupEditLookupData(TPersistent* AOwner)
    : TkxCustomTextEditLookupData(AOwner), currentKey_(Null()) {}

// Gives null when the owner is not a lookup editor, and the accessors built on it pass that null
// on.
TkxCustomLookupEdit* TkxCustomLookupEditLookupData::LookupEdit() const {
  return dynamic_cast<TkxCustomLookupEdit*>(Owner());
}

// Looked up on each call and not cached, so the lookup data follows the editor when its active
// properties change.
TkxCustomLookupEditProperties* TkxCustomLookupEditLookupData::ActiveProperties() const {
  TkxCustomLookupEdit* edit = LookupEdit();
  return edit ? edit->ActiveProperties() : nullptr;
}

TkxCustomDataController* TkxCustomLookupEditLookupData::ListDataController() const {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  return props ? props->GetListDataController() : nullptr;
}

int TkxCustomLookupEditLookupData::FocusedRecordIndex() const {
  TkxCustomDataController* dc = ListDataController();
  return dc ? dc->GetFocusedRecordIndex() : -1;
}

void TkxCustomLookupEditLookupData::MarkFocusedRowSelected(bool ASelected) {
  if (TkxCustomDataController* dc = ListDataController()) dc->SetFocusedRowSelected(ASelected);
}

AnsiString TkxCustomLookupEditLookupData::EditorText() const {
  TkxCustomLookupEdit* edit = LookupEdit();
  return edit ? AnsiString(edit->Text()) : AnsiString();
}

// Adjusts the height only, and answers true even when nothing was adjusted.
bool TkxCustomLookupEditLookupData::SetListSize(TSize& ASize) {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  if (props && props->CanAdjustListHeight()) ASize.cy = props->AdjustListHeight(ASize.cy);
  return true;
}

void TkxCustomLookupEditLookupData::CloseUp() {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  if (!props) return;
  TLookupLock lock(props);
  // The filter goes while both locks are still held, so the returning rows do not reach Changed as
  // a change of data.
  ResetIncrementalFilter();
  listShown_ = false;
  props->SetListEventHandlers(TNotifyEvent(), TNotifyEvent(), TkxLookupListCloseUpEvent());
  props->ReleaseListMouse();
  props->ListClosedUp();
  // Releases the lock taken by DropDown. The lookup lock is still raised here and falls only at
  // the end of the scope, so a change reported during the unlocking is ignored too.
  props->UnlockListDataController();
}

void TkxCustomLookupEditLookupData::DetachList() {
  if (TkxCustomLookupEditProperties* props = ActiveProperties()) props->DetachListGrid();
}

void TkxCustomLookupEditLookupData::DropDown() {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  if (!props) return;
  TLookupLock lock(props);
  // Outlives this call: the list controller stays locked for as long as the list is open, until
  // CloseUp.
  props->LockListDataController();
  props->BeforeListDropDown();
  props->SetListEventHandlers(
      TNotifyEvent(this, &TkxCustomLookupEditLookupData::HandleListSelectItem),
      TNotifyEvent(this, &TkxCustomLookupEditLookupData::HandleListNotify),
      TkxLookupListCloseUpEvent(this, &TkxCustomLookupEditLookupData::HandleListCloseUp));
  // Cannot be null here, because ActiveProperties found its properties through this same editor.
  TkxCustomLookupEdit* edit = LookupEdit();
  props->SetListStyle(edit->PopupLookAndFeel(), edit->Style()->Color(), edit->Style()->Font());
  props->IgnoreListMouseMove();
  // Has to be set before the synchronizing below, since SynchronizeWithText applies the
  // incremental filter only to a shown list.
  listShown_ = true;
  // The key goes first, the text second. If two rows read "Smith" and the key belongs to the
  // second, that row gets the focus and SynchronizeWithText then keeps it, as its text already
  // fits.
  SynchronizeList();
  SynchronizeWithText();
}

void TkxCustomLookupEditLookupData::DroppedDown(const AnsiString& AText) {
  if (TkxCustomLookupEditProperties* props = ActiveProperties()) props->ListDroppedDown(AText);
}

bool TkxCustomLookupEditLookupData::HasItemText(const AnsiString& AText) {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  return props && props->IsLookupItemText(AText);
}

void TkxCustomLookupEditLookupData::GetDisplayText(const Variant& AKey, AnsiString& AText) {
  AText.clear();
  if (TkxCustomLookupEditProperties* props = ActiveProperties())
    props->GetDisplayTextForKey(AKey, AText);
}

void TkxCustomLookupEditLookupData::Go(TkxEditLookupDirection ADirection, bool ACircular) {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  TkxCustomDataController* dc = ListDataController();
  if (!props || !dc || dc->GetRecordCount() == 0) return;
  TLookupLock lock(props);
  // Without the filter the move runs over the full list, and the popup is then resized for the
  // rows that came back.
  ResetIncrementalFilter();
  UpdateDropDownHeight();
  props->LockListDataController();
  {
    // A failing move must not leave the list controller locked.
    bool moved = false;
    // Acts only when the move throws; after a normal move the flag is set and the unlock below the
    // block does the work, so the lock is released exactly once.
    TkxEditScopeExit unlock([props, &moved] {
      if (!moved) props->UnlockListDataController();
    });
    switch (ADirection) {
      case eldFirst:
        dc->GotoFirst();
        break;
      case eldLast:
        dc->GotoLast();
        break;
      case eldNext:
      case eldPageDown:
        // A relative move must start from the current key's row, which may not be the focused one.
        // First and last need no starting point.
        SynchronizeList();
        // Wrapping happens only from the very end, for a page step as well as a single one.
        // Otherwise a page is DropDownRows rows: with 8, Page Down moves by 8 and Page Up by -8.
        if (ACircular && dc->IsEOF())
          dc->GotoFirst();
        else if (ADirection == eldNext)
          dc->GotoNext();
        else
          dc->MoveBy(props->DropDownRows());
        break;
      case eldPrev:
      case eldPageUp:
        SynchronizeList();
        if (ACircular && dc->IsBOF())
          dc->GotoLast();
        else if (ADirection == eldPrev)
          dc->GotoPrev();
        else
          dc->MoveBy(-props->DropDownRows());
        break;
    }
    moved = true;
  }
  props->UnlockListDataController();
  const int record = FocusedRecordIndex();
  SetCurrentKeyFromRecord(record);
  MarkFocusedRowSelected(record != -1);
  // Comes last so that the handler finds the new key and selection in place. It may free the
  // editor, and after it only the lock's destructor runs, which checks its token.
  DoSelectItem();
}

bool TkxCustomLookupEditLookupData::IsEmpty() {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  if (!props || props->GetListFieldItemIndex() == -1) return true;
  TkxCustomDataController* dc = ListDataController();
  // Counts all records, not the filtered ones, so a filter that hides every row does not make the
  // list empty.
  return !dc || dc->GetRecordCount() <= 0;
}

// Completes a typed prefix. On success AText becomes the row's own spelling of the typed part and
// ATail the rest: "sm" matched to "Smith" gives "Sm" and "ith". On failure both texts, the focus
// request and the current key are left as they were and only the row's selection is cleared.
bool TkxCustomLookupEditLookupData::Locate(AnsiString& AText, AnsiString& ATail, bool ANext) {
  (void)ANext;
  TkxCustomLookupEditProperties* props = ActiveProperties();
  if (!props) return false;
  TLookupLock lock(props);
  const int item = props->GetListFieldItemIndex();
  TkxCustomDataController* dc = ListDataController();
  if (item == -1 || !dc) return false;
  int record;
  if (listShown_ && props->UsesIncrementalFiltering()) {
    if (!AText.empty()) {
      // Read before the new filter replaces it, so that a text without matches can be undone: with
      // "sm" active, "smx" finds no rows and "sm" is applied again.
      const AnsiString previous = dc->GetIncrementalFilterText();
      record = dc->SetIncrementalFilter(item, AText);
      if (dc->GetFilteredRecordCount() == 0) {
        // Only the free-text style may show an empty list.
        if (props->DropDownListStyle() != lsEditList) {
          if (previous.empty())
            dc->ResetIncrementalFilter();
          else
            dc->SetIncrementalFilter(item, previous);
        }
        // The restored filter may show rows, but the typed text still matched none, so the call
        // must fail.
        record = -1;
      }
    } else {
      // The filter is dropped before the search, so the empty prefix finds the first row of the
      // full list. AText then stays empty and ATail receives that row's whole text.
      dc->ResetIncrementalFilter();
      record = props->FindListRecordByText(item, AText, true);
    }
    UpdateDropDownHeight();
  } else {
    record = props->FindListRecordByText(item, AText, true);
  }
  if (record == -1) {
    MarkFocusedRowSelected(false);
    return false;
  }
  dc->ChangeFocusedRecordIndex(record);
  SetCurrentKeyFromRecord(record);
  const AnsiString rowText = dc->GetDisplayText(record, item);
  // Keeps both substr calls within the row's text if it is shorter than what was typed.
  const size_t typed = std::min(AText.size(), rowText.size());
  AText = rowText.substr(0, typed);
  ATail = rowText.substr(typed);
  MarkFocusedRowSelected(true);
  return true;
}

void TkxCustomLookupEditLookupData::SelectItem() {
  // A focused row that is not the single selected one is no choice, for instance after a failed
  // search removed its mark.
  if (!IsFocusedRowSelected()) return;
  SetCurrentKeyFromRecord(FocusedRecordIndex());
  DoSelectItem();
}

void TkxCustomLookupEditLookupData::SetCurrentKey(const Variant& AKey) {
  currentKey_ = AKey;
  SynchronizeList();
}

void TkxCustomLookupEditLookupData::SynchronizeItemIndex() {
  TLookupLock lock(ActiveProperties());
  SynchronizeWithText();
}

void TkxCustomLookupEditLookupData::DoCurrentKeyChanged() {
  if (onCurrentKeyChanged_) onCurrentKeyChanged_(this);
}

void TkxCustomLookupEditLookupData::DoSelectItem() {
  if (onSelectItem_) onSelectItem_(this);
}

// Here the key is the record index itself. LocateCurrentKey reads it back as one, so a descendant
// with real key values has to override both together.
void TkxCustomLookupEditLookupData::SetCurrentKeyFromRecord(int ARecordIndex) {
  currentKey_ = Variant(ARecordIndex);
}

void TkxCustomLookupEditLookupData::LocateCurrentKey() {
  TkxCustomDataController* dc = ListDataController();
  if (!dc) return;
  dc->ChangeFocusedRecordIndex(IsNoKey(currentKey_) ? -1
                                                    : static_cast<int>(currentKey_.AsInteger()));
}

void TkxCustomLookupEditLookupData::HandleListSelectItem(TObject* Sender) {
  (void)Sender;
  SelectItem();
}

void TkxCustomLookupEditLookupData::HandleListCloseUp(TObject* Sender, bool AAccept) {
  (void)Sender;
  // Closing goes through the editor, which receives the accept flag, and not straight to CloseUp
  // of this class.
  if (TkxCustomLookupEdit* edit = LookupEdit()) edit->CloseUp(AAccept);
}

bool TkxCustomLookupEditLookupData::IsFocusedRowSelected() {
  TkxCustomDataController* dc = ListDataController();
  if (!dc || dc->GetSelectedCount() != 1) return false;
  return dc->GetSelectedRowIndex(0) == dc->GetFocusedRowIndex();
}

// Matches the whole text, where Locate takes a prefix. A hit moves the focus and stores the key,
// which PrepareEditValue reads right afterwards; a miss clears the selection mark but keeps the
// old key.
bool TkxCustomLookupEditLookupData::LocateText(const AnsiString& AText) {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  TkxCustomDataController* dc = ListDataController();
  const int item = props ? props->GetListFieldItemIndex() : -1;
  if (item == -1 || !dc) return false;
  const int record = props->FindListRecordByText(item, AText, false);
  if (record == -1) {
    MarkFocusedRowSelected(false);
    return false;
  }
  dc->ChangeFocusedRecordIndex(record);
  SetCurrentKeyFromRecord(record);
  MarkFocusedRowSelected(true);
  return true;
}

void TkxCustomLookupEditLookupData::ResetIncrementalFilter() {
  if (TkxCustomDataController* dc = ListDataController()) dc->ResetIncrementalFilter();
}

void TkxCustomLookupEditLookupData::SynchronizeList() {
  LocateCurrentKey();
  if (TkxCustomLookupEditProperties* props = ActiveProperties()) props->MakeListFocusedRowVisible();
}

void TkxCustomLookupEditLookupData::SynchronizeWithText() {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  if (!props || props->InListDataChanged()) return;
  TkxCustomDataController* dc = ListDataController();
  const AnsiString text = EditorText();
  // The filter is brought in line first, because it decides which rows exist for the steps below;
  // the height is updated only when the filter text really changed.
  if (listShown_ && props->UsesIncrementalFiltering() && dc &&
      dc->ChangeIncrementalFilterText(text))
    UpdateDropDownHeight();
  bool found = false;
  const int item = props->GetListFieldItemIndex();
  if (dc && item != -1) {
    const int focused = dc->GetFocusedRecordIndex();
    if (focused != -1) found = DataCompareText(dc->GetDisplayText(focused, item), text, false);
    // With the list open, a focused row whose text fits is kept, even if an earlier row has the
    // same text. With it closed the search always runs: records 2 and 7 both reading "Smith" give
    // 2.
    if (!found || !listShown_) {
      const int record = props->FindListRecordByText(item, text, false);
      if (record != -1) {
        dc->ChangeFocusedRecordIndex(record);
        SetCurrentKeyFromRecord(record);
        found = true;
      }
    }
  }
  // Without a match the current key stays stored, but the missing mark keeps SelectItem from
  // accepting the focused row.
  MarkFocusedRowSelected(found);
}

void TkxCustomLookupEditLookupData::UpdateDropDownHeight() {
  TkxCustomLookupEdit* edit = LookupEdit();
  TkxCustomLookupEditProperties* props = ActiveProperties();
  TkxCustomDataController* dc = ListDataController();
  if (!listShown_ || !edit || !props || !dc || !edit->PopupWindow() ||
      !edit->PopupWindow()->Visible())
    return;
  // Three rows with DropDownRows 8 give a height for 3, twenty give 8, and an empty list still
  // gets the height of one row.
  const int rows = std::min(dc->GetRowCount(), props->DropDownRows());
  const int height = props->GetListHeightForRows(std::max(rows, 1));
  TWinControl* grid = props->GetListGrid();
  // An unchanged height ends here, so typing that leaves the row count alone does not rebuild the
  // popup.
  if (!grid || height == grid->ClientHeight()) return;
  if (!edit->PopupSizeChanged()) edit->ResetPopupHeight();
  edit->PreparePopupWindow();
}

TWinControl* TkxCustomLookupEditLookupData::GetList() {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  return props ? props->GetLookupList() : nullptr;
}

void TkxCustomLookupEditLookupData::CalculateListSize(int AMaxHeight, int AWidth, TSize& ASize) {
  (void)AMaxHeight, (void)AWidth;
  // Set before the early return, so the caller gets a defined size even without properties.
  ASize = TSize{0, 0};
  TkxCustomLookupEditProperties* props = ActiveProperties();
  if (!props) return;
  TkxCustomDataController* dc = ListDataController();
  const int rows = std::max(std::min(props->DropDownRows(), dc ? dc->GetRowCount() : 0), 1);
  ASize.cx = props->GetListContentWidth();
  ASize.cy = props->GetListHeightForRows(rows);
}

// Creates nothing: the grid belongs to the properties and is only placed in the parent. DetachList
// takes it out again.
void TkxCustomLookupEditLookupData::CreateList(TWinControl* AParent) {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  if (TWinControl* grid = props ? props->GetListGrid() : nullptr) grid->SetParent(AParent);
}

// APoint is in screen coordinates and is converted before the properties test it against the rows.
bool TkxCustomLookupEditLookupData::IsMouseOverList(const TPoint& APoint) {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  TWinControl* grid = props ? props->GetListGrid() : nullptr;
  return grid && props->IsPointOverListRow(grid->ScreenToClient(APoint));
}

void TkxCustomLookupEditLookupData::SetListBounds(const TRect& ARect) {
  TkxCustomLookupEditProperties* props = ActiveProperties();
  TWinControl* grid = props ? props->GetListGrid() : nullptr;
  if (!grid) return;
  grid->SetBounds(ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
  // The window handle must exist and the bounds be final before scrolling, as the height decides
  // whether the focused row is in view.
  grid->HandleNeeded();
  props->MakeListFocusedRowVisible();
}

// ---------------------------------------------------------------------------
// TkxCustomLookupEdit

TkxCustomLookupEdit::TkxCustomLookupEdit(TComponent* AOwner, bool AIsInplace)
    : TkxCustomComboBox(AOwner, AIsInplace) {}

void TkxCustomLookupEdit::AfterConstruction() {
  TkxCustomComboBox::AfterConstruction();
  // After the text editor's own default size.
  SetWidth(145);
}

TkxCustomEditPropertiesClass TkxCustomLookupEdit::ClassGetPropertiesClass() {
  return &TkxCustomLookupEditProperties::StaticClass();
}

// The lock encloses the base's work on both sides, raised before it here and lowered after it in
// EndPostEditValue, so list changes caused by posting do not come back as Changed. Each call needs
// its counterpart, or the count stays raised.
void TkxCustomLookupEdit::BeginPostEditValue() {
  ActiveProperties()->LockLookupData();
  TkxCustomComboBox::BeginPostEditValue();
}

void TkxCustomLookupEdit::EndPostEditValue() {
  TkxCustomComboBox::EndPostEditValue();
  ActiveProperties()->UnlockLookupData();
}

void TkxCustomLookupEdit::PropertiesChanged(TObject* Sender) {
  // Text the user has modified in the focused editor is not overwritten by the value's text.
  if (!Focused() || !ModifiedAfterEnter()) SynchronizeDisplayValue();
  TkxCustomComboBox::PropertiesChanged(Sender);
}

// Runs before the switch, while ActiveProperties still returns the properties whose grid sits in
// the popup.
void TkxCustomLookupEdit::RepositoryItemChanging() { ActiveProperties()->DetachListGrid(); }

void TkxCustomLookupEdit::SynchronizeDisplayValue() {
  TLiveToken alive(this);
  TkxCustomComboBox::SynchronizeDisplayValue();
  // The base call can run events that free the editor, so the token is tested before any member is
  // touched.
  if (!alive || !ILookupData()) return;
  if (HasPopupWindow()) ILookupData()->SetCurrentKey(EditValue());
  // When the list field is the key, the value serves as the text itself; otherwise the inner
  // editor needs the text belonging to the key.
  if (!ActiveProperties()->IsListFieldKey() && InnerTextEdit()) {
    AnsiString text;
    ILookupData()->GetDisplayText(EditValue(), text);
    InnerTextEdit()->SetEditValue(Variant(text));
  }
}

void TkxCustomLookupEdit::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                                           bool AEditFocused) {
  (void)AEditFocused;
  TkxCustomLookupEditProperties* props = ActiveProperties();
  if (props->IsListFieldKey()) {
    AEditValue = ADisplayValue;
    return;
  }
  TkxCustomLookupEditLookupData* data = LookupEditData();
  if (!data) {
    props->GetNullKey(AEditValue);
    return;
  }
  const AnsiString displayText = VarToStr(ADisplayValue);
  AnsiString keyText;
  data->GetDisplayText(data->CurrentKey(), keyText);
  // Checking the current key first protects a choice among equal texts: if the second of two
  // "Smith" rows was picked, a search would return the first one and change the value.
  if (keyText == displayText) {
    AEditValue = data->CurrentKey();
    return;
  }
  // This conversion has a side effect: a match also moves the list's focus and replaces the
  // current key.
  if (data->LocateText(displayText))
    AEditValue = data->CurrentKey();
  else
    props->GetNullKey(AEditValue);
}

void TkxCustomLookupEdit::DropDown() {
  TLiveToken alive(this);
  TkxCustomComboBox::DropDown();
  // Done after the base has opened the list, so the key of the edit value has the last word on
  // which row is focused. The token covers an editor freed during opening.
  if (alive && ILookupData()) ILookupData()->SetCurrentKey(EditValue());
}

KL_CLASS_IMPL(TkxCustomLookupEditProperties)
KL_CLASS_IMPL(TkxCustomLookupEditLookupData)
KL_CLASS_IMPL(TkxCustomLookupEdit)

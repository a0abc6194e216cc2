/*
 * Runs the edit, insert, delete and post operations of a data controller and keeps the state of
 * the one record being edited. BeginEditing or BeginInserting picks that record, the value setters
 * write to it through the controller, and Post or Cancel ends the session through ResetEditing.
 * The record and value methods turn a record index into the handle kept in the key data field,
 * hand it to the custom data source and give a neutral answer when there is none. Calls into the
 * controller can run handlers that free both controller and provider, so the longer methods hold a
 * liveness token and stop once it reports the end.
 */
#include "kxDataProvider.h"

#include <algorithm>

#include "kxDataConsts.h"
#include "kxDataController.h"

// ---------------------------------------------------------------------------
// TkxCustomDataSource

TkxCustomDataSource::~TkxCustomDataSource() {
  // The owning provider has to drop its pointer here, or its next call would reach a destroyed
  // source. Its setter also clears the links back to it.
  if (owner_) owner_->SetCustomDataSource(nullptr);
}

// The provider passes the index of the field, so by default field 3 has item handle 3. A source
// with its own column identifiers overrides this mapping.
TkxCustomDataSource::TItemHandle TkxCustomDataSource::GetItemHandle(int AItemIndex) {
  return AItemIndex;
}

TkxCustomDataController* TkxCustomDataSource::DataController() const {
  TkxCustomDataProvider* p = Provider();
  return p ? p->DataController() : nullptr;
}

// The handle is read back from the key field's stored value. 0 stands for no controller, no key
// field or a Null key, so a source that uses 0 as a real handle cannot tell these cases apart.
TkxCustomDataSource::TRecordHandle TkxCustomDataSource::GetRecordHandle(int ARecordIndex) const {
  TkxCustomDataController* dc = DataController();
  if (!dc || !dc->KeyDataField()) return 0;
  Variant v = dc->DataStorage()->GetValue(ARecordIndex, dc->KeyDataField()->GetValueDef());
  return v.IsNull() ? 0 : static_cast<TRecordHandle>(v.AsInt64());
}

// Reads the key of one record after another, so the cost grows with the record count. The lowest
// index wins on duplicates: with handles 10, 20, 20 a search for 20 gives 1.
int TkxCustomDataSource::GetRecordIndexByHandle(TRecordHandle AHandle) const {
  TkxCustomDataController* dc = DataController();
  if (!dc) return -1;
  for (int i = 0; i < dc->DataStorage()->RecordCount(); ++i)
    if (GetRecordHandle(i) == AHandle) return i;
  return -1;
}

// The key field is checked before anything is appended, so a result of -1 leaves the store as it
// was.
int TkxCustomDataSource::AddRecordHandle(TRecordHandle AHandle) {
  TkxCustomDataController* dc = DataController();
  if (!dc || !dc->KeyDataField()) return -1;
  int index = dc->DataStorage()->AppendRecord();
  dc->DataStorage()->SetValue(index, dc->KeyDataField()->GetValueDef(),
                              Variant(static_cast<long long>(AHandle)));
  return index;
}

// ---------------------------------------------------------------------------
// TkxCustomDataProvider

TkxCustomDataProvider* TkxCustomDataProviderMeta::Create(
    TkxCustomDataController* ADataController) const {
  (void)ADataController;
  // Reached for a provider class that cannot be built from a controller. The call does not return,
  // which is why no value follows.
  AbstractError(ClassName().c_str());
}

// A saved record still lives in the controller's storage, so the storage must exist when this
// runs. The links are cleared by hand instead of through SetCustomDataSource, which would ask the
// controller to update its structure in the middle of destruction.
TkxCustomDataProvider::~TkxCustomDataProvider() {
  DeleteSavedRecord();
  if (customDataSource_) {
    if (customDataSource_->OwnerProvider() == this) customDataSource_->SetOwnerProvider(nullptr);
    if (customDataSource_->CurrentProvider() == this)
      customDataSource_->SetCurrentProvider(nullptr);
    customDataSource_ = nullptr;
  }
}

TkxCustomDataSource* TkxCustomDataProvider::Source() {
  // Several providers can share one source. Making this one current points the source's
  // DataController(), and with it the handle lookups, at this provider's controller. Callers
  // therefore go through Source() first and may use customDataSource_ directly afterwards.
  if (customDataSource_) customDataSource_->SetCurrentProvider(this);
  return customDataSource_;
}

TkxCustomDataSource::TItemHandle TkxCustomDataProvider::ItemHandleOf(TkxCustomDataField* AField) {
  // Has no null test of its own; callers make sure that a source is set.
  return customDataSource_->GetItemHandle(AField->Index());
}

bool TkxCustomDataProvider::SupportsRecordKeys() {
  return Source() ? customDataSource_->IsRecordIdSupported() : false;
}

bool TkxCustomDataProvider::CanDelete() { return dataController_->GetRecordCount() > 0; }

// Despite the question in its name this starts a record edit when none is running and marks the
// item as being edited. ARecordIndex is just checked; the record that gets edited is the one
// BeginEditing takes from the focus.
bool TkxCustomDataProvider::CanInitEditing(int ARecordIndex) {
  dataController_->CheckRecordRange(ARecordIndex);
  if (!IsEditing()) Edit();
  SetItemEditing();
  return true;
}

// Undoes the session: an inserted record is deleted, an edited one gets its saved values back. The
// work sits between BeginUpdate and EndUpdate, and the exception path closes the update too while
// the controller lives.
void TkxCustomDataProvider::Cancel() {
  TkxCustomDataController* dc = dataController_;
  // A handler may free the controller and with it this provider.
  TkxDataControllerLink link(dc);
  dc->DoBeforeCancel();
  if (!link.Alive()) return;
  dc->BeginUpdate();
  try {
    int record = editingRecordIndex_;
    if ((record >= 0 && record < dc->GetRecordCount()) || dc->IsNewItemRecordIndex(record)) {
      if (IsInserting()) {
        // The new item record has a negative index and is left to ResetEditing. The focus can end
        // up behind the last record: with 5 records and the inserted one focused at 4, the
        // deletion leaves 4, so 4 >= 4 moves the focus to 3.
        int focused = dc->GetFocusedRecordIndex();
        if (record >= 0) dc->DeleteRecord(record);
        if (focused >= dc->GetRecordCount() && dc->GetRecordCount() > 0)
          dc->ChangeFocusedRecordIndex(dc->GetRecordCount() - 1);
      } else if (savedRecordIndex_ != 0) {
        // 0 means that BeginEditing made no copy, as with an open data source, and then there is
        // nothing to restore from.
        dc->AssignRecordValues(savedRecordIndex_, record);
      }
    }
    // Has to come after the values are copied back, because it deletes the saved record.
    ResetEditing();
  } catch (...) {
    if (link.Alive()) dc->EndUpdate();
    throw;
  }
  dc->EndUpdate();
  if (link.Alive()) dc->DoAfterCancel();
}

void TkxCustomDataProvider::Delete() {
  TkxCustomDataController* dc = dataController_;
  int record = dc->GetFocusedRecordIndex();
  if (record < 0) return;
  dc->DoBeforeDelete(record);
  // The deletion reaches the view's handlers, which may free the view, its
  // data controller and this provider with it.
  TLiveToken alive(dc);
  // Kept in a local so that the decision made at the start also holds at the end, without reading
  // a member of a provider that may be gone.
  const bool keyed = customDataSource_ != nullptr;
  if (keyed) dc->BeginKeyedUpdate();
  try {
    dc->DeleteRecord(record);
    // When the deletion leaves no focused record, the last remaining row takes the focus; with 4
    // rows left that is row 3.
    if (alive && dc->GetFocusedRecordIndex() == -1 && dc->GetRowCount() > 0)
      dc->ChangeFocusedRowIndex(dc->GetRowCount() - 1);
  } catch (...) {
    if (keyed && alive) dc->EndKeyedUpdate();
    throw;
  }
  if (!alive) return;
  if (keyed) dc->EndKeyedUpdate();
  if (alive) dc->DoAfterDelete();
}

// Expects AList in ascending order without duplicates and walks it backwards, so a deletion does
// not shift the indexes still to come. For 2 and 5, record 5 goes first and 2 stays valid; the
// other way round the old 5 would already have become 4.
void TkxCustomDataProvider::DeleteRecords(const std::vector<int>& AList) {
  TkxCustomDataController* dc = dataController_;
  bool keyed = customDataSource_ != nullptr;
  // Handlers told of the deletions may free the data controller and this
  // provider with it.
  TLiveToken alive(dc);
  if (keyed) dc->BeginKeyedUpdate();
  dc->DoBeginUpdate();
  try {
    for (auto it = AList.rbegin(); it != AList.rend() && alive; ++it) {
      dc->DoBeforeDelete(*it);
      if (alive) dc->DeleteRecord(*it);
      if (alive) dc->DoAfterDelete();
    }
  } catch (...) {
    if (alive) dc->DoEndUpdate();
    if (keyed && alive) dc->EndKeyedUpdate();
    throw;
  }
  // The two locks are released in the reverse order of taking them, with a liveness test before
  // each, since releasing the first may already run handlers.
  if (alive) dc->DoEndUpdate();
  if (keyed && alive) dc->EndKeyedUpdate();
  if (!alive) return;
  // While an enclosing update still locks the info object, the focus is left as it is.
  if (!dc->DataControllerInfo()->IsLocked() && dc->GetFocusedRecordIndex() == -1 &&
      dc->GetRowCount() > 0)
    dc->ChangeFocusedRowIndex(dc->GetRowCount() - 1);
}

// Gathers the records of all selected rows before the first deletion, because row indexes change
// as records go. Selected rows outside the current row range are skipped.
void TkxCustomDataProvider::DeleteSelection() {
  TkxCustomDataController* dc = dataController_;
  TkxCustomDataControllerInfo* info = dc->DataControllerInfo();
  std::vector<int> records;
  for (int i = 0; i < dc->GetSelectedCount(); ++i) {
    int row = dc->GetSelectedRowIndex(i);
    if (row >= 0 && row < dc->GetRowCount()) info->GetRowRecords(row, records);
  }
  // A group row and one of its records may both be selected.
  std::sort(records.begin(), records.end());
  // unique removes just adjacent duplicates and so depends on the sort, as does DeleteRecords. A
  // list of 4, 4 would otherwise delete record 4 and then the record that moved into its place.
  records.erase(std::unique(records.begin(), records.end()), records.end());
  TLiveToken alive(dc);
  DeleteRecords(records);
  if (alive) dc->ClearSelection();
}

Variant TkxCustomDataProvider::GetEditValue(int ARecordIndex, TkxCustomDataField* AField,
                                            int AValueSource) {
  (void)AValueSource;
  // Other negative indexes pass, since they name internal records such as the new item record.
  if (ARecordIndex == NoEditingRecord) DataControllerError(&SkxRecordIndexError);
  return dataController_->GetRecordValue(ARecordIndex, AField);
}

// Ends the session by keeping the values. Pending item data is fetched first because storing it
// can set modified_, which decides below whether an insert is kept.
void TkxCustomDataProvider::Post() {
  TkxCustomDataController* dc = dataController_;
  // A handler may free the controller and with it this provider.
  TkxDataControllerLink link(dc);
  auto alive = [&link] { return link.Alive(); };
  if (itemEditing_) dc->DoUpdateData();
  int record = editingRecordIndex_;
  bool done = false;
  // An insert in which nothing was modified is cancelled rather than stored; an edit of an
  // existing record is posted even when unmodified.
  if (!IsInserting() || modified_) {
    dc->DoBeforePost();
    if (!alive()) return;
    if (IsInserting() && dc->IsNewItemRecordIndex(record)) {
      // A DataChanged that arrives while the record is being appended would call ResetEditing and
      // delete the new item record before its values are copied. The lock reduces it to
      // ResetItemEditing, and the exception path must clear it as well.
      if (customDataSource_) dataChangedLocked_ = true;
      try {
        int appended = dc->AppendRecord();
        insertedRecordIndex_ = appended;
        dc->AssignRecordValues(record, appended);
        // From here on the notification names the real record instead of the negative index of the
        // new item record.
        record = appended;
      } catch (...) {
        dataChangedLocked_ = false;
        throw;
      }
      dataChangedLocked_ = false;
    }
    // Deletes the new item record, so it must follow the copy of its values.
    ResetEditing();
    done = true;
  } else {
    Cancel();
    if (!alive()) return;
    // The insert was cancelled, so the notification below names no record and DoAfterPost is not
    // called.
    record = -1;
  }
  dc->DataChangedNotify(dckRecord, -1, record);
  if (!alive()) return;
  if (done) dc->DoAfterPost();
}

void TkxCustomDataProvider::UpdateData() {
  if (itemEditing_) dataController_->DoUpdateData();
  // Clearing the flag after the data has gone out keeps a following Post from asking for it again.
  ResetItemEditing();
}

bool TkxCustomDataProvider::SetEditValue(int ARecordIndex, TkxCustomDataField* AField,
                                         const Variant& AValue, int AValueSource) {
  Variant v = AValue;
  // For value source 1 an empty string is stored as Null; for other sources it stays an empty
  // string.
  if (AValueSource == 1 && !v.IsNull() && VarIsString(v) && VarToStr(v).empty()) v = Null();
  dataController_->SetValue(ARecordIndex, AField->Index(), v);
  SetModified();
  return true;
}

// Unlike SetEditValue this does not mark the edit as modified. Grouping values filled in by
// InitNewRecord therefore do not count as a change, and an otherwise untouched insert is still
// cancelled by Post.
void TkxCustomDataProvider::AssignItemValue(int ARecordIndex, TkxCustomDataField* AField,
                                            const Variant& AValue) {
  dataController_->SetValue(ARecordIndex, AField->Index(), AValue);
}

// AGroupingValues[i] belongs to grouping level i. With 3 levels and 2 values, levels 0 and 1 are
// filled and the third is left alone. DoNewRecord comes last, so its handlers find the grouping
// values in place and can replace them.
void TkxCustomDataProvider::InitNewRecord(int ARecordIndex,
                                          const std::vector<Variant>& AGroupingValues) {
  TkxCustomDataController* dc = dataController_;
  int levels = dc->GetGroupingItemCount();
  if (levels > 0 && dc->Options().Contains(dcoAssignGroupingValues)) {
    for (int i = 0; i < levels && i < static_cast<int>(AGroupingValues.size()); ++i)
      AssignItemValue(ARecordIndex, dc->DataControllerInfo()->GroupingFieldList()->Items(i).Field,
                      AGroupingValues[i]);
  }
  dc->DoNewRecord(ARecordIndex);
}

void TkxCustomDataProvider::BeginEditing() {
  TkxCustomDataController* dc = dataController_;
  // Editing on the focused new item row means adding a record, so the request becomes an insert
  // and the rest is left to BeginInserting.
  if (dc->UseNewItemRowForEditing() && dc->NewItemRowFocused() && !IsInserting()) {
    dc->Insert();
    return;
  }
  editingRecordIndex_ = dc->GetFocusedRecordForEdit();
  if (editingRecordIndex_ >= 0 && editingRecordIndex_ < dc->GetRecordCount()) {
    // The neighbours keep the edited record on its row while its values change.
    int row = dc->GetFocusedRowIndex();
    int rows = dc->GetRowCount();
    // One neighbour is kept: the next row's record, or the previous one on the last row. With 3
    // rows, row 1 keeps the record of row 2 and row 2 that of row 1; a single row keeps its own
    // record.
    if (row >= 0 && row < rows - 1)
      nextEditingRecordIndex_ = dc->GetRowRecordIndex(row + 1);
    else if (row >= 0)
      prevEditingRecordIndex_ = dc->GetRowRecordIndex(row > 0 ? row - 1 : row);
  }
  // This copy is what Cancel restores. An insert needs none, because cancelling it deletes the
  // record.
  if (editingRecordIndex_ >= 0 && !IsDataSourceOpen() && !inserting_)
    SaveRecord(editingRecordIndex_);
  dc->Changed(dccUpdateRecord);
}

void TkxCustomDataProvider::BeginInserting(bool AAppend) {
  TkxCustomDataController* dc = dataController_;
  // Posting, the insert's handlers and the focus moved onto the new record
  // may free the view with its controller and this provider.
  TLiveToken alive(this);
  if (!IsDataSourceOpen()) {
    // A second insert while the new record is still untouched stays on that record instead of
    // adding another one.
    if (IsInserting() && !itemEditing_ && !modified_) return;
    if (IsEditing() && (itemEditing_ || modified_)) {
      // Pending item data must reach the record before it is posted. An edit with nothing pending
      // or modified is not posted.
      if (itemEditing_) UpdateData();
      dc->Post();
      if (!alive) return;
    }
  }
  dc->DoBeforeInsert();
  if (!alive) return;
  dc->BeginUpdate();
  try {
    std::vector<Variant> grouping;
    int rows = dc->GetRowCount();
    if (dc->UseNewItemRowForEditing()) {
      int source = dc->GetFocusedRecordIndex();
      // Without a focused record the first row supplies the grouping values for the new record.
      if (source < 0 && rows > 0) source = dc->GetRowRecordIndex(0);
      dc->GetGroupingValues(source, grouping);
      editingRecordIndex_ = dc->GetNewItemRecordIndex();
      dc->SetNewItemRowFocused(true);
    } else {
      if (!AAppend) dc->ClearSelection();
      // No record is added to the store in this branch; the active record serves as the edited
      // one.
      if (IsGridMode()) {
        editingRecordIndex_ = dc->GetActiveRecordIndex();
        dc->GetGroupingValues(editingRecordIndex_, grouping);
      } else if (AAppend) {
        // Read before the append, so it names the record that will precede the new one, which also
        // passes on its grouping values.
        int last = rows > 0 ? dc->GetRowRecordIndex(rows - 1) : -1;
        dc->GetGroupingValues(last, grouping);
        editingRecordIndex_ = dc->AppendRecord();
        prevEditingRecordIndex_ = last >= 0 ? last : NoEditingRecord;
      } else {
        int at = dc->GetFocusedRecordIndex();
        if (at < 0) at = 0;
        if (at > dc->GetRecordCount()) at = dc->GetRecordCount();
        // The grouping values must be read before the insertion, which pushes the old record from
        // at to at + 1. With the focus on 2 of 5 records, the new one takes 2 and 3 becomes the
        // next neighbour; in an empty store at is 0 and there is no neighbour.
        dc->GetGroupingValues(at, grouping);
        dc->InsertRecord(at);
        editingRecordIndex_ = at;
        if (at + 1 < dc->GetRecordCount()) nextEditingRecordIndex_ = at + 1;
      }
    }
    InitNewRecord(editingRecordIndex_, grouping);
    itemEditing_ = false;
    inserting_ = true;
  } catch (...) {
    dc->EndUpdate();
    throw;
  }
  dc->EndUpdate();
  if (!alive) return;
  // The new item row got its focus above, so a record-based focus change is made for the other
  // cases alone.
  if (!dc->IsNewItemRecordIndex(editingRecordIndex_))
    dc->ChangeFocusedRecordIndex(editingRecordIndex_);
  if (alive) dc->DoAfterInsert();
}

void TkxCustomDataProvider::ResetEditing() {
  TkxCustomDataController* dc = dataController_;
  // NoEditingRecord is negative too, so it is ruled out before the controller is asked.
  if (editingRecordIndex_ < 0 && editingRecordIndex_ != NoEditingRecord &&
      dc->IsNewItemRecordIndex(editingRecordIndex_))
    dc->DeleteNewItemRecord();
  editingRecordIndex_ = NoEditingRecord;
  prevEditingRecordIndex_ = NoEditingRecord;
  nextEditingRecordIndex_ = NoEditingRecord;
  inserting_ = false;
  itemEditing_ = false;
  modified_ = false;
  DeleteSavedRecord();
}

int TkxCustomDataProvider::AppendRecord() {
  if (!Source()) return -1;
  // The lookup searches the controller's store, so the source must have added the new handle there
  // by the time it returns; otherwise the result is -1.
  return customDataSource_->GetRecordIndexByHandle(customDataSource_->AppendRecord());
}

void TkxCustomDataProvider::DeleteRecord(int ARecordIndex) {
  if (Source()) customDataSource_->DeleteRecord(customDataSource_->GetRecordHandle(ARecordIndex));
}

bool TkxCustomDataProvider::HasDetailChildren(int ARecordIndex, int ARelationIndex) {
  return Source() ? customDataSource_->GetDetailHasChildren(ARecordIndex, ARelationIndex) : false;
}

AnsiString TkxCustomDataProvider::GetDisplayText(int ARecordIndex, TkxCustomDataField* AField) {
  if (!Source()) return AnsiString();
  return customDataSource_->GetDisplayText(customDataSource_->GetRecordHandle(ARecordIndex),
                                           ItemHandleOf(AField));
}

AnsiString TkxCustomDataProvider::GetGridModeDisplayText(int ARecordIndex,
                                                         TkxCustomDataField* AField) {
  (void)ARecordIndex;
  (void)AField;
  return AnsiString();
}

Variant TkxCustomDataProvider::GetGridModeValue(int ARecordIndex, TkxCustomDataField* AField) {
  (void)ARecordIndex;
  (void)AField;
  return Null();
}

Variant TkxCustomDataProvider::GetRecordId(int ARecordIndex) {
  if (!Source()) return Null();
  return customDataSource_->GetRecordId(customDataSource_->GetRecordHandle(ARecordIndex));
}

Variant TkxCustomDataProvider::GetValue(int ARecordIndex, TkxCustomDataField* AField) {
  if (!Source()) return Null();
  return customDataSource_->GetValue(customDataSource_->GetRecordHandle(ARecordIndex),
                                     ItemHandleOf(AField));
}

TkxValueDefReaderClass TkxCustomDataProvider::GetValueDefReaderClass() {
  return &TkxValueDefReader::StaticClass();
}

int TkxCustomDataProvider::InsertRecord(int ARecordIndex) {
  if (!Source()) return -1;
  // A source without insert support appends instead, so the index returned need not be
  // ARecordIndex.
  TkxCustomDataSource::TRecordHandle handle =
      customDataSource_->IsInsertSupported()
          ? customDataSource_->InsertRecord(customDataSource_->GetRecordHandle(ARecordIndex))
          : customDataSource_->AppendRecord();
  return customDataSource_->GetRecordIndexByHandle(handle);
}

// Internal records have negative indexes and keep their values in the store, while the others
// belong to the source when there is one. Two stored records are compared there directly; a mixed
// pair, such as -1 and 7, takes one pointer from each side.
int TkxCustomDataProvider::CompareRawValues(int ARecordIndex1, int ARecordIndex2,
                                            TkxCustomDataField* AField) {
  TkxDataStorage* storage = dataController_->DataStorage();
  TkxValueDef* def = AField->GetValueDef();
  if (!def) return 0;
  bool internal1 = ARecordIndex1 < 0 || !customDataSource_;
  bool internal2 = ARecordIndex2 < 0 || !customDataSource_;
  if (internal1 && internal2) return storage->CompareRecords(ARecordIndex1, ARecordIndex2, def);
  const void* p[2] = {nullptr, nullptr};
  bool isNull[2];
  int records[2] = {ARecordIndex1, ARecordIndex2};
  bool internal[2] = {internal1, internal2};
  for (int i = 0; i < 2; ++i) {
    if (internal[i]) {
      isNull[i] = storage->GetValuePointer(records[i], def, p[i]);
    } else {
      Source();
      // The source reports whether a value is present, the storage whether it is null, hence the
      // negation. Both pointers are read after the loop, so a source must keep the first valid
      // through the second call.
      isNull[i] = !customDataSource_->GetValuePointer(
          customDataSource_->GetRecordHandle(records[i]), ItemHandleOf(AField), p[i]);
    }
  }
  return def->CompareValues(isNull[0], isNull[1], p[0], p[1]);
}

int TkxCustomDataProvider::CompareRecords(int ARecordIndex1, int ARecordIndex2,
                                          TkxCustomDataField* AField) {
  if (!Source()) return 0;
  return customDataSource_->CompareValues(customDataSource_->GetRecordHandle(ARecordIndex1),
                                          customDataSource_->GetRecordHandle(ARecordIndex2),
                                          ItemHandleOf(AField));
}

void TkxCustomDataProvider::SetDisplayText(int ARecordIndex, TkxCustomDataField* AField,
                                           const AnsiString& AText) {
  (void)ARecordIndex;
  (void)AField;
  (void)AText;
}

void TkxCustomDataProvider::SetRecordCount(int ACount) {
  if (Source()) customDataSource_->SetRecordCount(ACount);
}

void TkxCustomDataProvider::SetValue(int ARecordIndex, TkxCustomDataField* AField,
                                     const Variant& AValue) {
  if (Source())
    customDataSource_->SetValue(customDataSource_->GetRecordHandle(ARecordIndex),
                                ItemHandleOf(AField), AValue);
}

// The controller's notifications reach the view's handlers, which may free the
// view with its controller and this provider: nothing of it is touched then.

void TkxCustomDataProvider::ActiveChanged(bool AActive) {
  TLiveToken alive(this);
  dataController_->ActiveChanged(AActive);
  if (alive) ResetItemEditing();
}

void TkxCustomDataProvider::DataChanged(int AKind, int AItemIndex, int ARecordIndex) {
  TLiveToken alive(this);
  // While frozen the notification is dropped, not queued, yet the editing state below is still
  // reset.
  if (!IsFrozen()) dataController_->DataChangedNotify(AKind, AItemIndex, ARecordIndex);
  if (!alive) return;
  if (dataChangedLocked_)
    ResetItemEditing();
  else
    ResetEditing();
}

void TkxCustomDataProvider::DataScrolled(int ADistance) {
  TLiveToken alive(this);
  dataController_->DataScrolled(ADistance);
  if (alive) ResetItemEditing();
}

void TkxCustomDataProvider::LayoutChanged(int AKind) {
  (void)AKind;
  dataController_->CheckDataLoad();
}

void TkxCustomDataProvider::DeleteSavedRecord() {
  if (savedRecordIndex_ != 0) {
    // Clearing the index afterwards lets later calls, including the one from the destructor, find
    // nothing to do.
    dataController_->DataStorage()->DeleteRecord(savedRecordIndex_);
    savedRecordIndex_ = 0;
  }
}

void TkxCustomDataProvider::SaveRecord(int ARecordIndex) {
  // An existing internal record is reused and overwritten, so one provider holds at most one copy.
  if (savedRecordIndex_ == 0)
    savedRecordIndex_ = dataController_->DataStorage()->AddInternalRecord();
  dataController_->AssignRecordValues(ARecordIndex, savedRecordIndex_);
}

int TkxCustomDataProvider::AddRecordHandle(TkxCustomDataSource::TRecordHandle AHandle) {
  return Source() ? customDataSource_->AddRecordHandle(AHandle) : -1;
}

void TkxCustomDataProvider::LoadDataSourceRecordHandles() {
  if (Source()) customDataSource_->LoadRecordHandles();
}

void TkxCustomDataProvider::SetCustomDataSource(TkxCustomDataSource* ASource) {
  if (!IsCustomDataSourceSupported() || customDataSource_ == ASource) return;
  if (customDataSource_ && customDataSource_->OwnerProvider() == this)
    customDataSource_->SetOwnerProvider(nullptr);
  if (customDataSource_ && customDataSource_->CurrentProvider() == this)
    customDataSource_->SetCurrentProvider(nullptr);
  customDataSource_ = ASource;
  // The first provider to connect becomes the owner. Later ones share the source and become
  // current when they use it.
  if (customDataSource_ && !customDataSource_->OwnerProvider())
    customDataSource_->SetOwnerProvider(this);
  // Runs after the links are switched, so the controller sees the new source while updating.
  if (!dataController_->IsDestroying()) dataController_->UpdateStructure();
}

KL_CLASS_IMPL(TkxCustomDataSource)
KL_CLASS_IMPL(TkxCustomDataProvider)

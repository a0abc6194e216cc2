/*
 * Joins a data controller to a dataset through a data link: dataset events enter by the link, are
 * passed to the provider, and there become record, focus and editing changes in the controller. In
 * the other direction the provider's move, edit, insert and delete methods act on the dataset's
 * current record. Several providers may share one dataset, so they find each other through a
 * common registry and read each other's flags (frozen, locating, inserting, checking an edit) to
 * decide whose movement a notice belongs to. The heart of this is DataSetChangedNotify, which
 * tries its cases in a fixed order. Handlers reached on the way may free the provider, so flags
 * are cleared through WhileAlive and long methods test a live token before going on.
 */
#include "kxDBDataProvider.h"

#include <algorithm>

#include "kxDBAdapters.h"
#include "kxDBDataController.h"
#include "kxDBDataSelection.h"
#include "kxDBValueReader.h"
#include "kxDataUtils.h"
#include "kxFinally.h"

namespace {

// Every dataset provider alive; made by the first, freed with the last.
std::vector<TkxDBDataProvider*>* dbProviders = nullptr;

// A search key being typed (dsSetKey) counts as editing too, so Freeze cancels it just as it
// cancels an edit or an insert.
bool IsDataSetEditState(TDataSetState AState) {
  return AState == dsEdit || AState == dsInsert || AState == dsSetKey;
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxDBDataLink

void TkxDBDataLink::ActiveChanged() {
  if (!provider_) return;
  provider_->assigningFields_ = true;
  TkxFinally clear(WhileAlive(this, [this] { provider_->assigningFields_ = false; }));
  provider_->ActiveChanged(Active());
}

void TkxDBDataLink::DataSetChanged() {
  if (!provider_) return;
  provider_->DataSetChangedNotify();
}

void TkxDBDataLink::DataSetScrolled(int Distance) {
  if (!provider_) return;
  provider_->DataScrolled(Distance);
}

void TkxDBDataLink::EditingChanged() {
  if (!provider_) return;
  provider_->EditingChangedNotify();
}

// Offers the focus to the first item bound to the field and stops there, whether or not that item
// takes it. Clearing the by-reference Field tells the dataset that the request has been met.
void TkxDBDataLink::FocusControl(TField*& Field) {
  if (!provider_) return;
  TkxDBDataController* dc = provider_->DBDataController();
  for (int i = 0; i < dc->GetItemCount(); ++i) {
    auto* f = static_cast<TkxDBDataField*>(dc->Fields()->Items(i));
    if (f->IsValueDefInternal() || f->Field() != Field) continue;
    bool done = false;
    dc->FocusItem(i, done);
    if (done) Field = nullptr;
    return;
  }
}

void TkxDBDataLink::LayoutChanged() {
  if (!provider_) return;
  provider_->LayoutChanged(3);
}

void TkxDBDataLink::RecordChanged(TField* Field) {
  if (!provider_) return;
  provider_->RecordChanged(Field);
}

void TkxDBDataLink::UpdateData() {
  if (!provider_) return;
  TkxDBDataController* dc = provider_->DBDataController();
  // Taken before DoUpdateData, so the read-back below still happens if writing the editor's value
  // ends the item editing.
  const bool itemEditing = provider_->IsItemEditing();
  if (itemEditing) dc->DoUpdateData();
  // While this link writes, the dataset tells it of no field change: the
  // values an editor has just written are read back here, else the row shows
  // the record as it was until the post.
  if (itemEditing || provider_->IsSmartRefresh()) provider_->RecordChanged(nullptr);
  // RecordChanged resets this as well, but it is not called on every path here.
  provider_->ResetItemEditing();
}

// ---------------------------------------------------------------------------
// TkxDBDataProvider: construction

TkxDBDataProvider::TkxDBDataProvider(TkxCustomDataController* ADataController)
    : TkxCustomDataProvider(ADataController) {
  if (!dbProviders) dbProviders = new std::vector<TkxDBDataProvider*>;
  dbProviders->push_back(this);
  dataLink_ = ::Create<TkxDBDataLink>(this);
  dataLink_->SetVisualControl(true);
}

TkxDBDataProvider::~TkxDBDataProvider() {
  // Another provider may still hold this one in its queue of postponed refreshes, and
  // UpdateGridMode would then notify a freed object.
  for (TkxDBDataProvider* p : *dbProviders) {
    auto& list = p->refreshLater_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  refreshLater_.clear();
  // Freed while frozen, by a handler reached meanwhile: the dataset, which
  // outlives the view, gets its controls back.
  TDataSet* ds = dataLink_->DataSet();
  // The dataset pointer is taken first because it is reached through the link. The link goes
  // before the controls are enabled, so the notices this releases no longer arrive here.
  dataLink_->Detach();
  FreeAndNil(dataLink_);
  if (ds)
    for (; disabledControls_ > 0; --disabledControls_) ds->EnableControls();
  dbProviders->erase(std::remove(dbProviders->begin(), dbProviders->end(), this),
                     dbProviders->end());
  if (dbProviders->empty()) {
    delete dbProviders;
    dbProviders = nullptr;
  }
}

TkxDBDataController* TkxDBDataProvider::DBDataController() const {
  return static_cast<TkxDBDataController*>(DataController());
}

void TkxDBDataProvider::SetDataSource(TDataSource* Value) {
  if (dataLink_->DataSource() != Value) dataLink_->SetDataSource(Value);
}

// Every provider on this one's dataset, this one included; callers that mean the others must skip
// it. The result is a copy of the pointers, and it is empty when there is no dataset.
std::vector<TkxDBDataProvider*> TkxDBDataProvider::DataSetProviders() const {
  std::vector<TkxDBDataProvider*> result;
  TDataSet* ds = DataSet();
  if (!ds || !dbProviders) return result;
  for (TkxDBDataProvider* p : *dbProviders)
    if (p->DataSet() == ds) result.push_back(p);
  return result;
}

bool TkxDBDataProvider::IsSmartRefresh() {
  TkxDBDataModeController* mode = DBDataController()->DataModeController();
  return mode && mode->SmartRefresh();
}

// The state belongs to the dataset, so this is also true when a sibling provider or an outside
// control began the edit.
bool TkxDBDataProvider::IsDatasetEditing() {
  TDataSet* ds = DataSet();
  return ds && IsDataSetEditState(ds->State());
}

// ---------------------------------------------------------------------------
// What the dataset is and allows

bool TkxDBDataProvider::IsGridMode() {
  TkxDBDataController* dc = DBDataController();
  // The settings go before the base controller's teardown asks.
  TkxDBDataModeController* mode = dc->DataModeController();
  return mode && mode->GridMode() && !GroupingActive() && dc->GetGroupingItemCount() == 0 &&
         !dc->IsPattern();
}

// Weaker than IsActive: a dataset whose controls are disabled still counts as open.
bool TkxDBDataProvider::IsDataSourceOpen() {
  TDataSet* ds = DataSet();
  return ds && ds->State() != dsInactive;
}

// True while another provider on the same dataset is running its own insert. InitNewRecord and
// IsDetailCurrent need to tell such an insert from one made outside the controllers.
bool TkxDBDataProvider::IsDataSourceBusy() {
  for (TkxDBDataProvider* p : DataSetProviders())
    if (p != this && p->inControllerInsert_) return true;
  return false;
}

// Whether the focused record and the dataset's current record follow each other. Grid mode implies
// it. A detail also needs SyncDetailDataSet; in SQL mode it is then in sync only while it is the
// current detail, and otherwise it needs record keys unless it is in grid mode.
bool TkxDBDataProvider::IsSyncMode() {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return false;
  TkxDBDataController* dc = DBDataController();
  TkxDBDataModeController* mode = dc->DataModeController();
  if (!mode || (!IsGridMode() && !mode->SyncMode())) return false;
  if (dc->IsDetailMode()) {
    if (!mode->SyncDetailDataSet()) return false;
    if (mode->DetailInSQLMode()) return currentDetail_;
    if (!dc->HasRecordKeys() && !IsGridMode()) return false;
  }
  return true;
}

void TkxDBDataProvider::SetCurrentDetail(bool Value) {
  if (currentDetail_ == Value) return;
  TkxDBDataController* dc = DBDataController();
  // At most one detail of a relation is to be current, so the others give it up before this one
  // takes it. The callback meets this controller too and must pass over it.
  if (Value)
    if (TkxCustomDataRelation* relation = dc->GetMasterRelation())
      dc->ForEachDetail(
          relation,
          [](void* AData, TkxCustomDataController* ADetail) {
            auto* self = static_cast<TkxDBDataProvider*>(AData);
            if (ADetail == self->DataController()) return;
            if (auto* other = dynamic_cast<TkxDBDataController*>(ADetail))
              other->DBProvider()->LoseCurrentDetail();
          },
          this);
  currentDetail_ = Value;
  dc->DetailDataSetCurrentChanged(Value);
}

void TkxDBDataProvider::LoseCurrentDetail() {
  if (!currentDetail_) return;
  TkxDBDataController* dc = DBDataController();
  // The flag is up while the focus is dropped, so the controller can tell this reset from a focus
  // change made by the user.
  dc->SetResettingCurrentDetail(true);
  TkxFinally clear(WhileAlive(dc, [dc] { dc->SetResettingCurrentDetail(false); }));
  currentDetail_ = false;
  dc->DetailDataSetCurrentChanged(false);
  dc->ChangeFocusedRecordIndex(-1);
}

// Decides which of the details sharing a dataset a notice is meant for. A provider checking an
// edit claims it at once and thereby shuts out the rest. Otherwise a focused row or the current
// mark is enough, unless a sibling is inserting: with row 2 focused here and an insert running
// there, the first test fails and only a focused new item row of an inserting dataset can still
// answer yes.
bool TkxDBDataProvider::IsDetailCurrent() {
  TkxDBDataController* dc = DBDataController();
  TkxDBDataModeController* mode = dc->DataModeController();
  if (!dc->IsDetailMode() || mode->DetailInSQLMode() || !IsSyncMode()) return currentDetail_;
  if (inEditCheck_) return true;
  bool anyEditCheck = false, otherInserting = false;
  for (TkxDBDataProvider* p : DataSetProviders()) {
    anyEditCheck = anyEditCheck || p->inEditCheck_;
    if (p != this) otherInserting = otherInserting || p->inControllerInsert_;
  }
  if (inControllerInsert_ ||
      ((dc->GetFocusedRowIndex() != -1 || currentDetail_) && !otherInserting))
    return !anyEditCheck;
  return dc->UseNewItemRowForEditing() && dc->IsNewItemRowFocused() && IsInserting() &&
         !anyEditCheck;
}

// False while controls are disabled, so Scroll and ReloadGridModeBuffer do nothing on a frozen
// dataset.
bool TkxDBDataProvider::IsActive() {
  TDataSet* ds = DataSet();
  return ds && ds->Active() && !ds->ControlsDisabled();
}

// Default fields exist only while the dataset is open; persistent ones can be read from a closed
// dataset as well.
bool TkxDBDataProvider::IsStructureAvailable() {
  TDataSet* ds = DataSet();
  return ds && ds->FieldCount() > 0 && (ds->Active() || !ds->DefaultFields());
}

bool TkxDBDataProvider::IsBOF() {
  TDataSet* ds = DataSet();
  return !ds || ds->Bof();
}

bool TkxDBDataProvider::IsEditing() { return IsDatasetEditing(); }

// For a detail the end is the end of its master's records, not of the dataset. Take detail keys 5,
// 7, 5, master 5 and the dataset on the second record: frozen, the 7 is passed over and the answer
// is no, with the dataset now on the third record; not frozen, the 7 already counts as the end.
// The call can therefore move the dataset, but only while frozen.
bool TkxDBDataProvider::IsEOF() {
  TDataSet* ds = DataSet();
  if (!ds) return true;
  TkxDBDataController* dc = DBDataController();
  AnsiString names = dc->EffectiveDetailKeyFieldNames();
  if (!dc->IsDetailMode() || IsGridMode() || names.empty()) return ds->Eof();
  const Variant& master = dc->MasterKeyValues();
  // Without a master key no record belongs to this detail.
  if (master.IsEmpty()) return true;
  if (ds->Eof()) return true;
  // A record being edited may not carry the master's key yet, so it is not taken for the end.
  if (IsDatasetEditing()) return false;
  if (!IsFrozen()) return !VarEquals(ds->FieldValues(names), master);
  // Reading the detail's records (the provider frozen): the dataset need not
  // be ordered by the detail key, so the master's records are not one run.
  // The first one was located; the rest are found by passing over the
  // records of other masters up to the end.
  while (!VarEquals(ds->FieldValues(names), master)) {
    ds->Next();
    if (ds->Eof()) return true;
  }
  return false;
}

bool TkxDBDataProvider::IsInserting() {
  TDataSet* ds = DataSet();
  return ds && ds->State() == dsInsert;
}

bool TkxDBDataProvider::IsModified() {
  TDataSet* ds = DataSet();
  return ds && ds->Modified();
}

// Without record keys the saved bookmark is the only mark of the record that was current before a
// reload. When the row just loaded sits on that bookmark, its index becomes the current one.
void TkxDBDataProvider::RecordAppended(int ARecordIndex) {
  TDataSet* ds = DataSet();
  if (!ds || DBDataController()->HasRecordKeys() || savedBookmark_.empty()) return;
  if (ds->BookmarkAvailable() && ds->CompareBookmarks(ds->Bookmark(), savedBookmark_) == 0)
    currentRecordIndex_ = ARecordIndex;
}

// ---------------------------------------------------------------------------
// Moving

void TkxDBDataProvider::First() {
  inFirst_ = true;
  TkxFinally clear(WhileAlive(this, [this] { inFirst_ = false; }));
  TkxCustomDataProvider::First();
  TDataSet* ds = DataSet();
  if (!ds) return;
  TkxDBDataController* dc = DBDataController();
  AnsiString names = dc->EffectiveDetailKeyFieldNames();
  if (!dc->IsDetailMode() || IsGridMode() || names.empty()) {
    ds->First();
    return;
  }
  // The dataset is left where it is; IsEOF answers true for the same empty key, so a reading loop
  // ends at once.
  if (dc->MasterKeyValues().IsEmpty()) return;
  bool reopened = false;
  dc->DataModeController()->DetailFirst(names, dc->MasterKeyValues(), reopened);
  // Bookmarks do not outlive a close, so the position saved before a reopening is replaced by the
  // new one.
  if (reopened) SavePosition();
  SetCurrentDetail(true);
}

void TkxDBDataProvider::Prior() {
  if (TDataSet* ds = DataSet()) ds->Prior();
}

void TkxDBDataProvider::Next() {
  if (TDataSet* ds = DataSet()) ds->Next();
}

void TkxDBDataProvider::Last() {
  if (TDataSet* ds = DataSet()) ds->Last();
}

void TkxDBDataProvider::MoveBy(int ADistance) {
  if (TDataSet* ds = DataSet()) ds->MoveBy(ADistance);
}

// Scrolls the visible rows by first going to the edge of the buffer. With 10 rows and row 3
// active, scrolling by -1 moves -1 - 3 = -4, one record above the top row; scrolling by 2 moves 2
// + 10 - 3 - 1 = 8, two records below the bottom row.
void TkxDBDataProvider::Scroll(int ADistance) {
  if (!IsGridMode() || ADistance == 0 || !IsActive()) return;
  int active = dataLink_->ActiveRecord();
  if (ADistance < 0)
    MoveBy(ADistance - active);
  else
    MoveBy(ADistance + dataLink_->RecordCount() - active - 1);
  TkxDBDataController* dc = DBDataController();
  dc->RefreshSelectionCounters();
  dc->SetFocusedRowSelected(true);
}

// A dataset without bookmarks leaves the bookmark empty, which makes RestorePosition do nothing.
void TkxDBDataProvider::SavePosition() {
  TDataSet* ds = DataSet();
  if (!ds) return;
  savedBookmark_ = ds->BookmarkAvailable() ? ds->Bookmark() : AnsiString();
  savedActiveRecord_ = ds->ActiveRecord();
  savedBof_ = ds->Bof();
  savedEof_ = ds->Eof();
}

void TkxDBDataProvider::RestorePosition() {
  TDataSet* ds = DataSet();
  if (!ds || savedBookmark_.empty()) return;
  try {
    if (!ds->BookmarkValid(savedBookmark_)) return;
    ds->SetBookmark(savedBookmark_);
    // Put the record back on the buffer row it had, so bound grids do not jump.
    int active = ds->ActiveRecord();
    int buffers = ds->BufferCount();
    // The two moves cancel out and serve only to scroll the buffer. With 10 rows, saved row 2 and
    // present row 7, moving by 7 brings the record up to row 2 with the cursor on row 9, and
    // moving by -7 returns to it. In the other direction, saved row 7 and present row 2, the moves
    // are -7 and 7.
    if (savedActiveRecord_ < active) {
      ds->MoveBy(buffers - savedActiveRecord_ - 1);
      ds->MoveBy(savedActiveRecord_ - buffers + 1);
    } else if (savedActiveRecord_ > active) {
      ds->MoveBy(-savedActiveRecord_);
      ds->MoveBy(savedActiveRecord_);
    }
    // Going to a bookmark clears Bof and Eof. One more step at the edge raises the flag again
    // without leaving the record.
    if (savedBof_ && !ds->Bof()) ds->Prior();
    if (savedEof_ && !ds->Eof()) ds->Next();
  } catch (const EDatabaseError&) {
    // The saved record may be gone; the reload goes on from where it stands.
  }
}

// ---------------------------------------------------------------------------
// Editing

bool TkxDBDataProvider::CanDelete() {
  TDataSet* ds = DataSet();
  return CanModify() && ds && !ds->IsEmpty();
}

bool TkxDBDataProvider::CanInitEditing(int ARecordIndex) {
  (void)ARecordIndex;
  // While the dataset enters edit mode this flag makes IsDetailCurrent answer yes here and no for
  // its siblings, and keeps RereadEditingRecord from reporting a record update.
  inEditCheck_ = true;
  bool result;
  {
    TkxFinally clear(WhileAlive(this, [this] { inEditCheck_ = false; }));
    result = dataLink_->Edit();
  }
  if (result) SetItemEditing();
  return result;
}

// Sync mode is required because changes go to the dataset's current record, which otherwise need
// not be the focused one.
bool TkxDBDataProvider::CanModify() {
  TDataSet* ds = DataSet();
  return ds && ds->Active() && ds->CanModify() && IsSyncMode();
}

void TkxDBDataProvider::DoAppendOrInsert(bool AAppend) {
  TDataSet* ds = DataSet();
  if (!ds) return;
  // Seen by this provider and its siblings: EditingChangedNotify does not add a second row for the
  // insert in grid mode, InitNewRecord fills in the starting values, and IsDataSourceBusy reports
  // true to the others.
  inControllerInsert_ = true;
  TkxFinally clear(WhileAlive(this, [this] { inControllerInsert_ = false; }));
  auto run = [ds, AAppend] {
    if (AAppend)
      ds->Append();
    else
      ds->Insert();
  };
  if (!IsDatasetEditing()) {
    run();
    return;
  }
  // An insert still open is finished here: posted if it was modified, dropped if not.
  if (ds->State() == dsInsert && !IsSmartRefresh()) ds->CheckBrowseMode();
  ds->DisableControls();
  // Destroyed before the guard that clears inControllerInsert_, so the notices released by
  // enabling the controls still find the insert marked as the controller's own.
  TkxFinally enable([ds] { ds->EnableControls(); });
  if (IsSmartRefresh() && IsDatasetEditing()) {
    // The editor's value has to reach the record before Modified is asked, or a lone pending
    // change would be cancelled instead of posted.
    dataLink_->WritePendingEdit();
    // The post and the refresh tell the view, whose handlers may free it
    // with this provider: the insert is not begun then.
    TLiveToken alive(this);
    if (ds->Modified())
      ds->Post();
    else
      ds->Cancel();
    if (!alive) return;
    // Has to come before the new insert, while the dataset still stands on the posted record that
    // is to be compared and read again.
    SmartRefreshUpdate();
    if (!alive) return;
    ClearPostingMarks();
  }
  run();
}

void TkxDBDataProvider::Append() { DoAppendOrInsert(true); }

void TkxDBDataProvider::Insert() { DoAppendOrInsert(false); }

void TkxDBDataProvider::Cancel() {
  if (TDataSet* ds = DataSet()) ds->Cancel();
}

void TkxDBDataProvider::Edit() {
  if (TDataSet* ds = DataSet()) ds->Edit();
}

void TkxDBDataProvider::Post() {
  if (TDataSet* ds = DataSet()) ds->Post();
}

void TkxDBDataProvider::UpdateData() { dataLink_->WritePendingEdit(); }

void TkxDBDataProvider::Delete() {
  TDataSet* ds = DataSet();
  if (!ds) return;
  if (!IsSmartRefresh()) {
    ds->Delete();
    return;
  }
  TkxDBDataController* dc = DBDataController();
  // Noted before the deletion, after which the dataset stands on a neighbour and the focus may
  // follow it. With no focused record nothing is deleted in smart-refresh mode.
  pendingDeleteRecordIndex_ = dc->GetFocusedRecordIndex();
  if (pendingDeleteRecordIndex_ == -1) return;
  // The dataset tells the view of the deletion, and a handler may free the
  // view with its controller and this provider.
  TLiveToken alive(this);
  ds->Delete();
  if (!alive) return;
  // Asked again because handlers run by the deletion may have changed the mode, the mark or the
  // number of records. The mark is cleared before the controller's own record goes, so it cannot
  // be used twice.
  if (IsSmartRefresh() && pendingDeleteRecordIndex_ != -1 &&
      pendingDeleteRecordIndex_ < dc->GetRecordCount()) {
    int record = pendingDeleteRecordIndex_;
    pendingDeleteRecordIndex_ = -1;
    dc->DeleteRecord(record);
    if (!alive) return;
    dc->UpdateFocused();
    if (!alive) return;
  }
  pendingDeleteRecordIndex_ = -1;
}

void TkxDBDataProvider::DeleteRecords(const std::vector<int>& AList) {
  TDataSet* ds = DataSet();
  if (!ds || AList.empty()) return;
  TkxDBDataController* dc = DBDataController();
  ds->DisableControls();
  TkxFinally enable([ds] { ds->EnableControls(); });
  if (dc->HasRecordKeys()) {
    std::vector<Variant> keys;
    // The keys are collected before anything is deleted, since each deletion may shift the record
    // indexes in the list.
    for (int record : AList) keys.push_back(dc->GetRecordKeyValues(record));
    for (int i = static_cast<int>(AList.size()) - 1; i >= 0; --i) {
      if (!ds->Locate(dc->KeyFieldNames(), keys[i], TLocateOptions())) continue;
      if (IsSmartRefresh()) {
        // The search compares records, and a compare handler may free the
        // controller with this provider: the deletion ends there.
        TLiveToken alive(this);
        int record = dc->LocateCurrentRecord();
        if (!alive) return;
        // A record the dataset finds but the controller does not hold is left in place.
        if (record == -1) continue;
        ds->Delete();
        dc->DeleteRecord(record);
      } else {
        ds->Delete();
      }
    }
    if (IsSmartRefresh()) dc->UpdateFocused();
    return;
  }
  // Without keys the records are dataset positions: delete from the last up,
  // each move relative to the position the previous deletion left.
  if (!dc->PrepareRecordChange(AList.back())) return;
  int previous = AList.back();
  bool removedLast = false;
  for (int i = static_cast<int>(AList.size()) - 1; i >= 0; --i) {
    // The list must be ascending. For 2, 5, 6 the dataset starts at 6; after that deletion the
    // next record takes its place, so moves of -1 and -3 reach 5 and 2. Deleting the last record
    // drops the cursor back by one, which the extra 1 makes good: with 10 records and the list 3,
    // 9 the cursor falls to 8, and 3 - 9 + 1 = -5 leads to 3.
    ds->MoveBy(AList[i] - previous + (removedLast ? 1 : 0));
    // Count and position are read before the deletion, which changes both.
    int count = ds->RecordCount();
    bool atLast = ds->RecNo() == count;
    ds->Delete();
    removedLast = atLast;
    previous = AList[i];
  }
}

// In grid mode only the buffer's records are loaded, so selected ones are reached through their
// bookmarks. The loop runs from the end because each entry is removed once its record is gone.
// Nothing is deleted when the selection is of another class.
void TkxDBDataProvider::DeleteSelection() {
  if (!IsGridMode()) {
    TkxCustomDataProvider::DeleteSelection();
    return;
  }
  TDataSet* ds = DataSet();
  auto* selection =
      Is<TkxDBDataSelection>(DataController()->DataControllerInfo()->Selection())
          ? static_cast<TkxDBDataSelection*>(DataController()->DataControllerInfo()->Selection())
          : nullptr;
  if (!ds || !selection) return;
  ds->DisableControls();
  TkxFinally enable([ds] { ds->EnableControls(); });
  for (int i = selection->Bookmarks()->Count() - 1; i >= 0; --i) {
    ds->GotoBookmark(selection->Bookmarks()->Strings(i));
    ds->Delete();
    selection->DeleteEntry(i);
  }
}

// Reads the dataset's current record whatever index is given. Source 1 yields the text, source 2
// the key values behind a lookup field, and other sources the field's value. An unbound field or a
// null value gives Null.
Variant TkxDBDataProvider::GetEditValue(int ARecordIndex, TkxCustomDataField* AField,
                                        int AValueSource) {
  (void)ARecordIndex;
  Variant result = Null();
  TField* field = static_cast<TkxDBDataField*>(AField)->Field();
  if (!field) return result;
  if (AValueSource == 1) return field->Text();
  if (AValueSource == 2 && field->Lookup() && !field->KeyFields().empty())
    return DataSet()->FieldValues(field->KeyFields());
  if (!field->IsNull()) result = field->Value();
  return result;
}

bool TkxDBDataProvider::SetEditValue(int ARecordIndex, TkxCustomDataField* AField,
                                     const Variant& AValue, int AValueSource) {
  (void)ARecordIndex;
  TField* field = static_cast<TkxDBDataField*>(AField)->Field();
  if (!field) return false;
  // A field with an OnSetText handler gets text for every source, so that its own conversion runs.
  // The order of the tests matters: such a handler also comes before the lookup keys.
  if (AValueSource == 1 || field->OnSetText)
    field->SetText(VarToStr(AValue));
  else if (AValueSource == 2 && field->Lookup() && !field->KeyFields().empty())
    DataSet()->SetFieldValues(field->KeyFields(), AValue);
  else
    field->SetValue(AValue);
  return true;
}

void TkxDBDataProvider::AssignItemValue(int ARecordIndex, TkxCustomDataField* AField,
                                        const Variant& AValue) {
  (void)ARecordIndex;
  TField* field = static_cast<TkxDBDataField*>(AField)->Field();
  if (!field) return;
  // A lookup field takes its value from its key fields, so those are written instead.
  if (field->Lookup() && !field->KeyFields().empty())
    DataSet()->SetFieldValues(field->KeyFields(), AValue);
  else
    field->SetValue(AValue);
}

void TkxDBDataProvider::InitNewRecord(int ARecordIndex,
                                      const std::vector<Variant>& AGroupingValues) {
  TkxDBDataController* dc = DBDataController();
  // Starting values are written only for an insert or edit check of this provider, or while a
  // sibling is inserting. A record inserted by other code keeps what that code gave it and is only
  // read back below.
  if (inControllerInsert_ || inEditCheck_ || IsDataSourceBusy()) {
    TkxCustomDataProvider::InitNewRecord(ARecordIndex, AGroupingValues);
    AnsiString names = dc->EffectiveDetailKeyFieldNames();
    // Written after the base class has assigned the grouping values, so the master's key wins
    // where both name the same field.
    if (dc->Options().Contains(dcoAssignMasterDetailKeys) && dc->IsDetailMode() && !names.empty() &&
        !dc->MasterKeyValues().IsEmpty())
      WriteFieldValues(DataSet(), DataSet()->GetFieldList(names), dc->MasterKeyValues());
    dc->NewRecordValuesAssigned(ARecordIndex);
  }
  RereadEditingRecord();
}

// Marks all non-pattern providers on the dataset, because cancelling an edit concerns each of
// them. The mark lets DataSetChangedNotify go on past its busy test to a real refresh instead of
// merely moving the focus.
void TkxDBDataProvider::MarkEditInterrupted() {
  for (TkxDBDataProvider* p : DataSetProviders())
    if (!p->DataController()->IsPattern()) p->editInterrupted_ = true;
}

void TkxDBDataProvider::BeginLocate() {
  TkxCustomDataProvider::BeginLocate();
  if (IsDatasetEditing()) MarkEditInterrupted();
}

void TkxDBDataProvider::Freeze() {
  TkxCustomDataProvider::Freeze();
  TDataSet* ds = DataSet();
  if (!ds) return;
  ds->DisableControls();
  // Counted so that the destructor can return exactly the calls that are still open.
  ++disabledControls_;
  // A reload reads every record, so a pending edit cannot stay.
  if (ds->Active() && IsDataSetEditState(ds->State())) {
    MarkEditInterrupted();
    ds->Cancel();
  }
}

void TkxDBDataProvider::Unfreeze() {
  // Runs on leaving, after EnableControls, so the notice released there arrives while the provider
  // still counts as frozen and is treated as its own movement.
  TkxFinally down(WhileAlive(this, [this] { TkxCustomDataProvider::Unfreeze(); }));
  if (TDataSet* ds = DataSet()) {
    if (disabledControls_ > 0) --disabledControls_;
    ds->EnableControls();
  }
}

bool TkxDBDataProvider::HasDetailChildren(int ARecordIndex, int ARelationIndex) {
  TkxDBDataController* dc = DBDataController();
  TkxCustomDataController* pattern = dc->GetPatternDataController();
  TkxCustomDataRelationList* patternRelations = pattern ? pattern->RelationList() : nullptr;
  if (!patternRelations || ARelationIndex < 0 || ARelationIndex >= patternRelations->Count())
    return TkxCustomDataProvider::HasDetailChildren(ARecordIndex, ARelationIndex);
  auto* detail = dynamic_cast<TkxDBDataController*>(
      patternRelations->Items(ARelationIndex)->DetailDataController());
  if (!detail) return TkxCustomDataProvider::HasDetailChildren(ARecordIndex, ARelationIndex);
  // The key values come from this controller's own relation when it has one (a detail
  // copy that is itself a master), else from the pattern's.
  TkxCustomDataRelationList* own = dc->RelationList();
  TkxCustomDataRelation* relation = own && ARelationIndex < own->Count()
                                        ? own->Items(ARelationIndex)
                                        : patternRelations->Items(ARelationIndex);
  auto* dbRelation = dynamic_cast<TkxDBDataRelation*>(relation);
  Variant values = dbRelation ? dbRelation->MasterKeyValues(ARecordIndex) : Variant();
  // A handler replaces the lookup altogether, and children are assumed if it leaves its argument
  // alone.
  if (dc->OnDetailHasChildren) {
    bool hasChildren = true;
    dc->OnDetailHasChildren(dc, ARecordIndex, ARelationIndex,
                            detail->EffectiveDetailKeyFieldNames(), values, hasChildren);
    return hasChildren;
  }
  TkxDBDataModeController* mode = detail->DataModeController();
  // Such details are not searched beforehand; they are shown as expandable even if they turn out
  // empty.
  if (mode->GridMode() || mode->DetailInSQLMode()) return true;
  TDataSet* ds = detail->DataSet();
  if (!ds || !ds->Active()) return false;
  TkxDBDataProvider* provider = detail->DBProvider();
  provider->Freeze();
  TkxFinally unfreeze(WhileAlive(provider, [provider] { provider->Unfreeze(); }));
  provider->SavePosition();
  // Guards run in reverse order, so the position is restored first and the controls are enabled
  // afterwards. Bound controls never see the position of the search.
  TkxFinally restore(WhileAlive(provider, [provider] { provider->RestorePosition(); }));
  return ds->Locate(detail->EffectiveDetailKeyFieldNames(), values, TLocateOptions());
}

// ---------------------------------------------------------------------------
// Grid mode

void TkxDBDataProvider::ReadGridModeRow(int ARecordIndex, const std::function<void()>& ARead) {
  // Switches the link to another buffered row without moving the dataset's cursor. The old row
  // must come back, or later field reads would use the wrong record.
  int old = dataLink_->ActiveRecord();
  dataLink_->SetActiveRecord(ARecordIndex);
  TkxFinally back(WhileAlive(this, [this, old] { dataLink_->SetActiveRecord(old); }));
  ARead();
}

AnsiString TkxDBDataProvider::GetGridModeDisplayText(int ARecordIndex, TkxCustomDataField* AField) {
  TField* field = static_cast<TkxDBDataField*>(AField)->Field();
  if (!field) return TkxCustomDataProvider::GetGridModeDisplayText(ARecordIndex, AField);
  AnsiString text;
  // An index outside the buffer is answered from the dataset's current record, but only during an
  // insert or while readingCurrent_ is up, as in a search that asks for index -1. Otherwise the
  // text stays empty.
  if (ARecordIndex >= 0 && ARecordIndex < dataLink_->RecordCount())
    ReadGridModeRow(ARecordIndex, [&] { text = field->DisplayText(); });
  else if (IsInserting() || readingCurrent_)
    text = field->DisplayText();
  return text;
}

Variant TkxDBDataProvider::GetGridModeValue(int ARecordIndex, TkxCustomDataField* AField) {
  TField* field = static_cast<TkxDBDataField*>(AField)->Field();
  if (!field) return TkxCustomDataProvider::GetGridModeValue(ARecordIndex, AField);
  Variant value = Null();
  auto read = [&] {
    if (!field->IsNull()) value = field->Value();
  };
  if (ARecordIndex >= 0 && ARecordIndex < dataLink_->RecordCount())
    ReadGridModeRow(ARecordIndex, read);
  else if (IsInserting() || readingCurrent_)
    read();
  return value;
}

void TkxDBDataProvider::LoadGridModeBuffer() {
  if (!dataLink_->Active() || !IsGridMode()) return;
  TkxDBDataController* dc = DBDataController();
  // A buffer count of 0 means the controller's default.
  int count = dc->DataModeController()->GridModeBufferCount();
  dataLink_->SetBufferCount(count ? count : dc->GetDefaultGridModeBufferCount());
  // Going through zero drops the old records, so none is carried over into the new buffer.
  dc->DataStorage()->SetRecordCount(0);
  dc->DataStorage()->SetRecordCount(dataLink_->RecordCount());
  currentRecordIndex_ = dataLink_->ActiveRecord();
}

void TkxDBDataProvider::ReloadGridModeBuffer() {
  if (!IsActive() || !IsGridMode()) return;
  TkxDBDataController* dc = DBDataController();
  int records = dc->GetRecordCount();
  int count = dc->DataModeController()->GridModeBufferCount();
  dataLink_->SetBufferCount(count ? count : dc->GetDefaultGridModeBufferCount());
  currentRecordIndex_ = dataLink_->ActiveRecord();
  // With an unchanged number of rows the records stay and only their contents are announced as
  // changed; a different number calls for a full reload.
  if (records == dataLink_->RecordCount()) {
    TLiveToken alive(this);
    DataChanged(dckRecord, -1, -1);
    if (alive) dc->UpdateFocused();
  } else {
    DataChanged(dckAll, -1, -1);
  }
}

// Compares the current record first unless the next match is wanted, then walks the dataset. A
// plain search wraps once: on A, B, C, D from C it reads C and D, jumps to A, reads B and ends on
// meeting C again. Searching for the next match does not wrap. Without a match the old position is
// restored.
bool TkxDBDataProvider::SearchInGridMode(const AnsiString& AText, bool AForward, bool AFindNext) {
  TDataSet* ds = DataSet();
  if (!ds || IsDatasetEditing() || !ds->Active() || (ds->Bof() && ds->Eof())) return false;
  TkxDBDataController* dc = DBDataController();
  TkxCustomDataField* field = dc->SearchField();
  if (!field) return false;
  int item = field->Index();
  auto matches = [&] {
    // Lets the display text for index -1 be read from the record the dataset stands on.
    readingCurrent_ = true;
    TkxFinally clear(WhileAlive(this, [this] { readingCurrent_ = false; }));
    return DataCompareText(dc->GetIncSearchDisplayText(-1, item), AText, true);
  };
  if (!AFindNext && matches()) {
    dc->UpdateFocused();
    return true;
  }
  bool found = false;
  Freeze();
  {
    TkxFinally unfreeze(WhileAlive(this, [this] { Unfreeze(); }));
    SavePosition();
    AnsiString stop;
    bool first = true;
    auto step = [&]() -> bool {
      if (AForward)
        ds->Next();
      else
        ds->Prior();
      if ((AForward && ds->Eof()) || (!AForward && ds->Bof())) {
        if (AFindNext) return false;
        if (AForward)
          ds->First();
        else
          ds->Last();
        // Set only on wrapping; set earlier, it would end a search that is still on its starting
        // record.
        stop = savedBookmark_;
      }
      return true;
    };
    if (!step()) {
      RestorePosition();
    } else {
      while (!ds->Eof() || AFindNext || first) {
        first = false;
        if (!stop.empty() && ds->CompareBookmarks(ds->Bookmark(), stop) == 0) break;
        if (matches()) {
          found = true;
          break;
        }
        if (!step()) break;
      }
      if (!found) RestorePosition();
    }
  }
  // The controls are enabled again by now, so the controller refreshes from the record found.
  if (found) {
    dc->RefreshSelectionCounters();
    dc->Changed(dccLayout);
  }
  return found;
}

// ---------------------------------------------------------------------------
// Records and notifications

int TkxDBDataProvider::GetCurrentRecordIndex() {
  TkxDBDataController* dc = DBDataController();
  if (IsInserting()) {
    if (!inGridRefresh_) return EditingRecordIndex();
    if (dc->NewItemRowFocused()) return dc->GetNewItemRecordIndex();
  }
  return currentRecordIndex_;
}

TkxValueDefReaderClass TkxDBDataProvider::GetValueDefReaderClass() {
  return &TkxValueDefDBReader::StaticClass();
}

void TkxDBDataProvider::ActiveChanged(bool AActive) {
  // The reload sorts, and a compare handler may free the view with this provider.
  TLiveToken alive(this);
  TkxCustomDataProvider::ActiveChanged(AActive);
  if (!alive) return;
  TDataSet* ds = DataSet();
  // Closing a dataset destroys its default fields, so the items have to let go of them.
  if (ds && !ds->Active() && ds->DefaultFields()) DBDataController()->UpdateFields();
}

void TkxDBDataProvider::DataScrolled(int ADistance) {
  TkxDBDataController* dc = DBDataController();
  // In grid mode the index is a row of the buffer and is read anew. Elsewhere it counts loaded
  // records and moves by the distance.
  if (IsGridMode()) {
    currentRecordIndex_ = dataLink_->ActiveRecord();
    if (ADistance != 0) dc->ActiveRecordChanged();
  } else {
    currentRecordIndex_ += ADistance;
  }
  TkxCustomDataProvider::DataScrolled(ADistance);
  TDataSet* ds = DataSet();
  if (IsGridMode() && ds && ds->IsSequenced()) dc->SequencedPositionChanged();
}

// While a provider of a detail holds the dataset frozen, a layout notice only renews the fields.
// The full handling of the base class is left out, whichever provider is asked.
void TkxDBDataProvider::LayoutChanged(int AKind) {
  TkxDBDataController* dc = DBDataController();
  for (TkxDBDataProvider* p : DataSetProviders()) {
    if (p->IsFrozen() && p->DataController()->IsDetailMode()) {
      if (IsActive()) dc->UpdateFields();
      return;
    }
  }
  TkxCustomDataProvider::LayoutChanged(AKind);
}

bool TkxDBDataProvider::BookmarkValid(const AnsiString& ABookmark) {
  TDataSet* ds = DataSet();
  return ds && ds->BookmarkValid(ABookmark);
}

int TkxDBDataProvider::CompareBookmarks(const AnsiString& ABookmark1,
                                        const AnsiString& ABookmark2) {
  if (!dataLink_->Active()) return -1;
  return DataSet()->CompareBookmarks(ABookmark1, ABookmark2);
}

void TkxDBDataProvider::RereadEditingRecord() {
  TkxDBDataController* dc = DBDataController();
  int record = EditingRecordIndex();
  if (record == NoEditingRecord) return;
  // Remembered for SmartRefreshUpdate, which runs after the post, when the dataset no longer says
  // which record was edited or whether it was new.
  postingRecordIndex_ = record;
  postingInsert_ = IsInserting();
  // The new item row edits a record of its own outside the rows: it is read
  // as well, or it would show and post the values it was made with.
  const bool newItem = dc->IsNewItemRecordIndex(record);
  if ((record >= 0 && record < dc->GetRecordCount()) || newItem) {
    auto* reader = static_cast<TkxValueDefReader*>(GetValueDefReaderClass()->NewInstance());
    TkxFinally release([reader] { reader->Free(); });
    dc->DataStorage()->ReadRecord(record, reader, true);
    if (!newItem) dc->RecordAppended(record);
  }
  if (!inEditCheck_) dc->Changed(dccUpdateRecord);
}

void TkxDBDataProvider::RecordChanged(TField* AField) {
  (void)AField;
  TkxDBDataController* dc = DBDataController();
  // A detail that is not current must not copy the dataset's record, since the edit belongs to
  // another detail.
  bool otherDetail =
      dc->IsDetailMode() && dc->DataModeController()->SyncDetailDataSet() && !IsDetailCurrent();
  if (IsEditing() && !otherDetail) RereadEditingRecord();
  ResetItemEditing();
}

void TkxDBDataProvider::ClearPostingMarks() {
  postingRecordIndex_ = NoEditingRecord;
  postingInsert_ = false;
  newPostedRecordIndex_ = -1;
}

// Brings one posted record up to date instead of reloading them all. It relies on the marks set by
// RereadEditingRecord and EditingChangedNotify, so callers clear those only afterwards.
void TkxDBDataProvider::SmartRefreshUpdate() {
  TkxDBDataController* dc = DBDataController();
  TDataSet* ds = DataSet();
  // The search, the refresh and the summaries reach handlers that may free
  // the view with its controller and this provider: nothing is touched then.
  TLiveToken alive(this);
  int record = postingRecordIndex_;
  if (record != NoEditingRecord && ds && ds->Active()) {
    // A negative index is the new item row, whose values were copied to an appended record when
    // the insert ended; that record is the one to refresh.
    if (record < 0 && newPostedRecordIndex_ != -1) record = newPostedRecordIndex_;
    if (record >= 0 && record < dc->GetRecordCount() && record == dc->GetFocusedRecordIndex()) {
      auto* reader = static_cast<TkxValueDefReader*>(GetValueDefReaderClass()->NewInstance());
      TkxFinally release([reader] { reader->Free(); });
      Variant stored = dc->GetRecordKeyValues(record);
      std::vector<TkxCustomDataField*> keys;
      dc->GetKeyFields(keys);
      // Without key field names the dataset's side is Null.
      Variant current =
          dc->KeyFieldNames().empty() ? Variant(Null()) : ds->FieldValues(dc->KeyFieldNames());
      // Equal keys mean the dataset still stands on the posted record, which can simply be read
      // again.
      if (VarEquals(stored, current)) {
        dc->DataStorage()->ReadRecord(record, reader, true);
      } else {
        int owner = dc->LocateCurrentRecord();
        if (!alive) return;
        bool autoInc = keys.size() == 1 && static_cast<TkxDBDataField*>(keys[0])->Field() &&
                       static_cast<TkxDBDataField*>(keys[0])->Field()->DataType() == ftAutoInc;
        // An auto-increment key is given out by the post: the row holds Null, the dataset now says
        // 42, and no other row has 42. That is the same record, so it is read rather than removed.
        if (postingInsert_ && VarIsNull(stored) && autoInc && owner == -1) {
          dc->DataStorage()->ReadRecord(record, reader, true);
        } else if (owner == -1 || owner == record) {
          // The dataset's record belongs to no other row, so the focused row is taken out. If
          // another row owns it, this one stays as it is.
          dc->DeleteRecord(record);
          if (!alive) return;
          dc->UpdateFocused();
          if (!alive) return;
        }
      }
    }
  }
  // Done even when no record was read, because the posted values may change which records pass the
  // filter and what the totals are.
  dc->FilterChanged();
  if (!alive) return;
  dc->SummaryChanged(false);
  if (!alive) return;
  editInterrupted_ = false;
}

void TkxDBDataProvider::InsertRowForDataSetRecord() {
  // Creating the row can bring further dataset notices; the flag keeps the last case of
  // DataSetChangedNotify from adding a second row.
  inInserting_ = true;
  TkxFinally clear(WhileAlive(this, [this] { inInserting_ = false; }));
  SetOutsideInsert(true);
  TkxFinally outside(WhileAlive(this, [this] { SetOutsideInsert(false); }));
  // At the end of the records the row is appended, elsewhere it is inserted.
  BeginInserting(IsEOF());
}

void TkxDBDataProvider::DataSetChangedNotify() {
  TDataSet* ds = DataSet();
  TkxDBDataController* dc = DBDataController();
  if (!ds || dc->IsDestroying()) return;
  std::vector<TkxDBDataProvider*> siblings = DataSetProviders();
  // 1. A sibling is moving the dataset for itself: refresh when it is done.
  for (TkxDBDataProvider* p : siblings) {
    if (p == this) continue;
    if (p->IsFrozen() || (p->LocateCount() > 0 && dc->HasRecordKeys())) {
      // Queued once at most, however many notices arrive, and not at all while this controller is
      // itself locating. UpdateGridMode of the sibling works off the queue.
      if (dc->LocateCount() == 0 && std::find(p->refreshLater_.begin(), p->refreshLater_.end(),
                                              this) == p->refreshLater_.end())
        p->refreshLater_.push_back(this);
      return;
    }
  }
  // 2, 3. A detail whose dataset shows another master's rows.
  if (dc->IsDetailMode()) {
    AnsiString detailNames = dc->EffectiveDetailKeyFieldNames();
    // True only when both keys are known and differ; a detail without a master key is not held
    // back by this.
    auto showsOtherMaster = [&] {
      return !detailNames.empty() && !dc->MasterKeyValues().IsEmpty() && ds->Active() &&
             !VarEquals(ds->FieldValues(detailNames), dc->MasterKeyValues());
    };
    TkxDBDataModeController* mode = dc->DataModeController();
    if (mode->DetailInSQLMode() &&
        (!mode->SyncDetailDataSet() || (!currentDetail_ && showsOtherMaster())))
      return;
    if (IsGridMode() && showsOtherMaster()) return;
  }
  // 4. Our own (or a sibling's) movements only move the focus.
  for (TkxDBDataProvider* p : siblings) {
    bool busy = p->IsFrozen() || p->inUpdateGridMode_ ||
                (p->LocateCount() > 0 && (dc->HasRecordKeys() || IsGridMode()));
    // After an interrupted edit the movement is not the whole story: the record's contents went
    // back as well, so the refresh below must take place.
    if (busy && !editInterrupted_) {
      if (p->inUpdateGridMode_ || !(IsGridMode() && dc->LocateCount() > 0)) DataScrolled(0);
      return;
    }
  }
  // 5. Grid mode: re-read the buffer.
  if (IsGridMode()) {
    // Tells GetCurrentRecordIndex to answer with the buffer row although the dataset may be
    // inserting.
    inGridRefresh_ = true;
    TkxFinally clear(WhileAlive(this, [this] { inGridRefresh_ = false; }));
    // Holds the controller's updates together until the buffer, the selection and a pending insert
    // agree again.
    dc->BeginUpdate();
    TkxFinally end(WhileAlive(dc, [dc] { dc->EndUpdate(); }));
    TLiveToken alive(this);
    ReloadGridModeBuffer();
    if (!alive) return;
    if (dc->MultiSelect())
      if (auto* selection =
              Is<TkxDBDataSelection>(dc->DataControllerInfo()->Selection())
                  ? static_cast<TkxDBDataSelection*>(dc->DataControllerInfo()->Selection())
                  : nullptr)
        selection->RemoveInvalidBookmarks();
    dc->CheckBookmark(-1);
    if (IsInserting()) InsertRowForDataSetRecord();
    return;
  }
  // 6. Browsing: reload (or re-read the posted record).
  if (!IsDatasetEditing()) {
    // The reload tells the view, whose handlers may free it with this provider.
    TLiveToken alive(this);
    if (IsSmartRefresh()) {
      SmartRefreshUpdate();
      if (alive) DataScrolled(0);
    } else {
      DataChanged(dckAll, -1, -1);
    }
    // Cleared last because SmartRefreshUpdate needs the marks to find the posted record.
    if (alive) ClearPostingMarks();
    return;
  }
  // 7. A record inserted in the dataset gets a row.
  if (ds->State() == dsInsert && (!dc->IsDetailMode() || IsDetailCurrent()) && !dc->IsPattern() &&
      dc->DataModeController()->SyncDataSetInsert() && !inInserting_ &&
      TkxCustomDataProvider::EditingRecordIndex() == NoEditingRecord)
    InsertRowForDataSetRecord();
}

void TkxDBDataProvider::EditingChangedNotify() {
  TDataSet* ds = DataSet();
  TkxDBDataController* dc = DBDataController();
  if (dataLink_->Active() && ds && IsDataSetEditState(ds->State())) {
    if (ds->State() == dsEdit) {
      BeginEditing();
    } else if (ds->State() == dsInsert && IsGridMode() && !inControllerInsert_) {
      InsertRowForDataSetRecord();
    }
  } else {
    int editing = EditingRecordIndex();
    // The insert in the new item row has ended, so its values move to a regular record. This has
    // to precede ResetEditing, after which the edited record is no longer known.
    if (editing != NoEditingRecord && dc->IsNewItemRecordIndex(editing) && postingInsert_) {
      newPostedRecordIndex_ = dc->AppendRecord();
      dc->AssignRecordValues(editing, newPostedRecordIndex_);
    }
    ResetEditing();
  }
  // The controller hears of an insert beginning or ending once the provider
  // has followed the new state.
  bool inserting = dataLink_->Active() && ds && ds->State() == dsInsert;
  // Only a change of the insert state is reported; repeated notices in the same state are dropped.
  if (inserting == insertOperation_) return;
  insertOperation_ = inserting;
  dc->InsertOperationChanged();
}

// Delivers the refreshes siblings postponed while this provider was moving the dataset. The flag
// bars re-entry and makes the notified providers just follow the current record, unless their edit
// was interrupted.
void TkxDBDataProvider::UpdateGridMode() {
  if (inUpdateGridMode_ || refreshLater_.empty()) return;
  inUpdateGridMode_ = true;
  TkxFinally clear(WhileAlive(this, [this] { inUpdateGridMode_ = false; }));
  while (!refreshLater_.empty()) {
    TkxDBDataProvider* p = refreshLater_.back();
    // Removed before the call, so that the provider can be queued again during it. The list is
    // read afresh each round because a freed provider takes itself out of it.
    refreshLater_.pop_back();
    p->DataSetChangedNotify();
  }
}

KL_CLASS_IMPL(TkxDBDataLink)
KL_CLASS_IMPL(TkxDBDataProvider)

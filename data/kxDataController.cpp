/*
 * Serves a data-aware control with records that live either in the controller's own storage or
 * behind a provider, and reports changes to them. Edits and loads leave flags and a merged
 * description of the change, which CheckChanges turns into messages and events once
 * dataControllerInfo_ is unlocked. Code that makes several changes brackets them with BeginUpdate
 * and EndUpdate so that they are told together. Handlers may destroy the controller while it is
 * telling them, so liveness is tested before members are touched again. Indexes from 0 up are
 * ordinary records; the record of the new item row has a negative one.
 */
#include "kxDataController.h"

#include <algorithm>

#include "kxDataConsts.h"
#include "kxDataKeys.h"
#include "kxDataLocate.h"
#include "kxDataRelations.h"
#include "kxDataUtils.h"
#include "kxFinally.h"

// Ends in a throw, so range checks such as CheckItemRange can call it as a plain statement and the
// code after them may rely on a valid index.
void DataControllerError(const TResStringRec* AMessage) {
  throw EkxInvalidDataControllerOperation(LoadResourceStringText(AMessage));
}

// ---------------------------------------------------------------------------
// Helpers of the controller

void TkxDataControllerNotifier::Notification(TComponent* AComponent, TOperation Operation) {
  // The inherited call may end the life of this notifier, so dataController_ is read only after
  // the token has been tested.
  TLiveToken alive(this);
  TComponent::Notification(AComponent, Operation);
  if (!alive) return;
  // Removals of other components go on to the field list through ComponentRemoved. Insertions and
  // the notifier's own removal stop here.
  if (Operation == opRemove && AComponent != this && dataController_)
    dataController_->ComponentRemoved(AComponent);
}

// The base metaclass cannot build a controller: a class that can be created has to supply its own
// Create, and reaching this one raises an error instead of returning null.
TkxCustomDataController* TkxCustomDataControllerMeta::Create(TComponent* AOwner) const {
  (void)AOwner;
  AbstractError(ClassName().c_str());
}

// ---------------------------------------------------------------------------
// Construction and teardown

void TkxCustomDataController::AfterConstruction() {
  // The parts are made here and not in the constructor because C++ would not dispatch to a
  // descendant's override of a class getter while the base part is still being built.
  TPersistent::AfterConstruction();
  dataStorage_ = ::Create<TkxDataStorage>();
  groups_ = ::Create<TkxDataControllerGroups>(this);
  fields_ = ::Create<TkxCustomDataFieldList>(this);
  filter_ = GetFilterCriteriaClass()->Create(this);
  search_ = ::Create<TkxDataControllerSearch>(this);
  summary_ = GetSummaryClass()->Create(this);
  provider_ = GetDataProviderClass()->Create(this);
  dataControllerInfo_ = ::Create<TkxCustomDataControllerInfo>(this);
  notifier_ = ::Create<TkxDataControllerNotifier>(nullptr, this);
  // Puts the pending change into its neutral state before any part can report one; the later merge
  // in DataChangedNotify depends on these starting values.
  ResetDataChanged();
  dataStorage_->SetOwner(this);
  // When the storage drops its internal records, the index kept in newItemRecordIndex_ would be
  // stale; this callback leads to ClearInternalRecords, which resets it.
  dataStorage_->OnClearInternalRecords =
      TNotifyEvent(this, &TkxCustomDataController::StorageClearInternalRecords);
}

void TkxCustomDataController::BeforeDestruction() {
  // Set before the inherited call so that anything it triggers already sees IsDestroying as true,
  // which silences DoDataChanged and DataSetChanged.
  destroying_ = true;
  TPersistent::BeforeDestruction();
}

void TkxCustomDataController::Unlink() {
  // The parts call back into the controller as they go: it is still whole here.
  FreeParts();
  TPersistent::Unlink();
}

TkxCustomDataController::~TkxCustomDataController() { FreeParts(); }  // deleted without Free

// Runs from Unlink and again from the destructor, so a second pass must find nothing left to do:
// FreeAndNil leaves null pointers, the lists are emptied, and the direct calls on the relation and
// the storage are guarded. Once dataControllerInfo_ is gone, CheckChanges returns at once, so the
// later steps send no messages.
void TkxCustomDataController::FreeParts() {
  // The notifier goes first. A component removed later in the teardown would otherwise reach
  // ComponentRemoved, which uses fields_ without a test.
  FreeAndNil(notifier_);
  if (masterRelation_) SetMasterRelation(nullptr, -1);
  FreeAndNil(relations_);
  FreeAndNil(dataControllerInfo_);
  FreeAndNil(summary_);
  FreeAndNil(filter_);
  if (dataStorage_) dataStorage_->Clear(false);
  FreeAndNil(groups_);
  FreeAndNil(fields_);
  FreeAndNil(dataStorage_);
  FreeAndNil(provider_);
  FreeAndNil(search_);
  listeners_.clear();
  // The links belong to whoever holds them, as Post keeps one on its stack, so they are told to
  // let go of the controller and are not freed here.
  for (TkxDataControllerLink* link : listenerLinks_) link->Cut();
  listenerLinks_.clear();
  FreeAndNil(fullUpdateSaveObject_);
}

// Registers itself with the controller, which lets FreeParts reach the link when the controller
// goes. The holder can then ask Alive() after a call that may have destroyed the controller.
TkxDataControllerLink::TkxDataControllerLink(TkxCustomDataController* AController)
    : controller_(AController) {
  controller_->AddListenerLink(this);
}

TkxDataControllerLink::~TkxDataControllerLink() {
  // A null controller_ means there is no list left to be removed from.
  if (controller_) controller_->RemoveListenerLink(this);
}

void TkxCustomDataController::RemoveListenerLink(TkxDataControllerLink* ALink) {
  auto it = std::find(listenerLinks_.begin(), listenerLinks_.end(), ALink);
  if (it != listenerLinks_.end()) listenerLinks_.erase(it);
}

// Takes over the filter, the summary and the handlers listed here. Fields and records are not
// copied, and OnUpdateControl and the edit handlers such as OnAfterPost keep their present values.
// A source of another type is left to the base class.
void TkxCustomDataController::Assign(TPersistent* Source) {
  if (auto* source = Is<TkxCustomDataController>(Source)
                         ? static_cast<TkxCustomDataController*>(Source)
                         : nullptr) {
    filter_->Assign(source->filter_);
    summary_->Assign(source->summary_);
    OnCompare = source->OnCompare;
    OnDataChanged = source->OnDataChanged;
    OnDetailCollapsing = source->OnDetailCollapsing;
    OnDetailCollapsed = source->OnDetailCollapsed;
    OnDetailExpanding = source->OnDetailExpanding;
    OnDetailExpanded = source->OnDetailExpanded;
    OnGroupingChanged = source->OnGroupingChanged;
    OnRecordChanged = source->OnRecordChanged;
    OnSortingChanged = source->OnSortingChanged;
    return;
  }
  TPersistent::Assign(Source);
}

void TkxCustomDataController::StorageClearInternalRecords(TObject* Sender) {
  (void)Sender;
  ClearInternalRecords();
}

bool TkxCustomDataController::IsDestroying() {
  // An owner under destruction counts as well, so notifications stop even before this controller's
  // own BeforeDestruction has run.
  return destroying_ || (owner_ && owner_->ComponentState().Contains(csDestroying));
}

bool TkxCustomDataController::IsLoading() {
  return owner_ && owner_->ComponentState().Contains(csLoading);
}

// Delivers what was held back while the owner was loading. Each flag is cleared before its event
// is raised, because DoDataChanged sets its flag again if the owner still reports csLoading.
void TkxCustomDataController::Loaded() {
  if (dataChangePostponed_) {
    dataChangePostponed_ = false;
    DoDataChanged();
  }
  if (summaryEventPostponed_) {
    summaryEventPostponed_ = false;
    summary_->DoAfterSummary();
  }
}

// ---------------------------------------------------------------------------
// Items and fields

TkxCustomDataField* TkxCustomDataController::CreateInternalField() {
  // An internal field has no item. Unless it refers to a field that is not internal,
  // IsProviderField answers false for it and its values are read from the storage, as with the key
  // field that UpdateStructure makes.
  TkxCustomDataField* field = GetDataFieldClass()->Create(fields_);
  field->SetIsInternal(true);
  fields_->Add(field);
  return field;
}

TkxCustomDataField* TkxCustomDataController::CreateField() {
  TkxCustomDataField* field = GetDataFieldClass()->Create(fields_);
  fields_->Add(field);
  return field;
}

void TkxCustomDataController::AddItem(TObject* AItem) {
  // One item may have one field only, since FieldByItem is the way from an item to its field.
  if (fields_->FieldByItem(AItem)) DataControllerError(&SkxItemAlreadyExists);
  CreateField()->SetItem(AItem);
}

void TkxCustomDataController::RemoveItem(TObject* AItem) {
  TkxCustomDataField* field = fields_->FieldByItem(AItem);
  // An unknown item is ignored, so removing the same item twice does no harm.
  if (!field) return;
  BeginUpdate();
  // Runs at the end of the scope, on an exception too, and is skipped if the controller has been
  // freed in the meantime.
  TkxFinally end(WhileAlive(this, [this] { EndUpdate(); }));
  // Told while the field still exists, because the information object receives the pointer itself.
  dataControllerInfo_->FieldRemoved(field);
  field->Free();
}

// Puts the fields into the order of the items. GetItemField finds a field by position, so after
// items have been reordered their indexes lead to the wrong fields until this has run. Items
// without a field are skipped, and the layout change is told once at the end.
void TkxCustomDataController::UpdateItemIndexes() {
  for (int i = 0; i < GetItemCount(); ++i) {
    TkxCustomDataField* field = fields_->FieldByItem(GetItem(i));
    if (field) field->SetIndex(i);
  }
  Changed(dccLayout);
}

int TkxCustomDataController::GetItemCount() { return fields_->ItemCount(); }

// Valid indexes run from 0 to GetItemCount() - 1; with no items every index throws. Accessors that
// go through GetItemField inherit this check.
void TkxCustomDataController::CheckItemRange(int AItemIndex) {
  if (AItemIndex < 0 || AItemIndex >= GetItemCount()) DataControllerError(&SkxItemIndexError);
}

TkxCustomDataField* TkxCustomDataController::GetItemField(int AItemIndex) {
  CheckItemRange(AItemIndex);
  return fields_->Items(AItemIndex);
}

TkxValueTypeClass TkxCustomDataController::GetItemValueTypeClass(int AItemIndex) {
  return GetItemField(AItemIndex)->GetValueTypeClass();
}

bool TkxCustomDataController::GetItemTextCompare(int AItemIndex) {
  // The field's own flag, so that a compare by text can be switched off again.
  return GetItemField(AItemIndex)->TextCompare();
}

bool TkxCustomDataController::GetItemTextStored(int AItemIndex) {
  return GetItemField(AItemIndex)->IsTextStored();
}

void TkxCustomDataController::ChangeTextCompare(int AItemIndex, bool AValue) {
  // The getter checks the index, so a bad one throws even when the value would stay the same. An
  // equal value ends here and spares the FieldChanged notice, as in the two methods that follow.
  if (GetItemTextCompare(AItemIndex) == AValue) return;
  TkxCustomDataField* field = GetItemField(AItemIndex);
  field->SetTextCompare(AValue);
  dataControllerInfo_->FieldChanged(field);
}

void TkxCustomDataController::ChangeTextStored(int AItemIndex, bool AValue) {
  if (GetItemTextStored(AItemIndex) == AValue) return;
  TkxCustomDataField* field = GetItemField(AItemIndex);
  field->SetTextStored(AValue);
  dataControllerInfo_->FieldChanged(field);
}

void TkxCustomDataController::ChangeValueTypeClass(int AItemIndex,
                                                   TkxValueTypeClass AValueTypeClass) {
  if (GetItemValueTypeClass(AItemIndex) == AValueTypeClass) return;
  TkxCustomDataField* field = GetItemField(AItemIndex);
  field->SetValueTypeClass(AValueTypeClass);
  dataControllerInfo_->FieldChanged(field);
  // With a custom data source the storage is cleared and filled again for the new type. Without
  // one, no rebuild is asked for here.
  if (IsProviderMode()) UpdateStructure();
  ValueTypeClassChanged(AItemIndex);
}

// A linear search by ID; the result is null when no item has it.
TObject* TkxCustomDataController::GetItemByID(int AID) {
  for (int i = 0; i < GetItemCount(); ++i) {
    TObject* item = GetItem(i);
    if (GetItemID(item) == AID) return item;
  }
  return nullptr;
}

// AItem may belong to another controller: the match is made by ID and not by address.
TObject* TkxCustomDataController::FindCorrespondingItem(TObject* AItem) {
  return GetItemByID(GetItemID(AItem));
}

// An item without a field gives an empty name and no error.
AnsiString TkxCustomDataController::GetItemFilterName(TObject* AItem) {
  TkxCustomDataField* field = fields_->FieldByItem(AItem);
  return field ? GetItemDisplayName(field->Index()) : AnsiString();
}

TkxCustomDataFieldClass TkxCustomDataController::GetDataFieldClass() {
  return &TkxCustomDataField::StaticClass();
}

TkxFilterCriteriaClass TkxCustomDataController::GetFilterCriteriaClass() {
  return &TkxDataFilterCriteria::StaticClass();
}

TkxCustomDataProviderClass TkxCustomDataController::GetDataProviderClass() {
  return &TkxCustomDataProvider::StaticClass();
}

// Decides whether the provider or the storage answers for a field. A field that is not internal
// belongs to the provider, and so does an internal one that refers to such a field. An internal
// field without a reference does not.
bool TkxCustomDataController::IsProviderField(TkxCustomDataField* AField) {
  if (!AField->IsInternal()) return true;
  TkxCustomDataField* ref = AField->ReferenceField();
  return ref && !ref->IsInternal();
}

// Drops each reference to the field before it goes. The relations, filter and summary are tested
// because FreeParts frees them ahead of the fields.
void TkxCustomDataController::FieldRemoved(TkxCustomDataField* AField) {
  if (keyDataField_ == AField) keyDataField_ = nullptr;
  if (relations_) relations_->FieldRemoved(AField);
  if (filter_) filter_->RemoveItemByItemLink(AField);
  if (summary_) summary_->ClearFieldLinks(AField);
  // With the pointer already cleared, ResetIncrementalFilter finds the filter inactive and only
  // drops the text, without a Refresh in the middle of the removal.
  if (incrementalFilterField_ == AField) {
    incrementalFilterField_ = nullptr;
    ResetIncrementalFilter();
  }
  if (searchField_ == AField) {
    searchField_ = nullptr;
    search_->Cancel();
  }
}

void TkxCustomDataController::ComponentRemoved(TComponent* AComponent) {
  fields_->ComponentRemoved(AComponent);
}

// ---------------------------------------------------------------------------
// Records and values

int TkxCustomDataController::GetRecordCount() { return dataStorage_->RecordCount(); }

bool TkxCustomDataController::IsNewItemRecordIndex(int ARecordIndex) const {
  // An index of 0 means that no record has been made for the new item row. Testing for it keeps
  // ordinary record 0 from being taken for that record.
  return useNewItemRow_ && newItemRecordIndex_ != 0 && ARecordIndex == newItemRecordIndex_;
}

// Makes the record on first use, so this getter can change the storage. The index is kept until
// the record is deleted or the storage clears its internal records.
int TkxCustomDataController::GetNewItemRecordIndex() {
  if (newItemRecordIndex_ == 0) newItemRecordIndex_ = dataStorage_->AddInternalRecord();
  return newItemRecordIndex_;
}

void TkxCustomDataController::DeleteNewItemRecord() {
  if (newItemRecordIndex_ == 0) return;
  dataStorage_->DeleteRecord(newItemRecordIndex_);
  // Without the reset, the next GetNewItemRecordIndex would hand out the index of a deleted
  // record.
  newItemRecordIndex_ = 0;
}

void TkxCustomDataController::SetNewItemRowFocused(bool Value) {
  if (newItemRowFocused_ == Value) return;
  BeginUpdate();
  TkxFinally end(WhileAlive(this, [this] { EndUpdate(); }));
  // The post reaches handlers that may free this controller.
  TLiveToken alive(this);
  // Entering the new item row takes the focus from the ordinary row. Leaving it posts what was
  // typed there, except during teardown.
  if (Value)
    ChangeFocusedRowIndex(-1);
  else if (!IsDestroying())
    Post();
  if (!alive) return;
  // SendFocusMessages reads this mark: moving in or out of the new item row must be told even if
  // neither the old nor the new record index is 0 or more.
  dataControllerInfo_->PrevFocusingInfo()->NewItemRowFocusChanged = true;
  dataControllerInfo_->AddChanges(dcicFocusedRecord);
  // Changed last, so that during the Post above GetFocusedRecordForEdit still answers with the new
  // item record and not with an ordinary row.
  newItemRowFocused_ = Value;
}

// Drops the flag without a post or a message and tells the caller whether it was set, so anything
// that should follow is up to the caller.
bool TkxCustomDataController::LeaveNewItemRow() {
  bool was = newItemRowFocused_;
  newItemRowFocused_ = false;
  return was;
}

// With 5 records, 0 to 4 pass and 5 throws. A negative index passes only if the new item row is in
// use and the index is that of its record.
void TkxCustomDataController::CheckRecordRange(int ARecordIndex) {
  if (ARecordIndex >= 0 && ARecordIndex < GetRecordCount()) return;
  // This comparison may create the new item record, so a failed check on a negative index can
  // still leave an internal record behind.
  if (useNewItemRow_ && ARecordIndex < 0 && ARecordIndex == GetNewItemRecordIndex()) return;
  DataControllerError(&SkxRecordIndexError);
}

// The reader mode is asked first, then the provider mode. Only the last path appends to the
// storage and notifies from here; in provider mode the provider is left to do the whole job.
int TkxCustomDataController::AppendRecord() {
  if (IsReaderMode()) return AppendRecordFromReader(nullptr);
  if (IsProviderMode()) return provider_->AppendRecord();
  int index = dataStorage_->AppendRecord();
  DataChangedNotify(dckInserted, -1, -1);
  return index;
}

void TkxCustomDataController::InsertRecord(int ARecordIndex) {
  // An index equal to the count is allowed and inserts at the end: with 3 records, 0 to 3 are
  // valid.
  if (ARecordIndex < 0 || ARecordIndex > GetRecordCount())
    DataControllerError(&SkxRecordIndexError);
  if (IsReaderMode()) {
    // In reader mode the position is not used: the record goes to the end.
    AppendRecordFromReader(nullptr);
    return;
  }
  if (IsProviderMode()) {
    provider_->InsertRecord(ARecordIndex);
    return;
  }
  dataStorage_->InsertRecord(ARecordIndex);
  RecordInserted(ARecordIndex);
  // Records from this position on have moved up by one, so the information object is told before
  // the notification makes anyone look at indexes.
  dataControllerInfo_->RecordInserted(ARecordIndex);
  DataChangedNotify(dckInserted, -1, -1);
}

void TkxCustomDataController::DeleteRecord(int ARecordIndex) {
  CheckRecordRange(ARecordIndex);
  // While a reader is loading, the record is removed without notices, selection checks or bookmark
  // checks.
  if (IsReaderMode() && loadingFromReader_) {
    DeleteRecordDirect(ARecordIndex);
    return;
  }
  // The edit state is dropped before the record goes, in provider mode too; otherwise it would
  // point at whichever record takes over the index.
  if (provider_->EditingRecordIndex() == ARecordIndex)
    provider_->SetEditingRecordIndex(NoEditingRecord);
  // Internal records with negative indexes live in the storage even in provider mode, so their
  // deletion takes the path below.
  if (IsProviderMode() && ARecordIndex >= 0) {
    provider_->DeleteRecord(ARecordIndex);
    return;
  }
  // Done while the record still exists under this index; after the deletion the index belongs to
  // its successor.
  if (ARecordIndex >= 0) DetailsOfRecordRemoved(ARecordIndex);
  dataStorage_->DeleteRecord(ARecordIndex);
  RecordDeleted(ARecordIndex);
  if (ARecordIndex >= 0) dataControllerInfo_->RecordDeleted(ARecordIndex);
  CheckRecordsRemoved();
  CheckBookmark(ARecordIndex);
  // Back to 0, so that the next use of the new item row creates a fresh record.
  if (newItemRecordIndex_ == ARecordIndex && ARecordIndex < 0) newItemRecordIndex_ = 0;
  DataChangedNotify(dckDeleted, -1, -1);
}

void TkxCustomDataController::DeleteRecordDirect(int ARecordIndex) {
  if (IsProviderMode()) provider_->DeleteRecord(ARecordIndex);
  dataStorage_->DeleteRecord(ARecordIndex);
}

void TkxCustomDataController::SetRecordCount(int ACount) {
  // In grid mode the request is ignored. A negative count is treated as 0 below.
  if (provider_->IsGridMode()) return;
  if (ACount < 0) ACount = 0;
  int count = GetRecordCount();
  if (ACount == count) return;
  if (IsProviderMode()) {
    provider_->SetRecordCount(ACount);
    return;
  }
  dataStorage_->SetRecordCount(ACount);
  CheckRecordsRemoved();
  // The -1 leaves only the test against the record count: when 10 records shrink to 5, an edit of
  // record 7 is reset and an edit of record 3 goes on.
  AdjustEditingRecord(-1);
  DataChangedNotify(ACount > count ? dckInserted : dckDeleted, -1, -1);
}

void TkxCustomDataController::CheckRecordsRemoved() { dataControllerInfo_->CheckSelectionRange(); }

Variant TkxCustomDataController::GetValue(int ARecordIndex, int AItemIndex) {
  TkxCustomDataField* field = GetItemField(AItemIndex);
  CheckRecordRange(ARecordIndex);
  return GetRecordValue(ARecordIndex, field);
}

AnsiString TkxCustomDataController::GetDisplayText(int ARecordIndex, int AItemIndex) {
  TkxCustomDataField* field = GetItemField(AItemIndex);
  CheckRecordRange(ARecordIndex);
  return GetRecordDisplayText(ARecordIndex, field);
}

void TkxCustomDataController::SetValue(int ARecordIndex, int AItemIndex, const Variant& AValue) {
  TkxCustomDataField* field = GetItemField(AItemIndex);
  CheckRecordRange(ARecordIndex);
  if (provider_->IsGridMode()) return;
  // Writes to the new item row, whose index is negative, stay in the storage even when a data
  // source is present.
  if (IsProviderMode() && ARecordIndex >= 0) {
    provider_->SetValue(ARecordIndex, field, AValue);
  } else {
    TkxValueDef* def = field->GetValueDef();
    // A field without a value definition has no place in the storage, so nothing is written and no
    // change is told.
    if (!def) return;
    dataStorage_->SetValue(ARecordIndex, def, AValue);
  }
  DataChangedNotify(dckValue, AItemIndex, ARecordIndex);
}

void TkxCustomDataController::SetDisplayText(int ARecordIndex, int AItemIndex,
                                             const AnsiString& AText) {
  TkxCustomDataField* field = GetItemField(AItemIndex);
  CheckRecordRange(ARecordIndex);
  if (provider_->IsGridMode()) return;
  if (IsProviderMode() && ARecordIndex >= 0) {
    provider_->SetDisplayText(ARecordIndex, field, AText);
  } else {
    TkxValueDef* def = field->GetValueDef();
    if (!def) return;
    dataStorage_->SetDisplayText(ARecordIndex, def, AText);
  }
  DataChangedNotify(dckValue, AItemIndex, ARecordIndex);
}

// Three sources are tried in order: the provider for ordinary records in provider mode, then the
// provider's grid mode buffer, then the storage. An internal record in provider mode falls through
// to the storage unless grid mode is on. A field without a value definition gives an empty text.
AnsiString TkxCustomDataController::GetRecordDisplayText(int ARecordIndex,
                                                         TkxCustomDataField* AField) {
  if (ARecordIndex >= 0 && IsProviderMode() && IsProviderField(AField))
    return provider_->GetDisplayText(ARecordIndex, AField);
  if (IsProviderField(AField) && provider_->IsGridMode())
    return provider_->GetGridModeDisplayText(ARecordIndex, AField);
  TkxValueDef* def = AField->GetValueDef();
  return def ? dataStorage_->GetDisplayText(ARecordIndex, def) : AnsiString();
}

// Follows the same order of sources as GetRecordDisplayText, with Null where no value is defined.
// IsFilterValueStored repeats these tests, so a change here has to be made there as well.
Variant TkxCustomDataController::GetRecordValue(int ARecordIndex, TkxCustomDataField* AField) {
  if (ARecordIndex >= 0 && IsProviderMode() && IsProviderField(AField))
    return provider_->GetValue(ARecordIndex, AField);
  if (IsProviderField(AField) && provider_->IsGridMode())
    return provider_->GetGridModeValue(ARecordIndex, AField);
  TkxValueDef* def = AField->GetValueDef();
  return def ? dataStorage_->GetValue(ARecordIndex, def) : Null();
}

bool TkxCustomDataController::IsFilterValueStored(TkxCustomDataField* AField) {
  // As GetRecordValue decides for a record index of 0 and up.
  if (IsProviderField(AField) && (IsProviderMode() || provider_->IsGridMode())) return false;
  return AField->GetValueDef() != nullptr;
}

// The shape of the result depends on the number of fields: none gives the record ID in provider
// mode and Null otherwise, one gives the bare value, and more give a variant array based at 0.
// Three fields make an array with the bounds 0 and 2.
Variant TkxCustomDataController::GetRecordValuesByFields(
    int ARecordIndex, const std::vector<TkxCustomDataField*>& AFields) {
  if (AFields.empty()) return IsProviderMode() ? provider_->GetRecordId(ARecordIndex) : Null();
  if (AFields.size() == 1) return GetRecordValue(ARecordIndex, AFields[0]);
  Variant values = VarArrayCreate({0, static_cast<int>(AFields.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < AFields.size(); ++i)
    values.PutElement({static_cast<int>(i)}, GetRecordValue(ARecordIndex, AFields[i]));
  return values;
}

void TkxCustomDataController::GetGroupingValues(int ARecordIndex, std::vector<Variant>& AValues) {
  int levels = dataControllerInfo_->GroupingFieldCount();
  // The result has one entry for each grouping level even when the record index is out of range;
  // the entries are then Null, and callers need no check of the size.
  AValues.assign(levels, Null());
  if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return;
  const TkxGroupingFieldList* grouping = dataControllerInfo_->GroupingFieldList();
  for (int i = 0; i < levels; ++i)
    AValues[i] = GetGroupValue(ARecordIndex, grouping->Items(i).Field);
}

// In sync mode with an open data source the provider's current record counts; otherwise it is the
// focused one.
int TkxCustomDataController::GetCurrentRecordIndex() {
  if (provider_->IsDataSourceOpen() && provider_->IsSyncMode())
    return provider_->GetCurrentRecordIndex();
  return GetFocusedRecordIndex();
}

AnsiString TkxCustomDataController::GetIncSearchDisplayText(int ARecordIndex, int AItemIndex) {
  return GetDisplayText(ARecordIndex, AItemIndex);
}

AnsiString TkxCustomDataController::GetFilterDisplayText(int ARecordIndex, int AItemIndex) {
  return GetDisplayText(ARecordIndex, AItemIndex);
}

void TkxCustomDataController::AssignRecordValues(int ASourceRecordIndex, int ADestRecordIndex) {
  // The reader takes its values from this controller's own source record, so the copy also works
  // between an ordinary record and an internal one.
  TkxValueDefRecordReader* reader = ::Create<TkxValueDefRecordReader>(this, ASourceRecordIndex);
  TkxFinally release([reader] { reader->Free(); });
  if (IsProviderMode() && ADestRecordIndex >= 0) {
    for (int i = 0; i < dataStorage_->ValueDefs()->Count(); ++i)
      CopyValueToProvider(dataStorage_->ValueDefs()->Items(i), ASourceRecordIndex,
                          ADestRecordIndex);
  } else {
    dataStorage_->ReadRecord(ADestRecordIndex, reader, true);
  }
  // A copy into an internal record is not told: no DataChangedNotify is sent for a negative index.
  if (ADestRecordIndex >= 0) DataChangedNotify(dckRecord, -1, -1);
}

void TkxCustomDataController::CopyValueToProvider(TkxValueDef* AValueDef, int ASourceRecordIndex,
                                                  int ADestRecordIndex) {
  auto* field = static_cast<TkxCustomDataField*>(AValueDef->LinkObject());
  // A definition without a field, or with one whose values are internal, has no counterpart in the
  // provider and is skipped.
  if (!field || field->IsValueDefInternal()) return;
  provider_->SetValue(ADestRecordIndex, field, GetRecordValue(ASourceRecordIndex, field));
  // A stored text is kept apart from the value, so copying the value alone would leave the old
  // text in the target record.
  if (AValueDef->TextStored())
    provider_->SetDisplayText(ADestRecordIndex, field,
                              GetRecordDisplayText(ASourceRecordIndex, field));
}

int TkxCustomDataController::AppendRecordFromReader(TkxValueDefReader* AReader) {
  // While this is set, DeleteRecord in reader mode removes records directly.
  loadingFromReader_ = true;
  TkxFinally clear(WhileAlive(this, [this] { loadingFromReader_ = false; }));
  TkxValueDefReader* reader = AReader;
  // Without a reader from the caller, one of the provider's class is made and freed again on
  // leaving. A reader that was passed in stays the caller's.
  if (!reader)
    reader = static_cast<TkxValueDefReader*>(provider_->GetValueDefReaderClass()->NewInstance());
  TkxFinally release([reader, AReader] {
    if (reader != AReader) reader->Free();
  });
  if (IsProviderMode()) {
    // With a custom data source the reader is not read: the source appends the record, and the
    // provider only registers its handle.
    return provider_->AddRecordHandle(CustomDataSource()->AppendRecord());
  }
  int index = dataStorage_->AppendRecord();
  dataStorage_->ReadRecord(index, reader, true);
  DataChangedNotify(dckInserted, -1, -1);
  return index;
}

// Adds a record without DataChangedNotify and returns no index, unlike AppendRecordFromReader. The
// caller has to report the change when it is finished.
void TkxCustomDataController::AddRecordFromReader(TkxValueDefReader* AReader) {
  if (IsProviderMode()) {
    provider_->AddRecordHandle(CustomDataSource()->AppendRecord());
    return;
  }
  int index = dataStorage_->AppendRecord();
  dataStorage_->ReadRecord(index, AReader, false);
  RecordAppended(index);
}

void TkxCustomDataController::RecordAppended(int ARecordIndex) {
  provider_->RecordAppended(ARecordIndex);
}

// ---------------------------------------------------------------------------
// Editing: the provider keeps the state and does the work

bool TkxCustomDataController::IsEditing() {
  // The state bits alone are not enough: an insert counts as editing only while the provider
  // reports IsEditing as well.
  return (GetEditState() & (dceInsert | dceEdit)) != 0 && provider_->IsEditing();
}

uint8_t TkxCustomDataController::GetEditState() {
  uint8_t state = 0;
  // Inserting takes precedence, so the insert and edit bits are not set together. The changing and
  // modified bits are added only on top of one of them.
  if (provider_->IsInserting())
    state |= dceInsert;
  else if (provider_->IsEditing())
    state |= dceEdit;
  if (state != 0) {
    if (provider_->IsItemEditing()) state |= dceChanging;
    if (provider_->IsModified()) state |= dceModified;
  }
  return state;
}

uint8_t TkxCustomDataController::GetEditOperations() {
  uint8_t ops = 0;
  if (provider_->CanAppend()) ops |= dceopAppend;
  if (provider_->CanDelete()) ops |= dceopDelete;
  if (provider_->CanModify()) ops |= dceopEdit;
  if (provider_->CanInsert()) ops |= dceopInsert;
  // Items can be edited when no data source is open, or when an open one runs in sync mode; an
  // open source without sync mode rules it out.
  if (!provider_->IsDataSourceOpen() || provider_->IsSyncMode()) ops |= dceopItemEdit;
  return ops;
}

int TkxCustomDataController::GetEditingRecordIndex() {
  int editing = provider_->EditingRecordIndex();
  // The sentinel is compared by name and not by sign, because the new item record is a valid
  // target with a negative index.
  return editing != NoEditingRecord ? editing : GetFocusedRecordForEdit();
}

int TkxCustomDataController::GetFocusedRecordForEdit() {
  // With the new item row focused, this call creates its record if there is none yet.
  if (useNewItemRow_ && newItemRowFocused_) return GetNewItemRecordIndex();
  int row = GetFocusedRowIndex();
  if (row == -1) return NoEditingRecord;
  return GetRowRecordIndex(row);
}

bool TkxCustomDataController::PrepareRecordChange(int ARecordIndex) {
  // Without an open data source, going to another record posts the edit in progress. Staying on
  // the edited record posts nothing.
  if (!provider_->IsDataSourceOpen() && ARecordIndex != provider_->EditingRecordIndex()) Post();
  return true;
}

// An insertion or deletion at ARecordIndex shifts the records from there on, so an edit at or
// after that place is reset. With record 7 in edit, 5 resets it and 9 does not. A negative
// argument leaves just the test for an index beyond the last record.
void TkxCustomDataController::AdjustEditingRecord(int ARecordIndex) {
  int editing = provider_->EditingRecordIndex();
  if (editing == NoEditingRecord) return;
  if ((ARecordIndex >= 0 && editing >= ARecordIndex) || editing >= GetRecordCount())
    provider_->ResetEditing();
}

void TkxCustomDataController::Edit() {
  // A refusal by the provider is silent. Insert and Append below behave alike, so a caller that
  // needs to know must ask GetEditOperations or the edit state.
  if (provider_->CanModify()) provider_->Edit();
}

void TkxCustomDataController::Insert() {
  if (provider_->CanInsert()) provider_->Insert();
}

void TkxCustomDataController::Append() {
  if (provider_->CanAppend()) provider_->Append();
}

void TkxCustomDataController::Post() {
  // A handler of the post may free the controller.
  TkxDataControllerLink link(this);
  if (provider_->IsEditing()) provider_->Post();
  // Done even if there was no edit to post, since an inserted record may still be remembered.
  if (link.Alive()) provider_->ForgetInsertedRecord();
}

void TkxCustomDataController::Cancel() {
  // Read before the cancel, which can take away the row of an inserted record.
  int row = GetFocusedRowIndex();
  // The cancel reaches handlers (a new sort among them) that may free this controller.
  TLiveToken alive(this);
  if (provider_->IsEditing()) provider_->Cancel();
  if (!alive) return;
  // If row 5 was focused and 5 rows remain, the focus goes to row 4. With no rows left the result
  // is -1 and the focus is not moved.
  if (row >= GetRowCount()) row = GetRowCount() - 1;
  if (row >= 0) ChangeFocusedRowIndex(row);
}

void TkxCustomDataController::DeleteFocused() {
  int row = GetFocusedRowIndex();
  if (row == -1 || !provider_->CanDelete()) return;
  TkxRowInfo info = GetRowInfo(row);
  // A row with GroupIndex -1 is a single record. For a group row, the records below it are deleted
  // together.
  if (info.GroupIndex == -1) {
    provider_->Delete();
    return;
  }
  std::vector<int> records;
  dataControllerInfo_->GetRowRecords(row, records);
  // The provider is handed the indexes in ascending order, whatever order the rows are shown in.
  std::sort(records.begin(), records.end());
  provider_->DeleteRecords(records);
}

void TkxCustomDataController::DeleteSelection() {
  if (GetSelectedCount() == 0 || !provider_->CanDelete()) return;
  // The single selected row may be a group row: all of its records go.
  if (IsSingleSelect())
    DeleteFocused();
  else
    provider_->DeleteSelection();
}

// Asks the provider, then the field, and then the provider again for the record concerned. That
// record is the one in edit or, if there is none, the focused one.
bool TkxCustomDataController::InitEditingForItem(int AItemIndex) {
  TkxCustomDataField* field = GetItemField(AItemIndex);
  if (!provider_->CanModify() || !field->CanModify(GetItemValueSource(AItemIndex))) return false;
  return provider_->CanInitEditing(GetEditingRecordIndex());
}

Variant TkxCustomDataController::GetEditValue(int AItemIndex, int AValueSource) {
  TkxCustomDataField* field = GetItemField(AItemIndex);
  // The focused new item row reads as empty until an edit has begun on it.
  if (useNewItemRow_ && newItemRowFocused_ && !provider_->IsEditing()) return Null();
  return provider_->GetEditValue(provider_->EditingRecordIndex(), field, AValueSource);
}

bool TkxCustomDataController::SetEditValue(int AItemIndex, const Variant& AValue,
                                           int AValueSource) {
  // A refused item returns false before the provider is given the value. The editing index is read
  // after this call, not before it.
  if (!InitEditingForItem(AItemIndex)) return false;
  return provider_->SetEditValue(provider_->EditingRecordIndex(), GetItemField(AItemIndex), AValue,
                                 AValueSource);
}

void TkxCustomDataController::UpdateData() { provider_->UpdateData(); }

// Like the Do methods below, this ends with the call of its handler and touches nothing
// afterwards. Callers that go on working must find out for themselves whether the controller is
// still there.
void TkxCustomDataController::DoAfterCancel() {
  if (OnAfterCancel) OnAfterCancel(this);
}
void TkxCustomDataController::DoAfterDelete() {
  if (OnAfterDelete) OnAfterDelete(this);
}
void TkxCustomDataController::DoAfterInsert() {
  if (OnAfterInsert) OnAfterInsert(this);
}
void TkxCustomDataController::DoAfterPost() {
  if (OnAfterPost) OnAfterPost(this);
}
void TkxCustomDataController::DoBeforeCancel() {
  if (OnBeforeCancel) OnBeforeCancel(this);
}
void TkxCustomDataController::DoBeforeDelete(int ARecordIndex) {
  if (OnBeforeDelete) OnBeforeDelete(this, ARecordIndex);
}
void TkxCustomDataController::DoBeforeInsert() {
  if (OnBeforeInsert) OnBeforeInsert(this);
}
void TkxCustomDataController::DoBeforePost() {
  if (OnBeforePost) OnBeforePost(this);
}
void TkxCustomDataController::DoNewRecord(int ARecordIndex) {
  if (OnNewRecord) OnNewRecord(this, ARecordIndex);
}
void TkxCustomDataController::DoDetailExpanding(int ARecordIndex, bool& AAllow) {
  if (OnDetailExpanding) OnDetailExpanding(this, ARecordIndex, AAllow);
}
void TkxCustomDataController::DoDetailExpanded(int ARecordIndex) {
  if (OnDetailExpanded) OnDetailExpanded(this, ARecordIndex);
}
void TkxCustomDataController::DoDetailCollapsing(int ARecordIndex, bool& AAllow) {
  if (OnDetailCollapsing) OnDetailCollapsing(this, ARecordIndex, AAllow);
}
void TkxCustomDataController::DoDetailCollapsed(int ARecordIndex) {
  if (OnDetailCollapsed) OnDetailCollapsed(this, ARecordIndex);
}

bool TkxCustomDataController::CanChangeDetailExpanding(int ARecordIndex, bool AExpand) {
  // Starts as true, so the change is allowed without a handler; a handler vetoes it by setting its
  // reference parameter to false.
  bool allow = true;
  if (AExpand)
    DoDetailExpanding(ARecordIndex, allow);
  else
    DoDetailCollapsing(ARecordIndex, allow);
  return allow;
}

// ---------------------------------------------------------------------------
// Focus

void TkxCustomDataController::UpdateFocused() {
  // A locate that is already moving the focus must not be answered with another refocus. Outside
  // that case the refocus is only requested, and the information object carries it out.
  if (provider_->LocateCount() > 0 && dataControllerInfo_->Focusing()) return;
  dataControllerInfo_->RequestRefocus();
}

void TkxCustomDataController::DataScrolled(int ADistance) {
  (void)ADistance;
  // The distance does not matter: the focus is determined anew in any case.
  UpdateFocused();
}

// ---------------------------------------------------------------------------
// Update brackets and notification

void TkxCustomDataController::BeginUpdate() { dataControllerInfo_->BeginUpdate(); }

void TkxCustomDataController::EndUpdate() {
  // The changes told at the end may reach handlers that free this controller.
  TLiveToken alive(this);
  dataControllerInfo_->EndUpdate();
  if (alive) CheckChanges();
}

// Calls may nest, and only the outermost pair acts. The count going from 0 to 1 saves the state, 1
// to 2 and back to 1 does nothing, and 1 to 0 restores it.
void TkxCustomDataController::BeginKeyedUpdate() {
  if (keyedUpdateCount_++ != 0) return;
  BeginUpdate();
  // Made once, reused by later updates and freed in FreeParts.
  if (!fullUpdateSaveObject_) fullUpdateSaveObject_ = ::Create<TkxSaveObject>();
  fullUpdateSaveObject_->Save(this);
}

void TkxCustomDataController::EndKeyedUpdate() {
  if (--keyedUpdateCount_ != 0) return;
  // The restore runs inside the bracket, so the changes it makes are told together when the
  // bracket ends, and the bracket is closed even if the restore throws.
  TkxFinally end(WhileAlive(this, [this] { EndUpdate(); }));
  if (fullUpdateSaveObject_) fullUpdateSaveObject_->Restore(this);
}

// Freezes the provider before its position is saved. EndFullUpdate undoes the three steps in
// reverse order, so the pair must be kept in step.
void TkxCustomDataController::BeginFullUpdate() {
  provider_->Freeze();
  provider_->SavePosition();
  dataStorage_->BeginLoad();
}

void TkxCustomDataController::EndFullUpdate() {
  dataStorage_->EndLoad();
  // The position is restored while the provider is still frozen; unfreezing first would let the
  // move be followed as a scroll.
  provider_->RestorePosition();
  provider_->Unfreeze();
  UpdateFocused();
  dataControllerInfo_->RequestReload();
  dataControllerInfo_->CheckChanges();
}

// Sorts and groups nothing itself: it leaves requests with the information object, which are dealt
// with when the bracket ends or, if brackets are nested, when the outermost one does.
void TkxCustomDataController::Refresh() {
  BeginUpdate();
  TkxFinally end(WhileAlive(this, [this] { EndUpdate(); }));
  dataControllerInfo_->RequestReload();
  dataControllerInfo_->AddChanges(dcicSorting | dcicGrouping);
}

void TkxCustomDataController::SetOptions(TkxDataControllerOptions Value) {
  if (options_ == Value) return;
  options_ = Value;
  Refresh();
}

// Flags gather by OR. Without a lock they are told at once; under a lock they wait for a later
// CheckChanges.
void TkxCustomDataController::Changed(uint16_t AFlags) {
  changes_ |= AFlags;
  CheckChanges();
}

// The neutral state is a change of everything with no item or record named, so Changed(dccData) on
// its own reports all data as changed.
void TkxCustomDataController::ResetDataChanged() {
  dataChangeKind_ = dckAll;
  dataChangeItemIndex_ = -1;
  dataChangeRecordIndex_ = -1;
}

void TkxCustomDataController::SendMessage(TkxUpdateControlInfo* AInfo) {
  // Takes ownership of the message and frees it even if the handler throws. The release uses only
  // the message, so it still works when the handler has freed the controller.
  TkxFinally release([AInfo] { AInfo->Free(); });
  UpdateControl(AInfo);
}

void TkxCustomDataController::UpdateControl(TkxUpdateControlInfo* AInfo) {
  if (OnUpdateControl) OnUpdateControl(AInfo);
}

void TkxCustomDataController::CheckChanges() {
  // Nothing is told once the controller information is gone (teardown).
  if (changes_ == 0 || !dataControllerInfo_ || dataControllerInfo_->IsLocked()) return;
  // A postponed load comes before the flags are copied, since loading raises flags of its own that
  // belong to this pass. The request is cleared first so that the nested call does not start it
  // again.
  if (loadPending_) {
    loadPending_ = false;
    CheckDataLoad();
  }
  // Flags raised by the handlers below wait for the next pass.
  uint16_t flags = changes_;
  changes_ = 0;
  // A handler told below may free the controller's owner and the controller
  // with it: nothing is touched after that.
  TLiveToken alive(this);
  // At most one of the three messages goes out: a data change stands in for a layout change, and a
  // layout change for the update of the record.
  if (flags & dccData) {
    TkxFinally reset([this, &alive] {
      if (alive) ResetDataChanged();
    });
    // A value change without an item is widened to its record, and one without a record to all
    // data. A pending value with -1 for both thus ends as dckAll. The record index -1 is spared if
    // it is the index of the new item record.
    if (dataChangeKind_ == dckValue && dataChangeItemIndex_ == -1) dataChangeKind_ = dckRecord;
    if ((dataChangeKind_ == dckValue || dataChangeKind_ == dckRecord) &&
        dataChangeRecordIndex_ == -1 && !IsNewItemRecordIndex(dataChangeRecordIndex_))
      dataChangeKind_ = dckAll;
    SendMessage(::Create<TkxDataChangedInfo>(dataChangeKind_, dataChangeItemIndex_,
                                             dataChangeRecordIndex_));
    if (alive) DoDataChanged();
  } else if (flags & (dccLayout | dccDetailExpanding | dccSummary)) {
    SendMessage(::Create<TkxLayoutChangedInfo>());
  } else if (flags & dccUpdateRecord) {
    SendMessage(::Create<TkxUpdateRecordInfo>(GetFocusedRecordIndex()));
  }
  if (!alive) return;
  if (flags & dccFocus) SendFocusMessages();
  if (!alive) return;
  if (flags & dccSelection) SendSelectionMessage();
  if (!alive) return;
  if (flags & dccSearch) SendMessage(::Create<TkxSearchChangedInfo>());
  if (!alive) return;
  if (flags & dccBookmark) SendMessage(::Create<TkxBookmarkChangedInfo>());
  if (!alive) return;
  // While the owner is being read from its stream, settings arrive piecemeal, so grouping and
  // sorting events are not raised.
  bool reading = owner_ && owner_->ComponentState().Contains(csReading);
  if ((flags & dccGrouping) && !reading && OnGroupingChanged) OnGroupingChanged(this);
  if ((flags & dccSorting) && !reading && !sortingEventRunning_ && OnSortingChanged) {
    // A handler that sorts again would come back here; the flag keeps it from calling itself, and
    // it is cleared on an exception as well.
    sortingEventRunning_ = true;
    TkxFinally clear(WhileAlive(this, [this] { sortingEventRunning_ = false; }));
    OnSortingChanged(this);
  }
  if ((flags & dccDetailData) && GetDetailKind() == 2) {
    TkxCustomDataController* pattern = GetPatternDataController();
    // A pattern can have a pattern data controller too; the comparison keeps it from refocusing
    // itself.
    if (pattern && pattern != this) pattern->UpdateFocused();
  }
}

void TkxCustomDataController::SendFocusMessages() {
  TkxCustomDataControllerInfo* info = dataControllerInfo_;
  TkxDataFocusingInfo* prev = info->PrevFocusingInfo();
  TkxDataFocusingInfo* cur = info->FocusingInfo();
  // Copied before the first message, because a handler may move the focus again and change what
  // the previous-state object holds.
  int prevRow = prev->RowIndex, prevRecord = prev->RecordIndex;
  bool newItemChanged = prev->NewItemRowFocusChanged;
  // The focus handlers may free this controller (with the view that owns it).
  TLiveToken alive(this);
  if (prevRow != cur->RowIndex)
    SendMessage(::Create<TkxFocusedRowChangedInfo>(prevRow, cur->RowIndex));
  if (!alive) return;
  // Both indexes being negative means that no ordinary record is involved, so only a change of the
  // new item row is worth a message. Equal indexes are not filtered out.
  if (prevRecord >= 0 || cur->RecordIndex >= 0 || newItemChanged) {
    SendMessage(::Create<TkxFocusedRecordChangedInfo>(prevRecord, newItemChanged, cur->RowIndex,
                                                      prevRow, cur->RecordIndex));
    if (!alive) return;
    search_->Cancel();
  }
  // Comes last, since it ends the period in which the previous focus is still needed for messages.
  info->FocusMessagesSent();
}

void TkxCustomDataController::SendSelectionMessage() {
  selectedCountAfter_ = GetSelectedCount();
  selectedRowAfter_ = selectedCountAfter_ == 1 ? GetSelectedRowIndex(0) : -1;
  // With at most one row selected before and after, the message names both rows: going from row 3
  // to row 5 sends 3 and 5, and clearing the selection sends 3 and -1. If either side has more
  // rows, the message carries none.
  if (selectedCountBefore_ <= 1 && selectedCountAfter_ <= 1)
    SendMessage(::Create<TkxSelectionChangedInfo>(selectedRowBefore_, selectedRowAfter_));
  else
    SendMessage(::Create<TkxSelectionChangedInfo>());
  selectedCountBefore_ = selectedCountAfter_;
  selectedRowBefore_ = selectedRowAfter_;
}

void TkxCustomDataController::DoDataChanged() {
  if (IsDestroying()) return;
  // With nobody to tell, the event is not postponed either, so a handler assigned later in loading
  // hears of it only if another change follows.
  if (!OnDataChanged && !OnRecordChanged && listeners_.empty()) return;
  if (IsLoading()) {
    dataChangePostponed_ = true;
    return;
  }
  TLiveToken alive(this);
  // A pattern does not raise the events itself, but its listeners below are still called.
  if (!IsPattern()) {
    // The record event needs a record that can be looked up: an ordinary index within the count,
    // or that of the new item row. Deletions and changes of everything go to OnDataChanged alone.
    if ((dataChangeKind_ == dckValue || dataChangeKind_ == dckRecord) &&
        ((dataChangeRecordIndex_ >= 0 && dataChangeRecordIndex_ < GetRecordCount()) ||
         IsNewItemRecordIndex(dataChangeRecordIndex_)) &&
        OnRecordChanged)
      OnRecordChanged(this, dataChangeRecordIndex_, dataChangeItemIndex_);
    if (!alive) return;
    if (OnDataChanged) OnDataChanged(this);
    if (!alive) return;
  }
  if (provider_->LocateCount() > 0 && provider_->IsGridMode()) return;
  // A listener may remove listeners; the ones removed meanwhile are not called.
  std::vector<TNotifyEvent> listeners = listeners_;
  for (const TNotifyEvent& listener : listeners) {
    if (!alive) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
    listener(this);
  }
}

// Merges the new change with the one still waiting, then asks for it to be told. Starting from the
// neutral state, item 2 of record 5 is kept as a value change; item 3 of record 5 then makes it a
// record change with item -1. A value of record 6 instead would make it dckAll.
void TkxCustomDataController::DataChangedNotify(int AKind, int AItemIndex, int ARecordIndex) {
  // The index -1 normally means that no record is pending, but it may also be the index of the new
  // item record, which does count as pending.
  bool recordPending = dataChangeRecordIndex_ != -1 || IsNewItemRecordIndex(dataChangeRecordIndex_);
  if (recordPending && ARecordIndex != dataChangeRecordIndex_) {
    dataChangeKind_ = dckAll;
    dataChangeItemIndex_ = AItemIndex;
  } else if ((dataChangeKind_ == dckInserted || dataChangeKind_ == dckDeleted) &&
             AKind != dataChangeKind_) {
    // A merge never reports less than what is pending: inserted or deleted
    // records and then another change are everything.
    dataChangeKind_ = dckAll;
    dataChangeItemIndex_ = AItemIndex;
  } else if (recordPending && dataChangeKind_ == dckRecord && AKind == dckValue) {
    // A third value of the record still changes the record, not one value.
    dataChangeItemIndex_ = -1;
  } else if (AKind != dckValue || dataChangeItemIndex_ == -1 ||
             AItemIndex == dataChangeItemIndex_) {
    // The branch for a pending record change has to come before this one: its item is -1, which
    // would pass this test and narrow the change back to a single value.
    dataChangeKind_ = AKind;
    dataChangeItemIndex_ = AItemIndex;
  } else {
    // Two values of one record: one record change.
    dataChangeKind_ = dckRecord;
    dataChangeItemIndex_ = -1;
  }
  dataChangeRecordIndex_ = ARecordIndex;
  // The change reaches the view's handlers, which may free the view and this
  // controller with it.
  TLiveToken alive(this);
  if (AKind == dckAll) {
    // A change of everything fetches the data again. The smaller kinds only have the rows rebuilt
    // from the records at hand.
    ReloadData(false);
  } else {
    // After an insertion or deletion the same index may stand for another record, so the focused
    // record counts as changed even if its index does not.
    if (AKind == dckInserted || AKind == dckDeleted) dataControllerInfo_->FocusedRecordChanged();
    dataControllerInfo_->RequestReload();
    dataControllerInfo_->CheckChanges();
  }
  if (!alive) return;
  // The number of detail records decides whether the master row can be expanded. During an insert
  // or edit the reset waits, since the record is not settled yet.
  if (IsDetailMode() && (GetEditState() & (dceInsert | dceEdit)) == 0)
    if (TkxCustomDataController* master = GetMasterDataController())
      master->ResetHasChildrenFlags();
}

void TkxCustomDataController::AddDataChangedListener(const TNotifyEvent& AMethod) {
  // Duplicates are not filtered: a method added twice is called twice, and each removal takes out
  // one entry.
  listeners_.push_back(AMethod);
}

void TkxCustomDataController::RemoveDataChangedListener(const TNotifyEvent& AMethod) {
  auto it = std::find(listeners_.begin(), listeners_.end(), AMethod);
  if (it != listeners_.end()) listeners_.erase(it);
}

void TkxCustomDataController::BeginLocate() {
  ++locateCount_;
  // While the provider counts a locate, UpdateFocused can hold back and DoDataChanged skips the
  // listeners in grid mode.
  provider_->BeginLocate();
}

void TkxCustomDataController::EndLocate() {
  --locateCount_;
  provider_->EndLocate();
}

void TkxCustomDataController::SummaryChanged(bool ARedrawOnly) {
  dataControllerInfo_->SummaryChanged(ARedrawOnly);
}

void TkxCustomDataController::FilterChanged() {
  // The cancel and the new sort reach handlers that may free this controller.
  TLiveToken alive(this);
  // The edit ends before the new filter applies, because the edited record may drop out of the
  // rows.
  Cancel();
  if (!alive) return;
  Refresh();
  if (!alive) return;
  // No record was deleted, hence the -1: the bookmark is given up only if the new filter hides its
  // record.
  CheckBookmark(-1);
  RefreshSelectionCounters();
}

// ---------------------------------------------------------------------------
// Loading

bool TkxCustomDataController::IsProviderMode() { return CustomDataSource() != nullptr; }

bool TkxCustomDataController::HasRecordKeys() {
  return IsProviderMode() && provider_->SupportsRecordKeys();
}

// Without a custom data source a load needs structureReady_, which UpdateStructure sets and
// ReloadData clears again once the load is no longer pending.
bool TkxCustomDataController::IsDataLoadable() { return IsProviderMode() || structureReady_; }

bool TkxCustomDataController::IsGridModeUpdatePending() {
  return provider_->IsGridMode() && loadPending_;
}

// Gives 2 for a detail bound to a master record, 1 for a pattern, which has a relation but no
// record or has pattern_ set, and 0 for a controller standing alone.
int TkxCustomDataController::GetDetailKind() {
  if (masterRelation_ && masterRecordIndex_ != -1) return 2;
  if ((masterRelation_ && masterRecordIndex_ == -1) || pattern_) return 1;
  return 0;
}

void TkxCustomDataController::LoadData() {
  dataStorage_->Clear(provider_->DataChangedLocked());
  // In reader mode records are brought in from outside, and a pattern holds none of its own, so
  // neither starts a load. The storage has been cleared in any case.
  if (provider_->IsActive() && !IsReaderMode() && !IsPattern()) RunLoad();
  // The focus follows the dataset by a search of its record, whose compare
  // handler may free this controller.
  TLiveToken alive(this);
  if (provider_->IsActive()) {
    loadInProgress_ = true;
    TkxFinally done(WhileAlive(this, [this] { loadInProgress_ = false; }));
    CheckRecordsRemoved();
    UpdateFocused();
  }
  if (!alive) return;
  // Told for an inactive provider too, since the records have just been cleared.
  Changed(dccData);
  if (alive) DetailDataChanged();
}

void TkxCustomDataController::RunLoad() {
  // Grid mode fills the provider's buffer and does not walk the dataset.
  if (provider_->IsGridMode()) {
    dataStorage_->BeginLoad();
    TkxFinally end(WhileAlive(this, [this] { dataStorage_->EndLoad(); }));
    provider_->LoadGridModeBuffer();
    return;
  }
  // The provider is frozen around the whole walk, so the moves from First to the last record are
  // not followed by the control. The unfreeze runs on leaving, after the position has been
  // restored.
  provider_->Freeze();
  TkxFinally unfreeze(WhileAlive(this, [this] { provider_->Unfreeze(); }));
  provider_->SavePosition();
  bool recreated = provider_->FieldsRecreated();
  provider_->First();
  if (recreated) UpdateFields();
  dataStorage_->BeginLoad();
  {
    TkxFinally end(WhileAlive(this, [this] { dataStorage_->EndLoad(); }));
    if (IsProviderMode()) {
      // Only the record handles are loaded; GetRecordValue fetches values from the provider when
      // they are asked for.
      provider_->LoadDataSourceRecordHandles();
    } else {
      auto* reader =
          static_cast<TkxValueDefReader*>(provider_->GetValueDefReaderClass()->NewInstance());
      TkxFinally release([reader] { reader->Free(); });
      while (!provider_->IsEOF()) {
        int index = dataStorage_->AppendRecord();
        dataStorage_->ReadRecord(index, reader, true);
        // Has to stand before Next: the provider is still on the dataset record that the new index
        // belongs to.
        RecordAppended(index);
        provider_->Next();
      }
    }
  }
  dataReloaded_ = true;
  provider_->RestorePosition();
}

void TkxCustomDataController::UpdateStructure() {
  BeginUpdate();
  TkxFinally end(WhileAlive(this, [this] { EndUpdate(); }));
  // Edit state, records and bookmark all refer to record indexes of the old structure, so they go
  // before anything is loaded.
  provider_->ResetEditing();
  dataStorage_->Clear(false);
  ClearBookmark();
  CheckRecordsRemoved();
  // With a provider answering for the ordinary values, the storage keeps only those that are
  // stored in it.
  dataStorage_->SetStoredValuesOnly(IsProviderMode() || provider_->IsGridMode());
  if (!IsProviderMode()) {
    if (keyDataField_) {
      TkxCustomDataField* key = keyDataField_;
      // The pointer is cleared before the field is freed, so nothing called during the removal can
      // reach the dying field through it.
      keyDataField_ = nullptr;
      key->Free();
    }
  } else if (!keyDataField_) {
    // The key field exists in provider mode only and is made once; later calls find it in place.
    keyDataField_ = CreateInternalField();
    keyDataField_->SetValueTypeClass(&TkxIntegerValueType::StaticClass());
  }
  // Must come before CheckDataLoad, which refuses to load without a custom data source until this
  // is set.
  structureReady_ = true;
  CheckDataLoad();
}

// Updating a field may destroy others and shift the list under the loop. The scan then starts
// again from index 0, and the Updated marks let it skip finished fields. If field 2 of 5 causes a
// removal, the next pass skips the marked ones and continues with the rest. Each restart has
// marked one more field, so the loop ends.
void TkxCustomDataController::UpdateFields() {
  for (int i = 0; i < fields_->Count(); ++i) fields_->Items(i)->SetUpdated(false);
  bool done = false;
  while (!done) {
    done = true;
    fields_->SetFieldDestroyed(false);
    for (int i = 0; i < fields_->Count(); ++i) {
      TkxCustomDataField* field = fields_->Items(i);
      if (field->Updated()) continue;
      UpdateDataField(field);
      field->SetUpdated(true);
      if (fields_->FieldDestroyed()) {
        done = false;
        break;
      }
    }
  }
}

void TkxCustomDataController::CheckReload(bool AActive) {
  // Updating fields or loading can ask for another reload; such a nested request is dropped here.
  if (reloadGuard_) return;
  reloadGuard_ = true;
  TkxFinally clear(WhileAlive(this, [this] { reloadGuard_ = false; }));
  // Tested before ReloadData opens its own bracket, which would make the lock look held every
  // time. Under a real lock the load is left for CheckChanges.
  if (dataControllerInfo_->IsLocked()) loadPending_ = true;
  if (IsDataLoadable()) ReloadData(AActive);
}

void TkxCustomDataController::ReloadData(bool AActive) {
  BeginUpdate();
  // A load postponed by a held lock still needs the structure it was asked for.
  TkxFinally end(WhileAlive(this, [this] {
    dataControllerInfo_->RequestReload();
    // Released before EndUpdate, because the bracket's end may run a postponed load through
    // CheckReload, and the guard would turn it away.
    reloadGuard_ = false;
    if (!loadPending_) structureReady_ = false;
    EndUpdate();
  }));
  if (IsDataLoadable()) {
    // Fields are matched when the dataset is active or its structure is known, but not during an
    // insert in grid mode.
    if ((AActive || provider_->IsStructureAvailable()) &&
        !(provider_->IsGridMode() && provider_->IsInserting())) {
      // While the update is deferred, only the wish for it is noted.
      if (fieldUpdateDeferred_)
        fieldUpdatePending_ = true;
      else
        UpdateFields();
    }
    if (!loadPending_) LoadData();
  }
}

void TkxCustomDataController::ActiveChanged(bool AActive) {
  active_ = AActive;
  // The reload sorts, and a compare handler may free this controller.
  TLiveToken alive(this);
  CheckReload(provider_->IsActive());
  if (!alive) return;
  // The master's knowledge of which records have details may be outdated once this dataset has
  // been opened or closed.
  if (TkxCustomDataController* master = GetMasterDataController()) master->ResetHasChildrenFlags();
}

void TkxCustomDataController::CheckDataLoad() { CheckReload(provider_->IsActive()); }

void TkxCustomDataController::DataSetChanged() {
  if (IsDestroying()) return;
  if (IsPattern()) {
    // A pattern shows no data itself: the details made from it are cleared at the root master, and
    // no change is flagged on the pattern.
    TkxCustomDataController* root = GetRootMasterDataController();
    if (root != this && masterRelation_) root->ClearDetails(masterRelation_->Item());
    return;
  }
  Changed(dccData);
}

void TkxCustomDataController::DetailDataChanged() {
  if (IsDetailMode() && masterRecordIndex_ != -1) Changed(dccDetailData);
  UpdateGridMode();
}

// The saved record and the new item record were internal records that no longer exist. The 0 makes
// the next use of the new item row create another.
void TkxCustomDataController::ClearInternalRecords() {
  if (provider_) provider_->ForgetSavedRecord();
  newItemRecordIndex_ = 0;
}

// ---------------------------------------------------------------------------
// Bookmarks

bool TkxCustomDataController::SaveBookmark() {
  int record = GetFocusedRecordIndex();
  if (record == bookmarkRecordIndex_) return false;
  bookmarkRecordIndex_ = record;
  return true;
}

void TkxCustomDataController::StoreBookmark() {
  if (SaveBookmark()) Changed(dccBookmark);
}

void TkxCustomDataController::GotoBookmark() { ChangeFocusedRecordIndex(bookmarkRecordIndex_); }

void TkxCustomDataController::RestoreBookmark() {
  if (IsBookmarkAvailable()) GotoBookmark();
}

void TkxCustomDataController::ResetBookmark() {
  // Compared before and after, so clearing a bookmark that was not set tells nobody.
  bool available = IsBookmarkAvailable();
  ClearBookmark();
  if (available != IsBookmarkAvailable()) Changed(dccBookmark);
}

bool TkxCustomDataController::IsBookmarkRow(int ARowIndex) {
  return IsBookmarkAvailable() && GetRowRecordIndex(ARowIndex) == bookmarkRecordIndex_;
}

// A bookmark is lost when its record is the one just deleted or is no longer among the filtered
// records. Passing -1 skips the first test, as FilterChanged does.
bool TkxCustomDataController::IsBookmarkLost(int ARecordIndex) {
  if (ARecordIndex != -1 && ARecordIndex == bookmarkRecordIndex_) return true;
  return dataControllerInfo_->GetFilteredIndexByRecordIndex(bookmarkRecordIndex_) == -1;
}

void TkxCustomDataController::CheckBookmark(int ARecordIndex) {
  if (IsBookmarkAvailable() && IsBookmarkLost(ARecordIndex)) {
    ClearBookmark();
    Changed(dccBookmark);
  }
}

// ---------------------------------------------------------------------------
// Incremental filter

int TkxCustomDataController::SetIncrementalFilter(int AItemIndex, const AnsiString& AText) {
  incrementalFilterField_ = GetItemField(AItemIndex);
  incrementalFilterText_ = AText;
  Refresh();
  // Returns the first record that passes, as a record index and not a row, or -1 if the text
  // matches none.
  return GetFilteredRecordCount() > 0 ? GetFilteredRecordIndex(0) : -1;
}

bool TkxCustomDataController::ChangeIncrementalFilterText(const AnsiString& AText) {
  // Without a filter field, or with the same text, nothing is refreshed and the result is false.
  if (!incrementalFilterField_ || incrementalFilterText_ == AText) return false;
  SetIncrementalFilter(incrementalFilterField_->Index(), AText);
  return true;
}

void TkxCustomDataController::ResetIncrementalFilter() {
  // Read before the members are cleared, since a refresh is needed only if the filter was hiding
  // records. An empty text counts as inactive.
  bool wasActive = IsIncrementalFilterActive();
  incrementalFilterField_ = nullptr;
  incrementalFilterText_.clear();
  if (wasActive && !IsDestroying()) Refresh();
}

bool TkxCustomDataController::IsIncrementalFilterActive() {
  return incrementalFilterField_ && !incrementalFilterText_.empty();
}

bool TkxCustomDataController::IsRecordInIncrementalFilter(int ARecordIndex) {
  // Needs an active filter: the field is used without a test for null.
  return MatchesText(ARecordIndex, incrementalFilterField_, incrementalFilterText_, true);
}

bool TkxCustomDataController::MatchesText(int ARecordIndex, TkxCustomDataField* AField,
                                          const AnsiString& AText, bool APartial) {
  // The comparison is made on the text as displayed, not on the value behind it.
  return DataCompareText(GetRecordDisplayText(ARecordIndex, AField), AText, APartial);
}

bool TkxCustomDataController::SearchInGridMode(const AnsiString& ASubText, bool AForward,
                                               bool ANext) {
  (void)ASubText;
  (void)AForward;
  (void)ANext;
  return false;
}

// ---------------------------------------------------------------------------
// Finding records

int TkxCustomDataController::FindRecordIndexByText(int AStartIndex, int AItemIndex,
                                                   const AnsiString& AText, bool APartial,
                                                   bool AWrap, bool AForward) {
  TkxCustomDataField* field = GetItemField(AItemIndex);
  int count = GetFilteredRecordCount();
  // The start is a position among the filtered records, while the result is a record index. An
  // empty list rejects every start.
  if (AStartIndex < 0 || AStartIndex >= count) return -1;
  // Visits a to b, both included, and takes its direction from them; equal ends mean one record.
  auto scan = [&](int a, int b) {
    int step = a <= b ? 1 : -1;
    for (int i = a;; i += step) {
      int record = GetFilteredRecordIndex(i);
      if (MatchesText(record, field, AText, APartial)) return record;
      if (i == b) break;
    }
    return -1;
  };
  int found;
  if (AForward) {
    found = scan(AStartIndex, count - 1);
    // With 5 records and a start of 3, positions 3 and 4 are tried and then 0 to 2. A start of 0
    // has already covered all; without the test, scan(0, -1) would run backwards to position -1.
    if (found == -1 && AWrap && AStartIndex != 0) found = scan(0, AStartIndex - 1);
  } else {
    found = scan(AStartIndex, 0);
    // The mirror case: from 3 the order is 3, 2, 1, 0 and then 4. A start on the last position
    // leaves nothing to wrap to.
    if (found == -1 && AWrap && AStartIndex != count - 1) found = scan(count - 1, AStartIndex + 1);
  }
  return found;
}

// A binary search, valid only while the filtered records are sorted by the same fields. It
// compares the first ALevelCount sort fields and returns whichever equal record it meets, not
// necessarily the first of a run. In 7 records it looks at position 3, then at 1 or 5. An empty
// list gives -1 at once.
int TkxCustomDataController::FindSortedRecordIndex(int AValuesRecord, int ALevelCount) {
  const auto& sorting = dataControllerInfo_->TotalSortingFieldList();
  int levels = std::min<int>(ALevelCount, static_cast<int>(sorting.size()));
  int lo = 0, hi = GetFilteredRecordCount() - 1;
  return FindEndedBySort([&] {
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      int record = GetFilteredRecordIndex(mid);
      int r = 0;
      for (int i = 0; i < levels && r == 0; ++i)
        r = CompareRecordsBySortInfo(record, AValuesRecord, sorting[i]);
      if (r == 0) return record;
      if (r < 0)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    return -1;
  });
}

int TkxCustomDataController::FindRecordIndexByFieldValues(
    int AValuesRecord, const std::vector<TkxCustomDataField*>& AFields) {
  // With no fields to compare, every record would count as equal, so the search is refused.
  if (AFields.empty()) return -1;
  return FindEndedBySort([&] {
    // Goes through all records in storage order, including those hidden by the filter, so it does
    // not depend on the sorting.
    for (int record = 0; record < GetRecordCount(); ++record) {
      bool equal = true;
      for (TkxCustomDataField* field : AFields) {
        if (CompareRecordsByField(record, AValuesRecord, field) != 0) {
          equal = false;
          break;
        }
      }
      if (equal) return record;
    }
    return -1;
  });
}

// Runs a search whose comparisons may call handlers. A result of -1 therefore means either that
// nothing was found or that the controller is gone, and the caller has to check which before using
// it.
int TkxCustomDataController::FindEndedBySort(const std::function<int()>& AFind) {
  TLiveToken alive(this);
  try {
    return AFind();
  } catch (const EkxDataSortEnded&) {
    // A compare handler freed this controller: nothing is found, and the
    // caller sees the controller gone.
    if (alive) throw;
    return -1;
  }
}

// ---------------------------------------------------------------------------
// Summaries

TkxDataSummaryClass TkxCustomDataController::GetSummaryClass() {
  return &TkxDataSummary::StaticClass();
}

TCollectionItemClass TkxCustomDataController::GetSummaryItemClass() {
  return &TkxDataSummaryItem::StaticClass();
}

TCollectionItemClass TkxCustomDataController::GetSummaryGroupItemLinkClass() {
  return &TkxDataSummaryGroupItemLink::StaticClass();
}

bool TkxCustomDataController::IsRecordSelected(int ARecordIndex) {
  // With multiple selection the selection list decides; otherwise the focused record is the
  // selected one, provided its row is marked as selected. The test for -1 keeps a missing record
  // from matching a missing focus.
  if (multiSelect_) return dataControllerInfo_->Selection()->FindByRecordIndex(ARecordIndex) != -1;
  return singleSelectRowSelected_ && ARecordIndex != -1 && GetFocusedRecordIndex() == ARecordIndex;
}

KL_CLASS_IMPL(TkxDataControllerNotifier)
KL_CLASS_IMPL(TkxDataControllerGroups)
KL_CLASS_IMPL(TkxDataControllerSearch)
KL_CLASS_IMPL(TkxCustomDataController)

/*
 * Connects a data controller to a dataset: items are bound to dataset fields by name, the focused
 * record and the dataset's current record are kept in step, and detail controllers are tied to
 * masters by key values. BindDataFieldName builds the field objects from names, and
 * UpdateDataField later attaches the live dataset fields. PrepareRecordChange moves the dataset to
 * the record gaining focus, while UpdateFocused works the other way, finding the record by key or
 * walking up the master chain. Grid mode, which holds just the dataset's buffer, takes separate
 * paths based on bookmarks. Many calls can reach handlers that free the controller, hence the live
 * tokens and guarded clean-up.
 */
#include "kxDBDataController.h"

#include <algorithm>

#include "kxDataConsts.h"
#include "kxDataControllerInfo.h"
#include "kxDataLocate.h"
#include "kxFinally.h"

// ---------------------------------------------------------------------------
// TkxDBDataModeController

void TkxDBDataModeController::Assign(TPersistent* Source) {
  auto* source =
      Is<TkxDBDataModeController>(Source) ? static_cast<TkxDBDataModeController*>(Source) : nullptr;
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  // Plain flags are copied directly, while settings with consequences go through their setters,
  // which rebuild the structure, reload the buffer or notify the provider when the value differs.
  detailInSQLMode_ = source->detailInSQLMode_;
  syncDetailDataSet_ = source->syncDetailDataSet_;
  SetGridMode(source->gridMode_);
  SetGridModeBufferCount(source->gridModeBufferCount_);
  SetSmartRefresh(source->smartRefresh_);
  syncDataSetInsert_ = source->syncDataSetInsert_;
  SetSyncMode(source->syncMode_);
  OnDetailFirst = source->OnDetailFirst;
  OnDetailIsCurrentQuery = source->OnDetailIsCurrentQuery;
}

void TkxDBDataModeController::SetGridMode(bool Value) {
  if (gridMode_ == Value) return;
  // What counts is the mode the provider reports, not the flag alone: it is read before and after
  // the change, and the costly rebuild runs if that answer moved.
  bool before = dataController_->DBProvider()->IsGridMode();
  gridMode_ = Value;
  if (dataController_->DBProvider()->IsGridMode() != before) dataController_->UpdateStructure();
}

void TkxDBDataModeController::SetGridModeBufferCount(int Value) {
  // Clamping comes before the comparison, so passing -5 while 0 is stored changes nothing and
  // reloads nothing.
  if (Value < 0) Value = 0;
  if (gridModeBufferCount_ == Value) return;
  gridModeBufferCount_ = Value;
  // Outside grid mode this call returns at once, so the new count is merely stored for later.
  dataController_->ReloadGridModeBuffer();
}

void TkxDBDataModeController::SetSmartRefresh(bool Value) {
  if (smartRefresh_ == Value) return;
  smartRefresh_ = Value;
  // A scroll of 0 records makes the provider react to the new setting without the dataset having
  // moved. Grid mode skips it.
  if (!dataController_->DBProvider()->IsGridMode()) dataController_->DBProvider()->DataScrolled(0);
}

void TkxDBDataModeController::SetSyncMode(bool Value) {
  if (syncMode_ == Value) return;
  syncMode_ = Value;
  if (dataController_->DBProvider()->IsActive()) dataController_->DBProvider()->DataScrolled(0);
}

bool TkxDBDataModeController::DetailIsCurrentQuery(const AnsiString& ADetailKeyFieldNames,
                                                   const Variant& AMasterKeyValues) {
  TDataSet* ds = dataController_->DataSet();
  // An assigned handler replaces the adapter's answer; the two are not combined.
  if (OnDetailIsCurrentQuery)
    return OnDetailIsCurrentQuery(this, ds, ADetailKeyFieldNames, AMasterKeyValues);
  return dataController_->GetDetailFilterAdapter()->IsCurrentQuery(ds, ADetailKeyFieldNames,
                                                                   AMasterKeyValues);
}

void TkxDBDataModeController::DetailFirst(const AnsiString& ADetailKeyFieldNames,
                                          const Variant& AMasterKeyValues, bool& AReopened) {
  // Reset before either path runs, so a handler that leaves the argument alone reports that
  // nothing was reopened.
  AReopened = false;
  TDataSet* ds = dataController_->DataSet();
  if (OnDetailFirst)
    OnDetailFirst(this, ds, ADetailKeyFieldNames, AMasterKeyValues, AReopened);
  else
    dataController_->GetDetailFilterAdapter()->DetailFirst(ds, ADetailKeyFieldNames, AReopened,
                                                           detailInSQLMode_, AMasterKeyValues);
}

// ---------------------------------------------------------------------------
// TkxDBDataField

void TkxDBDataField::BeforeDestruction() {
  // The parent is told first, so its list keeps no pointer to a dying field. The sub-fields go
  // next, and the free notification is withdrawn while field_ still names the dataset field.
  if (parentField_) parentField_->RemoveField(this);
  ClearFields();
  if (field_ && Notifier()) field_->RemoveFreeNotification(Notifier());
  field_ = nullptr;
  TkxCustomDataField::BeforeDestruction();
}

TkxDBDataField::~TkxDBDataField() = default;

// A field that refers to another one keeps no binding of its own: Field, FieldCount and Fields
// pass the question on to the field referred to, and so on until one without a reference answers.
TkxDBDataField* TkxDBDataField::Referenced() const {
  return Is<TkxDBDataField>(ReferenceField()) ? static_cast<TkxDBDataField*>(ReferenceField())
                                              : nullptr;
}

TkxDBDataController* TkxDBDataField::DBDataController() const {
  return static_cast<TkxDBDataController*>(DataController());
}

TField* TkxDBDataField::Field() const {
  if (TkxDBDataField* ref = Referenced()) return ref->Field();
  return field_;
}

void TkxDBDataField::SetField(TField* Value) {
  // The binding belongs to the field referred to, so setting it on the referring one is ignored.
  if (Referenced()) return;
  // A dataset field already being destroyed counts as none; storing it would leave a dangling
  // pointer.
  if (Value && Value->ComponentState().Contains(csDestroying)) Value = nullptr;
  if (field_ == Value) return;
  if (field_ && Notifier()) field_->RemoveFreeNotification(Notifier());
  field_ = Value;
  if (field_ && Notifier()) field_->FreeNotification(Notifier());
  // Sub-fields describe the old binding, such as the keys of a lookup. An unchanged binding has
  // returned earlier and keeps them.
  ClearFields();
}

int TkxDBDataField::FieldCount() const {
  if (TkxDBDataField* ref = Referenced()) return ref->FieldCount();
  return static_cast<int>(fields_.size());
}

TkxDBDataField* TkxDBDataField::Fields(int Index) const {
  if (TkxDBDataField* ref = Referenced()) return ref->Fields(Index);
  // An index out of range throws here, because at() checks it.
  return fields_.at(Index);
}

// Makes ADataField a part of this field, which then owns it, since ClearFields frees what the list
// holds. Adding the same field twice does nothing; one that already has another parent raises an
// exception, because two owners would free it twice.
void TkxDBDataField::AddField(TkxDBDataField* ADataField) {
  if (std::find(fields_.begin(), fields_.end(), ADataField) != fields_.end()) return;
  if (ADataField->parentField_)
    throw EkxInvalidDataControllerOperation("ADataField.FParentField <> nil");
  fields_.push_back(ADataField);
  ADataField->parentField_ = this;
}

// Unlinks the sub-field without freeing it, so the caller becomes responsible for it.
void TkxDBDataField::RemoveField(TkxDBDataField* ADataField) {
  auto it = std::find(fields_.begin(), fields_.end(), ADataField);
  if (it == fields_.end()) return;
  fields_.erase(it);
  ADataField->parentField_ = nullptr;
}

void TkxDBDataField::ClearFields() {
  while (!fields_.empty()) {
    TkxDBDataField* sub = fields_.back();
    // The sub-field is unlinked before Free, so its BeforeDestruction finds no parent and does not
    // alter this list a second time.
    RemoveField(sub);
    sub->Free();
  }
}

bool TkxDBDataField::IsLookup() const {
  TField* field = Field();
  return field && field->Lookup();
}

bool TkxDBDataField::CanModify(int AValueSource) {
  TField* field = Field();
  if (!TkxCustomDataField::CanModify(AValueSource) || !field) return false;
  if (field->Lookup()) {
    // A lookup value is not written itself; its key fields are. An edit is accepted just for value
    // source 2, and when every key field accepts source 0: with two keys of which one is
    // read-only, the answer is false.
    if (AValueSource != 2 || FieldCount() == 0) return false;
    for (int i = 0; i < FieldCount(); ++i)
      if (!Fields(i)->CanModify(0)) return false;
    return true;
  }
  return FieldAcceptsEditValue(field, AValueSource == 0);
}

bool TkxDBDataField::IsValueDefInternal() {
  // Unbound values, and the buffer rows of grid mode, never reach the dataset.
  return !Field() || DBDataController()->IsGridMode();
}

// Moves the dataset binding and the sub-fields from ASource to this field. The source ends with
// neither, so its own destruction no longer touches them.
void TkxDBDataField::TakeOverValueDef(TkxCustomDataField* ASource) {
  TkxCustomDataField::TakeOverValueDef(ASource);
  if (auto* source =
          Is<TkxDBDataField>(ASource) ? static_cast<TkxDBDataField*>(ASource) : nullptr) {
    if (field_ && Notifier()) field_->RemoveFreeNotification(Notifier());
    field_ = source->field_;
    source->field_ = nullptr;
    fields_ = std::move(source->fields_);
    source->fields_.clear();
    // Sub-fields still name the source as parent. Without this step, one freed on its own would
    // try to leave the wrong list and remain in this one.
    for (TkxDBDataField* sub : fields_) sub->parentField_ = this;
  }
}

void TkxDBDataField::ComponentRemoved(TComponent* AComponent) {
  if (!field_ || AComponent != field_) return;
  TkxDBDataProvider* provider = DBDataController()->DBProvider();
  TDataSet* ds = provider->DataSet();
  // A dataset field that vanishes while the provider is inside First, with the link active but the
  // dataset closed, is a sign of reopening. The provider is told, as the field objects will have
  // been recreated afterwards.
  if (provider->InFirst() && provider->DataLink()->Active() && ds && !ds->Active())
    provider->SetFieldsRecreated(true);
  field_ = nullptr;
}

// ---------------------------------------------------------------------------
// TkxDBDataController: construction

void TkxDBDataController::AfterConstruction() {
  TkxCustomDataController::AfterConstruction();
  // Assign and the detail code use modeController_ without a null test, so it has to exist once
  // construction ends.
  modeController_ = ::Create<TkxDBDataModeController>(this);
}

// The key field lives in the field list the base frees with its parts, so it
// goes first, while the list still holds it.
void TkxDBDataController::Unlink() {
  FreeOwnParts();
  TkxCustomDataController::Unlink();
}

TkxDBDataController::~TkxDBDataController() { FreeOwnParts(); }  // deleted without Free

// Both pointers end up null, which lets Unlink and the destructor each call this. keyField_ is
// cleared before the Free, so code running during it sees no key field rather than one half
// destroyed.
void TkxDBDataController::FreeOwnParts() {
  FreeAndNil(modeController_);
  if (keyField_) {
    TkxDBDataField* key = keyField_;
    keyField_ = nullptr;
    key->Free();
  }
}

void TkxDBDataController::FieldRemoved(TkxCustomDataField* AField) {
  // If the key field is freed by another route, the pointer is dropped here, and FreeOwnParts will
  // not free it again.
  if (keyField_ == AField) keyField_ = nullptr;
  TkxCustomDataController::FieldRemoved(AField);
}

void TkxDBDataController::Assign(TPersistent* Source) {
  TkxCustomDataController::Assign(Source);
  auto* source =
      Is<TkxDBDataController>(Source) ? static_cast<TkxDBDataController*>(Source) : nullptr;
  if (!source) return;
  modeController_->Assign(source->modeController_);
  SetDataSource(source->DataSource());
  // The setters are needed here: copying the strings alone would leave keyFieldNames_ filled with
  // no key field behind it, and the master relation would not learn of the new names.
  SetKeyFieldNames(source->keyFieldNames_);
  SetDetailKeyFieldNames(source->detailKeyFieldNames_);
  SetMasterKeyFieldNames(source->masterKeyFieldNames_);
  OnDetailHasChildren = source->OnDetailHasChildren;
}

// This and the next overrides name the classes the base is to create. The static casts to
// TkxDBDataField and TkxDBDataSelection further down rest on them, so a replacement class must
// descend from the one given here.
TkxCustomDataProviderClass TkxDBDataController::GetDataProviderClass() {
  return &TkxDBDataProvider::StaticClass();
}

TkxDataSelectionClass TkxDBDataController::GetDataSelectionClass() {
  return &TkxDBDataSelection::StaticClass();
}

TkxCustomDataFieldClass TkxDBDataController::GetDataFieldClass() {
  return &TkxDBDataField::StaticClass();
}

TkxFilterCriteriaClass TkxDBDataController::GetFilterCriteriaClass() {
  return &TkxDBDataFilterCriteria::StaticClass();
}

TCollectionItemClass TkxDBDataController::GetSummaryItemClass() {
  return &TkxDBDataSummaryItem::StaticClass();
}

TkxDBProviderDetailFilterAdapter* TkxDBDataController::GetDetailFilterAdapter() {
  // The adapter is looked up from the current dataset on each call and not kept, so it follows a
  // change of dataset.
  return ::GetDetailFilterAdapter(DataSet());
}

// ---------------------------------------------------------------------------
// Dataset access

TDataSet* TkxDBDataController::DataSet() const { return DBProvider()->DataSet(); }

TDataSource* TkxDBDataController::DataSource() const { return DBProvider()->DataSource(); }

void TkxDBDataController::SetDataSource(TDataSource* Value) {
  if (DataSource() == Value) return;
  DBProvider()->SetDataSource(Value);
  DataSourceChanged();
}

bool TkxDBDataController::IsDataSetSequenced() {
  TDataSet* ds = DataSet();
  return ds && ds->IsSequenced();
}

int TkxDBDataController::GetDataSetRecordCount() {
  TDataSet* ds = DataSet();
  return ds && ds->Active() ? ds->RecordCount() : 0;
}

int TkxDBDataController::GetDataSetRecNo() {
  TDataSet* ds = DataSet();
  // With no open dataset the number is -1, while the record count above is 0.
  return ds && ds->Active() ? ds->RecNo() : -1;
}

void TkxDBDataController::SetDataSetRecNo(int Value) {
  if (TDataSet* ds = DataSet()) ds->SetRecNo(Value);
}

TkxDBDataField* TkxDBDataController::ItemDBField(int AItemIndex) {
  CheckItemRange(AItemIndex);
  return static_cast<TkxDBDataField*>(TkxCustomDataController::GetItemField(AItemIndex));
}

TField* TkxDBDataController::GetItemField(int AItemIndex) {
  return ItemDBField(AItemIndex)->Field();
}

AnsiString TkxDBDataController::GetItemFieldName(int AItemIndex) {
  return ItemDBField(AItemIndex)->FieldName();
}

void TkxDBDataController::ChangeFieldName(int AItemIndex, const AnsiString& AFieldName) {
  TkxDBDataField* field = ItemDBField(AItemIndex);
  // Binding again would free the sub-fields and build them anew, so an unchanged name stops here.
  if (field->FieldName() == AFieldName) return;
  BindDataFieldName(field, AFieldName, false);
}

// ---------------------------------------------------------------------------
// Binding names and dataset fields

void TkxDBDataController::BindDataFieldName(TkxDBDataField* AField, const AnsiString& ANames,
                                            bool ALookupKeys) {
  // Sets the names and the structure that follows from them; the dataset fields themselves are
  // attached in UpdateDataField. The old sub-fields must go first, as they belong to the previous
  // names.
  AField->ClearFields();
  AField->SetFieldName(ANames);
  if (HasSeveralFieldNames(ANames) || ALookupKeys) {
    // Each nested binding checks for a load or reports a change itself. The update bracket holds
    // these together until the last name is bound.
    BeginUpdate();
    TkxFinally end(WhileAlive(this, [this] { EndUpdate(); }));
    TStringList* names = ::Create<TStringList>();
    TkxFinally release([names] { names->Free(); });
    GetFieldNames(ANames, names);
    for (int i = 0; i < names->Count(); ++i) {
      // Names such as "A;B" become two sub-fields, each bound by a nested call with a single name.
      // The parent then serves as their container and gets no dataset field of its own.
      auto* sub = static_cast<TkxDBDataField*>(CreateInternalField());
      AField->AddField(sub);
      BindDataFieldName(sub, names->Strings(i), false);
    }
    CheckDataLoad();
    return;
  }
  // Taken before the reference is dropped, since a field's value type can change just by starting
  // or ending a reference.
  TkxValueTypeClass before = AField->GetValueTypeClass();
  AField->SetReferenceField(nullptr);
  TkxDBDataField* match = nullptr;
  // The first other item with the same name becomes the reference, so the two share one binding.
  // If items 0 and 3 are both named "City", binding item 3 makes it refer to item 0. Unnamed items
  // are passed over.
  for (int i = 0; i < GetItemCount() && !match; ++i) {
    auto* item = static_cast<TkxDBDataField*>(Fields()->Items(i));
    if (item != AField && !item->FieldName().empty() && SameFieldNames(item->FieldName(), ANames))
      match = item;
  }
  if (match) AField->SetReferenceField(match);
  if (AField->Item() && AField->GetValueTypeClass() != before)
    ValueTypeClassChanged(Fields()->IndexOf(AField));
  // With a match the values come from a field that is already there, so announcing a data change
  // is enough. A name without one may need values from the dataset, so a load is considered.
  if (match)
    Changed(dccData);
  else
    CheckDataLoad();
}

void TkxDBDataController::UpdateFields() { TkxCustomDataController::UpdateFields(); }

namespace {

// Chooses how values are held from the type of the dataset field. Without a field the type is
// string; field types that have no case here, such as blobs, are held as variants.
TkxValueTypeClass ValueTypeOfDataType(TField* AField) {
  if (!AField) return &TkxStringValueType::StaticClass();
  switch (AField->DataType()) {
    case ftString:
      return &TkxStringValueType::StaticClass();
    case ftSmallint:
      return &TkxSmallintValueType::StaticClass();
    case ftInteger:
    case ftAutoInc:
      return &TkxIntegerValueType::StaticClass();
    case ftWord:
      return &TkxWordValueType::StaticClass();
    case ftBoolean:
      return &TkxBooleanValueType::StaticClass();
    case ftFloat:
      return &TkxFloatValueType::StaticClass();
    case ftCurrency:
    case ftBCD:
      return &TkxCurrencyValueType::StaticClass();
    case ftDate:
    case ftTime:
    case ftDateTime:
      return &TkxDateTimeValueType::StaticClass();
    case ftWideString:
      return &TkxWideStringValueType::StaticClass();
    default:
      return &TkxVariantValueType::StaticClass();
  }
}

}  // namespace

// Attaches AField to the dataset field of its name, or detaches it when there is none, then
// adjusts the value type to fit. A field with a reference is skipped, as its binding is held by
// the field it refers to.
void TkxDBDataController::UpdateDataField(TkxCustomDataField* AField) {
  auto* field = static_cast<TkxDBDataField*>(AField);
  if (field->ReferenceField()) return;
  TDataSet* ds = DataSet();
  TField* bound = nullptr;
  // Sub-fields mean several names, and then the parent has no dataset field. A lookup is the
  // exception: its sub-fields are its keys, and it must still be bound by its own name.
  bool parentOfSeveral = field->FieldCount() > 0 && !field->IsLookup();
  // While unbindingFields_ is set the search is skipped, bound stays null, and the SetField below
  // detaches the field.
  if (!unbindingFields_ && ds && !field->FieldName().empty() && !parentOfSeveral) {
    bound = ds->Fields()->FindField(field->FieldName());
    // Aggregate fields live in a list of their own, which is tried after the ordinary one.
    if (!bound && ds->AggFields()) bound = ds->AggFields()->FindField(field->FieldName());
  }
  // Just an unchanged binding may be left alone during a requery; a field that has gone or been
  // replaced has to be set, or the old pointer would remain.
  if (bound && bound == field->Field()) {
    // While a sibling requeries a detail, the binding stays as it is.
    for (TkxDBDataProvider* p : DBProvider()->DataSetProviders()) {
      auto* dc = p->DBDataController();
      TkxCustomDataController* master = dc->GetMasterDataController();
      if (dc->InDetailRequery() || (master && master->CreatingDetailLinkObject())) return;
    }
  }
  // When the binding changes, this also frees the old sub-fields, so the lookup step at the end
  // finds none and builds the new keys.
  field->SetField(bound);
  int itemIndex = field->Item() ? Fields()->IndexOf(field) : -1;
  // Setting the value type can affect the later text check, so the checks repeat until a pass
  // changes nothing. Usually the first pass sets the type and the second finds it settled; the
  // limit of four ends the loop if the settings keep altering each other.
  for (int pass = 0; pass < 4; ++pass) {
    bool changed = false;
    if (bound) {
      TkxValueTypeClass type = ValueTypeOfDataType(bound);
      if (field->GetValueTypeClass() != type) {
        field->SetValueTypeClass(type);
        DataControllerInfo()->FieldChanged(field);
        if (itemIndex >= 0) ValueTypeClassChanged(itemIndex);
        // Items that refer to this field take their type from it, so they are told of the change
        // as well.
        for (int i = 0; i < GetItemCount(); ++i)
          if (Fields()->Items(i)->ReferenceField() == field) ValueTypeClassChanged(i);
        changed = true;
      }
      bool asText = itemIndex >= 0 && GetItemValueSource(itemIndex) == 1;
      bool textStored = FieldHasFormattedText(bound, asText);
      if (field->IsTextStored() != textStored) {
        field->SetTextStored(textStored);
        changed = true;
      }
    }
    if (!changed) break;
  }
  // A lookup gets one sub-field per key name, bound at once by the nested call. Editing, grouping
  // and filter names work through these keys. The name is set directly, so a key sub-field gets no
  // reference to an item and triggers no load check.
  if (bound && bound->Lookup() && field->FieldCount() == 0 && !bound->KeyFields().empty()) {
    TStringList* names = ::Create<TStringList>();
    TkxFinally release([names] { names->Free(); });
    GetFieldNames(bound->KeyFields(), names);
    for (int i = 0; i < names->Count(); ++i) {
      auto* sub = static_cast<TkxDBDataField*>(CreateInternalField());
      field->AddField(sub);
      sub->SetFieldName(names->Strings(i));
      UpdateDataField(sub);
    }
  }
}

void TkxDBDataController::ChangeValueTypeClass(int AItemIndex, TkxValueTypeClass AValueTypeClass) {
  // A bound item keeps the type its dataset field gives.
  if (ItemDBField(AItemIndex)->Field()) return;
  TkxCustomDataController::ChangeValueTypeClass(AItemIndex, AValueTypeClass);
}

bool TkxDBDataController::IsProviderField(TkxCustomDataField* AField) {
  if (TkxCustomDataController::IsProviderField(AField)) return true;
  auto* field = Is<TkxDBDataField>(AField) ? static_cast<TkxDBDataField*>(AField) : nullptr;
  return field && field->Field();
}

// Creates a field that has no item. When an item already bears the name, the binding makes this
// field refer to it, so the summary works on that item's values.
TkxCustomDataField* TkxDBDataController::CreateSummaryField(const AnsiString& AFieldName) {
  auto* field = static_cast<TkxDBDataField*>(CreateInternalField());
  BindDataFieldName(field, AFieldName, false);
  return field;
}

void TkxDBDataController::UpdateSummaryField(TkxCustomDataField* AField,
                                             const AnsiString& AFieldName) {
  BindDataFieldName(static_cast<TkxDBDataField*>(AField), AFieldName, false);
}

// ---------------------------------------------------------------------------
// Keys

void TkxDBDataController::SetKeyFieldNames(const AnsiString& Value) {
  if (keyFieldNames_ == Value) return;
  keyFieldNames_ = Value;
  // Removing the names removes the key field too, after which HasRecordKeys answers false and the
  // dataset is followed by position instead of by key.
  if (Value.empty()) {
    if (keyField_) {
      TkxDBDataField* key = keyField_;
      keyField_ = nullptr;
      key->Free();
    }
    Changed(dccData);
    return;
  }
  // An existing key field object is kept when the names change; the binding replaces its
  // sub-fields.
  if (!keyField_) keyField_ = static_cast<TkxDBDataField*>(CreateInternalField());
  BindDataFieldName(keyField_, Value, false);
}

void TkxDBDataController::SetDetailKeyFieldNames(const AnsiString& Value) {
  if (detailKeyFieldNames_ == Value) return;
  detailKeyFieldNames_ = Value;
  // The relation in the master reads the link names from this detail, so it has to be told before
  // the load is checked.
  MasterKeyNamesChanged();
  CheckDataLoad();
}

void TkxDBDataController::SetMasterKeyFieldNames(const AnsiString& Value) {
  if (masterKeyFieldNames_ == Value) return;
  masterKeyFieldNames_ = Value;
  MasterKeyNamesChanged();
  CheckDataLoad();
}

void TkxDBDataController::MasterKeyNamesChanged() {
  TkxCustomDataRelation* relation = GetMasterRelation();
  if (!relation) return;
  TkxCustomDataController* master = relation->GetDataController();
  // A detail copy's relation belongs to its pattern, which follows by itself.
  if (!master || master->GetDetailKind() == 2) return;
  // The key field in the master is bound to the new names first, so whoever reacts to the list's
  // change notice finds it ready.
  if (auto* dbRelation = dynamic_cast<TkxDBDataRelation*>(relation))
    dbRelation->UpdateMasterKeyField();
  if (relation->RelationList()) relation->RelationList()->Changed(relation);
}

// The detail names count when master names are set as well: half a link is treated as no link, and
// the callers test for an empty result.
AnsiString TkxDBDataController::EffectiveDetailKeyFieldNames() const {
  return masterKeyFieldNames_.empty() ? AnsiString() : detailKeyFieldNames_;
}

// In grid mode a record index numbers a row of the buffer, so records are not treated as keyed
// there, even though keyField_ may exist and KeyFieldList still answers it.
bool TkxDBDataController::HasRecordKeys() { return keyField_ != nullptr && !IsGridMode(); }

// One key name gives keyField_ itself; several give its sub-fields in the order of the names.
// Arrays of key values must follow that same order.
void TkxDBDataController::KeyFieldList(std::vector<TkxCustomDataField*>& AList) {
  AList.clear();
  if (!keyField_) return;
  if (keyField_->FieldCount() == 0) {
    AList.push_back(keyField_);
    return;
  }
  for (int i = 0; i < keyField_->FieldCount(); ++i) AList.push_back(keyField_->Fields(i));
}

void TkxDBDataController::GetKeyFields(std::vector<TkxCustomDataField*>& AList) {
  KeyFieldList(AList);
}

Variant TkxDBDataController::GetRecordKeyValues(int ARecordIndex) {
  CheckRecordRange(ARecordIndex);
  std::vector<TkxCustomDataField*> keys;
  KeyFieldList(keys);
  if (keys.empty()) return Null();
  return GetRecordValuesByFields(ARecordIndex, keys);
}

// Reads the key of the dataset's current record by the same names GetRecordKeyValues uses for a
// loaded record, so the two results can be compared directly. Without a dataset or key names the
// result is Null.
Variant TkxDBDataController::DataSetKeyValues() {
  TDataSet* ds = DataSet();
  Variant values = Null();
  if (ds && !keyFieldNames_.empty()) ReadFieldValues(ds, ds->GetFieldList(keyFieldNames_), values);
  return values;
}

// Puts the key values into an unbound reader, lets the locate object read them as a record, and
// searches the loaded records for an equal one. The answer is -1 when there are no keys or the
// value does not suit them.
int TkxDBDataController::FindRecordIndexByKey(const Variant& AKeyValue) {
  std::vector<TkxCustomDataField*> keys;
  KeyFieldList(keys);
  if (keys.empty()) return -1;
  TkxValueDefUnboundReader* reader = ::Create<TkxValueDefUnboundReader>();
  TkxFinally release([reader] { reader->Free(); });
  if (keys.size() == 1) {
    reader->SetValue(keys[0]->GetValueDef(), AKeyValue);
  } else {
    if (!VarIsArray(AKeyValue)) return -1;
    int low = VarArrayLowBound(AKeyValue, 1);
    // Two keys need at least two elements: bounds 0 to 1 give 1 - 0 + 1 = 2 and pass, bounds 0 to
    // 0 give 1 and fail. The lower bound need not be 0, hence low + i below; surplus elements are
    // ignored.
    if (VarArrayHighBound(AKeyValue, 1) - low + 1 < static_cast<int>(keys.size())) return -1;
    for (std::size_t i = 0; i < keys.size(); ++i)
      reader->SetValue(keys[i]->GetValueDef(), VarArrayGet(AKeyValue, {low + static_cast<int>(i)}));
  }
  TkxDataControllerKeyLocateObject* locate = ::Create<TkxDataControllerKeyLocateObject>(this);
  TkxFinally free([locate] { locate->Free(); });
  locate->KeyFields() = keys;
  locate->ReadData(reader);
  return locate->FindRecordIndex();
}

// Finds the loaded record that matches the dataset's current one. It works like
// FindRecordIndexByKey, but the provider's reader supplies the key values.
int TkxDBDataController::LocateCurrentRecord() {
  std::vector<TkxCustomDataField*> keys;
  KeyFieldList(keys);
  TDataSet* ds = DataSet();
  if (keys.empty() || !ds || !ds->Active()) return -1;
  auto* reader =
      static_cast<TkxValueDefReader*>(DBProvider()->GetValueDefReaderClass()->NewInstance());
  TkxFinally release([reader] { reader->Free(); });
  TkxDataControllerKeyLocateObject* locate = ::Create<TkxDataControllerKeyLocateObject>(this);
  TkxFinally free([locate] { locate->Free(); });
  locate->KeyFields() = keys;
  locate->ReadData(reader);
  // The dataset nearly always stands on the record the provider follows (a
  // move of the focus has just put it there): try that one before searching
  // every record.
  const int guess = DBProvider()->CurrentRecordIndex();
  return FindEndedBySort([&] {
    // The remembered index may be -1 or lie past the end once records have gone, so it is checked
    // before the compare uses it.
    if (guess >= 0 && guess < GetRecordCount() &&
        std::all_of(keys.begin(), keys.end(), [&](TkxCustomDataField* AField) {
          return CompareRecordsByField(guess, locate->RecordIndex(), AField) == 0;
        }))
      return guess;
    return locate->FindRecordIndex();
  });
}

bool TkxDBDataController::LocateByKey(const Variant& AKeyValue) {
  // The search compares records, and a compare handler may free this controller.
  TLiveToken alive(this);
  int record = FindRecordIndexByKey(AKeyValue);
  if (!alive) return false;
  TDataSet* ds = DataSet();
  // The record may exist in the dataset but outside the buffer, so in grid mode the dataset itself
  // is asked to search.
  if (record == -1 && IsGridMode() && ds) {
    TkxDBDataProvider* provider = DBProvider();
    bool found;
    // The bracket marks the coming move as part of a locate. The inner scope ends it before the
    // selection is changed.
    provider->BeginLocate();
    {
      TkxFinally end(WhileAlive(provider, [provider] { provider->EndLocate(); }));
      found = ds->Locate(keyFieldNames_, AKeyValue, TLocateOptions());
    }
    if (found) SetFocusedRowSelected(true);
    return found;
  }
  // An unknown key takes the focus to row -1, so outside grid mode a failed search also leaves the
  // old row.
  int row = record == -1 ? -1 : GetRowIndexByRecordIndex(record, true);
  ChangeFocusedRowIndex(row);
  return row != -1;
}

// ---------------------------------------------------------------------------
// Focus and the dataset's current record

bool TkxDBDataController::PrepareRecordChange(int ARecordIndex) {
  TkxDBDataProvider* provider = DBProvider();
  // The record being inserted, and the new item row, have no place in the dataset to move to.
  // Going to the new item row posts a pending edit first, unless an insert is under way.
  if ((provider->IsInserting() && ARecordIndex == provider->EditingRecordIndex()) ||
      (UseNewItemRowForEditing() && ARecordIndex < 0)) {
    if (!provider->IsInserting() && ARecordIndex < 0) Post();
    return true;
  }
  // Each move of the dataset may post the record left, and the refresh that
  // follows reach a handler that frees this controller: no move then.
  TLiveToken alive(this);
  bool result = true;
  provider->BeginLocate();
  {
    TkxFinally end(WhileAlive(provider, [provider] { provider->EndLocate(); }));
    TDataSet* ds = DataSet();
    bool synchronized = true;
    if (IsDetailMode() && modeController_->SyncDetailDataSet()) {
      // The dataset has to hold this master's rows before it can be positioned. During a reset of
      // the current detail it is not requeried, and the base decides alone.
      if (resettingCurrentDetail_)
        synchronized = false;
      else
        RequeryDetail();
      if (!alive) return false;
    }
    if (!synchronized || !provider->IsSyncMode()) {
      result = TkxCustomDataController::PrepareRecordChange(ARecordIndex);
    } else if (ARecordIndex == -1) {
      // No record: the focus may leave the rows; the dataset stays.
    } else if (ARecordIndex < 0) {
      // Negative indexes other than -1 name no record, so the change is refused.
      result = false;
    } else if (HasRecordKeys()) {
      Variant keys = GetRecordKeyValues(ARecordIndex);
      // Equal keys mean that the dataset already stands on the record, and it is not moved.
      if (!VarEquals(keys, DataSetKeyValues())) {
        // Every record was read in the dataset's order, so a sequenced
        // dataset mostly holds this one at its number: going there costs
        // nothing, where a search reads the records one after the other. The
        // provider follows that number meanwhile; the search settles it when
        // the keys differ there, and a failed one leaves the dataset where it
        // stood.
        const int recNo = ARecordIndex + 1;
        const bool byNumber =
            ds->Active() && !IsGridMode() && ds->IsSequenced() && recNo <= ds->RecordCount();
        const int fromRecNo = byNumber ? ds->RecNo() : -1;
        const int fromRecord = provider->CurrentRecordIndex();
        bool there = false;
        if (byNumber) {
          // Set before the dataset moves, so that whatever the move triggers already finds the
          // provider on the target record.
          provider->SetCurrentRecordIndex(ARecordIndex);
          ds->SetRecNo(recNo);
          if (!alive) return false;
          there = VarEquals(keys, DataSetKeyValues());
        }
        if (!there) result = ds->Locate(keyFieldNames_, keys, TLocateOptions());
        if (!alive) return false;
        // Reached when the keys differed at that number and the search failed too. A number of 0
        // or less is no position to return to, so then just the provider's index is put back.
        if (!result && byNumber && ds->RecNo() != fromRecNo) {
          provider->SetCurrentRecordIndex(fromRecord);
          if (fromRecNo > 0) ds->SetRecNo(fromRecNo);
        }
      }
    } else {
      // Without keys the distance counts: going from record 7 to record 4 moves the dataset by -3.
      // This relies on the provider's current index matching the dataset's position.
      ds->MoveBy(ARecordIndex - provider->CurrentRecordIndex());
    }
  }
  if (!alive) return false;
  DetailDataChanged();
  return result;
}

// Brings the controller to where the dataset stands. A pattern detail leads its masters along;
// otherwise the current record is found by key and the provider's index corrected.
void TkxDBDataController::UpdateFocused() {
  BeginUpdate();
  TkxFinally end(WhileAlive(this, [this] { EndUpdate(); }));
  TkxCustomDataController::UpdateFocused();
  TkxDBDataProvider* provider = DBProvider();
  if (!provider->IsSyncMode()) return;
  if (IsPatternDetail()) {
    bool siblingFrozen = false;
    for (TkxDBDataProvider* p : provider->DataSetProviders())
      siblingFrozen = siblingFrozen || (p != provider && p->IsFrozen());
    // The walk up the chain must not start in the middle of another operation: field assignment, a
    // frozen sibling on the same dataset, a browse mode check, or a walk already running, which
    // would otherwise enter itself again.
    if (!provider->AssigningFields() && !siblingFrozen && !inCheckBrowseMode_ &&
        !synchronizingFromMaster_)
      FollowMasterChain();
    return;
  }
  if (!HasRecordKeys() || inCheckBrowseMode_) return;
  TLiveToken alive(this);
  int record = LocateCurrentRecord();
  if (!alive) return;
  if (record != provider->CurrentRecordIndex()) {
    provider->SetCurrentRecordIndex(record);
    // The base has to run again with the corrected index. The guard allows one nested call: if
    // that call finds yet another index, it stores it but does not repeat.
    if (!focusGuard_) {
      focusGuard_ = true;
      TkxFinally clear(WhileAlive(this, [this] { focusGuard_ = false; }));
      UpdateFocused();
    }
  }
}

// Moves the master dataset to the record that owns this dataset's current row, expands that record
// and returns the detail controller shown there. The result is null as soon as a condition fails.
TkxCustomDataController* TkxDBDataController::FollowMasterChain() {
  AnsiString names = EffectiveDetailKeyFieldNames();
  TkxCustomDataRelation* relation = GetMasterRelation();
  auto* master =
      relation ? dynamic_cast<TkxDBDataController*>(relation->GetDataController()) : nullptr;
  if (names.empty() || !master || !DBProvider()->IsSyncMode()) return nullptr;
  // The whole chain is checked before a dataset is moved, so an edit or a missing key at the top
  // does not leave the lower masters shifted.
  for (TkxDBDataController* m = master; m;) {
    if (!m->DBProvider()->IsSyncMode() || !m->HasRecordKeys() || m->IsEditing()) return nullptr;
    TkxCustomDataRelation* up = m->GetMasterRelation();
    m = up ? dynamic_cast<TkxDBDataController*>(up->GetDataController()) : nullptr;
  }
  if (master->CreatingDetailLinkObject()) return nullptr;
  TDataSet* ds = DataSet();
  TDataSet* masterDataSet = master->DataSet();
  if (!ds || !masterDataSet) return nullptr;
  // Moving the master can bring control back to UpdateFocused of this controller, which sees the
  // flag and does not start a second walk.
  synchronizingFromMaster_ = true;
  TkxFinally clear(WhileAlive(this, [this] { synchronizingFromMaster_ = false; }));
  Variant values = ds->FieldValues(names);
  // If the current detail row carries key 12 and the master stands on 10, the master is sent to
  // 12; if it stands on 12 already, it stays.
  if (!VarEquals(masterDataSet->FieldValues(masterKeyFieldNames_), values)) {
    TkxDBDataProvider* provider = master->DBProvider();
    bool found;
    provider->BeginLocate();
    {
      TkxFinally end(WhileAlive(provider, [provider] { provider->EndLocate(); }));
      found = masterDataSet->Locate(masterKeyFieldNames_, values, TLocateOptions());
    }
    if (!found) return nullptr;
  }
  // A master that is itself a pattern first brings its own masters along: the
  // row to expand is then in the detail copy that chain answers.
  TkxCustomDataController* target = master;
  if (master->IsPatternDetail()) target = master->FollowMasterChain();
  if (!target) return nullptr;
  int record = target->GetFocusedRecordIndex();
  if (record < 0) return nullptr;
  int index = relation->GetIndex();
  // The record is expanded and the relation made active before the detail controller for that
  // record and relation is asked for.
  target->ChangeDetailExpanding(record, true);
  target->ChangeDetailActiveRelationIndex(record, index);
  return target->GetDetailDataController(record, index);
}

void TkxDBDataController::RequeryDetail() {
  // A requery makes sense when the detail follows its dataset and its rows are chosen in SQL. It
  // is skipped without link names, before a master record has supplied key values, or when the
  // current query already fits them.
  if (!IsDetailMode() || !modeController_->SyncDetailDataSet() ||
      !modeController_->DetailInSQLMode())
    return;
  AnsiString names = EffectiveDetailKeyFieldNames();
  if (names.empty() || masterKeyValues_.IsEmpty() ||
      modeController_->DetailIsCurrentQuery(names, masterKeyValues_))
    return;
  TkxDBDataProvider* provider = DBProvider();
  provider->Freeze();
  TkxFinally unfreeze(WhileAlive(provider, [provider] { provider->Unfreeze(); }));
  // UpdateDataField looks at this flag through the shared dataset's providers and keeps unchanged
  // bindings while it is set. Guards run in reverse order, so the flag is already cleared when the
  // provider is unfrozen.
  inDetailRequery_ = true;
  TkxFinally clear(WhileAlive(this, [this] { inDetailRequery_ = false; }));
  provider->First();
  provider->SavePosition();
  provider->RestorePosition();
  // The fresh query starts with its first record as current, so an index from the previous rows
  // must not survive.
  provider->SetCurrentRecordIndex(0);
}

void TkxDBDataController::SyncMasterPos() { RequeryDetail(); }

// Settles pending edits before the focus moves, from the topmost master downwards: the recursion
// climbs first, then each level has its master checked and after that itself. Without a dataset
// relation there is nothing to settle here and the answer is yes.
bool TkxDBDataController::CanChangeFocusedRow() {
  if (resettingCurrentDetail_) return true;
  auto* relation = dynamic_cast<TkxDBDataRelation*>(GetMasterRelation());
  TkxCustomDataController* master = relation ? relation->GetDataController() : nullptr;
  if (!master) return true;
  if (!master->CanChangeFocusedRow()) return false;
  // Posting may free either controller (a grid rebuilding its details).
  TLiveToken masterAlive(master), selfAlive(this);
  master->CheckBrowseMode();
  if (!masterAlive || !selfAlive) return false;
  CheckBrowseMode();
  return masterAlive && selfAlive;
}

bool TkxDBDataController::CanChangeDetailExpanding(int ARecordIndex, bool AExpand) {
  if (AExpand && IsGridMode()) {
    // Only the dataset's buffer is held: the record must be the current one.
    for (int i = 0; i < 2 && GetFocusedRecordIndex() != ARecordIndex; ++i)
      ChangeFocusedRecordIndex(ARecordIndex);
    if (GetFocusedRecordIndex() != ARecordIndex) return false;
  }
  return TkxCustomDataController::CanChangeDetailExpanding(ARecordIndex, AExpand);
}

void TkxDBDataController::SetMasterRelation(TkxCustomDataRelation* ARelation,
                                            int AMasterRecordIndex) {
  BeginUpdate();
  TkxFinally end(WhileAlive(this, [this] { EndUpdate(); }));
  TkxCustomDataController::SetMasterRelation(ARelation, AMasterRecordIndex);
  auto* relation = dynamic_cast<TkxDBDataRelation*>(ARelation);
  // A negative index names no master record, and the key values kept so far stay as they are.
  if (relation && AMasterRecordIndex >= 0) {
    // These values are a snapshot of the master's key. RequeryDetail and IsGridModeUpdatePending
    // later compare the dataset with it, so it must be set before the load is checked.
    masterKeyValues_ = relation->MasterKeyValues(AMasterRecordIndex);
    CheckDataLoad();
  }
}

void TkxDBDataController::DataSetChanged() {
  TkxCustomDataController::DataSetChanged();
  if (IsDestroying() || !RelationList()) return;
  // Relations whose names are unchanged return at once from this call, so repeating it for the
  // whole list costs little.
  for (int i = 0; i < RelationList()->Count(); ++i)
    if (auto* relation = dynamic_cast<TkxDBDataRelation*>(RelationList()->Items(i)))
      relation->UpdateMasterKeyField();
}

TkxCustomDataRelationClass TkxDBDataController::GetRelationClass() {
  return &TkxDBDataRelation::StaticClass();
}

void TkxDBDataController::ForEachRow(bool ASelectedOnly, TkxDataControllerEachRowProc AProc,
                                     void* AData) {
  TDataSet* ds = DataSet();
  if (!IsGridMode() || !ds) {
    TkxCustomDataController::ForEachRow(ASelectedOnly, AProc, AData);
    return;
  }
  // Only the buffer is held: each record is visited by moving the dataset to it.
  auto visitFocused = [&] {
    // After a move of the dataset the focused row stands for its current record. Without a focused
    // row the record is skipped.
    int row = GetFocusedRowIndex();
    if (row >= 0) AProc(AData, row, GetRowInfo(row));
  };
  if (ASelectedOnly && IsSingleSelect()) {
    visitFocused();
  } else if (ASelectedOnly) {
    auto* selection = static_cast<TkxDBDataSelection*>(DataControllerInfo()->Selection());
    // Worked from a copy, since moving the dataset can change the selection while it is being
    // walked.
    std::vector<AnsiString> bookmarks;
    for (int i = 0; i < selection->Bookmarks()->Count(); ++i)
      bookmarks.push_back(selection->Bookmarks()->Strings(i));
    for (const AnsiString& bookmark : bookmarks) {
      ds->GotoBookmark(bookmark);
      visitFocused();
    }
  } else {
    // Visits the complete dataset, not just the buffered rows, and ends on its last position; the
    // loop itself does not return to the starting record.
    for (ds->First(); !ds->Eof(); ds->Next()) visitFocused();
  }
}

// ---------------------------------------------------------------------------
// TkxDBDataRelation

void TkxDBDataRelation::BeforeDestruction() {
  if (TkxDBDataField* field = masterKeyField_) {
    masterKeyField_ = nullptr;
    field->Free();
  }
  TkxCustomDataRelation::BeforeDestruction();
}

// The key field sits among the master's fields and may be freed with them. Forgetting it here
// keeps BeforeDestruction from freeing it a second time.
void TkxDBDataRelation::FieldRemoved(TkxCustomDataField* AField) {
  if (AField == masterKeyField_) masterKeyField_ = nullptr;
}

// The detail is looked up at this relation's index in the master's pattern, so a relation inside a
// detail copy reads the same names as the pattern. Null is returned for an index outside the list
// or a detail of another class.
TkxDBDataController* TkxDBDataRelation::DBDetailController() {
  TkxCustomDataController* master = GetDataController();
  TkxCustomDataController* pattern = master ? master->GetPatternDataController() : nullptr;
  TkxCustomDataRelationList* list = pattern ? pattern->RelationList() : nullptr;
  int index = GetIndex();
  if (!list || index < 0 || index >= list->Count()) return nullptr;
  return dynamic_cast<TkxDBDataController*>(list->Items(index)->DetailDataController());
}

AnsiString TkxDBDataRelation::DetailKeyFieldNames() {
  TkxDBDataController* detail = DBDetailController();
  return detail ? detail->DetailKeyFieldNames() : AnsiString();
}

AnsiString TkxDBDataRelation::MasterKeyFieldNames() {
  TkxDBDataController* detail = DBDetailController();
  return detail ? detail->MasterKeyFieldNames() : AnsiString();
}

bool TkxDBDataRelation::IsLinked() { return masterKeyField_ && !DetailKeyFieldNames().empty(); }

Variant TkxDBDataRelation::MasterKeyValues(int AMasterRecordIndex) {
  // An unlinked relation gives an empty variant rather than Null, which RequeryDetail recognises
  // with IsEmpty.
  if (!IsLinked()) return Variant();
  std::vector<TkxCustomDataField*> fields;
  if (masterKeyField_->FieldCount() == 0)
    fields.push_back(masterKeyField_);
  else
    for (int i = 0; i < masterKeyField_->FieldCount(); ++i)
      fields.push_back(masterKeyField_->Fields(i));
  return GetDataController()->GetRecordValuesByFields(AMasterRecordIndex, fields);
}

// Keeps a field in the master's controller for the link names the detail asks for, so that the
// master's records supply those values. No names free the field, equal names leave it, and other
// names bind it anew.
void TkxDBDataRelation::UpdateMasterKeyField() {
  auto* master = dynamic_cast<TkxDBDataController*>(GetDataController());
  if (!master) return;
  AnsiString names = MasterKeyFieldNames();
  if (names.empty()) {
    if (TkxDBDataField* field = masterKeyField_) {
      masterKeyField_ = nullptr;
      field->Free();
    }
    return;
  }
  if (masterKeyField_ && masterKeyField_->FieldName() == names) return;
  if (!masterKeyField_)
    masterKeyField_ = static_cast<TkxDBDataField*>(master->CreateInternalField());
  master->BindDataFieldName(masterKeyField_, names, false);
}

// ---------------------------------------------------------------------------
// Loading and structure

void TkxDBDataController::LoadData() {
  BeginKeyedUpdate();
  TkxFinally end(WhileAlive(this, [this] { EndKeyedUpdate(); }));
  TkxCustomDataController::LoadData();
  // The mark stays readable during the load and is dropped when the load is over.
  DBProvider()->SetEditInterrupted(false);
}

void TkxDBDataController::UpdateStructure() {
  // Outside grid mode the controller holds the records itself, so the link needs a buffer of one
  // record. This is set before the structure is rebuilt.
  if (!IsGridMode()) DBProvider()->DataLink()->SetBufferCount(1);
  TkxCustomDataController::UpdateStructure();
}

void TkxDBDataController::UpdateGridMode() { DBProvider()->UpdateGridMode(); }

void TkxDBDataController::ReloadGridModeBuffer() {
  if (!IsGridMode()) return;
  // For the length of the reload, IsGridModeUpdatePending answers true.
  reloadingGridBuffer_ = true;
  TkxFinally clear(WhileAlive(this, [this] { reloadingGridBuffer_ = false; }));
  DBProvider()->ReloadGridModeBuffer();
}

bool TkxDBDataController::IsGridModeUpdatePending() {
  if (TkxCustomDataController::IsGridModeUpdatePending() || reloadingGridBuffer_) return true;
  AnsiString names = EffectiveDetailKeyFieldNames();
  TDataSet* ds = DataSet();
  // Several details can share one dataset, which may stand among another master's rows. With
  // master key 12 and a current row that carries 10, the update counts as pending until the
  // dataset reaches this master's rows.
  if (IsGridMode() && IsDetailMode() && !IsPattern() && !names.empty() && ds && ds->Active())
    return !VarEquals(ds->FieldValues(names), masterKeyValues_);
  return false;
}

void TkxDBDataController::CheckBrowseMode() {
  TDataSet* ds = DataSet();
  if (!ds) return;
  // Leaving edit mode may post and move the dataset; while the flag is set, UpdateFocused does not
  // chase it.
  inCheckBrowseMode_ = true;
  TkxFinally clear(WhileAlive(this, [this] { inCheckBrowseMode_ = false; }));
  ds->CheckBrowseMode();
}

void TkxDBDataController::RefreshDataSource() {
  if (TDataSet* ds = DataSet()) ds->Refresh();
}

void TkxDBDataController::RecordDeleted(int ARecordIndex) {
  TkxCustomDataController::RecordDeleted(ARecordIndex);
  TkxDBDataProvider* provider = DBProvider();
  // A mark left on a deleted index would point at whichever record takes its place.
  if (provider->PostingRecordIndex() == ARecordIndex) provider->ClearPostingMarks();
  if (provider->PendingDeleteRecordIndex() == ARecordIndex)
    provider->SetPendingDeleteRecordIndex(-1);
}

void TkxDBDataController::ComponentRemoved(TComponent* AComponent) {
  TkxCustomDataController::ComponentRemoved(AComponent);
}

void TkxDBDataController::Loaded() {
  if (DBProvider()->IsStructureAvailable()) CheckDataLoad();
  TkxCustomDataController::Loaded();
}

bool TkxDBDataController::SearchInGridMode(const AnsiString& ASubText, bool AForward, bool ANext) {
  Search()->Lock();
  TkxFinally unlock(WhileAlive(this, [this] { Search()->Unlock(); }));
  return DBProvider()->SearchInGridMode(ASubText, AForward, ANext);
}

// ---------------------------------------------------------------------------
// Grid mode bookmarks and selection

int TkxDBDataController::GetActiveRecordIndex() {
  // In grid mode a record index is a position in the link's buffer, so the link's active record is
  // the answer.
  if (IsGridMode()) return DBProvider()->DataLink()->ActiveRecord();
  return TkxCustomDataController::GetActiveRecordIndex();
}

bool TkxDBDataController::SaveBookmark() {
  if (!IsGridMode()) return TkxCustomDataController::SaveBookmark();
  TDataSet* ds = DataSet();
  if (!ds) return false;
  AnsiString current = ds->Bookmark();
  // Returns true when the position is a new one: saving twice on the same record gives true, then
  // false. The provider compares the bookmarks, and an empty one is not compared.
  if (!gridBookmark_.empty() && DBProvider()->CompareBookmarks(gridBookmark_, current) == 0)
    return false;
  gridBookmark_ = current;
  return true;
}

bool TkxDBDataController::IsBookmarkLost(int ARecordIndex) {
  if (!IsGridMode()) return TkxCustomDataController::IsBookmarkLost(ARecordIndex);
  TDataSet* ds = DataSet();
  // One bookmark stands for the whole dataset here, so ARecordIndex plays no part. Without a
  // dataset it counts as lost.
  return !ds || !ds->BookmarkValid(gridBookmark_);
}

void TkxDBDataController::ClearBookmark() {
  // Cleared in either mode, so no old position remains if grid mode is switched on later.
  gridBookmark_.clear();
  TkxCustomDataController::ClearBookmark();
}

void TkxDBDataController::GotoBookmark() {
  if (!IsGridMode()) {
    TkxCustomDataController::GotoBookmark();
    return;
  }
  if (TDataSet* ds = DataSet()) ds->GotoBookmark(gridBookmark_);
}

bool TkxDBDataController::IsBookmarkAvailable() {
  if (!IsGridMode()) return TkxCustomDataController::IsBookmarkAvailable();
  return !gridBookmark_.empty();
}

bool TkxDBDataController::IsBookmarkRow(int ARowIndex) {
  if (!IsGridMode()) return TkxCustomDataController::IsBookmarkRow(ARowIndex);
  auto* selection = static_cast<TkxDBDataSelection*>(DataControllerInfo()->Selection());
  return DBProvider()->CompareBookmarks(selection->GetRowBookmark(ARowIndex), gridBookmark_) == 0;
}

Variant TkxDBDataController::GetRecordIdentity(int ARecordIndex) {
  if (!IsGridMode()) return TkxCustomDataController::GetRecordIdentity(ARecordIndex);
  // A buffer index names a different record after scrolling, so the row's bookmark serves as its
  // identity.
  auto* selection = static_cast<TkxDBDataSelection*>(DataControllerInfo()->Selection());
  return Variant(selection->GetRowBookmark(ARecordIndex));
}

AnsiString TkxDBDataController::GetSelectedBookmark(int AIndex) {
  if (!IsGridMode()) DataControllerError(&SkxNotInGridMode);
  auto* selection = static_cast<TkxDBDataSelection*>(DataControllerInfo()->Selection());
  // With single selection the selected row is the focused one, and AIndex is ignored.
  if (IsSingleSelect()) return selection->GetRowBookmark(GetFocusedRowIndex());
  return selection->Bookmarks()->Strings(AIndex);
}

AnsiString TkxDBDataController::GetSelectionAnchorBookmark() {
  if (!IsGridMode()) DataControllerError(&SkxNotInGridMode);
  return static_cast<TkxDBDataSelection*>(DataControllerInfo()->Selection())->AnchorBookmark();
}

// ---------------------------------------------------------------------------
// Lookup values and filter names

AnsiString TkxDBDataController::GetItemFilterName(TObject* AItem) {
  auto* field = static_cast<TkxDBDataField*>(Fields()->FieldByItem(AItem));
  if (!field || !field->Field()) return AnsiString();
  AnsiString name;
  // A lookup is filtered by its keys: two key fields give two names joined by a semicolon, in the
  // order GetGroupValue uses for the values.
  if (field->IsLookup()) {
    for (int i = 0; i < field->FieldCount(); ++i) {
      AnsiString part;
      FilterNameOfField(field->Fields(i)->Field(), Filter()->IgnoreOrigin(), part);
      name += (i ? ";" : "") + part;
    }
    return name;
  }
  FilterNameOfField(field->Field(), Filter()->IgnoreOrigin(), name);
  return name;
}

// Lookup items are grouped by their key values, not by the text shown. No keys give Null, one key
// gives its plain value, and two keys give an array with bounds 0 to 1.
Variant TkxDBDataController::GetGroupValue(int ARecordIndex, TkxCustomDataField* AField) {
  auto* field = static_cast<TkxDBDataField*>(AField);
  if (!field->IsLookup()) return TkxCustomDataController::GetGroupValue(ARecordIndex, AField);
  if (field->FieldCount() == 0) return Null();
  if (field->FieldCount() == 1) return GetRecordValue(ARecordIndex, field->Fields(0));
  Variant values = VarArrayCreate({0, field->FieldCount() - 1}, varVariant);
  for (int i = 0; i < field->FieldCount(); ++i)
    values.PutElement({i}, GetRecordValue(ARecordIndex, field->Fields(i)));
  return values;
}

Variant TkxDBDataController::GetFilterDataValue(int ARecordIndex, TkxCustomDataField* AField) {
  auto* field = static_cast<TkxDBDataField*>(AField);
  if (!field->IsLookup()) return TkxCustomDataController::GetFilterDataValue(ARecordIndex, AField);
  // Filtering uses the same keys as grouping, which keeps the values in line with the names from
  // GetItemFilterName.
  return GetGroupValue(ARecordIndex, AField);
}

bool TkxDBDataController::IsFilterValueStored(TkxCustomDataField* AField) {
  // The filter value of a lookup is put together from its keys, so it is not the value stored for
  // the item itself.
  return !static_cast<TkxDBDataField*>(AField)->IsLookup() &&
         TkxCustomDataController::IsFilterValueStored(AField);
}

// The base is asked first and the dataset link second; an object that is not a TBasicAction cannot
// be passed on and is refused. UpdateAction follows the same order.
bool TkxDBDataController::ExecuteAction(TObject* AAction) {
  if (TkxCustomDataController::ExecuteAction(AAction)) return true;
  auto* action = Is<TBasicAction>(AAction) ? static_cast<TBasicAction*>(AAction) : nullptr;
  return action && DBProvider()->DataLink()->ExecuteAction(action);
}

bool TkxDBDataController::UpdateAction(TObject* AAction) {
  if (TkxCustomDataController::UpdateAction(AAction)) return true;
  auto* action = Is<TBasicAction>(AAction) ? static_cast<TBasicAction*>(AAction) : nullptr;
  return action && DBProvider()->DataLink()->UpdateAction(action);
}

// ---------------------------------------------------------------------------
// TkxDataController

void TkxDataController::AfterConstruction() {
  TkxCustomDataController::AfterConstruction();
  // This controller becomes active as soon as it is constructed, without waiting for a dataset to
  // open. The base has to be complete before that.
  ActiveChanged(true);
}

KL_CLASS_IMPL(TkxDBDataModeController)
KL_CLASS_IMPL(TkxDBDataField)
KL_CLASS_IMPL(TkxDBDataRelation)
KL_CLASS_IMPL(TkxDBDataController)
KL_CLASS_IMPL(TkxDataController)

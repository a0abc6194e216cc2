/*
 * Connects a lookup editor to a list that lives in a dataset. The list is described either by key
 * and column names or by a bound lookup field, from which BindLookupField takes the source, keys
 * and columns. Settings changes meet in Changed, which clears the cache, renews that binding and
 * then calls the base class. Outside grid mode a key is looked up in the data controller; in grid
 * mode it is located in the dataset itself, under a lock, and the text found is kept in
 * lookupCache_. The lookup data class carries the current key between list and editor.
 */
#include "kxDBLookupEdit.h"

#include <algorithm>

#include "DBTypes.h"
#include "kxDBAdapters.h"
#include "kxDBEditDataBinding.h"
#include "kxEditGuard.h"

namespace {

// Holds the list controller locked for one scope.
class TListControllerLock {
 public:
  explicit TListControllerLock(TkxCustomDBLookupEditProperties* AProperties) : props_(AProperties) {
    props_->LockListDataController();
  }
  ~TListControllerLock() { props_->UnlockListDataController(); }
  TListControllerLock(const TListControllerLock&) = delete;
  TListControllerLock& operator=(const TListControllerLock&) = delete;

 private:
  // Not owned; the properties must outlive the scope.
  TkxCustomDBLookupEditProperties* props_;
};

// Null, Empty, or an array of nothing but those: the key of no row, even
// where the list holds rows whose key fields are empty.
bool IsNullKey(const Variant& AKey) {
  if (AKey.IsNull() || AKey.IsEmpty()) return true;
  if (!VarIsArray(AKey) || VarArrayDimCount(AKey) != 1) return false;
  for (int i = VarArrayLowBound(AKey, 1); i <= VarArrayHighBound(AKey, 1); ++i) {
    const Variant item = VarArrayGet(AKey, {i});
    if (!item.IsNull() && !item.IsEmpty()) return false;
  }
  return true;
}

// Tells whether a key can be handed to Locate for these fields. For "ID" it must be a plain value
// such as 7; for "ID;Line" a one-dimensional array of exactly two values such as [7, 1]. An array
// with some Null values passes, one with nothing else does not.
bool IsKeyOfShape(const Variant& AKey, const AnsiString& AKeyFieldNames) {
  if (IsNullKey(AKey)) return false;
  if (!HasSeveralFieldNames(AKeyFieldNames)) return !VarIsArray(AKey);
  return VarIsArray(AKey) && VarArrayDimCount(AKey) == 1 &&
         VarArrayHighBound(AKey, 1) - VarArrayLowBound(AKey, 1) + 1 ==
             GetFieldNamesCount(AKeyFieldNames);
}

}  // namespace

Variant LookupCacheKey(const Variant& AKey) {
  if (!VarIsArray(AKey)) return AKey;
  // Arrays have no order of their own: the values' types and texts stand
  // for them, behind a mark no plain text key starts with.
  AnsiString text = "\x01";
  for (int i = VarArrayLowBound(AKey, 1); i <= VarArrayHighBound(AKey, 1); ++i) {
    const Variant item = VarArrayGet(AKey, {i});
    // The type code keeps the integer 7 apart from the string "7", and Null apart from an empty
    // string; the end mark keeps ["1", "23"] apart from ["12", "3"]. The integer 7 followed by
    // Null gives 3:7 and 1: with an end mark after each.
    text += std::to_string(VarType(item)) + ":" + (item.IsNull() ? AnsiString() : VarToStr(item)) +
            "\x02";
  }
  return Variant(text);
}

// True when the source's dataset is ADataSet itself or one of the masters above it. For a detail D
// under a master M, a source on M reaches D, but a source on D does not reach M. A null source, a
// source without a dataset and a null ADataSet all give false.
bool KxDataSourceReachesDataSet(TDataSource* ASource, TDataSet* ADataSet) {
  if (!ASource) return false;
  TDataSet* target = ASource->DataSet();
  if (!target) return false;
  // Each dataset is visited once, so a master chain that loops ends too.
  std::vector<TDataSet*> seen;
  for (TDataSet* ds = ADataSet; ds; ds = ds->DataSource() ? ds->DataSource()->DataSet() : nullptr) {
    if (std::find(seen.begin(), seen.end(), ds) != seen.end()) break;
    seen.push_back(ds);
    // Nested datasets are not supported here, so no dataset has an owning
    // dataset field to follow.
    if (ds == target) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// TkxCustomDBLookupEditProperties

TkxCustomDBLookupEditProperties::TkxCustomDBLookupEditProperties(TPersistent* AOwner)
    : TkxCustomLookupEditProperties(AOwner) {}

// The list lets go of the lookup source here, before the inherited teardown and while this object
// is still whole.
void TkxCustomDBLookupEditProperties::BeforeDestruction() {
  BindLookupField(nullptr);
  TkxCustomLookupEditProperties::BeforeDestruction();
}

TkxCustomDBLookupEditProperties::~TkxCustomDBLookupEditProperties() {
  // A source can still be here, since BindLookupField(nullptr) returns at once when the field
  // reference already reads null. The cache is freed nowhere else but in SetGridMode.
  if (dataSource_) dataSource_->Free();
  dataSource_ = nullptr;
  if (lookupCache_) lookupCache_->Free();
  lookupCache_ = nullptr;
}

TkxCustomEditClass TkxCustomDBLookupEditProperties::ClassGetContainerClass() {
  return &TkxCustomDBLookupEdit::StaticClass();
}

void TkxCustomDBLookupEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomDBLookupEditProperties*>(Source);
  if (!src) {
    TkxCustomLookupEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  TkxEditScopeExit end([this] { EndUpdate(); });
  TkxCustomLookupEditProperties::Assign(Source);
  // Keys derived from a lookup field are not overwritten; SetKeyFieldNames would raise an error
  // for them. The test comes after the inherited copy, so it sees the state which that copy
  // leaves.
  if (!IsDefinedByLookup()) SetKeyFieldNames(src->KeyFieldNames());
}

void TkxCustomDBLookupEditProperties::Changed() {
  // Cached texts belong to the old settings, so they go first, even when the owner is being
  // destroyed.
  ClearLookupCache();
  // An editor going away only loses its binding: the list stays as it was.
  auto* owner = dynamic_cast<TComponent*>(Owner());
  if (owner && (owner->ComponentState().Contains(csDestroying) || owner->Freeing())) return;
  // The order counts: the controller learns its mode before the binding gives it a source, and the
  // result column can only be added once the binding has set the lookup field.
  if (TkxDBDataController* dc = GetListDBDataController())
    dc->DataModeController()->SetGridMode(GridMode());
  UpdateLookupFieldBinding();
  AddLookupResultColumn();
  TkxCustomLookupEditProperties::Changed();
}

TField* TkxCustomDBLookupEditProperties::BoundField() {
  // The dataset binding's provider knows the field; other providers have none.
  IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  auto* dbProvider =
      provider ? dynamic_cast<TkxCustomDBEditDefaultValuesProvider*>(provider->GetInstance())
               : nullptr;
  return dbProvider ? dbProvider->Field() : nullptr;
}

TField* TkxCustomDBLookupEditProperties::ListField() {
  const int item = GetListFieldItemIndex();
  return item == -1 ? nullptr : GetListColumnField(item);
}

TDataSet* TkxCustomDBLookupEditProperties::ListDataSet() {
  TkxDBDataController* dc = GetListDBDataController();
  return dc ? dc->DataSet() : nullptr;
}

void TkxCustomDBLookupEditProperties::CheckNotDefinedByLookup() {
  // While a lookup field defines the list, its keys and list field index may not be set from
  // outside. BindLookupField raises defining_ around its own calls to the same setters.
  if (IsDefinedByLookup() && !defining_) DatabaseError(SkxPropDefByLookup);
}

// Makes the list follow AField, or releases it for null. Binding the field already bound does
// nothing.
void TkxCustomDBLookupEditProperties::BindLookupField(TField* AField) {
  // The list's own changes during the binding call back here through Changed.
  if (AField == lookupField_.Get() || bindingLookupField_) return;
  bindingLookupField_ = true;
  TkxEditScopeExit done([this] { bindingLookupField_ = false; });
  if (!AField) {
    // The list lets go of the source before it goes, as from any other.
    TkxDBDataController* dc = GetListDBDataController();
    if (dc && dataSource_ && dc->DataSource() == dataSource_) dc->SetDataSource(nullptr);
    lookupField_ = nullptr;
    if (dataSource_) dataSource_->Free();
    dataSource_ = nullptr;
    return;
  }
  // The field is recorded before the list is touched, and stays recorded with its source even if
  // there is no list controller yet.
  lookupField_ = AField;
  if (!dataSource_) dataSource_ = Create<TDataSource>(nullptr);
  // The source gets its dataset before the list gets the source, so the list does not first attach
  // to an empty or former one.
  dataSource_->SetDataSet(AField->LookupDataSet());
  TkxDBDataController* dc = GetListDBDataController();
  if (!dc) return;
  defining_ = true;
  TkxEditScopeExit clear([this] { defining_ = false; });
  dc->SetDataSource(dataSource_);
  // Columns that already include the result field are kept; otherwise the result field replaces
  // them all. This can call Changed, whose attempt to bind again is stopped by
  // bindingLookupField_.
  if (FindListColumnIndex(AField->LookupResultField()) == -1)
    SetListFieldNames(AField->LookupResultField());
  SetKeyFieldNames(AField->LookupKeyFields());
  SetListFieldIndex(0);
}

void TkxCustomDBLookupEditProperties::UpdateLookupFieldBinding() {
  TField* bound = BoundField();
  // Only a lookup field defines the list; an ordinary field, or none, releases an earlier binding.
  BindLookupField(bound && bound->Lookup() ? bound : nullptr);
  TkxDBDataController* dc = GetListDBDataController();
  // The list may not run on the edited field's dataset or on one of its masters: a search in the
  // list moves the dataset's cursor and would leave the record being edited.
  if (bound && dc && dc->DataSource() &&
      KxDataSourceReachesDataSet(dc->DataSource(), bound->DataSet()))
    DatabaseError(SCircularDataLink);
}

void TkxCustomDBLookupEditProperties::AddLookupResultColumn() {
  TField* field = LookupField();
  if (field && !field->LookupResultField().empty())
    AddListColumnForField(field->LookupResultField());
}

TClass TkxCustomDBLookupEditProperties::GetLookupDataClass() {
  return &TkxCustomDBLookupEditLookupData::StaticClass();
}

int TkxCustomDBLookupEditProperties::GetEditValueSource(bool AEditFocused) {
  if (LookupField()) return AEditFocused ? 2 : 1;
  return TkxCustomLookupEditProperties::GetEditValueSource(AEditFocused);
}

TAlignment TkxCustomDBLookupEditProperties::GetDefaultHorzAlignment() {
  // The editor aligns its text as the shown list field does, since that is the field whose text it
  // displays.
  if (TField* field = ListField()) return field->Alignment();
  return TkxCustomLookupEditProperties::GetDefaultHorzAlignment();
}

int TkxCustomDBLookupEditProperties::GetDefaultMaxLength() {
  if (TField* field = ListField()) return field->Size();
  return TkxCustomLookupEditProperties::GetDefaultMaxLength();
}

// True only for a single key field that is the very field shown in the list. A key of several
// fields cannot equal one column.
bool TkxCustomDBLookupEditProperties::IsListFieldKey() {
  const AnsiString keys = KeyFieldNames();
  if (keys.empty() || HasSeveralFieldNames(keys)) return false;
  TDataSet* ds = ListDataSet();
  TField* listField = ListField();
  return ds && listField && ds->FindField(keys) == listField;
}

void TkxCustomDBLookupEditProperties::SetListFieldIndexValue(int AIndex) {
  CheckNotDefinedByLookup();
  TkxCustomLookupEditProperties::SetListFieldIndexValue(AIndex);
}

void TkxCustomDBLookupEditProperties::LockListDataController() {
  TkxCustomLookupEditProperties::LockListDataController();
  TkxDBDataController* dc = GetListDBDataController();
  // In grid mode a search moves the dataset itself, so the lock also opens a locate bracket.
  // locateCount_ records each one, as locks may nest.
  if (dc && dc->IsGridMode()) {
    ++locateCount_;
    dc->BeginLocate();
  }
}

void TkxCustomDBLookupEditProperties::UnlockListDataController() {
  // The count decides, not the current mode, so a bracket opened earlier is closed even if grid
  // mode was switched off in between. It closes before the inherited unlock, in the reverse order
  // of locking.
  if (locateCount_ > 0) {
    if (TkxDBDataController* dc = GetListDBDataController()) dc->EndLocate();
    --locateCount_;
  }
  TkxCustomLookupEditProperties::UnlockListDataController();
}

bool TkxCustomDBLookupEditProperties::UsesIncrementalFiltering() {
  return !GridMode() && TkxCustomLookupEditProperties::UsesIncrementalFiltering();
}

int TkxCustomDBLookupEditProperties::GetStoredListFieldIndex() {
  // With a lookup field the index follows the column of its result field, wherever that column
  // stands, and not a stored number.
  if (TField* field = LookupField()) return FindListColumnIndex(field->LookupResultField());
  return TkxCustomLookupEditProperties::GetStoredListFieldIndex();
}

// Grid mode asks the dataset, ignoring case; with APartial the text need only match the start, so
// "ber" finds "Berlin". The result is the focused record after the move, or -1 for no match, no
// item, a closed dataset or an error in the search.
int TkxCustomDBLookupEditProperties::FindListRecordByText(int AItemIndex, const AnsiString& AText,
                                                          bool APartial) {
  if (!GridMode())
    return TkxCustomLookupEditProperties::FindListRecordByText(AItemIndex, AText, APartial);
  int result = -1;
  TkxDBDataController* dc = GetListDBDataController();
  if (!dc) return result;
  TListControllerLock lock(this);
  TDataSet* ds = dc->DataSet();
  if (!ds || !ds->Active() || AItemIndex == -1) return result;
  const AnsiString fieldName = dc->GetItemFieldName(AItemIndex);
  TLocateOptions options;
  options.Include(loCaseInsensitive);
  if (APartial) options.Include(loPartialKey);
  // The search moves the dataset, and ListDataChanged would take that for new data and empty the
  // cache.
  inOwnLocate_ = true;
  TkxEditScopeExit clear([this] { inOwnLocate_ = false; });
  try {
    if (ds->Locate(fieldName, Variant(AText), options)) {
      // The buffer does not follow the dataset while the list is locked.
      dc->ReloadGridModeBuffer();
      result = dc->GetFocusedRecordIndex();
    }
  } catch (EVariantError&) {
  } catch (EDatabaseError&) {
  }
  return result;
}

// Leaves AText empty when no row has the key, so the caller gets no error and no old text.
void TkxCustomDBLookupEditProperties::GetDisplayTextForKey(const Variant& AKey, AnsiString& AText) {
  AText.clear();
  TkxDBDataController* dc = GetListDBDataController();
  if (GetListFieldItemIndex() == -1 || !dc) return;
  // No row has the null key, and no key is found through a key field the
  // list lacks.
  if (IsNullKey(AKey) || !MissingKeyFieldName().empty()) return;
  if (GridMode()) {
    const Variant cacheKey = LookupCacheKey(AKey);
    // Find sets this index, and after a miss Insert below uses it, so the cache must not change in
    // between.
    int index = 0;
    if (lookupCache_->Find(cacheKey, index)) {
      AText = lookupCache_->Items(index).DisplayText;
      return;
    }
    bool found = false;
    {
      TListControllerLock lock(this);
      TDataSet* ds = dc->DataSet();
      TField* field = ListField();
      // The null key and a key of the wrong shape name no row; the dataset
      // would take them for an error.
      if (ds && ds->Active() && field && IsKeyOfShape(AKey, KeyFieldNames())) {
        // Keeps the cache from being cleared by the move that this search causes, which would also
        // make index stale.
        inOwnLocate_ = true;
        TkxEditScopeExit clear([this] { inOwnLocate_ = false; });
        // This runs while a cell paints: a key the list cannot compare with
        // its key field names no row.
        try {
          // No options: unlike the search by text, a key must match whole and in its exact case.
          found = ds->Locate(KeyFieldNames(), AKey, TLocateOptions());
        } catch (EVariantError&) {
        } catch (EConvertError&) {
        } catch (EDatabaseError&) {
        }
        // Read inside the lock, while the dataset still stands on the row that was found.
        if (found) AText = field->AsString();
      }
    }
    // A key no row has is not kept: a row added later must be found.
    if (found) lookupCache_->Insert(index, cacheKey, AText);
    return;
  }
  int record = -1;
  try {
    record = dc->FindRecordIndexByKey(AKey);
  } catch (EVariantError&) {
  } catch (EConvertError&) {
  }
  // A record of -1 leaves the empty text set at the start.
  if (record != -1) AText = dc->GetDisplayText(record, GetListFieldItemIndex());
}

AnsiString TkxCustomDBLookupEditProperties::MissingKeyFieldName() {
  TDataSet* ds = ListDataSet();
  // A closed dataset reports nothing missing, since its fields may not exist before it opens.
  if (!ds || !ds->Active()) return AnsiString();
  const AnsiString keys = KeyFieldNames();
  int pos = 1;
  while (pos <= static_cast<int>(keys.size())) {
    // ExtractFieldName moves pos past the name it returns, which is what ends the loop. For
    // "ID;Line" in a dataset with only ID, the first pass finds ID and the second returns "Line".
    const AnsiString name = ExtractFieldName(keys, pos);
    if (!name.empty() && !ds->FindField(name)) return name;
  }
  return AnsiString();
}

void TkxCustomDBLookupEditProperties::CheckKeyFieldNames() {
  const AnsiString name = MissingKeyFieldName();
  // The dataset's own report names the field and the dataset.
  if (!name.empty()) ListDataSet()->FieldByName(name);
}

// The null key has the shape of a real one: Null for "ID", an array of two Nulls with indexes 0
// and 1 for "ID;Line". IsNullKey recognizes both.
void TkxCustomDBLookupEditProperties::GetNullKey(Variant& AKey) {
  const AnsiString keys = KeyFieldNames();
  if (!HasSeveralFieldNames(keys)) {
    AKey = Null();
    return;
  }
  const int count = GetFieldNamesCount(keys);
  AKey = VarArrayCreate({0, count - 1}, varVariant);
  for (int i = 0; i < count; ++i) VarArrayPut(AKey, Null(), {i});
}

void TkxCustomDBLookupEditProperties::ListDataChanged() {
  // Moves made by this class's own searches change no data, so the texts stay; other changes may
  // have altered them.
  if (!inOwnLocate_) ClearLookupCache();
  TkxCustomLookupEditProperties::ListDataChanged();
}

void TkxCustomDBLookupEditProperties::ClearLookupCache() {
  // There is a cache only in grid mode; without one there is nothing to clear.
  if (lookupCache_) lookupCache_->Clear();
}

AnsiString TkxCustomDBLookupEditProperties::KeyFieldNames() {
  TkxDBDataController* dc = GetListDBDataController();
  return dc ? dc->KeyFieldNames() : AnsiString();
}

void TkxCustomDBLookupEditProperties::SetKeyFieldNames(const AnsiString& Value) {
  CheckNotDefinedByLookup();
  if (TkxDBDataController* dc = GetListDBDataController()) dc->SetKeyFieldNames(Value);
}

AnsiString TkxCustomDBLookupEditProperties::ListFieldNames() {
  AnsiString result;
  for (int i = 0; i < GetListColumnCount(); ++i) {
    AnsiString name;
    GetListColumnFieldName(i, name);
    if (i > 0) result += ";";
    result += name;
  }
  return result;
}

void TkxCustomDBLookupEditProperties::SetListFieldNames(const AnsiString& Value) {
  // The old names are read before the columns are rebuilt. Setting the same names again still
  // rebuilds them but does not call Changed.
  const AnsiString old = ListFieldNames();
  BeginListColumnsUpdate();
  TkxEditScopeExit end([this] { EndListColumnsUpdate(); });
  SetListColumnFieldNames(Value);
  // The new names may leave out the lookup result field, so it is added again before the list
  // field index is checked against the columns.
  AddLookupResultColumn();
  CheckListFieldIndex();
  if (Value != old) Changed();
}

void TkxCustomDBLookupEditProperties::SetGridMode(bool Value) {
  // This test also keeps creating and freeing the cache in step: a second call with the same value
  // would leak the list or free a null one.
  if (Value == GridMode()) return;
  if (Value) {
    lookupCache_ = Create<TkxLookupList>();
  } else {
    lookupCache_->Free();
    lookupCache_ = nullptr;
  }
  // Passes the new mode on to the controller, so it must come after the cache has been created or
  // freed.
  Changed();
}

// ---------------------------------------------------------------------------
// TkxCustomDBLookupEditLookupData

void TkxCustomDBLookupEditLookupData::SetCurrentKeyFromRecord(int ARecordIndex) {
  TkxCustomDataController* dc = ListDataController();
  auto* dbc = dynamic_cast<TkxDBDataController*>(dc);
  // Null is stored for record -1 or a controller without a dataset, so the key of an earlier row
  // does not linger.
  Variant key = Null();
  if (ARecordIndex != -1 && dbc) key = dbc->GetRecordKeyValues(ARecordIndex);
  StoreCurrentKey(key);
}

void TkxCustomDBLookupEditLookupData::DropDown() {
  // Refused before anything opens: a list without the key fields would find
  // every key on its first row.
  if (auto* props = dynamic_cast<TkxCustomDBLookupEditProperties*>(ActiveProperties()))
    props->CheckKeyFieldNames();
  TkxCustomLookupEditLookupData::DropDown();
}

void TkxCustomDBLookupEditLookupData::LocateCurrentKey() {
  auto* props = dynamic_cast<TkxCustomDBLookupEditProperties*>(ActiveProperties());
  auto* dc = dynamic_cast<TkxDBDataController*>(ListDataController());
  if (!props || !dc) return;
  // The null key names no row, not one whose key fields are empty.
  if (IsNullKey(CurrentKey())) return;
  // The lock brackets the move as in the searches above, and the scope exit releases it on an
  // error too. A key that cannot be compared counts as not found.
  props->LockListDataController();
  TkxEditScopeExit unlock([props] { props->UnlockListDataController(); });
  try {
    dc->LocateByKey(CurrentKey());
  } catch (EVariantError&) {
  } catch (EDatabaseError&) {
  }
}

// ---------------------------------------------------------------------------
// TkxCustomDBLookupEdit

TkxCustomEditPropertiesClass TkxCustomDBLookupEdit::ClassGetPropertiesClass() {
  return &TkxCustomDBLookupEditProperties::StaticClass();
}

void TkxCustomDBLookupEdit::BeforeDestruction() {
  // The list gives back the lookup field's source while this editor, which
  // shows it, is still whole.
  if (auto* props = dynamic_cast<TkxCustomDBLookupEditProperties*>(Properties()))
    props->UnbindLookupField();
  TkxCustomLookupEdit::BeforeDestruction();
}

bool TkxCustomDBLookupEdit::IsValidChar(char Key) {
  TField* field = ActiveProperties()->ListField();
  // The list field's type decides which characters may be typed; without a list field every
  // character passes.
  return field ? field->IsValidChar(Key) : true;
}

KL_CLASS_IMPL(TkxCustomDBLookupEditProperties)
KL_CLASS_IMPL(TkxCustomDBLookupEditLookupData)
KL_CLASS_IMPL(TkxCustomDBLookupEdit)

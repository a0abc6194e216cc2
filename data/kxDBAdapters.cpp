/*
 * Reads, writes and describes dataset fields, and chooses helper objects by a dataset's class.
 * Each of the two registries is a list created by its unit's start-up entry, which registers a
 * default adapter for TDataSet, and freed by the matching finish routine. A lookup goes from the
 * dataset's class through the list's Find to an adapter, which then either swaps a filter operator
 * class or moves or reopens a detail dataset through its published parameters. Lookups find
 * nothing before start-up or after the finish.
 */
#include "kxDBAdapters.h"

#include "DBParams.h"
#include "DBTables.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "kxDataConsts.h"
#include "kxDataController.h"
#include "kxFinally.h"

// ---------------------------------------------------------------------------
// Field routines

namespace {

// Binary, memo, blob, object and nested kinds.
bool IsBinaryLikeKind(TFieldType AType) {
  // The ranges rely on the declaration order of TFieldType. Kinds between ftCursor and ftADT, such
  // as ftWideString and ftLargeint, fall outside both.
  return AType == ftBytes || AType == ftVarBytes || (AType >= ftBlob && AType <= ftCursor) ||
         (AType >= ftADT && AType <= ftDataSet);
}

}  // namespace

bool CanModifyLookupField(TField* AField) {
  if (!AField || !AField->DataSet()) return false;
  std::vector<TField*> keys = AField->DataSet()->GetFieldList(AField->KeyFields());
  // Without this check a field with no key fields would pass the loop below untested and count as
  // modifiable.
  if (keys.empty()) return false;
  for (TField* key : keys)
    if (!key->CanModify()) return false;
  return true;
}

void BracketFieldName(AnsiString& AName) {
  // Apply once only: "Unit Price" becomes "[Unit Price]", but a bracketed name is no identifier
  // either and would get a second pair.
  if (!IsValidIdent(AName)) AName = "[" + AName + "]";
}

void ReadFieldValues(TDataSet* ADataSet, const std::vector<TField*>& AFields, Variant& AValues) {
  (void)ADataSet;
  if (AFields.empty()) {
    AValues = Null();
  } else if (AFields.size() == 1) {
    AValues = AFields[0]->Value();
  } else {
    int count = static_cast<int>(AFields.size());
    // Bounds are inclusive, so three fields give {0, 2}. WriteFieldValues expects this same shape,
    // with a single field's value left outside an array.
    AValues = VarArrayCreate({0, count - 1}, varVariant);
    for (int i = 0; i < count; ++i) VarArrayPut(AValues, AFields[i]->Value(), {i});
  }
}

void FilterNameOfField(TField* AField, bool AIgnoreOrigin, AnsiString& AName) {
  AName = AnsiString();
  if (!AField) return;
  if (!AIgnoreOrigin) AName = AField->Origin();
  if (AName.empty()) AName = AField->FieldName();
  BracketFieldName(AName);
}

bool SameFieldNames(const AnsiString& A, const AnsiString& B) {
  return AnsiUpperCase(A) == AnsiUpperCase(B);
}

bool FieldAcceptsEditValue(TField* AField, bool AValueIsEnough) {
  if (!AField->CanModify()) return false;
  if (AValueIsEnough) return true;
  // Typed text can reach a binary kind only through a handler that converts it, hence the
  // OnSetText test.
  if (IsBinaryLikeKind(AField->DataType())) return static_cast<bool>(AField->OnSetText);
  return true;
}

bool FieldHasFormattedText(TField* AField, bool AAsText) {
  // A handler or mask settles the answer before the field's kind is considered.
  if (AField->OnGetText || !AField->EditMask().empty()) return true;
  if (IsBinaryLikeKind(AField->DataType()) || Is<TBooleanField>(AField)) return AAsText;
  if (auto* numeric = Is<TNumericField>(AField) ? static_cast<TNumericField*>(AField) : nullptr) {
    if (!numeric->DisplayFormat().empty() || !numeric->EditFormat().empty()) return true;
    // Currency is asked only of float and BCD fields; another numeric field without a format
    // string answers false.
    if (Is<TFloatField>(AField)) return static_cast<TFloatField*>(AField)->Currency();
    if (Is<TBCDField>(AField)) return static_cast<TBCDField*>(AField)->Currency();
    return false;
  }
  if (Is<TDateTimeField>(AField))
    return !static_cast<TDateTimeField*>(AField)->DisplayFormat().empty();
  if (auto* aggregate =
          Is<TAggregateField>(AField) ? static_cast<TAggregateField*>(AField) : nullptr)
    return !aggregate->DisplayFormat().empty() || aggregate->Currency();
  return false;
}

bool HasSeveralFieldNames(const AnsiString& ANames) {
  int pos = 1;
  ExtractFieldName(ANames, pos);
  // ExtractFieldName moves pos past the name and its ';'. "A;B" leaves 3, within length 3, so
  // true; "A;" also leaves 3, beyond length 2, so false.
  return pos <= Length(ANames);
}

int GetFieldNamesCount(const AnsiString& ANames) {
  int count = 0;
  for (int pos = 1; pos <= Length(ANames); ++count) ExtractFieldName(ANames, pos);
  return count;
}

void GetFieldNames(const AnsiString& ANames, TStrings* AList) {
  AList->Clear();
  for (int pos = 1; pos <= Length(ANames);) AList->Add(ExtractFieldName(ANames, pos));
}

void WriteFieldValues(TDataSet* ADataSet, const std::vector<TField*>& AFields,
                      const Variant& AValues) {
  (void)ADataSet;
  if (AFields.empty()) return;
  if (AFields.size() == 1) {
    AFields[0]->SetValue(AValues);
    return;
  }
  // AValues needs an element for each field, counted from 0 in field order.
  for (int i = 0; i < static_cast<int>(AFields.size()); ++i) AFields[i]->SetValue(AValues[i]);
}

// ---------------------------------------------------------------------------
// Registries

TkxDBAdapterItem* TkxDBAdapterItemMeta::Create(TClass ADataSetClass) const {
  return ::Create<TkxDBAdapterItem>(ADataSetClass);
}

bool TkxDBAdapterList::Find(TClass ADataSetClass, int& AIndex) {
  AIndex = -1;
  // Walks backwards because descendants stand last, so the first match is the most specific one.
  // InheritsFrom also accepts the class itself.
  for (int i = Count() - 1; i >= 0; --i) {
    TClass itemClass = items_[i]->DataSetClass();
    if (ADataSetClass->InheritsFrom(itemClass)) {
      AIndex = i;
      return true;
    }
    // With no match, AIndex ends at the first registered descendant, or -1. Register needs that
    // position, so false does not mean AIndex is unused.
    if (itemClass->InheritsFrom(ADataSetClass)) AIndex = i;
  }
  return false;
}

void TkxDBAdapterList::Register(TClass ADataSetClass, TkxDBAdapterItemClass AAdapterClass) {
  int index;
  // Insertion keeps ancestors first. With [TDataSet, TTable], a second TDataSet entry finds index
  // 0 and goes in at 1, before TTable. Searched backwards, it hides the older entry until it is
  // unregistered.
  bool found = Find(ADataSetClass, index);
  TkxDBAdapterItem* item = AAdapterClass->Create(ADataSetClass);
  if (found)
    items_.insert(items_.begin() + index + 1, item);
  else if (index != -1)
    items_.insert(items_.begin() + index, item);
  else
    items_.push_back(item);
}

void TkxDBAdapterList::Unregister(TClass ADataSetClass, TkxDBAdapterItemClass AAdapterClass) {
  // Runs backwards so that erasing does not shift entries still to be visited. Both classes must
  // match exactly, and all such entries go.
  for (int i = Count() - 1; i >= 0; --i) {
    TkxDBAdapterItem* item = items_[i];
    if (item->DataSetClass() == ADataSetClass && item->ClassType() == AAdapterClass) {
      items_.erase(items_.begin() + i);
      item->Free();
    }
  }
}

void TkxDBAdapterList::Clear() {
  while (!items_.empty()) {
    TkxDBAdapterItem* item = items_.back();
    // Taken off the list before it is freed, so the list never holds a dead pointer.
    items_.pop_back();
    item->Free();
  }
}

namespace {

// Owned by the units' start-up entries.
TkxDBAdapterList* filterOperatorAdapters = nullptr;
TkxDBAdapterList* detailFilterAdapters = nullptr;

TkxDBAdapterItem* FindAdapter(TkxDBAdapterList* AList, TDataSet* ADataSet) {
  if (!AList || !ADataSet) return nullptr;
  int index;
  // The index counts only when Find returns true; otherwise it may point at an adapter for a
  // descendant class.
  return AList->Find(ADataSet->ClassType(), index) ? AList->Items(index) : nullptr;
}

void InitializeFilterAdapters() {
  // A repeated start keeps the list and whatever has been registered in it.
  if (filterOperatorAdapters) return;
  filterOperatorAdapters = ::Create<TkxDBAdapterList>();
  filterOperatorAdapters->Register(&TDataSet::StaticClass(),
                                   &TkxDBFilterOperatorAdapter::StaticClass());
}

void FinalizeFilterAdapters() { FreeAndNil(filterOperatorAdapters); }

void InitializeDetailAdapters() {
  if (detailFilterAdapters) return;
  detailFilterAdapters = ::Create<TkxDBAdapterList>();
  detailFilterAdapters->Register(&TDataSet::StaticClass(),
                                 &TkxDBProviderDetailFilterAdapter::StaticClass());
}

void FinalizeDetailAdapters() { FreeAndNil(detailFilterAdapters); }

}  // namespace

const TUnitEntry kxDBFilterAdaptersUnit = {"kxDBFilterAdapters", InitializeFilterAdapters,
                                           FinalizeFilterAdapters};
const TUnitEntry kxDBDetailAdaptersUnit = {"kxDBDetailAdapters", InitializeDetailAdapters,
                                           FinalizeDetailAdapters};

TkxDBAdapterList* FilterOperatorAdapters() { return filterOperatorAdapters; }

TkxDBAdapterList* DetailFilterAdapters() { return detailFilterAdapters; }

TkxDBFilterOperatorAdapter* GetFilterOperatorAdapter(TDataSet* ADataSet) {
  TkxDBAdapterItem* item = FindAdapter(filterOperatorAdapters, ADataSet);
  return Is<TkxDBFilterOperatorAdapter>(item) ? static_cast<TkxDBFilterOperatorAdapter*>(item)
                                              : nullptr;
}

TkxDBProviderDetailFilterAdapter* GetDetailFilterAdapter(TDataSet* ADataSet) {
  // A nil dataset or an unstarted registry gives a nil item, which ends in the same error.
  TkxDBAdapterItem* item = FindAdapter(detailFilterAdapters, ADataSet);
  if (!Is<TkxDBProviderDetailFilterAdapter>(item))
    DataControllerError(&SkxDetailFilterControllerNotFound);
  return static_cast<TkxDBProviderDetailFilterAdapter*>(item);
}

// ---------------------------------------------------------------------------
// Adapters

void TkxDBFilterOperatorAdapter::PrepareOperatorClass(TkxFilterCriteriaItem* AItem,
                                                      TDataSet* ADataSet,
                                                      TkxFilterOperatorClass& AOperatorClass) {
  (void)AItem;
  if (!ADataSet || !AOperatorClass ||
      !AOperatorClass->InheritsFrom(&TkxFilterNullOperator::StaticClass()))
    return;
  // Matches by class name, ignoring case: "TADOQuery" qualifies, "TTable" does not. Pos counts
  // from 1 and returns 0 for no match.
  if (Pos(AnsiUpperCase("Query"), AnsiUpperCase(ADataSet->ClassName())) <= 0) return;
  // Whatever gets here has already passed as a null operator, so the narrower not-null test must
  // come first.
  if (AOperatorClass->InheritsFrom(&TkxFilterNotNullOperator::StaticClass()))
    AOperatorClass = &TkxFilterSQLNotNullOperator::StaticClass();
  else
    AOperatorClass = &TkxFilterSQLNullOperator::StaticClass();
}

namespace {

// The dataset's published parameters, or nil.
TParams* ParamsOf(TDataSet* ADataSet) {
  // The property is looked up first because GetObjectProp raises an exception for a name that does
  // not exist.
  if (!ADataSet || !GetPropInfo(ADataSet, "Params")) return nullptr;
  TObject* params = GetObjectProp(ADataSet, "Params");
  return Is<TParams>(params) ? static_cast<TParams*>(params) : nullptr;
}

}  // namespace

bool TkxDBProviderDetailFilterAdapter::IsCurrentQuery(TDataSet* ADataSet,
                                                      const AnsiString& AParamNames,
                                                      const Variant& AValues) {
  TParams* params = ParamsOf(ADataSet);
  if (!params) return false;
  return VarEquals(params->ParamValues(AParamNames), AValues);
}

void TkxDBProviderDetailFilterAdapter::ReopenWithParams(TDataSet* ADataSet,
                                                        const AnsiString& AParamNames,
                                                        bool& AReopened, const Variant& AValues) {
  TParams* params = ParamsOf(ADataSet);
  if (!params) return;
  // The right rows are already loaded, so rewinding is enough. AReopened is left untouched here;
  // the caller must initialise it.
  if (IsCurrentQuery(ADataSet, AParamNames, AValues)) {
    ADataSet->First();
    return;
  }
  ADataSet->DisableControls();
  // Re-enables the controls on every exit, including an exception from Open.
  TkxFinally enable([ADataSet] { ADataSet->EnableControls(); });
  ADataSet->Close();
  // Set between Close and Open, since the query runs with the values present at opening. AReopened
  // turns true only once Open has succeeded.
  params->SetParamValues(AParamNames, AValues);
  ADataSet->Open();
  AReopened = true;
}

void TkxDBProviderDetailFilterAdapter::DetailFirst(TDataSet* ADataSet,
                                                   const AnsiString& AParamNames, bool& AReopened,
                                                   bool ASQLMode, const Variant& AValues) {
  if (!ParamsOf(ADataSet)) return;
  // In SQL mode the names are parameter names; otherwise Locate takes them as field names, with
  // exact matching because no options are set.
  if (ASQLMode)
    ReopenWithParams(ADataSet, AParamNames, AReopened, AValues);
  else
    ADataSet->Locate(AParamNames, AValues, TLocateOptions());
}

KL_CLASS_IMPL(TkxDBAdapterItem)
KL_CLASS_IMPL(TkxDBAdapterList)
KL_CLASS_IMPL(TkxDBFilterOperatorAdapter)
KL_CLASS_IMPL(TkxDBProviderDetailFilterAdapter)

/*
 * Builds the tree of group and condition rows a filter is edited in, and turns conditions to and
 * from criteria entries. A row joins its parent's list when constructed and leaves it when
 * destroyed, so freeing a group frees the tree below it. A condition made from an entry loads
 * item, operator and value cells; otherwise it starts on the first item. Later changes go through
 * SetItemIndex and SetOperator, which refit the cells to the operator, and AddToCriteria writes
 * the result back. Item data is read through the control's link, by index.
 */
#include "kxFilterControlRows.h"

#include "kxEditViewInfo.h"
#include "kxGridConsts.h"
#include "kxInplaceEdit.h"
#include "kxTextEdit.h"
#include "kxVariants.h"

namespace {

// A missing control and one without items both give null, so callers have a single "no link" case
// to handle.
IkxFilterControl* RowLink(TkxCustomFilterControl* AControl) {
  return AControl && AControl->HasItems() ? AControl->GetFilterLink() : nullptr;
}

bool IsBetweenOperator(TkxFilterConditionOperator AOperator) {
  return AOperator == copBetween || AOperator == copNotBetween;
}

bool IsListOperator(TkxFilterConditionOperator AOperator) {
  return AOperator == copInList || AOperator == copNotInList;
}

}  // namespace

// Blank tests have no kind of their own here: they become equal and not equal, and AddToCriteria
// pairs them with a Null value.
TkxFilterOperatorKind GetConditionOperatorKind(TkxFilterConditionOperator AOperator) {
  switch (AOperator) {
    case copNone:
    case copIsBlank:
      return foEqual;
    case copIsNotBlank:
      return foNotEqual;
    default:
      break;
  }
  // Both enums must list the operators from equal to not like in the same order, as only the
  // offset changes. The run that starts at between is shifted separately below.
  if (AOperator <= copNotLike)
    return static_cast<TkxFilterOperatorKind>(int(AOperator) - int(copEqual));
  return static_cast<TkxFilterOperatorKind>(int(AOperator) - int(copBetween) + int(foBetween));
}

TkxFilterConditionOperator GetConditionOperatorByKind(TkxFilterOperatorKind AKind) {
  // The data layer's own blank kinds read as the builder's blank tests.
  if (AKind == foNull) return copIsBlank;
  if (AKind == foNotNull) return copIsNotBlank;
  // The blank kinds must be gone by now, since the arithmetic would map them to unrelated
  // operators.
  if (AKind <= foNotLike)
    return static_cast<TkxFilterConditionOperator>(int(AKind) + int(copEqual));
  return static_cast<TkxFilterConditionOperator>(int(AKind) - int(foBetween) + int(copBetween));
}

AnsiString GetFilterBoolOperatorText(int ABoolOperator) {
  const AnsiString word = UpperCase(
      GetFilterResourceString(ABoolOperator == fboOr || ABoolOperator == fboNotOr ? fwOr : fwAnd));
  if (ABoolOperator == fboNotAnd || ABoolOperator == fboNotOr)
    return UpperCase(GetFilterResourceString(fwNot)) + " " + word;
  return word;
}

// Relies on enum order: copYesterday and everything declared after it counts as taking no value.
bool ConditionOperatorHasValues(TkxFilterConditionOperator AOperator) {
  return AOperator != copIsBlank && AOperator != copIsNotBlank && AOperator < copYesterday;
}

// ---------------------------------------------------------------------------
// Rows

TkxCustomRowViewInfo::TkxCustomRowViewInfo(TkxCustomFilterControl* AControl,
                                           TkxCustomFilterCriteriaItem* AEntry,
                                           TkxGroupViewInfo* AParent)
    : Control(AControl), Entry(AEntry), Parent(AParent) {
  ButtonCaption =
      AParent ? AnsiString("...") : LoadResourceStringText(&SkxFilterControlRootButtonCaption);
  // The root has no parent and adds nothing; its direct children add one and their children two.
  for (TkxGroupViewInfo* p = AParent; p; p = p->Parent) ++Level;
  if (AParent) AParent->Rows.push_back(this);
}

// ClearRows loops until the list is empty, so it would never end if a row did not take itself out
// here.
TkxCustomRowViewInfo::~TkxCustomRowViewInfo() {
  if (!Parent) return;
  auto& rows = Parent->Rows;
  for (auto it = rows.begin(); it != rows.end(); ++it)
    if (*it == this) {
      rows.erase(it);
      break;
    }
}

// The root counts as last. For other rows the parent's list holds at least this row, so back() is
// valid.
bool TkxCustomRowViewInfo::IsLastChild() { return !Parent || Parent->Rows.back() == this; }

bool TkxCustomRowViewInfo::IsGroup() { return Is<TkxGroupViewInfo>(this); }

// A group answers itself, while a condition answers the group it sits in.
TkxGroupViewInfo* TkxCustomRowViewInfo::Group() {
  return IsGroup() ? static_cast<TkxGroupViewInfo*>(this) : Parent;
}

TkxGroupViewInfo::TkxGroupViewInfo(TkxCustomFilterControl* AControl,
                                   TkxCustomFilterCriteriaItem* AEntry, TkxGroupViewInfo* AParent)
    : TkxCustomRowViewInfo(AControl, AEntry, AParent) {
  if (AEntry && AEntry->IsItemList())
    BoolOperator = static_cast<TkxFilterCriteriaItemList*>(AEntry)->BoolOperatorKind();
  Caption = LoadResourceStringText(&SkxFilterControlGroupCaption);
}

// Children must go here, while Rows still exists, because each one erases itself from it.
TkxGroupViewInfo::~TkxGroupViewInfo() { ClearRows(); }

void TkxGroupViewInfo::ClearRows() {
  // Each row leaves this list as it goes.
  while (!Rows.empty()) Rows.back()->Free();
}

// ---------------------------------------------------------------------------
// Value cells

TkxValueInfo::~TkxValueInfo() { SetValueViewInfo(nullptr); }

// Takes ownership of the view info. Setting the one already held does nothing; otherwise it would
// be freed while still in use.
void TkxValueInfo::SetValueViewInfo(TkxCustomEditViewInfo* AViewInfo) {
  if (valueViewInfo_ == AViewInfo) return;
  TkxCustomEditViewInfo* old = valueViewInfo_;
  valueViewInfo_ = AViewInfo;
  if (old) old->Free();
}

// The cell's view info comes from the condition's current EditorProperties; while those are null
// the cell is left without one.
TkxValueInfo* TkxValuesViewInfo::AddValue() {
  auto* value = Create<TkxValueInfo>();
  values_.push_back(value);
  if (TkxCustomEditProperties* properties = Condition->EditorProperties)
    value->SetValueViewInfo(
        static_cast<TkxCustomEditViewInfo*>(properties->GetViewInfoClass()->Create()));
  return value;
}

// An index out of range is ignored. The cell leaves the list before it is freed, so the list never
// holds a dead pointer.
void TkxValuesViewInfo::RemoveValue(int AIndex) {
  if (AIndex < 0 || AIndex >= Count()) return;
  TkxValueInfo* value = values_[AIndex];
  values_.erase(values_.begin() + AIndex);
  value->Free();
}

void TkxValuesViewInfo::ClearValues() {
  while (!values_.empty()) RemoveValue(Count() - 1);
}

// ---------------------------------------------------------------------------
// Conditions

TkxConditionViewInfo::TkxConditionViewInfo(TkxCustomFilterControl* AControl,
                                           TkxCustomFilterCriteriaItem* AEntry,
                                           TkxGroupViewInfo* AParent)
    : TkxCustomRowViewInfo(AControl, AEntry, AParent) {
  Values = Create<TkxValuesViewInfo>(this);
}

void TkxConditionViewInfo::AfterConstruction() {
  TkxCustomRowViewInfo::AfterConstruction();
  if (Entry && !Entry->IsItemList()) {
    InitFromEntry(static_cast<TkxFilterCriteriaItem*>(Entry));
  } else {
    ItemIndex = -1;
    // The negative index is read as 0, so a new condition starts on the first item with a default
    // operator and empty cells.
    SetItemIndex(-1);
  }
}

TkxConditionViewInfo::~TkxConditionViewInfo() {
  if (Values) Values->Free();
  if (EditData) EditData->Free();
  if (EditorProperties) EditorProperties->Free();
}

// Throws when the entry's item is not among the link's items, or when the shape of its value does
// not fit the operator.
void TkxConditionViewInfo::InitFromEntry(TkxFilterCriteriaItem* AEntry) {
  ItemLink = AEntry->GetItemLink();
  ItemIndex = FindItemIndex();
  IkxFilterControl* link = RowLink(Control);
  if (!link || ItemIndex == -1 || ItemIndex >= link->GetCount())
    throw EkxFilterControlError(LoadResourceStringText(&SkxFilterControlCantBuildFilter));
  link->GetCaption(ItemIndex, ItemText);
  Operator = GetConditionOperatorByKind(AEntry->OperatorKind());
  // Undoes what AddToCriteria does with blank tests: equal with a null value comes back as "is
  // blank", not equal as "is not blank".
  if (AEntry->IsNullValue(AEntry->Value())) {
    if (Operator == copEqual) Operator = copIsBlank;
    if (Operator == copNotEqual) Operator = copIsNotBlank;
  }
  UpdateOperatorText();

  const Variant& value = AEntry->Value();
  // A value array belongs only to between and the lists (a damaged file may
  // pair them otherwise).
  if (VarIsArray(value) != (IsBetweenOperator(Operator) || IsListOperator(Operator)))
    throw EkxFilterControlError(LoadResourceStringText(&SkxFilterControlCantBuildFilter));
  if (!VarIsArray(value)) {
    TkxValueInfo* cell = Values->AddValue();
    cell->Value = value;
    cell->ValueText = AEntry->DisplayValue();
  } else {
    // The texts are taken in array order, the same order in which AddToCriteria joins them with
    // semicolons.
    const AnsiString texts = AEntry->DisplayValue();
    int pos = 1;
    for (int i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i) {
      TkxValueInfo* cell = Values->AddValue();
      cell->Value = value[i];
      cell->ValueText = ExtractSemicolonItem(texts, pos);
    }
  }
  UpdateEditorProperties();
}

void TkxConditionViewInfo::UpdateOperatorText() {
  OperatorText = GetConditionOperatorText(Operator);
}

TkxCustomEditProperties* TkxConditionViewInfo::GetItemProperties() {
  TkxCustomEditProperties* properties = nullptr;
  IkxFilterControl* link = RowLink(Control);
  if (link && ItemIndex >= 0 && ItemIndex < link->GetCount())
    properties = link->GetProperties(ItemIndex);
  return properties ? properties : Control->GetDefaultProperties();
}

// Items are matched by the identity of their link object, and the first match wins; -1 means no
// link or no such item.
int TkxConditionViewInfo::FindItemIndex() {
  IkxFilterControl* link = RowLink(Control);
  if (!link) return -1;
  for (int i = 0; i < link->GetCount(); ++i)
    if (link->GetItemLink(i) == ItemLink) return i;
  return -1;
}

void TkxConditionViewInfo::SetItemIndex(int AIndex) {
  // Choosing the current item again must not throw away its operator and values. A negative index
  // gets past this even when item 0 is current.
  if (AIndex >= 0 && AIndex == ItemIndex) return;
  if (AIndex < 0) AIndex = 0;
  ItemIndex = AIndex;
  IkxFilterControl* link = RowLink(Control);
  if (link && AIndex < link->GetCount()) {
    ItemLink = link->GetItemLink(AIndex);
    link->GetCaption(AIndex, ItemText);
  } else {
    ItemLink = nullptr;
    ItemText.clear();
  }
  // Must precede the choice of operator: it fills SupportedOperators and ValueType, and the
  // EditorProperties that new cells are built from.
  UpdateEditorProperties();

  // Text items start with like if it is supported, others with the supported operator of the
  // lowest code. If none is supported, the operator stays as it was.
  if (SupportedOperators.Contains(copLike) && ValueType && ValueType->HoldsString()) {
    Operator = copLike;
  } else {
    for (int code = 0; code < kFilterConditionOperatorCount; ++code)
      if (SupportedOperators.Contains(static_cast<TkxFilterConditionOperator>(code))) {
        Operator = static_cast<TkxFilterConditionOperator>(code);
        break;
      }
  }
  UpdateOperatorText();
  ResetValues(false);

  // The editor of the previous item must not edit the new one.
  if (TkxCustomEdit* editor = Control->ActiveEditor()) {
    // The editor is still read on the next line, so deactivating it must not destroy it.
    Control->SetActiveEditor(nullptr);
    Control->EditList()->RemoveItem(editor->Properties());
  }
}

// The operator is stored first because ResetValues decides the number of cells from it.
void TkxConditionViewInfo::SetOperator(TkxFilterConditionOperator AOperator, bool AKeepValues) {
  Operator = AOperator;
  UpdateOperatorText();
  ResetValues(AKeepValues);
}

void TkxConditionViewInfo::UpdateEditorProperties() {
  // Each pointer is cleared right after its object is freed, so an exception further down cannot
  // make the destructor free it twice.
  if (EditData) EditData->Free();
  EditData = nullptr;
  if (EditorProperties) EditorProperties->Free();
  EditorProperties = nullptr;

  TkxCustomEditProperties* properties = GetItemProperties();
  TkxFilterEditsController* registry = GetFilterAdapterRegistry();
  // Helpers are looked up by the class of the item's properties; the text helper stands in when
  // there is no registry or no match.
  EditorHelper = registry && properties ? registry->Find(properties->ClassType()) : nullptr;
  if (!EditorHelper) EditorHelper = &TkxFilterTextEditHelper::StaticClass();

  // A helper may name its own editor for values. If it names none, the item's own properties class
  // is used.
  TkxCustomEditClass editorClass = EditorHelper->GetValueEditorClass();
  TkxCustomEditPropertiesClass propertiesClass =
      editorClass ? editorClass->GetPropertiesClass()
                  : static_cast<TkxCustomEditPropertiesClass>(properties->ClassType());
  // Created without an owner, so this row must free it, here on the next update or in the
  // destructor.
  EditorProperties = propertiesClass->CreateProperties(nullptr);
  // The buttons stay: the values are drawn as their editor shows them.
  EditorHelper->PrepareEditorProperties(EditorProperties, properties, true);
  SupportedOperators = EditorHelper->GetAllowedOperators(properties, true);

  IkxFilterControl* link = RowLink(Control);
  ValueType = link && ItemIndex >= 0 && ItemIndex < link->GetCount() ? link->GetValueType(ItemIndex)
                                                                     : nullptr;
  Control->ValidateOperators(SupportedOperators);
  // Done after the control has had its say on the set, so that like stays out for values that are
  // not strings. An unknown value type leaves the set alone.
  if (ValueType && !ValueType->HoldsString()) {
    SupportedOperators.Exclude(copLike);
    SupportedOperators.Exclude(copNotLike);
  }
}

void TkxConditionViewInfo::ResetValues(bool AKeepValues) {
  // Keeps what fits the new operator. Going from between 1 and 9 to equal leaves 1; going from
  // equal 5 to between keeps 5 and adds a second cell. A list keeps them all.
  if (AKeepValues && HasValues()) {
    if (IsBetweenOperator(Operator)) {
      while (Values->Count() > 2) Values->RemoveValue(Values->Count() - 1);
      while (Values->Count() < 2) Values->AddValue();
    } else if (IsListOperator(Operator)) {
      if (Values->Count() == 0) Values->AddValue();
    } else {
      while (Values->Count() > 1) Values->RemoveValue(Values->Count() - 1);
      if (Values->Count() == 0) Values->AddValue();
    }
    return;
  }
  // A blank test gets a cell too, since AddToCriteria reads the first one whatever the operator.
  Values->ClearValues();
  Values->AddValue();
  if (IsBetweenOperator(Operator)) Values->AddValue();
}

void TkxConditionViewInfo::AddToCriteria(TkxFilterCriteria* ACriteria,
                                         TkxFilterCriteriaItemList* AList) {
  const AnsiString blank = GetFilterResourceString(fwBlank);
  // A null value is shown as the blank word everywhere, an empty string only where the caller
  // asks. Equality and between keep the cell's own text for it.
  auto valueText = [&](TkxValueInfo* ACell, bool AEmptyIsBlank) {
    if (ACell->Value.IsNull()) return blank;
    if (AEmptyIsBlank && VarIsString(ACell->Value) && VarToStr(ACell->Value).empty()) return blank;
    return ACell->ValueText;
  };
  TkxValueInfo* first = Values->Values(0);
  Variant value = first->Value;
  AnsiString text;
  switch (Operator) {
    case copEqual:
    case copNotEqual:
      text = valueText(first, false);
      break;
    case copIsBlank:
    case copIsNotBlank:
      value = Null();
      text = blank;
      break;
    case copBetween:
    case copNotBetween: {
      // Swapping the cells rather than their values keeps array and text in step: cells 9 and 1
      // give the array 1, 9 and the text "1;9".
      TkxValueInfo* low = first;
      TkxValueInfo* high = Values->Values(1);
      // Equal values are swapped too, as any pair not already ascending.
      if (VarCompare(low->Value, high->Value) >= 0) std::swap(low, high);
      value = VarBetweenArrayCreate(low->Value, high->Value);
      text = valueText(low, false) + ";" + valueText(high, false);
      break;
    }
    case copInList:
    case copNotInList:
      // One array for all the values: grown one at a time, every value
      // would copy all before it.
      value = VarArrayCreate({0, Values->Count() - 1}, varVariant);
      // The first text stands alone so that semicolons fall only between values. Three values fill
      // elements 0 to 2.
      text = valueText(first, true);
      value.PutElement({0}, first->Value);
      for (int i = 1; i < Values->Count(); ++i) {
        value.PutElement({i}, Values->Values(i)->Value);
        text += ";" + valueText(Values->Values(i), true);
      }
      break;
    default:
      text = valueText(first, true);
      break;
  }
  ACriteria->AddItem(AList, ItemLink, GetConditionOperatorKind(Operator), value, text);
}

KL_CLASS_IMPL(TkxCustomRowViewInfo)
KL_CLASS_IMPL(TkxGroupViewInfo)
KL_CLASS_IMPL(TkxValueInfo)
KL_CLASS_IMPL(TkxValuesViewInfo)
KL_CLASS_IMPL(TkxConditionViewInfo)

/*
 * Chooses, prepares and reads the editors in which filter values are typed, according to the kind
 * of editor properties a grid item has. A registry filled at unit start maps properties classes to
 * adapters, and an adapter decides which editor to use, which operators to offer and how values
 * pass in and out. CreateValueEditor asks the adapter for an editor class and has it prepared from
 * the item's properties; later ReadEditorValue fetches the value and its text, and
 * ValidateConditionValue checks the value against the item's type. Adapter methods are const and
 * keep no state between calls, so what they need comes in as arguments.
 */
#include "kxFilterValueContainer.h"

#include "kxCalcEdit.h"
#include "kxCheckBox.h"
#include "kxComboBox.h"
#include "kxCurrencyEdit.h"
#include "kxDateEdit.h"
#include "kxFilter.h"
#include "kxGridConsts.h"
#include "kxHyperLinkEdit.h"
#include "kxImageComboBox.h"
#include "kxInplaceEdit.h"
#include "kxLookupComboBox.h"
#include "kxMRUEdit.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxRadioGroup.h"
#include "kxSpinEdit.h"
#include "kxTextEdit.h"
#include "kxTimeEdit.h"

// Both ends are included, and a first code above the last gives an empty set. The result depends
// on the order of the enumeration, so a code inserted between two others joins the ranges that
// span its place.
TkxFilterConditionOperators FilterConditionOperatorRange(TkxFilterConditionOperator AFirst,
                                                         TkxFilterConditionOperator ALast) {
  TkxFilterConditionOperators result;
  for (int code = AFirst; code <= ALast; ++code)
    result.Include(static_cast<TkxFilterConditionOperator>(code));
  return result;
}

namespace {

TkxFilterConditionOperators OperatorRange(TkxFilterConditionOperator AFirst,
                                          TkxFilterConditionOperator ALast) {
  return FilterConditionOperatorRange(AFirst, ALast);
}

// A is taken by value and serves as the result, so the caller's set is not changed.
TkxFilterConditionOperators OperatorUnion(TkxFilterConditionOperators A,
                                          const TkxFilterConditionOperators& B) {
  for (int code = 0; code < kFilterConditionOperatorCount; ++code) {
    auto op = static_cast<TkxFilterConditionOperator>(code);
    if (B.Contains(op)) A.Include(op);
  }
  return A;
}

// Comparisons and the blank tests: the set of the numeric and date kinds.
TkxFilterConditionOperators ComparisonOperators() {
  // Two ranges are joined because copLike and copNotLike stand between the comparisons and the
  // blank tests; one range from copEqual to copIsNotBlank would offer patterns for numbers and
  // dates.
  return OperatorUnion(OperatorRange(copEqual, copGreaterEqual),
                       OperatorRange(copIsBlank, copIsNotBlank));
}

// Equality and the blank tests: the set of the list kinds.
TkxFilterConditionOperators EqualityOperators() {
  return {copEqual, copNotEqual, copIsBlank, copIsNotBlank};
}

// Formats with the properties passed in, which for the callers here are the item's own, so the
// filter text looks like the text in the grid. Without properties the text is empty.
AnsiString AdapterDisplayText(TkxCustomEditProperties* AProperties, const Variant& AValue) {
  return AProperties ? WideStringToString(AProperties->GetDisplayText(AValue, false))
                     : AnsiString();
}

// Gives null when the properties are null or of another kind, so callers test the result.
TkxCustomComboBoxProperties* AdapterComboProperties(TkxCustomEditProperties* AProperties) {
  return dynamic_cast<TkxCustomComboBoxProperties*>(AProperties);
}

}  // namespace

// ---------------------------------------------------------------------------
// The base adapter

void TkxCustomFilterEditHelperMeta::DetachPropertiesEvents(
    TkxCustomEditProperties* AProperties) const {
  // A handler left on the properties would run while a filter value is being typed, as if the item
  // itself were edited.
  if (!AProperties) return;
  AProperties->OnButtonClick = nullptr;
  AProperties->OnChange = nullptr;
  AProperties->OnEditValueChanged = nullptr;
  AProperties->OnValidate = nullptr;
}

// Works on the editor's active properties and takes ASource as the pattern. Whether buttons stay
// is judged by the new editor's kind, not the source's. The call to PrepareEditorProperties
// reaches the override of the concrete adapter.
void TkxCustomFilterEditHelperMeta::PrepareValueEditor(TkxCustomEdit* AEdit,
                                                       TkxCustomEditProperties* ASource) const {
  TkxCustomEditProperties* properties = AEdit->GetActiveProperties();
  PrepareEditorProperties(properties, ASource, KeepsButtons(properties));
}

// Drop-down and spin editors need their buttons to open the list or step the value; other kinds
// lose the buttons copied from the item.
bool TkxCustomFilterEditHelperMeta::KeepsButtons(TkxCustomEditProperties* AProperties) const {
  return Is<TkxCustomDropDownEditProperties>(AProperties) ||
         Is<TkxCustomSpinEditProperties>(AProperties);
}

// The value comes from the filter editor, but the text is formatted with the item's properties.
// Adapters whose editor holds an index or a key instead of the value to compare with replace this.
void TkxCustomFilterEditHelperMeta::ReadEditorValue(TkxCustomEdit* AEdit,
                                                    TkxCustomEditProperties* AProperties,
                                                    AnsiString& AText, Variant& AValue) const {
  AValue = AEdit->EditValue();
  AText = AdapterDisplayText(AProperties, AValue);
}

TkxFilterConditionOperators TkxCustomFilterEditHelperMeta::GetAllowedOperators(
    TkxCustomEditProperties*, bool AExtended) const {
  // Without AExtended the range ends at the blank tests, code 10. With it the range goes on from
  // copBetween, code 11, to copNotInList; the codes after that are left to the date adapter.
  return OperatorRange(copEqual, AExtended ? copNotInList : copIsNotBlank);
}

// The common preparation, which overrides call first and then refine. The adapters that show a
// plain combo box for a check box or radio group do not call it, because their source is of a
// different kind from the editor.
void TkxCustomFilterEditHelperMeta::PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                                                            TkxCustomEditProperties* ASource,
                                                            bool AKeepButtons) const {
  // Assign has to come first: it brings in the item's settings, and the lines below replace those
  // that do not suit a filter.
  AProperties->Assign(ASource);
  AProperties->Alignment()->SetHorz(taLeftJustify);
  AProperties->Alignment()->SetVert(taTopJustify);
  AProperties->SetBeepOnError(false);
  if (!AKeepButtons) AProperties->Buttons()->Clear();
  // A read-only item can still be filtered, so its editor here must accept input.
  AProperties->SetReadOnly(false);
  AProperties->SetValidateOnEnter(true);
  AProperties->SetDefaultValuesProvider(nullptr);
  DetachPropertiesEvents(AProperties);
}

// ValidateConditionValue takes a false result, or an exception thrown from here, as an invalid
// value.
bool TkxCustomFilterEditHelperMeta::AcceptsValue(TkxValueTypeClass AValueType,
                                                 Variant& AValue) const {
  return AValueType->CoerceValue(AValue);
}

// Does nothing by default, so an adapter without its own version leaves the editor as it was
// prepared when an existing condition is shown.
void TkxCustomFilterEditHelperMeta::WriteEditorValue(TkxCustomEdit*, TkxCustomEditProperties*,
                                                     const Variant&) const {}

// ---------------------------------------------------------------------------
// Text kinds

TkxCustomEditClass TkxFilterTextEditHelperMeta::GetValueEditorClass() const {
  return &TkxTextEdit::StaticClass();
}

// Applies the text settings after the common ones, so they win over what Assign copied. Properties
// that are not of a text kind keep the common preparation.
void TkxFilterTextEditHelperMeta::PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                                                          TkxCustomEditProperties* ASource,
                                                          bool AKeepButtons) const {
  TkxCustomFilterEditHelperMeta::PrepareEditorProperties(AProperties, ASource, AKeepButtons);
  if (auto* text = dynamic_cast<TkxCustomTextEditProperties*>(AProperties)) {
    text->SetAutoSelect(true);
    text->SetHideCursor(false);
    text->SetHideSelection(true);
  }
}

void TkxFilterTextEditHelperMeta::WriteEditorValue(TkxCustomEdit* AEdit, TkxCustomEditProperties*,
                                                   const Variant& AValue) const {
  AEdit->SetEditValue(AValue);
}

// Offers like, not like and the blank tests. The range starts at copLike, so equality and order
// comparisons are left out, and the extended flag makes no difference.
TkxFilterConditionOperators TkxFilterMemoHelperMeta::GetAllowedOperators(TkxCustomEditProperties*,
                                                                         bool) const {
  return OperatorRange(copLike, copIsNotBlank);
}

TkxCustomEditClass TkxFilterMaskEditHelperMeta::GetValueEditorClass() const {
  return &TkxMaskEdit::StaticClass();
}

TkxFilterConditionOperators TkxFilterMaskEditHelperMeta::GetAllowedOperators(
    TkxCustomEditProperties* AProperties, bool AExtended) const {
  // A mask fixes the text's shape, so a pattern makes no sense for it.
  auto* mask = dynamic_cast<TkxCustomMaskEditProperties*>(AProperties);
  // Without a mask the range from copEqual to copIsNotBlank includes copLike and copNotLike; with
  // one, ComparisonOperators leaves just those two out.
  TkxFilterConditionOperators result =
      mask && mask->IsMasked() ? ComparisonOperators() : OperatorRange(copEqual, copIsNotBlank);
  // The extended part is added to either set, so a masked item still gets the operators from
  // copBetween to copNotInList.
  return AExtended ? OperatorUnion(result, OperatorRange(copBetween, copNotInList)) : result;
}

// Builds on the text preparation. If the editor's properties are not of a mask kind, the text
// settings stay as the final state.
void TkxFilterMaskEditHelperMeta::PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                                                          TkxCustomEditProperties* ASource,
                                                          bool AKeepButtons) const {
  TkxFilterTextEditHelperMeta::PrepareEditorProperties(AProperties, ASource, AKeepButtons);
  auto* mask = dynamic_cast<TkxCustomMaskEditProperties*>(AProperties);
  if (!mask) return;
  auto* source = dynamic_cast<TkxCustomMaskEditProperties*>(ASource);
  // The test looks at the source's kind and changes the editor's copy, so the item's own
  // properties keep emkRegExpr.
  if (source && source->MaskKind() == emkRegExpr) mask->SetMaskKind(emkRegExprEx);
  // Replaces the AutoSelect value of true that the text preparation has just set: a masked editor
  // ends with false, an unmasked one with true.
  mask->SetAutoSelect(!mask->IsMasked());
}

TkxCustomEditClass TkxFilterComboBoxHelperMeta::GetValueEditorClass() const {
  return &TkxComboBox::StaticClass();
}

// Extends the mask preparation with drop-down settings. The image and lookup adapters call this
// and then replace some of the values, so a change here reaches them unless they set the same
// property.
void TkxFilterComboBoxHelperMeta::PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                                                          TkxCustomEditProperties* ASource,
                                                          bool AKeepButtons) const {
  TkxFilterMaskEditHelperMeta::PrepareEditorProperties(AProperties, ASource, AKeepButtons);
  TkxCustomComboBoxProperties* combo = AdapterComboProperties(AProperties);
  if (!combo) return;
  combo->SetButtonGlyph(nullptr);
  combo->SetDropDownRows(7);
  // An editable list lets the user type a value that is not among the entries, such as a pattern
  // for copLike.
  combo->SetDropDownListStyle(lsEditList);
  combo->SetImmediateDropDown(false);
  combo->SetPopupAlignment(taLeftJustify);
  combo->SetRevertable(false);
}

// ---------------------------------------------------------------------------
// Check box

TkxCustomEditClass TkxFilterCheckBoxHelperMeta::GetValueEditorClass() const {
  // A check box item is filtered through a combo box with two entries. Entry 0 stands for checked
  // and entry 1 for unchecked; preparing, reading and writing below must agree on this order.
  return &TkxComboBox::StaticClass();
}

// Turns the selected entry into the value that the item's own properties use for that state. If
// they use "Y" and "N", entry 0 gives "Y" and entry 1 gives "N", and the text is that value as the
// check box properties display it.
void TkxFilterCheckBoxHelperMeta::ReadEditorValue(TkxCustomEdit* AEdit,
                                                  TkxCustomEditProperties* AProperties,
                                                  AnsiString& AText, Variant& AValue) const {
  auto* source = dynamic_cast<TkxCustomCheckBoxProperties*>(AProperties);
  auto* combo = dynamic_cast<TkxCustomComboBox*>(AEdit);
  const int index = combo ? combo->ItemIndex() : -1;
  // No selection, an editor that is not a combo box or a source of another kind all end here with
  // a null value and an empty text.
  if (index < 0 || !source) {
    AValue = Null();
    AText.clear();
    return;
  }
  AValue = index == 0 ? source->ValueChecked() : source->ValueUnchecked();
  AText = AdapterDisplayText(source, AValue);
}

TkxFilterConditionOperators TkxFilterCheckBoxHelperMeta::GetAllowedOperators(
    TkxCustomEditProperties*, bool) const {
  // The item has two values to choose from, so order comparisons, patterns and lists are not
  // offered, even in the extended set.
  return EqualityOperators();
}

// Does not call the inherited preparation, since the source holds check box settings and the
// editor is a combo box. It therefore repeats the last two inherited steps itself, dropping the
// default values provider and the event handlers.
void TkxFilterCheckBoxHelperMeta::PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                                                          TkxCustomEditProperties* ASource,
                                                          bool) const {
  if (TkxCustomComboBoxProperties* combo = AdapterComboProperties(AProperties)) {
    TStrings* items = combo->LookupItems();
    items->Clear();
    if (auto* source = dynamic_cast<TkxCustomCheckBoxProperties*>(ASource)) {
      // The order of the two Add calls is what gives entry 0 the checked value and entry 1 the
      // unchecked one.
      items->Add(AdapterDisplayText(source, source->ValueChecked()));
      items->Add(AdapterDisplayText(source, source->ValueUnchecked()));
    }
    // Free text would have no index and could not be turned back into a state.
    combo->SetDropDownListStyle(lsFixedList);
  }
  AProperties->SetDefaultValuesProvider(nullptr);
  DetachPropertiesEvents(AProperties);
}

// The reverse of ReadEditorValue. PrepareDisplayValue of the item's properties turns the stored
// value into a check box state, and the state selects the entry.
void TkxFilterCheckBoxHelperMeta::WriteEditorValue(TkxCustomEdit* AEdit,
                                                   TkxCustomEditProperties* AProperties,
                                                   const Variant& AValue) const {
  auto* combo = dynamic_cast<TkxCustomComboBox*>(AEdit);
  if (!combo || !AProperties) return;
  Variant state;
  AProperties->PrepareDisplayValue(AValue, state, combo->Focused());
  switch (static_cast<TkxCheckBoxState>(state.AsInteger())) {
    case cbsUnchecked:
      combo->SetItemIndex(1);
      break;
    case cbsChecked:
      combo->SetItemIndex(0);
      break;
    default:
      // A state that is neither checked nor unchecked clears the selection, which ReadEditorValue
      // would give back as null.
      combo->SetItemIndex(-1);
      break;
  }
}

// ---------------------------------------------------------------------------
// Numbers, dates and times

TkxCustomEditClass TkxFilterCalcEditHelperMeta::GetValueEditorClass() const {
  return &TkxCalcEdit::StaticClass();
}

TkxFilterConditionOperators TkxFilterCalcEditHelperMeta::GetAllowedOperators(
    TkxCustomEditProperties*, bool AExtended) const {
  // Numbers get comparisons and blank tests without patterns; the extended set adds the range and
  // list operators.
  TkxFilterConditionOperators result = ComparisonOperators();
  return AExtended ? OperatorUnion(result, OperatorRange(copBetween, copNotInList)) : result;
}

// The mask preparation runs first and also covers the text and common settings; the cast then
// limits the calculator setting to properties that have it.
void TkxFilterCalcEditHelperMeta::PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                                                          TkxCustomEditProperties* ASource,
                                                          bool AKeepButtons) const {
  TkxFilterMaskEditHelperMeta::PrepareEditorProperties(AProperties, ASource, AKeepButtons);
  if (auto* calc = dynamic_cast<TkxCustomCalcEditProperties*>(AProperties))
    calc->SetQuickClose(true);
}

TkxCustomEditClass TkxFilterDateEditHelperMeta::GetValueEditorClass() const {
  return &TkxDateEdit::StaticClass();
}

TkxFilterConditionOperators TkxFilterDateEditHelperMeta::GetAllowedOperators(
    TkxCustomEditProperties*, bool AExtended) const {
  TkxFilterConditionOperators result = ComparisonOperators();
  // The extended range runs to copNextYear, the last code, instead of copNotInList, so date items
  // also get the codes that follow the list operators, which the number adapters leave out.
  return AExtended ? OperatorUnion(result, OperatorRange(copBetween, copNextYear)) : result;
}

// The mask preparation may have changed the mask settings, so the date's own input kind is set
// after it.
void TkxFilterDateEditHelperMeta::PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                                                          TkxCustomEditProperties* ASource,
                                                          bool AKeepButtons) const {
  TkxFilterMaskEditHelperMeta::PrepareEditorProperties(AProperties, ASource, AKeepButtons);
  auto* date = dynamic_cast<TkxCustomDateEditProperties*>(AProperties);
  if (!date) return;
  date->SetDateButtons({btnClear, btnToday});
  date->SetDateOnError(deNull);
  date->SetInputKind(ikRegExpr);
  // Keeps the time part of an entered value, so a filter can compare with a moment within a day
  // and not just with the date.
  date->SetSaveTime(true);
}

TkxCustomEditClass TkxFilterCurrencyEditHelperMeta::GetValueEditorClass() const {
  return &TkxCurrencyEdit::StaticClass();
}

TkxFilterConditionOperators TkxFilterCurrencyEditHelperMeta::GetAllowedOperators(
    TkxCustomEditProperties*, bool AExtended) const {
  TkxFilterConditionOperators result = ComparisonOperators();
  return AExtended ? OperatorUnion(result, OperatorRange(copBetween, copNotInList)) : result;
}

// Builds directly on the text preparation, without the mask step that the calculator, date and
// spin adapters go through.
void TkxFilterCurrencyEditHelperMeta::PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                                                              TkxCustomEditProperties* ASource,
                                                              bool AKeepButtons) const {
  TkxFilterTextEditHelperMeta::PrepareEditorProperties(AProperties, ASource, AKeepButtons);
  auto* currency = dynamic_cast<TkxCustomCurrencyEditProperties*>(AProperties);
  if (!currency) return;
  // No range: a filter may compare with any amount.
  currency->SetMinValue(0);
  currency->SetMaxValue(0);
  // Lets an emptied editor stand for no value instead of zero, shown as an empty text.
  // ValidateConditionValue accepts such a null, so the condition can compare with blank.
  currency->SetNullable(true);
  currency->SetNullString("");
}

TkxCustomEditClass TkxFilterSpinEditHelperMeta::GetValueEditorClass() const {
  return &TkxSpinEdit::StaticClass();
}

TkxFilterConditionOperators TkxFilterSpinEditHelperMeta::GetAllowedOperators(
    TkxCustomEditProperties*, bool AExtended) const {
  TkxFilterConditionOperators result = ComparisonOperators();
  return AExtended ? OperatorUnion(result, OperatorRange(copBetween, copNotInList)) : result;
}

// Spin editors keep their buttons through KeepsButtons. CanEdit is set after the copy from the
// item, so the value can also be typed when the item allows stepping alone.
void TkxFilterSpinEditHelperMeta::PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                                                          TkxCustomEditProperties* ASource,
                                                          bool AKeepButtons) const {
  TkxFilterMaskEditHelperMeta::PrepareEditorProperties(AProperties, ASource, AKeepButtons);
  if (auto* spin = dynamic_cast<TkxCustomSpinEditProperties*>(AProperties)) spin->SetCanEdit(true);
}

TkxCustomEditClass TkxFilterTimeEditHelperMeta::GetValueEditorClass() const {
  return &TkxTimeEdit::StaticClass();
}

// Overrides the step for the whole editor and not the one for its properties, because the start
// value belongs to the editor. The time is set to 0, midnight, once the properties are in place.
void TkxFilterTimeEditHelperMeta::PrepareValueEditor(TkxCustomEdit* AEdit,
                                                     TkxCustomEditProperties* ASource) const {
  TkxFilterSpinEditHelperMeta::PrepareValueEditor(AEdit, ASource);
  if (auto* time = dynamic_cast<TkxCustomTimeEdit*>(AEdit)) time->SetTime(0);
}

// ---------------------------------------------------------------------------
// List kinds

TkxCustomEditClass TkxFilterImageComboBoxHelperMeta::GetValueEditorClass() const {
  return &TkxImageComboBox::StaticClass();
}

// The extended set adds the list operators but starts at copInList, so copBetween is left out: the
// entries are picked from a list, and a range between two of them is not offered.
TkxFilterConditionOperators TkxFilterImageComboBoxHelperMeta::GetAllowedOperators(
    TkxCustomEditProperties*, bool AExtended) const {
  TkxFilterConditionOperators result = EqualityOperators();
  return AExtended ? OperatorUnion(result, OperatorRange(copInList, copNotInList)) : result;
}

// Runs the combo box preparation first and then reverses two of its choices: the editable list
// becomes a fixed one, and immediate drop-down goes from off to on.
void TkxFilterImageComboBoxHelperMeta::PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                                                               TkxCustomEditProperties* ASource,
                                                               bool AKeepButtons) const {
  TkxFilterComboBoxHelperMeta::PrepareEditorProperties(AProperties, ASource, AKeepButtons);
  auto* images = dynamic_cast<TkxCustomImageComboBoxProperties*>(AProperties);
  if (!images) return;
  images->SetDropDownListStyle(lsFixedList);
  images->SetImmediateDropDown(true);
  images->SetShowDescriptions(true);
}

TkxCustomEditClass TkxFilterHyperLinkEditHelperMeta::GetValueEditorClass() const {
  return &TkxHyperLinkEdit::StaticClass();
}

TkxCustomEditClass TkxFilterLookupComboBoxHelperMeta::GetValueEditorClass() const {
  return &TkxLookupComboBox::StaticClass();
}

// The editor holds the key of the chosen row, which becomes the value to compare with, while the
// user should see the row's display text. GetDisplayTextForKey looks that text up; if the
// properties are of another kind, the text stays empty.
void TkxFilterLookupComboBoxHelperMeta::ReadEditorValue(TkxCustomEdit* AEdit,
                                                        TkxCustomEditProperties* AProperties,
                                                        AnsiString& AText, Variant& AValue) const {
  AValue = AEdit->EditValue();
  AText.clear();
  if (auto* lookup = dynamic_cast<TkxCustomLookupEditProperties*>(AProperties))
    lookup->GetDisplayTextForKey(AValue, AText);
}

// Offers equality and the blank tests whatever AExtended says, unlike the image combo box and
// radio group adapters, which add the list operators.
TkxFilterConditionOperators TkxFilterLookupComboBoxHelperMeta::GetAllowedOperators(
    TkxCustomEditProperties*, bool) const {
  return EqualityOperators();
}

void TkxFilterLookupComboBoxHelperMeta::PrepareEditorProperties(
    TkxCustomEditProperties* AProperties, TkxCustomEditProperties* ASource,
    bool AKeepButtons) const {
  TkxFilterComboBoxHelperMeta::PrepareEditorProperties(AProperties, ASource, AKeepButtons);
  auto* lookup = dynamic_cast<TkxCustomLookupEditProperties*>(AProperties);
  if (!lookup) return;
  lookup->SetDropDownAutoSize(true);
  // Replaces the editable style from the combo box preparation, so the value comes from a row of
  // the list.
  lookup->SetDropDownListStyle(lsFixedList);
  lookup->SetDropDownSizeable(true);
  lookup->SetIncrementalFiltering(true);
}

// A radio group item is edited in a combo box that lists the group's captions, so an entry's index
// equals the index of its radio item.
TkxCustomEditClass TkxFilterRadioGroupHelperMeta::GetValueEditorClass() const {
  return &TkxComboBox::StaticClass();
}

// Maps the selected entry back to the radio item at the same index and takes the value and caption
// from there. Without radio group properties there is nothing to map to, and the result is null
// with an empty text.
void TkxFilterRadioGroupHelperMeta::ReadEditorValue(TkxCustomEdit* AEdit,
                                                    TkxCustomEditProperties* AProperties,
                                                    AnsiString& AText, Variant& AValue) const {
  auto* source = dynamic_cast<TkxCustomRadioGroupProperties*>(AProperties);
  auto* combo = dynamic_cast<TkxCustomComboBox*>(AEdit);
  if (!source) {
    AValue = Null();
    AText.clear();
    return;
  }
  const int index = combo ? combo->ItemIndex() : -1;
  // No selection, or an index past the group's items, gives the group's default value and caption.
  // This differs from the check box adapter, which gives null in that case.
  if (index < 0 || index >= source->Items()->Count()) {
    AValue = source->DefaultValue();
    AText = WideStringToString(source->DefaultCaption());
    return;
  }
  auto* item = static_cast<TkxRadioGroupItem*>(source->Items()->Items(index));
  AValue = item->Value();
  AText = item->Caption();
}

TkxFilterConditionOperators TkxFilterRadioGroupHelperMeta::GetAllowedOperators(
    TkxCustomEditProperties*, bool AExtended) const {
  TkxFilterConditionOperators result = EqualityOperators();
  return AExtended ? OperatorUnion(result, OperatorRange(copInList, copNotInList)) : result;
}

// Like the check box version it skips the inherited preparation, fills the combo box from the
// source and repeats the last two common steps.
void TkxFilterRadioGroupHelperMeta::PrepareEditorProperties(TkxCustomEditProperties* AProperties,
                                                            TkxCustomEditProperties* ASource,
                                                            bool) const {
  if (TkxCustomComboBoxProperties* combo = AdapterComboProperties(AProperties)) {
    TStrings* items = combo->LookupItems();
    items->BeginUpdate();
    items->Clear();
    // Captions are added in item order and without skipping one, because reading and writing use
    // the entry's index as the item's index. With a source of another kind the list stays empty.
    if (auto* source = dynamic_cast<TkxCustomRadioGroupProperties*>(ASource))
      for (int i = 0; i < source->Items()->Count(); ++i)
        items->Add(static_cast<TkxRadioGroupItem*>(source->Items()->Items(i))->Caption());
    items->EndUpdate();
    combo->SetDropDownListStyle(lsFixedList);
  }
  AProperties->SetDefaultValuesProvider(nullptr);
  DetachPropertiesEvents(AProperties);
}

// Here PrepareDisplayValue of the radio group properties gives an item index, which is also the
// combo box index since both lists have the same order.
void TkxFilterRadioGroupHelperMeta::WriteEditorValue(TkxCustomEdit* AEdit,
                                                     TkxCustomEditProperties* AProperties,
                                                     const Variant& AValue) const {
  auto* combo = dynamic_cast<TkxCustomComboBox*>(AEdit);
  if (!combo || !AProperties) return;
  Variant index;
  AProperties->PrepareDisplayValue(AValue, index, combo->Focused());
  combo->SetItemIndex(static_cast<int>(index.AsInteger()));
}

// ---------------------------------------------------------------------------
// The registry

bool TkxFilterEditsController::FindIndex(TClass AClass, int& Index) const {
  // The registry is keyed by the parent of the class passed in. Registering TkxCalcEditProperties
  // files the adapter under its parent class, so another class derived directly from that parent
  // finds the same adapter. A null class, or one without a parent, is not found.
  return AClass && AClass->ClassParent() &&
         TkxRegisteredClassList::FindIndex(AClass->ClassParent(), Index);
}

// Must use the same parent key as FindIndex and Unregister, or entries could be neither found nor
// removed. A class without a parent is ignored.
void TkxFilterEditsController::Register(TClass AClass, TClass AAssociatedClass) {
  if (AClass && AClass->ClassParent())
    TkxRegisteredClassList::Register(AClass->ClassParent(), AAssociatedClass);
}

void TkxFilterEditsController::Unregister(TClass AClass, TClass AAssociatedClass) {
  if (AClass && AClass->ClassParent())
    TkxRegisteredClassList::Unregister(AClass->ClassParent(), AAssociatedClass);
}

// The cast does not check anything: it relies on adapter classes being the only ones registered as
// associated classes.
TkxCustomFilterEditHelperClass TkxFilterEditsController::Find(TClass APropertiesClass) const {
  return static_cast<TkxCustomFilterEditHelperClass>(FindAssociatedClass(APropertiesClass));
}

namespace {

// Returns a reference to the one pointer, so the start, the end and GetFilterAdapterRegistry share
// it and can replace it.
TkxFilterEditsController*& FilterAdapterRegistryRef() {
  static TkxFilterEditsController* registry = nullptr;
  return registry;
}

void InitializeFilterValueContainer() {
  // Deleting first lets the unit be started again without leaking a registry; on the first run the
  // pointer is null and the delete does nothing.
  delete FilterAdapterRegistryRef();
  auto* registry = new TkxFilterEditsController();
  FilterAdapterRegistryRef() = registry;
  // An editor kind takes part in filtering through its line here. A new kind needs an adapter and
  // a registration; without an adapter RunCustomFilterDialog shows no dialog for it.
  registry->Register(&TkxCalcEditProperties::StaticClass(),
                     &TkxFilterCalcEditHelper::StaticClass());
  registry->Register(&TkxCheckBoxProperties::StaticClass(),
                     &TkxFilterCheckBoxHelper::StaticClass());
  registry->Register(&TkxComboBoxProperties::StaticClass(),
                     &TkxFilterComboBoxHelper::StaticClass());
  registry->Register(&TkxCurrencyEditProperties::StaticClass(),
                     &TkxFilterCurrencyEditHelper::StaticClass());
  registry->Register(&TkxDateEditProperties::StaticClass(),
                     &TkxFilterDateEditHelper::StaticClass());
  registry->Register(&TkxHyperLinkEditProperties::StaticClass(),
                     &TkxFilterHyperLinkEditHelper::StaticClass());
  registry->Register(&TkxImageComboBoxProperties::StaticClass(),
                     &TkxFilterImageComboBoxHelper::StaticClass());
  registry->Register(&TkxLookupComboBoxProperties::StaticClass(),
                     &TkxFilterLookupComboBoxHelper::StaticClass());
  registry->Register(&TkxMaskEditProperties::StaticClass(),
                     &TkxFilterMaskEditHelper::StaticClass());
  registry->Register(&TkxMemoProperties::StaticClass(), &TkxFilterMemoHelper::StaticClass());
  registry->Register(&TkxMRUEditProperties::StaticClass(), &TkxFilterMRUEditHelper::StaticClass());
  registry->Register(&TkxRadioGroupProperties::StaticClass(),
                     &TkxFilterRadioGroupHelper::StaticClass());
  registry->Register(&TkxSpinEditProperties::StaticClass(),
                     &TkxFilterSpinEditHelper::StaticClass());
  registry->Register(&TkxTextEditProperties::StaticClass(),
                     &TkxFilterTextEditHelper::StaticClass());
  registry->Register(&TkxTimeEditProperties::StaticClass(),
                     &TkxFilterTimeEditHelper::StaticClass());
}

void FinalizeFilterValueContainer() {
  delete FilterAdapterRegistryRef();
  // Set to null so that a later call gets no registry instead of a deleted one;
  // RunCustomFilterDialog tests for that.
  FilterAdapterRegistryRef() = nullptr;
}

}  // namespace

const TUnitEntry kxFilterValueContainerUnit{
    "kxFilterValueContainer", InitializeFilterValueContainer, FinalizeFilterValueContainer};

// Null before the unit has been started and after it has ended, so callers have to test it.
TkxFilterEditsController* GetFilterAdapterRegistry() { return FilterAdapterRegistryRef(); }

// ---------------------------------------------------------------------------
// Editors, values and texts

TkxCustomEdit* CreateValueEditor(TkxCustomFilterEditHelperClass AAdapter,
                                 TkxCustomEditProperties* AProperties,
                                 TkxInplaceEditList* AEditList) {
  // With an edit list the editor is obtained from the list by its properties class; without one it
  // is created with no owner, and the caller has to take charge of it, as the filter dialog does
  // by giving it a parent.
  TkxCustomEditClass editorClass = AAdapter->GetValueEditorClass();
  TkxCustomEdit* edit = AEditList
                            ? AEditList->GetEditByPropertiesClass(editorClass->GetPropertiesClass())
                            : static_cast<TkxCustomEdit*>(editorClass->Create(nullptr));
  // Runs for a listed editor too, since it may still carry the settings of another item.
  AAdapter->PrepareValueEditor(edit, AProperties);
  return edit;
}

// Returns normally when the value can be used and throws EkxFilterControlError when it cannot.
// AValue may be changed on the way, so the caller must go on with the changed value. Without a
// value type nothing is checked.
void ValidateConditionValue(TkxCustomEdit* AEdit, Variant& AValue,
                            TkxFilterConditionOperator AOperator,
                            TkxCustomFilterEditHelperClass AAdapter, TkxValueTypeClass AValueType) {
  if (!AValueType) return;
  // An emptied editor may give an empty string; for a number or date that means no value, while
  // for a text type the empty string is a value of its own and stays.
  if (VarIsString(AValue) && VarToStr(AValue).empty() && !AValueType->HoldsString())
    AValue = Null();
  // Null stands for blank and needs no conversion. A pattern is not a value of the item's type
  // either: 12% would fail as a number though it is a proper operand for copLike.
  if (AValue.IsNull() || AOperator == copLike || AOperator == copNotLike) return;
  bool valid = false;
  try {
    valid = AAdapter->AcceptsValue(AValueType, AValue);
  } catch (const Exception&) {
    // A conversion that throws counts the same as one that reports false, so the user gets one
    // message for both.
    valid = false;
  }
  if (valid) return;
  // Moves the focus before throwing, so the user is back in the editor whose value was refused.
  // The tests allow for a missing editor and for one that cannot take the focus at the moment.
  if (AEdit && AEdit->CanFocusNow()) AEdit->SetFocus();
  throw EkxFilterControlError(LoadResourceStringText(&SkxFilterControlInvalidValue));
}

AnsiString GetConditionOperatorText(int ACode) {
  // Drops the bits above the lowest seven, so 0x83 gives the same text as 3.
  const int code = ACode & 0x7F;
  // Code 0, copNone, and codes past the last operator have no text.
  if (code < copEqual || code > copNextYear) return AnsiString();
  // The blank tests have codes 9 and 10 but no place in the kind arithmetic below, so they are
  // handled first, with the words for null and not null.
  if (code == copIsBlank) return GetFilterOperatorDisplayWord(foNull);
  if (code == copIsNotBlank) return GetFilterOperatorDisplayWord(foNotNull);
  // Codes 1 to 8 are the kinds 0 to 7, codes 11 to 26 the kinds 8 to 23.
  const int kind =
      code <= copNotLike ? code - int(copEqual) : code - int(copBetween) + int(foBetween);
  // Code 3 gives kind 3 - 1 = 2. Code 11 gives 11 - 11 + 8 = 8, and code 26 gives 26 - 11 + 8 =
  // 23. The two formulas hold only while both enumerations keep their order.
  return GetFilterOperatorDisplayWord(static_cast<TkxFilterOperatorKind>(kind));
}

KL_CLASS_IMPL(TkxCustomFilterEditHelper)
KL_CLASS_IMPL(TkxFilterEditsController)

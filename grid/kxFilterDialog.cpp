/*
 * Lets the user edit one grid item's filter as one or two conditions and writes the result back
 * into the criteria. RunCustomFilterDialog finds the adapter for the item's editor properties,
 * makes the form and calls Init, which fills the operator lists, creates the value editors and
 * shows the present conditions. Closing with OK runs FormCloseQuery, which reads and checks the
 * editors into value1_ and value2_. ApplyChanges then combines those stored values with the
 * operators still selected in the lists, so it must follow a confirmed ShowModal.
 */
#include "kxFilterDialog.h"

#include <algorithm>
#include <bitset>

#include "kxDataConsts.h"
#include "kxFilterBuilderDialog.h"
#include "kxFilterControlRows.h"
#include "kxFilterDialogConsts.h"
#include "kxFinally.h"
#include "kxGridFilterDialogEntry.h"
#include "kxLookAndFeel.h"
#include "kxTextEdit.h"

namespace {

// The code is stored in the pointer itself, so a list entry carries it without an allocation.
// SelectedOperator casts it back; the pointer must not be dereferenced or freed.
TObject* CodeObject(TkxFilterConditionOperator ACode) {
  return reinterpret_cast<TObject*>(static_cast<intptr_t>(ACode));
}

bool IsLikeOperator(TkxFilterConditionOperator ACode) {
  return ACode == copLike || ACode == copNotLike;
}

// With the wildcard % and the series text this gives "Use % to represent any series of
// characters".
AnsiString WildcardLabel(char AWildcard, const TResStringRec& AMeaning) {
  return LoadResourceStringText(&SkxFilterDialogUse) + " " + AnsiString(1, AWildcard) + " " +
         LoadResourceStringText(&AMeaning);
}

bool ShowItemFilterDialog(TkxFilterCriteria* AFilter, TObject* AItem,
                          TkxCustomEditProperties* AProperties, TkxLookAndFeel* ALookAndFeel,
                          TkxValueTypeClass AValueTypeClass, const AnsiString& ACaption) {
  return RunCustomFilterDialog(AFilter, AItem, AProperties, ALookAndFeel, AValueTypeClass,
                               ACaption);
}

void InitializeFilterDialog() { SetShowItemFilterDialogProc(ShowItemFilterDialog); }

// Clears the hook only while it still holds this function, so a dialog installed later by other
// code stays in place.
void FinalizeFilterDialog() {
  if (GetShowItemFilterDialogProc() == ShowItemFilterDialog) SetShowItemFilterDialogProc(nullptr);
}

}  // namespace

const TUnitEntry kxFilterDialogUnit{"kxFilterDialog", InitializeFilterDialog, FinalizeFilterDialog};

// ---------------------------------------------------------------------------
// The form

TkxFilterDialog::TkxFilterDialog(TComponent* AOwner) : TForm(AOwner) {
  // Chosen before the form has a window handle, because CreateParams reads it when the handle is
  // made.
  parentWindow_ = GetFilterDialogOwnerWindow(this);
  BeginLoading();
  SetName("kxFilterDialog");
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetBorderStyle(bsDialog);
  SetClientWidth(414);
  SetClientHeight(175);
  OnCloseQuery = TCloseQueryEvent(this, &TkxFilterDialog::FormCloseQuery);

  auto label = [this](const char* AName, int ALeft, int ATop, int AWidth, int AHeight) {
    return PlaceFilterDialogControl<TLabel>(this, this, AName, ALeft, ATop, AWidth, AHeight);
  };
  lblTitle = label("lblTitle", 8, 8, 396, 13);
  lblTitle->SetAutoSize(false);
  lblColumnCaption = label("lblColumnCaption", 8, 27, 3, 13);
  bvlLine = PlaceFilterDialogControl<TBevel>(this, this, "bvlLine", 8, 34, 396, 4);
  bvlLine->SetShape(bsTopLine);
  // The caption stands on the line, which breaks around it.
  lblColumnCaption->SetTransparent(false);
  lblColumnCaption->BringToFront();
  cbOperator1 = PlaceFilterDialogControl<TkxComboBox>(this, this, "cbOperator1", 8, 46, 193, 21);
  // A fixed list takes no free text, so a selected entry leads back to an operator code.
  cbOperator1->Properties()->SetDropDownListStyle(lsFixedList);
  cbOperator1->SetTabOrder(0);
  cbOperator1->OnClick = TNotifyEvent(this, &TkxFilterDialog::cbOperator1Click);
  // This hidden label just marks a place: MakeValueEditor copies its bounds, here 193 by 21 at
  // (208, 46), to the editor made in Init.
  lblEdit1PlaceHolder = label("lblEdit1PlaceHolder", 208, 46, 193, 21);
  lblEdit1PlaceHolder->SetAutoSize(false);
  lblEdit1PlaceHolder->SetVisible(false);
  rbAnd = PlaceFilterDialogControl<TkxRadioButton>(this, this, "rbAnd", 56, 74, 60, 17);
  rbAnd->SetChecked(true);
  rbAnd->SetTabOrder(1);
  rbAnd->SetTag(1);
  rbOr = PlaceFilterDialogControl<TkxRadioButton>(this, this, "rbOr", 120, 74, 65, 17);
  rbOr->SetTabOrder(2);
  rbOr->SetTag(1);
  cbOperator2 = PlaceFilterDialogControl<TkxComboBox>(this, this, "cbOperator2", 8, 96, 193, 21);
  cbOperator2->Properties()->SetDropDownListStyle(lsFixedList);
  cbOperator2->SetTabOrder(3);
  cbOperator2->Properties()->OnChange =
      TNotifyEvent(this, &TkxFilterDialog::cbOperator2PropertiesChange);
  lblEdit2PlaceHolder = label("lblEdit2PlaceHolder", 208, 96, 193, 21);
  lblEdit2PlaceHolder->SetAutoSize(false);
  lblEdit2PlaceHolder->SetVisible(false);
  lblSingle = label("lblSingle", 8, 134, 232, 13);
  lblSeries = label("lblSeries", 8, 153, 232, 13);
  for (TLabel* wildcards : {lblSingle, lblSeries}) wildcards->SetAutoSize(false);
  btnOK = PlaceFilterDialogControl<TkxButton>(this, this, "btnOK", 248, 144, 75, 23);
  btnOK->SetDefault(true);
  // FormCloseQuery reads and checks the values for mrOk alone; closing with mrCancel skips that
  // work.
  btnOK->SetModalResult(mrOk);
  btnOK->SetTabOrder(4);
  btnCancel = PlaceFilterDialogControl<TkxButton>(this, this, "btnCancel", 330, 144, 75, 23);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetTabOrder(5);
  SetActiveControl(cbOperator1);
  EndLoading();
}

// Makes the window chosen in the constructor the owner of the form. IsWindow is tested here
// because that window may have been destroyed in the meantime, and Windows does not create a
// window under an invalid parent handle.
void TkxFilterDialog::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  if (parentWindow_ && IsWindow(parentWindow_)) Params.WndParent = parentWindow_;
}

// Index -1 means no selection and is no valid position for Objects, so it gives copNone, the same
// code that the empty entry of the second list holds.
TkxFilterConditionOperator TkxFilterDialog::SelectedOperator(TkxComboBox* AList) {
  const int index = AList->ItemIndex();
  if (index < 0) return copNone;
  return static_cast<TkxFilterConditionOperator>(
      reinterpret_cast<intptr_t>(AList->Properties()->Items()->Objects(index)));
}

// Entries follow the order of the codes but skip unsupported ones, so a list index is not an
// operator code; SelectedOperator and IndexOfObject convert between the two. The loop starts at
// copEqual, which leaves copNone to the optional empty entry at index 0.
void TkxFilterDialog::FillOperators(TkxComboBox* AList, bool AWithEmptyEntry) {
  TStrings* items = AList->Properties()->Items();
  items->BeginUpdate();
  TkxFinally end([items] { items->EndUpdate(); });
  items->Clear();
  if (AWithEmptyEntry) items->AddObject(AnsiString(), CodeObject(copNone));
  for (int code = copEqual; code < kFilterConditionOperatorCount; ++code) {
    const auto op = static_cast<TkxFilterConditionOperator>(code);
    if (supportedOperators_.Contains(op))
      items->AddObject(GetConditionOperatorText(op), CodeObject(op));
  }
  AList->Properties()->SetDropDownRows(items->Count());
}

// Passes no edit list, so CreateValueEditor makes a new editor for this form. It asks for the tab
// position after APrevious: with cbOperator1 at 0 the first editor gets 1, and Init then asks for
// 2 for rbAnd.
TkxCustomEdit* TkxFilterDialog::MakeValueEditor(TLabel* APlaceHolder, TWinControl* APrevious) {
  TkxCustomEdit* edit = CreateValueEditor(adapter_, properties_, nullptr);
  // The form frees it as its child.
  edit->SetParent(this);
  edit->SetBoundsRect(APlaceHolder->BoundsRect());
  edit->SetTabOrder(APrevious->TabOrder() + 1);
  return edit;
}

// Blank tests are stored as comparisons with a null value, so "equal to null" is shown as
// copIsBlank and "not equal to null" as copIsNotBlank. AddCondition does the reverse. The list
// must be filled and the editor made before this runs.
void TkxFilterDialog::ShowCondition(TkxFilterCriteriaItem* ACondition, TkxComboBox* AList,
                                    TkxCustomEdit* AEdit) {
  TkxFilterConditionOperator code = GetConditionOperatorByKind(ACondition->OperatorKind());
  if (ACondition->IsNullValue(ACondition->Value())) {
    if (code == copEqual) code = copIsBlank;
    if (code == copNotEqual) code = copIsNotBlank;
  }
  AList->SetItemIndex(AList->Properties()->Items()->IndexOfObject(CodeObject(code)));
  adapter_->WriteEditorValue(AEdit, properties_, ACondition->Value());
}

// The order of steps matters: adapter and properties are set first because the operator set and
// the editors depend on them, the lists are filled before an operator is looked up in them, and
// the editors exist before ShowCondition writes to them.
void TkxFilterDialog::Init(TkxFilterCriteria* ACriteria, TObject* AItem,
                           TkxCustomFilterEditHelperClass AAdapter,
                           TkxCustomEditProperties* AProperties, TkxLookAndFeel* ALookAndFeel,
                           TkxValueTypeClass AValueType, const AnsiString& ACaption) {
  criteria_ = ACriteria;
  adapter_ = AAdapter;
  properties_ = AProperties;
  valueType_ = AValueType;
  // The false asks for the short set: a row has one value field, which cannot hold the operands of
  // a range or list operator.
  supportedOperators_ = adapter_->GetAllowedOperators(properties_, false);

  SetCaption(LoadResourceStringText(&SkxFilterDialogCaption));
  lblTitle->SetCaption(LoadResourceStringText(&SkxFilterDialogRows));
  btnOK->SetCaption(LoadResourceStringText(&SkxFilterDialogOperationOK));
  btnCancel->SetCaption(LoadResourceStringText(&SkxFilterDialogOperationCancel));
  lblSingle->SetCaption(
      WildcardLabel(criteria_->UnderscoreWildcard(), SkxFilterDialogSingleCharacter));
  lblSeries->SetCaption(
      WildcardLabel(criteria_->PercentWildcard(), SkxFilterDialogCharactersSeries));

  FillOperators(cbOperator1, false);
  TStrings* first = cbOperator1->Properties()->Items();
  // Text items start with copLike, others with copEqual. Index 0 remains when neither applies: the
  // memo adapter offers no copEqual, so with a value type that holds no string its first entry,
  // copLike, is selected.
  int initial = 0;
  if (supportedOperators_.Contains(copLike) && valueType_ && valueType_->HoldsString())
    initial = first->IndexOfObject(CodeObject(copLike));
  else if (supportedOperators_.Contains(copEqual))
    initial = first->IndexOfObject(CodeObject(copEqual));
  cbOperator1->SetItemIndex(initial);
  FillOperators(cbOperator2, true);
  cbOperator2->SetItemIndex(0);

  valueEdit1_ = MakeValueEditor(lblEdit1PlaceHolder, cbOperator1);
  rbAnd->SetTabOrder(valueEdit1_->TabOrder() + 1);
  rbAnd->SetCaption(LoadResourceStringText(&SkxFilterDialogAnd));
  rbOr->SetCaption(LoadResourceStringText(&SkxFilterDialogOr));
  valueEdit2_ = MakeValueEditor(lblEdit2PlaceHolder, cbOperator2);

  // The label paints its background over bvlLine, so the trailing blank leaves a gap between the
  // caption and the line.
  lblColumnCaption->SetCaption(ACaption + " ");

  if (TkxFilterCriteriaItem* condition = criteria_->FindItemByItemLink(AItem)) {
    ShowCondition(condition, cbOperator1, valueEdit1_);
    TkxFilterCriteriaItemList* list = condition->Parent();
    // A parent below the root with two or more entries is a group: its operator sets the radio
    // buttons and its entry 1 fills the second row. If entry 1 is itself a list, the cast fails
    // and the second row stays empty.
    if (list && list != criteria_->Root() && list->Count() > 1) {
      (list->BoolOperatorKind() == fboAnd ? rbAnd : rbOr)->SetChecked(true);
      if (auto* second = dynamic_cast<TkxFilterCriteriaItem*>(list->Items(1)))
        ShowCondition(second, cbOperator2, valueEdit2_);
    }
  }
  // Runs after the conditions are shown, so the operators finally selected decide whether
  // wildcards in the texts stay.
  ApplyWildcardRule(cbOperator1, valueEdit1_);
  ApplyWildcardRule(cbOperator2, valueEdit2_);

  if (ALookAndFeel) {
    for (TkxContainer* control :
         std::initializer_list<TkxContainer*>{cbOperator1, valueEdit1_, cbOperator2, valueEdit2_})
      control->LookAndFeel()->SetMasterLookAndFeel(ALookAndFeel);
    for (TkxRadioButton* radio : {rbAnd, rbOr})
      radio->LookAndFeel()->SetMasterLookAndFeel(ALookAndFeel);
    for (TkxButton* button : {btnOK, btnCancel})
      button->LookAndFeel()->SetMasterLookAndFeel(ALookAndFeel);
  }
}

void TkxFilterDialog::UpdateWildcardLabels() {
  const bool like = IsLikeOperator(SelectedOperator(cbOperator1)) ||
                    IsLikeOperator(SelectedOperator(cbOperator2));
  lblSingle->SetVisible(like);
  lblSeries->SetVisible(like);
}

// Keeps an editor's accepted characters and its text in step with the operator beside it. An
// editor that is null or not a text editor is skipped by the cast, which also covers a change
// event that arrives before Init has made the editor.
void TkxFilterDialog::ApplyWildcardRule(TkxComboBox* AList, TkxCustomEdit* AEdit) {
  // The wildcards come from the criteria, so nothing can be done before Init has set them.
  if (!criteria_) return;
  if (auto* edit = dynamic_cast<TkxCustomTextEdit*>(AEdit)) {
    const char wildcards[] = {criteria_->UnderscoreWildcard(), criteria_->PercentWildcard()};
    std::bitset<256>& valid = edit->ActiveProperties()->ValidChars();
    if (IsLikeOperator(SelectedOperator(AList))) {
      // Without the cast a character above 127 could become a negative char and then a huge index,
      // for which the bitset throws.
      for (char c : wildcards) valid.set(static_cast<unsigned char>(c));
    } else {
      for (char c : wildcards) valid.reset(static_cast<unsigned char>(c));
      // With the wildcards _ and %, changing from copLike to copEqual turns a_b% into ab. The
      // length comparison avoids setting a text that lost nothing.
      AnsiString text = edit->Text();
      const size_t length = text.size();
      for (char c : wildcards) text.erase(std::remove(text.begin(), text.end(), c), text.end());
      if (text.size() != length) edit->SetText(text);
    }
  }
  UpdateWildcardLabels();
}

void TkxFilterDialog::cbOperator1Click(TObject*) { ApplyWildcardRule(cbOperator1, valueEdit1_); }

void TkxFilterDialog::cbOperator2PropertiesChange(TObject*) {
  ApplyWildcardRule(cbOperator2, valueEdit2_);
}

void TkxFilterDialog::FormCloseQuery(TObject*, bool& CanClose) {
  if (ModalResult() != mrOk) return;
  // Stays false if a step below throws, so a refused value does not let the form close.
  CanClose = false;
  valueEdit1_->ValidateEdit(true);
  valueEdit2_->ValidateEdit(true);
  if (btnOK->CanFocus()) btnOK->SetFocus();
  value1_ = Null();
  valueText1_ = AnsiString();
  adapter_->ReadEditorValue(valueEdit1_, properties_, valueText1_, value1_);
  ValidateConditionValue(valueEdit1_, value1_, SelectedOperator(cbOperator1), adapter_, valueType_);
  value2_ = Null();
  valueText2_ = AnsiString();
  // The second editor counts only with a second operator.
  const TkxFilterConditionOperator second = SelectedOperator(cbOperator2);
  if (second != copNone) adapter_->ReadEditorValue(valueEdit2_, properties_, valueText2_, value2_);
  // Without a second operator value2_ is still null, which ValidateConditionValue accepts.
  ValidateConditionValue(valueEdit2_, value2_, second, adapter_, valueType_);
  CanClose = true;
}

// AValue and AText are copies because a blank test replaces both: copIsBlank becomes foEqual with
// null and the blank text. An empty string keeps its value but is also displayed as blank.
void TkxFilterDialog::AddCondition(TkxFilterCriteriaItemList* AList, TObject* AItem,
                                   TkxFilterConditionOperator AOperator, Variant AValue,
                                   AnsiString AText) {
  if (AOperator == copNone) return;
  TkxFilterOperatorKind kind;
  if (AOperator == copIsBlank || AOperator == copIsNotBlank) {
    kind = AOperator == copIsBlank ? foEqual : foNotEqual;
    AValue = Null();
  } else {
    kind = GetConditionOperatorKind(AOperator);
  }
  if (AValue.IsNull() || (VarIsString(AValue) && VarToStr(AValue).empty()))
    AText = LoadResourceStringText(&SkxFilterBlank);
  criteria_->AddItem(AList, AItem, kind, AValue, AText);
}

void TkxFilterDialog::ApplyChanges(TObject* AItem) {
  criteria_->BeginUpdate();
  TkxFinally end([this] { criteria_->EndUpdate(); });
  // The root must join with AND so that this item's conditions narrow the result together with
  // those of other items.
  criteria_->Root()->SetBoolOperatorKind(fboAnd);
  // Comes before the adding, since new conditions carry the same item link and would be removed as
  // well.
  criteria_->RemoveItemByItemLink(AItem);
  const TkxFilterConditionOperator first = SelectedOperator(cbOperator1);
  const TkxFilterConditionOperator second = SelectedOperator(cbOperator2);
  if (second != copNone) {
    // The root's AND cannot hold an OR pair, so two conditions get a list of their own: "below 2
    // or above 5" becomes one OR list under the root. Init recognizes it later through the
    // condition's parent.
    TkxFilterCriteriaItemList* list =
        criteria_->Root()->AddItemList(rbOr->Checked() ? fboOr : fboAnd);
    AddCondition(list, AItem, first, value1_, valueText1_);
    AddCondition(list, AItem, second, value2_, valueText2_);
  } else {
    AddCondition(nullptr, AItem, first, value1_, valueText1_);
  }
}

// ---------------------------------------------------------------------------
// Showing

bool NeedsFilterBuilder(TkxFilterCriteria* ACriteria) { return IsComplexFilter(ACriteria); }

bool RunCustomFilterDialog(TkxFilterCriteria* ACriteria, TObject* AItem,
                           TkxCustomEditProperties* AProperties, TkxLookAndFeel* ALookAndFeel,
                           TkxValueTypeClass AValueType, const AnsiString& ACaption) {
  TkxFilterEditsController* registry = GetFilterAdapterRegistry();
  TkxCustomFilterEditHelperClass adapter =
      registry && AProperties ? registry->Find(AProperties->ClassType()) : nullptr;
  // Returns before a form is made; false tells the caller that the criteria did not change.
  if (!adapter || !ACriteria) return false;
  auto* dialog = Create<TkxFilterDialog>(Application);
  // Frees the form on each way out, also when Init or ApplyChanges throws. ApplyChanges reads the
  // form's lists, so it has to run before this.
  TkxFinally free([dialog] { dialog->Free(); });
  dialog->Init(ACriteria, AItem, adapter, AProperties, ALookAndFeel, AValueType, ACaption);
  if (dialog->ShowModal() != mrOk) return false;
  dialog->ApplyChanges(AItem);
  return true;
}

KL_CLASS_IMPL(TkxFilterDialog)

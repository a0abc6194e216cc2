// The custom filter dialog: one grid item filtered by one condition or by
// two joined with AND or OR, each value typed in an editor of the item's own
// kind (made by the filter value adapter of the item's editor properties).
// A filter that this dialog cannot show opens the filter builder instead.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "StartupTable.h"
#include "StdCtrls.h"
#include "kxButtons.h"
#include "kxComboBox.h"
#include "kxFilter.h"
#include "kxFilterValueContainer.h"
#include "kxRadioGroup.h"

class TkxLookAndFeel;

class TkxFilterDialog : public TForm {
  KL_CLASS_EXTERN(TkxFilterDialog, TForm)
 public:
  explicit TkxFilterDialog(TComponent* AOwner);

  TLabel* lblTitle = nullptr;
  TLabel* lblColumnCaption = nullptr;
  TBevel* bvlLine = nullptr;
  TkxComboBox* cbOperator1 = nullptr;
  TLabel* lblEdit1PlaceHolder = nullptr;
  TkxRadioButton* rbAnd = nullptr;
  TkxRadioButton* rbOr = nullptr;
  TkxComboBox* cbOperator2 = nullptr;
  TLabel* lblEdit2PlaceHolder = nullptr;
  TLabel* lblSingle = nullptr;
  TLabel* lblSeries = nullptr;
  TkxButton* btnOK = nullptr;
  TkxButton* btnCancel = nullptr;

  // Fills the form for AItem's conditions in ACriteria: operator lists,
  // value editors, the item's present conditions and the look and feel.
  void Init(TkxFilterCriteria* ACriteria, TObject* AItem, TkxCustomFilterEditHelperClass AAdapter,
            TkxCustomEditProperties* AProperties, TkxLookAndFeel* ALookAndFeel,
            TkxValueTypeClass AValueType, const AnsiString& ACaption);
  // Replaces AItem's conditions by what the form shows (after OK).
  void ApplyChanges(TObject* AItem);

  TkxFilterCriteria* Criteria() const { return criteria_; }
  TkxCustomEdit* ValueEdit1() const { return valueEdit1_; }
  TkxCustomEdit* ValueEdit2() const { return valueEdit2_; }
  const Variant& Value1() const { return value1_; }
  const Variant& Value2() const { return value2_; }
  const AnsiString& ValueText1() const { return valueText1_; }
  const AnsiString& ValueText2() const { return valueText2_; }
  TkxFilterConditionOperators SupportedOperators() const { return supportedOperators_; }
  // The owner window chosen when the form was made (nil: the application's).
  HWND DialogParentWindow() const { return parentWindow_; }
  // The code a list selects: 0 for none and for the second list's empty entry.
  static TkxFilterConditionOperator SelectedOperator(TkxComboBox* AList);

  void cbOperator1Click(TObject* Sender);
  void cbOperator2PropertiesChange(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  void FillOperators(TkxComboBox* AList, bool AWithEmptyEntry);
  TkxCustomEdit* MakeValueEditor(TLabel* APlaceHolder, TWinControl* APrevious);
  // Shows a condition of the criteria in a list and its editor.
  void ShowCondition(TkxFilterCriteriaItem* ACondition, TkxComboBox* AList, TkxCustomEdit* AEdit);
  // Wildcards are typed only for like and not like; other operators lose them.
  void ApplyWildcardRule(TkxComboBox* AList, TkxCustomEdit* AEdit);
  void UpdateWildcardLabels();
  void AddCondition(TkxFilterCriteriaItemList* AList, TObject* AItem,
                    TkxFilterConditionOperator AOperator, Variant AValue, AnsiString AText);

  TkxFilterCriteria* criteria_ = nullptr;
  AnsiString valueText1_;
  AnsiString valueText2_;
  TkxCustomEdit* valueEdit1_ = nullptr;
  TkxCustomEdit* valueEdit2_ = nullptr;
  TkxCustomFilterEditHelperClass adapter_ = nullptr;
  TkxCustomEditProperties* properties_ = nullptr;
  TkxFilterConditionOperators supportedOperators_;
  Variant value1_;
  Variant value2_;
  TkxValueTypeClass valueType_ = nullptr;
  HWND parentWindow_ = nullptr;
};

// The dialog for AItem (the criteria's item link) of an item with
// AProperties, AValueType and ACaption; true when the user confirmed and the
// criteria changed. Items whose editor kind has no filter value adapter get
// no dialog.
bool RunCustomFilterDialog(TkxFilterCriteria* ACriteria, TObject* AItem,
                           TkxCustomEditProperties* AProperties, TkxLookAndFeel* ALookAndFeel,
                           TkxValueTypeClass AValueType, const AnsiString& ACaption);
// True when ACriteria cannot be shown as one item's conditions in the
// dialog: its root does not join with AND, or an entry is neither a simple
// condition nor a pair of them on one item, or names an item named before.
bool NeedsFilterBuilder(TkxFilterCriteria* ACriteria);

// Makes the dialog the one a grid view opens for one item's conditions.
extern const TUnitEntry kxFilterDialogUnit;

// The rows of the filter builder: a group row for every list of a criteria
// (its Boolean operator and its child rows), a condition row for every
// condition (item, operator and value cells). The rows know an item by its
// position in the control's link and the item object the link reports there,
// never through the item itself.
#pragma once

#include <vector>

#include "kxButtons.h"
#include "kxFilterControl.h"

class TkxCustomEditData;
class TkxCustomEditViewInfo;
class TkxConditionViewInfo;

// The criteria kind a condition code writes (is blank and is not blank write
// equal and not equal with a Null value).
TkxFilterOperatorKind GetConditionOperatorKind(TkxFilterConditionOperator AOperator);
// The condition code of a criteria kind, before the Null rule.
TkxFilterConditionOperator GetConditionOperatorByKind(TkxFilterOperatorKind AKind);
// "AND", "OR", "NOT AND", "NOT OR" for the Boolean operators 0 to 3.
AnsiString GetFilterBoolOperatorText(int ABoolOperator);
// Whether a condition of the code shows value cells (copNone does).
bool ConditionOperatorHasValues(TkxFilterConditionOperator AOperator);

class TkxCustomRowViewInfo : public TObject {
  KL_CLASS_EXTERN(TkxCustomRowViewInfo, TObject)
 public:
  // Appends the row to AParent's rows.
  TkxCustomRowViewInfo(TkxCustomFilterControl* AControl, TkxCustomFilterCriteriaItem* AEntry,
                       TkxGroupViewInfo* AParent);
  // Leaves the parent's rows.
  ~TkxCustomRowViewInfo() override;

  // The row's width in pixels.
  virtual int GetWidth();
  // Places the row's button (and, in descendants, its elements) in ARect.
  virtual void Calculate(const TRect& ARect);
  // The element under P (the row button here).
  virtual void GetHitTest(const TPoint& P, TkxFilterControlHitInfo& AHitInfo);
  virtual bool IsValid() { return true; }

  // True for the root and for the last row of its parent.
  bool IsLastChild();
  bool IsGroup();
  // The row itself when it is a group, else its parent.
  TkxGroupViewInfo* Group();

  AnsiString ButtonCaption;
  TRect ButtonRect;
  TkxButtonState ButtonState = kxbsNormal;
  TkxCustomFilterControl* Control;
  // The criteria entry the row was built from (nil for new rows); kept for reference only.
  TkxCustomFilterCriteriaItem* Entry;
  TkxGroupViewInfo* Parent;
  int Indent = 0;
  int Level = 0;
  TRect RowRect;
};

class TkxGroupViewInfo : public TkxCustomRowViewInfo {
  KL_CLASS_EXTERN(TkxGroupViewInfo, TkxCustomRowViewInfo)
 public:
  TkxGroupViewInfo(TkxCustomFilterControl* AControl, TkxCustomFilterCriteriaItem* AEntry,
                   TkxGroupViewInfo* AParent);
  // Destroys the child rows first.
  ~TkxGroupViewInfo() override;

  int GetWidth() override;
  void Calculate(const TRect& ARect) override;
  void GetHitTest(const TPoint& P, TkxFilterControlHitInfo& AHitInfo) override;

  void ClearRows();
  int RowCount() const { return static_cast<int>(Rows.size()); }

  int BoolOperator = fboAnd;
  AnsiString BoolOperatorText;
  TRect BoolOperatorRect;
  AnsiString Caption;
  TRect CaptionRect;
  std::vector<TkxCustomRowViewInfo*> Rows;
};

// One value cell.
class TkxValueInfo : public TObject {
  KL_CLASS_EXTERN(TkxValueInfo, TObject)
 public:
  TkxValueInfo() = default;
  ~TkxValueInfo() override;
  // Frees the view info it held.
  void SetValueViewInfo(TkxCustomEditViewInfo* AViewInfo);
  TkxCustomEditViewInfo* ValueViewInfo() const { return valueViewInfo_; }

  Variant Value = Null();
  AnsiString ValueText;
  TRect ValueRect;

 private:
  TkxCustomEditViewInfo* valueViewInfo_ = nullptr;
};

// The value cells of a condition.
class TkxValuesViewInfo : public TObject {
  KL_CLASS_EXTERN(TkxValuesViewInfo, TObject)
 public:
  explicit TkxValuesViewInfo(TkxConditionViewInfo* ACondition) : Condition(ACondition) {}
  ~TkxValuesViewInfo() override { ClearValues(); }

  // The "+" button or the cell under P.
  virtual void GetHitTest(const TPoint& P, TkxFilterControlHitInfo& AHitInfo);
  // Places the cells after the operator and draws their values into view infos.
  void Calculate();
  // From the operator's right edge to the last cell's (or the "+" button's).
  int GetWidth();

  // A Null cell with a view info of the condition's editor properties.
  TkxValueInfo* AddValue();
  // Ignored out of range.
  void RemoveValue(int AIndex);
  void ClearValues();
  int Count() const { return static_cast<int>(values_.size()); }
  TkxValueInfo* Values(int AIndex) const { return values_.at(AIndex); }

  TRect AddButtonRect;
  TkxButtonState AddButtonState = kxbsNormal;
  TkxConditionViewInfo* Condition;
  // The criteria word "and" for between, ", " for the lists.
  AnsiString Separator;

 private:
  std::vector<TkxValueInfo*> values_;
};

class TkxConditionViewInfo : public TkxCustomRowViewInfo {
  KL_CLASS_EXTERN(TkxConditionViewInfo, TkxCustomRowViewInfo)
 public:
  // A criteria condition (AEntry) gives the row its item, operator and
  // values; a new row (nil) takes the link's first item and its default
  // operator.
  TkxConditionViewInfo(TkxCustomFilterControl* AControl, TkxCustomFilterCriteriaItem* AEntry,
                       TkxGroupViewInfo* AParent);
  // Takes the entry's item, operator and values, or the first item's defaults.
  void AfterConstruction() override;
  ~TkxConditionViewInfo() override;

  bool IsValid() override { return !ItemText.empty() && !OperatorText.empty(); }
  int GetWidth() override;
  void Calculate(const TRect& ARect) override;
  void GetHitTest(const TPoint& P, TkxFilterControlHitInfo& AHitInfo) override;
  virtual bool HasValues() { return ConditionOperatorHasValues(Operator); }
  // The adapter, editor properties, operators and value type of the item.
  virtual void UpdateEditorProperties();

  // The link's properties of the item, else the control's default properties.
  TkxCustomEditProperties* GetItemProperties();
  // The first link position whose item is ItemLink; -1 when none.
  int FindItemIndex();
  // Another item (a negative index means the first): its texts, editor,
  // default operator and fresh values.
  void SetItemIndex(int AIndex);
  // Another operator, its text and the cells it keeps (KeepValues) or new ones.
  void SetOperator(TkxFilterConditionOperator AOperator, bool AKeepValues);
  // The cells the operator needs, keeping what fits when AKeepValues.
  void ResetValues(bool AKeepValues);
  // The condition as criteria writes it into AList.
  void AddToCriteria(TkxFilterCriteria* ACriteria, TkxFilterCriteriaItemList* AList);

  TkxFilterConditionOperator Operator = copNone;
  TRect OperatorRect;
  AnsiString OperatorText;
  int ItemIndex = -1;
  TObject* ItemLink = nullptr;
  TRect ItemRect;
  AnsiString ItemText;
  TkxCustomFilterEditHelperClass EditorHelper = nullptr;
  TkxCustomEditProperties* EditorProperties = nullptr;
  TkxFilterConditionOperators SupportedOperators;
  TkxValueTypeClass ValueType = nullptr;
  TkxValuesViewInfo* Values = nullptr;
  TkxCustomEditData* EditData = nullptr;

 private:
  void InitFromEntry(TkxFilterCriteriaItem* AEntry);
  void UpdateOperatorText();
};

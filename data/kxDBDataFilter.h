// The filter of a dataset-bound controller: its null tests take the SQL form
// for query datasets, and it can filter the dataset itself (writing the
// dataset's Filter, FilterOptions and Filtered) instead of the controller's
// records.
#pragma once

#include "DB.h"
#include "kxDBAdapters.h"
#include "kxDataFilterCriteria.h"

// What a dataset-bound controller tells its filter about its dataset.
class IkxDBFilterDataSetSource {
 public:
  // The controller's dataset, or nil.
  virtual TDataSet* GetFilterDataSet() = 0;
  // Whether the provider refreshes only changed records (then the dataset
  // is not filtered).
  virtual bool IsSmartRefresh() = 0;

 protected:
  ~IkxDBFilterDataSetSource() = default;
};

class TkxDBDataFilterCriteria;

using TkxDBDataFilterBeforeChangeEvent = TEvent<void(
    TkxDBDataFilterCriteria* Sender, TDataSet* ADataSet, const AnsiString& AFilterText)>;
using TkxDBDataFilterFormatFilterTextValueEvent =
    TEvent<void(TkxDBDataFilterCriteria* Sender, const Variant& AValue, AnsiString& ADisplayValue)>;

class TkxDBDataFilterCriteriaItem : public TkxDataFilterCriteriaItem {
  KL_CLASS_EXTERN(TkxDBDataFilterCriteriaItem, TkxDataFilterCriteriaItem)
 public:
  using TkxDataFilterCriteriaItem::TkxDataFilterCriteriaItem;
  // The base class, then the operator adapter of the controller's dataset.
  TkxFilterOperatorClass GetFilterOperatorClass() override;
};

class TkxDBDataFilterCriteria : public TkxDataFilterCriteria {
  KL_CLASS_META_EXTERN(TkxDBDataFilterCriteria, TkxDataFilterCriteria, TkxDataFilterCriteriaMeta)
  KL_PUBLISHED()
 public:
  explicit TkxDBDataFilterCriteria(TkxCustomDataController* ADataController)
      : TkxDataFilterCriteria(ADataController) {}

  void Assign(TPersistent* Source) override;
  void AssignEvents(TPersistent* Source) override;
  void DoChanged() override;
  void FormatFilterTextValue(TkxFilterCriteriaItem* AItem, const Variant& AValue,
                             AnsiString& AText) override;
  TkxFilterCriteriaItemClass GetItemClass() override;
  // Only when the dataset is not filtered instead and no handler sees the changes.
  bool IsFiltering() override;
  void RestoreDefaults() override;

  // The controller's dataset (nil when the controller has none).
  TDataSet* DataSet();
  // AutoDataSetFilter on and the provider not in smart-refresh mode.
  bool IsDataSetFilter();

  bool AutoDataSetFilter() const { return autoDataSetFilter_; }
  void SetAutoDataSetFilter(bool Value);
  bool IgnoreOrigin() const { return ignoreOrigin_; }
  void SetIgnoreOrigin(bool Value);

  TkxDBDataFilterBeforeChangeEvent OnBeforeChange;
  TkxDBDataFilterFormatFilterTextValueEvent OnFormatFilterTextValue;

 private:
  IkxDBFilterDataSetSource* Source();

  bool autoDataSetFilter_ = false;
  bool ignoreOrigin_ = true;
};

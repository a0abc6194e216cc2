// A summary item of a dataset-bound controller: it names its dataset field by
// field name, through a private data field the controller binds.
#pragma once

#include "kxDataSummary.h"

// How a dataset-bound controller binds the private field of a summary item.
class IkxDBSummaryFieldSource {
 public:
  // A new data field of the controller bound to the dataset field AFieldName.
  virtual TkxCustomDataField* CreateSummaryField(const AnsiString& AFieldName) = 0;
  // Binds an existing one to another dataset field.
  virtual void UpdateSummaryField(TkxCustomDataField* AField, const AnsiString& AFieldName) = 0;

 protected:
  ~IkxDBSummaryFieldSource() = default;
};

class TkxDBDataController;

class TkxDBDataSummaryItem : public TkxDataSummaryItem {
  KL_CLASS_META_EXTERN(TkxDBDataSummaryItem, TkxDataSummaryItem, TPublishedMeta<TCollectionItemMeta>)
  KL_PUBLISHED()
 public:
  using TkxDataSummaryItem::TkxDataSummaryItem;
  ~TkxDBDataSummaryItem() override;
  void Assign(TPersistent* Source) override;
  // The private field while FieldName is set, else the linked item's.
  TkxCustomDataField* GetDataField() override;
  void DataFieldRemoved(TkxCustomDataField* AField) override;
  // The owning controller as the dataset-bound controller it is (nil for an
  // item that is not owned by one).
  TkxDBDataController* GetDBDataController();

  AnsiString FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& Value);
  TkxCustomDataField* PrivateField() const { return dataField_; }

 private:
  AnsiString fieldName_;
  TkxCustomDataField* dataField_ = nullptr;
};

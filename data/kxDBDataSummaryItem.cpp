/*
 * Lets a summary item read its values from a dataset field chosen by name. Setting the name has
 * the controller create or rebind a private data field, which the item owns and frees when the
 * name is cleared or the item is destroyed. DataFieldRemoved drops the pointer when that field
 * goes away by another route.
 */
#include "kxDBDataSummaryItem.h"

#include "kxDBDataController.h"
#include "kxDataController.h"
#include "kxFinally.h"

TkxDBDataSummaryItem::~TkxDBDataSummaryItem() {
  TkxCustomDataField* field = dataField_;
  // Cleared before the free, so a DataFieldRemoved call made during it finds no pointer to match.
  dataField_ = nullptr;
  if (field) field->Free();
}

TkxCustomDataField* TkxDBDataSummaryItem::GetDataField() {
  // A name alone is not enough: until a private field exists, the base item's field is used.
  if (!fieldName_.empty() && dataField_) return dataField_;
  return TkxDataSummaryItem::GetDataField();
}

TkxDBDataController* TkxDBDataSummaryItem::GetDBDataController() {
  TkxCustomDataController* dc = GetDataController();
  return Is<TkxDBDataController>(dc) ? static_cast<TkxDBDataController*>(dc) : nullptr;
}

void TkxDBDataSummaryItem::DataFieldRemoved(TkxCustomDataField* AField) {
  if (dataField_ == AField) dataField_ = nullptr;
}

void TkxDBDataSummaryItem::SetFieldName(const AnsiString& Value) {
  if (fieldName_ == Value) return;
  fieldName_ = Value;
  TkxCustomDataController* dc = GetDataController();
  if (fieldName_.empty()) {
    TkxCustomDataField* field = dataField_;
    dataField_ = nullptr;
    if (field) field->Free();
    dc->Changed(dccData);
  } else if (auto* source = dynamic_cast<IkxDBSummaryFieldSource*>(dc)) {
    // Renaming keeps the same field object and only binds it anew.
    if (dataField_)
      source->UpdateSummaryField(dataField_, fieldName_);
    else
      dataField_ = source->CreateSummaryField(fieldName_);
  }
  Changed(true);
}

void TkxDBDataSummaryItem::Assign(TPersistent* Source) {
  if (auto* source =
          Is<TkxDBDataSummaryItem>(Source) ? static_cast<TkxDBDataSummaryItem*>(Source) : nullptr) {
    TCollection* collection = Collection();
    if (collection) collection->BeginUpdate();
    TkxFinally end([collection] {
      if (collection) collection->EndUpdate();
    });
    TkxDataSummaryItem::Assign(Source);
    // Goes through the setter so that this item gets a private field of its own instead of sharing
    // the source's.
    SetFieldName(source->fieldName_);
    return;
  }
  TkxDataSummaryItem::Assign(Source);
}

const TPropTable& TkxDBDataSummaryItem::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxDBDataSummaryItem::FieldName, &TkxDBDataSummaryItem::SetFieldName>("FieldName"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxDBDataSummaryItem)

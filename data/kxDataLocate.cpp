/*
 * Finds records of a controller that match given values, and supplies readers that deliver such
 * values. A locate object loads the values into an internal record of the controller's storage
 * through ReadData; FindRecordIndex then searches for a record that agrees with it, and answers -1
 * while nothing has been read. The key variant matches on the key fields, the group variant on the
 * grouping fields down to a chosen level. The readers take values from a list filled by SetValue
 * or from a record of a controller.
 */
#include "kxDataLocate.h"

#include <algorithm>

#include "kxDataController.h"
#include "kxFinally.h"

namespace {

// Gives nullptr both for a null definition and for one whose link object is not a data field, so
// callers have a single case to test.
TkxCustomDataField* FieldOfDef(TkxValueDef* AValueDef) {
  TObject* link = AValueDef ? AValueDef->GetLinkObject() : nullptr;
  return Is<TkxCustomDataField>(link) ? static_cast<TkxCustomDataField*>(link) : nullptr;
}

}  // namespace

bool IsInternalFieldValueDef(TkxValueDef* AValueDef) {
  TkxCustomDataField* field = FieldOfDef(AValueDef);
  return field && field->IsValueDefInternal();
}

// ---------------------------------------------------------------------------
// Locate objects

TkxDataControllerLocateObject::TkxDataControllerLocateObject(
    TkxCustomDataController* ADataController)
    : dataController_(ADataController), controllerAlive_(ADataController) {}

TkxDataControllerLocateObject::~TkxDataControllerLocateObject() { ReleaseRecord(); }

void TkxDataControllerLocateObject::ReadData(TkxValueDefReader* AReader) {
  // An index of 0 stands for no record; the internal record is added on the first read and reused
  // by later ones.
  if (recordIndex_ == 0) recordIndex_ = dataController_->DataStorage()->AddInternalRecord();
  dataController_->DataStorage()->ReadRecord(recordIndex_, AReader, true);
}

void TkxDataControllerLocateObject::ReleaseRecord() {
  if (recordIndex_ == 0) return;
  int record = recordIndex_;
  // Cleared before the deletion, so a repeated call does nothing.
  recordIndex_ = 0;
  // The locate object may outlive the controller, and then there is no storage left to delete
  // from.
  if (controllerAlive_) dataController_->DataStorage()->DeleteInternalRecord(record);
}

int TkxDataControllerKeyLocateObject::FindRecordIndex() {
  if (RecordIndex() == 0) return -1;
  return DataController()->FindRecordIndexByFieldValues(RecordIndex(), keyFields_);
}

TkxDataControllerGroupLocateObject::TkxDataControllerGroupLocateObject(
    TkxCustomDataController* ADataController)
    : TkxDataControllerLocateObject(ADataController) {
  for (int level = 0; level < ADataController->GetGroupingItemCount(); ++level) {
    TkxCustomDataField* field =
        ADataController->GetItemField(ADataController->GetGroupingItemIndex(level));
    groupingFields_.push_back(field);
    // One level sorted by display text is enough to turn off the sorted search for every level.
    if (ADataController->IsFieldSortByDisplayText(field)) findGroupRecordEnabled_ = false;
  }
  SetLevel(0);
}

void TkxDataControllerGroupLocateObject::SetLevel(int Value) {
  level_ = Value;
  // With three groupings, level 1 takes the first two fields, level 5 is cut to all three and
  // level -1 leaves none.
  int count = std::clamp(Value + 1, 0, static_cast<int>(groupingFields_.size()));
  matchedFields_.assign(groupingFields_.begin(), groupingFields_.begin() + count);
}

int TkxDataControllerGroupLocateObject::FindRecordIndex() {
  if (RecordIndex() == 0) return -1;
  TkxCustomDataController* dc = DataController();
  if (findGroupRecordEnabled_) return dc->FindSortedRecordIndex(RecordIndex(), level_ + 1);
  dc->SetGroupLocating(true);
  // Clears the flag when the function is left, also by an exception.
  TkxFinally done(WhileAlive(dc, [dc] { dc->SetGroupLocating(false); }));
  return dc->FindRecordIndexByFieldValues(RecordIndex(), matchedFields_);
}

// ---------------------------------------------------------------------------
// Value readers

TkxValueDefUnboundReader::~TkxValueDefUnboundReader() { Clear(); }

// valueDefs_ and values_ run in parallel: a definition and its value share the same position.
// Setting a known definition again overwrites its value.
void TkxValueDefUnboundReader::SetValue(TkxValueDef* AValueDef, const Variant& AValue) {
  auto it = std::find(valueDefs_.begin(), valueDefs_.end(), AValueDef);
  if (it == valueDefs_.end()) {
    valueDefs_.push_back(AValueDef);
    values_.push_back(nullptr);
    // push_back may move the elements, so the iterator is taken anew.
    it = valueDefs_.end() - 1;
  }
  Variant*& slot = values_[it - valueDefs_.begin()];
  if (slot)
    *slot = AValue;
  else
    slot = new Variant(AValue);
}

Variant TkxValueDefUnboundReader::GetValue(TkxValueDef* AValueDef) {
  // An internal definition is looked up under the one it shadows.
  if (Is<TkxInternalValueDef>(AValueDef))
    AValueDef = static_cast<TkxInternalValueDef*>(AValueDef)->ShadowedDef();
  auto it = std::find(valueDefs_.begin(), valueDefs_.end(), AValueDef);
  if (it == valueDefs_.end()) return Null();
  Variant* slot = values_[it - valueDefs_.begin()];
  return slot ? *slot : Null();
}

// Frees the values but keeps the definitions and their empty slots, so GetValue answers Null until
// SetValue fills a slot again.
void TkxValueDefUnboundReader::Clear() {
  for (Variant*& slot : values_) {
    delete slot;
    slot = nullptr;
  }
}

bool TkxValueDefUnboundReader::IsInternalValueDef(TkxValueDef* AValueDef) {
  return IsInternalFieldValueDef(AValueDef);
}

Variant TkxValueDefRecordReader::GetValue(TkxValueDef* AValueDef) {
  TkxCustomDataField* field = FieldOfDef(AValueDef);
  if (!field) return Null();
  return dataController_->GetRecordValue(recordIndex_, field);
}

AnsiString TkxValueDefRecordReader::GetDisplayText(TkxValueDef* AValueDef) {
  TkxCustomDataField* field = FieldOfDef(AValueDef);
  // Internal fields yield an empty text here, although GetValue still reads their values.
  if (!field || field->IsInternal()) return AnsiString();
  return dataController_->GetRecordDisplayText(recordIndex_, field);
}

bool TkxValueDefRecordReader::IsInternalValueDef(TkxValueDef* AValueDef) {
  return IsInternalFieldValueDef(AValueDef);
}

KL_CLASS_IMPL(TkxDataControllerLocateObject)
KL_CLASS_IMPL(TkxDataControllerKeyLocateObject)
KL_CLASS_IMPL(TkxDataControllerGroupLocateObject)
KL_CLASS_IMPL(TkxValueDefUnboundReader)
KL_CLASS_IMPL(TkxValueDefRecordReader)

// Finding records by loose values and filling records from other sources:
// the locate objects search the controller for the values held in one of its
// internal records; the value readers fill a record from loose values or
// from another record of the controller.
#pragma once

#include <vector>

#include "kxDataStorage.h"

class TkxCustomDataController;
class TkxCustomDataField;

// Finds a record by the values read into an internal record of the controller.
class TkxDataControllerLocateObject : public TObject {
  KL_CLASS_EXTERN(TkxDataControllerLocateObject, TObject)
 public:
  explicit TkxDataControllerLocateObject(TkxCustomDataController* ADataController);
  ~TkxDataControllerLocateObject() override;
  // Fills the internal record from AReader (allocated on first use),
  // leaving internal fields alone.
  void ReadData(TkxValueDefReader* AReader);
  // Deletes the internal record, if any; nothing once the controller is
  // gone, the record went with its storage.
  virtual void ReleaseRecord();
  // The record whose values match, or -1; -1 also when a compare handler
  // freed the controller (its caller then finds the controller gone).
  virtual int FindRecordIndex() = 0;
  TkxCustomDataController* DataController() const { return dataController_; }
  // The internal record (negative), 0 when none yet.
  int RecordIndex() const { return recordIndex_; }

 private:
  TkxCustomDataController* dataController_;
  TLiveToken controllerAlive_;
  int recordIndex_ = 0;
};

// Matches the values of a list of key fields.
class TkxDataControllerKeyLocateObject : public TkxDataControllerLocateObject {
  KL_CLASS_EXTERN(TkxDataControllerKeyLocateObject, TkxDataControllerLocateObject)
 public:
  using TkxDataControllerLocateObject::TkxDataControllerLocateObject;
  int FindRecordIndex() override;
  std::vector<TkxCustomDataField*>& KeyFields() { return keyFields_; }

 private:
  std::vector<TkxCustomDataField*> keyFields_;
};

// Matches the grouping values of the first Level + 1 grouping levels.
class TkxDataControllerGroupLocateObject : public TkxDataControllerLocateObject {
  KL_CLASS_EXTERN(TkxDataControllerGroupLocateObject, TkxDataControllerLocateObject)
 public:
  explicit TkxDataControllerGroupLocateObject(TkxCustomDataController* ADataController);
  int FindRecordIndex() override;
  int Level() const { return level_; }
  void SetLevel(int Value);
  // False when some grouping field sorts by display text: the sorted records
  // cannot be searched by value then.
  bool FindGroupRecordEnabled() const { return findGroupRecordEnabled_; }
  const std::vector<TkxCustomDataField*>& GroupingFields() const { return groupingFields_; }
  const std::vector<TkxCustomDataField*>& MatchedFields() const { return matchedFields_; }

 private:
  std::vector<TkxCustomDataField*> groupingFields_;
  std::vector<TkxCustomDataField*> matchedFields_;
  int level_ = 0;
  bool findGroupRecordEnabled_ = true;
};

// Loose values, one per value definition.
class TkxValueDefUnboundReader : public TkxValueDefReader {
  KL_CLASS_EXTERN(TkxValueDefUnboundReader, TkxValueDefReader)
 public:
  ~TkxValueDefUnboundReader() override;
  // Stores a copy of AValue for AValueDef.
  void SetValue(TkxValueDef* AValueDef, const Variant& AValue);
  // The stored value (an internal definition reads its shadowed one's), Null when none.
  Variant GetValue(TkxValueDef* AValueDef) override;
  // Disposes the values; the definitions stay known.
  void Clear();
  bool IsInternalValueDef(TkxValueDef* AValueDef) override;

 private:
  std::vector<TkxValueDef*> valueDefs_;
  std::vector<Variant*> values_;
};

// The values of one record of the controller.
class TkxValueDefRecordReader : public TkxValueDefReader {
  KL_CLASS_EXTERN(TkxValueDefRecordReader, TkxValueDefReader)
 public:
  TkxValueDefRecordReader(TkxCustomDataController* ADataController, int ARecordIndex)
      : dataController_(ADataController), recordIndex_(ARecordIndex) {}
  Variant GetValue(TkxValueDef* AValueDef) override;
  // Empty for an internal field.
  AnsiString GetDisplayText(TkxValueDef* AValueDef) override;
  bool IsInternalValueDef(TkxValueDef* AValueDef) override;

 private:
  TkxCustomDataController* dataController_;
  int recordIndex_;
};

// Whether a definition's link is a data field marked internal.
bool IsInternalFieldValueDef(TkxValueDef* AValueDef);

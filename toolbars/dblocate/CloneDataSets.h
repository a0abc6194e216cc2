// Datasets that open a second engine cursor on the records another dataset
// has open: a clone of the source's cursor on the same connection, with a
// position of its own.
#pragma once

#include "Bde.h"
#include "DBTables.h"

// What both clone classes share; Base is the dataset class they derive from.
template <class Base>
class TCloneDataSet : public Base {
 public:
  explicit TCloneDataSet(TComponent* AOwner) : Base(AOwner) {}

  // The cursor the next opening clones (nil: the dataset cannot open).
  hOdaCur SourceHandle() const { return sourceHandle_; }
  bool ReadOnly() const { return readOnly_; }
  // Only while closed: an open clone's cursor was made for the old setting.
  void SetReadOnly(bool Value) {
    if (Value == readOnly_) return;
    if (this->Active()) DatabaseError(SDataSetOpen, this);
    readOnly_ = Value;
  }
  // Closes, takes the cursor to clone and opens again when it is set.
  void OpenOnCursor(hOdaCur Source) {
    this->Close();
    sourceHandle_ = Source;
    if (sourceHandle_) this->Open();
  }

 protected:
  hOdaCur CreateCursor(TDatabase* Database) override {
    (void)Database;
    if (!sourceHandle_) DatabaseError("No cursor to open the clone on", this);
    hOdaCur cursor = nullptr;
    this->Check(Bde::OdaCloneCursor(sourceHandle_, readOnly_ ? 1 : 0, &cursor));
    return cursor;
  }
  bool GetCanModify() const override { return !readOnly_ && Base::GetCanModify(); }

  // The settings of every dataset kind; a table adds its own.
  void CopyDataSetSettings(TEngineDataSet* Source, bool Reset) {
    this->SetDatabaseName(Source->DatabaseName());
    OpenOnCursor(Source->Handle());
    this->SetFilter(Source->Filter());
    this->OnFilterRecord = Source->OnFilterRecord;
    this->SetFiltered(Reset ? false : Source->Filtered());
    if (Reset && this->Active()) this->First();
  }

 private:
  hOdaCur sourceHandle_ = nullptr;
  bool readOnly_ = false;
};

class TCloneDbDataset : public TCloneDataSet<TEngineDataSet> {
  KL_CLASS_EXTERN(TCloneDbDataset, TEngineDataSet)
 public:
  explicit TCloneDbDataset(TComponent* AOwner) : TCloneDataSet<TEngineDataSet>(AOwner) {}
  // The source's database, cursor and filter; with Reset unfiltered and on
  // the first record.
  void CopyCloneSettings(TEngineDataSet* Source, bool Reset);
};

class TCloneTable : public TCloneDataSet<TTable> {
  KL_CLASS_EXTERN(TCloneTable, TTable)
 public:
  explicit TCloneTable(TComponent* AOwner) : TCloneDataSet<TTable>(AOwner) {}
  // As for any clone, and the table's name; unless Reset its index too.
  // With Reset the index is cleared and the clone is on its first record.
  void CopyCloneSettings(TTable* Source, bool Reset);

 protected:
  // In the source's order the source's cursor is cloned; in another order
  // (an index of the clone's own) a second cursor of the table is opened on
  // the same connection and put on the source's record.
  hOdaCur CreateCursor(TDatabase* Database) override;

 private:
  AnsiString sourceOrder_;  // the source's index when the settings were copied
};

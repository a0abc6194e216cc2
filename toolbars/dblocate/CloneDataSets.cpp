/*
 * Sets up a clone from its source and decides which engine cursor backs it. Copying the settings
 * records the source's order as text. A later opening compares the clone's own order with that
 * text, then either clones the source's cursor or opens an ordered one of the table.
 */
#include "CloneDataSets.h"

namespace {

// The order a table's records follow, as a text that tells two orders apart.
AnsiString CloneOrderOf(const TTable* Table) {
  return Table->IndexName().empty() ? "fields:" + Table->IndexFieldNames()
                                    : "index:" + Table->IndexName();
}

}  // namespace

void TCloneDbDataset::CopyCloneSettings(TEngineDataSet* Source, bool Reset) {
  Close();
  CopyDataSetSettings(Source, Reset);
}

void TCloneTable::CopyCloneSettings(TTable* Source, bool Reset) {
  Close();
  SetTableName(Source->TableName());
  sourceOrder_ = CloneOrderOf(Source);
  if (Reset) {
    SetIndexName("");
  } else if (!Source->IndexName().empty()) {
    SetIndexName(Source->IndexName());
  } else {
    SetIndexFieldNames(Source->IndexFieldNames());
  }
  CopyDataSetSettings(Source, Reset);
  if (Reset && Active()) CancelRange();
}

hOdaCur TCloneTable::CreateCursor(TDatabase* Database) {
  if (CloneOrderOf(this) == sourceOrder_ || IndexFields().empty() || !SourceHandle())
    return TCloneDataSet<TTable>::CreateCursor(Database);
  hOdaCur ordered = TTable::CreateCursor(Database);
  // The source's record, where the source has one.
  Bde::OdaSetToCursor(ordered, SourceHandle());
  if (!ReadOnly()) return ordered;
  hOdaCur clone = nullptr;
  OdaResult rc = Bde::OdaCloneCursor(ordered, 1, &clone);
  // The ordered cursor is closed before the result is checked, so a failed clone raises without
  // leaving that cursor open.
  Bde::OdaCloseCursor(ordered);
  Check(rc);
  return clone;
}

KL_CLASS_IMPL(TCloneDbDataset)
KL_CLASS_IMPL(TCloneTable)

/*
 * Searches engine datasets for a lookup value through an index key or a filtered clone. Both
 * searches may work on a read-only second cursor, so the visible dataset stays put until a match
 * is known; then its engine cursor is set to the clone's record and CursorPosChanged tells it so.
 * SetLookup has to come first, as the searches use the lookup field without testing it.
 */
#include "DBLocate.h"

#include "Bde.h"
#include "CloneDataSets.h"
#include "FieldNative.h"

void TDBLocate::PrepareLookup() {
  native_.clear();
  TFieldType type = lookupField_->DataType();
  if (type == ftDate || type == ftTime || type == ftDateTime) return;
  native_ = FieldTextToNative(GetUserDefaultLCID(), type, lookupField_->Size(), lookupValue_,
                              lookupField_->FieldName());
}

bool TDBLocate::KeySearchUsable() {
  auto* table = Is<TTable>(dataSet_) ? static_cast<TTable*>(dataSet_) : nullptr;
  if (!table || !lookupField_) return false;
  // The engine's databases are desktop files, never SQL servers: switching
  // the index costs nothing there.
  const bool sqlBased = false;
  // A partial match needs a string field because key order must agree with text order: on
  // integers, the nearest key to 12 may be 13 while 120 is the text match.
  bool usable =
      (table->GetIsIndexField(lookupField_) || (indexSwitch_ && (caseSensitive_ || !sqlBased))) &&
      (lookupExact_ || lookupField_->DataType() == ftString);
  if (!usable) return false;
  // Only an ascending index on exactly the lookup field will do. A case-insensitive index serves
  // both kinds of search, a case-sensitive one only a case-sensitive search.
  for (const TTableIndexDef& def : table->IndexDefs())
    if (!def.Descending && (def.CaseInsensitive || caseSensitive_) &&
        AnsiSameText(def.Fields, lookupField_->FieldName()))
      return true;
  return false;
}

bool TDBLocate::SearchKey(TTable* Table, TField* Field) {
  Table->SetKey();
  Field->SetAsString(lookupValue_);
  if (lookupExact_) return Table->GotoKey();
  // The nearest key need not match: "Sm" may land on "Smith", which is accepted, or on "Stone",
  // which ValueMatches rejects.
  Table->GotoNearest();
  return ValueMatches(Field);
}

bool TDBLocate::FindByKey() {
  // Any failure of the search means no match.
  TCloneTable* clone = nullptr;
  try {
    auto* table = static_cast<TTable*>(dataSet_);
    table->CheckBrowseMode();
    if (AnsiSameText(table->IndexFields(), lookupField_->FieldName()))
      return SearchKey(table, lookupField_);
    clone = Create<TCloneTable>(nullptr);
    clone->SetReadOnly(true);
    clone->CopyCloneSettings(table, true);
    clone->SetIndexFieldNames(lookupField_->FieldName());
    bool found = SearchKey(clone, clone->FieldByName(lookupField_->FieldName()));
    if (found) {
      // Reading the clone's bookmark puts its engine cursor on its record.
      clone->Bookmark();
      OdaResult rc = Bde::OdaSetToCursor(table->Handle(), clone->Handle());
      found = rc == 0;
      if (found) table->CursorPosChanged();
    }
    FreeAndNil(clone);
    return found;
  } catch (...) {
    if (clone) clone->Free();
    return false;
  }
}

void TDBLocate::CloneFilterRecord(TDataSet* DataSet, bool& Accept) {
  Accept = ValueMatches(DataSet->FieldByName(lookupField_->FieldName()));
}

bool TDBLocate::FindByFilter() {
  TWaitCursor wait;
  TCloneDbDataset* clone = nullptr;
  try {
    auto* source = static_cast<TEngineDataSet*>(dataSet_);
    source->CheckBrowseMode();
    clone = Create<TCloneDbDataset>(nullptr);
    clone->SetReadOnly(true);
    clone->CopyCloneSettings(source, true);
    // The handler is set after the settings are copied, since copying puts the source's own
    // OnFilterRecord there.
    clone->OnFilterRecord = TFilterRecordEvent(this, &TDBLocate::CloneFilterRecord);
    clone->SetFiltered(true);
    bool found = !clone->IsEmpty();
    if (found) {
      clone->First();
      // Reading the clone's bookmark puts its engine cursor on its record.
      clone->Bookmark();
      found = Bde::OdaSetToCursor(source->Handle(), clone->Handle()) == 0;
      if (found) source->CursorPosChanged();
    }
    FreeAndNil(clone);
    return found;
  } catch (...) {
    if (clone) clone->Free();
    return false;
  }
}

bool TDBLocate::FindByLocate() {
  // Only a partial match on an engine field that is not ftString goes on to the filter, such as
  // "12" finding 125 in an integer field.
  if (lookupExact_ || lookupField_->DataType() == ftString || !Is<TEngineDataSet>(dataSet_))
    return TLocateObject::FindByLocate();
  return FindByFilter();
}

bool TDBLocate::CursorUsable() {
  if (!Is<TEngineDataSet>(dataSet_)) return true;
  OdaResult rc = Bde::OdaGetNextRecord(static_cast<TEngineDataSet*>(dataSet_)->Handle());
  return rc == 0 || rc == ODA_NEXT_AT_END;
}

bool TDBLocate::FilterSearchUsable() { return CursorUsable(); }

namespace {

TLocateObject* NewDBLocate() { return Create<TDBLocate>(); }

void InitializeDBLocate() { RegisterLocateObjectFactory(NewDBLocate); }

void FinalizeDBLocate() { RegisterLocateObjectFactory(nullptr); }

}  // namespace

const TUnitEntry DBLocateUnit = {"DBLocate", InitializeDBLocate, FinalizeDBLocate};

KL_CLASS_IMPL(TDBLocate)

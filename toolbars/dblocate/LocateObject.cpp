/*
 * Holds the searches that work on any dataset, and the factory slot that decides which locate
 * class is created. SetLookup stores the criteria that the searches and ValueMatches read later,
 * so it must run before them. A successful search leaves the dataset on the matching record.
 */
#include "LocateObject.h"

#include "Forms.h"

namespace {

TLocateObjectFactory& FactorySlot() {
  // Set only by the start-up table's entries.
  static TLocateObjectFactory factory = nullptr;
  return factory;
}

}  // namespace

void TLocateObject::SetLookup(TField* Field, const AnsiString& Value, bool Exact,
                              bool CaseSensitive) {
  lookupField_ = Field;
  lookupValue_ = Value;
  lookupExact_ = Exact;
  caseSensitive_ = CaseSensitive;
  // This runs last because an override reads the values stored above; if it raises, they stay
  // stored.
  PrepareLookup();
}

bool TLocateObject::ValueMatches(TField* Field) const {
  AnsiString text = Field->AsString();
  // "Smith" is cut to "Sm" for the lookup value "Sm". An empty lookup value cuts every text to
  // nothing and so matches each record.
  if (!lookupExact_) text = text.substr(0, lookupValue_.size());
  return (caseSensitive_ ? AnsiCompareStr(text, lookupValue_)
                         : AnsiCompareText(text, lookupValue_)) == 0;
}

bool TLocateObject::FindByLocate() {
  TWaitCursor wait;
  TLocateOptions options;
  if (!caseSensitive_) options.Include(loCaseInsensitive);
  if (!lookupExact_) options.Include(loPartialKey);
  // An empty lookup value is passed to Locate as Null, not as an empty string.
  Variant value = lookupValue_.empty() ? Null() : Variant(lookupValue_);
  return dataSet_->Locate(lookupField_->FieldName(), value, options);
}

bool TLocateObject::FindByScan() {
  dataSet_->First();
  while (!dataSet_->Eof()) {
    if (ValueMatches(lookupField_)) return true;
    dataSet_->Next();
  }
  return false;
}

bool TLocateObject::FilterSearchUsable() {
  TFieldKind kind = lookupField_->FieldKind();
  return kind == fkData || kind == fkInternalCalc;
}

TWaitCursor::TWaitCursor() {
  if (!Screen) return;
  saved_ = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
}

TWaitCursor::~TWaitCursor() {
  if (Screen) Screen->SetCursor(saved_);
}

TLocateObject* CreateLocateObject(TDataSet* DataSet) {
  TLocateObject* result = FactorySlot() ? FactorySlot()() : Create<TLocateObject>();
  result->SetDataSet(DataSet);
  return result;
}

void RegisterLocateObjectFactory(TLocateObjectFactory Factory) { FactorySlot() = Factory; }

TLocateObjectFactory LocateObjectFactory() { return FactorySlot(); }

KL_CLASS_IMPL(TLocateObject)

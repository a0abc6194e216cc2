// Finding the first record of a dataset whose field matches a text value. The
// base class knows any dataset: it searches with the dataset's own Locate or
// by walking the records. Descendants for particular datasets add searches by
// an index key or through a filtered second cursor.
#pragma once

#include "DB.h"
#include "StartupTable.h"

class TLocateObject : public TObject {
  KL_CLASS_EXTERN(TLocateObject, TObject)
 public:
  TLocateObject() = default;

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* Value) {
    dataSet_ = Value;
    DataSetChanged();
  }
  TField* LookupField() const { return lookupField_; }
  const AnsiString& LookupValue() const { return lookupValue_; }
  bool LookupExact() const { return lookupExact_; }
  bool CaseSensitive() const { return caseSensitive_; }
  // Whether a search may go through another index than the dataset's own.
  bool IndexSwitch() const { return indexSwitch_; }
  void SetIndexSwitch(bool Value) { indexSwitch_ = Value; }

  // Takes what to look for and prepares it (PrepareLookup); a value the
  // field cannot hold raises here.
  void SetLookup(TField* Field, const AnsiString& Value, bool Exact, bool CaseSensitive);

  // The field's text, cut to the lookup value's length unless exact, equals
  // the lookup value (ignoring case unless case-sensitive).
  bool ValueMatches(TField* Field) const;

  virtual void PrepareLookup() {}
  virtual void DataSetChanged() {}
  virtual bool FindByLocate();
  virtual bool FindByKey() { return false; }
  // From the first record on, the first record whose lookup field matches.
  virtual bool FindByScan();
  virtual bool KeySearchUsable() { return false; }
  virtual bool FilterSearchUsable();

 protected:
  TDataSet* dataSet_ = nullptr;
  TField* lookupField_ = nullptr;
  AnsiString lookupValue_;
  bool lookupExact_ = false;
  bool caseSensitive_ = false;
  bool indexSwitch_ = true;
};

// Shows the wait cursor while it lives (when the program has a screen).
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  TCursor saved_ = 0;
};

// Makes the locate object for datasets: the base class until a unit that
// knows more datasets registers its own factory.
using TLocateObjectFactory = TLocateObject* (*)();
TLocateObject* CreateLocateObject(TDataSet* DataSet);
void RegisterLocateObjectFactory(TLocateObjectFactory Factory);
TLocateObjectFactory LocateObjectFactory();

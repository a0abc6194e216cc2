// The locate object for the engine's datasets: searches by an index key of a
// table (the table's own index or a clone's), and by a filtered clone of the
// dataset's cursor where the dataset's own locate cannot compare the way
// asked (a partial or case-insensitive match on a field that holds no text).
#pragma once

#include <string>

#include "LocateObject.h"

class TEngineDataSet;
class TTable;

class TDBLocate : public TLocateObject {
  KL_CLASS_EXTERN(TDBLocate, TLocateObject)
 public:
  TDBLocate() = default;

  // The lookup value in the engine's form of the field's type (dates and
  // times keep their text); raises for a value the field cannot hold.
  void PrepareLookup() override;
  bool FindByLocate() override;
  bool FindByKey() override;
  bool KeySearchUsable() override;
  bool FilterSearchUsable() override;

  // The engine form PrepareLookup made ("" for dates and times).
  const std::string& NativeValue() const { return native_; }

 protected:
  // True for datasets without an engine cursor; for the others the cursor
  // must answer the next-record probe with a record or the end of the data.
  bool CursorUsable();
  // A filtered read-only clone of the cursor finds the first match; the
  // dataset moves to it.
  bool FindByFilter();

 private:
  // The key search on a table whose current index is the lookup field.
  bool SearchKey(TTable* Table, TField* Field);
  void CloneFilterRecord(TDataSet* DataSet, bool& Accept);

  std::string native_;
};

// Makes TDBLocate the locate object the factory gives; its shut-down
// returns the factory to the base class.
extern const TUnitEntry DBLocateUnit;

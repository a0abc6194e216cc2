// A query that keeps the records it read. Opening and Refresh read them from
// the database like any query; between those reads the owner changes the
// rows held by what a save changed, instead of running the whole statement
// again (a scan of every account).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DBTables.h"

class THeldQuery : public TQuery {
 public:
  explicit THeldQuery(TComponent* AOwner) : TQuery(AOwner) {}

 protected:
  struct TRow {
    int64_t id;                   // the row's bookmark; never used again for another row
    std::string key;              // what the subclass finds the row by
    std::vector<Variant> values;  // by FieldNo - 1, as the engine gave them
  };

  // Fills the rows from the engine's records, after the cursor was opened or
  // refreshed. By default every field of every record, keyed by nothing.
  virtual void ReadRows();
  std::vector<TRow>& Rows() { return rows_; }
  const std::vector<TRow>& Rows() const { return rows_; }
  // A row with a bookmark of its own.
  TRow NewRow(std::string Key, std::vector<Variant> Values) {
    return {nextId_++, std::move(Key), std::move(Values)};
  }
  // The index of the row with that key, -1 for none.
  int RowOf(const std::string& Key) const;
  // Where the field named so stands in the rows' values, -1 for nowhere.
  int ColumnOf(const AnsiString& FieldName) const { return FieldDefs()->IndexOf(FieldName); }
  // The engine's records, as the cursor holds them.
  int EngineRecordCount() { return TQuery::InternalRecordCount(); }
  Variant EngineValue(int Record, int FieldNo);

  void InternalOpen() override;
  void InternalClose() override;
  void InternalRefresh() override;
  int InternalRecordCount() override;
  bool InternalGetFieldValue(int Record, int FieldNo, Variant& Value) override;
  AnsiString InternalGetBookmark(int Record) override;
  int InternalFindBookmark(const AnsiString& Bookmark) override;

 private:
  std::vector<TRow> rows_;
  int64_t nextId_ = 1;
};

/*
 * Copies the engine's records into rows_ at opening and refresh, then answers the dataset's count,
 * field and bookmark calls from those rows. Subclasses may change the rows between reads, so a
 * record number is an index into rows_, not an engine record.
 */
#include "HeldQuery.h"

#include <algorithm>

#include "SysUtils.h"

void THeldQuery::ReadRows() {
  const int count = EngineRecordCount(), fields = FieldDefs()->Count();
  rows_.reserve(count);
  for (int record = 0; record < count; ++record) {
    std::vector<Variant> values(fields);
    for (int field = 0; field < fields; ++field) values[field] = EngineValue(record, field + 1);
    rows_.push_back(NewRow(std::string(), std::move(values)));
  }
}

Variant THeldQuery::EngineValue(int Record, int FieldNo) {
  Variant value;
  // The qualified call reaches the engine's record; the override would look in rows_, which
  // ReadRows is still filling.
  TQuery::InternalGetFieldValue(Record, FieldNo, value);
  return value;
}

int THeldQuery::RowOf(const std::string& Key) const {
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const TRow& r) { return r.key == Key; });
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void THeldQuery::InternalOpen() {
  TQuery::InternalOpen();
  rows_.clear();
  ReadRows();
}

void THeldQuery::InternalClose() {
  rows_.clear();
  TQuery::InternalClose();
}

void THeldQuery::InternalRefresh() {
  TQuery::InternalRefresh();
  // ReadRows appends, so the old rows must go first.
  rows_.clear();
  ReadRows();
}

int THeldQuery::InternalRecordCount() { return static_cast<int>(rows_.size()); }

bool THeldQuery::InternalGetFieldValue(int Record, int FieldNo, Variant& Value) {
  const std::vector<Variant>& values = rows_.at(Record).values;
  // FieldNo counts from 1: field 3 is values[2]. A number outside the row gives Null, hence false.
  Value = FieldNo >= 1 && FieldNo <= static_cast<int>(values.size()) ? values[FieldNo - 1] : Null();
  return !Value.IsNull() && !Value.IsEmpty();
}

// The id stays with its row when insertions or removals shift the index.
AnsiString THeldQuery::InternalGetBookmark(int Record) { return IntToStr(rows_.at(Record).id); }

int THeldQuery::InternalFindBookmark(const AnsiString& Bookmark) {
  int64_t id = 0;
  if (!TryStrToInt64(Bookmark, id)) return -1;
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const TRow& r) { return r.id == id; });
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

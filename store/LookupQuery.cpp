#include "LookupQuery.h"

#include <algorithm>

#include "SysUtils.h"

namespace {

bool NoValue(const Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

}  // namespace

std::string TLookupQuery::KeyOf(const Variant& Value) {
  // The engine's DISTINCT compares texts without regard to case.
  return AnsiUpperCase(Value.AsString());
}

void TLookupQuery::ReadRows() {
  rows_.clear();
  const int count = TQuery::InternalRecordCount();
  rows_.reserve(count);
  for (int record = 0; record < count; ++record) {
    Variant value;
    TQuery::InternalGetFieldValue(record, 1, value);
    std::string key = NoValue(value) ? std::string() : KeyOf(value);
    rows_.push_back({nextId_++, std::move(key), std::move(value)});
  }
}

void TLookupQuery::InternalOpen() {
  TQuery::InternalOpen();
  ReadRows();
}

void TLookupQuery::InternalClose() {
  rows_.clear();
  // Whatever happens to the accounts meanwhile, the next opening reads them.
  counts_.clear();
  countsKnown_ = false;
  TQuery::InternalClose();
}

void TLookupQuery::InternalRefresh() {
  TQuery::InternalRefresh();
  ReadRows();
}

int TLookupQuery::InternalRecordCount() { return static_cast<int>(rows_.size()); }

bool TLookupQuery::InternalGetFieldValue(int Record, int FieldNo, Variant& Value) {
  Value = FieldNo == 1 ? rows_.at(Record).value : Null();
  return !NoValue(Value);
}

AnsiString TLookupQuery::InternalGetBookmark(int Record) { return IntToStr(rows_.at(Record).id); }

int TLookupQuery::InternalFindBookmark(const AnsiString& Bookmark) {
  int64_t id = 0;
  if (!TryStrToInt64(Bookmark, id)) return -1;
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const TRow& r) { return r.id == id; });
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

int TLookupQuery::RowOf(const std::string& Key) const {
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const TRow& r) { return r.key == Key; });
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void TLookupQuery::ClearCounts() {
  counts_.clear();
  countsKnown_ = true;
}

void TLookupQuery::CountValue(const Variant& Value) {
  if (!NoValue(Value)) ++counts_[KeyOf(Value)][Value.AsString()];
}

bool TLookupQuery::Count(const Variant& Value, int Delta) {
  if (NoValue(Value)) return false;
  const std::string key = KeyOf(Value), text = Value.AsString();
  std::map<std::string, int>& texts = counts_[key];
  const int row = RowOf(key);
  if (Delta > 0) {
    ++texts[text];
    if (row >= 0) return false;
    rows_.push_back({nextId_++, key, Value});
    return true;
  }
  auto it = texts.find(text);
  if (it != texts.end() && --it->second <= 0) texts.erase(it);
  if (texts.empty()) {
    counts_.erase(key);
    if (row < 0) return false;
    rows_.erase(rows_.begin() + row);
    return true;
  }
  // The value stays, in the letter case of an account that still holds it.
  if (row < 0 || texts.count(rows_[row].value.AsString())) return false;
  rows_[row].value = Variant(AnsiString(texts.begin()->first));
  return true;
}

void TLookupQuery::AccountChanged(const Variant& Old, const Variant& New) {
  if (!countsKnown_ || !Active()) return;
  const bool dropped = Count(Old, -1);
  const bool added = Count(New, +1);
  if (dropped || added) Resync();
}

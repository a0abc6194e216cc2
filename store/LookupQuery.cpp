#include "LookupQuery.h"

#include <algorithm>

#include "SysUtils.h"

namespace {

bool NoValue(const Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

}  // namespace

std::string TLookupQuery::KeyOf(const std::string& Text) {
  // The engine's DISTINCT compares texts without regard to case. Most values
  // are plain ASCII, which needs no call of the system.
  std::string key = Text;
  for (char& c : key) {
    if (static_cast<unsigned char>(c) >= 0x80) return AnsiUpperCase(Text);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

void TLookupQuery::ReadRows() {
  rows_.clear();
  keysKnown_ = false;
  // Counted before, the accounts may have changed since in other ways.
  counts_.clear();
  countsKnown_ = false;
  const int count = TQuery::InternalRecordCount();
  rows_.reserve(count);
  for (int record = 0; record < count; ++record) {
    Variant value;
    TQuery::InternalGetFieldValue(record, 1, value);
    rows_.push_back({nextId_++, std::string(), std::move(value)});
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

int TLookupQuery::RowOf(const std::string& Key) {
  // The keys are made when a save first asks: an open that is never followed
  // by a save does not pay for them.
  if (!keysKnown_) {
    for (TRow& r : rows_) r.key = NoValue(r.value) ? std::string() : KeyOf(r.value.AsString());
    keysKnown_ = true;
  }
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const TRow& r) { return r.key == Key; });
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void TLookupQuery::ClearCounts() {
  counts_.clear();
  counts_.reserve(rows_.size());
  countsKnown_ = true;
}

void TLookupQuery::CountValue(const std::string& Text) { ++counts_[Text]; }

bool TLookupQuery::Count(const Variant& Value, int Delta) {
  if (NoValue(Value)) return false;
  const std::string text = Value.AsString(), key = KeyOf(text);
  const int row = RowOf(key);
  if (Delta > 0) {
    ++counts_[text];
    if (row >= 0) return false;
    rows_.push_back({nextId_++, key, Value});
    return true;
  }
  auto it = counts_.find(text);
  if (it == counts_.end() || --it->second > 0) return false;
  counts_.erase(it);
  // Another letter case of the value may still be held: the list keeps the
  // value, in that case when it showed the one gone.
  auto other = std::find_if(counts_.begin(), counts_.end(),
                            [&](const auto& c) { return KeyOf(c.first) == key; });
  if (row < 0) return false;
  if (other == counts_.end()) {
    rows_.erase(rows_.begin() + row);
    return true;
  }
  if (rows_[row].value.AsString() != text) return false;
  rows_[row].value = Variant(AnsiString(other->first));
  return true;
}

void TLookupQuery::AccountChanged(const Variant& Old, const Variant& New) {
  if (!countsKnown_ || !Active()) return;
  const bool dropped = Count(Old, -1);
  const bool added = Count(New, +1);
  if (dropped || added) Resync();
}

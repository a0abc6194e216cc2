#include "kxDataSortKeys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "kxDataController.h"

// The keys of one sort entry for every record of the store, by record index.
struct TkxStoredSortKeys::TColumn {
  // How the values are held: whole numbers and texts in the order of their
  // value type's comparison, reals as IEEE doubles.
  enum class TKind { Integer, Real, Text };
  TKind Kind = TKind::Integer;
  bool Descending = false;
  std::vector<uint8_t> Null;
  // Integer: the value; Real: the double's bits made to sort as unsigned
  // numbers; Text: the first eight bytes, big-endian, zero-padded.
  std::vector<uint64_t> Prefix;
  std::vector<int64_t> Integers;  // Integer only
  // Text only: where each text stands in Chars, and its length.
  std::vector<size_t> Offsets;
  std::vector<uint32_t> Lengths;
  std::string Chars;

  // The key decides alone for whole numbers and reals; texts equal in their
  // first eight bytes compare in full.
  int CompareValues(int A, int B) const {
    switch (Kind) {
      case TKind::Integer:
        return Integers[A] < Integers[B] ? -1 : (Integers[B] < Integers[A] ? 1 : 0);
      case TKind::Real:
        return Prefix[A] < Prefix[B] ? -1 : (Prefix[B] < Prefix[A] ? 1 : 0);
      case TKind::Text: {
        if (Prefix[A] != Prefix[B]) return Prefix[A] < Prefix[B] ? -1 : 1;
        return CompareTexts(A, B);
      }
    }
    return 0;
  }
  int CompareTexts(int A, int B) const {
    uint32_t la = Lengths[A], lb = Lengths[B];
    int r = std::memcmp(Chars.data() + Offsets[A], Chars.data() + Offsets[B], std::min(la, lb));
    if (r != 0) return r < 0 ? -1 : 1;
    return la < lb ? -1 : (lb < la ? 1 : 0);
  }
  // The record comparison of one entry: Null first, reversed when descending.
  int Compare(int A, int B) const {
    int r;
    if (Null[A] || Null[B])
      r = Null[A] == Null[B] ? 0 : (Null[A] ? -1 : 1);
    else
      r = CompareValues(A, B);
    return Descending ? -r : r;
  }
};

namespace {

using TKind = TkxStoredSortKeys::TColumn::TKind;

template <class T>
T LoadAt(const void* P) {
  T value;
  std::memcpy(&value, P, sizeof(T));
  return value;
}

// Reads the column of one entry for the records of the list; false for a
// value type this sort does not read.
bool ReadColumn(TkxDataStorage* AStorage, TkxValueDef* ADef, const std::vector<int>& ARecords,
                TkxStoredSortKeys::TColumn& AColumn) {
  const int count = AStorage->RecordCount();
  TkxValueTypeClass type = ADef->ValueTypeClass();
  enum { Int16, Int32, UInt16, Bool, Int64, Double, Text } form;
  if (type == &TkxStringValueType::StaticClass())
    form = Text;
  else if (type == &TkxIntegerValueType::StaticClass())
    form = Int32;
  else if (type == &TkxSmallintValueType::StaticClass())
    form = Int16;
  else if (type == &TkxWordValueType::StaticClass())
    form = UInt16;
  else if (type == &TkxBooleanValueType::StaticClass())
    form = Bool;
  else if (type == &TkxCurrencyValueType::StaticClass())
    form = Int64;
  else if (type == &TkxFloatValueType::StaticClass() ||
           type == &TkxDateTimeValueType::StaticClass())
    form = Double;
  else
    return false;
  AColumn.Kind = form == Text ? TKind::Text : form == Double ? TKind::Real : TKind::Integer;
  AColumn.Null.assign(count, 0);
  if (form == Text) {
    AColumn.Prefix.assign(count, 0);
    AColumn.Offsets.assign(count, 0);
    AColumn.Lengths.assign(count, 0);
  } else if (form == Double) {
    AColumn.Prefix.assign(count, 0);
  } else {
    AColumn.Integers.assign(count, 0);
  }
  for (int record : ARecords) {
    const void* p;
    if (AStorage->GetValuePointer(record, ADef, p)) {
      AColumn.Null[record] = 1;
      continue;
    }
    switch (form) {
      case Int16:
        AColumn.Integers[record] = LoadAt<int16_t>(p);
        break;
      case Int32:
        AColumn.Integers[record] = LoadAt<int32_t>(p);
        break;
      case UInt16:
        AColumn.Integers[record] = LoadAt<uint16_t>(p);
        break;
      case Bool:
        AColumn.Integers[record] = LoadAt<uint8_t>(p);
        break;
      case Int64:
        AColumn.Integers[record] = LoadAt<int64_t>(p);
        break;
      case Double: {
        double d = LoadAt<double>(p);
        // A NaN equals everything in the type's comparison: no order to sort by.
        if (std::isnan(d)) return false;
        if (d == 0) d = 0;  // -0 equals 0
        uint64_t bits = std::bit_cast<uint64_t>(d);
        AColumn.Prefix[record] = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
        break;
      }
      case Text: {
        // A value without its holder sorts apart in the type's comparison.
        if (!p) return false;
        const AnsiString& text = *static_cast<const AnsiString*>(p);
        if (text.size() > UINT32_MAX) return false;
        AColumn.Offsets[record] = AColumn.Chars.size();
        AColumn.Lengths[record] = static_cast<uint32_t>(text.size());
        AColumn.Chars += text;
        uint64_t prefix = 0;
        for (size_t i = 0; i < 8; ++i)
          prefix = (prefix << 8) | (i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        AColumn.Prefix[record] = prefix;
        break;
      }
    }
  }
  return true;
}

// One record list entry with the keys of the first two columns beside it,
// so that most comparisons read only this array. Rank and Key order the
// items as their column does (Null first, descending reversed) wherever they
// differ.
struct TSortItem {
  uint64_t Key[2];
  int32_t Record;
  uint8_t Rank[2];
};

// A column's rank and key for one record.
void ItemKey(const TkxStoredSortKeys::TColumn& AColumn, int ARecord, uint8_t& ARank,
             uint64_t& AKey) {
  ARank = AColumn.Null[ARecord] ? 0 : 1;
  AKey = 0;
  if (ARank == 1)
    AKey = AColumn.Kind == TKind::Integer
               ? static_cast<uint64_t>(AColumn.Integers[ARecord]) ^ (uint64_t(1) << 63)
               : AColumn.Prefix[ARecord];
  if (AColumn.Descending) {
    ARank = 1 - ARank;
    AKey = ~AKey;
  }
}

}  // namespace

TkxStoredSortKeys::TkxStoredSortKeys(TkxCustomDataController* ADataController)
    : dataController_(ADataController) {}

TkxStoredSortKeys::~TkxStoredSortKeys() = default;

std::unique_ptr<TkxStoredSortKeys> TkxStoredSortKeys::Read(
    TkxCustomDataController* ADataController, const std::vector<TkxDataSortInfo>& ASortInfos,
    const std::vector<int>& ARecordList) {
  TkxCustomDataController* dc = ADataController;
  if (dc->IsProviderMode()) return nullptr;
  TkxDataStorage* storage = dc->DataStorage();
  const int count = storage->RecordCount();
  for (int record : ARecordList)
    if (record < 0 || record >= count) return nullptr;
  std::unique_ptr<TkxStoredSortKeys> keys(new TkxStoredSortKeys(dc));
  for (const TkxDataSortInfo& info : ASortInfos) {
    TkxCustomDataField* field = info.Field;
    bool custom = dc->OnCompare && !field->IsInternal();
    if (custom || field->CompareMode() != -1) return nullptr;
    TkxValueDef* def = field->GetValueDef();
    keys->columns_.emplace_back();
    if (!def) continue;  // compares equal throughout
    auto column = std::make_unique<TColumn>();
    column->Descending = info.SortOrder == soDescending;
    if (!ReadColumn(storage, def, ARecordList, *column)) return nullptr;
    keys->columns_.back() = std::move(column);
  }
  return keys;
}

int TkxStoredSortKeys::Compare(int AEntry, int ARecordIndex1, int ARecordIndex2) const {
  const TColumn* column = columns_.at(AEntry).get();
  return column ? column->Compare(ARecordIndex1, ARecordIndex2) : 0;
}

void TkxStoredSortKeys::Sort(std::vector<int>& ARecordList) const {
  std::vector<const TColumn*> columns;
  for (const auto& column : columns_)
    if (column) columns.push_back(column.get());
  TkxCustomDataController* dc = dataController_;
  if (columns.empty()) {
    std::sort(ARecordList.begin(), ARecordList.end(),
              [dc](int A, int B) { return dc->CompareRecordIndexes(A, B) < 0; });
    return;
  }
  const size_t keyed = std::min<size_t>(columns.size(), 2);
  std::vector<TSortItem> items(ARecordList.size());
  for (size_t i = 0; i < items.size(); ++i) {
    TSortItem& item = items[i];
    item.Record = ARecordList[i];
    item.Key[1] = 0;
    item.Rank[1] = 0;
    for (size_t c = 0; c < keyed; ++c) ItemKey(*columns[c], item.Record, item.Rank[c], item.Key[c]);
  }
  std::sort(items.begin(), items.end(), [&](const TSortItem& A, const TSortItem& B) {
    for (size_t c = 0; c < columns.size(); ++c) {
      if (c < keyed) {
        if (A.Rank[c] != B.Rank[c]) return A.Rank[c] < B.Rank[c];
        if (A.Key[c] != B.Key[c]) return A.Key[c] < B.Key[c];
        // Equal keys decide alone for whole numbers and reals.
        if (columns[c]->Kind != TKind::Text) continue;
      }
      int r = columns[c]->Compare(A.Record, B.Record);
      if (r != 0) return r < 0;
    }
    return dc->CompareRecordIndexes(A.Record, B.Record) < 0;
  });
  for (size_t i = 0; i < items.size(); ++i) ARecordList[i] = items[i].Record;
}

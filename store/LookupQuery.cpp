#include "LookupQuery.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "Bde.h"
#include "SysUtils.h"

namespace {

bool NoValue(const Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

// Statement with the DISTINCT after its leading SELECT taken out; empty when
// it does not begin so.
AnsiString WithoutDistinct(const AnsiString& Sql) {
  auto word = [&](size_t& at, const char* Word) {
    while (at < Sql.size() && std::isspace(static_cast<unsigned char>(Sql[at]))) ++at;
    const size_t n = std::strlen(Word);
    if (Sql.size() - at <= n || !SameText(Sql.substr(at, n), Word) ||
        !std::isspace(static_cast<unsigned char>(Sql[at + n])))
      return false;
    at += n;
    return true;
  };
  size_t at = 0;
  if (!word(at, "select")) return AnsiString();
  const size_t select = at;
  if (!word(at, "distinct")) return AnsiString();
  return Sql.substr(0, select) + Sql.substr(at);
}

// A text field of the record the cursor is on, read straight from the engine:
// a list reads tens of thousands of them at every open, and the dataset's way
// (a variant for each) costs more than the reading. False for Null.
bool ReadText(hOdaCur Cursor, uint16_t Field, std::string& Text) {
  char buffer[512];
  uint32_t length = 0;
  int32_t isNull = 0;
  OdaResult rc =
      Bde::OdaGetField(Cursor, Field, ODA_VAL_TEXT, buffer, sizeof buffer, &length, &isNull);
  if (rc == ODA_ERR_BUFFER_TOO_SMALL) {
    Text.resize(length + 1);
    rc = Bde::OdaGetField(Cursor, Field, ODA_VAL_TEXT, Text.data(), length + 1, &length, &isNull);
    Text.resize(rc == 0 ? length : 0);
  } else if (rc == 0 && !isNull) {
    Text.assign(buffer, length);
  }
  return rc == 0 && !isNull;
}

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

hOdaCur TLookupQuery::CreateCursor(TDatabase* Database) {
  everyValue_ = false;
  const AnsiString every = WithoutDistinct(SQL()->Text());
  if (every.empty()) return TQuery::CreateCursor(Database);
  hOdaStmt stmt = nullptr;
  Check(Bde::OdaPrepare(Database->EngineHandle(), every.c_str(), &stmt));
  // The cursor keeps what it needs of the statement.
  hOdaCur cursor = nullptr;
  uint16_t params = 0;
  OdaResult rc = Bde::OdaGetParamCount(stmt, &params);
  if (rc == 0 && params == 0) rc = Bde::OdaExecute(stmt, 0, &cursor, nullptr);
  Bde::OdaFreeStatement(stmt);
  Check(rc);
  // The values are merged here for a list of one field only.
  OdaCursorInfo info{};
  if (cursor && (Bde::OdaGetCursorInfo(cursor, &info) != 0 || info.fieldCount != 1)) {
    Bde::OdaCloseCursor(cursor);
    cursor = nullptr;
  }
  if (!cursor) return TQuery::CreateCursor(Database);
  everyValue_ = true;
  return cursor;
}

void TLookupQuery::ReadRows() {
  counts_.clear();
  countsKnown_ = false;
  if (!everyValue_) {
    THeldQuery::ReadRows();
    return;
  }
  // Each value the first time it occurs, as DISTINCT keeps it. The rows are
  // served from here on: the cursor's place is nobody else's concern.
  const hOdaCur cursor = Handle();
  const int count = EngineRecordCount();
  std::unordered_set<std::string> seen;
  std::string text;
  for (int record = 0; record < count; ++record) {
    Check(Bde::OdaSetRecord(cursor, static_cast<uint32_t>(record)));
    if (!ReadText(cursor, 0, text)) continue;
    auto counted = counts_.try_emplace(text, 0).first;
    if (++counted->second > 1) continue;
    std::string key = KeyOf(text);
    if (seen.insert(key).second)
      Rows().push_back(NewRow(std::move(key), {Variant(AnsiString(text))}));
  }
  countsKnown_ = true;
}

void TLookupQuery::InternalClose() {
  // Whatever happens to the accounts meanwhile, the next opening reads them.
  counts_.clear();
  countsKnown_ = false;
  THeldQuery::InternalClose();
}

bool TLookupQuery::Count(const Variant& Value, int Delta) {
  if (NoValue(Value)) return false;
  const std::string text = Value.AsString(), key = KeyOf(text);
  const int row = RowOf(key);
  std::vector<TRow>& rows = Rows();
  if (Delta > 0) {
    ++counts_[text];
    if (row >= 0) return false;
    rows.push_back(NewRow(key, {Value}));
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
    rows.erase(rows.begin() + row);
    return true;
  }
  Variant& shown = rows[row].values[0];
  if (shown.AsString() != text) return false;
  shown = Variant(AnsiString(other->first));
  return true;
}

void TLookupQuery::AccountChanged(const Variant& Old, const Variant& New) {
  if (!countsKnown_ || !Active()) return;
  const bool dropped = Count(Old, -1);
  const bool added = Count(New, +1);
  if (dropped || added) Resync();
}

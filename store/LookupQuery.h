// The query of one drop-down list of the account editors: the distinct values
// of one account field. Opening and Refresh read it from the database like
// any query; between those reads, a save changes the list by the values it
// changed (AccountChanged), instead of reading every account again for it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "DBTables.h"

class TLookupQuery : public TQuery {
 public:
  explicit TLookupQuery(TComponent* AOwner) : TQuery(AOwner) {}

  // How many accounts hold each value, learnt from a walk over the field's
  // value of every account: ClearCounts, then CountValue for each account
  // that holds one. Until then, and again after the list is read,
  // AccountChanged changes nothing.
  void ClearCounts();
  void CountValue(const std::string& Text);
  bool CountsKnown() const { return countsKnown_; }
  // One account's field went from Old to New (Null for none; an account
  // added has Old Null): a value no account holds any more leaves the list,
  // one no account held before joins it at the end.
  void AccountChanged(const Variant& Old, const Variant& New);

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  int InternalRecordCount() override;
  bool InternalGetFieldValue(int Record, int FieldNo, Variant& Value) override;
  AnsiString InternalGetBookmark(int Record) override;
  int InternalFindBookmark(const AnsiString& Bookmark) override;
  void InternalRefresh() override;

 private:
  struct TRow {
    int64_t id;       // the row's bookmark; never used again for another row
    std::string key;  // KeyOf(value), once keysKnown_
    Variant value;    // as the engine gave it
  };
  // Texts the engine's DISTINCT takes for one value: equal but for letter case.
  static std::string KeyOf(const std::string& Text);
  // The engine's records, read once (the query has one field).
  void ReadRows();
  int RowOf(const std::string& Key);
  // Adds Delta accounts to the count of Value; answers whether the list changed.
  bool Count(const Variant& Value, int Delta);

  std::vector<TRow> rows_;
  bool keysKnown_ = false;
  int64_t nextId_ = 1;
  // The accounts that hold each value, by its exact text.
  std::unordered_map<std::string, int> counts_;
  bool countsKnown_ = false;
};

// The query of one drop-down list of the account editors: the distinct values
// of one account field. Its statement ("SELECT DISTINCT field ...") is run
// without the DISTINCT, and the query merges the values itself in the same
// pass: the list comes out as the engine's DISTINCT gives it (each value the
// first time it occurs, in the case it has there), and with it how many
// accounts hold each value. Between reads a save changes the list by the
// values it changed (AccountChanged), without reading any account for it.
#pragma once

#include <string>
#include <unordered_map>

#include "HeldQuery.h"

class TLookupQuery : public THeldQuery {
 public:
  explicit TLookupQuery(TComponent* AOwner) : THeldQuery(AOwner) {}

  // Whether the accounts behind each value were counted by the last read: a
  // statement of another form is run as it stands, and then
  // AccountChanged changes nothing.
  bool CountsKnown() const { return countsKnown_; }
  // One account's field went from Old to New (Null for none; an account
  // added has Old Null): a value no account holds any more leaves the list,
  // one no account held before joins it at the end.
  void AccountChanged(const Variant& Old, const Variant& New);

 protected:
  hOdaCur CreateCursor(TDatabase* Database) override;
  void ReadRows() override;
  void InternalClose() override;

 private:
  // Texts the engine's DISTINCT takes for one value: equal but for letter case.
  static std::string KeyOf(const std::string& Text);
  // Adds Delta accounts to the count of Value; answers whether the list changed.
  bool Count(const Variant& Value, int Delta);

  // The last cursor reads every value, not the distinct ones.
  bool everyValue_ = false;
  // The accounts that hold each value, by its exact text.
  std::unordered_map<std::string, int> counts_;
  bool countsKnown_ = false;
};

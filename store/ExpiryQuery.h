// The query of the expiry list: the accounts that expire, with their group,
// in the order of a few of their fields. Between reads a save puts the one
// account it changed where that order puts it, reading that account and its
// two new neighbours by their numbers instead of every account.
#pragma once

#include <vector>

#include "HeldQuery.h"

class TExpiryAccounts;

class TExpiryQuery : public THeldQuery {
 public:
  explicit TExpiryQuery(TComponent* AOwner);

  // The list's statement for the accounts numbered :First, :Second and
  // :Third alone, in the list's order.
  TStrings* AccountsSQL() const;
  // The fields the list's statement orders by, first to last.
  void SetOrderFields(const std::vector<AnsiString>& Fields) { orderFields_ = Fields; }
  // Account PasswordID was saved: its row leaves the list and, when the
  // account still expires, comes back where the order puts it. False when
  // that cannot be told without reading the whole list again (the account
  // ties with another on every field of the order, whose rows the engine
  // leaves in the order it met them): the caller refreshes the list.
  bool AccountChanged(int PasswordID);
  // Whether a row of group GroupID shows it under another name than Name.
  bool ShowsGroupOtherwise(int GroupID, const AnsiString& Name) const;

 protected:
  void ReadRows() override;

 private:
  // The field numbers (from 0) of the order's fields and of the account
  // number; false when the list lacks one.
  bool OrderColumns(std::vector<int>& Columns, int& Account) const;
  // The rows of the accounts statement for the three accounts.
  std::vector<TRow> ReadAccounts(int First, int Second, int Third);
  // The rows held but row Without (-1 for none): how many, and the one at
  // Index among them.
  int CountBut(int Without) const;
  const TRow& RowBut(int Index, int Without) const;
  // Where Row goes among the rows held but row Without (-1 for none): -1
  // when it ties with a neighbour on every field of the order or a value
  // cannot be compared here.
  int PlaceOf(const TRow& Row, const std::vector<int>& Columns, int Without) const;

  TExpiryAccounts* accounts_;
  std::vector<AnsiString> orderFields_;
};

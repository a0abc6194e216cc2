/*
 * Keeps the sorted rows in memory current after one account is saved, without rerunning the whole
 * list. AccountChanged reads that account through a second query, finds its place by binary search
 * over the rows held, then has the engine confirm the place by reading the account again with its
 * neighbours. The rows change only after these checks; a failed one returns false and leaves them
 * untouched. The search relies on the comparisons here ordering values as the engine does.
 */
#include "ExpiryQuery.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "SysUtils.h"

namespace {

// Positive like an ordinary "greater", so it must be tested before the sign of a result is.
constexpr int kUnknown = 2;

std::wstring Widened(const AnsiString& Text) {
  std::wstring wide(Text.size(), L'\0');
  // One wide character per byte is room enough; a failed conversion returns 0 and leaves an empty
  // text.
  int n = MultiByteToWideChar(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), wide.data(),
                              static_cast<int>(wide.size()));
  wide.resize(n > 0 ? n : 0);
  return wide;
}

// Two texts as the engine orders its text fields: by the invariant order
// without regard to case; texts equal so are told apart by their capitals.
int CompareTexts(const AnsiString& A, const AnsiString& B) {
  std::wstring a = Widened(A), b = Widened(B);
  int r = CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                         b.data(), static_cast<int>(b.size()));
  if (r == CSTR_LESS_THAN) return -1;
  if (r == CSTR_GREATER_THAN) return 1;
  // Reached on equality and also when the comparison failed (0). LCMapStringW may write over its
  // own input when it only changes case.
  for (std::wstring* text : {&a, &b})
    if (!text->empty())
      LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text->data(), static_cast<int>(text->size()),
                   text->data(), static_cast<int>(text->size()));
  r = a.compare(b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

bool IsNumber(const Variant& Value) {
  switch (Value.Type()) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varDate:
    case varInt64:
      return true;
    default:
      return false;
  }
}

bool IsText(const Variant& Value) { return Value.Type() == varString || Value.Type() == varOleStr; }

// Two values of a field as the engine's ORDER BY compares them (Null first);
// kUnknown for kinds not compared here.
int CompareValues(const Variant& A, const Variant& B) {
  const bool noA = A.IsNull() || A.IsEmpty(), noB = B.IsNull() || B.IsEmpty();
  // Null against 5 gives -1, 5 against Null gives 1, and two Nulls give 0, so the next field
  // decides.
  if (noA || noB) return noA && noB ? 0 : noA ? -1 : 1;
  if (IsNumber(A) && IsNumber(B)) {
    const double a = A.AsDouble(), b = B.AsDouble();
    return a < b ? -1 : a > b ? 1 : 0;
  }
  if (IsText(A) && IsText(B)) return CompareTexts(A.AsString(), B.AsString());
  return kUnknown;
}

}  // namespace

// The reader of a few accounts' rows, which the list takes over.
class TExpiryAccounts : public THeldQuery {
 public:
  explicit TExpiryAccounts(TComponent* AOwner) : THeldQuery(AOwner) {}
  using THeldQuery::Rows;
};

TExpiryQuery::TExpiryQuery(TComponent* AOwner) : THeldQuery(AOwner) {
  accounts_ = Create<TExpiryAccounts>(this);
}

TStrings* TExpiryQuery::AccountsSQL() const { return accounts_->SQL(); }

// The key is the account number as text, the form in which AccountChanged looks a row up. Without
// that field the keys stay empty, and OrderColumns fails too.
void TExpiryQuery::ReadRows() {
  THeldQuery::ReadRows();
  const int column = ColumnOf("PasswordID");
  if (column < 0) return;
  for (TRow& row : Rows()) row.key = row.values.at(column).AsString();
}

bool TExpiryQuery::OrderColumns(std::vector<int>& Columns, int& Account) const {
  Columns.clear();
  for (const AnsiString& name : orderFields_) Columns.push_back(ColumnOf(name));
  Account = ColumnOf("PasswordID");
  return Account >= 0 && !orderFields_.empty() &&
         std::find(Columns.begin(), Columns.end(), -1) == Columns.end();
}

std::vector<THeldQuery::TRow> TExpiryQuery::ReadAccounts(int First, int Second, int Third) {
  accounts_->Close();
  accounts_->SetDatabaseName(DatabaseName());
  accounts_->ParamByName("First")->SetAsInteger(First);
  accounts_->ParamByName("Second")->SetAsInteger(Second);
  accounts_->ParamByName("Third")->SetAsInteger(Third);
  accounts_->Open();
  // Moved out before Close, which empties the child's rows.
  std::vector<TRow> rows = std::move(accounts_->Rows());
  accounts_->Close();
  return rows;
}

int TExpiryQuery::CountBut(int Without) const {
  return static_cast<int>(Rows().size()) - (Without >= 0 ? 1 : 0);
}

const THeldQuery::TRow& TExpiryQuery::RowBut(int Index, int Without) const {
  // With five rows and Without 2, indexes 0 to 3 give rows 0, 1, 3 and 4.
  return Rows()[Without >= 0 && Index >= Without ? Index + 1 : Index];
}

int TExpiryQuery::PlaceOf(const TRow& Row, const std::vector<int>& Columns, int Without) const {
  auto compare = [&](const TRow& other) {
    for (int column : Columns) {
      int r = CompareValues(Row.values[column], other.values[column]);
      if (r != 0) return r;
    }
    return 0;
  };
  // The first row held that sorts after Row.
  int low = 0, high = CountBut(Without);
  while (low < high) {
    const int middle = (low + high) / 2;
    const int r = compare(RowBut(middle, Without));
    if (r == kUnknown || r == 0) return -1;
    if (r < 0)
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

bool TExpiryQuery::AccountChanged(int PasswordID) {
  std::vector<int> columns;
  int account = -1;
  if (!Active() || !OrderColumns(columns, account)) return false;
  std::vector<TRow>& rows = Rows();
  const std::string key = IntToStr(PasswordID);
  // The rows held stay as they are until the account's place is known: the
  // caller reads them all again otherwise.
  const int held = RowOf(key);
  std::vector<TRow> read = ReadAccounts(PasswordID, PasswordID, PasswordID);
  // The column numbers come from this list, so the row read must have as many fields. An empty
  // result is no failure: the old row is then only removed.
  if (read.size() > 1 ||
      (!read.empty() && static_cast<int>(read[0].values.size()) != FieldDefs()->Count()))
    return false;
  int at = -1;
  if (!read.empty()) {
    at = PlaceOf(read[0], columns, held);
    if (at < 0) return false;
    // The engine itself orders the account between its new neighbours.
    auto number = [&](int i) {
      // -1 stands for a missing neighbour at either end and is left out of the expected numbers.
      return i < 0 || i >= CountBut(held) ? -1 : RowBut(i, held).values[account].AsInteger();
    };
    std::vector<int> expected, got;
    for (int n : {number(at - 1), PasswordID, number(at)})
      if (n >= 0) expected.push_back(n);
    for (const TRow& row : ReadAccounts(number(at - 1), PasswordID, number(at)))
      got.push_back(row.values[account].AsInteger());
    if (got != expected) return false;
  }
  // The place was counted without the old row, so that row must go first: moving B of A B C D to
  // place 3 gives A C D, then A C D B.
  if (held >= 0) rows.erase(rows.begin() + held);
  if (at >= 0) rows.insert(rows.begin() + at, NewRow(key, std::move(read[0].values)));
  Resync();
  return true;
}

bool TExpiryQuery::ShowsGroupOtherwise(int GroupID, const AnsiString& Name) const {
  const int g = ColumnOf("GroupID"), n = ColumnOf("Name");
  if (g < 0 || n < 0) return false;
  for (const TRow& row : Rows())
    if (row.values[g].AsInteger() == GroupID && row.values[n].AsString() != Name) return true;
  return false;
}

// The statements the account and history commands of the main window run,
// and the quick find's query text.
#pragma once

#include <vector>

#include "System.h"

class TkxGridDBTableView;
class TkxCustomGridTableItem;

// The integer values of Key in the view's selected rows, in the order of the
// selection.
std::vector<int> SelectedKeyValues(TkxGridDBTableView* View, TkxCustomGridTableItem* Key);

// Deletes the accounts (their history goes with them through the
// database's relation) or the history rows of the listed identifiers.
AnsiString DeletePasswordsSql(const std::vector<int>& PasswordIDs);
AnsiString DeleteHistorySql(const std::vector<int>& HistoryIDs);

// Runs a statement on a live query of its own over the open database; a
// failure reaches the caller, the query goes in every case. Replaceable, so
// tests see the statements as they are sent.
using TRunStatementFunction = void (*)(const AnsiString& Sql);
TRunStatementFunction& RunStatementFunction();
void RunLiveStatement(const AnsiString& Sql);

// The quick find's query: every account whose ID, password, web addresses,
// second ID, notes, e-mail, group name or description is like the
// parameter paramkeyword; the first line of its text (the second is the
// order). The text stands as it always was, blanks included.
AnsiString QuickFindSql();
inline constexpr char kQuickFindOrder[] = " Order by Name,Description";

// Opens the list of the quick find's results (the find query open with more
// than one row), modally. Nothing until the list's unit sets it; tests
// record the calls.
using TShowFindResultsFunction = void (*)();
TShowFindResultsFunction& ShowFindResultsFunction();

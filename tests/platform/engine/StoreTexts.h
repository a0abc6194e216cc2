// The password store as the tests see it: its schema (four tables with their
// indexes and relations), a small set of data, and every SQL text the program
// sends with the rows each gives on that data. Shared by the tests of the
// engine library and those of the dataset classes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "OdaEngine.h"

// Parameter values: Null, an integer, a date (OLE number) or a text.
struct DateValue {
  double value;
};
using Param = std::variant<std::monostate, int64_t, DateValue, std::string>;
using Params = std::vector<std::pair<std::string, Param>>;
using Rows = std::vector<std::vector<std::string>>;

struct SqlRun {
  std::string sql;
  Params params;
};

struct StoreTable {
  const char* name;
  std::vector<OdaFieldDef> fields;
  std::vector<OdaIndexDef> indexes;
};

std::vector<StoreTable> StoreTables();
std::vector<OdaRelationDef> StoreRelations();

// Groups 1 "Email Accounts" and 2 "Banking" at the top, 3 "Online Banking"
// under 2. Accounts (PasswordID: group, description):
//   1: 1 "Gmail"            expires today + 3
//   2: 1 "Work mail"        expired two days ago
//   3: 2 "Bank of Example"  expires today + 400
//   4: 3 "Credit Union"     no expiry
//   5: 3 "Broker"           expires today + 2000
// History: 1..3 for account 1, 4 for account 3.
std::vector<SqlRun> StoreRows(double today);

// A query and the rows of the named columns it gives (dates as the engine
// writes them with the month-day-year order and "/").
struct QueryCase {
  const char* name;
  std::string sql;
  Params params;
  std::vector<std::string> columns;
  Rows rows;
  bool anyOrder = false;
};

// A change, the rows it changes, and a query whose rows show the change.
struct ChangeCase {
  const char* name;
  std::string sql;
  Params params;
  uint32_t changed;
  std::string check;
  Rows rows;
  std::string setup = {};  // run before the change
};

std::vector<QueryCase> StoreQueries(double today);
std::vector<ChangeCase> StoreChanges(double today);

// Test names of the cases in reports.
void PrintTo(const QueryCase& c, std::ostream* os);
void PrintTo(const ChangeCase& c, std::ostream* os);

// The OLE date of today (midnight), of a day, and the text the engine gives for a date.
double Today();
double MakeDate(int year, int month, int day);
std::string DateText(double date);

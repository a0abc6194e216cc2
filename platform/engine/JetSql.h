// Translation of the desktop engine's SQL dialect into SQLite's. Most of the
// dialect is shared; what differs is rewritten token by token, and the rest
// (Like with * and ?, Now, Date, DateDiff) is done by SQL functions of the
// engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oda {

enum class StatementKind { Select, Insert, Update, Delete, Other };

struct TranslatedSql {
  StatementKind kind = StatementKind::Other;
  std::string sql;                  // SQLite text; parameters as ?1, ?2 ...
  std::vector<std::string> params;  // parameter names in order of first use
  // A SELECT of plain columns of one table can give an updatable result: then
  // liveSql is the same query with the row id as its first column.
  std::string table;
  std::string liveSql;
  // The DAO type of each item of the select list when it is a call of a
  // function with a known result type (0 otherwise); empty when the list has *.
  std::vector<uint16_t> itemTypes;
};

// Input and output are UTF-8. Raises ODA_ERR_SQL for texts it cannot read
// (an unterminated string or name, a bad #date# literal).
TranslatedSql TranslateSql(std::string_view sql);

// "[name]" for a name used in generated SQLite text.
std::string QuoteName(std::string_view name);

}  // namespace oda

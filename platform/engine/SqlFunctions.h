// The functions and the text collation that the dialect needs inside SQLite:
// Now(), Date(), DateDiff(), Like with its wildcards, and the conversion of
// text assigned to Date fields.
#pragma once

#include <string_view>

struct sqlite3;

namespace oda {

struct DateSettings;

// Registers everything on a connection; `settings` must outlive it.
void RegisterSqlFunctions(sqlite3* db, const DateSettings* settings);

// Like matching: * any run, ? one character, # one digit, [a-z] [!a-z] a
// character class; letters compare without regard to case.
bool LikeMatch(std::wstring_view text, std::wstring_view pattern);

}  // namespace oda

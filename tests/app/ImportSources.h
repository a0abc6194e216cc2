// The import's source databases: made through the store under their own
// password, and read back from a decrypted copy.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace import_qxdb {

// A semicolon: the connection takes the password whole.
inline constexpr char kSourcePassword[] = "off;ce";

// A new database at Path under Password, filled by Fill through the store
// (on this test program's alias, while no other data module is connected).
void MakeSource(const std::string& Path, const char* Password, const std::function<void()>& Fill);
// Office: Mail at the top with Web inside; Inbox and Outbox in Mail, Shop in
// Web; four history rows.
void FillOffice();

// What a source file holds, read from a decrypted copy of it.
struct TSourceContent {
  bool opened = false;
  std::vector<std::string> groups;  // in GroupID order
  int accounts = 0, history = 0;
};
TSourceContent ReadSource(const std::string& Path, const char* Password);

}  // namespace import_qxdb

// The store's database for tests over the dataset classes: built once per
// test program through the engine's entries and the store's SQL texts, then
// copied per test under a per-process alias.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "Bde.h"
#include "DBTables.h"
#include "DateUtils.h"
#include "ScratchFolder.h"
#include "StoreTexts.h"

namespace storedb {

inline constexpr char kAliases[] = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\";

// Points the alias at a database file in the per-user registry. The key is created when absent and
// an older path is overwritten, so repeated calls for one alias leave the last path.
inline void SetAliasPath(const AnsiString& alias, const AnsiString& path) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (kAliases + alias).c_str(), 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size counts the terminating zero, which REG_SZ data must include.
  RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>(path.size() + 1));
  RegCloseKey(key);
}

inline void RemoveAlias(const AnsiString& alias) {
  RegDeleteKeyA(HKEY_CURRENT_USER, (kAliases + alias).c_str());
}

// Passes one variant value on by the type it holds. An integer is narrowed to int, so row values
// must fit 32 bits; a value of no listed type becomes Null.
inline void SetParam(TParam* param, const Param& value) {
  if (const auto* n = std::get_if<int64_t>(&value))
    param->SetAsInteger(static_cast<int>(*n));
  else if (const auto* d = std::get_if<DateValue>(&value))
    param->SetAsDateTime(d->value);
  else if (const auto* s = std::get_if<std::string>(&value))
    param->SetAsString(*s);
  else
    param->SetValue(Null());
}

// Builds the template database on the first request for its path, so a program whose tests never
// ask for it pays nothing.
class StoreTemplate : public ::testing::Environment {
 public:
  const std::string& Path() {
    // An empty path_ means "not built yet". Build sets it as its last step, so a failed assertion
    // there leaves it empty.
    if (path_.empty()) Build();
    return path_;
  }
  void TearDown() override { folder_.reset(); }

 private:
  void Build() {
    folder_ = std::make_unique<ScratchFolder>();
    std::string path = *folder_ / "template.qxdb";
    // The process id keeps test programs running at the same time from sharing one alias key.
    std::string alias = "qxtemplate" + std::to_string(GetCurrentProcessId());
    SetAliasPath(alias, path);
    ASSERT_EQ(Bde::OdaCreateDatabase(path.c_str(), "master"), 0);
    hOdaDb db = nullptr;
    ASSERT_EQ(Bde::OdaOpenDatabase(path.c_str(), "master", &db), 0);
    for (const StoreTable& table : StoreTables()) {
      ASSERT_EQ(Bde::OdaCreateTable(db, table.name, static_cast<uint16_t>(table.fields.size()),
                                    table.fields.data()),
                0);
      for (const OdaIndexDef& index : table.indexes)
        ASSERT_EQ(Bde::OdaCreateIndex(db, table.name, &index), 0);
    }
    // Relations need a second pass, because each may name tables that come later in the list.
    for (const OdaRelationDef& relation : StoreRelations())
      ASSERT_EQ(Bde::OdaCreateRelation(db, &relation), 0);
    // The engine handle is closed before the dataset classes open the same file through the alias.
    ASSERT_EQ(Bde::OdaCloseDatabase(db), 0);
    TDatabase* connection = Create<TDatabase>(nullptr);
    connection->SetDatabaseName(alias);
    connection->Params()->Add("PWD=master");
    for (const SqlRun& run : StoreRows(Today())) {
      TQuery* q = Create<TQuery>(connection);
      q->SetDatabaseName(alias);
      q->SQL()->SetText(run.sql);
      for (const auto& [name, value] : run.params) SetParam(q->ParamByName(name), value);
      q->ExecSQL();
    }
    connection->Free();
    RemoveAlias(alias);
    path_ = path;
  }

  std::unique_ptr<ScratchFolder> folder_;
  std::string path_;
};

// One per test program that includes this header.
inline StoreTemplate* const g_template =
    static_cast<StoreTemplate*>(::testing::AddGlobalTestEnvironment(new StoreTemplate));

}  // namespace storedb

// A small engine table of groups for the dataset-bound tree list tests: an
// integer key, a name, a parent, a date, a memo and a binary field, in a
// database file of the test's own scratch folder, named by a per-process
// alias and read through a live query.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "Bde.h"
#include "DBTables.h"
#include "DateUtils.h"
#include "ScratchFolder.h"
#include "TreeListEnvironment.h"

namespace db_groups_fixture {

struct GroupRow {
  int id;
  const char* name;
  int parent;  // 0: a root group
  int year, month, day;
  const char* notes;
};

// The default rows: names out of order, so that a sort shows.
inline const std::vector<GroupRow> kGroups = {
    {2, "Banking", 0, 2021, 5, 3, "Bank accounts of the household"},
    {10, "abacus club", 0, 2019, 11, 20, "Chess and more"},
    {4, "Mail", 2, 2020, 1, 15, ""},
    {9, "Abroad", 0, 2022, 7, 1, "Travel"},
};

class DBGroupsTest : public FormControlsTest {
 protected:
  void SetUp() override {
    FormControlsTest::SetUp();
    path_ = folder_ / "groups.qxdb";
    alias_ = "qxgroups" + std::to_string(GetCurrentProcessId());
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (kAliases + alias_).c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path_.c_str()),
                   static_cast<DWORD>(path_.size() + 1));
    RegCloseKey(key);
    Session()->Open();
    BuildFile();
    db_ = Create<TDatabase>(nullptr);
    db_->SetDatabaseName(alias_);
    db_->SetLoginPrompt(false);
    db_->Params()->Add("PWD=groups");
    db_->Open();
  }
  void TearDown() override {
    FormControlsTest::TearDown();  // the controls go with the form
    FreeAndNil(src_);
    FreeAndNil(db_);
    RegDeleteKeyA(HKEY_CURRENT_USER, (kAliases + alias_).c_str());
  }

  // Writes Rows into the table and opens a live query over it, in key order.
  TQuery* OpenGroups(const std::vector<GroupRow>& Rows = kGroups) {
    TQuery* q = makeQuery_ ? makeQuery_(db_) : Create<TQuery>(db_);
    q->SetDatabaseName(alias_);
    q->SQL()->Add("SELECT * FROM Groups ORDER BY Id");
    q->SetRequestLive(true);
    q->Open();
    for (const GroupRow& row : Rows) {
      q->Append();
      q->FieldByName("Id")->SetAsInteger(row.id);
      q->FieldByName("Name")->SetAsString(row.name);
      if (row.parent) q->FieldByName("Parent")->SetAsInteger(row.parent);
      q->FieldByName("Created")->SetAsDateTime(EncodeDate(row.year, row.month, row.day));
      q->FieldByName("Notes")->SetAsString(row.notes);
      q->FieldByName("Data")->SetAsString("\x01\x02 bytes");
      q->Post();
    }
    q->Close();
    q->Open();
    src_ = Create<TDataSource>(nullptr);
    src_->SetDataSet(q);
    query_ = q;
    return q;
  }

  // Runs a statement on the file, beside the query.
  void Run(const std::string& Sql) {
    TQuery* q = Create<TQuery>(nullptr);
    q->SetDatabaseName(alias_);
    q->SQL()->Add(Sql.c_str());
    q->ExecSQL();
    q->Free();
  }

  static inline const std::string kAliases =
      "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\";
  ScratchFolder folder_;
  std::string path_, alias_;
  TDatabase* db_ = nullptr;
  TQuery* query_ = nullptr;
  // Makes the query OpenGroups opens, when set (a query of a derived class).
  std::function<TQuery*(TComponent*)> makeQuery_;
  TDataSource* src_ = nullptr;

 private:
  void BuildFile() {
    ASSERT_EQ(Bde::OdaCreateDatabase(path_.c_str(), "groups"), 0);
    hOdaDb db = nullptr;
    ASSERT_EQ(Bde::OdaOpenDatabase(path_.c_str(), "groups", &db), 0);
    const OdaFieldDef fields[] = {
        {"Id", ODA_LONG, 0, 0, 0},
        {"Name", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0},
        {"Parent", ODA_LONG, 0, 0, 0},
        {"Created", ODA_DATE, 0, 0, 0},
        {"Notes", ODA_MEMO, ODA_FF_ALLOWZEROLENGTH, 0, 0},
        {"Data", ODA_LONGBINARY, 0, 0, 0},
    };
    ASSERT_EQ(Bde::OdaCreateTable(db, "Groups", 6, fields), 0);
    ASSERT_EQ(Bde::OdaCloseDatabase(db), 0);
  }
};

}  // namespace db_groups_fixture

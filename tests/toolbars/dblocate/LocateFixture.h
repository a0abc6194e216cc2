// A small table of the engine in a database file of its own, named by a
// per-process alias: one text, one integer, one Boolean, one date and one
// float field, an ascending index on the text and a descending one on the
// integer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Bde.h"
#include "DBTables.h"
#include "DateUtils.h"
#include "ScratchFolder.h"

struct ItemRow {
  const char* name;  // nullptr: Null
  int qty;
  bool active;
  int year, month, day;  // year 0: Null
  double price;
};

// In the order they are stored.
inline const ItemRow kItems[] = {
    {"Alpha", 30, true, 2020, 1, 5, 1.5},      {"bravo", 12, false, 2021, 2, 10, 2.25},
    {"Charlie", 125, true, 2019, 3, 15, 12.5}, {"delta", 7, false, 0, 0, 0, 3.0},
    {"Echo", 120, true, 2022, 12, 31, 0.5},    {nullptr, 44, false, 2018, 6, 1, 9.75},
};

// Accepts the records whose Active field is true (every other one of kItems).
class ActiveFilter : public TObject {
 public:
  void Accept(TDataSet* DataSet, bool& Accept) {
    ++asked;
    Accept = DataSet->FieldByName("Active")->AsBoolean();
  }
  int asked = 0;
};

class LocateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_ / "items.qxdb";
    alias_ = "qxlocate" + std::to_string(GetCurrentProcessId());
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (Aliases() + alias_).c_str(), 0, nullptr, 0,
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
    db_->Params()->Add("PWD=items");
    db_->Open();
    table_ = NewTable();
    table_->Open();
    for (const ItemRow& row : kItems) {
      table_->Append();
      if (row.name) table_->FieldByName("Name")->SetAsString(row.name);
      table_->FieldByName("Qty")->SetAsInteger(row.qty);
      table_->FieldByName("Active")->SetAsBoolean(row.active);
      if (row.year)
        table_->FieldByName("Born")->SetAsDateTime(EncodeDate(row.year, row.month, row.day));
      table_->FieldByName("Price")->SetAsFloat(row.price);
      table_->Post();
    }
    table_->First();
    filter_ = Create<ActiveFilter>();
  }

  void TearDown() override {
    FreeAndNil(db_);  // frees the datasets it owns
    FreeAndNil(filter_);
    RegDeleteKeyA(HKEY_CURRENT_USER, (Aliases() + alias_).c_str());
  }

  static std::string Aliases() { return "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\"; }

  TTable* NewTable() {
    TTable* table = Create<TTable>(db_);
    table->SetDatabaseName(alias_);
    table->SetTableName("Items");
    return table;
  }

  AnsiString Name(TDataSet* set) { return set->FieldByName("Name")->AsString(); }

  ScratchFolder folder_;
  std::string path_, alias_;
  TDatabase* db_ = nullptr;
  TTable* table_ = nullptr;
  ActiveFilter* filter_ = nullptr;

 private:
  void BuildFile() {
    ASSERT_EQ(Bde::OdaCreateDatabase(path_.c_str(), "items"), 0);
    hOdaDb db = nullptr;
    ASSERT_EQ(Bde::OdaOpenDatabase(path_.c_str(), "items", &db), 0);
    const OdaFieldDef fields[] = {
        {"Name", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0},
        {"Qty", ODA_LONG, 0, 0, 0},
        {"Active", ODA_BOOLEAN, 0, 0, 0},
        {"Born", ODA_DATE, 0, 0, 0},
        {"Price", ODA_DOUBLE, 0, 0, 0},
    };
    ASSERT_EQ(Bde::OdaCreateTable(db, "Items", 5, fields), 0);
    const OdaIndexDef byName{"ByName", "Name", 0};
    const OdaIndexDef byQty{"ByQty", "Qty", ODA_IX_DESCENDING};
    ASSERT_EQ(Bde::OdaCreateIndex(db, "Items", &byName), 0);
    ASSERT_EQ(Bde::OdaCreateIndex(db, "Items", &byQty), 0);
    ASSERT_EQ(Bde::OdaCloseDatabase(db), 0);
  }
};

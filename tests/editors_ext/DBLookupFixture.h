// Small tables of the engine in a database file of their own, for the
// dataset lookup editors: a list of colours keyed by one field, a list keyed
// by two fields, and a main table whose rows point into both.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "Bde.h"
#include "DBTables.h"
#include "ExtTestEnvironment.h"
#include "ScratchFolder.h"

// Gives each test a database file of its own with seeded tables, reached through an alias in the
// current user's registry. SetUp writes the alias, opens the session, builds the file with direct
// engine calls, and then opens it again through db_ to insert the rows. Open and SourceOf create
// objects owned by db_, so tests need not free them. TearDown undoes this in order: the form with
// its editors, then db_ with its datasets, then the alias.
class DBLookupFixture : public FormControlsTest {
 protected:
  void SetUp() override {
    FormControlsTest::SetUp();
    path_ = folder_ / "lookup.qxdb";
    // The registry is shared by the user's processes, so the process id keeps test programs
    // running side by side from taking each other's alias.
    alias_ = "qxlookup" + std::to_string(GetCurrentProcessId());
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (Aliases() + alias_).c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating null, hence the extra 1.
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path_.c_str()),
                   static_cast<DWORD>(path_.size() + 1));
    RegCloseKey(key);
    Session()->Open();
    BuildFile();
    db_ = Create<TDatabase>(nullptr);
    db_->SetDatabaseName(alias_);
    db_->SetLoginPrompt(false);
    db_->Params()->Add("PWD=lookup");
    db_->Open();
    Exec("Insert Into Colors (ID, Name) Values (1, 'Red')");
    Exec("Insert Into Colors (ID, Name) Values (2, 'Green')");
    Exec("Insert Into Colors (ID, Name) Values (3, 'Blue')");
    Exec("Insert Into Colors (ID, Name) Values (4, 'black')");
    Exec("Insert Into Pairs (A, B, Name) Values (1, 1, 'One-one')");
    Exec("Insert Into Pairs (A, B, Name) Values (1, 2, 'One-two')");
    Exec("Insert Into Pairs (A, B, Name) Values (2, 1, 'Two-one')");
    Exec("Insert Into Items (ID, ColorID, A, B, Note) Values (1, 1, 1, 2, 'Anna')");
    Exec("Insert Into Items (ID, ColorID, A, B, Note) Values (2, 3, 2, 1, 'Bert')");
  }

  void TearDown() override {
    // The editors read the datasets while they go.
    form->Free();
    // A new form takes the old one's place, so the base tear-down does not meet a freed pointer.
    form = Create<TForm>(nullptr);
    // Freeing the database also frees the queries and sources it owns, and this comes before the
    // alias they name is deleted.
    FreeAndNil(db_);
    RegDeleteKeyA(HKEY_CURRENT_USER, (Aliases() + alias_).c_str());
    FormControlsTest::TearDown();
  }

  static std::string Aliases() { return "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\"; }

  // Datasets that are already open do not show the change until they are refreshed, since the
  // statement runs in a separate query.
  void Exec(const std::string& sql) {
    TQuery* q = Create<TQuery>(nullptr);
    q->SetDatabaseName(alias_);
    q->SQL()->SetText(sql);
    q->ExecSQL();
    q->Free();
  }

  TQuery* Open(const std::string& sql, bool live = false) {
    TQuery* q = Create<TQuery>(db_);
    q->SetDatabaseName(alias_);
    q->SQL()->SetText(sql);
    q->SetRequestLive(live);
    q->Open();
    return q;
  }

  TDataSource* SourceOf(TDataSet* ds) {
    TDataSource* s = Create<TDataSource>(db_);
    s->SetDataSet(ds);
    return s;
  }

  // One value read back with a query of its own.
  Variant ReadBack(const std::string& sql) {
    TQuery* q = Open(sql);
    // Takes the first column of the first row. The value is read before the query is freed,
    // because the field goes with it.
    Variant v = q->Fields()->Fields(0)->AsVariant();
    q->Free();
    return v;
  }

  ScratchFolder folder_;
  std::string path_, alias_;
  TDatabase* db_ = nullptr;

 private:
  void BuildFile() {
    // The engine calls answer 0 for success, and a failed ASSERT leaves BuildFile at once, so no
    // later call works on a handle that was not opened.
    ASSERT_EQ(Bde::OdaCreateDatabase(path_.c_str(), "lookup"), 0);
    hOdaDb db = nullptr;
    ASSERT_EQ(Bde::OdaOpenDatabase(path_.c_str(), "lookup", &db), 0);
    const OdaFieldDef colors[] = {
        {"ID", ODA_LONG, 0, 0, 0},
        {"Name", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 20, 0},
    };
    ASSERT_EQ(Bde::OdaCreateTable(db, "Colors", 2, colors), 0);
    const OdaFieldDef pairs[] = {
        {"A", ODA_LONG, 0, 0, 0},
        {"B", ODA_LONG, 0, 0, 0},
        {"Name", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 20, 0},
    };
    ASSERT_EQ(Bde::OdaCreateTable(db, "Pairs", 3, pairs), 0);
    const OdaFieldDef items[] = {
        {"ID", ODA_LONG, 0, 0, 0},
        {"ColorID", ODA_LONG, 0, 0, 0},
        {"A", ODA_LONG, 0, 0, 0},
        {"B", ODA_LONG, 0, 0, 0},
        {"Note", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0},
    };
    ASSERT_EQ(Bde::OdaCreateTable(db, "Items", 5, items), 0);
    // Kinds gets no rows. It is there for its column types, which the grid tests look up in the
    // field registry.
    const OdaFieldDef kinds[] = {
        {"Done", ODA_BOOLEAN, 0, 0, 0},
        {"Due", ODA_DATE, 0, 0, 0},
        {"Price", ODA_CURRENCY, 0, 0, 0},
        {"Name", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 20, 0},
    };
    ASSERT_EQ(Bde::OdaCreateTable(db, "Kinds", 4, kinds), 0);
    // Colors and Items get a primary key on ID, but Pairs gets none, so a test can add a pair
    // whose A and B are both Null.
    const OdaIndexDef colorKey{"PrimaryKey", "ID", ODA_IX_PRIMARY};
    const OdaIndexDef itemKey{"PrimaryKey", "ID", ODA_IX_PRIMARY};
    ASSERT_EQ(Bde::OdaCreateIndex(db, "Colors", &colorKey), 0);
    ASSERT_EQ(Bde::OdaCreateIndex(db, "Items", &itemKey), 0);
    // The direct handle is closed before SetUp opens the same file through db_.
    ASSERT_EQ(Bde::OdaCloseDatabase(db), 0);
  }
};

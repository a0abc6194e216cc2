/*
 * Checks the fixture maker from outside: the file it leaves must not be plain, must open with the
 * fixture password, and must hold the expected rows. The counts run through the database alias, so
 * they need the data module open; closing it must leave the file encrypted again.
 */
#include "FixtureDatabase.h"

#include <gtest/gtest.h>

#include "DBTables.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DateUtils.h"
#include "PlainDatabaseFile.h"
#include "ScratchFolder.h"

namespace {

int Count(const char* Sql) {
  TQuery* q = Create<TQuery>(nullptr);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql);
  q->Open();
  int n = q->Fields()->Fields(0)->AsInteger();
  q->Free();
  return n;
}

TEST(FixtureDatabase, IsEncryptedAndOpensWithItsGroupsAccountsAndHistory) {
  ScratchFolder folder;
  std::string path = folder / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  ASSERT_TRUE(FileExists(path.c_str()));
  EXPECT_FALSE(IsPlainDatabaseFile(path.c_str()));

  TStoreState state;
  state.ProgramDir = (folder.Path() + "\\").c_str();
  state.IniFileName = (folder / "qx.ini").c_str();
  TQuietNotify notify;
  // MakeFixtureDatabase put the former path back, so the new file has to be selected here.
  SetDatabasePath(path.c_str());
  TDM* dm = Create<TFixtureDM>(nullptr, state, notify);
  OpenDatabase(*dm, kFixturePassword);
  ASSERT_TRUE(dm->DB->Connected());
  EXPECT_EQ(Count("select count(*) from Groups"), 3);
  // Only "Bank" has a parent.
  EXPECT_EQ(Count("select count(*) from Groups where Parent <> 0"), 1);
  EXPECT_EQ(Count("select count(*) from Passwords"), 5);
  // A lower bound: each of the five accounts had its password changed once.
  EXPECT_GE(Count("select count(*) from History"), 5);
  EXPECT_EQ(Count("select count(*) from Passwords where ExpireDate is not null"), 1);
  CloseDatabase(*dm);
  dm->Free();
  EXPECT_FALSE(IsPlainDatabaseFile(path.c_str()));
}

}  // namespace

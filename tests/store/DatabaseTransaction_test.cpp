// Transactions of a database connection over the engine.
#include <functional>

#include "DataModuleFixture.h"
#include "DatabasePath.h"

namespace {

// Runs its own connection on the alias's database. Count and Exec of the base work through the
// same alias, so they take part in the transaction that db_ has open.
class TransactionTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    db_ = Create<TDatabase>(nullptr);
    db_->SetDatabaseName(DatabaseAlias());
    db_->SetLoginPrompt(false);
    db_->Params()->Add("CONNECT=;PWD=master");
    db_->Open();
  }
  // The connection is freed before the base class cleans up, so that it no longer holds the file.
  void TearDown() override {
    FreeAndNil(db_);
    DataModuleTest::TearDown();
  }

  int Groups() { return Count("select count(*) as n from Groups"); }
  void AddGroupRow() { Exec("insert into Groups (Name, Parent) values ('Mail', 0)"); }

  TDatabase* db_ = nullptr;
};

TEST_F(TransactionTest, CommitKeepsTheChangesAndRollbackUndoesThem) {
  struct Case {
    const char* name;
    void (TDatabase::*end)();
    int groups;
  } cases[] = {{"commit", &TDatabase::Commit, 1}, {"rollback", &TDatabase::Rollback, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The commit round ends with two rows, its own and the one added afterwards, so each round
    // starts by emptying the table.
    Exec("delete from Groups");
    db_->StartTransaction();
    EXPECT_TRUE(db_->InTransaction());
    AddGroupRow();
    EXPECT_EQ(Groups(), 1);  // the connection sees its own changes
    (db_->*c.end)();
    EXPECT_FALSE(db_->InTransaction());
    EXPECT_EQ(Groups(), c.groups);
    // The connection goes on working outside a transaction.
    AddGroupRow();
    EXPECT_EQ(Groups(), c.groups + 1);
  }
}

TEST_F(TransactionTest, ClosingInsideATransactionUndoesItAndLeavesOnePlainFile) {
  db_->StartTransaction();
  AddGroupRow();
  db_->Close();
  EXPECT_FALSE(db_->InTransaction());
  // No journal stays beside the file: what is encrypted later is the whole database.
  EXPECT_EQ(GetFileAttributesA((path_ + "-wal").c_str()), INVALID_FILE_ATTRIBUTES);
  // The count is taken after reopening, so it shows what reached the file.
  db_->Open();
  EXPECT_EQ(Groups(), 0);
  db_->StartTransaction();  // a new transaction can start
  db_->Rollback();
}

// Each case brings the connection into a state, makes one wrong call and checks that the state is
// unchanged: a second start, for example, leaves the first transaction open.
TEST_F(TransactionTest, MisuseRaisesAndLeavesTheStateAsItWas) {
  struct Case {
    const char* name;
    std::function<void(TDatabase*)> prepare, misuse;
    bool inTransaction;
  } cases[] = {
      {"start twice", [](TDatabase* d) { d->StartTransaction(); },
       [](TDatabase* d) { d->StartTransaction(); }, true},
      {"commit without", [](TDatabase*) {}, [](TDatabase* d) { d->Commit(); }, false},
      {"rollback without", [](TDatabase*) {}, [](TDatabase* d) { d->Rollback(); }, false},
      {"start while closed", [](TDatabase* d) { d->Close(); },
       [](TDatabase* d) { d->StartTransaction(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(db_);
    EXPECT_THROW(c.misuse(db_), EDatabaseError);
    EXPECT_EQ(db_->InTransaction(), c.inTransaction);
    // Only the first case still has a transaction here; it ends so that the next case begins
    // without one.
    if (db_->InTransaction()) db_->Rollback();
    // Needed after the case that closed the connection; on an open one it does nothing.
    db_->Open();
  }
}

}  // namespace

// The change history of accounts: one History row per changed tracked field
// of a post, with the old and new value as text.
#include <functional>

#include "DataModuleFixture.h"

namespace {

using Row = std::vector<std::string>;

// Fixture for the history tests: it fixes the time the data module sees, so that dates and stamps
// in History rows can be compared as literal text. The tests post accounts through the dataset and
// then read back what that post added to History.
class HistoryTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    clock_ = std::make_unique<TScopedClock>([] { return TestNow(); });
  }
  void TearDown() override {
    // The base teardown runs while the clock is still replaced, so whatever it does sees the same
    // fixed time as the test; only then is the clock given back.
    DataModuleTest::TearDown();
    clock_.reset();
  }

  // An account with every tracked field filled in but the second ID and web
  // address (and the expiry date unless Expires).
  int AddFullAccount(bool Expires) {
    // The assign date is not set here, yet it ends up in the history as 03/04/2025, the day of the
    // fixed clock. A new account made this way therefore has seven history rows with Expires and
    // six without. The notes are filled in to show that they leave no row.
    dm_->qryPasswords->Append();
    dm_->qryPasswordsDescription->SetAsString("bank");
    dm_->qryPasswordsID->SetAsString("alice");
    dm_->qryPasswordsPassword->SetAsString("pw");
    dm_->qryPasswordsEmail->SetAsString("alice@example.com");
    dm_->qryPasswordsURL->SetAsString("http://bank.example.com");
    if (Expires) dm_->qryPasswordsExpireDate->SetAsDateTime(EncodeDate(2025, 3, 10));
    dm_->qryPasswordsNotes->SetAsString("notes");
    dm_->qryPasswords->Post();
    return dm_->qryPasswordsPasswordID->AsInteger();
  }

  std::unique_ptr<TScopedClock> clock_;
};

// A new account is compared with empty values.
TEST_F(HistoryTest, ANewAccountWritesItsFilledInFields) {
  Connect();
  AddGroup("Mail");
  dm_->qryPasswords->Append();
  dm_->qryPasswords->Post();
  // With nothing typed in, the other tracked fields equal the empty values they are compared with,
  // so the assign date is the only row.
  EXPECT_EQ(HistoryOf(dm_->qryPasswordsPasswordID->AsInteger()),
            (TextRows{{"Date Assign", "", "03/04/2025"}}));
  int id = AddFullAccount(true);
  EXPECT_EQ(HistoryOf(id), (TextRows{{"Description", "", "bank"},
                                     {"ID", "", "alice"},
                                     {"Password", "", "pw"},
                                     {"E-mail", "", "alice@example.com"},
                                     {"Web", "", "http://bank.example.com"},
                                     {"Date Assign", "", "03/04/2025"},
                                     {"Date Expire", "", "03/10/2025"}}));
}

// Each case makes a fresh account, applies one change and compares only the rows which that edit
// added. An empty list means the edit must record nothing, as for notes and the group, which are
// not tracked.
TEST_F(HistoryTest, AnEditWritesOneRowPerChangedTrackedField) {
  struct Case {
    const char* name;
    // False where the case sets the expiry date itself, so that the old value in its row is empty.
    bool expires;
    std::function<void(TDM*)> change;
    TextRows rows;
  } cases[] = {
      {"unchanged", true, [](TDM*) {}, {}},
      {"letter case of the description",
       true,
       [](TDM* dm) { dm->qryPasswordsDescription->SetAsString("Bank"); },
       {{"Description", "bank", "Bank"}}},
      {"expiry date cleared",
       true,
       [](TDM* dm) { dm->qryPasswordsExpireDate->Clear(); },
       {{"Date Expire", "03/10/2025", ""}}},
      {"expiry date set",
       false,
       [](TDM* dm) { dm->qryPasswordsExpireDate->SetAsDateTime(EncodeDate(2026, 1, 31)); },
       {{"Date Expire", "", "01/31/2026"}}},
      {"second ID given",
       true,
       [](TDM* dm) { dm->qryPasswordsID2->SetAsString("pin"); },
       {{"ID 2", "", "pin"}}},
      {"password cleared",
       true,
       [](TDM* dm) { dm->qryPasswordsPassword->SetAsString(""); },
       {{"Password", "pw", ""}}},
      {"notes", true, [](TDM* dm) { dm->qryPasswordsNotes->SetAsString("other notes"); }, {}},
      {"moved to another group",
       true,
       [](TDM* dm) { dm->qryPasswordsGroupID->SetAsInteger(dm->qryGroupsGroupID->AsInteger()); },
       {}},
  };
  Connect();
  AddGroup("Mail");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pass before left its own "Other ..." group current, so Mail is selected again before the
    // account is added.
    ASSERT_TRUE(dm_->qryGroups->Locate("Name", Variant(AnsiString("Mail")), TLocateOptions()));
    int id = AddFullAccount(c.expires);
    // The rows of the account's creation, seven or six, are counted here and skipped in the
    // comparison below.
    size_t before = HistoryOf(id).size();
    AddGroup(std::string("Other ") + c.name);  // current: the moving case's target
    EditAccount(id);
    c.change(dm_);
    dm_->qryPasswords->Post();
    TextRows rows = HistoryOf(id);
    EXPECT_EQ(TextRows(rows.begin() + before, rows.end()), c.rows);
  }
}

// Changes all nine tracked fields in one post. The rows are read by HistoryID, so the expected
// list also fixes the order in which they are inserted.
TEST_F(HistoryTest, EveryTrackedFieldInOrderWithItsLabelAndAStampToTheSecond) {
  Connect();
  AddGroup("Mail");
  int id = AddFullAccount(true);
  const std::string all = "select * from History where PasswordID = " + std::to_string(id);
  // Only the number of rows matters here, so the query needs no order: seven, from the creation.
  size_t before = Select(all, {"HistoryID"}).size();
  EditAccount(id);
  dm_->qryPasswordsDescription->SetAsString("Bank 2");
  dm_->qryPasswordsID->SetAsString("bob");
  dm_->qryPasswordsID2->SetAsString("pin");
  dm_->qryPasswordsPassword->SetAsString("pw2");
  dm_->qryPasswordsEmail->SetAsString("bob@example.com");
  dm_->qryPasswordsURL->SetAsString("http://b.example.com");
  dm_->qryPasswordsURL2->SetAsString("http://c.example.com");
  dm_->qryPasswordsAssignDate->SetAsDateTime(EncodeDate(2025, 2, 1));
  dm_->qryPasswordsExpireDate->SetAsDateTime(EncodeDate(2025, 12, 24));
  dm_->qryPasswords->Post();
  TextRows rows =
      Select(all + " order by HistoryID", {"FieldName", "OldValue", "NewValue", "DateChange"});
  EXPECT_EQ(TextRows(rows.begin() + before, rows.end()),
            (TextRows{
                {"Description", "bank", "Bank 2", "2025-03-04 15:20:10"},
                {"ID", "alice", "bob", "2025-03-04 15:20:10"},
                {"ID 2", "", "pin", "2025-03-04 15:20:10"},
                {"Password", "pw", "pw2", "2025-03-04 15:20:10"},
                {"E-mail", "alice@example.com", "bob@example.com", "2025-03-04 15:20:10"},
                {"Web", "http://bank.example.com", "http://b.example.com", "2025-03-04 15:20:10"},
                {"Web 2", "", "http://c.example.com", "2025-03-04 15:20:10"},
                {"Date Assign", "03/04/2025", "02/01/2025", "2025-03-04 15:20:10"},
                {"Date Expire", "03/10/2025", "12/24/2025", "2025-03-04 15:20:10"},
            }));
  // Cut to the second, not rounded.
  EXPECT_EQ(Count("select count(*) as n from History where DateChange = #03/04/2025 15:20:10#"),
            static_cast<int>(rows.size()));
}

// The stamp goes through text in the stored pattern and back; it comes back
// whole in every order of the system's dates.
TEST_F(HistoryTest, TheStampSurvivesEveryDateOrder) {
  struct Case {
    const char* shortDate;
    char separator;
    // The fixed day written in the stored pattern. The fourth of March is a valid date with day
    // and month swapped too, so a mix-up would raise no error but give the third of April, which
    // the DateChange check catches.
    const char* stored;
    const char* assigned;
  } cases[] = {{"M/d/yyyy", '/', "mm/dd/yyyy", "03/04/2025"},
               {"dd/MM/yyyy", '/', "dd/mm/yyyy", "04/03/2025"},
               {"yyyy-MM-dd", '-', "yyyy/mm/dd", "2025-03-04"}};
  Connect();
  AddGroup("Mail");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TFormatSettings settings;
    settings.ShortDateFormat = c.shortDate;
    settings.DateSeparator = c.separator;
    // Lives for one pass, so the next case starts from the restored settings. A slash in a pattern
    // stands for the date separator, which is why yyyy/mm/dd gives 2025-03-04 in the last case.
    TScopedFormatSettings formats(settings);
    state_.StoredDateFormat = c.stored;
    dm_->qryPasswords->Append();
    dm_->qryPasswords->Post();
    int id = dm_->qryPasswordsPasswordID->AsInteger();
    EXPECT_EQ(Select("select * from History where PasswordID = " + std::to_string(id),
                     {"NewValue", "DateChange"}),
              (TextRows{{c.assigned, "2025-03-04 15:20:10"}}));
  }
}

// History.NewValue narrower than the third change's new value: the insert
// of that row fails, and the post leaves no history row at all.
TEST_F(HistoryTest, AFailingInsertLeavesNoRowOfThatPost) {
  // Must come before Connect, which opens the database chosen here. Ten characters are just enough
  // for the assign date, 03/04/2025, so the first post succeeds.
  UseDatabase(10);
  Connect();
  AddGroup("Mail");
  dm_->qryPasswords->Append();
  dm_->qryPasswordsDescription->SetAsString("a");
  dm_->qryPasswordsID->SetAsString("x");
  dm_->qryPasswords->Post();
  int id = dm_->qryPasswordsPasswordID->AsInteger();
  const TextRows written = {
      {"Description", "", "a"}, {"ID", "", "x"}, {"Date Assign", "", "03/04/2025"}};
  ASSERT_EQ(HistoryOf(id), written);

  EditAccount(id);
  dm_->qryPasswordsDescription->SetAsString("b");
  dm_->qryPasswordsID->SetAsString("y");
  // Fifteen characters against a width of ten. The rows for Description and ID come earlier in the
  // field order, so they are inserted before this one fails.
  dm_->qryPasswordsID2->SetAsString("longer than ten");
  EXPECT_THROW(dm_->qryPasswords->Post(), EDatabaseError);
  // Same rows as before the edit: the two that went in ahead of the failing one were undone with
  // it.
  EXPECT_EQ(HistoryOf(id), written);
  // A transaction left open by the failure would take in the posts that follow.
  EXPECT_FALSE(dm_->DB->InTransaction());
  // The account row itself was posted before the history.
  EXPECT_EQ(Select("select * from Passwords", {"Description", "ID2"}),
            (TextRows{{"b", "longer than ten"}}));

  // The next post records again.
  EditAccount(id);
  dm_->qryPasswordsDescription->SetAsString("c");
  dm_->qryPasswords->Post();
  TextRows rows = HistoryOf(id);
  // The old value is "b", from the post whose history failed: the comparison starts from the
  // account row as stored, not from the last value in the history.
  EXPECT_EQ(rows.back(), (Row{"Description", "b", "c"}));
}

}  // namespace

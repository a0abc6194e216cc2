// The data module: its queries over the store's schema, the handlers of
// accounts and groups, and what it tells the application.
#include <algorithm>
#include <functional>

#include "DataModuleFixture.h"
#include "DatabasePath.h"

namespace {

// The date of TestNow() with no time part.
const TDateTime kMarch4 = EncodeDate(2025, 3, 4);

// Every query of the module opens on a fresh database and on one with data,
// its persistent fields bound to the columns.
TEST_F(DataModuleTest, EveryQueryOpensOnAFreshDatabaseAndWithData) {
  Connect();
  auto openAll = [&] {
    // Walking the components covers a query added to the module later without a change here.
    for (int i = 0; i < dm_->ComponentCount(); ++i) {
      TQuery* q = dynamic_cast<TQuery*>(dm_->Components(i));
      if (!q || q == dm_->qryTemp) continue;
      SCOPED_TRACE(q->Name());
      // Connect has opened many of these already, and Open on an open dataset does nothing, so
      // closing first forces a real read.
      q->Close();
      EXPECT_NO_THROW(q->Open());
    }
  };
  openAll();
  AddGroup("Mail");
  dm_->qryPasswords->Append();
  dm_->qryPasswordsDescription->SetAsString("Gmail");
  dm_->qryPasswordsExpireDate->SetAsDateTime(Date() + 3);
  dm_->qryPasswordsNotes->SetAsString("notes");
  dm_->qryPasswords->Post();
  // The second round reads the account just posted, which the two checks below rely on: an expiry
  // three days from today must give Remaining 3.
  openAll();
  EXPECT_EQ(dm_->qryExpired->FieldByName("Remaining")->AsInteger(), 3);
  EXPECT_EQ(dm_->qryExport->FieldByName("Notes")->AsString(), "notes");
}

TEST_F(DataModuleTest, AnInsertedAccountTakesTheFocusedGroupAndTodayWithoutTheTime) {
  // Fixes the clock at 15:20:10.750, so a time of day left in AssignDate would show.
  TScopedClock clock([] { return TestNow(); });
  Connect();
  int mail = AddGroup("Mail");
  AddGroup("Bank");
  // Bank was added last and is current. Going back to Mail shows that the account takes the
  // focused group and not the newest one.
  ASSERT_TRUE(dm_->qryGroups->Locate("GroupID", Variant(mail), TLocateOptions()));
  dm_->qryPasswords->Append();
  // Checked before Post: the group and the date are there as soon as the record is appended. The
  // Select below then checks what was stored.
  EXPECT_EQ(dm_->qryPasswordsGroupID->AsInteger(), mail);
  EXPECT_EQ(dm_->qryPasswordsAssignDate->AsDateTime(), kMarch4);
  dm_->qryPasswordsDescription->SetAsString("Gmail");
  dm_->qryPasswords->Post();
  EXPECT_EQ(Select("select * from Passwords", {"GroupID", "AssignDate"}),
            (TextRows{{std::to_string(mail), "2025-03-04 00:00:00"}}));
}

// Typed or set with a time of day, both account dates keep the date alone,
// whatever the order of the system's dates.
TEST_F(DataModuleTest, AccountDatesAreStoredWithoutTheTimeOfDay) {
  // The three typed texts all mean 10 March 2025. Read in the wrong order, "03/10/2025" would
  // become 3 October, so a mix-up of day and month shows in the stored date.
  struct Case {
    const char* name;
    const char* shortDate;
    char separator;
    const char* stored;
    const char* typed;
  } cases[] = {
      {"month first", "M/d/yyyy", '/', "mm/dd/yyyy", "03/10/2025 4:15:30 PM"},
      {"day first", "dd/MM/yyyy", '/', "dd/mm/yyyy", "10/03/2025 16:15"},
      {"year first", "yyyy-MM-dd", '-', "yyyy/mm/dd", "2025-03-10 16:15:30"},
  };
  Connect();
  AddGroup("Mail");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFormatSettings settings;
    settings.ShortDateFormat = c.shortDate;
    settings.DateSeparator = c.separator;
    // Replaces the fixture's settings for this case and puts them back at the end of the loop
    // body.
    TScopedFormatSettings formats(settings);
    state_.StoredDateFormat = c.stored;
    dm_->qryPasswords->Append();
    dm_->qryPasswordsDescription->SetAsString(c.name);
    dm_->qryPasswordsExpireDate->SetAsString(c.typed);
    // 0.6 of a day is 14:24. Past noon, rounding to the nearest day would give 2 March; the
    // expected 1 March shows that the time is cut off.
    dm_->qryPasswordsAssignDate->SetAsDateTime(EncodeDate(2025, 3, 1) + 0.6);
    dm_->qryPasswords->Post();
    int id = dm_->qryPasswordsPasswordID->AsInteger();
    EXPECT_EQ(Select("select * from Passwords where PasswordID = " + std::to_string(id),
                     {"ExpireDate", "AssignDate"}),
              (TextRows{{"2025-03-10 00:00:00", "2025-03-01 00:00:00"}}));
  }
}

// Six rounds: each way of writing the name, once on an appended group and once on a stored group
// put into edit state.
TEST_F(DataModuleTest, AGroupPostedWithoutANameIsUntitled) {
  struct Case {
    const char* name;
    std::function<void(TField*)> write;
    std::string stored;
  } cases[] = {
      {"empty", [](TField* f) { f->SetAsString(""); }, "Untitled"},
      {"null", [](TField* f) { f->Clear(); }, "Untitled"},
      {"named", [](TField* f) { f->SetAsString("Bank"); }, "Bank"},
  };
  Connect();
  for (bool edit : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (edit ? " edit" : " append"));
      if (edit) {
        // The group starts with a real name, so "Untitled" can come only from the emptied field
        // and not from a default set on insert.
        AddGroup("Named");
        dm_->qryGroups->Edit();
      } else {
        dm_->qryGroups->Append();
      }
      c.write(dm_->qryGroupsName);
      // AddGroup has posted a group itself in the edit rounds. Clearing the flag and the calls
      // here leaves the checks to the Post below alone.
      state_.DatabaseModified = false;
      notify_.calls.clear();
      dm_->qryGroups->Post();
      EXPECT_TRUE(state_.DatabaseModified);
      EXPECT_TRUE(notify_.Called("RepaintStatusBar"));
      int id = dm_->qryGroupsGroupID->AsInteger();
      EXPECT_EQ(Select("select * from Groups where GroupID = " + std::to_string(id), {"Name"}),
                (TextRows{{c.stored}}));
    }
  }
}

// "Save Changes?" is asked before an edited account is posted when the
// application wants it, never for a new one, and never for the
// application's own quiet posts, which do not mark the database modified.
TEST_F(DataModuleTest, ConfirmationBeforeSavingAnEditedAccount) {
  // The first four flags set the case up and the last three are expected. In the case answered No
  // the row stays, yet modified is true: the flag and the repaint follow the post whatever the
  // answer was.
  struct Case {
    const char* name;
    bool confirmSave, quietPost, append, answer;
    bool asked, changed, modified;
  } cases[] = {
      {"append never asks", true, false, true, false, false, true, true},
      {"edit asks, Yes saves", true, false, false, true, true, true, true},
      {"edit asks, No keeps the row", true, false, false, false, true, false, true},
      {"no confirmation wanted", false, false, false, false, false, true, true},
      {"quiet post", true, true, false, false, false, true, false},
  };
  TScopedClock clock([] { return TestNow(); });
  Connect();
  AddGroup("Mail");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left the confirmation on; the original account is made without it.
    state_.ConfirmSave = false;
    int id = AddAccount("original");
    TextRows history = HistoryOf(id);
    notify_.calls.clear();
    // Assigning drops an answer the case before did not use. For the append the queued answer is
    // No, so a question asked there would not pass as a silent Yes, which is what an empty queue
    // gives.
    notify_.answers = {c.answer};
    // Making the original account has set the flag already.
    state_.DatabaseModified = false;
    state_.ConfirmSave = c.confirmSave;
    state_.QuietPost = c.quietPost;
    if (c.append) {
      dm_->qryPasswords->Append();
      dm_->qryPasswordsDescription->SetAsString("changed");
      dm_->qryPasswords->Post();
      id = dm_->qryPasswordsPasswordID->AsInteger();
      history.clear();
    } else {
      EditAccount(id);
      dm_->qryPasswordsDescription->SetAsString("changed");
      dm_->qryPasswords->Post();
    }
    // Reset before the next case adds its account, which would otherwise be posted quietly too.
    state_.QuietPost = false;
    // Holds for the answer No as well: the edit is over and the record is not left in edit state.
    EXPECT_EQ(dm_->qryPasswords->State(), dsBrowse);
    EXPECT_EQ(notify_.Named("ConfirmYesNo"),
              c.asked ? std::vector<std::string>{"ConfirmYesNo(Save Changes?)"}
                      : std::vector<std::string>{});
    EXPECT_EQ(
        Select("select * from Passwords where PasswordID = " + std::to_string(id), {"Description"}),
        (TextRows{{c.changed ? "changed" : "original"}}));
    // A refused save must leave the history as it was. The quiet post takes the second branch, so
    // it is held to the same history row as an ordinary save.
    if (!c.changed) {
      EXPECT_EQ(HistoryOf(id), history);
    } else if (!c.append) {
      EXPECT_EQ(HistoryOf(id).back(),
                (std::vector<std::string>{"Description", "original", "changed"}));
    }
    EXPECT_EQ(state_.DatabaseModified, c.modified);
    EXPECT_EQ(notify_.Called("RepaintStatusBar"), c.modified);
  }
}

TEST_F(DataModuleTest, DeletingAGroupRemovesItsAccountsAndTheirHistory) {
  Connect();
  int mail = AddGroup("Mail");
  AddAccount("Gmail");
  AddAccount("Work mail");
  int bank = AddGroup("Bank");
  int kept = AddAccount("Bank of Example");
  // Taken before the delete, to show that the other group's history keeps its size.
  const size_t keptHistory = HistoryOf(kept).size();
  // Bank is current after the lines above, so without this the wrong group would be deleted.
  ASSERT_TRUE(dm_->qryGroups->Locate("GroupID", Variant(mail), TLocateOptions()));
  state_.DatabaseModified = false;
  dm_->qryGroups->Delete();
  EXPECT_TRUE(state_.DatabaseModified);
  // Counts by GroupID in both tables, which works because history rows carry the group of their
  // account.
  auto count = [&](const char* table, int group) {
    return Count(std::string("select count(*) as n from ") + table +
                 " where GroupID = " + std::to_string(group));
  };
  EXPECT_EQ(count("Passwords", mail), 0);
  EXPECT_EQ(count("History", mail), 0);
  EXPECT_EQ(count("Passwords", bank), 1);
  EXPECT_EQ(HistoryOf(kept).size(), keptHistory);
}

TEST_F(DataModuleTest, AnAccountMovedToAnotherGroupTakesItsHistoryAlong) {
  Connect();
  AddGroup("Mail");
  int id = AddAccount("Gmail");
  // Adds a third history row, after the two written for the new account, so that the move has rows
  // of both kinds to take along.
  EditAccount(id);
  dm_->qryPasswordsPassword->SetAsString("secret");
  dm_->qryPasswords->Post();
  int bank = AddGroup("Bank");
  EditAccount(id);
  dm_->qryPasswordsGroupID->SetAsInteger(bank);
  dm_->qryPasswords->Post();
  // Exactly three rows are expected, all under Bank: the move changes the GroupID of existing rows
  // and writes no row of its own.
  EXPECT_EQ(Select("select * from History where PasswordID = " + std::to_string(id) +
                       " order by HistoryID",
                   {"GroupID", "FieldName"}),
            (TextRows{{std::to_string(bank), "Description"},
                      {std::to_string(bank), "Date Assign"},
                      {std::to_string(bank), "Password"}}));
}

// Records the queries refreshed, in order.
class TRefreshRecorder : public TObject {
  // Hangs on BeforeRefresh, so it sees calls of Refresh; a query closed and opened again is not
  // recorded. It must live as long as the events pointing to it can fire.
  KL_CLASS(TRefreshRecorder, TObject)
 public:
  void Refreshed(TDataSet* DataSet) { names.push_back(DataSet->Name()); }
  std::vector<std::string> names;
};

TEST_F(DataModuleTest, PostsAndDeletesKeepTheLookupsAndTheExpiryListCurrent) {
  Connect();
  TRefreshRecorder recorder;
  // Hooks every query of the module, so an unexpected refresh of the groups or the history would
  // show as well.
  for (int i = 0; i < dm_->ComponentCount(); ++i)
    if (TQuery* q = dynamic_cast<TQuery*>(dm_->Components(i)))
      q->BeforeRefresh = TDataSetNotifyEvent(&recorder, &TRefreshRecorder::Refreshed);
  const std::vector<std::string> order = {"qryLookupPasswords", "qryLookupID",   "qryLookupID2",
                                          "qryLookupURL",       "qryLookupURL2", "qryLookupEmail",
                                          "qryExpired"};
  AddGroup("Mail");
  EXPECT_TRUE(recorder.names.empty());  // groups refresh nothing
  dm_->qryPasswords->Append();
  dm_->qryPasswordsDescription->SetAsString("Gmail");
  dm_->qryPasswordsID->SetAsString("alice");
  dm_->qryPasswordsExpireDate->SetAsDateTime(Date() + 5);
  dm_->qryPasswords->Post();
  // The first post after connecting reads all seven lists, in this order; from then on the module
  // can follow changes by value.
  EXPECT_EQ(recorder.names, order);
  EXPECT_TRUE(dm_->qryLookupID->Locate("ID", Variant(AnsiString("alice")), TLocateOptions()));
  EXPECT_EQ(dm_->qryExpired->FieldByName("Remaining")->AsInteger(), 5);

  recorder.names.clear();
  state_.DatabaseModified = false;
  notify_.calls.clear();
  dm_->qryPasswords->Delete();
  // The lists were read: the delete changes them by the account's values.
  EXPECT_TRUE(recorder.names.empty());
  EXPECT_TRUE(state_.DatabaseModified);
  EXPECT_TRUE(notify_.Called("RepaintStatusBar"));
  // The account was the one holder of "alice" and the one with an expiry date, so both lists end
  // up empty.
  EXPECT_TRUE(dm_->qryLookupID->IsEmpty());
  EXPECT_TRUE(dm_->qryExpired->IsEmpty());
}

// A post re-reads no list: the lookups of the fields it changed take the old
// and the new value, the expiry list the account's row (a re-read is a scan
// of every account). A deleted group takes accounts along: the next post
// re-reads everything.
TEST_F(DataModuleTest, APostRereadsWhatItsChangesCanAlter) {
  Connect();
  TRefreshRecorder recorder;
  for (int i = 0; i < dm_->ComponentCount(); ++i)
    if (TQuery* q = dynamic_cast<TQuery*>(dm_->Components(i)))
      q->BeforeRefresh = TDataSetNotifyEvent(&recorder, &TRefreshRecorder::Refreshed);
  using Names = std::vector<std::string>;
  const Names all = {"qryLookupPasswords", "qryLookupID",    "qryLookupID2", "qryLookupURL",
                     "qryLookupURL2",      "qryLookupEmail", "qryExpired"};
  int mail = AddGroup("Mail");
  // This first post reads the lists. It has to come before the loop, whose posts are expected to
  // read none.
  int id = AddAccount("Gmail");
  int work = AddGroup("Work");
  // The changes pile up on one account, and the checks after the loop depend on them all: password
  // "s1", ID "alice", the URL2, the expiry in three days and the move to Work.
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"the password", [&] { dm_->qryPasswordsPassword->SetAsString("s1"); }},
      {"two IDs",
       [&] {
         dm_->qryPasswordsID->SetAsString("alice");
         dm_->qryPasswordsURL2->SetAsString("http://x");
       }},
      {"the notes", [&] { dm_->qryPasswordsNotes->SetAsString("n"); }},
      {"the description", [&] { dm_->qryPasswordsDescription->SetAsString("Mail"); }},
      {"the expiry", [&] { dm_->qryPasswordsExpireDate->SetAsDateTime(Date() + 3); }},
      {"the group", [&] { dm_->qryPasswordsGroupID->SetAsInteger(work); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditAccount(id);
    c.change();
    // Cleared just before the post, so nothing recorded earlier counts.
    recorder.names.clear();
    dm_->qryPasswords->Post();
    EXPECT_EQ(recorder.names, Names());
  }
  EXPECT_TRUE(dm_->qryLookupID->Locate("ID", Variant(AnsiString("alice")), TLocateOptions()));
  EXPECT_TRUE(
      dm_->qryLookupURL2->Locate("URL2", Variant(AnsiString("http://x")), TLocateOptions()));
  EXPECT_TRUE(
      dm_->qryLookupPasswords->Locate("Password", Variant(AnsiString("s1")), TLocateOptions()));
  EXPECT_EQ(dm_->qryExpired->FieldByName("Remaining")->AsInteger(), 3);

  // The last case moved the account to Work, so deleting Work takes it along with "alice" and its
  // other values.
  ASSERT_TRUE(dm_->qryGroups->Locate("GroupID", Variant(work), TLocateOptions()));
  dm_->qryGroups->Delete();
  // The new account needs a current group, and Work is gone.
  ASSERT_TRUE(dm_->qryGroups->Locate("GroupID", Variant(mail), TLocateOptions()));
  recorder.names.clear();
  AddAccount("Other");
  // The new account has no password, ID or expiry date, yet all seven lists are read: the group's
  // accounts left without their values being taken out one by one.
  EXPECT_EQ(recorder.names, all);
  EXPECT_FALSE(dm_->qryLookupID->Locate("ID", Variant(AnsiString("alice")), TLocateOptions()));
}

// The values a lookup offers, in its order.
std::vector<std::string> ListOf(TQuery* Lookup) {
  std::vector<std::string> values;
  TField* field = Lookup->Fields()->Fields(0);
  for (Lookup->First(); !Lookup->Eof(); Lookup->Next())
    values.push_back(field->IsNull() ? "<null>" : field->AsString());
  return values;
}

// A save of one account's password, and the passwords' list after it.
struct TPasswordStep {
  const char* what;
  int account;
  Variant password;
  std::vector<std::string> passwords;
};

// A save takes the values it changed out of the lookups and puts the new ones
// in, without reading every account: after each the lists hold what a fresh
// read of their statements gives. Accounts added by other means than a post
// were not counted; the next post reads the lists again.
TEST_F(DataModuleTest, ASaveChangesTheLookupsByTheValuesItChanged) {
  Connect();
  TRefreshRecorder recorder;
  for (TQuery* q : dm_->LookupQueries())
    q->BeforeRefresh = TDataSetNotifyEvent(&recorder, &TRefreshRecorder::Refreshed);
  const int group = AddGroup("Mail");
  const int a = AddAccount("A");
  const int b = AddAccount("B");
  // Traced by holders: "one" leaves when a takes "two", which both then hold. b changes to "Two",
  // but the list keeps "two" while a still holds it. When a is cleared, b is the holder left and
  // the entry becomes "Two". Clearing b empties the list, and "five" starts it again.
  const TPasswordStep steps[] = {
      {"a new value joins", a, Variant("one"), {"one"}},
      {"a second one joins after it", b, Variant("two"), {"one", "two"}},
      {"a value no account holds leaves", a, Variant("two"), {"two"}},
      {"a value in other letter case is the same value", b, Variant("Two"), {"two"}},
      {"it takes the case of the account still holding it", a, Null(), {"Two"}},
      {"the last holder gone, the value goes", b, Null(), {}},
      {"an empty list takes a value again", b, Variant("five"), {"five"}},
  };
  const std::string fresh = dm_->qryLookupPasswords->SQL()->Text();
  for (const TPasswordStep& step : steps) {
    SCOPED_TRACE(step.what);
    EditAccount(step.account);
    // SetValue takes the Null steps too, which a text could not express.
    dm_->qryPasswordsPassword->SetValue(step.password);
    // Changes a second lookup in the same post. Each account keeps its own address, so the list
    // ends with one value per account.
    dm_->qryPasswordsEmail->SetAsString("mail" + std::to_string(step.account));
    recorder.names.clear();
    dm_->qryPasswords->Post();
    EXPECT_TRUE(recorder.names.empty());
    EXPECT_EQ(ListOf(dm_->qryLookupPasswords), step.passwords);
    std::vector<std::string> read;
    for (const std::vector<std::string>& row : Select(fresh, {"Password"})) read.push_back(row[0]);
    std::vector<std::string> held = ListOf(dm_->qryLookupPasswords);
    // Sorted on both sides because a saved value joins at the end of the list, while the engine
    // may give it elsewhere. The exact order is checked against the step above.
    std::sort(read.begin(), read.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, read);
  }
  EXPECT_EQ(ListOf(dm_->qryLookupEmail),
            (std::vector<std::string>{"mail" + std::to_string(a), "mail" + std::to_string(b)}));

  // This row goes past the module's handlers, so the module's counts no longer match the table.
  Exec("insert into Passwords (GroupID, Description, Password) values (" + std::to_string(group) +
       ", 'imported', 'three')");
  EditAccount(a);
  dm_->qryPasswordsPassword->SetAsString("four");
  recorder.names.clear();
  dm_->qryPasswords->Post();
  // The edit touched the password alone, yet every lookup is read: once an uncounted account
  // exists, the counts of all of them are in doubt.
  EXPECT_EQ(recorder.names.size(), dm_->LookupQueries().size());
  std::vector<std::string> held = ListOf(dm_->qryLookupPasswords);
  std::sort(held.begin(), held.end());
  // "five" is still held by b, "four" was just saved for a, and "three" came with the inserted
  // row.
  EXPECT_EQ(held, (std::vector<std::string>{"five", "four", "three"}));
}

// The lists come from one read of the accounts that also counts the accounts
// behind each value: each value where and as the engine's DISTINCT gives it
// (its first account's letter case; the empty text is a value), and the
// first save after the read already knows when a value's last holder goes.
TEST_F(DataModuleTest, TheListsReadTheirValuesAndTheirCountsInOnePass) {
  Connect();
  const int group = AddGroup("Mail");
  // SQL literals with their own quotes, so that Null can stand beside the empty text ''. Without
  // regard to case, "bob" has three holders, "alice" two, the empty text and "carol" one each.
  const char* const passwords[] = {"'bob'", "'alice'", "'Bob'",   "''",
                                   "Null",  "'ALICE'", "'carol'", "'bob'"};
  int n = 0;
  for (const char* password : passwords) {
    // Even rows get 'x@y' and odd ones 'X@Y'. The first row is even, so the single address listed
    // must be "x@y".
    Exec("insert into Passwords (GroupID, Description, Password, Email) values (" +
         std::to_string(group) + ", 'A" + std::to_string(n) + "', " + password + ", " +
         (n % 2 ? "'X@Y'" : "'x@y'") + ")");
    ++n;
  }
  // The rows were inserted past the module, so its open queries have to read them before an
  // account can be located.
  dm_->qryPasswords->Refresh();
  for (TQuery* q : dm_->LookupQueries()) q->Refresh();
  // Tells the module that its lists have just been read. Without it the first save below would
  // read them all again and the recorder would not stay empty.
  dm_->LookupListsRead();
  // Runs the lookup's own statement through a separate query, so the engine's answer is
  // independent of what the module holds.
  auto fresh = [&](TQuery* Lookup) {
    std::vector<std::string> values;
    for (const std::vector<std::string>& row :
         Select(Lookup->SQL()->Text(), {Lookup->Fields()->Fields(0)->FieldName()}))
      values.push_back(row[0]);
    return values;
  };
  for (TQuery* q : dm_->LookupQueries()) {
    SCOPED_TRACE(q->Name());
    // Compared unsorted: the order has to match the engine's as well.
    EXPECT_EQ(ListOf(q), fresh(q));
  }
  // Each value stands where its first account puts it and in that account's letter case; the Null
  // of the fifth row is left out.
  EXPECT_EQ(ListOf(dm_->qryLookupPasswords),
            (std::vector<std::string>{"bob", "alice", "", "carol"}));
  EXPECT_EQ(ListOf(dm_->qryLookupEmail), std::vector<std::string>{"x@y"});

  TRefreshRecorder recorder;
  for (TQuery* q : dm_->LookupQueries())
    q->BeforeRefresh = TDataSetNotifyEvent(&recorder, &TRefreshRecorder::Refreshed);
  const int carol = Count("select PasswordID as n from Passwords where Password = 'carol'");
  // The highest ID is the last "bob" inserted, not the account that gave the list its entry.
  const int bob = Count("select max(PasswordID) as n from Passwords where Password = 'bob'");
  // "carol" has one holder and goes at the first step. "bob" loses one of three holders and stays,
  // while "dave" joins at the end.
  const TPasswordStep steps[] = {
      {"the last holder of a value leaves it", carol, Null(), {"bob", "alice", ""}},
      {"a value held by others stays", bob, Variant("dave"), {"bob", "alice", "", "dave"}},
  };
  for (const TPasswordStep& step : steps) {
    SCOPED_TRACE(step.what);
    EditAccount(step.account);
    dm_->qryPasswordsPassword->SetValue(step.password);
    dm_->qryPasswords->Post();
    EXPECT_TRUE(recorder.names.empty());
    EXPECT_EQ(ListOf(dm_->qryLookupPasswords), step.passwords);
    std::vector<std::string> read = fresh(dm_->qryLookupPasswords), held = step.passwords;
    std::sort(read.begin(), read.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, read);
  }
}

// A delete takes the account's values out of the lookups and its row out of
// the expiry list, without reading every account: after each the lists hold
// what a fresh read of their statements gives. The stored values leave, not
// those of an edit under way. Accounts added by other means than a post were
// not counted: the next delete reads the lists again.
TEST_F(DataModuleTest, ADeleteChangesTheListsByTheDeletedAccountsValues) {
  Connect();
  const int group = AddGroup("Mail");
  // A whole day number, so it can be written into the SQL text as a plain integer.
  const int day = int(Date()) + 10;
  auto add = [&](const char* Description, const char* Password, const std::string& Expires) {
    Exec("insert into Passwords (GroupID, Description, Password, ExpireDate) values (" +
         std::to_string(group) + ", '" + Description + "', '" + Password + "', " + Expires + ")");
    // The account just inserted has the highest PasswordID, so this is its ID.
    return Count("select max(PasswordID) as n from Passwords");
  };
  const int one = add("One", "shared", std::to_string(day));
  const int two = add("Two", "Shared", std::to_string(day + 1));
  const int three = add("Three", "own", "Null");
  const int four = add("Four", "four", std::to_string(day + 2));
  dm_->qryPasswords->Refresh();
  for (TQuery* q : dm_->LookupQueries()) q->Refresh();
  dm_->qryExpired->Refresh();
  dm_->LookupListsRead();
  TRefreshRecorder recorder;
  for (TQuery* q : dm_->LookupQueries())
    q->BeforeRefresh = TDataSetNotifyEvent(&recorder, &TRefreshRecorder::Refreshed);
  // The expiry list is not among LookupQueries() and needs its own hook.
  dm_->qryExpired->BeforeRefresh = TDataSetNotifyEvent(&recorder, &TRefreshRecorder::Refreshed);
  const std::string expired = dm_->qryExpired->SQL()->Text();
  // With Typed given, the record is deleted in the middle of an edit that was not saved. The
  // recorder is cleared after the typing, so just the delete is measured.
  auto remove = [&](int Account, const char* Typed) {
    ASSERT_TRUE(dm_->qryPasswords->Locate("PasswordID", Variant(Account), TLocateOptions()));
    if (Typed) {
      dm_->qryPasswords->Edit();
      dm_->qryPasswordsPassword->SetAsString(Typed);
    }
    recorder.names.clear();
    dm_->qryPasswords->Delete();
  };
  // Passwords start as "shared", "Shared", "own" and "four". Three takes "own" along. When One
  // goes, Two still holds the value, and the entry keeps its place but turns into "Shared". Four
  // is deleted with "typed" in its field, and it is the stored "four" that has to leave.
  struct TStep {
    const char* what;
    int account;
    const char* typed;  // a password typed into the account before the delete
    std::vector<std::string> passwords;
  } const steps[] = {
      {"a value its last holder takes along", three, nullptr, {"shared", "four"}},
      {"a value another account holds stays, in its case", one, nullptr, {"Shared", "four"}},
      {"the stored value leaves, not the one typed", four, "typed", {"Shared"}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    remove(step.account, step.typed);
    EXPECT_TRUE(recorder.names.empty());
    EXPECT_EQ(ListOf(dm_->qryLookupPasswords), step.passwords);
    std::vector<std::string> read;
    for (const std::vector<std::string>& row :
         Select(dm_->qryLookupPasswords->SQL()->Text(), {"Password"}))
      read.push_back(row[0]);
    // Unsorted, since removals must leave the rest in the engine's order.
    EXPECT_EQ(read, step.passwords);
    // Compared after each step, also for Three, which has no expiry date and must leave this list
    // unchanged.
    EXPECT_EQ(RowsOf(dm_->qryExpired, {"PasswordID", "Remaining"}),
              Select(expired, {"PasswordID", "Remaining"}));
  }

  Exec("insert into Passwords (GroupID, Description, Password) values (" + std::to_string(group) +
       ", 'imported', 'imported')");
  // Brings the new row into qryPasswords. That does not count it for the lookups, so the delete
  // that follows reads all seven lists.
  dm_->qryPasswords->Refresh();
  remove(two, nullptr);
  EXPECT_EQ(recorder.names, (std::vector<std::string>{
                                "qryLookupPasswords", "qryLookupID", "qryLookupID2", "qryLookupURL",
                                "qryLookupURL2", "qryLookupEmail", "qryExpired"}));
  EXPECT_EQ(ListOf(dm_->qryLookupPasswords), std::vector<std::string>{"imported"});
  // Two was the last account with an expiry date; the imported one has none.
  EXPECT_TRUE(dm_->qryExpired->IsEmpty());
}

// A list whose statement was given another form than one field's DISTINCT
// is read as the engine gives it, and again after a save that changes its
// field: it never merges values the statement keeps apart.
TEST_F(DataModuleTest, AListOfAnotherFormIsReadAsItsStatementGivesIt) {
  Connect();
  AddGroup("Mail");
  const int a = AddAccount("A");
  const int b = AddAccount("B");
  TRefreshRecorder recorder;
  // Just this list is watched, because its statement alone is replaced.
  dm_->qryLookupID->BeforeRefresh = TDataSetNotifyEvent(&recorder, &TRefreshRecorder::Refreshed);
  // Both statements can give the same ID twice: the first has no DISTINCT, and the second
  // distinguishes rows by the description too, so "same2" of A and "same2" of B stay two rows.
  const char* const statements[] = {
      "SELECT Passwords.ID FROM Passwords WHERE Passwords.ID Is Not Null",
      "SELECT DISTINCT Passwords.ID, Passwords.Description FROM Passwords WHERE Passwords.ID Is "
      "Not Null",
  };
  int round = 0;
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    ++round;
    // Changing the statement closes the query, so it has to be opened again.
    dm_->qryLookupID->SQL()->SetText(sql);
    dm_->qryLookupID->Open();
    for (int account : {a, b}) {
      EditAccount(account);
      // The round's number makes the second round change the field again; saving "same1" twice
      // would leave nothing to re-read for.
      dm_->qryPasswordsID->SetAsString("same" + std::to_string(round));
      recorder.names.clear();
      dm_->qryPasswords->Post();
      EXPECT_EQ(recorder.names, std::vector<std::string>{"qryLookupID"});
      EXPECT_EQ(RowsOf(dm_->qryLookupID, {"ID"}), Select(sql, {"ID"}));
    }
    // Two rows with one ID: merging by value would have left one.
    EXPECT_EQ(dm_->qryLookupID->RecordCount(), 2);
  }
}

// The expiry list follows each save by the account's row, read alone, put
// where the list's order (expiry date, group name, description, texts without
// regard to case) puts it: after every save it holds what a fresh read of its
// statement gives. Only a tie on all three, whose order is the engine's own,
// and a group renamed since the read make a save read the list again.
TEST_F(DataModuleTest, TheExpiryListFollowsEachSaveAsAFreshReadShowsIt) {
  Connect();
  const int mail = AddGroup("Mail");
  // In lower case on purpose. Without regard to case "bank" comes before "Mail", but by character
  // codes it would come after it.
  const int bank = AddGroup("bank");
  const int day = int(Date()) + 10;
  // Description and Expires are SQL literals, so texts bring their own quotes and either can be
  // Null.
  auto account = [&](int Group, const char* Description, const char* Expires) {
    Exec("insert into Passwords (GroupID, Description, ExpireDate) values (" +
         std::to_string(Group) + ", " + Description + ", " + Expires + ")");
    return Count("select max(PasswordID) as n from Passwords");
  };
  auto on = [&](int Days) { return std::to_string(day + Days); };
  // The list starts as Omega (bank), Alpha, Gamma, then Eclipse a day later and Zulu two days
  // later. The account "never" has no date and is absent.
  const int alpha = account(mail, "'Alpha'", on(0).c_str());
  const int gamma = account(mail, "'Gamma'", on(0).c_str());
  const int omega = account(bank, "'Omega'", on(0).c_str());
  const int eclipse = account(mail, "'Eclipse'", on(1).c_str());
  const int zulu = account(mail, "'Zulu'", on(2).c_str());
  const int never = account(mail, "'never'", "Null");
  dm_->qryPasswords->Refresh();
  dm_->qryExpired->Refresh();
  // Without this the first save would read the list again, which the first step forbids.
  dm_->LookupListsRead();
  TRefreshRecorder recorder;
  dm_->qryExpired->BeforeRefresh = TDataSetNotifyEvent(&recorder, &TRefreshRecorder::Refreshed);
  auto expires = [&](int Days) { dm_->qryPasswordsExpireDate->SetAsDateTime(day + Days); };
  auto describe = [&](const Variant& Text) { dm_->qryPasswordsDescription->SetValue(Text); };
  struct TStep {
    const char* what;
    int account;  // 0: a new account of Mail
    std::function<void()> change;
    // Each step works on the list the earlier ones left, so their order matters. The reread flag
    // is expected to be true twice: for the tie and for the first save after the group was
    // renamed.
    bool reread;
  } const steps[] = {
      {"a new account takes its place", 0,
       [&] {
         describe(Variant("beta"));
         expires(0);
       },
       false},
      {"an earlier date goes first", zulu, [&] { expires(-3); }, false},
      {"a description sorts by its letters, not its codes", eclipse,
       [&] {
         // Two literals because a hex escape takes every hex digit that follows: written in one
         // piece, the "c" of "clair" would become part of it. The accented E has to sort with E,
         // between "beta" and "Gamma", while its code 0xC9 would put it after both.
         describe(
             Variant("\xC9"
                     "clair"));
         expires(0);
       },
       false},
      {"another group sorts by its name", alpha,
       [&] { dm_->qryPasswordsGroupID->SetAsInteger(bank); }, false},
      {"no description sorts first", omega, [&] { describe(Null()); }, false},
      {"an account no longer expiring leaves", gamma, [&] { dm_->qryPasswordsExpireDate->Clear(); },
       false},
      {"an account expiring joins", never, [&] { expires(5); }, false},
      {"a tie on every field is read again", never,
       [&] {
         // Same date, same group and, without regard to case, same description as "beta" from the
         // first step, so the three sort fields cannot decide which comes first.
         describe(Variant("BETA"));
         expires(0);
       },
       true},
      {"after a group was renamed the list is read again", zulu,
       [&] {
         // The loop has already put zulu into edit state. That edit is dropped before the group is
         // changed, and the account is edited anew afterwards.
         dm_->qryPasswords->Cancel();
         ASSERT_TRUE(dm_->qryGroups->Locate("GroupID", Variant(bank), TLocateOptions()));
         dm_->qryGroups->Edit();
         // The new name moves the group from before "Mail" to after it, so rows that were not
         // saved change their places too.
         dm_->qryGroupsName->SetAsString("Zbank");
         dm_->qryGroups->Post();
         EditAccount(zulu);
         describe(Variant("Yankee"));
       },
       true},
      {"and followed again after", zulu, [&] { expires(7); }, false},
  };
  const std::vector<std::string> columns = {"ExpireDate", "Name",       "Description",
                                            "GroupID",    "PasswordID", "Remaining"};
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.account) {
      EditAccount(step.account);
    } else {
      // A new account goes into the current group, and the steps before may have left another one
      // current.
      ASSERT_TRUE(dm_->qryGroups->Locate("GroupID", Variant(mail), TLocateOptions()));
      dm_->qryPasswords->Append();
    }
    step.change();
    recorder.names.clear();
    dm_->qryPasswords->Post();
    // At most one read per save, even when the list cannot be followed by the row alone.
    EXPECT_EQ(recorder.names.size(), step.reread ? 1u : 0u);
    // Compares order and all columns, including the group name and Remaining, with a fresh run of
    // the statement.
    EXPECT_EQ(RowsOf(dm_->qryExpired, columns), Select(dm_->qryExpired->SQL()->Text(), columns));
  }
  // Of the seven accounts, the six left are beta, zulu, the renamed eclipse, alpha, omega and
  // never; gamma lost its date.
  EXPECT_EQ(dm_->qryExpired->RecordCount(), 6);
}

TEST_F(DataModuleTest, ExpiryListCountsTheDaysLeft) {
  Connect();
  AddGroup("Mail");
  // One date already past, today, and one more than a year ahead: an expired account stays listed
  // with a negative count.
  for (int days : {-2, 0, 400}) {
    dm_->qryPasswords->Append();
    dm_->qryPasswordsDescription->SetAsString("in " + std::to_string(days));
    dm_->qryPasswordsExpireDate->SetAsDateTime(Date() + days);
    dm_->qryPasswords->Post();
  }
  AddAccount("never");
  // Runs the statement itself, so this checks its arithmetic and order apart from how the module
  // keeps its list. The account without a date does not appear.
  EXPECT_EQ(Select(dm_->qryExpired->SQL()->Text(), {"Description", "Remaining"}),
            (TextRows{{"in -2", "-2"}, {"in 0", "0"}, {"in 400", "400"}}));
}

TEST_F(DataModuleTest, AfterAPostTheHistoryTabAndTheItemCountFollow) {
  TScopedClock clock([] { return TestNow(); });
  Connect();
  AddGroup("Mail");
  notify_.calls.clear();
  AddAccount("Gmail");
  EXPECT_TRUE(notify_.Called("ShowItemCount"));
  // The focused account's history shows the rows just written.
  EXPECT_EQ(dm_->qryHistory->RecordCount(), 2);
  // Image 0 stands for an account with history and -1 for one without, as the check at the end
  // shows.
  EXPECT_EQ(notify_.Named("SetHistoryTabImage").back(), "SetHistoryTabImage(0)");
  EXPECT_TRUE(notify_.Called("ClearHistoryGrouping"));

  // An account without history, written behind the module's back.
  Exec("insert into Passwords (GroupID, Description) values (" +
       std::to_string(dm_->qryGroupsGroupID->AsInteger()) + ", 'Bare')");
  dm_->qryPasswords->Refresh();
  // Cleared after the refresh, so the image checked below comes from moving to the account.
  notify_.calls.clear();
  ASSERT_TRUE(
      dm_->qryPasswords->Locate("Description", Variant(AnsiString("Bare")), TLocateOptions()));
  EXPECT_TRUE(dm_->qryHistory->IsEmpty());
  EXPECT_EQ(notify_.Named("SetHistoryTabImage").back(), "SetHistoryTabImage(-1)");
}

TEST_F(DataModuleTest, TheAccountSourceDrivesSaveButtonUndoCoverAndNotesTab) {
  Connect();
  // Without groups none of them is touched.
  const char* touched[] = {"SetSaveButtonPicture", "EnableUndo", "SetPasswordCoverCaption",
                           "SetNotesTabImage"};
  // Connecting has made calls of its own; from here on just the refresh without groups counts.
  notify_.calls.clear();
  dm_->qryPasswords->Refresh();
  for (const char* name : touched) EXPECT_FALSE(notify_.Called(name)) << name;

  AddGroup("Mail");
  dm_->qryPasswords->Refresh();
  EXPECT_FALSE(dm_->DSPasswords->AutoEdit());  // no accounts yet
  dm_->qryPasswords->Append();
  dm_->qryPasswordsDescription->SetAsString("Gmail");
  dm_->qryPasswordsPassword->SetAsString("pw");
  dm_->qryPasswordsNotes->SetAsString("notes");
  dm_->qryPasswords->Post();
  int full = dm_->qryPasswordsPasswordID->AsInteger();
  // Has neither password nor notes, to be set against the full account.
  int bare = AddAccount("Bare");

  // Moving between records may report a value several times, so the last call is what the
  // application ends up showing. An empty text means there was none.
  auto last = [&](const char* name) {
    std::vector<std::string> calls = notify_.Named(name);
    return calls.empty() ? std::string() : calls.back();
  };
  ASSERT_TRUE(dm_->qryPasswords->Locate("PasswordID", Variant(full), TLocateOptions()));
  EXPECT_TRUE(dm_->DSPasswords->AutoEdit());
  EXPECT_EQ(last("SetSaveButtonPicture"), "SetSaveButtonPicture(SAVEOFF)");
  EXPECT_EQ(last("EnableUndo"), "EnableUndo(false)");
  // The password "pw" has two characters but the cover shows five stars, so its length does not
  // show.
  EXPECT_EQ(last("SetPasswordCoverCaption"), "SetPasswordCoverCaption(*****)");
  EXPECT_EQ(last("SetNotesTabImage"), "SetNotesTabImage(0)");
  dm_->qryPasswords->Edit();
  dm_->qryPasswordsID->SetAsString("alice");
  EXPECT_EQ(last("SetSaveButtonPicture"), "SetSaveButtonPicture(SAVEON)");
  EXPECT_EQ(last("EnableUndo"), "EnableUndo(true)");
  dm_->qryPasswords->Cancel();
  EXPECT_EQ(last("SetSaveButtonPicture"), "SetSaveButtonPicture(SAVEOFF)");
  // Moving from the full account to the bare one must reset the cover and the tab image, not leave
  // them as they were.
  ASSERT_TRUE(dm_->qryPasswords->Locate("PasswordID", Variant(bare), TLocateOptions()));
  EXPECT_EQ(last("SetPasswordCoverCaption"), "SetPasswordCoverCaption()");
  EXPECT_EQ(last("SetNotesTabImage"), "SetNotesTabImage(-1)");
}

TEST_F(DataModuleTest, TheHistoryViewerCountsItsRecords) {
  Connect();
  notify_.calls.clear();
  // Connect does not open this query, so the count reported comes from opening it here.
  dm_->qryHistoryAll->Open();
  EXPECT_TRUE(notify_.Called("ShowHistoryRecordCount"));
}

// A null value leaves the key out of the file, which is how a case tests the default.
void WriteIni(const std::string& file, const char* key, const char* value) {
  if (value) WritePrivateProfileStringA("Options", key, value, file.c_str());
}

TEST_F(DataModuleTest, CreationAsksForTheDateFormatsOfTheSettings) {
  // Just the exact lower-case "short" selects the short format; a missing key, other letter case
  // and unknown words all give "long".
  struct Case {
    const char* value;
    const char* mode;
  } cases[] = {{nullptr, "long"},
               {"short", "short"},
               {"long", "long"},
               {"Short", "long"},
               {"other", "long"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "none");
    // Removes the value of the case before. There may be no file yet, so the result is not looked
    // at.
    DeleteFileA(state_.IniFileName.c_str());
    WriteIni(state_.IniFileName, "dateformat", c.value);
    notify_.calls.clear();
    // The settings file must be written by now, because the module reads it while being created.
    MakeModule();
    EXPECT_EQ(notify_.Named("SetDateDisplayFormats"),
              std::vector<std::string>{"SetDateDisplayFormats(" + std::string(c.mode) + ")"});
    // Freed in each round, since MakeModule would overwrite the pointer.
    FreeAndNil(dm_);
  }
}

// The notice belongs to exactly 120 pixels per inch: 144 does not show it either. At 120 it
// appears unless the setting is "1"; "0" and a missing key both leave it on.
TEST_F(DataModuleTest, CreationShowsTheLargeFontsNoticeOnlyAt120PixelsPerInch) {
  struct Case {
    int pixelsPerInch;
    const char* warningOff;
    bool shown;
  } cases[] = {{96, nullptr, false},
               {120, nullptr, true},
               {120, "0", true},
               {120, "1", false},
               {144, nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pixelsPerInch) + " " + (c.warningOff ? c.warningOff : "none"));
    DeleteFileA(state_.IniFileName.c_str());
    WriteIni(state_.IniFileName, "largefontwarning", c.warningOff);
    notify_.calls.clear();
    MakeModule("", c.pixelsPerInch);
    EXPECT_EQ(notify_.Called("ShowLargeFontsNotice"), c.shown);
    FreeAndNil(dm_);
  }
}

TEST_F(DataModuleTest, ADatabaseOnTheCommandLineBecomesTheCurrentOne) {
  MakeModule();
  // An empty command line leaves the path that SetUp wrote.
  EXPECT_EQ(GetDatabasePath(), path_);
  FreeAndNil(dm_);
  // No such file is made: creating the module with it records the path without needing the
  // database to exist.
  std::string other = folder_ / "other.qxdb";
  MakeModule(other);
  EXPECT_EQ(GetDatabasePath(), other);
}

std::string AliasValue(const char* name) {
  char value[MAX_PATH] = {};
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str(), name, RRF_RT_REG_SZ, nullptr,
                   value, &size) != ERROR_SUCCESS)
    return "<none>";
  return value;
}

TEST_F(DataModuleTest, TheDatabasePathLivesInTheAliasKey) {
  // SetUp has already written a path there, so the key is removed to start from nothing.
  RegDeleteKeyA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
  EXPECT_EQ(GetDatabasePath(), "");
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);  // made by the reading
  RegCloseKey(key);
  // Reading the path made the key but put no Path value into it.
  EXPECT_EQ(AliasValue("Path"), "<none>");

  // The path need not exist, as it is just stored. Exclusive is written along with it, which the
  // second check below shows.
  SetDatabasePath("C:\\data\\mine.qxdb");
  EXPECT_EQ(AliasValue("Path"), "C:\\data\\mine.qxdb");
  EXPECT_EQ(AliasValue("Exclusive"), "True");
  EXPECT_EQ(GetDatabasePath(), "C:\\data\\mine.qxdb");
}

}  // namespace

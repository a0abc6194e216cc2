// Import from another database file: the copy under the source's name, the
// source's names as values only, a wrong password, an empty source, a failure
// part-way, the keys of the dialog and the command's refusals.
#include "ImportQxdb.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AppWindowFixture.h"
#include "DatabaseSchema.h"
#include "DateUtils.h"
#include "EncryptedFile.h"
#include "ImportSources.h"
#include "KeyTyping.h"
#include "ModalScript.h"
#include "PlainDatabaseFile.h"
#include "Registry.h"
#include "Settings.h"

namespace import_qxdb {

// A statement with named parameters on the connection of the test alias.
void RunSql(const std::string& Sql, std::vector<std::pair<const char*, Variant>> Params = {}) {
  // The statement works on whatever database the test alias points to at the time, which is how
  // the same helper fills sources and fixture alike.
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql.c_str());
  // Values go in as parameters and not as part of the SQL text, so quotes in them need no
  // escaping.
  for (auto& [name, value] : Params) q->ParamByName(name)->SetValue(value);
  q->ExecSQL();
}

// The first field of the first row, as a number. Used to read ids that the database assigned
// itself.
int Id(const std::string& Sql) {
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql.c_str());
  q->Open();
  return q->Fields()->Fields(0)->AsInteger();
}

// Builds an encrypted source database at Path and lets Fill put rows into it. It works with its
// own state, program folder and data module, so the application's own are left alone; the global
// database path is borrowed for the time and given back at the end.
void MakeSource(const std::string& Path, const char* Password, const std::function<void()>& Fill) {
  ScratchFolder work;
  TStoreState state;
  state.ProgramDir = (work.Path() + "\\").c_str();
  state.IniFileName = (work / "qx.ini").c_str();
  TQuietNotify notify;
  DeleteFileA(Path.c_str());
  CreateNewDatabase(Path.c_str(), Password, false);
  const AnsiString savedPath = GetDatabasePath();
  // Points the test alias at the new file, so that RunSql and Id inside Fill reach the source and
  // not the fixture database.
  SetDatabasePath(Path.c_str());
  TDM* dm = Create<TFixtureDM>(nullptr, state, notify);
  OpenDatabase(*dm, Password);
  // Fill runs only on an open connection; otherwise its statements would fail with a less telling
  // error.
  if (dm->DB->Connected()) {
    Fill();
    CloseDatabase(*dm);
  } else {
    // Records the failure without leaving the function, so the module is still freed and the
    // database path restored.
    ADD_FAILURE() << "the source did not open";
  }
  dm->Free();
  SetDatabasePath(savedPath);
}

// A TDateTime counts days, so the time is a fraction of 1440 minutes: 13:45 is 825 / 1440, about
// 0.573.
TDateTime At(int Y, int M, int D, int H, int Min) {
  return EncodeDate(Y, M, D) + (H * 60 + Min) / 1440.0;
}

// The standard source: group Web inside Mail, three accounts and four history rows. Inbox has all
// dates, Outbox none, Shop just one, which covers set and empty dates. The times of day are there
// on purpose, since the import tests expect them to be cut off.
void FillOffice() {
  RunSql("insert into Groups (Name, Parent) values ('Mail', 0)");
  // The database assigns the id, so it is read back before Web and the accounts can refer to it.
  const int mail = Id("select GroupID from Groups where Name = 'Mail'");
  RunSql("insert into Groups (Name, Parent) values ('Web', :p)", {{"p", Variant(mail)}});
  const int web = Id("select GroupID from Groups where Name = 'Web'");
  RunSql(
      "insert into Passwords (GroupID, Description, ID, Password, AssignDate, ExpireDate, Notes, "
      "Email) values (:g, 'Inbox', 'anna', 'p1', :a, :e, 'first line', 'anna@example.com')",
      {{"g", Variant(mail)},
       {"a", Variant(At(2025, 3, 4, 13, 45))},
       {"e", Variant(At(2026, 1, 2, 8, 0))}});
  RunSql(
      "insert into Passwords (GroupID, Description, ID, Password) values (:g, 'Outbox', 'bob', "
      "'p2')",
      {{"g", Variant(mail)}});
  RunSql(
      "insert into Passwords (GroupID, Description, ID2, Password, URL, URL2, AssignDate) values "
      "(:g, 'Shop', 'cust', 'p3', 'https://shop.example.com', 'https://b.example.com', :a)",
      {{"g", Variant(web)}, {"a", Variant(At(2024, 12, 31, 23, 59))}});
  struct Row {
    const char* account;
    const char* field;
    const char* before;
    const char* after;
  } rows[] = {{"Inbox", "Password", "old1", "p1"},
              {"Inbox", "ID", "ann", "anna"},
              {"Outbox", "Password", "old2", "p2"},
              {"Shop", "URL", "http://shop", "https://shop.example.com"}};
  // Gives Inbox two history rows and the other accounts one each, the numbers that the copy test
  // checks.
  for (const Row& r : rows) {
    const std::string account = r.account;
    // Selecting from Passwords supplies the ids of group and account, so each description must
    // match exactly one account.
    RunSql(
        "insert into History (GroupID, PasswordID, DateChange, FieldName, OldValue, NewValue) "
        "select GroupID, PasswordID, :d, :f, :o, :n from Passwords where Description = '" +
            account + "'",
        {{"d", Variant(At(2025, 6, 7, 18, 30))},
         {"f", Variant(AnsiString(r.field))},
         {"o", Variant(AnsiString(r.before))},
         {"n", Variant(AnsiString(r.after))}});
  }
}

// Tells what a source holds, without touching it. The result has opened false when the password
// does not decrypt the file or the database does not open, so callers check opened before they
// rely on the counts.
TSourceContent ReadSource(const std::string& Path, const char* Password) {
  TSourceContent content;
  ScratchFolder work;
  const std::string copy = work / "Check.qxdb";
  // Decrypting rewrites the file, so it is done on a copy in a scratch folder.
  CopyFileA(Path.c_str(), copy.c_str(), FALSE);
  try {
    DecryptDatabaseFile(Password, copy.c_str(), (work.Path() + "\\").c_str());
  } catch (...) {
    // Leaves before an alias has been made, so there is no registry key to remove on this path.
    return content;
  }
  // The process id keeps the alias apart from that of another test run going on at the same time.
  const AnsiString alias = "kl_app_tests_check_" + IntToStr(int(GetCurrentProcessId()));
  const AnsiString key = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\" + alias;
  {
    // The block ends the registry object's life before the database looks the alias up.
    TOwned<TRegistry> registry = CreateOwned<TRegistry>();
    registry->OpenKey(key, true);
    registry->WriteString("Path", copy.c_str());
  }
  TOwned<TDatabase> db = CreateOwned<TDatabase>(nullptr);
  db->SetDatabaseName(alias);
  db->SetLoginPrompt(false);
  db->Params()->Add(AnsiString("CONNECT=;PWD=") + Password);
  try {
    db->Open();
    content.opened = true;
    // Hands the open query over to the caller, who keeps it alive while reading; the counts below
    // use it as a temporary within one expression.
    auto query = [&](const char* Sql) {
      TOwned<TQuery> q = CreateOwned<TQuery>(Application);
      q->SetDatabaseName(alias);
      q->SQL()->SetText(Sql);
      q->Open();
      return q;
    };
    // Ordered by id, which is the order of insertion here, so tests can compare the names as a
    // plain list.
    for (TOwned<TQuery> q = query("select Name from Groups order by GroupID"); !q->Eof(); q->Next())
      content.groups.push_back(q->Fields()->Fields(0)->AsString());
    content.accounts = query("select count(*) from Passwords")->Fields()->Fields(0)->AsInteger();
    content.history = query("select count(*) from History")->Fields()->Fields(0)->AsInteger();
    db->Close();
  } catch (...) {
  }
  // Reached after success and failure alike, because the catch above swallows the error and leaves
  // what was read up to then.
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  return content;
}

class ImportQxdbTest : public AppWindowTest {
 protected:
  // The sources are built once for all the tests. Tests work on copies of them, so one test cannot
  // spoil a source for the next.
  static void SetUpTestSuite() {
    AppWindowTest::SetUpTestSuite();
    sources_ = new ScratchFolder;
    MakeSource(*sources_ / "Office.qxdb", kSourcePassword, FillOffice);
    // A group name with quotes and an OR condition, and a description with both kinds of quote:
    // pasted into SQL text they would break the statement or change what it matches.
    MakeSource(*sources_ / "Tricky.qxdb", kSourcePassword, [] {
      RunSql("insert into Groups (Name, Parent) values (:n, 0)",
             {{"n", Variant(AnsiString("x\" OR \"1\"=\"1"))}});
      RunSql("insert into Passwords (GroupID, Description) select GroupID, :d from Groups",
             {{"d", Variant(AnsiString("a'b\"c"))}});
    });
    // A group but no account, for the case where there is nothing to import.
    MakeSource(*sources_ / "Empty.qxdb", kSourcePassword,
               [] { RunSql("insert into Groups (Name, Parent) values ('Mail', 0)"); });
  }
  static void TearDownTestSuite() {
    delete sources_;
    sources_ = nullptr;
    AppWindowTest::TearDownTestSuite();
  }
  // The import alias gets a name of its own for this process, so neither the program's real alias
  // nor another run is disturbed. A key left behind by an earlier run is removed before the
  // fixture opens.
  void SetUp() override {
    AppWindowTest::SetUp();
    SetImportAlias("kl_app_tests_import_" + IntToStr(int(GetCurrentProcessId())));
    RegDeleteKeyA(HKEY_CURRENT_USER, ImportAliasKey().c_str());
    OpenFixture();
  }
  void TearDown() override {
    // The key is deleted while the test alias is still set; after the next line the program's own
    // alias name is back.
    RegDeleteKeyA(HKEY_CURRENT_USER, ImportAliasKey().c_str());
    SetImportAlias("qximport");
    AppWindowTest::TearDown();
  }

  // A copy of the named source in another folder, named by the import alias.
  std::string PutSource(const char* Name) {
    // The file keeps its name because the import names the new top group after it.
    const std::string path = other_ / (std::string(Name) + ".qxdb");
    CopyFileA((*sources_ / (std::string(Name) + ".qxdb")).c_str(), path.c_str(), FALSE);
    SetImportAliasPath(path.c_str());
    return path;
  }
  // The dialog on the screen, or null while there is none; hidden forms do not count.
  static TfrmImportQxdb* OpenBox() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* box = dynamic_cast<TfrmImportQxdb*>(Screen->CustomForms(i)))
        if (box->Visible()) return box;
    return nullptr;
  }
  // Shows the dialog modally and runs Step inside its loop until it answers
  // true; false when the time ran out.
  bool RunBox(const std::function<bool(TfrmImportQxdb*)>& Step,
              const std::function<void()>& Open = ShowImportQxdbBox) {
    // In place before Open, which does not return while the dialog is up. Until the dialog is
    // visible the script answers false and is asked again.
    TModalScript script([&] {
      TfrmImportQxdb* box = OpenBox();
      return box && Step(box);
    });
    Open();
    // Lets messages left over from the closed dialog run before the test looks at the results.
    Pump(50);
    return script.Done() && !script.TimedOut();
  }
  // The password typed and OK clicked; the dialog's state afterwards.
  struct TAfterOK {
    bool open = false, okEnabled = false, passwordFocused = false;
    std::string password;
  };
  // The click on OK runs the whole import before it returns, so the dialog's state can be read on
  // the next line. A dialog still open is then cancelled to end its loop; for a closed one the
  // remaining fields keep their defaults. AfterAccount is called with the number of accounts
  // copied so far and is how tests step in part-way.
  TAfterOK ImportWith(const char* Password, std::function<void(int)> AfterAccount = nullptr) {
    TAfterOK after;
    EXPECT_TRUE(RunBox([&](TfrmImportQxdb* box) {
      box->OnAccountCopied = AfterAccount;
      box->txtPassword->SetText(Password);
      box->cmdOK->Click();
      // No modal result yet means that the dialog stays up for another try.
      after.open = box->ModalResult() == mrNone;
      if (after.open) {
        after.okEnabled = box->cmdOK->Enabled();
        after.password = box->txtPassword->Text().c_str();
        after.passwordFocused = box->ActiveControl() == box->txtPassword;
        box->cmdCancel->Click();
      }
      return true;
    }));
    return after;
  }
  std::string Scratch(const char* Name) const { return folder_ / Name; }
  int GroupCount() { return Number("select count(*) from Groups"); }
  int AccountCount() { return Number("select count(*) from Passwords"); }

  // Owned by the suite: made in SetUpTestSuite and deleted in TearDownTestSuite.
  static inline ScratchFolder* sources_ = nullptr;
  // A folder per test for the source's copy, apart from the folder with the open database.
  ScratchFolder other_;
};

TEST_F(ImportQxdbTest, CopiesTheGroupsAccountsAndHistoryUnderTheSourcesName) {
  const std::string source = PutSource("Office");
  const int groups = GroupCount(), accounts = AccountCount();
  const int history = Number("select count(*) from History");
  // Ids of groups that were there before; they are compared afterwards to show that the import
  // moved nothing.
  const int work = Number("select GroupID from Groups where Name = 'Work'");
  const int bank = Number("select GroupID from Groups where Name = 'Bank'");
  // For a picture of the group tree after the import: the window on the
  // screen throughout, with the groups it showed before.
  if (HoldRequested()) {
    frmMain->Show();
    Pump(200);
  }

  TAfterOK after = ImportWith(kSourcePassword);

  EXPECT_FALSE(after.open);
  EXPECT_TRUE(Boxes().empty());
  // Office at the top, Mail in it, Web in Mail; the database's own groups as they were.
  const int office = Number("select GroupID from Groups where Name = 'Office'");
  const int mail = Number("select GroupID from Groups where Name = 'Mail'");
  const int web = Number("select GroupID from Groups where Name = 'Web'");
  EXPECT_EQ(Number("select Parent from Groups where Name = 'Office'"), 0);
  EXPECT_EQ(Number("select Parent from Groups where Name = 'Mail'"), office);
  EXPECT_EQ(Number("select Parent from Groups where Name = 'Web'"), mail);
  // Three more: one for the source itself and its two groups.
  EXPECT_EQ(GroupCount(), groups + 3);
  EXPECT_EQ(Number("select Parent from Groups where Name = 'Bank'"), work);
  EXPECT_EQ(Number("select GroupID from Groups where Name = 'Bank'"), bank);
  // Every account with new ids in the matching copies; dates without the time of day.
  EXPECT_EQ(AccountCount(), accounts + 3);
  struct Account {
    const char* description;
    int group;
    // An empty field leaves nothing between its bars: Outbox, with just ID and Password, is
    // "bob||p2||||".
    const char* values;     // ID|ID2|Password|URL|URL2|Notes|Email
    double assign, expire;  // -1: none
  } expected[] = {
      {"Inbox", mail, "anna||p1|||first line|anna@example.com", EncodeDate(2025, 3, 4),
       EncodeDate(2026, 1, 2)},
      {"Outbox", mail, "bob||p2||||", -1, -1},
      {"Shop", web, "|cust|p3|https://shop.example.com|https://b.example.com||",
       EncodeDate(2024, 12, 31), -1},
  };
  for (const Account& a : expected) {
    SCOPED_TRACE(a.description);
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(AnsiString("select * from Passwords where Description = '") + a.description +
                      "'");
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName("GroupID")->AsInteger(), a.group);
    AnsiString values;
    // ID alone goes without a leading bar. ID2 starts with the same letter but has a third
    // character, so Shop, whose ID is empty, still begins "|cust" and not "cust".
    for (const char* f : {"ID", "ID2", "Password", "URL", "URL2", "Notes", "Email"})
      values +=
          (values.empty() && f[0] == 'I' && f[2] == 0 ? "" : "|") + q->FieldByName(f)->AsString();
    EXPECT_EQ(values, a.values);
    // Stands in -1 for an empty date. Otherwise the number must be equal exactly, so a remaining
    // time of day would fail: 4 March 2025 13:45 has to arrive as the whole day.
    auto date = [&](const char* f) {
      TField* field = q->FieldByName(f);
      return field->IsNull() ? -1.0 : double(field->AsDateTime());
    };
    EXPECT_EQ(date("AssignDate"), a.assign);
    EXPECT_EQ(date("ExpireDate"), a.expire);
    const int id = q->FieldByName("PasswordID")->AsInteger();
    const std::string of = " from History where PasswordID = " + std::to_string(id);
    EXPECT_EQ(Number("select count(*)" + of), std::string(a.description) == "Inbox" ? 2 : 1);
    // The two counts agree only if each history row carries the new group's id as well as the new
    // account's.
    EXPECT_EQ(Number("select count(*)" + of + " and GroupID = " + std::to_string(a.group)),
              Number("select count(*)" + of));
  }
  // The source's four rows, added to those already there.
  EXPECT_EQ(Number("select count(*) from History"), history + 4);
  TOwned<TQuery> h = CreateOwned<TQuery>(Application);
  h->SetDatabaseName(DatabaseAlias());
  h->SQL()->SetText(
      "select H.* from History H, Passwords P where H.PasswordID = P.PasswordID and "
      "P.Description = 'Shop'");
  h->Open();
  EXPECT_EQ(h->FieldByName("FieldName")->AsString(), "URL");
  EXPECT_EQ(h->FieldByName("OldValue")->AsString(), "http://shop");
  EXPECT_EQ(h->FieldByName("NewValue")->AsString(), "https://shop.example.com");
  // The source said 18:30; in the history too the day alone is kept.
  EXPECT_EQ(double(h->FieldByName("DateChange")->AsDateTime()), double(EncodeDate(2025, 6, 7)));
  // The tree shows the new root group.
  EXPECT_EQ(DM->qryGroupsGroupID->AsInteger(), office);

  // The source encrypted again, holding what it held; no encrypted copy left.
  EXPECT_FALSE(IsPlainDatabaseFile(source.c_str()));
  TSourceContent content = ReadSource(source, kSourcePassword);
  EXPECT_TRUE(content.opened);
  // Just the two groups it started with: the group made for the import belongs to the open
  // database and is not written into the source.
  EXPECT_EQ(content.groups, (std::vector<std::string>{"Mail", "Web"}));
  EXPECT_EQ(content.accounts, 3);
  EXPECT_EQ(content.history, 4);
  EXPECT_FALSE(FileExists(KeptEncryptedName(source.c_str())));
  HoldForPicture();
}

TEST_F(ImportQxdbTest, NamesFromTheSourceReachTheDatabaseOnlyAsValues) {
  PutSource("Tricky");
  const int groups = GroupCount(), accounts = AccountCount();
  const int history = Number("select count(*) from History");
  // A group that was there before serves as witness: if the source's group name took effect as a
  // condition, it would match groups like this one and accounts could land in them.
  const std::string home = std::to_string(Number("select GroupID from Groups where Name = 'Home'"));
  const int homeAccounts = Number("select count(*) from Passwords where GroupID = " + home);

  ImportWith(kSourcePassword);

  EXPECT_TRUE(Boxes().empty());
  // The group named after the file and the one group inside it.
  EXPECT_EQ(GroupCount(), groups + 2);
  EXPECT_EQ(AccountCount(), accounts + 1);
  EXPECT_EQ(Number("select count(*) from History"), history);
  EXPECT_EQ(Number("select count(*) from Passwords where GroupID = " + home), homeAccounts);
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  // Found through the parent's plain name, since the group's own name is full of quotes.
  q->SQL()->SetText(
      "select G.Name, G.Parent, P.Description from Groups G, Passwords P where G.GroupID = "
      "P.GroupID and G.Parent = (select GroupID from Groups where Name = 'Tricky')");
  q->Open();
  ASSERT_FALSE(q->Eof());
  EXPECT_EQ(q->FieldByName("Name")->AsString(), "x\" OR \"1\"=\"1");
  EXPECT_EQ(q->FieldByName("Description")->AsString(), "a'b\"c");
  // No second row: the one account sits in exactly one group.
  q->Next();
  EXPECT_TRUE(q->Eof());
}

TEST_F(ImportQxdbTest, AWrongPasswordLeavesTheSourceAsItWasAndAsksAgainWithoutAWord) {
  const std::string source = PutSource("Office");
  // The whole file as bytes, to show that the failed attempt changed nothing.
  const std::string before = ReadFileText(source);
  const int groups = GroupCount();
  // A kept file of another time (another database's encrypted copy) is not
  // this attempt's: it never replaces the source.
  const AnsiString kept = KeptEncryptedName(source.c_str());
  ASSERT_TRUE(CopyFileA((*sources_ / "Empty.qxdb").c_str(), kept.c_str(), FALSE));

  // The dialog stays open with OK enabled, an empty password box and the focus in it. The DENY
  // sound is the sole sign of the failure; no box appears.
  TAfterOK after = ImportWith("wrong");

  EXPECT_TRUE(after.open);
  EXPECT_TRUE(after.okEnabled);
  EXPECT_TRUE(after.passwordFocused);
  EXPECT_EQ(after.password, "");
  EXPECT_EQ(Sounds(), std::vector<std::string>{"DENY"});
  EXPECT_TRUE(Boxes().empty());
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not two encrypted
  // files.
  EXPECT_TRUE(ReadFileText(source) == before) << "the source changed";
  // The file planted above is gone after the attempt, yet the source was not overwritten from it.
  EXPECT_FALSE(FileExists(KeptEncryptedName(source.c_str())));
  EXPECT_EQ(GroupCount(), groups);
  // The right password still opens the source, so it can be tried again.
  EXPECT_TRUE(ReadSource(source, kSourcePassword).opened);
}

// A file of the user's named "db.temp" in the program folder (where older
// versions kept the encrypted copy) is not the program's: it stays as it is,
// and the import runs.
TEST_F(ImportQxdbTest, AUsersFileNamedLikeAnOlderWorkFileStaysAndStopsNothing) {
  const std::string source = PutSource("Office");
  const int accounts = AccountCount();
  {
    // The block closes the file before the import starts; otherwise the test itself would be
    // holding it.
    std::ofstream users(Scratch("db.temp"), std::ios::binary);
    users << "my own notes";
  }
  ImportWith(kSourcePassword);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(ReadFileText(Scratch("db.temp")), "my own notes");
  EXPECT_EQ(AccountCount(), accounts + 3);
  EXPECT_FALSE(IsPlainDatabaseFile(source.c_str()));
  EXPECT_FALSE(FileExists(KeptEncryptedName(source.c_str())));
  DeleteFileA(Scratch("db.temp").c_str());
}

// Nothing to import is not treated as an error: the message appears and the dialog closes, unlike
// after a wrong password. Not even the group named after the source is made, so the group count
// stays.
TEST_F(ImportQxdbTest, ASourceWithoutAccountsIsReportedEncryptedAgainAndTheDialogCloses) {
  const std::string source = PutSource("Empty");
  const int groups = GroupCount();

  TAfterOK after = ImportWith(kSourcePassword);

  EXPECT_FALSE(after.open);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"No Accounts to Import"});
  EXPECT_EQ(GroupCount(), groups);
  EXPECT_FALSE(IsPlainDatabaseFile(source.c_str()));
  TSourceContent content = ReadSource(source, kSourcePassword);
  EXPECT_TRUE(content.opened);
  EXPECT_EQ(content.groups, std::vector<std::string>{"Mail"});
  EXPECT_FALSE(FileExists(KeptEncryptedName(source.c_str())));
}

TEST_F(ImportQxdbTest, AFailurePartWayTakesTheCopyBackAndEncryptsTheSourceAgain) {
  const std::string source = PutSource("Office");
  const int groups = GroupCount(), accounts = AccountCount();
  const int history = Number("select count(*) from History");

  // Thrown after the second account, when groups and accounts have already been written, so there
  // is something to take back.
  TAfterOK after = ImportWith(kSourcePassword, [](int Copied) {
    if (Copied == 2) throw Exception("The disk is full.");
  });

  EXPECT_TRUE(after.open);
  EXPECT_TRUE(after.okEnabled);
  // The exception's own text is what the user sees, and the dialog stays open for another try.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"The disk is full."});
  EXPECT_EQ(GroupCount(), groups);
  EXPECT_EQ(AccountCount(), accounts);
  EXPECT_EQ(Number("select count(*) from History"), history);
  // The taking back must also end the transaction; one left open would get in the way of the
  // second import below.
  EXPECT_FALSE(DM->DB->InTransaction());
  EXPECT_FALSE(IsPlainDatabaseFile(source.c_str()));
  TSourceContent content = ReadSource(source, kSourcePassword);
  EXPECT_TRUE(content.opened);
  EXPECT_EQ(content.accounts, 3);
  EXPECT_FALSE(FileExists(KeptEncryptedName(source.c_str())));
  // The open database goes on working: an import afterwards copies everything once.
  ImportWith(kSourcePassword);
  // Three and not five: the two accounts of the failed try left nothing behind.
  EXPECT_EQ(AccountCount(), accounts + 3);
}

// A source whose name is longer than a group's name holds: the group named
// after it is refused with the reason, never made under a name cut short;
// nothing is copied and the source is encrypted again.
TEST_F(ImportQxdbTest, ASourceNameLongerThanAGroupNameIsRefusedNotCut) {
  // Sixty characters, more than the name of a group can hold.
  const std::string name(60, 'N');
  const std::string source = other_ / (name + ".qxdb");
  // Copied directly and not through PutSource, because the copy needs a name other than that of
  // its original.
  ASSERT_TRUE(CopyFileA((*sources_ / "Office.qxdb").c_str(), source.c_str(), FALSE));
  SetImportAliasPath(source.c_str());
  const int groups = GroupCount(), accounts = AccountCount();
  TAfterOK after = ImportWith(kSourcePassword);
  EXPECT_TRUE(after.open);
  // An assertion, because the next line reads the first box.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("too long"), std::string::npos) << Boxes()[0];
  EXPECT_EQ(GroupCount(), groups);
  EXPECT_EQ(AccountCount(), accounts);
  // The * is the wildcard of this database engine; the pattern would find the group under a
  // shortened name too.
  EXPECT_EQ(Number("select count(*) from Groups where Name Like 'NNNN*'"), 0);
  EXPECT_FALSE(IsPlainDatabaseFile(source.c_str()));
}

// The program closes while the copy runs (after the first account): the copy
// stops there and says it was cancelled; nothing is imported and both files
// are encrypted and open with their passwords as before.
TEST_F(ImportQxdbTest, AProgramClosedDuringTheCopyCancelsTheImportAndKeepsBothFiles) {
  const std::string source = PutSource("Office");
  const int groups = GroupCount(), accounts = AccountCount();
  // Kept and put back right after the import, before the checks, so that a failing check cannot
  // leave the setting changed for other tests.
  const bool closeForReal = AppState.CloseForReal;
  AppState.CloseForReal = true;
  int copied = 0;
  TAfterOK after = ImportWith(kSourcePassword, [&](int Copied) {
    copied = Copied;
    // Posted and not sent: the hook returns first, and the close is handled when the running copy
    // next lets messages through.
    if (Copied == 1) PostMessageA(frmMain->Handle(), WM_CLOSE, 0, 0);
  });
  AppState.CloseForReal = closeForReal;

  EXPECT_FALSE(after.open);
  // The hook saw no second account, so the copy stopped at the first chance after the close.
  EXPECT_EQ(copied, 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"The import was cancelled."});
  // Closing the program has closed the open database and encrypted it again, which the next line
  // checks on the file itself.
  EXPECT_FALSE(DM->DB->Connected());
  EXPECT_FALSE(IsPlainDatabaseFile(databasePath_.c_str()));
  EXPECT_FALSE(IsPlainDatabaseFile(source.c_str()));
  TSourceContent content = ReadSource(source, kSourcePassword);
  EXPECT_TRUE(content.opened);
  EXPECT_EQ(content.accounts, 3);
  EXPECT_FALSE(FileExists(KeptEncryptedName(source.c_str())));
  // The rows can be counted only through a connection, so the database is opened again, which also
  // proves that its password still works.
  OpenDatabase(*DM, kFixturePassword);
  ASSERT_TRUE(DM->DB->Connected());
  EXPECT_EQ(GroupCount(), groups);
  EXPECT_EQ(AccountCount(), accounts);
}

TEST_F(ImportQxdbTest, EnterInThePasswordBoxIsOKAndEscClosesTheDialog) {
  PutSource("Office");
  std::string caption;
  bool openAfterEnter = false, openAfterEscChar = false;
  ASSERT_TRUE(RunBox([&](TfrmImportQxdb* box) {
    HWND edit = box->txtPassword->Handle();
    caption = box->Caption().c_str();
    // The wrong password keeps the dialog open, so the effect of Enter can be seen and the test
    // can go on to Esc in the same dialog.
    TypeKeys(edit, "wrong\r");
    openAfterEnter = box->ModalResult() == mrNone;
    // The character of Esc goes nowhere; the key closes the dialog.
    SendMessageA(edit, WM_CHAR, 27, 1);
    openAfterEscChar = box->ModalResult() == mrNone;
    // Windows sends Esc as a key press and as a character; it is the key press alone that closes
    // the dialog.
    SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 1);
    return box->ModalResult() != mrNone;
  }));
  EXPECT_EQ(caption, "Import Office");
  EXPECT_TRUE(openAfterEnter);
  EXPECT_TRUE(openAfterEscChar);
  // One sound for one attempt: Enter acted as OK exactly once, and Esc started no further try.
  EXPECT_EQ(Sounds(), std::vector<std::string>{"DENY"});
}

// Runs the menu command with different choices in the file dialog. A refused choice shows its
// reason, opens no dialog and leaves the import alias without a path; an accepted one writes the
// path and opens the dialog with the source's name in the caption.
TEST_F(ImportQxdbTest, TheCommandRefusesTheOpenDatabaseAndOldFilesAndNamesTheSource) {
  TfrmMain* f = frmMain;
  std::string upper = databasePath_;
  // File names on Windows ignore case, so the path in capitals is still the open database. The
  // next case reaches the same file through "..", so comparing the two texts would not be enough.
  for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
  const std::string office = PutSource("Office");
  // PutSource has already written the alias path. It is removed here so that a path found later
  // can come from the command alone.
  RegDeleteKeyA(HKEY_CURRENT_USER, ImportAliasKey().c_str());
  struct Case {
    std::string chosen;
    std::vector<std::string> boxes;
    std::string written;  // the import alias's Path afterwards
    std::string caption;  // of the dialog, when it opened
  } cases[] = {
      {upper, {"Cannot Import currently open database into itself!"}, "", ""},
      // Another spelling of the same file.
      {other_.Path() + "\\..\\" + ExtractFileName(folder_.Path().c_str()).c_str() +
           "\\.\\Home.qxdb",
       {"Cannot Import currently open database into itself!"},
       "",
       ""},
      {other_ / "Old.pdb",
       {"Cannot Import a version 2.x database.  Please convert to 3.x format first!"},
       "",
       ""},
      {office, {}, office, "Import Office"},
  };
  // The folder remembered for searching is where the file dialog has to start, as checked for each
  // case.
  WriteSearchDir(other_.Path().c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // Requests add up in the service, so without this a case would also see the boxes of the one
    // before.
    ui_.Clear();
    ui_.Answer(TScriptedUIService::ukFile, 1, c.chosen.c_str());
    std::string caption;
    // The result is not checked, because the refused choices open no dialog and the step does not
    // get to run; caption then stays empty, as those cases expect.
    RunBox(
        [&](TfrmImportQxdb* box) {
          caption = box->Caption().c_str();
          box->cmdCancel->Click();
          return true;
        },
        [&] { f->mnuFileImportPasswordDatabaseClick(f->mnuFileImportPasswordDatabase); });
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(GetImportAliasPath(), c.written.c_str());
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(f->OpenDialogDB->Filter(), "*.qxdb 3.x files (*.qxdb)|*.qxdb");
    EXPECT_EQ(f->OpenDialogDB->InitialDir(), other_.Path().c_str());
  }
  // The cases call the handler directly, so this makes sure that the menu item has one attached.
  EXPECT_TRUE(bool(f->mnuFileImportPasswordDatabase->OnClick));
  // Cancel in the file dialog: nothing happens.
  ui_.Clear();
  ui_.Answer(TScriptedUIService::ukFile, 0);
  // A null sender is enough, and after a cancelled file dialog neither a message nor the import
  // dialog may appear.
  f->mnuFileImportPasswordDatabaseClick(nullptr);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(OpenBox(), nullptr);
}

}  // namespace import_qxdb

/*
 * Writes small databases in the table layouts of three older versions, opens them through the data
 * module and checks what the upgrade makes of them; later tests convert a scrambled legacy file
 * and create new databases. BuildLegacy writes a plain file over DAO, UseLegacy encrypts it and
 * points the alias at it, and Open then decrypts, asks and upgrades. Tests judge the result by
 * queries through the alias, by the calls recorded in notify_ and by comparing file bytes. The
 * path must be set before the module opens or connects, since the alias decides which file is
 * used.
 */
#include "DatabaseSchema.h"

#include "CryptFile.h"
#include "DAOFixture.h"
#include "DatabasePath.h"
#include "EncryptedFile.h"
#include "PlainDatabaseFile.h"
#include "StoreFileFixture.h"

namespace {

// DAO's own field type codes, as CreateField takes them.
const int dbBoolean = 1, dbLong = 4, dbDate = 8, dbText = 10, dbMemo = 12;

// One column of a table to build. A size of 0 means that no size is passed on, as for the numbers,
// dates and memos here; the texts give their width in characters.
struct ColumnDef {
  const char* name;
  int type;
  int size;
  bool autoIncrement;
};

// Builds a table completely, fields first and then indexes, before it joins the database. Every
// index made here is primary and unique, so a call can describe no secondary index; that is why
// BuildLegacy puts Passwords together by hand.
void AddTable(DAODatabase* db, const char* name, std::initializer_list<ColumnDef> fields,
              std::initializer_list<std::pair<const char*, std::vector<const char*>>> indexes) {
  Owned<DAOTableDef> t(db->CreateTableDef(name));
  for (const ColumnDef& f : fields) {
    // An empty Variant leaves the size to the engine: {"GroupID", dbLong, 0, true} passes none,
    // {"Name", dbText, 50, false} passes 50.
    Owned<DAOField> field(t->CreateField(f.name, f.type, f.size ? Variant(f.size) : Variant()));
    // The attribute makes the engine number the rows itself. It has to be set before the field is
    // appended, while the definition can still be changed.
    if (f.autoIncrement) field->SetAttributes(16);
    t->GetFields()->Append(field.get());
  }
  for (const auto& [indexName, indexFields] : indexes) {
    Owned<DAOIndex> index(t->CreateIndex(indexName));
    index->SetPrimary(true);
    index->SetUnique(true);
    for (const char* f : indexFields) {
      Owned<DAOField> field(index->CreateField(f));
      index->GetFields()->Append(field.get());
    }
    t->GetIndexes()->Append(index.get());
  }
  // Appending the definition is what creates the table in the file, so it comes last.
  db->GetTableDefs()->Append(t.get());
}

// Adds one row. Columns that are not named get no value from here, which is how the auto-numbered
// keys are left to the engine.
void AddRow(DAODatabase* db, const char* table,
            std::initializer_list<std::pair<const char*, Variant>> values) {
  Owned<DAORecordset> rs(db->OpenRecordset(table, 1));
  rs->AddNew();
  for (const auto& [name, value] : values) rs->SetCollect(name, value);
  // Without Update the row begun by AddNew would be dropped when the recordset goes.
  rs->Update();
}

enum class Version { v121, v15, v2x };

// A database as an older version of the program wrote it: narrower or memo
// text columns, the columns of its time only, one group and one account.
// Clash adds a column that the retyping of the passwords needs for itself.
void BuildLegacy(const std::string& path, Version v, bool clash = false) {
  Owned<DAODBEngine> engine(CreateDBEngine());
  // Declared after the engine, so it is released before it. Both are gone when the function
  // returns, and UseLegacy can then encrypt the finished file.
  Owned<DAODatabase> db(CreateDatabaseFile(engine.get(), path, "master"));
  const bool v121 = v == Version::v121, v2x = v == Version::v2x;
  {
    std::initializer_list<ColumnDef> base = {
        {"Group", dbText, 50, false},           {"style", dbText, 12, false},
        {"pwdsystray", dbBoolean, 0, false},    {"DBMaintCount", dbLong, 0, false},
        {"DBMaintFreq", dbLong, 0, false},      {"showpassword", dbLong, 0, false},
        {"promptpassword", dbBoolean, 0, false}};
    // Copied into a vector because an initializer list cannot grow by the columns of the later
    // versions.
    std::vector<ColumnDef> fields(base);
    if (!v121) fields.push_back({"expirewarning", dbLong, 0, false});
    if (v2x) fields.push_back({"showpasswordgrid", dbLong, 0, false});
    Owned<DAOTableDef> t(db->CreateTableDef("Options"));
    for (const ColumnDef& f : fields) {
      Owned<DAOField> field(t->CreateField(f.name, f.type, f.size ? Variant(f.size) : Variant()));
      t->GetFields()->Append(field.get());
    }
    db->GetTableDefs()->Append(t.get());
  }
  // A 2.x group knows its parent. The older layouts lack the column, so the upgrade has to add and
  // fill it.
  if (v2x)
    AddTable(
        db.get(), "Groups",
        {{"GroupID", dbLong, 0, true}, {"Name", dbText, 50, false}, {"Parent", dbLong, 0, false}},
        {{"Groups", {"GroupID"}}});
  else
    AddTable(db.get(), "Groups", {{"GroupID", dbLong, 0, true}, {"Name", dbText, 50, false}},
             {{"Groups", {"GroupID"}}});
  {
    // ID and Password are 50 wide and URL is a memo. The upgrade test relies on this when it later
    // stores an ID of 200 characters.
    std::vector<ColumnDef> fields = {
        {"GroupID", dbLong, 0, false},       {"PasswordID", dbLong, 0, true},
        {"Description", dbText, 100, false}, {"ID", dbText, 50, false},
        {"Password", dbText, 50, false},     {"ExpireDate", dbDate, 0, false},
        {"AssignDate", dbDate, 0, false},    {"URL", dbMemo, 0, false},
        {"Notes", dbMemo, 0, false},         {"ShowAccount", dbBoolean, 0, false}};
    if (!v121)
      for (const char* name : {"Email", "Url2", "ID2"})
        fields.push_back({name, dbText, 100, false});
    if (!v2x) fields.push_back({"KeySequence", dbLong, 0, false});
    // The name is taken before the upgrade wants it, so the upgrade breaks off after it has
    // started.
    if (clash) fields.push_back({"PwdTemp", dbText, 20, false});
    Owned<DAOTableDef> t(db->CreateTableDef("Passwords"));
    for (const ColumnDef& f : fields) {
      Owned<DAOField> field(t->CreateField(f.name, f.type, f.size ? Variant(f.size) : Variant()));
      if (f.autoIncrement) field->SetAttributes(16);
      t->GetFields()->Append(field.get());
    }
    for (const auto& [name, list] : std::vector<std::pair<const char*, std::vector<const char*>>>{
             {"PrimaryKey", {"GroupID", "PasswordID"}}, {"KeySequence", {"KeySequence"}}}) {
      // The 2.x layout has no KeySequence column, and an index over a missing field could not be
      // created.
      if (v2x && std::string(name) == "KeySequence") continue;
      Owned<DAOIndex> index(t->CreateIndex(name));
      // Only the index over GroupID and PasswordID is primary. The one over KeySequence is a plain
      // secondary index, which has to be dropped along with its column.
      index->SetPrimary(std::string(name) == "PrimaryKey");
      for (const char* f : list) {
        Owned<DAOField> field(index->CreateField(f));
        index->GetFields()->Append(field.get());
      }
      t->GetIndexes()->Append(index.get());
    }
    db->GetTableDefs()->Append(t.get());
  }
  AddRow(db.get(), "Options",
         {{"style", "None"}, {"DBMaintCount", 100}, {"DBMaintFreq", 100}, {"showpassword", 1}});
  if (v2x)
    AddRow(db.get(), "Groups", {{"Name", "Mail"}, {"Parent", 0}});
  else
    AddRow(db.get(), "Groups", {{"Name", "Mail"}});
  // The account points to group 1, the number the engine gave the first group row above. The 1.21
  // row has a KeySequence and no second address, link or ID; the 1.5 row leaves its KeySequence
  // unset.
  if (v121)
    AddRow(db.get(), "Passwords",
           {{"GroupID", 1},
            {"Description", "Inbox"},
            {"ID", "me"},
            {"Password", "pw1"},
            {"URL", "http://mail.example"},
            {"Notes", "the notes"},
            {"ShowAccount", true},
            {"KeySequence", 4}});
  else
    AddRow(db.get(), "Passwords",
           {{"GroupID", 1},
            {"Description", "Inbox"},
            {"ID", "me"},
            {"Password", "pw1"},
            {"URL", "http://mail.example"},
            {"Notes", "the notes"},
            {"ShowAccount", true},
            {"Email", "me@example.com"},
            {"Url2", "http://two.example"},
            {"ID2", "me2"}});
}

using TOwnedQuery = std::unique_ptr<TQuery, void (*)(TObject*)>;

class UpgradeTest : public StoreFileTest {
 protected:
  // The fixture of that version, encrypted, as the alias's database.
  void UseLegacy(Version v, bool clash = false) {
    path_ = folder_ / "old.qxdb";
    // The version loop builds under the same name in each round, so the file of the round before
    // has to go first.
    DeleteFileA(path_.c_str());
    BuildLegacy(path_, v, clash);
    EncryptDatabaseFile("master", path_, state_.ProgramDir);
    SetDatabasePath(path_);
    // Read after the encryption: tests of a declined or failed upgrade compare the file with these
    // bytes.
    encrypted_ = ReadBytes(path_);
  }
  // FindField gives null for an unknown column instead of raising, so absence can be tested.
  // Callers connect the module first, because the query reaches the file through the alias.
  bool HasColumn(const char* table, const char* column) {
    TOwnedQuery q(Create<TQuery>(nullptr), FreeObj);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(std::string("select * from ") + table);
    q->Open();
    return q->FindField(column) != nullptr;
  }
  // DB connected, no query open.
  void ConnectForUpgrade() {
    // Entries of an earlier connection are cleared, so that one password counts. Connecting like
    // this runs no upgrade, which lets a test look at the file as it stands.
    dm_->DB->Params()->Clear();
    dm_->DB->Params()->Add("CONNECT=;PWD=master");
    dm_->DB->Open();
  }
  // Reads the texts that must survive an upgrade; a null comes back as "<null>". The layouts spell
  // one column Url2 and it is read as URL2, as case does not matter in column names.
  TextRows Accounts() {
    return Select("select * from Passwords",
                  {"Description", "ID", "Password", "URL", "Notes", "Email", "URL2", "ID2"});
  }

  TBytes encrypted_;
};

TEST_F(UpgradeTest, EachOlderVersionUpgradesToTheCurrentTablesKeepingEveryText) {
  struct Case {
    Version version;
    const char* question;
    TextRows accounts;
  } cases[] = {
      {Version::v121,
       "1.21 or earlier",
       {{"Inbox", "me", "pw1", "http://mail.example", "the notes", "<null>", "<null>", "<null>"}}},
      {Version::v15,
       "your 1.5 database",
       {{"Inbox", "me", "pw1", "http://mail.example", "the notes", "me@example.com",
         "http://two.example", "me2"}}},
      {Version::v2x,
       "your 2.x database",
       {{"Inbox", "me", "pw1", "http://mail.example", "the notes", "me@example.com",
         "http://two.example", "me2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    // Every version starts with no module and no recorded calls, so the single question counted
    // below belongs to this round.
    FreeAndNil(dm_);
    notify_.calls.clear();
    UseLegacy(c.version);
    Open();
    ASSERT_TRUE(Connected());
    auto asked = notify_.Named("ConfirmYesCancel");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(c.question), std::string::npos);
    // Tag 0 stands after a successful login; the declined upgrade below gives -1.
    EXPECT_EQ(notify_.Named("SetLoginTag"), std::vector<std::string>{"SetLoginTag(0)"});
    EXPECT_EQ(Accounts(), c.accounts);
    EXPECT_FALSE(HasColumn("Passwords", "ShowAccount"));
    EXPECT_FALSE(HasColumn("Passwords", "KeySequence"));
    // For 1.21 and 1.5 the 0 comes from the upgrade, for 2.x from the row itself.
    EXPECT_EQ(Select("select Parent from Groups", {"Parent"}), (TextRows{{"0"}}));
    EXPECT_EQ(Count("select count(*) as n from History"), 0);
    // The texts are 255 wide now and take the empty text.
    EditAccount(1);
    // 200 characters would not fit the old width of 50, but fit the new one of 255.
    dm_->qryPasswordsID->SetAsString(std::string(200, 'i'));
    dm_->qryPasswordsURL->SetAsString("");
    EXPECT_NO_THROW(dm_->qryPasswords->Post());
    EXPECT_FALSE(Exists(KeptEncryptedName(path_)));
    Close();
    // Closing encrypts the upgraded file again, so the next open goes through decryption as well.
    EXPECT_FALSE(IsPlainDatabaseFile(path_));
    // Upgraded once: the next open asks nothing.
    notify_.calls.clear();
    Open();
    EXPECT_TRUE(Connected());
    EXPECT_FALSE(notify_.Called("ConfirmYesCancel"));
    EXPECT_EQ(Count("select count(*) as n from History"), 2);  // the ID and URL changes
    Close();
  }
}

// Neither column exists in the 1.21 layout, so the values 7 and 1 can only come from the upgrade.
TEST_F(UpgradeTest, The121UpgradeSetsTheNewOptions) {
  UseLegacy(Version::v121);
  Open();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Select("select expirewarning, showpasswordgrid from Options",
                   {"expirewarning", "showpasswordgrid"}),
            (TextRows{{"7", "1"}}));
}

TEST_F(UpgradeTest, ADeclinedUpgradeLeavesTheFileEncryptedAndAsksAgain) {
  UseLegacy(Version::v2x);
  // One answer for one question: the second Open below sets none and still goes through.
  notify_.answers = {false};
  Open();
  EXPECT_FALSE(Connected());
  EXPECT_EQ(notify_.Named("SetLoginTag"), std::vector<std::string>{"SetLoginTag(-1)"});
  // The file was decrypted before the question could be asked, so equal bytes mean that the
  // encrypted file was put back.
  EXPECT_EQ(ReadBytes(path_), encrypted_);
  EXPECT_FALSE(Exists(KeptEncryptedName(path_)));
  EXPECT_EQ(notify_.Named("WriteAccessLog").size(), 1u);
  EXPECT_FALSE(notify_.Called("EnableDatabaseUI"));

  notify_.calls.clear();
  Open();
  EXPECT_TRUE(Connected());
  EXPECT_EQ(notify_.Named("ConfirmYesCancel").size(), 1u);
  EXPECT_FALSE(HasColumn("Passwords", "ShowAccount"));
}

TEST_F(UpgradeTest, AnUpgradeFailingHalfWayLeavesTheEncryptedFileAsItWas) {
  // The clash column makes the retyping of the passwords fail after the upgrade has begun.
  UseLegacy(Version::v15, true);
  Open();
  EXPECT_FALSE(Connected());
  EXPECT_EQ(ReadBytes(path_), encrypted_);
  EXPECT_FALSE(Exists(KeptEncryptedName(path_)));
  EXPECT_EQ(notify_.Named("WriteAccessLog"), std::vector<std::string>{"WriteAccessLog(failed)"});
  EXPECT_TRUE(notify_.Called("ClearLoginPassword"));
}

TEST_F(UpgradeTest, AFailedUpgradeOfAPlainFileChangesNothingInIt) {
  // No encrypted copy to put back: only the transaction keeps the file whole.
  path_ = folder_ / "plain.qxdb";
  BuildLegacy(path_, Version::v15, true);
  SetDatabasePath(path_);
  Open();
  EXPECT_FALSE(Connected());
  // Connects without a new upgrade attempt, to see what the failed one left.
  ConnectForUpgrade();
  // The 1.5 layout has none of these three columns, so any of them would be a remnant of the
  // upgrade. ShowAccount belongs to that layout and must still be there.
  EXPECT_FALSE(HasColumn("Groups", "Parent"));
  EXPECT_FALSE(HasColumn("Options", "showpasswordgrid"));
  EXPECT_FALSE(HasColumn("Passwords", "URLTemp"));
  EXPECT_TRUE(HasColumn("Passwords", "ShowAccount"));
  EXPECT_EQ(Accounts(), (TextRows{{"Inbox", "me", "pw1", "http://mail.example", "the notes",
                                   "me@example.com", "http://two.example", "me2"}}));
}

TEST_F(UpgradeTest, UpgradePasswordColumnsDropsOnlyWhatIsThere) {
  // Straight on the DAO database of a 2.x file (ShowAccount, no KeySequence),
  // then of a 1.21 file brought to 1.5 (both, with the index).
  for (Version v : {Version::v2x, Version::v121}) {
    std::string path = folder_ / (v == Version::v2x ? "a.qxdb" : "b.qxdb");
    BuildLegacy(path, v);
    {
      // The path comes before the new module, so that its connection opens this round's file.
      SetDatabasePath(path);
      FreeAndNil(dm_);
      MakeModule();
      ConnectForUpgrade();
      // Works on the handle of the open connection. The inner block releases this object before
      // the queries below run and the connection closes.
      Owned<DAODatabase> db(Create<DAODatabase>(dm_->DB->Handle(), nullptr));
      // The 1.21 file first gets the account columns of 1.5, the layout that the next step starts
      // from.
      if (v == Version::v121) UpgradeAccountFields(db.get());
      EXPECT_NO_THROW(UpgradePasswordColumns(db.get()));
    }
    EXPECT_FALSE(HasColumn("Passwords", "ShowAccount"));
    EXPECT_FALSE(HasColumn("Passwords", "KeySequence"));
    EXPECT_EQ(Select("select Description, Password from Passwords", {"Description", "Password"}),
              (TextRows{{"Inbox", "pw1"}}));
    dm_->DB->Close();
  }
}

TEST_F(StoreFileTest, ALegacyFileConvertsAndWithAWrongPasswordStaysUntouched) {
  std::string plain = folder_ / "plain.tmp";
  CreateNewDatabase(plain, "master", true);
  std::string pdb = folder_ / "Old.pdb";
  TCryptFile* scrambler = Create<TCryptFile>(nullptr);
  scrambler->SetIntKey(LegacyDatabaseIntKey);
  // The old format used the first four characters of the password, so a file scrambled with "mast"
  // opens with "master".
  scrambler->SetPassword("mast");
  scrambler->SetInfile(plain);
  scrambler->SetOutfile(pdb);
  scrambler->Scramble();
  scrambler->Free();
  TBytes scrambled = ReadBytes(pdb);
  SetDatabasePath(pdb);

  Open("other");
  EXPECT_FALSE(Connected());
  EXPECT_EQ(ReadBytes(pdb), scrambled);
  EXPECT_FALSE(Exists(folder_ / "Old.qxdb"));
  EXPECT_EQ(std::string(GetDatabasePath()), pdb);
  EXPECT_EQ(notify_.Named("WriteAccessLog"), std::vector<std::string>{"WriteAccessLog(failed)"});

  // The failed attempt must not stand in the way of this one. On success the alias moves to the
  // .qxdb file and the .pdb goes.
  Open("master");
  ASSERT_TRUE(Connected());
  EXPECT_EQ(std::string(GetDatabasePath()), folder_ / "Old.qxdb");
  EXPECT_FALSE(Exists(pdb));
  // The five sample groups written at the start show that the content came through the conversion.
  EXPECT_EQ(Count("select count(*) as n from Groups"), 5);
  Close();
  EXPECT_FALSE(IsPlainDatabaseFile(folder_ / "Old.qxdb"));
}

class CreateDatabaseTest : public StoreFileTest {};

TEST_F(CreateDatabaseTest, NewDatabaseWithAndWithoutSamples) {
  for (bool samples : {false, true}) {
    SCOPED_TRACE(samples);
    FreeAndNil(dm_);
    std::string path = folder_ / (samples ? "with.qxdb" : "without.qxdb");
    // This overload of CreateNewDatabase takes the password and the choice of samples from notify_
    // instead of from arguments.
    notify_.newSamples = samples;
    notify_.newPassword = "master";
    CreateNewDatabase(path, notify_);
    EXPECT_TRUE(IsPlainDatabaseFile(path));
    EXPECT_FALSE(Exists(NewDatabaseWorkName(path)));
    SetDatabasePath(path);
    Connect();
    // The options row exists either way; the samples only decide whether Group names the first
    // sample group or stays null.
    EXPECT_EQ(Select("select * from Options",
                     {"Group", "style", "pwdsystray", "DBMaintCount", "DBMaintFreq", "showpassword",
                      "showpasswordgrid", "promptpassword", "expirewarning"}),
              (TextRows{{samples ? "Email Accounts" : "<null>", "None", "True", "100", "100", "1",
                         "1", "True", "7"}}));
    TextRows groups =
        Select("select Name, Parent from Groups order by GroupID", {"Name", "Parent"});
    if (samples)
      EXPECT_EQ(groups, (TextRows{{"Email Accounts", "0"},
                                  {"Web Discussion Boards", "0"},
                                  {"Misc Accounts", "0"},
                                  {"Banking / Investing", "0"},
                                  {"Shareware", "0"}}));
    else
      EXPECT_TRUE(groups.empty());
    EXPECT_EQ(Count("select count(*) as n from History"), 0);
  }
}

TEST_F(CreateDatabaseTest, CreatingOverAFileReplacesIt) {
  std::string path = folder_ / "over.qxdb";
  WriteBytes(path, Pattern(5000));
  // A log left from the replaced file must not be applied to the new database, so it has to go
  // too.
  WriteBytes(path + "-wal", Pattern(100));
  CreateNewDatabase(path, "master", false);
  EXPECT_TRUE(IsPlainDatabaseFile(path));
  EXPECT_FALSE(Exists(path + "-wal"));
  SetDatabasePath(path);
  EXPECT_NO_THROW(Connect());
}

TEST_F(CreateDatabaseTest, AFailureLeavesNoPartialFile) {
  // A folder in the way: everything is built, then cannot take the name.
  std::string path = folder_ / "taken.qxdb";
  // A folder cannot be replaced by a file, so the last step fails after the work file is complete.
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
  EXPECT_ANY_THROW(CreateNewDatabase(path, "master", true));
  EXPECT_FALSE(Exists(NewDatabaseWorkName(path)));
  EXPECT_FALSE(Exists(NewDatabaseWorkName(path) + "-wal"));
  EXPECT_TRUE(DirectoryExists(path));
  // No folder to build in.
  std::string nowhere = folder_ / "missing\\x.qxdb";
  EXPECT_ANY_THROW(CreateNewDatabase(nowhere, "master", false));
  EXPECT_FALSE(Exists(nowhere));
  EXPECT_FALSE(Exists(NewDatabaseWorkName(nowhere)));
}

// The new database is built under the program's own mark: the user's files
// beside it, whatever their names, stay as they were; what a killed creation
// left under the mark goes.
TEST_F(CreateDatabaseTest, TheUsersFilesBesideTheNewOneStayAsTheyWere) {
  std::string path = folder_ / "Home.qxdb";
  // Different lengths and pattern arguments give each file its own bytes, so a mix-up would show.
  // The first one even looks like a plain database.
  const std::vector<std::pair<std::string, TBytes>> users = {
      {path + ".new", Pattern(3000, true)},
      {path + ".new-journal", Pattern(512, false, 1)},
      {path + ".new-wal", Pattern(700, false, 2)},
  };
  for (const auto& [name, bytes] : users) WriteBytes(name, bytes);
  // This content passes for a database, as a killed creation would leave it, so it may be
  // replaced.
  WriteBytes(NewDatabaseWorkName(path), Pattern(4096, true));
  CreateNewDatabase(path, "master", false);
  EXPECT_TRUE(IsPlainDatabaseFile(path));
  for (const auto& [name, bytes] : users) EXPECT_EQ(bytes, ReadBytes(name)) << name;
  // The full listing also shows that no work file is left. The last two names come from the
  // fixture.
  EXPECT_EQ(std::vector<std::string>({"Home.qxdb", "Home.qxdb.new", "Home.qxdb.new-journal",
                                      "Home.qxdb.new-wal", "qx.ini", ExtractFileName(path_)}),
            FileNames(folder_.Path()));
  // A file under the mark that the program does not write there is not its own.
  std::string other = folder_ / "Other.qxdb";
  // The same mark, but bytes that are no database: creation has to stop and name the file, which
  // is why the message is checked and not just the type.
  WriteBytes(NewDatabaseWorkName(other), Pattern(300));
  try {
    CreateNewDatabase(other, "master", false);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find(NewDatabaseWorkName(other)), AnsiString::npos) << e.Message();
  }
  EXPECT_EQ(Pattern(300), ReadBytes(NewDatabaseWorkName(other)));
  EXPECT_FALSE(Exists(other));
}

}  // namespace

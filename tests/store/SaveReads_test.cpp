// What saving or deleting one account costs on a large database: the lists
// a save or a delete changes must not read the file again for that each time,
// even when the file is larger than the engine's cache of pages.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "DataModuleFixture.h"
#include "EngineReadCounter.h"

namespace {

// The engine's reads of files during each of three saves (Save with
// "first", "second", then "third"); -1 when the reads cannot be counted.
std::vector<long> ReadsOfEachSave(const std::function<void(const std::string&)>& Save) {
  TEngineReadCounter counter;
  if (!counter.Installed()) return {-1};
  std::vector<long> reads;
  for (const char* value : {"first", "second", "third"}) {
    TEngineReadCounter::Reset();
    Save(value);
    reads.push_back(TEngineReadCounter::Reads());
  }
  return reads;
}

}  // namespace

TEST_F(DataModuleTest, SavingAnAccountOfALargeDatabaseDoesNotReadTheFileAgain) {
  UseDatabase();
  Connect();
  // 1,024 accounts of 3,000 bytes of notes: one page of the file each, more
  // pages than a small cache holds.
  AddGroup("Everything");
  dm_->qryPasswords->Append();
  dm_->qryPasswordsDescription->SetAsString("Account");
  dm_->qryPasswordsPassword->SetAsString("secret");
  dm_->qryPasswordsNotes->SetAsString(std::string(3000, 'n'));
  dm_->qryPasswords->Post();
  for (int i = 0; i < 10; ++i)
    Exec(
        "insert into Passwords (GroupID, Description, ID, Password, Notes) select GroupID, "
        "Description, ID, Password, Notes from Passwords");
  const int accounts = Count("select count(*) as n from Passwords");
  ASSERT_EQ(accounts, 1024);
  for (TQuery* q : {dm_->qryPasswords, dm_->qryLookupPasswords, dm_->qryLookupID, dm_->qryLookupURL,
                    dm_->qryLookupURL2, dm_->qryLookupEmail, dm_->qryLookupID2, dm_->qryExpired})
    q->Refresh();
  // Read, as the open reads them.
  dm_->LookupListsRead();
  // Changing the password changes the passwords' lookup.
  auto save = [&](const std::string& Password) {
    dm_->qryPasswords->First();
    dm_->qryPasswords->Edit();
    dm_->qryPasswordsPassword->SetAsString(Password);
    dm_->qryPasswords->Post();
  };
  // A few reads of the file's header and journal at most, not one read per
  // account.
  for (long reads : ReadsOfEachSave(save)) {
    EXPECT_GE(reads, 0);
    EXPECT_LT(reads, accounts / 20);
  }
  EXPECT_EQ(Count("select count(*) as n from Passwords where Password = 'third'"), 1);
}

// A database file larger than the engine's cache (64 MB): a scan of every
// account reads it all again, and the lists of the fields stored after the
// notes (e-mail, ID 2) read every page of the notes.
class LargeDatabaseTest : public DataModuleTest {
 protected:
  // 4,096 accounts of 16,000 bytes of notes (four pages each) in a group of
  // their own, with values of their own in the listed fields; every other
  // one (the even numbers) expires. The last, kLast, holds values no other
  // account holds.
  static constexpr int kLast = 4096;
  void FillPastTheCache() {
    Connect();
    const int filler = AddGroup("Filler");
    Exec("insert into Passwords (GroupID, Description, ID, Password, Email, ID2, Notes) values (" +
         std::to_string(filler) + ", 'Filler', 'id', 'pw', 'mail', 'id2', '" +
         std::string(16000, 'n') + "')");
    for (int i = 0; i < 12; ++i)
      Exec(
          "insert into Passwords (GroupID, Description, ID, Password, Email, ID2, Notes) select "
          "GroupID, Description, ID || PasswordID, Password || PasswordID, Email || PasswordID, "
          "ID2 || PasswordID, Notes from Passwords");
    Exec("update Passwords set ExpireDate = " + std::to_string(int(Date()) + 30) +
         " + PasswordID % 7 where PasswordID % 2 = 0");
    ASSERT_EQ(Count("select count(*) as n from Passwords"), kLast);
    Exec(
        "update Passwords set ID = 'only-id', Password = 'only-pw', Email = 'only-mail', ID2 = "
        "'only-id2', URL = 'only-url', URL2 = 'only-url2' where PasswordID = " +
        std::to_string(kLast));
    // Closed, the file holds what the journal held.
    dm_->DB->Close();
    WIN32_FILE_ATTRIBUTE_DATA file{};
    ASSERT_TRUE(GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &file));
    ASSERT_GT(file.nFileSizeLow, 64u << 20);
    // Opened as the program opens it: the queries, then the lists noted read.
    Connect();
    dm_->LookupListsRead();
    ASSERT_TRUE(dm_->LookupListsInUse());
  }
};

// From the first save after the open, with the drop-down lists in use, a save
// changes the lists by the values it changed and the expiry list by the
// account's row: a few reads, not one per page.
TEST_F(LargeDatabaseTest, SavingAnAccountOfADatabaseLargerThanTheCacheReadsAlmostNothing) {
  ASSERT_NO_FATAL_FAILURE(FillPastTheCache());
  // The program shows one group's accounts at a time.
  AddGroup("Mine");
  dm_->qryPasswords->SQL()->SetText("select * from Passwords where GroupID = " +
                                    IntToStr(dm_->qryGroupsGroupID->AsInteger()));
  dm_->qryPasswords->Open();
  // Each save changes three listed fields, the description and the expiry
  // date, which the expiry list shows.
  int days = 0;
  auto save = [&](const std::string& Value) {
    if (dm_->qryPasswords->IsEmpty())
      dm_->qryPasswords->Append();
    else
      dm_->qryPasswords->Edit();
    dm_->qryPasswordsDescription->SetAsString("Mine " + Value);
    dm_->qryPasswordsExpireDate->SetAsDateTime(int(Date()) + 31 + days++);
    dm_->qryPasswordsPassword->SetAsString("pw-" + Value);
    dm_->qryPasswordsEmail->SetAsString("mail-" + Value);
    dm_->qryPasswordsID2->SetAsString("id2-" + Value);
    dm_->qryPasswords->Post();
  };
  // Against some 16,900 pages of the file.
  for (long reads : ReadsOfEachSave(save)) {
    EXPECT_GE(reads, 0);
    EXPECT_LT(reads, 64);
  }
  struct TList {
    TQuery* lookup;
    const char* field;
    AnsiString prefix;
  };
  for (const TList& l :
       {TList{dm_->qryLookupPasswords, "Password", "pw-"},
        TList{dm_->qryLookupEmail, "Email", "mail-"}, TList{dm_->qryLookupID2, "ID2", "id2-"}}) {
    SCOPED_TRACE(l.field);
    EXPECT_TRUE(l.lookup->Locate(l.field, Variant(l.prefix + "third"), TLocateOptions()));
    EXPECT_FALSE(l.lookup->Locate(l.field, Variant(l.prefix + "second"), TLocateOptions()));
  }
  EXPECT_TRUE(
      dm_->qryExpired->Locate("Description", Variant(AnsiString("Mine third")), TLocateOptions()));
  EXPECT_EQ(dm_->qryExpired->RecordCount(), 2048 + 1);
}

// A delete takes the account's values out of the lists and its row out of the
// expiry list, reading that account alone: a few reads, not one per page.
TEST_F(LargeDatabaseTest, DeletingAnAccountOfADatabaseLargerThanTheCacheReadsAlmostNothing) {
  ASSERT_NO_FATAL_FAILURE(FillPastTheCache());
  dm_->qryPasswords->SQL()->SetText("select * from Passwords where PasswordID = " +
                                    IntToStr(kLast));
  dm_->qryPasswords->Open();
  struct TList {
    TQuery* lookup;
    const char* field;
    const char* value;
  } const lists[] = {{dm_->qryLookupPasswords, "Password", "only-pw"},
                     {dm_->qryLookupID, "ID", "only-id"},
                     {dm_->qryLookupID2, "ID2", "only-id2"},
                     {dm_->qryLookupURL, "URL", "only-url"},
                     {dm_->qryLookupURL2, "URL2", "only-url2"},
                     {dm_->qryLookupEmail, "Email", "only-mail"}};
  for (const TList& l : lists)
    ASSERT_TRUE(l.lookup->Locate(l.field, Variant(AnsiString(l.value)), TLocateOptions()));
  const int expiring = dm_->qryExpired->RecordCount();
  ASSERT_TRUE(dm_->qryExpired->Locate("PasswordID", Variant(kLast), TLocateOptions()));
  {
    TEngineReadCounter counter;
    ASSERT_TRUE(counter.Installed());
    TEngineReadCounter::Reset();
    dm_->qryPasswords->Delete();
    // Against some 16,900 pages of the file.
    EXPECT_LT(TEngineReadCounter::Reads(), 64);
  }
  for (const TList& l : lists) {
    SCOPED_TRACE(l.field);
    EXPECT_FALSE(l.lookup->Locate(l.field, Variant(AnsiString(l.value)), TLocateOptions()));
  }
  EXPECT_EQ(dm_->qryExpired->RecordCount(), expiring - 1);
  EXPECT_FALSE(dm_->qryExpired->Locate("PasswordID", Variant(kLast), TLocateOptions()));
  EXPECT_EQ(Count("select count(*) as n from Passwords"), kLast - 1);
}

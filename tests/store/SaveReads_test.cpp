// What saving one account costs on a large database: the lists a save
// refreshes must not read the file again for that each time, even when the
// file is larger than the engine's cache of pages.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DataModuleFixture.h"

namespace {

// Counts the engine library's reads of files: its import of ReadFile is
// pointed at a counter for as long as the object lives.
class TEngineReadCounter {
 public:
  TEngineReadCounter() {
    HMODULE engine = GetModuleHandleA("ODA323x.DLL");
    real_ = reinterpret_cast<ReadFileFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "ReadFile")));
    slot_ = engine ? FindImport(engine) : nullptr;
    if (slot_) Patch(reinterpret_cast<void*>(&Counting));
  }
  ~TEngineReadCounter() {
    if (slot_) Patch(reinterpret_cast<void*>(real_));
  }
  bool Installed() const { return slot_ != nullptr; }
  static long Reads() { return reads_; }
  static void Reset() { reads_ = 0; }

 private:
  using ReadFileFn = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);

  static BOOL WINAPI Counting(HANDLE File, LPVOID Buffer, DWORD Size, LPDWORD Read,
                              LPOVERLAPPED Overlapped) {
    ++reads_;
    return real_(File, Buffer, Size, Read, Overlapped);
  }

  // The import address slot of ReadFile in Module.
  void** FindImport(HMODULE Module) {
    auto* base = reinterpret_cast<BYTE*>(Module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return nullptr;
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         imp->Name; ++imp) {
      if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), "kernel32.dll") != 0) continue;
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
      for (; names->u1.AddressOfData; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "ReadFile") == 0)
          return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
    return nullptr;
  }
  void Patch(void* Target) {
    DWORD old = 0;
    VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
    *slot_ = Target;
    VirtualProtect(slot_, sizeof(void*), old, &old);
  }

  static inline ReadFileFn real_ = nullptr;
  static inline std::atomic<long> reads_{0};
  void** slot_ = nullptr;
};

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

// A file larger than the engine's cache (64 MB): a scan of every account
// would read it all again at each save, and the lists of the fields stored
// after the notes (e-mail, ID 2) read every page of the notes. From the first
// save after the open, with the drop-down lists in use, a save changes the
// lists by the values it changed and the expiry list by the account's row: a
// few reads, not one per page.
TEST_F(DataModuleTest, SavingAnAccountOfADatabaseLargerThanTheCacheReadsAlmostNothing) {
  Connect();
  // 4,096 accounts of 16,000 bytes of notes (four pages each) in a group of
  // their own, with values of their own in the listed fields; every other
  // one expires.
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
  ASSERT_EQ(Count("select count(*) as n from Passwords"), 4096);
  WIN32_FILE_ATTRIBUTE_DATA file{};
  ASSERT_TRUE(GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &file));
  ASSERT_GT(file.nFileSizeLow, 64u << 20);
  // Opened as the program opens it: the queries, then the lists noted read.
  dm_->DB->Close();
  Connect();
  dm_->LookupListsRead();
  ASSERT_TRUE(dm_->LookupListsInUse());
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

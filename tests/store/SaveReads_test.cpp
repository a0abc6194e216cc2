// What saving one account costs on a large database: the lists a save
// refreshes scan every account, and they must not read the file again for
// that each time.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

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
  // Changing the password refreshes the passwords' lookup, which reads every
  // account.
  auto save = [&](const std::string& Password) {
    dm_->qryPasswords->First();
    dm_->qryPasswords->Edit();
    dm_->qryPasswordsPassword->SetAsString(Password);
    dm_->qryPasswords->Post();
  };
  save("first");
  TEngineReadCounter counter;
  ASSERT_TRUE(counter.Installed());
  TEngineReadCounter::Reset();
  save("second");
  const long reads = TEngineReadCounter::Reads();
  // The pages the lookup scans are still in the engine's cache: a few reads
  // of the file's header and journal at most, not one read per account.
  EXPECT_LT(reads, accounts / 20);
  EXPECT_EQ(Count("select count(*) as n from Passwords where Password = 'second'"), 1);
}

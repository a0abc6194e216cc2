// keyloom.exe's memory after File, Close Database: the master password typed
// at the log-in is nowhere in it, in either form a text takes (the system's
// code page, UTF-16), nor the password of an account read in the session;
// each copy found is shown.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AppDriver.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "DateUtils.h"
#include "FixtureDatabase.h"
#include "ScratchFolder.h"

// The group tree's cases' helpers (EndToEndGroups_test.cpp).
namespace groups_e2e {
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
}  // namespace groups_e2e

namespace {

// Texts found nowhere else in the program or its libraries.
const char kMaster[] = "Qv7#mK2x!Lp9";
const char kAccountPassword[] = "Tr8$wQ5&nZ3y";

// A database of one group and one account, under the master password.
void MakeDatabase(const std::string& Path) {
  ScratchFolder work;
  TStoreState state;
  state.ProgramDir = (work.Path() + "\\").c_str();
  state.IniFileName = (work / "qx.ini").c_str();
  TQuietNotify notify;
  CreateNewDatabase(Path.c_str(), kMaster, false);
  AnsiString savedPath = GetDatabasePath();
  SetDatabasePath(Path.c_str());
  TDM* dm = Create<TFixtureDM>(nullptr, state, notify);
  OpenDatabase(*dm, kMaster);
  if (dm->DB->Connected()) {
    dm->qryGroups->Append();
    dm->qryGroupsName->SetAsString("Home");
    dm->qryGroupsParent->SetAsInteger(0);
    dm->qryGroups->Post();
    dm->qryGroups->Locate("GroupID", dm->qryGroupsGroupID->AsVariant(), TLocateOptions());
    dm->qryPasswords->Append();
    dm->qryPasswordsDescription->SetAsString("Mail");
    dm->qryPasswordsID->SetAsString("anna");
    dm->qryPasswordsPassword->SetAsString(kAccountPassword);
    dm->qryPasswordsAssignDate->SetAsDateTime(EncodeDate(2026, 1, 15));
    dm->qryPasswords->Post();
    CloseDatabase(*dm);
  }
  dm->Free();
  SetDatabasePath(savedPath);
}

struct TCopies {
  int ansi = 0, wide = 0;
  // Copies in another letter case (a list's key, say), in either form.
  int otherCase = 0;
};

// Bytes At hold Needle, letter case aside (ASCII letters).
bool EqualFolded(const char* At, const std::string& Needle) {
  for (size_t i = 0; i < Needle.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(At[i])) !=
        std::tolower(static_cast<unsigned char>(Needle[i])))
      return false;
  return true;
}

// The copies of Text in the committed private memory of Process (its heaps
// and stacks), as single bytes and as UTF-16. Each one found is described
// on the test's output: where it lies, and the bytes around it.
TCopies CountCopies(HANDLE Process, const std::string& Text, const char* What) {
  std::string ansi = Text;
  std::string wide;
  for (char c : Text) wide += {c, '\0'};
  TCopies copies;
  MEMORY_BASIC_INFORMATION region;
  std::vector<char> bytes;
  for (const char* at = nullptr;
       VirtualQueryEx(Process, at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State != MEM_COMMIT || region.Type != MEM_PRIVATE ||
        (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)))
      continue;
    bytes.resize(region.RegionSize);
    SIZE_T got = 0;
    if (!ReadProcessMemory(Process, region.BaseAddress, bytes.data(), bytes.size(), &got)) continue;
    for (const std::string* needle : {&ansi, &wide}) {
      for (size_t i = 0; i + needle->size() <= got; ++i) {
        if (std::memcmp(bytes.data() + i, needle->data(), needle->size()) != 0) {
          if (EqualFolded(bytes.data() + i, *needle)) ++copies.otherCase;
          continue;
        }
        (needle == &ansi ? copies.ansi : copies.wide)++;
        std::string around;
        char hex[4];
        for (size_t k = i >= 32 ? i - 32 : 0; k < i + needle->size() + 16 && k < got; ++k) {
          unsigned char c = bytes[k];
          if (k >= i && k < i + needle->size()) {
            around += char(c);
          } else {
            std::snprintf(hex, sizeof hex, "%02x ", c);
            around += hex;
          }
        }
        std::printf("%s (%s) at %p, region %p (%zu KB, allocated %p): %s\n", What,
                    needle == &ansi ? "8-bit" : "UTF-16",
                    static_cast<const void*>(static_cast<const char*>(region.BaseAddress) + i),
                    region.BaseAddress, size_t(region.RegionSize / 1024), region.AllocationBase,
                    around.c_str());
      }
    }
  }
  return copies;
}

TEST(EndToEndSecrets, NoCopyOfTheMasterPasswordStaysAfterFileCloseDatabase) {
  TAppDriver app;
  const std::string path = app / "Mem.qxdb";
  MakeDatabase(path);
  app.PutSettings(
      "[Options]\r\nlastnode=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n[Updates]\r\n"
      "checkupdate=0\r\n[Backup]\r\nmode=0\r\n");
  app.StartOn(path);
  HWND login = app.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
  ASSERT_NE(login, nullptr);
  app.Type(login, kMaster);
  app.Press(login, VK_RETURN);
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Mem");
  ASSERT_NE(main, nullptr) << "the database did not open";
  // The account is read and shown: its password is in the grid and the
  // account panel.
  TAppDriver::Settle(1000);

  ASSERT_TRUE(groups_e2e::Menu(app, main, 'F', 'C', [&] {
    return TAppDriver::Text(main) == " Keyloom";
  })) << TAppDriver::Text(main);
  TAppDriver::Settle(1000);

  const TCopies master = CountCopies(app.Process(), kMaster, "master password");
  const TCopies account = CountCopies(app.Process(), kAccountPassword, "account password");
  std::printf(
      "after File, Close Database: master password %d (8-bit) %d (UTF-16) %d (other case); "
      "account password %d (8-bit) %d (UTF-16) %d (other case)\n",
      master.ansi, master.wide, master.otherCase, account.ansi, account.wide, account.otherCase);
  EXPECT_EQ(master.ansi, 0);
  EXPECT_EQ(master.wide, 0);
  EXPECT_EQ(master.otherCase, 0);
  // The records that held it (the engine's rows and values, the grid's
  // record buffers) are wiped as they are freed.
  EXPECT_EQ(account.ansi, 0);
  EXPECT_EQ(account.wide, 0);

  EXPECT_TRUE(groups_e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);
}

}  // namespace

#include "LogIn.h"

#include <algorithm>

#include "AppWindowFixture.h"
#include "CryptFile.h"
#include "ModalScript.h"
#include "PostLogIn.h"

namespace {

// The remembered-password file holds Bytes.
void WriteRememberedFile(const std::string& Bytes) {
  HANDLE h = CreateFileA(AppState.RememberedPasswordFileName.c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(h, Bytes.data(), DWORD(Bytes.size()), &put, nullptr);
  CloseHandle(h);
}

class LogInBoxTest : public AppWindowTest {
 protected:
  void TearDown() override {
    if (TfrmEnterMasterPassword* box = frmEnterMasterPassword) box->Free();
    AppWindowTest::TearDown();
  }
  // A box shown without its own modal loop, so the test can drive it.
  TfrmEnterMasterPassword* ShowBox() {
    TfrmEnterMasterPassword* box = Create<TfrmEnterMasterPassword>(Application);
    box->Show();
    Application->ProcessMessages();
    return box;
  }
  static void Submit(TfrmEnterMasterPassword* Box, const char* Password) {
    Box->txtPassword->SetText(Password);
    Box->cmdOK->Click();
  }
  static bool Focused(TWinControl* Control) { return GetFocus() == Control->Handle(); }
  // The box freed itself (it closes with caFree).
  static bool Gone() {
    Application->ProcessMessages();
    return frmEnterMasterPassword.Get() == nullptr;
  }
};

TEST_F(LogInBoxTest, OpenModeWrongTriesStayThenTheRightOneConnects) {
  TfrmEnterMasterPassword* box = ShowBox();
  EXPECT_EQ(box->lblTitle->Caption(), "Home");
  for (int i = 0; i < 4; ++i) {
    Submit(box, "wrong");
    ASSERT_EQ(frmEnterMasterPassword.Get(), box) << i;
    EXPECT_TRUE(box->Visible());
    EXPECT_EQ(box->txtPassword->Text(), "") << i;
    EXPECT_TRUE(Focused(box->txtPassword)) << i;
  }
  EXPECT_FALSE(DM->DB->Connected());
  EXPECT_EQ(LogResults(), (std::vector<std::string>(4, "failed")));
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"DENY", "DENY", "DENY", "BUZZ"}));
  EXPECT_TRUE(Boxes().empty());

  Submit(box, kFixturePassword);
  ASSERT_TRUE(DM->DB->Connected());
  EXPECT_EQ(frmMain->Caption(), " Keyloom - Home");
  EXPECT_TRUE(frmMain->mnuEdit->Visible());
  EXPECT_TRUE(frmMain->mnuFileCloseDatabase->Enabled());
  EXPECT_EQ(LogResults().back(), "success");
  EXPECT_EQ(Sounds().back(), "GRANT");
  EXPECT_TRUE(frmMain->TimerSetFocus->Enabled());
  EXPECT_EQ(frmMain->TimerSetFocus->Tag(), 1);
  EXPECT_FALSE(frmMain->TimerMinOnStart->Enabled());
  EXPECT_TRUE(Gone());

  // A new box counts its failures from nothing.
  CloseDatabase(*DM);
  ui_.Clear();
  box = ShowBox();
  Submit(box, "wrong");
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"DENY"}));
}

// The store shows the main window after a wrong password; the box stays in
// front of it with the keys (a window manager raises whatever was shown).
TEST_F(LogInBoxTest, AfterAWrongPasswordTheBoxStaysInFrontWithTheKeys) {
  for (bool mainShown : {false, true}) {
    SCOPED_TRACE(mainShown ? "main window shown" : "main window hidden");
    if (mainShown) frmMain->Show();
    TfrmEnterMasterPassword* box = ShowBox();
    SetForegroundWindow(box->Handle());
    Submit(box, "wrong");
    Application->ProcessMessages();
    ASSERT_TRUE(frmMain->Visible());
    EXPECT_EQ(GetForegroundWindow(), box->Handle());
    EXPECT_TRUE(Focused(box->txtPassword));
    // Above the main window in the order of the top-level windows.
    HWND above = frmMain->Handle();
    while (above && above != box->Handle()) above = GetWindow(above, GW_HWNDPREV);
    EXPECT_EQ(above, box->Handle());
    box->Free();
    frmMain->Hide();
  }
}

// The store marks a declined upgrade on the open box; the box then closes
// with the database left closed.
TEST_F(LogInBoxTest, ADeclinedUpgradeClosesTheBox) {
  TfrmEnterMasterPassword* box = ShowBox();
  AppStoreNotify().SetLoginTag(-1);
  EXPECT_EQ(box->Tag(), -1);
  Submit(box, "wrong");
  EXPECT_FALSE(DM->DB->Connected());
  EXPECT_TRUE(Gone());
  EXPECT_FALSE(frmMain->TimerSetFocus->Enabled());
}

TEST_F(LogInBoxTest, UnlockModeComparesWithTheMasterPasswordInItsLetterCase) {
  OpenFixture();
  frmMain->SetTag(1);
  TfrmEnterMasterPassword* box = ShowBox();
  Submit(box, "MASTER");
  EXPECT_EQ(frmEnterMasterPassword.Get(), box);
  EXPECT_EQ(box->txtPassword->Text(), "");
  EXPECT_FALSE(frmMain->Visible());
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"DENY"}));
  Submit(box, kFixturePassword);
  EXPECT_TRUE(frmMain->Visible());
  EXPECT_EQ(frmMain->Tag(), 0);
  EXPECT_EQ(Sounds().back(), "GRANT");
  EXPECT_EQ(LogResults(), (std::vector<std::string>{"success", "failed", "success"}));
  EXPECT_TRUE(DM->DB->Connected());
  EXPECT_TRUE(Gone());
}

TEST_F(LogInBoxTest, CancelInUnlockModeLeavesTheWindowHiddenAndTheDatabaseOpen) {
  OpenFixture();
  frmMain->SetTag(1);
  TfrmEnterMasterPassword* box = ShowBox();
  box->cmdCancel->Click();
  EXPECT_TRUE(Gone());
  EXPECT_FALSE(frmMain->Visible());
  EXPECT_EQ(frmMain->Tag(), 1);
  EXPECT_TRUE(DM->DB->Connected());
}

TEST_F(LogInBoxTest, KeysEnterSubmitsEscapeClosesWithoutClearingAndFourteenCharactersAtMost) {
  TfrmEnterMasterPassword* box = ShowBox();
  HWND edit = box->txtPassword->Handle();
  for (char c : std::string(20, 'x')) SendMessageA(edit, WM_CHAR, c, 0);
  EXPECT_EQ(box->txtPassword->Text(), std::string(14, 'x'));
  // Enter runs OK and leaves no character behind.
  SendMessageA(edit, WM_CHAR, '\r', 0);
  EXPECT_EQ(LogResults(), (std::vector<std::string>{"failed"}));
  EXPECT_EQ(box->txtPassword->Text(), "");
  // Escape: the form sees it first and closes; the editor keeps its text.
  box->txtPassword->SetText("abc");
  SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageA(edit, WM_CHAR, 27, 0);
  EXPECT_EQ(box->txtPassword->Text(), "abc");
  EXPECT_TRUE(Gone());
  EXPECT_FALSE(DM->DB->Connected());
}

TEST_F(LogInBoxTest, TitleDropsTheExtension) {
  struct Case {
    const char* path;
    const char* title;
  } cases[] = {{"C:\\data\\Home.qxdb", "Home"},
               {"C:\\data\\old.pdb", "old"},
               {"X.QXDB", "X"},
               {"C:\\my.files\\Bank.Qxdb", "Bank"}};
  for (const Case& c : cases) EXPECT_EQ(LogInBoxTitle(c.path), c.title) << c.path;
}

TEST_F(LogInBoxTest, AutoEnterOpensOnceWithTheRememberedPassword) {
  StoreState.MasterPassword = kFixturePassword;
  SaveRememberedPassword();
  StoreState.MasterPassword = "";
  Application->SetTag(kAutoEnterTag);
  {
    TModalScript watchdog([] { return false; });
    ShowLogInBox();
    EXPECT_FALSE(watchdog.TimedOut());
  }
  ASSERT_TRUE(DM->DB->Connected());
  EXPECT_EQ(frmMain->TrayIcon->Tag(), 1);
  EXPECT_TRUE(frmMain->TimerMinOnStart->Enabled());
  EXPECT_EQ(Application->Tag(), 0);

  // Later boxes of the run wait for typing.
  CloseDatabase(*DM);
  TfrmEnterMasterPassword* box = ShowBox();
  // The box's timer has looked at the start-up marker.
  EXPECT_TRUE(PumpUntil([&] { return !box->Timer->Enabled(); }));
  EXPECT_EQ(box->txtPassword->Text(), "");
  EXPECT_FALSE(DM->DB->Connected());
}

// The log-in's open reads the accounts of the group the work after it goes
// back to, and that work does not read them again; without such a group the
// tree's first group ("Bank", first by name) shows, as before.
TEST_F(LogInBoxTest, TheLastGroupsAccountsAreReadOnceThroughTheLogInAndTheTickAfterIt) {
  struct Case {
    const char* name;
    const char* lastNode;  // "home": the group's number
    const char* group;
    std::vector<std::string> accounts;
    int reads;
  } cases[] = {
      {"last group", "home", "Home", {"Mail", "Router"}, 1},
      {"last group gone", "99999", "Bank", {"Card", "Online banking"}, 2},
      {"not remembered", "0", "Bank", {"Card", "Online banking"}, 1},
  };
  struct TReadCounter : TObject {
    void Opened(TDataSet*) { ++reads; }
    int reads = 0;
  };
  int home = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!home) {
      OpenFixture();
      home = Number("select GroupID from Groups where Name = 'Home'");
      CloseDatabase(*DM);
    }
    const std::string ini = StoreState.IniFileName;
    const std::string last = std::string(c.lastNode) == "home" ? std::to_string(home) : c.lastNode;
    WritePrivateProfileStringA("Options", "lastnode", last.c_str(), ini.c_str());
    WritePrivateProfileStringA("ExpireOptions", "showwarning", "0", ini.c_str());
    WritePrivateProfileStringA("Updates", "checkupdate", "0", ini.c_str());
    frmMain->Show();
    TfrmEnterMasterPassword* box = ShowBox();
    TReadCounter counter;
    DM->qryPasswords->AfterOpen = TDataSetNotifyEvent(&counter, &TReadCounter::Opened);
    Submit(box, kFixturePassword);
    ASSERT_TRUE(DM->DB->Connected());
    ASSERT_EQ(frmMain->TimerSetFocus->Tag(), kSetFocusPostLogIn);
    frmMain->TimerSetFocusTimer(frmMain->TimerSetFocus);
    DM->qryPasswords->AfterOpen = nullptr;
    EXPECT_TRUE(Gone());

    EXPECT_EQ(DM->qryGroupsName->AsString(), c.group);
    std::vector<std::string> accounts;
    TkxCustomDataController* shown = frmMain->tvMain->DataController();
    for (int i = 0; i < shown->GetRecordCount(); ++i)
      accounts.push_back(VarToStr(shown->GetValue(i, frmMain->tvMainDescription->Index())));
    std::sort(accounts.begin(), accounts.end());
    EXPECT_EQ(accounts, c.accounts);
    const std::string status = frmMain->SB->Panels()->Items(0)->Text();
    EXPECT_EQ(status, " " + std::to_string(c.accounts.size()) + " items in " + c.group);
    EXPECT_EQ(counter.reads, c.reads);
    CloseDatabase(*DM);
  }
}

TEST_F(LogInBoxTest, ADamagedRememberedFileFailsLikeAWrongPasswordAndStaysUnchanged) {
  const std::string damaged("\x01\x02\x03\x04garbage\r\n", 13);
  WriteRememberedFile(damaged);
  Application->SetTag(kAutoEnterTag);
  TfrmEnterMasterPassword* box = ShowBox();
  ASSERT_TRUE(PumpUntil([&] { return !box->Timer->Enabled(); }));
  Application->ProcessMessages();
  EXPECT_FALSE(DM->DB->Connected());
  EXPECT_EQ(frmEnterMasterPassword.Get(), box);
  EXPECT_EQ(LogResults(), (std::vector<std::string>{"failed"}));
  EXPECT_EQ(ReadFileText(AppState.RememberedPasswordFileName), damaged);
}

// The remembered password file: the bytes of the text line scrambled by the
// main window's scrambler in place, read back without a write.
class RememberedPasswordTest : public AppWindowTest {
 protected:
  // What writing the line and scrambling the file in place gives.
  std::string ReferenceBytes(const std::string& Password) {
    std::string path = folder_ / "reference.txt";
    {
      HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      std::string line = Password + "\r\n";
      DWORD put = 0;
      WriteFile(h, line.data(), DWORD(line.size()), &put, nullptr);
      CloseHandle(h);
    }
    TCryptFile* c = Create<TCryptFile>(nullptr);
    c->SetIntKey(97226583);
    c->SetPassword("g;7q");
    c->SetInfile(path.c_str());
    c->SetOutfile(path.c_str());
    c->Scramble();
    c->Free();
    std::string bytes = ReadFileText(path);
    DeleteFileA(path.c_str());
    return bytes;
  }
  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder_ / "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      std::string name = fd.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RememberedPasswordTest, SaveWritesTheProtectedLineAndLoadNeverWrites) {
  for (const char* password : {"abcd", "thirteen-char", "fourteen-chars"}) {
    StoreState.MasterPassword = password;
    SaveRememberedPassword();
    std::string stored = ReadFileText(AppState.RememberedPasswordFileName);
    // The system's per-user protection, not the scrambler with its key kept
    // in the program.
    EXPECT_EQ(stored.substr(0, 7), "KLDP1\r\n") << password;
    EXPECT_NE(stored, ReferenceBytes(password)) << password;
    EXPECT_GT(stored.size(), 7u + 16u) << password;
    EXPECT_EQ(stored.find(password), std::string::npos) << password;
    StoreState.MasterPassword = "";
    FILETIME before{}, after{};
    {
      HANDLE h = CreateFileA(AppState.RememberedPasswordFileName.c_str(), GENERIC_READ,
                             FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      GetFileTime(h, nullptr, nullptr, &before);
      CloseHandle(h);
    }
    EXPECT_EQ(LoadRememberedPassword(), password);
    EXPECT_EQ(ReadFileText(AppState.RememberedPasswordFileName), stored) << password;
    {
      HANDLE h = CreateFileA(AppState.RememberedPasswordFileName.c_str(), GENERIC_READ,
                             FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      GetFileTime(h, nullptr, nullptr, &after);
      CloseHandle(h);
    }
    EXPECT_EQ(CompareFileTime(&before, &after), 0) << password;
    EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"Home.qxdb", "clborr.dll"})) << password;
  }
}

// A file of the older scrambled form still reads, and the next save writes
// the protected form; a protected file that is damaged (or another user's)
// reads as no password, so the log-in fails as a wrong one would.
TEST_F(RememberedPasswordTest, TheOlderFormStillReadsAndTheNextSaveProtectsIt) {
  const std::string old = ReferenceBytes("0ld-form");
  WriteRememberedFile(old);
  EXPECT_EQ(LoadRememberedPassword(), "0ld-form");
  EXPECT_EQ(ReadFileText(AppState.RememberedPasswordFileName), old);
  StoreState.MasterPassword = "0ld-form";
  SaveRememberedPassword();
  std::string stored = ReadFileText(AppState.RememberedPasswordFileName);
  EXPECT_EQ(stored.substr(0, 7), "KLDP1\r\n");
  EXPECT_EQ(LoadRememberedPassword(), "0ld-form");

  // Cut short, as a damaged copy would be.
  stored.resize(stored.size() - 10);
  WriteRememberedFile(stored);
  EXPECT_EQ(LoadRememberedPassword(), "");
}

// The log-in that the older form opened by itself writes the file again in
// the protected form; one that failed leaves it as it was.
TEST_F(RememberedPasswordTest, AnAutoEnterFromTheOlderFormWritesTheProtectedOne) {
  for (const char* remembered : {"wrong", kFixturePassword}) {
    SCOPED_TRACE(remembered);
    const std::string old = ReferenceBytes(remembered);
    WriteRememberedFile(old);
    Application->SetTag(kAutoEnterTag);
    TfrmEnterMasterPassword* box = Create<TfrmEnterMasterPassword>(Application);
    TLiveToken alive(box);
    box->Show();
    ASSERT_TRUE(PumpUntil([&] { return !alive || !box->Timer->Enabled(); }));
    Application->ProcessMessages();
    const std::string stored = ReadFileText(AppState.RememberedPasswordFileName);
    if (!DM->DB->Connected()) {
      EXPECT_EQ(stored, old);
      ASSERT_TRUE(alive);
      box->Free();
      continue;
    }
    EXPECT_EQ(stored.substr(0, 7), "KLDP1\r\n");
    EXPECT_EQ(stored.find(remembered), std::string::npos);
    EXPECT_EQ(LoadRememberedPassword(), remembered);
  }
  EXPECT_TRUE(DM->DB->Connected());
}

TEST_F(RememberedPasswordTest, AFailedReplacementLeavesNoTemporaryFile) {
  // A folder in the file's place: the temporary file is written, the
  // replacement fails.
  ASSERT_TRUE(CreateDirectoryA(AppState.RememberedPasswordFileName.c_str(), nullptr));
  StoreState.MasterPassword = "secret";
  EXPECT_THROW(SaveRememberedPassword(), EInOutError);
  EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"Home.qxdb", "clborr.dll"}));
  RemoveDirectoryA(AppState.RememberedPasswordFileName.c_str());
  // Reading a missing file is an in-out error too.
  EXPECT_THROW(LoadRememberedPassword(), EInOutError);
}

}  // namespace

// keyloom.exe and the files at and beside the database: another file put in
// its place while it is open, and the user's files that carry the names older
// versions gave their work files.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AppDriver.h"
#include "Backup.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "EncryptedFile.h"
#include "FixtureDatabase.h"
#include "FormatSettings.h"
#include "FullDisk.h"
#include "OutsideFiles.h"
#include "PlainDatabaseFile.h"
#include "ScratchFolder.h"
#include "StoreHelpers.h"

// The group tree's cases' helpers (EndToEndGroups_test.cpp).
namespace groups_e2e {
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
void WithDatabase(const std::string& Path, const std::function<void(TDM*)>& Work);
int Number(const std::string& Sql);
}  // namespace groups_e2e

namespace {

// The user's keys to keyloom.exe: through the test driver, or, on an X
// display (the XDisplay* cases), as the display's own keyboard gives them to
// the window that has its focus.
class TUserKeys {
 public:
  TUserKeys(TAppDriver& App, bool Display) : app_(App), display_(Display) {}
  // Types Text into the focused box of Form.
  void Type(HWND Form, const std::string& Text) const {
    if (!display_) return app_.Type(Form, Text);
    std::string keys;
    for (char c : Text) keys += (keys.empty() ? "" : " ") + std::string(1, c);
    Focused(Form);
    EXPECT_TRUE(TAppDriver::TypeOnTheDisplay(keys)) << "xdotool did not run";
  }
  // Enter or Tab on Form.
  void Press(HWND Form, WORD Key) const {
    if (!display_) return app_.Press(Form, Key);
    Focused(Form);
    EXPECT_TRUE(TAppDriver::TypeOnTheDisplay(Key == VK_TAB ? "Tab" : "Return"))
        << "xdotool did not run";
  }
  // Answers the message box Box with its default button.
  void Answer(HWND Box) const {
    if (!display_) return app_.Answer(Box);
    Press(Box, VK_RETURN);
  }
  // The menu item of MenuKey, ItemKey on Main (Alt+F, X: File, Exit); true
  // once Done.
  bool Menu(HWND Main, char MenuKey, char ItemKey, const std::function<bool()>& Done) const {
    if (!display_) return groups_e2e::Menu(app_, Main, MenuKey, ItemKey, Done);
    Focused(Main);
    const char keys[] = {
        'a', 'l', 't', '+', char(std::tolower(MenuKey)), ' ', char(std::tolower(ItemKey)), 0};
    EXPECT_TRUE(TAppDriver::TypeOnTheDisplay(keys)) << "xdotool did not run";
    return TAppDriver::WaitFor(Done);
  }

 private:
  // The display's keys go where its focus is: Form has it first.
  void Focused(HWND Form) const {
    EXPECT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::HasTheDisplaysFocus(Form); }))
        << TAppDriver::DisplaysFocus(Form);
  }

  TAppDriver& app_;
  bool display_;
};

// Starts the program on Path and logs in with the fixture's password; the
// main window with the database open, or nullptr.
HWND StartAndLogIn(TAppDriver& App, const std::string& Path, const TUserKeys& Keys) {
  App.StartOn(Path);
  HWND login = App.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
  if (!login) return nullptr;
  Keys.Type(login, kFixturePassword);
  Keys.Press(login, VK_RETURN);
  return App.WaitForForm("TfrmMain", " Keyloom - Fixture");
}

HWND StartAndLogIn(TAppDriver& App, const std::string& Path) {
  return StartAndLogIn(App, Path, TUserKeys(App, false));
}

// The names of the files of Folder.
std::vector<std::string> FilesIn(const std::string& Folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((Folder + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
  while (FindNextFileA(search, &entry));
  FindClose(search);
  return names;
}

// The files of Folder that hold a database or a journal in plain text.
std::vector<std::string> PlainFilesIn(const std::string& Folder) {
  std::vector<std::string> plain;
  for (const std::string& name : FilesIn(Folder))
    if (IsPlainDatabaseFile((Folder + "\\" + name).c_str()) ||
        name.find("-wal") != std::string::npos || name.find("-journal") != std::string::npos ||
        name.find(".~kl") != std::string::npos)
      plain.push_back(name);
  return plain;
}

std::string TempFolder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  return ExcludeTrailingBackslash(temp).c_str();
}

// The name the message gives the saved copy.
std::string SavedCopyIn(const std::string& Message) {
  const std::string tag = "saved encrypted with the master password as ";
  size_t at = Message.find(tag), end = Message.find(".qxdb.", at);
  if (at == std::string::npos || end == std::string::npos) return "";
  return Message.substr(at + tag.size(), end + 5 - at - tag.size());
}

// File, Exit; the message the close shows, answered, and the program gone.
std::string ExitAndRead(TAppDriver& App, HWND Main, const TUserKeys& Keys) {
  HWND told = nullptr;
  EXPECT_TRUE(Keys.Menu(Main, 'F', 'X', [&] {
    return !App.Running() || (told = App.FindForm("#32770", nullptr)) != nullptr;
  }));
  if (!told) return "";
  std::string text = App.MessageText(told);
  Keys.Answer(told);
  EXPECT_EQ(App.WaitForExit(), 0);
  return text;
}

std::string ExitAndRead(TAppDriver& App, HWND Main) {
  return ExitAndRead(App, Main, TUserKeys(App, false));
}

// The accounts that CreateAccounts made, in the database file Path.
int CreatedAccountsIn(const std::string& Path) {
  int count = -1;
  groups_e2e::WithDatabase(Path, [&](TDM*) {
    count = groups_e2e::Number("select count(*) from Passwords where Description like 'Account*'");
  });
  return count;
}

// Passwords, Create Multiple Accounts: Count accounts in the focused group,
// each an ordinary save.
void CreateAccounts(TAppDriver& App, HWND Main, int Count) {
  ASSERT_TRUE(App.OpenMenu(Main, 'P')) << "no Passwords menu";
  App.Press(Main, VK_UP);
  App.Press(Main, VK_RETURN);
  HWND multiple = App.WaitForForm("TfrmCreateMultiple", "Create Multiple Accounts");
  ASSERT_NE(multiple, nullptr) << "no bulk creation";
  App.Press(multiple, VK_END);
  for (int i = 0; i < 4; ++i) App.Press(multiple, VK_BACK);
  App.Type(multiple, std::to_string(Count));
  auto click = [&](const char* Button) {
    HWND button = App.FindChild(multiple, "TButton", Button);
    ASSERT_NE(button, nullptr) << Button;
    App.Click(button, 10, 10);
  };
  click("Create");
  HWND ask = App.WaitForDialog("Confirm");
  ASSERT_NE(ask, nullptr) << "no question";
  App.Answer(ask);
  HWND done = nullptr;
  TAppDriver::WaitFor(
      [&] { return (done = App.FindForm("#32770", nullptr)) != nullptr && done != ask; }, 180000);
  ASSERT_NE(done, nullptr) << "no closing message";
  EXPECT_EQ(App.MessageText(done), std::to_string(Count) + " accounts created!");
  App.Answer(done);
  click("Close");
  ASSERT_TRUE(App.WaitForGone(multiple));
}

// What another program does to the open database, from outside Wine as a
// sync client or a file manager does it, and what File, Exit must leave: the
// other program's file byte for byte as it came, the session's database
// encrypted where the message says, and no plain file in the database's
// folder (the program folder too) or the temporary folder.
TEST(EndToEndDatabaseFile, AnotherProgramsFileIsLeftAsItCameAndTheSessionIsKeptEncrypted) {
  enum TWay { WrittenIn, MovedOver, RenamedAside, RenamedAsideAndReplaced, MovedAway };
  struct Case {
    const char* what;
    TWay way;
    bool plain;  // the other machine's database is open there (plain)
  } cases[] = {
      {"another machine's closed database written in place", WrittenIn, false},
      {"another machine's open database written in place", WrittenIn, true},
      {"another machine's closed database moved over it", MovedOver, false},
      {"renamed aside", RenamedAside, false},
      {"renamed aside, another file moved in", RenamedAsideAndReplaced, false},
      {"moved away", MovedAway, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAppDriver app;
    const std::string path = app / "Fixture.qxdb";
    if (UnixNameOf(path).empty()) GTEST_SKIP() << "no system outside Wine to move files with";
    MakeFixtureDatabase(path);
    int home = 0;
    groups_e2e::WithDatabase(path, [&](TDM*) {
      home = groups_e2e::Number("select GroupID from Groups where Name = 'Home'");
    });
    // The other machine's copy: the same database with a group of its own.
    const std::string incoming = app / "Synced.qxdb";
    if (c.plain) {
      CreateNewDatabase(incoming.c_str(), kFixturePassword, true);
    } else {
      MakeFixtureDatabase(incoming);
      groups_e2e::WithDatabase(incoming, [&](TDM*) {
        TOwned<TQuery> q = CreateOwned<TQuery>(Application);
        q->SetDatabaseName(DatabaseAlias());
        q->SQL()->SetText("insert into Groups (Name, Parent) values ('Theirs', 0)");
        q->ExecSQL();
      });
    }
    const std::string brought = outside_files::Content(incoming);
    app.PutSettings("[Options]\r\nlastnode=" + std::to_string(home) +
                    "\r\n[Backup]\r\nmode=1\r\n[ExpireOptions]\r\nshowwarning=0\r\n"
                    "[Updates]\r\ncheckupdate=0\r\n");
    HWND main = StartAndLogIn(app, path);
    ASSERT_NE(main, nullptr) << "the database did not open";
    ASSERT_TRUE(TAppDriver::WaitForKeys(main));
    const std::string aside = app / "Fixture (conflicted copy).qxdb";
    ScratchFolder away;
    const std::string movedTo = away / "Fixture.qxdb";
    // Written into: the session's saves come first (more than the engine's
    // old automatic checkpoint needed); once another program's bytes are in
    // the file, pages the engine has not read yet are that program's.
    const int created = c.way == WrittenIn ? 300 : 3;
    if (c.way == WrittenIn) CreateAccounts(app, main, created);
    switch (c.way) {
      case WrittenIn:
        ASSERT_TRUE(WriteInPlace(path, brought));
        DeleteFileA(incoming.c_str());
        break;
      case MovedOver:
        ASSERT_TRUE(RenameOverFromOutside(incoming, path));
        break;
      case RenamedAside:
        ASSERT_TRUE(RenameOverFromOutside(path, aside));
        break;
      case RenamedAsideAndReplaced:
        ASSERT_TRUE(RenameOverFromOutside(path, aside));
        ASSERT_TRUE(RenameOverFromOutside(incoming, path));
        break;
      case MovedAway:
        ASSERT_TRUE(RenameOverFromOutside(path, movedTo));
        break;
    }
    if (c.way != WrittenIn) CreateAccounts(app, main, created);
    const std::string told = ExitAndRead(app, main);
    ASSERT_FALSE(told.empty()) << "nothing said at the close";

    // Where the session's database is now, encrypted.
    std::string session;
    switch (c.way) {
      case WrittenIn:
      case MovedOver:
        session = SavedCopyIn(told);
        EXPECT_EQ(0u, session.find(app / "Fixture (saved ")) << told;
        break;
      case MovedAway:
        // Followed where it went on its disk, and encrypted there.
        session = movedTo;
        EXPECT_EQ("Another program renamed the open database " + path + " to " + movedTo +
                      ". The database was closed and encrypted under its new name, " + movedTo +
                      ".",
                  told);
        break;
      case RenamedAside:
      case RenamedAsideAndReplaced:
        session = aside;
        EXPECT_EQ(0u,
                  told.find("Another program renamed the open database " + path + " to " + aside))
            << told;
        break;
    }
    const std::map<TWay, std::string> first = {
        {WrittenIn, "Another program wrote into the open database " + path},
        {MovedOver, "Another program replaced the database " + path}};
    if (first.count(c.way)) {
      EXPECT_EQ(0u, told.find(first.at(c.way))) << told;
    }
    ASSERT_FALSE(session.empty()) << told;
    EXPECT_TRUE(IsWholeEncryptedFile(session.c_str())) << session;
    // The other program's file, byte for byte.
    if (c.way == WrittenIn || c.way == MovedOver || c.way == RenamedAsideAndReplaced) {
      EXPECT_TRUE(outside_files::Content(path) == brought) << "the other program's file changed";
    }
    // No backup of another program's file; the renamed database's own.
    const std::string backups = app / "Backup";
    std::vector<std::string> made;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((backups + "\\*.qxdb").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do made.push_back(entry.cFileName);
      while (FindNextFileA(search, &entry));
      FindClose(search);
    }
    if (c.way == RenamedAside || c.way == RenamedAsideAndReplaced) {
      ASSERT_EQ(1u, made.size());
      EXPECT_EQ(0u, made[0].find("Fixture (conflicted copy)_qxbak_")) << made[0];
    } else if (c.way == MovedAway) {
      ASSERT_EQ(1u, made.size());
      EXPECT_EQ(0u, made[0].find("Fixture_qxbak_")) << made[0];
    } else {
      EXPECT_EQ(std::vector<std::string>{}, made);
    }
    if (c.way == MovedAway) {
      // Nothing of the session left at its old name, or beside its new one.
      EXPECT_FALSE(outside_files::Present(path));
      EXPECT_EQ(std::vector<std::string>{"Fixture.qxdb"}, FilesIn(away.Path()));
    }
    // No plain file anywhere the program writes (the other machine's open
    // database is plain as it came).
    std::vector<std::string> plain = PlainFilesIn(app.Folder());
    if (c.plain) std::erase(plain, std::string("Fixture.qxdb"));
    EXPECT_EQ(std::vector<std::string>{}, plain);
    EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(TempFolder()));
    // The session's accounts are in it.
    EXPECT_EQ(created, CreatedAccountsIn(session));
  }
}

// Another machine's open (plain) database written into the open database, and
// keyloom.exe killed at a step of File, Exit while it saves the session under
// a name of its own: the next start finishes the saving and says where; the
// other machine's file is as it came, the session's accounts are in the
// encrypted copy the message names, and no plain file stays.
TEST(EndToEndDatabaseFile, AKillWhileTheSessionIsSavedAsideIsFinishedAtTheNextStart) {
  const std::pair<const char*, const char*> seams[] = {
      // The session on the disk since the open: its base and its journal.
      {"close-base-kept",
       " was cut off after another program changed, replaced or removed the file. The database, "
       "with the changes made since it was opened, is now saved"},
      {"close-journal-aside", " was cut off while it saved the database under a name of its own"},
  };
  for (const auto& [seam, head] : seams) {
    SCOPED_TRACE(seam);
    TAppDriver app;
    const std::string path = app / "Fixture.qxdb";
    if (UnixNameOf(path).empty()) GTEST_SKIP() << "no system outside Wine to write files with";
    MakeFixtureDatabase(path);
    const std::string incoming = app / "Synced.qxdb";
    CreateNewDatabase(incoming.c_str(), kFixturePassword, true);
    const std::string brought = outside_files::Content(incoming);
    DeleteFileA(incoming.c_str());
    app.PutSettings("[Updates]\r\ncheckupdate=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n");
    SetEnvironmentVariableA("KEYLOOM_STORE_SEAM", seam);
    HWND main = StartAndLogIn(app, path);
    SetEnvironmentVariableA("KEYLOOM_STORE_SEAM", nullptr);
    ASSERT_NE(main, nullptr) << "the database did not open";
    ASSERT_TRUE(TAppDriver::WaitForKeys(main));
    CreateAccounts(app, main, 3);
    ASSERT_TRUE(WriteInPlace(path, brought));
    EXPECT_TRUE(groups_e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
    EXPECT_EQ(app.WaitForExit(), 3) << "not stopped at the step";
    EXPECT_TRUE(outside_files::Content(path) == brought) << "the other machine's file changed";

    // The next start: the saving is finished, and said.
    app.StartOn(path);
    HWND login = app.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
    ASSERT_NE(login, nullptr);
    app.Type(login, kFixturePassword);
    app.Press(login, VK_RETURN);
    HWND told = nullptr;
    TAppDriver::WaitFor([&] { return (told = app.FindForm("#32770", nullptr)) != nullptr; });
    ASSERT_NE(told, nullptr) << "nothing said at the start";
    const std::string text = app.MessageText(told);
    app.Answer(told);
    EXPECT_EQ(0u, text.find((seam == std::string("close-base-kept") ? "A session of the database "
                                                                    : "A close of the database ") +
                            path + head))
        << text;
    const std::string tag = "saved encrypted with the master password as ";
    const size_t at = text.find(tag), end = text.find(".qxdb;", at);
    ASSERT_NE(end, std::string::npos) << text;
    const std::string session = text.substr(at + tag.size(), end + 5 - at - tag.size());
    EXPECT_EQ(0u, session.find(app / "Fixture (saved ")) << session;
    main = app.WaitForForm("TfrmMain", nullptr);
    ASSERT_NE(main, nullptr) << "the other machine's database did not open";
    ASSERT_TRUE(TAppDriver::WaitForKeys(main));
    EXPECT_EQ("", ExitAndRead(app, main));
    // The database at the path, the other machine's, was opened and closed by
    // this start as any other: encrypted now, and without the session's
    // accounts.
    EXPECT_TRUE(IsWholeEncryptedFile(path.c_str()));
    EXPECT_EQ(0, CreatedAccountsIn(path));
    EXPECT_TRUE(IsWholeEncryptedFile(session.c_str()));
    EXPECT_EQ(3, CreatedAccountsIn(session));
    EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(app.Folder()));
    EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(TempFolder()));
  }
}

// keyloom.exe started on the fixture database Path, three accounts created,
// and the program killed at the close's first step (File, Exit).
void KilledAtTheClose(TAppDriver& App, const std::string& Path, const TUserKeys& Keys) {
  MakeFixtureDatabase(Path);
  App.PutSettings("[Updates]\r\ncheckupdate=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n");
  SetEnvironmentVariableA("KEYLOOM_STORE_SEAM", "close-checked");
  HWND main = StartAndLogIn(App, Path, Keys);
  SetEnvironmentVariableA("KEYLOOM_STORE_SEAM", nullptr);
  ASSERT_NE(main, nullptr) << "the database did not open";
  ASSERT_TRUE(TAppDriver::WaitForKeys(main));
  CreateAccounts(App, main, 3);
  EXPECT_TRUE(Keys.Menu(main, 'F', 'X', [&] { return !App.Running(); }));
  EXPECT_EQ(App.WaitForExit(), 3) << "not stopped at the step";
}

// The program killed at the close, and the database renamed aside before the
// next start (a sync client's conflicted copy): the start asks for the master
// password, never the first-time box; it saves the session, says where, and
// encrypts the renamed file where it is; nothing plain stays.
void RenamedAsideAfterAKill(bool Display) {
  TAppDriver app;
  const TUserKeys keys(app, Display);
  const std::string path = app / "Fixture.qxdb";
  const std::string aside = path + ".sync-conflict-20261216";
  KilledAtTheClose(app, path, keys);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(MoveFileA(path.c_str(), aside.c_str()));

  app.StartOn(path);
  HWND login = app.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
  ASSERT_NE(login, nullptr) << "no log-in box";
  keys.Type(login, kFixturePassword);
  keys.Press(login, VK_RETURN);
  std::vector<std::string> texts;
  for (int i = 0; i < 2; ++i) {
    HWND told = nullptr;
    TAppDriver::WaitFor([&] { return (told = app.FindForm("#32770", nullptr)) != nullptr; });
    ASSERT_NE(told, nullptr) << "message " << i << " missing";
    texts.push_back(app.MessageText(told));
    keys.Answer(told);
    ASSERT_TRUE(app.WaitForGone(told));
  }
  const std::string tag = "saved encrypted with the master password as ";
  const size_t at = texts[0].find(tag), end = texts[0].find(".qxdb;", at);
  ASSERT_NE(end, std::string::npos) << texts[0];
  const std::string session = texts[0].substr(at + tag.size(), end + 5 - at - tag.size());
  EXPECT_EQ(0u, session.find(app / "Fixture (saved ")) << texts[0];
  EXPECT_NE(texts[0].find("That copy is the database from now on."), std::string::npos) << texts[0];
  EXPECT_EQ("Another program had renamed the database " + path + " to " + aside +
                " while it was open. That file held the database as it was opened, in plain "
                "text; it was encrypted there with the master password.",
            texts[1]);
  HWND main = app.WaitForForm("TfrmMain", nullptr);
  ASSERT_NE(main, nullptr) << "the saved copy did not open";
  ASSERT_TRUE(TAppDriver::WaitForKeys(main));
  EXPECT_EQ("", ExitAndRead(app, main, keys));
  EXPECT_TRUE(IsWholeEncryptedFile(session.c_str()));
  EXPECT_EQ(3, CreatedAccountsIn(session));
  EXPECT_TRUE(IsWholeEncryptedFile(aside.c_str()));
  EXPECT_EQ(0, CreatedAccountsIn(aside));
  EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(app.Folder()));
  EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(TempFolder()));
}

TEST(EndToEndDatabaseFile, ADatabaseRenamedAsideAfterAKillIsFoundAtTheNextStart) {
  RenamedAsideAfterAKill(false);
}

TEST(XDisplayEndToEndDatabaseFile, ADatabaseRenamedAsideAfterAKillIsFoundAtTheNextStart) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  RenamedAsideAfterAKill(true);
}

// The program killed at the close, and a file under the name an older
// version kept another program's file with beside the database: the next
// start and log-in keep the session's accounts (the plain database is never
// taken for a mixture and wiped), name that file and leave it as it was.
void KeptFileOfAnOlderVersion(bool Display) {
  TAppDriver app;
  const TUserKeys keys(app, Display);
  const std::string path = app / "Fixture.qxdb";
  const std::string kept = path + ".~kl-kept";
  KilledAtTheClose(app, path, keys);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string other = app / "Other.qxdb";
  CreateNewDatabase(other.c_str(), kFixturePassword, true);
  ASSERT_TRUE(MoveFileA(other.c_str(), kept.c_str()));
  const std::string keptBytes = outside_files::Content(kept);

  app.StartOn(path);
  HWND login = app.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
  ASSERT_NE(login, nullptr) << "no log-in box";
  keys.Type(login, kFixturePassword);
  keys.Press(login, VK_RETURN);
  HWND told = nullptr;
  TAppDriver::WaitFor([&] { return (told = app.FindForm("#32770", nullptr)) != nullptr; });
  ASSERT_NE(told, nullptr) << "nothing said at the start";
  const std::string text = app.MessageText(told);
  keys.Answer(told);
  EXPECT_NE(text.find("is kept as " + kept + ". Neither was changed."), std::string::npos) << text;
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr) << "the database did not open";
  ASSERT_TRUE(TAppDriver::WaitForKeys(main));
  EXPECT_EQ("", ExitAndRead(app, main, keys));
  EXPECT_TRUE(IsWholeEncryptedFile(path.c_str()));
  EXPECT_TRUE(outside_files::Content(kept) == keptBytes) << "the kept file changed";
  // Moved elsewhere as the message says, the database opens without a word.
  ASSERT_TRUE(MoveFileA(kept.c_str(), other.c_str()));
  EXPECT_EQ(3, CreatedAccountsIn(path));
  EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(TempFolder()));
}

TEST(EndToEndDatabaseFile, AKeptFileOfAnOlderVersionNeverCostsTheSessionsAccounts) {
  KeptFileOfAnOlderVersion(false);
}

TEST(XDisplayEndToEndDatabaseFile, AKeptFileOfAnOlderVersionNeverCostsTheSessionsAccounts) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  KeptFileOfAnOlderVersion(true);
}

// The master password changed in File, Change Master Password, then the
// database's folder gone while it was open (a stick pulled; its journal with
// it): File, Exit saves what it holds, which opens with the new password at
// the next start, as the message says.
void CopySavedAfterAChangeOfTheMasterPassword(bool Display) {
  TAppDriver app;
  const TUserKeys keys(app, Display);
  const std::string stick = app / "Stick", moved = app / "Stick again";
  if (UnixNameOf(app.Folder()).empty()) GTEST_SKIP() << "no system outside Wine to move with";
  ASSERT_TRUE(CreateDirectoryA(stick.c_str(), nullptr));
  const std::string path = stick + "\\Fixture.qxdb";
  MakeFixtureDatabase(path);
  app.PutSettings("[Updates]\r\ncheckupdate=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n");
  HWND main = StartAndLogIn(app, path, keys);
  ASSERT_NE(main, nullptr) << "the database did not open";
  ASSERT_TRUE(TAppDriver::WaitForKeys(main));
  CreateAccounts(app, main, 3);
  HWND change = nullptr;
  ASSERT_TRUE(keys.Menu(main, 'F', 'M', [&] {
    return (change = app.FindForm("TfrmChangePassword", "Change Master Password")) != nullptr;
  }));
  keys.Type(change, kFixturePassword);
  keys.Press(change, VK_TAB);
  keys.Type(change, "second2");
  keys.Press(change, VK_TAB);
  keys.Type(change, "second2");
  keys.Press(change, VK_RETURN);
  HWND done = app.WaitForDialog("Keyloom");
  ASSERT_NE(done, nullptr) << "no confirmation";
  EXPECT_EQ(app.MessageText(done), "Master Password Changed!");
  keys.Answer(done);
  EXPECT_TRUE(app.WaitForGone(change));
  ASSERT_TRUE(RenameOverFromOutside(stick, moved));

  const std::string text = ExitAndRead(app, main, keys);
  // Read through the open connection, the copy holds every change.
  EXPECT_NE(text.find(" The database, with the changes made since it was opened, was saved "
                      "encrypted with the master password as "),
            std::string::npos)
      << text;
  const std::string copy = SavedCopyIn(text);
  ASSERT_TRUE(IsWholeEncryptedFile(copy.c_str())) << text;

  // The next start opens the copy with the new password.
  app.StartOn(copy);
  HWND login = app.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
  ASSERT_NE(login, nullptr) << "no log-in box";
  keys.Type(login, "second2");
  keys.Press(login, VK_RETURN);
  EXPECT_TRUE(app.WaitForGone(login)) << "the copy did not open with the new password";
  main = app.WaitForForm("TfrmMain", nullptr);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(TAppDriver::WaitFor([&] {
    return TAppDriver::Text(main).find(" Keyloom - Fixture (saved ") == 0;
  })) << TAppDriver::Text(main);
  ASSERT_TRUE(TAppDriver::WaitForKeys(main));
  EXPECT_EQ("", ExitAndRead(app, main, keys));
  EXPECT_TRUE(IsWholeEncryptedFile(copy.c_str()));
  EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(app.Folder()));
  EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(TempFolder()));
}

TEST(EndToEndDatabaseFile, ACopySavedAfterAChangeOfTheMasterPasswordOpensWithTheNewOne) {
  CopySavedAfterAChangeOfTheMasterPassword(false);
}

TEST(XDisplayEndToEndDatabaseFile, ACopySavedAfterAChangeOfTheMasterPasswordOpensWithTheNewOne) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  CopySavedAfterAChangeOfTheMasterPassword(true);
}

// What keeps a close from encrypting, and what a close cut off by a power cut
// left: a work file of the encryption cut short beside the plain database is
// removed at the next open, which says so by name, and File, Exit encrypts;
// a folder in the way of the encryption's work file makes File, Exit say that
// the database stays unencrypted, where, and how to encrypt it, and once it
// is moved the next start and File, Exit encrypt it with the session's
// accounts. No plain file stays in the folders the program writes.
TEST(EndToEndDatabaseFile, WhatKeepsACloseFromEncryptingIsNamedAndMended) {
  enum TWay { CutShort, InTheWay };
  struct Case {
    const char* what;
    TWay way;
  } cases[] = {
      {"an encryption cut short by a power cut", CutShort},
      {"a folder in the way of the encryption", InTheWay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAppDriver app;
    const std::string path = app / "Fixture.qxdb";
    const std::string work = path + ".~kl-enc";
    MakeFixtureDatabase(path);
    app.PutSettings("[Updates]\r\ncheckupdate=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n");
    if (c.way == CutShort) {
      // As the power cut left it: the database plain and whole, the
      // encryption's output part-written beside it.
      const std::string encrypted = outside_files::Content(path);
      DecryptDatabaseFile(kFixturePassword, path.c_str(), (app.Folder() + "\\").c_str());
      app.PutFile("Fixture.qxdb.~kl-enc", encrypted.substr(0, encrypted.size() / 2));
    }
    app.StartOn(path);
    HWND login = app.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
    ASSERT_NE(login, nullptr);
    app.Type(login, kFixturePassword);
    app.Press(login, VK_RETURN);
    if (c.way == CutShort) {
      HWND told = nullptr;
      TAppDriver::WaitFor([&] { return (told = app.FindForm("#32770", nullptr)) != nullptr; });
      ASSERT_NE(told, nullptr) << "nothing said at the open";
      EXPECT_EQ(app.MessageText(told),
                "A step on the database " + path +
                    " was cut off earlier and left work files beside it; the database itself is "
                    "whole. They were removed (wiped first when they were not encrypted): " +
                    work + ".");
      app.Answer(told);
    }
    HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
    ASSERT_NE(main, nullptr) << "the database did not open";
    ASSERT_TRUE(TAppDriver::WaitForKeys(main));
    EXPECT_FALSE(outside_files::Present(work));
    CreateAccounts(app, main, 3);
    if (c.way == InTheWay) {
      ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
      const std::string told = ExitAndRead(app, main);
      EXPECT_EQ("The database " + path +
                    " could not be encrypted, so it stays unencrypted: the file " + work +
                    " is in the way of its work file. To encrypt it, move " + work +
                    " elsewhere, then open it and close it again. Until then the session is kept "
                    "also in " +
                    path + ".~kl-base (encrypted) and " + path +
                    ".~kl-fold (the changes made in it, in plain text) beside it.",
                told);
      EXPECT_TRUE(IsPlainDatabaseFile(path.c_str()));
      ASSERT_TRUE(RemoveDirectoryA(work.c_str()));
      main = StartAndLogIn(app, path);
      ASSERT_NE(main, nullptr) << "the database did not open again";
      ASSERT_TRUE(TAppDriver::WaitForKeys(main));
    }
    EXPECT_EQ("", ExitAndRead(app, main));
    EXPECT_TRUE(IsWholeEncryptedFile(path.c_str()));
    EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(app.Folder()));
    EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(TempFolder()));
    EXPECT_EQ(3, CreatedAccountsIn(path));
  }
}

// Files of the user's beside the database named as older versions named their
// work files stay as they are through an open and File, Exit, even when they
// hold a database.
TEST(EndToEndDatabaseFile, FilesNamedLikeOlderWorkFilesOutliveAnOpenAndAClose) {
  TAppDriver app;
  const std::string path = app / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  const std::vector<std::pair<std::string, std::string>> users = {
      {"db.dec", "my decisions"},
      {"db.enc", outside_files::Content(path)},
      {"Fixture.qxdb.tmp", "a draft"},
  };
  for (const auto& [name, bytes] : users) app.PutFile(name, bytes);
  app.PutSettings("[Updates]\r\ncheckupdate=0\r\n");
  HWND main = StartAndLogIn(app, path);
  ASSERT_NE(main, nullptr) << "the database did not open";
  for (const auto& [name, bytes] : users)
    EXPECT_TRUE(outside_files::Content(app / name) == bytes) << name << " changed";

  EXPECT_TRUE(groups_e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);
  EXPECT_FALSE(IsPlainDatabaseFile(path.c_str()));
  EXPECT_TRUE(DatabaseOpensWith(path, kFixturePassword));
  for (const auto& [name, bytes] : users)
    EXPECT_TRUE(outside_files::Content(app / name) == bytes) << name << " changed";
}

// A folder on a disk that tests/store/pulled-disk.sh pulls out and puts back
// when asked (KEYLOOM_PULLED_DISK; the same files, reached past that disk,
// in KEYLOOM_PULLED_DISK_SOURCE).
namespace pulled_disk {
std::string Named(const char* Variable) {
  char value[MAX_PATH] = {};
  GetEnvironmentVariableA(Variable, value, MAX_PATH);
  return value;
}
// Asks the script for What ("pull", "plug") and waits for its Answer
// ("pulled", "plugged").
bool Ask(const std::string& What, const std::string& Answer) {
  const std::string control = Named("KEYLOOM_PULLED_DISK_CONTROL");
  HANDLE ask = CreateFileA((control + "\\" + What).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           0, nullptr);
  if (ask == INVALID_HANDLE_VALUE) return false;
  CloseHandle(ask);
  const std::string answer = control + "\\" + Answer;
  const bool answered = TAppDriver::WaitFor(
      [&] { return GetFileAttributesA(answer.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000);
  DeleteFileA(answer.c_str());
  return answered;
}
}  // namespace pulled_disk

// keyloom.exe with its database on a disk pulled out while it is open (run
// by tests/store/pulled-disk.sh): File, Exit cannot read the file any more,
// says so and where the session is, and leaves the file and its journal as
// they are. Once the disk is back, the next start and File, Exit encrypt the
// database with the session's accounts in it, and nothing plain stays.
TEST(EndToEndDatabaseFile, DISABLED_ADiskPulledOutAtTheCloseIsEncryptedOnceItIsBack) {
  const std::string disk = pulled_disk::Named("KEYLOOM_PULLED_DISK");
  const std::string source = pulled_disk::Named("KEYLOOM_PULLED_DISK_SOURCE");
  ASSERT_FALSE(disk.empty())
      << "KEYLOOM_PULLED_DISK names no folder (see tests/store/pulled-disk.sh)";
  TAppDriver app;
  const std::string path = disk + "\\Fixture.qxdb";
  MakeFixtureDatabase(path);
  app.PutSettings("[Updates]\r\ncheckupdate=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n");
  HWND main = StartAndLogIn(app, path);
  ASSERT_NE(main, nullptr) << "the database did not open";
  ASSERT_TRUE(TAppDriver::WaitForKeys(main));
  CreateAccounts(app, main, 3);
  ASSERT_TRUE(pulled_disk::Ask("pull", "pulled")) << "the disk was not pulled out";
  EXPECT_EQ("The database " + path +
                " could not be read at the close: its disk may have been removed. It stays "
                "unencrypted there, with the changes made since it was opened in its journal "
                "beside it. To encrypt it, make it reachable again, then open it and close it "
                "again.",
            ExitAndRead(app, main));
  // What the message says, seen past the pulled disk.
  const std::string left = source + "\\Fixture.qxdb";
  EXPECT_TRUE(IsPlainDatabaseFile(left.c_str()));
  EXPECT_TRUE(HasJournal(left.c_str()));
  EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(app.Folder()));
  EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(TempFolder()));
  // Made reachable again: opened and closed, it is encrypted with the
  // session's accounts.
  ASSERT_TRUE(pulled_disk::Ask("plug", "plugged")) << "the disk was not put back";
  main = StartAndLogIn(app, path);
  ASSERT_NE(main, nullptr) << "the database did not open again";
  ASSERT_TRUE(TAppDriver::WaitForKeys(main));
  EXPECT_EQ("", ExitAndRead(app, main));
  EXPECT_TRUE(IsWholeEncryptedFile(path.c_str()));
  EXPECT_EQ(3, CreatedAccountsIn(path));
  EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(disk));
  EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(app.Folder()));
}

// keyloom.exe with its database on a disk that another program fills while
// it is open (run by tests/store/full-disk.sh, which mounts a small memory
// file system): File, Exit finds no room to put the session into the file and
// encrypt it, or no room beside another program's file written into it to
// save the session there. The message says where the session is and whether it stays
// plain; once there is room, the next start and File, Exit encrypt it.
// Nothing is lost, and no plain file stays on the disk, in the program folder
// or in the temporary folder.
TEST(EndToEndDatabaseFile, DISABLED_AFullDiskAtTheCloseLosesNothingAndLeavesNothingPlain) {
  const std::string disk = full_disk::Folder();
  ASSERT_FALSE(disk.empty()) << "KEYLOOM_FULL_DISK names no folder (see tests/store/full-disk.sh)";
  enum TStop { TheClose, TheSaveAside };
  struct Case {
    const char* what;
    TStop stop;
    int accounts;  // created in the session
  } cases[] = {
      // More pages for the file to grow by than the room the close frees.
      {"no room for the session's pages and the encryption", TheClose, 300},
      {"no room for the session beside another program's file", TheSaveAside, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : FilesIn(disk)) DeleteFileA((disk + "\\" + name).c_str());
    TAppDriver app;
    const std::string path = disk + "\\Fixture.qxdb";
    MakeFixtureDatabase(path);
    // Another machine's open (plain) database, as a sync client brings it.
    std::string brought;
    if (c.stop == TheSaveAside) {
      const std::string incoming = app / "Synced.qxdb";
      CreateNewDatabase(incoming.c_str(), kFixturePassword, true);
      brought = outside_files::Content(incoming);
      DeleteFileA(incoming.c_str());
    }
    app.PutSettings("[Updates]\r\ncheckupdate=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n");
    HWND main = StartAndLogIn(app, path);
    ASSERT_NE(main, nullptr) << "the database did not open";
    ASSERT_TRUE(TAppDriver::WaitForKeys(main));
    CreateAccounts(app, main, c.accounts);
    if (c.stop == TheSaveAside) {
      ASSERT_TRUE(WriteInPlace(path, brought));
    }
    ASSERT_TRUE(full_disk::FillLeaving(disk, 0));
    const std::string told = ExitAndRead(app, main);
    DeleteFileA(full_disk::FillerIn(disk).c_str());
    std::string session;
    if (c.stop == TheClose) {
      EXPECT_EQ("The database " + path +
                    " could not be encrypted, so it stays unencrypted: there is not enough free "
                    "space on its disk. To encrypt it, free space there, then open it and close "
                    "it again.",
                told);
      EXPECT_TRUE(IsPlainDatabaseFile(path.c_str()));
      // Room made: the next start and File, Exit encrypt it, without a word.
      main = StartAndLogIn(app, path);
      ASSERT_NE(main, nullptr) << "the database did not open again";
      ASSERT_TRUE(TAppDriver::WaitForKeys(main));
      EXPECT_EQ("", ExitAndRead(app, main));
      session = path;
    } else {
      // Saved where there is room: the program folder.
      // The other machine's new database ends in pages the same as this
      // one's (empty tables): those the message counts as left plain.
      EXPECT_EQ(0u, told.find("Another program wrote into the open database " + path +
                              ". The file was left as that program wrote it, and no backup was "
                              "made of it."))
          << told;
      EXPECT_NE(std::string::npos,
                told.find(" The database, with the changes made since it was opened, was saved "
                          "encrypted with the master password as "))
          << told;
      session = SavedCopyIn(told);
      EXPECT_EQ(0u, session.find(app / "Fixture (saved ")) << told;
      EXPECT_TRUE(outside_files::Content(path) == brought) << "the other program's file changed";
      // The next start opens the file at the path, the other machine's, as
      // any other: nothing of the session is left to be said or saved.
      main = StartAndLogIn(app, path);
      ASSERT_NE(main, nullptr) << "the other machine's database did not open";
      ASSERT_TRUE(TAppDriver::WaitForKeys(main));
      EXPECT_EQ("", ExitAndRead(app, main));
      EXPECT_TRUE(IsWholeEncryptedFile(path.c_str()));
      EXPECT_EQ(0, CreatedAccountsIn(path));
    }
    ASSERT_FALSE(session.empty()) << told;
    EXPECT_TRUE(IsWholeEncryptedFile(session.c_str())) << session;
    EXPECT_EQ(c.accounts, CreatedAccountsIn(session));
    EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(disk));
    EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(app.Folder()));
    EXPECT_EQ(std::vector<std::string>{}, PlainFilesIn(TempFolder()));
  }
}

}  // namespace

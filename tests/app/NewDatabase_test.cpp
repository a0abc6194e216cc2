/*
 * Drives the File New command and the change of the master password through their real forms, then
 * checks what is left on disk, in the registry and in the program's state. Save dialogs are
 * answered from a script, and message boxes are recorded so that their texts can be compared. File
 * New runs in a modal loop, so its dialog answer and its TModalScript must both be ready before
 * the command is clicked. The password-change box is shown modeless instead, and the tests fill it
 * in directly. StoreState.MasterPassword and the connection in DM are shared by all of this, and
 * several tests close and reopen the database to see which password the file really takes.
 */
#include "AppWindowFixture.h"
#include "ChangePassword.h"
#include "DBTables.h"
#include "LogIn.h"
#include "ModalScript.h"
#include "NewMasterPassword.h"
#include "PlainDatabaseFile.h"
#include "Registry.h"
#include "Settings.h"

namespace {

// Needs the database open under the alias. The count comes back as one row even for an empty
// table, so 0 is a real answer. The query has no owner, so it is freed here, after the number has
// been copied out.
int GroupCount() {
  TQuery* q = Create<TQuery>(nullptr);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText("select count(*) from Groups");
  q->Open();
  int n = q->Fields()->Fields(0)->AsInteger();
  q->Free();
  return n;
}

// An empty result has several causes: the value is missing, is not a string, or does not fit in
// MAX_PATH characters with its terminator. A test that expects a text therefore fails on any of
// them.
AnsiString AliasValue(const char* Name) {
  char value[MAX_PATH] = {};
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str(), Name, RRF_RT_REG_SZ, nullptr,
                   value, &size) != ERROR_SUCCESS)
    return "";
  return value;
}

class NewDatabaseTest : public AppWindowTest {
 protected:
  // A test that stops at a failed assertion can leave its box up. The box is freed before the base
  // class takes down what it stands on; after a normal close the pointer is already null and
  // nothing is done.
  void TearDown() override {
    if (TfrmNewMasterPassword* box = frmNewMasterPassword) box->Free();
    AppWindowTest::TearDown();
  }
  // Shows the box modeless, so the call returns and the test can click in it line by line. The
  // path is set before the box is made, because the box takes its caption from it: New.qxdb gives
  // "New Password Database - New".
  TfrmNewMasterPassword* ShowBox(const std::string& Path) {
    AppState.NewDatabaseFileName = Path;
    TfrmNewMasterPassword* box = Create<TfrmNewMasterPassword>(Application);
    box->Show();
    Application->ProcessMessages();
    return box;
  }
  // File New with the save dialog answered by Path; the box that opens gets
  // Password twice and the sample choice, then Create.
  void FileNew(const std::string& Path, const char* Password, bool Samples) {
    // Queued before the click, since the save dialog asks for its answer inside mnuFileNewClick.
    // The 1 accepts the dialog with Path; the tests below pass 0 to cancel it.
    ui_.Answer(TScriptedUIService::ukFile, 1, Path);
    // The step answers false until the box is visible, and the timer then tries it again. It must
    // be set up before the click below, which does not return while the modal box is up. If the
    // box never comes, the script's time limit passes and Done() stays false.
    TModalScript script([&] {
      TfrmNewMasterPassword* box = frmNewMasterPassword;
      if (!box || !box->Visible()) return false;
      box->txtPassword->SetText(Password);
      box->txtVerify->SetText(Password);
      box->chkSample->SetChecked(Samples);
      box->cmdCreate->Click();
      return true;
    });
    frmMain->mnuFileNewClick(nullptr);
    ASSERT_TRUE(script.Done());
  }
};

// The cases run in the order of the checks: length first, then the comparison, which minds upper
// and lower case. The first password box stops at 14 characters, while the second has no limit
// (0). So "fourteen-chars", exactly 14 long, can be followed by a 15-character verification, which
// must be refused and not cut to a match.
TEST_F(NewDatabaseTest, TheBoxShowsItsTextsAndRefusesShortOrUnverifiedPasswords) {
  TfrmNewMasterPassword* box = ShowBox(folder_ / "New.qxdb");
  EXPECT_EQ(box->Caption(), "New Password Database - New");
  EXPECT_EQ(box->lblText->Caption(),
            "Plese enter a master key for this password database.\r\nThis is the only password "
            "you will need to remember, so be sure to memorize this key. You (or anyone else) "
            "will not be able to access this database without this key!");
  EXPECT_TRUE(box->chkSample->Checked());
  EXPECT_EQ(box->txtPassword->MaxLength(), 14);
  EXPECT_EQ(box->txtVerify->MaxLength(), 0);
  struct Case {
    const char* password;
    const char* verify;
    const char* message;
  } cases[] = {
      {"abc", "abc", "The password must be at least 4 characters in length. Please try again!"},
      {"abcd", "abcD", "Sorry, the passwords do not match. Please try again!"},
      {"fourteen-chars", "fourteen-chars!", "Sorry, the passwords do not match. Please try again!"},
  };
  for (const Case& c : cases) {
    // Forgets the boxes of the case before, so that the comparison below sees this case's message
    // alone.
    ui_.Clear();
    // The focus starts in the other field, so finding it in txtPassword afterwards shows that the
    // refusal moved it.
    box->txtVerify->SetFocus();
    box->txtPassword->SetText(c.password);
    box->txtVerify->SetText(c.verify);
    box->cmdCreate->Click();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{c.message})) << c.password;
    EXPECT_EQ(GetFocus(), box->txtPassword->Handle()) << c.password;
    EXPECT_TRUE(box->Visible());
  }
  // Esc in a password box is swallowed there.
  box->txtPassword->SetText("abcd");
  SendMessageA(box->txtPassword->Handle(), WM_CHAR, 27, 0);
  EXPECT_EQ(box->txtPassword->Text(), "abcd");
  box->cmdCancel->Click();
  // Handles the waiting messages first, so that a box released through the queue is gone when its
  // pointer is checked.
  Application->ProcessMessages();
  EXPECT_EQ(frmNewMasterPassword.Get(), nullptr);
  EXPECT_FALSE(FileExists((folder_ / "New.qxdb").c_str()));
  EXPECT_FALSE(DM->DB->Connected());
}

TEST_F(NewDatabaseTest, TheSaveDialogAsksForAQxdbFileFromTheRememberedFolder) {
  ui_.Answer(TScriptedUIService::ukFile, 0);
  frmMain->mnuFileNewClick(nullptr);
  TSaveDialog* dialog = frmMain->SaveDialogDB;
  EXPECT_EQ(dialog->Title(), "New Password Database");
  EXPECT_EQ(dialog->Filter(), "*.qxdb files (*.qxdb)|*.qxdb");
  EXPECT_EQ(dialog->DefaultExt(), "*.qxdb");
  EXPECT_TRUE(dialog->Options().Contains(ofOverwritePrompt));
  EXPECT_TRUE(dialog->Options().Contains(ofPathMustExist));
  auto files = ui_.RequestsOf(TScriptedUIService::ukFile);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Caption, "save");
  // The options were checked on the dialog object above; here the same two are checked in the
  // flags that reached the file dialog request.
  EXPECT_TRUE(files[0].Flags & OFN_OVERWRITEPROMPT);
  EXPECT_TRUE(files[0].Flags & OFN_PATHMUSTEXIST);
  // No folder remembered yet: the program's.
  EXPECT_EQ(dialog->InitialDir(), StoreState.ProgramDir);
  // "ERROR" is what ReadSearchDir gives while no folder is stored, so a cancelled dialog has not
  // stored one either.
  EXPECT_EQ(ReadSearchDir(), "ERROR");
  // Cancel created nothing and opened no box.
  EXPECT_EQ(frmNewMasterPassword.Get(), nullptr);
  EXPECT_FALSE(DM->DB->Connected());

  // The folder is looked up at each File New: the same dialog object starts in the program's
  // folder the first time and in this one the second.
  WriteSearchDir("C:\\somewhere");
  ui_.Answer(TScriptedUIService::ukFile, 0);
  frmMain->mnuFileNewClick(nullptr);
  EXPECT_EQ(dialog->InitialDir(), "C:\\somewhere");
}

// The dialog is cancelled, so no change of database can be what posted the edit: the command
// itself posts it.
TEST_F(NewDatabaseTest, FileNewPostsAPendingAccountEditFirst) {
  OpenFixture();
  SelectOnlyMail();
  TQuery* accounts = DM->qryPasswords;
  accounts->Edit();
  DM->qryPasswordsID->SetAsString("edited");
  ui_.Answer(TScriptedUIService::ukFile, 0);
  frmMain->mnuFileNewClick(nullptr);
  EXPECT_EQ(accounts->State(), dsBrowse);
  // Browse state alone would also follow a cancelled edit. Reading the row again from the table
  // shows that the new value was stored.
  accounts->Close();
  accounts->Open();
  EXPECT_EQ(DM->qryPasswordsID->AsString(), "edited");
}

TEST_F(NewDatabaseTest, CreateMakesRegistersAndOpensTheDatabaseWithOrWithoutSamples) {
  ScratchFolder other;
  // With the samples a new database has five groups, without them none.
  struct Case {
    bool samples;
    int groups;
  } cases[] = {{true, 5}, {false, 0}};
  // The second round starts with the first round's database still open, so it also covers making a
  // new database over an open one. The alias, the search folder and the first recent file must
  // each follow the newest path.
  for (const Case& c : cases) {
    std::string path = other / (c.samples ? "Home.qxdb" : "Plain.qxdb");
    FileNew(path, "n3w-pass", c.samples);
    EXPECT_TRUE(FileExists(path.c_str()));
    EXPECT_EQ(AliasValue("Path"), path.c_str());
    EXPECT_EQ(AliasValue("Exclusive"), "True");
    ASSERT_TRUE(DM->DB->Connected());
    EXPECT_EQ(StoreState.MasterPassword, "n3w-pass");
    EXPECT_EQ(GroupCount(), c.groups);
    EXPECT_EQ(ReadSearchDir(), other.Path().c_str());
    EXPECT_EQ(ReadRecentFile(1), path.c_str());
    Application->ProcessMessages();
    EXPECT_EQ(frmNewMasterPassword.Get(), nullptr);
    // No post-log-in work for a new database.
    EXPECT_FALSE(frmMain->TimerSetFocus->Enabled());
  }
  EXPECT_EQ(frmMain->Caption(), " Keyloom - Plain");
  // The first database was closed (encrypted) before the second was made.
  EXPECT_FALSE(IsPlainDatabaseFile((other / "Home.qxdb").c_str()));
}

// The fixture's database is open and the box is up before each test. box_ turns null when the box
// frees itself after a successful change or Esc, so TearDown frees only a box that is still there.
class ChangePasswordTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    OpenFixture();
    box_ = Create<TfrmChangePassword>(Application);
    box_->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    if (box_) box_->Free();
    AppWindowTest::TearDown();
  }
  void Enter(const char* Current, const char* New, const char* Verify) {
    box_->txtCurrent->SetText(Current);
    box_->txtNew->SetText(New);
    box_->txtVerify->SetText(Verify);
    box_->cmdOK->Click();
  }
  // Call it with the database closed. A password that works opens the database and closes it
  // again, so calls can follow one another.
  bool Opens(const char* Password) {
    OpenDatabase(*DM, Password);
    bool open = DM->DB->Connected();
    if (open) CloseDatabase(*DM);
    return open;
  }

  TControlRef<TfrmChangePassword> box_;
};

// Each case breaks one rule only: the current password differs in case, the new one has three
// characters, the verification differs in its last letter. The member pointer lets the table name
// the field that must get the focus.
TEST_F(ChangePasswordTest, RefusalsNameTheFieldToCorrect) {
  struct Case {
    const char *current, *fresh, *verify, *message;
    TEdit* TfrmChangePassword::*field;
  } cases[] = {
      {"MASTER", "abcd", "abcd",
       "Sorry, the value entered for the current password is incorrect.\r\nRemember, the master "
       "password is case-sensitive.",
       &TfrmChangePassword::txtCurrent},
      {"master", "abc", "abc",
       "Sorry, the password must be at least 4 characters long.\r\nPlease try again.",
       &TfrmChangePassword::txtNew},
      {"master", "abcd", "abce",
       "Sorry, the new password value could not be verified. \r\nPlease verify the password "
       "again.",
       &TfrmChangePassword::txtVerify},
  };
  for (const Case& c : cases) {
    ui_.Clear();
    // Starts the focus outside all three fields, so the check below shows that the refusal moved
    // it.
    box_->cmdOK->SetFocus();
    Enter(c.current, c.fresh, c.verify);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{c.message})) << c.message;
    EXPECT_EQ(GetFocus(), ((*box_).*c.field)->Handle()) << c.message;
    EXPECT_TRUE(box_->Visible());
    EXPECT_EQ(StoreState.MasterPassword, kFixturePassword);
  }
  // Esc typed in a field stays there; the form sees the key first and closes.
  box_->txtNew->SetText("abcd");
  SendMessageA(box_->txtNew->Handle(), WM_CHAR, 27, 0);
  EXPECT_EQ(box_->txtNew->Text(), "abcd");
  SendMessageA(box_->txtNew->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  Application->ProcessMessages();
  EXPECT_EQ(box_.Get(), nullptr);
  EXPECT_EQ(StoreState.MasterPassword, kFixturePassword);
}

TEST_F(ChangePasswordTest, TheNewPasswordOpensTheFileAndTheOldOneNoLonger) {
  Enter("master", "n3w-pass", "n3w-pass");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Master Password Changed!"}));
  EXPECT_EQ(ui_.RequestsOf(TScriptedUIService::ukMessageBox).size(), 1u);
  EXPECT_EQ(StoreState.MasterPassword, "n3w-pass");
  Application->ProcessMessages();
  EXPECT_EQ(box_.Get(), nullptr);
  // No remembered password file was asked for.
  EXPECT_FALSE(FileExists(AppState.RememberedPasswordFileName));
  // The close encrypts the file, and the passwords are then tried on that closed file, not on the
  // state in memory.
  CloseDatabase(*DM);
  EXPECT_FALSE(IsPlainDatabaseFile(databasePath_.c_str()));
  EXPECT_FALSE(Opens(kFixturePassword));
  EXPECT_TRUE(Opens("n3w-pass"));
}

TEST_F(ChangePasswordTest, AnExistingRememberedPasswordIsRewritten) {
  SaveRememberedPassword();
  ASSERT_EQ(LoadRememberedPassword(), kFixturePassword);
  // The same password again is a change too.
  Enter("master", "master", "master");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Master Password Changed!"}));
  // Enter and TearDown work on box_, so the second box is put there.
  box_ = Create<TfrmChangePassword>(Application);
  box_->Show();
  Enter("master", "0ther", "0ther");
  EXPECT_EQ(LoadRememberedPassword(), "0ther");
}

TEST_F(ChangePasswordTest, AFailingEngineCallIsShownAndChangesNothing) {
  // The engine refuses a current password that is not the database's.
  StoreState.MasterPassword = "stale";
  // The remembered file exists before the attempt, so a rewrite made ahead of the engine's refusal
  // would show in the comparison below.
  SaveRememberedPassword();
  std::string remembered = ReadFileText(AppState.RememberedPasswordFileName);
  // "stale" matches the password the program holds, so the box's own check lets it through and the
  // refusal comes from the engine, whose file still has the fixture's password.
  Enter("stale", "n3w-pass", "n3w-pass");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"DAODatabase.NewPassword failed"}));
  EXPECT_TRUE(box_->Visible());
  EXPECT_EQ(StoreState.MasterPassword, "stale");
  EXPECT_EQ(ReadFileText(AppState.RememberedPasswordFileName), remembered);
  // Puts the program's password back in step with the open file before the close.
  StoreState.MasterPassword = kFixturePassword;
  CloseDatabase(*DM);
  EXPECT_TRUE(Opens(kFixturePassword));
}

}  // namespace

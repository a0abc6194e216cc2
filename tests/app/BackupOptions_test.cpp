/*
 * Checks the backup options box against the [Backup] section of qx.ini in the scratch program
 * folder. The cases write that file, open the box without a modal loop, work its controls and read
 * back the file and the recorded messages; the browse case goes through the main window's menu
 * instead, where a script has to work the modal box. Absent or unusable settings show as defaults:
 * the program folder's "Backup", copies kept, no confirmation, seven days. OK writes the values
 * once they pass its checks, while Browse writes the folder by itself.
 */
#include "BackupOptions.h"

#include <fstream>

#include "AppWindowFixture.h"
#include "FileUtils.h"
#include "KeyTyping.h"
#include "ModalScript.h"
#include "Settings.h"

namespace backup_options_test {

class BackupOptionsTest : public AppWindowTest {
 protected:
  void TearDown() override {
    if (box_) box_->Free();
    AppWindowTest::TearDown();
  }
  // Replaces the whole file and closes it at the end of the statement, so the box opened next
  // reads the new text. Binary mode keeps each \r\n as given.
  void PutIni(const std::string& Text) {
    std::ofstream(folder_ / "qx.ini", std::ios::binary) << Text;
  }
  std::string IniValue(const char* Key) const {
    char value[MAX_PATH] = {};
    GetPrivateProfileStringA("Backup", Key, "<none>", value, sizeof value,
                             (folder_ / "qx.ini").c_str());
    return value;
  }
  TfrmBackup* Open() {
    if (box_) box_->Free();
    box_ = Create<TfrmBackup>(Application);
    box_->Show();
    Application->ProcessMessages();
    return box_;
  }
  std::string DefaultFolder() const { return folder_ / "Backup"; }

  // Has to turn false by itself when the box is freed: cases free the box at the end of a round,
  // and Open and TearDown then test box_ before freeing again.
  TControlRef<TfrmBackup> box_;
};

TEST_F(BackupOptionsTest, OpeningShowsTheSettingsOrTheirDefaults) {
  ScratchFolder elsewhere;
  struct Case {
    std::string ini;
    std::string dir;  // empty: the program folder's "Backup"
    bool keep, confirm;
    int days;
  } cases[] = {
      {"", "", true, false, 7},
      {"[Backup]\r\nDays=0\r\n", "", true, false, 7},
      {"[Backup]\r\nDays=-3\r\n", "", true, false, 7},
      {"[Backup]\r\nDays=30\r\nmode=0\r\nConfirmation=1\r\n", "", false, true, 30},
      {"[Backup]\r\ndir=" + elsewhere.Path() + "\r\n", elsewhere.Path(), true, false, 7},
      {"[Backup]\r\ndir=" + (elsewhere / "missing") + "\r\n", "", true, false, 7},
      {"[Backup]\r\ndir=ERROR\r\n", "", true, false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    // Removes the folder an earlier round left, which works while it is empty, so that the check
    // below tells whether this opening made it.
    RemoveDirectoryA(DefaultFolder().c_str());
    PutIni(c.ini);
    Open();
    const std::string shown = c.dir.empty() ? DefaultFolder() : c.dir;
    EXPECT_EQ(box_->txtDir->Text(), shown.c_str());
    // Opening the box makes the default folder, but just when that is the folder shown.
    EXPECT_EQ(DirectoryExists(DefaultFolder().c_str()), c.dir.empty());
    EXPECT_EQ(box_->chkBackup->Checked(), c.keep);
    EXPECT_EQ(box_->chkNoBackup->Checked(), !c.keep);
    EXPECT_EQ(box_->chkConfirm->Checked(), c.confirm);
    EXPECT_EQ(box_->SpinDays->Value().AsInteger(), c.days);
    // A missing folder named in the settings gives way to the default and is not created.
    EXPECT_FALSE(DirectoryExists((elsewhere / "missing").c_str()));
    box_->Free();
  }
}

TEST_F(BackupOptionsTest, OkChecksTheFolderOnlyWhenCopiesAreKept) {
  ScratchFolder elsewhere;
  const std::string missing = elsewhere / "missing";
  struct Case {
    bool keep;
    std::string text;
    bool refused;
    const char* dirWritten;  // nullptr: not written
  } cases[] = {
      {true, missing, true, nullptr},
      {true, "", true, nullptr},
      {false, missing, false, missing.c_str()},
      {false, "", false, nullptr},
      {true, elsewhere.Path(), false, elsewhere.Path().c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + (c.keep ? " keep" : " no backup"));
    PutIni("");
    ui_.Clear();
    Open();
    (c.keep ? box_->chkBackup : box_->chkNoBackup)->SetChecked(true);
    box_->chkConfirm->SetChecked(true);
    box_->txtDir->SetText(c.text.c_str());
    // The focus is put elsewhere first, so finding it in txtDir after a refusal shows that the
    // refusal moved it there.
    box_->cmdBrowse->SetFocus();
    box_->cmdOK->Click();
    Application->ProcessMessages();
    if (c.refused) {
      EXPECT_EQ(Boxes(), (std::vector<std::string>{"The specified backup directory is invalid"}));
      EXPECT_TRUE(box_->Visible());
      EXPECT_EQ(GetFocus(), box_->txtDir->Handle());
      // A refusal holds back all four values, not just the folder.
      for (const char* key : {"dir", "mode", "Days", "Confirmation"})
        EXPECT_EQ(IniValue(key), "<none>") << key;
    } else {
      EXPECT_TRUE(Boxes().empty());
      EXPECT_FALSE(box_->Visible());
      EXPECT_EQ(IniValue("dir"), c.dirWritten ? c.dirWritten : "<none>");
      EXPECT_EQ(IniValue("mode"), c.keep ? "1" : "0");
      // The number was not touched here: OK also writes the default that the box shows.
      EXPECT_EQ(IniValue("Days"), "7");
      EXPECT_EQ(IniValue("Confirmation"), "1");
    }
    box_->Free();
  }
}

TEST_F(BackupOptionsTest, BrowseWritesTheFolderAtOnceAndCancelKeepsIt) {
  ScratchFolder elsewhere;
  const std::string fresh = elsewhere / "fresh";
  // The chooser starts at the folder shown: the program folder's "Backup",
  // then the one chosen before.
  struct Case {
    std::string answer;
    bool created;
    std::string startsAt;
  } cases[] = {{elsewhere.Path(), false, DefaultFolder()}, {fresh, true, elsewhere.Path()}};
  // The file is kept between the rounds: the folder written in the first is where the chooser
  // starts in the second, so their order matters.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ui_.Clear();
    ui_.Answer(TScriptedUIService::ukFolder, 1, c.answer.c_str());
    // Asked whether to create a missing folder: Yes.
    ui_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
    // The menu click below does not return until the box closes, so the steps are handed over
    // beforehand. They return false, to be tried again, until the box is active and visible;
    // Cancel then ends the modal loop.
    TModalScript script([&] {
      auto* box = dynamic_cast<TfrmBackup*>(Screen->ActiveCustomForm());
      if (!box || !box->Visible()) return false;
      EXPECT_EQ(Screen->Cursor(), crDefault);
      box->cmdBrowse->Click();
      EXPECT_EQ(box->txtDir->Text(), c.answer.c_str());
      box->cmdCancel->Click();
      return true;
    });
    frmMain->mnuFileBackupClick(frmMain->mnuFileBackup);
    ASSERT_TRUE(script.Done());
    auto folders = ui_.RequestsOf(TScriptedUIService::ukFolder);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].Text, c.startsAt.c_str());
    EXPECT_EQ(ui_.RequestsOf(TScriptedUIService::ukMessageDlg).size(), c.created ? 1u : 0u);
    EXPECT_TRUE(DirectoryExists(c.answer.c_str()));
    EXPECT_EQ(IniValue("dir"), c.answer);
    // The folder was written by Browse and outlives Cancel; the mode, which OK writes, is still
    // absent.
    EXPECT_EQ(IniValue("mode"), "<none>");
  }
}

TEST_F(BackupOptionsTest, DaysOutsideOneToAThousandAreRefusedAndSetToSeven) {
  struct Case {
    const char* typed;
    bool refused;
  } cases[] = {{"0", true}, {"1001", true}, {"1", false}, {"1000", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Thirty is neither the default nor a typed value, so the checks can tell a setting left alone
    // from one reset to seven.
    PutIni("[Backup]\r\nDays=30\r\n");
    ui_.Clear();
    Open();
    box_->SpinDays->SetFocus();
    HWND inner = box_->SpinDays->InnerControl()->Handle();
    // Selects the old "30" so that the backspace typed next removes it whole; otherwise the new
    // digits would join the old ones.
    SendMessageA(inner, EM_SETSEL, 0, -1);
    TypeKeys(inner, std::string("\b") + c.typed);
    // Esc typed into the editor stays there.
    SendMessageA(inner, WM_CHAR, 27, 0);
    // With a number in range, Enter in the editor does what OK does: the box closes and the number
    // is in the file.
    PressEnter(inner);
    if (c.refused) {
      // The framework's report ends the sentence with a full stop.
      EXPECT_EQ(Boxes(), (std::vector<std::string>{"Length must be between 1 and 1000."}));
      EXPECT_TRUE(box_->Visible());
      // A refused number gives way to 7, not to the 30 the box opened with, while the file keeps
      // 30 until OK.
      EXPECT_EQ(box_->SpinDays->Value().AsInteger(), 7);
      EXPECT_EQ(box_->SpinDays->InnerControl()->Text(), "7");
      EXPECT_EQ(IniValue("Days"), "30");
      // What the editor shows is what OK takes.
      ui_.Clear();
      box_->cmdOK->Click();
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(IniValue("Days"), "7");
    } else {
      EXPECT_TRUE(Boxes().empty());
      EXPECT_FALSE(box_->Visible());
      EXPECT_EQ(IniValue("Days"), c.typed);
    }
    box_->Free();
  }
}

}  // namespace backup_options_test

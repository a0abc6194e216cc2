// The password generator on the fixture database: opening with the account's
// password and the [Generator] settings, Create by page, the length refusal,
// Copy, and OK's decisions with what each writes.
#include "Generator.h"

#include <fstream>
#include <string>

#include "AppWindowFixture.h"
#include "Clipbrd.h"
#include "ControlRef.h"
#include "CreateMultiple.h"
#include "KeyTyping.h"
#include "ModalScript.h"
#include "ScriptedRandom.h"
#include "Settings.h"
#include "kxTextEditViewInfo.h"

namespace generator_test {

// Drives one generator dialog at a time against a fixture account and the settings file in the
// test's folder. A test prepares the file and the account first and then calls Open, since the
// dialog takes its starting values from both.
class GeneratorTest : public AppWindowTest {
 protected:
  void TearDown() override {
    // The dialog has to go while the data module and main window it works with are still there.
    if (box_) box_->Free();
    AppWindowTest::TearDown();
  }
  // Replaces the whole file: an empty Text leaves no keys, so the dialog falls back to its
  // defaults.
  void PutIni(const std::string& Text) {
    std::ofstream(folder_ / "qx.ini", std::ios::binary) << Text;
  }
  std::string IniValue(const char* Key) const {
    char value[MAX_PATH] = {};
    GetPrivateProfileStringA("Generator", Key, "<none>", value, sizeof value,
                             (folder_ / "qx.ini").c_str());
    return value;
  }
  // The fixture open on the account Description alone, its password set to
  // Password (nullptr: none) and promptpassword to Prompt.
  void OpenAccount(const char* Password, bool Prompt, const char* Description = "Mail") {
    OpenFixture();
    TQuery* options = DM->qryOptions;
    options->Edit();
    options->FieldByName("promptpassword")->SetAsBoolean(Prompt);
    options->Post();
    // The values go between the quotes unchanged, so they must contain no single quote. This
    // update does not pass through qryPasswords, which is why that query is closed and opened
    // again below.
    Exec(std::string("update Passwords set Password = ") +
         (Password ? "'" + std::string(Password) + "'" : std::string("Null")) +
         " where Description = '" + Description + "'");
    TQuery* accounts = DM->qryPasswords;
    accounts->Close();
    accounts->SQL()->SetText(
        ("Select * from Passwords where Description = '" + std::string(Description) + "'").c_str());
    accounts->Open();
    ASSERT_EQ(accounts->RecordCount(), 1);
    // Forgets the boxes recorded during the setup, so that Boxes() lists only what the test itself
    // causes.
    ui_.Clear();
  }
  // Shown with Show, not modally, so the test keeps control and can press the buttons itself. A
  // dialog left from an earlier call is freed first.
  TfrmGenerator* Open() {
    if (box_) box_->Free();
    box_ = Create<TfrmGenerator>(Application);
    box_->Show();
    Application->ProcessMessages();
    return box_;
  }
  // Pending messages run first, as closing may finish through the queue. A dialog that is gone and
  // one merely hidden both count as closed.
  bool Closed() {
    Application->ProcessMessages();
    return !box_ || !box_->Visible();
  }
  // Null is given as "<null>" to keep it apart from an empty password.
  static std::string Password() {
    TField* field = DM->qryPasswords->FieldByName("Password");
    return field->IsNull() ? "<null>" : field->AsString().c_str();
  }

  TControlRef<TfrmGenerator> box_;
};

// The rows try both sides of each limit: lengths 0 and 256 fall back to 6, while 1 and 255 are
// taken as they are. Case=7 ticks none of the case boxes and Easy=5 gives wfNone, so unknown
// choices are not replaced by the defaults that missing keys get.
TEST_F(GeneratorTest, OpeningShowsThePasswordAndTheSettings) {
  struct Case {
    const char* ini;
    const char* password;
    int length;
    bool letter, number, special;
    int caseIndex;  // 0 Lower, 1 Mixed, 2 Upper, -1 none
    int form;       // as TWordForm
  } cases[] = {
      {"", "m41l!", 6, true, true, false, 0, wfWordDigit},
      {"[Generator]\r\nLength=0\r\n", nullptr, 6, true, true, false, 0, wfWordDigit},
      {"[Generator]\r\nLength=256\r\n", "x", 6, true, true, false, 0, wfWordDigit},
      {"[Generator]\r\nLength=255\r\nCase=2\r\nEasy=2\r\nLetter=0\r\nNumber=0\r\nSpecial=1\r\n",
       "x", 255, false, false, true, 2, wfWordOnly},
      {"[Generator]\r\nLength=1\r\nCase=1\r\nEasy=1\r\n", "x", 1, true, true, false, 1,
       wfWordDigitWord},
      {"[Generator]\r\nCase=7\r\nEasy=5\r\n", "x", 6, true, true, false, -1, wfNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    PutIni(c.ini);
    // The row before left the database open, and OpenAccount opens the fixture afresh.
    if (DM->DB->Connected()) CloseDatabase(*DM);
    OpenAccount(c.password, true);
    TfrmGenerator* box = Open();
    EXPECT_EQ(box->Caption(), "Generate Password");
    EXPECT_EQ(box->PC->ActivePage(), box->TSMoreSecure);
    EXPECT_EQ(box->txtValue->Text(), c.password ? c.password : "");
    // A Null password and an empty one would look the same in the text box; this flag tells them
    // apart.
    EXPECT_EQ(box->HasStartingValue(), c.password != nullptr);
    EXPECT_EQ(box->Secure.SpinSecureLength->Value().AsInteger(), c.length);
    EXPECT_EQ(box->Secure.chkLetter->Checked(), c.letter);
    EXPECT_EQ(box->Secure.chkNumber->Checked(), c.number);
    EXPECT_EQ(box->Secure.chkSpecial->Checked(), c.special);
    EXPECT_EQ(box->Secure.chkLower->Checked(), c.caseIndex == 0);
    EXPECT_EQ(box->Secure.chkMixed->Checked(), c.caseIndex == 1);
    EXPECT_EQ(box->Secure.chkUpper->Checked(), c.caseIndex == 2);
    EXPECT_EQ(box->Words.Form(), c.form);
  }
}

// Number is left untouched and must come back ticked, while the other settings are changed from
// their defaults, so a setting that was not saved or not read shows up. The second Open builds a
// new dialog, which has only the file to go by.
TEST_F(GeneratorTest, SavedSettingsReadBackTheSame) {
  OpenAccount("m41l!", true);
  TfrmGenerator* box = Open();
  box->Secure.SpinSecureLength->SetValue(17);
  box->Secure.chkUpper->SetChecked(true);
  box->Secure.chkLetter->SetChecked(false);
  box->Secure.chkSpecial->SetChecked(true);
  box->Words.RBType2->SetChecked(true);
  box->SaveGeneratorSettings();
  EXPECT_EQ(IniValue("Length"), "17");
  EXPECT_EQ(IniValue("Case"), "2");
  EXPECT_EQ(IniValue("Easy"), "1");
  TfrmGenerator* again = Open();
  EXPECT_EQ(again->Secure.SpinSecureLength->Value().AsInteger(), 17);
  EXPECT_TRUE(again->Secure.chkUpper->Checked());
  EXPECT_FALSE(again->Secure.chkLetter->Checked());
  EXPECT_TRUE(again->Secure.chkNumber->Checked());
  EXPECT_TRUE(again->Secure.chkSpecial->Checked());
  EXPECT_EQ(again->Words.Form(), wfWordDigitWord);
}

TEST_F(GeneratorTest, CreateMakesTheValueOfThePageShown) {
  OpenAccount("m41l!", true);
  TfrmGenerator* box = Open();
  box->Secure.SpinSecureLength->SetValue(4);
  box->Secure.chkLetter->SetChecked(false);
  box->Secure.chkSpecial->SetChecked(true);
  {
    // Six draws give four characters: with letters off, "a" and "Z" are passed over and drawn
    // again, leaving "~", "9", "#" and "0". The script holds only inside this block.
    TScriptedRandom random({DrawnCode('a'), DrawnCode('~'), DrawnCode('9'), DrawnCode('Z'),
                            DrawnCode('#'), DrawnCode('0')});
    box->cmdCreate->Click();
    EXPECT_EQ(box->txtValue->Text(), "~9#0");
  }
  // No class ticked: refused, the value stays.
  box->Secure.chkNumber->SetChecked(false);
  box->Secure.chkSpecial->SetChecked(false);
  box->cmdCreate->Click();
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{
                "Please specify any combination of letters, numbers or special characters"}));
  EXPECT_EQ(box->txtValue->Text(), "~9#0");
  // The word page needs no class.
  box->PC->SetActivePage(box->TSEasier);
  box->Words.RBType2->SetChecked(true);
  TOwnedPtr<TStringList> words = MakeOwned<TStringList>();
  // The same list the dialog draws from, loaded here to work out the expected words.
  LoadWordList(words.get());
  {
    // The draws are used in order as word index 0, digit 9 and word index 26660, so the list must
    // have at least 26661 entries.
    TScriptedRandom random({0, 9, 26660});
    box->cmdCreate->Click();
    EXPECT_EQ(box->txtValue->Text(), words->Strings(0) + "9" + words->Strings(26660));
  }
  // With the real source two Creates in a row differ.
  box->Words.RBType3->SetChecked(false);
  box->PC->SetActivePage(box->TSMoreSecure);
  box->Secure.chkLetter->SetChecked(true);
  box->Secure.SpinSecureLength->SetValue(12);
  box->cmdCreate->Click();
  const AnsiString first = box->txtValue->Text();
  box->cmdCreate->Click();
  EXPECT_EQ(first.size(), 12u);
  EXPECT_NE(box->txtValue->Text(), first);
  // Create on its own writes no settings, although the length was changed several times above.
  EXPECT_EQ(IniValue("Length"), "<none>");
}

// The limits themselves, 1 and 255, must pass and give a value of just that length; 0 and 256 lie
// one step outside.
TEST_F(GeneratorTest, ALengthOutsideOneTo255IsRefusedAndSetToEight) {
  struct Case {
    const char* typed;
    bool refused;
  } cases[] = {{"0", true}, {"256", true}, {"1", false}, {"255", false}};
  OpenAccount("m41l!", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui_.Clear();
    TfrmGenerator* box = Open();
    box->Secure.SpinSecureLength->SetFocus();
    // Keys go to the editor inside the spin control, so the number is still being typed when
    // Create is pressed, as it would be for a user.
    HWND inner = box->Secure.SpinSecureLength->InnerControl()->Handle();
    // With everything selected, the backspace that starts the typed keys empties the editor, and
    // "256" does not get added to the old number.
    SendMessageA(inner, EM_SETSEL, 0, -1);
    TypeKeys(inner, std::string("\b") + c.typed);
    // Esc typed into the editor stays there.
    SendMessageA(inner, WM_CHAR, 27, 0);
    // Through the message loop, whose handler reports the refusal.
    PostMessageA(box->cmdCreate->Handle(), BM_CLICK, 0, 0);
    Application->ProcessMessages();
    // Holds for the Esc above as well as for the refusal: neither closes the dialog.
    EXPECT_TRUE(box->Visible());
    if (c.refused) {
      // The framework's report ends the sentence with a full stop.
      EXPECT_EQ(Boxes(), (std::vector<std::string>{"Length must be between 1 and 255."}));
      // Both the value and the text on show must change to 8; the Create that follows then works
      // without further typing.
      EXPECT_EQ(box->Secure.SpinSecureLength->Value().AsInteger(), 8);
      EXPECT_EQ(box->Secure.SpinSecureLength->InnerControl()->Text(), "8");
      box->cmdCreate->Click();
      EXPECT_EQ(box->txtValue->Text().size(), 8u);
    } else {
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(int(box->txtValue->Text().size()), atoi(c.typed));
    }
  }
}

TEST_F(GeneratorTest, CopyPutsTheValueOnTheClipboard) {
  OpenAccount("m41l!", true);
  TfrmGenerator* box = Open();
  // Set by hand without Create, so Copy has to take the text shown and not the last generated
  // value.
  box->txtValue->SetText("c0pied~");
  box->cmdCopy->Click();
  EXPECT_EQ(Clipboard()->AsText(), "c0pied~");
  EXPECT_EQ(box->cmdCopy->Hint(), "Copy to Clipboard");
}

// The question comes only when the prompt is on, the account has a password that is not empty, and
// the value differs from the starting one. OK puts the new value into the field but does not post
// it, hence the edited column. A value of blanks counts as empty, and answering Cancel keeps the
// dialog open.
TEST_F(GeneratorTest, OkDecidesByTheValueTheAccountAndThePrompt) {
  // Compared exactly, including the line break and the space at the end.
  const std::string question =
      "Are you sure you want to replace the current password: \"m41l!\" with \r\n\"n3w\" ? ";
  struct Case {
    const char* name;
    const char* password;  // the account's; nullptr for none
    bool prompt;
    const char* value;  // typed into the value; nullptr keeps the shown one
    int answer;         // to the question, when one comes
    std::vector<std::string> boxes;
    bool closed;
    std::string stored;  // the Password field afterwards
    bool edited;         // the accounts query left in edit state
  } cases[] = {
      {"empty value",
       "m41l!",
       true,
       "   ",
       0,
       {"No value has been generated. Please generate a value or press Cancel"},
       false,
       "m41l!",
       false},
      {"the starting value", "m41l!", true, nullptr, 0, {}, true, "m41l!", false},
      {"no password", nullptr, true, "n3w", 0, {}, true, "n3w", true},
      {"empty password", "", true, "n3w", 0, {}, true, "n3w", true},
      {"no prompt", "m41l!", false, "n3w", 0, {}, true, "n3w", true},
      {"asked, Yes", "m41l!", true, "n3w", mrYes, {question}, true, "n3w", true},
      {"asked, Cancel", "m41l!", true, "n3w", mrCancel, {question}, false, "m41l!", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (DM->DB->Connected()) CloseDatabase(*DM);
    // Clears the Length a closed row has written, which would otherwise be taken for this row's.
    PutIni("");
    OpenAccount(c.password, c.prompt);
    TfrmGenerator* box = Open();
    // 9 is not the default of 6, so finding "9" in the file proves that this dialog saved it.
    box->Secure.SpinSecureLength->SetValue(9);
    if (c.value) box->txtValue->SetText(c.value);
    // The answer must be queued before the click, because the question is asked and answered
    // within it.
    if (c.answer) ui_.Answer(TScriptedUIService::ukMessageDlg, c.answer);
    box->cmdOK->Click();
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(Closed(), c.closed);
    EXPECT_EQ(Password(), c.stored);
    EXPECT_EQ(DM->qryPasswords->State() == dsEdit, c.edited);
    // The settings are written exactly when OK closes.
    EXPECT_EQ(IniValue("Length"), c.closed ? "9" : "<none>");
    // The refusal of an empty value is a plain message box.
    EXPECT_EQ(ui_.RequestsOf(TScriptedUIService::ukMessageBox).size(),
              c.name == std::string("empty value") ? 1u : 0u);
    // Drops the value OK left unposted, so the next row starts without a pending edit.
    if (DM->qryPasswords->State() == dsEdit) DM->qryPasswords->Cancel();
    if (box_) box_->Free();
  }
}

TEST_F(GeneratorTest, CancelAndEscCloseWithoutSavingOrTouchingTheAccount) {
  OpenAccount("m41l!", true);
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "Cancel");
    TfrmGenerator* box = Open();
    // Length and value are both changed first, so that anything saved by mistake would show.
    box->Secure.SpinSecureLength->SetValue(9);
    box->txtValue->SetText("n3w");
    if (esc) {
      // Esc typed into the length editor stays there, so the focus is put on a button, from where
      // the key reaches the dialog.
      box->cmdCreate->SetFocus();
      SendMessageA(box->cmdCreate->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    } else {
      box->cmdCancel->Click();
    }
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Password(), "m41l!");
    EXPECT_NE(DM->qryPasswords->State(), dsEdit);
    EXPECT_EQ(IniValue("Length"), "<none>");
  }
}

// The value is drawn while the editor has no focus: what Create makes is
// what the dialog shows.
TEST_F(GeneratorTest, TheShownValueFollowsCreate) {
  OpenAccount("m41l!", true);
  TfrmGenerator* box = Open();
  // Moves the focus off the value, so that it is drawn from its view info and not by an active
  // editor.
  box->cmdOK->SetFocus();
  auto drawn = [&] {
    auto* info = dynamic_cast<TkxCustomTextEditViewInfo*>(box->txtValue->EditViewInfo());
    return info ? std::string(info->Text.c_str()) : std::string("<none>");
  };
  EXPECT_EQ(drawn(), "m41l!");
  box->cmdCreate->Click();
  EXPECT_NE(box->txtValue->Text(), "m41l!");
  // Text() alone could be right while the drawn copy is still the old one, so the two are
  // compared.
  EXPECT_EQ(drawn(), box->txtValue->Text().c_str());
}

// Whether Command opened a dialog of class T (closed again at once).
template <class T>
bool Opens(const std::function<void()>& Command) {
  bool opened = false;
  // The script must exist before Command runs, since a modal dialog does not return until
  // something closes it. If no form of class T turns up, opened stays false.
  TModalScript script([&] {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* form = dynamic_cast<T*>(Screen->CustomForms(i))) {
        opened = true;
        form->Close();
        return true;
      }
    return false;
  });
  Command();
  // Lets the closed dialog finish its messages while the script is still in place.
  Application->ProcessMessages();
  return opened;
}

// The handlers are called directly, not through Click, so a disabled menu item or button does not
// stop them and their own checks are what is tested. The states are gone through in order, from no
// database to no group, each building on the one before.
TEST_F(GeneratorTest, TheCommandsOpenItWithAccountsAndThePictureNotWhileLocked) {
  TfrmMain* main = frmMain;
  auto menu = [main] { main->mnuPasswordGenerate->OnClick(main->mnuPasswordGenerate); };
  auto panel = [main] { main->cmdGeneratePassword->OnClick(main->cmdGeneratePassword); };
  auto picture = [main] { main->TBGenerate->OnClick(main->TBGenerate); };
  auto multiple = [main] {
    main->mnuPasswordsCreateMultiple->OnClick(main->mnuPasswordsCreateMultiple);
  };
  // No database.
  EXPECT_FALSE(Opens<TfrmGenerator>(menu));
  EXPECT_FALSE(Opens<TfrmCreateMultiple>(multiple));
  // No account shown.
  OpenAccount("m41l!", true);
  TQuery* accounts = DM->qryPasswords;
  accounts->Close();
  // Matches no row while the database and its groups stay, which separates the two commands: the
  // generator needs an account, Create Multiple does not.
  accounts->SQL()->SetText("Select * from Passwords where Description = 'none'");
  accounts->Open();
  EXPECT_FALSE(Opens<TfrmGenerator>(menu));
  EXPECT_TRUE(Opens<TfrmCreateMultiple>(multiple));
  // An account shown.
  SelectOnlyMail();
  EXPECT_TRUE(Opens<TfrmGenerator>(menu));
  EXPECT_TRUE(Opens<TfrmGenerator>(panel));
  EXPECT_TRUE(Opens<TfrmGenerator>(picture));
  // Edit, Lock Editing.
  main->mnuEditLockClick(main->mnuEditLock);
  ASSERT_TRUE(main->EditingLocked());
  // Locking stops the picture alone; the menu command still opens the dialog.
  EXPECT_FALSE(Opens<TfrmGenerator>(picture));
  EXPECT_TRUE(Opens<TfrmGenerator>(menu));
  // The same command switches the lock off again, so the last check depends only on the missing
  // groups.
  main->mnuEditLockClick(main->mnuEditLock);
  // No group.
  DeleteAllGroups();
  EXPECT_FALSE(Opens<TfrmCreateMultiple>(multiple));
}

}  // namespace generator_test

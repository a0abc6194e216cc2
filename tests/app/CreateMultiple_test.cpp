// Bulk account creation on the fixture database: the accounts and history
// rows each choice writes, the statements sent, the question and the
// refusals before any of it, and the main window's accounts afterwards.
#include "CreateMultiple.h"

#include <fstream>
#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "ControlRef.h"
#include "DateUtils.h"
#include "FullDisk.h"
#include "KeyTyping.h"
#include "ScriptedRandom.h"

namespace create_multiple_test {

using TRows = std::vector<std::vector<std::string>>;

// Cases call OpenHome, then Open, then CreateAccounts: OpenHome sets home_, which NewAccounts
// filters on, and Open sets box_, which CreateAccounts drives. Results are read back from the
// database with Rows, so a check does not depend on what the box or the main window shows.
class CreateMultipleTest : public AppWindowTest {
 protected:
  // Some cases free the box themselves, so the reference is tested first. The box goes before the
  // base class takes down what it was opened on.
  void TearDown() override {
    if (box_) box_->Free();
    AppWindowTest::TearDown();
  }
  // The fixture open with Home focused in the tree and its accounts shown.
  void OpenHome() {
    OpenFixture();
    home_ = Number("select GroupID from Groups where Name = 'Home'");
    LocateGroup(home_);
    LoadGroupPasswords();
    // Cleared last, so that Boxes() holds only what the creation box brings up afterwards.
    ui_.Clear();
  }
  TfrmCreateMultiple* Open() {
    box_ = Create<TfrmCreateMultiple>(Application);
    box_->Show();
    Application->ProcessMessages();
    return box_;
  }
  // Runs Create for Count accounts with the question answered Answer.
  void CreateAccounts(int Count, int Answer = mrYes) {
    box_->SpinNumAccounts->SetValue(Count);
    // The answer has to be queued before the click, because the question is asked and answered
    // inside Click.
    ui_.Answer(TScriptedUIService::ukMessageDlg, Answer);
    box_->cmdCreate->Click();
    Application->ProcessMessages();
  }
  // Reads with a query of its own and returns every value as text. A NULL becomes "<null>", which
  // keeps a column that was never written apart from one holding an empty string.
  static TRows Rows(const std::string& Sql) {
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(Sql.c_str());
    q->Open();
    TRows rows;
    for (; !q->Eof(); q->Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < q->Fields()->Count(); ++i)
        row.push_back(q->Fields()->Fields(i)->IsNull()
                          ? "<null>"
                          : q->Fields()->Fields(i)->AsString().c_str());
      rows.push_back(row);
    }
    return rows;
  }
  // Description, ID, Password and PasswordID of the new accounts, in order.
  TRows NewAccounts() const {
    // The star is the wildcard here, so 'Acc*' finds "Account" as well as "Account1", whether or
    // not numbers are appended.
    return Rows("select Description, ID, Password, PasswordID from Passwords where GroupID = " +
                std::to_string(home_) + " and Description Like 'Acc*' order by PasswordID");
  }
  static TRows History(const std::string& PasswordID) {
    // HistoryID order is the order of writing, so callers can compare the whole list, including
    // which field came first.
    return Rows("select FieldName, OldValue, NewValue from History where PasswordID = " +
                PasswordID + " order by HistoryID");
  }

  int home_ = 0;
  TControlRef<TfrmCreateMultiple> box_;
};

TEST_F(CreateMultipleTest, OpeningShowsTheGroupTheDefaultsAndTheSettings) {
  // The settings are written before the box opens and reads them. Length=300 is not shown as it
  // stands: the box is expected to come up with 6.
  std::ofstream(folder_ / "qx.ini", std::ios::binary)
      << "[Generator]\r\nLength=300\r\nCase=2\r\nEasy=2\r\nSpecial=1\r\n";
  OpenHome();
  TfrmCreateMultiple* box = Open();
  EXPECT_EQ(box->Caption(), "Create Multiple Accounts");
  EXPECT_EQ(box->lblGroup->Caption(), "\"Home\"");
  EXPECT_EQ(box->SpinNumAccounts->Value().AsInteger(), 1);
  EXPECT_EQ(box->cboID->ItemIndex(), 0);
  EXPECT_EQ(box->cboPassword->ItemIndex(), 0);
  EXPECT_EQ(box->cboID->Properties()->Items()->Count(), 3);
  EXPECT_EQ(box->txtDesc->Text(), "Account");
  EXPECT_TRUE(box->chkID->Checked() && box->chkPassword->Checked() && box->chkAppend->Checked());
  EXPECT_EQ(box->Secure.SpinSecureLength->Value().AsInteger(), 6);
  EXPECT_TRUE(box->Secure.chkUpper->Checked());
  EXPECT_TRUE(box->Secure.chkSpecial->Checked());
  EXPECT_EQ(box->Words.Form(), wfWordOnly);
  EXPECT_FALSE(box->PB->Visible());
  EXPECT_TRUE(box->SpinNumAccounts->Focused());
}

TEST_F(CreateMultipleTest, ThreeNumberedAccountsWithGeneratedIDsAndPasswords) {
  OpenHome();
  const int before = Number("select count(*) from Passwords");
  Open();
  // Taken before the run, as the lower bound for the history's time stamp.
  const TDateTime start = Now();
  CreateAccounts(3);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Create 3 accounts?", "3 accounts created!"}));
  const TRows accounts = NewAccounts();
  ASSERT_EQ(accounts.size(), 3u);
  EXPECT_EQ(Number("select count(*) from Passwords"), before + 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const auto& a = accounts[k];
    EXPECT_EQ(a[0], "Account" + std::to_string(k + 1));
    // Letters and numbers in lower case, six of them.
    for (const std::string& value : {a[1], a[2]}) {
      ASSERT_EQ(value.size(), 6u) << value;
      for (char c : value) EXPECT_TRUE(islower(c) || isdigit(c)) << value;
    }
    // One history row for each filled column, with an empty old value, in the order description,
    // ID, password.
    EXPECT_EQ(History(a[3]),
              (TRows{{"Description", "", a[0]}, {"ID", "", a[1]}, {"Password", "", a[2]}}));
  }
  // The day alone for the account, the moment for its history.
  EXPECT_EQ(Number("select count(*) from Passwords where Description = 'Account1' and AssignDate = "
                   "Date()"),
            1);
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(
      ("select DateChange from History where PasswordID = " + accounts[0][3]).c_str());
  q->Open();
  // A TDateTime counts days, so 1.0 / 86400 is one second. The stamp may lie from two seconds
  // before the start to one second after now, which leaves room for rounding in the stored value.
  EXPECT_GE(q->Fields()->Fields(0)->AsDateTime(), start - 2.0 / 86400);
  EXPECT_LE(q->Fields()->Fields(0)->AsDateTime(), Now() + 1.0 / 86400);
  // Two texts are expected although the run writes three accounts and nine history rows: one
  // insert for each table, whose values are parameters. Only the group's number is written into
  // the text itself.
  EXPECT_EQ(box_->Statements(),
            (std::vector<AnsiString>{
                "Insert into Passwords (GroupID,Description,ID,Password,AssignDate) VALUES (" +
                    IntToStr(home_) + ", :DescParam,:IDParam,:PasswordParam,:DateParam)",
                "INSERT INTO History ( GroupID,PasswordID,DateChange,FieldName,OldValue,NewValue) "
                "VALUES (" +
                    IntToStr(home_) + ",:paramPID,:DateParam,:ParamField,:ParamOld,:ParamNew)"}));
  // The main window shows the group's five accounts now.
  EXPECT_TRUE(DM->qryPasswords->Active());
  // Two accounts were in Home already and three are new.
  EXPECT_EQ(DM->qryPasswords->RecordCount(), 5);
  EXPECT_EQ(frmMain->SB->Panels()->Items(0)->Text(), " 5 items in Home");
  EXPECT_FALSE(box_->PB->Visible());
  // The bar is hidden after the run but keeps its last position, one step for each account.
  EXPECT_EQ(box_->PB->Position(), 3);
  EXPECT_FALSE(box_->Busy());
}

TEST_F(CreateMultipleTest, TheChoicesDecideTheColumnsAndTheHistoryRows) {
  struct Case {
    const char* name;
    bool id, password, append;
    int idMethod, passwordMethod;
    AnsiString statement;  // after "Insert into Passwords ("
  } cases[] = {
      {"ID from the description", true, false, true, 2, 0,
       "GroupID,Description,ID,AssignDate) VALUES (%d, :DescParam,:IDParam,:DateParam)"},
      {"password only, words", false, true, false, 0, 1,
       "GroupID,Description,Password,AssignDate) VALUES (%d, "
       ":DescParam,:PasswordParam,:DateParam)"},
      {"neither", false, false, true, 0, 0,
       "GroupID,Description,AssignDate) VALUES (%d, :DescParam,:DateParam)"},
  };
  OpenHome();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round counts exactly two new accounts, so those of the round before must go first;
    // otherwise the second round would find four.
    Exec("delete from Passwords where Description Like 'Acc*'");
    Open();
    box_->chkID->SetChecked(c.id);
    box_->chkPassword->SetChecked(c.password);
    box_->chkAppend->SetChecked(c.append);
    box_->cboID->SetItemIndex(c.idMethod);
    box_->cboPassword->SetItemIndex(c.passwordMethod);
    // Matters only to the round that sets cboPassword to 1; the other rounds create no password.
    box_->Words.RBType3->SetChecked(true);
    CreateAccounts(2);
    // Format puts the group's number in place of %d. The call to at(0) throws if no statement was
    // recorded, where an index would read past the end.
    EXPECT_EQ(box_->Statements().at(0), "Insert into Passwords (" + Format(c.statement, {home_}));
    const TRows accounts = NewAccounts();
    ASSERT_EQ(accounts.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      const auto& a = accounts[k];
      // Without the appended number both accounts get the same description, "Account"; nothing
      // requires it to be unique.
      EXPECT_EQ(a[0], c.append ? "Account" + std::to_string(k + 1) : "Account");
      TRows expected = {{"Description", "", a[0]}};
      if (c.id) expected.push_back({"ID", "", a[1]});
      if (c.password) expected.push_back({"Password", "", a[2]});
      EXPECT_EQ(History(a[3]), expected);
      // Method 2 copies the finished description, number included, so the second account's ID is
      // "Account2". An unticked ID is left out of the insert and stays NULL.
      EXPECT_EQ(a[1], c.id ? a[0] : "<null>");
      // A word of the list: 4 to 6 letters.
      const size_t length = c.password ? a[2].size() : 0;
      EXPECT_TRUE(c.password ? length >= 4 && length <= 6 : a[2] == "<null>") << a[2];
    }
    box_->Free();
  }
}

TEST_F(CreateMultipleTest, TheQuestionComesFirstThenTheRefusals) {
  OpenHome();
  const int before = Number("select count(*) from Passwords");
  struct Case {
    const char* name;
    int answer;
    const char* description;
    bool anyClass;
    std::vector<std::string> boxes;
  } cases[] = {
      {"cancelled", mrCancel, "", false, {"Create 2 accounts?"}},
      {"no description",
       mrYes,
       "  ",
       false,
       {"Create 2 accounts?", "Please specify a value for the description"}},
      // The class check holds though neither field uses random characters.
      {"no class",
       mrYes,
       "Account",
       false,
       {"Create 2 accounts?",
        "Please specify any combination of letters, numbers or special characters"}},
  };
  // The rows show the order of the checks. The cancelled row also has an empty description and no
  // class, yet only the question appears. The second row has no class either, but its blank
  // description is reported first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.Clear();
    Open();
    box_->txtDesc->SetText(c.description);
    box_->chkID->SetChecked(false);
    box_->chkPassword->SetChecked(false);
    for (TkxCheckBox* b : {box_->Secure.chkLetter, box_->Secure.chkNumber, box_->Secure.chkSpecial})
      b->SetChecked(c.anyClass);
    CreateAccounts(2, c.answer);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(Number("select count(*) from Passwords"), before);
    // A refusal or a cancel leaves the box open, so the entries can be corrected.
    EXPECT_TRUE(box_->Visible());
    box_->Free();
  }
}

TEST_F(CreateMultipleTest, OneAccountAndASecondCreateDuringTheRun) {
  OpenHome();
  Open();
  // Create clicked again from inside the run, where its first draw lets
  // messages through.
  int clicks = 0;
  const TRandomBitsFunction saved = RandomBitsFunction();
  RandomBitsFunction() = [&] {
    // The counter goes up before the click, so a draw made from inside that click does not click
    // again and recurse.
    if (clicks++ == 0) box_->cmdCreate->Click();
    return SystemRandomBits();
  };
  CreateAccounts(1);
  // Put back before the case ends: the lambda refers to the local clicks, and a later draw would
  // reach a variable that is gone.
  RandomBitsFunction() = saved;
  // Shows that the hook was reached and that the run went on drawing after the second click. The
  // single question and report below then show that this click started nothing.
  EXPECT_GT(clicks, 1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Create 1 account?", "1 accounts created!"}));
  EXPECT_EQ(NewAccounts().size(), 1u);
  EXPECT_EQ(NewAccounts().at(0).at(0), "Account1");
}

TEST_F(CreateMultipleTest, ACountOutsideOneToAThousandIsRefusedAndSetToOne) {
  OpenHome();
  // The nearest values outside the range on either side.
  for (const char* typed : {"0", "1001"}) {
    SCOPED_TRACE(typed);
    ui_.Clear();
    Open();
    box_->SpinNumAccounts->SetFocus();
    HWND inner = box_->SpinNumAccounts->InnerControl()->Handle();
    // Selects the whole text, so the backspace typed next empties the field and the digits replace
    // the old value instead of joining it.
    SendMessageA(inner, EM_SETSEL, 0, -1);
    TypeKeys(inner, std::string("\b") + typed);
    // Through the message loop, whose handler reports the refusal.
    PostMessageA(box_->cmdCreate->Handle(), BM_CLICK, 0, 0);
    Application->ProcessMessages();
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().front(), "Length must be between 1 and 1000.");
    EXPECT_EQ(box_->SpinNumAccounts->Value().AsInteger(), 1);
    box_->Free();
  }
}

TEST_F(CreateMultipleTest, APendingChangeOfTheShownAccountIsSavedNotDropped) {
  OpenHome();
  ASSERT_TRUE(DM->qryPasswords->Locate("Description", Variant("Mail"), TLocateOptions()));
  const std::string mail = std::to_string(DM->qryPasswords->FieldByName("PasswordID")->AsInteger());
  const int historyBefore = Number("select count(*) from History where PasswordID = " + mail);
  // As the generator's OK leaves it.
  DM->qryPasswords->Edit();
  // Left unposted on purpose: the dataset is still in edit mode when the run starts, so the new
  // password reaches the table only if the run saves it.
  DM->qryPasswords->FieldByName("Password")->SetAsString("g3nerated");
  Open();
  CreateAccounts(1);
  EXPECT_EQ(Rows("select Password from Passwords where PasswordID = " + mail),
            (TRows{{"g3nerated"}}));
  // Saving the pending password adds one history row of its own to the account.
  EXPECT_EQ(Number("select count(*) from History where PasswordID = " + mail), historyBefore + 1);
  EXPECT_EQ(NewAccounts().size(), 1u);
}

// The database on a disk that fills up while it is open (run by
// tests/store/full-disk.sh, which mounts a small memory file system): a run
// whose accounts find no room when they are committed made none, and says so
// with the cause, whatever the engine answers to taking the run back.
TEST_F(CreateMultipleTest, DISABLED_AFullDiskMakesNoAccountsAndSaysWhy) {
  const std::string disk = full_disk::Folder();
  ASSERT_FALSE(disk.empty()) << "KEYLOOM_FULL_DISK names no folder (see tests/store/full-disk.sh)";
  // A filler left by an earlier run would leave no room for the copy.
  DeleteFileA(full_disk::FillerIn(disk).c_str());
  const std::string path = disk + "\\Home.qxdb";
  ASSERT_TRUE(CopyFileA(databasePath_.c_str(), path.c_str(), FALSE));
  // Set before OpenHome, which opens the database at this path.
  SetDatabasePath(path.c_str());
  OpenHome();
  // One account first: the database has written to its disk once.
  Open();
  CreateAccounts(1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Create 1 account?", "1 accounts created!"}));
  ASSERT_TRUE(full_disk::FillLeaving(disk, 0));
  ui_.Clear();
  // The largest count the box accepts, so that the run needs more room than the file may still
  // have inside it.
  CreateAccounts(1000);
  const std::vector<std::string> boxes = Boxes();
  // The space is given back before the first check that can end the case, and before the queries
  // below.
  DeleteFileA(full_disk::FillerIn(disk).c_str());
  ASSERT_EQ(boxes.size(), 2u);
  const std::string said = boxes[1];
  // Searching backwards from position 0 can match only at the start, so this tests how the message
  // begins.
  EXPECT_EQ(said.rfind("0 accounts created! ", 0), 0u) << said;
  EXPECT_NE(said.find("full"), std::string::npos) << said;
  // The one account is from the first run; none of the thousand remains. The next check counts
  // over all groups.
  EXPECT_EQ(NewAccounts().size(), 1u);
  EXPECT_EQ(Number("select count(*) from Passwords where Description Like 'Account*'"), 1);
}

}  // namespace create_multiple_test

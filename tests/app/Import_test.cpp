// The delimited-text import wizard on the fixture database: its steps, the
// preview and the whole-file reading, the mapping checks, the error log and
// the rows it puts into Groups and Passwords.
#include "Import.h"

#include <fstream>
#include <map>

#include "AppWindowFixture.h"
#include "DateUtils.h"
#include "ExportWizard.h"
#include "FormatSettings.h"
#include "KeyTyping.h"
#include "ModalScript.h"

namespace import_test {

class ImportTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    OpenFixture();
  }
  void TearDown() override {
    if (wizard_) wizard_->Free();
    AppWindowTest::TearDown();
  }
  // The wizard on a file of Text, created as the command creates it; shown
  // unless Show is false.
  TfrmImport* Open(const std::string& Text, bool Show = true) {
    if (wizard_) wizard_->Free();
    const std::string path = folder_ / "import.txt";
    std::ofstream(path, std::ios::binary) << Text;
    frmMain->OpenDialogImport->SetFileName(path.c_str());
    wizard_ = Create<TfrmImport>(Application);
    if (Show) {
      wizard_->Show();
      Application->ProcessMessages();
    }
    ui_.Clear();
    return wizard_;
  }
  // The grid's cells, row by row.
  static std::vector<std::vector<std::string>> Cells(TStringGrid* Grid) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < Grid->RowCount(); ++r) {
      rows.emplace_back();
      for (int c = 0; c < Grid->ColCount(); ++c) rows.back().push_back(Grid->Cells(c, r));
    }
    return rows;
  }
  static std::vector<std::string> Items(TComboBox* List) {
    std::vector<std::string> items;
    for (int i = 0; i < List->Items()->Count(); ++i) items.push_back(List->Items()->Strings(i));
    return items;
  }
  // A count on the open database with the text parameter :n.
  static int Count(const std::string& Sql, const std::string& Name) {
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(Sql.c_str());
    q->ParamByName("n")->SetAsString(Name.c_str());
    q->Open();
    return q->Fields()->Fields(0)->AsInteger();
  }
  // Accounts of the group named Name (every group of that name).
  static int AccountsOf(const std::string& Name) {
    return Count(
        "select count(*) from Passwords where GroupID in (select GroupID from Groups where "
        "Name = :n)",
        Name);
  }
  static int GroupsNamed(const std::string& Name) {
    return Count("select count(*) from Groups where Name = :n", Name);
  }
  // Through both steps to the finish step with the lists chosen.
  void ToFinish(std::initializer_list<std::pair<TComboBox * TfrmImport::*, int>> Choices) {
    wizard_->cmdNextClick(nullptr);
    for (auto [list, index] : Choices) (wizard_->*list)->SetItemIndex(index);
    wizard_->cmdNextClick(nullptr);
    ASSERT_EQ(wizard_->PC->ActivePage(), wizard_->TSFinish) << (Boxes().empty() ? "" : Boxes()[0]);
  }

  // Text imported as a user does it: File, Import Passwords, Import File,
  // the file chosen in the dialog, then the wizard's steps with the lists
  // chosen and Finish (a question about refused rows answered Yes). The
  // finish page's counts and log are kept in finish_.
  void ImportByTheCommand(
      const std::string& Text,
      std::initializer_list<std::pair<TComboBox * TfrmImport::*, int>> Choices) {
    const std::string path = folder_ / "command.txt";
    std::ofstream(path, std::ios::binary) << Text;
    finish_ = {};
    TModalScript script([&] {
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* w = dynamic_cast<TfrmImport*>(Screen->CustomForms(i)); w && w->Visible()) {
          w->cmdNextClick(nullptr);
          for (auto [list, index] : Choices) (w->*list)->SetItemIndex(index);
          w->cmdNextClick(nullptr);
          finish_.rows = w->lblnumrows->Caption();
          finish_.lines = w->lblnumlines->Caption();
          for (int k = 0; k < w->MemoErrors->Lines()->Count(); ++k)
            finish_.read.push_back(w->MemoErrors->Lines()->Strings(k));
          ui_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
          w->cmdFinishClick(nullptr);
          for (int k = 0; k < w->MemoErrors->Lines()->Count(); ++k)
            finish_.log.push_back(w->MemoErrors->Lines()->Strings(k));
          return true;
        }
      return false;
    });
    ui_.Answer(TScriptedUIService::ukFile, 1, path.c_str());
    frmMain->mnuFileImportPasswordsClick(nullptr);
    EXPECT_TRUE(script.Done());
    // The closed wizard frees itself.
    Application->ProcessMessages();
  }
  // The accounts of the group named Group: description and password.
  static std::map<std::string, std::string> PasswordsIn(const std::string& Group) {
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(
        "select Description, Password from Passwords where GroupID in (select GroupID from "
        "Groups where Name = :n)");
    q->ParamByName("n")->SetAsString(Group.c_str());
    q->Open();
    std::map<std::string, std::string> accounts;
    for (; !q->Eof(); q->Next())
      accounts[q->Fields()->Fields(0)->AsString().c_str()] =
          q->Fields()->Fields(1)->AsString().c_str();
    return accounts;
  }

  struct TFinish {
    std::string rows, lines;
    std::vector<std::string> read;  // the log once the file is read
    std::vector<std::string> log;   // and after Finish
  } finish_;
  TControlRef<TfrmImport> wizard_;
};

TEST_F(ImportTest, ThePreviewHoldsTwentyFiveLinesAndTheWholeFileEveryLine) {
  std::string text;
  for (int i = 1; i <= 30; ++i) {
    if (i == 3)
      text += "a,b,c,d\r\n";  // the widest line of the preview
    else if (i == 28)
      text += "1,2,3,4,5,6\r\n";  // wider still, after the preview
    else
      text += "r" + std::to_string(i) + ",v" + std::to_string(i) + "\r\n";
  }
  TfrmImport* w = Open(text);
  EXPECT_EQ(w->GridPreview->RowCount(), 26);
  EXPECT_EQ(w->GridPreview->ColCount(), 4);
  EXPECT_EQ(w->GridPreview->FixedRows(), 1);
  auto preview = Cells(w->GridPreview);
  EXPECT_EQ(preview[0], (std::vector<std::string>{"Field 1", "Field 2", "Field 3", "Field 4"}));
  EXPECT_EQ(preview[1], (std::vector<std::string>{"r1", "v1", "", ""}));
  EXPECT_EQ(preview[3], (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(preview[25], (std::vector<std::string>{"r25", "v25", "", ""}));

  ToFinish({});
  EXPECT_EQ(w->GridImport->RowCount(), 31);
  EXPECT_EQ(w->GridImport->ColCount(), 6);
  EXPECT_EQ(w->GridImport->Cells(5, 0), "Field 6");
  EXPECT_EQ(w->GridImport->Cells(5, 28), "6");
  EXPECT_EQ(w->GridImport->Cells(2, 30), "");
  EXPECT_EQ(w->GridImport->Cells(1, 30), "v30");
  EXPECT_EQ(w->lblnumrows->Caption(), "30");
}

TEST_F(ImportTest, ClearingAGridLeavesAHeaderRowAndOneEmptyRow) {
  TfrmImport* w = Open("a,b,c\r\nd,e,f\r\ng,h,i\r\n");
  ClearImportGrid(w->GridPreview);
  EXPECT_EQ(w->GridPreview->RowCount(), 2);
  EXPECT_EQ(w->GridPreview->ColCount(), 1);
  EXPECT_EQ(w->GridPreview->FixedRows(), 1);
  EXPECT_EQ(Cells(w->GridPreview), (std::vector<std::vector<std::string>>{{""}, {""}}));
}

TEST_F(ImportTest, OpeningGuessesAndStepOneChangesReadThePreviewAgain) {
  using Row = std::vector<std::string>;
  const std::string line = "\"a;b\"\tc\td,e";
  // Read at creation: tab and the double quote guessed from the first line.
  TfrmImport* w = Open(line + "\r\n", false);
  EXPECT_TRUE(w->RBTab->Checked());
  EXPECT_FALSE(w->RBComma->Checked());
  EXPECT_EQ(w->cboQualifier->ItemIndex(), 1);
  EXPECT_EQ(Cells(w->GridPreview)[1], (Row{"a;b", "c", "d,e"}));
  // Not shown yet: ticking reads nothing.
  w->RBComma->SetChecked(true);
  EXPECT_EQ(Cells(w->GridPreview)[1], (Row{"a;b", "c", "d,e"}));

  w->Show();
  Application->ProcessMessages();
  w->RBTab->SetChecked(true);
  EXPECT_EQ(Cells(w->GridPreview)[1], (Row{"a;b", "c", "d,e"}));
  // With commas the quoted "a;b" is followed by a tab, not the delimiter: no
  // well-formed quoted field, so its text stands as it is.
  w->RBComma->SetChecked(true);
  EXPECT_EQ(Cells(w->GridPreview)[1], (Row{"\"a;b\"\tc\td", "e"}));
  // A key released in the Other box reads with its character; the radio
  // buttons stay as they are.
  TypeKeys(w->txtOther->Handle(), ";");
  EXPECT_EQ(Cells(w->GridPreview)[1], (Row{"\"a", "b\"\tc\td,e"}));
  EXPECT_TRUE(w->RBComma->Checked());
  EXPECT_FALSE(w->RBOther->Checked());
  // "{none}" chosen by key: the ticked button's delimiter, no qualifier.
  SendMessageA(w->cboQualifier->Handle(), WM_KEYDOWN, VK_END, 0);
  Application->ProcessMessages();
  ASSERT_EQ(w->cboQualifier->ItemIndex(), 2);
  EXPECT_EQ(Cells(w->GridPreview)[1], (Row{"\"a;b\"\tc\td", "e"}));
  // Other with its character.
  w->RBOther->SetChecked(true);
  EXPECT_EQ(Cells(w->GridPreview)[1], (Row{"\"a", "b\"\tc\td,e"}));
  // An empty Other box: the whole line in one field.
  w->txtOther->SetText("");
  w->RBTab->SetChecked(true);
  w->RBOther->SetChecked(true);
  EXPECT_EQ(Cells(w->GridPreview)[1], (Row{line}));
}

// The delimiter counts in the first record as the guessed qualifier reads
// it, not in the first line; a character beyond the code page is one "?".
TEST_F(ImportTest, TheDelimiterComesFromTheFirstRecordAndACharacterIsOneQuestionMark) {
  using Row = std::vector<std::string>;
  const struct {
    const char* what;
    std::string text;
    bool tab;
    Row first;
  } files[] = {
      {"a quoted note of lines with commas first",
       "\"Note, one\r\ntwo, three\"\tMail\tp1\r\nHome\tBank\tp2\r\n",
       true,
       {"Note, one\r\ntwo, three", "Mail", "p1"}},
      {"tabs inside a quoted field",
       "Mail,\"a\tb\r\nc\td\",p1\r\n",
       false,
       {"Mail", "a\tb\r\nc\td", "p1"}},
      {"as many of each", "a\tb,c\r\n", false, {"a\tb", "c"}},
      // Blank lines (one of a blank and a tab among them) go before the
      // first record; its tabs decide.
      {"blank lines first", "\r\n \t \r\na\tb\tc\r\n", true, {"", "", ""}},
      {"an emoji and a letter of another script",
       "Smile \xF0\x9F\x98\x80\t\xCE\xB1\xC3\xA9\r\n",
       true,
       {"Smile ?", "?\xE9"}},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    TfrmImport* w = Open(f.text);
    EXPECT_EQ(w->RBTab->Checked(), f.tab);
    EXPECT_EQ(w->RBComma->Checked(), !f.tab);
    EXPECT_EQ(Cells(w->GridPreview)[1], f.first);
  }
}

TEST_F(ImportTest, TheStepsCaptionsAndButtons) {
  TfrmImport* w = Open("a,b,c\r\nd,e,f\r\n");
  auto state = [&](const char* Caption, TkxTabSheet* Page, bool Back, bool Next, bool Finish) {
    EXPECT_EQ(w->Caption(), Caption);
    EXPECT_EQ(w->PC->ActivePage(), Page);
    EXPECT_EQ(w->cmdBack->Enabled(), Back);
    EXPECT_EQ(w->cmdNext->Enabled(), Next);
    EXPECT_EQ(w->cmdFinish->Enabled(), Finish);
  };
  EXPECT_TRUE(w->PC->HideTabs());
  EXPECT_EQ(w->cmdBack->Caption(), "<< &Back");
  EXPECT_EQ(w->cmdNext->Caption(), "&Next >>");
  EXPECT_EQ(w->cmdFinish->Caption(), "Finish");
  EXPECT_EQ(w->cmdCancel->Caption(), "Cancel");
  state("Import - Step 1", w->TSStart, false, true, false);

  w->cmdNextClick(nullptr);
  state("Import - Step 2", w->TSFields, true, true, false);
  EXPECT_EQ(Cells(w->GridPreview2), Cells(w->GridPreview));
  for (const auto& m : w->Mappings()) {
    EXPECT_EQ(Items(m.List), (std::vector<std::string>{"Select", "Field 1", "Field 2", "Field 3"}));
    EXPECT_EQ(m.List->ItemIndex(), 0);
  }
  // Field 2 for Password and Email.
  w->cboPassword->SetItemIndex(2);
  w->cboEmail->SetItemIndex(2);
  w->cmdNextClick(nullptr);
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{"Please specify only one destination for Field 2!"}));
  state("Import - Step 2", w->TSFields, true, true, false);
  w->cboEmail->SetItemIndex(0);
  w->cboGroup->SetItemIndex(1);
  w->cboDesc->SetItemIndex(3);

  // Back and on again with as many columns: the choices stay.
  w->cmdBackClick(nullptr);
  state("Import - Step 1", w->TSStart, false, true, false);
  w->cmdNextClick(nullptr);
  EXPECT_EQ(w->cboGroup->ItemIndex(), 1);
  EXPECT_EQ(w->cboDesc->ItemIndex(), 3);
  EXPECT_EQ(w->cboPassword->ItemIndex(), 2);

  ui_.Clear();
  w->cmdNextClick(nullptr);
  EXPECT_TRUE(Boxes().empty());
  state("Import - Finish", w->TSFinish, true, false, true);
  EXPECT_TRUE(w->lblfinish->Visible());
  EXPECT_EQ(w->lblfinish->Caption(), "Click the Finish Button to begin importing");
  EXPECT_EQ(w->lblnumrows->Caption(), "2");
  EXPECT_EQ(w->ActiveControl(), w->cmdFinish);

  w->cmdBackClick(nullptr);
  state("Import - Step 2", w->TSFields, true, true, false);
  w->cmdBackClick(nullptr);
  state("Import - Step 1", w->TSStart, false, true, false);
  EXPECT_EQ(w->ActiveControl(), w->cmdNext);
  // Another delimiter, another column count: every list back to "Select".
  w->txtOther->SetText(";");
  w->RBOther->SetChecked(true);
  w->cmdNextClick(nullptr);
  for (const auto& m : w->Mappings()) {
    EXPECT_EQ(Items(m.List), (std::vector<std::string>{"Select", "Field 1"}));
    EXPECT_EQ(m.List->ItemIndex(), 0);
  }
}

TEST_F(ImportTest, AnEmptyFileStopsAtStepOne) {
  TfrmImport* w = Open("");
  EXPECT_TRUE(w->RBComma->Checked());
  EXPECT_EQ(w->cboQualifier->ItemIndex(), 2);
  w->cmdNextClick(nullptr);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "The data is not formatted correctly for import, please verify "
                         "delimiters!"}));
  EXPECT_EQ(w->Caption(), "Import - Step 1");
  EXPECT_EQ(w->PC->ActivePage(), w->TSStart);
}

TEST_F(ImportTest, ColumnsMapToTargetsAndDuplicatesAreFound) {
  TfrmImport* w = Open("a,b,c,d\r\n");
  w->cmdNextClick(nullptr);
  EXPECT_EQ(w->TargetFieldOfColumn("Field 1"), "");
  EXPECT_EQ(w->FindDuplicateMapping(), "");
  w->cboNotes->SetItemIndex(1);
  w->cboID->SetItemIndex(2);
  EXPECT_EQ(w->TargetFieldOfColumn("field 1"), "Notes");
  EXPECT_EQ(w->TargetFieldOfColumn("Field 2"), "ID 1");
  // Chosen twice: the description is searched before the group.
  w->cboGroup->SetItemIndex(3);
  w->cboDesc->SetItemIndex(3);
  EXPECT_EQ(w->TargetFieldOfColumn("Field 3"), "Password Description");
  EXPECT_EQ(w->FindDuplicateMapping(), "Field 3");
  // Two pairs: the last in sorted order is named.
  w->cboURL->SetItemIndex(1);
  EXPECT_EQ(w->FindDuplicateMapping(), "Field 3");
  w->cboDesc->SetItemIndex(0);
  EXPECT_EQ(w->FindDuplicateMapping(), "Field 1");
  // "Select" counts for the description only, which cannot meet another.
  w->cboURL->SetItemIndex(0);
  EXPECT_EQ(w->FindDuplicateMapping(), "");
}

TEST_F(ImportTest, ValuesAreCheckedForTheirTarget) {
  TScopedFormatSettings us{TFormatSettings()};
  struct Case {
    const char* target;
    const char* value;
    bool ok;
  } cases[] = {
      {"Password", "s3cret!", true},
      {"Password Description", "", true},
      {"Group", "  ", true},
      {"Group", "\xC0la carte", false},      // 192
      {"Notes", "x\x80y", false},            // 128
      {"Email", "\xDF@example.com", false},  // 223
      {"Email", "\xE0@example.com", true},   // 224
      {"ID 1", "\x7F", true},
      {"Web Address 2", "caf\xE9", true},
      {"Assign Date", "", true},
      {"Expire Date", "   ", true},
      {"Expire Date", "12/31/2024", true},
      {"Expire Date", " 1/2/2024 ", true},
      {"Expire Date", "31/12/2024", false},
      {"Assign Date", "soon", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + ": " + c.value);
    EXPECT_EQ(TfrmImport::ValidateImportValue(c.target, c.value), c.ok);
  }
}

TEST_F(ImportTest, RefusedRowsAreLoggedAndYesImportsTheOthers) {
  TScopedFormatSettings us{TFormatSettings()};
  const std::string file =
      "Shop,Books,b00ks,12/31/2030\r\n"
      "Shop,Music,mus1c,never\r\n"
      "Shop,\xC9lan,x,\r\n"
      "Shop,Films,f1lms,\r\n";
  const auto choices = {std::pair{&TfrmImport::cboGroup, 1}, std::pair{&TfrmImport::cboDesc, 2},
                        std::pair{&TfrmImport::cboPassword, 3},
                        std::pair{&TfrmImport::cboExpire, 4}};
  // Cancel: the finish step stays with its log; nothing is imported.
  Open(file);
  ToFinish(choices);
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
  wizard_->cmdFinishClick(nullptr);
  const std::vector<std::string> log = {"Row 2: invalid value for Expire Date: never",
                                        "Row 3: invalid value for Password Description: \xC9lan"};
  std::vector<std::string> shown;
  for (int i = 0; i < wizard_->MemoErrors->Lines()->Count(); ++i)
    shown.push_back(wizard_->MemoErrors->Lines()->Strings(i));
  EXPECT_EQ(shown, log);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "Errors were found while preparing the data for import and are "
                         "displayed in the Error Log.  Would you like to continue and transfer "
                         "the data into Keyloom?"}));
  ASSERT_TRUE(wizard_);
  EXPECT_EQ(wizard_->PC->ActivePage(), wizard_->TSFinish);
  EXPECT_EQ(wizard_->PreparedRowCount(), 2);
  EXPECT_FALSE(wizard_->PB->Visible());
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(GroupsNamed("Shop"), 0);

  // Yes: the accepted rows go in, and the wizard closes.
  ui_.Clear();
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  wizard_->cmdFinishClick(nullptr);
  EXPECT_EQ(Boxes()[1], "2 rows successfully imported!");
  Application->ProcessMessages();
  EXPECT_FALSE(wizard_);
  EXPECT_EQ(GroupsNamed("Shop"), 1);
  EXPECT_EQ(AccountsOf("Shop"), 2);
  EXPECT_EQ(Count("select count(*) from Passwords where Description = :n and ExpireDate is not "
                  "null",
                  "Books"),
            1);
  EXPECT_EQ(Count("select count(*) from Passwords where Description = :n and ExpireDate is null",
                  "Films"),
            1);
}

TEST_F(ImportTest, RowsGoIntoTheirGroupsAndNamesMatchOnlyThemselves) {
  const int fixtureGroups = Number("select count(*) from Groups");
  const int homeAccounts = AccountsOf("Home");
  const int workAccounts = AccountsOf("Work");
  const int bankAccounts = AccountsOf("Bank");
  // Longer than the 50 characters a group's name keeps.
  const std::string longName(60, 'L');
  Open(std::string(",Loose one,p1\r\n") +
       "  ,Loose two,p2\r\n"
       "Travel,Train,p3\r\n"
       "Travel,Plane,p4\r\n"
       "Name,Named,p5\r\n"
       "a\"b,Quoted,p6\r\n"
       "x\" OR \"1\"=\"1,Injected,p7\r\n"
       "Home,Extra,  p8  \r\n"
       "Parent,Parented,p9\r\n" +
       longName + ",Long one,p10\r\n" + longName + ",Long two,p11\r\n");
  ToFinish({{&TfrmImport::cboGroup, 1}, {&TfrmImport::cboDesc, 2}, {&TfrmImport::cboPassword, 3}});
  // The long names are refused, not cut: the two rows are left out.
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  wizard_->cmdFinishClick(nullptr);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "Errors were found while preparing the data for import and are "
                         "displayed in the Error Log.  Would you like to continue and transfer "
                         "the data into Keyloom?",
                         "9 rows successfully imported!"}));
  Application->ProcessMessages();
  EXPECT_FALSE(wizard_);

  EXPECT_EQ(Number("select count(*) from Groups"), fixtureGroups + 6);
  for (const char* name :
       {kDefaultImportGroup, "Travel", "Name", "a\"b", "x\" OR \"1\"=\"1", "Parent"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GroupsNamed(name), 1);
    EXPECT_EQ(Count("select Parent from Groups where Name = :n", name), 0);
  }
  EXPECT_EQ(AccountsOf(kDefaultImportGroup), 2);
  EXPECT_EQ(AccountsOf("Travel"), 2);
  EXPECT_EQ(AccountsOf("Name"), 1);
  EXPECT_EQ(AccountsOf("a\"b"), 1);
  EXPECT_EQ(AccountsOf("x\" OR \"1\"=\"1"), 1);
  EXPECT_EQ(AccountsOf("Parent"), 1);
  EXPECT_EQ(GroupsNamed(longName.substr(0, 50)), 0);
  EXPECT_EQ(GroupsNamed(longName), 0);
  EXPECT_EQ(Count("select count(*) from Passwords where Description Like :n", "Long *"), 0);
  EXPECT_EQ(AccountsOf("Home"), homeAccounts + 1);
  EXPECT_EQ(AccountsOf("Work"), workAccounts);
  EXPECT_EQ(AccountsOf("Bank"), bankAccounts);
  EXPECT_EQ(Count("select count(*) from Passwords where Password = :n", "p8"), 1);
  EXPECT_EQ(Count("select count(*) from Passwords where Description = :n and AssignDate is null",
                  "Extra"),
            1);
  // The window's queries were opened again and show the new groups.
  EXPECT_TRUE(DM->qryGroups->Active());
  EXPECT_TRUE(DM->qryPasswords->Active());
  EXPECT_EQ(DM->qryGroups->RecordCount(), fixtureGroups + 6);
}

// A file as a common CSV writer makes it: notes with a line break inside the
// qualifier, a byte-order mark and UTF-8 text, a first line without quotes.
TEST_F(ImportTest, QuotedLineBreaksTheMarkAndLaterQuotesReadAsTheWriterMeant) {
  const int fixtureGroups = Number("select count(*) from Groups");
  Open(
      "\xEF\xBB\xBF"
      "Shop,Caf\xC3\xA9 Z\xC3\xBCrich,p1,plain\r\n"
      "Shop,\"Mail, main\",p2,\"two\r\nlines\"\r\n"
      "Shop,Bank,p3,\"say \"\"hi\"\"\r\nthen, go\"\r\n");
  // The quotes below the first line decide the qualifier.
  EXPECT_EQ(wizard_->cboQualifier->ItemIndex(), 1);
  EXPECT_TRUE(wizard_->RBComma->Checked());
  EXPECT_EQ(Cells(wizard_->GridPreview), (std::vector<std::vector<std::string>>{
                                             {"Field 1", "Field 2", "Field 3", "Field 4"},
                                             {"Shop", "Caf\xE9 Z\xFCrich", "p1", "plain"},
                                             {"Shop", "Mail, main", "p2", "two\r\nlines"},
                                             {"Shop", "Bank", "p3", "say \"hi\"\r\nthen, go"}}));
  ToFinish({{&TfrmImport::cboGroup, 1},
            {&TfrmImport::cboDesc, 2},
            {&TfrmImport::cboPassword, 3},
            {&TfrmImport::cboNotes, 4}});
  EXPECT_EQ(wizard_->lblnumrows->Caption(), "3");
  // Beside the rows, the lines of the file: two records span two lines.
  EXPECT_EQ(wizard_->lblnumlines->Caption(), "5");
  wizard_->cmdFinishClick(nullptr);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"3 rows imported!"}));
  EXPECT_EQ(Number("select count(*) from Groups"), fixtureGroups + 1);
  EXPECT_EQ(AccountsOf("Shop"), 3);
  EXPECT_EQ(Count("select count(*) from Passwords where Description = :n", "Caf\xE9 Z\xFCrich"), 1);
  EXPECT_EQ(Count("select count(*) from Passwords where Notes = :n", "two\r\nlines"), 1);
  EXPECT_EQ(Count("select count(*) from Passwords where Notes = :n", "say \"hi\"\r\nthen, go"), 1);
}

// A posted click on Cancel, taken while the whole file is read: the reading
// stops, the wizard stays on the field step with nothing read; Finish's check
// stops the same way and nothing is imported.
TEST_F(ImportTest, CancelStopsTheReadingAndTheImportAndTheWizardStays) {
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += "Many,Account " + std::to_string(i) + ",p" + std::to_string(i) + "\r\n";
  Open(text);
  const auto choices = {std::pair{&TfrmImport::cboGroup, 1}, std::pair{&TfrmImport::cboDesc, 2}};
  wizard_->cmdNextClick(nullptr);
  for (auto [list, index] : choices) (wizard_->*list)->SetItemIndex(index);
  PostMessageA(wizard_->cmdCancel->Handle(), BM_CLICK, 0, 0);
  wizard_->cmdNextClick(nullptr);
  ASSERT_TRUE(wizard_);
  EXPECT_EQ(wizard_->PC->ActivePage(), wizard_->TSFields);
  EXPECT_EQ(wizard_->Caption(), "Import - Step 2");
  EXPECT_EQ(wizard_->GridImport->RowCount(), 2);
  EXPECT_TRUE(wizard_->cmdNext->Enabled());
  EXPECT_FALSE(wizard_->cmdFinish->Enabled());
  EXPECT_FALSE(wizard_->PB->Visible());
  EXPECT_FALSE(wizard_->Working());
  EXPECT_EQ(Screen->Cursor(), crDefault);

  // Read to the end this time; then Cancel during Finish.
  wizard_->cmdNextClick(nullptr);
  ASSERT_EQ(wizard_->PC->ActivePage(), wizard_->TSFinish);
  EXPECT_EQ(wizard_->lblnumrows->Caption(), "2000");
  EXPECT_EQ(wizard_->GridImport->RowCount(), 2001);
  PostMessageA(wizard_->cmdCancel->Handle(), BM_CLICK, 0, 0);
  wizard_->cmdFinishClick(nullptr);
  Application->ProcessMessages();
  ASSERT_TRUE(wizard_);
  EXPECT_EQ(wizard_->PC->ActivePage(), wizard_->TSFinish);
  EXPECT_TRUE(wizard_->cmdFinish->Enabled());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(GroupsNamed("Many"), 0);
  // And Cancel when nothing runs closes the wizard.
  wizard_->cmdCancel->Click();
  Application->ProcessMessages();
  EXPECT_FALSE(wizard_);
}

// Files as a common CSV writer makes them, through the command and the
// wizard's buttons: a quoted field with a line break in the very first
// record, or below thirty lines without quotes; UTF-8 without a mark, with a
// letter the code page has and letters it lacks. Each record is one account.
TEST_F(ImportTest, QuotedFieldsAnywhereAndUnmarkedUtf8ReadAsTheWriterMeant) {
  std::string below;
  for (int i = 1; i <= 30; ++i)
    below += "Below,Item " + std::to_string(i) + ",p" + std::to_string(i) + ",plain\r\n";
  const struct {
    const char* what;
    std::string text;
    const char* group;
    int records;
    const char* notes;  // of the record with a line break
  } files[] = {
      {"the first record spans lines", "First,Mail,p1,\"first\r\nrecord\"\r\nFirst,Bank,p2,plain",
       "First", 2, "first\r\nrecord"},
      {"a quoted field on line 31",
       below + "Below,\"Mail, main\",p31,\"two\r\nlines\"\r\nBelow,Caf\xC3\xA9,p32,\xC5\x81\xC3\xB3"
               "d\xC5\xBA\r\n",
       "Below", 32, "two\r\nlines"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    const int groups = Number("select count(*) from Groups");
    const std::string path = folder_ / "writer.txt";
    std::ofstream(path, std::ios::binary) << f.text;
    int qualifier = -1;
    TModalScript script([&] {
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* w = dynamic_cast<TfrmImport*>(Screen->CustomForms(i)); w && w->Visible()) {
          qualifier = w->cboQualifier->ItemIndex();
          SendMessageA(w->cmdNext->Handle(), BM_CLICK, 0, 0);
          w->cboGroup->SetItemIndex(1);
          w->cboDesc->SetItemIndex(2);
          w->cboPassword->SetItemIndex(3);
          w->cboNotes->SetItemIndex(4);
          SendMessageA(w->cmdNext->Handle(), BM_CLICK, 0, 0);
          SendMessageA(w->cmdFinish->Handle(), BM_CLICK, 0, 0);
          return true;
        }
      return false;
    });
    ui_.Clear();
    ui_.Answer(TScriptedUIService::ukFile, 1, path.c_str());
    frmMain->mnuFileImportPasswordsClick(nullptr);
    Application->ProcessMessages();
    EXPECT_TRUE(script.Done());
    // The double quote guessed; every record read whole and accepted.
    EXPECT_EQ(qualifier, 1);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{std::to_string(f.records) + " rows imported!"}));
    EXPECT_EQ(Number("select count(*) from Groups"), groups + 1);
    EXPECT_EQ(AccountsOf(f.group), f.records);
    EXPECT_EQ(Count("select count(*) from Passwords where Notes = :n", f.notes), 1);
    EXPECT_EQ(Count("select count(*) from Passwords where Description = :n", "Caf\xE9"),
              f.records > 2 ? 1 : 0);
    EXPECT_EQ(Count("select count(*) from Passwords where Notes = :n",
                    "?\xF3"
                    "d?"),
              f.records > 2 ? 1 : 0);
  }
}

TEST_F(ImportTest, DatesAreStoredAsTheDatesTheCheckRead) {
  struct Case {
    const char* format;
    char separator;
    const char* text;
    int year, month, day;
  } cases[] = {{"dd.MM.yyyy", '.', "05.03.2024", 2024, 3, 5},
               {"M/d/yyyy", '/', "5/3/2024", 2024, 5, 3}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TFormatSettings settings;
    settings.ShortDateFormat = c.format;
    settings.DateSeparator = c.separator;
    TScopedFormatSettings scoped(settings);
    const std::string description = "Dated " + std::to_string(++n);
    Open("Dates," + description + "," + c.text + "," + c.text + "\r\n");
    ToFinish({{&TfrmImport::cboGroup, 1},
              {&TfrmImport::cboDesc, 2},
              {&TfrmImport::cboAssign, 3},
              {&TfrmImport::cboExpire, 4}});
    wizard_->cmdFinishClick(nullptr);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"1 rows imported!"}));
    Application->ProcessMessages();
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText("select AssignDate, ExpireDate from Passwords where Description = :d");
    q->ParamByName("d")->SetAsString(description.c_str());
    q->Open();
    ASSERT_FALSE(q->IsEmpty());
    for (int f = 0; f < 2; ++f) {
      TField* field = q->Fields()->Fields(f);
      EXPECT_TRUE(field->DataType() == ftDate || field->DataType() == ftDateTime)
          << FieldTypeName(field->DataType());
      EXPECT_EQ(field->AsDateTime(), EncodeDate(c.year, c.month, c.day));
    }
  }
}

// Files whose accounts each stand on their line, through File, Import: a
// password that begins with a double quote and a later one that ends with
// one, next to each other or far apart, comma- or tab-separated, and
// passwords of one quote. Every account comes in exactly, none joined; the
// finish page counts as many rows as lines.
TEST_F(ImportTest, AccountsOnTheirLinesComeInExactlyWhateverQuotesTheirPasswordsHold) {
  OpenFixture();
  using TAccounts = std::vector<std::pair<std::string, std::string>>;
  TAccounts apart = {{"anna", "\"x9!q"}};
  for (int i = 1; i <= 30; ++i)
    apart.push_back({"user" + std::to_string(i), "p" + std::to_string(i)});
  apart.push_back({"bob", "p4ss\""});
  const struct {
    const char* group;
    char delimiter;
    TAccounts accounts;
  } cases[] = {
      {"Commas", ',', {{"anna", "\"x9!q"}, {"bob", "p4ss\""}, {"dan", "w3b"}}},
      {"Tabs", '\t', {{"anna", "\"x9!q"}, {"bob", "p4ss\""}, {"dan", "w3b"}}},
      {"FarCommas", ',', apart},
      {"FarTabs", '\t', apart},
      {"Quotes", ',', {{"dan", "\""}, {"carl", "\""}, {"bob", "p4ss\""}, {"eve", "\"\"\""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    std::string text;
    for (const auto& [description, password] : c.accounts)
      text += std::string(c.group) + c.delimiter + description + c.delimiter + password + "\r\n";
    ui_.Clear();
    ImportByTheCommand(
        text,
        {{&TfrmImport::cboGroup, 1}, {&TfrmImport::cboDesc, 2}, {&TfrmImport::cboPassword, 3}});
    const std::string count = std::to_string(c.accounts.size());
    EXPECT_EQ(Boxes(), std::vector<std::string>{count + " rows imported!"});
    EXPECT_EQ(finish_.rows, count);
    EXPECT_EQ(finish_.lines, count);
    EXPECT_EQ(finish_.log, std::vector<std::string>{});
    EXPECT_EQ(PasswordsIn(c.group),
              (std::map<std::string, std::string>(c.accounts.begin(), c.accounts.end())));
  }
}

// The program's own text export, accounts with notes of several lines (CR
// LF, LF or CR alone, separators and quotes inside) and IDs and passwords
// with quotes at either end, comma-separated without a qualifier and
// tab-separated with the double quote: File, Import brings every account
// back into its group exactly (each is then there once more for every
// import). The finish page names the lines that make one account together.
// (Imported values are trimmed, so a note's own leading or trailing line
// break would not come back.)
TEST_F(ImportTest, TheProgramsOwnTextExportReadsBackExactly) {
  OpenFixture();
  const struct {
    const char* description;
    const char* id;
    const char* password;
    const char* notes;
  } changes[] = {
      {"Mail", "anna", "\"x9!q", "two\r\nlines"},
      {"Router", "\"", "p4ss\"", "three\r\nline\nnotes"},
      {"Intranet", "a, b", "\"\"", "a, b\r\n\"quoted\", c"},
      {"Online banking", "12345678", "b4nk", "cr\ronly"},
      {"Card", "4111", "c,4\"rd", "one line, plain"},
  };
  for (const auto& c : changes) {
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(
        "update Passwords set ID = :i, Password = :p, Notes = :n, ID2 = 'second', Email = "
        "'e@x.org', URL2 = 'w2' where Description = :d");
    q->ParamByName("i")->SetAsString(c.id);
    q->ParamByName("p")->SetAsString(c.password);
    q->ParamByName("n")->SetAsString(c.notes);
    q->ParamByName("d")->SetAsString(c.description);
    q->ExecSQL();
    ASSERT_EQ(q->RowsAffected(), 1) << c.description;
  }
  // Every account as group, description, IDs, password, addresses, mail and
  // notes, with how often it is there.
  auto accounts = [] {
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(
        "select g.Name, p.Description, p.ID, p.ID2, p.Password, p.URL, p.URL2, p.Email, p.Notes "
        "from Passwords p inner join Groups g on p.GroupID = g.GroupID");
    q->Open();
    std::map<std::vector<std::string>, int> all;
    for (; !q->Eof(); q->Next()) {
      std::vector<std::string> account;
      for (int i = 0; i < q->Fields()->Count(); ++i)
        account.push_back(q->Fields()->Fields(i)->AsString().c_str());
      ++all[account];
    }
    return all;
  };
  const auto before = accounts();
  ASSERT_EQ(before.size(), 5u);
  const struct {
    bool tab;
    int qualifier;  // of the export's list: 0 the double quote, 2 none
  } exports[] = {{false, 2}, {true, 0}};
  // Each import doubles the accounts the next export writes.
  int times = 1;
  for (const auto& e : exports) {
    SCOPED_TRACE(e.tab ? "tab" : "comma");
    const std::string path = folder_ / "exported.txt";
    {
      TControlRef<TfrmExportCx> w;
      w = Create<TfrmExportCx>(Application);
      w->Show();
      Application->ProcessMessages();
      w->imgTextClick(nullptr);
      (e.tab ? w->RBTab : w->RBComma)->SetChecked(true);
      w->cboQualifier->SetItemIndex(e.qualifier);
      w->cmdSelectAllFields->Click();
      for (int i = 0; i < w->LBFields->Items()->Count(); ++i) w->LBFields->SetChecked(i, true);
      w->cmdNext->Click();
      Application->ProcessMessages();
      w->cmdNext->Click();
      Application->ProcessMessages();
      w->txtPath->SetText(path.c_str());
      ui_.Clear();
      w->cmdFinish->Click();
      Application->ProcessMessages();
      ASSERT_EQ(Boxes(), std::vector<std::string>{"Accounts successfully exported!"});
      if (w) w->Free();
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ui_.Clear();
    // The export's columns: group, description, ID, ID 2, password, the two
    // dates, the web addresses, mail and notes.
    ImportByTheCommand(text, {{&TfrmImport::cboGroup, 1},
                              {&TfrmImport::cboDesc, 2},
                              {&TfrmImport::cboID, 3},
                              {&TfrmImport::cboID2, 4},
                              {&TfrmImport::cboPassword, 5},
                              {&TfrmImport::cboURL, 8},
                              {&TfrmImport::cboURL2, 9},
                              {&TfrmImport::cboEmail, 10},
                              {&TfrmImport::cboNotes, 11}});
    // The captions' line comes in as an account of its own.
    const std::string rows = std::to_string(5 * times + 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{rows + " rows imported!"});
    EXPECT_EQ(finish_.rows, rows);
    EXPECT_EQ(finish_.lines, std::to_string(10 * times + 1));
    EXPECT_EQ(finish_.read.size(), size_t(4 * times));
    for (const std::string& note : finish_.read)
      EXPECT_NE(note.find(": one record, a quoted value runs over them"), std::string::npos)
          << note;
    times *= 2;
    auto after = accounts();
    EXPECT_EQ(after.erase({"Group Name", "Password Description", "ID", "ID 2", "Password",
                           "Web Address", "Web Address 2", "Email", "Notes"}),
              1u);
    std::map<std::vector<std::string>, int> expected = before;
    for (auto& [account, count] : expected) count = times;
    EXPECT_EQ(after, expected);
    Exec(
        "delete from Passwords where GroupID in (select GroupID from Groups where Name = 'Group "
        "Name')");
    Exec("delete from Groups where Name = 'Group Name'");
  }
}

// Values longer than their columns are refused into the error log with
// their line and both lengths, never cut; values that fit exactly come in
// whole.
TEST_F(ImportTest, ValuesLongerThanTheirColumnsAreRefusedNotCut) {
  OpenFixture();
  const std::string fits(255, 'f'), web(300, 'w'), password(260, 'p'), group(60, 'g'),
      description(256, 'd');
  ImportByTheCommand("Shop,Fits," + fits + "," + fits + "\r\n" +        //
                         "Shop,Long web,p2," + web + "\r\n" +           //
                         "Shop,Long password," + password + ",w\r\n" +  //
                         group + ",Long group,p4,w\r\n" +               //
                         "Shop," + description + ",p5,w\r\n",
                     {{&TfrmImport::cboGroup, 1},
                      {&TfrmImport::cboDesc, 2},
                      {&TfrmImport::cboPassword, 3},
                      {&TfrmImport::cboURL, 4}});
  EXPECT_EQ(finish_.log,
            (std::vector<std::string>{
                "Row 2: value too long for Web Address 1 (300 characters, at most 255): " + web,
                "Row 3: value too long for Password (260 characters, at most 255): " + password,
                "Row 4: value too long for Group (60 characters, at most 50): " + group,
                "Row 5: value too long for Password Description (256 characters, at most 255): " +
                    description}));
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1], "1 rows successfully imported!");
  EXPECT_EQ(PasswordsIn("Shop"), (std::map<std::string, std::string>{{"Fits", fits}}));
  EXPECT_EQ(Count("select count(*) from Passwords where URL = :n", fits), 1);
  EXPECT_EQ(GroupsNamed(group.substr(0, 50)), 0);
  EXPECT_EQ(Count("select count(*) from Passwords where Description Like :n", "Long *"), 0);
}

TEST_F(ImportTest, TheCommandOpensTheWizardOnTheChosenFile) {
  // Cancelled: nothing opens.
  ui_.Answer(TScriptedUIService::ukFile, 0);
  frmMain->mnuFileImportPasswordsClick(nullptr);
  auto files = ui_.RequestsOf(TScriptedUIService::ukFile);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(frmMain->OpenDialogImport->Title(), "Import File");
  EXPECT_EQ(frmMain->OpenDialogImport->Filter(), "*.txt files (*.txt)|*.txt");
  EXPECT_EQ(frmMain->OpenDialogImport->InitialDir(), StoreState.ProgramDir);
  EXPECT_TRUE(frmMain->OpenDialogImport->Options().Contains(ofFileMustExist));
  EXPECT_TRUE(frmMain->mnuFileImportPasswords->OnClick);

  // A change of the current account not saved yet is kept.
  TQuery* accounts = DM->qryPasswords;
  accounts->Close();
  accounts->SQL()->SetText(
      GroupPasswordsSql(Number("select GroupID from Groups where Name = 'Home'")));
  accounts->Open();
  ASSERT_FALSE(accounts->IsEmpty());
  accounts->Edit();
  DM->qryPasswordsPassword->SetAsString("changed-before-import");
  const std::string path = folder_ / "chosen.txt";
  std::ofstream(path, std::ios::binary) << "a\tb\r\n";
  bool seen = false;
  TModalScript script([&] {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* w = dynamic_cast<TfrmImport*>(Screen->CustomForms(i)); w && w->Visible()) {
        seen = w->Caption() == "Import - Step 1" && w->RBTab->Checked() &&
               w->GridPreview->Cells(1, 1) == "b" && Screen->Cursor() == crDefault;
        w->cmdCancel->Click();
        return true;
      }
    return false;
  });
  ui_.Answer(TScriptedUIService::ukFile, 1, path.c_str());
  frmMain->mnuFileImportPasswordsClick(nullptr);
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(seen);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(Count("select count(*) from Passwords where Password = :n", "changed-before-import"),
            1);
}

}  // namespace import_test

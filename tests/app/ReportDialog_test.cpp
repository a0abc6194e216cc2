// The report dialog on the report fixture: the tree and its ticks, F3, the
// refusals of Next, the settings it reads and writes, Finish with the report
// and the browser launch, closing, and the main window's Reports command.
#include "ReportDialog.h"

#include "GroupCheckTree.h"
#include "KlTreeView.h"
#include "ModalScript.h"
#include "ReportFixture.h"
#include "Settings.h"
#include "TreeCheckClick.h"

namespace report_tests {

// The scripted service that also keeps the parameters of each shell request.
class TShellRecorder : public TScriptedUIService {
 public:
  // Stores the parameters before passing the call on, so Parameters_[i] belongs to the i-th shell
  // request the base class records.
  INT_PTR ShellExecuteFile(HWND Owner, const AnsiString& Operation, const AnsiString& File,
                           const AnsiString& Parameters, const AnsiString& Directory,
                           int ShowCmd) override {
    Parameters_.push_back(Parameters);
    return TScriptedUIService::ShellExecuteFile(Owner, Operation, File, Parameters, Directory,
                                                ShowCmd);
  }
  std::vector<std::string> Parameters_;
};

// Puts the recorder in place of the base fixture's UI service and a fixed answer in place of the
// browser lookup, so no test depends on the browser installed on the machine.
class ReportDialogTest : public ReportTest {
 protected:
  // The base fixture is set up first, so that the recorder set at the end replaces its service.
  // The lookup function is global state and is saved here for TearDown to put back.
  void SetUp() override {
    ReportTest::SetUp();
    savedFind_ = ReportFindExecutableFunction();
    ReportFindExecutableFunction() = [](const AnsiString&) {
      return AnsiString("C:\\Programs\\Browser\\browse.exe");
    };
    SetUIService(&shell_);
  }
  void TearDown() override {
    // Counts down because freeing a form takes it out of the Screen's list, which would shift the
    // forms still to be visited. Dialogs go before the service and the database behind them are
    // taken away.
    for (int i = Screen->CustomFormCount() - 1; i >= 0; --i)
      if (auto* form = dynamic_cast<TfrmReportHtml*>(Screen->CustomForms(i))) form->Free();
    SetUIService(&ui_);
    ReportFindExecutableFunction() = savedFind_;
    ReportTest::TearDown();
  }
  // The dialog shown, its tree expanded.
  TfrmReportHtml* ShowDialog() {
    TfrmReportHtml* d = Create<TfrmReportHtml>(Application);
    d->Show();
    TKlTreeItems* items = d->Tree->Items();
    // Expansion starts at the top-level items and is recursive, so nested groups such as Mail open
    // as well.
    for (int i = 0; i < items->GetCount(); ++i)
      if (!items->GetItem(i)->GetParent()) items->GetItem(i)->Expand(true);
    Application->ProcessMessages();
    return d;
  }
  // The fixture has an account with a null description; its empty text becomes '' so that it stays
  // visible in the joined lists.
  static std::string Name(TKlTreeItem* Item) {
    const std::string name = WideStringToString(Item->GetText());
    return name.empty() ? "''" : name;
  }
  // The items' names in tree order, each group's with its level marked.
  static std::string Order(TfrmReportHtml* D) {
    std::string r;
    TKlTreeItems* items = D->Tree->Items();
    for (int i = 0; i < items->GetCount(); ++i) {
      TKlTreeItem* item = items->GetItem(i);
      const TKlTreeItem* parent = item->GetParent();
      // A leading slash marks a top-level item and a trailing star an item with image 0, which is
      // a group. Internet with Mail and Webmail below it reads "/Internet* Mail* Webmail".
      r += (r.empty() ? "" : " ") + std::string(parent ? "" : "/") + Name(item) +
           (item->ImageIndex() == 0 ? "*" : "");
    }
    return r;
  }
  static std::string Ticked(TfrmReportHtml* D) {
    std::string r;
    TKlTreeItems* items = D->Tree->Items();
    for (int i = 0; i < items->GetCount(); ++i)
      if (items->GetItem(i)->GetChecked()) r += (r.empty() ? "" : " ") + Name(items->GetItem(i));
    return r;
  }
  // Returns the first item with that name, so names must be unique in the tree for a test to rely
  // on it. A missing name is reported as a failure and gives nullptr.
  static TKlTreeItem* Item(TfrmReportHtml* D, const char* Text) {
    TKlTreeItems* items = D->Tree->Items();
    for (int i = 0; i < items->GetCount(); ++i)
      if (Name(items->GetItem(i)) == Text) return items->GetItem(i);
    ADD_FAILURE() << "no item " << Text;
    return nullptr;
  }
  static void Press(TButton* Button) {
    Button->Click();
    Application->ProcessMessages();
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    // The service records shell launches in the same list; these are left out, so a test sees just
    // the messages, in order.
    for (const auto& r : shell_.Requests())
      if (r.Kind == TScriptedUIService::ukMessageBox || r.Kind == TScriptedUIService::ukMessageDlg)
        shown.push_back(r.Text);
    return shown;
  }
  static std::string IniValue(const char* Key) {
    char value[MAX_PATH] = {};
    GetPrivateProfileStringA("Report", Key, "<none>", value, sizeof value,
                             StoreState.IniFileName.c_str());
    return value;
  }
  // The quotes keep a folder path with spaces together as one argument of the browser.
  std::string QuotedReport() const { return "\"" + folder_.Path() + "\\Report\\report.htm\""; }

  TShellRecorder shell_;
  TFindExecutableFunction savedFind_ = nullptr;
};

TEST_F(ReportDialogTest, TheTreeHoldsGroupsByNameAndAccountsInDescendingOrder) {
  // Savings gets the number of the group Mail: Mail's account must still go
  // under the group, not under that account.
  Run("update Groups set GroupID = 900 where Name = 'Mail'");
  // Savings and the group Mail now share the number 900, so a lookup by number alone would find
  // two candidates for Webmail's parent.
  Run("update Passwords set PasswordID = 900 where Description = 'Savings'");
  const int mail = GroupId("Mail");
  ASSERT_EQ(mail, 900);
  ASSERT_EQ(AccountId("Savings"), mail);
  TfrmReportHtml* d = ShowDialog();
  EXPECT_EQ(d->Caption(), "Report Generator");
  // Bank comes before Internet although the fixture adds Internet first. Within a group the
  // subgroups come before the accounts, and the null description sorts last.
  EXPECT_EQ(Order(d), "/Bank* Savings Checking /Internet* Mail* Webmail Forum ''");
  EXPECT_EQ(Ticked(d), "Bank Savings Checking Internet Mail Webmail Forum ''");
  EXPECT_EQ(Item(d, "Webmail")->GetParent(), Item(d, "Mail"));
  EXPECT_EQ(d->Tree->BkColor(), clInfoBk);
  // Below the last row the tree shows its own background.
  TKlTreeView* view = d->Tree->View();
  DibSurface s(view->ClientWidth(), view->ClientHeight(), RGB(1, 2, 3));
  view->PaintPass(s.DC(), TRect(0, 0, view->ClientWidth(), view->ClientHeight()));
  EXPECT_EQ(s.At(view->ClientWidth() / 2, view->ClientHeight() - 4), RGBOf(clInfoBk));
  EXPECT_EQ(d->Tree->GetSelected(), Item(d, "Bank"));
  EXPECT_EQ(TreeItemId(Item(d, "Checking")), AccountId("Checking"));
  EXPECT_EQ(TreeItemId(Item(d, "Internet")), GroupId("Internet"));
}

TEST_F(ReportDialogTest, ADatabaseWithoutGroupsShowsAnEmptyTreeAndNextRefuses) {
  // Accounts are deleted before the groups they refer to through GroupID, the same order as in the
  // fixture's Fill.
  Run("delete from Passwords");
  Run("delete from Groups");
  TfrmReportHtml* d = ShowDialog();
  EXPECT_EQ(d->Tree->Items()->GetCount(), 0);
  Press(d->cmdNext);
  EXPECT_EQ(Shown(), std::vector<std::string>{"You have not selected any accounts to print!"});
  EXPECT_EQ(d->PC->ActivePage(), d->TSStart);
}

// The steps build on each other: each starts from the ticks the one before left. Unticking an
// account leaves its group ticked, as "Forum" shows, while unticking Mail takes Webmail with it.
TEST_F(ReportDialogTest, ClicksOnTheBoxesTickOneLevelUpAndTheWholeBranch) {
  struct Step {
    const char* Click;
    const char* Ticked;
  };
  TfrmReportHtml* d = ShowDialog();
  // Clears all ticks, so the steps start from a known state; kxButton3 at the end ticks everything
  // again.
  Press(d->kxButton4);
  EXPECT_EQ(Ticked(d), "");
  const Step steps[] = {
      // An account of an unticked group ticks the group, not the one above.
      {"Webmail", "Mail Webmail"},
      // A group takes its whole branch with it.
      {"Internet", "Internet Mail Webmail Forum ''"},
      {"Mail", "Internet Forum ''"},
      {"Forum", "Internet ''"},
      {"Internet", ""},
      {"Checking", "Bank Checking"},
  };
  for (const Step& s : steps) {
    ClickTreeCheckBox(d->Tree, Item(d, s.Click));
    EXPECT_EQ(Ticked(d), s.Ticked) << "after " << s.Click;
  }
  Press(d->kxButton3);
  EXPECT_EQ(Ticked(d), "Bank Savings Checking Internet Mail Webmail Forum ''");
}

TEST_F(ReportDialogTest, F3ExpandsAndCollapsesTheSelectedBranch) {
  TfrmReportHtml* d = ShowDialog();
  TKlTreeItem* internet = Item(d, "Internet");
  // The recursive collapse closes Mail too, so its expanded state after the first F3 proves that
  // the key works on the whole branch.
  internet->Collapse(true);
  d->Tree->SetSelected(internet);
  uint16_t key = VK_F3;
  d->Tree->OnKeyDown(d->Tree, key, TShiftState());
  EXPECT_TRUE(internet->GetExpanded());
  EXPECT_TRUE(Item(d, "Mail")->GetExpanded());
  d->Tree->OnKeyDown(d->Tree, key, TShiftState());
  EXPECT_FALSE(internet->GetExpanded());
  EXPECT_FALSE(Item(d, "Mail")->GetExpanded());
}

TEST_F(ReportDialogTest, NextRefusesWithoutAccountsOrFieldsAndOnlyNotesPasses) {
  TfrmReportHtml* d = ShowDialog();
  // Groups ticked, every account unticked.
  TKlTreeItems* items = d->Tree->Items();
  // Image 0 marks a group, so this unticks just the accounts. The groups keep their ticks, which
  // shows that ticked groups alone do not satisfy Next.
  for (int i = 0; i < items->GetCount(); ++i)
    if (items->GetItem(i)->ImageIndex() != 0) items->GetItem(i)->SetChecked(false);
  Press(d->cmdNext);
  Item(d, "Forum")->SetChecked(true);
  // Clears the field list; with Forum ticked the accounts no longer stop Next, and the second
  // refusal is about the fields.
  Press(d->kxButton2);
  Press(d->cmdNext);
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"You have not selected any accounts to print!",
                                      "Please select at least one field to appear on the report"}));
  EXPECT_EQ(d->PC->ActivePage(), d->TSStart);
  // Entry 9, the last in the list, is Notes. It counts as a chosen field for Next but has no place
  // in ReportFieldFlags, which is why those flags are all false below.
  d->LBFields->SetChecked(9, true);
  Press(d->cmdNext);
  EXPECT_EQ(d->PC->ActivePage(), d->TSReport);
  EXPECT_EQ(d->Input().SelectedAccountIds, std::to_string(AccountId("Forum")));
  // Bank and Mail are still ticked but have no ticked account, so they get no entry in the map;
  // Internet's entry holds Forum's number.
  EXPECT_EQ(d->Input().GroupAccountIds,
            (std::map<int, AnsiString>{{GroupId("Internet"), IntToStr(AccountId("Forum"))}}));
  for (bool flag : d->Input().ReportFieldFlags) EXPECT_FALSE(flag);
  // On the report page Back and Finish are open and Next is shut; going back reverses all three.
  EXPECT_TRUE(d->cmdBack->Enabled());
  EXPECT_FALSE(d->cmdNext->Enabled());
  EXPECT_TRUE(d->cmdFinish->Enabled());
  Press(d->cmdBack);
  EXPECT_EQ(d->PC->ActivePage(), d->TSStart);
  EXPECT_FALSE(d->cmdBack->Enabled());
  EXPECT_TRUE(d->cmdNext->Enabled());
  EXPECT_FALSE(d->cmdFinish->Enabled());
}

TEST_F(ReportDialogTest, SettingsOutOfRangeGiveTheDefaultsAndTheStyleShowsItsPicture) {
  // The settings must be written before the dialog is made, because it takes its state from them.
  // Size 7 and browser -1 lie outside the lists and fall back, while type 0 is valid and means the
  // column layout.
  WritePrivateProfileStringA("Report", "size", "7", StoreState.IniFileName.c_str());
  WritePrivateProfileStringA("Report", "browser", "-1", StoreState.IniFileName.c_str());
  WritePrivateProfileStringA("Report", "type", "0", StoreState.IniFileName.c_str());
  WritePrivateProfileStringA("Report", "title", "Mine", StoreState.IniFileName.c_str());
  TfrmReportHtml* d = ShowDialog();
  EXPECT_EQ(d->cboSize->Text(), "x-small");
  EXPECT_EQ(d->cboBrowser->Text(), "Default");
  EXPECT_EQ(d->TxtTitle->Text(), "Mine");
  EXPECT_TRUE(d->RBColumn->Checked());
  EXPECT_FALSE(d->ImageTab->Visible());
  EXPECT_TRUE(d->ImageCol->Visible());
  // The field defaults: Description, ID, Password, the dates, Web Address, Email.
  const bool defaults[] = {true, true, false, true, true, true, true, false, true, false};
  // The entries that start unticked are 2, 7 and 9: the second ID, the second web address and the
  // notes.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(d->LBFields->Checked(i), defaults[i]) << i;
  // The button message takes the way of a user's click, so the code that swaps the two pictures
  // runs as it would in use.
  SendMessageA(d->rbTabular->Handle(), BM_CLICK, 0, 0);
  Application->ProcessMessages();
  EXPECT_TRUE(d->rbTabular->Checked());
  EXPECT_TRUE(d->ImageTab->Visible());
  EXPECT_FALSE(d->ImageCol->Visible());
}

// Presses Finish twice in one dialog, with another title and layout the second time. The old title
// must be gone, so the file is replaced and not added to.
TEST_F(ReportDialogTest, FinishWritesTheReportAndStartsTheBrowserEachTime) {
  TfrmReportHtml* d = ShowDialog();
  Press(d->cmdNext);
  d->TxtTitle->SetText("First");
  Press(d->cmdFinish);
  EXPECT_NE(Report().find("<b>First</b>"), std::string::npos);
  // Tabular, in tree order: Bank, then Internet, then Internet - Mail.
  const std::string first = Report();
  // The closing tag in the search text matters: ">Internet</b>" cannot match the heading "Internet
  // - Mail", which goes on after the name.
  EXPECT_LT(first.find(">Bank</b>"), first.find(">Internet</b>"));
  EXPECT_LT(first.find(">Internet</b>"), first.find(">Internet - Mail</b>"));
  d->TxtTitle->SetText("Second");
  d->RBColumn->SetChecked(true);
  Press(d->cmdFinish);
  EXPECT_EQ(Report().find("<b>First</b>"), std::string::npos);
  EXPECT_NE(Report().find("<b>Second</b>"), std::string::npos);
  EXPECT_NE(Report().find("marginheight=\"0\">"), std::string::npos);
  const auto launches = shell_.RequestsOf(TScriptedUIService::ukShell);
  ASSERT_EQ(launches.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // The lookup answers with a full path, yet the launch carries just the file name. The report
    // goes along as the quoted parameter.
    EXPECT_EQ(launches[i].Text, "browse.exe");
    EXPECT_EQ(launches[i].Caption, "");
    EXPECT_EQ(launches[i].Flags, unsigned(SW_SHOW));
    EXPECT_EQ(shell_.Parameters_[i], QuotedReport());
  }
  EXPECT_TRUE(d->Visible());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(ReportDialogTest, AWriteErrorReachesFinishsCallerWithoutABrowser) {
  TfrmReportHtml* d = ShowDialog();
  Press(d->cmdNext);
  // A plain file takes the name of the report folder, so the folder cannot be made and writing the
  // report fails.
  HANDLE h =
      CreateFileA((folder_ / "report").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  CloseHandle(h);
  EXPECT_THROW(d->cmdFinishClick(d->cmdFinish), EInOutError);
  // The cursor has to be back to normal even though the handler was left by an exception.
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_TRUE(shell_.RequestsOf(TScriptedUIService::ukShell).empty());
}

// Calls OpenReportInBrowser directly, without a dialog. Choice 0 uses the program found for the
// report, while 1 to 3 name a browser. A failed browser falls back to opening the report file
// itself, and if that fails too, a message shows its path.
TEST_F(ReportDialogTest, TheBrowserChoiceAndItsFallbacks) {
  struct Case {
    int Browser;
    const char* Found;         // what FindExecutable answers
    std::vector<int> Answers;  // the shell's answers, in order
    std::vector<std::string> Files;
    bool PathShown;
  };
  const std::string report = folder_.Path() + "\\Report\\report.htm";
  const Case cases[] = {
      {0, "C:\\B\\browse.exe", {}, {"browse.exe"}, false},
      {1, "", {}, {"iexplore"}, false},
      {2, "", {}, {"opera"}, false},
      {3, "", {}, {"netscape"}, false},
      // No program for ".htm": the shell's default for the file.
      {0, "", {}, {report}, false},
      // The browser cannot be started: the default; that failing too, the path.
      {2, "", {2, 31}, {"opera", report}, true},
      {0, "", {31}, {report}, true},
  };
  // Static, so that the lambda can read it without a capture while each case changes the answer.
  static AnsiString found;
  ReportFindExecutableFunction() = [](const AnsiString&) { return found; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Browser);
    shell_.Clear();
    // The recorder's own list has to be emptied separately, or front() below would give the
    // parameters of an earlier case.
    shell_.Parameters_.clear();
    found = c.Found;
    for (int answer : c.Answers) shell_.Answer(TScriptedUIService::ukShell, answer);
    OpenReportInBrowser(c.Browser);
    std::vector<std::string> files;
    for (const auto& r : shell_.RequestsOf(TScriptedUIService::ukShell)) {
      files.push_back(r.Text);
      EXPECT_EQ(r.Flags, unsigned(SW_SHOW));
    }
    EXPECT_EQ(files, c.Files);
    // When the report is opened as a file of its own there is no browser to hand it to, so the
    // quoted parameter is checked just for named programs.
    if (files.front() != report) {
      EXPECT_EQ(shell_.Parameters_.front(), QuotedReport());
    }
    EXPECT_EQ(Shown(), c.PathShown ? std::vector<std::string>{report} : std::vector<std::string>{});
  }
}

// The round that keeps the report runs first and the one that deletes it second, so the settings
// read at the end are those of the second dialog.
TEST_F(ReportDialogTest, ClosingDeletesTheReportOnlyWhenAskedAndWritesEveryKey) {
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    TfrmReportHtml* d = ShowDialog();
    Press(d->cmdNext);
    Press(d->cmdFinish);
    ASSERT_FALSE(Report().empty());
    d->chkDelete->SetChecked(remove);
    d->TxtTitle->SetText("Kept title");
    d->RBColumn->SetChecked(true);
    d->cboSize->SetItemIndex(4);
    d->cboBrowser->SetItemIndex(2);
    d->chkGroup->SetChecked(true);
    Press(d->cmdCancel);
    Application->ProcessMessages();
    // A missing file reads as empty text, so the report must be empty exactly when deletion was
    // ticked. The check above made sure it had been written.
    EXPECT_EQ(Report().empty(), remove);
  }
  // "type" 0 is the column layout, and "size" and "browser" hold the list positions set above. The
  // field keys show the defaults, as no field was changed, and "delete" is 1 from the second
  // round.
  const std::pair<const char*, const char*> keys[] = {
      {"title", "Kept title"}, {"type", "0"},        {"size", "4"},     {"browser", "2"},
      {"FieldDesc", "1"},      {"FieldID", "1"},     {"FieldID2", "0"}, {"FieldPassword", "1"},
      {"FieldAssign", "1"},    {"FieldExpire", "1"}, {"Fieldweb", "1"}, {"Fieldweb2", "0"},
      {"FieldEmail", "1"},     {"FieldNotes", "0"},  {"date", "1"},     {"colors", "1"},
      {"delete", "1"},         {"printgroup", "1"},
  };
  for (const auto& [key, value] : keys) EXPECT_EQ(IniValue(key), value) << key;
}

TEST_F(ReportDialogTest, EscClosesTheDialog) {
  TfrmReportHtml* d = ShowDialog();
  uint16_t key = VK_ESCAPE;
  d->FormKeyDown(d, key, TShiftState());
  // The form goes away while messages are processed; looking through the Screen's forms before
  // that could still find it.
  Application->ProcessMessages();
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    EXPECT_EQ(dynamic_cast<TfrmReportHtml*>(Screen->CustomForms(i)), nullptr);
  // Esc writes the settings as well: "type" 1 is the tabular layout the dialog starts with.
  EXPECT_EQ(IniValue("type"), "1");
}

TEST_F(ReportDialogTest, TheReportsCommandNeedsAnAccount) {
  ASSERT_TRUE(bool(frmMain->mnuGroupsReports->OnClick));
  ASSERT_TRUE(bool(frmMain->TBReport->OnClick));
  std::string caption;
  // The script has to be in place before the command runs, since the modal dialog holds up the
  // click until it is closed. It returns false until the dialog is among the forms, then reads the
  // caption while the form still exists and closes it.
  TModalScript script([&] {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* d = dynamic_cast<TfrmReportHtml*>(Screen->CustomForms(i))) {
        caption = d->Caption();
        d->Close();
        return true;
      }
    return false;
  });
  frmMain->mnuGroupsReports->OnClick(frmMain->mnuGroupsReports);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(caption, "Report Generator");
  EXPECT_TRUE(Shown().empty());

  // With no accounts left the command answers with a message instead of opening the dialog, so no
  // second script is needed.
  Run("delete from Passwords");
  frmMain->mnuGroupsReports->OnClick(frmMain->mnuGroupsReports);
  EXPECT_EQ(Shown(), std::vector<std::string>{"No account Information to print!"});
}

}  // namespace report_tests

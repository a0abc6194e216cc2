// The set-focus timer's work after a log-in, the expiry warning's query and
// list, and the set-expiry box.
#include "PostLogIn.h"

#include <cmath>
#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "DBTables.h"
#include "DateUtils.h"
#include "DibSurface.h"
#include "Expired.h"
#include "FormatSettings.h"
#include "ModalScript.h"
#include "SetExpire.h"
#include "Settings.h"
#include "StoreHelpers.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableRowViewInfo.h"

namespace {

// Drives the set-focus timer's handler against a fixture database and an ini file that the tests
// rewrite, then looks at the focused group, the open queries, the expiry list and the set-expiry
// box. Most of the control runs through the timer's tag: a test sets a marker, lets the handler
// run, and expects the tag back at kSetFocusNothing with the timer off. The update wizard is
// replaced by a function that counts in this global. The count is set to zero before each test and
// before each case that checks it.
int updateWizardCalls = 0;

// Shared ground for the tests here and the two fixtures derived below. The helpers that read or
// write accounts need the fixture database open, so a test calls OpenFixture or OpenShown first.
class PostLogInTest : public AppWindowTest {
 protected:
  // The wizard hook is one value for the whole process. It is saved before the counting function
  // replaces it, and TearDown puts it back, or later tests would go on counting here instead of
  // reaching the real one.
  void SetUp() override {
    AppWindowTest::SetUp();
    savedWizard_ = ShowUpdateWizardFunction();
    updateWizardCalls = 0;
    ShowUpdateWizardFunction() = [] { ++updateWizardCalls; };
  }
  void TearDown() override {
    ShowUpdateWizardFunction() = savedWizard_;
    AppWindowTest::TearDown();
  }
  // For tests that move the focus or work in the tree: the window has to be on the screen, and its
  // first messages handled, before a control can take the focus.
  void OpenShown() {
    OpenFixture();
    frmMain->Show();
    Application->ProcessMessages();
  }
  // CREATE_ALWAYS empties the file, so a key that Text leaves out is truly absent and the code
  // under test falls back to its default. Nothing carries over from the case before.
  void PutIni(const std::string& Text) {
    HANDLE h = CreateFileA(StoreState.IniFileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           0, nullptr);
    DWORD put = 0;
    WriteFile(h, Text.data(), DWORD(Text.size()), &put, nullptr);
    CloseHandle(h);
  }
  std::string IniValue(const char* Section, const char* Key) const {
    char value[64] = {};
    GetPrivateProfileStringA(Section, Key, "<none>", value, sizeof value,
                             StoreState.IniFileName.c_str());
    return value;
  }
  // An account of Home expiring at Expires (none: NullDate).
  static int AddAccount(const char* Description, TDateTime Expires) {
    // With -700000 the ExpireDate column is left out of the insert and stays null, rather than
    // holding a very early date that would count as expired. The new id is looked up by
    // Description, so that text has to be unique in the table.
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    const bool never = Expires == -700000;
    q->SQL()->SetText(never ? "insert into Passwords (GroupID, Description) values (1, :d)"
                            : "insert into Passwords (GroupID, Description, ExpireDate) values "
                              "(1, :d, :e)");
    q->ParamByName("d")->SetAsString(Description);
    if (!never) q->ParamByName("e")->SetAsDateTime(Expires);
    q->ExecSQL();
    return Number(std::string("select PasswordID from Passwords where Description = '") +
                  Description + "'");
  }
  // Walks the warning query from its first record, so the names come in the query's own order and
  // the tests can check sorting along with content. The query must already be open, and its cursor
  // is left at the end.
  static std::vector<std::string> WarnedAccounts() {
    std::vector<std::string> names;
    TQuery* q = DM->qryExpireWarn;
    for (q->First(); !q->Eof(); q->Next())
      names.push_back(q->FieldByName("Description")->AsString().c_str());
    return names;
  }
  // Runs the post-log-in work; Box answers the expiry list when it opens
  // (and says whether it did).
  bool RunPostLogIn(std::function<void(TfrmExpired*)> Box = {}) {
    // Calls the timer's handler directly instead of waiting for a tick. The script looks for the
    // expiry list while the handler runs, and closing the list lets the handler go on and return.
    // If no list opens, the script finds nothing and the result is false.
    bool opened = false;
    TModalScript script([&] {
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TfrmExpired*>(Screen->CustomForms(i))) {
          // The form is listed by Screen before it is shown. Returning false here leaves the
          // script waiting, so that Box gets a list that is already up.
          if (!box->Visible()) return false;
          opened = true;
          if (Box) Box(box);
          box->Close();
          return true;
        }
      return false;
    });
    frmMain->TimerSetFocus->SetTag(kSetFocusPostLogIn);
    frmMain->TimerSetFocusTimer(frmMain->TimerSetFocus);
    EXPECT_EQ(frmMain->TimerSetFocus->Tag(), kSetFocusNothing);
    EXPECT_FALSE(frmMain->TimerSetFocus->Enabled());
    return opened;
  }

  // The hook as SetUp found it, held until TearDown restores it.
  TShowUpdateWizardFunction savedWizard_ = nullptr;
};

// File, Close right after a log-in: the work after it finds no database and
// does nothing (it would locate a group in the closed query).
TEST_F(PostLogInTest, ATickAfterTheDatabaseClosedDoesNothing) {
  OpenShown();
  frmMain->TimerSetFocus->SetTag(kSetFocusPostLogIn);
  frmMain->TimerSetFocus->SetEnabled(true);
  // Closing comes while the marker is set and the timer is running, which is the state a log-in
  // leaves. The handler is then called by hand, so the result does not hang on whether a tick
  // arrives.
  frmMain->mnuFileCloseDatabaseClick(frmMain);
  ASSERT_FALSE(DM->DB->Connected());
  frmMain->TimerSetFocusTimer(frmMain->TimerSetFocus);
  Application->ProcessMessages();
  // The streamed Boxes()[0] is evaluated only when the expectation fails, so an empty list is not
  // indexed.
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_EQ(frmMain->TimerSetFocus->Tag(), kSetFocusNothing);
}

// The interval is pasted into the text as a number. The comparison has no lower bound, which is
// why accounts long expired are listed too, and a null ExpireDate fails it, which keeps out
// accounts without an expiry.
TEST_F(PostLogInTest, TheExpiryStatementAsSent) {
  EXPECT_EQ(ExpireWarningSql(7),
            "SELECT Groups.GroupID, Groups.Name, Passwords.PasswordID, Passwords.Description, "
            "Passwords.ExpireDate FROM Groups INNER JOIN Passwords ON Groups.GroupID = "
            "Passwords.GroupID WHERE (((Passwords.ExpireDate)<=Now()+ 7))ORDER BY "
            "Passwords.ExpireDate asc, Groups.Name,Passwords.Description");
}

TEST_F(PostLogInTest, TheWarningListsWhatExpiresWithinTheIntervalOrHasExpired) {
  OpenFixture();
  const TDateTime today = Date();
  // The limit is the present moment plus 7 days. Midnight of today + 7 is at or before it at
  // whatever hour the test runs, while midnight of today + 8 is still after it, even at 23:59.
  AddAccount("In seven days", today + 7);
  AddAccount("In eight days", today + 8);
  AddAccount("Yesterday", today - 1);
  AddAccount("Never", -700000);
  OpenExpireWarningQuery(7);
  EXPECT_EQ(WarnedAccounts(), (std::vector<std::string>{"Yesterday", "In seven days"}));
}

TEST_F(PostLogInTest, ExpiryDatesAreOrderedAsDatesWhateverTheSystemsDateFormat) {
  OpenFixture();
  // Sorted as text these would go wrong in both formats: "12/31/2025" falls between "1/31/2026"
  // and "2/1/2026", and "01.02.2026" comes before "31.01.2026" with "31.12.2025" last.
  AddAccount("Feb 1", EncodeDate(2026, 2, 1));
  AddAccount("Dec 31", EncodeDate(2025, 12, 31));
  AddAccount("Jan 31", EncodeDate(2026, 1, 31));
  AddAccount("Jan 1", EncodeDate(2026, 1, 1));
  for (const char* format : {"M/d/yyyy", "dd.MM.yyyy"}) {
    TFormatSettings settings;
    settings.ShortDateFormat = format;
    // The second character tells the formats apart: "/" in "M/d/yyyy", "d" in "dd.MM.yyyy", which
    // then gets the dot.
    settings.DateSeparator = format[1] == '/' ? '/' : '.';
    TScopedFormatSettings scoped(settings);
    OpenExpireWarningQuery(7);
    EXPECT_EQ(WarnedAccounts(), (std::vector<std::string>{"Dec 31", "Jan 1", "Jan 31", "Feb 1"}))
        << format;
  }
}

TEST_F(PostLogInTest, TheUpdateCheckIsDueAfterItsInterval) {
  const TDateTime today = EncodeDate(2026, 3, 1);
  struct Case {
    int daysAgo, interval;
    bool due;
  } cases[] = {{30, 30, true}, {29, 30, false}, {400, 0, false}, {31, 30, true}, {5, -1, false}};
  // The times of day make the gap 0.8 of a day longer than daysAgo. At 29 days it is 29.8, which
  // must not be rounded up to 30. An interval of 0 or below turns the check off, even after 400
  // days.
  for (const Case& c : cases)
    EXPECT_EQ(UpdateCheckDue(today + 0.9, today - c.daysAgo + 0.1, c.interval), c.due)
        << c.daysAgo << " " << c.interval;
}

TEST_F(PostLogInTest, TheLastGroupAndAccountComeBackAsStored) {
  OpenShown();
  const int bank = Number("select GroupID from Groups where Name = 'Bank'");
  const int work = Number("select GroupID from Groups where Name = 'Work'");
  const int card = Number("select PasswordID from Passwords where Description = 'Card'");
  for (bool expanded : {true, false}) {
    // showwarning=0 keeps the expiry list from opening, so only the return to the group is at
    // work. Both values of lastnodestate are tried on the same group, so the second round must
    // also collapse what the first one expanded.
    PutIni("[Options]\r\nlastnode=" + std::to_string(work) + "\r\nlastnodestate=" +
           (expanded ? "1" : "0") + "\r\nlastgridrow=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n");
    RunPostLogIn();
    ASSERT_NE(frmMain->Treekx->FocusedNode(), nullptr);
    EXPECT_EQ(DM->qryGroupsGroupID->AsInteger(), work);
    EXPECT_TRUE(frmMain->Treekx->FocusedNode()->Selected());
    EXPECT_EQ(frmMain->Treekx->FocusedNode()->Expanded(), expanded);
  }
  PutIni("[Options]\r\nlastnode=" + std::to_string(bank) +
         "\r\nlastgridrow=" + std::to_string(card) + "\r\n[ExpireOptions]\r\nshowwarning=0\r\n");
  // The group's accounts are loaded once, not again for each move of the tree.
  struct TOpenCounter : TObject {
    void Opened(TDataSet*) { ++opens; }
    int opens = 0;
  } counter;
  // The event points at a local object, so it is cleared right after the run, before counter goes
  // out of scope.
  DM->qryPasswords->AfterOpen = TDataSetNotifyEvent(&counter, &TOpenCounter::Opened);
  RunPostLogIn();
  DM->qryPasswords->AfterOpen = nullptr;
  EXPECT_EQ(counter.opens, 1);
  EXPECT_EQ(DM->qryGroupsGroupID->AsInteger(), bank);
  EXPECT_EQ(DM->qryPasswords->FieldByName("PasswordID")->AsInteger(), card);
  EXPECT_EQ(Screen->ActiveControl(), frmMain->txtFind);
}

// The user acts between the log-in and the tick of its work (input waiting
// in the queue comes before a timer's tick): a click on Home in the tree, or
// a quick find typed into the search box that finds Intranet of Work. The
// tick leaves the window on the user's choice instead of going back to the
// last group, Bank; the warning still comes; Groups, Delete then asks for the
// chosen group and takes it.
class PostLogInInputTest : public PostLogInTest {
 protected:
  // Act runs with the timer armed but before messages are pumped, so what it posts is already
  // queued when the tick falls due. The script has to be in place before the pump, because the
  // expiry list opens from inside the tick.
  void ActBeforeTheTick(const std::function<void()>& Act, const char* Chosen) {
    OpenShown();
    AddAccount("Soon", Date() + 2);
    const int bank = Number("select GroupID from Groups where Name = 'Bank'");
    PutIni("[Options]\r\nlastnode=" + std::to_string(bank) +
           "\r\nlastgridrow=0\r\n[ExpireOptions]\r\nshowwarning=1\r\n");
    bool warned = false;
    TModalScript script([&] {
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TfrmExpired*>(Screen->CustomForms(i)))
          if (box->Visible()) {
            warned = true;
            box->Close();
            return true;
          }
      return false;
    });
    // As the log-in's OK leaves it.
    frmMain->TimerSetFocus->SetTag(kSetFocusPostLogIn);
    frmMain->TimerSetFocus->SetEnabled(true);
    Act();
    ASSERT_TRUE(PumpUntil([] { return !frmMain->TimerSetFocus->Enabled(); }));
    Application->ProcessMessages();
    EXPECT_TRUE(warned);
    EXPECT_EQ(frmMain->TimerSetFocus->Tag(), kSetFocusNothing);
    kt::TktDBTreeList* tree = frmMain->Treekx;
    EXPECT_EQ(DM->qryGroupsName->AsString(), Chosen);
    ASSERT_NE(tree->FocusedNode(), nullptr);
    EXPECT_EQ(tree->FocusedNode()->Strings(0), Chosen);
    // The tree holds its focused node and its selection separately, so both are checked. A
    // selection left on the last group would not show in the focus alone.
    ASSERT_EQ(tree->GetSelectedCount(), 1);
    EXPECT_EQ(tree->GetSelectedItem(0), tree->FocusedNode());
    // Clearing drops requests recorded earlier, so that exactly one question can be expected
    // below. The answer has to be queued before the click, which asks at once.
    ui_.Clear();
    ui_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
    frmMain->mnuGroupsDelete->Click();
    const auto asked = ui_.RequestsOf(TScriptedUIService::ukMessageDlg);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, "Are you sure you want to delete the group \"" + AnsiString(Chosen) +
                                 "\"?\r\nAll passwords in this group, as well as sub-groups and "
                                 "passwords will also be deleted!");
    EXPECT_EQ(Number(std::string("select count(*) from Groups where Name = '") + Chosen + "'"), 0);
    // The fixture has three groups. Deleting Home takes only itself and leaves 2, while deleting
    // Work takes a sub-group along and leaves 1. Wrapping the literal in std::string makes this a
    // comparison of text, not of pointers.
    EXPECT_EQ(Number("select count(*) from Groups"), Chosen == std::string("Home") ? 2 : 1);
  }
};

TEST_F(PostLogInInputTest, AQuickFind) {
  ActBeforeTheTick(
      [] {
        // The characters, then Enter's key, whose character the loop makes.
        HWND find = frmMain->txtFind->Handle();
        for (char c : std::string("intranet")) PostMessageA(find, WM_CHAR, WPARAM(c), 1);
        PostMessageA(find, WM_KEYDOWN, VK_RETURN, 1);
        // The value carries a repeat count of 1 with the two top bits set, as Windows reports a
        // key that was down and is now released.
        PostMessageA(find, WM_KEYUP, VK_RETURN, 0xC0000001);
      },
      "Work");
}

TEST_F(PostLogInTest, TheWarningAndTheUpdateCheckFollowTheirSettingsNotTheLastGroup) {
  OpenShown();
  AddAccount("Tomorrow", Date() + 1);
  // A last check exactly 30 days back with an interval of 30 is just due. The "not due" case below
  // uses 29 days for the other side of that limit.
  const std::string due = "[Updates]\r\ncheckupdate=1\r\nupdate=30\r\nlastcheck=" +
                          std::string(DateToStr(Date() - 30).c_str()) + "\r\n";
  struct Case {
    const char* name;
    std::string ini;
    bool warning, wizard;
  } cases[] = {
      {"lastnode 0", "[Options]\r\nlastnode=0\r\n" + due, true, true},
      {"remembered", "[Options]\r\nlastnode=1\r\n" + due, true, true},
      {"to the tray", "[Options]\r\nlastnode=0\r\nmintosystray=1\r\n" + due, false, false},
      {"no warning", "[ExpireOptions]\r\nshowwarning=0\r\n" + due, false, true},
      {"not due",
       "[Updates]\r\ncheckupdate=1\r\nupdate=30\r\nlastcheck=" +
           std::string(DateToStr(Date() - 29).c_str()) + "\r\n",
       true, false},
      {"no automatic check",
       "[Updates]\r\ncheckupdate=1\r\nupdate=0\r\nlastcheck=" +
           std::string(DateToStr(Date() - 300).c_str()) + "\r\n",
       true, false},
      {"check off",
       "[Updates]\r\ncheckupdate=0\r\nupdate=30\r\nlastcheck=" +
           std::string(DateToStr(Date() - 300).c_str()) + "\r\n",
       true, false},
  };
  for (const Case& c : cases) {
    PutIni(c.ini);
    updateWizardCalls = 0;
    EXPECT_EQ(RunPostLogIn(), c.warning) << c.name;
    EXPECT_EQ(updateWizardCalls, c.wizard ? 1 : 0) << c.name;
    // The query must be closed after each run, whether the list was shown, was switched off or was
    // held back.
    EXPECT_FALSE(DM->qryExpireWarn->Active()) << c.name;
  }
}

TEST_F(PostLogInTest, NothingExpiringOpensNoWarning) {
  OpenShown();
  // The warning is on by default and no account with an expiry is added, so it is the empty result
  // alone that keeps the list away.
  PutIni("[ExpireOptions]\r\ninterval=7\r\n");
  EXPECT_FALSE(RunPostLogIn());
}

TEST_F(PostLogInTest, MarkerTwoFocusesTheAccountsGridTenMillisecondsLater) {
  OpenShown();
  // A hidden control cannot take the focus, so the grid is shown first. The focus then starts in
  // the search box, to prove that the tick is what moves it.
  frmMain->GridkxAll->SetVisible(true);
  frmMain->txtFind->SetFocus();
  frmMain->TimerSetFocus->SetTag(kSetFocusAccountsGrid);
  frmMain->TimerSetFocus->SetEnabled(true);
  // A box takes the focus meanwhile.
  ShowInfo("Deleted");
  EXPECT_TRUE(PumpUntil([] { return !frmMain->TimerSetFocus->Enabled(); }));
  // The grid may hand the focus to a child window of its own, so either counts as focused.
  EXPECT_TRUE(frmMain->GridkxAll->Focused() || IsChild(frmMain->GridkxAll->Handle(), GetFocus()));
  EXPECT_EQ(frmMain->TimerSetFocus->Tag(), kSetFocusNothing);
  EXPECT_FALSE(frmMain->TimerSetFocus->Enabled());
}

// ---------------------------------------------------------------------------
// The expiry list

class ExpiredBoxTest : public PostLogInTest {
 protected:
  // The query is opened before the box because the box lists its records. Show, not a modal call,
  // returns at once, so the test can work on the open box.
  TfrmExpired* ShowBox() {
    OpenExpireWarningQuery(7);
    TfrmExpired* box = Create<TfrmExpired>(Application);
    box->Show();
    Application->ProcessMessages();
    return box;
  }
};

TEST_F(ExpiredBoxTest, APastDateIsDrawnMaroonAndBoldOthersInTheViewsStyle) {
  OpenFixture();
  // 0.01 of a day is 14.4 minutes, so this account has usually expired earlier today. A comparison
  // of days alone would not mark it.
  AddAccount("Past", Now() - 0.01);
  AddAccount("Future", Date() + 3);
  TfrmExpired* box = ShowBox();
  ASSERT_EQ(box->tvWarn->DataController()->GetRecordCount(), 2);
  EXPECT_EQ(box->Caption(), " Expiring Accounts");
  TkxGrid* grid = box->GridWarn;
  DibSurface s(grid->Width(), grid->Height());
  grid->PaintTo(s.DC(), 0, 0);
  auto rows = static_cast<TkxCustomGridTableViewInfo*>(box->tvWarn->ViewInfo())->RecordsViewInfo();
  ASSERT_GE(rows->ItemCount(), 2);
  auto count = [&](const TRect& R, COLORREF C) {
    int n = 0;
    for (int x = R.Left; x < R.Right; ++x)
      for (int y = R.Top; y < R.Bottom; ++y) n += s.At(x, y) == C;
    return n;
  };
  // A COLORREF keeps red in its lowest byte, so this is the same value as the TColor(128) expected
  // from the handler further down.
  const COLORREF maroon = RGB(128, 0, 0);
  EXPECT_GT(count(rows->Items(0)->Bounds, maroon), 0) << "the expired row";
  EXPECT_EQ(count(rows->Items(1)->Bounds, maroon), 0) << "the row still to come";
  EXPECT_GT(count(rows->Items(1)->Bounds, RGB(0, 0, 0)), 0);
  // Bold, through the handler itself.
  TkxCanvas canvas(&s.canvas);
  auto* row = rows->Items(0);
  for (int i = 0; i < box->tvWarn->GetVisibleColumnCount(); ++i) {
    auto* cell = static_cast<TkxGridDataRowViewInfo*>(row)->Cells(i);
    // The font is set back for each cell, since bold and maroon left over from the expiry column
    // would otherwise make the next cells look wrong.
    canvas.Font()->SetStyle(TFontStyles());
    canvas.Font()->SetColor(clBlack);
    bool done = false;
    box->tvWarnCustomDrawCell(box->tvWarn, &canvas, cell, done);
    const bool expiry = cell->Item() == box->tvWarnExpireDate;
    EXPECT_EQ(canvas.Font()->Style().Contains(fsBold), expiry) << i;
    EXPECT_EQ(canvas.Font()->Color(), expiry ? TColor(128) : clBlack) << i;
    // Leaving done false lets the grid draw the cell itself with the font the handler has just
    // changed.
    EXPECT_FALSE(done);
  }
  box->Close();
  Application->ProcessMessages();
}

TEST_F(ExpiredBoxTest, GoToAccountLocatesTheGroupAndTheAccount) {
  OpenFixture();
  const int card = Number("select PasswordID from Passwords where Description = 'Card'");
  AddAccount("Soon", Date() + 2);
  // Starts in another group than Card's, so that ending in Bank shows the button moved there.
  DM->qryGroups->Locate("GroupID", 1, TLocateOptions());
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText("update Passwords set ExpireDate = :e where PasswordID = " + IntToStr(card));
  q->ParamByName("e")->SetAsDateTime(Date() - 2);
  q->ExecSQL();
  TfrmExpired* box = ShowBox();
  // Card expired first; its row is focused first.
  box->tvWarn->DataController()->ChangeFocusedRowIndex(0);
  box->cmdOK->Click();
  Application->ProcessMessages();
  EXPECT_EQ(DM->qryGroupsName->AsString(), "Bank");
  EXPECT_EQ(DM->qryPasswords->FieldByName("PasswordID")->AsInteger(), card);
  EXPECT_FALSE(DM->qryExpireWarn->Active());
}

TEST_F(ExpiredBoxTest, ClosingWritesShowWarningAsTheOppositeOfDontRemind) {
  OpenFixture();
  AddAccount("Soon", Date() + 2);
  struct Case {
    const char* before;
    bool remind;
    const char* after;
  } cases[] = {{"0", false, "1"}, {"1", true, "0"}, {"1", false, "1"}};
  for (const Case& c : cases) {
    PutIni(std::string("[ExpireOptions]\r\nshowwarning=") + c.before + "\r\n");
    TfrmExpired* box = ShowBox();
    box->chkRemind->SetChecked(c.remind);
    SendMessageA(box->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Application->ProcessMessages();
    EXPECT_EQ(IniValue("ExpireOptions", "showwarning"), c.after) << c.before << c.remind;
    EXPECT_FALSE(DM->qryExpireWarn->Active());
  }
}

// ---------------------------------------------------------------------------
// Set expiry

TEST_F(PostLogInTest, SetExpiryCountsDaysFromTheStartDay) {
  OpenFixture();
  LocateGroup(1);
  LoadGroupPasswords();
  TQuery* accounts = DM->qryPasswords;
  ASSERT_FALSE(accounts->IsEmpty());
  accounts->Edit();
  DM->qryPasswordsExpireDate->SetAsDateTime(EncodeDate(2026, 2, 1));
  accounts->Post();
  struct Case {
    TDateTime from;
    int days;
    TDateTime expected;
    bool edited;
  } cases[] = {
      {EncodeDate(2026, 1, 20) + 0.75, 0, EncodeDate(2026, 1, 20), true},
      {EncodeDate(2026, 1, 31), 1, EncodeDate(2026, 2, 1), false},  // already stored
      {EncodeDate(2026, 1, 31), 30, EncodeDate(2026, 3, 2), true},
      {EncodeDate(2026, 12, 31), 1, EncodeDate(2027, 1, 1), true},
  };
  for (const Case& c : cases) {
    // OK leaves the record in edit state without posting it. Cancelling brings back the stored 1
    // February, so each case starts from the same date.
    if (accounts->State() == dsEdit) accounts->Cancel();
    TfrmSetExpire* box = Create<TfrmSetExpire>(Application);
    box->Show();
    EXPECT_EQ(box->DateFrom->Date(), Date());
    EXPECT_EQ(box->txtDays->Value().AsInteger(), 1);
    box->DateFrom->SetDate(c.from);
    EXPECT_EQ(box->DateFrom->Date(), std::floor(c.from)) << "no time kept";
    box->txtDays->SetValue(c.days);
    box->cmdOK->Click();
    Application->ProcessMessages();
    EXPECT_EQ(accounts->State() == dsEdit, c.edited) << c.days;
    EXPECT_EQ(DM->qryPasswordsExpireDate->AsDateTime(),
              c.edited ? c.expected : EncodeDate(2026, 2, 1))
        << c.days;
  }
  accounts->Cancel();
}

TEST_F(PostLogInTest, EnterInEitherFieldIsOK) {
  OpenFixture();
  LocateGroup(1);
  LoadGroupPasswords();
  for (int field = 0; field < 2; ++field) {
    if (DM->qryPasswords->State() == dsEdit) DM->qryPasswords->Cancel();
    TfrmSetExpire* box = Create<TfrmSetExpire>(Application);
    box->Show();
    // The days differ by round, 10 and then 11, so a date left from the first round cannot pass
    // for the second.
    box->txtDays->SetValue(10 + field);
    // The two fields have different types, and the cast gives the conditional expression a common
    // one.
    TWinControl* target = field == 0 ? static_cast<TWinControl*>(box->DateFrom) : box->txtDays;
    target->SetFocus();
    Application->ProcessMessages();
    // The key goes to the window that really has the focus, which may be an inner edit window
    // rather than the control itself.
    HWND focus = GetFocus();
    SendMessageA(focus, WM_KEYDOWN, VK_RETURN, 0);
    Application->ProcessMessages();
    EXPECT_EQ(DM->qryPasswords->State(), dsEdit) << field;
    EXPECT_EQ(DM->qryPasswordsExpireDate->AsDateTime(), Date() + 10 + field) << field;
    bool open = false;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      open |= dynamic_cast<TfrmSetExpire*>(Screen->CustomForms(i)) != nullptr;
    EXPECT_FALSE(open) << field << ": the box closed";
  }
  DM->qryPasswords->Cancel();
}

}  // namespace

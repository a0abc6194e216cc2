// The account commands of the main window on the fixture database: add,
// save, undo, the clipboard commands, deleting accounts and history rows,
// the History page's copy and popup, the expiry list and the quick find.
#include "MainEdit.h"

#include <functional>
#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "Clipbrd.h"
#include "DBTables.h"
#include "DateUtils.h"
#include "DibSurface.h"
#include "StoreHelpers.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableRowViewInfo.h"

namespace {

// Answers like the scripted service and runs a probe whenever a question is
// asked, while the question would be on screen.
class TProbeUIService : public TScriptedUIService {
 public:
  // Unset at first, so questions are simply answered. Each test gets a new fixture object with its
  // own probe_, so a function set here does not carry over into the next test, but within a test
  // it stays until it is replaced.
  std::function<void()> OnQuestion;
  int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                 int HelpCtx) override {
    // The probe runs before the base call returns an answer, so the command that asked is still
    // waiting. What the probe changes, such as the focus, is in place when that command goes on.
    if (OnQuestion) OnQuestion();
    return TScriptedUIService::MessageDlg(Msg, DlgType, Buttons, HelpCtx);
  }
};

std::vector<std::string> sentStatements;
// Records first and then really runs the statement, so a test can check both the exact text and
// its effect in the database. Only statements sent through RunStatementFunction() land here; a
// delete that goes through the data set leaves the list empty, and several tests rely on that
// difference.
void RecordStatement(const AnsiString& Sql) {
  sentStatements.push_back(Sql);
  RunLiveStatement(Sql);
}

// Raised by the function that SetUp installs in place of the real one. That function only counts,
// so a find with several hits can be tested by number.
int findResultsShown = 0;

class MainEditTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    // The service and the two functions below are reached through global setters, so they outlast
    // a single test. They are set again here for each one, and the list and the counter are reset
    // with them.
    SetUIService(&probe_);
    sentStatements.clear();
    RunStatementFunction() = RecordStatement;
    findResultsShown = 0;
    ShowFindResultsFunction() = [] { ++findResultsShown; };
  }
  void TearDown() override {
    // Both functions are replaced before the base class tears down, so whatever runs from then on
    // is neither recorded nor counted. The find function gets an empty body, not the counting one.
    RunStatementFunction() = RunLiveStatement;
    ShowFindResultsFunction() = [] {};
    AppWindowTest::TearDown();
  }
  // Opens the fixture and shows the window, which the focus and painting checks depend on. The
  // probe is cleared last, so requests made while opening do not turn up in Questions().
  void OpenShown() {
    OpenFixture();
    frmMain->Show();
    Application->ProcessMessages();
    probe_.Clear();
  }
  // Makes a group current in three steps that build on each other: locate its record, select it,
  // load its accounts. Messages are processed at the end so the grid has caught up before a test
  // reads rows. The name goes into the SQL between single quotes as it is, so it must not contain
  // one.
  static void Focus(const char* Group) {
    LocateGroup(Number(std::string("select GroupID from Groups where Name = '") + Group + "'"));
    SelectFocusedGroup();
    LoadGroupPasswords();
    Application->ProcessMessages();
  }
  static int AccountID(const char* Description) {
    return Number(std::string("select PasswordID from Passwords where Description = '") +
                  Description + "'");
  }
  // Counts in the table itself, not in qryHistory, so the result does not depend on which account
  // is current or whether that query has been reopened.
  static int HistoryOf(int PasswordID) {
    return Number("select count(*) from History where PasswordID = " + std::to_string(PasswordID));
  }
  // Another account in the current group, with a change in its history.
  static void AddAccount(const char* Description) {
    // The account belongs to the group that is current, so call Focus first. It takes two posts:
    // the first stores a new record, and the second changes a stored one, which is what gives it a
    // history.
    DM->qryPasswords->Append();
    DM->qryPasswordsDescription->SetAsString(Description);
    DM->qryPasswords->Post();
    DM->qryPasswords->Edit();
    DM->qryPasswordsID->SetAsString("someone");
    DM->qryPasswords->Post();
  }
  // Returns the texts of all questions since the last probe_.Clear(), in the order asked. They add
  // up over a test, so later checks in the same test compare against the running total.
  std::vector<std::string> Questions() const {
    std::vector<std::string> asked;
    for (const auto& r : probe_.RequestsOf(TScriptedUIService::ukMessageDlg))
      asked.push_back(r.Text);
    return asked;
  }
  static void SelectRows(TkxGridDBTableView* View, std::initializer_list<int> Rows) {
    // The old selection is dropped first, so exactly the listed rows end up selected. Row numbers
    // start at 0. Tests that also depend on the focused row set it separately.
    View->DataController()->ClearSelection();
    for (int row : Rows) View->DataController()->ChangeRowSelection(row, true);
  }
  // The pixels of colour C inside each shown row of the accounts grid.
  static std::vector<int> RowPixels(COLORREF C) {
    TkxGrid* grid = frmMain->GridkxAll;
    // The grid is painted into a surface of its own size instead of being read from the screen, so
    // other windows lying over it cannot change the counts.
    DibSurface s(grid->Width(), grid->Height());
    grid->PaintTo(s.DC(), 0, 0);
    auto* rows =
        static_cast<TkxCustomGridTableViewInfo*>(frmMain->tvMain->ViewInfo())->RecordsViewInfo();
    std::vector<int> counts;
    for (int i = 0; i < rows->ItemCount(); ++i) {
      const TRect r = rows->Items(i)->Bounds;
      int n = 0;
      // Row bounds can reach past the painted surface, so both ranges are cut to it: a row ending
      // at 900 in a grid 600 wide is read only up to x = 599. Only exact matches of C count, not
      // blended shades.
      for (int x = r.Left; x < std::min<int>(r.Right, grid->Width()); ++x)
        for (int y = r.Top; y < std::min<int>(r.Bottom, grid->Height()); ++y) n += s.At(x, y) == C;
      counts.push_back(n);
    }
    return counts;
  }

  TProbeUIService probe_;
};

// ---------------------------------------------------------------------------
// Add, save, undo

TEST_F(MainEditTest, AddInADatabaseWithoutGroupsMakesTheGroupFirstThenTheAccountOfToday) {
  OpenShown();
  DeleteAllGroups();
  ASSERT_TRUE(DM->qryGroups->IsEmpty());
  // A single click has to carry the whole chain: the question, the new group and then the account
  // in it.
  frmMain->mnuPasswordsAdd->Click();
  Application->ProcessMessages();
  EXPECT_EQ(Questions(),
            std::vector<std::string>{"Please enter a group name before entering a password!"});
  ASSERT_EQ(Number("select count(*) from Groups where Name = 'Untitled'"), 1);
  const int group = Number("select GroupID from Groups");
  ASSERT_EQ(Number("select count(*) from Passwords"), 1);
  EXPECT_EQ(Number("select GroupID from Passwords"), group);
  ASSERT_EQ(DM->qryPasswords->RecordCount(), 1);
  // Date() has no time part, so equality also demands that the stored value is a bare day.
  EXPECT_EQ(DM->qryPasswordsAssignDate->AsDateTime(), Date());
  // The first column is focused with its editor open.
  TkxGridTableController* controller = frmMain->tvMain->GetController();
  EXPECT_EQ(controller->GetFocusedColumn(), frmMain->tvMain->GetVisibleItem(0));
  EXPECT_TRUE(controller->IsEditing());
}

TEST_F(MainEditTest, AddDoesNothingWhileLockedOrWithoutADatabase) {
  OpenShown();
  Focus("Home");
  const int before = Number("select count(*) from Passwords");
  // The same menu item locks and unlocks. The second click below lifts the lock, and the add that
  // then succeeds shows that it was the lock that stopped the first two.
  frmMain->mnuEditLock->Click();
  frmMain->mnuPasswordsAdd->Click();
  frmMain->TBPasswordAdd->Click();
  Application->ProcessMessages();
  EXPECT_EQ(Number("select count(*) from Passwords"), before);
  frmMain->mnuEditLock->Click();
  frmMain->mnuPasswordsAdd->Click();
  Application->ProcessMessages();
  EXPECT_EQ(Number("select count(*) from Passwords"), before + 1);
  EXPECT_TRUE(Questions().empty());

  CloseDatabase(*DM);
  // The handler is called directly because Click() does nothing on a disabled item, which would
  // leave the handler's own check for an open database untested.
  frmMain->mnuPasswordsAddClick(frmMain->mnuPasswordsAdd);
  EXPECT_TRUE(Questions().empty());
}

TEST_F(MainEditTest, SaveWorksOnlyWhileUndoIsEnabledAndUndoCancelsTheChange) {
  OpenShown();
  Focus("Bank");
  ASSERT_FALSE(frmMain->mnuEditUndo->Enabled());
  DM->qryPasswords->First();
  const AnsiString id = DM->qryPasswordsID->AsString();
  // Nothing to save: the account is not even put into edit state.
  frmMain->TBSave->Click();
  EXPECT_EQ(DM->qryPasswords->State(), dsBrowse);

  DM->qryPasswords->Edit();
  DM->qryPasswordsID->SetAsString("changed");
  // No messages are processed between the change and this check, so the menu item has to follow
  // the data set's state at once.
  ASSERT_TRUE(frmMain->mnuEditUndo->Enabled());
  frmMain->mnuEditUndo->Click();
  EXPECT_EQ(DM->qryPasswords->State(), dsBrowse);
  EXPECT_EQ(DM->qryPasswordsID->AsString(), id);
  EXPECT_FALSE(frmMain->mnuEditUndo->Enabled());

  DM->qryPasswords->Edit();
  DM->qryPasswordsID->SetAsString("saved");
  frmMain->TBSave->Click();
  EXPECT_EQ(DM->qryPasswords->State(), dsBrowse);
  // The browse state alone would also follow a cancel; only the table shows that the value was
  // stored.
  EXPECT_EQ(Number("select count(*) from Passwords where ID = 'saved'"), 1);
}

TEST_F(MainEditTest, CopyAndCutInAnEditorReachTheClipboardAndStartTheTimer) {
  OpenShown();
  // A minute is long enough that the timer does not fire while messages are processed, so
  // Enabled() tells whether a command started it.
  frmMain->TimerClipboard->SetInterval(60000);
  frmMain->txtFind->SetText("secret words");
  frmMain->txtFind->SetFocus();
  frmMain->txtFind->SelectAll();
  Clipboard()->SetAsText("before");
  frmMain->mnuEditCopy->Click();
  Application->ProcessMessages();
  EXPECT_EQ(Clipboard()->AsText(), "secret words");
  EXPECT_TRUE(frmMain->TimerClipboard->Enabled());
  // Switched off so that the check after the cut proves that the cut started it again by itself.
  frmMain->TimerClipboard->SetEnabled(false);

  frmMain->txtFind->SetSelStart(0);
  // Six characters cover "secret", so the cut leaves " words" with its leading blank, and pasting
  // at position 0 gives the full text back.
  frmMain->txtFind->SetSelLength(6);
  frmMain->mnuEditCut->Click();
  Application->ProcessMessages();
  EXPECT_EQ(Clipboard()->AsText(), "secret");
  EXPECT_EQ(frmMain->txtFind->Text(), " words");
  EXPECT_TRUE(frmMain->TimerClipboard->Enabled());
  frmMain->TimerClipboard->SetEnabled(false);

  frmMain->txtFind->SetSelStart(0);
  frmMain->txtFind->SetSelLength(0);
  frmMain->mnuEditPaste->Click();
  Application->ProcessMessages();
  EXPECT_EQ(frmMain->txtFind->Text(), "secret words");
  // Pasting puts nothing on the clipboard, so it must not start the timer.
  EXPECT_FALSE(frmMain->TimerClipboard->Enabled());
}

TEST_F(MainEditTest, SelectAllSelectsEveryAccountOnlyFromTheGrid) {
  OpenShown();
  Focus("Bank");
  frmMain->txtFind->SetFocus();
  frmMain->mnuEditSelectAll->Click();
  // The command goes to the find box while that has the focus. The limit is 1 and not 0 because
  // the grid may still have one row selected from before.
  EXPECT_LE(frmMain->tvMain->GetController()->GetSelectedRowCount(), 1);
  frmMain->GridkxAll->SetFocus();
  Application->ProcessMessages();
  frmMain->mnuEditSelectAll->Click();
  EXPECT_EQ(frmMain->tvMain->GetController()->GetSelectedRowCount(), 2);
}

// ---------------------------------------------------------------------------
// Deleting accounts

TEST_F(MainEditTest, OneSelectedAccountGoesThroughTheGridWithItsHistory) {
  OpenShown();
  Focus("Bank");
  frmMain->tvMain->DataController()->ChangeFocusedRowIndex(0);
  SelectRows(frmMain->tvMain, {0});
  const int id = frmMain->SelectedPasswordIDs().at(0);
  ASSERT_GT(HistoryOf(id), 0);
  frmMain->GridkxAll->SetFocus();
  // The focus leaves the grid in the middle of the command, as with a real message box. The delete
  // must still reach the grid's row afterwards.
  probe_.OnQuestion = [] { frmMain->txtFind->SetFocus(); };
  frmMain->mnuPasswordsDelete->Click();
  EXPECT_EQ(Questions(), std::vector<std::string>{
                             "Are you sure you want to delete the selected password account(s)?"});
  // An empty list shows that a single account was deleted through the data set and not by a
  // statement of its own.
  EXPECT_TRUE(sentStatements.empty());
  EXPECT_EQ(Number("select count(*) from Passwords where PasswordID = " + std::to_string(id)), 0);
  EXPECT_EQ(HistoryOf(id), 0);
  EXPECT_EQ(DM->qryPasswords->RecordCount(), 1);
  // The status text uses the singular for one account; the test with several accounts expects "0
  // items".
  EXPECT_EQ(frmMain->SB->Panels()->Items(0)->Text(), " 1 item in Bank");
  EXPECT_EQ(frmMain->mnuPasswordsDelete->Tag(), 0);
}

// Locating an account (the quick find, the expiry list) focuses its row
// without selecting it: Delete takes that row, not nothing.
TEST_F(MainEditTest, WithNothingSelectedTheFocusedAccountIsTheOneDeleted) {
  OpenShown();
  Focus("Bank");
  frmMain->tvMain->DataController()->ClearSelection();
  DM->qryPasswords->Locate("Description", Variant("Online banking"), TLocateOptions());
  Application->ProcessMessages();
  // Must hold before the click, since with a selected row the test would say nothing about falling
  // back to the focused one.
  ASSERT_EQ(frmMain->tvMain->GetController()->GetSelectedRowCount(), 0);
  frmMain->mnuPasswordsDelete->Click();
  EXPECT_EQ(Number("select count(*) from Passwords where Description = 'Online banking'"), 0);
  EXPECT_EQ(Number("select count(*) from Passwords where Description = 'Card'"), 1);
}

TEST_F(MainEditTest, SeveralAccountsGoInOneStatementAndTheGridIsFocusedAgainLater) {
  OpenShown();
  Focus("Home");
  AddAccount("Printer");
  ASSERT_EQ(DM->qryPasswords->RecordCount(), 3);
  frmMain->tvMain->DataController()->SelectAll();
  // Read before the delete because the selection is gone afterwards. The order of this list is
  // also the order expected in the statement.
  const std::vector<int> ids = frmMain->SelectedPasswordIDs();
  ASSERT_EQ(ids.size(), 3u);
  // The question takes the focus away, as a message box would.
  probe_.OnQuestion = [] { frmMain->txtFind->SetFocus(); };
  // Adding the account above may already have set the flag, so it is reset and only the delete can
  // raise it.
  StoreState.DatabaseModified = false;
  frmMain->TBPasswordDel->Click();
  // Changed data, as a single delete marks it.
  EXPECT_TRUE(StoreState.DatabaseModified);
  ASSERT_EQ(sentStatements.size(), 1u);
  // The text is compared exactly: keys 4, 7 and 9 would give "in (4,7,9)", with commas and no
  // blanks.
  EXPECT_EQ(sentStatements[0], "Delete * from Passwords where PasswordID in (" +
                                   std::to_string(ids[0]) + "," + std::to_string(ids[1]) + "," +
                                   std::to_string(ids[2]) + ")");
  for (int id : ids) {
    EXPECT_EQ(Number("select count(*) from Passwords where PasswordID = " + std::to_string(id)), 0);
    EXPECT_EQ(HistoryOf(id), 0);
  }
  // The statement goes past the open data sets, so the command has to bring them up to date. They
  // must be open again and show the empty group, not the deleted rows.
  EXPECT_TRUE(DM->qryPasswords->Active());
  EXPECT_EQ(DM->qryPasswords->RecordCount(), 0);
  EXPECT_TRUE(DM->qryHistory->Active());
  EXPECT_EQ(frmMain->SB->Panels()->Items(0)->Text(), " 0 items in Home");
  // The grid does not get the focus back inside the command. It is left to TimerSetFocus, whose
  // Tag is 2 while the request is pending. PumpUntil handles messages until the timer has switched
  // itself off; then the grid has the focus and the Tag is 0 again.
  EXPECT_FALSE(frmMain->GridkxAll->IsFocusedControl());
  EXPECT_EQ(frmMain->TimerSetFocus->Tag(), 2);
  EXPECT_TRUE(PumpUntil([] { return !frmMain->TimerSetFocus->Enabled(); }));
  EXPECT_TRUE(frmMain->GridkxAll->IsFocusedControl());
  EXPECT_EQ(frmMain->TimerSetFocus->Tag(), 0);
}

TEST_F(MainEditTest, SelectedRowsAreRedWhileTheQuestionIsOpenAndCancelDeletesNothing) {
  OpenShown();
  Focus("Bank");
  struct Case {
    std::vector<int> Selected;
    std::vector<bool> Red;
  };
  // In both cases row 1 is the focused one. The first shows that row 0 turns red by being selected
  // without the focus, the second that an unselected row gets no red at all.
  const Case cases[] = {{{0, 1}, {true, true}}, {{1}, {false, true}}};
  for (const Case& c : cases) {
    frmMain->GridkxAll->SetFocus();
    frmMain->tvMain->DataController()->ChangeFocusedRowIndex(c.Selected.back());
    frmMain->tvMain->DataController()->ClearSelection();
    for (int row : c.Selected) frmMain->tvMain->DataController()->ChangeRowSelection(row, true);
    Application->ProcessMessages();
    std::vector<int> during;
    // The question takes the focus from the grid, as a message box does.
    probe_.OnQuestion = [&] {
      // Moving the focus and processing messages lets the grid react to losing it before the
      // pixels are taken, so the red has to survive that.
      frmMain->txtFind->SetFocus();
      Application->ProcessMessages();
      during = RowPixels(RGB(255, 0, 0));
    };
    // One scripted answer is given for each pass, ahead of the click that asks.
    probe_.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
    frmMain->PopupMenuGrid->Items()->Items(3)->Click();
    ASSERT_EQ(during.size(), 2u);
    for (size_t row = 0; row < 2; ++row) {
      // Text and lines cover part of a red row, so a marked row only needs more than 100 red
      // pixels, while an unmarked one must have exactly none.
      if (c.Red[row])
        EXPECT_GT(during[row], 100) << c.Selected.size() << " row " << row;
      else
        EXPECT_EQ(during[row], 0) << c.Selected.size() << " row " << row;
    }
    EXPECT_EQ(DM->qryPasswords->RecordCount(), 2);
    EXPECT_EQ(frmMain->mnuPasswordsDelete->Tag(), 0);
    Application->ProcessMessages();
    // After the cancel the grid must be painted without the mark, with the rows themselves still
    // there.
    EXPECT_EQ(RowPixels(RGB(255, 0, 0)), std::vector<int>({0, 0}));
  }
  EXPECT_TRUE(sentStatements.empty());
}

TEST_F(MainEditTest, TheDeleteKeyDeletesOnlyOutsideAnEditAndNeverWhileLocked) {
  OpenShown();
  Focus("Bank");
  SelectRows(frmMain->tvMain, {0});
  frmMain->mnuEditLock->Click();
  // The handler takes the key by reference and sets it to 0 when it has used it, so the variable
  // is filled again before each call.
  uint16_t key = VK_DELETE;
  frmMain->tvMainKeyDown(frmMain->tvMain, key, TShiftState());
  EXPECT_TRUE(Questions().empty());
  frmMain->mnuEditLock->Click();
  // During an edit the Delete key belongs to the text being edited, so no question may appear.
  DM->qryPasswords->Edit();
  key = VK_DELETE;
  frmMain->tvMainKeyDown(frmMain->tvMain, key, TShiftState());
  EXPECT_TRUE(Questions().empty());
  DM->qryPasswords->Cancel();
  probe_.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
  key = VK_DELETE;
  frmMain->tvMainKeyDown(frmMain->tvMain, key, TShiftState());
  EXPECT_EQ(Questions().size(), 1u);
  EXPECT_EQ(key, 0);
}

TEST_F(MainEditTest, TabInTheLastColumnGoesToThePanelsPageWhenItShows) {
  OpenShown();
  Focus("Bank");
  TkxGridDBTableView* view = frmMain->tvMain;
  auto* last = static_cast<TkxGridColumn*>(view->GetVisibleItem(view->GetVisibleColumnCount() - 1));
  auto* first = static_cast<TkxGridColumn*>(view->GetVisibleItem(0));
  struct Case {
    bool Panel;
    TkxGridColumn* Column;
    bool ToPage;
  };
  // Only the first case may leave the grid. The other two each change one condition: a column that
  // is not the last, and a hidden panel.
  for (const Case& c :
       {Case{true, last, true}, Case{true, first, false}, Case{false, last, false}}) {
    frmMain->pnlZoom->SetVisible(c.Panel);
    frmMain->PC->SetActivePage(frmMain->TSHistory);
    frmMain->GridkxAll->SetFocus();
    view->GetController()->SetFocusedColumn(c.Column);
    Application->ProcessMessages();
    uint16_t key = VK_TAB;
    frmMain->tvMainKeyDown(view, key, TShiftState());
    HWND focus = GetFocus();
    HWND page = frmMain->TSHistory->Handle();
    // The focus may sit on the page itself or on a control inside it; both count as having reached
    // the page.
    EXPECT_EQ(focus == page || IsChild(page, focus), c.ToPage) << c.Panel << (c.Column == last);
    // The key is set to 0 only when the handler moved the focus. Otherwise Tab stays as it was for
    // the grid to handle.
    EXPECT_EQ(key == 0, c.ToPage);
  }
}

TEST_F(MainEditTest, TheGridPopupFollowsTheAccountsAndThePanel) {
  OpenShown();
  TMenuItem* panel = frmMain->PopupMenuGrid->Items()->Items(2);
  TMenuItem* remove = frmMain->PopupMenuGrid->Items()->Items(3);
  Focus("Bank");
  frmMain->pnlZoom->SetVisible(true);
  frmMain->PopupMenuGridPopup(frmMain->PopupMenuGrid);
  EXPECT_TRUE(remove->Enabled());
  EXPECT_EQ(panel->Caption(), "Hide Password Panel");
  Exec("insert into Groups (Name, Parent) values ('Empty', 0)");
  // The group was inserted by a statement past the data set, so qryGroups has to be refreshed
  // before Focus can locate it.
  DM->qryGroups->Refresh();
  Focus("Empty");
  frmMain->pnlZoom->SetVisible(false);
  frmMain->PopupMenuGridPopup(frmMain->PopupMenuGrid);
  EXPECT_FALSE(remove->Enabled());
  EXPECT_EQ(panel->Caption(), "Show Password Panel");
}

// ---------------------------------------------------------------------------
// The History page

class MainHistoryTest : public MainEditTest {
 protected:
  // Card with three more changes: its history, newest first, starts with
  // ID2 (from nothing), ID2, ID.
  void OpenCard() {
    OpenShown();
    Focus("Bank");
    DM->qryPasswords->Locate("Description", Variant("Card"), TLocateOptions());
    for (auto [field, value] :
         {std::pair<const char*, const char*>{"ID", "4112"}, {"ID2", "first"}, {"ID2", "second"}}) {
      // Each change is posted on its own so that it makes its own history row. The second ID2
      // change therefore has "first" as its old value.
      DM->qryPasswords->Edit();
      DM->qryPasswords->FieldByName(field)->SetAsString(value);
      DM->qryPasswords->Post();
    }
    // Changes within one second have no order of their own: a day apart each.
    const int newest = Number("select max(HistoryID) from History");
    for (int i = 0; i < 3; ++i) {
      TOwned<TQuery> q = CreateOwned<TQuery>(Application);
      q->SetDatabaseName(DatabaseAlias());
      q->SQL()->SetText(
          ("update History set DateChange = :d where HistoryID = " + std::to_string(newest - i))
              .c_str());
      // The three rows are taken to have consecutive keys. The newest gets Now() + 3, the one
      // before it + 2 and the first change + 1, all in the future, so they also sort above the
      // account's older rows. A parameter avoids writing a date as text.
      q->ParamByName("d")->SetAsDateTime(Now() + 3 - i);
      q->ExecSQL();
    }
    // The dates were changed through another query, so the history is reopened to read them and
    // take the new order.
    DM->qryHistory->Close();
    DM->qryHistory->Open();
    Application->ProcessMessages();
    frmMain->pnlZoom->SetVisible(true);
    frmMain->PC->SetActivePage(frmMain->TSHistory);
    Application->ProcessMessages();
  }
};

TEST_F(MainHistoryTest, DeletesOneRowThroughTheGridAndSeveralInOneStatement) {
  OpenCard();
  const int card = AccountID("Card");
  const int rows = HistoryOf(card);
  // Three rows come from OpenCard, so at least one is older. The test deletes one and then two,
  // which still leaves a row for the cancelled delete to spare.
  ASSERT_GE(rows, 4);
  ASSERT_EQ(DM->qryHistory->RecordCount(), rows);
  frmMain->tvHist->DataController()->ChangeFocusedRowIndex(0);
  SelectRows(frmMain->tvHist, {0});
  frmMain->mnuPUHistDelete()->Click();
  EXPECT_EQ(Questions(), std::vector<std::string>{
                             "Are you sure you want to delete the selected History record(s)?"});
  EXPECT_TRUE(sentStatements.empty());
  EXPECT_EQ(HistoryOf(card), rows - 1);

  // Row numbers refer to what is left after the first delete. With 5 rows at the start, 4 remain
  // here and 2 after the statement.
  SelectRows(frmMain->tvHist, {0, 1});
  const std::vector<int> ids = SelectedKeyValues(frmMain->tvHist, frmMain->tvHistHistoryID);
  ASSERT_EQ(ids.size(), 2u);
  uint16_t key = VK_DELETE;
  frmMain->tvHistKeyDown(frmMain->tvHist, key, TShiftState());
  ASSERT_EQ(sentStatements.size(), 1u);
  EXPECT_EQ(sentStatements[0], "Delete * from History where HistoryID in (" +
                                   std::to_string(ids[0]) + "," + std::to_string(ids[1]) + ")");
  EXPECT_EQ(HistoryOf(card), rows - 3);
  EXPECT_EQ(DM->qryHistory->RecordCount(), rows - 3);
  EXPECT_EQ(frmMain->mnuPUHistDelete()->Tag(), 0);

  // Cancel and the lock leave the rows.
  probe_.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
  frmMain->mnuPUHistDelete()->Click();
  frmMain->mnuEditLock->Click();
  frmMain->mnuPUHistDelete()->Click();
  EXPECT_EQ(HistoryOf(card), rows - 3);
  // The single delete, the Delete key and the cancelled delete each asked once. The click while
  // locked asked nothing.
  EXPECT_EQ(Questions().size(), 3u);
}

TEST_F(MainHistoryTest, CopyCellContentsTakesTheFocusedColumnByItsCaption) {
  OpenCard();
  const int newest = Number("select max(HistoryID) from History");
  // This is the row of the ID2 change from nothing, shown at index 1. With a real Null in it,
  // copying has to turn Null into empty text.
  Exec("update History set OldValue = Null where HistoryID = " + std::to_string(newest - 1));
  DM->qryHistory->Close();
  DM->qryHistory->Open();
  Application->ProcessMessages();
  TkxGridTableController* controller = frmMain->tvHist->GetController();
  // The expected date is taken from the grid's own value, so the check does not depend on the date
  // format of the machine.
  const AnsiString date =
      VarToStr(frmMain->tvHist->DataController()->GetValue(1, frmMain->tvHistDateChange->Index()));
  ASSERT_FALSE(date.empty());
  struct Case {
    int Row;
    TkxGridDBColumn* Column;
    const char* Text;
  };
  // Rows count from the newest: 0 is "first" to "second", 1 is nothing to "first", 2 is the change
  // to "4112". The field name is expected as the caption "ID 2", not as the column name ID2.
  const Case cases[] = {
      {0, frmMain->tvHistNewValue, "second"}, {0, frmMain->tvHistOldValue, "first"},
      {1, frmMain->tvHistFieldName, "ID 2"},  {1, frmMain->tvHistOldValue, ""},
      {2, frmMain->tvHistNewValue, "4112"},   {1, frmMain->tvHistDateChange, date.c_str()}};
  frmMain->TimerClipboard->SetInterval(60000);
  for (const Case& c : cases) {
    // A known text on the clipboard makes the empty case count: had nothing been copied, "before"
    // would still be there.
    Clipboard()->SetAsText("before");
    frmMain->TimerClipboard->SetEnabled(false);
    SelectRows(frmMain->tvHist, {c.Row});
    controller->SetFocusedColumn(c.Column);
    frmMain->PUMenuHistory->Items()->Items(0)->Click();
    EXPECT_EQ(Clipboard()->AsText(), c.Text) << c.Row << " " << c.Column->Caption();
    EXPECT_TRUE(frmMain->TimerClipboard->Enabled());
  }
  frmMain->TimerClipboard->SetEnabled(false);
}

TEST_F(MainHistoryTest, ThePopupNeedsADatabaseAnAccountAndItsHistory) {
  OpenCard();
  // Runs the popup's handler as opening the menu would, checks that copy and delete agree, and
  // returns their common state.
  auto enabled = [] {
    frmMain->PUMenuHistoryPopup(frmMain->PUMenuHistory);
    const bool copy = frmMain->PUMenuHistory->Items()->Items(0)->Enabled();
    EXPECT_EQ(frmMain->mnuPUHistDelete()->Enabled(), copy);
    return copy;
  };
  EXPECT_TRUE(enabled());
  Exec("delete from History where PasswordID = " + std::to_string(AccountID("Card")));
  DM->qryHistory->Close();
  DM->qryHistory->Open();
  EXPECT_FALSE(enabled());
  Exec("insert into Groups (Name, Parent) values ('Empty', 0)");
  DM->qryGroups->Refresh();
  Focus("Empty");
  EXPECT_FALSE(enabled());
  // Back on a group whose account has a history, the items must be enabled again, so the handler
  // has to set both states and not just disable.
  Focus("Home");
  EXPECT_TRUE(enabled());
  CloseDatabase(*DM);
  EXPECT_FALSE(enabled());
}

// ---------------------------------------------------------------------------
// The expiry list

TEST_F(MainEditTest, EnterAndADoubleClickInTheExpiryListGoToTheAccount) {
  OpenShown();
  ASSERT_EQ(DM->qryExpired->RecordCount(), 1);
  // Enter and the double click must do the same. Each pass starts from Home, so the jump to Card
  // has to change the group as well as the account.
  for (int way = 0; way < 2; ++way) {
    Focus("Home");
    ASSERT_EQ(DM->qryGroupsName->AsString(), "Home");
    if (way == 0) {
      uint16_t key = VK_RETURN;
      frmMain->tvExpireKeyDown(frmMain->tvExpire, key, TShiftState());
    } else {
      frmMain->tvExpireDblClick(frmMain->tvExpire);
    }
    Application->ProcessMessages();
    EXPECT_EQ(DM->qryGroupsName->AsString(), "Bank") << way;
    ASSERT_NE(frmMain->Treekx->FocusedNode(), nullptr);
    // The tree and the data set each keep their own current group, so both are checked.
    EXPECT_EQ(frmMain->Treekx->FocusedNode()->Strings(0), "Bank") << way;
    EXPECT_EQ(DM->qryPasswordsDescription->AsString(), "Card") << way;
  }
}

// ---------------------------------------------------------------------------
// Quick find

TEST_F(MainEditTest, TheQuickFindStatementStandsByteForByte) {
  OpenShown();
  frmMain->txtFind->SetText("  bank  ");
  frmMain->cmdQuickFind->Click();
  TStrings* sql = DM->qryFind->SQL();
  ASSERT_EQ(sql->Count(), 2);
  // The odd spacing, such as the two blanks after one Like and the missing one in "OR(((", is part
  // of the expected text.
  EXPECT_EQ(sql->Strings(0),
            "SELECT Groups.GroupID, Passwords.PasswordID,Groups.Name, Passwords.Description, "
            "Passwords.ID, Passwords.Password, Passwords.URL FROM Groups INNER JOIN Passwords ON "
            "Groups.GroupID = Passwords.GroupID WHERE (((Passwords.ID) Like :paramkeyword )) OR "
            "(((Passwords.Password) Like  :paramkeyword )) OR (((Passwords.URL) Like :paramkeyword "
            ")) OR (((Passwords.ID2) Like :paramkeyword )) OR (((Passwords.Notes) Like "
            ":paramkeyword )) OR (((Passwords.email) Like :paramkeyword )) OR (((Passwords.URL2) "
            "Like :paramkeyword )) OR (((Groups.Name) Like :paramkeyword )) "
            "OR(((Passwords.Description) Like :paramkeyword ))");
  EXPECT_EQ(sql->Strings(1), " Order by Name,Description");
  // The blanks around the word are trimmed and asterisks added, so "  bank  " becomes "*bank*" and
  // matches anywhere in a field.
  EXPECT_EQ(DM->qryFind->ParamByName("paramkeyword")->AsString(), "*bank*");
  // "bank" is in Bank's name and in a web address: both its accounts.
  EXPECT_EQ(DM->qryFind->RecordCount(), 2);
  // Two hits open the result list; a single hit goes straight to its account, as the next test
  // shows.
  EXPECT_EQ(findResultsShown, 1);
}

TEST_F(MainEditTest, AWordInOneAccountsNotesSelectsItInItsGroupWithTheGridFocused) {
  OpenShown();
  Exec("update Passwords set Notes = 'the zebra code' where Description = 'Router'");
  // Starts in the other group, so finding the Router account has to switch the group first.
  Focus("Bank");
  frmMain->txtFind->SetText("zebra");
  frmMain->txtFind->SetFocus();
  char key = '\r';
  frmMain->txtFindKeyPress(frmMain->txtFind, key);
  // The key is taken by reference, and 0 means that Enter was used up by the search.
  EXPECT_EQ(key, 0);
  Application->ProcessMessages();
  EXPECT_EQ(findResultsShown, 0);
  EXPECT_EQ(DM->qryGroupsName->AsString(), "Home");
  // The node of the group left behind must lose its selection, not just the focus.
  EXPECT_EQ(frmMain->Treekx->GetSelectedCount(), 1);
  ASSERT_NE(frmMain->Treekx->FocusedNode(), nullptr);
  EXPECT_EQ(frmMain->Treekx->FocusedNode()->Strings(0), "Home");
  EXPECT_EQ(DM->qryPasswordsDescription->AsString(), "Router");
  EXPECT_TRUE(frmMain->GridkxAll->IsFocusedControl());
}

TEST_F(MainEditTest, NoMatchBeepsAndSelectsTheTextBlanksClearTheBoxAndCloseTheQuery) {
  OpenShown();
  frmMain->txtFind->SetText("nowhere-to-be-found");
  frmMain->cmdQuickFind->Click();
  EXPECT_EQ(probe_.RequestsOf(TScriptedUIService::ukBeep).size(), 1u);
  EXPECT_EQ(Questions(), std::vector<std::string>{"No Matches found!"});
  EXPECT_EQ(frmMain->txtFind->SelStart(), 0);
  // The whole text is selected, all 19 characters of it, so typing replaces it.
  EXPECT_EQ(frmMain->txtFind->SelLength(), 19);
  EXPECT_EQ(findResultsShown, 0);
  // The query stays open after a search without a hit. This has to hold here, or the closed query
  // further down would prove nothing.
  ASSERT_TRUE(DM->qryFind->Active());

  // Drops the beep and the message of the first search, so the last check covers only the search
  // for blanks, which must stay silent.
  probe_.Clear();
  frmMain->txtFind->SetText("   ");
  frmMain->cmdQuickFind->Click();
  EXPECT_EQ(frmMain->txtFind->Text(), "");
  EXPECT_FALSE(DM->qryFind->Active());
  EXPECT_TRUE(probe_.Requests().empty());
}

}  // namespace

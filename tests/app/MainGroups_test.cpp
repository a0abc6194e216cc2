// The group tree's commands on the fixture database: new, delete, move to
// the top level, the popup, the keys, the hint and dropping accounts.
#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "DBTables.h"
#include "Expired.h"
#include "GroupTree.h"
#include "KeyTyping.h"
#include "MainEdit.h"
#include "PostLogIn.h"
#include "Settings.h"
#include "StoreHelpers.h"
#include "kxControls.h"

namespace {

using kt::TktTreeListNode;

class MainGroupsTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    savedKeys_ = AsyncKeyStateFunction();
  }
  void TearDown() override {
    AsyncKeyStateFunction() = savedKeys_;
    AppWindowTest::TearDown();
  }
  // The window shown over the open fixture: the tree follows the focus
  // only in sight.
  void OpenShown() {
    OpenFixture();
    frmMain->Show();
    Application->ProcessMessages();
  }
  static int GroupID(const char* Name) {
    return Number(std::string("select GroupID from Groups where Name = '") + Name + "'");
  }
  static int GroupsNamed(const char* Name) {
    return Number(std::string("select count(*) from Groups where Name = '") + Name + "'");
  }
  static int AccountID(const char* Description) {
    return Number(std::string("select PasswordID from Passwords where Description = '") +
                  Description + "'");
  }
  // Focuses the group's node as the tree does, through its record.
  static void Focus(const char* Name) {
    LocateGroup(GroupID(Name));
    SelectFocusedGroup();
    Application->ProcessMessages();
  }
  // A click on the group's name in the tree, through the message loop.
  static void ClickGroup(const char* Name) {
    TRect cell;
    frmMain->Treekx->GetCellRect(frmMain->Treekx->FindNodeByKey(GroupID(Name)), 0, cell);
    const LPARAM at = MAKELPARAM(cell.Left + 8, (cell.Top + cell.Bottom) / 2);
    PostMessageA(frmMain->Treekx->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(frmMain->Treekx->Handle(), WM_LBUTTONUP, 0, at);
    Application->ProcessMessages();
  }
  static TktTreeListNode* Focused() { return frmMain->Treekx->FocusedNode(); }
  static AnsiString FocusedName() {
    return Focused() ? Focused()->Strings(0) : AnsiString("<none>");
  }
  static void Key(WORD K) {
    SendMessageA(frmMain->Treekx->Handle(), WM_KEYDOWN, K, 0);
    SendMessageA(frmMain->Treekx->Handle(), WM_KEYUP, K, 0);
    Application->ProcessMessages();
  }
  static void HoldCtrl(bool Held) {
    AsyncKeyStateFunction() =
        Held ? [](int K) -> SHORT { return K == VK_CONTROL ? SHORT(0x8000) : 0; }
             : [](int) -> SHORT { return 0; };
  }
  // The groups' names in the file, in the order they were made.
  static std::vector<std::string> GroupNames() {
    std::vector<std::string> names;
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText("select Name from Groups order by GroupID");
    q->Open();
    for (; !q->Eof(); q->Next()) names.push_back(q->Fields()->Fields(0)->AsString().c_str());
    return names;
  }
  static bool Editing() { return frmMain->Treekx->State() == kt::tsEditing; }
  // A key pressed where the keyboard's input goes now.
  static void KeyToFocus(WORD K) {
    SendMessageA(GetFocus(), WM_KEYDOWN, K, 1);
    SendMessageA(GetFocus(), WM_KEYUP, K, 0xC0000001);
    Application->ProcessMessages();
  }
  std::vector<std::string> Questions() const {
    std::vector<std::string> asked;
    for (const auto& r : ui_.RequestsOf(TScriptedUIService::ukMessageDlg)) asked.push_back(r.Text);
    return asked;
  }

  TkxAsyncKeyStateFunction savedKeys_ = nullptr;
};

// ---------------------------------------------------------------------------
// New group

TEST_F(MainGroupsTest, ANewGroupInAnEmptyDatabaseIsGroupOneAtTheTopWithItsNameEditorOpen) {
  OpenShown();
  DeleteAllGroups();
  ASSERT_TRUE(DM->qryGroups->IsEmpty());
  frmMain->mnuGroupsNew->Click();
  Application->ProcessMessages();
  EXPECT_EQ(Number("select count(*) from Groups"), 1);
  EXPECT_EQ(Number("select Parent from Groups where Name = 'Untitled'"), 0);
  EXPECT_EQ(frmMain->Treekx->State(), kt::tsEditing);
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(FocusedName(), "Untitled");
}

TEST_F(MainGroupsTest, ANewGroupBecomesAChildOfTheFocusedGroupAndTheNameTypedIsKept) {
  OpenShown();
  Focus("Work");
  const int work = GroupID("Work");
  frmMain->TBGroupsAdd->Click();
  Application->ProcessMessages();
  ASSERT_EQ(GroupsNamed("Untitled"), 1);
  EXPECT_EQ(Number("select Parent from Groups where Name = 'Untitled'"), work);
  ASSERT_EQ(frmMain->Treekx->State(), kt::tsEditing);
  // The name typed into the editor replaces "Untitled"; an emptied one
  // stays "Untitled".
  ASSERT_NE(frmMain->Treekx->InplaceEditor(), nullptr);
  HWND editor = frmMain->Treekx->InplaceEditor()->Handle();
  // Typed over the selected "Untitled".
  for (char c : std::string("Travel")) SendMessageA(editor, WM_CHAR, WPARAM(c), 0);
  SendMessageA(editor, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageA(editor, WM_KEYUP, VK_RETURN, 0);
  Application->ProcessMessages();
  if (DM->qryGroups->State() == dsEdit) DM->qryGroups->Post();
  EXPECT_EQ(GroupsNamed("Travel"), 1);
  EXPECT_EQ(Number("select Parent from Groups where Name = 'Travel'"), work);
}

TEST_F(MainGroupsTest, TheEditingLockRefusesNewRenameAndInPlaceEditing) {
  OpenShown();
  Focus("Home");
  frmMain->mnuEditLock->Click();
  ASSERT_TRUE(frmMain->EditingLocked());
  frmMain->mnuGroupsNew->Click();
  frmMain->mnuGroupsEdit->Click();
  frmMain->Treekx->ShowEditor();
  Application->ProcessMessages();
  EXPECT_EQ(GroupsNamed("Untitled"), 0);
  EXPECT_NE(frmMain->Treekx->State(), kt::tsEditing);
  frmMain->mnuEditLock->Click();
  frmMain->mnuGroupsEdit->Click();
  EXPECT_EQ(frmMain->Treekx->State(), kt::tsEditing);
}

// ---------------------------------------------------------------------------
// Delete

TEST_F(MainGroupsTest, DeletingAGroupAsksByNameAndTakesItsSubgroupsAccountsAndHistory) {
  OpenShown();
  const int work = GroupID("Work"), bank = GroupID("Bank");
  const int homeAccounts = Number("select count(*) from Passwords where GroupID = 1");
  Focus("Work");
  frmMain->Treekx->FocusedNode()->Expand(false);
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  frmMain->mnuGroupsDelete->Click();
  EXPECT_EQ(Questions(),
            std::vector<std::string>{
                "Are you sure you want to delete the group \"Work\"?\r\nAll passwords in this "
                "group, as well as sub-groups and passwords will also be deleted!"});
  EXPECT_EQ(GroupsNamed("Work") + GroupsNamed("Bank"), 0);
  EXPECT_EQ(Number("select count(*) from Passwords where GroupID = " + std::to_string(work) +
                   " or GroupID = " + std::to_string(bank)),
            0);
  EXPECT_EQ(Number("select count(*) from History where GroupID = " + std::to_string(work) +
                   " or GroupID = " + std::to_string(bank)),
            0);
  EXPECT_EQ(Number("select count(*) from Passwords where GroupID = 1"), homeAccounts);
  EXPECT_EQ(GroupsNamed("Home"), 1);
  EXPECT_EQ(frmMain->Treekx->HideSelectionColor(), cl3DLight);
  EXPECT_EQ(frmMain->Treekx->HideSelectionTextColor(), clWindowText);
  EXPECT_TRUE(DM->qryPasswords->Active());
}

TEST_F(MainGroupsTest, SeveralSelectedGroupsAreAskedForTogetherAndTheFocusFollowsToTheNextNode) {
  OpenShown();
  Exec("insert into Groups (Name, Parent) values ('Zoo', 0)");
  DM->qryGroups->Refresh();
  Application->ProcessMessages();
  Focus("Home");
  // Home and Work (with Bank) selected; Zoo follows them in display order.
  LocateGroup(GroupID("Work"));
  Application->ProcessMessages();
  frmMain->Treekx->FindNodeByKey(GroupID("Home"))->SetSelected(true);
  Focused()->SetSelected(true);
  ASSERT_EQ(frmMain->Treekx->GetSelectedCount(), 2);
  frmMain->mnuGroupsDelete->Click();
  EXPECT_EQ(Questions(),
            std::vector<std::string>{
                "Are you sure you want to delete the selected groups?\r\n All passwords in the "
                "groups, as well as sub-groups and passwords will also be deleted!"});
  EXPECT_EQ(Number("select count(*) from Groups"), 1);
  EXPECT_EQ(Number("select count(*) from Passwords"), 0);
  EXPECT_EQ(FocusedName(), "Zoo");
  EXPECT_EQ(DM->qryGroupsName->AsString(), "Zoo");
}

TEST_F(MainGroupsTest, CancelDeletesNothingYetMovesOrphanedGroupsToTheTop) {
  OpenShown();
  // A group whose parent is long gone.
  Exec("insert into Groups (Name, Parent) values ('Stray', 999)");
  DM->qryGroups->Refresh();
  Application->ProcessMessages();
  Focus("Home");
  const int groups = Number("select count(*) from Groups");
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
  frmMain->mnuPUGroupsDelete->Click();
  EXPECT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Number("select count(*) from Groups"), groups);
  EXPECT_EQ(Number("select Parent from Groups where Name = 'Stray'"), 0);
  EXPECT_EQ(frmMain->Treekx->HideSelectionColor(), cl3DLight);
  kt::TktTreeListNode* stray = frmMain->Treekx->FindNodeByKey(GroupID("Stray"));
  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(stray->Level(), 0);
}

// The question sees the red selection.
class TColourWatch : public TScriptedUIService {
 public:
  int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                 int HelpCtx) override {
    colour = frmMain->Treekx->HideSelectionColor();
    textColour = frmMain->Treekx->HideSelectionTextColor();
    return TScriptedUIService::MessageDlg(Msg, DlgType, Buttons, HelpCtx);
  }
  TColor colour = clNone, textColour = clNone;
};

TEST_F(MainGroupsTest, TheSelectionIsRedWhileTheQuestionIsOpen) {
  OpenShown();
  Focus("Home");
  TColourWatch watch;
  watch.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
  SetUIService(&watch);
  frmMain->mnuGroupsDelete->Click();
  SetUIService(&ui_);
  EXPECT_EQ(watch.colour, TColor(255));
  EXPECT_EQ(watch.textColour, clWhite);
  EXPECT_EQ(GroupsNamed("Home"), 1);
}

TEST_F(MainGroupsTest, DeletingTheLastGroupInDisplayOrderLeavesTheFocusToTheTree) {
  OpenShown();
  // Work is last at the top level; Bank, its child, lies inside it.
  Focus("Work");
  frmMain->Treekx->FocusedNode()->Collapse(false);
  frmMain->mnuGroupsDelete->Click();
  EXPECT_EQ(GroupsNamed("Work"), 0);
  EXPECT_EQ(Number("select count(*) from Groups"), 1);
  EXPECT_EQ(FocusedName(), "Home");
}

// What the tree and the data module do while a command runs: the changes of
// the tree's selection it tells of, the readings of the groups and of a
// group's accounts, and the tree's nodes read again.
class TWorkCounter : public TObject {
 public:
  TWorkCounter() {
    frmMain->Treekx->OnSelectedCountChange = TNotifyEvent(this, &TWorkCounter::SelectionChanged);
    DM->qryGroups->AfterRefresh = TDataSetNotifyEvent(this, &TWorkCounter::GroupsRead);
    DM->qryPasswords->AfterOpen = TDataSetNotifyEvent(this, &TWorkCounter::AccountsRead);
    nodesBefore = frmMain->Treekx->LoadWalkVisits();
    setAsideBefore = frmMain->Treekx->SetAsideNodes();
  }
  ~TWorkCounter() override {
    frmMain->Treekx->OnSelectedCountChange = nullptr;
    DM->qryGroups->AfterRefresh = nullptr;
    DM->qryPasswords->AfterOpen = nullptr;
  }
  void SelectionChanged(TObject*) { ++selectionChanges; }
  void GroupsRead(TDataSet*) { ++groupReads; }
  void AccountsRead(TDataSet*) { ++accountReads; }
  long long NodesRead() const { return frmMain->Treekx->LoadWalkVisits() - nodesBefore; }
  // Nodes a reload set aside to match them to the records again.
  long long NodesSetAside() const { return frmMain->Treekx->SetAsideNodes() - setAsideBefore; }
  int selectionChanges = 0, groupReads = 0, accountReads = 0;
  long long nodesBefore = 0, setAsideBefore = 0;
};

// Groups, Delete on a group without subgroups: Yes reads the groups and the
// tree's nodes once and the accounts of the group that follows once, and
// takes the group's node alone (no other node is matched to its record
// again); Cancel reads neither (no group lost its parent).
TEST_F(MainGroupsTest, AGroupDeleteReadsTheGroupsOnceAndTheNextGroupsAccountsOnce) {
  OpenShown();
  struct Case {
    int answer;
    int groupReads;
    bool gone;
    const char* focused;
  } cases[] = {{mrCancel, 0, false, "Empty"}, {mrYes, 1, true, "Home"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    if (!GroupsNamed("Empty")) {
      Exec("insert into Groups (Name, Parent) values ('Empty', 0)");
      DM->qryGroups->Refresh();
    }
    Focus("Empty");
    const long long groups = Number("select count(*) from Groups");
    ui_.Clear();
    ui_.Answer(TScriptedUIService::ukMessageDlg, c.answer);
    TWorkCounter counter;
    frmMain->mnuGroupsDelete->Click();
    EXPECT_EQ(GroupsNamed("Empty"), c.gone ? 0 : 1);
    EXPECT_EQ(FocusedName(), c.focused);
    EXPECT_EQ(DM->qryGroupsName->AsString(), c.focused);
    EXPECT_EQ(counter.groupReads, c.groupReads);
    EXPECT_EQ(counter.NodesRead(), c.groupReads * groups);
    EXPECT_EQ(counter.NodesSetAside(), 0);
    EXPECT_EQ(counter.accountReads, c.gone ? 1 : 0);
    EXPECT_TRUE(DM->qryPasswords->Active());
    EXPECT_EQ(DM->qryPasswords->RecordCount(),
              Number("select count(*) from Passwords where GroupID = " +
                     std::to_string(GroupID(c.focused))));
  }
}

// Groups, Delete after the log-in: the groups read again take the deleted
// group's node away and no more. The tree is not sorted again (taking nodes
// away keeps the order), so the locale is not asked and no sort key is made,
// and no node that stayed has a text written.
TEST_F(MainGroupsTest, AGroupDeleteAfterTheLogInAsksTheLocaleNothingAndWritesNoNodeText) {
  // The tree reads the groups for the first time with these among them, as
  // at a log-in.
  frmMain->BindDataModule(nullptr);
  OpenFixture();
  for (int i = 10; i < 40; ++i)
    Exec("insert into Groups (Name, Parent) values ('Spare " + std::to_string(i) + "', 0)");
  DM->qryGroups->Refresh();
  frmMain->BindDataModule(DM);
  frmMain->Show();
  Application->ProcessMessages();
  kt::TktDBTreeList* tree = frmMain->Treekx;
  ASSERT_GE(tree->Count(), 32);
  const int gone = GroupID("Spare 25");
  Focus("Spare 25");
  const long long calls = tree->LocaleSortCalls(), keys = tree->LocaleKeysMade(),
                  writes = tree->NodeTextWrites();
  const int roots = tree->Count();
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  frmMain->mnuGroupsDelete->Click();
  EXPECT_EQ(GroupsNamed("Spare 25"), 0);
  EXPECT_EQ(tree->FindNodeByKey(gone), nullptr);
  EXPECT_EQ(tree->Count(), roots - 1);
  EXPECT_EQ(FocusedName(), "Spare 26");
  EXPECT_EQ(tree->LocaleSortCalls() - calls, 0) << "calls of the locale";
  EXPECT_EQ(tree->LocaleKeysMade() - keys, 0) << "sort keys made";
  EXPECT_EQ(tree->NodeTextWrites() - writes, 0) << "texts written into nodes";
  for (int i = 0; i + 1 < tree->Count(); ++i)
    EXPECT_LE(AnsiCompareText(tree->Items(i)->Strings(0), tree->Items(i + 1)->Strings(0)), 0)
        << tree->Items(i)->Strings(0);
}

// Each move in a wide tree (the program's moves to the last group and back,
// Down and Up keys, the quick find of an account in the last group, a
// delete) finds its group's node without a walk
// over every group: the tree looks at its nodes once after they change and at
// a few for each move after that.
TEST_F(MainGroupsTest, MovesInAWideTreeLookAtTheirGroupsNodeAloneNotEveryGroup) {
  frmMain->BindDataModule(nullptr);
  OpenFixture();
  const int spare = 2000;
  for (int i = 0; i < spare; ++i)
    Exec("insert into Groups (Name, Parent) values ('Spare " + std::to_string(10000 + i) + "', 0)");
  Exec("insert into Groups (Name, Parent) values ('Zulu', 0)");
  Exec("insert into Passwords (GroupID, Description, ID, Password) values (" +
       std::to_string(GroupID("Zulu")) + ", 'Needle', 'me', 'p')");
  DM->qryGroups->Refresh();
  frmMain->BindDataModule(DM);
  frmMain->Show();
  Application->ProcessMessages();
  kt::TktDBTreeList* tree = frmMain->Treekx;
  const int groups = tree->Count();
  ASSERT_GT(groups, spare);
  ClickGroup("Home");
  const long long steps = tree->KeySearchSteps();
  for (int i = 0; i < 4; ++i) {
    Focus("Zulu");
    EXPECT_EQ(FocusedName(), "Zulu");
    Focus("Home");
    Key(VK_DOWN);
    Key(VK_UP);
    EXPECT_EQ(FocusedName(), "Home");
  }
  frmMain->txtFind->SetText("Needle");
  frmMain->cmdQuickFind->Click();
  Application->ProcessMessages();
  EXPECT_EQ(FocusedName(), "Zulu");
  EXPECT_LE(tree->KeySearchSteps() - steps, groups + 100) << "nodes looked at for the moves";

  // A delete changes the nodes: they are looked at once more, then the moves
  // are cheap again.
  Focus("Spare 10500");
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  frmMain->mnuGroupsDelete->Click();
  Application->ProcessMessages();
  EXPECT_EQ(GroupsNamed("Spare 10500"), 0);
  EXPECT_EQ(FocusedName(), "Spare 10501");
  const long long afterDelete = tree->KeySearchSteps();
  for (int i = 0; i < 4; ++i) {
    Focus("Zulu");
    EXPECT_EQ(FocusedName(), "Zulu");
    Focus("Home");
  }
  EXPECT_LE(tree->KeySearchSteps() - afterDelete, groups + 100);
}

// A move of the program to another group (here the quick find) reads no node
// of the tree again, reads the group's accounts once, and selects the group
// alone in one step.
TEST_F(MainGroupsTest, AProgramMoveToAGroupReadsItsAccountsOnceAndNoGroup) {
  OpenShown();
  ClickGroup("Home");
  ASSERT_EQ(FocusedName(), "Home");
  TWorkCounter counter;
  frmMain->txtFind->SetText("4111");
  frmMain->cmdQuickFind->Click();
  Application->ProcessMessages();
  EXPECT_EQ(FocusedName(), "Bank");
  ASSERT_EQ(frmMain->Treekx->GetSelectedCount(), 1);
  EXPECT_EQ(frmMain->Treekx->GetSelectedItem(0), Focused());
  EXPECT_EQ(counter.NodesRead(), 0);
  EXPECT_EQ(counter.groupReads, 0);
  EXPECT_EQ(counter.accountReads, 1);
  EXPECT_LE(counter.selectionChanges, 1);
}

// Selecting the focused group alone clears and sets the selection once: the
// tree tells of a change of its selection at most once, and of the focused
// group's changed selected state (which reads its accounts) only when it
// changed.
TEST_F(MainGroupsTest, SelectingTheFocusedGroupRebuildsTheSelectionOnce) {
  OpenShown();
  struct Case {
    const char* before;
    std::function<void()> select;
    int selectionChanges, accountReads;
  } cases[] = {
      {"the focused group alone", [] {}, 0, 0},
      {"nothing", [] { frmMain->Treekx->ClearSelection(); }, 1, 1},
      {"the focused group and another",
       [] { frmMain->Treekx->FindNodeByKey(GroupID("Home"))->SetSelected(true); }, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Focus("Work");
    c.select();
    TWorkCounter counter;
    SelectFocusedGroup();
    ASSERT_EQ(frmMain->Treekx->GetSelectedCount(), 1);
    EXPECT_EQ(frmMain->Treekx->GetSelectedItem(0), Focused());
    EXPECT_EQ(FocusedName(), "Work");
    EXPECT_EQ(counter.selectionChanges, c.selectionChanges);
    EXPECT_EQ(counter.accountReads, c.accountReads);
    EXPECT_EQ(counter.NodesRead(), 0);
  }
}

// The group a command of the program moved to is the one selected, alone:
// Groups, Delete then names it and would take it, not the group clicked
// before.
TEST_F(MainGroupsTest, EachMoveOfTheProgramSelectsTheGroupItMakesCurrent) {
  OpenShown();
  struct Case {
    const char* name;
    std::function<void()> move;  // to Card, in Bank
  } cases[] = {
      {"Enter in the expiry list",
       [] {
         uint16_t key = VK_RETURN;
         frmMain->tvExpireKeyDown(frmMain->tvExpire, key, TShiftState());
       }},
      {"quick find",
       [] {
         frmMain->txtFind->SetText("4111");
         frmMain->cmdQuickFind->Click();
       }},
      {"Go to Account of Expiring Accounts",
       [] {
         OpenExpireWarningQuery(400);
         auto* box = Create<TfrmExpired>(Application);
         box->Show();
         Application->ProcessMessages();
         box->tvWarn->DataController()->ChangeFocusedRowIndex(0);
         box->cmdOK->Click();
       }},
  };
  for (const Case& c : cases) {
    ClickGroup("Home");
    ASSERT_EQ(FocusedName(), "Home") << c.name;
    c.move();
    Application->ProcessMessages();
    EXPECT_EQ(DM->qryGroupsName->AsString(), "Bank") << c.name;
    EXPECT_EQ(FocusedName(), "Bank") << c.name;
    ASSERT_EQ(frmMain->Treekx->GetSelectedCount(), 1) << c.name;
    EXPECT_EQ(frmMain->Treekx->GetSelectedItem(0), Focused()) << c.name;
    ui_.Clear();
    ui_.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
    frmMain->mnuGroupsDelete->Click();
    EXPECT_EQ(Questions(),
              std::vector<std::string>{
                  "Are you sure you want to delete the group \"Bank\"?\r\nAll passwords in this "
                  "group, as well as sub-groups and passwords will also be deleted!"})
        << c.name;
  }
}

// The question names what the deletion takes, the selection, whatever record
// the groups query stands on.
TEST_F(MainGroupsTest, TheQuestionNamesTheSelectedGroup) {
  OpenShown();
  Focus("Home");
  // The query moved on without the tree's selection.
  DM->qryGroups->Locate("GroupID", GroupID("Work"), TLocateOptions());
  Application->ProcessMessages();
  ASSERT_EQ(frmMain->Treekx->GetSelectedCount(), 1);
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  frmMain->mnuGroupsDelete->Click();
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find("\"Home\""), std::string::npos) << Questions()[0];
  EXPECT_EQ(GroupsNamed("Home"), 0);
  EXPECT_EQ(GroupsNamed("Work") + GroupsNamed("Bank"), 2);
}

// A chain of Depth groups "Level 1" ... under the top group "Deep", in one
// transaction; the first and the last level hold an account each, the last
// one with a history row. Answers the GroupIDs from "Deep" down.
// (The fixture's statement helpers, reached from outside a test.)
struct TDeepChainSql : AppWindowTest {
  using AppWindowTest::Exec;
  using AppWindowTest::Number;
};

std::vector<int> AddDeepChain(int Depth) {
  std::vector<int> ids;
  DM->DB->StartTransaction();
  int parent = 0;
  for (int level = 0; level <= Depth; ++level) {
    const std::string name = level ? "Level " + std::to_string(level) : "Deep";
    TDeepChainSql::Exec("insert into Groups (Name, Parent) values ('" + name + "', " +
                        std::to_string(parent) + ")");
    parent = TDeepChainSql::Number("select max(GroupID) from Groups");
    ids.push_back(parent);
  }
  for (int group : {ids[1], ids.back()})
    TDeepChainSql::Exec("insert into Passwords (GroupID, Description, Password) values (" +
                        std::to_string(group) + ", 'Chained', 'p')");
  const int account = TDeepChainSql::Number("select max(PasswordID) from Passwords");
  TDeepChainSql::Exec(
      "insert into History (GroupID, PasswordID, DateChange, FieldName, OldValue, NewValue) "
      "values (" +
      std::to_string(ids.back()) + ", " + std::to_string(account) +
      ", Now(), 'Password', 'a', 'b')");
  DM->DB->Commit();
  DM->qryGroups->Refresh();
  Application->ProcessMessages();
  return ids;
}

// The statements the deletion sends, counted and run (or refused from the
// Fail-th on), and the records the groups query deletes one at a time.
int statementsRun = 0;
int failAt = 0;
void CountedStatement(const AnsiString& Sql) {
  if (failAt && ++statementsRun >= failAt) throw Exception("The disk is full.");
  if (!failAt) ++statementsRun;
  RunLiveStatement(Sql);
}
class TRecordDeletes : public TObject {
 public:
  void Count(TDataSet*) { ++count; }
  int count = 0;
};

class MainGroupsDeepTest : public MainGroupsTest {
 protected:
  void SetUp() override {
    MainGroupsTest::SetUp();
    statementsRun = failAt = 0;
    RunStatementFunction() = CountedStatement;
  }
  void TearDown() override {
    RunStatementFunction() = RunLiveStatement;
    if (DM) DM->qryGroups->BeforeDelete = TDataSetNotifyEvent();
    MainGroupsTest::TearDown();
  }
  // Every group's, account's and history row's key, in one text.
  static std::string Rows() {
    std::string rows;
    for (const char* sql : {"select GroupID from Groups", "select PasswordID from Passwords",
                            "select HistoryID from History"}) {
      TOwned<TQuery> q = CreateOwned<TQuery>(Application);
      q->SetDatabaseName(DatabaseAlias());
      q->SQL()->SetText(sql);
      q->Open();
      for (; !q->Eof(); q->Next()) rows += q->Fields()->Fields(0)->AsString() + " ";
      rows += "| ";
    }
    return rows;
  }
  TRecordDeletes deletes_;
};

// Groups, Delete on the top of a chain of 1,200 levels: the chain, its
// accounts and their history go; Home, Work and Bank with theirs stay. The
// work is a statement per few hundred groups, none of them deleted as a
// record of the tree's query.
TEST_F(MainGroupsDeepTest, ADeepBranchGoesWholeInAFewStatements) {
  constexpr int kDepth = 1200;
  OpenShown();
  const std::string before = Rows();
  const std::vector<int> chain = AddDeepChain(kDepth);
  Focus("Deep");
  DM->qryGroups->BeforeDelete = TDataSetNotifyEvent(&deletes_, &TRecordDeletes::Count);
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  frmMain->mnuGroupsDelete->Click();
  EXPECT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(deletes_.count, 0);
  EXPECT_GE(statementsRun, 1);
  EXPECT_LE(statementsRun, kDepth / 100);
  EXPECT_EQ(frmMain->Treekx->FindNodeByKey(chain[0]), nullptr);
  EXPECT_EQ(frmMain->Treekx->FindNodeByKey(chain.back()), nullptr);
  EXPECT_NE(frmMain->Treekx->FindNodeByKey(GroupID("Bank")), nullptr);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

// A statement refused part-way leaves every group, account and history row
// of the chain in place, and the failure reaches the user.
TEST_F(MainGroupsDeepTest, AFailurePartWayDeletesNothing) {
  constexpr int kDepth = 1200;
  OpenShown();
  AddDeepChain(kDepth);
  const std::string before = Rows();
  Focus("Deep");
  failAt = 2;
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  bool reported = false;
  try {
    frmMain->mnuGroupsDelete->Click();
  } catch (const Exception& E) {
    reported = E.Message() == "The disk is full.";
  }
  EXPECT_TRUE(reported);
  EXPECT_EQ(statementsRun, 2);
  EXPECT_EQ(Rows(), before);
  EXPECT_FALSE(DM->DB->InTransaction());
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_NE(frmMain->Treekx->FindNodeByKey(GroupID("Deep")), nullptr);
}

// ---------------------------------------------------------------------------
// Move to top level and the popup

TEST_F(MainGroupsTest, MoveToTopLevelMakesTheGroupATopLevelOneAndKeepsItFocused) {
  OpenShown();
  Focus("Bank");
  ASSERT_EQ(Focused()->Level(), 1);
  frmMain->mnuPUGroupsMoveGrouptoTopLevel->Click();
  Application->ProcessMessages();
  EXPECT_EQ(Number("select Parent from Groups where Name = 'Bank'"), 0);
  EXPECT_EQ(FocusedName(), "Bank");
  EXPECT_EQ(Focused()->Level(), 0);
}

TEST_F(MainGroupsTest, ThePopupFollowsTheGroupsAndTheFocusedLevel) {
  OpenShown();
  struct Case {
    const char* focus;  // null: no groups at all
    bool enabled, moveVisible;
  } cases[] = {{"Work", true, false}, {"Bank", true, true}, {nullptr, false, true}};
  for (const Case& c : cases) {
    if (c.focus) {
      Focus(c.focus);
    } else {
      DeleteAllGroups();
    }
    frmMain->PopupGroupsPopup(frmMain->PopupGroups);
    const char* name = c.focus ? c.focus : "none";
    EXPECT_TRUE(frmMain->mnuPUGroupsAdd->Enabled()) << name;
    EXPECT_EQ(frmMain->mnuPUGroupsEdit->Enabled(), c.enabled) << name;
    EXPECT_EQ(frmMain->mnuPUGroupsDelete->Enabled(), c.enabled) << name;
    EXPECT_EQ(frmMain->mnuPUGroupsMoveGrouptoTopLevel->Enabled(), c.enabled) << name;
    EXPECT_EQ(frmMain->mnuPUGroupsMoveGrouptoTopLevel->Visible(), c.moveVisible) << name;
  }
}

// ---------------------------------------------------------------------------
// Clicks and the name editor

// A click only chooses a group: what is typed next searches the tree, the
// Delete key asks about the group, and no name changes, also after the
// double-click time.
TEST_F(MainGroupsTest, AClickChoosesAGroupAndTheKeysTypedNextRenameNothing) {
  OpenShown();
  const std::vector<std::string> names = GroupNames();
  struct Case {
    const char* name;
    std::function<void()> keys;
    const char* focusAfter;
    const char* asked;       // the group the question names, or nullptr for none
    const char* clickAfter;  // the user moves on to another group
  } cases[] = {
      {"letters", [] { TypeKeys(GetFocus(), "ho"); }, "Home", nullptr, "Work"},
      {"Delete", [] { KeyToFocus(VK_DELETE); }, "Work", "\"Work\"", "Home"},
  };
  for (const Case& c : cases) {
    Focus("Home");
    frmMain->Treekx->SetFocus();
    ClickGroup("Work");
    Pump(GetDoubleClickTime() + 200);
    EXPECT_FALSE(Editing()) << c.name;
    ASSERT_EQ(FocusedName(), "Work") << c.name;
    ui_.Clear();
    ui_.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
    c.keys();
    EXPECT_FALSE(Editing()) << c.name;
    EXPECT_EQ(FocusedName(), c.focusAfter) << c.name;
    if (c.asked) {
      ASSERT_EQ(Questions().size(), 1u) << c.name;
      EXPECT_NE(Questions()[0].find(c.asked), std::string::npos) << Questions()[0];
    } else {
      EXPECT_TRUE(Questions().empty()) << c.name;
    }
    ClickGroup(c.clickAfter);
    EXPECT_EQ(GroupNames(), names) << c.name;
  }
}

// A second click on the group that has the focus opens its name for editing
// once the double-click time has passed, not at the click.
TEST_F(MainGroupsTest, ASecondClickOnTheFocusedGroupOpensItsNameAfterTheDoubleClickTime) {
  OpenShown();
  Focus("Work");
  frmMain->Treekx->SetFocus();
  ClickGroup("Work");
  EXPECT_FALSE(Editing());
  EXPECT_TRUE(PumpUntil(Editing, 5000));
  EXPECT_EQ(FocusedName(), "Work");
}

// After a click, Groups, Delete asks about the group clicked and deletes it
// alone.
TEST_F(MainGroupsTest, AfterAClickGroupsDeleteAsksAndDeletesTheGroupClicked) {
  OpenShown();
  Focus("Work");
  frmMain->Treekx->SetFocus();
  ClickGroup("Home");
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  frmMain->mnuGroupsDelete->Click();
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find("\"Home\""), std::string::npos) << Questions()[0];
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Work", "Bank"}));
}

// Groups, Edit opens the focused group's name, and the name typed there
// and confirmed with Enter is the group's new name.
TEST_F(MainGroupsTest, GroupsEditRenamesTheFocusedGroup) {
  OpenShown();
  Focus("Home");
  frmMain->Treekx->SetFocus();
  frmMain->mnuGroupsEdit->Click();
  ASSERT_TRUE(Editing());
  SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
  TypeKeys(GetFocus(), "Family");
  KeyToFocus(VK_RETURN);
  EXPECT_FALSE(Editing());
  // The record is written as the user moves on.
  ClickGroup("Work");
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Family", "Work", "Bank"}));
}

// Groups, Delete while a name is being typed closes the editor with the name
// as it was and then asks.
TEST_F(MainGroupsTest, GroupsDeleteClosesTheNameEditorUnchangedAndAsks) {
  OpenShown();
  const std::vector<std::string> names = GroupNames();
  Focus("Home");
  frmMain->Treekx->SetFocus();
  frmMain->mnuGroupsEdit->Click();
  ASSERT_TRUE(Editing());
  TypeKeys(GetFocus(), "xyz");
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
  frmMain->mnuGroupsDelete->Click();
  EXPECT_FALSE(Editing());
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find("\"Home\""), std::string::npos) << Questions()[0];
  // Moving on writes the record as it is.
  ClickGroup("Work");
  EXPECT_EQ(GroupNames(), names);
}

// ---------------------------------------------------------------------------
// Keys, expanding and the focused group

TEST_F(MainGroupsTest, TheTreesKeys) {
  OpenShown();
  frmMain->Treekx->SetFocus();
  struct Case {
    const char* focus;
    bool expanded;
    WORD key;
    const char* focusAfter;
    bool expandedAfter;  // of the node focused before
  } cases[] = {
      {"Work", false, VK_RIGHT, "Work", true},   // expands
      {"Work", true, VK_RIGHT, "Bank", true},    // to the next displayed node
      {"Work", true, VK_LEFT, "Work", false},    // collapses
      {"Work", false, VK_LEFT, "Work", false},   // top level: stays
      {"Bank", false, VK_LEFT, "Work", false},   // below the top: to the previous node
      {"Home", false, VK_RIGHT, "Home", false},  // nothing to expand; no next move either
  };
  for (const Case& c : cases) {
    Focus(c.focus);
    TktTreeListNode* node = Focused();
    ASSERT_NE(node, nullptr) << c.focus;
    if (c.expanded)
      node->Expand(false);
    else
      node->Collapse(false);
    Key(c.key);
    EXPECT_EQ(FocusedName(), c.focusAfter) << c.focus << " " << c.key;
    EXPECT_EQ(node->Expanded(), c.expandedAfter) << c.focus << " " << c.key;
  }
  // Delete asks about the focused group.
  Focus("Home");
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
  Key(VK_DELETE);
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find("\"Home\""), std::string::npos);
}

TEST_F(MainGroupsTest, ExpandCollapseActsOnTheFocusedGroupAndTheAllCommandsOnTheTree) {
  OpenShown();
  Focus("Work");
  TktTreeListNode* work = Focused();
  work->Collapse(false);
  frmMain->mnuGroupsExpandCollapse->Click();
  EXPECT_TRUE(work->Expanded());
  frmMain->mnuGroupsExpandCollapse->Click();
  EXPECT_FALSE(work->Expanded());
  frmMain->mnuGroupsExpandAll->Click();
  EXPECT_TRUE(work->Expanded());
  frmMain->mnuGroupsCollapseAll->Click();
  EXPECT_FALSE(work->Expanded());
}

TEST_F(MainGroupsTest, TheFocusedGroupsAccountsAreLoadedOnceAndAgainOnAClick) {
  OpenShown();
  Focus("Bank");
  EXPECT_EQ(DM->qryPasswords->RecordCount(), 2);
  EXPECT_EQ(frmMain->Treekx->Tag(), 1);
  // The press that focused the group clears the mark and loads nothing.
  DM->qryPasswords->Close();
  frmMain->TreekxMouseDown(frmMain->Treekx, mbLeft, TShiftState(), 0, 0);
  EXPECT_EQ(frmMain->Treekx->Tag(), 0);
  EXPECT_FALSE(DM->qryPasswords->Active());
  // A press on the group that has the focus loads its accounts again.
  frmMain->TreekxMouseDown(frmMain->Treekx, mbLeft, TShiftState(), 0, 0);
  EXPECT_TRUE(DM->qryPasswords->Active());
  EXPECT_EQ(DM->qryPasswords->RecordCount(), 2);
  // Hidden, the window leaves the accounts alone.
  frmMain->Hide();
  DM->qryPasswords->Close();
  Focus("Home");
  EXPECT_FALSE(DM->qryPasswords->Active());
}

TEST_F(MainGroupsTest, FolderPictures) {
  OpenShown();
  Focus("Work");
  TktTreeListNode* work = Focused();
  TktTreeListNode* bank = frmMain->Treekx->FindNodeByKey(GroupID("Bank"));
  auto image = [](TktTreeListNode* N) {
    int i = 0;
    frmMain->TreekxGetImageIndex(frmMain->Treekx, N, i);
    return i;
  };
  auto selected = [](TktTreeListNode* N) {
    int i = 0;
    frmMain->TreekxGetSelectedIndex(frmMain->Treekx, N, i);
    return i;
  };
  work->Collapse(false);
  EXPECT_EQ(image(work), 0);
  EXPECT_EQ(selected(work), 0);
  EXPECT_EQ(selected(bank), 1);  // no children
  work->Expand(false);
  EXPECT_EQ(image(work), 1);
  EXPECT_EQ(selected(work), 1);
}

// ---------------------------------------------------------------------------
// The name hint

class MainGroupsHintTest : public MainGroupsTest {
 protected:
  TRect CellOf(const char* Name) {
    TRect r;
    frmMain->Treekx->GetCellRect(frmMain->Treekx->FindNodeByKey(GroupID(Name)), 0, r);
    return r;
  }
  void MoveTo(const TRect& Cell) {
    frmMain->TreekxMouseMove(frmMain->Treekx, TShiftState(), Cell.Left + 4,
                             (Cell.Top + Cell.Bottom) / 2);
  }
  static bool HintShown() {
    THintWindow* hint = frmMain->TreeHint;
    return hint->HandleAllocated() && IsWindowVisible(hint->Handle());
  }
  static int TextWidth(const AnsiString& Text) {
    return kt::TCustomktTreeList::MeasureTextWidth(frmMain->Treekx->Font(), Text);
  }
  void Rename(const char* From, const AnsiString& To) {
    Exec(std::string("update Groups set Name = '") + To.c_str() + "' where Name = '" + From + "'");
    DM->qryGroups->Refresh();
    Application->ProcessMessages();
  }
};

TEST_F(MainGroupsHintTest, ANameWiderThanItsCellShowsInFullForTwoSeconds) {
  OpenShown();
  const AnsiString longName = "A group name far too long for the tree";
  Rename("Home", longName);
  TRect cell = CellOf(longName.c_str());
  ASSERT_LT(cell.Width() - 5, TextWidth(longName));
  MoveTo(cell);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(frmMain->TreeHint->Caption(), longName);
  TPoint corner = frmMain->Treekx->ClientToScreen(TPoint(cell.Left - 1, cell.Top - 1));
  EXPECT_EQ(frmMain->TreeHint->Left(), corner.X);
  EXPECT_EQ(frmMain->TreeHint->Top(), corner.Y);
  EXPECT_TRUE(frmMain->TimerHint->Enabled());
  // It goes by itself when its two-second timer fires, and not before: while
  // the timer is armed the hint stays.
  EXPECT_EQ(frmMain->TimerHint->Interval(), 2000u);
  bool goneEarly = false;
  ASSERT_TRUE(PumpUntil([&] {
    goneEarly = goneEarly || (!HintShown() && frmMain->TimerHint->Enabled());
    return !HintShown();
  }));
  EXPECT_FALSE(goneEarly);
  EXPECT_FALSE(frmMain->TimerHint->Enabled());
  // A key in the tree hides it too.
  frmMain->TreekxMouseMove(frmMain->Treekx, TShiftState(), 0, 500);
  MoveTo(cell);
  ASSERT_TRUE(HintShown());
  frmMain->Treekx->SetFocus();
  Key(VK_SHIFT);
  EXPECT_FALSE(HintShown());
  // And the mouse leaving the accounts grid.
  frmMain->TreekxMouseMove(frmMain->Treekx, TShiftState(), 0, 500);
  MoveTo(cell);
  ASSERT_TRUE(HintShown());
  frmMain->GridMouseLeave(frmMain->GridkxAll);
  EXPECT_FALSE(HintShown());
}

TEST_F(MainGroupsHintTest, ANameThatFitsShowsNoHint) {
  OpenShown();
  TRect cell = CellOf("Home");
  ASSERT_GE(cell.Width() - 5, TextWidth("Home"));
  MoveTo(cell);
  EXPECT_FALSE(HintShown());
  EXPECT_FALSE(frmMain->TimerHint->Enabled());
}

TEST_F(MainGroupsHintTest, AVerticalScrollBarCountsSixteenPixels) {
  OpenShown();
  for (int i = 0; i < 40; ++i)
    Exec("insert into Groups (Name, Parent) values ('Filler " + std::to_string(100 + i) + "', 0)");
  DM->qryGroups->Refresh();
  Application->ProcessMessages();
  ASSERT_TRUE(GetWindowLongA(frmMain->Treekx->Handle(), GWL_STYLE) & WS_VSCROLL);
  const int room = CellOf("Home").Width() - 5;
  // A name that fits the cell, though not with the scroll bar's margin.
  AnsiString name = "A";
  // Wide letters first: the name stays within the field's 50 characters.
  while (TextWidth(name + "WW") <= room - 16) name += "W";
  while (TextWidth(name + "i") <= room - 16) name += "i";
  while (TextWidth(name) + 16 <= room) name += "i";
  ASSERT_LE(TextWidth(name), room);
  ASSERT_GT(TextWidth(name) + 16, room);
  Rename("Home", name);
  // The renamed group sorts to the top, which the scrolled tree may not show.
  frmMain->Treekx->FindNodeByKey(GroupID(name.c_str()))->MakeVisible();
  Application->ProcessMessages();
  MoveTo(CellOf(name.c_str()));
  EXPECT_TRUE(HintShown());
}

// ---------------------------------------------------------------------------
// Drag and drop

TEST_F(MainGroupsTest, TheStatementsAsSent) {
  EXPECT_EQ(PasswordIDList({7, 3, 12}), "7,3,12");
  EXPECT_EQ(MovePasswordsSql(4, "7,3"),
            "update passwords set GroupID =  4 WHERE (((passwordID) In (7,3)))");
  EXPECT_EQ(CopyPasswordsSql("7,3"),
            "Insert into Passwords (Description,ID,Password,AssignDate,ExpireDate,Email,URL,URL2,"
            "ID2,Notes,GroupID) Select Description,ID,Password,AssignDate,ExpireDate,Email,URL,"
            "URL2,ID2,Notes,:paramGroupID from Passwords WHERE (((passwordID) In (7,3)))");
  EXPECT_EQ(MoveGroupToTopLevelSql(3), "update groups set Parent = 0 where GroupID = 3");
  EXPECT_EQ(OrphanGroupsSql(),
            "UPDATE Groups SET Groups.Parent = 0 WHERE (((Groups.Parent) Not In (select groupid "
            "from groups) And (Groups.Parent)<>0))");
}

// The tree's one column of names reaches its right edge: no empty band beside
// it takes part of the width and cuts the names short.
TEST_F(MainGroupsTest, TheNamesColumnSpansTheWholeTree) {
  OpenShown();
  Focus("Home");
  ASSERT_NE(Focused(), nullptr);
  auto* tree = frmMain->Treekx;
  EXPECT_EQ(tree->GetVisibleBandCount(), 1);
  TRect cell;
  tree->GetCellRect(Focused(), 0, cell);
  EXPECT_GE(cell.Right, tree->ClientWidth() - 1);
}

TEST_F(MainGroupsTest, DragOverAcceptsTheGridAndTheTreeUnlessEditingIsLocked) {
  OpenShown();
  auto accepts = [](TObject* Source) {
    bool accept = true;
    frmMain->TreekxDragOver(frmMain->Treekx, Source, 5, 5, dsDragMove, accept);
    return accept;
  };
  EXPECT_TRUE(accepts(frmMain->GridkxAll));
  EXPECT_TRUE(accepts(frmMain->Treekx));
  EXPECT_FALSE(accepts(frmMain->txtFind));
  frmMain->mnuEditLock->Click();
  EXPECT_FALSE(accepts(frmMain->GridkxAll));
  EXPECT_FALSE(accepts(frmMain->Treekx));
}

TEST_F(MainGroupsTest, DroppedAccountsAreCopiedWithCtrlAndMovedWithout) {
  OpenShown();
  const int home = GroupID("Home"), bank = GroupID("Bank"), work = GroupID("Work");
  Exec("insert into Passwords (GroupID, Description, ID) values (" + std::to_string(home) +
       ", 'Shop', 'buyer')");
  const int mail = AccountID("Mail"), router = AccountID("Router"), shop = AccountID("Shop");
  const int all = Number("select count(*) from Passwords");
  const int history = Number("select count(*) from History");
  // Rows picked in the accounts grid, then dragged onto a group: the tree
  // focuses the target while the grid's drag runs, so the grid keeps its rows.
  auto dragOnto = [&](const std::vector<int>& Rows, int Target) {
    Focus("Home");
    TkxGridTableController* controller = frmMain->tvMain->GetController();
    controller->ClearSelection();
    for (int r : Rows)
      controller->ChangeRecordSelection(frmMain->tvMain->GetViewData()->Records(r), true);
    const std::vector<int> picked = frmMain->SelectedPasswordIDs();
    frmMain->GridkxAll->BeginDrag(true);
    LocateGroup(Target);
    Application->ProcessMessages();
    // The drag has ended when the target hears of the drop.
    frmMain->GridkxAll->EndDrag(false);
    frmMain->TreekxDragDrop(frmMain->Treekx, frmMain->GridkxAll, 5, 5);
    Application->ProcessMessages();
    return picked;
  };
  // The grid lists Home by description: Mail, Router, Shop.
  HoldCtrl(true);
  ASSERT_EQ(dragOnto({2, 0, 1}, bank), (std::vector<int>{mail, router, shop}));
  EXPECT_EQ(Number("select count(*) from Passwords"), all + 3);
  EXPECT_EQ(Number("select count(*) from Passwords where GroupID = " + std::to_string(bank) +
                   " and Description in ('Mail', 'Router', 'Shop')"),
            3);
  EXPECT_EQ(Number("select count(*) from Passwords where PasswordID in (" + std::to_string(mail) +
                   "," + std::to_string(router) + "," + std::to_string(shop) +
                   ") and GroupID = " + std::to_string(home)),
            3);
  EXPECT_EQ(Number("select count(*) from History"), history);
  EXPECT_EQ(FocusedName(), "Bank");
  EXPECT_EQ(DM->qryPasswords->RecordCount(), 5);
  EXPECT_EQ(frmMain->tvMain->DataController()->GetRowCount(), 5);

  // Without Ctrl the original goes, its history with it, and the expiry list
  // names its new group.
  Exec("update Passwords set ExpireDate = '01/02/2030' where PasswordID = " + std::to_string(mail));
  DM->qryExpired->Refresh();
  auto expiringGroup = [&] {
    if (!DM->qryExpired->Locate("PasswordID", mail, TLocateOptions())) return AnsiString("-");
    return DM->qryExpired->FieldByName("Name")->AsString();
  };
  ASSERT_EQ(expiringGroup(), "Home");
  const int mailHistory =
      Number("select count(*) from History where PasswordID = " + std::to_string(mail));
  ASSERT_GT(mailHistory, 0);
  HoldCtrl(false);
  ASSERT_EQ(dragOnto({0}, work), (std::vector<int>{mail}));
  EXPECT_EQ(Number("select GroupID from Passwords where PasswordID = " + std::to_string(mail)),
            work);
  EXPECT_EQ(Number("select count(*) from History where PasswordID = " + std::to_string(mail)),
            mailHistory);
  EXPECT_EQ(Number("select count(*) from Passwords"), all + 3);
  EXPECT_EQ(FocusedName(), "Work");
  EXPECT_EQ(expiringGroup(), "Work");
}

TEST_F(MainGroupsTest, AGroupDroppedOnAGroupIsLocatedAndSelected) {
  OpenShown();
  // The tree has moved Home under Work by itself; the drop follows it.
  Exec("update Groups set Parent = " + std::to_string(GroupID("Work")) + " where Name = 'Home'");
  DM->qryGroups->Refresh();
  Application->ProcessMessages();
  DM->qryGroups->Locate("GroupID", GroupID("Home"), TLocateOptions());
  frmMain->TreekxDragDrop(frmMain->Treekx, frmMain->Treekx, 5, 5);
  Application->ProcessMessages();
  EXPECT_EQ(FocusedName(), "Home");
  EXPECT_EQ(frmMain->Treekx->GetSelectedCount(), 1);
  EXPECT_TRUE(Focused()->Selected());
  EXPECT_EQ(Focused()->Level(), 1);
}

}  // namespace

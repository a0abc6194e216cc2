// The column arrangement of the accounts grid: the lists it starts from, the
// moves between and within them, the refusals, and what OK does to the grid
// and its stored layout.
#include "ArrangeColumns.h"

#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "Skins.h"

namespace arrangecolumns_test {

using Names = std::vector<std::string>;

// Fixture for the column arrangement box, shown without a modal loop over the main window's
// accounts grid. A case sets up the grid with ShowOnly, opens the box, works its two lists (lbDest
// holds the shown columns, lbSource the hidden ones) and reads back the lists, the grid and the
// recorded messages.
class ArrangeColumnsTest : public AppWindowTest {
 protected:
  // The layout these cases store would be restored by every later case.
  static void ForgetLayout() {
    RegDeleteTreeA(HKEY_CURRENT_USER, (DatabaseAliasKey() + "\\frmMain.tvMain").c_str());
  }
  void SetUp() override {
    AppWindowTest::SetUp();
    ForgetLayout();
  }
  // The box goes first, while the main window whose grid it arranges still exists. The layout is
  // forgotten last, so that anything stored under its key during the teardown goes too.
  void TearDown() override {
    if (box_) box_->Free();
    AppWindowTest::TearDown();
    ForgetLayout();
  }
  void Open() {
    box_ = Create<TfrmArrangeColumns>(Application);
    box_->Show();
    Application->ProcessMessages();
  }
  // box_ is cleared before the click, so that TearDown does not free a box that OK has closed and
  // a case cannot go on using it. Call Open again for the next box.
  void OK() {
    TfrmArrangeColumns* box = box_;
    box_ = nullptr;
    box->cmdOK->Click();
    Application->ProcessMessages();
  }
  static Names Entries(TListBox* List) {
    Names names;
    for (int i = 0; i < List->Count(); ++i) names.push_back(List->Items()->Strings(i).c_str());
    return names;
  }
  // Makes exactly Items the selection. The first of them also becomes the current item, and the
  // selection is made again after that, so it holds even if setting the current item changed it.
  // Without Items the selection is just cleared.
  static void Select(TListBox* List, std::initializer_list<int> Items) {
    for (int i = 0; i < List->Count(); ++i) List->SetSelected(i, false);
    for (int i : Items) List->SetSelected(i, true);
    if (Items.size()) List->SetItemIndex(*Items.begin());
    for (int i : Items) List->SetSelected(i, true);
  }
  // The grid's shown columns, in their order.
  static Names Shown() {
    Names names;
    TkxGridDBTableView* view = frmMain->tvMain;
    for (int i = 0; i < view->GetVisibleColumnCount(); ++i)
      names.push_back(view->GetVisibleItem(i)->Caption().c_str());
    return names;
  }
  // Only Names shown, in this order.
  static void ShowOnly(const Names& Names) {
    // Hides everything first, then gives the named columns the places from the left: "Password",
    // "Description" get index 0 and 1, and the hidden columns stay behind them. A name that
    // matches no caption is skipped and takes no place.
    TkxGridDBTableView* view = frmMain->tvMain;
    for (int i = 0; i < view->GetColumnCount(); ++i) view->GetColumn(i)->SetVisible(false);
    int at = 0;
    for (const std::string& name : Names)
      for (int i = 0; i < view->GetColumnCount(); ++i)
        if (view->GetColumn(i)->Caption() == name.c_str()) {
          TkxGridColumn* column = view->GetColumn(i);
          column->SetVisible(true);
          column->SetIndex(at++);
          // SetIndex reorders the columns this loop counts through, so the search has to stop
          // here.
          break;
        }
  }
  // The message dialogs since the last ui_.Clear. Unlike Boxes, this leaves out plain message
  // boxes.
  std::vector<std::string> Infos() const {
    std::vector<std::string> texts;
    for (const auto& r : ui_.Requests())
      if (r.Kind == TScriptedUIService::ukMessageDlg) texts.push_back(r.Text);
    return texts;
  }

  TfrmArrangeColumns* box_ = nullptr;
};

const char kRefusal[] = "You must have at least one field visible!";

TEST_F(ArrangeColumnsTest, StartsFromTheStoredLayout) {
  OpenFixture();
  ShowOnly({"Password", "Description", "Web 2"});
  StoreGridLayout(frmMain->tvMain);
  // Another arrangement in between, so that the three names found below must have come from the
  // stored layout.
  ShowOnly({"ID"});
  RestoreGridLayout(frmMain->tvMain);
  ASSERT_EQ(Shown(), (Names{"Password", "Description", "Web 2"}));
  Open();
  EXPECT_EQ(box_->Caption(), " Arrange Columns");
  EXPECT_EQ(Entries(box_->lbDest), (Names{"Password", "Description", "Web 2"}));
  // The other seven of the ten columns, in the grid's order.
  EXPECT_EQ(Entries(box_->lbSource),
            (Names{"ID", "Assigned", "Expires", "Email", "Web", "Notes", "ID 2"}));
}

TEST_F(ArrangeColumnsTest, MovesEntriesAndRefusesToLeaveNoneDisplayed) {
  OpenFixture();
  ShowOnly({"Description"});
  Open();
  struct Step {
    const char* What;
    std::function<void()> Do;
    Names Source, Dest;
    bool Refused;
  };
  TListBox* source = box_->lbSource;
  TListBox* dest = box_->lbDest;
  // The steps build on one another: each expects the lists as the step before left them, so a step
  // cannot be moved or dropped alone. Source and Dest are the whole lists after the step.
  const Step steps[] = {
      {"remove the only one",
       [&] {
         Select(dest, {0});
         box_->cmdRight->Click();
       },
       {"ID", "Password", "Assigned", "Expires", "Email", "Web", "Notes", "Web 2", "ID 2"},
       {"Description"},
       true},
      {"add two at once: they arrive in reverse",
       [&] {
         // Entries 1 and 4 are Password and Email. Email ends up ahead of Password, right behind
         // Description.
         Select(source, {1, 4});
         box_->cmdLeft->Click();
       },
       {"ID", "Assigned", "Expires", "Web", "Notes", "Web 2", "ID 2"},
       {"Description", "Email", "Password"},
       false},
      {"remove all selected",
       [&] {
         // Refused as a whole: no entry moves, not even the two that could go without emptying the
         // list.
         Select(dest, {0, 1, 2});
         box_->cmdRight->Click();
       },
       {"ID", "Assigned", "Expires", "Web", "Notes", "Web 2", "ID 2"},
       {"Description", "Email", "Password"},
       true},
      {"remove one",
       [&] {
         // Entry 1 is Email. It goes to the end of the source list, not back to its old place
         // between Expires and Web.
         Select(dest, {1});
         box_->cmdRight->Click();
       },
       {"ID", "Assigned", "Expires", "Web", "Notes", "Web 2", "ID 2", "Email"},
       {"Description", "Password"},
       false},
      {"up at the first",
       [&] {
         Select(dest, {0});
         box_->cmdUP->Click();
       },
       {"ID", "Assigned", "Expires", "Web", "Notes", "Web 2", "ID 2", "Email"},
       {"Description", "Password"},
       false},
      {"down at the last",
       [&] {
         Select(dest, {1});
         box_->cmdDown->Click();
       },
       {"ID", "Assigned", "Expires", "Web", "Notes", "Web 2", "ID 2", "Email"},
       {"Description", "Password"},
       false},
      {"up",
       [&] {
         Select(dest, {1});
         box_->cmdUP->Click();
       },
       {"ID", "Assigned", "Expires", "Web", "Notes", "Web 2", "ID 2", "Email"},
       {"Password", "Description"},
       false},
      {"double click in the source adds",
       [&] {
         // The handler is called directly, with the list as its sender, and takes the entry
         // selected just before: ID, which joins at the end.
         Select(source, {0});
         source->OnDblClick(source);
       },
       {"Assigned", "Expires", "Web", "Notes", "Web 2", "ID 2", "Email"},
       {"Password", "Description", "ID"},
       false},
  };
  for (const Step& step : steps) {
    // Drops the messages of the step before, so that Infos below tells of this step alone.
    ui_.Clear();
    step.Do();
    EXPECT_EQ(Entries(source), step.Source) << step.What;
    EXPECT_EQ(Entries(dest), step.Dest) << step.What;
    EXPECT_EQ(Infos(), step.Refused ? Names{kRefusal} : Names{}) << step.What;
  }
  // Down keeps the moved entry selected at its new place.
  Select(dest, {0});
  box_->cmdDown->Click();
  EXPECT_EQ(Entries(dest), (Names{"Description", "Password", "ID"}));
  EXPECT_EQ(dest->ItemIndex(), 1);
  EXPECT_TRUE(dest->Selected(1));
}

TEST_F(ArrangeColumnsTest, DragsReorderAndMoveBetweenTheLists) {
  OpenFixture();
  ShowOnly({"Description", "ID", "Password", "Email"});
  Open();
  TListBox* source = box_->lbSource;
  TListBox* dest = box_->lbDest;
  // Before each of the three calls accept holds the opposite of the expected answer, so a handler
  // that leaves it alone fails the check.
  bool accept = true;
  box_->lbSourceDragOver(source, source, 5, 5, dsDragMove, accept);
  EXPECT_FALSE(accept) << "the source list takes drags only from the displayed list";
  box_->lbSourceDragOver(source, dest, 5, 5, dsDragMove, accept);
  EXPECT_TRUE(accept);
  accept = false;
  box_->lbDestDragOver(dest, source, 5, 5, dsDragMove, accept);
  EXPECT_TRUE(accept);
  // Within the displayed list: onto an entry, then below the last one.
  RECT item{};
  // Entry 2 is Password. The list box itself is asked for the rectangle, so the drop point fits
  // whatever the height of an entry is.
  SendMessageA(dest->Handle(), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  Select(dest, {0});
  // Description, dragged from index 0, takes index 2, and ID and Password each move up by one.
  box_->lbDestDragDrop(dest, dest, item.left + 3, item.top + 2);
  EXPECT_EQ(Entries(dest), (Names{"ID", "Password", "Description", "Email"}));
  EXPECT_EQ(dest->ItemIndex(), 2);
  Select(dest, {1});
  // Two pixels above the lower edge. The list must be taller than its four entries for this point
  // to miss them; Password then goes to the end.
  box_->lbDestDragDrop(dest, dest, 5, dest->ClientHeight() - 2);
  EXPECT_EQ(Entries(dest), (Names{"ID", "Description", "Email", "Password"}));
  EXPECT_EQ(dest->ItemIndex(), 3);
  // Between the lists.
  Select(source, {0});
  // The point lies near the top of the list, yet an entry from the other list is added at the end:
  // Assigned becomes the fifth.
  box_->lbDestDragDrop(dest, source, 5, 5);
  EXPECT_EQ(Entries(dest), (Names{"ID", "Description", "Email", "Password", "Assigned"}));
  Select(dest, {0});
  box_->lbSourceDragDrop(source, dest, 5, 5);
  EXPECT_EQ(Entries(dest), (Names{"Description", "Email", "Password", "Assigned"}));
  EXPECT_EQ(Entries(source).back(), "ID");
}

TEST_F(ArrangeColumnsTest, OKShowsTheChosenColumnsInTheirPlacesAndStoresTheLayout) {
  OpenFixture();
  // The same two columns run in both orders, so the result cannot be just the order the grid had
  // anyway.
  for (const Names& order : {Names{"Expires", "ID 2"}, Names{"ID 2", "Expires"}}) {
    ShowOnly({"Description"});
    Open();
    // The lists are filled by hand, which shows that OK goes by the captions in them and not by
    // what the box read when it opened.
    box_->lbDest->Items()->Clear();
    box_->lbSource->Items()->Clear();
    for (const char* name :
         {"Description", "ID", "Password", "Assigned", "Email", "Web", "Notes", "Web 2"})
      box_->lbSource->Items()->Add(name);
    for (const std::string& name : order) box_->lbDest->Items()->Add(name.c_str());
    OK();
    EXPECT_EQ(Shown(), order);
    EXPECT_EQ(frmMain->tvMainExpireDate->Index(), order[0] == "Expires" ? 0 : 1);
    EXPECT_EQ(frmMain->tvMainID2->Index(), order[0] == "ID 2" ? 0 : 1);
    EXPECT_TRUE(frmMain->tvMain->GetOptionsBehavior()->FocusCellOnTab());
    // Spoils the arrangement, so that the order can come back just from what OK stored.
    ShowOnly({"Notes"});
    RestoreGridLayout(frmMain->tvMain);
    EXPECT_EQ(Shown(), order) << "stored";
  }
  // One column left: Tab no longer moves between cells; letter case does not matter.
  Open();
  // The source list names the two columns shown until now, which have to be hidden. The others are
  // hidden already and stand in neither list.
  box_->lbDest->Items()->Clear();
  box_->lbDest->Items()->Add("web 2");
  box_->lbSource->Items()->Clear();
  box_->lbSource->Items()->Add("EXPIRES");
  box_->lbSource->Items()->Add("ID 2");
  OK();
  EXPECT_EQ(Shown(), (Names{"Web 2"}));
  EXPECT_FALSE(frmMain->tvMain->GetOptionsBehavior()->FocusCellOnTab());
}

}  // namespace arrangecolumns_test

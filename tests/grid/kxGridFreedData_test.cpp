// A compare handler that frees the dataset-bound table view (or its grid)
// on the paths where the data controller sorts its records again or finds
// one by its key: the dataset reopened, appended to, posted to and deleted
// from by the program or by the user's keys in the grid, a value chosen in
// a header's filter drop-down. The controller goes with the view in the
// middle of its work; the path that reached the handler ends there without
// touching it again and without an exception for the program. Freed blocks
// are overwritten meanwhile and access faults are counted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GridFreer.h"
#include "kxGridDBFixture.h"
#include "kxGridFilterPopup.h"
#include "kxGridLevel.h"
#include "kxGridSite.h"
#include "kxGridTableView.h"

namespace grid_freed_data_tests {

using grid_freer::Center;
using grid_freer::Holding;
using grid_freer::PressKey;
using grid_freer::TFreeing;
using grid_freer::TFreer;

// The counts of the table, printed at the program's end.
case_tally::TTally& tally = case_tally::NewTally("Grid freeing table of the data paths");

// The cases drive the fixture from outside: its parts are public.
class GridFreedDataTest : public grid_db_fixture::GridDBTest {
 public:
  using GridDBTest::form;
  using GridDBTest::grid;
  using GridDBTest::level;
  using GridDBTest::Pump;
  using GridDBTest::query;
  using GridDBTest::view;

  void SetUp() override {
    GridDBTest::SetUp();
    freer = Create<TFreer>();
    BindAccounts();
    view->GetOptionsView()->SetGroupByBox(false);
    view->OptionsData()->SetDeletingConfirmation(false);
    for (int i = 0; i < view->ItemCount(); ++i) view->Items(i)->SetWidth(60);
    // The records sorted by their descriptions: every reload sorts again.
    view->GetColumn(0)->SetSortOrder(soAscending);
    freer->target = view;
  }
  void TearDown() override {
    FreeAndNil(freer);
    GridDBTest::TearDown();
    freeing.End(tally);
  }
  grid_freer::TFreeingCase freeing;

  // Shows the grid with the view focused on its first cell.
  void Show() {
    form->Show();
    Pump();
    view->GetSite()->SetFocus();
    view->GetController()->SetFocusedRowIndex(0);
    view->GetController()->SetFocusedItem(view->GetColumn(0));
    Pump();
  }
  TkxDBDataController* Controller() { return view->GetDataController(); }
  HWND Site() { return view->GetSite()->Handle(); }
  void Key(WORD AKey) { PressKey(Site(), AKey); }
  // F2, a typed letter, and Enter in the cell editor of the focused cell.
  void EditAndEnter() {
    Key(VK_F2);
    HWND editor = GetFocus();
    ASSERT_NE(editor, Site());
    SendMessageA(editor, WM_CHAR, 'x', 1);
    if (!IsWindow(editor)) return;
    SendMessageA(editor, WM_KEYDOWN, VK_RETURN, 1);
    if (IsWindow(editor)) SendMessageA(editor, WM_KEYUP, VK_RETURN, 1);
  }
  // A click on the column's filter button, then a click on a value of the
  // list it drops down.
  void ChooseFilterValue(int AColumn, const char* AValue) {
    auto* popup = dynamic_cast<TkxGridFilterPopup*>(view->GetController()->GetFilterPopup());
    ASSERT_NE(popup, nullptr);
    popup->SetModalLoop(false);
    TkxGridColumnHeaderFilterButtonViewInfo* button = FilterButton(Info(), AColumn);
    ASSERT_NE(button, nullptr);
    PressFilterButton(Site(), button);
    ASSERT_TRUE(PumpUntil([&] { return popup->IsPopupShown(); }));
    ASSERT_TRUE(ClickFilterEntry(popup, AValue));
  }
  // The program changes the description of the dataset's record and posts it.
  void PostFromCode() {
    query->Edit();
    query->FieldByName("Description")->SetAsString("Zz changed");
    query->Post();
  }

  TFreer* freer = nullptr;
};

using T = GridFreedDataTest;

struct TFreeCase {
  std::string name;
  // Sets the view up before the compare handler is armed.
  std::function<void(T&)> setUp;
  std::function<void(T&)> drive;
};

std::vector<TFreeCase> Cases() {
  const auto smartRefresh = [](T& t) {
    t.Controller()->DataModeController()->SetSmartRefresh(true);
  };
  const auto ctrlDelete = [](T& t) { Holding(VK_CONTROL, [&] { t.Key(VK_DELETE); }); };
  const std::vector<TFreeCase> base = {
      // The dataset closed and opened again by the program: the reload sorts.
      {"DataSetReopenedByTheProgram", nullptr,
       [](T& t) {
         t.query->Close();
         t.query->Open();
       }},
      // A record the program appends is posted and the records sorted again.
      {"AppendByTheProgram", nullptr,
       [](T& t) {
         t.query->Append();
         t.query->FieldByName("Description")->SetAsString("Aa new");
         t.query->FieldByName("GroupID")->SetAsInteger(1);
         t.query->Post();
       }},
      // A value chosen in a header's filter drop-down filters and sorts again.
      {"FilterChosenInTheHeaderDropDown", nullptr,
       [](T& t) { t.ChooseFilterValue(3, "www.site1.example"); }},
      // Escape cancels the edit: the dataset is read again and sorted.
      {"CancelByEscapeAfterAnEdit", nullptr,
       [](T& t) {
         t.EditAndEnter();
         t.Key(VK_ESCAPE);
       }},
      // With the smart refresh, a posted or deleted record is found by its
      // key and the rows are filtered and sorted again.
      {"SmartRefreshPostByTheProgram", smartRefresh, [](T& t) { t.PostFromCode(); }},
      {"SmartRefreshPostByADownKeyAfterAnEdit", smartRefresh,
       [](T& t) {
         t.EditAndEnter();
         t.Key(VK_DOWN);
       }},
      {"SmartRefreshInsertKeyAfterAnEdit", smartRefresh,
       [](T& t) {
         t.EditAndEnter();
         t.Key(VK_INSERT);
       }},
      // The filter posts the edited record first.
      {"SmartRefreshFilterChosenAfterAnEdit", smartRefresh,
       [](T& t) {
         t.EditAndEnter();
         t.ChooseFilterValue(3, "www.site1.example");
       }},
      {"SmartRefreshDeleteByTheProgram", smartRefresh, [](T& t) { t.query->Delete(); }},
      {"SmartRefreshCtrlDelete", smartRefresh, ctrlDelete},
  };
  std::vector<TFreeCase> cases;
  for (const char* what : {"View", "Grid"})
    for (const TFreeCase& c : base) {
      const bool freesGrid = std::string(what) == "Grid";
      cases.push_back({c.name + "FreesThe" + what,
                       [c, freesGrid](T& t) {
                         if (c.setUp) c.setUp(t);
                         if (freesGrid) t.freer->target = t.grid;
                       },
                       c.drive});
    }
  return cases;
}

class GridFreedDataCaseTest : public GridFreedDataTest,
                              public ::testing::WithParamInterface<int> {};

TEST_P(GridFreedDataCaseTest, EndsThePathThatFiredIt) {
  const TFreeCase c = Cases()[GetParam()];
  Show();
  if (c.setUp) c.setUp(*this);
  Pump();
  freeing.Begin(c.name);
  view->DataController()->OnCompare = TFreeing<TkxDataControllerCompareEvent>::Make(freer);
  TLiveToken target(freer->target);
  TLiveToken gridAlive(grid);
  bool escaped = false;
  try {
    c.drive(*this);
  } catch (...) {
    escaped = true;
  }
  Pump();
  EXPECT_FALSE(escaped);
  freeing.SetReached(freer->calls > 0);
  EXPECT_GE(freer->calls, 1);
  EXPECT_FALSE(target);
  if (!gridAlive) {
    EXPECT_EQ(form->FindComponent("Grid1"), nullptr);
    return;
  }
  EXPECT_EQ(level->GridView(), nullptr);
  // The grid goes on without the view, its changes no longer held back.
  EXPECT_FALSE(grid->IsChangesLocked());
  Pump();
  EXPECT_NE(DrawToBitmap(grid), nullptr);
  // The dataset goes on for the program, its other controls told again.
  EXPECT_FALSE(query->ControlsDisabled());
  query->First();
  query->Next();
  EXPECT_TRUE(query->Active());
}

INSTANTIATE_TEST_SUITE_P(Paths, GridFreedDataCaseTest,
                         ::testing::Range(0, static_cast<int>(Cases().size())),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return Cases()[AInfo.param].name;
                         });

}  // namespace grid_freed_data_tests

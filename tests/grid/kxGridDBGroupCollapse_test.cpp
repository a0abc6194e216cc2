// Collapsing the group of the focused account in the dataset-bound view of
// the grouped accounts: the group closes and the focus stays on its group
// row, the dataset on the account. The dataset's record, not the group's
// first, is the focus's record there, so the grid must not open the group
// again to show it.
#include <gtest/gtest.h>

#include <string>

#include "kxGridDBFixture.h"
#include "kxGridSite.h"
#include "kxGridTableRowViewInfo.h"
#include "kxGridTableView.h"
#include "kxGridTableViewInfo.h"

namespace {

using grid_db_fixture::GridDBTest;

class GridDBGroupCollapseTest : public GridDBTest {
 protected:
  // The accounts grouped by their web address, every group open, the focus
  // on the last account of the first group (not the group's first record).
  void SetUp() override {
    GridDBTest::SetUp();
    BindAccounts();
    form->Show();
    Application->ProcessMessages();
    dc = view->GetDataController();
    view->GetColumn(0)->SetSortOrder(soAscending);
    view->GetColumn(3)->SetGroupIndex(0);
    dc->FullExpand();
    Application->ProcessMessages();
    groups = 0;
    for (int r = 0; r < dc->GetRowCount(); ++r)
      if (dc->GetRowInfo(r).Level == 0) ++groups;
    ASSERT_EQ(dc->GetRowInfo(0).Level, 0);
    lastOfFirst = 1;
    while (lastOfFirst + 1 < dc->GetRowCount() && dc->GetRowInfo(lastOfFirst + 1).Level == 1)
      ++lastOfFirst;
    ASSERT_GE(lastOfFirst, 2) << "the first group holds two accounts at least";
    dc->ChangeFocusedRowIndex(lastOfFirst);
    Application->ProcessMessages();
    account = query->FieldByName("Description")->AsString();
    ASSERT_EQ(account, dc->GetDisplayText(dc->GetRowInfo(lastOfFirst).RecordIndex, 0));
  }
  TkxGridTableViewInfo* Info() { return static_cast<TkxGridTableViewInfo*>(view->ViewInfo()); }
  // The expand button of the first group's row, as the user clicks it.
  void ClickTheFirstGroupsButton() {
    TkxCustomGridRecordViewInfo* row = Info()->RowsViewInfo()->Items(0);
    ASSERT_EQ(row->GridRecord()->Index(), 0);
    const TRect button = row->ExpandButtonBounds;
    ASSERT_FALSE(button.IsEmpty());
    const TPoint at((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
    HWND site = Info()->Site()->Handle();
    SendMouse(site, WM_MOUSEMOVE, at);
    SendMouse(site, WM_LBUTTONDOWN, at, MK_LBUTTON);
    SendMouse(site, WM_LBUTTONUP, at);
  }

  TkxGridDBDataController* dc = nullptr;
  int groups = 0, lastOfFirst = 0;
  AnsiString account;
};

// Collapse all through the view's data (as the grid's command does), or a
// click on the expand button of the focused account's group.
class GridDBGroupCollapseCaseTest : public GridDBGroupCollapseTest,
                                    public ::testing::WithParamInterface<bool> {};

TEST_P(GridDBGroupCollapseCaseTest, LeavesTheGroupClosedWithTheFocusOnItsRow) {
  const bool all = GetParam();
  const int before = dc->GetRowCount();
  if (all)
    view->GetViewData()->Collapse(true);
  else
    ClickTheFirstGroupsButton();
  Application->ProcessMessages();
  // The group rows alone, or all but the first group's accounts.
  const int left = all ? groups : before - lastOfFirst;
  EXPECT_EQ(dc->GetRowCount(), left);
  EXPECT_EQ(dc->GetFocusedRowIndex(), 0);
  EXPECT_FALSE(dc->GetRowInfo(0).Expanded);
  EXPECT_EQ(query->FieldByName("Description")->AsString(), account);
  // A paint lays the view out again without opening the group.
  Paint();
  EXPECT_EQ(dc->GetRowCount(), left);
}

INSTANTIATE_TEST_SUITE_P(Paths, GridDBGroupCollapseCaseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& AInfo) {
                           return std::string(AInfo.param ? "CollapseAllThroughTheViewsData"
                                                          : "AClickOnTheGroupsExpandButton");
                         });

}  // namespace

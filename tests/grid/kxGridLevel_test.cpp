// Grid levels: views on levels, heights, activation, visibility, detail
// clones, options and styles.
#include <gtest/gtest.h>

#include "Filer.h"
#include "GridFixture.h"
#include "TypInfo.h"
#include "kxStandardPainters.h"

namespace grid_level_tests {

// Each test starts on a fresh grid: the base set-up runs first, then MakeGrid supplies the grid,
// and the tests hang their levels under its RootLevel(). Levels directly under the root act as
// tabs, while deeper ones describe details.
class GridLevelTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid();
  }
  TkxGrid* grid = nullptr;
};

TEST_F(GridLevelTest, AViewSitsOnOneLevel) {
  TTestView* view = MakeView(grid, "View1");
  TkxGridLevel* first = AddLevel(grid->RootLevel(), "Level1", view);
  TkxGridLevel* second = AddLevel(grid->RootLevel(), "Level2", nullptr);
  ASSERT_EQ(view->Level(), first);
  // The view is never taken off the first level by hand. Giving it to the second level must clear
  // the first one's GridView() as well, or two levels would claim the same view.
  second->SetGridView(view);
  EXPECT_EQ(first->GridView(), nullptr);
  EXPECT_EQ(second->GridView(), view);
  EXPECT_EQ(view->Level(), second);
  // Taken off its level, a view made on the grid stays attached to it.
  second->SetGridView(nullptr);
  EXPECT_EQ(view->Level(), nullptr);
  EXPECT_EQ(view->Grid(), grid);
  EXPECT_EQ(grid->ViewCount(), 1);
}

TEST_F(GridLevelTest, HeightsAreNeverNegativeAndCutToTheMaximum) {
  TkxGridLevel* level = AddLevel(grid->RootLevel(), "Level1", nullptr);
  // A negative maximum is stored as 0, which the cases below show to mean "no limit".
  level->SetMaxDetailHeight(-1);
  EXPECT_EQ(level->MaxDetailHeight(), 0);
  // Each row sets a maximum, then checks one height. With maximum 300, 500 is cut to 300 and 200
  // passes unchanged. With maximum 0, 5000 stays 5000. A negative height becomes 0 with or without
  // a maximum.
  struct Case {
    int max, height, checked;
  } cases[] = {{300, 500, 300}, {300, 200, 200}, {300, -5, 0}, {0, 5000, 5000}, {0, -1, 0}};
  for (const Case& c : cases) {
    level->SetMaxDetailHeight(c.max);
    // CheckHeight corrects its argument in place, so it gets a copy and the const row keeps the
    // input for the failure message.
    int height = c.height;
    level->CheckHeight(height);
    EXPECT_EQ(height, c.checked) << c.max << " " << c.height;
  }
}

TEST_F(GridLevelTest, OnlyATabCanBeActivated) {
  TkxGridLevel* a = AddLevel(grid->RootLevel(), "LevelA", nullptr);
  TkxGridLevel* b = AddLevel(grid->RootLevel(), "LevelB", nullptr);
  TkxGridLevel* a1 = AddLevel(a, "LevelA1", nullptr);
  TkxGridLevel* a11 = AddLevel(a1, "LevelA11", nullptr);
  // Nothing has been activated by hand yet: the first tab added is active by itself.
  EXPECT_TRUE(a->IsActive());
  // Neither a child nor a grandchild of a tab can take over, so both calls must leave LevelA
  // active.
  a1->SetActive(true);
  a11->SetActive(true);
  EXPECT_EQ(grid->ActiveLevel(), a);
  b->SetActive(true);
  EXPECT_EQ(grid->ActiveLevel(), b);
  // Deactivating falls back to the first visible tab.
  b->SetActive(false);
  EXPECT_EQ(grid->ActiveLevel(), a);
  EXPECT_TRUE(a1->IsVisibleOnScreen());
  b->SetActive(true);
  // Being on screen depends on the active tab above the level, whereas the visible chain looks
  // only at the Visible settings. With LevelB active, LevelA1 fails the first test and still
  // passes the second.
  EXPECT_FALSE(a1->IsVisibleOnScreen());
  EXPECT_TRUE(a1->IsVisibleChain());
}

TEST_F(GridLevelTest, HidingTabsMovesTheActiveLevel) {
  TkxGridLevel* a = AddLevel(grid->RootLevel(), "LevelA", nullptr);
  TkxGridLevel* b = AddLevel(grid->RootLevel(), "LevelB", nullptr);
  TkxGridLevel* c = AddLevel(grid->RootLevel(), "LevelC", nullptr);
  b->SetActive(true);
  // Hiding the active tab hands activity to the first visible one, here LevelA. LevelC then moves
  // up to visible index 1, but its Index() stays 2 because hidden levels keep their place among
  // the children.
  b->SetVisible(false);
  EXPECT_EQ(grid->ActiveLevel(), a);
  EXPECT_EQ(b->VisibleIndex(), -1);
  EXPECT_EQ(c->VisibleIndex(), 1);
  EXPECT_EQ(c->Index(), 2);
  a->SetVisible(false);
  EXPECT_EQ(grid->ActiveLevel(), c);
  c->SetVisible(false);
  EXPECT_EQ(grid->ActiveLevel(), nullptr);
  EXPECT_EQ(grid->RootLevel()->VisibleCount(), 0);
  // Shown while no tab is active, a tab becomes the active one.
  b->SetVisible(true);
  EXPECT_EQ(grid->ActiveLevel(), b);
  a->SetVisible(true);
  EXPECT_EQ(grid->ActiveLevel(), b);
  // Visible order follows the order of the children, not the order of showing: LevelB was shown
  // first, yet LevelA comes before it.
  EXPECT_EQ(grid->RootLevel()->VisibleItems(0), a);
}

// The view is told how many of its level's children it shows.
TEST_F(GridLevelTest, VisibleChildrenReachTheView) {
  // Logs each notification as "child previous>new", so "Sub 1>0" means that hiding Sub took the
  // count of visible children from one to zero.
  struct TCountingView : TTestView {
    using TTestView::TTestView;
    void DetailVisibleCountChanged(TkxGridLevel* AChild, int APrev, int ACount) override {
      GridLog().push_back(AChild->Name() + " " + std::to_string(APrev) + ">" +
                          std::to_string(ACount));
    }
  };
  auto* view = Create<TCountingView>(form);
  view->SetControl(grid);
  TkxGridLevel* top = AddLevel(grid->RootLevel(), "Top", view);
  TkxGridLevel* sub = AddLevel(top, "Sub", nullptr);
  // Takes out whatever building the levels has logged, so the later comparison sees only the
  // effect of hiding Sub.
  TakeGridLog();
  // A view counts as a master only while its level has a visible child, so hiding the sole child
  // ends that.
  EXPECT_TRUE(view->IsMaster());
  sub->SetVisible(false);
  EXPECT_FALSE(view->IsMaster());
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"Sub 1>0"});
}

TEST_F(GridLevelTest, ClonesOfTheLevelsView) {
  TTestView* master = MakeView(grid, "Master");
  TTestView* pattern = MakeView(grid, "Pattern");
  TkxGridLevel* top = AddLevel(grid->RootLevel(), "Top", master);
  TkxGridLevel* sub = AddLevel(top, "Sub", pattern);
  TakeGridLog();
  // Without a handler, the level's own view is the pattern. The second argument is the record
  // number, which a handler would receive.
  TkxCustomGridView* clone = sub->CreateLinkedGridView(nullptr, 3);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->ClassType(), pattern->ClassType());
  EXPECT_EQ(clone->Level(), sub);
  EXPECT_EQ(clone->Grid(), grid);
  EXPECT_EQ(clone->PatternGridView(), pattern);
  EXPECT_EQ(pattern->CloneCount(), 1);
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"assign Pattern"});
  // The clone's lock was given back: the grid is not left locked.
  EXPECT_FALSE(grid->IsChangesLocked());
  // Freeing a clone must also remove it from its pattern's count.
  clone->Free();
  EXPECT_EQ(pattern->CloneCount(), 0);

  // Hidden, or told nil by OnGetGridView: no clone.
  sub->SetVisible(false);
  EXPECT_EQ(sub->CreateLinkedGridView(nullptr, 3), nullptr);
  sub->SetVisible(true);
  // Stands in for an application's handler: it notes the record asked for and answers through the
  // reference parameter. While choice is null, it refuses the clone even though the level has a
  // view of its own.
  struct TChooser : TObject {
    void Get(TkxGridLevel*, int ARecord, TkxCustomGridView*& AView) {
      records.push_back(ARecord);
      AView = choice;
    }
    TkxCustomGridView* choice = nullptr;
    std::vector<int> records;
  } chooser;
  sub->OnGetGridView = TkxGridLevelGetGridViewEvent(&chooser, &TChooser::Get);
  EXPECT_EQ(sub->CreateLinkedGridView(nullptr, 7), nullptr);
  EXPECT_EQ(chooser.records, std::vector<int>{7});
  EXPECT_EQ(pattern->CloneCount(), 0);
  // The handler's view is the pattern for that record.
  chooser.choice = master;
  TkxCustomGridView* other = sub->CreateLinkedGridView(nullptr, 8);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->PatternGridView(), master);
  // The chooser is a local of this test, while the level lives on in the grid, so the handler is
  // detached before the chooser goes out of scope.
  sub->OnGetGridView = {};
  other->Free();
}

TEST_F(GridLevelTest, DetailFrameWidthStoredRule) {
  TkxGridLevelOptions* root = grid->RootLevelOptions();
  TkxGridLevel* top = AddLevel(grid->RootLevel(), "Top", nullptr);
  TkxGridLevelOptions* options = top->Options();
  // The default is 0 for the root options and 1 for a level's own, and a width is stored only when
  // it differs from that default. Negative widths become 0 first, so -3 on the root is not stored,
  // while -1 on a level is.
  struct Case {
    TkxGridLevelOptions* options;
    int width, stored;
    bool isStored;
  } cases[] = {
      {root, 0, 0, false},   {root, 1, 1, true},    {root, -3, 0, false},   {options, 1, 1, false},
      {options, 0, 0, true}, {options, 2, 2, true}, {options, -1, 0, true},
  };
  EXPECT_EQ(options->DetailFrameWidth(), 1);
  for (const Case& c : cases) {
    c.options->SetDetailFrameWidth(c.width);
    EXPECT_EQ(c.options->DetailFrameWidth(), c.stored) << c.width;
    EXPECT_EQ(c.options->IsDetailFrameWidthStored(), c.isStored) << c.width;
  }
}

TEST_F(GridLevelTest, FrameColourAndTabStylesFollowThePainter) {
  TkxGridLevel* top = AddLevel(grid->RootLevel(), "Top", nullptr);
  // Expected colours are read from the grid's current painter, so the test holds whichever painter
  // is in use.
  TkxCustomLookAndFeelPainterClass painter = grid->LookAndFeel()->GetPainterClass();
  EXPECT_EQ(top->Options()->GetActualDetailFrameColor(), painter->DetailFrameColor());
  EXPECT_FALSE(top->Options()->IsDetailFrameColorStored());
  // A colour set by hand overrides the painter's and from then on counts as stored.
  top->Options()->SetDetailFrameColor(clRed);
  EXPECT_EQ(top->Options()->GetActualDetailFrameColor(), clRed);
  EXPECT_TRUE(top->Options()->IsDetailFrameColorStored());

  TkxViewParams params;
  grid->RootLevelStyles()->GetTabParams(top, params);
  EXPECT_EQ(params.Color, painter->TabColor());
  EXPECT_EQ(params.TextColor, painter->TabTextColor());
  EXPECT_EQ(params.Font, grid->Font());
  TkxViewParams background;
  grid->RootLevelStyles()->FillDefaultParams(TkxGridLevelStyles::TabsBackground, nullptr,
                                             background);
  EXPECT_EQ(background.Color, painter->TabsBackgroundColor());
}

// Caption, height, options and visibility end in the grid's changes.
TEST_F(GridLevelTest, SettingsEndInGridChanges) {
  TkxGridLevel* top = AddLevel(grid->RootLevel(), "Top", nullptr);
  struct TListener : TObject {
    void Changed(TkxCustomGrid*, TkxCustomGridView*) { ++count; }
    int count = 0;
  } listener;
  grid->OnLayoutChanged = TkxGridLayoutChangedEvent(&listener, &TListener::Changed);
  top->SetCaption("Accounts");
  EXPECT_EQ(listener.count, 1);
  // Setting the same caption again must not notify, so the count stays at 1.
  top->SetCaption("Accounts");
  EXPECT_EQ(listener.count, 1);
  grid->BeginUpdate();
  top->SetMaxDetailHeight(100);
  top->Options()->SetDetailTabsPosition(dtpTop);
  top->Options()->SetDetailFrameColor(clBlue);
  grid->EndUpdate();
  // The two size changes merge into one, which relayouts the grid; the
  // colour's own layout change follows it.
  EXPECT_EQ(listener.count, 3);
  grid->OnLayoutChanged = {};
}

}  // namespace grid_level_tests

namespace grid_level_tests {

// A grid stored with its levels comes back with the same tree and values;
// only values that differ from their defaults are written.
TEST_F(GridLevelTest, StoredLevelsComeBack) {
  // Created without an owner, so the test has to free it itself, as it does with the copy.
  TkxGrid* stored = Create<TkxGrid>(nullptr);
  stored->SetName("Stored");
  stored->SetDragOpeningWaitTime(250);
  stored->RootLevelOptions()->SetDetailFrameWidth(2);
  TkxGridLevel* a = stored->RootLevel()->Add(stored);
  a->SetName("LevelA");
  a->SetCaption("Accounts");
  a->SetMaxDetailHeight(120);
  a->Options()->SetDetailTabsPosition(dtpTop);
  TkxGridLevel* b = stored->RootLevel()->Add(stored);
  b->SetName("LevelB");
  b->SetVisible(false);
  TkxGridLevel* a1 = a->Add(stored);
  a1->SetName("LevelA1");
  a1->Options()->SetDetailFrameWidth(0);
  // Three widths cover the rule: LevelA keeps the default 1 and is not written, LevelA1 has 0 and
  // the root 2, and both of those are.
  EXPECT_FALSE(IsStoredProp(a->Options(), "DetailFrameWidth"));
  EXPECT_TRUE(IsStoredProp(a1->Options(), "DetailFrameWidth"));
  EXPECT_TRUE(IsStoredProp(stored->RootLevelOptions(), "DetailFrameWidth"));

  TMemoryStream* stream = Create<TMemoryStream>();
  WriteComponentToStream(stream, stored);
  stored->Free();
  TkxGrid* copy = Create<TkxGrid>(nullptr);
  copy->SetParent(form);
  // Writing leaves the position at the end of the stream, so it is rewound before reading. The
  // original grid is already gone, and the stream alone carries the values.
  stream->SetPosition(0);
  ReadComponentFromStream(stream, copy);
  stream->Free();

  EXPECT_EQ(copy->DragOpeningWaitTime(), 250);
  EXPECT_EQ(copy->RootLevelOptions()->DetailFrameWidth(), 2);
  TkxGridLevel* root = copy->RootLevel();
  ASSERT_EQ(root->Count(), 2);
  TkxGridLevel* ca = root->Items(0);
  TkxGridLevel* cb = root->Items(1);
  EXPECT_EQ(ca->Name(), "LevelA");
  EXPECT_EQ(ca->Caption(), "Accounts");
  EXPECT_EQ(ca->MaxDetailHeight(), 120);
  EXPECT_EQ(ca->Options()->DetailTabsPosition(), dtpTop);
  // This width was not written, so the 1 comes from the new level's own default.
  EXPECT_EQ(ca->Options()->DetailFrameWidth(), 1);
  EXPECT_EQ(cb->Name(), "LevelB");
  EXPECT_FALSE(cb->Visible());
  ASSERT_EQ(ca->Count(), 1);
  EXPECT_EQ(ca->Items(0)->Name(), "LevelA1");
  EXPECT_EQ(ca->Items(0)->Options()->DetailFrameWidth(), 0);
  // The nested level must belong to the grid that read it.
  EXPECT_EQ(ca->Items(0)->Control(), copy);
  // No level was activated by hand: LevelA is the only visible tab, since LevelB comes back
  // hidden.
  EXPECT_EQ(copy->ActiveLevel(), ca);
  copy->Free();
}

}  // namespace grid_level_tests

// The per-record cache of a view's calculated values.
#include "GridFixture.h"

namespace {

// Entry whose destruction and UnassignValues calls can be observed. The cache makes entries
// itself, through the class that TTestCache names, so the test reads their behaviour from the
// shared log and from static members.
class TTestCacheItem : public TkxCustomGridViewInfoCacheItem {
  KL_CLASS(TTestCacheItem, TkxCustomGridViewInfoCacheItem)
 public:
  using TkxCustomGridViewInfoCacheItem::TkxCustomGridViewInfoCacheItem;
  ~TTestCacheItem() override { ++freed; }
  void UnassignValues(bool AKeepMaster) override {
    GridLog().push_back("unassign " + std::to_string(Index) + (AKeepMaster ? " keep" : ""));
    // Asking the cache again from an entry must not run it twice.
    if (reenter) Owner->UnassignValues(AKeepMaster);
  }
  // Static, because entries come and go inside the cache while the count must outlive them. SetUp
  // resets both members so that no test inherits them from an earlier one.
  static inline int freed = 0;
  static inline bool reenter = false;
};

class TTestCache : public TkxCustomGridViewInfoCache {
  KL_CLASS(TTestCache, TkxCustomGridViewInfoCache)
 public:
  using TkxCustomGridViewInfoCache::TkxCustomGridViewInfoCache;
  TkxCustomGridViewInfoCacheItemClass GetItemClass() override {
    return &TTestCacheItem::StaticClass();
  }
};

class GridViewInfoCacheTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    view = MakeView(MakeGrid(), "View1");
    cache = Create<TTestCache>(view);
    TTestCacheItem::freed = 0;
    TTestCacheItem::reenter = false;
  }
  // The cache goes before the fixture takes the grid and view down. FreeAndNil leaves null behind,
  // so a test that has already freed the cache does not cause a second free here.
  void TearDown() override {
    FreeAndNil(cache);
    GridTest::TearDown();
  }
  TTestView* view = nullptr;
  TTestCache* cache = nullptr;
};

TEST_F(GridViewInfoCacheTest, EntriesAreMadeOnDemandAndFreedOnResize) {
  cache->SetCount(4);
  EXPECT_FALSE(cache->HasItem(2));
  TkxCustomGridViewInfoCacheItem* item = cache->GetItem(2);
  EXPECT_EQ(item, cache->GetItem(2));
  EXPECT_EQ(item->Index, 2);
  EXPECT_EQ(item->Owner, cache);
  EXPECT_NE(dynamic_cast<TTestCacheItem*>(item), nullptr);
  cache->GetItem(0);
  // With a count of 4 the valid indexes are 0 to 3, so 4 and -1 are the nearest ones outside at
  // either end.
  EXPECT_THROW(cache->GetItem(4), EListError);
  EXPECT_THROW(cache->GetItem(-1), EListError);
  cache->SetCount(3);
  // Entries 0 and 2 existed. Both are freed, though index 0 still fits the new count of 3: a
  // resize drops the entries rather than trimming the tail.
  EXPECT_EQ(TTestCacheItem::freed, 2);
  EXPECT_EQ(cache->Count(), 3);
  EXPECT_FALSE(cache->HasItem(2));
  cache->GetItem(1);
  FreeAndNil(cache);
  // Entry 1, made after the resize, is the third one freed. It goes with the cache.
  EXPECT_EQ(TTestCacheItem::freed, 3);
}

TEST_F(GridViewInfoCacheTest, OnlyExistingEntriesForgetTheirValuesOnce) {
  cache->SetCount(5);
  // Made in the order 3, 1, while the log below expects 1, 3: entries are visited by index, not by
  // age.
  cache->GetItem(3);
  cache->GetItem(1);
  TTestCacheItem::reenter = true;
  TakeGridLog();
  cache->UnassignValues(true);
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"unassign 1 keep", "unassign 3 keep"}));
  // A view without a master has no master rows to tell.
  cache->UnassignValues(false);
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"unassign 1", "unassign 3"}));
  EXPECT_FALSE(cache->HasItem(0));
}

// A detail's data controller: its master row is set by the test.
class TDetailData : public TkxCustomDataController {
  KL_CLASS(TDetailData, TkxCustomDataController)
 public:
  using TkxCustomDataController::TkxCustomDataController;
  TObject* GetItem(int) override { return nullptr; }
  int GetItemID(TObject*) override { return -1; }
  AnsiString GetItemDisplayName(int) override { return AnsiString(); }
  // Detail mode and master row are plain fields here, so a test can place a view under any row of
  // its master without loading data. A row of -1 stands for an unknown one.
  bool IsDetailMode() override { return detail; }
  int GetMasterRecordIndex() override { return masterRow; }
  bool detail = false;
  int masterRow = -1;
};

// An entry that logs its view's name.
class TNamedCacheItem : public TkxCustomGridViewInfoCacheItem {
  KL_CLASS(TNamedCacheItem, TkxCustomGridViewInfoCacheItem)
 public:
  using TkxCustomGridViewInfoCacheItem::TkxCustomGridViewInfoCacheItem;
  void UnassignValues(bool AKeepMaster) override {
    GridLog().push_back(Owner->GridView()->Name() + " " + std::to_string(Index) +
                        (AKeepMaster ? " keep" : ""));
  }
};

class TNamedCache : public TkxCustomGridViewInfoCache {
  KL_CLASS(TNamedCache, TkxCustomGridViewInfoCache)
 public:
  using TkxCustomGridViewInfoCache::TkxCustomGridViewInfoCache;
  TkxCustomGridViewInfoCacheItemClass GetItemClass() override {
    return &TNamedCacheItem::StaticClass();
  }
};

class TCachedView : public TTestView {
  KL_CLASS(TCachedView, TTestView)
 public:
  using TTestView::TTestView;
  // The cast holds because GetDataControllerClass below makes the view create a TDetailData.
  TDetailData* Data() { return static_cast<TDetailData*>(DataController()); }
  TkxCustomGridViewInfoCache* Cache() {
    return static_cast<TkxCustomGridViewInfoCache*>(ViewInfoCache());
  }

 protected:
  TkxGridViewDataControllerClass GetDataControllerClass() override {
    return &TDetailData::StaticClass();
  }
  TkxGridViewHandlerClass GetViewInfoCacheClass() override { return &TNamedCache::StaticClass(); }
};

TEST_F(GridViewInfoCacheTest, ForgettingADetailsValuesReachesTheRowsOfItsMasters) {
  // Top holds Middle in its row 1 and Middle holds Bottom in its row 2.
  TkxGrid* grid = MakeGrid("Grid2");
  auto make = [&](const char* AName) {
    auto* v = static_cast<TCachedView*>(TCachedView::StaticClass().CreateForControl(grid));
    v->SetName(AName);
    v->Cache()->SetCount(4);
    return v;
  };
  TCachedView* top = make("Top");
  TCachedView* middle = make("Middle");
  TCachedView* bottom = make("Bottom");
  middle->SetMasterGridView(top);
  bottom->SetMasterGridView(middle);
  middle->Data()->detail = bottom->Data()->detail = true;
  // Only Bottom gets an entry beforehand. Those of Middle and Top can come only from the calls in
  // the loop.
  bottom->Cache()->GetItem(0);
  struct Case {
    const char* name;
    int middleRow, bottomRow;
    bool keepMaster;
    std::vector<std::string> log;
  };
  // In the first case Bottom logs its entry 0, then Middle its row 2 and Top its row 1, from the
  // inside out. An unknown row skips just that one view: with bottomRow -1 Middle is silent and
  // Top still logs row 1.
  const Case cases[] = {
      {"both rows known", 1, 2, false, {"Bottom 0", "Middle 2", "Top 1"}},
      {"keeping the masters", 1, 2, true, {"Bottom 0 keep"}},
      {"the middle row unknown: the top still hears", 1, -1, false, {"Bottom 0", "Top 1"}},
      {"the top row unknown", -1, 3, false, {"Bottom 0", "Middle 3"}},
  };
  // The views are shared by the cases, so Middle's entry 2 from the first case still exists in the
  // last. That one expects "Middle 3" alone: a master is told about the one row holding the
  // detail, not about its other entries.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    middle->Data()->masterRow = c.middleRow;
    bottom->Data()->masterRow = c.bottomRow;
    TakeGridLog();
    bottom->Cache()->UnassignValues(c.keepMaster);
    EXPECT_EQ(TakeGridLog(), c.log);
  }
  // The master rows' entries were made on demand.
  EXPECT_TRUE(middle->Cache()->HasItem(2));
  EXPECT_TRUE(top->Cache()->HasItem(1));
  EXPECT_FALSE(top->Cache()->HasItem(0));
}

}  // namespace

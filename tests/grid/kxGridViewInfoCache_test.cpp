// The per-record cache of a view's calculated values.
#include "GridFixture.h"

namespace {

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
  EXPECT_THROW(cache->GetItem(4), EListError);
  EXPECT_THROW(cache->GetItem(-1), EListError);
  cache->SetCount(3);
  EXPECT_EQ(TTestCacheItem::freed, 2);
  EXPECT_EQ(cache->Count(), 3);
  EXPECT_FALSE(cache->HasItem(2));
  cache->GetItem(1);
  FreeAndNil(cache);
  EXPECT_EQ(TTestCacheItem::freed, 3);
}

TEST_F(GridViewInfoCacheTest, OnlyExistingEntriesForgetTheirValuesOnce) {
  cache->SetCount(5);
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

}  // namespace

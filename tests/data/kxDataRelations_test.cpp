// Master-detail relations: detail objects per master record, expanding
// details, the kept has-children answers and the detail field's lifetime.
#include "kxDataRelations.h"

#include <map>
#include <string>
#include <vector>

#include "DataControllerFixture.h"

namespace {

using Lines = std::vector<std::string>;

// A link object that counts how many of its kind were freed.
class TCountedLink : public TObject {
  KL_CLASS(TCountedLink, TObject)
 public:
  // The link stores the counter's address and a plain pointer to the detail. Its destructor only
  // counts, so freeing a link never frees the detail controller behind it.
  TCountedLink(int* AFreed, TkxCustomDataController* ADetail) : Detail(ADetail), freed_(AFreed) {}
  ~TCountedLink() override { ++*freed_; }
  TkxCustomDataController* Detail;

 private:
  int* freed_;
};

// A master that makes its links on demand. Each link captures NextDetail as it stands at creation,
// so a test has to set NextDetail before it first asks for that record's link; setting it later
// leaves existing links as they were.
class TMasterController : public TTestDataController {
  KL_CLASS(TMasterController, TTestDataController)
 public:
  using TTestDataController::TTestDataController;
  TObject* CreateDetailLinkObject(TkxCustomDataRelation*, int) override {
    ++Created;
    return ::Create<TCountedLink>(&Freed, NextDetail);
  }
  TkxCustomDataController* GetDetailDataControllerByLinkObject(TObject* ALink) override {
    // The cast holds because CreateDetailLinkObject above makes nothing but TCountedLink objects.
    return static_cast<TCountedLink*>(ALink)->Detail;
  }
  TkxCustomDataController* NextDetail = nullptr;
  int Created = 0;
  int Freed = 0;
};

// Records whose detail question is counted.
class TDetailSource : public TkxCustomDataSource {
  KL_CLASS(TDetailSource, TkxCustomDataSource)
 public:
  TRecordHandle AppendRecord() override {
    // The increment comes first, so handles start at 1, and a deleted handle is not given out
    // again because last never goes down.
    values[++last] = Null();
    return last;
  }
  void DeleteRecord(TRecordHandle AHandle) override { values.erase(AHandle); }
  // The item handle is ignored: all items of a record share one value. An unknown handle makes
  // at() throw.
  Variant GetValue(TRecordHandle AHandle, TItemHandle) override { return values.at(AHandle); }
  void SetValue(TRecordHandle AHandle, TItemHandle, const Variant& AValue) override {
    values[AHandle] = AValue;
  }
  void LoadRecordHandles() override {
    // A filled order decides the sequence of the load; an empty one falls back to the map's
    // ascending handles. With {3, 2, 1}, handle 1 is loaded last and lands at index 2.
    if (!order.empty()) {
      for (TRecordHandle handle : order) AddRecordHandle(handle);
      return;
    }
    for (auto& [handle, value] : values) AddRecordHandle(handle);
  }
  bool IsRecordIdSupported() override { return true; }
  // The handle doubles as the record's key, so a record keeps its identity when a reload moves it
  // to another index.
  Variant GetRecordId(TRecordHandle AHandle) override { return static_cast<int>(AHandle); }
  std::vector<TRecordHandle> order;
  bool GetDetailHasChildren(int ARecordIndex, int) override {
    // Counts every question that reaches the source. An answer the master has kept leaves the
    // count alone, which is how a test tells the two apart.
    ++asked;
    return ARecordIndex % 2 == 0;
  }
  std::map<TRecordHandle, Variant> values;
  TRecordHandle last = 0;
  int asked = 0;
};

// Logs the detail events; a refusal sets allow to False.
class TDetailEvents : public TObject {
  KL_CLASS(TDetailEvents, TObject)
 public:
  // The line is logged before the answer is given, so a refused request still shows up in Log,
  // without the matching "expanded" or "collapsed" line.
  void Expanding(TkxCustomDataController*, int r, bool& allow) {
    Log.push_back("expanding " + std::to_string(r));
    allow = Allow;
  }
  void Expanded(TkxCustomDataController*, int r) { Log.push_back("expanded " + std::to_string(r)); }
  void Collapsing(TkxCustomDataController*, int r, bool& allow) {
    Log.push_back("collapsing " + std::to_string(r));
    allow = Allow;
  }
  void Collapsed(TkxCustomDataController*, int r) {
    Log.push_back("collapsed " + std::to_string(r));
  }
  Lines Log;
  bool Allow = true;
};

class RelationsTest : public ::testing::Test {
 protected:
  RelationsTest() {
    owner = Create<TComponent>(nullptr);
    master = Create<TMasterController>(owner);
    master->AddItem(column);
    master->ChangeValueTypeClass(0, &TkxStringValueType::StaticClass());
    master->SetRecordCount(3);
    pattern = Create<TTestDataController>(owner);
    relation = master->GetRelations()->CreateRelation(level);
    pattern->SetPatternRelation(relation, false);
    master->OnDetailExpanding = TkxDataDetailExpandingEvent(events, &TDetailEvents::Expanding);
    master->OnDetailExpanded = TkxDataControllerRecordEvent(events, &TDetailEvents::Expanded);
    master->OnDetailCollapsing = TkxDataDetailExpandingEvent(events, &TDetailEvents::Collapsing);
    master->OnDetailCollapsed = TkxDataControllerRecordEvent(events, &TDetailEvents::Collapsed);
  }
  ~RelationsTest() override {
    // The controllers go first, since they were handed the columns and the event target; those are
    // freed only once nothing can use them.
    master->Free();
    pattern->Free();
    owner->Free();
    column->Free();
    level->Free();
    events->Free();
  }
  // Default member initializers run before the constructor body, so column, level and events
  // already exist when the body passes them on.
  TTestColumn* column = Create<TTestColumn>(1, "Name");
  TTestColumn* level = Create<TTestColumn>(2, "Level");
  TComponent* owner;
  TMasterController* master;
  TTestDataController* pattern;
  TkxCustomDataRelation* relation;
  TDetailEvents* events = Create<TDetailEvents>();
};

}  // namespace

// The kind follows from how a controller is tied: 0 without a master, 1 once it is a relation's
// pattern, 2 once it is attached to one master record.
TEST_F(RelationsTest, PatternAndDetailKinds) {
  EXPECT_EQ(0, master->GetDetailKind());
  EXPECT_EQ(1, pattern->GetDetailKind());
  EXPECT_TRUE(pattern->IsPattern());
  EXPECT_EQ(master, pattern->GetMasterDataController());
  EXPECT_EQ(pattern, relation->DetailDataController());
  EXPECT_EQ(0, relation->GetIndex());
  ASSERT_NE(nullptr, master->RelationList()->DetailDataField());
  EXPECT_TRUE(master->RelationList()->DetailDataField()->IsInternal());
  EXPECT_EQ(0, master->GetDetailActiveRelationIndex(1));
  // A detail copy takes its master record.
  TTestDataController* copy = Create<TTestDataController>(owner);
  copy->SetMasterRelation(relation, 2);
  EXPECT_EQ(2, copy->GetDetailKind());
  EXPECT_EQ(pattern, copy->GetPatternDataController());
  EXPECT_EQ(master, copy->GetRootMasterDataController());
  copy->Free();
}

// ChangeDetailExpanding returns whether the state really changed. A request for the current state
// or for a missing record returns false and raises no event.
TEST_F(RelationsTest, ExpandingRulesAndARefusedCollapse) {
  EXPECT_FALSE(master->ChangeDetailExpanding(1, false));  // already collapsed
  EXPECT_TRUE(events->Log.empty());
  EXPECT_TRUE(master->ChangeDetailExpanding(1, true));
  EXPECT_TRUE(master->GetDetailExpanding(1));
  EXPECT_FALSE(master->ChangeDetailExpanding(1, true));
  events->Allow = false;
  EXPECT_FALSE(master->ChangeDetailExpanding(1, false));
  EXPECT_TRUE(master->GetDetailExpanding(1));
  EXPECT_FALSE(master->ChangeDetailExpanding(7, true));  // no such record
  // Compared before CollapseDetails, so the log covers just the single changes: one full
  // expansion, then a collapse that stopped at its first event.
  EXPECT_EQ((Lines{"expanding 1", "expanded 1", "collapsing 1"}), events->Log);
  events->Allow = true;
  master->CollapseDetails();
  EXPECT_FALSE(master->GetDetailExpanding(1));
}

TEST_F(RelationsTest, HasDetailRecordsIsAskedOnceUntilReset) {
  TDetailSource* source = Create<TDetailSource>();
  for (int i = 0; i < 3; ++i) source->AppendRecord();
  master->Provider()->SetCustomDataSource(source);
  ASSERT_EQ(3, master->GetRecordCount());
  EXPECT_TRUE(master->HasDetailRecords(0, 0));
  EXPECT_FALSE(master->HasDetailRecords(1, 0));
  EXPECT_TRUE(master->HasDetailRecords(0, 0));
  // Three calls but two questions: records 0 and 1 are asked once each, and the repeat for record
  // 0 uses the kept answer.
  EXPECT_EQ(2, source->asked);
  TRecordingControl* control = Create<TRecordingControl>();
  control->Bind(master);
  // A detail copy's data change outside editing makes the master ask again.
  TTestDataController* copy = Create<TTestDataController>(owner);
  copy->SetMasterRelation(relation, 0);
  copy->AddItem(column);
  copy->SetRecordCount(1);
  EXPECT_EQ(Lines{"layout"}, control->Lines("layout"));
  EXPECT_TRUE(master->HasDetailRecords(0, 0));
  // The count goes from 2 to 3 because the kept answer for record 0 was dropped.
  EXPECT_EQ(3, source->asked);
  copy->Free();
  // The source is detached before it is freed, so the provider is not left pointing at a dead
  // object.
  master->Provider()->SetCustomDataSource(nullptr);
  // Unbound before it goes: dropping the source still tells the control.
  master->OnUpdateControl = nullptr;
  master->OnDataChanged = nullptr;
  control->Free();
  source->Free();
}

TEST_F(RelationsTest, RemovingTheLastRelationFreesTheDetailField) {
  // Taken while the relation still exists, so the detail field is included and its removal shows
  // as one less.
  int fields = master->Fields()->Count();
  ASSERT_NE(nullptr, master->GetDetailLinkObject(0, 0));
  ASSERT_NE(nullptr, master->GetDetailLinkObject(2, 0));
  EXPECT_EQ(master->GetDetailLinkObject(0, 0), master->GetDetailLinkObject(0, 0));
  // Links are made on first request and then reused: four requests, for records 0 and 2, create
  // two. IsDetailCreated only looks, so record 1 stays without a link.
  EXPECT_EQ(2, master->Created);
  EXPECT_TRUE(master->IsDetailCreated(0, 0));
  EXPECT_FALSE(master->IsDetailCreated(1, 0));
  // Freeing the only relation takes the detail field with it, frees both stored links and unties
  // the pattern, which itself lives on until the fixture frees it.
  relation->Free();
  EXPECT_EQ(nullptr, master->RelationList()->DetailDataField());
  EXPECT_EQ(fields - 1, master->Fields()->Count());
  EXPECT_EQ(2, master->Freed);
  EXPECT_FALSE(pattern->IsPattern());
  EXPECT_EQ(nullptr, pattern->GetMasterRelation());
}

TEST_F(RelationsTest, DetailCopiesFollowTheirMasterRecord) {
  TTestDataController* copy = Create<TTestDataController>(owner);
  copy->SetMasterRelation(relation, 2);
  // Must precede the first request for record 2, whose link captures this pointer.
  master->NextDetail = copy;
  ASSERT_EQ(copy, master->GetDetailDataController(2, 0));
  master->InsertRecord(0);
  // The insert at 0 shifts the master record from 2 to 3; deleting record 1 below brings it back
  // to 2.
  EXPECT_EQ(3, copy->MasterRecordIndex());
  master->DeleteRecord(1);
  EXPECT_EQ(2, copy->MasterRecordIndex());
  std::vector<TkxCustomDataController*> seen;
  // The lambda captures nothing, so the result vector travels through the untyped data argument
  // and is cast back inside.
  master->ForEachDetail(
      relation,
      [](void* data, TkxCustomDataController* detail) {
        static_cast<std::vector<TkxCustomDataController*>*>(data)->push_back(detail);
      },
      &seen);
  EXPECT_EQ(std::vector<TkxCustomDataController*>{copy}, seen);
  // Its master record going frees the link and the copy loses its master.
  master->DeleteRecord(2);
  EXPECT_EQ(1, master->Freed);
  EXPECT_EQ(nullptr, copy->GetMasterRelation());
  // Freeing the link left the copy alive, so the test still has to free it.
  copy->Free();
}

TEST_F(RelationsTest, KeyedUpdateKeepsExpandedDetailsWithTheirRecords) {
  TDetailSource* source = Create<TDetailSource>();
  for (int i = 0; i < 3; ++i) source->AppendRecord();  // handles 1, 2, 3
  master->Provider()->SetCustomDataSource(source);
  // Restoring by record depends on keys, which this source offers through GetRecordId.
  ASSERT_TRUE(master->HasRecordKeys());
  ASSERT_TRUE(master->ChangeDetailExpanding(0, true));  // handle 1
  // Reverses the load: the expanded record, handle 1, moves from index 0 to index 2, so state kept
  // by index would show up on the wrong record.
  source->order = {3, 2, 1};
  master->BeginKeyedUpdate();
  master->DataChangedNotify(4, -1, -1);
  master->EndKeyedUpdate();
  EXPECT_FALSE(master->GetDetailExpanding(0));
  EXPECT_TRUE(master->GetDetailExpanding(2));
  // Without the bracket the reload forgets them.
  master->DataChangedNotify(4, -1, -1);
  EXPECT_FALSE(master->GetDetailExpanding(2));
  master->Provider()->SetCustomDataSource(nullptr);
  source->Free();
}

// The locate object every dataset has: matching a field's text, scanning,
// the dataset's own locate, and the factory the start-up table sets.
#include "LocateObject.h"

#include "DBLocate.h"
#include "LocateFixture.h"

namespace {

// SetUp runs the base first because it needs table_, and TearDown frees the locate object before
// the base cleans up, so the object never outlives the dataset it points to.
class LocateObjectTest : public LocateFixture {
 protected:
  void SetUp() override {
    LocateFixture::SetUp();
    locate_ = Create<TLocateObject>();
    locate_->SetDataSet(table_);
  }
  void TearDown() override {
    locate_->Free();
    LocateFixture::TearDown();
  }
  void Look(const char* field, const char* value, bool exact, bool caseSensitive) {
    locate_->SetLookup(table_->FieldByName(field), value, exact, caseSensitive);
  }
  TLocateObject* locate_ = nullptr;
};

TEST_F(LocateObjectTest, ValueMatchesByPrefixOrWholeWithOrWithoutCase) {
  struct Case {
    const char* field;
    const char* value;
    bool exact, caseSensitive, matches;
  } cases[] = {
      {"Name", "al", false, false, true},        {"Name", "al", false, true, false},
      {"Name", "Al", false, true, true},         {"Name", "alpha", true, false, true},
      {"Name", "Alp", true, false, false},       {"Name", "ALPHA", true, true, false},
      {"Name", "Alphabet", false, false, false}, {"Qty", "3", false, false, true},
      {"Qty", "3", true, false, false},          {"Qty", "30", true, true, true},
      {"Qty", "31", false, false, false},
  };
  // The expectations are worked out for a first record named Alpha with a Qty of 30: "3" matches
  // 30 as a prefix but not as a whole value.
  ASSERT_EQ(Name(table_), "Alpha");
  for (const Case& c : cases) {
    Look(c.field, c.value, c.exact, c.caseSensitive);
    EXPECT_EQ(locate_->ValueMatches(table_->FieldByName(c.field)), c.matches)
        << c.field << " " << c.value << " exact " << c.exact << " case " << c.caseSensitive;
  }
}

TEST_F(LocateObjectTest, ScanFindsTheFirstMatchFromTheFirstRecordOn) {
  // Starting on the last record shows that the scan goes back to the first record itself instead
  // of searching on from the current one.
  table_->Last();
  Look("Name", "B", false, false);
  EXPECT_TRUE(locate_->FindByScan());
  EXPECT_EQ(Name(table_), "bravo");
  Look("Name", "e", false, false);
  EXPECT_TRUE(locate_->FindByScan());
  EXPECT_EQ(Name(table_), "Echo");
  Look("Name", "zulu", false, false);
  EXPECT_FALSE(locate_->FindByScan());
  // A failed scan has run through the dataset and leaves it at its end, whereas a failed
  // FindByLocate stays on the record it started from.
  EXPECT_TRUE(table_->Eof());
}

TEST_F(LocateObjectTest, LocateWithAnEmptyValueFindsTheNullField) {
  Look("Name", "", false, false);
  EXPECT_TRUE(locate_->FindByLocate());
  EXPECT_TRUE(table_->FieldByName("Name")->IsNull());
  // Qty tells which record was found, since a null Name cannot identify it.
  EXPECT_EQ(table_->FieldByName("Qty")->AsInteger(), 44);
  Look("Name", "CHAR", false, false);
  EXPECT_TRUE(locate_->FindByLocate());
  EXPECT_EQ(Name(table_), "Charlie");
  Look("Name", "CHAR", false, true);
  EXPECT_FALSE(locate_->FindByLocate());
  EXPECT_EQ(Name(table_), "Charlie");  // a failed search does not move
}

TEST_F(LocateObjectTest, TheBaseSearchesNoKeyAndFiltersDataFields) {
  Look("Name", "a", false, false);
  EXPECT_FALSE(locate_->KeySearchUsable());
  EXPECT_FALSE(locate_->FindByKey());
  EXPECT_TRUE(locate_->FilterSearchUsable());
}

TEST(LocateFactory, TheUnitMakesTheFactoryGiveTheEngineLocate) {
  TLocateObject* plain = CreateLocateObject(nullptr);
  // The class is compared exactly, because a test with Is would also accept a derived locate
  // object such as the engine's.
  EXPECT_TRUE(plain->ClassType() == &TLocateObject::StaticClass());
  plain->Free();
  DBLocateUnit.Initialize();
  TLocateObject* engine = CreateLocateObject(nullptr);
  EXPECT_TRUE(Is<TDBLocate>(engine));
  engine->Free();
  // Finalize has to clear the factory again, so that later callers do not get an engine locate
  // from a unit that is shut down.
  DBLocateUnit.Finalize();
  EXPECT_EQ(LocateObjectFactory(), nullptr);
}

}  // namespace

// The locate objects find a record by comparing records, and the compare
// handler may free the controller: the search then finds nothing, raises
// nothing, and the locate object, freed after it, leaves the freed
// controller alone (its internal record went with the controller's storage).
// The controller's memory is overwritten once freed, so a later touch faults.
#include <functional>
#include <string>
#include <vector>

#include "../controls/PoisonOnFree.h"
#include "DataControllerFixture.h"
#include "kxDataLocate.h"

namespace data_locate_freed_tests {

// Frees its target at the first call.
class TFreer : public TObject {
  KL_CLASS(TFreer, TObject)
 public:
  void Compare(TkxCustomDataController*, int, int, int, const Variant&, const Variant&,
               int& ACompare) {
    ACompare = 0;
    Fire();
  }
  void Fire() {
    ++calls;
    if (TObject* t = target) {
      target = nullptr;
      t->Free();
    }
  }
  TObject* target = nullptr;
  int calls = 0;
};

// Sorts by display text as its options say; its answer, as an owner's
// handler may, calls the freer when the case sets one.
class TLocateController : public TTestDataController {
  KL_CLASS(TLocateController, TTestDataController)
 public:
  using TTestDataController::TTestDataController;
  bool GetItemSortByDisplayText(int, bool ADefault) override {
    if (answerFreer) answerFreer->Fire();
    return ADefault;
  }
  TFreer* answerFreer = nullptr;
};

using TPoisonedController = poison_tests::TPoisonOnFree<TLocateController>;

struct TLocateCase {
  std::string name;
  // Sets the controller up and makes the locate object.
  std::function<TkxDataControllerLocateObject*(TkxCustomDataController*)> make;
  // The controller's answer of how a field sorts frees it, not the compare handler.
  bool answerFrees = false;
};

std::vector<TLocateCase> Cases() {
  const auto group = [](bool AByDisplayText) {
    return [AByDisplayText](TkxCustomDataController* dc) -> TkxDataControllerLocateObject* {
      if (AByDisplayText) dc->SetOptions(TkxDataControllerOptions{dcoSortByDisplayText});
      dc->ChangeGroupIndex(0, 0);
      auto* locate = Create<TkxDataControllerGroupLocateObject>(dc);
      EXPECT_EQ(locate->FindGroupRecordEnabled(), !AByDisplayText);
      return locate;
    };
  };
  const auto key = [](TkxCustomDataController* dc) -> TkxDataControllerLocateObject* {
    auto* locate = Create<TkxDataControllerKeyLocateObject>(dc);
    locate->KeyFields() = {dc->GetItemField(0), dc->GetItemField(1)};
    return locate;
  };
  return {
      {"KeyLocateObject", key},
      {"KeyLocateObjectWhoseControllersAnswerFreesIt", key, true},
      // The sorted records searched by halves.
      {"GroupLocateObjectBySortedRecords", group(false)},
      // Display texts compared record by record.
      {"GroupLocateObjectByDisplayTexts", group(true)},
  };
}

class DataLocateFreedTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dc = Create<TPoisonedController>(nullptr);
    for (TTestColumn* c : columns) dc->AddItem(c);
    dc->ChangeValueTypeClass(0, &TkxStringValueType::StaticClass());
    dc->ChangeValueTypeClass(1, &TkxIntegerValueType::StaticClass());
    dc->ChangeValueTypeClass(2, &TkxStringValueType::StaticClass());
    FillNamesAndCounts(dc, {{"b", 1}, {"a", 2}, {"b", 3}, {"c", 1}});
    freer = Create<TFreer>();
  }
  void TearDown() override {
    if (alive || !dcFreed) dc->Free();
    freer->Free();
    for (TTestColumn* c : columns) c->Free();
  }

  std::vector<TTestColumn*> columns = {Create<TTestColumn>(10, "Name"),
                                       Create<TTestColumn>(11, "Count"),
                                       Create<TTestColumn>(12, "Note")};
  TLocateController* dc = nullptr;
  TFreer* freer = nullptr;
  TLiveToken alive;
  bool dcFreed = false;
};

TEST_P(DataLocateFreedTest, AFreeingCompareHandlerEndsTheSearch) {
  const TLocateCase c = Cases()[GetParam()];
  TkxDataControllerLocateObject* locate = c.make(dc);
  auto* reader = Create<TkxValueDefUnboundReader>();
  reader->SetValue(dc->GetItemField(0)->GetValueDef(), "b");
  reader->SetValue(dc->GetItemField(1)->GetValueDef(), 3);
  locate->ReadData(reader);
  // Found while the handler frees nothing.
  if (c.answerFrees)
    dc->answerFreer = freer;
  else
    dc->OnCompare = TkxDataControllerCompareEvent(freer, &TFreer::Compare);
  EXPECT_NE(locate->FindRecordIndex(), -1);
  EXPECT_GE(freer->calls, 1);

  alive = TLiveToken(dc);
  dcFreed = true;
  freer->target = dc;
  poison_tests::TFaultCounter faults;
  int found = 0;
  bool raised = false;
  try {
    found = locate->FindRecordIndex();
  } catch (...) {
    raised = true;
  }
  EXPECT_FALSE(raised);
  EXPECT_EQ(found, -1);
  EXPECT_FALSE(alive);
  locate->Free();
  reader->Free();
  EXPECT_EQ(faults.Faults(), 0);
}

INSTANTIATE_TEST_SUITE_P(Locates, DataLocateFreedTest,
                         ::testing::Range(0, static_cast<int>(Cases().size())),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return Cases()[AInfo.param].name;
                         });

}  // namespace data_locate_freed_tests

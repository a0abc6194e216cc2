// The dataset-bound summary item and record reader.
#include <map>
#include <string>

#include "../framework/MemDataSet.h"
#include "DataControllerFixture.h"
#include "kxDBDataController.h"
#include "kxDBDataSummaryItem.h"
#include "kxDBValueReader.h"

using dbtest::TMemDataSet;

namespace {

// A data field that a test binds to a dataset field.
class TBoundTestField : public TkxCustomDataField, public IkxDBBoundDataField {
  KL_CLASS(TBoundTestField, TkxCustomDataField)
 public:
  using TkxCustomDataField::TkxCustomDataField;
  TField* GetBoundField() override { return Bound; }
  // Set and cleared by the test, which keeps the dataset field alive while it is bound; null means
  // that nothing is bound.
  TField* Bound = nullptr;
};

// Summary fields read the column their field name names.
class TDBItemsController : public TTestDataController, public IkxDBSummaryFieldSource {
  KL_CLASS(TDBItemsController, TTestDataController)
 public:
  using TTestDataController::TTestDataController;
  TkxCustomDataFieldClass GetDataFieldClass() override { return &TBoundTestField::StaticClass(); }
  TCollectionItemClass GetSummaryItemClass() override {
    return &TkxDBDataSummaryItem::StaticClass();
  }
  // The pointer of the new field becomes the key under which GetRecordValue later finds the column
  // name.
  TkxCustomDataField* CreateSummaryField(const AnsiString& AFieldName) override {
    TkxCustomDataField* field = CreateInternalField();
    Names[field] = AFieldName;
    return field;
  }
  void UpdateSummaryField(TkxCustomDataField* AField, const AnsiString& AFieldName) override {
    Names[AField] = AFieldName;
  }
  // A field missing from Names is an ordinary item field and goes to the base class. For a summary
  // field, "Count" reads item 1 and every other name reads item 0.
  Variant GetRecordValue(int ARecordIndex, TkxCustomDataField* AField) override {
    auto it = Names.find(AField);
    if (it == Names.end()) return TTestDataController::GetRecordValue(ARecordIndex, AField);
    return GetValue(ARecordIndex, it->second == "Count" ? 1 : 0);
  }
  std::map<TkxCustomDataField*, AnsiString> Names;
};

// A dataset-bound controller without a dataset.
class TSummaryDBController : public TkxDBDataController {
  KL_CLASS(TSummaryDBController, TkxDBDataController)
 public:
  using TkxDBDataController::TkxDBDataController;
  TObject* GetItem(int AItemIndex) override {
    CheckItemRange(AItemIndex);
    return Fields()->Items(AItemIndex)->Item();
  }
};

}  // namespace

// Gives each test a controller with two items and the records a/1, b/2 and c/3, watched by a
// recording control.
class DBItemsTest : public ::testing::Test {
 protected:
  DBItemsTest() {
    dc = Create<TDBItemsController>(nullptr);
    dc->AddItem(name);
    dc->AddItem(count);
    // The value types are set before any value is written, so the values go into the definitions
    // the tests later read.
    dc->ChangeValueTypeClass(0, &TkxStringValueType::StaticClass());
    dc->ChangeValueTypeClass(1, &TkxIntegerValueType::StaticClass());
    dc->SetRecordCount(3);
    for (int i = 0; i < 3; ++i) {
      dc->SetValue(i, 0, AnsiString(1, static_cast<char>('a' + i)));
      dc->SetValue(i, 1, i + 1);
    }
    control = Create<TRecordingControl>();
    control->Bind(dc);
  }
  // The controller goes first, while the control and the columns it was linked to still exist.
  ~DBItemsTest() override {
    dc->Free();
    control->Free();
    name->Free();
    count->Free();
  }
  // Member initializers run before the constructor body, so both columns exist when AddItem is
  // called.
  TTestColumn* name = Create<TTestColumn>(1, "Name");
  TTestColumn* count = Create<TTestColumn>(2, "Count");
  TDBItemsController* dc;
  TRecordingControl* control;
};

TEST_F(DBItemsTest, SummaryItemNamesItsFieldByFieldName) {
  // The cast holds because GetSummaryItemClass of the controller names this class for its summary
  // items.
  auto* item = static_cast<TkxDBDataSummaryItem*>(dc->Summary()->FooterSummaryItems()->Add());
  item->SetKind(skSum);
  EXPECT_EQ(nullptr, item->GetDataField());
  item->SetFieldName("Count");
  ASSERT_NE(nullptr, item->PrivateField());
  EXPECT_EQ(item->PrivateField(), item->GetDataField());
  // The sum runs over the private field, whose name leads to item 1: 1 + 2 + 3 = 6.
  EXPECT_EQ(6, static_cast<int>(dc->Summary()->GetFooterSummaryValue(0)));

  // Another controller's item copies the name and binds its own field.
  auto* other = Create<TDBItemsController>(nullptr);
  // The second controller gets the same items but no records, as only the summary definitions
  // matter here.
  other->AddItem(name);
  other->AddItem(count);
  other->Summary()->Assign(dc->Summary());
  auto* copy = static_cast<TkxDBDataSummaryItem*>(other->Summary()->FooterSummaryItems()->Items(0));
  EXPECT_EQ("Count", copy->FieldName());
  EXPECT_NE(nullptr, copy->PrivateField());
  EXPECT_NE(item->PrivateField(), copy->PrivateField());
  other->Free();

  // An empty name frees the field and reports a data change.
  control->Own.clear();
  item->SetFieldName("");
  EXPECT_EQ(nullptr, item->PrivateField());
  EXPECT_FALSE(control->Lines("data").empty());
  // With the name gone, a linked item supplies the data field: column count is item 1 of the
  // controller.
  item->SetItemLink(count);
  EXPECT_EQ(dc->GetItemField(1), item->GetDataField());
}

TEST_F(DBItemsTest, ReaderTakesTheDataSetsCurrentRecord) {
  TMemDataSet* ds = Create<TMemDataSet>(nullptr);
  ds->Columns = {{"Name", ftString, 10}, {"Count", ftInteger}};
  ds->AddRow({"x", Null()});
  ds->Open();
  auto* reader = Create<TkxValueDefDBReader>();
  TkxCustomDataField* nameField = dc->GetItemField(0);
  TkxCustomDataField* countField = dc->GetItemField(1);
  // Unbound definitions read as the base reader does.
  EXPECT_TRUE(VarIsNull(reader->GetValue(nameField->GetValueDef())));
  static_cast<TBoundTestField*>(nameField)->Bound = ds->FieldByName("Name");
  static_cast<TBoundTestField*>(countField)->Bound = ds->FieldByName("Count");
  EXPECT_EQ("x", VarToStr(reader->GetValue(nameField->GetValueDef())));
  EXPECT_EQ("x", reader->GetDisplayText(nameField->GetValueDef()));
  EXPECT_TRUE(VarIsNull(reader->GetValue(countField->GetValueDef())));
  // A bound field makes its definition count as not internal for the reader, even when the value
  // read is null.
  EXPECT_FALSE(reader->IsInternalValueDef(countField->GetValueDef()));
  // The reader supplies the values of the new record, and the returned index is used to read them
  // back from the controller.
  int record = dc->AppendRecordFromReader(reader);
  EXPECT_EQ("x", VarToStr(dc->GetValue(record, 0)));
  // The controller lives until the fixture is destroyed, so its fields must drop the dataset
  // fields before the dataset is freed.
  static_cast<TBoundTestField*>(nameField)->Bound = nullptr;
  static_cast<TBoundTestField*>(countField)->Bound = nullptr;
  reader->Free();
  ds->Free();
}

TEST_F(DBItemsTest, SummaryItemGivesItsDatasetBoundController) {
  // The test controller makes summary items of the dataset-bound class
  // without being dataset-bound itself.
  auto* item = static_cast<TkxDBDataSummaryItem*>(dc->Summary()->FooterSummaryItems()->Add());
  EXPECT_EQ(nullptr, item->GetDBDataController());
  TComponent* owner = Create<TComponent>(nullptr);
  TkxDBDataController* db = Create<TSummaryDBController>(owner);
  TkxDataSummaryItem* footer = db->Summary()->FooterSummaryItems()->Add();
  TkxDataSummaryItem* group = db->Summary()->DefaultGroupSummaryItems()->Add();
  // The assertion ends the test if the class is wrong, so the casts below are not reached with an
  // item of another class.
  ASSERT_TRUE(Is<TkxDBDataSummaryItem>(footer));
  ASSERT_TRUE(Is<TkxDBDataSummaryItem>(group));
  EXPECT_EQ(db, static_cast<TkxDBDataSummaryItem*>(footer)->GetDBDataController());
  EXPECT_EQ(db, static_cast<TkxDBDataSummaryItem*>(group)->GetDBDataController());
  EXPECT_EQ(db, static_cast<TkxDBDataSummaryItem*>(footer)->GetDataController());
  db->Free();
  owner->Free();
}

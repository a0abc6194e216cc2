// Dataset adapters: field routines, the adapter registries, SQL null tests,
// the detail adapter and the dataset-bound filter criteria.
#include <string>
#include <vector>

#include "../framework/MemDataSet.h"
#include "DBParams.h"
#include "DBTables.h"
#include "DataControllerFixture.h"
#include "TypInfo.h"
#include "kxDBDataFilter.h"

using dbtest::Column;
using dbtest::TMemDataSet;

namespace {

// A dataset class whose name holds the word in another case.
class TMyquerySet : public TMemDataSet {
  // The class descends from TMemDataSet and not from TQuery, so only its name can mark it as a
  // query in the null-test cases below.
  KL_CLASS(TMyquerySet, TMemDataSet)
 public:
  using TMemDataSet::TMemDataSet;
};

// A dataset with published parameters, counting its openings.
class TParamDataSet : public TMemDataSet {
  KL_CLASS_META(TParamDataSet, TMemDataSet, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TParamDataSet(TComponent* AOwner) : TMemDataSet(AOwner) {
    // The dataset owns this object for its whole life and frees it in the destructor.
    params_ = Create<TParams>(this);
    params_->CreateParam(ftInteger, "GroupID", ptInput);
    params_->CreateParam(ftInteger, "Kind", ptInput);
  }
  ~TParamDataSet() override { params_->Free(); }
  TParams* Params() const { return params_; }
  // Copies the contents and keeps the same params_ object, so a pointer obtained from Params stays
  // valid after an assignment.
  void SetParams(TParams* Value) { params_->Assign(Value); }

 private:
  TParams* params_;
};

const TPropTable& TParamDataSet::PublishedProperties() {
  // Both tables are static because the function returns a reference; they are built on the first
  // call and reused. MakePropTable combines this one entry with the inherited properties.
  static const TPropInfo props[] = {
      Published<&TParamDataSet::Params, &TParamDataSet::SetParams>("Params")};
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// Adds no behaviour. It gives the registry tests a second adapter class, so entries for the same
// dataset class can be told apart.
class TOtherAdapter : public TkxDBAdapterItem {
  KL_CLASS(TOtherAdapter, TkxDBAdapterItem)
 public:
  using TkxDBAdapterItem::TkxDBAdapterItem;
};

// A controller over a dataset, with the dataset-bound filter.
class TDBTestController : public TTestDataController, public IkxDBFilterDataSetSource {
  KL_CLASS(TDBTestController, TTestDataController)
 public:
  using TTestDataController::TTestDataController;
  TkxFilterCriteriaClass GetFilterCriteriaClass() override {
    return &TkxDBDataFilterCriteria::StaticClass();
  }
  TDataSet* GetFilterDataSet() override { return DataSet; }
  bool IsSmartRefresh() override { return SmartRefresh; }
  // The cast relies on GetFilterCriteriaClass above naming this class; changing one means changing
  // the other.
  TkxDBDataFilterCriteria* DBFilter() { return static_cast<TkxDBDataFilterCriteria*>(Filter()); }
  // Not owned. Tests that set it put it back to nullptr before freeing the dataset, because the
  // controller lives on until TearDown.
  TDataSet* DataSet = nullptr;
  bool SmartRefresh = false;
};

class TDataChangeCounter : public TObject {
 public:
  void DataChange(TObject*, TField*) { ++Count; }
  int Count = 0;
};

class TBeforeChangeHandler : public TObject {
 public:
  // The suffix records a null dataset in the same string as the filter text, so one comparison
  // checks both arguments.
  void Before(TkxDBDataFilterCriteria*, TDataSet* ADataSet, const AnsiString& AText) {
    Texts.push_back(std::string(AText) + (ADataSet ? "" : " (no dataset)"));
  }
  std::vector<std::string> Texts;
};

// Writes each entry as "dataset class/adapter class" in list order, so comparing the vectors
// checks the sorting as well as the contents.
std::vector<std::string> Classes(TkxDBAdapterList* AList) {
  std::vector<std::string> r;
  for (int i = 0; i < AList->Count(); ++i)
    r.push_back(std::string(AList->Items(i)->DataSetClass()->ClassName()) + "/" +
                std::string(AList->Items(i)->ClassName()));
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Field routines

class FieldRoutinesTest : public ::testing::Test {
 protected:
  FieldRoutinesTest() {
    ds = Create<TMemDataSet>(nullptr);
    // Each column serves a rule tested below: the memo, boolean and date types have their own
    // cases, "Group Name" holds a space, and Locked alone sets the last flag, which makes it
    // refuse edits.
    ds->Columns = {{"PasswordID", ftInteger},
                   {"Group Name", ftString, 20},
                   {"Price", ftFloat},
                   {"Notes", ftMemo},
                   {"Active", ftBoolean},
                   {"Stamp", ftDateTime},
                   {"Locked", ftInteger, 0, false, true}};
    ds->AddRow({7, "a", 1.5, "n", true, 1.0, 1});
    ds->Open();
  }
  ~FieldRoutinesTest() override { ds->Free(); }
  TField* F(const char* AName) { return ds->FieldByName(AName); }
  TMemDataSet* ds;
};

TEST_F(FieldRoutinesTest, NamesAndValues) {
  struct NameCase {
    const char* names;
    bool several;
    int count;
  };
  for (const NameCase& c :
       {NameCase{"PasswordID", false, 1}, NameCase{"GroupID;PasswordID", true, 2},
        NameCase{"", false, 0}, NameCase{" A ; B ;C", true, 3}}) {
    EXPECT_EQ(c.several, HasSeveralFieldNames(c.names)) << c.names;
    EXPECT_EQ(c.count, GetFieldNamesCount(c.names)) << c.names;
  }
  TStringList* list = Create<TStringList>();
  // The leftover entry shows that GetFieldNames replaces the list's contents: "old" is gone from
  // the result, and the blanks around A and B are trimmed.
  list->Add("old");
  GetFieldNames(" A ; B ;C", list);
  EXPECT_EQ("A\r\nB\r\nC\r\n", list->Text());
  list->Free();

  AnsiString name = "Group Name";
  BracketFieldName(name);
  EXPECT_EQ("[Group Name]", name);
  // With an origin set, the flag decides the outcome: false gives the bracketed origin, true
  // ignores it and gives the plain field name.
  F("PasswordID")->SetOrigin("T.PasswordID");
  FilterNameOfField(F("PasswordID"), false, name);
  EXPECT_EQ("[T.PasswordID]", name);
  FilterNameOfField(F("PasswordID"), true, name);
  EXPECT_EQ("PasswordID", name);
  // The variable still holds "PasswordID" from the call before, so this shows that a null field
  // clears it.
  FilterNameOfField(nullptr, true, name);
  EXPECT_EQ("", name);
  EXPECT_TRUE(SameFieldNames("passwordid", "PasswordID"));

  // The shape of the result depends on the number of fields: none gives Null, one gives the bare
  // value, and two give an array with indexes 0 to 1.
  Variant values;
  ReadFieldValues(ds, {}, values);
  EXPECT_TRUE(VarIsNull(values));
  ReadFieldValues(ds, {F("PasswordID")}, values);
  EXPECT_EQ(7, static_cast<int>(values));
  ReadFieldValues(ds, {F("PasswordID"), F("Group Name")}, values);
  ASSERT_TRUE(VarIsArray(values));
  EXPECT_EQ(1, VarArrayHighBound(values, 1));
  EXPECT_EQ("a", VarToStr(values[1]));

  // Fields can be written only while the dataset is in an edit state. WriteFieldValues mirrors the
  // reading side: an array for two fields, a bare value for one. Cancel then discards the changes.
  ds->Edit();
  WriteFieldValues(ds, {F("PasswordID"), F("Group Name")}, VarArrayOf({8, "b"}));
  WriteFieldValues(ds, {F("Price")}, 2.5);
  EXPECT_EQ(8, F("PasswordID")->AsInteger());
  EXPECT_EQ("b", F("Group Name")->AsString());
  EXPECT_DOUBLE_EQ(2.5, F("Price")->AsFloat());
  ds->Cancel();
}

TEST_F(FieldRoutinesTest, EditAndFormattedTextRules) {
  // A read-only field refuses even when the flag is true, whereas the memo follows the flag and
  // the float field accepts without it.
  EXPECT_FALSE(FieldAcceptsEditValue(F("Locked"), true));
  EXPECT_TRUE(FieldAcceptsEditValue(F("Notes"), true));
  EXPECT_FALSE(FieldAcceptsEditValue(F("Notes"), false));
  EXPECT_TRUE(FieldAcceptsEditValue(F("Price"), false));

  // The field settings build up through this test, so order matters: each numeric or date field is
  // checked before its format is set and again afterwards. Boolean and memo fields need no format,
  // only the flag.
  EXPECT_FALSE(FieldHasFormattedText(F("Price"), true));
  static_cast<TFloatField*>(F("Price"))->SetCurrency(true);
  EXPECT_TRUE(FieldHasFormattedText(F("Price"), false));
  EXPECT_FALSE(FieldHasFormattedText(F("PasswordID"), true));
  static_cast<TNumericField*>(F("PasswordID"))->SetDisplayFormat("0");
  EXPECT_TRUE(FieldHasFormattedText(F("PasswordID"), false));
  EXPECT_TRUE(FieldHasFormattedText(F("Active"), true));
  EXPECT_FALSE(FieldHasFormattedText(F("Active"), false));
  EXPECT_TRUE(FieldHasFormattedText(F("Notes"), true));
  EXPECT_FALSE(FieldHasFormattedText(F("Stamp"), true));
  static_cast<TDateTimeField*>(F("Stamp"))->SetDisplayFormat("yyyy");
  EXPECT_TRUE(FieldHasFormattedText(F("Stamp"), false));
  F("Group Name")->SetEditMask("000");
  EXPECT_TRUE(FieldHasFormattedText(F("Group Name"), false));
}

// An ordinary string field stands in for the lookup field, since only its key fields matter here.
// No keys means it can't be modified, and a single read-only key such as Locked is enough to rule
// it out.
TEST_F(FieldRoutinesTest, LookupFieldNeedsModifiableKeys) {
  TField* lookup = F("Group Name");
  EXPECT_FALSE(CanModifyLookupField(nullptr));
  EXPECT_FALSE(CanModifyLookupField(lookup));
  lookup->SetKeyFields("PasswordID;Price");
  EXPECT_TRUE(CanModifyLookupField(lookup));
  lookup->SetKeyFields("PasswordID;Locked");
  EXPECT_FALSE(CanModifyLookupField(lookup));
}

// ---------------------------------------------------------------------------
// Registries and adapters

TEST(DBAdapterList, AncestorsStandBeforeDescendants) {
  auto* list = Create<TkxDBAdapterList>();
  // Registration runs from descendant to ancestor on purpose, so the expected order can come only
  // from the list's own sorting. The two TMyquerySet entries keep the order in which they were
  // registered.
  list->Register(&TMyquerySet::StaticClass(), &TOtherAdapter::StaticClass());
  list->Register(&TMemDataSet::StaticClass(), &TkxDBFilterOperatorAdapter::StaticClass());
  list->Register(&TDataSet::StaticClass(), &TOtherAdapter::StaticClass());
  list->Register(&TMyquerySet::StaticClass(), &TkxDBFilterOperatorAdapter::StaticClass());
  EXPECT_EQ((std::vector<std::string>{
                "TDataSet/TOtherAdapter", "TMemDataSet/TkxDBFilterOperatorAdapter",
                "TMyquerySet/TOtherAdapter", "TMyquerySet/TkxDBFilterOperatorAdapter"}),
            Classes(list));
  int index = -1;
  // Entries 2 and 3 both match, and the later one wins. TQuery has no entry of its own, so it
  // falls back to TDataSet at index 0.
  EXPECT_TRUE(list->Find(&TMyquerySet::StaticClass(), index));
  EXPECT_EQ(3, index);
  EXPECT_TRUE(list->Find(&TMemDataSet::StaticClass(), index));
  EXPECT_EQ(1, index);
  EXPECT_TRUE(list->Find(&TQuery::StaticClass(), index));
  EXPECT_EQ(0, index);
  EXPECT_FALSE(list->Find(&TComponent::StaticClass(), index));
  // Not found, but a descendant was seen: the lowest one's index.
  EXPECT_EQ(0, index);

  // The first call removes an entry. The second names a pair that was never registered, as
  // TMemDataSet stands with the other adapter, so it changes nothing: 4 - 1 = 3.
  list->Unregister(&TMyquerySet::StaticClass(), &TOtherAdapter::StaticClass());
  list->Unregister(&TMemDataSet::StaticClass(), &TOtherAdapter::StaticClass());
  EXPECT_EQ(3, list->Count());
  list->Free();
}

class AdapterUnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registries are shared by the whole program, so each test fills them here and empties
    // them again in TearDown, in reverse order.
    kxDBFilterAdaptersUnit.Initialize();
    kxDBDetailAdaptersUnit.Initialize();
  }
  void TearDown() override {
    kxDBDetailAdaptersUnit.Finalize();
    kxDBFilterAdaptersUnit.Finalize();
  }
};

TEST_F(AdapterUnitsTest, UnitsRegisterTheDefaultAdapters) {
  EXPECT_EQ((std::vector<std::string>{"TDataSet/TkxDBFilterOperatorAdapter"}),
            Classes(FilterOperatorAdapters()));
  EXPECT_EQ((std::vector<std::string>{"TDataSet/TkxDBProviderDetailFilterAdapter"}),
            Classes(DetailFilterAdapters()));
  // The two lookups treat a null dataset differently: the filter one returns nullptr, the detail
  // one raises. The query itself is found through the entry for its ancestor TDataSet.
  EXPECT_EQ(nullptr, GetFilterOperatorAdapter(nullptr));
  TQuery* query = Create<TQuery>(nullptr);
  EXPECT_NE(nullptr, GetFilterOperatorAdapter(query));
  EXPECT_NE(nullptr, GetDetailFilterAdapter(query));
  query->Free();
  EXPECT_EQ("DetailFilterController not found",
            MessageOf<EkxInvalidDataControllerOperation>([] { GetDetailFilterAdapter(nullptr); }));
}

TEST(SQLNullOperators, OnlyNullTestsOnQueriesChange) {
  // The adapter is created directly, so this test needs neither the registries nor the units'
  // initialisation.
  auto* adapter = Create<TkxDBFilterOperatorAdapter>(&TDataSet::StaticClass());
  TQuery* query = Create<TQuery>(nullptr);
  TMyquerySet* myQuery = Create<TMyquerySet>(nullptr);
  TMemDataSet* plain = Create<TMemDataSet>(nullptr);
  struct Case {
    TDataSet* dataSet;
    TkxFilterOperatorClass in;
    TkxFilterOperatorClass out;
  };
  // The operator changes only when both conditions hold: the dataset is a query, by class or by a
  // name containing "query" in any case, and the operator is a null test. The last two rows each
  // break one condition.
  const Case cases[] = {
      {query, &TkxFilterNullOperator::StaticClass(), &TkxFilterSQLNullOperator::StaticClass()},
      {query, &TkxFilterNotNullOperator::StaticClass(),
       &TkxFilterSQLNotNullOperator::StaticClass()},
      {myQuery, &TkxFilterNullOperator::StaticClass(), &TkxFilterSQLNullOperator::StaticClass()},
      {plain, &TkxFilterNullOperator::StaticClass(), &TkxFilterNullOperator::StaticClass()},
      {query, &TkxFilterEqualOperator::StaticClass(), &TkxFilterEqualOperator::StaticClass()},
  };
  for (const Case& c : cases) {
    // PrepareOperatorClass rewrites its argument in place, so it gets a copy and the table keeps
    // the input for the failure message.
    TkxFilterOperatorClass cls = c.in;
    adapter->PrepareOperatorClass(nullptr, c.dataSet, cls);
    EXPECT_EQ(c.out, cls) << c.dataSet->ClassName() << " " << c.in->ClassName();
  }
  plain->Free();
  myQuery->Free();
  query->Free();
  adapter->Free();
}

class DBFilterTest : public AdapterUnitsTest {
 protected:
  void SetUp() override {
    // The adapters must be registered before the controller's filter looks for one, so the base
    // set-up runs first and the base tear-down last.
    AdapterUnitsTest::SetUp();
    dc = Create<TDBTestController>(nullptr);
    dc->AddItem(name);
    dc->ChangeValueTypeClass(0, &TkxStringValueType::StaticClass());
  }
  void TearDown() override {
    dc->Free();
    name->Free();
    AdapterUnitsTest::TearDown();
  }
  // Created anew for each test, as the framework builds a fresh fixture every time. TearDown frees
  // it after the controller that refers to it.
  TTestColumn* name = Create<TTestColumn>(1, "Name");
  TDBTestController* dc = nullptr;
};

TEST_F(DBFilterTest, NullTestsTakeTheSQLFormOnQueries) {
  TQuery* query = Create<TQuery>(nullptr);
  TMyquerySet* myQuery = Create<TMyquerySet>(nullptr);
  TMemDataSet* plain = Create<TMemDataSet>(nullptr);
  struct Case {
    TDataSet* dataSet;
    TkxFilterOperatorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {query, foEqual, "(Name IS NULL)"},    {query, foNotEqual, "(Name IS NOT NULL)"},
      {myQuery, foEqual, "(Name IS NULL)"},  {plain, foEqual, "(Name = NULL)"},
      {plain, foNotEqual, "(Name <> NULL)"}, {nullptr, foEqual, "(Name = NULL)"},
  };
  for (const Case& c : cases) {
    // One controller serves all the cases. Clear drops the previous condition, which would
    // otherwise become part of the next text.
    dc->DataSet = c.dataSet;
    dc->Filter()->Clear();
    dc->Filter()->AddItem(nullptr, name, c.kind, Null(), "");
    EXPECT_EQ(c.text, dc->Filter()->GetFilterText());
  }
  dc->DataSet = nullptr;
  plain->Free();
  myQuery->Free();
  query->Free();
}

TEST_F(DBFilterTest, DataSetFilterIsWrittenOnlyWhenItChanges) {
  TMemDataSet* ds = Create<TMemDataSet>(nullptr);
  ds->Columns = {{"Name", ftString, 10}};
  ds->Open();
  // Every write of the filter settings ends with one dataset change.
  TDataSource* source = Create<TDataSource>(nullptr);
  TDataChangeCounter counter;
  source->OnDataChange = TDataChangeEvent(&counter, &TDataChangeCounter::DataChange);
  source->SetDataSet(ds);
  // Attaching the source may notify as well, so counting starts only now.
  counter.Count = 0;
  dc->DataSet = ds;
  TkxDBDataFilterCriteria* f = dc->DBFilter();
  EXPECT_TRUE(f->IgnoreOrigin());
  f->SetActive(true);
  f->AddItem(nullptr, name, foEqual, "x", "x");
  EXPECT_TRUE(f->IsFiltering());
  EXPECT_EQ("", ds->Filter());
  EXPECT_EQ(0, counter.Count);

  // From here the dataset does the filtering, so IsFiltering turns false although the criteria
  // stay active. Text, Filtered flag and options arrive together as a single write, taking the
  // counter from 0 to 1.
  f->SetAutoDataSetFilter(true);
  EXPECT_FALSE(f->IsFiltering());
  EXPECT_EQ("(Name = 'x')", ds->Filter());
  EXPECT_TRUE(ds->Filtered());
  EXPECT_TRUE(ds->FilterOptions().Empty());
  EXPECT_EQ(1, counter.Count);

  // A change that leaves the three settings as they are writes nothing.
  f->SetIgnoreOrigin(false);
  EXPECT_EQ(1, counter.Count);

  // The criteria's option is carried over to the dataset's own option set, which makes this the
  // second write.
  f->SetOptions({fcoCaseInsensitive});
  EXPECT_TRUE(ds->FilterOptions().Contains(foCaseInsensitive));
  EXPECT_EQ(2, counter.Count);
  // Deactivating switches Filtered off but leaves the text in place, so one more write brings the
  // count to 3.
  f->SetActive(false);
  EXPECT_FALSE(ds->Filtered());
  EXPECT_EQ("(Name = 'x')", ds->Filter());
  EXPECT_EQ(3, counter.Count);

  // In smart-refresh mode the controller filters itself.
  f->SetActive(true);
  // AutoDataSetFilter is still on, so smart refresh overrides it.
  dc->SmartRefresh = true;
  EXPECT_TRUE(f->IsFiltering());
  // The controller outlives this test body, so it must let go of the dataset before that is freed.
  dc->DataSet = nullptr;
  source->Free();
  ds->Free();
}

TEST_F(DBFilterTest, ABeforeChangeHandlerSeesTheTextAndTakesOverFiltering) {
  TBeforeChangeHandler handler;
  TkxDBDataFilterCriteria* f = dc->DBFilter();
  f->OnBeforeChange = TkxDBDataFilterBeforeChangeEvent(&handler, &TBeforeChangeHandler::Before);
  // Activating already calls the handler, with an empty text since there are no conditions yet;
  // adding the item calls it again. That gives the two recorded strings. AutoDataSetFilter is off
  // here, so the handler alone makes IsFiltering false.
  f->SetActive(true);
  f->AddItem(nullptr, name, foEqual, "x", "x");
  EXPECT_FALSE(f->IsFiltering());
  EXPECT_EQ((std::vector<std::string>{" (no dataset)", "(Name = 'x') (no dataset)"}),
            handler.Texts);
}

TEST_F(DBFilterTest, AssignCopiesTheFlagsAndRestoreDefaultsResetsThem) {
  auto* other = Create<TDBTestController>(nullptr);
  other->AddItem(name);
  // Both flags are set to the opposite of their defaults (false and true), so the copy can't pass
  // by accident and RestoreDefaults has something to undo.
  other->DBFilter()->SetAutoDataSetFilter(true);
  other->DBFilter()->SetIgnoreOrigin(false);
  dc->DBFilter()->Assign(other->DBFilter());
  EXPECT_TRUE(dc->DBFilter()->AutoDataSetFilter());
  EXPECT_FALSE(dc->DBFilter()->IgnoreOrigin());
  dc->DBFilter()->RestoreDefaults();
  EXPECT_FALSE(dc->DBFilter()->AutoDataSetFilter());
  EXPECT_TRUE(dc->DBFilter()->IgnoreOrigin());
  // This controller shares the name column with dc, so it has to go before TearDown frees that
  // column.
  other->Free();
}

// ---------------------------------------------------------------------------
// Detail adapter

class DetailAdapterTest : public ::testing::Test {
 protected:
  DetailAdapterTest() {
    ds = Create<TParamDataSet>(nullptr);
    ds->Columns = {{"GroupID", ftInteger}, {"Kind", ftInteger}};
    ds->AddRow({1, 1});
    ds->AddRow({2, 5});
    ds->AddRow({2, 6});
    // The parameters start at 1 and 1, which the first checks treat as the current query. They
    // don't restrict the rows: the locate test below still reaches the row with 2 and 6. Open
    // brings OpenCount to 1.
    ds->Params()->ParamByName("GroupID")->SetValue(1);
    ds->Params()->ParamByName("Kind")->SetValue(1);
    ds->Open();
  }
  ~DetailAdapterTest() override {
    ds->Free();
    adapter->Free();
  }
  TParamDataSet* ds;
  TkxDBProviderDetailFilterAdapter* adapter =
      Create<TkxDBProviderDetailFilterAdapter>(&TDataSet::StaticClass());
};

TEST_F(DetailAdapterTest, ReopensOnlyForNewParameterValues) {
  EXPECT_TRUE(adapter->IsCurrentQuery(ds, "GroupID", 1));
  EXPECT_TRUE(adapter->IsCurrentQuery(ds, "GroupID;Kind", VarArrayOf({1, 1})));
  EXPECT_FALSE(adapter->IsCurrentQuery(ds, "GroupID;Kind", VarArrayOf({1, 2})));

  // Moves off the first row, so that Bof afterwards proves DetailFirst went back to it. The value
  // 1 equals the current GroupID parameter, so the dataset is not reopened.
  ds->Last();
  bool reopened = false;
  adapter->DetailFirst(ds, "GroupID", reopened, true, 1);
  EXPECT_FALSE(reopened);
  EXPECT_EQ(1, ds->OpenCount);
  EXPECT_TRUE(ds->Bof());

  // Both values differ from the parameters, so they are written and the dataset is opened a second
  // time. No row holds 2 and 7; only the parameters and the reopening are checked.
  adapter->DetailFirst(ds, "GroupID;Kind", reopened, true, VarArrayOf({2, 7}));
  EXPECT_TRUE(reopened);
  EXPECT_EQ(2, ds->OpenCount);
  EXPECT_EQ(2, static_cast<int>(ds->Params()->ParamByName("GroupID")->Value()));
  EXPECT_EQ(7, static_cast<int>(ds->Params()->ParamByName("Kind")->Value()));
  EXPECT_TRUE(ds->Active());
}

TEST_F(DetailAdapterTest, WithoutSQLModeTheDetailIsLocated) {
  bool reopened = false;
  // Two rows have GroupID 2, and the wanted one comes second. Matching on GroupID alone would stop
  // at Kind 5, so reading 6 proves that both key fields take part.
  adapter->DetailFirst(ds, "GroupID;Kind", reopened, false, VarArrayOf({2, 6}));
  EXPECT_FALSE(reopened);
  EXPECT_EQ(1, ds->OpenCount);
  EXPECT_EQ(6, ds->FieldByName("Kind")->AsInteger());
}

TEST(DetailAdapter, DataSetsWithoutParamsAreLeftAlone) {
  auto* adapter = Create<TkxDBProviderDetailFilterAdapter>(&TDataSet::StaticClass());
  TMemDataSet* ds = Create<TMemDataSet>(nullptr);
  ds->Columns = {{"GroupID", ftInteger}};
  ds->AddRow({1});
  ds->AddRow({2});
  ds->Open();
  bool reopened = false;
  // The current row does hold 1, but without parameters there is nothing to compare, so the answer
  // is false.
  EXPECT_FALSE(adapter->IsCurrentQuery(ds, "GroupID", 1));
  // The same kind of call locates a row in the test above. Here a row with 2 exists, yet the
  // cursor stays on the first one, because the dataset publishes no Params.
  adapter->DetailFirst(ds, "GroupID", reopened, false, 2);
  EXPECT_EQ(1, ds->FieldByName("GroupID")->AsInteger());
  ds->Free();
  adapter->Free();
}

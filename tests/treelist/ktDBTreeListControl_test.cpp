// The dataset-bound column control over a small engine table: binding
// columns to fields, loading nodes, previews, summaries, selection storage,
// the search through the dataset, editing and the order of nodes by key.
#include "ktDBTreeListControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "DBTreeListControlFixture.h"
#include "DibSurface.h"
#include "MemoryCopies.h"
#include "SysUtils.h"

namespace {

using namespace kt;
using db_groups_fixture::DBGroupsTest;
using db_groups_fixture::GroupRow;
using db_groups_fixture::kGroups;
using db_treelist_fixture::TTestDBTreeList;

// GoogleTest makes a new fixture object for each test, so tree starts as null every time. A test
// has to call MakeTree, or build the control itself as the lookup test does, before it touches
// tree.
class DBTreeListControlTest : public DBGroupsTest {
 protected:
  // Prepares a bound but still empty control. It opens the table first, so the fields exist by the
  // time the data source is connected. Columns and nodes are left to the caller, who binds
  // columns, calls LayoutChanged and then LoadAll. The default rows come out in key order as Id 2,
  // 4, 9 and 10, and many tests rely on that order when they index Items().
  TTestDBTreeList* MakeTree(const std::vector<GroupRow>& Rows = kGroups) {
    OpenGroups(Rows);
    tree = Create<TTestDBTreeList>(form);
    // Set before any column is bound, because new columns take their names from the control: the
    // first becomes GroupsColumn1, the second GroupsColumn2. Several tests compare those names
    // literally.
    tree->SetName("Groups");
    tree->SetParent(form);
    tree->SetBounds(0, 0, 380, 260);
    tree->Bands()->Add();
    tree->SetDataSource(src_);
    return tree;
  }
  // Gives access to the data-bound members such as KeyValue and PreviewText. The cast yields null
  // for a node of another class and the callers dereference the result unchecked, so pass only
  // nodes made by this control.
  static TktDBTreeListControlNode* Node(TktTreeListNode* N) {
    return dynamic_cast<TktDBTreeListControlNode*>(N);
  }
  TTestDBTreeList* tree = nullptr;
};

TEST_F(DBTreeListControlTest, ColumnsBindByFieldNameAndAMissingFieldStaysUnbound) {
  MakeTree();
  // The order of binding sets the column indices used below: the unbound column is 0, Id is 1 and
  // Name is 2. The unbound one still uses up a name, which is why Name ends up as GroupsColumn3.
  TktDBTreeListColumn* missing = tree->BindColumn("NoSuchField");
  TktDBTreeListColumn* id = tree->BindColumn("Id");
  TktDBTreeListColumn* name = tree->BindColumn("Name");
  tree->LayoutChanged();
  EXPECT_EQ(missing->Name(), "GroupsColumn1");
  EXPECT_EQ(name->Name(), "GroupsColumn3");
  ASSERT_EQ(tree->GetDataLink()->FieldMapCount(), 3);
  // A column without a field keeps its place in the field map as -1. That keeps map index and
  // column index in step: entry 1 still belongs to Id although entry 0 has no field. An index past
  // the end of the map, such as 7, also answers null.
  EXPECT_EQ(tree->GetDataLink()->FieldMapEntry(0), -1);
  EXPECT_EQ(tree->GetDataLink()->GetMappedField(0), nullptr);
  EXPECT_EQ(tree->GetDataLink()->GetMappedField(1), id->Field());
  EXPECT_EQ(tree->GetDataLink()->GetMappedField(7), nullptr);
  EXPECT_NE(name->Field(), nullptr);
  EXPECT_EQ(missing->Field(), nullptr);
  EXPECT_EQ(missing->GetDefaultCaption(), "NoSuchField");
  EXPECT_EQ(missing->GetValueVarType(), varUnknown);
  EXPECT_EQ(id->GetValueVarType(), varInteger);

  tree->LoadAll();
  ASSERT_EQ(tree->Count(), 4);
  TktTreeListNode* first = tree->Items(0);  // key order: Id 2 "Banking"
  EXPECT_EQ(tree->GetNodeString(first, 2), "Banking");
  EXPECT_EQ(tree->GetNodeString(first, 0), "") << "an unbound column shows no text";
  EXPECT_EQ(GetNodeVariantData(first, 0).AssignedValues, 0u) << "and loads no value";
  EXPECT_EQ(tree->GetNodeValue(first, 1), Variant(2)) << "the integer is kept as value";
  // The unary plus passes the constant's promoted value, not the constant itself, to a macro that
  // takes its arguments by reference.
  EXPECT_EQ(GetNodeVariantData(first, 1).AssignedValues, +TNodeVariantData::HasFieldValue);
  EXPECT_EQ(GetNodeVariantData(first, 2).AssignedValues, 0u) << "a plain string keeps text only";
  EXPECT_EQ(VarType(tree->GetNodeValue(first, 2)), varString);

  // Focused on the unbound column, nothing can be edited.
  tree->SetFocusedNode(first, 0, false);
  ASSERT_EQ(tree->GetFocusedAbsoluteColumn(), 0);
  // CanEditModify is more than a question: where editing is possible it switches the dataset to
  // edit state. The state is therefore checked as well, to show that the refusal left the record
  // alone.
  EXPECT_FALSE(tree->CanEditModify());
  EXPECT_EQ(query_->State(), dsBrowse);
}

TEST_F(DBTreeListControlTest, IntegerColumnsSortNumericallyAndStringColumnsByText) {
  MakeTree();
  tree->BindColumn("Id");
  tree->BindColumn("Name");
  tree->LayoutChanged();
  tree->LoadAll();
  struct Case {
    int column;
    std::vector<AnsiString> names;
  };
  // Compared as text, "10" would come before "2", so the first list holds only if the Id column
  // compares numbers. In the second list "abacus club" precedes "Abroad" although a capital A has
  // the lower byte value: letter case must not decide, so the third letters do, a before r.
  const Case cases[] = {
      {0, {"Banking", "Mail", "Abroad", "abacus club"}},  // 2, 4, 9, 10: 2 before 10
      {1, {"abacus club", "Abroad", "Banking", "Mail"}},  // by text
  };
  for (const Case& c : cases) {
    tree->SortNodes(c.column, false, -1);
    std::vector<AnsiString> names;
    // The names are read from column 1 in both cases, whichever column was sorted, so one kind of
    // list describes both orders.
    for (int i = 0; i < tree->Count(); ++i) names.push_back(tree->GetNodeString(tree->Items(i), 1));
    EXPECT_EQ(names, c.names) << "column " << c.column;
  }
}

// The locale's string order is dear: a sort asks it once a node, for a sort
// key, not once a comparison, and the order is still the locale's.
TEST_F(DBTreeListControlTest, TheLocaleOrderIsAskedOnceANode) {
  // Some literals are split after a hex escape because the escape takes in every hex digit that
  // follows it. Written in one piece, the c of "clair" would become part of the character code.
  const char* const words[] = {"co-op",
                               "coop",
                               "Co op",
                               "\xC9"
                               "clair",
                               "eclair",
                               "Eclairs",
                               "apple",
                               "Apple",
                               "a b",
                               "ab",
                               "zeta",
                               "Zebra",
                               "\xE4"
                               "rger",
                               "arg",
                               "Z\xFC"
                               "rich",
                               "10",
                               "9",
                               "_x"};
  // All names are in place before the first c_str call further down. Growing the vector may move
  // its strings, and a pointer taken earlier would then be stale.
  std::vector<std::string> names;
  std::vector<GroupRow> rows;
  // 37 and 300 have no common factor, so i * 37 % 300 yields each suffix from 0 to 299 exactly
  // once, out of order. Index 1 gives "coop 37" and index 9 gives "ab 33". Every name is therefore
  // unique, while words that differ only in case, accent or punctuation still meet in comparisons.
  for (int i = 0; i < 300; ++i)
    names.push_back(std::string(words[i % std::size(words)]) + " " + std::to_string(i * 37 % 300));
  names.push_back("");
  for (size_t i = 0; i < names.size(); ++i)
    rows.push_back({static_cast<int>(i) + 1, names[i].c_str(), 0, 2020, 1, 1, ""});
  MakeTree(rows);
  tree->BindColumn("Id");
  tree->BindColumn("Name");
  tree->LayoutChanged();
  tree->LoadAll();
  ASSERT_EQ(tree->Count(), static_cast<int>(names.size()));
  // The plain sort runs first and must not ask the locale at all. The second pass starts from that
  // order and turns the locale's order on.
  for (bool ansi : {false, true}) {
    tree->SetOptionsEx(ansi ? tree->OptionsEx() | ktxAnsiSort : tree->OptionsEx() & ~ktxAnsiSort);
    const long long before = tree->LocaleSortCalls();
    tree->SortNodes(1, false, -1);
    // The counter runs on across sorts, so only the difference belongs to this one. For 301 nodes
    // the limit below is 602 calls, while a comparison sort needs roughly 301 times log2(301),
    // about 2,500 comparisons. The limit thus tells one call a node from one call a comparison,
    // with room for the empty name.
    const long long calls = tree->LocaleSortCalls() - before;
    if (!ansi) {
      EXPECT_EQ(calls, 0);
      continue;
    }
    // One key a node; the empty name has none and is compared plainly, once
    // per comparison the sort makes with it.
    EXPECT_LE(calls, 2 * tree->Count()) << "the locale was asked once per comparison";
    // Disorder is counted and checked once, so a wrong sort gives one failure and not hundreds.
    // Comparing neighbours is enough to prove the whole order, and equal neighbours are allowed.
    int wrong = 0;
    for (int i = 0; i + 1 < tree->Count(); ++i)
      if (AnsiCompareStr(tree->GetNodeString(tree->Items(i), 1),
                         tree->GetNodeString(tree->Items(i + 1), 1)) > 0)
        ++wrong;
    EXPECT_EQ(wrong, 0) << "the order is the locale's";
    EXPECT_EQ(tree->GetNodeString(tree->Items(0), 1), "");
  }
  // Sorted again, as after a reload, the nodes whose text stayed keep their
  // keys: the renamed one alone asks the locale, and goes to its place.
  TktTreeListNode* renamed = tree->Items(0);
  // The head of the list is the node with the empty name, the one that had no key. Giving it text
  // means exactly one new key, while the other 300 nodes reuse theirs, hence the expected count of
  // 1. It also has to leave the head, since "Zoo 1" sorts after most of the words.
  tree->SetNodeString(renamed, 1, "Zoo 1");
  ASSERT_EQ(tree->GetNodeString(renamed, 1), "Zoo 1");
  const long long before = tree->LocaleSortCalls();
  tree->SortNodes(1, false, -1);
  EXPECT_EQ(tree->LocaleSortCalls() - before, 1);
  EXPECT_NE(tree->Items(0), renamed);
  for (int i = 0; i + 1 < tree->Count(); ++i)
    EXPECT_LE(AnsiCompareStr(tree->GetNodeString(tree->Items(i), 1),
                             tree->GetNodeString(tree->Items(i + 1), 1)),
              0)
        << i;
}

// The sort key a node keeps holds its text too: a group's name is in freed
// memory no more after its node goes than its node's own text. (A freed
// block's head takes the heap's links, so the name's tail is looked for.)
TEST_F(DBTreeListControlTest, ANodesSortKeyLeavesNoCopyInMemoryOnceFreed) {
  std::string name = "account-name-";
  // Each character is shifted by one, so the name that is searched for does not appear as a
  // literal in the program's own image, where it would be found as well. The shifted part is 26
  // characters long, so the 24-character tail used below lies wholly inside it.
  for (char c : std::string("q7Zx!w2k9Lmq7Zx!w2k9Lmq7Zx")) name += char(c + 1);
  std::vector<GroupRow> rows;
  // Row 0 is "zz", row 19 becomes "aa" and the 18 rows between share the long name. With the
  // largest name first and the smallest last the list starts out of order, so the sort has real
  // work to do and makes keys.
  for (int i = 0; i < 20; ++i)
    rows.push_back({i + 1, i == 0 ? "zz" : name.c_str(), 0, 2020, 1, 1, ""});
  rows[19].name = "aa";
  MakeTree(rows);
  tree->BindColumn("Id");
  tree->BindColumn("Name");
  tree->LayoutChanged();
  tree->LoadAll();
  tree->SetOptionsEx(tree->OptionsEx() | ktxAnsiSort);
  tree->SortNodes(1, false, -1);
  ASSERT_GT(tree->LocaleKeysMade(), 0) << "the out-of-order list was sorted with keys";
  ASSERT_EQ(tree->GetNodeString(tree->Items(0), 1), "aa");
  std::string tail = name.substr(name.size() - 24);
  // The test's own full copy is wiped so that it is not counted. SecureZeroMemory is used because
  // an ordinary fill of a buffer that is not read again may be optimised away.
  SecureZeroMemory(name.data(), name.size());
  // The count is a baseline, not an expected number: it takes in tail itself and whatever the
  // records hold, and these are there after the freeing too. Only the change matters. The loop
  // below runs from the last index down, because freeing a node shifts the ones after it.
  const int before = CopiesInMemory(tail);
  // The 18 nodes named so go; the records stay.
  for (int i = tree->Count() - 1; i >= 0; --i)
    if (tree->GetNodeString(tree->Items(i), 1).rfind("account-name-", 0) == 0)
      FreeObj(tree->Items(i));
  ASSERT_EQ(tree->Count(), 2);
  EXPECT_LE(CopiesInMemory(tail), before - 18) << "a copy for each node's text, none for its key";
  SecureZeroMemory(tail.data(), tail.size());
}

TEST_F(DBTreeListControlTest, ALookupColumnStoresItsKeyValue) {
  OpenGroups();
  // Fields can be attached only while the dataset is closed, so the query that OpenGroups opened
  // is closed again first.
  query_->Close();
  // Fields made before opening are the only ones: the key field is made too.
  TField* parent = Create<TIntegerField>(query_);
  parent->SetFieldName("Parent");
  parent->SetDataSet(query_);
  // A lookup of the parent group's name through the Parent key.
  TQuery* parents = Create<TQuery>(db_);
  // A second query on the same table serves as the lookup source, so finding a parent group does
  // not move the current record of query_.
  parents->SetDatabaseName(alias_);
  parents->SQL()->Add("SELECT * FROM Groups");
  parents->Open();
  TField* lookup = Create<TStringField>(query_);
  lookup->SetFieldName("ParentName");
  lookup->SetFieldKind(fkLookup);
  lookup->SetKeyFields("Parent");
  lookup->SetLookupDataSet(parents);
  lookup->SetLookupKeyFields("Id");
  lookup->SetLookupResultField("Name");
  lookup->SetDataSet(query_);
  // A lookup through two key fields: the record itself by parent and id.
  TField* id = Create<TIntegerField>(query_);
  id->SetFieldName("Id");
  id->SetDataSet(query_);
  TField* pair = Create<TStringField>(query_);
  pair->SetFieldName("Itself");
  pair->SetFieldKind(fkLookup);
  // Key names are separated by semicolons, and their order matters: the stored key array below
  // holds Parent at index 0 and Id at index 1.
  pair->SetKeyFields("Parent;Id");
  pair->SetLookupDataSet(parents);
  pair->SetLookupKeyFields("Parent;Id");
  pair->SetLookupResultField("Name");
  pair->SetDataSet(query_);
  query_->Open();
  // MakeTree cannot be used here, since it calls OpenGroups itself, and the query must already be
  // open with the fields made by hand.
  tree = Create<TTestDBTreeList>(form);
  tree->SetParent(form);
  tree->SetDataSource(src_);
  tree->BindColumn("ParentName");
  tree->BindColumn("Itself");
  tree->LayoutChanged();
  tree->LoadAll();
  TktTreeListNode* mail = tree->Items(1);  // Id 4, parent 2
  TNodeVariantData data = GetNodeVariantData(mail, 0);
  EXPECT_TRUE(data.AssignedValues & TNodeVariantData::HasLookupKey);
  // The node keeps the key, 2, and not the name it leads to, so the column's value can be matched
  // with the Parent field.
  EXPECT_EQ(data.LookupKeyValue, Variant(2));
  data = GetNodeVariantData(mail, 1);
  EXPECT_TRUE(data.AssignedValues & TNodeVariantData::HasLookupKey);
  ASSERT_TRUE(VarIsArray(data.LookupKeyValue)) << "one value per key field";
  // The array counts from 0, so a high bound of 1 means two elements. For this record they are
  // Parent 2 and Id 4.
  EXPECT_EQ(VarArrayHighBound(data.LookupKeyValue, 1), 1);
  EXPECT_EQ(data.LookupKeyValue[0], Variant(2));
  EXPECT_EQ(data.LookupKeyValue[1], Variant(4));
  parents->Close();
}

TEST_F(DBTreeListControlTest, PreviewIsCutAtTheMaximumAndBinaryBlobsGiveNone) {
  const std::vector<GroupRow> rows = {{1, "One", 0, 2020, 1, 1, "fifteen chars!!"}};
  MakeTree(rows);
  tree->BindColumn("Name");
  struct Case {
    const char* field;
    int maxLength;
    AnsiString preview;
  };
  // The note has exactly 15 characters. A maximum of 10 keeps the first ten, "fifteen ch", and
  // adds the dots, so the limit applies to the text kept and not to the length of the result. At
  // 15 nothing is cut, and 0 or less means no limit. A field name that does not exist gives an
  // empty preview and no error.
  const Case cases[] = {
      {"Notes", 10, "fifteen ch..."},
      {"Notes", 15, "fifteen chars!!"},
      {"Notes", 0, "fifteen chars!!"},
      {"Notes", -3, "fifteen chars!!"},
      {"Data", 0, ""},  // bytes would show as text
      {"Absent", 0, ""},
  };
  for (const Case& c : cases) {
    tree->SetPreviewFieldName(c.field);
    tree->SetPreviewMaxLength(c.maxLength);
    // Previews are read while the nodes load, so each change of field or length needs a new load
    // to show. The nodes of the previous case are not used again.
    tree->LoadAll();
    EXPECT_EQ(Node(tree->Items(0))->PreviewText.Text(), c.preview) << c.field << " " << c.maxLength;
  }
  EXPECT_EQ(tree->PreviewMaxLength(), 0) << "a negative length is stored as 0";
}

// A memo whose text cannot be read.
class TFailingText : public TObject {
  KL_CLASS(TFailingText, TObject)
 public:
  // Has the signature of a field's OnGetText event, so it runs whenever the field's display text
  // is asked for. It fails on every record, not just on one.
  void Fail(TField*, AnsiString&, bool) { throw Exception("unreadable"); }
};

TEST_F(DBTreeListControlTest, AFailingPreviewReadDoesNotFailTheLoad) {
  MakeTree();
  tree->BindColumn("Name");
  tree->SetKeyField("Id");
  tree->SetPreviewFieldName("Notes");
  TFailingText failing;
  // The failing handler sits on the Notes field alone. The key and the name are read from other
  // fields, so the test can tell a lost preview from a lost record.
  query_->FieldByName("Notes")->OnGetText = TFieldGetTextEvent(&failing, &TFailingText::Fail);
  ASSERT_NO_THROW(tree->LoadAll());
  ASSERT_EQ(tree->Count(), 4);
  // The last node is checked because reaching it proves that the failures on the earlier records
  // did not end the loop. It must have its text and key, and only the preview is empty.
  EXPECT_EQ(tree->GetNodeString(tree->Items(3), 0), "abacus club");
  EXPECT_EQ(Node(tree->Items(3))->KeyValue, Variant(10));
  EXPECT_EQ(Node(tree->Items(3))->PreviewText.Text(), "");
}

// Doubles every value of the summary.
class TDoubler : public TObject {
  KL_CLASS(TDoubler, TObject)
 public:
  // The value comes in by reference after it has been summed and before it is formatted, so
  // changing it here changes the text: 15 is shown as "30.00".
  void Double(TObject*, TDataSet*, long double& Value) { Value *= 2; }
};

TEST_F(DBTreeListControlTest, SummariesOverTheRecords) {
  // Ids 2, 4 and 9 give sum 15, average 5, minimum 2 and maximum 9, all different, so a mix-up of
  // types would show. The dates are in neither rising nor falling order: the earliest is in the
  // second row and the latest in the first.
  const std::vector<GroupRow> rows = {
      {2, "a", 0, 2021, 3, 4, ""}, {4, "b", 0, 2019, 12, 31, ""}, {9, "c", 0, 2020, 6, 30, ""}};
  MakeTree(rows);
  TDoubler doubler;
  struct Case {
    TktSummaryType type;
    const char* field;
    const char* format;
    bool doubled;
    AnsiString text;
  };
  // With an empty format the type decides the text: the average, minimum and maximum get a prefix,
  // the sum gets two decimals and the count none. A given format replaces all of that: "Last " is
  // put before the date, and "#,##0.0 total" turns 15 into "15.0 total".
  const Case cases[] = {
      {cstAvg, "Id", "", false, "AVG=5.00"},
      {cstSum, "Id", "", false, "15.00"},
      {cstCount, "Id", "", false, "3"},
      {cstMax, "Id", "", false, "MAX=9.00"},
      {cstMin, "Id", "", false, "MIN=2.00"},
      {cstSum, "Id", "", true, "30.00"},
      {cstMin, "Created", "", false, "MIN=" + DateToStr(EncodeDate(2019, 12, 31))},
      {cstMax, "Created", "Last ", false, "Last " + DateToStr(EncodeDate(2021, 3, 4))},
      {cstSum, "Id", "#,##0.0 total", false, "15.0 total"},
      {cstNone, "Id", "", false, ""},
  };
  for (const Case& c : cases) {
    // Every case uses a new column, freed at the end, so neither a format nor the doubling handler
    // carries over. The column shows Name while its summary reads Id or Created: the summary field
    // does not depend on the column's own field.
    TktDBTreeListColumn* col = tree->BindColumn("Name");
    col->SetSummaryFooterField(c.field);
    col->SetSummaryFooterType(c.type);
    col->SetSummaryFooterFormat(c.format);
    if (c.doubled) col->OnSummaryFooter = TktSummaryEvent(&doubler, &TDoubler::Double);
    // The summaries are gathered while the records load, so the column must be fully set up before
    // this call.
    tree->LoadAll();
    AnsiString text;
    col->GetSummaryText(text);
    EXPECT_EQ(text, c.text) << c.type << " " << c.field;
    EXPECT_EQ(tree->IsExistFooterCell(col->GetIndex()), c.type != cstNone);
    col->Free();
  }
}

TEST_F(DBTreeListControlTest, FindSelectedNodeAnswersTheFoundOrTheInsertionPosition) {
  MakeTree();
  std::vector<TktTreeListNode*> nodes;
  // The nodes are added directly, without loading records, because the search compares node
  // addresses only. They are then sorted by address, since allocation order says nothing about it.
  for (int i = 0; i < 5; ++i) nodes.push_back(tree->AddNode());
  std::sort(nodes.begin(), nodes.end());
  // Selected: the 2nd and 4th node by address.
  tree->SelectedList()->AddObject("", nodes[1]);
  tree->SelectedList()->AddObject("", nodes[3]);
  struct Case {
    int node;
    bool found;
    int index;
  };
  // The list holds nodes 1 and 3. Node 0 would go in front of both, so it answers 0. Node 2
  // belongs between them and answers 1, node 4 after both and answers 2. For a node that is found,
  // the index is its position in the list.
  const Case cases[] = {{0, false, 0}, {1, true, 0}, {2, false, 1}, {3, true, 1}, {4, false, 2}};
  for (const Case& c : cases) {
    // Starts at -1, which is no valid answer, so a search that returned without setting the index
    // would be noticed.
    int index = -1;
    EXPECT_EQ(tree->FindSelectedNode(nodes[c.node], index), c.found) << c.node;
    EXPECT_EQ(index, c.index) << c.node;
  }
  EXPECT_EQ(tree->GetSelectedCount(), 2);
  EXPECT_EQ(tree->GetSelectedItem(1), nodes[3]);
  EXPECT_EQ(tree->GetSelectedItem(2), nullptr);
  tree->ClearSelection();
  EXPECT_EQ(tree->GetSelectedCount(), 0);
}

TEST_F(DBTreeListControlTest, FindSelectedBookmarkSearchesByTheDatasetOrderAndCaches) {
  MakeTree();
  std::vector<AnsiString> marks;  // in key order: 2, 4, 9, 10
  // Walking the dataset from first to last collects the bookmarks in the order in which the
  // selection list must keep them.
  for (query_->First(); !query_->Eof(); query_->Next()) marks.push_back(query_->Bookmark());
  // A selection by bookmark is stored the other way round from one by node: the bookmark is the
  // string, and no node object is needed.
  tree->SelectedList()->AddObject(marks[1], nullptr);
  tree->SelectedList()->AddObject(marks[3], nullptr);
  struct Case {
    int mark;
    bool found;
    int index;
  };
  const Case cases[] = {{0, false, 0}, {1, true, 0}, {2, false, 1}, {3, true, 1}};
  for (const Case& c : cases) {
    int index = -1;
    EXPECT_EQ(tree->FindSelectedBookmark(marks[c.mark], index), c.found) << c.mark;
    EXPECT_EQ(index, c.index) << c.mark;
  }
  // The same bookmark again is answered from the cache, until the list changes.
  const int searches = tree->BookmarkSearchCount();
  int index = -1;
  EXPECT_TRUE(tree->FindSelectedBookmark(marks[3], index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(tree->BookmarkSearchCount(), searches);
  // Inserting at 1 pushes marks[3] to position 2, so a cached position would now be wrong. The
  // change of the list has to drop the cache, which shows as exactly one further search.
  tree->SelectedList()->InsertObject(1, marks[2], nullptr);
  EXPECT_TRUE(tree->FindSelectedBookmark(marks[2], index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(tree->BookmarkSearchCount(), searches + 1);
}

TEST_F(DBTreeListControlTest, SearchThroughTheDatasetWithoutLoadingAllRecords) {
  MakeTree();  // key order: Banking, Mail, Abroad, abacus club
  tree->BindColumn("Name");
  tree->LayoutChanged();
  struct Case {
    int startRecord;  // position in key order
    const char* text;
    int direction;
    bool found;
    AnsiString name;  // the current record afterwards
  };
  // Direction 0 starts with the current record, 2 with the one after it and 1 goes backward. From
  // record 3, "ab" with direction 2 passes the end, skips Banking and Mail and stops at Abroad.
  // From the same record "ba" with direction 1 goes back over Abroad and Mail to Banking. An empty
  // text matches nothing.
  const Case cases[] = {
      {0, "ab", 0, true, "Abroad"},       // the next that starts with "AB", any case
      {2, "AB", 0, true, "Abroad"},       // the current record matches
      {2, "ab", 2, true, "abacus club"},  // onward to the next
      {3, "ab", 2, true, "Abroad"},       // wraps around to the first match
      {3, "ba", 1, true, "Banking"},      // backward
      {1, "zz", 0, false, "Mail"},        // no match: the record stays
      {1, "zz", 2, false, "Mail"},       {1, "", 0, false, "Mail"},
  };
  for (const Case& c : cases) {
    // A search that succeeds moves the dataset, so each case first goes back to the start and then
    // to its own record.
    query_->First();
    query_->MoveBy(c.startRecord);
    // A non-null value that is never dereferenced. Because it must come back as null, the test
    // shows that the call writes its output. No nodes were loaded here, so even a successful
    // search has no node to return and reports its hit through the current record only.
    TktTreeListNode* node = reinterpret_cast<TktTreeListNode*>(1);
    EXPECT_EQ(tree->FindNodeByText(0, c.text, node, c.direction), c.found) << c.text;
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(query_->FieldByName("Name")->AsString(), c.name) << c.text << " " << c.direction;
  }
}

TEST_F(DBTreeListControlTest, NamedColumnsAreRefusedInDefaultFieldsMode) {
  MakeTree();
  // In this mode the columns are derived from the dataset's fields, so neither making a single
  // column nor destroying them by hand is allowed.
  tree->defaultFields = true;
  try {
    tree->BindColumn("Name");
    FAIL() << "a named column was made";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "DefaultFields property should be set to False");
  }
  // The refusal must come before anything is created, or a half-made column would be left in the
  // list.
  EXPECT_EQ(tree->ColumnCount(), 0);
  EXPECT_THROW(tree->DestroyColumns(), Exception);
  tree->defaultFields = false;
}

TEST_F(DBTreeListControlTest, SortingWithEmptyKeysGivesOneOrderWhateverTheStart) {
  MakeTree();
  tree->BindColumn("Name");
  tree->LayoutChanged();
  // Three of the six nodes have no usable key: two are Empty and one is Null. The others hold 3, 1
  // and 2, so by index nodes[3] has key 1, nodes[5] key 2 and nodes[1] key 3.
  const Variant keys[] = {Variant(), Variant(3), Variant(), Variant(1), Null(), Variant(2)};
  std::vector<TktTreeListNode*> nodes;
  for (const Variant& k : keys) {
    TktTreeListNode* n = tree->AddNode();
    Node(n)->KeyValue = k;
    nodes.push_back(n);
  }
  // The first round sets the reference and the five others must reproduce it. If an Empty key
  // counted as equal to everything, 1 and 3 would both equal Empty and yet differ from each other.
  // That is no consistent order, and the result would then depend on how the list started.
  std::vector<Variant> reference;
  // A fixed seed makes each run shuffle the same way, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 6; ++round) {
    std::vector<TktTreeListNode*> order = nodes;
    std::shuffle(order.begin(), order.end(), random);
    // A stable sort leaves nodes that compare equal in their shuffled order. A tie between
    // different keys therefore shows up as a round that differs from the reference, where another
    // sort might hide it by chance.
    std::stable_sort(order.begin(), order.end(), [&](TktTreeListNode* a, TktTreeListNode* b) {
      return tree->CompareNodes(a, b) < 0;
    });
    std::vector<Variant> sorted;
    for (TktTreeListNode* n : order) sorted.push_back(Node(n)->KeyValue);
    if (round == 0) reference = sorted;
    EXPECT_EQ(sorted, reference) << "round " << round;
  }
  // Keys decide before the tie-break: 1 before 2 before 3.
  EXPECT_LT(tree->CompareNodes(nodes[3], nodes[5]), 0);
  EXPECT_GT(tree->CompareNodes(nodes[1], nodes[5]), 0);
  EXPECT_NE(tree->CompareNodes(nodes[0], nodes[1]), 0) << "an Empty key is not equal to all";
}

TEST_F(DBTreeListControlTest, RowIndicatorFollowsFocusSelectionAndDatasetState) {
  MakeTree();
  tree->BindColumn("Name");
  tree->LayoutChanged();
  tree->LoadAll();
  TktTreeListNode* focused = tree->Items(0);
  TktTreeListNode* other = tree->Items(1);
  tree->SetFocusedNode(focused, 0, false);
  // The numbers are 0 for a plain row, 1 for the focused one, 2 while its record is edited, 3
  // while one is inserted and 4 for a selected row. The dataset's state is asked about the focused
  // node only, as it describes the current record.
  EXPECT_EQ(tree->GetRowIndicatorKind(other, false), 0);
  EXPECT_EQ(tree->GetRowIndicatorKind(other, true), 4);
  EXPECT_EQ(tree->GetRowIndicatorKind(focused, false), 1);
  query_->Edit();
  EXPECT_EQ(tree->GetRowIndicatorKind(focused, false), 2);
  query_->Cancel();
  query_->Insert();
  EXPECT_EQ(tree->GetRowIndicatorKind(focused, false), 3);
  query_->Cancel();
}

TEST_F(DBTreeListControlTest, LeavingCancelsAnUntouchedInsertAndPostsATypedOne) {
  MakeTree();
  TktDBTreeListColumn* name = tree->BindColumn("Name");
  tree->LayoutChanged();
  query_->Insert();
  // No field has been written since Insert, so there is nothing to keep: leaving cancels the
  // record and the count remains 4.
  tree->ExitFromControl();
  EXPECT_EQ(query_->State(), dsBrowse);
  EXPECT_EQ(query_->RecordCount(), 4) << "the untouched record is cancelled";

  query_->Insert();
  // Writing a field marks the record as modified, and that mark alone decides between posting and
  // cancelling on the way out.
  query_->FieldByName("Id")->SetAsInteger(30);
  name->Field()->SetAsString("Typed");
  tree->ExitFromControl();
  EXPECT_EQ(query_->State(), dsBrowse);
  EXPECT_EQ(query_->RecordCount(), 5) << "the typed record is posted";
}

}  // namespace

namespace {

TEST_F(DBTreeListControlTest, RangeSelectionByNodeMergesInAddressOrderWithoutDuplicates) {
  MakeTree();
  tree->BindColumn("Name");
  tree->LayoutChanged();
  // Set before loading, as switching it on with a focused node selects that node, and the first
  // case expects an empty selection.
  tree->SetOptions(tree->Options() | ktoMultiSelect);
  tree->LoadAll();
  TktTreeListNode* n[4] = {tree->Items(0), tree->Items(1), tree->Items(2), tree->Items(3)};
  struct Case {
    int from, to;
    std::vector<int> added;  // the nodes the selection holds afterwards
  };
  // The selection is not cleared between cases, so they build on each other: 1 and 2 first, then 3
  // joins while 2 is met again, then 0. The order in which the ends of the range are given makes
  // no difference.
  const Case cases[] = {
      {1, 2, {1, 2}},
      {3, 2, {1, 2, 3}},  // backward, overlapping: no duplicate
      {0, 0, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    tree->SelectNodes(n[c.from], n[c.to]);
    // The expected nodes are sorted by address because the list keeps them that way, and that need
    // not be the order on screen.
    std::vector<TktTreeListNode*> want;
    for (int i : c.added) want.push_back(n[i]);
    std::sort(want.begin(), want.end());
    std::vector<TktTreeListNode*> got;
    for (int i = 0; i < tree->GetSelectedCount(); ++i) got.push_back(tree->GetSelectedItem(i));
    EXPECT_EQ(got, want) << c.from << ".." << c.to;
    for (int i = 0; i < tree->GetSelectedCount(); ++i)
      EXPECT_EQ(tree->SelectedList()->Strings(i), "");
  }
  // Not while the record is being edited.
  tree->ClearSelection();
  // While a record is being edited a range cannot be selected. The same call with the dataset in
  // browse state would have taken all four nodes.
  query_->Edit();
  tree->SelectNodes(n[0], n[3]);
  EXPECT_EQ(tree->GetSelectedCount(), 0);
  query_->Cancel();
}

TEST_F(DBTreeListControlTest, HorizontalArrowsMoveByWholeColumns) {
  MakeTree();
  // Five columns of 100 fill a band of 500, while the control itself is only 230 wide. Without
  // that overflow there would be nothing to scroll, which the check of the scrolling width guards.
  tree->Bands()->Items(0)->SetWidth(500);
  const char* fields[] = {"Id", "Name", "Parent", "Created", "Notes"};
  for (const char* f : fields) tree->BindColumn(f)->SetWidth(100);
  tree->LayoutChanged();
  tree->SetBounds(0, 0, 230, 200);
  form->Show();
  tree->LoadAll();
  ASSERT_GT(tree->GetScrollingWidth(), 300);
  struct Step {
    int code, pos;
    int left;
  };
  // Each step starts where the one before ended: right to column 1, right to column 2, then back
  // twice, and a further step left stays at 0. The column starts are read here, before any
  // scrolling.
  const Step steps[] = {
      {SB_LINEDOWN, 0, tree->ColumnStart(1)},
      {SB_LINEDOWN, 0, tree->ColumnStart(2)},
      {SB_LINEUP, 0, tree->ColumnStart(1)},
      {SB_LINEUP, 0, 0},
      {SB_LINEUP, 0, 0},
      {SB_THUMBTRACK, 0, 0},
      {SB_THUMBTRACK, 20, 0},  // the left half of the first column: its start
  };
  for (const Step& s : steps) {
    // The scroll code goes in the low word and the thumb position in the high word. SendMessage
    // returns only after the message has been handled, so LeftCoord can be read straight away.
    SendMessageA(tree->Handle(), WM_HSCROLL, MAKEWPARAM(s.code, s.pos), 0);
    EXPECT_EQ(tree->LeftCoord(), s.left) << s.code;
  }
  EXPECT_EQ(tree->ColumnStart(1) - tree->ColumnStart(0), tree->GetColumnDisplayWidth(0));
}

}  // namespace

namespace {

// Refuses to post records.
class TPostRefusal : public TObject {
  KL_CLASS(TPostRefusal, TObject)
 public:
  // Thrown before the post begins, the exception stops it and leaves the dataset in the state it
  // was in, with the values typed so far.
  void Refuse(TDataSet*) { throw Exception("cannot be posted"); }
};

// Adds what editing needs: a visible window, a loaded control that has the focus, and a second
// control for the focus to go to. Name is column 0 and Id is column 1, and the tests below use
// those indices.
class DBTreeListEditingTest : public DBTreeListControlTest {
 protected:
  void SetUp() override {
    DBTreeListControlTest::SetUp();
    MakeTree();
    name = tree->BindColumn("Name");
    tree->BindColumn("Id");
    tree->LayoutChanged();
    // Editing takes place in a single cell, so the option that selects whole rows is cleared along
    // with setting the one that allows editing.
    tree->SetOptions((tree->Options() | ktoEditing) & ~ktoRowSelect);
    tree->LoadAll();
    other = Create<TEdit>(form);
    other->SetParent(form);
    other->SetBounds(0, 270, 100, 24);
    // A window can take the focus only when it is visible, so the form is shown first. Running the
    // message loop afterwards lets the pending focus messages arrive before the test begins.
    form->Show();
    tree->SetFocus();
    Application->ProcessMessages();
  }
  TktDBTreeListColumn* name = nullptr;
  TEdit* other = nullptr;
};

TEST_F(DBTreeListEditingTest, ATypedNameReachesTheFieldWhenTheEditorCloses) {
  // The dataset's current record and the focused node are set to the same group, because the
  // editor writes to the current record.
  query_->First();  // Id 2, "Banking"
  tree->SetFocusedNode(tree->Items(0), 0, false);
  ASSERT_EQ(tree->GetFocusedField(), name->Field());
  tree->ShowEditor();
  TktInplaceEdit* editor = tree->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetText(), "Banking");
  EXPECT_EQ(VarToStr(tree->LastEditorValue()), "Banking");
  // Called the way a first key press would call it. Its side effect is wanted here: the dataset
  // goes from browse to edit, and without that the field could not be written when the editor
  // closes.
  ASSERT_TRUE(tree->CanEditModify()) << "typing starts the edit";
  EXPECT_EQ(query_->State(), dsEdit);
  editor->SetText("Savings");
  // Set by hand to stand for a user's typing, as the text was put in by code.
  editor->SetModified(true);
  // Closing passes the text to the field and the node, but the record is still unposted. Posting
  // is left to ExitFromControl below.
  tree->CloseEditor();
  EXPECT_EQ(query_->FieldByName("Name")->AsString(), "Savings");
  EXPECT_EQ(tree->GetNodeString(tree->Items(0), 0), "Savings");
  tree->ExitFromControl();
  EXPECT_EQ(query_->State(), dsBrowse);
  // Reopening reads the record from the table again, so the value found cannot come from a buffer
  // that was never written. The opened query stands on its first record, which is still Id 2.
  query_->Close();
  query_->Open();
  EXPECT_EQ(query_->FieldByName("Name")->AsString(), "Savings") << "the record was posted";
}

TEST_F(DBTreeListEditingTest, MovingTheFocusAwayCancelsAnUntouchedInsert) {
  // The same rule as for ExitFromControl, but reached through a real change of focus, so it also
  // covers the path from the window messages to that method.
  query_->Insert();
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(query_->State(), dsBrowse);
  EXPECT_EQ(query_->RecordCount(), 4);
}

TEST_F(DBTreeListEditingTest, ARecordThatCannotBePostedKeepsTheFocusAndTheErrorGoesThrough) {
  TPostRefusal refusal;
  query_->BeforePost = TDataSetNotifyEvent(&refusal, &TPostRefusal::Refuse);
  query_->Insert();
  // The written field makes the insert a modified one, so leaving tries to post it and runs into
  // the refusal.
  query_->FieldByName("Id")->SetAsInteger(40);
  other->SetFocus();
  // The error must reach the caller. The record stays in insert state and the control is focused
  // again, so the user can correct the entry.
  EXPECT_THROW(tree->ExitFromControl(), Exception);
  EXPECT_TRUE(tree->Focused()) << "the focus comes back to the control";
  EXPECT_EQ(query_->State(), dsInsert);
  // The handler points to an object local to this test, so it is removed while that object still
  // exists. The unposted insert is cancelled for the same clean end.
  query_->BeforePost = nullptr;
  query_->Cancel();
}

}  // namespace

namespace {

TEST_F(DBTreeListEditingTest, TheNewItemRowInsertsARecordAndEditingNeedsABoundColumn) {
  tree->SetFocusedNode(tree->Items(0), 0, false);
  // Starts as false so that the true below must have been set by the call, which also puts the
  // dataset into insert state.
  bool allow = false;
  tree->DoNewItemRowEditing(allow);
  EXPECT_TRUE(allow);
  EXPECT_EQ(query_->State(), dsInsert);
  EXPECT_EQ(tree->GetRowIndicatorKind(tree->Items(0), false), 3);
  EXPECT_TRUE(tree->IsNewItemRowEditing());
  query_->Cancel();
  // Goes from a field to the column bound to it, the reverse of GetFocusedField. Two different
  // fields are tried, so a call that did nothing would fail on one of them.
  tree->FocusFieldColumn(query_->FieldByName("Id"));
  EXPECT_EQ(tree->GetFocusedField(), query_->FieldByName("Id"));
  tree->FocusFieldColumn(name->Field());
  EXPECT_EQ(tree->GetFocusedField(), name->Field());
  // A read-only column is never modified.
  name->SetReadOnly(true);
  EXPECT_FALSE(tree->CanEditModify());
  EXPECT_EQ(query_->State(), dsBrowse);
}

}  // namespace

namespace {

SHORT WINAPI NoKeyHeld(int) { return 0; }
// Mimics GetAsyncKeyState, which reports a key that is down in the highest bit of a SHORT. -32768
// has just that bit set, and every key other than Shift reads as up.
SHORT WINAPI ShiftHeld(int Key) { return Key == VK_SHIFT ? SHORT(-32768) : SHORT(0); }

// Binds Name, Id and Parent in that order, as columns 0, 1 and 2. No nodes are loaded, because
// these tests look at the sort marks of the columns and not at the order of rows.
class DBTreeListSortingTest : public DBTreeListControlTest {
 protected:
  void SetUp() override {
    DBTreeListControlTest::SetUp();
    MakeTree();
    name = tree->BindColumn("Name");
    id = tree->BindColumn("Id");
    parent = tree->BindColumn("Parent");
    tree->LayoutChanged();
  }
  void TearDown() override {
    // The key function is held outside the fixture and outlives it. A Shift left as held would
    // change the sorting in whatever test runs next.
    AsyncKeyStateFunction() = NoKeyHeld;
    DBTreeListControlTest::TearDown();
  }
  // Sets or clears each of the two flags and leaves the other options as they are, so calls can
  // follow one another in any order.
  void SetSortOptions(bool AutoSort, bool MultiSort) {
    tree->SetOptions(AutoSort ? tree->Options() | ktoAutoSort : tree->Options() & ~ktoAutoSort);
    tree->SetOptionsEx(MultiSort ? tree->OptionsEx() | ktxMultiSort
                                 : tree->OptionsEx() & ~ktxMultiSort);
  }
  TktDBTreeListColumn* name = nullptr;
  TktDBTreeListColumn* id = nullptr;
  TktDBTreeListColumn* parent = nullptr;
};

TEST_F(DBTreeListSortingTest, SortingAColumnClearsTheOthersUnlessSeveralMaySortTogether) {
  struct Case {
    bool autoSort, multiSort, shift, locked;
    bool othersCleared;
  };
  const Case cases[] = {
      {true, false, false, false, true},
      {true, false, true, false, true},  // Shift means nothing without multi-sort
      {true, true, false, false, true},
      {true, true, true, false, false},
      {false, false, false, false, false},
      {true, false, false, true, false},  // a held sort lock keeps them
  };
  for (const Case& c : cases) {
    // Each case begins with no key held, both options off and no column sorted. The options go off
    // first, so that clearing the marks sets off no automatic sorting.
    AsyncKeyStateFunction() = NoKeyHeld;
    SetSortOptions(false, false);
    for (int i = 0; i < tree->ColumnCount(); ++i) tree->Columns(i)->SetSorted(csNone);
    SetSortOptions(c.autoSort, c.multiSort);
    // With automatic sorting on, marking Parent would clear the mark on Name. The lock suspends
    // that rule, so every case can start with two sorted columns.
    tree->BeginSortLock();  // two sorted columns to start from
    name->SetSorted(csUp);
    parent->SetSorted(csDown);
    tree->EndSortLock();
    AsyncKeyStateFunction() = c.shift ? ShiftHeld : NoKeyHeld;
    if (c.locked) tree->BeginSortLock();
    // This is the step under test. The lock is taken again only in the last case, where it must
    // keep the other marks although automatic sorting is on.
    id->SetSorted(csDown);
    if (c.locked) tree->EndSortLock();
    // Spells the four flags as digits, so "1100" in a failure means automatic and multiple sorting
    // on, no Shift and no lock.
    const std::string what = std::to_string(c.autoSort) + std::to_string(c.multiSort) +
                             std::to_string(c.shift) + std::to_string(c.locked);
    EXPECT_EQ(id->Sorted(), csDown) << what;
    EXPECT_EQ(name->Sorted(), c.othersCleared ? csNone : csUp) << what;
    EXPECT_EQ(parent->Sorted(), c.othersCleared ? csNone : csDown) << what;
  }
}

TEST_F(DBTreeListSortingTest, TheSortedColumnIsTheFirstOrTheHeadOfTheSortedList) {
  SetSortOptions(false, false);
  EXPECT_EQ(tree->GetSortedColumn(), nullptr) << "nothing sorted";
  // Parent is sorted first but is column 2, and Id is sorted later but is column 1. Position and
  // time of sorting thus point to different columns: without multi-sort Id is the answer, with it
  // Parent.
  parent->SetSorted(csUp);
  id->SetSorted(csDown);
  EXPECT_EQ(tree->GetSortedColumn(), id) << "the first sorted column by position";

  // With multi-sort the order the columns were sorted in decides.
  for (int i = 0; i < tree->ColumnCount(); ++i) tree->Columns(i)->SetSorted(csNone);
  SetSortOptions(false, true);
  parent->SetSorted(csUp);
  id->SetSorted(csDown);
  ASSERT_EQ(tree->GetSortedColumnCount(), 2);
  EXPECT_EQ(tree->GetSortedColumn(), parent);

  // A sorted column missing from an empty list joins it.
  for (int i = 0; i < tree->ColumnCount(); ++i) tree->Columns(i)->SetSorted(csNone);
  SetSortOptions(false, false);
  id->SetSorted(csUp);
  SetSortOptions(false, true);
  // The qualified name calls the base class's method directly and bypasses any override. It
  // empties the list of sorted columns but leaves Id's own mark, a mismatch that is needed for the
  // check below.
  tree->TCustomktTreeListControl::ClearSortedColumns();
  ASSERT_EQ(tree->GetSortedColumnCount(), 0);
  // This call does not only look: on finding Id marked but not listed it adds Id to the list, so
  // the count goes from 0 to 1.
  EXPECT_EQ(tree->GetSortedColumn(), id);
  ASSERT_EQ(tree->GetSortedColumnCount(), 1);
  EXPECT_EQ(tree->GetSortedColumnIndex(0), id->GetIndex());
}

// An action that works on data sources only, as dataset navigation does.
class TDataSourceAction : public TBasicAction {
  KL_CLASS(TDataSourceAction, TBasicAction)
 public:
  explicit TDataSourceAction(TComponent* AOwner) : TBasicAction(AOwner) {}
  // The pointer turns into a bool, so the answer is true for a data source and false for any other
  // object, including the control itself.
  bool HandlesTarget(TObject* Target) override { return dynamic_cast<TDataSource*>(Target); }
  void UpdateTarget(TObject* Target) override { updated = Target; }
  void ExecuteTarget(TObject* Target) override { executed = Target; }
  TObject* updated = nullptr;
  TObject* executed = nullptr;
};

TEST_F(DBTreeListSortingTest, ActionsTheControlDoesNotHandleGoToTheDataSource) {
  TDataSourceAction* action = Create<TDataSourceAction>(form);
  EXPECT_TRUE(tree->ExecuteAction(action));
  EXPECT_EQ(action->executed, src_);
  EXPECT_TRUE(tree->UpdateAction(action));
  EXPECT_EQ(action->updated, src_);
  // Without a data source nobody takes it.
  tree->SetDataSource(nullptr);
  // Cleared because the earlier call left the data source here. Without that, a call which never
  // reached the action would look like a successful one.
  action->executed = nullptr;
  EXPECT_FALSE(tree->ExecuteAction(action));
  EXPECT_EQ(action->executed, nullptr);
}

TEST_F(DBTreeListEditingTest, AChangedRecordReloadsTheOpenEditorOfItsField) {
  query_->First();  // Id 2, "Banking"
  tree->SetFocusedNode(tree->Items(0), 0, false);
  tree->ShowEditor();
  TktInplaceEdit* editor = tree->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->GetText(), "Banking");
  // The change is made through the dataset, past the editor, so the editor still shows the old
  // text until the node is refreshed.
  query_->Edit();
  query_->FieldByName("Name")->SetAsString("Travel");
  // A change of another field leaves the editor alone.
  tree->RefreshRecordNode(query_->FieldByName("Id"), tree->Items(0));
  EXPECT_EQ(editor->GetText(), "Banking");
  // The editor's own field (or any field) reloads it.
  tree->RefreshRecordNode(name->Field(), tree->Items(0));
  EXPECT_EQ(tree->InplaceEditor()->GetText(), "Travel");
  EXPECT_EQ(VarToStr(tree->LastEditorValue()), "Travel");
  // Holding the loaded value again changes nothing.
  tree->InplaceEditor()->SetText("Trav");
  // A null field stands for any field. The editor last loaded "Travel" and the field still holds
  // that, so nothing is reloaded and the half-typed "Trav" is kept. Comparing with the typed text
  // instead would wipe out the user's input.
  tree->RefreshRecordNode(nullptr, tree->Items(0));
  EXPECT_EQ(tree->InplaceEditor()->GetText(), "Trav");
  query_->Cancel();
}

}  // namespace

namespace {

// Returns a copy of the streamed form and also leaves it in the stream, so a caller can either
// search the bytes or read the component back. The position is at the end after writing and has to
// be set to 0 before reading. The length is passed explicitly because the binary form may contain
// zero bytes.
std::string StreamedBytes(TMemoryStream* Stream, TComponent* Component) {
  Stream->Clear();
  WriteComponentToStream(Stream, Component);
  return std::string(static_cast<const char*>(Stream->Memory()),
                     static_cast<size_t>(Stream->Size()));
}

TEST_F(DBTreeListControlTest, DataColumnsStreamTheirBindingSummaryAndMask) {
  MakeTree();
  TMemoryStream* stream = Create<TMemoryStream>();
  // Untouched columns write none of their own properties.
  TktDBTreeListColumn* plain = tree->BindColumn("");
  auto* plainMask = static_cast<TktDBTreeListMaskColumn*>(
      tree->CreateNamedColumn(&TktDBTreeListMaskColumn::StaticClass(), form));
  // The casts bring both pointers to one type, which a braced list in a range-for needs.
  for (TComponent* c : {static_cast<TComponent*>(plain), static_cast<TComponent*>(plainMask)}) {
    const std::string bytes = StreamedBytes(stream, c);
    // Property names are stored as readable text in the binary form, so a plain search shows
    // whether a property was written at all.
    for (const char* name :
         {"FieldName", "DisableGrouping", "SummaryFooterType", "SummaryFooterField",
          "SummaryFooterFormat", "EditMask", "IgnoreMaskBlank"})
      EXPECT_EQ(bytes.find(name), std::string::npos) << name;
  }

  TktDBTreeListColumn* sum = tree->BindColumn("Id");
  sum->SetDisableGrouping(true);
  sum->SetSummaryFooterType(cstAvg);
  sum->SetSummaryFooterField("Parent");
  sum->SetSummaryFooterFormat("0.0");
  StreamedBytes(stream, sum);
  // Made without an owner and outside any control, so reading it back depends on the stream alone.
  // Nobody else frees it, hence the FreeObj below.
  auto* readSum = new TktDBTreeListColumn(nullptr);
  stream->SetPosition(0);
  ReadComponentFromStream(stream, readSum);
  EXPECT_EQ(readSum->FieldName(), "Id");
  EXPECT_TRUE(readSum->DisableGrouping());
  EXPECT_EQ(readSum->SummaryFooterType(), cstAvg);
  EXPECT_EQ(readSum->SummaryFooterField(), "Parent");
  EXPECT_EQ(readSum->SummaryFooterFormat(), "0.0");
  FreeObj(readSum);

  plainMask->SetFieldName("Name");
  plainMask->SetEditMask(">L<llll;0;_");
  plainMask->SetIgnoreMaskBlank(true);
  StreamedBytes(stream, plainMask);
  auto* readMask = new TktDBTreeListMaskColumn(nullptr);
  stream->SetPosition(0);
  ReadComponentFromStream(stream, readMask);
  EXPECT_EQ(readMask->FieldName(), "Name");
  EXPECT_EQ(readMask->EditMask(), ">L<llll;0;_");
  EXPECT_TRUE(readMask->IgnoreMaskBlank());
  FreeObj(readMask);

  // A mask equal to the field's is the field's, not the column's.
  plainMask->Field()->SetEditMask("999");
  // The field has just been given the same mask, so the column has nothing of its own to store.
  // Writing it anyway would fix the column to this mask when the field's mask changes later.
  plainMask->SetEditMask("999");
  EXPECT_EQ(StreamedBytes(stream, plainMask).find("EditMask"), std::string::npos);
  FreeObj(stream);
}

}  // namespace

namespace {

TEST_F(DBTreeListControlTest, RangeSelectionByBookmarkGivesEachRecordItsOwnBookmark) {
  MakeTree();
  tree->SetKeyField("Id");
  tree->BindColumn("Name");
  tree->LayoutChanged();
  // Together with the key field this switches the selection from node addresses to bookmarks,
  // which the list keeps as strings in the dataset's order.
  tree->useBookmarks = true;
  tree->followRecord = true;
  tree->LoadAll();  // records by key: 2, 4, 9, 10
  TktTreeListNode* n[4] = {tree->Items(0), tree->Items(1), tree->Items(2), tree->Items(3)};
  // The focus goes to the last node and, with followRecord on, the dataset moves to Id 10. That
  // record lies outside the range chosen next, so storing the current bookmark for every node
  // would be noticed.
  tree->SetFocusedNode(n[3], 0, false);
  ASSERT_EQ(query_->FieldByName("Id")->AsInteger(), 10);

  tree->SelectNodes(n[2], n[0]);
  EXPECT_EQ(tree->GetSelectedCount(), 0) << "nothing without multi-select";

  tree->SetOptions(tree->Options() | ktoMultiSelect);
  tree->ClearSelection();         // turning multi-select on selected the focused node
  tree->SelectNodes(n[2], n[0]);  // backward
  ASSERT_EQ(tree->GetSelectedCount(), 3);
  const int wantIds[] = {2, 4, 9};
  // Going to each stored bookmark proves that it leads to the record of its own node: 2, 4 and 9,
  // in rising order although the range was given backward.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tree->GetSelectedItem(i), n[i]);
    query_->GotoBookmark(tree->SelectedList()->Strings(i));
    EXPECT_EQ(query_->FieldByName("Id")->AsInteger(), wantIds[i]) << i;
  }
  // The focus and the record are back where they were.
  tree->SelectNodes(n[0], n[0]);
  EXPECT_EQ(tree->GetSelectedCount(), 3) << "no duplicate bookmark";
  EXPECT_EQ(tree->FocusedNode(), n[3]);
  EXPECT_EQ(query_->FieldByName("Id")->AsInteger(), 10);
  // Extending the range adds only the new record.
  tree->SelectNodes(n[1], n[3]);
  ASSERT_EQ(tree->GetSelectedCount(), 4);
  query_->GotoBookmark(tree->SelectedList()->Strings(3));
  EXPECT_EQ(query_->FieldByName("Id")->AsInteger(), 10);
}

TEST_F(DBTreeListControlTest, SelectionFollowsTheFocusOnlyWhileTheControlIsNotFocused) {
  MakeTree();
  tree->BindColumn("Name");
  tree->LayoutChanged();
  tree->LoadAll();
  TktTreeListNode* n[4] = {tree->Items(0), tree->Items(1), tree->Items(2), tree->Items(3)};
  struct Case {
    bool multiSelect, controlFocused;
    bool collapsed;  // the selection became just the focused node
  };
  const Case cases[] = {
      {true, false, true},
      {false, false, false},
      {true, true, false},
  };
  for (const Case& c : cases) {
    tree->SetOptions(c.multiSelect ? tree->Options() | ktoMultiSelect
                                   : tree->Options() & ~ktoMultiSelect);
    tree->SelectedList()->Clear();
    // Entries are written straight into the list, so the test has to keep its address order
    // itself: the smaller pointer first. The focused node is neither of the two, which makes a
    // collapse of the selection easy to see.
    tree->SelectedList()->AddObject("", std::min(n[0], n[2]));
    tree->SelectedList()->AddObject("", std::max(n[0], n[2]));
    tree->SetFocusedNode(n[1], 0, false);
    // Nothing in the loop takes the focus away again, so the focused case has to stay last. A case
    // added after it would start with the control focused.
    if (c.controlFocused) {
      form->Show();
      tree->SetFocus();
      Application->ProcessMessages();
      ASSERT_TRUE(tree->Focused());
    }
    // The selection collapses to the focused node only if multi-select is on and the control lacks
    // the focus. With the focus in the control the user's own selection must not be disturbed.
    tree->SyncSelectionWithFocus();
    const std::string what = std::to_string(c.multiSelect) + std::to_string(c.controlFocused);
    if (c.collapsed) {
      ASSERT_EQ(tree->GetSelectedCount(), 1) << what;
      EXPECT_EQ(tree->GetSelectedItem(0), n[1]) << what;
    } else {
      EXPECT_EQ(tree->GetSelectedCount(), 2) << what;
    }
  }
}

}  // namespace

namespace {

TEST_F(DBTreeListControlTest, TheFilterEditorStandsAloneAndExchangesTextValues) {
  MakeTree();
  auto* mask = static_cast<TktDBTreeListMaskColumn*>(
      tree->CreateNamedColumn(&TktDBTreeListMaskColumn::StaticClass(), form));
  mask->SetFieldName("Name");
  mask->SetEditMask("LLL;0;_");
  // Read-only protects the data, but a filter changes no data, so the editor made from this column
  // has to accept input all the same.
  mask->SetReadOnly(true);
  TktDBTreeListColumn* id = tree->BindColumn("Id");
  tree->LayoutChanged();
  tree->LoadAll();

  TCustomktFilterEdit* filter = mask->CreateFilterEdit(form);
  ASSERT_NE(filter, nullptr);
  EXPECT_FALSE(filter->InPlace());
  EXPECT_EQ(filter->EditMask(), "LLL;0;_") << "the column's editor set-up";
  EXPECT_TRUE(filter->IsEditable()) << "a read-only column still takes a filter";
  FreeObj(filter);

  filter = id->CreateFilterEdit(form);
  filter->SetParent(form);
  struct Case {
    Variant value;
    const char* text;
  };
  const Case cases[] = {{Variant(42), "42"}, {Null(), ""}, {Variant(), ""}};
  for (const Case& c : cases) {
    // A text is put in first so that the empty cases prove something: for Null and Empty the "x"
    // must really be removed.
    filter->SetText("x");
    id->SetFilterValue(filter, c.value);
    Variant value;
    AnsiString text;
    id->GetFilterValue(filter, value, text);
    EXPECT_EQ(text, c.text);
    // The value is compared through VarToStr, which turns Null and Empty into an empty string, so
    // it does not matter which of the two comes back.
    EXPECT_EQ(VarToStr(value), c.text);
  }
  // A node's value for the filter: the value, and the text as shown.
  Variant value;
  AnsiString text;
  id->GetNodeValueAndText(tree->Items(0), value, text);
  EXPECT_EQ(value, Variant(2));
  EXPECT_EQ(text, "2");
}

}  // namespace

namespace {

class TDrawRecorder : public TObject {
  KL_CLASS(TDrawRecorder, TObject)
 public:
  // Changes the text and colour through the references and sets Done from finish. One handler can
  // therefore play both a column that only adjusts the cell and one that draws it completely.
  void Own(TObject*, TCanvas*, const TRect&, TktTreeListNode*, TktTreeListColumn*, bool, bool, bool,
           AnsiString& Text, TColor& Color, TFont*, TAlignment&, bool& Done) {
    calls += "own;";
    Text = "drawn";
    Color = clRed;
    Done = finish;
  }
  // Only notes the call and leaves every parameter alone, so the text, colour and done flag
  // checked later can come only from the other handler.
  void Inherited(TObject*, TCanvas*, const TRect&, TktTreeListNode*, TktTreeListColumn*, bool, bool,
                 bool, AnsiString&, TColor&, TFont*, TAlignment&, bool&) {
    calls += "inherited;";
  }
  std::string calls;
  bool finish = false;
};

TEST_F(DBTreeListControlTest, TheColumnsDrawEventRunsFirstAndCanReplaceTheCellDrawing) {
  MakeTree();
  TktDBTreeListColumn* c = tree->BindColumn("Name");
  EXPECT_FALSE(c->HasCustomDrawCell());
  TDrawRecorder rec;
  c->OnCustomDraw = TktTLCustomDrawCell(&rec, &TDrawRecorder::Own);
  c->OnCustomDrawCell = TktTLCustomDrawCell(&rec, &TDrawRecorder::Inherited);
  EXPECT_TRUE(c->HasCustomDrawCell());
  for (bool finish : {false, true}) {
    rec.calls.clear();
    rec.finish = finish;
    AnsiString text = "Banking";
    TColor color = clWindow;
    TAlignment alignment = taLeftJustify;
    bool done = false;
    // The method is called directly, without painting. Null for the sender, canvas, node and font
    // is acceptable here because the two handlers do not use them.
    c->DoCustomDrawCell(nullptr, TRect(0, 0, 10, 10), nullptr, false, false, false, text, color,
                        nullptr, alignment, done);
    // The second handler runs only if the first left done as false. The changed text and colour
    // are kept in both cases.
    EXPECT_EQ(rec.calls, finish ? "own;" : "own;inherited;");
    EXPECT_EQ(text, "drawn");
    EXPECT_EQ(color, clRed);
    EXPECT_EQ(done, finish);
  }
}

}  // namespace

namespace {

// Records the header and footer drawing of the columns and of the control;
// a column handler that finishes fills its cell with kOwnInk.
constexpr COLORREF kOwnInk = RGB(0, 160, 80);

class THeaderFooterRecorder : public TObject {
  KL_CLASS(THeaderFooterRecorder, TObject)
 public:
  // Logs the text and checks the sender, which for this event is the column. In the footer events
  // it is the control, so the two handlers compare against different objects.
  void ColumnHeader(TObject* Sender, TktTreeListColumn* Column, TCanvas* Canvas, const TRect& Rect,
                    AnsiString& Text, TColor&, TFont*, TAlignment&, TktTreeListColumnSort&,
                    bool& Done) {
    calls.push_back("column header " + Text + (Sender == Column ? "" : " (wrong sender)"));
    Finish(Canvas, Rect, Done, headerRect);
  }
  void ControlHeader(TObject*, TktTreeListColumn*, TCanvas*, const TRect&, AnsiString& Text,
                     TColor&, TFont*, TAlignment&, TktTreeListColumnSort&, bool&) {
    calls.push_back("control header " + Text);
  }
  void SummaryFooter(TObject* Sender, TCanvas* Canvas, const TRect& Rect, TktTreeListNode* Node,
                     TktTreeListColumn* Column, int, AnsiString&, TColor&, TFont*, TAlignment&,
                     bool& Done) {
    calls.push_back("column footer " + Column->Name() +
                    (Sender == control ? "" : " (wrong sender)") + (Node ? " (node)" : ""));
    Finish(Canvas, Rect, Done, footerRect);
  }
  void ControlFooter(TObject*, TCanvas*, const TRect&, TktTreeListNode*, TktTreeListColumn* Column,
                     int, AnsiString&, TColor&, TFont*, TAlignment&, bool&) {
    calls.push_back("control footer " + Column->Name());
  }
  // Notes the rectangle even when it does not fill it, so the test knows which pixels to look at
  // in both runs. Done is set only after filling, which tells the control to draw nothing of its
  // own over the cell.
  void Finish(TCanvas* Canvas, const TRect& Rect, bool& Done, TRect& Where) {
    Where = Rect;
    if (!finish) return;
    HBRUSH brush = CreateSolidBrush(kOwnInk);
    RECT r = Rect;
    FillRect(Canvas->Handle(), &r, brush);
    DeleteObject(brush);
    Done = true;
  }
  std::vector<AnsiString> calls;
  TObject* control = nullptr;
  bool finish = false;
  TRect headerRect, footerRect;
};

TEST_F(DBTreeListControlTest, DataColumnsDrawTheirHeaderAndSummaryFooterFirstWhenPainted) {
  MakeTree();
  // Renamed before the columns are bound, so that they are called TreeColumn1 and TreeColumn2. The
  // expected call lists contain the second name.
  tree->SetName("Tree");
  TktDBTreeListColumn* name = tree->BindColumn("Name");
  TktDBTreeListColumn* id = tree->BindColumn("Id");
  id->SetSummaryFooterType(cstSum);
  tree->SetShowFooter(true);
  tree->LayoutChanged();
  tree->LoadAll();
  THeaderFooterRecorder rec;
  rec.control = tree;
  EXPECT_FALSE(tree->HasCustomDrawColumnHeader(name->GetIndex()));
  EXPECT_FALSE(tree->HasCustomDrawFooter(nullptr));
  name->OnCustomDrawHeader = TktTLCustomDrawHeader(&rec, &THeaderFooterRecorder::ColumnHeader);
  id->OnDrawSummaryFooter = TktDrawSummaryFooter(&rec, &THeaderFooterRecorder::SummaryFooter);
  EXPECT_TRUE(tree->HasCustomDrawColumnHeader(name->GetIndex()));
  EXPECT_FALSE(tree->HasCustomDrawColumnHeader(id->GetIndex()));
  EXPECT_TRUE(tree->HasCustomDrawFooter(nullptr));
  EXPECT_FALSE(tree->HasCustomDrawFooter(tree->Items(0))) << "only the whole tree's footer";
  tree->OnCustomDrawColumnHeader =
      TktTLCustomDrawHeader(&rec, &THeaderFooterRecorder::ControlHeader);
  tree->OnCustomDrawFooter = TktTLCustomDrawFooter(&rec, &THeaderFooterRecorder::ControlFooter);

  // Only Name has a header handler and only Id has a footer one. When they pass on, the control's
  // handler follows for the same cell. When they finish, it is skipped for that cell, but it still
  // runs for the header of Id, whose column has no handler. Name has no summary and so no footer
  // call.
  const struct {
    bool finish;
    std::vector<AnsiString> calls;
  } cases[] = {
      {false,
       {"column header Name", "control header Name", "control header Id",
        "column footer TreeColumn2", "control footer TreeColumn2"}},
      {true, {"column header Name", "control header Id", "column footer TreeColumn2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.finish ? "finishing" : "passing on");
    rec.calls.clear();
    rec.finish = c.finish;
    DibSurface s(380, 260);
    tree->PaintTo(s.DC(), 0, 0);
    EXPECT_EQ(rec.calls, c.calls);
    ASSERT_FALSE(rec.headerRect.IsEmpty());
    ASSERT_FALSE(rec.footerRect.IsEmpty());
    const TRect h = rec.headerRect, f = rec.footerRect;
    // The middle of each cell has the handler's colour exactly when the handler finished. This
    // shows both that its drawing lasts and that the control draws the cell itself otherwise.
    EXPECT_EQ(s.At((h.Left + h.Right) / 2, (h.Top + h.Bottom) / 2) == kOwnInk, c.finish);
    EXPECT_EQ(s.At((f.Left + f.Right) / 2, (f.Top + f.Bottom) / 2) == kOwnInk, c.finish);
    EXPECT_GT(f.Top, h.Bottom) << "the footer lies below the header";
  }
}

// Counts the column's name-change and change notifications.
class TColumnWatcher : public TObject {
  KL_CLASS(TColumnWatcher, TObject)
 public:
  void NameChanged(TObject*) { ++names; }
  void Changed(TObject*) { ++changes; }
  int names = 0, changes = 0;
};

TEST_F(DBTreeListControlTest, RenamedAndFreedColumnsAreReportedToTheControl) {
  MakeTree();
  TktDBTreeListColumn* a = tree->BindColumn("Name");  // GroupsColumn1
  TktDBTreeListColumn* b = tree->BindColumn("Id");    // GroupsColumn2
  TColumnWatcher watch;
  a->NameChangeHook = TNotifyEvent(&watch, &TColumnWatcher::NameChanged);
  // Starts the log afresh, so that names given while the columns were being bound do not count.
  tree->renames.clear();

  a->SetName("NameColumn");
  // Each report has the form old>new. When a column is freed the new name is empty, as in
  // "GroupsColumn2>".
  EXPECT_EQ(tree->renames, (std::vector<AnsiString>{"GroupsColumn1>NameColumn"}));
  EXPECT_EQ(watch.names, 1) << "the name-change event fires once";
  // Loading a form sets names without reports.
  a->IncludeState(csLoading);
  a->SetName("Loaded");
  a->ExcludeState(csLoading);
  EXPECT_EQ(tree->renames.size(), 1u);
  // A refused name is not reported.
  EXPECT_THROW(a->SetName("GroupsColumn2"), EComponentError);
  EXPECT_EQ(tree->renames.size(), 1u);

  FreeObj(b);
  EXPECT_EQ(tree->renames.back(), "GroupsColumn2>") << "a freed column reports its name gone";
  EXPECT_EQ(tree->ColumnCount(), 1);
  // Freeing the control frees its columns without reports.
  std::vector<AnsiString> heard;
  // The control's own log goes away with the control, so reports made during its destruction are
  // collected in a vector outside it.
  tree->renameSink = &heard;
  FreeAndNil(tree);
  EXPECT_TRUE(heard.empty());
}

TEST_F(DBTreeListControlTest, RenamingTheControlAtDesignTimeRenamesTheColumnsNamedAfterIt) {
  MakeTree();
  TktDBTreeListColumn* first = tree->BindColumn("Name");    // GroupsColumn1
  TktDBTreeListColumn* second = tree->BindColumn("Id");     // GroupsColumn2
  TktDBTreeListColumn* other = tree->BindColumn("Parent");  // GroupsColumn3
  other->SetName("ParentOfGroups");
  TComponent* holder = Create<TComponent>(form);
  // Holds the name that the second column would get. Renaming that column would raise an error,
  // and the test shows that the clash affects this column alone and does not stop the rename.
  holder->SetName("TreeColumn2");  // the new name of the second column is taken

  tree->SetName("Outline");  // at run time the columns keep their names
  EXPECT_EQ(first->Name(), "GroupsColumn1");

  // The prefix has to match again before the design-time rename: the columns are still called
  // GroupsColumn1 and GroupsColumn2 after the control was named Outline.
  tree->SetName("Groups");
  tree->IncludeState(csDesigning);
  tree->SetName("Tree");
  tree->ExcludeState(csDesigning);
  EXPECT_EQ(tree->Name(), "Tree");
  EXPECT_EQ(first->Name(), "TreeColumn1");
  EXPECT_EQ(second->Name(), "GroupsColumn2") << "a clashing name keeps the old one";
  EXPECT_EQ(other->Name(), "ParentOfGroups") << "only names that begin with the control's";
}

// Marks the text of the cells it is asked for.
class TTextMarker : public TObject {
  KL_CLASS(TTextMarker, TObject)
 public:
  // Wraps the text it receives, so a second call on its own result would show as doubled brackets,
  // and the test can see that the stored text remained plain.
  void Mark(TObject* Sender, TktTreeListNode*, AnsiString& Text) {
    Text = "<" + Text + ">";
    sender = Sender;
  }
  TObject* sender = nullptr;
};

TEST_F(DBTreeListControlTest, TheColumnsGetTextEventChangesTheCellText) {
  MakeTree();
  TktDBTreeListColumn* name = tree->BindColumn("Name");
  TktDBTreeListColumn* id = tree->BindColumn("Id");
  tree->LayoutChanged();
  tree->LoadAll();
  TTextMarker marker;
  name->OnGetText = TColumnGetText(&marker, &TTextMarker::Mark);
  TktTreeListNode* first = tree->Items(0);  // Id 2, "Banking"
  EXPECT_EQ(tree->GetNodeString(first, name->GetIndex()), "<Banking>");
  EXPECT_EQ(tree->GetCellText(first, name->GetIndex()), "<Banking>");
  EXPECT_EQ(marker.sender, name);
  EXPECT_EQ(tree->GetNodeString(first, id->GetIndex()), "2") << "only its own column";
  // Reads the node's storage directly, past the event. The event changes only what is shown, so
  // each later read begins again from "Banking" and does not gather brackets.
  EXPECT_EQ(static_cast<TktTreeListTextNode*>(first)->Strings[0], "Banking")
      << "the stored text stays";
}

}  // namespace

namespace {

// Gives a name only if the column's field is also the one that the data link maps to the same
// index. A list that lags behind the dataset thus shows "(out of step)" and not a name that
// happens to fit.
std::vector<AnsiString> ColumnFieldNames(TTestDBTreeList* Tree) {
  std::vector<AnsiString> names;
  for (int i = 0; i < Tree->ColumnCount(); ++i) {
    TktDBTreeListColumn* c = Tree->DBColumn(i);
    names.push_back(c && c->Field() == Tree->GetDataLink()->GetMappedField(i) ? c->FieldName()
                                                                              : "(out of step)");
  }
  return names;
}

std::vector<AnsiString> DataSetFieldNames(TDataSet* DataSet) {
  std::vector<AnsiString> names;
  for (int i = 0; i < DataSet->Fields()->Count(); ++i)
    names.push_back(DataSet->Fields()->Fields(i)->FieldName());
  return names;
}

using Names = std::vector<AnsiString>;

TEST_F(DBTreeListControlTest, DefaultFieldsGiveAColumnPerVisibleFieldThatMovesItsField) {
  MakeTree();
  // Hiding one field leaves five of six to show. The hidden one is last in the dataset, which
  // later tells the end of the shown fields from the end of all fields.
  query_->FieldByName("Data")->SetVisible(false);
  tree->defaultFields = true;
  tree->LayoutChanged();
  ASSERT_EQ(ColumnFieldNames(tree), (Names{"Id", "Name", "Parent", "Created", "Notes"}));
  for (int i = 0; i < tree->ColumnCount(); ++i) {
    EXPECT_EQ(tree->Columns(i)->Owner(), tree);
    EXPECT_EQ(tree->Columns(i)->ClassType(), &TktDBTreeListColumn::StaticClass());
  }
  EXPECT_EQ(tree->GetColumnClassForField(query_->FieldByName("Id")),
            &TktDBTreeListColumn::StaticClass());
  EXPECT_EQ(tree->GetColumnClassForField(nullptr), nullptr);
  // Columns that follow the fields are kept; the column list is the dataset's.
  TktTreeListColumn* idColumn = tree->Columns(0);
  // A second layout must recognise that the columns already match the fields and keep them, or
  // references and settings held on a column would be lost with every change.
  tree->LayoutChanged();
  EXPECT_EQ(tree->Columns(0), idColumn);
  try {
    tree->DestroyColumns();
    ADD_FAILURE() << "destroying the columns is refused";
  } catch (const EInvalidktTreeListOperation& e) {
    EXPECT_EQ(e.Message(), "DefaultFields property should be set to False");
  }
  EXPECT_EQ(tree->ColumnCount(), 5);

  // A moved column moves its field to the field shown at the new position,
  // or to the end beyond the shown fields.
  const struct {
    int from, to;
    Names columns, fields;
  } moves[] = {
      {0,
       2,
       {"Name", "Parent", "Id", "Created", "Notes"},
       {"Name", "Parent", "Id", "Created", "Notes", "Data"}},
      {0,
       9,
       {"Parent", "Id", "Created", "Notes", "Name"},
       {"Parent", "Id", "Created", "Notes", "Data", "Name"}},
  };
  // The moves build on each other. Moving column 0 to 2 puts Id where Parent, the field shown
  // there, stood. Then Name goes from 0 to 9, beyond the five shown columns, so its field goes
  // behind even the hidden Data, while its column simply becomes the last.
  for (const auto& m : moves) {
    SCOPED_TRACE(std::to_string(m.from) + "->" + std::to_string(m.to));
    tree->Columns(m.from)->SetIndex(m.to);
    EXPECT_EQ(DataSetFieldNames(query_), m.fields);
    EXPECT_EQ(ColumnFieldNames(tree), m.columns);
  }
  EXPECT_EQ(tree->Columns(1), idColumn) << "moving does not make the columns anew";

  // A closed dataset has no fields to show; an opened one gets its columns back.
  tree->renames.clear();
  query_->Close();
  tree->LayoutChanged();
  EXPECT_EQ(tree->ColumnCount(), 0);
  query_->Open();
  tree->LayoutChanged();
  EXPECT_EQ(tree->ColumnCount(), 6) << "the reopened dataset made its fields anew, all visible";
}

TEST_F(DBTreeListControlTest, AClosedDatasetLeavesNoFieldBehindInTheColumns) {
  MakeTree();
  tree->SetKeyField("Id");
  tree->SetPreviewFieldName("Notes");
  TktDBTreeListColumn* name = tree->BindColumn("Name");
  name->SetSummaryFooterType(cstCount);
  tree->LayoutChanged();
  tree->LoadAll();
  // These checks make the null results below meaningful, since pointers that had never been set
  // would pass as well.
  ASSERT_NE(name->Field(), nullptr);
  ASSERT_NE(name->SummaryFieldObject(), nullptr);
  ASSERT_NE(tree->KeyFieldObject(), nullptr);
  ASSERT_NE(tree->PreviewFieldObject(), nullptr);
  // All four references point to fields that are freed here, so each must be cleared as part of
  // the closing and not at the next layout. The paint further down would otherwise read freed
  // objects. The column's caption falls back to its stored field name.
  query_->Close();  // frees the fields it made when it opened
  EXPECT_EQ(name->Field(), nullptr);
  EXPECT_EQ(name->SummaryFieldObject(), nullptr);
  EXPECT_EQ(tree->KeyFieldObject(), nullptr);
  EXPECT_EQ(tree->PreviewFieldObject(), nullptr);
  EXPECT_EQ(name->GetDefaultCaption(), "Name");
  DibSurface s(380, 260);
  tree->PaintTo(s.DC(), 0, 0);  // draws without the fields
  query_->Open();
  tree->LayoutChanged();
  EXPECT_EQ(name->Field(), query_->FieldByName("Name"));
}

TEST_F(DBTreeListControlTest, BindingAFieldIsALayoutChangeNotAnEdit) {
  MakeTree();
  TktDBTreeListColumn* c = tree->BindColumn("");
  TColumnWatcher watch;
  c->OnChange = TNotifyEvent(&watch, &TColumnWatcher::Changed);
  TColumnWatcher edits;
  tree->OnEditChange = TNotifyEvent(&edits, &TColumnWatcher::Changed);
  c->SetFieldName("Name");
  EXPECT_EQ(watch.changes, 0) << "the column's change event is the editor's";
  EXPECT_EQ(edits.changes, 0);
  EXPECT_EQ(tree->GetColumnHeaderCaption(c->GetIndex()), "Name") << "the header follows";
  c->SetSummaryFooterType(cstSum);
  EXPECT_EQ(watch.changes, 0);
  EXPECT_TRUE(tree->IsExistFooterCell(c->GetIndex()));
}

TEST_F(DBTreeListControlTest, TheDefaultWidthFitsTheCaptionOrTheFieldsDisplayWidth) {
  MakeTree();
  TktDBTreeListColumn* c = tree->BindColumn("Name");
  TField* f = c->Field();
  // Without a control there is no font to measure with, so the width falls back to the fixed 64.
  TktDBTreeListColumn* loose = new TktDBTreeListColumn(nullptr);
  EXPECT_EQ(loose->GetDefaultWidth(), 64) << "a column without tree list";
  FreeObj(loose);
  // One character is narrower than the caption "Name", so the caption decides this first width.
  f->SetDisplayWidth(1);
  const int captionOnly = c->GetDefaultWidth();
  EXPECT_GT(captionOnly, 6);
  f->SetDisplayWidth(30);
  const int thirty = c->GetDefaultWidth();
  f->SetDisplayWidth(60);
  const int sixty = c->GetDefaultWidth();
  EXPECT_GT(thirty, captionOnly);
  // The width is the number of characters times one digit's width, plus 4. With a digit of 6
  // pixels, 30 characters take 184 and 60 take 364, and without the 4 the second is exactly twice
  // the first. A digit width with a fraction, rounded at the end, could break this.
  EXPECT_EQ(sixty - 4, 2 * (thirty - 4)) << "whole digits per character";
  // The window's creation does not change it.
  form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(c->GetDefaultWidth(), sixty);
  // The column's own font measures the digits; the header font the caption.
  c->Font()->SetSize(c->Font()->Size() * 2);
  // At 60 characters every pixel that a digit gains adds 60 to the width, so a margin of 40 is
  // passed as soon as the larger font widens the digit by a single pixel.
  EXPECT_GT(c->GetDefaultWidth(), sixty + 40);
  // The field is made narrow again so that the caption decides, and only then can the larger
  // header font show in the result.
  f->SetDisplayWidth(1);
  tree->HeaderFont()->SetSize(tree->HeaderFont()->Size() * 3);
  EXPECT_GT(c->GetDefaultWidth(), captionOnly);
}

}  // namespace

namespace {

TEST_F(DBTreeListEditingTest, TheControlTakesTheFocusWhereItCan) {
  struct Case {
    bool enabled;
    bool takesFocus;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    tree->SetEnabled(c.enabled);
    // Every case starts with the focus elsewhere, or the first case, which leaves the control
    // focused, would decide the second.
    other->SetFocus();
    Application->ProcessMessages();
    ASSERT_FALSE(tree->Focused());
    // A control that cannot take the focus does not stop its caller.
    EXPECT_TRUE(tree->AcquireFocus()) << c.enabled;
    EXPECT_EQ(tree->Focused(), c.takesFocus) << c.enabled;
  }
  tree->SetEnabled(true);
}

TEST_F(DBTreeListEditingTest, FocusingACollapsingNodeTellsWhetherItSurvived) {
  TktTreeListNode* n1 = tree->Items(1);
  EXPECT_TRUE(tree->FocusCollapsingNode(n1));
  EXPECT_EQ(tree->FocusedNode(), n1);
  EXPECT_FALSE(tree->IsNodeWatched(n1)) << "watched only meanwhile";

  TktTreeListNode* n2 = tree->Items(2);
  // Makes the control remove this node while it is being focused, as a handler might do. The call
  // must answer false and its caller must not use the node again, so the test checks only the
  // count, which drops from 4 to 3.
  tree->vanishOnFocus = n2;
  EXPECT_FALSE(tree->FocusCollapsingNode(n2));
  EXPECT_EQ(tree->Count(), 3);

  // A node an outer step watches stays watched.
  tree->WatchNode(n1);
  // The watch was set before the call and belongs to the outer step, so the call must not end it.
  // It may end only a watch that it began itself.
  EXPECT_TRUE(tree->FocusCollapsingNode(n1));
  EXPECT_TRUE(tree->IsNodeWatched(n1));
}

TEST_F(DBTreeListEditingTest, StartingADragPostsTheRecordWithTheEditorsText) {
  query_->First();  // Id 2, "Banking"
  tree->SetFocusedNode(tree->Items(0), 0, false);
  tree->ShowEditor();
  ASSERT_NE(tree->InplaceEditor(), nullptr);
  ASSERT_TRUE(tree->CanEditModify());
  tree->InplaceEditor()->SetText("Dragged");
  tree->InplaceEditor()->SetModified(true);
  TDragObject* drag = nullptr;
  // The drag first closes the editor, which writes its text, and then posts the record. Otherwise
  // the dragged record would not yet hold what the user sees.
  tree->DoStartDrag(drag);
  tree->DoEndDrag(nullptr, 0, 0);
  EXPECT_EQ(query_->State(), dsBrowse);
  query_->Close();
  query_->Open();
  EXPECT_EQ(query_->FieldByName("Name")->AsString(), "Dragged");

  // A record that cannot be posted stops the drag with its error.
  TPostRefusal refusal;
  query_->BeforePost = TDataSetNotifyEvent(&refusal, &TPostRefusal::Refuse);
  query_->Edit();
  query_->FieldByName("Name")->SetAsString("Refused");
  drag = nullptr;
  // The error comes out of the start of the drag and the record stays in edit state, so the typed
  // value is not lost.
  EXPECT_THROW(tree->DoStartDrag(drag), Exception);
  EXPECT_EQ(query_->State(), dsEdit);
  query_->BeforePost = nullptr;
  query_->Cancel();
}

}  // namespace

namespace {

// Reports node changes to the control as the dataset-bound tree list does,
// and counts the control's OnChangeNodeEx.
class TNodeChangeRelay : public TObject {
  KL_CLASS(TNodeChangeRelay, TObject)
 public:
  // Forwards every change of node to DoChangeNodeEx, the method under test. The relay needs its
  // tree pointer set before the event is connected.
  void ChangeNode(TObject*, TktTreeListNode*, TktTreeListNode*) { tree->DoChangeNodeEx(); }
  void ChangeNodeEx(TObject*) { ++fired; }
  TTestDBTreeList* tree = nullptr;
  int fired = 0;
};

TEST_F(DBTreeListControlTest, NodeChangesEndTheUsersSearchAndReportOnlyOutsideSelections) {
  MakeTree();
  TktDBTreeListColumn* name = tree->BindColumn("Name");
  tree->LayoutChanged();
  tree->loadAll = true;  // the search runs over the nodes
  tree->LoadAll();       // keys 2 Banking, 4 Mail, 9 Abroad, 10 abacus club
  TNodeChangeRelay relay;
  relay.tree = tree;
  tree->OnChangeNode = TTLChangeNodeEvent(&relay, &TNodeChangeRelay::ChangeNode);
  tree->OnChangeNodeEx = TNotifyEvent(&relay, &TNodeChangeRelay::ChangeNodeEx);
  tree->SetFocusedNode(tree->Items(0), 0, false);
  // Focusing the first node has already fired the event, so the count starts again from here.
  relay.fired = 0;

  // From "Banking" the first name that begins with "ab" is "Abroad", the third node in key order.
  // Moving there is a change of node like any other and is reported once, but it must not end the
  // search that caused it.
  ASSERT_TRUE(tree->StartSearch(name->GetIndex(), "ab"));
  EXPECT_EQ(tree->FocusedNode(), tree->Items(2));
  EXPECT_TRUE(tree->Searching()) << "the search's own move keeps it going";
  EXPECT_EQ(relay.fired, 1);
  tree->SetFocusedNode(tree->Items(1), 0, false);
  EXPECT_FALSE(tree->Searching()) << "another move ends it";
  EXPECT_EQ(relay.fired, 2);

  // The method is called directly here, so the bracket is the only thing that can hold the report
  // back. The count stays at 2.
  tree->BeginSelection();
  tree->DoChangeNodeEx();
  tree->EndSelection();
  EXPECT_EQ(relay.fired, 2) << "nothing inside a selection bracket";
  tree->SetDataSource(nullptr);
  tree->DoChangeNodeEx();
  EXPECT_EQ(relay.fired, 2) << "nothing without an active link";
}

}  // namespace

namespace {

TEST_F(DBTreeListEditingTest, AMaskedDataColumnEditsInItsOwnMaskedEditor) {
  auto* masked = static_cast<TktDBTreeListMaskColumn*>(
      tree->CreateNamedColumn(&TktDBTreeListMaskColumn::StaticClass(), form));
  masked->SetFieldName("Name");
  masked->SetEditMask(">LLLLLLL;0;_");
  masked->SetIgnoreMaskBlank(true);
  tree->LayoutChanged();
  tree->LoadAll();
  query_->First();  // Id 2, "Banking"
  // The focus is set by visible index and checked by absolute index, which may differ once columns
  // are hidden or moved. The conversion keeps the test independent of the layout.
  tree->SetFocusedNode(tree->Items(0), tree->GetColumnVisibleIndex(masked->GetIndex()), false);
  ASSERT_EQ(tree->GetFocusedAbsoluteColumn(), masked->GetIndex());
  tree->ShowEditor();
  auto* editor = dynamic_cast<TktInplaceDBTreeListMaskEdit*>(tree->InplaceEditor());
  ASSERT_NE(editor, nullptr) << "the masked data columns' own editor class";
  EXPECT_EQ(editor->EditMask(), ">LLLLLLL;0;_");
  EXPECT_TRUE(editor->IgnoreMaskBlank());
  EXPECT_EQ(editor->GetText(), "Banking") << "loaded with the field's edit text";
  // Closed before the focus moves on, so the next ShowEditor makes the editor for the other column
  // and the cast below looks at a new object.
  tree->CloseEditor();
  // The plain text column keeps an editor of its own class.
  tree->SetFocusedNode(tree->Items(0), tree->GetColumnVisibleIndex(name->GetIndex()), false);
  tree->ShowEditor();
  EXPECT_EQ(dynamic_cast<TktInplaceMaskEdit*>(tree->InplaceEditor()), nullptr);
}

}  // namespace

namespace {

TEST_F(DBTreeListControlTest, ThumbDragsSnapToColumnsInTheDirectionOfTheDrag) {
  MakeTree();
  tree->Bands()->Items(0)->SetWidth(500);
  for (const char* f : {"Id", "Name", "Parent", "Created", "Notes"})
    tree->BindColumn(f)->SetWidth(100);
  tree->LayoutChanged();
  tree->SetBounds(0, 0, 230, 200);
  form->Show();
  tree->LoadAll();
  const int width = tree->GetScrollingWidth();
  const int area = tree->GetScrollingRect().Width();
  // Tracks below half of the scrolling width less the area go back, the
  // others forward; the cases below hold for these bounds.
  ASSERT_GE(width, 500);
  // With a width of 500 and an area of 120, say, the dividing point is 250 less 120, so 130.
  // Position 290 lies above it and goes forward, 120 lies below it and goes back. These checks
  // stop the test if the theme or borders shift that point.
  ASSERT_GT(area, 100);
  ASSERT_LT(area, 250);
  ASSERT_GE(290 + area, width / 2);
  ASSERT_LT(120 + area, width / 2);
  // Asks for more than is possible, so that the control limits the value. What it settles on is
  // the farthest position, and the last but one step expects it again.
  tree->SetLeftCoord(width);
  const int farthest = tree->LeftCoord();
  ASSERT_GE(farthest, tree->ColumnStart(4));
  struct Step {
    int code, pos;
    int left;
  };
  // Column 2 lies under 290, so a forward drag snaps to column 3. Column 1 lies under 120, so a
  // backward drag snaps to column 0. At 480 the last column is already under the thumb and is
  // kept. The starts are read while the view is scrolled fully right, so they must not depend on
  // LeftCoord.
  const Step steps[] = {
      {SB_THUMBTRACK, 290, tree->ColumnStart(3)},  // forward: the column after the one under it
      {SB_THUMBPOSITION, 290, tree->ColumnStart(3)},
      {SB_THUMBTRACK, tree->ColumnStart(3), tree->ColumnStart(3)},  // where it is: nothing
      {SB_THUMBTRACK, 120, 0},                     // back: the column before the one under it
      {SB_THUMBTRACK, 480, tree->ColumnStart(4)},  // never beyond the last column
      {SB_THUMBTRACK, 2, 0},
      {SB_THUMBTRACK, width + 10, farthest},
      {SB_THUMBTRACK, 0, 0},
  };
  tree->SetLeftCoord(0);
  for (const Step& s : steps) {
    SendMessageA(tree->Handle(), WM_HSCROLL, MAKEWPARAM(s.code, s.pos), 0);
    EXPECT_EQ(tree->LeftCoord(), s.left) << s.code << " " << s.pos;
  }
}

}  // namespace

namespace {

TEST_F(DBTreeListControlTest, AColumnTellsWhetherItsFieldStillHoldsAnEditorValue) {
  MakeTree({{2, "Banking", 0, 2021, 5, 3, ""}, {5, "", 0, 2020, 1, 1, ""}});
  TktDBTreeListColumn* name = tree->BindColumn("Name");
  TktDBTreeListColumn* id = tree->BindColumn("Id");
  TktDBTreeListColumn* unbound = tree->BindColumn("NoSuchField");
  auto* masked = static_cast<TktDBTreeListMaskColumn*>(
      tree->CreateNamedColumn(&TktDBTreeListMaskColumn::StaticClass(), form));
  masked->SetFieldName("Name");
  masked->SetEditMask("LLLLLLLL;0;_");
  tree->LayoutChanged();
  struct Case {
    TktDBTreeListColumn* column;
    int record;  // 0: "Banking", 1: an empty name
    Variant value;
    bool equal;
  };
  // The value is compared in the form in which the column edits it. The mask has eight places for
  // the seven letters of "Banking", so its editor returns a trailing blank that must not count as
  // a change. Eight underscores mean an empty entry for the masked column, while for the plain one
  // they are ordinary text. A column without a field holds no value, not even an empty one.
  const Case cases[] = {
      {name, 0, Variant("Banking"), true},
      {name, 0, Variant("banking"), false},
      {name, 0, Variant(), false},  // an editor never loaded
      {id, 0, Variant(2), true},
      {id, 0, Variant(3), false},
      {id, 0, Variant("2"), true},  // text against the field's edit text
      {unbound, 0, Variant(""), false},
      {masked, 0, Variant("Banking "), true},  // trailing blanks do not count
      {masked, 0, Variant("Bank"), false},
      {masked, 1, Variant("________"), true},  // the empty mask is the empty field
      {masked, 0, Variant("________"), false},
      {masked, 1, Variant(""), true},
      {name, 1, Variant("________"), false},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Each case sets its own record, because the comparison reads the field of the current one.
    query_->First();
    if (c.record == 1) query_->Next();
    EXPECT_EQ(c.column->IsValueEqual(c.value), c.equal) << "case " << i;
    ++i;
  }
}

}  // namespace

namespace {

// Takes typed text into a memo field.
class TMemoText : public TObject {
  KL_CLASS(TMemoText, TObject)
 public:
  // The presence of this handler is what makes the memo editable as text. It puts the text into
  // the field itself, as the event replaces the field's own way of taking it.
  void Set(TField* Sender, const AnsiString& Text) { Sender->SetAsString(Text); }
};

TEST_F(DBTreeListEditingTest, OnlyABoundWritableColumnStartsAnEdit) {
  TktDBTreeListColumn* notes = tree->BindColumn("Notes");
  TktDBTreeListColumn* unbound = tree->BindColumn("NoSuchField");
  // The Id column that the fixture's SetUp bound second, hence index 1.
  TktDBTreeListColumn* id = tree->DBColumn(1);
  tree->LayoutChanged();
  tree->LoadAll();
  TMemoText memoText;
  struct Case {
    const char* what;
    TktDBTreeListColumn* column;
    bool readOnly, memoHandler;
    bool edits;
  };
  const Case cases[] = {
      {"text", name, false, false, true},
      {"read-only column", id, true, false, false},
      {"unbound", unbound, false, false, false},
      {"memo", notes, false, false, false},
      {"memo with a text handler", notes, false, true, true},
  };
  for (const Case& c : cases) {
    query_->First();
    tree->SetFocusedNode(tree->Items(0), tree->GetColumnVisibleIndex(c.column->GetIndex()), false);
    ASSERT_EQ(tree->GetFocusedAbsoluteColumn(), c.column->GetIndex()) << c.what;
    c.column->SetReadOnly(c.readOnly);
    // Sets or removes the handler in each case, so the two memo cases differ in nothing else.
    query_->FieldByName("Notes")->OnSetText =
        c.memoHandler ? TFieldSetTextEvent(&memoText, &TMemoText::Set) : TFieldSetTextEvent();
    EXPECT_EQ(tree->CanEditModify(), c.edits) << c.what;
    EXPECT_EQ(query_->State(), c.edits ? dsEdit : dsBrowse) << c.what;
    // The data link has to agree with the dataset: a successful start marks it as modified, so
    // that leaving would post the record, and a refused one leaves no mark.
    EXPECT_EQ(tree->GetDataLink()->Modified(), c.edits) << c.what;
    // Returns the dataset to browse state and undoes the read-only mark, so the next case starts
    // from the same point.
    query_->Cancel();
    c.column->SetReadOnly(false);
  }
  // The handler refers to an object local to this test and must not stay on the field after that
  // object is gone.
  query_->FieldByName("Notes")->OnSetText = nullptr;
}

}  // namespace

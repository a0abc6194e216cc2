// The dataset-bound tree list writing to its dataset, over a small engine
// table of groups: the keys of new records, the node of a record being
// inserted, the Up and Down keys on an untouched insert, Ctrl+Delete with its
// confirmation and subtrees, and dropping nodes, which moves records to
// another parent or copies whole subtrees under new keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DBGroupsFixture.h"
#include "UIService.h"
#include "ktDBTreeList.h"

namespace {

using namespace kt;
using db_groups_fixture::DBGroupsTest;
using db_groups_fixture::GroupRow;

// Two roots; Banking holds Cards (which holds Debit) and Loans.
const std::vector<GroupRow> kEditRows = {
    {1, "Banking", 0, 2020, 1, 1, "b"}, {2, "Cards", 1, 2020, 1, 2, "c"},
    {3, "Debit", 2, 2020, 1, 3, "d"},   {4, "Loans", 1, 2020, 1, 4, "l"},
    {5, "Travel", 0, 2020, 1, 5, "t"},  {6, "Flights", 5, 2020, 1, 6, "f"},
};

// Children that a dataset ordered by name does not hold together: Banking's
// children Alpha and Zulu sort around other records, and Zulu holds Cards.
const std::vector<GroupRow> kScatteredRows = {
    {1, "Banking", 0, 2020, 1, 1, ""}, {2, "Alpha", 1, 2020, 1, 2, ""},
    {3, "Zulu", 1, 2020, 1, 3, ""},    {4, "Middle", 0, 2020, 1, 4, ""},
    {5, "Cards", 3, 2020, 1, 5, ""},
};

// Two records share key 5; Under names it as parent.
const std::vector<GroupRow> kTwinRows = {
    {5, "Twin A", 0, 2020, 1, 1, ""},
    {5, "Twin B", 0, 2020, 1, 2, ""},
    {6, "Under", 5, 2020, 1, 3, ""},
    {7, "Other", 0, 2020, 1, 4, ""},
};

// The ways a node of kTwinRows is told from its twin: by its bookmark (in
// both load modes), or by key alone, which the writes refuse.
struct SharedKeyCase {
  // Names the case in the failure trace.
  const char* what;
  bool loadAll, bookmarks;
};
const SharedKeyCase kSharedKeyCases[] = {
    {"bookmarks, every record loaded", true, true},
    {"bookmarks, on demand", false, true},
    {"no bookmarks, every record loaded: refused", true, false},
    {"no bookmarks, on demand: refused", false, false},
};

// A chain of Levels records under a root "Top", each the parent of the
// next, and a separate root "Target" (key Levels + 1).
std::vector<GroupRow> DeepRows(int Levels) {
  // DeepRows(3) gives Top with key 1, then keys 2 and 3 under keys 1 and 2, and Target with key 4.
  // The levels below Top share the name "L", so by name only Top and Target can be found.
  std::vector<GroupRow> rows;
  rows.reserve(static_cast<size_t>(Levels) + 1);
  for (int i = 1; i <= Levels; ++i)
    rows.push_back({i, i == 1 ? "Top" : "L", i - 1, 2020, 1, 1, ""});
  rows.push_back({Levels + 1, "Target", 0, 2020, 1, 1, ""});
  return rows;
}

struct Record {
  AnsiString name;
  int parent;  // 0: Null
  // Lets whole tables be compared as maps, so that a test also notices changes to records it did
  // not mean to touch.
  bool operator==(const Record& O) const { return name == O.name && parent == O.parent; }
};

// Handlers the tests assign to the tree and the dataset.
class TEditRecorder : public TObject {
  KL_CLASS(TEditRecorder, TObject)
 public:
  void UniqueKey(TObject*, Variant& Value) { Value = uniqueKey; }
  void NewRecord(TDataSet* DataSet) {
    // With newParent at 0 the field is left alone, and the record keeps the parent the tree gave
    // it.
    if (newParent) DataSet->FieldByName("Parent")->SetAsInteger(newParent);
  }
  // Runs while the record is still current, so its key can be read. The list keeps the order of
  // the deletes, which the children-first check relies on.
  void BeforeDelete(TDataSet* DataSet) {
    deleted.push_back(DataSet->FieldByName("Id")->AsInteger());
  }
  void KeyDown(TObject*, WORD&, TShiftState) { ++keyDowns; }
  void DragDrop(TObject*, TObject*, int, int) { ++dragDrops; }
  void MoveTo(TObject*, TktDBTreeListNode* AttachNode, TktTreeListNodeAttachMode AttachMode,
              TList* Nodes, bool& IsCopy, bool& Done) {
    ++moveTos;
    attachNode = AttachNode;
    attachMode = AttachMode;
    // Only the count is kept, not the list, so the recorder does not depend on how long the tree
    // keeps the list.
    movedNodes = Nodes->Count();
    // IsCopy and Done are passed on by reference, so the handler of a test can change what the
    // tree does next. An empty handler leaves the drop as it is.
    if (onMoveTo) onMoveTo(IsCopy, Done);
  }

  Variant uniqueKey = Variant(42);
  int newParent = 0;
  std::vector<int> deleted;
  int keyDowns = 0;
  int dragDrops = 0;
  int moveTos = 0;
  TktDBTreeListNode* attachNode = nullptr;
  TktTreeListNodeAttachMode attachMode = tlamAdd;
  int movedNodes = 0;
  std::function<void(bool&, bool&)> onMoveTo;
};

class DBTreeListEditTest : public DBGroupsTest {
 protected:
  void SetUp() override {
    DBGroupsTest::SetUp();
    savedKeyState = AsyncKeyStateFunction();
    // Ctrl is now read from ctrlHeld and message boxes are answered by ui, so neither the real
    // keyboard nor a user affects the tests.
    AsyncKeyStateFunction() = &DBTreeListEditTest::FakeKeyState;
    ctrlHeld = false;
    savedUI = SetUIService(&ui);
  }
  void TearDown() override {
    // The query is null when no test data was opened. Its handlers point into recorder and are
    // detached before the base frees the datasets.
    if (query_) {
      query_->OnNewRecord = nullptr;
      query_->BeforeDelete = nullptr;
    }
    DBGroupsTest::TearDown();
    // The scripted service and key state are put back only after the base has taken down the form,
    // so controls being destroyed still meet the scripted ones.
    SetUIService(savedUI);
    AsyncKeyStateFunction() = savedKeyState;
    ctrlHeld = false;
  }

  // Opens Rows (in the order OrderBy gives) and shows them in a tree list
  // with multi-select, insert and every record loaded unless LoadAll is off.
  void Open(const std::vector<GroupRow>& Rows, bool LoadAll = true, const char* OrderBy = "Id",
            bool Expand = true) {
    OpenGroups(Rows);
    // OpenGroups always reads by Id. For another order the same query gets new SQL and is
    // reopened, so src_ stays connected to it.
    if (std::string(OrderBy) != "Id") {
      query_->Close();
      query_->SQL()->Clear();
      query_->SQL()->Add(AnsiString("SELECT * FROM Groups ORDER BY ") + OrderBy);
      query_->Open();
    }
    tree = Create<TktDBTreeList>(form);
    tree->SetName("Groups");
    tree->SetParent(form);
    tree->SetBounds(0, 0, 300, 260);
    tree->Bands()->Add();
    auto* c = static_cast<TktDBTreeListColumn*>(
        tree->CreateNamedColumn(&TktDBTreeListColumn::StaticClass(), form));
    c->SetFieldName("Name");
    c->SetWidth(150);
    tree->SetKeyField("Id");
    tree->SetParentField("Parent");
    TktDBTreeListOptionsBehavior b = tree->GetOptionsBehavior();
    b.Include(etoMultiSelect);
    tree->SetOptionsBehavior(b);
    // As the program's group tree: cells, not rows, are selected and edited.
    TktDBTreeListOptionsView view = tree->OptionsView();
    view.Exclude(etoRowSelect);
    tree->SetOptionsView(view);
    SetDBOption(etoCanInsert, true);
    SetDBOption(etoLoadAllRecords, LoadAll);
    // The data source comes last, when the key field, the parent field and the load options are in
    // place, so the first load already uses them.
    tree->SetDataSource(src_);
    // The tests send keys and hit-test points, which needs a visible, focused window whose pending
    // messages have been handled.
    form->Show();
    tree->SetFocus();
    Application->ProcessMessages();
    // Tests with deep chains turn this off, so that the operation under test is the first to go
    // down the levels.
    if (Expand) tree->FullExpand();
  }
  // Frees the tree and the query and empties the table for the next case.
  void CloseAndEmpty() {
    // The tree goes before the data source and the query it shows. FreeAndNil also clears query_,
    // which TearDown tests before it touches the handlers.
    FreeAndNil(tree);
    query_->BeforeDelete = nullptr;
    query_->OnNewRecord = nullptr;
    FreeAndNil(src_);
    FreeAndNil(query_);
    // The database file lives on through the whole test, so without this delete the next Open
    // would add its rows to the old ones.
    TQuery* wipe = Create<TQuery>(nullptr);
    wipe->SetDatabaseName(alias_);
    wipe->SQL()->Add("DELETE FROM Groups");
    wipe->ExecSQL();
    wipe->Free();
  }
  void SetDBOption(TktDBTreeListOptionDB Option, bool On) {
    // The set is read whole, changed in one option and written back, so the other options keep
    // their values.
    TktDBTreeListOptionsDB db = tree->OptionsDB();
    if (On)
      db.Include(Option);
    else
      db.Exclude(Option);
    tree->SetOptionsDB(db);
  }

  static SHORT WINAPI FakeKeyState(int Key) {
    // The high bit means "held down", as in GetAsyncKeyState. Any key other than Ctrl is reported
    // as up, whatever is really pressed.
    return Key == VK_CONTROL && ctrlHeld ? static_cast<SHORT>(0x8000) : 0;
  }
  // A key down, with Ctrl held when asked.
  void Key(WORD VK, bool Ctrl = false) {
    SetKeyDown(VK_CONTROL, Ctrl);
    // SendMessageA returns only after the tree has handled the key, including any message box it
    // asks for, so the keyboard can be reset straight away and answers must be scripted
    // beforehand.
    SendMessageA(tree->Handle(), WM_KEYDOWN, VK, 1);
    ResetKeyboard();
  }

  AnsiString Text(TktTreeListNode* N) const { return tree->GetNodeString(N, 0); }
  TktTreeListNode* Find(const AnsiString& Name) const {
    // The first node in tree order wins, so a name should be unique among the rows. Null means
    // that no node has the text, and callers assert on that where it matters.
    for (TktTreeListNode* n = tree->GetFirstNode(); n; n = n->GetNext())
      if (Text(n) == Name) return n;
    return nullptr;
  }
  int NodeCount() const {
    int count = 0;
    for (TktTreeListNode* n = tree->GetFirstNode(); n; n = n->GetNext()) ++count;
    return count;
  }
  AnsiString ParentText(TktTreeListNode* N) const {
    return N->Parent() ? Text(N->Parent()) : AnsiString("<root>");
  }
  // The table as the database holds it: key to name and parent.
  std::map<int, Record> Table() {
    // A separate query reads the file, so the result is what was posted and not what the tree or
    // its dataset believes. Records that share a key overwrite each other in the map; tests with
    // twins use Rows instead.
    std::map<int, Record> out;
    TQuery* q = Create<TQuery>(nullptr);
    q->SetDatabaseName(alias_);
    q->SQL()->Add("SELECT Id, Name, Parent FROM Groups");
    q->Open();
    for (; !q->Eof(); q->Next()) {
      // Null becomes 0, the same sign for a root that GroupRow uses, so expected and actual
      // records compare directly.
      TField* parent = q->FieldByName("Parent");
      out[q->FieldByName("Id")->AsInteger()] = {q->FieldByName("Name")->AsString(),
                                                parent->IsNull() ? 0 : parent->AsInteger()};
    }
    q->Free();
    return out;
  }
  // Every record as "name>parent", duplicates kept.
  std::multiset<std::string> Rows() {
    // A Null parent reads as empty text: a root shows up as "Twin A>" and a child of key 5 as
    // "Under>5".
    std::multiset<std::string> out;
    TQuery* q = Create<TQuery>(nullptr);
    q->SetDatabaseName(alias_);
    q->SQL()->Add("SELECT Name, Parent FROM Groups");
    q->Open();
    for (; !q->Eof(); q->Next())
      out.insert(std::string(q->FieldByName("Name")->AsString()) + ">" +
                 std::string(q->FieldByName("Parent")->AsString()));
    q->Free();
    return out;
  }
  std::set<int> Keys() {
    std::set<int> out;
    for (const auto& [id, record] : Table()) out.insert(id);
    return out;
  }
  void Select(const std::vector<const char*>& Names) {
    // The old selection is dropped first. An empty list therefore leaves nothing selected, and the
    // operation falls to the focused node.
    tree->ClearSelection();
    for (const char* name : Names) {
      TktTreeListNode* node = Find(name);
      ASSERT_NE(node, nullptr) << name;
      node->SetSelected(true);
    }
    // Guards the setup: if multi-select were off or a name came twice, the test would otherwise
    // act on fewer nodes than it lists. The assertion ends only this helper, not the calling test.
    ASSERT_EQ(tree->GetSelectedCount(), static_cast<int>(Names.size()));
  }

  TktDBTreeList* tree = nullptr;
  TScriptedUIService ui;
  TUIService* savedUI = nullptr;
  TEditRecorder recorder;
  TktAsyncKeyStateFunction savedKeyState = nullptr;
  // Static because FakeKeyState is a plain callback without an object; SetUp and TearDown clear it
  // so that no test inherits a held Ctrl.
  static inline bool ctrlHeld = false;
};

// --- keys of new records -----------------------------------------------------------------------

TEST_F(DBTreeListEditTest, UniqueKeyIsTheLargestKeyPlusOnePlusTheOffset) {
  const std::vector<GroupRow> keys153 = {{1, "One", 0, 2020, 1, 1, ""},
                                         {5, "Five", 0, 2020, 1, 1, ""},
                                         {3, "Three", 1, 2020, 1, 1, ""}};
  struct Case {
    const char* what;
    std::vector<GroupRow> rows;
    int offset;
    TVarType keyType;  // the type the nodes' keys are given after the load; 0: as loaded
    Variant expected;
  };
  // The largest key is 5, so the next is 6, and an offset of 2 makes it 8. An empty tree and text
  // keys give no largest number, and the answer is 0 without the offset.
  const Case cases[] = {
      {"empty tree", {}, 0, 0, Variant(0)},
      {"empty tree, offset ignored", {}, 4, 0, Variant(0)},
      {"keys 1, 5, 3", keys153, 0, 0, Variant(6)},
      {"keys 1, 5, 3 with offset 2", keys153, 2, 0, Variant(8)},
      {"64-bit keys", keys153, 0, varInt64, Variant(6)},
      {"16-bit unsigned keys", keys153, 0, varWord, Variant(6)},
      {"8-bit keys", keys153, 1, varByte, Variant(7)},
      {"32-bit unsigned keys", keys153, 0, varLongWord, Variant(6)},
      {"double keys", keys153, 0, varDouble, Variant(6)},
      {"string keys", keys153, 0, varString, Variant(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.rows);
    // The largest key is only right when every record has its node, so the count is checked before
    // the key is asked for.
    ASSERT_EQ(NodeCount(), static_cast<int>(c.rows.size()));
    if (c.keyType)
      for (TktTreeListNode* n = tree->GetFirstNode(); n; n = n->GetNext()) {
        auto* node = static_cast<TktDBTreeListNode*>(n);
        // Changing the nodes' keys after the load tries each variant type without a table column
        // of that type.
        node->KeyValue = VarAsType(node->KeyValue, c.keyType);
      }
    Variant value;
    tree->GetUniqueKeyValue(Variant(c.offset), value);
    EXPECT_FALSE(VarIsNull(value));
    // Compared as text, so the numeric type of the returned variant does not matter, only its
    // value.
    EXPECT_EQ(VarToStr(value), VarToStr(c.expected));
    CloseAndEmpty();
  }
}

TEST_F(DBTreeListEditTest, UniqueKeyComesFromTheEventWithoutOffsetElseNeedsEveryRecordLoaded) {
  Open(kEditRows);
  Variant value;
  tree->OnGetUniqueKeyValue = TktGetUniqueKeyValueEvent(&recorder, &TEditRecorder::UniqueKey);
  tree->GetUniqueKeyValue(Variant(3), value);
  EXPECT_EQ(VarToStr(value), "42") << "the event's value, no offset added";
  EXPECT_TRUE(tree->CanAutoCalcKeyValue());
  // The event's Null is its answer too.
  recorder.uniqueKey = Null();
  tree->GetUniqueKeyValue(Variant(0), value);
  EXPECT_TRUE(VarIsNull(value));

  // The handler has to go first: while it is set, it answers and the load mode does not matter.
  tree->OnGetUniqueKeyValue = nullptr;
  SetDBOption(etoLoadAllRecords, false);
  tree->GetUniqueKeyValue(Variant(0), value);
  EXPECT_TRUE(VarIsNull(value)) << "on demand the tree does not know every key";
  EXPECT_FALSE(tree->CanAutoCalcKeyValue());
}

// --- the node of a new record -----------------------------------------------------------------

TEST_F(DBTreeListEditTest, InsertOnAChildMakesTheLastSiblingUnderTheParentTheRecordNames) {
  struct Case {
    const char* what;
    int newParent;  // what the application's new-record handling writes; 0: nothing
    const char* expectedParent;
    int expectedIndex;
  };
  // The expected index is the number of children the parent already has: Banking holds Cards and
  // Loans, so 2; Travel holds Flights, so 1; Debit has none, so 0.
  const Case cases[] = {
      {"no parent written: the focused node's parent", 0, "Banking", 2},
      {"the application names Travel", 5, "Travel", 1},
      {"the application names Debit", 3, "Debit", 0},
  };
  // The rows share one tree. Each gives its insert up again, so the next starts from the same six
  // records and the same next key, 7.
  Open(kEditRows);
  query_->OnNewRecord = TDataSetNotifyEvent(&recorder, &TEditRecorder::NewRecord);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.newParent = c.newParent;
    Find("Cards")->SetFocused(true);
    // Focusing the node must have moved the dataset as well, since the insert starts from the
    // current record.
    ASSERT_EQ(query_->FieldByName("Name")->AsString(), "Cards");
    Key(VK_INSERT);
    ASSERT_EQ(query_->State(), dsInsert);
    TktTreeListNode* node = tree->EditingNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tree->FocusedNode(), node);
    EXPECT_EQ(ParentText(node), c.expectedParent);
    EXPECT_EQ(node->Index(), c.expectedIndex) << "the last child";
    EXPECT_TRUE(node->IsVisible());
    EXPECT_EQ(query_->FieldByName("Id")->AsInteger(), 7) << "the next free key";
    EXPECT_EQ(VarToStr(static_cast<TktDBTreeListNode*>(node)->KeyValue), "7");
    EXPECT_EQ(tree->State(), tsEditing) << "the editor is open on the new node";
    Key(VK_ESCAPE);  // closes the editor
    Key(VK_ESCAPE);  // gives the insert up
    EXPECT_EQ(query_->State(), dsBrowse);
    EXPECT_EQ(NodeCount(), 6);
  }
  EXPECT_EQ(Keys().size(), 6u);
}

TEST_F(DBTreeListEditTest, InsertKeyIsRefusedWithoutTheInsertOptionWithRowSelectOrWithCtrl) {
  struct Case {
    const char* what;
    bool canInsert, rowSelect, ctrl;
  };
  const Case cases[] = {
      {"without etoCanInsert", false, false, false},
      {"with etoRowSelect", true, true, false},
      {"with Ctrl (the copy key)", true, false, true},
  };
  Open(kEditRows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both options are set in each row, on or off, because the rows share one tree and would
    // otherwise inherit the setting of the row before.
    SetDBOption(etoCanInsert, c.canInsert);
    TktDBTreeListOptionsView view = tree->OptionsView();
    if (c.rowSelect)
      view.Include(etoRowSelect);
    else
      view.Exclude(etoRowSelect);
    tree->SetOptionsView(view);
    Find("Cards")->SetFocused(true);
    Key(VK_INSERT, c.ctrl);
    EXPECT_EQ(query_->State(), dsBrowse);
    EXPECT_EQ(tree->EditingNode(), nullptr);
    EXPECT_EQ(NodeCount(), 6);
  }
}

TEST_F(DBTreeListEditTest, UpAndDownOnAnUntouchedInsertGiveItUpAndPostNothing) {
  Open(kEditRows);
  // A key written by the tree would count as a change.
  SetDBOption(etoAutoCalcKeyValue, false);
  struct Case {
    const char* what;
    WORD key;
    const char* name;  // typed into the new record; nullptr: untouched
    TDataSetState stateAfter;
    size_t recordsAfter;
  };
  // The record counts are meant for a table that starts with six records. The check below uses
  // only the difference, so 7 means one record more than before.
  const Case cases[] = {
      {"Up, untouched: cancelled", VK_UP, nullptr, dsBrowse, 6},
      {"Up, typed: kept", VK_UP, "Hotels", dsBrowse, 7},
      {"Down on the last node, untouched: not posted", VK_DOWN, nullptr, dsInsert, 6},
      {"Down on the last node, typed: posted", VK_DOWN, "Museums", dsBrowse, 7},
  };
  // The typed records get keys from 10 on, out of the range of the original rows, so that the
  // cleanup at the end of each pass can tell them apart.
  int nextId = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = Keys().size();
    tree->GetLastDisplayedNode()->SetFocused(true);
    query_->Append();
    ASSERT_NE(tree->EditingNode(), nullptr);
    ASSERT_EQ(tree->FocusedNode(), tree->EditingNode());
    // Down only tries to go past the end when the new node is the last one displayed, and this
    // setup has to hold for those rows to mean anything.
    ASSERT_EQ(tree->GetFocusedNumber(), tree->GetDisplayedCount() - 1) << "the last node";
    if (c.name) {
      query_->FieldByName("Id")->SetAsInteger(nextId++);
      query_->FieldByName("Name")->SetAsString(c.name);
    }
    // Up leaves the new node, so the insert must end: cancelled if untouched, posted if typed.
    // Down has no node to go to, so an untouched record simply stays in insert mode.
    Key(c.key);
    EXPECT_EQ(query_->State(), c.stateAfter);
    EXPECT_EQ(Keys().size(), before + (c.recordsAfter - 6));
    if (c.key == VK_UP && !c.name) {
      EXPECT_EQ(tree->FocusedNode(), tree->GetNodeByNumber(tree->GetDisplayedCount() - 1))
          << "the last displayed node";
      EXPECT_EQ(tree->EditingNode(), nullptr);
      EXPECT_EQ(NodeCount(), 6);
    }
    // An untouched insert survives Down. It is cancelled here so that the next row can append
    // again.
    if (query_->State() != dsBrowse) query_->Cancel();
    // The kept records leave the table again.
    for (int id : Keys())
      if (id >= 10 && query_->Locate("Id", Variant(id), TLocateOptions())) query_->Delete();
  }
}

TEST_F(DBTreeListEditTest, ACancelledAppendLeavesTheRootsInTheDatasetOrder) {
  // Roots whose names do not sort as the keys do; the tree sorts no column.
  const std::vector<GroupRow> rows = {
      {1, "Zeta", 0, 2020, 1, 1, ""},  {2, "Alpha", 0, 2020, 1, 2, ""},
      {3, "Child", 1, 2020, 1, 3, ""}, {4, "Mid", 0, 2020, 1, 4, ""},
      {5, "Beta", 0, 2020, 1, 5, ""},  {6, "Leaf", 5, 2020, 1, 6, ""},
  };
  Open(rows);
  // A key written by the tree would count as a change, and Up would post it.
  SetDBOption(etoAutoCalcKeyValue, false);
  auto roots = [&] {
    std::vector<AnsiString> out;
    for (int i = 0; i < tree->Count(); ++i) out.push_back(Text(tree->Items(i)));
    return out;
  };
  // The order of the root keys 1, 2, 4 and 5. Sorted by name the roots would be Alpha, Beta, Mid
  // and Zeta, so a stray sort or a root moved to the end is noticed.
  const std::vector<AnsiString> datasetOrder = {"Zeta", "Alpha", "Mid", "Beta"};
  ASSERT_EQ(roots(), datasetOrder);
  const struct {
    const char* what;
    const char* focused;
    const char* typed;  // written into the new record before the cancel
    bool byKey;         // given up by Up in the tree, else cancelled on the dataset
  } cases[] = {
      {"untouched, Up from the last node", "Leaf", nullptr, true},
      {"untouched, Up from the first root", "Zeta", nullptr, true},
      {"untouched, cancelled from the last node", "Leaf", nullptr, false},
      {"named, cancelled from a child", "Child", "Omega", false},
      {"named, cancelled from a middle root", "Alpha", "Gamma", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Find(c.focused)->SetFocused(true);
    query_->Append();
    ASSERT_NE(tree->EditingNode(), nullptr);
    if (c.typed) {
      // Key 9 is not used by any row. The record is never posted, so it must not show up in the
      // tree afterwards.
      query_->FieldByName("Id")->SetAsInteger(9);
      query_->FieldByName("Name")->SetAsString(c.typed);
    }
    if (c.byKey)
      Key(VK_UP);
    else
      query_->Cancel();
    ASSERT_EQ(query_->State(), dsBrowse);
    EXPECT_EQ(tree->EditingNode(), nullptr);
    EXPECT_EQ(roots(), datasetOrder);
    // A second load shows that the right order comes from the dataset and was not just left
    // standing in the nodes.
    tree->ReloadNodes();
    EXPECT_EQ(roots(), datasetOrder) << "after a further reload";
    EXPECT_EQ(NodeCount(), 6);
    ASSERT_NE(Find("Child"), nullptr);
    EXPECT_EQ(ParentText(Find("Child")), "Zeta");
    EXPECT_EQ(ParentText(Find("Leaf")), "Beta");
  }
}

// --- deleting ----------------------------------------------------------------------------------

TEST_F(DBTreeListEditTest, CtrlDeleteAsksAndDeletesTheSelectedSubtreesOnceChildrenFirst) {
  struct Case {
    const char* what;
    std::vector<const char*> selected;  // none: the focused node Cards alone
    bool confirm;                       // etoConfirmDelete
    int answer;                         // the message box's button
    const char* asked;                  // nullptr: nothing asked
    std::set<int> remaining;
  };
  // Cards lies inside Banking's subtree, so the three selected nodes cover keys 1, 2, 3, 4 and 6
  // and only Travel stays. Cards alone takes Debit along and leaves 1, 4, 5 and 6. The row without
  // confirmation scripts a Cancel that must never be used.
  const Case cases[] = {
      {"three selected, one the parent of another",
       {"Banking", "Cards", "Flights"},
       true,
       IDOK,
       "Delete all selected records?",
       {5}},
      {"cancelled",
       {"Banking", "Cards", "Flights"},
       true,
       IDCANCEL,
       "Delete all selected records?",
       {1, 2, 3, 4, 5, 6}},
      {"without confirmation", {"Banking", "Cards", "Flights"}, false, IDCANCEL, nullptr, {5}},
      {"the focused node alone", {}, true, IDOK, "Delete record?", {1, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(kEditRows);
    query_->BeforeDelete = TDataSetNotifyEvent(&recorder, &TEditRecorder::BeforeDelete);
    recorder.deleted.clear();
    ui.Clear();
    SetDBOption(etoConfirmDelete, c.confirm);
    Find("Cards")->SetFocused(true);
    // The empty list of the last row clears the selection, and Ctrl+Delete then has to use the
    // focused node Cards.
    Select(c.selected);
    ui.Answer(TScriptedUIService::ukMessageBox, c.answer);
    Key(VK_DELETE, true);
    const auto asked = ui.RequestsOf(TScriptedUIService::ukMessageBox);
    if (c.asked) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].Text, c.asked);
      EXPECT_EQ(asked[0].Caption, "Confirm");
      EXPECT_EQ(asked[0].Flags, static_cast<unsigned>(MB_ICONQUESTION | MB_OKCANCEL));
    } else {
      EXPECT_TRUE(asked.empty());
    }
    EXPECT_EQ(Keys(), c.remaining);
    // Each record once, every child before its parent.
    const std::map<int, int> parentOf = {{2, 1}, {3, 2}, {4, 1}, {6, 5}};
    std::set<int> seen;
    for (int id : recorder.deleted) {
      EXPECT_TRUE(seen.insert(id).second) << "deleted twice: " << id;
      if (auto p = parentOf.find(id); p != parentOf.end()) {
        EXPECT_FALSE(seen.count(p->second)) << id << " deleted after its parent";
      }
    }
    // A record deleted through its own selection and again through its parent would make this list
    // longer than the number of missing records.
    EXPECT_EQ(recorder.deleted.size(), 6u - c.remaining.size());
    EXPECT_EQ(NodeCount(), static_cast<int>(c.remaining.size())) << "the tree was reloaded";
    // Only a question answered with Cancel keeps the three nodes selected. In the row without
    // confirmation the scripted Cancel has no effect.
    EXPECT_EQ(tree->GetSelectedCount(), c.answer == IDCANCEL && c.confirm ? 3 : 0);
    CloseAndEmpty();
  }
}

TEST_F(DBTreeListEditTest, CtrlDeleteDoesNothingOnTheNewItemRowAndOnKeyDownFiresOncePerKey) {
  Open(kEditRows);
  tree->OnKeyDown = TKeyEvent(&recorder, &TEditRecorder::KeyDown);
  tree->SetShowNewItemRow(true);
  Application->ProcessMessages();
  // Cards is focused first, so there is a record that Ctrl+Delete would remove if it did not heed
  // the new item row.
  Find("Cards")->SetFocused(true);
  tree->SetNewItemRowFocused(true);
  ASSERT_TRUE(tree->IsNewItemRowActive());
  Key(VK_DELETE, true);
  EXPECT_TRUE(ui.RequestsOf(TScriptedUIService::ukMessageBox).empty());
  EXPECT_EQ(Keys().size(), 6u);
  EXPECT_EQ(recorder.keyDowns, 1);

  tree->SetNewItemRowFocused(false);
  Find("Loans")->SetFocused(true);
  // A consumed key, keys the tree passes on, and the insert key.
  Key(VK_DELETE, true);
  EXPECT_EQ(Keys(), (std::set<int>{1, 2, 3, 5, 6}));
  Key(VK_DOWN);
  Key(VK_UP);
  Key(VK_INSERT);
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  // One key on the new item row and six after it: Delete, Down, Up, Insert and two Escapes. A key
  // handled at two places in the tree would be counted twice.
  EXPECT_EQ(recorder.keyDowns, 7);
  tree->OnKeyDown = nullptr;
}

TEST_F(DBTreeListEditTest, ARunningSearchKeepsItsKeysEvenCtrlDelete) {
  Open(kEditRows);
  TktDBTreeListOptionsBehavior b = tree->GetOptionsBehavior();
  b.Include(etoAutoSearch);
  tree->SetOptionsBehavior(b);
  Find("Banking")->SetFocused(true);
  tree->SetFocusedColumnPosition(0);
  // The typed letter starts the search and moves the focus from Banking to Loans, so a delete that
  // got through would remove key 4.
  SendMessageA(tree->Handle(), WM_CHAR, 'L', 1);
  ASSERT_TRUE(tree->Searching());
  ASSERT_EQ(Text(tree->FocusedNode()), "Loans");
  Key(VK_DELETE, true);
  EXPECT_TRUE(ui.RequestsOf(TScriptedUIService::ukMessageBox).empty());
  EXPECT_EQ(Keys().size(), 6u) << "the search took the key";
  EXPECT_TRUE(tree->Searching());
  // Escape ends the search only. The focus stays on Loans, which the next Ctrl+Delete then
  // removes.
  Key(VK_ESCAPE);
  EXPECT_FALSE(tree->Searching());
  // Without a search the same key deletes the focused record.
  Key(VK_DELETE, true);
  EXPECT_EQ(ui.RequestsOf(TScriptedUIService::ukMessageBox).size(), 1u);
  EXPECT_EQ(Keys(), (std::set<int>{1, 2, 3, 5, 6}));
}

TEST_F(DBTreeListEditTest, TypedLettersGoOnSearchingBeforeAnyColumnWasFocused) {
  Open(kEditRows);
  TktDBTreeListOptionsBehavior b = tree->GetOptionsBehavior();
  b.Include(etoAutoSearch);
  tree->SetOptionsBehavior(b);
  Find("Banking")->SetFocused(true);
  ASSERT_EQ(tree->FocusedColumn(), -1) << "no column focused yet";
  // Keys as the keyboard gives them: down, the translated character, up.
  auto type = [&](char Ch) {
    const WORD vk = static_cast<WORD>(toupper(static_cast<unsigned char>(Ch)));
    SendMessageA(tree->Handle(), WM_KEYDOWN, vk, 1);
    SendMessageA(tree->Handle(), WM_CHAR, static_cast<unsigned char>(Ch), 1);
    SendMessageA(tree->Handle(), WM_KEYUP, vk, 0xC0000001);
  };
  // "f" finds Flights; a search that ended there would take "l" alone to Loans.
  const struct {
    char typed;
    const char* focused;
    const char* text;
  } steps[] = {{'f', "Flights", "f"},
               {'l', "Flights", "fl"},
               {'x', "Flights", "fl"},
               {'i', "Flights", "fli"}};
  // No name starts with "flx", so that letter is dropped and both focus and text stay. The "i" is
  // then added to "fl", which shows that the failed letter was not kept.
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string("typed ") + s.typed);
    type(s.typed);
    ASSERT_NE(tree->FocusedNode(), nullptr);
    EXPECT_EQ(Text(tree->FocusedNode()), s.focused);
    EXPECT_TRUE(tree->Searching());
    EXPECT_EQ(tree->SearchText(), s.text);
  }
  // The search had no column to work in and has to focus the first one itself.
  EXPECT_EQ(tree->FocusedColumn(), 0);
}

TEST_F(DBTreeListEditTest, DeletingAParentLeavesNoOrphansWhateverTheDatasetOrder) {
  for (const bool loadAll : {false, true}) {
    SCOPED_TRACE(loadAll ? "every record loaded" : "on demand");
    // By name the records come as Alpha, Banking, Cards, Middle, Zulu. The subtree of Banking is
    // not one run of neighbours, so a delete that only read on from Banking would miss records.
    Open(kScatteredRows, loadAll, "Name");
    SetDBOption(etoConfirmDelete, false);
    TktTreeListNode* banking = Find("Banking");
    ASSERT_NE(banking, nullptr);
    ASSERT_TRUE(banking->HasChildren());
    banking->SetFocused(true);
    Key(VK_DELETE, true);
    EXPECT_EQ(Keys(), std::set<int>{4}) << "Alpha, Zulu and Zulu's Cards go with Banking";
    CloseAndEmpty();
  }
}

TEST_F(DBTreeListEditTest, DeletingANodeWhoseKeyIsSharedDeletesItsOwnRecordOrNothing) {
  const std::multiset<std::string> all = {"Twin A>", "Twin B>", "Under>5", "Other>"};
  for (const SharedKeyCase& c : kSharedKeyCases) {
    SCOPED_TRACE(c.what);
    Open(kTwinRows, c.loadAll);
    SetDBOption(etoConfirmDelete, false);
    // This option changes after the nodes were loaded, so the reload that follows is needed before
    // a node can tell its record from its twin.
    SetDBOption(etoUseBookmarks, c.bookmarks);
    // The nodes read their records' bookmarks as they load.
    tree->ReloadNodes();
    tree->FullExpand();
    ui.Clear();
    TktTreeListNode* twinB = Find("Twin B");
    ASSERT_NE(twinB, nullptr);
    // Under names key 5 as parent: it goes with Twin B only where the tree
    // shows it (or on demand would read it) under Twin B.
    std::multiset<std::string> remaining = all;
    // With bookmarks the record of Twin B itself goes. Without them the key 5 fits two records, so
    // all four stay and a message says why.
    if (c.bookmarks) {
      remaining.erase("Twin B>");
      // The tree is asked before the key is sent, because afterwards the node is gone.
      if (twinB->HasChildren()) remaining.erase("Under>5");
    }
    twinB->SetFocused(true);
    tree->ClearSelection();
    Key(VK_DELETE, true);
    EXPECT_EQ(Rows(), remaining);
    const auto told = ui.RequestsOf(TScriptedUIService::ukMessageBox);
    if (c.bookmarks) {
      EXPECT_TRUE(told.empty());
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].Text, "The record cannot be deleted: another record has the same key.");
    }
    CloseAndEmpty();
  }
}

TEST_F(DBTreeListEditTest, DeletingAVeryDeepSubtreeOnDemandDeletesEveryLevel) {
  // At this depth a delete that called itself once per level could run out of stack. The chain is
  // not expanded, so the delete has to find the levels itself.
  const int levels = 10000;
  Open(DeepRows(levels), false, "Parent, Id", false);
  SetDBOption(etoConfirmDelete, false);
  TktTreeListNode* top = Find("Top");
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(top->HasChildren());
  top->SetFocused(true);
  tree->ClearSelection();
  Key(VK_DELETE, true);
  // Only Target is left, whose key is one above the last level.
  EXPECT_EQ(Keys(), std::set<int>{levels + 1});
  EXPECT_EQ(NodeCount(), 1);
}

// --- drag and drop -----------------------------------------------------------------------------

class DBTreeListDropTest : public DBTreeListEditTest {
 protected:
  // Gives the keys of copies from Last + 1 on, through the tree's event.
  class TNextKey : public TObject {
   public:
    explicit TNextKey(int Last) : last_(Last) {}
    // The counter goes up before it is handed out: an object made with 20 gives 21 first, then 22.
    void Key(TObject*, Variant& Value) { Value = Variant(++last_); }
    void BindTo(TktDBTreeList* Tree) {
      // The tree now holds a pointer to this object, so the event has to be cleared before the
      // object goes out of scope.
      Tree->OnGetUniqueKeyValue = TktGetUniqueKeyValueEvent(this, &TNextKey::Key);
    }

   private:
    int last_;
  };
  // The first point of Node's row whose hit code is Code.
  TPoint PointOn(TktTreeListNode* Node, TktTreeListHitCode Code) {
    TRect row;
    tree->GetNodeRect(Node, row);
    const int y = (row.Top + row.Bottom) / 2;
    // Goes along the middle line of the row from the left. The node is compared too, so a hit on
    // another row cannot count; the row must be displayed to have a rectangle.
    for (int x = row.Left; x < row.Right; ++x) {
      TktTreeListHitInfo hit;
      tree->GetHitInfo(TPoint(x, y), hit);
      if (hit.Code == Code && hit.Node == Node) return TPoint(x, y);
    }
    ADD_FAILURE() << "no point with code " << static_cast<int>(Code);
    // ADD_FAILURE marks the test as failed but lets it run on, as a fatal assertion cannot be used
    // in a function that returns a value.
    return TPoint(-1, -1);
  }
  TPoint BelowTheRows() {
    TRect row;
    tree->GetNodeRect(tree->GetLastDisplayedNode(), row);
    return TPoint(40, row.Bottom + 10);
  }
  // A point above the rows that hits nothing: the header right of its columns.
  TPoint AboveTheRows() {
    TktTreeListDrawInfo d;
    tree->CalcDrawInfo(d);
    // Goes upwards from just above the first row and in each line from right to left, since the
    // free part of the header is right of the last column.
    for (int y = d.rows.Top - 1; y >= 0; --y)
      for (int x = d.client.Right - 2; x > 0; x -= 4) {
        TktTreeListHitInfo hit;
        tree->GetHitInfo(TPoint(x, y), hit);
        if (hit.Code == htNone) return TPoint(x, y);
      }
    ADD_FAILURE() << "no empty point above the rows";
    return TPoint(-1, -1);
  }
  // Copies the chain under Top (Levels records) onto Target with Ctrl held;
  // the copy must be a chain of the same depth under Target.
  void CopyChain(int Levels) {
    // Keys of the copies come from the event: on demand there is no largest key.
    TNextKey keys(2 * Levels);
    keys.BindTo(tree);
    ASSERT_TRUE(Drop({"Top"}, PointOn(Find("Target"), htCell), true));
    tree->OnGetUniqueKeyValue = nullptr;
    const std::map<int, Record> table = Table();
    ASSERT_EQ(table.size(), static_cast<size_t>(2 * Levels + 1));
    EXPECT_EQ(table.at(2 * Levels + 1), (Record{"Top", Levels + 1}));
    for (int k = 2 * Levels + 2; k <= 3 * Levels; ++k)
      ASSERT_EQ(table.at(k), (Record{"L", k - 1})) << k;
  }
  // Drops the named nodes at P; answers whether DragOver accepted.
  bool Drop(const std::vector<const char*>& Names, TPoint P, bool Ctrl = false) {
    Select(Names);
    // Ctrl is held from DragOver to the end of DragDrop, because both have to agree on whether
    // this is a copy.
    ctrlHeld = Ctrl;
    bool accept = false;
    tree->DragOver(tree, P.X, P.Y, dsDragMove, accept);
    EXPECT_EQ(accept, tree->IsAutoDragDrop() && tree->CanDropAt(P.X, P.Y));
    const int drops = recorder.dragDrops;
    tree->OnDragDrop = TDragDropEvent(&recorder, &TEditRecorder::DragDrop);
    // DragDrop is called even when DragOver refused. That way a refused place is also shown to
    // write nothing when the drop arrives all the same.
    tree->DragDrop(tree, P.X, P.Y);
    tree->OnDragDrop = nullptr;
    EXPECT_EQ(recorder.dragDrops, drops + 1) << "OnDragDrop runs after every drop";
    ctrlHeld = false;
    return accept;
  }
};

TEST_F(DBTreeListDropTest, ADropMovesRecordsToTheParentItsPlaceGives) {
  enum Where { OnCell, OnIndent, Below, Above };
  struct Case {
    const char* what;
    const char* dragged;
    const char* target;
    Where where;
    bool ctrl;
    bool accepted;
    std::map<int, Record> changed;  // records that differ from kEditRows afterwards
  };
  // The copy of Banking is numbered from the largest key 6 on, parents before children: Banking 7,
  // Cards 8, Debit 9, Loans 10. It lands inside the subtree being copied, yet only the four
  // original records are copied, not the new ones among them.
  const Case cases[] = {
      {"onto a node: its child", "Debit", "Travel", OnCell, false, true, {{3, {"Debit", 5}}}},
      {"onto the indent of a node: its sibling",
       "Debit",
       "Flights",
       OnIndent,
       false,
       true,
       {{3, {"Debit", 5}}}},
      {"below the last row: the top level",
       "Debit",
       nullptr,
       Below,
       false,
       true,
       {{3, {"Debit", 0}}}},
      {"above the rows: refused", "Debit", nullptr, Above, false, false, {}},
      {"onto its own descendant: refused", "Banking", "Debit", OnCell, false, false, {}},
      {"onto its own descendant with Ctrl: the subtree copied",
       "Banking",
       "Debit",
       OnCell,
       true,
       true,
       {{7, {"Banking", 3}}, {8, {"Cards", 7}}, {9, {"Debit", 8}}, {10, {"Loans", 7}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(kEditRows);
    // The table before the drop is overlaid with the changed records, so new keys are added and
    // every untouched record is checked as well.
    std::map<int, Record> expected = Table();
    for (const auto& [id, record] : c.changed) expected[id] = record;
    TPoint p;
    switch (c.where) {
      case OnCell:
        p = PointOn(Find(c.target), htCell);
        break;
      case OnIndent:
        p = PointOn(Find(c.target), htIndent);
        break;
      case Below:
        p = BelowTheRows();
        break;
      case Above:
        p = AboveTheRows();
        break;
    }
    EXPECT_EQ(Drop({c.dragged}, p, c.ctrl), c.accepted);
    EXPECT_EQ(Table(), expected);
    // The tree shows what the dataset holds.
    if (c.where == OnCell && c.accepted && !c.ctrl) {
      EXPECT_EQ(ParentText(Find(c.dragged)), c.target);
    }
    // One node per record shows that the tree took in the new records and kept no stale node.
    EXPECT_EQ(NodeCount(), static_cast<int>(expected.size()));
    CloseAndEmpty();
  }
}

TEST_F(DBTreeListDropTest, AMouseDragWithoutSelectionMovesTheDragNode) {
  Open(kEditRows);
  ShowOnTop(form);
  tree->SetDragMode(dmAutomatic);
  Application->ProcessMessages();
  auto post = [&](UINT Msg, TPoint P) {
    const TPoint screen = tree->ClientToScreen(P);
    SetCursorPos(screen.X, screen.Y);
    // During a drag the mouse messages go to the window that holds the capture, which need not be
    // the tree. The point is therefore converted to the coordinates of that window.
    HWND capture = GetCapture();
    ASSERT_NE(capture, nullptr);
    POINT pt = screen;
    ::ScreenToClient(capture, &pt);
    // The left button counts as held while the mouse moves, but no longer in the message that
    // releases it.
    PostMessageA(capture, Msg, Msg == WM_MOUSEMOVE ? MK_LBUTTON : 0,
                 SmallPointToLParam(pt.x, pt.y));
    Application->ProcessMessages();
  };
  // Nothing is selected, so the drop has only the node under the cursor to move.
  tree->ClearSelection();
  const TPoint from = PointOn(Find("Debit"), htCell);
  const TPoint to = PointOn(Find("Travel"), htCell);
  const TPoint screen = tree->ClientToScreen(from);
  // The cursor is placed before BeginDrag, because the node under it becomes the drag node, as the
  // assertion below confirms.
  SetCursorPos(screen.X, screen.Y);
  tree->BeginDrag(true);
  ASSERT_TRUE(tree->Dragging());
  ASSERT_EQ(tree->DragNode(), Find("Debit"));
  post(WM_MOUSEMOVE, to);
  post(WM_MOUSEMOVE, TPoint(to.X + 1, to.Y));
  post(WM_LBUTTONUP, TPoint(to.X + 1, to.Y));
  EXPECT_FALSE(tree->Dragging());
  EXPECT_EQ(Table().at(3), (Record{"Debit", 5}));
  EXPECT_EQ(ParentText(Find("Debit")), "Travel");
}

TEST_F(DBTreeListDropTest, ACopyDropOfTwoRecordsGivesThemConsecutiveNewKeys) {
  Open(kEditRows);
  ASSERT_TRUE(Drop({"Loans", "Flights"}, PointOn(Find("Travel"), htCell), true));
  const std::map<int, Record> table = Table();
  ASSERT_EQ(table.size(), 8u);
  EXPECT_EQ(table.at(7).parent, 5);
  EXPECT_EQ(table.at(8).parent, 5);
  // Compared as sets: the test does not fix which of the two copies gets key 7 and which gets key
  // 8.
  EXPECT_EQ((std::set<AnsiString>{table.at(7).name, table.at(8).name}),
            (std::set<AnsiString>{"Loans", "Flights"}));
  EXPECT_EQ(table.at(4), (Record{"Loans", 1})) << "the originals stay";
  EXPECT_EQ(table.at(6), (Record{"Flights", 5}));
  // Every data field but the key and the parent travels with the copy.
  TQuery* q = Create<TQuery>(nullptr);
  q->SetDatabaseName(alias_);
  q->SQL()->Add("SELECT Name, Notes, Created FROM Groups WHERE Id >= 7");
  q->Open();
  int copies = 0;
  // The loop also counts the copies, because an empty result would pass the checks inside it
  // unnoticed.
  for (; !q->Eof(); q->Next(), ++copies) {
    const bool loans = q->FieldByName("Name")->AsString() == "Loans";
    EXPECT_EQ(q->FieldByName("Notes")->AsString(), loans ? "l" : "f");
    EXPECT_EQ(q->FieldByName("Created")->AsDateTime(), EncodeDate(2020, 1, loans ? 4 : 6));
  }
  q->Free();
  EXPECT_EQ(copies, 2);
}

TEST_F(DBTreeListDropTest, ACopyTakesTheWholeSubtreeFromADatasetOrderedByName) {
  Open(kScatteredRows, true, "Name");
  ASSERT_TRUE(Drop({"Banking"}, PointOn(Find("Middle"), htCell), true));
  const std::map<int, Record> table = Table();
  ASSERT_EQ(table.size(), 9u) << "Banking, Alpha, Zulu and Cards copied";
  // The largest key is 5, so the copies start at 6. Alpha and Zulu both name 6, the new Banking,
  // and Cards names 8, the new Zulu; a copied parent value would still point to 1 or 3.
  EXPECT_EQ(table.at(6), (Record{"Banking", 4}));
  EXPECT_EQ(table.at(7), (Record{"Alpha", 6}));
  EXPECT_EQ(table.at(8), (Record{"Zulu", 6}));
  EXPECT_EQ(table.at(9), (Record{"Cards", 8}));
}

TEST_F(DBTreeListDropTest, MovingANodeWhoseKeyIsSharedMovesItsOwnRecordOrNothing) {
  for (const bool bookmarks : {true, false}) {
    SCOPED_TRACE(bookmarks ? "bookmarks" : "no bookmarks");
    Open(kTwinRows);
    SetDBOption(etoUseBookmarks, bookmarks);
    tree->ReloadNodes();
    ui.Clear();
    const std::multiset<std::string> before = Rows();
    Drop({"Twin B"}, PointOn(Find("Other"), htCell));
    if (bookmarks) {
      // Only Twin B gets the key of Other, 7, as parent. Twin A stays a root, and Under keeps 5
      // although its possible parent has moved.
      EXPECT_EQ(Rows(), (std::multiset<std::string>{"Twin A>", "Twin B>7", "Under>5", "Other>"}));
      EXPECT_EQ(ParentText(Find("Twin B")), "Other");
      EXPECT_TRUE(ui.RequestsOf(TScriptedUIService::ukMessageBox).empty());
    } else {
      EXPECT_EQ(Rows(), before);
      const auto told = ui.RequestsOf(TScriptedUIService::ukMessageBox);
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].Text, "The record cannot be moved: another record has the same key.");
    }
    CloseAndEmpty();
  }
}

TEST_F(DBTreeListDropTest, ACopyOfANodeWhoseKeyIsSharedCopiesItsOwnRecordOrNothing) {
  for (const SharedKeyCase& c : kSharedKeyCases) {
    SCOPED_TRACE(c.what);
    Open(kTwinRows, c.loadAll);
    SetDBOption(etoUseBookmarks, c.bookmarks);
    tree->ReloadNodes();
    tree->FullExpand();
    ui.Clear();
    // The copy of Twin B gets key 21, so a copied Under must name 21 as its parent. The event also
    // supplies keys on demand, where the tree knows no largest key.
    TNextKey keys(20);
    keys.BindTo(tree);
    TktTreeListNode* twinB = Find("Twin B");
    ASSERT_NE(twinB, nullptr);
    // Under names key 5 as parent: it is copied with Twin B only where the
    // tree shows it (or on demand reads it) under Twin B.
    const bool underShown = twinB->Count() > 0;
    if (c.loadAll) {
      EXPECT_FALSE(underShown) << "every record loaded shows Under once";
    }
    // Starts from the records as they are: a copy only adds to them, and a refused one leaves them
    // equal.
    std::multiset<std::string> expected = Rows();
    if (c.bookmarks) {
      expected.insert("Twin B>7");
      if (underShown) expected.insert("Under>21");
    }
    Drop({"Twin B"}, PointOn(Find("Other"), htCell), true);
    tree->OnGetUniqueKeyValue = nullptr;
    EXPECT_EQ(Rows(), expected);
    const auto told = ui.RequestsOf(TScriptedUIService::ukMessageBox);
    if (c.bookmarks) {
      EXPECT_TRUE(told.empty());
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].Text, "The record cannot be copied: another record has the same key.");
    }
    CloseAndEmpty();
  }
}

TEST_F(DBTreeListDropTest, ACopyOfAVeryDeepSubtreeCopiesEveryLevelWithEveryRecordLoaded) {
  const int levels = 10000;
  // The top level is one run of the dataset's order; nothing is expanded.
  Open(DeepRows(levels), true, "Parent, Id", false);
  CopyChain(levels);
}

TEST_F(DBTreeListDropTest, ACopyOfAVeryDeepSubtreeCopiesEveryLevelOnDemand) {
  const int levels = 10000;
  Open(DeepRows(levels), false, "Parent, Id", false);
  CopyChain(levels);
}

// A query that counts the values read from its records and the searches
// Locate makes: the work a write through the tree costs.
class TWorkCountingQuery : public TQuery {
  KL_CLASS(TWorkCountingQuery, TQuery)
 public:
  explicit TWorkCountingQuery(TComponent* AOwner) : TQuery(AOwner) {}
  long long reads = 0;
  long long locates = 0;

 protected:
  bool InternalGetFieldValue(int Record, int FieldNo, Variant& Value) override {
    // Counting happens in the overridden call and the inherited one does the work, so the query
    // behaves like a plain one.
    ++reads;
    return TQuery::InternalGetFieldValue(Record, FieldNo, Value);
  }
  int LocateRecord(const std::vector<TField*>& Fields, const std::vector<Variant>& Values,
                   TLocateOptions Options) override {
    ++locates;
    return TQuery::LocateRecord(Fields, Values, Options);
  }
};

class DBTreeListDeepWorkTest : public DBTreeListDropTest {
 protected:
  void SetUp() override {
    // OpenGroups uses this for every query it opens, which is what makes the static_cast in
    // Counted valid.
    makeQuery_ = [](TComponent* Owner) -> TQuery* { return Create<TWorkCountingQuery>(Owner); };
    DBTreeListDropTest::SetUp();
  }
  TWorkCountingQuery* Counted() { return static_cast<TWorkCountingQuery*>(query_); }
  void ResetCounts() { Counted()->reads = Counted()->locates = 0; }
  // The work of one operation on a chain of kLevels: in proportion to the
  // levels, where searching for each record again costs their square.
  void ExpectLinearWork(const char* What) {
    // For 2000 levels this allows 80,000 reads, while work growing with the square would be in the
    // millions. The searches have a fixed limit that does not grow with the levels at all.
    EXPECT_LE(Counted()->reads, 40LL * kLevels) << What;
    EXPECT_LE(Counted()->locates, 10) << What;
  }
  // A Ctrl-drag of the node named From onto the one named To with the mouse;
  // the counts start with the drag.
  void CtrlDragOnto(const char* From, const char* To) {
    ShowOnTop(form);
    tree->SetDragMode(dmAutomatic);
    TktDBTreeListOptionsBehavior behavior = tree->GetOptionsBehavior();
    behavior.Include(etoAutoDragDrop);
    behavior.Include(etoAutoDragDropCopy);
    tree->SetOptionsBehavior(behavior);
    Application->ProcessMessages();
    tree->ClearSelection();
    // Both points are found before the counts are reset, since looking for nodes by name reads
    // their texts.
    const TPoint from = PointOn(Find(From), htCell);
    const TPoint to = PointOn(Find(To), htCell);
    auto post = [&](UINT Msg, TPoint P) {
      const TPoint screen = tree->ClientToScreen(P);
      SetCursorPos(screen.X, screen.Y);
      HWND capture = GetCapture();
      ASSERT_NE(capture, nullptr);
      POINT pt = screen;
      ::ScreenToClient(capture, &pt);
      PostMessageA(capture, Msg, Msg == WM_MOUSEMOVE ? MK_LBUTTON | MK_CONTROL : MK_CONTROL,
                   SmallPointToLParam(pt.x, pt.y));
      Application->ProcessMessages();
    };
    const TPoint screen = tree->ClientToScreen(from);
    SetCursorPos(screen.X, screen.Y);
    tree->BeginDrag(true);
    ASSERT_TRUE(tree->Dragging());
    // Ctrl goes down only once the drag has begun, and it stays down until the button-up message
    // has been handled, so the drop sees a copy.
    ctrlHeld = true;
    ResetCounts();
    post(WM_MOUSEMOVE, to);
    post(WM_MOUSEMOVE, TPoint(to.X + 1, to.Y));
    post(WM_LBUTTONUP, TPoint(to.X + 1, to.Y));
    ctrlHeld = false;
    EXPECT_FALSE(tree->Dragging());
  }
  // The chain under Top copied under Target, its keys from First on.
  void ExpectChainCopied(int First) {
    const std::map<int, Record> table = Table();
    // The original chain and Target make kLevels + 1 records, and the copied chain adds kLevels
    // more.
    ASSERT_EQ(table.size(), static_cast<size_t>(2 * kLevels + 1));
    EXPECT_EQ(table.at(First), (Record{"Top", kLevels + 1}));
    for (int k = First + 1; k < First + kLevels; ++k)
      ASSERT_EQ(table.at(k), (Record{"L", k - 1})) << k;
  }
  static constexpr int kLevels = 2000;
};

TEST_F(DBTreeListDeepWorkTest, CtrlDeleteOfADeepChainFindsEachRecordOnce) {
  for (const bool loadAll : {false, true}) {
    SCOPED_TRACE(loadAll ? "every record loaded" : "on demand");
    Open(DeepRows(kLevels), loadAll, "Parent, Id", false);
    SetDBOption(etoConfirmDelete, false);
    TktTreeListNode* top = Find("Top");
    ASSERT_NE(top, nullptr);
    top->SetFocused(true);
    tree->ClearSelection();
    // The counts start here so that opening and loading the rows is left out. Keys reads through a
    // query of its own and adds nothing to them.
    ResetCounts();
    Key(VK_DELETE, true);
    ExpectLinearWork("Ctrl+Delete");
    EXPECT_EQ(Keys(), std::set<int>{kLevels + 1});
    CloseAndEmpty();
  }
}

TEST_F(DBTreeListDeepWorkTest, ACtrlDragCopyOfADeepChainFindsEachRecordOnce) {
  Open(DeepRows(kLevels), false, "Parent, Id", false);
  // The chain and Target take keys 1 to 2001, so starting after 4000 keeps the new keys clear of
  // them; the first copy gets 4001.
  TNextKey keys(2 * kLevels);
  keys.BindTo(tree);
  CtrlDragOnto("Top", "Target");
  tree->OnGetUniqueKeyValue = nullptr;
  ExpectLinearWork("Ctrl-drop copy");
  ExpectChainCopied(2 * kLevels + 1);
}

// Where every record is loaded the tree makes the keys of the copies itself,
// from the largest key it holds: looked for once per drop, not per record.
TEST_F(DBTreeListDeepWorkTest, ACtrlDragCopyWithTheTreesOwnKeysLooksForTheLargestKeyOnce) {
  Open(DeepRows(kLevels), true, "Parent, Id", false);
  SetDBOption(etoAutoCalcKeyValue, true);
  // The counter runs on through the life of the tree, so only the difference belongs to this drop.
  // One walk visits the 2001 nodes once; a walk for each copied record would visit about four
  // million.
  const long long before = tree->KeyWalkVisits();
  CtrlDragOnto("Top", "Target");
  EXPECT_LE(tree->KeyWalkVisits() - before, kLevels + 1) << "one walk over the nodes";
  ExpectLinearWork("Ctrl-drop copy");
  // The largest existing key is that of Target, kLevels + 1, so the copies start one above it.
  ExpectChainCopied(kLevels + 2);
}

// The program's "Expand All" command expands the whole tree; the "*" key
// expands the focused node's subtree where typing goes to the tree.
TEST_F(DBTreeListDeepWorkTest, ExpandingADeepChainOnDemandReadsEachLevelOnce) {
  for (const bool star : {false, true}) {
    SCOPED_TRACE(star ? "the star key" : "the whole tree");
    Open(DeepRows(kLevels), false, "Parent, Id", false);
    TktTreeListNode* top = Find("Top");
    ASSERT_NE(top, nullptr);
    if (star) {
      TktDBTreeListOptionsBehavior b = tree->GetOptionsBehavior();
      // Without this option the typed character goes to the tree as a command and not to an
      // editor.
      b.Exclude(etoEnterShowEditor);
      tree->SetOptionsBehavior(b);
      top->SetFocused(true);
    }
    ResetCounts();
    if (star)
      SendMessageA(tree->Handle(), WM_CHAR, '*', 1);
    else
      tree->FullExpand();
    ExpectLinearWork("the full expand");
    EXPECT_EQ(NodeCount(), kLevels + 1);
    int depth = 0;
    // Counts the steps down from Top, one less than the number of nodes in the chain: 1999 for
    // 2000 levels.
    for (TktTreeListNode* n = top; n->Count() > 0; n = n->Items(0)) ++depth;
    EXPECT_EQ(depth, kLevels - 1);
    CloseAndEmpty();
  }
}

// Notes whether each write of the dataset ran inside a transaction of its
// database, and refuses the write numbered failAt (from 1).
class TTransactionWatch : public TObject {
  KL_CLASS(TTransactionWatch, TObject)
 public:
  explicit TTransactionWatch(TDatabase* Db) : db_(Db) {}
  void Write(TDataSet*) {
    // The write is noted before it is refused, so a refused one counts too: with failAt at 2 the
    // list ends with two entries.
    inTransaction.push_back(db_->InTransaction());
    if (static_cast<int>(inTransaction.size()) == failAt) throw Exception("refused");
  }
  std::vector<bool> inTransaction;
  int failAt = 0;

 private:
  TDatabase* db_;
};

// The writes of one Ctrl+Delete or drop go in one transaction, committed at
// the end; one the application holds already is joined and left open; a
// refused write ends the operation with what was written before it kept.
TEST_F(DBTreeListDropTest, TheWritesOfOneOperationShareOneTransaction) {
  enum TWrite { wDelete, wMove, wCopy };
  // The expected writes include the refused one. The delete stopped at its second record has
  // already removed Loans (4), and the copy stopped there has already written key 7. A move needs
  // a single write, as only the parent of Banking changes and its children still name the same
  // key.
  const struct {
    const char* what;
    TWrite write;
    bool open;   // the application holds a transaction
    int failAt;  // 0: every write succeeds
    size_t writes;
    std::set<int> keys;
  } cases[] = {
      // Banking's subtree: Banking, Cards, Debit and Loans, children first.
      {"Ctrl+Delete", wDelete, false, 0, 4, {5, 6}},
      {"Ctrl+Delete in the application's transaction", wDelete, true, 0, 4, {5, 6}},
      {"Ctrl+Delete refused at the second record", wDelete, false, 2, 2, {1, 2, 3, 5, 6}},
      {"a drop that moves", wMove, false, 0, 1, {1, 2, 3, 4, 5, 6}},
      {"a Ctrl-drop copy", wCopy, false, 0, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"a Ctrl-drop copy in the application's transaction",
       wCopy,
       true,
       0,
       4,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"a Ctrl-drop copy refused at the second record", wCopy, false, 2, 2, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(kEditRows);
    if (c.write != wDelete) {
      TktDBTreeListOptionsBehavior b = tree->GetOptionsBehavior();
      b.Include(etoAutoDragDrop);
      b.Include(etoAutoDragDropCopy);
      tree->SetOptionsBehavior(b);
    }
    SetDBOption(etoConfirmDelete, false);
    // The watch lives for one pass only, so its handler is taken off the query again before the
    // pass ends.
    TTransactionWatch watch(db_);
    watch.failAt = c.failAt;
    const TDataSetNotifyEvent onWrite(&watch, &TTransactionWatch::Write);
    (c.write == wDelete ? query_->BeforeDelete : query_->BeforePost) = onWrite;
    // Begun before the operation, as an application would do it, so that the tree finds a
    // transaction it must not commit.
    if (c.open) db_->StartTransaction();
    errors.messages.clear();
    if (c.write == wDelete) {
      Find("Banking")->SetFocused(true);
      tree->ClearSelection();
      Key(VK_DELETE, true);
      query_->BeforeDelete = nullptr;
    } else {
      try {
        Drop({"Banking"}, PointOn(Find("Travel"), htCell), c.write == wCopy);
      } catch (const Exception&) {
        // A refused write reaches the caller of the drop.
      }
      query_->BeforePost = nullptr;
    }
    // Compares the number of writes and their state at once: each entry must be true, and there
    // must be exactly as many as expected.
    EXPECT_EQ(watch.inTransaction, std::vector<bool>(c.writes, true));
    EXPECT_EQ(db_->InTransaction(), c.open) << "committed unless the application holds it";
    if (c.open) db_->Commit();
    // A refused delete comes from a key message and ends in the application's error handling. A
    // refused drop is thrown to the caller and caught above, so it leaves no message.
    EXPECT_EQ(errors.messages.size(), c.failAt && c.write == wDelete ? 1u : 0u);
    std::set<int> keys;
    for (const auto& [id, record] : Table()) keys.insert(id);
    EXPECT_EQ(keys, c.keys);
    CloseAndEmpty();
  }
}

TEST_F(DBTreeListDropTest, OnMoveToCanTakeTheDropOverOrTurnItIntoACopy) {
  struct Case {
    const char* what;
    std::function<void(bool&, bool&)> handler;
    std::map<int, Record> changed;
  };
  // The drop starts as a move of Flights (6) onto Banking (1). A move changes record 6 itself, a
  // copy adds key 7 and leaves 6 under Travel, and Done stops the tree before it writes.
  const Case cases[] = {
      {"done: the tree writes nothing", [](bool&, bool& Done) { Done = true; }, {}},
      {"a copy instead of a move",
       [](bool& IsCopy, bool&) { IsCopy = true; },
       {{7, {"Flights", 1}}}},
      {"left alone: a move", nullptr, {{6, {"Flights", 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(kEditRows);
    std::map<int, Record> expected = Table();
    for (const auto& [id, record] : c.changed) expected[id] = record;
    recorder.moveTos = 0;
    recorder.onMoveTo = c.handler;
    tree->OnMoveTo = TktDBTreeListMoveToEvent(&recorder, &TEditRecorder::MoveTo);
    // Held from before the drop and afterwards only compared as a pointer, never followed, since
    // the drop may rebuild the nodes.
    TktTreeListNode* banking = Find("Banking");
    ASSERT_TRUE(Drop({"Flights"}, PointOn(banking, htCell)));
    EXPECT_EQ(recorder.moveTos, 1);
    EXPECT_EQ(recorder.attachNode, banking);
    EXPECT_EQ(recorder.attachMode, tlamAddChild);
    EXPECT_EQ(recorder.movedNodes, 1);
    EXPECT_EQ(Table(), expected);
    CloseAndEmpty();
  }
}

TEST_F(DBTreeListDropTest, ARecordThatVanishedBeforeTheWriteIsSkipped) {
  Open(kEditRows);
  recorder.onMoveTo = [this](bool&, bool&) {
    // Another user deleted Loans meanwhile.
    query_->DisableControls();
    if (query_->Locate("Id", Variant(4), TLocateOptions())) query_->Delete();
    query_->EnableControls();
  };
  tree->OnMoveTo = TktDBTreeListMoveToEvent(&recorder, &TEditRecorder::MoveTo);
  Drop({"Loans", "Flights"}, PointOn(Find("Cards"), htCell));
  // Loans is missing and is not written again, while Flights, which comes with it in the same
  // drop, still moves to Cards (2).
  std::map<int, Record> expected = {{1, {"Banking", 0}},
                                    {2, {"Cards", 1}},
                                    {3, {"Debit", 2}},
                                    {5, {"Travel", 0}},
                                    {6, {"Flights", 2}}};
  EXPECT_EQ(Table(), expected);
  tree->OnMoveTo = nullptr;
}

TEST_F(DBTreeListDropTest, WithoutAutomaticDropTheTreeWritesNothingButOnDragDropStillRuns) {
  Open(kEditRows);
  TktDBTreeListOptionsBehavior b = tree->GetOptionsBehavior();
  b.Exclude(etoAutoDragDrop);
  tree->SetOptionsBehavior(b);
  const std::map<int, Record> before = Table();
  // DragOver must refuse a place that would otherwise take the record. Drop itself checks that
  // OnDragDrop still ran.
  EXPECT_FALSE(Drop({"Debit"}, PointOn(Find("Travel"), htCell)));
  EXPECT_EQ(Table(), before);
}

}  // namespace

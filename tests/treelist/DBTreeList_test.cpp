// The dataset-bound tree list over a small engine table of groups: the option
// sets and their internal bits, building the tree from every record or on
// demand, reloads that keep the nodes of surviving records, parent cycles,
// the dataset position after a load, failures and rebuilding.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DBGroupsFixture.h"
#include "DibSurface.h"
#include "ExtCtrls.h"
#include "SysUtils.h"
#include "ktDBTreeList.h"

namespace {

using namespace kt;
using db_groups_fixture::DBGroupsTest;
using db_groups_fixture::GroupRow;

// Children before their parents in key order (the query reads by Id), an
// orphan, a record that is its own parent.
const std::vector<GroupRow> kTree = {
    {1, "Mail", 5, 2020, 1, 1, ""},    {2, "Cards", 1, 2020, 1, 2, ""},
    {3, "Orphan", 99, 2020, 1, 3, ""}, {4, "Self", 4, 2020, 1, 4, ""},
    {5, "Banking", 0, 2020, 1, 5, ""}, {6, "Travel", 0, 2020, 1, 6, ""},
    {7, "Flights", 6, 2020, 1, 7, ""},
};

// A query that counts the field values the dataset reads from its records:
// a search through the records reads one value for each record it passes.
class TCountingQuery : public TQuery {
  KL_CLASS(TCountingQuery, TQuery)
 public:
  explicit TCountingQuery(TComponent* AOwner) : TQuery(AOwner) {}
  long long reads = 0;

 protected:
  // Each call adds one, whatever value comes back, and the base result passes through unchanged,
  // so the dataset behaves like a plain TQuery. Tests compare the difference between two readings
  // of the counter, not its absolute value.
  bool InternalGetFieldValue(int Record, int FieldNo, Variant& Value) override {
    ++reads;
    return TQuery::InternalGetFieldValue(Record, FieldNo, Value);
  }
};

// The helpers below all work on the member tree, so MakeTree must run first or the test must
// assign tree itself. A test that makes several trees in turn frees the former one and sets the
// member to null before the next.
class DBTreeListTest : public DBGroupsTest {
 protected:
  // A tree with a name column over Rows, read in the order of OrderBy.
  // (The table is written once; later trees of a test read it again.)
  TktDBTreeList* MakeTree(const std::vector<GroupRow>& Rows, bool LoadAll = true,
                          const char* OrderBy = nullptr, bool CheckChildren = true) {
    // An existing query_ means the table is already filled: the Rows of a second call are ignored,
    // so every call within a test has to pass the same records.
    if (!query_) OpenGroups(Rows);
    // The ordered query is also made only once. A second call with another OrderBy would go on
    // reading in the first order.
    if (OrderBy && !ordered_) {
      ordered_ = true;
      TQuery* q = countReads ? (counting = Create<TCountingQuery>(db_)) : Create<TQuery>(db_);
      q->SetDatabaseName(alias_);
      q->SQL()->Add(AnsiString("SELECT * FROM Groups ORDER BY ") + OrderBy);
      q->SetRequestLive(true);
      q->Open();
      // The source is switched to the ordered query before the tree is bound to it, so the tree
      // never loads in the plain order.
      src_->SetDataSet(q);
      // query_ must name the dataset the tree is bound to: the tests move, delete from and close
      // the tree's data through it.
      query_ = q;
    }
    tree = Create<TktDBTreeList>(form);
    tree->SetName("Groups");
    tree->SetParent(form);
    tree->SetBounds(0, 0, 380, 260);
    tree->Bands()->Add();
    auto* c = static_cast<TktDBTreeListColumn*>(
        tree->CreateNamedColumn(&TktDBTreeListColumn::StaticClass(), form));
    c->SetFieldName("Name");
    name = c;
    // This is a copy of the tree's set. The changes below reach the tree only through the one
    // SetOptionsDB call.
    TktDBTreeListOptionsDB db = tree->OptionsDB();
    if (LoadAll)
      db.Include(etoLoadAllRecords);
    else
      db.Exclude(etoLoadAllRecords);
    if (!CheckChildren) db.Exclude(etoCheckHasChildren);
    // Options and field names go in before the data source. Setting the source is then the step
    // that loads, with the final mode and a complete binding.
    tree->SetOptionsDB(db);
    tree->SetKeyField("Id");
    tree->SetParentField("Parent");
    tree->SetDataSource(src_);
    return tree;
  }

  // Every node of the tree, depth first.
  std::vector<TktTreeListNode*> AllNodes() const {
    // The walk reads nothing by itself. On demand it therefore lists only the levels loaded so
    // far, which is how the tests see what has been read.
    std::vector<TktTreeListNode*> out;
    for (TktTreeListNode* n = tree->GetFirstNode(); n; n = n->GetNext()) out.push_back(n);
    return out;
  }
  AnsiString Text(TktTreeListNode* N) const { return tree->GetNodeString(N, 0); }
  // Gives the first match in depth-first order, or null when no loaded node has the text. A record
  // whose level has not been read yet also gives null. The parameter hides the method of the same
  // name, hence this->Text.
  TktTreeListNode* Find(const AnsiString& Text) const {
    for (TktTreeListNode* n : AllNodes())
      if (this->Text(n) == Text) return n;
    return nullptr;
  }
  // Each node's text with its parent's ("" for a root).
  std::map<AnsiString, AnsiString> Parents() const {
    // Nodes with equal texts fall into one entry and the last one wins. Where a record might show
    // up twice, a test has to compare AllNodes().size() as well.
    std::map<AnsiString, AnsiString> out;
    for (TktTreeListNode* n : AllNodes()) out[Text(n)] = n->Parent() ? Text(n->Parent()) : "";
    return out;
  }
  // The texts of one level in order.
  std::vector<AnsiString> Level(TktTreeListNode* Parent) const {
    // A null Parent stands for the top level. Only children already loaded are listed; nothing is
    // expanded here.
    std::vector<AnsiString> out;
    const int count = Parent ? Parent->Count() : tree->Count();
    for (int i = 0; i < count; ++i) out.push_back(Text(Parent ? Parent->Items(i) : tree->Items(i)));
    return out;
  }

  TktDBTreeList* tree = nullptr;
  // The first column created in the tree, and so the column 0 that Text reads.
  TktDBTreeListColumn* name = nullptr;
  bool ordered_ = false;
  // Set before MakeTree with an order: the ordered query counts its reads.
  bool countReads = false;
  // Stays null unless countReads was set before the ordered query was made.
  TCountingQuery* counting = nullptr;
};

// Runs a test's function for a node event.
class TNodeHandler : public TObject {
  KL_CLASS(TNodeHandler, TObject)
 public:
  // An empty fn would throw std::bad_function_call here, so fn has to be assigned before the tree
  // can fire the event.
  void Handle(TObject*, TktTreeListNode* Node) { fn(Node); }
  // The event keeps the address of this handler. Handlers are locals of a test while the tree
  // outlives the test body, so each test sets the event back to null before its handler goes away.
  TTLExpandedEvent Event() { return TTLExpandedEvent(this, &TNodeHandler::Handle); }
  std::function<void(TktTreeListNode*)> fn;
};

// --- option sets ---------------------------------------------------------------------------

struct OptionBitCase {
  // Kept as an int because the tables below hold elements of three different enums; each apply
  // function casts it back to its own.
  int element;
  // Selects the word that holds the bit: true for OptionsEx, false for Options.
  bool ex;
  uint32_t bit;
};

TEST_F(DBTreeListTest, PublishedDefaultsGiveTheInternalOptionBits) {
  tree = Create<TktDBTreeList>(form);
  // Whole words are compared, so a bit that is set in addition or has moved fails here just as a
  // missing one does.
  EXPECT_EQ(tree->Options(), 0x48B7u);
  EXPECT_EQ(tree->OptionsEx(), 0x4403436u);
  EXPECT_EQ(tree->GetOptionsBehavior().ToInt(), 0x1023C2Cu);
  EXPECT_EQ(tree->OptionsCustomize().ToInt(), 0x11Du);
  EXPECT_EQ(tree->OptionsDB().ToInt(), 0xF7u);
  EXPECT_EQ(tree->OptionsView().ToInt(), 0x6808u);
  EXPECT_FALSE(tree->ShowIndicator());
  EXPECT_FALSE(tree->HideFocusRect());
  EXPECT_FALSE(tree->HideSelection());
  EXPECT_EQ(tree->SelectedIndex(), -1);
  EXPECT_EQ(tree->RootValue(), "");
  EXPECT_TRUE(VarIsNull(tree->GetRootVariant()));
  EXPECT_TRUE(tree->IsAutoDragDrop());
  EXPECT_TRUE(tree->IsAutoDragDropCopy());
  EXPECT_FALSE(tree->IsDblClickAllowed());
  EXPECT_TRUE(tree->CanAutoCalcKeyValue());
  EXPECT_FALSE(tree->GetDefaultFields());
}

TEST_F(DBTreeListTest, EachPublishedOptionSetsItsInternalBit) {
  tree = Create<TktDBTreeList>(form);
  const OptionBitCase behavior[] = {
      {etoAnsiSort, true, ktxAnsiSort},
      {etoAutoCopySelectedToClipboard, true, ktxAutoCopySelectedToClipboard},
      {etoAutoSearch, true, ktxAutoSearch},
      {etoAutoSort, false, ktoAutoSort},
      {etoBandButtonClicking, true, ktxBandButtonClicking},
      {etoCaseInsensitive, false, ktoCaseInsensitive},
      {etoDragCollapse, true, ktxDragCollapse},
      {etoDragExpand, true, ktxDragExpand},
      {etoDragScroll, true, ktxDragScroll},
      {etoEditing, false, ktoEditing},
      {etoEnterShowEditor, true, ktxEnterShowEditor},
      {etoEnterThrough, true, ktxEnterThrough},
      {etoHeaderButtonClicking, true, ktxHeaderButtonClicking},
      {etoHorzThrough, true, ktxHorzThrough},
      {etoImmediateEditor, false, ktoImmediateEditor},
      {etoMouseScroll, true, ktxMouseScroll},
      {etoMultiSelect, false, ktoMultiSelect},
      {etoShowHourGlass, true, ktxShowHourGlass},
      {etoStoreToIniFile, false, ktoStoreToIniFile},
      {etoStoreToRegistry, false, ktoStoreToRegistry},
      {etoTabs, false, ktoTabs},
      {etoTabThrough, false, ktoTabThrough},
      {etoVertThrough, true, ktxVertThrough},
  };
  const OptionBitCase customize[] = {
      {etoBandMoving, true, ktxBandMoving},
      {etoBandPanelSizing, true, ktxBandPanelSizing},
      {etoBandSizing, true, ktxBandSizing},
      {etoColumnMoving, false, ktoColumnMoving},
      {etoColumnSizing, false, ktoColumnSizing},
      {etoExtCustomizing, false, ktoExtCustomizing},
      {etoFullSizing, true, ktxFullSizing},
      {etoHeaderPanelSizing, true, ktxHeaderPanelSizing},
      {etoKeepColumnWidth, true, ktxKeepColumnWidth},
      {etoRowSizing, true, ktxRowSizing},
  };
  const OptionBitCase view[] = {
      {etoAutoCalcPreviewLines, true, ktxAutoCalcPreviewLines},
      {etoAutoHeaderPanelHeight, true, ktxAutoHeaderPanelHeight},
      {etoAutoWidth, false, ktoAutoWidth},
      {etoBandHeaderWidth, true, ktxBandHeaderWidth},
      {etoDrawEndEllipsis, false, ktoDrawEndEllipsis},
      {etoHideFocusRect, false, ktoHideFocusRect},
      {etoHotTrack, true, ktxHotTrack},
      {etoInvertSelect, true, ktxInvertSelect},
      {etoPreview, false, ktoPreview},
      {etoRowAutoHeight, true, ktxRowAutoHeight},
      {etoRowSelect, false, ktoRowSelect},
      {etoShowButtonAlways, true, ktxShowButtonAlways},
      {etoUseBitmap, true, ktxUseBitmap},
  };
  // The bits nothing published reaches stay as they are.
  const uint32_t fixedO = ktoSelectAcrossLevels, fixedX = ktxMultiSort;
  // Each case starts from the empty set, records both words, then applies a set with the single
  // element. Since apply replaces the whole set, nothing of the previous case remains.
  auto check = [&](const char* set, const OptionBitCase& c, auto apply) {
    SCOPED_TRACE(std::string(set) + " element " + std::to_string(c.element));
    apply(0, false);
    EXPECT_EQ(tree->Options() & fixedO, fixedO);
    EXPECT_EQ(tree->OptionsEx() & fixedX, fixedX);
    const uint32_t offO = tree->Options(), offX = tree->OptionsEx();
    // The bit has to be off at the start; otherwise the next check would pass without the setter
    // having done anything.
    EXPECT_FALSE((c.ex ? offX : offO) & c.bit);
    apply(c.element, true);
    EXPECT_TRUE((c.ex ? tree->OptionsEx() : tree->Options()) & c.bit);
    // Exactly that bit changed.
    EXPECT_EQ(tree->Options() ^ offO, c.ex ? 0u : c.bit);
    // Exclusive or leaves just the bits that differ. If the word was 0x4 and becomes 0x6, the
    // result is 0x2, which must be the case's bit; the other word must give 0.
    EXPECT_EQ(tree->OptionsEx() ^ offX, c.ex ? c.bit : 0u);
  };
  for (const OptionBitCase& c : behavior)
    check("behavior", c, [&](int e, bool on) {
      tree->SetOptionsBehavior(on ? TktDBTreeListOptionsBehavior{TktDBTreeListOptionBehavior(e)}
                                  : TktDBTreeListOptionsBehavior{});
    });
  for (const OptionBitCase& c : customize)
    check("customize", c, [&](int e, bool on) {
      tree->SetOptionsCustomize(on ? TktDBTreeListOptionsCustomize{TktDBTreeListOptionCustomize(e)}
                                   : TktDBTreeListOptionsCustomize{});
    });
  for (const OptionBitCase& c : view)
    check("view", c, [&](int e, bool on) {
      tree->SetOptionsView(on ? TktDBTreeListOptionsView{TktDBTreeListOptionView(e)}
                              : TktDBTreeListOptionsView{});
    });

  // The options read from the published sets themselves touch no bit.
  tree->SetOptionsBehavior({});
  // Baseline with an empty behavior set. The three elements applied next must leave both words
  // equal to it, although IsDblClickAllowed changes with them.
  const uint32_t o = tree->Options(), x = tree->OptionsEx();
  tree->SetOptionsBehavior({etoAutoDragDrop, etoAutoDragDropCopy, etoDblClick});
  EXPECT_EQ(tree->Options(), o);
  EXPECT_EQ(tree->OptionsEx(), x);
  EXPECT_TRUE(tree->IsDblClickAllowed());
  // The indicator is a flag of its own.
  tree->SetOptionsView({etoIndicator});
  EXPECT_TRUE(tree->ShowIndicator());
  tree->SetOptionsView({});
  EXPECT_FALSE(tree->ShowIndicator());
}

TEST_F(DBTreeListTest, InvertSelectRemovesRowSelect) {
  tree = Create<TktDBTreeList>(form);
  TktDBTreeListOptionsView view = tree->OptionsView();
  ASSERT_TRUE(view.Contains(etoRowSelect));
  // The set passed in holds both etoRowSelect and etoInvertSelect. The setter drops etoRowSelect
  // from the stored set as well, not only from the internal bits, so the two never stand together
  // afterwards.
  tree->SetOptionsView(view + etoInvertSelect);
  EXPECT_FALSE(tree->OptionsView().Contains(etoRowSelect));
  EXPECT_TRUE(tree->OptionsView().Contains(etoInvertSelect));
  EXPECT_FALSE(tree->Options() & ktoRowSelect);
  EXPECT_TRUE(tree->OptionsEx() & ktxInvertSelect);
  // Row selection back clears the inverted selection's bit.
  tree->SetOptionsView(tree->OptionsView() - etoInvertSelect + etoRowSelect);
  // The published set and the internal words are stored separately, which is why this test looks
  // at both after a change.
  EXPECT_TRUE(tree->Options() & ktoRowSelect);
  EXPECT_FALSE(tree->OptionsEx() & ktxInvertSelect);
}

TEST_F(DBTreeListTest, TheMainFormsOptionSetsGiveTheExpectedInternalBits) {
  tree = Create<TktDBTreeList>(form);
  // Each setter replaces its whole set: a default that is not listed here is switched off. The
  // words compared below are the combined result of the behavior, customize and view sets.
  tree->SetOptionsBehavior({etoAnsiSort, etoAutoDragDrop, etoAutoSearch, etoAutoSort,
                            etoBandButtonClicking, etoCaseInsensitive, etoDragExpand, etoDragScroll,
                            etoEditing, etoEnterShowEditor, etoMultiSelect, etoTabThrough});
  tree->SetOptionsCustomize({etoBandMoving, etoBandSizing, etoColumnMoving, etoColumnSizing});
  tree->SetOptionsDB({etoAutoCalcKeyValue, etoCancelOnExit, etoCanNavigation, etoCheckHasChildren,
                      etoLoadAllRecords, etoSyncSelection});
  tree->SetOptionsView(
      {etoAutoWidth, etoBandHeaderWidth, etoUseBitmap, etoUseImageIndexForSelected});
  EXPECT_EQ(tree->Options(), 0xCC57u);
  EXPECT_EQ(tree->OptionsEx(), 0x28423436u);
  EXPECT_FALSE(tree->CanInsert());
  EXPECT_TRUE(tree->CanNavigation());
  EXPECT_TRUE(tree->IsLoadAllRecords());
  // Needs more than etoAutoSearch: every record must be loaded too. In a tree that loads on demand
  // IsAutoSearch gives false.
  EXPECT_TRUE(tree->IsAutoSearch());
}

TEST_F(DBTreeListTest, ASetterGivenTheStoredSetChangesNothing) {
  MakeTree(kTree);
  // Internal bits written directly stay: the setters do not map again.
  tree->SetOptions(tree->Options() | ktoTabs);
  tree->SetOptionsEx(tree->OptionsEx() | ktxHotTrack);
  // The node pointers are kept rather than the texts, because a rebuilt tree would show the same
  // texts.
  const std::vector<TktTreeListNode*> before = AllNodes();
  ASSERT_EQ(before.size(), kTree.size());
  tree->SetOptionsBehavior(tree->GetOptionsBehavior());
  tree->SetOptionsCustomize(tree->OptionsCustomize());
  tree->SetOptionsView(tree->OptionsView());
  tree->SetOptionsDB(tree->OptionsDB());
  EXPECT_TRUE(tree->Options() & ktoTabs);
  EXPECT_TRUE(tree->OptionsEx() & ktxHotTrack);
  EXPECT_EQ(AllNodes(), before) << "no rebuild";
  // A changed data option that matters rebuilds: the nodes are freed.
  int freed = 0;
  TNodeHandler deletion;
  deletion.fn = [&](TktTreeListNode*) { ++freed; };
  tree->OnDeletion = deletion.Event();
  // Leaving out etoLoadAllRecords changes how the tree is loaded, so all seven nodes are freed
  // before the first level is read again. Nodes made by that new load are not counted, as only
  // deletions fire the event.
  tree->SetOptionsDB(tree->OptionsDB() - etoLoadAllRecords);
  tree->OnDeletion = nullptr;
  EXPECT_EQ(freed, static_cast<int>(kTree.size()));
}

// --- loading every record -----------------------------------------------------------------

TEST(DBTreeListKeyTest, NodeKeysFollowTheTreeListsVariantOrder) {
  // Integers of every width, Null, Empty, text and a number as text.
  const std::vector<Variant> values = {
      Variant(5),
      Variant(static_cast<long long>(-7)),
      Variant(static_cast<long long>(1) << 40),
      Variant(static_cast<unsigned>(5)),
      Null(),
      Variant(),
      Variant(AnsiString("abc")),
      Variant(AnsiString("5")),
      Variant(2.5),
  };
  // All 9 x 9 = 81 ordered pairs are tried, each value with itself included. Where the variant
  // comparison gives 0, the key order must say "not less" in both directions, or a lookup by key
  // would miss a node that the tree holds to be equal.
  for (const Variant& a : values)
    for (const Variant& b : values) {
      SCOPED_TRACE(VarToStr(a) + " / " + VarToStr(b));
      EXPECT_EQ(TktNodeKeyLess()(TktNodeKey(a), TktNodeKey(b)),
                TktTreeListVariantCompare(a, b) < 0);
    }
}

TEST_F(DBTreeListTest, AllRecordsFormTheTreeWhateverTheirOrder) {
  // Read by Id, Mail (parent 5) comes before Banking (Id 5), so its link can only be made once
  // Banking is known. Orphan names 99, which no record has, and Self names its own key 4; both end
  // up as roots.
  MakeTree(kTree);
  const std::map<AnsiString, AnsiString> expected = {
      {"Mail", "Banking"}, {"Cards", "Mail"}, {"Orphan", ""},        {"Self", ""},
      {"Banking", ""},     {"Travel", ""},    {"Flights", "Travel"},
  };
  EXPECT_EQ(Parents(), expected);
  auto* self = dynamic_cast<TktDBTreeListNode*>(Find("Self"));
  ASSERT_NE(self, nullptr);
  // Although Self is shown as a root, its node keeps the parent value read from the record. Being
  // a root does not clear ParentValue.
  EXPECT_EQ(self->KeyValue, Variant(4));
  EXPECT_EQ(self->ParentValue, Variant(4));
  // The row gives Banking the parent 0 and the node holds Null: a 0 in the Parent column of these
  // rows stands for no parent.
  EXPECT_TRUE(VarIsNull(dynamic_cast<TktDBTreeListNode*>(Find("Banking"))->ParentValue));
  EXPECT_FALSE(tree->DataLoading());
  EXPECT_FALSE(tree->IsDataBindingIncomplete());
}

// Keys of other kinds than integers: text keys, and integer keys whose
// parents are texts of numbers (linked where the variant order holds them
// equal).
TEST_F(DBTreeListTest, TextKeysAndTextParentsOfIntegerKeysFormTheTree) {
  const std::vector<GroupRow> rows = {
      {1, "Mail", 0, 2020, 1, 1, "Banking"}, {2, "Cards", 0, 2020, 1, 2, "Mail"},
      {3, "Banking", 0, 2020, 1, 3, ""},     {4, "Flights", 0, 2020, 1, 4, "5"},
      {5, "Travel", 0, 2020, 1, 5, "3"},
  };
  MakeTree(rows);
  // Between this call and the next the binding is mixed, with text keys and integer parents. The
  // tree has to get through that state, and only the result after both calls is compared.
  tree->SetKeyField("Name");
  tree->SetParentField("Notes");
  const std::map<AnsiString, AnsiString> byText = {
      {"Mail", "Banking"}, {"Cards", "Mail"}, {"Banking", ""}, {"Flights", ""}, {"Travel", ""},
  };
  EXPECT_EQ(Parents(), byText);

  tree->SetKeyField("Id");
  // The expectation is taken from the comparison itself, so the test demands only that linking and
  // comparing agree. If "5" equals 5, Flights goes under Travel (Id 5) and Travel, with parent
  // "3", under Banking (Id 3); otherwise both stay roots.
  const bool textEqualsNumber = TktTreeListVariantCompare(Variant("5"), Variant(5)) == 0;
  std::map<AnsiString, AnsiString> byNumber = {
      {"Mail", ""}, {"Cards", ""}, {"Banking", ""}, {"Flights", ""}, {"Travel", ""},
  };
  if (textEqualsNumber)
    byNumber = {
        {"Mail", ""}, {"Cards", ""}, {"Banking", ""}, {"Flights", "Travel"}, {"Travel", "Banking"}};
  EXPECT_EQ(Parents(), byNumber);
}

TEST_F(DBTreeListTest, AReloadFreesOnlyTheNodeOfADeletedParentAndItsChildrenBecomeRoots) {
  MakeTree(kTree);
  TktTreeListNode* mail = Find("Mail");
  TktTreeListNode* cards = Find("Cards");
  ASSERT_EQ(cards->Parent(), mail);
  // Every node but Mail's goes into the set, and after the reload exactly these objects must still
  // be there.
  std::set<TktTreeListNode*> before;
  for (TktTreeListNode* n : AllNodes())
    if (n != mail) before.insert(n);
  std::set<TktTreeListNode*> freed;
  TNodeHandler deletion;
  deletion.fn = [&](TktTreeListNode* N) { freed.insert(N); };
  tree->OnDeletion = deletion.Event();

  // The record goes behind the tree's back; the reload finds it gone.
  query_->DisableControls();
  // Controls are disabled at this point, so the deletion does not reach the tree as a dataset
  // event. The explicit reload has to find out by comparing its nodes with the records.
  ASSERT_TRUE(query_->Locate("Id", Variant(1), TLocateOptions()));
  query_->Delete();
  tree->ReloadNodes();
  // Detached before the controls are enabled again, so that a refresh following from that cannot
  // add to the set.
  tree->OnDeletion = nullptr;
  query_->EnableControls();

  EXPECT_EQ(freed, std::set<TktTreeListNode*>{mail});
  const std::vector<TktTreeListNode*> after = AllNodes();
  EXPECT_EQ(std::set<TktTreeListNode*>(after.begin(), after.end()), before) << "same objects";
  // The record of Cards still names 1 as its parent, but no record has that key any more. It is
  // treated as Orphan is.
  EXPECT_EQ(cards->Parent(), nullptr) << "its parent record is gone: a root";
  EXPECT_EQ(Parents().at("Cards"), "");
  EXPECT_EQ(Parents().at("Flights"), "Travel");
}

TEST_F(DBTreeListTest, AnEmptyTableLoadsAnEmptyTreeInBothModes) {
  for (bool loadAll : {true, false}) {
    SCOPED_TRACE(loadAll ? "all" : "on demand");
    EXPECT_NO_THROW(MakeTree({}, loadAll));
    EXPECT_EQ(tree->Count(), 0);
    // The first load comes from setting the data source, this one from a direct call; both have to
    // cope with a dataset that has no record to stand on.
    EXPECT_NO_THROW(tree->ReloadNodes());
    EXPECT_EQ(tree->Count(), 0);
    EXPECT_TRUE(query_->Eof());
    // MakeTree gives each tree the same owner and name, so the first has to be gone before the
    // second pass makes another.
    tree->Free();
    tree = nullptr;
  }
}

TEST_F(DBTreeListTest, MissingKeyOrParentFieldsLoadNothingAndRaiseNothing) {
  struct Case {
    const char* key;
    // The cases are a key field that does not exist, a parent field that does not exist, and no
    // field names given.
    const char* parent;
  } cases[] = {{"NoKey", "Parent"}, {"Id", "NoParent"}, {"", ""}};
  OpenGroups(kTree);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "/" + c.parent);
    if (tree) tree->Free();
    tree = Create<TktDBTreeList>(form);
    tree->SetParent(form);
    tree->SetKeyField(c.key);
    tree->SetParentField(c.parent);
    // The call that would load the tree. With an incomplete binding it must return normally and
    // leave the tree empty; the condition is reported by IsDataBindingIncomplete, not by an
    // exception.
    EXPECT_NO_THROW(tree->SetDataSource(src_));
    EXPECT_EQ(tree->Count(), 0);
    EXPECT_TRUE(tree->IsDataBindingIncomplete());
    EXPECT_NO_THROW(tree->ReloadNodes());
    EXPECT_EQ(tree->Count(), 0);
    EXPECT_FALSE(tree->DataLoading());
    // Even a load that gives up early has to leave the dataset's controls enabled, or nothing else
    // bound to the dataset would follow it any more.
    EXPECT_FALSE(query_->ControlsDisabled());
  }
}

// --- loading on demand ---------------------------------------------------------------------

// Parents before children in the reading order (by parent), runs of siblings.
const std::vector<GroupRow> kLevels = {
    {2, "Banking", 0, 2020, 1, 1, ""}, {9, "Abroad", 0, 2020, 1, 2, ""},
    {4, "Mail", 2, 2020, 1, 3, ""},    {5, "Cards", 2, 2020, 1, 4, ""},
    {7, "Deep", 4, 2020, 1, 5, ""},
};

TEST_F(DBTreeListTest, OnDemandTheTopLevelIsTheRunUnderTheRootValue) {
  // In this order the records form three runs: Banking and Abroad without a parent, Mail and Cards
  // under 2, Deep under 4. Only the first run is loaded, and no node gets children yet.
  MakeTree(kLevels, false, "Parent, Id");
  EXPECT_EQ(Parents(), (std::map<AnsiString, AnsiString>{{"Banking", ""}, {"Abroad", ""}}));

  struct Case {
    const char* root;
    std::set<AnsiString> top;
  } cases[] = {
      {"2", {"Mail", "Cards"}},
      {"4", {"Deep"}},
      {"", {"Banking", "Abroad"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    query_->First();  // standing on a top-level record: no ancestor chain
    // The root value is given as text but matched against the integer Parent field: "2" selects
    // the records whose parent is 2. The empty text goes back to the records without a parent.
    tree->SetRootValue(c.root);
    EXPECT_EQ(tree->RootValue(), c.root);
    std::vector<AnsiString> level = Level(nullptr);
    // Compared as sets, so the order of siblings is not part of what this test demands.
    EXPECT_EQ(std::set<AnsiString>(level.begin(), level.end()), c.top);
  }
  // The stored text of the main form is a string, not Null.
  tree->SetRootValue("(null)");
  EXPECT_EQ(tree->RootValue(), "(null)");
  // Only the empty text gives a Null root. Any other text, this one included, is kept as a string.
  EXPECT_EQ(VarType(tree->GetRootVariant()), varString);
  tree->SetRootValue("");
  EXPECT_TRUE(VarIsNull(tree->RootVariantValue()));
}

TEST_F(DBTreeListTest, WalkingTheWholeTreeReadsTheChildrenFirst) {
  MakeTree(kLevels, false, "Parent, Id");
  EXPECT_FALSE(tree->IsAutoSearch()) << "a search needs every node";
  TktTreeListNode* banking = Find("Banking");
  ASSERT_EQ(banking->Count(), 0);
  // With true as the last argument the walk goes through the whole tree, so Banking's unread
  // children have to be loaded on the way. Whichever node comes back, it must be one of them.
  TktTreeListNode* next = tree->GetRelativeNode(banking, 2, true);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Parent(), banking);
  // The children were read by expanding the node, and it stays expanded after the walk.
  EXPECT_TRUE(banking->Expanded());
  // The displayed order does not open anything.
  TktTreeListNode* mail = Find("Mail");
  ASSERT_NE(mail, nullptr);
  tree->GetRelativeNode(mail, 2, false);
  // Mail does have a child record, Deep. A count of 0 therefore shows that the level was left
  // unread, not that there was nothing to read.
  EXPECT_EQ(mail->Count(), 0);
}

TEST_F(DBTreeListTest, AStoredTreeIsBuiltOnceItsFormIsRead) {
  OpenGroups(kTree);
  tree = Create<TktDBTreeList>(form);
  // Puts the tree in the state a form reader gives it, in which the setters store their values
  // without loading.
  tree->IncludeState(csLoading);
  tree->SetParent(form);
  tree->SetKeyField("Id");
  tree->SetParentField("Parent");
  tree->SetDataSource(src_);
  EXPECT_EQ(tree->Count(), 0) << "nothing is loaded while the form is read";
  // Ends the loading state, and the tree is built from the complete binding in one go.
  tree->Loaded();
  EXPECT_EQ(AllNodes().size(), kTree.size());
  EXPECT_EQ(tree->Count(), 4) << "Orphan, Self, Banking and Travel";
}

TEST_F(DBTreeListTest, ExpandButtonsFollowTheChildRecordsOnlyWhenChecked) {
  for (bool check : {true, false}) {
    SCOPED_TRACE(check ? "checked" : "unchecked");
    MakeTree(kLevels, false, "Parent, Id", check);
    TktTreeListNode* banking = Find("Banking");
    TktTreeListNode* abroad = Find("Abroad");
    ASSERT_NE(banking, nullptr);
    ASSERT_NE(abroad, nullptr);
    EXPECT_TRUE(banking->HasChildren());
    // Abroad has no child records. With checking on, the button is missing from the start; with it
    // off, nobody has looked yet and the node offers a button that may lead nowhere.
    EXPECT_EQ(abroad->HasChildren(), !check);
    EXPECT_EQ(banking->Count(), 0) << "children are read when expanded";

    // Expanding is what reads the children: the count was 0 just before. The new nodes get their
    // own buttons by the same rule, so Cards, without children, has one only when unchecked.
    banking->SetExpanded(true);
    EXPECT_TRUE(banking->Expanded());
    const std::vector<AnsiString> children = Level(banking);
    EXPECT_EQ(std::set<AnsiString>(children.begin(), children.end()),
              (std::set<AnsiString>{"Mail", "Cards"}));
    EXPECT_EQ(Find("Mail")->HasChildren(), true);
    EXPECT_EQ(Find("Cards")->HasChildren(), !check);

    // No child records: the expansion is refused and the button goes.
    abroad->SetExpanded(true);
    EXPECT_FALSE(abroad->Expanded());
    // The failed attempt has shown that there are no children, so from now on the node has no
    // button in either mode.
    EXPECT_FALSE(abroad->HasChildren());
    EXPECT_EQ(abroad->Count(), 0);
    tree->Free();
    tree = nullptr;
  }
}

TEST_F(DBTreeListTest, OnDemandTheLevelsDownToTheCurrentRecordAreLoaded) {
  MakeTree(kLevels, false, "Parent, Id");
  // Deep lies two levels down: its parent is Mail (4), whose parent is Banking (2), which has
  // none. All levels on that path are needed to show the current record.
  ASSERT_TRUE(query_->Locate("Id", Variant(7), TLocateOptions()));
  tree->ReloadNodes();
  TktTreeListNode* deep = Find("Deep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(Parents().at("Deep"), "Mail");
  EXPECT_EQ(Parents().at("Mail"), "Banking");
  EXPECT_EQ(query_->FieldByName("Id")->AsInteger(), 7) << "the dataset stays on its record";
  // Expanded levels are read again by the next reload, with the same nodes;
  // a collapsed level's nodes go, its parent keeps the button.
  Find("Banking")->SetExpanded(true);
  Find("Mail")->SetExpanded(true);
  const std::vector<TktTreeListNode*> before = AllNodes();
  // Moves away from Deep first. Otherwise the path to the current record would keep the lower
  // levels loaded, and the reload would not show that the expanded state alone does so.
  query_->First();
  tree->ReloadNodes();
  EXPECT_EQ(AllNodes(), before);
  Find("Mail")->SetExpanded(false);
  tree->ReloadNodes();
  // The dataset stands on the first record, so nothing but the expansion could have kept Deep's
  // level, and Mail is collapsed.
  EXPECT_EQ(Find("Deep"), nullptr);
  EXPECT_TRUE(Find("Mail")->HasChildren());
  Find("Mail")->SetExpanded(true);
  EXPECT_EQ(Level(Find("Mail")), std::vector<AnsiString>{"Deep"});
}

// A move of the dataset to a record below a level not read yet reads the
// levels down to it and focuses its node: the move changed no record, but
// the tree lacked this one.
TEST_F(DBTreeListTest, OnDemandALocateBelowAnUnreadLevelReadsItAndFocusesTheRecord) {
  MakeTree(kLevels, false, "Parent, Id");
  // A precondition: the level below Mail is unread, so the node can only come from the Locate that
  // follows. There is no explicit reload in this test.
  ASSERT_EQ(Find("Deep"), nullptr);
  ASSERT_TRUE(query_->Locate("Id", Variant(7), TLocateOptions()));
  TktTreeListNode* deep = Find("Deep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(tree->FocusedNode(), deep);
  EXPECT_EQ(query_->FieldByName("Id")->AsInteger(), 7);
}

TEST_F(DBTreeListTest, ParentCyclesLoadWithoutHanging) {
  // Two records each other's parent, three in a ring, and a real chain.
  const std::vector<GroupRow> rows = {
      {1, "Top", 0, 2020, 1, 1, ""},   {20, "A", 21, 2020, 1, 1, ""}, {21, "B", 20, 2020, 1, 1, ""},
      {30, "C", 31, 2020, 1, 1, ""},   {31, "D", 32, 2020, 1, 1, ""}, {32, "E", 30, 2020, 1, 1, ""},
      {40, "Leaf", 1, 2020, 1, 1, ""},
  };
  // The rings are 20 and 21, each the other's parent, and 30 to 31 to 32 and back to 30. Only Top
  // and Leaf belong to a chain that ends at a record without a parent.
  MakeTree(rows, false, "Parent, Id");
  // Following the parents from 21 leads to 20 and back to 21, a key already passed, so the answer
  // is false. From 32 the path is 30, 31, 32. Top has no parent and gives true at once.
  EXPECT_FALSE(tree->ChainReachesRoot(Variant(21)));
  EXPECT_FALSE(tree->ChainReachesRoot(Variant(32)));
  EXPECT_TRUE(tree->ChainReachesRoot(Variant(1)));
  // One record of each kind: the ring of two, the ring of three and the real chain. On a ring
  // there is no path from the top level to load, yet the reload has to end and keep the dataset on
  // its record.
  for (int id : {20, 30, 40}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(query_->Locate("Id", Variant(id), TLocateOptions()));
    tree->ReloadNodes();
    EXPECT_EQ(query_->FieldByName("Id")->AsInteger(), id);
  }
  // 40 was the last record visited by the loop, so the final reload has read the level under Top.
  EXPECT_EQ(Parents().at("Leaf"), "Top");
  EXPECT_EQ(Find("A"), nullptr) << "a ring never reaches the top level";

  // Loading every record, a ring stays flat instead of hanging.
  tree->SetOptionsDB(tree->OptionsDB() + etoLoadAllRecords);
  // Every record gets exactly one node here, those in the rings included; none is lost and none is
  // repeated.
  EXPECT_EQ(AllNodes().size(), rows.size());
}

// Counts expansions and refuses them past a bound, so that a tree that
// would expand without end stops and shows it.
class TExpansionBound : public TObject {
 public:
  // The count is raised before the comparison: with a limit of 200 the 200th expansion is allowed
  // and the 201st refused. Refused ones are counted too.
  void Expanding(TObject*, TktTreeListNode*, bool& Allow) { Allow = ++count <= limit; }
  int count = 0;
  int limit = 200;
};

// A chain of Levels records, each the parent of the next, read in key order.
std::vector<GroupRow> Chain(int Levels) {
  // Row i names i - 1 as its parent: Chain(3) gives 1 under nothing, 2 under 1 and 3 under 2. All
  // names are "L", so Find and Parents cannot tell these nodes apart and tests have to go by count
  // or pointer.
  std::vector<GroupRow> rows;
  rows.reserve(static_cast<size_t>(Levels));
  for (int i = 1; i <= Levels; ++i) rows.push_back({i, "L", i - 1, 2020, 1, 1, ""});
  return rows;
}

TEST_F(DBTreeListTest, OnDemandARecordKeyedAsItsParentOrAnAncestorIsNotReadUnderItself) {
  // Twin B names its own key as parent; under Twin A it would be Twin A's
  // child, and its own, and so on. C and D name each other's keys further down.
  const std::vector<GroupRow> rows = {
      {5, "Twin A", 0, 2020, 1, 1, ""}, {5, "Twin B", 5, 2020, 1, 1, ""},
      {6, "Kid", 5, 2020, 1, 1, ""},    {7, "C", 6, 2020, 1, 1, ""},
      {6, "D", 7, 2020, 1, 1, ""},
  };
  const struct {
    const char* what;
    bool starKey;
  } ways[] = {{"FullExpand", false}, {"the * key on Twin A", true}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    MakeTree(rows, false, "Parent, Id");
    TExpansionBound bound;
    // The event points at a local of this loop pass, so it is cleared below before the tree is
    // freed and before bound goes out of scope.
    tree->OnExpanding = TTLExpandingEvent(&bound, &TExpansionBound::Expanding);
    if (way.starKey) {
      // Typing goes to the tree, not into an editor.
      tree->SetOptionsBehavior(tree->GetOptionsBehavior() - etoEnterShowEditor);
      form->Show();
      tree->SetFocus();
      // The key acts on the focused node, so Twin A has to be focused before the character is
      // sent.
      Find("Twin A")->SetFocused(true);
      // SendMessage returns only after the window has handled the character, so the expansion is
      // finished when the checks run.
      SendMessageA(tree->Handle(), WM_CHAR, '*', 1);
    } else {
      tree->FullExpand();
    }
    // The limit of 200 merely stops a runaway expansion. A correct one needs only a handful, so
    // anything from 10 on already fails.
    EXPECT_LT(bound.count, 10);
    // Expanding Twin A (5) finds Twin B and Kid with parent 5; Twin B has the key 5 itself and is
    // left out. Kid (6) gets C (7). Under C only D qualifies, but its key 6 is that of the
    // ancestor Kid, so it is left out too.
    EXPECT_EQ(Parents(),
              (std::map<AnsiString, AnsiString>{{"Twin A", ""}, {"Kid", "Twin A"}, {"C", "Kid"}}));
    // Needed beside the map, where a second node with the same text would not show.
    EXPECT_EQ(AllNodes().size(), 3u);
    // A reload reads the same expanded levels again and no more.
    tree->ReloadNodes();
    EXPECT_EQ(AllNodes().size(), 3u);
    tree->OnExpanding = nullptr;
    tree->Free();
    tree = nullptr;
  }
}

TEST_F(DBTreeListTest, OnDemandEveryRecordIsReadWhereverTheDatasetsOrderPutsIt) {
  // Read by name, the records of no parent follow each other: the top level
  // (Banking, Middle), Banking's children (Alpha, Zulu), Zulu's (Beta, Yak).
  const std::vector<GroupRow> rows = {
      {1, "Banking", 0, 2020, 1, 1, ""}, {2, "Alpha", 1, 2020, 1, 2, ""},
      {3, "Zulu", 1, 2020, 1, 3, ""},    {4, "Middle", 0, 2020, 1, 4, ""},
      {5, "Yak", 3, 2020, 1, 5, ""},     {6, "Beta", 3, 2020, 1, 6, ""},
  };
  const std::map<AnsiString, AnsiString> whole = {
      {"Banking", ""},     {"Middle", ""},   {"Alpha", "Banking"},
      {"Zulu", "Banking"}, {"Beta", "Zulu"}, {"Yak", "Zulu"},
  };
  struct Way {
    const char* what;
    std::function<void()> open;
  };
  // The functions are set up before any tree exists. They reach it through the member when they
  // are called, so each works on the tree made in its own pass.
  const Way ways[] = {
      {"one node at a time",
       [&] {
         // AllNodes is a snapshot, so children read during a pass are seen only in the next. The
         // first pass opens Banking, the second Zulu, and the third finds nothing to open and ends
         // the loop.
         for (bool opened = true; opened;) {
           opened = false;
           for (TktTreeListNode* n : AllNodes())
             if (n->HasChildren() && !n->Expanded()) {
               n->Expand(false);
               opened = true;
             }
         }
       }},
      {"FullExpand", [&] { tree->FullExpand(); }},
      {"a reload of the expanded tree",
       [&] {
         tree->FullExpand();
         tree->ReloadNodes();
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    // The records are read as Alpha (parent 1), Banking (none), Beta (3), Middle (none), Yak (3),
    // Zulu (1). A read that stopped at the first record of another parent would give Banking only
    // Alpha and lose Zulu with everything below it.
    MakeTree(rows, false, "Name");
    EXPECT_EQ(Level(nullptr), (std::vector<AnsiString>{"Banking", "Middle"}));
    w.open();
    EXPECT_EQ(Parents(), whole);
    FreeAndNil(tree);
  }
}

TEST_F(DBTreeListTest, OnDemandAnExpansionLooksOnlyAtItsOwnNode) {
  const int levels = 1000;
  MakeTree(Chain(levels), false, "Parent, Id");
  ASSERT_EQ(tree->Count(), 1);
  // Taken after the first load, so that only the visits made by the expansions count. The bound is
  // 2,000 for 1,000 levels, while looking at every node loaded so far on each expansion would come
  // to about 500,000.
  const long long before = tree->LoadWalkVisits();
  tree->FullExpand();
  ASSERT_EQ(AllNodes().size(), static_cast<size_t>(levels));
  // One visit per expansion (the node itself), not one per loaded node.
  EXPECT_LE(tree->LoadWalkVisits() - before, 2LL * levels);
}

TEST_F(DBTreeListTest, OnDemandExpandingAChainTwiceAsDeepReadsAboutTwiceAsManyValues) {
  // Two chains in one table: ids 1..n under the root A, n+1..3n under B.
  const int n = 300;
  std::vector<GroupRow> rows;
  // With n = 300 this makes 900 rows: 1 to 300 are the chain under A, 301 to 900 the one under B,
  // twice as long. Row 301 has no parent, 302 has 301, and so on.
  for (int i = 1; i <= 3 * n; ++i)
    rows.push_back({i,
                    i == 1       ? "A"
                    : i == n + 1 ? "B"
                                 : "L",
                    i == 1 || i == n + 1 ? 0 : i - 1, 2020, 1, 1, ""});
  // Has to be set before MakeTree, which decides there which query class to create.
  countReads = true;
  MakeTree(rows, false, "Parent, Id");
  ASSERT_EQ(tree->Count(), 2);
  TktTreeListNode* a = tree->Items(0);
  TktTreeListNode* b = tree->Items(1);
  ASSERT_EQ(Text(a), "A");
  ASSERT_EQ(Text(b), "B");
  long long before = counting->reads;
  // Expands the node with everything below it, so the reads counted are those of the whole chain
  // of 300 levels.
  a->Expand(true);
  const long long readsA = counting->reads - before;
  before = counting->reads;
  b->Expand(true);
  const long long readsB = counting->reads - before;
  // Both chains must be complete before the read counts mean anything: an expansion that stopped
  // early would read few values and pass.
  ASSERT_EQ(AllNodes().size(), static_cast<size_t>(3 * n));
  // Each level searching its children from the first record reads about
  // n * n values for A and 4 * n * n for B; reading each record's parent a
  // bounded number of times reads about twice as many for B as for A.
  EXPECT_LT(readsB, 3 * readsA) << "A: " << readsA << ", B: " << readsB;
  // The ratio alone would also hold if both chains were read wastefully by the same factor. This
  // bound is 20 values for each of the 900 records, 18,000 in all, against 360,000 for the search
  // that starts over at each level.
  EXPECT_LT(readsB, 20LL * 3 * n) << "A: " << readsA << ", B: " << readsB;
  // Collapsed and expanded again one level at a time, the chain is whole.
  b->Collapse(true);
  TktTreeListNode* n1 = b;
  // B's chain has 2 * 300 = 600 nodes and the last has no child, so there are 599 steps down.
  for (int level = 0; level < 2 * n - 1; ++level) {
    n1->Expand(false);
    ASSERT_EQ(n1->Count(), 1) << level;
    n1 = n1->Items(0);
  }
}

TEST_F(DBTreeListTest, OnDemandAReloadOfAVeryDeeplyExpandedTreeKeepsEveryLevel) {
  // At this depth, work that calls itself once per level would need 10,000 nested calls, and a
  // cost growing with the square of the depth would show as well.
  const int levels = 10000;
  MakeTree(Chain(levels), false, "Parent, Id");
  tree->FullExpand();
  ASSERT_EQ(AllNodes().size(), static_cast<size_t>(levels));
  const std::vector<TktTreeListNode*> before = AllNodes();
  tree->ReloadNodes();
  // Same objects in the same order: the reload found the existing node for each of the 10,000
  // records instead of making new ones.
  EXPECT_EQ(AllNodes(), before);
}

// The program's groups, as its group tree shows them.
const std::vector<GroupRow> kProgramGroups = {
    {1, "Mail", 5, 2020, 1, 1, ""},        {2, "Cards", 5, 2020, 1, 1, ""},
    {3, "Flights", 6, 2020, 1, 1, ""},     {4, "Hotels", 6, 2020, 1, 1, ""},
    {5, "Banking", 0, 2020, 1, 1, ""},     {6, "Travel", 0, 2020, 1, 1, ""},
    {7, "Loans", 5, 2020, 1, 1, ""},       {8, "Shops", 0, 2020, 1, 1, ""},
    {9, "Newsletters", 1, 2020, 1, 1, ""}, {10, "Trains", 6, 2020, 1, 1, ""},
};

// The group tree with the program's settings, filling the form beside a
// panel, read as a form reader makes it.
TktDBTreeList* MakeProgramGroupTree(TForm* Form, TDataSource* Source) {
  // While the form is loading, the order of the calls below does not matter: the column is created
  // after the data source is set. EndLoading at the end lets the tree build itself.
  Form->BeginLoading();
  auto* tree = Create<TktDBTreeList>(Form);
  tree->SetName("Treekx");
  tree->SetParent(Form);
  tree->Bands()->Add();
  tree->SetKeyField("Id");
  tree->SetParentField("Parent");
  tree->SetDataSource(Source);
  tree->SetAlign(alClient);
  tree->SetLookAndFeel(lfFlat);
  tree->SetShowHeader(false);
  TktDBTreeListOptionsBehavior behavior;
  for (TktDBTreeListOptionBehavior b :
       {etoAnsiSort, etoAutoDragDrop, etoAutoSearch, etoAutoSort, etoBandButtonClicking,
        etoCaseInsensitive, etoDragExpand, etoDragScroll, etoEditing, etoEnterShowEditor,
        etoMultiSelect, etoTabThrough})
    behavior.Include(b);
  tree->SetOptionsBehavior(behavior);
  TktDBTreeListOptionsDB db;
  for (TktDBTreeListOptionDB d : {etoAutoCalcKeyValue, etoCancelOnExit, etoCanNavigation,
                                  etoCheckHasChildren, etoLoadAllRecords, etoSyncSelection})
    db.Include(d);
  tree->SetOptionsDB(db);
  TktDBTreeListOptionsView view;
  for (TktDBTreeListOptionView v :
       {etoAutoWidth, etoBandHeaderWidth, etoUseBitmap, etoUseImageIndexForSelected})
    view.Include(v);
  tree->SetOptionsView(view);
  tree->SetRootValue("(null)");
  tree->SetSelectedIndex(1);
  tree->SetHideFocusRect(true);
  tree->SetTreeLineColor(clGrayText);
  // The form owns the column, as it does the tree, which is how a form reader creates components.
  auto* name = static_cast<TktDBTreeListMaskColumn*>(
      tree->CreateNamedColumn(&TktDBTreeListMaskColumn::StaticClass(), Form));
  name->SetName("TreekxName");
  name->SetFieldName("Name");
  name->SetSorted(csUp);
  name->SetVertAlignment(tlCenter);
  name->SetWidth(176);
  Form->EndLoading();
  return tree;
}

TEST_F(DBTreeListTest, TheGroupTreePaintsItsWholeClientAreaAlsoAfterItsControlIsResized) {
  OpenGroups(kProgramGroups);
  form->SetBounds(80, 80, 520, 340);
  TPanel* side = Create<TPanel>(form);
  side->SetParent(form);
  side->SetAlign(alRight);
  side->SetWidth(120);
  // The tree fills what the panel leaves free, so each change of the form's size reaches it
  // through alignment and not through a SetBounds of its own.
  tree = MakeProgramGroupTree(form, src_);
  tree->FullExpand();
  form->Show();
  // Lets the pending size and paint messages through, so that the layout has settled before
  // anything is measured.
  Application->ProcessMessages();
  // The surface is filled with this color first, and a pixel that still has it was never painted.
  // This works only as long as the tree itself draws nothing in that color.
  const COLORREF marker = RGB(255, 0, 255);
  const COLORREF window = RGBOf(tree->Color());
  auto check = [&](const char* When) {
    SCOPED_TRACE(When);
    // Read anew on each check, because a resize can add or remove the scroll bar styles.
    const LONG_PTR style = GetWindowLongPtrA(tree->Handle(), GWL_STYLE);
    // A single column as wide as the control needs no horizontal bar, and
    // ten rows fit: the window keeps no bar of its own either.
    EXPECT_FALSE(style & WS_HSCROLL);
    EXPECT_FALSE(style & WS_VSCROLL);
    const TRect client = tree->ClientRect();
    DibSurface dib(client.Width(), client.Height(), marker);
    tree->PaintTo(dib.DC(), 0, 0);
    TRect last;
    // The bottom of the last displayed row divides the client area: cells and the space beside
    // them above, plain background below.
    tree->GetNodeRect(tree->GetLastDisplayedNode(), last);
    // The right edge of the column's cells.
    TktTreeListDrawInfo d;
    tree->CalcDrawInfo(d);
    // The largest right edge among the cells. Black pixels up to here can be text; further right
    // they are an error.
    int columnRight = 0;
    for (const TktTreeListDrawInfo::Cell& c : d.cells)
      columnRight = std::max<int>(columnRight, c.rect.Right);
    int unpainted = 0, black = 0, belowOff = 0;
    TPoint firstUnpainted(-1, -1), firstBlack(-1, -1);
    for (int y = 0; y < dib.Height(); ++y)
      for (int x = 0; x < dib.Width(); ++x) {
        const COLORREF c = dib.At(x, y);
        // The counter goes up for every match, but only the first match finds it at 0 and stores
        // its position for the failure message.
        if (c == marker && unpainted++ == 0) firstUnpainted = TPoint(x, y);
        // Beside the column's text nothing is black: no block, no bar.
        if (x > columnRight && y < last.Bottom && c == RGB(0, 0, 0) && black++ == 0)
          firstBlack = TPoint(x, y);
        // Anything but the window color counts below the rows. An unpainted pixel there is
        // reported twice, once here and once as unpainted.
        if (y >= last.Bottom && c != window) ++belowOff;
      }
    EXPECT_EQ(unpainted, 0) << "first at " << firstUnpainted.X << "," << firstUnpainted.Y;
    EXPECT_EQ(black, 0) << "first at " << firstBlack.X << "," << firstBlack.Y;
    EXPECT_EQ(belowOff, 0) << "below the rows from y " << last.Bottom;
  };
  check("as the form shows it");
  // Growing uncovers new area at the right and the bottom, which has to be painted too. Shrinking,
  // further down, must not leave the tree with a scroll bar or cells from the wider layout.
  form->SetBounds(80, 80, 700, 520);
  Application->ProcessMessages();
  check("after the control grew");
  form->SetBounds(80, 80, 400, 260);
  Application->ProcessMessages();
  check("after the control shrank");
}

// --- the dataset around a load -------------------------------------------------------------

// A link with a buffer of several rows, so that the active row shows.
class TRowsLink : public TDataLink {
  KL_CLASS(TRowsLink, TDataLink)
};

TEST_F(DBTreeListTest, AfterALoadTheDatasetStandsWhereItStood) {
  MakeTree(kTree);
  TRowsLink* rows = Create<TRowsLink>();
  // With several rows in the buffer, one record can stand at different rows. The row is then
  // something a load could change even though it returns to the right record.
  rows->SetBufferCount(4);
  rows->SetDataSource(src_);
  struct Case {
    const char* name;
    std::function<void()> go;
  } cases[] = {
      {"first", [&] { query_->First(); }},
      {"last", [&] { query_->Last(); }},
      {"third row",
       [&] {
         query_->First();
         query_->Next();
         query_->Next();
       }},
      {"back from the end",
       [&] {
         query_->Last();
         query_->Prior();
         query_->Prior();
       }},
  };
  for (bool loadAll : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (loadAll ? " all" : " on demand"));
      TktDBTreeListOptionsDB db = tree->OptionsDB();
      // The switch of mode comes before the move, since it can load the tree by itself; the
      // position is noted after both, right before the reload under test.
      tree->SetOptionsDB(loadAll ? db + etoLoadAllRecords : db - etoLoadAllRecords);
      c.go();
      const int id = query_->FieldByName("Id")->AsInteger();
      // The key alone would not be enough: other controls on the same dataset would scroll if the
      // record came back at another row, and Bof and Eof can differ on the same record.
      const int row = rows->ActiveRecord();
      const bool bof = query_->Bof(), eof = query_->Eof();
      tree->ReloadNodes();
      EXPECT_EQ(query_->FieldByName("Id")->AsInteger(), id);
      EXPECT_EQ(rows->ActiveRecord(), row);
      EXPECT_EQ(query_->Bof(), bof);
      EXPECT_EQ(query_->Eof(), eof);
    }
  // Created without an owner, so the test has to free it, and does so while the data source still
  // exists.
  rows->Free();
}

TEST_F(DBTreeListTest, AFailingLoadRestoresCursorControlsAndLoadingAndRaises) {
  MakeTree(kTree);
  // Without this option the load would leave the cursor alone and the check for the hourglass
  // would fail.
  tree->SetOptionsBehavior(tree->GetOptionsBehavior() + etoShowHourGlass);
  // A cursor that is neither the default nor the hourglass: afterwards it shows that the previous
  // cursor was restored and not simply reset.
  Screen->SetCursor(crHelp);
  int calls = 0;
  TCursor during = crDefault;
  TNodeHandler refresh;
  tree->OnRefreshNodeData = refresh.Event();
  refresh.fn = [&](TktTreeListNode*) {
    during = Screen->Cursor();
    EXPECT_TRUE(tree->DataLoading());
    EXPECT_TRUE(query_->ControlsDisabled());
    // The event fires for a node while its record is being read, so the load breaks off at the
    // third of seven records, with the dataset away from its starting place.
    if (++calls == 3) throw Exception("the record cannot be read");
  };
  EXPECT_THROW(tree->ReloadNodes(), Exception);
  EXPECT_EQ(during, crHourGlass);
  EXPECT_EQ(Screen->Cursor(), crHelp);
  EXPECT_FALSE(query_->ControlsDisabled());
  // The exception has to pass through to the caller, but only after the loading state, the
  // controls and the cursor are restored. A loading state left behind would stand in the way of
  // the next load.
  EXPECT_FALSE(tree->DataLoading());
  tree->OnRefreshNodeData = nullptr;
  // Screen is shared by all tests of the program, so the cursor set above must not remain.
  Screen->SetCursor(crDefault);
  // The next load works.
  tree->ReloadNodes();
  EXPECT_EQ(AllNodes().size(), kTree.size());
}

TEST_F(DBTreeListTest, SettingTheBindingToItsCurrentValueDoesNotRebuild) {
  MakeTree(kTree);
  // A value other than the default is set first, so that setting "5" again below really tests a
  // repeated value.
  tree->SetRootValue("5");
  const std::vector<TktTreeListNode*> before = AllNodes();
  tree->SetKeyField("Id");
  tree->SetParentField("Parent");
  tree->SetRootValue("5");
  tree->SetImageIndexFieldName("");
  tree->SetSelectedIndex(-1);
  EXPECT_EQ(AllNodes(), before);
  // A different value does rebuild: the nodes are freed and made anew.
  int freed = 0;
  TNodeHandler deletion;
  deletion.fn = [&](TktTreeListNode*) { ++freed; };
  tree->OnDeletion = deletion.Event();
  // With every record loaded, the root value does not limit which ones are shown: all seven nodes
  // are freed and seven are made again.
  tree->SetRootValue("6");
  tree->OnDeletion = nullptr;
  EXPECT_EQ(freed, static_cast<int>(before.size()));
  EXPECT_EQ(AllNodes().size(), before.size());
}

TEST_F(DBTreeListTest, WithAutoSortEveryLevelComesOutInNameOrder) {
  const std::vector<GroupRow> rows = {
      {1, "zeta", 0, 2020, 1, 1, ""},  {2, "Alpha", 0, 2020, 1, 1, ""},
      {3, "mid", 1, 2020, 1, 1, ""},   {4, "Beta", 1, 2020, 1, 1, ""},
      {5, "Gamma", 0, 2020, 1, 1, ""}, {6, "alpine", 1, 2020, 1, 1, ""},
  };
  MakeTree(rows);
  tree->SetOptionsBehavior(tree->GetOptionsBehavior() + etoCaseInsensitive);
  name->SetSorted(csUp);
  tree->ReloadNodes();
  // This level would come out the same with or without regard to case. The next one tells them
  // apart: by plain character codes Beta would stand before alpine, ignoring case it comes after.
  EXPECT_EQ(Level(nullptr), (std::vector<AnsiString>{"Alpha", "Gamma", "zeta"}));
  EXPECT_EQ(Level(Find("zeta")), (std::vector<AnsiString>{"alpine", "Beta", "mid"}));
  // A reload after a new record keeps the order.
  query_->Append();
  // The new record has the highest Id, while its name belongs first among the children of zeta.
  // Merely appending its node would leave it at the end.
  query_->FieldByName("Id")->SetAsInteger(7);
  query_->FieldByName("Name")->SetAsString("Aardvark");
  query_->FieldByName("Parent")->SetAsInteger(1);
  query_->Post();
  tree->ReloadNodes();
  EXPECT_EQ(Level(Find("zeta")), (std::vector<AnsiString>{"Aardvark", "alpine", "Beta", "mid"}));
}

// --- node data, layout and life ----------------------------------------------------------

TEST_F(DBTreeListTest, ImageIndexesComeFromTheirFields) {
  MakeTree(kTree);
  tree->SetImageIndexFieldName("Id");
  tree->SetStateIndexFieldName("Parent");
  auto* cards = dynamic_cast<TktTreeListTextNode*>(Find("Cards"));
  ASSERT_NE(cards, nullptr);
  // Cards has Id 2 and Parent 1, and these two fields now supply the image index and the state
  // index.
  EXPECT_EQ(cards->ImageIndex, 2);
  EXPECT_EQ(cards->StateIndex, 1);
  EXPECT_EQ(cards->SelectedIndex, 2) << "the image index serves as selected image";
  tree->SetSelectedIndex(3);
  tree->SetOptionsView(tree->OptionsView() - etoUseImageIndexForSelected);
  // Looked up again, because the option change may have replaced the nodes and the old pointer
  // must not be relied on.
  cards = dynamic_cast<TktTreeListTextNode*>(Find("Cards"));
  // Without etoUseImageIndexForSelected the tree's own SelectedIndex of 3 applies instead of the
  // record's image index 2.
  EXPECT_EQ(cards->SelectedIndex, 3);
  EXPECT_EQ(tree->ImageIndexFieldObject(), query_->FieldByName("Id"));
  tree->SetImageIndexFieldName("NoSuchField");
  // An unknown field name raises nothing; the field object is simply null.
  EXPECT_EQ(tree->ImageIndexFieldObject(), nullptr);
}

TEST_F(DBTreeListTest, ClosingAndFreeingTheSourceEmptiesTheTree) {
  // The count is shared by all trees of the program, so the test compares against the value before
  // its own tree was made instead of a fixed number.
  const int registered = TCustomktDBTreeListControl::RegisteredCount();
  MakeTree(kTree);
  EXPECT_EQ(TCustomktDBTreeListControl::RegisteredCount(), registered + 1);
  query_->Close();
  EXPECT_EQ(tree->Count(), 0);
  query_->Open();
  // Reopening the dataset is enough to fill the tree again; no reload is called.
  EXPECT_EQ(AllNodes().size(), kTree.size());
  FreeAndNil(src_);
  // The tree has to drop its reference when the source is freed, or its next access would go to an
  // object that no longer exists.
  EXPECT_EQ(tree->DataSource(), nullptr);
  EXPECT_EQ(tree->Count(), 0);
  tree->Free();
  tree = nullptr;
  EXPECT_EQ(TCustomktDBTreeListControl::RegisteredCount(), registered);
}

TEST_F(DBTreeListTest, TheLayoutStoresTheNewItemRowAndFooterFlags) {
  MakeTree(kTree);
  const AnsiString file = folder_ / "layout.ini";
  tree->SetShowNewItemRow(true);
  tree->SetShowFooter(true);
  tree->SaveToIniFile(file);
  // Both flags are turned off after saving, so only the file can turn them on again.
  tree->SetShowNewItemRow(false);
  tree->SetShowFooter(false);
  const std::vector<TktTreeListNode*> before = AllNodes();
  tree->LoadFromIniFile(file);
  EXPECT_TRUE(tree->ShowNewItemRow());
  EXPECT_TRUE(tree->ShowFooter());
  EXPECT_FALSE(tree->DataLoading());
  // Begin and end of loading are counted. A count left above 0 would mean that the layout load
  // opened one more level than it closed.
  EXPECT_EQ(tree->DataLoadCount(), 0);
  EXPECT_EQ(AllNodes().size(), kTree.size()) << "the tree is built again after the load";
}

TEST_F(DBTreeListTest, ThePublishedClassStreamsItsBindingAndOptions) {
  tree = Create<TktDBTreeList>(form);
  // Seven names for the seven bits set in 0xF7, the default value compared in the first test.
  EXPECT_EQ(GetSetProp(tree, "OptionsDB"),
            "etoAutoCalcKeyValue,etoCancelOnExit,etoCanDelete,etoCanNavigation,"
            "etoCheckHasChildren,etoConfirmDelete,etoLoadAllRecords");
  // Setting the property by name has to go through the setter: the indicator flag is kept apart
  // from the set and would otherwise not follow.
  SetSetProp(tree, "OptionsView", "etoIndicator,etoRowSelect");
  EXPECT_TRUE(tree->ShowIndicator());
  SetStrProp(tree, "ParentField", "Parent");
  EXPECT_EQ(tree->ParentField(), "Parent");
  // The class can be found by its name, which a form reader needs to create the tree from a stored
  // form.
  EXPECT_NE(GetClass("TktDBTreeList"), nullptr);
}

}  // namespace

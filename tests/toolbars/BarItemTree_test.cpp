// The item tree: its operations and their errors, the notices items send,
// and how they are relayed through inline groups and link parents.
#include <string>

#include "BarCommon.h"
#include "BarConsts.h"
#include "BarItemFixture.h"
#include "BarItemKinds.h"
#include "ImgList.h"

namespace {

// BarErrorOf returns the whole message and the tests compare it for equality, so these two strings
// must match the raised texts character for character.
constexpr const char* kRangeError = "Toolbar item index out of range";
constexpr const char* kInsertedError = "Toolbar item already inserted";

using BarItemTreeTest = BarItemTest;

// The message of the EBarItemError the call raises ("" when none).
AnsiString BarErrorOf(const std::function<void()>& Call) {
  // EBarItemError alone is caught. An exception of another class passes through and fails the
  // test, so it can't be taken for the "" of a call that went well.
  try {
    Call();
  } catch (const EBarItemError& e) {
    return e.Message();
  }
  return "";
}

// An item with a parent is refused by another root and by its own root alike. Root1 already holds
// A, so adding A there again must not append a second entry or move it to the end.
TEST_F(BarItemTreeTest, InsertingAnItemThatHasAParentFailsAndLeavesBothTrees) {
  auto* root1 = Make<TBarRootItem>("Root1");
  auto* root2 = Make<TBarRootItem>("Root2");
  auto* a = Make("A", root1);
  Make("B", root1);
  Make("C", root2);
  // Both recorders start after the trees are built, so an empty record at the end shows that a
  // refused Insert or Add sends nothing, not even ntBatchStart.
  TNoticeRecorder* r1 = Listen(root1);
  TNoticeRecorder* r2 = Listen(root2);

  EXPECT_EQ(BarErrorOf([&] { root2->Insert(0, a); }), kInsertedError);
  EXPECT_EQ(BarErrorOf([&] { root1->Add(a); }), kInsertedError);

  EXPECT_EQ(Names(root1), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Names(root2), (std::vector<std::string>{"C"}));
  EXPECT_EQ(a->Parent(), root1);
  EXPECT_TRUE(r1->notices.empty());
  EXPECT_TRUE(r2->notices.empty());
}

// Root has no parent here, so a test of Parent() alone would let both calls through. The refusal
// has to come from the chain above the target: Leaf sits in Sub and Sub in Root, and adding Root
// to Leaf would close a cycle.
TEST_F(BarItemTreeTest, AnItemCannotBeInsertedIntoItselfOrItsOwnSubtree) {
  auto* root = Make<TBarRootItem>("Root");
  auto* sub = Make<TBarSubmenuItem>("Sub", root);
  auto* leaf = Make<TBarSubmenuItem>("Leaf", sub);

  EXPECT_EQ(BarErrorOf([&] { root->Add(root); }), kInsertedError);
  EXPECT_EQ(BarErrorOf([&] { leaf->Add(root); }), kInsertedError);
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_EQ(leaf->Count(), 0);
}

// With three children, Items, Delete and Move accept 0 to 2. Insert also accepts 3, the place
// after the last child, so its first bad index is 4. Loose has no parent, which keeps the "already
// inserted" error out of the Insert cases.
TEST_F(BarItemTreeTest, IndexesOutsideTheTreeRaiseTheRangeErrorAndChangeNothing) {
  auto* root = Make<TBarRootItem>("Root");
  for (const char* n : {"A", "B", "C"}) Make(n, root);
  auto* loose = Make("Loose");
  TNoticeRecorder* r = Listen(root);

  const struct {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"Items(Count)", [&] { root->Items(3); }},
      {"Items(-1)", [&] { root->Items(-1); }},
      {"Delete(Count)", [&] { root->Delete(3); }},
      {"Insert(Count + 1)", [&] { root->Insert(4, loose); }},
      {"Insert(-1)", [&] { root->Insert(-1, loose); }},
      {"Move(0, Count)", [&] { root->Move(0, 3); }},
      {"Move(Count, 0)", [&] { root->Move(3, 0); }},
      {"Move(-1, 1)", [&] { root->Move(-1, 1); }},
  };
  // The names are compared after each call, so a call that raises but has already changed the tree
  // is reported under its own label.
  for (const auto& c : cases) {
    EXPECT_EQ(BarErrorOf(c.call), kRangeError) << c.what;
    EXPECT_EQ(Names(root), (std::vector<std::string>{"A", "B", "C"})) << c.what;
  }
  EXPECT_EQ(loose->Parent(), nullptr);
  EXPECT_TRUE(r->notices.empty());
}

TEST_F(BarItemTreeTest, MovingToTheSameIndexDoesNothing) {
  auto* root = Make<TBarRootItem>("Root");
  for (const char* n : {"A", "B", "C"}) Make(n, root);
  TNoticeRecorder* r = Listen(root);
  // Index 2 is the last valid one for three children, while 7 lies beyond them. Both calls must
  // return without an error and without opening a batch.
  root->Move(2, 2);
  root->Move(7, 7);  // equal indexes are not even checked
  EXPECT_EQ(Names(root), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(r->notices.empty());
}

TEST_F(BarItemTreeTest, InsertSendsBatchStartAddedAndBatchEnd) {
  auto* root = Make<TBarRootItem>("Root");
  Make("A", root);
  Make("C", root);
  auto* b = Make("B");
  TNoticeRecorder* r = Listen(root);
  root->Insert(1, b);
  // The batch notices carry index -1 and no item. The added item and its position stand in the
  // ntAdded notice between them.
  EXPECT_EQ(r->notices, (std::vector<TNotice>{{root, false, ntBatchStart, -1, nullptr},
                                              {root, false, ntAdded, 1, b},
                                              {root, false, ntBatchEnd, -1, nullptr}}));
  EXPECT_EQ(Names(root), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(b->Parent(), root);
}

// The exception reaches the caller of Add, yet ntBatchEnd is still sent on the way out. A listener
// that holds back work from ntBatchStart to ntBatchEnd would otherwise stay held back.
TEST_F(BarItemTreeTest, InsertEndsItsBatchEvenWhenAListenerRaises) {
  auto* root = Make<TBarRootItem>("Root");
  auto* a = Make("A");
  TNoticeRecorder* r = Listen(root);
  r->onNotice = [](const TNotice& n) {
    if (n.Kind == ntAdded) throw Exception("listener failed");
  };
  EXPECT_THROW(root->Add(a), Exception);
  // Record stores a notice before it calls onNotice, so the ntAdded that throws is counted too:
  // start, added, end. The size is asserted because back() on an empty vector is undefined.
  ASSERT_EQ(r->notices.size(), 3u);
  EXPECT_EQ(r->notices.back().Kind, ntBatchEnd);
}

TEST_F(BarItemTreeTest, DeleteTellsWhileTheChildIsInPlaceAndDoesNotFreeIt) {
  auto* root = Make<TBarRootItem>("Root");
  Make("A", root);
  auto* b = Make("B", root);
  Make("C", root);
  TNoticeRecorder* r = Listen(root);
  // The start values differ from the expected 1 and root, so the checks below can't pass if the
  // handler never runs.
  int indexSeen = -2;
  TBarCustomItem* parentSeen = nullptr;
  r->onNotice = [&](const TNotice& n) {
    if (n.Kind != ntRemoving) return;
    indexSeen = root->IndexOf(n.Item);
    parentSeen = n.Item->Parent();
  };
  // The token watches B across the Delete, because B is used again afterwards. A deleted child
  // leaves the tree but still belongs to the component owner, which frees it in TearDown.
  TLiveToken bAlive(b);
  root->Delete(1);

  EXPECT_EQ(r->notices, (std::vector<TNotice>{{root, false, ntRemoving, 1, b}}));
  EXPECT_EQ(indexSeen, 1);
  EXPECT_EQ(parentSeen, root);
  EXPECT_TRUE(bAlive);
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(Names(root), (std::vector<std::string>{"A", "C"}));
  root->Remove(b);  // not a child any more: nothing
  EXPECT_EQ(r->notices.size(), 1u);
}

TEST_F(BarItemTreeTest, MoveIsOneBatchOfARemovalAndAnInsertion) {
  auto* root = Make<TBarRootItem>("Root");
  auto* a = Make("A", root);
  Make("B", root);
  Make("C", root);
  TNoticeRecorder* r = Listen(root);
  // The target index counts in the list as it is after the removal. Taking A from A, B, C leaves
  // B, C, and inserting at 2 puts A at the end.
  root->Move(0, 2);
  EXPECT_EQ(Names(root), (std::vector<std::string>{"B", "C", "A"}));
  // The insertion half brings its own start and end, so batches nest: two starts, then two ends. A
  // listener has to count them, since the first ntBatchEnd doesn't close the outer batch.
  EXPECT_EQ(r->notices, (std::vector<TNotice>{{root, false, ntBatchStart, -1, nullptr},
                                              {root, false, ntRemoving, 0, a},
                                              {root, false, ntBatchStart, -1, nullptr},
                                              {root, false, ntAdded, 2, a},
                                              {root, false, ntBatchEnd, -1, nullptr},
                                              {root, false, ntBatchEnd, -1, nullptr}}));
}

// ---------------------------------------------------------------------------
// Notices of the property writers

// An image list of the size, with one image.
TCustomImageList* MakeList(TComponent* Owner, int Size) {
  // The list belongs to Owner. The tests pass the fixture's owner, so they need not free the list
  // themselves.
  auto* list = Create<TImageList>(Owner);
  list->SetSize(Size, Size);
  return list;
}

// The bitmap takes its size from the list at the time of the call, so the image added has the
// dimensions the list expects, for example 16 by 16 for list16.
void AddImage(TCustomImageList* List) {
  auto bmp = MakeOwned<TBitmap>();
  bmp->SetSize(List->Width(), List->Height());
  List->AddMasked(bmp.get(), clNone);
}

// Each case runs on a fresh parent and item and expects exactly one notice. A writer that sends
// its notice twice, or sends a second kind along with it, fails its case.
TEST_F(BarItemTreeTest, EachWriterSendsItsNotice) {
  struct Case {
    const char* what;
    // Prepares the item before recording starts (may be empty).
    std::function<void(TBarCustomItem*)> before;
    // The change need not touch the item: some cases alter an image list the item already uses and
    // expect the item to report it.
    std::function<void(TBarCustomItem*)> change;
    // The notice expected: at the parent, or at the item itself.
    bool atItself;
    TItemNotice kind;
  };
  // Two lists share a size and one differs, so swapping 16 for 24 asks for a new layout while 16
  // for 16 needs a repaint alone. The lists are shared by the cases, and the resize case leaves
  // other16 at 20 by 20, so a case that relies on it being 16 must stand before that one.
  TCustomImageList* list16 = MakeList(owner, 16);
  TCustomImageList* list24 = MakeList(owner, 24);
  TCustomImageList* other16 = MakeList(owner, 16);
  auto* target = Make("Target");
  // Going from image 3 to 5 swaps one picture for another and needs just a repaint. Going from -1
  // to 0 or from 2 to -1 gains or loses the picture, so the item's size may change and
  // ntRepaintResize is expected.
  const Case cases[] = {
      {"Caption", nullptr, [](TBarCustomItem* i) { i->SetCaption("Open"); }, false,
       ntRepaintResize},
      {"Enabled", nullptr, [](TBarCustomItem* i) { i->SetEnabled(false); }, false, ntRepaint},
      {"Checked", nullptr, [](TBarCustomItem* i) { i->SetChecked(true); }, false, ntRepaint},
      {"Visible", nullptr, [](TBarCustomItem* i) { i->SetVisible(false); }, false, ntRepaintResize},
      {"DisplayMode", nullptr, [](TBarCustomItem* i) { i->SetDisplayMode(nbdmTextOnly); }, false,
       ntRepaintResize},
      {"ImageIndex 3 -> 5", [](TBarCustomItem* i) { i->SetImageIndex(3); },
       [](TBarCustomItem* i) { i->SetImageIndex(5); }, false, ntRepaint},
      {"ImageIndex -1 -> 0", nullptr, [](TBarCustomItem* i) { i->SetImageIndex(0); }, false,
       ntRepaintResize},
      {"ImageIndex 2 -> -1", [](TBarCustomItem* i) { i->SetImageIndex(2); },
       [](TBarCustomItem* i) { i->SetImageIndex(-1); }, false, ntRepaintResize},
      {"rename", nullptr, [](TBarCustomItem* i) { i->SetName("Renamed"); }, false, ntRenamed},
      {"LinkSubitems", nullptr, [&](TBarCustomItem* i) { i->SetLinkSubitems(target); }, true,
       ntLinkChanged},
      {"Images nil -> list", nullptr, [&](TBarCustomItem* i) { i->SetImages(list16); }, false,
       ntRepaintResize},
      {"Images -> list of another size", [&](TBarCustomItem* i) { i->SetImages(list16); },
       [&](TBarCustomItem* i) { i->SetImages(list24); }, false, ntRepaintResize},
      {"Images -> list of the same size", [&](TBarCustomItem* i) { i->SetImages(list16); },
       [&](TBarCustomItem* i) { i->SetImages(other16); }, false, ntRepaint},
      {"Images -> nil", [&](TBarCustomItem* i) { i->SetImages(list16); },
       [](TBarCustomItem* i) { i->SetImages(nullptr); }, false, ntRepaintResize},
      {"the list gains an image", [&](TBarCustomItem* i) { i->SetImages(list16); },
       [&](TBarCustomItem*) { AddImage(list16); }, false, ntRepaint},
      {"the list is resized", [&](TBarCustomItem* i) { i->SetImages(other16); },
       [&](TBarCustomItem*) { other16->SetSize(20, 20); }, false, ntRepaintResize},
      {"SubMenuImages", nullptr, [&](TBarCustomItem* i) { i->SetSubMenuImages(list24); }, true,
       ntImagesChanged},
      {"SubMenuImages' list changes", [&](TBarCustomItem* i) { i->SetSubMenuImages(list24); },
       [&](TBarCustomItem*) { AddImage(list24); }, true, ntImagesChanged},
  };
  int n = 0;
  for (const Case& c : cases) {
    // n is read here and advanced on the next line, so the parent and item of a case share a
    // number: P0 with I0, P1 with I1.
    auto* parent = Make<TBarSubmenuItem>("P" + std::to_string(n));
    auto* item = Make<TBarSubmenuItem>("I" + std::to_string(n++), parent);
    if (c.before) c.before(item);
    // Recording begins after the preparation, otherwise the notices of the preparing writer would
    // be counted as well.
    TNoticeRecorder* atParent = Listen(parent);
    TNoticeRecorder* atItem = Listen(item);
    c.change(item);
    // A notice at the parent names the item that changed. One at the item itself has the item as
    // Ancestor and a null Item.
    const std::vector<TNotice> expected{c.atItself ? TNotice{item, false, c.kind, -1, nullptr}
                                                   : TNotice{parent, false, c.kind, -1, item}};
    EXPECT_EQ(c.atItself ? atItem->notices : atParent->notices, expected) << c.what;
    // The other side must stay silent: a change reported at the parent isn't repeated to the
    // item's own listeners, and the reverse.
    EXPECT_TRUE((c.atItself ? atParent : atItem)->notices.empty()) << c.what;
  }
}

TEST_F(BarItemTreeTest, WritersOfTheKindsSendTheirNotices) {
  auto* root = Make<TBarRootItem>("Root");
  auto* sub = Make<TBarSubmenuItem>("Sub", root);
  auto* sep = Make<TBarSeparatorItem>("Sep", root);
  auto* ctl = Make<TBarControlItem>("Ctl", root);
  auto* control = Create<TControl>(owner);
  // One recorder on the root hears all three children, so the expected list follows the order of
  // the three writer calls.
  TNoticeRecorder* r = Listen(root);
  sub->SetDropdownCombo(true);
  sep->SetBlank(true);
  ctl->SetControl(control);
  EXPECT_TRUE(sub->ItemTraits().Contains(itComboLike));
  EXPECT_EQ(r->notices, (std::vector<TNotice>{{root, false, ntRepaintResize, -1, sub},
                                              {root, false, ntRepaint, -1, sep},
                                              {root, false, ntRepaintResize, -1, ctl}}));
}

// Two groups are mixed here. Caption, Enabled, ImageIndex and Visible are set to the value they
// already have. AutoCheck, HelpContext, Hint, ShortCut and GroupIndex are given values to store,
// and storing them is not announced.
TEST_F(BarItemTreeTest, WritersOfAnUnchangedValueOrOfStoredOnlyValuesSendNothing) {
  auto* root = Make<TBarRootItem>("Root");
  auto* item = Make("Item", root);
  item->SetCaption("Same");
  TNoticeRecorder* r = Listen(root);
  TNoticeRecorder* self = Listen(item);
  item->SetCaption("Same");
  item->SetEnabled(true);
  item->SetImageIndex(-1);
  item->SetVisible(true);
  item->SetAutoCheck(true);
  item->SetHelpContext(7);
  item->SetHint("Short|Long");
  item->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
  item->SetGroupIndex(4);
  item->SetLinkSubitems(item);  // the item itself counts as nil
  EXPECT_TRUE(r->notices.empty());
  EXPECT_TRUE(self->notices.empty());
  EXPECT_EQ(item->LinkSubitems(), nullptr);
}

// Caption changes and Change are reported through the parent. With none there is no receiver, and
// the item's own listeners are no substitute.
TEST_F(BarItemTreeTest, ANoticeWithoutAParentGoesNowhere) {
  auto* item = Make("Item");
  TNoticeRecorder* self = Listen(item);
  item->SetCaption("x");
  item->Change(true);
  EXPECT_TRUE(self->notices.empty());
}

// ---------------------------------------------------------------------------
// Relays

TEST_F(BarItemTreeTest, AnInlineGroupRelaysToItsParentAsTheAncestor) {
  // The child's notice reaches Group as a direct one and Root as a relayed one. In both, Ancestor
  // is Group and Item is Child, so a listener on Root tells them apart by the Relayed flag.
  auto* root = Make<TBarRootItem>("Root");
  auto* group = Make<TInlineGroupItem>("Group", root);
  auto* child = Make("Child", group);
  TNoticeRecorder* atRoot = Listen(root);
  TNoticeRecorder* atGroup = Listen(group);
  child->SetCaption("Open");
  EXPECT_EQ(atGroup->notices, (std::vector<TNotice>{{group, false, ntRepaintResize, -1, child}}));
  EXPECT_EQ(atRoot->notices, (std::vector<TNotice>{{group, true, ntRepaintResize, -1, child}}));
}

// The tree has the shape of the previous test, but the middle item is a plain submenu, so the
// notice stops there.
TEST_F(BarItemTreeTest, AGroupThatIsNotInlineKeepsItsNotices) {
  auto* root = Make<TBarRootItem>("Root");
  auto* group = Make<TBarSubmenuItem>("Group", root);
  auto* child = Make("Child", group);
  TNoticeRecorder* atRoot = Listen(root);
  child->SetCaption("Open");
  EXPECT_TRUE(atRoot->notices.empty());
}

// Shared stands outside Root's tree and is tied to it only through Link. The child's notice is
// direct at Shared, then goes by way of Link to Root. There Ancestor is Link, the item Root really
// holds, and not Shared.
TEST_F(BarItemTreeTest, ALinkParentThatIsAnInlineGroupRelaysToItsParent) {
  auto* root = Make<TBarRootItem>("Root");
  auto* link = Make<TInlineGroupItem>("Link", root);
  auto* shared = Make<TBarSubmenuItem>("Shared");
  auto* child = Make("Child", shared);
  link->SetLinkSubitems(shared);
  ASSERT_EQ(shared->LinkParentCount(), 1);
  TNoticeRecorder* atRoot = Listen(root);
  TNoticeRecorder* atShared = Listen(shared);
  child->SetEnabled(false);
  EXPECT_EQ(atShared->notices, (std::vector<TNotice>{{shared, false, ntRepaint, -1, child}}));
  EXPECT_EQ(atRoot->notices, (std::vector<TNotice>{{link, true, ntRepaint, -1, child}}));
}

TEST_F(BarItemTreeTest, RelaysGoUpFirstThenTheItemsOwnListenersHear) {
  auto* root = Make<TBarRootItem>("Root");
  auto* group = Make<TInlineGroupItem>("Group", root);
  std::vector<std::string> order;
  TNoticeRecorder* atRoot = Listen(root);
  TNoticeRecorder* atGroup = Listen(group);
  atRoot->onNotice = [&](const TNotice&) { order.push_back("root"); };
  atGroup->onNotice = [&](const TNotice&) { order.push_back("group"); };
  // Notify is called on the group itself, so one call serves both its parent and its own
  // listeners, and the log shows which came first.
  group->Notify(ntRepaint, -1, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"root", "group"}));
}

// The relay has a depth limit. G11 is an inline group too and would pass the notice on to its
// parent, so the silence at G12 comes from the limit and not from the kind of an item.
TEST_F(BarItemTreeTest, AChainOfTwelveInlineGroupsTellsElevenLevelsUp) {
  // Groups[0] is the innermost; Groups[12] holds the chain and is no group.
  std::vector<TBarCustomItem*> groups;
  for (int i = 0; i < 12; ++i) groups.push_back(Make<TInlineGroupItem>("G" + std::to_string(i)));
  groups.push_back(Make<TBarSubmenuItem>("G12"));
  // The chain is built from the inside out: G0 goes into G1, G1 into G2, and at last G11 into G12.
  for (int i = 0; i < 12; ++i) groups[i + 1]->Add(groups[i]);
  std::vector<TNoticeRecorder*> heard;
  for (TBarCustomItem* g : groups) heard.push_back(Listen(g));
  groups[0]->Notify(ntRepaint, -1, nullptr);
  // At each level the Ancestor stays G0, the group where the notice began. It is not replaced by
  // the group just below the listener.
  for (int i = 1; i <= 11; ++i)
    EXPECT_EQ(heard[i]->notices, (std::vector<TNotice>{{groups[0], true, ntRepaint, -1, nullptr}}))
        << "level " << i;
  EXPECT_TRUE(heard[12]->notices.empty());
}

// Listeners that change the registrations while they are called.
class TSelfDetaching : public TObject {
  // Logs its name when called and can then detach a listener, itself or another, from within the
  // walk. The tests read the log to see who was reached and in what order.
  KL_CLASS(TSelfDetaching, TObject)
 public:
  TSelfDetaching(const std::string& Name, std::vector<std::string>& Log) : name(Name), log(Log) {}
  void Heard(TBarCustomItem*, bool, TItemNotice, int, TBarCustomItem*) {
    log.push_back(name);
    // The name is logged before the detach, so a listener that removes itself still shows up in
    // that walk. item must be set before detach is, as it is used without a check.
    if (detach) item->DetachObserver(detach->Handler());
  }
  // A new event is built at each call, so detaching relies on events with the same object and
  // method being equal.
  TBarItemNotifyEvent Handler() { return TBarItemNotifyEvent(this, &TSelfDetaching::Heard); }
  std::string name;
  // Held by reference: the log must outlive the listener. The test declares it before them for
  // that reason.
  std::vector<std::string>& log;
  TBarCustomItem* item = nullptr;
  TSelfDetaching* detach = nullptr;
};

TEST_F(BarItemTreeTest, ListenersThatDetachDuringTheWalkDoNotStopTheOthers) {
  struct Case {
    const char* what;
    int detacher;  // which of A, B, C detaches
    int detached;  // whom
    // The names called in the walk during which the detach happens, and in the next walk.
    std::vector<std::string> first, second;
  };
  // When B detaches A, the list shrinks to B, C while B is being called, so C moves from place 2
  // to place 1. A walk that simply stepped on to place 2 would miss C. When A detaches C, which is
  // still waiting, C must not be called even in the current walk.
  const Case cases[] = {
      {"the first detaches itself", 0, 0, {"A", "B", "C"}, {"B", "C"}},
      {"the middle one detaches itself", 1, 1, {"A", "B", "C"}, {"A", "C"}},
      {"the last one detaches itself", 2, 2, {"A", "B", "C"}, {"A", "B"}},
      {"the second detaches the first", 1, 0, {"A", "B", "C"}, {"B", "C"}},
      {"the first detaches the last", 0, 2, {"A", "B"}, {"A", "B"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto* item = Make("Item" + std::to_string(n++));
    std::vector<std::string> log;
    Owned<TSelfDetaching> a(Create<TSelfDetaching>("A", log));
    Owned<TSelfDetaching> b(Create<TSelfDetaching>("B", log));
    Owned<TSelfDetaching> cc(Create<TSelfDetaching>("C", log));
    TSelfDetaching* all[] = {a.get(), b.get(), cc.get()};
    for (TSelfDetaching* l : all) {
      l->item = item;
      item->AttachObserver(l->Handler());
    }
    all[c.detacher]->detach = all[c.detached];
    item->Notify(ntRepaint, -1, nullptr);
    EXPECT_EQ(log, c.first) << c.what;
    // With no target left the second walk changes nothing, and its log shows the registrations the
    // first walk left behind.
    all[c.detacher]->detach = nullptr;
    log.clear();
    item->Notify(ntRepaint, -1, nullptr);
    EXPECT_EQ(log, c.second) << c.what;
    // The listeners are freed at the end of this pass while the item lives on until TearDown, so
    // none may stay registered. Detaching the one already gone is harmless, and the count must
    // come to 0.
    for (TSelfDetaching* l : all) item->DetachObserver(l->Handler());
    EXPECT_EQ(item->ObserverCount(), 0) << c.what;
  }
}

TEST_F(BarItemTreeTest, AListenerRegisteredTwiceNeedsTwoDetaches) {
  auto* item = Make("Item");
  auto* r = Create<TNoticeRecorder>();
  // Being in recorders hands the object to TearDown, which frees it after the items.
  recorders.push_back(r);
  item->AttachObserver(r->Handler());
  item->AttachObserver(r->Handler());
  // The count is of distinct listeners, not of attach calls, so it stays at 1 after the second
  // attach.
  EXPECT_EQ(item->ObserverCount(), 1);

  item->Notify(ntRepaint, -1, nullptr);
  EXPECT_EQ(r->notices.size(), 1u);  // one record, called once
  item->DetachObserver(r->Handler());
  item->Notify(ntRepaint, -1, nullptr);
  // The first detach takes back one of the two attaches, so this Notify is still heard. After the
  // second detach the number stays at 2.
  EXPECT_EQ(r->notices.size(), 2u);
  item->DetachObserver(r->Handler());
  item->Notify(ntRepaint, -1, nullptr);
  EXPECT_EQ(r->notices.size(), 2u);
  EXPECT_EQ(item->ObserverCount(), 0);
  item->DetachObserver(r->Handler());  // never registered now: ignored
  EXPECT_EQ(item->ObserverCount(), 0);
}

}  // namespace

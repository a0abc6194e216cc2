// What items do: radio groups, inherited display options, clicks, shortcuts,
// the queued click, destruction and the streaming hooks.
#include <string>

#include "ActnList.h"
#include "BarItemFixture.h"
#include "BarItemKinds.h"
#include "ClassRegistry.h"
#include "Filer.h"
#include "StdCtrls.h"
#include "TypInfo.h"

namespace {

using BarItemBehaviourTest = BarItemTest;

// ---------------------------------------------------------------------------
// Radio groups

TEST_F(BarItemBehaviourTest, CheckingAnItemUnchecksItsSiblingsOfTheSameNonzeroGroup) {
  struct Case {
    const char* what;
    int group;
    // Which of the others stay checked: siblings in group 3, 3, 4, 0 and a
    // cousin in group 3 under the fifth sibling.
    std::vector<bool> stayChecked;
  };
  const Case cases[] = {
      {"group 0 unchecks nothing", 0, {true, true, true, true, true}},
      {"group 3 unchecks the siblings of group 3 only", 3, {false, false, true, true, true}},
      {"group 4 unchecks the sibling of group 4", 4, {true, true, false, true, true}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The items of earlier cases are still alive, so the number keeps the names apart.
    const std::string k = std::to_string(n++);
    auto* parent = Make<TBarSubmenuItem>("P" + k);
    auto* item = Make("I" + k, parent);
    item->SetGroupIndex(c.group);
    // Checked before they join, so that two of a group can be checked.
    std::vector<TBarCustomItem*> others;
    auto* holder = Make<TBarSubmenuItem>("H" + k, parent);
    // The fifth item finds the vector at size 5 and goes under holder. It shares group 3 with two
    // others but has another parent, which shows that a group ends at its parent.
    for (int g : {3, 3, 4, 0, 3}) {
      others.push_back(Make("S" + k + std::to_string(others.size())));
      others.back()->SetGroupIndex(g);
      others.back()->SetChecked(true);
      (others.size() < 5 ? static_cast<TBarCustomItem*>(parent) : holder)->Add(others.back());
    }

    // The item is checked last, with everything else in place, so any lost check is due to this
    // call. For group 3 the first two others lose theirs.
    item->SetChecked(true);
    EXPECT_TRUE(item->Checked()) << c.what;
    for (std::size_t i = 0; i < others.size(); ++i)
      EXPECT_EQ(others[i]->Checked(), c.stayChecked[i]) << c.what << ", other " << i;
  }
}

TEST_F(BarItemBehaviourTest, SettingTheGroupOfACheckedItemUnchecksTheSiblingsSharingIt) {
  auto* parent = Make<TBarSubmenuItem>("P");
  auto* item = Make("Item", parent);
  auto* same = Make("Same", parent);
  auto* other = Make("Other", parent);
  same->SetGroupIndex(5);
  other->SetGroupIndex(6);
  same->SetChecked(true);
  other->SetChecked(true);

  item->SetGroupIndex(5);  // unchecked: nothing else changes
  EXPECT_TRUE(same->Checked());
  // Back to group 0, so that the item can be checked without touching its siblings. The item and
  // its sibling are then both checked when the item joins group 5 below.
  item->SetGroupIndex(0);
  item->SetChecked(true);
  EXPECT_TRUE(same->Checked());
  // Attached just before the step under test, so that the notices of the setup are left out.
  TNoticeRecorder* r = Listen(parent);
  item->SetGroupIndex(5);
  EXPECT_FALSE(same->Checked());
  EXPECT_TRUE(other->Checked());
  EXPECT_TRUE(item->Checked());
  // Only the sibling's own change is told; the group index sends nothing.
  EXPECT_EQ(r->notices, (std::vector<TNotice>{{parent, false, ntRepaint, -1, same}}));
}

// ---------------------------------------------------------------------------
// Display options

TEST_F(BarItemBehaviourTest, EffectiveOptionsFollowTheParentExceptDefault) {
  auto* root = Make<TBarRootItem>("Root");
  auto* sub = Make<TBarSubmenuItem>("Sub", root);
  auto* own = Make("Own", sub);
  auto* masked = Make("Masked", sub);
  auto* later = Make("Later");
  // An item that does not inherit has just its own options, here none, whatever its parents set.
  own->SetInheritOptions(false);
  // The mask takes away inherited options and the item's own are added after it. From the parent's
  // hint, style and size the mask removes the hint, and the item adds same width, which leaves
  // style, size and same width.
  masked->SetMaskOptions({kboShowHint});
  masked->SetOptions({kboSameWidth});

  root->SetOptions({kboDefault, kboShowHint, kboToolbarStyle, kboToolbarSize});
  EXPECT_EQ(root->EffectiveOptions(),
            (TBarItemOptions{kboDefault, kboShowHint, kboToolbarStyle, kboToolbarSize}));
  // kboDefault belongs to the item it was set on, so it drops out on the way from the root to the
  // submenu.
  EXPECT_EQ(sub->EffectiveOptions(),
            (TBarItemOptions{kboShowHint, kboToolbarStyle, kboToolbarSize}));
  EXPECT_EQ(own->EffectiveOptions(), TBarItemOptions());
  EXPECT_EQ(masked->EffectiveOptions(),
            (TBarItemOptions{kboToolbarStyle, kboToolbarSize, kboSameWidth}));
  sub->Add(later);  // an inserted item takes the options at once
  EXPECT_EQ(later->EffectiveOptions(), sub->EffectiveOptions());
  own->SetInheritOptions(true);
  EXPECT_EQ(own->EffectiveOptions(), sub->EffectiveOptions());
}

TEST_F(BarItemBehaviourTest, ToolbarSizeWithoutToolbarStyleIsDropped) {
  auto* root = Make<TBarRootItem>("Root");
  auto* item = Make("Item", root);
  // The size option needs the style option next to it. Set without it, it is already gone from
  // Options().
  item->SetOptions({kboToolbarSize, kboShowHint});
  EXPECT_EQ(item->Options(), (TBarItemOptions{kboShowHint}));
  root->SetOptions({kboToolbarStyle, kboToolbarSize});
  // The root passes on style and size. The mask removes the style, the size then stands alone and
  // is dropped too, and the item's own hint option is left.
  item->SetMaskOptions({kboToolbarStyle});
  EXPECT_EQ(item->EffectiveOptions(), (TBarItemOptions{kboShowHint}));
}

TEST_F(BarItemBehaviourTest, OnlyOptionsThatChangeTheLookAreTold) {
  struct Case {
    const char* what;
    TBarItemOptions options;
    bool told;
  };
  const Case cases[] = {
      {"ShowHint", {kboShowHint}, false},
      {"LongHintInMenuOnly", {kboLongHintInMenuOnly}, false},
      {"Default", {kboDefault}, true},
      {"DropdownArrow", {kboDropdownArrow}, true},
      {"ImageAboveCaption", {kboImageAboveCaption}, true},
      {"NoRotation", {kboNoRotation}, true},
      {"SameWidth", {kboSameWidth}, true},
      {"ToolbarStyle", {kboToolbarStyle}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(n++);
    auto* root = Make<TBarRootItem>("Root" + k);
    auto* sub = Make<TBarSubmenuItem>("Sub" + k, root);
    auto* leaf = Make("Leaf" + k, sub);
    TNoticeRecorder* atRoot = Listen(root);
    TNoticeRecorder* atSub = Listen(sub);
    // Set after both recorders are attached: the root hears of the submenu's own change, the
    // submenu of what its inheriting leaf makes of it.
    sub->SetOptions(c.options);
    // The inheriting child is recomputed either way.
    EXPECT_EQ(leaf->EffectiveOptions(), c.options - kboDefault) << c.what;
    std::vector<TNotice> atRootExpected, atSubExpected;
    if (c.told) {
      atRootExpected = {{root, false, ntRepaintResize, -1, sub}};
      // kboDefault is not inherited, so the leaf's effective options stay the same and the submenu
      // gets no notice for it. The root is still told, as the submenu itself looks different.
      if (c.options != TBarItemOptions{kboDefault})
        atSubExpected = {{sub, false, ntRepaintResize, -1, leaf}};
    }
    EXPECT_EQ(atRoot->notices, atRootExpected) << c.what;
    EXPECT_EQ(atSub->notices, atSubExpected) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Clicks

class TClickLog : public TObject {
  KL_CLASS(TClickLog, TObject)
 public:
  void ItemClick(TObject* Sender) { log.push_back("click:" + Who(Sender)); }
  void Execute(TObject* Sender) { log.push_back("execute:" + Who(Sender)); }
  // The entry names the sender that was passed in, which for a linked submenu is not the item that
  // owns the handler.
  void Popup(TBarCustomItem* Sender, bool FromLink) {
    log.push_back("popup:" + Who(Sender) + (FromLink ? ":link" : ""));
  }
  // Logs before it throws, so the entry proves that the handler was reached.
  void FailingPopup(TBarCustomItem* Sender, bool FromLink) {
    Popup(Sender, FromLink);
    throw Exception("popup failed");
  }
  // The name is logged first, because Sender no longer exists after Free. The code that fired the
  // event must not touch it afterwards either.
  void FreeingPopup(TBarCustomItem* Sender, bool FromLink) {
    Popup(Sender, FromLink);
    Sender->Free();
  }
  void FailingClick(TObject* Sender) {
    ItemClick(Sender);
    throw Exception("click failed");
  }
  void Collect(TComponent* Child) { log.push_back(Who(Child)); }
  // Takes the name while the sender is alive; a sender that is no component becomes "?".
  static std::string Who(TObject* Sender) {
    auto* c = dynamic_cast<TComponent*>(Sender);
    return c ? c->Name() : "?";
  }
  std::vector<std::string> log;
};

TEST_F(BarItemBehaviourTest, ClickRunsTheHandlerOrTheActionByPrecedence) {
  enum TClickSetup { csNone, csOwn, csActionsOwn };
  struct Case {
    const char* what;
    bool enabled;
    bool withAction;
    TClickSetup onClick;
    std::vector<std::string> expected;
  };
  // The action's handler says who ran it: "Act" when the action executed
  // it, the item's name when it was called as the item's own handler.
  const Case cases[] = {
      {"disabled", false, true, csOwn, {}},
      {"no handler, no action", true, false, csNone, {}},
      {"a handler of its own", true, false, csOwn, {"click:Item"}},
      {"a handler other than the action's", true, true, csOwn, {"click:Item"}},
      {"only an action", true, true, csNone, {"execute:Act"}},
      {"the action's handler as OnClick", true, true, csActionsOwn, {"execute:Act"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(n++);
    Owned<TClickLog> log(Create<TClickLog>());
    auto* item = Make("Item");
    auto* action = Create<TAction>(owner);
    action->SetName("Act");
    action->SetOnExecute(TNotifyEvent(log.get(), &TClickLog::Execute));
    // Linking copies the action's handler into OnClick and its enabled state into the item.
    // OnClick and Enabled are therefore set afterwards, or linking would overwrite the case's
    // values.
    if (c.withAction) item->SetAction(action);
    // For csNone the copied handler is cleared again. With an action this leaves just the action
    // to run, which logs "execute:Act".
    item->OnClick = c.onClick == csOwn          ? TNotifyEvent(log.get(), &TClickLog::ItemClick)
                    : c.onClick == csActionsOwn ? action->OnExecute()
                                                : TNotifyEvent();
    item->SetEnabled(c.enabled);
    item->Click();
    EXPECT_EQ(log->log, c.expected) << c.what;
    // Every round uses the same names, so both components go before the next one creates them
    // again.
    item->Free();
    action->Free();
  }
}

TEST_F(BarItemBehaviourTest, AutoCheckTogglesCheckedThroughTheWriterBeforeTheHandler) {
  auto* parent = Make<TBarSubmenuItem>("P");
  auto* item = Make("Item", parent);
  auto* sibling = Make("Sibling", parent);
  item->SetAutoCheck(true);
  item->SetGroupIndex(2);
  sibling->SetGroupIndex(2);
  sibling->SetChecked(true);
  bool checkedInHandler = false;
  Owned<TClickLog> log(Create<TClickLog>());
  item->OnClick = TNotifyEvent(log.get(), &TClickLog::ItemClick);
  TNoticeRecorder* r = Listen(parent);
  // This runs when the parent is notified, not in OnClick. After the click the flag holds what the
  // last notice saw, so Checked must have had its new value by then.
  r->onNotice = [&](const TNotice&) { checkedInHandler = item->Checked(); };

  item->Click();
  EXPECT_TRUE(item->Checked());
  EXPECT_FALSE(sibling->Checked());
  EXPECT_TRUE(checkedInHandler);
  EXPECT_EQ(log->log, (std::vector<std::string>{"click:Item"}));
  // A second click takes the check off again: being in a group does not hold an auto-check item
  // down.
  item->Click();
  EXPECT_FALSE(item->Checked());
  item->SetEnabled(false);
  // A disabled item ignores the click altogether, so there is no toggle either.
  item->Click();
  EXPECT_FALSE(item->Checked());
}

TEST_F(BarItemBehaviourTest, DoPopupFiresOnPopupThenClicksUnlessASplitButton) {
  Owned<TClickLog> log(Create<TClickLog>());
  auto* sub = Make<TBarSubmenuItem>("Sub");
  auto* other = Make<TBarSubmenuItem>("Other");
  sub->OnPopup = TBarPopupEvent(log.get(), &TClickLog::Popup);
  sub->OnClick = TNotifyEvent(log.get(), &TClickLog::ItemClick);
  // The handler gets the item passed in, hence "popup:Other:link", while the click that follows is
  // the submenu's own, "click:Sub".
  sub->DoPopup(other, true);
  sub->SetDropdownCombo(true);
  // As a split button the submenu is opened without being clicked, so the log gains "popup:Sub"
  // and no second click.
  sub->DoPopup(sub, false);
  EXPECT_EQ(log->log, (std::vector<std::string>{"popup:Other:link", "click:Sub", "popup:Sub"}));
}

// ---------------------------------------------------------------------------
// Shortcuts

class BarShortCutTest : public BarItemTest {
 protected:
  void SetUp() override {
    BarItemTest::SetUp();
    log = Create<TClickLog>();
    root = Make<TBarRootItem>("Root");
  }
  void TearDown() override {
    // The log outlives the base teardown, because the items' events point at it.
    BarItemTest::TearDown();
    FreeAndNil(log);
  }
  // An item that logs its popups and clicks.
  template <class T>
  T* Logged(const AnsiString& Name, TBarCustomItem* Parent) {
    T* item = Make<T>(Name, Parent);
    // Both events write to one log, so a test can check the order of popups and clicks as well as
    // their number.
    item->OnClick = TNotifyEvent(log, &TClickLog::ItemClick);
    item->OnPopup = TBarPopupEvent(log, &TClickLog::Popup);
    return item;
  }
  // Offers Ctrl+Key to the root as a key-down message.
  bool Press(WORD Key, bool Ctrl = true) {
    // The message carries just the key code. Whether Ctrl is down is read from the keyboard state,
    // which has to be set before the message is offered.
    SetKeyDown(VK_CONTROL, Ctrl);
    TWMKey msg;
    msg.Msg = WM_KEYDOWN;
    msg.WParam = Key;
    msg.LParam = 1;
    // The result is kept in a variable so that Ctrl can be released before returning. Otherwise it
    // would still count as down in the next press.
    bool result = root->IsShortCut(msg);
    SetKeyDown(VK_CONTROL, false);
    return result;
  }
  static TShortCut CtrlKey(WORD Key) { return ShortCut(Key, TShiftState{ssCtrl}); }

  TClickLog* log = nullptr;
  TBarRootItem* root = nullptr;
};

TEST_F(BarShortCutTest, AShortCutFourSubmenusDeepOpensEachSubmenuOutermostFirst) {
  TBarCustomItem* parent = root;
  for (const char* name : {"S1", "S2", "S3", "S4"}) {
    Make("Before" + AnsiString(name), parent);  // siblings are passed over
    parent = Logged<TBarSubmenuItem>(name, parent);
  }
  auto* item = Logged<TBarItem>("Item", parent);
  item->SetShortCut(CtrlKey('K'));

  // Every submenu on the way is opened with popup and click before the next one is entered, and
  // the item's own click comes last.
  EXPECT_TRUE(Press('K'));
  EXPECT_EQ(log->log,
            (std::vector<std::string>{"popup:S1", "click:S1", "popup:S2", "click:S2", "popup:S3",
                                      "click:S3", "popup:S4", "click:S4", "click:Item"}));
  log->log.clear();
  EXPECT_FALSE(Press('K', false));  // K without Ctrl is another shortcut
  EXPECT_FALSE(Press('J'));
  EXPECT_TRUE(log->log.empty());
}

TEST_F(BarShortCutTest, ALinkedSubmenuFiresItsTargetsPopupFromTheLinkFirst) {
  // It has no parent, so the root can reach it and its item through the link alone.
  auto* shared = Logged<TBarSubmenuItem>("Shared", nullptr);
  auto* item = Logged<TBarItem>("Item", shared);
  item->SetShortCut(CtrlKey('K'));
  auto* link = Logged<TBarSubmenuItem>("Link", root);
  link->SetLinkSubitems(shared);
  link->SetDropdownCombo(true);  // a split button is opened, not clicked

  EXPECT_TRUE(Press('K'));
  // Shared opens first: its popup handler gets the link as sender, and since Shared is no split
  // button its click follows. Then the link fires its own popup, without a click because it is a
  // split button. The item runs last.
  EXPECT_EQ(log->log, (std::vector<std::string>{"popup:Link:link", "click:Shared", "popup:Link",
                                                "click:Item"}));
}

TEST_F(BarShortCutTest, ADisabledItemOrSubmenuRunsNothing) {
  struct Case {
    const char* what;
    bool subEnabled, itemEnabled, nested;
    std::vector<std::string> expected;
  };
  // All three rows return false. They differ in how far the walk gets: in the last one the submenu
  // has already been opened when the item turns out to be disabled.
  const Case cases[] = {
      {"a disabled item on the root", true, false, false, {}},
      {"an item below a disabled submenu", false, true, true, {}},
      // The submenu opens as it would by hand; the disabled command does not run.
      {"a disabled item in a submenu", true, false, true, {"popup:Sub", "click:Sub"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(n++);
    auto* sub = Logged<TBarSubmenuItem>("Sub", root);
    auto* item = Logged<TBarItem>("Item" + k, c.nested ? static_cast<TBarCustomItem*>(sub) : root);
    item->SetShortCut(CtrlKey('K'));
    sub->SetEnabled(c.subEnabled);
    item->SetEnabled(c.itemEnabled);
    // The log belongs to the fixture, so what the previous row wrote is removed first.
    log->log.clear();
    EXPECT_FALSE(Press('K')) << c.what;
    EXPECT_EQ(log->log, c.expected) << c.what;
    // The item goes before the submenu. When nested it is the submenu's child and would be freed
    // with it, and this pointer would then dangle.
    item->Free();
    sub->Free();
  }
}

TEST_F(BarShortCutTest, AFailingOnPopupGoesToTheApplicationAndTheWalkGoesOn) {
  auto* sub = Logged<TBarSubmenuItem>("Sub", root);
  sub->OnPopup = TBarPopupEvent(log, &TClickLog::FailingPopup);
  auto* item = Logged<TBarItem>("Item", sub);
  item->SetShortCut(CtrlKey('K'));
  EXPECT_TRUE(Press('K'));
  // The exception leaves the submenu's popup step before its click, so "click:Sub" is missing. The
  // walk still goes on to the item.
  EXPECT_EQ(log->log, (std::vector<std::string>{"popup:Sub", "click:Item"}));
  EXPECT_EQ(errors.messages, (std::vector<AnsiString>{"popup failed"}));
}

TEST_F(BarShortCutTest, AFailingCommandGoesToTheApplicationAndCountsAsRun) {
  auto* item = Make<TBarItem>("Item", root);
  item->SetShortCut(CtrlKey('K'));
  item->OnClick = TNotifyEvent(log, &TClickLog::FailingClick);
  // The exception does not come out of the key handling. It is reported to the application, and
  // the key counts as used.
  EXPECT_TRUE(Press('K'));
  EXPECT_EQ(log->log, (std::vector<std::string>{"click:Item"}));
  EXPECT_EQ(errors.messages, (std::vector<AnsiString>{"click failed"}));
}

TEST_F(BarShortCutTest, ASubmenuFreedByItsOwnPopupEventEndsTheSearch) {
  auto* sub = Logged<TBarSubmenuItem>("Sub", root);
  // Freeing the submenu also frees the item below it, the target of the search. After each event
  // the walk has to find out whether the submenu still exists before it goes on.
  sub->OnPopup = TBarPopupEvent(log, &TClickLog::FreeingPopup);
  auto* item = Logged<TBarItem>("Item", sub);
  item->SetShortCut(CtrlKey('K'));
  EXPECT_FALSE(Press('K'));
  // No click follows the popup, as the submenu that would receive it is gone.
  EXPECT_EQ(log->log, (std::vector<std::string>{"popup:Sub"}));
  EXPECT_EQ(root->Count(), 0);
}

TEST_F(BarShortCutTest, ItemForShortCutNamesTheTopLevelChildOnTheWay) {
  auto* direct = Make("Direct", root);
  auto* sub = Make<TBarSubmenuItem>("Sub", root);
  auto* inner = Make<TBarSubmenuItem>("Inner", sub);
  auto* deep = Make("Deep", inner);
  direct->SetShortCut(CtrlKey('D'));
  deep->SetShortCut(CtrlKey('E'));
  TBarCustomItem* top = root;  // must be overwritten
  EXPECT_EQ(root->ItemForShortCut(CtrlKey('D'), top), direct);
  // A direct child has no submenu on the way, so the second result is null. A search that finds
  // nothing gives null as well, so the return value has to tell the two apart.
  EXPECT_EQ(top, nullptr);
  EXPECT_EQ(root->ItemForShortCut(CtrlKey('E'), top), deep);
  EXPECT_EQ(top, sub);
  // The second result is relative to the item that is asked: from the root the way to Deep starts
  // with Sub, from Sub it starts with Inner.
  EXPECT_EQ(sub->ItemForShortCut(CtrlKey('E'), top), deep);
  EXPECT_EQ(top, inner);
  EXPECT_EQ(root->ItemForShortCut(CtrlKey('F'), top), nullptr);
  EXPECT_EQ(top, nullptr);
}

TEST_F(BarShortCutTest, ACycleOfLinksEnds) {
  // Root > Outer -> Shared; Shared holds Loop -> Shared and the item.
  auto* shared = Logged<TBarSubmenuItem>("Shared", nullptr);
  auto* loop = Logged<TBarSubmenuItem>("Loop", shared);
  auto* item = Logged<TBarItem>("Item", shared);
  item->SetShortCut(CtrlKey('K'));
  loop->SetLinkSubitems(shared);
  auto* outer = Logged<TBarSubmenuItem>("Outer", root);
  outer->SetLinkSubitems(shared);

  TBarCustomItem* top = nullptr;
  // A key that nothing has forces the search through the whole tree, including Loop, which leads
  // back to Shared. It must come to an end without a match.
  EXPECT_EQ(root->ItemForShortCut(CtrlKey('Q'), top), nullptr);
  EXPECT_EQ(root->ItemForShortCut(CtrlKey('K'), top), item);
  EXPECT_EQ(top, outer);
  // The walk would open Loop inside Loop for ever: it stops and runs nothing.
  EXPECT_FALSE(Press('K'));
  // The search finds the item, but the walk that opens the submenus gives up before it gets there,
  // so the command must not run.
  EXPECT_EQ(std::count(log->log.begin(), log->log.end(), "click:Item"), 0);
  // How many popups happen before the walk stops is left open; the bound only proves that it does
  // stop.
  EXPECT_LT(log->log.size(), 20u);
}

TEST_F(BarShortCutTest, AKeyMessageWithoutAKeyRunsNothing) {
  auto* item = Logged<TBarItem>("Item", root);
  (void)item;  // no shortcut: 0
  // The item's missing shortcut and the empty key are both 0 and would compare equal, so 0 must
  // not count as a match.
  EXPECT_FALSE(Press(0, false));
  EXPECT_TRUE(log->log.empty());
}

TEST_F(BarItemBehaviourTest, ShortCutTextComesFromTheCaptionOrTheShortCut) {
  struct Case {
    const char* caption;
    TShortCut shortCut;
    const char* expected;
  };
  // Text after the caption's first tab goes before the shortcut: "Open\tCtrl+O" gives "Ctrl+O"
  // even with F2 set. Just the first tab splits, so "A\tB\tC" gives "B\tC". Without a tab the
  // shortcut is put into words, and 0 gives an empty text.
  const Case cases[] = {
      {"Open\tCtrl+O", 0, "Ctrl+O"}, {"Open\tCtrl+O", VK_F2, "Ctrl+O"},
      {"Save", VK_F2, "F2"},         {"Save", 0, ""},
      {"A\tB\tC", 0, "B\tC"},
  };
  auto* item = Make("Item");
  for (const Case& c : cases) {
    item->SetCaption(c.caption);
    item->SetShortCut(c.shortCut);
    EXPECT_EQ(item->GetShortCutText(), c.expected) << c.caption;
  }
}

// ---------------------------------------------------------------------------
// The queued click and destruction

TEST_F(BarItemBehaviourTest, AQueuedClickRunsLaterAndNotAtAllOnceTheItemIsGone) {
  Owned<TClickLog> log(Create<TClickLog>());
  auto* kept = Make("Kept");
  auto* gone = Make("Gone");
  kept->OnClick = TNotifyEvent(log.get(), &TClickLog::ItemClick);
  gone->OnClick = TNotifyEvent(log.get(), &TClickLog::ItemClick);
  // The click on the item that is about to go is queued first, so Pump has to get past it to reach
  // the other one.
  PostItemClick(gone);
  PostItemClick(kept);
  EXPECT_TRUE(log->log.empty());
  // Freed between posting and pumping, while its click is still in the queue. That click must be
  // dropped without touching the item.
  gone->Free();
  Pump();
  EXPECT_EQ(log->log, (std::vector<std::string>{"click:Kept"}));
}

TEST_F(BarItemBehaviourTest, DestroyingAnItemFreesItsChildrenLastFirstThenLeavesItsParent) {
  auto* root = Make<TBarRootItem>("Root");
  auto* sub = Make<TBarSubmenuItem>("Sub", root);
  auto* a = Make("A", sub);
  auto* b = Make("B", sub);
  auto* c = Make<TBarSubmenuItem>("C", sub);
  auto* cc = Make("CC", c);
  // The tokens turn false when their item dies, which shows that the grandchild CC goes as well.
  TLiveToken aAlive(a), bAlive(b), cAlive(c), ccAlive(cc);
  TNoticeRecorder* atRoot = Listen(root);
  TNoticeRecorder* atSub = Listen(sub);
  sub->Free();
  EXPECT_FALSE(aAlive || bAlive || cAlive || ccAlive);
  // The indexes run 2, 1, 0: taking the last child each time leaves the positions of the others
  // unchanged. CC leaves C, where nobody listens, so it is not in this list.
  EXPECT_EQ(atSub->notices, (std::vector<TNotice>{{sub, false, ntRemoving, 2, c},
                                                  {sub, false, ntRemoving, 1, b},
                                                  {sub, false, ntRemoving, 0, a}}));
  // The root hears of the submenu alone, and not of the children that were freed with it.
  EXPECT_EQ(atRoot->notices, (std::vector<TNotice>{{root, false, ntRemoving, 0, sub}}));
  EXPECT_EQ(root->Count(), 0);
}

TEST_F(BarItemBehaviourTest, ItemsCountWhileTheyLive) {
  // Other objects may be alive already, so the test compares with this number and not with zero.
  const int before = LiveBarObjectCount();
  auto* a = Make("A");
  auto* b = Make<TBarSeparatorItem>("B");
  EXPECT_EQ(LiveBarObjectCount(), before + 2);
  a->Free();
  b->Free();
  EXPECT_EQ(LiveBarObjectCount(), before);
}

TEST_F(BarItemBehaviourTest, ReferencesToAFreedComponentAreCleared) {
  auto* item = Make<TBarSubmenuItem>("Item");
  auto* target = Make<TBarSubmenuItem>("Target");
  auto* linker = Make<TBarSubmenuItem>("Linker");
  // Unowned, so that only the free notifications tell the item.
  auto* images = Create<TImageList>(nullptr);
  auto* subImages = Create<TImageList>(nullptr);
  item->SetImages(images);
  item->SetSubMenuImages(subImages);
  item->SetLinkSubitems(target);
  // The item is at both ends of a link: it shows the target's items, and the linker shows its own.
  // Freeing either partner has to clear the item's side, LinkSubitems for the target and the count
  // of link parents for the linker.
  linker->SetLinkSubitems(item);
  ASSERT_EQ(item->LinkParentCount(), 1);
  images->Free();
  subImages->Free();
  target->Free();
  linker->Free();
  EXPECT_EQ(item->Images(), nullptr);
  EXPECT_EQ(item->SubMenuImages(), nullptr);
  EXPECT_EQ(item->LinkSubitems(), nullptr);
  EXPECT_EQ(item->LinkParentCount(), 0);
}

TEST_F(BarItemBehaviourTest, AControlItemFreesItsControlUnlessToldToKeepIt) {
  struct Case {
    const char* what;
    bool keep;
    bool ancestor;
    bool freed;
  };
  const Case cases[] = {
      {"plain", false, false, true},
      {"kept", true, false, false},
      {"from an ancestor form", false, true, false},
  };
  for (const Case& c : cases) {
    auto* control = Create<TControl>(nullptr);
    // The state is set on the control, not on the item; a control that comes from an ancestor form
    // is not the item's to free.
    if (c.ancestor) control->IncludeState(csAncestor);
    TLiveToken alive(control);
    auto* item = Create<TBarControlItem>(owner, control);
    EXPECT_EQ(item->Control(), control);
    EXPECT_FALSE(item->ItemTraits().Contains(itSelectable));
    EXPECT_TRUE(item->ItemTraits().Contains(itPassesClicks));
    item->SetKeepControl(c.keep);
    item->Free();
    // The item is gone by now, so the token tells whether it took the control along.
    EXPECT_EQ(!alive, c.freed) << c.what;
    // A control that was spared has no owner and has to be freed here.
    if (alive) control->Free();
  }
}

TEST_F(BarItemBehaviourTest, AControlItemForgetsAControlFreedFirst) {
  auto* root = Make<TBarRootItem>("Root");
  auto* control = Create<TControl>(nullptr);
  auto* item = Create<TBarControlItem>(owner, control);
  root->Add(item);
  TNoticeRecorder* r = Listen(root);
  control->Free();
  EXPECT_EQ(item->Control(), nullptr);
  // Losing its control changes the item's size, so the parent gets a resize notice and not a plain
  // repaint.
  EXPECT_EQ(r->notices, (std::vector<TNotice>{{root, false, ntRepaintResize, -1, item}}));
}

TEST_F(BarItemBehaviourTest, TheKindsStartWithTheirTraits) {
  struct Case {
    const char* what;
    TBarCustomItem* item;
    TItemTraits traits;
  };
  const Case cases[] = {
      {"root", Make<TBarRootItem>("R"), {itSelectable, itRepaintsOnSelect, itRepaintsOnHover}},
      {"item", Make<TBarItem>("I"), {itSelectable, itRepaintsOnSelect, itRepaintsOnHover}},
      {"submenu",
       Make<TBarSubmenuItem>("S"),
       {itOpensSubmenu, itSubmenuMarker, itSelectable, itRepaintsOnSelect, itRepaintsOnHover}},
      {"separator", Make<TBarSeparatorItem>("P"), {itDivider, itPassesClicks}},
      {"control",
       Make<TBarControlItem>("C"),
       {itPassesClicks, itRepaintsOnSelect, itRepaintsOnHover}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.item->ItemTraits(), c.traits) << c.what;
    EXPECT_TRUE(c.item->Enabled() && c.item->Visible() && c.item->InheritOptions()) << c.what;
    // A new item has no image. Zero would not do as the start value, since it is the index of a
    // list's first image.
    EXPECT_EQ(c.item->ImageIndex(), -1) << c.what;
    EXPECT_EQ(c.item->GroupIndex(), 0) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Streaming hooks

// A component that holds an item tree, as toolbars do.
class TTreeHolder : public TComponent, public IBarItemsOwner {
  KL_CLASS(TTreeHolder, TComponent)
  KL_INTERFACES(TComponent, IBarItemsOwner)
 public:
  explicit TTreeHolder(TComponent* AOwner) : TComponent(AOwner) {}
  TBarCustomItem* GetItems() override { return root; }
  TBarCustomItem* root = nullptr;
};

TEST_F(BarItemBehaviourTest, StreamingHooksWalkAndRebuildTheTree) {
  auto* holder = Create<TTreeHolder>(owner);
  holder->root = Make<TBarRootItem>("Root");
  // Tells the root which component stands for it. Items directly below the root then name the
  // holder as their parent component.
  holder->root->SetItemParentComponent(holder);
  auto* sub = Make<TBarSubmenuItem>("Sub");
  auto* a = Make("A");
  auto* b = Make("B");

  // The holder is not an item. The call asks it for its items through the interface and adds the
  // submenu to the root that GetItems returns.
  sub->SetParentComponent(holder);  // through the items-owner interface
  a->SetParentComponent(sub);
  b->SetParentComponent(sub);
  EXPECT_EQ(sub->Parent(), holder->root);
  EXPECT_EQ(Names(sub), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(a->HasParent());
  // Parent() gives the root and GetParentComponent() gives the holder: the tree and the stored
  // form see different parents for top-level items.
  EXPECT_EQ(sub->GetParentComponent(), holder);  // the root's parent component
  EXPECT_EQ(a->GetParentComponent(), sub);
  EXPECT_EQ(holder->root->GetParentComponent(), nullptr);

  Owned<TClickLog> children(Create<TClickLog>());
  sub->GetChildren(TGetChildProc(children.get(), &TClickLog::Collect), owner);
  EXPECT_EQ(children->log, (std::vector<std::string>{"A", "B"}));

  // Moves B from position 1 to 0, and A moves up to 1.
  sub->SetChildOrder(b, 0);
  EXPECT_EQ(Names(sub), (std::vector<std::string>{"B", "A"}));
  sub->SetChildOrder(holder, 1);  // not a child: nothing
  EXPECT_EQ(Names(sub), (std::vector<std::string>{"B", "A"}));

  // The item still leaves its old parent, so an unsuitable new parent ends with an item that has
  // none.
  a->SetParentComponent(owner);  // neither an item nor an items owner
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(Names(sub), (std::vector<std::string>{"B"}));
}

// A form-like component whose items are stored as its children, as a
// toolbar's are.
class TItemForm : public TComponent, public IBarItemsOwner {
  KL_CLASS(TItemForm, TComponent)
  KL_INTERFACES(TComponent, IBarItemsOwner)
 public:
  explicit TItemForm(TComponent* AOwner) : TComponent(AOwner) {}
  void AfterConstruction() override {
    inherited::AfterConstruction();
    // The form creates its root itself, so one that is about to be read already has a root for the
    // stored items to join.
    root = Create<TBarRootItem>(this);
    root->SetItemParentComponent(this);
  }
  TBarCustomItem* GetItems() override { return root; }
  // Hands on the root's children and not the root, so the stream holds the top-level items as
  // children of the form.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override { root->GetChildren(Proc, Root); }
  TBarRootItem* root = nullptr;
};

// The tree as text: name, caption and the values that were set, children in
// brackets.
std::string Describe(TBarCustomItem* Item) {
  // The mode item of the test below comes out as mnuMode'Mode' g=2 checked disabled. Values left
  // at their defaults add nothing to the text.
  std::string s = Item->Name() + "'" + Item->Caption() + "'";
  if (Item->ShortCut()) s += " sc=" + std::to_string(Item->ShortCut());
  if (Item->GroupIndex()) s += " g=" + std::to_string(Item->GroupIndex());
  if (Item->Checked()) s += " checked";
  if (!Item->Enabled()) s += " disabled";
  if (!Item->Options().Empty()) s += " opt=" + std::to_string(Item->Options().ToInt());
  // A link is given by name and not followed, so linked items are not listed twice and a circle of
  // links cannot trap the recursion.
  if (Item->LinkSubitems()) s += " link=" + Item->LinkSubitems()->Name();
  if (auto* sub = dynamic_cast<TBarSubmenuItem*>(Item); sub && sub->DropdownCombo()) s += " combo";
  if (auto* sep = dynamic_cast<TBarSeparatorItem*>(Item); sep && sep->Blank()) s += " blank";
  if (Item->Count()) {
    s += " [";
    for (int i = 0; i < Item->Count(); ++i) s += (i ? ", " : "") + Describe(Item->Items(i));
    s += "]";
  }
  return s;
}

TEST_F(BarItemBehaviourTest, ATreeWrittenToAStreamReadsBackTheSame) {
  // Forms are built in code: only this test needs the items' classes by name.
  struct TRegistryScope {
    // The constructor and destructor bracket the test, so the registry is finalized even when the
    // test is left early. Declared first, this object is destroyed after the stream and the copy.
    TRegistryScope() { ClassRegistryInitialize(); }
    ~TRegistryScope() { ClassRegistryFinalize(); }
  } registry;
  // Reading creates each item from its class name, so every class that occurs below the root has
  // to be registered before.
  RegisterClasses({&TBarItem::StaticClass(), &TBarSubmenuItem::StaticClass(),
                   &TBarSeparatorItem::StaticClass()});
  auto* form = Create<TItemForm>(owner);
  form->SetName("Form1");
  auto* file = Create<TBarSubmenuItem>(form);
  file->SetName("mnuFile");
  file->SetCaption("&File");
  form->root->Add(file);
  auto* open = Create<TBarItem>(form);
  open->SetName("mnuOpen");
  // The tab in the caption has to survive the stream too.
  open->SetCaption("&Open...\tCtrl+O");
  open->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
  open->SetOptions({kboDefault});
  file->Add(open);
  auto* sep = Create<TBarSeparatorItem>(form);
  sep->SetName("sep1");
  sep->SetBlank(true);
  file->Add(sep);
  auto* mode = Create<TBarItem>(form);
  mode->SetName("mnuMode");
  mode->SetCaption("Mode");
  mode->SetGroupIndex(2);
  mode->SetChecked(true);
  mode->SetEnabled(false);
  file->Add(mode);
  auto* again = Create<TBarSubmenuItem>(form);
  again->SetName("mnuAgain");
  again->SetCaption("Again");
  again->SetDropdownCombo(true);
  // The link points at another item of the same form, so the reader has to find it again by name.
  again->SetLinkSubitems(file);
  form->root->Add(again);
  const std::string before = Describe(form->root);

  auto stream = MakeOwned<TMemoryStream>();
  WriteComponentToStream(stream.get(), form);
  // Another form of the same name: not under the same owner.
  Owned<TItemForm> copy(Create<TItemForm>(nullptr));
  // Writing leaves the position at the end of the data, so the stream is rewound before it is
  // read.
  stream->SetPosition(0);
  ReadComponentFromStream(stream.get(), copy.get());
  EXPECT_EQ(copy->Name(), "Form1");
  EXPECT_EQ(Describe(copy->root), before);
  EXPECT_EQ(copy->root->Count(), 2);
  // Describe compares links by name, and both forms have an item called mnuFile. This checks the
  // pointer: the copy must link to its own item and not to the one in the first form.
  EXPECT_EQ(copy->root->Items(1)->LinkSubitems(), copy->root->Items(0));
}

TEST_F(BarItemBehaviourTest, EachKindPublishesItsProperties) {
  // Collects the names in the order of GetPropList. The lists are compared as vectors, so a change
  // in that order fails the test as much as a missing name does.
  auto names = [](TClass c) {
    std::vector<std::string> list;
    for (PPropInfo p : GetPropList(c)) list.push_back(p->Name);
    return list;
  };
  const std::vector<std::string> command{
      "Name",    "Tag",         "Action",  "AutoCheck",      "Caption",
      "Checked", "DisplayMode", "Enabled", "GroupIndex",     "HelpContext",
      "Hint",    "ImageIndex",  "Images",  "InheritOptions", "MaskOptions",
      "Options", "ShortCut",    "Visible", "OnClick",        "OnSelect"};
  // A submenu publishes what a plain item does, followed by its own four properties.
  std::vector<std::string> submenu = command;
  for (const char* n : {"DropdownCombo", "LinkSubitems", "SubMenuImages", "OnPopup"})
    submenu.push_back(n);
  EXPECT_EQ(names(&TBarItem::StaticClass()), command);
  EXPECT_EQ(names(&TBarSubmenuItem::StaticClass()), submenu);
  EXPECT_EQ(names(&TBarSeparatorItem::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "Blank", "Hint", "Visible"}));
  EXPECT_EQ(names(&TBarControlItem::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "Control"}));
  // The root adds no properties of its own to the name and tag that the other kinds publish too.
  EXPECT_EQ(names(&TBarRootItem::StaticClass()), (std::vector<std::string>{"Name", "Tag"}));
}

}  // namespace

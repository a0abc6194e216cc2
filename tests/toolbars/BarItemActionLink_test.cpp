// An item linked to an action: what it takes, what it keeps, what the form
// would store.
#include "BarItemActionLink.h"

#include <string>

#include "ActnList.h"
#include "BarItemFixture.h"
#include "TypInfo.h"

namespace {

class THandlers : public TObject {
  KL_CLASS(THandlers, TObject)
 public:
  void Execute(TObject*) { log.push_back("execute"); }
  void Other(TObject*) { log.push_back("other"); }
  // The cast is unchecked, so this handler may run only for events whose sender is a
  // TCustomAction, such as the action's OnUpdate.
  void Update(TObject* Sender) {
    log.push_back("update");
    static_cast<TCustomAction*>(Sender)->SetCaption("Updated");
  }
  std::vector<std::string> log;
};

class BarActionLinkTest : public BarItemTest {
 protected:
  void SetUp() override {
    BarItemTest::SetUp();
    handlers = Create<THandlers>();
    action = Create<TAction>(owner);
    action->SetName("Act");
  }
  void TearDown() override {
    // The base goes first, so the handlers still exist for any event that points at them during
    // its teardown.
    BarItemTest::TearDown();
    FreeAndNil(handlers);
  }
  // An action with a value in every property an item takes.
  void FillAction() {
    // The values differ from those a new item starts with, for example image 4 against -1 and
    // disabled against enabled, so a value that was not copied shows up in the comparison.
    action->SetCaption("&Open");
    action->SetChecked(true);
    action->SetEnabled(false);
    action->SetHelpContext(12);
    action->SetHint("Open|Opens a file");
    action->SetImageIndex(4);
    action->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
    action->SetVisible(false);
    action->SetOnExecute(TNotifyEvent(handlers, &THandlers::Execute));
  }

  THandlers* handlers = nullptr;
  TAction* action = nullptr;
};

// Every property the action supplies, read as text.
std::string Values(TBarCustomItem* I) {
  // Booleans appear as 1 or 0. An item with FillAction's values starts with "&Open,1,0,12":
  // caption, checked, enabled, help context.
  return I->Caption() + "," + std::to_string(I->Checked()) + "," + std::to_string(I->Enabled()) +
         "," + std::to_string(I->HelpContext()) + "," + I->Hint() + "," +
         std::to_string(I->ImageIndex()) + "," + std::to_string(I->ShortCut()) + "," +
         std::to_string(I->Visible());
}

TEST_F(BarActionLinkTest, AnItemTakesEveryValueOfItsAction) {
  FillAction();
  auto* parent = Make<TBarSubmenuItem>("P");
  auto* item = Make("Item", parent);
  // The recorder is attached after the item has joined the parent, so the insertion is not among
  // the counted notices.
  TNoticeRecorder* r = Listen(parent);
  item->SetAction(action);
  EXPECT_EQ(item->Action(), action);
  EXPECT_EQ(Values(item), "&Open,1,0,12,Open|Opens a file,4," +
                              std::to_string(ShortCut('O', TShiftState{ssCtrl})) + ",0");
  EXPECT_TRUE(item->OnClick == action->OnExecute());
  // Caption, checked, enabled, image and visibility went through the writers.
  EXPECT_EQ(r->notices.size(), 5u);
}

// Booleans are left out: one set by hand differs from the action's value, so
// the action's next value equals it and the outcome is the same either way.
TEST_F(BarActionLinkTest, AValueSetOnTheItemByHandSurvivesLaterChangesOfTheAction) {
  struct Case {
    const char* what;
    std::function<void(TBarCustomItem*)> byHand;
    std::function<void(TAction*)> actionChange;
    std::function<std::string(TBarCustomItem*)> read;
    std::string handValue, actionValue;
  };
  const Case cases[] = {
      {"Caption", [](TBarCustomItem* i) { i->SetCaption("Mine"); },
       [](TAction* a) { a->SetCaption("Theirs"); }, [](TBarCustomItem* i) { return i->Caption(); },
       "Mine", "Theirs"},
      {"HelpContext", [](TBarCustomItem* i) { i->SetHelpContext(99); },
       [](TAction* a) { a->SetHelpContext(13); },
       [](TBarCustomItem* i) { return std::to_string(i->HelpContext()); }, "99", "13"},
      {"Hint", [](TBarCustomItem* i) { i->SetHint("Mine"); },
       [](TAction* a) { a->SetHint("Theirs"); }, [](TBarCustomItem* i) { return i->Hint(); },
       "Mine", "Theirs"},
      {"ImageIndex", [](TBarCustomItem* i) { i->SetImageIndex(8); },
       [](TAction* a) { a->SetImageIndex(5); },
       [](TBarCustomItem* i) { return std::to_string(i->ImageIndex()); }, "8", "5"},
      {"ShortCut", [](TBarCustomItem* i) { i->SetShortCut(VK_F3); },
       [](TAction* a) { a->SetShortCut(VK_F4); },
       [](TBarCustomItem* i) { return std::to_string(i->ShortCut()); }, std::to_string(VK_F3),
       std::to_string(VK_F4)},
  };
  FillAction();
  int n = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(n++);
    // Every case gets its own action, because actionChange alters it and the next case has to
    // start from known values.
    auto* action2 = Create<TAction>(owner);
    action2->SetCaption("&Open");
    action2->SetChecked(true);
    action2->SetEnabled(false);
    action2->SetHelpContext(12);
    action2->SetHint("Open|Opens a file");
    action2->SetImageIndex(4);
    action2->SetShortCut(VK_F2);
    action2->SetVisible(false);
    // Two items share the action: one is edited by hand, the other shows that the action's change
    // was really passed on. For HelpContext both start at 12; mine is set to 99, the action moves
    // to 13, and the items then read 99 and 13.
    auto* mine = Make("Mine" + k);
    auto* linked = Make("Linked" + k);
    mine->SetAction(action2);
    linked->SetAction(action2);
    c.byHand(mine);
    c.actionChange(action2);
    EXPECT_EQ(c.read(mine), c.handValue) << c.what;
    EXPECT_EQ(c.read(linked), c.actionValue) << c.what;
    mine->Free();
    linked->Free();
    action2->Free();
  }
}

TEST_F(BarActionLinkTest, AClickHandlerFollowsTheActionOnlyWhileLinked) {
  FillAction();
  auto* linked = Make("Linked");
  auto* mine = Make("Mine");
  linked->SetAction(action);
  mine->SetAction(action);
  // A handler that differs from the action's cuts this one property loose: it is now stored with
  // the item and stays when the action's handler is replaced below.
  mine->OnClick = TNotifyEvent(handlers, &THandlers::Other);
  EXPECT_TRUE(linked->IsOnClickStored() == false);
  EXPECT_TRUE(mine->IsOnClickStored());
  action->SetOnExecute(TNotifyEvent(handlers, &THandlers::Update));
  EXPECT_TRUE(linked->OnClick == action->OnExecute());
  EXPECT_TRUE(mine->OnClick == TNotifyEvent(handlers, &THandlers::Other));
}

TEST_F(BarActionLinkTest, WhileTheActionLoadsOnlyDefaultValuesAreFilled) {
  FillAction();
  auto* item = Make("Item");
  item->SetCaption("Mine");
  item->SetImageIndex(1);
  item->SetEnabled(false);
  item->OnClick = TNotifyEvent(handlers, &THandlers::Other);
  // Now the action is enabled and the item is not, so a copied value would show as 1 in the third
  // place of Values.
  action->SetEnabled(true);
  // The loading flag covers just the assignment. With it set, a property of the item counts as
  // free to fill only if it still has its default value.
  action->IncludeState(csLoading);
  item->SetAction(action);
  action->ExcludeState(csLoading);
  // Kept: caption, image, the disabled state and the handler; filled: the rest.
  EXPECT_EQ(Values(item), "Mine,1,0,12,Open|Opens a file,1," +
                              std::to_string(ShortCut('O', TShiftState{ssCtrl})) + ",0");
  EXPECT_TRUE(item->OnClick == TNotifyEvent(handlers, &THandlers::Other));
}

TEST_F(BarActionLinkTest, LoadedFillsTheDefaultsFromTheAction) {
  FillAction();
  owner->BeginLoading();
  auto* item = Make("Item");
  item->SetAction(action);  // the action is not loading: all values taken
  // An empty hint is the default, so the end of loading fills it again from the action. The
  // caption "Mine" is not a default and stays.
  item->SetHint("");
  item->SetCaption("Mine");
  owner->EndLoading();
  EXPECT_EQ(item->Caption(), "Mine");
  EXPECT_EQ(item->Hint(), "Open|Opens a file");
}

TEST_F(BarActionLinkTest, TheActionsCheckUnchecksTheItemsGroupSiblings) {
  auto* parent = Make<TBarSubmenuItem>("P");
  auto* item = Make("Item", parent);
  auto* sibling = Make("Sibling", parent);
  auto* stranger = Make("Stranger", parent);
  item->SetGroupIndex(3);
  sibling->SetGroupIndex(3);
  stranger->SetGroupIndex(4);
  sibling->SetChecked(true);
  stranger->SetChecked(true);
  item->SetAction(action);
  // The check arrives at the item by way of its action, yet the group rule still applies: the
  // sibling in group 3 is unchecked and the stranger in group 4 is not.
  action->SetChecked(true);
  EXPECT_TRUE(item->Checked());
  EXPECT_FALSE(sibling->Checked());
  EXPECT_TRUE(stranger->Checked());
}

TEST_F(BarActionLinkTest, LinkedValuesAreNotStored) {
  FillAction();
  auto* item = Make("Item");
  const char* props[] = {"Caption",    "Checked",  "Enabled", "HelpContext", "Hint",
                         "ImageIndex", "ShortCut", "Visible", "OnClick"};
  // A property counts as stored unless it is linked, which means that there is an action and the
  // item's value equals the action's.
  for (const char* p : props) EXPECT_TRUE(IsStoredProp(item, p)) << p << " without an action";
  item->SetAction(action);
  for (const char* p : props) EXPECT_FALSE(IsStoredProp(item, p)) << p << " linked";
  // Caption and shortcut now differ from the action's, so the form has to write them. The
  // untouched hint stays linked.
  item->SetCaption("Mine");
  item->SetShortCut(VK_F9);
  EXPECT_TRUE(IsStoredProp(item, "Caption"));
  EXPECT_TRUE(IsStoredProp(item, "ShortCut"));
  EXPECT_FALSE(IsStoredProp(item, "Hint"));
  // A separator has no action: its hint is always stored.
  EXPECT_TRUE(IsStoredProp(Make<TBarSeparatorItem>("Sep"), "Hint"));
}

TEST_F(BarActionLinkTest, TheLinkGoesWithNilOrWithTheAction) {
  auto* item = Make("Item");
  item->SetAction(action);
  ASSERT_NE(item->ActionLink(), nullptr);
  EXPECT_EQ(item->ActionLink()->Client(), item);
  item->SetAction(nullptr);
  EXPECT_EQ(item->ActionLink(), nullptr);
  // Unlinking must also take the item off the action's list of clients, or the action would go on
  // updating it.
  EXPECT_EQ(action->ClientCount(), 0);

  // An action of another owner: only its free notification tells the item.
  auto* foreign = Create<TAction>(nullptr);
  item->SetAction(foreign);
  foreign->Free();
  EXPECT_EQ(item->Action(), nullptr);
  EXPECT_EQ(item->ActionLink(), nullptr);
}

TEST_F(BarActionLinkTest, TheLinkTakesOnlyItemsAsClients) {
  Owned<TBarCustomItemActionLink> link(Create<TBarCustomItemActionLink>());
  auto* notAnItem = Create<TComponent>(owner);
  // The client is checked when it is assigned, so a component that is no item raises an exception
  // here and not at a later use.
  EXPECT_THROW(link->AssignClient(notAnItem), EInvalidCast);
}

TEST_F(BarActionLinkTest, InitiateActionLetsTheActionUpdateTheItem) {
  auto* item = Make("Item");
  action->SetCaption("Before");
  action->OnUpdate = TNotifyEvent(handlers, &THandlers::Update);
  item->SetAction(action);
  // The action's OnUpdate sets the action's caption, and the link carries it on to the item. So
  // "Before", taken on linking, becomes "Updated", with one update in the log.
  item->InitiateAction();
  EXPECT_EQ(handlers->log, (std::vector<std::string>{"update"}));
  EXPECT_EQ(item->Caption(), "Updated");
}

TEST_F(BarActionLinkTest, AnActionWithoutValuesGivesNone) {
  auto* basic = Create<TBasicAction>(owner);
  auto* item = Make("Item");
  item->SetCaption("Mine");
  // A TBasicAction has no caption or other such values to give. The link still exists, but the
  // item keeps its caption, and the caption stays stored because there is nothing to compare it
  // with.
  item->SetAction(basic);
  EXPECT_EQ(item->Action(), basic);
  EXPECT_EQ(item->Caption(), "Mine");
  EXPECT_TRUE(IsStoredProp(item, "Caption"));
}

}  // namespace

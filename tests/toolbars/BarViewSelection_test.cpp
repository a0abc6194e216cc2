/*
 * Drives the selection and menu loop of bar views through keys, accelerator letters, timers and
 * the mouse, and checks what is selected, what is open and how the loop is to end. The fixture
 * builds a tree of menus, and a test makes views on it, usually a menu bar put into the loop state
 * by hand. Popups opened from the bar form a chain of views, and a choice made in one is recorded
 * in the root view as its done action and item. The popup fake stands in for parts of the system,
 * such as the mouse position and the accessibility events. Tests that open popups from the bar
 * close them again with AbortSubPopups, and those that check several actions clear the done action
 * in between.
 */
#include <functional>

#include "BarPopupFixture.h"

namespace {

// A menu bar of three menus in the loop:
//   &File: &New, &Open > (Recent &1, Recent &2), E&xit
//   &Edit (help context 7): Cu&t, &Copy
//   &Help: &About
class BarSelectionTest : public BarPopupTest {
 protected:
  // The items that tests refer to directly are kept in fields; the others are looked up by name.
  // Only Edit gets a help context, which the F1 test relies on.
  void SetUp() override {
    BarPopupTest::SetUp();
    file = Menu("File", "&File");
    newItem = Command("New", "&New", file);
    open = Menu("Open", "&Open", file);
    recent1 = Command("Recent1", "Recent &1", open);
    Command("Recent2", "Recent &2", open);
    Command("Exit", "E&xit", file);
    edit = Menu("Edit", "&Edit");
    edit->SetHelpContext(7);
    cut = Command("Cut", "Cu&t", edit);
    Command("EditCopy", "&Copy", edit);
    help = Menu("Help", "&Help");
    Command("About", "&About", help);
  }

  // Without a parent the menu goes under root and so becomes a title of the bar.
  TBarSubmenuItem* Menu(const char* Name, const char* Caption, TBarCustomItem* Parent = nullptr) {
    auto* item = Make<TBarSubmenuItem>(Name, Parent ? Parent : root);
    item->SetCaption(Caption);
    return item;
  }
  TBarItem* Command(const char* Name, const char* Caption, TBarCustomItem* Parent) {
    auto* item = Make<TBarItem>(Name, Parent);
    item->SetCaption(Caption);
    return item;
  }
  // The menu bar, its client area at (100, 100), running the loop.
  TTestView* Bar(TViewAxis Orientation = axHorizontal) {
    PlaceClientAt(form, 100, 100);
    TTestView* view = MakeView(true, root, Orientation);
    // Marks the layout as out of date, so that EnsureLayout gives the viewers the bounds that the
    // mouse tests take their points from.
    view->SetValidated(false);
    view->EnsureLayout();
    InLoop(view);
    return view;
  }
  // Only sets the state flag; no message loop runs. The state is read, changed and set back as a
  // whole, which keeps its other conditions.
  static void InLoop(TBarView* View) {
    TViewConditions state = View->State();
    state.Include(vcInLoop);
    View->SetState(state);
  }
  // Opens the submenu of Item in View with its first item selected; its view.
  static TBarView* OpenMenu(TBarView* View, TBarCustomItem* Item) {
    // OpenSubPopup works on the selected viewer, so the selection has to come first. Its argument
    // true also selects the first item of the new popup.
    View->Select(ViewerOf(View, Item), false);
    EXPECT_TRUE(View->OpenSubPopup(true));
    return View->OpenedSubView();
  }
  // The screen point at the centre of Item's viewer in View.
  static TPoint CentreOf(TBarView* View, TBarCustomItem* Item) {
    const TRect r = ScreenRectOf(View, Item);
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // Sets the position that the fake reports as that of the current message. It moves nothing by
  // itself; a test calls TrackHoverAt or a mouse method afterwards.
  static void MouseAt(const TPoint& P) { PopupFake().messagePos = POINT{P.X, P.Y}; }
  // Accepts a null view and a view with no selection, answering nullptr for both.
  static TBarCustomItem* SelectedItem(TBarView* View) {
    return View && View->Selected() ? View->Selected()->Item() : nullptr;
  }

  TBarSubmenuItem *file = nullptr, *open = nullptr, *edit = nullptr, *help = nullptr;
  TBarItem *newItem = nullptr, *recent1 = nullptr, *cut = nullptr;
};

// One table covers the keys on the bar, in a first popup and in a second one. Each case opens what
// it needs, sends one key and checks the outcome, mostly from the bar, because the key may have
// destroyed the popup that received it.
TEST_F(BarSelectionTest, KeyDownByKeyAndViewKind) {
  TTestView* bar = Bar();
  struct Case {
    const char* name;
    WORD key;
    TShiftState shift;
    // Opens what the case needs; answers the view that gets the key.
    std::function<TBarView*()> setup;
    std::function<void(TBarView* Target)> check;
    // Cases leave this out unless the view is to pass the key on; only the letter at the end of
    // the table does.
    bool handled = true;
  };
  auto onBar = [&](TBarCustomItem* Selected) {
    // Selected is captured by value: the returned function runs later, in the loop over the cases,
    // when this parameter is gone.
    return [&, Selected]() -> TBarView* {
      bar->Select(ViewerOf(bar, Selected), false);
      return bar;
    };
  };
  auto inFile = [&](TBarCustomItem* Selected) {
    return [&, Selected]() -> TBarView* {
      TBarView* popup = OpenMenu(bar, file);
      popup->Select(ViewerOf(popup, Selected), false);
      return popup;
    };
  };
  auto inOpen = [&]() -> TBarView* {
    // The key goes to the second popup, two levels below the bar, with Recent1 selected.
    TBarView* popup = OpenMenu(OpenMenu(bar, file), open);
    return popup;
  };
  // Used where an arrow leaves one menu for its neighbour: the bar's selection and its open menu
  // must have moved together.
  auto openMenuOfBar = [&](TBarCustomItem* Menu) {
    EXPECT_EQ(SelectedItem(bar), Menu);
    EXPECT_EQ(bar->OpenedViewer(), ViewerOf(bar, Menu));
  };
  // File, Edit and Help stand in this order on the bar, and moves wrap at both ends: Shift+Tab on
  // File and Left in File's popup both lead to Help.
  const std::vector<Case> cases = {
      {"Tab on the bar",
       VK_TAB,
       {},
       onBar(file),
       [&](TBarView*) { EXPECT_EQ(SelectedItem(bar), edit); }},
      {"Shift+Tab on the bar wraps",
       VK_TAB,
       {ssShift},
       onBar(file),
       [&](TBarView*) { EXPECT_EQ(SelectedItem(bar), help); }},
      {"Enter on a menu title opens it",
       VK_RETURN,
       {},
       onBar(edit),
       [&](TBarView*) {
         // Asserted because the next line needs the popup's view. Opening a menu selects its first
         // item and leaves the loop running, hence drNone.
         ASSERT_NE(bar->OpenedSubView(), nullptr);
         EXPECT_EQ(SelectedItem(bar->OpenedSubView()), cut);
         EXPECT_EQ(bar->DoneAction(), drNone);
       }},
      {"Enter on a command chooses it",
       VK_RETURN,
       {},
       inFile(newItem),
       [&](TBarView*) {
         // The key went to the popup, yet the result is found in the bar, the root of the chain.
         // DoneInPopup tells that the choice was made below the bar.
         EXPECT_EQ(bar->DoneAction(), drClick);
         EXPECT_EQ(bar->DoneItem(), newItem);
         EXPECT_TRUE(bar->DoneInPopup());
       }},
      {"Esc in a popup closes it",
       VK_ESCAPE,
       {},
       inFile(newItem),
       [&](TBarView*) {
         // Esc goes back one level only: the popup closes and drop-down mode ends, but the loop
         // goes on. On the bar itself the same key cancels the loop.
         EXPECT_EQ(bar->OpenedSubWindow(), nullptr);
         EXPECT_FALSE(bar->State().Contains(vcDropDownMode));
         EXPECT_EQ(bar->DoneAction(), drNone);
       }},
      {"Esc on the bar ends the loop",
       VK_ESCAPE,
       {},
       onBar(file),
       [&](TBarView*) { EXPECT_EQ(bar->DoneAction(), drCancel); }},
      {"Alt ends the loop",
       VK_MENU,
       {},
       inFile(newItem),
       [&](TBarView*) { EXPECT_EQ(bar->DoneAction(), drCancel); }},
      {"F10 ends the loop",
       VK_F10,
       {},
       onBar(file),
       [&](TBarView*) { EXPECT_EQ(bar->DoneAction(), drCancel); }},
      {"End in a popup",
       VK_END,
       {},
       inFile(newItem),
       [&](TBarView* T) { EXPECT_EQ(SelectedItem(T)->Name(), "Exit"); }},
      {"Home in a popup",
       VK_HOME,
       {},
       inFile(open),
       [&](TBarView* T) { EXPECT_EQ(SelectedItem(T), newItem); }},
      {"Left on the bar",
       VK_LEFT,
       {},
       onBar(edit),
       [&](TBarView*) { EXPECT_EQ(SelectedItem(bar), file); }},
      {"Right on the bar",
       VK_RIGHT,
       {},
       onBar(edit),
       [&](TBarView*) { EXPECT_EQ(SelectedItem(bar), help); }},
      {"Right on a command of a first popup: the next menu",
       VK_RIGHT,
       {},
       inFile(newItem),
       [&](TBarView*) { openMenuOfBar(edit); }},
      {"Right on a submenu item opens it",
       VK_RIGHT,
       {},
       inFile(open),
       [&](TBarView* T) {
         // Right opens the nested menu here instead of going to the next title, so the bar stays
         // on File.
         EXPECT_EQ(SelectedItem(bar), file);
         ASSERT_NE(T->OpenedSubView(), nullptr);
         EXPECT_EQ(SelectedItem(T->OpenedSubView()), recent1);
       }},
      {"Left in a first popup: the previous menu",
       VK_LEFT,
       {},
       inFile(newItem),
       [&](TBarView*) { openMenuOfBar(help); }},
      {"Left in a second popup closes only it",
       VK_LEFT,
       {},
       inOpen,
       [&](TBarView*) {
         // File's popup stays open and only the one under Open is gone.
         ASSERT_NE(bar->OpenedSubView(), nullptr);
         EXPECT_EQ(bar->OpenedViewer(), ViewerOf(bar, file));
         EXPECT_EQ(bar->OpenedSubView()->OpenedSubWindow(), nullptr);
       }},
      {"Down in a popup",
       VK_DOWN,
       {},
       inFile(newItem),
       [&](TBarView* T) { EXPECT_EQ(SelectedItem(T), open); }},
      {"Up in a popup wraps",
       VK_UP,
       {},
       inFile(newItem),
       [&](TBarView* T) { EXPECT_EQ(SelectedItem(T)->Name(), "Exit"); }},
      {"Down on the bar opens the menu",
       VK_DOWN,
       {},
       onBar(help),
       [&](TBarView*) {
         ASSERT_NE(bar->OpenedSubView(), nullptr);
         EXPECT_EQ(SelectedItem(bar->OpenedSubView())->Name(), "About");
       }},
      {"A letter is not a key of the view",
       'A',
       {},
       inFile(newItem),
       [&](TBarView* T) { EXPECT_EQ(SelectedItem(T), newItem); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one bar, so popups, selection and done action left by the case before are
    // cleared first.
    bar->AbortSubPopups();
    bar->Select(nullptr, false);
    bar->ClearDoneAction();
    TBarView* target = c.setup();
    // KeyDown changes its key argument, so it gets a copy; the case's own value is needed for the
    // comparison below.
    WORD key = c.key;
    // Watches the target across the call. Keys such as Esc or Left can close the popup and destroy
    // its view while it handles them.
    TLiveToken alive(target);
    target->KeyDown(key, c.shift);
    // A handled key is set to zero; an unhandled one comes back unchanged.
    EXPECT_EQ(key, c.handled ? 0 : c.key);
    // A check gets nullptr when its view is gone. The checks that use the argument belong to keys
    // that leave the popup open.
    c.check(alive ? target : nullptr);
  }
  bar->AbortSubPopups();
}

// Up and Down take the part that Left and Right have on a horizontal bar. From File, Down goes to
// Edit and Up wraps to Help, while Left and Right both open File's menu and keep it selected.
TEST_F(BarSelectionTest, ArrowsOnAVerticalToolbarMoveAlongItAndOpenSideways) {
  TTestView* bar = Bar(axVertical);
  struct Case {
    WORD key;
    const char* selected;
    bool opens;
  } cases[] = {
      {VK_DOWN, "Edit", false},
      {VK_UP, "Help", false},
      {VK_RIGHT, "File", true},
      {VK_LEFT, "File", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    bar->AbortSubPopups();
    // Each case starts from File, so no result depends on the case before.
    bar->Select(ViewerOf(bar, file), false);
    WORD key = c.key;
    bar->KeyDown(key, {});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(std::string(SelectedItem(bar)->Name()), c.selected);
    EXPECT_EQ(bar->OpenedSubWindow() != nullptr, c.opens);
  }
  bar->AbortSubPopups();
}

TEST_F(BarSelectionTest, F1GivesTheNearestHelpContext) {
  TTestView* bar = Bar();
  // Cut was given no help context of its own, so the search goes up from the popup to the Edit
  // title, which has 7.
  TBarView* popup = OpenMenu(bar, edit);
  ASSERT_EQ(SelectedItem(popup), cut);
  WORD key = VK_F1;
  popup->KeyDown(key, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(bar->DoneAction(), drHelp);
  EXPECT_EQ(bar->DoneHelpContext(), 7);

  // Clears drHelp from the first half; otherwise the drNone below could not be told from a
  // leftover result.
  bar->ClearDoneAction();
  bar->AbortSubPopups();
  popup = OpenMenu(bar, file);
  key = VK_F1;
  popup->KeyDown(key, {});
  // Neither New nor File was given a context, so F1 records nothing and the loop is not ended.
  EXPECT_EQ(bar->DoneAction(), drNone);
  bar->AbortSubPopups();
}

// The passes run in this order: enabled accelerators, disabled accelerators, enabled first
// letters, disabled first letters. The first one with a match decides. Thus 'd' finds the disabled
// Delete before the enabled "Delete all", which matches by its first letter only, and 'z' finds
// Zebra before the disabled Zoom, though Zoom stands first.
TEST_F(BarSelectionTest, AcceleratorsInFourPasses) {
  TBarSubmenuItem* menu = Menu("Menu", "Menu");
  struct Row {
    const char* name;
    const char* caption;
    bool enabled;
  } rows[] = {
      {"Copy", "&Copy", true},           {"Cut", "&Cut", true},       {"Delete", "&Delete", false},
      {"DeleteAll", "Delete all", true}, {"Paste", "&Paste", false},  {"Print", "&Print", true},
      {"Rock", "Rock && roll", true},    {"Spaced", " Spaced", true}, {"Zoom", "Zoom", false},
      {"Zebra", "zebra", true},          {"Quit", "Quit", false},     {"Unique", "&Unique", true},
  };
  // Named apart from the menu bar's items.
  auto named = [](const char* Name) { return AnsiString("Acc") + Name; };
  // The prefix matters because the cases look items up by name in the owner, which already holds a
  // Cut from the fixture.
  for (const Row& r : rows) Command(named(r.name).c_str(), r.caption, menu)->SetEnabled(r.enabled);
  TTestView* view = MakeView(false, menu);
  view->SetValidated(false);
  struct Case {
    const char* from;
    char key;
    bool primary;
    const char* found;  // nullptr: nothing
    bool isOnly;
  } cases[] = {
      {nullptr, 'c', false, "Copy", false},   // two share "&C": neither is the only one
      {"Copy", 'c', false, "Cut", false},     // the next one after the first
      {"Cut", 'C', false, "Copy", false},     // and round again, in either case
      {nullptr, 'u', false, "Unique", true},  // unique
      {nullptr, 'U', true, "Unique", true},   // marked: found also when only those count
      {nullptr, 'd', false, "Delete", true},  // a disabled accelerator before a first letter
      {nullptr, 'p', false, "Print", true},   // an enabled match before a disabled one
      {nullptr, 'r', false, "Rock", true},    // "&&" is no accelerator: the first letter
      {nullptr, 'r', true, nullptr, false},   // first letters need not apply
      {nullptr, 'z', false, "Zebra", true},   // enabled first letters before disabled ones
      {nullptr, 'q', false, "Quit", true},    // a disabled first letter at last
      {nullptr, ' ', false, nullptr, false},  // space never matches a first letter
      {nullptr, '&', false, nullptr, false},  //
      {nullptr, 'x', false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.from ? c.from : "start") << " '" << c.key << "'"
                                    << (c.primary ? " primary" : ""));
    // A null start searches from the beginning of the view. Otherwise the search goes on after the
    // given viewer and wraps: from Copy to Cut, then from Cut back to Copy.
    TBarItemViewer* from =
        c.from ? ViewerOf(view, static_cast<TBarCustomItem*>(owner->FindComponent(named(c.from))))
               : nullptr;
    // Starts as the opposite of the expected answer, so the check fails if the call leaves it
    // untouched.
    bool isOnly = !c.isOnly;
    TBarItemViewer* found = view->NextEligibleForAccel(from, c.key, c.primary, isOnly);
    if (!c.found) {
      EXPECT_EQ(found, nullptr);
      // With nothing found, isOnly has no meaning and is not checked.
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Item()->Name(), named(c.found));
    EXPECT_EQ(isOnly, c.isOnly);
  }
}

TEST_F(BarSelectionTest, TimersOpenAndCloseSubmenusAndScroll) {
  TBarPopupWindow* popup =
      file->CreatePopup(nullptr, nullptr, false, false, false, TPoint(300, 100), 0);
  TBarView* view = popup->View();
  HWND wnd = popup->Handle();
  // Sends the timer message straight to the popup's window, so the test need not wait for the real
  // delay.
  auto expire = [&](TBarTimerKind Kind) { SendMessageA(wnd, WM_TIMER, kBarTimerBase + Kind, 0); };
  // Resting on a submenu item opens it after the delay, nothing selected.
  view->Select(ViewerOf(view, open), true);
  EXPECT_TRUE(view->TimerRunning(tmOpenSub));
  EXPECT_EQ(view->OpenedSubWindow(), nullptr);
  expire(tmOpenSub);
  ASSERT_NE(view->OpenedSubView(), nullptr);
  EXPECT_EQ(view->OpenedViewer(), ViewerOf(view, open));
  // A submenu opened by resting the mouse has no selection, unlike one opened by a key.
  EXPECT_EQ(view->OpenedSubView()->Selected(), nullptr);
  // The timer runs for a single expiry; it must not fire again on the open submenu.
  EXPECT_FALSE(view->TimerRunning(tmOpenSub));
  // Moving to a sibling closes it after the delay, not at once.
  view->Select(ViewerOf(view, newItem), true);
  EXPECT_TRUE(view->TimerRunning(tmCloseSub));
  // The submenu has to survive the move itself, so it is still open until the close timer expires.
  EXPECT_NE(view->OpenedSubWindow(), nullptr);
  expire(tmCloseSub);
  EXPECT_EQ(view->OpenedSubWindow(), nullptr);
  EXPECT_FALSE(view->TimerRunning(tmCloseSub));
  popup->Free();

  // Over the up arrow the popup scrolls up a step at each expiry.
  TBarSubmenuItem* tall = Menu("Tall", "Tall");
  // Forty rows are too many for the popup to show at once, which gives it scroll arrows.
  Rows(tall, 40);
  popup = tall->CreatePopup(nullptr, nullptr, false, false, false, TPoint(300, 0), 0);
  view = popup->View();
  wnd = popup->Handle();
  while (view->DownArrowShown()) view->Scroll(true);
  // The popup was scrolled to its end just before, so there is something above to scroll back to.
  ASSERT_TRUE(view->UpArrowShown());
  // Five pixels below the top of the client area lies on the up arrow. The point is turned into
  // screen coordinates, as TrackHoverAt takes them.
  const TPoint overArrow = popup->ClientToScreen(TPoint(50, 5));
  view->TrackHoverAt(&overArrow, true);
  EXPECT_TRUE(view->TimerRunning(tmScrollUp));
  // Leaving the popup stops the scrolling; coming back starts it again.
  const TPoint outside(overArrow.X, overArrow.Y + 2000);
  view->TrackHoverAt(&outside, true);
  EXPECT_FALSE(view->TimerRunning(tmScrollUp));
  view->TrackHoverAt(&overArrow, true);
  EXPECT_TRUE(view->TimerRunning(tmScrollUp));
  int steps = 0;
  while (view->UpArrowShown()) {
    const int before = view->ScrollOffset();
    expire(tmScrollUp);
    EXPECT_LT(view->ScrollOffset(), before);
    // Ends the test if scrolling stops making progress, which would otherwise keep the loop going
    // for ever.
    ASSERT_LT(++steps, 40);
  }
  EXPECT_EQ(view->ScrollOffset(), 0);
  // Reaching offset 0 does not stop the timer by itself. The next expiry finds nothing left to
  // scroll and stops it.
  EXPECT_TRUE(view->TimerRunning(tmScrollUp));
  expire(tmScrollUp);
  EXPECT_FALSE(view->TimerRunning(tmScrollUp));
  popup->Free();

  // A popup view in a window that is no popup window runs no timers.
  TTestView* listed = MakeView(false, file);
  InLoop(listed);
  // The same selection by mouse started tmOpenSub on the popup window above; in this view it must
  // not.
  listed->Select(ViewerOf(listed, open), true);
  EXPECT_FALSE(listed->TimerRunning(tmOpenSub));
}

// Animation is turned on in the fake system, so that its absence for the second menu comes from
// drop-down mode and not from the settings.
TEST_F(BarSelectionTest, InDropDownModeTheNextTitleOpensAtOnceWithoutAnimation) {
  PopupFake().menuAnimation = TRUE;
  ShowOnTop(form);
  TTestView* bar = Bar();
  bar->Select(ViewerOf(bar, file), false);
  ASSERT_TRUE(bar->OpenSubPopup(false));
  // The first menu is opened from a closed bar and is animated. This also shows that
  // AnimatedWindow notices an animation when there is one.
  EXPECT_EQ(AnimatedWindow(), bar->OpenedSubWindow()->Handle());
  ASSERT_TRUE(bar->State().Contains(vcDropDownMode));
  const TPoint overEdit = CentreOf(bar, edit);
  // The fake's message position and the point given to TrackHoverAt are kept the same, as they
  // would be for a real mouse move.
  MouseAt(overEdit);
  bar->TrackHoverAt(&overEdit, true);
  // No timer was made to expire in between, so the change of menus happened within TrackHoverAt.
  EXPECT_EQ(bar->OpenedViewer(), ViewerOf(bar, edit));
  ASSERT_NE(bar->OpenedSubWindow(), nullptr);
  EXPECT_NE(AnimatedWindow(), bar->OpenedSubWindow()->Handle());
  bar->AbortSubPopups();
}

TEST_F(BarSelectionTest, ThePointOnTheButtonPart) {
  TBarSubmenuItem* combo = Menu("Combo", "Combo");
  // Splits the item into a button part and an arrow part. File, a plain submenu, has no button
  // part on the toolbar, while a plain command is button up to its right edge.
  combo->SetDropdownCombo(true);
  Command("Inside", "Inside", combo);
  Command("Plain", "Plain", root);
  struct Case {
    bool toolbar;
    const char* item;
    int fromRight;  // X measured from the right edge
    bool onButton;
  };
  // Read from the system because the arrow part of a combo in a menu is as wide as a menu check
  // mark, which varies with the settings.
  const int check = GetSystemMetrics(SM_CXMENUCHECK);
  // The values lie on both sides of the border. On the toolbar the arrow part takes the last 11
  // pixels: in a viewer 60 wide, X 48 (12 from the right) is on the button and X 49 (11 from the
  // right) is not.
  const Case cases[] = {
      {true, "Plain", 1, true},   {true, "File", 30, false},         {true, "Combo", 12, true},
      {true, "Combo", 11, false}, {false, "Combo", check + 1, true}, {false, "Combo", check, false},
  };
  TBarView* toolbar = MakeView(true, root);
  toolbar->SetValidated(false);
  TBarView* menu = MakeView(false, root);
  menu->SetValidated(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.item << (c.toolbar ? " toolbar " : " menu ") << c.fromRight);
    TBarView* view = c.toolbar ? toolbar : menu;
    view->EnsureLayout();
    auto* item = static_cast<TBarCustomItem*>(owner->FindComponent(c.item));
    TBarItemViewer* v = ViewerOf(view, item);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->PointOnButtonPart(v->Bounds().Width() - c.fromRight, 2), c.onButton);
  }
}

// A button that notes whether it was painted pushed.
class TPushRecorder : public TBarItemViewer {
  KL_CLASS(TPushRecorder, TBarItemViewer)
 public:
  using TBarItemViewer::TBarItemViewer;
  // Notes the flag that the view passes in and then paints as usual, so a test can ask about the
  // pushed look without comparing pixels.
  void Paint(TCanvas* Canvas, const TRect& R, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override {
    pushed = IsPushed;
    inherited::Paint(Canvas, R, IsSelected, IsPushed, UseDisabledShadow);
  }
  bool pushed = false;
};
// Supplies the recording viewer for whatever view lists the item, which is what makes the test's
// cast to TPushRecorder valid.
class TPushItem : public TBarItem {
  KL_CLASS(TPushItem, TBarItem)
 public:
  explicit TPushItem(TComponent* AOwner) : TBarItem(AOwner) {}
  TBarItemViewerClass GetItemViewerClass(TBarView*) override {
    return &TPushRecorder::StaticClass();
  }
};

TEST_F(BarSelectionTest, APressedButtonFollowsTheMouseWhileHeld) {
  auto* button = Make<TPushItem>("Button", root);
  button->SetCaption("&Save");
  ShowOnTop(form);
  TTestView* bar = Bar();
  auto* v = static_cast<TPushRecorder*>(ViewerOf(bar, button));
  TPixelCanvas pixels(300, 100, RGB(255, 255, 255));
  // Paints the viewer afresh and answers how it was painted; the flag alone would only tell about
  // the last painting.
  auto paintedPushed = [&] {
    bar->DrawItem(v, &pixels.canvas, false);
    return v->pushed;
  };
  const TPoint on = CentreOf(bar, button);
  // Far enough below the button to be off it, with the same X.
  const TPoint off(on.X, on.Y + 300);
  MouseAt(on);
  // The second argument marks the selection as made by the mouse, which HoverSelected confirms
  // before the press.
  bar->Select(v, true);
  ASSERT_TRUE(bar->HoverSelected());
  bool onMenu = false;
  v->MouseDown({}, 3, 3, onMenu);
  EXPECT_TRUE(bar->Capture());
  EXPECT_TRUE(paintedPushed());
  MouseAt(off);
  bar->TrackHoverAt(&off, true);
  // While the button is held, leaving it does not move the selection. Only the pushed look goes,
  // and it returns when the mouse does.
  EXPECT_EQ(bar->Selected(), v);
  EXPECT_FALSE(paintedPushed());
  MouseAt(on);
  bar->TrackHoverAt(&on, true);
  EXPECT_TRUE(paintedPushed());
  // The release over the button gives up the capture and chooses the command. DoneInPopup stays
  // false because the button sits on the bar itself.
  v->MouseUp(3, 3, onMenu);
  EXPECT_FALSE(bar->Capture());
  EXPECT_EQ(bar->DoneAction(), drClick);
  EXPECT_EQ(bar->DoneItem(), button);
  EXPECT_FALSE(bar->DoneInPopup());
}

TEST_F(BarSelectionTest, MouseOnViewers) {
  ShowOnTop(form);
  TTestView* bar = Bar();
  // A press on a disabled title of the bar ends the loop and runs nothing.
  edit->SetEnabled(false);
  // The disabled title is selected by hand first, so the press meets a selected viewer that cannot
  // be opened.
  bar->Select(ViewerOf(bar, edit), false);
  bool onMenu = false;
  ViewerOf(bar, edit)->MouseDown({}, 2, 2, onMenu);
  EXPECT_EQ(bar->DoneAction(), drCancel);
  EXPECT_EQ(bar->OpenedSubWindow(), nullptr);
  edit->SetEnabled(true);
  bar->ClearDoneAction();

  // A press on a closed title opens it; a second press marks the release to
  // close it.
  bar->Select(ViewerOf(bar, file), false);
  ViewerOf(bar, file)->MouseDown({}, 2, 2, onMenu);
  EXPECT_NE(bar->OpenedSubWindow(), nullptr);
  EXPECT_FALSE(onMenu);
  // The first press left onMenu false. The second finds the menu already open and sets the flag,
  // and the menu stays open until the release.
  ViewerOf(bar, file)->MouseDown({}, 2, 2, onMenu);
  EXPECT_TRUE(onMenu);

  // A release on a command of a second-level popup chooses it in the root.
  TBarView* first = bar->OpenedSubView();
  first->Select(ViewerOf(first, open), false);
  ASSERT_TRUE(first->OpenSubPopup(false));
  TBarView* second = first->OpenedSubView();
  // The fake mouse is put over the item before it is selected as by the mouse, so position and
  // selection agree when the button is released.
  MouseAt(CentreOf(second, recent1));
  second->Select(ViewerOf(second, recent1), true);
  ASSERT_TRUE(second->HoverSelected());
  ViewerOf(second, recent1)->MouseUp(5, 5, false);
  EXPECT_EQ(bar->DoneAction(), drClick);
  EXPECT_EQ(bar->DoneItem(), recent1);
  EXPECT_TRUE(bar->DoneInPopup());
  // The view that took the release keeps no result of its own; whoever runs the loop has to ask
  // the root.
  EXPECT_EQ(second->DoneAction(), drNone);
  bar->AbortSubPopups();
}

TEST_F(BarSelectionTest, TheFocusIsTheSelectedViewersPositionAmongAccessibleOnes) {
  Make<TBarSeparatorItem>("Sep", root);
  // Make appended the separator after Help; index 1 puts it between File and Edit, where it shifts
  // the position of Edit.
  root->Move(root->IndexOf(owner->FindComponent("Sep")
                               ? static_cast<TBarCustomItem*>(owner->FindComponent("Sep"))
                               : nullptr),
             1);
  ShowOnTop(form);
  TTestView* bar = Bar();
  // Events from setting up the bar are dropped, so that the last one recorded belongs to the
  // selection under test.
  PopupFake().events.clear();
  // File, the separator, Edit, Help.
  bar->Select(ViewerOf(bar, edit), false);
  using TEvent = TPopupFakeSystem::TEvent;
  ASSERT_FALSE(PopupFake().events.empty());
  // Positions count from 1 and include the separator: File 1, separator 2, Edit 3. The -4 is the
  // client object of the form's window.
  EXPECT_EQ(PopupFake().events.back(), (TEvent{kEventObjectFocus, form->Handle(), -4, 3}));
  bar->Select(nullptr, false);
  // Child 0 stands for the client object itself, so losing the selection reports the focus on the
  // bar as a whole.
  EXPECT_EQ(PopupFake().events.back(), (TEvent{kEventObjectFocus, form->Handle(), -4, 0}));
  // Outside the loop nothing is reported.
  TViewConditions state = bar->State();
  state.Exclude(vcInLoop);
  bar->SetState(state);
  // The count is compared before and after, since the events of the earlier selections are still
  // in the list.
  const std::size_t count = PopupFake().events.size();
  bar->Select(ViewerOf(bar, file), false);
  EXPECT_EQ(PopupFake().events.size(), count);
}

// The vtHiddenCues trait lets a view hide its keyboard cues. With it the request decides, unless
// the system has cues on at all times; without it they stay shown.
TEST_F(BarSelectionTest, KeyboardCuesFollowTheViewAndTheSystem) {
  TTestView* bar = Bar();
  TViewTraits style = bar->Style();
  style.Include(vtHiddenCues);
  bar->SetStyle(style);
  bar->SetCuesVisible(true);
  EXPECT_TRUE(bar->State().Contains(vcCuesShown));
  // Hidden again unless the system always shows them.
  bar->SetCuesVisible(false);
  // Compared with the system's setting instead of a fixed value, as the outcome depends on the
  // machine running the test.
  EXPECT_EQ(bar->State().Contains(vcCuesShown), CuesAlwaysOn());
  bar->SetStyle(TViewTraits{});
  // The same request as above, now without the trait: the cues must be shown even though hiding
  // was asked for.
  bar->SetCuesVisible(false);
  EXPECT_TRUE(bar->State().Contains(vcCuesShown));
}

}  // namespace

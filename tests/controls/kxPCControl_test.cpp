// The tab control's behaviour with a test painter: activation and its
// events, the keyboard and accelerators, the mouse and the wheel, the hot
// state, selection and the navigator buttons with their repeat timer.
#include <gtest/gtest.h>

#include "kxPCFixture.h"

namespace pc_tests {

using TabActivationTest = TabControlTest;

// Both the control's handlers and the painter's repaint calls write to one log here, so their
// relative order can be checked. Only the start of the log is compared, which lets further
// repaints follow the change event.
TEST_F(TabActivationTest, SetTabIndexSequence) {
  AddTabs({"50", "40", "30"});
  // Tab 0 is already active, because the first tab added becomes active by itself. Selecting it
  // gives the later activation something to deselect.
  pc->Tabs()->Tabs(0)->SetSelected(true);
  events->Hook(pc);
  // Redirecting the handlers from their own log to the control's log is what mixes "changing" and
  // "change" with the painter's "tabN:kind" entries. The clear that follows drops what adding and
  // selecting tabs recorded.
  events->out = &pc->log;
  pc->log.clear();
  pc->SetTabIndex(1);
  // Changing first, then the old tab loses its state and is deselected,
  // the new one becomes active, then Change.
  const std::vector<std::string> expected = {"changing", "tab0:5", "tab0:8", "tab1:5", "change"};
  // This must be an ASSERT: the next line builds an iterator range of expected.size() entries,
  // which would run past the end of a shorter log.
  ASSERT_GE(pc->log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(pc->log.begin(), pc->log.begin() + expected.size()), expected);
  EXPECT_EQ(pc->TabIndex(), 1);
  EXPECT_FALSE(pc->Tabs()->Tabs(0)->Selected());
}

// Covers three ways in which SetTabIndex does not follow the usual event pair: the handler
// refuses, the value is ignored, or changes are locked. The last step shows that -1 is a valid
// target that does raise both events.
TEST_F(TabActivationTest, RefusalsLocksAndIgnoredValues) {
  AddTabs({"50", "40", "30"});
  events->Hook(pc);
  events->allow = false;
  pc->SetTabIndex(2);
  EXPECT_EQ(pc->TabIndex(), 0);
  // A refused change still asks, so "changing" is logged, but "change" never follows and the index
  // stays 0.
  EXPECT_EQ(events->log, std::vector<std::string>{"changing"});
  events->allow = true;
  events->log.clear();
  // With three tabs the accepted range is -1 to 2, so -2 and 3 are out of range, and 0 is already
  // active. None of them may even raise "changing".
  for (int v : {-2, 3, 0}) pc->SetTabIndex(v);
  EXPECT_EQ(pc->TabIndex(), 0);
  EXPECT_TRUE(events->log.empty());
  // The lock silences the events but not the change itself: the index does move from 0 to 2.
  pc->LockChange();
  pc->SetTabIndex(2);
  pc->UnlockChange();
  EXPECT_EQ(pc->TabIndex(), 2);
  EXPECT_TRUE(events->log.empty());
  pc->SetTabIndex(-1);
  EXPECT_EQ(pc->TabIndex(), -1);
  EXPECT_EQ(pc->MainTabVisibleIndex(), -1);
  EXPECT_EQ(events->log, (std::vector<std::string>{"changing", "change"}));
}

// While csLoading is set the index is only stored; Loaded later turns it into an active tab.
// Loading a form must not look like a user's change, so the event log has to stay empty
// throughout.
TEST_F(TabActivationTest, LoadingStoresAndLoadedAppliesWithoutEvents) {
  TTestTabControl* c = Create<TTestTabControl>(form);
  c->SetParent(form);
  events->Hook(c);
  c->IncludeState(csLoading);
  // Taken after the state is set, so that any layout caused by creating the control or giving it a
  // parent does not count.
  const int layouts = c->LayoutCount();
  c->Tabs()->Add("a");
  EXPECT_EQ(c->TabIndex(), -1);  // no automatic first tab while loading
  c->Tabs()->Add("b");
  c->SetTabIndex(1);
  EXPECT_EQ(c->TabIndex(), 1);
  EXPECT_EQ(c->LayoutCount(), layouts);  // no layout while loading
  c->Loaded();
  EXPECT_EQ(c->TabIndex(), 1);
  EXPECT_EQ(c->MainTabVisibleIndex(), 1);
  EXPECT_GT(c->LayoutCount(), 0);
  EXPECT_TRUE(events->log.empty());
}

TEST_F(TabActivationTest, HidingTheActiveTabActivatesANeighbour) {
  pc->mustBeVisible = true;
  AddTabs({"a", "b", "c"});
  struct Row {
    int active, hide, expected;
  };
  // Hiding the active tab moves to the next one (1 gives 2), and from the last tab back to the
  // previous one (2 gives 1). The index counts all tabs, hidden ones included, which is why hiding
  // tab 1 gives 2 and not 1.
  for (const Row& r : {Row{1, 1, 2}, Row{2, 2, 1}, Row{0, 0, 1}}) {
    // Each row leaves a tab hidden, so all are shown again before the next row sets its active
    // tab. After the last row tab 0 stays hidden, and the check below the loop relies on that.
    for (int i = 0; i < 3; ++i) pc->Tabs()->Tabs(i)->SetVisible(true);
    pc->SetTabIndex(r.active);
    pc->Tabs()->Tabs(r.hide)->SetVisible(false);
    EXPECT_EQ(pc->TabIndex(), r.expected) << r.active;
  }
  // An invisible tab cannot be made active: it becomes none.
  pc->SetTabIndex(0);
  EXPECT_EQ(pc->TabIndex(), -1);
}

// With the default test painter only the active tab can be selected. Style 8 switches to the
// painter that allows multi-selection, and the same call on tab 1, refused before, now succeeds.
TEST_F(TabActivationTest, SelectionRules) {
  AddTabs({"a", "b", "c"});
  pc->Tabs()->Tabs(1)->SetSelected(true);  // not the active tab: refused
  EXPECT_FALSE(pc->Tabs()->Tabs(1)->Selected());
  pc->Tabs()->Tabs(0)->SetSelected(true);
  EXPECT_TRUE(pc->Tabs()->Tabs(0)->Selected());
  EXPECT_FALSE(pc->MultiSelect());
  pc->SetStyle(8);
  pc->Tabs()->Tabs(1)->SetSelected(true);
  EXPECT_TRUE(pc->Tabs()->Tabs(1)->Selected());
  EXPECT_TRUE(pc->MultiSelect());
}

// ---------------------------------------------------------------------------

using TabKeyboardTest = TabControlTest;

TEST_F(TabKeyboardTest, NavigationKeys) {
  // One case of the key table. The position comes last with a default, so only the rows for
  // reversed tabs need to name it.
  struct Row {
    const char* name;
    int active;
    std::vector<int> disabled;
    WORD key;
    TShiftState shift;
    bool handled;
    int expected;
    TkxTabPosition position = tpTop;
  };
  const TShiftState none, ctrl = Shift({ssCtrl}), ctrlShift = Shift({ssCtrl, ssShift});
  // The arrows stop at the ends while Ctrl+Tab wraps, and both pass over disabled tabs: from 3
  // with tab 0 disabled, Ctrl+Tab lands on 1. A key can be handled without moving, as Right on the
  // last tab shows. With tpLeft the direction is reversed, so Right goes from 1 to 0 and Home goes
  // to 3.
  const Row rows[] = {
      {"right on last", 3, {}, VK_RIGHT, none, true, 3},
      {"left on first", 0, {}, VK_LEFT, none, true, 0},
      {"right", 1, {}, VK_RIGHT, none, true, 2},
      {"down", 1, {}, VK_DOWN, none, true, 2},
      {"up", 1, {}, VK_UP, none, true, 0},
      {"ctrl tab wraps", 3, {}, VK_TAB, ctrl, true, 0},
      {"ctrl tab skips disabled", 3, {0}, VK_TAB, ctrl, true, 1},
      {"ctrl shift tab wraps", 0, {}, VK_TAB, ctrlShift, true, 3},
      {"right skips disabled", 0, {1}, VK_RIGHT, none, true, 2},
      {"all disabled ahead", 0, {1, 2, 3}, VK_RIGHT, none, true, 0},
      {"alt right", 1, {}, VK_RIGHT, Shift({ssAlt}), false, 1},
      {"shift alt right", 1, {}, VK_RIGHT, Shift({ssShift, ssAlt}), false, 1},
      {"tab alone", 1, {}, VK_TAB, none, false, 1},
      {"shift tab", 1, {}, VK_TAB, Shift({ssShift}), false, 1},
      {"home", 2, {}, VK_HOME, none, true, 0},
      {"home skips disabled", 2, {0}, VK_HOME, none, true, 1},
      {"end", 1, {}, VK_END, none, true, 3},
      {"end skips disabled", 1, {3}, VK_END, none, true, 2},
      {"enter without focus", 1, {}, VK_RETURN, none, false, 1},
      {"other key", 1, {}, 'A', none, false, 1},
      {"reversed right", 1, {}, VK_RIGHT, none, true, 0, tpLeft},
      {"reversed down", 1, {}, VK_DOWN, none, true, 0, tpLeft},
      {"reversed home", 1, {}, VK_HOME, none, true, 3, tpLeft},
      {"reversed end", 2, {}, VK_END, none, true, 0, tpLeft},
  };
  AddTabs({"a", "b", "c", "d"});
  for (const Row& r : rows) {
    pc->SetTabPosition(r.position);
    // Enabling comes before activation and disabling after it. Otherwise a tab disabled by an
    // earlier row would still be disabled here and change the result.
    for (int i = 0; i < 4; ++i) pc->Tabs()->Tabs(i)->SetEnabled(true);
    pc->SetTabIndex(r.active);
    for (int d : r.disabled) pc->Tabs()->Tabs(d)->SetEnabled(false);
    WORD key = r.key;
    EXPECT_EQ(pc->HandleNavigationKey(key, r.shift), r.handled) << r.name;
    EXPECT_EQ(pc->TabIndex(), r.expected) << r.name;
  }
}

// When tabs are pressable, the arrows move only FocusedTab and leave TabIndex alone. Space or
// Enter then activates the marked tab and Space is seen to reset the mark to -1.
TEST_F(TabKeyboardTest, PressableTabsMoveAFocusMark) {
  AddTabs({"a", "b", "c"});
  pc->SetStyle(8);
  WORD key = VK_RIGHT;
  EXPECT_TRUE(pc->HandleNavigationKey(key, TShiftState()));
  EXPECT_EQ(pc->TabIndex(), 0);
  EXPECT_EQ(pc->FocusedTab(), 1);
  key = VK_RIGHT;
  pc->HandleNavigationKey(key, TShiftState());
  EXPECT_EQ(pc->FocusedTab(), 2);
  key = VK_SPACE;
  EXPECT_TRUE(pc->HandleNavigationKey(key, TShiftState()));
  EXPECT_EQ(pc->TabIndex(), 2);
  EXPECT_EQ(pc->FocusedTab(), -1);
  // With no mark set, the arrow starts from the active tab: Left from 2 marks 1, which Enter then
  // activates.
  key = VK_LEFT;
  pc->HandleNavigationKey(key, TShiftState());
  key = VK_RETURN;
  EXPECT_TRUE(pc->HandleNavigationKey(key, TShiftState()));
  EXPECT_EQ(pc->TabIndex(), 1);
  // Ctrl+Tab activates even here.
  key = VK_TAB;
  EXPECT_TRUE(pc->HandleNavigationKey(key, Shift({ssCtrl})));
  EXPECT_EQ(pc->TabIndex(), 2);
}

// Checks the three routes by which keys arrive: KeyDown, the dialog code query and the dialog key
// message.
TEST_F(TabKeyboardTest, KeyDownAndDialogKeys) {
  AddTabs({"a", "b", "c"});
  WORD key = VK_RIGHT;
  pc->KeyDown(key, TShiftState());
  // A consumed key is set to 0 in the caller's variable, which tells the caller that nothing is
  // left to process.
  EXPECT_EQ(key, 0);
  EXPECT_EQ(pc->TabIndex(), 1);
  // Without DLGC_WANTARROWS a dialog would use the arrow keys to move between controls and they
  // would not reach the tabs.
  EXPECT_NE(pc->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, 0);
  // The dialog key is sent with the control holding the focus. The ASSERT stops the test early if
  // the window could not take it, since the checks after it would then mislead.
  pc->SetFocus();
  ASSERT_EQ(GetFocus(), pc->Handle());
  EXPECT_EQ(pc->Perform(CM_DIALOGKEY, VK_RIGHT, 0), 1);
  EXPECT_EQ(pc->TabIndex(), 2);
  // A result of 0 reports the key as not handled, so it stays available to others.
  EXPECT_EQ(pc->Perform(CM_DIALOGKEY, 'Q', 0), 0);
}

TEST_F(TabKeyboardTest, Accelerators) {
  AddTabs({"&Info", "&Notes", "&History"});
  struct Row {
    bool visible, enabled;
    int expected;
    LRESULT result;
  };
  // The letter N belongs to tab 1. It activates only when that tab is both visible and enabled;
  // otherwise the message returns 0 and tab 0 stays active.
  for (const Row& r : {Row{true, true, 1, 1}, Row{false, true, 0, 0}, Row{true, false, 0, 0}}) {
    pc->SetTabIndex(0);
    pc->Tabs()->Tabs(1)->SetVisible(r.visible);
    pc->Tabs()->Tabs(1)->SetEnabled(r.enabled);
    EXPECT_EQ(pc->Perform(CM_DIALOGCHAR, 'N', 0), r.result);
    EXPECT_EQ(pc->TabIndex(), r.expected);
    pc->Tabs()->Tabs(1)->SetVisible(true);
    pc->Tabs()->Tabs(1)->SetEnabled(true);
  }
  // A lower-case h finds "&History", so the match ignores case. The test never sets the focus
  // itself, yet the control has it at the end.
  EXPECT_EQ(pc->Perform(CM_DIALOGCHAR, 'h', 0), 1);
  EXPECT_EQ(pc->TabIndex(), 2);
  EXPECT_EQ(GetFocus(), pc->Handle());
}

// ---------------------------------------------------------------------------

using TabMouseTest = TabControlTest;

// With this painter the press alone activates, so the first step sends no release. The tabs cover
// x from 0 to 120 (50 + 40 + 30), which leaves 250 beyond the last one. A disabled tab, an empty
// spot and the right button all leave the index at 1.
TEST_F(TabMouseTest, APressActivatesATab) {
  AddTabs({"50", "40", "30"});
  pc->Tabs()->Tabs(2)->SetEnabled(false);
  Press(Center(TabRect(1)));
  EXPECT_EQ(pc->TabIndex(), 1);
  Click(Center(TabRect(2)));
  EXPECT_EQ(pc->TabIndex(), 1);
  Click(TPoint(250, 10));  // no tab there
  EXPECT_EQ(pc->TabIndex(), 1);
  pc->MouseDown(mbRight, TShiftState(), Center(TabRect(0)).X, Center(TabRect(0)).Y);
  EXPECT_EQ(pc->TabIndex(), 1);
}

// The press only records PressedTab, and the release activates if it is still set. Dragging off
// the tab clears it, so a release over another tab activates neither.
TEST_F(TabMouseTest, PressableTabsActivateOnReleaseOverTheSameTab) {
  AddTabs({"50", "40", "30"});
  pc->SetStyle(8);
  Press(Center(TabRect(1)));
  EXPECT_EQ(pc->TabIndex(), 0);
  EXPECT_EQ(pc->PressedTab(), 1);
  Release(Center(TabRect(1)));
  EXPECT_EQ(pc->TabIndex(), 1);
  EXPECT_EQ(pc->PressedTab(), -1);
  Press(Center(TabRect(2)));
  pc->MouseMove(Shift({ssLeft}), Center(TabRect(0)).X, Center(TabRect(0)).Y);
  EXPECT_EQ(pc->PressedTab(), -1);
  Release(Center(TabRect(0)));
  EXPECT_EQ(pc->TabIndex(), 1);
}

// Ctrl+click toggles a tab's selection without activating it: tab 1 goes off and on again while
// the index stays 0. On the active tab itself the toggle leaves no active tab, hence -1.
TEST_F(TabMouseTest, CtrlTogglesSelectionWithMultiSelection) {
  AddTabs({"50", "40", "30"});
  pc->SetStyle(8);
  pc->Tabs()->Tabs(1)->SetSelected(true);
  pc->Tabs()->Tabs(2)->SetSelected(true);
  ASSERT_TRUE(pc->MultiSelect());
  Click(Center(TabRect(1)), Shift({ssCtrl}));
  EXPECT_FALSE(pc->Tabs()->Tabs(1)->Selected());
  EXPECT_EQ(pc->TabIndex(), 0);
  Click(Center(TabRect(1)), Shift({ssCtrl}));
  EXPECT_TRUE(pc->Tabs()->Tabs(1)->Selected());
  Click(Center(TabRect(0)), Shift({ssCtrl}));
  EXPECT_EQ(pc->TabIndex(), -1);
  // Without Ctrl the tab is activated, which deselects all.
  Click(Center(TabRect(2)));
  EXPECT_EQ(pc->TabIndex(), 2);
  EXPECT_FALSE(pc->Tabs()->Tabs(1)->Selected());
  // A painter without multi-selection activates with Ctrl held too.
  pc->SetStyle(7);
  Click(Center(TabRect(1)), Shift({ssCtrl}));
  EXPECT_EQ(pc->TabIndex(), 1);
}

// HotTab needs HotTrack on, an enabled tab under the pointer and no held left button. Each move
// breaks or restores one of these conditions.
TEST_F(TabMouseTest, HotTabFollowsThePointer) {
  AddTabs({"50", "40", "30"});
  pc->Tabs()->Tabs(2)->SetEnabled(false);
  const TPoint p1 = Center(TabRect(1));
  pc->MouseMove(TShiftState(), p1.X, p1.Y);
  EXPECT_EQ(pc->HotTab(), -1);  // HotTrack off
  pc->SetHotTrack(true);
  pc->MouseMove(TShiftState(), p1.X, p1.Y);
  EXPECT_EQ(pc->HotTab(), 1);
  pc->MouseMove(TShiftState(), Center(TabRect(0)).X, 5);
  EXPECT_EQ(pc->HotTab(), 0);
  pc->MouseMove(TShiftState(), Center(TabRect(2)).X, 5);
  EXPECT_EQ(pc->HotTab(), -1);  // disabled
  pc->MouseMove(TShiftState(), 150, 150);
  EXPECT_EQ(pc->HotTab(), -1);
  pc->MouseMove(Shift({ssLeft}), p1.X, p1.Y);
  EXPECT_EQ(pc->HotTab(), -1);  // not while the button is held
}

// The wheel counts only over the tab band, here the top 20 pixels, so y = 10 is inside and y = 100
// is on the page. The wheel methods take screen coordinates, which is why the points are
// converted.
TEST_F(TabMouseTest, WheelStepsTheArrowsOverTheTabBandOnly) {
  for (int i = 0; i < 10; ++i) pc->Tabs()->Add("50");
  ASSERT_EQ(pc->FirstVisibleTab(), 0);
  const TPoint band = pc->ClientToScreen(TPoint(100, 10));
  const TPoint page = pc->ClientToScreen(TPoint(100, 100));
  EXPECT_FALSE(pc->DoMouseWheelDown(TShiftState(), page));
  EXPECT_EQ(pc->FirstVisibleTab(), 0);
  // The wheel is reported as handled although nothing can scroll, so the return value means "over
  // the band" and not "moved".
  EXPECT_TRUE(pc->DoMouseWheelUp(TShiftState(), band));  // the left arrow is disabled
  EXPECT_EQ(pc->FirstVisibleTab(), 0);
  EXPECT_TRUE(pc->DoMouseWheelDown(TShiftState(), band));
  EXPECT_EQ(pc->FirstVisibleTab(), 1);
  EXPECT_TRUE(pc->DoMouseWheelUp(TShiftState(), band));
  EXPECT_EQ(pc->FirstVisibleTab(), 0);
  pc->SetMultiLine(true);
  // With several lines there is nothing to step through, and the same point that scrolled before
  // is now refused.
  EXPECT_FALSE(pc->DoMouseWheelDown(TShiftState(), band));
}

// ---------------------------------------------------------------------------

using TabNavigatorTest = TabControlTest;

// A press steps at once and starts the timer at 300; the first tick shortens it to 150 and steps
// again. Ticks are called directly, so the test does not wait for real time.
TEST_F(TabNavigatorTest, PressScrollsAndRepeats) {
  for (int i = 0; i < 10; ++i) pc->Tabs()->Add("50");
  ASSERT_TRUE(pc->NavigatorButtons().Contains(nbBottomRight));
  EXPECT_EQ(pc->NavigatorButtonState(nbTopLeft), nbsDisabled);
  // Both points are taken once and reused, because scrolling leaves the two buttons where they
  // are.
  const TPoint right = Center(P()->ButtonRect(nbBottomRight));
  const TPoint left = Center(P()->ButtonRect(nbTopLeft));
  Press(left);  // disabled: nothing
  // The timer is created on demand, so a press on a disabled arrow leaves it null. This is checked
  // before the first effective press, which creates it.
  EXPECT_EQ(pc->RepeatTimer(), nullptr);
  Press(right);
  EXPECT_EQ(pc->FirstVisibleTab(), 1);
  EXPECT_EQ(pc->NavigatorButtonState(nbBottomRight), nbsPressed);
  ASSERT_NE(pc->RepeatTimer(), nullptr);
  EXPECT_TRUE(pc->RepeatTimer()->Enabled());
  EXPECT_EQ(pc->RepeatTimer()->Interval(), 300u);
  EXPECT_EQ(pc->NavigatorButtonState(nbTopLeft), nbsNormal);
  pc->RepeatTimerTick(nullptr);
  EXPECT_EQ(pc->RepeatTimer()->Interval(), 150u);
  EXPECT_EQ(pc->FirstVisibleTab(), 2);
  // Leaving the button stops it.
  pc->MouseMove(Shift({ssLeft}), 100, 100);
  EXPECT_FALSE(pc->RepeatTimer()->Enabled());
  EXPECT_EQ(pc->NavigatorButtonState(nbBottomRight), nbsNormal);
  EXPECT_TRUE(pc->PressedButtons().Empty());
  // A tick that arrives after the pointer has left must not scroll, since no button is pressed any
  // more.
  pc->RepeatTimerTick(nullptr);
  EXPECT_EQ(pc->FirstVisibleTab(), 2);
  // A press and release: one step, the timer stops.
  Click(right);
  // Only the press steps; the release must not add a second one, so the first tab goes from 2 to
  // 3.
  EXPECT_EQ(pc->FirstVisibleTab(), 3);
  EXPECT_FALSE(pc->RepeatTimer()->Enabled());
  EXPECT_EQ(pc->NavigatorButtonState(nbBottomRight), nbsNormal);
}

TEST_F(TabNavigatorTest, ArrowStatesAtBothEndsAndScrollTabs) {
  for (int i = 0; i < 10; ++i) pc->Tabs()->Add("50");
  pc->ScrollTabs(100);
  // The two 20-wide buttons leave 300 - 40 = 260 for tabs. Five tabs of 50 take 250 and six would
  // take 300, so scrolling stops when tabs 5 to 9 are in view, however large the step is.
  EXPECT_EQ(pc->FirstVisibleTab(), 5);
  EXPECT_EQ(pc->LastVisibleTab(), 9);
  EXPECT_TRUE(pc->LastTabWhole());
  EXPECT_EQ(pc->NavigatorButtonState(nbBottomRight), nbsDisabled);
  EXPECT_EQ(pc->NavigatorButtonState(nbTopLeft), nbsNormal);
  // A negative count scrolls back: 5 - 2 gives 3, away from both ends, so both arrows can be used.
  pc->ScrollTabs(-2);
  EXPECT_EQ(pc->FirstVisibleTab(), 3);
  EXPECT_EQ(pc->NavigatorButtonState(nbBottomRight), nbsNormal);
  pc->ScrollTabs(-100);
  EXPECT_EQ(pc->FirstVisibleTab(), 0);
  EXPECT_EQ(pc->NavigatorButtonState(nbTopLeft), nbsDisabled);
  pc->SetMultiLine(true);
  // With several lines ScrollTabs does nothing and the first visible tab stays 0.
  pc->ScrollTabs(3);
  EXPECT_EQ(pc->FirstVisibleTab(), 0);
}

// Follows the go button through hot, pressed, dialog showing and back to normal, then asks which
// points accept clicks in the form designer.
TEST_F(TabNavigatorTest, HotButtonAndGoButtonPressAndRelease) {
  for (int i = 0; i < 10; ++i) pc->Tabs()->Add("50");
  pc->SetOptions(TkxPCOptions{pcoGoDialog});
  ASSERT_TRUE(pc->NavigatorButtons().Contains(nbGoDialog));
  pc->SetHotTrack(true);
  // Read after SetOptions, because the third button widens the strip from 40 to 60 and so shifts
  // the rectangles.
  const TPoint go = Center(P()->ButtonRect(nbGoDialog));
  pc->MouseMove(TShiftState(), go.X, go.Y);
  EXPECT_EQ(pc->NavigatorButtonState(nbGoDialog), nbsHotTrack);
  EXPECT_TRUE(pc->HotButtons().Contains(nbGoDialog));
  Press(go);
  EXPECT_EQ(pc->NavigatorButtonState(nbGoDialog), nbsPressed);
  EXPECT_EQ(pc->FirstVisibleTab(), 0);  // the go button does not scroll
  // Releasing it opens the go dialog; the button stays pressed while it shows.
  Release(go);
  ASSERT_TRUE(pc->GoDialogShowing());
  EXPECT_EQ(pc->NavigatorButtonState(nbGoDialog), nbsPressed);
  pc->GoDialog()->ClosePopup(false);
  EXPECT_FALSE(pc->GoDialogShowing());
  // Only "pressed" is ruled out here, because the state after closing may depend on where the
  // pointer is. The exact state is checked once the pointer has been moved away.
  EXPECT_NE(pc->NavigatorButtonState(nbGoDialog), nbsPressed);
  EXPECT_TRUE(pc->PressedButtons().Empty());
  pc->MouseMove(TShiftState(), 100, 100);
  EXPECT_EQ(pc->NavigatorButtonState(nbGoDialog), nbsNormal);
  // The form designer may switch tabs and scroll, but not open the go list.
  EXPECT_TRUE(pc->GetDesignHitTest(Center(P()->ButtonRect(nbBottomRight)).X, 5, TShiftState()));
  EXPECT_FALSE(pc->GetDesignHitTest(go.X, go.Y, TShiftState()));
  // Tab 1 accepts the click because it would switch tabs. Tab 0 is already active, so a click
  // there is left to the designer.
  EXPECT_TRUE(pc->GetDesignHitTest(Center(TabRect(1)).X, 5, TShiftState()));
  EXPECT_FALSE(pc->GetDesignHitTest(Center(TabRect(0)).X, 5, TShiftState()));
}

}  // namespace pc_tests

// Docks on a real form: the row layout of dockable windows of fixed content
// size, the refusals, the bound lines and the frame of a docked window.
#include "BarDock.h"

#include "BarDockFixture.h"
#include "BarLayoutFixture.h"
#include "BarToolbar.h"

namespace {

// Where a window ended up: the effective row, the left edge and the whole width, border included.
struct TPlace {
  int row, pos, length;
  bool operator==(const TPlace&) const = default;
};
// Lets a failed comparison print the places in readable form.
std::ostream& operator<<(std::ostream& os, const TPlace& p) {
  return os << "{row " << p.row << ", pos " << p.pos << ", length " << p.length << "}";
}

// Each case fills a fresh dock of 400 pixels with windows 100 long, lays it out once and compares
// every window's place with the expected one.
TEST_F(BarDockTest, RowLayout) {
  struct TWanted {
    // These are requests. The layout may move a window along its row, wrap it into another row or
    // close up empty rows, so the places can differ from them.
    int row, pos;
    TBarShrinkMode shrink = kbsmNone;
    int minimum = 0;
    bool fullSize = false, stretch = false;
  };
  // In the chevron case five windows need 500 of 400 pixels, so 100 must go: the last gives 60 and
  // reaches its minimum of 40, and the fourth gives the other 40 and ends at 60. In the wrapping
  // case the fifth window asks for position 400, but the dock ends there, so in its new row it
  // starts at 400 - 100 = 300.
  struct Case {
    const char* name;
    std::vector<TWanted> windows;
    bool limitToOneRow;
    std::vector<TPlace> places;
  } cases[] = {
      {"a window starts after the one before; the last gap shrinks to the end",
       {{0, 0}, {0, 50}, {0, 500}},
       false,
       {{0, 0, 100}, {0, 100, 100}, {0, 300, 100}}},
      {"chevron windows give up length from the end",
       {{0, 0, kbsmChevron, 40},
        {0, 100, kbsmChevron, 40},
        {0, 200, kbsmChevron, 40},
        {0, 300, kbsmChevron, 40},
        {0, 400, kbsmChevron, 40}},
       false,
       {{0, 0, 100}, {0, 100, 100}, {0, 200, 100}, {0, 300, 60}, {0, 360, 40}}},
      {"windows that cannot shrink wrap into a new row",
       {{0, 0}, {0, 100}, {0, 200}, {0, 300}, {0, 400}},
       false,
       {{0, 0, 100}, {0, 100, 100}, {0, 200, 100}, {0, 300, 100}, {1, 300, 100}}},
      {"with LimitToOneRow they stay in row 0",
       {{0, 0}, {0, 100}, {0, 200}, {0, 300}, {2, 400}},
       true,
       {{0, 0, 100}, {0, 100, 100}, {0, 200, 100}, {0, 300, 100}, {0, 400, 100}}},
      {"a full-size window has its row alone and as long as the dock",
       {{0, 0, kbsmNone, 0, true}, {0, 150}},
       false,
       {{0, 0, 400}, {1, 150, 100}}},
      {"a stretching window fills the gap to the next",
       {{0, 0, kbsmNone, 0, false, true}, {0, 300}},
       false,
       {{0, 0, 300}, {0, 300, 100}}},
      {"a stretching window last in its row fills it",
       {{0, 50, kbsmNone, 0, false, true}},
       false,
       {{0, 0, 400}}},
      {"empty rows between go", {{0, 0}, {3, 0}}, false, {{0, 0, 100}, {1, 0, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBarDock* dock = Dock();
    dock->SetLimitToOneRow(c.limitToOneRow);
    std::vector<TFixedWindow*> windows;
    // Holds back the layout until all windows are in. Otherwise each new one would be laid out in
    // a half-filled dock, before its FullSize and Stretch are set.
    dock->LockRelayout();
    for (const TWanted& s : c.windows) {
      TFixedWindow* w = Window(dock, s.row, s.pos, s.shrink, s.minimum);
      w->SetFullSize(s.fullSize);
      w->SetStretch(s.stretch);
      windows.push_back(w);
    }
    dock->UnlockRelayout();
    std::vector<TPlace> places;
    for (TFixedWindow* w : windows) places.push_back({w->EffectiveRow(), w->Left(), w->Width()});
    EXPECT_EQ(places, c.places);
    int rows = 0;
    // Rows count from 0, so the highest expected row plus one is their number. Each is 24 high: 20
    // of content and 4 of border.
    for (const TPlace& p : c.places) rows = std::max(rows, p.row + 1);
    EXPECT_EQ(dock->Height(), rows * 24);
    dock->Free();
  }
}

TEST_F(BarDockTest, AnEmptyDockIsOnePixelThickOnlyWithFixAlign) {
  TBarDock* dock = Dock();
  TFixedWindow* w = Window(dock, 0, 0);
  EXPECT_EQ(dock->Height(), 24);
  // A hidden window counts as absent, so the dock falls from 24 pixels to nothing at once.
  w->Hide();
  EXPECT_EQ(dock->Height(), 0);
  dock->SetFixAlign(true);
  EXPECT_EQ(dock->Height(), 1);
}

TEST_F(BarDockTest, ABottomDockGrowingARowKeepsItsBottomEdge) {
  TBarDock* dock = Dock(dpBottom);
  Window(dock, 0, 0);
  const int bottom = form->ClientHeight();
  EXPECT_EQ(dock->Top() + dock->Height(), bottom);
  // The second row doubles the height to 48, so the top edge has to move up by 24 for the bottom
  // edge to stay on the form's.
  Window(dock, 1, 0);
  EXPECT_EQ(dock->Height(), 48);
  EXPECT_EQ(dock->Top() + dock->Height(), bottom);
}

TEST_F(BarDockTest, RefusalsLeaveTheDockUnchanged) {
  TBarDock* dock = Dock();
  Window(dock, 0, 0);
  try {
    // The position can only be chosen while the dock is empty. The refusal has to come before
    // anything is changed, which is why both Position and Align are checked afterwards.
    dock->SetPosition(dpLeft);
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(std::string(e.Message()),
              "Cannot change Position of a TBarDock if it already contains controls");
  }
  EXPECT_EQ(dock->Position(), dpTop);
  EXPECT_EQ(dock->Align(), alTop);

  auto* window = Create<TFixedWindow>(form);
  window->SetParent(form);
  auto* inner = Create<TBarDock>(form);
  // Tries a dockable window standing on the form and then a dock. After each refusal the inner
  // dock must still have no parent.
  for (TWinControl* parent : std::vector<TWinControl*>{window, dock}) {
    try {
      inner->SetParent(parent);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(std::string(e.Message()),
                "A TBarDock control cannot be placed inside a tool window or another TBarDock");
    }
    EXPECT_EQ(inner->Parent(), nullptr);
  }
}

TEST_F(BarDockTest, BoundLinesTakeAPixelOfTheClientAreaPerSide) {
  TBarDock* dock = Dock();
  Window(dock, 0, 0);
  const TRect before = dock->ClientRect();
  // The top and bottom lines take two pixels of height and the left one a pixel of width. Without
  // a right line the client width shrinks by 1 only.
  dock->SetBoundLines(TBarDockBoundLines{blTop, blBottom, blLeft});
  EXPECT_EQ(dock->NonClientWidth(), 1);
  EXPECT_EQ(dock->NonClientHeight(), 2);
  EXPECT_EQ(dock->ClientWidth(), before.Width() - 1);
  dock->RelayoutRows();
  // The layout adds the lines outside the row: the dock grows to 26 and its client area is again
  // the full 24 of the row.
  EXPECT_EQ(dock->Height(), 24 + 2);
  EXPECT_EQ(dock->ClientHeight(), 24);
}

TEST_F(BarDockTest, ADockedWindowsBorderAndHandle) {
  TBarDock* dock = Dock();
  // The fixture's docks have dragging off, but this test is about the grips.
  dock->SetAllowDrag(true);
  TFixedWindow* w = Window(dock, 0, 0);
  struct Case {
    const char* name;
    TBarDragHandleStyle style;
    bool closeButton;
    // Only the horizontal part varies: a single grip adds 6 pixels to the bare 4, a double one 9,
    // and the close button another 8 to the single grip's 10.
    TPoint border;
  } cases[] = {
      {"single grip", dhSingle, false, TPoint(10, 4)},
      {"double grip", dhDouble, false, TPoint(13, 4)},
      {"no grip", dhNone, false, TPoint(4, 4)},
      {"close button", dhSingle, true, TPoint(18, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->SetDragHandleStyle(c.style);
    w->SetCloseButtonWhenDocked(c.closeButton);
    TPoint border;
    w->GetDockedBorderSize(border);
    EXPECT_EQ(border, c.border);
  }
  TRect close;
  // Relies on the state the last case left, a single grip with a close button, so it must come
  // before the button is switched off below. The button is a square of 11 pixels.
  w->DockedCloseRect(false, close);
  EXPECT_EQ(close, TRect(3, 2, 14, 13));
  // The window is its content plus the border, and its client area the content.
  w->SetCloseButtonWhenDocked(false);
  w->SetDragHandleStyle(dhSingle);
  dock->RelayoutRows();
  EXPECT_EQ(w->Height(), 24);
  // The window's length stays 100 whatever its border, so the grip's room is taken from the
  // content.
  EXPECT_EQ(w->ClientWidth(), 100 - 10);
  EXPECT_EQ(w->ClientHeight(), 20);
  EXPECT_EQ(w->CurrentDock(), dock);
  EXPECT_EQ(w->LastDock(), dock);
  EXPECT_EQ(dock->AssociatedCount(), 1);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Moving between docks

class TDockEventLog : public TObject {
  // Writes a window's docking events down as text, so that one comparison checks their order,
  // their number and their arguments.
  KL_CLASS(TDockEventLog, TObject)
 public:
  void Changing(TObject*, bool Floating, TBarDock* To) {
    events.push_back("changing " + Describe(Floating, To));
  }
  void ChangingHidden(TObject*, bool Floating, TBarDock* To) {
    events.push_back("changing hidden " + Describe(Floating, To));
  }
  void Recreating(TObject*) { events.push_back("recreating"); }
  void Recreated(TObject*) { events.push_back("recreated"); }
  void Move(TObject*) { events.push_back("move"); }
  void Changed(TObject*) { events.push_back("changed"); }
  void Listen(TBarCustomDockableWindow* W) {
    W->OnDockChanging = TBarDockChangingEvent(this, &TDockEventLog::Changing);
    W->OnDockChangingHidden = TBarDockChangingEvent(this, &TDockEventLog::ChangingHidden);
    W->OnRecreating = TNotifyEvent(this, &TDockEventLog::Recreating);
    W->OnRecreated = TNotifyEvent(this, &TDockEventLog::Recreated);
    W->OnMove = TNotifyEvent(this, &TDockEventLog::Move);
    W->OnDockChanged = TNotifyEvent(this, &TDockEventLog::Changed);
  }
  std::vector<std::string> events;

 private:
  static std::string Describe(bool Floating, TBarDock* To) {
    // Docks appear by name, so a test has to name its docks to tell them apart.
    return std::string(Floating ? "floating" : "docked") + " to " +
           (To ? std::string(To->Name()) : "nil");
  }
};

// Moving to another dock keeps the same window handle, yet the recreating and recreated events are
// still sent around the move.
TEST_F(BarDockTest, MovingAWindowBetweenDocksKeepsItsWindow) {
  TBarDock* a = Dock();
  a->SetName("A");
  TBarDock* b = Dock(dpBottom);
  b->SetName("B");
  TFixedWindow* w = Window(a, 0, 0);
  const HWND handle = w->Handle();
  auto* log = Create<TDockEventLog>();
  // Listens only now, so that the first docking in A leaves no entries.
  log->Listen(w);

  w->SetParent(b);

  EXPECT_EQ(log->events, (std::vector<std::string>{"changing docked to B", "recreating",
                                                   "changing hidden docked to B", "move",
                                                   "recreated", "changed"}));
  EXPECT_EQ(w->WindowHandle(), handle);
  // Asks Windows itself, so the real window must have moved and not just the control's Parent
  // property.
  EXPECT_EQ(GetParent(handle), b->Handle());
  EXPECT_TRUE(IsWindowVisible(handle));
  EXPECT_EQ(w->CurrentDock(), b);
  EXPECT_EQ(w->LastDock(), b);
  EXPECT_EQ(a->AssociatedCount(), 0);
  ASSERT_EQ(b->AssociatedCount(), 1);
  EXPECT_EQ(b->Associated(0), w);
  // The dock left behind has no window any more and FixAlign is off, so it collapses.
  EXPECT_EQ(a->Height(), 0);
  EXPECT_EQ(b->Height(), 24);
  // The window outlives the log: it must not tell it of its last moves.
  w->OnDockChanging = w->OnDockChangingHidden = nullptr;
  w->OnRecreating = w->OnRecreated = w->OnMove = w->OnDockChanged = nullptr;
  log->Free();
}

// ---------------------------------------------------------------------------
// Toolbars in docks

class BarDockToolbarTest : public BarDockTest {
 protected:
  // A toolbar of Count items of 30 x 22 docked in Dock.
  TBarToolbar* Toolbar(TBarDock* Dock, int Count) {
    auto* tb = Create<TBarToolbar>(form);
    // The items go in before the toolbar is docked, so the first layout already knows its size.
    for (int i = 0; i < Count; ++i) tb->Items()->Add(Create<TFixedItem>(form));
    tb->SetParent(Dock);
    return tb;
  }
};

TEST_F(BarDockToolbarTest, AToolbarInALeftDockIsVerticalAndTakesItsChevronLimitFromTheRow) {
  TBarDock* left = Dock(dpLeft);
  // The items need 20 * 22 = 440 pixels, while the whole form is only 300 high, so the toolbar is
  // sure to be too long.
  TBarToolbar* tb = Toolbar(left, 20);
  EXPECT_EQ(tb->View()->Orientation(), axVertical);
  // 20 items of 22 pixels do not fit the dock's height: the toolbar gets the
  // dock's length and shows a chevron within it.
  TPoint border;
  tb->GetDockedBorderSize(border);
  EXPECT_EQ(border, TPoint(4, 4));
  EXPECT_EQ(tb->Height(), left->ClientHeight());
  // The limit is for the items alone, so the border's 4 pixels come off the dock's length.
  EXPECT_EQ(tb->ChevronLimitFor(left, axVertical), left->ClientHeight() - border.Y);
  EXPECT_EQ(tb->View()->ChevronGap(), left->ClientHeight() - border.Y);
  EXPECT_EQ(tb->Width(), 30 + 4);
  // Another dock, or another shrink mode, gives no limit.
  TBarDock* top = Dock();
  // The limit depends on the dock asked about, not just on the toolbar: 0 means that there is
  // none.
  EXPECT_EQ(tb->ChevronLimitFor(top, axHorizontal), 0);
  tb->SetShrinkMode(kbsmNone);
  EXPECT_EQ(tb->ChevronLimitFor(left, axVertical), 0);
  // The writer re-laid out the dock: the toolbar is as long as its items.
  EXPECT_EQ(tb->Height(), 20 * 22 + border.Y);
}

TEST_F(BarDockToolbarTest, AToolbarIsAsThickAsTheOthersOfItsRow) {
  TBarDock* top = Dock();
  TFixedWindow* thick = Window(top, 0, 0);
  // A plain field of the test window, so the dock does not notice the change until RelayoutRows
  // below.
  thick->thickness = 40;
  TBarToolbar* tb = Toolbar(top, 2);
  tb->SetDockPos(200);
  top->RelayoutRows();
  TPoint minimum;
  tb->RowMinimumSize(minimum);
  // The row's demand is a content size without the border, and it says nothing about length. The
  // toolbar's own items are 22 high, but it must fill 40, which makes 44 with the border.
  EXPECT_EQ(minimum, TPoint(0, 40));
  EXPECT_EQ(tb->Height(), 44);
  // Alone in a row of its own, or free-standing, nothing holds it.
  tb->SetDockRow(1);
  // The thick window stayed in row 0, so it no longer counts.
  tb->RowMinimumSize(minimum);
  EXPECT_EQ(minimum, TPoint(0, 0));
  tb->SetParent(form);
  tb->RowMinimumSize(minimum);
  EXPECT_EQ(minimum, TPoint(0, 0));
}

// ---------------------------------------------------------------------------
// The background

TEST_F(BarDockTest, TheBackgroundLinesUpAcrossDocksAndTheirWindows) {
  auto* background = Create<TFakeBackground>(form);
  TBarDock* top = Dock();
  TFixedWindow* w = Window(top, 0, 0);
  TBarDock* left = Dock(dpLeft);
  left->SetBoundLines(TBarDockBoundLines{blTop});
  Window(left, 0, 0);
  top->SetBackground(background);
  left->SetBackground(background);
  // The rectangles below depend on this. The left dock starts at 24 and its bound line takes one
  // more pixel, so the form's origin lies 25 above its client area. Its width is 100 because the
  // fixed window does not turn with the dock: 96 of content and 4 of border.
  ASSERT_EQ(left->Top(), 24);

  struct Case {
    const char* name;
    TWinControl* control;
    // The window's frame is 2 pixels on each side, so the form's origin is at -2, -2 for it, and
    // its client area ends at 96, 20.
    TRect painted;  // the background's rectangle, its origin the form's client origin
  } cases[] = {
      {"top dock", top, TRect(0, 0, 400, 24)},
      {"left dock below it, under its bound line", left, TRect(0, -25, 100, left->ClientHeight())},
      {"window in the top dock", w, TRect(-2, -2, 96, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bitmap is as large as the whole control and starts white, so paint outside the client
    // area would show.
    TPixels pixels(c.control->Width(), c.control->Height(), RGB(255, 255, 255));
    // Creating and showing the controls may have painted already, and only the message sent below
    // should count.
    background->painted.clear();
    EXPECT_EQ(c.control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(pixels.dc), 0), 1);
    ASSERT_EQ(background->painted.size(), 1u);
    EXPECT_EQ(background->painted[0], c.painted);
    EXPECT_EQ(pixels.At(0, 0), background->color);
    // Nothing beyond the client area.
    if (c.control->ClientWidth() < c.control->Width()) {
      // Of the three only the docked window is checked here, as it alone has a frame at its right
      // side: column 96 of its 100 must still be white.
      EXPECT_EQ(pixels.At(c.control->ClientWidth(), 0), RGB(255, 255, 255));
    }
  }

  // Windows keep their own colour without BackgroundOnToolbars; a background
  // without content is ignored.
  top->SetBackgroundOnToolbars(false);
  for (TWinControl* control : std::vector<TWinControl*>{w, left}) {
    // The window goes first, while the background still has content, so only BackgroundOnToolbars
    // can hold it back. The left dock still has that setting on, so for it the missing content
    // must be the reason.
    if (control == left) background->content = false;
    TPixels pixels(control->Width(), control->Height());
    background->painted.clear();
    control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(pixels.dc), 0);
    EXPECT_TRUE(background->painted.empty());
    EXPECT_EQ(pixels.At(0, 0), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
  }
}

TEST_F(BarDockTest, TheBackgroundsHandlersPaletteAndNotifications) {
  auto* first = Create<TFakeBackground>(form);
  auto* second = Create<TFakeBackground>(form);
  TBarDock* dock = Dock();
  TFixedWindow* w = Window(dock, 0, 0);
  dock->SetBackground(first);
  EXPECT_EQ(first->handlers.size(), 1u);
  dock->SetBackground(second);
  // The dock must withdraw its handler from the old background, or changes there would go on
  // reaching a dock that no longer shows it.
  EXPECT_TRUE(first->handlers.empty());
  EXPECT_EQ(second->handlers.size(), 1u);

  // A change repaints the dock and its windows.
  ValidateRect(dock->Handle(), nullptr);
  ValidateRect(w->Handle(), nullptr);
  // Both windows were validated just before, so an update region found now comes from this call.
  second->Changed();
  EXPECT_TRUE(GetUpdateRect(dock->Handle(), nullptr, FALSE));
  EXPECT_TRUE(GetUpdateRect(w->Handle(), nullptr, FALSE));

  dock->Perform(CM_SYSCOLORCHANGE, 0, 0);
  // The dock passes the message on, and the background hears it once although a window is docked
  // there too.
  EXPECT_EQ(second->colorChanges, 1);

  EXPECT_EQ(dock->GetPalette(), second->palette);
  // The docked window hands on the palette of its dock's background and has none of its own.
  EXPECT_EQ(w->GetPalette(), second->palette);
  second->content = false;
  EXPECT_EQ(dock->GetPalette(), nullptr);
  // Content is back before the window leaves the dock, so the missing palette below can only come
  // from leaving.
  second->content = true;
  w->SetParent(form);
  EXPECT_EQ(w->GetPalette(), nullptr);

  // A freed background leaves the dock; a freed dock leaves its background.
  second->Free();
  EXPECT_EQ(dock->Background(), nullptr);
  dock->SetBackground(first);
  dock->Free();
  // A handler left behind would call into the freed dock at the next change.
  EXPECT_TRUE(first->handlers.empty());
}

}  // namespace

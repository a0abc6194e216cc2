// The toolbar placed directly on a form: sizing with the chevron, child
// controls as control items, the chevron's text and glyph, hints, font
// changes, the free-standing dockable window and the menu bar the
// application builds.
#include "BarToolbar.h"

#include "BarPopupFixture.h"
#include "Classes.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

namespace {

// Records what happens to a toolbar and its items.
class TToolbarLog : public TObject {
  KL_CLASS(TToolbarLog, TObject)
 public:
  // Takes a snapshot while the handler runs: who was clicked, how many popups are visible and
  // whether the view is still in its modal loop. Later checks can then tell whether the command
  // ran before or after the menu closed. With no view set, the loop flag comes out false.
  void Click(TObject* Sender) {
    clicks.push_back(static_cast<TComponent*>(Sender)->Name());
    popupsAtClick = VisiblePopups();
    inLoopAtClick = view && view->State().Contains(vcInLoop);
  }
  void Event(TObject*) { events.push_back("event"); }
  std::vector<std::string> clicks;
  std::vector<std::string> events;
  // Both start values are ones a passing test does not expect, so a click that never arrives
  // cannot look like a good one.
  int popupsAtClick = -1;
  bool inLoopAtClick = true;
  TBarView* view = nullptr;
};

// A toolbar that counts its size computations.
class TCountingToolbar : public TBarToolbar {
  KL_CLASS(TCountingToolbar, TBarToolbar)
 public:
  using TBarToolbar::TBarToolbar;
  // Counts the call and then lets the real computation run, so the toolbar still gets its proper
  // size while the test counts.
  void ComputeSizeFor(bool UseCurrent, TPoint& Size, TBarDock* Dock, bool Floating) override {
    ++computed;
    inherited::ComputeSizeFor(UseCurrent, Size, Dock, Floating);
  }
  int computed = 0;
};

// A menu font twice the system's height, for the non-client metrics change.
BOOL WINAPI LargeMenuFontParameters(UINT Action, UINT Param, PVOID Value, UINT WinIni) {
  // The real call comes first because it fills the whole structure. The menu font height is
  // overwritten only afterwards and only on success, and all other queries pass through unchanged.
  const BOOL ok = SystemParametersInfoA(Action, Param, Value, WinIni);
  if (Action == SPI_GETNONCLIENTMETRICS && ok) {
    auto* metrics = static_cast<NONCLIENTMETRICSA*>(Value);
    // A negative lfHeight gives the character height in pixels, without internal leading.
    metrics->lfMenuFont.lfHeight = -40;
  }
  return ok;
}

// Adds to the popup fixture a form whose client area is exactly 300 pixels wide, a log for events
// and a timer that drives scripted input. The widths expected in the tests rest on that 300.
class BarToolbarTest : public BarPopupTest {
 protected:
  void SetUp() override {
    BarPopupTest::SetUp();
    Script() = TLoopScript{};
    log = Create<TToolbarLog>();
    form->SetBounds(0, 0, 300, 200);
    PlaceClientAt(form, 100, 100);
    // SetBounds gave the outer size, borders included. Setting the client width last makes the
    // usable width 300 whatever the border takes.
    form->SetClientWidth(300);
  }
  void TearDown() override {
    // The timer belongs to the thread and not to a window, so it has to be killed by its id. It is
    // stopped before the base teardown so that no script step runs against objects being torn
    // down.
    if (timer) KillTimer(nullptr, timer);
    BarPopupTest::TearDown();
    // Freed after the base teardown, so that handlers bound to the log have a live object for as
    // long as that runs.
    FreeAndNil(log);
  }
  // A top-aligned toolbar on the form.
  template <class T = TBarToolbar>
  T* Toolbar(const char* Name = "TB1") {
    T* tb = Create<T>(form);
    tb->SetName(Name);
    // Alignment is set before the parent, so the toolbar is already top-aligned when it arrives on
    // the form and takes the client width from there.
    tb->SetAlign(alTop);
    tb->SetParent(form);
    return tb;
  }
  static std::vector<std::string> Shown(TBarCustomToolbar* Tb) { return ShownNames(Tb->View()); }
  // The chevron has a viewer in the toolbar's own view although it is not one of the toolbar's
  // items. It has no name, which is why the lists from Shown end in an empty string when it is
  // visible.
  static TBarItemViewer* ChevronViewer(TBarCustomToolbar* Tb) {
    return ViewerOf(Tb->View(), Tb->ChevronItem());
  }
  // Items of W x 22 on the toolbar as a stored form loads them: in order of
  // priority.
  std::vector<TFixedItem*> Load(TBarCustomToolbar* Tb, std::initializer_list<const char*> Names,
                                int W) {
    std::vector<TFixedItem*> items;
    for (const char* name : Names) {
      auto* item = Make<TFixedItem>(name);
      item->width = W;
      // The loading state must cover the Add call, because that is what makes the toolbar treat
      // the item as streamed in rather than newly inserted. It is cleared right after, so later
      // changes count as ordinary ones.
      item->IncludeState(csLoading);
      Tb->Items()->Add(item);
      item->ExcludeState(csLoading);
      items.push_back(item);
    }
    // Brings bounds and visibility up to date once for the whole batch, so callers can check them
    // at once.
    Tb->View()->EnsureLayout();
    return items;
  }
  // Without a window the timer ticks through the thread's message queue, so script steps also run
  // inside a modal menu loop. The returned id is kept because TearDown needs it.
  void StartScript() { timer = SetTimer(nullptr, 0, 10, ScriptTick); }

  TToolbarLog* log = nullptr;
  UINT_PTR timer = 0;
};

TEST_F(BarToolbarTest, ItemsThatDoNotFitHideBehindATwelvePixelChevron) {
  ShowOnTop(form);
  TBarToolbar* tb = Toolbar();
  // Four items need 400 of 300 pixels. The chevron takes 12, leaving 288, so two items of 100 fit
  // and a third would end at 300.
  Load(tb, {"A", "B", "C", "D"}, 100);
  EXPECT_EQ(tb->Width(), 300);
  EXPECT_EQ(tb->Height(), 22);
  EXPECT_EQ(Shown(tb), (std::vector<std::string>{"A", "B", ""}));
  const TRect chevron = ChevronViewer(tb)->Bounds();
  EXPECT_EQ(chevron.Width(), kChevronExtent);
  EXPECT_EQ(chevron.Right, 300);
  EXPECT_TRUE(tb->ChevronItem()->Enabled());

  // The chevron popup lists the rest.
  TBarPopupWindow* popup = Open(tb->View(), tb->ChevronItem());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(ShownNames(popup->View()), (std::vector<std::string>{"C", "D"}));

  // Running a hidden item from it puts it back on the toolbar.
  TBarItemViewer* d =
      ViewerOf(popup->View(), static_cast<TBarCustomItem*>(owner->FindComponent("D")));
  ASSERT_NE(d, nullptr);
  // Running D moves it to the front of the priority order, so D and A keep the 288 pixels and B
  // gives way. The order on screen still follows the item list, hence A before D.
  d->Execute(true);
  popup->Free();
  EXPECT_EQ(Shown(tb), (std::vector<std::string>{"A", "D", ""}));
}

TEST_F(BarToolbarTest, TabSkipsControlsHiddenBehindTheChevron) {
  ShowOnTop(form);
  TBarToolbar* tb = Toolbar();
  // Without priorities the last items hide first.
  tb->SetChevronMoveItems(false);
  Load(tb, {"A"}, 150);
  auto* front = Create<TEdit>(form);
  front->SetWidth(100);
  front->SetParent(tb);
  auto* hidden = Create<TEdit>(form);
  hidden->SetWidth(100);
  hidden->SetParent(tb);
  // A and the first edit fill 250 of the 288 pixels beside the chevron. The second edit would end
  // at 350, so it is hidden and must not be a tab stop.
  tb->View()->EnsureLayout();
  std::vector<TWinControl*> order;
  tb->GetTabOrderList(order);
  EXPECT_EQ(order, std::vector<TWinControl*>{front});
  // Nothing hides it once the toolbar is wide enough.
  form->SetClientWidth(400);
  // The list still holds the first edit from the earlier call. Emptying it lets the second result
  // stand by itself: at 400 pixels all 350 fit and no chevron is needed.
  order.clear();
  tb->GetTabOrderList(order);
  EXPECT_EQ(order, (std::vector<TWinControl*>{front, hidden}));
}

TEST_F(BarToolbarTest, AControlGetsOneControlItemThatGoesWithIt) {
  ShowOnTop(form);
  TBarToolbar* tb = Toolbar();
  Fixed("A", tb->Items());
  struct Case {
    const char* name;
    bool freeControl;  // else the control only leaves the toolbar
  } cases[] = {{"the control is freed", true}, {"the control moves to the form", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* edit = Create<TEdit>(form);
    // Giving the edit the toolbar as parent is enough to create its control item; nothing is added
    // to the item list by hand.
    edit->SetParent(tb);
    ASSERT_EQ(tb->Items()->Count(), 2);
    auto* item = dynamic_cast<TBarControlItem*>(tb->Items()->Items(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Control(), edit);
    // Watches the item so that its destruction can be seen later without touching a pointer that
    // may be dead by then.
    Owned<TBarControlItem> itemAlive(item);
    // Changing its bounds does not add another.
    edit->SetWidth(80);
    EXPECT_EQ(tb->Items()->Count(), 2);
    if (c.freeControl) {
      edit->Free();
    } else {
      // Leaving the toolbar must not destroy the edit: the item goes, the control lives on under
      // its new parent.
      edit->SetParent(form);
      EXPECT_FALSE(edit->ComponentState().Contains(csDestroying));
      EXPECT_EQ(edit->Parent(), form);
      edit->Free();
    }
    EXPECT_FALSE(itemAlive.Alive());
    // Back to A alone, which is also what the next case needs for its count of two.
    EXPECT_EQ(tb->Items()->Count(), 1);
  }
}

TEST_F(BarToolbarTest, TheChevronCaptionIsTheShortHintWithItsAmpersandsShown) {
  TBarToolbar* tb = Toolbar();
  struct Case {
    const char* hint;
    const char* caption;
    bool stored;
  } cases[] = {
      {"More Buttons|", "More Buttons", false},
      {"A&B|x", "A&&B", true},
      {"Plain", "Plain", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    // The caption is the part before the bar, with ampersands doubled so that they are drawn
    // instead of marking a shortcut letter: "A&B|x" gives "A&B" and then "A&&B". The hint itself
    // stays whole. The default text reports that it need not be stored.
    tb->SetChevronHint(c.hint);
    EXPECT_EQ(tb->ChevronItem()->Hint(), c.hint);
    EXPECT_EQ(tb->ChevronItem()->Caption(), c.caption);
    EXPECT_EQ(tb->ChevronHintStored(), c.stored);
  }
}

TEST_F(BarToolbarTest, TheChevronGlyphAndItsEngravedDisabledLook) {
  TBarToolbar* tb = Toolbar();
  TBarItemViewer* chevron = ChevronViewer(tb);
  ASSERT_NE(chevron, nullptr);
  const COLORREF face = SysRGB(COLOR_BTNFACE);
  // Rows of the glyph, bit 7 leftmost; it starts 2 pixels in, 4 down.
  const BYTE rows[5] = {0xCC, 0x66, 0x33, 0x66, 0xCC};
  // Maps a pixel to a glyph bit: x = 2 tests bit 7 and x = 9 tests bit 0. The range tests come
  // first, so the table is not read outside its five rows and the shift is never negative, even
  // when the caller passes y - 1 for the top row.
  auto set = [&](int X, int Y) {
    const int row = Y - 4, col = X - 2;
    return row >= 0 && row < 5 && col >= 0 && col < 8 && (rows[row] >> (7 - col)) & 1;
  };
  struct Case {
    const char* name;
    bool enabled;
  } cases[] = {{"enabled", true}, {"disabled", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb->ChevronItem()->SetEnabled(c.enabled);
    TPixelCanvas pc(12, 22, face);
    chevron->Paint(&pc.canvas, TRect(0, 0, 12, 22), false, false, false);
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 12; ++x) {
        COLORREF expected = face;
        if (c.enabled && set(x, y)) expected = SysRGB(COLOR_BTNTEXT);
        // The disabled look is the glyph in highlight colour moved one pixel down, with the glyph
        // in shadow colour over it. Shadow is tested last because it wins where the two overlap.
        if (!c.enabled && set(x, y - 1)) expected = SysRGB(COLOR_BTNHIGHLIGHT);
        if (!c.enabled && set(x, y)) expected = SysRGB(COLOR_BTNSHADOW);
        ASSERT_EQ(pc.pixels.At(x, y), expected) << x << "," << y;
      }
  }
}

TEST_F(BarToolbarTest, HintsComeFromTheItemUnderTheMouse) {
  ShowOnTop(form);
  TBarToolbar* tb = Toolbar();
  const auto items = Load(tb, {"A", "B"}, 40);
  items[0]->SetHint("Open|Opens a file");
  items[1]->SetHint("Save|Saves it");
  // This option holds back the long hint sent on mouse moves. The short hint for the tooltip still
  // appears, as the next checks show.
  items[1]->SetOptions(TBarItemOptions{kboLongHintInMenuOnly});

  THintInfo info;
  // With two items 40 wide, x = 50 falls on B, and the cursor rectangle is B's span from 40 to 80.
  info.CursorPos = TPoint(50, 5);
  EXPECT_EQ(tb->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.HintStr, "Save");
  EXPECT_EQ(info.CursorRect, TRect(40, 0, 80, 22));
  // The same record is used again and still holds "Save", so an empty string here shows that the
  // toolbar clears the hint over bare space.
  info.CursorPos = TPoint(250, 5);
  tb->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintStr, "");

  struct Case {
    const char* name;
    int x;
    const char* hint;
  } cases[] = {{"on A", 20, "Open|Opens a file"},
               {"on B, long hints in menus only", 60, ""},
               {"on empty toolbar", 200, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A leftover text makes sure that each move really writes the hint, including the cases that
    // expect it empty.
    tb->SetHint("stale");
    tb->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(c.x, 5));
    EXPECT_EQ(tb->Hint(), c.hint);
  }
}

TEST_F(BarToolbarTest, FontChangesResizeTheToolbar) {
  ShowOnTop(form);
  TBarToolbar* tb = Toolbar();
  auto* item = Make<TBarItem>("Open", tb->Items());
  item->SetCaption("Open");
  tb->View()->EnsureLayout();
  const int before = tb->Height();

  // SystemFont: the system's non-client metrics.
  TBarSystemQueries queries = BarSystemQueries();
  queries.SystemParametersInfo = LargeMenuFontParameters;
  // The replacement has to be in place before the message, because the toolbar asks for the
  // metrics while handling it.
  SetBarSystemQueries(queries);
  tb->Perform(CM_WININICHANGE, SPI_SETNONCLIENTMETRICS, 0);
  EXPECT_GT(tb->Height(), before);
  RebuildMenuFont();

  // Without SystemFont: the toolbar's own font.
  tb->SetSystemFont(false);
  // Measured again after the switch, since the toolbar now sizes by its own font and the earlier
  // height no longer compares.
  const int own = tb->Height();
  tb->Font()->SetHeight(-40);
  EXPECT_GT(tb->Height(), own);
  // Another win-ini change leaves it alone.
  const int after = tb->Height();
  tb->Perform(CM_WININICHANGE, SPI_SETNONCLIENTMETRICS, 0);
  EXPECT_EQ(tb->Height(), after);
}

// ---------------------------------------------------------------------------
// The free-standing dockable window

TEST_F(BarToolbarTest, AutoResizeAppliesTheContentSizeUnlessAnchored) {
  struct Case {
    const char* name;
    TAnchors anchors;
    TPoint size;
  } cases[] = {
      {"anchored left and top: the content size", TAnchors{akLeft, akTop}, TPoint(130, 22)},
      {"anchored left and right: the width stays", TAnchors{akLeft, akTop, akRight},
       TPoint(200, 22)},
      {"anchored top and bottom: the height stays", TAnchors{akLeft, akTop, akBottom},
       TPoint(130, 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* tb = Create<TBarToolbar>(form);
    tb->SetParent(form);
    tb->SetAnchors(c.anchors);
    tb->SetBounds(0, 0, 200, 50);
    Fixed("A", tb->Items(), 100, 22);
    Fixed("B", tb->Items(), 30, 22);
    // The content is 100 + 30 wide and 22 high, while the bounds are 200 x 50. An axis anchored on
    // both sides keeps its old extent and the other takes the content's, so left and right anchors
    // give 200 x 22.
    tb->RecalcSize();
    EXPECT_EQ(TPoint(tb->Width(), tb->Height()), c.size);
    TPoint content;
    // The content size ignores the anchors and is the same in every case.
    tb->GetContentSize(content);
    EXPECT_EQ(content, TPoint(130, 22));
    tb->Free();
  }
}

TEST_F(BarToolbarTest, NestedSizeRequestsUnderTheSizeLockRunOnce) {
  auto* tb = Toolbar<TCountingToolbar>();
  // Creating and placing the toolbar may already have computed sizes, so counting starts afresh
  // here.
  tb->computed = 0;
  tb->BeginSizeLock();
  tb->BeginSizeLock();
  for (int i = 0; i < 3; ++i) tb->RecalcSize();
  // The lock nests. Ending the inner one leaves the request pending; the outer one then runs the
  // three requests as a single computation.
  tb->EndSizeLock();
  EXPECT_EQ(tb->computed, 0);
  tb->EndSizeLock();
  EXPECT_EQ(tb->computed, 1);
  // A lock that saw no request ends without computing anything.
  tb->BeginSizeLock();
  tb->EndSizeLock();
  EXPECT_EQ(tb->computed, 1);
}

TEST_F(BarToolbarTest, BecomingFreeStandingNeedsAParentForm) {
  {
    Owned<TBarToolbar> tb(Create<TBarToolbar>(nullptr));
    tb->SetName("TB1");
    try {
      // A null dock means free-standing, which needs a form to stand on. The toolbar has none, so
      // the call must throw and leave the parent as it was.
      tb->SetCurrentDock(nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(std::string(e.Message()), "Control 'TB1' has no parent window");
    }
    EXPECT_EQ(tb->Parent(), nullptr);
  }
  // On a panel of a form, it moves onto the form itself.
  auto* panel = Create<TPanel>(form);
  panel->SetParent(form);
  auto* tb = Create<TBarToolbar>(form);
  tb->SetParent(panel);
  tb->SetCurrentDock(nullptr);
  EXPECT_EQ(tb->Parent(), form);
}

TEST_F(BarToolbarTest, SavedAtRunTimeIsWrittenAndReadBack) {
  TBarToolbar* tb = Toolbar();
  tb->SetShrinkMode(kbsmWrap);
  Owned<TMemoryStream> stream(Create<TMemoryStream>());
  WriteComponentToStream(stream.get(), tb);
  // Writing left the position at the end; reading has to start from the beginning.
  stream->SetPosition(0);
  Owned<TBarToolbar> copy(Create<TBarToolbar>(nullptr));
  // A fresh toolbar does not carry the mark. It turns true through reading, not through
  // construction.
  EXPECT_FALSE(copy->SavedAtRunTime());
  ReadComponentFromStream(stream.get(), copy.get());
  EXPECT_TRUE(copy->SavedAtRunTime());
  EXPECT_EQ(copy->ShrinkMode(), kbsmWrap);
}

TEST_F(BarToolbarTest, MovingToAnotherFormKeepsTheWindowsAndTellsInOrder) {
  ShowOnTop(form);
  Owned<TForm> second(Create<TForm>(nullptr));
  second->Show();
  TBarToolbar* tb = Toolbar();
  auto* edit = Create<TEdit>(form);
  edit->SetParent(tb);
  // Both windows are made before the move, so the same handles afterwards prove that the windows
  // were carried over and not created again.
  const HWND tbWnd = tb->Handle();
  const HWND editWnd = edit->Handle();
  std::vector<std::string> events;
  struct TRecorder : TObject {
    std::vector<std::string>* events;
    void Changing(TObject*, bool Floating, TBarDock* To) {
      events->push_back(std::string("changing ") + (Floating ? "floating" : "-") +
                        (To ? " dock" : ""));
    }
    void Hidden(TObject*, bool, TBarDock*) { events->push_back("changing hidden"); }
    void Recreating(TObject*) { events->push_back("recreating"); }
    void Move(TObject*) { events->push_back("move"); }
    void Recreated(TObject*) { events->push_back("recreated"); }
    void Changed(TObject*) { events->push_back("changed"); }
  } rec;
  rec.events = &events;
  // Handlers are attached after the toolbar is set up, so the record holds the events of the move
  // alone.
  tb->OnDockChanging = TBarDockChangingEvent(&rec, &TRecorder::Changing);
  tb->OnDockChangingHidden = TBarDockChangingEvent(&rec, &TRecorder::Hidden);
  tb->OnRecreating = TNotifyEvent(&rec, &TRecorder::Recreating);
  tb->OnMove = TNotifyEvent(&rec, &TRecorder::Move);
  tb->OnRecreated = TNotifyEvent(&rec, &TRecorder::Recreated);
  tb->OnDockChanged = TNotifyEvent(&rec, &TRecorder::Changed);

  tb->SetParent(second.get());

  EXPECT_EQ(events, (std::vector<std::string>{"changing -", "recreating", "changing hidden", "move",
                                              "recreated", "changed"}));
  EXPECT_EQ(tb->WindowHandle(), tbWnd);
  EXPECT_EQ(edit->WindowHandle(), editWnd);
  EXPECT_EQ(GetParent(tbWnd), second->Handle());
  EXPECT_TRUE(IsWindowVisible(tbWnd));
  EXPECT_EQ(tb->CurrentDock(), nullptr);
  EXPECT_FALSE(tb->Docked());
  EXPECT_EQ(tb->Width(), second->ClientWidth());
  // Moved back while the second form and the recorder still exist. A window takes its child
  // windows with it when destroyed, and this move fires the handlers once more.
  tb->SetParent(form);
}

// ---------------------------------------------------------------------------
// The application's menu bar

TEST_F(BarToolbarTest, TheMainWindowsMenuBarOpensByMouseAndRunsTheChoiceAfterTheLoop) {
  ShowOnTop(form);
  SetActiveWindow(form->Handle());
  auto* tb = Create<TBarToolbar>(form);
  tb->SetName("TBToolbar1");
  // Properties are set in the loading state, then the state is cleared and Loaded is called, the
  // same sequence a streamed form goes through.
  tb->IncludeState(csLoading);
  tb->SetAlign(alTop);
  tb->SetCaption("Menu");
  tb->SetColor(clBtnFace);
  tb->SetProcessShortCuts(true);
  tb->SetTabOrder(0);
  tb->OnMouseMove = TMouseMoveEvent();
  tb->SetParent(form);
  TBarSubmenuItem* first = nullptr;
  TBarItem* open = nullptr;
  for (const char* title : {"&File", "&Edit", "&Help"}) {
    auto* sub = Make<TBarSubmenuItem>(AnsiString(title).substr(1) + "Menu", tb->Items());
    sub->SetCaption(title);
    for (int i = 0; i < 2; ++i) {
      auto* item = Make<TBarItem>(sub->Name() + std::to_string(i), sub);
      item->SetCaption("Item " + std::to_string(i));
      item->OnClick = TNotifyEvent(log, &TToolbarLog::Click);
      // The first submenu is recorded after its inner loop, so this holds only during the first
      // title and picks FileMenu0.
      if (!first && i == 0) open = item;
    }
    if (!first) first = sub;
  }
  tb->ExcludeState(csLoading);
  tb->Loaded();
  EXPECT_EQ(tb->Height(), tb->View()->Viewers(0)->Bounds().Height());
  EXPECT_FALSE(tb->MenuBar());
  log->view = tb->View();

  const TRect title = ScreenRectOf(tb->View(), first);
  const TPoint press((title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2);
  // A posted message does not carry a chosen screen position, so the faked message position is set
  // to the same point as the coordinates in the message.
  PopupFake().messagePos = POINT{press.X, press.Y};
  const TPoint client = tb->ScreenToClient(press);
  // Posted rather than sent, so that the press is handled inside the pump below and the menu's
  // modal loop runs there, with the timer driving the next step.
  PostMessageA(tb->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.X, client.Y));
  bool opened = false;
  Script().steps.push_back([&] {
    opened = tb->View()->OpenedViewer() == ViewerOf(tb->View(), first) && VisiblePopups() == 1;
    TBarView* sub = tb->View()->OpenedSubView();
    // Without an open submenu there is nothing to aim at. The step posts nothing and the check on
    // opened fails later.
    if (!sub) return;
    const TRect r = ScreenRectOf(sub, open);
    const TPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    PopupFake().messagePos = POINT{p.X, p.Y};
    // The messages go to the form's window, so the point is converted to the form's client
    // coordinates and not to the popup's.
    const TPoint c = form->ScreenToClient(p);
    const LPARAM at = MAKELPARAM(c.X, c.Y);
    PostMessageA(form->Handle(), WM_MOUSEMOVE, 0, at);
    PostMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(form->Handle(), WM_LBUTTONUP, 0, at);
  });
  StartScript();
  EXPECT_TRUE(PumpUntil([&] { return !log->clicks.empty(); }));
  EXPECT_TRUE(opened);
  EXPECT_EQ(log->clicks, std::vector<std::string>{open->Name()});
  // No popup is left and the view is out of its loop by the time the handler runs, so a command
  // may open windows of its own without a menu in the way.
  EXPECT_EQ(log->popupsAtClick, 0);
  EXPECT_FALSE(log->inLoopAtClick);
  EXPECT_FALSE(Script().timedOut);
}

}  // namespace

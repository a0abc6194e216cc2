/*
 * Checks a popup window once it is open: its styles and frame, scrolling, hints, sound,
 * accessibility events, animation and keyboard cues. Many cases hang rows of 100 x 20 under a menu
 * item, open them at a screen point without a parent view, then read the real window, its view or
 * pixels printed into a bitmap. The numbers follow from a frame of 3 pixels on each side and a
 * screen 600 high: at most 594 pixels of rows show, less a band of 19 for each scroll arrow. The
 * system's answers come from PopupFake(), which SetUp resets, so a case sets what it needs before
 * the call that reads it.
 */
#include "BarPopupFixture.h"

namespace {

class BarPopupWindowTest : public BarPopupTest {
 protected:
  // A menu item with Count rows of 100 x 20 shown at a point.
  TBarPopupWindow* MenuAt(int X, int Y, int Count, TFixedItem** Menu = nullptr) {
    TFixedItem* menu = AsSubmenu(Fixed("Menu", root));
    Rows(menu, Count);
    if (Menu) *Menu = menu;
    // No view or viewer is passed on, so the popup stands alone and the caller frees it; the menu
    // item stays under root.
    return OpenAt(menu, X, Y, 0);
  }
  // The client area of the popup as it paints it, printed into a bitmap of
  // the whole window (the client area starts at (3, 3)).
  static void PrintClient(TBarPopupWindow* Popup, TPixels& Pixels) {
    // Only the client area and its background are asked for, so the outer 3 pixels keep the
    // bitmap's fill colour.
    SendMessageA(Popup->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Pixels.dc),
                 PRF_CLIENT | PRF_ERASEBKGND);
  }
};

// Three rows of 100 x 20 give a client area of 100 x 60 inside the frame.
TEST_F(BarPopupWindowTest, APopupWindowIsATopmostToolWindowWithAFrame) {
  TBarPopupWindow* popup = MenuAt(200, 200, 3);
  HWND wnd = popup->Handle();
  const LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & WS_CHILD);
  EXPECT_TRUE(style & WS_VISIBLE);
  const LONG_PTR exStyle = GetWindowLongPtrA(wnd, GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(GetClassLongPtrA(wnd, GCL_STYLE) & CS_SAVEBITS);
  EXPECT_EQ(GetWindow(wnd, GW_OWNER), Application->Handle());
  EXPECT_EQ(popup->Color(), clMenu);
  EXPECT_TRUE(popup->ShowHint());
  EXPECT_FALSE(popup->ControlStyle().Contains(csCaptureMouse));
  RECT window, client;
  GetWindowRect(wnd, &window);
  GetClientRect(wnd, &client);
  POINT origin{0, 0};
  ClientToScreen(wnd, &origin);
  EXPECT_EQ(origin.x - window.left, 3);
  EXPECT_EQ(origin.y - window.top, 3);
  EXPECT_EQ(client.right, 100);
  EXPECT_EQ(client.bottom, 60);
  // A popup is part of the menu loop: its view is in it from the start, and
  // the first paint draws the rows in order.
  EXPECT_TRUE(popup->View()->State().Contains(vcInLoop));
  EXPECT_EQ(popup->View()->GetFont(), popup->Font());
  popup->Free();
}

TEST_F(BarPopupWindowTest, TheSystemCannotCloseAPopupNorDoesItTakeTheActivation) {
  // The form is made active first, so that a popup taking the activation would show as a change of
  // the active window.
  ShowOnTop(form);
  SetActiveWindow(form->Handle());
  const HWND active = GetActiveWindow();
  TBarPopupWindow* popup = MenuAt(200, 200, 3);
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));
  EXPECT_EQ(GetActiveWindow(), active);
  EXPECT_NE(GetFocus(), popup->Handle());
  // SendMessage returns after the message has been handled, so the checks below see its full
  // effect. The popup goes away only with the Free at the end.
  SendMessageA(popup->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(popup->Handle()));
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));
  popup->Free();
}

TEST_F(BarPopupWindowTest, TheFrameIsPaintedFlatOrRaised) {
  struct Case {
    BOOL flat;
    // Colours of the rings 0, 1, 2 at the top-left and at the bottom-right.
    COLORREF topLeft[3], bottomRight[3];
  } cases[] = {
      {TRUE,
       {SysRGB(COLOR_BTNSHADOW), SysRGB(COLOR_MENU), SysRGB(COLOR_MENU)},
       {SysRGB(COLOR_BTNSHADOW), SysRGB(COLOR_MENU), SysRGB(COLOR_MENU)}},
      {FALSE,
       {SysRGB(COLOR_3DLIGHT), SysRGB(COLOR_BTNHIGHLIGHT), SysRGB(COLOR_BTNFACE)},
       {SysRGB(COLOR_3DDKSHADOW), SysRGB(COLOR_BTNSHADOW), SysRGB(COLOR_BTNFACE)}},
  };
  // One popup serves both cases, so the frame has to follow the flat menu setting as it is at each
  // paint, not as it was when the window was created.
  TBarPopupWindow* popup = MenuAt(200, 200, 3);
  const TRect bounds = ScreenBounds(popup);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flat ? "flat" : "raised");
    PopupFake().flatMenus = c.flat;
    TPixels pixels(bounds.Width(), bounds.Height(), RGB(1, 2, 3));
    SendMessageA(popup->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(pixels.dc), PRF_NONCLIENT);
    // Each ring is probed once on every side, 10 pixels along from the corner, where the light and
    // dark edges of a raised frame meet. For ring 1 of the 106 x 66 window the points are (1, 11),
    // (11, 1), (104, 11) and (11, 64).
    for (int ring = 0; ring < 3; ++ring) {
      EXPECT_EQ(pixels.At(ring, ring + 10), c.topLeft[ring]) << ring;
      EXPECT_EQ(pixels.At(ring + 10, ring), c.topLeft[ring]) << ring;
      EXPECT_EQ(pixels.At(bounds.Width() - 1 - ring, ring + 10), c.bottomRight[ring]) << ring;
      EXPECT_EQ(pixels.At(ring + 10, bounds.Height() - 1 - ring), c.bottomRight[ring]) << ring;
    }
  }
  popup->Free();
}

TEST_F(BarPopupWindowTest, ScrollingMovesByTheNextHiddenRowAndStopsAtTheEnd) {
  // 40 rows of 20 in a popup 594 high.
  TBarPopupWindow* popup = MenuAt(100, 0, 40);
  TBarView* view = popup->View();
  ASSERT_EQ(view->MaxHeight(), 594);
  // The bottom of the nearest clipped row that reaches past 575, where the lower band starts; the
  // next scroll down has to bring it clear of that band.
  auto nextBottom = [view] {
    int b = INT_MAX;
    for (int i = 0; i < view->ViewerCount(); ++i) {
      TBarItemViewer* v = view->Viewers(i);
      if (v->Clipped() && v->Bounds().Bottom > 594 - 19) b = std::min<int>(b, v->Bounds().Bottom);
    }
    return b;
  };
  int steps = 0;
  while (view->DownArrowShown()) {
    const int before = view->ScrollOffset();
    const int b = nextBottom();
    view->Scroll(true);
    // The row's bottom lands on 575, the top of the lower band. A clipped row ending at 580 while
    // the offset is 0 gives 0 + 580 + 19 - 594 = 5. The offset is capped at 800 - 594 = 206, where
    // the last row ends at the bottom of the client area.
    EXPECT_EQ(view->ScrollOffset(), std::min(before + b + 19 - 594, 800 - 594)) << steps;
    // Ends the test instead of looping forever should Scroll stop making progress.
    ASSERT_LT(++steps, 40);
  }
  EXPECT_EQ(view->ScrollOffset(), 800 - 594);
  EXPECT_TRUE(view->UpArrowShown());
  view->Scroll(true);
  EXPECT_EQ(view->ScrollOffset(), 800 - 594);
  // Upward by the nearest hidden row above the upper band.
  int top = INT_MIN;
  // At offset 206 the row that starts at 220 in the list has its top at 14, under the upper band
  // of 19. The scroll up must bring that top to 19, which takes 5 off the offset and leaves 201.
  for (int i = 0; i < view->ViewerCount(); ++i) {
    TBarItemViewer* v = view->Viewers(i);
    if (v->Clipped() && v->Bounds().Top < 19) top = std::max<int>(top, v->Bounds().Top);
  }
  view->Scroll(false);
  EXPECT_EQ(view->ScrollOffset(), 800 - 594 - (19 - top));
  popup->Free();
}

TEST_F(BarPopupWindowTest, BringSelectedIntoViewShowsAClippedRowBetweenTheBands) {
  TFixedItem* menu = nullptr;
  TBarPopupWindow* popup = MenuAt(100, 0, 40, &menu);
  TBarView* view = popup->View();
  struct Case {
    int row;
  } cases[] = {{30}, {39}, {0}, {12}};
  // The view is not reset between cases, so each row starts from the offset the last one left:
  // down to 30 and 39, back up to 0, then on to 12.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    TBarItemViewer* v = ViewerOf(view, menu->Items(c.row));
    view->SetSelected(v);
    view->BringSelectedIntoView();
    EXPECT_TRUE(v->Shown());
    EXPECT_FALSE(v->Clipped());
    // A band takes its 19 pixels only while its arrow shows. Row 39 may therefore end at 594 once
    // the list is at its end, and row 0 may start at 0.
    EXPECT_GE(v->Bounds().Top, view->UpArrowShown() ? 19 : 0);
    EXPECT_LE(v->Bounds().Bottom, view->DownArrowShown() ? 594 - 19 : 594);
  }
  // A row in view stays where it is.
  const int offset = view->ScrollOffset();
  // Bringing row 0 into view left the list at its top, so row 14 lies at 280 to 300, well clear of
  // the lower band.
  view->SetSelected(ViewerOf(view, menu->Items(14)));
  view->BringSelectedIntoView();
  EXPECT_EQ(view->ScrollOffset(), offset);
  popup->Free();
}

TEST_F(BarPopupWindowTest, TheScrollArrowsAreTrianglesInTheirBands) {
  TBarPopupWindow* popup = MenuAt(100, 0, 40);
  TBarView* view = popup->View();
  // One step down leaves rows hidden at both ends, so both arrows are there to be painted.
  view->Scroll(true);
  ASSERT_TRUE(view->UpArrowShown());
  ASSERT_TRUE(view->DownArrowShown());
  TPixels pixels(106, 600, RGB(1, 2, 3));
  PrintClient(popup, pixels);
  const COLORREF ink = SysRGB(COLOR_MENUTEXT);
  // Takes client coordinates; the bitmap covers the whole window, hence the 3 pixels of frame
  // added to each.
  auto inked = [&](int X, int Y) { return pixels.At(X + 3, Y + 3) == ink; };
  const int cx = 50;
  // The up arrow: apex (50, 8), base on row 11; the down arrow in the band
  // from 575: base on row 583, apex (50, 586).
  struct Case {
    // Client coordinates. The triangles grow by one pixel on each side per row, so the up arrow is
    // 1 wide on row 8 and 7 wide on row 11: (47, 11) is inked while (47, 10) and (46, 11) are not.
    int x, y;
    bool inked;
  } cases[] = {
      {cx, 8, true},       {cx, 7, false},      {cx - 3, 11, true},   {cx + 3, 11, true},
      {cx - 4, 11, false}, {cx, 12, false},     {cx - 3, 10, false},  {cx, 583, true},
      {cx - 3, 583, true}, {cx + 3, 583, true}, {cx - 4, 583, false}, {cx, 586, true},
      {cx, 587, false},    {cx, 582, false},    {cx - 3, 584, false},
  };
  for (const Case& c : cases) EXPECT_EQ(inked(c.x, c.y), c.inked) << c.x << "," << c.y;
  popup->Free();
}

// Records the popups shown at each sound.
class TSoundRecorder : public TScriptedUIService {
  KL_CLASS(TSoundRecorder, TScriptedUIService)
 public:
  bool PlayWave(const AnsiString& Sound, HMODULE Module, DWORD Flags) override {
    // Counted before the sound is passed on: 1 means the popup was already visible when its sound
    // was requested, 0 that the sound came first.
    shownAtSound.push_back(VisiblePopups());
    return TScriptedUIService::PlayWave(Sound, Module, Flags);
  }
  std::vector<int> shownAtSound;
};

TEST_F(BarPopupWindowTest, TheFirstPopupShowsBeforeItsSoundLaterOnesAfter) {
  AssignPopupSound();
  TSoundRecorder sounds;
  SetUIService(&sounds);
  TFixedItem* menu = AsSubmenu(Fixed("Menu", root));
  Rows(menu, 2);
  TBarPopupWindow* first = OpenAt(menu, 100, 100, 0);
  // The count takes in every visible popup of the thread, so the first must be gone before the
  // second opens; otherwise a 0 could not show that the second was still hidden.
  first->Free();
  TBarPopupWindow* second = OpenAt(menu, 100, 100, 0);
  EXPECT_EQ(sounds.shownAtSound, (std::vector<int>{1, 0}));
  ASSERT_EQ(sounds.Requests().size(), 2u);
  EXPECT_EQ(sounds.Requests()[0].Text, "MenuPopup");
  // With SND_ALIAS the text names a sound event, not a file.
  EXPECT_EQ(sounds.Requests()[0].Flags, unsigned(SND_ALIAS | SND_ASYNC | SND_NODEFAULT));
  second->Free();
  // The recorder is a local, so the fixture's own service goes back in before it is destroyed.
  SetUIService(&ui);
}

TEST_F(BarPopupWindowTest, WithoutASoundNothingIsPlayed) {
  // SetUp starts from an empty registry key and no sound is assigned here, so the user's own sound
  // scheme has no influence.
  TBarPopupWindow* popup = MenuAt(100, 100, 2);
  EXPECT_TRUE(ui.RequestsOf(TScriptedUIService::ukSound).empty());
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));
  popup->Free();
}

TEST_F(BarPopupWindowTest, PopupEventsRunLinkedTargetFirstAndAccessibilityHearsOfTheWindow) {
  TFixedItem* menu = AsSubmenu(Fixed("Menu", root));
  TFixedItem* target = AsSubmenu(Fixed("Target"));
  Rows(target, 2);
  // The menu has no rows of its own; the popup takes them from the target.
  menu->SetLinkSubitems(target);
  std::vector<std::string> heard;
  struct TListener : TObject {
    std::vector<std::string>* heard = nullptr;
    std::string name;
    void Popup(TBarCustomItem* Sender, bool FromLink) {
      heard->push_back(name + "(" + std::string(Sender->Name()) + (FromLink ? ",link)" : ")"));
    }
  } onMenu, onTarget;
  // Both listeners write to one list, which is what makes the order of the two calls visible.
  onMenu.heard = onTarget.heard = &heard;
  onMenu.name = "menu";
  onTarget.name = "target";
  menu->OnPopup = TBarPopupEvent(&onMenu, &TListener::Popup);
  target->OnPopup = TBarPopupEvent(&onTarget, &TListener::Popup);

  TBarPopupWindow* popup = OpenAt(menu, 100, 100, 0);
  // Both handlers get the opened menu as Sender; only the flag tells the linked target's call
  // apart.
  EXPECT_EQ(heard, (std::vector<std::string>{"target(Menu,link)", "menu(Menu)"}));
  // It lists the linked item's rows.
  EXPECT_EQ(popup->View()->ViewerCount(), 2);
  // Kept in a local because the end event is compared after the popup is freed.
  HWND wnd = popup->Handle();
  using TEvent = TPopupFakeSystem::TEvent;
  EXPECT_EQ(PopupFake().events, (std::vector<TEvent>{{kEventSystemMenuPopupStart, wnd, -4, 0}}));
  popup->Free();
  EXPECT_EQ(PopupFake().events.back(), (TEvent{kEventSystemMenuPopupEnd, wnd, -4, 0}));
  // The listeners go out of scope here while the items live on until the fixture is torn down, so
  // no handler may keep pointing at them.
  menu->OnPopup = TBarPopupEvent();
  target->OnPopup = TBarPopupEvent();
}

TEST_F(BarPopupWindowTest, SelectingTheFirstItemReportsTheFocus) {
  TFixedItem* menu = AsSubmenu(Fixed("Menu", root));
  Make<TBarSeparatorItem>("Sep", menu);
  Rows(menu, 2);
  // Called directly because OpenAt passes false for selecting the first item.
  TBarPopupWindow* popup =
      menu->CreatePopup(nullptr, nullptr, false, true, false, TPoint(50, 50), 0);
  // The separator cannot be selected, nor is it shown at the top: the first
  // row is the first child accessibility clients see.
  EXPECT_EQ(popup->View()->Selected(), ViewerOf(popup->View(), menu->Items(1)));
  EXPECT_FALSE(popup->View()->SelectedByMouse());
  HWND wnd = popup->Handle();
  using TEvent = TPopupFakeSystem::TEvent;
  // The start of the popup is reported before the focus. The child number is 1 although the row is
  // Items(1) behind the separator: counting starts at 1 and leaves the separator out.
  EXPECT_EQ(PopupFake().events, (std::vector<TEvent>{{kEventSystemMenuPopupStart, wnd, -4, 0},
                                                     {kEventObjectFocus, wnd, -4, 1}}));
  popup->Free();
}

// A row whose sizing fails.
class TFailingViewer : public TBarItemViewer {
  KL_CLASS(TFailingViewer, TBarItemViewer)
 public:
  using TBarItemViewer::TBarItemViewer;
  // Throws while the popup is being laid out, that is, after its window object exists but before
  // it is shown.
  void CalcSize(TCanvas*, int&, int&) override { throw Exception("sizing failed"); }
};
class TFailingItem : public TBarCustomItem {
  KL_CLASS(TFailingItem, TBarCustomItem)
 public:
  explicit TFailingItem(TComponent* AOwner) : TBarCustomItem(AOwner) {}
  TBarItemViewerClass GetItemViewerClass(TBarView*) override {
    return &TFailingViewer::StaticClass();
  }
};

TEST_F(BarPopupWindowTest, AFailureWhilePlacingFreesThePopupAndLeavesTheParentClosed) {
  TFixedItem* menu = AsSubmenu(Fixed("Menu", root, 40, 22));
  Fixed("Fine", menu);
  Make<TFailingItem>("Failing", menu);
  TLayoutView* bar = ToolbarAt(100, 100);
  // Anything the failed popup left behind in the bar's ownership would raise this count.
  const int before = bar->ComponentCount();
  try {
    Open(bar, menu);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "sizing failed");
  }
  EXPECT_EQ(bar->ComponentCount(), before);
  EXPECT_EQ(VisiblePopups(), 0);
  // The bar must look as if nothing had been opened: a pointer kept here would refer to a freed
  // popup, and drop-down mode would go on without one.
  EXPECT_EQ(bar->OpenedViewer(), nullptr);
  EXPECT_EQ(bar->OpenedSubView(), nullptr);
  EXPECT_EQ(bar->OpenedSubWindow(), nullptr);
  EXPECT_FALSE(bar->State().Contains(vcDropDownMode));
}

TEST_F(BarPopupWindowTest, TheHintIsTheSelectedRowsHint) {
  TFixedItem* menu = nullptr;
  TBarPopupWindow* popup = MenuAt(100, 100, 3, &menu);
  menu->Items(1)->SetHint("Opens a file|Opens a file from the disk");
  TBarView* view = popup->View();
  THintInfo info;
  // A marker text, so that a hint cleared by the popup can be told from one it never touched.
  info.HintStr = "before";
  popup->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintStr, "");
  TBarItemViewer* v = ViewerOf(view, menu->Items(1));
  view->SetSelected(v);
  popup->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  // Only the part before the bar character is the short hint; the rest is the long text.
  EXPECT_EQ(info.HintStr, "Opens a file");
  EXPECT_EQ(info.CursorRect, v->Bounds());
  popup->Free();
}

TEST_F(BarPopupWindowTest, AnimatedShowingSlidesFromTheParentUnlessSelectedOrFaded) {
  // The slide and the fade both count as animated. Turning animation off or selecting the first
  // item, as the keyboard does, shows the popup at once.
  struct Case {
    const char* name;
    BOOL animation, fade;
    bool selectFirst;
    bool animated;
  } cases[] = {
      {"animation off", FALSE, FALSE, false, false},
      {"slide", TRUE, FALSE, false, true},
      {"fade", TRUE, TRUE, false, true},
      {"opened with the keyboard", TRUE, FALSE, true, false},
  };
  TFixedItem* menu = AsSubmenu(Fixed("Menu", root));
  Rows(menu, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopupFake().menuAnimation = c.animation;
    PopupFake().menuFade = c.fade;
    TBarPopupWindow* popup =
        menu->CreatePopup(nullptr, nullptr, false, c.selectFirst, false, TPoint(300, 300), 0);
    EXPECT_EQ(AnimatedWindow() == popup->Handle(), c.animated);
    // Holds for the animated cases too: the window is already visible when CreatePopup returns.
    EXPECT_TRUE(IsWindowVisible(popup->Handle()));
    HWND wnd = popup->Handle();
    popup->Free();
    // Freeing a popup in the middle of its animation must also end the animation, or it would go
    // on with a destroyed window.
    EXPECT_NE(AnimatedWindow(), wnd);
  }
}

}  // namespace

namespace {

TEST_F(BarPopupWindowTest, KeyboardCuesComeFromTheParentViewOrTheWindowsUIState) {
  // Without a parent view: what the system says of the new window.
  TBarPopupWindow* popup = MenuAt(200, 200, 2);
  // Asked of the window rather than assumed, since the answer depends on the machine's settings
  // and on earlier input.
  const bool hidden = SendMessageA(popup->Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL;
  EXPECT_EQ(popup->View()->State().Contains(vcCuesShown), !hidden);
  EXPECT_TRUE(popup->View()->Style().Contains(vtHiddenCues));
  popup->Free();

  // With one: the parent view's cues, whatever the window says.
  TFixedItem* menu = AsSubmenu(Fixed("Bar", root, 40, 22));
  Rows(menu, 2, 100, 20, "BarRow");
  // Both values are tried because one of them is bound to differ from the window's own state,
  // which shows that the parent view decides.
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    TLayoutView* bar = ToolbarAt(100, 100);
    bar->SetStyle(TViewTraits{vtHiddenCues});
    // Set before the popup opens, since the popup takes the cues over from the bar as it is
    // created.
    bar->SetState(shown ? TViewConditions{vcCuesShown} : TViewConditions{});
    TBarPopupWindow* sub = Open(bar, menu);
    EXPECT_EQ(sub->View()->State().Contains(vcCuesShown), shown);
    EXPECT_TRUE(sub->View()->Style().Contains(vtHiddenCues));
    bar->Free();
  }
}

}  // namespace

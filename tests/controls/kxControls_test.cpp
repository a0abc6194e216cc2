// The custom control base: the data of its own scroll bars, their
// visibility calculation (mutual check, oscillation, the bound on passes),
// their arrangement with the size grip, the metrics message and the
// settings controller, scrolling by direction, wanted keys, the popup menu
// and the context menu, the capture object, font listeners, destroy
// watches, focus, child components, the cursors and the unit routines.
#include "kxControls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScrollBarFixture.h"
#include "StdCtrls.h"
#include "kxStandardPainters.h"

namespace controls_tests {

// The list is static inside the function, so it lives through the whole run and keeps entries from
// one test to the next until SetUp clears it. The helper classes below write to it without needing
// a reference to the fixture.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A control whose scroll bar answers the test drives.
class TTestControl : public TkxControl {
  KL_CLASS(TTestControl, TkxControl)
 public:
  explicit TTestControl(TComponent* AOwner) : TkxControl(AOwner) {}

  // Runs on each scroll bar calculation. While it is empty the calculation gets no answers from
  // the test.
  std::function<void(TTestControl*)> compute;
  // Indexed directly by TScrollBarKind, so it relies on the two kinds having the values 0 and 1.
  bool rangeChecked[2] = {false, false};
  int computeCalls = 0;
  int boundsChangedCalls = 0;
  int parentBackgroundChanges = 0;

  void ComputeScrollBarParams() override {
    ++computeCalls;
    if (compute) compute(this);
  }
  bool IsScrollBarRangeChecked(TScrollBarKind K) override { return rangeChecked[K]; }
  // The count goes up before the base runs, so refreshes nested inside the base call are counted
  // as well.
  void BoundsChanged() override {
    ++boundsChangedCalls;
    TkxControl::BoundsChanged();
  }
  // An entry is the bar's letter, the number of the scroll code, then the position: "V3@10" is the
  // vertical bar, scPageDown, at position 10. Pos is a reference but is left as it came, so the
  // logged value is the one the control passed in.
  void ScrollContent(TScrollBarKind K, TScrollCode C, int& Pos) override {
    Log().push_back(std::string(K == sbHorizontal ? "H" : "V") + std::to_string(C) + "@" +
                    std::to_string(Pos));
  }
  void ParentBackgroundChanged() override { ++parentBackgroundChanges; }
  // Logged before the base acts, so the log shows that the virtual method was reached whatever the
  // base then does.
  void AttachChildComponent(TkxControlChildComponent* C) override {
    Log().push_back("attach");
    TkxControl::AttachChildComponent(C);
  }
  void DetachChildComponent(TkxControlChildComponent* C) override {
    Log().push_back("detach");
    TkxControl::DetachChildComponent(C);
  }
};

// A popup menu of the control family's own kind that records where it showed.
class TRecordingMenu : public TComponent, public IkxPopupMenu {
  // The class does not descend from TPopupMenu. The control can only reach its Popup through
  // IkxPopupMenu, which keeps this route apart from the one for the framework's menus.
  KL_CLASS(TRecordingMenu, TComponent)
  KL_INTERFACES(TComponent, IkxPopupMenu)
 public:
  explicit TRecordingMenu(TComponent* AOwner) : TComponent(AOwner) {}
  // Only stores the point and opens no window, so the sending code returns at once and no menu
  // loop has to be ended.
  void Popup(int X, int Y) override { shown.push_back(TPoint(X, Y)); }
  std::vector<TPoint> shown;
};

// A capture object, or a font listener, that logs what it is told.
class TListener : public TComponent, public IkxMouseCaptureObject, public IkxFontListener {
  KL_CLASS(TListener, TComponent)
  KL_INTERFACES(TComponent, IkxMouseCaptureObject, IkxFontListener)
 public:
  // The name goes in front of each entry, so that two listeners writing to the same log can be
  // told apart.
  TListener(TComponent* AOwner, const std::string& AName) : TComponent(AOwner), name(AName) {}
  void DoCancelMode() override { Log().push_back(name + " cancel"); }
  void FontChanged(TObject*, TFont* AFont) override {
    Log().push_back(name + " font " + std::to_string(AFont->Size()));
  }
  std::string name;
};

class TContextLog : public TObject {
 public:
  // P is logged as it arrives, and Handled is overwritten in either case: with handle false the
  // control goes on to its menu, with true it must stop there.
  void ContextPopup(TObject*, TPoint P, bool& Handled) {
    Log().push_back("context " + std::to_string(P.X) + "," + std::to_string(P.Y));
    Handled = handle;
  }
  void FocusChanged(TObject*) { Log().push_back("focus"); }
  // The entry is written before Free because the sender is gone afterwards. The cast relies on the
  // event being assigned only to controls.
  void FreeOnFocus(TObject* Sender) {
    Log().push_back("freeing");
    static_cast<TControl*>(Sender)->Free();
  }
  bool handle = false;
};

class ControlBaseTest : public ControlsFormTest {
 protected:
  // The log is cleared after the base has set up, so entries of the previous test and of the
  // set-up itself are both dropped.
  void SetUp() override {
    ControlsFormTest::SetUp();
    Log().clear();
  }
  // The expected rectangles in the tests are worked out from this default size of 300 x 200 and
  // the origin 10,10. The look is fixed to lfStandard so that the painter, and with it the border
  // width, does not depend on a default.
  TTestControl* MakeControl(int W = 300, int H = 200) {
    auto* c = Create<TTestControl>(form);
    c->SetParent(form);
    c->SetBounds(10, 10, W, H);
    c->LookAndFeel()->SetKind(lfStandard);
    return c;
  }
  // The bar thickness is read from the bars because it comes from the system metrics and differs
  // between machines. Expected values are written in terms of it instead of fixed pixels.
  static int VW(TkxControl* C) { return C->VScrollBar()->Width(); }
  static int HH(TkxControl* C) { return C->HScrollBar()->Height(); }
  TContextLog events;
};

TEST_F(ControlBaseTest, ConstructionState) {
  TTestControl* c = MakeControl();
  EXPECT_EQ(kxcbsNone, c->BorderStyle());
  EXPECT_EQ(ssBoth, c->ScrollBars());
  EXPECT_TRUE(c->ParentBackground());
  EXPECT_TRUE(c->TabStop());  // AllowFocus
  EXPECT_EQ(nullptr, c->PopupMenu());
  EXPECT_EQ(&TkxStandardLookAndFeelPainter::StaticClass(), c->GetPainterClass());
  EXPECT_TRUE(GetWindowLongA(c->Handle(), GWL_STYLE) & WS_CLIPCHILDREN);
  // A result of 1 tells Windows that the background is dealt with, so it does no erasing of its
  // own before the paint.
  EXPECT_EQ(1, SendMessageA(c->Handle(), WM_ERASEBKGND, 0, 0));
  for (TkxControlScrollBar* bar : {c->HScrollBar(), c->VScrollBar()}) {
    EXPECT_EQ(c, bar->Parent());
    EXPECT_EQ(clBtnFace, bar->Color());
    EXPECT_FALSE(bar->Visible());
    EXPECT_FALSE(bar->TabStop());
    EXPECT_FALSE(bar->ControlStyle().Contains(csFramed));
    EXPECT_TRUE(bar->ControlStyle().Contains(csNoDesignVisible));
    EXPECT_EQ(c->LookAndFeel(), bar->LookAndFeel()->MasterLookAndFeel());
    EXPECT_EQ(1, bar->Perform(CM_DESIGNHITTEST, 0, 0));
    EXPECT_TRUE(c->IsOwnScrollControl(bar));
  }
  EXPECT_EQ(sbVertical, c->VScrollBar()->Kind());
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), VW(c));
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), HH(c));
  EXPECT_EQ(c, c->SizeGrip()->Parent());
  EXPECT_TRUE(c->IsOwnScrollControl(c->SizeGrip()));
  EXPECT_FALSE(c->IsOwnScrollControl(c));
  // The bars follow the control's look.
  c->LookAndFeel()->SetKind(lfFlat);
  EXPECT_EQ(&TkxFlatLookAndFeelPainter::StaticClass(),
            c->HScrollBar()->LookAndFeel()->GetPainterClass());
}

// In each row, stored says whether the range reaches the data at all. A range counts as covered
// when the page is at least Max - Min + 1: for 0 to 99 that is 100, so a page of 100 needs no bar
// and a page of 50 does. A covered bar that may not hide stays visible but disabled.
TEST_F(ControlBaseTest, ScrollBarInfoTable) {
  TTestControl* c = MakeControl();
  struct Case {
    const char* name;
    TScrollStyle style;
    TScrollBarKind kind;
    int min, max, page, pos;
    bool allowShow, allowHide;
    bool visible, enabled, stored;
  } cases[] = {
      {"needed", ssBoth, sbHorizontal, 0, 99, 50, 10, true, true, true, true, true},
      {"needed vertical", ssVertical, sbVertical, 0, 99, 50, 10, true, true, true, true, true},
      {"not allowed by the caller", ssBoth, sbHorizontal, 0, 99, 50, 10, false, true, false, true,
       false},
      {"ScrollBars without the kind", ssVertical, sbHorizontal, 0, 99, 50, 10, true, false, false,
       true, false},
      {"ScrollBars none", ssNone, sbVertical, 0, 99, 50, 10, true, false, false, true, false},
      {"page covers the range, may hide", ssBoth, sbHorizontal, 0, 99, 100, 0, true, true, false,
       true, false},
      {"page covers the range, may not hide", ssBoth, sbHorizontal, 0, 99, 100, 0, true, false,
       true, false, false},
      {"position below Min, may hide", ssBoth, sbVertical, 5, 99, 10, 4, true, true, false, true,
       false},
      {"position below Min, may not hide", ssBoth, sbVertical, 5, 99, 10, 4, true, false, true,
       false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c->SetScrollBars(k.style);
    // A reference to the bar's own record, not a copy: the reset on the next line clears what the
    // previous row left, and the checks read what SetScrollBarInfo wrote.
    TkxScrollBarData& data = (k.kind == sbHorizontal ? c->HScrollBar() : c->VScrollBar())->Data;
    data = TkxScrollBarData();
    c->SetScrollBarInfo(k.kind, k.min, k.max, 3, k.page, k.pos, k.allowShow, k.allowHide);
    EXPECT_EQ(k.visible, data.Visible);
    EXPECT_EQ(k.enabled, data.Enabled);
    EXPECT_EQ(k.allowHide, data.AllowHide);
    if (k.stored) {
      EXPECT_EQ(k.min, data.Min);
      EXPECT_EQ(k.max, data.Max);
      EXPECT_EQ(k.page, data.PageSize);
      EXPECT_EQ(k.pos, data.Position);
      EXPECT_EQ(3, data.SmallChange);
      EXPECT_EQ(k.page, data.LargeChange);
    } else {
      // For a range that was not taken over, Max must still be the default of a fresh record.
      EXPECT_EQ(TkxScrollBarData().Max, data.Max);
    }
  }
}

// A content of W x H pixels shown in the content bounds.
void Content(TTestControl* C, int W, int H, bool AllowHide = true) {
  // The lambda copies W, H and AllowHide because it stays in the control and is called again long
  // after this function has returned.
  C->compute = [=](TTestControl* c) {
    TRect r;
    c->GetContentBounds(r);
    // The range is inclusive, so W pixels run from 0 to W - 1. With W 300 and a content width of
    // 300 the page covers the range and no bar is needed; with W 301 it falls one short. The
    // bounds are read anew in each pass, so a bar that appears narrows the page of the other one.
    c->SetScrollBarInfo(sbHorizontal, 0, W - 1, 1, r.Width(), 0, true, AllowHide);
    c->SetScrollBarInfo(sbVertical, 0, H - 1, 1, r.Height(), 0, true, AllowHide);
  };
  C->BoundsChanged();
}

TEST_F(ControlBaseTest, LayoutShowsWhatTheContentNeeds) {
  TTestControl* c = MakeControl();
  const int vw = VW(c), hh = HH(c);
  // The rows sit on the edges of the decision. Width 301 in 300 needs the horizontal bar, which
  // leaves 200 - hh of height: content of exactly that height still fits, one pixel more brings
  // the vertical bar too. In the same way height 201 takes vw from the width, so 300 - vw fits and
  // 300 does not.
  struct Case {
    int w, h;
    bool hVisible, vVisible;
  } cases[] = {
      {300, 200, false, false},        {301, 200 - hh, true, false},
      {301, 200 - hh + 1, true, true},                          // the horizontal bar takes the room
      {300 - vw, 201, false, true},    {300, 201, true, true},  // the vertical bar takes the room
      {1000, 1000, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
    Content(c, k.w, k.h);
    EXPECT_EQ(k.hVisible, c->HScrollBar()->Visible());
    EXPECT_EQ(k.vVisible, c->VScrollBar()->Visible());
    EXPECT_EQ(k.hVisible, c->IsHScrollBarVisible());
    // The grip fills the corner between the bars, so it shows only when both are there.
    EXPECT_EQ(k.hVisible && k.vVisible, c->SizeGrip()->Visible());
    TRect content;
    c->GetContentBounds(content);
    // The content loses vw on the right for the vertical bar and hh at the bottom for the
    // horizontal one, independently of each other.
    EXPECT_EQ(TRect(0, 0, 300 - (k.vVisible ? vw : 0), 200 - (k.hVisible ? hh : 0)), content);
    if (k.hVisible) {
      EXPECT_EQ(TRect(0, 200 - hh, content.Right, 200), c->HScrollBar()->BoundsRect());
      EXPECT_EQ(k.w - 1, c->HScrollBar()->Max());
      EXPECT_EQ(content.Width(), c->HScrollBar()->PageSize());
      EXPECT_EQ(content.Width(), c->HScrollBar()->LargeChange());
    }
    if (k.vVisible) {
      EXPECT_EQ(TRect(300 - vw, 0, 300, content.Bottom), c->VScrollBar()->BoundsRect());
    }
    if (k.hVisible && k.vVisible) {
      EXPECT_EQ(TRect(300 - vw, 200 - hh, 300, 200), c->SizeGrip()->BoundsRect());
    }
  }
  // Bars that may not hide stay: the horizontal one beside the vertical
  // one's room, disabled where its range fits.
  Content(c, 300 - vw, 100, false);
  EXPECT_TRUE(c->VScrollBar()->Visible());
  // The content is 100 high and fits, so this bar is shown only because it may not hide. It still
  // takes its room: the remaining width 300 - vw just holds the content, which leaves the
  // horizontal bar disabled as well.
  EXPECT_FALSE(c->VScrollBar()->Enabled());
  EXPECT_TRUE(c->HScrollBar()->Visible());
  EXPECT_FALSE(c->HScrollBar()->Enabled());
}

TEST_F(ControlBaseTest, BorderAndBarsNarrowTheContent) {
  TTestControl* c = MakeControl();
  c->SetBorderStyle(kxcbsDefault);
  // The width is asked from the painter class that MakeControl selected, so the test follows the
  // painter and not a fixed number.
  const int b = TkxStandardLookAndFeelPainter::StaticClass().BorderWidth();
  EXPECT_EQ(b, c->GetBorderWidth());
  Content(c, 1000, 1000);
  TRect content;
  c->GetContentBounds(content);
  const int vw = VW(c), hh = HH(c);
  // The border lies outside the bars: each side loses b first, then the right side loses vw and
  // the bottom hh.
  EXPECT_EQ(TRect(b, b, 300 - b - vw, 200 - b - hh), content);
  EXPECT_EQ(TRect(b, 200 - b - hh, 300 - b - vw, 200 - b), c->HScrollBar()->BoundsRect());
  EXPECT_EQ(TRect(300 - b - vw, b, 300 - b, 200 - b - hh), c->VScrollBar()->BoundsRect());
  EXPECT_EQ(TRect(300 - b - vw, 200 - b - hh, 300 - b, 200 - b), c->SizeGrip()->BoundsRect());
  c->SetBorderStyle(kxcbsNone);
  EXPECT_EQ(0, c->GetBorderWidth());
  // Before the window exists the control bounds are the size.
  TTestControl* loose = Create<TTestControl>(form);
  // No parent is set, so no window is created and the rectangle has to come from the stored size.
  loose->SetBounds(0, 0, 50, 40);
  TRect r;
  loose->GetControlBounds(r);
  EXPECT_EQ(TRect(0, 0, 50, 40), r);
  loose->Free();
}

TEST_F(ControlBaseTest, BarsNeededOnlyByEachOtherBothGo) {
  TTestControl* c = MakeControl();
  const int vw = VW(c), hh = HH(c);
  // Each page misses its range by less than the other bar's thickness.
  c->compute = [=](TTestControl* t) {
    // The range is 300 long and the page 300 - vw + 1, so it falls short by vw - 1: one pixel less
    // than the room the vertical bar would give back. The vertical answer is built the same way
    // with hh.
    t->SetScrollBarInfo(sbHorizontal, 0, 299, 1, 300 - vw + 1, 0, true, true);
    t->SetScrollBarInfo(sbVertical, 0, 199, 1, 200 - hh + 1, 0, true, true);
  };
  struct Case {
    bool h, v, visible;
  } cases[] = {{true, true, false}, {true, false, true}, {false, true, true}, {false, false, true}};
  // Only with the check on for both kinds are the bars recognised as needed just by each other and
  // hidden. If either kind is unchecked, both stay. The flags must be set before BoundsChanged,
  // which reads them during its calculation.
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.h) + std::to_string(k.v));
    c->rangeChecked[sbHorizontal] = k.h;
    c->rangeChecked[sbVertical] = k.v;
    c->BoundsChanged();
    EXPECT_EQ(k.visible, c->HScrollBar()->Visible());
    EXPECT_EQ(k.visible, c->VScrollBar()->Visible());
    EXPECT_EQ(k.visible, c->SizeGrip()->Visible());
  }
}

TEST_F(ControlBaseTest, FlippingLayoutSettlesWithTheBarDisabled) {
  TTestControl* c = MakeControl();
  // The horizontal bar is wanted exactly while it is not on screen.
  c->compute = [](TTestControl* t) {
    const bool shown = t->HScrollBar()->Visible();
    // A visible bar gets page 200 for a range of 100 and is not needed; a hidden one gets page 10
    // and is. Each answer undoes the one before, so the control must end this by itself.
    t->SetScrollBarInfo(sbHorizontal, 0, 99, 1, shown ? 200 : 10, 0, true, true);
    t->SetScrollBarInfo(sbVertical, 0, 99, 1, 200, 0, true, true);
  };
  c->boundsChangedCalls = 0;
  c->BoundsChanged();
  EXPECT_TRUE(c->HScrollBar()->Visible());
  EXPECT_FALSE(c->HScrollBar()->Enabled());
  EXPECT_FALSE(c->VScrollBar()->Visible());
  // One call is made by the test, the second comes from inside it when the bar appears. A higher
  // count would mean that the layout keeps triggering itself.
  EXPECT_EQ(2, c->boundsChangedCalls);
  // The next refresh calculates again.
  c->computeCalls = 0;
  c->BoundsChanged();
  // The settled state must not be kept for good, or a bar once disabled this way would never react
  // to new content.
  EXPECT_GT(c->computeCalls, 0);
}

// Answers that alternate on every call never settle: the calculation
// stops after four passes and keeps the changing bar, disabled.
TEST_F(ControlBaseTest, AlternatingAnswersStopAfterTheBound) {
  TTestControl* c = MakeControl();
  int calls = 0;
  c->compute = [&calls](TTestControl* t) {
    // Odd calls answer page 10, which needs the bar, and even calls page 200, which does not.
    // Unlike the flipping layout above, the answer depends only on the call count and not on what
    // is on screen.
    const bool want = ++calls % 2 == 1;
    t->SetScrollBarInfo(sbVertical, 0, 99, 1, want ? 10 : 200, 0, true, true);
    t->SetScrollBarInfo(sbHorizontal, 0, 99, 1, 200, 0, true, true);
  };
  c->computeCalls = 0;
  c->HScrollBar()->Data = TkxScrollBarData();
  c->BoundsChanged();
  EXPECT_TRUE(c->VScrollBar()->Visible());
  EXPECT_FALSE(c->VScrollBar()->Enabled());
  EXPECT_FALSE(c->HScrollBar()->Visible());
  // One calculation of four passes, and the one of the nested refresh.
  EXPECT_LE(c->computeCalls, 8);
}

TEST_F(ControlBaseTest, MetricsMessageResizesTheBars) {
  TTestControl* c = MakeControl();
  Content(c, 1000, 1000);
  c->boundsChangedCalls = 0;
  SendMessageA(c->Handle(), KXM_NCSIZECHANGED, 0, 0);
  EXPECT_EQ(0, c->boundsChangedCalls);  // nothing changed
  // Thicknesses that differ from the system's make the message find something to correct in both
  // bars.
  c->HScrollBar()->SetHeight(5);
  c->VScrollBar()->SetWidth(6);
  SendMessageA(c->Handle(), KXM_NCSIZECHANGED, 0, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), HH(c));
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), VW(c));
  // Both bars were corrected, yet the layout is refreshed once, not once per bar.
  EXPECT_EQ(1, c->boundsChangedCalls);
  // The arrangement follows the restored height: the bar's top is again one bar height above the
  // bottom edge.
  EXPECT_EQ(200 - HH(c), c->HScrollBar()->Top());
}

TEST_F(ControlBaseTest, SettingsControllerTellsRegisteredControls) {
  ASSERT_NE(nullptr, SettingsController());
  // The controller has no window while no control is registered, so this also requires that
  // earlier tests have freed all their controls.
  EXPECT_EQ(nullptr, SettingsController()->WindowHandle());
  TTestControl* shown = MakeControl();
  // Created without owner or parent: it registers with the controller but has no window, and the
  // test must free it itself.
  TTestControl* windowless = Create<TTestControl>(nullptr);
  const HWND wnd = SettingsController()->WindowHandle();
  ASSERT_NE(nullptr, wnd);
  EXPECT_EQ(2, SettingsController()->ControlCount());
  shown->HScrollBar()->SetHeight(5);
  windowless->HScrollBar()->SetHeight(5);
  // A setting change that does not name the non-client metrics is ignored, so the height stays at
  // 5.
  EXPECT_EQ(0, SendMessageA(wnd, WM_SETTINGCHANGE, 0, 0));
  EXPECT_EQ(5, HH(shown));
  EXPECT_EQ(0, SendMessageA(wnd, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0));
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), HH(shown));
  // The control without a window is counted but not told, so it keeps its height of 5.
  EXPECT_EQ(5, HH(windowless));
  windowless->Free();
  // The controller's window stays as long as one control is registered and goes with the last one.
  EXPECT_EQ(wnd, SettingsController()->WindowHandle());
  shown->Free();
  EXPECT_EQ(nullptr, SettingsController()->WindowHandle());
  EXPECT_FALSE(IsWindow(wnd));
}

TEST_F(ControlBaseTest, ScrollByDirectionTable) {
  TTestControl* c = MakeControl();
  // The positions 7 and 9 differ so that an entry also shows which bar's position was passed on.
  c->HScrollBar()->SetScrollParams(0, 100, 0, 7);
  c->VScrollBar()->SetScrollParams(0, 100, 0, 9);
  struct Case {
    TkxScrollDirection dir;
    const char* logged;
  } cases[] = {{kxsdNone, ""},
               {kxsdLeft, "H0@7"},
               {kxsdRight, "H1@7"},
               {kxsdUp, "V0@9"},
               {kxsdDown, "V1@9"}};
  for (const Case& k : cases) {
    Log().clear();
    c->ScrollByDirection(k.dir);
    // front() on an empty vector is undefined, so the row for kxsdNone, which logs nothing, is
    // compared as an empty string.
    EXPECT_EQ(k.logged, Log().empty() ? std::string() : Log().front());
  }
  // The bars' own scrolling reaches ScrollContent too.
  Log().clear();
  c->VScrollBar()->Scroll(scPageDown);
  // The bar passes the position it has already moved to, 10 after 9, whereas ScrollByDirection
  // hands over the unchanged one.
  EXPECT_EQ(std::vector<std::string>{"V3@10"}, Log());
}

TEST_F(ControlBaseTest, DialogCodeSumsTheWantedKeys) {
  TTestControl* c = MakeControl();
  struct Case {
    TkxWantedKeys keys;
    LRESULT code;
  } cases[] = {
      {{}, 0},
      {{kxwkArrows}, DLGC_WANTARROWS},
      {{kxwkTab, kxwkChars}, DLGC_WANTTAB + DLGC_WANTCHARS},
      {{kxwkAll, kxwkArrows, kxwkChars, kxwkTab}, 4 + 1 + 128 + 2},
  };
  for (const Case& k : cases) {
    // The keys are set on a control that already has its window: the answer is worked out for each
    // message, so no recreation is needed. The last row adds up to 135.
    c->SetWantedKeys(k.keys);
    EXPECT_EQ(k.code, SendMessageA(c->Handle(), WM_GETDLGCODE, 0, 0));
  }
}

TEST_F(ControlBaseTest, PopupMenuTakesOnlyMenus) {
  TTestControl* c = MakeControl();
  TPopupMenu* popup = Create<TPopupMenu>(form);
  TRecordingMenu* own = Create<TRecordingMenu>(form);
  TButton* button = Create<TButton>(form);
  c->SetPopupMenu(popup);
  EXPECT_EQ(popup, c->PopupMenu());
  c->SetPopupMenu(own);
  EXPECT_EQ(own, c->PopupMenu());
  // A component that is neither kind of menu is not merely refused: it clears the menu set before.
  c->SetPopupMenu(button);
  EXPECT_EQ(nullptr, c->PopupMenu());
  // The framework's own menu stays untouched.
  EXPECT_EQ(nullptr, c->TControl::PopupMenu());
  c->SetPopupMenu(own);
  // Freeing the menu must reset the control's reference, or the next context menu would use a dead
  // object.
  own->Free();
  EXPECT_EQ(nullptr, c->PopupMenu());
  // A TPopupMenu without AutoPopup shows nothing.
  popup->SetAutoPopup(false);
  EXPECT_FALSE(PopupMenuAtPoint(c, popup, 0, 0));
  EXPECT_FALSE(PopupMenuAtPoint(c, nullptr, 0, 0));
  EXPECT_FALSE(PopupMenuAtPoint(c, button, 0, 0));
}

TEST_F(ControlBaseTest, ContextMenu) {
  TTestControl* c = MakeControl();
  TRecordingMenu* menu = Create<TRecordingMenu>(form);
  c->SetPopupMenu(menu);
  c->OnContextPopup = TContextPopupEvent(&events, &TContextLog::ContextPopup);
  const TPoint origin = c->ClientToScreen(TPoint(0, 0));
  // The message carries screen coordinates, packed as two 16-bit halves. Both halves at -1 mark a
  // request from the keyboard.
  auto send = [&](int X, int Y) {
    return SendMessageA(c->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c->Handle()),
                        MAKELPARAM(X, Y));
  };
  // From the keyboard: at the client origin.
  EXPECT_EQ(1, send(-1, -1));
  ASSERT_EQ(1u, menu->shown.size());
  EXPECT_EQ(origin, menu->shown[0]);
  // The handler gets -1,-1 unchanged for the keyboard, although the menu itself opens at the
  // client origin.
  EXPECT_EQ(std::vector<std::string>{"context -1,-1"}, Log());
  // A point inside the client area: there.
  Log().clear();
  EXPECT_EQ(1, send(origin.X + 30, origin.Y + 40));
  EXPECT_EQ(TPoint(origin.X + 30, origin.Y + 40), menu->shown.back());
  // For the mouse the handler gets client coordinates, 30,40, while the menu gets the same point
  // in screen coordinates.
  EXPECT_EQ(std::vector<std::string>{"context 30,40"}, Log());
  // Outside the client rectangle: the framework's, no menu of ours.
  Log().clear();
  send(origin.X - 5, origin.Y + 40);
  // Still the two menus from the steps above; the empty log shows that OnContextPopup was not
  // called either.
  EXPECT_EQ(2u, menu->shown.size());
  EXPECT_TRUE(Log().empty());
  // OnContextPopup handled it: no menu.
  events.handle = true;
  EXPECT_EQ(1, send(-1, -1));
  EXPECT_EQ(2u, menu->shown.size());
  // No menu at all: not handled.
  events.handle = false;
  c->SetPopupMenu(nullptr);
  EXPECT_EQ(0, send(-1, -1));
}

TEST_F(ControlBaseTest, CaptureObjectIsToldWhenReplaced) {
  TTestControl* c = MakeControl();
  TListener* a = Create<TListener>(form, "a");
  TListener* b = Create<TListener>(form, "b");
  c->SetCaptureObject(a);
  EXPECT_TRUE(c->MouseCapture());
  // There was no previous object, so nobody is told. Only the object being replaced gets the
  // cancel call, never the new one.
  EXPECT_TRUE(Log().empty());
  c->SetCaptureObject(b);
  EXPECT_EQ(std::vector<std::string>{"a cancel"}, Log());
  EXPECT_EQ(b, c->CaptureObject());
  c->SetCaptureObject(nullptr);
  EXPECT_EQ((std::vector<std::string>{"a cancel", "b cancel"}), Log());
  EXPECT_FALSE(c->MouseCapture());
  // The cancel-mode message clears it too.
  Log().clear();
  c->SetCaptureObject(a);
  SendMessageA(c->Handle(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(std::vector<std::string>{"a cancel"}, Log());
  EXPECT_EQ(nullptr, c->CaptureObject());
  // A plain object offers nothing to tell.
  TButton* plain = Create<TButton>(form);
  c->SetCaptureObject(plain);
  c->SetCaptureObject(nullptr);
  // The log still holds only the entry from the cancel-mode step: the button does not offer the
  // interface and is replaced without a call.
  EXPECT_EQ(std::vector<std::string>{"a cancel"}, Log());
}

TEST_F(ControlBaseTest, FontListenersInRegistrationOrder) {
  TTestControl* c = MakeControl();
  TListener* a = Create<TListener>(form, "a");
  TListener* b = Create<TListener>(form, "b");
  // Registered in the opposite order of creation, so the expected log can only come from the order
  // of registration.
  c->RegisterListener(b);
  c->RegisterListener(a);
  c->Font()->SetSize(11);
  EXPECT_EQ((std::vector<std::string>{"b font 11", "a font 11"}), Log());
  Log().clear();
  c->RemoveFontListener(b);
  c->Font()->SetSize(12);
  EXPECT_EQ(std::vector<std::string>{"a font 12"}, Log());
  EXPECT_EQ(1, c->FontListenerCount());
}

TEST_F(ControlBaseTest, DestroyWatchesBecomeNil) {
  TTestControl* c = MakeControl();
  TkxControl* first = c;
  TTestControl* second = c;
  TkxControl* removed = c;
  // The control keeps the address of the caller's variable and writes nil there when it dies. A
  // variable that goes out of scope earlier must therefore be removed first, or that write would
  // hit memory no longer its own.
  c->AddDestroyWatch(first);
  c->AddDestroyWatch(removed);
  c->AddDestroyWatch(second);
  c->RemoveDestroyWatch(removed);
  EXPECT_EQ(2, c->DestroyWatchCount());
  c->Free();
  EXPECT_EQ(nullptr, first);
  EXPECT_EQ(nullptr, second);
  // The removed watch keeps its old value, which now points to a freed control. It is only
  // compared here, never followed.
  EXPECT_EQ(c, removed);
}

TEST_F(ControlBaseTest, FocusChangesAreReported) {
  TTestControl* c = MakeControl();
  TEdit* other = Create<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(10, 300, 80, 20);
  c->OnFocusChanged = TNotifyEvent(&events, &TContextLog::FocusChanged);
  EXPECT_TRUE(c->CanFocusNow());
  c->SetFocus();
  Pump();
  other->SetFocus();
  Pump();
  // One entry for gaining the focus and one for losing it: the same event reports both.
  EXPECT_EQ((std::vector<std::string>{"focus", "focus"}), Log());
  // A disabled form takes no focus.
  form->SetEnabled(false);
  EXPECT_FALSE(c->CanFocusNow());
  // Enabled again so that the form is left as the fixture created it.
  form->SetEnabled(true);
}

// A descendant's own first clean-up step, which runs before the base's,
// already sees the control as being destroyed (an editor drops its pending
// work there); before its Free it is not.
class TDestroyProbe : public TTestControl {
  KL_CLASS(TDestroyProbe, TTestControl)
 public:
  explicit TDestroyProbe(TComponent* AOwner) : TTestControl(AOwner) {}
  void BeforeDestruction() override {
    // IsDestroying is read before and after the base step, so the log shows that the state is set
    // before the first line of the override and not by the base.
    Log().push_back(std::string("first step ") + (IsDestroying() ? "destroying" : "alive"));
    TTestControl::BeforeDestruction();
    Log().push_back(std::string("base step ") + (IsDestroying() ? "destroying" : "alive"));
  }
};

TEST_F(ControlBaseTest, IsDestroyingFromTheFirstStepOfTheEnd) {
  auto* c = Create<TDestroyProbe>(form);
  c->SetParent(form);
  c->HandleNeeded();
  EXPECT_FALSE(c->IsDestroying());
  c->Free();
  EXPECT_EQ((std::vector<std::string>{"first step destroying", "base step destroying"}), Log());
}

// A focus handler that frees the control ends the message there.
TEST_F(ControlBaseTest, FocusHandlerMayFreeTheControl) {
  TTestControl* c = MakeControl();
  TkxControl* watch = c;
  c->AddDestroyWatch(watch);
  c->OnFocusChanged = TNotifyEvent(&events, &TContextLog::FreeOnFocus);
  // Perform calls the control's message handling directly and returns here after the control is
  // gone. From this line on c must not be used; only the watch tells what happened.
  c->Perform(WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(nullptr, watch);
  EXPECT_EQ(std::vector<std::string>{"freeing"}, Log());
}

TEST_F(ControlBaseTest, ScrollBarClickFocusesTheOwner) {
  TTestControl* c = MakeControl();
  Content(c, 1000, 1000);
  TEdit* other = Create<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(10, 300, 80, 20);
  other->SetFocus();
  Pump();
  // Without this the last check would prove nothing, since the control could have had the focus
  // all along.
  ASSERT_FALSE(c->Focused());
  SendMessageA(c->VScrollBar()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  // The release ends the press, so the bar is not left holding the mouse or repeating its scroll.
  SendMessageA(c->VScrollBar()->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(c->Focused());
}

TEST_F(ControlBaseTest, ParentBackgroundChangeSeenAtPaint) {
  TTestControl* c = MakeControl();
  // Gets the first paint out of the way, so the count below belongs to the change alone.
  c->Update();
  EXPECT_EQ(0, c->parentBackgroundChanges);
  c->SetParentBackground(false);
  c->Update();
  EXPECT_EQ(1, c->parentBackgroundChanges);
  c->Invalidate();
  c->Update();
  // Painting again without a change must not report it a second time.
  EXPECT_EQ(1, c->parentBackgroundChanges);
  EXPECT_EQ(c->KxCanvas(), c->GetPaintCanvas());
  TTestControl* loose = Create<TTestControl>(nullptr);
  TkxCanvas* screen = loose->GetPaintCanvas();
  EXPECT_NE(loose->KxCanvas(), screen);
  // Without a window the control hands out a canvas other than its own, and the same one on each
  // call, so callers do not have to free it.
  EXPECT_EQ(screen, loose->GetPaintCanvas());
  loose->Free();
}

TEST_F(ControlBaseTest, ChildComponentsBelongToTheControl) {
  TTestControl* c = MakeControl();
  // The flag decides about ownership: with true the child gets the control's owner, here the form;
  // with false it has no owner and must be freed by the caller.
  auto* child = TkxControlChildComponent::StaticClass().CreateForControl(c, true);
  EXPECT_EQ(form, child->Owner());
  EXPECT_EQ(c, child->Control());
  EXPECT_EQ(c, child->GetParentComponent());
  EXPECT_TRUE(child->HasParent());
  auto* loose = TkxControlChildComponent::StaticClass().CreateForControl(c, false);
  EXPECT_EQ(nullptr, loose->Owner());
  loose->Free();
  // Only the detach is logged: creating a child for a control did not go through
  // AttachChildComponent, while setting the parent component below does.
  EXPECT_EQ(std::vector<std::string>{"detach"}, Log());
  auto* adopted = Create<TkxControlChildComponent>(nullptr);
  EXPECT_FALSE(adopted->HasParent());
  adopted->SetParentComponent(c);
  EXPECT_EQ(c, adopted->Control());
  EXPECT_EQ((std::vector<std::string>{"detach", "attach"}), Log());
  adopted->Free();
  // A control freed before its child leaves no dangling link behind.
  c->Free();
  EXPECT_EQ(nullptr, child->Control());
  EXPECT_FALSE(child->HasParent());
}

TEST_F(ControlBaseTest, CursorsAreInTheScreensTable) {
  // The screen answers an unknown cursor number with a default cursor rather than nil, so a
  // missing entry shows only by comparison with the arrow.
  const HCURSOR arrow = Screen->Cursors(crDefault);
  std::vector<HCURSOR> seen;
  for (int i = 0; i < kxCursorCount; ++i) {
    SCOPED_TRACE(kxCursorNames[i]);
    const HCURSOR h = Screen->Cursors(2100 + i);
    EXPECT_NE(nullptr, h);
    EXPECT_NE(arrow, h);
    // Each handle must differ from the earlier ones; a repeated handle would mean that two numbers
    // share one cursor.
    EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), h));
    seen.push_back(h);
  }
  // The artwork's hot spots came along.
  for (auto [id, spot] : {std::pair{crkxDrag, 1}, std::pair{crkxNoDrop, 15}}) {
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(Screen->Cursors(id), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(DWORD(spot), info.xHotspot);
    EXPECT_EQ(DWORD(spot), info.yHotspot);
    // GetIconInfo creates new bitmaps for the caller, who has to delete them. A monochrome cursor
    // has no colour bitmap, hence the checks.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
  }
  EXPECT_EQ(2113, crkxDrag);
  EXPECT_STREQ("KX_NODROPCURSOR", kxCursorNames[crkxNoDrop - 2100]);
}

TEST_F(ControlBaseTest, MonitorWorkArea) {
  ASSERT_NE(nullptr, MonitorFunctions().MonitorFromPoint);
  ASSERT_NE(nullptr, MonitorFunctions().GetMonitorInfoA);
  // Points far outside the screens are included because a work area must come back for them too.
  for (TPoint p : {TPoint(10, 10), TPoint(-5000, -5000), TPoint(100000, 300)}) {
    TRect r;
    GetMonitorWorkArea(p, r);
    EXPECT_EQ(Screen->WorkAreaOf(p), r);
  }
  // Without the two entries: the system's work area.
  const TkxMonitorFunctions saved = MonitorFunctions();
  MonitorFunctions() = TkxMonitorFunctions();
  RECT expected{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &expected, 0);
  TRect r;
  GetMonitorWorkArea(TPoint(10, 10), r);
  MonitorFunctions() = saved;
  EXPECT_EQ(TRect(expected), r);
}

TEST_F(ControlBaseTest, SmallRoutines) {
  const int t = Mouse->DragThreshold();
  const TPoint s(100, 100);
  struct Case {
    TPoint p;
    bool inside;
  } cases[] = {{s, true},
               {TPoint(100 - t, 100 - t), true},
               {TPoint(100 + t - 1, 100 + t - 1), true},
               {TPoint(100 + t, 100), false},
               {TPoint(100, 100 + t), false},
               {TPoint(100 - t - 1, 100), false}};
  // The area is half open: it includes s - t and excludes s + t. With a threshold of 4 the values
  // 96 to 103 are inside, 95 and 104 outside.
  for (const Case& k : cases) EXPECT_EQ(k.inside, IsWithinDragThreshold(s, k.p));
  EXPECT_EQ('A', KeyToChar('A'));
  EXPECT_EQ(static_cast<int>(GetDoubleClickTime()), GetDoubleClickInterval());
  EXPECT_FALSE(IsComponentLoading(form));
  EXPECT_FALSE(IsComponentLoading(nullptr));
  TTestControl* c = MakeControl();
  const TRect mapped = MapRectBetweenWindows(TRect(1, 2, 3, 4), c->Handle(), form->Handle());
  // The control sits at 10,10 on the form and has no border, so each coordinate grows by 10.
  EXPECT_EQ(TRect(11, 12, 13, 14), mapped);
  EXPECT_EQ(GetMouseCursorPos(), Mouse->CursorPos());
  TButton* button = Create<TButton>(form);
  // Nothing is checked here; the call only has to return when no designer is present.
  MarkDesignerModified(button);
}

// Closes a shown menu with Esc once it waits, and counts the menus shown.
int gMenusShown = 0;
// WM_ENTERIDLE can arrive many times while a menu waits; the flag lets Esc be posted once, so no
// stray key stays in the queue.
bool gEscPosted = false;
// The hook sees messages sent to windows of this thread before they are delivered.
// WM_INITMENUPOPUP comes once per menu opened, which gives the count, and WM_ENTERIDLE means the
// menu is up and waiting for input.
LRESULT CALLBACK CloseMenuHook(int Code, WPARAM WParam, LPARAM LParam) {
  auto* msg = reinterpret_cast<CWPSTRUCT*>(LParam);
  if (Code == HC_ACTION) {
    if (msg->message == WM_INITMENUPOPUP) ++gMenusShown;
    if (msg->message == WM_ENTERIDLE && !gEscPosted) {
      gEscPosted = true;
      // Posted and not sent, because the menu runs its own message loop and takes keys from the
      // queue.
      PostMessageA(msg->hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
      PostMessageA(msg->hwnd, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    }
  }
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

// A TPopupMenu with AutoPopup shows once, for the control; the framework's
// own menu handling shows no second one.
TEST_F(ControlBaseTest, AutoPopupMenuShowsOnceForTheControl) {
  TTestControl* c = MakeControl();
  TPopupMenu* popup = Create<TPopupMenu>(form);
  TMenuItem* item = Create<TMenuItem>(popup);
  item->SetCaption("Item");
  popup->Items()->Add(item);
  c->SetPopupMenu(popup);
  // Both are globals and must be reset before the hook is installed, or a repeated run would start
  // with Esc already marked as posted.
  gMenusShown = 0;
  gEscPosted = false;
  // Must be in place before the message is sent: SendMessageA returns only after the menu has
  // closed, and the hook is what closes it.
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, CloseMenuHook, nullptr, GetCurrentThreadId());
  const LRESULT result = SendMessageA(c->Handle(), WM_CONTEXTMENU,
                                      reinterpret_cast<WPARAM>(c->Handle()), MAKELPARAM(-1, -1));
  // Removed before the checks, so the hook does not stay active for later tests.
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(1, result);
  EXPECT_EQ(1, gMenusShown);
  // The menu is told which control it was opened for, so its item handlers can find that control.
  EXPECT_EQ(c, popup->PopupComponent());
}

}  // namespace controls_tests

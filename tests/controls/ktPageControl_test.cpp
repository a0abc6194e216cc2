// The second page control's pages: activation and its events, removing and
// hiding pages, page order and its errors, the keyboard, accelerators,
// clicks on tabs, the sheets' show events, streaming registration and
// docking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DibSurface.h"
#include "ktPageControlFixture.h"

namespace {

// Writes the page control's events into one string, so a test can compare their order as well as
// their number: "?B!" means OnChanging was asked about page B and OnChange followed.
class TPageEventLog : public TObject {
  KL_CLASS(TPageEventLog, TObject)
 public:
  // A null NewPage is logged as "-", which tells it from a page with an empty caption, logged as a
  // bare "?". The answer comes from allow, which a test sets before it switches pages.
  void Changing(TObject*, TktTabSheet* NewPage, bool& Allow) {
    log += "?" + (NewPage ? NewPage->Caption() : AnsiString("-"));
    Allow = allow;
  }
  void Change(TObject*) { log += "!"; }
  // Stands in for a faulty OnShow or OnHide handler.
  void Fail(TObject*) { throw Exception("show failed"); }
  std::string log;
  bool allow = true;
};

}  // namespace

TEST_F(PageControlTest, TheFirstPageBecomesActiveAndShows) {
  AddPages({"A", "B"});
  EXPECT_EQ(ActiveCaption(), "A");
  EXPECT_TRUE(pc->Pages(0)->Visible());
  EXPECT_FALSE(pc->Pages(1)->Visible());
  EXPECT_EQ(pc->Pages(1)->TabIndex(), 1);
  // The button set holds one button for each page whose tab is visible; here that is both pages,
  // active or not.
  EXPECT_EQ(B()->Count(), 2);
}

// Removing the active page activates the page after it, wrapping to the first.
TEST_F(PageControlTest, RemovingTheActivePageActivatesTheNextOne) {
  // The case {2, 2, "A"} is the wrap past the end. In {1, 0, "B"} an inactive page goes: B stays
  // active although its index drops from 1 to 0.
  struct Case {
    int active;
    int removed;
    const char* expected;
  } cases[] = {{0, 0, "B"}, {1, 1, "C"}, {2, 2, "A"}, {1, 0, "B"}};
  // Each case first frees what the previous one left, always at index 0 because the list closes up
  // after every removal.
  for (const Case& c : cases) {
    while (pc->PageCount()) pc->Pages(0)->Free();
    AddPages({"A", "B", "C"});
    pc->SetActivePageIndex(c.active);
    pc->Pages(c.removed)->Free();
    EXPECT_EQ(ActiveCaption(), c.expected) << c.active << " " << c.removed;
    EXPECT_TRUE(pc->ActivePage()->Visible());
    EXPECT_EQ(B()->Count(), 2);
  }
  // The last page going leaves none.
  while (pc->PageCount() > 1) pc->Pages(0)->Free();
  // The last page is detached here instead of freed, so ActivePage must be cleared on leaving the
  // control and not just when a sheet is destroyed.
  pc->Pages(0)->SetPageControl(nullptr);
  EXPECT_EQ(pc->ActivePage(), nullptr);
}

TEST_F(PageControlTest, HidingTheActiveTabLeavesNoActivePage) {
  AddPages({"A", "B"});
  TktTabSheet* a = pc->Pages(0);
  // Unlike removal, hiding the active tab picks no successor, although B could be shown.
  a->SetTabVisible(false);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  EXPECT_FALSE(a->Visible());
  EXPECT_EQ(a->TabIndex(), -1);
  // TabIndex counts visible tabs only: the hidden page answers -1 and B moves from 1 to 0, while
  // its place in the page list stays 1.
  EXPECT_EQ(pc->Pages(1)->TabIndex(), 0);
  EXPECT_EQ(B()->Count(), 1);
  // Hiding an inactive tab keeps the active page.
  pc->SetActivePageIndex(1);
  // The tab gets its button back without taking the activation from B.
  a->SetTabVisible(true);
  EXPECT_EQ(ActiveCaption(), "B");
  EXPECT_EQ(B()->Count(), 2);
}

TEST_F(PageControlTest, OnChangingRefusingKeepsPageAndFocus) {
  AddPages({"A", "B"});
  TEdit* edit = Create<TEdit>(form);
  edit->SetParent(pc->Pages(0));
  edit->SetFocus();
  // The rest of the test means nothing unless the focus really starts inside page A.
  ASSERT_EQ(form->ActiveControl(), edit);
  TPageEventLog log;
  pc->OnChanging = TktPageChangingEvent(&log, &TPageEventLog::Changing);
  pc->OnChange = TNotifyEvent(&log, &TPageEventLog::Change);
  log.allow = false;
  pc->SetActivePageIndex(1);
  EXPECT_EQ(ActiveCaption(), "A");
  EXPECT_EQ(form->ActiveControl(), edit);
  // The form's ActiveControl and the window focus can drift apart, so a refused change has to
  // leave both where they were.
  EXPECT_EQ(GetFocus(), edit->Handle());
  // The question was asked, but without a "!" no change was reported.
  EXPECT_EQ(log.log, "?B");
  // Allowed: the focus on the old page moves into the new one.
  log.allow = true;
  log.log.clear();
  pc->SetActivePageIndex(1);
  EXPECT_EQ(ActiveCaption(), "B");
  EXPECT_EQ(log.log, "?B!");
  // The old page is hidden by the switch, so the focus may not stay inside it. Which control
  // receives it is left open.
  EXPECT_FALSE(pc->Pages(0)->ContainsControl(form->ActiveControl()));
  EXPECT_FALSE(pc->Pages(0)->Visible());
}

// Ctrl+Tab and Ctrl+Shift+Tab wrap and skip pages without a visible tab.
TEST_F(PageControlTest, CtrlTabTurnsThePages) {
  AddPages({"A", "B", "C", "D"});
  pc->Pages(2)->SetTabVisible(false);
  pc->SetFocus();
  // C is hidden at index 2, so going forward from B lands on D and going back from D lands on B.
  // The starts at D and at A with Shift check the wrap at either end.
  struct Case {
    int start;
    bool shift;
    const char* expected;
  } cases[] = {{0, false, "B"}, {1, false, "D"}, {3, false, "A"}, {0, true, "D"}, {3, true, "B"}};
  for (const Case& c : cases) {
    pc->SetActivePageIndex(c.start);
    SetKeyDown(VK_CONTROL, true);
    SetKeyDown(VK_SHIFT, c.shift);
    LRESULT r = pc->Perform(CM_DIALOGKEY, VK_TAB, 0);
    // The key state is reset before the checks, so a failing expectation cannot leave Ctrl or
    // Shift down for the next case.
    ResetKeyboard();
    // A result of 1 says that the control used the key.
    EXPECT_EQ(r, 1);
    EXPECT_EQ(ActiveCaption(), c.expected) << c.start << c.shift;
  }
  // Without Ctrl the key is not the control's.
  EXPECT_EQ(pc->Perform(CM_DIALOGKEY, VK_TAB, 0), 0);
}

TEST_F(PageControlTest, CtrlTabWorksFromAChildOfThePage) {
  AddPages({"A", "B"});
  TEdit* edit = Create<TEdit>(form);
  edit->SetParent(pc->Pages(0));
  edit->SetFocus();
  SetKeyDown(VK_CONTROL, true);
  // The key goes to the form and not to the page control, so it turns the page only if the form
  // passes it on while the focus is in the edit.
  form->Perform(CM_DIALOGKEY, VK_TAB, 0);
  ResetKeyboard();
  EXPECT_EQ(ActiveCaption(), "B");
}

TEST_F(PageControlTest, ArrowKeysActivateThePreviousAndNextPage) {
  AddPages({"A", "B", "C"});
  // Without this answer the arrows would count as dialog navigation and move the focus to another
  // control instead of turning the page.
  EXPECT_EQ(pc->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
  pc->SetFocus();
  // The cases build on each other. From A, three presses of Right give B, C and the wrap to A;
  // then Left wraps back to C and goes on to B.
  struct Case {
    WORD key;
    const char* expected;
  } cases[] = {{VK_RIGHT, "B"}, {VK_RIGHT, "C"}, {VK_RIGHT, "A"}, {VK_LEFT, "C"}, {VK_LEFT, "B"}};
  for (const Case& c : cases) {
    pc->Perform(WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(ActiveCaption(), c.expected);
  }
}

TEST_F(PageControlTest, AcceleratorsActivateEnabledPagesWithVisibleTabs) {
  AddPages({"&Alpha", "&Beta", "&Gamma"});
  pc->Pages(1)->SetEnabled(false);
  pc->Pages(2)->SetTabVisible(false);
  // Each key fails for its own reason: B's page is disabled, G's tab is hidden and no caption has
  // an X. All return 0, which leaves the key free for other controls.
  struct Case {
    char key;
    LRESULT result;
    const char* expected;
  } cases[] = {{'b', 0, "&Alpha"}, {'g', 0, "&Alpha"}, {'x', 0, "&Alpha"}};
  for (const Case& c : cases) {
    EXPECT_EQ(form->Perform(CM_DIALOGCHAR, c.key, 0), c.result) << c.key;
    EXPECT_EQ(ActiveCaption(), c.expected);
  }
  pc->Pages(1)->SetEnabled(true);
  pc->Pages(2)->SetTabVisible(true);
  // An upper-case and a lower-case key both match, so the comparison ignores case.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'G', 0), 1);
  EXPECT_EQ(ActiveCaption(), "&Gamma");
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'b', 0), 1);
  EXPECT_EQ(ActiveCaption(), "&Beta");
}

// The text has two blanks after the period; negative values are refused too.
TEST_F(PageControlTest, PageIndexOutsideTheListRaisesListError) {
  AddPages({"A", "B", "C"});
  // With three pages 3 is the first value past the end, so it catches a bound that is off by one.
  struct Case {
    int value;
    const char* message;
  } cases[] = {
      {5, "5 is an invalid PageIndex value.  PageIndex must be between 0 and 2"},
      {3, "3 is an invalid PageIndex value.  PageIndex must be between 0 and 2"},
      {-1, "-1 is an invalid PageIndex value.  PageIndex must be between 0 and 2"},
  };
  for (const Case& c : cases) {
    try {
      pc->Pages(1)->SetPageIndex(c.value);
      // Reached only when SetPageIndex did not throw.
      ADD_FAILURE() << "no exception for " << c.value;
    } catch (const EListError& e) {
      EXPECT_EQ(AnsiString(e.what()), c.message);
    }
    // A refused value must not have moved the page before the exception.
    EXPECT_EQ(Order(), "ABC");
  }
  // Taking C from 2 to 0 pushes A and B one place up, and the buttons have to follow the pages
  // into the same order.
  pc->Pages(2)->SetPageIndex(0);
  EXPECT_EQ(Order(), "CAB");
  EXPECT_EQ(B()->Button(0)->Sheet()->Caption(), "C");
  EXPECT_EQ(pc->Pages(0)->TabIndex(), 0);
}

TEST_F(PageControlTest, StyleOutsideTheTableIsIgnored) {
  AddPages({"A"});
  EXPECT_EQ(pc->Style(), ktStyleFlatTabs);
  EXPECT_TRUE(Is<TktPageControlNetFlatButtons>(B()));
  // Both arrays are indexed by the style number, so their order has to match the styles 0 to 3.
  const TClass classes[] = {
      &TktPageControlStandardButtons::StaticClass(), &TktPageControlBtnButtons::StaticClass(),
      &TktPageControlFlatBtnButtons::StaticClass(), &TktPageControlNetFlatButtons::StaticClass()};
  const TClass buttonClasses[] = {
      &TktPageControlStandardButton::StaticClass(), &TktPageControlBtnButton::StaticClass(),
      &TktPageControlFlatBtnButton::StaticClass(), &TktPageControlNetFlatButton::StaticClass()};
  for (int style = 0; style < 4; ++style) {
    pc->SetStyle(style);
    EXPECT_EQ(B()->ClassType(), classes[style]);
    EXPECT_EQ(B()->ButtonClass(), buttonClasses[style]);
    ASSERT_EQ(B()->Count(), 1);
    EXPECT_EQ(B()->Button(0)->ClassType(), buttonClasses[style]);
  }
  // The same pointer afterwards shows that a refused style does not rebuild the buttons.
  TktPageControlButtons* before = B();
  // The loop above ended with style 3, and that has to survive; 4 is the first value past the
  // table and -1 lies below it.
  for (int bad : {7, 4, -1}) {
    pc->SetStyle(bad);
    EXPECT_EQ(pc->Style(), 3);
    EXPECT_EQ(B(), before);
  }
}

TEST_F(PageControlTest, ClickingTabsActivatesAndFocusesByStyle) {
  AddPages({"A", "B"});
  TEdit* edit = Create<TEdit>(form);
  edit->SetParent(pc->Pages(0));
  struct Case {
    int style;
    bool focusesControl;
  } cases[] = {{ktStyleTabs, true},
               {ktStyleButtons, true},
               {ktStyleFlatButtons, true},
               {ktStyleFlatTabs, false}};
  for (const Case& c : cases) {
    pc->SetStyle(c.style);
    // The previous case ended on B. Page A has to be active again before the edit on it can take
    // the focus.
    pc->SetActivePageIndex(0);
    edit->SetFocus();
    // A click on the active tab.
    Click(Center(B()->Button(0)->Rect()));
    // The page does not change on this click, so a move of the focus can only come from the click
    // itself.
    EXPECT_EQ(form->ActiveControl() == pc, c.focusesControl) << c.style;
    if (!c.focusesControl) {
      EXPECT_EQ(form->ActiveControl(), edit);
    }
    // A click on an inactive tab activates its page.
    Click(Center(B()->Button(1)->Rect()));
    EXPECT_EQ(ActiveCaption(), "B");
  }
  // The press took the mouse and the release gave it back.
  EXPECT_NE(GetCapture(), pc->Handle());
}

TEST_F(PageControlTest, ShowAndHideEventsAndTheirExceptions) {
  TPageEventLog log;
  AddPages({"A"});
  TktTabSheet* b = AddPage("B");
  b->OnShow = TNotifyEvent(&log, &TPageEventLog::Fail);
  // The handler throws during the switch, yet the switch is completed and the exception ends up as
  // a recorded message instead of reaching the caller.
  pc->SetActivePage(b);
  EXPECT_EQ(ActiveCaption(), "B");
  EXPECT_TRUE(b->Visible());
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(errors.messages[0], "show failed");
  pc->Pages(0)->OnHide = TNotifyEvent(&log, &TPageEventLog::Fail);
  // With OnShow emptied, the second message can come from OnHide alone.
  b->OnShow = TNotifyEvent();
  pc->SetActivePageIndex(0);
  // Leaving the first page fires its OnHide, which throws; B must become active all the same.
  pc->SetActivePageIndex(1);
  EXPECT_EQ(ActiveCaption(), "B");
  EXPECT_EQ(errors.messages.size(), 2u);
}

TEST_F(PageControlTest, SheetsAreRegisteredAndJoinTheControlTheyAreReadInto) {
  EXPECT_EQ(GetClass("TktTabSheet"), &TktTabSheet::StaticClass());
  TktTabSheet* sheet = Create<TktTabSheet>(form);
  // Streaming attaches a component through SetParentComponent, so this call has to do the full
  // work of joining: page control, parent and activation as the first page.
  sheet->SetParentComponent(pc);
  EXPECT_EQ(sheet->PageControl(), pc);
  EXPECT_EQ(sheet->Parent(), pc);
  EXPECT_EQ(pc->ActivePage(), sheet);
  // Reading by name shows that the property is published, which streaming depends on.
  EXPECT_EQ(GetOrdProp(sheet, "PageIndex"), 0);
  EXPECT_EQ(GetOrdProp(sheet, "TabVisible"), 1);
  SetStrProp(sheet, "Caption", "Read");
  EXPECT_EQ(sheet->Caption(), "Read");
}

TEST_F(PageControlTest, AFreedImageListIsDropped) {
  AddPages({"A"});
  TImageList* images = TImageList::CreateSize(16, 16);
  pc->SetImages(images);
  EXPECT_EQ(pc->Images(), images);
  int withImages = B()->Button(0)->Width();
  images->Free();
  EXPECT_EQ(pc->Images(), nullptr);
  // Dropping the list has to measure the tabs again: the button loses 20 pixels, the image width
  // of 16 and 4 more.
  EXPECT_EQ(B()->Button(0)->Width(), withImages - 20);
}

TEST_F(PageControlTest, HotLightTestByVersion) {
  struct Case {
    DWORD platform, major, minor;
    bool expected;
  } cases[] = {
      {VER_PLATFORM_WIN32_NT, 5, 0, true},       {VER_PLATFORM_WIN32_NT, 5, 1, true},
      {VER_PLATFORM_WIN32_NT, 6, 1, false},      {VER_PLATFORM_WIN32_NT, 4, 0, false},
      {VER_PLATFORM_WIN32_NT, 10, 0, false},     {VER_PLATFORM_WIN32_WINDOWS, 4, 10, true},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ktHotLightForVersion(c.platform, c.major, c.minor), c.expected)
        << c.platform << " " << c.major << "." << c.minor;
  // This line depends on the machine the test runs on, so the expected colour follows
  // ktHotLightAvailable.
  EXPECT_EQ(ktHotTabTextColor(), ktHotLightAvailable() ? SystemColor(COLOR_HOTLIGHT) : clBlue);
}

// ---------------------------------------------------------------------------
// Docking

namespace {

// Turns the page control into a dock site with one ordinary page and adds a form that is not shown
// yet, so each test decides whether it docks visible or hidden.
class PageControlDocking : public PageControlTest {
 protected:
  void SetUp() override {
    PageControlTest::SetUp();
    pc->SetDockSite(true);
    AddPages({"Main"});
    client = Create<TForm>(nullptr);
    client->SetBounds(400, 300, 150, 100);
    client->SetCaption("Tools");
  }
  void TearDown() override {
    // The form was created without an owner, so nobody else frees it. It goes before the base
    // fixture is torn down.
    if (client) client->Free();
    PageControlTest::TearDown();
  }
  TForm* client = nullptr;
};

}  // namespace

TEST_F(PageControlDocking, ADroppedFormGetsASheetOfItsOwn) {
  client->Show();
  ASSERT_TRUE(client->ManualDock(pc));
  ASSERT_EQ(pc->PageCount(), 2);
  TktTabSheet* sheet = pc->Pages(1);
  EXPECT_EQ(sheet->Caption(), "Tools");
  EXPECT_EQ(client->Parent(), sheet);
  EXPECT_EQ(client->HostDockSite(), pc);
  EXPECT_EQ(client->Align(), alClient);
  EXPECT_EQ(pc->ActivePage(), sheet);
  EXPECT_EQ(pc->PageOfDockClient(client), sheet);
  // Docked once, it cannot come in again.
  EXPECT_FALSE(client->ManualDock(pc));
  EXPECT_EQ(pc->PageCount(), 2);
  TRect influence;
  // Starts as true, so a false afterwards can only have been set by GetSiteInfo.
  bool canDock = true;
  pc->GetSiteInfo(client, influence, TPoint(0, 0), canDock);
  EXPECT_FALSE(canDock);
  // Its caption names the sheet up to the line break; hiding it hides the tab.
  client->SetCaption("Palette\r\nmore");
  EXPECT_EQ(sheet->Caption(), "Palette");
  client->Hide();
  EXPECT_FALSE(sheet->TabVisible());
  client->Show();
  EXPECT_TRUE(sheet->TabVisible());
  // Makes the docked sheet the active one, so that floating the form removes the active page. It
  // is the last page, and the wrap leads to Main.
  pc->SetActivePage(sheet);
  // Floating it frees its sheet and activates the next page.
  ASSERT_TRUE(client->ManualDock(nullptr));
  EXPECT_EQ(pc->PageCount(), 1);
  EXPECT_EQ(ActiveCaption(), "Main");
  EXPECT_TRUE(client->Floating());
  EXPECT_EQ(pc->PageOfDockClient(client), nullptr);
}

TEST_F(PageControlDocking, AHiddenFormDocksWithItsTabHidden) {
  ASSERT_TRUE(client->ManualDock(pc));
  ASSERT_EQ(pc->PageCount(), 2);
  // The form was never shown, so its page is added with the tab hidden and does not take the
  // activation from Main.
  EXPECT_FALSE(pc->Pages(1)->TabVisible());
  EXPECT_EQ(ActiveCaption(), "Main");
}

TEST_F(PageControlDocking, DoubleClickOnTheTabFloatsTheForm) {
  client->Show();
  ASSERT_TRUE(client->ManualDock(pc));
  pc->SetStyle(ktStyleTabs);
  // Tab 0 belongs to Main, so tab 1 is the docked form's. The second argument makes it a double
  // click.
  Click(Center(B()->Button(1)->Rect()), true);
  EXPECT_TRUE(client->Floating());
  EXPECT_EQ(pc->PageCount(), 1);
}

TEST_F(PageControlDocking, PressingTheTabDragsTheFormInTabStylesOnly) {
  client->Show();
  ASSERT_TRUE(client->ManualDock(pc));
  // Style and drag kind must both fit: the button style refuses a docking form, and dkDrag refuses
  // even in the tab style.
  struct Case {
    int style;
    TDragKind kind;
    bool drags;
  } cases[] = {{ktStyleTabs, dkDock, true},
               {ktStyleButtons, dkDock, false},
               {ktStyleFlatTabs, dkDock, true},
               {ktStyleTabs, dkDrag, false}};  // a form is never dragged but to dock it
  for (const Case& c : cases) {
    pc->SetStyle(c.style);
    client->SetDragKind(c.kind);
    // The rectangle is read again for each case because a new style brings new buttons.
    TPoint p = Center(B()->Button(1)->Rect());
    pc->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
    EXPECT_EQ(DragControl() == client, c.drags) << c.style;
    // The drag is dropped before the button goes up, so the release cannot dock or float the form
    // and spoil the next case.
    CancelDrag();
    pc->Perform(WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
  }
}

// A page that goes away hands over to the next one even when OnChanging
// would refuse: the control never keeps a page that is no longer its own.
TEST_F(PageControlTest, RemovingTheActivePageDoesNotAskOnChanging) {
  AddPages({"A", "B"});
  TPageEventLog log;
  log.allow = false;
  pc->OnChanging = TktPageChangingEvent(&log, &TPageEventLog::Changing);
  pc->OnChange = TNotifyEvent(&log, &TPageEventLog::Change);
  pc->Pages(0)->Free();
  EXPECT_EQ(ActiveCaption(), "B");
  // Had OnChanging been asked, the log would begin with "?B". OnChange still reports the new page.
  EXPECT_EQ(log.log, "!");
}

// While the form is loading no page is activated and OnChanging is not asked.
TEST_F(PageControlTest, NoActivationWhileLoading) {
  TForm* loading = Create<TForm>(nullptr);
  loading->BeginLoading();
  auto* other = Create<TktCustomPageControl>(loading);
  other->SetParent(loading);
  TPageEventLog log;
  other->OnChanging = TktPageChangingEvent(&log, &TPageEventLog::Changing);
  TktTabSheet* sheet = Create<TktTabSheet>(loading);
  sheet->SetPageControl(other);
  sheet->SetHighlighted(true);
  EXPECT_EQ(other->ActivePage(), nullptr);
  loading->EndLoading();
  // The end of loading does not activate the first page by itself, though outside loading the
  // first page added becomes active.
  EXPECT_EQ(other->ActivePage(), nullptr);
  EXPECT_TRUE(sheet->Highlighted());
  EXPECT_EQ(log.log, "");
  other->SetActivePage(sheet);
  EXPECT_EQ(other->ActivePage(), sheet);
  // The sheet has no caption, so the question is logged as "?" alone, and no OnChange handler is
  // set to add a "!".
  EXPECT_EQ(log.log, "?");
  loading->Free();
}

TEST_F(PageControlTest, TheBackgroundIsNotErasedUnderAnActivePage) {
  // An unlikely colour, so a pixel that still has it was not painted.
  const COLORREF untouched = RGB(1, 2, 3);
  DibSurface s(8, 8, untouched);
  pc->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.DC()), 0);
  EXPECT_EQ(s.At(4, 4), static_cast<COLORREF>(ColorToRGB(pc->Color())));
  AddPages({"A"});
  s.Fill(untouched);
  // The result 1 tells Windows that the background is dealt with, although nothing was drawn.
  EXPECT_EQ(pc->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.DC()), 0), 1);
  EXPECT_EQ(s.At(4, 4), untouched);
}

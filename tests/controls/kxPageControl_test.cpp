// The page control and its tab sheets on a shown form: the order of the
// events, the active page after tabs hide and pages go, moving pages,
// loading and storing, focus, the themed page background and docking.
#include "kxPageControl.h"

#include <gtest/gtest.h>

#include "../common/DibSurface.h"
#include "FakeThemes.h"
#include "Filer.h"
#include "ScrollBarFixture.h"
#include "StdCtrls.h"
#include "kxPCGoDialog.h"
#include "kxPCPainters.h"
#include "kxPCStylePainters.h"
#include "kxPopupWindow.h"

namespace {

// Records the events of the control and its pages, by page caption.
class TPageEvents : public TObject {
  KL_CLASS(TPageEvents, TObject)
 public:
  // Logs before answering, so a refused change leaves its entry too. A null NewPage is written as
  // "-".
  void Changing(TObject*, TkxTabSheet* NewPage, bool& AllowChange) {
    log.push_back("changing " + (NewPage ? NewPage->Caption() : AnsiString("-")));
    AllowChange = allow;
  }
  void Change(TObject*) { log.push_back("change"); }
  // The entry is written before the exception is raised, so the log proves that the event ran even
  // when it failed.
  void Show(TObject* Sender) {
    log.push_back("show " + static_cast<TkxTabSheet*>(Sender)->Caption());
    if (raiseOnShow) throw Exception("show failed");
  }
  void Hide(TObject* Sender) {
    log.push_back("hide " + static_cast<TkxTabSheet*>(Sender)->Caption());
  }
  // Connects only the pages that exist at the moment of the call. Tests add their pages first,
  // which also keeps the activation of the first page out of the log.
  void Hook(TkxPageControl* C) {
    C->OnPageChanging = TkxPageChangingEvent(this, &TPageEvents::Changing);
    C->OnChange = TNotifyEvent(this, &TPageEvents::Change);
    for (int i = 0; i < C->PageCount(); ++i) {
      C->Pages(i)->OnShow = TNotifyEvent(this, &TPageEvents::Show);
      C->Pages(i)->OnHide = TNotifyEvent(this, &TPageEvents::Hide);
    }
  }
  // Joins the entries with ", " so that a whole event sequence can be compared as one string.
  std::string Text() const {
    std::string s;
    for (const AnsiString& e : log) s += (s.empty() ? "" : ", ") + e;
    return s;
  }
  std::vector<AnsiString> log;
  // The answer given to the next page change; false refuses it.
  bool allow = true;
  bool raiseOnShow = false;
};

// Supplies a page control of 300 by 200 on the form and the event recorder. Pages made by AddPage
// belong to the form, so TearDown has to free only the form and the recorder.
class KxPageControlTest : public ControlsFormTest {
 protected:
  void SetUp() override {
    ControlsFormTest::SetUp();
    // The units must be running before the first control is created, and TearDown finalizes them
    // only after the last one is gone.
    units_.Initialize();
    pc = Create<TkxPageControl>(form);
    pc->SetParent(form);
    pc->SetBounds(10, 10, 300, 200);
    // Tests send mouse messages straight to the control, so its window must exist.
    pc->HandleNeeded();
    // A go dialog opened by a test returns at once instead of running its own loop.
    pc->GoDialog()->SetModalLoop(false);
    events = Create<TPageEvents>();
  }
  void TearDown() override {
    // A drag left over from a test must end before the form and the dragged control are freed.
    CancelDrag();
    if (form) form->Free();
    form = nullptr;
    // Freed after the form, because the control and its pages hold event pointers to it until they
    // are destroyed.
    events->Free();
    units_.Finalize();
    ControlsFormTest::TearDown();
  }
  // Attaching the page to the control also gives it its tab. Without a second argument the page
  // goes to the fixture's own control.
  TkxTabSheet* AddPage(const AnsiString& Caption, TkxPageControl* Control = nullptr) {
    TkxTabSheet* page = Create<TkxTabSheet>(form);
    page->SetCaption(Caption);
    page->SetPageControl(Control ? Control : pc);
    return page;
  }
  void AddPages(std::initializer_list<const char*> Captions) {
    for (const char* c : Captions) AddPage(c);
  }
  // Uses "-" for no active page, so the state can be compared as text without a null check in the
  // test.
  std::string Active() const { return pc->ActivePage() ? pc->ActivePage()->Caption() : "-"; }
  std::string Order() const {
    std::string s;
    for (int i = 0; i < pc->PageCount(); ++i) s += pc->Pages(i)->Caption();
    return s;
  }
  // Reads the tab collection, where Order reads the page list; comparing both shows that a move
  // kept the two in step.
  std::string TabOrder() const {
    std::string s;
    for (int i = 0; i < pc->Tabs()->Count(); ++i) s += pc->Tabs()->Tabs(i)->Caption();
    return s;
  }
  // Presses and releases in the middle of the tab's visible rectangle. The index counts visible
  // tabs, so it differs from the page index once a tab before it is hidden.
  void ClickTab(int VisibleIndex, TShiftState Shift = TShiftState()) {
    const TRect r = pc->GetTabVisibleRect(VisibleIndex);
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    SendMouse(pc, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SendMouse(pc, WM_LBUTTONUP, x, y);
    (void)Shift;
  }

  TkxPageControl* pc = nullptr;
  TPageEvents* events = nullptr;

 private:
  TStartupTable units_{{kxContainerUnit, kxPopupWindowUnit, kxPCPaintersUnit, kxPCStylePaintersUnit,
                        kxPageControlUnit}};
};

}  // namespace

TEST_F(KxPageControlTest, PagesOwnTheirTabsAndTheFirstBecomesActive) {
  AddPages({"Info", "Notes", "History"});
  EXPECT_EQ(TabOrder(), "InfoNotesHistory");
  // No page was chosen explicitly: the first one added became active, and the later ones joined
  // hidden.
  EXPECT_EQ(Active(), "Info");
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  EXPECT_EQ(pc->TabIndex(), 0);
  EXPECT_TRUE(pc->Pages(0)->Visible());
  EXPECT_FALSE(pc->Pages(1)->Visible());
  // The page must point to the very tab at its own index, not just to one with the same caption.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pc->Pages(i)->Tab(), pc->Tabs()->Tabs(i));
  // The page's caption, state, image and highlight reach its tab.
  TkxTabSheet* notes = pc->Pages(1);
  notes->SetCaption("Notes*");
  notes->SetImageIndex(3);
  notes->SetHighlighted(true);
  notes->SetEnabled(false);
  TkxTab* tab = pc->Tabs()->Tabs(1);
  EXPECT_EQ(tab->Caption(), "Notes*");
  EXPECT_EQ(tab->ImageIndex(), 3);
  EXPECT_TRUE(tab->Highlighted());
  EXPECT_FALSE(tab->Enabled());
  // Taking the image away has to reach the tab as well, not only setting one.
  notes->SetImageIndex(-1);
  EXPECT_EQ(tab->ImageIndex(), -1);
}

TEST_F(KxPageControlTest, EventOrderByClickAndByCode) {
  AddPages({"A", "B", "C"});
  events->Hook(pc);
  ClickTab(1);
  // The question comes first, the new page is shown before the old one is hidden, and OnChange
  // follows when both are done.
  EXPECT_EQ(events->Text(), "changing B, show B, hide A, change");
  EXPECT_EQ(pc->TabIndex(), 1);
  events->log.clear();
  pc->SetActivePage(pc->Pages(2));
  EXPECT_EQ(events->Text(), "changing C, show C, hide B, change");
  EXPECT_EQ(pc->TabIndex(), 2);
  // Refused: page and tab stay, no change event.
  events->allow = false;
  // A click and a call must be refused alike: the log ends after the question, and the tab row
  // does not run ahead of the page.
  for (bool byClick : {true, false}) {
    events->log.clear();
    if (byClick)
      ClickTab(0);
    else
      pc->SetActivePage(pc->Pages(0));
    EXPECT_EQ(events->Text(), "changing A") << byClick;
    EXPECT_EQ(Active(), "C");
    EXPECT_EQ(pc->TabIndex(), 2);
  }
}

TEST_F(KxPageControlTest, FailingOnShowIsReportedAndTheSwitchCompletes) {
  AddPages({"A", "B"});
  events->Hook(pc);
  events->raiseOnShow = true;
  pc->SetActivePage(pc->Pages(1));
  // The exception does not cut the sequence short: the old page is still hidden and OnChange still
  // fires.
  EXPECT_EQ(events->Text(), "changing B, show B, hide A, change");
  EXPECT_EQ(Active(), "B");
  EXPECT_FALSE(pc->Pages(0)->Visible());
  // The exception was reported through the application's error path and not thrown out of
  // SetActivePage, otherwise the test would have ended there.
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(errors.messages[0], "show failed");
}

TEST_F(KxPageControlTest, HiddenTabsAndDeletedPagesPassTheActivePageOn) {
  struct Case {
    // Hiding and freeing choose differently at the end of the row. Both move from B to the next
    // page, C. For the last page C, hiding goes back to its neighbour B, while freeing goes to the
    // first page, A. Freeing the only page leaves none.
    int Active;
    const char* Action;  // "hide" the active page's tab or "free" the active page
    int Pages;
    const char* Expected;
  } cases[] = {{1, "hide", 3, "C"},
               {2, "hide", 3, "B"},
               {1, "free", 3, "C"},
               {2, "free", 3, "A"},
               {0, "free", 1, "-"}};
  for (const Case& k : cases) {
    while (pc->PageCount() > 0) pc->Pages(0)->Free();
    // Each round starts from an empty control, so an index always stands for the same letter.
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < k.Pages; ++i) AddPage(names[i]);
    pc->SetActivePage(pc->Pages(k.Active));
    if (std::string(k.Action) == "hide")
      pc->Pages(k.Active)->SetTabVisible(false);
    else
      pc->Pages(k.Active)->Free();
    EXPECT_EQ(Active(), k.Expected) << k.Active << k.Action;
    if (!pc->ActivePage()) {
      EXPECT_EQ(pc->ActivePageIndex(), -1);
      EXPECT_EQ(pc->TabIndex(), -1);
    } else {
      // TabIndex counts hidden tabs too: with B hidden, C is active and both indexes are 2, not 1.
      EXPECT_EQ(pc->TabIndex(), pc->ActivePageIndex());
      EXPECT_TRUE(pc->ActivePage()->Visible());
    }
  }
}

TEST_F(KxPageControlTest, FreeingTheActivePageWhileChangesAreRefusedLeavesNoPageActive) {
  AddPages({"A", "B"});
  events->Hook(pc);
  events->allow = false;
  // A page being freed cannot stay active, and the refusal keeps B from taking over, so the
  // control ends with a page but none active.
  pc->Pages(0)->Free();
  EXPECT_EQ(pc->PageCount(), 1);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  EXPECT_EQ(pc->ActivePageIndex(), -1);
  EXPECT_EQ(pc->TabIndex(), -1);
  // The remaining page can still be chosen.
  events->allow = true;
  pc->SetActivePage(pc->Pages(0));
  EXPECT_EQ(Active(), "B");
}

TEST_F(KxPageControlTest, PageIndexMovesThePageAndActivatesItsTab) {
  AddPages({"A", "B", "C"});
  // Taking C from 2 to 0 turns ABC into CAB. C also becomes the active page, although A was active
  // before.
  pc->Pages(2)->SetPageIndex(0);
  EXPECT_EQ(Order(), "CAB");
  EXPECT_EQ(TabOrder(), "CAB");
  EXPECT_EQ(Active(), "C");
  EXPECT_EQ(pc->TabIndex(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pc->Pages(i)->Tab(), pc->Tabs()->Tabs(i));
  struct Case {
    int Value;
    // The upper bound in the text is the page count less one, so 2 for three pages. The message is
    // compared in full, double space included.
    const char* Message;
  } cases[] = {{5, "5 is an invalid PageIndex value.  PageIndex must be between 0 and 2"},
               {-1, "-1 is an invalid PageIndex value.  PageIndex must be between 0 and 2"}};
  for (const Case& k : cases) {
    try {
      pc->Pages(1)->SetPageIndex(k.Value);
      // Reached only when no exception came, which would mean the bad index was accepted.
      ADD_FAILURE() << k.Value;
    } catch (EListError& e) {
      EXPECT_EQ(e.Message(), k.Message);
    }
    // The index is checked before anything moves, so a rejected value leaves pages and tabs in
    // their old order.
    EXPECT_EQ(Order(), "CAB");
    EXPECT_EQ(TabOrder(), "CAB");
  }
}

TEST_F(KxPageControlTest, APageOfAnotherControlIsIgnored) {
  AddPages({"A", "B"});
  TkxPageControl* other = Create<TkxPageControl>(form);
  other->SetParent(form);
  other->SetBounds(10, 220, 200, 100);
  TkxTabSheet* foreign = AddPage("X", other);
  events->Hook(pc);
  pc->SetActivePage(foreign);
  EXPECT_EQ(Active(), "A");
  // The foreign page is turned away before OnPageChanging is asked, so the handler never sees a
  // page of another control.
  EXPECT_TRUE(events->log.empty());
  EXPECT_EQ(other->ActivePage(), foreign);
}

TEST_F(KxPageControlTest, StoredPagesComeBackInPageOrderAndAttached) {
  // The stored control is the root: it owns its pages, as a form would.
  for (const char* caption : {"A", "B", "C"}) {
    TkxTabSheet* page = Create<TkxTabSheet>(pc);
    page->SetCaption(caption);
    page->SetPageControl(pc);
  }
  pc->Pages(2)->SetPageIndex(0);
  // After the move the order is CAB, so index 1 is page A; its image is looked for again at tab 1
  // of the copy.
  pc->Pages(1)->SetImageIndex(4);
  pc->SetTabWidth(70);
  pc->SetActivePage(pc->Pages(2));
  pc->SetName("Pages");
  // Named after their captions, so the names stay unique whatever the order: SheetC, SheetA,
  // SheetB.
  for (int i = 0; i < 3; ++i) pc->Pages(i)->SetName(AnsiString("Sheet") + pc->Pages(i)->Caption());
  TMemoryStream* stream = Create<TMemoryStream>();
  WriteComponentToStream(stream, pc);
  // Without an owner nothing else frees the copy, so the test does so at the end.
  TkxPageControl* copy = Create<TkxPageControl>(nullptr);
  copy->SetParent(form);
  // Writing left the position at the end of the stream; reading must start at the beginning.
  stream->SetPosition(0);
  ReadComponentFromStream(stream, copy);
  stream->Free();
  // Stops here on a wrong count, since the loop below indexes three pages.
  ASSERT_EQ(copy->PageCount(), 3);
  std::string order, tabs;
  for (int i = 0; i < 3; ++i) {
    order += copy->Pages(i)->Caption();
    tabs += copy->Tabs()->Tabs(i)->Caption();
    EXPECT_EQ(copy->Pages(i)->PageControl(), copy);
    EXPECT_EQ(copy->Pages(i)->Parent(), copy);
  }
  EXPECT_EQ(order, "CAB");
  EXPECT_EQ(tabs, "CAB");
  EXPECT_EQ(copy->Tabs()->Tabs(1)->ImageIndex(), 4);
  EXPECT_EQ(copy->TabWidth(), 70);
  // Page B was active at index 2 when stored, and the copy opens on it and not on its first page.
  EXPECT_EQ(copy->ActivePageIndex(), 2);
  EXPECT_EQ(copy->TabIndex(), 2);
  copy->Free();
}

TEST_F(KxPageControlTest, LoadingDropsADisabledActivePage) {
  AddPages({"A", "B"});
  // The flag is set by hand to imitate a control being read from a stream; Loaded then finishes
  // the loading as the stream reader would.
  pc->IncludeState(csLoading);
  pc->Pages(1)->SetEnabled(false);
  pc->SetActivePage(pc->Pages(1));
  pc->Loaded();
  pc->ExcludeState(csLoading);
  // The disabled page is dropped without a substitute: A is enabled but does not take over.
  EXPECT_EQ(Active(), "-");
  EXPECT_EQ(pc->ActivePageIndex(), -1);
  EXPECT_FALSE(pc->Tabs()->Tabs(1)->Enabled());
}

TEST_F(KxPageControlTest, NotFocusableControlChangesPagesWithoutTheFocus) {
  AddPages({"A", "B"});
  TEdit* edit = Create<TEdit>(form);
  edit->SetParent(form);
  edit->SetBounds(10, 300, 100, 20);
  edit->SetFocus();
  pc->SetFocusable(false);
  EXPECT_FALSE(pc->CanFocus());
  ClickTab(1);
  EXPECT_EQ(Active(), "B");
  // The page changed and the edit kept the focus, so the switch did not depend on the control
  // being focused.
  EXPECT_EQ(form->ActiveControl(), edit);
  std::vector<TWinControl*> order;
  form->GetTabOrderList(order);
  // A control that cannot take focus must also be left out of the order the Tab key follows.
  EXPECT_EQ(std::find(order.begin(), order.end(), pc), order.end());
  pc->SetFocusable(true);
  order.clear();
  form->GetTabOrderList(order);
  EXPECT_NE(std::find(order.begin(), order.end(), pc), order.end());
  ClickTab(0);
  EXPECT_EQ(form->ActiveControl(), pc);
}

namespace {

// An edit that keeps the focus: leaving it puts the focus back.
class TStickyEdit : public TEdit {
  KL_CLASS(TStickyEdit, TEdit)
 public:
  using TEdit::TEdit;

 protected:
  // Takes the focus back from inside the exit notification, so whoever moves the focus away finds
  // it on the edit again.
  void DoExit() override {
    TEdit::DoExit();
    if (sticky) SetFocus();
  }

 public:
  // Cleared by the test to let the focus go at last.
  bool sticky = true;
};

}  // namespace

TEST_F(KxPageControlTest, FocusThatCannotLeaveKeepsThePageAndItsTab) {
  AddPages({"A", "B"});
  TStickyEdit* edit = Create<TStickyEdit>(form);
  edit->SetParent(pc->Pages(0));
  edit->SetFocus();
  // The test means something only if the focus starts inside the page about to be hidden.
  ASSERT_EQ(form->ActiveControl(), edit);
  // Hiding A would hide the focused edit, so the focus must leave first. As it comes back, the
  // whole switch is given up and tab 0 stays selected.
  pc->SetActivePage(pc->Pages(1));
  EXPECT_EQ(Active(), "A");
  EXPECT_EQ(pc->TabIndex(), 0);
  EXPECT_EQ(form->ActiveControl(), edit);
  edit->sticky = false;
  pc->SetActivePage(pc->Pages(1));
  EXPECT_EQ(Active(), "B");
  // The focus must never stay on a control of a hidden page.
  EXPECT_FALSE(pc->Pages(0)->ContainsControl(form->ActiveControl()));
}

TEST_F(KxPageControlTest, ThemedPageEraseDrawsThePaneAroundIt) {
  AddPages({"A", "B"});
  pc->SetStyle(1);
  {
    // Stands in for the theme library within this block only, so native style is switched off
    // again before it goes.
    FakeThemes fake;
    pc->LookAndFeel()->SetNativeStyle(true);
    ASSERT_TRUE(pc->Painter()->IsNativePainting());
    TkxTabSheet* page = pc->Pages(0);
    DibSurface d(page->Width(), page->Height(), RGB(255, 0, 255));
    // Drops the calls made while the style changed, leaving only those of the erase itself.
    fake.log.clear();
    // The device context travels in wParam, and the result 1 tells Windows that the background is
    // done.
    const LRESULT r = SendMessageA(page->Handle(), WM_ERASEBKGND, (WPARAM)d.DC(), 0);
    EXPECT_EQ(r, 1);
    // One background call and nothing more: the pane comes from the theme, with no colour fill
    // logged beside it.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"DrawThemeBackground Tab 9 0"}));
    pc->LookAndFeel()->SetNativeStyle(false);
  }
  // Without native drawing the page erases in its colour.
  TkxTabSheet* page = pc->Pages(0);
  page->SetColor(clLime);
  DibSurface d(page->Width(), page->Height(), RGB(255, 0, 255));
  EXPECT_EQ(SendMessageA(page->Handle(), WM_ERASEBKGND, (WPARAM)d.DC(), 0), 1);
  EXPECT_EQ(d.At(2, 2), RGBOf(clLime));
}

// ---------------------------------------------------------------------------
// Docking

namespace {

// Adds a dock site with one ordinary page and a separate form to dock. The form has no owner and
// is freed before the base TearDown frees the control it may still be docked in.
class KxPageDocking : public KxPageControlTest {
 protected:
  void SetUp() override {
    KxPageControlTest::SetUp();
    pc->SetDockSite(true);
    AddPages({"Main"});
    client = Create<TForm>(nullptr);
    client->SetBounds(400, 300, 150, 100);
    client->SetCaption("Tools");
  }
  void TearDown() override {
    if (client) client->Free();
    KxPageControlTest::TearDown();
  }
  TForm* client = nullptr;
};

}  // namespace

TEST_F(KxPageDocking, ADockedFormGetsAPageOfItsOwn) {
  client->Show();
  ASSERT_TRUE(client->ManualDock(pc));
  ASSERT_EQ(pc->PageCount(), 2);
  TkxTabSheet* page = pc->Pages(1);
  EXPECT_EQ(page->Caption(), "Tools");
  // Pages made for docked forms belong to the page control, unlike those of AddPage, which the
  // form owns.
  EXPECT_EQ(page->Owner(), pc);
  EXPECT_EQ(client->Parent(), page);
  EXPECT_EQ(client->Align(), alClient);
  EXPECT_EQ(pc->ActivePage(), page);
  EXPECT_EQ(pc->PageOfDockClient(client), page);
  TRect influence;
  // Starts as true, so a false result must come from GetSiteInfo: a form already docked here may
  // not dock a second time.
  bool canDock = true;
  pc->GetSiteInfo(client, influence, TPoint(0, 0), canDock);
  EXPECT_FALSE(canDock);
  // Its caption up to the line break, its visibility as the tab's.
  client->SetCaption("Palette\r\nmore");
  EXPECT_EQ(page->Caption(), "Palette");
  EXPECT_EQ(pc->Tabs()->Tabs(1)->Caption(), "Palette");
  client->Hide();
  EXPECT_FALSE(page->TabVisible());
  client->Show();
  EXPECT_TRUE(page->TabVisible());
  // Chosen again after the hide and show, so that floating the form below really removes the
  // active page.
  pc->SetActivePage(page);
  // Floating it frees its page and activates the next one.
  ASSERT_TRUE(client->ManualDock(nullptr));
  EXPECT_EQ(pc->PageCount(), 1);
  EXPECT_EQ(Active(), "Main");
  EXPECT_TRUE(client->Floating());
}

TEST_F(KxPageDocking, AHiddenFormDocksWithItsTabHidden) {
  ASSERT_TRUE(client->ManualDock(pc));
  ASSERT_EQ(pc->PageCount(), 2);
  // The form was never shown, so its page comes with a hidden tab and Main stays active.
  EXPECT_FALSE(pc->Pages(1)->TabVisible());
  EXPECT_EQ(Active(), "Main");
}

TEST_F(KxPageDocking, TabPressDragsAndDoubleClickFloats) {
  client->Show();
  ASSERT_TRUE(client->ManualDock(pc));
  client->SetDragKind(dkDock);
  const TRect r = pc->GetTabVisibleRect(1);
  const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
  SendMouse(pc, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  // Pressing the tab drags the form docked on that page, not the page control.
  EXPECT_EQ(DragControl(), client);
  // The drag is cancelled before the button goes up, so the release cannot drop the form anywhere.
  CancelDrag();
  SendMouse(pc, WM_LBUTTONUP, x, y);
  // Follows the order Windows uses for a double click: down, up, double click, up.
  SendMouse(pc, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
  SendMouse(pc, WM_LBUTTONUP, x, y);
  EXPECT_TRUE(client->Floating());
  EXPECT_EQ(pc->PageCount(), 1);
}

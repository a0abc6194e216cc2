// The second page control's tabs: heights and widths, single lines with
// and without scroll buttons, rows with balancing and stretching, the page
// area, scrolling with the repeat timer, and painting in each style.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DibSurface.h"
#include "ktPageControlFixture.h"

namespace {

// Height and width of a text in the control's font, measured apart from it.
TSize TextSizeIn(TFont* Font, const AnsiString& Text) {
  // The surface is only there to lend a device context. Measuring draws nothing and is not clipped
  // to the bitmap, so 8 by 8 is enough for a text of any length.
  DibSurface s(8, 8);
  s.canvas.Font()->Assign(Font);
  return s.canvas.TextExtent(Text);
}

// The widths in button order, as they stand now. After an arrangement with stretching these are
// the stretched widths, not the ones set before.
std::vector<int> Widths(TktPageControlButtons* B) {
  std::vector<int> w;
  for (int i = 0; i < B->Count(); ++i) w.push_back(B->Button(i)->Width());
  return w;
}

// Rows count from 1 at the outer edge of the control, so with tabs on top the highest number is
// the row that touches the pages.
std::vector<int> RowsOf(TktPageControlButtons* B) {
  std::vector<int> r;
  for (int i = 0; i < B->Count(); ++i) r.push_back(B->Button(i)->Row());
  return r;
}

// Counts the exact matches of one colour. The colour is resolved first, since a system colour
// constant is not itself a pixel value, and the rectangle is cut to the surface, so a tab that
// reaches past the edge reads no pixel outside it.
int CountPixels(const DibSurface& S, const TRect& R, TColor Color) {
  COLORREF c = static_cast<COLORREF>(ColorToRGB(Color));
  int n = 0;
  for (int y = std::max<int>(R.Top, 0); y < std::min<int>(R.Bottom, S.Height()); ++y)
    for (int x = std::max<int>(R.Left, 0); x < std::min<int>(R.Right, S.Width()); ++x)
      n += S.At(x, y) == c;
  return n;
}

// Works on its own copy of the rectangle. Each side moves in by D, so width and height shrink by
// twice D; the tests use it to keep a tab's edge lines out of a pixel count.
TRect Inset(TRect R, int D) {
  InflateRect(R, -D, -D);
  return R;
}

}  // namespace

TEST_F(PageControlTest, TabHeightPerStyle) {
  AddPages({"A"});
  const int text = TextSizeIn(pc->Font(), "Wt").cy;
  // A tabHeight of 0 asks for the measured height, which is the text height plus an extra that
  // depends on the style. A value such as 30 is taken as it is, whatever the style.
  struct Case {
    int style;
    int tabHeight;
    int expected;
  } cases[] = {
      {ktStyleTabs, 0, text + 6},
      {ktStyleButtons, 0, text + 10},
      {ktStyleFlatButtons, 0, text + 10},
      {ktStyleFlatTabs, 0, text + 8},
      {ktStyleTabs, 30, 30},
      {ktStyleButtons, 30, 30},
      {ktStyleFlatTabs, 30, 30},
  };
  // The same control goes through all the cases, so each one sets both properties and nothing
  // carries over from the case before.
  for (const Case& c : cases) {
    pc->SetStyle(c.style);
    pc->SetTabHeight(c.tabHeight);
    EXPECT_EQ(B()->GetTabHeight(), c.expected) << c.style << " " << c.tabHeight;
    // The tab area holds a row of tabs and the margin.
    EXPECT_EQ(B()->GetTabAreaSize(), c.expected + 2);
    EXPECT_EQ(B()->Button(0)->Rect().Height(), c.expected);
  }
  // Large images make the tabs taller.
  pc->SetStyle(ktStyleTabs);
  // Back to the measured height, because a fixed one would hide the effect of the images. An image
  // of 40 needs 40 + 4 = 44, which counts only if it is more than the text height plus 6.
  pc->SetTabHeight(0);
  TImageList* images = TImageList::CreateSize(40, 40);
  pc->SetImages(images);
  EXPECT_EQ(B()->GetTabHeight(), std::max(text + 6, 44));
  // The list belongs to the test, so it is taken off the control before it is freed.
  pc->SetImages(nullptr);
  images->Free();
}

TEST_F(PageControlTest, MeasuredTabWidths) {
  TktTabSheet* alpha = AddPage("Alpha");
  TktTabSheet* empty = AddPage("");
  const int alphaText = TextSizeIn(pc->Font(), "Alpha").cx;
  // An empty caption is measured as one blank, so its tab keeps a width of its own and does not
  // shrink to the bare padding.
  const int blank = TextSizeIn(pc->Font(), " ").cx;
  TImageList* images = TImageList::CreateSize(16, 12);
  // Measured widths are text + 10, with 8 more for flat buttons. An image list adds a slot of 16 +
  // 4 = 20 to every tab, although no page here was given an image index. A set tab width replaces
  // the sum but cannot go below the slot: 10 with images gives 20.
  struct Case {
    int style;
    bool images;
    int tabWidth;
    int alpha;
    int empty;
  } cases[] = {
      {ktStyleTabs, false, 0, alphaText + 10, blank + 10},
      {ktStyleTabs, true, 0, alphaText + 10 + 20, blank + 10 + 20},
      {ktStyleFlatButtons, false, 0, alphaText + 10 + 8, blank + 10 + 8},
      {ktStyleFlatTabs, false, 50, 50, 50},
      {ktStyleFlatButtons, false, 50, 50, 50},
      {ktStyleTabs, true, 10, 20, 20},
  };
  for (const Case& c : cases) {
    pc->SetStyle(c.style);
    pc->SetImages(c.images ? images : nullptr);
    pc->SetTabWidth(c.tabWidth);
    EXPECT_EQ(B()->Button(B()->IndexOfSheet(alpha))->Width(), c.alpha) << c.style;
    EXPECT_EQ(B()->Button(B()->IndexOfSheet(empty))->Width(), c.empty) << c.style;
    EXPECT_EQ(B()->Button(1)->Text(), " ");
  }
  pc->SetImages(nullptr);
  images->Free();
}

// A line that fits shows no scroll buttons; one pixel too many shows both.
TEST_F(PageControlTest, ScrollButtonsAppearWhenTheTabsDoNotFit) {
  AddPages({"A", "B", "C", "D"});
  // The indent is the gap before the first tab and after the last, so the strip is the control's
  // width less twice the indent.
  struct Case {
    int style;
    int indent;
  } cases[] = {{ktStyleTabs, 2}, {ktStyleButtons, 0}, {ktStyleFlatTabs, 6}};
  for (const Case& c : cases) {
    pc->SetStyle(c.style);
    EXPECT_EQ(B()->GetIndent(), c.indent);
    pc->SetTabWidth(60);
    // Four tabs of 60 fill a strip of exactly 240. The indent is added on both sides so that each
    // style is tested at the same limit.
    pc->SetWidth(240 + 2 * c.indent);
    EXPECT_EQ(B()->GetStripLength(), 240);
    EXPECT_FALSE(B()->ScrollButtonsVisible()) << c.style;
    EXPECT_EQ(B()->Button(0)->Rect().Left, c.indent);
    EXPECT_EQ(B()->Button(3)->Rect().Right, c.indent + 240);
    // The strip is now 239, one pixel short of the four tabs.
    pc->SetWidth(239 + 2 * c.indent);
    EXPECT_TRUE(B()->ScrollButtonsVisible()) << c.style;
    EXPECT_FALSE(B()->LeftScrollRect().IsEmpty());
    EXPECT_FALSE(B()->RightScrollRect().IsEmpty());
    EXPECT_LE(B()->LeftScrollRect().Right, B()->RightScrollRect().Left);
  }
  // The standard and button styles' buttons are squares of the strip's thickness at its end.
  pc->SetStyle(ktStyleTabs);
  // With the indent of 2 on each side the strip is 239 again. The control is 243 wide, so the
  // right button ends at 241, and the left button lies directly before it.
  pc->SetWidth(239 + 4);
  ASSERT_TRUE(B()->ScrollButtonsVisible());
  int s = B()->GetTabAreaSize();
  EXPECT_EQ(B()->RightScrollRect(), TRect(pc->Width() - 2 - s, 0, pc->Width() - 2, s));
  EXPECT_EQ(B()->LeftScrollRect(), TRect(pc->Width() - 2 - 2 * s, 0, pc->Width() - 2 - s, s));
}

// Rows: tabs fill rows in order; unless RaggedRight, rows are balanced and
// stretched one pixel at a time; the active row goes next to the pages.
TEST_F(PageControlTest, MultiLineRows) {
  AddPages({"1", "2", "3", "4", "5"});
  pc->SetMultiLine(true);
  // In "two rows" the strip of 200 takes 80 + 80, and the third tab would make 240, so it starts a
  // new row with the two of 10. The first row has 40 to spare, 20 for each tab. The second has 100
  // for three tabs: 33 each, and the odd pixel goes to the first, which gives 114, 43, 43.
  struct Case {
    const char* name;
    int style;
    bool ragged;
    std::vector<int> widths;
    std::vector<int> rows;
    std::vector<int> stretched;
  } cases[] = {
      {"two rows",
       ktStyleTabs,
       false,
       {80, 80, 80, 10, 10},
       {2, 2, 1, 1, 1},
       {100, 100, 114, 43, 43}},
      {"balanced",
       ktStyleTabs,
       false,
       {50, 50, 50, 50, 30},
       {2, 2, 2, 1, 1},
       {67, 67, 66, 110, 90}},
      {"ragged", ktStyleTabs, true, {50, 50, 50, 50, 30}, {2, 2, 2, 2, 1}, {50, 50, 50, 50, 30}},
      {"too wide",
       ktStyleTabs,
       false,
       {60, 250, 60, 20, 20},
       {3, 1, 2, 2, 2},
       {200, 200, 94, 53, 53}},
      {"buttons keep rows",
       ktStyleButtons,
       false,
       {80, 80, 80, 10, 10},
       {1, 1, 2, 2, 2},
       {100, 100, 114, 43, 43}},
  };
  // In "balanced" four tabs of 50 would fit exactly, but the fourth moves down to join the 30. In
  // "too wide" the tab of 250 gets a row alone and is cut to 200. The row of the active tab moves
  // to the end and the others close up in order, so filled rows 1, 2, 3 become 3, 1, 2. The button
  // style leaves rows as they were filled.
  for (const Case& c : cases) {
    pc->SetStyle(c.style);
    pc->SetRaggedRight(c.ragged);
    // Set after the style, because the indent depends on it; the strip is then 200 in every case.
    pc->SetWidth(200 + 2 * B()->GetIndent());
    pc->SetActivePageIndex(0);
    // The widths are written straight into the buttons in place of measured ones. Stretching
    // overwrites them, so every case has to set them afresh just before ArrangeTabs.
    for (int i = 0; i < 5; ++i) B()->Button(i)->SetWidth(c.widths[i]);
    B()->ArrangeTabs();
    EXPECT_EQ(RowsOf(B()), c.rows) << c.name;
    EXPECT_EQ(Widths(B()), c.stretched) << c.name;
    int rows = *std::max_element(c.rows.begin(), c.rows.end());
    EXPECT_EQ(B()->Rows(), rows) << c.name;
    // Row r lies (tab height + margin) x (r - 1) from the outer edge.
    int th = B()->GetTabHeight();
    // Row 1 starts at 0 and each further row lies one tab height plus the margin of 2 lower.
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(B()->Button(i)->Rect().Top, (th + 2) * (c.rows[i] - 1)) << c.name << " " << i;
    EXPECT_FALSE(B()->ScrollButtonsVisible());
  }
}

TEST_F(PageControlTest, PageAreaBesideTheTabs) {
  AddPages({"A", "B"});
  pc->SetStyle(ktStyleTabs);
  const int w = pc->Width(), h = pc->Height();
  for (int position : {ktTabTop, ktTabBottom, ktTabLeft, ktTabRight}) {
    pc->SetTabPosition(position);
    // The frame insets (1, 1, 2, 2), less the tab area on the tab side.
    int s = B()->GetTabAreaSize();
    // Without this a tab area of 0 would let all four positions pass with the same page rectangle.
    EXPECT_GT(s, 0);
    TRect page(1, 1, w - 2, h - 2);
    if (position == ktTabTop) page.Top += s;
    if (position == ktTabBottom) page.Bottom -= s;
    if (position == ktTabLeft) page.Left += s;
    if (position == ktTabRight) page.Right -= s;
    EXPECT_EQ(pc->ActivePage()->BoundsRect(), page) << position;
  }
  // Tabs along the left side run down from the indent.
  pc->SetTabPosition(ktTabLeft);
  // A button's width is measured along the strip. With the strip running downwards, it therefore
  // shows up as the height of the rectangle.
  TRect first = B()->Button(0)->Rect();
  EXPECT_EQ(first.Top, 2);
  EXPECT_EQ(first.Left, 0);
  EXPECT_EQ(first.Height(), B()->Button(0)->Width());
  // Hidden tabs give their area back to the page, which then fills the whole frame, and the
  // control no longer takes the focus.
  pc->SetHideTabs(true);
  EXPECT_EQ(pc->ActivePage()->BoundsRect(), TRect(1, 1, w - 2, h - 2));
  EXPECT_FALSE(pc->CanFocus());
}

// ---------------------------------------------------------------------------
// Scrolling

namespace {

// Six tabs of 60 need 360 in a strip of 200, so the scroll buttons are there from the start and
// several steps to the right are possible.
class PageControlScrolling : public PageControlTest {
 protected:
  void SetUp() override {
    PageControlTest::SetUp();
    AddPages({"A", "B", "C", "D", "E", "F"});
    pc->SetStyle(ktStyleTabs);
    pc->SetTabWidth(60);
    pc->SetWidth(204);  // a strip of 200: three tabs and a bit
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to press a
    // button that is not there.
    ASSERT_TRUE(B()->ScrollButtonsVisible());
  }
};

}  // namespace

TEST_F(PageControlScrolling, APressScrollsAndStartsTheRepeat) {
  TPoint right = Center(B()->RightScrollRect());
  pc->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(right.X, right.Y));
  // The press itself scrolls one tab at once; the timer only adds the repeats, every 200
  // milliseconds.
  EXPECT_EQ(B()->FirstVisibleTab(), 1);
  EXPECT_EQ(B()->ScrollState(), ktsbRightPressed);
  EXPECT_EQ(B()->RepeatTimer(), static_cast<int>(TktPageControlButtons::RepeatTimerId));
  EXPECT_EQ(B()->RepeatTimerInterval(), 200u);
  EXPECT_EQ(GetCapture(), pc->Handle());
  // A tab scrolled off the front gets an empty rectangle, and the first visible one takes its
  // place at the indent of 2.
  EXPECT_TRUE(B()->Button(0)->Rect().IsEmpty());
  EXPECT_EQ(B()->Button(1)->Rect().Left, 2);
  // Ticks scroll while the button stays pressed (the timer's message too).
  pc->Perform(WM_TIMER, TktPageControlButtons::RepeatTimerId, 0);
  EXPECT_EQ(B()->FirstVisibleTab(), 2);
  // Leaving: pressed outside, no scrolling; coming back resumes.
  pc->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 150));
  EXPECT_EQ(B()->ScrollState(), ktsbRightPressedOutside);
  // The tick is called directly, so the test need not wait for the timer. While the mouse is off
  // the button a tick changes nothing, but the press is still remembered.
  B()->RepeatTimerTick();
  EXPECT_EQ(B()->FirstVisibleTab(), 2);
  pc->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(right.X, right.Y));
  EXPECT_EQ(B()->ScrollState(), ktsbRightPressed);
  B()->RepeatTimerTick();
  EXPECT_EQ(B()->FirstVisibleTab(), 3);
  // Release ends it.
  pc->Perform(WM_LBUTTONUP, 0, MAKELPARAM(right.X, right.Y));
  EXPECT_EQ(B()->ScrollState(), ktsbNone);
  EXPECT_EQ(B()->RepeatTimer(), -1);
  EXPECT_EQ(B()->RepeatTimerInterval(), 0u);
  EXPECT_NE(GetCapture(), pc->Handle());
  // A tick that arrives after the release must not scroll any more. With no timer running its id
  // reads -1 and its interval 0.
  B()->RepeatTimerTick();
  EXPECT_EQ(B()->FirstVisibleTab(), 3);
}

// The mouse taken away while a scroll button is held ends the scrolling.
TEST_F(PageControlScrolling, LosingTheMouseEndsTheRepeat) {
  TPoint left = Center(B()->LeftScrollRect());
  pc->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left.X, left.Y));
  EXPECT_EQ(B()->ScrollState(), ktsbLeftPressed);
  // At the first tab there is nothing to scroll to, yet the button still counts as pressed.
  EXPECT_EQ(B()->FirstVisibleTab(), 0);
  // Moving the capture to another window makes Windows tell the old one that it lost it, and the
  // press has to end there, as no button-up message may follow. The form keeps the capture until
  // the test releases it.
  SetCapture(form->Handle());
  EXPECT_EQ(B()->ScrollState(), ktsbNone);
  EXPECT_EQ(B()->RepeatTimer(), -1);
  ReleaseCapture();
}

TEST_F(PageControlScrolling, NeverBeforeTheFirstTabOrPastTheLast) {
  // 2 presses the right button and 1 the left, without any mouse message. Ten ticks are more than
  // the six tabs could need, so the scrolling has to stop by its own limit.
  B()->ScrollButtonDown(2);
  for (int i = 0; i < 10; ++i) B()->RepeatTimerTick();
  B()->ScrollButtonUp();
  // The room is 200 - 2 x 22-ish: the last tab ends before the buttons and
  // scrolling stops there.
  int last = B()->FirstVisibleTab();
  EXPECT_GT(last, 0);
  EXPECT_LE(last, 5);
  TRect lastTab = B()->Button(5)->Rect();
  EXPECT_LE(lastTab.Right, B()->LeftScrollRect().Left + 60);
  // ScrollBy reports whether it could move: true asks for a step to the right and false for one to
  // the left, and both fail at their end.
  EXPECT_FALSE(B()->ScrollBy(true));
  B()->ScrollButtonDown(1);
  EXPECT_EQ(B()->ScrollState(), ktsbLeftPressed);
  for (int i = 0; i < 10; ++i) B()->RepeatTimerTick();
  EXPECT_EQ(B()->FirstVisibleTab(), 0);
  B()->ScrollButtonUp();
  EXPECT_FALSE(B()->ScrollBy(false));
}

TEST_F(PageControlScrolling, TheActiveTabIsKeptVisible) {
  pc->SetActivePageIndex(5);
  EXPECT_GT(B()->FirstVisibleTab(), 0);
  EXPECT_FALSE(B()->Button(5)->Rect().IsEmpty());
  // The room for tabs ends where the left scroll button begins, since both buttons sit at the far
  // end of the strip. Activating a tab scrolls just as well backwards, as the return to page 0
  // shows.
  EXPECT_LE(B()->Button(5)->Rect().Right, B()->LeftScrollRect().Left);
  pc->SetActivePageIndex(0);
  EXPECT_EQ(B()->FirstVisibleTab(), 0);
}

TEST_F(PageControlScrolling, FlatTabsHaveTheirOwnHotScrollButtons) {
  pc->SetStyle(ktStyleFlatTabs);
  ASSERT_TRUE(B()->ScrollButtonsVisible());
  TRect right = B()->RightScrollRect();
  int m = B()->GetMargin();
  // Unlike the squares of the other styles, these buttons are 15 wide, with a gap of twice the
  // margin after the right one and between the two. They also turn hot under the mouse with no
  // button held.
  EXPECT_EQ(right.Right, pc->Width() - B()->GetIndent() - 2 * m);
  EXPECT_EQ(right.Width(), 15);
  EXPECT_EQ(B()->LeftScrollRect().Right, right.Left - 2 * m);
  TPoint p = Center(right);
  pc->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(p.X, p.Y));
  EXPECT_EQ(B()->ScrollState(), ktsbRightHot);
  pc->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(5, 150));
  EXPECT_EQ(B()->ScrollState(), ktsbNone);
}

// ---------------------------------------------------------------------------
// Painting

namespace {

class PageControlPainting : public PageControlTest {
 protected:
  void SetUp() override {
    PageControlTest::SetUp();
    AddPages({"One", "Two", "Three"});
  }
  // The control drawn into a bitmap.
  void PaintInto(DibSurface& S) {
    // Any paint still pending for the window is carried out first, so that it does not mix with
    // the drawing into the bitmap.
    pc->Update();
    pc->PaintTo(S.DC(), 0, 0);
  }
};

}  // namespace

TEST_F(PageControlPainting, EachStylePaintsItsTabs) {
  const COLORREF face = static_cast<COLORREF>(ColorToRGB(clBtnFace));
  // The light colour is the button face with 20 added to each channel and capped at 255: 192
  // becomes 212, and 240 becomes 255.
  auto up = [](int c) { return std::min(c + 20, 255); };
  const TColor light =
      static_cast<TColor>(RGB(up(GetRValue(face)), up(GetGValue(face)), up(GetBValue(face))));
  EXPECT_EQ(TktPageControlLightBrush::LightColor(), light);
  for (int style = 0; style < 4; ++style) {
    pc->SetStyle(style);
    // The odd fill colour stays wherever the control paints nothing, so a missed area does not
    // pass for a painted one.
    DibSurface s(pc->Width(), pc->Height(), RGB(1, 2, 3));
    PaintInto(s);
    TRect area = B()->TabAreaRect();
    TRect active = B()->Button(0)->Rect();
    // The part of the strip after the last tab. It starts 10 pixels beyond it and stays off the
    // borders, so it holds background only.
    TRect spare(B()->Button(2)->Rect().Right + 10, area.Top + 1, area.Right - 4, area.Bottom - 4);
    // Every tab's text is there.
    for (int i = 0; i < 3; ++i)
      EXPECT_GT(CountPixels(s, Inset(B()->Button(i)->Rect(), 2), clBtnText), 0)
          << style << " tab " << i;
    switch (style) {
      case ktStyleTabs:
        EXPECT_EQ(CountPixels(s, spare, pc->Color()), spare.Width() * spare.Height());
        // The raised edge around the pages.
        EXPECT_EQ(s.At(pc->Width() / 2, pc->Height() - 1),
                  static_cast<COLORREF>(ColorToRGB(cl3DDkShadow)));
        break;
      case ktStyleButtons:
        // Inside the sunken edge (the focus rectangle lies at margin + 1).
        EXPECT_EQ(s.At(active.Left + 4, active.Top + 4), static_cast<COLORREF>(light));
        break;
      case ktStyleFlatButtons:
        EXPECT_EQ(s.At(active.Left + 2, active.Top + 2), static_cast<COLORREF>(light));
        break;
      case ktStyleFlatTabs:
        // The light strip, the active tab on the button face.
        EXPECT_EQ(CountPixels(s, TRect(spare.Left, 0, spare.Right, 2), light), spare.Width() * 2);
        EXPECT_EQ(s.At(active.Left + 2, active.Top + 2), face);
        EXPECT_EQ(active.Left, 6);
        break;
    }
  }
}

TEST_F(PageControlPainting, LeftAndRightTabsUseARotatedFont) {
  // Windows gives a font's angle in tenths of a degree, counted anticlockwise: 900 reads upwards
  // on the left side, -900 downwards on the right.
  struct Case {
    int position;
    int escapement;
  } cases[] = {{ktTabLeft, 900}, {ktTabRight, -900}, {ktTabTop, 0}, {ktTabBottom, 0}};
  for (const Case& c : cases) {
    pc->SetTabPosition(c.position);
    LOGFONTA lf{};
    GetObjectA(pc->Canvas()->Font()->Handle(), sizeof lf, &lf);
    EXPECT_EQ(lf.lfEscapement, c.escapement) << c.position;
    EXPECT_EQ(lf.lfOrientation, c.escapement) << c.position;
    // Raster fonts cannot be turned freely, so a rotated font must ask for TrueType only. Upright
    // text is free of that demand, and its precision is not checked.
    if (c.escapement) {
      EXPECT_EQ(lf.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    }
    // The tabs paint with it, and the text lies across the tab.
    DibSurface s(pc->Width(), pc->Height(), RGB(1, 2, 3));
    PaintInto(s);
    EXPECT_GT(CountPixels(s, Inset(B()->Button(1)->Rect(), 2), clBtnText), 0) << c.position;
  }
}

TEST_F(PageControlPainting, HighlightedAndHotTabsChangeTheirTextColour) {
  pc->SetStyle(ktStyleTabs);
  pc->Pages(1)->SetHighlighted(true);
  DibSurface s(pc->Width(), pc->Height(), RGB(1, 2, 3));
  PaintInto(s);
  TRect inside = Inset(B()->Button(1)->Rect(), 3);
  // A highlighted tab swaps both colours, background and text, so nothing in the normal text
  // colour may be left inside it.
  EXPECT_GT(CountPixels(s, inside, clHighlight), 0);
  EXPECT_GT(CountPixels(s, inside, clHighlightText), 0);
  EXPECT_EQ(CountPixels(s, inside, clBtnText), 0);
  // A highlighted tab is never hot; another one is, in the hot-light colour or blue.
  pc->SetHotTrack(true);
  TPoint p = Center(B()->Button(1)->Rect());
  pc->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(p.X, p.Y));
  EXPECT_EQ(B()->HotTab(), -1);
  p = Center(B()->Button(2)->Rect());
  pc->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(p.X, p.Y));
  EXPECT_EQ(B()->HotTab(), 2);
  DibSurface hot(pc->Width(), pc->Height(), RGB(1, 2, 3));
  PaintInto(hot);
  TRect text = Inset(B()->Button(2)->Rect(), 3);
  EXPECT_GT(CountPixels(hot, text, ktHotTabTextColor()), 0);
  EXPECT_EQ(CountPixels(hot, text, clBtnText), 0);
  pc->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(B()->HotTab(), -1);
}

TEST_F(PageControlPainting, OwnerDrawAndTabFontEvents) {
  // Events pair an object with one of its methods, so the log derives from TObject to serve as the
  // receiver.
  struct Log : TObject {
    void Draw(TktCustomPageControl*, int TabIndex, const TRect& R, bool Active) {
      drawn.push_back({TabIndex, Active});
      rects.push_back(R);
    }
    void Font(TObject*, TktDrawTabExRecord& Rec) {
      fonts.push_back(Rec.TabIndex);
      Rec.Font->SetColor(clRed);
    }
    std::vector<std::pair<int, bool>> drawn;
    std::vector<TRect> rects;
    std::vector<int> fonts;
  } log;
  pc->SetOwnerDraw(true);
  pc->OnDrawTab = TktDrawTabEvent(&log, &Log::Draw);
  // A pending paint of the window would reach the event as well. It is worked off and the log
  // emptied, so that the log then holds just the one drawing into the bitmap.
  pc->Update();
  log.drawn.clear();
  log.rects.clear();
  DibSurface s(pc->Width(), pc->Height());
  PaintInto(s);
  // The active tab comes last.
  std::vector<std::pair<int, bool>> expected = {{1, false}, {2, false}, {0, true}};
  EXPECT_EQ(log.drawn, expected);
  EXPECT_EQ(log.rects[2], B()->Button(0)->Rect());
  // With owner drawing the control leaves the text to the event. This handler draws none, so none
  // may appear.
  EXPECT_EQ(CountPixels(s, Inset(B()->Button(1)->Rect(), 2), clBtnText), 0);
  // Without owner drawing the font event colours the text.
  pc->SetOwnerDraw(false);
  pc->OnGetTabFont = TktGetTabFontEvent(&log, &Log::Font);
  pc->Update();
  log.fonts.clear();
  DibSurface red(pc->Width(), pc->Height());
  PaintInto(red);
  // The font event comes in the same order as the drawing, active tab last, and the colour it sets
  // on the record's font is the one the text is drawn in.
  EXPECT_EQ(log.fonts, (std::vector<int>{1, 2, 0}));
  EXPECT_GT(CountPixels(red, Inset(B()->Button(1)->Rect(), 2), clRed), 0);
}

// The image is centred in its slot before the text; OnGetImageIndex may
// replace the index, and an index outside the list draws nothing.
TEST_F(PageControlPainting, TabImagesAndTheirIndexes) {
  struct Log : TObject {
    void Index(TObject*, int PageIndex, int& ImageIndex) {
      pages.push_back(PageIndex);
      // The index comes in by reference and is changed for page 1 alone; page 0 keeps the 0 it was
      // given and serves as the control.
      if (PageIndex == 1) ImageIndex = replacement;
    }
    std::vector<int> pages;
    int replacement = 0;
  } log;
  TImageList* images = TImageList::CreateSize(16, 12);
  TBitmap* red = Create<TBitmap>();
  red->SetSize(16, 12);
  red->Canvas()->Brush()->SetColor(clRed);
  red->Canvas()->FillRect(TRect(0, 0, 16, 12));
  images->AddMasked(red, clNone);
  // The image list keeps its own copy of the pixels, so the bitmap can go before anything is
  // drawn.
  red->Free();
  pc->SetStyle(ktStyleTabs);
  pc->SetImages(images);
  pc->Pages(0)->SetImageIndex(0);
  pc->OnGetImageIndex = TktGetImageIndexEvent(&log, &Log::Index);
  // The list holds a single image, so 0 is its only valid index; 5 lies past the end and -1 before
  // the start.
  struct Case {
    int replacement;
    bool tab1Red;
  } cases[] = {{0, true}, {5, false}, {-1, false}};
  for (const Case& c : cases) {
    log.replacement = c.replacement;
    DibSurface s(pc->Width(), pc->Height(), RGB(1, 2, 3));
    PaintInto(s);
    for (int tab = 0; tab < 2; ++tab) {
      TRect slot = B()->Button(tab)->Rect();
      // The slot is the first 20 pixels of the tab, the image's 16 and 2 on each side. The image
      // is solid red, so either all 16 x 12 = 192 pixels are found or none.
      slot.Right = slot.Left + 20;
      int expected = tab == 0 || c.tab1Red ? 16 * 12 : 0;
      EXPECT_EQ(CountPixels(s, slot, clRed), expected) << c.replacement << " tab " << tab;
      // Centred: 2 pixels of margin along the strip.
      if (expected) {
        EXPECT_EQ(s.At(slot.Left + 2, slot.Top + slot.Height() / 2), RGB(255, 0, 0));
      }
    }
    EXPECT_FALSE(log.pages.empty());
  }
  pc->SetImages(nullptr);
  images->Free();
}

// The flat tabs draw their own arrows: button text, highlight text while pressed.
TEST_F(PageControlPainting, FlatTabScrollArrows) {
  AddPages({"Four", "Five", "Six", "Seven"});
  pc->SetStyle(ktStyleFlatTabs);
  // Seven tabs cannot fit into 150 pixels, so both arrows have to be there.
  pc->SetWidth(150);
  ASSERT_TRUE(B()->ScrollButtonsVisible());
  DibSurface s(pc->Width(), pc->Height(), RGB(1, 2, 3));
  PaintInto(s);
  // The triangles' middles.
  TPoint left = Center(B()->LeftScrollRect()), right = Center(B()->RightScrollRect());
  EXPECT_EQ(s.At(left.X, left.Y), static_cast<COLORREF>(ColorToRGB(clBtnText)));
  EXPECT_EQ(s.At(right.X, right.Y), static_cast<COLORREF>(ColorToRGB(clBtnText)));
  B()->ScrollButtonDown(2);
  DibSurface pressed(pc->Width(), pc->Height(), RGB(1, 2, 3));
  PaintInto(pressed);
  EXPECT_EQ(CountPixels(pressed, Inset(B()->RightScrollRect(), 1), clBtnText), 0);
  // The rectangle is read again after the press, which may have scrolled and laid out the strip
  // anew.
  right = Center(B()->RightScrollRect());
  EXPECT_EQ(pressed.At(right.X, right.Y), static_cast<COLORREF>(ColorToRGB(clHighlightText)));
  B()->ScrollButtonUp();
}

// Scrolling by rows and pixels: the scroll messages, the last page kept
// full, the thumb mapping, blitting against repainting, and scroll bars
// shown only because of each other.
#include <gtest/gtest.h>

#include "TreeListWindowFixture.h"

namespace scroll_tests {

using namespace kt;
using treelist_window_fixture::WindowTest;

SCROLLINFO Info(UINT Mask) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = Mask;
  return info;
}

class TChangeCounter : public TObject {
 public:
  void Changed(TObject*) { ++count; }
  int count = 0;
};

TEST_F(WindowTest, RowsOnAPageCountOnlyWholeRowsAsFull) {
  EXPECT_EQ(tree->GetFullPageRowCount(), 10);
  EXPECT_EQ(tree->GetPageRowCount(), 11);  // the half row at the bottom
  int rows = 0, full = 0;
  // Near the end the rows above fill the page.
  tree->CalcRowsOnPage(nodes[97], 10 * rowHeight + rowHeight / 2, rows, full);
  EXPECT_EQ(full, 10);
  EXPECT_EQ(rows, 11);
  tree->CalcRowsOnPage(nodes[0], rowHeight / 2, rows, full);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(full, 1);  // never below one
  int min = 0, max = 0, page = 0, pos = 0;
  tree->GetVScrollInfo(min, max, page, pos);
  EXPECT_EQ(max, 99);
  EXPECT_EQ(page, 10);
  SCROLLINFO info = Info(SIF_ALL);
  ASSERT_TRUE(GetScrollInfo(Wnd(), SB_VERT, &info));
  EXPECT_EQ(info.nMax, 99);
  EXPECT_EQ(info.nPage, 10u);
}

TEST_F(WindowTest, VerticalScrollMessagesMoveTheTopRow) {
  const struct {
    int from;
    int code, pos;
    int top;
  } cases[] = {
      {0, SB_LINEDOWN, 0, 1},     {5, SB_LINEUP, 0, 4},
      {0, SB_LINEUP, 0, 0},       {90, SB_LINEDOWN, 0, 90},       // at the end nothing moves
      {0, SB_PAGEDOWN, 0, 10},    {30, SB_PAGEUP, 0, 20},         // whole rows only
      {85, SB_PAGEDOWN, 0, 90},   {0, SB_THUMBPOSITION, 95, 90},  // the last page is full
      {0, SB_THUMBTRACK, 42, 42}, {40, SB_TOP, 0, 0},
      {0, SB_BOTTOM, 0, 90},      {40, SB_ENDSCROLL, 0, 40},  // codes above 7 are ignored
  };
  for (const auto& k : cases) {
    tree->SetTopVisibleNumber(k.from);
    ASSERT_EQ(Top(), k.from);
    VScroll(k.code, k.pos);
    EXPECT_EQ(Top(), k.top) << "code " << k.code << " from " << k.from;
  }
  // Thumb to 95: nodes 90 to 99 are the full rows.
  VScroll(SB_THUMBPOSITION, 95);
  TRect r;
  tree->GetNodeRect(nodes[90], r);
  EXPECT_EQ(r.Top, rowsTop);
  tree->GetNodeRect(nodes[99], r);
  EXPECT_EQ(r.Bottom, rowsTop + 10 * rowHeight);
  SCROLLINFO info = Info(SIF_POS);
  GetScrollInfo(Wnd(), SB_VERT, &info);
  EXPECT_EQ(info.nPos, 90);
}

TEST_F(WindowTest, MakeNodeVisibleScrollsTheLeastNeeded) {
  tree->MakeNodeVisible(nodes[30]);  // below the page: the last full row
  EXPECT_EQ(Top(), 21);
  TRect r;
  tree->GetNodeRect(nodes[30], r);
  EXPECT_EQ(r.Bottom, rowsTop + 10 * rowHeight);
  tree->MakeNodeVisible(nodes[25]);  // on the page: nothing moves
  EXPECT_EQ(Top(), 21);
  tree->MakeNodeVisible(nodes[31]);  // the half row counts as below
  EXPECT_EQ(Top(), 22);
  tree->MakeNodeVisible(nodes[7]);  // above: the top row
  EXPECT_EQ(Top(), 7);
}

TEST_F(WindowTest, ScrollRowsPixelsSumsTheRowsPassed) {
  tree->SetTopVisibleNumber(5);
  EXPECT_EQ(tree->ScrollRowsPixels(3), 3 * rowHeight);    // rows above the top
  EXPECT_EQ(tree->ScrollRowsPixels(9), 5 * rowHeight);    // only five are there
  EXPECT_EQ(tree->ScrollRowsPixels(-2), -2 * rowHeight);  // the top row and the next
  EXPECT_EQ(tree->ScrollRowsPixels(0), 0);
}

TEST_F(WindowTest, OneRowBlitsTheRowsWhileMoreThanAPageRepaintsAll) {
  nodes[3]->SetFocused(true);
  PaintNow();
  VScroll(SB_LINEDOWN);
  ASSERT_EQ(Top(), 1);
  HRGN region = UpdateRegion();
  const int x = 50, rowsBottom = rowsTop + 10 * rowHeight + rowHeight / 2;
  // The strip uncovered at the bottom.
  EXPECT_TRUE(PtInRegion(region, x, rowsBottom - rowHeight / 2));
  EXPECT_TRUE(PtInRegion(region, x, rowsBottom - rowHeight + 1));
  // The focused row where it was (row 3) and where it is now (row 2).
  EXPECT_TRUE(PtInRegion(region, x, rowsTop + 3 * rowHeight + rowHeight / 2));
  EXPECT_TRUE(PtInRegion(region, x, rowsTop + 2 * rowHeight + rowHeight / 2));
  // Not the other rows, not the header.
  for (int row : {0, 1, 4, 6, 8})
    EXPECT_FALSE(PtInRegion(region, x, rowsTop + row * rowHeight + rowHeight / 2)) << row;
  EXPECT_FALSE(PtInRegion(region, x, rowsTop / 2));
  DeleteObject(region);

  // A move of more than a page repaints the whole client area.
  PaintNow();
  VScroll(SB_THUMBPOSITION, 50);
  ASSERT_EQ(Top(), 50);
  region = UpdateRegion();
  RECT client;
  GetClientRect(Wnd(), &client);
  const RECT box = Box(region);
  EXPECT_TRUE(EqualRect(&client, &box));
  DeleteObject(region);
}

// Paging walks the rows of each page several times (their heights, the
// scroll bar, the paint); each step to the next row must come from where the
// row stands, not from a search of the whole index.
TEST_F(WindowTest, PagingFindsTheNextRowsWithoutSearchingTheIndex) {
  const auto pageThrough = [&](int Code) {
    int pages = 0;
    for (;; ++pages) {
      const int top = Top();
      SendMessageA(Wnd(), WM_VSCROLL, Code, 0);
      UpdateWindow(Wnd());
      if (Top() == top) return pages;
    }
  };
  const auto displayed = [&] {
    std::vector<TktTreeListNode*> walked;
    for (TktTreeListNode* n = tree->GetFirstNode(); n; n = n->GetNextVisible()) walked.push_back(n);
    return walked;
  };
  PaintNow();
  long long searches = tree->IndexSearches();
  int pages = pageThrough(SB_PAGEDOWN);
  ASSERT_EQ(pages, 9);
  EXPECT_EQ(Top(), 90);
  EXPECT_LE(tree->IndexSearches() - searches, 8LL * pages) << "a page walks its rows 7 times";
  searches = tree->IndexSearches();
  pages = pageThrough(SB_PAGEUP);
  EXPECT_EQ(Top(), 0);
  EXPECT_LE(tree->IndexSearches() - searches, 8LL * pages);

  // The places remembered go stale as rows come and go: the walk stays right.
  std::vector<TktTreeListNode*> expected(nodes.begin(), nodes.end());
  nodes[5]->Free();
  expected.erase(expected.begin() + 5);
  TktTreeListNode* first = tree->AddNode();
  first->InternalMove(nodes[0], kt::tlamInsert);
  expected.insert(expected.begin(), first);
  nodes[40]->AddChild();
  nodes[40]->SetExpanded(true);
  expected.insert(expected.begin() + 41, nodes[40]->GetFirstChild());
  EXPECT_EQ(displayed(), expected);
  pageThrough(SB_PAGEDOWN);
  EXPECT_EQ(tree->TopVisibleNode(), expected[expected.size() - 10]);
  std::vector<TktTreeListNode*> back;
  for (TktTreeListNode* n = expected.back(); n; n = n->GetPriorVisible()) back.push_back(n);
  EXPECT_EQ(back, std::vector<TktTreeListNode*>(expected.rbegin(), expected.rend()));
}

// Columns wider than the control: 2 x 500 pixels in one band.
class HorizontalTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    tree->Bands()->Items(0)->SetWidth(1003);
    tree->Columns(0)->SetWidth(500);
    tree->Columns(1)->SetWidth(503);
    Pump();
    width = tree->GetScrollingWidth();
    visible = tree->GetScrollingRect().Width();
  }
  int width = 0, visible = 0;
};

TEST_F(HorizontalTest, TheThumbRoundsDownToFourUnlessTheRightEndIsReached) {
  ASSERT_GT(width, visible);
  if ((width - visible) % 4 == 0) {
    // The right end must be no multiple of 4 to tell it from a rounded one.
    tree->Bands()->Items(0)->SetWidth(1004);
    tree->Columns(1)->SetWidth(504);
    Pump();
    width = tree->GetScrollingWidth();
  }
  ASSERT_NE((width - visible) % 4, 0);
  const int step = tree->Metrics().horzLineStep;
  const struct {
    int from;
    int code, pos;
    int left;
  } cases[] = {
      {0, SB_THUMBPOSITION, 37, 36},  // 38 rounded down
      {0, SB_THUMBTRACK, 39, 40},
      {100, SB_THUMBPOSITION, 0, 0},
      {0, SB_THUMBPOSITION, width - visible - 1, width - visible},  // the end, unrounded
      {0, SB_THUMBPOSITION, width + 50, width - visible},
      {100, SB_LINEDOWN, 0, 100 + step},
      {100, SB_LINEUP, 0, 100 - step},
      {0, SB_PAGEDOWN, 0, std::min(visible, width - visible)},
      {300, SB_TOP, 0, 0},
      {0, SB_BOTTOM, 0, width - visible},
  };
  for (const auto& k : cases) {
    tree->SetLeftCoord(k.from);
    ASSERT_EQ(tree->LeftCoord(), k.from);
    HScroll(k.code, k.pos);
    EXPECT_EQ(tree->LeftCoord(), k.left) << "code " << k.code << " pos " << k.pos;
  }
}

TEST_F(HorizontalTest, LeftCoordIsClampedAndTheBarFollows) {
  const struct { int value, left; } cases[] = {{-20, 0}, {40, 40}, {5000, width - visible}};
  TChangeCounter counter;
  tree->OnChangeLeftCoord = TNotifyEvent(&counter, &TChangeCounter::Changed);
  for (const auto& k : cases) {
    tree->SetLeftCoord(k.value);
    EXPECT_EQ(tree->LeftCoord(), k.left) << k.value;
    SCROLLINFO info = Info(SIF_ALL);
    ASSERT_TRUE(GetScrollInfo(Wnd(), SB_HORZ, &info));
    EXPECT_EQ(info.nPos, k.left);
    EXPECT_EQ(info.nMax, width - 1);
    EXPECT_EQ(static_cast<int>(info.nPage), visible);
  }
  EXPECT_EQ(counter.count, 2);  // -20 left it at 0
  // Wider than the content: back to 0, and no bar.
  tree->SetBounds(0, 0, 560, tree->Height());
  tree->Bands()->Items(0)->SetWidth(300);
  tree->Columns(0)->SetWidth(150);
  tree->Columns(1)->SetWidth(150);
  Pump();
  EXPECT_EQ(tree->LeftCoord(), 0);
  EXPECT_FALSE(GetWindowLongPtrA(Wnd(), GWL_STYLE) & WS_HSCROLL);
}

TEST_F(HorizontalTest, AFooterOrAFixedBandRepaintsEveryHorizontalScroll) {
  const struct {
    const char* name;
    bool footer, fixedBand;
    bool whole;
  } cases[] = {
      {"plain", false, false, false},
      {"footer", true, false, true},
      {"fixed band", false, true, true},
  };
  RECT client;
  for (const auto& k : cases) {
    tree->SetShowFooter(k.footer);
    if (k.fixedBand) {
      TktTreeListBand* band = tree->Bands()->Add();
      band->SetWidth(60);
      band->SetFixed(bfLeft);
      Pump();
    }
    tree->SetLeftCoord(0);
    PaintNow();
    HScroll(SB_LINEDOWN);
    ASSERT_GT(tree->LeftCoord(), 0) << k.name;
    GetClientRect(Wnd(), &client);
    HRGN region = UpdateRegion();
    const RECT box = Box(region);
    EXPECT_EQ(EqualRect(&client, &box) != FALSE, k.whole) << k.name;
    if (!k.whole) {
      // Only the strip uncovered at the right.
      EXPECT_GE(box.left, client.right - tree->Metrics().horzLineStep - 1) << k.name;
    }
    DeleteObject(region);
  }
}

TEST_F(WindowTest, ScrollBarsShownOnlyBecauseOfEachOtherAreBothRemoved) {
  tree->BeginUpdate();
  for (int i = 99; i >= 5; --i) nodes[static_cast<size_t>(i)]->Free();
  tree->EndUpdate();
  const int contentWidth = tree->GetScrollingWidth();
  const int contentHeight = rowsTop + 5 * rowHeight;
  const struct {
    const char* name;
    int width, height;
    bool bars;
  } cases[] = {
      // Each dimension fits without bars, neither with both.
      {"fits without bars", contentWidth + 4, contentHeight + 4, false},
      {"too narrow", contentWidth - 10, contentHeight + 4, true},
  };
  for (const auto& k : cases) {
    tree->SetBounds(0, 0, 120, rowsTop + 2 * rowHeight);  // both bars needed
    Pump();
    ASSERT_EQ(GetWindowLongPtrA(Wnd(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL),
              WS_HSCROLL | WS_VSCROLL)
        << k.name;
    tree->SetBounds(0, 0, k.width, k.height);
    Pump();
    const LONG_PTR style = GetWindowLongPtrA(Wnd(), GWL_STYLE);
    EXPECT_EQ((style & WS_HSCROLL) != 0, k.bars) << k.name;
    EXPECT_EQ((style & WS_VSCROLL) != 0, k.bars) << k.name;
  }
  // Once they are gone the whole content shows.
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(tree->LeftCoord(), 0);
}

TEST_F(WindowTest, AResizeKeepsTheLastPageFull) {
  tree->SetTopVisibleNumber(90);
  tree->SetBounds(0, 0, 400, rowsTop + 20 * rowHeight);
  Pump();
  EXPECT_EQ(Top(), 80);
  EXPECT_EQ(tree->GetFullPageRowCount(), 20);
}

}  // namespace scroll_tests

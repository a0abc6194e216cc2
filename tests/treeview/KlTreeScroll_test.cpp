// The tree's scrolling in a window: the scroll messages of the tree window,
// the custom bars' events, the wheel, the scroll bar update and the
// scrolling-to-item operations, and the vertical bar's track hint.
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "Forms.h"
#include "KlTreeControl.h"

namespace tree_scroll_test {

using namespace kl;

// Drives a real tree in a form through window messages, bar events and direct setters, then reads
// back the top row, the left position, the rows on screen and the state of the bars. The tree
// subclass creates a view whose wheel setting a test can choose, counts its own arrangements and
// logs each scroll event. The fixture fixes rows at 10 pixels, so a view of 35 pixels shows three
// whole rows and half a fourth. Most numbers rest on that, so a test adds its items and sets the
// view's height before it scrolls.
class TWheelView : public TKlTreeView {
  KL_CLASS(TWheelView, TKlTreeView)
 public:
  using TKlTreeView::TKlTreeView;
  int lines = 3;
  // Answers from the field, so the results do not depend on the mouse settings of the machine; -1
  // stands for scrolling by whole pages.
  int WheelScrollLines() override { return lines; }
};

class TScrollTree : public TKlTree {
  KL_CLASS(TScrollTree, TKlTree)
 public:
  using TKlTree::TKlTree;
  // The cast is unchecked and holds only because CreateView makes a TWheelView.
  TWheelView* WheelView() const { return static_cast<TWheelView*>(View()); }
  int arranged = 0;
  // Counts and still arranges, so a test can limit how many passes an update takes without
  // changing its result.
  void ArrangeChildren() override {
    ++arranged;
    TKlTree::ArrangeChildren();
  }
  std::vector<std::string> scrolls;
  // Logs the bar's letter and the code as a number, so a line down on the vertical bar becomes
  // "v1".
  void Scrolled(TObject*, TScrollBarKind Kind, int Code) {
    scrolls.push_back((Kind == sbVertical ? "v" : "h") + std::to_string(Code));
  }

 protected:
  TKlTreeView* CreateView() override { return Create<TWheelView>(this); }
};

class THintSink : public TObject {
  KL_CLASS(THintSink, TObject)
 public:
  // The text goes back through H; the prefix "own" tells it apart from an item's text for the same
  // position.
  void Hint(TObject*, int Pos, TKlFString& H) {
    H = StringToWideString("own " + std::to_string(Pos));
  }
};

class TreeScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 500, 400);
    tree = Create<TScrollTree>(form);
    tree->SetParent(form);
    // Automatic height goes off before the fixed one is set, so that row arithmetic does not
    // depend on the font.
    tree->SetAutoLineHeight(false);
    tree->SetLineHeight(10);
    tree->OnScroll = TOnScrollEvent(tree, &TScrollTree::Scrolled);
    // The tests send messages to window handles, so both windows must exist before a test body
    // starts.
    form->HandleNeeded();
    tree->HandleNeeded();
  }
  // Only the form is freed, since the tree was created with it as owner.
  void TearDown() override { form->Free(); }

  // Top-level items t0..t(N-1).
  void Fill(int N) {
    TKlTreeUpdateBracket b(tree);
    for (int i = 0; i < N; ++i)
      tree->Items()->AddChild(nullptr, StringToWideString("t" + std::to_string(i)));
  }
  // Makes the view's client area Height pixels high.
  void SetViewHeight(int Height) {
    // Whatever the tree's height holds besides the view's client area is kept as a constant
    // difference. If that share changes with the resize, for instance because a bar appears, the
    // assertion reports it here instead of letting row counts go wrong later.
    int extra = tree->Height() - tree->View()->ClientHeight();
    tree->SetHeight(Height + extra);
    ASSERT_EQ(tree->View()->ClientHeight(), Height);
  }
  std::string TopName() {
    TKlTreeItem* t = tree->GetTopItem();
    return t ? WideStringToString(t->GetText()) : "nil";
  }

  TForm* form = nullptr;
  TScrollTree* tree = nullptr;
};

TEST_F(TreeScrollTest, TenRowsInAViewThreeAndAHalfRowsHigh) {
  Fill(10);
  SetViewHeight(35);
  EXPECT_EQ(tree->View()->GetVisCount(), 4);
  // Position 20 is past the end: three whole rows fit, so the last useful top is 10 - 3 = 7 and
  // the view ends with row 9. Position -3 becomes 0, where the half-shown fourth row counts as the
  // bottom row, index 3.
  tree->SetVPosition(20);
  EXPECT_EQ(tree->TopIndex(), 7);
  EXPECT_EQ(tree->BottomIndex(), 9);
  EXPECT_EQ(TopName(), "t7");
  tree->SetVPosition(-3);
  EXPECT_EQ(tree->TopIndex(), 0);
  EXPECT_EQ(tree->BottomIndex(), 3);
  EXPECT_EQ(tree->View()->Rows()->Count(), 4);
}

TEST_F(TreeScrollTest, TheViewWantsArrowsAndCharacters) {
  // 129 is DLGC_WANTARROWS (1) plus DLGC_WANTCHARS (128).
  EXPECT_EQ(SendMessageA(tree->View()->Handle(), WM_GETDLGCODE, 0, 0), 129);
}

TEST_F(TreeScrollTest, AnEmptyTreeHasNoRows) {
  SetViewHeight(35);
  tree->SetVPosition(3);
  // Both indexes are 0 for an empty tree as well, so an index of 0 does not prove that a row
  // exists; the null top item does.
  EXPECT_EQ(tree->TopIndex(), 0);
  EXPECT_EQ(tree->BottomIndex(), 0);
  EXPECT_EQ(tree->View()->Rows()->Count(), 0);
  EXPECT_EQ(tree->GetTopItem(), nullptr);
}

TEST_F(TreeScrollTest, ScrollMessagesOfTheTreeWindowMoveTheRows) {
  Fill(30);
  SetViewHeight(35);
  SendMessageA(tree->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(tree->TopIndex(), 1);
  // A page moves by one row less than the four on screen, from 1 to 4, so the last row, half shown
  // before, becomes the first.
  SendMessageA(tree->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(tree->TopIndex(), 4);
  // The thumb's position travels in the high word of wParam, the scroll code in the low word.
  SendMessageA(tree->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 20), 0);
  EXPECT_EQ(tree->TopIndex(), 20);
  SendMessageA(tree->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5), 0);
  EXPECT_EQ(tree->TopIndex(), 20) << "tracking is off";
  SendMessageA(tree->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(tree->TopIndex(), 27);
  SendMessageA(tree->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(tree->TopIndex(), 0);
  // The ignored thumb track is logged too, as "v5": the event reports each message, whether or not
  // the top row moves.
  std::vector<std::string> expected = {"v1", "v3", "v4", "v5", "v7", "v6"};
  EXPECT_EQ(tree->scrolls, expected);
}

TEST_F(TreeScrollTest, BothVerticalBarsFollowEveryStep) {
  // The custom bar and the window's own bar beneath it (which keeps the
  // position for whoever asks the window) take each new top row, with
  // custom bars and without.
  for (bool custom : {true, false}) {
    SCOPED_TRACE(custom ? "custom bars" : "the window's own bars");
    tree->SetUseCustomScrollBars(custom);
    // The second round reuses the items of the first, since switching the kind of bars keeps them.
    if (tree->Items()->GetCount() == 0) Fill(30);
    SetViewHeight(35);
    SendMessageA(tree->Handle(), WM_VSCROLL, SB_TOP, 0);
    // From the top the steps lead to rows 3, 4, 7, 6, 27 and 24, so steps both down and up are
    // compared.
    for (int code : {SB_PAGEDOWN, SB_LINEDOWN, SB_PAGEDOWN, SB_LINEUP, SB_BOTTOM, SB_PAGEUP}) {
      SendMessageA(tree->Handle(), WM_VSCROLL, code, 0);
      SCROLLINFO own{};
      own.cbSize = sizeof own;
      own.fMask = SIF_ALL;
      ASSERT_TRUE(GetScrollInfo(tree->Handle(), SB_VERT, &own));
      EXPECT_EQ(own.nPos, tree->TopIndex()) << "code " << code;
      EXPECT_EQ(own.nMax, 29);
      EXPECT_EQ(tree->VertScrollBar()->Position(), tree->TopIndex()) << "code " << code;
    }
  }
}

TEST_F(TreeScrollTest, TheCustomBarsEventsReportTheCodeAsReceived) {
  Fill(30);
  SetViewHeight(35);
  tree->VertScrollBarStyles()->SetSecondBtnKind(sbkPage);
  int pos = 0;
  bool doChange = true;
  // Calls the bar's handler directly, as the bar would. The tree moves itself and clears doChange,
  // so the pos of 0 handed in does not replace the new top row.
  tree->VertScrollBar()->OnScroll(tree->VertScrollBar(), sbcSecondaryLeft, pos, doChange);
  EXPECT_FALSE(doChange);
  EXPECT_EQ(tree->TopIndex(), 3) << "the second left button pages down";
  tree->VertScrollBarStyles()->SetSecondBtnKind(sbkOpposite);
  tree->VertScrollBar()->OnScroll(tree->VertScrollBar(), sbcSecondaryLeft, pos, doChange);
  EXPECT_EQ(tree->TopIndex(), 2);
  // Both entries carry the button's own code, 10, although one press was carried out as a page
  // down and the other as a line up.
  std::vector<std::string> expected = {"v10", "v10"};
  EXPECT_EQ(tree->scrolls, expected);
}

TEST_F(TreeScrollTest, TheWheelMovesTheTopRow) {
  Fill(300);
  SetViewHeight(35);
  tree->SetVPosition(100);
  struct Case {
    int lines, delta, top;
  } cases[] = {{3, 120, 97},    {1, 60, 97},      {3, -120, 100}, {-1, 120, 97},
               {-1, -240, 103}, {200, -120, 223}, {200, 120, 103}};
  // Each case starts at the row where the one before it ended, so their order matters. Half a
  // notch at one line gives no step and stays at 97; two notches by pages move 2 * 3 rows, from 97
  // to 103; 200 lines are cut to 120, from 103 to 223. With 300 rows the last useful top is 297,
  // so no case is clamped.
  for (const Case& c : cases) {
    tree->WheelView()->lines = c.lines;
    SendMessageA(tree->View()->Handle(), CM_MOUSEWHEEL, MAKEWPARAM(0, c.delta), 0);
    EXPECT_EQ(tree->TopIndex(), c.top) << c.lines << " lines, delta " << c.delta;
  }
}

TEST_F(TreeScrollTest, TheWheelMessageScrollsOnce) {
  Fill(50);
  SetViewHeight(35);
  tree->SetVPosition(10);
  tree->WheelView()->lines = 3;
  SendMessageA(tree->View()->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
  // One notch of three lines leads from 10 to 13; handling the message twice would give 16.
  EXPECT_EQ(tree->TopIndex(), 13);
}

TEST_F(TreeScrollTest, CustomBarsReceiveRangePageAndPosition) {
  struct Case {
    int items, height, top;
    int vMax, vPage, vPos;
    bool vShown;
  } cases[] = {
      {10, 35, 3, 9, 3, 3, true},  // ten rows, four on screen
      {3, 35, 0, 0, 1, 0, false},  // everything fits
      {0, 35, 0, 0, 1, 0, false},  // empty
      {100, 95, 50, 99, 9, 50, true},
  };
  for (const Case& c : cases) {
    while (tree->Items()->GetCount() > 0) tree->Items()->DeleteItem(tree->Items()->GetItem(0));
    Fill(c.items);
    SetViewHeight(c.height);
    tree->SetVPosition(c.top);
    {
      // The bracket adds no items, only the two marks; they are acted on when it closes, before
      // the bars are read.
      TKlTreeUpdateBracket b(tree);
      tree->MarkRecountVisible();
      tree->MarkUpdateNeeded();
    }
    TKlScrollBar* v = tree->VertScrollBar();
    // The range runs from 0 to the last row's index, so ten rows give a maximum of 9. When
    // everything fits, it shrinks to 0 with a page of 1 and the bar is hidden.
    EXPECT_EQ(v->Min(), 0) << c.items;
    EXPECT_EQ(v->Max(), c.vMax) << c.items;
    EXPECT_EQ(v->Page(), c.vPage) << c.items;
    EXPECT_EQ(v->Position(), c.vPos) << c.items;
    EXPECT_EQ(tree->VertBarShown(), c.vShown) << c.items;
    EXPECT_EQ(v->Visible(), c.vShown) << c.items;
  }
}

TEST_F(TreeScrollTest, ContentThatJustFitsSettlesWithBothBars) {
  // Columns as wide as the view: the vertical bar narrows the view, which
  // then needs the horizontal bar.
  Fill(50);
  tree->SetBounds(0, 0, 300, 200);
  // One pixel narrower than the tree, the columns fit until the vertical bar takes its width.
  tree->HeaderSections()->AddSection()->SetWidth(tree->ClientWidth() - 1);
  tree->SetShowColumns(true);
  // Reset after the setup, so that only the passes of the next update count. Each bar changes the
  // room left for the other, and the limit of four shows that the update settles.
  tree->arranged = 0;
  tree->UpdateScrollBars();
  EXPECT_LE(tree->arranged, 4);
  EXPECT_TRUE(tree->VertBarShown());
  EXPECT_TRUE(tree->HorzBarShown());
  EXPECT_TRUE(tree->HorzScrollBar()->Visible());
  SendMessageA(tree->Handle(), WM_HSCROLL, SB_PAGEDOWN, 0);
  EXPECT_GT(tree->LeftPosition(), 0);
  EXPECT_EQ(tree->Header()->LeftPos(), tree->LeftPosition());
  // Without the horizontal bar the content must return to the left edge, and the header with it,
  // or the columns and their captions would no longer line up.
  tree->SetHideHorzScrollBar(true);
  tree->UpdateScrollBars();
  EXPECT_FALSE(tree->HorzBarShown());
  EXPECT_EQ(tree->LeftPosition(), 0);
  EXPECT_EQ(tree->Header()->LeftPos(), 0);
}

TEST_F(TreeScrollTest, HorizontalPositionIsClamped) {
  Fill(3);
  tree->HeaderSections()->AddSection()->SetWidth(1000);
  tree->SetShowColumns(true);
  tree->UpdateScrollBars();
  // The furthest left position is the content's width less the view's. With the section cut to 10
  // pixels this would be negative, and the position stays 0.
  int span = 1000 - tree->View()->ClientWidth();
  tree->SetLeftPosition(5000);
  EXPECT_EQ(tree->LeftPosition(), span);
  tree->SetLeftPosition(-4);
  EXPECT_EQ(tree->LeftPosition(), 0);
  tree->HeaderSections()->Item(0)->SetWidth(10);
  tree->UpdateScrollBars();
  tree->SetLeftPosition(30);
  EXPECT_EQ(tree->LeftPosition(), 0) << "narrower content";
}

TEST_F(TreeScrollTest, EnsureVisibleExpandsAndScrolls) {
  Fill(20);
  TKlTreeItem* parent = tree->Items()->GetItem(12);
  TKlTreeItem* child = tree->Items()->AddChild(parent, L"deep");
  SetViewHeight(35);
  EXPECT_FALSE(parent->GetExpanded());
  tree->EnsureVisible(child);
  EXPECT_TRUE(parent->GetExpanded());
  EXPECT_EQ(tree->GetTopItem(), child);
  EXPECT_TRUE(tree->IsInView(child));
  // Back to the top, so that t10 lies below the view and has to be scrolled in.
  tree->SetVPosition(0);
  TKlTreeItem* t10 = tree->Items()->GetItem(10);
  tree->EnsureVisibleBottom(t10);
  EXPECT_TRUE(tree->IsInView(t10));
  EXPECT_EQ(tree->TopIndex(), 8) << "t10 is the last whole row of three and a half";
  // Y counts from the tree's top edge, hence the view's offset. 25 pixels down is the third row,
  // and 8 + 2 = 10. GetItemRect likewise takes the row on screen, not the index among all items.
  EXPECT_EQ(tree->GetItemAtY(tree->View()->Top() + 25), t10);
  TRect r = tree->GetItemRect(2);
  EXPECT_EQ(r.Top, tree->View()->Top() + 20);
}

TEST_F(TreeScrollTest, TheTrackHintIsTheShownItemsText) {
  Fill(10);
  TKlFString hint;
  tree->VertScrollBar()->OnScrollHintNeeded(tree->VertScrollBar(), 5, hint);
  EXPECT_EQ(WideStringToString(hint), "t5");
  tree->Items()->GetItem(1)->SetHidden(true);
  tree->SetFilteredVisibility(true);
  hint = L"";
  tree->VertScrollBar()->OnScrollHintNeeded(tree->VertScrollBar(), 5, hint);
  EXPECT_EQ(WideStringToString(hint), "t6") << "the sixth shown item";
  THintSink* sink = Create<THintSink>();
  tree->OnVertScrollHintNeeded = TKlScrollHintNeededEvent(sink, &THintSink::Hint);
  hint = L"";
  tree->VertScrollBar()->OnScrollHintNeeded(tree->VertScrollBar(), 5, hint);
  EXPECT_EQ(WideStringToString(hint), "own 5");
  sink->Free();
  // Cleared before the next hint is asked for, because the event still points to the freed sink.
  tree->OnVertScrollHintNeeded = TKlScrollHintNeededEvent();
  tree->SetSortSection(-1);
  hint = L"";
  tree->VertScrollBar()->OnScrollHintNeeded(tree->VertScrollBar(), 5, hint);
  EXPECT_TRUE(hint.empty());
}

}  // namespace tree_scroll_test

namespace tree_scroll_test {

// Measured rows (an HTML item among them) that all fit leave nothing to
// scroll: neither the wheel nor a line step may hide the first row.
TEST_F(TreeScrollTest, MeasuredRowsThatFitStayAtTheTop) {
  TKlTreeItem* html = nullptr;
  {
    TKlTreeUpdateBracket b(tree);
    html = tree->Items()->AddChild(nullptr, L"<html><b>bold</b> text");
    html->SetIsHTML(true);
    tree->Items()->AddChild(nullptr, L"plain");
  }
  SetViewHeight(120);
  // Without a measured item the rows would take the path for equal heights, and the checks below
  // would pass without touching the mixed one.
  ASSERT_GT(tree->MultilineCount(), 0) << "rows are measured";
  tree->WheelView()->lines = 3;
  SendMessageA(tree->View()->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
  EXPECT_EQ(tree->TopIndex(), 0);
  EXPECT_EQ(tree->View()->Rows()->Count(), 2);
  SendMessageA(tree->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(tree->TopIndex(), 0);
  EXPECT_EQ(tree->View()->Rows()->Count(), 2);
  tree->SetVPosition(1);
  EXPECT_EQ(tree->TopIndex(), 0);
  EXPECT_EQ(tree->GetTopItem(), html);
}

// The track hint during a real thumb drag: an item's text is shown as
// written unless the item is an HTML item.
TEST_F(TreeScrollTest, TheTrackHintShowsPlainTextsAsWritten) {
  const wchar_t* const markupLike = L"AT&T <b>x</b> a<b";
  const wchar_t* const ampersand = L"Barnes & Noble";
  const wchar_t* const html = L"<html>AT&amp;T <b>x</b>";
  {
    TKlTreeUpdateBracket b(tree);
    tree->Items()->AddChild(nullptr, markupLike);
    tree->Items()->AddChild(nullptr, ampersand);
    tree->Items()->AddChild(nullptr, html)->SetIsHTML(true);
    // Forty more rows overflow the 60 pixels, so the bar is shown and has a thumb to drag.
    for (int i = 0; i < 40; ++i)
      tree->Items()->AddChild(nullptr, StringToWideString("t" + std::to_string(i)));
  }
  SetViewHeight(60);
  kl::TKlScrollBar* bar = tree->VertScrollBar();
  ASSERT_TRUE(bar->Visible());
  // The plain width of a text in the hint's font.
  auto plainWidth = [](TKlHintWindow* W, const wchar_t* Text) {
    // Measures the characters as they stand, without reading tags or entities. The old font goes
    // back into the context before it is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, W->Font()->Handle());
    SIZE size{};
    GetTextExtentPoint32W(dc, Text, static_cast<int>(wcslen(Text)), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return static_cast<int>(size.cx);
  };
  struct Case {
    int top;
    const wchar_t* text;
    bool html;
  } cases[] = {{0, markupLike, false}, {1, ampersand, false}, {2, html, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    tree->SetVPosition(c.top);
    ASSERT_EQ(bar->Position(), c.top);
    // Two pixels past the thumb's start, so the press takes hold of the thumb and not the track
    // beside it. The mouse does not move, so the hint is for the row just set as the top.
    const int grab = bar->Geometry().ThumbPos + 2;
    const int x = bar->Width() / 2;
    SendMessageW(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, grab));
    TKlHintWindow* hint = bar->TrackHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->WideCaption(), c.text);
    EXPECT_EQ(hint->IsHTML(), c.html);
    ASSERT_TRUE(hint->HandleAllocated());
    // Shown as written, the whole text fits; as markup, tags and entities
    // take no room.
    if (c.html)
      EXPECT_LT(hint->ClientWidth(), plainWidth(hint, c.text));
    else
      EXPECT_GE(hint->ClientWidth(), plainWidth(hint, c.text));
    // Ends the drag, so that the next case starts with a fresh press and a new hint.
    SendMessageW(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, grab));
  }
}

}  // namespace tree_scroll_test

namespace tree_scroll_test {

// Paging on from the last page must not trust a place that changes above
// the view made untrue: after each change the rows are those a walk from the
// first item gives.
TEST_F(TreeScrollTest, RowsFollowChangesAboveTheViewWhilePaging) {
  std::vector<TKlTreeItem*> groups;
  {
    TKlTreeUpdateBracket b(tree);
    // Twenty open groups of five make 120 rows, enough to page on through all the changes.
    for (int g = 0; g < 20; ++g) {
      TKlTreeItem* group =
          tree->Items()->AddChild(nullptr, StringToWideString("g" + std::to_string(g)));
      groups.push_back(group);
      for (int i = 0; i < 5; ++i)
        tree->Items()->AddChild(
            group, StringToWideString("g" + std::to_string(g) + "." + std::to_string(i)));
      group->Expand(false);
    }
  }
  SetViewHeight(35);
  // Compares each row on screen with the item found by its index among the shown items.
  auto check = [&](const char* What) {
    SCOPED_TRACE(What);
    TKlTreeItem* expected = tree->Items()->GetVisItem(tree->TopIndex());
    EXPECT_EQ(tree->GetTopItem(), expected);
    for (int r = 0; r < tree->View()->Rows()->Count(); ++r)
      EXPECT_EQ(tree->View()->Rows()->Get(r), tree->Items()->GetVisItem(tree->TopIndex() + r)) << r;
  };
  // The changes build on one another: the second opens the group the first closed, and later ones
  // meet the tree as it was left.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"collapse above", [&] { groups[1]->Collapse(false); }},
      {"expand above", [&] { groups[1]->Expand(false); }},
      {"delete above", [&] { groups[2]->GetFirstChild()->Delete(); }},
      {"add above", [&] { tree->Items()->AddChild(groups[0], L"new"); }},
      {"add in a collapsed group above",
       [&] {
         // The group is closed first, so the new child adds an item but no shown row.
         groups[3]->Collapse(false);
         tree->Items()->AddChild(groups[3], L"hidden");
       }},
      {"move above", [&] { groups[4]->MoveTo(nullptr); }},
  };
  for (const auto& [what, change] : changes) {
    // Three pages of three rows put the first change at row 9, below group 1 at row 6. The rows
    // are checked straight after the change, then after another page and a line, since each of
    // these steps starts from the place reached before.
    SendMessageA(tree->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    SendMessageA(tree->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    SendMessageA(tree->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    change();
    check(what);
    SendMessageA(tree->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    check(what);
    SendMessageA(tree->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    check(what);
  }
}

}  // namespace tree_scroll_test

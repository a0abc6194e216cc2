// The tab control's layout with a test painter: single line with the
// navigator options, multi-line breaking, balancing and stretching, rows on
// both sides of the page, reversed order, scrolling a tab into view, the
// rotated row thickness and the stored display rectangle.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "Filer.h"
#include "kxPCFixture.h"

namespace pc_tests {

using TabLayoutTest = TabControlTest;

// The test painter takes a tab's width from its caption. On a line of 100, 50 + 40 + 10 fill row 0
// and 30 starts row 1, leaving 0 and 70 free. Balancing moves 40 and 10 down, which leaves 50 and
// 20 free. Stretching then fills both rows: 40, 10 and 30 grow by 100/80 to 50, 12 and 38.
TEST_F(TabLayoutTest, MultiLineBreaksBalancesAndStretches) {
  pc->SetBounds(10, 10, 100, 200);
  pc->SetMultiLine(true);
  AddTabs({"50", "40", "10", "30"});
  EXPECT_EQ(pc->RowCount(), 2);
  EXPECT_EQ(Rows(), "0111");
  EXPECT_EQ(Placement(), "0+100 0+50 50+12 62+38");
  // Ragged right turns off the stretching but not the balancing: the rows stay the same and the
  // tabs keep their own widths.
  pc->SetRaggedRight(true);
  EXPECT_EQ(Rows(), "0111");
  EXPECT_EQ(Placement(), "0+50 0+40 40+10 50+30");
  // Row positions: row 0 of the top side first, the active row next to the page.
  EXPECT_EQ(pc->Tabs()->Tabs(0)->DisplayedRow, 1);
  EXPECT_EQ(pc->GetTabNormalRect(0).Top, 20);
  EXPECT_EQ(pc->GetTabNormalRect(1).Top, 0);
  EXPECT_EQ(pc->TopOrLeftPartRect(), TRect(0, 0, 100, 40));
  TRect page;
  pc->Painter()->GetPageClientRect(page);
  EXPECT_EQ(page, TRect(0, 40, 100, 200));
}

// BalanceRun takes the row of each tab and rewrites it in place, making the largest free space of
// the rows as small as it can. L is the line length and G the space between two tabs. With 45, 45,
// 20 and a G of 10, the first split leaves 0 and 80 free. Moving the second tab leaves 55 and 25,
// so it moves. In the tie row both splits leave 40 at worst, so nothing moves.
TEST(TabBalancing, SplitTable) {
  struct Row {
    const char* name;
    std::vector<int> extents, rows;
    int L, G;
    std::vector<int> expected;
  };
  const Row rows[] = {
      {"the worked example", {50, 40, 10, 30}, {0, 0, 0, 1}, 100, 0, {0, 1, 1, 1}},
      {"a tie keeps the earlier split", {60, 40, 60}, {0, 0, 1}, 100, 0, {0, 0, 1}},
      {"spacing counts", {45, 45, 20}, {0, 0, 1}, 100, 10, {0, 1, 1}},
      // (60, 90, 60) would tie at 40 but moves more tabs.
      {"three rows",
       {30, 30, 30, 30, 30, 30, 30},
       {0, 0, 0, 1, 1, 1, 2},
       100,
       0,
       {0, 0, 0, 1, 1, 2, 2}},
      {"nothing to move", {90, 90}, {0, 1}, 100, 0, {0, 1}},
  };
  for (const Row& r : rows) {
    std::vector<int> got = r.rows;
    TkxCustomTabControl::BalanceRun(r.extents, got, r.L, r.G);
    EXPECT_EQ(got, r.expected) << r.name;
  }
}

// The tab of 150 fits no line of 100, so it gets a row of its own and its width is cut to 100.
// Tabs after it start a new row. Stretched, 20 and 40 share the line in proportion as 33 and 67,
// the second taking what rounding left over.
TEST_F(TabLayoutTest, ATabLongerThanTheLineSitsAloneCutToIt) {
  pc->SetBounds(10, 10, 100, 200);
  pc->SetMultiLine(true);
  pc->SetRaggedRight(true);
  AddTabs({"30", "150", "20", "40"});
  EXPECT_EQ(Rows(), "0122");
  EXPECT_EQ(pc->Tabs()->Tabs(1)->NormalWidth, 100);
  pc->SetRaggedRight(false);
  EXPECT_EQ(Placement(), "0+100 0+100 0+33 33+67");
}

// Ten tabs of 50 overflow the line and three do not; without overflow no button appears, even with
// pcoGoDialog. The rows also show that pcoNoArrows takes the arrows away only where the go button
// is there to replace them. Alone it changes nothing.
TEST_F(TabLayoutTest, NavigatorOptions) {
  struct Row {
    TkxPCOptions options;
    int tabs;
    bool left, right, go;
  };
  const Row rows[] = {
      {TkxPCOptions(), 10, true, true, false},
      {TkxPCOptions{pcoNoArrows}, 10, true, true, false},
      {TkxPCOptions{pcoNoArrows, pcoGoDialog}, 10, false, false, true},
      {TkxPCOptions{pcoGoDialog}, 10, true, true, true},
      {TkxPCOptions{pcoGoDialog}, 3, false, false, false},
  };
  for (const Row& r : rows) {
    pc->Tabs()->Clear();
    for (int i = 0; i < r.tabs; ++i) pc->Tabs()->Add("50");
    pc->SetOptions(r.options);
    const TkxPCNavigatorButtons b = pc->NavigatorButtons();
    EXPECT_EQ(b.Contains(nbTopLeft), r.left) << r.tabs;
    EXPECT_EQ(b.Contains(nbBottomRight), r.right) << r.tabs;
    EXPECT_EQ(b.Contains(nbGoDialog), r.go) << r.tabs;
  }
}

// When no length is left for tabs, the control has no rows, and hit tests answer -1 instead of
// failing. Once the width is back, the layout recovers: the tabs cover 0 to 50 and 50 to 100 in a
// row 20 high, so x = 105 and y = 25 both miss.
TEST_F(TabLayoutTest, NoLineLengthPlacesNothing) {
  AddTabs({"50", "50"});
  pc->SetBounds(10, 10, 30, 200);  // the arrows take more than the width
  EXPECT_EQ(pc->RowCount(), 0);
  EXPECT_EQ(pc->IndexOfTabAt(5, 5), -1);
  EXPECT_FALSE(pc->IsTabOnScreen(0));
  pc->SetBounds(10, 10, 0, 200);
  EXPECT_EQ(pc->IndexOfTabAt(0, 5), -1);
  pc->SetBounds(10, 10, 300, 200);
  EXPECT_EQ(pc->IndexOfTabAt(5, 5), 0);
  EXPECT_EQ(pc->IndexOfTabAt(55, 5), 1);
  EXPECT_EQ(pc->IndexOfTabAt(105, 5), -1);
  EXPECT_EQ(pc->IndexOfTabAt(55, 25), -1);
}

// Two tabs of 150 fill a line of 300, so the six make three rows, and tab 2 is in row 1. Style 7
// turns the rows until the active one touches the page: at the top row 1 is displayed last, giving
// "112200", and at the bottom first, giving "220011". Style 8 keeps them in order. With scroll
// opposite, the rows after the active one go to the other side of the page, so two remain on top.
TEST_F(TabLayoutTest, DisplayedRowsBySideAndActiveRow) {
  struct Row {
    const char* name;
    TkxTabPosition position;
    bool scrollOpposite;
    int style;
    const char* displayed;
    int topRowCount;
    int activeTop;  // across coordinate of the active tab
  };
  const Row rows[] = {
      {"scroll opposite", tpTop, true, 7, "001122", 2, 20},
      {"active row next to the page", tpTop, false, 7, "112200", 3, 40},
      {"rows stay in order", tpTop, false, 8, "001122", 3, 20},
      {"bottom", tpBottom, false, 7, "220011", 0, 140},
      {"bottom in order", tpBottom, false, 8, "001122", 0, 160},
      {"right in order", tpRight, false, 8, "001122", 0, 0},
  };
  pc->SetMultiLine(true);
  AddTabs({"150", "150", "150", "150", "150", "150"});
  for (const Row& r : rows) {
    pc->SetStyle(r.style);
    pc->SetTabPosition(r.position);
    pc->SetScrollOpposite(r.scrollOpposite);
    pc->SetTabIndex(2);
    // With tabs at the right the line runs down the control. Width and height are swapped to keep
    // the line at 300 and the same two tabs in each row.
    if (r.position == tpRight) {
      pc->SetBounds(10, 10, 200, 300);
    } else {
      pc->SetBounds(10, 10, 300, 200);
    }
    EXPECT_EQ(Rows(true), r.displayed) << r.name;
    EXPECT_EQ(pc->TopRowCount(), r.topRowCount) << r.name;
    const TRect a = pc->GetTabNormalRect(2);
    if (r.position == tpRight) {
      // The rows take up the right 60 of the 200 pixels, and the displayed row counts from the
      // page outwards: row 1 starts at 160. The table's activeTop is not used here.
      EXPECT_EQ(a.Left, 200 - 60 + 20 * pc->Tabs()->Tabs(2)->DisplayedRow) << r.name;
    } else {
      EXPECT_EQ(a.Top, r.activeTop) << r.name;
    }
  }
}

// Spacing lies between rows but not after the last one: the two rows on top take 20 + 2 + 20 = 42,
// and the single row below takes 20, from 180 to 200.
TEST_F(TabLayoutTest, ScrollOppositeAreasAndGap) {
  pc->metrics.RowSpacing = 2;
  pc->SetMultiLine(true);
  pc->SetScrollOpposite(true);
  AddTabs({"150", "150", "150", "150", "150", "150"});
  pc->SetTabIndex(2);
  // Rows 0 and 1 above the page (T 20, S 2), row 2 below.
  EXPECT_EQ(pc->TopOrLeftPartRect(), TRect(0, 0, 300, 42));
  EXPECT_EQ(pc->BottomOrRightPartRect(), TRect(0, 180, 300, 200));
  EXPECT_EQ(pc->GetTabNormalRect(4).Top, 180);
  EXPECT_EQ(pc->GetTabNormalRect(2).Top, 22);
  EXPECT_EQ(pc->IndexOfTabAt(5, 185), 4);
}

// In reversed order, positions count back from the end of the line: on a side 200 long, tab 0
// takes 150 to 200 and tab 1 takes 110 to 150. The text direction option works in opposite ways
// here. It ends the reversal for tabs at the left and starts it for rotated tabs at the top.
TEST_F(TabLayoutTest, ReversedOrderPlacesFromTheFarEnd) {
  pc->SetTabPosition(tpLeft);
  AddTabs({"50", "40"});
  EXPECT_TRUE(pc->IsReverseOrder());
  EXPECT_EQ(Placement(), "150+50 110+40");
  EXPECT_EQ(pc->IndexOfTabAt(5, 160), 0);
  pc->SetOptions(TkxPCOptions{pcoTopToBottomText});
  EXPECT_FALSE(pc->IsReverseOrder());
  EXPECT_EQ(Placement(), "0+50 50+40");
  pc->SetOptions(TkxPCOptions());
  pc->SetTabPosition(tpTop);
  pc->SetRotate(true);
  EXPECT_FALSE(pc->IsReverseOrder());
  pc->SetOptions(TkxPCOptions{pcoTopToBottomText});
  EXPECT_TRUE(pc->IsReverseOrder());
}

// The arrows leave a line of 260. From tab 0, five tabs fit whole and tab 5 is cut at its end.
TEST_F(TabLayoutTest, MakeTabVisibleEndsTheTabAtTheLineEnd) {
  for (int i = 0; i < 10; ++i) pc->Tabs()->Add("50");
  ASSERT_EQ(pc->LastVisibleTab(), 5);
  ASSERT_FALSE(pc->LastTabWhole());
  // Scrolls forward just far enough. Tabs 4 to 8 take 250, and tab 3 as well would make 300, so 4
  // becomes the first.
  pc->SetTabIndex(8);
  // A line of 260: tabs 4 to 8 fit whole before it ends.
  EXPECT_EQ(pc->FirstVisibleTab(), 4);
  EXPECT_EQ(pc->GetTabNormalRect(8).Right, 250);
  // A tab before the first visible one becomes the first itself. Tab 5 then lies at 150 to 200,
  // already whole, so activating it scrolls nothing.
  pc->SetTabIndex(2);
  EXPECT_EQ(pc->FirstVisibleTab(), 2);
  pc->SetTabIndex(5);
  EXPECT_EQ(pc->FirstVisibleTab(), 2);  // already shown whole
}

// The limit is raised to the painter's minimum of 10, except that a negative value becomes 0,
// which means no limit. Without a limit the widest tab sets the thickness, here 80. Each rotated
// tab then takes 20 along the line, which puts tab 1 at 20 to 40.
TEST_F(TabLayoutTest, RotatedRowThickness) {
  AddTabs({"80", "30"});
  pc->SetMaxRotatedTabWidth(5);
  EXPECT_EQ(pc->MaxRotatedTabWidth(), 10);  // the painter's minimum
  pc->SetMaxRotatedTabWidth(-3);
  EXPECT_EQ(pc->MaxRotatedTabWidth(), 0);
  pc->SetRotate(true);
  EXPECT_EQ(pc->RotatedTabWidth(), 80);
  EXPECT_EQ(pc->GetTabNormalRect(1), TRect(20, 0, 40, 80));
  pc->SetMaxRotatedTabWidth(50);
  EXPECT_EQ(pc->RotatedTabWidth(), 50);
}

// A tab width other than 0 overrides the widths taken from the captions, and 0 brings them back. A
// new caption must cause a layout by itself. The test asks for a higher count, not for exactly one
// more, so extra layouts are allowed.
TEST_F(TabLayoutTest, TabWidthAndCaptionChanges) {
  AddTabs({"30", "40"});
  pc->SetTabWidth(70);
  EXPECT_EQ(Placement(), "0+70 70+70");
  pc->SetTabWidth(0);
  const int layouts = pc->LayoutCount();
  pc->Tabs()->Tabs(0)->SetCaption("60");
  EXPECT_GT(pc->LayoutCount(), layouts);
  EXPECT_EQ(Placement(), "0+60 60+40");
}

// Setters called while the component loads change the state but must not lay anything out. Loaded
// makes up for them with a layout at the end.
TEST_F(TabLayoutTest, ALayoutNeverRunsWhileLoading) {
  pc->IncludeState(csLoading);
  const int layouts = pc->LayoutCount();
  AddTabs({"30", "40"});
  pc->SetMultiLine(true);
  pc->SetBounds(0, 0, 200, 100);
  EXPECT_EQ(pc->LayoutCount(), layouts);
  pc->Loaded();
  EXPECT_GT(pc->LayoutCount(), layouts);
}

// ---------------------------------------------------------------------------
// Balancing against the recursion as the procedure states it, evaluated
// without remembering anything, and against every possible split.

namespace {

// Reference answer for BalanceRun, kept as plain recursion so that it can be checked by reading.
// start[k] is the first tab of row k as the row breaking left it. Best returns the largest free
// space of the best split together with the first tab of each row, or LLONG_MAX when nothing fits.
// The widths are held by reference, so the vector has to outlive the object.
struct Transcription {
  const std::vector<int>& w;
  std::vector<int> start;
  long long L, G;
  long long Len(int a, int b) const {
    // An empty range has length 0. Otherwise b - a gaps lie between the tabs: widths 45 and 45
    // with a G of 10 make 100.
    if (b < a) return 0;
    long long s = 0;
    for (int i = a; i <= b; ++i) s += w[i];
    return s + G * (b - a);
  }
  // Best(k) for rows 0..k with row k ending at e, and the starts it chose.
  std::pair<long long, std::vector<int>> Best(int k, int e) const {
    if (k == 0)
      return Len(0, e) <= L ? std::make_pair(L - Len(0, e), std::vector<int>{0})
                            : std::make_pair(LLONG_MAX, std::vector<int>{});
    long long best = LLONG_MAX;
    std::vector<int> split;
    // A row's start can move toward the front but never past its place in the row breaking. s >= k
    // leaves at least one tab for each of the k rows before it. The loop may stop at the first
    // length over L, because each further tab makes the row longer.
    for (int s = std::min(start[k], e); s >= k && Len(s, e) <= L; --s) {
      auto [v, st] = Best(k - 1, s - 1);
      if (v == LLONG_MAX) continue;
      const long long c = std::max(v, L - Len(s, e));
      // The strict comparison keeps the first split found on a tie. The loop starts at the latest
      // possible s, so that is the one that moves the fewest tabs into row k.
      if (c < best) {
        best = c;
        split = st;
        split.push_back(s);
      }
    }
    return {best, split};
  }
};

// Needs at least one tab and row numbers that never fall, because the last entry is taken as the
// highest row. The counter n adds the spacing before each tab of a row but its first.
long long LargestFree(const std::vector<int>& w, const std::vector<int>& rows, int L, int G) {
  long long worst = 0;
  for (int r = 0; r <= rows.back(); ++r) {
    long long len = 0;
    int n = 0;
    for (size_t i = 0; i < w.size(); ++i)
      if (rows[i] == r) len += w[i] + (n++ ? G : 0);
    worst = std::max(worst, L - len);
  }
  return worst;
}

}  // namespace

TEST(TabBalancing, MatchesTheRecursionAndTheBestPossibleSplit) {
  // The fixed seed gives the same runs each time, so a run number in a failure can be found again.
  std::mt19937 rng(32);
  int compared = 0;
  for (int run = 0; run < 600; ++run) {
    const int L = 100 + static_cast<int>(rng() % 3) * 50;
    const int G = std::vector<int>{0, 0, 3, 10}[rng() % 4];
    const int n = 2 + static_cast<int>(rng() % 15);
    std::vector<int> w(n), rows(n);
    // Widths run from 5 to L - 1, so each tab fits a line by itself and the cutting of long tabs
    // plays no part.
    for (int& x : w) x = 5 + static_cast<int>(rng() % (L - 5));
    // The row breaking's split.
    long long running = 0;
    int row = 0;
    for (int i = 0; i < n; ++i) {
      // running already holds the gap after the last tab, so adding w[i] gives the true length of
      // the row. With a G of 10, two tabs of 45 give 55 + 45 = 100 and still fit a line of 100.
      if (i > 0 && running + w[i] > L) {
        ++row;
        running = w[i] + G;
      } else {
        running += w[i] + G;
      }
      rows[i] = row;
    }
    // A single row leaves nothing to balance, and runs of more than eight rows are left out of the
    // comparison.
    if (row + 1 > 8 || row == 0) continue;
    Transcription t{w, {}, L, G};
    t.start.assign(row + 1, n);
    // Going backwards, each row's entry is overwritten until its first tab remains.
    for (int i = n - 1; i >= 0; --i) t.start[rows[i]] = i;
    const auto [value, split] = t.Best(row, n - 1);
    std::vector<int> expected(n);
    for (int k = 0; k <= row; ++k)
      for (int i = split[k]; i < (k == row ? n : split[k + 1]); ++i) expected[i] = k;

    std::vector<int> got = rows;
    TkxCustomTabControl::BalanceRun(w, got, L, G);
    ASSERT_EQ(got, expected) << "run " << run;
    EXPECT_EQ(LargestFree(w, got, L, G), value);
    // No split into the same number of rows does better.
    long long bestPossible = LLONG_MAX;
    const int cuts = row;
    std::vector<int> c(cuts);
    // Tries each way to cut n tabs into cuts + 1 rows. c[idx] is the first tab of row idx + 1. The
    // cuts start at 1 and strictly rise, so no row is empty. With the limits above, that is at
    // most 6435 splits, 7 cuts among 15 places. Splits with a row longer than L are not counted.
    std::function<void(int, int)> choose = [&](int idx, int from) {
      if (idx == cuts) {
        std::vector<int> rr(n);
        int k = 0;
        for (int i = 0; i < n; ++i) {
          while (k < cuts && i >= c[k]) ++k;
          rr[i] = k;
        }
        bool fits = true;
        for (int r = 0; r <= cuts && fits; ++r) {
          long long len = 0;
          int cnt = 0;
          for (int i = 0; i < n; ++i)
            if (rr[i] == r) len += w[i] + (cnt++ ? G : 0);
          fits = len <= L;
        }
        if (fits) bestPossible = std::min(bestPossible, LargestFree(w, rr, L, G));
        return;
      }
      for (int s = from; s < n; ++s) {
        c[idx] = s;
        choose(idx + 1, s + 1);
      }
    };
    choose(0, 1);
    // The recursion only moves row starts forward, and this shows that it loses nothing by it: the
    // row breaking already put each start as late as it can be.
    EXPECT_EQ(value, bestPossible) << "run " << run;
    ++compared;
  }
  // Guards against a change in the random data that would skip most runs and let the test pass
  // with little compared.
  EXPECT_GT(compared, 200);
}

// ---------------------------------------------------------------------------

using TabDisplayRectTest = TabControlTest;

// The rectangle left for the page is saved with the component, so that child controls can be
// placed while a form loads, before any layout has run. Here it is the client area of 300 by 200
// less one row of 20 at the top. The names are searched for in the raw bytes of the stream.
TEST_F(TabDisplayRectTest, StoredAndReadBack) {
  AddTabs({"50", "40"});
  TRect r = pc->ClientRect();
  pc->AdjustClientRect(r);
  ASSERT_EQ(r, TRect(0, 20, 300, 200));
  TMemoryStream* stream = Create<TMemoryStream>();
  WriteComponentToStream(stream, pc);
  const std::string bytes(static_cast<const char*>(stream->Memory()),
                          static_cast<size_t>(stream->Size()));
  EXPECT_NE(bytes.find("ClientRectBottom"), std::string::npos);
  EXPECT_EQ(bytes.find("ClientRectLeft"), std::string::npos);  // 0 is not stored
  EXPECT_NE(bytes.find("ClientRectRight"), std::string::npos);
  EXPECT_NE(bytes.find("ClientRectTop"), std::string::npos);

  TTestTabControl* target = Create<TTestTabControl>(nullptr);
  target->IncludeState(csLoading);
  // Starts with a rectangle that is neither expected answer, so the check shows that the call
  // replaced it. With nothing read yet, a loading control answers with its whole area.
  TRect during(1, 1, 1, 1);
  target->AdjustClientRect(during);
  EXPECT_EQ(during, TRect(0, 0, target->Width(), target->Height()));
  target->ExcludeState(csLoading);
  // Writing left the position at the end of the stream, so reading has to start over from 0.
  stream->SetPosition(0);
  ReadComponentFromStream(stream, target);
  EXPECT_TRUE(target->StoredDisplayRectRead());
  // The left value was not in the stream and comes back as 0.
  EXPECT_EQ(target->StoredDisplayRect(), TRect(0, 20, 300, 200));
  // While a form loads, the children are placed in the stored rectangle.
  target->IncludeState(csLoading);
  during = TRect(1, 1, 1, 1);
  target->AdjustClientRect(during);
  EXPECT_EQ(during, TRect(0, 20, 300, 200));
  target->ExcludeState(csLoading);
  // The target was created without an owner, so nothing else frees it.
  target->Free();
  stream->Free();
}

}  // namespace pc_tests

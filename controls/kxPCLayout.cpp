// The tab control's layout: tab sizes, the single scrolling line, row
// breaking, balancing and stretching, the side of the page each row lies on,
// tab rectangles, scrolling a tab into view and the display rectangle.
#include <algorithm>
#include <climits>

#include "Filer.h"
#include "kxPC.h"
#include "kxPCPainters.h"

namespace {

bool IsHorizontal(TkxTabPosition P) { return P == tpTop || P == tpBottom; }

}  // namespace

// ---------------------------------------------------------------------------
// Painter metrics as the layout reads them

void TkxCustomTabControl::AskMetrics(TkxPCNavigatorButtons AButtons) {
  // The metrics start from defaults each time, and the button set is remembered with them, because
  // the line length depends on which buttons take room. MakeTabVisible later asks again with the
  // same set.
  metrics_ = TkxPCTabsAreaMetrics();
  painter_->CalculateTabsRegion(AButtons, metrics_);
  navigatorButtons_ = AButtons;
}

// The painter gives its spacing in the tab's own directions; for rotated tabs the vertical value
// is the one that runs along the line. TabsSpacingAcross takes the other value.
int TkxCustomTabControl::TabsSpacingAlong() const {
  TPoint p;
  painter_->GetTabsSpacing(p);
  return rotate_ ? p.Y : p.X;
}

int TkxCustomTabControl::TabsSpacingAcross() const {
  TPoint p;
  painter_->GetTabsSpacing(p);
  return rotate_ ? p.X : p.Y;
}

int TkxCustomTabControl::MinTabVisiblePart() const {
  TPoint p;
  painter_->GetMinTabVisiblePart(p);
  return rotate_ ? p.Y : p.X;
}

// Every layout starts from these fresh widths. CalculateMultiLine cuts and stretches NormalWidth
// in place, so without this step the changes would add up from one layout to the next.
void TkxCustomTabControl::CalculateTabNormalSizes() {
  if (tabs_->Count() == 0)
    throw Exception(AnsiString("TkxCustomTabControl.CalculateTabNormalSizes: ") + SkxPCNoTabs);
  tabs_->TabNormalHeight = painter_->CalculateTabNormalHeight();
  for (int i = 0; i < tabs_->Count(); ++i) {
    TkxTab* t = tabs_->Tabs(i);
    t->NormalWidth = painter_->CalculateTabNormalWidth(t);
  }
}

// ---------------------------------------------------------------------------
// The layout

void TkxCustomTabControl::CalculateLayout() {
  const int count = visibleTabList_->Count();
  topOrLeftPart_ = TRect(0, 0, 0, 0);
  bottomOrRightPart_ = TRect(0, 0, 0, 0);
  // Tabs may have been removed since the last layout, so every stored visible index is checked
  // against the new count before use. The scroll position is clamped, while the hot, pressed,
  // focused and main tab fall back to -1. With no tabs the first and last index both end at -1.
  if (firstVisibleTab_ == -1 && count > 0) firstVisibleTab_ = 0;
  firstVisibleTab_ = std::min(firstVisibleTab_, count - 1);
  lastVisibleTab_ = firstVisibleTab_;
  if (hotTab_ >= count) hotTab_ = -1;
  if (pressedTab_ >= count) pressedTab_ = -1;
  if (focusedTab_ >= count) focusedTab_ = -1;
  if (mainTabVisibleIndex_ >= count) mainTabVisibleIndex_ = -1;
  rowCount_ = 0;
  topRowCount_ = 0;
  if (tabIndex_ > tabs_->Count() - 1) tabIndex_ = tabs_->Count() - 1;
  if (count == 0) {
    // Nothing is shown, so no navigator button either.
    navigatorButtons_ = TkxPCNavigatorButtons();
    hotButtons_ = TkxPCNavigatorButtons();
    pressedButtons_ = TkxPCNavigatorButtons();
    return;
  }
  // Has to come after the test for an empty list, because it throws when the control has no tabs.
  CalculateTabNormalSizes();
  if (!multiLine_)
    ArrangeSingleLine();
  else
    CalculateMultiLine();
}

// Sets the position along the line for the tabs from AFirst to ALast, a negative ALast meaning the
// last tab; CalculateRowPositions sets the other coordinate. The result is true when each tab
// shows at least the painter's minimum part, so a clipped last tab can still count as fitting.
// Callers that need it whole also check lastTabWhole_, which is stored, like lastVisibleTab_, for
// a single line alone.
bool TkxCustomTabControl::PlaceLine(int AFirst, int ALast, bool ASingleLine) {
  const int count = visibleTabList_->Count();
  if (ALast < 0) ALast = count - 1;
  const bool horizontal = IsHorizontal(tabPosition_);
  const bool reversed = IsReverseOrder();
  const int g = TabsSpacingAlong();
  const int minPart = MinTabVisiblePart();
  const int nearEdge = horizontal ? metrics_.StartCorner.Left : metrics_.StartCorner.Top;
  const int lineEnd = nearEdge + metrics_.LineLength;
  bool allFit = true;
  // In reverse order the first tab ends at the line's far end and the others follow towards the
  // near edge.
  int pos = reversed ? lineEnd : nearEdge;
  int last = AFirst;
  bool lastWhole = false;
  int i = AFirst;
  for (; i <= ALast; ++i) {
    TkxTab* t = visibleTabList_->GetTab(i);
    const int w = TabExtent(i);
    int lead, farEnd;
    if (reversed) {
      farEnd = pos;
      lead = pos - w;
    } else {
      lead = pos;
      farEnd = pos + w;
    }
    (horizontal ? t->Left : t->Top) = lead;
    const bool whole = lead >= nearEdge && farEnd <= lineEnd;
    const int inside = std::min(farEnd, lineEnd) - std::max(lead, nearEdge);
    // A line from 6 to 106 with tabs of 40 and a spacing of 1 puts the third tab at 88 to 128. It
    // has 18 pixels inside: not whole, but fitting if the minimum part is 18 or less.
    if (!whole && inside < minPart) allFit = false;
    last = i;
    lastWhole = whole;
    const int next = reversed ? lead - g : farEnd + g;
    // Stops when the next tab would start outside the line. The index is advanced before the break
    // so that the test after the loop finds tabs left over only if some were really not placed.
    if (ASingleLine && (reversed ? next <= nearEdge : next >= lineEnd)) {
      ++i;
      break;
    }
    pos = next;
  }
  if (i <= ALast) allFit = false;  // tabs left over
  if (ASingleLine) {
    lastVisibleTab_ = last;
    lastTabWhole_ = lastWhole;
  }
  return allFit;
}

// First tries the line from tab 0 without a navigator, and adds buttons only if the tabs don't all
// fit whole. Returns false, with no rows, when the painter leaves no length for the line.
bool TkxCustomTabControl::ArrangeSingleLine() {
  const int count = visibleTabList_->Count();
  rowCount_ = 1;
  topRowCount_ = (tabPosition_ == tpTop || tabPosition_ == tpLeft) ? 1 : 0;
  // The scroll position is saved because the first attempt has to start at tab 0.
  const int remembered = firstVisibleTab_;
  firstVisibleTab_ = 0;
  AskMetrics(TkxPCNavigatorButtons());
  // With a row count of 0, the hit test and the visible rectangles report nothing.
  auto stop = [&] {
    rowCount_ = 0;
    topRowCount_ = 0;
    navigatorButtons_ = TkxPCNavigatorButtons();
    return false;
  };
  if (metrics_.LineLength <= 0) return stop();
  const bool fitsWithout = PlaceLine(0, -1, true) && lastTabWhole_ && lastVisibleTab_ == count - 1;
  if (!fitsWithout) {
    firstVisibleTab_ = std::max(0, std::min(remembered, count - 1));
    TkxPCNavigatorButtons buttons;
    const bool go = options_.Contains(pcoGoDialog);
    // The arrows are left out only when the go dialog replaces them; pcoNoArrows alone doesn't
    // remove them, or the hidden tabs would be out of reach.
    if (!(go && options_.Contains(pcoNoArrows))) {
      buttons.Include(nbTopLeft);
      buttons.Include(nbBottomRight);
    }
    if (go) buttons.Include(nbGoDialog);
    AskMetrics(buttons);
    if (metrics_.LineLength <= 0) return stop();
    if (PlaceLine(firstVisibleTab_, -1, true) && lastTabWhole_) {
      // Scrolled too farEnd: show as many earlier tabs as still fit.
      while (firstVisibleTab_ > 0) {
        --firstVisibleTab_;
        // Steps back until one tab too many is on the line, then returns to the start before it.
        // PlaceLine must run again there, as the failed try has moved the tabs and changed the
        // last visible index. For a length of 100, five tabs of 30 and a spacing of 1, a start at
        // tab 4 moves to 3 (61 pixels) and 2 (92); tab 1 would need 123, so the line starts at 2.
        if (!PlaceLine(firstVisibleTab_, -1, true) || !lastTabWhole_) {
          ++firstVisibleTab_;
          PlaceLine(firstVisibleTab_, -1, true);
          break;
        }
      }
    }
  }
  // Buttons that are no longer shown must not stay hot or pressed.
  for (int b = 0; b < 3; ++b) {
    const auto nb = static_cast<TkxPCNavigatorButton>(b);
    if (!navigatorButtons_.Contains(nb)) {
      hotButtons_.Exclude(nb);
      pressedButtons_.Exclude(nb);
      buttonStates_[nb] = nbsNormal;
    }
  }
  // Needs the final first and last tab, so it follows the placement.
  UpdateArrowStates();
  for (int i = 0; i < count; ++i) {
    TkxTab* t = visibleTabList_->GetTab(i);
    t->LogicalRow = 0;
    t->DisplayedRow = 0;
  }
  // The order matters: row positions are computed from the displayed rows and the number of rows
  // on the near side.
  CalculateRotatedTabWidth();
  CalculateDisplayedRows();
  CalculateRowPositions();
  return true;
}

void TkxCustomTabControl::UpdateArrowStates() {
  const int count = visibleTabList_->Count();
  const bool reversed = IsReverseOrder();
  bool changed = false;
  for (int b = 0; b < 2; ++b) {
    const auto nb = static_cast<TkxPCNavigatorButton>(b);
    if (!navigatorButtons_.Contains(nb)) continue;
    // In reverse order the tabs run the other way, so the two arrows swap their scroll direction.
    const bool backward = (nb == nbTopLeft) != reversed;
    // Forward scrolling ends when the last tab is whole, or when it is alone on the line and
    // scrolling can't show more of it.
    const bool canScroll = backward ? firstVisibleTab_ > 0
                                    : !(lastVisibleTab_ >= count - 1 &&
                                        (lastTabWhole_ || firstVisibleTab_ == lastVisibleTab_));
    TkxPCNavigatorButtonState s = buttonStates_[nb];
    if (!canScroll) {
      if (s != nbsDisabled) {
        hotButtons_.Exclude(nb);
        pressedButtons_.Exclude(nb);
      }
      s = nbsDisabled;
    } else if (s == nbsDisabled) {
      // Only a disabled arrow is reset to normal; a hot or pressed one keeps its state while it
      // can still scroll.
      s = nbsNormal;
    }
    if (s != buttonStates_[nb]) {
      SetButtonState(nb, s);
      changed = true;
    }
  }
  // The repeat timer has nothing left to do once neither arrow is held down.
  if (changed && !pressedButtons_.Contains(nbTopLeft) && !pressedButtons_.Contains(nbBottomRight))
    StopRepeatTimer();
}

// Spreads the tabs of one run over the rows it already has so that the largest free space in a row
// becomes as small as possible. ARows must start at 0 and never decrease; it is rewritten in
// place. Four tabs of 30 in a length of 100 without spacing come in as 3 + 1, with 10 and 70 free,
// and leave as 2 + 2, with 40 free in each row.
void TkxCustomTabControl::BalanceRun(const std::vector<int>& AExtents, std::vector<int>& ARows,
                                     int L, int G) {
  const int n = static_cast<int>(AExtents.size());
  if (n == 0) return;
  const int rows = ARows.back() + 1;
  if (rows < 2) return;
  // The first tab of every row in the split the row breaking made.
  std::vector<int> start(rows, n);
  // Going backwards lets the first tab of a row write last and win.
  for (int i = n - 1; i >= 0; --i) start[ARows[i]] = i;
  // With the running sums the length of any stretch of tabs is one subtraction; the wide type
  // keeps large sums from overflowing.
  std::vector<long long> prefix(n + 1, 0);
  for (int i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + AExtents[i];
  auto length = [&](int a, int b) -> long long {  // tabs a..b with the spacing between them
    return b < a ? 0 : prefix[b + 1] - prefix[a] + static_cast<long long>(G) * (b - a);
  };
  // Best(k, e): the smallest largest free space of rows 0..k when row k ends
  // with tab e, over the splits the candidate order reaches; remembered for
  // each (row, last tab) so that every value is found once.
  constexpr long long kNone = LLONG_MAX;
  std::vector<long long> best(static_cast<size_t>(rows) * n, kNone - 1);
  std::vector<int> choice(static_cast<size_t>(rows) * n, -1);
  // Solves bottom-up: row k's values need row k - 1's for smaller ends only.
  for (int k = 0; k < rows; ++k) {
    // Row k can't end before tab k, since each earlier row holds at least one tab. The loop below
    // therefore reads only entries of the row before that are already set.
    for (int e = k; e < n; ++e) {
      const size_t at = static_cast<size_t>(k) * n + e;
      if (k == 0) {
        const long long len = length(0, e);
        best[at] = len <= L ? L - len : kNone;
        choice[at] = 0;
        continue;
      }
      long long b = kNone;
      int bs = -1;
      // The candidates: the row's start in the current split, then one tab
      // more from the row before at a time, while the row still fits.
      for (int s = std::min(start[k], e); s >= k && length(s, e) <= L; --s) {
        const long long before = best[static_cast<size_t>(k - 1) * n + (s - 1)];
        if (before == kNone) continue;
        const long long c = std::max(before, L - length(s, e));
        // On a tie the first candidate stays, which is the one closest to the current split.
        if (c < b) {
          b = c;
          bs = s;
        }
      }
      best[at] = b;
      choice[at] = bs;
    }
  }
  // Unwind the chosen split; an infeasible run keeps the split it had.
  if (best[static_cast<size_t>(rows - 1) * n + (n - 1)] == kNone) return;
  int e = n - 1;
  // Goes from the last row to the first: the stored start of a row tells where the row before it
  // ends.
  for (int k = rows - 1; k >= 0; --k) {
    const int s = choice[static_cast<size_t>(k) * n + e];
    for (int i = s; i <= e; ++i) ARows[i] = k;
    e = s - 1;
  }
}

// Breaks the tabs into rows, evens the rows out, stretches them to the full length if asked, and
// then sets the positions. Each step uses the widths or rows of the one before, so they can't be
// swapped. There is no navigator in this mode, hence the reset of all button states.
void TkxCustomTabControl::CalculateMultiLine() {
  const int count = visibleTabList_->Count();
  hotButtons_.Exclude(nbTopLeft);
  hotButtons_.Exclude(nbBottomRight);
  hotButtons_.Exclude(nbGoDialog);
  pressedButtons_ = TkxPCNavigatorButtons();
  for (auto& s : buttonStates_) s = nbsNormal;
  AskMetrics(TkxPCNavigatorButtons());
  if (metrics_.LineLength <= 0) {
    rowCount_ = 0;
    topRowCount_ = 0;
    return;
  }
  const int L = metrics_.LineLength;
  const int G = TabsSpacingAlong();
  const bool balance = !(rotate_ && raggedRight_);
  std::vector<int> rows(count, 0);
  auto balanceRun = [&](int AFrom, int ATo) {
    // The range test must come first: when the very first tab fills a line, ATo is -1 and rows
    // can't be indexed with it. A run that lies in one row has nothing to balance.
    if (!balance || ATo <= AFrom || rows[ATo] == rows[AFrom]) return;
    std::vector<int> ext, r;
    for (int i = AFrom; i <= ATo; ++i) {
      ext.push_back(TabExtent(i));
      // BalanceRun counts rows from 0, so the run's first row is subtracted here and added again
      // afterwards.
      r.push_back(rows[i] - rows[AFrom]);
    }
    BalanceRun(ext, r, L, G);
    for (int i = AFrom; i <= ATo; ++i) rows[i] = r[i - AFrom] + rows[AFrom];
  };
  rowCount_ = 1;
  int row = 0;
  long long running = 0;
  int runStart = 0;
  for (int i = 0; i < count; ++i) {
    const int w = TabExtent(i);
    if (w < L) {
      // The running length already includes the spacing after the last tab. With a length of 100,
      // a spacing of 1 and tabs of 40 it goes 41, 82; the third tab would end at 122, so it opens
      // a new row and the count restarts at 41.
      if (running + w > L) {
        ++row;
        ++rowCount_;
        running = w + G;
      } else {
        running += w + G;
      }
      rows[i] = row;
    } else {
      // A tab as long as the line or longer gets a row of its own. It moves to a new row only if
      // the current one already holds a tab.
      if (running > 0) {
        ++row;
        ++rowCount_;
        running = 0;
      }
      // The tabs before the long one form a closed run and are balanced without it.
      balanceRun(runStart, i - 1);
      if (!rotate_ && painter_->GetMinTabNormalWidth() < L)
        visibleTabList_->GetTab(i)->NormalWidth = L;
      rows[i] = row;
      // No row is opened after the last tab, as it would stay empty and still be counted.
      if (i < count - 1) {
        ++row;
        ++rowCount_;
        running = 0;
      }
      runStart = i + 1;
    }
  }
  if (runStart < count) balanceRun(runStart, count - 1);
  for (int i = 0; i < count; ++i) visibleTabList_->GetTab(i)->LogicalRow = rows[i];

  // Read from LogicalRow, so the rows have to be stored in the tabs first.
  const TkxPCLineIndexBoundsArray lines = GetLineIndexBounds();
  if (!rotate_ && !raggedRight_ && rowCount_ >= 2) {
    for (const TkxPCLineIndexBounds& line : lines) {
      long long sum = 0, len = 0;
      for (int i = line.Left; i <= line.Right; ++i) sum += visibleTabList_->GetTab(i)->NormalWidth;
      len = sum + static_cast<long long>(G) * (line.Right - line.Left);
      const long long f = L - len;
      // Rows that are full or too long stay as they are; the second test also prevents a division
      // by zero.
      if (f <= 0 || sum <= 0) continue;
      long long given = 0;
      for (int i = line.Left; i < line.Right; ++i) {
        TkxTab* t = visibleTabList_->GetTab(i);
        // Each tab gets free space in proportion to its width, rounded down, and the last one
        // takes the rest so that the row ends exactly at the line's end. Widths of 30 and 50 in a
        // length of 100 without spacing have 20 free: the first gets 7, the last 13.
        const long long add = t->NormalWidth * f / sum;
        t->NormalWidth += static_cast<int>(add);
        given += add;
      }
      visibleTabList_->GetTab(line.Right)->NormalWidth += static_cast<int>(f - given);
    }
  }
  firstVisibleTab_ = 0;
  if (rowCount_ >= 2) {
    for (const TkxPCLineIndexBounds& line : lines) PlaceLine(line.Left, line.Right, false);
    // PlaceLine doesn't record the last tab for several rows, so it is set here; all tabs count as
    // shown.
    lastVisibleTab_ = count - 1;
    lastTabWhole_ = true;
  } else {
    PlaceLine(0, -1, true);
  }
  CalculateRotatedTabWidth();
  CalculateDisplayedRows();
  CalculateRowPositions();
}

TkxPCLineIndexBoundsArray TkxCustomTabControl::GetLineIndexBounds() const {
  TkxPCLineIndexBoundsArray result;
  for (int i = 0; i < visibleTabList_->Count(); ++i) {
    const int r = visibleTabList_->GetTab(i)->LogicalRow;
    // A new line starts as the empty range i to i - 1, and the next statement extends it to its
    // first tab. The result is right because a row's tabs follow each other in visible order.
    if (static_cast<int>(result.size()) <= r) result.resize(r + 1, TkxPCLineIndexBounds{i, i - 1});
    result[r].Right = i;
  }
  return result;
}

// Rotated tabs share one width, that of the widest tab shown, so all rows are equally thick. The
// limit applies only if it is at least 1 and not below the painter's minimum: a widest tab of 120
// with a limit of 80 gives 80.
void TkxCustomTabControl::CalculateRotatedTabWidth() {
  if (!rotate_) {
    rotatedTabWidth_ = tabs_->TabNormalHeight;
    return;
  }
  int from = multiLine_ ? 0 : firstVisibleTab_;
  int to = multiLine_ ? visibleTabList_->Count() - 1 : lastVisibleTab_;
  int w = 0;
  for (int i = std::max(from, 0); i <= to; ++i)
    w = std::max(w, visibleTabList_->GetTab(i)->NormalWidth);
  if (maxRotatedTabWidth_ >= 1 && maxRotatedTabWidth_ >= painter_->GetMinTabNormalWidth() &&
      maxRotatedTabWidth_ < w)
    w = maxRotatedTabWidth_;
  rotatedTabWidth_ = w;
}

// Turns logical rows into displayed ones, counted from the top or left, and decides how many lie
// on that side of the page. The work is done as if the tabs were at the top or left, with the page
// after the last row; the end of the method mirrors the result for the other two sides.
void TkxCustomTabControl::CalculateDisplayedRows() {
  const int count = visibleTabList_->Count();
  if (rowCount_ <= 0) return;
  bool backwards;
  const bool ttb = options_.Contains(pcoTopToBottomText);
  // For unrotated tabs at the bottom this reversal and the mirroring at the end cancel out, so
  // without a move of the active row the first logical row is still the topmost.
  if (IsHorizontal(tabPosition_))
    backwards = (rotate_ && !ttb) != (tabPosition_ == tpBottom);
  else
    backwards = (!rotate_ && ttb) != (tabPosition_ == tpRight);
  for (int i = 0; i < count; ++i) {
    TkxTab* t = visibleTabList_->GetTab(i);
    t->DisplayedRow = backwards ? rowCount_ - t->LogicalRow - 1 : t->LogicalRow;
  }
  topRowCount_ = rowCount_;
  mainTabVisibleIndex_ = FindMainTabVisibleIndex();
  if (mainTabVisibleIndex_ != -1 && painter_->PainterClass()->IsActiveRowAdjacentToPage()) {
    const int a = visibleTabList_->GetTab(mainTabVisibleIndex_)->DisplayedRow;
    if (scrollOpposite_) {
      // The rows after the active one go to the opposite side of the page, which leaves the active
      // row next to it.
      topRowCount_ = a + 1;
    } else {
      for (int i = 0; i < count; ++i) {
        TkxTab* t = visibleTabList_->GetTab(i);
        // Shifts all rows in a circle until the active one is last, next to the page. With three
        // rows and row 0 active, rows 0, 1, 2 become 2, 0, 1.
        t->DisplayedRow = (t->DisplayedRow + rowCount_ - a - 1) % rowCount_;
      }
    }
  }
  if (tabPosition_ == tpBottom || tabPosition_ == tpRight) {
    for (int i = 0; i < count; ++i) {
      TkxTab* t = visibleTabList_->GetTab(i);
      t->DisplayedRow = rowCount_ - t->DisplayedRow - 1;
    }
    // The near-side count turns over with the rows: three bottom rows with one kept beside the
    // tabs' own side become two at the top and one at the bottom.
    topRowCount_ = rowCount_ - topRowCount_;
  }
}

void TkxCustomTabControl::CalculateRowPositions() {
  const int count = visibleTabList_->Count();
  if (rowCount_ <= 0) return;
  const bool horizontal = IsHorizontal(tabPosition_);
  const int T = RowThickness();
  const int S = TabsSpacingAcross();
  const TRect& sc = metrics_.StartCorner;
  const TRect& bounds = metrics_.Bounds;
  const int nearEdge = horizontal ? sc.Top : sc.Left;
  const int farEdge = horizontal ? sc.Bottom : sc.Right;
  for (int i = 0; i < count; ++i) {
    TkxTab* t = visibleTabList_->GetTab(i);
    const int r = t->DisplayedRow;
    // Near-side rows are counted from the near edge, the others back from the far edge. With a
    // near edge of 3, a far edge of 300, a thickness of 20 and a spacing of 6, two near rows start
    // at 3 and 29, and the last of three rows at 280.
    const int across = r < topRowCount_ ? nearEdge + r * (T + S)
                                        : farEdge - (rowCount_ - r) * T - (rowCount_ - r - 1) * S;
    (horizontal ? t->Top : t->Left) = across;
  }
  const int boundsNear = horizontal ? bounds.Top : bounds.Left;
  const int boundsFar = horizontal ? bounds.Bottom : bounds.Right;
  const bool hasTop = topRowCount_ > 0;
  const bool hasBottom = rowCount_ - topRowCount_ > 0;
  // The last row has no spacing after it, so one spacing is taken off again. The two rows of that
  // example end at 49, and the painter's offset is added to this.
  int topEnd = std::min(nearEdge + topRowCount_ * (T + S) - S + metrics_.TopLeftOffset, boundsFar);
  int bottomStart = std::max(
      farEdge - (rowCount_ - topRowCount_) * (T + S) + S + metrics_.BottomRightOffset, boundsNear);
  // If both sides hold rows and the control is too small for them, the side opposite the tab
  // position gives way, so that the gap stays free.
  if (hasTop && hasBottom) {
    if (tabPosition_ == tpTop || tabPosition_ == tpLeft)
      bottomStart = std::max(bottomStart, std::min(topEnd + metrics_.Gap, farEdge));
    else
      topEnd = std::min(topEnd, std::max(bottomStart - metrics_.Gap, nearEdge));
  }
  auto area = [&](int AFrom, int ATo) {
    return horizontal ? TRect(bounds.Left, AFrom, bounds.Right, ATo)
                      : TRect(AFrom, bounds.Top, ATo, bounds.Bottom);
  };
  topOrLeftPart_ = hasTop ? area(boundsNear, topEnd) : TRect(0, 0, 0, 0);
  bottomOrRightPart_ = hasBottom ? area(bottomStart, boundsFar) : TRect(0, 0, 0, 0);
}

// ---------------------------------------------------------------------------
// Tab geometry

TRect TkxCustomTabControl::GetTabNormalRect(int AVisibleIndex) const {
  const TkxTab* t = visibleTabList_->GetTab(AVisibleIndex);
  const int along = TabExtent(AVisibleIndex);
  const int across = RowThickness();
  if (IsHorizontal(tabPosition_)) return TRect(t->Left, t->Top, t->Left + along, t->Top + across);
  return TRect(t->Left, t->Top, t->Left + across, t->Top + along);
}

// Adds the painter's expansion, such as that of an active tab; this is the rectangle the flat
// painter draws in.
TRect TkxCustomTabControl::GetTabFullRect(int AVisibleIndex) const {
  TRect r = GetTabNormalRect(AVisibleIndex);
  if (painter_) {
    TRect d(0, 0, 0, 0);
    painter_->GetTabExpansion(AVisibleIndex, d);
    r = TRect(r.Left + d.Left, r.Top + d.Top, r.Right + d.Right, r.Bottom + d.Bottom);
  }
  return r;
}

TRect TkxCustomTabControl::GetTabVisibleRect(int AVisibleIndex) const {
  const TRect none(0, 0, 0, 0);
  if (AVisibleIndex < 0 || AVisibleIndex >= visibleTabList_->Count() || rowCount_ <= 0) return none;
  // Scrolled-out tabs keep coordinates from an earlier layout, so they must be ruled out before
  // the rectangle is computed.
  if (!multiLine_ && (AVisibleIndex < firstVisibleTab_ || AVisibleIndex > lastVisibleTab_))
    return none;
  const TRect full = GetTabFullRect(AVisibleIndex);
  // Clipping to the part on the tab's own side keeps a tab from reaching into the page or the
  // other rows' area.
  const TRect& area = visibleTabList_->GetTab(AVisibleIndex)->DisplayedRow < topRowCount_
                          ? topOrLeftPart_
                          : bottomOrRightPart_;
  TRect r(std::max(full.Left, area.Left), std::max(full.Top, area.Top),
          std::min(full.Right, area.Right), std::min(full.Bottom, area.Bottom));
  if (r.Right <= r.Left || r.Bottom <= r.Top) return none;
  return r;
}

bool TkxCustomTabControl::IsTabOnScreen(int AVisibleIndex) const {
  return !GetTabVisibleRect(AVisibleIndex).IsEmpty();
}

int TkxCustomTabControl::IndexOfTabAt(int X, int Y) const {
  if (rowCount_ <= 0 || !painter_) return -1;
  const int count = visibleTabList_->Count();
  const int from = multiLine_ ? 0 : std::max(firstVisibleTab_, 0);
  const int to = multiLine_ ? count - 1 : std::min(lastVisibleTab_, count - 1);
  for (int i = from; i <= to; ++i) {
    const TRect r = GetTabVisibleRect(i);
    // Right and bottom edges don't belong to the tab. The painter has the last word, so a tab's
    // shape can be smaller than its rectangle.
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom && painter_->IsTabHit(i, X, Y))
      return i;
  }
  return -1;
}

// Only moves the first visible tab; the new positions appear with the next layout. A tab before
// the visible ones becomes the first, and one that is already whole changes nothing.
void TkxCustomTabControl::MakeTabVisible(int AVisibleIndex) {
  if (multiLine_ || !painter_ || AVisibleIndex < 0 || AVisibleIndex >= visibleTabList_->Count())
    return;
  if (AVisibleIndex < firstVisibleTab_) {
    firstVisibleTab_ = AVisibleIndex;
    return;
  }
  if (AVisibleIndex < lastVisibleTab_ || (AVisibleIndex == lastVisibleTab_ && lastTabWhole_))
    return;
  AskMetrics(navigatorButtons_);
  // Set before the length is checked, so a tab that is longer than the line, or a line without
  // length, still leaves the wanted tab first.
  firstVisibleTab_ = AVisibleIndex;
  if (metrics_.LineLength <= 0) return;
  const int g = TabsSpacingAlong();
  long long total = TabExtent(AVisibleIndex);
  for (int j = AVisibleIndex - 1; j >= 0; --j) {
    const long long next = total + g + TabExtent(j);
    // Adds earlier tabs while the wanted one stays whole at the end. For a length of 100, tabs of
    // 30 and a spacing of 1, tab 5 takes tabs 4 and 3 along (92 pixels), but not tab 2 (123).
    if (next > metrics_.LineLength) break;
    total = next;
    firstVisibleTab_ = j;
  }
}

// ---------------------------------------------------------------------------
// The display rectangle

void TkxCustomTabControl::AdjustClientRect(TRect& Rect) {
  // While loading, the rectangle read from the stream is used in place of the painter's; if none
  // has been read, it is the whole control.
  if (IsLoading()) {
    Rect = storedDisplayRectRead_ ? storedDisplayRect_ : TRect(0, 0, Width(), Height());
    return;
  }
  if (!painter_) {
    TkxControl::AdjustClientRect(Rect);
    return;
  }
  painter_->GetPageClientRect(Rect);
  // In a control too small for its tabs the painter's rectangle could be inverted; it becomes
  // empty instead.
  if (Rect.Right < Rect.Left) Rect.Right = Rect.Left;
  if (Rect.Bottom < Rect.Top) Rect.Bottom = Rect.Top;
}

void TkxCustomTabControl::DefineProperties(TFiler* Filer) {
  TkxControl::DefineProperties(Filer);
  // The left and bottom values are stored only if they aren't 0, the right and top ones in every
  // case. A missing value therefore leaves the stored rectangle's field as it was.
  TRect r = ClientRect();
  AdjustClientRect(r);
  Filer->DefineProperty(
      "ClientRectBottom", TReaderProc(this, &TkxCustomTabControl::ReadClientRectBottom),
      TWriterProc(this, &TkxCustomTabControl::WriteClientRectBottom), r.Bottom != 0);
  Filer->DefineProperty("ClientRectLeft",
                        TReaderProc(this, &TkxCustomTabControl::ReadClientRectLeft),
                        TWriterProc(this, &TkxCustomTabControl::WriteClientRectLeft), r.Left != 0);
  Filer->DefineProperty("ClientRectRight",
                        TReaderProc(this, &TkxCustomTabControl::ReadClientRectRight),
                        TWriterProc(this, &TkxCustomTabControl::WriteClientRectRight), true);
  Filer->DefineProperty("ClientRectTop", TReaderProc(this, &TkxCustomTabControl::ReadClientRectTop),
                        TWriterProc(this, &TkxCustomTabControl::WriteClientRectTop), true);
}

void TkxCustomTabControl::ReadClientRectLeft(TReader* Reader) {
  storedDisplayRect_.Left = Reader->ReadInteger();
}
void TkxCustomTabControl::ReadClientRectTop(TReader* Reader) {
  storedDisplayRect_.Top = Reader->ReadInteger();
  // The mark is set with the top value because that one is always stored, and it is defined last,
  // after the other three.
  storedDisplayRectRead_ = true;
}
void TkxCustomTabControl::ReadClientRectRight(TReader* Reader) {
  storedDisplayRect_.Right = Reader->ReadInteger();
}
void TkxCustomTabControl::ReadClientRectBottom(TReader* Reader) {
  storedDisplayRect_.Bottom = Reader->ReadInteger();
}

namespace {
// Each writer computes the rectangle anew through AdjustClientRect, so the stored values agree
// with the tests in DefineProperties.
TRect DisplayRectOf(TkxCustomTabControl* C) {
  TRect r = C->ClientRect();
  C->AdjustClientRect(r);
  return r;
}
}  // namespace

void TkxCustomTabControl::WriteClientRectLeft(TWriter* Writer) {
  Writer->WriteInteger(DisplayRectOf(this).Left);
}
void TkxCustomTabControl::WriteClientRectTop(TWriter* Writer) {
  Writer->WriteInteger(DisplayRectOf(this).Top);
}
void TkxCustomTabControl::WriteClientRectRight(TWriter* Writer) {
  Writer->WriteInteger(DisplayRectOf(this).Right);
}
void TkxCustomTabControl::WriteClientRectBottom(TWriter* Writer) {
  Writer->WriteInteger(DisplayRectOf(this).Bottom);
}

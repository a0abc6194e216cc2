// The layout of the tree list: the areas of the client, band and column
// widths with and without AutoWidth, the placement of bands and header cells,
// the rows, node indents, row heights, cell and editor rectangles, the
// redistribution of widths when the user sizes, and the sizing limits.
#include <algorithm>

#include "ktTreeList.h"

namespace kt {

namespace ktlayout {

// a x b / c with a 64-bit product, halves rounded away from zero.
int RoundMulDiv(int a, int b, int c) {
  // A zero divisor gives 0 instead of a trap, so callers may pass a width sum of 0.
  if (c == 0) return 0;
  const int64_t p = static_cast<int64_t>(a) * b;
  const int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
  const bool negative = (p < 0) != (c < 0);
  // Both branches push p away from zero by half the divisor before the truncating division: 7 x 1
  // / 2 becomes (7 + 1) / 2 = 4, and -7 x 1 / 2 becomes (-7 - 1) / 2 = -4.
  const int64_t q = negative ? (p - (p < 0 ? half : -half)) / c : (p + (p < 0 ? -half : half)) / c;
  return static_cast<int>(q);
}

// a x b / c truncated, for the header cell distribution.
int TruncMulDiv(int a, int b, int c) {
  // The product is taken in 64 bits before dividing. A zero divisor gives 0, which happens when
  // the columns still sharing space have a width sum of 0.
  return c == 0 ? 0 : static_cast<int>(static_cast<int64_t>(a) * b / c);
}

// The ranges are half open, so neighbours that only touch do not overlap: 0..10 and 10..20 give
// false. An empty range strictly inside the other one counts as overlapping.
bool RangesOverlap(int a1, int a2, int b1, int b2) {
  return (a1 >= b1 && a1 < b2) || (a2 > b1 && a2 <= b2) || (a1 <= b1 && a2 >= b2);
}

// Has neither width nor height but keeps its corner, so code that reads Left or Top of an absent
// area still gets the place where it would have been.
TRect EmptyRect(int Left, int Top) { return TRect(Left, Top, Left, Top); }

// Runs Work inside the control's update bracket unless it is already locked.
template <class F>
void WithUpdate(TCustomktTreeList* Tree, bool Always, F Work) {
  // When the control is locked, Work runs under the lock already held. Always opens a further
  // bracket even then. The bracket closes when this function is left, so an early return inside
  // Work only ends Work.
  if (!Always && Tree->Locked()) {
    Work();
    return;
  }
  const TktTreeListBracket update(Tree, TktTreeListBracket::bkUpdate);
  Work();
}

}  // namespace ktlayout

using ktlayout::RoundMulDiv;
using ktlayout::TruncMulDiv;

// --- areas ------------------------------------------------------------------------------------

void TCustomktTreeList::CalcAreas(TktTreeListDrawInfo& D) {
  const TktTreeListMetrics& m = metrics_;
  D.client = ClientRect();
  const TRect& c = D.client;
  // y is the running edge: each call of band takes the next strip down and moves y on, so the
  // order of the calls below is the order of the areas on screen.
  int y = c.Top;
  auto band = [&](int height) {
    TRect r(c.Left, y, c.Right, y + height);
    y += height;
    return height > 0 ? r : ktlayout::EmptyRect(c.Left, r.Top);
  };
  D.topPanel = band(m.topPanelHeight);
  const int ind = m.indicatorWidth;
  D.bandPanel = band(m.bandPanelHeight);
  // The indicator part starts as a copy of the whole strip, and the two are split at the indicator
  // width. If the strip is absent both stay empty, and the split must be skipped or they would
  // gain a width.
  D.bandIndicator = D.bandPanel;
  if (!D.bandPanel.IsEmpty()) {
    D.bandIndicator.Right = c.Left + ind;
    D.bandPanel.Left = c.Left + ind;
  }
  D.headerPanel = band(m.headerPanelHeight);
  D.headerIndicator = D.headerPanel;
  if (!D.headerPanel.IsEmpty()) {
    D.headerIndicator.Right = c.Left + ind;
    D.headerPanel.Left = c.Left + ind;
  }
  D.newItemRow = band(newItemRowHeight_);
  // The rows get what the strips above and below leave, but at least height 0. In a client 100
  // high with 40 above and a footer of 20, the rows span 40..80. In one 50 high they end at 40 and
  // the footer runs to 60, past the client. CalcDrawInfo relies on the height not being negative
  // when it converts it to an unsigned row limit.
  const int rowsBottom = std::max<int>(y, c.Bottom - m.footerHeight - m.bottomPanelHeight);
  D.rows = TRect(c.Left + ind, y, c.Right, rowsBottom);
  D.rowIndicator = TRect(c.Left, y, c.Left + ind, rowsBottom);
  // The footer and bottom panel are stacked from the rows' bottom, not measured up from the
  // client's bottom, so they stay adjacent to the rows when the client is too small.
  y = rowsBottom;
  D.footer = band(m.footerHeight);
  D.bottomPanel = band(m.bottomPanelHeight);
}

// --- band widths --------------------------------------------------------------------------------

int TCustomktTreeList::GetHeaderVisibleIndex(int Band, int Row, int Position) {
  // Cells are numbered band by band, and within a band row by row. If band 0 has rows of 3 and 2
  // cells and band 1 starts with a row of 4, position 1 in row 1 of band 1 has index 3 + 2 + 4 + 1
  // = 10.
  int index = 0;
  for (int b = 0; b < Band; ++b)
    for (int r = 0; r < GetHeaderRowCount(b); ++r) index += GetHeaderColCount(b, r);
  for (int r = 0; r < Row; ++r) index += GetHeaderColCount(Band, r);
  return index + Position;
}

int TCustomktTreeList::GetHeaderColumn(int Band, int Row, int Position) {
  // The position must be checked here: the index is a plain running count, so a position past the
  // row's end would name a cell of the next row or band.
  if (Position < 0 || Position >= GetHeaderColCount(Band, Row)) return -1;
  return GetHeaderAbsoluteIndex(GetHeaderVisibleIndex(Band, Row, Position));
}

// Adds the stored widths, not those shown under AutoWidth. GetBandNaturalWidth builds on it, and
// GetBandDisplayWidth in turn on that, so using shown widths here would recurse.
int TCustomktTreeList::GetRowWidthSum(int Band, int Row) {
  int sum = 0;
  for (int p = 0; p < GetHeaderColCount(Band, Row); ++p)
    sum += GetColumnWidth(GetHeaderColumn(Band, Row, p));
  return sum;
}

int TCustomktTreeList::GetRowMinWidthSum(int Band, int Row) {
  int sum = 0;
  for (int p = 0; p < GetHeaderColCount(Band, Row); ++p)
    sum += GetColumnMinWidth(GetHeaderColumn(Band, Row, p));
  return sum;
}

int TCustomktTreeList::GetBandMinWidth(int Band) {
  // A band that cannot be sized has its own width as its minimum. In either case the result is
  // raised to the widest row of column minimums, so that no header row needs more than the band's
  // minimum.
  int result = CanBandSizing(Band) ? GetVisibleBandMinWidth(Band) : GetVisibleBandWidth(Band);
  for (int r = 0; r < GetHeaderRowCount(Band); ++r)
    result = std::max<int>(result, GetRowMinWidthSum(Band, r));
  return result;
}

int TCustomktTreeList::GetBandNaturalWidth(int Band) {
  int result = 0;
  // When the headers decide, the band is as wide as its widest header row. A band whose rows add
  // up to 0, such as one without columns, falls back on its own width.
  if (IsBandHeaderWidth()) {
    for (int r = 0; r < GetHeaderRowCount(Band); ++r)
      result = std::max<int>(result, GetRowWidthSum(Band, r));
    if (result == 0) result = GetVisibleBandWidth(Band);
  } else {
    result = GetVisibleBandWidth(Band);
  }
  // The minimum wins over a smaller stored width, so the total computed from natural widths cannot
  // fall below the one computed from minimums.
  return std::max<int>(result, GetBandMinWidth(Band));
}

int TCustomktTreeList::GetBandsTotalWidth() {
  const int count = GetVisibleBandCount();
  // The band indent belongs to the total once, not once per band; the methods that split the total
  // take it off before sharing.
  int natural = GetBandIndent(), minimum = GetBandIndent();
  bool anySizable = false;
  for (int b = 0; b < count; ++b) {
    natural += GetBandNaturalWidth(b);
    minimum += GetBandMinWidth(b);
    anySizable = anySizable || CanBandSizing(b);
  }
  if (!IsAutoWidth()) return natural;
  const int width = ClientWidth() - metrics_.indicatorWidth;
  // With AutoWidth the bands fill the client right of the indicator, unless the minimums need more
  // or no band can be sized. With a client of 400 and an indicator of 12 the total is 388, but
  // minimums of 450 make it 450.
  return minimum > width || !anySizable ? minimum : width;
}

// The width of a band without the band indent; callers add the indent where it is drawn. Without
// AutoWidth it is simply the natural width.
int TCustomktTreeList::GetBandDisplayWidth(int Band) {
  if (!IsAutoWidth()) return GetBandNaturalWidth(Band);
  const int count = GetVisibleBandCount();
  const int total = GetBandsTotalWidth();
  // The last band takes what the others leave, so rounding cannot make the sum miss the total. The
  // recursion is one level deep, because it asks only for bands before the last.
  if (Band == count - 1) {
    int rest = total - GetBandIndent();
    for (int b = 0; b < count - 1; ++b) rest -= GetBandDisplayWidth(b);
    return rest;
  }
  const int w = total - GetBandIndent();
  int n = 0, s = 0, d = 0;
  for (int b = 0; b < count; ++b) {
    n += GetBandNaturalWidth(b);
    s += GetBandMinWidth(b);
  }
  // d sums the natural widths of the sizable bands whose proportional share exceeds their minimum.
  // Only these divide the space that remains above the minimums.
  for (int b = 0; b < count; ++b)
    if (CanBandSizing(b) && RoundMulDiv(w, GetBandNaturalWidth(b), n) > GetBandMinWidth(b))
      d += GetBandNaturalWidth(b);
  const int natural = GetBandNaturalWidth(Band);
  const int minimum = GetBandMinWidth(Band);
  if (!CanBandSizing(Band)) return natural;
  const int share = RoundMulDiv(w, natural, n);
  // If d equals n, each band's share is above its minimum and the plain proportion holds.
  if (d == n) return share;
  if (minimum >= share) return minimum;
  // Natural widths 100, 100, 200 with minimums 90, 20, 20 in a space of 300: the first share is
  // 75, below 90, so that band gets 90. The surplus 300 - 130 = 170 is split over d = 300, giving
  // the second band 20 + 57 = 77, and the last takes the remaining 133.
  return minimum + RoundMulDiv(w - s, natural, d);
}

int TCustomktTreeList::GetColumnDisplayWidth(int Column) {
  const int band = GetColumnBandIndex(Column);
  const int row = GetColumnRowIndex(Column);
  // A column without a visible band, or not found among the header cells of its row, has no shared
  // space, so its stored width is returned.
  if (band < 0 || band >= GetVisibleBandCount()) return GetColumnWidth(Column);
  const int count = GetHeaderColCount(band, row);
  std::vector<int> columns;
  for (int p = 0; p < count; ++p) columns.push_back(GetHeaderColumn(band, row, p));
  auto at = std::find(columns.begin(), columns.end(), Column);
  if (at == columns.end()) return GetColumnWidth(Column);
  const int position = static_cast<int>(at - columns.begin());
  // The space excludes the band indent; it is added at the end to the first column of band 0 only.
  int space = GetBandDisplayWidth(band);
  std::vector<int> widths(columns.size());
  int widthSum = 0, minSum = 0;
  for (int c : columns) {
    widthSum += GetColumnWidth(c);
    minSum += GetColumnMinWidth(c);
  }
  // Shares in proportion to the widths; a column below its minimum sends
  // the space above the row's minimum to the columns that exceed theirs.
  bool belowMinimum = false;
  {
    int restSpace = space, restWidth = widthSum;
    for (size_t i = 0; i < columns.size(); ++i) {
      const int c = columns[i];
      if (!CanColumnSizing(c)) {
        widths[i] = GetColumnWidth(c);
      } else {
        // Each share is taken from the space and width still left, which carries the rounding on
        // to the next column. Three equal columns in 100 get 33, 34 and 33.
        const int share = RoundMulDiv(restSpace, GetColumnWidth(c), std::max<int>(restWidth, 1));
        if (share < GetColumnMinWidth(c)) belowMinimum = true;
        widths[i] = std::max<int>(share, GetColumnMinWidth(c));
      }
      restSpace -= widths[i];
      restWidth -= GetColumnWidth(c);
    }
  }
  // The second pass starts from the whole space again. Widths 50, 50, 100 with minimums 40, 10, 10
  // in 100: the first column stays at 40, the 40 above the minimum sum is split over the exceeding
  // widths 150, the second gets 10 + 13 = 23, and the last ends with 37.
  if (belowMinimum) {
    int exceeding = 0;
    for (int c : columns)
      if (CanColumnSizing(c) &&
          RoundMulDiv(space, GetColumnWidth(c), std::max<int>(widthSum, 1)) > GetColumnMinWidth(c))
        exceeding += GetColumnWidth(c);
    for (size_t i = 0; i < columns.size(); ++i) {
      const int c = columns[i];
      if (!CanColumnSizing(c)) continue;
      const int share = RoundMulDiv(space, GetColumnWidth(c), std::max<int>(widthSum, 1));
      widths[i] =
          share > GetColumnMinWidth(c)
              ? GetColumnMinWidth(c) + RoundMulDiv(std::max<int>(space - minSum, 0),
                                                   GetColumnWidth(c), std::max<int>(exceeding, 1))
              : GetColumnMinWidth(c);
    }
  }
  int before = 0;
  for (int i = 0; i + 1 < count; ++i) before += widths[static_cast<size_t>(i)];
  // The last column's computed width is replaced by the remainder, so the row fills the band
  // exactly. The vector is not empty here, since Column was found in it.
  widths.back() = space - before;
  int result = widths[static_cast<size_t>(position)];
  // The first column of band 0 is shown wider by the band indent, in each header row. Stored
  // widths do not hold this part, so code that writes shown widths back has to subtract it first.
  if (band == 0 && position == 0) result += GetBandIndent();
  return result;
}

int TCustomktTreeList::GetScrollingWidth() {
  int width = GetBandsTotalWidth();
  const int left = GetFixedLeftBandIndex(), right = GetFixedRightBandIndex();
  // A fixed left band takes the band indent with it out of the scrolling width, as CalcDrawInfo
  // draws the indent in that band.
  if (left >= 0) width -= GetBandDisplayWidth(left) + GetBandIndent();
  if (right >= 0) width -= GetBandDisplayWidth(right);
  return width;
}

TRect TCustomktTreeList::GetScrollingRect() {
  TktTreeListDrawInfo d;
  CalcAreas(d);
  // Starting from the client, only the indicator, top panel and bottom panel are cut off. The band
  // and header panels stay inside, since CalcDrawInfo shifts their contents by leftCoord_ as well.
  TRect r = d.client;
  r.Left += metrics_.indicatorWidth;
  r.Bottom -= metrics_.bottomPanelHeight;
  r.Top += metrics_.topPanelHeight;
  if (!IsAutoWidth()) {
    const int left = GetFixedLeftBandIndex(), right = GetFixedRightBandIndex();
    // The separator line beside a fixed band stands still with it, so its width is cut off too.
    if (left >= 0) r.Left += GetBandDisplayWidth(left) + GetBandIndent() + fixedBandLineWidth_;
    if (right >= 0) r.Right -= GetBandDisplayWidth(right) + fixedBandLineWidth_;
  }
  return r;
}

// The scroll offset at which Band starts at the left edge of the scrolling part. Fixed bands do
// not move, and they and invalid indexes give 0.
int TCustomktTreeList::GetBandScrollOffset(int Band) {
  if (Band < 0 || Band >= GetVisibleBandCount() || Band == GetFixedLeftBandIndex() ||
      Band == GetFixedRightBandIndex())
    return 0;
  int offset = 0;
  bool first = true;
  for (int b = 0; b < Band; ++b) {
    // Fixed bands take no room in the scrolled range. The indent is counted only if band 0 itself
    // scrolls ahead of Band.
    if (b == GetFixedLeftBandIndex() || b == GetFixedRightBandIndex()) continue;
    offset += GetBandDisplayWidth(b) + (first && b == 0 ? GetBandIndent() : 0);
    first = false;
  }
  return offset;
}

// --- the draw information ---------------------------------------------------------------------

void TCustomktTreeList::CalcDrawInfo(TktTreeListDrawInfo& D) {
  CalcAreas(D);
  const TktTreeListMetrics& m = metrics_;
  const int bandCount = GetVisibleBandCount();
  const int fixedLeft = GetFixedLeftBandIndex();
  const int fixedRight = GetFixedRightBandIndex();
  const int indent = GetBandIndent();
  const int lineWidth = fixedBandLineWidth_;
  const TRect header = D.headerPanel;
  const int headerLeft = D.rows.Left;
  const int bottom = D.rows.Bottom - (newItemRowHeight_ > 0 ? m.newItemRowSeparator : 0);
  // Each display width walks over the bands and their columns, so the widths are computed once
  // here and reused for the bands and header cells.
  std::vector<int> display(static_cast<size_t>(std::max<int>(bandCount, 0)));
  for (int b = 0; b < bandCount; ++b) display[static_cast<size_t>(b)] = GetBandDisplayWidth(b);

  // The total width, and the empty area right of the last band.
  int total = GetBandsTotalWidth();
  if (fixedLeft >= 0) total += lineWidth;
  if (fixedRight >= 0) total += lineWidth;
  int right = D.rows.Right;
  // If the bands do not reach the right edge, the panels are cut where the bands end and the rest
  // becomes the empty area. With rows from 12 to 500 and a total of 300, the bands end at 312 and
  // emptyRight spans 312..500.
  if (total < D.rows.Right - headerLeft) {
    right = headerLeft + total;
    D.emptyRight = TRect(right, D.bandPanel.Top, D.client.Right, D.rows.Bottom);
    D.headerPanel.Right = std::min<int>(D.headerPanel.Right, right);
    D.bandPanel.Right = std::min<int>(D.bandPanel.Right, right);
    D.newItemRow.Right = std::min<int>(D.newItemRow.Right, right);
  }
  const int top = D.bandPanel.IsEmpty() ? header.Top : D.bandPanel.Top;
  // rangeLeft..rangeRight is the window through which the scrolling bands are seen; the fixed
  // bands narrow it from both sides.
  int rangeLeft = headerLeft, rangeRight = right;
  if (fixedLeft >= 0) {
    const int w = display[static_cast<size_t>(fixedLeft)] + indent;
    // The fixed area includes the indent and the separator line, while the band's header rectangle
    // leaves the line out. This entry goes in first, so D.bands runs from left to right.
    D.fixedLeft = TRect(headerLeft, top, headerLeft + w + lineWidth, bottom);
    rangeLeft = D.fixedLeft.Right;
    TktTreeListDrawInfo::Band entry;
    entry.position = fixedLeft;
    entry.header =
        TRect(headerLeft, D.bandPanel.Top, D.fixedLeft.Right - lineWidth, D.bandPanel.Bottom);
    entry.clipLeft = entry.header.Left;
    entry.clipRight = entry.header.Right;
    D.bands.push_back(entry);
  }
  if (fixedRight >= 0) {
    const int w = display[static_cast<size_t>(fixedRight)];
    // In a narrow client the right fixed band is cut at the left fixed band instead of being laid
    // over it.
    const int left = std::max<int>(right - w - lineWidth, rangeLeft);
    D.fixedRight = TRect(left, top, right, bottom);
    rangeRight = left;
  }
  // Scrolling bands start leftCoord_ pixels before the window, so a scrolled band can begin left
  // of rangeLeft and relies on its clip range.
  int x = rangeLeft - leftCoord_;
  // The indent goes to the first scrolling band only if no left fixed band has taken it already.
  bool first = fixedLeft < 0;
  for (int b = 0; b < bandCount; ++b) {
    if (b == fixedLeft || b == fixedRight) continue;
    const int w = display[static_cast<size_t>(b)] + (first ? indent : 0);
    first = false;
    // A band outside the window gets no entry, but x still advances over it so that the following
    // bands land in the right place.
    if (ktlayout::RangesOverlap(x, x + w, rangeLeft, rangeRight)) {
      TktTreeListDrawInfo::Band entry;
      entry.position = b;
      entry.header = TRect(x, D.bandPanel.Top, x + w, D.bandPanel.Bottom);
      entry.clipLeft = rangeLeft;
      entry.clipRight = rangeRight;
      D.bands.push_back(entry);
    }
    x += w;
    if (x >= rangeRight) break;
  }
  if (fixedRight >= 0) {
    TktTreeListDrawInfo::Band entry;
    entry.position = fixedRight;
    entry.header = TRect(D.fixedRight.Left + lineWidth, D.bandPanel.Top, D.fixedRight.Right,
                         D.bandPanel.Bottom);
    entry.clipLeft = entry.header.Left;
    entry.clipRight = entry.header.Right;
    D.bands.push_back(entry);
  }

  // Header cells of every band row.
  const int rowHeight = m.headerRowHeight;
  const int panelRows = m.headerPanelRowCount;
  for (const TktTreeListDrawInfo::Band& band : D.bands) {
    const int b = band.position;
    const int rows = GetHeaderRowCount(b);
    // A band without header rows gets one empty rectangle over the full height of the header panel
    // instead of cells.
    if (rows == 0) {
      TktTreeListDrawInfo::EmptyBand empty;
      empty.position = b;
      empty.rect = TRect(band.header.Left, header.Top, band.header.Right,
                         header.Top + rowHeight * panelRows);
      empty.clipLeft = band.clipLeft;
      empty.clipRight = band.clipRight;
      empty.cutRight = band.header.Right > band.clipRight;
      D.emptyBands.push_back(empty);
      continue;
    }
    for (int r = 0; r < rows; ++r) {
      const int count = GetHeaderColCount(b, r);
      if (count == 0) continue;
      std::vector<int> columns, widths(static_cast<size_t>(count));
      std::vector<bool> fixed(static_cast<size_t>(count), false);
      for (int p = 0; p < count; ++p) columns.push_back(GetHeaderColumn(b, r, p));
      // display holds no indent, so the space is shared without it, and the indent is added again
      // when the cells are placed.
      int space = display[static_cast<size_t>(b)];
      for (int p = 0; p < count; ++p)
        if (!CanColumnSizing(columns[static_cast<size_t>(p)])) {
          // Columns that cannot be sized are settled first with their stored width, and the others
          // share what remains, down to 0.
          fixed[static_cast<size_t>(p)] = true;
          widths[static_cast<size_t>(p)] = GetColumnWidth(columns[static_cast<size_t>(p)]);
          space = std::max<int>(space - widths[static_cast<size_t>(p)], 0);
        }
      // Share the space; a column below its minimum is fixed there and the
      // sharing starts again.
      for (bool again = true; again;) {
        // Each restart fixes one more column, so the loop ends after at most count restarts.
        // Widths 50, 50, 100 with minimums 40, 10, 10 in 100: the first would get 25 and is fixed
        // at 40, then 60 is shared over 150 and gives 20 and 40.
        again = false;
        int sum = 0;
        for (int p = 0; p < count; ++p)
          if (!fixed[static_cast<size_t>(p)])
            sum += GetColumnWidth(columns[static_cast<size_t>(p)]);
        for (int p = 0; p < count; ++p) {
          const size_t i = static_cast<size_t>(p);
          if (fixed[i]) continue;
          widths[i] = TruncMulDiv(GetColumnWidth(columns[i]), space, sum);
          const int minimum = GetColumnMinWidth(columns[i]);
          if (widths[i] < minimum) {
            fixed[i] = true;
            widths[i] = minimum;
            // The space has to shrink before the restart, and the sum is built again without the
            // fixed column; otherwise the others would share room already given away.
            space = std::max<int>(space - minimum, 0);
            again = true;
            break;
          }
        }
      }
      int cx = band.header.Left;
      for (int p = 0; p < count; ++p) {
        const size_t i = static_cast<size_t>(p);
        int w = widths[i];
        // The last cell runs to the band's right edge and absorbs the pixels lost by truncation.
        // If it is also the first cell, it already contains the indent, because the band's header
        // rectangle does.
        if (p == count - 1)
          w = band.header.Right - cx;
        else if (b == 0 && p == 0)
          w += indent;
        TktTreeListDrawInfo::Cell cell;
        cell.column = columns[i];
        cell.visibleColumn = GetHeaderVisibleIndex(b, r, p);
        cell.band = b;
        cell.row = r;
        cell.position = p;
        int covered = 1;
        // Only a cell in the band's last row may reach further down. With three panel rows and a
        // band of one row, a line limit of 0 lets it cover all three; a limit of 2 covers two and
        // leaves one row as emptyBelow.
        if (r == rows - 1) {
          const int left = panelRows - r;
          const int lines = GetColumnHeaderMaxLineCount(columns[i]);
          covered = lines == 0 ? left : std::min<int>(lines, left);
          covered = std::max<int>(covered, 1);
        }
        cell.rowCount = covered;
        cell.rect =
            TRect(cx, header.Top + r * rowHeight, cx + w, header.Top + (r + covered) * rowHeight);
        cell.clipLeft = band.clipLeft;
        cell.clipRight = band.clipRight;
        cell.firstInRow = p == 0;
        cell.lastInRow = p == count - 1;
        cell.firstOfFirstBand = b == 0 && p == 0;
        cell.lastOfLastBand = b == bandCount - 1 && p == count - 1;
        cell.drawFlag = GetColumnDrawFlag(columns[i]);
        const int headerBottom = header.Top + panelRows * rowHeight;
        if (r == rows - 1 && cell.rect.Bottom < headerBottom)
          cell.emptyBelow = TRect(cell.rect.Left, cell.rect.Bottom, cell.rect.Right, headerBottom);
        // Cells scrolled out of the clip range are dropped. GetCellRect and GetEditorRect search
        // this list, so they find no rectangle for such a column.
        if (ktlayout::RangesOverlap(cell.rect.Left, cell.rect.Right, band.clipLeft, band.clipRight))
          D.cells.push_back(cell);
        cx += w;
      }
    }
  }

  // Rows from the top visible node down.
  D.rowSeparatorWidth = showGrid_ ? GetRowSeparatorLineWidth() : 0;
  const int lineHeight = std::max<int>(defaultRowHeight_, 1);
  // Limits the number of rows by the default height: 200 pixels at 17 per row give 11 + 1 = 12. It
  // also ends the loop if rows report a height of 0, when y would not advance.
  const size_t room = static_cast<size_t>(D.rows.Height() / lineHeight + 1);
  int y = D.rows.Top;
  for (TktTreeListNode* n = topVisibleNode_; n && y < D.rows.Bottom && D.rowEntries.size() < room;
       n = n->GetNextVisible()) {
    TktTreeListDrawInfo::Row row;
    row.node = n;
    row.top = y;
    row.singleText = IsSingleTextRow(n);
    row.selected = IsNodeSelected(n);
    // Must come before lineCount is read below: CalcRowHeight fills the node's line count cache
    // unless it answers from a stored height, and then the count was stored along with it.
    row.height = CalcRowHeight(n, defaultRowHeight_, false);
    row.footerCount = GetNodeFooterCount(n);
    row.footersHeight = row.footerCount * m.nodeFooterRowHeight;
    row.indicatorKind = GetRowIndicatorKind(n, row.selected);
    if (IsPreviewVisible()) {
      // Asking for the preview's line count may run a handler that frees the control, so the
      // bracket is checked before any further member is used.
      const TktTreeListBracket alive(this);
      row.previewLineCount = GetPreviewLineCount(n);
      alive.EndIfGone();
    }
    // -1 marks a row without automatic height; 0 is a possible count when it is active.
    row.lineCount = IsRowAutoHeightActive() ? static_cast<int>(n->RowLineCountCache) : -1;
    D.rowEntries.push_back(row);
    y += row.height;
  }
  // Can lie below D.rows.Bottom, because the last row may be visible only in part.
  D.rowsBottom = y;
  // The last pixel column the cells cover, inclusive, hence the - 1 here and the + 1 in
  // emptyBottom. With a total of 300, rows from 12 and a scroll of 50 it is 261. With a fixed left
  // band the scroll is not subtracted.
  D.cellsRight = GetBandsTotalWidth() + D.rows.Left - 1 - (fixedLeft < 0 ? leftCoord_ : 0);
  if (fixedRight >= 0) D.cellsRight = std::min<int>(D.cellsRight, D.rows.Right - 1);
  if (y < D.rows.Bottom) D.emptyBottom = TRect(D.client.Left, y, D.cellsRight + 1, D.rows.Bottom);
  if (bandCount > 0) {
    int first = display[0] + indent;
    if (fixedLeft >= 0 && fixedLeft != 0)
      first = std::min<int>(first, D.fixedLeft.Right - lineWidth);
    if (fixedRight >= 0) first = std::min<int>(first, D.fixedRight.Left - D.rows.Left);
    D.firstBandWidth = first;
  }
}

// --- indents and row heights ------------------------------------------------------------------

void TCustomktTreeList::GetNodeIndent(TktTreeListNode* Node, int& Indent, int& TextIndent) {
  const int level = Node->Level();
  const int step = metrics_.levelIndent;
  // A node with children gets one step more than its level, and in psStandard a leaf does too.
  // With a step of 16, a level 2 node with children is indented 48, and a leaf in another style
  // 32.
  if (Node->HasChildren() || paintStyle_ == psStandard)
    Indent = step * (level + 1);
  else
    Indent = step * level;
  if (!ShowRoot()) Indent -= step;
  // Set before the state index is asked for, so both results hold a value if the control is gone
  // afterwards.
  TextIndent = Indent;
  // OnGetStateIndex may free the control.
  const TktTreeListBracket alive(this);
  const int state = GetNodeStateIndex(Node);
  // The image widths are read from metrics_, a member, so they cannot be added once the control
  // has been freed.
  if (!alive) return;
  if (state != -1) TextIndent += metrics_.stateImageWidth;
  TextIndent += metrics_.imageWidth;
}

// The width left for text across the bands after the node's indent, less one pixel for the grid: a
// total of 300 with a text indent of 48 gives 251.
int TCustomktTreeList::GetNodeTextWidth(TktTreeListNode* Node) {
  int indent = 0, textIndent = 0;
  GetNodeIndent(Node, indent, textIndent);
  return GetBandsTotalWidth() - (showGrid_ ? 1 : 0) - textIndent;
}

bool TCustomktTreeList::IsRowAutoHeightActive() {
  // Automatic height needs a single header row and no preview. CalcRowHeight and GetCellRect
  // depend on this, as they treat one line height as the height of the whole row.
  return IsRowAutoHeight() && !IsPreviewVisible() && GetHeaderPanelRowCount() == 1;
}

// The line count is stored together with the height because CalcDrawInfo reads it from the node
// even when CalcRowHeight answers from the cache.
void TCustomktTreeList::StoreRowHeight(TktTreeListNode* Node, int Height, unsigned LineCount) {
  Node->RowHeightCache = Height;
  Node->RowLineCountCache = LineCount;
  Node->RowHeightGeneration = rowHeightGeneration_;
}

// The full height of a row: grid lines, header rows or a single text line, preview and the footers
// under the node. NoCache neither uses nor stores a height, so that the sizing code can try line
// heights.
int TCustomktTreeList::CalcRowHeight(TktTreeListNode* Node, int LineHeight, bool NoCache) {
  if (UseRowHeightCache() && !NoCache && Node && HasStoredRowHeight(Node))
    return Node->RowHeightCache;
  if (Node) Node->RowLineCountCache = 0;
  // The preview's text and the cells' heights are asked of handlers, which
  // may free the control; no caller of a row's height could go on then.
  const TktTreeListBracket alive(this);
  const int p = IsPreviewVisible() ? GetPreviewLineCount(Node) : 0;
  alive.EndIfGone();
  const bool bothGrids = showGrid_ && showPreviewGrid_;
  int h = showGrid_ ? GetRowSeparatorLineWidth() : 0;
  int k = 0;
  if (IsRowAutoHeightActive() && Node) {
    // GetRowLineCount can change l. An unchanged l means the height follows from the lines: three
    // lines with a default of 17 and 13 per further line give 17 + 26 = 43. A larger l is taken as
    // the height; a smaller one is ignored and adds no lines.
    int l = LineHeight;
    k = GetRowLineCount(Node, l);
    alive.EndIfGone();
    if (k > 1 && l == LineHeight) LineHeight += (k - 1) * metrics_.rowLineHeight;
    if (l > LineHeight) LineHeight = l;
  }
  const bool single = Node && IsSingleTextRow(Node);
  // A single text row is one line high, whatever the number of header rows, and has no room for a
  // preview.
  if (single) {
    h += LineHeight;
  } else {
    // With a separator of 1, two header rows of 17, three preview lines of 13 and both grids, the
    // steps up to the footers give 1 + 34 + 39 + 1 + 2 - 1 = 76.
    h += GetHeaderPanelRowCount() * LineHeight + p * metrics_.previewLineHeight;
    if (p > 0 && bothGrids) h += 1;
  }
  // GetCellRect moves the cells of such a row down by the same pixel; the two conditions have to
  // stay alike.
  if (!showGrid_ && Node && Node->HasChildren() && paintStyle_ == psOutlook) h += 1;
  if (p > 0 && !single) h += 2;
  if (bothGrids) h -= 1;
  if (Node) h += GetNodeFooterCount(Node) * metrics_.nodeFooterRowHeight;
  if (!NoCache && Node) StoreRowHeight(Node, h, static_cast<unsigned>(std::max<int>(k, 0)));
  return h;
}

int TCustomktTreeList::GetNodeFooterCount(TktTreeListNode* Node) {
  // Footers hang only under a leaf that is the last of its siblings, since that is where a
  // parent's group ends.
  if (!IsNodeFooterVisible() || !Node || Node->HasChildren() || !Node->IsLast()) return 0;
  int count = 0;
  // Climbs as long as each parent is itself a last sibling, because its own parent's group then
  // ends at the same row. For a last leaf at level 2 with footers on both levels above, the result
  // is 2 if its parent is last, otherwise 1.
  for (TktTreeListNode* n = Node; n && n->Parent(); n = n->Parent()) {
    if (HasLevelFooter(n->Parent()->Level())) ++count;
    if (!n->Parent()->IsLast()) break;
  }
  return count;
}

int TCustomktTreeList::GetNodeFooterLevel(TktTreeListNode* Node, int Index) {
  if (Index < 0 || Index >= GetNodeFooterCount(Node)) return -1;
  // The same climb as in GetNodeFooterCount, so index 0 is the innermost footer. For a leaf at
  // level 2 with footers at levels 1 and 0, index 0 gives 1 and index 1 gives 0. Index counts down
  // only at levels that have a footer.
  for (TktTreeListNode* n = Node; n && n->Parent(); n = n->Parent()) {
    if (HasLevelFooter(n->Parent()->Level()) && Index-- == 0) return n->Parent()->Level();
    if (!n->Parent()->IsLast()) break;
  }
  return -1;
}

int TCustomktTreeList::GetNodeFooterBelowCount(TktTreeListNode* Node, int Level) {
  int count = 0;
  // Counts the node's footers that belong to levels deeper than Level. With footers at levels 1
  // and 0, Level 0 gives 1 and Level 1 gives 0.
  for (int i = 0; i < GetNodeFooterCount(Node); ++i)
    if (GetNodeFooterLevel(Node, i) > Level) ++count;
  return count;
}

// --- cell and editor rectangles -----------------------------------------------------------------

void TCustomktTreeList::GetCellRect(TktTreeListNode* Node, int VisibleColumn, TRect& Rect) {
  // A rectangle of -1 on each side tells callers that the column is not shown; GetEditorRect tests
  // for it.
  Rect = TRect(-1, -1, -1, -1);
  TktTreeListDrawInfo d;
  CalcDrawInfo(d);
  const TktTreeListDrawInfo::Cell* cell = nullptr;
  for (const auto& c : d.cells)
    if (c.visibleColumn == VisibleColumn) cell = &c;
  if (!cell) return;
  TRect row;
  GetNodeRect(Node, row);
  const int rowTop = row.Top;
  int indent = 0, textIndent = 0;
  if (Node) GetNodeIndent(Node, indent, textIndent);
  const bool firstBandScrolls = GetFixedLeftBandIndex() != 0;
  // Band 0 is shifted by leftCoord_ unless it is the fixed left band. Adding the shift gives the
  // unscrolled position, which can be compared with the text indent.
  const int shift = firstBandScrolls ? leftCoord_ : 0;
  Rect.Left = cell->rect.Left;
  if (cell->band == 0 && cell->rect.Left + shift < d.rows.Left + textIndent)
    Rect.Left = d.rows.Left + textIndent - shift;
  Rect.Right = cell->rect.Right;
  // Cells in lower header rows sit below each other inside the node's row, one default row height
  // apart.
  Rect.Top = rowTop + cell->row * defaultRowHeight_;
  if (paintStyle_ == psOutlook && !showGrid_ && Node && Node->HasChildren()) Rect.Top += 1;
  Rect.Bottom = Rect.Top + cell->rowCount * defaultRowHeight_;
  if (showGrid_ && showPreviewGrid_) Rect.Bottom -= 1;
  if (IsRowAutoHeightActive() && Node) {
    const int separator = showGrid_ ? GetRowSeparatorLineWidth() : 0;
    // With automatic height the single row of cells fills the node's height, less the separator
    // and the footers, which CalcRowHeight had added.
    Rect.Bottom = Rect.Top + CalcRowHeight(Node, defaultRowHeight_, false) - separator -
                  GetNodeFooterCount(Node) * metrics_.nodeFooterRowHeight;
  }
}

void TCustomktTreeList::GetEditorRect(TktTreeListNode* Node, int VisibleColumn, TRect& Rect) {
  GetCellRect(Node, VisibleColumn, Rect);
  if (Rect.Left == -1 && Rect.Right == -1) return;
  TktTreeListDrawInfo d;
  CalcDrawInfo(d);
  const TktTreeListDrawInfo::Cell* cell = nullptr;
  for (const auto& c : d.cells)
    if (c.visibleColumn == VisibleColumn) cell = &c;
  if (!cell) return;
  const int bandCount = GetVisibleBandCount();
  const int fixedLeft = GetFixedLeftBandIndex(), fixedRight = GetFixedRightBandIndex();
  // With both grids the editor leaves a pixel for the vertical line, except where the row of cells
  // ends at the separator of a fixed band, which is drawn there instead.
  if (showGrid_ && showPreviewGrid_) {
    const bool edge = cell->lastInRow && (cell->band == fixedLeft ||
                                          (fixedRight >= 0 && cell->band == fixedRight - 1));
    if (!edge) Rect.Right -= 1;
  } else if (cell->lastInRow && cell->band == bandCount - 1 && (!IsInvertSelect() || showGrid_)) {
    Rect.Right -= 1;
  }
  int indent = 0, textIndent = 0;
  if (Node) GetNodeIndent(Node, indent, textIndent);
  if (cell->firstOfFirstBand) {
    // With the first band scrolled, the cell's left edge can lie under the indent area; the editor
    // is kept right of it.
    Rect.Left = std::max<int>(Rect.Left, d.rows.Left + textIndent);
    if (IsNewItemRowActive()) {
      // The new item row is not indented like a node, so the text indent is taken back and the
      // vertical position comes from that row's own area.
      Rect.Left -= textIndent;
      Rect.Top = d.newItemRow.Top;
      Rect.Bottom = Rect.Top + defaultRowHeight_ - (showGrid_ && showPreviewGrid_ ? 1 : 0);
    }
  }
  // Leaves one pixel free around the selected row: top and bottom in each cell, but the sides only
  // at the row's outer ends.
  if (IsInvertSelect()) {
    Rect.Top += 1;
    Rect.Bottom -= 1;
    if (cell->firstOfFirstBand) Rect.Left += 1;
    if (cell->lastOfLastBand) Rect.Right -= 1;
  }
}

// --- resizing
// -------------------------------------------------------------------------------------

void TCustomktTreeList::ScaleBandColumns(int Band, int Width) {
  // Taken before any width is written, as it is the base of the scaling factor Width / old.
  const int old = GetBandDisplayWidth(Band);
  // Each width written tells the column handlers: one may free the control.
  const TktTreeListBracket alive(this);
  ktlayout::WithUpdate(this, false, [&] {
    if (old > 0) {
      // The new widths are collected before the first is set, because a written width changes what
      // GetColumnDisplayWidth returns for the remaining columns. A column of 80 in a band sized
      // from 200 to 300 becomes 120.
      std::vector<std::pair<int, int>> widths;
      for (int r = 0; r < GetHeaderRowCount(Band); ++r)
        for (int p = 0; p < GetHeaderColCount(Band, r); ++p) {
          const int c = GetHeaderColumn(Band, r, p);
          int w = GetColumnDisplayWidth(c);
          if (Band == 0 && p == 0) w -= GetBandIndent();
          widths.push_back({c, RoundMulDiv(w, Width, old)});
        }
      for (auto [c, w] : widths) {
        SetColumnWidth(c, w);
        if (!alive) return;
      }
      ScaleColumnWidths(Width, old);
      if (!alive) return;
    }
    // Also reached when the old width is 0 and there was nothing to scale from.
    SetBandWidth(Band, Width);
  });
}

void TCustomktTreeList::ResizeBandAutoWidth(int Band, int Width) {
  const int count = GetVisibleBandCount();
  if (Band < 0 || Band >= count) return;
  // The bands right of the sized one absorb the change, and for the last band those left of it, so
  // bands on the other side keep their width.
  std::vector<int> others;
  if (Band == count - 1)
    for (int b = 0; b < Band; ++b) others.push_back(b);
  else
    for (int b = Band + 1; b < count; ++b) others.push_back(b);
  std::vector<int> widths(static_cast<size_t>(count));
  for (int b = 0; b < count; ++b)
    widths[static_cast<size_t>(b)] = GetBandDisplayWidth(b) - (b == 0 ? GetBandIndent() : 0);
  const int oldWidth = widths[static_cast<size_t>(Band)];
  int sum = 0;
  for (int b : others) sum += widths[static_cast<size_t>(b)];
  // What the other bands must add up to for the total to stay the same. Sizing the first of 100,
  // 100, 200 to 160 gives 300 + 100 - 160 = 240, shared as 80 and 160.
  const int target = sum + oldWidth - Width;
  const TktTreeListBracket alive(this);
  // A sole band has no others, so nothing is redistributed and it just receives Width.
  if (sum > 0) {
    int given = 0;
    for (size_t i = 0; i < others.size(); ++i) {
      int& w = widths[static_cast<size_t>(others[i])];
      // The last band of the group takes the remainder, so the group adds up to target despite
      // rounding.
      w = i + 1 == others.size() ? target - given : RoundMulDiv(w, target, sum);
      given += w;
    }
    ScaleBandWidths(target, sum);
    if (!alive) return;
  }
  widths[static_cast<size_t>(Band)] = Width;
  ktlayout::WithUpdate(this, true, [&] {
    if (IsBandHeaderWidth()) RebuildHeaderLayout();
    // alive is tested before each band, since writing a width may free the control.
    for (int b = 0; b < count && alive; ++b) {
      // If the headers decide the band width, setting the band alone would have no lasting effect
      // on its columns, so they are scaled along with it.
      if (IsBandHeaderWidth())
        ScaleBandColumns(b, widths[static_cast<size_t>(b)]);
      else
        SetBandWidth(b, widths[static_cast<size_t>(b)]);
    }
  });
}

void TCustomktTreeList::ResizeColumnAutoWidth(int Band, int Column, int Width) {
  const int row = GetColumnRowIndex(Column);
  const int count = GetHeaderColCount(Band, row);
  std::vector<int> columns;
  int position = -1;
  for (int p = 0; p < count; ++p) {
    columns.push_back(GetHeaderColumn(Band, row, p));
    if (columns.back() == Column) position = p;
  }
  // The column is not shown in this band, so nothing is changed.
  if (position < 0) return;
  std::vector<int> widths;
  for (int p = 0; p < count; ++p) {
    int w = GetColumnDisplayWidth(columns[static_cast<size_t>(p)]);
    if (Band == 0 && p == 0) w -= GetBandIndent();
    widths.push_back(w);
  }
  // The columns after the sized one give or take the difference; before it
  // when it is the last.
  std::vector<int> others;
  if (position == count - 1)
    for (int p = 0; p < position; ++p) others.push_back(p);
  else
    for (int p = position + 1; p < count; ++p) others.push_back(p);
  int rowTotal = 0;
  for (int w : widths) rowTotal += w;
  int sum = 0;
  for (int p : others) sum += widths[static_cast<size_t>(p)];
  // The same balance as in ResizeBandAutoWidth, within one header row: the others give up what the
  // sized column gains.
  const int target = sum + widths[static_cast<size_t>(position)] - Width;
  if (sum > 0) {
    int given = 0;
    for (size_t i = 0; i < others.size(); ++i) {
      int& w = widths[static_cast<size_t>(others[i])];
      w = i + 1 == others.size() ? target - given : RoundMulDiv(w, target, sum);
      given += w;
    }
  }
  widths[static_cast<size_t>(position)] = Width;
  // Equal to rowTotal whenever other columns took up the difference. It differs if there were none
  // to do so, as with a sole column, and then the band's other rows must follow.
  int newTotal = 0;
  for (int w : widths) newTotal += w;
  const TktTreeListBracket alive(this);
  ktlayout::WithUpdate(this, false, [&] {
    for (int p = 0; p < count; ++p) {
      SetColumnWidth(columns[static_cast<size_t>(p)], widths[static_cast<size_t>(p)]);
      if (!alive) return;
    }
    if (sum > 0) ScaleColumnWidths(target, sum);
    if (!alive) return;
    if (IsBandHeaderWidth() && rowTotal > 0) {
      for (int r = 0; r < GetHeaderRowCount(Band); ++r) {
        if (r == row) continue;
        for (int p = 0; p < GetHeaderColCount(Band, r); ++p) {
          const int c = GetHeaderColumn(Band, r, p);
          // With a sole column sized from 100 to 150, a column of 40 in another row becomes 60, so
          // the rows keep the same proportions to each other.
          SetColumnWidth(c, RoundMulDiv(GetColumnWidth(c), newTotal, rowTotal));
          if (!alive) return;
        }
      }
    }
  });
}

// Here the band itself grows or shrinks with the column, and the column's neighbours do not pay
// for it.
void TCustomktTreeList::ResizeColumnInBand(int Band, int Column, int Width) {
  const int row = GetColumnRowIndex(Column);
  const int oldBand = GetBandDisplayWidth(Band);
  const int change = Width - GetColumnDisplayWidth(Column);
  const int newBand = oldBand + change;
  const TktTreeListBracket alive(this);
  ktlayout::WithUpdate(this, false, [&] {
    for (int r = 0; r < GetHeaderRowCount(Band); ++r) {
      const int count = GetHeaderColCount(Band, r);
      std::vector<int> columns, widths;
      for (int p = 0; p < count; ++p) {
        columns.push_back(GetHeaderColumn(Band, r, p));
        widths.push_back(GetColumnDisplayWidth(columns.back()) -
                         (Band == 0 && p == 0 ? GetBandIndent() : 0));
      }
      int given = 0;
      for (int p = 0; p < count; ++p) {
        int& w = widths[static_cast<size_t>(p)];
        // The last column of each row takes the remainder, so the rows all end at the new band
        // width. In a band of 200 with columns 80 and 120, sizing the first to 100 makes the band
        // 220 and the row 100 and 120; another row of 50 and 150 becomes 55 and 165.
        if (p == count - 1)
          w = newBand - given;
        else if (r == row)
          w = columns[static_cast<size_t>(p)] == Column ? Width : w;
        else
          w = RoundMulDiv(w, newBand, std::max<int>(oldBand, 1));
        given += w;
      }
      // In the sized row a last column that was sized keeps its width: the
      // band took the change.
      for (int p = 0; p < count; ++p) {
        SetColumnWidth(columns[static_cast<size_t>(p)], widths[static_cast<size_t>(p)]);
        if (!alive) return;
      }
    }
    ScaleColumnWidths(newBand, std::max<int>(oldBand, 1));
    if (alive) SetBandWidth(Band, newBand);
  });
}

void TCustomktTreeList::FitAutoWidth() {
  const int bands = GetVisibleBandCount();
  // One call for the first column found is enough, since ResizeColumnAutoWidth writes the widths
  // of the whole row and not just the sized column.
  if (IsBandHeaderWidth() && bands == 1) {
    for (int p = 0; p < GetHeaderColCount(0, 0); ++p) {
      const int c = GetHeaderColumn(0, 0, p);
      if (c >= 0) {
        ResizeColumnAutoWidth(0, c, GetColumnDisplayWidth(c));
        return;
      }
    }
  }
  if (bands > 0) ResizeBandAutoWidth(0, GetBandDisplayWidth(0) + GetBandIndent());
}

// --- sizing limits
// -----------------------------------------------------------------------------------

void TCustomktTreeList::GetBandSizingLimits(int Band, int& Min, int& Max) {
  // The limits are client x positions for the band's right edge, not widths. A band starting at
  // 112 with a minimum of 40 and no indent cannot be dragged left of 152. A band without an entry
  // is measured from the left edge of the rows.
  TktTreeListDrawInfo d;
  CalcDrawInfo(d);
  int left = d.rows.Left;
  for (const auto& b : d.bands)
    if (b.position == Band) left = b.header.Left;
  Min = left + GetBandMinWidth(Band) + (Band == 0 ? GetBandIndent() : 0);
  Max = IsFullSizing() ? 100000 : ClientWidth() - 2;
}

void TCustomktTreeList::GetColumnSizingLimits(int Band, int Row, int Position, int& Min, int& Max) {
  TktTreeListDrawInfo d;
  CalcDrawInfo(d);
  const int column = GetHeaderColumn(Band, Row, Position);
  // Min stays 0 if the cell is not among those laid out, for example because it is scrolled out of
  // view.
  Min = Max = 0;
  for (const auto& c : d.cells)
    if (c.band == Band && c.row == Row && c.position == Position) {
      Min = c.rect.Left + GetColumnMinWidth(column) + (c.firstOfFirstBand ? GetBandIndent() : 0);
    }
  if (!IsAutoWidth() && CanColumnFullSizing(column)) {
    Max = 100000;
  } else if (IsBandSizingByColumn()) {
    Max = ClientWidth() - 1;
  } else {
    // The column shares a band of given width here, so its edge may go no further than the band's
    // right edge.
    for (const auto& b : d.bands)
      if (b.position == Band) Max = b.header.Right;
  }
}

void TCustomktTreeList::GetRowSizingLimits(TktTreeListNode* Node, int& Min, int& Max) {
  TktTreeListDrawInfo d;
  CalcAreas(d);
  TRect row;
  GetNodeRect(Node, row);
  // A y position: the row's top plus its height at the smallest line height. The height is
  // computed without the cache, so that this trial value is not stored for the node.
  Min = row.Top + CalcRowHeight(Node, metrics_.rowHeight, true);
  Max = d.footer.IsEmpty() ? d.client.Bottom - 1 : d.footer.Top - 1;
}

int TCustomktTreeList::RowLineHeightForSize(TktTreeListNode* Node, int Height) {
  // Grows the line height until one pixel more would make the row higher than Height, but does not
  // go below metrics_.rowHeight. With two header rows and no extras, a Height of 45 gives 22, as
  // 23 would need 46.
  int line = metrics_.rowHeight;
  while (CalcRowHeight(Node, line + 1, true) <= Height) ++line;
  return line;
}

int TCustomktTreeList::SnapBandPanelEdge(int Position, int* RowCount) {
  TktTreeListDrawInfo d;
  CalcAreas(d);
  const int top = d.bandPanel.Top;
  auto height = [&](int rows) {
    return rows * metrics_.bandTextHeight + 5 + (metrics_.flat ? 0 : 1);
  };
  int rows = 1;
  // Moves to the next row count once the position passes the midpoint between two panel heights.
  // With a flat style and a text height of 16 the heights are 21 and 37, so the edge jumps to 37
  // from 29 on.
  while (rows < GetBandMaxRowCount() && Position - top >= (height(rows) + height(rows + 1)) / 2)
    ++rows;
  if (RowCount) {
    // RowCount counts only rows that fit completely, at least 1, so it can be less than the
    // snapped edge suggests: at 30 in the same example the edge is at 37 but the count is 1.
    int full = 0;
    while (full < GetBandMaxRowCount() && height(full + 1) <= Position - top) ++full;
    *RowCount = std::max<int>(full, 1);
  }
  return top + height(rows);
}

int TCustomktTreeList::SnapHeaderPanelEdge(int Position, int* RowCount) {
  TktTreeListDrawInfo d;
  CalcAreas(d);
  // At least 1, because it is the divisor below.
  const int h = std::max<int>(metrics_.headerRowHeight, 1);
  // Rounds to the nearest row: with rows of 20, a distance of 50 gives 3 and 49 gives 2.
  // std::clamp needs GetHeaderPanelMaxRowCount() to be at least 1.
  const int rows =
      std::clamp<int>((Position + h / 2 - d.headerPanel.Top) / h, 1, GetHeaderPanelMaxRowCount());
  if (RowCount) *RowCount = rows;
  return d.headerPanel.Top + rows * h;
}

// --- row rectangles and repainting
// ---------------------------------------------------------------------

void TCustomktTreeList::GetNodeRect(TktTreeListNode* Node, TRect& Rect) {
  Rect = TRect(-1, -1, -1, -1);
  if (!Node) return;
  TktTreeListDrawInfo d;
  CalcAreas(d);
  int y = d.rows.Top;
  // Adds up heights from the top visible node with the same CalcRowHeight arguments as
  // CalcDrawInfo, so the positions agree with the drawn rows. A node above the top or below the
  // rows' bottom is not reached and keeps the -1 rectangle.
  for (TktTreeListNode* n = topVisibleNode_; n && y < d.rows.Bottom; n = n->GetNextVisible()) {
    const int h = CalcRowHeight(n, defaultRowHeight_, false);
    if (n == Node) {
      Rect = TRect(showIndicator_ ? d.rowIndicator.Left : d.rows.Left, y, d.rows.Right, y + h);
      return;
    }
    y += h;
  }
}

// For changes in a row's height, which move the rows below it, so these have to be repainted too.
void TCustomktTreeList::GetNodeRectToBottom(TktTreeListNode* Node, TRect& Rect) {
  GetNodeRect(Node, Rect);
  if (Rect.Top == -1 && Rect.Bottom == -1) return;
  TktTreeListDrawInfo d;
  CalcAreas(d);
  Rect.Bottom = d.rows.Bottom;
}

void TCustomktTreeList::InvalidateRectOf(const TRect& Rect) {
  // Without a window handle there is nothing to invalidate, and asking for the handle is avoided.
  // FALSE keeps the background from being erased, which would flicker.
  if (!HandleAllocated()) return;
  RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  InvalidateRect(WindowHandle(), &r, FALSE);
}

void TCustomktTreeList::InvalidateNode(TktTreeListNode* Node, bool Recalc) {
  // Under the update lock the lock's end repaints the whole control.
  if (!Node || Node->Deleting() || recalcNesting_ > 0 || IsDestroying() || Locked() ||
      !Node->IsVisible())
    return;
  TRect r;
  if (Recalc) {
    // The scroll positions are settled before the rectangle is taken, because GetNodeRect measures
    // from topVisibleNode_.
    UpdateScrollBars();
    ClampScrollPositions();
    GetNodeRectToBottom(Node, r);
  } else {
    GetNodeRect(Node, r);
  }
  // The node's row is not on screen, so no repaint is needed.
  if (r.Top == -1 && r.Bottom == -1) return;
  InvalidateRectOf(r);
}

}  // namespace kt

// What lies under a point of the tree list: the areas of the layout tried
// from the top panel down to the rows, with their sizing edges, and the
// column positions the hit test and the focus speak in.
#include <algorithm>

#include "ktTreeList.h"

namespace kt {

namespace {

// Sizing edges reach this far into a header or a row, and beyond it.
constexpr int kEdge = 4;
// The sizing zone of a panel's lower edge.
constexpr int kPanelZone = 8;

// The upper bound is excluded, so neighbouring cells that share an edge never both match: with
// From 10 and To 20, 19 hits and 20 does not. A range whose To is at or below From holds nothing,
// which is how a cell scrolled wholly under a fixed band drops out.
bool InRange(int Value, int From, int To) { return Value >= From && Value < To; }

// The part of a header cell or band that is not covered by fixed bands.
int VisibleLeft(const TRect& Rect, int ClipLeft) { return std::max<int>(Rect.Left, ClipLeft); }
// Used in pairs with VisibleLeft: a header from 90 to 190 with clip limits 120 and 400 is hit from
// 120 to 189. If the clipped left passes the clipped right, InRange finds no point.
int VisibleRight(const TRect& Rect, int ClipRight) { return std::min<int>(Rect.Right, ClipRight); }

// The lower edge zone of a panel: widened over its indicator corner and
// reaching 4 pixels below it, the upper 4 pixels of which lie in the panel.
bool InPanelEdge(const TRect& Panel, const TRect& Corner, const TPoint& P) {
  // Worked on a copy, so the caller's layout stays as it was. For a panel from 0 to 20 the bottom
  // becomes 24 and the zone starts at 24 - 8 = 16, half of it inside the panel and half below.
  TRect r = Panel;
  if (!Corner.IsEmpty()) r.Left = Corner.Left;
  r.Bottom += kEdge;
  return r.Contains(P) && P.Y >= r.Bottom - kPanelZone;
}

}  // namespace

// The areas are tried in a fixed order and the first one that claims the point returns. The order
// matters because the sizing zones overlap their neighbours: an edge must be tested before the
// area it reaches into, or that area would take the point first.
void TCustomktTreeList::GetHitInfo(const TPoint& Point, TktTreeListHitInfo& HitInfo) {
  // The whole record is reset first, since the branches below fill in just the fields they know. A
  // caller may reuse one record without finding the node or column of an earlier point in it.
  HitInfo = TktTreeListHitInfo();
  HitInfo.Point = Point;
  HitInfo.Code = htOutside;
  TktTreeListDrawInfo d;
  CalcDrawInfo(d);
  if (!d.client.Contains(Point)) return;
  // From here on a return without a further code means "inside the client area, but over nothing";
  // htOutside is left for points beyond it.
  HitInfo.Code = htNone;
  const int x = Point.X, y = Point.Y;
  // When the band header width applies, the bands must also be shown for an edge to size them.
  auto bandSizable = [&](int Band) {
    return (optionsEx_ & ktxBandSizing) && CanBandSizing(Band) &&
           (!IsBandHeaderWidth() || showBands_);
  };
  auto set = [&](TktTreeListHitCode Code, int Band, int Column) {
    HitInfo.Code = Code;
    HitInfo.Band = Band;
    HitInfo.Column = Column;
  };

  // 1 to 4: the top panel and the band panel.
  if (!d.topPanel.IsEmpty() && d.topPanel.Contains(Point)) {
    HitInfo.Code = htTopPanel;
    return;
  }
  // Tested before the indicator corner and the bands because the zone covers the lowest 4 pixels
  // of both. It also takes the first 4 pixels below the panel from whatever lies there.
  if (!d.bandPanel.IsEmpty() && IsBandPanelSizing() &&
      InPanelEdge(d.bandPanel, d.bandIndicator, Point)) {
    HitInfo.Code = htBandPanelEdge;
    return;
  }
  if (!d.bandPanel.IsEmpty() && !d.bandIndicator.IsEmpty() && d.bandIndicator.Contains(Point)) {
    HitInfo.Code = htBandIndicator;
    return;
  }
  // There is no right limit for x here: the edge of the last band may reach a few pixels past the
  // panel, and the second loop below has to see such points.
  if (!d.bandPanel.IsEmpty() && InRange(y, d.bandPanel.Top, d.bandPanel.Bottom) &&
      x >= d.bandPanel.Left) {
    const auto& bands = d.bands;
    for (size_t i = 0; i < bands.size(); ++i) {
      const auto& b = bands[i];
      if (!InRange(x, VisibleLeft(b.header, b.clipLeft), VisibleRight(b.header, b.clipRight)))
        continue;
      set(htBand, b.position, -1);
      // The own right edge is tried before the left one, so it wins in a very narrow band. For a
      // header from 100 to 200, x 196 to 199 sizes this band and x 100 to 103 the one before it;
      // the first band has none before it. The unclipped rectangle is used, so the line where a
      // fixed band cuts a header off is no sizing edge.
      if (x >= b.header.Right - kEdge && bandSizable(b.position))
        set(htBandEdge, b.position, -1);
      else if (x < b.header.Left + kEdge && i > 0 && bandSizable(bands[i - 1].position))
        set(htBandEdge, bands[i - 1].position, -1);
      return;
    }
    // Between two bands (the fixed-band lines) and right of the last one.
    for (const auto& b : bands)
      if (InRange(x, b.header.Right, b.header.Right + kEdge) && bandSizable(b.position)) {
        set(htBandEdge, b.position, -1);
        return;
      }
    // Empty panel space right of the bands still counts as band panel, but no band index is filled
    // in.
    if (x < d.bandPanel.Right) HitInfo.Code = htBand;
    return;
  }

  // 5 to 7: the header panel.
  if (!d.headerPanel.IsEmpty() && IsHeaderPanelSizing() &&
      InPanelEdge(d.headerPanel, d.headerIndicator, Point)) {
    HitInfo.Code = htHeaderPanelEdge;
    return;
  }
  if (!d.headerPanel.IsEmpty() && !d.headerIndicator.IsEmpty() &&
      d.headerIndicator.Contains(Point)) {
    HitInfo.Code = htHeaderIndicator;
    return;
  }
  if (!d.headerPanel.IsEmpty() && InRange(y, d.headerPanel.Top, d.headerPanel.Bottom) &&
      x >= d.headerPanel.Left) {
    using Cell = TktTreeListDrawInfo::Cell;
    // Cells are found by their place in the header, not by index. The result is null when the band
    // has no cell at that place, so callers test it before use.
    auto cellAt = [&](int Band, int Row, int Position) -> const Cell* {
      for (const Cell& c : d.cells)
        if (c.band == Band && c.row == Row && c.position == Position) return &c;
      return nullptr;
    };
    // The right edge of a cell: the column's own edge, or its band's.
    auto rightEdge = [&](const Cell& c) {
      // The last cell of a row shares its right edge with the band. It sizes the column there if
      // bands are sized by their columns, and otherwise the band, if that is allowed. On false the
      // hit record is left as it was, so the code set earlier stands.
      if (IsColumnSizing(c.column) && (!c.lastInRow || IsBandSizingByColumn()))
        set(htColumnEdge, c.band, c.column);
      else if (c.lastInRow && bandSizable(c.band))
        set(htBandEdge, c.band, -1);
      else
        return false;
      return true;
    };
    const Cell* under = nullptr;
    for (const Cell& c : d.cells)
      if (InRange(x, VisibleLeft(c.rect, c.clipLeft), VisibleRight(c.rect, c.clipRight)) &&
          InRange(y, c.rect.Top, c.rect.Bottom))
        under = &c;
    // Only last cells in a row are asked, because an inner cell has its neighbour directly to the
    // right. A cell whose edge may not be sized does not end the search.
    if (!under) {
      // Just right of a cell: between fixed bands or past the last band.
      for (const Cell& c : d.cells)
        if (InRange(x, c.rect.Right, c.rect.Right + kEdge) &&
            InRange(y, c.rect.Top, c.rect.Bottom) && c.lastInRow && rightEdge(c))
          return;
      HitInfo.Code = htNone;
      return;
    }
    const Cell& c = *under;
    set(htColumnHeader, c.band, c.column);
    // The header hit has been set already, so a cell whose edge cannot be sized simply remains a
    // header hit and the result of rightEdge can be ignored.
    if (x >= c.rect.Right - kEdge) {
      rightEdge(c);
    } else if (x < c.rect.Left + kEdge) {
      // The first 4 pixels of a cell belong to the edge of the cell before it. If a cell starts at
      // 100, a press at 102 sizes the column that ends at 100, not the one under the pointer.
      if (!c.firstInRow) {
        if (const Cell* before = cellAt(c.band, c.row, c.position - 1))
          if (IsColumnSizing(before->column)) set(htColumnEdge, before->band, before->column);
      } else if (c.band > 0) {
        // The first cell of a row borders on the previous band. With sizing by column the last
        // column of that band in the same header row is sized; if the band has no such cell, the
        // header hit stays.
        const int previous = c.band - 1;
        if (IsBandSizingByColumn()) {
          const int count = GetHeaderColCount(previous, c.row);
          if (const Cell* last = cellAt(previous, c.row, count - 1))
            if (IsColumnSizing(last->column)) set(htColumnEdge, previous, last->column);
        } else if (bandSizable(previous)) {
          set(htBandEdge, previous, -1);
        }
      }
    }
    return;
  }

  // The column under x, by the header cells.
  auto columnAt = [&](int Top, int LineHeight) {
    // Fills in band and column and leaves the code to the caller. If no cell lies at x, both keep
    // their initial values.
    for (const auto& c : d.cells) {
      if (!InRange(x, VisibleLeft(c.rect, c.clipLeft), VisibleRight(c.rect, c.clipRight))) continue;
      // With several header rows, cells lie above one another at the same x, so the line under y
      // decides too. With Top 100 and a line height of 20, a cell in row 1 spanning one row takes
      // y 120 to 139. A line height of 0 skips this test, and the first cell in the list that
      // covers x is taken.
      if (metrics_.headerPanelRowCount > 1 && LineHeight > 0 &&
          !InRange(y, Top + c.row * LineHeight, Top + (c.row + c.rowCount) * LineHeight))
        continue;
      HitInfo.Band = c.band;
      HitInfo.Column = c.column;
      return;
    }
  };

  // 8: the new-item row.
  if (!d.newItemRow.IsEmpty() && d.newItemRow.Contains(Point)) {
    HitInfo.Code = htNewItemRow;
    columnAt(d.newItemRow.Top, d.newItemRow.Height() - metrics_.newItemRowSeparator);
    return;
  }

  // 9: the indicator column, or without indicator the strip of a root's
  // indent, where rows are sized.
  const auto& rows = d.rowEntries;
  // The result is an index into the laid-out rows, not the display number of a node, and -1 below
  // the last row.
  auto rowAt = [&](int Y) -> int {
    for (size_t i = 0; i < rows.size(); ++i)
      if (InRange(Y, rows[i].top, rows[i].top + rows[i].height)) return static_cast<int>(i);
    return -1;
  };
  auto setRow = [&](int Row) {
    HitInfo.Row = Row;
    HitInfo.Node = Row >= 0 ? rows[static_cast<size_t>(Row)].node : nullptr;
  };
  {
    TRect strip = d.rowIndicator;
    // Without an indicator column this narrow strip serves row sizing alone: a point in it that
    // hits no edge goes on to the tests for panels and rows below.
    if (strip.IsEmpty()) strip = TRect(d.rows.Left, d.rows.Top, d.rows.Left + kEdge, d.rows.Bottom);
    if (strip.Contains(Point)) {
      const int row = rowAt(y);
      if (IsRowSizing()) {
        int edge = -1;
        // The upper 4 pixels of a row size the row above it. With a row from 40 to 60, y 40 to 43
        // gives the previous row and y 56 to 59 this one. The topmost row has no row above it, and
        // the last row can also be caught up to 4 pixels below its end.
        if (row > 0 && y < rows[static_cast<size_t>(row)].top + kEdge)
          edge = row - 1;
        else if (row >= 0 && y >= rows[static_cast<size_t>(row)].top +
                                      rows[static_cast<size_t>(row)].height - kEdge)
          edge = row;
        else if (row < 0 && !rows.empty() && InRange(y, d.rowsBottom, d.rowsBottom + kEdge))
          edge = static_cast<int>(rows.size()) - 1;
        if (edge >= 0) {
          HitInfo.Code = htRowEdge;
          // Row and Node name the row that will be sized, which need not be the row under the
          // pointer.
          setRow(edge);
          return;
        }
      }
      if (!d.rowIndicator.IsEmpty()) {
        HitInfo.Code = htRowIndicator;
        // Below the last row this is -1, so the indicator is reported without a node.
        setRow(row);
        return;
      }
    }
  }

  // 10 and 11: the bottom panel and the footer.
  if (!d.bottomPanel.IsEmpty() && d.bottomPanel.Contains(Point)) {
    HitInfo.Code = htBottomPanel;
    return;
  }
  if (!d.footer.IsEmpty() && d.footer.Contains(Point)) {
    HitInfo.Code = htFooter;
    columnAt(d.footer.Top, 0);
    return;
  }

  // 12: the rows.
  if (!d.rows.Contains(Point)) return;
  const int row = rowAt(y);
  // Empty space below the last row keeps htNone and no node.
  if (row < 0) return;
  setRow(row);
  const auto& entry = rows[static_cast<size_t>(row)];
  TktTreeListNode* node = entry.node;
  // cellsRight itself still belongs to the cells, unlike the half-open ranges used elsewhere here;
  // for the same reason firstRight starts one above it further down.
  HitInfo.Code = x <= d.cellsRight ? htCell : htRowRight;
  const int bottom = entry.top + entry.height - d.rowSeparatorWidth;
  if (entry.footerCount > 0 && InRange(y, bottom - entry.footersHeight, bottom)) {
    HitInfo.Code = htNodeFooter;
    // Footers are numbered from the top. With 54 pixels of footers, 18 each, a point 20 pixels
    // into them gives 20 / 18 = 1, the second one. The lower limit of 1 prevents a division by
    // zero.
    HitInfo.Footer =
        (y - (bottom - entry.footersHeight)) / std::max<int>(metrics_.nodeFooterRowHeight, 1);
    columnAt(entry.top, 0);
    return;
  }
  if (HitInfo.Code != htCell) return;
  int indent = 0, textIndent = 0;
  GetNodeIndent(node, indent, textIndent);
  // The tree part moves with horizontal scrolling unless the first band is the fixed one. Adding
  // the scroll offset turns x into a distance from the unscrolled left edge, which is what the
  // indents are measured in: x 50 scrolled by 30 gives 80.
  const int shift = GetFixedLeftBandIndex() != 0 ? leftCoord_ : 0;
  const int rel = x - d.rows.Left + shift;
  // The indent area may not reach past the first column of the first band, even if a deep node's
  // indent is wider than that column. If there is no such cell, the width of all cells is the
  // limit.
  int firstRight = d.cellsRight + 1;
  for (const auto& c : d.cells)
    if (c.firstOfFirstBand) firstRight = c.rect.Right;
  if (rel < textIndent && x < firstRight) {
    const bool button = node->HasChildren() && showButtons_;
    // The button takes the last level step before the indent. With an indent of 40 and a step of
    // 20, rel below 20 is plain indent, 20 to 39 the button, and the images start at 40. Without a
    // button everything below 40 is indent.
    const int buttonLeft = indent - metrics_.levelIndent;
    int from = indent;
    HitInfo.Code = htNone;
    if (rel < (button ? buttonLeft : indent)) {
      HitInfo.Code = htIndent;
    } else if (button && rel < indent) {
      HitInfo.Code = htButton;
    } else {
      if (GetNodeStateIndex(node) != -1) {
        if (InRange(rel, from, from + metrics_.stateImageWidth)) HitInfo.Code = htStateImage;
        // The state image comes first and pushes the normal image to the right, whether or not it
        // was hit itself. A node without a state image has its normal image directly at the
        // indent.
        from += metrics_.stateImageWidth;
      }
      if (HitInfo.Code == htNone && InRange(rel, from, from + metrics_.imageWidth) &&
          (GetNodeImageIndex(node) != -1 || GetNodeSelectedIndex(node) != -1))
        HitInfo.Code = htImage;
    }
    // Points in the tree part report no column, so a click on a button or an image does not name a
    // cell.
    return;
  }
  if (entry.previewLineCount > 0 && !entry.singleText) {
    const int previewBottom = bottom - entry.footersHeight;
    // The preview lies directly above the node footers, with 2 extra pixels. For a bottom of 100,
    // footers of 18 and two lines of 14, it runs from 82 - 2 - 28 = 52 up to 82.
    const int previewTop = previewBottom - 2 - entry.previewLineCount * metrics_.previewLineHeight;
    if (InRange(y, previewTop, previewBottom)) {
      HitInfo.Code = htPreview;
      return;
    }
  }
  columnAt(entry.top, defaultRowHeight_);
}

// Works out the whole layout for every call. Over a row's sizing edge it gives the node that would
// be sized, which may be the one above the point.
TktTreeListNode* TCustomktTreeList::GetNodeAt(int X, int Y) {
  TktTreeListHitInfo hit;
  GetHitInfo(TPoint(X, Y), hit);
  return hit.Node;
}

// --- column positions ------------------------------------------------------------------------

int TCustomktTreeList::GetColumnVisibleIndex(int AbsoluteIndex) {
  // Visible positions count header row by header row, and within a row band by band. With two
  // columns in band 0 and one in band 1 in the first header row, and one in band 0 in the second,
  // the positions are 0, 1, then 2, then 3. GetColumnAbsoluteIndex must count in the same order,
  // as the two are inverses.
  const int bands = GetVisibleBandCount();
  int rows = 0;
  for (int b = 0; b < bands; ++b) rows = std::max<int>(rows, GetHeaderRowCount(b));
  int index = 0;
  for (int r = 0; r < rows; ++r)
    for (int b = 0; b < bands; ++b)
      for (int p = 0; p < GetHeaderColCount(b, r); ++p) {
        if (GetHeaderColumn(b, r, p) == AbsoluteIndex) return index;
        ++index;
      }
  // A column that is not in the header gives 0, which a caller cannot tell from the first column.
  return 0;
}

int TCustomktTreeList::GetColumnAbsoluteIndex(int VisiblePosition) {
  if (VisiblePosition < 0) return -1;
  const int bands = GetVisibleBandCount();
  int rows = 0;
  for (int b = 0; b < bands; ++b) rows = std::max<int>(rows, GetHeaderRowCount(b));
  int index = 0;
  for (int r = 0; r < rows; ++r)
    for (int b = 0; b < bands; ++b) {
      const int count = GetHeaderColCount(b, r);
      // Whole groups are skipped by their count, so just one column is looked up. Each band is
      // asked for every header row up to the tallest band's, and a band with fewer rows must
      // report 0 columns there, or the positions after it shift.
      if (VisiblePosition < index + count) return GetHeaderColumn(b, r, VisiblePosition - index);
      index += count;
    }
  return -1;
}

int TCustomktTreeList::GetFocusedAbsoluteColumn() {
  // A lazily filled cache in which -1 means not known. SetFocusedNode, ClearVisibleNodeLists and
  // ClearFocusState reset it; code that changes the column layout or the focused position by
  // another way has to do so too.
  if (focusedColumnIndex_ < 0)
    focusedColumnIndex_ = GetColumnAbsoluteIndex(GetFocusedColumnPosition());
  return focusedColumnIndex_;
}

int TCustomktTreeList::GetVisibleColumnCount() {
  int count = 0;
  for (int c = 0; c < GetColumnCount(); ++c)
    if (IsColumnVisible(c)) ++count;
  return count;
}

}  // namespace kt

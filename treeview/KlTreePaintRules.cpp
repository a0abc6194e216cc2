/*
 * Works out colours, fills, text and focus rectangles and divider positions as plain calculations:
 * each function reads its arguments and returns a result, keeping no state and touching no canvas.
 * The results can be chained, since RowColorSet and CurRowBkColor, which KlRowColors returns, are
 * also inputs of KlCellFill. In both of these, later cases overwrite earlier ones, so the order of
 * the tests is the order of precedence, with the drop target last and strongest.
 */
#include "KlTreePaintRules.h"

#include <algorithm>

TKlRowColors KlRowColors(const TKlRowColorInput& In) {
  TKlRowColors c;
  c.Brush = In.Brush;
  c.Font = In.Font;
  c.CurRowBkColor = In.Brush;
  c.CurRowTextColor = In.TextColor;
  if (In.OwnColors) {
    c.Brush = c.CurRowBkColor = In.RowBkColor;
    c.RowColorSet = c.OwnRowColor = true;
  }
  // A selection shown across the row replaces the row's own colours and also rules out a stripe.
  // An unselected striped row with its own colour takes the stripe in CurRowBkColor but keeps
  // RowBkColor in Brush.
  if (In.Selected && In.ShowsSelection && In.RowSelect) {
    c.Brush = c.CurRowBkColor = In.Selection.Bk();
    c.Font = In.Selection.Text();
    c.CurRowTextColor = In.Selection.Active ? clHighlightText : In.Selection.HideText;
    c.RowColorSet = true;
  } else if (In.Striped) {
    // By absolute visible index, so the stripes stay put while scrolling.
    c.CurRowBkColor = In.VisibleIndex % 2 == 0 ? In.StripedEven : In.StripedOdd;
    c.RowColorSet = true;
  }
  if (In.RowSelect && In.Drop.Colours()) {
    c.Brush = c.CurRowBkColor = In.Drop.Bk();
    c.Font = c.CurRowTextColor = In.Drop.Text();
    c.RowColorSet = true;
  }
  return c;
}

TKlCellFill KlCellFill(const TKlCellFillInput& In) {
  TKlCellFill f;
  f.Fill = In.RowColorSet;
  if (In.HasStyle) {
    if (In.RowColorSet || In.InheritProps) {
      f.Brush = In.CurRowBkColor;
    } else {
      f.Brush = In.CellColor;
      if (In.MainColumn)
        f.Fill = In.UseTextBackColor;
      else if (!In.ShowsSelection)
        (In.UseTextBackColor ? f.Fill : f.Transparent) = true;
    }
  } else {
    f.Brush = In.CurRowBkColor;
  }
  if (In.ShowsSelection) {
    f.Brush = In.Selection.Bk();
    f.Fill = true;
  }
  if (In.DropColours) {
    f.Brush = In.Drop.Bk();
    f.Fill = true;
  }
  return f;
}

kl::TKlSAlignment KlDrawnAlignment(kl::TKlSAlignment Alignment, bool RightAlignedText) {
  if (!RightAlignedText || Alignment == kl::hsaCenter) return Alignment;
  return Alignment == kl::hsaLeft ? kl::hsaRight : kl::hsaLeft;
}

TRect KlColumnTextRect(const TRect& Cell, kl::TKlSAlignment Alignment, int ItemIndent, int W) {
  TRect t = Cell;
  switch (Alignment) {
    case kl::hsaLeft:
      // Right is worked out from the untouched Left, so it has to come first. With a cell from 0
      // to 100, ItemIndent 15 and W 20, the text runs from 3 to 25.
      t.Right = std::min(t.Left + ItemIndent / 3 + W, t.Right);
      t.Left += ItemIndent / 5;
      break;
    case kl::hsaCenter: {
      // A cell from 0 to 100 and W 20 give d = 23, so Left becomes 50 - 11 = 39 and Right 62.
      int d = std::min<int>(t.Right - t.Left, W + 3);
      t.Left += (t.Right - t.Left) / 2 - d / 2;
      t.Right = t.Left + std::min<int>(t.Right - t.Left, W + 3);
      break;
    }
    case kl::hsaRight:
      t.Left = std::max(t.Right - ItemIndent / 3 - W, t.Left);
      t.Right -= ItemIndent / 5;
      break;
  }
  return t;
}

TRect KlMainTextRect(int Left, int Right, int Top, int Bottom, int W, bool RightAlignedTree) {
  if (RightAlignedTree) return TRect(std::max(Left, Right - W - 2), Top, Right + 2, Bottom);
  return TRect(Left - 1, Top, std::min(Left + W + 3, Right), Bottom);
}

TRect KlFocusRect(const TKlFocusRectInput& In) {
  TRect r(0, In.RTop, 0, In.RBottom);
  if (!In.RowSelect) {
    if (In.SelectSection) {
      r.Left = In.SelectLeft;
      r.Right = In.SelectLeft + In.SelectWidth - (In.VerticalLines ? 1 : 0);
    } else {
      r.Left = In.TextLeft - In.LeftPosition - In.MainL + 1;
      r.Right = In.TextRight - In.LeftPosition - In.MainL - 1;
    }
    return r;
  }
  r.Left = In.Locked ? 0 : In.RLeft - In.LeftPosition;
  if (In.ShowColumns) {
    r.Right = In.SectionsWidth - In.LeftPosition - In.VL;
    if (In.Bar) {
      r.Right -= 1;
      if (In.Locked) r.Left += 1;
    }
  } else {
    r.Right = In.RRight;
  }
  return r;
}

std::vector<int> KlLongDividerXs(const std::vector<TKlSectionSpan>& Sections, int LeftPosition,
                                 int LockedWidth) {
  std::vector<int> xs;
  for (const TKlSectionSpan& s : Sections) {
    if (!s.Visible || s.Width <= 0) continue;
    int x = s.Locked ? s.Right : s.Right - LeftPosition;
    // With LockedWidth 80, a section ending at 100 is skipped at LeftPosition 30 (x is 70) but
    // gets its line at 89 at LeftPosition 10.
    if (!s.Locked && LockedWidth > 0 && x <= LockedWidth) continue;  // under the locked one
    xs.push_back(x - 1);
  }
  return xs;
}

TKlRedrawChoice KlRedrawChoice(bool RepaintAll, bool RepaintRows, bool VerticalLines,
                               bool ShowColumns) {
  if (RepaintAll || (RepaintRows && VerticalLines && ShowColumns)) return krcAll;
  return RepaintRows ? krcRows : krcNothing;
}

// Tree lines: the dotted line drawer, the segments of a row and the sibling
// relations they depend on.
#include <algorithm>

#include "KlTreePainters.h"

namespace {

// The first dot of a segment: the dots lie where x + y is even, whatever the
// segment's start.
int FirstDotOffset(const TKlLineSegment& S) { return (S.X1 & 1) ^ (S.Y1 & 1); }

void DrawDotsByPixel(HDC DC, const TKlLineSegment& S, COLORREF Color) {
  const int p = FirstDotOffset(S);
  if (S.X1 == S.X2) {
    for (int y = S.Y1 + p; y < S.Y2; y += 2) SetPixelV(DC, S.X1, y, Color);
  } else {
    for (int x = S.X1 + p; x < S.X2; x += 2) SetPixelV(DC, x, S.Y1, Color);
  }
}

// A cosmetic pen that sets every other pixel from the start of a line draws
// the same dots with one call per segment instead of one per dot, as long as
// the DC copies the pen and does not scale.
HPEN AlternatePenFor(HDC DC, COLORREF Color) {
  if (GetROP2(DC) != R2_COPYPEN || GetMapMode(DC) != MM_TEXT ||
      GetGraphicsMode(DC) != GM_COMPATIBLE)
    return nullptr;
  LOGBRUSH brush{BS_SOLID, Color, 0};
  return ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr);
}

}  // namespace

void DrawTreeLines(TCanvas* Canvas, const TKlLineSegment* Segments, size_t Count, bool Dotted) {
  if (!Dotted) {
    for (size_t i = 0; i < Count; ++i) {
      Canvas->MoveTo(Segments[i].X1, Segments[i].Y1);
      Canvas->LineTo(Segments[i].X2, Segments[i].Y2);
    }
    return;
  }
  const COLORREF color = static_cast<COLORREF>(ColorToRGB(Canvas->Pen()->Color()));
  HDC dc = Canvas->Handle();
  HPEN pen = AlternatePenFor(dc, color);
  if (!pen) {
    for (size_t i = 0; i < Count; ++i) DrawDotsByPixel(dc, Segments[i], color);
    return;
  }
  HGDIOBJ old = SelectObject(dc, pen);
  POINT previous{};
  GetCurrentPositionEx(dc, &previous);
  for (size_t i = 0; i < Count; ++i) {
    const TKlLineSegment& s = Segments[i];
    const int p = FirstDotOffset(s);
    // The end is left out, as by the pixel loop; a segment without a dot
    // draws nothing (a line back up or left would).
    if (s.X1 == s.X2) {
      if (s.Y1 + p >= s.Y2) continue;
      MoveToEx(dc, s.X1, s.Y1 + p, nullptr);
      LineTo(dc, s.X1, s.Y2);
    } else {
      if (s.X1 + p >= s.X2) continue;
      MoveToEx(dc, s.X1 + p, s.Y1, nullptr);
      LineTo(dc, s.X2, s.Y1);
    }
  }
  MoveToEx(dc, previous.x, previous.y, nullptr);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawTreeLine(TCanvas* Canvas, int X1, int Y1, int X2, int Y2, bool Dotted) {
  const TKlLineSegment segment{X1, Y1, X2, Y2};
  DrawTreeLines(Canvas, &segment, 1, Dotted);
}

std::vector<TKlLineSegment> KlRowLineSegments(const TKlRowRelations& Rel, const TKlLinesGeometry& G,
                                              TRect& C) {
  // Worked out from the left; a right-aligned tree mirrors the result in the
  // cell, whose left and right edges then stay where they were.
  std::vector<TKlLineSegment> segments;
  TRect c = G.C;
  const int indent = G.ItemIndent;
  const int middle = c.Top + (c.Bottom - c.Top + 1) / 2;
  auto vertical = [&](int X, int Y1, int Y2) {
    if (X < c.Right) segments.push_back({X, Y1, X, Y2});
  };
  auto horizontal = [&](int X) {
    if (X < c.Right) segments.push_back({X, middle, std::min(c.Left + indent, c.Right), middle});
  };

  if (Rel.Level > 0) {
    if (G.ShowRoot && Rel.TopHasNextShown)
      vertical(c.Left - indent + indent / 2, c.Top, c.Bottom + 1);
    for (bool continues : Rel.AncestorContinues) {
      if (continues) vertical(c.Left + indent / 2, c.Top, G.RowBottom + 1);
      c.Left += indent;
    }
    // One more column for the item and back to its parent's: the connector.
    const int x = c.Left + indent / 2;
    if (G.RightAligned || !(Rel.Suppress && !Rel.NextDraws)) vertical(x, c.Top, middle);
    if (!Rel.Suppress) horizontal(x);
    if (Rel.HasNextShown && Rel.NextDraws) vertical(x, middle, c.Bottom + 1);
  } else {
    c.Left -= indent;  // back to the root column
    const int x = c.Left + indent / 2;
    if (G.ShowRoot) {
      if (!Rel.Suppress) horizontal(x);
      if (Rel.HasPrevShown) vertical(x, c.Top, middle);
      if (Rel.HasNextShown && !Rel.Suppress) vertical(x, middle, c.Bottom + 1);
    }
  }

  const int advance = c.Left - G.C.Left;
  if (!G.RightAligned) {
    C.Left += advance;
    return segments;
  }
  const int axis = G.C.Left + G.C.Right;
  for (TKlLineSegment& s : segments) {
    if (s.X1 == s.X2) {
      s.X1 = s.X2 = axis - 1 - s.X1;
    } else {
      const int x1 = axis - s.X2;
      s.X2 = axis - s.X1;
      s.X1 = x1;
    }
  }
  C.Right -= advance;
  return segments;
}

int TKlSiblingCursor::IndexOf(TKlTreeItem* Item) {
  TKlTreeItem* parent = Item->RealParent();
  if (!parent) return -1;
  const int level = Item->GetLevel() + 1;  // the hidden root's children are level 0
  if (static_cast<int>(hints_.size()) <= level) hints_.resize(level + 1, -1);
  int& hint = hints_[level];
  const int count = parent->GetChildrenCount();
  for (int candidate : {hint + 1, hint}) {
    if (candidate >= 0 && candidate < count && parent->GetChildren(candidate) == Item)
      return hint = candidate;
  }
  return hint = parent->IndexOf(Item);
}

namespace {

struct TSiblingScan {
  bool Filtered;
  TKlSiblingCursor& Cursor;

  bool Shown(TKlTreeItem* S) const { return !(Filtered && S->Hidden()); }
  template <class P>
  bool AnyAfter(TKlTreeItem* Item, P Pred) {
    TKlTreeItem* parent = Item->RealParent();
    const int count = parent->GetChildrenCount();
    for (int j = Cursor.IndexOf(Item) + 1; j < count; ++j)
      if (Pred(parent->GetChildren(j))) return true;
    return false;
  }
  bool HasNextShown(TKlTreeItem* Item) {
    return AnyAfter(Item, [&](TKlTreeItem* S) { return Shown(S); });
  }
  bool NextDraws(TKlTreeItem* Item) {
    return AnyAfter(Item, [](TKlTreeItem* S) { return !S->SuppressLines(); });
  }
  bool HasPrevShown(TKlTreeItem* Item) {
    TKlTreeItem* parent = Item->RealParent();
    for (int j = Cursor.IndexOf(Item) - 1; j >= 0; --j)
      if (Shown(parent->GetChildren(j))) return true;
    return false;
  }
};

}  // namespace

TKlRowRelations KlRowLineRelations(TKlTreeItem* Item, bool Filtered, TKlSiblingCursor& Cursor) {
  TSiblingScan scan{Filtered, Cursor};
  TKlRowRelations r;
  r.Level = Item->GetLevel();
  r.Suppress = Item->SuppressLines();
  r.HasNextShown = scan.HasNextShown(Item);
  r.NextDraws = scan.NextDraws(Item);
  if (r.Level == 0) {
    r.HasPrevShown = scan.HasPrevShown(Item);
    return r;
  }
  r.TopHasNextShown = scan.HasNextShown(Item->GetTopParent());
  r.AncestorContinues.resize(r.Level - 1);
  TKlTreeItem* a = Item->GetParent();
  for (int level = r.Level - 1; level >= 1; --level, a = a->GetParent())
    r.AncestorContinues[level - 1] = scan.HasNextShown(a) && scan.NextDraws(a);
  return r;
}

void TKlTreePainters::DrawLines(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C) {
  const TKlRowRelations rel = KlRowLineRelations(Item, s_.FilteredVisibility, cursor_);
  const TKlLinesGeometry geometry{C, R.Bottom, s_.ItemIndent, s_.ShowRoot, s_.RightAlignedTree};
  const std::vector<TKlLineSegment> segments = KlRowLineSegments(rel, geometry, C);
  if (segments.empty()) return;
  TPen* pen = Canvas->Pen();
  const TPenStyle style = pen->Style();
  const TColor color = pen->Color();
  const bool dotted = s_.LinesStyle == psDot;
  pen->SetStyle(dotted ? psSolid : s_.LinesStyle);
  pen->SetColor(s_.LinesColor);
  DrawTreeLines(Canvas, segments.data(), segments.size(), dotted);
  pen->SetStyle(style);
  pen->SetColor(color);
}

// Dragging in the tree list: band and column headers dragged to new places
// or off the header, with their picture following the mouse on the desktop
// and the drop arrows drawn on the screen; nodes dragged through the
// framework's drag and drop, with the drag cursors, the drop target shown as
// the focused row, the automatic scrolling and the expanding of a node the
// drag rests over.
#include <algorithm>
#include <cstdlib>

#include "Forms.h"
#include "ktTreeList.h"

namespace kt {

namespace ktdrag {

constexpr TCursor kDeleteCursor = -1124;
constexpr TCursor kDragCopyCursor = -1138;
constexpr TCursor kMultiDragCopyCursor = -1139;
// Stands for "no place to point at". It is compared by exact value, so it must not go through
// ClientToScreen; CalcDropPosition converts only other anchors.
const TPoint kNoAnchor(-100, -100);

// Runs Body inside a selection bracket closed on every path (unless a
// handler freed the control).
template <class F>
void InSelection(TCustomktTreeList* Tree, F Body) {
  const TktTreeListBracket bracket(Tree, TktTreeListBracket::bkSelection);
  Body();
}

// The rows that fit entirely from the top row down (at least 1).
int FullRows(TCustomktTreeList* Tree) {
  TktTreeListDrawInfo d;
  Tree->CalcAreas(d);
  int full = 0, sum = 0;
  for (TktTreeListNode* n = Tree->TopVisibleNode(); n; n = n->GetNextVisible()) {
    // Rows may differ in height, so they are summed one by one. With 90 pixels of space and rows
    // of 20, the sums 20, 40, 60 and 80 fit and 100 does not, which gives 4.
    sum += Tree->CalcRowHeight(n, Tree->DefaultRowHeight(), false);
    if (sum > d.rows.Height()) break;
    ++full;
  }
  // Even a first row taller than the space counts as one, so DragOver's "top number + rows - 1"
  // does not fall below the top row.
  return std::max<int>(full, 1);
}

// The hits for which DragOver moves the focus and scrolls the rows. Other hits, such as headers or
// empty space, leave the focused node as it is.
bool IsNodeDropArea(TktTreeListHitCode Code) {
  switch (Code) {
    case htButton:
    case htImage:
    case htStateImage:
    case htIndent:
    case htCell:
    case htRowRight:
    case htNodeFooter:
    case htPreview:
      return true;
    default:
      return false;
  }
}

// A picture of a header: its face, raised edge and caption.
TBitmap* HeaderPicture(int Width, int Height, TColor Color, TFont* Font, const AnsiString& Text) {
  // The caller owns the returned bitmap; BeginHeaderDrag puts it into an owned pointer at once.
  TBitmap* bitmap = Create<TBitmap>();
  bitmap->SetWidth(std::max<int>(Width, 1));
  bitmap->SetHeight(std::max<int>(Height, 1));
  TCanvas* canvas = bitmap->Canvas();
  canvas->Brush()->SetColor(Color);
  canvas->FillRect(TRect(0, 0, bitmap->Width(), bitmap->Height()));
  RECT r{0, 0, bitmap->Width(), bitmap->Height()};
  DrawEdge(canvas->Handle(), &r, BDR_RAISEDINNER | BDR_RAISEDOUTER, BF_RECT);
  canvas->Font()->Assign(Font);
  SetBkMode(canvas->Handle(), TRANSPARENT);
  RECT text{4, 2, bitmap->Width() - 4, bitmap->Height() - 2};
  // DT_NOPREFIX shows an ampersand in the caption as it is, and a caption too long for the header
  // ends in dots.
  DrawTextA(canvas->Handle(), Text.c_str(), static_cast<int>(Text.size()), &text,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  return bitmap;
}

}  // namespace ktdrag

// --- header dragging -----------------------------------------------------------------------------

void TCustomktTreeList::StartHeaderDrag(bool IsBand, int Header) {
  // Header is a visible position for a band but already the column's own index for a column.
  // dragBand_ therefore keeps the absolute index, while pressedBand_ is compared with visible
  // positions elsewhere.
  if (IsBand) {
    dragBand_ = GetBandAbsoluteIndex(Header);
    StartBandDragging(Header);
  } else {
    dragColumn_ = Header;
    StartHeaderDragging(Header);
  }
}

namespace ktdrag {

// The common start of a band or column drag.
void BeginHeaderDrag(TCustomktTreeList* Tree, bool IsBand, int Header, TRect& ArrowsRect,
                     TOwnedPtr<TDragImageList>& Images, TPoint& Anchor, bool& Shown) {
  if (Application) Application->CancelHint();
  const TktTreeListMetrics& m = Tree->Metrics();
  // The arrows are 11 pixels wide and reach 9 pixels above and 9 below the header, hence the 18. A
  // header row of 20 gives a height of 38, and CalcDropPosition puts the anchor 9 above the header
  // to match.
  ArrowsRect = TRect(0, 0, 11, (IsBand ? m.bandPanelHeight : m.headerRowHeight) + 18);
  // The bitmap that keeps the screen under the arrows belongs to the class, not to one tree, so it
  // is only made larger here. Without it DrawDropArrows draws nothing.
  if (TBitmap* saved = TCustomktTreeList::ArrowsBackground()) {
    if (saved->Width() < ArrowsRect.Width()) saved->SetWidth(ArrowsRect.Width());
    if (saved->Height() < ArrowsRect.Height()) saved->SetHeight(ArrowsRect.Height());
  }
  // The picture of the header, as wide as it shows (at most the screen).
  TktTreeListDrawInfo d;
  Tree->CalcDrawInfo(d);
  int width = 0, height = 0;
  AnsiString caption;
  TColor color = IsBand ? Tree->BandColor() : Tree->HeaderColor();
  TFont* font = IsBand ? Tree->BandFont() : Tree->HeaderFont();
  if (IsBand) {
    for (const auto& b : d.bands)
      if (b.position == Header) width = b.header.Width();
    height = d.bandPanel.Height();
    caption = Tree->GetVisibleBandCaption(Header);
  } else {
    for (const auto& c : d.cells)
      if (c.column == Header) {
        width = c.rect.Width();
        height = c.rect.Height();
      }
    // A column without a cell in the header, such as one that is hidden now, gets the height of
    // one header row; its width of 0 is raised to 1 below.
    if (height == 0) height = m.headerRowHeight;
    caption = Tree->GetColumnHeaderCaption(Header);
  }
  width = std::min<int>(std::max<int>(width, 1), GetSystemMetrics(SM_CXSCREEN));
  TOwnedPtr<TBitmap> picture(ktdrag::HeaderPicture(width, height, color, font, caption));
  Images = MakeOwned<TDragImageList>(nullptr);
  Images->SetSize(picture->Width(), picture->Height());
  Images->Add(picture.get(), nullptr);
  // The hot spot is the middle of the picture, so the header hangs centred on the pointer.
  Images->SetDragImage(0, picture->Width() / 2, picture->Height() / 2);
  // The anchor and the flag start clean, or the first move would copy an old saved background back
  // onto the screen.
  Anchor = ktdrag::kNoAnchor;
  Shown = false;
  POINT p;
  GetCursorPos(&p);
  // The drag runs on the desktop window, so its positions are screen coordinates and the picture
  // can leave the control.
  Images->BeginDrag(GetDesktopWindow(), p.x, p.y);
}

}  // namespace ktdrag

// Band is a visible position. The state is set last, once the picture exists; from then on
// CalcDropPosition also moves the arrows.
void TCustomktTreeList::StartBandDragging(int Band) {
  ktdrag::BeginHeaderDrag(this, true, Band, arrowsRect_, dragImages_, arrowAnchor_, arrowsShown_);
  dropPos_ = -1;
  SetMouseState(tsBandDragging);
}

void TCustomktTreeList::StartHeaderDragging(int Column) {
  ktdrag::BeginHeaderDrag(this, false, Column, arrowsRect_, dragImages_, arrowAnchor_,
                          arrowsShown_);
  dropPos_ = -1;
  SetMouseState(tsColumnDragging);
}

TCursor TCustomktTreeList::GetHeaderDragCursor() {
  // Over the customize box: a drag cursor, unless the header may not go there.
  if (state_ == tsColumnDragging) {
    // The same two rules are checked again in EndHeaderDragging, so the cursor shown here agrees
    // with what the drop will do.
    if (dragColumn_ >= 0 && GetColumnDisableCustomizing(dragColumn_)) return ktdrag::kDeleteCursor;
    if (IsColumnVisible(dragColumn_) && GetVisibleColumnCount() <= 1) return ktdrag::kDeleteCursor;
    return crDrag;
  }
  return GetVisibleBandCount() == 0 ? ktdrag::kDeleteCursor : crDrag;
}

// Follows one mouse move of a header drag: finds the drop place, which also moves the arrows, asks
// the handler, then updates picture, cursor and scrolling. X and Y are client coordinates.
void TCustomktTreeList::HeaderDragMove(int X, int Y) {
  const TktTreeListBracket alive(this);
  const bool isBand = state_ == tsBandDragging;
  // The timer is stopped on each move and started again below only near a side, so moving away
  // from the side ends the scrolling.
  KillSharedTimer(stHeaderScroll);
  const TPoint p(X, Y);
  int pos = -1;
  if (isBand)
    CalcDropPosition(p, pos, dragBand_, pressedBand_, true);
  else
    CalcDropPosition(p, pos, dragColumn_, dragColumn_, false);
  if (!alive) return;
  dropPos_ = pos;
  TktTreeListDrawInfo d;
  CalcAreas(d);
  const TRect& panel = isBand ? d.bandPanel : d.headerPanel;
  const bool inside =
      Y >= panel.Top && Y < panel.Bottom && X >= d.client.Left && X < d.client.Right;
  // The position alone gives the first answer, and the handler may turn it either way: if it
  // accepts a place outside the panel, the normal cursor shows there too.
  TCursor cursor = inside ? ownCursor_ : ktdrag::kDeleteCursor;
  bool accept = cursor != ktdrag::kDeleteCursor;
  if (isBand)
    DoDragOverBand(p, dragBand_, accept);
  else
    DoDragOverHeader(p, dragColumn_, accept);
  if (!alive) return;
  const TCursor shown = accept ? ownCursor_ : ktdrag::kDeleteCursor;
  if (TDragImageList* images = dragImages_.get()) {
    // The hot spot is set only when the cursor changes. For a picture 100 wide it goes from 50 to
    // 66 for the delete cursor, which moves the picture 16 pixels to the left of the pointer.
    if (images->DragCursor() != shown) {
      images->SetDragCursor(shown);
      // The delete cursor needs room beside the picture.
      const int shift = shown == ktdrag::kDeleteCursor ? 16 : 0;
      images->SetDragImage(0, images->Width() / 2 + shift, images->Height() / 2);
    }
    const TPoint screen = ClientToScreen(p);
    images->DragMove(screen.X, screen.Y);
  }
  if (Screen) ::SetCursor(Screen->Cursors(shown));
  // Near the sides of the scrolling part the header scrolls.
  const TRect scroll = GetScrollingRect();
  // The strips are 12 pixels wide. With a scrolling part from 0 to 200, X from 0 to 11 scrolls
  // left and 189 to 200 scrolls right; DragScrollTick does the steps.
  if (X >= scroll.Left && X < scroll.Left + 12) {
    horzScrollDirection_ = -1;
    StartSharedTimer(stHeaderScroll, 100);
  } else if (X > scroll.Right - 12 && X <= scroll.Right) {
    horzScrollDirection_ = 1;
    StartSharedTimer(stHeaderScroll, 100);
  }
}

// Anchor is in screen coordinates. An unchanged anchor returns at once, so the arrows are not
// redrawn on each mouse move.
void TCustomktTreeList::MoveDropArrows(const TPoint& Anchor) {
  if (Anchor == arrowAnchor_) return;
  // The old arrows must go before arrowAnchor_ changes, because DrawDropArrows restores the
  // background at the place that field holds.
  if (arrowsShown_) DrawDropArrows(false);
  arrowAnchor_ = Anchor;
  if (Anchor != ktdrag::kNoAnchor) DrawDropArrows(true);
}

// Draws straight on the screen: the pixels under the arrows are kept in the shared bitmap and
// copied back to erase them. arrowsShown_ tells whether that bitmap holds pixels still to be
// restored.
void TCustomktTreeList::DrawDropArrows(bool Show) {
  TBitmap* saved = ArrowsBackground();
  if (!saved) return;
  // Only hiding what is not shown ends here. Showing arrows that are already shown goes on: they
  // are erased, saved and drawn again.
  if (Show == arrowsShown_ && !Show) return;
  const int x = arrowAnchor_.X, y = arrowAnchor_.Y;
  const int w = arrowsRect_.Width(), h = arrowsRect_.Height();
  if (w <= 0 || h <= 0) return;
  if (saved->Width() < w) saved->SetWidth(w);
  if (saved->Height() < h) saved->SetHeight(h);
  // The drag picture would be saved with the screen where they overlap.
  TDragImageList* images = dragImages_.get();
  bool hidden = false;
  if (images && images->Dragging()) {
    POINT cursor;
    GetCursorPos(&cursor);
    // The hot spot is the pointer's offset inside the picture, so taking it from the cursor
    // position gives the picture's corner on the screen.
    const TPoint hot = images->GetHotSpot();
    const TRect picture(cursor.x - hot.X, cursor.y - hot.Y, cursor.x - hot.X + images->Width(),
                        cursor.y - hot.Y + images->Height());
    const TRect arrows(x, y, x + w, y + h);
    if (picture.Left < arrows.Right && arrows.Left < picture.Right && picture.Top < arrows.Bottom &&
        arrows.Top < picture.Bottom) {
      images->HideDragImage();
      hidden = true;
    }
  }
  HDC dc = GetScreenDC();
  if (dc) {
    // Restoring comes before saving, or the old arrows would be saved as part of the background
    // and stay on the screen.
    if (arrowsShown_) {
      BitBlt(dc, x, y, w, h, saved->Canvas()->Handle(), 0, 0, SRCCOPY);
      arrowsShown_ = false;
    }
    if (Show) {
      BitBlt(saved->Canvas()->Handle(), 0, 0, w, h, dc, x, y, SRCCOPY);
      const int b = y + h;
      // The tips meet the header's edges from outside. For a header at top 30 with height 20, y is
      // 21 and b is 59: the upper tip lies at 29 and the lower one at 50, while the header covers
      // 30 to 49.
      const POINT down[7] = {{x + 5, y + 8}, {x, y + 3},     {x + 3, y + 3}, {x + 3, y},
                             {x + 7, y},     {x + 7, y + 3}, {x + 10, y + 3}};
      const POINT up[7] = {{x + 5, b - 9}, {x + 10, b - 4}, {x + 7, b - 4}, {x + 7, b - 1},
                           {x + 3, b - 1}, {x + 3, b - 4},  {x, b - 4}};
      HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(ArrowsColor())));
      HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      Polygon(dc, down, 7);
      Polygon(dc, up, 7);
      // The old pen and brush go back into the device context first, since GDI objects must not be
      // deleted while selected.
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(pen);
      DeleteObject(brush);
      arrowsShown_ = true;
    }
    ReleaseScreenDC(dc);
  }
  // The flag is set only when there are images, so the pointer is not null here.
  if (hidden) images->ShowDragImage();
}

// Finds where a header dropped at Point (client coordinates) would go. Pos is -1 away from any
// place, -2 where the drop would change nothing or is not allowed, and otherwise the band's new
// position or the column's target band. For columns the full place is left in dropTarget_. The
// callers that end a drag hide the header on -1 but not on -2.
bool TCustomktTreeList::CalcDropPosition(const TPoint& Point, int& Pos, int DraggedHeader,
                                         int OriginalHeader, bool IsBand) {
  Pos = -1;
  dropTarget_ = TDropTarget();
  TktTreeListDrawInfo d;
  CalcDrawInfo(d);
  TPoint anchor = ktdrag::kNoAnchor;
  // Each path leaves through here, so a refused place also takes the arrows away, as the anchor is
  // then still kNoAnchor.
  auto finish = [&](bool Real) {
    if (anchor != ktdrag::kNoAnchor) anchor = ClientToScreen(anchor);
    // The arrows move only while a header drag is on. The End methods set the state to tsNone
    // first, so their last call works out the place without drawing.
    if (state_ == tsBandDragging || state_ == tsColumnDragging) MoveDropArrows(anchor);
    return Real;
  };
  if (IsBand) {
    const TRect& panel = d.bandPanel;
    if (panel.IsEmpty() || Point.Y < panel.Top || Point.Y >= panel.Bottom) return finish(false);
    const int count = GetVisibleBandCount();
    auto anchorAt = [&](int EdgeX) {
      // Taking 5 from the edge centres the 11 pixel arrows on it, and the clamp keeps them at the
      // panel when the edge is scrolled out of sight.
      const int x = std::clamp<int>(EdgeX - 5, panel.Left - 5, panel.Right);
      anchor = TPoint(x, panel.Top - 9);
    };
    if (count == 0 || d.bands.empty()) {
      Pos = 0;
      anchorAt(panel.Left);
      return finish(true);
    }
    // The slot between bands the drop goes to, in visible positions.
    int slot = -1;
    for (const auto& b : d.bands) {
      if (Point.X < b.header.Left || Point.X >= b.header.Right) continue;
      if (b.position == OriginalHeader) {
        Pos = -2;
        return finish(false);
      }
      // The left half means before the band, the right half after it. For band 2 from 100 to 200,
      // X = 140 gives slot 2 and X = 160 gives slot 3.
      slot = Point.X < (b.header.Left + b.header.Right) / 2 ? b.position : b.position + 1;
    }
    const auto& last = d.bands.back();
    // Right of the last band means the end; any other point outside the bands falls back to slot
    // 0.
    if (slot < 0 && Point.X >= last.header.Right) slot = last.position + 1;
    if (slot < 0) slot = 0;
    const int fixedLeft = GetFixedLeftBandIndex();
    const int fixedRight = GetFixedRightBandIndex();
    // Slots on both sides of the band's own place would leave it where it is. A slot up to the
    // fixed left band's position would put the band before it, and one past the fixed right band's
    // position would put it after; both are refused.
    const bool noMove =
        (OriginalHeader >= 0 && (slot == OriginalHeader || slot == OriginalHeader + 1)) ||
        (fixedLeft >= 0 && slot <= GetBandVisibleIndex(fixedLeft)) ||
        (fixedRight >= 0 && slot > GetBandVisibleIndex(fixedRight));
    if (noMove) {
      Pos = -2;
      return finish(false);
    }
    // The index the band gets once taken out of its place.
    Pos = OriginalHeader >= 0 && slot > OriginalHeader ? slot - 1 : slot;
    int edge = panel.Left;
    // The arrows point at the left edge of the band now in the slot, or at the right edge of the
    // last band when the slot is the end.
    for (const auto& b : d.bands) {
      if (b.position == slot) edge = b.header.Left;
      if (b.position == slot - 1 && slot == last.position + 1) edge = b.header.Right;
    }
    anchorAt(edge);
    return finish(true);
  }

  // Columns.
  const TRect& panel = d.headerPanel;
  if (panel.IsEmpty() || Point.Y < panel.Top || Point.Y >= panel.Bottom) return finish(false);
  // These stay -1 for a column without a cell in the header, and then no target counts as its own
  // place.
  int fromBand = -1, fromRow = -1, fromPos = -1;
  for (const auto& c : d.cells)
    if (c.column == DraggedHeader) {
      fromBand = c.band;
      fromRow = c.row;
      fromPos = c.position;
    }
  (void)OriginalHeader;
  // Checks a candidate place and, if allowed, stores it in dropTarget_ and sets the anchor. At is
  // the point of the header's edge the arrows belong to, in client coordinates.
  auto target = [&](int Band, int Row, int Position, bool NewRow, const TPoint& At) {
    // A band keeping its own columns lets none go and none come.
    const int sourceBand = fromBand >= 0 ? fromBand : GetColumnBandIndex(DraggedHeader);
    // The rule matters only between two different bands; moving inside one band is free of it.
    if (sourceBand != Band && ((sourceBand >= 0 && GetVisibleBandOnlyOwnColumns(sourceBand)) ||
                               GetVisibleBandOnlyOwnColumns(Band))) {
      Pos = -2;
      return finish(false);
    }
    // Dropping just before or just after itself in the same row changes nothing. A new row is a
    // real change even under the column's own header.
    if (!NewRow && Band == fromBand && Row == fromRow &&
        (Position == fromPos || Position == fromPos + 1)) {
      Pos = -2;
      return finish(false);
    }
    // As with bands, the position counts without the dragged column: from 1 to 3 in the same row
    // becomes 2.
    if (!NewRow && Band == fromBand && Row == fromRow && Position > fromPos) --Position;
    dropTarget_.Band = Band;
    dropTarget_.Row = Row;
    dropTarget_.Position = Position;
    dropTarget_.NewRow = NewRow;
    Pos = Band;
    anchor = TPoint(std::clamp<int>(At.X - 5, panel.Left - 5, panel.Right), At.Y - 9);
    return finish(true);
  };
  // Over a header: before or after it.
  for (const auto& c : d.cells) {
    if (!c.rect.Contains(Point)) continue;
    if (c.column == DraggedHeader) {
      Pos = -2;
      return finish(false);
    }
    const bool before = Point.X < (c.rect.Left + c.rect.Right) / 2;
    return target(c.band, c.row, before ? c.position : c.position + 1, false,
                  TPoint(before ? c.rect.Left : c.rect.Right, c.rect.Top));
  }
  // Below a header's row: a new row under it.
  const TktTreeListDrawInfo::Cell* above = nullptr;
  for (const auto& c : d.cells)
    if (Point.X >= c.rect.Left && Point.X < c.rect.Right && c.rect.Bottom <= Point.Y &&
        (!above || c.rect.Bottom > above->rect.Bottom))
      above = &c;
  if (above)
    return target(above->band, above->row + 1, above->position, true,
                  TPoint(above->rect.Left, above->rect.Bottom));
  // Over a band without a header there: its row 0.
  for (const auto& b : d.bands) {
    if (Point.X < b.header.Left || Point.X >= b.header.Right) continue;
    return target(b.position, 0, 0, false, TPoint(b.header.Left, panel.Top));
  }
  // Right of the last band: after the header at its right edge.
  if (!d.cells.empty()) {
    // Of the cells that end a row at the pointer's height, the rightmost one is taken; the column
    // goes behind it.
    const TktTreeListDrawInfo::Cell* edge = nullptr;
    for (const auto& c : d.cells)
      if (c.lastInRow && Point.Y >= c.rect.Top && Point.Y < c.rect.Bottom &&
          (!edge || c.rect.Right > edge->rect.Right))
        edge = &c;
    if (edge && Point.X >= edge->rect.Right) {
      // The dragged column is already the last one there.
      if (edge->column == DraggedHeader) {
        Pos = -2;
        return finish(false);
      }
      return target(edge->band, edge->row, edge->position + 1, false,
                    TPoint(edge->rect.Right, edge->rect.Top));
    }
  }
  // Nothing matched: Pos is still -1 and the arrows go.
  return finish(false);
}

namespace ktdrag {

// The end shared by bands and columns: the picture and the arrows go.
void FinishHeaderDrag(TCustomktTreeList* Tree, TOwnedPtr<TDragImageList>& Images) {
  Tree->KillSharedTimer(TCustomktTreeList::stHeaderScroll);
  if (Images) {
    // The picture ends before the arrows are erased, so DrawDropArrows has no picture to hide and
    // show again.
    Images->EndDrag();
    Images.reset();
  }
  // This needs the old arrowAnchor_, so the callers reset that field only after this call.
  if (Tree->ArrowsShown()) Tree->DrawDropArrows(false);
}

// Asks for the pointer's present position, for code that runs from a timer or at the end of a drag
// and has no mouse coordinates of its own.
TPoint CursorInClient(TCustomktTreeList* Tree) {
  POINT p;
  GetCursorPos(&p);
  return Tree->ScreenToClient(TPoint(p.x, p.y));
}

}  // namespace ktdrag

void TCustomktTreeList::EndBandDragging(bool Accepted) {
  const TktTreeListBracket alive(this);
  // The state goes first: with tsNone the CalcDropPosition call below leaves the arrows alone.
  SetMouseState(tsNone);
  ktdrag::FinishHeaderDrag(this, dragImages_);
  arrowAnchor_ = ktdrag::kNoAnchor;
  // The drag's values are copied and the fields cleared before the handler runs, so it finds the
  // tree with no drag left over.
  const int band = dragBand_;
  const int from = pressedBand_;
  dragBand_ = -1;
  pressedBand_ = -1;
  pressedInside_ = false;
  InvalidateBandPanel();
  if (!Accepted || band < 0) return;
  int pos = -1;
  // The place is worked out afresh from the pointer, not taken from dropPos_ of the last move.
  CalcDropPosition(ktdrag::CursorInClient(this), pos, band, from, true);
  bool accept = true;
  DoDragEndBand(band, pos, accept);
  if (!alive || !accept) return;
  // A negative from means the band was not visible when the drag began, so it is shown at the
  // place and not moved.
  if (from < 0) {
    if (customizeForm_ && pos >= 0) ShowBand(band, pos);
  } else if (pos >= 0 && pos != from) {
    MoveBand(from, pos);
    if (alive) MakeBandVisible(pos);
  } else if ((customizeForm_ || IsExtCustomizing()) && pos == -1) {
    if (!GetBandDisableCustomizing(band)) HideBand(band);
  }
}

void TCustomktTreeList::EndHeaderDragging(bool Accepted) {
  const TktTreeListBracket alive(this);
  SetMouseState(tsNone);
  ktdrag::FinishHeaderDrag(this, dragImages_);
  arrowAnchor_ = ktdrag::kNoAnchor;
  const int column = dragColumn_;
  dragColumn_ = -1;
  pressedColumn_ = -1;
  pressedInside_ = false;
  InvalidateHeaderPanel();
  if (!Accepted || column < 0) return;
  int pos = -1;
  CalcDropPosition(ktdrag::CursorInClient(this), pos, column, column, false);
  // Copied before the handler runs, since dropTarget_ is a field that another CalcDropPosition
  // call would overwrite.
  const TDropTarget t = dropTarget_;
  bool accept = true;
  DoDragEndHeader(column, accept);
  if (!alive || !accept) return;
  // A hidden column can only be shown, and that needs the customize form open; a visible one is
  // moved or hidden.
  if (!IsColumnVisible(column)) {
    if (customizeForm_ && pos >= 0) ShowColumnHeader(column, t.Band, t.Row, t.Position);
  } else if (pos >= 0) {
    MoveColumn(column, t.Band, t.Row, t.Position);
    if (alive) MakeColumnVisible(column);
  } else if ((customizeForm_ || IsExtCustomizing()) && pos == -1) {
    // The last visible column always stays.
    if (!GetColumnDisableCustomizing(column) && GetVisibleColumnCount() > 1) HideColumn(column);
  }
}

// --- node dragging -------------------------------------------------------------------------------

void TCustomktTreeList::CreateNodeDragImage() {
  // The flag stays false until the picture is complete, so GetDragImages returns null after any
  // early exit.
  dragImageMade_ = false;
  nodeDragImages_.reset();
  TktTreeListNode* node = dragNode_ ? dragNode_ : focusedNode_;
  if (!node) return;
  const int column = GetFocusedAbsoluteColumn();
  const TktTreeListBracket alive(this);
  const AnsiString text = GetNodeDragText(node, column);
  if (!alive) return;
  // The 8 extra pixels are the margins of 4 on each side of the text. Empty text still gives a
  // picture 16 wide.
  const int width = std::max<int>(MeasureTextWidth(Font(), text) + 8, 16);
  const int height = std::max<int>(metrics_.rowHeight, 16);
  TOwnedPtr<TBitmap> picture = MakeOwned<TBitmap>();
  picture->SetWidth(width);
  picture->SetHeight(height);
  TCanvas* canvas = picture->Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(TRect(0, 0, width, height));
  canvas->Font()->Assign(Font());
  SetBkMode(canvas->Handle(), TRANSPARENT);
  RECT r{4, 0, width - 4, height};
  DrawTextA(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &r,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  nodeDragImages_ = MakeOwned<TDragImageList>(nullptr);
  nodeDragImages_->SetSize(width, height);
  nodeDragImages_->Add(picture.get(), nullptr);
  // A negative hot spot puts the picture 8 pixels right of and below the pointer, so it does not
  // cover the spot pointed at.
  nodeDragImages_->SetDragImage(0, -8, -8);
  dragImageMade_ = true;
}

TDragImageList* TCustomktTreeList::GetDragImages() {
  return dragImageMade_ ? nodeDragImages_.get() : nullptr;
}

// Closes the editor, lets the base class start the drag, then settles on a node and makes its
// picture. Handlers may free the control on the way, hence the check after each step.
void TCustomktTreeList::DoStartDrag(TDragObject*& DragObject) {
  const TktTreeListBracket alive(this);
  CloseEditor();
  if (!alive) return;
  KillEditorShowTimer();
  TCustomktContainer::DoStartDrag(DragObject);
  if (!alive) return;
  // If no node was set before, the one under the pointer is dragged. Without any node the state
  // does not become tsNodeDragging.
  if (!dragNode_) {
    const TPoint p = ktdrag::CursorInClient(this);
    dragNode_ = GetNodeAt(p.X, p.Y);
  }
  if (dragNode_) {
    DoBeginDragNode(dragNode_);
    if (!alive) return;
    CreateNodeDragImage();
    if (!alive) return;
    SetMouseState(tsNodeDragging);
  }
  SetDragTarget(nullptr);
}

void TCustomktTreeList::DoEndDrag(TObject* Target, int X, int Y) {
  const TktTreeListBracket alive(this);
  // The base class goes first, while dragNode_ and the drag state still hold; all of it is cleared
  // afterwards.
  TCustomktContainer::DoEndDrag(Target, X, Y);
  if (!alive) return;
  dragNode_ = nullptr;
  SetDragTarget(nullptr);
  KillSharedTimer(stHeaderScroll);
  KillSharedTimer(stNodeScroll);
  if (HandleAllocated()) KillWndTimer(ktTimerExpandNode);
  if (state_ == tsNodeDragging) SetMouseState(tsNone);
  dragImageMade_ = false;
  nodeDragImages_.reset();
}

void TCustomktTreeList::CMDrag(TCMDrag& Message) {
  const TktTreeListBracket alive(this);
  // The cursor of the drag: one node or many, moved or copied.
  const bool many = GetSelectedCount() >= 2;
  bool copy = false;
  if (IsAutoDragDropCopy()) {
    // A replacement for the key state function can be set; without one the system's is used. A
    // negative result means the key is down now.
    TktAsyncKeyStateFunction keyState = AsyncKeyStateFunction();
    if (!keyState) keyState = GetAsyncKeyState;
    copy = keyState(VK_CONTROL) < 0;
  }
  SetDragCursor(copy ? (many ? ktdrag::kMultiDragCopyCursor : ktdrag::kDragCopyCursor)
                     : (many ? crMultiDrag : crDrag));
  TCustomktContainer::CMDrag(Message);
  if (!alive) return;
  // The tree's own drags are known by their state. Only drags from elsewhere are kept in
  // externalDrag_, from entering until leaving, drop or cancel.
  if (state_ == tsNodeDragging || Dragging()) return;
  TDragRec* rec = Message.DragRec();
  switch (Message.DragMessage()) {
    case dmDragEnter:
      if (OnDragOver && rec) SetDragTarget(rec->Source);
      break;
    case dmDragLeave:
    case dmDragDrop:
    case dmDragCancel:
      SetDragTarget(nullptr);
      break;
    default:
      break;
  }
}

// Keeps the outside drag now over the tree. Clearing it also stops the scrolling and expanding,
// and either change repaints the focused row, which shows the drop target.
void TCustomktTreeList::SetDragTarget(TDragObject* Value) {
  if (externalDrag_ == Value) return;
  TDragObject* old = externalDrag_;
  externalDrag_ = Value;
  if (!Value) {
    dragExpandNode_ = nullptr;
    KillSharedTimer(stHeaderScroll);
    KillSharedTimer(stNodeScroll);
    if (HandleAllocated()) KillWndTimer(ktTimerExpandNode);
  }
  if (!focusedNode_ || !HandleAllocated()) return;
  if (!Value && old) {
    // The old drag's picture stays out of the repainted row.
    old->HideDragImage();
    InvalidateNode(focusedNode_, false);
    // The row is painted at once, while the picture is hidden; left to a later paint, it would be
    // drawn after the picture is back.
    UpdateWindow(WindowHandle());
    old->ShowDragImage();
  } else {
    InvalidateNode(focusedNode_, false);
  }
}

void TCustomktTreeList::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  const TktTreeListBracket alive(this);
  TCustomktContainer::DragOver(Source, X, Y, State, Accept);
  if (!alive) return;
  if (!(Dragging() || state_ == tsNodeDragging || externalDrag_)) return;
  // 1.
  KillSharedTimer(stHeaderScroll);
  KillSharedTimer(stNodeScroll);
  TktTreeListHitInfo hit;
  GetHitInfo(TPoint(X, Y), hit);
  // 2. Resting on a button expands its node.
  if (IsDragExpand() && hit.Code == htButton && hit.Node) {
    // Each call over the button starts the wait anew, so it counts from the last one.
    // DragExpandTick checks the pointer again before it acts.
    dragExpandNode_ = hit.Node;
    dragExpandWait_ = WaitForExpandNodeTime();
    if (HandleAllocated()) {
      KillWndTimer(ktTimerExpandNode);
      SetWndTimer(ktTimerExpandNode, dragExpandWait_);
    }
  }
  // 3. Scrolling near the edges, and the node under the pointer focused as
  // the drop target.
  if (!IsDragScroll()) return;
  const TRect scroll = GetScrollingRect();
  if (X >= scroll.Left && X < scroll.Left + 12) {
    horzScrollDirection_ = -1;
    StartSharedTimer(stHeaderScroll, 100);
  } else if (X > scroll.Right - 12 && X <= scroll.Right) {
    horzScrollDirection_ = 1;
    StartSharedTimer(stHeaderScroll, 100);
  }
  if (!ktdrag::IsNodeDropArea(hit.Code) || !hit.Node) return;
  int position = GetFocusedColumnPosition();
  // With whole rows selected the focused column stays; otherwise it follows the pointer.
  if (hit.Column >= 0 && !IsRowSelect()) position = GetColumnVisibleIndex(hit.Column);
  if (hit.Node != focusedNode_ || position != GetFocusedColumnPosition()) {
    SetFocusedNode(hit.Node, position, true);
    if (!alive) return;
  }
  TktTreeListNode* node = hit.Node;
  // Resting on the top row scrolls up, unless nothing comes before it.
  if (node == topVisibleNode_ && !IsFirstNode(node)) {
    vertScrollDirection_ = -1;
    StartSharedTimer(stNodeScroll, 100);
  } else if (GetNodeNumber(node) >= GetTopVisibleNumber() + ktdrag::FullRows(this) - 1 &&
             !IsLastNode(node)) {
    vertScrollDirection_ = 1;
    StartSharedTimer(stNodeScroll, 100);
  }
}

// One timer step, sideways for headers and nodes or up and down for nodes. It stops its own timer
// when the drag is over or the end is reached.
void TCustomktTreeList::DragScrollTick(bool Vertical) {
  const TktTreeListBracket alive(this);
  const bool dragging = state_ == tsNodeDragging || Dragging() || externalDrag_ != nullptr;
  if (!Vertical) {
    const bool headers = state_ == tsColumnDragging || state_ == tsBandDragging;
    const int before = LeftCoord();
    if (headers || dragging) SetLeftCoord(before + 32 * horzScrollDirection_);
    if (!alive) return;
    // An unchanged left coordinate after the step means the end of the scrolling range.
    if ((!headers && !dragging) || LeftCoord() == before) {
      KillSharedTimer(stHeaderScroll);
      return;
    }
    if (HandleAllocated()) UpdateWindow(WindowHandle());
    return;
  }
  if (!dragging) {
    KillSharedTimer(stNodeScroll);
    return;
  }
  // Only while the pointer is over the control.
  POINT p;
  GetCursorPos(&p);
  // Outside the control the step is only skipped; the timer runs on, so scrolling resumes when the
  // pointer comes back.
  if (!HandleAllocated() || WindowFromPoint(p) != WindowHandle()) return;
  TktTreeListNode* node = focusedNode_;
  if (!node) return;
  // The step goes from the focused node, which DragOver keeps under the pointer, to its visible
  // neighbour.
  TktTreeListNode* next =
      vertScrollDirection_ < 0 ? node->GetPriorVisible() : node->GetNextVisible();
  if (!next) {
    KillSharedTimer(stNodeScroll);
    return;
  }
  next->SetFocused(true);
}

void TCustomktTreeList::DragExpandTick() {
  // The timer is stopped first, so it fires once for each wait.
  if (HandleAllocated()) KillWndTimer(ktTimerExpandNode);
  TktTreeListNode* node = dragExpandNode_;
  if (!node) return;
  const TPoint p = ktdrag::CursorInClient(this);
  TktTreeListHitInfo hit;
  GetHitInfo(p, hit);
  // The pointer must still be on the button of the same node; having moved off or scrolled away
  // cancels the expanding.
  if (hit.Code != htButton || hit.Node != node) return;
  if (IsDragCollapse()) {
    node->SetExpanded(!node->Expanded());
    // The next toggle waits twice as long.
    dragExpandWait_ = WaitForExpandNodeTime() * 2;
    // Toggling may end the drag or change the node, so the timer starts again only if this node is
    // still the one waiting.
    if (HandleAllocated() && dragExpandNode_ == node)
      SetWndTimer(ktTimerExpandNode, dragExpandWait_);
  } else {
    node->SetExpanded(true);
  }
}

}  // namespace kt

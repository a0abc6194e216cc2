// The view's paint pass and row painter: the off-screen buffer, the
// background, the row loop with its bar edges and divider lines, and every
// cell of a row. The colour and placement rules come from KlTreePaintRules.
#include <algorithm>

#include "KlTreeControl.h"
#include "KlTreePainters.h"
#include "KlTreeSupportNames.h"

namespace {

// A text is an HTML caption only with the item's flag and the exact prefix.
bool IsCaption(TKlTreeItem* Item, const WideString& Text) {
  return Item->IsHTML() && Text.starts_with(L"<html>");
}

// Writes only the properties that differ, so neighbouring cells that share a font cause no font
// changes. Colour and charset are left to the callers, which set them separately.
void SetFontIfDifferent(TFont* F, const AnsiString& Name, int Size, TFontStyles Style) {
  if (F->Name() != Name) F->SetName(Name);
  if (F->Size() != Size) F->SetSize(Size);
  if (!(F->Style() == Style)) F->SetStyle(Style);
}

// The end point itself is not drawn, as usual with LineTo, so callers pass one past the last
// pixel: a divider from R.Top to R.Bottom + 1 covers R.Bottom as well.
void Line(TCanvas* Canvas, int X1, int Y1, int X2, int Y2) {
  Canvas->MoveTo(X1, Y1);
  Canvas->LineTo(X2, Y2);
}

}  // namespace

// ---------------------------------------------------------------------------
// The paint pass

void TKlTreeView::TPaintBuffer::Free() {
  // The DC doubles as the "buffer exists" mark, so a second call, or a call before the first
  // paint, does nothing.
  if (!DC) return;
  // The original bitmap has to go back into the DC first, because GDI does not delete a bitmap
  // that is still selected into a DC.
  SelectObject(DC, Old);
  DeleteDC(DC);
  DeleteObject(Bitmap);
  *this = TPaintBuffer{};
}

// Keeps one buffer between paints and rebuilds it when the client size changes in either
// direction. The caller does not own the returned DC; it stays valid until the next size change or
// DestroyWnd.
HDC TKlTreeView::PaintBufferFor(int Width, int Height) {
  // An empty client area still gets a 1 x 1 buffer, so the paint pass has a real bitmap to draw
  // on.
  Width = std::max(Width, 1);
  Height = std::max(Height, 1);
  TPaintBuffer& b = paintBuffer_;
  if (b.DC && b.Width == Width && b.Height == Height) return b.DC;
  b.Free();
  HDC screen = GetDC(nullptr);
  // The bitmap is made from the screen DC because a fresh memory DC holds a monochrome bitmap, and
  // a bitmap compatible with that would have no colours.
  b.Bitmap = CreateCompatibleBitmap(screen, Width, Height);
  ReleaseDC(nullptr, screen);
  b.DC = CreateCompatibleDC(nullptr);
  // The DC's initial bitmap is remembered here so that Free can put it back.
  b.Old = SelectObject(b.DC, b.Bitmap);
  b.Width = Width;
  b.Height = Height;
  return b.DC;
}

// The buffer goes with the window. Free resets the whole record, so the first paint of a recreated
// window builds a new one.
void TKlTreeView::DestroyWnd() {
  paintBuffer_.Free();
  inherited::DestroyWnd();
}

// Without a DC in the message, the update area is painted into the buffer and then copied to the
// window in one step, so half-drawn rows are not seen. A message that brings its own DC is drawn
// straight there, without the buffer or BeginPaint.
void TKlTreeView::WMPaint(TWMPaint& Message) {
  if (Message.DC()) {
    inherited::WMPaint(Message);
    return;
  }
  RECT client;
  ::GetClientRect(Handle(), &client);
  HDC mem = PaintBufferFor(client.right, client.bottom);
  // Every pass starts from the memory DC's state as created.
  const int saved = SaveDC(mem);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  // The destructor ends the paint and restores the buffer's DC state even when a painter throws.
  // Without EndPaint the window would be left in the middle of a paint, and without RestoreDC the
  // SaveDC states would pile up on the kept DC.
  struct TRelease {
    HWND wnd;
    PAINTSTRUCT& ps;
    HDC mem;
    int saved;
    ~TRelease() {
      EndPaint(wnd, &ps);
      RestoreDC(mem, saved);
    }
  } release{Handle(), ps, mem, saved};
  RECT box;
  // The whole client area is the fallback for an empty clip box. Otherwise the box grows by one
  // pixel per side: a clip of 10,20 to 50,60 gives an area of 9,19 to 51,61.
  TRect area(client.left, client.top, client.right, client.bottom);
  if (GetClipBox(dc, &box) != NULLREGION && !IsRectEmpty(&box))
    area = TRect(box.left - 1, box.top - 1, box.right + 1, box.bottom + 1);
  PaintPass(mem, area);
  CopyToScreen(dc, mem, area);
}

// Buffer and window share one coordinate system, so the same offsets serve source and target. The
// extra pixel border of the area is cut off by the clip region that BeginPaint set on the window
// DC.
void TKlTreeView::CopyToScreen(HDC DC, HDC Buffer, const TRect& Area) {
  BitBlt(DC, Area.Left, Area.Top, Area.Width(), Area.Height(), Buffer, Area.Left, Area.Top,
         SRCCOPY);
}

// Draws background first and rows second into the given DC, both clipped to Area. The inherited
// handler receives the DC through the message, so it paints there and not on the window.
void TKlTreeView::PaintPass(HDC DC, const TRect& Area) {
  HRGN clip = CreateRectRgn(Area.Left, Area.Top, Area.Right, Area.Bottom);
  SelectClipRgn(DC, clip);
  // SelectClipRgn works with a copy of the region, so the handle can be deleted at once.
  DeleteObject(clip);
  DrawBackground(DC, Area);
  TMessage m{};
  m.Msg = WM_PAINT;
  m.WParam = reinterpret_cast<WPARAM>(DC);
  inherited::WMPaint(m.As<TWMPaint>());
  SelectClipRgn(DC, nullptr);
}

// Picks the background source in order: a runtime image form, a plain colour, then a picture.
// UpdateBackgroundBitmap must have prepared FBkgndBitmap for the types that are neither colour
// fill nor centred bitmap.
void TKlTreeView::DrawBackground(HDC DC, const TRect& Rect) {
  TRect client = ClientRect();
  if (FTree->imageForm_ && !FTree->imageForm_->ComponentState().Contains(csDesigning)) {
    TPoint origin(0, 0);
    if (TWinControl* host = FTree->imageForm_->GetRealControl()) {
      // Maps this view's top left corner into the host control's coordinates so that the pattern
      // continues across both. A view placed at 30,40 inside the host gives the origin 30,40.
      POINT p{0, 0};
      MapWindowPoints(Handle(), host->Handle(), &p, 1);
      origin = TPoint(p.x, p.y);
    }
    FTree->imageForm_->PaintBkgnd(DC, Rect, origin, false);
    return;
  }
  kl::TKlBkGndType type = FTree->backgroundType_;
  if (type == bgtColorFill) {
    kl::FillSolidRect(DC, Rect, ColorToRGB(FTree->bkColor_));
    return;
  }
  TBitmap* picture = type == bgtCenterBitmap ? FTree->background_ : FBkgndBitmap;
  // One pixel larger than the client in both directions, which is the size UpdateBackgroundBitmap
  // gives FBkgndBitmap. A prepared picture therefore matches the area exactly although it is
  // passed with the centring type.
  TRect area(client.Left, client.Top, client.Right + 1, client.Bottom + 1);
  kl::DrawBackgroundSection(DC, Rect, area, TPoint(0, 0), FTree->bkColor_, picture,
                            bgtCenterBitmap);
}

// Renders gradients and the other extended types once into FBkgndBitmap, so that DrawBackground
// need only copy sections of it. It depends on the client size, the type and the colours, and has
// to run again when one of them changes.
void TKlTreeView::UpdateBackgroundBitmap() {
  kl::TKlBkGndType type = FTree->backgroundType_;
  TRect client = ClientRect();
  if (type == bgtColorFill || type == bgtCenterBitmap) {
    // These two types are drawn without the prepared picture, so its memory is given back.
    FBkgndBitmap->SetSize(0, 0);
    return;
  }
  // With no client area there is nothing to render, and the previous picture stays as it was.
  if (client.IsEmpty()) return;
  FBkgndBitmap->SetSize(client.Width() + 1, client.Height() + 1);
  HDC dc = FBkgndBitmap->Canvas()->Handle();
  if (type == bgtHorzGradient || type == bgtVertGradient) {
    kl::DrawGradient(dc, client, FTree->gradientStartColor_, FTree->gradientEndColor_,
                     FTree->gradientSteps_, type == bgtVertGradient);
  } else {
    TRect zero(0, 0, 0, 0);
    kl::DrawExtendedBackground(dc, zero, type, FTree->background_, FTree->bkColor_, client, zero,
                               client);
  }
}

void TKlTreeView::Paint() {
  FPainting = true;
  // Resets the flag on every way out, including an exception from a row painter or an event
  // handler.
  struct TClear {
    bool& flag;
    ~TClear() { flag = false; }
  } clear{FPainting};
  // Widths gathered during an earlier paint are dropped here, since fonts and texts may have
  // changed in between.
  cellWidths_.Clear();
  DrawRows(Canvas(), FTree->leftPosition_, FRows);
}

// ---------------------------------------------------------------------------
// The row loop

int TKlTreeView::SectionViewLeft(TKlHeaderSection* S) {
  // The locked section keeps its header position while the others move with the horizontal scroll.
  // With leftPosition_ 50, a section starting at 200 appears at 150, but a locked one starting at
  // 0 stays at 0.
  return S == FHeader->LockedSection() ? S->Left() : S->Left() - FTree->leftPosition_;
}

int TKlTreeView::SectionViewRight(TKlHeaderSection* S) {
  return S == FHeader->LockedSection() ? S->Right() : S->Right() - FTree->leftPosition_;
}

// Paints a list of rows at a given horizontal scroll position. The cell painters read the scroll
// position from the tree and the header, so both are switched to LeftPos for the duration of the
// call and then put back.
void TKlTreeView::DrawRows(TCanvas* Canvas, int LeftPos, TKlList* Rows) {
  TCustomKlTree* t = FTree;
  const int savedLeft = t->leftPosition_;
  const int savedHeader = FHeader->LeftPos();
  t->leftPosition_ = LeftPos;
  if (FHeader->LeftPos() != LeftPos) FHeader->SetLeftPos(LeftPos);
  // Covers the early return further down as well as exceptions. Besides the scroll positions it
  // resets the cached focus state and ends the painters' pass, which pairs with BeginPass below.
  struct TRestore {
    TCustomKlTree* t;
    kl::TCustomKlHeader* h;
    int left, header;
    int& focus;
    TKlTreePainters& painters;
    ~TRestore() {
      t->leftPosition_ = left;
      if (h->LeftPos() != header) h->SetLeftPos(header);
      focus = -1;
      painters.EndPass();
    }
  } restore{t, FHeader, savedLeft, savedHeader, FRowsFocus, Painters()};
  // The focus is asked for once per pass. The value -1, set again at the end, means that no pass
  // is running and makes DrawFocusAndMarks ask the tree itself.
  FRowsFocus = t->Focused() ? 1 : 0;
  Painters().BeginPass();
  // A main column beyond the last section falls back to the first, and this change outlasts the
  // pass. With no sections at all the index 0 is still out of range, so later code compares it
  // with the count again.
  if (t->mainTreeColumn_ >= FHeader->Sections()->Count()) t->mainTreeColumn_ = 0;

  RECT box;
  GetClipBox(Canvas->Handle(), &box);
  const TRect clip(box.left, box.top, box.right, box.bottom);
  const bool dividerRows = t->horizontalLines_ && !t->barStyle_;
  const int sectionsWidth = FHeader->SectionsWidth();
  for (int i = 0; i < Rows->Count(); ++i) {
    auto* item = static_cast<TKlTreeItem*>(Rows->FastGet(i));
    TRect r = GetItemRect(i);
    // Leaves the row's last pixel line free for the divider that is drawn after the row loop.
    if (dividerRows && item->BorderStyle() == 0) r.Bottom -= 1;
    TRect p;
    // Row rectangles name their last pixel line as Bottom, hence the + 1 for the test. Rows
    // outside the clip are skipped whole, so their stored TextLeft and TextRight are not refreshed
    // by this pass.
    if (!IntersectRect(p, TRect(r.Left, r.Top, r.Right, r.Bottom + 1), clip)) continue;
    if (t->showColumns_) {
      p.Right = sectionsWidth;
    } else {
      // Without columns a row reaches to the end of the widest content or to the visible edge,
      // whichever is further. Content 300, client width 200 and scroll 150 give max(300, 350) =
      // 350.
      int right = std::max(FContentWidth, ClientWidth() + t->leftPosition_);
      r.Right = p.Right = right;
    }
    // The row before may have left its own colours on the canvas, so a row without styles starts
    // again from the tree's text colour.
    if (!item->UseStyles()) {
      Canvas->Font()->SetColor(t->textColor_);
      Canvas->Pen()->SetColor(t->textColor_);
    }
    // DrawItem overwrites this field with the row's result, so it has to be reset before the next
    // row reads it as input.
    t->curRowTextColor_ = t->textColor_;
    const bool bar = t->barStyle_ || item->BorderStyle() != 0;
    if (bar) {
      // Keeps the cells one pixel away from the border, which is drawn after them. The row
      // rectangle is grown back once the cells are done.
      InflateRect(r, -1, -1);
      InflateRect(p, -1, -1);
    }
    DrawItem(Canvas, item, p, r);
    if (bar) {
      InflateRect(r, 1, 1);
      r.Bottom += 1;
      if (t->showColumns_) r.Right = sectionsWidth - t->leftPosition_;
      UINT edge = BDR_RAISEDINNER, flags = BF_RECT;
      switch (item->BorderStyle()) {
        case 1:
          edge = BDR_RAISEDINNER;
          break;
        case 2:
          edge = BDR_SUNKENOUTER;
          flags |= BF_FLAT;
          break;
        case 3:
          edge = BDR_SUNKENOUTER;
          break;
        default:
          // Bar rows do not show selection through colours, see ShowsSelection, so a selected row
          // is marked by a sunken edge instead of a raised one.
          edge = item->GetState(isSelected) ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
      }
      RECT e{r.Left, r.Top, r.Right, r.Bottom};
      DrawEdge(Canvas->Handle(), &e, edge, flags);
    }
  }
  if (t->barStyle_ && !t->barStyleVerticalLines_) return;
  if (dividerRows && Rows->Count() > 0) {
    Canvas->Pen()->SetColor(t->horzDivLinesColor_);
    Canvas->Pen()->SetStyle(psSolid);
    int right = t->showColumns_ ? sectionsWidth - t->leftPosition_ : ClientWidth();
    // y is the last pixel line of the current row, built up from the row heights. Heights of 18
    // and 20 put the dividers at 17 and 37. Rows outside the clip still add their height, so the
    // later lines stay in place.
    int y = RowHeightOf(static_cast<TKlTreeItem*>(Rows->FastGet(0))) - 1;
    for (int i = 0; i < Rows->Count() && y < ClientHeight(); ++i) {
      auto* item = static_cast<TKlTreeItem*>(Rows->FastGet(i));
      if (item->DrawHLine() && y >= clip.Top && y < clip.Bottom) Line(Canvas, 0, y, right, y);
      if (i + 1 < Rows->Count()) y += RowHeightOf(static_cast<TKlTreeItem*>(Rows->FastGet(i + 1)));
    }
  }
  // Continues the column dividers through the empty space below the last row; the parts beside the
  // rows are drawn by DrawItem.
  if (t->verticalLines_ && t->showColumns_ && t->verticalLinesLong_) {
    int bottom = Rows->Count() > 0 ? GetItemRect(Rows->Count() - 1).Bottom + 1 : 0;
    // Start and end are then the same, so the lines below come out with no length.
    if (t->bottomIndex_ < 0) bottom = ClientHeight();
    TKlHeaderSection* locked = FHeader->LockedSection();
    std::vector<TKlSectionSpan> spans;
    // The spans are in header coordinates, not scrolled ones. KlLongDividerXs is given the scroll
    // position and the locked width along with them.
    for (int i = 0; i < FHeader->Sections()->Count(); ++i) {
      TKlHeaderSection* s = FHeader->Sections()->Item(i);
      spans.push_back({s->Right(), s->Width(), s->Visible(), s == locked});
    }
    int lockedWidth = locked && locked->Visible() ? locked->Right() : 0;
    Canvas->Pen()->SetColor(t->vertDivLinesColor_);
    Canvas->Pen()->SetStyle(psSolid);
    for (int x : KlLongDividerXs(spans, t->leftPosition_, lockedWidth))
      Line(Canvas, x, bottom, x, ClientHeight());
  }
}

// ---------------------------------------------------------------------------
// One row

TKlSelectionColors TKlTreeView::SelectionColors() {
  TKlSelectionColors s;
  s.Active = FTree->IsActiveControl() || !FTree->hideSelection_;
  s.FocusedBk = FTree->focusedSelectColor_;
  s.FocusedText = FTree->focusedSelectTextColor_;
  s.HideBk = FTree->hideSelectColor_;
  s.HideText = FTree->hideSelectTextColor_;
  return s;
}

// Gathers the drag state for one item. Cell fill, text colours and drop marks take their colours
// from this record, so they agree on whether the drop is accepted.
TKlDropLook TKlTreeView::DropLook(TKlTreeItem* Item) {
  TKlDropLook d;
  d.Target = Item == FDropTarget;
  d.Mode = FTree->dragTrgDrawMode_;
  d.Accepted = FDropAccepted;
  d.AcceptColor = FTree->dragRectAcceptColor_;
  d.DenyColor = FTree->dragRectDenyColor_;
  return d;
}

// Tells whether a selected row is shown by colours. Bar rows and rows with a border style are left
// out, because the border drawn in DrawRows sets them apart.
bool TKlTreeView::ShowsSelection(TKlTreeItem* Item) {
  return Item->GetState(isSelected) && !FTree->barStyle_ && Item->BorderStyle() == 0;
}

// Settles the row's colours first, then draws the cells, the strike-out line and last the focus
// and drop marks. The order matters: cells read the row colours stored here, and the strike-out
// line reads the text extents that the tree cell stores.
void TKlTreeView::DrawItem(TCanvas* Canvas, TKlTreeItem* Item, const TRect& Clip, const TRect& R) {
  (void)Clip;
  TCustomKlTree* t = FTree;
  TKlRowColorInput in;
  in.OwnColors = !Item->ParentColors() && Item->UseBkColor();
  in.RowBkColor = Item->RowBkColor();
  in.Selected = Item->GetState(isSelected);
  in.ShowsSelection = !t->barStyle_ && Item->BorderStyle() == 0;
  in.RowSelect = t->rowSelect_;
  in.Selection = SelectionColors();
  in.Striped = t->stripedItems_;
  // Counts from the top of the visible list and not from the first row on screen, so a row keeps
  // its stripe while scrolling. The third loaded row with topIndex_ 10 has index 12.
  in.VisibleIndex = FRows->IndexOf(Item) + t->topIndex_;
  in.StripedEven = t->stripedEvenColor_;
  in.StripedOdd = t->stripedOddColor_;
  in.Drop = DropLook(Item);
  in.Brush = Canvas->Brush()->Color();
  in.Font = Canvas->Font()->Color();
  in.TextColor = t->curRowTextColor_;
  TKlRowColors c = KlRowColors(in);
  Canvas->Brush()->SetColor(c.Brush);
  Canvas->Font()->SetColor(c.Font);
  // From here on the cell painters take the row's colours from these fields and not from
  // KlRowColors, so they must be set before the first cell is drawn.
  t->curRowBkColor_ = c.CurRowBkColor;
  t->curRowTextColor_ = c.CurRowTextColor;
  FRowColorSet = c.RowColorSet;
  FOwnRowColor = c.OwnRowColor;

  // One pixel taken from the right of each column cell for the vertical divider, or none where the
  // row has no such line.
  const int vl =
      t->verticalLines_ && Item->BorderStyle() == 0 && (!t->barStyle_ || t->barStyleVerticalLines_)
          ? 1
          : 0;
  const bool sel = ShowsSelection(Item) && t->rowSelect_;
  const TColor strikeColor = sel ? in.Selection.Text() : Item->StrikedLineColor();
  // Half the row height plus one: a row from 0 to 18 is struck through at 10.
  const int y = (R.Top + R.Bottom) / 2 + 1;
  TKlHeaderSections* sections = FHeader->Sections();
  TKlHeaderSection* locked = FHeader->LockedSection();
  if (t->showColumns_) {
    TBitmap* saved = nullptr;
    TRect lockedCell;
    if (locked && locked->Visible()) {
      lockedCell = TRect(SectionViewLeft(locked), R.Top, SectionViewRight(locked), R.Bottom + 1);
      // Scrolled columns can run underneath the locked one. Its background is saved before any
      // cell is drawn and put back just before the locked cell, so nothing of the other columns
      // shows through.
      saved = Create<TBitmap>();
      saved->SetSize(lockedCell.Width(), lockedCell.Height());
      BitBlt(saved->Canvas()->Handle(), 0, 0, lockedCell.Width(), lockedCell.Height(),
             Canvas->Handle(), lockedCell.Left, lockedCell.Top, SRCCOPY);
    }
    const int count = sections->Count();
    // The loop makes one turn more than there are sections. The locked section is skipped in its
    // normal place and drawn in that last turn, on top of the others; without a locked section the
    // extra turn does nothing.
    for (int i = 0; i <= count; ++i) {
      TKlHeaderSection* s = i < count ? sections->Item(i) : locked;
      if (!s || (i < count && s == locked)) continue;
      if (!s->Visible()) continue;
      TRect cell(SectionViewLeft(s), R.Top, SectionViewRight(s) - vl, R.Bottom);
      if (s == locked && saved)
        BitBlt(Canvas->Handle(), lockedCell.Left, lockedCell.Top, lockedCell.Width(),
               lockedCell.Height(), saved->Canvas()->Handle(), 0, 0, SRCCOPY);
      if (s->Index() == t->mainTreeColumn_)
        DrawItemTreeCell(Canvas, Item, R);
      else
        DrawColumnCell(Canvas, Item, s, cell, R, vl);
      if (t->verticalLines_ &&
          ((t->barStyle_ && t->barStyleVerticalLines_) ||
           (!t->barStyle_ && (Item->BorderStyle() == 0 || t->barStyleVerticalLines_)))) {
        Canvas->Pen()->SetColor(t->vertDivLinesColor_);
        Canvas->Pen()->SetStyle(psSolid);
        // This is the pixel column that vl kept free at the right of the cell.
        int x = SectionViewRight(s) - 1;
        Line(Canvas, x, R.Top, x, R.Bottom + 1);
      }
    }
    if (saved) saved->Free();
    if (Item->StrikedOutLine()) {
      int a = count == 1 && locked ? -t->leftPosition_ : 0;
      TColor old = Canvas->Pen()->Color();
      Canvas->Pen()->SetColor(strikeColor);
      // With columns the line runs from the start of the tree text to the end of the last section;
      // without columns, in the branch below, it ends with the text.
      Line(Canvas, Item->TextLeft - t->leftPosition_ + a - 2, y,
           FHeader->SectionsWidth() - t->leftPosition_ + a, y);
      Canvas->Pen()->SetColor(old);
    }
  } else {
    DrawItemTreeCell(Canvas, Item, R);
    if (Item->StrikedOutLine()) {
      TColor old = Canvas->Pen()->Color();
      Canvas->Pen()->SetColor(strikeColor);
      Line(Canvas, Item->TextLeft - t->leftPosition_ - 2, y, Item->TextRight - t->leftPosition_, y);
      Canvas->Pen()->SetColor(old);
    }
  }
  DrawFocusAndMarks(Canvas, Item, R, vl);
}

// Runs after the cells so that the focus rectangle and the drop marks lie on top of them.
// KlFocusRect works out the rectangle from plain values collected here, and the text extents among
// them come from the tree cell.
void TKlTreeView::DrawFocusAndMarks(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, int VL) {
  TCustomKlTree* t = FTree;
  TKlHeaderSections* sections = FHeader->Sections();
  TKlHeaderSection* locked = FHeader->LockedSection();
  const bool bar = t->barStyle_ || Item->BorderStyle() != 0;
  TKlFocusRectInput f;
  f.RowSelect = t->rowSelect_;
  // The selected column counts only with columns shown and an index that still exists, since the
  // section is fetched by that index just below.
  f.SelectSection =
      t->selectColumn_ != -1 && t->showColumns_ && t->selectColumn_ < sections->Count();
  if (f.SelectSection) {
    TKlHeaderSection* s = sections->Item(t->selectColumn_);
    f.SelectLeft = SectionViewLeft(s);
    f.SelectWidth = s->Width();
  }
  f.VerticalLines = t->verticalLines_;
  f.TextLeft = Item->TextLeft;
  f.TextRight = Item->TextRight;
  f.LeftPosition = t->leftPosition_;
  TKlHeaderSection* main = t->showColumns_ && t->mainTreeColumn_ < sections->Count()
                               ? sections->Item(t->mainTreeColumn_)
                               : nullptr;
  // The locked section does not scroll, so this offset takes the scroll position out again for a
  // locked main column.
  f.MainL = main && main == locked ? -t->leftPosition_ : 0;
  f.ShowColumns = t->showColumns_;
  f.Locked = locked != nullptr;
  f.SectionsWidth = FHeader->SectionsWidth();
  f.VL = VL;
  f.Bar = bar;
  f.RLeft = R.Left;
  f.RRight = R.Right;
  f.RTop = R.Top;
  f.RBottom = R.Bottom;
  TRect fr = KlFocusRect(f);
  // Uses the answer cached by DrawRows during a pass and asks the tree otherwise.
  const bool focused = FRowsFocus >= 0 ? FRowsFocus == 1 : t->Focused();
  bool drawFocus = focused || !t->hideFocusRect_;
  // Called for each row drawn, focused or not, and before the focus rectangle and the drop marks,
  // which therefore cover what the handler paints.
  t->DoItemPostDraw(Canvas, Item, fr, drawFocus);
  fr.Bottom += 1;
  // DrawFocusRect inverts pixels, so a second call on the same spot would remove the rectangle. It
  // relies on the row having just been painted afresh.
  if (Item->GetState(isFocused) && drawFocus && t->drawFocusRect_) {
    Canvas->Brush()->SetColor(t->bkColor_);
    Canvas->Pen()->SetColor(t->textColor_);
    Canvas->Font()->SetColor(t->textColor_);
    Canvas->TextOut(fr.Left, fr.Top, "");
    RECT r{fr.Left, fr.Top, fr.Right, fr.Bottom};
    ::DrawFocusRect(Canvas->Handle(), &r);
  }
  if (Item != FDropTarget) return;
  TKlDropLook d = DropLook(Item);
  // With a locked section the marks start at the client edge, because that column stands still
  // there; otherwise they start where the scrolled row does. The right side is filled in below.
  TRect m(locked ? 0 : R.Left - t->leftPosition_, R.Top, 0, R.Bottom + 1);
  if (t->showColumns_) {
    m.Right = t->ClientWidth();
    if (bar) {
      m.Right -= 1;
      if (locked) m.Left += 1;
    }
  } else {
    m.Right = R.Right + 1;
  }
  // Draws a line with a small arrowhead at both ends, pointing down for Dir 1 and up for Dir -1.
  // With Y 10 and Dir 1 the outermost columns also cover 11 to 13 and the next ones inwards cover
  // 11.
  auto ticks = [&](int Y, int Dir, TColor Color) {
    Canvas->Pen()->SetColor(Color);
    Canvas->Pen()->SetStyle(psSolid);
    Line(Canvas, m.Left, Y, m.Right, Y);
    Line(Canvas, m.Left, Y + 3 * Dir, m.Left, Y);
    Line(Canvas, m.Left + 1, Y + Dir, m.Left + 1, Y);
    Line(Canvas, m.Right - 1, Y + 3 * Dir, m.Right - 1, Y);
    Line(Canvas, m.Right - 2, Y + Dir, m.Right - 2, Y);
  };
  switch (d.Mode) {
    case ColorFrame:
      Canvas->Brush()->SetColor(d.MarkColor());
      Canvas->FrameRect(m);
      break;
    case dtdUpColorLine:
      ticks(m.Top, 1, d.MarkColor());
      break;
    case dtdDownColorLine:
      // Bottom lies one past the row's last pixel line, so the line sits at Bottom - 1 and its
      // ticks point up into the row.
      ticks(m.Bottom - 1, -1, d.MarkColor());
      break;
    case dtdUpSelColorLine:
      // These two modes use the system highlight colour whether or not the drop is accepted.
      ticks(m.Top, 1, clHighlight);
      break;
    case dtdDownSelColorLine:
      ticks(m.Bottom - 1, -1, clHighlight);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// A column cell

void TKlTreeView::DrawColumnCell(TCanvas* Canvas, TKlTreeItem* Item, TKlHeaderSection* S,
                                 const TRect& C, const TRect& R, int VL) {
  TCustomKlTree* t = FTree;
  const int k = S->Index();
  const bool virtualMode = t->virtualityLevel_ != vlNone;
  // The list of column texts has no entry for the main column, so sections after it move down by
  // one. With main column 1, section 0 reads text 0 and section 2 reads text 1. The virtual text
  // request takes the section index k unchanged.
  const int column = k > t->mainTreeColumn_ ? k - 1 : k;
  WideString text;
  if (virtualMode) {
    // Password columns show a fixed row of stars, so the length of the real text is not given
    // away, and the text is not even requested.
    text = S->Password() ? WideString(L"******") : t->DoVirtualTextNeeded(Item, k);
  } else if (TKlWideStringList* texts = Item->ColumnText(); texts && column < texts->GetCount()) {
    text = S->Password() ? WideString(L"******") : texts->Get(column);
  }
  TKlCellStyle* style = PaintCellStyle(Item, S);
  // With row selection every column cell takes the selection colours, otherwise just the one in
  // the selected column. Drop colours follow the same rule.
  const bool selected = ShowsSelection(Item) && (k == t->selectColumn_ || t->rowSelect_);
  const bool dropCell = (t->rowSelect_ || k == t->selectColumn_) && DropLook(Item).Colours();
  TKlCellFillInput fin;
  fin.HasStyle = style != nullptr;
  if (style) {
    fin.InheritProps = style->InheritProps;
    fin.CellColor = style->CellColor;
    fin.UseTextBackColor = style->UseTextBackColor;
  }
  fin.RowColorSet = FRowColorSet;
  fin.CurRowBkColor = t->curRowBkColor_;
  fin.ShowsSelection = selected;
  fin.Selection = SelectionColors();
  fin.DropColours = dropCell;
  fin.Drop = DropLook(Item);
  TKlCellFill fill = KlCellFill(fin);
  Canvas->Brush()->SetColor(fill.Brush);
  // A style with its own colours is left alone here, because DrawCellText sets its text colour
  // later.
  if (!style || FRowColorSet || style->InheritProps) Canvas->Font()->SetColor(t->curRowTextColor_);
  // Filled through the row's last pixel line. A transparent cell keeps the background that is
  // already in the buffer.
  if (fill.Fill && !fill.Transparent) Canvas->FillRect(TRect(C.Left, C.Top, C.Right, C.Bottom + 1));

  // A cell can be owner-drawn in three ways: by its section, by a text equal to the mask, or by
  // its style. The first two exclude each other through ownerDrawByColumn_.
  const bool ownerDrawn = (t->ownerDrawByColumn_ && S->Style() == KlhsOwnerDraw) ||
                          (!t->ownerDrawByColumn_ && text == t->ownerDrawMask_) ||
                          (Item->UseStyles() && style && style->DrawStyle == KlhsOwnerDraw);
  if (ownerDrawn) {
    // The handler draws inside a one pixel margin, on the cell background that has just been
    // filled.
    TRect inner = C;
    InflateRect(inner, -1, -1);
    t->DoItemDraw(Item, Canvas, inner, k);
    return;
  }
  if (Item->UseStyles() && style && !style->InheritProps && style->Control()) {
    DrawCellControl(Canvas, Item, style, C);
    return;
  }
  // Virtual items pass no stored caption data. MeasureCellText prepares their captions in the
  // renderer's default data instead.
  if (!style || style->DrawStyle == KlhsText) {
    DrawCellText(Canvas, Item, S, style, text, C, R, VL, selected, dropCell, fill.Fill,
                 fill.Transparent,
                 t->virtualityLevel_ != vlNone ? nullptr : Item->ColumnRenderData(column));
  } else if (style->DrawStyle == KlhsPictureOnly && style->Bitmap) {
    DrawCellPicture(Canvas, style->Bitmap, C);
  }
}

void TKlTreeView::DrawCellPicture(TCanvas* Canvas, TBitmap* Picture, const TRect& C) {
  int pw = Picture->Width(), ph = Picture->Height();
  int left = (C.Left + C.Right) / 2 - pw / 2;
  // The + 1 is there because C.Bottom is the last pixel line itself. A cell from 0 to 19 with a
  // picture 16 high gives 10 - 8 = 2.
  int top = C.Top + (C.Bottom - C.Top + 1) / 2 - ph / 2;
  int w = std::min<int>(pw, C.Right - C.Left);
  // A column dragged shut leaves no room for the picture.
  if (w <= 0) return;
  if (Picture->Transparent())
    kl::DrawTransparentBitmapRect(Canvas->Handle(), Picture->Handle(), left, top,
                                  TRect(0, 0, w, ph), Picture->TransparentColor());
  else
    BitBlt(Canvas->Handle(), left, top, w, ph, Picture->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Text of a column cell: flags and font, hot tracking, selection and drop
// colours, measuring, the text rectangle, fill and drawing.
void TKlTreeView::DrawCellText(TCanvas* Canvas, TKlTreeItem* Item, TKlHeaderSection* S,
                               TKlCellStyle* Style, const WideString& Text, const TRect& C,
                               const TRect& R, int VL, bool Selected, bool DropCell, bool Fill,
                               bool Transparent, TKlHTMLData* Data) {
  TCustomKlTree* t = FTree;
  TFont* treeFont = t->TControl::Font();
  UINT flags = 0, v = 0;
  TFontStyles fontStyle = treeFont->Style();
  if (Style) {
    flags = static_cast<UINT>(Style->DrawFlags);
    // These bits are also checked in DrawTextOrCaption, where a non-zero value keeps tall text
    // from being placed at the top.
    v = flags & 12;
    // A row colour, such as one from selection or stripes as KlRowColors decides, takes precedence
    // over the style's own colours.
    if (FRowColorSet || Style->InheritProps) {
      Canvas->Font()->SetColor(t->curRowTextColor_);
      Canvas->Brush()->SetColor(t->curRowBkColor_);
    } else {
      Canvas->Brush()->SetColor(Style->TextBackColor);
      Canvas->Font()->SetColor(Style->TextColor);
      Transparent = !Style->UseTextBackColor;
      // Fill is switched on here, but Transparent still holds it back for plain text, so a style
      // without a text back colour leaves the cell background showing.
      Fill = true;
    }
    if (Style->InheritProps)
      SetFontIfDifferent(Canvas->Font(), treeFont->Name(), treeFont->Size(), treeFont->Style());
    else {
      SetFontIfDifferent(Canvas->Font(), Style->FontName, Style->FontSize, Style->FontStyles);
      fontStyle = Style->FontStyles;
    }
  } else {
    SetFontIfDifferent(Canvas->Font(), treeFont->Name(), treeFont->Size(), treeFont->Style());
    switch (KlDrawnAlignment(S->Alignment(), t->rightAlignedText_)) {
      case kl::hsaCenter:
        flags = DT_CENTER;
        break;
      case kl::hsaRight:
        flags = DT_RIGHT;
        break;
      default:
        flags = DT_LEFT;
    }
    // Ampersands in cell texts are shown as they are and not turned into underlines.
    flags |= DT_NOPREFIX;
    if (!Item->Multiline()) flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
  }
  // Column cells are underlined only when row hot tracking is on; the main text in DrawMainText
  // does not ask for that flag.
  if (t->tracking_ && t->underlineTracked_ && t->rowHotTrack_ && Item == FTrackItem) {
    fontStyle.Include(fsUnderline);
    Canvas->Font()->SetStyle(fontStyle);
  }
  // Selection colours are set after the style's and drop colours after both, so the later one wins
  // where several apply.
  if (Selected) {
    TKlSelectionColors s = SelectionColors();
    Canvas->Brush()->SetColor(s.Bk());
    Canvas->Font()->SetColor(s.Text());
    Fill = true;
  }
  if (DropCell) {
    TKlDropLook d = DropLook(Item);
    Canvas->Brush()->SetColor(d.Bk());
    Canvas->Font()->SetColor(d.Text());
    Fill = true;
  }
  Canvas->Font()->SetCharset(treeFont->Charset());
  const bool caption = IsCaption(Item, Text);
  // Measured after the font, style and charset are final. Measuring earlier would give a size for
  // a different font.
  TSize size = MeasureCellText(Canvas, Item, Text, caption, Data, Transparent);
  int w = size.cx + 2;
  // Stays one pixel inside the section and clear of the divider. A section from 100 to 200 with VL
  // 1 gives 101 to 198.
  TRect tr(SectionViewLeft(S) + 1, R.Top, SectionViewRight(S) - VL - 1, R.Bottom + 1);
  tr = KlColumnTextRect(tr, KlDrawnAlignment(S->Alignment(), t->rightAlignedText_), t->itemIndent_,
                        w);
  // A caption gets its background even when the style is transparent; plain text does not.
  if (Fill && !(Transparent && !caption)) Canvas->FillRect(tr);
  (void)C;
  if (caption) Canvas->Brush()->SetStyle(bsClear);
  DrawTextOrCaption(Canvas, Item, Text, caption, Data, tr, flags, v, tr.Right - tr.Left);
  // Undoes the clear brush set just above or in MeasureCellText, so that later cells fill properly
  // again.
  Canvas->Brush()->SetStyle(bsSolid);
}

// Returns the text size for the canvas font as it stands. For transparent plain text it leaves the
// brush clear, and the callers set it back to solid after drawing.
TSize TKlTreeView::MeasureCellText(TCanvas* Canvas, TKlTreeItem* Item, const WideString& Text,
                                   bool Caption, TKlHTMLData* Data, bool Transparent) {
  if (!Caption) {
    if (Transparent) Canvas->Brush()->SetStyle(bsClear);
    // DT_CALCRECT draws nothing and grows this empty rectangle to the size of the text. Without
    // the single-line flag, line breaks count towards the height.
    TRect r(0, 0, 0, 0);
    UINT flags = DT_CALCRECT | DT_NOPREFIX;
    if (!Item->Multiline()) flags |= DT_SINGLELINE;
    kl::DrawTextWide(Canvas->Handle(), Text.c_str(), -1, r, flags, CellWidths());
    return TSize(r.Width(), r.Height());
  }
  if (FTree->virtualityLevel_ != vlNone) {
    // Virtual items keep no prepared caption, so the text is laid out now in the renderer's
    // default data. DrawTextOrCaption draws from that same data, so no other caption may be
    // prepared between measuring and drawing.
    kl::TKlHTMLData* d = FRender->DefaultData();
    d->DefaultStyle = Canvas->Font()->Style();
    d->DefaultFont = Canvas->Font()->Name();
    d->DefaultColor = Canvas->Font()->Color();
    d->DefaultSize = Canvas->Font()->Size();
    d->Charset = static_cast<uint8_t>(Canvas->Font()->Charset());
    FRender->SelectData(d);
    FRender->PrepareText(Text, 0, false);
    return d->TextSize;
  }
  auto* d = reinterpret_cast<kl::TKlHTMLData*>(Data);
  // Stored data already carries its size. Without it the size is zero and DrawTextOrCaption draws
  // nothing.
  return d ? d->TextSize : TSize(0, 0);
}

void TKlTreeView::DrawTextOrCaption(TCanvas* Canvas, TKlTreeItem* Item, const WideString& Text,
                                    bool Caption, TKlHTMLData* Data, const TRect& T, UINT Flags,
                                    UINT V, int CaptionWidth) {
  TCustomKlTree* t = FTree;
  // Text starts at the top only if it can span several lines, no vertical flag was given and the
  // cell is taller than one line. Otherwise it is centred vertically.
  const bool top = (Item->Multiline() || Caption) && V == 0 && T.Height() - 1 > t->lineHeight_;
  if (!Caption) {
    // Over the cell's own background: only the DC's mode changes for the
    // text, since a clear canvas brush and back would make and free two
    // brushes per cell.
    TRect r = T;
    UINT vflag = top ? 0 : DT_VCENTER;
    HDC dc = Canvas->Handle();
    // The old mode is put back after the text because the DC is shared with the painters that
    // follow.
    const int mode = SetBkMode(dc, TRANSPARENT);
    kl::DrawTextWide(dc, Text.c_str(), -1, r, Flags | vflag | DT_NOPREFIX | DT_EXTERNALLEADING,
                     CellWidths());
    SetBkMode(dc, mode);
    return;
  }
  kl::TKlHTMLData* d = t->virtualityLevel_ != vlNone ? FRender->DefaultData()
                                                     : reinterpret_cast<kl::TKlHTMLData*>(Data);
  if (!d) return;
  // A caption wider than the space is cut to CaptionWidth. With right-aligned text the narrowed
  // box is moved to the right edge.
  int w = std::min<int>(d->TextSize.cx, CaptionWidth);
  int h = d->TextSize.cy;
  int left = t->rightAlignedText_ ? T.Right - w : T.Left;
  // Centred, then raised by one pixel: a height of 19 and a caption of 13 give 3 - 1 = 2.
  int y = top ? T.Top : T.Top + (T.Height() - h) / 2 - 1;
  FRender->SelectData(d);
  FRender->DrawTextEx(Canvas, TPoint(0, 0), TRect(left, y, left + w, y + h), true,
                      Canvas->Font()->Color(), d->DefaultBgColor, d->HighlightColor,
                      d->HighlightBgColor);
  // The renderer should not go on pointing at this item's data after the cell is drawn. In virtual
  // mode the default data is selected already.
  if (t->virtualityLevel_ == vlNone) FRender->SelectData(FRender->DefaultData());
}

// ---------------------------------------------------------------------------
// The main tree column

void TKlTreeView::DrawItemTreeCell(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R) {
  TCustomKlTree* t = FTree;
  TKlHeaderSections* sections = FHeader->Sections();
  TKlHeaderSection* main = t->showColumns_ && t->mainTreeColumn_ < sections->Count()
                               ? sections->Item(t->mainTreeColumn_)
                               : nullptr;
  // Cancels the scroll position for a locked main column. It is added to leftPosition_ further
  // down, which makes the shift zero.
  const int mainL = main && main == FHeader->LockedSection() ? -t->leftPosition_ : 0;
  const bool mirrored = t->rightAlignedTree_;
  TRect c;
  if (main) {
    c = TRect(SectionViewLeft(main), R.Top, SectionViewRight(main), R.Bottom);
    if (t->verticalLines_ && (!t->barStyle_ || t->barStyleVerticalLines_)) c.Right -= 1;
  } else {
    c = TRect(R.Left - t->leftPosition_, R.Top, R.Right - t->leftPosition_, R.Bottom);
  }
  // Consuming the cell: from the left, or from the right when mirrored.
  auto advance = [&](int By) {
    if (mirrored)
      c.Right -= By;
    else
      c.Left += By;
  };
  // Without a main section the text and style requests get -1 as their column.
  const int mainIndex = main ? t->mainTreeColumn_ : -1;
  TKlCellStyle* style = nullptr;
  if (Item->UseStyles()) {
    if (t->virtualityLevel_ != vlNone) {
      style = VirtStyle();
      t->DoVirtualStyleNeeded(Item, mainIndex, style);
    } else {
      style = Item->GetMainStyle();
    }
  }
  const bool inSelectColumn =
      (t->selectColumn_ == t->mainTreeColumn_ && t->showColumns_) || t->rowSelect_;
  TKlCellFillInput fin;
  fin.MainColumn = true;
  fin.HasStyle = style != nullptr;
  if (style) {
    fin.InheritProps = style->InheritProps;
    fin.CellColor = style->CellColor;
    fin.UseTextBackColor = style->UseTextBackColor;
  }
  fin.RowColorSet = FRowColorSet;
  fin.CurRowBkColor = t->curRowBkColor_;
  fin.ShowsSelection = ShowsSelection(Item) && inSelectColumn;
  fin.Selection = SelectionColors();
  fin.DropColours = inSelectColumn && DropLook(Item).Colours();
  fin.Drop = DropLook(Item);
  TKlCellFill fill = KlCellFill(fin);
  Canvas->Brush()->SetColor(fill.Brush);
  if (!style || FRowColorSet || style->InheritProps) Canvas->Font()->SetColor(t->curRowTextColor_);
  // From here on Bottom is one past the last pixel line, which FillRect and the painters below are
  // given. The fill comes before the indent is taken off, so it also covers lines, buttons and
  // images.
  c.Bottom += 1;
  if (fill.Fill) Canvas->FillRect(c);

  // The cell is used up step by step: item adjustment, root indent, levels, button, check box,
  // images and a small gap before the text. Moving one step shifts everything after it.
  advance(Item->IndentAdjust());
  // A full indent is reserved when root items have lines or buttons, otherwise a fifth of it: an
  // indent of 17 leaves 3.
  advance((t->showRoot_ && t->showLines_) || (t->showButtons_ && t->showRootButtons_)
              ? t->itemIndent_
              : t->itemIndent_ / 5);
  // Items that suppress their lines still carry their siblings' vertical
  // lines through their rows: the line painter leaves out their own parts.
  if (t->showLines_)
    DrawLines(Canvas, Item, R, c);
  else
    advance((Item->GetLevel() - 1) * t->itemIndent_);
  // The setting of the topmost ancestor counts for its whole branch, so the button space is taken
  // back evenly on all levels below it.
  TKlTreeItem* top = Item;
  while (top->GetParent()) top = top->GetParent();
  if (top->SuppressButtons()) advance(-t->itemIndent_);
  bool shownChildren = false;
  // One visible child is enough, so the search stops there. Hidden children count as well when
  // filtering is off.
  for (int i = 0; i < Item->GetChildrenCount() && !shownChildren; ++i)
    shownChildren = !t->filteredVisibility_ || !Item->GetChildren(i)->Hidden();
  if (t->showButtons_ && !Item->SuppressButtons() &&
      (t->showRootButtons_ || Item->GetLevel() > 0) &&
      (shownChildren || Item->ForceButtons() || t->showLeafButton_))
    DrawButtons(Canvas, Item, R, c, PartBitmap(), shownChildren || Item->ForceButtons());
  // The button's space is used up whether or not a button was drawn, so that items with and
  // without children line up.
  advance(t->itemIndent_);
  if (t->showCheckboxes_) DrawCheckBoxes(Canvas, Item, R, c, PartBitmap());
  // Cleared before the images, so the item does not keep marks from an earlier paint when images
  // are switched off.
  Item->SetImageDrawn(false, false);
  if (t->showImages_) DrawImages(Canvas, Item, R, c, PartBitmap());

  const bool noParts = !t->showButtons_ && !t->showLines_ && !t->showImages_ && !t->showCheckboxes_;
  const int gap = t->itemIndent_ / 3;
  // Turns view coordinates back into scrolled content coordinates for the stored extents. With
  // scroll 50, a text at 20 is stored as 70; in a locked main column it stays 20.
  const int shift = t->leftPosition_ + mainL;
  WideString text =
      t->virtualityLevel_ != vlNone ? t->DoVirtualTextNeeded(Item, mainIndex) : Item->GetText();
  // Owner-drawn cells skip the text painter, so their extents are stored here. Focus rectangle and
  // strike-out line need them later.
  if (t->IsOwnerDrawnCell(Item, mainIndex, text, style)) {
    t->DoItemDraw(Item, Canvas, c, t->mainTreeColumn_);
    advance(gap);
    Item->TextLeft = c.Left + shift;
    Item->TextRight = c.Right + shift;
    if (noParts) (mirrored ? Item->TextRight += gap : Item->TextLeft -= gap);
    return;
  }
  advance(gap);
  if (!style || style->DrawStyle == KlhsText)
    DrawMainText(Canvas, Item, style, text, c, shift, noParts);
  Canvas->Brush()->SetStyle(bsSolid);
  if (style && style->DrawStyle == KlhsPictureOnly && style->Bitmap) {
    DrawCellPicture(Canvas, style->Bitmap, c);
    Item->TextLeft = c.Left;
    Item->TextRight = c.Right + shift;
  }
}

// Works out font, colours and flags in rising priority: style or item, hot tracking, selection,
// drop. It then measures, draws and stores the text extents that focus and strike-out use.
void TKlTreeView::DrawMainText(TCanvas* Canvas, TKlTreeItem* Item, TKlCellStyle* Style,
                               const WideString& Text, const TRect& C, int Shift, bool NoParts) {
  TCustomKlTree* t = FTree;
  TFont* treeFont = t->TControl::Font();
  bool transparent = false, fill = FRowColorSet;
  UINT flags = 0, v = 0;
  TFontStyles fontStyle;
  if (Style) {
    flags = static_cast<UINT>(Style->DrawFlags);
    v = flags & 12;
    if (FRowColorSet || Style->InheritProps) {
      Canvas->Font()->SetColor(t->curRowTextColor_);
      Canvas->Brush()->SetColor(t->curRowBkColor_);
    } else {
      Canvas->Brush()->SetColor(Style->TextBackColor);
      Canvas->Font()->SetColor(Style->TextColor);
      transparent = !Style->UseTextBackColor;
      fill = true;
    }
    if (Style->InheritProps) {
      fontStyle = t->ItemFontStyle(Item);
      SetFontIfDifferent(Canvas->Font(), treeFont->Name(), treeFont->Size(), fontStyle);
      TKlHeaderSections* sections = FHeader->Sections();
      // An inheriting style gives up its own flags: alignment comes from the main section, and v
      // is cleared so that the style's vertical flags do not count either.
      flags = DT_LEFT;
      if (t->showColumns_ && t->mainTreeColumn_ < sections->Count()) {
        kl::TKlSAlignment a = sections->Item(t->mainTreeColumn_)->Alignment();
        flags = a == kl::hsaCenter ? DT_CENTER : a == kl::hsaRight ? DT_RIGHT : DT_LEFT;
      }
      flags |= DT_NOPREFIX;
      if (!Item->Multiline()) flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
      v = 0;
    } else {
      fontStyle = Style->FontStyles;
      SetFontIfDifferent(Canvas->Font(), Style->FontName, Style->FontSize, fontStyle);
    }
  } else {
    Canvas->Font()->SetColor(t->curRowTextColor_);
    Canvas->Brush()->SetColor(t->curRowBkColor_);
    fontStyle = t->ItemFontStyle(Item);
    SetFontIfDifferent(Canvas->Font(), treeFont->Name(), treeFont->Size(), fontStyle);
    if (!Item->ParentColors()) {
      Canvas->Font()->SetColor(Item->Color());
      if (Item->UseBkColor())
        Canvas->Brush()->SetColor(Item->BkColor());
      else
        transparent = true;
      // The item's own background is filled unless the row is coloured from another source. A row
      // colour that is the item's own is still filled.
      fill = !FRowColorSet || FOwnRowColor;
    }
    flags = (t->rightAlignedTree_ ? DT_RIGHT : DT_LEFT) | DT_NOPREFIX;
    if (!Item->Multiline()) flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
    if (t->rightAlignedText_) flags |= DT_RTLREADING;
  }
  const bool hot = t->tracking_ && Item == FTrackItem;
  if (hot && t->underlineTracked_) fontStyle.Include(fsUnderline);
  Canvas->Font()->SetStyle(fontStyle);
  TKlSelectionColors sel = SelectionColors();
  const bool selected =
      ShowsSelection(Item) && (t->selectColumn_ == -1 || t->selectColumn_ == t->mainTreeColumn_ ||
                               t->rowSelect_ || !t->showColumns_);
  if (selected) {
    Canvas->Brush()->SetColor(sel.Bk());
    Canvas->Font()->SetColor(sel.Text());
    // An inactive selection leaves transparency as it was, so a transparent text gets the
    // selection's text colour but no filled background.
    if (sel.Active) transparent = false;
    fill = true;
  }
  if (hot) {
    // Selection colours win over the tracking colour, so a selected item does not change colour
    // under the mouse.
    bool selectedHere =
        ShowsSelection(Item) && (t->rowSelect_ || t->selectColumn_ == -1 ||
                                 (t->showColumns_ && t->selectColumn_ == t->mainTreeColumn_));
    if (selectedHere) {
      Canvas->Brush()->SetColor(sel.Bk());
      Canvas->Font()->SetColor(sel.Text());
    } else {
      Canvas->Font()->SetColor(t->trackColor_);
    }
  }
  TKlDropLook d = DropLook(Item);
  if (d.Colours() && (t->selectColumn_ == -1 || t->selectColumn_ == t->mainTreeColumn_ ||
                      t->rowSelect_ || !t->showColumns_)) {
    Canvas->Brush()->SetColor(d.Bk());
    Canvas->Font()->SetColor(d.Text());
    fill = true;
  }
  Canvas->Font()->SetCharset(treeFont->Charset());
  const bool caption = IsCaption(Item, Text);
  TKlHTMLData* data = Item->MainRenderData();
  TSize size = MeasureCellText(Canvas, Item, Text, caption, data, transparent);
  TRect tr = KlMainTextRect(C.Left, C.Right, C.Top, C.Bottom, size.cx, t->rightAlignedTree_);
  const int gap = t->itemIndent_ / 3;
  if (tr.Left < tr.Right) {
    if (fill && !transparent) Canvas->FillRect(tr);
    // Text starts one pixel inside its filled box. The step is undone before the extents are
    // stored.
    tr.Left += 1;
    if (caption) Canvas->Brush()->SetStyle(bsClear);
    DrawTextOrCaption(Canvas, Item, Text, caption, data, tr, flags, v, tr.Right - C.Left);
    tr.Left -= 1;
    // Extents are one pixel wider than the box on both sides: 40 to 100 with Shift 50 is stored as
    // 89 to 151.
    Item->TextLeft = tr.Left + Shift - 1;
    Item->TextRight = tr.Right + Shift + 1;
    if (NoParts) (t->rightAlignedTree_ ? Item->TextRight += gap : Item->TextLeft -= gap);
  } else {
    // No room is left in the column, so nothing is drawn and the extents collapse to a single
    // point.
    Item->TextLeft = Item->TextRight = tr.Left + Shift - 1;
  }
}

// A scratch bitmap the part painters draw through.
TBitmap* TKlTreeView::PartBitmap() {
  // Made on first use and shared by the button, check box and image painters of every row, so
  // nothing in it may be relied on from one part to the next.
  if (!FPartBitmap) FPartBitmap = Create<TBitmap>();
  return FPartBitmap;
}

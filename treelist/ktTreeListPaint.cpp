// The colour and selection decisions of the tree list's painting and its
// primitive drawing routines.
#include "ktTreeListPaint.h"

#include <algorithm>

#include "Bitmaps.h"
#include "ImgList.h"
#include "ktUtils.h"

namespace kt {

// --- selection and colours -----------------------------------------------------------------

bool ktIsCellSelected(const TktSelectionFacts& F) {
  if (!F.rowSelected) return false;
  // While the new item row is active, a single-select tree shows no node as selected; with
  // multi-select the selected nodes keep their look.
  if (F.newItemRowActive && !F.multiSelect) return false;
  if (F.hideSelection && !F.controlFocused) return false;
  if (F.rowSelect) return true;
  // From here on, cells are selected one by one. Multi-select without inversion still marks every
  // cell of a selected row, whatever column has the focus.
  if (F.multiSelect && !F.invertSelect) return true;
  // Inverted multi-select marks the whole row unless it is the focused node's, because only that
  // row has a focused cell to leave out.
  if (F.multiSelect && F.invertSelect && (F.newItemRowActive || !F.nodeFocused)) return true;
  // With invertSelect false this is true for the focused column alone; with it true, for every
  // column except the focused one. The focused cell then stands out by being the unselected one.
  return F.focusedColumn != F.invertSelect;
}

// Applies the same three refusals as ktIsCellSelected but consults no column. With none of the
// three options set it returns false, even on a row whose focused cell is selected.
bool ktIsRowPartSelected(const TktSelectionFacts& F) {
  if (!F.rowSelected) return false;
  if (F.newItemRowActive && !F.multiSelect) return false;
  if (F.hideSelection && !F.controlFocused) return false;
  return F.rowSelect || F.invertSelect || F.multiSelect;
}

// The tests run in order of precedence: drop target, unselected or hidden selection, focused
// selection, unfocused selection. Each result pairs the text and background colours with the state
// they stand for.
TktPartColors ktPartColors(const TktPartColorFacts& F) {
  // A drop onto the focused node shows it highlighted although the drag has
  // taken the focus away.
  if (!F.controlFocused && F.dragOver && F.nodeFocused)
    return {F.highlightTextColor, F.highlightColor, pcsHighlight};
  // A selection that is hidden while the control lacks the focus takes the same path as no
  // selection, so such a row falls back to its group or normal colours.
  if (!F.selected || (F.hideSelection && !F.controlFocused)) {
    // Only the group text colour has a fallback: clNone means the ordinary font colour, while
    // groupColor is used as given.
    if (F.groupLook)
      return {F.groupTextColor == clNone ? F.fontColor : F.groupTextColor, F.groupColor, pcsGroup};
    return {F.fontColor, F.backColor, pcsNormal};
  }
  if (F.controlFocused) return {F.highlightTextColor, F.highlightColor, pcsHighlight};
  // Reached only by a selected part of an unfocused control with hideSelection off, since line
  // order above has already dealt with the other cases.
  return {F.hideSelectionTextColor, F.hideSelectionColor, pcsHideSelection};
}

// The two hide flags apply in different states: HideFocusRectOption counts only while the control
// is focused, HideFocusRect only while it is not. DragOver likewise suppresses just the unfocused
// frame.
TktFocusMark ktFocusMarkKind(bool ControlFocused, bool HideFocusRectOption, bool HideFocusRect,
                             bool DragOver) {
  if (ControlFocused) return HideFocusRectOption ? fmNone : fmFocusRect;
  if (HideFocusRect || DragOver) return fmNone;
  return fmInvertedFrame;
}

// --- primitives ----------------------------------------------------------------------------

namespace {

// Right and Bottom are exclusive, as in any RECT. ColorToRGB must come first because a TColor may
// name a system colour, which CreateSolidBrush cannot take. The brush is created here, so it is
// deleted here.
void FillSolid(HDC DC, int Left, int Top, int Right, int Bottom, TColor Color) {
  RECT r{Left, Top, Right, Bottom};
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color)));
  FillRect(DC, &r, brush);
  DeleteObject(brush);
}

}  // namespace

// Draws a 9 by 9 box centred horizontally in Rect but vertically on MidY; Rect's top and bottom
// are not used. With Rect from 0 to 19 and MidY 10, the box starts at 5, 6 and its bar lies on row
// 10. The inside is not filled, so the background shows through.
void DrawTreeButton(TCanvas* Canvas, const TRect& Rect, int MidY, bool Plus) {
  HDC dc = Canvas->Handle();
  int left = Rect.Left + (Rect.Right - Rect.Left - 9) / 2;
  int top = MidY - 4;
  RECT frame{left, top, left + 9, top + 9};
  // The system's own brushes of these colours: a button a parent row makes
  // and frees none.
  FrameRect(dc, &frame, GetSysColorBrush(COLOR_GRAYTEXT));
  HBRUSH text = GetSysColorBrush(COLOR_WINDOWTEXT);
  RECT bar{left + 2, MidY, left + 7, MidY + 1};
  FillRect(dc, &bar, text);
  if (Plus) {
    RECT vertical{left + 4, top + 2, left + 5, top + 7};
    FillRect(dc, &vertical, text);
  }
}

// Copies the bitmap at its own size. One larger than Rect gets a negative offset and spills over
// the edges, because nothing here clips it.
void DrawBitmapCentred(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Empty()) return;
  const int w = Bitmap->Width(), h = Bitmap->Height();
  BitBlt(Canvas->Handle(), Rect.Left + (Rect.Right - Rect.Left - w) / 2,
         Rect.Top + (Rect.Bottom - Rect.Top - h) / 2, w, h, Bitmap->Canvas()->Handle(), 0, 0,
         SRCCOPY);
}

void DrawTreeButtonBitmap(TCanvas* Canvas, const TRect& Rect, bool Plus) {
  DrawBitmapCentred(
      Canvas, Rect,
      Plus ? TCustomktTreeList::PlusButtonBitmap() : TCustomktTreeList::MinusButtonBitmap());
}

void DrawSortMark(HDC DC, const TRect& Rect, bool Up) {
  // The triangle's box: 8 wide, 7 high, centred.
  int l = Rect.Left + (Rect.Right - Rect.Left - 8) / 2;
  // LineTo leaves out its end point, so lines aimed at t + 7 stop on row t + 6 and stay inside the
  // 7 rows. The same holds for l + 8 in an 8 pixel width.
  int t = Rect.Top + (Rect.Bottom - Rect.Top - 7) / 2;
  HPEN shadow = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
  HPEN light = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));
  HGDIOBJ old = SelectObject(DC, shadow);
  if (Up) {
    // Left slope in shadow; right slope and base lit.
    MoveToEx(DC, l + 3, t, nullptr);
    LineTo(DC, l, t + 7);
    SelectObject(DC, light);
    MoveToEx(DC, l + 4, t, nullptr);
    LineTo(DC, l + 7, t + 7);
    // The base comes last and therefore paints over the foot of the shadowed left slope.
    MoveToEx(DC, l, t + 6, nullptr);
    LineTo(DC, l + 8, t + 6);
  } else {
    // Top edge and left slope in shadow; right slope lit.
    MoveToEx(DC, l, t, nullptr);
    LineTo(DC, l + 8, t);
    MoveToEx(DC, l, t, nullptr);
    LineTo(DC, l + 3, t + 7);
    SelectObject(DC, light);
    MoveToEx(DC, l + 7, t, nullptr);
    LineTo(DC, l + 4, t + 7);
  }
  // The pens must be out of the DC before they are deleted, as GDI does not free an object that is
  // still selected.
  SelectObject(DC, old);
  DeleteObject(shadow);
  DeleteObject(light);
}

// DrawFocusRect works by XOR, so a second call with the same rectangle removes the first. Fixed
// black and white colours keep its pattern independent of whatever colours the DC holds, which are
// put back afterwards.
void DrawFocusRectangle(HDC DC, const TRect& Rect) {
  COLORREF oldBack = SetBkColor(DC, RGB(0, 0, 0));
  COLORREF oldText = SetTextColor(DC, RGB(255, 255, 255));
  RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  DrawFocusRect(DC, &r);
  SetBkColor(DC, oldBack);
  SetTextColor(DC, oldText);
}

// Inverts each border pixel exactly once; a pixel inverted twice would return to its old colour
// and leave a gap. The top and bottom rows own the corners and the sides skip them: a 3 by 3 frame
// is 3 + 3 + 1 + 1 = 8 pixels. The size tests stop opposite sides from coinciding when the frame
// is one pixel wide or high. Drawing it again erases it.
void DrawInvertedFrame(HDC DC, const TRect& Rect) {
  int w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
  if (w <= 0 || h <= 0) return;
  PatBlt(DC, Rect.Left, Rect.Top, w, 1, DSTINVERT);
  if (h > 1) PatBlt(DC, Rect.Left, Rect.Bottom - 1, w, 1, DSTINVERT);
  if (h > 2) {
    PatBlt(DC, Rect.Left, Rect.Top + 1, 1, h - 2, DSTINVERT);
    if (w > 1) PatBlt(DC, Rect.Right - 1, Rect.Top + 1, 1, h - 2, DSTINVERT);
  }
}

namespace {

// Fills the whole cell, then draws the text transparently in a box inset by 2 pixels at the sides
// and Offset above and below. Font and text colour are those already in the DC, and Length must
// not exceed the text.
void DrawWrappedText(HDC DC, const TRect& Rect, HBRUSH Brush, int Offset, TAlignment Alignment,
                     bool EndEllipsis, bool MultiLine, int Length, const AnsiString& Text) {
  RECT cell{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  FillRect(DC, &cell, Brush);
  int oldMode = SetBkMode(DC, TRANSPARENT);
  RECT box{cell.left + 2, cell.top + Offset, cell.right - 2, cell.bottom - Offset};
  UINT flags = DT_EXPANDTABS | DT_NOPREFIX;
  // The bitwise or binds tighter than the conditional, so single-line text gets both flags.
  // Vertical centring works only together with DT_SINGLELINE.
  flags |= MultiLine ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
  if (EndEllipsis) flags |= DT_END_ELLIPSIS;
  if (Alignment == taRightJustify)
    flags |= DT_RIGHT;
  else if (Alignment == taCenter)
    flags |= DT_CENTER;
  DrawTextA(DC, Text.c_str(), Length, &box, flags);
  SetBkMode(DC, oldMode);
}

}  // namespace

// Chooses between a quick ExtTextOut path and DrawWrappedText, which handles wrapping, ellipses
// and colours the device cannot show exactly. Font, text colour and background colour are expected
// to be set in DC: BackgroundColour is only tested here, while the opaque output uses the DC's own
// background colour.
void DrawCellText(HDC DC, const TRect& Rect, HBRUSH Brush, bool TextOnly, bool LowerText,
                  bool UseBuffer, TAlignment Alignment, bool EndEllipsis, bool MultiLine,
                  int Length, const AnsiString& Text, TBitmap* Buffer, TColor BackgroundColour) {
  const int offset = LowerText ? 2 : 1;
  // A negative Length becomes 0 and one past the end becomes the text's size, so the calls below
  // never read beyond the string.
  Length = std::max(0, std::min(Length, static_cast<int>(Text.size())));
  COLORREF back = static_cast<COLORREF>(ColorToRGB(BackgroundColour));
  // Opaque text output fills with a solid device colour. If the nearest solid colour differs from
  // the wanted one, the cell is filled with Brush on the slower path instead.
  if (TextOnly || (!MultiLine && !EndEllipsis && GetNearestColor(DC, back) == back)) {
    // The text box ends 2 pixels before the right edge and, unless left-aligned, starts 2 pixels
    // in. For Rect 10 to 60 it is 12 to 58, so centred text 20 wide starts at 35 - 10 = 25. The
    // min and max keep the box from turning inside out in very narrow cells.
    RECT box{Rect.Left, Rect.Top, std::max(Rect.Left, Rect.Right - 2), Rect.Bottom};
    if (Alignment != taLeftJustify) box.left = std::min(box.right, Rect.Left + 2);
    SIZE extent{};
    // Measures the whole text although only Length characters are drawn. A prefix thus lands
    // exactly where it stands in the full aligned text, which DrawSearchMatch depends on.
    GetTextExtentPoint32A(DC, Text.c_str(), static_cast<int>(Text.size()), &extent);
    int x = Rect.Left + 2;
    if (Alignment == taRightJustify)
      x = box.right - extent.cx;
    else if (Alignment == taCenter)
      x = (box.left + box.right) / 2 - extent.cx / 2;
    if (TextOnly) {
      // Without ETO_OPAQUE only the background behind the characters is painted and the rest of
      // the cell stays as it was. Brush is not touched on this path, so it may be null.
      int oldMode = SetBkMode(DC, OPAQUE);
      ExtTextOutA(DC, x, Rect.Top + offset, ETO_CLIPPED, &box, Text.c_str(), Length, nullptr);
      SetBkMode(DC, oldMode);
      return;
    }
    ExtTextOutA(DC, x, Rect.Top + offset, ETO_CLIPPED | ETO_OPAQUE, &box, Text.c_str(), Length,
                nullptr);
    // The opaque output covered only the box, so the strips beside it are filled with Brush. For
    // left-aligned text the left strip is empty and is skipped.
    RECT margin{box.right, Rect.Top, Rect.Right, Rect.Bottom};
    if (margin.left < margin.right) FillRect(DC, &margin, Brush);
    margin = RECT{Rect.Left, Rect.Top, box.left, Rect.Bottom};
    if (margin.left < margin.right) FillRect(DC, &margin, Brush);
    return;
  }
  const int w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
  if (!UseBuffer || !Buffer || w <= 0 || h <= 0) {
    DrawWrappedText(DC, Rect, Brush, offset, Alignment, EndEllipsis, MultiLine, Length, Text);
    return;
  }
  Buffer->SetSize(w, h);
  HDC bufferDC = Buffer->Canvas()->Handle();
  // The buffer has its own DC, so the font and text colour are carried over from the target. Both
  // are restored after the copy so that the buffer does not keep a font it does not own.
  HGDIOBJ oldFont = SelectObject(bufferDC, GetCurrentObject(DC, OBJ_FONT));
  COLORREF oldText = SetTextColor(bufferDC, GetTextColor(DC));
  DrawWrappedText(bufferDC, TRect(0, 0, w, h), Brush, offset, Alignment, EndEllipsis, MultiLine,
                  Length, Text);
  BitBlt(DC, Rect.Left, Rect.Top, w, h, bufferDC, 0, 0, SRCCOPY);
  SetTextColor(bufferDC, oldText);
  SelectObject(bufferDC, oldFont);
}

// Fills the cell and draws wrapped text in it, either straight to DC or in the buffer with a final
// copy. Colour and Font come from the parameters, unlike DrawCellText, which takes them from the
// DC.
void DrawPreviewText(HDC DC, const TRect& Rect, HBRUSH Brush, int Indent, const AnsiString& Text,
                     TColor Colour, HFONT Font, bool UseBuffer, TBitmap* Buffer) {
  const int w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
  if (w <= 0 || h <= 0) return;
  const bool buffered = UseBuffer && Buffer;
  HDC target = DC;
  RECT cell{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  if (buffered) {
    Buffer->SetSize(w, h);
    target = Buffer->Canvas()->Handle();
    // The buffer holds just this cell, so drawing moves to its origin; the copy at the end puts it
    // back at Rect's position.
    cell = RECT{0, 0, w, h};
  }
  FillRect(target, &cell, Brush);
  HGDIOBJ oldFont = SelectObject(target, Font);
  COLORREF oldText = SetTextColor(target, static_cast<COLORREF>(ColorToRGB(Colour)));
  int oldMode = SetBkMode(target, TRANSPARENT);
  // With a width of 100 and an Indent of 20 the text runs from 21 to 99. An Indent that uses up
  // the width leaves an empty box, and only the background is painted.
  RECT box{cell.left + Indent + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
  if (box.left < box.right)
    DrawTextA(target, Text.c_str(), static_cast<int>(Text.size()), &box,
              DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS);
  SetBkMode(target, oldMode);
  SetTextColor(target, oldText);
  SelectObject(target, oldFont);
  if (buffered) BitBlt(DC, Rect.Left, Rect.Top, w, h, target, 0, 0, SRCCOPY);
}

// Builds a 12 by 12 button image. After the edges, the face fills pixels 1 to 9 both ways, leaving
// the inner bottom and right edge on pixel 10 visible. The bar and the upright are 5 pixels long
// and cross at 5, 5, the middle of that face.
void DrawButtonBitmap(TBitmap* Bitmap, bool Plus) {
  Bitmap->SetSize(12, 12);
  HDC dc = Bitmap->Canvas()->Handle();
  RECT r{0, 0, 12, 12};
  DrawEdge(dc, &r, BDR_SUNKENINNER, BF_TOPLEFT);
  DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
  InflateRect(&r, -1, -1);
  DrawEdge(dc, &r, BDR_SUNKENINNER, BF_BOTTOMRIGHT);
  FillSolid(dc, r.left, r.top, r.right - 1, r.bottom - 1, clBtnFace);
  FillSolid(dc, 3, 5, 8, 6, clBtnText);
  if (Plus) FillSolid(dc, 5, 3, 6, 8, clBtnText);
}

}  // namespace kt

namespace kt {

// --- header-like cells and the other primitives ---------------------------------------------

void ktFillRect(HDC DC, const TRect& Rect, HBRUSH Brush) {
  if (Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) return;
  RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  FillRect(DC, &r, Brush);
}

namespace ktpaint {

void Edge(HDC DC, int Left, int Top, int Right, int Bottom, UINT EdgeKind, UINT Flags) {
  // DrawHeaderEdge insets its side edges by fixed amounts, which can turn the rectangle inside
  // out: 3 pixels high with an inset of 2 at both ends leaves nothing. Such edges are dropped
  // here.
  if (Right <= Left || Bottom <= Top) return;
  RECT r{Left, Top, Right, Bottom};
  DrawEdge(DC, &r, EdgeKind, Flags);
}

}  // namespace ktpaint

void DrawImageCentred(TCanvas* Canvas, const TRect& Rect, TCustomImageList* Images, int Index) {
  // A null list or an index out of range draws nothing, so callers need not check either.
  if (!Images || Index < 0 || Index >= Images->Count()) return;
  Images->Draw(Canvas, Rect.Left + (Rect.Width() - Images->Width()) / 2,
               Rect.Top + (Rect.Height() - Images->Height()) / 2, Index);
}

void DrawFlatTreeButton(HDC DC, const TRect& Rect, bool Plus) {
  const int l = Rect.Left + (Rect.Width() - 11) / 2;
  const int t = Rect.Top + (Rect.Height() - 11) / 2;
  // The soft edge one pixel right and below the box, then the framed box.
  ktpaint::Edge(DC, l + 1, t + 1, l + 12, t + 12, BDR_RAISEDINNER, BF_RECT | BF_SOFT);
  // The box covers all of the soft edge but its rightmost column and bottom row, so it has to be
  // painted after it.
  RECT box{l, t, l + 11, t + 11};
  FillRect(DC, &box, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(DC, &box, GetSysColorBrush(COLOR_WINDOWFRAME));
  RECT bar{l + 3, t + 5, l + 8, t + 6};
  FillRect(DC, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
  if (Plus) {
    RECT vertical{l + 5, t + 3, l + 6, t + 8};
    FillRect(DC, &vertical, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
}

// Paints border and background, then narrows Rect to the area left for content; a caller that
// still needs the full cell must keep a copy. Pressed changes only the standard look, and the
// other looks are inverted by the callers.
void DrawHeaderEdge(HDC DC, TRect& Rect, HBRUSH Brush, TktLookAndFeel LookAndFeel, int EdgeKind,
                    bool Pressed) {
  RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  if (LookAndFeel == lfStandard) {
    // BF_ADJUST shrinks r by each edge drawn, so the next edge nests inside and the fill spares
    // them all. A 20 by 10 cell leaves 1, 1 to 18, 8, or 1, 1 to 19, 9 when pressed, as one edge
    // fewer is drawn.
    DrawEdge(DC, &r, BDR_RAISEDOUTER, BF_BOTTOMRIGHT | BF_ADJUST);
    if (!Pressed) DrawEdge(DC, &r, BDR_RAISEDINNER, BF_BOTTOMRIGHT | BF_ADJUST);
    DrawEdge(DC, &r, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_TOPLEFT | BF_ADJUST);
    FillRect(DC, &r, Brush);
    Rect = TRect(r.left, r.top, r.right, r.bottom);
    return;
  }
  if (EdgeKind == 0) {
    if (LookAndFeel == lfUltraFlat)
      FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    else
      DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
    InflateRect(&r, -1, -1);
    FillRect(DC, &r, Brush);
    // The extra pixel at each side makes the content area match the one returned for the other
    // edge kinds: 2, 1 to 18, 9 in a 20 by 10 cell.
    Rect = TRect(r.left + 1, r.top, r.right - 1, r.bottom);
    return;
  }
  // Here the fill covers the whole cell, so it must precede the edges, which are drawn over it.
  FillRect(DC, &r, Brush);
  const int l = r.left, t = r.top, rt = r.right, b = r.bottom;
  if (LookAndFeel == lfUltraFlat) {
    ktpaint::Edge(DC, l, t, rt, b, BDR_SUNKENOUTER, BF_TOP | BF_BOTTOM | BF_FLAT);
  } else {
    ktpaint::Edge(DC, l, t, rt, b, BDR_RAISEDINNER, BF_TOP | BF_BOTTOM);
    const int inset = EdgeKind == 2 ? 1 : 2;
    ktpaint::Edge(DC, l, t + inset, rt, b - inset, BDR_RAISEDINNER, BF_LEFT);
  }
  if (EdgeKind == 1)
    ktpaint::Edge(DC, l, t, rt, b - 1, BDR_RAISEDINNER, BF_RIGHT);
  else
    ktpaint::Edge(DC, l, t + 2, rt, b - 2, BDR_RAISEDINNER, BF_RIGHT);
  Rect = TRect(l + 2, t + 1, rt - 2, b - 1);
}

void DrawHeaderEdgeInverted(HDC DC, TRect& Rect, HBRUSH Brush, TktLookAndFeel LookAndFeel,
                            int EdgeKind, bool Pressed) {
  // DrawHeaderEdge narrows Rect, but the inversion has to cover the borders too. Anything drawn
  // after this function returns is not inverted.
  const TRect whole = Rect;
  DrawHeaderEdge(DC, Rect, Brush, LookAndFeel, EdgeKind, Pressed);
  if (Pressed && LookAndFeel != lfStandard) {
    RECT r{whole.Left, whole.Top, whole.Right, whole.Bottom};
    InvertRect(DC, &r);
  }
}

void DrawDropDownButton(HDC DC, const TRect& Rect, int State) {
  RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  if (r.right <= r.left || r.bottom <= r.top) return;
  FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&r, -1, -1);
  // State is a set of bits, and pressed wins over hot when both are set.
  const bool pressed = State & ktHeaderButtonPressed, hot = State & ktHeaderButtonHot;
  FillRect(DC, &r,
           GetSysColorBrush(pressed ? COLOR_BTNTEXT
                            : hot   ? COLOR_BTNSHADOW
                                    : COLOR_BTNFACE));
  // A downward triangle half the inner width wide, odd, centred.
  int width = (r.right - r.left) / 2;
  // An odd width lets the rows shrink by 2 down to a one pixel tip. A 15 pixel button has 13
  // inside: half is 6, reduced to 5, giving rows of 5, 3 and 1. An inner width below 2 yields no
  // triangle.
  if (width % 2 == 0) --width;
  if (width <= 0) return;
  const int height = (width + 1) / 2;
  const int x = r.left + (r.right - r.left - width) / 2;
  const int y = r.top + (r.bottom - r.top - height) / 2;
  HBRUSH brush = GetSysColorBrush(pressed || hot ? COLOR_WINDOW : COLOR_BTNTEXT);
  for (int i = 0; i < height; ++i) {
    RECT line{x + i, y + i, x + width - i, y + i + 1};
    FillRect(DC, &line, brush);
  }
}

// Composes the whole cell in Buffer at the origin and copies only the part inside Clip. Space is
// handed out in order: drop-down button and sort mark from the right, glyph from the left, text in
// what remains. Buffer is required here, unlike in DrawCellText.
void DrawHeaderCell(HDC DC, const TRect& Rect, const TRect& Clip, int DropDownState,
                    TktLookAndFeel LookAndFeel, int EdgeKind, TBitmap* Glyph,
                    TktTreeListColumnSort SortMark, TAlignment Alignment, bool MultiLine,
                    bool Pressed, const AnsiString& Text, TBitmap* Buffer, HBRUSH Brush) {
  const int w = Rect.Width(), h = Rect.Height();
  if (w <= 0 || h <= 0) return;
  EnsureBitmapSize(Buffer, w, h);
  HDC dc = Buffer->Canvas()->Handle();
  HGDIOBJ oldFont = SelectObject(dc, GetCurrentObject(DC, OBJ_FONT));
  const COLORREF oldText = SetTextColor(dc, GetTextColor(DC));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TRect inner(0, 0, w, h);
  DrawHeaderEdge(dc, inner, Brush, LookAndFeel, EdgeKind, Pressed);
  // The content moves with a pressed standard cell.
  TRect box(inner.Left + 1, inner.Top + 1, inner.Right - 1, inner.Bottom - 1);
  if (Pressed && LookAndFeel == lfStandard) {
    // A 100 by 20 cell has its box at 2, 2 at rest and 3, 3 when pressed. The right side moves
    // from 97 to 98 as well, so the width stays 95 and the text does not reflow.
    box.Left = inner.Left + 2;
    box.Top = inner.Top + 2;
  }
  box.Bottom -= 1;
  // The button and the mark appear only if they fit whole. In a box 20 wide the 15 pixel button
  // leaves 5, so the sort mark is left out.
  if (DropDownState != 0 && box.Width() > 14) {
    DrawDropDownButton(dc, TRect(box.Right - 15, box.Top, box.Right, box.Bottom), DropDownState);
    box.Right -= 15;
  }
  if (SortMark != csNone && box.Width() > 15) {
    DrawSortMark(dc, TRect(box.Right - 16, box.Top, box.Right, box.Bottom), SortMark == csUp);
    box.Right -= 16;
  }
  if (Glyph && !Glyph->Empty()) {
    // A glyph wider than the remaining space is cut to it, which leaves no width for text, and the
    // text is then skipped.
    const int gw = std::min<int>(Glyph->Width(), std::max<int>(box.Width(), 0));
    const int top = box.Top + (box.Height() - Glyph->Height()) / 2;
    DrawTransparentBitmap(dc, Brush, TRect(box.Left, top, box.Left + gw, top + Glyph->Height()),
                          Glyph);
    box.Left += gw;
  }
  if (!Text.empty() && box.Width() > 0) {
    RECT r{box.Left, box.Top, box.Right, box.Bottom};
    UINT flags = DT_EXPANDTABS | DT_NOPREFIX;
    if (Alignment == taRightJustify)
      flags |= DT_RIGHT;
    else if (Alignment == taCenter)
      flags |= DT_CENTER;
    if (MultiLine) {
      flags |= DT_WORDBREAK;
    } else {
      flags |= DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
      SIZE extent{};
      GetTextExtentPoint32A(dc, Text.c_str(), static_cast<int>(Text.size()), &extent);
      // A line that fits needs no clipping; a longer one stays clipped and ends in an ellipsis.
      if (extent.cx <= box.Width()) flags |= DT_NOCLIP;
    }
    DrawTextA(dc, Text.c_str(), static_cast<int>(Text.size()), &r, flags);
  }
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  SelectObject(dc, oldFont);
  // The source offset follows the clipped corner: with Rect.Left 50 and Clip.Left 70, copying
  // starts at buffer column 20. The buffer's DC is restored before the early return, so it never
  // keeps the borrowed font.
  const int l = std::max(Rect.Left, Clip.Left), t = std::max(Rect.Top, Clip.Top);
  const int r = std::min(Rect.Right, Clip.Right), b = std::min(Rect.Bottom, Clip.Bottom);
  if (r <= l || b <= t) return;
  BitBlt(DC, l, t, r - l, b - t, dc, l - Rect.Left, t - Rect.Top, SRCCOPY);
  // The inversion happens on the target after the copy, so it takes in text and glyph, and it
  // stays within the clipped area.
  if (Pressed && LookAndFeel != lfStandard) {
    RECT inv{l, t, r, b};
    InvertRect(DC, &inv);
  }
}

void DrawIndicatorCell(HDC DC, const TRect& Rect, const TRect& Clip, TktLookAndFeel LookAndFeel,
                       int Kind, TCustomImageList* Images, TBitmap* Buffer, HBRUSH Brush) {
  const int w = Rect.Width(), h = Rect.Height();
  if (w <= 0 || h <= 0) return;
  EnsureBitmapSize(Buffer, w, h);
  TCanvas* canvas = Buffer->Canvas();
  HDC dc = canvas->Handle();
  TRect inner(0, 0, w, h);
  if (LookAndFeel == lfUltraFlat) {
    RECT r{0, 0, w, h};
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_BOTTOMRIGHT | BF_FLAT | BF_ADJUST);
    FillRect(dc, &r, Brush);
  } else {
    DrawHeaderEdge(dc, inner, Brush, LookAndFeel, 0, false);
  }
  // Kinds 1 to 5 map to images 0 to 4, and other values leave the cell blank. The image is centred
  // on the whole cell, not on the area inside the edges.
  if (Kind >= 1 && Kind <= 5) DrawImageCentred(canvas, TRect(0, 0, w, h), Images, Kind - 1);
  const int l = std::max(Rect.Left, Clip.Left), t = std::max(Rect.Top, Clip.Top);
  const int r = std::min(Rect.Right, Clip.Right), b = std::min(Rect.Bottom, Clip.Bottom);
  if (r > l && b > t) BitBlt(DC, l, t, r - l, b - t, dc, l - Rect.Left, t - Rect.Top, SRCCOPY);
}

void DrawBottomButton(HDC DC, const TRect& Rect, bool Flag1, bool Flag2) {
  int back = COLOR_BTNFACE, cross = COLOR_BTNTEXT;
  // Flag2 takes precedence over Flag1 when both are set.
  if (Flag2) {
    back = COLOR_WINDOWFRAME;
    cross = COLOR_WINDOW;
  } else if (Flag1) {
    back = COLOR_WINDOW;
    cross = COLOR_WINDOWFRAME;
  }
  ktFillRect(DC, Rect, GetSysColorBrush(back));
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(cross));
  HGDIOBJ old = SelectObject(DC, pen);
  const int l = Rect.Left + 2, t = Rect.Top + 2, r = Rect.Right - 2, b = Rect.Bottom - 2;
  MoveToEx(DC, l, t, nullptr);
  LineTo(DC, r, b);
  // Starting at r - 1 and ending at l - 1 allows for the omitted end point of LineTo. In a 12 by
  // 12 button the strokes run from 2, 2 to 9, 9 and from 9, 2 to 2, 9, a symmetric cross.
  MoveToEx(DC, r - 1, t, nullptr);
  LineTo(DC, l - 1, b);
  SelectObject(DC, old);
  DeleteObject(pen);
}

TColor ktSearchColor(TColor Colour, TColor Base) {
  if (Colour != clNone) return Colour;
  // Without a colour of its own, the result is the complement of Base: 0x102030 gives 0xEFDFCF.
  // The mask keeps just the three colour bytes.
  return static_cast<TColor>((ColorToRGB(Base) ^ 0xFFFFFF) & 0xFFFFFF);
}

// Redraws the first Length characters of a cell's text in match colours and frames them. Text must
// be the full cell text, and Rect, alignment and font those it was drawn with, or the match will
// not cover the original characters. The background goes through the DC because the text-only path
// uses no brush.
void DrawSearchMatch(HDC DC, const TRect& Rect, const AnsiString& Text, int Length,
                     TAlignment Alignment, bool LowerText, TColor BackColor, TColor TextColor,
                     bool WidenLeft, bool WidenRight) {
  const COLORREF oldBack = SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(BackColor)));
  const COLORREF oldText = SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(TextColor)));
  DrawCellText(DC, Rect, nullptr, true, LowerText, false, Alignment, false, false, Length, Text,
               nullptr, BackColor);
  SetBkColor(DC, oldBack);
  SetTextColor(DC, oldText);
  TRect frame(Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1);
  if (WidenLeft) frame.Left -= 1;
  if (WidenRight) frame.Right += 1;
  DrawFocusRectangle(DC, frame);
}

}  // namespace kt

namespace kt {

TktClipGuard::TktClipGuard(HDC DC, const TRect& Rect) : dc_(DC), saved_(CreateRectRgn(0, 0, 0, 0)) {
  // GetClipRgn needs an existing region to fill, hence the empty one made above. It returns 1 only
  // if the DC had a clip region, and that decides what the destructor restores.
  hadClip_ = GetClipRgn(dc_, saved_) == 1;
  // Intersecting can only narrow the clip, so nested guards add up and must end in reverse order.
  // The DC has to outlive the guard.
  IntersectClipRect(dc_, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

TktClipGuard::~TktClipGuard() {
  // Selecting null removes clipping altogether, which is the earlier state if there was no region.
  // SelectClipRgn works on a copy, so the saved region can be deleted at once.
  SelectClipRgn(dc_, hadClip_ ? saved_ : nullptr);
  DeleteObject(saved_);
}

}  // namespace kt

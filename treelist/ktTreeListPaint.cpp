// The colour and selection decisions of the tree list's painting and its
// primitive drawing routines.
#include "ktTreeListPaint.h"

#include <algorithm>

#include "Bitmaps.h"

namespace kt {

// --- selection and colours -----------------------------------------------------------------

bool ktIsCellSelected(const TktSelectionFacts& F) {
  if (!F.rowSelected) return false;
  if (F.newItemRowActive && !F.multiSelect) return false;
  if (F.hideSelection && !F.controlFocused) return false;
  if (F.rowSelect) return true;
  if (F.multiSelect && !F.invertSelect) return true;
  if (F.multiSelect && F.invertSelect && (F.newItemRowActive || !F.nodeFocused)) return true;
  return F.focusedColumn != F.invertSelect;
}

bool ktIsRowPartSelected(const TktSelectionFacts& F) {
  if (!F.rowSelected) return false;
  if (F.newItemRowActive && !F.multiSelect) return false;
  if (F.hideSelection && !F.controlFocused) return false;
  return F.rowSelect || F.invertSelect || F.multiSelect;
}

TktPartColors ktPartColors(const TktPartColorFacts& F) {
  // A drop onto the focused node shows it highlighted although the drag has
  // taken the focus away.
  if (!F.controlFocused && F.dragOver && F.nodeFocused)
    return {F.highlightTextColor, F.highlightColor, pcsHighlight};
  if (!F.selected || (F.hideSelection && !F.controlFocused)) {
    if (F.groupLook)
      return {F.groupTextColor == clNone ? F.fontColor : F.groupTextColor, F.groupColor, pcsGroup};
    return {F.fontColor, F.backColor, pcsNormal};
  }
  if (F.controlFocused) return {F.highlightTextColor, F.highlightColor, pcsHighlight};
  return {F.hideSelectionTextColor, F.hideSelectionColor, pcsHideSelection};
}

TktFocusMark ktFocusMarkKind(bool ControlFocused, bool HideFocusRectOption, bool HideFocusRect,
                             bool DragOver) {
  if (ControlFocused) return HideFocusRectOption ? fmNone : fmFocusRect;
  if (HideFocusRect || DragOver) return fmNone;
  return fmInvertedFrame;
}

// --- primitives ----------------------------------------------------------------------------

namespace {

void FillSolid(HDC DC, int Left, int Top, int Right, int Bottom, TColor Color) {
  RECT r{Left, Top, Right, Bottom};
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color)));
  FillRect(DC, &r, brush);
  DeleteObject(brush);
}

}  // namespace

void DrawTreeButton(TCanvas* Canvas, const TRect& Rect, int MidY, bool Plus) {
  HDC dc = Canvas->Handle();
  int left = Rect.Left + (Rect.Right - Rect.Left - 9) / 2;
  int top = MidY - 4;
  RECT frame{left, top, left + 9, top + 9};
  HBRUSH grey = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(clGrayText)));
  FrameRect(dc, &frame, grey);
  DeleteObject(grey);
  FillSolid(dc, left + 2, MidY, left + 7, MidY + 1, clWindowText);
  if (Plus) FillSolid(dc, left + 4, top + 2, left + 5, top + 7, clWindowText);
}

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
  SelectObject(DC, old);
  DeleteObject(shadow);
  DeleteObject(light);
}

void DrawFocusRectangle(HDC DC, const TRect& Rect) {
  COLORREF oldBack = SetBkColor(DC, RGB(0, 0, 0));
  COLORREF oldText = SetTextColor(DC, RGB(255, 255, 255));
  RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  DrawFocusRect(DC, &r);
  SetBkColor(DC, oldBack);
  SetTextColor(DC, oldText);
}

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

void DrawWrappedText(HDC DC, const TRect& Rect, HBRUSH Brush, int Offset, TAlignment Alignment,
                     bool EndEllipsis, bool MultiLine, int Length, const AnsiString& Text) {
  RECT cell{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  FillRect(DC, &cell, Brush);
  int oldMode = SetBkMode(DC, TRANSPARENT);
  RECT box{cell.left + 2, cell.top + Offset, cell.right - 2, cell.bottom - Offset};
  UINT flags = DT_EXPANDTABS | DT_NOPREFIX;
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

void DrawCellText(HDC DC, const TRect& Rect, HBRUSH Brush, bool TextOnly, bool LowerText,
                  bool UseBuffer, TAlignment Alignment, bool EndEllipsis, bool MultiLine,
                  int Length, const AnsiString& Text, TBitmap* Buffer, TColor BackgroundColour) {
  const int offset = LowerText ? 2 : 1;
  Length = std::max(0, std::min(Length, static_cast<int>(Text.size())));
  COLORREF back = static_cast<COLORREF>(ColorToRGB(BackgroundColour));
  if (TextOnly || (!MultiLine && !EndEllipsis && GetNearestColor(DC, back) == back)) {
    RECT box{Rect.Left, Rect.Top, std::max(Rect.Left, Rect.Right - 2), Rect.Bottom};
    if (Alignment != taLeftJustify) box.left = std::min(box.right, Rect.Left + 2);
    SIZE extent{};
    GetTextExtentPoint32A(DC, Text.c_str(), static_cast<int>(Text.size()), &extent);
    int x = Rect.Left + 2;
    if (Alignment == taRightJustify)
      x = box.right - extent.cx;
    else if (Alignment == taCenter)
      x = (box.left + box.right) / 2 - extent.cx / 2;
    if (TextOnly) {
      int oldMode = SetBkMode(DC, OPAQUE);
      ExtTextOutA(DC, x, Rect.Top + offset, ETO_CLIPPED, &box, Text.c_str(), Length, nullptr);
      SetBkMode(DC, oldMode);
      return;
    }
    ExtTextOutA(DC, x, Rect.Top + offset, ETO_CLIPPED | ETO_OPAQUE, &box, Text.c_str(), Length,
                nullptr);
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
  HGDIOBJ oldFont = SelectObject(bufferDC, GetCurrentObject(DC, OBJ_FONT));
  COLORREF oldText = SetTextColor(bufferDC, GetTextColor(DC));
  DrawWrappedText(bufferDC, TRect(0, 0, w, h), Brush, offset, Alignment, EndEllipsis, MultiLine,
                  Length, Text);
  BitBlt(DC, Rect.Left, Rect.Top, w, h, bufferDC, 0, 0, SRCCOPY);
  SetTextColor(bufferDC, oldText);
  SelectObject(bufferDC, oldFont);
}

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
    cell = RECT{0, 0, w, h};
  }
  FillRect(target, &cell, Brush);
  HGDIOBJ oldFont = SelectObject(target, Font);
  COLORREF oldText = SetTextColor(target, static_cast<COLORREF>(ColorToRGB(Colour)));
  int oldMode = SetBkMode(target, TRANSPARENT);
  RECT box{cell.left + Indent + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
  if (box.left < box.right)
    DrawTextA(target, Text.c_str(), static_cast<int>(Text.size()), &box,
              DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS);
  SetBkMode(target, oldMode);
  SetTextColor(target, oldText);
  SelectObject(target, oldFont);
  if (buffered) BitBlt(DC, Rect.Left, Rect.Top, w, h, target, 0, 0, SRCCOPY);
}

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

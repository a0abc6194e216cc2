// The colour and selection decisions of the tree list's painting and its
// primitive drawing routines.
#include "ktTreeListPaint.h"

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

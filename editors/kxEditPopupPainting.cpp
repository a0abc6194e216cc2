// The drop-down window routines of kxEditPartsPainting and the view info
// that calls them.
#include <algorithm>

#include "kxContainer.h"
#include "kxEditBrushCache.h"
#include "kxEditDrawUtils.h"
#include "kxEditPartsPainting.h"
#include "kxEditPopupWindowViewInfo.h"
#include "kxEditViewInfo.h"
#include "kxLookAndFeelPainters.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

namespace {

// Indexed by the painted popup border style, so the order must follow that enumeration. The widths
// must equal what DrawPopupWindowBorder takes off: 1 for the single line, 4 for the 3D frame, 2
// for the flat one.
constexpr int kPopupFrameWidth[] = {0, 1, 4, 2};
// Same index. The flat style has 1 because DrawPopupWindowFrame leaves out the second line of its
// client edge.
constexpr int kPopupClientEdgeWidth[] = {0, 2, 2, 1};
// Pixels the shadow takes from the window's right and bottom sides; the frame is laid out and
// drawn in what remains.
constexpr int kPopupShadow = 3;
// Theme parts: the window's small close button, the scroll bar's size box.
constexpr int kWindowSmallCloseButton = 19;
constexpr int kScrollBarSizeBox = 10;
constexpr int kSizeBoxRightAlign = 1;
constexpr int kPopupThemeTrueSize = 1;

// Corners 0 and 1 are the top ones, and the system panel lies on the grip's side. These three
// tests must agree on the numbering.
bool PanelAtTop(int ACorner) { return ACorner < 2; }
bool CornerAtRight(int ACorner) { return ACorner == 1 || ACorner == 3; }
bool CornerAtBottom(int ACorner) { return ACorner >= 2; }

HTHEME PopupWindowTheme(TkxCustomEditPopupWindowViewInfo* AViewInfo) {
  return AViewInfo->NativeStyle ? GetThemeHandle(totWindow) : nullptr;
}

TSize ThemePartTrueSize(HTHEME ATheme, int APart, int AState) {
  SIZE size{0, 0};
  // A failed query counts as an empty part, which leaves the callers' maximums unchanged.
  if (FAILED(GetThemePartSize(ATheme, nullptr, APart, AState, nullptr, kPopupThemeTrueSize, &size)))
    return TSize(0, 0);
  return TSize(size.cx, size.cy);
}

// The panel's extent beyond its height: the separating line.
int PanelLineWidth(TkxCustomEditPopupWindowViewInfo* AViewInfo) {
  return AViewInfo->NativeStyle || AViewInfo->PaintedPopupBorderStyle == epbsSingle ? 1 : 0;
}

// CloseButtonState doubles as the theme's state number, so the painter's state is derived from it;
// values other than 2 and 3 are drawn as normal.
TkxButtonState CloseButtonPainterState(int AState) {
  switch (AState) {
    case 2:
      return kxbsHot;
    case 3:
      return kxbsPressed;
    default:
      return kxbsNormal;
  }
}

// Copies between the grip's memory bitmap and the canvas, mirrored so that
// the bitmap always holds the grip of the bottom right corner.
void CopyMirrored(HDC ADest, const TRect& ADestRect, HDC ASource, const TRect& ASourceRect,
                  bool AMirrorX, bool AMirrorY) {
  // Only the source's size counts. A mirrored copy starts at the last column or row and runs
  // backwards: with left 10 and width 15 it begins at 24 with width -15 and ends at 10.
  const int w = ASourceRect.Width(), h = ASourceRect.Height();
  StretchBlt(ADest, AMirrorX ? ADestRect.Left + w - 1 : ADestRect.Left,
             AMirrorY ? ADestRect.Top + h - 1 : ADestRect.Top, AMirrorX ? -w : w, AMirrorY ? -h : h,
             ASource, ASourceRect.Left, ASourceRect.Top, w, h, SRCCOPY);
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout

void GetEditPopupAnchorBounds(TkxCustomEditViewInfo* AEditViewInfo, TRect& ARect) {
  TkxCustomEditViewInfo* vi = AEditViewInfo;
  ARect = vi->Bounds;
  if (vi->NativeStyle) return;
  if (vi->Shadow) ARect.Bottom -= kPopupShadow;
  if (vi->IsInplace) return;
  const int offset = GetEditBorderOffset(vi->PaintedBorderStyle);
  // Each side moves in by 2 less the border offset, and a side without an edge then moves in by
  // the offset as well, so it ends 2 pixels in. With an offset of 1, a side with an edge moves by
  // 1 and one without by 1 + 1.
  InflateRect(ARect.Ptr(), -(2 - offset), -(2 - offset));
  if (!vi->Edges.Contains(bLeft)) ARect.Left += offset;
  if (!vi->Edges.Contains(bTop)) ARect.Top += offset;
  if (!vi->Edges.Contains(bRight)) ARect.Right -= offset;
  if (!vi->Edges.Contains(bBottom)) ARect.Bottom -= offset;
}

int GetPopupClientEdgeWidth(TkxCustomEditPopupWindowViewInfo* AViewInfo) {
  if (AViewInfo->NativeStyle) return 2;
  return kPopupClientEdgeWidth[AViewInfo->PaintedPopupBorderStyle];
}

int GetPopupBorderWidth(TkxCustomEditPopupWindowViewInfo* AViewInfo, bool AWithClientEdge) {
  int width = AViewInfo->NativeStyle ? 1 : kPopupFrameWidth[AViewInfo->PaintedPopupBorderStyle];
  if (AWithClientEdge && AViewInfo->ClientEdge) width += GetPopupClientEdgeWidth(AViewInfo);
  return width;
}

int GetPopupSysPanelDefaultHeight(TkxCustomEditPopupWindowViewInfo* AViewInfo) {
  int height = std::max(GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CYSIZE));
  if (AViewInfo->SysPanelStyle && AViewInfo->NativeStyle) {
    if (HTHEME theme = GetThemeHandle(totWindow))
      height = std::max<int>(height, ThemePartTrueSize(theme, kWindowSmallCloseButton, 1).cy);
    if (HTHEME theme = GetThemeHandle(totScrollBar))
      height =
          std::max<int>(height, ThemePartTrueSize(theme, kScrollBarSizeBox, kSizeBoxRightAlign).cy);
  }
  return height;
}

// Besides returning the offsets, this records SysPanelHeight and SizingZoneWidth, so it must run
// before anything that reads them.
void GetPopupFrameOffsets(TkxCustomEditPopupWindowViewInfo* AViewInfo, TRect& AOffsets) {
  // For example, an unthemed 3D frame with a client edge takes 4 + 2 = 6 on each side, the shadow
  // makes it 9 on the right and bottom, and a panel of 20 at the bottom makes that side 29.
  const int width = GetPopupBorderWidth(AViewInfo, true);
  AOffsets = TRect(width, width, width, width);
  if (AViewInfo->Shadow) {
    AOffsets.Right += kPopupShadow;
    AOffsets.Bottom += kPopupShadow;
  }
  if (AViewInfo->SysPanelStyle) {
    AViewInfo->SysPanelHeight = AViewInfo->GetSysPanelHeight();
    const int panel = AViewInfo->SysPanelHeight + PanelLineWidth(AViewInfo);
    if (PanelAtTop(AViewInfo->SizeGripCorner))
      AOffsets.Top += panel;
    else
      AOffsets.Bottom += panel;
  } else {
    // Cleared so that the height of a panel since switched off does not linger.
    AViewInfo->SysPanelHeight = 0;
  }
  AViewInfo->SizingZoneWidth =
      std::max(GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CYSIZE));
}

void CalculatePopupWindowViewInfo(TkxCustomEditPopupWindowViewInfo* AViewInfo) {
  TkxCustomEditPopupWindowViewInfo* vi = AViewInfo;
  TRect offsets;
  // Has to come first: it also stores the panel height that places the themed close button below.
  vi->GetBorderExtent(offsets);
  const TRect bounds(0, 0, vi->Bounds.Width(), vi->Bounds.Height());
  vi->ClientRect = bounds;
  DeflateRectByRect(vi->ClientRect, offsets);
  // With a system panel the client edge surrounds the client area alone, so the inner rectangle
  // stops at the frame and the panel can reach it. Without a panel the client edge is part of the
  // frame.
  const int frame = GetPopupBorderWidth(vi, !vi->SysPanelStyle);
  vi->InnerRect = bounds;
  InflateRect(vi->InnerRect.Ptr(), -frame, -frame);
  if (vi->Shadow) {
    vi->InnerRect.Right -= kPopupShadow;
    vi->InnerRect.Bottom -= kPopupShadow;
  }
  const HTHEME windowTheme = PopupWindowTheme(vi);
  // Zero stands for an unthemed button; both the placement below and the painting choose their
  // branch by it.
  vi->CloseButtonThemeState = vi->SysPanelStyle && windowTheme ? vi->CloseButtonState : 0;
  // Empty rectangles mean that the part is absent, and painting tests for that, so values from an
  // earlier calculation must go.
  vi->SizeGripRect = TRect();
  vi->SizeGripGlyphRect = TRect();
  vi->CloseButtonRect = TRect();
  if (!vi->SysPanelStyle) return;

  const int corner = vi->SizeGripCorner;
  const bool right = CornerAtRight(corner), bottom = CornerAtBottom(corner);
  const TRect& inner = vi->InnerRect;
  const int defaultHeight = GetPopupSysPanelDefaultHeight(vi);
  if (vi->Sizeable) {
    TSize size(defaultHeight - 2, defaultHeight - 2);
    if (vi->NativeStyle)
      if (HTHEME theme = GetThemeHandle(totScrollBar)) {
        const TSize part = ThemePartTrueSize(theme, kScrollBarSizeBox, kSizeBoxRightAlign);
        // Makes room for the theme's part plus the 2 pixels that DrawSizeGrip takes off again.
        size.cx = std::max<LONG>(size.cx, part.cx + 2);
        size.cy = std::max<LONG>(size.cy, part.cy + 2);
      }
    TRect& grip = vi->SizeGripRect;
    grip.Left = right ? inner.Right - size.cx : inner.Left;
    grip.Right = grip.Left + size.cx;
    grip.Top = bottom ? inner.Bottom - size.cy : inner.Top;
    grip.Bottom = grip.Top + size.cy;
    // The glyph keeps 2 pixels off the frame.
    TRect& glyph = vi->SizeGripGlyphRect;
    glyph = grip;
    (right ? glyph.Right : glyph.Left) += right ? -2 : 2;
    (bottom ? glyph.Bottom : glyph.Top) += bottom ? -2 : 2;
  }
  if (vi->CloseButton) {
    TRect& r = vi->CloseButtonRect;
    TSize size;
    int sideGap;
    if (vi->CloseButtonThemeState != 0) {
      size = ThemePartTrueSize(windowTheme, kWindowSmallCloseButton, vi->CloseButtonThemeState);
      const int panelTop = bottom ? inner.Bottom - vi->SysPanelHeight : inner.Top;
      // Centres the button in the panel: a height of 13 in a panel of 20 starts (20 - 13) / 2 = 3
      // pixels down.
      r.Top = panelTop + (vi->SysPanelHeight - size.cy) / 2;
      sideGap = 0;
    } else {
      // Sized from the default panel height, not the actual one: 18 gives a button of 14 with 2
      // pixels above and below. In a taller panel it keeps this size and stays 2 pixels from the
      // frame.
      size = TSize(defaultHeight - 4, defaultHeight - 4);
      r.Top = bottom ? inner.Bottom - 2 - size.cy : inner.Top + 2;
      sideGap = 2;
    }
    r.Bottom = r.Top + size.cy;
    // At the end away from the grip, one more pixel inward.
    r.Left = right ? inner.Left + sideGap + 1 : inner.Right - sideGap - 1 - size.cx;
    r.Right = r.Left + size.cx;
  }
}

// ---------------------------------------------------------------------------
// Painting

void DrawPopupWindowBorder(TkxCanvas* ACanvas, TkxCustomEditPopupWindowViewInfo* AViewInfo,
                           TRect& ARect) {
  const TkxEditPopupBorderStyle style = AViewInfo->PaintedPopupBorderStyle;
  auto shrink = [&ARect] { InflateRect(ARect.Ptr(), -1, -1); };
  // The themed frame is one line whatever the border style, in step with the width of 1 that
  // GetPopupBorderWidth reports. A style that matches no branch draws nothing and leaves ARect as
  // it is.
  if (AViewInfo->NativeStyle || style == epbsSingle) {
    ACanvas->FrameRect(ARect, clBtnText);
    shrink();
  } else if (style == epbsFrame3D || style == epbsFlat) {
    ACanvas->Draw3DEdge(ARect, false, true);
    shrink();
    ACanvas->Draw3DEdge(ARect, false, false);
    shrink();
    if (style == epbsFrame3D) {
      ACanvas->FrameRect(ARect, AViewInfo->ClientEdge ? clInactiveBorder : clBtnFace);
      shrink();
      // The frame is 4 pixels wide either way. With a client edge the last line is plain, as
      // DrawPopupWindowFrame draws that edge later; without one the frame closes with an edge of
      // its own.
      if (AViewInfo->ClientEdge)
        ACanvas->FrameRect(ARect, clBtnFace);
      else
        ACanvas->Draw3DEdge(ARect, true, true);
      shrink();
    }
  }
}

void DrawPopupEditPopupWindowBorder(TkxCanvas* ACanvas, TkxCustomEditPopupWindowViewInfo* AViewInfo,
                                    TRect& ARect) {
  if (AViewInfo->NativeStyle || AViewInfo->PaintedPopupBorderStyle != epbsFrame3D) {
    DrawPopupWindowBorder(ACanvas, AViewInfo, ARect);
    return;
  }
  // A sizeable window's frame: raised edges and two lines of the face colour.
  ACanvas->Draw3DEdge(ARect, false, true);
  InflateRect(ARect.Ptr(), -1, -1);
  ACanvas->Draw3DEdge(ARect, false, false);
  InflateRect(ARect.Ptr(), -1, -1);
  // Two lines at once bring the total to 1 + 1 + 2 = 4, the width the layout reserved for the 3D
  // frame.
  ACanvas->FrameRect(ARect, clBtnFace, 2);
  InflateRect(ARect.Ptr(), -2, -2);
}

void DrawPopupCloseButton(TkxCanvas* ACanvas, TkxCustomEditPopupWindowViewInfo* AViewInfo) {
  const TRect& r = AViewInfo->CloseButtonRect;
  if (r.IsEmpty()) return;
  const int themeState = AViewInfo->CloseButtonThemeState;
  if (themeState != 0) {
    const HTHEME theme = GetThemeHandle(totWindow);
    // A partly transparent button lets through what lies behind it, so the face colour goes down
    // first.
    if (IsThemeBackgroundPartiallyTransparent(theme, kWindowSmallCloseButton, themeState))
      FillRectWithBrush(ACanvas, r, clBtnFace);
    DrawThemeBackground(theme, ACanvas->Handle(), kWindowSmallCloseButton, themeState, r.Ptr(),
                        nullptr);
  } else {
    PainterClassOfKind(AViewInfo->LookAndFeelKind)
        ->PaintCloseButton(ACanvas, r, CloseButtonPainterState(AViewInfo->CloseButtonState));
  }
}

void DrawSizeGrip(TkxCanvas* ACanvas, const TRect& ARect, int ACorner, bool AOverBackground,
                  bool ANative) {
  if (ARect.IsEmpty()) return;
  if (!AOverBackground) FillRectWithBrush(ACanvas, ARect, clBtnFace);
  const HTHEME theme = ANative ? GetThemeHandle(totScrollBar) : nullptr;
  TSize size(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
  if (theme) {
    size = ThemePartTrueSize(theme, kScrollBarSizeBox, kSizeBoxRightAlign);
    // The extra 2 pixels come off again on the inner sides, so the part is drawn at its true size:
    // 13 becomes 15 and then 13.
    size.cx += 2;
    size.cy += 2;
  }
  const bool right = CornerAtRight(ACorner), bottom = CornerAtBottom(ACorner);
  TRect grip;
  grip.Left = right ? ARect.Right - size.cx : ARect.Left;
  grip.Right = grip.Left + size.cx;
  grip.Top = bottom ? ARect.Bottom - size.cy : ARect.Top;
  grip.Bottom = grip.Top + size.cy;
  // Two pixels off the inner sides.
  (right ? grip.Left : grip.Right) += right ? 2 : -2;
  (bottom ? grip.Top : grip.Bottom) += bottom ? 2 : -2;
  // Also reached when the theme gives no size: 0 + 2 - 2 leaves nothing to draw.
  if (grip.IsEmpty()) return;
  const HDC dc = ACanvas->Handle();

  // Set pixel by pixel, because the system's frame control would cover the background that must
  // stay visible.
  if (!theme && AOverBackground) {
    // Diagonals from the corner in three groups: gap, shadow, highlight.
    const int n = (grip.Height() - 2) / 12;
    // Diagonal k consists of the pixels whose column and row distances from the corner add up to
    // k; those outside the grip are skipped.
    auto diagonal = [&](int k, TColor AColor) {
      const COLORREF c = ColorToRGB(AColor);
      for (int dx = 0; dx <= k; ++dx) {
        const int dy = k - dx;
        const int x = right ? grip.Right - 1 - dx : grip.Left + dx;
        const int y = bottom ? grip.Bottom - 1 - dy : grip.Top + dy;
        if (grip.Contains(TPoint(x, y))) SetPixelV(dc, x, y, c);
      }
    };
    // A grip 15 high gives n = (15 - 2) / 12 = 1: shadow on diagonals 1 and 2, highlight on 3, a
    // gap at 4, and the same again from 5 and from 9. Below a height of 14, n is 0 and no diagonal
    // is drawn.
    int k = 0;
    for (int group = 0; group < 3; ++group) {
      k += n;
      for (int i = 0; i < 2 * n; ++i) diagonal(k++, clBtnShadow);
      for (int i = 0; i < n; ++i) diagonal(k++, clBtnHighlight);
    }
    return;
  }

  // The system draws the bottom right grip: left and top corners are mirrored.
  const int w = grip.Width(), h = grip.Height();
  const TRect local(0, 0, w, h);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = SelectObject(mem, bitmap);
  // The background is copied in mirrored, so that mirroring the finished bitmap back sets it
  // upright again under the grip.
  if (AOverBackground)
    CopyMirrored(mem, local, dc, grip, !right, !bottom);
  else
    FillRect(mem, local.Ptr(), GetSolidBrush(clBtnFace));
  RECT r = local;
  if (theme)
    DrawThemeBackground(theme, mem, kScrollBarSizeBox, kSizeBoxRightAlign, &r, nullptr);
  else
    DrawFrameControl(mem, &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  CopyMirrored(dc, grip, mem, local, !right, !bottom);
  // The bitmap must be out of the memory context before it is deleted, as GDI does not delete a
  // selected one.
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
}

void DrawPopupWindowFrame(TkxCanvas* ACanvas, TkxCustomEditPopupWindowViewInfo* AViewInfo) {
  TkxCustomEditPopupWindowViewInfo* vi = AViewInfo;
  TRect r(0, 0, vi->Bounds.Width(), vi->Bounds.Height());
  if (r.IsEmpty()) return;
  // Saved because the grip and close button are cut out of the clip region below.
  TkxRegion* savedClip = ACanvas->GetClipRegion();
  if (vi->Shadow) {
    r.Right -= kPopupShadow;
    r.Bottom -= kPopupShadow;
    DrawContainerShadow(ACanvas, r);
  }
  // DrawBorder also shrinks r to the inside of the frame, which is where the client edge starts.
  vi->DrawBorder(ACanvas, r);
  const bool top = PanelAtTop(vi->SizeGripCorner);
  const int clientEdge = vi->ClientEdge ? GetPopupClientEdgeWidth(vi) : 0;
  if (vi->SysPanelStyle &&
      (vi->PaintedPopupBorderStyle == epbsSingle || vi->CloseButtonThemeState != 0)) {
    // The separating line lies just outside the client edge on the panel's side. With a client
    // bottom of 100 and an edge of 2, it is row 102.
    TRect c = vi->ClientRect;
    InflateRect(c.Ptr(), clientEdge, clientEdge);
    const int y = top ? c.Top - 1 : c.Bottom;
    FillRectWithBrush(ACanvas, TRect(c.Left, y, c.Right, y + 1), clBtnText);
  }
  if (vi->ClientEdge) {
    TRect e = r;
    // The panel and its line are taken off so that the edge encloses the client area and not the
    // panel.
    if (vi->SysPanelStyle) {
      const int part = vi->SysPanelHeight + PanelLineWidth(vi);
      if (top)
        e.Top += part;
      else
        e.Bottom -= part;
    }
    ACanvas->Draw3DEdge(e, true, true);
    if (vi->NativeStyle || vi->PaintedPopupBorderStyle != epbsFlat) {
      InflateRect(e.Ptr(), -1, -1);
      ACanvas->Draw3DEdge(e, true, false);
    }
  }
  // Stays empty without a system panel, so the fill below has no area to cover.
  TRect panel;
  if (vi->SysPanelStyle) {
    if (!vi->SizeGripRect.IsEmpty()) {
      DrawSizeGrip(ACanvas, vi->SizeGripRect, vi->SizeGripCorner, false, vi->NativeStyle);
      // Shields the finished grip from the panel fill that follows; the close button is treated
      // the same way.
      ACanvas->ExcludeClipRect(vi->SizeGripRect);
    }
    if (!vi->CloseButtonRect.IsEmpty()) {
      DrawPopupCloseButton(ACanvas, vi);
      ACanvas->ExcludeClipRect(vi->CloseButtonRect);
    }
    const TRect& inner = vi->InnerRect;
    panel = top ? TRect(inner.Left, inner.Top, inner.Right, inner.Top + vi->SysPanelHeight)
                : TRect(inner.Left, inner.Bottom - vi->SysPanelHeight, inner.Right, inner.Bottom);
  }
  FillRectWithBrush(ACanvas, vi->ClientRect, clBtnFace);
  FillRectWithBrush(ACanvas, panel, clBtnFace);
  // Lifts the exclusions, which would otherwise keep later drawing off the grip and the button.
  ACanvas->SetClipRegion(savedClip, rcmReplace);
}

void UpdatePopupWindowRegion(TWinControl* AWindow, TkxCustomEditPopupWindowViewInfo* AViewInfo,
                             TControl* AOwnerEdit) {
  // Both the region and the screen coordinates below need a window handle.
  if (!AWindow->HandleAllocated()) return;
  TRect r(0, 0, AWindow->Width(), AWindow->Height());
  if (AViewInfo->Shadow) {
    r.Right -= kPopupShadow;
    r.Bottom -= kPopupShadow;
  }
  TRect exclude;
  // A grip corner at the top marks a window opened above its editor. In other cases the excluded
  // rectangle stays empty.
  if (AViewInfo->Shadow && !AViewInfo->NativeStyle && PanelAtTop(AViewInfo->SizeGripCorner) &&
      AOwnerEdit && AOwnerEdit->Parent()) {
    // Opened above the editor: the shadow's last rows lie on the editor.
    const TPoint origin = AWindow->ClientToScreen(TPoint(0, 0));
    const TPoint editOrigin =
        AOwnerEdit->Parent()->ClientToScreen(TPoint(AOwnerEdit->Left(), AOwnerEdit->Top()));
    const int left = editOrigin.X - origin.X;
    const int height = AWindow->Height();
    // In window coordinates. With the window at screen column 100 and 200 high, and the editor at
    // column 110 and 80 wide, columns 10 to 86 of rows 197 to 199 are left out.
    exclude = TRect(left, height - kPopupShadow, left + AOwnerEdit->Width() - kPopupShadow, height);
  }
  SetWindowShadowRegion(AWindow->Handle(), r, AViewInfo->NativeStyle, AViewInfo->Shadow, exclude);
}

// ---------------------------------------------------------------------------
// TkxCustomEditPopupWindowViewInfo

void TkxCustomEditPopupWindowViewInfo::Calculate() { CalculatePopupWindowViewInfo(this); }

void TkxCustomEditPopupWindowViewInfo::DrawBorder(TkxCanvas* ACanvas, TRect& ARect) {
  DrawPopupWindowBorder(ACanvas, this, ARect);
}

void TkxCustomEditPopupWindowViewInfo::GetBorderExtent(TRect& AExtent) {
  GetPopupFrameOffsets(this, AExtent);
}

int TkxCustomEditPopupWindowViewInfo::GetSysPanelHeight() {
  const int natural = GetPopupSysPanelDefaultHeight(this);
  // The setting can raise the panel but not lower it: with a natural height of 18, a setting of 30
  // gives 30, while 10 or 0 gives 18.
  return SysPanelHeightSetting > natural ? SysPanelHeightSetting : natural;
}

void TkxCustomEditPopupWindowViewInfo::Paint(TkxCanvas* ACanvas) {
  DrawPopupWindowFrame(ACanvas, this);
}

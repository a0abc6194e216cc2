// The editor frame and buttons: border geometry, the frame and colour step
// of the calculation, the buttons in their six styles or the native theme,
// glyphs, polylines, text sizing and the window region.
#include <algorithm>
#include <climits>
#include <memory>

#include "Bitmaps.h"
#include "ImgList.h"
#include "kxEditBrushCache.h"
#include "kxEditDrawUtils.h"
#include "kxEditProperties.h"
#include "kxEditViewInfo.h"
#include "kxGraphics.h"
#include "kxLookAndFeel.h"
#include "kxStandardPainters.h"
#include "kxTextLayout.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

namespace {

constexpr int kEditThemePart = 1;    // the edit text part
constexpr int kButtonThemePart = 1;  // push button and drop-down button parts
constexpr int kTmtFillColor = 3802;

// AInsets holds four widths, not a rectangle: (0, 0, 100, 20) less (2, 2, 5, 5) gives (2, 2, 95,
// 15). Nothing is clamped, so insets larger than R turn the result inside out.
TRect Deflated(const TRect& R, const TRect& AInsets) {
  return TRect(R.Left + AInsets.Left, R.Top + AInsets.Top, R.Right - AInsets.Right,
               R.Bottom - AInsets.Bottom);
}

// The theme class of a button: the drop-down button of a combo box for a
// single drop-down, else the push button.
int ButtonThemeClass(const TkxEditButtonViewInfo* AButton) {
  // The availability check, the margins and the painting of a button take their theme class from
  // here, which keeps part and state numbers matched to the theme they are used with.
  return AButton->SingleDropDown ? totComboBox : totButton;
}

// The margins between a 100 by 100 rectangle and its theme content.
TRect ThemeContentMargins(HTHEME ATheme, HDC DC, int APart, int AState) {
  // Measuring on a fixed rectangle makes the margins independent of the editor's size: a content
  // of (3, 3, 97, 97) yields 3 on each side. Without a theme, or when the call fails, the result
  // is a default TRect.
  const TRect outer(0, 0, 100, 100);
  TRect content = outer;
  if (!ATheme ||
      FAILED(GetThemeBackgroundContentRect(ATheme, DC, APart, AState, outer.Ptr(), content.Ptr())))
    return TRect();
  return TRect(content.Left - outer.Left, content.Top - outer.Top, outer.Right - content.Right,
               outer.Bottom - content.Bottom);
}

// Saves the canvas's clip region and selects it back at the end of the scope.
class TClipSaver {
 public:
  explicit TClipSaver(TkxCanvas* ACanvas) : canvas_(ACanvas), saved_(ACanvas->GetClipRegion()) {}
  // Savers may be nested: the inner one is destroyed first and brings back the clip that the outer
  // scope had set up, not the one before it.
  ~TClipSaver() { canvas_->SetClipRegion(saved_, rcmReplace); }
  TClipSaver(const TClipSaver&) = delete;
  TClipSaver& operator=(const TClipSaver&) = delete;

 private:
  TkxCanvas* canvas_;
  TkxRegion* saved_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Fixed tables

int GetEditPopupBorderWidth(TkxEditPopupBorderStyle AStyle) {
  static constexpr int widths[] = {0, 1, 4, 2};
  const int i = static_cast<int>(AStyle);
  // The literal 4 is the number of entries in widths, so a new style needs both changed.
  return i >= 0 && i < 4 ? widths[i] : 0;
}

namespace {
// Turns an alignment into a row of the offset tables below without relying on the enum's numeric
// values. The rows are left, right, centre, and an unknown value is treated as left.
int AlignmentRow(TAlignment A) {
  switch (A) {
    case taRightJustify:
      return 1;
    case taCenter:
      return 2;
    default:
      return 0;
  }
}
}  // namespace

TRect GetEditTextOffsets(TAlignment AAlignment, bool AIsInplace) {
  // Right-aligned text keeps two pixels on its right instead of one. Standalone editors differ
  // from in-place ones only in the bottom offset, 3 against 1.
  static constexpr TRect standalone[] = {{1, 1, 1, 3}, {1, 1, 2, 3}, {1, 1, 1, 3}};
  static constexpr TRect inplace[] = {{1, 1, 1, 1}, {1, 1, 2, 1}, {1, 1, 1, 1}};
  return (AIsInplace ? inplace : standalone)[AlignmentRow(AAlignment)];
}

TRect GetMemoTextOffsets(TAlignment AAlignment) {
  static constexpr TRect memo[] = {{1, 1, 1, 1}, {0, 1, 2, 1}, {1, 1, 1, 1}};
  return memo[AlignmentRow(AAlignment)];
}

TColor GetEditHotFlatButtonColor(int AState) {
  // The pressed face is the text colour, which is why DrawButtonBorder switches the text of a
  // pressed btsHotFlat button to clBtnFace.
  static constexpr TColor colors[] = {clBtnFace, clBtnFace, clBtnText, clBtnShadow};
  return AState >= 0 && AState < 4 ? colors[AState] : clBtnFace;
}

int GetEditButtonThemeState(int AState) {
  // The theme numbers its states normal 1, hot 2, pressed 3, disabled 4, while the index runs
  // disabled, normal, pressed, hot. Push buttons and combo box drop-down buttons share this
  // numbering, so one table serves both classes.
  static constexpr int states[] = {4, 1, 3, 2};
  return AState >= 0 && AState < 4 ? states[AState] : 1;
}

// ---------------------------------------------------------------------------
// Painter and theme

TkxCustomLookAndFeelPainterClass GetEditPainterClass(int ALookAndFeelKind) {
  switch (ALookAndFeelKind) {
    case lfFlat:
      return &TkxFlatLookAndFeelPainter::StaticClass();
    case lfStandard:
      return &TkxStandardLookAndFeelPainter::StaticClass();
    default:
      return &TkxUltraFlatLookAndFeelPainter::StaticClass();
  }
}

bool IsNativeThemeUsed(TkxLookAndFeel* ALookAndFeel, int AThemeClassIndex) {
  return ALookAndFeel && ALookAndFeel->NativeStyle() &&
         IsThemingAvailable(ThemeClassBit(AThemeClassIndex));
}

// ---------------------------------------------------------------------------
// Geometry

TRect GetEditBorderExtent(TkxCustomEditViewData* AViewData) {
  // In place, the offsets given in ContentOffset replace the border calculation entirely, shadow
  // included.
  if (AViewData->IsInplace) return AViewData->ContentOffset;
  TkxCustomEditStyle* style = AViewData->Style;
  TRect R;
  if (style->TransparentBorder() || style->HotTrack() || AViewData->NativeStyle) {
    // Two pixels is the largest width GetEditBorderOffset returns, so a border that changes while
    // hot-tracked fits in the reserved space and the content does not move.
    R = TRect(2, 2, 2, 2);
  } else {
    const int w = GetEditBorderOffset(AViewData->GetBorderWidth(0));
    R = TRect(w, w, w, w);
  }
  // The shadow takes room only on the right and bottom: a one-pixel border with a shadow gives (1,
  // 1, 4, 4).
  if (AViewData->HasShadow()) {
    R.Right += 3;
    R.Bottom += 3;
  }
  return R;
}

TRect GetEditClientOffsets(TkxCanvas* ACanvas, TkxCustomEditViewData* AViewData) {
  if (AViewData->IsInplace) return AViewData->ContentOffset;
  // The margins are read for state 1 whatever the editor's current state, so the client area does
  // not shift with focus or hot-tracking.
  if (AViewData->NativeStyle)
    return ThemeContentMargins(GetThemeHandle(totEdit), ACanvas ? ACanvas->Handle() : nullptr,
                               kEditThemePart, 1);
  return GetEditBorderExtent(AViewData);
}

TRect GetEditVisibleBounds(TkxCustomEditViewInfo* AViewInfo, const TRect& ABounds) {
  // The theme paints over the whole bounds, so nothing is cut off. Otherwise the full extent is
  // removed and only the painted width is added back: bounds (0, 0, 100, 20) with extent 2 and a
  // one-pixel border on all edges give (1, 1, 99, 19). An edge missing from Edges stays at the
  // inner position.
  if (AViewInfo->NativeStyle) return ABounds;
  TRect R = Deflated(ABounds, AViewInfo->BorderExtent);
  const int w = GetEditBorderOffset(AViewInfo->PaintedBorderStyle);
  const TkxBorders edges = AViewInfo->Edges;
  if (edges.Contains(bLeft)) R.Left -= w;
  if (edges.Contains(bTop)) R.Top -= w;
  if (edges.Contains(bRight)) R.Right += w;
  if (edges.Contains(bBottom)) R.Bottom += w;
  return R;
}

void CalculateEditViewInfoFrame(TkxCustomEditViewData* AViewData,
                                TkxCustomEditViewInfo* AViewInfo) {
  TkxCustomEditViewInfo& vi = *AViewInfo;
  TkxCustomEditStyle* style = AViewData->Style;
  vi.NativeStyle = AViewData->NativeStyle;
  vi.ThemeClassIndex = totEdit;
  if (vi.NativeStyle) {
    vi.NativePart = kEditThemePart;
    // The order sets the priority: a disabled editor shows as disabled even when read-only,
    // read-only beats focus, and focus beats hot-tracking. The numbers are the states of the
    // theme's edit text part.
    if (!AViewData->Enabled)
      vi.NativeState = 4;
    else if (AViewData->Properties->GetReadOnly())
      vi.NativeState = 6;
    else if (AViewData->Focused)
      vi.NativeState = 5;
    else if (AViewData->ContainerState.Contains(csHotTrack))
      vi.NativeState = 2;
    else
      vi.NativeState = 1;
  } else {
    vi.NativePart = 0;
    vi.NativeState = 0;
  }

  // BorderRect follows the extent the view data reports, while InnerBorderRect follows
  // GetEditBorderExtent; UpdateEditWindowRegion works from the latter. Both start from vi.Bounds,
  // which must therefore be set before this step.
  vi.BorderExtent = AViewData->GetBorderExtent();
  vi.BorderRect = Deflated(vi.Bounds, vi.BorderExtent);
  vi.InnerBorderRect = Deflated(vi.Bounds, GetEditBorderExtent(AViewData));
  const TRect& offsets = AViewData->ContentOffset;
  vi.HasContentOffsets =
      offsets.Left != 0 || offsets.Top != 0 || offsets.Right != 0 || offsets.Bottom != 0;

  // In place, BorderColor is left as it was.
  if (!AViewData->IsInplace) {
    // An ultra-flat border ignores the style's own colour and shows only whether the editor is
    // highlighted: active, hot with hot-tracking on, or enabled at design time.
    if (style->BorderStyle() == ebsUltraFlat) {
      const TkxContainerState state = AViewData->ContainerState;
      const bool highlight = state.Contains(csActive) ||
                             (state.Contains(csHotTrack) && style->HotTrack()) ||
                             (AViewData->IsDesigning && AViewData->Enabled);
      vi.BorderColor = highlight ? clHighlight : clBtnShadow;
    } else {
      vi.BorderColor = style->BorderColor();
    }
  }

  if (!AViewData->Enabled)
    vi.TextColor = clBtnShadow;
  else
    vi.TextColor = style->DirectMode() ? style->FontColor() : style->Font()->Color();

  // A disabled editor drops its style colour. With the theme it takes the fill colour of the
  // disabled state, which relies on NativeState having been set above; if the theme has none, or
  // is not in use, clBtnFace remains.
  TColor background = clBtnFace;
  if (AViewData->Enabled) {
    background = style->Color();
  } else if (vi.NativeStyle) {
    COLORREF fill = 0;
    if (SUCCEEDED(GetThemeColor(GetThemeHandle(totEdit), kEditThemePart, vi.NativeState,
                                kTmtFillColor, &fill)))
      background = static_cast<TColor>(fill);
  }
  vi.SetBackgroundColor(background);
}

void CalculateButtonNativeState(TkxCustomEditViewData* AViewData,
                                TkxEditButtonViewInfo* AButtonViewInfo) {
  TkxEditButtonViewInfo& b = *AButtonViewInfo;
  const int themeClass = ButtonThemeClass(&b);
  // The editor's theme and the button's are separate classes, so a themed editor can still have
  // buttons painted in their own style when the button class is not available.
  b.NativeStyle = AViewData->NativeStyle && IsThemingAvailable(ThemeClassBit(themeClass));
  if (!b.NativeStyle) {
    // Clearing the fields keeps a theme state from an earlier calculation from surviving a switch
    // away from the theme.
    b.NativePart = 0;
    b.NativeState = 0;
    b.NativePartiallyTransparent = false;
    return;
  }
  b.NativePart = kButtonThemePart;
  // The theme state is copied from b.State here, so it has to be calculated again after the
  // button's state changes; painting uses the stored value.
  b.NativeState = GetEditButtonThemeState(b.State);
  b.NativePartiallyTransparent = IsThemeBackgroundPartiallyTransparent(
                                     GetThemeHandle(themeClass), b.NativePart, b.NativeState) != 0;
}

TSize GetButtonContentReserve(TkxEditButtonViewInfo* AButtonViewInfo) {
  if (AButtonViewInfo->NativeStyle) {
    // State 1 is used for each button state, so a button's width does not change when it is
    // pressed or hot. Margins of 3 on each side give a reserve of 6 by 6.
    const TRect m = ThemeContentMargins(GetThemeHandle(ButtonThemeClass(AButtonViewInfo)), nullptr,
                                        kButtonThemePart, 1);
    return TSize(m.Left + m.Right, m.Top + m.Bottom);
  }
  static constexpr int widths[] = {2, 4, 3, 3, 2, 2};
  static constexpr int heights[] = {0, 4, 2, 2, 2, 2};
  // A style number outside the tables uses the nearest end entry instead of reading past them.
  const int i = std::clamp(static_cast<int>(AButtonViewInfo->Style), 0, 5);
  return TSize(widths[i], heights[i]);
}

int GetButtonWidth(TkxCanvas*, TkxEditButtonViewInfo* AButtonViewInfo) {
  // The reserve depends on NativeStyle, so CalculateButtonNativeState has to run before the width
  // is asked for. With a reserve of 4, a declared width of 10 stays 10, a declared width of 2
  // becomes 4, and an undeclared button with a 16-pixel glyph gets 20.
  const int reserve = GetButtonContentReserve(AButtonViewInfo).cx;
  if (AButtonViewInfo->Width > 0) return std::max(AButtonViewInfo->Width, reserve);
  if (AButtonViewInfo->Kind == bkGlyph && IsGlyphAssigned(AButtonViewInfo->Glyph))
    return AButtonViewInfo->Glyph->Width() + reserve;
  return GetSystemMetrics(SM_CYHSCROLL);
}

// ---------------------------------------------------------------------------
// Frame and buttons

void DrawEditButtons(TkxCanvas* ACanvas, TkxCustomEditViewInfo* AViewInfo, bool AFillClient) {
  TkxCustomEditViewInfo& vi = *AViewInfo;
  if (vi.Bounds.IsEmpty()) return;
  {
    // This scope must end before the button loop: restoring the clip reopens the rectangles
    // excluded below, and the buttons could not paint there otherwise. The first button's
    // Transparent decides for the whole group; when it is set, the background is painted beneath
    // the buttons.
    TClipSaver clip(ACanvas);
    // The buttons are drawn last; the frame and background leave them out.
    if (!vi.ButtonsInfo.empty() && !vi.ButtonsInfo[0]->Transparent)
      for (TkxEditButtonViewInfo* b : vi.ButtonsInfo)
        if (!b->VisibleBounds.IsEmpty()) ACanvas->ExcludeClipRect(b->VisibleBounds);
    // A visible inner control leaves a hole in the fill so that the background does not paint over
    // it. Without one an empty rectangle is passed, and FillRectOutside then fills the whole
    // client.
    const bool innerShown = vi.InnerControlVisible && !vi.InnerEditRect.IsEmpty();
    if (vi.NativeStyle) {
      {
        // With the client excluded, the theme call paints only the frame. The clip must come back
        // before the fill below, which covers exactly the excluded area.
        TClipSaver frame(ACanvas);
        ACanvas->ExcludeClipRect(vi.ClientRect);
        DrawThemeBackground(GetThemeHandle(totEdit), ACanvas->Handle(), vi.NativePart,
                            vi.NativeState, vi.Bounds.Ptr(), nullptr);
      }
      if (AFillClient)
        FillRectOutside(ACanvas, vi.ClientRect, innerShown ? vi.InnerEditRect : TRect(),
                        vi.BackgroundColor);
    } else {
      // BorderRect lies inside the border line, so growing it by the line's width gives the outer
      // edge: (2, 2, 98, 18) with offset 2 becomes (0, 0, 100, 20). The shadow is drawn from this
      // rectangle before missing sides move it.
      const int offset = GetEditBorderOffset(vi.PaintedBorderStyle);
      TRect R = vi.BorderRect;
      InflateRect(R.Ptr(), offset, offset);
      if (vi.Shadow) DrawContainerShadow(ACanvas, R);
      // A side missing from Edges lies outside the drawn rectangle.
      if (!vi.Edges.Contains(bLeft)) R.Left -= offset;
      // The rectangle has already grown once, so this is a second step: with offset 1 and
      // BorderRect.Top at 1, R.Top goes to 0 and then to -1.
      if (!vi.Edges.Contains(bTop)) R.Top -= offset;
      if (!vi.Edges.Contains(bRight)) R.Right += offset;
      if (!vi.Edges.Contains(bBottom)) R.Bottom += offset;
      switch (vi.PaintedBorderStyle) {
        case ebsSingle:
        case ebsThick:
        case ebsUltraFlat:
          // The line is as thick as the offset, so it fills exactly the space between the outer
          // edge and BorderRect.
          ACanvas->FrameRect(R, vi.BorderColor, offset, vi.Edges);
          break;
        case ebsFlat:
          ACanvas->Draw3DEdge(R, true, true, vi.Edges);
          // The two-step borders shrink R by one pixel and draw their second ring inside the
          // first.
          InflateRect(R.Ptr(), -1, -1);
          ACanvas->FrameRect(R, clBtnFace, 1, vi.Edges);
          break;
        case ebs3D:
          ACanvas->Draw3DEdge(R, true, true, vi.Edges);
          InflateRect(R.Ptr(), -1, -1);
          ACanvas->DrawSideFrame(R, cl3DDkShadow, cl3DLight, vi.Edges, 1);
          break;
        case ebsNone:
          break;
      }
      if (AFillClient) {
        // Up to the bounds on the sides without a border line.
        TRect client = vi.BorderRect;
        if (!vi.Edges.Contains(bLeft)) client.Left -= offset;
        if (!vi.Edges.Contains(bTop)) client.Top -= offset;
        if (!vi.Edges.Contains(bRight)) client.Right += offset;
        if (!vi.Edges.Contains(bBottom)) client.Bottom += offset;
        FillRectOutside(ACanvas, client, innerShown ? vi.InnerEditRect : TRect(),
                        vi.BackgroundColor);
      }
    }
  }
  for (int k = 0; k < vi.ButtonCount(); ++k) {
    TkxEditButtonViewInfo* b = vi.ButtonsInfo[k];
    if (b->VisibleBounds.IsEmpty()) continue;
    // A partly hidden button is still drawn from its full Bounds and only clipped, so its frame,
    // arrow and glyph stay where they belong instead of being squeezed into the visible part.
    if (b->VisibleBounds == b->Bounds) {
      vi.DrawButton(ACanvas, k);
    } else {
      TClipSaver clip(ACanvas);
      ACanvas->IntersectClipRect(b->VisibleBounds);
      vi.DrawButton(ACanvas, k);
    }
  }
}

void TkxCustomEditViewInfo::DrawButton(TkxCanvas* ACanvas, int AButtonIndex) {
  // The border comes first because it works out the content rectangle and the face and text
  // colours that the content step needs. An index out of range or an empty button draws nothing.
  if (AButtonIndex < 0 || AButtonIndex >= ButtonCount()) return;
  if (ButtonsInfo[AButtonIndex]->Bounds.IsEmpty()) return;
  TRect content;
  TColor face = clBtnFace;
  TColor text = clBtnText;
  DrawButtonBorder(ACanvas, AButtonIndex, content, face, text);
  DrawButtonContent(ACanvas, AButtonIndex, content, face, text);
}

void TkxCustomEditViewInfo::DrawButtonBorder(TkxCanvas* ACanvas, int AButtonIndex,
                                             TRect& AContentRect, TColor& AFaceColor,
                                             TColor& ATextColor) {
  TkxEditButtonViewInfo& b = *ButtonsInfo[AButtonIndex];
  TRect R = b.Bounds;
  // The output is set before the early return, so an empty button hands back its empty bounds.
  // Further down, R shrinks as each ring is drawn, and what is left becomes the content rectangle.
  AContentRect = R;
  if (R.IsEmpty()) return;
  const bool disabled = b.State == ebsDisabled;
  const bool pressed = b.State == ebsPressed;
  const bool hot = b.State == ebsHot;
  ATextColor = disabled ? clBtnShadow : clBtnText;
  if (b.NativeStyle) {
    HTHEME theme = GetThemeHandle(ButtonThemeClass(&b));
    DrawThemeBackground(theme, ACanvas->Handle(), b.NativePart, b.NativeState, R.Ptr(), nullptr);
    GetThemeBackgroundContentRect(theme, ACanvas->Handle(), b.NativePart, b.NativeState, R.Ptr(),
                                  AContentRect.Ptr());
    // The theme has already painted the face, and DrawButtonContent does not fill themed buttons
    // with this colour.
    AFaceColor = BackgroundColor;
    return;
  }
  TkxEditButtonStyle style = b.Style;
  // The style is resolved before the switch: the default is drawn as bts3D, and a simple button
  // takes the btsFlat look while it is pressed or hot.
  if (style == btsDefault) style = bts3D;
  if (style == btsSimple && (pressed || hot)) style = btsFlat;

  switch (style) {
    case bts3D:
    case btsFlat: {
      // A disabled button takes clBtnFace even when it is transparent.
      AFaceColor = b.Transparent && !disabled ? b.BackgroundColor : clBtnFace;
      if (style == bts3D) {
        // Pressed and raised both use two one-pixel rings, so the content rectangle has the same
        // size in either state.
        if (pressed) {
          ACanvas->FrameRect(R, clBtnShadow, 1);
          InflateRect(R.Ptr(), -1, -1);
          ACanvas->FrameRect(R, AFaceColor, 1);
        } else {
          ACanvas->DrawSideFrame(R, cl3DLight, cl3DDkShadow);
          InflateRect(R.Ptr(), -1, -1);
          ACanvas->DrawSideFrame(R, clBtnHighlight, clBtnShadow);
        }
        InflateRect(R.Ptr(), -1, -1);
      } else {
        // One column on the left separates the button from what precedes it, and the bevel takes
        // one pixel on each side: 16 by 20 leaves a content of 13 by 18.
        FillRectWithBrush(ACanvas, TRect(R.Left, R.Top, R.Left + 1, R.Bottom), AFaceColor);
        ++R.Left;
        if (pressed)
          ACanvas->DrawSideFrame(R, clBtnShadow, clBtnHighlight);
        else
          ACanvas->DrawSideFrame(R, clBtnHighlight, clBtnShadow);
        InflateRect(R.Ptr(), -1, -1);
      }
      break;
    }
    case btsSimple: {
      // Ring and left column take the same pixels as in btsFlat, leaving the content two pixels in
      // on the left and one on the other sides. A simple button that turns hot therefore does not
      // shift its content.
      const TColor frame = disabled ? clBtnFace : b.BackgroundColor;
      ACanvas->FrameRect(R, frame, 1);
      InflateRect(R.Ptr(), -1, -1);
      FillRectWithBrush(ACanvas, TRect(R.Left, R.Top, R.Left + 1, R.Bottom), frame);
      ++R.Left;
      AFaceColor = b.Transparent ? frame : clBtnFace;
      break;
    }
    case btsHotFlat: {
      AFaceColor = b.Transparent ? b.BackgroundColor : GetEditHotFlatButtonColor(b.State);
      if (pressed) ATextColor = clBtnFace;
      // The innermost button is the one next to the text: the right end of a left-aligned group,
      // the left end of a right-aligned one. It alone gets a full frame.
      const bool innermost = b.LeftAlignment ? b.RightEnd : b.LeftEnd;
      if (innermost) {
        ACanvas->FrameRect(R, clBtnShadow, 1);
        InflateRect(R.Ptr(), -1, -1);
      } else {
        // Neighbours share the inner line: the content reaches one pixel further.
        TkxBorders sides{bTop, bBottom};
        // Only the outer side is drawn, because the inward neighbour's frame already supplies the
        // dividing line. In a right-aligned group, a button at (0, 0, 20, 20) gets the content (0,
        // 1, 19, 19), against (1, 1, 19, 19) for the innermost one.
        sides.Include(b.LeftAlignment ? bLeft : bRight);
        ACanvas->FrameRect(R, clBtnShadow, 1, sides);
        ++R.Top;
        --R.Bottom;
        if (b.LeftAlignment)
          ++R.Left;
        else
          --R.Right;
      }
      break;
    }
    case btsUltraFlat:
    default: {
      TkxCustomLookAndFeelPainterClass painter = &TkxUltraFlatLookAndFeelPainter::StaticClass();
      // The order matters: disabled beats transparent, and a transparent button keeps its
      // background colour even while pressed or hot.
      if (disabled)
        AFaceColor = clBtnFace;
      else if (b.Transparent)
        AFaceColor = b.BackgroundColor;
      else if (pressed || hot)
        AFaceColor = painter->ButtonFaceColor(pressed ? kxbsPressed : kxbsHot);
      else
        AFaceColor = clBtnFace;
      if (pressed || hot) ATextColor = painter->ButtonTextColor(pressed ? kxbsPressed : kxbsHot);
      // At rest the frame has the background's colour and so blends in, yet it still takes its
      // pixel. The content rectangle thus stays the same when the frame becomes visible.
      if (!pressed && !hot) {
        ACanvas->FrameRect(R, b.BackgroundColor, 1);
      } else if (b.IsInplace) {
        ACanvas->FrameRect(R, clHighlight, 1);
      } else {
        // Standalone, the top and bottom lines take the face colour, and only the sides may show
        // the highlight. The side columns leave out the first and last row, which these two lines
        // cover.
        FillRectWithBrush(ACanvas, TRect(R.Left, R.Top, R.Right, R.Top + 1), AFaceColor);
        FillRectWithBrush(ACanvas, TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), AFaceColor);
        // The side that ends the group at the editor's edge, and a side on
        // the border rectangle's edge, blend with the face.
        const bool leftPlain =
            (b.LeftAlignment && b.LeftEnd) || R.Left == BorderRect.Left || R.Left == Bounds.Left;
        const bool rightPlain = (!b.LeftAlignment && b.RightEnd) || R.Right == BorderRect.Right ||
                                R.Right == Bounds.Right;
        FillRectWithBrush(ACanvas, TRect(R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1),
                          leftPlain ? AFaceColor : clHighlight);
        FillRectWithBrush(ACanvas, TRect(R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1),
                          rightPlain ? AFaceColor : clHighlight);
      }
      InflateRect(R.Ptr(), -1, -1);
      break;
    }
  }
  AContentRect = R;
}

void TkxCustomEditViewInfo::DrawButtonContent(TkxCanvas* ACanvas, int AButtonIndex,
                                              const TRect& AContentRect, TColor AFaceColor,
                                              TColor ATextColor) {
  TkxEditButtonViewInfo& b = *ButtonsInfo[AButtonIndex];
  if (AContentRect.IsEmpty()) return;
  const bool pressed = b.State == ebsPressed;
  const bool disabled = b.State == ebsDisabled;
  const bool glyph = b.Kind == bkGlyph && IsGlyphAssigned(b.Glyph);
  // A fill would hide the face the theme has painted, so themed buttons are skipped. Glyph buttons
  // fill their face later, under the clip set for the glyph.
  if (!b.NativeStyle && !glyph) FillRectWithBrush(ACanvas, AContentRect, AFaceColor);
  switch (b.Kind) {
    case bkEllipsis:
      DrawEllipsisDots(ACanvas, AContentRect, ATextColor, pressed, !disabled);
      break;
    case bkDown: {
      // The theme's drop-down button carries its own arrow.
      if (b.NativeStyle && b.SingleDropDown) break;
      // The arrow is centred in the full bounds rather than in the content rectangle, whose left
      // and right insets can differ.
      TRect R = b.Bounds;
      // In a btsHotFlat group only the end buttons give up a pixel for the outer line.
      if (b.Style == btsHotFlat && !b.NativeStyle) {
        if (b.LeftEnd) ++R.Left;
        if (b.RightEnd) --R.Right;
      }
      if (pressed) OffsetRect(R.Ptr(), 1, 1);
      TkxCustomLookAndFeelPainterClass painter = &TkxStandardLookAndFeelPainter::StaticClass();
      // A disabled arrow is embossed: the highlight copy lies one pixel down and right and is
      // drawn first, so that the shadow-coloured arrow covers it where they meet.
      if (disabled) {
        TRect shadow = R;
        OffsetRect(shadow.Ptr(), 1, 1);
        painter->PaintArrow(ACanvas, shadow, clBtnHighlight, adDown);
        painter->PaintArrow(ACanvas, R, clBtnShadow, adDown);
      } else {
        painter->PaintArrow(ACanvas, R, ATextColor, adDown);
      }
      break;
    }
    case bkGlyph: {
      if (!glyph) break;
      // A glyph larger than the content gets a negative offset: 24 pixels in a content of 20 start
      // two pixels left of it. The clip keeps such a glyph, or one shifted by pressing, off the
      // border.
      TClipSaver clip(ACanvas);
      ACanvas->IntersectClipRect(AContentRect);
      if (!b.NativeStyle) FillRectWithBrush(ACanvas, AContentRect, AFaceColor);
      int x = AContentRect.Left + (AContentRect.Width() - b.Glyph->Width()) / 2;
      int y = AContentRect.Top + (AContentRect.Height() - b.Glyph->Height()) / 2;
      if (pressed) {
        ++x;
        ++y;
      }
      // The face has just been filled or painted by the theme, so clNone lets it show through the
      // glyph's transparent parts.
      DrawTransparentGlyph(ACanvas, b.Glyph, x, y, !disabled, clNone);
      break;
    }
  }
}

void UpdateEditWindowRegion(TkxCustomEditViewInfo* AViewInfo, HWND AWindow) {
  if (!AWindow) return;
  // The drawn edges are added back as in GetEditVisibleBounds, but starting from InnerBorderRect
  // and also with the native theme; the region call receives the theme and shadow flags itself.
  TRect R = AViewInfo->InnerBorderRect;
  const int w = GetEditBorderOffset(AViewInfo->PaintedBorderStyle);
  const TkxBorders edges = AViewInfo->Edges;
  if (edges.Contains(bLeft)) R.Left -= w;
  if (edges.Contains(bTop)) R.Top -= w;
  if (edges.Contains(bRight)) R.Right += w;
  if (edges.Contains(bBottom)) R.Bottom += w;
  SetWindowShadowRegion(AWindow, R, AViewInfo->NativeStyle, AViewInfo->Shadow);
}

// ---------------------------------------------------------------------------
// Primitives

void DrawEditPolyline(TkxCanvas* ACanvas, const TPoint* APoints, int ACount, TColor AColor,
                      bool AFast) {
  if (!APoints || ACount <= 0) return;
  // Rectangles can only show horizontal and vertical segments, so a single slanted one sends the
  // whole line to the pen.
  bool straight = true;
  for (int i = 0; i + 1 < ACount; ++i)
    if (APoints[i].X != APoints[i + 1].X && APoints[i].Y != APoints[i + 1].Y) straight = false;
  if (AFast && straight) {
    // One point has no segment for the loop below, so it is drawn as a single pixel.
    if (ACount == 1) {
      FillRectWithBrush(
          ACanvas, TRect(APoints[0].X, APoints[0].Y, APoints[0].X + 1, APoints[0].Y + 1), AColor);
      return;
    }
    for (int i = 0; i + 1 < ACount; ++i) {
      const TPoint& a = APoints[i];
      const TPoint& c = APoints[i + 1];
      // Minimum and maximum make the direction of a segment irrelevant, and the added pixel
      // includes the end point: (2, 5) to (8, 5) fills (2, 5, 9, 6).
      FillRectWithBrush(ACanvas,
                        TRect(std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X) + 1,
                              std::max(a.Y, c.Y) + 1),
                        AColor);
    }
    return;
  }
  // The canvas keeps this pen colour and width afterwards.
  ACanvas->Pen()->SetColor(AColor);
  ACanvas->Pen()->SetWidth(1);
  ACanvas->Polyline(APoints, ACount);
  // GDI leaves out the last point of a polyline, so it is set separately.
  ACanvas->SetPixel(APoints[ACount - 1].X, APoints[ACount - 1].Y, AColor);
}

void DrawEditGlyph(TkxCanvas* ACanvas, TCustomImageList* AImages, int AIndex, int X, int Y,
                   TColor ABackgroundColor, TBitmap* ABitmap, bool AEnabled) {
  if (!AImages || AIndex < 0 || AIndex >= AImages->Count()) return;
  const int w = AImages->Width();
  const int h = AImages->Height();
  if (w <= 0 || h <= 0) return;
  // The temporary bitmap is freed on return. A bitmap passed by the caller is resized and
  // overwritten instead, remains the caller's, and holds the finished image afterwards.
  TOwnedPtr<TBitmap> owned;
  TBitmap* target = ABitmap;
  if (!target) {
    owned.reset(Create<TBitmap>());
    target = owned.get();
  }
  target->SetSize(w, h);
  // The bitmap is copied as a whole and needs a solid ground, so clNone is replaced by clWindow.
  target->Canvas()->Brush()->SetColor(ABackgroundColor == clNone ? clWindow : ABackgroundColor);
  target->Canvas()->FillRect(TRect(0, 0, w, h));
  AImages->Draw(target->Canvas(), 0, 0, AIndex, AEnabled);
  ACanvas->Draw(X, Y, target);
}

void DrawTransparentGlyph(TkxCanvas* ACanvas, TBitmap* AGlyph, int X, int Y, bool AEnabled,
                          TColor ABackgroundColor) {
  if (!IsGlyphAssigned(AGlyph)) return;
  ACanvas->DrawGlyph(X, Y, AGlyph, AEnabled, ABackgroundColor);
}

bool IsGlyphAssigned(TBitmap* AGlyph) {
  return AGlyph && !AGlyph->Empty() && AGlyph->Width() > 0 && AGlyph->Height() > 0;
}

// ---------------------------------------------------------------------------
// Text sizing

TSize GetTextEditContentMargins(TkxCustomEditViewData* AViewData) {
  if (!AViewData->IsInplace) return TSize(3, 4);
  return TSize(3, AViewData->NativeStyle ? 3 : 2);
}

void CalculateEditTextSize(TkxCanvas* ACanvas, TkxCustomEditViewData* AViewData,
                           const AnsiString& AText, TSize& ASize, bool AAddMargins,
                           const TkxEditSizeProperties& ASizeRequest, unsigned AFlags,
                           bool AOnePixelAllowance) {
  // The font has to be set before the measurements below, and it stays selected on the canvas.
  if (AViewData->Style) ACanvas->SetFont(AViewData->Style->Font());
  const TSize margins = GetTextEditContentMargins(AViewData);
  // Row height comes from a sample with a capital and a descender, so it does not depend on the
  // characters in AText.
  const int rowHeight = ACanvas->TextHeight("Zg");
  const bool zeroHeight = (AViewData->PaintOptions & epoAllowZeroHeight) != 0;
  const int maxLines = ASizeRequest.MaxLineCount;
  const int allowance = AOnePixelAllowance ? 1 : 0;
  HDC dc = ACanvas->Handle();

  // A negative width asks for the text's natural size; otherwise the width is given and the height
  // is worked out from the rows that fit it.
  if (ASizeRequest.Width < 0) {
    if (AFlags & tlfSingleLine) {
      ASize.cx = AText.empty() ? 0 : ACanvas->TextWidth(AText);
    } else {
      TextLayoutParams params;
      GetTextLayoutParams(ACanvas->Canvas(), AFlags | tlfCalcRect, params);
      TkxTextRows rows;
      int count = 0;
      // Half of INT_MAX acts as unlimited space, so rows end only at the text's own breaks, and
      // leaves headroom for adding to coordinates without overflow.
      BuildTextRows(dc, AText.c_str(), TRect(0, 0, INT_MAX / 2, INT_MAX / 2), 0, count, rows,
                    params);
      // Rows beyond the limit are dropped before the widest is sought, so a long hidden row does
      // not widen the editor.
      if (maxLines > 0) count = std::min(count, maxLines);
      ASize.cx = count > 0 ? GetMaxRowWidth(rows, count) : 0;
    }
    // The natural size is one row high, however many rows were measured for the width.
    ASize.cy = rowHeight;
    ASize.cx += allowance;
    if (AAddMargins) ASize.cx += margins.cx;
  } else {
    // In place two pixels are taken off, and one more for the allowance: a width of 100 leaves 97
    // for the text. The reported width stays 100, and AAddMargins has no effect in this branch.
    const int available = ASizeRequest.Width - (AViewData->IsInplace ? 2 : 0) - allowance;
    if (available > 0) {
      ASize.cx = ASizeRequest.Width;
      if (AText.empty()) {
        ASize.cy = zeroHeight ? 0 : rowHeight;
      } else {
        // Only the row count matters, so vertical alignment is masked out. Single-line text is
        // measured as wrapped text with whole rows, which tells how many rows it would need at
        // this width.
        TkxTextLayoutFlags flags = (AFlags | tlfReturnRowCount) & ~tlfVertMask;
        if (flags & tlfSingleLine) flags = (flags & ~tlfSingleLine) | tlfWordWrap | tlfWholeRows;
        TRect R(0, 0, available, INT_MAX / 2);
        int rows = TextLayoutOut(dc, AText.c_str(), R, 0, 0, maxLines, clNone, clNone, 0, 0,
                                 flags | tlfCalcRect);
        if (maxLines > 0) rows = std::min(rows, maxLines);
        // With rows of 13 pixels, three rows and a limit of two give 26; the standalone margin of
        // 4 added at the end makes 30.
        ASize.cy = rows * rowHeight;
      }
    } else {
      ASize.cx = 0;
      ASize.cy = AText.empty() && zeroHeight ? 0 : rowHeight;
    }
  }
  // The vertical margin does not depend on AAddMargins. A height of zero stays zero, which is what
  // epoAllowZeroHeight asks for with an empty text.
  if (ASize.cy > 0) ASize.cy += margins.cy;
}

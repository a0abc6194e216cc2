// The check box and spin button routines of kxEditPartsPainting and the
// view infos that call them.
#include <algorithm>

#include "Bitmaps.h"
#include "kxEditBrushCache.h"
#include "kxEditDrawUtils.h"
#include "kxEditPartsPainting.h"
#include "kxStandardPainters.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

namespace {

// Draws the check box and the spin buttons of editors, with a Windows theme when native style is
// on and a theme handle exists, otherwise with classic GDI drawing. Work runs in two steps: the
// Calculate functions store theme states and the focus rectangle in a view info, and the paint
// functions later read them, so they must be recalculated after a state change. A stored native
// state of 0 means classic drawing. For a check box, the caller's glyph takes precedence over the
// theme, both in measuring and in drawing. A spin button is drawn as a border, which yields a
// content rectangle and two colours, and then as content that uses them; an empty rectangle tells
// the second step to do nothing.
constexpr int kCheckBoxPart = 3;
constexpr int kCheckThemeTrueSize = 1;
// Indexed by a button's State, so the order must follow that enumeration. No entry is 0, which
// leaves 0 free to mark a button without a theme.
constexpr int kSpinThemeStates[] = {4, 1, 3, 2};
// Frame width in pixels, indexed by the border style. The mark area is inset by 2 whatever the
// style, so DrawCheckBox pads a narrower frame with background when it may fill.
constexpr int kCheckBorderWidths[] = {0, 1, 2, 2, 2, 1};
// Paints the brush where the source is black, keeps the destination where it is white.
constexpr DWORD kRopBrushWhereSourceBlack = 0x00B8074A;

// Puts the canvas clip region back at the end of a scope, early returns included, so callers can
// narrow the clip freely in between.
class TCheckClipSaver {
 public:
  explicit TCheckClipSaver(TkxCanvas* ACanvas)
      : canvas_(ACanvas), saved_(ACanvas->GetClipRegion()) {}
  ~TCheckClipSaver() { canvas_->SetClipRegion(saved_, rcmReplace); }
  // A copy would hand the same saved region back a second time.
  TCheckClipSaver(const TCheckClipSaver&) = delete;
  TCheckClipSaver& operator=(const TCheckClipSaver&) = delete;

 private:
  TkxCanvas* canvas_;
  TkxRegion* saved_;
};

// Null both when native style is off and when no theme handle is available, so callers need one
// test to choose classic drawing.
HTHEME CheckBoxThemeHandle(bool ANative) { return ANative ? GetThemeHandle(totButton) : nullptr; }
HTHEME SpinThemeHandle(bool ANative) { return ANative ? GetThemeHandle(totSpin) : nullptr; }

// A grayed box drawn as unchecked when its null style says so.
TkxCheckBoxState ShownCheckState(TkxCheckBoxState AState,
                                 TkxCheckBoxNullValueShowingStyle ANullStyle) {
  // The other null styles leave the state grayed; the drawing code tells them apart later.
  return AState == cbsGrayed && ANullStyle == nssUnchecked ? cbsUnchecked : AState;
}

// Grayed shown other than checked, or unchecked.
bool HasUncheckedLook(TkxCheckBoxState AState, TkxCheckBoxNullValueShowingStyle ANullStyle) {
  // With nssInactive a grayed box counts as unchecked here: it gets no check mark and differs by
  // its fill or its frame control flags.
  return AState == cbsUnchecked || (AState == cbsGrayed && ANullStyle != nssGrayedChecked);
}

// Draws one cell of a glyph strip: the three states first, then optionally the same three pressed.
// Disabled has no cell of its own; it is passed on as the last argument of DrawTransparentGlyph.
void DrawCheckGlyphCell(TkxCanvas* ACanvas, const TRect& R, TkxCheckBoxState AState,
                        int AGlyphCount, TBitmap* AGlyph, TkxCheckBoxVisualState AVisualState) {
  // A pressed box with state value 1 asks for cell 4. A strip of six has it; for a strip of three
  // the loop turns 4 into 1, the unpressed cell.
  int index = static_cast<int>(AState) + (AVisualState == cvsPressed ? 3 : 0);
  while (index >= AGlyphCount && index > 2) index %= 3;
  // A strip too short even for the plain state, such as two cells for index 2, draws nothing.
  if (index >= AGlyphCount) return;
  const int cellWidth = AGlyph->Width() / AGlyphCount;
  TBitmap cell;
  cell.SetSize(R.Width(), R.Height());
  const TColor transparent = AGlyph->TransparentColor();
  // Filling with the transparent colour first keeps the parts of the rectangle that the glyph does
  // not cover see-through.
  cell.Canvas()->Brush()->SetColor(transparent);
  cell.Canvas()->FillRect(TRect(0, 0, R.Width(), R.Height()));
  // The glyph is centred vertically: 16 pixels in a height of 20 start at 2. A taller glyph gives
  // a negative top and loses rows at both ends. Horizontally it starts at the left edge.
  const int top = (R.Height() - AGlyph->Height()) / 2;
  cell.Canvas()->CopyRect(TRect(0, top, cellWidth, top + AGlyph->Height()), AGlyph->Canvas(),
                          TRect(index * cellWidth, 0, (index + 1) * cellWidth, AGlyph->Height()));
  cell.SetTransparentColor(transparent);
  DrawTransparentGlyph(ACanvas, &cell, R.Left, R.Top, AVisualState != cvsDisabled);
}

// The check mark through the mask, in AColor, clipped to AInner.
void DrawMaskedCheckMark(TkxCanvas* ACanvas, const TRect& AInner, TColor AColor) {
  // Without a mask the box simply stays without a mark.
  TBitmap* mask = EditCheckMarkMask();
  if (!mask) return;
  TCheckClipSaver clip(ACanvas);
  ACanvas->IntersectClipRect(AInner);
  const HDC dc = ACanvas->Handle();
  // The brush belongs to the cache or the system, so it is deselected below but must not be
  // deleted.
  HGDIOBJ oldBrush = SelectObject(dc, GetSolidBrush(AColor));
  // GDI renders a monochrome source in the text and background colours of the target. They must be
  // black and white here, or the raster operation would not see the mask's own pattern.
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
  // AInner is the box inset by 2, so stepping back 2 aligns the mask with the box corner: a box at
  // 10 has its inner area at 12 and the mask goes to 10. The clip keeps the mask off the frame.
  BitBlt(dc, AInner.Left - 2, AInner.Top - 2, mask->Width(), mask->Height(),
         mask->Canvas()->Handle(), 0, 0, kRopBrushWhereSourceBlack);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  SelectObject(dc, oldBrush);
}

}  // namespace

// ---------------------------------------------------------------------------
// Check box

void GetCheckBoxSize(TkxCanvas* ACanvas, bool ANative, TBitmap* AGlyph, TSize& ASize,
                     int AGlyphCount) {
  // Same order of precedence as in DrawCheckBox, so the measured size fits what is drawn. A strip
  // 39 wide with 3 cells gives a box 13 wide.
  if (AGlyphCount > 0 && IsGlyphAssigned(AGlyph)) {
    ASize = TSize(AGlyph->Width() / AGlyphCount, AGlyph->Height());
    return;
  }
  if (HTHEME theme = CheckBoxThemeHandle(ANative)) {
    SIZE size{0, 0};
    // A null canvas is accepted, since the theme call can work without a device context. If the
    // call fails, the classic cell size is used.
    if (SUCCEEDED(GetThemePartSize(theme, ACanvas ? ACanvas->Handle() : nullptr, kCheckBoxPart, 1,
                                   nullptr, kCheckThemeTrueSize, &size))) {
      ASize = TSize(size.cx, size.cy);
      return;
    }
  }
  ASize = EditCheckBoxCellSize();
}

// Returns the row's first state plus the visual state, whose value must stay within 0 to 3 to
// remain in the row. A checked box with visual state value 2 gives 5 + 2 = 7.
int GetCheckBoxThemeState(TkxCheckBoxState AState, TkxCheckBoxNullValueShowingStyle ANullStyle,
                          TkxCheckBoxVisualState AVisualState) {
  int row;  // the first state of the row: unchecked 1, checked 5, mixed 9
  if (AState == cbsGrayed) {
    // An inactive null value ignores the visual state, so such a box looks the same under the
    // mouse or pressed.
    if (ANullStyle == nssInactive) return 4;
    row = ANullStyle == nssUnchecked ? 1 : 9;
  } else {
    row = AState == cbsChecked ? 5 : 1;
  }
  return row + static_cast<int>(AVisualState);
}

// Takes the raw state and resolves the null style itself. For example, a pressed grayed box with
// nssInactive and a 3D border gets the check button flag plus three-state, inactive and pushed.
UINT GetCheckBoxFrameControlFlags(TkxCheckBoxState AState,
                                  TkxCheckBoxNullValueShowingStyle ANullStyle,
                                  TkxCheckBoxVisualState AVisualState,
                                  TkxEditBorderStyle ABorderStyle) {
  const TkxCheckBoxState state = ShownCheckState(AState, ANullStyle);
  UINT flags = DFCS_BUTTONCHECK;
  if (ABorderStyle != ebs3D) flags |= DFCS_FLAT;
  // Disabled boxes leave early with their own combination, so checked and grayed-as-checked look
  // alike when disabled.
  if (AVisualState == cvsDisabled)
    return flags | DFCS_BUTTON3STATE | DFCS_PUSHED |
           (HasUncheckedLook(state, ANullStyle) ? DFCS_INACTIVE : DFCS_CHECKED);
  if (state == cbsChecked) flags |= DFCS_CHECKED;
  // The nssUnchecked style cannot arrive here, because it has already turned the state into
  // cbsUnchecked.
  if (state == cbsGrayed)
    flags |= DFCS_BUTTON3STATE | (ANullStyle == nssInactive ? DFCS_INACTIVE : DFCS_CHECKED);
  if (AVisualState == cvsPressed) flags |= DFCS_PUSHED;
  return flags;
}

// Needs the state, null style, visual state, text and rectangles of the view info to be set
// beforehand.
void CalculateCheckBoxViewInfo(TkxCanvas* ACanvas, TkxCustomEditViewData* AViewData,
                               TkxCustomCheckBoxViewInfo* AViewInfo) {
  TkxCustomCheckBoxViewInfo* vi = AViewInfo;
  vi->CheckBoxNativeState =
      CheckBoxThemeHandle(vi->NativeStyle)
          ? GetCheckBoxThemeState(vi->State, vi->NullStyle, vi->CheckBoxVisualState)
          : 0;
  vi->SetBackgroundColor(AViewData->Style->Color());
  // Cleared first, so a box that loses focus, has no text or is centred keeps no old focus
  // rectangle.
  vi->FocusRect = TRect();
  if (vi->Alignment == taCenter || !vi->Focused || vi->Text.empty()) return;
  TRect r = vi->TextRect;
  // Without FullFocusRect the rectangle shrinks to the measured text, using the font and flags
  // that PaintCheckBoxViewInfo draws with.
  if (!vi->FullFocusRect) {
    if (vi->Font) ACanvas->SetFont(vi->Font);
    ACanvas->CalcTextBounds(vi->Text, r, vi->DrawTextFlags);
  }
  InflateRect(r.Ptr(), 1, 1);
  TRect limit = vi->TextRect;
  InflateRect(limit.Ptr(), 1, 1);
  // In place, the limit ends up one pixel inside the text rectangle at top and bottom: a text
  // rectangle from 3 to 20 grows to 2 to 21 and is then cut to 4 to 19.
  if (vi->IsInplace) {
    limit.Top += 2;
    limit.Bottom -= 2;
  }
  r.Left = std::max(r.Left, limit.Left);
  r.Top = std::max(r.Top, limit.Top);
  // The right edge is also held inside the client area, which the one-pixel growth could otherwise
  // leave.
  r.Right = std::min({r.Right, limit.Right, vi->ClientRect.Right});
  r.Bottom = std::min(r.Bottom, limit.Bottom);
  vi->FocusRect = r;
}

// Tries the glyph, then the theme, then classic drawing, which paints a frame by border style and
// then the mark inside it.
void DrawCheckBox(TkxCanvas* ACanvas, const TRect& ACheckRect, TkxCheckBoxState AState,
                  TkxCheckBoxNullValueShowingStyle ANullStyle, bool AFocused, bool AIsDesigning,
                  bool AFillBackground, TColor ABackgroundColor, TColor ABorderColor, bool ANative,
                  TkxEditBorderStyle ABorderStyle, int AGlyphCount, TBitmap* AGlyph,
                  TkxCheckBoxVisualState AVisualState) {
  if (ACheckRect.IsEmpty()) return;
  const TkxCheckBoxState state = ShownCheckState(AState, ANullStyle);
  if (AGlyphCount > 0 && IsGlyphAssigned(AGlyph)) {
    DrawCheckGlyphCell(ACanvas, ACheckRect, state, AGlyphCount, AGlyph, AVisualState);
    return;
  }
  if (HTHEME theme = CheckBoxThemeHandle(ANative)) {
    DrawThemeBackground(theme, ACanvas->Handle(), kCheckBoxPart,
                        GetCheckBoxThemeState(AState, ANullStyle, AVisualState), ACheckRect.Ptr(),
                        nullptr);
    return;
  }
  // The frame.
  TRect r = ACheckRect;
  const int width = kCheckBorderWidths[ABorderStyle];
  // Pads the frame to 2 pixels from outside. With ebsSingle, one ring of background is drawn and
  // the border moves in by one; with ebsNone, both pixels are background. Without filling, the
  // border stays on the outer edge and the gap is left as it was.
  if (AFillBackground && width < 2) {
    ACanvas->FrameRect(r, ABackgroundColor, 2 - width);
    InflateRect(r.Ptr(), -(2 - width), -(2 - width));
  }
  switch (ABorderStyle) {
    case ebsSingle:
      ACanvas->FrameRect(r, ABorderColor, 1);
      break;
    case ebsThick:
      ACanvas->FrameRect(r, ABorderColor, 2);
      break;
    case ebsFlat:
      ACanvas->Draw3DEdge(r, true, true);
      InflateRect(r.Ptr(), -1, -1);
      ACanvas->FrameRect(r, clBtnFace, 1);
      break;
    case ebs3D:
      ACanvas->Draw3DEdge(r, true, true);
      InflateRect(r.Ptr(), -1, -1);
      ACanvas->DrawSideFrame(r, cl3DDkShadow, cl3DLight);
      break;
    case ebsUltraFlat: {
      // A disabled box is not highlighted, even at design time or with focus.
      const bool highlighted = AVisualState == cvsHot || AVisualState == cvsPressed ||
                               (AIsDesigning && AVisualState != cvsDisabled) ||
                               (AVisualState == cvsNormal && AFocused);
      ACanvas->FrameRect(r, highlighted ? clHighlight : clBtnShadow, 1);
      break;
    }
    case ebsNone:
      break;
  }
  // The mark, inside the frame.
  TRect inner = ACheckRect;
  InflateRect(inner.Ptr(), -2, -2);
  // A box up to 4 pixels wide or high has no room for a mark and ends with its frame.
  if (inner.IsEmpty()) return;
  // Ultra-flat boxes fill the inside and draw the mark from the mask, because DrawFrameControl
  // would bring its own interior colour.
  if (ABorderStyle == ebsUltraFlat) {
    TColor fill = clWindow;
    switch (AVisualState) {
      case cvsNormal:
        fill = state == cbsGrayed && ANullStyle == nssInactive ? clBtnFace : clWindow;
        break;
      case cvsHot:
      case cvsPressed:
        fill = TkxUltraFlatLookAndFeelPainter::StaticClass().ButtonFaceColor(
            AVisualState == cvsHot ? kxbsHot : kxbsPressed);
        break;
      case cvsDisabled:
        fill = clBtnFace;
        break;
    }
    FillRectWithBrush(ACanvas, inner, fill);
    if (HasUncheckedLook(state, ANullStyle)) return;
    DrawMaskedCheckMark(
        ACanvas, inner,
        AVisualState == cvsDisabled || state == cbsGrayed ? clBtnShadow : clBtnText);
    return;
  }
  // DrawFrameControl draws a complete box with its own edge. Clipping to the inner area lets
  // through just the interior and the mark, so the frame drawn above survives.
  TCheckClipSaver clip(ACanvas);
  ACanvas->IntersectClipRect(inner);
  RECT box = ACheckRect;
  // The raw state is passed because the flags function applies the null style itself.
  DrawFrameControl(ACanvas->Handle(), &box, DFC_BUTTON,
                   GetCheckBoxFrameControlFlags(AState, ANullStyle, AVisualState, ABorderStyle));
}

// Paints the background first, then the box, then the text and focus rectangle over it.
void PaintCheckBoxViewInfo(TkxCanvas* ACanvas, TkxCustomCheckBoxViewInfo* AViewInfo) {
  TkxCustomCheckBoxViewInfo* vi = AViewInfo;
  if (vi->Bounds.IsEmpty()) return;
  const HTHEME theme = CheckBoxThemeHandle(vi->NativeStyle);
  {
    TCheckClipSaver clip(ACanvas);
    // The box area is left out of the background to avoid painting it twice. A partly transparent
    // theme part needs the background beneath it, so then the area stays in. The scope must end
    // before DrawCheckBox, or the box itself would be clipped away.
    if (!(theme && vi->CheckBoxNativeState != 0 &&
          IsThemeBackgroundPartiallyTransparent(theme, kCheckBoxPart, vi->CheckBoxNativeState)))
      ACanvas->ExcludeClipRect(vi->CheckBoxRect);
    if (!vi->NativeStyle)
      DrawEditButtons(ACanvas, vi, true);
    else if (vi->DrawParentBackground)
      DrawThemeParentBackground(vi->WindowHandle, ACanvas->Handle(), vi->Bounds.Ptr());
    else if (!vi->Transparent)
      FillRectWithBrush(ACanvas, vi->Bounds, vi->BackgroundColor);
  }
  // A glyph count of 0 makes DrawCheckBox ignore the glyph when HasGlyph is off.
  DrawCheckBox(ACanvas, vi->CheckBoxRect, vi->State, vi->NullStyle, vi->Focused, vi->IsDesigning,
               !vi->Transparent, vi->BackgroundColor, vi->BorderColor, vi->NativeStyle,
               vi->CheckBorderStyle, vi->HasGlyph ? vi->GlyphCount : 0, vi->Glyph,
               vi->CheckBoxVisualState);
  // A centred box is drawn without text and therefore without a focus rectangle, matching the
  // early return in CalculateCheckBoxViewInfo.
  if (vi->Alignment == taCenter) return;
  if (vi->Font) ACanvas->SetFont(vi->Font);
  ACanvas->Font()->SetColor(vi->TextColor);
  const TBrushStyle brushStyle = ACanvas->Brush()->Style();
  // A clear brush keeps the text from painting a background block behind itself; the old style is
  // restored afterwards.
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->DrawText(vi->Text, vi->TextRect, vi->DrawTextFlags, vi->Enabled);
  ACanvas->Brush()->SetStyle(brushStyle);
  if (vi->Focused && !vi->FocusRect.IsEmpty()) ACanvas->DrawFocusRect(vi->FocusRect);
}

void TkxCustomCheckBoxViewInfo::Paint(TkxCanvas* ACanvas) { PaintCheckBoxViewInfo(ACanvas, this); }

// The inherited method does not move the rectangles added for check boxes. A further rectangle in
// this view info must be shifted here too, or it would stay behind when the editor's image moves.
void TkxCustomCheckBoxViewInfo::OffsetRects(int DX, int DY) {
  TkxCustomTextEditViewInfo::OffsetRects(DX, DY);
  OffsetRect(CheckBoxRect.Ptr(), DX, DY);
  OffsetRect(FocusRect.Ptr(), DX, DY);
}

// ---------------------------------------------------------------------------
// Spin buttons

int GetSpinHotFlatFrameKind(int AButton, TkxSpinEditButtonsPosition APosition, int AButtonCount) {
  // By button, then layout (left-right, right, vertical).
  static constexpr int kTwo[2][3] = {{1, 3, 7}, {3, 2, 6}};
  // The numbers are decoded in DrawSpinButton: 0 omits the right line, 2 and 4 the left, 5 the
  // left and top, 7 the top, and the rest draw a full frame. Button 2 in the left-right layout
  // gives 0.
  static constexpr int kMore[4][3] = {{1, 2, 5}, {3, 2, 4}, {0, 3, 3}, {2, 2, 2}};
  if (AButton < 0 || AButton > 3) return 1;
  // With two buttons or fewer, indexes 2 and 3 would run past the smaller table, so they get the
  // full frame.
  if (AButtonCount <= 2) return AButton < 2 ? kTwo[AButton][APosition] : 1;
  return kMore[AButton][APosition];
}

// Returns a code for the edges to highlight on a hot or pressed button, decoded in DrawSpinButton.
// The Up button of a vertical pair gives 5: the bottom edge, and the left one unless it touches
// the editor's border.
int GetSpinUltraFlatCode(int AButton, TkxSpinEditButtonsPosition APosition, int AButtonCount) {
  const bool two = AButtonCount <= 2;
  switch (AButton) {
    case kxSpinButtonDown:
      if (APosition == sbpVert) return two ? 6 : 4;
      // Code 0 requires exactly two buttons; a single one gets 1.
      return APosition == sbpHorzLeftRight && AButtonCount == 2 ? 0 : 1;
    case kxSpinButtonUp:
      if (two) return APosition == sbpVert ? 5 : 2;
      return APosition == sbpVert ? 3 : 1;
    case kxSpinButtonFastDown:
      return APosition == sbpHorzLeftRight ? 0 : 1;
    default:
      return 2;
  }
}

// Each button's NativePart must be set before this runs, as the transparency query uses it.
void CalculateSpinButtonsNativeState(TkxCustomEditViewData* AViewData,
                                     TkxSpinEditViewInfo* AViewInfo) {
  const HTHEME theme = SpinThemeHandle(AViewData->NativeStyle);
  for (TkxEditButtonViewInfo* b : AViewInfo->ButtonsInfo) {
    if (!theme) {
      // Zero sends both drawing steps down the classic path.
      b->NativeState = 0;
      continue;
    }
    b->NativeState = kSpinThemeStates[b->State];
    b->NativePartiallyTransparent =
        IsThemeBackgroundPartiallyTransparent(theme, b->NativePart, b->NativeState);
  }
}

// Draws the frame and returns the content rectangle and colours through its reference parameters.
// For empty bounds or a themed button the colours are left untouched.
void DrawSpinButton(TkxCanvas* ACanvas, TkxSpinEditViewInfo* AViewInfo, int AIndex, TRect& ARect,
                    TkxEditButtonStyle AStyle, TColor& AFaceColor, TColor& AArrowColor) {
  TkxSpinEditViewInfo* vi = AViewInfo;
  TkxEditButtonViewInfo& b = *vi->ButtonsInfo[AIndex];
  const TRect R = b.Bounds;
  ARect = R;
  if (R.IsEmpty()) return;
  if (b.NativeState != 0) {
    DrawThemeBackground(GetThemeHandle(totSpin), ACanvas->Handle(), b.NativePart,
                        kSpinThemeStates[b.State], R.Ptr(), nullptr);
    // The theme draws the arrow too, so the emptied rectangle makes DrawSpinButtonContent skip
    // this button.
    ARect = TRect();
    return;
  }
  const bool disabled = b.State == ebsDisabled, pressed = b.State == ebsPressed,
             hot = b.State == ebsHot;
  const int count = vi->ButtonCount();
  auto line = [ACanvas](const TRect& ALine, TColor AColor) {
    FillRectWithBrush(ACanvas, ALine, AColor);
  };
  const TRect top(R.Left, R.Top, R.Right, R.Top + 1),
      bottom(R.Left, R.Bottom - 1, R.Right, R.Bottom), left(R.Left, R.Top, R.Left + 1, R.Bottom),
      right(R.Right - 1, R.Top, R.Right, R.Bottom);
  switch (AStyle) {
    case btsHotFlat: {
      AFaceColor =
          b.Transparent && !disabled ? b.BackgroundColor : GetEditHotFlatButtonColor(b.State);
      // A disabled button gets a colour here as well, but its arrow is drawn in fixed colours by
      // DrawSpinButtonContent.
      AArrowColor = disabled || b.State == ebsNormal ? clBtnText
                    : b.Transparent && hot           ? clBtnShadow
                                                     : clBtnHighlight;
      // The bottom line is drawn for every kind; no case clears it.
      bool lt = true, tp = true, rt = true, bt = true;
      switch (GetSpinHotFlatFrameKind(b.ButtonIndex, vi->ButtonsPosition, count)) {
        case 0:
          rt = false;
          break;
        case 2:
        case 4:
          lt = false;
          break;
        case 5:
          lt = tp = false;
          break;
        case 7:
          tp = false;
          break;
        default:
          break;
      }
      if (tp) line(top, clBtnShadow);
      if (bt) line(bottom, clBtnShadow);
      if (lt) line(left, clBtnShadow);
      if (rt) line(right, clBtnShadow);
      // Content gives way just where a line was drawn: with bounds 0, 0, 16, 10 and kind 5, the
      // result is 0, 0, 15, 9.
      ARect = TRect(R.Left + (lt ? 1 : 0), R.Top + (tp ? 1 : 0), R.Right - (rt ? 1 : 0),
                    R.Bottom - (bt ? 1 : 0));
      return;
    }
    case btsUltraFlat: {
      if (disabled)
        AFaceColor = clBtnFace;
      else if (b.Transparent)
        AFaceColor = b.BackgroundColor;
      else if (pressed || hot)
        AFaceColor = TkxUltraFlatLookAndFeelPainter::StaticClass().ButtonFaceColor(
            pressed ? kxbsPressed : kxbsHot);
      else
        AFaceColor = clBtnFace;
      AArrowColor = clBtnText;
      if (!pressed && !hot) {
        // At rest the frame is painted in the background colour, which wipes an earlier highlight.
        // A transparent editor skips this so that what lies behind stays visible.
        if (!vi->Transparent) ACanvas->FrameRect(R, b.BackgroundColor, 1);
      } else if (b.IsInplace) {
        ACanvas->FrameRect(R, clHighlight, 1);
      } else {
        const TColor face = AFaceColor;
        // A button touching the editor's left border gets no highlight line there under codes 1, 5
        // and 6.
        const bool atLeftBorder = R.Left <= vi->BorderRect.Left;
        // Edges start in the face colour, so those that the code does not highlight blend into the
        // button.
        TColor cl = face, ct = face, cr = face, cb = face;
        switch (GetSpinUltraFlatCode(b.ButtonIndex, vi->ButtonsPosition, count)) {
          case 0:
            cr = clHighlight;
            break;
          case 1:
            cr = clHighlight;
            if (!atLeftBorder) cl = clHighlight;
            break;
          case 2:
            cl = clHighlight;
            break;
          case 3:
            cl = cb = cr = clHighlight;
            break;
          case 4:
            cl = ct = cr = clHighlight;
            break;
          case 5:
            cb = clHighlight;
            if (!atLeftBorder) cl = clHighlight;
            break;
          case 6:
            ct = clHighlight;
            if (!atLeftBorder) cl = clHighlight;
            break;
          default:
            break;
        }
        line(top, ct);
        line(bottom, cb);
        // Left and right come last, so the corner pixels take the colour of the sides.
        line(left, cl);
        line(right, cr);
      }
      // Unlike the hot-flat style, the content shrinks by one on all four sides, highlighted or
      // not.
      InflateRect(ARect.Ptr(), -1, -1);
      return;
    }
    default:
      // The qualified name bypasses virtual dispatch. A plain call would reach
      // TkxSpinEditViewInfo's override, which calls this function again without end.
      vi->TkxCustomEditViewInfo::DrawButtonBorder(ACanvas, AIndex, ARect, AFaceColor, AArrowColor);
      return;
  }
}

void DrawSpinButtonContent(TkxCanvas* ACanvas, TkxSpinEditViewInfo* AViewInfo, int AIndex,
                           TColor AFaceColor, TColor AArrowColor, const TRect& ARect) {
  if (ARect.IsEmpty()) return;
  const TkxEditButtonViewInfo& b = *AViewInfo->ButtonsInfo[AIndex];
  if (b.NativeState != 0) return;
  FillRectWithBrush(ACanvas, ARect, AFaceColor);
  static constexpr TkxArrowDirection kHorizontal[] = {adLeft, adRight, adLeft, adRight};
  static constexpr TkxArrowDirection kVertical[] = {adDown, adUp, adLeft, adRight};
  // An index outside 0 to 3 takes the nearest entry, so 5 is drawn like 3 and the tables are not
  // overrun.
  const int kind = std::clamp(b.ButtonIndex, 0, 3);
  const TkxArrowDirection direction =
      AViewInfo->ButtonsPosition == sbpVert ? kVertical[kind] : kHorizontal[kind];
  // The two fast buttons carry a double arrow.
  const bool isDouble = kind >= 2;
  const int size = AViewInfo->ArrowSize;
  if (b.State != ebsDisabled) {
    DrawArrow(ACanvas, size, ARect, AArrowColor, b.State == ebsPressed, isDouble, direction);
    return;
  }
  // A disabled arrow looks engraved: a light copy goes one pixel down and right, then the dark one
  // over it. In the reverse order the light copy would cover part of the dark arrow.
  TRect shifted = ARect;
  OffsetRect(shifted.Ptr(), 1, 1);
  DrawArrow(ACanvas, size, shifted, clBtnHighlight, false, isDouble, direction);
  DrawArrow(ACanvas, size, ARect, clBtnShadow, false, isDouble, direction);
}

void PaintSpinEditViewInfo(TkxCanvas* ACanvas, TkxSpinEditViewInfo* AViewInfo) {
  DrawTextEditBackground(ACanvas, AViewInfo);
  // The count is tested before the first button is read. That button can speak for the rest, since
  // CalculateSpinButtonsNativeState decides on one theme handle for the whole list.
  if (AViewInfo->ButtonCount() > 0 && AViewInfo->ButtonsInfo[0]->NativeState != 0 &&
      AViewInfo->ButtonsPosition != sbpHorzLeftRight)
    FillRectWithBrush(ACanvas, AViewInfo->DelimiterRect, AViewInfo->BackgroundColor);
}

// The rectangle and colours set here are the ones DrawButtonContent needs, so the border has to be
// drawn first.
void TkxSpinEditViewInfo::DrawButtonBorder(TkxCanvas* ACanvas, int AButtonIndex,
                                           TRect& AContentRect, TColor& AFaceColor,
                                           TColor& ATextColor) {
  DrawSpinButton(ACanvas, this, AButtonIndex, AContentRect, ButtonsInfo[AButtonIndex]->Style,
                 AFaceColor, ATextColor);
}

void TkxSpinEditViewInfo::DrawButtonContent(TkxCanvas* ACanvas, int AButtonIndex,
                                            const TRect& AContentRect, TColor AFaceColor,
                                            TColor ATextColor) {
  DrawSpinButtonContent(ACanvas, this, AButtonIndex, AFaceColor, ATextColor, AContentRect);
}

void TkxSpinEditViewInfo::Paint(TkxCanvas* ACanvas) { PaintSpinEditViewInfo(ACanvas, this); }

void TkxSpinEditViewInfo::OffsetRects(int DX, int DY) {
  TkxCustomTextEditViewInfo::OffsetRects(DX, DY);
  // The delimiter belongs to this class, so the inherited shift does not cover it.
  OffsetRect(DelimiterRect.Ptr(), DX, DY);
}

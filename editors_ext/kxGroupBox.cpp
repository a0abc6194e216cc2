/*
 * Draws and lays out a captioned frame, and builds on it a group that holds one child button per
 * item. The view data computes border, client area and button rectangles into a view info; the
 * view info paints from these, and the group moves its button controls to the same rectangles.
 * Item changes travel from the item through its collection to the properties and on to the group,
 * which adds, drops or enables buttons. The caption font and caption text are kept ready per
 * alignment, so they must be renewed before a refresh when font, text or alignment changes.
 */
#include "kxGroupBox.h"

#include <algorithm>

#include "Forms.h"
#include "kxEditDrawUtils.h"
#include "kxEditGuard.h"
#include "kxUxTheme.h"

namespace {

// The theme's group-box part and its text colour property.
constexpr int kGroupBoxThemePart = 4;
constexpr int kGroupBoxThemeTextColor = 3803;

// Right and bottom are outside, so a point on the border between two adjoining rows belongs to
// just one button.
bool GroupBoxPointIn(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// Measures fixed letters with an ascender and a descender, so the height depends on the font and
// not on the caption.
int GroupBoxQqHeight(TFont* AFont) {
  TkxScreenCanvas* canvas = GetScreenCanvas();
  canvas->SetFont(AFont);
  return canvas->TextHeight("Qq");
}

// The old font is selected back before the device context is released, since a context must not
// keep a font it does not own. If the metrics call fails, the zeroed structure yields false and
// the font counts as not TrueType.
bool IsTrueTypeFont(TFont* AFont) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, AFont->Handle());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return (tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
}

}  // namespace

// The row is the hot state and the column the style's border. Rows 0 and 1 are alike; row 2 turns
// the first column's ebsNone into ebsFlat and the second's ebsSingle into ebsThick. The hot state
// is clamped, so 5 reads row 2, but AStyleBorder is not and must lie between 0 and 5.
TkxEditBorderStyle GroupBoxBorderStyle(int AHotState, TkxEditBorderStyle AStyleBorder) {
  static constexpr TkxEditBorderStyle table[3][6] = {
      {ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsSingle},
      {ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsSingle},
      {ebsFlat, ebsThick, ebsThick, ebsFlat, ebs3D, ebsSingle}};
  return table[std::clamp(AHotState, 0, 2)][AStyleBorder];
}

void PrepareCaptionFont(TFont* ACaptionFont, TFont* AFont, TkxCaptionAlignment AAlignment) {
  // Starting from a fresh copy also drops the rotation of an earlier vertical alignment, so a
  // horizontal caption can return right after this.
  ACaptionFont->Assign(AFont);
  if (!IsVerticalCaption(AAlignment)) return;
  // GDI cannot rotate raster fonts, so a font that is not TrueType gives way to one that is before
  // the angle is set.
  if (!IsTrueTypeFont(ACaptionFont)) ACaptionFont->SetName("Arial");
  LOGFONTA lf = ACaptionFont->LogFont();
  // Angles are in tenths of a degree: 900 makes a left caption read upwards, 2700 makes the others
  // read downwards. Escapement and orientation are kept equal, as GDI's compatible graphics mode
  // expects.
  lf.lfEscapement = lf.lfOrientation = IsLeftCaption(AAlignment) ? 900 : 2700;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  // The font takes ownership of the handle.
  ACaptionFont->SetHandle(CreateFontIndirectA(&lf));
}

// ---------------------------------------------------------------------------
// TkxGroupBoxStyle

void TkxGroupBoxStyle::RestoreDefaults() {
  TkxEditStyle::RestoreDefaults();
  TkxCustomEdit* edit = OwnerEdit();
  if (!edit) return;
  TkxEditStyleController* controller = StyleController();
  // A colour assigned in the style controller's style wins; without one, the edit goes back to
  // following its parent's colour.
  if (controller && controller->Style() && controller->Style()->IsValueAssigned(csvColor)) return;
  edit->SetParentColor(true);
}

// ---------------------------------------------------------------------------
// View info

void TkxGroupBoxButtonViewInfo::Assign(TPersistent* Source) {
  TkxEditButtonViewInfo::Assign(Source);
  // The extra fields are copied only from a source of this kind; from another one, just the
  // inherited part is taken.
  if (auto* s = dynamic_cast<TkxGroupBoxButtonViewInfo*>(Source)) {
    Caption = s->Caption;
    Column = s->Column;
    Row = s->Row;
    LookAndFeelKind = s->LookAndFeelKind;
  }
}

namespace {

// The caption's rectangle for a text of ASize (its width along the text).
TRect GroupBoxCaptionRect(TkxCaptionAlignment A, const TRect& B, const TSize& ASize, int N) {
  // ASize.cx runs along the text, so for vertical captions it becomes the height of the result.
  // Captions keep 8 pixels from the corner. With bounds of 185 by 105, a text of 40 by 13 and N 0,
  // alTopRight gives left 137 (185 - 8 - 40), alTopCenter gives 72, and alLeftBottom gives top 57
  // (105 - 8 - 40).
  const int w = ASize.cx, h = ASize.cy;
  const int width = B.Width(), height = B.Height();
  TRect R;
  if (!IsVerticalCaption(A)) {
    int left = B.Left + 8;
    if (A == alTopCenter || A == alBottomCenter || A == alCenterCenter)
      left = B.Left + (width - N - w) / 2;
    else if (A == alTopRight || A == alBottomRight)
      left = B.Left + width - 8 - N - w;
    int top = B.Top;
    if (IsBottomCaption(A)) top = B.Bottom - h - 2;
    if (A == alCenterCenter) top = B.Top + (height - h) / 2;
    R = TRect(left, top, left + w, top + h);
  } else {
    int top = B.Top + 8;
    if (A == alLeftCenter || A == alRightCenter) top = B.Top + (height - w) / 2;
    if (A == alLeftBottom) top = B.Bottom - 8 - N - w;
    if (A == alRightBottom) top = B.Bottom - 8 - w;
    const int left = IsLeftCaption(A) ? B.Left : B.Right - h;
    R = TRect(left, top, left + h, top + w);
  }
  return R;
}

void GroupBoxFillBand(TkxCanvas* C, const TRect& R, TColor Color) {
  // An empty or inverted rectangle is skipped, as happens when the frame is thicker than the area
  // it encloses.
  if (R.Right > R.Left && R.Bottom > R.Top) FillRectWithBrush(C, R, Color);
}

}  // namespace

void TkxGroupBoxViewInfo::Paint(TkxCanvas* ACanvas) {
  // An in-place editor has neither frame nor caption, and Box is null for it, so the code below
  // may use Box freely.
  if (IsInplace || !Box) {
    FillRectWithBrush(ACanvas, Bounds, BackgroundColor);
    PaintButtons(ACanvas);
    return;
  }
  const TkxCaptionAlignment A = Box->Alignment();
  TFont* font = Box->CaptionFont();
  ACanvas->SetFont(font);
  const int H = ACanvas->TextHeight("Qq");
  const AnsiString& text = Box->CaptionText();
  const int N = NativeStyle ? 3 : 0;
  const HTHEME theme = NativeStyle ? GetThemeHandle(totButton) : nullptr;
  const bool hasCaption = !text.empty();

  // The caption's rectangle, measured single-line.
  TRect captionRect;
  if (hasCaption) {
    // GetTextExtentPoint32A measures as if the text were horizontal, which gives the length of a
    // rotated caption. A horizontal caption is measured again with kxShowPrefix, so that an
    // accelerator mark does not widen it.
    SIZE sz{};
    HGDIOBJ old = SelectObject(ACanvas->Handle(), font->Handle());
    GetTextExtentPoint32A(ACanvas->Handle(), text.c_str(), static_cast<int>(text.size()), &sz);
    SelectObject(ACanvas->Handle(), old);
    if (!IsVerticalCaption(A)) {
      TRect m(0, 0, 0, 0);
      ACanvas->CalcTextBounds(text, m, kxSingleLine | kxShowPrefix);
      sz.cx = m.Width();
      sz.cy = m.Height();
    } else {
      sz.cy = H;
    }
    captionRect = GroupBoxCaptionRect(A, Bounds, TSize(sz.cx, sz.cy), N);
  }

  // The frame's rectangle. Native: the control's rectangle; otherwise the
  // border rectangle with the captioned side at the opposite side's margin,
  // grown by the border offset. Then the captioned side goes in to the middle
  // of the caption.
  TRect F = Bounds;
  // For H 13 the native shift is 6. Otherwise the growth by the border offset has already moved
  // the edge outwards, and the shift is reduced too: with offset 1 the edge goes 1 out, then 13 /
  // 2 - 1 + 1 = 6 in, a net move of 5.
  int shift = H / 2;
  if (!NativeStyle) {
    const TRect& BR = BorderRect;
    F = BR;
    // With bounds from 0 to 105 and a border rectangle ending at 103, the opposite margin is 2, so
    // the frame's top starts at 2 before the shift.
    if (IsTopCaption(A)) F.Top = Bounds.Top + (Bounds.Bottom - BR.Bottom);
    if (IsBottomCaption(A)) F.Bottom = Bounds.Bottom - (BR.Top - Bounds.Top);
    if (IsLeftCaption(A)) F.Left = Bounds.Left + (Bounds.Right - BR.Right);
    if (IsRightCaption(A)) F.Right = Bounds.Right - (BR.Left - Bounds.Left);
    const int offset = GetEditBorderOffset(PaintedBorderStyle);
    InflateRect(F, offset, offset);
    shift = H / 2 - offset + 1;
  }
  // A centred caption lies inside the box and cuts no side, so the frame keeps its full size.
  if (A != alCenterCenter) {
    if (IsTopCaption(A)) F.Top += shift;
    if (IsBottomCaption(A)) F.Bottom -= shift;
    if (IsLeftCaption(A)) F.Left += shift;
    if (IsRightCaption(A)) F.Right -= shift;
  }
  TColor textColor = Font ? Font->Color() : clWindowText;
  // Both conditions count: native style without a theme handle falls through to the classic
  // drawing below.
  if (NativeStyle && theme) {
    // Themed captions are drawn transparent, so the frame line must not run through their place.
    // The rectangle is cut out of the clip here and the clip is reset before the text is drawn.
    if (hasCaption && A != alCenterCenter) ACanvas->ExcludeClipRect(captionRect);
    const int state = Enabled ? 1 : 2;
    if (IsThemeBackgroundPartiallyTransparent(theme, kGroupBoxThemePart, state) && Box->Parent() &&
        Box->HandleAllocated()) {
      RECT r = Bounds;
      DrawThemeParentBackground(Box->Handle(), ACanvas->Handle(), &r);
    } else {
      FillRectWithBrush(ACanvas, Bounds, BackgroundColor);
    }
    RECT fr = F;
    DrawThemeBackground(theme, ACanvas->Handle(), kGroupBoxThemePart, state, &fr, nullptr);
    if (hasCaption && A != alCenterCenter) ACanvas->SetClipRegion(nullptr, rcmReplace);
    COLORREF c = 0;
    // If the theme has no such colour, the font's colour chosen above stays.
    if (GetThemeColor(theme, kGroupBoxThemePart, state, kGroupBoxThemeTextColor, &c) == S_OK)
      textColor = static_cast<TColor>(c);
  } else {
    if (Shadow) DrawContainerShadow(ACanvas, F);
    // The band outside the frame on the captioned side.
    FillRectOutside(ACanvas, Bounds, F, BackgroundColor);
    // Each border style shrinks inner by the width it occupies, so the last fill covers the inside
    // without painting over the lines. ebsNone leaves inner equal to the frame.
    TRect inner = F;
    const TkxBorders edges = Edges;
    switch (PaintedBorderStyle) {
      case ebsSingle:
      case ebsUltraFlat:
        ACanvas->FrameRect(F, BorderColor, 1, edges);
        InflateRect(inner, -1, -1);
        break;
      case ebsThick:
        ACanvas->FrameRect(F, BorderColor, 2, edges);
        InflateRect(inner, -2, -2);
        break;
      case ebsFlat:
        // Two nested one-pixel lines, dark outside and light inside, which is why inner ends two
        // pixels in.
        ACanvas->FrameRect(F, clBtnShadow, 1, edges);
        InflateRect(inner, -1, -1);
        ACanvas->FrameRect(inner, clBtnHighlight, 1, edges);
        InflateRect(inner, -1, -1);
        break;
      case ebs3D:
        if (Box->Ctl3D()) {
          // Two frames of equal size, shifted by one pixel against each other, give the etched
          // look. The light one is drawn first so that the dark one stays on top where they cross.
          TRect shadowRect(F.Left, F.Top, F.Right - 1, F.Bottom - 1);
          TRect lightRect(F.Left + 1, F.Top + 1, F.Right, F.Bottom);
          ACanvas->FrameRect(lightRect, clBtnHighlight, 1, edges);
          ACanvas->FrameRect(shadowRect, clBtnShadow, 1, edges);
          // The two corners the offset bands leave open.
          ACanvas->SetPixel(F.Right - 1, F.Top, BackgroundColor);
          ACanvas->SetPixel(F.Left, F.Bottom - 1, BackgroundColor);
        } else {
          ACanvas->FrameRect(F, clWindowFrame, 1, edges);
        }
        InflateRect(inner, -2, -2);
        break;
      default:
        break;
    }
    // Without a top edge no line covers the strip between the frame's top and inner, so it is
    // filled with the background by hand.
    if (!edges.Contains(bTop) && PaintedBorderStyle != ebsNone)
      GroupBoxFillBand(ACanvas, TRect(F.Left, F.Top, F.Right, inner.Top), BackgroundColor);
    GroupBoxFillBand(ACanvas, inner, BackgroundColor);
    if (!Enabled) textColor = clBtnShadow;
  }
  // Buttons come after the background, which would cover them, and before the caption, which must
  // stay on top.
  PaintButtons(ACanvas);
  if (!hasCaption) return;

  // The caption, opaque over the frame unless themed.
  HDC dc = ACanvas->Handle();
  // The font is selected directly on the device context for the GDI calls below and the former one
  // is put back at the end. Nothing between may return early.
  HGDIOBJ oldFont = SelectObject(dc, font->Handle());
  SetTextColor(dc, ColorToRGB(textColor));
  SetBkColor(dc, ColorToRGB(BackgroundColor));
  const UINT opaque = NativeStyle ? 0 : ETO_OPAQUE;
  if (IsVerticalCaption(A)) {
    SetBkMode(dc, NativeStyle ? TRANSPARENT : OPAQUE);
    RECT r = captionRect;
    // A rotated text starts at its own upper left corner. Turned by 90 degrees, that is the bottom
    // left of the rectangle and the text runs up; turned by 270 degrees, it is the top right and
    // the text runs down.
    const int x = IsLeftCaption(A) ? captionRect.Left : captionRect.Right;
    const int y = IsLeftCaption(A) ? captionRect.Bottom : captionRect.Top;
    ExtTextOutA(dc, x, y, ETO_CLIPPED | opaque, &r, text.c_str(), static_cast<UINT>(text.size()),
                nullptr);
  } else {
    // The fill wipes out the frame line behind the caption. After that the text itself can be
    // drawn transparent.
    if (!NativeStyle) FillRectWithBrush(ACanvas, captionRect, BackgroundColor);
    SetBkMode(dc, TRANSPARENT);
    RECT r = captionRect;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_SINGLELINE | DT_LEFT | DT_TOP);
  }
  SelectObject(dc, oldFont);
}

// ---------------------------------------------------------------------------
// TkxGroupBoxViewData

TkxCustomGroupBox* TkxGroupBoxViewData::Box() const {
  // Null for in-place editing and for an edit of another class, so callers must test the result.
  return IsInplace ? nullptr : dynamic_cast<TkxCustomGroupBox*>(Edit);
}

// Zero means that the caption takes no room at the border. The text is not looked at: an empty
// caption reserves the same height as a filled one.
int TkxGroupBoxViewData::CaptionHeight() const {
  TkxCustomGroupBox* box = Box();
  if (!box || box->Alignment() == alCenterCenter) return 0;
  return GroupBoxQqHeight(box->CaptionFont());
}

TkxEditBorderStyle TkxGroupBoxViewData::GetBorderWidth(int AHotState) {
  if (IsInplace) return ebsNone;
  return GroupBoxBorderStyle(AHotState, Style->BorderStyle());
}

TRect TkxGroupBoxViewData::GetBorderExtent() {
  TRect R = NativeStyle ? TRect(2, 2, 2, 2) : TkxCustomEditViewData::GetBorderExtent();
  if (IsInplace) R = TRect(0, 0, 0, 0);
  const int H = CaptionHeight();
  // Past this test Box() is not null, since CaptionHeight returns 0 without a box. For a native
  // top caption of height 13 the top extent becomes 2 + 6 + 1 = 9; for a left one, 2 + 6 = 8.
  if (H == 0) return R;
  const TkxCaptionAlignment A = Box()->Alignment();
  if (IsTopCaption(A)) R.Top += H / 2 + 1;
  if (IsBottomCaption(A)) R.Bottom += H / 2 + 1;
  if (IsLeftCaption(A)) R.Left += H / 2;
  if (IsRightCaption(A)) R.Right += H / 2;
  return R;
}

void TkxGroupBoxViewData::GetClientOffsets(TkxCanvas* ACanvas, TRect& AOffsets) {
  // The captioned side takes the whole caption height plus 3 pixels, 16 for a height of 13, on top
  // of the inherited offsets, so that content starts clear of the text.
  TkxCustomEditViewData::GetClientOffsets(ACanvas, AOffsets);
  const int H = CaptionHeight();
  if (H == 0) return;
  const TkxCaptionAlignment A = Box()->Alignment();
  if (IsTopCaption(A)) AOffsets.Top += H + 3;
  if (IsBottomCaption(A)) AOffsets.Bottom += H + 3;
  if (IsLeftCaption(A)) AOffsets.Left += H + 3;
  if (IsRightCaption(A)) AOffsets.Right += H + 3;
}

bool TkxGroupBoxViewData::HasShadow() {
  if (!TkxCustomEditViewData::HasShadow()) return false;
  TkxCustomGroupBox* box = Box();
  if (!box) return true;
  const TkxCaptionAlignment A = box->Alignment();
  // With a bottom or right caption the shadow is dropped, as the caption stands on a side where
  // the shadow would run.
  return IsTopCaption(A) || IsLeftCaption(A) || A == alCenterCenter;
}

void TkxGroupBoxViewData::Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                    int Button, TShiftState Shift, TkxCustomEditViewInfo* AViewInfo,
                                    bool AIsMouseEvent) {
  // Set before the inherited calculation because GetBorderExtent depends on it. It is copied to
  // the view info afterwards, where Paint and the erase handler read it.
  NativeStyle = Style && IsNativeThemeUsed(Style->LookAndFeel(), totButton);
  TkxCustomEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
  AViewInfo->NativeStyle = NativeStyle;
  // The client area takes the client offsets too.
  TRect offsets;
  GetClientOffsets(ACanvas, offsets);
  DeflateRectByRect(AViewInfo->ClientRect, offsets);
  // Paint needs the box for alignment, font and text. In-place this stores null, which sends Paint
  // to its plain branch.
  if (auto* vi = dynamic_cast<TkxGroupBoxViewInfo*>(AViewInfo)) vi->Box = Box();
}

// ---------------------------------------------------------------------------
// TkxButtonGroupViewData

int ButtonGroupColumnCount(int AColumns, int ACount) {
  // Buttons fill column by column, so fewer columns than requested may be enough. Four columns for
  // five items give two rows, and five items in rows of two need only (5 + 1) / 2 = 3 columns.
  // Without items the answer is 1, so callers can divide by it.
  int nc = std::min(AColumns, ACount);
  if (ACount == 0) return std::max(nc, 1);
  if (nc <= 0) nc = 1;
  const int rows = (ACount + nc - 1) / nc;
  return (ACount + rows - 1) / rows;
}

void TkxButtonGroupViewData::Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                       int Button, TShiftState Shift,
                                       TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  // The order matters: the inherited step yields the client rectangle, the properties step creates
  // the button infos, the positions step fills their bounds, and the states step tests the mouse
  // position against those bounds.
  TkxGroupBoxViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
  CalculateButtonsProperties(ACanvas, AViewInfo);
  CalculateButtonPositions(ACanvas, AViewInfo);
  CalculateButtonStates(AViewInfo, P, Button, Shift, AIsMouseEvent);
}

void TkxButtonGroupViewData::CalculateButtonsProperties(TkxCanvas* ACanvas,
                                                        TkxCustomEditViewInfo* AViewInfo) {
  (void)ACanvas;
  auto* props = static_cast<TkxCustomButtonGroupProperties*>(Properties);
  TkxButtonGroupItems* items = props->Items();
  // The count must be set before the loop below, which indexes ButtonsInfo by item.
  AViewInfo->SetButtonsCount(items->Count());
  int look = lfStandard;
  if (IsInplace) {
    look = Style->LookAndFeel()->Kind();
  } else if (Style->BorderStyle() == ebsUltraFlat) {
    look = lfUltraFlat;
  } else {
    switch (AViewInfo->PaintedBorderStyle) {
      case ebsSingle:
      case ebsThick:
      case ebsFlat:
        look = lfFlat;
        break;
      case ebsUltraFlat:
        look = lfUltraFlat;
        break;
      default:
        look = lfStandard;
        break;
    }
  }
  for (int i = 0; i < items->Count(); ++i) {
    auto* b = static_cast<TkxGroupBoxButtonViewInfo*>(AViewInfo->ButtonsInfo[i]);
    b->Caption = items->Items(i)->Caption();
    b->LookAndFeelKind = look;
    b->ButtonIndex = i;
    b->IsInplace = IsInplace;
  }
}

void TkxButtonGroupViewData::CalculateButtonPositions(TkxCanvas* ACanvas,
                                                      TkxCustomEditViewInfo* AViewInfo) {
  (void)ACanvas;
  const int count = AViewInfo->ButtonCount();
  if (count == 0) return;
  auto* props = static_cast<TkxCustomButtonGroupProperties*>(Properties);
  const int nc = std::max(1, props->GetColumnCount());
  // Rounded up, so that a last, partly filled column still has room. The count is at least 1 here,
  // which keeps the divisions below valid.
  const int nr = (count + nc - 1) / nc;
  TkxButtonGroupButtonMetrics m;
  GetButtonMetrics(NativeStyle, m);
  const TRect& B = Bounds;
  const TRect& C = AViewInfo->ClientRect;
  // Holds distances from the bounds to the client rectangle, one per side, not a position.
  const TRect O(C.Left - B.Left, C.Top - B.Top, B.Right - C.Right, B.Bottom - C.Bottom);
  const int innerHeight = B.Height() - O.Top - O.Bottom;
  // Spacing lies between columns only, hence nc - 1 gaps.
  const int cw =
      (B.Width() - O.Left - O.Right + m.WidthCorrection - (nc - 1) * m.ColumnSpacing) / nc;
  const int rh = innerHeight / nr;
  int y0 = B.Top + O.Top;
  TkxCustomGroupBox* box = Box();
  // Under a caption the rows move up by 2 and down by half the pixels that do not divide evenly.
  // With an inner height of 80 and 3 rows, a row is 26 high, 2 pixels remain, and the start moves
  // by -2 + 1 = -1.
  if (box && !box->CaptionText().empty()) y0 += -2 + (innerHeight % nr) / 2;
  for (int i = 0; i < count; ++i) {
    auto* b = static_cast<TkxGroupBoxButtonViewInfo*>(AViewInfo->ButtonsInfo[i]);
    // Items run down a column first: with 2 rows, item 3 lands in column 1, row 1.
    b->Column = i / nr;
    b->Row = i % nr;
    const int left = B.Left + O.Left + m.LeftIndent + b->Column * (cw + m.ColumnSpacing);
    const int top = y0 + b->Row * rh;
    b->Bounds = TRect(left, top, left + cw, top + rh);
    b->VisibleBounds = b->Bounds;
  }
}

void TkxButtonGroupViewData::CalculateButtonStates(TkxCustomEditViewInfo* AViewInfo,
                                                   const TPoint& P, int Button, TShiftState Shift,
                                                   bool AIsMouseEvent) {
  TkxCustomEditViewInfo& vi = *AViewInfo;
  const TkxEditButtonTransparency transparency = Style->ButtonTransparency();
  const bool transparent =
      transparency == ebtAlways || (transparency == ebtInactive && !Focused && !HotOrActive);
  // The previous pressed button counts only for mouse events; a recalculation for another reason
  // does not carry a press on by itself.
  const int prevPressed = AIsMouseEvent ? vi.PressedButton : -1;
  const int prevHot = vi.HotButton;
  vi.PressedButton = -1;
  vi.HotButton = -1;
  bool changed = false;
  for (int k = 0; k < vi.ButtonCount(); ++k) {
    auto* b = static_cast<TkxGroupBoxButtonViewInfo*>(vi.ButtonsInfo[k]);
    const TkxEditButtonState prev = b->State;
    b->NativeStyle = NativeStyle;
    b->Transparent = transparent;
    b->BackgroundColor = vi.BackgroundColor;
    if (!Enabled) {
      // A button is pressed when IsButtonPressed says so, or with the left button down over it if
      // the press happens in this event or it was pressed before. Dragging a held press onto a
      // neighbour therefore does not press the neighbour.
      b->State = ebsDisabled;
    } else if (IsButtonPressed(AViewInfo, k) ||
               (GroupBoxPointIn(b->Bounds, P) && Shift.Contains(ssLeft) &&
                ((Button == 1 && CanPressButton(AViewInfo, k)) || k == prevPressed))) {
      b->State = ebsPressed;
      vi.PressedButton = k;
    } else if (GroupBoxPointIn(b->Bounds, P) && !Shift.Contains(ssLeft) &&
               !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle) && !IsDesigning) {
      b->State = ebsHot;
      vi.HotButton = k;
    } else {
      b->State = ebsNormal;
    }
    // Only a change into or out of the pressed state asks for the background to be erased;
    // becoming hot does not.
    if ((b->State == ebsPressed) != (prev == ebsPressed)) changed = true;
    CalculateButtonNativeInfo(b);
  }
  if (changed || prevPressed != vi.PressedButton || prevHot != vi.HotButton)
    vi.EraseBackground = vi.EraseBackground || changed;
}

int TkxButtonGroupViewData::GetDrawTextFlags() {
  auto* props = static_cast<TkxCustomButtonGroupProperties*>(Properties);
  // Wrapping flags are handed out only while CalculateEditSize has raised IsSizeCalculating. At
  // other times the flags are single-line even with WordWrap on.
  if (IsSizeCalculating && props->WordWrap())
    return kxAlignLeft | kxAlignVertCenter | kxDontClip | kxShowPrefix | kxWordBreak;
  return kxAlignLeft | kxAlignVertCenter | kxSingleLine | kxShowPrefix;
}

void TkxButtonGroupViewData::CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                                               const TkxEditSizeProperties& ASizeProperties,
                                               TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                                               TSize& ACorrection) {
  (void)AEditValue, (void)AViewInfo, (void)ACorrection;
  auto* props = static_cast<TkxCustomButtonGroupProperties*>(Properties);
  TkxButtonGroupItems* items = props->Items();
  const int count = items->Count();
  if (Style->Font()) ACanvas->SetFont(Style->Font());
  const int topMargin = GetEditTextOffsets(taLeftJustify, IsInplace).Top;
  const int lineHeight = ACanvas->TextHeight("Zg") + topMargin;
  TkxButtonGroupButtonMetrics m;
  GetButtonMetrics(NativeStyle, m);
  const int nc = std::max(1, props->GetColumnCount());
  const int nr = count == 0 ? 0 : (count + nc - 1) / nc;
  // Without items the size is one text line high and has no width.
  if (count == 0) {
    ASize = TSize(0, lineHeight);
    return;
  }
  // Without a given width, each column is as wide as the widest caption and its glyph, and
  // captions are not wrapped. With a caption of 50, a gap of 5, a glyph of 13, two columns,
  // spacing 8 and right indent 2, the width is 68 * 2 + 8 + 2 = 146.
  if (ASizeProperties.Width <= 0) {
    int widest = 0;
    for (int i = 0; i < count; ++i)
      widest = std::max(widest, ACanvas->TextWidth(items->Items(i)->Caption()));
    ASize.cx = (widest + m.GlyphToTextGap + m.GlyphWidth) * nc + (nc - 1) * m.ColumnSpacing +
               m.RightIndent;
    ASize.cy = nr * std::max(m.GlyphHeight, lineHeight);
    return;
  }
  TRect offsets;
  GetClientOffsets(ACanvas, offsets);
  const TRect border = GetBorderExtent();
  const int horz = offsets.Left + offsets.Right + border.Left + border.Right;
  // The width left for text in one column, after borders, offsets, spacing and glyph. It is kept
  // at 1 or more, so a very narrow group still measures against a valid rectangle.
  const int t = std::max(
      1, (ASizeProperties.Width + m.WrapWidthCorrection - horz - (nc - 1) * m.ColumnSpacing) / nc -
             m.GlyphWidth - m.CaptionGap);
  int rowHeight = lineHeight;
  if (props->WordWrap()) {
    // The flag is raised just for this call. Vertical centring is then swapped for top alignment,
    // since the measuring rectangle starts with no height to centre in.
    IsSizeCalculating = true;
    const int flags = (GetDrawTextFlags() & ~kxAlignVertCenter) | kxAlignTop;
    IsSizeCalculating = false;
    for (int i = 0; i < count; ++i) {
      TRect R(0, 0, t, 0);
      ACanvas->CalcTextBounds(items->Items(i)->Caption(), R, flags);
      // Rows share one height, that of the tallest wrapped caption: if it needs 26 pixels and
      // there are 3 rows, the result is 78.
      rowHeight = std::max<int>(rowHeight, R.Height());
    }
  }
  ASize.cx = ASizeProperties.Width;
  ASize.cy = nr * rowHeight;
}

// ---------------------------------------------------------------------------
// Items

const TPropTable& TkxButtonGroupItem::PublishedProperties() {
  using B = TkxButtonGroupItem;
  static constexpr TPropInfo props[] = {
      Published<&B::Caption, &B::SetCaption>("Caption"),
      Published<&B::Enabled, &B::SetEnabled>("Enabled").Default(true),
      Published<&B::Tag, &B::SetTag>("Tag").Default(0),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

void TkxButtonGroupItem::Assign(TPersistent* Source) {
  // Caption and enabled state are copied through the setters, so each real change is announced;
  // Tag is left as it is.
  if (auto* s = dynamic_cast<TkxButtonGroupItem*>(Source)) {
    SetCaption(s->Caption());
    SetEnabled(s->Enabled());
    return;
  }
  TCollectionItem::Assign(Source);
}

void TkxButtonGroupItem::SetCaption(const AnsiString& Value) {
  // An equal value returns early and spares the owner a needless update.
  if (caption_ == Value) return;
  caption_ = Value;
  DoChanged(copChanged);
}

void TkxButtonGroupItem::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  DoChanged(copChanged);
}

void TkxButtonGroupItem::DoChanged(uint8_t AOperation) {
  // An item outside a TkxButtonGroupItems collection has no one to tell, and the change stays
  // silent.
  if (auto* items = dynamic_cast<TkxButtonGroupItems*>(Collection()))
    items->NotifyItemChanged(Index(), AOperation);
}

void TkxButtonGroupItem::Link() {
  TCollection* c = Collection();
  if (!c) return TCollectionItem::Link();
  c->BeginUpdate();
  try {
    // The item is linked first so that Index() is its real position when copAdd is announced. Both
    // exits call EndUpdate, as an unbalanced BeginUpdate would keep the collection locked.
    TCollectionItem::Link();
    DoChanged(copAdd);
  } catch (...) {
    c->EndUpdate();
    throw;
  }
  c->EndUpdate();
}

void TkxButtonGroupItem::Unlink() {
  TCollection* c = Collection();
  if (!c) return TCollectionItem::Unlink();
  c->BeginUpdate();
  try {
    // The reverse order of Link: the deletion is announced while the item still has its index,
    // which the group needs to find the matching button. The collection's count therefore still
    // includes the item at that moment.
    DoChanged(copDelete);
    TCollectionItem::Unlink();
  } catch (...) {
    c->EndUpdate();
    throw;
  }
  c->EndUpdate();
}

void TkxButtonGroupItems::NotifyItemChanged(int AIndex, uint8_t AOperation) {
  // Index and operation are meaningful only while IsNotifying is true, that is, during the
  // OwnerChanged call. The flag is lowered on an exception too, or a later general change would be
  // taken for this one.
  ChangedItemIndex = AIndex;
  ChangedItemOperation = AOperation;
  IsNotifying = true;
  try {
    OwnerChanged();
  } catch (...) {
    IsNotifying = false;
    throw;
  }
  IsNotifying = false;
}

void TkxButtonGroupItems::Update(TCollectionItem* Item) {
  (void)Item;
  // A general change names no item, so the group then goes by the number of items.
  OwnerChanged();
}

void TkxButtonGroupItems::OwnerChanged() {
  if (auto* props = dynamic_cast<TkxCustomEditProperties*>(GetOwner())) props->Changed();
}

// ---------------------------------------------------------------------------
// TkxCustomButtonGroupProperties

TkxCustomButtonGroupProperties::TkxCustomButtonGroupProperties(TPersistent* AOwner)
    : TkxCustomGroupBoxProperties(AOwner) {}

void TkxCustomButtonGroupProperties::AfterConstruction() {
  // Made before the inherited step so that code reached from there finds the items. GetColumnCount
  // and Assign use items_ without a null test and must not run earlier.
  items_ = CreateItems();
  TkxCustomGroupBoxProperties::AfterConstruction();
}

TkxCustomButtonGroupProperties::~TkxCustomButtonGroupProperties() {
  // Freeing the items tells nobody.
  SetChangedLocked(true);
  FreeAndNil(items_);
}

TkxButtonGroupItems* TkxCustomButtonGroupProperties::CreateItems() {
  return Create<TkxButtonGroupItems>(this, &TkxButtonGroupItem::StaticClass());
}

void TkxCustomButtonGroupProperties::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TkxCustomButtonGroupProperties*>(Source)) {
    // Several setters below can each report a change; the update bracket joins them, and it is
    // closed on an exception as well.
    BeginUpdate();
    try {
      TkxCustomGroupBoxProperties::Assign(Source);
      SetColumns(s->Columns());
      items_->Assign(s->Items());
      SetWordWrap(s->WordWrap());
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TkxCustomGroupBoxProperties::Assign(Source);
}

void TkxCustomButtonGroupProperties::SetColumns(int Value) {
  // Zero and negative values are stored as 1.
  if (Value <= 0) Value = 1;
  if (columns_ == Value) return;
  columns_ = Value;
  Changed();
}

void TkxCustomButtonGroupProperties::SetWordWrap(bool Value) {
  if (wordWrap_ == Value) return;
  wordWrap_ = Value;
  Changed();
}

int TkxCustomButtonGroupProperties::GetColumnCount() {
  // The effective number, which can be lower than Columns, as the items may not fill that many.
  return ButtonGroupColumnCount(columns_, items_->Count());
}

TkxCustomEditClass TkxCustomGroupBoxProperties::ClassGetContainerClass() {
  return &TkxCustomGroupBox::StaticClass();
}

TkxCustomEditClass TkxCustomButtonGroupProperties::ClassGetContainerClass() {
  return &TkxCustomButtonGroup::StaticClass();
}

// ---------------------------------------------------------------------------
// TkxCustomGroupBox

TkxCustomGroupBox::TkxCustomGroupBox(TComponent* AOwner, bool AIsInplace)
    : TkxCustomEdit(AOwner, AIsInplace) {
  TControlStyle style = ControlStyle();
  // A box is a parent for other controls, so it has to accept them in the designer and at run
  // time.
  style.Include(csAcceptsControls);
  style.Include(csCaptureMouse);
  style.Include(csClickEvents);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 185, 105);
  SetAutoSize(false);
  captionFont_ = Create<TFont>();
}

void TkxCustomGroupBox::AfterConstruction() {
  TkxCustomEdit::AfterConstruction();
  // A plain box takes no focus by tabbing. The button group turns this on again after calling this
  // method.
  SetTabStop(false);
  // The container chose a window colour of its own; a box shows its parent's.
  if (!IsInplace()) SetParentColor(true);
  // Comes last because it copies the style's font, which must be in place.
  PrepareCaptionFont();
}

TkxCustomGroupBox::~TkxCustomGroupBox() { FreeAndNil(captionFont_); }

void TkxCustomGroupBox::PrepareCaptionFont() {
  // An in-place editor's style has no font of its own; it draws no caption.
  if (!captionFont_ || !Style() || !Style()->Font()) return;
  ::PrepareCaptionFont(captionFont_, Style()->Font(), alignment_);
}

void TkxCustomGroupBox::SetTextCaption() {
  // Vertical captions are drawn by ExtTextOutA, which knows no accelerator prefix, while
  // horizontal ones go through DrawTextA, which does. The text therefore depends on the alignment
  // and must be renewed when either changes.
  captionText_ = IsVerticalCaption(alignment_) ? EscapeMarkerChars(Caption()) : Caption();
}

void TkxCustomGroupBox::SetAlignment(TkxCaptionAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  // Font and text both depend on the alignment and are measured by the refresh below, so they are
  // renewed first.
  PrepareCaptionFont();
  SetTextCaption();
  // A child's resize handler reached by the realignment may free the box.
  RunStep(this, [&] {
    // The refresh comes before Realign because AlignControls lays the children out in the client
    // rectangle it computes.
    ShortRefreshContainer(false);
    MoveOwn(this, [&] { Realign(); });
    Invalidate();
  });
}

TkxEditBorderStyle TkxCustomGroupBox::GetBorderStyle() {
  if (IsInplace()) return ebsNone;
  // Uses the same table as the view data, so both agree on the border for a given hot state.
  return GroupBoxBorderStyle(EditViewInfo()->HotState, Style()->BorderStyle());
}

void TkxCustomGroupBox::StyleChanged(TObject* Sender) {
  // Done before the inherited step, so that whatever is measured there already uses the new
  // caption font.
  PrepareCaptionFont();
  TkxCustomEdit::StyleChanged(Sender);
  Invalidate();
}

void TkxCustomGroupBox::AlignControls(TControl* AControl, TRect& Rect) {
  // Children are aligned inside frame and caption. Before a first calculation there is no usable
  // client rectangle, and the one passed in stays.
  if (EditViewInfo() && !EditViewInfo()->ClientRect.IsEmpty()) Rect = EditViewInfo()->ClientRect;
  TkxCustomEdit::AlignControls(AControl, Rect);
}

void TkxCustomGroupBox::CreateParams(TCreateParams& Params) {
  TkxCustomEdit::CreateParams(Params);
  // Windows then leaves the children's areas out when the box paints, so its background fill does
  // not flicker over them.
  Params.Style |= WS_CLIPCHILDREN;
}

void TkxCustomGroupBox::CMDialogChar(TCMDialogChar& Message) {
  if (IsAccel(Message.CharCode(), Caption()) && CanFocus()) {
    // The flag is up only while SelectFirst moves the focus and is lowered on an exception too, so
    // a later focus change is not mistaken for an accelerator.
    isAccelFocusing_ = true;
    try {
      SelectFirst();
    } catch (...) {
      isAccelFocusing_ = false;
      throw;
    }
    isAccelFocusing_ = false;
    // A nonzero result marks the character as handled, which ends the search for other controls
    // with this accelerator.
    Message.Result = 1;
    return;
  }
  TkxCustomEdit::CMDialogChar(Message);
}

void TkxCustomGroupBox::CMTextChanged(TMessage& Message) {
  TkxCustomEdit::CMTextChanged(Message);
  // The stored text is renewed before the refresh and the repaint, as Paint reads captionText_ and
  // not Caption.
  SetTextCaption();
  ShortRefreshContainer(false);
  Invalidate();
}

void TkxCustomGroupBox::CMFontChanged(TMessage& Message) {
  TkxCustomEdit::CMFontChanged(Message);
  PrepareCaptionFont();
}

void TkxCustomGroupBox::WMEraseBkgnd(TWMEraseBkgnd& Message) {
  HDC dc = Message.DC();
  // A themed box shows its parent through the frame's surroundings, so the parent draws the
  // background; otherwise the style's effective colour fills it.
  if (EditViewInfo()->NativeStyle && Parent()) {
    RECT r;
    ::GetClientRect(Handle(), &r);
    DrawThemeParentBackground(Handle(), dc, &r);
  } else {
    RECT r;
    ::GetClientRect(Handle(), &r);
    HBRUSH brush = CreateSolidBrush(ColorToRGB(Style()->GetEffectiveColor()));
    ::FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  // Tells Windows that the background is done, so it does not erase it again.
  Message.Result = 1;
}

void TkxCustomGroupBox::WMPrintClient(TWMPrintClient& Message) {
  // The fill must come before the inherited drawing, which it would otherwise cover.
  if (!EditViewInfo()->NativeStyle) {
    RECT r;
    ::GetClientRect(Handle(), &r);
    HBRUSH brush = CreateSolidBrush(ColorToRGB(Style()->GetEffectiveColor()));
    ::FillRect(Message.DC(), &r, brush);
    DeleteObject(brush);
  }
  TkxCustomEdit::WMPrintClient(Message);
}

// ---------------------------------------------------------------------------
// TkxCustomButtonGroup

TkxCustomButtonGroup::TkxCustomButtonGroup(TComponent* AOwner, bool AIsInplace)
    : TkxCustomGroupBox(AOwner, AIsInplace) {}

void TkxCustomButtonGroup::AfterConstruction() {
  TkxCustomGroupBox::AfterConstruction();
  // Must follow the inherited call, which sets it to false.
  SetTabStop(true);
}

TkxCustomButtonGroup::~TkxCustomButtonGroup() {
  while (!buttonControls_.empty()) buttonControls_.back()->Free();
}

int TkxCustomButtonGroup::FocusedButtonIndex() {
  for (int i = 0; i < ButtonCount(); ++i)
    if (buttonControls_[i]->Focused()) return i;
  return -1;
}

void TkxCustomButtonGroup::ArrangeButtons() {
  TkxCustomEditViewInfo* vi = EditViewInfo();
  // Bounded by both counts because controls and view infos may differ in number while buttons are
  // being added or removed.
  for (int i = 0; i < ButtonCount() && i < vi->ButtonCount(); ++i) {
    TWinControl* b = buttonControls_[i];
    const TRect& r = vi->ButtonsInfo[i]->Bounds;
    b->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    b->SetCursor(Cursor());
    b->SetVisible(true);
  }
}

void TkxCustomButtonGroup::InitializeButton(TWinControl* AButton) {
  AButton->SetParentShowHint(false);
  AButton->SetVisible(Visible());
  AButton->SetParent(this);
  AButton->SetParentColor(true);
  // From here on the button's events are routed to the group's own, so the application sees input
  // on one control, in the group's coordinates.
  AButton->OnDragDrop = TDragDropEvent(this, &TkxCustomButtonGroup::ButtonDragDrop);
  AButton->OnDragOver = TDragOverEvent(this, &TkxCustomButtonGroup::ButtonDragOver);
  AButton->OnKeyDown = TKeyEvent(this, &TkxCustomButtonGroup::ButtonKeyDown);
  AButton->OnKeyPress = TKeyPressEvent(this, &TkxCustomButtonGroup::ButtonKeyPress);
  AButton->OnKeyUp = TKeyEvent(this, &TkxCustomButtonGroup::ButtonKeyUp);
  AButton->OnMouseDown = TMouseEvent(this, &TkxCustomButtonGroup::ButtonMouseDown);
  AButton->OnMouseMove = TMouseMoveEvent(this, &TkxCustomButtonGroup::ButtonMouseMove);
  AButton->OnMouseUp = TMouseEvent(this, &TkxCustomButtonGroup::ButtonMouseUp);
  AButton->OnMouseWheel = TMouseWheelEvent(this, &TkxCustomButtonGroup::ButtonMouseWheel);
}

void TkxCustomButtonGroup::SynchronizeButtonCount(int ACount) {
  auto* props = ActiveProperties();
  TkxButtonGroupItems* items = props->Items();
  // An added or deleted item is handled by index, so the other buttons stay with their items. When
  // the second of three items goes, button 1 is freed and the third item's button survives;
  // trimming by count would free the last. ACount cannot serve here, since a deletion is announced
  // before the item leaves.
  if (items->IsNotifying && items->ChangedItemOperation != copChanged) {
    const int index = items->ChangedItemIndex;
    if (items->ChangedItemOperation == copAdd) {
      // CreateButton is expected to enter the button into buttonControls_ itself, which is why it
      // is searched for there and then moved.
      TWinControl* b = CreateButton();
      // The new button goes to its item's place.
      auto it = std::find(buttonControls_.begin(), buttonControls_.end(), b);
      if (it != buttonControls_.end() && index >= 0 && index < ButtonCount()) {
        buttonControls_.erase(it);
        buttonControls_.insert(buttonControls_.begin() + index, b);
      }
      InitializeButton(b);
    } else if (index >= 0 && index < ButtonCount()) {
      // Freeing a button is expected to take it out of buttonControls_; the loops that free the
      // last button until a count is reached depend on the same thing.
      buttonControls_[index]->Free();
    }
    return;
  }
  while (ButtonCount() < ACount) InitializeButton(CreateButton());
  while (ButtonCount() > ACount) buttonControls_.back()->Free();
}

void TkxCustomButtonGroup::UpdateButtons() {
  // Creating, freeing or enabling buttons can lead back here. A nested call returns at once, and
  // the scope object lowers the flag on leaving.
  if (updatingButtons_) return;
  TkxEditFlagScope updating(this, updatingButtons_, true);
  auto* props = ActiveProperties();
  SynchronizeButtonCount(props->Items()->Count());
  ShortRefreshContainer(false);
  // A button is enabled only if both the group and its item are. The index test covers buttons
  // that have no item at this moment.
  for (int i = 0; i < ButtonCount(); ++i)
    buttonControls_[i]->SetEnabled(Enabled() && i < props->Items()->Count() &&
                                   props->Items()->Items(i)->Enabled());
}

bool TkxCustomButtonGroup::RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                                                 bool AIsMouseEvent) {
  // A click on a drawn button chooses its item, whose handlers may free the group.
  TLiveToken alive(this);
  const bool result = TkxCustomGroupBox::RefreshContainerState(P, Button, Shift, AIsMouseEvent);
  // Moves the controls to the rectangles just calculated. The token is tested first, because the
  // other two checks already read the group.
  if (alive && !IsInplace() && !IsContainerDestroying()) ArrangeButtons();
  return result;
}

void TkxCustomButtonGroup::PropertiesChanged(TObject* Sender) {
  TkxCustomGroupBox::PropertiesChanged(Sender);
  // An in-place group has no child controls; its buttons are painted from the view info.
  if (IsInplace() || IsContainerDestroying()) return;
  // While a form is being read, items arrive one after another; Loaded brings the buttons up to
  // date once at the end.
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) return;
  UpdateButtons();
}

void TkxCustomButtonGroup::CreateHandle() {
  TkxCustomGroupBox::CreateHandle();
  if (!IsInplace()) UpdateButtons();
}

void TkxCustomButtonGroup::Loaded() {
  TkxCustomGroupBox::Loaded();
  if (!IsInplace()) UpdateButtons();
}

void TkxCustomButtonGroup::CMEnabledChanged(TMessage& Message) {
  TkxCustomGroupBox::CMEnabledChanged(Message);
  if (!IsInplace()) UpdateButtons();
}

void TkxCustomButtonGroup::CursorChanged() {
  TkxCustomGroupBox::CursorChanged();
  // Child windows have their own cursor, so the group's must be passed on.
  for (TWinControl* b : buttonControls_) b->SetCursor(Cursor());
}

void TkxCustomButtonGroup::DoEditKeyDown(WORD& Key, TShiftState Shift) {
  const int index = FocusedButtonIndex();
  if (index >= 0 && ButtonCount() > 0) {
    const int nc = std::max(1, ActiveProperties()->GetColumnCount());
    // Rows per column, matching the column-wise layout: left and right move by this number, up and
    // down by 1. With five buttons in two columns it is 3, so right from button 1 goes to 4, and
    // right from 2 would be 5 and does nothing.
    const int rpc = (ButtonCount() + nc - 1) / nc;
    int target = -1;
    switch (Key) {
      case VK_LEFT:
        if (index >= rpc) target = index - rpc;
        break;
      case VK_RIGHT:
        if (index + rpc < ButtonCount()) target = index + rpc;
        break;
      case VK_UP:
        // Up stops at the top of a column instead of jumping to the end of the previous one; down
        // stops at the bottom likewise.
        if (index % rpc != 0) target = index - 1;
        break;
      case VK_DOWN:
        if (index % rpc != rpc - 1 && index + 1 < ButtonCount()) target = index + 1;
        break;
      default:
        break;
    }
    if (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN) {
      if (target >= 0 && buttonControls_[target]->CanFocus()) buttonControls_[target]->SetFocus();
      // Arrow keys are used up even when there is no target, so the inherited handling does not
      // act on them.
      Key = 0;
    }
  }
  TkxCustomGroupBox::DoEditKeyDown(Key, Shift);
}

void TkxCustomButtonGroup::ButtonKeyDown(TObject*, WORD& Key, TShiftState Shift) {
  // Key is passed on by reference, so a key the group sets to 0 is 0 for the button as well.
  KeyDown(Key, Shift);
}

void TkxCustomButtonGroup::ButtonKeyPress(TObject*, char& Key) { KeyPress(Key); }

void TkxCustomButtonGroup::ButtonKeyUp(TObject*, WORD& Key, TShiftState Shift) {
  KeyUp(Key, Shift);
}

void TkxCustomButtonGroup::ButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                           int X, int Y) {
  auto* b = static_cast<TControl*>(Sender);
  // The group's handler may free it.
  TkxEditFlagScope down(this, buttonMouseDown_, true);
  // Mouse positions arrive relative to the button; adding its left and top turns them into the
  // group's coordinates. A click at 5, 4 on a button at 20, 30 is reported at 25, 34.
  MouseDown(Button, Shift, X + b->Left(), Y + b->Top());
}

void TkxCustomButtonGroup::ButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  auto* b = static_cast<TControl*>(Sender);
  MouseMove(Shift, X + b->Left(), Y + b->Top());
}

void TkxCustomButtonGroup::ButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                         int X, int Y) {
  auto* b = static_cast<TControl*>(Sender);
  MouseUp(Button, Shift, X + b->Left(), Y + b->Top());
}

void TkxCustomButtonGroup::ButtonMouseWheel(TObject*, TShiftState, int, TPoint, bool& Handled) {
  // Unlike the other mouse events, the wheel is not passed to the group; it is left unhandled for
  // the usual processing.
  Handled = false;
}

void TkxCustomButtonGroup::ButtonDragDrop(TObject* Sender, TObject* Source, int X, int Y) {
  auto* b = static_cast<TControl*>(Sender);
  DragDrop(Source, X + b->Left(), Y + b->Top());
}

void TkxCustomButtonGroup::ButtonDragOver(TObject* Sender, TObject* Source, int X, int Y,
                                          TDragState State, bool& Accept) {
  auto* b = static_cast<TControl*>(Sender);
  // Accept goes through by reference, so the group's decision is the button's answer to the drag.
  DragOver(Source, X + b->Left(), Y + b->Top(), State, Accept);
}

KL_CLASS_IMPL(TkxGroupBoxStyle)
KL_CLASS_IMPL(TkxGroupBoxButtonViewInfo)
KL_CLASS_IMPL(TkxGroupBoxViewInfo)
KL_CLASS_IMPL(TkxButtonGroupViewInfo)
KL_CLASS_IMPL(TkxGroupBoxViewData)
KL_CLASS_IMPL(TkxButtonGroupViewData)
KL_CLASS_IMPL(TkxCustomGroupBoxProperties)
KL_CLASS_IMPL(TkxButtonGroupItem)
KL_CLASS_IMPL(TkxButtonGroupItems)
KL_CLASS_IMPL(TkxCustomButtonGroupProperties)
KL_CLASS_IMPL(TkxCustomGroupBox)
KL_CLASS_IMPL(TkxCustomButtonGroup)

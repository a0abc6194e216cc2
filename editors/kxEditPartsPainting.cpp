/*
 * Turns a text editor's settings into margins and layout flags, lays its text out in rows, and
 * paints those rows with the frame, background and focus rectangle. The text rectangle has to be
 * calculated before the flags are adjusted, because the adjustment measures its width to see
 * whether the text needs several rows. Paint then goes through the background routine, which calls
 * the view info's DrawText unless the inner edit shows. The first draw builds the rows and keeps
 * them in the view info; later draws reuse them while RowsPrepared stays set, and OffsetRects
 * moves them along with the other rectangles.
 */
#include "kxEditPartsPainting.h"

#include <algorithm>

#include "kxEdit.h"
#include "kxEditDrawUtils.h"
#include "kxEditProperties.h"

namespace {

TRect DeflatedByOffsets(const TRect& R, const TRect& AInsets) {
  TRect result = R;
  DeflateRectByRect(result, AInsets);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text

int TextLayoutFlagsToCanvasFlags(TkxTextLayoutFlags AFlags) {
  int result = 0;
  // Alignments are compared as whole masked fields, so a value that matches none of these adds no
  // canvas flag. Word wrap and the other layout flags have no counterpart here and are lost in a
  // round trip.
  if ((AFlags & tlfHorzMask) == tlfRight) result |= kxAlignRight;
  if ((AFlags & tlfHorzMask) == tlfCenter) result |= kxAlignHorzCenter;
  if ((AFlags & tlfVertMask) == tlfVCenter) result |= kxAlignVertCenter;
  if ((AFlags & tlfVertMask) == tlfBottom) result |= kxAlignBottom;
  if (AFlags & tlfSingleLine) result |= kxSingleLine;
  return result;
}

TkxTextLayoutFlags CanvasFlagsToTextLayoutFlags(int AFlags) {
  TkxTextLayoutFlags result = 0;
  // If conflicting canvas flags are set, right wins over centre, and vertical centre over bottom.
  if (AFlags & kxAlignRight)
    result |= tlfRight;
  else if (AFlags & kxAlignHorzCenter)
    result |= tlfCenter;
  if (AFlags & kxAlignVertCenter)
    result |= tlfVCenter;
  else if (AFlags & kxAlignBottom)
    result |= tlfBottom;
  if (AFlags & kxSingleLine) result |= tlfSingleLine;
  return result;
}

void GetTextEditTextOffsets(TkxCustomTextEditViewData* AViewData, TRect& AOffsets) {
  AOffsets = GetEditTextOffsets(AViewData->HorzAlignment, AViewData->IsInplace);
  const uint8_t style = AViewData->EditingStyle;
  // A standalone list style moves the text one pixel further in from the left; without the theme
  // it also gains one pixel above and below.
  if (!AViewData->IsInplace &&
      (style == kxEditingStyleFixedList || style == kxEditingStyleNoCursor)) {
    ++AOffsets.Left;
    if (!AViewData->NativeStyle) {
      ++AOffsets.Top;
      ++AOffsets.Bottom;
    }
  }
}

void GetMemoTextOffsets(TkxCustomEditViewData* AViewData, TRect& AOffsets) {
  // This is the overload that works from the alignment alone, not a call back into this function.
  AOffsets = GetMemoTextOffsets(AViewData->HorzAlignment);
}

void CalculateTextEditTextRect(TkxCustomTextEditViewData* AViewData,
                               TkxCustomTextEditViewInfo* AViewInfo) {
  TRect offsets;
  // AdjustTextRect yields margins here, not a rectangle.
  AViewData->AdjustTextRect(offsets);
  AViewInfo->TextRect = DeflatedByOffsets(AViewInfo->ClientRect, offsets);
}

void AdjustTextEditTextFlags(TkxCanvas* ACanvas, TkxCustomTextEditViewData* AViewData,
                             TkxCustomTextEditViewInfo* AViewInfo) {
  TkxCustomTextEditViewInfo* vi = AViewInfo;
  vi->TextFlags = AViewData->GetDrawTextFlags();
  // Both the view data and the view info must carry epoAutoHeight, else the plain flags stand.
  if (!(AViewData->PaintOptions & epoAutoHeight) || !(vi->PaintOptions & epoAutoHeight)) return;
  if (vi->Text.empty()) return;
  TRect offsets;
  AViewData->AdjustTextRect(offsets);
  // Adding the offsets back to the text rectangle gives the client width, from which the content's
  // own margins are taken. A text rectangle 94 wide with offsets of 3 and 3 gives 100; with
  // content margins of 4 and no content offset, 96 remain, or 97 when right-justified.
  int width = vi->TextRect.Width() + offsets.Left + offsets.Right -
              GetTextEditContentMargins(AViewData).cx - AViewData->ContentOffset.Left -
              AViewData->ContentOffset.Right;
  if (AViewData->HorzAlignment == taRightJustify) ++width;
  if (width <= 0) return;
  if (vi->Font) ACanvas->SetFont(vi->Font);
  const TkxTextLayoutFlags wrapFlags = (vi->TextFlags & ~tlfSingleLine) | tlfWordWrap;
  TextLayoutParams params;
  GetTextLayoutParams(ACanvas->Canvas(), wrapFlags, params);
  TkxTextRows rows;
  int rowCount = 0;
  // The huge height keeps the cell's height from cutting the count: this pass asks how many rows
  // the text needs at this width.
  BuildTextRows(ACanvas->Handle(), vi->Text.c_str(), TRect(0, 0, width, 0x3FFFFFFF), 0, rowCount,
                rows, params);
  if (rowCount <= 1) return;
  vi->TextFlags = (vi->TextFlags & ~tlfSingleLine) | tlfWordWrap | tlfWholeRows;
  // Rows taller than the cell lose their vertical alignment and start at the top. Three rows of 13
  // need 39 pixels, so in a height of 30 centring would push the first row out of view.
  if (rowCount * params.RowHeight > vi->TextRect.Height()) vi->TextFlags &= ~tlfVertMask;
}

void DrawEditTextRows(TkxCanvas* ACanvas, TkxCustomTextEditViewInfo* AViewInfo,
                      const AnsiString& AText, int ARowLimit, int ASelStart, int ASelLength,
                      TColor ASelBackgroundColor, TColor ASelTextColor, TkxTextLayoutFlags AFlags,
                      const TRect& ATextRect) {
  TkxCustomTextEditViewInfo* vi = AViewInfo;
  const HDC dc = ACanvas->Handle();
  // Once the rows are prepared, the text, flags, selection and rectangle passed in are ignored and
  // the recorded ones are drawn.
  if (!vi->RowsPrepared) {
    // Set before the early return, so that an empty text or rectangle is remembered as zero rows
    // too.
    vi->RowsPrepared = true;
    vi->Rows.clear();
    vi->RowCount = 0;
    vi->Ellipsis = false;
    vi->TextFitted = true;
    vi->LayoutRect = ATextRect;
    if (AText.empty() || ATextRect.IsEmpty()) return;
    GetTextLayoutParams(ACanvas->Canvas(), AFlags, vi->LayoutParams);
    ++vi->LayoutCount;
    int rowCount = 0;
    vi->TextFitted = BuildTextRows(dc, AText.c_str(), ATextRect, ARowLimit, rowCount, vi->Rows,
                                   vi->LayoutParams);
    if (ARowLimit > 0 && rowCount >= ARowLimit) {
      rowCount = ARowLimit;
      vi->Ellipsis = !vi->TextFitted && (AFlags & tlfEndEllipsis) && (AFlags & tlfWholeRows) &&
                     !(AFlags & tlfSingleLine);
    }
    vi->RowCount = rowCount;
    // Placing needs the row count after the limit has been applied.
    PlaceTextRows(ATextRect, vi->LayoutParams, rowCount, vi->Rows);
    const int length = static_cast<int>(AText.size());
    // A start outside the text drops the selection, and a length past the end is cut: start 8 and
    // length 5 in a text of 10 give 2. Comparing with the remaining length avoids adding start and
    // length, which could overflow.
    if (ASelStart < 0 || ASelStart >= length) {
      ASelLength = 0;
    } else if (ASelLength > length - ASelStart) {
      ASelLength = length - ASelStart;
    }
    vi->SelStart = ASelStart;
    vi->SelLength = std::max(ASelLength, 0);
    vi->SelBackgroundColor = ASelBackgroundColor;
    vi->SelTextColor = ASelTextColor;
  }
  if (vi->RowCount == 0 || vi->LayoutRect.IsEmpty()) return;
  DrawTextRows(dc, vi->LayoutRect, vi->LayoutParams, vi->RowCount, vi->Rows, vi->Ellipsis,
               vi->SelStart, vi->SelLength, vi->SelTextColor, vi->SelBackgroundColor);
}

namespace {

void DrawTextOfViewInfo(TkxCanvas* ACanvas, TkxCustomTextEditViewInfo* AViewInfo, TColor AColor) {
  TkxCustomTextEditViewInfo* vi = AViewInfo;
  if (vi->Text.empty()) return;
  if (vi->Font) ACanvas->SetFont(vi->Font);
  ACanvas->Font()->SetColor(AColor);
  vi->PrepareCanvasFont(ACanvas);
  const HDC dc = ACanvas->Handle();
  // The colour is read back from the canvas font after PrepareCanvasFont, so that a colour set
  // there takes effect.
  SetTextColor(dc, ColorToRGB(ACanvas->Font()->Color()));
  SetBkMode(dc, TRANSPARENT);
  DrawEditTextRows(ACanvas, vi, vi->Text, vi->RowLimit, vi->SelStart, vi->SelLength,
                   vi->SelBackgroundColor, vi->SelTextColor, vi->TextFlags, vi->TextRect);
}

}  // namespace

void DrawTextEditText(TkxCanvas* ACanvas, TkxCustomTextEditViewInfo* AViewInfo) {
  DrawTextOfViewInfo(ACanvas, AViewInfo,
                     AViewInfo->SelectedLook ? clHighlightText : AViewInfo->TextColor);
}

void DrawMemoText(TkxCanvas* ACanvas, TkxCustomTextEditViewInfo* AViewInfo) {
  DrawTextOfViewInfo(ACanvas, AViewInfo, AViewInfo->TextColor);
}

void DrawTextEditBackground(TkxCanvas* ACanvas, TkxCustomTextEditViewInfo* AViewInfo) {
  TkxCustomTextEditViewInfo* vi = AViewInfo;
  if (vi->Bounds.IsEmpty()) return;
  // The selected look needs no fill, as the highlight is painted over the area further down.
  const bool fill = !(vi->Transparent || vi->SelectedLook);
  if (vi->NativeStyle && vi->ComboBoxStyle) {
    // The theme's edit background goes around the combo box's content: the
    // inner control for the list styles, else the bounds less 3 up to the
    // inner control's right edge. The client rectangle stands in for it
    // while the frame is drawn.
    const bool listStyle =
        vi->EditingStyle == kxEditingStyleFixedList || vi->EditingStyle == kxEditingStyleNoCursor;
    TRect content = vi->InnerEditRect;
    if (!listStyle) {
      content = vi->Bounds;
      InflateRect(content.Ptr(), -3, -3);
      content.Right = vi->InnerEditRect.Right - 1;
    }
    const TRect client = vi->ClientRect;
    vi->ClientRect = content;
    // The real client rectangle must come back even when drawing throws, because the code below
    // and later paints read it.
    try {
      DrawEditButtons(ACanvas, vi, fill);
    } catch (...) {
      vi->ClientRect = client;
      throw;
    }
    vi->ClientRect = client;
  } else {
    DrawEditButtons(ACanvas, vi, fill);
  }
  TRect R = vi->ClientRect;
  if (!vi->IsInplace) {
    // The outermost pixel of a standalone editor takes the background colour; the highlight and
    // focus rectangle then stay one pixel inside it.
    if (!(vi->NativeStyle || vi->Transparent || vi->EditingStyle == kxEditingStyleNoCursor))
      ACanvas->FrameRect(R, vi->BackgroundColor);
    InflateRect(R.Ptr(), -1, -1);
  }
  if (vi->SelectedLook) FillRectWithBrush(ACanvas, R, clHighlight);
  if (!vi->InnerEditVisible) vi->DrawText(ACanvas);
  if (vi->Focused && !vi->IsInplace && !vi->InnerEditVisible && !vi->PopupOpen && !R.IsEmpty()) {
    TCanvas* canvas = ACanvas->Canvas();
    canvas->Pen()->SetColor(vi->SelectedLook ? clHighlightText : clBtnText);
    canvas->Brush()->SetColor(vi->SelectedLook ? clHighlight : vi->BackgroundColor);
    canvas->DrawFocusRect(R);
  }
}

// ---------------------------------------------------------------------------
// TkxCustomTextEditViewData and TkxCustomTextEditViewInfo

bool TkxCustomTextEditViewData::IsInnerEditVisible() {
  // View data without an editor counts as having no visible inner edit.
  return Edit && Edit->IsInnerControlVisible();
}

TkxTextLayoutFlags TkxCustomTextEditViewData::GetDrawTextFlags() {
  // Starts as a single line; AdjustTextEditTextFlags swaps that for word wrap where needed.
  TkxTextLayoutFlags flags = tlfSingleLine | tlfKeepLeft | tlfKeepTop;
  if (HorzAlignment == taRightJustify) flags |= tlfRight;
  if (HorzAlignment == taCenter) flags |= tlfCenter;
  if (VertAlignment == taBottomJustify) flags |= tlfBottom;
  if (VertAlignment == taVCenter) flags |= tlfVCenter;
  return flags;
}

void TkxCustomTextEditViewData::AdjustTextRect(TRect& AOffsets) {
  GetTextEditTextOffsets(this, AOffsets);
}

void TkxCustomTextEditViewInfo::DrawText(TkxCanvas* ACanvas) { DrawTextEditText(ACanvas, this); }

void TkxCustomTextEditViewInfo::Paint(TkxCanvas* ACanvas) { DrawTextEditBackground(ACanvas, this); }

void TkxCustomTextEditViewInfo::OffsetRects(int DX, int DY) {
  TkxCustomEditViewInfo::OffsetRects(DX, DY);
  OffsetRect(TextRect.Ptr(), DX, DY);
  // Rows hold canvas positions, so prepared ones must move with the text rectangle. Unprepared
  // ones need nothing, as the first draw lays them out in the moved rectangle.
  if (!RowsPrepared) return;
  OffsetRect(LayoutRect.Ptr(), DX, DY);
  for (TextRowInfo& row : Rows) {
    row.Left += DX;
    row.Top += DY;
  }
}

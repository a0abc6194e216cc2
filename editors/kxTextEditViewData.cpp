// The calculation of text editors' view data and the hint of their view
// info: what text a value shows (formatted, echoed, in its case), where and
// with which layout flags it is drawn, the selection a host highlights, and
// the size the text asks for. Hosts run it without any editor.
#include <algorithm>
#include <climits>

#include "kxEdit.h"
#include "kxEditDrawUtils.h"
#include "kxEditPartsPainting.h"
#include "kxTextEditProperties.h"
#include "kxTextEditViewInfo.h"
#include "kxValueTypes.h"

namespace {

// Null when the properties belong to some other kind of editor; each caller tests for that and
// falls back to plain text and default flags.
TkxCustomTextEditProperties* TextEditPropertiesOf(TkxCustomEditProperties* AProperties) {
  return dynamic_cast<TkxCustomTextEditProperties*>(AProperties);
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxCustomTextEditViewData

void TkxCustomTextEditViewData::LoadStyleData() {
  TkxCustomEditViewData::LoadStyleData();
  // MakeDrawText reads this flag to skip the editor's own formatting of the value.
  FieldTextShown = Properties->UsesProviderDisplayFormat();
  if (TkxCustomTextEditProperties* properties = TextEditPropertiesOf(Properties))
    EditingStyle = properties->GetEditingStyle();
}

// The base calculation runs first, then the text rectangle, then the layout flags. AViewInfo is
// cast without a check, so it must be a TkxCustomTextEditViewInfo.
void TkxCustomTextEditViewData::Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                          int Button, TShiftState Shift,
                                          TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  TkxCustomEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
  auto* vi = static_cast<TkxCustomTextEditViewInfo*>(AViewInfo);
  vi->SelectedLook = false;
  TkxCustomTextEditProperties* properties = TextEditPropertiesOf(Properties);
  // The style is asked for again here instead of using the one LoadStyleData stored; the stored
  // one serves only when the properties are not a text editor's.
  vi->EditingStyle =
      properties ? static_cast<uint8_t>(properties->GetEditingStyle()) : EditingStyle;
  vi->InnerEditVisible = IsInnerEditVisible();
  vi->PopupOpen = Edit && Edit->HasPopupWindow();
  CalculateTextEditTextRect(this, vi);
  vi->RowLimit = RowLimit;
  vi->RowsPrepared = false;
  CalculateTextLayout(ACanvas, vi);
}

void TkxCustomTextEditViewData::CalculateTextLayout(TkxCanvas* ACanvas,
                                                    TkxCustomTextEditViewInfo* AViewInfo) {
  TkxCustomTextEditProperties* properties = TextEditPropertiesOf(Properties);
  // Adjusted flags need both the editor's support for automatic height and the host's paint
  // option; if either is missing, the plain flags apply.
  if (properties && !properties->SuppressesTextLayout() &&
      (properties->GetSupportedOperations() & esoAutoHeight) && (PaintOptions & epoAutoHeight))
    AdjustTextEditTextFlags(ACanvas, this, AViewInfo);
  else
    AViewInfo->TextFlags = GetDrawTextFlags();
  // Added after the branch, because the plain assignment above would overwrite it.
  if (AViewInfo->PaintOptions & epoShowEndEllipsis) AViewInfo->TextFlags |= tlfEndEllipsis;
  AViewInfo->ComboBoxStyle = IsComboBoxStyle();
}

void TkxCustomTextEditViewData::DisplayValueToText(const Variant& ADisplayValue,
                                                   TkxCustomTextEditViewInfo* AViewInfo) {
  WipeText(AViewInfo->Text);
  AViewInfo->Text = EditVariantText(ADisplayValue);
  if (TkxCustomTextEditProperties* properties = TextEditPropertiesOf(Properties))
    properties->ApplyEchoModeAndCharCase(AViewInfo->Text);
}

// Drawing and measuring both take their text from here, so the size asked for matches what is
// shown. With password echo, "abc" comes out as "***".
AnsiString TkxCustomTextEditViewData::MakeDrawText(const Variant& AEditValue) {
  TkxCustomTextEditProperties* properties = TextEditPropertiesOf(Properties);
  AnsiString text;
  try {
    // A field's own text bypasses DisplayValueFromEditValue, but still gets echo and character
    // case below.
    if (FieldTextShown || !properties) {
      text = EditVariantText(AEditValue);
    } else {
      Variant displayValue;
      // An existing editor's real focus decides; without one, the Focused setting stands in for
      // it.
      properties->DisplayValueFromEditValue(AEditValue, Edit ? Edit->IsEditFocused() : Focused,
                                            displayValue);
      text = EditVariantText(displayValue);
    }
  } catch (...) {
    // Whatever is shown meanwhile is never the plain text of a password.
    if (properties) properties->ApplyEchoModeAndCharCase(text);
    throw;
  }
  if (properties) properties->ApplyEchoModeAndCharCase(text);
  return text;
}

Variant TkxCustomTextEditViewData::EditValueToDrawValue(TkxCanvas*, const Variant& AEditValue,
                                                        TkxCustomEditViewInfo* AViewInfo) {
  auto* vi = static_cast<TkxCustomTextEditViewInfo*>(AViewInfo);
  // Wiped before MakeDrawText runs, since that can throw and the previous value's text would
  // otherwise stay in the view info.
  WipeText(vi->Text);
  vi->Text = MakeDrawText(AEditValue);
  vi->SelStart = SelStart;
  vi->SelLength = SelLength;
  // Without a selection the two colors keep whatever the view info held, so they mean something
  // only when SelLength is not zero.
  if (SelLength != 0) {
    vi->SelTextColor = TextColor == clDefault ? clHighlightText : TextColor;
    vi->SelBackgroundColor = BackgroundColor == clDefault ? clHighlight : BackgroundColor;
  }
  // The result is the text as shown, with echo and case applied, not the edit value.
  return Variant(vi->Text);
}

void TkxCustomTextEditViewData::GetClientExtent(TkxCustomEditViewInfo* AViewInfo, TRect& AExtent) {
  TkxCustomEditViewData::GetClientExtent(AViewInfo, AExtent);
  // The themed combo box's frame is one pixel wider on the right.
  if (!IsInplace && IsComboBoxStyle() && NativeStyle) ++AExtent.Right;
}

void TkxCustomTextEditViewData::CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                                                  const TkxEditSizeProperties& ASizeProperties,
                                                  TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                                                  TSize& ACorrection) {
  // Stored before the base call because DoGetContentSizeCorrection, which needs both, has no
  // parameters for them.
  sizeEditValue_ = AEditValue;
  sizeProperties_ = ASizeProperties;
  TkxCustomEditViewData::CalculateEditSize(ACanvas, AEditValue, ASizeProperties, AViewInfo, ASize,
                                           ACorrection);
}

void TkxCustomTextEditViewData::DoGetContentSizeCorrection(TkxCanvas* ACanvas,
                                                           TkxCustomEditViewInfo* AViewInfo,
                                                           TSize& ACorrection) {
  TkxCustomEditViewData::DoGetContentSizeCorrection(ACanvas, AViewInfo, ACorrection);
  // Measured as shown, so a password asks for the width of its asterisks.
  const AnsiString text = MakeDrawText(sizeEditValue_);
  TSize size(0, 0);
  CalculateEditTextSize(
      ACanvas, this, text, size, true, sizeProperties_, GetDrawTextFlags(),
      EditingStyle == kxEditingStyleFixedList || EditingStyle == kxEditingStyleNoCursor);
  // Taking the larger of each dimension means the text can only enlarge the correction: 4 by 20
  // from the base and 50 by 16 from the text give 50 by 20.
  ACorrection.cx = std::max(ACorrection.cx, size.cx);
  ACorrection.cy = std::max(ACorrection.cy, size.cy);
}

// ---------------------------------------------------------------------------
// TkxCustomTextEditViewInfo: hints

TkxCustomTextEditViewInfo::~TkxCustomTextEditViewInfo() { WipeText(Text); }

bool TkxCustomTextEditViewInfo::GetHintInfo(const TPoint& P, AnsiString& AText, TRect* ARect) {
  bool multiLine = false;
  TRect textRect;
  // The empty limit rectangle leaves TextRect as the only bound.
  const bool result = GetHintInfo(GetScreenCanvas(), P, multiLine, AText, textRect, TRect());
  if (ARect) *ARect = textRect;
  return result;
}

bool TkxCustomTextEditViewInfo::GetHintInfo(TkxCanvas* ACanvas, const TPoint& P, bool& AIsMultiLine,
                                            AnsiString& AText, TRect& ATextRect,
                                            const TRect& ALimitRect) {
  AText.clear();
  // P and ALimitRect come in the host's coordinates, while TextRect excludes PaintOffset. With an
  // offset of (100, 50), the point (110, 55) is tested as (10, 5).
  const TPoint q(P.X - PaintOffset.X, P.Y - PaintOffset.Y);
  TRect limit = TextRect;
  if (!ALimitRect.IsEmpty()) {
    TRect host = ALimitRect;
    OffsetRect(host.Ptr(), -PaintOffset.X, -PaintOffset.Y);
    IntersectRect(limit, host, TextRect);
  }
  // A limit that does not overlap TextRect leaves an empty rectangle, which contains no point, so
  // no hint appears.
  if (!PtInRect(limit, q) || Text.empty()) return false;

  // Laid out again without vertical alignment and without a height, so the
  // rows count from the top and none is dropped for lack of room.
  if (Font) ACanvas->SetFont(Font);
  // The font has to be set before the layout parameters are taken, as the row height and widths
  // depend on it.
  PrepareCanvasFont(ACanvas);
  const TkxTextLayoutFlags flags = TextFlags & ~tlfVertMask;
  TextLayoutParams params;
  GetTextLayoutParams(ACanvas->Canvas(), flags, params);
  const HDC dc = ACanvas->Handle();
  TRect layout = TextRect;
  // Half of INT_MAX is practically unlimited, yet leaves room for adding to it without overflow.
  layout.Bottom = INT_MAX / 2;
  if (params.SingleLine) layout.Right = INT_MAX / 2;
  TkxTextRows rows;
  int rowCount = 0;
  bool cut = !BuildTextRows(dc, Text.c_str(), layout, RowLimit, rowCount, rows, params);
  if (!cut) {
    // Placed in the real TextRect, not the enlarged one, so that row.Left reflects the actual
    // alignment.
    PlaceTextRows(TextRect, params, rowCount, rows);
    for (int i = 0; i < rowCount && !cut; ++i) {
      const TextRowInfo& row = rows[i];
      // Trailing spaces are left out, so a row that overflows only by blanks does not count as
      // cut.
      int length = row.Length;
      while (length > 0 && row.Text[length - 1] == ' ') --length;
      const int width = MeasureTextPiece(dc, row.Text, length, params);
      const int top = TextRect.Top + i * params.RowHeight;
      // With a top of 0, rows of 16 and a limit at 40, the first two rows end at 16 and 32 and
      // fit; the third ends at 48 and counts as cut.
      cut = width > TextRect.Width() || row.Left + width > limit.Right ||
            top + params.RowHeight > limit.Bottom;
    }
  }
  if (!cut) return false;
  AIsMultiLine = !(TextFlags & tlfSingleLine);
  // Text already has echo applied, so the hint of a password shows asterisks too.
  AText = Text;
  ATextRect = TextRect;
  OffsetRect(ATextRect.Ptr(), PaintOffset.X, PaintOffset.Y);
  return true;
}

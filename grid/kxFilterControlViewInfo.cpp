/*
 * Lays out, hit-tests and paints the rows of the filter builder. Calculate fixes the state and row
 * height the rows depend on, then lets the rows place themselves from top to bottom, left to
 * right, and puts the add-condition button below them. Hit testing and painting work from the
 * rectangles stored there, so they need a Calculate after a change of rows, fonts, scroll position
 * or size. Hot and focused elements come from the control and are turned into button states and
 * cell highlights during layout, not during painting. Painting goes to a bitmap the view info
 * owns, which is then copied to the target canvas.
 */
#include "kxFilterControlViewInfo.h"

#include <algorithm>

#include "Bitmaps.h"
#include "kxEditStyles.h"
#include "kxEditViewInfo.h"
#include "kxFilter.h"
#include "kxFilterControlRows.h"
#include "kxGridConsts.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"

// Keeps the element's height and moves it to the middle of the row, so callers may build it with
// Top 0. A 16 high element in a 24 high row at 48 gets 48 + 4 = 52 to 68. One taller than the row
// sticks out on both sides.
void CenterVertically(TRect& AElement, const TRect& ARow) {
  const int height = AElement.Height();
  AElement.Top = ARow.Top + (ARow.Height() - height) / 2;
  AElement.Bottom = AElement.Top + height;
}

namespace {

// The extent of a text plus 2 in AFont, at ALeft, centred in ARow.
TRect FilterTextRect(TkxCanvas* ACanvas, TFont* AFont, const AnsiString& AText, int ALeft,
                     const TRect& ARow) {
  // Measures in the font the painter later selects for the same text. AFont stays selected in the
  // canvas on return.
  ACanvas->SetFont(AFont);
  const SIZE size = ACanvas->MeasureText(AText);
  // The 2 extra pixels leave room for the 1 pixel inset at which the painter draws the text.
  TRect r(ALeft, 0, ALeft + size.cx + 2, size.cy + 2);
  CenterVertically(r, ARow);
  return r;
}

// The first match wins: disabled, focused, hot, normal, so a focused button under the mouse shows
// as focused. It reads the view info's Enabled, which must be current before rows are calculated.
TkxButtonState FilterButtonState(TkxCustomFilterControl* AControl, TkxCustomRowViewInfo* ARow,
                                 TkxFilterControlHitKind AKind) {
  TkxFilterControlViewInfo* viewInfo = AControl->ViewInfo();
  if (!viewInfo->Enabled) return kxbsDisabled;
  const TkxFilterControlHitInfo& focused = AControl->FocusedHit();
  if (focused.Row == ARow && focused.Kind == AKind) return kxbsDefault;
  const TkxFilterControlHitInfo& hot = AControl->HotHit();
  if (AControl->CanHotTrack() && hot.Row == ARow && hot.Kind == AKind) return kxbsHot;
  return kxbsNormal;
}

bool IsBetweenCode(TkxFilterConditionOperator AOperator) {
  return AOperator == copBetween || AOperator == copNotBetween;
}

bool IsListCode(TkxFilterConditionOperator AOperator) {
  return AOperator == copInList || AOperator == copNotInList;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rows

int TkxCustomRowViewInfo::GetWidth() { return ButtonRect.Width() + Indent + 5; }

// Sets RowRect, Level, Indent and the button. Descendants call it first because their elements
// start at the button's right edge.
void TkxCustomRowViewInfo::Calculate(const TRect& ARect) {
  RowRect = ARect;
  Level = 0;
  // Counts the ancestors: 0 for the root, 1 for its children.
  for (TkxGroupViewInfo* p = Parent; p; p = p->Parent) ++Level;
  ButtonCaption =
      Parent ? AnsiString("...") : LoadResourceStringText(&SkxFilterControlRootButtonCaption);
  // One row height per level: with 30 pixel rows, a level 2 row is indented by 60 and its button
  // starts at 64 from the row's left.
  Indent = ARect.Height() * Level;
  TkxCanvas* canvas = Control->GetPaintCanvas();
  canvas->SetFont(Control->Font());
  // Child buttons are three digits wide, so they share one width whatever the dots measure; the
  // root's button fits its caption plus two digits.
  const int width = Parent ? canvas->TextWidth("0") * static_cast<int>(ButtonCaption.size())
                           : canvas->TextWidth(ButtonCaption + "00");
  // Four pixels lower than the row, which leaves 2 above and below once centred.
  ButtonRect = TRect(ARect.Left + Indent + 4, 0, ARect.Left + Indent + 4 + width,
                     Control->ViewInfo()->RowHeight - 4);
  CenterVertically(ButtonRect, ARect);
  ButtonState = FilterButtonState(Control, this, fhkRowButton);
}

// Sets Kind on a hit and leaves it alone otherwise; the overrides rely on that to see whether the
// button has already taken the point.
void TkxCustomRowViewInfo::GetHitTest(const TPoint& P, TkxFilterControlHitInfo& AHitInfo) {
  if (PtInRect(ButtonRect, P)) AHitInfo.Kind = fhkRowButton;
}

int TkxGroupViewInfo::GetWidth() {
  // Valid after Calculate, as it adds up placed rectangles. The 16 stands for the two gaps of 8
  // before the operator and the caption.
  return TkxCustomRowViewInfo::GetWidth() + BoolOperatorRect.Width() + CaptionRect.Width() + 16;
}

void TkxGroupViewInfo::Calculate(const TRect& ARect) {
  TkxCustomRowViewInfo::Calculate(ARect);
  TkxCanvas* canvas = Control->GetPaintCanvas();
  // The text is refreshed from BoolOperator before it is measured, and the caption is placed after
  // it because it starts at the operator's right edge.
  BoolOperatorText = GetFilterBoolOperatorText(BoolOperator);
  BoolOperatorRect = FilterTextRect(canvas, Control->FontBoolOperator(), BoolOperatorText,
                                    ButtonRect.Right + 8, ARect);
  CaptionRect = FilterTextRect(canvas, Control->Font(), Caption, BoolOperatorRect.Right + 8, ARect);
}

void TkxGroupViewInfo::GetHitTest(const TPoint& P, TkxFilterControlHitInfo& AHitInfo) {
  TkxCustomRowViewInfo::GetHitTest(P, AHitInfo);
  // The caption is not a target: a point on it keeps the row but no element kind.
  if (AHitInfo.Kind == fhkNone && PtInRect(BoolOperatorRect, P)) AHitInfo.Kind = fhkBoolOperator;
}

int TkxConditionViewInfo::GetWidth() {
  // The 16 covers the gaps before the item and the operator; the gap before the first cell is
  // already in the values' width, which counts from the operator's right edge.
  return TkxCustomRowViewInfo::GetWidth() + ItemRect.Width() + OperatorRect.Width() +
         Values->GetWidth() + 16;
}

void TkxConditionViewInfo::Calculate(const TRect& ARect) {
  TkxCustomRowViewInfo::Calculate(ARect);
  TkxCanvas* canvas = Control->GetPaintCanvas();
  ItemRect = FilterTextRect(canvas, Control->FontItem(), ItemText, ButtonRect.Right + 8, ARect);
  // Taken from Operator again at each layout, so the text and its width follow a changed operator.
  OperatorText = GetConditionOperatorText(Operator);
  OperatorRect =
      FilterTextRect(canvas, Control->FontCondition(), OperatorText, ItemRect.Right + 8, ARect);
  // Must come last: the cells are placed from RowRect and OperatorRect.
  Values->Calculate();
}

void TkxConditionViewInfo::GetHitTest(const TPoint& P, TkxFilterControlHitInfo& AHitInfo) {
  TkxCustomRowViewInfo::GetHitTest(P, AHitInfo);
  if (AHitInfo.Kind != fhkNone) return;
  if (PtInRect(ItemRect, P)) {
    AHitInfo.Kind = fhkItem;
  } else if (PtInRect(OperatorRect, P)) {
    AHitInfo.Kind = fhkOperator;
  } else {
    Values->GetHitTest(P, AHitInfo);
  }
}

// ---------------------------------------------------------------------------
// Value cells

int TkxValuesViewInfo::GetWidth() {
  // Without cells the add button's rectangle is empty, and subtracting the operator's edge from it
  // would give a negative width.
  if (!Condition->HasValues() || Count() == 0) return 0;
  if (IsListCode(Condition->Operator)) return AddButtonRect.Right - Condition->OperatorRect.Right;
  return Values(Count() - 1)->ValueRect.Right - Condition->OperatorRect.Right;
}

void TkxValuesViewInfo::GetHitTest(const TPoint& P, TkxFilterControlHitInfo& AHitInfo) {
  // The rectangle is empty unless the operator is a list with cells, and an empty rectangle
  // contains no point, so the operator needs no check here.
  if (PtInRect(AddButtonRect, P)) {
    AHitInfo.Kind = fhkAddValue;
    return;
  }
  for (int i = 0; i < Count(); ++i)
    if (PtInRect(Values(i)->ValueRect, P)) {
      AHitInfo.Kind = fhkValue;
      AHitInfo.ValueIndex = i;
      return;
    }
}

// Places the cells from left to right and builds a new view info for each, so a view info pointer
// taken earlier must not be used after this call.
void TkxValuesViewInfo::Calculate() {
  TkxCustomFilterControl* control = Condition->Control;
  TkxFilterControlViewInfo* viewInfo = control->ViewInfo();
  // Cleared first, so that a row changed from a list to another operator keeps no button to hit.
  AddButtonRect = TRect();
  if (!Condition->HasValues()) {
    // Cells may outlive a change to an operator without values; emptying their rectangles keeps
    // them from being hit.
    for (int i = 0; i < Count(); ++i) Values(i)->ValueRect = TRect();
    return;
  }
  TkxCanvas* canvas = control->GetPaintCanvas();
  const TRect& row = Condition->RowRect;
  const TkxFilterConditionOperator op = Condition->Operator;
  int x = Condition->OperatorRect.Right + 8;
  Separator.clear();
  if (IsBetweenCode(op)) {
    Separator = GetFilterResourceString(fwAnd);
  } else if (IsListCode(op)) {
    canvas->SetFont(control->FontValue());
    // Leaves room for the opening bracket, which the painter draws in the 8 pixel gap's second
    // half and beyond.
    x += canvas->TextWidth("(");
    Separator = ", ";
  }
  canvas->SetFont(control->FontValue());
  const int separatorWidth = canvas->TextWidth(Separator);
  TkxEditStyle* style = control->ValueStyle();
  const TkxFilterControlHitInfo& hot = control->HotHit();
  const TkxFilterControlHitInfo& focused = control->FocusedHit();
  // An active cell editor takes the focus from the control itself, yet the focused cell should
  // stay highlighted.
  const bool controlFocused =
      control->Focused() || (control->ActiveEditor() && control->ActiveEditor()->Focused());
  for (int i = 0; i < Count(); ++i) {
    TkxValueInfo* cell = Values(i);
    TkxCustomEditProperties* properties;
    Variant display;
    // A Null cell shows the control's null text through the default properties, since the
    // condition's own editor may not be able to display that text.
    if (cell->Value.IsNull()) {
      properties = control->GetDefaultProperties();
      display = Variant(control->NullString());
    } else {
      properties = Condition->EditorProperties;
      display = Condition->EditorHelper->UsesValueText() ? Variant(cell->ValueText) : cell->Value;
    }
    // The properties are shared by the cells of the condition, so their lock and provider are
    // changed just for this cell and put back below. Saving the old lock keeps one set by a caller
    // in force.
    const bool wasLocked = properties->IsChangedLocked();
    IkxEditDefaultValuesProvider* provider = properties->GetDefaultValuesProvider();
    properties->SetChangedLocked(true);
    properties->SetDefaultValuesProvider(nullptr);
    cell->SetValueViewInfo(
        static_cast<TkxCustomEditViewInfo*>(properties->GetViewInfoClass()->Create()));
    // Hot tracking must be allowed in both cases. A hot cell also needs no open list, and a
    // focused one needs the focus in the control or its editor.
    const bool highlighted =
        control->CanHotTrack() && ((hot.Row == Condition && hot.Kind == fhkValue &&
                                    hot.ValueIndex == i && control->ListState() == flsNone) ||
                                   (controlFocused && focused.Row == Condition &&
                                    focused.Kind == fhkValue && focused.ValueIndex == i));
    // One style object serves the cells in turn, so whatever depends on the cell is set again for
    // each before its view data is used.
    style->SetFontColor(control->FontValue()->Color());
    style->SetButtonTransparency(highlighted ? ebtNone : ebtHideInactive);
    TkxCustomEditViewData* data = properties->CreateViewData(style, true);
    data->Enabled = viewInfo->Enabled;
    TSize size;
    TkxEditSizeProperties sizeProperties;
    sizeProperties.MaxLineCount = 1;
    sizeProperties.Width = -1;
    data->GetEditSize(canvas, display, sizeProperties, size);
    int width = size.cx;
    // Gives a highlighted cell room to click and edit. With 7 pixel digits the minimum is 84, so a
    // 40 pixel cell grows by 44 and the cells after it move right by as much.
    if (highlighted) width = std::max(width, viewInfo->MinValueWidth);
    cell->ValueRect = TRect(x, 0, x + width, size.cy);
    CenterVertically(cell->ValueRect, row);
    style->SetColor(highlighted ? clWindow : control->Color());
    // Called for what it leaves in the cell's view info; the returned value is not needed.
    const Variant drawValue = data->EditValueToDrawValue(canvas, display, cell->ValueViewInfo());
    (void)drawValue;
    data->Calculate(canvas, cell->ValueRect, TPoint(-1, -1), 0, TShiftState(),
                    cell->ValueViewInfo(), false);
    data->Free();
    properties->SetDefaultValuesProvider(provider);
    properties->SetChangedLocked(wasLocked);
    // A cell at 100 that is 50 wide, with a 10 pixel separator, puts the next one at 100 + 54 + 14
    // = 168: the separator has its own width and 4 pixels on either side.
    x += width + 4;
    if (IsBetweenCode(op) || IsListCode(op)) x += separatorWidth + 4;
  }
  if (IsListCode(op) && Count() > 0) {
    canvas->SetFont(control->FontValue());
    // Leaves the closing bracket and one digit of space between the last cell and the button.
    const int left = Values(Count() - 1)->ValueRect.Right + canvas->TextWidth(")0");
    AddButtonRect = TRect(left, 0, left + canvas->TextWidth("000"), viewInfo->RowHeight - 4);
    CenterVertically(AddButtonRect, row);
    AddButtonState = FilterButtonState(control, Condition, fhkAddValue);
  }
}

// ---------------------------------------------------------------------------
// The view info

TkxFilterControlViewInfo::TkxFilterControlViewInfo(TkxCustomFilterControl* AControl)
    : control_(AControl) {
  bitmap_ = new TBitmap();
  // Wraps the bitmap's own canvas, so the bitmap has to outlive it; the destructor frees the two
  // in that order.
  bitmapCanvas_ = Create<TkxCanvas>(bitmap_->Canvas());
  painter_ = Create<TkxFilterControlPainter>(AControl);
}

TkxFilterControlViewInfo::~TkxFilterControlViewInfo() {
  painter_->Free();
  bitmapCanvas_->Free();
  delete bitmap_;
}

// The order matters: Enabled and RowHeight are read by the rows, the row rectangles by the focus
// rectangle. The rows scrolled out of view are calculated too, so MaxRowWidth holds for the whole
// list.
void TkxFilterControlViewInfo::Calculate() {
  // At least one pixel each way, so a control of zero size still has a bitmap to draw on.
  bitmap_->SetWidth(std::max(control_->Width(), 1));
  bitmap_->SetHeight(std::max(control_->Height(), 1));
  Enabled = control_->HasItems() && control_->Enabled();

  TkxCanvas* canvas = bitmapCanvas_;
  RowHeight = canvas->MeasureFontHeight(control_->Font());
  for (TkxFilterControlFont f : {fcfBoolOperator, fcfItem, fcfCondition})
    RowHeight = std::max(RowHeight, canvas->MeasureFontHeight(control_->ElementFont(f)));
  canvas->SetFont(control_->Font());
  MinValueWidth = 12 * canvas->TextWidth("0");

  // The editors' height for one line of text in the value style.
  control_->ValueStyle()->SetFont(control_->FontValue());
  TkxEditSizeProperties sizeProperties;
  sizeProperties.MaxLineCount = 1;
  sizeProperties.Width = 10;
  TSize editSize;
  control_->GetDefaultProperties()->GetEditSize(control_->GetPaintCanvas(), control_->ValueStyle(),
                                                true, Variant(AnsiString("Yy")), sizeProperties,
                                                editSize);
  // Half as much again as the tallest font or editor, in whole pixels: 21 gives 63 / 2 = 31.
  RowHeight = std::max(RowHeight, static_cast<int>(editSize.cy)) * 3 / 2;

  TRect content;
  control_->GetContentBounds(content);
  // The first row starts above the content by the scrolled rows. With the content at 2, rows of 31
  // and TopRow 3 it starts at -91, which puts row 3 at 2.
  TRect r(content.Left - control_->LeftOffset(), content.Top - RowHeight * control_->TopRow(),
          content.Right - control_->LeftOffset(), 0);
  r.Bottom = r.Top + RowHeight;
  MaxRowWidth = 0;
  for (TkxCustomRowViewInfo* row : control_->RowList()) {
    row->Calculate(r);
    MaxRowWidth = std::max(MaxRowWidth, row->GetWidth());
    OffsetRect(r, 0, RowHeight);
  }
  // After the loop the rectangle is the slot below the last row; the button goes there with that
  // row's indent. The row list must hold at least one row.
  const int indent = control_->RowList().back()->Indent;
  const int width = canvas->TextWidth(AddConditionCaption + "00");
  AddConditionRect = TRect(r.Left + indent + 4, 0, r.Left + indent + 4 + width, RowHeight - 4);
  CenterVertically(AddConditionRect, r);
  MaxRowWidth = std::max(MaxRowWidth, width + indent + 4);
  CalculateAddConditionState();
  CalculateFocusRect();
}

// Returns whether the state changed, so a caller can tell if the button needs repainting. Focus
// wins over hot, as for the row buttons.
bool TkxFilterControlViewInfo::CalculateAddConditionState() {
  TkxButtonState state = kxbsNormal;
  if (!Enabled)
    state = kxbsDisabled;
  else if (control_->FocusedHit().Kind == fhkAddCondition)
    state = kxbsDefault;
  else if (control_->CanHotTrack() && control_->HotHit().Kind == fhkAddCondition)
    state = kxbsHot;
  const bool changed = state != AddConditionState;
  AddConditionState = state;
  return changed;
}

void TkxFilterControlViewInfo::CalculateFocusRect() {
  // With no items to filter by, the focus goes around the whole content, 2 pixels inside.
  if (!control_->HasItems()) {
    control_->GetContentBounds(FocusRect);
    InflateRect(FocusRect, -2, -2);
    return;
  }
  FocusRect = TRect();
  const TkxFilterControlHitInfo& focused = control_->FocusedHit();
  if (!focused.Row) return;
  if (focused.Kind == fhkBoolOperator && focused.Row->IsGroup()) {
    FocusRect = static_cast<TkxGroupViewInfo*>(focused.Row)->BoolOperatorRect;
  } else if (auto* condition = dynamic_cast<TkxConditionViewInfo*>(focused.Row)) {
    // A value index beyond the present cells, or a kind without a case here, such as the row
    // button, leaves the rectangle empty and no focus frame is drawn.
    if (focused.Kind == fhkItem)
      FocusRect = condition->ItemRect;
    else if (focused.Kind == fhkOperator)
      FocusRect = condition->OperatorRect;
    else if (focused.Kind == fhkValue && focused.ValueIndex >= 0 &&
             focused.ValueIndex < condition->Values->Count())
      FocusRect = condition->Values->Values(focused.ValueIndex)->ValueRect;
  }
  // An empty rectangle must stay empty: inflating it would make a 2 by 2 one that Paint would
  // draw.
  if (!IsRectEmpty(FocusRect)) InflateRect(FocusRect, 1, 1);
}

void TkxFilterControlViewInfo::GetHitInfo(TShiftState AShift, const TPoint& P,
                                          TkxFilterControlHitInfo& AHitInfo) {
  AHitInfo = TkxFilterControlHitInfo{};
  AHitInfo.X = P.X;
  AHitInfo.Y = P.Y;
  AHitInfo.Shift = AShift;
  // Row starts as the focused row, or the root, so it is set even when nothing is hit. Callers
  // must look at Kind to learn whether an element was hit.
  AHitInfo.Row = control_->FocusedHit().Row ? control_->FocusedHit().Row : control_->Root();
  TRect content;
  control_->GetContentBounds(content);
  // Rows keep rectangles beyond the visible content, so points outside it are turned away first.
  if (!PtInRect(content, P)) return;
  if (PtInRect(AddConditionRect, P)) {
    AHitInfo.Kind = fhkAddCondition;
    return;
  }
  const auto& rows = control_->RowList();
  for (int i = std::max(control_->TopRow(), 0); i < static_cast<int>(rows.size()); ++i)
    if (PtInRect(rows[i]->RowRect, P)) {
      AHitInfo.Row = rows[i];
      rows[i]->GetHitTest(P, AHitInfo);
      return;
    }
}

// Lays the row out again in its present rectangle, which refreshes its button states and
// highlights. MaxRowWidth and FocusRect are not updated; they need their own calculation.
void TkxFilterControlViewInfo::InvalidateRow(TkxCustomRowViewInfo* ARow) {
  if (!ARow) return;
  ARow->Calculate(ARow->RowRect);
  if (control_->HandleAllocated()) control_->InvalidateRect(ARow->RowRect, false);
}

// Draws with the font and brush the caller has selected in the bitmap's canvas.
void TkxFilterControlViewInfo::DrawText(int X, int Y, const AnsiString& AText) {
  TCanvas* canvas = bitmapCanvas_->Canvas();
  if (!Enabled) {
    // Engraved: a highlight one pixel down and right, then the shadow.
    const TColor color = canvas->Font()->Color();
    // With a solid brush the second text would fill its background over the highlight drawn by the
    // first.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(clBtnHighlight);
    canvas->TextOut(X + 1, Y + 1, AText);
    canvas->Font()->SetColor(clBtnShadow);
    canvas->TextOut(X, Y, AText);
    // The colour is put back for the caller, but the brush stays clear.
    canvas->Font()->SetColor(color);
    return;
  }
  canvas->TextOut(X, Y, AText);
}

// Composes the whole picture in the bitmap and copies it in one step, so half-drawn rows never
// reach the screen.
void TkxFilterControlViewInfo::Paint(TCanvas* ACanvas) {
  TkxCanvas* canvas = bitmapCanvas_;
  TRect content;
  control_->GetContentBounds(content);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->SetBrushColor(control_->Color());
  canvas->FillRect(content);
  const auto& rows = control_->RowList();
  for (int i = std::max(control_->TopRow(), 0); i < static_cast<int>(rows.size()); ++i) {
    TkxCustomRowViewInfo* row = rows[i];
    if (canvas->RectVisible(row->RowRect)) painter_->DrawRow(row);
    // Rows run downwards, so nothing after one that starts below the content can be visible.
    if (row->RowRect.Top > content.Bottom) break;
  }
  canvas->Brush()->SetStyle(bsSolid);
  canvas->SetBrushColor(control_->Color());
  canvas->SetFont(control_->Font());
  TkxCustomLookAndFeelPainterClass painter = control_->GetPainterClass();
  painter->PaintButton(canvas, AddConditionRect, clDefault, clDefault, true, AddConditionState,
                       AddConditionCaption);
  const bool focused =
      control_->Focused() || (control_->ActiveEditor() && control_->ActiveEditor()->Focused());
  // FocusRect is kept while the control is inactive and is drawn when the control or its editor
  // has the focus.
  if (!IsRectEmpty(FocusRect) && focused) canvas->DrawFocusRect(FocusRect);
  // Painted after the rows, so it lies over whatever they drew at the edges.
  if (control_->BorderStyle() != kxcbsNone) {
    TRect bounds(0, 0, control_->Width(), control_->Height());
    painter->PaintBorder(canvas, bounds);
  }
  ACanvas->Draw(0, 0, bitmap_);
}

// ---------------------------------------------------------------------------
// The painter

void TkxFilterControlPainter::DrawRow(TkxCustomRowViewInfo* ARow) {
  TkxFilterControlViewInfo* viewInfo = control_->ViewInfo();
  TkxCanvas* canvas = viewInfo->Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->SetBrushColor(control_->Color());
  canvas->FillRect(ARow->RowRect);
  canvas->SetFont(control_->Font());
  control_->GetPainterClass()->PaintButton(canvas, ARow->ButtonRect, clDefault, clDefault, true,
                                           ARow->ButtonState, ARow->ButtonCaption);
  // The row's background is already filled; a clear brush keeps the texts from painting boxes of
  // their own over it.
  canvas->Brush()->SetStyle(bsClear);
  if (auto* group = dynamic_cast<TkxGroupViewInfo*>(ARow)) {
    canvas->SetFont(control_->Font());
    viewInfo->DrawText(group->CaptionRect.Left, group->CaptionRect.Top + 1, group->Caption);
    canvas->SetFont(control_->FontBoolOperator());
    viewInfo->DrawText(group->BoolOperatorRect.Left + 1, group->BoolOperatorRect.Top + 1,
                       group->BoolOperatorText);
  } else if (auto* condition = dynamic_cast<TkxConditionViewInfo*>(ARow)) {
    canvas->SetFont(control_->FontItem());
    viewInfo->DrawText(condition->ItemRect.Left + 1, condition->ItemRect.Top + 1,
                       condition->ItemText);
    canvas->SetFont(control_->FontCondition());
    viewInfo->DrawText(condition->OperatorRect.Left + 1, condition->OperatorRect.Top + 1,
                       condition->OperatorText);
    if (condition->HasValues()) DrawValues(condition);
  }
  // The level check also guarantees a parent, which DrawLevelLines uses without testing.
  if (control_->ShowLevelLines() && ARow->Level > 0) DrawLevelLines(ARow);
}

void TkxFilterControlPainter::DrawValues(TkxConditionViewInfo* ARow) {
  TkxFilterControlViewInfo* viewInfo = control_->ViewInfo();
  TkxCanvas* canvas = viewInfo->Canvas();
  TkxValuesViewInfo* values = ARow->Values;
  // A cell has no view info until its first layout, hence the test.
  for (int i = 0; i < values->Count(); ++i)
    if (TkxCustomEditViewInfo* cell = values->Values(i)->ValueViewInfo()) cell->Paint(canvas);
  // Index of the last cell and also the number of separators: three cells take two. It is -1
  // without cells, and the loops then do nothing.
  const int last = values->Count() - 1;
  if (IsBetweenCode(ARow->Operator)) {
    canvas->SetFont(control_->FontCondition());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->SetBrushColor(control_->Color());
    for (int i = 0; i < last; ++i) {
      const TRect& r = values->Values(i)->ValueRect;
      viewInfo->DrawText(r.Right + 4, r.Top + 1, values->Separator);
    }
  } else if (IsListCode(ARow->Operator)) {
    canvas->SetFont(control_->FontValue());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->SetBrushColor(control_->Color());
    for (int i = 0; i < last; ++i) {
      const TRect& r = values->Values(i)->ValueRect;
      viewInfo->DrawText(r.Right + 2, r.Top + 1, values->Separator);
    }
    // Drawn 4 pixels after the operator. The cells start 8 pixels plus the bracket's width after
    // it, so 4 pixels remain before the first cell.
    viewInfo->DrawText(ARow->OperatorRect.Right + 4, ARow->OperatorRect.Top, "(");
    if (last >= 0) {
      const TRect& r = values->Values(last)->ValueRect;
      viewInfo->DrawText(r.Right + 3, r.Top + 1, ")");
    }
    control_->GetPainterClass()->PaintButton(canvas, values->AddButtonRect, clDefault, clDefault,
                                             true, values->AddButtonState, "+");
  }
}

// Draws this row's share of the tree lines: the branch to its button and the vertical lines of
// outer groups that pass through it. Rows painted one below the other join these pieces up.
void TkxFilterControlPainter::DrawLevelLines(TkxCustomRowViewInfo* ARow) {
  TkxCanvas* canvas = control_->ViewInfo()->Canvas();
  // A dotted line: the halftone pattern in the shadow colour over the background.
  WORD bits[8];
  // Neighbouring rows are shifted by one pixel, so a line one pixel thick comes out dotted both
  // across and down. CreateBitmap expects rows padded to 16 bits, hence WORD.
  for (int y = 0; y < 8; ++y) bits[y] = static_cast<WORD>(y % 2 ? 0xAA : 0x55);
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, bits);
  HBRUSH brush = CreatePatternBrush(pattern);
  HDC dc = canvas->Handle();
  // A monochrome pattern brush paints its 1 bits in the background colour and its 0 bits in the
  // text colour, so these two calls colour the dots and the gaps.
  const COLORREF oldBk = SetBkColor(dc, ColorToRGB(cl3DDkShadow));
  const COLORREF oldText = SetTextColor(dc, ColorToRGB(control_->Color()));
  auto line = [&](int ALeft, int ATop, int AWidth, int AHeight) {
    RECT r{ALeft, ATop, ALeft + AWidth, ATop + AHeight};
    FillRect(dc, &r, brush);
  };
  // Half of this row's button, not the parent's. The root's button has a width of its own, and
  // this keeps the line at the same distance from the left edge under the root as under other
  // groups.
  const int half = ARow->ButtonRect.Width() / 2;
  const int x = ARow->Parent->ButtonRect.Left + half;
  const int top = ARow->RowRect.Top;
  const int h = ARow->RowRect.Height();
  const int m = h / 2;
  line(x, top, 1, m);
  // The line goes on to the next sibling; a last child ends at the middle. The extra pixel makes
  // up for the halving of odd heights: for 31, 15 + 16 reaches the bottom.
  if (!ARow->IsLastChild()) line(x, top + m, 1, m + 1);
  line(x, top + m, ARow->ButtonRect.Left - 3 - x, 1);
  // An outer group with siblings still to come needs its line carried through this row at full
  // height. The walk ends at the root, which has no parent to hang from.
  for (TkxGroupViewInfo* ancestor = ARow->Parent; ancestor && ancestor->Parent;
       ancestor = ancestor->Parent)
    if (!ancestor->IsLastChild()) line(ancestor->Parent->ButtonRect.Left + half, top, 1, h);
  // The device context belongs to the shared bitmap canvas, so its colours are restored. The brush
  // was passed to FillRect and never selected, so it can be deleted right away.
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
  DeleteObject(brush);
  DeleteObject(pattern);
}

KL_CLASS_IMPL(TkxFilterControlViewInfo)
KL_CLASS_IMPL(TkxFilterControlPainter)

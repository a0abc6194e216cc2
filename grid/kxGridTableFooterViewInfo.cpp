#include "kxGridTableFooterViewInfo.h"

#include "kxDataController.h"

// ---------------------------------------------------------------------------
// Footer

int TkxGridFooterViewInfo::CalculateHeight() {
  return Specific()->GetHeight() + (HasSeparator() ? GetSeparatorWidth() : 0);
}

bool TkxGridFooterViewInfo::GetVisible() { return TableView()->GetOptionsView()->Footer(); }

void TkxGridFooterViewInfo::CalculatePartBounds(TRect& R) {
  TkxGridHeaderViewInfo::CalculatePartBounds(R);
  if (TkxGridHeaderViewInfo* header = TableViewInfo()->Header()) {
    TRect headerBounds;
    header->CalculatePartBounds(headerBounds);
    R.Left = headerBounds.Left;
    R.Right = headerBounds.Right;
  }
}

bool TkxGridFooterViewInfo::GetIsAutoWidth() {
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  return header ? header->GetIsAutoWidth() : false;
}

bool TkxGridFooterViewInfo::GetIsScrollable() {
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  return header ? header->GetIsScrollable() : true;
}

// ---------------------------------------------------------------------------
// Filter bar

int TkxGridFilterViewInfo::CalculateHeight() {
  TkxViewParams params;
  GetViewParams(params);
  // The text area (text + 4) and 3 above and below it.
  return GridViewInfo()->GetFontHeight(params.Font) + 4 + 6;
}

int TkxGridFilterViewInfo::CalculateWidth() { return GridViewInfo()->GetClientWidth(); }

void TkxGridFilterViewInfo::GetViewParams(TkxViewParams& AParams) {
  if (TkxCustomGridViewStyles* styles = TableView()->Styles())
    styles->ResolveViewParams(TkxGridTableViewStyles::FilterBox, nullptr, nullptr, AParams);
}

bool TkxGridFilterViewInfo::GetVisible() {
  switch (TableView()->Filtering()->Visible()) {
    case fvAlways:
      return true;
    case fvNonEmpty: {
      TkxCustomDataController* dc = TableView()->DataController();
      return dc && dc->Filter() && !dc->Filter()->IsEmpty();
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Indicator

int TkxGridIndicatorViewInfo::CalculateHeight() {
  return tableViewInfo_->HeaderHeight() + tableViewInfo_->GetClientHeight() +
         tableViewInfo_->FooterHeight();
}

int TkxGridIndicatorViewInfo::CalculateWidth() {
  return GetVisible() ? tableViewInfo_->TableView()->GetOptionsView()->IndicatorWidth() : 0;
}

void TkxGridIndicatorViewInfo::GetViewParams(TkxViewParams& AParams) {
  AParams.Color = tableViewInfo_->GetBackgroundColor();
}

bool TkxGridIndicatorViewInfo::GetVisible() {
  return tableViewInfo_->TableView()->GetOptionsView()->Indicator();
}

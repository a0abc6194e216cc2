#include "kxGridTableHeaderViewInfo.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Column container

int TkxGridColumnContainerViewInfo::CalculateItemHeight() {
  TkxViewParams params;
  GetViewParams(params);
  return GetCellHeight(GridViewInfo()->GetFontHeight(params.Font), 0);
}

int TkxGridColumnContainerViewInfo::GetColumnMinWidth(TkxGridColumn* AColumn) {
  return GetColumnIndent(AColumn) + AColumn->MinWidth();
}

int TkxGridColumnContainerViewInfo::GetColumnWidth(TkxGridColumn* AColumn) {
  return GetColumnIndent(AColumn) + AColumn->Width();
}

int TkxGridColumnContainerViewInfo::GetColumnIndent(TkxGridColumn* AColumn) {
  return AColumn->IsMostLeft() ? TableViewInfo()->GetLevelsIndent() : 0;
}

int TkxGridColumnContainerViewInfo::ItemHeight() {
  if (itemHeight_ == -1) itemHeight_ = CalculateItemHeight();
  return itemHeight_;
}

// ---------------------------------------------------------------------------
// Header

int TkxGridHeaderViewInfoSpecific::GetItemHeight() { return container_->ItemHeight(); }

void TkxGridHeaderViewInfo::AfterConstruction() {
  TkxGridColumnContainerViewInfo::AfterConstruction();
  specific_ = Create<TkxGridHeaderViewInfoSpecific>(this);
}

void TkxGridHeaderViewInfo::BeforeDestruction() {
  FreeAndNil(specific_);
  TkxGridColumnContainerViewInfo::BeforeDestruction();
}

bool TkxGridHeaderViewInfo::IsAutoWidth() {
  return TableView()->GetOptionsView()->ColumnAutoWidth();
}

bool TkxGridHeaderViewInfo::HasFixedHeight() {
  return TableView()->GetOptionsView()->HeaderHeight() != 0;
}

int TkxGridHeaderViewInfo::CalculateHeight() { return specific_->GetHeight(); }

int TkxGridHeaderViewInfo::CalculateWidth() { return TableViewInfo()->ColumnsWidth(); }

bool TkxGridHeaderViewInfo::GetVisible() { return TableView()->GetOptionsView()->Header(); }

int TkxGridHeaderViewInfo::GetWidth() {
  int width = 0;
  for (int i = 0; i < GetColumnCount(); ++i) width += GetColumnWidth(GetColumn(i));
  return width;
}

void TkxGridHeaderViewInfo::CalculateInvisible() {
  if (!CalculatesWhenInvisible()) {
    TkxGridColumnContainerViewInfo::CalculateInvisible();
    return;
  }
  CalculateVisible();
  CalculatedHeight = 0;
  Bounds = TRect();
}

void TkxGridHeaderViewInfo::CalculateVisible() {
  CalculateColumnWidths();
  TkxGridColumnContainerViewInfo::CalculateVisible();
}

int TkxGridHeaderViewInfo::CalculateItemHeight() {
  if (HasFixedHeight()) return TableView()->GetOptionsView()->HeaderHeight();
  return TkxGridColumnContainerViewInfo::CalculateItemHeight();
}

TkxGridColumn* TkxGridHeaderViewInfo::GetColumn(int AIndex) {
  return TableView()->GetVisibleColumn(AIndex);
}

int TkxGridHeaderViewInfo::GetColumnCount() { return TableView()->GetVisibleColumnCount(); }

// ---------------------------------------------------------------------------
// Group-by box

int TkxGridGroupByBoxViewInfo::CalculateHeight() {
  int n = GetColumnCount();
  if (n == 0) {
    TkxViewParams params;
    GetViewParams(params);
    return GridViewInfo()->GetFontHeight(params.Font) + 4 + 2 + 16;
  }
  int ih = ItemHeight();
  return ih / 2 * (n + 1) + (ih & 1) + 16;
}

int TkxGridGroupByBoxViewInfo::CalculateWidth() { return GridViewInfo()->GetClientWidth(); }

bool TkxGridGroupByBoxViewInfo::GetVisible() { return TableView()->GetOptionsView()->GroupByBox(); }

TkxGridColumn* TkxGridGroupByBoxViewInfo::GetColumn(int AIndex) {
  return TableView()->GetGroupedColumn(AIndex);
}

int TkxGridGroupByBoxViewInfo::GetColumnCount() { return TableView()->GetGroupedColumnCount(); }

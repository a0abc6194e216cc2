#include "kxGridTableRowViewInfo.h"

#include <algorithm>

#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTablePainters.h"

namespace {

bool RowHasHorzLines(TkxGridLines ALines) { return ALines == glBoth || ALines == glHorizontal; }

TkxGridTableViewInfoCacheItem* RowCacheItemOf(TkxCustomGridRecord* ARecord) {
  if (!ARecord || ARecord->Index() < 0) return nullptr;
  auto* cache = dynamic_cast<TkxCustomGridViewInfoCache*>(ARecord->GridView()->ViewInfoCache());
  if (!cache || ARecord->Index() >= cache->Count()) return nullptr;
  return dynamic_cast<TkxGridTableViewInfoCacheItem*>(cache->GetItem(ARecord->Index()));
}

void RowFillColor(TkxCanvas* ACanvas, const TRect& R, TColor AColor) {
  if (R.IsEmpty()) return;
  ACanvas->SetBrushColor(AColor);
  ACanvas->FillRect(R);
}

}  // namespace

// ---------------------------------------------------------------------------
// Row base

TkxCustomGridRowViewInfo::TkxCustomGridRowViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo,
                                                   TkxCustomGridRecord* ARecord)
    : TkxCustomGridRecordViewInfo(ARecordsViewInfo, ARecord) {}

void TkxCustomGridRowViewInfo::AfterConstruction() {
  TkxCustomGridRecordViewInfo::AfterConstruction();
  RecreateFooters();
}

void TkxCustomGridRowViewInfo::BeforeDestruction() {
  FreeFooters();
  TkxCustomGridRecordViewInfo::BeforeDestruction();
}

TkxGridLines TkxCustomGridRowViewInfo::GetGridLines() {
  return GridTableView()->GetOptionsView()->GridLines();
}

int TkxCustomGridRowViewInfo::Level() { return GridRecord() ? GridRecord()->Level() : 0; }

int TkxCustomGridRowViewInfo::GetLevelIndent() { return Level() * TableViewInfo()->IndentWidth(); }

bool TkxCustomGridRowViewInfo::EndsGroupAt(int ADepth) {
  TkxCustomGridRecord* record = GridRecord();
  if (!record || record->IsNewItemRecord()) return false;
  TkxCustomGridTableViewData* data = record->ViewData();
  int next = record->Index() + 1;
  if (!data || next >= data->RecordCount()) return true;
  return data->Records(next)->Level() < Level() - ADepth;
}

int TkxCustomGridRowViewInfo::GetBottomPartHeight() {
  return FootersHeight() + GetSeparatorHeight() +
         (HasLastHorzGridLine() ? TableViewInfo()->GetGridLineWidth() : 0);
}

int TkxCustomGridRowViewInfo::GetDataLeft() { return Bounds.Left + GetLevelIndent(); }

int TkxCustomGridRowViewInfo::GetDataHeight() { return GetHeight() - GetBottomPartHeight(); }

void TkxCustomGridRowViewInfo::GetBottomLineBounds(TRect& R) {
  R = Bounds;
  R.Top = R.Bottom - TableViewInfo()->GetGridLineWidth();
}

void TkxCustomGridRowViewInfo::GetSeparatorBounds(TRect& R) {
  R.Left = GetDataLeft();
  R.Right = R.Left + GetContentWidth();
  const int indent = TableViewInfo()->IndentWidth();
  for (int i = 0; i < Level() && EndsGroupAt(i); ++i) R.Left -= indent;
  R.Bottom = Bounds.Bottom;
  R.Top = R.Bottom - GetSeparatorHeight();
}

TColor TkxCustomGridRowViewInfo::GetSeparatorColor() {
  return GridTableView()->GetOptionsView()->GetRowSeparatorColor();
}

bool TkxCustomGridRowViewInfo::HasFooter(int ALevel) {
  TkxGridGroupFootersMode mode = GridTableView()->GetOptionsView()->GroupFooters();
  if (mode == gfInvisible) return false;
  if (mode == gfAlwaysVisible) --ALevel;
  return ALevel >= 0 && ALevel < Level() && EndsGroupAt(ALevel);
}

bool TkxCustomGridRowViewInfo::HasLastHorzGridLine() {
  TkxCustomGridRecord* record = GridRecord();
  if (!record || record->IsNewItemRecord() || !RowsViewInfo()->NeedsLastHorzGridLine(this))
    return false;
  TkxCustomGridTableViewData* data = record->ViewData();
  return data && record->Index() == data->RecordCount() - 1;
}

void TkxCustomGridRowViewInfo::GetBounds(TRect& R) {
  R = Bounds;
  R.Left = GetDataLeft();
  R.Bottom = R.Top + GetDataHeight();
}

bool TkxCustomGridRowViewInfo::GetVisible() {
  TkxCustomGridRecord* record = GridRecord();
  if (!record) return false;
  if (record->IsNewItemRecord()) return true;
  int index = RowsViewInfo()->GetVisibleIndex(record->Index());
  return index >= 0 && index < RowsViewInfo()->PartVisibleCount;
}

void TkxCustomGridRowViewInfo::GetFocusRectBounds(TRect& R) {
  R = Bounds;
  R.Left = GetCellsAreaLeft();
  TkxGridLines lines = GetGridLines();
  if (lines != glNone) R.Right -= 1;
  R.Bottom = R.Top + GetDataHeight();
  if (RowHasHorzLines(lines)) R.Bottom -= 1;
}

void TkxCustomGridRowViewInfo::GetLevelIndentBounds(int ALevel, TRect& R) {
  R = Bounds;
  if (ALevel == -1) {
    R.Right = GetDataLeft();
    return;
  }
  const int indent = TableViewInfo()->IndentWidth();
  R.Left = Bounds.Left + ALevel * indent;
  R.Right = R.Left + indent;
  if (TkxGridRowFooterViewInfo* footer = FooterForLevel(ALevel)) R.Bottom = footer->Bounds.Top;
}

void TkxCustomGridRowViewInfo::GetLevelIndentInnerBounds(int ALevel, TRect& R) {
  GetLevelIndentBounds(ALevel, R);
  const bool lines = RowHasHorzLines(GetGridLines());
  const bool closes = EndsGroupAt(Level() - ALevel - 1);
  if (lines) R.Right -= TableViewInfo()->GetGridLineWidth();
  if (lines && closes) R.Bottom -= TableViewInfo()->GetGridLineWidth();
  if (closes && !FooterForLevel(ALevel)) R.Bottom -= GetSeparatorHeight();
}

void TkxCustomGridRowViewInfo::GetLevelIndentVertLineBounds(int ALevel, TRect& R) {
  TRect strip, inner;
  GetLevelIndentBounds(ALevel, strip);
  GetLevelIndentInnerBounds(ALevel, inner);
  R = TRect(inner.Right, strip.Top, strip.Right, inner.Bottom);
}

void TkxCustomGridRowViewInfo::GetLevelIndentHorzLineBounds(int ALevel, TRect& R) {
  TRect strip, inner;
  GetLevelIndentBounds(ALevel, strip);
  GetLevelIndentInnerBounds(ALevel, inner);
  R = TRect(strip.Left, inner.Bottom, strip.Right, std::min(inner.Bottom + 1, strip.Bottom));
}

// A footer's Level counts outwards from the row's innermost group; in the
// always-visible mode level 0 is a collapsed group row's own footer.
TkxGridRowFooterViewInfo* TkxCustomGridRowViewInfo::FooterForLevel(int ALevel) const {
  auto* self = const_cast<TkxCustomGridRowViewInfo*>(this);
  int depth = self->Level() - ALevel - 1;
  if (self->GridTableView()->GetOptionsView()->GroupFooters() == gfAlwaysVisible) ++depth;
  for (TkxGridRowFooterViewInfo* footer : footers_)
    if (footer->Level == depth) return footer;
  return nullptr;
}

int TkxCustomGridRowViewInfo::FootersHeight() {
  int height = 0;
  for (TkxGridRowFooterViewInfo* footer : footers_) height += footer->CalculateHeight();
  return height;
}

void TkxCustomGridRowViewInfo::FreeFooters() {
  for (TkxGridRowFooterViewInfo* footer : footers_) footer->Free();
  footers_.clear();
}

void TkxCustomGridRowViewInfo::RecreateFooters() {
  FreeFooters();
  // Innermost first: they stack downwards in that order.
  for (int level = 0; level <= Level(); ++level)
    if (HasFooter(level))
      footers_.push_back(Create<TkxGridRowFooterViewInfo>(TableViewInfo(), this, level));
}

TkxCustomGridHitTest* TkxCustomGridRowViewInfo::GetHitTest(const TPoint& P) {
  for (TkxGridRowFooterViewInfo* footer : footers_) {
    if (!footer->Bounds.Contains(P)) continue;
    if (TkxCustomGridHitTest* test = footer->GetHitTest(P)) return test;
    // A footer without a cell under the point is still the footer.
    TkxCustomGridHitTest* test = TkxCustomGridHitTest::Instance(footer->GetHitTestClass(), P);
    footer->InitHitTest(test);
    return test;
  }
  TkxCustomGridHitTest* test = TkxCustomGridRecordViewInfo::GetHitTest(P);
  if (test && P.X >= Bounds.Left && P.X < GetDataLeft() && Bounds.Contains(P) &&
      !dynamic_cast<TkxGridExpandButtonHitTest*>(test)) {
    auto* indent = TkxCustomGridHitTest::Instance<TkxGridRowLevelIndentHitTest>(P);
    InitHitTest(indent);
    indent->GridView = TableView();
    indent->SetHitRecord(GridRecord());
    return indent;
  }
  return test;
}

bool TkxCustomGridRowViewInfo::MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                         TShiftState AShift) {
  TkxCustomGridView* view = TableView();
  view->AddListener(&view);
  bool handled = TkxCustomGridRecordViewInfo::MouseDown(AHitTest, AButton, AShift);
  if (!view) return handled;
  view->RemoveListener(&view);
  auto* row = dynamic_cast<TkxCustomGridRow*>(GridRecord());
  if (AShift.Contains(ssDouble) && row && row->ExpandsOnDblClick())
    row->SetExpanded(!row->Expanded());
  return handled;
}

void TkxCustomGridRowViewInfo::Offset(int DX, int DY) {
  TkxCustomGridRecordViewInfo::Offset(DX, DY);
  for (TkxGridRowFooterViewInfo* footer : footers_) footer->Offset(DX, DY);
}

void TkxCustomGridRowViewInfo::ResetCalculated() {
  TkxCustomGridRecordViewInfo::ResetCalculated();
  for (TkxGridRowFooterViewInfo* footer : footers_) footer->ResetCalculated();
}

void TkxCustomGridRowViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  RecreateFooters();
  TkxCustomGridRecordViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  int top = Bounds.Bottom - GetBottomPartHeight();
  for (TkxGridRowFooterViewInfo* footer : footers_) {
    int height = footer->CalculateHeight();
    footer->Calculate(GetDataLeft(), top, GetContentWidth(), height);
    top += height;
  }
}

TkxCustomGridCellPainterClass TkxCustomGridRowViewInfo::GetPainterClass() {
  return &TkxCustomGridRowPainter::StaticClass();
}

// ---------------------------------------------------------------------------
// Cells

TColor TkxGridCellViewInfo::GetBorderColor(TkxBorder ASide) {
  (void)ASide;
  return GetRowViewInfo()->TableViewInfo()->GetGridLineColor();
}

int TkxGridCellViewInfo::GetBorderWidth(TkxBorder ASide) {
  (void)ASide;
  return GetRowViewInfo()->TableViewInfo()->GetGridLineWidth();
}

void TkxGridCellViewInfo::GetViewParams(TkxViewParams& AParams) {
  if (TkxCustomGridTableViewStyles* styles = TableView()->GetStyles())
    styles->GetCellParams(GetGridRecord(), nullptr, this, true, AParams);
}

TkxGridDataCellViewInfo::TkxGridDataCellViewInfo(TkxGridDataRowViewInfo* ARow,
                                                 TkxGridColumn* AColumn)
    : TkxGridTableDataCellViewInfo(ARow, AColumn) {}

TkxGridDataRowViewInfo* TkxGridDataCellViewInfo::RowViewInfo() const {
  return static_cast<TkxGridDataRowViewInfo*>(RecordViewInfo());
}

int TkxGridDataCellViewInfo::CalculateWidth() {
  int index = Column() ? Column()->VisibleIndex() : -1;
  return index < 0 ? 0 : RowViewInfo()->GetCellWidth(index);
}

TColor TkxGridDataCellViewInfo::GetBorderColor(TkxBorder ASide) {
  (void)ASide;
  return RowViewInfo()->TableViewInfo()->GetGridLineColor();
}

int TkxGridDataCellViewInfo::GetBorderWidth(TkxBorder ASide) {
  (void)ASide;
  return RowViewInfo()->TableViewInfo()->GetGridLineWidth();
}

TkxBorders TkxGridDataCellViewInfo::GetBorders() {
  TkxGridDataRowCellsAreaViewInfo* area = RowViewInfo()->CellsAreaViewInfo();
  bool bottom = Column()->IsMostBottom() && (!area || area->IsBottom());
  return RowViewInfo()->GetCellBorders(Column()->IsMostRight(), bottom);
}

bool TkxGridDataCellViewInfo::GetMultiLine() { return RowViewInfo()->GetAutoHeight(); }

TkxCustomGridCellPainterClass TkxGridDataCellViewInfo::GetPainterClass() {
  return &TkxGridDataCellPainter::StaticClass();
}

void TkxGridDataCellViewInfo::ResetCalculated() {
  TkxGridTableDataCellViewInfo::ResetCalculated();
  RowViewInfo()->CellCalculationReset();
}

TkxGridDataRowCellsAreaViewInfo::TkxGridDataRowCellsAreaViewInfo(TkxGridDataRowViewInfo* ARow)
    : TkxGridCellViewInfo(ARow) {}

bool TkxGridDataRowCellsAreaViewInfo::CalculateVisible() {
  TkxGridHeaderViewInfo* header = GetRowViewInfo()->TableViewInfo()->Header();
  return !header || header->GetColumnCount() == 0;
}

bool TkxGridDataRowCellsAreaViewInfo::IsBottom() {
  auto* row = static_cast<TkxGridDataRowViewInfo*>(GetRowViewInfo());
  return !(row->HasPreview() && row->GridTableView()->Preview()->Place() != ppTop &&
           row->PreviewHeight() != 0);
}

TkxBorders TkxGridDataRowCellsAreaViewInfo::GetBorders() {
  return GetRowViewInfo()->TableViewInfo()->GetCellBorders(true, IsBottom());
}

int TkxGridPreviewCellViewInfo::CalculateHeight() {
  TkxGridPreview* preview = RowViewInfo()->GridTableView()->Preview();
  int height;
  if (GetTextAutoHeight()) {
    // The editor measures the text in the cell's font at the band's width.
    CheckCalculateParams();
    InitStyle();
    Bounds.Right = Bounds.Left + CalculateWidth();
    height = TkxGridTableDataCellViewInfo::CalculateHeight();
  } else {
    TkxViewParams params;
    GetViewParams(params);
    height = GridViewInfo()->GetFontHeight(params.Font) * preview->MaxLineCount() + 4;
  }
  return height != 0 ? RowViewInfo()->RowsViewInfo()->AdjustRecordHeight(height) : 0;
}

int TkxGridPreviewCellViewInfo::CalculateWidth() { return RowViewInfo()->GetCellsAreaWidth(); }

TBitmap* TkxGridPreviewCellViewInfo::GetBackgroundBitmap() {
  TkxGridTableBackgroundBitmaps* bitmaps = RowViewInfo()->GridTableView()->GetBackgroundBitmaps();
  return bitmaps ? bitmaps->GetBitmap(TkxGridTableBackgroundBitmaps::Preview) : nullptr;
}

TkxBorders TkxGridPreviewCellViewInfo::GetBorders() {
  TkxGridDataRowViewInfo* row = RowViewInfo();
  bool bottom = !(row->GridTableView()->Preview()->Place() == ppTop && row->CellCount() > 0);
  return row->TableViewInfo()->GetCellBorders(true, bottom);
}

int TkxGridPreviewCellViewInfo::GetHeight() {
  TkxGridTableViewInfoCacheItem* item = RowCacheItemOf(GetGridRecord());
  if (item && item->IsPreviewHeightAssigned()) return item->PreviewHeight();
  int height = CalculateHeight();
  if (item) item->SetPreviewHeight(height);
  return height;
}

void TkxGridPreviewCellViewInfo::GetEditContentOffsets(TRect& AOffsets) {
  TkxGridPreview* preview = RowViewInfo()->GridTableView()->Preview();
  TkxGridTableDataCellViewInfo::GetEditContentOffsets(AOffsets);
  AOffsets.Left = preview->LeftIndent();
  AOffsets.Right = preview->RightIndent();
}

int TkxGridPreviewCellViewInfo::GetMaxLineCount() {
  return RowViewInfo()->GridTableView()->Preview()->MaxLineCount();
}

void TkxGridPreviewCellViewInfo::GetViewParams(TkxViewParams& AParams) {
  RowViewInfo()->GridTableView()->GetStyles()->GetPreviewParams(GetGridRecord(), Item(), AParams);
}

bool TkxGridPreviewCellViewInfo::GetTextAutoHeight() {
  return RowViewInfo()->GridTableView()->Preview()->AutoHeight();
}

// ---------------------------------------------------------------------------
// Data row

TkxGridDataRowViewInfo::TkxGridDataRowViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo,
                                               TkxCustomGridRecord* ARecord)
    : TkxCustomGridRowViewInfo(ARecordsViewInfo, ARecord) {
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  cells_.assign(header ? header->GetColumnCount() : 0, nullptr);
  cellsArea_ = Create<TkxGridDataRowCellsAreaViewInfo>(this);
  cellsArea_->Visible = cellsArea_->CalculateVisible();
  TkxGridPreview* preview = GridTableView()->Preview();
  if (preview->Active()) preview_ = Create<TkxGridPreviewCellViewInfo>(this, preview->Column());
}

void TkxGridDataRowViewInfo::BeforeDestruction() {
  for (int i = 0; i < CellCount(); ++i) FreeCell(i);
  FreeAndNil(preview_);
  FreeAndNil(cellsArea_);
  TkxCustomGridRowViewInfo::BeforeDestruction();
}

TkxGridColumnHeaderViewInfo* TkxGridDataRowViewInfo::HeaderCell(int AIndex) {
  TkxGridHeaderViewInfo* header = TableViewInfo()->Header();
  if (!header || AIndex < 0 || AIndex >= header->GetColumnCount()) return nullptr;
  return header->Items(AIndex);
}

TkxGridDataCellViewInfo* TkxGridDataRowViewInfo::Cells(int AIndex) {
  if (AIndex < 0 || AIndex >= CellCount()) return nullptr;
  if (!cells_[AIndex]) {
    TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
    if (!header) return nullptr;
    cells_[AIndex] = Create<TkxGridDataCellViewInfo>(this, header->Column());
  }
  return cells_[AIndex];
}

TkxGridDataCellViewInfo* TkxGridDataRowViewInfo::CellOrNil(int AIndex) const {
  return AIndex >= 0 && AIndex < CellCount() ? cells_[AIndex] : nullptr;
}

int TkxGridDataRowViewInfo::LiveCellCount() const {
  return static_cast<int>(std::count_if(cells_.begin(), cells_.end(),
                                        [](TkxGridDataCellViewInfo* c) { return c != nullptr; }));
}

void TkxGridDataRowViewInfo::FreeCell(int AIndex) {
  if (AIndex < 0 || AIndex >= CellCount() || !cells_[AIndex]) return;
  TkxGridDataCellViewInfo* cell = cells_[AIndex];
  cells_[AIndex] = nullptr;
  cell->Free();
}

void TkxGridDataRowViewInfo::CalculateCell(int AIndex) {
  if (TkxGridDataCellViewInfo* cell = Cells(AIndex))
    cell->Calculate(GetCellLeft(AIndex), GetCellTop(AIndex), -1, GetCellHeightAt(AIndex));
}

int TkxGridDataRowViewInfo::GetCellHeightAt(int AIndex) {
  return TableViewInfo()->GetCellHeight(AIndex, CellHeight);
}

int TkxGridDataRowViewInfo::CalculateCellHeight() {
  if (GetAutoHeight()) return GetDataHeight() - PreviewHeight();
  return RowsViewInfo()->CalculatedDataRowHeight;
}

int TkxGridDataRowViewInfo::GetCellLeft(int AIndex) {
  TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
  return header ? header->GetDataLeft() : GetCellsAreaLeft();
}

int TkxGridDataRowViewInfo::GetCellTop(int AIndex) {
  return CellsAreaBounds.Top + TableViewInfo()->GetCellTopOffset(AIndex, CellHeight);
}

void TkxGridDataRowViewInfo::CalculateCellsAreaBounds(TRect& R) {
  R.Left = GetCellsAreaLeft();
  R.Right = R.Left + GetCellsAreaWidth();
  R.Top = Bounds.Top;
  R.Bottom = R.Top + GetDataHeight();
  if (HasPreview()) {
    if (GridTableView()->Preview()->Place() == ppTop)
      R.Top += PreviewHeight();
    else
      R.Bottom -= PreviewHeight();
  }
}

TClass TkxGridDataRowViewInfo::GetCellsAreaViewInfoClass() {
  if (TClass c = RowsViewInfo()->GetCellsAreaViewInfoClass()) return c;
  return &TkxGridDataRowCellsAreaViewInfo::StaticClass();
}

TClass TkxGridDataRowViewInfo::GetCellViewInfoClass(int AIndex) {
  (void)AIndex;
  return &TkxGridDataCellViewInfo::StaticClass();
}

int TkxGridDataRowViewInfo::GetCellWidth(int AIndex) {
  TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
  return header ? header->RealWidth : 0;
}

TClass TkxGridDataRowViewInfo::GetPreviewViewInfoClass() {
  return &TkxGridPreviewCellViewInfo::StaticClass();
}

bool TkxGridDataRowViewInfo::HasPreview() {
  return preview_ && GridTableView()->Preview()->Active();
}

bool TkxGridDataRowViewInfo::IsCellVisible(int AIndex) {
  TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
  return header && header->Visible;
}

TkxBorders TkxGridDataRowViewInfo::GetCellBorders(bool AIsRight, bool AIsBottom) {
  return TableViewInfo()->GetCellBorders(AIsRight, AIsBottom);
}

int TkxGridDataRowViewInfo::PreviewHeight() { return HasPreview() ? preview_->GetHeight() : 0; }

bool TkxGridDataRowViewInfo::GetAutoHeight() { return RowsViewInfo()->GetAutoDataRecordHeight(); }

int TkxGridDataRowViewInfo::CalculateHeight() {
  TkxGridRowsViewInfo* rows = RowsViewInfo();
  int height;
  if (GetAutoHeight()) {
    height = 0;
    // Only the cells of columns in view count: they alone are made.
    for (int i = 0; i < CellCount(); ++i) {
      if (!IsCellVisible(i)) {
        FreeCell(i);
        continue;
      }
      TkxGridDataCellViewInfo* cell = Cells(i);
      if (!cell) continue;
      // The text wraps at the cell's width.
      cell->Calculate(GetCellLeft(i), 0, -1, 0);
      height = std::max(height, cell->CalculateHeight());
    }
    height = std::max(rows->AdjustRecordHeight(height), rows->RowHeight);
  } else {
    height = rows->RowHeight;
  }
  return height + PreviewHeight() + TkxCustomGridRowViewInfo::CalculateHeight();
}

bool TkxGridDataRowViewInfo::CanSize() {
  return GridTableView()->GetOptionsCustomize()->DataRowSizing();
}

void TkxGridDataRowViewInfo::CheckHeight(int& AHeight) {
  int nonSized = GetNonSizedHeight();
  int sized = AHeight - nonSized;
  GridTableView()->GetOptionsView()->CheckDataRowHeight(sized);
  AHeight = std::max(sized, 0) + nonSized;
}

int TkxGridDataRowViewInfo::GetSizedHeight() {
  return TkxCustomGridRowViewInfo::GetSizedHeight() - PreviewHeight();
}

void TkxGridDataRowViewInfo::GetBackgroundBitmapBounds(TRect& R) {
  TkxCustomGridRowViewInfo::GetBackgroundBitmapBounds(R);
  if (HasPreview() && preview_->GetBackgroundBitmap()) {
    R.Top = CellsAreaBounds.Top;
    R.Bottom = CellsAreaBounds.Bottom;
  }
}

void TkxGridDataRowViewInfo::SetHeight(int AValue) {
  if (AValue == GetCurrentHeight()) return;
  GridTableView()->GetOptionsView()->SetDataRowHeight(AValue - GetNonSizedHeight());
}

void TkxGridDataRowViewInfo::Offset(int DX, int DY) {
  TkxCustomGridRowViewInfo::Offset(DX, DY);
  OffsetRect(CellsAreaBounds, DX, DY);
  if (preview_ && preview_->IsCalculated) preview_->Offset(DX, DY);
  if (cellsArea_->IsCalculated) cellsArea_->Offset(DX, DY);
  for (int i = 0; i < CellCount(); ++i) {
    TkxGridDataCellViewInfo* cell = CellOrNil(i);
    if (DX == 0) {
      if (cell) cell->Offset(DX, DY);
    } else if (!IsCellVisible(i)) {
      FreeCell(i);
    } else if (cell && cell->IsCalculated) {
      cell->Offset(DX, DY);
    } else {
      CalculateCell(i);
    }
  }
}

void TkxGridDataRowViewInfo::ResetCalculated() {
  TkxCustomGridRowViewInfo::ResetCalculated();
  for (TkxGridDataCellViewInfo* cell : cells_)
    if (cell) cell->ResetCalculated();
  if (preview_) preview_->ResetCalculated();
}

void TkxGridDataRowViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  TkxCustomGridRowViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  CalculateCellsAreaBounds(CellsAreaBounds);
  if (HasPreview()) {
    int top = GridTableView()->Preview()->Place() == ppTop ? Bounds.Top : CellsAreaBounds.Bottom;
    preview_->Calculate(CellsAreaBounds.Left, top, -1, PreviewHeight());
  }
  CellHeight = CalculateCellHeight();
  for (int i = 0; i < CellCount(); ++i)
    if (IsCellVisible(i))
      CalculateCell(i);
    else
      FreeCell(i);
  if (cellsArea_->GetVisible()) cellsArea_->CalculateRect(CellsAreaBounds);
}

void TkxGridDataRowViewInfo::GetCellBoundsForItem(TkxCustomGridTableItem* AItem, TRect& R) {
  TkxGridTableDataCellViewInfo* cell = GetCellViewInfoByItem(AItem);
  R = cell ? cell->Bounds : TRect();
}

TkxGridTableDataCellViewInfo* TkxGridDataRowViewInfo::GetCellViewInfoByItem(
    TkxCustomGridTableItem* AItem) {
  if (preview_ && AItem == GridTableView()->Preview()->Column()) return preview_;
  auto* column = dynamic_cast<TkxGridColumn*>(AItem);
  if (!column) return nullptr;
  int index = column->VisibleIndex();
  return IsCellVisible(index) ? Cells(index) : CellOrNil(index);
}

TkxCustomGridHitTest* TkxGridDataRowViewInfo::GetHitTest(const TPoint& P) {
  for (TkxGridDataCellViewInfo* cell : cells_)
    if (cell && cell->IsCalculated)
      if (TkxCustomGridHitTest* test = cell->GetHitTest(P)) return test;
  if (HasPreview() && preview_->IsCalculated)
    if (TkxCustomGridHitTest* test = preview_->GetHitTest(P)) return test;
  return TkxCustomGridRowViewInfo::GetHitTest(P);
}

TkxCustomGridCellPainterClass TkxGridDataRowViewInfo::GetPainterClass() {
  return &TkxGridDataRowPainter::StaticClass();
}

// ---------------------------------------------------------------------------
// New-item row

void TkxGridNewItemRowViewInfo::GetNewItemSeparatorBounds(TRect& R) {
  R = Bounds;
  R.Top = R.Bottom - GridTableView()->GetOptionsView()->NewItemRowSeparatorWidth();
}

bool TkxGridNewItemRowViewInfo::ShowInfoText() {
  return !GridTableView()->DrawRecordFocused(GridRecord());
}

bool TkxGridNewItemRowViewInfo::CalculateSelected() {
  return GridRecord() && GridRecord()->GetSelected();
}

int TkxGridNewItemRowViewInfo::GetBottomPartHeight() {
  return TkxGridDataRowViewInfo::GetBottomPartHeight() +
         GridTableView()->GetOptionsView()->NewItemRowSeparatorWidth();
}

int TkxGridNewItemRowViewInfo::GetCellLeft(int AIndex) {
  TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
  return header ? header->Bounds.Left : GetCellsAreaLeft();
}

int TkxGridNewItemRowViewInfo::GetCellWidth(int AIndex) {
  TkxGridColumnHeaderViewInfo* header = HeaderCell(AIndex);
  return header ? header->GetWidth() : 0;
}

int TkxGridNewItemRowViewInfo::CalculateHeight() {
  // Never the automatic height: the row has no record values to measure.
  return RowsViewInfo()->RowHeight + TkxCustomGridRowViewInfo::CalculateHeight();
}

int TkxGridNewItemRowViewInfo::GetHeight() {
  if (CachedHeight == 0) CachedHeight = CalculateHeight();
  return CachedHeight;
}

void TkxGridNewItemRowViewInfo::ResetCalculated() {
  TkxGridDataRowViewInfo::ResetCalculated();
  CachedHeight = 0;
}

void TkxGridNewItemRowViewInfo::GetText(AnsiString& AText) {
  AText = ShowInfoText() ? GridTableView()->GetOptionsView()->NewItemRowInfoText() : AnsiString();
}

void TkxGridNewItemRowViewInfo::GetTextAreaBounds(TRect& R) {
  GetBounds(R);
  TRect area;
  TableViewInfo()->GetHorzScrollAreaBounds(area);
  R.Left = area.Left;
  R.Right = std::min(R.Right, area.Right);
}

void TkxGridNewItemRowViewInfo::GetViewParams(TkxViewParams& AParams) {
  TkxGridTableViewStyles* styles = GridTableView()->GetStyles();
  styles->ResolveViewParams(TkxGridTableViewStyles::NewItemRowInfoText, GridRecord(), nullptr,
                            AParams);
}

TkxCustomGridCellPainterClass TkxGridNewItemRowViewInfo::GetPainterClass() {
  return &TkxGridNewItemRowPainter::StaticClass();
}

// ---------------------------------------------------------------------------
// Group row

TkxGridGroupCellViewInfo::TkxGridGroupCellViewInfo(TkxGridGroupRowViewInfo* ARow)
    : TkxGridCellViewInfo(ARow) {}

TkxGridGroupRowViewInfo* TkxGridGroupCellViewInfo::RowViewInfo() const {
  return static_cast<TkxGridGroupRowViewInfo*>(GetRowViewInfo());
}

int TkxGridGroupCellViewInfo::CalculateHeight() { return RowViewInfo()->GetDataHeight(); }

int TkxGridGroupCellViewInfo::CalculateWidth() {
  return RowViewInfo()->GetWidth() - RowViewInfo()->GetLevelIndent();
}

TBitmap* TkxGridGroupCellViewInfo::GetBackgroundBitmap() {
  return RowViewInfo()->RowsViewInfo()->GetGroupBackgroundBitmap();
}

TkxBorders TkxGridGroupCellViewInfo::GetBorders() {
  return RowViewInfo()->TableViewInfo()->GetCellBorders(true, true);
}

void TkxGridGroupCellViewInfo::GetText(AnsiString& AText) {
  if (auto* row = dynamic_cast<TkxGridGroupRow*>(GetGridRecord()))
    row->GetDisplayCaption(AText);
  else
    AText = AnsiString();
}

void TkxGridGroupCellViewInfo::GetTextAreaBounds(TRect& R) {
  TkxGridCellViewInfo::GetTextAreaBounds(R);
  R.Left += RowViewInfo()->TableViewInfo()->IndentWidth();
}

void TkxGridGroupCellViewInfo::GetViewParams(TkxViewParams& AParams) {
  RowViewInfo()->GridTableView()->GetStyles()->GetGroupParams(GetGridRecord(), 0, AParams);
}

TkxCustomGridCellPainterClass TkxGridGroupCellViewInfo::GetPainterClass() {
  return &TkxGridGroupCellPainter::StaticClass();
}

TkxGridGroupRowViewInfo::TkxGridGroupRowViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo,
                                                 TkxCustomGridRecord* ARecord)
    : TkxCustomGridRowViewInfo(ARecordsViewInfo, ARecord) {
  cell_ = Create<TkxGridGroupCellViewInfo>(this);
}

void TkxGridGroupRowViewInfo::BeforeDestruction() {
  FreeAndNil(cell_);
  TkxCustomGridRowViewInfo::BeforeDestruction();
}

void TkxGridGroupRowViewInfo::GetIndentSeparatorBounds(TRect& R) {
  if (!GridRecord() || !GridRecord()->Expanded() || GetSeparatorHeight() == 0) {
    R = TRect();
    return;
  }
  TkxCustomGridRowViewInfo::GetSeparatorBounds(R);
  R.Right = R.Left + TableViewInfo()->IndentWidth();
}

int TkxGridGroupRowViewInfo::CalculateHeight() {
  TkxGridRowsViewInfo* rows = RowsViewInfo();
  int height;
  if (GridTableView()->GetOptionsView()->CellAutoHeight() &&
      GridTableView()->GetOptionsView()->GroupRowHeight() == 0) {
    TkxViewParams params;
    cell_->GetViewParams(params);
    height = rows->CalculateGroupRowHeightForParams(params);
  } else {
    height = rows->GroupRowHeight;
  }
  return height + TkxCustomGridRowViewInfo::CalculateHeight();
}

bool TkxGridGroupRowViewInfo::CanSize() {
  return GridTableView()->GetOptionsCustomize()->GroupRowSizing();
}

void TkxGridGroupRowViewInfo::SetHeight(int AValue) {
  if (AValue == GetCurrentHeight()) return;
  GridTableView()->GetOptionsView()->SetGroupRowHeight(AValue - GetNonSizedHeight());
}

bool TkxGridGroupRowViewInfo::HasFooter(int ALevel) {
  if (TkxCustomGridRowViewInfo::HasFooter(ALevel)) return true;
  return ALevel == 0 && GridTableView()->GetOptionsView()->GroupFooters() == gfAlwaysVisible &&
         GridRecord() && !GridRecord()->Expanded();
}

void TkxGridGroupRowViewInfo::GetSeparatorBounds(TRect& R) {
  TkxCustomGridRowViewInfo::GetSeparatorBounds(R);
  if (GridRecord() && GridRecord()->Expanded()) R.Left += TableViewInfo()->IndentWidth();
}

void TkxGridGroupRowViewInfo::GetExpandButtonAreaBounds(TRect& R) {
  R = TRect(GetDataLeft(), Bounds.Top, GetDataLeft() + TableViewInfo()->IndentWidth(),
            Bounds.Top + GetDataHeight());
}

void TkxGridGroupRowViewInfo::CalculateExpandButtonBounds(TRect& R) {
  TRect area;
  GetExpandButtonAreaBounds(area);
  const int size = TableViewInfo()->ExpandButtonSize();
  R.Left = area.Left + TableViewInfo()->ExpandButtonOffset;
  R.Top = area.Top + (area.Height() - size) / 2;
  R.Right = R.Left + size;
  R.Bottom = R.Top + size;
}

void TkxGridGroupRowViewInfo::Offset(int DX, int DY) {
  TkxCustomGridRowViewInfo::Offset(DX, DY);
  cell_->Offset(DX, DY);
}

void TkxGridGroupRowViewInfo::ResetCalculated() {
  TkxCustomGridRowViewInfo::ResetCalculated();
  cell_->ResetCalculated();
}

void TkxGridGroupRowViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  TkxCustomGridRowViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  cell_->Calculate(GetDataLeft(), Bounds.Top);
}

TkxCustomGridHitTest* TkxGridGroupRowViewInfo::GetHitTest(const TPoint& P) {
  return TkxCustomGridRowViewInfo::GetHitTest(P);
}

TkxCustomGridCellPainterClass TkxGridGroupRowViewInfo::GetPainterClass() {
  return &TkxGridGroupRowPainter::StaticClass();
}

// ---------------------------------------------------------------------------
// Painters

void TkxCustomGridRowPainter::DrawBackground() {
  TRect R;
  RowViewInfo()->GetBounds(R);
  if (RowViewInfo()->HasBackgroundBitmap())
    DrawBackgroundBitmap(Canvas(), R);
  else
    RowFillColor(Canvas(), R, RowViewInfo()->Params.Color);
}

void TkxCustomGridRowPainter::DrawLevelIndent(int ALevel, const TRect& AInner, const TRect& AVert,
                                              const TRect& AHorz) {
  TkxGridTableViewInfo* info = RowViewInfo()->TableViewInfo();
  TkxViewParams params;
  RowViewInfo()->GridTableView()->GetStyles()->GetGroupParams(nullptr, ALevel, params);
  if (TBitmap* bitmap = RowViewInfo()->RowsViewInfo()->GetGroupBackgroundBitmap())
    Canvas()->FillRect(AInner, bitmap);
  else
    RowFillColor(Canvas(), AInner, params.Color);
  RowFillColor(Canvas(), AVert, info->GetGridLineColor());
  RowFillColor(Canvas(), AHorz, info->GetGridLineColor());
}

void TkxCustomGridRowPainter::DrawLevelIndents() {
  TkxCustomGridRowViewInfo* row = RowViewInfo();
  for (int level = 0; level < row->Level(); ++level) {
    TRect inner, vert, horz;
    row->GetLevelIndentInnerBounds(level, inner);
    row->GetLevelIndentVertLineBounds(level, vert);
    row->GetLevelIndentHorzLineBounds(level, horz);
    DrawLevelIndent(level, inner, vert, horz);
  }
}

void TkxCustomGridRowPainter::DrawSeparator() {
  if (!RowViewInfo()->HasSeparator() || RowViewInfo()->GetSeparatorHeight() == 0) return;
  TRect R;
  RowViewInfo()->GetSeparatorBounds(R);
  RowFillColor(Canvas(), R, RowViewInfo()->GetSeparatorColor());
}

void TkxCustomGridRowPainter::DrawLastHorzGridLine() {
  if (!RowViewInfo()->HasLastHorzGridLine()) return;
  TRect R;
  RowViewInfo()->GetBottomLineBounds(R);
  RowFillColor(Canvas(), R, RowViewInfo()->TableViewInfo()->GetGridLineColor());
}

void TkxCustomGridRowPainter::DrawFooters() {
  TkxCustomGridRowViewInfo* row = RowViewInfo();
  for (int i = 0; i < row->FooterCount(); ++i) row->Footer(i)->Paint(Canvas());
}

void TkxCustomGridRowPainter::DoPaint() {
  DrawFooters();
  DrawLevelIndents();
  DrawLastHorzGridLine();
  DrawSeparator();
  TkxCustomGridRecordPainter::DoPaint();
}

void TkxGridDataRowPainter::DrawBackground() {
  if (!DrawsCells()) TkxCustomGridRowPainter::DrawBackground();
}

void TkxGridDataRowPainter::Paint() {
  if (DrawsCells()) {
    TkxGridDataRowViewInfo* row = DataRowViewInfo();
    TkxRegion* clip = Canvas()->GetClipRegion();
    try {
      TkxGridRowsPainter::DrawDataRowCells(row, Canvas());
      if (row->HasPreview() && row->PreviewHeight() != 0) row->PreviewViewInfo()->Paint(Canvas());
    } catch (...) {
      Canvas()->SetClipRegion(clip, rcmReplace, true);
      throw;
    }
    Canvas()->SetClipRegion(clip, rcmReplace, true);
  }
  TkxCustomGridRowPainter::Paint();
}

bool TkxGridNewItemRowPainter::DrawsCells() {
  return !static_cast<TkxGridNewItemRowViewInfo*>(ViewInfo())->ShowInfoText();
}

void TkxGridNewItemRowPainter::DrawBackground() {
  auto* row = static_cast<TkxGridNewItemRowViewInfo*>(ViewInfo());
  if (row->ShowInfoText() && !row->HasBackgroundBitmap()) {
    TRect R;
    row->GetBounds(R);
    RowFillColor(Canvas(), R, row->Params.Color);
  } else {
    TkxGridDataRowPainter::DrawBackground();
  }
}

void TkxGridNewItemRowPainter::DrawNewItemRowSeparator() {
  auto* row = static_cast<TkxGridNewItemRowViewInfo*>(ViewInfo());
  TRect R;
  row->GetNewItemSeparatorBounds(R);
  RowFillColor(Canvas(), R, row->GridTableView()->GetOptionsView()->GetNewItemRowSeparatorColor());
}

void TkxGridNewItemRowPainter::Paint() {
  TkxGridDataRowPainter::Paint();
  DrawNewItemRowSeparator();
}

void TkxGridGroupCellPainter::DrawBorder(TkxBorder ASide) {
  TkxCustomGridCellPainter::DrawBorder(ASide);
  auto* cell = static_cast<TkxGridGroupCellViewInfo*>(ViewInfo());
  TkxGridGroupRowViewInfo* row = cell->RowViewInfo();
  if (ASide != bBottom || !row->GridRecord() || !row->GridRecord()->Expanded()) return;
  TRect border;
  cell->GetBorderBounds(bBottom, border);
  TRect R(cell->Bounds.Left, border.Top, border.Left, border.Bottom);
  if (R.IsEmpty()) return;
  if (TBitmap* bitmap = row->RowsViewInfo()->GetGroupBackgroundBitmap())
    Canvas()->FillRect(R, bitmap);
  else
    RowFillColor(Canvas(), R, cell->Params.Color);
}

void TkxGridGroupRowPainter::DrawSeparator() {
  auto* row = static_cast<TkxGridGroupRowViewInfo*>(ViewInfo());
  TRect R;
  row->GetIndentSeparatorBounds(R);
  if (!R.IsEmpty()) DrawLevelIndent(row->Level(), R, TRect(), TRect());
  TkxCustomGridRowPainter::DrawSeparator();
}

void TkxGridGroupRowPainter::Paint() {
  static_cast<TkxGridGroupRowViewInfo*>(ViewInfo())->CellViewInfo()->Paint(Canvas());
  TkxCustomGridRowPainter::Paint();
}

// ---------------------------------------------------------------------------
// The rows' view info classes

TClass TkxGridDataRow::GetViewInfoClass() { return &TkxGridDataRowViewInfo::StaticClass(); }

TClass TkxGridNewItemRow::GetViewInfoClass() { return &TkxGridNewItemRowViewInfo::StaticClass(); }

TClass TkxGridGroupRow::GetViewInfoClass() { return &TkxGridGroupRowViewInfo::StaticClass(); }

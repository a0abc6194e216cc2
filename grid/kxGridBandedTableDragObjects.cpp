#include "kxGridBandedTableDragObjects.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "kxGridSite.h"

namespace {

TkxGridBandedTableViewInfo* BandedInfoOf(TkxGridTableViewInfo* AInfo) {
  return dynamic_cast<TkxGridBandedTableViewInfo*>(AInfo);
}

}  // namespace

// ---------------------------------------------------------------------------
// Column height

TkxGridBandedTableController* TkxGridColumnVertSizingObject::BandedController() const {
  return dynamic_cast<TkxGridBandedTableController*>(GridTableController());
}

int TkxGridColumnVertSizingObject::LineHeight() const {
  TkxGridBandedTableViewInfo* info = BandedInfoOf(GridTableViewInfo());
  return info && info->BandedHeader() ? info->BandedHeader()->ItemHeight() : 0;
}

int TkxGridColumnVertSizingObject::GetCurrentSize() {
  const int size = TkxCustomGridColumnSizingObject::GetCurrentSize();
  const int h = LineHeight();
  if (h <= 0) return size;
  return std::max(1, MulDiv(size, 1, h)) * h;
}

void TkxGridColumnVertSizingObject::DragStarted() {
  TkxGridColumnHeaderViewInfo* cell = HeaderCell();
  SetOriginalSize(cell ? cell->Bounds.Height() : 0);
  if (TkxGridBandedTableController* c = BandedController())
    c->SetVertSizingColumn(dynamic_cast<TkxGridBandedColumn*>(Column()));
  TkxCustomGridColumnSizingObject::DragStarted();
}

void TkxGridColumnVertSizingObject::DragEnding(bool Accepted) {
  const int size = GetCurrentSize();
  const int h = LineHeight();
  TkxCustomGridColumnSizingObject::DragEnding(Accepted);
  if (TkxGridBandedTableController* c = BandedController()) c->SetVertSizingColumn(nullptr);
  auto* column = dynamic_cast<TkxGridBandedColumn*>(Column());
  TkxGridTableView* view = GridTableView();
  if (!Accepted || !column || !view || h <= 0) return;
  column->Position()->SetLineCount(size / h);
  view->DoColumnSizeChanged(column);
}

TkxDragAndDropObjectClass TkxGridColumnHeaderVertSizingEdgeHitTest::DragAndDropObjectClass() {
  return &TkxGridColumnVertSizingObject::StaticClass();
}

// ---------------------------------------------------------------------------
// Band width

TkxGridBandedTableController* TkxGridBandSizingObject::BandedController() const {
  return dynamic_cast<TkxGridBandedTableController*>(GridTableController());
}

void TkxGridBandSizingObject::Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) {
  TkxCustomGridSizingObject::Init(P, AHitTest);
  if (auto* test = dynamic_cast<TkxGridBandHitTest*>(AHitTest)) band_ = test->Band;
}

TkxGridBandViewInfo* TkxGridBandSizingObject::BandViewInfo() const {
  TkxGridBandedTableViewInfo* info = BandedInfoOf(GridTableViewInfo());
  return info && info->BandedHeader() && band_
             ? info->BandedHeader()->BandsViewInfo()->FindItem(band_)
             : nullptr;
}

int TkxGridBandSizingObject::GetCurrentSize() {
  int size = TkxCustomGridSizingObject::GetCurrentSize();
  if (TkxGridBandViewInfo* band = BandViewInfo()) band->CheckWidth(size);
  return size;
}

TRect TkxGridBandSizingObject::GetSizingItemBounds() {
  TkxGridBandViewInfo* band = BandViewInfo();
  return band ? band->Bounds : TRect();
}

void TkxGridBandSizingObject::DragStarted() {
  TkxGridBandViewInfo* band = BandViewInfo();
  SetOriginalSize(band ? band->ContentWidth() : 0);
  if (TkxGridBandedTableController* c = BandedController()) c->SetSizingBand(band_);
  TkxCustomGridSizingObject::DragStarted();
}

void TkxGridBandSizingObject::DragEnding(bool Accepted) {
  const int size = GetCurrentSize();
  TkxCustomGridSizingObject::DragEnding(Accepted);
  TkxGridBandedTableController* c = BandedController();
  TkxGridBandedTableView* view = band_ ? band_->GridView() : nullptr;
  if (Accepted && view && size != OriginalSize()) {
    band_->ForceWidth(size);
    // With automatic widths the room is shared while the band still counts
    // as being sized (the bands left of it keep their widths); every band
    // keeps what it got, so later layouts do not share the room anew.
    TkxGridBandedTableViewInfo* info = BandedInfoOf(GridTableViewInfo());
    if (view->GetOptionsView()->ColumnAutoWidth() && info && info->Site()) {
      info->MainCalculate(info->Site()->BoundsRect());
      std::vector<std::pair<TkxGridBand*, int>> widths;
      TkxGridBands* bands = view->Bands();
      for (int i = 0; i < bands->VisibleCount(); ++i)
        if (TkxGridBandViewInfo* band =
                info->BandedHeader()->BandsViewInfo()->FindItem(bands->VisibleItems(i)))
          widths.emplace_back(bands->VisibleItems(i), band->ContentWidth());
      view->BeginUpdate();
      for (auto& [band, width] : widths) band->SetWidth(width);
      view->EndUpdate();
    }
    view->DoBandSizeChanged(band_);
  }
  if (c) c->SetSizingBand(nullptr);
}

TkxDragAndDropObjectClass TkxGridBandHeaderSizingEdgeHitTest::DragAndDropObjectClass() {
  return &TkxGridBandSizingObject::StaticClass();
}

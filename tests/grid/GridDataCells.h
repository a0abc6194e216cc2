// Data cells for the test rows: kDataCellWidth wide columns from the row's
// left, one per visible item; items without own editor properties keep
// their column empty (tests that count an item's cells stay unaffected).
#pragma once

#include <vector>

#include "kxGridCustomTableView.h"
#include "kxGridCustomTableViewInfo.h"

constexpr int kDataCellWidth = 60;

class TGridDataCells {
 public:
  ~TGridDataCells() { Clear(); }
  void Clear() {
    for (TkxGridTableDataCellViewInfo* cell : cells_) cell->Free();
    cells_.clear();
  }
  void Build(TkxCustomGridRecordViewInfo* ARow) {
    Clear();
    TkxCustomGridTableView* view = ARow->TableView();
    int left = ARow->Bounds.Left;
    for (int i = 0; i < view->GetVisibleItemCount(); ++i) {
      TkxCustomGridTableItem* item = view->GetVisibleItem(i);
      if (item->Properties()) {
        auto* cell = Create<TkxGridTableDataCellViewInfo>(ARow, item);
        cell->Calculate(left, ARow->Bounds.Top, kDataCellWidth, ARow->Bounds.Height());
        cells_.push_back(cell);
      }
      left += kDataCellWidth;
    }
  }
  // With HitCells on, a point over a cell hits the cell (else the row).
  static inline bool HitCells = false;
  TkxCustomGridHitTest* HitTest(const TPoint& P) {
    if (HitCells)
      for (TkxGridTableDataCellViewInfo* cell : cells_)
        if (cell->Bounds.Contains(P)) return cell->GetHitTest(P);
    return nullptr;
  }
  void Offset(int DX, int DY) {
    for (TkxGridTableDataCellViewInfo* cell : cells_) cell->Offset(DX, DY);
  }

 private:
  std::vector<TkxGridTableDataCellViewInfo*> cells_;
};

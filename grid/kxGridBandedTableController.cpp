/*
 * Handles focus movement, band header pressing and sizing queries for a table whose columns sit in
 * rows inside bands. Horizontal navigation builds a traversal list step by step and picks the
 * first focusable column from it, while Up and Down first try the rows of the focused column's
 * band and only then change record. Navigation methods exchange visible item indexes, with -1
 * meaning nothing was found. The pressed band is shared state that the mouse, drag and cancel
 * handlers reset through one setter, which also repaints the header.
 */
#include "kxGridBandedTableController.h"

#include <algorithm>

#include "kxGridBandedTableViewInfo.h"
#include "kxGridViewGuard.h"

namespace {

// The first (last) visible band that has a visible row; nil when none has.
TkxGridBand* EdgeBandWithRows(TkxGridBands* ABands, bool AFirst) {
  const int count = ABands->VisibleCount();
  for (int i = 0; i < count; ++i) {
    TkxGridBand* band = ABands->VisibleItems(AFirst ? i : count - 1 - i);
    if (band->Rows()->VisibleCount() > 0) return band;
  }
  return nullptr;
}

// The helpers that take a column dereference its band and row and use its visible indexes without
// checking them, so callers test this first. An index of -1 means hidden.
bool IsPlacedVisibly(TkxGridBandedColumn* AColumn) {
  TkxGridBandedColumnPosition* p = AColumn->Position();
  return AColumn->Band() && AColumn->Band()->VisibleIndex() != -1 && p->Row() &&
         p->VisibleRowIndex() != -1 && p->VisibleColIndex() != -1;
}

// One step of the traversal from AItem (nil: from the start or the end).
TkxGridBandedColumn* TraversalStep(TkxGridBands* ABands, TkxGridBandedColumn* AItem,
                                   bool AForward) {
  TkxGridBand* band;
  TkxGridBandRow* row;
  int rowIndex, colIndex;
  TkxGridBandedColumn* current = AItem;
  if (AItem) {
    band = AItem->Band();
    row = AItem->Position()->Row();
    rowIndex = AItem->Position()->VisibleRowIndex();
    colIndex = AItem->Position()->VisibleColIndex();
  } else {
    // With no start item, the column index is placed one step outside the edge row, so the same
    // plus or minus one used below lands on its first or last column.
    band = EdgeBandWithRows(ABands, AForward);
    if (!band) return nullptr;
    rowIndex = AForward ? 0 : band->Rows()->VisibleCount() - 1;
    row = band->Rows()->VisibleItems(rowIndex);
    colIndex = AForward ? -1 : row->VisibleCount();
  }
  TkxGridBand* first = EdgeBandWithRows(ABands, true);
  TkxGridBand* last = EdgeBandWithRows(ABands, false);
  // Bands are visited at most twice round before the search gives up.
  const int maxSteps = 2 * ABands->VisibleCount() + 2;
  // A further pass is needed only when the row just found has no visible columns; its successor is
  // then sought from that row.
  for (int rowsLeft = maxSteps; rowsLeft > 0; --rowsLeft) {
    const bool inside =
        current ? !(AForward ? current->IsRight() : current->IsLeft()) : row->VisibleCount() > 0;
    if (inside) return row->VisibleItems(colIndex + (AForward ? 1 : -1));
    // Rows in different bands are matched by line offset rather than by index, since the same
    // index may lie at another height in the neighbouring band.
    const int line = rowIndex == -1 ? 0 : band->Rows()->VisibleItems(rowIndex)->LineOffset();
    const int startRow = rowIndex;
    bool wrapped = false, found = false;
    for (int steps = maxSteps; steps > 0 && !found; --steps) {
      const int v = band->VisibleIndex();
      // Passing the outermost band moves to the next row index, counted from the row where the
      // search began. With bands of 1 and 2 rows, going forward from the end of the second band's
      // row 0 gives index 1; the first band has no such row, so the search moves on and finds it
      // in the second band.
      if (AForward && v == ABands->VisibleCount() - 1) {
        band = first;
        rowIndex = startRow + 1;
        wrapped = true;
      } else if (!AForward && v == 0) {
        band = last;
        rowIndex = startRow - 1;
        wrapped = true;
      } else {
        band = ABands->VisibleItems(v + (AForward ? 1 : -1));
        // After a wrap the index stays fixed, so all bands are tried for the same new row.
        if (!wrapped) rowIndex = band->Rows()->RowIndexAtLine(line);
      }
      // A band without the wanted row is skipped. The traversal ends only when the index has run
      // past the view's row count going forward, or reached -1 going back.
      if (rowIndex >= 0 && rowIndex < band->Rows()->VisibleCount())
        found = true;
      else if (AForward ? band == first && rowIndex == ABands->VisibleRowCount()
                        : band == last && rowIndex == -1)
        return nullptr;
    }
    if (!found) return nullptr;
    current = nullptr;
    row = band->Rows()->VisibleItems(rowIndex);
    colIndex = AForward ? -1 : row->VisibleCount();
  }
  return nullptr;
}

}  // namespace

TkxGridBandedTableView* TkxGridBandedTableController::BandedView() const {
  return static_cast<TkxGridBandedTableView*>(GridView());
}

void TkxGridBandedTableController::InvalidateBandHeader(TkxGridBand* ABand) {
  auto* info = dynamic_cast<TkxGridBandedTableViewInfo*>(BandedView()->ViewInfo());
  if (!ABand || !info || !info->BandedHeader()) return;
  if (TkxGridBandViewInfo* band = info->BandedHeader()->BandsViewInfo()->FindItem(ABand))
    BandedView()->ViewChangedRect(band->HeaderViewInfo()->Bounds);
}

void TkxGridBandedTableController::SetPressedBand(TkxGridBand* Value) {
  if (pressedBand_ == Value) return;
  TkxGridBand* previous = pressedBand_;
  pressedBand_ = Value;
  // On clearing, Value is nil, so the band that was pressed before is the one repainted.
  InvalidateBandHeader(Value ? Value : previous);
}

void TkxGridBandedTableController::DoCancelMode() {
  TkxGridTableController::DoCancelMode();
  SetPressedBand(nullptr);
}

void TkxGridBandedTableController::EndDragAndDrop(bool Accepted) {
  SetPressedBand(nullptr);
  TkxGridTableController::EndDragAndDrop(Accepted);
}

void TkxGridBandedTableController::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The inherited handler may end up destroying the view, so the pressed band is touched
  // afterwards only if the guard still reports it alive.
  TkxGridViewGuard guard(GridView());
  TkxGridTableController::MouseUp(Button, Shift, X, Y);
  if (guard.Alive()) SetPressedBand(nullptr);
}

void TkxGridBandedTableController::DoKeyDown(WORD& Key, TShiftState Shift) {
  TkxGridBandedTableView* view = BandedView();
  TkxCustomGridRecord* focused = GetFocusedRecord();
  const bool cells = focused && focused->GetHasCells() && view->GetOptionsSelection()->CellSelect();
  if (!cells) {
    TkxGridTableController::DoKeyDown(Key, Shift);
    return;
  }
  // Kept because the inherited handler receives Key by reference and may change it.
  const WORD key = Key;
  // While another focusable row exists in the band, the key is consumed here and the record stays
  // the same.
  if ((key == VK_UP || key == VK_DOWN) && FocusVertNeighbourItem(key == VK_DOWN, false)) {
    Key = 0;
    return;
  }
  const int recordIndex = FocusedRowIndex();
  TkxGridViewGuard guard(view);
  TkxGridTableController::DoKeyDown(Key, Shift);
  if (!guard.Alive() || (key != VK_UP && key != VK_DOWN)) return;
  TkxCustomDataController* dc = view->DataController();
  bool moved = FocusedRowIndex() != recordIndex;
  // In grid mode the focused row index can stay the same while the dataset scrolls, so not being
  // at BOF or EOF also counts as a move.
  if (dc && dc->IsGridMode()) moved = moved || (key == VK_UP ? !dc->IsBOF() : !dc->IsEOF());
  TkxCustomGridRecord* now = GetFocusedRecord();
  // Cycling puts the focus at the opposite end of the band: Down from the last of 3 rows gives (2
  // + 1) % 3 = 0, the top row of the new record. The record is fetched again because the new one
  // may have no cells.
  if (moved && now && now->GetHasCells()) FocusVertNeighbourItem(key == VK_DOWN, true);
}

// An index outside the visible items starts the search from the edge of the view.
int TkxGridBandedTableController::FindNextItem(int AFromIndex, bool AGoForward, bool AGoOnCycle,
                                               bool& ACycled) {
  ACycled = false;
  TkxGridBandedTableView* view = BandedView();
  TkxGridBandedColumn* from = AFromIndex >= 0 && AFromIndex < view->GetVisibleItemCount()
                                  ? view->GetVisibleColumn(AFromIndex)
                                  : nullptr;
  std::vector<TkxGridBandedColumn*> items;
  GetTraversalItems(from, AGoForward, items);
  for (TkxGridBandedColumn* item : items)
    if (item->CanFocus()) return item->VisibleIndex();
  if (!AGoOnCycle) return -1;
  bool cycled = false;
  // Set before the second pass, so it is true even if that pass returns -1. The nested call gets
  // its own flag because it resets the one it is given.
  ACycled = true;
  return FindNextItem(-1, AGoForward, false, cycled);
}

void TkxGridBandedTableController::GetTraversalItems(TkxGridBandedColumn* AItem, bool AGoForward,
                                                     std::vector<TkxGridBandedColumn*>& AList) {
  AList.clear();
  // A hidden start column has no place in the order and yields an empty list.
  if (AItem && !IsPlacedVisibly(AItem)) return;
  TkxGridBands* bands = BandedView()->Bands();
  // Stopping at the first repeated column keeps the loop finite even if the steps come round
  // again.
  for (TkxGridBandedColumn* item = TraversalStep(bands, AItem, AGoForward);
       item && std::find(AList.begin(), AList.end(), item) == AList.end();
       item = TraversalStep(bands, item, AGoForward))
    AList.push_back(item);
}

// The sized band and those to its left count as fixed, except that when the last band is sized
// only that band does.
bool TkxGridBandedTableController::IsBandFixedDuringSizing(TkxGridBand* ABand) {
  if (!sizingBand_ || !ABand) return false;
  if (ABand == sizingBand_) return true;
  if (sizingBand_->IsLast()) return false;
  const int index = ABand->VisibleIndex();
  return index != -1 && index < sizingBand_->VisibleIndex();
}

bool TkxGridBandedTableController::IsColumnFixedDuringHorzSizing(TkxGridColumn* AColumn) {
  auto* sized = dynamic_cast<TkxGridBandedColumn*>(ItemBeingSized());
  auto* column = dynamic_cast<TkxGridBandedColumn*>(AColumn);
  if (!sized || !column) return false;
  if (column == sized) return true;
  if (sized->IsRight()) return false;
  // Only columns in the same row are affected, so the index comparison is meaningful only there.
  return column->Position()->Row() == sized->Position()->Row() &&
         column->Position()->VisibleColIndex() != -1 &&
         column->Position()->VisibleColIndex() < sized->Position()->VisibleColIndex();
}

void TkxGridBandedTableController::LeftPosChanged() {
  TkxGridBandedTableView* view = BandedView();
  TkxGridBands* bands = view->Bands();
  // With an active preview and fixed bands, a horizontal scroll goes through the full size change
  // instead of the inherited handling.
  if (view->Preview()->Active() &&
      bands->VisibleLeftFixedCount() + bands->VisibleRightFixedCount() > 0)
    view->SizeChanged();
  else
    TkxGridTableController::LeftPosChanged();
}

// Adds one column per visible row, so a list position equals the visible row index, which the
// caller relies on. The column must already be placed visibly.
void TkxGridBandedTableController::GetVertNeighbours(TkxGridBandedColumn* AColumn,
                                                     std::vector<TkxGridBandedColumn*>& AList) {
  AList.clear();
  TkxGridBandRows* rows = AColumn->Band()->Rows();
  const int colIndex = AColumn->Position()->VisibleColIndex();
  for (int i = 0; i < rows->VisibleCount(); ++i) {
    TkxGridBandRow* row = rows->VisibleItems(i);
    // Shorter rows use their last column: from column index 3, a row of 2 columns gives index 1.
    AList.push_back(row->VisibleItems(std::min(colIndex, row->VisibleCount() - 1)));
  }
}

int TkxGridBandedTableController::FindVertNeighbourItem(int AFocusedItemIndex, bool AGoDown,
                                                        bool ACycle) {
  TkxGridBandedTableView* view = BandedView();
  if (AFocusedItemIndex < 0 || AFocusedItemIndex >= view->GetVisibleItemCount()) return -1;
  TkxGridBandedColumn* focused = view->GetVisibleColumn(AFocusedItemIndex);
  if (!IsPlacedVisibly(focused)) return -1;
  std::vector<TkxGridBandedColumn*> list;
  GetVertNeighbours(focused, list);
  const int count = static_cast<int>(list.size());
  const int start = focused->Position()->VisibleRowIndex();
  const int step = AGoDown ? 1 : -1;
  // Cycling visits each other row once and never returns to the start; otherwise the loop ends at
  // the band's edge.
  for (int n = 1; n < (ACycle ? count : count + 1); ++n) {
    int i = start + n * step;
    // Adding count keeps the result non-negative, as % can be negative in C++: going up from row 0
    // of 3 gives (-1 + 3) % 3 = 2.
    if (ACycle)
      i = (i % count + count) % count;
    else if (i < 0 || i >= count)
      break;
    if (list[i]->CanFocus()) return list[i]->VisibleIndex();
  }
  return -1;
}

bool TkxGridBandedTableController::FocusVertNeighbourItem(bool AGoDown, bool ACycle) {
  const int index = FindVertNeighbourItem(FocusedItemIndex(), AGoDown, ACycle);
  if (index == -1) return false;
  SetFocusedItem(BandedView()->GetVisibleItem(index));
  return true;
}

KL_CLASS_IMPL(TkxGridBandedTableController)

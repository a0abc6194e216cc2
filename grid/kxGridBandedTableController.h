// The banded view's controller: the band-level mouse state, focus moves that
// follow the bands and their rows, and the fixed predicates a band or column
// width change asks while ColumnAutoWidth shares the room.
#pragma once

#include <vector>

#include "kxGridBandedTableView.h"
#include "kxGridTableView.h"

class TkxGridBandedTableController : public TkxGridTableController {
  KL_CLASS_EXTERN(TkxGridBandedTableController, TkxGridTableController)
 public:
  using TkxGridTableController::TkxGridTableController;

  // Overrides, in the order of their slots.
  void DoCancelMode() override;
  void EndDragAndDrop(bool Accepted) override;
  void DoKeyDown(WORD& Key, TShiftState Shift) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Along the band rows, then into the neighbouring band at the same line;
  // after the last band on with the next row of the first one.
  int FindNextItem(int AFromIndex, bool AGoForward, bool AGoOnCycle, bool& ACycled) override;
  bool IsColumnFixedDuringHorzSizing(TkxGridColumn* AColumn) override;
  // Fixed bands beside a preview: the preview's width depends on the scroll.
  void LeftPosChanged() override;

  // New virtual operations, in slot order.
  // The items reached one traversal step after another from AItem (nil:
  // from the very start or end), each once.
  virtual void GetTraversalItems(TkxGridBandedColumn* AItem, bool AGoForward,
                                 std::vector<TkxGridBandedColumn*>& AList);
  // Whether ABand keeps its width while the sizing band's width changes.
  virtual bool IsBandFixedDuringSizing(TkxGridBand* ABand);
  // The visible index of the column above or below the focused one in its
  // band (visible indexes); -1 for none.
  virtual int FindVertNeighbourItem(int AFocusedItemIndex, bool AGoDown, bool ACycle);

  // Focuses the column FindVertNeighbourItem finds; false when none.
  bool FocusVertNeighbourItem(bool AGoDown, bool ACycle);

  TkxGridBandedTableView* BandedView() const;
  TkxGridBand* PressedBand() const { return pressedBand_; }
  void SetPressedBand(TkxGridBand* Value);
  TkxGridBand* SizingBand() const { return sizingBand_; }
  void SetSizingBand(TkxGridBand* Value) { sizingBand_ = Value; }
  TkxGridBand* MovingBand() const { return movingBand_; }
  void SetMovingBand(TkxGridBand* Value) { movingBand_ = Value; }
  TkxGridBandedColumn* VertSizingColumn() const { return vertSizingColumn_; }
  void SetVertSizingColumn(TkxGridBandedColumn* Value) { vertSizingColumn_ = Value; }

  // Band moving
  // The form with the bands page.
  TkxGridTableCustomizationFormClass GetCustomizationFormClass() override;

 private:
  // The column list of FindVertNeighbourItem: one per visible row of the band.
  void GetVertNeighbours(TkxGridBandedColumn* AColumn, std::vector<TkxGridBandedColumn*>& AList);
  void InvalidateBandHeader(TkxGridBand* ABand);

  TkxGridBand* pressedBand_ = nullptr;
  TkxGridBand* sizingBand_ = nullptr;
  TkxGridBand* movingBand_ = nullptr;
  TkxGridBandedColumn* vertSizingColumn_ = nullptr;

  // Column moving
 public:
  // Between bands and band rows.
  TkxDragAndDropObjectClass GetColumnHeaderMovingObjectClass() override;
};

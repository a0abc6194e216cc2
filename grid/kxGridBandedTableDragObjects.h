// The banded view's drag operations on top of the table's: sizing a band's
// width by its header's right edge and a column's height, in whole lines, by
// its header's bottom edge.
#pragma once

#include "kxGridBandedTableController.h"
#include "kxGridBandedTableViewInfo.h"
#include "kxGridTableDragObjects.h"

// Sizes a column's height in lines of the header.
class TkxGridColumnVertSizingObject : public TkxCustomGridColumnSizingObject {
  KL_CLASS_EXTERN(TkxGridColumnVertSizingObject, TkxCustomGridColumnSizingObject)
 public:
  using TkxCustomGridColumnSizingObject::TkxCustomGridColumnSizingObject;

  // Snapped to whole lines, at least one.
  int GetCurrentSize() override;
  bool IsHorizontalSizing() override { return false; }

  TkxGridBandedTableController* BandedController() const;
  // One line of the column-header block; 0 without a layout.
  int LineHeight() const;

 protected:
  void DragStarted() override;
  void DragEnding(bool Accepted) override;
};

// Sizes a band's width by the right edge of its header.
class TkxGridBandSizingObject : public TkxCustomGridSizingObject {
  KL_CLASS_EXTERN(TkxGridBandSizingObject, TkxCustomGridSizingObject)
 public:
  using TkxCustomGridSizingObject::TkxCustomGridSizingObject;

  void Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) override;
  // Limited by the band's width check.
  int GetCurrentSize() override;
  TRect GetSizingItemBounds() override;
  int GetSizingMarkWidth() override { return 2; }

  TkxGridBand* Band() const { return band_; }
  // The band's view info of the present layout; nil while it has none.
  TkxGridBandViewInfo* BandViewInfo() const;
  TkxGridBandedTableController* BandedController() const;

 protected:
  void DragStarted() override;
  void DragEnding(bool Accepted) override;

 private:
  TkxGridBand* band_ = nullptr;
};

// Band moving
// Moves a band header: to another place among the bands of its fixed kind,
// off the view to hide the band, or from the customization form's bands
// list back into the view.
class TkxGridBandHeaderMovingObject : public TkxCustomGridMovingObject {
  KL_CLASS_EXTERN(TkxGridBandHeaderMovingObject, TkxCustomGridMovingObject)
 public:
  // Where the drop would go.
  static constexpr int DestinationHeader = 0;
  static constexpr int DestinationCustomizationForm = 1;

  using TkxCustomGridMovingObject::TkxCustomGridMovingObject;

  void Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) override;
  bool IsRemoving() override;
  TRect GetArrowAnchorBounds(TkxArrowPlace APlace) override;
  // Between the fixed bands while a non-fixed band moves in the view.
  TRect GetArrowsClientBounds() override;
  TkxCustomGridTableItemsListBox* CustomizationListBox() override;
  int CustomizationListBoxItem() override;
  TkxCustomGridCellViewInfo* SourceItemViewInfo() override;
  bool IsSourceCustomizationForm() override { return sourceKind_ == DestinationCustomizationForm; }
  // A visible index among the bands of the band's fixed kind, other than
  // the band's own place and the place just right of it.
  bool CanDrop() override;

  TkxGridBand* Band() const { return band_; }
  int SourceKind() const { return sourceKind_; }
  int DestinationKind() const { return destinationKind_; }
  // A visible insertion index; -1 for none.
  int DestinationIndex() const { return destinationIndex_; }
  // The collection index that a drop at the destination index gives the
  // band; -1 without a band.
  int TargetCollectionIndex() const;
  TkxGridBandedTableController* BandedController() const;

 protected:
  void DragStarted() override;
  void DragMoved(const TPoint& P, bool& Accepted) override;
  void DragEnding(bool Accepted) override;

 private:
  TkxGridBandsViewInfo* BandsViewInfo() const;
  void Drop();

  TkxGridBand* band_ = nullptr;
  int sourceKind_ = DestinationHeader;
  int destinationKind_ = DestinationHeader;
  int destinationIndex_ = -1;
};

// Column moving
// Moves a column header between bands and band rows of the header panel; a
// band row zone with item index -1 stands for a new band row. Grouping,
// hiding and the customization form are the table's.
class TkxGridBandedColumnHeaderMovingObject : public TkxGridColumnHeaderMovingObject {
  KL_CLASS_EXTERN(TkxGridBandedColumnHeaderMovingObject, TkxGridColumnHeaderMovingObject)
 public:
  using TkxGridColumnHeaderMovingObject::TkxGridColumnHeaderMovingObject;

  // Left and right of the gap between two band rows for a new row.
  bool UsesVerticalArrows() override;
  // Between the fixed bands for a band that scrolls.
  TRect GetArrowsClientBounds() override;
  // A band holding its own columns only takes no other and lets none go.
  bool CanDrop() override;
  void ChangeColumnIndex() override;
  TRect GetHeaderArrowAnchorBounds() override;
  bool IsPositionChanged() override;

  TkxGridBandedColumn* BandedColumn() const;
  // The destination zone in the header panel; nil elsewhere.
  TkxGridBandedColumnContainerZone* BandedZone() const;
  TkxGridBandedTableViewInfo* BandedViewInfo() const;
};

// The table view's own drag operations: moving a column header (within the
// header panel, into and out of the group-by box, off the grid or to and from
// the customization form), sizing a column by its header's right edge and
// sizing the rows by a row's bottom edge. The moving object paints its drag
// image and the drop arrows straight on the screen, so that nothing of the
// grid needs repainting while the mouse moves; the sizing objects invert a
// one-pixel mark on the site.
#pragma once

#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableView.h"
#include "kxGridTableViewInfo.h"

class TkxCustomGridTableItemsListBox;
class TkxCustomGridRowViewInfo;

// Where a drop arrow stands beside its anchor: apTop above it pointing down,
// apBottom below it pointing up, apLeft left of it pointing right, apRight
// right of it pointing left.
enum TkxArrowPlace { apLeft, apTop, apRight, apBottom };

// The sizes of a drop arrow standing upright (above or below its anchor);
// one lying beside its anchor is as wide as this is high.
inline constexpr int kxDropArrowWidth = 11;
inline constexpr int kxDropArrowHeight = 9;
// The arrows' fill.
inline constexpr TColor kxDropArrowColor = static_cast<TColor>(0x00FF00);

// The rectangle of the arrow at APlace of AAnchor: centred on the anchor's
// left edge (above or below it) or on its top edge (left or right of it).
TRect GetDropArrowBounds(const TRect& AAnchor, TkxArrowPlace APlace);
// The seven corners of the arrow filling ABounds: a shaft four pixels wide
// and three long from the back edge, then a head across the whole width
// ending in the tip at the middle of the far side.
void GetDropArrowPoints(const TRect& ABounds, TkxArrowPlace APlace, TPoint (&APoints)[7]);
// The parts of AOld that ANew does not cover, at most four (the strips above
// and below ANew across AOld's width, then those left and right of it in
// between); the count is returned. A rectangle not overlapping gives itself.
int GetUncoveredStrips(const TRect& AOld, const TRect& ANew, TRect (&AStrips)[4]);

// ---------------------------------------------------------------------------
// Moving

// A drag that shows an image of the dragged item under the mouse and two
// arrows at the place a drop would insert it.
class TkxCustomGridMovingObject : public TkxGridDragAndDropObject {
  KL_CLASS_EXTERN(TkxCustomGridMovingObject, TkxGridDragAndDropObject)
 public:
  explicit TkxCustomGridMovingObject(TkxControl* AControl);
  ~TkxCustomGridMovingObject() override;

  TkxGridTableView* GridTableView() const;
  TkxGridTableViewInfo* GridTableViewInfo() const;
  TkxGridTableController* GridTableController() const;

  // Overrides, in slot order.
  // A pending repaint takes the image and the arrows off the screen; its
  // end puts them back.
  void PendingPaintChanged() override;
  // The arrow where a drop is accepted, else the remove cursor when a drop
  // removes the item, else no drop.
  TCursor GetDragCursor(bool Accepted) override;
  void ShowDragImage() override;
  void HideDragImage() override;

  // New virtual operations, in slot order.
  virtual bool UsesVerticalArrows() { return true; }
  // The press point scaled from the source item's bounds into the image.
  virtual TPoint GetImageHotSpot();
  // Whether a drop outside every container removes the item.
  virtual bool IsRemoving() = 0;
  virtual TRect GetArrowAnchorBounds(TkxArrowPlace APlace) = 0;
  // In the site's client coordinates.
  virtual TRect GetArrowBounds(TkxArrowPlace APlace);
  // The arrows' anchor stays inside these bounds.
  virtual TRect GetArrowsClientBounds();
  virtual TkxCustomGridTableItemsListBox* CustomizationListBox() = 0;
  // The image's place on the screen for the mouse at APosition (site coordinates).
  virtual TRect GetImageBounds(const TPoint& APosition);
  virtual int CustomizationListBoxItem() = 0;
  // In the site's client coordinates.
  virtual TRect GetSourceItemBounds();
  virtual TkxCustomGridCellViewInfo* SourceItemViewInfo() { return nullptr; }
  virtual void PaintDragImage();
  virtual bool IsSourceCustomizationForm() = 0;
  // Whether a drop at the present destination changes anything.
  virtual bool CanDrop() = 0;

  bool ArrowsShown() const { return arrowsShown_; }
  bool ImageShown() const { return imageShown_; }
  // The image's top-left corner on the screen; -1, -1 before the first move.
  TPoint ImagePos() const { return imagePos_; }
  TBitmap* DragImage() const { return dragImage_; }

 protected:
  void DragStarted() override;
  void DragMoved(const TPoint& P, bool& Accepted) override;
  void DragEnding(bool Accepted) override;

 private:
  TkxCanvas* ScreenCanvas();
  void CreateDragImage();
  void DestroyDragImage();
  void ShowArrows();
  void HideArrows();
  // Puts the image at the screen rectangle R, restoring what it leaves.
  void MoveImage(const TRect& R);
  TRect ImageRect(const TPoint& ATopLeft) const;

  bool arrowsShown_ = false;
  TBitmap* dragImage_ = nullptr;
  TkxCanvas* dragImageCanvas_ = nullptr;
  TPoint imageHotSpot_;
  bool imageShown_ = false;
  TPoint imagePos_{-1, -1};
  TPoint prevImagePos_{-1, -1};
  // What the screen shows under the image and under the two arrows.
  TBitmap* imageBackground_ = nullptr;
  TBitmap* arrowsBackground_ = nullptr;
  TRect shownArrows_[2];
  TkxScreenCanvas* screenCanvas_ = nullptr;
};

// Moves a column header: within the header panel, into or out of the
// group-by box, off the grid and to or from the customization form.
class TkxGridColumnHeaderMovingObject : public TkxCustomGridMovingObject {
  KL_CLASS_EXTERN(TkxGridColumnHeaderMovingObject, TkxCustomGridMovingObject)
 public:
  using TkxCustomGridMovingObject::TkxCustomGridMovingObject;
  ~TkxGridColumnHeaderMovingObject() override;

  // Overrides, in slot order.
  void Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) override;
  bool IsRemoving() override;
  TRect GetArrowAnchorBounds(TkxArrowPlace APlace) override;
  TkxCustomGridTableItemsListBox* CustomizationListBox() override;
  int CustomizationListBoxItem() override;
  TkxCustomGridCellViewInfo* SourceItemViewInfo() override;
  bool IsSourceCustomizationForm() override { return sourceKind_ == ccCustomizationForm; }
  bool CanDrop() override;

  // New virtual operations, in slot order.
  // Gives the column the item index a drop into the header panel asks for.
  virtual void ChangeColumnIndex();
  virtual TRect GetHeaderArrowAnchorBounds();
  // Whether the destination zone is another place than the column's own.
  virtual bool IsPositionChanged();

  TkxGridColumn* Column() const { return column_; }
  TkxGridColumnContainerKind SourceItemContainerKind() const { return sourceKind_; }
  TkxGridColumnContainerKind DestinationContainerKind() const { return destinationKind_; }
  // The insertion place in the destination container; nil outside one.
  TkxGridColumnContainerZone* DestinationZone() const { return destinationZone_; }

 protected:
  void DragStarted() override;
  void DragMoved(const TPoint& P, bool& Accepted) override;
  void DragEnding(bool Accepted) override;

 private:
  TRect GetGroupByBoxArrowAnchorBounds();
  void Drop();

  TkxGridColumn* column_ = nullptr;
  TkxGridColumnContainerKind sourceKind_ = ccNone;
  TkxGridColumnContainerKind destinationKind_ = ccNone;
  TkxGridColumnContainerZone* destinationZone_ = nullptr;
};

// ---------------------------------------------------------------------------
// Sizing

// A drag that changes a size and shows the new edge as an inverted mark.
class TkxCustomGridSizingObject : public TkxGridDragAndDropObject {
  KL_CLASS_EXTERN(TkxCustomGridSizingObject, TkxGridDragAndDropObject)
 public:
  using TkxGridDragAndDropObject::TkxGridDragAndDropObject;

  TkxGridTableView* GridTableView() const;
  TkxGridTableViewInfo* GridTableViewInfo() const;
  TkxGridTableController* GridTableController() const;

  // Overrides, in slot order.
  // The mark is inverted once at each change, so it is off the site while
  // a repaint is pending and on it otherwise.
  void PendingPaintChanged() override;
  // The sizing cursor stays while the mouse moves.
  TCursor GetDragCursor(bool Accepted) override;

  // New virtual operations, in slot order.
  virtual int GetCurrentSize();
  virtual int GetDeltaSize();
  virtual TRect GetHorzSizingMarkBounds();
  virtual bool IsHorizontalSizing() { return true; }
  virtual TRect GetSizingItemBounds() = 0;
  virtual TRect GetSizingMarkBounds();
  virtual int GetSizingMarkWidth() = 0;
  virtual TRect GetVertSizingMarkBounds();

  int DestPointX() const { return destPointX_; }
  int DestPointY() const { return destPointY_; }
  int OriginalSize() const { return originalSize_; }
  bool MarkShown() const { return markShown_; }

 protected:
  void DragStarted() override;
  void DragMoved(const TPoint& P, bool& Accepted) override;
  void DragEnding(bool Accepted) override;
  void SetOriginalSize(int Value) { originalSize_ = Value; }

 private:
  void InvertMark();

  int destPointX_ = 0;
  int destPointY_ = 0;
  int originalSize_ = 0;
  bool started_ = false;
  bool markShown_ = false;
  TRect markBounds_;
};

// Sizes a column by the right edge of its header.
class TkxCustomGridColumnSizingObject : public TkxCustomGridSizingObject {
  KL_CLASS_EXTERN(TkxCustomGridColumnSizingObject, TkxCustomGridSizingObject)
 public:
  using TkxCustomGridSizingObject::TkxCustomGridSizingObject;

  void Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) override;
  // The header cell's own bounds, without the part over its left neighbour.
  TRect GetSizingItemBounds() override;
  int GetSizingMarkWidth() override { return 1; }

  TkxGridColumn* Column() const { return column_; }
  // The column's cell in the header panel; nil while it has none.
  TkxGridColumnHeaderViewInfo* HeaderCell() const;

 private:
  TkxGridColumn* column_ = nullptr;
};

class TkxGridColumnHorzSizingObject : public TkxCustomGridColumnSizingObject {
  KL_CLASS_EXTERN(TkxGridColumnHorzSizingObject, TkxCustomGridColumnSizingObject)
 public:
  using TkxCustomGridColumnSizingObject::TkxCustomGridColumnSizingObject;
  // Limited by the header cell's width check.
  int GetCurrentSize() override;

 protected:
  void DragStarted() override;
  void DragEnding(bool Accepted) override;
};

// Sizes the data rows (or the group rows) by a row's bottom edge.
class TkxGridRowSizingObject : public TkxCustomGridSizingObject {
  KL_CLASS_EXTERN(TkxGridRowSizingObject, TkxCustomGridSizingObject)
 public:
  using TkxCustomGridSizingObject::TkxCustomGridSizingObject;

  void Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) override;
  // Limited by the row's height check.
  int GetCurrentSize() override;
  bool IsHorizontalSizing() override { return false; }
  TRect GetSizingItemBounds() override;
  int GetSizingMarkWidth() override { return 1; }

  TkxCustomGridRecord* Row() const;
  // The row's view info of the present layout; nil while it has none.
  TkxCustomGridRowViewInfo* RowViewInfo() const;

 protected:
  void DragStarted() override;
  void DragEnding(bool Accepted) override;

 private:
  // The row by its place: rows are made anew when the data change.
  TkxCustomGridTableViewData* viewData_ = nullptr;
  int rowIndex_ = -1;
};

// The painters of the table view: the column header panel, group-by box and
// footer with their cells and the small areas of a header cell, the filter
// bar and its buttons, the indicator and its items, the rows painter, and
// the view's painter that draws the parts, then the rows with every grid
// line of the data cells in one call, and moves painted pixels when the
// view scrolls.
//
// The parts avoid flicker by painting their items first and taking each
// painted item out of the clip region, so that the background painted last
// fills only what is left.
#pragma once

#include <memory>
#include <vector>

#include "kxGridTableFooterViewInfo.h"
#include "kxGridTableRowViewInfo.h"

// The look-and-feel state of a pressable cell in its grid cell state.
TkxButtonState GridCellButtonState(TkxGridCellState AState);

// ---------------------------------------------------------------------------
// Parts and column containers

class TkxCustomGridPartPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxCustomGridPartPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
};

class TkxGridColumnContainerPainter : public TkxCustomGridPartPainter {
  KL_CLASS_EXTERN(TkxGridColumnContainerPainter, TkxCustomGridPartPainter)
 public:
  using TkxCustomGridPartPainter::TkxCustomGridPartPainter;
  TkxGridColumnContainerViewInfo* ContainerViewInfo() const {
    return static_cast<TkxGridColumnContainerViewInfo*>(ViewInfo());
  }
  TkxCustomLookAndFeelPainterClass LookAndFeelPainter() const;

  // Every created item cell paints itself.
  virtual void DrawItems();
  // Items before the container's own background and text.
  virtual bool DrawItemsFirst() { return true; }

  // Inside the container's bounds only; the clip region is as before afterwards.
  void DrawContent() override;
  bool ExcludeFromClipRect() override { return true; }
};

class TkxGridHeaderPainter : public TkxGridColumnContainerPainter {
  KL_CLASS_EXTERN(TkxGridHeaderPainter, TkxGridColumnContainerPainter)
 public:
  using TkxGridColumnContainerPainter::TkxGridColumnContainerPainter;
  bool DrawItemsFirst() override;
  // The header bitmap when the view has one, else the panel's colour.
  void DrawBackground() override;
};

class TkxGridGroupByBoxPainter : public TkxGridColumnContainerPainter {
  KL_CLASS_EXTERN(TkxGridGroupByBoxPainter, TkxGridColumnContainerPainter)
 public:
  using TkxGridColumnContainerPainter::TkxGridColumnContainerPainter;
  // The container, then the connectors from each item to the next.
  void DrawContent() override;
};

class TkxGridFooterPainter : public TkxGridColumnContainerPainter {
  KL_CLASS_EXTERN(TkxGridFooterPainter, TkxGridColumnContainerPainter)
 public:
  using TkxGridColumnContainerPainter::TkxGridColumnContainerPainter;
  TkxGridFooterViewInfo* FooterViewInfo() const {
    return static_cast<TkxGridFooterViewInfo*>(ViewInfo());
  }
  virtual void DrawSeparator();
  void DrawBorders() override;
  bool DrawItemsFirst() override;
};

// ---------------------------------------------------------------------------
// Column header cells and their areas

class TkxGridColumnHeaderAreaPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxGridColumnHeaderAreaPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  TkxGridColumnHeaderAreaViewInfo* AreaViewInfo() const {
    return static_cast<TkxGridColumnHeaderAreaViewInfo*>(ViewInfo());
  }
};

class TkxGridColumnHeaderSortingMarkPainter : public TkxGridColumnHeaderAreaPainter {
  KL_CLASS_EXTERN(TkxGridColumnHeaderSortingMarkPainter, TkxGridColumnHeaderAreaPainter)
 public:
  using TkxGridColumnHeaderAreaPainter::TkxGridColumnHeaderAreaPainter;
  void DoPaint() override;
};

class TkxGridColumnHeaderFilterButtonPainter : public TkxGridColumnHeaderAreaPainter {
  KL_CLASS_EXTERN(TkxGridColumnHeaderFilterButtonPainter, TkxGridColumnHeaderAreaPainter)
 public:
  using TkxGridColumnHeaderAreaPainter::TkxGridColumnHeaderAreaPainter;
  void DoPaint() override;
};

class TkxGridColumnHeaderGlyphPainter : public TkxGridColumnHeaderAreaPainter {
  KL_CLASS_EXTERN(TkxGridColumnHeaderGlyphPainter, TkxGridColumnHeaderAreaPainter)
 public:
  using TkxGridColumnHeaderAreaPainter::TkxGridColumnHeaderAreaPainter;
  void DoPaint() override;
};

class TkxGridColumnHeaderPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxGridColumnHeaderPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  TkxGridColumnHeaderViewInfo* HeaderViewInfo() const {
    return static_cast<TkxGridColumnHeaderViewInfo*>(ViewInfo());
  }
  // The pressed look over the cell.
  virtual void DrawPressed();

  void DrawBorders() override {}
  // The look-and-feel header cell with its areas; on any canvas but the
  // view's own (a drag image) the cell is drawn in its normal state.
  void DrawContent() override;
  bool ExcludeFromClipRect() override { return true; }
  void DoPaint() override;

  // The button state the cell is drawn in on this canvas.
  TkxButtonState ButtonState();
  // The background callback of the look-and-feel cell: the header panel's
  // bitmap under the cell. AData is the rectangle to fill.
  bool DrawHeaderBackground(TkxCanvas* ACanvas, void* AData);
  // The background callback of the footer cells: the cell's bitmap.
  bool DrawBitmapBackground(TkxCanvas* ACanvas, void* AData);
};

class TkxGridFooterCellPainter : public TkxGridColumnHeaderPainter {
  KL_CLASS_EXTERN(TkxGridFooterCellPainter, TkxGridColumnHeaderPainter)
 public:
  using TkxGridColumnHeaderPainter::TkxGridColumnHeaderPainter;
  void DrawBorders() override {}
  void DrawContent() override;
};

// ---------------------------------------------------------------------------
// Filter bar

class TkxCustomGridFilterButtonPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxCustomGridFilterButtonPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  TkxCustomGridFilterButtonViewInfo* ButtonViewInfo() const {
    return static_cast<TkxCustomGridFilterButtonViewInfo*>(ViewInfo());
  }
  bool ExcludeFromClipRect() override { return true; }
};

class TkxGridFilterCloseButtonPainter : public TkxCustomGridFilterButtonPainter {
  KL_CLASS_EXTERN(TkxGridFilterCloseButtonPainter, TkxCustomGridFilterButtonPainter)
 public:
  using TkxCustomGridFilterButtonPainter::TkxCustomGridFilterButtonPainter;
  void DrawContent() override;
};

class TkxGridFilterActivateButtonPainter : public TkxCustomGridFilterButtonPainter {
  KL_CLASS_EXTERN(TkxGridFilterActivateButtonPainter, TkxCustomGridFilterButtonPainter)
 public:
  using TkxCustomGridFilterButtonPainter::TkxCustomGridFilterButtonPainter;
  void DrawContent() override;
};

class TkxGridFilterCustomizeButtonPainter : public TkxCustomGridFilterButtonPainter {
  KL_CLASS_EXTERN(TkxGridFilterCustomizeButtonPainter, TkxCustomGridFilterButtonPainter)
 public:
  using TkxCustomGridFilterButtonPainter::TkxCustomGridFilterButtonPainter;
  void DoPaint() override;
};

class TkxGridFilterPainter : public TkxCustomGridPartPainter {
  KL_CLASS_EXTERN(TkxGridFilterPainter, TkxCustomGridPartPainter)
 public:
  using TkxCustomGridPartPainter::TkxCustomGridPartPainter;
  TkxGridFilterViewInfo* FilterViewInfo() const {
    return static_cast<TkxGridFilterViewInfo*>(ViewInfo());
  }
  virtual void DrawButtons();
  bool ExcludeFromClipRect() override { return true; }
  // The bar's background and text, then its buttons over them.
  void DoPaint() override;
};

// ---------------------------------------------------------------------------
// Indicator

class TkxCustomGridIndicatorItemPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxCustomGridIndicatorItemPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  TkxCustomGridIndicatorItemViewInfo* ItemViewInfo() const {
    return static_cast<TkxCustomGridIndicatorItemViewInfo*>(ViewInfo());
  }
  TkxCustomLookAndFeelPainterClass LookAndFeelPainter() const;
  bool ExcludeFromClipRect() override { return true; }
};

class TkxGridIndicatorHeaderItemPainter : public TkxCustomGridIndicatorItemPainter {
  KL_CLASS_EXTERN(TkxGridIndicatorHeaderItemPainter, TkxCustomGridIndicatorItemPainter)
 public:
  using TkxCustomGridIndicatorItemPainter::TkxCustomGridIndicatorItemPainter;
  void DrawContent() override;
  // The header panel's bitmap under the item; AData is the rectangle.
  bool DrawHeaderBackground(TkxCanvas* ACanvas, void* AData);
};

class TkxGridIndicatorRowItemPainter : public TkxCustomGridIndicatorItemPainter {
  KL_CLASS_EXTERN(TkxGridIndicatorRowItemPainter, TkxCustomGridIndicatorItemPainter)
 public:
  using TkxCustomGridIndicatorItemPainter::TkxCustomGridIndicatorItemPainter;
  // A glyph button of the row's indicator kind in the item's colour.
  void DrawContent() override;
  // The item's bitmap, when it has one; AData is the rectangle.
  bool DrawBitmapBackground(TkxCanvas* ACanvas, void* AData);
};

class TkxGridIndicatorFooterItemPainter : public TkxCustomGridIndicatorItemPainter {
  KL_CLASS_EXTERN(TkxGridIndicatorFooterItemPainter, TkxCustomGridIndicatorItemPainter)
 public:
  using TkxCustomGridIndicatorItemPainter::TkxCustomGridIndicatorItemPainter;
  // The footer's separator and border beside the footer.
  void DrawBorders() override;
};

class TkxGridIndicatorPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxGridIndicatorPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  TkxGridIndicatorViewInfo* IndicatorViewInfo() const {
    return static_cast<TkxGridIndicatorViewInfo*>(ViewInfo());
  }
  virtual void DrawItems();
  virtual bool DrawItemsFirst();
  void DrawContent() override;
  bool ExcludeFromClipRect() override { return true; }
};

// ---------------------------------------------------------------------------
// Rows and the view

class TkxGridRowsPainter : public TkxCustomGridRecordsPainter {
  KL_CLASS_EXTERN(TkxGridRowsPainter, TkxCustomGridRecordsPainter)
 public:
  using TkxCustomGridRecordsPainter::TkxCustomGridRecordsPainter;
  // The cells of a data row, then its cells area cell.
  static void DrawDataRowCells(TkxGridDataRowViewInfo* ARowViewInfo, TkxCanvas* ACanvas);
  // The new-item row first, then every visible row.
  void Paint() override;
};

class TkxGridTablePainter : public TkxCustomGridTablePainter {
  KL_CLASS_EXTERN(TkxGridTablePainter, TkxCustomGridTablePainter)
 public:
  using TkxCustomGridTablePainter::TkxCustomGridTablePainter;
  TkxGridTableViewInfo* GridTableViewInfo() const {
    return static_cast<TkxGridTableViewInfo*>(ViewInfo());
  }

  virtual void DrawFilterBar();
  virtual void DrawFooter();
  virtual void DrawGroupByBox();
  virtual void DrawHeader();
  virtual void DrawIndicator();
  // Moves the painted rows by ADY pixels and repaints the strip they left.
  virtual void ScrollVert(int ADY);
  // Moves the painted columns by ADX pixels and repaints at once.
  virtual void ScrollHorz(int ADX);

  // The parts first, each taken from the clip region, then the rows.
  void PaintContent() override;
  // The rows, with every grid line of their data cells drawn in one call.
  void DrawRecords() override;
  // Whether painted pixels may be moved instead of repainted.
  bool CanScroll(int ADelta, int DX, int DY) override;
  void ScrollRecords(int ADelta) override;
  void ScrollPixels(int DX, int DY) override;

  // While the rows are painted, data cells hand their grid lines here.
  bool IsCollectingGridLines() const { return static_cast<bool>(gridLines_); }
  void AddGridLine(const TRect& R) { gridLines_->push_back(R); }

 private:
  // A line along the top edge of a rectangle one pixel high, else along its left edge.
  void DrawGridLines();
  std::unique_ptr<std::vector<TRect>> gridLines_;
};

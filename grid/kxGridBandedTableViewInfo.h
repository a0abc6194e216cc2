// The banded view's layout on top of the table's: the header part carries a
// strip of band headers above the column-header block, each band holds its
// header and its band rows of column headers, fixed bands keep to the left
// or right edge, and every data row repeats the band geometry line by line.
#pragma once

#include <vector>

#include "kxGridBandedTableView.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTablePainters.h"
#include "kxGridTableRowViewInfo.h"
#include "kxGridTableViewInfo.h"

class TkxGridBandedHeaderViewInfo;
class TkxGridBandRowsViewInfo;
class TkxGridBandsViewInfo;
class TkxGridBandViewInfo;

// ---------------------------------------------------------------------------
// Band header cells and bands

class TkxGridBandHeaderViewInfo : public TkxCustomGridViewCellViewInfo {
  KL_CLASS_EXTERN(TkxGridBandHeaderViewInfo, TkxCustomGridViewCellViewInfo)
 public:
  explicit TkxGridBandHeaderViewInfo(TkxGridBandViewInfo* ABandViewInfo);

  int CalculateHeight() override;
  int CalculateWidth() override { return Bounds.Width(); }
  bool DoCustomDraw(TkxCanvas* ACanvas) override;
  bool HasCustomDraw() override;
  // A custom draw that frees the band ends the paint.
  TObject* GuardedItem() override;
  TAlignment GetAlignmentHorz() override;
  TkxAlignmentVert GetAlignmentVert() override;
  TBitmap* GetBackgroundBitmap() override;
  TkxBorders GetBorders() override { return kxAllBorders; }
  TColor GetBorderColor(TkxBorder ASide) override { return (void)ASide, clNone; }
  int GetBorderWidth(TkxBorder ASide) override;
  int GetCellHeight(int ATextHeight, int AFontHeight) override;
  TClass GetHitTestClass() override;
  bool GetMultiLinePainting() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  bool GetShowEndEllipsis() override;
  void GetText(AnsiString& AText) override;
  void GetViewParams(TkxViewParams& AParams) override;
  bool GetVisible() override;
  void InitHitTest(TkxCustomGridHitTest* AHitTest) override;
  // Pressed as column headers are: the mouse is held while it is.
  bool IsPressable() override;
  void StateChanged() override;
  // A double click on the sizing edge fits the band; a click on the header
  // makes it the pressed band and runs its header click.
  bool MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;

  // The height its caption asks for.
  int NaturalHeight();
  TkxGridBandViewInfo* BandViewInfo() const { return bandViewInfo_; }
  TkxGridBand* Band() const;

 private:
  TkxGridBandViewInfo* bandViewInfo_;
};

// One band row of a band: its place and the header cells of its visible columns.
class TkxGridBandRowViewInfo : public TObject {
  KL_CLASS_EXTERN(TkxGridBandRowViewInfo, TObject)
 public:
  TkxGridBandRowViewInfo(TkxGridBandRowsViewInfo* AOwner, int AVisibleIndex);
  TkxGridBandRow* BandRow() const;
  int VisibleIndex() const { return visibleIndex_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TkxGridColumnHeaderViewInfo* Items(int AIndex) const { return items_.at(AIndex); }
  int LineCount();
  // The sums of the cells' widths and of their minimum widths.
  int Width();
  int MinWidth();
  // The cells share AContentWidth as auto widths.
  void DistributeWidth(int AContentWidth);
  // The cells left to right from ALeft, each LineCount lines of ALineHeight.
  void Calculate(int ALeft, int ATop, int ALineHeight);
  TRect Bounds;

 private:
  TkxGridBandRowsViewInfo* owner_;
  int visibleIndex_;
  int lineCount_ = -1;
  std::vector<TkxGridColumnHeaderViewInfo*> items_;
};

class TkxGridBandRowsViewInfo : public TObject {
  KL_CLASS_EXTERN(TkxGridBandRowsViewInfo, TObject)
 public:
  explicit TkxGridBandRowsViewInfo(TkxGridBandViewInfo* ABandViewInfo);
  ~TkxGridBandRowsViewInfo() override;
  TkxGridBandViewInfo* BandViewInfo() const { return bandViewInfo_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TkxGridBandRowViewInfo* Items(int AIndex) const { return items_.at(AIndex); }
  // The visible row under P, -1 outside; Count when below every row.
  int RowIndexAt(const TPoint& P, int AExtraHeight = 0);
  TRect Bounds;

 private:
  TkxGridBandViewInfo* bandViewInfo_;
  std::vector<TkxGridBandRowViewInfo*> items_;
};

class TkxGridBandViewInfo : public TkxCustomGridViewCellViewInfo {
  KL_CLASS_EXTERN(TkxGridBandViewInfo, TkxCustomGridViewCellViewInfo)
 public:
  TkxGridBandViewInfo(TkxGridBandsViewInfo* ABandsViewInfo, int AVisibleIndex);
  ~TkxGridBandViewInfo() override;

  int CalculateHeight() override { return Bounds.Height(); }
  int CalculateWidth() override;
  TColor GetBorderColor(TkxBorder ASide) override;
  TkxBorders GetBorders() override;
  int GetBorderWidth(TkxBorder ASide) override;
  TClass GetHitTestClass() override;
  TBitmap* GetBackgroundBitmap() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void GetViewParams(TkxViewParams& AParams) override;
  bool DoCustomDrawBackground(TkxCanvas* ACanvas) override;
  bool HasCustomDrawBackground() override;
  void InitHitTest(TkxCustomGridHitTest* AHitTest) override;
  void Offset(int DX, int DY) override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  // The band header first, then the band itself with the row under P.
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;

  int MinWidth();
  int MaxWidth();
  void CheckWidth(int& AWidth);
  int ContentWidth() { return CalculateWidth() - BorderWidths(); }
  void SetCalculatedWidth(int Value) { width_ = Value; }
  // The band's rows share its content width.
  void DistributeColumnWidths();

  TkxGridBandsViewInfo* BandsViewInfo() const { return bandsViewInfo_; }
  int VisibleIndex() const { return visibleIndex_; }
  TkxGridBand* Band() const;
  TkxGridBandHeaderViewInfo* HeaderViewInfo() const { return header_; }
  TkxGridBandRowsViewInfo* RowsViewInfo() const { return rows_; }
  // The header cells of the band's columns in their visible order.
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TkxGridColumnHeaderViewInfo* Columns(int AIndex) const { return columns_.at(AIndex); }

 private:
  int BorderWidths() { return GetBorderWidth(bLeft) + GetBorderWidth(bRight); }
  TkxGridBandsViewInfo* bandsViewInfo_;
  int visibleIndex_;
  TkxGridBandHeaderViewInfo* header_ = nullptr;
  TkxGridBandRowsViewInfo* rows_ = nullptr;
  std::vector<TkxGridColumnHeaderViewInfo*> columns_;
  int width_ = -1;
};

// The bands of the banded header, one view info per visible band.
class TkxGridBandsViewInfo : public TObject {
  KL_CLASS_EXTERN(TkxGridBandsViewInfo, TObject)
 public:
  explicit TkxGridBandsViewInfo(TkxGridBandedHeaderViewInfo* AHeader) : header_(AHeader) {}
  ~TkxGridBandsViewInfo() override;

  TkxGridBandedHeaderViewInfo* Header() const { return header_; }
  int Count();
  // Made on first access.
  TkxGridBandViewInfo* Items(int AVisibleIndex);
  // The band header strip's height; 0 without band headers.
  int BandHeaderHeight();
  // The lines of the tallest band.
  int LineCount();
  // The most visible rows of a band.
  int RowCount();
  // The view info of ABand, nil when it is not visible.
  TkxGridBandViewInfo* FindItem(TkxGridBand* ABand);
  // The band insertion index for a dragged band header at P, -1 for none.
  int GetBandInsertionIndex(const TPoint& P);

 private:
  TkxGridBandedHeaderViewInfo* header_;
  std::vector<TkxGridBandViewInfo*> items_;
  int bandHeaderHeight_ = -1;
  int lineCount_ = -1;
  int rowCount_ = -1;
};

// ---------------------------------------------------------------------------
// The header part

// The bottom edge of a column header in the header panel: dragging it
// changes the column's line count.
class TkxGridColumnHeaderVertSizingEdgeHitTest : public TkxCustomGridColumnHitTest {
  KL_CLASS_EXTERN(TkxGridColumnHeaderVertSizingEdgeHitTest, TkxCustomGridColumnHitTest)
 public:
  static constexpr int Code = 251;
  TCursor Cursor() override { return GridVertSizeCursor(); }
  // The column height sizing object.
  TkxDragAndDropObjectClass DragAndDropObjectClass() override;
};

// Straddles the cell's bottom edge over its whole width; paints nothing.
class TkxGridBandedColumnHeaderVertSizingEdgeViewInfo : public TkxGridColumnHeaderAreaViewInfo {
  KL_CLASS_EXTERN(TkxGridBandedColumnHeaderVertSizingEdgeViewInfo, TkxGridColumnHeaderAreaViewInfo)
 public:
  using TkxGridColumnHeaderAreaViewInfo::TkxGridColumnHeaderAreaViewInfo;
  int CalculateHeight() override { return 8; }
  // 0: as wide as the cell.
  int CalculateWidth() override { return 0; }
  TkxAlignmentVert GetAlignmentVert() override { return vaBottom; }
  TClass GetHitTestClass() override {
    return &TkxGridColumnHeaderVertSizingEdgeHitTest::StaticClass();
  }
  TkxCustomGridCellPainterClass GetPainterClass() override { return nullptr; }
  bool OccupiesSpace() override { return false; }
  bool IsPassive() override { return true; }
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
};

class TkxGridBandedColumnHeaderViewInfo : public TkxGridColumnHeaderViewInfo {
  KL_CLASS_EXTERN(TkxGridBandedColumnHeaderViewInfo, TkxGridColumnHeaderViewInfo)
 public:
  using TkxGridColumnHeaderViewInfo::TkxGridColumnHeaderViewInfo;
  void EnumAreaClasses(
      const std::function<void(TkxGridColumnHeaderAreaViewInfoClass)>& AProc) override;
  int GetMaxWidth() override;
  bool GetMultiLinePainting() override;
  TkxGridBandedColumn* BandedColumn() const { return static_cast<TkxGridBandedColumn*>(Column()); }
  TkxGridBand* Band() const { return BandedColumn()->Band(); }
  TkxGridBandRow* BandRow() const { return BandedColumn()->Position()->Row(); }
};

class TkxGridBandedHeaderViewInfoSpecific : public TkxGridHeaderViewInfoSpecific {
  KL_CLASS_EXTERN(TkxGridBandedHeaderViewInfoSpecific, TkxGridHeaderViewInfoSpecific)
 public:
  using TkxGridHeaderViewInfoSpecific::TkxGridHeaderViewInfoSpecific;
  // The column-header block: its lines, or nothing without column headers.
  int GetItemHeight() override;
  int GetHeight() override;
};

// Where a dragged column goes: a place in a band row, or a new row.
class TkxGridBandedColumnContainerZone : public TkxGridColumnContainerZone {
  KL_CLASS_EXTERN(TkxGridBandedColumnContainerZone, TkxGridColumnContainerZone)
 public:
  TkxGridBandedColumnContainerZone(int AItemIndex, TkxGridBand* ABand, int AColIndex, int ARowIndex)
      : TkxGridColumnContainerZone(AItemIndex),
        Band(ABand),
        ColIndex(AColIndex),
        RowIndex(ARowIndex) {}
  bool IsEqual(TkxGridColumnContainerZone* AZone) override;
  TkxGridBand* Band;
  int ColIndex;
  int RowIndex;
};

class TkxGridBandedHeaderViewInfo : public TkxGridHeaderViewInfo {
  KL_CLASS_EXTERN(TkxGridBandedHeaderViewInfo, TkxGridHeaderViewInfo)
 public:
  using TkxGridHeaderViewInfo::TkxGridHeaderViewInfo;
  void AfterConstruction() override;
  ~TkxGridBandedHeaderViewInfo() override;

  void CalculateColumnAutoWidths() override;
  void CalculateColumnWidths() override;
  void CalculateItems() override;
  bool HasFixedHeight() override;
  bool GetAutoHeight() override;
  bool GetVisible() override;
  int GetWidth() override;
  bool GetIsScrollable() override;
  void GetItemsAreaBounds(TRect& R) override;
  TkxGridColumnHeaderViewInfoClass GetItemClass() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void Offset(int DX, int DY) override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  TkxGridColumnContainerZone* GetZone(const TPoint& P) override;

  TkxGridBandsViewInfo* BandsViewInfo() const { return bands_; }
  TkxGridBandedTableView* BandedView() const {
    return static_cast<TkxGridBandedTableView*>(TableView());
  }
  // The visible bands of a kind, in their order.
  std::vector<TkxGridBandViewInfo*> BandsOfKind(TkxGridBandFixedKind AKind);
  // Hit tests and painting take the bands left-fixed, right-fixed, then the others.
  std::vector<TkxGridBandViewInfo*> BandsInHitOrder();

 private:
  TkxGridBandsViewInfo* bands_ = nullptr;
};

// ---------------------------------------------------------------------------
// Rows and the view info

class TkxGridBandedRowsViewInfo : public TkxGridRowsViewInfo {
  KL_CLASS_EXTERN(TkxGridBandedRowsViewInfo, TkxGridRowsViewInfo)
 public:
  using TkxGridRowsViewInfo::TkxGridRowsViewInfo;
  // Whether the data rows show their cells area is settled once.
  void AfterConstruction() override;
  // One line of the table per layout line.
  int CalculateDataRowHeight() override;
  bool GetCanSizeDataRows() override;
  bool HasFixedDataRowHeight() override;
  bool GetAutoDataRecordHeight() override;
  TClass GetCellsAreaViewInfoClass() override;
  TClass GetPainterClass() override;
  // The cells area shows where cells alone would leave parts of a row
  // unpainted or let scrolled cells reach a fixed band.
  bool CellsAreaVisible() const { return cellsAreaVisible_; }

 private:
  int LineCount();
  bool cellsAreaVisible_ = false;
};

class TkxGridBandedDataRowCellsAreaViewInfo;

// The part of a data row under one band: the band's background below short
// band rows, the fixed band separator and the grid lines between the lines
// of the band's cells.
class TkxGridBandedDataRowCellsAreaItemViewInfo : public TkxGridCellViewInfo {
  KL_CLASS_EXTERN(TkxGridBandedDataRowCellsAreaItemViewInfo, TkxGridCellViewInfo)
 public:
  TkxGridBandedDataRowCellsAreaItemViewInfo(TkxGridBandedDataRowCellsAreaViewInfo* AOwner,
                                            TkxGridBandViewInfo* ABandViewInfo);
  TkxBorders GetBorders() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void GetViewParams(TkxViewParams& AParams) override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  void Offset(int DX, int DY) override;

  TkxGridBandedDataRowCellsAreaViewInfo* Owner() const { return owner_; }
  TkxGridBandViewInfo* BandViewInfo() const { return bandViewInfo_; }
  TkxGridDataRowViewInfo* DataRowViewInfo() const {
    return static_cast<TkxGridDataRowViewInfo*>(GetRowViewInfo());
  }
  // The fixed band separator's strip; empty for a band without one.
  void GetSeparatorBounds(TRect& R);
  // The grid-line strips left of and above the band's cells that follow
  // others in their band row or lie below another band row.
  const std::vector<TRect>& GridLines();

 private:
  TkxBorder SeparatorSide();
  TkxGridBandedDataRowCellsAreaViewInfo* owner_;
  TkxGridBandViewInfo* bandViewInfo_;
  std::vector<TRect> gridLines_;
  // The cells may move or come after this item does: the strips follow them
  // when asked.
  bool gridLinesValid_ = false;
};

// The cells area of a banded data row: one item per visible band.
class TkxGridBandedDataRowCellsAreaViewInfo : public TkxGridDataRowCellsAreaViewInfo {
  KL_CLASS_EXTERN(TkxGridBandedDataRowCellsAreaViewInfo, TkxGridDataRowCellsAreaViewInfo)
 public:
  explicit TkxGridBandedDataRowCellsAreaViewInfo(TkxCustomGridRowViewInfo* ARow);
  ~TkxGridBandedDataRowCellsAreaViewInfo() override;
  bool CalculateVisible() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  void Offset(int DX, int DY) override;

  int Count() const { return static_cast<int>(items_.size()); }
  TkxGridBandedDataRowCellsAreaItemViewInfo* Items(int AIndex) const { return items_.at(AIndex); }
  // The item under ABand's view info, nil when there is none.
  TkxGridBandedDataRowCellsAreaItemViewInfo* ItemOf(TkxGridBandViewInfo* ABandViewInfo) const;

 private:
  std::vector<TkxGridBandedDataRowCellsAreaItemViewInfo*> items_;
};

class TkxGridBandedTableViewInfo : public TkxGridTableViewInfo {
  KL_CLASS_EXTERN(TkxGridBandedTableViewInfo, TkxGridTableViewInfo)
 public:
  using TkxGridTableViewInfo::TkxGridTableViewInfo;
  TkxGridTablePartClass GetHeaderViewInfoClass() override;
  TClass GetHeaderViewInfoSpecificClass() override;
  TClass GetRecordsViewInfoClass() override { return &TkxGridBandedRowsViewInfo::StaticClass(); }
  // ACellHeight is one line of the part: a cell spans its column's lines.
  int GetCellHeight(int AIndex, int ACellHeight) override;
  int GetCellTopOffset(int AIndex, int ACellHeight) override;
  TkxCustomGridCellPainterClass GetFooterPainterClass() override;
  void GetHorzScrollAreaBounds(TRect& R) override;

  TkxGridBandedHeaderViewInfo* BandedHeader() const {
    return static_cast<TkxGridBandedHeaderViewInfo*>(Header());
  }
  TkxGridBandedTableView* BandedView() const {
    return static_cast<TkxGridBandedTableView*>(GridView());
  }
  TColor FixedBandSeparatorColor();
  int FixedBandSeparatorWidth();
  // The layout's lines, at least 1.
  int LineCount();
};

// ---------------------------------------------------------------------------
// Hit tests

// A band, its header or its header's sizing edge; container 0 is the view's
// header, 1 the customization form's band list.
class TkxGridBandHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridBandHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 252;
  TkxGridBand* Band = nullptr;
  int BandContainerKind = 0;
  int VisibleRowIndex = -1;
};

class TkxGridBandHeaderHitTest : public TkxGridBandHitTest {
  KL_CLASS_EXTERN(TkxGridBandHeaderHitTest, TkxGridBandHitTest)
 public:
  static constexpr int Code = 253;
  // The band moving object when the band can move.
  TkxDragAndDropObjectClass DragAndDropObjectClass() override;
};

class TkxGridBandHeaderSizingEdgeHitTest : public TkxGridBandHitTest {
  KL_CLASS_EXTERN(TkxGridBandHeaderSizingEdgeHitTest, TkxGridBandHitTest)
 public:
  static constexpr int Code = 254;
  TCursor Cursor() override { return GridHorzSizeCursor(); }
  // The band sizing object.
  TkxDragAndDropObjectClass DragAndDropObjectClass() override;
};

// ---------------------------------------------------------------------------
// Painters

// The bands in the order left-fixed, right-fixed, the others.
class TkxGridBandedHeaderPainter : public TkxGridHeaderPainter {
  KL_CLASS_EXTERN(TkxGridBandedHeaderPainter, TkxGridHeaderPainter)
 public:
  using TkxGridHeaderPainter::TkxGridHeaderPainter;
  void DrawItems() override;
};

// The band header, its rows of column headers, then its own background.
class TkxGridBandPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxGridBandPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  void DrawContent() override;
  bool ExcludeFromClipRect() override { return true; }
};

// A band header drawn by the look-and-feel painter as a column header.
class TkxGridBandHeaderPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxGridBandHeaderPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  void DrawBorders() override {}
  void DrawContent() override;
  void DoPaint() override;
  bool ExcludeFromClipRect() override { return true; }

 private:
  bool IsPressed();
  bool DrawBitmapBackground(TkxCanvas* ACanvas, void* AData);
};

// The footer's cells band by band; scrolled cells stay out of the fixed bands.
class TkxGridBandedFooterPainter : public TkxGridFooterPainter {
  KL_CLASS_EXTERN(TkxGridBandedFooterPainter, TkxGridFooterPainter)
 public:
  using TkxGridFooterPainter::TkxGridFooterPainter;
  void DrawItems() override;
};

// The rows of the banded view.
class TkxGridBandedRowsPainter : public TkxGridRowsPainter {
  KL_CLASS_EXTERN(TkxGridBandedRowsPainter, TkxGridRowsPainter)
 public:
  using TkxGridRowsPainter::TkxGridRowsPainter;
  // The cells of the left-fixed bands, then of the right-fixed ones, then
  // the others, each band's cells area item after its cells; within the
  // cells area when the row shows it.
  static void DrawDataRowCells(TkxGridDataRowViewInfo* ARowViewInfo, TkxCanvas* ACanvas);
};

// The cells area paints its band items; the rows painter paints them band
// by band itself.
class TkxGridBandedDataRowCellsAreaPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxGridBandedDataRowCellsAreaPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  void DoPaint() override;
};

// The separator strip, the grid-line strips, then the background and borders.
class TkxGridBandedDataRowCellsAreaItemPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxGridBandedDataRowCellsAreaItemPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  void DoPaint() override;
  // Scrolled bands painted later stay out of a fixed band's part of the row.
  bool ExcludeFromClipRect() override { return true; }
};

// ---------------------------------------------------------------------------
// Data rows

// The banded view's data rows paint their cells band by band.
class TkxGridBandedViewData : public TkxGridViewData {
  KL_CLASS_EXTERN(TkxGridBandedViewData, TkxGridViewData)
 public:
  using TkxGridViewData::TkxGridViewData;
  TkxCustomGridRecordClass GetRecordClass(const TkxRowInfo& ARecordInfo) override;
  TkxCustomGridRecordClass GetNewItemRecordClass() override;
};

class TkxGridBandedNewItemRow : public TkxGridNewItemRow {
  KL_CLASS_EXTERN(TkxGridBandedNewItemRow, TkxGridNewItemRow)
 public:
  using TkxGridNewItemRow::TkxGridNewItemRow;
  TClass GetViewInfoClass() override;
};

// The new-item row's cells take their lines of the row's height too.
class TkxGridBandedNewItemRowViewInfo : public TkxGridNewItemRowViewInfo {
  KL_CLASS_EXTERN(TkxGridBandedNewItemRowViewInfo, TkxGridNewItemRowViewInfo)
 public:
  using TkxGridNewItemRowViewInfo::TkxGridNewItemRowViewInfo;
  int GetCellHeightAt(int AIndex) override;
  int GetCellTop(int AIndex) override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
};

class TkxGridBandedNewItemRowPainter : public TkxGridNewItemRowPainter {
  KL_CLASS_EXTERN(TkxGridBandedNewItemRowPainter, TkxGridNewItemRowPainter)
 public:
  using TkxGridNewItemRowPainter::TkxGridNewItemRowPainter;
  void Paint() override;
};

class TkxGridBandedDataRow : public TkxGridDataRow {
  KL_CLASS_EXTERN(TkxGridBandedDataRow, TkxGridDataRow)
 public:
  using TkxGridDataRow::TkxGridDataRow;
  TClass GetViewInfoClass() override;
};

class TkxGridBandedDataRowViewInfo : public TkxGridDataRowViewInfo {
  KL_CLASS_EXTERN(TkxGridBandedDataRowViewInfo, TkxGridDataRowViewInfo)
 public:
  using TkxGridDataRowViewInfo::TkxGridDataRowViewInfo;
  // The cells take their lines of the row's height.
  int GetCellHeightAt(int AIndex) override;
  int GetCellTop(int AIndex) override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
};

// The cells of the left-fixed bands, then of the right-fixed ones, then the
// others, each band kept out of the clip once painted: scrolled cells never
// cover a fixed band.
class TkxGridBandedDataRowPainter : public TkxGridDataRowPainter {
  KL_CLASS_EXTERN(TkxGridBandedDataRowPainter, TkxGridDataRowPainter)
 public:
  using TkxGridDataRowPainter::TkxGridDataRowPainter;
  void Paint() override;
};

// The rows of the table view: the row view info base (heights, level
// indents, separators, group footers, focus rectangle, hit tests and mouse),
// the data row with its cells made on demand, its cells area and preview
// band, the new-item row, the group row with its group cell, and the
// painters of these rows and cells.
#pragma once

#include <vector>

#include "kxGridDetailsSite.h"
#include "kxGridTableFooterViewInfo.h"
#include "kxGridTableHitTest.h"
#include "kxGridTableViewInfo.h"

class TkxGridCellViewInfo;
class TkxGridColumnHeaderViewInfo;
class TkxGridDataCellViewInfo;
class TkxGridDataRowCellsAreaViewInfo;
class TkxGridDataRowViewInfo;
class TkxGridDetailsAreaViewInfo;
class TkxGridDetailsSiteViewInfo;
class TkxGridExpandButtonCellViewInfo;
class TkxGridGroupCellViewInfo;
class TkxGridMasterDataRowViewInfo;
class TkxGridPreviewCellViewInfo;
class TkxCustomGridRowViewInfo;

// Class references of a row's own cells (cells area, group cell, expand
// button cell, details area): the virtual constructor takes the row.
class TkxGridCellViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxGridCellViewInfo* CreateCell(TkxCustomGridRowViewInfo* ARow) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridCellViewInfo* CreateCell(TkxCustomGridRowViewInfo* ARow) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomGridRowViewInfo*>)
        return Base::CreateCell(ARow);
      else
        return ::Create<C>(ARow);
    }
  };
};
using TkxGridCellViewInfoClass = const TkxGridCellViewInfoMeta*;

// Class references of the cells of one column in a data row (and of the
// preview band): the virtual constructor takes the row and the column.
class TkxGridDataCellViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxGridDataCellViewInfo* CreateCell(TkxGridDataRowViewInfo* ARow,
                                              TkxGridColumn* AColumn) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridDataCellViewInfo* CreateCell(TkxGridDataRowViewInfo* ARow,
                                        TkxGridColumn* AColumn) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxGridDataRowViewInfo*, TkxGridColumn*>)
        return Base::CreateCell(ARow, AColumn);
      else
        return ::Create<C>(ARow, AColumn);
    }
  };
};
using TkxGridDataCellViewInfoClass = const TkxGridDataCellViewInfoMeta*;

// The preview band of a data row.
class TkxGridPreviewHitTest : public TkxGridRecordCellHitTest {
  KL_CLASS_EXTERN(TkxGridPreviewHitTest, TkxGridRecordCellHitTest)
 public:
  static constexpr int Code = 231;
};

// ---------------------------------------------------------------------------
// Row base

class TkxCustomGridRowViewInfo : public TkxCustomGridRecordViewInfo {
  KL_CLASS_EXTERN(TkxCustomGridRowViewInfo, TkxCustomGridRecordViewInfo)
 public:
  TkxCustomGridRowViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo,
                           TkxCustomGridRecord* ARecord);
  // The group footers and the indicator item come from virtual questions,
  // so not in the constructor.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The virtual operations, in their table's order.
  virtual bool CanSize() { return false; }
  virtual void CheckHeight(int& AHeight) { (void)AHeight; }
  // The part of the height that row sizing sets.
  virtual int GetSizedHeight() { return GetDataHeight(); }
  // Group footers, row separator and the last horizontal grid line.
  virtual int GetBottomPartHeight();
  virtual int GetDataLeft();
  virtual int GetDataHeight();
  virtual int GetCellsAreaLeft() { return GetDataLeft(); }
  virtual int GetCellsAreaWidth() { return GetContentWidth(); }
  virtual void GetBottomLineBounds(TRect& R);
  virtual int GetHeightForVisibleCount() { return GetHeight(); }
  virtual int GetNonSizedHeight() { return GetHeight() - GetSizedHeight(); }
  virtual int GetCurrentHeight() { return GetHeight(); }
  virtual void GetSeparatorBounds(TRect& R);
  virtual TColor GetSeparatorColor();
  virtual bool HasSeparator() { return true; }
  virtual bool HasFooter(int ALevel);
  virtual bool HasLastHorzGridLine();
  virtual void SetHeight(int AValue) { (void)AValue; }
  virtual TkxGridRowFootersViewInfoClass GetFootersViewInfoClass();
  // The widest the row shows the column: its cell, its group footer cells.
  virtual int GetCellBestFitWidth(TkxGridColumn* AColumn);
  // A master row's details site; nothing in the other rows.
  virtual void ControlFocusChanged() {}
  virtual void VisibilityChanged(bool AVisible) { (void)AVisible; }
  // The data area: from the data left to the right edge, as high as the data.
  virtual void GetBounds(TRect& R);

  int CalculateHeight() override { return GetBottomPartHeight(); }
  int CalculateWidth() override { return RowsViewInfo()->GetColumnsWidth(); }
  int GetContentWidth() override { return GetWidth() - GetLevelIndent(); }
  bool GetVisible() override;
  int GetWidth() override { return RowsViewInfo()->GetColumnsWidth(); }
  void GetBackgroundBitmapBounds(TRect& R) override { GetBounds(R); }
  void GetFocusRectBounds(TRect& R) override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  bool MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  void Offset(int DX, int DY) override;
  void ResetCalculated() override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  TColor GetBorderColor(TkxBorder ASide) override { return (void)ASide, clNone; }
  int GetBorderWidth(TkxBorder ASide) override { return (void)ASide, 0; }
  // A cell drawn selected never shows the row's background bitmap.
  virtual bool CellHasBackgroundBitmap(TkxCustomGridCellViewInfo* ACell, bool ASelected) {
    return (void)ACell, !ASelected && HasBackgroundBitmap();
  }

  TkxGridRowsViewInfo* RowsViewInfo() const {
    return static_cast<TkxGridRowsViewInfo*>(RecordsViewInfo());
  }
  TkxGridTableViewInfo* TableViewInfo() const { return RowsViewInfo()->TableViewInfo(); }
  TkxGridTableView* GridTableView() const { return RowsViewInfo()->TableView(); }
  TkxGridLines GetGridLines();
  int Level();
  int GetLevelIndent();
  int GetSeparatorHeight() { return HasSeparator() ? RowsViewInfo()->GetSeparatorWidth() : 0; }
  // ALevel -1: the whole indent area; else the strip of that level, ending
  // at the top of the group footer that closes it.
  void GetLevelIndentBounds(int ALevel, TRect& R);
  // The three pieces of a level's strip: the filled inside, the vertical
  // line at its right and the line under the last row of the group.
  void GetLevelIndentInnerBounds(int ALevel, TRect& R);
  void GetLevelIndentVertLineBounds(int ALevel, TRect& R);
  void GetLevelIndentHorzLineBounds(int ALevel, TRect& R);
  // The row is the last of the group at ADepth: the last row of the view,
  // or the next row lies at that depth or above.
  bool EndsGroupAt(int ADepth);
  // The group footers, innermost first; each knows the group depth it closes.
  TkxGridRowFootersViewInfo* Footers() const { return footers_; }
  TkxGridRowFooterViewInfo* FooterForLevel(int ALevel) const;
  int FootersHeight() { return footers_ ? footers_->GetHeight() : 0; }
  // The row's item in the indicator, nil without an indicator.
  TkxGridIndicatorRowItemViewInfo* IndicatorItem() const { return indicatorItem_; }
  // Places a square expand button in AArea: at its left plus the offset,
  // centred vertically.
  void PlaceExpandButton(const TRect& AArea, TRect& R);

 protected:
  // The footer levels follow HasFooter; they are made anew at each Calculate.
  void RecreateFooters();

 private:
  TkxGridRowFootersViewInfo* footers_ = nullptr;
  TkxGridIndicatorRowItemViewInfo* indicatorItem_ = nullptr;
};

// ---------------------------------------------------------------------------
// Cells of a row

class TkxGridCellViewInfo : public TkxGridTableCellViewInfo {
  KL_CLASS_META_EXTERN(TkxGridCellViewInfo, TkxGridTableCellViewInfo, TkxGridCellViewInfoMeta)
 public:
  using TkxGridTableCellViewInfo::TkxGridTableCellViewInfo;
  TColor GetBorderColor(TkxBorder ASide) override;
  int GetBorderWidth(TkxBorder ASide) override;
  void GetViewParams(TkxViewParams& AParams) override;
  int CalculateHeight() override { return 0; }
  int CalculateWidth() override { return 0; }
  TkxCustomGridRowViewInfo* GetRowViewInfo() const {
    return static_cast<TkxCustomGridRowViewInfo*>(RecordViewInfo());
  }
  TkxGridLines GetGridLines() { return GetRowViewInfo()->GetGridLines(); }
};

class TkxGridDataRowViewInfo;

// The cell of one column in a data row.
class TkxGridDataCellViewInfo : public TkxGridTableDataCellViewInfo {
  KL_CLASS_META_EXTERN(TkxGridDataCellViewInfo, TkxGridTableDataCellViewInfo, TkxGridDataCellViewInfoMeta)
 public:
  TkxGridDataCellViewInfo(TkxGridDataRowViewInfo* ARow, TkxGridColumn* AColumn);
  int CalculateWidth() override;
  TColor GetBorderColor(TkxBorder ASide) override;
  int GetBorderWidth(TkxBorder ASide) override;
  TkxBorders GetBorders() override;
  bool GetMultiLine() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void ResetCalculated() override;
  // The width the cell's value needs on one line, with the content offsets.
  virtual int GetBestFitWidth();
  TkxGridDataRowViewInfo* RowViewInfo() const;
  TkxGridColumn* Column() const { return static_cast<TkxGridColumn*>(Item()); }
};

// One cell over the cells area of a row when no column is visible.
class TkxGridDataRowCellsAreaViewInfo : public TkxGridCellViewInfo {
  KL_CLASS_EXTERN(TkxGridDataRowCellsAreaViewInfo, TkxGridCellViewInfo)
 public:
  explicit TkxGridDataRowCellsAreaViewInfo(TkxCustomGridRowViewInfo* ARow);
  // False only when a preview of some height lies below the cells.
  virtual bool IsBottom();
  virtual bool CalculateVisible();
  TkxBorders GetBorders() override;
};

// The preview band: the preview column's text across the row.
class TkxGridPreviewCellViewInfo : public TkxGridDataCellViewInfo {
  KL_CLASS_EXTERN(TkxGridPreviewCellViewInfo, TkxGridDataCellViewInfo)
 public:
  using TkxGridDataCellViewInfo::TkxGridDataCellViewInfo;
  int CalculateHeight() override;
  int CalculateWidth() override;
  TBitmap* GetBackgroundBitmap() override;
  TkxBorders GetBorders() override;
  int GetHeight() override;
  TClass GetHitTestClass() override { return &TkxGridPreviewHitTest::StaticClass(); }
  bool GetMultiLine() override { return true; }
  void GetEditContentOffsets(TRect& AOffsets) override;
  int GetMaxLineCount() override;
  void GetViewParams(TkxViewParams& AParams) override;
  // Whether the height follows the text.
  virtual bool GetTextAutoHeight();
};

// ---------------------------------------------------------------------------
// Data row

class TkxGridDataRowViewInfo : public TkxCustomGridRowViewInfo {
  KL_CLASS_EXTERN(TkxGridDataRowViewInfo, TkxCustomGridRowViewInfo)
 public:
  TkxGridDataRowViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo,
                         TkxCustomGridRecord* ARecord);
  // The cells area and the preview come from virtual class questions.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The virtual operations, in their table's order.
  virtual void CalculateCell(int AIndex);
  virtual int GetCellHeightAt(int AIndex);
  virtual int CalculateCellHeight();
  virtual int GetCellLeft(int AIndex);
  virtual int GetCellTop(int AIndex);
  virtual void CalculateCellsAreaBounds(TRect& R);
  virtual TClass GetCellsAreaViewInfoClass();
  virtual TClass GetCellViewInfoClass(int AIndex);
  virtual int GetCellWidth(int AIndex);
  virtual TClass GetPreviewViewInfoClass();
  virtual bool HasPreview();
  virtual bool IsCellVisible(int AIndex);
  virtual void CellCalculationReset() {}
  virtual TkxBorders GetCellBorders(bool AIsRight, bool AIsBottom);

  int CalculateHeight() override;
  bool CanSize() override;
  void CheckHeight(int& AHeight) override;
  int GetSizedHeight() override;
  bool GetAutoHeight();
  void GetBackgroundBitmapBounds(TRect& R) override;
  void SetHeight(int AValue) override;
  void Offset(int DX, int DY) override;
  // A record change: each cell reads its value again where it lies (a value
  // written while the record is edited), nothing is laid out anew.
  void Recalculate() override;
  void ResetCalculated() override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  void GetCellBoundsForItem(TkxCustomGridTableItem* AItem, TRect& R) override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void GetExpandButtonAreaBounds(TRect& R) override { R = TRect(); }

  // The cell at a visible-column index, made on first access.
  TkxGridDataCellViewInfo* Cells(int AIndex);
  // The cell at AIndex when it exists, else nil.
  TkxGridDataCellViewInfo* CellOrNil(int AIndex) const;
  int CellCount() const { return static_cast<int>(cells_.size()); }
  // The cells that exist now.
  int LiveCellCount() const;
  TkxGridTableDataCellViewInfo* GetCellViewInfoByItem(TkxCustomGridTableItem* AItem);
  int GetCellBestFitWidth(TkxGridColumn* AColumn) override;
  TkxGridDataRowCellsAreaViewInfo* CellsAreaViewInfo() const { return cellsArea_; }
  TkxGridPreviewCellViewInfo* PreviewViewInfo() const { return preview_; }
  int PreviewHeight();
  // The header cell of a visible-column index, nil without a header.
  TkxGridColumnHeaderViewInfo* HeaderCell(int AIndex);

  int CellHeight = 0;
  TRect CellsAreaBounds;

 protected:
  void FreeCell(int AIndex);

 private:
  std::vector<TkxGridDataCellViewInfo*> cells_;
  TkxGridDataRowCellsAreaViewInfo* cellsArea_ = nullptr;
  TkxGridPreviewCellViewInfo* preview_ = nullptr;
};

// ---------------------------------------------------------------------------
// New-item row

class TkxGridNewItemRowViewInfo : public TkxGridDataRowViewInfo {
  KL_CLASS_EXTERN(TkxGridNewItemRowViewInfo, TkxGridDataRowViewInfo)
 public:
  using TkxGridDataRowViewInfo::TkxGridDataRowViewInfo;

  virtual void GetNewItemSeparatorBounds(TRect& R);
  // The info text shows unless the row is focused in the focused view.
  virtual bool ShowInfoText();

  TAlignment GetAlignmentHorz() override { return taCenter; }
  TkxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  bool CalculateSelected() override;
  int GetBottomPartHeight() override;
  int GetCellLeft(int AIndex) override;
  int GetCellWidth(int AIndex) override;
  int GetHeight() override;
  bool HasPreview() override { return false; }
  bool HasSeparator() override { return false; }
  bool HasLastHorzGridLine() override { return false; }
  void GetText(AnsiString& AText) override;
  void GetTextAreaBounds(TRect& R) override;
  void GetViewParams(TkxViewParams& AParams) override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void ResetCalculated() override;
  int CalculateHeight() override;

  int CachedHeight = 0;
};

// ---------------------------------------------------------------------------
// Master data row

// Class references of master rows' details sites: the virtual constructor
// takes the row.
class TkxGridDetailsSiteViewInfoMeta : public TkxCustomGridDetailsSiteViewInfo::MetaClass {
  using BaseMeta = TkxCustomGridDetailsSiteViewInfo::MetaClass;

 public:
  using BaseMeta::BaseMeta;
  virtual TkxGridDetailsSiteViewInfo* CreateSite(TkxGridMasterDataRowViewInfo* ARow) const;

  template <class Base, class C>
  class Ctor : public BaseMeta::template Ctor<Base, C> {
    using Inherited = typename BaseMeta::template Ctor<Base, C>;

   public:
    using Inherited::Inherited;
    TkxGridDetailsSiteViewInfo* CreateSite(TkxGridMasterDataRowViewInfo* ARow) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxGridMasterDataRowViewInfo*>)
        return Base::CreateSite(ARow);
      else
        return ::Create<C>(ARow);
    }
  };
};
using TkxGridDetailsSiteViewInfoClass = const TkxGridDetailsSiteViewInfoMeta*;

// The site of a master row's detail views: the tabs of the detail levels and
// the active detail view, under the row's cells.
class TkxGridDetailsSiteViewInfo : public TkxCustomGridDetailsSiteViewInfo {
  KL_CLASS_META_EXTERN(TkxGridDetailsSiteViewInfo, TkxCustomGridDetailsSiteViewInfo,
                TkxGridDetailsSiteViewInfoMeta)
 public:
  explicit TkxGridDetailsSiteViewInfo(TkxGridMasterDataRowViewInfo* ARowViewInfo);

  // Passed on to the active detail view while the site shows.
  virtual void ControlFocusChanged();
  // The row is expanded.
  virtual bool IsVisible();

  TkxCanvas* GetSiteCanvas() override;
  // Height, normal height and width are kept in the row's cache entry.
  int GetSiteHeight() override;
  int GetNormalSiteHeight() override;
  int GetSiteWidth() override;
  TkxCustomLookAndFeelPainterClass GetSiteLookAndFeelPainter() override;
  // The room the rows area offers below the cells, within the level's limit.
  int GetMaxSiteHeight() override;
  int GetSiteHeightLimit() override;
  int GetMaxSiteWidth() override;
  TkxCustomGridView* FindActiveGridView() override;
  bool HasActiveGridView() override;
  TkxGridLevel* GetActiveLevel() override;
  void InitTabHitTest(TkxGridDetailsSiteTabHitTest* AHitTest) override;
  void ChangeActiveLevel(TkxGridLevel* ALevel) override;

  TkxGridMasterDataRowViewInfo* const RowViewInfo;
};

// The cell left of a master row's cells that holds its expand button; it
// runs down beside the detail.
class TkxGridExpandButtonCellViewInfo : public TkxGridCellViewInfo {
  KL_CLASS_EXTERN(TkxGridExpandButtonCellViewInfo, TkxGridCellViewInfo)
 public:
  using TkxGridCellViewInfo::TkxGridCellViewInfo;
  virtual int GetExpandButtonAreaWidth();
  int CalculateHeight() override;
  int CalculateWidth() override;
  TBitmap* GetBackgroundBitmap() override;
  // The right border runs only beside the detail, not beside the cells.
  void GetBorderBounds(TkxBorder ASide, TRect& R) override;
  TkxBorders GetBorders() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  TkxGridMasterDataRowViewInfo* RowViewInfo() const;
};

// A cell over the details site: it draws the grid line under the detail.
class TkxGridDetailsAreaViewInfo : public TkxGridCellViewInfo {
  KL_CLASS_EXTERN(TkxGridDetailsAreaViewInfo, TkxGridCellViewInfo)
 public:
  using TkxGridCellViewInfo::TkxGridCellViewInfo;
  int CalculateHeight() override;
  int CalculateWidth() override;
  TkxBorders GetBorders() override;
  TkxGridMasterDataRowViewInfo* RowViewInfo() const;
};

class TkxGridMasterDataRowViewInfo : public TkxGridDataRowViewInfo {
  KL_CLASS_EXTERN(TkxGridMasterDataRowViewInfo, TkxGridDataRowViewInfo)
 public:
  using TkxGridDataRowViewInfo::TkxGridDataRowViewInfo;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The rows area's room below ATop less AHeight.
  virtual int CalculateMaxDetailsHeight(int AHeight);
  virtual TClass GetDetailsAreaViewInfoClass();
  virtual TClass GetDetailsSiteViewInfoClass();
  virtual TClass GetExpandButtonCellViewInfoClass();

  void CalculateExpandButtonBounds(TRect& R) override;
  int CalculateHeight() override;
  void ControlFocusChanged() override;
  // Only the cells: the details site lies below the data part.
  int GetDataHeight() override;
  int GetCellsAreaLeft() override;
  int GetCellsAreaWidth() override;
  void GetExpandButtonAreaBounds(TRect& R) override;
  int GetHeightForVisibleCount() override;
  bool IsDetailVisible(TkxCustomGridView* ADetail) override;
  void VisibilityChanged(bool AVisible) override;
  void Offset(int DX, int DY) override;
  void ResetCalculated() override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  TkxCustomGridCellPainterClass GetPainterClass() override;

  TkxGridMasterDataRow* MasterRow() const;
  // The details site shows: the row is expanded.
  bool IsDetailsSiteVisible();
  TkxGridDetailsAreaViewInfo* DetailsAreaViewInfo() const { return detailsArea_; }
  TkxGridDetailsSiteViewInfo* DetailsSiteViewInfo() const { return detailsSite_; }
  TkxGridExpandButtonCellViewInfo* ExpandButtonCellViewInfo() const { return expandButtonCell_; }
  int MaxDetailsHeight = 0;

 private:
  TkxGridDetailsAreaViewInfo* detailsArea_ = nullptr;
  TkxGridDetailsSiteViewInfo* detailsSite_ = nullptr;
  TkxGridExpandButtonCellViewInfo* expandButtonCell_ = nullptr;
};

// ---------------------------------------------------------------------------
// Group row

class TkxGridGroupRowViewInfo;

// The cell that covers a group row and shows its caption.
class TkxGridGroupCellViewInfo : public TkxGridCellViewInfo {
  KL_CLASS_EXTERN(TkxGridGroupCellViewInfo, TkxGridCellViewInfo)
 public:
  explicit TkxGridGroupCellViewInfo(TkxCustomGridRowViewInfo* ARow);
  bool DoCustomDraw(TkxCanvas* ACanvas) override;
  bool HasCustomDraw() override;
  int CalculateHeight() override;
  int CalculateWidth() override;
  TAlignment GetAlignmentHorz() override { return taLeftJustify; }
  TkxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  TBitmap* GetBackgroundBitmap() override;
  TkxBorders GetBorders() override;
  void GetText(AnsiString& AText) override;
  void GetTextAreaBounds(TRect& R) override;
  void GetViewParams(TkxViewParams& AParams) override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  TkxGridGroupRowViewInfo* RowViewInfo() const;
};

class TkxGridGroupRowViewInfo : public TkxCustomGridRowViewInfo {
  KL_CLASS_EXTERN(TkxGridGroupRowViewInfo, TkxCustomGridRowViewInfo)
 public:
  TkxGridGroupRowViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo,
                          TkxCustomGridRecord* ARecord);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The piece of an expanded row's separator under its expand button area.
  virtual void GetIndentSeparatorBounds(TRect& R);
  virtual TClass GetCellViewInfoClass();

  int CalculateHeight() override;
  bool CanSize() override;
  void SetHeight(int AValue) override;
  bool HasFooter(int ALevel) override;
  void GetSeparatorBounds(TRect& R) override;
  void GetExpandButtonAreaBounds(TRect& R) override;
  void CalculateExpandButtonBounds(TRect& R) override;
  void Offset(int DX, int DY) override;
  void ResetCalculated() override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  TkxCustomGridCellPainterClass GetPainterClass() override;

  TkxGridGroupCellViewInfo* CellViewInfo() const { return cell_; }

 private:
  TkxGridGroupCellViewInfo* cell_ = nullptr;
};

// ---------------------------------------------------------------------------
// Painters

class TkxCustomGridRowPainter : public TkxCustomGridRecordPainter {
  KL_CLASS_EXTERN(TkxCustomGridRowPainter, TkxCustomGridRecordPainter)
 public:
  using TkxCustomGridRecordPainter::TkxCustomGridRecordPainter;
  TkxCustomGridRowViewInfo* RowViewInfo() const {
    return static_cast<TkxCustomGridRowViewInfo*>(ViewInfo());
  }
  virtual void DrawFooters();
  virtual void DrawLevelIndents();
  virtual void DrawLevelIndent(int ALevel, const TRect& AInner, const TRect& AVert,
                               const TRect& AHorz);
  virtual void DrawSeparator();
  virtual void DrawLastHorzGridLine();
  void DrawBackground() override;
  // The group footers, level indents, last grid line and separator, then the record.
  void DoPaint() override;
};

class TkxGridDataRowPainter : public TkxCustomGridRowPainter {
  KL_CLASS_EXTERN(TkxGridDataRowPainter, TkxCustomGridRowPainter)
 public:
  using TkxCustomGridRowPainter::TkxCustomGridRowPainter;
  virtual bool DrawsCells() { return true; }
  TkxGridDataRowViewInfo* DataRowViewInfo() const {
    return static_cast<TkxGridDataRowViewInfo*>(ViewInfo());
  }
  // The cells cover the data area with their own backgrounds.
  void DrawBackground() override;
  void Paint() override;
};

class TkxGridNewItemRowPainter : public TkxGridDataRowPainter {
  KL_CLASS_EXTERN(TkxGridNewItemRowPainter, TkxGridDataRowPainter)
 public:
  using TkxGridDataRowPainter::TkxGridDataRowPainter;
  bool DrawsCells() override;
  void DrawBackground() override;
  virtual void DrawNewItemRowSeparator();
  void Paint() override;
};

class TkxGridGroupCellPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxGridGroupCellPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  void DrawBorder(TkxBorder ASide) override;
};

class TkxGridGroupRowPainter : public TkxCustomGridRowPainter {
  KL_CLASS_EXTERN(TkxGridGroupRowPainter, TkxCustomGridRowPainter)
 public:
  using TkxCustomGridRowPainter::TkxCustomGridRowPainter;
  void DrawBackground() override {}
  void DrawSeparator() override;
  void Paint() override;
};

class TkxGridExpandButtonCellPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxGridExpandButtonCellPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  void DrawBorder(TkxBorder ASide) override;
};

class TkxGridMasterDataRowPainter : public TkxGridDataRowPainter {
  KL_CLASS_EXTERN(TkxGridMasterDataRowPainter, TkxGridDataRowPainter)
 public:
  using TkxGridDataRowPainter::TkxGridDataRowPainter;
  TkxGridMasterDataRowViewInfo* MasterRowViewInfo() const {
    return static_cast<TkxGridMasterDataRowViewInfo*>(ViewInfo());
  }
  virtual void DrawExpandButtonCell();
  virtual void DrawDetails();
  virtual void DrawDetailsArea();
  bool CanPaint() override;
  void Paint() override;
};

class TkxGridDataCellPainter : public TkxGridTableDataCellPainter {
  KL_CLASS_EXTERN(TkxGridDataCellPainter, TkxGridTableDataCellPainter)
 public:
  using TkxGridTableDataCellPainter::TkxGridTableDataCellPainter;
  // Borders go to the view painter's grid lines while it collects them.
  void DrawBorder(TkxBorder ASide) override;
  bool ExcludeFromClipRect() override;
};

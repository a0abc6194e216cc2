// The layout of the table view: the stack of horizontal parts above and
// below the rows (group-by box, column header, footer, filter bar), the
// indicator column at the left edge, the rows area with the new-item row,
// the sizes the rest of the grid asks of a table (the width and height a
// view needs, the rows that fit a height, the grid-mode buffer size), and
// the per-record height cache of the table's rows.
#pragma once

#include <vector>

#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableView.h"

class TkxCustomGridPartViewInfo;
class TkxGridFilterViewInfo;
class TkxGridFooterViewInfo;
class TkxGridGroupByBoxViewInfo;
class TkxGridHeaderViewInfo;
class TkxGridIndicatorViewInfo;
class TkxGridRowsViewInfo;
class TkxGridTableViewInfo;

// Where a part sits: above or below the rows.
enum TkxGridPartAlignment { gpaTop, gpaBottom };

// ---------------------------------------------------------------------------
// Height cache

// A table row also keeps its preview height.
class TkxGridTableViewInfoCacheItem : public TkxCustomGridTableViewInfoCacheItem {
  KL_CLASS_EXTERN(TkxGridTableViewInfoCacheItem, TkxCustomGridTableViewInfoCacheItem)
 public:
  using TkxCustomGridTableViewInfoCacheItem::TkxCustomGridTableViewInfoCacheItem;
  void UnassignValues(bool AKeepMaster) override;
  int PreviewHeight() const { return previewHeight_; }
  void SetPreviewHeight(int Value) {
    previewHeight_ = Value;
    isPreviewHeightAssigned_ = true;
  }
  bool IsPreviewHeightAssigned() const { return isPreviewHeightAssigned_; }

 private:
  int previewHeight_ = 0;
  bool isPreviewHeightAssigned_ = false;
};

// A row of a master view also keeps the sizes of its details site.
class TkxGridMasterTableViewInfoCacheItem : public TkxGridTableViewInfoCacheItem {
  KL_CLASS_EXTERN(TkxGridMasterTableViewInfoCacheItem, TkxGridTableViewInfoCacheItem)
 public:
  using TkxGridTableViewInfoCacheItem::TkxGridTableViewInfoCacheItem;
  // Clears every value and, for a master row whose detail view exists, the
  // detail's cache too: a changed master row changes its details' heights.
  void UnassignValues(bool AKeepMaster) override;
  int DetailsSiteHeight() const { return detailsSiteHeight_; }
  void SetDetailsSiteHeight(int Value) {
    detailsSiteHeight_ = Value;
    isDetailsSiteHeightAssigned_ = true;
  }
  bool IsDetailsSiteHeightAssigned() const { return isDetailsSiteHeightAssigned_; }
  int DetailsSiteNormalHeight() const { return detailsSiteNormalHeight_; }
  void SetDetailsSiteNormalHeight(int Value) {
    detailsSiteNormalHeight_ = Value;
    isDetailsSiteNormalHeightAssigned_ = true;
  }
  bool IsDetailsSiteNormalHeightAssigned() const { return isDetailsSiteNormalHeightAssigned_; }
  int DetailsSiteWidth() const { return detailsSiteWidth_; }
  void SetDetailsSiteWidth(int Value) {
    detailsSiteWidth_ = Value;
    isDetailsSiteWidthAssigned_ = true;
  }
  bool IsDetailsSiteWidthAssigned() const { return isDetailsSiteWidthAssigned_; }

 private:
  int detailsSiteHeight_ = 0;
  bool isDetailsSiteHeightAssigned_ = false;
  int detailsSiteNormalHeight_ = 0;
  bool isDetailsSiteNormalHeightAssigned_ = false;
  int detailsSiteWidth_ = 0;
  bool isDetailsSiteWidthAssigned_ = false;
  bool unassigning_ = false;
};

class TkxGridTableViewInfoCache : public TkxCustomGridTableViewInfoCache {
  KL_CLASS_EXTERN(TkxGridTableViewInfoCache, TkxCustomGridTableViewInfoCache)
 public:
  using TkxCustomGridTableViewInfoCache::TkxCustomGridTableViewInfoCache;
  // Master rows keep their details' sizes as well.
  TkxCustomGridViewInfoCacheItemClass GetItemClass() override;
};

// ---------------------------------------------------------------------------
// Parts

// Class references of the table view info's parts and indicator: the
// virtual constructor that takes the owning table view info.
class TkxGridTablePartMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomGridViewCellViewInfo* CreatePart(TkxGridTableViewInfo* AGridViewInfo) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomGridViewCellViewInfo* CreatePart(TkxGridTableViewInfo* AGridViewInfo) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxGridTableViewInfo*>)
        return Base::CreatePart(AGridViewInfo);
      else
        return ::Create<C>(AGridViewInfo);
    }
  };
};
using TkxGridTablePartClass = const TkxGridTablePartMeta*;

// A horizontal band of the table view stacked above or below the rows.
class TkxCustomGridPartViewInfo : public TkxCustomGridViewCellViewInfo {
  KL_CLASS_META_EXTERN(TkxCustomGridPartViewInfo, TkxCustomGridViewCellViewInfo, TkxGridTablePartMeta)
 public:
  explicit TkxCustomGridPartViewInfo(TkxGridTableViewInfo* AGridViewInfo);

  // The virtual operations, in their table's order.
  virtual void CalculatePartBounds(TRect& R);
  virtual void CalculateInvisible();
  // The height first, then the rectangle: parts calculated later see the
  // heights of those calculated before.
  virtual void CalculateVisible();
  virtual TkxGridPartAlignment GetAlignment() = 0;
  // The part spans the view's client width instead of its own width.
  virtual bool GetIsAutoWidth() { return false; }
  // The part joins the owner's Parts list for as long as it lives.
  virtual bool IsPart() { return true; }
  // The part moves with the controller's horizontal scroll position.
  virtual bool GetIsScrollable() { return false; }

  int GetHeight() override;
  TColor GetBorderColor(TkxBorder ASide) override { return (void)ASide, clNone; }
  int GetBorderWidth(TkxBorder ASide) override { return (void)ASide, 0; }
  bool DoCustomDrawBackground(TkxCanvas* ACanvas) override;
  bool HasCustomDrawBackground() override;
  void InitHitTest(TkxCustomGridHitTest* AHitTest) override;

  // CalculateVisible when the part is visible, else CalculateInvisible.
  void MainCalculate();
  TkxGridTableViewInfo* TableViewInfo() const { return tableViewInfo_; }
  TkxGridTableView* TableView() const;
  // 0 until CalculateVisible ran.
  int CalculatedHeight = 0;

 protected:
  void Link() override;
  void Unlink() override;

 private:
  TkxGridTableViewInfo* tableViewInfo_;
  bool registered_ = false;
};

// ---------------------------------------------------------------------------
// Rows

class TkxGridRowsViewInfo : public TkxCustomGridRecordsViewInfo {
  KL_CLASS_EXTERN(TkxGridRowsViewInfo, TkxCustomGridRecordsViewInfo)
 public:
  explicit TkxGridRowsViewInfo(TkxCustomGridTableViewInfo* AViewInfo)
      : TkxCustomGridRecordsViewInfo(AViewInfo) {}
  // The new-item row, when the view shows one.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The virtual operations, in their table's order.
  virtual void CalculateConstants();
  virtual void CalculateRowsAreaBounds(TRect& R);
  virtual int CalculateRowHeight() { return CalculatedDataRowHeight; }
  virtual int CalculateGroupRowHeight();
  virtual int GetAvailableHeight(int ATop) { return RowsAreaBounds.Bottom - ATop; }
  virtual int CalculateDataRowHeight();
  virtual int GetDataRowFullHeight();
  virtual TBitmap* GetGroupBackgroundBitmap();
  virtual bool GetIsHeaderScrollable();
  // The new-item record's own row view info class.
  virtual TClass GetNewItemRowViewInfoClass();
  virtual int GetColumnsWidth();
  virtual int GetSeparatorWidth();
  virtual bool GetShowNewItemRow();
  // Grid lines only between columns and no row separator: the last row
  // draws the horizontal line under itself.
  virtual bool NeedsLastHorzGridLine(TkxCustomGridRecordViewInfo* ARow);
  virtual int CalculateGroupRowHeightForParams(const TkxViewParams& AParams);
  virtual bool GetCanSizeDataRows();
  // The cells area of a data row; none until the rows give theirs.
  virtual TClass GetCellsAreaViewInfoClass() { return nullptr; }
  virtual int GetRowMaxHeight(int ATop);
  virtual bool HasFixedDataRowHeight();
  // A calculated row height plus the horizontal grid line it draws.
  virtual int AdjustRecordHeight(int AHeight);
  // Rows from the top record downwards until the rows area is full.
  virtual void CalculateVisibleCount();

  void Calculate() override;
  void MainCalculate() override;
  void GetBounds(TRect& R) override;
  bool GetAutoDataRecordHeight() override;
  TClass GetPainterClass() override;
  int GetItemLeftBound(int AIndex) override { return (void)AIndex, RowsAreaBounds.Left; }
  // The base scrolls by the opposite of the distance the content moves.
  int GetItemPixelScrollSize(int ADelta) override { return -GetRecordScrollSize(ADelta); }
  int GetItemTopBound(int AIndex) override;
  void OffsetItem(int AIndex, int AOffset) override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  // The new-item row for index -1 and the new-item record.
  TkxCustomGridRecordViewInfo* GetRealItem(TkxCustomGridRecord* ARecord, int ARecordIndex) override;
  // Horizontally only: the rows area and every row with the bounds.
  void OffsetBounds(int DX, int DY) override;

  // The heights of the first |ADelta| rows: the distance the content moves,
  // negative when the rows scroll forwards.
  int GetRecordScrollSize(int ADelta);
  TkxGridTableViewInfo* TableViewInfo() const;
  TkxGridTableView* TableView() const;
  TkxCustomGridRecordViewInfo* NewItemRow() const { return newItemRow_; }
  int NewItemRowHeight();

  TRect RowsAreaBounds;
  int RowHeight = 0;
  int GroupRowHeight = 0;
  int RemainingHeight = 0;
  int CalculatedDataRowHeight = 0;
  int PartVisibleCount = 0;

 private:
  TkxCustomGridRecordViewInfo* newItemRow_ = nullptr;
};

// ---------------------------------------------------------------------------
// The view info

class TkxGridTableViewInfo : public TkxCustomGridTableViewInfo {
  KL_CLASS_EXTERN(TkxGridTableViewInfo, TkxCustomGridTableViewInfo)
 public:
  explicit TkxGridTableViewInfo(TkxCustomGridView* AGridView)
      : TkxCustomGridTableViewInfo(AGridView) {}

  // The virtual operations, in their table's order.
  virtual TkxCustomGridCellPainterClass GetFooterPainterClass();
  // The header's width; with ColumnAutoWidth and no width, the client width.
  virtual int CalculateColumnsWidth();
  virtual void GetPartBounds(TkxCustomGridPartViewInfo* APart, TRect& R);
  virtual TkxGridTablePartClass GetFilterViewInfoClass();
  // The indentation carried by the first column: the grouped levels, and
  // one more in a master view.
  virtual int GetLevelsIndent();
  virtual TkxGridTablePartClass GetFooterViewInfoClass();
  virtual int GetGridLineWidth() { return 1; }
  virtual TkxGridTablePartClass GetGroupByBoxViewInfoClass();
  virtual TkxGridTablePartClass GetHeaderViewInfoClass();
  virtual TkxGridTablePartClass GetIndicatorViewInfoClass();
  virtual TColor GetGridLineColor();
  virtual TClass GetHeaderViewInfoSpecificClass();
  // Everything but the data and group rows: the parts, the new-item row
  // and, when asked and shown, the horizontal scroll bar.
  virtual int GetNonRecordsAreaHeight(bool AAddHScrollBar);
  virtual TkxBorders GetCellBorders(bool AIsRight, bool AIsBottom);
  // A view whose rows hold several lines of cells places them by index; the
  // table puts every cell on the row's one line.
  virtual int GetCellHeight(int AIndex, int ACellHeight) { return (void)AIndex, ACellHeight; }
  virtual int GetCellTopOffset(int AIndex, int ACellHeight) {
    return (void)AIndex, (void)ACellHeight, 0;
  }
  virtual void CalculateVertScrollRects(int ADelta, TRect& AInvalidateRect, TRect& AScrollRect);
  virtual void CalculateHorzScrollRects(int ADelta, TRect& AScrollRect, TRect& AInvalidateRect);

  // The size questions of a table-like view.
  // Whole data rows the site's client height holds.
  virtual int GetFittingRecordCount();
  // The dataset buffer size in grid mode: a screen of rows and two more;
  // 0 (with a later refresh asked for) before the rows have a height.
  virtual int GetDefaultGridModeBufferCount();
  virtual void GetHorzScrollAreaBounds(TRect& R);
  virtual void GetVertScrollAreaBounds(TRect& R);
  // The scrollable parts move with the rows.
  virtual void DoOffset(int ADX, int ADY);
  // The height nearest below AHeight that shows whole rows (at least one).
  virtual int SnapHeightToRows(int AHeight, bool AExtraRow);
  virtual int GetHeightForRows(int ACount);

  void CreateViewInfos() override;
  void DestroyViewInfos(bool AIsRecreating) override;
  void RecreateViewInfos() override;
  void AfterCalculating() override;
  void BeforeCalculating() override;
  void Calculate() override;
  void GetDefaultClientBounds(TRect& R) override;
  // Laid out far left of any screen, so that nothing visible moves.
  void CalculateHeight(const TPoint& AMaxSize, int& AHeight, bool& AFullyVisible) override;
  void CalculateWidth(const TPoint& AMaxSize, int& AWidth) override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  TClass GetRecordsViewInfoClass() override { return &TkxGridRowsViewInfo::StaticClass(); }
  void OffsetRecords(int DX, int DY) override { DoOffset(DX, DY); }

  TkxGridTableView* TableView() const { return static_cast<TkxGridTableView*>(GridView()); }
  TkxGridTableController* TableController() const;
  TkxGridRowsViewInfo* RowsViewInfo() const {
    return static_cast<TkxGridRowsViewInfo*>(RecordsViewInfo());
  }
  // Cached; 0 until first asked after the view infos were made anew.
  int ColumnsWidth();
  TkxGridFooterViewInfo* Footer() const { return footer_; }
  TkxGridFilterViewInfo* FilterBar() const { return filterBar_; }
  TkxGridGroupByBoxViewInfo* GroupByBox() const { return groupByBox_; }
  TkxGridHeaderViewInfo* Header() const { return header_; }
  TkxGridIndicatorViewInfo* Indicator() const { return indicator_; }
  // Every part that registered itself, in creation order.
  const std::vector<TkxCustomGridPartViewInfo*>& Parts() const { return parts_; }
  void AddPart(TkxCustomGridPartViewInfo* APart);
  void RemovePart(TkxCustomGridPartViewInfo* APart);
  // One indentation level: the expand button and 3 on each side of it.
  int IndentWidth() const { return ExpandButtonAreaWidth; }
  int ExpandButtonSize() const { return ExpandButtonAreaWidth - 2 * ExpandButtonOffset; }
  // The heights of the parts aligned top (gpaTop) or bottom.
  int GetPartsHeight(TkxGridPartAlignment AAlignment);
  // The header's height, 0 without a header.
  int HeaderHeight();
  int FooterHeight();

  int PrevRowHeight = 0;

  // A master row laid ADetail out in this calculation. A detail laid out
  // in the one before but not in this one is hidden when it ends.
  void DetailPlaced(TkxCustomGridView* ADetail);

 private:
  struct TPlacedDetail {
    TkxCustomGridView* View;
    TLiveToken Alive;
  };
  // The part made from AClass, nil without a class.
  TkxCustomGridViewCellViewInfo* NewPart(TkxGridTablePartClass AClass);
  bool IsSizeOnlyCalculation();

  int columnsWidth_ = 0;
  TkxGridFooterViewInfo* footer_ = nullptr;
  TkxGridFilterViewInfo* filterBar_ = nullptr;
  TkxGridGroupByBoxViewInfo* groupByBox_ = nullptr;
  TkxGridHeaderViewInfo* header_ = nullptr;
  TkxGridIndicatorViewInfo* indicator_ = nullptr;
  std::vector<TkxCustomGridPartViewInfo*> parts_;
  std::vector<TPlacedDetail> placedDetails_;
  std::vector<TPlacedDetail> shownDetails_;
};

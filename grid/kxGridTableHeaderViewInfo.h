// The parts of the table view that show one cell per column: the column
// container base with its drop zones, the column header panel, the group-by
// box with its staircase of grouping columns, and the column header cell
// with its small areas (sizing edge, filter button, sorting mark, glyph).
#pragma once

#include <functional>
#include <vector>

#include "kxGridTableViewInfo.h"

class TkxGridColumnContainerViewInfo;
class TkxGridColumnHeaderViewInfo;
class TkxGridColumnHeaderAreaViewInfo;
class TkxGridHeaderViewInfo;

// ---------------------------------------------------------------------------
// Class references

// Column header cells: the virtual constructor and the class-level sizes.
class TkxGridColumnHeaderViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxGridColumnHeaderViewInfo* CreateHeader(TkxGridColumnContainerViewInfo* AContainer,
                                                    TkxGridColumn* AColumn) const;
  // The width of the cell's edges under APainter.
  virtual int GetBorderWidthOf(TkxCustomLookAndFeelPainterClass APainter) const;
  // The height of a cell whose text is ATextHeight high.
  virtual int GetCellHeightOf(int ATextHeight, TkxCustomLookAndFeelPainterClass APainter) const {
    return ATextHeight + 4 + 2 * GetBorderWidthOf(APainter);
  }

  // A cell class states its border width as its static BorderWidthOf.
  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridColumnHeaderViewInfo* CreateHeader(TkxGridColumnContainerViewInfo* AContainer,
                                              TkxGridColumn* AColumn) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxGridColumnContainerViewInfo*, TkxGridColumn*>)
        return Base::CreateHeader(AContainer, AColumn);
      else
        return ::Create<C>(AContainer, AColumn);
    }
    int GetBorderWidthOf(TkxCustomLookAndFeelPainterClass APainter) const override {
      return C::BorderWidthOf(APainter);
    }
  };
};
using TkxGridColumnHeaderViewInfoClass = const TkxGridColumnHeaderViewInfoMeta*;

class TkxGridColumnHeaderAreaViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxGridColumnHeaderAreaViewInfo* CreateArea(
      TkxGridColumnHeaderViewInfo* AColumnHeader) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridColumnHeaderAreaViewInfo* CreateArea(
        TkxGridColumnHeaderViewInfo* AColumnHeader) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxGridColumnHeaderViewInfo*>)
        return Base::CreateArea(AColumnHeader);
      else
        return ::Create<C>(AColumnHeader);
    }
  };
};
using TkxGridColumnHeaderAreaViewInfoClass = const TkxGridColumnHeaderAreaViewInfoMeta*;

// ---------------------------------------------------------------------------
// Column containers

// Where a dragged column header would be inserted.
class TkxGridColumnContainerZone : public TObject {
  KL_CLASS_EXTERN(TkxGridColumnContainerZone, TObject)
 public:
  explicit TkxGridColumnContainerZone(int AItemIndex) : ItemIndex(AItemIndex) {}
  virtual bool IsEqual(TkxGridColumnContainerZone* AZone) {
    return AZone && AZone->ItemIndex == ItemIndex;
  }
  int ItemIndex;
};

// A part that shows one cell per column.
class TkxGridColumnContainerViewInfo : public TkxCustomGridPartViewInfo {
  KL_CLASS_EXTERN(TkxGridColumnContainerViewInfo, TkxCustomGridPartViewInfo)
 public:
  explicit TkxGridColumnContainerViewInfo(TkxGridTableViewInfo* AGridViewInfo)
      : TkxCustomGridPartViewInfo(AGridViewInfo) {}
  // The item slots follow the column count, a virtual question.
  void AfterConstruction() override;
  ~TkxGridColumnContainerViewInfo() override;

  // The virtual operations, in their table's order.
  virtual int CalculateItemHeight();
  virtual bool GetAutoHeight() { return false; }
  virtual TkxGridColumn* GetColumn(int AIndex) = 0;
  virtual int GetColumnCount() = 0;
  virtual int GetColumnMinWidth(TkxGridColumn* AColumn);
  virtual TkxBorders GetColumnNeighbors(TkxGridColumn* AColumn) {
    (void)AColumn;
    return {};
  }
  virtual int GetColumnWidth(TkxGridColumn* AColumn);
  virtual TkxGridColumnHeaderViewInfoClass GetItemClass();
  virtual bool GetItemMultiLinePainting() { return false; }
  virtual void GetItemsAreaBounds(TRect& R) { R = Bounds; }
  virtual TkxGridColumnContainerKind GetKind() = 0;
  virtual void GetZonesAreaBounds(TRect& R);
  // The insertion zone under P, nil outside; the caller frees it.
  virtual TkxGridColumnContainerZone* GetZone(const TPoint& P);

  int CalculateHeight() override { return ItemHeight(); }
  int CalculateWidth() override { return GetWidth(); }
  void InitHitTest(TkxCustomGridHitTest* AHitTest) override;
  void Offset(int DX, int DY) override;
  void ResetCalculated() override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;

  // Cached on the first request.
  int ItemHeight();
  // The cell of item AIndex, made on first access.
  TkxGridColumnHeaderViewInfo* Items(int AIndex);
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // The cell of AColumn, nil when the container shows none.
  TkxGridColumnHeaderViewInfo* FindItem(TkxGridColumn* AColumn);
  // The first column's cell spans the indentation of the grouped and
  // detail levels of the rows.
  int GetColumnIndent(TkxGridColumn* AColumn);

 private:
  int itemHeight_ = -1;
  std::vector<TkxGridColumnHeaderViewInfo*> items_;
};

// Lets a derived view change the header's height without deriving the header.
class TkxGridHeaderViewInfoSpecificMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TObject* CreateSpecific(TkxGridHeaderViewInfo* AContainer) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TObject* CreateSpecific(TkxGridHeaderViewInfo* AContainer) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxGridHeaderViewInfo*>)
        return Base::CreateSpecific(AContainer);
      else
        return ::Create<C>(AContainer);
    }
  };
};

class TkxGridHeaderViewInfoSpecific : public TObject {
  KL_CLASS_META_EXTERN(TkxGridHeaderViewInfoSpecific, TObject, TkxGridHeaderViewInfoSpecificMeta)
 public:
  explicit TkxGridHeaderViewInfoSpecific(TkxGridHeaderViewInfo* AContainer)
      : container_(AContainer) {}
  virtual int GetItemHeight();
  virtual int GetHeight() { return GetItemHeight(); }
  TkxGridHeaderViewInfo* Container() const { return container_; }

 private:
  TkxGridHeaderViewInfo* container_;
};

// The column header panel: a cell for each visible column, side by side.
class TkxGridHeaderViewInfo : public TkxGridColumnContainerViewInfo {
  KL_CLASS_EXTERN(TkxGridHeaderViewInfo, TkxGridColumnContainerViewInfo)
 public:
  explicit TkxGridHeaderViewInfo(TkxGridTableViewInfo* AGridViewInfo)
      : TkxGridColumnContainerViewInfo(AGridViewInfo) {}
  void AfterConstruction() override;
  ~TkxGridHeaderViewInfo() override;

  // The virtual operations, in their table's order.
  virtual void CalculateColumnAutoWidths();
  virtual void CalculateColumnWidths();
  virtual void CalculateItems();
  virtual bool IsAutoWidth();
  // True when the header bitmap filled R.
  virtual bool DrawBackground(TkxCanvas* ACanvas, const TRect& R);
  virtual TBitmap* GetHeaderBitmap();
  // The cells and their widths are needed by the rows even while hidden.
  virtual bool CalculatesWhenInvisible() { return true; }
  virtual bool HasFixedHeight();

  int CalculateHeight() override;
  int CalculateWidth() override;
  TClass GetHitTestClass() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void GetViewParams(TkxViewParams& AParams) override;
  bool GetVisible() override;
  int GetWidth() override;
  void Offset(int DX, int DY) override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  void CalculateInvisible() override;
  void CalculateVisible() override;
  TkxGridPartAlignment GetAlignment() override { return gpaTop; }
  bool GetIsAutoWidth() override { return false; }
  bool GetIsScrollable() override { return true; }
  int CalculateItemHeight() override;
  bool GetAutoHeight() override;
  TkxGridColumn* GetColumn(int AIndex) override;
  int GetColumnCount() override;
  TkxBorders GetColumnNeighbors(TkxGridColumn* AColumn) override;
  bool GetItemMultiLinePainting() override;
  TkxGridColumnContainerKind GetKind() override { return ccHeader; }
  void GetZonesAreaBounds(TRect& R) override;

  // Every column takes its cell's width, in one update of the view.
  void ApplyColumnWidths();
  TkxGridHeaderViewInfoSpecific* Specific() const { return specific_; }

 private:
  TkxGridHeaderViewInfoSpecific* specific_ = nullptr;
};

// The box above the header that shows the grouping columns as a staircase.
class TkxGridGroupByBoxViewInfo : public TkxGridColumnContainerViewInfo {
  KL_CLASS_EXTERN(TkxGridGroupByBoxViewInfo, TkxGridColumnContainerViewInfo)
 public:
  explicit TkxGridGroupByBoxViewInfo(TkxGridTableViewInfo* AGridViewInfo)
      : TkxGridColumnContainerViewInfo(AGridViewInfo) {}

  int CalculateHeight() override;
  int CalculateWidth() override;
  TkxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  TBitmap* GetBackgroundBitmap() override;
  TClass GetHitTestClass() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void GetText(AnsiString& AText) override;
  void GetTextAreaBounds(TRect& R) override;
  void GetViewParams(TkxViewParams& AParams) override;
  bool GetVisible() override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  TkxGridPartAlignment GetAlignment() override { return gpaTop; }
  bool GetIsAutoWidth() override { return true; }
  bool GetIsScrollable() override { return false; }
  int CalculateItemHeight() override;
  TkxGridColumn* GetColumn(int AIndex) override;
  int GetColumnCount() override;
  int GetColumnWidth(TkxGridColumn* AColumn) override;
  TkxGridColumnHeaderViewInfoClass GetItemClass() override;
  TkxGridColumnContainerKind GetKind() override { return ccGroupByBox; }

  // The connector from item AIndex to the next: horizontal, the line under
  // the item reaching right; else the short line down from the item.
  void GetLinkRect(int AIndex, bool AIsHorizontal, TRect& R);
};

// ---------------------------------------------------------------------------
// Column header cells

class TkxGridColumnHeaderViewInfo : public TkxCustomGridViewCellViewInfo {
  KL_CLASS_META_EXTERN(TkxGridColumnHeaderViewInfo, TkxCustomGridViewCellViewInfo,
                TkxGridColumnHeaderViewInfoMeta)
 public:
  TkxGridColumnHeaderViewInfo(TkxGridColumnContainerViewInfo* AContainer, TkxGridColumn* AColumn);
  // The areas come from a virtual enumeration.
  void AfterConstruction() override;
  ~TkxGridColumnHeaderViewInfo() override;

  // The virtual operations, in their table's order.
  virtual bool GetHasLeftAreas();
  virtual bool GetHasRightAreas();
  virtual void CalculateTextAreaBounds();
  virtual void CalculateVisibility(int ALeft, int AWidth);
  virtual bool CanShowFilterButton();
  virtual bool CanHorzSize();
  virtual bool CanPress() { return true; }
  virtual bool CanShowSortingMark();
  virtual void CheckWidth(int& AWidth);
  virtual void EnumAreaClasses(
      const std::function<void(TkxGridColumnHeaderAreaViewInfoClass)>& AProc);
  virtual int GetDataLeft();
  virtual bool GetIsPressed();
  virtual int GetMaxWidth();
  virtual int GetMinWidth();
  virtual bool HasGlyph();
  virtual int GetBestFitWidth();

  int CalculateHeight() override;
  int CalculateWidth() override;
  bool DoCustomDraw(TkxCanvas* ACanvas) override;
  void DoCalculateParams() override;
  TAlignment GetAlignmentHorz() override;
  TkxAlignmentVert GetAlignmentVert() override;
  TBitmap* GetBackgroundBitmap() override;
  TkxBorders GetBorders() override;
  TColor GetBorderColor(TkxBorder ASide) override { return (void)ASide, clNone; }
  int GetBorderWidth(TkxBorder ASide) override;
  int GetCellHeight(int ATextHeight, int AFontHeight) override;
  TClass GetHitTestClass() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  bool IsPressable() override;
  bool GetMultiLine() override;
  bool GetMultiLinePainting() override;
  bool GetShowEndEllipsis() override;
  void GetText(AnsiString& AText) override;
  void GetTextAreaBounds(TRect& R) override { R = TextAreaBounds; }
  void GetViewParams(TkxViewParams& AParams) override;
  int GetWidth() override { return Bounds.Width() - BorderOverlap; }
  bool HasCustomDraw() override;
  // A custom draw that frees the column ends the paint.
  TObject* GuardedItem() override { return column_; }
  void InitHitTest(TkxCustomGridHitTest* AHitTest) override;
  void Offset(int DX, int DY) override;
  void SetWidth(int Value) override;
  void StateChanged() override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  bool MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;

  // The width of the cell's edges under APainter: the painter's header edge.
  static int BorderWidthOf(TkxCustomLookAndFeelPainterClass APainter);

  TkxGridColumn* Column() const { return column_; }
  TkxGridColumnContainerViewInfo* Container() const { return container_; }
  TkxGridTableViewInfo* TableViewInfo() const { return container_->TableViewInfo(); }
  TkxGridTableView* TableView() const { return container_->TableView(); }
  TkxCustomLookAndFeelPainterClass LookAndFeelPainter() const;
  const std::vector<TkxGridColumnHeaderAreaViewInfo*>& Areas() const { return areas_; }
  int AreaCount() const { return static_cast<int>(areas_.size()); }
  // The cell's width less the column indent, cached until the width changes.
  int GetRealWidth();

  bool HasLeftAreas = false;
  bool HasRightAreas = false;
  TkxBorders Neighbors;
  int RealWidth = 0;
  TRect TextAreaBounds;
  int BorderOverlap = 0;
  int CachedWidth = -1;

 private:
  TkxGridColumnContainerViewInfo* container_;
  TkxGridColumn* column_;
  std::vector<TkxGridColumnHeaderAreaViewInfo*> areas_;
};

// Every item of the group-by box is as high as the highest.
class TkxGridGroupByBoxColumnHeaderViewInfo : public TkxGridColumnHeaderViewInfo {
  KL_CLASS_EXTERN(TkxGridGroupByBoxColumnHeaderViewInfo, TkxGridColumnHeaderViewInfo)
 public:
  using TkxGridColumnHeaderViewInfo::TkxGridColumnHeaderViewInfo;
  int CalculateHeight() override { return Container()->ItemHeight(); }
};

// ---------------------------------------------------------------------------
// Areas of a column header cell

class TkxGridColumnHeaderAreaViewInfo : public TkxCustomGridViewCellViewInfo {
  KL_CLASS_META_EXTERN(TkxGridColumnHeaderAreaViewInfo, TkxCustomGridViewCellViewInfo,
                TkxGridColumnHeaderAreaViewInfoMeta)
 public:
  explicit TkxGridColumnHeaderAreaViewInfo(TkxGridColumnHeaderViewInfo* AColumnHeader)
      : TkxCustomGridViewCellViewInfo(AColumnHeader->GridViewInfo()),
        columnHeader_(AColumnHeader) {}

  // The virtual operations, in their table's order.
  // The area takes its width out of the owner's text area.
  virtual bool OccupiesSpace() { return true; }
  virtual bool IsPassive() = 0;
  // Places the area in the header's text area (or, when it takes no space,
  // in the header's bounds) by its size and alignment.
  virtual void CalculateArea(TRect& AHeaderBounds, TRect& ATextAreaBounds);

  TkxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  TkxCanvas* GetCanvas() override { return columnHeader_->GetCanvas(); }
  int GetHeight() override { return CalculateHeight(); }
  int GetWidth() override { return CalculateWidth(); }
  TColor GetBorderColor(TkxBorder ASide) override { return (void)ASide, clNone; }
  int GetBorderWidth(TkxBorder ASide) override { return (void)ASide, 0; }
  TClass GetHitTestClass() override { return nullptr; }
  bool IsHitTestOfCell(TkxCustomGridHitTest* AHitTest) override;
  void InitHitTest(TkxCustomGridHitTest* AHitTest) override;

  TkxGridColumnHeaderViewInfo* ColumnHeader() const { return columnHeader_; }
  TkxGridColumn* Column() const { return columnHeader_->Column(); }
  TkxCustomLookAndFeelPainterClass LookAndFeelPainter() const {
    return columnHeader_->LookAndFeelPainter();
  }

 private:
  TkxGridColumnHeaderViewInfo* columnHeader_;
};

class TkxGridColumnHeaderSortingMarkViewInfo : public TkxGridColumnHeaderAreaViewInfo {
  KL_CLASS_EXTERN(TkxGridColumnHeaderSortingMarkViewInfo, TkxGridColumnHeaderAreaViewInfo)
 public:
  using TkxGridColumnHeaderAreaViewInfo::TkxGridColumnHeaderAreaViewInfo;
  int CalculateHeight() override;
  int CalculateWidth() override;
  TAlignment GetAlignmentHorz() override { return taRightJustify; }
  TkxCustomGridCellPainterClass GetPainterClass() override;
  bool IsPassive() override { return true; }
};

// Straddles the cell's right edge; a double click there fits the column.
class TkxGridColumnHeaderHorzSizingEdgeViewInfo : public TkxGridColumnHeaderAreaViewInfo {
  KL_CLASS_EXTERN(TkxGridColumnHeaderHorzSizingEdgeViewInfo, TkxGridColumnHeaderAreaViewInfo)
 public:
  using TkxGridColumnHeaderAreaViewInfo::TkxGridColumnHeaderAreaViewInfo;
  // 0: as high as the header.
  int CalculateHeight() override { return 0; }
  int CalculateWidth() override { return 8; }
  TAlignment GetAlignmentHorz() override { return taRightJustify; }
  TClass GetHitTestClass() override;
  TkxCustomGridCellPainterClass GetPainterClass() override { return nullptr; }
  bool OccupiesSpace() override { return false; }
  bool IsPassive() override { return true; }
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  bool MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
};

class TkxGridColumnHeaderFilterButtonViewInfo : public TkxGridColumnHeaderAreaViewInfo {
  KL_CLASS_EXTERN(TkxGridColumnHeaderFilterButtonViewInfo, TkxGridColumnHeaderAreaViewInfo)
 public:
  using TkxGridColumnHeaderAreaViewInfo::TkxGridColumnHeaderAreaViewInfo;
  // A column filter drop-down open for the button closes with it.
  ~TkxGridColumnHeaderFilterButtonViewInfo() override;

  // The virtual operations, in their table's order.
  // Run when the button leaves the pressed state.
  virtual void CloseUp() {}
  // Run when the button becomes pressed: the column filter drop-down is for it.
  virtual void DropDown();

  int CalculateHeight() override;
  int CalculateWidth() override;
  TAlignment GetAlignmentHorz() override { return taRightJustify; }
  TClass GetHitTestClass() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  bool IsPassive() override { return false; }
  bool IsPressable() override { return true; }
  bool IsPressedStateSticky() override { return true; }
  bool UpdatesStateAfterCalculate() override { return true; }
  void StateChanged() override;

 private:
  TkxGridCellState prevState_ = gcsNone;
};

class TkxGridColumnHeaderGlyphViewInfo : public TkxGridColumnHeaderAreaViewInfo {
  KL_CLASS_EXTERN(TkxGridColumnHeaderGlyphViewInfo, TkxGridColumnHeaderAreaViewInfo)
 public:
  using TkxGridColumnHeaderAreaViewInfo::TkxGridColumnHeaderAreaViewInfo;
  int CalculateHeight() override;
  int CalculateWidth() override;
  TAlignment GetAlignmentHorz() override;
  TkxAlignmentVert GetAlignmentVert() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  bool IsPassive() override { return true; }
};

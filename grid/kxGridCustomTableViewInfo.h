// The layout of a table-like view: its view info with the records area and
// the navigator's site, the records view info that keeps one record view info
// per visible record and scrolls them without a full relayout, the record and
// cell view infos, the per-record height cache, and their painters.
#pragma once

#include <vector>

#include "kxGridCustomTableView.h"
#include "kxGridViewInfo.h"

class TkxCustomEditProperties;
class TkxCustomEditViewData;
class TkxCustomEditViewInfo;
class TkxCustomEditStyle;
class TkxCustomGridRecordsViewInfo;
class TkxCustomGridTableViewInfo;
class TkxGridTableDataCellViewInfo;
class TkxNavigatorSiteViewInfo;
class TkxNavigatorViewInfo;

// ---------------------------------------------------------------------------
// Height cache

// What is kept per record between layouts: its height.
class TkxCustomGridTableViewInfoCacheItem : public TkxCustomGridViewInfoCacheItem {
  KL_CLASS_EXTERN(TkxCustomGridTableViewInfoCacheItem, TkxCustomGridViewInfoCacheItem)
 public:
  using TkxCustomGridViewInfoCacheItem::TkxCustomGridViewInfoCacheItem;
  void UnassignValues(bool AKeepMaster) override;
  // The record at the item's index, nil when there is none.
  TkxCustomGridRecord* GridRecord() const;
  int Height() const { return height_; }
  void SetHeight(int Value) {
    height_ = Value;
    isHeightAssigned_ = true;
  }
  bool IsHeightAssigned() const { return isHeightAssigned_; }

 private:
  int height_ = 0;
  bool isHeightAssigned_ = false;
};

class TkxCustomGridTableViewInfoCache : public TkxCustomGridViewInfoCache {
  KL_CLASS_EXTERN(TkxCustomGridTableViewInfoCache, TkxCustomGridViewInfoCache)
 public:
  using TkxCustomGridViewInfoCache::TkxCustomGridViewInfoCache;
  TkxCustomGridViewInfoCacheItemClass GetItemClass() override;
};

// ---------------------------------------------------------------------------
// The view info

class TkxCustomGridTableViewInfo : public TkxCustomGridViewInfo, public IkxNavigatorOwner {
  KL_CLASS_EXTERN(TkxCustomGridTableViewInfo, TkxCustomGridViewInfo)
  KL_INTERFACES(TkxCustomGridViewInfo, IkxNavigatorOwner)
 public:
  explicit TkxCustomGridTableViewInfo(TkxCustomGridView* AGridView)
      : TkxCustomGridViewInfo(AGridView) {}

  // The virtual operations, in their table's order.
  virtual void GetNavigatorRectInSite(TRect& R);
  virtual void IncSearchingCellChanged();
  // -1: the count needs a layout pass.
  virtual int GetVisibleRecordCountFast() { return -1; }
  // A hook of the concrete views; nothing in the base.
  virtual int GetHookValueA() { return 0; }
  virtual int GetNavigatorOffset();
  virtual void GetNavigatorSiteBounds(TRect& R);
  virtual TClass GetNavigatorSiteViewInfoClass();
  virtual TClass GetNavigatorViewInfoClass();
  virtual TClass GetRecordsViewInfoClass() = 0;
  virtual void GetRecordsAreaBounds(TRect& R) { R = GetClientBounds(); }
  virtual void GetRecordsAreaBoundsB(TRect& R) { GetRecordsAreaBounds(R); }
  virtual void GetRecordsAreaBoundsC(TRect& R) { GetRecordsAreaBounds(R); }
  virtual void GetRecordsAreaBoundsD(TRect& R) { GetRecordsAreaBounds(R); }
  virtual void ScrollRecords(int ADelta);
  virtual void OffsetRecords(int DX, int DY);
  virtual void CalculateExpandButtonParams();
  virtual bool CanScrollOptimized() { return AllowScrollOptimization && !IsInternalUse(); }
  virtual bool CanOffset() { return true; }
  virtual bool CanOffsetRecords(int ADelta);
  virtual void Scroll(int ADelta, int DX, int DY);
  virtual int GetFirstRecordIndexFor(int AIndex) { return AIndex; }
  // A hook of the concrete views; nothing in the base.
  virtual int GetHookValueB() { return 0; }
  // Card view: the records the dataset-bound data controller's grid-mode
  // buffer should hold for this layout; 0 leaves it to the data controller.
  virtual int GetDefaultGridModeBufferCount() { return 0; }

  void CreateViewInfos() override;
  void DestroyViewInfos(bool AIsRecreating) override;
  void AfterCalculating() override;
  void Calculate() override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  // With the navigator shown the bar starts where its site ends.
  void AdjustHScrollBarBounds(TRect& ABounds) override;

  TkxCustomGridTableView* GridView() const {
    return static_cast<TkxCustomGridTableView*>(TkxCustomGridViewInfo::GridView());
  }
  TkxCustomGridTableController* Controller() const;
  // The first record laid out: the controller's top record unless set.
  int GetFirstRecordIndex();
  // The records that fit, as far as the records view info laid them out.
  int VisibleRecordCount() const;

  bool AllowScrollOptimization = true;
  // Records are laid out from the first one downwards.
  bool CalculateDown = true;
  int ExpandButtonOffset = 3;
  int FirstRecordIndex = -1;
  int ExpandButtonAreaWidth = 0;
  TPoint NavigatorSize;
  // Kept when the layout is made anew and KeepNavigatorViewInfo is set.
  bool KeepNavigatorViewInfo = false;
  TkxNavigatorSiteViewInfo* NavigatorSiteViewInfo() const { return navigatorSiteViewInfo_; }
  TObject* NavigatorViewInfo() const { return navigatorViewInfo_; }
  // The navigator's view info, made with the sub view infos unless kept.
  TkxNavigatorViewInfo* GetNavigatorViewInfo() const;
  // The navigator's size for the scroll bar row, its site placed after it.
  void CalculateNavigator();
  bool ShowsNavigatorSite() const;
  // NavigatorOffset and the navigator's width.
  int GetNavigatorSiteWidth();

  // IkxNavigatorOwner: the navigator shows the view's button set in the
  // navigator site, on the site's canvas.
  void GetNavigatorRect(TRect& R) override { GetNavigatorRectInSite(R); }
  TkxCustomNavigatorButtons* GetNavigatorButtonSet() override;
  TCanvas* GetNavigatorPaintCanvas() override;
  TWinControl* GetNavigatorHostControl() override;
  bool IsNavigatorFocused() override { return false; }
  TkxLookAndFeel* GetNavigatorLookAndFeel() override;
  TComponent* GetNavigatorOwnerComponent() override;
  bool ShowsNavigatorHints() override;
  bool ShowsNavigatorFocusRect() override { return false; }
  void RefreshNavigatorButtons() override;
  // A changed size lays the view out anew; else the navigator repaints.
  void NavigatorButtonsChanged() override;
  TkxCustomGridRecordsViewInfo* RecordsViewInfo() const { return recordsViewInfo_; }

 private:
  TkxNavigatorSiteViewInfo* navigatorSiteViewInfo_ = nullptr;
  TObject* navigatorViewInfo_ = nullptr;
  TkxCustomGridRecordsViewInfo* recordsViewInfo_ = nullptr;
};

// ---------------------------------------------------------------------------
// Records view info

class TkxCustomGridRecordsViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomGridRecordsViewInfo* CreateRecordsViewInfo(
      TkxCustomGridTableViewInfo* AViewInfo) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomGridRecordsViewInfo* CreateRecordsViewInfo(
        TkxCustomGridTableViewInfo* AViewInfo) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxCustomGridTableViewInfo*>)
        return Base::CreateRecordsViewInfo(AViewInfo);
      else
        return ::Create<C>(AViewInfo);
    }
  };
};
using TkxCustomGridRecordsViewInfoClass = const TkxCustomGridRecordsViewInfoMeta*;

class TkxCustomGridRecordsPainter;

class TkxCustomGridRecordsViewInfo : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomGridRecordsViewInfo, TObject, TkxCustomGridRecordsViewInfoMeta)
 public:
  // (the virtual constructor is the class's CreateRecordsViewInfo)
  explicit TkxCustomGridRecordsViewInfo(TkxCustomGridTableViewInfo* AViewInfo)
      : viewInfo_(AViewInfo) {}
  ~TkxCustomGridRecordsViewInfo() override;

  // The virtual operations, in their table's order.
  virtual void AfterCalculate();
  virtual void BeforeCalculate();
  virtual void InvalidateIncSearchingCell();
  virtual void ResetIncSearchingCell() { incSearchingCellValid_ = false; }
  virtual void CalculateBounds() { GetBounds(Bounds); }
  virtual void GetBounds(TRect& R) { R = viewInfo_->GetClientBounds(); }
  virtual TkxGridTableDataCellViewInfo* GetIncSearchingCell();
  virtual void Calculate() { VisibleCount = 0; }
  virtual bool GetAutoDataRecordHeight() { return GetCellAutoHeight(); }
  virtual bool GetCellAutoHeight();
  virtual TBitmap* GetBackgroundBitmap();
  virtual int GetItemLeftBound(int AIndex) = 0;
  virtual int GetItemPixelScrollSize(int ADelta) = 0;
  virtual int GetItemTopBound(int AIndex) = 0;
  virtual void OffsetItem(int AIndex, int AOffset) = 0;
  virtual void BeforeRecalculation();
  virtual void Recalculate(bool Value);
  virtual TClass GetPainterClass();
  virtual bool CanOffset(int ADelta);
  virtual int GetRealIndex(int AIndex) { return AIndex; }
  virtual TkxCustomGridHitTest* GetHitTest(const TPoint& P);
  virtual TkxCustomGridRecordViewInfo* GetRealItem(TkxCustomGridRecord* ARecord, int ARecordIndex);
  virtual void MainCalculate();
  virtual void Scroll(int ADelta);
  virtual void OffsetBounds(int DX, int DY);

  TkxCustomGridTableViewInfo* GridViewInfo() const { return viewInfo_; }
  TkxCustomGridTableView* GridView() const { return viewInfo_->GridView(); }
  TkxCustomGridTableController* Controller() const { return viewInfo_->Controller(); }
  // The record view info at a visible position, made on first access; nil
  // when the record is gone or the position is outside MaxCount.
  TkxCustomGridRecordViewInfo* Items(int AIndex);
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // The record index shown at a visible position.
  int RecordIndexAt(int AIndex);
  // The visible position of a record index, -1 outside the list.
  int GetVisibleIndex(int ARecordIndex);
  int MaxCount();
  void Paint();
  // Frees every record view info.
  void Clear();

  TBitmap* BackgroundBitmap = nullptr;
  TRect Bounds;
  int PixelScrollOffset = 0;
  int VisibleCount = 0;

 protected:
  std::vector<TkxCustomGridRecordViewInfo*>& ItemList() { return items_; }

 private:
  TkxCustomGridTableViewInfo* viewInfo_;
  TkxGridTableDataCellViewInfo* incSearchingCell_ = nullptr;
  bool incSearchingCellValid_ = false;
  std::vector<TkxCustomGridRecordViewInfo*> items_;
};

// Class references of records painters: the virtual constructor.
class TkxCustomGridRecordsPainterMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomGridRecordsPainter* CreatePainter(TkxCanvas* ACanvas,
                                                     TkxCustomGridRecordsViewInfo* AViewInfo) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomGridRecordsPainter* CreatePainter(
        TkxCanvas* ACanvas, TkxCustomGridRecordsViewInfo* AViewInfo) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxCanvas*, TkxCustomGridRecordsViewInfo*>)
        return Base::CreatePainter(ACanvas, AViewInfo);
      else
        return ::Create<C>(ACanvas, AViewInfo);
    }
  };
};

class TkxCustomGridRecordsPainter : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomGridRecordsPainter, TObject, TkxCustomGridRecordsPainterMeta)
 public:
  TkxCustomGridRecordsPainter(TkxCanvas* ACanvas, TkxCustomGridRecordsViewInfo* AViewInfo)
      : canvas_(ACanvas), viewInfo_(AViewInfo) {}
  TkxCanvas* Canvas() const { return canvas_; }
  TkxCustomGridRecordsViewInfo* ViewInfo() const { return viewInfo_; }
  // Paints every record view info that is visible.
  virtual void Paint();

 private:
  TkxCanvas* canvas_;
  TkxCustomGridRecordsViewInfo* viewInfo_;
};

// ---------------------------------------------------------------------------
// Record and cell view infos

// Class references of record view infos (a record's GetViewInfoClass).
class TkxCustomGridRecordViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomGridRecordViewInfo* CreateRecordViewInfo(
      TkxCustomGridRecordsViewInfo* ARecordsViewInfo, TkxCustomGridRecord* ARecord) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomGridRecordViewInfo* CreateRecordViewInfo(
        TkxCustomGridRecordsViewInfo* ARecordsViewInfo,
        TkxCustomGridRecord* ARecord) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxCustomGridRecordsViewInfo*,
                                             TkxCustomGridRecord*>)
        return Base::CreateRecordViewInfo(ARecordsViewInfo, ARecord);
      else
        return ::Create<C>(ARecordsViewInfo, ARecord);
    }
  };
};
using TkxCustomGridRecordViewInfoClass = const TkxCustomGridRecordViewInfoMeta*;

class TkxCustomGridRecordViewInfo : public TkxCustomGridViewCellViewInfo {
  KL_CLASS_META_EXTERN(TkxCustomGridRecordViewInfo, TkxCustomGridViewCellViewInfo,
                TkxCustomGridRecordViewInfoMeta)
 public:
  TkxCustomGridRecordViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo,
                              TkxCustomGridRecord* ARecord);
  ~TkxCustomGridRecordViewInfo() override;

  // The virtual operations, in their table's order.
  virtual void CalculateExpandButtonBounds(TRect& R);
  virtual bool CalculateSelected();
  // (BeforeRecalculation: the base cell's, empty)
  virtual bool HasEditingCell() { return false; }
  virtual void GetBackgroundBitmapBounds(TRect& R) { R = Bounds; }
  bool HasBackgroundBitmap() override;
  virtual void GetExpandButtonAreaBounds(TRect& R) = 0;
  virtual void GetFocusRectBounds(TRect& R) { R = Bounds; }
  virtual bool GetHideFocusRect();
  virtual bool GetInvertSelect();
  virtual bool HitTestAllowsSelection(TkxCustomGridHitTest* AHitTest);
  // A hook of the concrete views; False in the base.
  virtual bool GetHookFlag() { return false; }
  virtual void Recalculate() {}
  // (the constructor is the view's record view info class's)
  virtual bool FocusRecord(TkxCustomGridHitTest* AHitTest);
  virtual TRect GetUpdateBounds(TkxCustomGridTableItem* AItem);
  virtual void GetCellBoundsForItem(TkxCustomGridTableItem* AItem, TRect& R) {
    (void)AItem, R = TRect();
  }
  // A hook of the concrete views; 0 in the base.
  virtual int GetHookValue() { return 0; }
  // Whether the record shows ADetail; only master rows do.
  virtual bool IsDetailVisible(TkxCustomGridView* ADetail) { return (void)ADetail, false; }
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;

  int GetHeight() override;
  int CalculateHeight() override { return 0; }
  int CalculateWidth() override { return 0; }
  TColor GetBorderColor(TkxBorder ASide) override { return (void)ASide, clNone; }
  int GetBorderWidth(TkxBorder ASide) override { return (void)ASide, 0; }
  TClass GetHitTestClass() override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  bool MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;

  TkxCustomGridRecord* GridRecord() const { return record_; }
  void ForgetRecord() { record_ = nullptr; }
  TkxCustomGridRecordsViewInfo* RecordsViewInfo() const { return recordsViewInfo_; }
  TkxCustomGridTableView* TableView() const { return recordsViewInfo_->GridView(); }
  // The record lies inside the records area from top to bottom.
  bool IsFullyVisible();
  bool Expanded() const { return expanded_; }
  bool Selected();
  bool IsSecondary() const { return isSecondary_; }
  bool Calculated() const { return calculated_; }

  TRect ExpandButtonBounds;

 private:
  TkxCustomGridRecordsViewInfo* recordsViewInfo_;
  TkxCustomGridRecord* record_;
  bool isSecondary_ = false;
  bool expanded_ = false;
  bool selected_ = false;
  bool selectedCalculated_ = false;
  bool calculated_ = false;
};

// A cell of a record.
class TkxGridTableCellViewInfo : public TkxCustomGridViewCellViewInfo {
  KL_CLASS_EXTERN(TkxGridTableCellViewInfo, TkxCustomGridViewCellViewInfo)
 public:
  explicit TkxGridTableCellViewInfo(TkxCustomGridRecordViewInfo* ARecordViewInfo);

  // The virtual operations, in their table's order.
  virtual bool CalculateSelected();
  // Hooks of the concrete views; False in the base.
  virtual bool GetHookFlagA() { return false; }
  // (the constructor)
  virtual bool GetHookFlagB() { return false; }

  TClass GetHitTestClass() override;
  void InitHitTest(TkxCustomGridHitTest* AHitTest) override;
  bool MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  void ResetCalculated() override;

  TkxCustomGridRecordViewInfo* RecordViewInfo() const { return recordViewInfo_; }
  TkxCustomGridRecord* GetGridRecord() const { return recordViewInfo_->GridRecord(); }
  TkxCustomGridTableController* TableController() const;
  TkxCustomGridTableView* TableView() const;
  // Computed once per calculation.
  bool GetSelected();

 private:
  TkxCustomGridRecordViewInfo* recordViewInfo_;
  bool selected_ = false;
  bool selectedCalculated_ = false;
};

// A data cell: it draws its value through the editor's own view info.
class TkxGridTableDataCellViewInfo : public TkxGridTableCellViewInfo {
  KL_CLASS_EXTERN(TkxGridTableDataCellViewInfo, TkxGridTableCellViewInfo)
 public:
  TkxGridTableDataCellViewInfo(TkxCustomGridRecordViewInfo* ARecordViewInfo,
                               TkxCustomGridTableItem* AItem);
  ~TkxGridTableDataCellViewInfo() override;

  // The virtual operations, in their table's order.
  virtual void CalculateEditViewInfo(TkxCustomEditViewInfo* AEditViewInfo, const TPoint& AMousePos);
  virtual bool IsImmediateMouseTarget();
  virtual bool IsRecordEditing() { return RecordViewInfo()->HasEditingCell(); }
  virtual void GetDisplayValue(Variant& AValue);
  virtual void GetEditBounds(TRect& R);
  virtual void GetEditViewDataBounds(TRect& R) { R = GetContentBounds(); }
  virtual void GetEditContentOffsets(TRect& AOffsets) { AOffsets = TRect(1, 1, 1, 1); }
  virtual int GetMaxLineCount();
  virtual void GetRecordValue(Variant& AValue);
  virtual void InitTextSelection();
  virtual bool IsIncSearchingCell();
  virtual void InitStyle();
  // (the constructor)
  virtual void InvalidateContent(bool ARecalculate);

  int CalculateHeight() override;
  int CalculateWidth() override { return 0; }
  TColor GetBorderColor(TkxBorder ASide) override { return (void)ASide, clNone; }
  int GetBorderWidth(TkxBorder ASide) override { return (void)ASide, 0; }
  TClass GetHitTestClass() override;
  void InitHitTest(TkxCustomGridHitTest* AHitTest) override;
  bool GetShowEndEllipsis() override;
  bool HasCustomDraw() override;
  // A data cell is selected by its own item's rule.
  bool CalculateSelected() override;
  // The cell's own handler, then the item's, then the view's: the first done wins.
  bool DoCustomDraw(TkxCanvas* ACanvas) override;
  void GetText(AnsiString& AText) override;
  void GetViewParams(TkxViewParams& AParams) override;
  TBitmap* GetBackgroundBitmap() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  // The colours a handler sees and may change are the editor view info's.
  void ReadParamsFromCanvas(TkxCanvas* ACanvas) override;
  void WriteParamsToCanvas(TkxCanvas* ACanvas) override;
  bool MouseMove(TkxCustomGridHitTest* AHitTest, TShiftState AShift) override;
  void StateChanged() override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  // The editor view info, which paints the value where it lies, moves along.
  void Offset(int DX, int DY) override;
  bool HasHint() override;
  // The content bounds, limited to the records area.
  void GetHintBounds(TRect& R) override;
  // The editor view info's hint for the part that shows, while the form is active.
  bool NeedsHint(const TPoint& P, AnsiString& AText, TRect& ATextBounds,
                 bool& AIsMultiLine) override;
  // A left press without Shift or Ctrl on a cell that takes the mouse at
  // once opens its editor under the click.
  bool MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  // A release on the focused cell opens the editor at once (ImmediateEditor)
  // or after the double-click time when the cell was focused before.
  bool MouseUp(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;

  // The cell's item is the focused item in the focused record.
  bool GetFocused();
  bool IsEditingCell();
  TkxCustomGridTableItem* Item() const { return item_; }
  void ForgetItem() { item_ = nullptr; }
  TkxCustomEditViewInfo* EditViewInfo() const { return editViewInfo_; }
  TkxCustomEditProperties* Properties() const { return properties_; }
  TkxCustomEditStyle* Style() const { return style_; }
  bool WasFocusedOnMouseDown() const { return wasFocusedOnMouseDown_; }
  // A fresh view info for the current state; only where it differs from the
  // shown one is the cell repainted.
  void RefreshHotTracking();

 protected:
  // The size of the cell's display value as its editor draws it, within
  // ASize. The display text's handler may free the view or the item, and this
  // cell with them: false then, or (AEndWorkIfGone) the layout or paint under
  // way ends there.
  bool MeasureEditSize(TkxCanvas* ACanvas, const TkxEditSizeProperties& ASize, TSize& AExtent,
                       bool AEndWorkIfGone);

 private:
  TkxCustomEditViewInfo* NewEditViewInfo();
  TkxCustomEditViewInfo* editViewInfo_ = nullptr;
  TkxCustomEditViewData* editViewData_ = nullptr;
  bool isEditViewDataOwned_ = false;
  TkxCustomGridTableItem* item_;
  TkxCustomEditProperties* properties_ = nullptr;
  TkxCustomEditStyle* style_ = nullptr;
  bool wasFocusedOnMouseDown_ = false;
};

// The navigator's place in the view.
class TkxNavigatorSiteViewInfo : public TkxCustomGridViewCellViewInfo {
  KL_CLASS_EXTERN(TkxNavigatorSiteViewInfo, TkxCustomGridViewCellViewInfo)
 public:
  explicit TkxNavigatorSiteViewInfo(TkxCustomGridTableViewInfo* AViewInfo)
      : TkxCustomGridViewCellViewInfo(AViewInfo), viewInfo_(AViewInfo) {}
  int CalculateHeight() override { return viewInfo_->NavigatorSize.Y; }
  int CalculateWidth() override;
  TColor GetBorderColor(TkxBorder ASide) override { return (void)ASide, clNone; }
  int GetBorderWidth(TkxBorder ASide) override { return (void)ASide, 0; }
  TClass GetHitTestClass() override;
  bool GetVisible() override;
  void GetViewParams(TkxViewParams& AParams) override { AParams.Color = clBtnFace; }
  TkxCustomGridCellPainterClass GetPainterClass() override;
  bool MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  bool MouseMove(TkxCustomGridHitTest* AHitTest, TShiftState AShift) override;
  bool MouseUp(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  // The navigator sees the mouse leave as a move to (-1, -1).
  void MouseLeave() override;

 private:
  TkxCustomGridTableViewInfo* viewInfo_;
};

// ---------------------------------------------------------------------------
// Painters

class TkxGridTableDataCellPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxGridTableDataCellPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  TkxGridTableDataCellViewInfo* CellViewInfo() const {
    return static_cast<TkxGridTableDataCellViewInfo*>(ViewInfo());
  }
  void DrawContent() override;
  void AfterPaint() override;
};

class TkxCustomGridRecordPainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxCustomGridRecordPainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  TkxCustomGridRecordViewInfo* RecordViewInfo() const {
    return static_cast<TkxCustomGridRecordViewInfo*>(ViewInfo());
  }
  // The virtual operations, in their table's order.
  virtual void DrawExpandButton();
  virtual void DrawFocusRect();

  void DrawContent() override;
  // The focus rectangle over what the record painted; the record is then
  // kept from the view's background. (Not from the clip region: what the
  // view draws over its rows, such as their grid lines, must still show.)
  void AfterPaint() override;
};

class TkxNavigatorSitePainter : public TkxCustomGridCellPainter {
  KL_CLASS_EXTERN(TkxNavigatorSitePainter, TkxCustomGridCellPainter)
 public:
  using TkxCustomGridCellPainter::TkxCustomGridCellPainter;
  bool ExcludeFromClipRect() override { return true; }
};

class TkxCustomGridTablePainter : public TkxCustomGridPainter {
  KL_CLASS_EXTERN(TkxCustomGridTablePainter, TkxCustomGridPainter)
 public:
  using TkxCustomGridPainter::TkxCustomGridPainter;
  TkxCustomGridTableViewInfo* TableViewInfo() const {
    return static_cast<TkxCustomGridTableViewInfo*>(ViewInfo());
  }
  // The virtual operations, in their table's order.
  virtual bool CanScroll(int ADelta, int DX, int DY);
  virtual void DrawNavigator();
  virtual void DrawRecords();
  virtual void ScrollRecords(int ADelta) { (void)ADelta, Invalidate(); }
  virtual void ScrollPixels(int DX, int DY) { (void)DX, (void)DY, Invalidate(); }

  void BeforePaint() override;
  void PaintContent() override;
  // Scrolls the painted records, or repaints the view when it cannot.
  void Scroll(int ADelta, int DX, int DY);
};

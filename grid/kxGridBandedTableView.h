// The banded table view: a table view whose columns stand under bands. A band
// is a captioned block with its own header; inside it the columns lie in band
// rows, and a band may be fixed to the left or right edge while the others
// scroll. This unit holds the model: the view with its options, styles and
// events, the bands with their rows, and the banded column with its position.
#pragma once

#include <vector>

#include "kxGridTableView.h"

class TkxGridBand;
class TkxGridBandedColumn;
class TkxGridBandedTableView;
class TkxGridBandRows;
class TkxGridBands;

enum TkxGridBandFixedKind { fkNone, fkLeft, fkRight };
KL_ENUM_INFO(TkxGridBandFixedKind, "fkNone", "fkLeft", "fkRight")
using TkxGridBandFixedKinds = TSet<TkxGridBandFixedKind, 3>;

// ---------------------------------------------------------------------------
// Band rows

// One band row: its columns in place order.
class TkxGridBandRow : public TObject {
  KL_CLASS_EXTERN(TkxGridBandRow, TObject)
 public:
  explicit TkxGridBandRow(TkxGridBandRows* AOwner) : owner_(AOwner) {}

  TkxGridBandRows* Owner() const { return owner_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TkxGridBandedColumn* Items(int AIndex) const { return items_.at(AIndex); }
  int IndexOf(const TkxGridBandedColumn* AColumn) const;
  int VisibleCount() const { return static_cast<int>(visibleItems_.size()); }
  TkxGridBandedColumn* VisibleItems(int AIndex) const { return visibleItems_.at(AIndex); }
  int VisibleIndexOf(const TkxGridBandedColumn* AColumn) const;
  // Index among all rows and among the visible rows of the band.
  int Index() const;
  int VisibleIndex() const;
  bool IsFirst() const { return VisibleIndex() == 0; }
  bool IsLast() const;
  // The largest LineCount of the visible columns, at least 1.
  int LineCount() const;
  // The lines of the visible rows above this one.
  int LineOffset() const;
  // Rebuilds the visible columns, then the band's visible rows.
  void RefreshVisibleItems();

 private:
  friend class TkxGridBandRows;
  TkxGridBandRows* owner_;
  std::vector<TkxGridBandedColumn*> items_;
  std::vector<TkxGridBandedColumn*> visibleItems_;
};

// The band rows of one band.
class TkxGridBandRows : public TObject {
  KL_CLASS_EXTERN(TkxGridBandRows, TObject)
 public:
  explicit TkxGridBandRows(TkxGridBand* ABand) : band_(ABand) {}
  ~TkxGridBandRows() override;

  TkxGridBand* Band() const { return band_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TkxGridBandRow* Items(int AIndex) const { return items_.at(AIndex); }
  int IndexOf(const TkxGridBandRow* ARow) const;
  int VisibleCount() const { return static_cast<int>(visibleItems_.size()); }
  TkxGridBandRow* VisibleItems(int AIndex) const { return visibleItems_.at(AIndex); }
  int VisibleIndexOf(const TkxGridBandRow* ARow) const;
  // The first row that holds AColumn, nil when none does.
  TkxGridBandRow* FindRow(const TkxGridBandedColumn* AColumn) const;
  // The visible index of the row that covers layout line ALine, -1 when none.
  int RowIndexAtLine(int ALine) const;
  // The lines of all visible rows.
  int LineCount() const;
  // An empty row at AIndex (clamped to 0 .. Count).
  TkxGridBandRow* Insert(int AIndex);
  // The one operation that changes which row holds a column and where.
  void MoveColumn(TkxGridBandedColumn* AColumn, int ARowIndex, int AColIndex);
  // Rows with a visible column or with no column at all, in row order.
  void RefreshVisibleItems();

 private:
  friend class TkxGridBandRow;
  // Takes AColumn out of ARow; true when that emptied the row and freed it.
  bool DeleteColumn(TkxGridBandRow* ARow, TkxGridBandedColumn* AColumn);
  TkxGridBand* band_;
  std::vector<TkxGridBandRow*> items_;
  std::vector<TkxGridBandRow*> visibleItems_;
};

// ---------------------------------------------------------------------------
// Bands

class TkxGridBandOptions;

// Class references of band options: the virtual constructor taking the band.
class TkxGridBandOptionsMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxGridBandOptions* CreateOptions(TkxGridBand* ABand) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridBandOptions* CreateOptions(TkxGridBand* ABand) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxGridBand*>)
        return Base::CreateOptions(ABand);
      else
        return ::Create<C>(ABand);
    }
  };
};
using TkxGridBandOptionsClass = const TkxGridBandOptionsMeta*;

class TkxGridBandOptions : public TPersistent {
  KL_CLASS_META_EXTERN(TkxGridBandOptions, TPersistent, TPublishedMeta<TkxGridBandOptionsMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxGridBandOptions(TkxGridBand* ABand) : band_(ABand) {}
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;
  TkxGridBand* Band() const { return band_; }
  bool HoldOwnColumnsOnly() const { return holdOwnColumnsOnly_; }
  void SetHoldOwnColumnsOnly(bool Value) { holdOwnColumnsOnly_ = Value; }
  bool Moving() const { return moving_; }
  void SetMoving(bool Value) { moving_ = Value; }
  bool Sizing() const { return sizing_; }
  void SetSizing(bool Value) { sizing_ = Value; }

 private:
  TkxGridBand* band_;
  bool holdOwnColumnsOnly_ = false;
  bool moving_ = true;
  bool sizing_ = true;
};

using TkxGridBandGetHeaderStyle =
    TEvent<void(TkxGridBandedTableView* Sender, TkxGridBand* ABand, TkxStyle*& AStyle)>;

class TkxGridBandStyles : public TkxCustomGridStyles {
  KL_CLASS_META_EXTERN(TkxGridBandStyles, TkxCustomGridStyles,
                TPublishedMeta<TkxCustomGridStyles::MetaClass>)
  KL_PUBLISHED()
 public:
  static constexpr int BackgroundIndex = 0;
  static constexpr int ContentIndex = 1;
  static constexpr int HeaderIndex = 2;
  using TkxCustomGridStyles::TkxCustomGridStyles;
  void Assign(TPersistent* Source) override;
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override;
  TkxCustomGridView* GetGridView() const override;

  TkxGridBand* Band() const;
  // The band's background, the content of ARecord's cell of AColumn, and its header.
  void GetBackgroundParams(TkxViewParams& AParams);
  void GetContentParams(TkxCustomGridRecord* ARecord, TkxGridBandedColumn* AColumn,
                        TkxViewParams& AParams);
  void GetHeaderParams(TkxViewParams& AParams);

  TkxStyle* Background() const { return static_cast<TkxStyle*>(GetValue(BackgroundIndex)); }
  void SetBackground(TkxStyle* Value) { SetValue(BackgroundIndex, Value); }
  TkxStyle* Content() const { return static_cast<TkxStyle*>(GetValue(ContentIndex)); }
  void SetContent(TkxStyle* Value) { SetValue(ContentIndex, Value); }
  TkxStyle* Header() const { return static_cast<TkxStyle*>(GetValue(HeaderIndex)); }
  void SetHeader(TkxStyle* Value) { SetValue(HeaderIndex, Value); }

  TkxGridBandGetHeaderStyle OnGetHeaderStyle;

 private:
  // The column whose content is being resolved: the defaults need it too.
  TkxGridBandedColumn* contentColumn_ = nullptr;
};

class TkxGridBand : public TCollectionItem, public IkxStoringObject {
  KL_CLASS_META_EXTERN(TkxGridBand, TCollectionItem, TPublishedMeta<TCollectionItem::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TkxGridBand(TCollection* ACollection);
  ~TkxGridBand() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;
  void SetIndex(int Value) override;

  // Interfaces without reference counting: the collection owns the band.
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override {
    return QueryInterfaceOf(this, iid, obj);
  }
  unsigned long __stdcall _AddRef() override { return static_cast<unsigned long>(-1); }
  unsigned long __stdcall _Release() override { return static_cast<unsigned long>(-1); }
  bool GetInterface(const TGUID& iid, void** obj) override {
    return GetInterfaceOf<IkxStoringObject>(this, iid, obj) || inherited::GetInterface(iid, obj);
  }
  void GetObjectName(AnsiString& Name) override { GetStoredObjectName(Name); }
  bool GetProperties(TStrings* AProperties) override { return GetStoredProperties(AProperties); }
  void GetPropertyValue(const AnsiString& Name, Variant& Value) override {
    GetStoredPropertyValue(Name, Value);
  }
  void SetPropertyValue(const AnsiString& Name, const Variant& Value) override {
    SetStoredPropertyValue(Name, Value);
  }

  // The virtual operations, in slot order.
  virtual void GetStoredObjectName(AnsiString& AName);
  virtual bool GetStoredProperties(TStrings* AProperties);
  virtual void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue);
  virtual void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue);
  // More than one band is visible.
  virtual bool CanHide();
  virtual bool CanMove();
  virtual bool CanSize();
  // A width the user gave the band.
  virtual void ForceWidth(int Value);
  virtual void HiddenChanged();
  virtual TkxGridBandOptionsClass GetOptionsClass();
  virtual TkxCustomStylesClass GetStylesClass();
  virtual void DoHeaderClick();
  // Width 0 and best fit for every visible column of the band.
  virtual void ApplyBestFit();

  TkxGridBands* Bands() const;
  TkxGridBandedTableView* GridView() const;
  // The columns whose position names this band, in the order they joined.
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TkxGridBandedColumn* Columns(int AIndex) const { return columns_.at(AIndex); }
  int VisibleColumnCount() const;
  TkxGridBandRows* Rows() const { return rows_; }
  int VisibleIndex() const;
  bool IsFirst() const { return VisibleIndex() == 0; }
  bool IsLast() const;
  bool IsFirstNonEmpty() const;
  bool IsLastNonEmpty() const;

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);
  TAlignment HeaderAlignmentHorz() const { return headerAlignmentHorz_; }
  void SetHeaderAlignmentHorz(TAlignment Value);
  TAlignment Alignment() const { return headerAlignmentHorz_; }
  void SetAlignment(TAlignment Value) { SetHeaderAlignmentHorz(Value); }
  TkxAlignmentVert HeaderAlignmentVert() const { return headerAlignmentVert_; }
  void SetHeaderAlignmentVert(TkxAlignmentVert Value);
  TkxGridBandFixedKind FixedKind() const { return fixedKind_; }
  void SetFixedKind(TkxGridBandFixedKind Value);
  bool Hidden() const { return hidden_; }
  void SetHidden(bool Value);
  TkxGridBandOptions* Options() const { return options_; }
  void SetOptions(TkxGridBandOptions* Value) { options_->Assign(Value); }
  TkxGridBandStyles* Styles() const { return styles_; }
  void SetStyles(TkxGridBandStyles* Value) { styles_->Assign(Value); }
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  int Width() const { return width_; }
  void SetWidth(int Value);

  TNotifyEvent StylesEvents;
  TNotifyEvent OnHeaderClick;

 protected:
  void Link() override;
  void Unlink() override;

 private:
  friend class TkxGridBandedColumnPosition;
  void AddColumn(TkxGridBandedColumn* AColumn) { columns_.push_back(AColumn); }
  void RemoveColumn(TkxGridBandedColumn* AColumn);
  void LayoutChanged();

  AnsiString caption_;
  TAlignment headerAlignmentHorz_ = taCenter;
  TkxAlignmentVert headerAlignmentVert_ = vaCenter;
  TkxGridBandFixedKind fixedKind_ = fkNone;
  bool hidden_ = false;
  TkxGridBandOptions* options_ = nullptr;
  TkxGridBandStyles* styles_ = nullptr;
  bool visible_ = true;
  int width_ = 0;
  std::vector<TkxGridBandedColumn*> columns_;
  TkxGridBandRows* rows_ = nullptr;
};

// Class references of band collections: the virtual constructor taking the view.
class TkxGridBandsMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxGridBands* CreateBands(TkxGridBandedTableView* AGridView) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridBands* CreateBands(TkxGridBandedTableView* AGridView) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxGridBandedTableView*>)
        return Base::CreateBands(AGridView);
      else
        return ::Create<C>(AGridView);
    }
  };
};
using TkxGridBandsClass = const TkxGridBandsMeta*;

class TkxGridBands : public TOwnedCollection, public IkxStoringObject, public IkxStoringParent {
  KL_CLASS_META_EXTERN(TkxGridBands, TOwnedCollection, TkxGridBandsMeta)
 public:
  explicit TkxGridBands(TkxGridBandedTableView* AGridView);

  long __stdcall QueryInterface(const TGUID& iid, void** obj) override {
    return QueryInterfaceOf(this, iid, obj);
  }
  unsigned long __stdcall _AddRef() override { return static_cast<unsigned long>(-1); }
  unsigned long __stdcall _Release() override { return static_cast<unsigned long>(-1); }
  bool GetInterface(const TGUID& iid, void** obj) override {
    return GetInterfaceOf<IkxStoringObject>(this, iid, obj) ||
           GetInterfaceOf<IkxStoringParent>(this, iid, obj) || inherited::GetInterface(iid, obj);
  }
  void GetObjectName(AnsiString& Name) override { GetStoredObjectName(Name); }
  bool GetProperties(TStrings* AProperties) override { return GetStoredProperties(AProperties); }
  void GetPropertyValue(const AnsiString& Name, Variant& Value) override {
    GetStoredPropertyValue(Name, Value);
  }
  void SetPropertyValue(const AnsiString& Name, const Variant& Value) override {
    SetStoredPropertyValue(Name, Value);
  }
  TObject* CreateChild(const AnsiString& AObjectName, const AnsiString& AClassName) override {
    return CreateStoredChild(AObjectName, AClassName);
  }
  void DeleteChild(const AnsiString& AObjectName, TObject* AObject) override {
    DeleteStoredChild(AObjectName, AObject);
  }
  void GetChildren(TStringList* AChildren) override { GetStoredChildren(AChildren); }

  // The virtual operations, in slot order.
  virtual void GetStoredObjectName(AnsiString& AName) { AName = "Bands"; }
  virtual bool GetStoredProperties(TStrings* AProperties) { return (void)AProperties, true; }
  virtual void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) {
    (void)AName, (void)AValue;
  }
  virtual void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) {
    (void)AName, (void)AValue;
  }
  virtual TObject* CreateStoredChild(const AnsiString& AObjectName, const AnsiString& AClassName);
  virtual void DeleteStoredChild(const AnsiString& AObjectName, TObject* AObject);
  virtual void GetStoredChildren(TStringList* AChildren);
  virtual TCollectionItemClass GetBandClass() { return ItemClass(); }

  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

  TkxGridBandedTableView* GridView() const { return gridView_; }
  TkxGridBand* Add() { return static_cast<TkxGridBand*>(TOwnedCollection::Add()); }
  TkxGridBand* Items(int AIndex) const {
    return static_cast<TkxGridBand*>(TOwnedCollection::Items(AIndex));
  }
  int VisibleCount() const { return static_cast<int>(visibleItems_.size()); }
  TkxGridBand* VisibleItems(int AIndex) const { return visibleItems_.at(AIndex); }
  int VisibleIndexOf(const TkxGridBand* ABand) const;
  int VisibleLeftFixedCount() const { return leftFixedCount_; }
  int VisibleRightFixedCount() const { return rightFixedCount_; }
  int FirstVisibleIndex(TkxGridBandFixedKind AKind) const;
  int LastVisibleIndex(TkxGridBandFixedKind AKind) const;
  TkxGridBandFixedKinds FixedKinds() const;
  // The largest visible band-row count of the visible bands.
  int VisibleRowCount() const;
  // Rebuilds the visible list (left, none, right) and the fixed counts.
  void RefreshVisibleItems();

 protected:
  TkxGridBands(TkxGridBandedTableView* AGridView, TCollectionItemClass ABandClass);

 private:
  TkxGridBandedTableView* gridView_;
  std::vector<TkxGridBand*> visibleItems_;
  int leftFixedCount_ = 0;
  int rightFixedCount_ = 0;
};

// ---------------------------------------------------------------------------
// Banded columns

// The column's place: band, band row, place in the row and line count.
class TkxGridBandedColumnPosition : public TkxCustomGridTableItemCustomOptions {
  KL_CLASS_META_EXTERN(TkxGridBandedColumnPosition, TkxCustomGridTableItemCustomOptions,
                TPublishedMeta<TkxCustomGridTableItemCustomOptions::MetaClass>)
  KL_PUBLISHED()
 public:
  using TkxCustomGridTableItemCustomOptions::TkxCustomGridTableItemCustomOptions;
  void Assign(TPersistent* Source) override;

  TkxGridBandedColumn* Column() const;
  TkxGridBandedTableView* GridView() const;
  TkxGridBand* Band() const { return band_; }
  TkxGridBandRow* Row() const;
  int BandIndex() const;
  void SetBandIndex(int Value);
  int RowIndex() const;
  void SetRowIndex(int Value);
  int ColIndex() const;
  void SetColIndex(int Value);
  int LineCount() const { return lineCount_; }
  void SetLineCount(int Value);
  int VisibleBandIndex() const;
  int VisibleRowIndex() const;
  int VisibleColIndex() const;

  // The values kept while the view loads or is updated, applied afterwards.
  int SavedBandIndex() const { return savedBandIndex_; }
  int SavedRowIndex() const { return savedRowIndex_; }
  int SavedColIndex() const { return savedColIndex_; }
  void SaveParams();
  void SetSavedRowIndex(int Value) { savedRowIndex_ = Value; }
  void SetSavedColIndex(int Value) { savedColIndex_ = Value; }
  // Joins the band the saved band index names.
  void ApplySavedBandIndex() { SetBandIndex(savedBandIndex_); }
  // Row and place from the saved values, as the view re-places its columns.
  void ApplySavedPlace();

 private:
  bool IsStreamUpdating() const;
  bool IsViewLoading() const;
  TkxGridBand* band_ = nullptr;
  int lineCount_ = 1;
  int savedBandIndex_ = -1;
  int savedRowIndex_ = -1;
  int savedColIndex_ = -1;
  bool isReplacing_ = false;
};

class TkxGridBandedColumnOptions : public TkxGridColumnOptions {
  KL_CLASS_EXTERN(TkxGridBandedColumnOptions, TkxGridColumnOptions)
  KL_PUBLISHED()
 public:
  using TkxGridColumnOptions::TkxGridColumnOptions;
  void Assign(TPersistent* Source) override;
  bool VertSizing() const { return vertSizing_; }
  void SetVertSizing(bool Value);

 private:
  bool vertSizing_ = true;
};

class TkxGridBandedColumnStyles : public TkxGridColumnStyles {
  KL_CLASS_EXTERN(TkxGridBandedColumnStyles, TkxGridColumnStyles)
 public:
  using TkxGridColumnStyles::TkxGridColumnStyles;
  // The content of a column with a band comes from the band's Content style.
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override;
};

class TkxGridBandedColumn : public TkxGridColumn {
  KL_CLASS_EXTERN(TkxGridBandedColumn, TkxGridColumn)
  KL_PUBLISHED()
 public:
  explicit TkxGridBandedColumn(TComponent* AOwner) : TkxGridColumn(AOwner) {}
  void BeforeDestruction() override;
  ~TkxGridBandedColumn() override;
  void Assign(TPersistent* Source) override;

  // Overrides of the column's slots.
  bool GetStoredProperties(TStrings* ANames) override;
  void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) override;
  void CreateSubClasses() override;
  void DestroySubClasses() override;
  bool IsEditPartlyHidden() override;
  bool GetVisible() override;
  TkxCustomGridTableItemCustomOptionsClass GetOptionsClass() override;
  TkxCustomStylesClass GetStylesClass() override;
  bool CanScroll() override;
  void CheckAutoWidth() override;
  bool IsBottom() override;
  bool IsLeft() override;
  bool IsMostBottom() override;
  bool IsMostLeft() override;
  bool IsMostRight() override;
  bool IsRight() override;

  // New, after the table column's slots.
  virtual bool CanVertSize();

  TkxGridBandedTableView* GridView() const;
  TkxGridBand* Band() const { return position_ ? position_->Band() : nullptr; }
  TkxGridBandedColumnPosition* Position() const { return position_; }
  void SetPosition(TkxGridBandedColumnPosition* Value) { position_->Assign(Value); }
  TkxGridBandedColumnOptions* GetOptions() const {
    return static_cast<TkxGridBandedColumnOptions*>(Options());
  }
  void SetOptions(TkxGridBandedColumnOptions* Value) { Options()->Assign(Value); }
  TkxGridBandedColumnStyles* GetStyles() const {
    return static_cast<TkxGridBandedColumnStyles*>(Styles());
  }
  void SetStyles(TkxGridBandedColumnStyles* Value) { Styles()->Assign(Value); }

 private:
  TkxGridBandedColumnPosition* position_ = nullptr;
};

// ---------------------------------------------------------------------------
// Options, styles and bitmaps of the view

class TkxGridBandedTableOptionsView : public TkxGridTableOptionsView {
  KL_CLASS_EXTERN(TkxGridBandedTableOptionsView, TkxGridTableOptionsView)
  KL_PUBLISHED()
 public:
  using TkxGridTableOptionsView::TkxGridTableOptionsView;
  void Assign(TPersistent* Source) override;

  TkxGridBandedTableView* GridView() const;
  bool BandHeaderEndEllipsis() const { return bandHeaderEndEllipsis_; }
  void SetBandHeaderEndEllipsis(bool Value);
  int BandHeaderHeight() const { return bandHeaderHeight_; }
  void SetBandHeaderHeight(int Value);
  int BandHeaderLineCount() const { return bandHeaderLineCount_; }
  void SetBandHeaderLineCount(int Value);
  bool BandHeaders() const { return bandHeaders_; }
  void SetBandHeaders(bool Value);
  TColor FixedBandSeparatorColor() const { return fixedBandSeparatorColor_; }
  void SetFixedBandSeparatorColor(TColor Value);
  int FixedBandSeparatorWidth() const { return fixedBandSeparatorWidth_; }
  void SetFixedBandSeparatorWidth(int Value);
  // The colour clDefault stands for, from the look-and-feel painter.
  TColor GetFixedBandSeparatorColor();

 private:
  void ViewLayoutChanged();
  void ViewSizeChanged();
  bool bandHeaderEndEllipsis_ = false;
  int bandHeaderHeight_ = 0;
  int bandHeaderLineCount_ = 1;
  bool bandHeaders_ = true;
  TColor fixedBandSeparatorColor_ = clDefault;
  int fixedBandSeparatorWidth_ = 2;
};

class TkxGridBandedTableOptionsCustomize : public TkxGridTableOptionsCustomize {
  KL_CLASS_EXTERN(TkxGridBandedTableOptionsCustomize, TkxGridTableOptionsCustomize)
  KL_PUBLISHED()
 public:
  using TkxGridTableOptionsCustomize::TkxGridTableOptionsCustomize;
  void Assign(TPersistent* Source) override;
  bool BandHiding() const { return bandHiding_; }
  void SetBandHiding(bool Value) { bandHiding_ = Value; }
  bool BandMoving() const { return bandMoving_; }
  void SetBandMoving(bool Value) { bandMoving_ = Value; }
  bool BandSizing() const { return bandSizing_; }
  void SetBandSizing(bool Value) { bandSizing_ = Value; }
  bool ColumnVertSizing() const { return columnVertSizing_; }
  void SetColumnVertSizing(bool Value);

 private:
  bool bandHiding_ = false;
  bool bandMoving_ = true;
  bool bandSizing_ = true;
  bool columnVertSizing_ = true;
};

class TkxGridBandedTableViewStyles : public TkxGridTableViewStyles {
  KL_CLASS_EXTERN(TkxGridBandedTableViewStyles, TkxGridTableViewStyles)
  KL_PUBLISHED()
 public:
  static constexpr int BandBackground = 15;
  static constexpr int BandHeader = 16;
  using TkxGridTableViewStyles::TkxGridTableViewStyles;
  void Assign(TPersistent* Source) override;
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override;

  TkxGridBandedTableView* GridView() const;
  // OnGetBandHeaderStyle's style first, then BandHeader, over the defaults.
  void GetBandHeaderParams(TkxGridBand* ABand, TkxViewParams& AParams);

  TkxGridBandGetHeaderStyle OnGetBandHeaderStyle;
};

class TkxGridBandedTableViewStyleSheet : public TkxCustomStyleSheet {
  KL_CLASS_EXTERN(TkxGridBandedTableViewStyleSheet, TkxCustomStyleSheet)
  KL_PUBLISHED()
 public:
  using TkxCustomStyleSheet::TkxCustomStyleSheet;
  TkxCustomStylesClass GetStylesClass() const override;
  TkxGridBandedTableViewStyles* GetStyles() const {
    return static_cast<TkxGridBandedTableViewStyles*>(Styles());
  }
};

class TkxGridBandedTableBackgroundBitmaps : public TkxGridTableBackgroundBitmaps {
  KL_CLASS_EXTERN(TkxGridBandedTableBackgroundBitmaps, TkxGridTableBackgroundBitmaps)
 public:
  static constexpr int BandBackground = 9;
  static constexpr int BandHeader = 10;
  using TkxGridTableBackgroundBitmaps::TkxGridTableBackgroundBitmaps;
  int GetBitmapStyleIndex(int Index) override;
  void Assign(TPersistent* Source) override;
};

// ---------------------------------------------------------------------------
// The view

class TkxGridBandHeaderViewInfo;

using TkxGridBandEvent = TEvent<void(TkxGridBandedTableView* Sender, TkxGridBand* ABand)>;
using TkxGridBandCustomDrawHeaderEvent =
    TEvent<void(TkxGridBandedTableView* Sender, TkxCanvas* ACanvas,
                TkxGridBandHeaderViewInfo* AViewInfo, bool& ADone)>;

class TkxGridBandedTableView : public TkxGridTableView {
  KL_CLASS_EXTERN(TkxGridBandedTableView, TkxGridTableView)
  KL_PUBLISHED()
 public:
  explicit TkxGridBandedTableView(TComponent* AOwner) : TkxGridTableView(AOwner) {}

  // Overrides, in the order of their slots.
  void Updating() override;
  void Updated() override;
  void AddItem(TkxCustomGridTableItem* AItem) override;
  void ItemVisibilityChanged(TkxCustomGridTableItem* AItem, bool AVisible) override;
  void RefreshVisibleItemsList() override;
  TClass GetItemClass() override;
  TkxCustomGridOptionsClass GetOptionsCustomizeClass() override;
  // Fixed bands and band bitmaps do not move with painted content: a
  // horizontal scroll lays the view out anew.
  bool CanOffsetHorz() override;
  void CollectLinkedComponents(TList* AList) override;
  void GetStoredChildren(TStringList* AChildren) override;
  void AfterRestoreLayout() override;

  // New virtual operations, in slot order.
  virtual TkxGridBandsClass GetBandsClass();
  virtual void DoBandPosChanged(TkxGridBand* ABand);
  virtual void DoBandSizeChanged(TkxGridBand* ABand);
  virtual bool DoCustomDrawBandHeader(TkxCanvas* ACanvas, TkxGridBandHeaderViewInfo* AViewInfo);

  bool HasCustomDrawBandHeader() const { return static_cast<bool>(OnCustomDrawBandHeader); }
  TkxGridBands* Bands() const { return bands_; }
  void SetBands(TkxGridBands* Value) { bands_->Assign(Value); }
  TkxGridBandedColumn* GetColumn(int AIndex) const {
    return static_cast<TkxGridBandedColumn*>(GetItem(AIndex));
  }
  TkxGridBandedColumn* GetVisibleColumn(int AIndex) const {
    return static_cast<TkxGridBandedColumn*>(GetVisibleItem(AIndex));
  }
  TkxGridBandedColumn* CreateColumn() { return static_cast<TkxGridBandedColumn*>(CreateItem()); }
  TkxGridBandedTableOptionsView* GetOptionsView() const;
  TkxGridBandedTableOptionsCustomize* GetOptionsCustomize() const;
  TkxGridBandedTableViewStyles* GetStyles() const;
  TkxGridBandedTableBackgroundBitmaps* GetBackgroundBitmaps() const;
  // Every column's band, row and place from its saved values, in band, row
  // and place order.
  void ReplaceColumns();

  TkxGridBandEvent OnBandPosChanged;
  TkxGridBandEvent OnBandSizeChanged;
  TkxGridBandCustomDrawHeaderEvent OnCustomDrawBandHeader;

 protected:
  void CreateOptions() override;
  void DestroyOptions() override;
  void DoAssign(TkxCustomGridView* ASource) override;
  void RefreshOnLoaded() override;
  TkxGridViewHandlerClass GetControllerClass() override;
  TkxGridViewHandlerClass GetViewDataClass() override;
  TkxGridViewHandlerClass GetViewInfoClass() override;
  TkxCustomGridOptionsClass GetBackgroundBitmapsClass() override;
  TkxCustomGridOptionsClass GetOptionsViewClass() override;
  TkxCustomStylesClass GetStylesClass() override;

 private:
  void ApplySavedBandIndexes();
  TkxGridBands* bands_ = nullptr;
};

// Start-up: the banded view joins the grid's view classes as "Banded Table";
// its column and style sheet classes join the streaming registry.
void InitializeGridBandedTableView();
void FinalizeGridBandedTableView();
inline constexpr TUnitEntry kxGridBandedTableViewUnit{
    "kxGridBandedTableView", InitializeGridBandedTableView, FinalizeGridBandedTableView};

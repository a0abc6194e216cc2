// The card view: every record a framed block of rows, one row per visible
// item with its caption and value; cards flow in card columns (or card rows)
// and all share one width, which the user drags wider or narrower by the
// separators between them. Its options, styles, rows, records, view data,
// controller and the view itself; the layout lives in kxGridCardViewInfo.h.
#pragma once

#include "kxGridCustomTableView.h"

class TkxGridCardView;
class TkxGridCardViewRow;
class TkxGridCardViewController;
class TkxGridCardViewViewInfo;

enum TkxGridCardViewLayoutDirection { ldHorizontal, ldVertical };
KL_ENUM_INFO(TkxGridCardViewLayoutDirection, "ldHorizontal", "ldVertical")

enum TkxGridCardViewRowKind { rkData, rkCaption };
KL_ENUM_INFO(TkxGridCardViewRowKind, "rkData", "rkCaption")

// ---------------------------------------------------------------------------
// Options

class TkxGridCardViewOptionsBehavior : public TkxCustomGridTableOptionsBehavior {
  KL_CLASS_META_EXTERN(TkxGridCardViewOptionsBehavior, TkxCustomGridTableOptionsBehavior,
                TPublishedMeta<TkxCustomGridTableOptionsBehavior::MetaClass>)
  KL_PUBLISHED()
 public:
  // Up and Down leave a card's last or first row for the next card's.
  explicit TkxGridCardViewOptionsBehavior(TkxCustomGridView* AGridView)
      : TkxCustomGridTableOptionsBehavior(AGridView) {
    SetFocusCellOnCycle(true);
  }
};

class TkxGridCardViewOptionsData : public TkxCustomGridTableOptionsData {
  KL_CLASS_EXTERN(TkxGridCardViewOptionsData, TkxCustomGridTableOptionsData)
 public:
  using TkxCustomGridTableOptionsData::TkxCustomGridTableOptionsData;
};

class TkxGridCardViewOptionsSelection : public TkxCustomGridTableOptionsSelection {
  KL_CLASS_EXTERN(TkxGridCardViewOptionsSelection, TkxCustomGridTableOptionsSelection)
 public:
  using TkxCustomGridTableOptionsSelection::TkxCustomGridTableOptionsSelection;
};

class TkxGridCardViewOptionsView : public TkxCustomGridTableOptionsView {
  KL_CLASS_META_EXTERN(TkxGridCardViewOptionsView, TkxCustomGridTableOptionsView,
                TPublishedMeta<TkxCustomGridTableOptionsView::MetaClass>)
  KL_PUBLISHED()
 public:
  static constexpr int MinCardWidth = 40;
  using TkxCustomGridTableOptionsView::TkxCustomGridTableOptionsView;
  void Assign(TPersistent* Source) override;

  TkxGridCardView* GridView() const;
  char CaptionSeparator() const { return captionSeparator_; }
  void SetCaptionSeparator(char Value);
  int CaptionWidth() const { return captionWidth_; }
  void SetCaptionWidth(int Value);
  int CardBorderWidth() const { return cardBorderWidth_; }
  void SetCardBorderWidth(int Value);
  int CardWidth() const { return cardWidth_; }
  void SetCardWidth(int Value);
  bool RowCaptionAutoHeight() const { return ItemCaptionAutoHeight(); }
  void SetRowCaptionAutoHeight(bool Value) { SetItemCaptionAutoHeight(Value); }
  bool RowCaptionEndEllipsis() const { return ItemCaptionEndEllipsis(); }
  void SetRowCaptionEndEllipsis(bool Value) { SetItemCaptionEndEllipsis(Value); }
  TColor SeparatorColor() const { return separatorColor_; }
  void SetSeparatorColor(TColor Value);
  int SeparatorWidth() const { return separatorWidth_; }
  void SetSeparatorWidth(int Value);
  // The colour the separators are painted in: clDefault is the painter's.
  TColor GetSeparatorColor();

 private:
  void LayoutChanged();
  char captionSeparator_ = ':';
  int captionWidth_ = 0;
  int cardBorderWidth_ = 2;
  int cardWidth_ = 200;
  TColor separatorColor_ = clDefault;
  int separatorWidth_ = 2;
};

// ---------------------------------------------------------------------------
// Styles and background bitmaps

using TkxGridGetCardBorderStyleEvent =
    TEvent<void(TkxCustomGridTableView* Sender, TkxCustomGridRecord* ARecord, TkxStyle*& AStyle)>;

class TkxGridCardViewStyles : public TkxCustomGridTableViewStyles {
  KL_CLASS_META_EXTERN(TkxGridCardViewStyles, TkxCustomGridTableViewStyles,
                TPublishedMeta<TkxCustomGridTableViewStyles::MetaClass>)
  KL_PUBLISHED()
 public:
  static constexpr int CaptionRow = 7;
  static constexpr int CardBorder = 8;
  static constexpr int RowCaption = 9;
  using TkxCustomGridTableViewStyles::TkxCustomGridTableViewStyles;
  void Assign(TPersistent* Source) override;
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override;
  // A caption row's cells take the row's caption-row style.
  void GetDataCellParams(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem,
                         TkxViewParams& AParams) override;

  virtual void GetCaptionRowParams(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem,
                                   TkxViewParams& AParams);
  virtual void GetCardBorderParams(TkxCustomGridRecord* ARecord, TkxViewParams& AParams);
  virtual void GetRowCaptionParams(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem,
                                   TkxViewParams& AParams);

  // The style of a part by its index (the part names are the indexes).
  template <int AIndex>
  TkxStyle* PartStyle() const {
    return static_cast<TkxStyle*>(GetValue(AIndex));
  }
  template <int AIndex>
  void SetPartStyle(TkxStyle* Value) {
    SetValue(AIndex, Value);
  }

  TkxGridGetCellStyleEvent OnGetCaptionRowStyle;
  TkxGridGetCardBorderStyleEvent OnGetCardBorderStyle;
  TkxGridGetCellStyleEvent OnGetRowCaptionStyle;

 private:
  // FillDefaultParams is told only the record: the item it fills for.
  TkxCustomGridTableItem* styleItem_ = nullptr;
};

class TkxGridCardViewStyleSheet : public TkxCustomStyleSheet {
  KL_CLASS_EXTERN(TkxGridCardViewStyleSheet, TkxCustomStyleSheet)
  KL_PUBLISHED()
 public:
  using TkxCustomStyleSheet::TkxCustomStyleSheet;
  TkxCustomStylesClass GetStylesClass() const override;
  TkxGridCardViewStyles* GetStyles() const { return static_cast<TkxGridCardViewStyles*>(Styles()); }
};

class TkxGridCardViewBackgroundBitmaps : public TkxCustomGridTableBackgroundBitmaps {
  KL_CLASS_EXTERN(TkxGridCardViewBackgroundBitmaps, TkxCustomGridTableBackgroundBitmaps)
 public:
  static constexpr int CaptionRow = 2;
  static constexpr int CardBorder = 3;
  static constexpr int RowCaption = 4;
  using TkxCustomGridTableBackgroundBitmaps::TkxCustomGridTableBackgroundBitmaps;
  int GetBitmapStyleIndex(int Index) override;
  // A row caption without its own picture shows the content's.
  TBitmap* GetBitmap(int Index) override;
};

// ---------------------------------------------------------------------------
// Rows

class TkxGridCardViewRowOptions : public TkxCustomGridTableItemOptions {
  KL_CLASS_META_EXTERN(TkxGridCardViewRowOptions, TkxCustomGridTableItemOptions,
                TPublishedMeta<TkxCustomGridTableItemOptions::MetaClass>)
  KL_PUBLISHED()
 public:
  using TkxCustomGridTableItemOptions::TkxCustomGridTableItemOptions;
  void Assign(TPersistent* Source) override;
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool Value);

 private:
  bool showCaption_ = true;
};

class TkxGridCardViewRowStyles : public TkxCustomGridTableItemStyles {
  KL_CLASS_META_EXTERN(TkxGridCardViewRowStyles, TkxCustomGridTableItemStyles,
                TPublishedMeta<TkxCustomGridTableItemStyles::MetaClass>)
  KL_PUBLISHED()
 public:
  static constexpr int CaptionRowIndex = 1;
  static constexpr int CaptionIndex = 2;
  using TkxCustomGridTableItemStyles::TkxCustomGridTableItemStyles;
  void Assign(TPersistent* Source) override;
  // Caption and caption row default to the view's for the record and row.
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override;
  void GetCaptionParams(TkxCustomGridRecord* ARecord, TkxViewParams& AParams);
  void GetCaptionRowParams(TkxCustomGridRecord* ARecord, TkxViewParams& AParams);

  TkxGridCardViewRow* Row() const;
  TkxStyle* Caption() const { return static_cast<TkxStyle*>(GetValue(CaptionIndex)); }
  void SetCaption(TkxStyle* Value) { SetValue(CaptionIndex, Value); }
  TkxStyle* CaptionRow() const { return static_cast<TkxStyle*>(GetValue(CaptionRowIndex)); }
  void SetCaptionRow(TkxStyle* Value) { SetValue(CaptionRowIndex, Value); }

  TkxGridGetCellStyleEvent OnGetCaptionRowStyle;
  TkxGridGetCellStyleEvent OnGetCaptionStyle;
};

class TkxGridCardViewRow : public TkxCustomGridTableItem {
  KL_CLASS_META_EXTERN(TkxGridCardViewRow, TkxCustomGridTableItem,
                TPublishedMeta<TkxCustomGridTableItem::MetaClass>)
  KL_PUBLISHED()
 public:
  using TkxCustomGridTableItem::TkxCustomGridTableItem;

  bool GetStoredProperties(TStrings* ANames) override;
  void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) override;
  // A caption row takes no focus.
  bool CanFocus() override;
  TkxCustomGridTableItemCustomOptionsClass GetOptionsClass() override;
  TkxCustomStylesClass GetStylesClass() override;
  void Assign(TPersistent* Source) override;

  TkxGridCardView* GridView() const;
  TAlignment CaptionAlignmentHorz() const { return HeaderAlignmentHorz(); }
  void SetCaptionAlignmentHorz(TAlignment Value) { SetHeaderAlignmentHorz(Value); }
  TkxAlignmentVert CaptionAlignmentVert() const { return HeaderAlignmentVert(); }
  void SetCaptionAlignmentVert(TkxAlignmentVert Value) { SetHeaderAlignmentVert(Value); }
  TkxGridCardViewRowKind Kind() const { return kind_; }
  void SetKind(TkxGridCardViewRowKind Value);
  TkxGridCardViewRowOptions* GetOptions() const {
    return static_cast<TkxGridCardViewRowOptions*>(Options());
  }
  TkxGridCardViewRowStyles* GetStyles() const {
    return static_cast<TkxGridCardViewRowStyles*>(Styles());
  }
  void SetOptions(TkxGridCardViewRowOptions* Value) { Options()->Assign(Value); }
  void SetStyles(TkxGridCardViewRowStyles* Value) { Styles()->Assign(Value); }
  // The caption a row shows: the caption and the view's separator.
  AnsiString CaptionText();

 private:
  TkxGridCardViewRowKind kind_ = rkData;
};

// ---------------------------------------------------------------------------
// Records and view data

class TkxGridCard : public TkxCustomGridRecord {
  KL_CLASS_EXTERN(TkxGridCard, TkxCustomGridRecord)
 public:
  using TkxCustomGridRecord::TkxCustomGridRecord;
  void DoCollapse(bool ARecurse) override { (void)ARecurse; }
  void DoExpand(bool ARecurse) override { (void)ARecurse; }
  bool GetHasCells() override { return true; }
  TClass GetViewInfoClass() override;
};

class TkxGridCardViewViewData : public TkxCustomGridTableViewData {
  KL_CLASS_EXTERN(TkxGridCardViewViewData, TkxCustomGridTableViewData)
 public:
  using TkxCustomGridTableViewData::TkxCustomGridTableViewData;
  TkxCustomGridRecordClass GetRecordClass(const TkxRowInfo& ARecordInfo) override;
  TkxCustomGridRecordClass GetNewItemRecordClass() override;
  TkxGridCard* GetCard(int AIndex) { return static_cast<TkxGridCard*>(Records(AIndex)); }
  int GetCardCount() const { return RecordCount(); }
};

// ---------------------------------------------------------------------------
// Controller

// What differs between the two layout directions: the scroll direction and
// step, and the keys that move between cards.
class TkxGridCardViewControllerImpl : public TObject {
  KL_CLASS_EXTERN(TkxGridCardViewControllerImpl, TObject)
 public:
  explicit TkxGridCardViewControllerImpl(TkxGridCardViewController* AController)
      : controller_(AController) {}
  virtual bool IsRecordsScrollHorizontal() = 0;
  virtual int GetWheelScrollKind() = 0;
  virtual TScrollBarKind GetScrollBarKind() = 0;
  // The cards one line scroll moves by.
  virtual int GetScrollStep() = 0;
  // Left, Right, Up and Down between cards; False leaves the key alone.
  virtual bool KeyDown(WORD Key, TShiftState Shift) = 0;

  TkxGridCardViewController* Controller() const { return controller_; }
  TkxGridCardView* GridView() const;
  TkxGridCardViewViewInfo* ViewInfo() const;

 private:
  TkxGridCardViewController* controller_;
};

class TkxGridCardViewControllerHorizontalImpl : public TkxGridCardViewControllerImpl {
  KL_CLASS_EXTERN(TkxGridCardViewControllerHorizontalImpl, TkxGridCardViewControllerImpl)
 public:
  using TkxGridCardViewControllerImpl::TkxGridCardViewControllerImpl;
  bool IsRecordsScrollHorizontal() override { return true; }
  int GetWheelScrollKind() override { return 1; }
  TScrollBarKind GetScrollBarKind() override { return sbHorizontal; }
  int GetScrollStep() override;
  bool KeyDown(WORD Key, TShiftState Shift) override;

 private:
  // Left or Right: the card at the same height in the neighbouring column.
  void FocusCardInNextColumn(bool AForward);
};

class TkxGridCardViewControllerVerticalImpl : public TkxGridCardViewControllerImpl {
  KL_CLASS_EXTERN(TkxGridCardViewControllerVerticalImpl, TkxGridCardViewControllerImpl)
 public:
  using TkxGridCardViewControllerImpl::TkxGridCardViewControllerImpl;
  bool IsRecordsScrollHorizontal() override { return false; }
  int GetWheelScrollKind() override { return 2; }
  TScrollBarKind GetScrollBarKind() override { return sbVertical; }
  int GetScrollStep() override;
  bool KeyDown(WORD Key, TShiftState Shift) override;

 private:
  // Up or Down: the card one card row before or after the focused one.
  void FocusCardInNextRow(bool AForward);
};

class TkxGridCardViewController : public TkxCustomGridTableController {
  KL_CLASS_EXTERN(TkxGridCardViewController, TkxCustomGridTableController)
 public:
  explicit TkxGridCardViewController(TkxCustomGridView* AGridView);
  ~TkxGridCardViewController() override;

  bool IsRecordsScrollHorizontal() override;
  int GetWheelScrollKind() override;
  void InitScrollBarsParameters() override;
  void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) override;
  void DoKeyDown(WORD& Key, TShiftState Shift) override;
  bool IsKeyForController(WORD Key) override;
  // Only the focused record is brought into view.
  void MakeItemVisible(TkxCustomGridTableItem* AItem) override;

  TkxGridCardView* GridView() const;
  TkxGridCardViewControllerImpl* LayoutImpl() const { return impl_; }
  // Made anew for the view's layout direction.
  void RecreateLayoutImpl();
  // The cards one line scroll moves by (at least one).
  int GetScrollStep();
  // Focuses the record at AIndex and brings it into view.
  void FocusCard(int AIndex);

 private:
  // The row keys with cell selection: True when the key was taken.
  bool RowKeyDown(WORD Key, TShiftState Shift);
  TkxGridCardViewControllerImpl* impl_ = nullptr;
};

// ---------------------------------------------------------------------------
// The view

class TkxGridCardView : public TkxCustomGridTableView {
  KL_CLASS_EXTERN(TkxGridCardView, TkxCustomGridTableView)
  KL_PUBLISHED()
 public:
  explicit TkxGridCardView(TComponent* AOwner) : TkxCustomGridTableView(AOwner) {}

  bool GetStoredProperties(TStrings* AList) override;
  void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) override;
  TClass GetItemClass() override;
  TkxCustomGridOptionsClass GetOptionsBehaviorClass() override;
  TkxCustomGridOptionsClass GetOptionsDataClass() override;
  // Cards differ in height only when cells or captions size themselves.
  bool HasEqualRecordHeights() override;

  virtual bool IsCardSizingAllowed() { return true; }

  TkxGridCardViewLayoutDirection LayoutDirection() const { return layoutDirection_; }
  void SetLayoutDirection(TkxGridCardViewLayoutDirection Value);
  TkxGridCardViewRow* CreateRow() { return static_cast<TkxGridCardViewRow*>(CreateItem()); }
  int GetRowCount() const { return GetItemCount(); }
  TkxGridCardViewRow* GetRow(int AIndex) const {
    return static_cast<TkxGridCardViewRow*>(GetItem(AIndex));
  }
  int GetVisibleRowCount() const { return GetVisibleItemCount(); }
  TkxGridCardViewRow* GetVisibleRow(int AIndex) const {
    return static_cast<TkxGridCardViewRow*>(GetVisibleItem(AIndex));
  }

  TkxGridCardViewController* GetController() const;
  TkxGridCardViewViewData* GetViewData() const;
  TkxGridCardViewViewInfo* GetViewInfo() const;
  TkxGridCardViewOptionsView* GetOptionsView() const;
  TkxGridCardViewStyles* GetStyles() const;
  TkxGridCardViewBackgroundBitmaps* GetBackgroundBitmaps() const;
  TkxGridCardViewOptionsBehavior* GetOptionsBehavior() const;
  TkxGridCardViewOptionsData* GetOptionsData() const;
  TkxGridCardViewOptionsSelection* GetOptionsSelection() const;

 protected:
  void DoAssign(TkxCustomGridView* ASource) override;
  TkxGridViewHandlerClass GetControllerClass() override;
  TkxGridViewHandlerClass GetPainterClass() override;
  TkxGridViewHandlerClass GetViewDataClass() override;
  TkxGridViewHandlerClass GetViewInfoClass() override;
  TkxGridViewHandlerClass GetViewInfoCacheClass() override;
  TkxCustomGridOptionsClass GetBackgroundBitmapsClass() override;
  TkxCustomGridOptionsClass GetOptionsSelectionClass() override;
  TkxCustomGridOptionsClass GetOptionsViewClass() override;
  TkxCustomStylesClass GetStylesClass() override;

 private:
  TkxGridCardViewLayoutDirection layoutDirection_ = ldHorizontal;
};

// Start-up: the card view joins the grid's view classes as "Card View"; its
// row and style sheet classes join the streaming registry.
void InitializeGridCardView();
void FinalizeGridCardView();
inline constexpr TUnitEntry kxGridCardViewUnit{"kxGridCardView", InitializeGridCardView,
                                               FinalizeGridCardView};

// The layout of the card view: the cards and their rows, the placement of
// the cards in card columns (left to right) or card rows (top to bottom), the
// separators between them, the painters, the hit tests and the drag that
// sizes every card at once.
#pragma once

#include <vector>

#include "kxGridCardView.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableHitTest.h"

class TkxGridCardViewInfo;
class TkxGridCardRowViewInfo;
class TkxGridCardsViewInfo;
class TkxGridCardViewSeparatorsViewInfo;

// Gaps around and between cards, and how far a separator's hit area reaches.
inline constexpr int kxGridCardIndent = 7;
inline constexpr int kxGridCardSeparatorHitWidth = 3;

// ---------------------------------------------------------------------------
// Hit tests and card sizing

// A row's caption: a cell of the card.
class TkxGridCardRowCaptionHitTest : public TkxGridRecordCellHitTest {
  KL_CLASS_EXTERN(TkxGridCardRowCaptionHitTest, TkxGridRecordCellHitTest)
 public:
  static constexpr int Code = 301;
};

// A separator (or, in card rows, the gap after a card of the first row):
// dragging it sizes every card.
class TkxGridCardViewSeparatorHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridCardViewSeparatorHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 302;
  TCursor Cursor() override { return crSizeWE; }
  TkxDragAndDropObjectClass DragAndDropObjectClass() override;
  int Index = -1;
};

// The width follows the mouse divided among the separators left of it:
// dragging separator N by DX changes every card by DX / (N + 1).
class TkxGridCardSizingObject : public TkxCustomGridTableDragAndDropObject {
  KL_CLASS_EXTERN(TkxGridCardSizingObject, TkxCustomGridTableDragAndDropObject)
 public:
  using TkxCustomGridTableDragAndDropObject::TkxCustomGridTableDragAndDropObject;
  void Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) override;
  TCursor GetDragCursor(bool Accepted) override { return (void)Accepted, crSizeWE; }
  int SeparatorIndex() const { return separatorIndex_; }
  int OriginalWidth() const { return originalWidth_; }
  // The width for the mouse at X.
  int GetCardWidth(int X) const;
  TkxGridCardView* CardView() const;

 protected:
  void DragStarted() override;
  void DragMoved(const TPoint& P, bool& Accepted) override;
  void DragEnding(bool Accepted) override;

 private:
  int separatorIndex_ = 0;
  int originalWidth_ = 0;
};

// ---------------------------------------------------------------------------
// Rows of a card

// A cell of a card's row: the caption or the value.
class TkxGridCardRowCellViewInfo : public TkxGridTableDataCellViewInfo {
  KL_CLASS_EXTERN(TkxGridCardRowCellViewInfo, TkxGridTableDataCellViewInfo)
 public:
  TkxGridCardRowCellViewInfo(TkxGridCardRowViewInfo* ARowViewInfo, TkxCustomGridTableItem* AItem);
  TkxGridCardRowViewInfo* RowViewInfo() const { return rowViewInfo_; }
  TkxGridCardViewRow* Row() const;
  TkxGridCardViewInfo* CardViewInfo() const;

 private:
  TkxGridCardRowViewInfo* rowViewInfo_;
};

// The caption: text, colours and alignment of the row's caption. The cell
// stands for the row without being one of the item's data cells, so the
// item's focused cell stays the value.
class TkxGridCardRowCaptionViewInfo : public TkxGridCardRowCellViewInfo {
  KL_CLASS_EXTERN(TkxGridCardRowCaptionViewInfo, TkxGridCardRowCellViewInfo)
 public:
  explicit TkxGridCardRowCaptionViewInfo(TkxGridCardRowViewInfo* ARowViewInfo)
      : TkxGridCardRowCellViewInfo(ARowViewInfo, nullptr) {}
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  int CalculateHeight() override;
  int CalculateWidth() override;
  TAlignment GetAlignmentHorz() override;
  TkxAlignmentVert GetAlignmentVert() override;
  bool GetMultiLine() override;
  bool GetShowEndEllipsis() override;
  void GetText(AnsiString& AText) override;
  void GetViewParams(TkxViewParams& AParams) override;
  TBitmap* GetBackgroundBitmap() override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  TClass GetHitTestClass() override;
  void InitHitTest(TkxCustomGridHitTest* AHitTest) override;
  bool HasCustomDraw() override { return false; }
  bool CanDrawSelected() override { return false; }
  bool MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  bool MouseUp(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  bool HasHint() override { return false; }
};

// The value. Without a caption beside it, an empty value shows the caption
// in angle brackets.
class TkxGridCardRowDataViewInfo : public TkxGridCardRowCellViewInfo {
  KL_CLASS_EXTERN(TkxGridCardRowDataViewInfo, TkxGridCardRowCellViewInfo)
 public:
  using TkxGridCardRowCellViewInfo::TkxGridCardRowCellViewInfo;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  void GetText(AnsiString& AText) override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  // The caption in angle brackets stands for an empty value.
  bool ShowsCaptionPlaceholder() const { return showsPlaceholder_; }

 private:
  bool showsPlaceholder_ = false;
};

class TkxGridCardRowViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxGridCardRowViewInfo* CreateRowViewInfo(TkxGridCardViewInfo* ACardViewInfo,
                                                    TkxGridCardViewRow* ARow) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridCardRowViewInfo* CreateRowViewInfo(TkxGridCardViewInfo* ACardViewInfo,
                                              TkxGridCardViewRow* ARow) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxGridCardViewInfo*, TkxGridCardViewRow*>)
        return Base::CreateRowViewInfo(ACardViewInfo, ARow);
      else
        return ::Create<C>(ACardViewInfo, ARow);
    }
  };
};
using TkxGridCardRowViewInfoClass = const TkxGridCardRowViewInfoMeta*;

// One row of a card: a caption cell and a value cell side by side.
class TkxGridCardRowViewInfo : public TObject {
  KL_CLASS_META_EXTERN(TkxGridCardRowViewInfo, TObject, TkxGridCardRowViewInfoMeta)
 public:
  TkxGridCardRowViewInfo(TkxGridCardViewInfo* ACardViewInfo, TkxGridCardViewRow* ARow);
  ~TkxGridCardRowViewInfo() override;

  virtual bool HasCaption();
  virtual bool HasData() { return true; }
  // The caption cell's width in a card whose caption column is ACaptionWidth.
  virtual int GetCaptionCellWidth(int AContentWidth, int ACaptionWidth);
  // The larger of the caption's and the value's height, measured once.
  int GetHeight(int AContentWidth, int ACaptionWidth);
  // The caption's own width (0 when the row shows none).
  int GetCaptionTextWidth();
  void Calculate(int ALeft, int ATop, int AWidth, int ACaptionWidth);
  void Offset(int DX, int DY);
  TkxCustomGridHitTest* GetHitTest(const TPoint& P);
  void Paint(TkxCanvas* ACanvas);

  TkxGridCardViewInfo* CardViewInfo() const { return cardViewInfo_; }
  TkxGridCardViewRow* Row() const { return row_; }
  TkxGridCardRowCaptionViewInfo* CaptionViewInfo() const { return caption_; }
  TkxGridCardRowDataViewInfo* DataViewInfo() const { return data_; }
  TRect Bounds;

 private:
  TkxGridCardViewInfo* cardViewInfo_;
  TkxGridCardViewRow* row_;
  TkxGridCardRowCaptionViewInfo* caption_ = nullptr;
  TkxGridCardRowDataViewInfo* data_ = nullptr;
  int height_ = -1;
};

class TkxGridCardDataRowViewInfo : public TkxGridCardRowViewInfo {
  KL_CLASS_EXTERN(TkxGridCardDataRowViewInfo, TkxGridCardRowViewInfo)
 public:
  using TkxGridCardRowViewInfo::TkxGridCardRowViewInfo;
};

// A caption row: only its caption, across the card.
class TkxGridCardCaptionRowViewInfo : public TkxGridCardRowViewInfo {
  KL_CLASS_EXTERN(TkxGridCardCaptionRowViewInfo, TkxGridCardRowViewInfo)
 public:
  using TkxGridCardRowViewInfo::TkxGridCardRowViewInfo;
  bool HasCaption() override { return true; }
  bool HasData() override { return false; }
  int GetCaptionCellWidth(int AContentWidth, int ACaptionWidth) override {
    return (void)ACaptionWidth, AContentWidth;
  }
};

// ---------------------------------------------------------------------------
// A card

class TkxGridCardViewInfo : public TkxCustomGridRecordViewInfo {
  KL_CLASS_EXTERN(TkxGridCardViewInfo, TkxCustomGridRecordViewInfo)
 public:
  TkxGridCardViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo, TkxCustomGridRecord* ARecord);
  ~TkxGridCardViewInfo() override;

  int CalculateHeight() override;
  int CalculateWidth() override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  void GetExpandButtonAreaBounds(TRect& R) override { R = TRect(); }
  void GetCellBoundsForItem(TkxCustomGridTableItem* AItem, TRect& R) override;
  TRect GetUpdateBounds(TkxCustomGridTableItem* AItem) override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  void GetViewParams(TkxViewParams& AParams) override;
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void Offset(int DX, int DY) override;

  TkxGridCardView* CardView() const { return static_cast<TkxGridCardView*>(TableView()); }
  TkxGridCardsViewInfo* CardsViewInfo() const;
  int BorderWidth() const;
  int ContentWidth() const;
  // The card's bounds inside its border.
  TRect ContentBounds() const;
  // Twice the border plus the heights of the rows.
  int CalculateRowsHeight();
  // CaptionWidth, or the widest caption + 2, never wider than the content.
  int GetCaptionWidth();
  int RowCount() const { return static_cast<int>(rows_.size()); }
  TkxGridCardRowViewInfo* Rows(int AIndex) const { return rows_.at(AIndex); }
  // The row of AItem, nil when the card does not show it.
  TkxGridCardRowViewInfo* FindRow(TkxCustomGridTableItem* AItem) const;
  // The row view info of the focused item in the focused card.
  TkxGridCardRowViewInfo* FocusedRow() const;

  // The card's place in the card columns list.
  int Col = -1;
  int Position = -1;

 private:
  void CreateRows();
  std::vector<TkxGridCardRowViewInfo*> rows_;
  int captionWidth_ = -1;
};

// ---------------------------------------------------------------------------
// The cards

// The cards of one card column, top to bottom (in card rows: the cards at
// one position of every row).
class TkxGridCardViewColumn : public TObject {
  KL_CLASS_EXTERN(TkxGridCardViewColumn, TObject)
 public:
  int Count() const { return static_cast<int>(cards_.size()); }
  TkxGridCardViewInfo* Cards(int AIndex) const { return cards_.at(AIndex); }
  TkxGridCardViewInfo* First() const { return cards_.empty() ? nullptr : cards_.front(); }
  TkxGridCardViewInfo* Last() const { return cards_.empty() ? nullptr : cards_.back(); }
  void Add(TkxGridCardViewInfo* ACard) { cards_.push_back(ACard); }

 private:
  std::vector<TkxGridCardViewInfo*> cards_;
};

class TkxGridCardViewColumns : public TObject {
  KL_CLASS_EXTERN(TkxGridCardViewColumns, TObject)
 public:
  ~TkxGridCardViewColumns() override { Clear(); }
  int Count() const { return static_cast<int>(columns_.size()); }
  TkxGridCardViewColumn* Items(int AIndex) const { return columns_.at(AIndex); }
  // The next card of the column ACol (made as needed): cards arrive in
  // their order down a column.
  void Add(TkxGridCardViewInfo* ACard, int ACol);
  void Clear();

 private:
  std::vector<TkxGridCardViewColumn*> columns_;
};

// One card's place in a layout pass.
struct TkxGridCardPlace {
  TRect Bounds;
  int Col = 0;
  int Position = 0;
  bool FullyVisible = false;
  // Cards counted fully visible before this one that no longer count.
  int TakeBack = 0;
};

class TkxGridCardsViewInfo : public TkxCustomGridRecordsViewInfo {
  KL_CLASS_EXTERN(TkxGridCardsViewInfo, TkxCustomGridRecordsViewInfo)
 public:
  explicit TkxGridCardsViewInfo(TkxCustomGridTableViewInfo* AViewInfo)
      : TkxCustomGridRecordsViewInfo(AViewInfo) {}
  ~TkxGridCardsViewInfo() override;

  // Lays out the cards from the first record; counts them only when the
  // layout runs upwards from a record.
  void Calculate() override;
  void MainCalculate() override;
  int GetItemLeftBound(int AIndex) override;
  int GetItemPixelScrollSize(int ADelta) override { return (void)ADelta, 0; }
  int GetItemTopBound(int AIndex) override;
  void OffsetItem(int AIndex, int AOffset) override { (void)AIndex, (void)AOffset; }
  bool CanOffset(int ADelta) override { return (void)ADelta, false; }

  // Places the card at AIndex of the pass, AHeight high, after those before
  // it; false when it would start a card column or row beyond the client
  // area, which ends the pass.
  virtual bool PlaceCard(int AIndex, int AHeight, TkxGridCardPlace& APlace) = 0;
  // Resets the placement for a new pass.
  virtual void StartPlacing() = 0;

  TkxGridCardView* CardView() const { return static_cast<TkxGridCardView*>(GridView()); }
  TkxGridCardViewViewInfo* CardViewViewInfo() const;
  TkxGridCardViewInfo* Cards(int AIndex) {
    return static_cast<TkxGridCardViewInfo*>(Items(AIndex));
  }
  TkxGridCardViewColumns* Columns() const { return columns_; }
  // The client area shrunk by the card indent on every side.
  TRect CardsAreaBounds() const;
  TRect ClientBounds() const;
  // The height every card has when no card sizes itself; 0 before a layout.
  int CardHeight = 0;
  int PartVisibleCount = 0;
  // The cards of the first card column (card columns) or the card columns
  // (card rows): the exporter's and the scroll step's measure.
  int GetFirstColumnCardCount() const;
  int GetColumnCount() const { return columns_->Count(); }
  // Whether cards differ in height.
  bool HasVariableCardHeights();
  // The uniform height from the styles' fonts, for a view without records.
  int CalculateUniformCardHeight();

 protected:
  // The height of the card at AIndex of the pass (made when needed).
  int GetCardHeight(int AIndex);

  // Placement state of a pass.
  int PlaceX = 0;
  int PlaceY = 0;
  int PlaceCol = 0;
  int PlacePosition = 0;
  int LineExtent = 0;
  int PrevCardExtent = 0;

 private:
  TkxGridCardViewColumns* columns_ = Create<TkxGridCardViewColumns>();
};

// Card columns from left to right, cards top to bottom in each.
class TkxGridCardsHorizontalViewInfo : public TkxGridCardsViewInfo {
  KL_CLASS_EXTERN(TkxGridCardsHorizontalViewInfo, TkxGridCardsViewInfo)
 public:
  using TkxGridCardsViewInfo::TkxGridCardsViewInfo;
  bool PlaceCard(int AIndex, int AHeight, TkxGridCardPlace& APlace) override;
  void StartPlacing() override;
};

// Card rows from top to bottom, cards left to right in each.
class TkxGridCardsVerticalViewInfo : public TkxGridCardsViewInfo {
  KL_CLASS_EXTERN(TkxGridCardsVerticalViewInfo, TkxGridCardsViewInfo)
 public:
  using TkxGridCardsViewInfo::TkxGridCardsViewInfo;
  void Calculate() override;
  bool PlaceCard(int AIndex, int AHeight, TkxGridCardPlace& APlace) override;
  void StartPlacing() override;

 private:
  int rowTop_ = 0;
  int rowStart_ = 0;
  bool stopCounting_ = false;
};

// ---------------------------------------------------------------------------
// Separators

class TkxGridCardViewSeparatorsViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxGridCardViewSeparatorsViewInfo* CreateSeparators(
      TkxGridCardViewViewInfo* AViewInfo) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridCardViewSeparatorsViewInfo* CreateSeparators(
        TkxGridCardViewViewInfo* AViewInfo) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxGridCardViewViewInfo*>)
        return Base::CreateSeparators(AViewInfo);
      else
        return ::Create<C>(AViewInfo);
    }
  };
};

class TkxGridCardViewSeparatorsViewInfo : public TObject {
  KL_CLASS_META_EXTERN(TkxGridCardViewSeparatorsViewInfo, TObject, TkxGridCardViewSeparatorsViewInfoMeta)
 public:
  explicit TkxGridCardViewSeparatorsViewInfo(TkxGridCardViewViewInfo* AViewInfo)
      : viewInfo_(AViewInfo) {}
  virtual void Calculate() = 0;
  // The rectangles a press sizes the cards in, by separator index.
  virtual void GetHitAreas(std::vector<TRect>& AAreas) = 0;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P);
  // Fills the separators and keeps them from the rest of the painting.
  void Paint(TkxCanvas* ACanvas);

  TkxGridCardViewViewInfo* ViewInfo() const { return viewInfo_; }
  TkxGridCardsViewInfo* CardsViewInfo() const;
  int Count() const { return static_cast<int>(Items.size()); }
  std::vector<TRect> Items;

 private:
  TkxGridCardViewViewInfo* viewInfo_;
};

class TkxGridCardViewSeparatorsHorizontalViewInfo : public TkxGridCardViewSeparatorsViewInfo {
  KL_CLASS_EXTERN(TkxGridCardViewSeparatorsHorizontalViewInfo, TkxGridCardViewSeparatorsViewInfo)
 public:
  using TkxGridCardViewSeparatorsViewInfo::TkxGridCardViewSeparatorsViewInfo;
  void Calculate() override;
  void GetHitAreas(std::vector<TRect>& AAreas) override;
};

class TkxGridCardViewSeparatorsVerticalViewInfo : public TkxGridCardViewSeparatorsViewInfo {
  KL_CLASS_EXTERN(TkxGridCardViewSeparatorsVerticalViewInfo, TkxGridCardViewSeparatorsViewInfo)
 public:
  using TkxGridCardViewSeparatorsViewInfo::TkxGridCardViewSeparatorsViewInfo;
  void Calculate() override;
  void GetHitAreas(std::vector<TRect>& AAreas) override;
};

// ---------------------------------------------------------------------------
// The view info

class TkxGridCardViewViewInfo : public TkxCustomGridTableViewInfo {
  KL_CLASS_EXTERN(TkxGridCardViewViewInfo, TkxCustomGridTableViewInfo)
 public:
  explicit TkxGridCardViewViewInfo(TkxCustomGridView* AGridView)
      : TkxCustomGridTableViewInfo(AGridView) {}

  void CreateViewInfos() override;
  void DestroyViewInfos(bool AIsRecreating) override;
  void BeforeCalculating() override;
  void AfterCalculating() override;
  void Calculate() override;
  void CalculateHeight(const TPoint& AMaxSize, int& AHeight, bool& AFullyVisible) override;
  void CalculateWidth(const TPoint& AMaxSize, int& AWidth) override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  TClass GetRecordsViewInfoClass() override;
  bool CanOffset() override { return false; }

  virtual TClass GetSeparatorsViewInfoClass();
  // The number of cards the grid-mode buffer should hold; 0 (and a reload
  // asked for) while no layout tells the card sizes.
  int GetDefaultGridModeBufferCount() override;

  TkxGridCardView* CardView() const { return static_cast<TkxGridCardView*>(GridView()); }
  TkxGridCardsViewInfo* CardsViewInfo() const {
    return static_cast<TkxGridCardsViewInfo*>(RecordsViewInfo());
  }
  TkxGridCardViewSeparatorsViewInfo* SeparatorsViewInfo() const { return separators_; }

 private:
  TkxGridCardViewSeparatorsViewInfo* separators_ = nullptr;
  int prevCardHeight_ = 0;
};

// ---------------------------------------------------------------------------
// Painters

class TkxGridCardRowPainter : public TObject {
  KL_CLASS_EXTERN(TkxGridCardRowPainter, TObject)
 public:
  TkxGridCardRowPainter(TkxCanvas* ACanvas, TkxGridCardRowViewInfo* AViewInfo)
      : canvas_(ACanvas), viewInfo_(AViewInfo) {}
  // Caption, value, then the focus rectangle around a focused value.
  virtual void Paint();

 private:
  TkxCanvas* canvas_;
  TkxGridCardRowViewInfo* viewInfo_;
};

class TkxGridCardPainter : public TkxCustomGridRecordPainter {
  KL_CLASS_EXTERN(TkxGridCardPainter, TkxCustomGridRecordPainter)
 public:
  using TkxCustomGridRecordPainter::TkxCustomGridRecordPainter;
  TkxGridCardViewInfo* CardViewInfo() const {
    return static_cast<TkxGridCardViewInfo*>(ViewInfo());
  }
  void DrawBorders() override;
  void DrawContent() override;
  // The card draws its own focus: around the focused row.
  void DrawFocusRect() override {}
  virtual void DrawCardBorder();
  virtual void DrawRows();
};

class TkxGridCardViewPainter : public TkxCustomGridTablePainter {
  KL_CLASS_EXTERN(TkxGridCardViewPainter, TkxCustomGridTablePainter)
 public:
  using TkxCustomGridTablePainter::TkxCustomGridTablePainter;
  TkxGridCardViewViewInfo* CardViewViewInfo() const {
    return static_cast<TkxGridCardViewViewInfo*>(ViewInfo());
  }
  // The separators go first and are kept from what follows.
  void PaintContent() override;
  virtual void DrawSeparators();
  bool CanScroll(int ADelta, int DX, int DY) override {
    return (void)ADelta, (void)DX, (void)DY, false;
  }
};

// The table view's parts below the rows and at its left edge: the footer,
// the group footers of a row, the filter bar and the indicator column.
#pragma once

#include <vector>

#include "kxGridTableHeaderViewInfo.h"

// Code in this header only passes row pointers along and never looks inside a row, so a
// declaration is enough here.
class TkxCustomGridRowViewInfo;
// The metaclasses below name these types in their signatures before the classes themselves are
// defined.
class TkxGridRowFootersViewInfo;
class TkxGridFilterViewInfo;
class TkxGridFilterButtonsViewInfo;
class TkxGridIndicatorViewInfo;

// ---------------------------------------------------------------------------
// Footer

// The footer: a column container under the rows whose cells follow the
// header's columns. A cell is calculated only while its header cell is in
// the horizontal client range.
class TkxGridFooterViewInfo : public TkxGridHeaderViewInfo {
  KL_CLASS_EXTERN(TkxGridFooterViewInfo, TkxGridHeaderViewInfo)
 public:
  // The flags in calculated_ start out empty, so the vector has no slot for any cell until it has
  // been sized. Indexing it before that would read past its end.
  explicit TkxGridFooterViewInfo(TkxGridTableViewInfo* AGridViewInfo)
      : TkxGridHeaderViewInfo(AGridViewInfo) {}

  // The virtual operations, in their table's order.
  virtual void CalculateItem(int AIndex);
  virtual void GetContentAreaBounds(TRect& R);
  virtual int GetItemHeight(int AIndex);
  virtual int GetItemLeft(int AIndex);
  virtual int GetItemTop(int AIndex);
  // A line along the top edge.
  virtual void GetSeparatorBounds(TRect& R);
  virtual TColor GetSeparatorColor();
  // The row bands inherit this 1 although their HasSeparator is false. Code that reserves room for
  // the line therefore has to ask HasSeparator first and not rely on the width alone.
  virtual int GetSeparatorWidth() { return 1; }
  virtual bool HasSeparator() { return true; }
  virtual bool IsItemVisible(int AIndex);

  int CalculateHeight() override;
  TBitmap* GetBackgroundBitmap() override;
  TkxBorders GetBorders() override;
  int GetBorderWidth(TkxBorder ASide) override;
  TClass GetHitTestClass() override { return &TkxGridFooterHitTest::StaticClass(); }
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void GetViewParams(TkxViewParams& AParams) override;
  bool GetVisible() override;
  void Offset(int DX, int DY) override;
  // Only the calculated cells that show a summary answer.
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  // Left and right as the header's.
  void CalculatePartBounds(TRect& R) override;
  // The filter bar gives the same answer, so this value alone does not settle which of the two
  // lies lower.
  TkxGridPartAlignment GetAlignment() override { return gpaBottom; }
  bool GetIsAutoWidth() override;
  bool GetIsScrollable() override;
  int CalculateItemHeight() override;
  bool GetAutoHeight() override { return false; }
  int GetColumnWidth(TkxGridColumn* AColumn) override;
  // Selects the class of the cells. The row bands override it because their cells cast the
  // container to a band and look up group summaries instead of footer ones.
  TkxGridColumnHeaderViewInfoClass GetItemClass() override;
  void GetItemsAreaBounds(TRect& R) override;
  TkxGridColumnContainerKind GetKind() override { return ccFooter; }
  void CalculateItems() override;
  void ResetCalculated() override;
  // A different question from GetIsAutoWidth above, in spite of the similar name: this one is a
  // constant false, that one is worked out in its own body. Take care to override the one that is
  // meant.
  bool IsAutoWidth() override { return false; }
  bool CalculatesWhenInvisible() override { return false; }
  bool HasFixedHeight() override { return false; }

  // Whether cell AIndex has been calculated since it came into range.
  bool IsItemCalculated(int AIndex) const;
  TkxCustomLookAndFeelPainterClass LookAndFeelPainter();

 private:
  // Flags by cell index. They are needed because a cell outside the horizontal client range is
  // left uncalculated, so its bounds say nothing until its flag is set. The vector packs its flags
  // into bits, so a bool& cannot be bound to an element.
  std::vector<bool> calculated_;
};

// One summary cell of the footer.
class TkxGridFooterCellViewInfo : public TkxGridColumnHeaderViewInfo {
  KL_CLASS_EXTERN(TkxGridFooterCellViewInfo, TkxGridColumnHeaderViewInfo)
 public:
  using TkxGridColumnHeaderViewInfo::TkxGridColumnHeaderViewInfo;

  // The index among the footer summary items of the first one linked to the
  // column, or -1.
  virtual int GetSummaryItemIndex();

  void AfterCalculateBounds(TRect& ABounds) override;
  bool DoCustomDraw(TkxCanvas* ACanvas) override;
  TAlignment GetAlignmentHorz() override;
  // Taken from the container, so a band that changes its own bitmap changes it for its cells too.
  TBitmap* GetBackgroundBitmap() override { return Container()->GetBackgroundBitmap(); }
  TkxBorders GetBorders() override { return kxAllBorders; }
  TClass GetHitTestClass() override { return &TkxGridFooterCellHitTest::StaticClass(); }
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void GetText(AnsiString& AText) override;
  void GetViewParams(TkxViewParams& AParams) override;
  // The test is against -1 because 0 is a valid index: a column linked to the first summary item
  // must still show its cell. The call is virtual, so the group footer cells reuse this rule with
  // their own summary lookup.
  bool GetVisible() override { return GetSummaryItemIndex() != -1; }
  bool HasCustomDraw() override;
  bool CanPress() override { return false; }
  // AProc is never called, so a footer cell reports none of the areas that a column header may
  // carry. The cast to void only keeps the unused parameter from raising a warning.
  void EnumAreaClasses(
      const std::function<void(TkxGridColumnHeaderAreaViewInfoClass)>& AProc) override {
    (void)AProc;
  }
  // Goes with CanPress above: a summary cell does not take a press, so it must not be drawn as
  // pressed either.
  bool GetIsPressed() override { return false; }
  int GetBestFitWidth() override;

  // Static and given the painter class, so the border width can be had without a cell in hand.
  static int BorderWidthOf(TkxCustomLookAndFeelPainterClass APainter);
};

// ---------------------------------------------------------------------------
// Group footers

// One group footer band of a row; no part of the view (it lives in its row).
class TkxGridRowFooterViewInfo : public TkxGridFooterViewInfo {
  KL_CLASS_EXTERN(TkxGridRowFooterViewInfo, TkxGridFooterViewInfo)
 public:
  // AOwner is the row's footers object or the row view info itself.
  TkxGridRowFooterViewInfo(TkxGridTableViewInfo* AGridViewInfo, TObject* AOwner, int ALevel)
      : TkxGridFooterViewInfo(AGridViewInfo), Owner(AOwner), Level(ALevel) {}

  int CalculateWidth() override;
  TClass GetHitTestClass() override { return &TkxGridGroupFooterHitTest::StaticClass(); }
  void GetViewParams(TkxViewParams& AParams) override;
  // Whether a level has a band is decided when the row's footers object builds its list, so a band
  // that exists is a visible one.
  bool GetVisible() override { return true; }
  // The row places the band, so the bounds it was given are returned as they stand. Aligning them
  // to an edge of the view, as for a real part, would pull the band away from its row.
  void CalculatePartBounds(TRect& R) override { R = Bounds; }
  bool IsPart() override { return false; }
  int GetColumnWidth(TkxGridColumn* AColumn) override;
  TkxGridColumnHeaderViewInfoClass GetItemClass() override;
  // Turns off the line that the view's footer draws along its top edge.
  bool HasSeparator() override { return false; }

  // IndentWidth x (row level - Level).
  int GetIndent();
  // The group level whose summaries the band shows.
  int GetSummaryLevel();
  // Owner can be either of two kinds of object, so this is the way to reach the row from a band.
  // The row's level is what the indent is measured from: with an IndentWidth of 20 and a row at
  // level 2, the band with Level 0 is indented by 40 and the one with Level 1 by 20.
  TkxCustomGridRowViewInfo* RowViewInfo() const;

  // Typed as TObject because the two possible owners are a footers object and a row view info. Use
  // RowViewInfo() instead of casting this directly. Being const, it ties the band to one owner for
  // life.
  TObject* const Owner;
  // 0 = the innermost closed group level.
  const int Level;
};

// A summary cell in a group footer band. Visibility is inherited from the footer cell, which asks
// GetSummaryItemIndex, so overriding that lookup also changes which cells show.
class TkxGridRowFooterCellViewInfo : public TkxGridFooterCellViewInfo {
  KL_CLASS_EXTERN(TkxGridRowFooterCellViewInfo, TkxGridFooterCellViewInfo)
 public:
  using TkxGridFooterCellViewInfo::TkxGridFooterCellViewInfo;

  TClass GetHitTestClass() override { return &TkxGridGroupFooterCellHitTest::StaticClass(); }
  // Must keep -1 as the answer for a column without a summary, since the inherited GetVisible
  // compares with exactly that value.
  int GetSummaryItemIndex() override;
  void GetText(AnsiString& AText) override;
  void GetViewParams(TkxViewParams& AParams) override;

  // The cast is unchecked. It holds only while cells of this class are created in a
  // TkxGridRowFooterViewInfo, which is what the band's GetItemClass is there for.
  TkxGridRowFooterViewInfo* Footer() const {
    return static_cast<TkxGridRowFooterViewInfo*>(Container());
  }
};

// Class references of a row's group footers: the virtual constructor takes
// the row.
class TkxGridRowFootersViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  // The version that a class reference falls back on when its class cannot be built from a row.
  virtual TkxGridRowFootersViewInfo* CreateFooters(TkxCustomGridRowViewInfo* ARowViewInfo) const;

  // Supplies the creating override for a concrete class C. Base is the metaclass level being
  // extended, so a call that C cannot serve is passed on to it.
  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridRowFootersViewInfo* CreateFooters(
        TkxCustomGridRowViewInfo* ARowViewInfo) const override {
      // Decided at compile time, because ::Create<C> would not compile for an abstract class or
      // one without a constructor that takes a row. A constructor that is not public fails the
      // test as well. Such a class still compiles, but a request to create it ends in
      // Base::CreateFooters at run time.
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomGridRowViewInfo*>)
        return Base::CreateFooters(ARowViewInfo);
      else
        return ::Create<C>(ARowViewInfo);
    }
  };
};
using TkxGridRowFootersViewInfoClass = const TkxGridRowFootersViewInfoMeta*;

// The group footers of one row, innermost first.
class TkxGridRowFootersViewInfo : public TObject {
  // The third argument names the metaclass above, so that a reference to this class offers
  // CreateFooters.
  KL_CLASS_META_EXTERN(TkxGridRowFootersViewInfo, TObject, TkxGridRowFootersViewInfoMeta)
 public:
  explicit TkxGridRowFootersViewInfo(TkxCustomGridRowViewInfo* ARowViewInfo);
  // The bands follow the row's HasFooter, a virtual question.
  void AfterConstruction() override;
  ~TkxGridRowFootersViewInfo() override;

  // The virtual operations, in their table's order.
  virtual void ResetCalculated();
  // Stacks the bands from ATop down, each outer one an indentation further left.
  virtual void Calculate(int ALeft, int ATop);
  // Works the height out, while GetHeight is the call for ordinary use and goes with the stored
  // height_.
  virtual int CalculateHeight();
  // The return type is a plain TClass, so the compiler does not check an override. It must still
  // name a descendant of TkxGridRowFooterViewInfo, because items_ holds that type.
  virtual TClass GetItemClass() { return &TkxGridRowFooterViewInfo::StaticClass(); }
  virtual TkxCustomGridHitTest* GetHitTest(const TPoint& P);
  virtual void Offset(int DX, int DY);

  int GetHeight();
  // Searches by group level, which is not the same as the position in the list, since a level
  // without a footer has no band. If only levels 0 and 2 have one, the band with Level 2 is
  // Items(1), yet it is found with FindItem(2).
  TkxGridRowFooterViewInfo* FindItem(int ALevel) const;
  int GetCellBestFitWidth(TkxGridColumn* AColumn);
  void Paint();

  TkxCustomGridRowViewInfo* const RowViewInfo;
  int Count() const { return static_cast<int>(items_.size()); }
  // The index is not checked: it must lie in 0 to Count() - 1, and with an empty list no index is
  // valid.
  TkxGridRowFooterViewInfo* Items(int AIndex) const { return items_[AIndex]; }

 private:
  // Holds bare pointers, so destroying the vector does not free the bands.
  std::vector<TkxGridRowFooterViewInfo*> items_;
  // -1 marks a height not worked out yet. 0 could not serve for that, because a row without bands
  // really has a height of 0. A stored value is out of date once the bands change.
  int height_ = -1;
};

// ---------------------------------------------------------------------------
// Filter bar

class TkxCustomGridFilterButtonViewInfo;

// Class reference of the filter bar's buttons: the virtual constructor.
class TkxGridFilterButtonViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomGridFilterButtonViewInfo* CreateButton(
      TkxGridFilterButtonsViewInfo* AOwner) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomGridFilterButtonViewInfo* CreateButton(
        TkxGridFilterButtonsViewInfo* AOwner) const override {
      // The three button classes below pass this test through the constructor they inherit with
      // their using line. A new button class that drops that line and declares only a constructor
      // with other parameters would still compile, but creating it would go to Base::CreateButton.
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxGridFilterButtonsViewInfo*>)
        return Base::CreateButton(AOwner);
      else
        return ::Create<C>(AOwner);
    }
  };
};
using TkxGridFilterButtonViewInfoClass = const TkxGridFilterButtonViewInfoMeta*;

// The filter bar at the bottom edge: the active filter's text and buttons.
class TkxGridFilterViewInfo : public TkxCustomGridPartViewInfo {
  KL_CLASS_EXTERN(TkxGridFilterViewInfo, TkxCustomGridPartViewInfo)
 public:
  explicit TkxGridFilterViewInfo(TkxGridTableViewInfo* AGridViewInfo)
      : TkxCustomGridPartViewInfo(AGridViewInfo) {}
  // The buttons come from a virtual class question.
  void AfterConstruction() override;
  ~TkxGridFilterViewInfo() override;

  // The virtual operations, in their table's order.
  virtual void GetButtonsAreaBounds(TRect& R) { R = Bounds; }
  // Lets a descendant replace the whole set of buttons. The class returned must descend from
  // TkxGridFilterButtonsViewInfo, since buttons_ is of that type.
  virtual TClass GetButtonsViewInfoClass();

  int CalculateHeight() override;
  int CalculateWidth() override;
  TkxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  TBitmap* GetBackgroundBitmap() override;
  TClass GetHitTestClass() override { return &TkxGridFilterHitTest::StaticClass(); }
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void GetText(AnsiString& AText) override;
  void GetTextAreaBounds(TRect& R) override;
  void GetViewParams(TkxViewParams& AParams) override;
  bool GetVisible() override;
  // The buttons' area is the bar's own Bounds, so the bar has to be placed before its buttons can
  // be arranged. C++ takes default arguments from the static type of the call, so the -1 values
  // here must agree with those of the base class.
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  TkxGridPartAlignment GetAlignment() override { return gpaBottom; }
  bool GetIsAutoWidth() override { return true; }
  bool GetIsScrollable() override { return false; }

  // The data controller's filter, nil without a data controller.
  TkxDataFilterCriteria* Filter() const;
  TkxGridFilterButtonsViewInfo* Buttons() const { return buttons_; }

 private:
  // Null from the constructor until AfterConstruction has run, so nothing called in between may
  // count on Buttons().
  TkxGridFilterButtonsViewInfo* buttons_ = nullptr;
};

// The same pattern as for the group footers, this time with the filter bar as the constructor's
// argument.
class TkxGridFilterButtonsViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxGridFilterButtonsViewInfo* CreateButtons(TkxGridFilterViewInfo* AOwner) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxGridFilterButtonsViewInfo* CreateButtons(TkxGridFilterViewInfo* AOwner) const override {
      // A descendant of the buttons object needs a constructor that takes the filter bar, or its
      // creation goes to Base.
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxGridFilterViewInfo*>)
        return Base::CreateButtons(AOwner);
      else
        return ::Create<C>(AOwner);
    }
  };
};

// The close, activate and customize buttons of the filter bar.
class TkxGridFilterButtonsViewInfo : public TObject {
  KL_CLASS_META_EXTERN(TkxGridFilterButtonsViewInfo, TObject, TkxGridFilterButtonsViewInfoMeta)
 public:
  explicit TkxGridFilterButtonsViewInfo(TkxGridFilterViewInfo* AFilterViewInfo)
      : FilterViewInfo(AFilterViewInfo) {}
  // CreateItems is virtual, and a virtual call made inside a constructor does not reach a
  // descendant's override. Filling the list belongs here, once the object is complete.
  void AfterConstruction() override;
  ~TkxGridFilterButtonsViewInfo() override;

  // The virtual operations, in their table's order.
  virtual void CreateItems();
  // Left buttons from the left, right ones from the right, 4 pixels apart
  // and from the edges, each centred vertically.
  virtual void Arrange(const TRect& R);
  virtual TkxCustomGridHitTest* GetHitTest(const TPoint& P);

  // The tallest visible button + 8; 0 with none visible.
  int GetHeight();
  // ARight is the side that a button names with IsRightAligned. As an example of the spacing in
  // Arrange, take a bar from 0 to 200: left buttons 16 and 12 wide start at 4 and at 4 + 16 + 4 =
  // 24, and a right button 60 wide runs from 136 to 196.
  int GetSideWidth(bool ARight);
  int GetLeftWidth() { return GetSideWidth(false); }
  int GetRightWidth() { return GetSideWidth(true); }
  // Takes a class reference, so an override of CreateItems can add a button of its own kind. The
  // reference's CreateButton receives this object as the owner.
  void AddItem(TkxGridFilterButtonViewInfoClass AClass);

  TkxGridFilterViewInfo* const FilterViewInfo;
  int Count() const { return static_cast<int>(items_.size()); }
  TkxCustomGridFilterButtonViewInfo* Items(int AIndex) const { return items_[AIndex]; }

 private:
  std::vector<TkxCustomGridFilterButtonViewInfo*> items_;
};

class TkxCustomGridFilterButtonViewInfo : public TkxCustomGridViewCellViewInfo {
  KL_CLASS_META_EXTERN(TkxCustomGridFilterButtonViewInfo, TkxCustomGridViewCellViewInfo,
                TkxGridFilterButtonViewInfoMeta)
 public:
  // AOwner is read while the base class is being initialized, so it must not be null and must
  // already have its FilterViewInfo. Owner is not set at that point, so FilterViewInfo() cannot be
  // used in that expression.
  explicit TkxCustomGridFilterButtonViewInfo(TkxGridFilterButtonsViewInfo* AOwner)
      : TkxCustomGridViewCellViewInfo(AOwner->FilterViewInfo->GridViewInfo()), Owner(AOwner) {}

  // Picks the side of the bar. Of the three buttons only the customize button answers true.
  virtual bool IsRightAligned() { return false; }

  TkxCanvas* GetCanvas() override { return FilterViewInfo()->GetCanvas(); }
  // The comma expression discards ASide and returns clNone, which avoids a warning about the
  // unused parameter.
  TColor GetBorderColor(TkxBorder ASide) override { return (void)ASide, clNone; }
  int GetBorderWidth(TkxBorder ASide) override { return (void)ASide, 0; }
  bool IsPressable() override { return true; }
  // The close and activate buttons keep this answer. The customize button replaces it, because it
  // must be reachable when there is no filter yet to close or switch.
  bool GetVisible() override;
  void StateChanged() override;

  TkxGridFilterViewInfo* FilterViewInfo() const { return Owner->FilterViewInfo; }
  // Reached through the owner chain and the bar, so a button has no painter setting of its own.
  TkxCustomLookAndFeelPainterClass LookAndFeelPainter() const;

  TkxGridFilterButtonsViewInfo* const Owner;
};

// Clears the filter.
class TkxGridFilterCloseButtonViewInfo : public TkxCustomGridFilterButtonViewInfo {
  KL_CLASS_EXTERN(TkxGridFilterCloseButtonViewInfo, TkxCustomGridFilterButtonViewInfo)
 public:
  using TkxCustomGridFilterButtonViewInfo::TkxCustomGridFilterButtonViewInfo;
  int CalculateHeight() override;
  int CalculateWidth() override;
  void Click() override;
  TClass GetHitTestClass() override { return &TkxGridFilterCloseButtonHitTest::StaticClass(); }
  TkxCustomGridCellPainterClass GetPainterClass() override;
};

// Switches the filter on or off without changing it.
class TkxGridFilterActivateButtonViewInfo : public TkxCustomGridFilterButtonViewInfo {
  KL_CLASS_EXTERN(TkxGridFilterActivateButtonViewInfo, TkxCustomGridFilterButtonViewInfo)
 public:
  using TkxCustomGridFilterButtonViewInfo::TkxCustomGridFilterButtonViewInfo;
  int CalculateHeight() override;
  int CalculateWidth() override;
  void Click() override;
  TClass GetHitTestClass() override { return &TkxGridFilterActivateButtonHitTest::StaticClass(); }
  TkxCustomGridCellPainterClass GetPainterClass() override;
};

// A text button that opens the filter builder; shown also for an empty filter.
class TkxGridFilterCustomizeButtonViewInfo : public TkxCustomGridFilterButtonViewInfo {
  KL_CLASS_EXTERN(TkxGridFilterCustomizeButtonViewInfo, TkxCustomGridFilterButtonViewInfo)
 public:
  using TkxCustomGridFilterButtonViewInfo::TkxCustomGridFilterButtonViewInfo;
  bool IsRightAligned() override { return true; }
  int CalculateHeight() override;
  int CalculateWidth() override;
  void Click() override;
  TAlignment GetAlignmentHorz() override { return taCenter; }
  TkxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  TkxBorders GetBorders() override { return kxAllBorders; }
  // Needed because of GetBorders above: the base button answers 0 for each side, which would leave
  // the borders without any width.
  int GetBorderWidth(TkxBorder ASide) override;
  TClass GetHitTestClass() override { return &TkxGridFilterCustomizeButtonHitTest::StaticClass(); }
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void GetText(AnsiString& AText) override;
  void GetTextAreaBounds(TRect& R) override;
  void GetViewParams(TkxViewParams& AParams) override;
  bool GetVisible() override;

  TkxButtonState ButtonState();

 private:
  int TextHeight();
  int TextWidth();
};

// ---------------------------------------------------------------------------
// Indicator

class TkxCustomGridIndicatorItemViewInfo;

// Lets the indicator create an item from a class reference, so the caller of AddItem chooses the
// kind of item.
class TkxGridIndicatorItemViewInfoMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomGridIndicatorItemViewInfo* CreateItem(TkxGridIndicatorViewInfo* AOwner) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomGridIndicatorItemViewInfo* CreateItem(
        TkxGridIndicatorViewInfo* AOwner) const override {
      // An item class has to be constructible from the indicator alone. Whatever else it needs,
      // such as the row of a row item, must be assigned after creation.
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxGridIndicatorViewInfo*>)
        return Base::CreateItem(AOwner);
      else
        return ::Create<C>(AOwner);
    }
  };
};
using TkxGridIndicatorItemViewInfoClass = const TkxGridIndicatorItemViewInfoMeta*;

// The indicator column at the left edge, spanning header, rows and footer.
class TkxGridIndicatorViewInfo : public TkxCustomGridViewCellViewInfo {
  KL_CLASS_META_EXTERN(TkxGridIndicatorViewInfo, TkxCustomGridViewCellViewInfo, TkxGridTablePartMeta)
 public:
  explicit TkxGridIndicatorViewInfo(TkxGridTableViewInfo* AGridViewInfo)
      : TkxCustomGridViewCellViewInfo(AGridViewInfo), tableViewInfo_(AGridViewInfo) {}
  // Each item's destructor calls RemoveItem, so items_ shrinks while the items are being deleted.
  // A loop with a rising index would skip some: with three items, deleting index 0 moves the
  // second down to 0, and index 1 is then the third.
  ~TkxGridIndicatorViewInfo() override;

  int CalculateHeight() override;
  int CalculateWidth() override;
  TBitmap* GetBackgroundBitmap() override;
  TColor GetBorderColor(TkxBorder ASide) override { return (void)ASide, clNone; }
  int GetBorderWidth(TkxBorder ASide) override { return (void)ASide, 0; }
  TClass GetHitTestClass() override { return &TkxGridIndicatorHitTest::StaticClass(); }
  TkxCustomGridCellPainterClass GetPainterClass() override;
  void GetViewParams(TkxViewParams& AParams) override;
  bool GetVisible() override;
  // Answers without waiting for Calculate, so the width can be used while the rest of the view is
  // still being laid out. CalculateWidth must therefore not call GetWidth, or the two would
  // recurse without end.
  int GetWidth() override { return CalculateWidth(); }
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;

  TkxCustomGridIndicatorItemViewInfo* AddItem(TkxGridIndicatorItemViewInfoClass AClass);
  // Only the top and height are passed, as an item takes its width from the indicator.
  TkxCustomGridIndicatorItemViewInfo* AddItem(int ATop, int AHeight,
                                              TkxGridIndicatorItemViewInfoClass AClass);
  // The class keyword declares the row item type on the spot, at namespace level, because its
  // definition comes further down.
  class TkxGridIndicatorRowItemViewInfo* AddRowItem(TkxCustomGridRowViewInfo* ARowViewInfo);
  // Separate from AddRowItem, so an item that already exists can be placed again to match its row.
  void CalculateRowItem(TkxCustomGridRowViewInfo* ARowViewInfo,
                        TkxCustomGridIndicatorItemViewInfo* AItem);
  void GetRowItemBounds(TkxCustomGridRecord* ARecord, TRect& R);
  // Called by an item's destructor.
  void RemoveItem(TkxCustomGridIndicatorItemViewInfo* AItem);

  TkxGridTableViewInfo* TableViewInfo() const { return tableViewInfo_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TkxCustomGridIndicatorItemViewInfo* Items(int AIndex) const { return items_[AIndex]; }

 private:
  TkxGridTableViewInfo* tableViewInfo_;
  // Bare pointers again. Entries also leave the list through RemoveItem, so an index or iterator
  // must not be kept across the deletion of an item.
  std::vector<TkxCustomGridIndicatorItemViewInfo*> items_;
};

class TkxCustomGridIndicatorItemViewInfo : public TkxCustomGridViewCellViewInfo {
  KL_CLASS_META_EXTERN(TkxCustomGridIndicatorItemViewInfo, TkxCustomGridViewCellViewInfo,
                TkxGridIndicatorItemViewInfoMeta)
 public:
  // Stores the indicator but does not enter the item in its list; that is left to AddItem.
  // AIndicator is read for the base class, so it must not be null.
  explicit TkxCustomGridIndicatorItemViewInfo(TkxGridIndicatorViewInfo* AIndicator)
      : TkxCustomGridViewCellViewInfo(AIndicator->GridViewInfo()), Indicator(AIndicator) {}
  // Calls back into the indicator to leave its list, so the indicator has to outlive its items.
  ~TkxCustomGridIndicatorItemViewInfo() override;

  // An item does not measure itself; it repeats the height it was given, so that height has to
  // come from whoever places the item.
  int CalculateHeight() override { return GetHeight(); }
  int CalculateWidth() override { return Indicator->GetWidth(); }
  bool DoCustomDraw(TkxCanvas* ACanvas) override;
  TColor GetBorderColor(TkxBorder ASide) override { return (void)ASide, clNone; }
  int GetBorderWidth(TkxBorder ASide) override { return (void)ASide, 0; }
  TClass GetHitTestClass() override { return &TkxGridIndicatorHitTest::StaticClass(); }
  void GetViewParams(TkxViewParams& AParams) override;
  bool HasCustomDraw() override;

  TkxGridIndicatorViewInfo* const Indicator;
};

// The item beside the column header. It declares nothing beyond a painter of its own.
class TkxGridIndicatorHeaderItemViewInfo : public TkxCustomGridIndicatorItemViewInfo {
  KL_CLASS_EXTERN(TkxGridIndicatorHeaderItemViewInfo, TkxCustomGridIndicatorItemViewInfo)
 public:
  using TkxCustomGridIndicatorItemViewInfo::TkxCustomGridIndicatorItemViewInfo;
  TkxCustomGridCellPainterClass GetPainterClass() override;
};

// The image a row item shows.
enum TkxGridIndicatorKind {
  ikNone = 0,
  ikFocused = 1,
  ikEditing = 2,
  ikInserting = 3,
  ikSelected = 4,
  // The value equals ikFocused | ikSelected (1 | 4), but these are not flags: ikInserting is 3,
  // which would then read as ikFocused | ikEditing. Compare for equality and do not test bits.
  ikFocusedSelected = 5
};

class TkxGridIndicatorRowItemViewInfo : public TkxCustomGridIndicatorItemViewInfo {
  KL_CLASS_EXTERN(TkxGridIndicatorRowItemViewInfo, TkxCustomGridIndicatorItemViewInfo)
 public:
  using TkxCustomGridIndicatorItemViewInfo::TkxCustomGridIndicatorItemViewInfo;
  ~TkxGridIndicatorRowItemViewInfo() override;

  // Gives a single kind, so states that hold together need an order of precedence. Only focused
  // with selected has a combined value.
  virtual TkxGridIndicatorKind GetKind();
  // 8 pixels centred on the row's bottom edge.
  virtual void GetSizingEdgeBounds(TRect& R);

  TBitmap* GetBackgroundBitmap() override;
  TClass GetHitTestClass() override { return &TkxGridRowIndicatorHitTest::StaticClass(); }
  TkxCustomGridCellPainterClass GetPainterClass() override;
  // The sizing edge reaches beyond the row. With the row's bottom at 100 it spans 96 to 104, so a
  // point at 102 belongs to this edge although it lies below the row.
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override;
  bool MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;

  // Null after construction, since CreateItem receives only the indicator. Code that may run
  // before the row is assigned has to allow for that.
  TkxCustomGridRowViewInfo* RowViewInfo = nullptr;
};

// The item beside the footer. It has the same content area, separator and border questions as the
// footer, so a change to the footer's edges usually needs a matching look here.
class TkxGridIndicatorFooterItemViewInfo : public TkxCustomGridIndicatorItemViewInfo {
  KL_CLASS_EXTERN(TkxGridIndicatorFooterItemViewInfo, TkxCustomGridIndicatorItemViewInfo)
 public:
  using TkxCustomGridIndicatorItemViewInfo::TkxCustomGridIndicatorItemViewInfo;

  virtual void GetContentAreaBounds(TRect& R);
  virtual void GetSeparatorBounds(TRect& R);

  TBitmap* GetBackgroundBitmap() override;
  TkxBorders GetBorders() override;
  int GetBorderWidth(TkxBorder ASide) override;
  TkxCustomGridCellPainterClass GetPainterClass() override;

  // The footer that this item sits next to, and the place to ask for values that the two should
  // share.
  TkxGridFooterViewInfo* Footer() const;
};

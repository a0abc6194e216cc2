// The table view's parts below the rows and at its left edge: the footer,
// the group footers of a row, the filter bar and the indicator column.
#pragma once

#include "kxGridTableHeaderViewInfo.h"

// The footer: a column container under the rows whose cells follow the
// header's columns.
class TkxGridFooterViewInfo : public TkxGridHeaderViewInfo {
  KL_CLASS(TkxGridFooterViewInfo, TkxGridHeaderViewInfo)
 public:
  explicit TkxGridFooterViewInfo(TkxGridTableViewInfo* AGridViewInfo)
      : TkxGridHeaderViewInfo(AGridViewInfo) {}

  // The virtual operations, in their table's order (those the layout uses).
  virtual int GetSeparatorWidth() { return 1; }
  virtual bool HasSeparator() { return true; }

  int CalculateHeight() override;
  TClass GetHitTestClass() override { return &TkxGridFooterHitTest::StaticClass(); }
  bool GetVisible() override;
  // Left and right as the header's.
  void CalculatePartBounds(TRect& R) override;
  TkxGridPartAlignment GetAlignment() override { return gpaBottom; }
  bool GetIsAutoWidth() override;
  bool GetIsScrollable() override;
  TkxGridColumnContainerKind GetKind() override { return ccFooter; }
  bool IsAutoWidth() override { return false; }
  bool CalculatesWhenInvisible() override { return false; }
  bool HasFixedHeight() override { return false; }
};

// The group footers of one row: footer-like bands that are no parts of the
// view (they live in their row).
class TkxGridRowFooterViewInfo : public TkxGridFooterViewInfo {
  KL_CLASS(TkxGridRowFooterViewInfo, TkxGridFooterViewInfo)
 public:
  TkxGridRowFooterViewInfo(TkxGridTableViewInfo* AGridViewInfo, TObject* AOwner, int ALevel)
      : TkxGridFooterViewInfo(AGridViewInfo), Owner(AOwner), Level(ALevel) {}

  bool GetVisible() override { return true; }
  TClass GetHitTestClass() override { return &TkxGridGroupFooterHitTest::StaticClass(); }
  void CalculatePartBounds(TRect& R) override { R = Bounds; }
  bool IsPart() override { return false; }
  bool HasSeparator() override { return false; }

  TObject* const Owner;
  // 0 = the innermost closed group level.
  const int Level;
};

// The filter bar at the bottom edge: the active filter's text and buttons.
class TkxGridFilterViewInfo : public TkxCustomGridPartViewInfo {
  KL_CLASS(TkxGridFilterViewInfo, TkxCustomGridPartViewInfo)
 public:
  explicit TkxGridFilterViewInfo(TkxGridTableViewInfo* AGridViewInfo)
      : TkxCustomGridPartViewInfo(AGridViewInfo) {}

  int CalculateHeight() override;
  int CalculateWidth() override;
  TClass GetHitTestClass() override { return &TkxGridFilterHitTest::StaticClass(); }
  void GetViewParams(TkxViewParams& AParams) override;
  bool GetVisible() override;
  TkxGridPartAlignment GetAlignment() override { return gpaBottom; }
  bool GetIsAutoWidth() override { return true; }
};

// The indicator column at the left edge, spanning header, rows and footer.
class TkxGridIndicatorViewInfo : public TkxCustomGridViewCellViewInfo {
  KL_CLASS_META(TkxGridIndicatorViewInfo, TkxCustomGridViewCellViewInfo, TkxGridTablePartMeta)
 public:
  explicit TkxGridIndicatorViewInfo(TkxGridTableViewInfo* AGridViewInfo)
      : TkxCustomGridViewCellViewInfo(AGridViewInfo), tableViewInfo_(AGridViewInfo) {}

  int CalculateHeight() override;
  int CalculateWidth() override;
  TColor GetBorderColor(TkxBorder ASide) override { return (void)ASide, clNone; }
  int GetBorderWidth(TkxBorder ASide) override { return (void)ASide, 0; }
  TClass GetHitTestClass() override { return &TkxGridIndicatorHitTest::StaticClass(); }
  void GetViewParams(TkxViewParams& AParams) override;
  bool GetVisible() override;
  int GetWidth() override { return CalculateWidth(); }

  TkxGridTableViewInfo* TableViewInfo() const { return tableViewInfo_; }

 private:
  TkxGridTableViewInfo* tableViewInfo_;
};

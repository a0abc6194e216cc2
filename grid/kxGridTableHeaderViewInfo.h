// The table view's parts that show one cell per column: the column header
// panel and the group-by box, and the column container they share.
#pragma once

#include "kxGridTableViewInfo.h"

class TkxGridHeaderViewInfo;

// A part that shows one cell per column.
class TkxGridColumnContainerViewInfo : public TkxCustomGridPartViewInfo {
  KL_CLASS(TkxGridColumnContainerViewInfo, TkxCustomGridPartViewInfo)
 public:
  explicit TkxGridColumnContainerViewInfo(TkxGridTableViewInfo* AGridViewInfo)
      : TkxCustomGridPartViewInfo(AGridViewInfo) {}

  // The virtual operations, in their table's order.
  // The cell height for the text height of "Qq" in the container's font.
  virtual int CalculateItemHeight();
  virtual bool GetAutoHeight() { return false; }
  virtual TkxGridColumn* GetColumn(int AIndex) = 0;
  virtual int GetColumnCount() = 0;
  virtual int GetColumnMinWidth(TkxGridColumn* AColumn);
  virtual int GetColumnWidth(TkxGridColumn* AColumn);
  virtual TkxGridColumnContainerKind GetKind() = 0;

  int CalculateHeight() override { return ItemHeight(); }
  int CalculateWidth() override { return GetWidth(); }

  // The levels indent for the leftmost column of the header panel, else 0.
  int GetColumnIndent(TkxGridColumn* AColumn);
  // Cached result of CalculateItemHeight.
  int ItemHeight();

 private:
  int itemHeight_ = -1;
};

// Lets a derived view change the header height without deriving the header.
class TkxGridHeaderViewInfoSpecific : public TObject {
  KL_CLASS(TkxGridHeaderViewInfoSpecific, TObject)
 public:
  explicit TkxGridHeaderViewInfoSpecific(TkxGridHeaderViewInfo* AContainer)
      : container_(AContainer) {}
  virtual int GetItemHeight();
  virtual int GetHeight() { return GetItemHeight(); }
  TkxGridHeaderViewInfo* Container() const { return container_; }

 private:
  TkxGridHeaderViewInfo* container_;
};

// The column header panel: a cell per visible column, side by side.
class TkxGridHeaderViewInfo : public TkxGridColumnContainerViewInfo {
  KL_CLASS(TkxGridHeaderViewInfo, TkxGridColumnContainerViewInfo)
 public:
  explicit TkxGridHeaderViewInfo(TkxGridTableViewInfo* AGridViewInfo)
      : TkxGridColumnContainerViewInfo(AGridViewInfo) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The virtual operations, in their table's order.
  virtual void CalculateColumnWidths() {}
  virtual bool IsAutoWidth();
  // The columns' widths are needed by the rows even without a header.
  virtual bool CalculatesWhenInvisible() { return true; }
  virtual bool HasFixedHeight();

  int CalculateHeight() override;
  int CalculateWidth() override;
  TClass GetHitTestClass() override { return &TkxGridHeaderHitTest::StaticClass(); }
  bool GetVisible() override;
  // The sum of the column widths.
  int GetWidth() override;
  void CalculateInvisible() override;
  void CalculateVisible() override;
  TkxGridPartAlignment GetAlignment() override { return gpaTop; }
  bool GetIsScrollable() override { return true; }
  int CalculateItemHeight() override;
  TkxGridColumn* GetColumn(int AIndex) override;
  int GetColumnCount() override;
  TkxGridColumnContainerKind GetKind() override { return ccHeader; }

  TkxGridHeaderViewInfoSpecific* Specific() const { return specific_; }

 private:
  TkxGridHeaderViewInfoSpecific* specific_ = nullptr;
};

// The group-by box: a cell per grouping column, or the prompt to drag one.
class TkxGridGroupByBoxViewInfo : public TkxGridColumnContainerViewInfo {
  KL_CLASS(TkxGridGroupByBoxViewInfo, TkxGridColumnContainerViewInfo)
 public:
  explicit TkxGridGroupByBoxViewInfo(TkxGridTableViewInfo* AGridViewInfo)
      : TkxGridColumnContainerViewInfo(AGridViewInfo) {}

  int CalculateHeight() override;
  int CalculateWidth() override;
  TClass GetHitTestClass() override { return &TkxGridGroupByBoxHitTest::StaticClass(); }
  bool GetVisible() override;
  TkxGridPartAlignment GetAlignment() override { return gpaTop; }
  bool GetIsAutoWidth() override { return true; }
  TkxGridColumn* GetColumn(int AIndex) override;
  int GetColumnCount() override;
  TkxGridColumnContainerKind GetKind() override { return ccGroupByBox; }
};

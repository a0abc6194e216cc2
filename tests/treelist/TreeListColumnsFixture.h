// A tree list with bands and columns for the tests: it answers the band and
// column questions from its band collection and column list, as the column
// control does, with band questions asked by visible position and column
// questions by the column's index in the list.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "../framework/FormsFixture.h"
#include "TreeListEnvironment.h"
#include "ktTreeListColumns.h"

namespace treelist_columns_fixture {

using namespace kt;

// Answers the tree list's layout questions from live band and column objects, and gives tests a
// form holding such a tree. Lookups go to Bands() and Columns() at the time of the call, so a
// width or visibility a test changes shows in the next answer. Two band numberings meet here: a
// column stores its band's absolute index, while the control asks by visible position, and the
// overrides convert between them. Node answers are fixed or come from public sets and maps that
// the test fills. ColumnsTest starts with no bands, so a test adds bands first and then columns
// that refer to them by index.
class TColumnTreeList : public TCustomktTreeListControl {
  KL_CLASS(TColumnTreeList, TCustomktTreeListControl)
 public:
  explicit TColumnTreeList(TComponent* AOwner) : TCustomktTreeListControl(AOwner) {}

  TktTreeListNode* CreateNode() override { return Create<TktTreeListNode>(this); }
  int GetNodeImageIndex(TktTreeListNode*) override { return -1; }
  int GetNodeSelectedIndex(TktTreeListNode*) override { return -1; }
  // Answers 0 for nodes the test has put in stateIndexed and -1 for the others.
  int GetNodeStateIndex(TktTreeListNode* Node) override {
    return stateIndexed.count(Node) ? 0 : -1;
  }
  Variant GetNodeValue(TktTreeListNode*, int) override { return Variant(AnsiString()); }
  AnsiString GetNodeString(TktTreeListNode*, int) override { return AnsiString(); }
  void SetNodeImageIndex(TktTreeListNode*, int) override {}
  void SetNodeSelectedIndex(TktTreeListNode*, int) override {}
  void SetNodeStateIndex(TktTreeListNode*, int) override {}
  void SetNodeString(TktTreeListNode*, int, const AnsiString&) override {}
  void SetNodeValue(TktTreeListNode*, int, const Variant&) override {}
  void LayoutRecalculated() override { ++recalculations; }
  void DeleteNodeColumnData(TktTreeListNode* Node, int Column) override {
    // Records the request in call order without calling the base, so repeated requests for the
    // same node and column stay visible as separate entries.
    deletedData.emplace_back(Node, Column);
  }
  AnsiString GetPreviewText(TktTreeListNode* Node) override {
    // Uses find rather than operator[], so asking for a preview adds no empty entry to the map.
    auto found = previews.find(Node);
    return found == previews.end() ? AnsiString() : found->second;
  }

  TktTreeListBand* Band(int Visible) { return Bands()->GetVisibleItem(Visible); }
  // Visible columns of a band row, in list order.
  std::vector<int> RowColumns(int VisibleBand, int Row) {
    std::vector<int> result;
    int band = Bands()->GetAbsoluteIndex(VisibleBand);
    // A position with no band must stop here, or -1 would be compared with the columns' BandIndex
    // and could match a column that has no band.
    if (band < 0) return result;
    for (int i = 0; i < ColumnCount(); ++i) {
      TktTreeListColumn* c = Columns(i);
      if (c->Visible() && c->BandIndex() == band && c->RowIndex() == Row) result.push_back(i);
    }
    return result;
  }

  int GetBandCount() override { return Bands()->Count(); }
  int GetVisibleBandCount() override { return Bands()->GetVisibleCount(); }
  int GetBandAbsoluteIndex(int VisibleIndex) override {
    return Bands()->GetAbsoluteIndex(VisibleIndex);
  }
  int GetBandVisibleIndex(int Band) override { return Bands()->GetVisibleIndex(Band); }
  int GetVisibleBandWidth(int Band) override { return Bands()->GetVisibleItem(Band)->Width(); }
  int GetVisibleBandMinWidth(int Band) override {
    return Bands()->GetVisibleItem(Band)->MinWidth();
  }
  bool CanBandSizing(int Band) override { return Bands()->GetVisibleItem(Band)->Sizing(); }
  int GetFixedLeftBandIndex() override { return FixedIndex(bfLeft); }
  int GetFixedRightBandIndex() override { return FixedIndex(bfRight); }
  int GetBandIndent() override { return bandIndent; }
  // The count is the highest RowIndex among the band's visible columns plus one, so gaps count
  // too: a lone column on row 2 gives 3 rows, the first two empty. A band without visible columns
  // has 0.
  int GetHeaderRowCount(int Band) override {
    int band = Bands()->GetAbsoluteIndex(Band);
    int rows = 0;
    for (int i = 0; i < ColumnCount(); ++i)
      if (Columns(i)->Visible() && Columns(i)->BandIndex() == band && band >= 0)
        rows = std::max(rows, Columns(i)->RowIndex() + 1);
    return rows;
  }
  int GetHeaderColCount(int Band, int Row) override {
    return static_cast<int>(RowColumns(Band, Row).size());
  }
  // Counts down through visible bands, then rows, then columns in list order. If band 0 has
  // columns 0 and 2 on row 0 and column 1 on row 1, the order is 0, 2, 1, so VisibleIndex 2
  // answers 1. A negative or too large index runs through to -1.
  int GetHeaderAbsoluteIndex(int VisibleIndex) override {
    for (int b = 0; b < GetVisibleBandCount(); ++b)
      for (int r = 0; r < GetHeaderRowCount(b); ++r)
        for (int c : RowColumns(b, r))
          if (VisibleIndex-- == 0) return c;
    return -1;
  }
  int GetColumnCount() override { return ColumnCount(); }
  int GetColumnBandIndex(int Column) override {
    // The column holds an absolute band index, which has to be turned into a visible position
    // before the control gets it.
    return Bands()->GetVisibleIndex(Columns(Column)->BandIndex());
  }
  int GetColumnRowIndex(int Column) override { return Columns(Column)->RowIndex(); }
  int GetColumnColIndex(int Column) override { return Columns(Column)->ColIndex(); }
  int GetColumnWidth(int Column) override { return Columns(Column)->Width(); }
  int GetColumnMinWidth(int Column) override { return Columns(Column)->MinWidth(); }
  int GetColumnHeaderMaxLineCount(int Column) override {
    return Columns(Column)->HeaderMaxLineCount();
  }
  bool CanColumnSizing(int Column) override { return Columns(Column)->Sizing(); }
  bool IsColumnVisible(int Column) override { return Columns(Column)->Visible(); }
  // Depends on the test's set alone; changing a column's Font does not make this true.
  bool HasColumnFont(int Column) override { return fontColumns.count(Column) != 0; }
  TFont* GetColumnFont(int Column) override { return Columns(Column)->Font(); }
  int GetHeaderPanelRowCount() override { return headerRows; }
  void SetBandWidth(int Band, int Value) override {
    Bands()->GetVisibleItem(Band)->SetWidth(Value);
  }
  void SetColumnWidth(int Column, int Value) override { Columns(Column)->SetWidth(Value); }

  int bandIndent = 0;
  int headerRows = 1;
  int recalculations = 0;
  std::set<int> fontColumns;
  std::vector<std::pair<TktTreeListNode*, int>> deletedData;
  std::map<TktTreeListNode*, AnsiString> previews;
  std::set<TktTreeListNode*> stateIndexed;

 private:
  // The first band in collection order with this Fixed value decides, even if it is hidden; the
  // search does not go on to a later one. -1 means there is no such band.
  int FixedIndex(TktGridBandFixed Fixed) {
    for (int i = 0; i < Bands()->Count(); ++i)
      if (Bands()->Items(i)->Fixed() == Fixed) return Bands()->GetVisibleIndex(i);
    return -1;
  }
};

class ColumnsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    tree = Create<TColumnTreeList>(form);
    tree->SetParent(form);
    // The control starts with one band; these tests make their own.
    tree->Bands()->Clear();
  }
  void TearDown() override {
    FreeObj(form);
    FormsTest::TearDown();
  }
  // Bands of the given widths, each with no column yet.
  void AddBands(std::initializer_list<int> widths) {
    for (int w : widths) {
      TktTreeListBand* band = tree->Bands()->Add();
      // The minimum goes to 0 before the width is set, so a narrow width is never set against the
      // band's starting minimum.
      band->SetMinWidth(0);
      band->SetWidth(w);
    }
  }
  // Band is the absolute index in Bands(), not a visible position. ColIndex is not set here, and
  // RowColumns orders by list position.
  TktTreeListColumn* AddColumn(int Band, int Width = 100, int MinWidth = 20, int Row = 0) {
    TktTreeListColumn* c = tree->CreateColumn();
    c->SetMinWidth(MinWidth);
    c->SetWidth(Width);
    c->SetBandIndex(Band);
    c->SetRowIndex(Row);
    return c;
  }

  TForm* form = nullptr;
  TColumnTreeList* tree = nullptr;
};

}  // namespace treelist_columns_fixture

// The footer, the group footers of a row, the filter bar with its buttons
// and the indicator column of the table view, over a painter with the
// standard footer sizes (border 1, cell border 1, spacing 1) and fixed button
// sizes, and an in-memory data controller. Text heights are read from the
// view's own canvas.
#include <gtest/gtest.h>

#include <string>

#include "GridFixture.h"
#include "kxDataSummary.h"
#include "kxGridConsts.h"
#include "kxGridFilterDialogEntry.h"
#include "kxGridTableFooterViewInfo.h"
#include "kxGridTableRowViewInfo.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_table_footer_tests {

// The two sizes differ in height, 14 against 13, so the bar height below has to take the larger
// one and a mix-up of the two buttons shows in their bounds.
constexpr int kCloseWidth = 16;
constexpr int kCloseHeight = 14;
constexpr int kCheckSize = 13;
constexpr int kButtonBorder = 2;
constexpr int kButtonOffset = 3;

// The sizes are virtual methods of the painter's metaclass, so the grid gets them by naming a
// painter class and needs no painter object. The expected values in the tests are written as sums
// of these numbers.
class TFooterPainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;
  int ExpandButtonSize() const override { return 9; }
  int FooterBorderWidth() const override { return 1; }
  int FooterCellBorderWidth() const override { return 1; }
  int FooterCellSpacing() const override { return 1; }
  TSize CloseButtonSize() const override { return TSize(kCloseWidth, kCloseHeight); }
  TSize CheckBoxSize() const override { return TSize(kCheckSize, kCheckSize); }
  // The border is the same in every button state, so the height expected for the customize button
  // does not depend on whether it is hot or pressed.
  int ButtonBorderWidth(TkxButtonState) const override { return kButtonBorder; }
  int ButtonContentOffset() const override { return kButtonOffset; }
};
KX_PAINTER_CLASS(TFooterPainter, TkxCustomLookAndFeelPainter)

class TFooterGrid : public TkxGrid {
  KL_CLASS(TFooterGrid, TkxGrid)
 public:
  using TkxGrid::TkxGrid;
  // Without this override the layout would use another painter, and the sums of ones in the footer
  // tests would no longer hold.
  TkxCustomLookAndFeelPainterClass GetPainterClass() override {
    return &TFooterPainter::StaticClass();
  }
};

TPoint Center(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

// SetUp builds one table view with three string columns of 100 pixels. A test then changes options
// or data, calls Layout and reads the view infos. The tests fetch these anew after a Layout and do
// not carry them across it.
class GridTableFooterTest : public GridTest {
 protected:
  // The base class goes first because the code below uses its form. The group-by box is switched
  // off so that it takes no height above the header, and the columns exist before the form is
  // shown.
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid<TFooterGrid>();
    grid->SetBounds(0, 0, 400, 300);
    view = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    view->SetName("Table");
    AddLevel(grid->RootLevel(), "Level1", view);
    view->GetOptionsView()->SetGroupByBox(false);
    for (int i = 0; i < 3; ++i) AddColumn(100);
    form->Show();
  }
  void TearDown() override {
    // The dialog procedure is set through a free function, not on the view, so it would outlast
    // the test that installed it and be called by a later one.
    SetShowFilterControlDialogProc(nullptr);
    GridTest::TearDown();
  }
  TkxGridColumn* AddColumn(int AWidth) {
    TkxGridColumn* column = view->CreateColumn();
    // The count is read after the column was created, so the first caption is C1 and not C0.
    column->SetCaption(AnsiString("C") + std::to_string(view->GetColumnCount()));
    column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    column->SetWidth(AWidth);
    return column;
  }
  // The record count has to be set first, because SetValue addresses the records by index. The
  // inner loop goes by the length of its own row, so rows may differ in length.
  void Fill(const std::vector<std::vector<const char*>>& ARows) {
    TkxCustomDataController* dc = view->DataController();
    dc->SetRecordCount(static_cast<int>(ARows.size()));
    for (int r = 0; r < static_cast<int>(ARows.size()); ++r)
      for (int c = 0; c < static_cast<int>(ARows[r].size()); ++c)
        dc->SetValue(r, c, Variant(AnsiString(ARows[r][c])));
  }
  // The records are alike: column 0 holds "a" throughout. The condition that SetFilter adds
  // therefore matches each of them, and filtering does not change which rows there are.
  void Plain(int ACount) { Fill(std::vector<std::vector<const char*>>(ACount, {"a", "b", "c"})); }
  // A count gives a non-empty footer text whatever the column holds, which is how the footer test
  // tells cells with a summary from those without.
  void AddFooterSummary(int AColumn) {
    auto* item = dynamic_cast<TkxGridTableSummaryItem*>(
        view->DataController()->Summary()->FooterSummaryItems()->Add());
    item->SetColumn(view->GetColumn(AColumn));
    item->SetKind(skCount);
  }
  // A condition on the first column makes the filter non-empty.
  void SetFilter() {
    TkxDataFilterCriteria* filter = view->DataController()->Filter();
    view->GetColumn(0)->DataBinding()->AddFilterItem(filter->Root(), foEqual, AnsiString("a"), "a",
                                                     false);
    // Having conditions and being active are two separate states of the filter. The button test
    // switches this one off and on and checks that the conditions stay.
    filter->SetActive(true);
  }
  TkxGridTableViewInfo* Info() { return static_cast<TkxGridTableViewInfo*>(view->ViewInfo()); }
  // The cached values are dropped before the calculation, so that sizes kept from the last layout
  // are not used after an option, a font or a summary has changed. The rectangle is the size SetUp
  // gave the grid.
  void Layout() {
    static_cast<TkxCustomGridViewInfoCache*>(view->ViewInfoCache())->UnassignValues(false);
    Info()->MainCalculate(TRect(0, 0, 400, 300));
  }
  TkxGridFooterViewInfo* Footer() { return Info()->Footer(); }
  TkxGridFilterViewInfo* Bar() { return Info()->FilterBar(); }
  TkxGridIndicatorViewInfo* Indicator() { return Info()->Indicator(); }
  // The cast gives null for an item of another kind and also for a null item, so loops over the
  // row count test the result before they use it.
  TkxCustomGridRowViewInfo* Row(int AIndex) {
    return dynamic_cast<TkxCustomGridRowViewInfo*>(Info()->RowsViewInfo()->Items(AIndex));
  }
  // Searches the indicator for the item that belongs to the row. Items of another class, such as
  // those for the header and the footer, fail the cast and are skipped. The result is null when no
  // item refers to the row.
  TkxGridIndicatorRowItemViewInfo* RowItem(TkxCustomGridRowViewInfo* ARow) {
    for (int i = 0; i < Indicator()->Count(); ++i)
      if (auto* item = dynamic_cast<TkxGridIndicatorRowItemViewInfo*>(Indicator()->Items(i)))
        if (item->RowViewInfo == ARow) return item;
    return nullptr;
  }
  // Measures the font the cell would really draw with, so the expected heights follow the fonts of
  // the machine and hold no fixed text height.
  int FontHeight(TkxCustomGridCellViewInfo* ACell) {
    TkxViewParams params;
    ACell->GetViewParams(params);
    return Info()->GetFontHeight(params.Font);
  }

  TFooterGrid* grid = nullptr;
  TkxGridTableView* view = nullptr;
};

// ---------------------------------------------------------------------------
// Footer

TEST_F(GridTableFooterTest, FooterHeightAndCellsFollowTheSummaries) {
  Plain(3);
  view->GetOptionsView()->SetFooter(true);
  struct {
    std::vector<int> summaries;
  } cases[] = {{{}}, {{1}}, {{0, 1, 2}}};
  // With T = 13 the footer is 1 + 21 + 1 + 1 = 24 high. A cell starts 3 below its top, after
  // separator, border and spacing, and is 19 high. That leaves 1 for the lower spacing and 1 for
  // the bottom border.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.summaries.size() << " summaries");
    // The cases share one view. Without this the summaries would add up, and column 1 would have
    // two of them in the last case.
    view->DataController()->Summary()->FooterSummaryItems()->Clear();
    for (int column : c.summaries) AddFooterSummary(column);
    Layout();
    TkxGridFooterViewInfo* footer = Footer();
    ASSERT_NE(footer, nullptr);
    const int T = FontHeight(footer);
    // top border + (T + 8) + bottom border + separator, with or without summaries.
    EXPECT_EQ(footer->Bounds.Height(), 1 + T + 8 + 1 + 1);
    EXPECT_EQ(footer->ItemHeight(), T + 8);
    // The band spans every column, as the header does.
    TkxGridHeaderViewInfo* header = Info()->Header();
    EXPECT_EQ(footer->Bounds.Left, header->Bounds.Left);
    EXPECT_EQ(footer->Bounds.Right, header->Bounds.Right);
    // It lies directly under the rows.
    EXPECT_EQ(footer->Bounds.Top, Info()->GetClientBounds().Bottom);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const bool has = std::find(c.summaries.begin(), c.summaries.end(), i) != c.summaries.end();
      // There is a cell for each column even without a summary. It has its bounds but is not
      // visible and has no text, so the position checks below run for it as well.
      TkxGridColumnHeaderViewInfo* cell = footer->Items(i);
      EXPECT_EQ(cell->GetVisible(), has);
      AnsiString text;
      cell->GetText(text);
      EXPECT_EQ(text.empty(), !has);
      // Inside the separator and the border, shrunk by the spacing.
      const int left = i == 0 ? footer->Bounds.Left + 1
                              : header->Items(i)->Bounds.Left + header->Items(i)->BorderOverlap;
      // The first cell starts after the footer's own left border. The others start where their
      // column does, past the part of the header cell that overlaps its left neighbour. The last 1
      // is the spacing.
      EXPECT_EQ(cell->Bounds.Left, left + 1);
      EXPECT_EQ(cell->Bounds.Top, footer->Bounds.Top + 1 + 1 + 1);
      EXPECT_EQ(cell->Bounds.Height(), T + 6);
    }
  }
}

TEST_F(GridTableFooterTest, FooterCellsAreCalculatedAsTheirColumnsScrollIntoView) {
  Plain(2);
  view->GetOptionsView()->SetFooter(true);
  // The columns together take 900 pixels of a view 400 wide, so column 0 spans about 0 to 300,
  // column 1 300 to 600 and column 2 600 to 900.
  for (int i = 0; i < 3; ++i) view->GetColumn(i)->SetWidth(300);
  for (int i = 0; i < 3; ++i) AddFooterSummary(i);
  Layout();
  TkxGridFooterViewInfo* footer = Footer();
  ASSERT_NE(footer, nullptr);
  // 400 px wide: columns 0 and 1 are in range, column 2 is not.
  EXPECT_TRUE(footer->IsItemCalculated(0));
  EXPECT_TRUE(footer->IsItemCalculated(1));
  EXPECT_FALSE(footer->IsItemCalculated(2));
  // Only a cell with a summary answers a hit test; elsewhere the footer does.
  TkxCustomGridHitTest* test = footer->GetHitTest(Center(footer->Items(1)->Bounds));
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->ViewInfo, footer->Items(1));
  // Now column 1 has no summary, so the same kind of point, the centre of its cell, has to fall
  // through to the footer itself.
  view->DataController()->Summary()->FooterSummaryItems()->Clear();
  AddFooterSummary(0);
  Layout();
  footer = Footer();
  test = footer->GetHitTest(Center(footer->Items(1)->Bounds));
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->HitTestCode(), TkxGridFooterHitTest::Code);
  // Moves column 0 to about -400..-100, out of the client, column 1 to -100..200 and column 2 to
  // 200..500. No Layout follows, so the footer has to calculate the cell of column 2 during the
  // move.
  Info()->DoOffset(-400, 0);
  EXPECT_FALSE(footer->IsItemCalculated(0));
  EXPECT_TRUE(footer->IsItemCalculated(1));
  // An assertion that stops the test, because the bounds of the cell are read below and mean
  // nothing until it is calculated.
  ASSERT_TRUE(footer->IsItemCalculated(2));
  TkxGridColumnHeaderViewInfo* headerCell = Info()->Header()->Items(2);
  EXPECT_EQ(footer->Items(2)->Bounds.Left, headerCell->Bounds.Left + headerCell->BorderOverlap + 1);
}

// ---------------------------------------------------------------------------
// Group footers

TEST_F(GridTableFooterTest, GroupFootersStackInnermostFirstAndIndentByMode) {
  // Grouped by the first two columns this gives A with x (1, 2) and y (3), then B with x (4).
  // Record "3" is the last one of A/y and of A at once, so footers of two group levels meet under
  // it.
  Fill({{"A", "x", "1"}, {"A", "x", "2"}, {"A", "y", "3"}, {"B", "x", "4"}});
  view->GetColumn(0)->SetGroupIndex(0);
  view->GetColumn(1)->SetGroupIndex(1);
  view->DataController()->Groups()->FullExpand();
  const int indent = Info()->IndentWidth();
  // In the first mode the footer at level 0 shows group level 1 and is indented by 2 - 0 = 2
  // steps. In the second, the footer at level 1 shows it, which gives 2 - 1 = 1 step.
  struct {
    TkxGridGroupFootersMode mode;
    int innerLevelIndent;  // indent of the footer that shows group level 1
  } cases[] = {{gfVisibleWhenExpanded, 2}, {gfAlwaysVisible, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    view->GetOptionsView()->SetGroupFooters(c.mode);
    Layout();
    // The data row "3" closes both A/y and A: rows are A, A/x, 1, 2, A/y, 3.
    TkxCustomGridRowViewInfo* row = Row(5);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->Level(), 2);
    // The test makes its own footers object for the row and has to free it at the end of the case.
    // It is calculated at top 0, so the tops below are plain sums of heights.
    auto* footers = Create<TkxGridRowFootersViewInfo>(row);
    const int left = row->GetDataLeft();
    footers->Calculate(left, 0);
    ASSERT_GE(footers->Count(), 2);
    // The running top makes each footer start where the one before it ended, and its final value
    // is compared with the height of the whole stack.
    int top = 0;
    int right = -1;
    for (int i = 0; i < footers->Count(); ++i) {
      SCOPED_TRACE(i);
      TkxGridRowFooterViewInfo* item = footers->Items(i);
      // Innermost first.
      if (i > 0) {
        EXPECT_GT(item->Level, footers->Items(i - 1)->Level);
      }
      EXPECT_EQ(item->Bounds.Top, top);
      // An outer footer has a higher level here and starts one indent further left per level,
      // while the right edges stay equal, so outer footers are wider.
      EXPECT_EQ(item->Bounds.Left, left - item->Level * indent);
      EXPECT_EQ(item->GetIndent(), indent * (2 - item->Level));
      // Aligned with the rows.
      if (right != -1) {
        EXPECT_EQ(item->Bounds.Right, right);
      }
      right = item->Bounds.Right;
      top += item->Bounds.Height();
      const int summaryLevel = c.mode == gfVisibleWhenExpanded ? 1 - item->Level : 2 - item->Level;
      EXPECT_EQ(item->GetSummaryLevel(), summaryLevel);
      if (summaryLevel == 1) {
        EXPECT_EQ(item->GetIndent(), c.innerLevelIndent * indent);
      }
    }
    EXPECT_EQ(footers->GetHeight(), top);
    footers->Free();
  }
}

// ---------------------------------------------------------------------------
// Filter bar

TEST_F(GridTableFooterTest, FilterBarVisibilityAndText) {
  Plain(3);
  // A bar that is hidden by fvNever is asked for its text too: the text depends on whether there
  // is a filter, not on whether the bar shows.
  struct {
    TkxGridTableFilterVisible visible;
    bool filtered;
    bool shown;
  } cases[] = {{fvNever, true, false},
               {fvNonEmpty, false, false},
               {fvNonEmpty, true, true},
               {fvAlways, false, true},
               {fvAlways, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.visible << " " << c.filtered);
    // SetFilter adds to the conditions already there, so the ones from the case before have to go
    // first.
    view->DataController()->Filter()->Clear();
    if (c.filtered) SetFilter();
    view->Filtering()->SetVisible(c.visible);
    Layout();
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->GetVisible(), c.shown);
    AnsiString text;
    Bar()->GetText(text);
    if (c.filtered)
      EXPECT_EQ(text, view->DataController()->Filter()->GetFilterCaption());
    else
      EXPECT_EQ(text, LoadResourceStringText(&SkxGridFilterIsEmpty));
    EXPECT_EQ(text.empty(), false);
  }
}

TEST_F(GridTableFooterTest, FilterBarButtonsAreArrangedFromBothEdges) {
  Plain(3);
  view->Filtering()->SetVisible(fvAlways);
  // The three buttons exist in each case and a button that is not needed is just not visible. The
  // last number serves as a label for the trace and is not compared.
  struct {
    bool filtered;
    bool customize;
    int visibleButtons;
  } cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 2}, {true, true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.visibleButtons);
    view->DataController()->Filter()->Clear();
    if (c.filtered) SetFilter();
    view->Filtering()->SetCustomizeDialog(c.customize);
    Layout();
    TkxGridFilterViewInfo* bar = Bar();
    ASSERT_TRUE(bar->GetVisible());
    TkxGridFilterButtonsViewInfo* buttons = bar->Buttons();
    ASSERT_EQ(buttons->Count(), 3);
    TkxCustomGridFilterButtonViewInfo* close = buttons->Items(0);
    TkxCustomGridFilterButtonViewInfo* activate = buttons->Items(1);
    TkxCustomGridFilterButtonViewInfo* customize = buttons->Items(2);
    EXPECT_EQ(close->GetVisible(), c.filtered);
    EXPECT_EQ(activate->GetVisible(), c.filtered);
    EXPECT_EQ(customize->GetVisible(), c.customize);
    const TRect R = bar->Bounds;
    const int T = FontHeight(bar);
    // With T = 13 this is 4 + 6 + 13 + 4 = 27, and the bar is 35 high. With a filter but no
    // customize button, the buttons need 14 + 8 = 22 and the text 23, so the text decides.
    const int customizeHeight = 2 * kButtonBorder + 2 * kButtonOffset + T + 4;
    int buttonsHeight = 0;
    if (c.filtered) buttonsHeight = std::max(kCloseHeight, kCheckSize) + 8;
    if (c.customize) buttonsHeight = std::max(buttonsHeight, customizeHeight + 8);
    EXPECT_EQ(R.Height(), std::max(T + 10, buttonsHeight));
    // MulDiv rounds a half up where an integer division would cut it off. In a bar from 0 to 23
    // the 14 high close button gets 9 / 2 = 4.5, so it starts at 5 and not at 4.
    auto centre = [&](int AHeight) { return MulDiv(R.Top + R.Bottom - AHeight, 1, 2); };
    int textLeft = R.Left + 5;
    int textRight = R.Right - 5;
    if (c.filtered) {
      EXPECT_EQ(close->Bounds, TRect(R.Left + 4, centre(kCloseHeight), R.Left + 4 + kCloseWidth,
                                     centre(kCloseHeight) + kCloseHeight));
      const int activateLeft = close->Bounds.Right + 4;
      EXPECT_EQ(activate->Bounds, TRect(activateLeft, centre(kCheckSize), activateLeft + kCheckSize,
                                        centre(kCheckSize) + kCheckSize));
      // The text moves from 5 to 46 pixels off the left edge: the activate button ends at 4 + 16 +
      // 4 + 13 = 37, and 9 more pixels stay free. The right side keeps the same 9 pixels off the
      // customize button.
      textLeft += kCloseWidth + 4 + kCheckSize + 4 + 4;
    }
    if (c.customize) {
      const int width = customize->CalculateWidth();
      EXPECT_EQ(customize->Bounds, TRect(R.Right - 4 - width, centre(customizeHeight), R.Right - 4,
                                         centre(customizeHeight) + customizeHeight));
      textRight -= width + 4 + 4;
      AnsiString text;
      customize->GetText(text);
      EXPECT_EQ(text, LoadResourceStringText(&SkxGridFilterCustomizeButtonCaption));
    }
    TRect textArea;
    bar->GetTextAreaBounds(textArea);
    EXPECT_EQ(textArea.Left, textLeft);
    EXPECT_EQ(textArea.Right, textRight);
  }
}

// The dialog procedure below is a lambda without captures, so it needs a place outside the test to
// write to. The list lives as long as the program, which is why the test clears it before use.
std::vector<std::string>& DialogLog() {
  static std::vector<std::string> log;
  return log;
}

TEST_F(GridTableFooterTest, FilterButtonsClearToggleAndCustomize) {
  Plain(3);
  view->Filtering()->SetVisible(fvAlways);
  SetFilter();
  Layout();
  TkxDataFilterCriteria* filter = view->DataController()->Filter();
  ASSERT_TRUE(filter->Active());
  // Activate switches the filter off and on again, keeping its conditions.
  Bar()->Buttons()->Items(1)->Click();
  EXPECT_FALSE(filter->Active());
  EXPECT_FALSE(filter->IsEmpty());
  // The layout is made again between the clicks, and the button is then fetched anew from the bar.
  Layout();
  Bar()->Buttons()->Items(1)->Click();
  EXPECT_TRUE(filter->Active());
  EXPECT_FALSE(filter->IsEmpty());
  // Customize opens the filter builder for the whole filter.
  DialogLog().clear();
  // Takes the place of the filter builder, so that the click leaves an entry in the log and opens
  // no window. TearDown removes it again.
  SetShowFilterControlDialogProc([](IkxFilterControl*, TkxLookAndFeel*, TColor, TFont*,
                                    TNotifyEvent,
                                    TNotifyEvent) { DialogLog().push_back("filter builder"); });
  Layout();
  Bar()->Buttons()->Items(2)->Click();
  EXPECT_EQ(DialogLog(), std::vector<std::string>{"filter builder"});
  // Close clears it.
  Layout();
  // This click comes last because it empties the filter, and without a filter the close and
  // activate buttons are not visible.
  Bar()->Buttons()->Items(0)->Click();
  EXPECT_TRUE(filter->IsEmpty());
}

// ---------------------------------------------------------------------------
// Indicator

TEST_F(GridTableFooterTest, IndicatorOffTakesNoWidth) {
  Plain(3);
  view->GetOptionsView()->SetIndicator(false);
  Layout();
  EXPECT_EQ(Indicator()->GetWidth(), 0);
  EXPECT_EQ(Indicator()->Count(), 0);
  EXPECT_EQ(Info()->GetClientBounds().Left, Info()->Bounds.Left);
  view->GetOptionsView()->SetIndicator(true);
  view->GetOptionsView()->SetIndicatorWidth(15);
  view->GetOptionsView()->SetFooter(true);
  Layout();
  EXPECT_EQ(Indicator()->GetWidth(), 15);
  EXPECT_EQ(Info()->GetClientBounds().Left, Info()->Bounds.Left + 15);
  // Header item, footer item and one item per row, each level with its part.
  ASSERT_EQ(Indicator()->Count(), 2 + 3);
  EXPECT_EQ(Indicator()->Items(0)->Bounds.Top, Info()->Header()->Bounds.Top);
  EXPECT_EQ(Indicator()->Items(0)->Bounds.Height(), Info()->Header()->Bounds.Height());
  EXPECT_EQ(Indicator()->Items(1)->Bounds.Top, Footer()->Bounds.Top);
  EXPECT_EQ(Indicator()->Items(1)->Bounds.Bottom, Footer()->Bounds.Bottom);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TRect R;
    // The bounds are asked for by record and not by row, and have to match the row that shows the
    // record.
    Indicator()->GetRowItemBounds(Row(i)->GridRecord(), R);
    EXPECT_EQ(R.Top, Row(i)->Bounds.Top);
    EXPECT_EQ(R.Height(), Row(i)->Bounds.Height());
    EXPECT_EQ(R.Width(), 15);
  }
}

TEST_F(GridTableFooterTest, IndicatorRowKinds) {
  Plain(3);
  view->GetOptionsView()->SetIndicator(true);
  struct {
    bool multiSelect;
    bool focused;
    bool selected;
    TkxGridIndicatorKind kind;
  } cases[] = {{false, false, false, ikNone},
               {false, true, false, ikFocused},
               {true, true, false, ikFocused},
               {true, false, true, ikSelected},
               {true, true, true, ikFocusedSelected}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.multiSelect << c.focused << c.selected);
    view->GetOptionsSelection()->SetMultiSelect(c.multiSelect);
    // Some row has the focus in each case. When row 1 should not have it, row 0 gets it.
    view->DataController()->ChangeFocusedRowIndex(c.focused ? 1 : 0);
    // Clearing comes after the focus move and before row 1 is selected, so that whatever the move
    // selected is gone and the case alone decides.
    view->DataController()->ClearSelection();
    if (c.selected) view->DataController()->ChangeRowSelection(1, true);
    Layout();
    TkxGridIndicatorRowItemViewInfo* item = RowItem(Row(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetKind(), c.kind);
  }
  // The new-item row always shows the inserting image.
  view->GetOptionsView()->SetNewItemRow(true);
  Layout();
  // Without this flag the loop would pass unnoticed if there were no item for the new-item row at
  // all.
  bool found = false;
  for (int i = 0; i < Indicator()->Count(); ++i)
    if (auto* item = dynamic_cast<TkxGridIndicatorRowItemViewInfo*>(Indicator()->Items(i)))
      if (item->RowViewInfo && item->RowViewInfo->GridRecord()->IsNewItemRecord()) {
        found = true;
        EXPECT_EQ(item->GetKind(), ikInserting);
      }
  EXPECT_TRUE(found);
}

TEST_F(GridTableFooterTest, IndicatorShowsTheRowBeingEditedOrInserted) {
  Plain(3);
  view->GetOptionsView()->SetIndicator(true);
  TkxCustomDataController* dc = view->DataController();
  using Step = void (*)(TkxCustomDataController*);
  // The lambdas capture nothing and so convert to plain function pointers, which lets the table
  // below hold them.
  const Step edit = [](TkxCustomDataController* d) { d->Edit(); };
  const Step insert = [](TkxCustomDataController* d) { d->Insert(); };
  const Step post = [](TkxCustomDataController* d) { d->Post(); };
  const Step cancel = [](TkxCustomDataController* d) { d->Cancel(); };
  struct {
    const char* steps;
    Step start;
    Step finish;
    TkxGridIndicatorKind kind;
  } cases[] = {{"edit, post", edit, post, ikEditing},
               {"edit, cancel", edit, cancel, ikEditing},
               {"insert, cancel", insert, cancel, ikInserting}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    // Puts the focus back on row 1, so that each case starts from the same row whatever the one
    // before did.
    dc->ChangeFocusedRowIndex(1);
    Layout();
    TkxCustomGridRecord* focused = Row(1)->GridRecord();
    c.start(dc);
    Layout();
    TkxCustomGridRecord* editing = view->GetViewData()->EditingRecord();
    ASSERT_NE(editing, nullptr);
    // Editing in place keeps the records: the view data learns of it all the same.
    if (c.kind == ikEditing) {
      EXPECT_EQ(editing, focused);
    }
    // The item is looked up by its record, because an inserted record need not stand in row 1.
    TkxGridIndicatorRowItemViewInfo* item = nullptr;
    for (int i = 0; i < Info()->RowsViewInfo()->ItemCount(); ++i)
      if (Row(i) && Row(i)->GridRecord() == editing) item = RowItem(Row(i));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetKind(), c.kind);
    // The other rows show no editing image.
    for (int i = 0; i < Info()->RowsViewInfo()->ItemCount(); ++i)
      if (Row(i) && Row(i)->GridRecord() != editing) {
        EXPECT_NE(RowItem(Row(i))->GetKind(), ikEditing);
        EXPECT_NE(RowItem(Row(i))->GetKind(), ikInserting);
      }
    c.finish(dc);
    Layout();
    // After Post as well as after Cancel no record is being edited, and row 1 shows the plain
    // focus image again, even where an inserted record was dropped.
    EXPECT_EQ(view->GetViewData()->EditingRecord(), nullptr);
    EXPECT_EQ(RowItem(Row(1))->GetKind(), ikFocused);
  }
}

TEST_F(GridTableFooterTest, DoubleClickOnARowSizingEdgeResetsItsHeight) {
  Plain(3);
  view->GetOptionsView()->SetIndicator(true);
  view->GetOptionsCustomize()->SetDataRowSizing(true);
  // The edge reaches at least 3 pixels to both sides of the row's bottom, so with 3 the point
  // already lies beside row 1. At 6 pixels above the bottom the point belongs to the row itself.
  struct {
    int dy;  // from the row's bottom edge
    bool edge;
  } cases[] = {{-3, true}, {3, true}, {-6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dy);
    // A double click on the edge sets the height to 0, so each case has to start from 40 again.
    view->GetOptionsView()->SetDataRowHeight(40);
    Layout();
    TkxCustomGridRowViewInfo* row = Row(0);
    TRect R;
    Indicator()->GetRowItemBounds(row->GridRecord(), R);
    const TPoint P(R.Left + 2, R.Bottom + c.dy);
    TkxCustomGridHitTest* test = Indicator()->GetHitTest(P);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(dynamic_cast<TkxGridRowSizingEdgeHitTest*>(test) != nullptr, c.edge);
    if (!c.edge) {
      ASSERT_NE(dynamic_cast<TkxGridRowIndicatorHitTest*>(test), nullptr);
      EXPECT_EQ(test->ViewInfo, row);
    }
    // The edge of row 0 wins over the top of row 1.
    EXPECT_EQ(static_cast<TkxGridRecordHitTest*>(test)->HitRecord(), row->GridRecord());
    TkxGridIndicatorRowItemViewInfo* item = RowItem(row);
    ASSERT_NE(item, nullptr);
    // The press goes straight to the item of row 0 together with the hit test, which tells the
    // item whether the edge or the row was hit.
    item->MouseDown(test, mbLeft, TShiftState{ssLeft, ssDouble});
    EXPECT_EQ(view->GetOptionsView()->DataRowHeight(), c.edge ? 0 : 40);
  }
}

}  // namespace grid_table_footer_tests

// Column headers, the header panel and the group-by box of the table view
// over a painter of fixed sizes: the areas of a header cell and what they
// leave of its text area, best fit and the width limits under auto width,
// the header and group-by box heights, the staircase of grouping columns
// and its connectors, the drop zones, and the hit tests and clicks on
// header cells. Text metrics are read from the view's own canvas.
#include <gtest/gtest.h>

#include <climits>

#include "GridFixture.h"
#include "kxGridConsts.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_table_header_tests {

// The filter button and the sorting mark have different widths, 15 and 16, so the bounds would
// show it if the two changed places.
constexpr int kEdge = 2;
constexpr int kFilterWidth = 15;
constexpr int kSortWidth = 16;
constexpr int kSortHeight = 8;

// Header edges 2 wide; a cell with a left neighbour shares that neighbour's
// right edge instead of drawing its own left one.
class THeaderPainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;
  int HeaderEdgeWidth() const override { return kEdge; }
  // Only a left neighbour changes the set: the cell then drops its left edge, while a neighbour on
  // another side leaves the four edges as they are.
  TkxBorders HeaderEdgeSet(TkxBorders ANeighbours) const override {
    return ANeighbours.Contains(bLeft) ? kxAllBorders - bLeft : kxAllBorders;
  }
  TSize SortMarkAreaSize() const override { return TSize(kSortWidth, kSortHeight); }
  // A height of 0 sets no height of its own: the button is expected to be as high as the text
  // area.
  TSize FilterDropDownButtonSize() const override { return TSize(kFilterWidth, 0); }
  bool IsHeaderHotTrack() const override { return true; }
  int ExpandButtonSize() const override { return 9; }
};
KX_PAINTER_CLASS(THeaderPainter, TkxCustomLookAndFeelPainter)

class THeaderGrid : public TkxGrid {
  KL_CLASS(THeaderGrid, TkxGrid)
 public:
  using TkxGrid::TkxGrid;
  // Ties the grid to the fixed sizes above. The expected bounds in the tests are sums of these
  // constants and hold for this painter.
  TkxCustomLookAndFeelPainterClass GetPainterClass() override {
    return &THeaderPainter::StaticClass();
  }
};

// A column whose best fit the test fixes, so that a fit shows in its width.
class TFitColumn : public TkxGridColumn {
  KL_CLASS(TFitColumn, TkxGridColumn)
 public:
  using TkxGridColumn::TkxGridColumn;
  // Differs from the widths the tests give their columns, so a width of 77 can come from nothing
  // but a best fit.
  int CalculateBestFitWidth() override { return 77; }
};

// A stand-in for the column filter drop-down, made by the controller.
class TFakeFilterPopupMeta : public TControl::MetaClass {
 public:
  using TControl::MetaClass::MetaClass;
  // Defined further down, because it creates a TFakeFilterPopup and that class has to be complete
  // by then.
  TObject* NewInstance() const override;
};

class TFakeFilterPopup : public TControl {
  // Names the metaclass above as the one of this class, so creating an instance through the class
  // reference ends in NewInstance.
  KL_CLASS_META(TFakeFilterPopup, TControl, TFakeFilterPopupMeta)
 public:
  using TControl::TControl;
};

// The leading colons make the lookup skip the scope of the metaclass and find the global function.
TObject* TFakeFilterPopupMeta::NewInstance() const { return ::Create<TFakeFilterPopup>(nullptr); }

class TFitController : public TkxGridTableController {
  KL_CLASS(TFitController, TkxGridTableController)
 public:
  using TkxGridTableController::TkxGridTableController;
  TClass GetFilterPopupClass() override { return &TFakeFilterPopup::StaticClass(); }
};

// Brings the test classes into the view: the columns it creates are TFitColumn objects and its
// controller is a TFitController, which in turn names the fake drop-down.
class TFitView : public TkxGridTableView {
  KL_CLASS(TFitView, TkxGridTableView)
 public:
  using TkxGridTableView::TkxGridTableView;
  TClass GetItemClass() override { return &TFitColumn::StaticClass(); }

 protected:
  TkxGridViewHandlerClass GetControllerClass() override { return &TFitController::StaticClass(); }
};

TPoint Center(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

// Records the header clicks and the custom drawing the view reports.
class TClickLog : public TObject {
  // Both drawing handlers write to the same list, so their order shows. The flag columnDone
  // decides whether the column's handler reports the cell as drawn.
  KL_CLASS(TClickLog, TObject)
 public:
  void HeaderClicked(TkxGridTableView*, TkxGridColumn* AColumn) {
    clicks.push_back(AColumn->Caption());
  }
  void ColumnDraw(TkxGridTableView*, TkxCanvas*, TkxCustomGridCellViewInfo*, bool& ADone) {
    draws.push_back("column");
    // With false the drawing is not finished, and the view's handler is asked next. With true the
    // view's handler is not called.
    ADone = columnDone;
  }
  void ViewDraw(TkxGridTableView*, TkxCanvas*, TkxCustomGridCellViewInfo*, bool& ADone) {
    draws.push_back("view");
    // The view's handler is the last to be asked and always reports the drawing as done.
    ADone = true;
  }
  std::vector<AnsiString> clicks;
  std::vector<std::string> draws;
  bool columnDone = false;
};

// The view starts without columns: a test adds its own, sets options, calls Layout and reads the
// cells of the header or of the group-by box. Header clicks go to the log, which is a member and
// lives as long as the fixture.
class GridTableHeaderTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid<THeaderGrid>();
    grid->SetBounds(0, 0, 400, 300);
    view = static_cast<TFitView*>(TFitView::StaticClass().CreateForControl(grid));
    view->SetName("Table");
    AddLevel(grid->RootLevel(), "Level1", view);
    // Off by default, so that the header has nothing above it. The tests of the grouping columns
    // switch it on again.
    view->GetOptionsView()->SetGroupByBox(false);
    view->OnColumnHeaderClick = TkxGridColumnEvent(&log, &TClickLog::HeaderClicked);
    form->Show();
  }

  // The default minimum of 10 appears again as a number in the test of the indented first column.
  TkxGridColumn* AddColumn(const char* ACaption, int AWidth, int AMinWidth = 10) {
    TkxGridColumn* column = view->CreateColumn();
    column->SetCaption(ACaption);
    column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    column->SetMinWidth(AMinWidth);
    column->SetWidth(AWidth);
    return column;
  }
  // A column that can be neither sized, filtered nor sorted, without glyph.
  TkxGridColumn* AddPlainColumn(const char* ACaption, int AWidth) {
    // Sorting is not switched off here, the column just has no sort order yet. The test of the
    // areas sets one on such a column and expects the mark.
    TkxGridColumn* column = AddColumn(ACaption, AWidth);
    column->GetOptions()->SetHorzSizing(false);
    column->TableOptions()->SetFiltering(false);
    return column;
  }
  // Only the size of the bitmap matters, so nothing is painted into it. The bitmap belongs to this
  // helper, which frees it once it has been assigned.
  void SetGlyph(TkxGridColumn* AColumn, int AWidth, int AHeight) {
    TBitmap* glyph = Create<TBitmap>();
    glyph->SetWidth(AWidth);
    glyph->SetHeight(AHeight);
    AColumn->SetHeaderGlyph(glyph);
    glyph->Free();
  }

  TkxGridTableViewInfo* Info() { return static_cast<TkxGridTableViewInfo*>(view->ViewInfo()); }
  void Layout() { Info()->MainCalculate(TRect(0, 0, 400, 300)); }
  TkxGridHeaderViewInfo* Header() { return Info()->Header(); }
  TkxGridGroupByBoxViewInfo* Box() { return Info()->GroupByBox(); }
  TkxGridColumnHeaderViewInfo* Cell(int AIndex) { return Header()->Items(AIndex); }
  int FontHeight(TFont* AFont) { return Info()->GetFontHeight(AFont); }
  // The canvas is shared by the whole view, so the cell's own font has to be set before measuring.
  // Text and font of the cell are read as the last Layout left them.
  int TextWidth(TkxGridColumnHeaderViewInfo* ACell) {
    TkxCanvas* canvas = Info()->GetCanvas();
    canvas->SetFont(ACell->Params.Font);
    return canvas->TextWidth(ACell->Text);
  }
  int ClientWidth() { return Info()->GetClientBounds().Width(); }

  THeaderGrid* grid = nullptr;
  TFitView* view = nullptr;
  TClickLog log;
};

// The rectangle is passed by value, so the caller's stays as it is. A negative distance shrinks it
// on all four sides.
TRect Inflated(TRect R, int D) {
  InflateRect(R, D, D);
  return R;
}

// ---------------------------------------------------------------------------
// Areas

TEST_F(GridTableHeaderTest, AFullColumnPacksItsAreasFromTheTextAreaEdges) {
  // For a cell from 0 to 200 the text area runs from 4 to 196. The filter button takes 181 to 196,
  // the sorting mark 165 to 181 and the glyph 4 to 14, which leaves 16 to 163 for the text.
  TkxGridColumn* column = AddColumn("Name", 200);
  column->SetSortOrder(soAscending);
  SetGlyph(column, 10, 6);
  Layout();
  TkxGridColumnHeaderViewInfo* cell = Cell(0);
  // The areas are read by index up to 3 below, so the test has to stop here if one is missing.
  ASSERT_EQ(cell->AreaCount(), 4);
  const auto& areas = cell->Areas();
  EXPECT_TRUE(dynamic_cast<TkxGridColumnHeaderHorzSizingEdgeViewInfo*>(areas[0]));
  EXPECT_TRUE(dynamic_cast<TkxGridColumnHeaderFilterButtonViewInfo*>(areas[1]));
  EXPECT_TRUE(dynamic_cast<TkxGridColumnHeaderSortingMarkViewInfo*>(areas[2]));
  EXPECT_TRUE(dynamic_cast<TkxGridColumnHeaderGlyphViewInfo*>(areas[3]));

  const TRect cellBounds = cell->Bounds;
  // Two steps inwards: first the drawn edges, then a margin of 2 pixels around the content.
  const TRect text = Inflated(Inflated(cellBounds, -kEdge), -2);
  // The sizing edge straddles the right border over the whole height.
  EXPECT_EQ(areas[0]->Bounds,
            TRect(cellBounds.Right - 4, cellBounds.Top, cellBounds.Right + 4, cellBounds.Bottom));
  // The filter button at the far right, as high as the text area.
  EXPECT_EQ(areas[1]->Bounds, TRect(text.Right - kFilterWidth, text.Top, text.Right, text.Bottom));
  // The sorting mark left of it, centred vertically.
  const int sortTop = text.Top + (text.Height() - kSortHeight) / 2;
  EXPECT_EQ(areas[2]->Bounds, TRect(text.Right - kFilterWidth - kSortWidth, sortTop,
                                    text.Right - kFilterWidth, sortTop + kSortHeight));
  // The glyph at the left, in the column's vertical glyph alignment (centred).
  const int glyphTop = text.Top + (text.Height() - 6) / 2;
  EXPECT_EQ(areas[3]->Bounds, TRect(text.Left, glyphTop, text.Left + 10, glyphTop + 6));
  // The text lies between them, 2 pixels off each.
  EXPECT_EQ(cell->TextAreaBounds, TRect(text.Left + 10 + 2, text.Top,
                                        text.Right - kFilterWidth - kSortWidth - 2, text.Bottom));
  EXPECT_TRUE(cell->HasLeftAreas);
  EXPECT_TRUE(cell->HasRightAreas);
}

TEST_F(GridTableHeaderTest, AreasFollowWhatTheColumnAllows) {
  struct Case {
    const char* name;
    bool sizable, filterable, sorted;
    std::vector<TClass> areas;
  };
  // The expected classes stand in the order in which the cell makes its areas: sizing edge, filter
  // button, sorting mark. Tests below rely on this when they take area 1 as the filter button.
  const std::vector<Case> cases = {
      {"plain", false, false, false, {}},
      {"sized only",
       true,
       false,
       false,
       {&TkxGridColumnHeaderHorzSizingEdgeViewInfo::StaticClass()}},
      {"sorted only", false, false, true, {&TkxGridColumnHeaderSortingMarkViewInfo::StaticClass()}},
      {"filter and sort",
       false,
       true,
       true,
       {&TkxGridColumnHeaderFilterButtonViewInfo::StaticClass(),
        &TkxGridColumnHeaderSortingMarkViewInfo::StaticClass()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (view->GetColumnCount()) view->GetColumn(0)->Free();
    TkxGridColumn* column = AddPlainColumn("Name", 200);
    column->GetOptions()->SetHorzSizing(c.sizable);
    column->TableOptions()->SetFiltering(c.filterable);
    if (c.sorted) column->SetSortOrder(soDescending);
    Layout();
    TkxGridColumnHeaderViewInfo* cell = Cell(0);
    ASSERT_EQ(cell->AreaCount(), static_cast<int>(c.areas.size()));
    for (size_t i = 0; i < c.areas.size(); ++i)
      EXPECT_EQ(cell->Areas()[i]->ClassType(), c.areas[i]);
    TRect text = Inflated(cell->GetContentBounds(), -2);
    // Only areas that take space move the text; the sizing edge does not.
    if (c.sorted) text.Right -= kSortWidth + 2;
    // With both areas the text loses 16 + 2 + 15 = 33 pixels: the gap of 2 counts once for the
    // whole right side. The one case with a filter button also has the sorting mark, so the gap is
    // already taken off.
    if (c.filterable) text.Right -= kFilterWidth;
    EXPECT_EQ(cell->TextAreaBounds, text);
    EXPECT_EQ(cell->HasRightAreas, c.sorted || c.filterable);
    EXPECT_FALSE(cell->HasLeftAreas);
  }
}

TEST_F(GridTableHeaderTest, FilteringSwitchedOffInTheViewHidesTheFilterButton) {
  AddColumn("Name", 200);
  // The column itself still allows filtering, and the view's option overrules it. Sizing is
  // switched off in the same way, so no area is left and the text gets the whole content.
  view->GetOptionsCustomize()->SetColumnFiltering(false);
  view->GetOptionsCustomize()->SetColumnHorzSizing(false);
  Layout();
  EXPECT_EQ(Cell(0)->AreaCount(), 0);
  EXPECT_EQ(Cell(0)->TextAreaBounds, Inflated(Cell(0)->GetContentBounds(), -2));
}

// ---------------------------------------------------------------------------
// Widths

TEST_F(GridTableHeaderTest, BestFitIsTheTextWithBordersMarginsAndAreas) {
  // The three columns cover the first cell with everything in it, a plain cell with a left
  // neighbour and one with just a filter button.
  TkxGridColumn* full = AddColumn("Password", 120);
  full->SetSortOrder(soAscending);
  SetGlyph(full, 10, 6);
  AddPlainColumn("Url", 90);
  TkxGridColumn* shared = AddPlainColumn("Notes", 90);
  shared->TableOptions()->SetFiltering(true);
  Layout();
  // Both borders, both area margins, filter, sorting mark and glyph.
  EXPECT_EQ(Cell(0)->GetBestFitWidth(),
            kEdge + TextWidth(Cell(0)) + 4 + kEdge + 2 + 2 + kFilterWidth + kSortWidth + 10);
  // The left edge is the neighbour's: the cell reaches over it and does not count it.
  EXPECT_EQ(Cell(1)->BorderOverlap, kEdge);
  // A 4 for the text margins and one edge of 2, so text + 6. The first cell adds up to text + 53,
  // with both edges, two area margins of 2 and areas of 15 + 16 + 10.
  EXPECT_EQ(Cell(1)->GetBestFitWidth(), TextWidth(Cell(1)) + 4 + kEdge);
  EXPECT_EQ(Cell(2)->GetBestFitWidth(), TextWidth(Cell(2)) + 4 + kEdge + 2 + kFilterWidth);
}

TEST_F(GridTableHeaderTest, NeighboursShareAnEdgeAndKeepTheirColumnWidths) {
  // The first cell spans 0 to 100. The second starts at 98, on the edge they share, and ends at
  // 180, so its bounds are 82 wide while its column counts as 80, and the header is 180 wide.
  AddColumn("Name", 100);
  AddColumn("Login", 80);
  Layout();
  TkxGridColumnHeaderViewInfo* first = Cell(0);
  TkxGridColumnHeaderViewInfo* second = Cell(1);
  EXPECT_EQ(first->Bounds.Width(), 100);
  EXPECT_EQ(first->BorderOverlap, 0);
  EXPECT_EQ(second->Bounds.Left, first->Bounds.Right - kEdge);
  EXPECT_EQ(second->Bounds.Width(), 80 + kEdge);
  EXPECT_EQ(second->GetWidth(), 80);
  // The painter leaves out the shared left edge when drawing, but the cell's own set of borders
  // still names all four.
  EXPECT_EQ(second->Borders, kxAllBorders);
  EXPECT_EQ(second->GetDataLeft(), first->Bounds.Right);
  EXPECT_EQ(Header()->GetWidth(), 180);
}

TEST_F(GridTableHeaderTest, TheFirstColumnCarriesTheIndentOfTheGroupedLevels) {
  TkxGridColumn* grouped = AddColumn("Group", 60);
  AddColumn("Name", 100);
  AddColumn("Login", 80);
  view->GetOptionsView()->SetGroupByBox(true);
  grouped->SetGroupIndex(0);
  // Hidden as well as grouped, so the header holds the two other columns and "Name" becomes its
  // first cell.
  grouped->SetVisible(false);
  Layout();
  const int indent = Info()->GetLevelsIndent();
  // With an indent of 0 the checks below could not tell a cell that carries the indent from one
  // that does not.
  ASSERT_GT(indent, 0);
  ASSERT_EQ(Header()->ItemCount(), 2);
  EXPECT_EQ(Cell(0)->Column()->Caption(), "Name");
  // The indent is part of the cell's width and of its minimum width, but not of the real width,
  // which stays that of the column. The data starts after the indent, 100 pixels before the right
  // edge.
  EXPECT_EQ(Cell(0)->GetWidth(), indent + 100);
  EXPECT_EQ(Cell(0)->GetRealWidth(), 100);
  EXPECT_EQ(Cell(0)->GetDataLeft(), Cell(0)->Bounds.Right - 100);
  EXPECT_EQ(Cell(0)->GetMinWidth(), indent + 10);
  EXPECT_EQ(Cell(1)->GetRealWidth(), 80);
}

TEST_F(GridTableHeaderTest, WithoutAutoWidthOnlyTheMinimumLimitsAWidth) {
  AddColumn("Name", 100, 30);
  Layout();
  TkxGridColumnHeaderViewInfo* cell = Cell(0);
  // The largest int stands for no upper limit, so 5000 passes unchanged below although the client
  // is at most 400 wide.
  EXPECT_EQ(cell->GetMaxWidth(), INT_MAX);
  for (auto [proposed, expected] : {std::pair{5, 30}, {30, 30}, {5000, 5000}}) {
    int width = proposed;
    // CheckWidth corrects the variable it is given in place: 5 becomes the minimum of 30.
    cell->CheckWidth(width);
    EXPECT_EQ(width, expected) << proposed;
  }
}

TEST_F(GridTableHeaderTest, AutoWidthFillsTheClientAndLimitsEachColumn) {
  // Wider than the client together: the last one's share falls below its minimum.
  AddColumn("Name", 200, 20);
  AddColumn("Login", 250, 30);
  AddColumn("Url", 100, 90);
  view->GetOptionsView()->SetColumnAutoWidth(true);
  Layout();
  const int client = ClientWidth();
  ASSERT_GT(client, 200);
  int sum = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(Cell(i)->GetWidth(), Cell(i)->GetMinWidth()) << i;
    sum += Cell(i)->GetWidth();
  }
  EXPECT_EQ(sum, client);
  EXPECT_EQ(Cell(2)->GetWidth(), 90);
  // The last column leaves the others their minimum widths.
  EXPECT_EQ(Cell(2)->GetMaxWidth(), client - 20 - 30);
  // Another column: those left of it keep their widths, those right of it
  // may shrink to their minimum.
  EXPECT_EQ(Cell(1)->GetMaxWidth(), client - Cell(0)->GetWidth() - 90);
  // No column stands left of the first, so in a client of 400 it may grow until both others are at
  // their minimum: 400 - 30 - 90 = 280.
  EXPECT_EQ(Cell(0)->GetMaxWidth(), client - 30 - 90);
  int width = 5000;
  Cell(1)->CheckWidth(width);
  EXPECT_EQ(width, client - Cell(0)->GetWidth() - 90);
}

TEST_F(GridTableHeaderTest, ApplyColumnWidthsGivesEveryColumnItsCellsWidth) {
  TkxGridColumn* name = AddColumn("Name", 100, 20);
  TkxGridColumn* login = AddColumn("Login", 100, 20);
  view->GetOptionsView()->SetColumnAutoWidth(true);
  Layout();
  const int nameWidth = Cell(0)->GetRealWidth();
  const int loginWidth = Cell(1)->GetRealWidth();
  // If the stretched width happened to be 100, the checks below would hold even if no width had
  // been applied.
  ASSERT_NE(nameWidth, 100);
  // Writes the widths that the layout worked out for the cells back into the columns. The real
  // width is used, which leaves out an indent in the first cell.
  Header()->ApplyColumnWidths();
  EXPECT_EQ(name->Width(), nameWidth);
  EXPECT_EQ(login->Width(), loginWidth);
}

TEST_F(GridTableHeaderTest, OffsettingTheHeaderMovesItsCellsAndTheirVisibility) {
  TkxGridColumn* column = AddColumn("Name", 100);
  column->SetSortOrder(soAscending);
  AddColumn("Login", 100);
  Layout();
  TkxGridColumnHeaderViewInfo* cell = Cell(0);
  const TRect bounds = cell->Bounds, text = cell->TextAreaBounds;
  std::vector<TRect> areas;
  for (TkxGridColumnHeaderAreaViewInfo* area : cell->Areas()) areas.push_back(area->Bounds);
  ASSERT_TRUE(cell->Visible);
  // Brings the cell's right edge exactly onto the left edge of the client, so that not one pixel
  // of it shows. For a cell from 0 to 100 in a client starting at 0 this is -100.
  const int dx = -(bounds.Right - Info()->GetClientBounds().Left);
  Header()->Offset(dx, 0);
  auto moved = [dx](TRect R) {
    OffsetRect(R, dx, 0);
    return R;
  };
  EXPECT_EQ(cell->Bounds, moved(bounds));
  EXPECT_EQ(cell->TextAreaBounds, moved(text));
  for (size_t i = 0; i < areas.size(); ++i)
    EXPECT_EQ(cell->Areas()[i]->Bounds, moved(areas[i])) << i;
  // Scrolled just out of the client on the left; its neighbour still shows.
  EXPECT_FALSE(cell->Visible);
  EXPECT_TRUE(Cell(1)->Visible);
  // Offsets add up, as no layout is made in between. One pixel back is enough to make the cell
  // visible again.
  Header()->Offset(1, 0);
  EXPECT_TRUE(cell->Visible);
}

// ---------------------------------------------------------------------------
// Heights

TEST_F(GridTableHeaderTest, HeaderItemHeight) {
  struct Case {
    const char* name;
    int headerHeight;
    int columns;
    bool bigFont;
  };
  for (const Case& c : {Case{"fixed", 33, 2, false}, Case{"text", 0, 2, false},
                        Case{"tallest cell", 0, 2, true}, Case{"no column", 0, 0, false}}) {
    SCOPED_TRACE(c.name);
    while (view->GetColumnCount()) view->GetColumn(0)->Free();
    for (int i = 0; i < c.columns; ++i) AddColumn(i ? "Login" : "Name", 100);
    // A height of 0 lets the header measure its text, while any other value is taken as it is.
    view->GetOptionsView()->SetHeaderHeight(c.headerHeight);
    TkxStyle* style = nullptr;
    if (c.bigFont) {
      // The larger font goes to the second column alone. The tallest cell has to decide the height
      // for the whole header, first cell included.
      style = Create<TkxStyle>(form);
      TFont* font = Create<TFont>();
      font->SetName("Arial");
      font->SetSize(20);
      style->SetFont(font);
      font->Free();
      view->GetColumn(1)->GetStyles()->SetHeader(style);
    }
    Layout();
    TkxViewParams params;
    Header()->GetViewParams(params);
    // Text, 2 pixels of margin above and below, and both edges: a font height of 13 gives 13 + 4 +
    // 4 = 21. Without columns the header measures with its own font, so it keeps this height at a
    // width of 0.
    int expected = FontHeight(params.Font) + 4 + 2 * kEdge;
    if (c.headerHeight) expected = c.headerHeight;
    if (c.bigFont) {
      expected = FontHeight(Cell(1)->Params.Font) + 4 + 2 * kEdge;
      EXPECT_GT(expected, FontHeight(Cell(0)->Params.Font) + 4 + 2 * kEdge);
    }
    EXPECT_EQ(Header()->ItemHeight(), expected);
    EXPECT_EQ(Header()->GetHeight(), expected);
    EXPECT_EQ(Header()->Bounds.Width(), 100 * c.columns);
    for (int i = 0; i < c.columns; ++i) EXPECT_EQ(Cell(i)->Bounds.Height(), expected) << i;
    if (style) {
      // The column lets go of the style before it is freed, since the next case lays out the view
      // again and then deletes the columns.
      view->GetColumn(1)->GetStyles()->SetHeader(nullptr);
      style->Free();
    }
  }
}

TEST_F(GridTableHeaderTest, AutoHeightWrapsALongCaptionIntoItsWidth) {
  AddColumn("Name", 300);
  AddColumn("Notes written on several lines", 60);
  view->GetOptionsView()->SetHeaderAutoHeight(true);
  Layout();
  const int lineHeight = FontHeight(Cell(1)->Params.Font);
  // What is left without margins and edges has to be a whole number of text lines, and at least
  // two for the long caption in 60 pixels.
  const int textHeight = Header()->ItemHeight() - 4 - 2 * kEdge;
  EXPECT_GE(textHeight, 2 * lineHeight);
  EXPECT_EQ(textHeight % lineHeight, 0);
  EXPECT_TRUE(Cell(1)->MultiLine);
  // The short caption needs one line, yet its cell is as high as the wrapped one next to it.
  EXPECT_EQ(Cell(0)->Bounds.Height(), Header()->ItemHeight());
  // Without it the caption stays on one line.
  view->GetOptionsView()->SetHeaderAutoHeight(false);
  Layout();
  EXPECT_EQ(Header()->ItemHeight(), lineHeight + 4 + 2 * kEdge);
}

TEST_F(GridTableHeaderTest, AHiddenHeaderStillGivesTheColumnsTheirWidths) {
  AddColumn("Name", 100, 20);
  AddColumn("Login", 150, 20);
  view->GetOptionsView()->SetHeader(false);
  for (bool autoWidth : {false, true}) {
    SCOPED_TRACE(autoWidth);
    view->GetOptionsView()->SetColumnAutoWidth(autoWidth);
    Layout();
    EXPECT_EQ(Header()->GetHeight(), 0);
    // The header has no area at all, but its cells are still calculated, because the rows take
    // their column positions and widths from them.
    EXPECT_EQ(Header()->Bounds, TRect());
    ASSERT_EQ(Header()->ItemCount(), 2);
    const int expected = autoWidth ? ClientWidth() : 250;
    EXPECT_EQ(Cell(0)->GetWidth() + Cell(1)->GetWidth(), expected);
    EXPECT_EQ(Info()->ColumnsWidth(), expected);
    EXPECT_EQ(Cell(1)->GetDataLeft(), Cell(0)->Bounds.Right);
  }
}

// ---------------------------------------------------------------------------
// Group-by box

TEST_F(GridTableHeaderTest, AnEmptyGroupByBoxShowsThePrompt) {
  AddColumn("Name", 100);
  view->GetOptionsView()->SetGroupByBox(true);
  Layout();
  TkxGridGroupByBoxViewInfo* box = Box();
  EXPECT_EQ(box->ItemCount(), 0);
  // Text and font of the box are filled in by this call, so it has to come before they are read.
  box->CheckCalculateParams();
  EXPECT_EQ(box->Text, "Drag a column header here to group by that column");
  // The text with its margins of 2 and a border of 1 on each side, plus 8 pixels of space above
  // and below. A font height of 13 gives 35.
  EXPECT_EQ(box->GetHeight(), FontHeight(box->Params.Font) + 4 + 2 + 16);
  TRect text;
  box->GetTextAreaBounds(text);
  EXPECT_EQ(text.Left, box->GetContentBounds().Left + 2 + 6);
  // The box spans the client width and sits above the header.
  EXPECT_EQ(box->Bounds.Width(), ClientWidth());
  EXPECT_EQ(Header()->Bounds.Top, box->Bounds.Bottom);
}

TEST_F(GridTableHeaderTest, GroupingColumnsStandAsAStaircase) {
  const char* names[] = {"Folder", "Owner", "Kind"};
  for (const char* name : names) AddColumn(name, 100);
  AddColumn("Name", 100);
  view->GetOptionsView()->SetGroupByBox(true);
  for (int i = 0; i < 3; ++i) view->GetColumn(i)->SetGroupIndex(i);
  Layout();
  TkxGridGroupByBoxViewInfo* box = Box();
  ASSERT_EQ(box->ItemCount(), 3);
  box->CheckCalculateParams();
  EXPECT_EQ(box->Text, "");
  TkxGridColumnHeaderViewInfo* first = box->Items(0);
  const int itemHeight = FontHeight(first->Params.Font) + 4 + 2 * kEdge;
  EXPECT_EQ(box->ItemHeight(), itemHeight);
  // Each item stands half an item lower than the one before. With items 21 high this is 10 * 4 + 1
  // + 16 = 57: the third starts at 8 + 20 = 28, ends at 49, and 8 pixels stay free below it.
  EXPECT_EQ(box->GetHeight(), itemHeight / 2 * 4 + (itemHeight & 1) + 16);
  int left = box->Bounds.Left + 6, top = box->Bounds.Top + 8;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TkxGridColumnHeaderViewInfo* item = box->Items(i);
    EXPECT_EQ(item->Column()->Caption(), names[i]);
    // Each item as wide as its best fit; no sizing edge in the box.
    const bool sorted = item->Column()->SortOrder() != soNone;
    const int width =
        TextWidth(item) + 4 + 2 * kEdge + 2 + kFilterWidth + (sorted ? kSortWidth : 0);
    EXPECT_EQ(item->GetBestFitWidth(), width);
    EXPECT_EQ(item->Bounds, TRect(left, top, left + width, top + itemHeight));
    for (TkxGridColumnHeaderAreaViewInfo* area : item->Areas())
      EXPECT_FALSE(dynamic_cast<TkxGridColumnHeaderHorzSizingEdgeViewInfo*>(area));
    left += width + 4;
    top += itemHeight / 2;
  }
  // Connectors join each item to the next one.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TRect item = box->Items(i)->Bounds;
    TRect link;
    // The flag chooses between the two strokes of the connector. The vertical one goes down 4
    // pixels from the item's bottom, and the horizontal one runs from its lower end 12 pixels to
    // the right, up to the left edge of the next item.
    box->GetLinkRect(i, true, link);
    EXPECT_EQ(link, TRect(item.Right - 8, item.Bottom + 3, item.Right + 4, item.Bottom + 4));
    EXPECT_EQ(link.Right, box->Items(i + 1)->Bounds.Left);
    box->GetLinkRect(i, false, link);
    EXPECT_EQ(link, TRect(item.Right - 8, item.Bottom, item.Right - 7, item.Bottom + 4));
  }
}

TEST_F(GridTableHeaderTest, GroupByBoxHeightWithAnEvenItemHeight) {
  AddColumn("Folder", 100);
  AddColumn("Name", 100);
  view->GetOptionsView()->SetGroupByBox(true);
  view->GetColumn(0)->SetGroupIndex(0);
  Layout();
  const int itemHeight = Box()->ItemHeight();
  // With one item the height is simply item height + 16. Halving and doubling loses 1 for an odd
  // height, and the last bit adds it again: 21 gives 20 + 1 + 16 = 37, and 20 gives 36.
  EXPECT_EQ(Box()->GetHeight(), itemHeight / 2 * 2 + (itemHeight & 1) + 16);
  // A fixed header height does not reach the box.
  view->GetOptionsView()->SetHeaderHeight(itemHeight + 11);
  Layout();
  EXPECT_EQ(Box()->ItemHeight(), itemHeight);
  EXPECT_EQ(Header()->ItemHeight(), itemHeight + 11);
}

// ---------------------------------------------------------------------------
// Zones

TEST_F(GridTableHeaderTest, ZonesEndAtTheItemMidpoints) {
  AddColumn("Name", 100);
  AddColumn("Login", 80);
  AddColumn("Url", 60);
  Layout();
  TkxGridHeaderViewInfo* header = Header();
  const TRect h = header->Bounds;
  // A zone is the place where a dropped column would go, so it changes in the middle of a cell.
  // The cells span 0 to 100, 98 to 180 and 178 to 240 from the header's left edge, so the middles
  // are at 50, 139 and 209.
  const int mid0 = (Cell(0)->Bounds.Left + Cell(0)->Bounds.Right) / 2;
  const int mid1 = (Cell(1)->Bounds.Left + Cell(1)->Bounds.Right) / 2;
  const int mid2 = (Cell(2)->Bounds.Left + Cell(2)->Bounds.Right) / 2;
  const int y = h.Top + 2;
  struct Case {
    TPoint p;
    int zone;  // -1: none
  };
  // The zones reach 15 pixels above and below the header. The top limit still belongs to them and
  // the bottom one does not, as with any rectangle: 15 above hits and 15 below misses.
  for (const Case& c : {Case{{h.Left, y}, 0},
                        {{mid0 - 1, y}, 0},
                        {{mid0, y}, 1},
                        {{mid1 - 1, y}, 1},
                        {{mid1, y}, 2},
                        {{mid2, y}, 3},
                        {{h.Right + 20, y}, 3},  // right of the last column
                        {{h.Left + 5, h.Top - 15}, 0},
                        {{h.Left + 5, h.Top - 16}, -1},
                        {{h.Left + 5, h.Bottom + 14}, 0},
                        {{h.Left + 5, h.Bottom + 15}, -1}}) {
    SCOPED_TRACE(testing::Message() << c.p.X << "," << c.p.Y);
    TkxGridColumnContainerZone* zone = header->GetZone(c.p);
    if (c.zone < 0) {
      EXPECT_EQ(zone, nullptr);
    } else {
      ASSERT_NE(zone, nullptr);
      EXPECT_EQ(zone->ItemIndex, c.zone);
      // GetZone makes a new object for each call, and the caller has to free it.
      zone->Free();
    }
  }
}

TEST_F(GridTableHeaderTest, ZonesCompareByIndexAndAHiddenContainerHasNone) {
  AddColumn("Name", 100);
  Layout();
  TkxGridColumnContainerZone* a =
      Header()->GetZone(TPoint(Header()->Bounds.Left + 1, Header()->Bounds.Top + 1));
  ASSERT_NE(a, nullptr);
  // A separate object with the same index, so equality cannot come from comparing the pointers.
  TkxGridColumnContainerZone* same = Create<TkxGridColumnContainerZone>(a->ItemIndex);
  TkxGridColumnContainerZone* other = Create<TkxGridColumnContainerZone>(a->ItemIndex + 1);
  EXPECT_TRUE(a->IsEqual(same));
  EXPECT_FALSE(a->IsEqual(other));
  EXPECT_FALSE(a->IsEqual(nullptr));
  // The casts give the three pointers one common type, which the list in braces needs.
  for (TObject* zone :
       {static_cast<TObject*>(a), static_cast<TObject*>(same), static_cast<TObject*>(other)})
    zone->Free();
  view->GetOptionsView()->SetHeader(false);
  Layout();
  // The cells of the hidden header still have their bounds, so a point over one of them is used:
  // the container being hidden has to be enough for no zone.
  EXPECT_EQ(Header()->GetZone(TPoint(Cell(0)->Bounds.Left + 1, 1)), nullptr);
  EXPECT_EQ(Box()->GetZone(TPoint(1, 1)), nullptr);
}

// ---------------------------------------------------------------------------
// Hit tests and the mouse

TEST_F(GridTableHeaderTest, HitTestsOfTheHeaderAndTheGroupByBox) {
  AddColumn("Folder", 100);
  AddColumn("Name", 100);
  AddColumn("Login", 100);
  view->GetOptionsView()->SetGroupByBox(true);
  view->GetColumn(0)->SetGroupIndex(0);
  Layout();
  TkxGridColumnHeaderViewInfo* name = Cell(0);
  TkxGridColumnHeaderViewInfo* login = Cell(1);
  TkxGridColumnHeaderViewInfo* folder = Box()->Items(0);
  const int y = Center(name->Bounds).Y;
  // Area 0 is the sizing edge, as the columns here may be sized, and area 1 is the filter button.
  const TRect filter = name->Areas()[1]->Bounds;
  struct HitCase {
    const char* name;
    TkxGridColumnContainerViewInfo* container;
    TPoint p;
    TClass cls;
    TkxGridColumn* column;
    TkxGridColumnContainerKind kind;
  };
  const std::vector<HitCase> cases = {
      {"text", Header(), Center(name->TextAreaBounds), &TkxGridColumnHeaderHitTest::StaticClass(),
       name->Column(), ccHeader},
      // The edge reaches 4 pixels into the next cell, which is asked later.
      {"edge left of border",
       Header(),
       {name->Bounds.Right - 3, y},
       &TkxGridColumnHeaderHorzSizingEdgeHitTest::StaticClass(),
       name->Column(),
       ccHeader},
      {"edge right of border",
       Header(),
       {name->Bounds.Right + 3, y},
       &TkxGridColumnHeaderHorzSizingEdgeHitTest::StaticClass(),
       name->Column(),
       ccHeader},
      {"next cell",
       Header(),
       {name->Bounds.Right + 5, y},
       &TkxGridColumnHeaderHitTest::StaticClass(),
       login->Column(),
       ccHeader},
      {"filter button", Header(), Center(filter),
       &TkxGridColumnHeaderFilterButtonHitTest::StaticClass(), name->Column(), ccHeader},
      {"grouping column", Box(), Center(folder->TextAreaBounds),
       &TkxGridColumnHeaderHitTest::StaticClass(), folder->Column(), ccGroupByBox},
      {"box background",
       Box(),
       {Box()->Bounds.Right - 2, Box()->Bounds.Top + 2},
       &TkxGridGroupByBoxHitTest::StaticClass(),
       nullptr,
       ccNone},
  };
  // The class is compared exactly, since a derived hit test would pass a mere cast. The box
  // background gives no column hit test, so its case has to name no column, and its container kind
  // is not compared.
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TkxCustomGridHitTest* test = c.container->GetHitTest(c.p);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->ClassType(), c.cls);
    if (auto* columnTest = dynamic_cast<TkxCustomGridColumnHitTest*>(test)) {
      EXPECT_EQ(columnTest->Column, c.column);
      EXPECT_EQ(columnTest->ColumnContainerKind, c.kind);
    } else {
      EXPECT_EQ(c.column, nullptr);
    }
  }
}

TEST_F(GridTableHeaderTest, AClickPressesTheColumnAndADoubleClickOnTheEdgeFitsIt) {
  TkxGridColumn* column = AddColumn("Name", 100);
  AddColumn("Login", 100);
  TkxGridTableController* controller = view->GetController();
  struct Case {
    const char* name;
    bool onEdge;
    TShiftState shift;
    std::vector<AnsiString> clicks;
    TkxGridColumn* pressed;
    int width;
  };
  const std::vector<Case> cases = {
      {"click", false, {}, {"Name"}, column, 100},
      {"double click", false, {ssDouble}, {}, nullptr, 100},
      {"double click on the edge", true, {ssDouble}, {}, nullptr, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one view, so the pressed column, the width and the log are put back first. A
    // width of 77 from a fit would otherwise carry over.
    controller->SetPressedColumn(nullptr);
    column->SetWidth(100);
    log.clicks.clear();
    Layout();
    TkxGridColumnHeaderViewInfo* cell = Cell(0);
    // One pixel inside the right border lies within the 4 pixels that the sizing edge reaches into
    // the cell.
    const TPoint p = c.onEdge ? TPoint(cell->Bounds.Right - 1, Center(cell->Bounds).Y)
                              : Center(cell->TextAreaBounds);
    TkxCustomGridHitTest* test = Header()->GetHitTest(p);
    ASSERT_NE(test, nullptr);
    // The press goes to whatever part was hit, the cell or its sizing edge, and counts as handled
    // in each case, even where a double click does nothing.
    EXPECT_TRUE(test->ViewInfo->MouseDown(test, mbLeft, c.shift));
    EXPECT_EQ(log.clicks, c.clicks);
    EXPECT_EQ(controller->PressedColumn(), c.pressed);
    EXPECT_EQ(column->Width(), c.width);
    // A pressed header takes the mouse capture, so it is given back here before the next case.
    ReleaseCapture();
  }
  Layout();
  // The new cell of the pressed column draws pressed.
  controller->SetPressedColumn(column);
  Layout();
  EXPECT_TRUE(Cell(0)->GetIsPressed());
  EXPECT_FALSE(Cell(1)->GetIsPressed());
  controller->SetPressedColumn(nullptr);
}

TEST_F(GridTableHeaderTest, APressedHeaderHoldsTheMouseUntilItIsNormalAgain) {
  AddColumn("Name", 100);
  Layout();
  TkxGridColumnHeaderViewInfo* cell = Cell(0);
  struct Step {
    TkxGridCellState state;
    bool captured;
  };
  // The order matters: gcsSelected stands in the list twice with different results. Before the
  // press it leaves the mouse free, after the press it keeps the capture, and gcsNone gives the
  // mouse back.
  for (const Step& step : {Step{gcsSelected, false}, Step{gcsPressed, true},
                           Step{gcsSelected, true}, Step{gcsNone, false}}) {
    SCOPED_TRACE(step.state);
    cell->SetState(step.state);
    EXPECT_EQ(cell->HasCapture(), step.captured);
  }
}

TEST_F(GridTableHeaderTest, PressingTheFilterButtonDropsTheFilterDown) {
  AddColumn("Name", 100);
  Layout();
  auto* button = dynamic_cast<TkxGridColumnHeaderFilterButtonViewInfo*>(Cell(0)->Areas()[1]);
  ASSERT_NE(button, nullptr);
  TkxCustomGridHitTest* test = Header()->GetHitTest(Center(button->Bounds));
  ASSERT_EQ(test->ViewInfo, button);
  // The pressed state is sticky: a press on a button that is not hot does nothing.
  button->MouseDown(test, mbLeft, {});
  EXPECT_EQ(button->State(), gcsNone);
  EXPECT_EQ(view->GetController()->FilterPopupIfMade(), nullptr);
  // The mouse move makes the button hot, which is what the press below needs. The same press
  // without it had no effect.
  button->MouseMove(test, {});
  EXPECT_EQ(button->State(), gcsSelected);
  EXPECT_TRUE(button->MouseDown(test, mbLeft, {}));
  EXPECT_EQ(button->State(), gcsPressed);
  // The drop-down is made by the press itself: there was none before. The controller of the test
  // view supplies the fake class for it.
  EXPECT_NE(view->GetController()->FilterPopupIfMade(), nullptr);
  // The column was not clicked.
  EXPECT_TRUE(log.clicks.empty());
  EXPECT_EQ(view->GetController()->PressedColumn(), nullptr);
}

TEST_F(GridTableHeaderTest, CustomDrawingAsksTheColumnThenTheView) {
  TkxGridColumn* column = AddColumn("Name", 100);
  Layout();
  // With no handler on the column or the view there is nothing to ask, and the cell is drawn the
  // normal way.
  EXPECT_FALSE(Cell(0)->HasCustomDraw());
  column->OnCustomDrawHeader = TkxGridColumnCustomDrawEvent(&log, &TClickLog::ColumnDraw);
  view->OnCustomDrawColumnHeader = TkxGridTableCustomDrawEvent(&log, &TClickLog::ViewDraw);
  Layout();
  TkxGridColumnHeaderViewInfo* cell = Cell(0);
  EXPECT_TRUE(cell->HasCustomDraw());
  // If the column's handler reports that it has not finished, the view's handler is asked as well.
  // It always finishes, so the result is true in both rounds and just the list of calls differs.
  for (bool columnDone : {false, true}) {
    SCOPED_TRACE(columnDone);
    log.draws.clear();
    log.columnDone = columnDone;
    EXPECT_TRUE(cell->DoCustomDraw(Info()->GetCanvas()));
    const std::vector<std::string> expected = columnDone
                                                  ? std::vector<std::string>{"column"}
                                                  : std::vector<std::string>{"column", "view"};
    EXPECT_EQ(log.draws, expected);
  }
}

}  // namespace grid_table_header_tests

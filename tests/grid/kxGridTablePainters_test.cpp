// The table view's painters over a look-and-feel painter of fixed colours
// that logs the header cells, glyph buttons and filter buttons it is asked
// to draw: the grid lines of the data cells (recorded in an enhanced
// metafile, and as pixels), when painted pixels may be moved and what a
// vertical scroll invalidates, the order of the header's cells and
// background, the header bitmap under the cells, the pressed header on the
// screen and in a drag image, the group-by box's connectors, the filter's
// activate button, the indicator's colour and custom drawing, and the rows'
// cells and separators.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GridFixture.h"
#include "kxGridSite.h"
#include "kxGridTablePainters.h"
#include "kxGridTableView.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_table_painters_tests {

// The three colours differ from one another so that a pixel tells which part drew it. A TColor
// holds blue in its high byte: 0x00208010 is red 0x10, green 0x80, blue 0x20.
constexpr TColor kGridLine = static_cast<TColor>(0x00208010);
constexpr TColor kHeader = static_cast<TColor>(0x00C0D0E0);
constexpr TColor kContent = static_cast<TColor>(0x00F0E8D8);

// One log for the whole process, made at the first call, so the painter's const methods and the
// event handlers can write to it without holding a pointer. Entries survive from one paint to the
// next until someone clears them, which SetUp and Paint() do.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Answers with fixed colours and writes a line to the log in each paint override before passing
// the call on to the base. The base still draws, so one paint can be checked both by its log and
// by its pixels.
class TLogPainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;
  // Static because the tests hold no painter object, only its class. A test flips it between two
  // paints, and SetUp sets it back to true because the header order test leaves it false.
  static inline bool HeaderItemsFirst = true;
  TColor ContentColor() const override { return kContent; }
  TColor ContentTextColor() const override { return clBlack; }
  TColor GridLineColor() const override { return kGridLine; }
  TColor HeaderColor() const override { return kHeader; }
  int ExpandButtonSize() const override { return 9; }
  bool HeaderDrawItemsFirst() const override { return HeaderItemsFirst; }
  // The entry is written before the base draws, so the order of the log is the order of the calls.
  // The state goes in as its number: an unpressed cell C2 logs "cell C2 1", a pressed one "cell C2
  // 3".
  void PaintHeaderCell(TkxCanvas* ACanvas, const TRect& R, const TRect& ATextRect,
                       TkxBorders ANeighbours, TkxBorders ABorders, TkxButtonState AState,
                       const TkxTextAlignment& AAlignment, const AnsiString& AText, TFont* AFont,
                       TColor ATextColor, TColor ABkColor, TkxCustomDrawEvent AOnCustomDraw,
                       void* AData) const override {
    Log().push_back("cell " + AText + " " + std::to_string(AState));
    TkxCustomLookAndFeelPainterMeta::PaintHeaderCell(ACanvas, R, ATextRect, ANeighbours, ABorders,
                                                     AState, AAlignment, AText, AFont, ATextColor,
                                                     ABkColor, AOnCustomDraw, AData);
  }
  void PaintHeaderPressedOverlay(TkxCanvas* ACanvas, const TRect& R) const override {
    Log().push_back("overlay");
    TkxCustomLookAndFeelPainterMeta::PaintHeaderPressedOverlay(ACanvas, R);
  }
  void PaintFilterActivateButton(TkxCanvas* ACanvas, const TRect& R, bool AChecked,
                                 TkxButtonState AState) const override {
    Log().push_back(std::string("activate ") + (AChecked ? "checked" : "unchecked"));
    TkxCustomLookAndFeelPainterMeta::PaintFilterActivateButton(ACanvas, R, AChecked, AState);
  }
  // Logs the glyph's index, so a test can tell which glyph a button was given without looking at
  // pixels.
  void PaintHeaderGlyphButton(TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState,
                              int AGlyphIndex, TColor ABkColor, TkxCustomDrawEvent AOnCustomDraw,
                              void* AData) const override {
    Log().push_back("glyph " + std::to_string(AGlyphIndex));
    TkxCustomLookAndFeelPainterMeta::PaintHeaderGlyphButton(ACanvas, R, AState, AGlyphIndex,
                                                            ABkColor, AOnCustomDraw, AData);
  }
};
KX_PAINTER_CLASS(TLogPainter, TkxCustomLookAndFeelPainter)

class TLogPainterGrid : public TkxGrid {
  KL_CLASS(TLogPainterGrid, TkxGrid)
 public:
  using TkxGrid::TkxGrid;
  // Answers with the logging painter's class without asking the base, so the tests' colours and
  // log entries do not hang on the look and feel in force.
  TkxCustomLookAndFeelPainterClass GetPainterClass() override {
    return &TLogPainter::StaticClass();
  }
};

// Handlers of the view's custom-draw events.
class THandlers : public TObject {
 public:
  // Logs the header's background and no other part's. The second cast leaves out a footer that
  // would also pass the header cast. With ADone false the default background is still drawn, so
  // the handler observes the order without changing the picture.
  void PartBackground(TkxGridTableView*, TkxCanvas*, TkxCustomGridCellViewInfo* AViewInfo,
                      bool& ADone) {
    if (dynamic_cast<TkxGridHeaderViewInfo*>(AViewInfo) &&
        !dynamic_cast<TkxGridFooterViewInfo*>(AViewInfo))
      Log().push_back("header background");
    ADone = false;
  }
  // Fills the cell and reports it as done, which has to keep the default glyph button from being
  // drawn; the indicator test looks for the blue pixel and for an empty glyph log.
  void Indicator(TkxGridTableView*, TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo,
                 bool& ADone) {
    ACanvas->SetBrushColor(clBlue);
    ACanvas->FillRect(AViewInfo->Bounds);
    ADone = true;
  }
  // Fills a group row's cell, leaving the default drawing to it unless done.
  void GroupCell(TkxGridTableView*, TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo,
                 bool& ADone) {
    // The class name goes into the log so that the test can check which kind of view info the
    // handler was handed, not merely that it was called.
    Log().push_back(std::string("group cell ") + AViewInfo->ClassName());
    ACanvas->SetBrushColor(clLime);
    ACanvas->FillRect(AViewInfo->Bounds);
    // Read at the moment of the call, so a test can change the answer between two paints without
    // assigning the handler again.
    ADone = groupCellDone;
  }
  bool groupCellDone = true;
};

// Turns a TColor into the form the surfaces' pixels are compared in. System colours such as
// clBtnFace or clBtnText are indexes, not colours, and have to be resolved first.
COLORREF Rgb(TColor AColor) { return ColorToRGB(AColor); }

// The polylines an enhanced metafile holds: how many records, how many lines.
struct TPolyPolylines {
  int records = 0;
  int lines = 0;
};

// GDI writes the 16-bit record when the coordinates fit into it and the 32-bit one otherwise. Both
// are counted, so the result does not depend on which one it picked. Other records are passed
// over.
int CALLBACK CountPolyPolylines(HDC, HANDLETABLE*, const ENHMETARECORD* ARecord, int,
                                LPARAM AData) {
  auto* found = reinterpret_cast<TPolyPolylines*>(AData);
  if (ARecord->iType == EMR_POLYPOLYLINE) {
    ++found->records;
    found->lines += static_cast<int>(reinterpret_cast<const EMRPOLYPOLYLINE*>(ARecord)->nPolys);
  } else if (ARecord->iType == EMR_POLYPOLYLINE16) {
    ++found->records;
    found->lines += static_cast<int>(reinterpret_cast<const EMRPOLYPOLYLINE16*>(ARecord)->nPolys);
  }
  // A nonzero result keeps the enumeration going; with 0 it would stop at this record and the
  // counts would come out too low.
  return 1;
}

class GridTablePaintersTest : public GridTest {
 protected:
  // Builds a borderless 400 by 300 grid with one table view of three columns. They take 300 pixels
  // together, which leaves free space to the right of the last one.
  void SetUp() override {
    GridTest::SetUp();
    // The flag and the log belong to the process, not to the fixture, so what the previous test
    // left is wiped before anything of this test can paint.
    TLogPainterMeta::HeaderItemsFirst = true;
    Log().clear();
    handlers = Create<THandlers>();
    grid = MakeGrid<TLogPainterGrid>();
    grid->SetBorderStyle(kxcbsNone);
    grid->SetBounds(0, 0, 400, 300);
    view = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    view->SetName("Table");
    level = AddLevel(grid->RootLevel(), "Level1", view);
    view->GetOptionsView()->SetGroupByBox(false);
    // Rows of a fixed height: the cells' own default height is not measured here.
    view->GetOptionsView()->SetDataRowHeight(18);
    for (int i = 0; i < 3; ++i) AddColumn(100);
  }
  // The handlers go after the base has torn down its part, so an event of the view that still
  // points at them finds a living object until then.
  void TearDown() override {
    GridTest::TearDown();
    handlers->Free();
  }
  // The caption's number is the count including the new column, so captions start at one and
  // indexes at zero: GetColumn(1) is the column logged as "C2".
  TkxGridColumn* AddColumn(int AWidth) {
    TkxGridColumn* column = view->CreateColumn();
    column->SetCaption(AnsiString("C") + std::to_string(view->GetColumnCount()));
    column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    column->SetWidth(AWidth);
    return column;
  }
  // ARows rows; the first column's value is the row's group ("g0", "g1", ...).
  void Fill(int ARows, int AGroups = 1) {
    // Groups alternate through r % AGroups: Fill(6, 2) gives g0, g1, g0, g1, g0, g1, three records
    // in each group. AGroups has to be at least 1, being the divisor.
    TkxCustomDataController* dc = view->DataController();
    dc->SetRecordCount(ARows);
    for (int r = 0; r < ARows; ++r) {
      dc->SetValue(r, 0, Variant(AnsiString("g") + std::to_string(r % AGroups)));
      dc->SetValue(r, 1, Variant(AnsiString("abc")));
      dc->SetValue(r, 2, Variant(AnsiString("row ") + std::to_string(r)));
    }
  }
  // May be called more than once in a test: showing a shown form changes nothing, and the layout
  // picks up the options changed since the last call.
  void Show() {
    form->Show();
    Layout();
  }
  TkxGridTableViewInfo* Info() { return static_cast<TkxGridTableViewInfo*>(view->ViewInfo()); }
  TkxGridTablePainter* Painter() { return static_cast<TkxGridTablePainter*>(view->Painter()); }
  TkxGridSite* Site() { return Info()->Site(); }
  // Drops the values kept for the rows before calculating; otherwise heights remembered from
  // before an option changed could enter the new layout. The area is the site's own client
  // rectangle, so view info bounds can be used directly as pixel positions.
  void Layout() {
    static_cast<TkxCustomGridViewInfoCache*>(view->ViewInfoCache())->UnassignValues(false);
    Info()->MainCalculate(Site()->ClientRect());
  }
  // Clears the log first, so afterwards it holds this one paint and nothing earlier. It does not
  // lay out: a test that changes options calls Layout() or Show() before it.
  std::unique_ptr<DibSurface> Paint() {
    Log().clear();
    return DrawToBitmap(Site());
  }
  // Gives nullptr for a row of another kind, such as a group row. The index counts the rows laid
  // out, not the records.
  TkxGridDataRowViewInfo* DataRow(int AIndex) {
    return dynamic_cast<TkxGridDataRowViewInfo*>(Info()->RowsViewInfo()->Items(AIndex));
  }
  // rfind with start position 0 can match nowhere but at the beginning, which makes it a prefix
  // test. Matches keep the log's order, and "cell C2" would also match a column C20.
  std::vector<std::string> LogWith(const std::string& APrefix) {
    std::vector<std::string> found;
    for (const std::string& line : Log())
      if (line.rfind(APrefix, 0) == 0) found.push_back(line);
    return found;
  }

  THandlers* handlers = nullptr;
  TLogPainterGrid* grid = nullptr;
  TkxGridTableView* view = nullptr;
  TkxGridLevel* level = nullptr;
};

// ---------------------------------------------------------------------------
// Grid lines

TEST_F(GridTablePaintersTest, AllCellGridLinesOfAPageComeFromOnePolyPolyline) {
  // Forty rows of 18 pixels need 720, more than the grid's 300, so a full page of cells is on
  // show.
  Fill(40);
  Show();
  TkxGridRowsViewInfo* rows = Info()->RowsViewInfo();
  ASSERT_GT(rows->VisibleCount, 5);
  // The expected number is counted from the layout itself: one for each side that a calculated
  // cell of a visible row has a border on. It thus follows the page size instead of being a
  // constant to keep up to date.
  int borders = 0;
  for (int i = 0; i < rows->ItemCount(); ++i)
    if (TkxGridDataRowViewInfo* row = DataRow(i); row && row->GetVisible())
      for (int c = 0; c < row->CellCount(); ++c)
        if (TkxGridDataCellViewInfo* cell = row->CellOrNil(c); cell && cell->IsCalculated)
          for (TkxBorder side : {bLeft, bTop, bRight, bBottom})
            borders += cell->Borders.Contains(side);
  ASSERT_GT(borders, 0);

  // The screen's DC serves only as the reference device for the metafile and is released as soon
  // as the recording DC exists.
  HDC screen = GetDC(nullptr);
  HDC emf = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
  ReleaseDC(nullptr, screen);
  Site()->PaintTo(emf, 0, 0);
  // Closing ends the recording and turns the DC into a metafile handle, which is what can be
  // enumerated. The handle is the test's to delete.
  HENHMETAFILE recorded = CloseEnhMetaFile(emf);
  ASSERT_NE(recorded, nullptr);
  TPolyPolylines found;
  // No DC and no rectangle are needed because the callback reads the records and plays none of
  // them.
  EnumEnhMetaFile(nullptr, recorded, &CountPolyPolylines, &found, nullptr);
  DeleteEnhMetaFile(recorded);
  // A second record would mean that some lines were drawn in a call of their own. The line count
  // catches a border left out or drawn twice.
  EXPECT_EQ(found.records, 1);
  EXPECT_EQ(found.lines, borders);
}

// A bottom border (one pixel high) is drawn along its top edge, a right
// border along its left edge, both in the grid line colour, and nothing of
// a line spills past the cell.
TEST_F(GridTablePaintersTest, GridLinesLieOnTheCellBorders) {
  Fill(10);
  Show();
  auto surface = Paint();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      TkxGridDataCellViewInfo* cell = DataRow(r)->CellOrNil(c);
      ASSERT_NE(cell, nullptr);
      // Right and Bottom lie just outside the cell. For a cell from x 0 to 100 the line is at x
      // 99, and the sample that must be free of it is taken at x 97.
      const TRect& B = cell->Bounds;
      SCOPED_TRACE(testing::Message() << "row " << r << " cell " << c);
      for (int x = B.Left; x < B.Right; ++x)
        EXPECT_EQ(surface->At(x, B.Bottom - 1), Rgb(kGridLine)) << x;
      for (int y = B.Top; y < B.Bottom; ++y)
        EXPECT_EQ(surface->At(B.Right - 1, y), Rgb(kGridLine)) << y;
      // Inside the borders: no line.
      EXPECT_NE(surface->At(B.Right - 3, B.Bottom - 3), Rgb(kGridLine));
    }
}

// ---------------------------------------------------------------------------
// Scrolling

TEST_F(GridTablePaintersTest, ContentScrollsOnlyWithoutBitmapsAndMasterSidewaysScroll) {
  Fill(40);
  Show();
  TBitmap* bitmap = Create<TBitmap>();
  bitmap->SetSize(4, 4);
  // Each case undoes its own change after the check, so a case is measured against the plain view
  // and not on top of the ones before it.
  struct Case {
    const char* what;
    std::function<void()> set, reset;
    bool vertical, horizontal;
  } cases[] = {
      {"nothing", [] {}, [] {}, true, true},
      {"view background bitmap",
       [&] { view->GetBackgroundBitmaps()->SetBackground(bitmap); },
       [&] { view->GetBackgroundBitmaps()->SetBackground(nullptr); },
       false, false},
      {"group background bitmap",
       [&] { view->GetBackgroundBitmaps()->SetValue(TkxGridTableBackgroundBitmaps::Group, bitmap); },
       [&] { view->GetBackgroundBitmaps()->SetValue(TkxGridTableBackgroundBitmaps::Group, nullptr); },
       false, false},
      {"header bitmap",
       [&] { view->GetBackgroundBitmaps()->SetValue(TkxGridTableBackgroundBitmaps::Header, bitmap); },
       [&] { view->GetBackgroundBitmaps()->SetValue(TkxGridTableBackgroundBitmaps::Header, nullptr); },
       true, false},
      {"footer bitmap",
       [&] { view->GetBackgroundBitmaps()->SetValue(TkxGridTableBackgroundBitmaps::Footer, bitmap); },
       [&] { view->GetBackgroundBitmaps()->SetValue(TkxGridTableBackgroundBitmaps::Footer, nullptr); },
       false, false},
      {"new-item row with its info text",
       [&] { view->GetOptionsView()->SetNewItemRow(true); },
       [&] { view->GetOptionsView()->SetNewItemRow(false); }, true, false},
      {"new-item row without info text",
       [&] {
         // This case has to stay behind the one that relies on the info text: its reset turns the
         // row off but leaves the text empty.
         view->GetOptionsView()->SetNewItemRow(true);
         view->GetOptionsView()->SetNewItemRowInfoText("");
       },
       [&] { view->GetOptionsView()->SetNewItemRow(false); }, true, true},
  };
  for (const Case& c : cases) {
    // The layout is made anew between the change and the questions. A nonzero first argument asks
    // about moving vertically, a nonzero second one about moving sideways.
    c.set();
    Layout();
    EXPECT_EQ(Painter()->CanScroll(1, 0, 0), c.vertical) << c.what;
    EXPECT_EQ(Painter()->CanScroll(0, 10, 0), c.horizontal) << c.what;
    c.reset();
  }
  // A master view moves its rows up and down, never sideways.
  auto* detail =
      static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
  // A level with a view under the table's own level makes the table a master. Nothing undoes this,
  // so it comes after the cases for a plain view.
  AddLevel(level, "Detail", detail);
  ASSERT_TRUE(view->IsMaster());
  Layout();
  EXPECT_TRUE(Painter()->CanScroll(1, 0, 0));
  EXPECT_FALSE(Painter()->CanScroll(0, 10, 0));
  bitmap->Free();
}

// Checks the window's update region after a scroll by one row: what lies in it will be repainted,
// what lies outside kept its moved pixels.
TEST_F(GridTablePaintersTest, ScrollingDownMovesPixelsAndRepaintsTheStripAndTheFocusedRow) {
  Fill(60);
  Show();
  TkxGridTableController* controller = view->GetController();
  view->DataController()->ChangeFocusedRowIndex(3);
  // The pending paint is carried out and the rest validated before scrolling, so the region read
  // later comes from the scroll alone and not from the form's first showing or the focus change.
  UpdateWindow(Site()->Handle());
  ValidateRect(Site()->Handle(), nullptr);
  TkxGridRowsViewInfo* rows = Info()->RowsViewInfo();
  const int rowHeight = rows->Items(0)->Bounds.Height();
  // With record 1 on top, item n shows record n + 1: the focused record 3 is now item 2, and item
  // 5 shows record 6.
  controller->SetTopRecordIndex(1);
  ASSERT_EQ(rows->Items(0)->GridRecord()->Index(), 1);
  TRect strip, moved;
  // The distance is negative because the rows move up. Of the two results the test uses the strip.
  Info()->CalculateVertScrollRects(-rowHeight, strip, moved);
  // GetUpdateRgn fills an existing region, so an empty one is made first. FALSE keeps it from
  // having the background erased.
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetUpdateRgn(Site()->Handle(), update, FALSE), ERROR);
  const TRect focused = rows->Items(2)->Bounds;
  // Only the X is used, as a column of the screen that crosses the rows, the strip and the header
  // alike.
  const TPoint middle((focused.Left + focused.Right) / 2, 0);
  // The focused row (now the third shown) repaints; the strip at the
  // bottom is new; the rows between kept their moved pixels.
  EXPECT_TRUE(PtInRegion(update, middle.X, (focused.Top + focused.Bottom) / 2));
  EXPECT_TRUE(PtInRegion(update, middle.X, strip.Bottom - 2));
  const TRect kept = rows->Items(5)->Bounds;
  EXPECT_FALSE(PtInRegion(update, middle.X, (kept.Top + kept.Bottom) / 2));
  // Y 2 lies in the header, since SetUp turned the group-by box off and nothing else stands above
  // it.
  EXPECT_FALSE(PtInRegion(update, middle.X, 2)) << "the header stays";
  DeleteObject(update);
}

// ---------------------------------------------------------------------------
// Header

TEST_F(GridTablePaintersTest, HeaderCellsAndBackgroundInThePaintersOrder) {
  Fill(3);
  view->OnCustomDrawPartBackground = TkxGridTableCustomDrawEvent(handlers, &THandlers::PartBackground);
  Show();
  // Flipping the flag is enough without a new layout, because the order is asked for while
  // painting.
  for (bool itemsFirst : {true, false}) {
    TLogPainterMeta::HeaderItemsFirst = itemsFirst;
    auto surface = Paint();
    std::vector<std::string> order;
    // The log also holds entries for other things drawn in the same paint; only the captioned
    // column cells and the handler's line matter for the order.
    for (const std::string& line : Log())
      if (line.rfind("cell C", 0) == 0 || line == "header background") order.push_back(line);
    std::vector<std::string> cells{"cell C1 1", "cell C2 1", "cell C3 1"};
    std::vector<std::string> expected = cells;
    if (itemsFirst)
      expected.push_back("header background");
    else
      expected.insert(expected.begin(), "header background");
    EXPECT_EQ(order, expected) << itemsFirst;
    // Either way the background leaves the cells as they are drawn.
    TkxGridColumnHeaderViewInfo* cell = Info()->Header()->Items(1);
    // The point lies near the cell's top right corner, clear of the two-letter caption. A
    // background drawn over the cells would show here.
    EXPECT_EQ(surface->At(cell->Bounds.Right - 3, cell->Bounds.Top + 2), Rgb(kHeader)) << itemsFirst;
  }
}

TEST_F(GridTablePaintersTest, HeaderBitmapContinuesUnderTheCells) {
  Fill(3);
  TBitmap* bitmap = Create<TBitmap>();
  bitmap->SetSize(8, 8);
  // Squares of 2 by 2 pixels: (0, 0) is yellow, (2, 0) gives 1 and is red, (2, 2) gives 2 and is
  // yellow again. The pattern repeats every 4 pixels, so copies of the 8-pixel bitmap join without
  // a seam.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      bitmap->Canvas()->SetPixels(x, y, (x / 2 + y / 2) % 2 ? clRed : clYellow);
  view->GetBackgroundBitmaps()->SetValue(TkxGridTableBackgroundBitmaps::Header, bitmap);
  bitmap->Free();
  Show();
  auto surface = Paint();
  TkxGridHeaderViewInfo* header = Info()->Header();
  // Computes the expected colour from the surface's coordinates, not the cell's, so the tiles must
  // run on from one origin across the header.
  auto tile = [](int X, int Y) { return (X / 2 + Y / 2) % 2 ? Rgb(clRed) : Rgb(clYellow); };
  // Right of the text in each cell, away from the cell's edges.
  for (int i = 0; i < header->ItemCount(); ++i) {
    const TRect& B = header->Items(i)->Bounds;
    // ASSERT leaves the test at the first wrong pixel; the loops cover many, and a shifted pattern
    // would otherwise report a large part of them.
    for (int x = B.Right - 30; x < B.Right - 4; ++x)
      for (int y = B.Top + 3; y < B.Bottom - 3; ++y)
        ASSERT_EQ(surface->At(x, y), tile(x, y)) << i << " at " << x << "," << y;
  }
}

TEST_F(GridTablePaintersTest, PressedHeaderIsPressedOnScreenAndNormalInADragImage) {
  Fill(3);
  Show();
  // The pressed state is set through the controller, with no mouse involved, so the paint below
  // depends on nothing but that state.
  view->GetController()->SetPressedColumn(view->GetColumn(1));
  Paint();
  EXPECT_EQ(LogWith("cell C2"), std::vector<std::string>{"cell C2 3"});
  EXPECT_EQ(LogWith("overlay"), std::vector<std::string>{"overlay"});
  // A drag image paints the same cell on a canvas of its own.
  DibSurface image(400, 40);
  // The canvas draws on the surface's own canvas, so it is freed while the surface still exists.
  TkxCanvas* canvas = Create<TkxCanvas>(&image.canvas);
  // The cell is painted directly here, not through Paint(), so the entries of the screen paint
  // have to be cleared by hand.
  Log().clear();
  Info()->Header()->Items(1)->Paint(canvas);
  EXPECT_EQ(LogWith("cell C2"), std::vector<std::string>{"cell C2 1"});
  EXPECT_TRUE(LogWith("overlay").empty());
  canvas->Free();
  view->GetController()->SetPressedColumn(nullptr);
}

// ---------------------------------------------------------------------------
// Group-by box and filter bar

TEST_F(GridTablePaintersTest, GroupByBoxConnectsEachItemToTheNext) {
  // A fourth column leaves one ungrouped when three are grouped.
  AddColumn(100);
  Fill(6, 2);
  view->GetOptionsView()->SetGroupByBox(true);
  for (int grouped : {1, 3}) {
    SCOPED_TRACE(testing::Message() << grouped << " grouped columns");
    for (int c = 0; c < grouped; ++c) view->GetColumn(c)->SetGroupIndex(c);
    Show();
    auto surface = Paint();
    TkxGridGroupByBoxViewInfo* box = Info()->GroupByBox();
    ASSERT_EQ(box->ItemCount(), grouped);
    int connectors = 0;
    for (int i = 0; i < grouped; ++i)
      for (bool horizontal : {false, true}) {
        TRect R;
        // Asked for the last item as well, where the link's place must not be filled. With three
        // grouped columns items 0 and 1 have both pieces, which makes 4; with one grouped column
        // there are none.
        box->GetLinkRect(i, horizontal, R);
        int dark = 0;
        for (int y = R.Top; y < R.Bottom; ++y)
          for (int x = R.Left; x < R.Right; ++x) dark += surface->At(x, y) == Rgb(clBtnText);
        // A link counts only if its whole rectangle has the text colour, so a line that is too
        // short or too thin fails.
        EXPECT_EQ(dark == R.Width() * R.Height(), i < grouped - 1) << i << horizontal;
        connectors += dark == R.Width() * R.Height();
      }
    EXPECT_EQ(connectors, 2 * (grouped - 1));
    // Index -1 ungroups a column, so the second round starts from a view without groups.
    for (int c = 0; c < grouped; ++c) view->GetColumn(c)->SetGroupIndex(-1);
  }
}

TEST_F(GridTablePaintersTest, ActivateButtonIsCheckedExactlyWhenTheFilterIsActive) {
  Fill(6, 2);
  TkxDataFilterCriteria* filter = view->DataController()->Filter();
  // The condition stays in the filter while it is switched off, and the filter bar has to show in
  // both rounds for its button to be painted.
  view->GetColumn(0)->DataBinding()->AddFilterItem(filter->Root(), foEqual, AnsiString("g0"), "g0",
                                                   false);
  for (bool active : {true, false}) {
    filter->SetActive(active);
    Show();
    ASSERT_TRUE(Info()->FilterBar()->GetVisible());
    Paint();
    // Comparing the whole list also requires the button to be painted exactly once.
    EXPECT_EQ(LogWith("activate"),
              std::vector<std::string>{active ? "activate checked" : "activate unchecked"});
  }
}

// ---------------------------------------------------------------------------
// Indicator

TEST_F(GridTablePaintersTest, IndicatorItemsTakeTheirStyleColourAndCustomDrawing) {
  Fill(5);
  view->GetOptionsView()->SetIndicator(true);
  TkxStyle* style = Create<TkxStyle>(form);
  style->SetColor(clRed);
  view->GetStyles()->SetPartStyle<TkxGridTableViewStyles::Indicator>(style);
  // Focus goes to row 0, which leaves row 1 as a row without the arrow.
  view->DataController()->ChangeFocusedRowIndex(0);
  Show();
  auto surface = Paint();
  TkxGridIndicatorViewInfo* indicator = Info()->Indicator();
  ASSERT_TRUE(indicator->GetVisible());
  // Row 1 is not focused: its glyph button is all background.
  const TRect row1 = DataRow(1)->Bounds;
  // The middle of the indicator is where a glyph would be, so the style's colour at this point
  // also shows that row 1 has none.
  const int x = indicator->Bounds.Left + indicator->Bounds.Width() / 2;
  EXPECT_EQ(surface->At(x, (row1.Top + row1.Bottom) / 2), Rgb(clRed));
  EXPECT_EQ(LogWith("glyph").front(), "glyph 1") << "the focused row shows its arrow";
  // A handler that draws the cell replaces the default drawing.
  view->OnCustomDrawIndicatorCell = TkxGridTableCustomDrawEvent(handlers, &THandlers::Indicator);
  surface = Paint();
  EXPECT_EQ(surface->At(x, (row1.Top + row1.Bottom) / 2), Rgb(clBlue));
  EXPECT_TRUE(LogWith("glyph").empty());
}

// ---------------------------------------------------------------------------
// Group rows

// The group row's cell reaches the view's handler; what the handler drew
// stays, and the grid draws the caption over it only when the handler says
// it did not finish. Data rows never reach the handler.
TEST_F(GridTablePaintersTest, GroupCellsReachTheCustomDrawHandler) {
  Fill(6, 2);
  view->GetColumn(0)->SetGroupIndex(0);
  // The groups are opened so that data rows are on show as well; with all rows collapsed, the
  // check that they do not reach the handler would prove nothing. Two group rows and six data rows
  // fit on the page.
  view->GetViewData()->Expand(true);
  Show();
  TkxGridRowsViewInfo* rows = Info()->RowsViewInfo();
  // These pointers are used through all the paints below, so the view must not be laid out again
  // in between.
  std::vector<TkxGridGroupCellViewInfo*> cells;
  for (int i = 0; i < rows->VisibleCount; ++i)
    if (auto* group = dynamic_cast<TkxGridGroupRowViewInfo*>(rows->Items(i)))
      cells.push_back(group->CellViewInfo());
  ASSERT_EQ(cells.size(), 2u);
  // Pixels of the caption's area that are not the handler's colour.
  auto notLime = [](DibSurface& ASurface, TkxGridGroupCellViewInfo* ACell) {
    TRect R;
    ACell->GetTextAreaBounds(R);
    int count = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) count += ASurface.At(x, y) != Rgb(clLime);
    return count;
  };
  auto surface = Paint();
  // Without the handler nothing is lime, so this shows that the count does notice foreign pixels.
  EXPECT_GT(notLime(*surface, cells[0]), 0);
  EXPECT_TRUE(LogWith("group cell").empty());

  view->OnCustomDrawGroupCell = TkxGridTableCustomDrawEvent(handlers, &THandlers::GroupCell);
  for (bool done : {true, false}) {
    handlers->groupCellDone = done;
    surface = Paint();
    // Two entries, one for each group row. An entry for any of the six data rows would make the
    // list longer.
    EXPECT_EQ(LogWith("group cell"),
              std::vector<std::string>(2, "group cell TkxGridGroupCellViewInfo"));
    for (TkxGridGroupCellViewInfo* cell : cells) {
      // Four pixels from the right edge no caption is expected, so the handler's fill has to show
      // there in both rounds: the default drawing must add the text without a background.
      const TPoint corner(cell->Bounds.Right - 4, (cell->Bounds.Top + cell->Bounds.Bottom) / 2);
      EXPECT_EQ(surface->At(corner.X, corner.Y), Rgb(clLime)) << done;
      // The caption is drawn over the handler's fill only when it is not done.
      EXPECT_EQ(notLime(*surface, cell) > 0, !done) << done;
    }
  }
}

// ---------------------------------------------------------------------------
// Navigator

// The navigator takes the left end of the horizontal scroll bar's row: the
// bar is shortened by its site, and the footer and the filter bar above it
// stay uncovered. The gap between the buttons and the bar is painted in the
// site's colour.
TEST_F(GridTablePaintersTest, NavigatorSitsInTheScrollBarRowLeftOfTheBar) {
  Fill(40, 4);
  TkxGridTableOptionsView* options = view->GetOptionsView();
  options->SetFooter(true);
  options->SetIndicator(true);
  options->SetNavigator(true);
  TkxDataFilterCriteria* filter = view->DataController()->Filter();
  // With four groups the condition drops the records whose number divides by four, which leaves 30
  // of the 40.
  view->GetColumn(0)->DataBinding()->AddFilterItem(filter->Root(), foNotEqual, AnsiString("g0"),
                                                   "g0", false);
  filter->SetActive(true);
  Show();
  TkxControlScrollBar* bar = Site()->HScrollBar();
  ASSERT_TRUE(Site()->IsHScrollBarVisible());
  ASSERT_TRUE(Info()->FilterBar()->GetVisible());
  ASSERT_TRUE(Info()->Footer()->GetVisible());
  const TRect site = Info()->NavigatorSiteViewInfo()->Bounds;
  const TRect content = Info()->Bounds;
  const TRect barBounds = bar->BoundsRect();
  // The site starts at the content's left edge, right below it, ends where the bar begins and is
  // as high as a system scroll bar.
  EXPECT_EQ(site, TRect(content.Left, content.Bottom, barBounds.Left,
                        content.Bottom + GetSystemScrollBarSize().cy));
  EXPECT_EQ(site.Width(), options->NavigatorOffset() + Info()->NavigatorSize.X);
  EXPECT_EQ(barBounds.Top, site.Top);
  EXPECT_EQ(barBounds.Right, content.Right);
  for (TkxCustomGridCellViewInfo* part :
       std::initializer_list<TkxCustomGridCellViewInfo*>{Info()->Footer(), Info()->FilterBar()})
    EXPECT_LE(part->Bounds.Bottom, site.Top) << part->ClassName();
  // The click target agrees with the drawing.
  EXPECT_EQ(Info()->GetHitTest(TPoint(site.Left + 3, site.Top + 3))->HitTestCode(), 104);
  EXPECT_NE(Info()->GetHitTest(TPoint(site.Left + 3, site.Top - 3))->HitTestCode(), 104);

  auto surface = Paint();
  TRect buttons;
  Info()->GetNavigatorRectInSite(buttons);
  // The gap is exactly the navigator offset wide, so the loop below runs over the whole of it.
  ASSERT_EQ(buttons.Right, site.Right - options->NavigatorOffset());
  for (int x = buttons.Right; x < site.Right; ++x)
    EXPECT_EQ(surface->At(x, (site.Top + site.Bottom) / 2), Rgb(clBtnFace)) << x;
}

// ---------------------------------------------------------------------------
// Rows

// The rows' own backgrounds and borders once covered what their cells and
// separators drew; the cells' texts and the separators stay visible.
TEST_F(GridTablePaintersTest, RowsKeepTheirCellsTextsAndSeparators) {
  Fill(5);
  view->GetOptionsView()->SetRowSeparatorWidth(3);
  view->GetOptionsView()->SetRowSeparatorColor(clBlue);
  Show();
  auto surface = Paint();
  for (int r = 0; r < 3; ++r) {
    TkxGridDataRowViewInfo* row = DataRow(r);
    TkxGridDataCellViewInfo* cell = row->CellOrNil(1);
    // Counts pixels of pure black, the painter's content text colour. Smoothed edges do not count,
    // and the exact number depends on the font, so a small threshold is enough.
    int text = 0;
    for (int y = cell->Bounds.Top; y < cell->Bounds.Bottom; ++y)
      for (int x = cell->Bounds.Left; x < cell->Bounds.Right; ++x)
        text += surface->At(x, y) == Rgb(clBlack);
    EXPECT_GT(text, 5) << "row " << r;
    TRect separator;
    row->GetSeparatorBounds(separator);
    // With a height of 3 the sample at Top + 1 is the middle line of the separator.
    ASSERT_EQ(separator.Height(), 3);
    EXPECT_EQ(surface->At(separator.Left + 50, separator.Top + 1), Rgb(clBlue)) << "row " << r;
  }
}

// A data cell is the painter's content colour up to its grid lines: no frame
// of another colour runs along its inner edges.
TEST_F(GridTablePaintersTest, DataCellsAreContentColouredUpToTheirGridLines) {
  Fill(4);
  Show();
  auto surface = Paint();
  // Rows 1 and 2: the first one may be focused.
  for (int r = 1; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      TkxGridDataCellViewInfo* cell = DataRow(r)->CellOrNil(c);
      ASSERT_NE(cell, nullptr);
      // Starts as the whole cell and is cut back on each side that has a border. With lines on the
      // right and at the bottom, a cell from 0 to 100 keeps 0 to 99; a side without a border stays
      // at the cell's edge.
      TRect inner = cell->Bounds;
      TRect border;
      for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
        if (!cell->Borders.Contains(side)) continue;
        cell->GetBorderBounds(side, border);
        if (side == bLeft) inner.Left = border.Right;
        if (side == bTop) inner.Top = border.Bottom;
        if (side == bRight) inner.Right = border.Left;
        if (side == bBottom) inner.Bottom = border.Top;
      }
      // The outermost ring of pixels inside the borders. Corners are in it twice, which does no
      // harm because the count is compared with zero.
      std::vector<TPoint> edge;
      for (int x = inner.Left; x < inner.Right; ++x) {
        edge.emplace_back(x, inner.Top);
        edge.emplace_back(x, inner.Bottom - 1);
      }
      for (int y = inner.Top; y < inner.Bottom; ++y) {
        edge.emplace_back(inner.Left, y);
        edge.emplace_back(inner.Right - 1, y);
      }
      int others = 0;
      for (const TPoint& P : edge) others += surface->At(P.X, P.Y) != Rgb(kContent);
      EXPECT_EQ(others, 0) << "e.g. " << std::hex << surface->At(inner.Left, inner.Top);
    }
}

}  // namespace grid_table_painters_tests

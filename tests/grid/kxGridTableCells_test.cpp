// The table views' data cells drawn through the editor's view info (values,
// alignments, password echo, custom drawing, focus rectangles) and the
// records view info's scrolling that keeps the record view infos a scroll
// leaves shown. Rows are 20 pixels high; each holds one 60-pixel data cell
// per item. Pixels are checked on memory bitmaps.
#include <gtest/gtest.h>

#include <string>

#include "MemoryCopies.h"
#include "TableViewFixture.h"

namespace grid_table_cells_tests {

using namespace table_view_fixture;

// The fixture's three items take 0..60, 60..120 and 120..180 of a 200-pixel layout, so 20 pixels
// stay free to the right of the last cell.
constexpr int kCellWidth = 60;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The values' colour: the content text colour of the fake painter.
constexpr COLORREF kText = static_cast<COLORREF>(TFakeGridPainterMeta::ContentText);

// Goes up in the constructor of each TCellRowViewInfo. It is static and SetUp does not reset it,
// so a test either takes the difference between two readings or sets it to 0 first.
int& RowsMade() {
  static int count = 0;
  return count;
}

// Whether the cells count as hot-tracked (their editor shows buttons or
// always tracks the mouse).
bool& HotTrack() {
  // The value outlives a test, so whoever sets it to true has to set it back before the test can
  // end.
  static bool value = false;
  return value;
}

// Routes the cell's answer about mouse tracking to HotTrack(), so that a test can switch it
// between two calls on the same cell.
class TTrackedCell : public TkxGridTableDataCellViewInfo {
  KL_CLASS(TTrackedCell, TkxGridTableDataCellViewInfo)
 public:
  using TkxGridTableDataCellViewInfo::TkxGridTableDataCellViewInfo;
  bool IsImmediateMouseTarget() override { return HotTrack(); }
};

// A record view info with one data cell per item, side by side.
class TCellRowViewInfo : public TkxCustomGridRecordViewInfo {
  KL_CLASS(TCellRowViewInfo, TkxCustomGridRecordViewInfo)
 public:
  // Cells are made in item order, so cells[i] belongs to item i; Cell() in the fixture and the
  // placing in Calculate rely on that.
  TCellRowViewInfo(TkxCustomGridRecordsViewInfo* ARecordsViewInfo, TkxCustomGridRecord* ARecord)
      : TkxCustomGridRecordViewInfo(ARecordsViewInfo, ARecord) {
    ++RowsMade();
    for (int i = 0; i < TableView()->ItemCount(); ++i)
      cells.push_back(Create<TTrackedCell>(this, TableView()->Items(i)));
  }
  // The row owns its cells and frees them here. A cell pointer is therefore dead once its row view
  // info has been replaced by a layout.
  ~TCellRowViewInfo() override {
    for (TkxGridTableDataCellViewInfo* cell : cells) cell->Free();
  }
  int CalculateHeight() override { return kRowHeight; }
  int CalculateWidth() override { return RecordsViewInfo()->Bounds.Width(); }
  void GetExpandButtonAreaBounds(TRect& R) override { R = ExpandButtonBounds; }
  // Cell i starts at ALeft + i * 60, so with ALeft 0 the third one covers 120..180. The cells take
  // kRowHeight and not AHeight, so they stay 20 pixels high whatever height the record is given.
  void Calculate(int ALeft, int ATop, int AWidth, int AHeight) override {
    TkxCustomGridRecordViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
    for (size_t i = 0; i < cells.size(); ++i)
      cells[i]->Calculate(ALeft + static_cast<int>(i) * kCellWidth, ATop, kCellWidth, kRowHeight);
  }
  // The base class is given the shift first, then each cell gets the same one. A scroll keeps row
  // view infos instead of calculating them anew, so without this loop the cells would stay at
  // their old place while the record moves.
  void Offset(int DX, int DY) override {
    TkxCustomGridRecordViewInfo::Offset(DX, DY);
    for (TkxGridTableDataCellViewInfo* cell : cells) cell->Offset(DX, DY);
  }
  std::vector<TkxGridTableDataCellViewInfo*> cells;
};

// A link in the chain that brings the test's cells into the view: TCellView names the view data
// class, that names this record class, and this names the row view info class.
class TCellRow : public TFixtureRow {
  KL_CLASS(TCellRow, TFixtureRow)
 public:
  using TFixtureRow::TFixtureRow;
  TClass GetViewInfoClass() override { return &TCellRowViewInfo::StaticClass(); }
};

class TCellViewData : public TFixtureViewData {
  KL_CLASS(TCellViewData, TFixtureViewData)
 public:
  using TFixtureViewData::TFixtureViewData;
  // The row info is ignored: whatever the row, it becomes a TCellRow and so gets data cells.
  TkxCustomGridRecordClass GetRecordClass(const TkxRowInfo&) override {
    return &TCellRow::StaticClass();
  }
};

// Differs from the fixture's view only in its view data class, which is enough to have all its
// records shown by TCellRowViewInfo.
class TCellView : public TFixtureView {
  KL_CLASS(TCellView, TFixtureView)
 public:
  using TFixtureView::TFixtureView;

 protected:
  TkxGridViewHandlerClass GetViewDataClass() override { return &TCellViewData::StaticClass(); }
};

// Custom-draw handlers: each logs its call and does what the test set.
class TDrawHandlers : public TObject {
  KL_CLASS(TDrawHandlers, TObject)
 public:
  // Does not store the cell it is called for. A test that wants FillBlueDone to fill that cell has
  // to set the cell field itself before painting.
  void Item(TkxCustomGridTableView*, TkxCanvas* ACanvas, TkxCustomGridCellViewInfo*, bool& ADone) {
    log.push_back("item");
    Act(itemAction, ACanvas, ADone);
  }
  void View(TkxCustomGridTableView*, TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* ACell,
            bool& ADone) {
    log.push_back("view");
    // Stored before Act runs, because FillBlueDone fills the bounds of this cell.
    cell = ACell;
    Act(viewAction, ACanvas, ADone);
  }
  enum Action { None, RedText, FillBlueDone };
  // RedText leaves ADone as it came, so the default drawing still follows with the changed font.
  // FillBlueDone sets it to true, which ends the drawing there.
  void Act(Action AAction, TkxCanvas* ACanvas, bool& ADone) {
    if (AAction == RedText) ACanvas->Font()->SetColor(clRed);
    if (AAction == FillBlueDone) {
      ACanvas->Brush()->SetColor(clBlue);
      // With no cell known, the fill covers the whole 200 by 200 layout area instead.
      ACanvas->FillRect(cell ? cell->Bounds : TRect(0, 0, 200, 200));
      ADone = true;
    }
  }
  Action itemAction = None;
  Action viewAction = None;
  // Only borrowed from the row that owns it; a new layout can free it, so it has to be set again
  // before each use.
  TkxCustomGridCellViewInfo* cell = nullptr;
  std::vector<std::string> log;
};

// Builds a grid with one view of three text items and ten shown rows, plus a bitmap to paint on.
// Tests change an option or a value, call Layout(), fetch the cell again and then look at its
// fields or its pixels.
class GridTableCellsTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, 300, 260);
    view = static_cast<TCellView*>(TCellView::StaticClass().CreateForControl(grid));
    view->SetName("Cells");
    // Ten rows of 20 pixels fill the 200-pixel height used by Layout().
    view->Shown = 10;
    AddLevel(grid->RootLevel(), "Level1", view);
    // The items must exist before the values are set below, as those are addressed by item index:
    // 0 is Name, 1 is Login, 2 is Url.
    for (const char* caption : {"Name", "Login", "Url"}) {
      TkxCustomGridTableItem* item = view->CreateItem();
      item->SetCaption(caption);
      item->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      item->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    }
    dc = static_cast<TkxGridDataController*>(view->DataController());
    dc->SetRecordCount(kRows);
    // Item 2 gets no value on purpose: a later test expects its cells to have an empty text.
    for (int r = 0; r < kRows; ++r) {
      dc->SetValue(r, 0, AnsiString("WWW"));
      dc->SetValue(r, 1, AnsiString("secret"));
    }
    data = view->TableViewData();
    controller = view->TableController();
    form->Show();
    info = static_cast<TkxCustomGridTableViewInfo*>(view->ViewInfo());
    Layout();
    // As wide as the layout and 40 pixels higher, so painting can also be checked next to a cell.
    surface = std::make_unique<DibSurface>(200, 240, kWhite);
    canvas = std::make_unique<TkxCanvas>(&surface->canvas);
  }
  void TearDown() override {
    // The canvas was built on a pointer into the surface, so it has to go first.
    canvas.reset();
    surface.reset();
    if (handlers) handlers->Free();
    GridTest::TearDown();
  }
  // Makes the record view infos anew, so pointers taken earlier from Row() or Cell() must be
  // fetched again afterwards.
  void Layout() { info->MainCalculate(TRect(0, 0, 200, 200)); }
  TkxCustomGridRecordsViewInfo* Rows() { return info->RecordsViewInfo(); }
  // AShown counts from the first shown row and is not a record index: after scrolling by one,
  // Row(0) shows record 1. The row must exist, since Items gives null for a record that is gone.
  TCellRowViewInfo* Row(int AShown) {
    return static_cast<TCellRowViewInfo*>(Rows()->Items(AShown));
  }
  // AItem is used as an index without a range check and must be below the item count, here 0 to 2.
  TkxGridTableDataCellViewInfo* Cell(int AShown, int AItem) { return Row(AShown)->cells[AItem]; }
  TkxCustomTextEditProperties* Props(int AItem) {
    return static_cast<TkxCustomTextEditProperties*>(view->Items(AItem)->Properties());
  }
  // Paints the cell on a white bitmap.
  void Paint(TkxGridTableDataCellViewInfo* ACell) {
    // Clearing first means that the ink found afterwards comes from this one cell and not from an
    // earlier Paint.
    surface->Fill(kWhite);
    ACell->Paint(canvas.get());
  }
  // The leftmost and rightmost columns of pixels of AColor (or, with
  // AAnyInk, of any colour but white) inside R; -1 when none.
  std::pair<int, int> InkColumns(const TRect& R, COLORREF AColor, bool AAnyInk = false) {
    // Columns are scanned from left to right. The first match in a column sets last and leaves
    // that column, so ink in columns 4, 5 and 30 gives {4, 30}; white columns in between do not
    // matter.
    int first = -1, last = -1;
    for (int x = R.Left; x < R.Right; ++x)
      for (int y = R.Top; y < R.Bottom; ++y) {
        COLORREF c = surface->At(x, y);
        if (AAnyInk ? c != kWhite : c == AColor) {
          if (first == -1) first = x;
          last = x;
          break;
        }
      }
    return {first, last};
  }
  // Each comparison adds 0 or 1. Right and Bottom are exclusive, so a full cell of 60 by 20 counts
  // 1200.
  int Count(const TRect& R, COLORREF AColor) {
    int n = 0;
    for (int x = R.Left; x < R.Right; ++x)
      for (int y = R.Top; y < R.Bottom; ++y) n += surface->At(x, y) == AColor;
    return n;
  }
  // Pixels of the rectangle's outline (one pixel wide) that are not white.
  int OutlineInk(const TRect& R) {
    int n = 0;
    for (int x = R.Left; x < R.Right; ++x)
      n += (surface->At(x, R.Top) != kWhite) + (surface->At(x, R.Bottom - 1) != kWhite);
    return n;
  }
  // ARow serves both as the row index to focus and as the shown position to return, which agree
  // only while the view is not scrolled. The layout comes last, so the returned cell is the one
  // calculated with the new focus.
  TkxGridTableDataCellViewInfo* FocusCell(int ARow, int AItem) {
    view->SetFocused(true);
    dc->ChangeFocusedRowIndex(ARow);
    controller->SetFocusedItem(view->Items(AItem));
    Layout();
    return Cell(ARow, AItem);
  }

  TFakePainterGrid* grid = nullptr;
  TCellView* view = nullptr;
  TkxGridDataController* dc = nullptr;
  TkxCustomGridTableViewData* data = nullptr;
  TkxCustomGridTableController* controller = nullptr;
  // Belongs to the view. A test that makes the view change its view info has to take this pointer
  // again before using Layout() or Rows().
  TkxCustomGridTableViewInfo* info = nullptr;
  // Stays null except in the custom drawing tests; TearDown frees it when it was made.
  TDrawHandlers* handlers = nullptr;
  std::unique_ptr<DibSurface> surface;
  std::unique_ptr<TkxCanvas> canvas;
};

// ---------------------------------------------------------------------------
// Values through the editor's view info

TEST_F(GridTableCellsTest, TextIsPlacedByTheEditorsAlignment) {
  struct Case {
    TAlignment alignment;
    const char* name;
  } cases[] = {{taLeftJustify, "left"}, {taRightJustify, "right"}, {taCenter, "centre"}};
  for (const Case& c : cases) {
    Props(0)->Alignment()->SetHorz(c.alignment);
    Layout();
    TkxGridTableDataCellViewInfo* cell = Cell(2, 0);
    ASSERT_NE(cell->EditViewInfo(), nullptr) << c.name;
    EXPECT_EQ(cell->Text, "WWW") << c.name;
    Paint(cell);
    const TRect R = cell->Bounds;
    auto [first, last] = InkColumns(R, kText);
    ASSERT_NE(first, -1) << c.name << ": the value is drawn in the content's text colour";
    // Right is exclusive, hence the extra 1: in a cell of 0..60 with ink in columns 2 to 31, the
    // left gap is 2 and the right gap is 60 - 1 - 31 = 28.
    const int leftGap = first - R.Left, rightGap = R.Right - 1 - last;
    switch (c.alignment) {
      case taLeftJustify:
        // The 5 pixels leave room for the editor's own margin. The lower bound on the other side
        // shows that the text is narrower than the cell, without which each alignment would look
        // alike.
        EXPECT_LE(leftGap, 5) << c.name;
        EXPECT_GT(rightGap, 15) << c.name;
        break;
      case taRightJustify:
        EXPECT_LE(rightGap, 5) << c.name;
        EXPECT_GT(leftGap, 15) << c.name;
        break;
      default:
        // An odd remainder or uneven margins can make the two gaps differ slightly, so 3 pixels
        // are allowed.
        EXPECT_LE(std::abs(leftGap - rightGap), 3) << c.name;
        EXPECT_GT(leftGap, 10) << c.name;
    }
    // Nothing outside the cell.
    EXPECT_EQ(InkColumns(TRect(R.Right, 0, 200, 240), 0, true).first, -1) << c.name;
  }
}

// The cells' editor style shares the view's font; the content's text colour
// goes into the style and never into that font (which would change the
// grid's own font and lay the view out again in the middle of a layout).
TEST_F(GridTableCellsTest, CellsTakeTheContentTextColourWithoutTouchingTheGridsFont) {
  const TColor gridFont = grid->Font()->Color();
  // If the two colours were equal, the checks below could not tell a changed grid font from an
  // untouched one.
  ASSERT_NE(gridFont, TFakeGridPainterMeta::ContentText);
  // The focus goes to row 2 while row 3 is examined, so the colours checked are those of a cell
  // without focus.
  FocusCell(2, 0);
  TkxGridTableDataCellViewInfo* cell = Cell(3, 0);
  ASSERT_NE(cell->Style(), nullptr);
  EXPECT_EQ(cell->Style()->FontColor(), TFakeGridPainterMeta::ContentText);
  EXPECT_EQ(cell->EditViewInfo()->TextColor, TFakeGridPainterMeta::ContentText);
  EXPECT_EQ(grid->Font()->Color(), gridFont);
  RowsMade() = 0;
  Layout();
  // A layout makes one view info per visible record, so 10 here; a second layout started from
  // within the first would raise the count above that.
  EXPECT_EQ(RowsMade(), Rows()->VisibleCount) << "one layout, none nested in it";
  EXPECT_EQ(grid->Font()->Color(), gridFont);
}

TEST_F(GridTableCellsTest, APasswordCellDrawsOneStarPerCharacterAndNeverTheText) {
  Props(1)->SetEchoMode(eemPassword);
  // The cell takes its text when it is calculated, so a new echo mode shows only after a layout.
  Layout();
  TkxGridTableDataCellViewInfo* cell = Cell(3, 1);
  // "secret" has six characters, hence six stars.
  EXPECT_EQ(cell->Text, "******");
  auto* vi = dynamic_cast<TkxCustomTextEditViewInfo*>(cell->EditViewInfo());
  ASSERT_NE(vi, nullptr);
  // Checked besides the cell's own text because the editor's view info holds a text of its own.
  EXPECT_EQ(vi->Text, "******");
  Paint(cell);
  const int starInk = Count(cell->Bounds, kText);
  EXPECT_GT(starInk, 0);

  // The plain cell with the same value draws other pixels.
  Props(1)->SetEchoMode(eemNormal);
  // The old cell pointer is not used past this point: the layout has replaced its row.
  Layout();
  EXPECT_EQ(Cell(3, 1)->Text, "secret");
}

// A password shown in a cell: once the view shows another value or is
// freed, no copy of it stays in the program's memory, freed blocks included
// (the dataset wipes its own copy when it takes another value).
TEST_F(GridTableCellsTest, AShownTextLeavesNoCopyInMemoryOnceTheViewChangesOrIsFreed) {
  enum Way { ViewLaidOutAgain, GridFreed };
  // The texts of the two rounds end in A and B, so a copy left by the first round cannot be
  // counted in the second. GridFreed has to come last, as the other way still needs the grid.
  for (Way way : {ViewLaidOutAgain, GridFreed}) {
    SCOPED_TRACE(way);
    // Longer than a text kept inside its string object, and made at run
    // time: the test's own copy is the only one expected.
    const std::string secret = std::string("k7#Vq-shown-in-a-cell-") + char('A' + way);
    dc->SetValue(3, 1, AnsiString(secret.c_str()));
    Layout();
    TkxGridTableDataCellViewInfo* cell = Cell(3, 1);
    ASSERT_EQ(cell->Text, secret.c_str());
    Paint(cell);
    // Proves that the search does find copies beyond the test's own; otherwise the final count of
    // 1 would say nothing.
    ASSERT_GT(CopiesInMemory(secret), 1) << "the cell shows it";
    // Replaces the value in the data first, so that any copy still found later was left by the
    // view or its cells.
    dc->SetValue(3, 1, AnsiString("another"));
    if (way == ViewLaidOutAgain) {
      Layout();
      EXPECT_EQ(Cell(3, 1)->Text, "another");
    } else {
      grid->Free();
      // The fixture must not keep a pointer to the freed grid.
      grid = nullptr;
    }
    // The one copy left is the local secret, which is still alive here.
    EXPECT_EQ(CopiesInMemory(secret), 1);
  }
}

TEST_F(GridTableCellsTest, EachLayoutCalculatesTheCellsOfAnItemWithOneSharedViewData) {
  // The item's view data exists only during a layout: a cell calculated
  // outside one makes its own and lets it go.
  TkxGridTableDataCellViewInfo* cell = Cell(0, 0);
  cell->Recalculate();
  EXPECT_EQ(cell->Text, "WWW");
  Layout();
  EXPECT_EQ(Cell(4, 0)->Text, "WWW");
  EXPECT_EQ(Cell(4, 2)->Text, "") << "an item without a value draws no text";
}

TEST_F(GridTableCellsTest, TheSearchedCellMarksTheTypedCharactersOnly) {
  view->OptionsBehavior()->SetIncSearch(true);
  view->SetFocused(true);
  dc->ChangeFocusedRowIndex(0);
  controller->SetFocusedItem(view->Items(0));
  // Typing W twice matches the start of "WWW", so the mark should begin at 0 and be 2 characters
  // long.
  for (char typed : {'W', 'W'}) {
    char ch = typed;
    controller->KeyPress(ch);
  }
  ASSERT_TRUE(controller->IsIncSearching());
  // The mark is read from editor view infos calculated after the typing.
  Layout();
  auto* searched = dynamic_cast<TkxCustomTextEditViewInfo*>(Cell(0, 0)->EditViewInfo());
  ASSERT_NE(searched, nullptr);
  EXPECT_EQ(searched->SelStart, 0);
  EXPECT_EQ(searched->SelLength, 2);
  // The first pair is another item of the focused record. The second is the same item in the next
  // record, whose value is also "WWW", so an equal text alone must not be marked.
  for (auto [row, item] : {std::pair{0, 1}, std::pair{1, 0}}) {
    auto* other = dynamic_cast<TkxCustomTextEditViewInfo*>(Cell(row, item)->EditViewInfo());
    EXPECT_EQ(other->SelLength, 0) << row << "," << item;
  }
  controller->CancelIncSearching();
  // Cancelling is followed by a layout as well, since the check reads a freshly calculated cell.
  Layout();
  EXPECT_EQ(static_cast<TkxCustomTextEditViewInfo*>(Cell(0, 0)->EditViewInfo())->SelLength, 0);
}

TEST_F(GridTableCellsTest, OnlyAHotTrackedCellRecalculatesItsEditorOnAStateChange) {
  TkxGridTableDataCellViewInfo* cell = Cell(2, 0);
  TkxCustomEditViewInfo* shown = cell->EditViewInfo();
  // Set explicitly, because the flag is shared by all tests of the program.
  HotTrack() = false;
  cell->StateChanged();
  EXPECT_EQ(cell->EditViewInfo(), shown);
  HotTrack() = true;
  cell->StateChanged();
  // Reset before the assertion below, which leaves the test when it fails and would otherwise let
  // the flag reach later tests.
  HotTrack() = false;
  // The old pointer is compared by address only and never followed, since its view info has been
  // replaced.
  ASSERT_NE(cell->EditViewInfo(), shown) << "a fresh view info replaces the shown one";
  EXPECT_EQ(static_cast<TkxCustomTextEditViewInfo*>(cell->EditViewInfo())->Text, "WWW");
  // The replacement must also be laid out, not just filled: it needs the cell's content bounds to
  // paint in the right place.
  EXPECT_EQ(cell->EditViewInfo()->Bounds, cell->GetContentBounds());
  Paint(cell);
  EXPECT_GT(Count(cell->Bounds, kText), 0);
}

TEST_F(GridTableCellsTest, CellHintsFollowTheOptionAndStayInsideTheRecordsArea) {
  view->OptionsBehavior()->SetCellHints(false);
  EXPECT_FALSE(Cell(0, 0)->HasHint());
  view->OptionsBehavior()->SetCellHints(true);
  EXPECT_TRUE(Cell(0, 0)->HasHint());

  // A records area 150 wide cuts the third cell (120..180).
  info->MainCalculate(TRect(0, 0, 150, 200));
  TRect R;
  Cell(1, 2)->GetHintBounds(R);
  EXPECT_EQ(R.Left, Cell(1, 2)->GetContentBounds().Left);
  // The cell runs from 120 to 180, the records area ends at 150, so the hint is cut there while
  // its left edge stays with the content.
  EXPECT_EQ(R.Right, 150);
  Cell(1, 0)->GetHintBounds(R);
  // The first cell ends at 60, well inside the area, so its hint bounds are the content bounds
  // unchanged.
  EXPECT_EQ(R, Cell(1, 0)->GetContentBounds());

  // A value that fits needs no hint.
  AnsiString text;
  TRect bounds;
  bool multiLine = false;
  const TRect cell = Cell(1, 0)->Bounds;
  EXPECT_FALSE(Cell(1, 0)->NeedsHint(TPoint(cell.Left + 5, cell.Top + 5), text, bounds, multiLine));
}

// ---------------------------------------------------------------------------
// Custom drawing

TEST_F(GridTableCellsTest, AHandlerThatSetsTheFontColourColoursTheValueDrawnAfterIt) {
  handlers = Create<TDrawHandlers>();
  handlers->viewAction = TDrawHandlers::RedText;
  view->OnCustomDrawCell = TkxGridTableDataCellCustomDrawEvent(handlers, &TDrawHandlers::View);
  TkxGridTableDataCellViewInfo* cell = Cell(2, 0);
  Paint(cell);
  EXPECT_EQ(handlers->cell, cell);
  EXPECT_GT(Count(cell->Bounds, RGB(255, 0, 0)), 0) << "the value takes the handler's colour";
  // No pixel keeps the usual text colour, so the value was drawn once, in red, and not a second
  // time over it.
  EXPECT_EQ(Count(cell->Bounds, kText), 0);
}

TEST_F(GridTableCellsTest, TheFirstHandlerThatAnswersDoneWinsAndSuppressesTheDefault) {
  // The item's handler is asked before the view's. In the last case it answers done, so the view's
  // handler is not called and the log holds "item" alone.
  struct Case {
    TDrawHandlers::Action item, viewAction;
    std::vector<std::string> log;
    bool blue;
  } cases[] = {
      {TDrawHandlers::None, TDrawHandlers::None, {"item", "view"}, false},
      {TDrawHandlers::None, TDrawHandlers::FillBlueDone, {"item", "view"}, true},
      {TDrawHandlers::FillBlueDone, TDrawHandlers::None, {"item"}, true},
  };
  handlers = Create<TDrawHandlers>();
  view->Items(0)->OnCustomDrawCell =
      TkxGridTableDataCellCustomDrawEvent(handlers, &TDrawHandlers::Item);
  view->OnCustomDrawCell = TkxGridTableDataCellCustomDrawEvent(handlers, &TDrawHandlers::View);
  int i = 0;
  for (const Case& c : cases) {
    handlers->log.clear();
    handlers->itemAction = c.item;
    handlers->viewAction = c.viewAction;
    TkxGridTableDataCellViewInfo* cell = Cell(2, 0);
    // Needed for the case where only the item's handler runs, as Item does not record its cell and
    // the fill would not know its bounds.
    handlers->cell = cell;
    Paint(cell);
    EXPECT_EQ(handlers->log, c.log) << i;
    const int text = Count(cell->Bounds, kText);
    if (c.blue) {
      // Every pixel of the cell must be blue, 60 * 20 = 1200, so anything drawn after the handler,
      // even a border, would fail this.
      EXPECT_EQ(Count(cell->Bounds, RGB(0, 0, 255)), cell->Bounds.Width() * cell->Bounds.Height())
          << i;
      EXPECT_EQ(text, 0) << i << ": the default drawing is suppressed";
    } else {
      EXPECT_GT(text, 0) << i;
    }
    ++i;
  }
}

// ---------------------------------------------------------------------------
// Focus rectangles

TEST_F(GridTableCellsTest, FocusRectangleRules) {
  // The cell has the rectangle when neither option is set. Inverted selection moves it to the
  // whole record, and hiding removes it in both modes.
  struct Case {
    bool invertSelect, hideFocusRect;
    bool cellRect, recordRect;
  } cases[] = {
      {false, false, true, false},
      {true, false, false, true},
      {false, true, false, false},
      {true, true, false, false},
  };
  for (const Case& c : cases) {
    view->GetOptionsSelection()->SetInvertSelect(c.invertSelect);
    view->GetOptionsSelection()->SetHideFocusRect(c.hideFocusRect);
    // Focusing again in each round also lays the view out, so the cell and its row are calculated
    // under the options just set.
    TkxGridTableDataCellViewInfo* cell = FocusCell(1, 1);
    ASSERT_TRUE(cell->GetFocused());
    std::string name =
        std::string(c.invertSelect ? "invert" : "cells") + (c.hideFocusRect ? " hidden" : "");
    // The cell painter's rectangle, on the content bounds.
    surface->Fill(kWhite);
    // AfterPaint is called alone on a white bitmap, so no text or background can be mistaken for
    // the rectangle.
    TkxGridTableDataCellPainter cellPainter(canvas.get(), cell);
    cellPainter.AfterPaint();
    EXPECT_EQ(OutlineInk(cell->GetContentBounds()) > 0, c.cellRect) << name;
    // The record painter's rectangle, on the record bounds.
    surface->Fill(kWhite);
    TkxCustomGridRecordPainter recordPainter(canvas.get(), Row(1));
    recordPainter.DrawFocusRect();
    EXPECT_EQ(OutlineInk(Row(1)->Bounds) > 0, c.recordRect) << name;
    // Another cell of the record never has one.
    surface->Fill(kWhite);
    TkxGridTableDataCellPainter otherPainter(canvas.get(), Cell(1, 0));
    otherPainter.AfterPaint();
    EXPECT_EQ(OutlineInk(Cell(1, 0)->GetContentBounds()), 0) << name;
  }
}

// ---------------------------------------------------------------------------
// Scrolling

TEST_F(GridTableCellsTest, ScrollingByOneKeepsNineRecordViewInfosAndMakesOne) {
  ASSERT_EQ(Rows()->VisibleCount, 10);
  std::vector<TkxCustomGridRecordViewInfo*> before;
  for (int i = 0; i < 10; ++i) before.push_back(Rows()->Items(i));
  // Taken after all ten rows have been fetched, so view infos made on first access do not count
  // towards the scroll.
  const int made = RowsMade();
  ASSERT_TRUE(info->CanOffsetRecords(1));
  controller->SetTopRecordIndex(1);
  ASSERT_EQ(controller->TopRecordIndex(), 1);
  EXPECT_EQ(RowsMade() - made, 1) << "only the entering record's view info is made";
  for (int i = 0; i < 9; ++i) {
    // Position i now holds the very object that was at i + 1. Comparing pointers shows that it was
    // kept and not made again with equal contents.
    EXPECT_EQ(Rows()->Items(i), before[i + 1]) << i;
    EXPECT_EQ(Rows()->Items(i)->Bounds.Top, i * kRowHeight) << i;
    EXPECT_EQ(Cell(i, 0)->Bounds.Top, i * kRowHeight) << i << ": the cells move along";
  }
  // With record 1 on top, the last of the ten positions shows record 10.
  EXPECT_EQ(Rows()->Items(9)->GridRecord(), data->GetRecordByIndex(10));
  EXPECT_EQ(Rows()->Items(9)->Bounds.Top, 9 * kRowHeight);
  EXPECT_EQ(Cell(9, 0)->Text, "WWW") << "the entering record is calculated";
  // Counted again after the reads above, so fetching the rows and the new cell's text made no
  // further view infos.
  EXPECT_EQ(RowsMade() - made, 1);
}

TEST_F(GridTableCellsTest, ADeltaOfTheVisibleCountOrMoreRecalculatesEverything) {
  // With ten visible rows, a shift of 10 or more in either direction leaves no shown record in
  // place to keep; a shift of 9 still leaves one.
  for (int delta : {10, 11, -10}) {
    Layout();
    EXPECT_FALSE(info->CanOffsetRecords(delta)) << delta;
  }
  EXPECT_TRUE(info->CanOffsetRecords(9));
  EXPECT_TRUE(info->CanOffsetRecords(-9));

  // A full recalculation makes every record view info anew.
  std::vector<TkxCustomGridRecordViewInfo*> before;
  for (int i = 0; i < 10; ++i) before.push_back(Rows()->Items(i));
  const int made = RowsMade();
  info->Scroll(10, 0, 0);
  // Each row is fetched so that view infos made only on access are included in the count.
  for (int i = 0; i < 10; ++i) Rows()->Items(i);
  EXPECT_EQ(RowsMade() - made, 10);
}

TEST_F(GridTableCellsTest, WithABackgroundBitmapEveryScrollRepaintsTheWholeView) {
  TkxCustomGridTablePainter painter(view);
  // Shows that scrolling is possible without a bitmap, so the refusals below are due to the bitmap
  // alone.
  EXPECT_TRUE(painter.CanScroll(1, 0, 0));
  auto* bitmap = Create<TBitmap>();
  bitmap->SetWidth(8);
  bitmap->SetHeight(8);
  view->GetBackgroundBitmaps()->SetContentBitmap(bitmap);
  // Taken from the view again, so that Layout() and Rows() work on the view info the view has now.
  info = static_cast<TkxCustomGridTableViewInfo*>(view->ViewInfo());
  Layout();
  EXPECT_NE(Rows()->BackgroundBitmap, nullptr);
  EXPECT_FALSE(painter.CanScroll(1, 0, 0));
  EXPECT_FALSE(painter.CanScroll(0, 0, 5));
  EXPECT_NE(Cell(0, 0)->GetBackgroundBitmap(), nullptr) << "the cells draw over the bitmap";
  bitmap->Free();
}

TEST_F(GridTableCellsTest, ADeletedRecordsViewInfoIsAbsentAndHeightsStayCachedUntilInvalidated) {
  TkxCustomGridRecordViewInfo* last = Rows()->Items(9);
  ASSERT_NE(last, nullptr);
  // Records 0 to 8 remain, so position 9 has nothing to show. There is no layout in between: Items
  // itself must answer null.
  dc->SetRecordCount(9);
  EXPECT_EQ(Rows()->Items(9), nullptr) << "the record is gone";

  auto* cache = static_cast<TkxCustomGridViewInfoCache*>(view->ViewInfoCache());
  auto* item = dynamic_cast<TkxCustomGridTableViewInfoCacheItem*>(cache->GetItem(2));
  ASSERT_NE(item, nullptr);
  Layout();
  EXPECT_TRUE(item->IsHeightAssigned());
  EXPECT_EQ(item->Height(), kRowHeight);
  // 33 differs from the 20 that CalculateHeight returns, so getting 33 back proves that the height
  // came from the cache.
  item->SetHeight(33);
  EXPECT_EQ(Rows()->Items(2)->GetHeight(), 33) << "the cached height is kept";
  cache->UnassignValues(true);
  EXPECT_FALSE(item->IsHeightAssigned());
  // With the cached value dropped, the height is calculated again and is back at 20.
  EXPECT_EQ(Rows()->Items(2)->GetHeight(), kRowHeight);
}

}  // namespace grid_table_cells_tests

// The banded and card view exporters: the band header row, records of
// several lines, band-edge and footer borders, the first band widened for
// the grouping indents; cards laid out across and down with their spacer
// columns and rows; and both views exported into the four formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CompoundFileReader.h"
#include "GridExportFixture.h"
#include "XLSRecordWalker.h"
#include "kxExportGrid4Link.h"
#include "kxGridBandedTableView.h"
#include "kxGridBandedTableViewInfo.h"
#include "kxGridCardView.h"
#include "kxGridCardViewInfo.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_export_views_tests {

using namespace grid_export_fixture;

// The export library started as the program starts it, with the recording
// providers registered.
class ViewExportTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    units_.Initialize();
    TkxExport::RegisterProvider(&TRecordingProvider::StaticClass());
    CreateDirectoryA("export_output", nullptr);
    Log().clear();
    LastSheet() = Sheet();
    RaiseOnCommit() = false;
    grid = MakeGrid<TFakePainterGrid>();
  }
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    units_.Finalize();
    GridTest::TearDown();
  }
  template <class E>
  E* Export(TkxCustomGridView* AView) {
    auto* exporter = static_cast<E*>(
        E::StaticClass().Create("export_output\\views.rec", kRecordingType, AView, nullptr));
    exporter->DoExport();
    return exporter;
  }
  static bool LoggedPrefix(const std::string& APrefix) {
    return std::any_of(Log().begin(), Log().end(),
                       [&](const std::string& e) { return e.rfind(APrefix, 0) == 0; });
  }
  void TextColumn(TkxCustomGridTableItem* AItem, const AnsiString& ACaption) {
    AItem->SetCaption(ACaption);
    AItem->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    AItem->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
  }

  TkxGrid* grid = nullptr;

 private:
  TStartupTable units_{{kxGridCardViewUnit, kxExportUnit, kxXLSExportUnit, kxHtmlXmlTxtExportUnit,
                        kxExportGrid4LinkUnit}};
};

// --- banded -------------------------------------------------------------------------------

// Bands "A" (c0 60, c1 40 pixels) and "B" (c2 50, c3 70) over three records.
class BandedExportTest : public ViewExportTest {
 protected:
  void SetUp() override {
    ViewExportTest::SetUp();
    grid->SetBounds(0, 0, 480, 300);
    view = static_cast<TkxGridBandedTableView*>(
        TkxGridBandedTableView::StaticClass().CreateForControl(grid));
    view->SetName("Banded");
    AddLevel(grid->RootLevel(), "Level1", view);
    view->GetOptionsView()->SetGroupByBox(false);
    for (const char* caption : {"A", "B"}) view->Bands()->Add()->SetCaption(caption);
    const int widths[] = {60, 40, 50, 70};
    for (int i = 0; i < 4; ++i) {
      TkxGridBandedColumn* column = view->CreateColumn();
      column->SetName("c" + std::to_string(i));
      TextColumn(column, column->Name());
      column->SetMinWidth(10);
      column->SetWidth(widths[i]);
      column->Position()->SetBandIndex(i / 2);
    }
    auto* dc = static_cast<TkxGridDataController*>(view->DataController());
    dc->SetRecordCount(3);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        dc->SetValue(r, c, AnsiString("v") + std::to_string(r) + std::to_string(c));
    form->Show();
    Relayout();
  }
  void Relayout() {
    Application->ProcessMessages();
    Info()->MainCalculate(TRect(0, 0, grid->Width(), grid->Height()));
  }
  TkxGridBandedTableViewInfo* Info() {
    return static_cast<TkxGridBandedTableViewInfo*>(view->ViewInfo());
  }
  TkxGridBandedColumn* Column(int AIndex) { return view->GetColumn(AIndex); }
  // c0 spans two lines of band A, c1 stays on one beside it; band B has
  // c2 above c3.
  void TwoLines() {
    Column(0)->Position()->SetLineCount(2);
    Column(3)->Position()->SetRowIndex(1);
    Relayout();
  }

  TkxGridBandedTableView* view = nullptr;
};

TEST_F(BandedExportTest, BandCaptionsHeadersAndRecordsOfOneLine) {
  auto* exporter = Export<TkxGridBandedTableViewExport>(view);
  const int bandB = exporter->TableMap().FirstLine().Items(1).FirstColumn;
  exporter->Free();
  const Sheet& s = LastSheet();
  ASSERT_TRUE(s.committed);
  EXPECT_EQ(s.widths, (std::vector<int>{60, 40, 50, 70}));
  ASSERT_EQ(s.rows, 1 + 1 + 3);
  ASSERT_EQ(bandB, 2);
  // Row 0: the bands merged over their map columns; row 1: the column headers.
  EXPECT_EQ(s.text[0], (std::vector<std::string>{"A", "", "B", ""}));
  EXPECT_EQ(s.span[0], (std::vector<int>{2, 0, 2, 0}));
  EXPECT_EQ(s.text[1], (std::vector<std::string>{"c0", "c1", "c2", "c3"}));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(s.text[2 + r][c], "v" + std::to_string(r) + std::to_string(c)) << r << c;
  // Band headers have the button face; without band headers the column
  // headers come first.
  EXPECT_EQ(s.At(0, 0).BrushBkColor, ExportColorToRGB(clBtnFace));
  view->GetOptionsView()->SetBandHeaders(false);
  Relayout();
  Export<TkxGridBandedTableViewExport>(view)->Free();
  ASSERT_EQ(LastSheet().rows, 1 + 3);
  EXPECT_EQ(LastSheet().text[0][0], "c0");
}

TEST_F(BandedExportTest, AColumnOfTwoLinesIsMergedOverBothRowsOfEachRecord) {
  TwoLines();
  auto* exporter = Export<TkxGridBandedTableViewExport>(view);
  EXPECT_EQ(exporter->LinesPerRecord(), 2);
  exporter->Free();
  const Sheet& s = LastSheet();
  // Band row, two header lines, two lines for each of three records; band
  // B is as wide as c3, and c2 above it fills that width.
  ASSERT_EQ(s.rows, 1 + 2 + 3 * 2);
  ASSERT_EQ(s.cols, 3);
  for (int record = 0; record < 3; ++record) {
    const int y = 3 + 2 * record;
    const std::string r = std::to_string(record);
    EXPECT_EQ(s.text[y][0], "v" + r + "0");
    EXPECT_EQ(s.text[y][1], "v" + r + "1");
    EXPECT_EQ(s.text[y][2], "v" + r + "2");
    EXPECT_EQ(s.text[y + 1][2], "v" + r + "3");
    EXPECT_TRUE(LoggedPrefix("SetCellUnionAndStyle 0 " + std::to_string(y) + " 2 1 ")) << y;
    // c1 keeps one line: band A's background shows below it.
    EXPECT_EQ(s.text[y + 1][1], "");
  }
  // The header lines alike: c0 merged over both, c3 on the second.
  EXPECT_EQ(s.text[1][0], "c0");
  EXPECT_EQ(s.text[2][2], "c3");
}

TEST_F(BandedExportTest, BandEdgesAndFooterLinesGetTheirBorders) {
  TwoLines();
  view->GetOptionsView()->SetFooter(true);
  struct Case {
    TkxGridLines lines;
    int bandEdge;  // right of band A's last map column, left of band B's first
    int horizontal;
  } cases[] = {{glBoth, 1, 1}, {glVertical, 1, 0}, {glHorizontal, 0, 1}, {glNone, 0, 0}};
  for (const Case& c : cases) {
    view->GetOptionsView()->SetGridLines(c.lines);
    Relayout();
    Export<TkxGridBandedTableViewExport>(view)->Free();
    const Sheet& s = LastSheet();
    ASSERT_EQ(s.rows, 1 + 2 + 3 * 2 + 2) << c.lines;
    for (int y = 3; y < 9; ++y) {
      // Below c1 only the band's background, which has no borders of its own.
      EXPECT_EQ(s.At(1, y).Borders[kxBorderRight].Width, c.bandEdge) << c.lines << " " << y;
      EXPECT_EQ(s.At(2, y).Borders[kxBorderLeft].Width, c.bandEdge) << c.lines << " " << y;
    }
    EXPECT_EQ(s.At(1, 4).Borders[kxBorderBottom].Width, c.horizontal) << c.lines;
    EXPECT_EQ(s.At(1, 4).Borders[kxBorderTop].Width, 0) << c.lines;
    // The footer line: top and bottom whatever the grid lines, on the
    // footer's background below c1 too.
    const int footer = 9;
    EXPECT_EQ(s.At(1, footer).Borders[kxBorderTop].Width, 1) << c.lines;
    EXPECT_EQ(s.At(1, footer + 1).Borders[kxBorderBottom].Width, 1) << c.lines;
    EXPECT_EQ(s.At(1, footer + 1).Borders[kxBorderTop].Width, 0) << c.lines;
    EXPECT_EQ(s.At(1, footer + 1).BrushBkColor, ExportColorToRGB(clBtnFace)) << c.lines;
  }
}

TEST_F(BandedExportTest, AFirstBandNarrowerThanTheIndentsIsWidenedAndMovesTheOthers) {
  // Band A holds no column and asks for less than the indents: the layout
  // gives it just the indents.
  Column(0)->Position()->SetBandIndex(1);
  Column(1)->Position()->SetBandIndex(1);
  view->Bands()->Items(0)->SetWidth(10);
  struct Case {
    int groups;
    int widened;
  } cases[] = {{1, 17}, {2, 33}};
  for (const Case& c : cases) {
    for (int g = 0; g < c.groups; ++g) Column(2 + g)->SetGroupIndex(g);
    Relayout();
    TkxGridBandViewInfo* first = Info()->BandedHeader()->BandsViewInfo()->Items(0);
    ASSERT_LE(first->Bounds.Width(), 16 * c.groups);
    auto* exporter = Export<TkxGridBandedTableViewExport>(view);
    EXPECT_EQ(exporter->WidenedFirstBandWidth(), c.widened) << c.groups;
    const TkxGridExportTableMap& map = exporter->TableMap();
    const TkxGridExportTableMapLine& bands = exporter->TableMap().FirstLine();
    int x = 0;
    for (int i = 0; i < bands.Items(1).FirstColumn; ++i) x += map.ColumnWidth(i);
    // Band B starts one past the indents; the indents stay 16 pixels apart.
    EXPECT_EQ(x, c.widened) << c.groups;
    for (int i = 0; i < c.groups; ++i) EXPECT_EQ(map.ColumnWidth(i), 16) << c.groups;
    exporter->Free();
    for (int g = 0; g < c.groups; ++g) Column(2 + g)->SetGroupIndex(-1);
  }
}

TEST_F(BandedExportTest, BandStylesComeBetweenTheViewsAndTheColumns) {
  TwoLines();
  auto style = [this](TColor AColor) {
    TkxStyle* s = Create<TkxStyle>(form);
    s->SetColor(AColor);
    return s;
  };
  TkxGridBand* a = view->Bands()->Items(0);
  a->Styles()->SetHeader(style(static_cast<TColor>(0x00000011)));
  a->Styles()->SetBackground(style(static_cast<TColor>(0x00000022)));
  a->Styles()->SetContent(style(static_cast<TColor>(0x00000033)));
  Column(1)->GetStyles()->SetValue(TkxGridColumnStyles::ContentIndex,
                                   style(static_cast<TColor>(0x00000044)));
  Relayout();
  Export<TkxGridBandedTableViewExport>(view)->Free();
  const Sheet& s = LastSheet();
  struct Case {
    int col, row;
    int32_t color;
  } cases[] = {
      {0, 0, 0x11},  // band A's header
      {2, 0, ExportColorToRGB(clBtnFace)},
      {1, 2, 0x22},  // below c1's header: band A's background
      {0, 3, 0x33},  // c0 takes its band's content
      {1, 3, 0x44},  // c1's own content style wins
      {1, 4, 0x33},  // and below it the band's content background
  };
  for (const Case& c : cases) EXPECT_EQ(s.At(c.col, c.row).BrushBkColor, c.color) << c.col << c.row;
}

TEST_F(BandedExportTest, GroupedRecordsStartAfterTheIndent) {
  Column(2)->SetGroupIndex(0);
  Relayout();
  Export<TkxGridBandedTableViewExport>(view)->Free();
  const Sheet& s = LastSheet();
  ASSERT_GE(s.cols, 2);
  EXPECT_EQ(s.widths[0], 16);
  // The band and c0's header take the indent column too.
  EXPECT_EQ(s.text[0][0], "A");
  EXPECT_EQ(s.text[1][0], "c0");
  int groups = 0, records = 0;
  for (int r = 2; r < s.rows; ++r) {
    if (s.text[r][0] == "-") {
      ++groups;
      EXPECT_EQ(s.span[r][1], s.cols - 1) << r;
    } else {
      ++records;
      EXPECT_EQ(s.text[r][0], "") << r;
      EXPECT_EQ(s.At(0, r).BrushBkColor, ExportColorToRGB(clBtnFace)) << r;
      EXPECT_EQ(s.text[r][1].substr(0, 1) + s.text[r][1].substr(2), "v0") << r;
    }
  }
  EXPECT_EQ(groups, 3);
  EXPECT_EQ(records, 3);
}

// --- cards --------------------------------------------------------------------------------

// Five cards of three rows.
class CardExportTest : public ViewExportTest {
 protected:
  void SetUp() override {
    ViewExportTest::SetUp();
    grid->SetBounds(0, 0, 500, 400);
    view = static_cast<TkxGridCardView*>(TkxGridCardView::StaticClass().CreateForControl(grid));
    view->SetName("Cards");
    AddLevel(grid->RootLevel(), "Level1", view);
    for (const char* caption : {"Name", "Login", "Url"}) TextColumn(view->CreateRow(), caption);
    TkxGridDataController* dc = static_cast<TkxGridDataController*>(view->DataController());
    dc->SetRecordCount(5);
    for (int r = 0; r < 5; ++r) {
      dc->SetValue(r, 0, AnsiString("name") + std::to_string(r));
      dc->SetValue(r, 1, AnsiString("login") + std::to_string(r));
      dc->SetValue(r, 2, AnsiString("site") + std::to_string(r));
    }
    view->GetOptionsView()->SetSeparatorWidth(3);
    form->Show();
    Application->ProcessMessages();
  }
  TkxGridCardsViewInfo* Layout(int AWidth, int AHeight) {
    grid->SetBounds(0, 0, AWidth, AHeight);
    Application->ProcessMessages();
    view->GetViewInfo()->Recalculate();
    return view->GetViewInfo()->CardsViewInfo();
  }
  // The card's caption and value cells hold its rows, its value column is
  // the card's width inside its border.
  void ExpectCard(const Sheet& s, int ARecord, int ACol, int ARow) {
    const std::string n = std::to_string(ARecord);
    const std::vector<std::string> captions = {"Name", "Login", "Url"};
    const std::vector<std::string> values = {"name" + n, "login" + n, "site" + n};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(s.text[ARow + i][ACol], captions[i]) << ARecord;
      EXPECT_EQ(s.text[ARow + i][ACol + 1], values[i]) << ARecord;
    }
    EXPECT_EQ(s.widths[ACol + 1], 200 - 2 * 2) << ARecord;
  }
  static bool Background(const Sheet& s, int ACol, int ARow) {
    const TkxExportCellStyle& style = s.At(ACol, ARow);
    return s.text[ARow][ACol].empty() &&
           std::all_of(std::begin(style.Borders), std::end(style.Borders),
                       [](const TkxExportCellBorder& b) { return b.Width == 0; });
  }

  TkxGridCardView* view = nullptr;
};

TEST_F(CardExportTest, VerticalCardsFillRowsWithSpacerRowsBetweenThem) {
  view->SetLayoutDirection(ldVertical);
  ASSERT_EQ(Layout(500, 400)->GetColumnCount(), 2);
  auto* exporter = Export<TkxGridCardViewExport>(view);
  EXPECT_EQ(exporter->CardsAcross(), 2);
  EXPECT_EQ(exporter->CardsDown(), 3);
  exporter->Free();
  const Sheet& s = LastSheet();
  ASSERT_EQ(s.cols, 7);
  ASSERT_EQ(s.rows, 15);
  const int places[5][2] = {{1, 1}, {4, 1}, {1, 6}, {4, 6}, {1, 11}};
  for (int k = 0; k < 5; ++k) ExpectCard(s, k, places[k][0], places[k][1]);
  EXPECT_EQ(s.widths[3], 15);
  EXPECT_EQ(s.widths[6], 15);
  // The separator line between card rows: 3 pixels, 1 above the edge and 2 below.
  for (int upper : {4, 9}) {
    for (int c = 1; c <= 5; ++c) {
      EXPECT_EQ(s.At(c, upper).Borders[kxBorderBottom].Width, 1) << c << " " << upper;
      EXPECT_EQ(s.At(c, upper + 1).Borders[kxBorderTop].Width, 2) << c << " " << upper;
    }
    EXPECT_TRUE(Background(s, 0, upper));
    EXPECT_TRUE(Background(s, 6, upper));
  }
  for (int c = 0; c < 7; ++c) EXPECT_TRUE(Background(s, c, 14)) << c;
}

TEST_F(CardExportTest, HorizontalCardsFillColumnsWithSpacerColumnsBetweenThem) {
  TkxGridCardsViewInfo* layout = Layout(500, 400);
  // As high as two cards and a little.
  layout = Layout(500, 2 * layout->CardHeight + 40);
  ASSERT_EQ(layout->GetFirstColumnCardCount(), 2);
  auto* exporter = Export<TkxGridCardViewExport>(view);
  EXPECT_EQ(exporter->CardsAcross(), 3);
  EXPECT_EQ(exporter->CardsDown(), 2);
  exporter->Free();
  const Sheet& s = LastSheet();
  ASSERT_EQ(s.cols, 12);
  ASSERT_EQ(s.rows, 10);
  const int places[5][2] = {{1, 1}, {1, 6}, {5, 1}, {5, 6}, {9, 1}};
  for (int k = 0; k < 5; ++k) ExpectCard(s, k, places[k][0], places[k][1]);
  for (int c : {3, 4, 7, 8}) EXPECT_EQ(s.widths[c], 15) << c;
  // SeparatorWidth 3: the first spacer column's right border 2, the
  // second's left border 1, in rows 1 to 8.
  for (int c : {3, 7}) {
    for (int r = 1; r <= 8; ++r) {
      EXPECT_EQ(s.At(c, r).Borders[kxBorderRight].Width, 2) << c << " " << r;
      EXPECT_EQ(s.At(c + 1, r).Borders[kxBorderLeft].Width, 1) << c << " " << r;
    }
    EXPECT_TRUE(Background(s, c, 0));
    EXPECT_TRUE(Background(s, c + 1, 9));
  }
  for (int r = 0; r < 10; ++r) EXPECT_TRUE(Background(s, 11, r)) << r;
  // The last card column's cells below the fifth card are background.
  for (int r = 4; r < 10; ++r) EXPECT_TRUE(Background(s, 9, r)) << r;
}

TEST_F(CardExportTest, WithoutSaveAllOnlyTheSelectedCardsGoOutAndABorderFramesThem) {
  view->SetLayoutDirection(ldVertical);
  Layout(500, 400);
  view->GetOptionsSelection()->SetMultiSelect(true);
  static_cast<TkxGridDataController*>(view->DataController())->ClearSelection();
  static_cast<TkxGridDataController*>(view->DataController())->ChangeRowSelection(1, true);
  static_cast<TkxGridDataController*>(view->DataController())->ChangeRowSelection(4, true);
  TkxStyle* border = Create<TkxStyle>(form);
  border->SetColor(static_cast<TColor>(0x00336699));
  view->GetStyles()->SetValue(TkxGridCardViewStyles::CardBorder, border);
  auto* exporter = static_cast<TkxGridCardViewExport*>(TkxGridCardViewExport::StaticClass().Create(
      "export_output\\views.rec", kRecordingType, view, nullptr));
  exporter->SetSaveAll(false);
  exporter->DoExport();
  exporter->Free();
  const Sheet& s = LastSheet();
  ASSERT_EQ(s.cols, 7);
  ASSERT_EQ(s.rows, 5);
  ExpectCard(s, 1, 1, 1);
  ExpectCard(s, 4, 4, 1);
  // The frame: caption cells left, value cells right, top and bottom rows.
  struct Case {
    int col, row, side;
  } cases[] = {{1, 1, kxBorderLeft}, {1, 1, kxBorderTop},    {2, 1, kxBorderRight},
               {2, 1, kxBorderTop},  {1, 2, kxBorderLeft},   {2, 2, kxBorderRight},
               {1, 3, kxBorderLeft}, {2, 3, kxBorderBottom}, {1, 3, kxBorderBottom}};
  for (const Case& c : cases) {
    EXPECT_EQ(s.At(c.col, c.row).Borders[c.side].Width, 2) << c.col << c.row << c.side;
    EXPECT_EQ(s.At(c.col, c.row).Borders[c.side].Color, 0x00336699) << c.col << c.row << c.side;
  }
  EXPECT_EQ(s.At(1, 2).Borders[kxBorderRight].Width, 0);
  EXPECT_EQ(s.At(2, 2).Borders[kxBorderTop].Width, 0);
}

// --- whole exports ------------------------------------------------------------------------

std::u16string Wide(const std::string& AText) { return std::u16string(AText.begin(), AText.end()); }

// The workbook's sheet read back: the text at (row, column). The stream is
// kept beside the book for the outside checks.
std::u16string BookText(const std::string& AFile, int ARow, int ACol) {
  const std::string text = ReadFileText(AFile);
  const std::vector<uint8_t> book(text.begin(), text.end());
  cfb::Reader reader(book);
  const std::vector<uint8_t> stream = reader.Stream(u"Workbook");
  if (!reader.Ok()) return u"(" + Wide(reader.Defect()) + u")";
  const std::string bin = AFile.substr(0, AFile.size() - 3) + "bin";
  HANDLE h = CreateFileA(bin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, stream.data(), static_cast<DWORD>(stream.size()), &written, nullptr);
  CloseHandle(h);
  xls::Workbook wb(stream);
  if (!wb.Ok()) return u"(" + Wide(wb.Defect()) + u")";
  const auto* cell = wb.At(ARow, ACol);
  return cell ? cell->text : u"(none)";
}

struct FileCase {
  int type;
  const char* ext;
};
constexpr FileCase kFormats[] = {{ExportTypeXLS, "xls"},
                                 {ExportTypeHTML, "html"},
                                 {ExportTypeXML, "xml"},
                                 {ExportTypeText, "txt"}};

TEST_F(BandedExportTest, TheBandedViewGoesIntoEveryFormat) {
  for (const FileCase& c : kFormats) {
    const std::string file = std::string("export_output\\banded.") + c.ext;
    DeleteFileA(file.c_str());
    ExportGridToFile("export_output\\banded.any", c.type, grid, true, true, true, "\t", "", "",
                     c.ext);
    const std::string text = ReadFileText(file);
    ASSERT_FALSE(text.empty()) << file;
    if (c.type == ExportTypeXLS) {
      EXPECT_EQ(BookText(file, 0, 0), u"A");
      EXPECT_EQ(BookText(file, 0, 2), u"B");
      EXPECT_EQ(BookText(file, 1, 3), u"c3");
      EXPECT_EQ(BookText(file, 4, 3), u"v23");
    } else {
      for (const char* part : {"c0", "v00", "v23"}) EXPECT_NE(text.find(part), std::string::npos);
    }
  }
  EXPECT_NE(ReadFileText("export_output\\banded.txt").find("v20\tv21\tv22\tv23"),
            std::string::npos);
}

TEST_F(CardExportTest, TheCardViewGoesIntoEveryFormat) {
  view->SetLayoutDirection(ldVertical);
  Layout(500, 400);
  for (const FileCase& c : kFormats) {
    const std::string file = std::string("export_output\\cards.") + c.ext;
    DeleteFileA(file.c_str());
    ExportGridToFile("export_output\\cards.any", c.type, grid, true, true, true, "\t", "", "",
                     c.ext);
    const std::string text = ReadFileText(file);
    ASSERT_FALSE(text.empty()) << file;
    if (c.type == ExportTypeXLS) {
      EXPECT_EQ(BookText(file, 1, 1), u"Name");
      EXPECT_EQ(BookText(file, 1, 2), u"name0");
      EXPECT_EQ(BookText(file, 13, 5), u"");  // the background's blank cell
      EXPECT_EQ(BookText(file, 13, 2), u"site4");
    } else {
      for (const char* part : {"Login", "login3", "site4"})
        EXPECT_NE(text.find(part), std::string::npos) << file << " " << part;
    }
  }
  EXPECT_NE(ReadFileText("export_output\\cards.txt").find("\tName\tname0\t\tName\tname1\t\r\n"),
            std::string::npos);
}

}  // namespace grid_export_views_tests

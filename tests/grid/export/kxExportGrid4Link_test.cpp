// The grid export link: the table map, the table view exporter's columns,
// rows, styles and borders on a dataset-bound accounts view, the entry
// points' errors and grid mode, and whole exports into the four formats.
#include "kxExportGrid4Link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "CompoundFileReader.h"
#include "GridExportFixture.h"
#include "XLSRecordWalker.h"
#include "kxGridConsts.h"
#include "kxGridTableView.h"

namespace grid_export_link_tests {

using namespace grid_export_fixture;

// --- the table map ------------------------------------------------------------------------

TEST(GridExportTableMapTest, BoundariesSplitAppendOrLeaveTheColumns) {
  // Boundaries are x positions added in the order listed, and widths are the columns that result
  // from left to right. 64, 164, 244 give 64, 164-64=100 and 244-164=80. In the third case each
  // later boundary halves or cuts what is left: 64 becomes 16+48, then 16+16+32, then four columns
  // of 16.
  struct Case {
    std::vector<int> boundaries;
    std::vector<int> widths;
  } cases[] = {
      {{64, 164, 244}, {64, 100, 80}},
      // Inside the first column: split; on an edge or at 0: nothing.
      {{64, 164, 244, 16, 64, 0, -5}, {16, 48, 100, 80}},
      // Beyond the last: a column of the missing width.
      {{64, 16, 32, 48}, {16, 16, 16, 16}},
      {{10, 16}, {10, 6}},
  };
  for (const Case& c : cases) {
    TkxGridExportTableMap map;
    for (int x : c.boundaries) map.AddBoundary(x);
    std::vector<int> widths;
    for (int i = 0; i < map.ColumnCount(); ++i) widths.push_back(map.ColumnWidth(i));
    // The number of boundaries serves as the label of a failure, since it differs in each case: 3,
    // 7, 4 and 2.
    EXPECT_EQ(widths, c.widths) << c.boundaries.size();
  }
}

TEST(GridExportTableMapTest, ItemsCoverTheColumnsOfTheirPixels) {
  TkxGridExportTableMap map;
  for (int x : {80, 180, 260, 16}) map.AddBoundary(x);  // 16 | 64 | 100 | 80
  // An item takes the columns its pixels cover. Position 0 with width 80 ends at 80, so it spans
  // the 16 and the 64 wide column; position 180 starts the fourth column. An item at -4 with width
  // 4 ends at 0, before the first column, and gets a span of 0.
  struct Case {
    int position, width, first, span;
  } cases[] = {{0, 80, 0, 2}, {80, 100, 2, 1}, {180, 80, 3, 1}, {0, 16, 0, 1}, {-4, 4, 0, 0}};
  for (const Case& c : cases) {
    map.AddItem(map.Lines(2), c.position, c.width, "x", 7, 1);
    const TkxGridExportTableMapItem& item = map.Lines(2).Items(map.Lines(2).Count() - 1);
    EXPECT_EQ(item.FirstColumn, c.first) << c.position;
    EXPECT_EQ(item.ColumnSpan, c.span) << c.position;
  }
  // The count is read before Lines(0) is asked for, as that call could itself make a line.
  EXPECT_EQ(map.LineCount(), 3);  // lines made on demand, those before too
  EXPECT_EQ(map.Lines(0).Count(), 0);
}

// --- the table view exporter --------------------------------------------------------------

using ExportLinkTest = GridExportTest;

// Each kind of grid lines is exported in turn and the recorded sheet is compared with the dataset.
// Row 0 holds the headers, so record n of the query stands in row n.
TEST_F(ExportLinkTest, ThreeColumnsAndTwoRecordsGiveTheirColumnsAndStyles) {
  // Borders are indexed 0 left, 1 top, 2 right, 3 bottom. The expected widths are those inside the
  // table, which follow the grid lines option; the outer edges checked below do not all follow it.
  struct Case {
    TkxGridLines lines;
    int verticalBorder;  // of the cells in the last column
    int horizontal;      // top and bottom of a data cell above the last row
  } cases[] = {{glBoth, 1, 1}, {glVertical, 1, 0}, {glHorizontal, 0, 1}, {glNone, 0, 0}};
  SelectAccounts("where PasswordID <= 2");
  Show({{"Description", 64}, {"ID", 100}, {"Password", 80}});
  for (const Case& c : cases) {
    view->GetOptionsView()->SetGridLines(c.lines);
    Paint();
    TLineLoggingExport* exporter = MakeExporter();
    exporter->DoExport();
    exporter->Free();
    // The sheet is read after the exporter has been freed, so it has to be the recorded one and
    // not anything the exporter owns.
    const Sheet& s = LastSheet();
    ASSERT_TRUE(s.committed);
    ASSERT_EQ(s.widths, (std::vector<int>{64, 100, 80})) << c.lines;
    ASSERT_EQ(s.rows, 3);
    // Each pass leaves the cursor behind the second record, so it is set back before the next
    // comparison.
    query->First();
    for (int r = 1; r <= 2; ++r, query->Next()) {
      EXPECT_EQ(s.text[r][0], query->FieldByName("Description")->AsString());
      EXPECT_EQ(s.text[r][2], query->FieldByName("Password")->AsString());
    }
    EXPECT_EQ(s.text[0], (std::vector<std::string>{"Description", "ID", "Password"}));
    // Header cells have the button face; records alternate even, odd; the
    // right border of the last column and the bottom border of the last row.
    EXPECT_EQ(s.At(0, 0).BrushBkColor, ExportColorToRGB(clBtnFace));
    // The header keeps its right border whatever the option says. With glNone the cells of the
    // last column read 1, 0, 0 from top to bottom.
    for (int r = 0; r < 3; ++r)
      EXPECT_EQ(s.At(2, r).Borders[2].Width, r == 0 ? 1 : c.verticalBorder) << c.lines << r;
    EXPECT_EQ(s.At(0, 1).Borders[0].Width, c.verticalBorder == 1 ? 1 : 0) << c.lines;
    // Row 1 is not the last row, so its bottom border is the line between the two records and goes
    // with the horizontal grid lines. Row 2 closes the table and has a bottom border even with
    // glNone.
    EXPECT_EQ(s.At(1, 1).Borders[3].Width, c.horizontal) << c.lines;
    for (int col = 0; col < 3; ++col) EXPECT_EQ(s.At(col, 2).Borders[3].Width, 1) << c.lines;
  }
  // Even and odd records take the view's even and odd content styles.
  TkxStyle* evenStyle = Create<TkxStyle>(form);
  evenStyle->SetColor(static_cast<TColor>(0x00112233));
  TkxStyle* oddStyle = Create<TkxStyle>(form);
  oddStyle->SetColor(static_cast<TColor>(0x00445566));
  view->GetStyles()->SetValue(TkxGridTableViewStyles::ContentEven, evenStyle);
  view->GetStyles()->SetValue(TkxGridTableViewStyles::ContentOdd, oddStyle);
  TLineLoggingExport* styled = MakeExporter();
  styled->DoExport();
  styled->Free();
  // Row 1 is the record of index 0 and so even, row 2 the record of index 1 and so odd. These are
  // plain RGB values and are compared as they are, whereas clBtnFace names a system colour and has
  // to be translated first.
  EXPECT_EQ(LastSheet().At(1, 1).BrushBkColor, 0x00112233);
  EXPECT_EQ(LastSheet().At(1, 2).BrushBkColor, 0x00445566);
}

// The view is grouped by its fourth column, and the same collapsed view is exported once without
// and once with expanding. The group rows must be the same in number both times; only their marks
// and the records below them differ.
TEST_F(ExportLinkTest, AGroupingColumnAddsASixteenPixelColumnForTheGroupRows) {
  Show({{"Description", 80}, {"ID", 100}, {"Password", 80}, {"GroupID", 60}});
  view->GetColumn(3)->SetGroupIndex(0);
  Paint();
  struct Case {
    bool expand;
    const char* mark;
  } cases[] = {{false, "+"}, {true, "-"}};
  for (const Case& c : cases) {
    // Collapsing everything first leaves only group rows in the view, so its record count is the
    // number of groups. It also means that the records in the expanded case come from the
    // exporter's own expanding.
    view->GetViewData()->Collapse(true);
    const int groupRows = view->GetViewData()->RecordCount();
    TLineLoggingExport* exporter = MakeExporter();
    exporter->SetExpand(c.expand);
    exporter->DoExport();
    exporter->Free();
    const Sheet& s = LastSheet();
    // The first header's 80 pixels are split at 16 into 16+64, which with the ID and Password
    // columns makes four.
    ASSERT_GE(s.cols, 4);
    EXPECT_EQ(s.widths[0], 16);
    // The first header is split: merged over columns 0 and 1.
    EXPECT_EQ(s.span[0][0], 2);
    EXPECT_EQ(s.text[0][0], "Description");
    int groups = 0, records = 0;
    for (int r = 1; r < s.rows; ++r) {
      // A group row is known by either mark in column 0, so that a wrong mark fails the comparison
      // below and the row is not counted as a record.
      if (s.text[r][0] == "+" || s.text[r][0] == "-") {
        ++groups;
        EXPECT_EQ(s.text[r][0], c.mark) << r;
        // rfind with position 0 matches only at the start of the text. The caption begins in
        // column 1, beside the mark, and is merged over the rest of the row.
        EXPECT_EQ(s.text[r][1].rfind("GroupID : ", 0), 0u) << s.text[r][1];
        EXPECT_EQ(s.span[r][1], s.cols - 1) << r;
      } else {
        ++records;
        // Column 0 is the group indent: button face, no top or bottom border.
        EXPECT_EQ(s.text[r][0], "") << r;
        EXPECT_EQ(s.At(0, r).BrushBkColor, ExportColorToRGB(clBtnFace)) << r;
        EXPECT_EQ(s.At(0, r).Borders[1].Width, 0) << r;
        EXPECT_FALSE(s.text[r][1].empty()) << r;
      }
    }
    EXPECT_EQ(groups, groupRows) << c.expand;
    // With a single group the counts above would prove little about how groups and records are
    // told apart.
    EXPECT_GT(groups, 1);
    // Expanded, all 30 accounts of the fixture appear; collapsed, none does.
    EXPECT_EQ(records, c.expand ? 30 : 0);
  }
}

// Two levels of grouping, with some groups collapsed, are exported as they stand. The test then
// goes through the written lines and checks each group footer's place against the rows that belong
// to its group.
TEST_F(ExportLinkTest, GroupFootersFollowTheirGroupsInnermostFirst) {
  Show({{"Description", 80}, {"ID", 80}, {"GroupID", 60}, {"URL", 60}});
  view->GetOptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  view->GetOptionsView()->SetFooter(true);
  view->GetColumn(2)->SetGroupIndex(0);
  view->GetColumn(3)->SetGroupIndex(1);
  Paint();
  TkxCustomGridTableViewData* data = view->GetViewData();
  data->Expand(true);
  // The second top group and one inner group of the first stay collapsed.
  int collapsedTop = -1, collapsedInner = -1;
  // With everything expanded, row 0 is the first top group and row 1 its first inner group. The
  // condition i > 1 passes over that one, so the second inner group is taken and an expanded one
  // stays before it.
  for (int i = 0, tops = 0; i < data->RecordCount(); ++i) {
    TkxCustomGridRecord* row = data->Records(i);
    if (row->Level() == 0 && ++tops == 2) collapsedTop = i;
    if (row->Level() == 1 && collapsedInner < 0 && i > 1) collapsedInner = i;
  }
  // The inner group has to lie under the first top group. If that had only one inner group, the
  // search would have run on into the second top group and given a higher index.
  ASSERT_GT(collapsedTop, collapsedInner);
  // The later one first: collapsing moves the rows after it.
  data->Records(collapsedTop)->Collapse(true);
  data->Records(collapsedInner)->Collapse(true);

  TLineLoggingExport* exporter = MakeExporter();
  // Without this the exporter would open the groups just collapsed, and the counts at the end
  // would not hold.
  exporter->SetExpand(false);
  exporter->DoExport();
  // Rows and lines are copied before Free, because the exporter's own lists go with it. The
  // records the rows point to are still used afterwards.
  std::vector<TkxCustomGridRecord*> rows = exporter->ExportedRows();
  std::vector<Line> lines = exporter->lines;
  exporter->Free();

  // The lines in the order written: a data line by its row, a footer by the
  // group row it closes.
  std::vector<std::pair<int, int>> order;  // (kind, exported row index)
  // Header lines are left out. The view's own footer stays in the list, but both loops below pass
  // over it, as it is neither a data line nor a group footer.
  for (const Line& l : lines)
    if (l.kind != kxGridExportLineHeader) order.push_back({l.kind, l.index});
  int footers = 0;
  for (size_t n = 0; n < order.size(); ++n) {
    if (order[n].first != kxGridExportLineGroupFooter) continue;
    ++footers;
    const int k = order[n].second;
    TkxCustomGridRecord* group = rows[k];
    EXPECT_TRUE(group->GetExpanded()) << k;
    // Every data line of the group comes before its footer, none after.
    for (size_t m = 0; m < order.size(); ++m) {
      if (order[m].first != kxGridExportLineData) continue;
      const int j = order[m].second;
      // Row j belongs to group k if it comes later and every row from k+1 to j is deeper than the
      // group. With levels 0, 1, 2, 2, 1, 2 the group at 1 holds rows 2 and 3; row 5 is deep
      // enough, but row 4 has already ended the group.
      bool inside = j > k;
      for (int g = k + 1; inside && g <= j; ++g) inside = rows[g]->Level() > group->Level();
      if (inside) {
        EXPECT_LT(m, n) << "row " << j << " of group " << k;
      }
    }
    // A footer right after another one closes an outer group.
    if (n > 0 && order[n - 1].first == kxGridExportLineGroupFooter) {
      // Outer groups have lower levels, so in a run of footers the level must fall from one to the
      // next.
      EXPECT_LT(group->Level(), rows[order[n - 1].second]->Level());
    }
  }
  int expanded = 0, collapsed = 0;
  for (TkxCustomGridRecord* row : rows)
    if (Is<TkxGridGroupRow>(row)) ++(row->GetExpanded() ? expanded : collapsed);
  // gfVisibleWhenExpanded gives one footer to each expanded group and none to a collapsed one.
  EXPECT_EQ(footers, expanded);
  // The two groups collapsed above must be exported as collapsed, or the test would not have
  // covered groups without a footer.
  EXPECT_GE(collapsed, 2);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().kind, kxGridExportLineFooter);
}

// The same footer is written once as texts and once in the native format. The text of the cells is
// the same both times; what differs is the call that writes a cell and the alignment of the cells
// without a summary.
TEST_F(ExportLinkTest, TheFooterWritesSummariesAsTextsOrValues) {
  SelectAccounts("where PasswordID <= 4");
  Show({{"Description", 80}, {"ID", 80}, {"GroupID", 60}});
  view->GetOptionsView()->SetFooter(true);
  TkxDataSummaryItem* count = view->GetDataController()->Summary()->FooterSummaryItems()->Add();
  count->SetItemLink(view->GetColumn(2));
  count->SetKind(skCount);
  Paint();
  // Without a value the native footer cell takes the empty footer's style
  // (centred, as the library default); the columns' footers are aligned as
  // their fields: texts left, the number right.
  struct Case {
    bool native;
    std::vector<int> align;
  } cases[] = {{false, {0, 0, 2}}, {true, {1, 1, 2}}};
  for (const Case& c : cases) {
    // The log runs on from one export to the next, so it is emptied to leave only the calls of
    // this case.
    Log().clear();
    TLineLoggingExport* exporter = MakeExporter();
    exporter->SetNativeFormat(c.native);
    exporter->DoExport();
    exporter->Free();
    const Sheet& s = LastSheet();
    // One header, four records and one footer; the four records are also the count expected in the
    // footer.
    ASSERT_EQ(s.rows, 1 + 4 + 1);
    const int footer = s.rows - 1;
    for (int col = 0; col < 3; ++col) {
      EXPECT_EQ(s.text[footer][col], col == 2 ? "4" : "") << c.native << col;
      EXPECT_EQ(s.At(col, footer).AlignText, c.align[col]) << c.native << col;
      EXPECT_EQ(s.At(col, footer).BrushBkColor, ExportColorToRGB(clBtnFace));
      // A log entry starts with the call, the column and the row, such as "SetCellDataString 2 5"
      // for the summary. With only six rows the prefix cannot match a longer row number such as
      // 50.
      const std::string prefix = std::string(c.native ? "SetCellValue " : "SetCellDataString ") +
                                 std::to_string(col) + " " + std::to_string(footer);
      EXPECT_TRUE(std::any_of(Log().begin(), Log().end(), [&](const std::string& e) {
        return e.rfind(prefix, 0) == 0;
      })) << prefix;
    }
  }
}

// Two selections are exported: a data row, which brings the group rows above it, and a top group,
// which brings everything below it. The expected rows are worked out from the levels in the fully
// expanded view.
TEST_F(ExportLinkTest, WithoutSaveAllTheSelectedRowsGoWithTheirGroupsAndChildren) {
  Show({{"Description", 80}, {"ID", 80}, {"GroupID", 60}, {"URL", 60}});
  view->GetColumn(2)->SetGroupIndex(0);
  view->GetColumn(3)->SetGroupIndex(1);
  view->GetOptionsSelection()->SetMultiSelect(true);
  Paint();
  TkxCustomGridTableViewData* data = view->GetViewData();
  data->Expand(true);
  // The first data row under the second inner group, and the second top group.
  int dataRow = -1, topGroup = -1;
  // Levels are 0 for top groups, 1 for inner groups and 2 for data rows. The second inner group is
  // used so that the first one, which was not selected, would show up as an extra row if it were
  // exported.
  for (int i = 0, inner = 0, tops = 0; i < data->RecordCount(); ++i) {
    const int level = data->Records(i)->Level();
    if (level == 1) ++inner;
    if (level == 0) ++tops;
    if (level == 2 && inner == 2 && dataRow < 0) dataRow = i;
    if (level == 0 && tops == 2) topGroup = i;
  }
  ASSERT_GT(dataRow, 0);
  // The data row must come before the second top group, so that the two selections lie in
  // different top groups.
  ASSERT_GT(topGroup, dataRow);
  // Children follow their group directly, so the run of deeper rows after it is the whole content
  // of the group. This holds here because everything is expanded.
  auto rowsOf = [&](int AFrom, int ALevel) {
    std::vector<int> rows = {AFrom};
    for (int i = AFrom + 1; i < data->RecordCount() && data->Records(i)->Level() > ALevel; ++i)
      rows.push_back(i);
    return rows;
  };
  // The selected data row: its inner group, that group's top group, itself.
  int inner = dataRow - 1;
  while (data->Records(inner)->Level() != 1) --inner;
  // The nearest row above with a lower level is the parent. The walk ends at row 0 at the latest,
  // which is a top group.
  int top = inner - 1;
  while (data->Records(top)->Level() != 0) --top;
  struct Case {
    int selected;
    std::vector<int> rows;
  } cases[] = {{dataRow, {top, inner, dataRow}}, {topGroup, rowsOf(topGroup, 0)}};
  for (const Case& c : cases) {
    // The selection of the case before would otherwise be added to this one, as multiselect is on.
    view->GetDataController()->ClearSelection();
    view->GetDataController()->ChangeRowSelection(c.selected, true);
    TLineLoggingExport* exporter = MakeExporter();
    exporter->SetSaveAll(false);
    exporter->SetExpand(false);
    exporter->DoExport();
    std::vector<int> rows;
    // The view's own row indexes are compared, so a missing, extra or misplaced row fails the
    // test.
    for (TkxCustomGridRecord* row : exporter->ExportedRows()) rows.push_back(row->Index());
    exporter->Free();
    EXPECT_EQ(rows, c.rows) << c.selected;
    // The additional row is the header, which is written whatever is selected.
    EXPECT_EQ(LastSheet().rows, 1 + static_cast<int>(c.rows.size())) << c.selected;
  }
}

// Header and footer are off and no row is selected, so there is nothing to write. The output must
// still be begun and committed, and the separators go only to the text type, before any other
// call.
TEST_F(ExportLinkTest, NothingChosenWritesAnEmptyOutputAndTheTextParametersComeFirst) {
  Show({{"Description", 80}, {"ID", 80}});
  view->GetOptionsView()->SetHeader(false);
  view->GetOptionsView()->SetFooter(false);
  view->GetOptionsSelection()->SetMultiSelect(true);
  view->GetDataController()->ClearSelection();
  struct Case {
    int type;
    std::vector<std::string> params;
  } cases[] = {{kRecordingTextType, {"AddParam [;]", "AddParam [<]", "AddParam [>]"}},
               {kRecordingType, {}}};
  for (const Case& c : cases) {
    Log().clear();
    ExportGridToFile("export_output\\none.rec", c.type, grid, true, false, false, ";", "<", ">",
                     "");
    // The log is parted into parameters and calls that set a range or a cell; the second list has
    // to stay empty.
    std::vector<std::string> params, ranges;
    for (const std::string& entry : Log()) {
      if (entry.rfind("AddParam", 0) == 0) params.push_back(entry);
      if (entry.rfind("SetRange", 0) == 0 || entry.rfind("SetCell", 0) == 0)
        ranges.push_back(entry);
    }
    EXPECT_EQ(params, c.params) << c.type;
    if (!c.params.empty()) {
      // Equal lists show only that the parameters were passed; this shows that nothing was called
      // before them.
      EXPECT_EQ(std::vector<std::string>(Log().begin(), Log().begin() + 3), c.params);
    }
    EXPECT_TRUE(ranges.empty()) << c.type;
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back(), "Commit");
  }
  // The text file is there, empty.
  ExportGridToText("export_output\\none.txt", grid, true, false, "\t", "", "");
  EXPECT_TRUE(FileExists("export_output\\none.txt"));
  EXPECT_EQ(ReadFileText("export_output\\none.txt"), "");
}

// In grid mode the view holds only a buffer of records, so the export has to load them all and
// then put the mode back, whether it succeeds or throws.
TEST_F(ExportLinkTest, AGridModeViewExportsEveryRecordAndStaysInGridMode) {
  Show({{"Description", 80}, {"ID", 80}});
  TkxDBDataModeController* mode = view->GetDataController()->DataModeController();
  mode->SetGridModeBufferCount(5);
  mode->SetGridMode(true);
  Paint();
  // These two conditions make the test mean something: if the view already held all 30 records,
  // the export would pass without leaving grid mode.
  ASSERT_TRUE(view->GetDataController()->IsGridMode());
  ASSERT_LT(view->GetViewData()->RecordCount(), 30);
  ExportGridToFile("export_output\\gridmode.rec", kRecordingType, grid, true, true, false, "", "",
                   "", "");
  EXPECT_EQ(LastSheet().rows, 1 + 30);
  EXPECT_TRUE(mode->GridMode());
  EXPECT_TRUE(view->GetDataController()->IsGridMode());
  // Also when the provider fails.
  RaiseOnCommit() = true;
  // The provider's own exception type must reach the caller, after the mode has been put back.
  EXPECT_THROW(ExportGridToFile("export_output\\gridmode.rec", kRecordingType, grid, true, true,
                                false, "", "", "", ""),
               EkxExportData);
  EXPECT_TRUE(mode->GridMode());
  EXPECT_TRUE(view->GetDataController()->IsGridMode());
}

// The refusal of an output file: the message starts as it always did, then
// names the file and why.
std::string RefusalOf(const std::string& AFile, const std::string& AReason) {
  return LoadResourceStringText(&SkxGridCantCreateExportOutputFile) + " \"" +
         ExpandFileName(AFile) + "\": " + AReason;
}

// One grid has no level, another has a level without a view, and the third case is a proper grid
// whose target folder does not exist. A null message marks that last case, where the reason comes
// from the system.
TEST_F(ExportLinkTest, MissingLevelsViewsAndFoldersGiveTheirMessagesAndNoFile) {
  Show({{"Description", 80}});
  TkxGrid* empty = MakeGrid<TkxGrid>("EmptyGrid");
  TkxGrid* viewless = MakeGrid<TkxGrid>("ViewlessGrid");
  AddLevel(viewless->RootLevel(), "LevelWithoutView", nullptr);
  struct Case {
    TkxCustomGrid* grid;
    const char* file;
    int type;
    const TResStringRec* message;
  } cases[] = {
      {empty, "export_output\\nolevel.xls", ExportTypeXLS, &SkxGridLevelNotExistError},
      {viewless, "export_output\\noview.html", ExportTypeHTML, &SkxGridViewNotExistError},
      {grid, "export_output\\missing\\folder.xls", ExportTypeXLS, nullptr},
  };
  for (const Case& c : cases) {
    // A file left by an earlier run would make the check for no file fail.
    DeleteFileA(c.file);
    try {
      ExportGridToFile(c.file, c.type, c.grid, true, true, false, "", "", "", "");
      ADD_FAILURE() << c.file;
    } catch (const EkxGridExport& e) {
      if (c.message) {
        EXPECT_EQ(e.Message(), LoadResourceStringText(c.message)) << c.file;
      } else {
        // The file and the system's reason, whatever words it has for it.
        const std::string start = RefusalOf(c.file, "");
        // With an empty reason the expected text ends right after the colon and space. The start
        // must match exactly, and the size check then asks for at least two more characters of
        // reason.
        EXPECT_EQ(e.Message().substr(0, start.size()), start);
        EXPECT_GT(e.Message().size(), start.size() + 1) << e.Message();
      }
    }
    EXPECT_FALSE(FileExists(c.file)) << c.file;
  }
  // No grid: nothing happens.
  ExportGridToFile("export_output\\nogrid.xls", ExportTypeXLS, nullptr, true, true, false, "", "",
                   "", "");
  EXPECT_FALSE(FileExists("export_output\\nogrid.xls"));
}

TEST_F(ExportLinkTest, AWorkbookOfMoreRowsThanASheetHoldsIsRefusedAndLeavesNoFile) {
  // 30 accounts doubled twelve times, then the first 70,000 of them.
  for (int i = 0; i < 12; ++i)
    Execute(
        "INSERT INTO Passwords (GroupID, Description, ID, Password, URL) SELECT GroupID, "
        "Description, ID, Password, URL FROM Passwords");
  // 30 accounts doubled twelve times are 30 * 4096 = 122,880. The condition includes both ends, so
  // it picks 70,000 records if the numbers have no gaps, which the assertion below confirms.
  SelectAccounts("where PasswordID <= (select min(PasswordID) from Passwords) + 69999");
  Show({{"Description", 80}, {"ID", 80}});
  ASSERT_EQ(view->GetViewData()->RecordCount(), 70000);
  const std::string file = "export_output\\large.xls";
  DeleteFileA(file.c_str());
  // Run twice, first with no file of that name and then with one that must survive.
  auto refused = [&] {
    try {
      ExportGridToXls(file, grid, true, true, true, "");
      ADD_FAILURE() << "exported";
    } catch (const EkxGridExport& e) {
      // 70,000 records and the header make 70,001 rows, by two columns. A sheet of the .xls format
      // holds 65,536 rows.
      EXPECT_EQ(e.Message(),
                Format(LoadResourceStringText(&SkxGridExportTooLargeForSheet), {70001, 2}));
    }
  };
  refused();
  EXPECT_FALSE(FileExists(file));
  // A file of that name stays as it was, and nothing is left beside it.
  const std::string earlier = "an earlier workbook the user keeps, 42 b.\n";
  ASSERT_EQ(earlier.size(), 42u);
  WriteFileText(file, earlier);
  // Taken with the earlier file in place, so a temporary file left in the folder would raise the
  // count.
  const int before = FileCount("export_output");
  refused();
  EXPECT_EQ(ReadFileText(file), earlier);
  EXPECT_EQ(FileCount("export_output"), before);
  DeleteFileA(file.c_str());
  // The same table in a format without the limit goes out whole.
  ExportGridToFile("export_output\\large.rec", kRecordingType, grid, true, true, false, "", "", "",
                   "");
  EXPECT_EQ(LastSheet().rows, 70001);
}

TEST_F(ExportLinkTest, OnlyAFinishedExportReplacesAFileOfThatName) {
  Show({{"Description", 80}});
  const std::string file = "export_output\\replaced.txt";
  WriteFileText(file, "old");
  // Replacing the file leaves the count as it is; a temporary file left behind would add one.
  const int before = FileCount("export_output");
  ExportGridToText(file, grid, true, true, "\t", "", "", "");
  EXPECT_NE(ReadFileText(file).find("Description"), std::string::npos);
  EXPECT_EQ(FileCount("export_output"), before);
  // A file another program holds cannot be replaced: the export says so, the
  // file stays as it was and the written one goes.
  WriteFileText(file, "old");
  // A share mode of 0 lets nobody else open, replace or delete the file while the handle is open.
  HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  try {
    ExportGridToText(file, grid, true, true, "\t", "", "", "");
    ADD_FAILURE() << "exported";
  } catch (const EkxGridExport& e) {
    EXPECT_EQ(e.Message(), RefusalOf(file, SysErrorMessage(ERROR_SHARING_VIOLATION)));
  }
  // The handle has to go before the file is read back, as it shuts out this test's own reading
  // too.
  CloseHandle(held);
  EXPECT_EQ(ReadFileText(file), "old");
  EXPECT_EQ(FileCount("export_output"), before);
}

// The second case asks for sheet.xml, but the file in the way is its style sheet, named after the
// target with the dot turned into an underscore: sheet_xml.xsl.
TEST_F(ExportLinkTest, AReadOnlyWorkbookOrStyleSheetIsRefusedAndKept) {
  Show({{"Description", 80}});
  struct Case {
    const char* target;
    int type;
    const char* readOnly;
  } cases[] = {
      {"export_output\\kept.xls", ExportTypeXLS, "export_output\\kept.xls"},
      {"export_output\\sheet.xml", ExportTypeXML, "export_output\\sheet_xml.xsl"},
  };
  for (const Case& c : cases) {
    DeleteFileA(c.target);
    WriteFileText(c.readOnly, "kept");
    ASSERT_TRUE(SetFileAttributesA(c.readOnly, FILE_ATTRIBUTE_READONLY));
    const int before = FileCount("export_output");
    try {
      ExportGridToFile(c.target, c.type, grid, true, true, false, "", "", "", "");
      ADD_FAILURE() << c.readOnly << " replaced";
    } catch (const EkxGridExport& e) {
      // The message names the file that could not be replaced, which in the XML case is not the
      // one asked for.
      EXPECT_EQ(e.Message(), RefusalOf(c.readOnly, SysErrorMessage(ERROR_ACCESS_DENIED)));
    }
    EXPECT_EQ(ReadFileText(c.readOnly), "kept");
    // For the XML case this also shows that no document was written without its style sheet.
    EXPECT_EQ(FileCount("export_output"), before) << c.readOnly;
    // Windows does not delete a read-only file, so the attribute is cleared first; otherwise the
    // next run could not write it either.
    SetFileAttributesA(c.readOnly, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(c.readOnly);
    DeleteFileA(c.target);
  }
}

// The document and its style sheet are replaced together or not at all. Each is held in turn, so
// the failure is met whichever of the two is replaced first.
TEST_F(ExportLinkTest, AnXmlExportThatCannotReplaceOneOfItsFilesReplacesNeither) {
  Show({{"Description", 80}});
  const std::string document = "export_output\\held.xml", sheet = "export_output\\held_xml.xsl";
  // Another program holds one of the two open, sharing nothing.
  for (const std::string& held : {sheet, document}) {
    SCOPED_TRACE(held);
    WriteFileText(document, "the user's document");
    WriteFileText(sheet, "the user's sheet");
    const int before = FileCount("export_output");
    HANDLE handle = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    try {
      ExportGridToXml(document, grid, true, true, "");
      ADD_FAILURE() << "exported";
    } catch (const EkxGridExport& e) {
      // The file named is the one being held, not always the document that was asked for.
      EXPECT_EQ(e.Message(), RefusalOf(held, SysErrorMessage(ERROR_SHARING_VIOLATION)));
    }
    CloseHandle(handle);
    // Both are compared, since the one not held could have been replaced before the other failed.
    EXPECT_EQ(ReadFileText(document), "the user's document");
    EXPECT_EQ(ReadFileText(sheet), "the user's sheet");
    EXPECT_EQ(FileCount("export_output"), before);
  }
  // Let go, both are replaced.
  ExportGridToXml(document, grid, true, true, "");
  EXPECT_NE(ReadFileText(document).find("<CACHE>"), std::string::npos);
  EXPECT_NE(ReadFileText(sheet).find("xsl:stylesheet"), std::string::npos);
  DeleteFileA(document.c_str());
  DeleteFileA(sheet.c_str());
}

// --- whole exports ------------------------------------------------------------------------

std::vector<std::string> Split(const std::string& AText, const std::string& ASeparator) {
  // Empty parts are kept, so column numbers stay right: a text ending in the separator gives an
  // empty last part, and an empty text gives one empty part. ASeparator must not be empty, as the
  // search would then find it at the same place for ever.
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = AText.find(ASeparator, start);
    // For the last part end is npos, and the count that results is cut by substr to the rest of
    // the text.
    parts.push_back(AText.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + ASeparator.size();
  }
}

// One table goes through all entry points and each file is read back. The passwords have leading
// zeros, which would be lost if they were written as numbers, and the note is long enough to show
// any cutting.
TEST_F(ExportLinkTest, PasswordsAndLongNotesKeepEveryCharacterInEveryFormat) {
  // Each piece carries the length reached so far, "Note0x", "Note6x", "Note12x", so a lost,
  // repeated or swapped part changes the text. The last piece is then cut to reach exactly 5000
  // characters.
  std::string note;
  while (note.size() < 5000) note += "Note" + std::to_string(note.size()) + "x";
  note.resize(5000);
  Execute("UPDATE Passwords SET Password = '0123', Notes = '" + note + "' WHERE PasswordID = 1");
  Execute("UPDATE Passwords SET Password = '00042' WHERE PasswordID = 2");
  SelectAccounts("where PasswordID <= 3");
  BindAccounts();
  view->GetOptionsView()->SetGroupByBox(false);
  form->Show();
  Paint();
  const std::string base = "export_output\\accounts";

  // As the history viewer and the export wizard call the entry points.
  ExportGridToText(base + "_tab.any", grid, true, true, "\t", "", "", "txt");
  // The extension passed last replaces the one in the name: accounts.any is written as
  // accounts.xls. The two text exports need different base names, as both end in .txt.
  ExportGridToXls(base + ".any", grid, true, true, true, "xls");
  ExportGridToHtml(base + ".any", grid, true, true, "html");
  ExportGridToXml(base + ".any", grid, true, true, "xml");
  ExportGridToText(base + "_csv.any", grid, true, true, ",", "\"", "\"", "txt");

  struct Case {
    std::string file, separator, quote;
  } texts[] = {{base + "_tab.txt", "\t", ""}, {base + "_csv.txt", ",", "\""}};
  for (const Case& c : texts) {
    std::vector<std::string> lines = Split(ReadFileText(c.file), "\r\n");
    // The header and three records make at least four lines; a line break at the end adds an empty
    // part.
    ASSERT_GE(lines.size(), 4u) << c.file;
    std::vector<std::string> first = Split(lines[1], c.separator);
    std::vector<std::string> second = Split(lines[2], c.separator);
    // Eight columns are expected, with the password at index 2 and the notes at index 7. The count
    // also shows that no value contained the separator, which Split would take for a column end
    // even inside quotes.
    ASSERT_EQ(first.size(), 8u) << c.file;
    ASSERT_EQ(second.size(), 8u) << c.file;
    EXPECT_EQ(first[2], c.quote + "0123" + c.quote) << c.file;
    EXPECT_EQ(second[2], c.quote + "00042" + c.quote) << c.file;
    EXPECT_EQ(first[7], c.quote + note + c.quote) << c.file;
  }
  for (const char* ext : {".html", ".xml"}) {
    const std::string text = ReadFileText(base + ext);
    // The brackets tie the value to the whole content of an element, so a longer or shortened text
    // does not match.
    EXPECT_NE(text.find(">0123<"), std::string::npos) << ext;
    EXPECT_NE(text.find(">00042<"), std::string::npos) << ext;
    EXPECT_NE(text.find(">" + note + "<"), std::string::npos) << ext;
  }
  EXPECT_TRUE(FileExists(base + "_xml.xsl"));

  const std::string text = ReadFileText(base + ".xls");
  // An .xls file is a compound file with the sheet records in its Workbook stream, so the
  // container is opened first and the records are parsed from the stream.
  const std::vector<uint8_t> book(text.begin(), text.end());
  cfb::Reader reader(book);
  std::vector<uint8_t> stream = reader.Stream(u"Workbook");
  ASSERT_TRUE(reader.Ok()) << reader.Defect();
  {
    // The stream beside the book, for the outside checks.
    HANDLE h =
        CreateFileA((base + ".bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, stream.data(), static_cast<DWORD>(stream.size()), &written, nullptr);
    CloseHandle(h);
  }
  xls::Workbook wb(stream);
  ASSERT_TRUE(wb.Ok()) << wb.Defect();
  // Row 0 is the header, so the first record is row 1. The cell is checked for null first, since a
  // missing one would otherwise be read through a null pointer.
  ASSERT_NE(wb.At(1, 2), nullptr);
  EXPECT_EQ(wb.At(1, 2)->text, u"0123");
  EXPECT_EQ(wb.At(2, 2)->text, u"00042");
  ASSERT_NE(wb.At(1, 7), nullptr);
  // The note is plain ASCII, so widening it character by character gives the right UTF-16 text.
  EXPECT_EQ(wb.At(1, 7)->text, std::u16string(note.begin(), note.end()));
}

}  // namespace grid_export_link_tests

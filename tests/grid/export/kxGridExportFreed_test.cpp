// A handler that frees the view, or the whole grid, while the grid is being
// exported: every format a user can export to, and every handler the export
// reaches on a shown, dataset-bound view (its styles, the display texts of a
// column and of a group row, the properties, the summaries' texts, the
// grid's layout). The export must stop there: nothing read from the freed
// view (access faults are counted, freed blocks are poisoned and checked for
// writes afterwards), a failure reported, and a file of that name left as it
// was with nothing beside it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../controls/PoisonOnFree.h"
#include "../../editors/FreedMemoryPoison.h"
#include "GridExportFixture.h"
#include "GridFreer.h"
#include "kxDataSummary.h"
#include "kxGridBandedTableView.h"
#include "kxGridCardView.h"
#include "kxGridConsts.h"
#include "kxGridTableView.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_export_freed_tests {

// The accounts view plain, grouped with its groups collapsed or expanded;
// or a banded view or a card view of records of its own in its place.
enum class TShape { Plain, Collapsed, Expanded, Banded, Cards };

using namespace grid_export_fixture;
using grid_freer::TFreeing;
using grid_freer::TFreer;

class GridExportFreedTest : public GridExportTest {
 public:
  using GridExportTest::grid;
  using GridExportTest::level;
  using GridExportTest::view;

  void SetUp() override {
    GridExportTest::SetUp();
    units_.Initialize();
    freer = Create<TFreer>();
  }
  void TearDown() override {
    FreeAndNil(freer);
    GridExportTest::TearDown();
    units_.Finalize();
  }

  // Three columns of the accounts; grouped by the last one, its groups
  // collapsed so that the export's expanding lays the view out anew, or
  // expanded; a footer and group summaries to give the summaries' texts
  // something to write.
  void Make(TShape AShape) {
    Show({{"Description", 90}, {"ID", 80}, {"GroupID", 60}});
    shown = view;
    if (AShape == TShape::Banded || AShape == TShape::Cards) {
      MakeOtherView(AShape == TShape::Cards);
      return;
    }
    view->GetOptionsView()->SetFooter(true);
    TkxDataSummary* summary = view->GetDataController()->Summary();
    TkxDataSummaryItem* footer = summary->FooterSummaryItems()->Add();
    footer->SetItemLink(view->GetColumn(1));
    footer->SetKind(skCount);
    if (AShape != TShape::Plain) {
      summary->DefaultGroupSummaryItems()->Add()->SetKind(skCount);
      view->GetColumn(2)->SetGroupIndex(0);
      Paint();
      if (AShape == TShape::Collapsed)
        view->GetViewData()->Collapse(true);
      else
        view->GetViewData()->Expand(true);
    }
    Paint();
  }
  // Three text items over 20 records, shown and focused on the level.
  void MakeOtherView(bool ACards) {
    if (ACards) {
      auto* cards =
          static_cast<TkxGridCardView*>(TkxGridCardView::StaticClass().CreateForControl(grid));
      for (int i = 0; i < 3; ++i) cards->CreateRow();
      shown = cards;
    } else {
      auto* banded = static_cast<TkxGridBandedTableView*>(
          TkxGridBandedTableView::StaticClass().CreateForControl(grid));
      banded->Bands()->Add()->SetCaption("A");
      for (int i = 0; i < 3; ++i) banded->CreateColumn()->SetWidth(60);
      shown = banded;
    }
    for (int i = 0; i < shown->ItemCount(); ++i) {
      TkxCustomGridTableItem* item = shown->Items(i);
      item->SetCaption("Item" + std::to_string(i));
      item->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      item->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    }
    level->SetGridView(shown);
    auto* dc = static_cast<TkxGridDataController*>(shown->DataController());
    dc->SetRecordCount(20);
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < shown->ItemCount(); ++c)
        dc->SetValue(r, c, AnsiString("v") + std::to_string(r * 10 + c));
    grid->SetFocusedView(shown);
    Paint();
  }
  template <class E>
  void Arm(E& AEvent) {
    AEvent = TFreeing<E>::Make(freer);
  }
  TkxGridColumn* Column(int AIndex) { return view->GetColumn(AIndex); }
  TkxDataSummaryItem* FooterItem() {
    return static_cast<TkxDataSummaryItem*>(
        view->GetDataController()->Summary()->FooterSummaryItems()->Items(0));
  }
  TkxDataSummaryItem* GroupItem() {
    return static_cast<TkxDataSummaryItem*>(
        view->GetDataController()->Summary()->DefaultGroupSummaryItems()->Items(0));
  }

  TFreer* freer = nullptr;
  // The view the export reads.
  TkxCustomGridTableView* shown = nullptr;

 private:
  TStartupTable units_{{kxGridCardViewUnit, kxGridBandedTableViewUnit}};
};

using T = GridExportFreedTest;

// The export kinds of the grid, as the program calls them.
struct TFormat {
  const char* name;
  const char* extension;
  // Writes values, not texts: the summaries' texts are not asked for.
  bool values;
  std::function<void(TkxCustomGrid*, const std::string&, bool)> run;
};

std::vector<TFormat> Formats() {
  return {
      {"Text", "txt", false,
       [](TkxCustomGrid* AGrid, const std::string& AFile, bool AExpand) {
         ExportGridToText(AFile, AGrid, AExpand, true, "\t", "", "", "txt");
       }},
      {"Workbook", "xls", true,
       [](TkxCustomGrid* AGrid, const std::string& AFile, bool AExpand) {
         ExportGridToXls(AFile, AGrid, AExpand, true, true, "xls");
       }},
      {"Html", "html", false,
       [](TkxCustomGrid* AGrid, const std::string& AFile, bool AExpand) {
         ExportGridToHtml(AFile, AGrid, AExpand, true, "html");
       }},
      {"Xml", "xml", false,
       [](TkxCustomGrid* AGrid, const std::string& AFile, bool AExpand) {
         ExportGridToXml(AFile, AGrid, AExpand, true, "xml");
       }},
  };
}

// The handlers an export reaches, on a view of a shape that reaches them.
struct THandler {
  const char* name;
  TShape shape;
  std::function<void(T&)> arm;
  // Reached only where the export writes texts.
  bool texts = false;
};

std::vector<THandler> Handlers() {
  return {
      {"GetPropertiesOfAColumn", TShape::Plain, [](T& t) { t.Arm(t.Column(1)->OnGetProperties); }},
      {"GetPropertiesOfTheGroupingColumn", TShape::Collapsed,
       [](T& t) { t.Arm(t.Column(2)->OnGetProperties); }},
      {"GetDisplayTextOfAColumn", TShape::Collapsed,
       [](T& t) { t.Arm(t.Column(0)->OnGetDisplayText); }},
      {"GetDisplayTextOfAGroupRow", TShape::Collapsed,
       [](T& t) { t.Arm(t.Column(2)->OnGetDisplayText); }},
      {"GetDisplayTextOfAnExpandedGroupRow", TShape::Expanded,
       [](T& t) { t.Arm(t.Column(2)->OnGetDisplayText); }},
      {"GetContentStyleOfTheView", TShape::Collapsed,
       [](T& t) { t.Arm(t.view->GetStyles()->OnGetContentStyle); }},
      {"GetGroupStyleOfTheView", TShape::Collapsed,
       [](T& t) { t.Arm(t.view->GetStyles()->OnGetGroupStyle); }},
      {"GetHeaderStyleOfTheView", TShape::Collapsed,
       [](T& t) { t.Arm(t.view->GetStyles()->OnGetHeaderStyle); }},
      {"GetFooterStyleOfTheView", TShape::Collapsed,
       [](T& t) { t.Arm(t.view->GetStyles()->OnGetFooterStyle); }},
      {"GetContentStyleOfAColumn", TShape::Collapsed,
       [](T& t) { t.Arm(t.Column(0)->GetStyles()->OnGetContentStyle); }},
      {"GetHeaderStyleOfAColumn", TShape::Collapsed,
       [](T& t) { t.Arm(t.Column(1)->GetStyles()->OnGetHeaderStyle); }},
      {"GetFooterStyleOfAColumn", TShape::Collapsed,
       [](T& t) { t.Arm(t.Column(1)->GetStyles()->OnGetFooterStyle); }},
      {"GetTextOfTheFooterSummary", TShape::Plain, [](T& t) { t.Arm(t.FooterItem()->OnGetText); },
       true},
      {"GetTextOfTheGroupSummary", TShape::Collapsed,
       [](T& t) { t.Arm(t.GroupItem()->OnGetText); }},
      {"GetTextOfAnExpandedGroupsSummary", TShape::Expanded,
       [](T& t) { t.Arm(t.GroupItem()->OnGetText); }},
      {"GetPropertiesOfABandedColumn", TShape::Banded,
       [](T& t) { t.Arm(t.shown->Items(1)->OnGetProperties); }},
      {"GetPropertiesOfACardRow", TShape::Cards,
       [](T& t) { t.Arm(t.shown->Items(1)->OnGetProperties); }},
  };
}

// Every format with every handler it reaches, freeing the view or the grid.
struct TCase {
  int format, handler;
  bool freesGrid;
};

std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  const std::vector<TFormat> formats = Formats();
  const std::vector<THandler> handlers = Handlers();
  for (int f = 0; f < static_cast<int>(formats.size()); ++f)
    for (int h = 0; h < static_cast<int>(handlers.size()); ++h)
      if (!formats[f].values || !handlers[h].texts)
        for (bool freesGrid : {false, true}) cases.push_back({f, h, freesGrid});
  return cases;
}

class GridExportFreedCaseTest : public GridExportFreedTest,
                                public ::testing::WithParamInterface<int> {};

TEST_P(GridExportFreedCaseTest, EndsTheExportAndKeepsTheFile) {
  const TCase c = Cases()[GetParam()];
  const TFormat format = Formats()[c.format];
  const THandler handler = Handlers()[c.handler];
  const bool freesGrid = c.freesGrid;
  Make(handler.shape);
  const std::string file =
      std::string("export_output\\freed_") + handler.name + "." + format.extension;
  const std::string earlier = "the user's own file of that name\n";
  WriteFileText(file, earlier);
  const int files = FileCount("export_output");
  handler.arm(*this);
  freer->target = freesGrid ? static_cast<TObject*>(grid) : shown;
  TLiveToken target(freer->target);
  TLiveToken gridAlive(grid);
  {
    TFreedMemoryPoison poison;
    // A fault inside a window procedure is swallowed by the system: the
    // counter sees it.
    poison_tests::TFaultCounter faults;
    try {
      // Open groups are exported as they are shown, without the expanding
      // and the layout it makes: the export reads the group rows first.
      format.run(grid, file, handler.shape != TShape::Expanded);
      ADD_FAILURE() << "the export reported success";
    } catch (const EkxGridExport& e) {
      EXPECT_EQ(e.Message(), LoadResourceStringText(&SkxGridViewNotExistError));
    }
    Pump();
    EXPECT_EQ(faults.Faults(), 0);
  }
  EXPECT_GE(freer->calls, 1);
  EXPECT_FALSE(target);
  EXPECT_EQ(ReadFileText(file), earlier);
  EXPECT_EQ(FileCount("export_output"), files);
  DeleteFileA(file.c_str());
  if (freesGrid) {
    EXPECT_FALSE(gridAlive);
    return;
  }
  // The grid goes on without the view, its changes no longer held back.
  ASSERT_TRUE(gridAlive);
  EXPECT_EQ(level->GridView(), nullptr);
  EXPECT_FALSE(grid->IsChangesLocked());
  EXPECT_NE(DrawToBitmap(grid), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Exports, GridExportFreedCaseTest,
                         ::testing::Range(0, static_cast<int>(Cases().size())),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           const TCase c = Cases()[AInfo.param];
                           return std::string(Formats()[c.format].name) +
                                  Handlers()[c.handler].name +
                                  (c.freesGrid ? "FreesTheGrid" : "FreesTheView");
                         });

}  // namespace grid_export_freed_tests

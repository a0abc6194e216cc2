// The history viewer on the fixture database: deleting one row, several and
// none (a grouping row), the colours while the question is open, the count,
// the main window's History page after closing, and the four exports.
#include "History.h"

#include <functional>
#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "DibSurface.h"
#include "MainEdit.h"
#include "ModalScript.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableView.h"

namespace history_test {

// Runs OnQuestion before the scripted answer is given, so a test can look at the windows while the
// question is still open. Without a hook it behaves like its base.
class TQuestionProbe : public TScriptedUIService {
 public:
  std::function<void()> OnQuestion;
  int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                 int HelpCtx) override {
    if (OnQuestion) OnQuestion();
    return TScriptedUIService::MessageDlg(Msg, DlgType, Buttons, HelpCtx);
  }
};

// The statements sent since the last clear, in order; shared by the namespace, so SetUp empties it
// for each test.
std::vector<std::string> statements;
// Records and then really runs the statement, so tests can check its exact text and its effect on
// the fixture database together.
void RecordStatement(const AnsiString& Sql) {
  statements.push_back(Sql);
  RunLiveStatement(Sql);
}

class HistoryTest : public AppWindowTest {
 protected:
  // The probe replaces the UI service after the base fixture is set up, so the viewer's questions
  // and file dialogs reach it. The export routines are saved because one test replaces them.
  void SetUp() override {
    AppWindowTest::SetUp();
    SetUIService(&probe_);
    statements.clear();
    RunStatementFunction() = RecordStatement;
    savedExports_ = HistoryExports();
  }
  // Takes things down in reverse: the viewer while its database module still stands, then the
  // hooks, then the base. A viewer closed by CloseViewer has left viewer_ null and is not freed
  // again.
  void TearDown() override {
    if (viewer_) viewer_->Free();
    HistoryExports() = savedExports_;
    RunStatementFunction() = RunLiveStatement;
    AppWindowTest::TearDown();
  }
  void OpenViewer() {
    OpenFixture();
    frmMain->Show();
    viewer_ = Create<TfrmHistory>(Application);
    viewer_->Show();
    Application->ProcessMessages();
    // Whatever was asked during opening is dropped, so Questions() starts with those a test
    // causes.
    probe_.Clear();
  }
  void CloseViewer() {
    // Closing frees the viewer.
    TfrmHistory* viewer = viewer_;
    // Cleared before the click so that TearDown cannot free a viewer that has already gone.
    viewer_ = nullptr;
    viewer->mnuFileExit->Click();
    Application->ProcessMessages();
  }
  // Counted in the table itself, independent of what the grid shows.
  static int HistoryRows() { return Number("select count(*) from History"); }
  static bool HistoryRowExists(int ID) {
    return Number("select count(*) from History where HistoryID = " + std::to_string(ID)) == 1;
  }
  // Takes row positions in the view, not history ids. The old selection goes first, and the focus
  // moves to the first row listed, so the list must not be empty.
  void SelectRows(std::initializer_list<int> Rows) {
    viewer_->tvHist->DataController()->ClearSelection();
    for (int row : Rows) viewer_->tvHist->DataController()->ChangeRowSelection(row, true);
    viewer_->tvHist->DataController()->ChangeFocusedRowIndex(*Rows.begin());
  }
  // The first status panel, whose text starts with a space, as in " 12 records".
  std::string Count() const { return viewer_->SB->Panels()->Items(0)->Text().c_str(); }
  std::vector<std::string> Questions() const {
    std::vector<std::string> asked;
    for (const auto& r : probe_.RequestsOf(TScriptedUIService::ukMessageDlg))
      asked.push_back(r.Text);
    return asked;
  }
  // The pixels of colour C in each shown row of the viewer's grid.
  std::vector<int> RowPixels(COLORREF C) const {
    TkxGrid* grid = viewer_->GridHistory;
    // The grid paints into a bitmap in memory, so other windows covering it on the screen do not
    // change the counts.
    DibSurface s(grid->Width(), grid->Height());
    grid->PaintTo(s.DC(), 0, 0);
    auto* rows =
        static_cast<TkxCustomGridTableViewInfo*>(viewer_->tvHist->ViewInfo())->RecordsViewInfo();
    std::vector<int> counts;
    for (int i = 0; i < rows->ItemCount(); ++i) {
      const TRect r = rows->Items(i)->Bounds;
      int n = 0;
      // A row may reach past the grid's edge; clipping to the bitmap keeps the reads inside it.
      for (int x = std::max<int>(r.Left, 0); x < std::min<int>(r.Right, grid->Width()); ++x)
        for (int y = std::max<int>(r.Top, 0); y < std::min<int>(r.Bottom, grid->Height()); ++y)
          n += s.At(x, y) == C;
      counts.push_back(n);
    }
    return counts;
  }

  TQuestionProbe probe_;
  TfrmHistory* viewer_ = nullptr;
  THistoryExports savedExports_;
};

const char kQuestion[] = "Are you sure you want to delete the selected history record(s)?";

// The query behind the viewer is open just as long as the viewer is: active after opening, closed
// again by CloseViewer.
TEST_F(HistoryTest, OpensOnEveryHistoryRowWithTheCountAndTheFirstRowSelected) {
  OpenViewer();
  const int rows = HistoryRows();
  ASSERT_GT(rows, 6);
  EXPECT_TRUE(DM->qryHistoryAll->Active());
  EXPECT_EQ(viewer_->Caption(), "Account History");
  EXPECT_EQ(viewer_->tvHist->DataController()->GetRowCount(), rows);
  EXPECT_EQ(Count(), " " + std::to_string(rows) + " records");
  EXPECT_EQ(viewer_->tvHist->GetController()->GetSelectedRowCount(), 1);
  EXPECT_TRUE(viewer_->tvHist->GetViewData()->Records(0)->GetSelected());
  CloseViewer();
  EXPECT_FALSE(DM->qryHistoryAll->Active());
}

TEST_F(HistoryTest, TheViewMenuOpensItModallyAndItsExitClosesIt) {
  OpenFixture();
  frmMain->Show();
  std::string caption;
  // Set up before the click, because the click does not return until the viewer has closed.
  // Answering false means that the viewer has not been found yet; true ends the script.
  TModalScript script([&] {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* viewer = dynamic_cast<TfrmHistory*>(Screen->CustomForms(i))) {
        caption = viewer->Caption().c_str();
        EXPECT_TRUE(DM->qryHistoryAll->Active());
        viewer->mnuFileExit->Click();
        return true;
      }
    return false;
  });
  frmMain->mnuViewHistory->Click();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(caption, "Account History");
  EXPECT_FALSE(DM->qryHistoryAll->Active());
}

TEST_F(HistoryTest, DeletesOneRowExactlyAndThreeInOneStatement) {
  OpenViewer();
  TkxGridDBTableView* view = viewer_->tvHist;
  const int rows = HistoryRows();
  // One row: exactly that row.
  SelectRows({2});
  // The id is read before the deletion, while row 2 still stands for this record.
  const int one =
      view->GetViewData()->Records(2)->GetValue(viewer_->tvHistHistoryID->Index()).AsInteger();
  probe_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  viewer_->mnuEditDelete->Click();
  EXPECT_EQ(Questions(), std::vector<std::string>{kQuestion});
  EXPECT_FALSE(HistoryRowExists(one));
  EXPECT_EQ(HistoryRows(), rows - 1);
  EXPECT_EQ(Count(), " " + std::to_string(rows - 1) + " records");
  // Drops the statement of the first deletion, so the size check below counts the second alone.
  statements.clear();
  EXPECT_EQ(viewer_->mnuEditDelete->Tag(), 0);

  // Three rows: one statement naming the three.
  SelectRows({0, 1, 3});
  // Fetched in the order the program itself uses, which the expected statement repeats.
  const std::vector<int> ids = SelectedKeyValues(view, viewer_->tvHistHistoryID);
  ASSERT_EQ(ids.size(), 3u);
  probe_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  // The handler takes the key by reference and sets it to 0, which marks it as used up so that the
  // grid does not act on Delete as well.
  uint16_t key = VK_DELETE;
  viewer_->tvHistKeyDown(view, key, TShiftState());
  EXPECT_EQ(key, 0);
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_EQ(statements[0], "Delete * from History where HistoryID in (" + std::to_string(ids[0]) +
                               "," + std::to_string(ids[1]) + "," + std::to_string(ids[2]) + ")");
  for (int id : ids) EXPECT_FALSE(HistoryRowExists(id));
  // One row from the first deletion and three from the second: table, grid and status text must
  // agree on the four missing.
  EXPECT_EQ(HistoryRows(), rows - 4);
  EXPECT_EQ(view->DataController()->GetRowCount(), rows - 4);
  EXPECT_EQ(Count(), " " + std::to_string(rows - 4) + " records");

  // Cancel deletes nothing.
  probe_.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
  viewer_->mnuEditDelete->Click();
  EXPECT_EQ(HistoryRows(), rows - 4);
}

TEST_F(HistoryTest, DeleteOnAGroupingRowDoesNothing) {
  OpenViewer();
  const int rows = HistoryRows();
  // Grouping by name puts a heading at row 0 in place of a record; the assertion below makes sure
  // that the focus is really on one.
  viewer_->tvHistName->SetGroupIndex(0);
  Application->ProcessMessages();
  TkxGridDBTableView* view = viewer_->tvHist;
  view->DataController()->ChangeFocusedRowIndex(0);
  ASSERT_NE(dynamic_cast<TkxGridGroupRow*>(view->GetController()->GetFocusedRow()), nullptr);
  // The answer is ready although no question is expected: if one were asked after all, the rows
  // would go and the count would show it.
  probe_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  viewer_->mnuEditDelete->Click();
  EXPECT_TRUE(Questions().empty());
  EXPECT_EQ(HistoryRows(), rows);
}

TEST_F(HistoryTest, RowsAboutToGoAreWhiteOnRedWhileAskedThenHighlightedAfterCancel) {
  OpenViewer();
  const int rows = HistoryRows();
  SelectRows({1, 2});
  std::vector<int> red, highlightWhileAsked;
  // The grid is painted from inside the question, the one moment when the rows carry the warning
  // colours.
  probe_.OnQuestion = [&] {
    red = RowPixels(RGB(255, 0, 0));
    highlightWhileAsked = RowPixels(ColorToRGB(clHighlight));
  };
  probe_.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
  viewer_->mnuEditDelete->Click();
  // The checks index rows 0 to 3, so at least four must be shown.
  ASSERT_GE(red.size(), 4u);
  // Rows 0 and 3 border the selected rows 1 and 2; they prove that the colour stays within the
  // selection.
  EXPECT_EQ(red[0], 0);
  EXPECT_GT(red[1], 0);
  EXPECT_GT(red[2], 0);
  EXPECT_EQ(red[3], 0);
  // The red replaces the usual selection colour rather than being painted beside it.
  EXPECT_EQ(highlightWhileAsked[1], 0);
  // Painted again after Cancel: the red must be gone and the selection still there in its normal
  // colour.
  const std::vector<int> red2 = RowPixels(RGB(255, 0, 0));
  const std::vector<int> highlight = RowPixels(ColorToRGB(clHighlight));
  EXPECT_EQ(red2[1] + red2[2], 0);
  EXPECT_GT(highlight[1], 0);
  EXPECT_GT(highlight[2], 0);
  EXPECT_EQ(highlight[3], 0);
  EXPECT_EQ(HistoryRows(), rows);
}

TEST_F(HistoryTest, ClosingAfterDeletionsUpdatesTheMainWindowsHistoryPage) {
  OpenViewer();
  ASSERT_TRUE(DM->qryPasswords->Active());
  // The account current in the main window, and its number of history rows, are noted to show that
  // closing refreshes the history without moving to another account.
  const int account = DM->qryPasswords->FieldByName("PasswordID")->AsInteger();
  const int before = DM->qryHistory->RecordCount();
  ASSERT_GT(before, 0);
  // Selecting all rows removes the whole history, so the main window's page must end at 0
  // whichever account is current.
  viewer_->mnuEditSelectAll->Click();
  EXPECT_EQ(viewer_->tvHist->GetController()->GetSelectedRowCount(), HistoryRows());
  probe_.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  viewer_->mnuEditDelete->Click();
  EXPECT_EQ(HistoryRows(), 0);
  EXPECT_EQ(Count(), " 0 records");
  EXPECT_EQ(DM->qryHistory->RecordCount(), before);  // not yet
  CloseViewer();
  EXPECT_EQ(DM->qryPasswords->FieldByName("PasswordID")->AsInteger(), account);
  EXPECT_TRUE(DM->qryHistory->Active());
  EXPECT_EQ(DM->qryHistory->RecordCount(), 0);
}

TEST_F(HistoryTest, EachExportAsksForANameAndCallsItsRoutineWithTheWholeView) {
  OpenViewer();
  // The arguments of one export call. Native stays false for the routines that have no such
  // argument.
  struct Call {
    std::string Routine, File, Ext, Separator, Begin, End;
    bool Expand = false, SaveAll = false, Native = false;
    TkxCustomGrid* Grid = nullptr;
  };
  std::vector<Call> calls;
  // The four routines are replaced by recorders, so no file is written. Their signatures differ:
  // the text export alone takes a separator and the begin and end marks, the Excel export alone
  // the native flag.
  HistoryExports().Text = [&](const AnsiString& F, TkxCustomGrid* G, bool E, bool S,
                              const AnsiString& Sep, const AnsiString& B, const AnsiString& End,
                              const AnsiString& X) {
    calls.push_back(
        {"text", F.c_str(), X.c_str(), Sep.c_str(), B.c_str(), End.c_str(), E, S, false, G});
  };
  HistoryExports().Xls = [&](const AnsiString& F, TkxCustomGrid* G, bool E, bool S, bool N,
                             const AnsiString& X) {
    calls.push_back({"xls", F.c_str(), X.c_str(), "", "", "", E, S, N, G});
  };
  HistoryExports().Html = [&](const AnsiString& F, TkxCustomGrid* G, bool E, bool S,
                              const AnsiString& X) {
    calls.push_back({"html", F.c_str(), X.c_str(), "", "", "", E, S, false, G});
  };
  HistoryExports().Xml = [&](const AnsiString& F, TkxCustomGrid* G, bool E, bool S,
                             const AnsiString& X) {
    calls.push_back({"xml", F.c_str(), X.c_str(), "", "", "", E, S, false, G});
  };
  struct Case {
    TBarItem* Item;
    const char* File;
    const char* Filter;
    // The extension for the dialog, kept apart from Ext, which goes to the routine. They differ
    // for HTML: "htm" in the dialog, "html" for the export.
    const char* DefaultExt;
    const char* Routine;
    const char* Ext;
  } cases[] = {
      {viewer_->mnuFileExportText, "C:\\out\\h1.txt", "text file|*.txt;*.txt|All files|*.*", "txt",
       "text", "txt"},
      {viewer_->mnuFileExportXls, "C:\\out\\h2.xls", "excel file|*.xls;*.xls|All files|*.*", "xls",
       "xls", "xls"},
      {viewer_->mnuFileExportHtml, "C:\\out\\h3.htm", "html file|*.htm;*.htm|All files|*.*", "htm",
       "html", "html"},
      {viewer_->mnuFileExportXml, "C:\\out\\h4.xml", "XML file|*.xml;*.xml|All files|*.*", "xml",
       "xml", "xml"},
  };
  for (const Case& c : cases) {
    // A name from an earlier export is faked, so the check on the request's text proves that it
    // was cleared before the dialog opened.
    viewer_->SaveDialog->SetFileName("left over");
    // The 1 accepts the dialog with the given file; the 0 further down cancels it.
    probe_.Answer(TScriptedUIService::ukFile, 1, c.File);
    c.Item->Click();
    EXPECT_EQ(viewer_->SaveDialog->Filter(), c.Filter);
    EXPECT_EQ(viewer_->SaveDialog->DefaultExt(), c.DefaultExt);
    const auto files = probe_.RequestsOf(TScriptedUIService::ukFile);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.back().Text, "") << "the name is cleared first";
    ASSERT_FALSE(calls.empty());
    const Call& call = calls.back();
    EXPECT_EQ(call.Routine, c.Routine);
    EXPECT_EQ(call.File, c.File);
    EXPECT_EQ(call.Ext, c.Ext);
    EXPECT_TRUE(call.Expand && call.SaveAll) << c.Routine;
    EXPECT_EQ(call.Grid, viewer_->GridHistory);
  }
  // One call for each menu item, in the order of the cases, so index 0 is text and index 1 is
  // Excel.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].Separator, "\t");
  EXPECT_EQ(calls[0].Begin, "");
  EXPECT_EQ(calls[0].End, "");
  EXPECT_TRUE(calls[1].Native);
  // A cancelled dialog exports nothing.
  probe_.Answer(TScriptedUIService::ukFile, 0);
  viewer_->mnuFileExportXml->Click();
  EXPECT_EQ(calls.size(), 4u);
}

TEST_F(HistoryTest, TheRealExportsWriteTabbedTextAndHtmlUnderHtml) {
  OpenViewer();
  const std::string text = folder_ / "hist.txt";
  const std::string htm = folder_ / "hist.htm";
  probe_.Answer(TScriptedUIService::ukFile, 1, text.c_str());
  viewer_->mnuFileExportText->Click();
  const std::string written = ReadFileText(text);
  // The tab directly after the name shows that the separator reached the file.
  EXPECT_NE(written.find("Online banking\t"), std::string::npos) << written;
  EXPECT_NE(written.find("c4rd!"), std::string::npos) << written;
  probe_.Answer(TScriptedUIService::ukFile, 1, htm.c_str());
  viewer_->mnuFileExportHtml->Click();
  // The dialog's name ends in .htm but the routine gets "html" as its extension: hist.htm does not
  // come into being, and the content is in hist.html, hence the added "l" below.
  EXPECT_EQ(GetFileAttributesA(htm.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(ReadFileText(htm + "l").find("Online banking"), std::string::npos);
}

}  // namespace history_test

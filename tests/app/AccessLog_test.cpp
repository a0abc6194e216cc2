// The access-log viewer: the missing file, the count, the colours (also far
// into a long log), the scrolled view, Clear Log, the toolbar panel's trim
// and Esc from the text.
#include "AccessLog.h"

#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "ModalScript.h"

namespace accesslog_test {

// Runs the viewer on a "log.txt" in the fixture's folder. A test writes the log first and then
// calls Open, and checks the result through the status text, the colours and the file itself.
class LogViewerTest : public AppWindowTest {
 protected:
  void TearDown() override {
    // A viewer that was closed may be gone already, so the pointer is used only while the screen
    // still lists it. This comes before the base class takes down the application's windows.
    if (viewer_ && Showing()) viewer_->Free();
    AppWindowTest::TearDown();
  }
  void WriteLog(const std::string& Text) {
    // CREATE_ALWAYS empties an earlier log, so a test may write several in turn.
    HANDLE h = CreateFileA((folder_ / "log.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           0, nullptr);
    DWORD put = 0;
    WriteFile(h, Text.data(), DWORD(Text.size()), &put, nullptr);
    CloseHandle(h);
  }
  static std::string Lines(const std::vector<std::string>& Lines) {
    std::string text;
    // The last line gets its break too; no lines at all give an empty file.
    for (const std::string& line : Lines) text += line + "\r\n";
    return text;
  }
  void Open() {
    viewer_ = Create<TfrmLog>(Application);
    viewer_->Show();
    Application->ProcessMessages();
  }
  bool Showing() const {
    // Compares addresses only, so it may be called after the form was freed.
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (Screen->CustomForms(i) == viewer_) return true;
    return false;
  }
  std::string Count() const { return viewer_->SB->Panels()->Items(0)->Text().c_str(); }
  // The colour of the character at Position of the rich edit.
  TColor ColourAt(int Position) const {
    // Reading a colour moves the selection and can scroll the view, so checks of the caret or the
    // scroll position must come first.
    viewer_->MemoLog->SetSelStart(Position);
    viewer_->MemoLog->SetSelLength(1);
    return viewer_->MemoLog->SelAttributes()->Color();
  }
  // Where Word starts in Lines, each line break counted as one character
  // (as the rich edit counts them).
  static int PositionOf(const std::vector<std::string>& Lines, const std::string& Word,
                        int Occurrence = 0) {
    // Occurrence counts from 0. In {"a ... success", "b ... failed"}, "failed" is at 20: 13
    // characters, one break, then 6 more.
    std::string text;
    for (const std::string& line : Lines) text += line + "\r";
    size_t at = text.find(Word);
    while (Occurrence-- > 0) at = text.find(Word, at + 1);
    return int(at);
  }

  TfrmLog* viewer_ = nullptr;
};

// The lowest byte of a colour is red and the next one green: 32768 is 0x8000, 255 is 0xFF.
constexpr TColor kGreen = TColor(32768);
constexpr TColor kRed = TColor(255);

TEST_F(LogViewerTest, AMissingFileIsSaidWithoutACount) {
  DeleteFileA((folder_ / "log.txt").c_str());
  Open();
  EXPECT_EQ(viewer_->Caption(), "Log");
  // Position 0: the text must begin with these words; what follows them is left open.
  EXPECT_EQ(std::string(viewer_->MemoLog->Text().c_str()).find("Could not find Log file"), 0u);
  EXPECT_EQ(viewer_->MemoLog->Lines()->Count(), 1);
  // No text at all, unlike the " No entries" of a log that is there but empty.
  EXPECT_EQ(Count(), "");
}

TEST_F(LogViewerTest, CountsTheEntries) {
  struct Case {
    std::vector<std::string> Lines;
    const char* Count;
  } cases[] = {{{}, " No entries"},
               {{"12/01/2026 10:00 Home ... success"}, " 1 log entry"},
               {{"a ... success", "b ... failed", "c ... success"}, " 3 log entries"}};
  for (const Case& c : cases) {
    WriteLog(Lines(c.Lines));
    Open();
    EXPECT_EQ(Count(), c.Count);
    // Each case opens a viewer of its own; the null pointer keeps TearDown from the freed one.
    viewer_->Free();
    viewer_ = nullptr;
  }
}

TEST_F(LogViewerTest, ColoursTheOutcomesWithoutRegardToCase) {
  const std::vector<std::string> lines = {"12/01/2026 10:00 Home ... success",
                                          "12/01/2026 10:05 Home ... failed",
                                          "12/01/2026 10:06 Home ... SUCCESS", "plain words"};
  WriteLog(Lines(lines));
  Open();
  EXPECT_EQ(viewer_->MemoLog->SelStart(), 0) << "the caret at the start";
  EXPECT_EQ(viewer_->MemoLog->SelLength(), 0);
  // The search minds case, so "success" is found in the first line and "SUCCESS" in the third.
  const int success = PositionOf(lines, "success");
  const int failed = PositionOf(lines, "failed");
  const int upper = PositionOf(lines, "SUCCESS");
  EXPECT_EQ(ColourAt(success), kGreen);
  // "success" has 7 letters, so +6 is its last one; "failed" has 6, so +5 is its last and +6 is
  // already the line break.
  EXPECT_EQ(ColourAt(success + 6), kGreen);
  EXPECT_EQ(ColourAt(upper), kGreen);
  EXPECT_EQ(ColourAt(upper + 6), kGreen);
  EXPECT_EQ(ColourAt(failed), kRed);
  EXPECT_EQ(ColourAt(failed + 5), kRed);
  EXPECT_NE(ColourAt(failed + 6), kRed) << "only the word";
  EXPECT_NE(ColourAt(0), kGreen);
  EXPECT_NE(ColourAt(PositionOf(lines, "plain")), kRed);
}

TEST_F(LogViewerTest, ALongLogIsColouredToItsEndAndShownNearItsEnd) {
  std::vector<std::string> lines;
  std::string padding(40, '.');
  size_t length = 0;
  // Even lines fail and odd ones succeed. The length counts one character for a break, as the rich
  // edit does, and the loop ends after 552 lines at 41024.
  while (length < 41000) {
    lines.push_back("12/01/2026 10:" + std::to_string(lines.size() % 60) + " Home " + padding +
                    (lines.size() % 2 ? " ... success" : " ... failed"));
    length += lines.back().size() + 1;
  }
  lines.push_back("12/02/2026 11:00 Home ... failed");
  WriteLog(Lines(lines));
  Open();
  // Ten lines above the end: the last line lies about ten lines below the view.
  HWND edit = viewer_->MemoLog->Handle();
  // The top of a line in client coordinates, so a line below the view gives more than the client
  // height.
  auto top = [edit](int Line) {
    const LRESULT at = SendMessageA(edit, EM_LINEINDEX, Line, 0);
    POINTL point{};
    SendMessageA(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), at);
    return int(point.y);
  };
  const int count = int(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
  const int height = top(count - 1) - top(count - 2);
  ASSERT_GT(height, 0);
  RECT client{};
  GetClientRect(edit, &client);
  EXPECT_GT(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), count / 2);
  // The whole lines between the lower edge of the view and the top of the last line; the division
  // drops a part of a line.
  const int below = (top(count - 1) - client.bottom) / height;
  EXPECT_GE(below, 8) << top(count - 1) << " " << client.bottom;
  EXPECT_LE(below, 10) << top(count - 1) << " " << client.bottom;
  // (Selecting a word below scrolls the view to it.)
  const int last = int(Lines(lines).size()) - int(lines.size()) - 7;
  ASSERT_GT(last, 40000);
  EXPECT_EQ(ColourAt(last), kRed);
  EXPECT_EQ(ColourAt(last + 5), kRed);
  // The last success: 553 / 2 - 1 = 275, counted from 0, of the 276 in the log.
  EXPECT_EQ(ColourAt(PositionOf(lines, "success", int(lines.size() / 2) - 1)), kGreen);
}

TEST_F(LogViewerTest, ClearLogAsksAndEmptiesTheFileOnOK) {
  WriteLog(Lines({"a ... success", "b ... failed"}));
  Open();
  // The answer is set before the click, because the box comes up during it.
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
  viewer_->cmdClearLog->Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Clear the Log?"});
  EXPECT_EQ(ui_.Requests().back().Flags, unsigned(TMsgDlgButtons{mbOK, mbCancel}.ToInt()));
  // Cancel leaves the file whole: 13 + 2 and 12 + 2 bytes.
  EXPECT_EQ(ReadFileText(folder_ / "log.txt").size(), 29u);
  EXPECT_EQ(Count(), " 2 log entries");
  ui_.Answer(TScriptedUIService::ukMessageDlg, mrOk);
  viewer_->cmdClearLog->Click();
  // The log must be emptied, not deleted: a missing file would bring up the "Could not find" text
  // at the next open.
  EXPECT_EQ(GetFileAttributesA((folder_ / "log.txt").c_str()) != INVALID_FILE_ATTRIBUTES, true);
  EXPECT_EQ(ReadFileText(folder_ / "log.txt"), "");
  EXPECT_EQ(Count(), " No entries");
}

TEST_F(LogViewerTest, AClickOnTheToolbarPanelRemovesTheFirstThreeLines) {
  WriteLog(
      Lines({"1 ... success", "2 ... failed", "3 ... success", "4 ... failed", "5 ... success"}));
  Open();
  ASSERT_EQ(Count(), " 5 log entries");
  HWND panel = viewer_->pnlToolbar->Handle();
  // A point 40 pixels to the right of the Close button, sent to the panel's own window.
  const int x = viewer_->cmdClose->Left() + viewer_->cmdClose->Width() + 40;
  SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 10));
  SendMessageA(panel, WM_LBUTTONUP, 0, MAKELPARAM(x, 10));
  Application->ProcessMessages();
  EXPECT_EQ(ReadFileText(folder_ / "log.txt"), Lines({"4 ... failed", "5 ... success"}));
  EXPECT_EQ(Count(), " 2 log entries");
  // The lines that stay must still have their colours after the trim.
  EXPECT_EQ(ColourAt(PositionOf({"4 ... failed", "5 ... success"}, "failed")), kRed);
}

TEST_F(LogViewerTest, TheMainWindowOpensItOnlyWithADatabase) {
  WriteLog(Lines({"a ... success"}));
  bool opened = false;
  // Looks for the log among the screen's forms; once it is there, notes it, closes it with its own
  // button and returns true.
  auto look = [&] {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* log = dynamic_cast<TfrmLog*>(Screen->CustomForms(i))) {
        opened = true;
        EXPECT_EQ(Screen->Cursor(), crDefault) << "the wait cursor ends once it is made";
        log->cmdClose->Click();
        return true;
      }
    return false;
  };
  {
    TModalScript script(look, 1000);
    frmMain->mnuEditLog->Click();
    Application->ProcessMessages();
  }
  EXPECT_FALSE(opened) << "no database open";
  OpenFixture();
  // The menu item and the toolbar button share one handler, so it is called with each as the
  // sender.
  for (TObject* sender :
       {static_cast<TObject*>(frmMain->mnuEditLog), static_cast<TObject*>(frmMain->TBLog)}) {
    // Reset for each sender, so that the second cannot pass on the first one's result.
    opened = false;
    TModalScript script(look);
    frmMain->mnuEditLogClick(sender);
    EXPECT_TRUE(opened);
  }
}

TEST_F(LogViewerTest, EscClosesAlsoFromTheText) {
  WriteLog(Lines({"a ... success"}));
  Open();
  viewer_->MemoLog->SetFocus();
  ASSERT_EQ(GetFocus(), viewer_->MemoLog->Handle());
  // Posted rather than sent, so that the keys go through the application's message loop as typed
  // ones do. The low word is the repeat count and the next byte the scan code of Esc; the key-up
  // adds the two top bits.
  PostMessageA(viewer_->MemoLog->Handle(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageA(viewer_->MemoLog->Handle(), WM_KEYUP, VK_ESCAPE, 0xC0010001);
  EXPECT_TRUE(PumpUntil([&] { return !Showing(); }));
  // The form has left the screen's list, so the pointer is not used again.
  viewer_ = nullptr;
}

}  // namespace accesslog_test

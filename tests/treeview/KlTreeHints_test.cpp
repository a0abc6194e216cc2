// Line hints: the text a cell's hint shows, when a hint is due, where it
// goes, and what hides it; the line-hint timer is driven by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Messages.h"
#include "TreeHintFixture.h"

namespace tree_hints_test {

using namespace kl;
using tree_hint_fixture::TreeHintTest;

// Drives the view's line hints through their cycle: a mouse move arms the view's timer, its first
// firing shows the hint for the cell under the pointer, and a move, key, message or second firing
// takes it away. The tests call the timer's handler themselves, so nothing waits for real time.
// FHintItem and the hint window are mostly checked together, as both must be gone once a hint is
// hidden. The choice of text is tested apart, by direct calls to GetLineHintText. Two small
// classes serve as event handlers, one supplying virtual texts and styles, the other interfering
// while a hint is being shown.
class TVirtualTexts : public TObject {
  KL_CLASS(TVirtualTexts, TObject)
 public:
  // Section -1 asks for the main text. Section 2 gets an empty string and so plays the empty cell
  // in virtual mode.
  void Text(TObject*, TKlTreeItem*, int Section, WideString& Text) {
    Text = Section == -1 ? L"virtual main" : Section == 1 ? L"virtual cell" : L"";
  }
  void Style(TObject*, TKlTreeItem*, int, TKlCellStyle* Style) { Style->DrawStyle = drawStyle; }
  TKlSectionStyle drawStyle = KlhsText;
};

struct TextCase {
  TKlHintType hintType;
  TLineHintType lineHintType;
  int section;  // 0 the main column, 1 filled, 2 empty
  const wchar_t* hint;
  bool otherDrawStyle;
  bool virtualMode;
  const wchar_t* text;
  // The section is passed by reference and may come back changed, which tells whose text the hint
  // took.
  int resultSection;
};

TEST_F(TreeHintTest, GetLineHintTextTable) {
  Columns({80, 80, 80});
  // With lhtSmart an empty cell falls back to the main text and moves the section to 0: section 2
  // gives "main" and 0. A cell drawn as picture only also gives "main", but its section stays 1.
  // Of a hint "short|long" only the part before the bar is used.
  const TextCase cases[] = {
      {shtMainText, lhtMainTextOnly, 1, L"", false, false, L"main", 1},
      {shtMainText, lhtCellTextOnly, 0, L"", false, false, L"main", 0},
      {shtMainText, lhtCellTextOnly, 1, L"", false, false, L"cell", 1},
      {shtMainText, lhtCellTextOnly, 2, L"", false, false, L"", 2},
      {shtMainText, lhtSmart, 1, L"", false, false, L"cell", 1},
      {shtMainText, lhtSmart, 2, L"", false, false, L"main", 0},
      {shtMainText, lhtSmart, 1, L"", true, false, L"main", 1},
      {shtMainText, lhtCellTextOnly, 1, L"", true, false, L"", 1},
      {shtHintOrText, lhtSmart, 1, L"short|long", false, false, L"short", 1},
      {shtHintOrText, lhtSmart, 1, L"", false, false, L"cell", 1},
      {shtHintOnly, lhtSmart, 1, L"", false, false, L"", 1},
      {shtHintOnly, lhtMainTextOnly, 0, L"all of it", false, false, L"all of it", 0},
      {shtMainText, lhtSmart, 1, L"", false, true, L"virtual cell", 1},
      {shtMainText, lhtSmart, 2, L"", false, true, L"virtual main", 0},
      {shtMainText, lhtCellTextOnly, 2, L"", false, true, L"", 2},
      {shtMainText, lhtSmart, 1, L"", true, true, L"virtual main", 1},
  };
  TVirtualTexts sink;
  tree->OnVirtualTextNeeded = TVirtualTextNeededEvent(&sink, &TVirtualTexts::Text);
  tree->OnVirtualStyleNeeded = TVirtualStyleNeededEvent(&sink, &TVirtualTexts::Style);
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    {
      // The inner block ends the update before the virtuality level changes, so each row starts
      // from a settled, empty tree.
      TKlTreeUpdateBracket b(tree);
      tree->Items()->Root()->Clear();
    }
    tree->SetVirtualityLevel(c.virtualMode ? vlTextAndStyles : vlNone);
    TKlTreeItem* item = Add(L"main");
    // In virtual mode the cells are left unset and the item still says "main", so "virtual main"
    // can only have come from the event.
    if (!c.virtualMode) {
      item->ColumnText()->Add(L"cell");
      item->ColumnText()->Add(L"");
      item->SetHint(c.hint);
    }
    // The picture-only style reaches the item by two ways: from the event in virtual mode, from
    // the item's own main style otherwise.
    sink.drawStyle = c.otherDrawStyle ? KlhsPictureOnly : KlhsText;
    if (c.otherDrawStyle) {
      item->SetUseStyles(true);
      if (!c.virtualMode) item->GetMainStyle()->DrawStyle = KlhsPictureOnly;
    }
    tree->SetHintType(c.hintType);
    tree->SetLineHintType(c.lineHintType);
    TKlHeaderSection* section = tree->HeaderSections()->Item(c.section);
    // The text starts as a mark, so a row that expects an empty text proves that the call cleared
    // it.
    WideString text = L"?";
    view->GetLineHintText(item, section, text);
    EXPECT_EQ(WideStringToString(text), WideStringToString(c.text));
    ASSERT_TRUE(section);
    EXPECT_EQ(section->Index(), c.resultSection);
  }
  // The sink ends with this body, so the tree stops asking for virtual texts while it still
  // exists.
  tree->SetVirtualityLevel(vlNone);
}

TEST_F(TreeHintTest, APasswordColumnsHintShowsTheMaskNotTheText) {
  Columns({80, 80});
  tree->HeaderSections()->Item(1)->SetPassword(true);
  TKlTreeItem* item = Add(L"main");
  item->ColumnText()->Add(L"secret");
  TKlHeaderSection* section = tree->HeaderSections()->Item(1);
  WideString text;
  view->GetLineHintText(item, section, text);
  // One star for each of the six letters.
  EXPECT_EQ(WideStringToString(text), "******");
}

// Arms the timer by a move to the point and lets it fire.
static void RestAt(tree_hint_fixture::TTestView* View, int X, int Y) {
  View->LineHintMouseMove(X, Y);
  // A failed assertion leaves only this helper, not the test that called it; it mainly keeps a
  // missing timer from being used below.
  ASSERT_TRUE(View->FHintTimer && View->FHintTimer->Enabled());
  View->OnLineHintTimer(View->FHintTimer);
}

TEST_F(TreeHintTest, ACellThatFitsInViewArmsNoHintUntilItLiesPartlyOutside) {
  // The view is about 256 pixels wide: the second column reaches beyond it.
  Columns({120, 200});
  TKlTreeItem* item = Add(L"row");
  item->ColumnText()->Add(L"xyz");
  Add(L"other");
  Paint();
  tree->SetLeftPosition(1000);  // scrolled to the end: the second column fully in view
  // The position asked for is far too large and is cut to the columns' 320 pixels less the view.
  // At a width of 256 that is 64, so the second column runs from 56 to the right edge.
  ASSERT_EQ(tree->LeftPosition(), 320 - view->ClientWidth());
  RestAt(view, 130, RowY(0));
  // The move armed the timer all the same; whether a hint is needed is decided when it fires.
  EXPECT_FALSE(view->FHintItem);
  EXPECT_FALSE(HintShown());

  tree->SetLeftPosition(0);
  view->LineHintMouseMove(5, RowY(1));  // rest elsewhere first
  // Unscrolled, the second column runs from 120 to 320 and leaves the view. The three letters
  // would fit, so it is the cell's extent that counts here, not the text's.
  RestAt(view, 180, RowY(0));
  EXPECT_EQ(view->FHintItem, item);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(WideStringToString(view->FHintWnd->WideCaption()), "xyz");
  RECT r;
  GetWindowRect(view->FHintWnd->Handle(), &r);
  // The hint starts where the cell's text does, a fifth of the indent inside the column: an indent
  // of 18 would put it at 123.
  TPoint cell =
      view->ClientToScreen(TPoint(120 + tree->ItemIndent() / 5, view->GetItemRect(0).Top));
  EXPECT_EQ(r.left, cell.X);
}

TEST_F(TreeHintTest, AMainTextWiderThanItsColumnShowsAHintOverTheText) {
  Columns({40, 150});
  TKlTreeItem* item = Add(L"a main text much wider than forty pixels");
  TKlTreeItem* shortItem = Add(L"a");
  // Painting records the text edges, among them the TextLeft compared below.
  Paint();
  RestAt(view, 20, RowY(1));
  EXPECT_FALSE(view->FHintItem) << "a text that fits";
  // Row 2 lies below both items, so the pointer leaves the short one before it comes to rest on
  // the long one.
  view->LineHintMouseMove(5, RowY(2));
  RestAt(view, 20, RowY(0));
  ASSERT_EQ(view->FHintItem, item);
  EXPECT_EQ(WideStringToString(view->FHintWnd->WideCaption()), WideStringToString(item->GetText()));
  RECT r;
  GetWindowRect(view->FHintWnd->Handle(), &r);
  EXPECT_EQ(r.left, view->ClientToScreen(TPoint(item->TextLeft, 0)).X);
  // The hint is wider than the column that cuts the text off.
  EXPECT_GT(r.right - r.left, 40);
  (void)shortItem;
}

TEST_F(TreeHintTest, ModeNoneNeverArmsTheTimerAndModeAllShowsFittingTexts) {
  Add(L"a");
  Paint();
  tree->SetLineHintMode(shmNone);
  Mouse(WM_MOUSEMOVE, 5, RowY(0));
  // Both outcomes are right: a timer never made, or one that is not running.
  EXPECT_TRUE(!view->FHintTimer || !view->FHintTimer->Enabled());
  tree->SetLineHintMode(shmAll);
  // The pause belongs to the whole application, so it is put back for the tests that follow.
  const int saved = Application->HintShortPause();
  for (int pause : {70, 0}) {
    Application->SetHintShortPause(pause);
    // The pause is added to x, so the second move goes to a new point and arms the timer again. A
    // pause of 0 falls back to 1000 milliseconds.
    Mouse(WM_MOUSEMOVE, 6 + pause, RowY(0));
    ASSERT_TRUE(view->FHintTimer && view->FHintTimer->Enabled());
    EXPECT_EQ(view->FHintTimer->Interval(), pause ? pause : 1000);
  }
  Application->SetHintShortPause(saved);
  view->OnLineHintTimer(view->FHintTimer);
  EXPECT_TRUE(HintShown());
}

class TreeHintHidingTest : public TreeHintTest {
 protected:
  void SetUp() override {
    TreeHintTest::SetUp();
    // In this mode short texts that fit get a hint too, so plain rows will do.
    tree->SetLineHintMode(shmAll);
    first = Add(L"first row");
    second = Add(L"second row");
    Paint();
  }
  void ShowOnFirst() {
    // The visit to the other row makes the next move a change of row, so the helper can be called
    // again and again within one test.
    view->LineHintMouseMove(3, RowY(1));
    RestAt(view, 5, RowY(0));
    ASSERT_EQ(view->FHintItem, first);
    ASSERT_TRUE(HintShown());
  }
  TKlTreeItem* first = nullptr;
  TKlTreeItem* second = nullptr;
};

TEST_F(TreeHintHidingTest, AMoveToAnotherRowHidesAndAMoveWithinTheItemKeeps) {
  ShowOnFirst();
  Mouse(WM_MOUSEMOVE, 9, RowY(0));
  EXPECT_EQ(view->FHintItem, first);
  EXPECT_TRUE(HintShown());
  // Same x, next row: the change of item alone takes the hint away.
  Mouse(WM_MOUSEMOVE, 9, RowY(1));
  EXPECT_FALSE(view->FHintItem);
  EXPECT_FALSE(HintShown());
}

TEST_F(TreeHintHidingTest, WithoutHideHintOnMoveOnlyAnotherRowHides) {
  tree->SetHideHintOnMove(false);
  ShowOnFirst();
  Mouse(WM_MOUSEMOVE, 9, RowY(4));  // below the rows
  EXPECT_EQ(view->FHintItem, first);
  EXPECT_TRUE(HintShown());
  // Another row arms the timer for itself, and that hides the hint.
  Mouse(WM_MOUSEMOVE, 9, RowY(1));
  EXPECT_FALSE(view->FHintItem);
  // The timer now runs for the second row; its hint comes only when it fires.
  EXPECT_TRUE(view->FHintTimer->Enabled());
}

TEST_F(TreeHintHidingTest, KeysCommandsActivationAndNonClientMovesHide) {
  for (UINT msg :
       {UINT(WM_KEYDOWN), UINT(WM_CHAR), UINT(WM_COMMAND), CM_DEACTIVATE, UINT(WM_NCMOUSEMOVE)}) {
    SCOPED_TRACE(msg);
    ShowOnFirst();
    // Shift moves no selection and types nothing, so it is the key message itself that hides the
    // hint.
    view->Perform(msg, msg == WM_KEYDOWN ? VK_SHIFT : 0, 0);
    EXPECT_FALSE(view->FHintItem);
    EXPECT_FALSE(HintShown());
  }
  // Activation changes and non-client moves hide also without HideHintOnMove.
  tree->SetHideHintOnMove(false);
  for (UINT msg : {CM_ACTIVATE, UINT(WM_NCMOUSEMOVE)}) {
    ShowOnFirst();
    view->Perform(msg, 0, 0);
    EXPECT_FALSE(HintShown());
  }
  ShowOnFirst();
  view->Perform(WM_KEYDOWN, VK_SHIFT, 0);
  // Keys, unlike the two messages above, respect HideHintOnMove.
  EXPECT_TRUE(HintShown());
}

TEST_F(TreeHintHidingTest, LeavingTheViewARightPressOrDeletingTheItemHides) {
  ShowOnFirst();
  view->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(HintShown());
  ShowOnFirst();
  Mouse(WM_RBUTTONDOWN, 5, RowY(0), MK_RBUTTON);  // over the hinted item itself
  Mouse(WM_RBUTTONUP, 5, RowY(0));
  EXPECT_FALSE(HintShown());
  ShowOnFirst();
  {
    // The item is deleted while its hint is up; the view has to let go of it, or FHintItem would
    // point to a freed item.
    TKlTreeUpdateBracket b(tree);
    first->Delete();
  }
  EXPECT_FALSE(view->FHintItem);
  EXPECT_FALSE(HintShown());
}

TEST_F(TreeHintHidingTest, OnTimerTheHintGoesAfterTheApplicationsHidePause) {
  tree->SetHideHintOnTimer(true);
  // A timeout of 0 leaves the time to the application's hide pause, and if that is 0 as well, to
  // 1000 milliseconds.
  tree->SetLineHintTimeout(0);
  const int saved = Application->HintHidePause();
  for (int pause : {2500, 0}) {
    Application->SetHintHidePause(pause);
    ShowOnFirst();
    // Once the hint is up the same timer runs again, now to hide it, and stops after that.
    EXPECT_TRUE(view->FHintTimer->Enabled());
    EXPECT_EQ(view->FHintTimer->Interval(), pause ? pause : 1000);
    view->OnLineHintTimer(view->FHintTimer);
    EXPECT_FALSE(HintShown());
    EXPECT_FALSE(view->FHintTimer->Enabled());
  }
  Application->SetHintHidePause(saved);
  tree->SetLineHintTimeout(300);
  ShowOnFirst();
  // The tree's own timeout goes before the application's pause.
  EXPECT_EQ(view->FHintTimer->Interval(), 300);
}

TEST_F(TreeHintHidingTest, AnEditorKeepsTheTimerWaiting) {
  // Any pointer that is not null will do, as long as the timer code only asks whether there is an
  // editor.
  auto* editor = reinterpret_cast<TKlTreeInplaceEditor*>(this);  // never touched
  view->LineHintMouseMove(5, RowY(0));
  view->FEditor = editor;
  view->OnLineHintTimer(view->FHintTimer);
  // Taken back at once, so the tear-down never meets the false editor.
  view->FEditor = nullptr;
  EXPECT_FALSE(view->FHintItem);
  // The timer is not stopped, so the hint gets another chance once the editor is gone.
  EXPECT_TRUE(view->FHintTimer->Enabled());
}

class THidingHandler : public TObject {
  KL_CLASS(THidingHandler, TObject)
 public:
  void Show(TObject*, TKlTreeItem*, TKlHeaderSection*, WideString& Text, THintWindow*, TPoint&,
            bool&) {
    ++shown;
    // Hides the hint from inside the event that is about to show it, the case in which the view's
    // state could get out of step.
    if (hide) view->HideLineHint();
    if (change) Text = L"a much longer text given by the handler";
  }
  TKlTreeView* view = nullptr;
  bool hide = false;
  bool change = false;
  int shown = 0;
};

// Counts the timers the component owns, so one made anew while the old one stayed would show up as
// a second.
static int TimersOf(TComponent* Owner) {
  int n = 0;
  for (int i = 0; i < Owner->ComponentCount(); ++i)
    if (Is<TTimer>(Owner->Components(i))) ++n;
  return n;
}

TEST_F(TreeHintHidingTest, AHundredShowAndHideCyclesKeepOneTimer) {
  tree->SetHideHintOnTimer(true);
  THidingHandler handler;
  handler.view = view;
  tree->OnShowLineHint = TOnShowHintEvent(&handler, &THidingHandler::Show);
  ShowOnFirst();
  TTimer* timer = view->FHintTimer;
  for (int i = 0; i < 100; ++i) {
    // Every third cycle the handler hides the hint it is asked about.
    handler.hide = i % 3 == 0;
    // Row and x alternate, so each cycle moves to a different item from the last.
    view->LineHintMouseMove(5 + i % 2, RowY(i % 2));
    view->OnLineHintTimer(timer);  // shows (or the handler hid it)
    view->OnLineHintTimer(timer);  // hides, or tries again
    view->HideLineHint();
  }
  // ShowOnFirst accounts for one call and the hundred cycles for the other hundred.
  EXPECT_EQ(handler.shown, 101);
  // The same object and a count of one together show that the timer was neither replaced nor
  // joined by another.
  EXPECT_EQ(view->FHintTimer, timer);
  EXPECT_EQ(TimersOf(view), 1);
}

TEST_F(TreeHintHidingTest, AHandlersNewTextGetsANewSize) {
  THidingHandler handler;
  handler.view = view;
  handler.change = true;
  tree->OnShowLineHint = TOnShowHintEvent(&handler, &THidingHandler::Show);
  ShowOnFirst();
  EXPECT_EQ(WideStringToString(view->FHintWnd->WideCaption()),
            "a much longer text given by the handler");
  RECT r;
  GetWindowRect(view->FHintWnd->Handle(), &r);
  // The limit of 10000 keeps the text on one line. The window is one pixel wider than this
  // measure; had it kept the size worked out for "first row", it would be far too narrow.
  TRect need = view->FHintWnd->CalcHintRectW(10000, view->FHintWnd->WideCaption());
  EXPECT_EQ(r.right - r.left, need.Width() + 1);
}

}  // namespace tree_hints_test

// The option and property writers with their side effects, the font and image
// list change hooks, rows measured in text lines, and group footer rows.
#include <gtest/gtest.h>

#include <functional>

#include "ImgList.h"
#include "TreeListSelectionFixture.h"

using namespace treelist_selection_fixture;

namespace properties_tests {

class WriterTest : public SelectionTest {
 protected:
  // Shows the form and forgets what is waiting to be painted.
  void ShowValidated() {
    // Showing the form queues paints of its own. They are worked off first and the rest is
    // validated, so that a later HasUpdate() reports only what the tested writer invalidated.
    form->Show();
    Application->ProcessMessages();
    ValidateRect(tree->Handle(), nullptr);
  }
  bool HasUpdate() {
    RECT r;
    // FALSE asks for no background erase, so the question itself does not paint anything. The
    // result is zero when the update region is empty.
    return GetUpdateRect(tree->Handle(), &r, FALSE) != 0;
  }
};

TEST_F(WriterTest, RowSelectAndInvertSelectExcludeEachOther) {
  // The steps build on each other: each one switches on the option that is off at that moment, and
  // the other has to go off by itself. The third step starts from row select, so both ways round
  // are covered.
  const struct {
    bool ex;  // OptionsEx gets InvertSelect, else Options gets RowSelect
    bool rowSelect, invertSelect;
  } steps[] = {{true, false, true}, {false, true, false}, {true, false, true}};
  for (const auto& s : steps) {
    if (s.ex)
      tree->SetOptionsEx(tree->OptionsEx() | ktxInvertSelect);
    else
      tree->SetOptions(tree->Options() | ktoRowSelect);
    EXPECT_EQ(tree->IsRowSelect(), s.rowSelect) << s.ex;
    EXPECT_EQ(tree->IsInvertSelect(), s.invertSelect) << s.ex;
  }
}

// Columns 0 up and 1 down; a column keeps its direction when the list of
// sorted columns is forgotten, so it is cleared first.
void SortTwo(TSelectingTreeList* Tree) {
  for (int c = 0; c < 2; ++c) Tree->Columns(c)->SetSorted(csNone);
  Tree->Columns(0)->SetSorted(csUp);
  Tree->Columns(1)->SetSorted(csDown);
}

TEST_F(WriterTest, ComparisonOptionsForgetTheSortedColumns) {
  // Options that change how rows compare, or how many columns may sort, empty the list; HotTrack
  // stands for the ones that have nothing to do with sorting. The two cases that switch an option
  // off sort again in between, because switching it on may already have emptied the list.
  const struct {
    const char* change;
    std::function<void(TSelectingTreeList*)> apply;
    int sorted;
  } cases[] = {
      {"AnsiSort on", [](auto* t) { t->SetOptionsEx(t->OptionsEx() | ktxAnsiSort); }, 0},
      {"AnsiSort off",
       [](auto* t) {
         t->SetOptionsEx(t->OptionsEx() | ktxAnsiSort);
         SortTwo(t);
         t->SetOptionsEx(t->OptionsEx() & ~ktxAnsiSort);
       },
       0},
      {"AutoSort on", [](auto* t) { t->SetOptions(t->Options() | ktoAutoSort); }, 0},
      {"MultiSort off", [](auto* t) { t->SetOptionsEx(t->OptionsEx() & ~ktxMultiSort); }, 0},
      {"HotTrack on", [](auto* t) { t->SetOptionsEx(t->OptionsEx() | ktxHotTrack); }, 2},
      {"AutoSort off",
       [](auto* t) {
         t->SetOptions(t->Options() | ktoAutoSort);
         SortTwo(t);
         t->SetOptions(t->Options() & ~ktoAutoSort);
       },
       2},
  };
  // MultiSort is part of the starting state, so that two columns can be sorted at the same time.
  const uint32_t options = tree->Options(), optionsEx = tree->OptionsEx() | ktxMultiSort;
  for (const auto& k : cases) {
    // The options go back first and the sorting follows, since restoring an option can itself
    // forget the sorted columns.
    tree->SetOptions(options);
    tree->SetOptionsEx(optionsEx);
    SortTwo(tree);
    ASSERT_EQ(tree->GetSortedColumnCount(), 2);
    k.apply(tree);
    EXPECT_EQ(tree->GetSortedColumnCount(), k.sorted) << k.change;
  }
}

TEST_F(WriterTest, AnOptionChangeSelectsTheFocusedNodeOutsideLoading) {
  Node("R0")->SetFocused(true);
  Click(Node("R2"));
  Click(Node("R3"), {ssShift});
  // Moving the focus from code leaves the selection alone. Focus and selection now differ, which
  // is what lets the next option changes show whether they select the focused node.
  Node("R0")->SetFocused(true);
  ASSERT_EQ(Selection(), "R2 R3");
  // While csLoading is set the option is stored without touching the selection. The same option
  // changed back afterwards reduces the selection to the focused R0.
  tree->IncludeState(csLoading);
  tree->SetOptions(tree->Options() | ktoAutoWidth);
  tree->ExcludeState(csLoading);
  EXPECT_EQ(Selection(), "R2 R3");
  tree->SetOptions(tree->Options() & ~ktoAutoWidth);
  EXPECT_EQ(Selection(), "R0");
  // Turning the search off ends a running search.
  tree->SetOptionsEx(tree->OptionsEx() | ktxAutoSearch);
  tree->StartSearch(0, "R");
  ASSERT_TRUE(tree->Searching());
  tree->SetOptionsEx(tree->OptionsEx() & ~ktxAutoSearch);
  EXPECT_FALSE(tree->Searching());
}

TEST_F(WriterTest, AutoWidthOffKeepsTheWidthsSeenWithKeepColumnWidth) {
  for (bool keep : {true, false}) {
    // AutoWidth goes off before the widths are set, so that they are taken as given. The second
    // pass needs this too, because the first one left the stretched widths in the columns.
    tree->SetOptions(tree->Options() & ~ktoAutoWidth);
    for (int c = 0; c < 2; ++c) tree->Columns(c)->SetWidth(150);
    tree->Bands()->Items(0)->SetWidth(300);
    tree->SetOptionsEx(keep ? tree->OptionsEx() | ktxKeepColumnWidth
                            : tree->OptionsEx() & ~ktxKeepColumnWidth);
    tree->SetOptions(tree->Options() | ktoAutoWidth);
    // The stretched widths exist only while AutoWidth is on, so they are read before it is
    // switched off. With ktxKeepColumnWidth they become the columns' own widths; without it the
    // columns return to 150.
    const int shown0 = tree->GetColumnDisplayWidth(0), shown1 = tree->GetColumnDisplayWidth(1);
    ASSERT_GT(shown0 + shown1, 300);  // stretched over the 400-pixel client
    tree->SetOptions(tree->Options() & ~ktoAutoWidth);
    EXPECT_EQ(tree->Columns(0)->Width(), keep ? shown0 : 150) << keep;
    EXPECT_EQ(tree->Columns(1)->Width(), keep ? shown1 : 150) << keep;
  }
}

TEST_F(WriterTest, HidingTheNewItemRowMovesTheFocusToTheRows) {
  tree->SetShowNewItemRow(true);
  ASSERT_GT(tree->NewItemRowHeight(), 0);
  // The new item row belongs to no node, so the hit carries a null node and only the column and
  // the hit code.
  TktTreeListHitInfo hit = CellHit(nullptr, 1, htNewItemRow);
  tree->NodeMouseDown(mbLeft, {}, 200, 30, hit, true);
  tree->NodeMouseUp(mbLeft, {}, hit);
  ASSERT_TRUE(tree->IsNewItemRowActive());
  EXPECT_EQ(tree->GetFocusedColumnPosition(), 1);
  tree->SetShowNewItemRow(false);
  EXPECT_FALSE(tree->IsNewItemRowActive());
  EXPECT_EQ(tree->NewItemRowHeight(), 0);
}

TEST_F(WriterTest, ColourWritersRepaintOnlyForANewValue) {
  // The window has to be visible, because Windows keeps no update region for a hidden one.
  ShowValidated();
  const struct {
    const char* name;
    std::function<void(TColor)> set;
    std::function<TColor()> get;
  } writers[] = {
      {"HideSelectionColor", [&](TColor c) { tree->SetHideSelectionColor(c); },
       [&] { return tree->HideSelectionColor(); }},
      {"HideSelectionTextColor", [&](TColor c) { tree->SetHideSelectionTextColor(c); },
       [&] { return tree->HideSelectionTextColor(); }},
      {"HighlightColor", [&](TColor c) { tree->SetHighlightColor(c); },
       [&] { return tree->HighlightColor(); }},
  };
  for (const auto& w : writers) {
    // The writer before this one left the window invalid, which would make the check for an
    // unchanged value fail.
    ValidateRect(tree->Handle(), nullptr);
    w.set(w.get());
    EXPECT_FALSE(HasUpdate()) << w.name;
    // This relies on none of the three colours being clRed at the start; writing an equal value
    // would repaint nothing.
    w.set(clRed);
    EXPECT_TRUE(HasUpdate()) << w.name;
    EXPECT_EQ(w.get(), clRed) << w.name;
  }
}

TEST_F(WriterTest, LookAndFeelRecreatesTheWindowAndRebuildsTheButtons) {
  // A window must exist before the first change, or there would be no old handle to compare with.
  tree->HandleNeeded();
  // Each look differs from the one before it, so each step is a real change. The last one is
  // lfStandard, which the check after the loop then sets again.
  const struct {
    TktLookAndFeel look;
    int scrollBarStyle;
    bool flat;
  } cases[] = {{lfUltraFlat, 2, true}, {lfFlat, 0, true}, {lfStandard, 0, false}};
  TBitmap* plus = TCustomktTreeList::PlusButtonBitmap();
  // The button bitmap is shared by the class. Its true colour is read before the loop paints a
  // lime pixel over it; if that colour is back after a change of look, the buttons were drawn
  // anew.
  const TColor face = plus->Canvas()->Pixels(4, 4);
  for (const auto& k : cases) {
    const HWND before = tree->Handle();
    plus->Canvas()->SetPixels(4, 4, clLime);
    tree->SetLookAndFeel(k.look);
    EXPECT_NE(tree->Handle(), before) << k.look;
    EXPECT_EQ(tree->ScrollBarStyle(), k.scrollBarStyle) << k.look;
    EXPECT_EQ(tree->Metrics().flat, k.flat) << k.look;
    EXPECT_EQ(plus->Canvas()->Pixels(4, 4), face) << k.look;
  }
  // The same look again changes nothing.
  const HWND same = tree->Handle();
  tree->SetLookAndFeel(lfStandard);
  EXPECT_EQ(tree->Handle(), same);
}

TEST_F(WriterTest, IntegerWritersClampAndRecalculateTheLayout) {
  // The cases run in order on one tree, so each starts from the value the last one left. Writing 0
  // to FixedBandLineWidth reads back as 1, the lowest allowed, and still counts as a change
  // because the width was not 1 before. CustomizingRowCount is stored, here as 7, without a new
  // layout.
  const struct {
    const char* name;
    std::function<void(int)> set;
    std::function<int()> get;
    int value, read;
    bool recalculates;
  } cases[] = {
      {"FixedBandLineWidth", [&](int v) { tree->SetFixedBandLineWidth(v); },
       [&] { return tree->FixedBandLineWidth(); }, 0, 1, true},
      {"FixedBandLineWidth", [&](int v) { tree->SetFixedBandLineWidth(v); },
       [&] { return tree->FixedBandLineWidth(); }, 4, 4, true},
      {"IndentDesc", [&](int v) { tree->SetIndentDesc(v); }, [&] { return tree->IndentDesc(); }, -5,
       0, true},
      {"MaxRowLineCount", [&](int v) { tree->SetMaxRowLineCount(v); },
       [&] { return tree->MaxRowLineCount(); }, -7, -1, false},
      {"MaxRowLineCount", [&](int v) { tree->SetMaxRowLineCount(v); },
       [&] { return tree->MaxRowLineCount(); }, 3, 3, true},
      {"RowSeparatorLineWidth", [&](int v) { tree->SetRowSeparatorLineWidth(v); },
       [&] { return tree->RowSeparatorLineWidth(); }, 0, 1, false},
      {"CustomizingRowCount", [&](int v) { tree->SetCustomizingRowCount(v); },
       [&] { return tree->CustomizingRowCount(); }, 1, 2, false},
      {"CustomizingRowCount", [&](int v) { tree->SetCustomizingRowCount(v); },
       [&] { return tree->CustomizingRowCount(); }, 7, 7, false},
  };
  for (const auto& k : cases) {
    tree->recalculations = 0;
    k.set(k.value);
    EXPECT_EQ(k.get(), k.read) << k.name << " " << k.value;
    // A value that clamps to the current one changes nothing.
    EXPECT_EQ(tree->recalculations > 0, k.recalculates) << k.name << " " << k.value;
  }
}

TEST_F(WriterTest, FontWritersLeaveParentFontExceptForCopiedFonts) {
  const int rowHeight = tree->Metrics().headerRowHeight;
  TFont* large = Create<TFont>();
  large->Assign(tree->Font());
  // A negative height is the height of the characters without the internal leading, so -30 is a
  // larger font than -20.
  large->SetHeight(-30);
  tree->SetParentFont(true);
  // While fonts are being copied from the parent, writing one must not count as the user's own
  // choice, so ParentFont stays on. The header is measured anew all the same.
  tree->SetCopyingParentFonts(true);
  tree->SetHeaderFont(large);
  tree->SetCopyingParentFonts(false);
  EXPECT_TRUE(tree->ParentFont());
  EXPECT_GT(tree->Metrics().headerRowHeight, rowHeight);
  tree->SetBandFont(large);
  EXPECT_FALSE(tree->ParentFont());
  EXPECT_EQ(tree->BandFont()->Height(), -30);
  // ParentFont is switched on again, since the band font has just cleared it and the preview font
  // has to be seen clearing it by itself.
  tree->SetParentFont(true);
  large->SetHeight(-20);
  tree->SetPreviewFont(large);
  EXPECT_FALSE(tree->ParentFont());
  EXPECT_EQ(tree->Metrics().previewLineHeight, TCustomktTreeList::MeasureTextHeight(large));
  FreeObj(large);
}

TEST_F(WriterTest, ImageListsRecalculateThroughTheirChangeLinks) {
  TImageList* images = TImageList::CreateSize(16, 16);
  TImageList* states = TImageList::CreateSize(16, 16);
  // Assigning a list updates the metrics at once, even without a window. Only a later change of
  // the list's size has to wait for one.
  tree->SetImages(images);
  tree->SetStateImages(states);
  EXPECT_EQ(tree->Metrics().imageWidth, 16);
  // Without a window a change waits for the window's own layout.
  images->SetSize(20, 20);
  EXPECT_EQ(tree->Metrics().imageWidth, 16);
  // Creating the window runs the layout, which picks up the size the list was given in the
  // meantime.
  tree->HandleNeeded();
  EXPECT_EQ(tree->Metrics().imageWidth, 20);
  // Each list reports its own changes: resizing one moves its width and leaves the other's where
  // it was.
  const struct {
    TImageList* list;
    int width, imageWidth, stateWidth;
  } steps[] = {{images, 24, 24, 16}, {states, 18, 24, 18}};
  for (const auto& s : steps) {
    s.list->SetSize(s.width, s.width);
    EXPECT_EQ(tree->Metrics().imageWidth, s.imageWidth);
    EXPECT_EQ(tree->Metrics().stateImageWidth, s.stateWidth);
  }
  // A list no longer assigned is no longer heard.
  tree->SetImages(nullptr);
  EXPECT_EQ(tree->Metrics().imageWidth, 0);
  tree->recalculations = 0;
  // The list is still alive and still announces its change. The count stays at zero because the
  // tree has taken its link off the list.
  images->SetSize(32, 32);
  EXPECT_EQ(tree->recalculations, 0);
  // A freed list is forgotten.
  FreeObj(states);
  EXPECT_EQ(tree->StateImages(), nullptr);
  EXPECT_EQ(tree->Metrics().stateImageWidth, 0);
  FreeObj(images);
}

// --- rows measured in text lines -----------------------------------------------------------------

TEST_F(WriterTest, AutoHeightRowsTakeTheLinesTheirWidestCellNeeds) {
  const AnsiString word = "WWWW";
  const int wordWidth = TCustomktTreeList::MeasureTextWidth(tree->Font(), word);
  tree->SetOptions(tree->Options() & ~ktoAutoWidth);
  // The column holds one word but not two, so three words break into three lines. AutoWidth is off
  // because it would stretch the column.
  tree->Columns(1)->SetWidth(wordWidth + 10);
  tree->SetOptionsEx(tree->OptionsEx() | ktxRowAutoHeight);
  ASSERT_EQ(tree->GetHeaderPanelRowCount(), 1);
  TktTreeListNode* node = Node("R1");
  const int textHeight = tree->Metrics().textHeight;
  // A limit of -1 means no limit: three words take three lines, and with a limit of 2 they are cut
  // to two.
  const struct {
    const char* text;
    int maxLines;
    int lines;
  } cases[] = {{"WWWW", -1, 1}, {"WWWW WWWW WWWW", -1, 3}, {"WWWW WWWW WWWW", 2, 2}};
  for (const auto& k : cases) {
    tree->SetMaxRowLineCount(k.maxLines);
    tree->SetNodeString(node, 1, k.text);
    // Both caches are emptied, or the row would answer with the lines of the case before.
    node->RowHeightCache = 0;
    node->RowLineCountCache = 0;
    // The height goes in as the lowest value allowed and comes back as the height the lines need.
    int lineHeight = tree->DefaultRowHeight();
    EXPECT_EQ(tree->GetRowLineCount(node, lineHeight), k.lines) << k.text << k.maxLines;
    EXPECT_GE(lineHeight, k.lines * textHeight) << k.text << k.maxLines;
    // The upper bound leaves room for the padding of the cell but not for another line of text.
    EXPECT_LT(lineHeight, (k.lines + 1) * textHeight) << k.text << k.maxLines;
    // The row is as high as its lines.
    const int row = tree->CalcRowHeight(node, tree->DefaultRowHeight(), true);
    if (k.lines == 1)
      EXPECT_EQ(row, tree->DefaultRowHeight()) << k.text;
    else
      EXPECT_EQ(row, lineHeight) << k.text << k.maxLines;
  }
  // A single-text row and a row of cached lines answer without measuring.
  tree->StoreRowHeight(node, 40, 5);
  int lineHeight = 0;
  EXPECT_EQ(tree->GetRowLineCount(node, lineHeight), 5);
}

TEST_F(WriterTest, WithoutAMeasuringColumnTheLineCountIsMinusOne) {
  // Columns are only ever removed, so the case with two must come before the one with none.
  const struct {
    int columns;
    int lines;
  } cases[] = {{2, 1}, {0, -1}};
  for (const auto& k : cases) {
    while (tree->ColumnCount() > k.columns) FreeObj(tree->Columns(tree->ColumnCount() - 1));
    TktTreeListNode* node = roots[0];
    node->RowHeightCache = 0;
    node->RowLineCountCache = 0;
    // The height passed in is a lower bound that has to survive even when nothing could be
    // measured.
    int lineHeight = 17;
    EXPECT_EQ(tree->GetRowLineCount(node, lineHeight), k.lines) << k.columns;
    EXPECT_GE(lineHeight, 17);
  }
}

// --- group footer rows ---------------------------------------------------------------------------

class TFooterTreeList : public TSelectingTreeList {
  KL_CLASS(TFooterTreeList, TSelectingTreeList)
 public:
  explicit TFooterTreeList(TComponent* AOwner) : TSelectingTreeList(AOwner) {}
  bool IsNodeFooterVisible() override { return true; }
  // Only level 0 has a footer, so the last child of an expanded root carries exactly one.
  bool HasLevelFooter(int Level) override { return Level == 0; }
};

TEST(FooterRect, AGroupFooterIsIndentedByItsLevelAndScrolls) {
  TForm* form = Create<TForm>(nullptr);
  form->SetBounds(0, 0, 500, 400);
  auto* tree = Create<TFooterTreeList>(form);
  tree->SetParent(form);
  tree->SetBorderStyle(bsNone);
  tree->SetBounds(0, 0, 400, 300);
  // The content is wider than the 400-pixel control, or LeftCoord would be clamped to 0 and the
  // scrolled cases could not be set up.
  tree->Bands()->Items(0)->SetWidth(600);
  tree->CreateColumn()->SetWidth(600);
  TktTreeListNode* root = tree->AddNode();
  root->AddChild();
  TktTreeListNode* last = root->AddChild();
  root->Expand(false);
  ASSERT_EQ(tree->GetNodeFooterCount(last), 1);
  TktTreeListDrawInfo d;
  tree->CalcDrawInfo(d);
  const int h = tree->Metrics().nodeFooterRowHeight;
  const int total = tree->GetBandsTotalWidth();
  // The left side is the indent of 16, present only with the root shown, less the scrolled
  // distance: 16 - 10 = 6 in the last case. The right side is the total width less the same
  // distance and the inset, so the inset narrows the footer at the right only.
  const struct {
    bool showRoot;
    int leftCoord, inset;
    int left, right;  // from the rows' left edge
  } cases[] = {{true, 0, 0, 16, total}, {false, 0, 3, 0, total - 3}, {true, 10, 0, 6, total - 10}};
  for (const auto& k : cases) {
    tree->SetShowRoot(k.showRoot);
    tree->SetLeftCoord(k.leftCoord);
    ASSERT_EQ(tree->LeftCoord(), k.leftCoord);
    // The rectangle is placed relative to the rows area in the draw info, which has to be computed
    // again after the root or the scroll position changed.
    tree->CalcDrawInfo(d);
    TRect r;
    tree->GetNodeFooterRect(last, 0, r, d, k.inset, 100);
    EXPECT_EQ(r, TRect(d.rows.Left + k.left, 100, d.rows.Left + k.right, 100 + h))
        << k.showRoot << k.leftCoord;
  }
  // The left side never leaves the rows area.
  tree->SetShowRoot(false);
  // Without an indent the left side would lie at 0 - 40, so it has to be held at the edge of the
  // rows.
  tree->SetLeftCoord(40);
  tree->CalcDrawInfo(d);
  TRect r;
  tree->GetNodeFooterRect(last, 0, r, d, 0, 0);
  EXPECT_EQ(r.Left, d.rows.Left);
  FreeObj(form);
}

}  // namespace properties_tests

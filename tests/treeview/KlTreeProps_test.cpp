// The tree's published settings: their defaults, the refresh marks of their
// writers, the writers' special rules, and the two selection and background
// rules that keep the tree consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Forms.h"
#include "KlTreeControl.h"

namespace tree_props_test {

using kl::TKlBkGndType;

// Records the refresh marks as letters.
class TMarkTree : public TKlTree {
  KL_CLASS(TMarkTree, TKlTree)
 public:
  using TKlTree::TKlTree;
  // Each override records its letter and then calls the inherited method, so the tree still
  // refreshes as usual. If an inherited mark raises another mark through a virtual call, that
  // letter is recorded too; the expected strings therefore describe everything raised, not just
  // the writer's direct calls.
  void MarkUpdateNeeded() override {
    marks += 'U';
    TKlTree::MarkUpdateNeeded();
  }
  void MarkContentWidth() override {
    marks += 'W';
    TKlTree::MarkContentWidth();
  }
  // The letter is H because R belongs to MarkRepaintRows; the two marks are separate and can
  // appear together, as in "AHRU".
  void MarkRowsStale() override {
    marks += 'H';
    TKlTree::MarkRowsStale();
  }
  void MarkRecountVisible() override {
    marks += 'C';
    TKlTree::MarkRecountVisible();
  }
  void MarkRepaintAll() override {
    marks += 'A';
    TKlTree::MarkRepaintAll();
  }
  void MarkRepaintRows() override {
    marks += 'R';
    TKlTree::MarkRepaintRows();
  }
  // The distinct letters since the last call, sorted.
  std::string Take() {
    // Works on a copy so that the record can be emptied before returning. A record of "UAUH" is
    // sorted to "AHUU" and comes back as "AHU", so neither the order nor the number of marks
    // matters to a comparison.
    std::string r = marks;
    std::sort(r.begin(), r.end());
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    r.erase(std::unique(r.begin(), r.end()), r.end());
    // Without this, marks of a setup step or of an earlier write would leak into the next result.
    marks.clear();
    return r;
  }
  // Grows until Take empties it. Marks raised while the TKlTree constructor runs do not land here,
  // because virtual calls at that point still go to the base versions.
  std::string marks;
};

// Every test gets its own fixture object and form. The tests pass the form to Create for their
// trees, and only the writer table frees its trees itself.
class TreePropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
  }
  // Also runs after a failed ASSERT, which leaves the test body but not the fixture's cleanup.
  void TearDown() override { form->Free(); }
  TForm* form = nullptr;
};

// One row of the defaults table. Flags, numbers, enum values and colours all convert to long long,
// so a single comparison serves them all. Values that do not convert, such as pointers, strings
// and the set of border sides, are compared inside the reader, which then yields 1 for a match.
struct TDefault {
  const char* name;
  std::function<long long(TKlTree*)> read;
  long long expected;
};

// Pins the published defaults, on which other tests here build: LineHeight 17 is the base for the
// bar height, and MultiSelect being on is what lets several items be selected together.
TEST_F(TreePropsTest, ANewTreeHasEveryDefault) {
  using T = TKlTree;
  // Rows ending in "== nullptr", "Empty()" or a string comparison expect 1, meaning that the
  // condition holds. When one of them fails, the message shows 0 against 1 and not the real value.
  // PathSeparator is compared as a character code.
  const std::vector<TDefault> defaults = {
      {"ActiveBorderType", [](T* t) { return t->ActiveBorderType(); }, kl::fbtSunken},
      {"AdjustMultilineHeight", [](T* t) { return t->AdjustMultilineHeight(); }, 1},
      {"AlwaysKeepFocus", [](T* t) { return t->AlwaysKeepFocus(); }, 0},
      {"AlwaysKeepSelection", [](T* t) { return t->AlwaysKeepSelection(); }, 1},
      {"AutoCollapse", [](T* t) { return t->AutoCollapse(); }, 0},
      {"AutoExpand", [](T* t) { return t->AutoExpand(); }, 0},
      {"AutoLineHeight", [](T* t) { return t->AutoLineHeight(); }, 1},
      {"AutoLookup", [](T* t) { return t->AutoLookup(); }, 0},
      {"AutoResizeColumns", [](T* t) { return t->AutoResizeColumns(); }, 1},
      {"Background empty", [](T* t) { return t->Background()->Empty(); }, 1},
      {"BackgroundType", [](T* t) { return t->BackgroundType(); }, kl::bgtColorFill},
      {"BarStyle", [](T* t) { return t->BarStyle(); }, 0},
      {"BarStyleVerticalLines", [](T* t) { return t->BarStyleVerticalLines(); }, 0},
      {"BkColor", [](T* t) { return t->BkColor(); }, clWindow},
      {"BorderSides", [](T* t) { return t->BorderSides() == kl::AllBorderSides; }, 1},
      {"BorderStyle", [](T* t) { return t->BorderStyle(); }, bsSingle},
      {"ChangeDelay", [](T* t) { return t->ChangeDelay(); }, 500},
      {"ChangeStateImage", [](T* t) { return t->ChangeStateImage(); }, 0},
      {"CheckBoxGlyph empty", [](T* t) { return t->CheckBoxGlyph()->Empty(); }, 1},
      {"CheckBoxSize", [](T* t) { return t->CheckBoxSize(); }, 15},
      {"CustomCheckboxes", [](T* t) { return t->CustomCheckboxes(); }, 0},
      {"CustomPlusMinus", [](T* t) { return t->CustomPlusMinus(); }, 0},
      {"DeselectChildrenOnCollapse", [](T* t) { return t->DeselectChildrenOnCollapse(); }, 0},
      {"DoInplaceEdit", [](T* t) { return t->DoInplaceEdit(); }, 1},
      {"DoubleBuffered", [](T* t) { return t->DoubleBuffered(); }, 0},
      {"DragAllowed", [](T* t) { return t->DragAllowed(); }, 0},
      {"DragExpandDelay", [](T* t) { return t->DragExpandDelay(); }, 500},
      {"DraggableSections", [](T* t) { return t->DraggableSections(); }, 0},
      {"DragImageMode", [](T* t) { return t->DragImageMode(); }, dimNever},
      {"DragRectAcceptColor", [](T* t) { return t->DragRectAcceptColor(); }, clGreen},
      {"DragRectDenyColor", [](T* t) { return t->DragRectDenyColor(); }, clRed},
      {"DragScrollInterval", [](T* t) { return t->DragScrollInterval(); }, 100},
      {"DragTrgDrawMode", [](T* t) { return t->DragTrgDrawMode(); }, SelColorRect},
      {"DragType", [](T* t) { return t->DragType(); }, dtFramework},
      {"DrawFocusRect", [](T* t) { return t->DrawFocusRect(); }, 1},
      {"ExpandOnDblClick", [](T* t) { return t->ExpandOnDblClick(); }, 1},
      {"ExpandOnDragOver", [](T* t) { return t->ExpandOnDragOver(); }, 0},
      {"ExplorerEditMode", [](T* t) { return t->ExplorerEditMode(); }, 0},
      {"FilteredVisibility", [](T* t) { return t->FilteredVisibility(); }, 0},
      {"Flat", [](T* t) { return t->Flat(); }, 0},
      {"FlatFocusedScrollbars", [](T* t) { return t->FlatFocusedScrollbars(); }, 1},
      {"FocusedSelectColor", [](T* t) { return t->FocusedSelectColor(); }, clHighlight},
      {"FocusedSelectTextColor", [](T* t) { return t->FocusedSelectTextColor(); }, clHighlightText},
      {"ForcedScrollBars", [](T* t) { return t->ForcedScrollBars(); }, ssNone},
      {"FullRowSelect", [](T* t) { return t->FullRowSelect(); }, 1},
      {"GradientStartColor", [](T* t) { return t->GradientStartColor(); }, clBlack},
      {"GradientEndColor", [](T* t) { return t->GradientEndColor(); }, clBlack},
      {"GradientSteps", [](T* t) { return t->GradientSteps(); }, 64},
      {"HeaderHotTrack", [](T* t) { return t->HeaderHotTrack(); }, 0},
      {"HeaderUseTreeFont", [](T* t) { return t->HeaderUseTreeFont(); }, 1},
      {"HideFocusRect", [](T* t) { return t->HideFocusRect(); }, 0},
      {"HideHintOnMove", [](T* t) { return t->HideHintOnMove(); }, 1},
      {"HideHintOnTimer", [](T* t) { return t->HideHintOnTimer(); }, 0},
      {"HideHorzScrollBar", [](T* t) { return t->HideHorzScrollBar(); }, 0},
      {"HideVertScrollBar", [](T* t) { return t->HideVertScrollBar(); }, 0},
      {"HideSelectColor", [](T* t) { return t->HideSelectColor(); }, clBtnFace},
      {"HideSelectTextColor", [](T* t) { return t->HideSelectTextColor(); }, clBtnShadow},
      {"HideSelection", [](T* t) { return t->HideSelection(); }, 0},
      {"HintType", [](T* t) { return t->HintType(); }, shtHintOrText},
      {"HorizontalLines", [](T* t) { return t->HorizontalLines(); }, 0},
      {"HorzDivLinesColor", [](T* t) { return t->HorzDivLinesColor(); }, clBtnFace},
      {"VertDivLinesColor", [](T* t) { return t->VertDivLinesColor(); }, clBtnFace},
      {"IgnoreEnabled", [](T* t) { return t->IgnoreEnabled(); }, 0},
      {"ImageForm", [](T* t) { return t->ImageForm() == nullptr; }, 1},
      {"Images", [](T* t) { return t->Images() == nullptr; }, 1},
      {"Images2", [](T* t) { return t->Images2() == nullptr; }, 1},
      {"IncrementalSearch", [](T* t) { return t->IncrementalSearch(); }, 0},
      {"InactiveBorderType", [](T* t) { return t->InactiveBorderType(); }, kl::fbtSunkenOuter},
      {"InplaceEditorDelay", [](T* t) { return t->InplaceEditorDelay(); }, 500},
      {"ItemIndent", [](T* t) { return t->ItemIndent(); }, 17},
      {"KeepSelectionWithinLevel", [](T* t) { return t->KeepSelectionWithinLevel(); }, 0},
      {"LeftPosition", [](T* t) { return t->LeftPosition(); }, 0},
      {"LineHeight", [](T* t) { return t->LineHeight(); }, 17},
      {"LineHintColor", [](T* t) { return t->LineHintColor(); }, clWindow},
      {"LineHintMode", [](T* t) { return t->LineHintMode(); }, shmLong},
      {"LineHintTimeout", [](T* t) { return t->LineHintTimeout(); }, 3000},
      {"LineHintType", [](T* t) { return t->LineHintType(); }, lhtSmart},
      {"LinesColor", [](T* t) { return t->LinesColor(); }, clBtnFace},
      {"LinesStyle", [](T* t) { return t->LinesStyle(); }, psDot},
      {"MainTextType", [](T* t) { return t->MainTextType(); }, sftText},
      {"MainTreeColumn", [](T* t) { return t->MainTreeColumn(); }, 0},
      {"MouseFrameSelect", [](T* t) { return t->MouseFrameSelect(); }, 1},
      {"MoveFocusOnCollapse", [](T* t) { return t->MoveFocusOnCollapse(); }, 0},
      {"MultiSelect", [](T* t) { return t->MultiSelect(); }, 1},
      {"MultiSelectLevel", [](T* t) { return t->MultiSelectLevel(); }, -1},
      {"NoBlendSelected", [](T* t) { return t->NoBlendSelected(); }, 0},
      {"OwnerDrawByColumn", [](T* t) { return t->OwnerDrawByColumn(); }, 1},
      {"OwnerDrawMask", [](T* t) { return t->OwnerDrawMask() == L"~~@~~"; }, 1},
      {"PathSeparator", [](T* t) { return t->PathSeparator(); }, '\\'},
      {"PlusMinusTransparent", [](T* t) { return t->PlusMinusTransparent(); }, 0},
      {"QuickEditMode", [](T* t) { return t->QuickEditMode(); }, 0},
      {"RightAlignedText", [](T* t) { return t->RightAlignedText(); }, 0},
      {"RightAlignedTree", [](T* t) { return t->RightAlignedTree(); }, 0},
      {"RightClickSelect", [](T* t) { return t->RightClickSelect(); }, 1},
      {"RowHotTrack", [](T* t) { return t->RowHotTrack(); }, 0},
      {"RowSelect", [](T* t) { return t->RowSelect(); }, 1},
      {"ScrollBackground", [](T* t) { return t->ScrollBackground(); }, 0},
      {"ScrollbarOpposite", [](T* t) { return t->ScrollbarOpposite(); }, 0},
      {"ScrollTracking", [](T* t) { return t->ScrollTracking(); }, 0},
      {"SelectColumn", [](T* t) { return t->SelectColumn(); }, -1},
      {"SelectionMode", [](T* t) { return t->SelectionMode(); }, smUsual},
      {"ShowButtons", [](T* t) { return t->ShowButtons(); }, 1},
      {"ShowLines", [](T* t) { return t->ShowLines(); }, 1},
      {"ShowRoot", [](T* t) { return t->ShowRoot(); }, 0},
      {"ShowRootButtons", [](T* t) { return t->ShowRootButtons(); }, 1},
      {"ShowCheckboxes", [](T* t) { return t->ShowCheckboxes(); }, 0},
      {"ShowColumns", [](T* t) { return t->ShowColumns(); }, 0},
      {"ShowEmptyImages", [](T* t) { return t->ShowEmptyImages(); }, 0},
      {"ShowEmptyImages2", [](T* t) { return t->ShowEmptyImages2(); }, 0},
      {"ShowImages", [](T* t) { return t->ShowImages(); }, 1},
      {"ShowLeafButton", [](T* t) { return t->ShowLeafButton(); }, 0},
      {"SortDir", [](T* t) { return t->SortDir(); }, sdAscend},
      {"SortMode", [](T* t) { return t->SortMode(); }, smNone},
      {"SortSection", [](T* t) { return t->SortSection(); }, 0},
      {"SortType", [](T* t) { return t->SortType(); }, stText},
      {"Storage", [](T* t) { return t->Storage() == nullptr; }, 1},
      {"StoragePath", [](T* t) { return t->StoragePath() == "Tree"; }, 1},
      {"StripedItems", [](T* t) { return t->StripedItems(); }, 0},
      {"StripedOddColor", [](T* t) { return t->StripedOddColor(); }, clBtnShadow},
      {"StripedEvenColor", [](T* t) { return t->StripedEvenColor(); }, clBtnHighlight},
      {"TextColor", [](T* t) { return t->TextColor(); }, clWindowText},
      {"TrackColor", [](T* t) { return t->TrackColor(); }, clHighlight},
      {"Tracking", [](T* t) { return t->Tracking(); }, 1},
      {"UnderlineTracked", [](T* t) { return t->UnderlineTracked(); }, 1},
      {"UseCustomScrollBars", [](T* t) { return t->UseCustomScrollBars(); }, 1},
      {"UseSystemHintColors", [](T* t) { return t->UseSystemHintColors(); }, 0},
      {"UseXPThemes", [](T* t) { return t->UseXPThemes(); }, 1},
      {"VerticalLines", [](T* t) { return t->VerticalLines(); }, 0},
      {"VerticalLinesLong", [](T* t) { return t->VerticalLinesLong(); }, 1},
      {"VirtualityLevel", [](T* t) { return t->VirtualityLevel(); }, vlNone},
  };
  // All rows read this one tree, to which no setter is applied, so a reader must not change state
  // or it would disturb the rows after it.
  TKlTree* t = Create<TKlTree>(form);
  // EXPECT rather than ASSERT, so one run reports every default that differs, each with its row
  // name.
  for (const TDefault& d : defaults) EXPECT_EQ(d.read(t), d.expected) << d.name;
}

// One row of the writer table. The write function runs twice on the same tree, so any preparation
// inside it is repeated as well and must also be quiet the second time.
struct TWriterCase {
  const char* name;
  // The rows are generic lambdas; their parameter becomes TMarkTree*, which is what gives them
  // access to Take for dropping the marks of a preparation step.
  std::function<void(TMarkTree*)> write;
  // Compared directly with the result of Take, so the letters must be distinct and in alphabetical
  // order: "AHU" can match, "UAH" never can. An empty string means that the writer raises no mark
  // at all.
  const char* marks;
  // Set only for RowSelect. That row writes true, which is already the default, and still expects
  // "AHU" both times.
  bool repeats = false;  // the writer marks again with an unchanged value
};

// Checks two things for each writer: the exact set of marks for a change, and silence when the
// same value is written again, unless the row says that it repeats.
TEST_F(TreePropsTest, WritersSetTheirRefreshMarksAndNoneWhenUnchanged) {
  // A writer whose marks depend on other settings has a row name that states the condition.
  // CheckBoxSize gives "U" while check boxes are hidden and "AUW" once they are shown. LinesColor
  // needs no preparation for its "with lines" case, because ShowLines is on by default. Each row
  // must write a value different from the default, or the first pass has no change to observe;
  // RowSelect is the exception.
  const std::vector<TWriterCase> cases = {
      {"AdjustMultilineHeight", [](auto* t) { t->SetAdjustMultilineHeight(false); }, "ACHRU"},
      {"AutoLineHeight", [](auto* t) { t->SetAutoLineHeight(false); }, "AHU"},
      {"BarStyle", [](auto* t) { t->SetBarStyle(true); }, "ACHUW"},
      {"BarStyleVerticalLines without BarStyle", [](auto* t) { t->SetBarStyleVerticalLines(true); },
       ""},
      {"BarStyleVerticalLines with BarStyle",
       [](auto* t) {
         // Turning BarStyle on raises "ACHUW" by itself. Taking those marks away leaves only the
         // "AU" of the vertical lines setting to be compared.
         t->SetBarStyle(true);
         t->Take();
         t->SetBarStyleVerticalLines(true);
       },
       "AU"},
      {"BkColor", [](auto* t) { t->SetBkColor(clRed); }, "ACHU"},
      {"ChangeStateImage", [](auto* t) { t->SetChangeStateImage(true); }, "RU"},
      {"CheckBoxSize without check boxes", [](auto* t) { t->SetCheckBoxSize(20); }, "U"},
      {"CheckBoxSize with check boxes",
       [](auto* t) {
         // The Take after this call is essential: ShowCheckboxes raises "AUW", the same set this
         // row expects from CheckBoxSize, so without it the row would pass even if CheckBoxSize
         // raised nothing.
         t->SetShowCheckboxes(true);
         t->Take();
         t->SetCheckBoxSize(20);
       },
       "AUW"},
      {"CustomCheckboxes without check boxes", [](auto* t) { t->SetCustomCheckboxes(true); }, ""},
      {"CustomPlusMinus", [](auto* t) { t->SetCustomPlusMinus(true); }, "AUW"},
      {"FilteredVisibility", [](auto* t) { t->SetFilteredVisibility(true); }, "ACHRUW"},
      {"HideHorzScrollBar", [](auto* t) { t->SetHideHorzScrollBar(true); }, "ACHU"},
      {"HorizontalLines", [](auto* t) { t->SetHorizontalLines(true); }, "AHRU"},
      {"HorzDivLinesColor without lines", [](auto* t) { t->SetHorzDivLinesColor(clRed); }, ""},
      {"VertDivLinesColor with lines",
       [](auto* t) {
         // Showing the lines raises "AU", exactly what the colour writer should raise, so these
         // marks must be taken away before the colour is written.
         t->SetVerticalLines(true);
         t->Take();
         t->SetVertDivLinesColor(clRed);
       },
       "AU"},
      {"ItemIndent", [](auto* t) { t->SetItemIndent(20); }, "AU"},
      {"LinesColor with lines", [](auto* t) { t->SetLinesColor(clRed); }, "AU"},
      {"MultiSelect", [](auto* t) { t->SetMultiSelect(false); }, "U"},
      {"MultiSelectLevel", [](auto* t) { t->SetMultiSelectLevel(2); }, "U"},
      {"PlusMinusTransparent", [](auto* t) { t->SetPlusMinusTransparent(true); }, "RU"},
      {"RowSelect (no unchanged test)", [](auto* t) { t->SetRowSelect(true); }, "AHU", true},
      {"ShowButtons", [](auto* t) { t->SetShowButtons(false); }, "RUW"},
      {"ShowCheckboxes", [](auto* t) { t->SetShowCheckboxes(true); }, "AUW"},
      {"ShowEmptyImages without images", [](auto* t) { t->SetShowEmptyImages(true); }, ""},
      {"ShowImages", [](auto* t) { t->SetShowImages(false); }, "ARUW"},
      {"ShowLeafButton", [](auto* t) { t->SetShowLeafButton(true); }, "RUW"},
      {"ShowRootButtons", [](auto* t) { t->SetShowRootButtons(false); }, "RUW"},
      {"TextColor", [](auto* t) { t->SetTextColor(clRed); }, "ACHU"},
      {"VerticalLines", [](auto* t) { t->SetVerticalLines(true); }, "AU"},
      {"LineHeight",
       [](auto* t) {
         // SetLineHeight is ignored while the automatic height is on, so that is switched off
         // first. Its own marks are "AHU", equal to the expected ones, and have to be dropped
         // before the real write.
         t->SetAutoLineHeight(false);
         t->Take();
         t->SetLineHeight(30);
       },
       "AHU"},
  };
  for (const TWriterCase& c : cases) {
    // A fresh tree for each row starts every writer from the defaults and keeps settings of one
    // row out of the next.
    auto* t = Create<TMarkTree>(form);
    c.write(t);
    EXPECT_EQ(t->Take(), c.marks) << c.name;
    c.write(t);
    // The first Take has emptied the record, so what is found here comes from the second write
    // alone.
    EXPECT_EQ(t->Take(), c.repeats ? c.marks : "") << c.name << " written again";
    t->Free();
  }
}

TEST_F(TreePropsTest, LineHeightFollowsTheAutomaticRule) {
  TKlTree* t = Create<TKlTree>(form);
  // Under the automatic rule the value is dropped, not stored for later: the height stays at 17,
  // and the test writes 40 again after switching the rule off.
  t->SetLineHeight(40);
  EXPECT_EQ(t->LineHeight(), 17) << "ignored under AutoLineHeight";
  t->SetAutoLineHeight(false);
  t->SetLineHeight(40);
  EXPECT_EQ(t->LineHeight(), 40);
  // Zero is a request for the default height and reads back as DefaultLineHeight().
  t->SetLineHeight(0);
  EXPECT_EQ(t->LineHeight(), t->DefaultLineHeight());
}

TEST_F(TreePropsTest, BarStyleSetsColoursAndDoesNotRestoreThem) {
  TKlTree* t = Create<TKlTree>(form);
  // Overwrites three colours that start as clWindow, clWindowText and clBtnFace. The automatic
  // line height also grows, from 17 to 17 + 2 = 19.
  t->SetBarStyle(true);
  EXPECT_EQ(t->BkColor(), clBtnFace);
  EXPECT_EQ(t->TextColor(), clBtnText);
  EXPECT_EQ(t->LinesColor(), clBtnShadow);
  EXPECT_EQ(t->LineHeight(), 19) << "two more pixels for the bars";
  // Switching the style off does not bring the earlier colours back; code that wants them has to
  // set them again itself.
  t->SetBarStyle(false);
  EXPECT_EQ(t->BkColor(), clBtnFace);
  EXPECT_EQ(t->TextColor(), clBtnText);
  EXPECT_EQ(t->LinesColor(), clBtnShadow);
}

TEST_F(TreePropsTest, WritersWithRulesOfTheirOwn) {
  TKlTree* t = Create<TKlTree>(form);
  t->SetShowColumns(true);
  EXPECT_FALSE(t->ShowColumns()) << "no sections: ignored";
  // Two sections give the valid indexes 0 and 1. The column checks further down rely on exactly
  // this count.
  t->HeaderSections()->AddSection();
  t->HeaderSections()->AddSection();
  t->SetShowColumns(true);
  EXPECT_TRUE(t->ShowColumns());

  // The link works in one direction: switching RowSelect off also clears FullRowSelect, which is
  // on by default, while switching it on again does not bring it back.
  t->SetRowSelect(false);
  EXPECT_FALSE(t->FullRowSelect());
  t->SetRowSelect(true);
  EXPECT_FALSE(t->FullRowSelect()) << "turning RowSelect on leaves FullRowSelect";

  t->SetMainTreeColumn(1);
  EXPECT_EQ(t->MainTreeColumn(), 1);
  // Index 3 does not exist with two sections. The writer then falls back to column 0 and does not
  // keep the previous 1.
  t->SetMainTreeColumn(3);
  EXPECT_EQ(t->MainTreeColumn(), 0);

  t->SetSelectColumn(1);
  // SelectColumn treats bad indexes differently from MainTreeColumn: both -2, below the range, and
  // 2, one past the last section, leave the earlier value 1 in place.
  t->SetSelectColumn(-2);
  EXPECT_EQ(t->SelectColumn(), 1);
  t->SetSelectColumn(2);
  EXPECT_EQ(t->SelectColumn(), 1) << "no such section";

  // Zero steps is not accepted as a value; the reader still gives the default of 64.
  t->SetGradientSteps(0);
  EXPECT_EQ(t->GradientSteps(), 64);

  // Kept without behaviour, but kept.
  t->SetDoubleBuffered(true);
  t->SetExplorerEditMode(true);
  t->SetPathSeparator('/');
  t->SetScrollBackground(true);
  EXPECT_TRUE(t->DoubleBuffered());
  EXPECT_TRUE(t->ExplorerEditMode());
  EXPECT_EQ(t->PathSeparator(), '/');
  EXPECT_TRUE(t->ScrollBackground());

  // Settings of the header.
  t->SetDraggableSections(true);
  // The tree's setters are checked by reading the header, which shows that the values reach the
  // object that uses them and are not merely held by the tree.
  t->SetStickyHeaderSections(true);
  t->SetRightAlignedText(true);
  EXPECT_TRUE(t->Header()->AllowDrag());
  EXPECT_TRUE(t->Header()->StickySections());
  EXPECT_TRUE(t->Header()->RightAlignedText());
}

TEST_F(TreePropsTest, DragTypeMakesADropTargetOnlyWithAWindowAfterLoading) {
  // Loading starts before the trees exist, so both drag types below are written in the loading
  // state.
  form->BeginLoading();
  TKlTree* t = Create<TKlTree>(form);
  t->SetParent(form);
  // Gives this tree's view a window up front, so that loading is the only thing holding back the
  // drop target.
  t->View()->HandleNeeded();
  t->SetDragType(dtOLE);
  EXPECT_EQ(t->DropTarget(), nullptr) << "nothing while loading";
  // The counterpart: it gets neither a parent nor a window, so the end of loading must not give it
  // a drop target even though its drag type asks for one.
  TKlTree* windowless = Create<TKlTree>(form);
  windowless->SetDragType(dtBoth);
  // The drop target appears here without another call of SetDragType; the type written during
  // loading takes effect when loading ends.
  form->EndLoading();
  EXPECT_NE(t->DropTarget(), nullptr);
  EXPECT_EQ(windowless->DropTarget(), nullptr) << "the view has no window";
  // dtFramework, the default type, needs no drop target, so the existing one is taken away again.
  t->SetDragType(dtFramework);
  EXPECT_EQ(t->DropTarget(), nullptr);
}

// Turning multiple selection off leaves one selection: the focused item.
TEST_F(TreePropsTest, MultiSelectOffKeepsOnlyTheFocusedItemSelected) {
  TKlTree* t = Create<TKlTree>(form);
  TKlTreeItem* a = t->Items()->AddChild(nullptr, L"a");
  TKlTreeItem* b = t->Items()->AddChild(nullptr, L"b");
  TKlTreeItem* c = t->Items()->AddChild(nullptr, L"c");
  TKlTreeItem* d = t->Items()->AddChild(nullptr, L"d");
  t->DoSetFocused(b, true);  // focusing selects it
  // With multiple selection on, these add to the selection that focusing made. That gives b, a and
  // c, a count of 3, while d stays unselected as a control.
  a->SetSelected(true);
  c->SetSelected(true);
  // ASSERT, because the checks below would prove nothing if several items were not selected to
  // begin with.
  ASSERT_EQ(t->GetSelectedCount(), 3);
  t->SetMultiSelect(false);
  // Every item is asked in two ways, through GetSelected and through its isSelected state, so that
  // the two answers cannot drift apart unnoticed.
  for (TKlTreeItem* i : {a, c, d}) {
    EXPECT_FALSE(i->GetSelected());
    EXPECT_FALSE(i->GetState(isSelected));
  }
  EXPECT_TRUE(b->GetSelected());
  EXPECT_TRUE(b->GetState(isSelected));
  // The tree's own view of the selection must agree with the items: b is the selected item and the
  // count falls from 3 to 1.
  EXPECT_EQ(t->GetSelected(), b);
  EXPECT_EQ(t->GetSelectedCount(), 1);
}

// A picture type needs a picture; colour and gradient types do not.
TEST_F(TreePropsTest, BackgroundTypeTestsTheRequestedType) {
  TKlTree* t = Create<TKlTree>(form);
  t->SetParent(form);
  t->SetUseXPThemes(false);
  // Seven types, tried in every ordered pair including a type with itself, which makes 49
  // transitions on one tree that has no picture yet.
  const TKlBkGndType all[] = {kl::bgtColorFill,    kl::bgtHorzGradient,  kl::bgtVertGradient,
                              kl::bgtTileBitmap,   kl::bgtStretchBitmap, kl::bgtCenterBitmap,
                              kl::bgtTopLeftBitmap};
  for (TKlBkGndType from : all) {
    for (TKlBkGndType to : all) {
      // A picture type is refused here as well, so the real starting point is then a colour fill.
      // The result must depend only on the type requested next, not on the one before it.
      t->SetBackgroundType(from);
      t->SetBackgroundType(to);
      bool picture = to == kl::bgtTileBitmap || to == kl::bgtStretchBitmap ||
                     to == kl::bgtCenterBitmap || to == kl::bgtTopLeftBitmap;
      // A refused picture type becomes a colour fill and does not leave the old type standing:
      // going from bgtHorzGradient to bgtTileBitmap ends at bgtColorFill, not at the gradient.
      EXPECT_EQ(t->BackgroundType(), picture ? kl::bgtColorFill : to)
          << "from " << from << " to " << to;
    }
  }
  // Still without a picture, so this falls back to a colour fill before the repaint, and painting
  // must not change the type either.
  t->SetBackgroundType(kl::bgtTileBitmap);
  t->Repaint();  // paints a colour fill and ends
  EXPECT_EQ(t->BackgroundType(), kl::bgtColorFill);

  // Any non-empty bitmap will do; 4 by 4 pixels is enough. It has to be set before the type, since
  // the type is tested against the background at the moment it is written.
  TBitmap* picture = Create<TBitmap>();
  picture->SetWidth(4);
  picture->SetHeight(4);
  t->SetBackground(picture);
  // The test keeps ownership of its bitmap and frees it straight after SetBackground; the tile
  // type requested next must still find a picture in the tree.
  picture->Free();
  t->SetBackgroundType(kl::bgtTileBitmap);
  EXPECT_EQ(t->BackgroundType(), kl::bgtTileBitmap) << "with a picture it is kept";
}

}  // namespace tree_props_test

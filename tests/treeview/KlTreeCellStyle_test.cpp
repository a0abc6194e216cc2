// Cell styles: which style a cell uses, the shared picture, the ownership of
// a hosted control, its painting and the mouse input handed on to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DibSurface.h"
#include "EditFixtures.h"

namespace tree_cell_style_test {

using namespace tree_tests;

class CellStyleTest : public EditTreeTest {
 protected:
  // Four 60-pixel columns; the item under test uses styles and has Styles
  // styles of its own.
  TKlTreeItem* StyledItem(int Styles) {
    Columns({60, 60, 60, 60});
    TKlTreeItem* item = Add(L"styled");
    item->SetUseStyles(true);
    for (int i = 0; i < Styles; ++i) item->AddStyle();
    return item;
  }
};

TEST_F(CellStyleTest, LookupTable) {
  TKlTreeItem* item = StyledItem(2);
  tree->SetMainTreeColumn(1);
  TKlCellStyle* main = item->GetMainStyle();
  TKlCellStyle* s0 = item->GetStyles(0);
  TKlCellStyle* s1 = item->GetStyles(1);
  TKlCellStyle* scratch = View()->VirtStyle();
  std::vector<int> asked;
  Handle(tree->OnVirtualStyleNeeded, [&](TObject*, TKlTreeItem* I, int S, TKlCellStyle* Style) {
    EXPECT_EQ(I, item);
    EXPECT_EQ(Style, scratch);
    asked.push_back(S);
  });
  struct TCase {
    const char* name;
    bool virtualMode, useStyles;
    int section;
    bool useMainStyle;  // of that section, for the painter
    TKlCellStyle* forMouse;
    TKlCellStyle* forPaint;
  };
  const TCase cases[] = {
      {"no column", false, true, -1, false, main, nullptr},
      {"main tree column", false, true, 1, false, main, main},
      {"left of the main column: c = s", false, true, 0, false, s0, s0},
      {"right of it: c = s - 1", false, true, 2, false, s1, s1},
      {"beyond the styles: main", false, true, 3, false, main, main},
      {"UseMainStyle: the painter takes main", false, true, 2, true, s1, main},
      {"virtual: the scratch style", true, true, 2, false, scratch, scratch},
      {"virtual ignores UseMainStyle", true, true, 2, true, scratch, scratch},
      {"item without styles", false, false, 2, false, nullptr, nullptr},
  };
  for (const TCase& c : cases) {
    tree->SetVirtualityLevel(c.virtualMode ? vlTextAndStyles : vlNone);
    item->SetUseStyles(c.useStyles);
    asked.clear();
    EXPECT_EQ(View()->GetCellStyle(item, c.section), c.forMouse) << c.name;
    if (c.section >= 0) {
      Section(c.section)->SetUseMainStyle(c.useMainStyle);
      EXPECT_EQ(View()->PaintCellStyle(item, Section(c.section)), c.forPaint) << c.name;
      Section(c.section)->SetUseMainStyle(false);
    }
    EXPECT_EQ(asked.empty(), !(c.virtualMode && c.useStyles)) << c.name;
    if (!asked.empty()) {
      EXPECT_EQ(asked[0], c.section) << c.name;
    }
  }
  tree->SetVirtualityLevel(vlNone);
}

TEST(CellStyle, AssignSharesTheBitmapAndFreeingLeavesItAlive) {
  TBitmap* picture = Create<TBitmap>();
  picture->SetSize(4, 4);
  TKlCellStyle* a = Create<TKlCellStyle>(nullptr);
  TKlCellStyle* b = Create<TKlCellStyle>(nullptr);
  a->Bitmap = picture;
  a->TextColor = clRed;
  a->Tag = 7;
  b->Assign(a);
  EXPECT_EQ(b->Bitmap, picture);
  EXPECT_EQ(b->TextColor, clRed);
  EXPECT_EQ(b->Tag, 0);  // the application's value stays
  TLiveToken alive(picture);
  b->Free();
  a->Free();
  ASSERT_TRUE(alive);
  EXPECT_EQ(picture->Width(), 4);
  picture->Free();
}

TEST_F(CellStyleTest, AReplacedControlOfANormalTreeIsDestroyed) {
  std::vector<std::string> log;
  int alive = 0;
  TKlTreeItem* item = StyledItem(1);
  TKlCellStyle* style = item->GetStyles(0);
  auto* first = new TFakeCellControl(&log, &alive);
  auto* second = new TFakeCellControl(&log, &alive);
  style->SetControl(first);
  EXPECT_EQ(first->OwnerStyle, style);
  style->SetControl(first);  // the same control: nothing
  EXPECT_EQ(alive, 2);
  style->SetControl(second);
  EXPECT_EQ(alive, 1) << "the replaced control is destroyed";
  EXPECT_EQ(style->Control(), second);
  tree->Items()->DeleteItem(item);
  EXPECT_EQ(alive, 0) << "the style's destruction destroys its control";
}

TEST_F(CellStyleTest, ControlsOfVirtualAndOwnerlessStylesAreOnlyReleased) {
  std::vector<std::string> log;
  int alive = 0;
  auto* a = new TFakeCellControl(&log, &alive);
  auto* b = new TFakeCellControl(&log, &alive);
  auto* c = new TFakeCellControl(&log, &alive);
  // The scratch style of virtual mode has no owner item.
  TKlCellStyle* scratch = View()->VirtStyle();
  scratch->SetControl(a);
  scratch->SetControl(b);
  EXPECT_EQ(alive, 3);
  EXPECT_EQ(a->OwnerStyle, nullptr) << "a released control keeps no link to the style";
  scratch->SetControl(nullptr);
  // A style of an item whose tree is in virtual mode.
  TKlTreeItem* item = StyledItem(1);
  TKlCellStyle* style = item->GetStyles(0);
  style->SetControl(c);
  tree->SetVirtualityLevel(vlTextAndStyles);
  style->SetControl(nullptr);
  EXPECT_EQ(alive, 3);
  tree->SetVirtualityLevel(vlNone);
  for (TFakeCellControl* f : {a, b, c}) f->Free();
  EXPECT_EQ(alive, 0);
}

TEST_F(CellStyleTest, TheControlPaintsIntoTheCellShrunkByItsBorder) {
  std::vector<std::string> log;
  TKlTreeItem* item = StyledItem(2);
  auto* control = new TFakeCellControl(&log);
  control->BorderWidth = 3;
  TKlCellStyle* style = item->GetStyles(1);  // section 2
  style->InheritProps = false;
  style->SetControl(control);
  DibSurface s(View()->ClientWidth(), View()->ClientHeight());
  auto paint = [&] {
    control->painted.clear();
    View()->PaintPass(s.DC(), TRect(0, 0, View()->ClientWidth(), View()->ClientHeight()));
  };
  paint();
  ASSERT_EQ(control->painted.size(), 1u);
  const TRect row = Row(0);
  EXPECT_EQ(control->painted[0], TRect(123, row.Top + 3, 177, row.Bottom - 3));
  control->SetVisible(false);
  paint();
  EXPECT_TRUE(control->painted.empty()) << "an invisible control paints nothing";
  control->SetVisible(true);
  style->InheritProps = true;
  paint();
  EXPECT_TRUE(control->painted.empty()) << "an inheriting style ignores its control";
}

// --- the mouse handed on to a control (view coordinates; the row's top is 0)

class CellControlTest : public CellStyleTest {
 protected:
  void SetUp() override {
    CellStyleTest::SetUp();
    item = StyledItem(2);
    other = Add(L"other");
    control = new TFakeCellControl(&log);
    style = item->GetStyles(0);  // section 1
    style->InheritProps = false;
    style->SetControl(control);
  }
  std::vector<std::string> Take() {
    std::vector<std::string> r;
    r.swap(log);
    return r;
  }
  using V = std::vector<std::string>;

  std::vector<std::string> log;
  TKlTreeItem* item = nullptr;
  TKlTreeItem* other = nullptr;
  TFakeCellControl* control = nullptr;
  TKlCellStyle* style = nullptr;
};

TEST_F(CellControlTest, PressAndReleaseOverTheControlClickIt) {
  const int y = Row(0).Top + 5;
  EXPECT_FALSE(View()->CellControlPress(item, 1, mbLeft, TShiftState{}, 70, y));
  EXPECT_EQ(View()->PressedControl(), control);
  View()->CellControlLeftRelease(item, true, 1, TShiftState{}, 75, y);
  EXPECT_EQ(Take(), (V{"down L 10,0", "up L 15," + std::to_string(y), "click"}));
  EXPECT_EQ(View()->PressedControl(), nullptr);
  control->selectsRow = false;
  EXPECT_TRUE(View()->CellControlPress(item, 1, mbLeft, TShiftState{}, 70, y))
      << "the control keeps the press from selecting the row";
}

TEST_F(CellControlTest, AReleaseElsewhereEndsThePressAwayFromTheControl) {
  View()->CellControlPress(item, 1, mbLeft, TShiftState{}, 70, 2);
  View()->CellControlLeftRelease(other, false, 0, TShiftState{}, 10, Row(1).Top + 2);
  EXPECT_EQ(Take(), (V{"down L 10,0", "up R -1,-1"}));
  // A release over the control that did not take the press: no click.
  View()->CellControlLeftRelease(item, true, 1, TShiftState{}, 70, 2);
  EXPECT_EQ(Take(), (V{"up L 10,2"}));
}

TEST_F(CellControlTest, ARightReleasePopsUpTheControlsMenu) {
  TRecordingMenu* menu = Create<TRecordingMenu>(form);
  control->SetPopupMenu(menu);
  View()->CellControlPress(item, 1, mbRight, TShiftState{}, 70, 2);
  EXPECT_FALSE(View()->CellControlRightRelease(item, true, 1, TShiftState{}, 72, 3))
      << "the framework's release (the tree's OnMouseUp) is skipped";
  EXPECT_EQ(Take(), (V{"down R 10,0", "up R 12,3", "click"}));
  EXPECT_EQ(menu->shownFor, control);
  const TPoint origin = tree->ClientOrigin();
  EXPECT_EQ(menu->at, TPoint(72 + origin.X, 3 + origin.Y));
  menu->autoPopup = false;
  EXPECT_TRUE(View()->CellControlRightRelease(item, true, 1, TShiftState{}, 72, 3));
  EXPECT_EQ(menu->shown, 1);
  control->SetPopupMenu(nullptr);
}

TEST_F(CellControlTest, DoubleClickReachesAnInvisibleControlButMovesDoNot) {
  control->SetVisible(false);
  EXPECT_TRUE(View()->CellControlDblClick(item, true, 1));
  EXPECT_FALSE(View()->CellControlMove(item, true, 1, 70, 5));
  EXPECT_FALSE(View()->CellControlPress(item, 1, mbLeft, TShiftState{}, 70, 5));
  EXPECT_EQ(Take(), (V{"dblclick"}));
  control->SetVisible(true);
  EXPECT_TRUE(View()->CellControlMove(item, true, 1, 70, 5));
  EXPECT_EQ(Take(), (V{"move 10,0"}));
}

TEST_F(CellControlTest, AnInheritingStyleHandsNothingOn) {
  style->InheritProps = true;
  EXPECT_FALSE(View()->CellControlPress(item, 1, mbLeft, TShiftState{}, 70, 5));
  View()->CellControlLeftRelease(item, true, 1, TShiftState{}, 70, 5);
  EXPECT_TRUE(View()->CellControlRightRelease(item, true, 1, TShiftState{}, 70, 5));
  EXPECT_FALSE(View()->CellControlDblClick(item, true, 1));
  EXPECT_FALSE(View()->CellControlMove(item, true, 1, 70, 5));
  EXPECT_TRUE(Take().empty());
}

TEST_F(CellControlTest, LeavingTheViewReleasesThePressedControl) {
  View()->CellControlPress(item, 1, mbLeft, TShiftState{}, 70, 5);
  View()->CellControlLeave();
  View()->CellControlLeave();  // forgotten: once only
  EXPECT_EQ(Take(), (V{"down L 10,0", "up L -1,-1"}));
}

TEST_F(CellControlTest, AControlDestroyedWhileHoldingThePressIsForgotten) {
  View()->CellControlPress(item, 1, mbLeft, TShiftState{}, 70, 5);
  style->SetControl(nullptr);  // destroys it: the item's tree is not virtual
  EXPECT_EQ(View()->PressedControl(), nullptr);
  View()->CellControlLeave();
  EXPECT_EQ(Take(), (V{"down L 10,0"}));
}

}  // namespace tree_cell_style_test

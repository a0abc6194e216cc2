// Cell styles: which style a cell uses, the shared picture, the ownership of
// a hosted control, its painting and the mouse input handed on to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DibSurface.h"
#include "EditFixtures.h"

namespace tree_cell_style_test {

using namespace tree_tests;

// Base of the fixtures in this file. Each test gets a fresh tree, and StyledItem adds the one item
// whose cells are looked up, painted or clicked.
class CellStyleTest : public EditTreeTest {
 protected:
  // Four 60-pixel columns; the item under test uses styles and has Styles
  // styles of its own.
  TKlTreeItem* StyledItem(int Styles) {
    // Section n covers x from 60n to 60n + 60. The pixel numbers in the later tests rest on this:
    // x 70 is in section 1, x 130 in section 2.
    Columns({60, 60, 60, 60});
    TKlTreeItem* item = Add(L"styled");
    item->SetUseStyles(true);
    for (int i = 0; i < Styles; ++i) item->AddStyle();
    return item;
  }
};

// Runs one table through two lookups: GetCellStyle, which serves the mouse and accepts section -1,
// and PaintCellStyle, which needs a real section.
TEST_F(CellStyleTest, LookupTable) {
  TKlTreeItem* item = StyledItem(2);
  // The main column takes the main style and no numbered one, so the sections after it are shifted
  // by one. With main column 1, section 0 gives style 0, section 2 gives style 1, and section 3
  // would give style 2, which an item with two styles does not have.
  tree->SetMainTreeColumn(1);
  TKlCellStyle* main = item->GetMainStyle();
  TKlCellStyle* s0 = item->GetStyles(0);
  TKlCellStyle* s1 = item->GetStyles(1);
  TKlCellStyle* scratch = View()->VirtStyle();
  std::vector<int> asked;
  // In virtual mode the event receives the view's single scratch style to fill, not a style of the
  // item, so the pointer must be the same at every call.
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
  // The cases share one tree and one item, so each sets the mode and the item's flag anew.
  for (const TCase& c : cases) {
    tree->SetVirtualityLevel(c.virtualMode ? vlTextAndStyles : vlNone);
    item->SetUseStyles(c.useStyles);
    asked.clear();
    EXPECT_EQ(View()->GetCellStyle(item, c.section), c.forMouse) << c.name;
    if (c.section >= 0) {
      // The flag belongs to the section, which later cases use again. It is therefore set just for
      // the painter's lookup and cleared after it.
      Section(c.section)->SetUseMainStyle(c.useMainStyle);
      EXPECT_EQ(View()->PaintCellStyle(item, Section(c.section)), c.forPaint) << c.name;
      Section(c.section)->SetUseMainStyle(false);
    }
    // The event must fire exactly when the tree is virtual and the item uses styles. A tree that
    // is not virtual must not ask the application.
    EXPECT_EQ(asked.empty(), !(c.virtualMode && c.useStyles)) << c.name;
    if (!asked.empty()) {
      EXPECT_EQ(asked[0], c.section) << c.name;
    }
  }
  // The handler refers to locals of this test body, so the tree goes back to a mode that does not
  // call it.
  tree->SetVirtualityLevel(vlNone);
}

TEST(CellStyle, AssignSharesTheBitmapAndFreeingLeavesItAlive) {
  TBitmap* picture = Create<TBitmap>();
  picture->SetSize(4, 4);
  TKlCellStyle* a = Create<TKlCellStyle>(nullptr);
  TKlCellStyle* b = Create<TKlCellStyle>(nullptr);
  // The style stores the pointer and does not take the picture over. Copying a style copies the
  // pointer, so two styles can show one bitmap.
  a->Bitmap = picture;
  a->TextColor = clRed;
  a->Tag = 7;
  b->Assign(a);
  EXPECT_EQ(b->Bitmap, picture);
  EXPECT_EQ(b->TextColor, clRed);
  EXPECT_EQ(b->Tag, 0);  // the application's value stays
  // Tells after both styles are gone whether either destroyed the picture. It is checked before
  // Width reads the object, and the test frees the picture itself.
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
  // Setting a control also writes the link back from the control to its style.
  style->SetControl(first);
  EXPECT_EQ(first->OwnerStyle, style);
  // Without the check for the same control, the style would destroy the very control it is about
  // to keep.
  style->SetControl(first);  // the same control: nothing
  EXPECT_EQ(alive, 2);
  style->SetControl(second);
  EXPECT_EQ(alive, 1) << "the replaced control is destroyed";
  EXPECT_EQ(style->Control(), second);
  // Ownership runs from item to style to control, so deleting the item brings the count from 1 to
  // 0.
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
  // Replacing a by b on a style without an owner item must leave a alive: the application owns
  // such controls and may hand them out again for another cell.
  scratch->SetControl(b);
  EXPECT_EQ(alive, 3);
  EXPECT_EQ(a->OwnerStyle, nullptr) << "a released control keeps no link to the style";
  scratch->SetControl(nullptr);
  // A style of an item whose tree is in virtual mode.
  TKlTreeItem* item = StyledItem(1);
  TKlCellStyle* style = item->GetStyles(0);
  style->SetControl(c);
  // The mode is read when the control is let go, not when it was set. The same call in normal mode
  // would destroy c.
  tree->SetVirtualityLevel(vlTextAndStyles);
  style->SetControl(nullptr);
  EXPECT_EQ(alive, 3);
  tree->SetVirtualityLevel(vlNone);
  // No style holds these controls any more, so the test has to free them.
  for (TFakeCellControl* f : {a, b, c}) f->Free();
  EXPECT_EQ(alive, 0);
}

TEST_F(CellStyleTest, TheControlPaintsIntoTheCellShrunkByItsBorder) {
  std::vector<std::string> log;
  TKlTreeItem* item = StyledItem(2);
  auto* control = new TFakeCellControl(&log);
  control->BorderWidth = 3;
  // With the first column as the main one, section 2 maps to style 2 - 1 = 1.
  TKlCellStyle* style = item->GetStyles(1);  // section 2
  style->InheritProps = false;
  style->SetControl(control);
  DibSurface s(View()->ClientWidth(), View()->ClientHeight());
  // Clears the record first, so each check sees the result of a single pass.
  auto paint = [&] {
    control->painted.clear();
    View()->PaintPass(s.DC(), TRect(0, 0, View()->ClientWidth(), View()->ClientHeight()));
  };
  paint();
  ASSERT_EQ(control->painted.size(), 1u);
  const TRect row = Row(0);
  // Section 2 spans x 120 to 180. A border of 3 on each side leaves 123 to 177, and the row's
  // height shrinks in the same way.
  EXPECT_EQ(control->painted[0], TRect(123, row.Top + 3, 177, row.Bottom - 3));
  control->SetVisible(false);
  paint();
  EXPECT_TRUE(control->painted.empty()) << "an invisible control paints nothing";
  control->SetVisible(true);
  style->InheritProps = true;
  paint();
  EXPECT_TRUE(control->painted.empty()) << "an inheriting style ignores its control";
}

// --- the mouse handed on to a control, through the view's mouse messages

class CellControlTest : public CellStyleTest {
 protected:
  void SetUp() override {
    CellStyleTest::SetUp();
    item = StyledItem(2);
    // A second row, where a press can end away from the control.
    other = Add(L"other");
    control = new TFakeCellControl(&log);
    style = item->GetStyles(0);  // section 1: x 60 to 120
    style->InheritProps = false;
    style->SetControl(control);
    // The tree's handlers write to the same log as the control, so an expectation also fixes the
    // order between the two.
    Handle(tree->OnMouseDown,
           [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("tree down"); });
    Handle(tree->OnMouseUp,
           [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("tree up"); });
    Handle(tree->OnMouseMove,
           [this](TObject*, TShiftState, int, int) { log.push_back("tree move"); });
    top = Row(0).Top;
    y = top + 5;
    otherY = Row(1).Top + 5;
  }
  // Returns the entries and empties the log, so each expectation covers just what happened since
  // the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> r;
    r.swap(log);
    return r;
  }
  std::string At(int X, int Y) { return std::to_string(X) + "," + std::to_string(Y); }
  using V = std::vector<std::string>;

  std::vector<std::string> log;
  TKlTreeItem* item = nullptr;
  TKlTreeItem* other = nullptr;
  TFakeCellControl* control = nullptr;
  TKlCellStyle* style = nullptr;
  int top = 0, y = 0, otherY = 0;
};

TEST_F(CellControlTest, PressAndReleaseOverTheControlClickIt) {
  Press(70, y);
  EXPECT_EQ(View()->PressedControl(), control);
  EXPECT_EQ(tree->GetItemFocused(), item) << "the control lets the press select the row";
  Release(75, y);
  // The control's x counts from its section's left edge: 70 - 60 = 10 and 75 - 60 = 15. The y
  // expected for a press is the row's top, while a release carries the view's own y. The control
  // hears each event before the tree.
  EXPECT_EQ(Take(),
            (V{"down L " + At(10, top), "tree down", "up L " + At(15, y), "click", "tree up"}));
  EXPECT_EQ(View()->PressedControl(), nullptr);
}

TEST_F(CellControlTest, AControlMayKeepThePressFromSelectingTheRow) {
  // Puts the focus on the other row first, so a wrongly selected row would show. The log of this
  // click is dropped.
  Click(10, otherY);
  ASSERT_EQ(tree->GetItemFocused(), other);
  Take();
  control->selectsRow = false;
  Press(70, y);
  EXPECT_EQ(Take(), (V{"down L " + At(10, top), "tree down"}));
  EXPECT_EQ(tree->GetItemFocused(), other);
  EXPECT_FALSE(item->GetSelected());
}

TEST_F(CellControlTest, AReleaseOverAnotherRowEndsThePressAwayFromTheControl) {
  Press(70, y);
  Release(70, otherY);
  // The control still gets its release, at -1,-1, a point outside it, so it can end its pressed
  // look without a click.
  EXPECT_EQ(Take(), (V{"down L " + At(10, top), "tree down", "up R -1,-1", "tree up"}));
  EXPECT_EQ(View()->PressedControl(), nullptr);
}

TEST_F(CellControlTest, ARightReleasePopsUpTheControlsMenuInsteadOfOnMouseUp) {
  TRecordingMenu* menu = Create<TRecordingMenu>(form);
  control->SetPopupMenu(menu);
  Send(WM_RBUTTONDOWN, MK_RBUTTON, 70, y);
  Send(WM_RBUTTONUP, 0, 72, y + 1);
  // The popup takes the place of the tree's own event, hence no "tree up".
  EXPECT_EQ(Take(), (V{"down R " + At(10, top), "tree down", "up R " + At(12, y + 1), "click"}));
  EXPECT_EQ(menu->shownFor, control);
  const TPoint origin = tree->ClientOrigin();
  EXPECT_EQ(menu->at, TPoint(72 + origin.X, y + 1 + origin.Y));
  menu->autoPopup = false;
  // With automatic popup off the tree's event comes back and the menu's count stays at 1. No press
  // came before this release, so there is no click.
  Send(WM_RBUTTONUP, 0, 72, y);
  EXPECT_EQ(Take(), (V{"up R " + At(12, y), "tree up"}));
  EXPECT_EQ(menu->shown, 1);
  control->SetPopupMenu(nullptr);
}

TEST_F(CellControlTest, DoubleClicksReachAnInvisibleControl) {
  control->SetVisible(false);
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 70, y);
  Send(WM_RBUTTONDBLCLK, MK_RBUTTON, 70, y);
  EXPECT_EQ(Take(), (V{"dblclick", "dblclick"}));
  // Presses and moves do not.
  Press(70, y);
  Send(WM_MOUSEMOVE, 0, 71, y);
  EXPECT_EQ(Take(), (V{"tree down", "tree move"}));
}

TEST_F(CellControlTest, MovesOverTheControlGoToItInsteadOfOnMouseMove) {
  Send(WM_MOUSEMOVE, 0, 80, y);
  Send(WM_MOUSEMOVE, 0, 130, y);  // section 2 has no control
  // 80 - 60 = 20. A move is reported to the control or to the tree, not to both.
  EXPECT_EQ(Take(), (V{"move " + At(20, top), "tree move"}));
}

TEST_F(CellControlTest, AnInheritingStyleHandsNothingOn) {
  style->InheritProps = true;
  Press(70, y);
  Release(70, y);
  Send(WM_RBUTTONUP, 0, 70, y);
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 70, y);
  Send(WM_MOUSEMOVE, 0, 70, y);
  // Finding "tree " at position 0 is a prefix test: no entry may come from the control.
  for (const std::string& e : Take()) EXPECT_EQ(e.rfind("tree ", 0), 0u) << e;
}

TEST_F(CellControlTest, LeavingTheViewReleasesThePressedControl) {
  Press(70, y);
  // The first leave sends the release and clears the pressed control, so the second finds nothing
  // to release.
  View()->Perform(CM_MOUSELEAVE, 0, 0);
  View()->Perform(CM_MOUSELEAVE, 0, 0);  // forgotten: once only
  EXPECT_EQ(Take(), (V{"down L " + At(10, top), "tree down", "up L -1,-1"}));
}

TEST_F(CellControlTest, AControlDestroyedWhileHoldingThePressIsForgotten) {
  Press(70, y);
  style->SetControl(nullptr);  // destroys it: the item's tree is not virtual
  // The view must drop its pointer when the control dies, or the next release would call a
  // destroyed object.
  EXPECT_EQ(View()->PressedControl(), nullptr);
  Release(70, otherY);
  EXPECT_EQ(Take(), (V{"down L " + At(10, top), "tree down", "tree up"}));
}

}  // namespace tree_cell_style_test

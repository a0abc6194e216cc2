#include "BarPopupFixture.h"

namespace {

// Menu-bar buttons 40 x 22 whose popups hold three rows of 100 x 20: every
// popup is 106 x 66.
constexpr int kPopupW = 106, kPopupH = 66;

class BarPopupPlacementTest : public BarPopupTest {
 protected:
  // A menu bar of three submenu buttons at the screen point, each with three
  // rows.
  TLayoutView* MenuBarAt(int X, int Y) {
    for (const char* name : {"A", "B", "C"}) {
      TFixedItem* item = AsSubmenu(Fixed(name, root, 40, 22));
      Rows(item, 3, 100, 20, std::string(name) + "Row");
    }
    return ToolbarAt(X, Y);
  }
};

TEST_F(BarPopupPlacementTest, MenuBarPopupsFitTheScreen) {
  struct Case {
    const char* name;
    int barX, barY;  // the menu bar's client origin on the screen
    const char* button;
    int dropAlignment;
    // The popup's top-left corner, relative to the button's rectangle R:
    // X from R.Left or from R.Right, Y from R.Bottom or from R.Top.
    enum { kLeft, kRight, kScreenRight } xFrom;
    int dx;
    enum { kBelow, kAbove } yFrom;
  } cases[] = {
      {"below its button", 100, 100, "A", 0, Case::kLeft, 0, Case::kBelow},
      // The right edge meets the screen's.
      {"at the right edge", 700, 100, "C", 0, Case::kScreenRight, 0, Case::kBelow},
      {"no room below: above", 100, 560, "B", 0, Case::kLeft, 0, Case::kAbove},
      // Right-aligned drop-downs: the right edges meet.
      {"right-aligned", 300, 100, "B", 1, Case::kRight, -kPopupW, Case::kBelow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopupFake().dropAlignment = c.dropAlignment;
    TLayoutView* bar = MenuBarAt(c.barX, c.barY);
    TBarCustomItem* button = owner->FindComponent(c.button)
                                 ? static_cast<TBarCustomItem*>(owner->FindComponent(c.button))
                                 : nullptr;
    ASSERT_NE(button, nullptr);
    const TRect R = ScreenRectOf(bar, button);
    TBarPopupWindow* popup = Open(bar, button);
    const TRect got = ScreenBounds(popup);
    EXPECT_EQ(got.Width(), kPopupW);
    EXPECT_EQ(got.Height(), kPopupH);
    const int x = c.xFrom == Case::kLeft    ? R.Left + c.dx
                  : c.xFrom == Case::kRight ? R.Right + c.dx
                                            : 800 - kPopupW;
    const int y = c.yFrom == Case::kBelow ? R.Bottom : R.Top - kPopupH;
    EXPECT_EQ(got.Left, x);
    EXPECT_EQ(got.Top, y);
    EXPECT_EQ(popup->AnimationDirection(), c.yFrom == Case::kBelow ? adDownward : adUpward);
    // The button shows pressed: the menu bar runs its submenus in drop-down
    // mode now.
    EXPECT_EQ(bar->OpenedSubWindow(), popup);
    EXPECT_EQ(bar->OpenedViewer(), ViewerOf(bar, button));
    EXPECT_TRUE(bar->State().Contains(vcDropDownMode));
    bar->Free();
    while (root->Count() > 0) root->Items(0)->Free();
  }
}

TEST_F(BarPopupPlacementTest, SubmenusCascadeLeftFromTheRightEdgeUntilTheLeftEdge) {
  // A chain of submenus, each one row of 200 x 20: every popup is 206 x 26.
  TFixedItem* top = AsSubmenu(Fixed("Top", root, 40, 22));
  std::vector<TFixedItem*> chain;
  TBarCustomItem* parent = top;
  for (int level = 1; level <= 4; ++level) {
    chain.push_back(AsSubmenu(Fixed(("Level" + std::to_string(level)).c_str(), parent, 200, 20)));
    parent = chain.back();
  }
  Fixed("Leaf", parent, 200, 20);
  TLayoutView* bar = ToolbarAt(580, 100);

  TBarPopupWindow* popup = Open(bar, top);
  EXPECT_EQ(ScreenBounds(popup).Left, 580);
  struct Step {
    int left;
    bool leftward;
  } steps[] = {
      {380, true},   // 780 + 206 passes the right edge: left of its parent
      {180, true},   // keeps going left
      {380, false},  // -20 would pass the left edge: right again
  };
  TBarView* view = popup->View();
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i + 2);
    const TRect R = ScreenRectOf(view, chain[i]);
    TBarPopupWindow* sub = Open(view, chain[i], true);
    const TRect got = ScreenBounds(sub);
    EXPECT_EQ(got.Left, steps[i].left);
    // A submenu lines its first row up with its parent item.
    EXPECT_EQ(got.Top, R.Top - 3);
    EXPECT_EQ(sub->View()->State().Contains(vcLeftward), steps[i].leftward);
    EXPECT_EQ(sub->AnimationDirection(), steps[i].leftward ? adLeftward : adRightward);
    EXPECT_EQ(view->OpenedSubWindow(), sub);
    view = sub->View();
  }
}

TEST_F(BarPopupPlacementTest, PopupAtAPointByAlignment) {
  TFixedItem* menu = AsSubmenu(Fixed("Menu", root));
  Rows(menu, 3);
  struct Case {
    int x, y, alignment;
    int left, top;
    int direction;
  } cases[] = {
      {400, 300, 0, 400, 300, adDownward | adRightward},
      {400, 300, 1, 400 - kPopupW, 300, adDownward | adLeftward},
      {400, 300, 2, 400 - kPopupW / 2, 300, adDownward},
      // Right-aligned without room on the left: to the right of the point.
      {50, 300, 1, 50, 300, adDownward | adRightward},
      // Left-aligned without room on the right: flipped to the left.
      {750, 300, 0, 750 - kPopupW, 300, adDownward | adLeftward},
      // Centred without room: against the edge.
      {780, 300, 2, 800 - kPopupW, 300, adDownward},
      // No room below: above the point.
      {400, 580, 0, 400, 580 - kPopupH, adUpward | adRightward},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " alignment " << c.alignment);
    TBarPopupWindow* popup = OpenAt(menu, c.x, c.y, c.alignment);
    const TRect got = ScreenBounds(popup);
    EXPECT_EQ(got.Left, c.left);
    EXPECT_EQ(got.Top, c.top);
    EXPECT_EQ(popup->AnimationDirection(), c.direction);
    popup->Free();
  }
}

TEST_F(BarPopupPlacementTest, VerticalToolbarPopupsAvoidTheButtonAndTheToolbar) {
  // Buttons 40 x 22; with a wrap extent of 50 a vertical toolbar has two in
  // a column, and its second column lies left of the first.
  for (const char* name : {"A", "B", "C", "D"})
    Rows(AsSubmenu(Fixed(name, root, 40, 22)), 3, 100, 20, std::string(name) + "Row");
  struct Case {
    const char* name;
    int barX;
    int wrap;
    const char* button;
    enum { kLeftOfButton, kRightOfButton } side;
  } cases[] = {
      {"room on the left", 700, 0, "A", Case::kLeftOfButton},
      // On the left it would lie over the button (pushed by the screen edge).
      {"overlapping on the left", 10, 0, "A", Case::kRightOfButton},
      // On the left it would cover the second column's buttons.
      {"covering buttons on the left", 300, 50, "A", Case::kRightOfButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceClientAt(form, c.barX, 100);
    TLayoutView* bar = MakeLayoutView(true, root, axVertical);
    bar->SetWrapExtent(c.wrap);
    Relayout(bar);
    auto* button = static_cast<TBarCustomItem*>(owner->FindComponent(c.button));
    const TRect R = ScreenRectOf(bar, button);
    if (c.wrap) {
      ASSERT_LT(ScreenRectOf(bar, static_cast<TBarCustomItem*>(owner->FindComponent("C"))).Right,
                R.Right);
    }
    TBarPopupWindow* popup = Open(bar, button);
    const TRect got = ScreenBounds(popup);
    EXPECT_EQ(got.Top, R.Top);
    if (c.side == Case::kLeftOfButton) {
      EXPECT_EQ(got.Right, R.Left);
      EXPECT_EQ(popup->AnimationDirection(), adLeftward);
    } else {
      EXPECT_EQ(got.Left, R.Right);
      EXPECT_EQ(popup->AnimationDirection(), adRightward);
    }
    bar->Free();
  }
}

TEST_F(BarPopupPlacementTest, APopupTallerThanTheScreenScrollsWithinIt) {
  TFixedItem* menu = AsSubmenu(Fixed("Menu", root, 40, 22));
  Rows(menu, 40);  // 800 pixels of rows
  TLayoutView* bar = ToolbarAt(100, 100);
  TBarPopupWindow* popup = Open(bar, menu);
  TBarView* view = popup->View();
  EXPECT_EQ(view->MaxHeight(), 600 - 6);
  EXPECT_EQ(view->MonitorRect(), TRect(0, 0, 800, 600));
  // As high as the screen; it would cover its button, so it moves beside it.
  EXPECT_EQ(ScreenBounds(popup), TRect(140, 0, 246, 600));
  EXPECT_TRUE(view->DownArrowShown());
  EXPECT_FALSE(view->UpArrowShown());
}

// The item of a toolbar's chevron: its popup lists what the toolbar hides.
class TPopupChevronItem : public TFixedItem {
  KL_CLASS(TPopupChevronItem, TFixedItem)
 public:
  explicit TPopupChevronItem(TComponent* AOwner) : TFixedItem(AOwner) {}
  TBarView* GetOverflowSourceView() override { return source; }
  TBarView* source = nullptr;
};

TEST_F(BarPopupPlacementTest, AChevronPopupWrapsItsButtonsAtTheScreenWidth) {
  for (int i = 0; i < 30; ++i) Fixed(("Button" + std::to_string(i)).c_str(), root, 40, 22);
  auto* chevron = Create<TPopupChevronItem>(owner);
  chevron->SetName("Chevron");
  chevron->width = 12;
  PlaceClientAt(form, 600, 100);
  TLayoutView* bar = MakeLayoutView(true);
  bar->chevron = chevron;
  bar->Rebuild();
  bar->SetChevronGap(100);
  bar->SetChevronExtent(12);
  bar->SetStyle(TViewTraits{vtHintsAlways});
  Relayout(bar);
  chevron->source = bar;
  ASSERT_TRUE(ViewerOf(bar, chevron)->Shown());

  TBarPopupWindow* popup = Open(bar, chevron);
  TBarView* view = popup->View();
  EXPECT_EQ(view->OverflowSourceView(), bar);
  EXPECT_TRUE(view->IsToolbar());
  EXPECT_TRUE(view->Style().Contains(vtHintsAlways));
  EXPECT_EQ(view->WrapExtent(), 800 - 6);
  EXPECT_EQ(view->MaxHeight(), 0);
  EXPECT_EQ(popup->Color(), clBtnFace);
  // 28 hidden buttons of 40: nineteen fit in 794, the rest wrap.
  const TRect got = ScreenBounds(popup);
  EXPECT_EQ(got.Width(), 19 * 40 + 6);
  EXPECT_EQ(got.Height(), 2 * 22 + 6);
  EXPECT_LE(got.Right, 800);
  // Below the chevron, its right edge at the chevron's.
  const TRect R = ScreenRectOf(bar, chevron);
  EXPECT_EQ(got.Top, R.Bottom);
}

}  // namespace

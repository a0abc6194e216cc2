// The Flat style and the start-up registration of the four styles.
#include "kxPCFlatPainter.h"

#include <gtest/gtest.h>

#include "../common/DibSurface.h"
#include "kxPCFixture.h"
#include "kxPCTabsPainter.h"

namespace pc_tests {

bool HasMarker(const DibSurface& D, COLORREF Marker);

TEST(PCStylePaintersUnit, RegistersTheFourStylesInOrderAndChoosesByLookAndFeel) {
  ASSERT_EQ(PaintersFactory(), nullptr);
  {
    TStartupTable units{{kxPCPaintersUnit, kxPCStylePaintersUnit}};
    units.Initialize();
    TkxPCPaintersFactory* f = PaintersFactory();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->Count(), 4);
    EXPECT_EQ(f->Classes(0), &TkxPCTabsPainter::StaticClass());
    EXPECT_EQ(f->Classes(1), &TkxPCButtonsPainter::StaticClass());
    EXPECT_EQ(f->Classes(2), &TkxPCFlatButtonsPainter::StaticClass());
    EXPECT_EQ(f->Classes(3), &TkxPCFlatPainter::StaticClass());
    TkxLookAndFeel* lf = Create<TkxLookAndFeel>(nullptr);
    lf->SetNativeStyle(false);
    struct Case {
      TkxLookAndFeelKind Kind;
      TkxPCStyleID Style;
    } cases[] = {{lfUltraFlat, 5}, {lfFlat, 3}, {lfStandard, 1}};
    for (const Case& k : cases) {
      lf->SetKind(k.Kind);
      EXPECT_EQ(GetStyleIDByLookAndFeel(lf), k.Style) << int(k.Kind);
    }
    EXPECT_EQ(GetDefaultStyleID(lf), 1);
    lf->SetNativeStyle(true);
    EXPECT_EQ(GetDefaultStyleID(lf), 1);
    lf->Free();
    EXPECT_EQ(GetPainterClassByStyleID(2), &TkxPCButtonsPainter::StaticClass());
    EXPECT_EQ(GetPainterClassByStyleID(4), nullptr);
    // The band colour: each channel of the face raised by 20, at most 255.
    EXPECT_EQ(kxPCFlatLightColor(), kxPCLightenedFace(clBtnFace));
    units.Finalize();
  }
  EXPECT_EQ(PaintersFactory(), nullptr);
  EXPECT_EQ(kxPCLightenedFace(static_cast<TColor>(RGB(10, 240, 236))),
            static_cast<TColor>(RGB(30, 255, 255)));
}

class FlatStyleTest : public TabControlTest {
 protected:
  void SetUp() override {
    TabControlTest::SetUp();
    kxPCComputeFlatLightColor();
    RegisterPainterClass(&TkxPCFlatPainter::StaticClass());
    pc->SetStyle(5);
  }
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    UnregisterPainterClass(&TkxPCFlatPainter::StaticClass());
    TabControlTest::TearDown();
  }
  TkxPCFlatPainter* F() const { return static_cast<TkxPCFlatPainter*>(pc->Painter()); }
};

TEST_F(FlatStyleTest, Sizes) {
  AddTabs({"", "Info"});
  EXPECT_EQ(F()->GetMinTabHeight(), 17);
  EXPECT_EQ(F()->GetMinTabNormalWidth(), 12);
  EXPECT_EQ(F()->CalculateTabNormalWidth(pc->Tabs()->Tabs(0)), 12);
  pc->SetTabWidth(70);
  EXPECT_EQ(F()->CalculateTabNormalWidth(pc->Tabs()->Tabs(0)), 70);
  const int h = F()->CalculateTabNormalHeight();
  pc->SetTabHeight(h + 4 + 5);
  EXPECT_EQ(F()->CalculateTabNormalHeight(), h + 5);
  pc->SetTabHeight(20);  // 16 is under the minimum
  EXPECT_EQ(F()->CalculateTabNormalHeight(), h);
}

TEST_F(FlatStyleTest, NavigatorButtonsAreSmallAndApart) {
  pc->SetBounds(10, 10, 120, 100);
  AddTabs({"Alpha", "Beta", "Gamma", "Delta", "Epsilon"});
  pc->Update();
  const auto& list = F()->NavigatorButtonList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(F()->GetNavigatorLength(pc->NavigatorButtons()), 32);
  EXPECT_EQ(F()->NavigatorOrigin(), TPoint(120 - 32, 6));
  EXPECT_EQ(list[0].Bounds, TRect(89, 6, 102, 19));
  EXPECT_EQ(list[1].Bounds, TRect(106, 6, 119, 19));
  // A disabled control shows silver glyphs on the light colour.
  pc->SetEnabled(false);
  DibSurface d(120, 100, RGB(255, 0, 255));
  pc->PaintTo(d.DC(), 0, 0);
  const TRect b = list[1].Bounds;
  EXPECT_EQ(d.At(b.Left, b.Top), RGBOf(kxPCFlatLightColor()));
  bool silver = false;
  for (int y = b.Top; y < b.Bottom; ++y)
    for (int x = b.Left; x < b.Right; ++x) silver |= d.At(x, y) == RGB(0xC0, 0xC0, 0xC0);
  EXPECT_TRUE(silver);
}

TEST_F(FlatStyleTest, BandsSeparatorsAndTheActiveTabEdges) {
  pc->SetTabWidth(50);
  AddTabs({"a", "b", "c"});
  pc->Tabs()->Tabs(2)->SetHighlighted(true);
  const COLORREF marker = RGB(255, 0, 255);
  DibSurface d(300, 200, marker);
  pc->Update();
  pc->PaintTo(d.DC(), 0, 0);
  const TRect a = pc->GetTabFullRect(0), b = pc->GetTabFullRect(1), c = pc->GetTabFullRect(2);
  // The active tab: white left and top, dark right, open toward the page.
  EXPECT_EQ(d.At(a.Left, a.Top + 3), RGB(255, 255, 255));
  EXPECT_EQ(d.At(a.Left + 5, a.Top), RGB(255, 255, 255));
  EXPECT_EQ(d.At(a.Right - 1, a.Top + 3), RGBOf(clBtnText));
  EXPECT_EQ(d.At(a.Left + 5, a.Bottom - 1), RGBOf(clBtnFace));
  // Inactive tabs in the light colour, a highlighted one in clHighlight.
  EXPECT_EQ(d.At(b.Left + 3, b.Top + 3), RGBOf(kxPCFlatLightColor()));
  EXPECT_EQ(d.At(c.Left + 3, c.Top + 3), RGBOf(clHighlight));
  // A separator between the two inactive neighbours.
  EXPECT_EQ(d.At(b.Right, b.Top + 3), RGBOf(clBtnFace));
  // The band: light, then white, then two face lines toward the page.
  const int rowBottom = a.Bottom;
  EXPECT_EQ(d.At(290, rowBottom + 2 - 3), RGBOf(kxPCFlatLightColor()));
  EXPECT_EQ(d.At(290, rowBottom), RGB(255, 255, 255));
  EXPECT_EQ(d.At(290, rowBottom + 1), RGBOf(clBtnFace));
  EXPECT_EQ(d.At(290, rowBottom + 2), RGBOf(clBtnFace));
  EXPECT_EQ(F()->ClipStackDepth(), 0);
  EXPECT_FALSE(HasMarker(d, marker));
}

}  // namespace pc_tests

namespace pc_tests {

TEST_F(FlatStyleTest, ActiveTabEdgesForEachPositionKind) {
  pc->SetTabWidth(50);
  AddTabs({"a", "b"});
  const COLORREF white = RGB(255, 255, 255), text = RGBOf(clBtnText), face = RGBOf(clBtnFace);
  struct Case {
    TkxTabPosition Pos;
    // A white, a clBtnText and a joining pixel: offsets from the left or top,
    // 1 and -1 meaning the last column or row.
    int wx, wy, tx, ty, jx, jy;
  } cases[] = {
      {tpTop, 0, 0, 1, 1, 5, -1},    // white top-left, dark right, open at the bottom
      {tpBottom, 0, 5, 1, 1, 5, 0},  // white left, dark bottom, open at the top
      {tpLeft, 0, 0, 5, -1, -1, 5},  // white top-left, dark bottom, open at the right
      {tpRight, 5, 0, 1, -1, 0, 5},  // white top, dark bottom and right, open at the left
  };
  for (const Case& k : cases) {
    pc->SetTabPosition(k.Pos);
    DibSurface d(300, 200, RGB(255, 0, 255));
    pc->Update();
    pc->PaintTo(d.DC(), 0, 0);
    const TRect a = pc->GetTabFullRect(0);
    auto at = [&](int x, int y) {
      const int px = x == 1 ? a.Right - 1 : x == -1 ? a.Right - 1 : a.Left + x;
      const int py = y == 1 ? a.Bottom - 1 : y == -1 ? a.Bottom - 1 : a.Top + y;
      return d.At(px, py);
    };
    EXPECT_EQ(at(k.wx, k.wy), white) << int(k.Pos);
    EXPECT_EQ(at(k.tx, k.ty), text) << int(k.Pos);
    EXPECT_EQ(at(k.jx, k.jy), face) << int(k.Pos);
    EXPECT_EQ(F()->ClipStackDepth(), 0);
  }
}

}  // namespace pc_tests

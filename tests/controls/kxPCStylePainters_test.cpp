// The Buttons tab style: its class answers, page rectangle and button shapes.
#include "kxPCStylePainters.h"

#include <gtest/gtest.h>

#include "../common/DibSurface.h"
#include "kxPCFixture.h"

namespace pc_tests {

// Searches the whole surface for the fill colour; a hit means that painting left a pixel
// untouched.
bool HasMarker(const DibSurface& D, COLORREF Marker) {
  for (int y = 0; y < D.Height(); ++y)
    for (int x = 0; x < D.Width(); ++x)
      if (D.At(x, y) == Marker) return true;
  return false;
}

class ButtonsStyleTest : public TabControlTest {
 protected:
  // Registration comes first, since SetStyle(2) needs the class to be known.
  void SetUp() override {
    TabControlTest::SetUp();
    RegisterPainterClass(&TkxPCButtonsPainter::StaticClass());
    pc->SetStyle(2);
  }
  // The form and its painter must be gone before the painter's class is unregistered.
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    UnregisterPainterClass(&TkxPCButtonsPainter::StaticClass());
    TabControlTest::TearDown();
  }
};

TEST_F(ButtonsStyleTest, ClassAnswers) {
  const TkxPCPainterMeta& m = TkxPCButtonsPainter::StaticClass();
  EXPECT_EQ(m.GetStyleID(), 2);
  EXPECT_EQ(m.GetStyleName(), "Buttons");
  // The standard style is numbered apart from the style ID: here 1 against 2.
  EXPECT_EQ(m.GetStandardStyle(), 1);
  EXPECT_FALSE(m.HasLookAndFeel(pc->LookAndFeel()));
  EXPECT_FALSE(m.IsDefault(pc->LookAndFeel()));
  EXPECT_FALSE(m.IsActiveRowAdjacentToPage());
  EXPECT_TRUE(m.AllowMultiSelection());
  EXPECT_TRUE(m.IsTabPressable());
  // Compares addresses: the live painter must report the very class object that was registered.
  EXPECT_EQ(pc->Painter()->ClassType(), &m);
}

TEST_F(ButtonsStyleTest, ButtonsWithoutFrameLeaveTwoPixelsToThePage) {
  AddTabs({"Info", "Notes"});
  TRect page;
  pc->Painter()->GetPageFrameRect(page);
  const int rowsEnd = pc->TopOrLeftPartRect().Bottom;
  // Two pixels stay free below the buttons, and the page reaches the other three edges. With rows
  // ending at 22, it starts at 24.
  EXPECT_EQ(page, TRect(0, rowsEnd + 2, 300, 200));
  const COLORREF marker = RGB(255, 0, 255);
  DibSurface d(300, 200, marker);
  pc->Update();
  pc->PaintTo(d.DC(), 0, 0);
  // No frame: the page is the control's colour up to the edge.
  EXPECT_EQ(d.At(0, 150), RGBOf(pc->Color()));
  EXPECT_EQ(d.At(299, 199), RGBOf(pc->Color()));
  // The active button sunken, the other raised, the inside in its colour.
  const TRect a = pc->GetTabFullRect(0), b = pc->GetTabFullRect(1);
  // Sunken and raised buttons use the same edges with the colours exchanged: dark at the top left
  // for the active one, dark at the bottom right for the other.
  EXPECT_EQ(d.At(a.Left, a.Top), RGBOf(cl3DDkShadow));
  EXPECT_EQ(d.At(a.Right - 1, a.Bottom - 1), RGBOf(clBtnHighlight));
  EXPECT_EQ(d.At(b.Left, b.Top), RGBOf(clBtnHighlight));
  EXPECT_EQ(d.At(b.Right - 1, b.Bottom - 1), RGBOf(cl3DDkShadow));
  EXPECT_EQ(d.At(b.Left + 1, b.Top + 1), RGBOf(cl3DLight));
  // Two pixels in, past both border lines, the active button shows its own fill.
  EXPECT_EQ(d.At(a.Left + 2, a.Top + 2), RGBOf(clBtnHighlight));
  // With ShowFrame the page is inset and framed.
  pc->SetShowFrame(true);
  pc->Painter()->GetPageFrameRect(page);
  // The frame takes two pixels on each side, so the top moves from rowsEnd + 2 to rowsEnd + 4.
  EXPECT_EQ(page, TRect(2, rowsEnd + 4, 298, 198));
}

}  // namespace pc_tests

namespace pc_tests {

class FlatButtonsStyleTest : public TabControlTest {
 protected:
  void SetUp() override {
    TabControlTest::SetUp();
    RegisterPainterClass(&TkxPCFlatButtonsPainter::StaticClass());
    pc->SetStyle(3);
  }
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    UnregisterPainterClass(&TkxPCFlatButtonsPainter::StaticClass());
    TabControlTest::TearDown();
  }
  // Gives access to GrooveGap, which the tests ask directly; the cast relies on style 3 being
  // selected.
  TkxPCFlatButtonsPainter* F() const {
    return static_cast<TkxPCFlatButtonsPainter*>(pc->Painter());
  }
};

TEST_F(FlatButtonsStyleTest, GroovesOnlyBetweenNeighboursOfARow) {
  pc->SetTabWidth(60);
  AddTabs({"a", "b", "c"});
  const COLORREF marker = RGB(255, 0, 255);
  DibSurface d(300, 200, marker);
  pc->Update();
  pc->PaintTo(d.DC(), 0, 0);
  const TRect t0 = pc->GetTabFullRect(0), t2 = pc->GetTabFullRect(2);
  EXPECT_EQ(t0.Width(), 60);
  EXPECT_EQ(pc->GetTabFullRect(1).Left, 70);  // 10 between buttons
  // The groove is two lines in the middle of the 10 pixel gap: the first tab ends at 60, so x = 64
  // is dark, 65 light and 63 still background.
  EXPECT_EQ(d.At(t0.Right + 4, t0.Top + 5), RGBOf(clBtnShadow));
  EXPECT_EQ(d.At(t0.Right + 5, t0.Top + 5), RGBOf(clBtnHighlight));
  EXPECT_EQ(d.At(t0.Right + 3, t0.Top + 5), RGBOf(pc->Color()));
  EXPECT_EQ(d.At(t0.Right + 4, t0.Top), RGBOf(pc->Color()));  // from one pixel inside the tab
  // The last tab has no neighbour, so its gap is empty and nothing is drawn beyond it.
  EXPECT_TRUE(F()->GrooveGap(2).IsEmpty());
  EXPECT_EQ(d.At(t2.Right + 4, t2.Top + 5), RGBOf(pc->Color()));
  EXPECT_FALSE(HasMarker(d, marker));
  // In rows: none after the last tab of a row.
  pc->SetBounds(10, 10, 150, 200);
  pc->SetMultiLine(true);
  // At 150 pixels a row holds two buttons (60 + 10 + 60 = 130; a third would need 200), so four
  // tabs fill two rows. Tabs 0 and 2 have a neighbour to their right, while 1 and 3 end their
  // rows.
  pc->Tabs()->Add("d");
  ASSERT_EQ(pc->RowCount(), 2);
  EXPECT_FALSE(F()->GrooveGap(0).IsEmpty());
  EXPECT_TRUE(F()->GrooveGap(1).IsEmpty());
  EXPECT_FALSE(F()->GrooveGap(2).IsEmpty());
  EXPECT_TRUE(F()->GrooveGap(3).IsEmpty());
}

TEST_F(FlatButtonsStyleTest, ClassAnswers) {
  const TkxPCPainterMeta& m = TkxPCFlatButtonsPainter::StaticClass();
  EXPECT_EQ(m.GetStyleID(), 3);
  EXPECT_EQ(m.GetStyleName(), "FlatButtons");
  EXPECT_EQ(m.GetStandardStyle(), 2);
  // Created without an owner, so the test frees it itself.
  TkxLookAndFeel* lf = Create<TkxLookAndFeel>(nullptr);
  // Native style is off for both checks, leaving the kind as the only difference between them.
  lf->SetNativeStyle(false);
  lf->SetKind(lfFlat);
  EXPECT_TRUE(m.HasLookAndFeel(lf));
  lf->SetKind(lfUltraFlat);
  EXPECT_FALSE(m.HasLookAndFeel(lf));
  lf->Free();
  EXPECT_TRUE(m.IsTabPressable());
  EXPECT_TRUE(m.AllowMultiSelection());
}

}  // namespace pc_tests

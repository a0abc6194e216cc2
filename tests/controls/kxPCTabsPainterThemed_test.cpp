// The Tabs style drawn through the theme service: the parts and states of
// tabs, pane and navigator recorded by the fake theme table, the work
// bitmap turned to the tab's place, and the classic shape whenever the
// themes cannot serve.
#include <gtest/gtest.h>

#include <algorithm>

#include "../common/DibSurface.h"
#include "FakeThemes.h"
#include "kxPCFixture.h"
#include "kxPCTabsPainter.h"

namespace pc_tests {

namespace {

int CountOf(const std::vector<std::string>& Log, const std::string& Entry) {
  return static_cast<int>(std::count(Log.begin(), Log.end(), Entry));
}

// The bounding box of the pixels of one colour inside R.
TRect ColourBox(const DibSurface& D, const TRect& R, COLORREF C) {
  TRect box(R.Right, R.Bottom, R.Left, R.Top);
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      if (D.At(x, y) == C) {
        box.Left = std::min<int>(box.Left, x);
        box.Top = std::min<int>(box.Top, y);
        box.Right = std::max<int>(box.Right, x + 1);
        box.Bottom = std::max<int>(box.Bottom, y + 1);
      }
  return box;
}

}  // namespace

class ThemedTabsTest : public TabControlTest {
 protected:
  void SetUp() override {
    TabControlTest::SetUp();
    RegisterPainterClass(&TkxPCTabsPainter::StaticClass());
    pc->SetStyle(1);
    form->SetColor(static_cast<TColor>(RGB(0, 128, 128)));
  }
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    UnregisterPainterClass(&TkxPCTabsPainter::StaticClass());
    TabControlTest::TearDown();
  }
  TkxPCTabsPainter* T() const { return static_cast<TkxPCTabsPainter*>(pc->Painter()); }
  void Native(bool Value) {
    pc->LookAndFeel()->SetNativeStyle(Value);
    pc->Update();
  }
  void PaintInto(DibSurface& D) {
    fake->log.clear();
    pc->PaintTo(D.DC(), 0, 0);
  }
  // The tab parts drawn, "part/state" by tab order of drawing.
  std::vector<std::string> Drawn(const std::string& Class) const {
    std::vector<std::string> r;
    const std::string prefix = "DrawThemeBackground " + Class + " ";
    for (const std::string& e : fake->log)
      if (e.rfind(prefix, 0) == 0) r.push_back(e.substr(prefix.size()));
    return r;
  }

  FakeThemes* fake = nullptr;
};

TEST_F(ThemedTabsTest, NativeOnlyWithTheLookAndFeelAndAWorkingTabTheme) {
  FakeThemes f;
  fake = &f;
  pc->SetTabWidth(60);
  AddTabs({"a", "b"});
  struct Case {
    bool NativeStyle, Active, TabFails, Expected;
  } cases[] = {{true, true, false, true},
               {false, true, false, false},
               {true, false, false, false},
               {true, true, true, false}};
  for (const Case& k : cases) {
    f.failing.clear();
    if (k.TabFails) f.failing.insert(L"Tab");
    f.SetActive(k.Active);
    Native(k.NativeStyle);
    EXPECT_EQ(T()->IsNativePainting(), k.Expected) << k.NativeStyle << k.Active << k.TabFails;
    DibSurface d(300, 200, RGB(255, 0, 255));
    PaintInto(d);
    EXPECT_EQ(Drawn("Tab").empty(), !k.Expected);
    EXPECT_EQ(T()->ClipStackDepth(), 0);
    EXPECT_EQ(T()->OffscreenDC(), nullptr);
  }
  Native(false);
}

TEST_F(ThemedTabsTest, NativeStyleWithThemesOffDrawsTheClassicShape) {
  FakeThemes f;
  fake = &f;
  f.SetActive(false);
  Native(true);
  pc->SetTabWidth(60);
  AddTabs({"a", "b", "c"});
  pc->SetTabIndex(1);
  DibSurface d(300, 200, RGB(255, 0, 255));
  PaintInto(d);
  const TRect a = pc->GetTabFullRect(1);
  EXPECT_EQ(d.At(a.Left, a.Top), RGBOf(clBtnFace));
  EXPECT_EQ(d.At(a.Left, a.Top + 2), RGBOf(clBtnHighlight));
  EXPECT_EQ(d.At(a.Right - 1, a.Top + 2), RGBOf(cl3DDkShadow));
  EXPECT_EQ(d.At(a.Left + 5, a.Bottom), RGBOf(clBtnFace));
  EXPECT_TRUE(Drawn("Tab").empty());
  EXPECT_EQ(CountOf(f.log, "DrawThemeParentBackground"), 0);
  // The classic navigator keeps its size.
  EXPECT_EQ(T()->GetNavigatorButtonThickness(), 20);
  Native(false);
}

TEST_F(ThemedTabsTest, TabsPaneAndNavigatorPartsAndStates) {
  FakeThemes f;
  fake = &f;
  f.partSize = SIZE{15, 17};
  Native(true);
  pc->SetOptions(TkxPCOptions({pcoGoDialog}));
  pc->SetTabWidth(60);
  AddTabs({"a", "b", "c", "d", "e", "f", "g"});
  pc->SetTabIndex(1);
  ASSERT_TRUE(pc->NavigatorButtons().Contains(nbGoDialog));
  // The themed navigator: 17 thick, 17 per arrow, the go button as wide as the spin part.
  TRect go;
  T()->GetGoButtonBounds(go);
  EXPECT_EQ(go.Width(), 15);
  EXPECT_EQ(go.Height(), 17);
  EXPECT_EQ(go.Right, 300 - 34);
  // The second tab is hot.
  const TRect hot = pc->GetTabVisibleRect(2);
  pc->UpdateHotTrackState(TShiftState(), Center(hot));
  ASSERT_EQ(pc->HotTab(), 2);
  DibSurface d(300, 200, RGB(255, 0, 255));
  PaintInto(d);
  // The active tab first, then the others in order.
  std::vector<std::string> tabs = Drawn("Tab");
  // The pane: once into the off-screen image, once as the frame.
  EXPECT_EQ(CountOf(tabs, "9 0"), 2);
  tabs.erase(std::remove(tabs.begin(), tabs.end(), "9 0"), tabs.end());
  ASSERT_GE(tabs.size(), 4u);
  EXPECT_EQ(tabs[0], "5 3");      // active, in the middle
  EXPECT_EQ(tabs[1], "2 1");      // first of the row
  EXPECT_EQ(tabs[2], "1 2");      // hot
  EXPECT_EQ(tabs.back(), "3 1");  // the last tab shown
  // The spin parts: left arrow down-horizontal (disabled at the start),
  // right arrow up-horizontal, go button down.
  std::vector<std::string> spin = Drawn("Spin");
  std::sort(spin.begin(), spin.end());
  EXPECT_EQ(spin, (std::vector<std::string>{"2 1", "3 1", "4 4"}));
  // What no part covers shows the parent's background.
  EXPECT_GE(CountOf(f.log, "DrawThemeParentBackground"), 2);
  EXPECT_EQ(T()->ClipStackDepth(), 0);
  Native(false);
}

TEST_F(ThemedTabsTest, VerticalNavigatorUsesTheUpAndDownParts) {
  FakeThemes f;
  fake = &f;
  Native(true);
  pc->SetTabPosition(tpLeft);
  pc->SetTabWidth(60);
  for (int i = 0; i < 9; ++i) pc->Tabs()->Add("t" + std::to_string(i));
  DibSurface d(300, 200, RGB(255, 0, 255));
  pc->Update();
  PaintInto(d);
  // The tabs run upward from the bottom: at the start the down arrow is disabled.
  std::vector<std::string> spin = Drawn("Spin");
  std::sort(spin.begin(), spin.end());
  EXPECT_EQ(spin, (std::vector<std::string>{"1 1", "2 4"}));
  Native(false);
}

TEST_F(ThemedTabsTest, PageClientRectTakesThePaneContentMargins) {
  FakeThemes f;
  fake = &f;
  Native(true);
  AddTabs({"a", "b"});
  TRect frame, client;
  T()->GetPageFrameRect(frame);
  f.log.clear();
  T()->GetPageClientRect(client);
  // The fake's content rectangle is its bounds inset by 1.
  EXPECT_EQ(client, TRect(frame.Left - 1, frame.Top - 1, frame.Right + 1, frame.Bottom + 1));
  EXPECT_EQ(CountOf(f.log, "GetThemeBackgroundContentRect Tab 9 0"), 1);
  Native(false);
  T()->GetPageClientRect(client);
  EXPECT_EQ(client, frame);
}

// The work bitmap holds an upright top tab: turned to the side and to the
// text direction, its caption reads along the right axis.
TEST_F(ThemedTabsTest, WorkBitmapTurnedToTheTabsPlaceAndTextDirection) {
  FakeThemes f;
  fake = &f;
  Native(true);
  pc->Font()->SetColor(static_cast<TColor>(RGB(200, 0, 0)));
  pc->SetTabWidth(80);
  AddTabs({"WWWWWW", "b"});
  pc->SetTabIndex(1);
  struct Case {
    TkxTabPosition Pos;
    bool Rotate;
    bool WideText;
  } cases[] = {{tpTop, false, true}, {tpBottom, false, true}, {tpLeft, false, false},
               {tpLeft, true, true}, {tpRight, false, false}, {tpRight, true, true},
               {tpTop, true, false}, {tpBottom, true, false}};
  for (const Case& k : cases) {
    pc->SetTabPosition(k.Pos);
    pc->SetRotate(k.Rotate);
    pc->SetMaxRotatedTabWidth(k.Rotate ? 80 : 0);
    DibSurface d(300, 200, RGB(255, 0, 255));
    pc->Update();
    PaintInto(d);
    const TRect r = pc->GetTabFullRect(0);
    const TRect text = ColourBox(d, r, RGB(200, 0, 0));
    ASSERT_FALSE(text.IsEmpty()) << int(k.Pos) << k.Rotate;
    EXPECT_EQ(text.Width() > text.Height(), k.WideText) << int(k.Pos) << k.Rotate;
    // Only an upright top tab copies its ground; the others stand on the parent's colour.
    if (k.Pos != tpTop) {
      EXPECT_EQ(d.At(r.Left + 1, r.Top + 1), RGB(0, 128, 128)) << int(k.Pos);
    }
    EXPECT_EQ(pc->Tabs()->Tabs(0)->WorkBitmap, nullptr);
    EXPECT_FALSE(pc->IsVerticalText() && pc->Tabs()->Tabs(0)->RotatedCaption);
  }
  Native(false);
}

TEST_F(ThemedTabsTest, HighlightedCaptionTakesTheThemeTextColour) {
  FakeThemes f;
  fake = &f;
  f.color = RGB(0, 160, 0);
  Native(true);
  pc->SetTabWidth(80);
  AddTabs({"a", "WWWW"});
  pc->Tabs()->Tabs(1)->SetHighlighted(true);
  DibSurface d(300, 200, RGB(255, 0, 255));
  PaintInto(d);
  EXPECT_FALSE(ColourBox(d, pc->GetTabFullRect(1), RGB(0, 160, 0)).IsEmpty());
  EXPECT_EQ(CountOf(f.log, "GetThemeColor Tab 3 1"), 1);
  Native(false);
}

}  // namespace pc_tests

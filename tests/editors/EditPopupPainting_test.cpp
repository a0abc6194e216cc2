// The drop-down window's layout per corner and border style, its painting
// and its window region.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "../framework/FormsFixture.h"
#include "DibSurface.h"
#include "EditTestEnvironment.h"
#include "ExtCtrls.h"
#include "FakeThemes.h"
#include "StdCtrls.h"
#include "kxEditDrawUtils.h"
#include "kxEditPartsPainting.h"
#include "kxEditPopupWindowViewInfo.h"

namespace {

std::string PopupRectStr(const TRect& R) {
  return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
         std::to_string(R.Right) + "," + std::to_string(R.Bottom) + ")";
}

class EditPopupPaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units_ = std::make_unique<TStartupTable>(std::vector<TUnitEntry>{kxEditDrawUtilsUnit});
    units_->Initialize();
    D = std::max(GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CYSIZE));
  }
  void TearDown() override { units_->Finalize(); }

  // A 200 x 150 window whose system panel, when shown, is 30 high.
  static void Setup(TkxCustomEditPopupWindowViewInfo& vi, TkxEditPopupBorderStyle AStyle,
                    bool AShadow, bool APanel, bool AClientEdge, int ACorner) {
    vi.Bounds = TRect(0, 0, 200, 150);
    vi.PaintedPopupBorderStyle = AStyle;
    vi.Shadow = AShadow;
    vi.SysPanelStyle = APanel;
    vi.ClientEdge = AClientEdge;
    vi.SizeGripCorner = ACorner;
    vi.Sizeable = true;
    vi.CloseButton = true;
    vi.SysPanelHeightSetting = 30;
  }

  std::unique_ptr<TStartupTable> units_;
  // The natural panel height: the larger of the scroll bar and caption button heights.
  int D = 0;
};

TEST_F(EditPopupPaintingTest, LayoutPerCornerAndBorderStyle) {
  const int g = D - 2;  // the grip's side
  const int c = D - 4;  // the close button's side
  struct Case {
    TkxEditPopupBorderStyle style;
    bool shadow, panel, clientEdge;
    int corner;
    TRect offsets, client, inner, grip, close;
  };
  const Case cases[] = {
      // No panel: frame only, nothing in the corners.
      {epbsSingle,
       false,
       false,
       false,
       3,
       {1, 1, 1, 1},
       {1, 1, 199, 149},
       {1, 1, 199, 149},
       {},
       {}},
      {epbsFrame3D, true, false, true, 3, {6, 6, 9, 9}, {6, 6, 191, 141}, {6, 6, 191, 141}, {}, {}},
      // Bottom right: the panel at the bottom with its line, the close button
      // at its left end, 3 pixels in.
      {epbsSingle,
       true,
       true,
       false,
       3,
       {1, 1, 4, 35},
       {1, 1, 196, 115},
       {1, 1, 196, 146},
       {196 - g, 146 - g, 196, 146},
       {4, 144 - c, 4 + c, 144}},
      // Top left: the panel on top, the close button at the right end.
      {epbsFrame3D,
       false,
       true,
       true,
       0,
       {6, 36, 6, 6},
       {6, 36, 194, 144},
       {4, 4, 196, 146},
       {4, 4, 4 + g, 4 + g},
       {193 - c, 6, 193, 6 + c}},
      // Top right with shadow and a flat client edge.
      {epbsFlat,
       true,
       true,
       true,
       1,
       {3, 33, 6, 6},
       {3, 33, 194, 144},
       {2, 2, 195, 145},
       {195 - g, 2, 195, 2 + g},
       {5, 4, 5 + c, 4 + c}},
      // Bottom left.
      {epbsSingle,
       false,
       true,
       true,
       2,
       {3, 3, 3, 34},
       {3, 3, 197, 116},
       {1, 1, 199, 149},
       {1, 149 - g, 1 + g, 149},
       {196 - c, 147 - c, 196, 147}},
      {epbsFlat,
       false,
       true,
       false,
       2,
       {2, 2, 2, 32},
       {2, 2, 198, 118},
       {2, 2, 198, 148},
       {2, 148 - g, 2 + g, 148},
       {195 - c, 146 - c, 195, 146}},
  };
  for (const Case& k : cases) {
    TkxCustomEditPopupWindowViewInfo vi;
    Setup(vi, k.style, k.shadow, k.panel, k.clientEdge, k.corner);
    vi.Calculate();
    TRect offsets;
    vi.GetClientExtent(offsets);
    const std::string name = "style " + std::to_string(k.style) + " shadow " +
                             std::to_string(k.shadow) + " panel " + std::to_string(k.panel) +
                             " edge " + std::to_string(k.clientEdge) + " corner " +
                             std::to_string(k.corner);
    EXPECT_EQ(PopupRectStr(offsets), PopupRectStr(k.offsets)) << name;
    EXPECT_EQ(PopupRectStr(vi.ClientRect), PopupRectStr(k.client)) << name;
    EXPECT_EQ(PopupRectStr(vi.InnerRect), PopupRectStr(k.inner)) << name;
    EXPECT_EQ(PopupRectStr(vi.SizeGripRect), PopupRectStr(k.grip)) << name;
    EXPECT_EQ(PopupRectStr(vi.CloseButtonRect), PopupRectStr(k.close)) << name;
    EXPECT_EQ(vi.SysPanelHeight, k.panel ? 30 : 0) << name;
    EXPECT_EQ(vi.SizingZoneWidth, D) << name;
    EXPECT_EQ(vi.CloseButtonThemeState, 0) << name;
  }
}

TEST_F(EditPopupPaintingTest, GripGlyphKeepsOffTheFrameAndOptionalPartsStayEmpty) {
  const int g = D - 2;
  const struct {
    int corner;
    TRect glyph;
  } cases[] = {
      {3, {199 - g, 149 - g, 197, 147}},
      {0, {3, 3, 1 + g, 1 + g}},
      {1, {199 - g, 3, 197, 1 + g}},
      {2, {3, 149 - g, 1 + g, 147}},
  };
  for (const auto& k : cases) {
    TkxCustomEditPopupWindowViewInfo vi;
    Setup(vi, epbsSingle, false, true, false, k.corner);
    vi.Calculate();
    EXPECT_EQ(PopupRectStr(vi.SizeGripGlyphRect), PopupRectStr(k.glyph)) << k.corner;
  }
  TkxCustomEditPopupWindowViewInfo vi;
  Setup(vi, epbsSingle, false, true, false, 3);
  vi.Sizeable = false;
  vi.CloseButton = false;
  vi.SysPanelHeightSetting = 0;
  vi.Calculate();
  EXPECT_TRUE(vi.SizeGripRect.IsEmpty());
  EXPECT_TRUE(vi.CloseButtonRect.IsEmpty());
  // Without a setting the natural height is used.
  EXPECT_EQ(vi.SysPanelHeight, D);
  EXPECT_EQ(PopupRectStr(vi.ClientRect), PopupRectStr(TRect(1, 1, 199, 149 - D - 1)));
}

TEST_F(EditPopupPaintingTest, FrameOfASingleBorderWithPanelAtTheBottom) {
  DibSurface surface(200, 150, RGB(1, 2, 3));
  TkxCanvas canvas(&surface.canvas);
  TkxCustomEditPopupWindowViewInfo vi;
  Setup(vi, epbsSingle, false, true, false, 3);
  vi.Calculate();
  vi.Paint(&canvas);
  EXPECT_EQ(surface.At(0, 0), RGBOf(clBtnText));
  EXPECT_EQ(surface.At(199, 149), RGBOf(clBtnText));
  EXPECT_EQ(surface.At(100, 50), RGBOf(clBtnFace));
  // The line between the client area and the panel, then the panel.
  EXPECT_EQ(surface.At(100, vi.ClientRect.Bottom), RGBOf(clBtnText));
  EXPECT_EQ(surface.At(100, vi.ClientRect.Bottom + 1), RGBOf(clBtnFace));
  EXPECT_EQ(surface.At(100, 147), RGBOf(clBtnFace));
  // Nothing outside the window's rectangle was left unpainted.
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_NE(surface.At(x, y), RGB(1, 2, 3)) << x << "," << y;
}

TEST_F(EditPopupPaintingTest, ShadowAndClientEdge) {
  DibSurface surface(200, 150, RGB(1, 2, 3));
  TkxCanvas canvas(&surface.canvas);
  TkxCustomEditPopupWindowViewInfo vi;
  Setup(vi, epbsFrame3D, true, false, true, 3);
  vi.Calculate();
  vi.Paint(&canvas);
  // Frame3D with a client edge: raised edges, the inactive border line, a
  // face line, then the sunken client edge.
  EXPECT_EQ(surface.At(0, 10), RGBOf(cl3DLight));
  EXPECT_EQ(surface.At(1, 10), RGBOf(clBtnHighlight));
  EXPECT_EQ(surface.At(2, 10), RGBOf(clInactiveBorder));
  EXPECT_EQ(surface.At(3, 10), RGBOf(clBtnFace));
  EXPECT_EQ(surface.At(4, 10), RGBOf(clBtnShadow));
  EXPECT_EQ(surface.At(5, 10), RGBOf(cl3DDkShadow));
  EXPECT_EQ(surface.At(vi.ClientRect.Left, 10), RGBOf(clBtnFace));
  // The shadow's top-right corner stays as it was; the shadow itself is drawn.
  EXPECT_EQ(surface.At(198, 1), RGB(1, 2, 3));
  EXPECT_NE(surface.At(198, 100), RGB(1, 2, 3));
}

// The grip drawn for one corner is the bottom right grip mirrored.
TEST_F(EditPopupPaintingTest, SizeGripMirroredPerCorner) {
  for (bool overBackground : {false, true}) {
    const int w = GetSystemMetrics(SM_CXVSCROLL) + 6, h = GetSystemMetrics(SM_CYHSCROLL) + 6;
    auto draw = [&](int ACorner) {
      auto surface = std::make_unique<DibSurface>(w, h, RGB(10, 20, 30));
      TkxCanvas canvas(&surface->canvas);
      DrawSizeGrip(&canvas, TRect(0, 0, w, h), ACorner, overBackground, false);
      return surface;
    };
    auto br = draw(3), bl = draw(2), tr = draw(1), tl = draw(0);
    int marks = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const COLORREF p = br->At(x, y);
        marks += p == RGBOf(clBtnShadow);
        ASSERT_EQ(bl->At(w - 1 - x, y), p) << overBackground << " " << x << "," << y;
        ASSERT_EQ(tr->At(x, h - 1 - y), p) << overBackground << " " << x << "," << y;
        ASSERT_EQ(tl->At(w - 1 - x, h - 1 - y), p) << overBackground << " " << x << "," << y;
      }
    EXPECT_GT(marks, 0) << overBackground;
    // The grip keeps 2 pixels off its inner sides; over the background the
    // rest of the rectangle is left alone, else filled.
    EXPECT_EQ(br->At(0, 0), overBackground ? RGB(10, 20, 30) : RGBOf(clBtnFace));
    EXPECT_EQ(br->At(w - 1, 0), overBackground ? RGB(10, 20, 30) : RGBOf(clBtnFace));
  }
}

TEST_F(EditPopupPaintingTest, ThemedPanelTakesTheThemePartSizes) {
  FakeThemes fake;  // parts of 13 x 17
  TkxCustomEditPopupWindowViewInfo vi;
  Setup(vi, epbsFrame3D, false, true, false, 3);
  vi.NativeStyle = true;
  vi.CloseButtonState = 2;
  vi.Calculate();
  const int natural = std::max(D, 17);
  EXPECT_EQ(GetPopupSysPanelDefaultHeight(&vi), natural);
  EXPECT_EQ(vi.SysPanelHeight, std::max(natural, 30));
  TRect offsets;
  vi.GetBorderExtent(offsets);
  // One pixel of frame with the theme, the panel and its line at the bottom.
  EXPECT_EQ(PopupRectStr(offsets), PopupRectStr(TRect(1, 1, 1, 2 + vi.SysPanelHeight)));
  EXPECT_EQ(PopupRectStr(vi.InnerRect), PopupRectStr(TRect(1, 1, 199, 149)));
  EXPECT_EQ(vi.CloseButtonThemeState, 2);
  // The theme's close button, centred in the panel, one pixel in from the left.
  const int top = 149 - vi.SysPanelHeight + (vi.SysPanelHeight - 17) / 2;
  EXPECT_EQ(PopupRectStr(vi.CloseButtonRect), PopupRectStr(TRect(2, top, 15, top + 17)));
  const int gx = std::max(natural - 2, 15), gy = std::max(natural - 2, 19);
  EXPECT_EQ(PopupRectStr(vi.SizeGripRect), PopupRectStr(TRect(199 - gx, 149 - gy, 199, 149)));
  DibSurface surface(200, 150, RGB(1, 2, 3));
  TkxCanvas canvas(&surface.canvas);
  fake.log.clear();
  vi.Paint(&canvas);
  const std::string window = fake.ClassOf(GetThemeHandle(totWindow));
  const std::string scrollBar = fake.ClassOf(GetThemeHandle(totScrollBar));
  EXPECT_NE(std::find(fake.log.begin(), fake.log.end(), "DrawThemeBackground " + window + " 19 2"),
            fake.log.end());
  EXPECT_NE(
      std::find(fake.log.begin(), fake.log.end(), "DrawThemeBackground " + scrollBar + " 10 1"),
      fake.log.end());
  // The theme's frame is a single line.
  EXPECT_EQ(surface.At(0, 50), RGBOf(clBtnText));
  EXPECT_EQ(surface.At(1, 50), RGBOf(clBtnFace));
}

class EditPopupRegionTest : public FormsTest {};

TEST_F(EditPopupRegionTest, OpenedAboveLeavesTheShadowOffTheEditor) {
  TForm* form = Create<TForm>(nullptr);
  form->SetBounds(50, 50, 400, 300);
  TPanel* window = Create<TPanel>(form);
  window->SetParent(form);
  window->SetBounds(10, 40, 150, 63);
  TEdit* edit = Create<TEdit>(form);
  edit->SetParent(form);
  edit->SetBounds(30, 100, 80, 24);
  form->Show();
  TkxCustomEditPopupWindowViewInfo vi;
  vi.Shadow = true;
  struct Case {
    int corner;
    bool native;
    // (x, y) in the window: in the region or not.
    std::vector<std::pair<TPoint, bool>> points;
  };
  // The editor starts at x 20 in the window and is 80 wide: the strip is
  // x 20 to 97 of the last three rows.
  const Case cases[] = {
      {0,
       false,
       {{{21, 61}, false},
        {{96, 62}, false},
        {{98, 62}, true},
        {{15, 62}, true},
        {{21, 59}, true},
        {{2, 62}, false},
        {{149, 62}, true}}},
      {3, false, {{{21, 61}, true}, {{96, 62}, true}, {{2, 62}, false}}},
  };
  for (const Case& c : cases) {
    vi.SizeGripCorner = c.corner;
    vi.NativeStyle = c.native;
    UpdatePopupWindowRegion(window, &vi, edit);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(window->Handle(), rgn), ERROR) << c.corner;
    for (const auto& [p, inside] : c.points)
      EXPECT_EQ(PtInRegion(rgn, p.X, p.Y) != 0, inside)
          << "corner " << c.corner << " at " << p.X << "," << p.Y;
    DeleteObject(rgn);
  }
  // With the theme the window has no region.
  vi.NativeStyle = true;
  UpdatePopupWindowRegion(window, &vi, edit);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(window->Handle(), rgn), ERROR);
  DeleteObject(rgn);
  form->Free();
}

}  // namespace

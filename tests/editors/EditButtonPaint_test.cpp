// Painting an editor's frame and buttons on memory bitmaps: the six button
// styles in their four states (frame and face colours at fixed points), the
// themed button through the recording theme fake, a border without its
// bottom edge, polylines, and nothing drawn for empty rectangles.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Bitmaps.h"
#include "EditTestEnvironment.h"
#include "FakeThemes.h"
#include "StartupTable.h"
#include "kxContainer.h"
#include "kxEditDrawUtils.h"
#include "kxEditProperties.h"
#include "kxEditViewInfo.h"
#include "kxLookAndFeel.h"
#include "kxStandardPainters.h"

namespace {

// Two plain RGB colours that differ from each other, so a painted background can be told from
// paper that nothing touched.
constexpr TColor kBackground = 0x00123456;
constexpr TColor kPaper = 0x00654321;

// Sets up a view info with one button by hand, so the drawing can be tested without an editor, a
// window or a layout calculation.
class EditButtonPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units_ = std::make_unique<TStartupTable>(std::vector<TUnitEntry>{kxEditDrawUtilsUnit});
    units_->Initialize();
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(40, 24);
    // Draws through the bitmap's own canvas, so it has to go before the bitmap does; TearDown
    // drops it first.
    canvas = std::make_unique<TkxCanvas>(bitmap.Canvas());
    vi = Create<TkxCustomEditViewInfo>();
    vi->Bounds = vi->BorderRect = TRect(0, 0, 40, 24);
    vi->SetBackgroundColor(kBackground);
    // The count comes first, because it creates the entry that b then points to. The entry belongs
    // to vi and is not freed separately.
    vi->SetButtonsCount(1);
    b = vi->ButtonsInfo[0];
    // Leaves a margin of paper on all sides. Right and bottom are exclusive, so the button covers
    // columns 10 to 29 and rows 2 to 21.
    b->Bounds = b->VisibleBounds = TRect(10, 2, 30, 22);
    b->Kind = bkGlyph;  // without a glyph only the face is filled
    b->BackgroundColor = kBackground;
    b->LeftEnd = b->RightEnd = true;
  }
  void TearDown() override {
    canvas.reset();
    FreeAndNil(vi);
    units_->Finalize();
  }
  void Clear() {
    canvas->SetBrushColor(kPaper);
    canvas->FillRect(TRect(0, 0, 40, 24));
  }
  TColor At(int X, int Y) { return bitmap.Canvas()->Pixels(X, Y); }

  TBitmap bitmap;
  std::unique_ptr<TkxCanvas> canvas;
  TkxCustomEditViewInfo* vi = nullptr;
  TkxEditButtonViewInfo* b = nullptr;
  std::unique_ptr<TStartupTable> units_;
};

// Colours at the outer left, outer right, top and second-left columns and
// at the centre of a right-aligned button that ends its group on both sides.
TEST_F(EditButtonPaintTest, SixStylesInFourStates) {
  // The hot and pressed faces are asked from the painter, so the table holds whatever colours it
  // works out from the current system colours.
  const TColor hot = TkxUltraFlatLookAndFeelPainter::StaticClass().ButtonFaceColor(kxbsHot);
  const TColor pressed = TkxUltraFlatLookAndFeelPainter::StaticClass().ButtonFaceColor(kxbsPressed);
  // The five colours belong to fixed points: the outer left and right columns, the top row, the
  // second column from the left and the centre. A normal bts3D button, for example, shows
  // cl3DLight outside, clBtnHighlight one column further in, and the button face in the middle.
  struct Case {
    TkxEditButtonStyle style;
    TkxEditButtonState state;
    bool inplace, innermost;
    TColor left, right, top, second, centre;
  };
  const TColor F = clBtnFace, H = clBtnHighlight, S = clBtnShadow, B = kBackground;
  const Case cases[] = {
      {bts3D, ebsNormal, false, true, cl3DLight, cl3DDkShadow, cl3DLight, H, F},
      {bts3D, ebsHot, false, true, cl3DLight, cl3DDkShadow, cl3DLight, H, F},
      {bts3D, ebsPressed, false, true, S, S, S, F, F},
      {bts3D, ebsDisabled, false, true, cl3DLight, cl3DDkShadow, cl3DLight, H, F},
      {btsFlat, ebsNormal, false, true, F, S, H, H, F},
      {btsFlat, ebsHot, false, true, F, S, H, H, F},
      {btsFlat, ebsPressed, false, true, F, H, S, S, F},
      {btsFlat, ebsDisabled, false, true, F, S, H, H, F},
      {btsSimple, ebsNormal, false, true, B, B, B, B, F},
      {btsSimple, ebsHot, false, true, F, S, H, H, F},
      {btsSimple, ebsPressed, false, true, F, H, S, S, F},
      {btsSimple, ebsDisabled, false, true, F, F, F, F, F},
      {btsHotFlat, ebsNormal, false, true, S, S, S, F, F},
      {btsHotFlat, ebsHot, false, true, S, S, S, S, S},
      {btsHotFlat, ebsPressed, false, true, S, S, S, clBtnText, clBtnText},
      {btsHotFlat, ebsDisabled, false, true, S, S, S, F, F},
      {btsHotFlat, ebsNormal, false, false, F, S, S, F, F},
      {btsUltraFlat, ebsNormal, false, true, B, B, B, F, F},
      {btsUltraFlat, ebsHot, false, true, clHighlight, hot, hot, hot, hot},
      {btsUltraFlat, ebsPressed, false, true, clHighlight, pressed, pressed, pressed, pressed},
      {btsUltraFlat, ebsDisabled, false, true, B, B, B, F, F},
      {btsUltraFlat, ebsHot, true, true, clHighlight, clHighlight, clHighlight, hot, hot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " state " << c.state << " inplace "
                                    << c.inplace << " innermost " << c.innermost);
    b->Style = c.style;
    b->State = c.state;
    b->IsInplace = c.inplace;
    // Only the left end varies; RightEnd stays true from SetUp. In the btsHotFlat row with
    // innermost false, the left column shows the face instead of the shadow, because the frame's
    // left line is left out there.
    b->LeftEnd = c.innermost;
    Clear();
    vi->DrawButton(canvas.get(), 0);
    // System colours are names, while the bitmap holds real values, so each expected colour is
    // resolved before the comparison.
    EXPECT_EQ(At(10, 12), ColorToRGB(c.left));
    // Column 29 is the last one inside, as the right bound of 30 is exclusive.
    EXPECT_EQ(At(29, 12), ColorToRGB(c.right));
    EXPECT_EQ(At(20, 2), ColorToRGB(c.top));
    EXPECT_EQ(At(11, 12), ColorToRGB(c.second));
    EXPECT_EQ(At(20, 12), ColorToRGB(c.centre));
    EXPECT_EQ(At(9, 12), ColorToRGB(kPaper)) << "nothing outside the button";
  }
}

TEST_F(EditButtonPaintTest, TransparentButtonsTakeTheBackground) {
  // Stays set for all four styles, so the centre must show the editor's background where an opaque
  // button would show its face.
  b->Transparent = true;
  const TkxEditButtonStyle styles[] = {bts3D, btsFlat, btsHotFlat, btsUltraFlat};
  for (TkxEditButtonStyle style : styles) {
    b->Style = style;
    b->State = ebsNormal;
    Clear();
    vi->DrawButton(canvas.get(), 0);
    EXPECT_EQ(At(20, 12), ColorToRGB(kBackground)) << style;
  }
}

TEST_F(EditButtonPaintTest, EllipsisAndArrowContent) {
  b->Style = bts3D;
  b->Kind = bkEllipsis;
  Clear();
  vi->DrawButton(canvas.get(), 0);
  // Content 16 wide: three 2-pixel dots, two apart, centred.
  int dots = 0;
  // The scan covers columns 12 to 27, inside the two-pixel 3D border, along one row through the
  // dots. Three dots of two pixels give 6, wherever exactly they are placed.
  for (int x = 12; x < 28; ++x) dots += At(x, 11) == ColorToRGB(clBtnText);
  EXPECT_EQ(dots, 6);
  b->Kind = bkDown;
  Clear();
  vi->DrawButton(canvas.get(), 0);
  int arrow = 0;
  for (int y = 4; y < 20; ++y)
    for (int x = 12; x < 28; ++x) arrow += At(x, y) == ColorToRGB(clBtnText);
  // Only a lower bound: it shows that an arrow was drawn without fixing its size or shape.
  EXPECT_GT(arrow, 3);
}

// The themed button: push button, or the combo box's drop-down button for a
// single drop-down, with the theme states of disabled, normal, pressed, hot.
TEST_F(EditButtonPaintTest, ThemedButtonThroughTheFake) {
  // Created before anything asks for a theme, so the calculation below already gets the fake's
  // answers.
  FakeThemes fake;
  auto* props = Create<TkxCustomEditProperties>(static_cast<TPersistent*>(nullptr));
  // One button of the default kind is what makes SingleDropDown true further down.
  props->Buttons()->Add();
  auto* style = Create<TkxEditStyle>(nullptr, false);
  style->LookAndFeel()->SetNativeStyle(true);
  {
    // The inner block ends the life of the view data before the style and the properties it was
    // made from are freed.
    TOwnedPtr<TkxCustomEditViewData> data(props->CreateViewData(style, false));
    ASSERT_TRUE(data->NativeStyle);
    // The mouse is put at (-1, -1), outside the bounds, so nothing becomes hot by accident.
    data->Calculate(GetScreenCanvas(), TRect(0, 0, 100, 21), TPoint(-1, -1), 0, TShiftState(), vi,
                    false);
    ASSERT_EQ(vi->ButtonCount(), 1);
    // Taken from vi after Calculate, which sets up the buttons itself; what SetUp placed there no
    // longer counts.
    TkxEditButtonViewInfo* button = vi->ButtonsInfo[0];
    EXPECT_TRUE(button->SingleDropDown);
    const TkxEditButtonState states[] = {ebsDisabled, ebsNormal, ebsPressed, ebsHot};
    // Matches states index by index: disabled 4, normal 1, pressed 3, hot 2. The combo box button
    // and the push button share these numbers and differ only in the theme class.
    const int expected[] = {4, 1, 3, 2};
    for (bool single : {true, false}) {
      button->SingleDropDown = single;
      for (int i = 0; i < 4; ++i) {
        button->State = states[i];
        // Works out part and state again from the fields just changed, without a new layout that
        // would reset them.
        data->CalculateButtonNativeState(button);
        EXPECT_TRUE(button->NativeStyle);
        EXPECT_EQ(button->NativePart, 1);
        EXPECT_EQ(button->NativeState, expected[i]);
        // Cleared before each drawing, so a match can only come from this state and not from an
        // earlier one.
        fake.log.clear();
        vi->DrawButton(canvas.get(), 0);
        const std::string wanted = std::string("DrawThemeBackground ") +
                                   (single ? "ComboBox" : "Button") + " 1 " +
                                   std::to_string(expected[i]);
        // Looks for the entry anywhere in the log, so other theme calls around it do no harm.
        EXPECT_NE(std::find(fake.log.begin(), fake.log.end(), wanted), fake.log.end()) << wanted;
      }
    }
    // The edit's own state: read-only 6, focused 5, hot 2, disabled 4.
    EXPECT_EQ(vi->NativeState, 1);
    data->Focused = true;
    data->Calculate(GetScreenCanvas(), TRect(0, 0, 100, 21), TPoint(-1, -1), 0, TShiftState(), vi,
                    false);
    EXPECT_EQ(vi->NativeState, 5);
    // Focused is still true here. The result of 4 instead of 5 shows that disabled comes before
    // focused, and the button takes its state from the editor.
    data->Enabled = false;
    data->Calculate(GetScreenCanvas(), TRect(0, 0, 100, 21), TPoint(-1, -1), 0, TShiftState(), vi,
                    false);
    EXPECT_EQ(vi->NativeState, 4);
    EXPECT_EQ(vi->ButtonsInfo[0]->NativeState, 4);
    EXPECT_EQ(vi->BackgroundColor, static_cast<TColor>(fake.color)) << "the theme's fill colour";
    EXPECT_FALSE(vi->Shadow);
    // The frame is the edit theme's background.
    fake.log.clear();
    DrawEditButtons(canvas.get(), vi);
    EXPECT_NE(std::find(fake.log.begin(), fake.log.end(), "DrawThemeBackground Edit 1 4"),
              fake.log.end());
  }
  FreeAndNil(style);
  FreeAndNil(props);
}

// The system's own theme, where there is one: calculation and painting run.
TEST_F(EditButtonPaintTest, RealThemeSmoke) {
  auto* props = Create<TkxCustomEditProperties>(static_cast<TPersistent*>(nullptr));
  props->Buttons()->Add()->SetKind(bkEllipsis);
  props->Buttons()->Add();
  auto* style = Create<TkxEditStyle>(nullptr, false);
  style->LookAndFeel()->SetNativeStyle(true);
  {
    TOwnedPtr<TkxCustomEditViewData> data(props->CreateViewData(style, false));
    // This time the mouse is inside the bounds, so the path for a hot editor runs as well.
    data->Calculate(GetScreenCanvas(), TRect(0, 0, 40, 24), TPoint(30, 10), 0, TShiftState(), vi,
                    false);
    ASSERT_EQ(vi->ButtonCount(), 2);
    Clear();
    DrawEditButtons(canvas.get(), vi);
    // Holds on either kind of system: with theming available the native style must be in use,
    // without it the ordinary painting must take over.
    EXPECT_EQ(vi->NativeStyle, IsThemingAvailable(ThemeClassBit(totEdit)));
    // Colours of a real theme are not known in advance, so the test asks only that the centre was
    // painted at all.
    EXPECT_NE(At(20, 12), ColorToRGB(kPaper));
  }
  FreeAndNil(style);
  FreeAndNil(props);
}

// An ebsFlat editor whose Edges lack the bottom edge: no bottom border, and
// the background reaches the bottom.
TEST_F(EditButtonPaintTest, FlatBorderWithoutTheBottomEdge) {
  auto* props = Create<TkxCustomEditProperties>(static_cast<TPersistent*>(nullptr));
  auto* style = Create<TkxEditStyle>(nullptr, false);
  style->SetBorderStyle(ebsFlat);
  // Hot tracking would make the border depend on the mouse; with it off, the two passes differ
  // only in their edges.
  style->SetHotTrack(false);
  style->SetTransparentBorder(false);
  style->SetColor(kBackground);
  for (bool bottom : {true, false}) {
    SCOPED_TRACE(bottom ? "all edges" : "no bottom edge");
    style->SetEdges(bottom ? kxAllBorders : TkxBorders{bLeft, bTop, bRight});
    // Made inside the loop, after SetEdges, so each pass calculates with the edges it is meant to
    // test.
    TOwnedPtr<TkxCustomEditViewData> data(props->CreateViewData(style, false));
    data->Calculate(GetScreenCanvas(), TRect(0, 0, 40, 24), TPoint(-1, -1), 0, TShiftState(), vi,
                    false);
    Clear();
    DrawEditButtons(canvas.get(), vi);
    EXPECT_EQ(At(20, 0), ColorToRGB(clBtnShadow)) << "the sunken edge's top";
    EXPECT_EQ(At(20, 12), ColorToRGB(kBackground));
    // The last two rows of the 24, where the two-pixel flat border has its bottom edge. With the
    // edge both must differ from the background; without it both must show it.
    for (int y : {22, 23}) {
      if (bottom) {
        EXPECT_NE(At(20, y), ColorToRGB(kBackground)) << y;
      } else {
        EXPECT_EQ(At(20, y), ColorToRGB(kBackground)) << y;
      }
    }
  }
  FreeAndNil(style);
  FreeAndNil(props);
}

TEST_F(EditButtonPaintTest, PolylinesIncludeTheLastPoint) {
  const TPoint points[] = {{1, 1}, {5, 1}, {5, 4}};
  // The fast way and the pen must give the same picture, pixel for pixel.
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "pen");
    Clear();
    DrawEditPolyline(canvas.get(), points, 3, kBackground, fast);
    std::vector<std::string> picture;
    for (int y = 0; y < 6; ++y) {
      std::string row;
      // Turns a window of 7 by 6 pixels into text, one pixel wider than the line on each side, so
      // a stray pixel shows up in the failure message.
      for (int x = 0; x < 7; ++x) row += At(x, y) == ColorToRGB(kBackground) ? '#' : '.';
      picture.push_back(row);
    }
    // The line runs right from (1, 1) to (5, 1) and down to (5, 4). The mark in the fifth row is
    // the end point, which GDI leaves out when it draws a line, so it has to be set on purpose.
    EXPECT_EQ(picture, (std::vector<std::string>{".......", ".#####.", ".....#.", ".....#.",
                                                 ".....#.", "......."}));
  }
}

// Every routine returns without drawing for an empty rectangle.
TEST_F(EditButtonPaintTest, EmptyRectanglesDrawNothing) {
  Clear();
  b->Style = bts3D;
  b->Bounds = b->VisibleBounds = TRect(10, 2, 10, 22);
  vi->DrawButton(canvas.get(), 0);
  // Only Bounds is emptied. BorderRect keeps its 40 by 24 from SetUp, so the early return has to
  // go by Bounds.
  vi->Bounds = TRect(5, 5, 5, 5);
  Clear();
  DrawEditButtons(canvas.get(), vi);
  // No points at all: with a count of 0 the null pointer must not be read.
  DrawEditPolyline(canvas.get(), nullptr, 0, kBackground);
  TRect content;
  TColor face = clNone, text = clNone;
  // Right and bottom lie before left and top, so an inverted rectangle must count as empty too.
  b->Bounds = TRect(4, 4, 2, 2);
  vi->DrawButtonBorder(canvas.get(), 0, content, face, text);
  // Six rows high but zero wide; one empty side is enough. Any red pixel would stand out against
  // the paper.
  vi->DrawButtonContent(canvas.get(), 0, TRect(3, 3, 3, 9), clRed, clRed);
  // Checks all 960 pixels and stops at the first wrong one, so a failure does not flood the
  // output.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(At(x, y), ColorToRGB(kPaper)) << x << "," << y;
}

}  // namespace

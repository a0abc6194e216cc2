// The standard tab painter's metrics: orientation codes, the per-style
// constants, tab sizes and the navigator buttons' order and rectangles.
#include "kxPCStandardPainter.h"

#include <gtest/gtest.h>

#include "../common/DibSurface.h"
#include "Bitmaps.h"
#include "kxPCFixture.h"

namespace pc_tests {

// A minimal concrete painter: it supplies the two drawing overrides and a flat white tab, so the
// metrics under test come from TkxPCStandardPainter. StyleID is the number passed to SetStyle,
// while Standard (0, 1 or 2) selects which set of constants the base class answers with.
template <int StyleID, int Standard>
class TStdPainter : public TkxPCStandardPainter {
  KL_CLASS(TStdPainter, TkxPCStandardPainter)
 public:
  explicit TStdPainter(TkxCustomTabControl* AParent) : TkxPCStandardPainter(AParent) {}
  static TkxPCStyleID ClassStyleID() { return StyleID; }
  static int ClassStandardStyle() { return Standard; }
  TColor GetTabColor(int) override { return clWhite; }
  void DrawTabShape(int AVisibleIndex) override {
    Canvas()->SetBrushColor(clWhite);
    Canvas()->FillRect(ParentControl()->GetTabVisibleRect(AVisibleIndex));
  }
};
using TStdTabs = TStdPainter<30, 0>;
using TStdButtons = TStdPainter<31, 1>;
using TStdFlatButtons = TStdPainter<32, 2>;

class StandardPainterTest : public TabControlTest {
 protected:
  // The three classes must be registered before SetStyle(30), which looks up its painter by that
  // number.
  void SetUp() override {
    TabControlTest::SetUp();
    RegisterPainterClass(&TStdTabs::StaticClass());
    RegisterPainterClass(&TStdButtons::StaticClass());
    RegisterPainterClass(&TStdFlatButtons::StaticClass());
    pc->SetStyle(30);
  }
  // The form goes first because its tab control still holds a painter of one of these classes.
  // Clearing the pointer keeps the base TearDown, which runs last, from meeting a freed form.
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    UnregisterPainterClass(&TStdFlatButtons::StaticClass());
    UnregisterPainterClass(&TStdButtons::StaticClass());
    UnregisterPainterClass(&TStdTabs::StaticClass());
    TabControlTest::TearDown();
  }
  // The unchecked cast holds because the tests here stay on styles 30 to 32, whose painters all
  // derive from TkxPCStandardPainter. Call it again after SetStyle instead of keeping the pointer,
  // as each style has its own painter class.
  TkxPCStandardPainter* S() const { return static_cast<TkxPCStandardPainter*>(pc->Painter()); }
  // Writes each button as "code(left,top,right,bottom) " in list order, so one string comparison
  // checks both order and rectangles. The trailing space is part of the expected text.
  std::string ButtonList() const {
    std::string s;
    for (auto& info : S()->NavigatorButtonList()) {
      const TRect& r = info.Bounds;
      s += std::to_string(info.Button) + "(" + std::to_string(r.Left) + "," +
           std::to_string(r.Top) + "," + std::to_string(r.Right) + "," + std::to_string(r.Bottom) +
           ") ";
    }
    return s;
  }
};

TEST(TabDrawingOrientation, CodeTable) {
  // Rows are the kind and columns the direction. The twelve pairs use each code from 1 to 12 once,
  // and the last two rows do not start at their lowest code: kind 2 gives 6, 4, 5.
  const int expected[4][3] = {{1, 2, 3}, {10, 11, 12}, {6, 4, 5}, {9, 7, 8}};
  for (int kind = 0; kind < 4; ++kind)
    for (int dir = 0; dir < 3; ++dir)
      EXPECT_EQ(kxPCDrawingOrientation(kind, dir), expected[kind][dir]) << kind << "," << dir;
}

TEST_F(StandardPainterTest, NavigatorButtonsOrderAndRectangles) {
  pc->SetBounds(10, 10, 289, 193);
  const TkxPCNavigatorButtons all{nbTopLeft, nbBottomRight, nbGoDialog};
  struct Row {
    TkxTabPosition position;
    TkxPCNavigatorPosition navigator;
    const char* list;
    int line;
  };
  // Arrows take 20 pixels along the line, the go button (2) takes 12 across or 13 down, and the go
  // button sits at the end next to the tabs. Across: 289 - 20 - 20 - 12 = 237 left for tabs. Down:
  // 193 - 20 - 20 - 13 = 140.
  const Row rows[] = {
      {tpTop, npRightTop, "2(237,0,249,20) 0(249,0,269,20) 1(269,0,289,20) ", 237},
      {tpTop, npLeftTop, "0(0,0,20,20) 1(20,0,40,20) 2(40,0,52,20) ", 237},
      {tpBottom, npRightBottom, "2(237,173,249,193) 0(249,173,269,193) 1(269,173,289,193) ", 237},
      {tpLeft, npLeftTop, "0(0,0,20,20) 1(0,20,20,40) 2(0,40,20,53) ", 140},
      {tpRight, npRightBottom, "2(269,140,289,153) 0(269,153,289,173) 1(269,173,289,193) ", 140},
  };
  for (const Row& r : rows) {
    pc->SetTabPosition(r.position);
    pc->SetNavigatorPosition(r.navigator);
    TkxPCTabsAreaMetrics m;
    S()->CalculateTabsRegion(all, m);
    EXPECT_EQ(ButtonList(), r.list) << r.position << " " << r.navigator;
    EXPECT_EQ(m.LineLength, r.line);
  }
  // The last row left the control at tpRight, so the position is set back before the hit tests
  // below.
  pc->SetTabPosition(tpTop);
  pc->SetNavigatorPosition(npRightTop);
  TkxPCTabsAreaMetrics m;
  S()->CalculateTabsRegion(all, m);
  EXPECT_EQ(m.Bounds, TRect(0, 0, 237, 193));
  TkxPCNavigatorButton b;
  // Hits follow the rectangles just calculated: x = 250 lies in the first arrow (249 to 269),
  // while 236 is one pixel before the go button and belongs to the tabs.
  ASSERT_TRUE(S()->GetNavigatorButtonAt(250, 5, b));
  EXPECT_EQ(b, nbTopLeft);
  EXPECT_FALSE(S()->GetNavigatorButtonAt(236, 5, b));
  TRect go;
  S()->GetGoButtonBounds(go);
  EXPECT_EQ(go, TRect(237, 0, 249, 20));
  // Calculating again without nbGoDialog must also clear the go rectangle left by the previous
  // call, not just drop the button from the list.
  S()->CalculateTabsRegion(TkxPCNavigatorButtons{nbTopLeft, nbBottomRight}, m);
  S()->GetGoButtonBounds(go);
  EXPECT_TRUE(go.IsEmpty());
}

TEST_F(StandardPainterTest, PerStyleConstants) {
  struct Row {
    int style;
    bool pressed;
    TRect image, text;
    TPoint indents, shortIndents, spacing;
    int minHeight;
  };
  const Row rows[] = {
      {30, false, {6, 1, 0, 0}, {5, 1, 5, -1}, {2, 2}, {2, 2}, {0, 0}, 18},
      {30, true, {8, 1, 0, 3}, {5, 1, 5, 2}, {4, 4}, {4, 4}, {0, 0}, 18},
      {31, false, {6, -1, 0, 1}, {6, 0, 4, 1}, {2, 2}, {2, 2}, {3, 3}, 20},
      {31, true, {7, 0, 0, 0}, {6, 0, 4, -1}, {4, 2}, {3, 2}, {3, 3}, 20},
      {32, false, {6, -1, 0, 1}, {6, 0, 4, 1}, {2, 2}, {2, 2}, {10, 3}, 20},
      {32, true, {7, 0, 0, 0}, {6, 0, 4, -1}, {4, 2}, {3, 2}, {10, 3}, 20},
  };
  AddTabs({"a", "b"});
  // The rows stay in order (no active row moved) so that no margin grows.
  for (const Row& r : rows) {
    pc->SetStyle(r.style);
    // The first tab is the active one and so stands for the pressed state; the second gives the
    // normal values.
    const int vi = r.pressed ? 0 : 1;
    TRect m;
    TPoint p;
    S()->GetImageMargins(vi, m);
    EXPECT_EQ(m, r.image) << r.style << r.pressed;
    S()->GetTextMargins(vi, m);
    EXPECT_EQ(m, r.text) << r.style << r.pressed;
    S()->GetTextIndents(vi, p);
    EXPECT_EQ(p, r.indents) << r.style << r.pressed;
    S()->GetShortTextIndents(vi, p);
    EXPECT_EQ(p, r.shortIndents) << r.style << r.pressed;
    S()->GetTabsSpacing(p);
    EXPECT_EQ(p, r.spacing) << r.style;
    EXPECT_EQ(S()->GetMinTabHeight(), r.minHeight);
    EXPECT_EQ(S()->GetMinTabWidthBase(), 42);
    EXPECT_EQ(S()->GetImageTextDistance(), 6);
    S()->GetMinTabVisiblePart(p);
    EXPECT_EQ(p, TPoint(4, 4));
  }
}

TEST_F(StandardPainterTest, TabSizes) {
  AddTabs({"Info", "A much longer caption"});
  TkxCanvas* canvas = pc->GetPaintCanvas();
  // The expected sizes are measured here, so the canvas needs the control's own font first.
  canvas->SetFont(pc->Font());
  const int textHeight = canvas->TextHeight("Zg") + 8;
  const int expectedHeight = std::max(textHeight, 18);
  EXPECT_EQ(S()->CalculateTabNormalHeight(), expectedHeight);
  pc->SetTabHeight(10);  // below the minimum: ignored
  EXPECT_EQ(S()->CalculateTabNormalHeight(), expectedHeight);
  pc->SetTabHeight(35);
  EXPECT_EQ(S()->CalculateTabNormalHeight(), 35);
  EXPECT_EQ(pc->GetTabNormalRect(0).Height(), 35);
  // Zero returns the height to automatic, so the width checks below start from the default state.
  pc->SetTabHeight(0);
  // Widths: the caption plus 12, at least 42; TabWidth replaces it.
  EXPECT_EQ(S()->CalculateTabNormalWidth(pc->Tabs()->Tabs(0)),
            std::max(42, canvas->TextWidth("Info") + 12));
  EXPECT_EQ(S()->CalculateTabNormalWidth(pc->Tabs()->Tabs(1)),
            canvas->TextWidth("A much longer caption") + 12);
  EXPECT_EQ(S()->GetMinTabNormalWidth(), 42);
  pc->SetTabWidth(70);
  EXPECT_EQ(pc->GetTabNormalRect(0).Width(), 70);
  EXPECT_EQ(pc->GetTabNormalRect(1).Width(), 70);
  pc->SetTabWidth(0);
  // With images, the image part: width + 2 x ImageBorder + 6.
  TImageList* images = Create<TImageList>(form);
  // A 16 pixel image gives 12 + 16 + 6 + 6 = 40, still under the minimum of 42. The 40 pixel image
  // set later gives 64 and takes over.
  images->SetSize(16, 30);
  pc->SetImages(images);
  pc->SetImageBorder(3);
  EXPECT_EQ(S()->GetMinTabNormalWidth(), 42);
  images->SetSize(40, 30);
  EXPECT_EQ(S()->GetMinTabNormalWidth(), 12 + 40 + 6 + 6);
  EXPECT_EQ(S()->CalculateTabNormalWidth(pc->Tabs()->Tabs(1)),
            40 + 6 + 6 + canvas->TextWidth("A much longer caption") + 12);
  // The image height counts like its width: 30 + 2 x 3 for the border + 6 = 42, and the taller of
  // text and image decides.
  EXPECT_EQ(S()->GetTextTabHeight(), std::max(textHeight, 30 + 6 + 6));
  pc->SetStyle(31);
  EXPECT_EQ(S()->GetMinTabHeight(), 20);
}

}  // namespace pc_tests

namespace pc_tests {

TEST_F(StandardPainterTest, CaptionShortening) {
  TBitmap* b = Create<TBitmap>();
  b->SetSize(10, 10);
  // This canvas draws on the bitmap's canvas, so it is freed before the bitmap at the end. Its
  // fixed font keeps the widths independent of the control.
  TkxCanvas* canvas = Create<TkxCanvas>(b->Canvas());
  canvas->Font()->SetName("Arial");
  canvas->Font()->SetSize(10);
  const int w = [&](const char* s) { return canvas->TextWidth(s); }("Notes");
  struct Row {
    const char* caption;
    int width;
    const char* expected;
  };
  const int dots = canvas->TextWidth("...");
  const int n = canvas->TextWidth("N"), no = canvas->TextWidth("No");
  // A width equal to the caption's own still counts as fitting. When shortened, a caption keeps
  // its mark, and a doubled "&&" stays whole, since half a pair would turn into a mark. A width
  // below the first letter gives an empty string.
  const Row rows[] = {
      {"Notes", w, "Notes"},         {"&Notes", w, "&Notes"},  // measured without the mark
      {"Notes", no + dots, "No..."}, {"&Notes", no + dots, "&No..."},
      {"Notes", n - 1, ""},          {"a&&b&&c&&d", canvas->TextWidth("a&b") + dots, "a&&b..."},
  };
  // Not even one character and "..." fit: the caption is cut to the width without "...".
  const int narrow = canvas->TextWidth("N...") - 1;
  const AnsiString cut = kxPCShortenCaption(canvas, "Notes", narrow);
  EXPECT_EQ(cut.find("..."), AnsiString::npos);
  // Together these checks pin the result to the longest prefix: it begins the caption, fits the
  // width, and one more character would not fit.
  EXPECT_EQ(AnsiString("Notes").compare(0, cut.size(), cut), 0);
  EXPECT_LE(canvas->TextWidth(cut), narrow);
  EXPECT_GT(canvas->TextWidth(AnsiString("Notes").substr(0, cut.size() + 1)), narrow);
  for (const Row& r : rows)
    EXPECT_EQ(kxPCShortenCaption(canvas, r.caption, r.width), r.expected) << r.caption;
  canvas->Free();
  b->Free();
}

TEST_F(StandardPainterTest, NavigatorButtonPixels) {
  // Ten tabs of 60 need 600 pixels, twice the control's width, which brings up the navigator.
  for (int i = 0; i < 10; ++i) pc->Tabs()->Add("Tab");
  pc->SetTabWidth(60);
  ASSERT_TRUE(pc->NavigatorButtons().Contains(nbTopLeft));
  TRect left, right;
  for (auto& info : S()->NavigatorButtonList()) {
    if (info.Button == nbTopLeft) left = info.Bounds;
    if (info.Button == nbBottomRight) right = info.Bounds;
  }
  // Painting at origin (0, 0) of a memory surface makes control coordinates and surface
  // coordinates the same, so button rectangles can be used directly for pixel checks.
  auto paint = [&](DibSurface& d) {
    pc->Update();
    pc->PaintTo(d.DC(), 0, 0);
  };
  const COLORREF text = RGBOf(clBtnText), face = RGBOf(clBtnFace);
  {
    // The left arrow is disabled at the start: embossed.
    DibSurface d(300, 200);
    paint(d);
    EXPECT_EQ(d.At(left.Left + 6, left.Top + 9), RGBOf(clBtnShadow));
    EXPECT_EQ(d.At(left.Left + 7 + 4, left.Top + 10), RGBOf(clBtnHighlight));
    // The right arrow: its tip (origin (8, 5) + (4, 4)) in the text colour.
    EXPECT_EQ(d.At(right.Left + 12, right.Top + 9), text);
    // The pixel just past the tip is plain face colour, which shows that the arrow ends there.
    EXPECT_EQ(d.At(right.Left + 13, right.Top + 9), face);
    // The raised bevel: outer top-left line, outer bottom-right line.
    EXPECT_EQ(d.At(right.Left, right.Top), RGBOf(cl3DLight));
    EXPECT_EQ(d.At(right.Right - 1, right.Bottom - 1), RGBOf(cl3DDkShadow));
    EXPECT_EQ(d.At(right.Left + 1, right.Top + 1), RGBOf(clBtnHighlight));
  }
  // Scrolling away from the start enables the left arrow; otherwise it would still be embossed and
  // not in the text colour.
  pc->ScrollTabs(2);
  pc->PressNavigatorButton(nbTopLeft);  // pressed: the glyph moves one pixel right and down
  {
    DibSurface d(300, 200);
    paint(d);
    // The tip has moved from (6, 9) to (7, 10), and its old place shows the face again. The bevel
    // colours swap sides as well.
    EXPECT_EQ(d.At(left.Left + 7, left.Top + 10), text);
    EXPECT_EQ(d.At(left.Left + 6, left.Top + 9), face);
    EXPECT_EQ(d.At(left.Left, left.Top), RGBOf(clBtnShadow));
    EXPECT_EQ(d.At(left.Right - 1, left.Bottom - 1), RGBOf(clBtnHighlight));
  }
  pc->ReleaseNavigatorButton(nbTopLeft);
}

}  // namespace pc_tests

namespace pc_tests {

// Right and Bottom are exclusive, as in the painter's rectangles, so an empty rectangle gives
// false.
bool HasColour(const DibSurface& D, const TRect& R, COLORREF C) {
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      if (D.At(x, y) == C) return true;
  return false;
}

TEST_F(StandardPainterTest, PaintCoversTheControlOnceAndBalancesTheClip) {
  AddTabs({"Info", "Notes", "History"});
  pc->SetShowFrame(true);
  // The surface is filled with a colour the control does not use, so any pixel the painter skips
  // keeps it and is found below.
  const COLORREF marker = RGB(255, 0, 255);
  DibSurface d(300, 200, marker);
  pc->Update();
  pc->PaintTo(d.DC(), 0, 0);
  EXPECT_EQ(S()->ClipStackDepth(), 0);
  EXPECT_FALSE(HasColour(d, TRect(0, 0, 300, 200), marker));
  // The page frame's raised border: its top lines beside the tabs.
  TRect page;
  S()->GetPageFrameRect(page);
  // GetPageFrameRect gives the area inside the border, so the two border lines lie just above its
  // Top. x = 250 is to the right of the three short tabs.
  EXPECT_EQ(d.At(250, page.Top - 2), RGBOf(clBtnHighlight));
  EXPECT_EQ(d.At(250, page.Top - 1), RGBOf(cl3DLight));
  EXPECT_EQ(d.At(250, page.Top), RGBOf(clBtnFace));  // the page in the control's colour
}

TEST_F(StandardPainterTest, ContentLayoutAndDisabledCaption) {
  AddTabs({"Info", "A caption far too long for its tab"});
  pc->SetTabWidth(70);
  TkxCanvas* canvas = pc->GetPaintCanvas();
  canvas->SetFont(pc->Font());
  S()->CalculateTabContentLayout(0);
  const TRect full0 = pc->GetTabFullRect(0);
  EXPECT_EQ(S()->DrawnText, "Info");
  // Centred between the text spaces (4 and 4 for the active tab).
  const int w = canvas->TextWidth("Info");
  // With a 22 pixel caption, 70 - 8 - 22 leaves 40, so the text starts 4 + 20 = 24 pixels into the
  // tab.
  EXPECT_EQ(S()->TextRect.Left, full0.Left + 4 + (70 - 8 - w) / 2);
  EXPECT_EQ(S()->TextRect.Width(), w);
  S()->CalculateTabContentLayout(1);
  const TRect full1 = pc->GetTabFullRect(1);
  // An assertion that stops the test, because size() - 3 on a shorter string would wrap around and
  // make substr throw.
  ASSERT_GE(S()->DrawnText.size(), 3u);
  EXPECT_EQ(S()->DrawnText.substr(S()->DrawnText.size() - 3), "...");
  EXPECT_EQ(S()->TextRect.Left, full1.Left + 2);  // starts at the leading space
  EXPECT_LE(S()->TextRect.Width(), 70 - 4);

  pc->Tabs()->Tabs(1)->SetEnabled(false);
  DibSurface d(300, 200);
  pc->Update();
  pc->PaintTo(d.DC(), 0, 0);
  // DrawnText and TextRect hold only the layout calculated last, so tab 1 is laid out again before
  // its rectangle is read.
  S()->CalculateTabContentLayout(1);
  TRect text = S()->TextRect;
  // The light copy of an embossed caption lies one pixel right of and below the dark one, so the
  // searched area grows by that much.
  text.Right += 1;
  text.Bottom += 1;
  EXPECT_TRUE(HasColour(d, text, RGBOf(clBtnShadow)));
  EXPECT_TRUE(HasColour(d, text, RGBOf(clBtnHighlight)));
  EXPECT_FALSE(HasColour(d, text, RGBOf(clBtnText)));
}

}  // namespace pc_tests

// How viewers paint buttons, menu rows and separators, and how a view draws
// them: straight or off screen, the selected one last.
#include <string>

#include "BarCommon.h"
#include "BarViewerFixture.h"

namespace {

// Checks painting by reading pixels back from memory bitmaps and comparing them with system
// colours or with a second drawing. A test builds items, makes a view over their parent, picks
// that view's viewer for an item, sets selection or state on the view, and then draws. State has
// to be set before drawing, because the view, not the test, tells the viewer whether it is
// selected or pushed. The later tests turn to the view itself: paint order, off-screen drawing and
// one-time flags.
class BarViewerPaintingTest : public BarViewerTest {
 protected:
  // Places the viewer at R (shown) and draws it through its view.
  static void Draw(TBarItemViewer* Viewer, TPixelCanvas& Target, const TRect& R,
                   bool Offscreen = false) {
    // Bounds are in the target canvas's coordinates. No layout runs here, so the test supplies
    // both the place and the shown flag that a viewer needs before its view draws it.
    Viewer->SetBounds(R);
    Viewer->SetShown(true);
    Viewer->View()->DrawItem(Viewer, &Target.canvas, Offscreen);
  }
  // The viewer's own size, measured with the view's font.
  static TRect Natural(TBarItemViewer* Viewer) {
    // The bitmap serves as a device context to measure text with; nothing is drawn on it, so 4 x 4
    // is enough. SizeOf puts the view's font on the canvas first, which makes the result match the
    // later drawing.
    TPixelCanvas pc(4, 4, RGB(255, 255, 255));
    TSize size = SizeOf(Viewer, &pc.canvas);
    return TRect(0, 0, size.cx, size.cy);
  }
};

// Samples single pixels of the mark, its light outline and the column behind it, all relative to
// the mark's lower corner. For a row 16 high, (1 + 16 + 1) / 2 is 9, so that corner lies at (7,
// 10).
TEST_F(BarViewerPaintingTest, CheckMarkOfACheckedMenuRowWithoutImage) {
  auto* item = Make("Item", root);
  item->SetCaption("Check");
  item->SetChecked(true);
  TTestView* view = MakeView(false);
  TBarItemViewer* viewer = ViewerOf(view, item);
  // Selected, so the column's middle is plain button face under the mark.
  view->SetSelected(viewer);
  TPixelCanvas pc(120, 30, RGB(255, 255, 255));
  const TRect r = Natural(viewer);
  Draw(viewer, pc, r);
  // The column is as wide as the row and moved by (1, 1) when checked.
  const int mx = (1 + r.Height() + 1) / 2 - 2, my = (1 + r.Height() + 1) / 2 + 1;
  const COLORREF text = SysRGB(COLOR_BTNTEXT), light = SysRGB(COLOR_BTNHIGHLIGHT);
  // The dark stroke comes down from (-2, -2) to the corner and climbs to (4, -4). It is two pixels
  // thick vertically, which is why (0, 1), (-2, -1) and (4, -3) are dark as well.
  for (POINT p : {POINT{-2, -2}, {0, 0}, {4, -4}, {4, -3}, {0, 1}, {-2, -1}})
    EXPECT_EQ(pc.pixels.At(mx + p.x, my + p.y), text) << p.x << ", " << p.y;
  // The highlight lies directly against the dark stroke: left of its start, under its corner and
  // right of its end.
  for (POINT p : {POINT{-3, -2}, {-3, -1}, {0, 2}, {5, -3}, {5, -4}})
    EXPECT_EQ(pc.pixels.At(mx + p.x, my + p.y), light) << p.x << ", " << p.y;
  // This point lies in the open angle of the mark, above the rising stroke, so it shows the
  // column's own colour.
  EXPECT_EQ(pc.pixels.At(mx + 2, my - 4), SysRGB(COLOR_BTNFACE));
}

// The item has no caption or image, so the pattern inside the frame is uncovered. With the button
// at (3, 5), pixel (6, 8) gives 3 + 3 = 6, even, and is face; its neighbour (7, 8) gives 7 and is
// highlight.
TEST_F(BarViewerPaintingTest, CheckedButtonIsDithered) {
  auto* item = Make("Item", root);
  item->SetChecked(true);
  TTestView* view = MakeView(true);
  TPixelCanvas pc(40, 30, SysRGB(COLOR_BTNFACE));
  Draw(ViewerOf(view, item), pc, TRect(3, 5, 33, 27));
  const COLORREF face = SysRGB(COLOR_BTNFACE), light = SysRGB(COLOR_BTNHIGHLIGHT);
  // With equal colours an undithered button would pass the loop too, so a colour scheme like that
  // stops the test here.
  ASSERT_NE(face, light);
  // Inside the sunken frame the pixels alternate, lined up with the button.
  for (int y = 8; y < 20; ++y)
    for (int x = 6; x < 26; ++x)
      EXPECT_EQ(pc.pixels.At(x, y), (x - 3 + y - 5) % 2 == 0 ? face : light) << x << ", " << y;
}

// One item is shown by two views, a toolbar and a menu, and each has its own viewer for it. The
// look therefore depends on the view, while the disabled state comes from the shared item.
TEST_F(BarViewerPaintingTest, DisabledButtonIsEmbossedAndDisabledMenuRowIsGray) {
  const COLORREF light = SysRGB(COLOR_BTNHIGHLIGHT), shadow = SysRGB(COLOR_BTNSHADOW),
                 gray = SysRGB(COLOR_GRAYTEXT);
  auto* item = Make("Item", root);
  item->SetCaption("Save");
  item->SetEnabled(false);

  TPixelCanvas button(80, 30, SysRGB(COLOR_BTNFACE));
  TBarItemViewer* onToolbar = ViewerOf(MakeView(true), item);
  Draw(onToolbar, button, Natural(onToolbar));
  // The highlight copy lies one pixel right of and below the shadow copy.
  const TRect shadowBox = button.BoxOf(shadow), lightBox = button.BoxOf(light);
  // BoxOf returns an empty rectangle when it finds no pixel, and the edge comparisons below would
  // then say nothing about an offset. The right and bottom edges are compared because there the
  // highlight copy sticks out from under the shadow copy.
  ASSERT_FALSE(shadowBox.IsEmpty());
  EXPECT_EQ(lightBox.Right, shadowBox.Right + 1);
  EXPECT_EQ(lightBox.Bottom, shadowBox.Bottom + 1);

  // The menu's window colour is neither the gray text's nor the button
  // face's: plain gray text, no highlight copy (the canvas is blue to show one).
  ASSERT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_BTNFACE));
  ASSERT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_GRAYTEXT));
  const COLORREF blue = RGB(0, 0, 255);
  TPixelCanvas row(120, 30, blue);
  TBarItemViewer* inMenu = ViewerOf(MakeView(false), item);
  Draw(inMenu, row, Natural(inMenu));
  EXPECT_GT(row.Count(gray), 0);
  EXPECT_EQ(row.Count(light), 0);
}

// The item has an image index but no list of its own; the list comes from the parent's submenu
// images. Both must be in place before measuring, since the image takes part in the row's size.
TEST_F(BarViewerPaintingTest, SelectedMenuRowIsFilledExceptTheImageColumn) {
  TImageList* images = MakeImages();
  root->SetSubMenuImages(images);
  auto* item = Make("Item", root);
  item->SetCaption("Open");
  item->SetImageIndex(0);
  TTestView* view = MakeView(false);
  TBarItemViewer* viewer = ViewerOf(view, item);
  view->SetSelected(viewer);
  TPixelCanvas pc(150, 30, RGB(255, 255, 255));
  const TRect r = Natural(viewer);
  Draw(viewer, pc, r);
  // The image size plus 3 appears as both factor and divisor, so for a 16 x 16 image the column is
  // as wide as the row is high: 19 * 20 / 19 = 20 for a row of 20.
  const int column = MulDiv(16 + 3, r.Height(), 16 + 3);
  const COLORREF fill = SysRGB(FlatMenusOn() ? COLOR_MENUHILIGHT : COLOR_HIGHLIGHT);
  // The fill begins one pixel after x = column, which stays unfilled over the whole height, and it
  // runs to the row's last pixel.
  for (int y = 0; y < r.Bottom; ++y) {
    EXPECT_EQ(pc.pixels.At(column + 1, y), fill) << y;
    EXPECT_EQ(pc.pixels.At(r.Right - 1, y), fill) << y;
    EXPECT_NE(pc.pixels.At(column, y), fill) << y;
  }
  // The image sits in its raised column: the red square's middle.
  EXPECT_EQ(pc.pixels.At(column / 2, r.Height() / 2), RGB(255, 0, 0));
  // The top left corner belongs to the raised edge around the image column, so it is highlight
  // even though the row is selected.
  EXPECT_EQ(pc.pixels.At(0, 0), SysRGB(COLOR_BTNHIGHLIGHT));
}

// Checks points on the triangle and points just outside it, which fixes its size and direction. It
// is three lines deep, 5, 3 and 1 pixels long.
TEST_F(BarViewerPaintingTest, DropDownTrianglePoints) {
  const COLORREF text = SysRGB(COLOR_BTNTEXT);
  struct Case {
    const char* what;
    TViewAxis axis;
    TRect r;
    std::vector<POINT> on, off;  // relative to the arrow part's centre
  };
  const Case cases[] = {
      {"pointing down beside the button",
       axHorizontal,
       TRect(0, 0, 40, 22),
       {{-2, -1}, {2, -1}, {0, 1}, {0, 0}},
       {{-3, -1}, {3, -1}, {0, 2}, {0, -2}}},
      {"pointing left below the button of a vertical view",
       axVertical,
       TRect(0, 0, 22, 40),
       {{-1, 2}, {-1, -2}, {-3, 0}, {-2, 0}},
       {{0, 0}, {-1, 3}, {-4, 0}, {-1, -3}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto* parent = Make<TBarSubmenuItem>("P" + std::to_string(n));
    // The counter moves on in this second call, so parent and item share a number and the names
    // differ from case to case.
    auto* item = Make<TBarSubmenuItem>("I" + std::to_string(n++), parent);
    item->SetOptions(TBarItemOptions{kboDropdownArrow});
    TTestView* view = MakeView(true, parent, c.axis);
    TPixelCanvas pc(60, 60, SysRGB(COLOR_BTNFACE));
    Draw(ViewerOf(view, item), pc, c.r);
    const bool vertical = c.axis == axVertical;
    // The arrow part is 8 pixels long and ends 3 before the far edge. In the 40 x 22 case it spans
    // x 29 to 37 with its centre at (33, 11); in the 22 x 40 case it spans y 29 to 37 with its
    // centre at (11, 33).
    const TRect arrow = vertical ? TRect(0, c.r.Bottom - 11, c.r.Right, c.r.Bottom - 3)
                                 : TRect(c.r.Right - 11, 0, c.r.Right - 3, c.r.Bottom);
    const int cx = (arrow.Left + arrow.Right) / 2, cy = (arrow.Top + arrow.Bottom) / 2;
    for (POINT p : c.on)
      EXPECT_EQ(pc.pixels.At(cx + p.x, cy + p.y), text) << c.what << " " << p.x << ", " << p.y;
    for (POINT p : c.off)
      EXPECT_NE(pc.pixels.At(cx + p.x, cy + p.y), text) << c.what << " " << p.x << ", " << p.y;
  }
}

// Reads one pixel row across both frames. With a width of 40 the button part covers x 0 to 28 and
// the arrow part 29 to 37, leaving 38 and 39 as bare face.
TEST_F(BarViewerPaintingTest, SplitButtonFramesItsTwoParts) {
  auto* item = Make<TBarSubmenuItem>("Item", root);
  item->SetDropdownCombo(true);
  TTestView* view = MakeView(true);
  TBarItemViewer* viewer = ViewerOf(view, item);
  view->SetSelected(viewer);
  TPixelCanvas pc(60, 30, SysRGB(COLOR_BTNFACE));
  const TRect r(0, 0, 40, 22);
  Draw(viewer, pc, r);
  const COLORREF light = SysRGB(COLOR_BTNHIGHLIGHT), shadow = SysRGB(COLOR_BTNSHADOW),
                 face = SysRGB(COLOR_BTNFACE);
  const int y = 11;
  // The button part ends 11 pixels before the right edge, the arrow part 2
  // pixels before it; both are raised.
  EXPECT_EQ(pc.pixels.At(0, y), light);
  EXPECT_EQ(pc.pixels.At(r.Right - 12, y), shadow);
  EXPECT_EQ(pc.pixels.At(r.Right - 11, y), light);
  EXPECT_EQ(pc.pixels.At(r.Right - 3, y), shadow);
  EXPECT_EQ(pc.pixels.At(r.Right - 2, y), face);
  EXPECT_EQ(pc.pixels.At(r.Right - 1, y), face);
  // The triangle in the middle of the arrow part.
  const int cx = (r.Right - 11 + r.Right - 2) / 2, cy = r.Bottom / 2;
  EXPECT_EQ(pc.pixels.At(cx, cy), SysRGB(COLOR_BTNTEXT));
  EXPECT_EQ(pc.pixels.At(cx - 2, cy - 1), SysRGB(COLOR_BTNTEXT));

  // Pressed on the arrow part (no capture): the arrow part is sunken.
  view->SetHoverSelected(true);
  // Opening the viewer sinks the arrow part alone: its left edge at x = 29 turns from highlight to
  // shadow. The button part keeps its raised edges, light at 0 and shadow at 28.
  view->SetOpened(viewer, nullptr, nullptr);
  TPixelCanvas pushed(60, 30, face);
  Draw(viewer, pushed, r);
  EXPECT_EQ(pushed.pixels.At(r.Right - 11, y), shadow);
  EXPECT_EQ(pushed.pixels.At(r.Right - 12, y), shadow);
  EXPECT_EQ(pushed.pixels.At(0, y), light);
  // Leaves the view with no open viewer before the fixture frees the views and items.
  view->SetOpened(nullptr, nullptr, nullptr);
}

// Each line is a shadow line with a highlight line beside it, centred in the separator's
// rectangle. The cases cover how the view's kind and axis and the line flag choose the direction
// and the inset.
TEST_F(BarViewerPaintingTest, SeparatorLines) {
  const COLORREF shadow = SysRGB(COLOR_BTNSHADOW), light = SysRGB(COLOR_BTNHIGHLIGHT);
  auto* separator = Make<TBarSeparatorItem>("Sep", root);
  struct Case {
    const char* what;
    bool toolbar;
    TViewAxis axis;
    bool lineSeparator;
    TRect r;
    bool horizontal;
    int inset;  // where the line starts along its run
  };
  const Case cases[] = {
      {"menu: across, 12 in from both ends", false, axHorizontal, false, TRect(0, 0, 60, 8), true,
       12},
      {"horizontal toolbar: along the height", true, axHorizontal, false, TRect(0, 0, 6, 22), false,
       0},
      {"vertical toolbar: across", true, axVertical, false, TRect(0, 0, 22, 6), true, 0},
      {"line separator of a horizontal toolbar", true, axHorizontal, true, TRect(0, 0, 60, 6), true,
       4},
      {"line separator of a floating toolbar", true, axFloating, true, TRect(0, 0, 60, 6), true, 1},
      {"line separator of a vertical toolbar", true, axVertical, true, TRect(0, 0, 6, 60), false,
       4},
  };
  for (const Case& c : cases) {
    TPixelCanvas pc(80, 80, SysRGB(COLOR_BTNFACE));
    TBarItemViewer* viewer = ViewerOf(MakeView(c.toolbar, nullptr, c.axis), separator);
    // The flag turns the line by a right angle: on a horizontal toolbar a plain separator runs
    // down the height, a flagged one across the width. It has to be set before drawing.
    if (c.lineSeparator) viewer->SetFlags(TViewerFlags{vfLineSeparator});
    Draw(viewer, pc, c.r);
    if (c.horizontal) {
      const int y = c.r.Bottom / 2 - 1;
      // Comparing the bounding box checks both ends of the line, its thickness of one pixel and
      // that no shadow pixel lies elsewhere. For the 60 x 8 menu case y is 3 and the box is (12,
      // 3, 48, 4).
      EXPECT_EQ(pc.BoxOf(shadow), TRect(c.inset, y, c.r.Right - c.inset, y + 1)) << c.what;
      EXPECT_EQ(pc.pixels.At(c.inset, y + 1), light) << c.what;
    } else {
      const int x = c.r.Right / 2 - 1;
      // The same check with the axes swapped: a 6 x 22 separator has its shadow at x = 2, from 0
      // to 22, and its highlight at x = 3.
      EXPECT_EQ(pc.BoxOf(shadow), TRect(x, c.inset, x + 1, c.r.Bottom - c.inset)) << c.what;
      EXPECT_EQ(pc.pixels.At(x + 1, c.inset), light) << c.what;
    }
  }
  // A blank separator draws nothing.
  separator->SetBlank(true);
  TPixelCanvas pc(80, 80, SysRGB(COLOR_BTNFACE));
  Draw(ViewerOf(MakeView(false), separator), pc, TRect(0, 0, 60, 8));
  // Every pixel must still have the colour the canvas was filled with, so even a faint line would
  // lower the count.
  EXPECT_EQ(pc.Count(SysRGB(COLOR_BTNFACE)), 80 * 80);
}

TEST_F(BarViewerPaintingTest, SubmenuArrowAtTheRightEdge) {
  auto* item = Make<TBarSubmenuItem>("Item", root);
  item->SetCaption("File");
  TTestView* view = MakeView(false);
  TBarItemViewer* viewer = ViewerOf(view, item);
  TPixelCanvas pc(150, 30, RGB(255, 255, 255));
  const TRect r = Natural(viewer);
  Draw(viewer, pc, r);
  const int cx = GetSystemMetrics(SM_CXMENUCHECK);
  // The search is limited to a strip as wide as the system's menu check mark, because the caption
  // uses the same text colour.
  const TRect arrow = pc.BoxOf(SysRGB(COLOR_MENUTEXT), TRect(r.Right - cx, 0, r.Right, r.Bottom));
  ASSERT_FALSE(arrow.IsEmpty());
  // Nothing between the caption and the arrow.
  const int captionEnd = r.Height() + 3 + GetTextWidth(pc.canvas.Handle(), "File", true);
  EXPECT_TRUE(
      pc.BoxOf(SysRGB(COLOR_MENUTEXT), TRect(captionEnd + 2, 0, r.Right - cx, r.Bottom)).IsEmpty());
  // It points right: its rightmost column is a single tip.
  EXPECT_LT(
      pc.BoxOf(SysRGB(COLOR_MENUTEXT), TRect(arrow.Right - 1, 0, arrow.Right, r.Bottom)).Height(),
      arrow.Height());
}

// The tab splits the caption into a left text and a right-aligned shortcut. The ampersand marks an
// underline in the first and is an ordinary character in the second, so the two are drawn with
// different flags.
TEST_F(BarViewerPaintingTest, ShortcutTextIsRightAlignedAndShowsItsAmpersand) {
  auto* item = Make("Item", root);
  item->SetCaption("&Open\t&Ctrl+O");
  TTestView* view = MakeView(false);
  TBarItemViewer* viewer = ViewerOf(view, item);
  TPixelCanvas pc(200, 30, RGB(255, 255, 255));
  const TRect r = Natural(viewer);
  Draw(viewer, pc, r);

  // The same texts drawn by hand where the row puts them.
  TPixelCanvas ref(200, 30, RGB(255, 255, 255));
  HDC dc = ref.pixels.dc;
  ref.canvas.Font()->Assign(font);
  ref.canvas.Font()->SetColor(clMenuText);
  // Called for its effect, not its result: the font and colour set on the canvas have to reach the
  // device context before the direct GDI calls below use it.
  ref.canvas.Handle();
  SetBkMode(dc, TRANSPARENT);
  // Measured with the ampersand as a visible character, to agree with DT_NOPREFIX below. Leaving
  // it out would shift the right-aligned text.
  const int width = GetTextWidth(dc, "&Ctrl+O", false);
  // The rectangles below build on this height, so a different one would make the pixel comparison
  // meaningless.
  ASSERT_EQ(r.Height(), TextHeightOf(dc) + 4);
  // Both texts lose a pixel at the bottom: the row is text height + 4 high.
  RECT shortcut{r.Right - r.Height() - width, 0, r.Right, r.Bottom - 1};
  DrawTextA(dc, "&Ctrl+O", -1, &shortcut, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  RECT caption{r.Height() + 3, 0, r.Right, r.Bottom - 1};
  DrawTextA(dc, "&Open", -1, &caption, DT_VCENTER | DT_SINGLELINE);
  int differing = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x) differing += pc.pixels.At(x, y) != ref.pixels.At(x, y);
  EXPECT_EQ(differing, 0);
  // The shortcut text ends one row height before the right edge.
  const TRect ink = pc.BoxOf(SysRGB(COLOR_MENUTEXT));
  // The ink may stop a few pixels short of the text's measured end because of the last glyph's
  // side bearing, hence the allowance of 6.
  EXPECT_LE(ink.Right, r.Right - r.Height());
  EXPECT_GT(ink.Right, r.Right - r.Height() - 6);
}

// Draws the same word with an underline, without one, and unturned. Comparing the first two
// isolates the underline, whose place shows which way the text was turned.
TEST_F(BarViewerPaintingTest, VerticalCaptionRunsTopToBottomWithItsUnderline) {
  const COLORREF text = SysRGB(COLOR_BTNTEXT);
  auto paint = [&](const char* Name, const char* Caption, TBarItemOptions Options,
                   TPixelCanvas& Target) {
    // Each call gets its own parent, so each view holds just the one item.
    auto* parent = Make<TBarSubmenuItem>(AnsiString("P") + Name);
    auto* item = Make(AnsiString("I") + Name, parent);
    item->SetCaption(Caption);
    item->SetOptions(Options);
    TBarItemViewer* viewer = ViewerOf(MakeView(true, parent, axVertical), item);
    Draw(viewer, Target, TRect(0, 0, 40, 60));
  };
  TPixelCanvas marked(40, 60, SysRGB(COLOR_BTNFACE)), plain(40, 60, SysRGB(COLOR_BTNFACE)),
      unturned(40, 60, SysRGB(COLOR_BTNFACE));
  paint("A", "&Save", {}, marked);
  paint("B", "Save", {}, plain);
  paint("C", "&Save", {kboNoRotation}, unturned);

  const TRect box = plain.BoxOf(text);
  ASSERT_FALSE(box.IsEmpty());
  // The turned word is taller than wide, and the unturned one below is wider than tall, although
  // both viewers belong to vertical views.
  EXPECT_GT(box.Height(), box.Width());
  const TRect flat = unturned.BoxOf(text);
  EXPECT_GT(flat.Width(), flat.Height());

  // The underline is the only difference: one column, as long as the "S".
  TRect diff(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  // Collects the bounding box of all differing pixels, starting from an inverted rectangle that
  // the first difference replaces. Left still being INT_MAX afterwards means that the two drawings
  // are equal.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 40; ++x)
      if (marked.pixels.At(x, y) != plain.pixels.At(x, y)) {
        EXPECT_EQ(marked.pixels.At(x, y), text);
        diff = TRect(std::min<LONG>(diff.Left, x), std::min<LONG>(diff.Top, y),
                     std::max<LONG>(diff.Right, x + 1), std::max<LONG>(diff.Bottom, y + 1));
      }
  ASSERT_NE(diff.Left, INT_MAX);
  EXPECT_EQ(diff.Width(), 1);
  EXPECT_GE(diff.Height(), 4);
  // It starts with the "S" and lies below the baseline (left of the text).
  EXPECT_LE(diff.Top, box.Top);
  // The underline spans the whole character cell, so it may begin up to two pixels before the ink
  // of the "S".
  EXPECT_GE(diff.Top, box.Top - 2);
  EXPECT_LT(diff.Left, box.Left);
}

// Draws one item through three new views that differ in style and state, then compares the amount
// of text-coloured ink. The underline is the part that may go missing, so less ink means a hidden
// cue.
TEST_F(BarViewerPaintingTest, UnderlineIsHiddenOnlyWhenTheViewHidesCuesUntilTheKeyboardIsUsed) {
  auto paint = [&](TViewTraits Style, TViewConditions State, TPixelCanvas& Target) {
    TTestView* view = MakeView(false);
    view->SetStyle(Style);
    view->SetState(State);
    // The item is looked up when the lambda runs, so it must have been added to the root before
    // the first call.
    TBarItemViewer* viewer = ViewerOf(view, root->Items(0));
    Draw(viewer, Target, Natural(viewer));
  };
  auto* item = Make("Item", root);
  item->SetCaption("&Save");
  TPixelCanvas shown(120, 30, RGB(255, 255, 255)), hidden(120, 30, RGB(255, 255, 255)),
      cues(120, 30, RGB(255, 255, 255));
  paint({}, {}, shown);
  paint({vtHiddenCues}, {}, hidden);
  paint({vtHiddenCues}, {vcCuesShown}, cues);
  const COLORREF ink = SysRGB(COLOR_MENUTEXT);
  EXPECT_EQ(cues.Count(ink), shown.Count(ink));
  // Where the system shows cues permanently, that setting wins over the view's style and the
  // underline stays.
  if (CuesAlwaysOn())
    EXPECT_EQ(hidden.Count(ink), shown.Count(ink));
  else
    EXPECT_LT(hidden.Count(ink), shown.Count(ink));
}

TEST_F(BarViewerPaintingTest, DefaultItemIsBoldInBothLooks) {
  for (bool toolbar : {true, false}) {
    auto* parent = Make<TBarSubmenuItem>(toolbar ? "PT" : "PM");
    auto* normal = Make(toolbar ? "NT" : "NM", parent);
    auto* bold = Make(toolbar ? "BT" : "BM", parent);
    normal->SetCaption("Save");
    bold->SetCaption("Save");
    bold->SetOptions(TBarItemOptions{kboDefault});
    TTestView* view = MakeView(toolbar, parent);
    TPixelCanvas a(150, 30, SysRGB(COLOR_BTNFACE)), b(150, 30, SysRGB(COLOR_BTNFACE));
    // Both texts get the same fixed rectangle instead of their natural sizes, so the two counts
    // cover equal areas.
    Draw(ViewerOf(view, normal), a, TRect(0, 0, 120, 22));
    Draw(ViewerOf(view, bold), b, TRect(0, 0, 120, 22));
    // Bold text may be smoothed: count everything that is not background.
    auto inked = [](const TPixelCanvas& pc) {
      int n = 0;
      for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 120; ++x) n += pc.pixels.At(x, y) != SysRGB(COLOR_BTNFACE);
      return n;
    };
    // Bold must give over a quarter more ink: with 80 pixels for the normal text, the bold one
    // needs at least 101.
    EXPECT_GT(inked(b), inked(a) * 5 / 4) << toolbar;
  }
}

// ---------------------------------------------------------------------------
// The view's drawing

TEST_F(BarViewerPaintingTest, DrawAllItemsDrawsTheSelectedViewerLast) {
  // These items are shown through TPaintRecorder, which adds itself to the view's list on each
  // paint; the list therefore gives the real drawing order.
  std::vector<TBarCustomItem*> items;
  for (int i = 0; i < 3; ++i) items.push_back(Make<TRecordedItem>("R" + std::to_string(i), root));
  TTestView* view = MakeView(true);
  for (int i = 0; i < 3; ++i) {
    view->Viewers(i)->SetBounds(TRect(i * 20, 0, i * 20 + 20, 22));
    view->Viewers(i)->SetShown(true);
  }
  TPixelCanvas pc(80, 30, SysRGB(COLOR_BTNFACE));
  view->SetSelected(view->Viewers(0));
  view->DrawAllItems(&pc.canvas);
  EXPECT_EQ(view->painted,
            (std::vector<TBarItemViewer*>{view->Viewers(1), view->Viewers(2), view->Viewers(0)}));

  view->painted.clear();
  // Asks for plain index order although viewer 0 is still selected. The request holds for one
  // pass: drawing removes it from the view's state.
  view->SetState(TViewConditions{vcOrderedPaint});
  view->DrawAllItems(&pc.canvas);
  EXPECT_EQ(view->painted,
            (std::vector<TBarItemViewer*>{view->Viewers(0), view->Viewers(1), view->Viewers(2)}));
  EXPECT_FALSE(view->State().Contains(vcOrderedPaint));

  // Hidden, empty and control viewers are not drawn.
  view->painted.clear();
  view->SetSelected(nullptr);
  view->Viewers(0)->SetShown(false);
  // Left equals right, so the viewer is empty although it is still marked as shown.
  view->Viewers(1)->SetBounds(TRect(20, 0, 20, 22));
  view->DrawAllItems(&pc.canvas);
  EXPECT_EQ(view->painted, (std::vector<TBarItemViewer*>{view->Viewers(2)}));
}

// Draws each item straight and off screen and compares the pixels, for a selected and an
// unselected item in both looks.
TEST_F(BarViewerPaintingTest, OffscreenGivesTheSamePixelsAndTheContextIsRestored) {
  TImageList* images = MakeImages();
  auto* checked = Make("Checked", root);
  checked->SetCaption("&Bold");
  checked->SetChecked(true);
  auto* withImage = Make<TBarSubmenuItem>("Image", root);
  withImage->SetCaption("&Open");
  withImage->SetImages(images);
  withImage->SetImageIndex(0);
  withImage->SetOptions(TBarItemOptions{kboDropdownArrow});
  // The off-screen path takes the background from the window, so the form gets the colour that the
  // direct canvas is filled with. Its window handle is created before anything is drawn.
  form->SetColor(clBtnFace);
  form->HandleNeeded();
  for (bool toolbar : {true, false}) {
    TTestView* view = MakeView(toolbar);
    view->SetSelected(ViewerOf(view, withImage));
    for (TBarCustomItem* item : std::vector<TBarCustomItem*>{checked, withImage}) {
      TBarItemViewer* viewer = ViewerOf(view, item);
      TRect r = Natural(viewer);
      // Moves the item away from the origin, so that an offset left out or applied twice in the
      // off-screen path would show.
      OffsetRect(r.Ptr(), 3, 5);
      // The blue fill reveals any pixel inside the rectangle that the off-screen copy leaves out,
      // and any pixel outside it that gets overwritten.
      TPixelCanvas direct(150, 40, SysRGB(COLOR_BTNFACE)), offscreen(150, 40, RGB(0, 0, 255));
      Draw(viewer, direct, r, false);
      Draw(viewer, offscreen, r, true);
      int differing = 0;
      for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
          differing += direct.pixels.At(x, y) != offscreen.pixels.At(x, y);
      EXPECT_EQ(differing, 0) << item->Name() << (toolbar ? " on a toolbar" : " in a menu");
      // Nothing outside the item's rectangle is touched.
      EXPECT_EQ(offscreen.pixels.At(r.Left - 1, r.Top), RGB(0, 0, 255));
      EXPECT_EQ(offscreen.pixels.At(r.Right, r.Bottom), RGB(0, 0, 255));
      // The context is as it was: no clipping, no moved origin.
      for (TPixelCanvas* pc : {&direct, &offscreen}) {
        // GetClipRgn needs an existing region to copy into and returns 0 when the context has no
        // clip region. The region stays the caller's, so it is deleted after the check.
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(GetClipRgn(pc->pixels.dc, clip), 0);
        DeleteObject(clip);
        POINT origin;
        GetViewportOrgEx(pc->pixels.dc, &origin);
        EXPECT_EQ(origin.x, 0);
        EXPECT_EQ(origin.y, 0);
      }
    }
  }
}

TEST_F(BarViewerPaintingTest, ARepaintOverTheBackgroundTakesTheOffscreenPathOnce) {
  auto* item = Make("Item", root);
  item->SetCaption("Save");
  form->SetColor(clBtnFace);
  form->HandleNeeded();
  TTestView* view = MakeView(true);
  TBarItemViewer* viewer = ViewerOf(view, item);
  viewer->SetBounds(TRect(0, 0, 40, 22));
  viewer->SetShown(true);
  // Invalidating marks the viewer, and the mark makes the next DrawItem go off screen even though
  // the call passes false. That draw clears it again.
  view->InvalidateViewer(viewer);
  EXPECT_TRUE(viewer->Flags().Contains(vfRepaintOverBackground));
  // A canvas of another colour: the off-screen path brings the window's.
  TPixelCanvas pc(50, 30, RGB(0, 0, 255));
  view->DrawItem(viewer, &pc.canvas, false);
  EXPECT_FALSE(viewer->Flags().Contains(vfRepaintOverBackground));
  EXPECT_EQ(pc.pixels.At(1, 1), SysRGB(COLOR_BTNFACE));
  TPixelCanvas again(50, 30, RGB(0, 0, 255));
  view->DrawItem(viewer, &again.canvas, false);
  // The second draw takes the straight path, which leaves the background alone, so the canvas's
  // blue is still there.
  EXPECT_EQ(again.pixels.At(1, 1), RGB(0, 0, 255));
}

}  // namespace

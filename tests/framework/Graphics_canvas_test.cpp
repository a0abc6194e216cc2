/*
 * These tests draw through a canvas onto a DibSurface, then read single pixels back and compare
 * them with colours worked out from the platform's drawing rules. A surface made without arguments
 * is 32 by 32 and white, so a white pixel is taken as one left alone. Other tests cover how the
 * canvas deals with its device context: asking for it on demand, selecting and releasing its font
 * and pen, sending change notices and locking. Each test builds its own surface or canvas, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Graphics.h"
#include "GraphicsSurface.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// clGreen is the half-bright green, 128 of 255; the full green is clLime.
constexpr COLORREF kCanvasGreen = RGB(0, 128, 0);

struct PixelCase {
  int x, y;
  COLORREF expected;
};

// A mismatch is reported with EXPECT, not ASSERT, so one wrong pixel does not hide the others in
// the list. The label and the coordinates tell which shape and which pixel failed.
void ExpectPixels(const DibSurface& s, std::initializer_list<PixelCase> cases, const char* what) {
  for (const PixelCase& c : cases)
    EXPECT_EQ(s.At(c.x, c.y), c.expected) << what << " at (" << c.x << ", " << c.y << ")";
}

// The rectangle is half open: 2 to 6 fills columns and rows 2, 3, 4 and 5. Hence (5, 5) is red
// while (6, 2) and (2, 6), on the right and bottom edges, stay white.
TEST(Canvas, FillRectCoversTheRectangleWithoutRightAndBottomEdges) {
  DibSurface s;
  s.canvas.Brush()->SetColor(clRed);
  s.canvas.FillRect(Rect(2, 2, 6, 6));
  ExpectPixels(s,
               {{2, 2, kRed},
                {5, 5, kRed},
                {5, 2, kRed},
                {6, 6, kWhite},
                {1, 1, kWhite},
                {6, 2, kWhite},
                {2, 6, kWhite}},
               "FillRect");
}

// From 10 to 20 the frame lies on columns and rows 10 and 19. White at (11, 11) shows both that
// the line is one pixel thick and that the inside is not filled.
TEST(Canvas, FrameRectDrawsOnePixelFrameInTheBrush) {
  DibSurface s;
  s.canvas.Brush()->SetColor(clBlue);
  s.canvas.FrameRect(Rect(10, 10, 20, 20));
  ExpectPixels(s,
               {{10, 10, kBlue},
                {19, 10, kBlue},
                {10, 19, kBlue},
                {19, 19, kBlue},
                {15, 10, kBlue},
                {11, 11, kWhite},
                {15, 15, kWhite},
                {20, 20, kWhite},
                {9, 9, kWhite}},
               "FrameRect");
}

// The outline also stays inside the half-open bounds: 0 to 8 puts it on columns and rows 0 and 7,
// and the brush starts at (1, 1).
TEST(Canvas, RectangleHasPenOutlineAndBrushInside) {
  DibSurface s;
  s.canvas.Pen()->SetColor(clBlack);
  s.canvas.Brush()->SetColor(clGreen);
  s.canvas.Rectangle(0, 0, 8, 8);
  ExpectPixels(s,
               {{0, 0, kBlack},
                {7, 0, kBlack},
                {7, 7, kBlack},
                {0, 7, kBlack},
                {4, 4, kCanvasGreen},
                {1, 1, kCanvasGreen},
                {8, 8, kWhite},
                {8, 0, kWhite}},
               "Rectangle");
  // A clear brush leaves the inside alone.
  s.canvas.Brush()->SetStyle(bsClear);
  s.canvas.Rectangle(10, 10, 18, 18);
  ExpectPixels(s, {{10, 10, kBlack}, {14, 14, kWhite}}, "clear Rectangle");
}

TEST(Canvas, PolygonFillsAndPolylineOnlyOutlines) {
  DibSurface s;
  s.canvas.Pen()->SetColor(clBlue);
  s.canvas.Brush()->SetColor(clRed);
  // The slanted side runs along x + y = 20, so (4, 4) with sum 8 is inside and (15, 15) with sum
  // 30 is outside.
  s.canvas.Polygon({Point(0, 0), Point(20, 0), Point(0, 20)});
  ExpectPixels(s, {{0, 0, kBlue}, {10, 0, kBlue}, {0, 10, kBlue}, {4, 4, kRed}, {15, 15, kWhite}},
               "Polygon");
  s.Fill(kWhite);
  // The last point is not drawn, so (10, 21) is blue and (10, 20) is white. The point (5, 25) lies
  // on the straight line from the last point back to the first; white there shows that the shape
  // is neither closed nor filled.
  s.canvas.Polyline({Point(0, 30), Point(10, 30), Point(10, 20)});
  ExpectPixels(s,
               {{0, 30, kBlue},
                {9, 30, kBlue},
                {10, 30, kBlue},
                {10, 21, kBlue},
                {10, 20, kWhite},
                {5, 25, kWhite}},
               "Polyline");
}

TEST(Canvas, MoveToLineToDrawsUpToButNotIncludingTheEnd) {
  DibSurface s;
  s.canvas.Pen()->SetColor(clRed);
  s.canvas.MoveTo(0, 5);
  s.canvas.LineTo(10, 5);
  ExpectPixels(s, {{0, 5, kRed}, {9, 5, kRed}, {10, 5, kWhite}, {0, 4, kWhite}}, "LineTo");
  // The position moves to the end point although that pixel was not drawn, so a line continued
  // from here leaves no gap.
  EXPECT_EQ(s.canvas.PenPos(), Point(10, 5));
  s.canvas.SetPenPos(Point(3, 3));
  s.canvas.LineTo(3, 8);
  ExpectPixels(s, {{3, 3, kRed}, {3, 7, kRed}, {3, 8, kWhite}}, "second LineTo");
}

// The dotted pen leaves gaps in a regular pattern; per-pixel dots at even
// x + y (the tree lines' way) share the pattern where lines cross.
TEST(Canvas, DottedPenAndPixelParity) {
  DibSurface s;
  s.canvas.Pen()->SetStyle(psDot);
  s.canvas.Pen()->SetColor(clBlack);
  s.canvas.MoveTo(0, 0);
  s.canvas.LineTo(32, 0);
  int on = 0;
  for (int x = 0; x < 32; ++x) on += s.At(x, 0) == kBlack;
  // The limits are loose on purpose: 5 to 27 black pixels out of 32 prove a broken line. The exact
  // pattern is compared with the platform's own pen below.
  EXPECT_GT(on, 4);
  EXPECT_LT(on, 28);
  EXPECT_EQ(s.At(0, 0), kBlack);

  // The same pattern as a platform dotted pen.
  DibSurface ref;
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(ref.DC(), pen);
  MoveToEx(ref.DC(), 0, 0, nullptr);
  ::LineTo(ref.DC(), 32, 0);
  // A pen must not be selected in a context when it is deleted, so the old one goes back first.
  SelectObject(ref.DC(), old);
  DeleteObject(pen);
  for (int x = 0; x < 32; ++x) EXPECT_EQ(s.At(x, 0), ref.At(x, 0)) << "x = " << x;

  s.Fill(kWhite);
  // In column 5 the sum is even for odd y, and in row 6 for even x. The crossing (5, 6) has the
  // odd sum 11, so both loops skip it and agree that it stays white.
  for (int y = 2; y < 12; ++y)
    if ((5 + y) % 2 == 0) s.canvas.SetPixels(5, y, clBlack);
  for (int x = 0; x < 12; ++x)
    if ((x + 6) % 2 == 0) s.canvas.SetPixels(x, 6, clBlack);
  ExpectPixels(s,
               {{5, 3, kBlack},
                {5, 4, kWhite},
                {5, 5, kBlack},
                {4, 6, kBlack},
                {5, 6, kWhite},
                {6, 6, kBlack}},
               "parity dots");
}

TEST(Canvas, CopyModeDstInvertInvertsTheDestination) {
  DibSurface s;
  s.canvas.Brush()->SetColor(clRed);
  s.canvas.FillRect(Rect(0, 0, 4, 4));
  s.canvas.SetCopyMode(cmDstInvert);
  // This raster operation ignores the source, so the canvas can serve as its own. Red (255, 0, 0)
  // at (3, 3) turns into (0, 255, 255), and untouched white at (5, 5) turns black.
  s.canvas.CopyRect(Rect(2, 2, 6, 6), &s.canvas, Rect(2, 2, 6, 6));
  s.canvas.SetCopyMode(cmSrcCopy);
  ExpectPixels(s, {{0, 0, kRed}, {3, 3, RGB(0, 255, 255)}, {5, 5, kBlack}, {6, 6, kWhite}},
               "DSTINVERT");
}

TEST(Canvas, CopyRectStretchesFromAnotherCanvas) {
  DibSurface src(4, 4, kBlue), dst;
  dst.canvas.CopyRect(Rect(0, 0, 8, 8), &src.canvas, Rect(0, 0, 4, 4));
  ExpectPixels(dst, {{0, 0, kBlue}, {7, 7, kBlue}, {8, 8, kWhite}}, "CopyRect");
}

TEST(Canvas, PixelsReadAndWriteSystemColoursAsRGB) {
  DibSurface s;
  // A system colour is an index, not a colour value. It is resolved when the pixel is written, so
  // reading gives the RGB value and not clBtnFace back.
  s.canvas.SetPixels(1, 1, clBtnFace);
  EXPECT_EQ(s.canvas.Pixels(1, 1), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(s.canvas.Pixels(2, 2), clWhite);
  EXPECT_EQ(s.canvas.ClipRect(), Rect(0, 0, 32, 32));
}

// The focus rectangle is drawn with XOR, so a second identical call undoes the first. The middle
// check matters: without it, a call that draws nothing would pass too.
TEST(Canvas, DrawFocusRectTwiceRestores) {
  DibSurface s;
  s.canvas.DrawFocusRect(Rect(2, 2, 12, 12));
  int changed = 0;
  for (int x = 2; x < 12; ++x) changed += s.At(x, 2) != kWhite;
  EXPECT_GT(changed, 0);
  s.canvas.DrawFocusRect(Rect(2, 2, 12, 12));
  for (int x = 0; x < 16; ++x) EXPECT_EQ(s.At(x, 2), kWhite);
}

TEST(Canvas, TextOutDrawsInFontColourAndTextRectClips) {
  DibSurface s(64, 32);
  s.canvas.Font()->SetColor(clBlue);
  s.canvas.Brush()->SetStyle(bsClear);
  s.canvas.TextOut(2, 2, "WWW");
  int blue = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) blue += s.At(x, y) == kBlue;
  EXPECT_GT(blue, 0);
  // Writing text moves the pen position to the right by the measured width and keeps the top, here
  // y = 2.
  EXPECT_EQ(s.canvas.PenPos(), Point(2 + s.canvas.TextWidth("WWW"), 2));

  s.Fill(kWhite);
  // Setting a colour also turns the clear brush solid again, which gives TextRect its opaque
  // background.
  s.canvas.Brush()->SetColor(clRed);
  s.canvas.TextRect(Rect(0, 0, 10, 10), 0, 0, "WWWWWW");
  EXPECT_EQ(s.At(9, 9), kRed);  // opaque inside the rectangle
  for (int y = 0; y < 32; ++y)
    for (int x = 10; x < 64; ++x) ASSERT_EQ(s.At(x, y), kWhite) << x << "," << y;
}

TEST(Canvas, WithoutContextDrawingRaises) {
  TCanvas c;
  EXPECT_FALSE(c.HandleAllocated());
  try {
    c.FillRect(Rect(0, 0, 1, 1));
    FAIL() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Canvas does not allow drawing");
  }
}

// A canvas that gets its context on demand, the way control and bitmap canvases do.
class TOnDemandCanvas : public TCanvas {
 public:
  explicit TOnDemandCanvas(HDC dc) : dc_(dc) {}
  int created = 0;

 protected:
  // Called by the base class when drawing needs a context and none is set. The override must pass
  // one to SetHandle; the counter shows how often it was asked.
  void CreateHandle() override {
    ++created;
    SetHandle(dc_);
  }

 private:
  HDC dc_;
};

TEST(Canvas, CreateHandleIsAskedOnceWhenDrawingNeedsAContext) {
  DibSurface s;
  TOnDemandCanvas c(s.DC());
  c.Brush()->SetColor(clRed);
  c.FillRect(Rect(0, 0, 2, 2));
  c.FillRect(Rect(2, 2, 4, 4));
  EXPECT_EQ(c.created, 1);
  EXPECT_EQ(s.At(3, 3), kRed);
  // Dropping the context makes the canvas ask again at the next use, even for a mere pixel read,
  // so the count goes to 2.
  c.SetHandle(nullptr);
  c.Pixels(0, 0);
  EXPECT_EQ(c.created, 2);
  c.SetHandle(nullptr);
}

TEST(Canvas, DetachingDeselectsTheCanvasObjects) {
  DibSurface s;
  HDC dc = CreateCompatibleDC(nullptr);
  {
    TCanvas c;
    c.SetHandle(dc);
    HFONT font = c.Font()->Handle();
    // Measuring needs the font in the context, so this call forces the selection that the next
    // check looks for.
    c.TextExtent("x");
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
    // Detaching puts other objects back in the context, so it no longer refers to the canvas's
    // font or pen and outlives them without harm.
    c.SetHandle(nullptr);
    EXPECT_NE(GetCurrentObject(dc, OBJ_FONT), font);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  }
  DeleteDC(dc);
}

TEST(Canvas, ChangingAnObjectReselectsItOnNextUse) {
  DibSurface s;
  s.canvas.Brush()->SetColor(clRed);
  s.canvas.FillRect(Rect(0, 0, 1, 1));
  s.canvas.Brush()->SetColor(clBlue);
  s.canvas.FillRect(Rect(1, 1, 2, 2));
  s.canvas.Pen()->SetColor(clRed);
  s.canvas.MoveTo(0, 3);
  s.canvas.LineTo(2, 3);
  s.canvas.Pen()->SetColor(clBlue);
  // The line goes on from (2, 3), where the red one ended: x = 0 and 1 are red, 2 and 3 blue.
  // Selecting the new pen must not disturb the current position.
  s.canvas.LineTo(4, 3);
  ExpectPixels(s, {{0, 0, kRed}, {1, 1, kBlue}, {1, 3, kRed}, {3, 3, kBlue}}, "reselect");
}

// Both handlers write to one log, so it records their order as well as their number: "<><>" means
// that the first pair closed before the second opened.
class Counter : public TObject {
 public:
  void Changing(TObject*) { log += "<"; }
  void Changed(TObject*) { log += ">"; }
  std::string log;
};

TEST(Canvas, DrawingRoutinesAreBracketedByOnChangingAndOnChange) {
  DibSurface s;
  Counter c;
  s.canvas.OnChanging = TNotifyEvent(&c, &Counter::Changing);
  s.canvas.OnChange = TNotifyEvent(&c, &Counter::Changed);
  s.canvas.FillRect(Rect(0, 0, 2, 2));
  s.canvas.LineTo(3, 3);
  EXPECT_EQ(c.log, "<><>");
  s.canvas.TextExtent("x");  // measuring changes nothing
  EXPECT_EQ(c.log, "<><>");
}

// The lock belongs to a thread and nests: the owner may take it twice and must release it twice.
// The other threads are joined at once, so otherGot is never read while being written, and it
// starts with the opposite of the expected answer.
TEST(Canvas, LockKeepsOtherThreadsOut) {
  TCanvas c;
  c.Lock();
  c.Lock();
  EXPECT_EQ(c.LockCount(), 2);
  bool otherGot = true;
  std::thread([&] { otherGot = c.TryLock(); }).join();
  EXPECT_FALSE(otherGot);
  c.Unlock();
  c.Unlock();
  EXPECT_EQ(c.LockCount(), 0);
  std::thread([&] {
    otherGot = c.TryLock();
    // The thread that took the lock has to release it itself, before it ends.
    if (otherGot) c.Unlock();
  }).join();
  EXPECT_TRUE(otherGot);
}

TEST(Canvas, Frame3DDrawsNestedFramesAndShrinksTheRectangle) {
  DibSurface s;
  TRect r(0, 0, 10, 10);
  // The rectangle is passed by reference and loses the width 2 on each side, from (0, 0, 10, 10)
  // to (2, 2, 8, 8). The second colour owns the bottom-left and top-right corners, so (0, 8) is
  // red but (0, 9) and (9, 0) are blue.
  Frame3D(&s.canvas, r, clRed, clBlue, 2);
  EXPECT_EQ(r, Rect(2, 2, 8, 8));
  ExpectPixels(s,
               {{0, 0, kRed},
                {0, 8, kRed},
                {0, 9, kBlue},
                {9, 0, kBlue},
                {9, 9, kBlue},
                {1, 1, kRed},
                {8, 8, kBlue},
                {1, 8, kBlue},
                {5, 5, kWhite},
                {2, 2, kWhite}},
               "Frame3D");
}

}  // namespace

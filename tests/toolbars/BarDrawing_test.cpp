/*
 * Draws with the bar painting routines into white memory bitmaps and reads single pixels back, so
 * a pixel that is still white was never painted. For the printing tests a framed window, alone or
 * with a child, gets WM_PRINT; its handler passes the message to PrintNonClient, which calls back
 * for the frame, while the client colour arrives through WM_PRINTCLIENT. The other tests call the
 * routine under test directly on the bitmap's DC and compare the result with a small model or with
 * chosen edge pixels.
 */
#include "BarFixture.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

void Fill(HDC DC, const RECT& R, COLORREF Color) {
  HBRUSH brush = CreateSolidBrush(Color);
  FillRect(DC, &R, brush);
  DeleteObject(brush);
}

// A window with a frame of its own (Frame pixels wide, painted FrameColor)
// and a client area painted ClientColor; it answers WM_PRINT through
// PrintNonClient.
struct TFramed {
  // The frame width and the colours are declared before the window because members are built in
  // that order: creating the window already sends messages to Handle, which reads them.
  // Destruction runs the other way, so they also outlive the window's last messages.
  int frame;
  COLORREF frameColor, clientColor;
  TTestWindow window;

  TFramed(int X, int Y, int W, int H, int Frame, COLORREF FrameColor, COLORREF ClientColor,
          HWND Parent = nullptr)
      : frame(Frame),
        frameColor(FrameColor),
        clientColor(ClientColor),
        window(X, Y, W, H, Parent,
               [this](HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
                 return Handle(Wnd, Msg, WParam, LParam, Result);
               }) {
    // Apply the frame now that the handler can answer WM_NCCALCSIZE.
    SetWindowPos(window.wnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }

  // Data is the TFramed that Handle passed along with the callback. The fill starts at (0, 0) of
  // the window, not of the screen, and covers the client area too; the client has to be painted
  // after it.
  static void PaintFrame(HWND Wnd, HDC DC, void* Data) {
    RECT r;
    GetWindowRect(Wnd, &r);
    Fill(DC, RECT{0, 0, r.right - r.left, r.bottom - r.top},
         static_cast<TFramed*>(Data)->frameColor);
  }

  // Returning false leaves a message to DefWindowProc, and the reply in Result counts only with
  // true.
  bool Handle(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
    switch (Msg) {
      case WM_NCCALCSIZE: {
        // With either value of WParam the proposed window rectangle stands first at LParam, so one
        // cast serves both forms. An 80 x 60 window with a frame of 5 gets a client area of 70 x
        // 50.
        auto* r = reinterpret_cast<RECT*>(LParam);
        InflateRect(r, -frame, -frame);
        Result = 0;
        return true;
      }
      case WM_PRINT: {
        TMessage m;
        m.Msg = Msg;
        m.WParam = WParam;
        m.LParam = LParam;
        PrintNonClient(Wnd, m, PaintFrame, this);
        Result = m.Result;
        return true;
      }
      case WM_PRINTCLIENT: {
        RECT r;
        GetClientRect(Wnd, &r);
        // The rectangle starts at (0, 0), so it lands in the right place only if the DC's origin
        // has been moved to the client area first.
        Fill(reinterpret_cast<HDC>(WParam), r, clientColor);
        return true;
      }
      case WM_ERASEBKGND:
        // Claims the background as erased, so that no default erasing paints over it.
        Result = 1;
        return true;
    }
    return false;
  }
};

class BarDrawingTest : public BarTest {};

TEST_F(BarDrawingTest, PrintNonClientPutsFrameClientAndChildrenInPlace) {
  const COLORREF blue = RGB(0, 0, 255), green = RGB(0, 255, 0), red = RGB(255, 0, 0),
                 yellow = RGB(255, 255, 0);
  // In the bitmap the parent's client area spans (5, 5) to (75, 55), the child (15, 15) to (35,
  // 35) and the child's own client area (17, 17) to (33, 33), right and bottom edges excluded.
  TFramed parent(100, 100, 80, 60, 5, blue, green);
  // The child sits at (10, 10) of the parent's client area: (15, 15) of its window.
  TFramed child(10, 10, 20, 20, 2, yellow, red, parent.window.wnd);
  // The four colours are those expected at the sample points. Where the children are not printed,
  // the child's points show what the parent painted there, as green does in "no children".
  struct Case {
    const char* name;
    bool visible;
    LPARAM flags;
    COLORREF frame, client, childFrame, childClient;
  } cases[] = {
      {"hidden, checked", false, PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN,
       kWhite, kWhite, kWhite, kWhite},
      {"hidden, unchecked", false, PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN, blue, green, yellow,
       red},
      {"everything", true, PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN, blue,
       green, yellow, red},
      {"no children", true, PRF_NONCLIENT | PRF_CLIENT, blue, green, green, green},
      {"client only", true, PRF_CLIENT, kWhite, green, green, green},
      {"frame only", true, PRF_NONCLIENT, blue, blue, blue, blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowWindow(parent.window.wnd, c.visible ? SW_SHOWNOACTIVATE : SW_HIDE);
    // A fresh white bitmap for each case, so that no colour is left over from the case before.
    TPixels image(80, 60);
    SendMessageA(parent.window.wnd, WM_PRINT, reinterpret_cast<WPARAM>(image.dc), c.flags);
    EXPECT_EQ(image.At(1, 1), c.frame);
    EXPECT_EQ(image.At(78, 58), c.frame);
    EXPECT_EQ(image.At(6, 6), c.client);
    EXPECT_EQ(image.At(74, 54), c.client);
    // (15, 15) and (34, 34) are the child's first and last pixels, (17, 17) and (32, 32) those of
    // its client area; an offset of one pixel would show.
    EXPECT_EQ(image.At(15, 15), c.childFrame);
    EXPECT_EQ(image.At(34, 34), c.childFrame);
    EXPECT_EQ(image.At(17, 17), c.childClient);
    EXPECT_EQ(image.At(32, 32), c.childClient);
    // Next to the child: the parent's client.
    EXPECT_EQ(image.At(36, 20), c.client);
  }
}

TEST_F(BarDrawingTest, PrintNonClientAnswersOneWhenItPrinted) {
  TFramed w(0, 0, 30, 30, 3, kBlack, kBlack);
  TPixels image(30, 30);
  // Handle hands back the result PrintNonClient left in the message, so the 1 comes from there.
  EXPECT_EQ(SendMessageA(w.window.wnd, WM_PRINT, reinterpret_cast<WPARAM>(image.dc), PRF_CLIENT),
            1);
}

class TPaintedControl : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clRed);
    // Fills the full bounds, which lets the test measure where the painting begins and ends.
    TRect r(0, 0, Width(), Height());
    Canvas()->FillRect(r);
  }
};

TEST_F(BarDrawingTest, PrintClientAreaPaintsThroughThePaintHandler) {
  Owned<TForm> form(Create<TForm>(nullptr));
  auto* control = Create<TPaintedControl>(form.get());
  control->SetBounds(0, 0, 20, 10);
  control->SetParent(form.get());
  TPixels image(30, 30);
  TMessage m;
  m.Msg = WM_PRINTCLIENT;
  m.WParam = reinterpret_cast<WPARAM>(image.dc);
  m.LParam = PRF_CLIENT;
  // Called directly, with the DC in WParam as the message carries it. The bitmap is larger than
  // the 20 x 10 control: (19, 9) is the last red pixel, and (25, 25) shows that nothing spills
  // over.
  PrintClientArea(control, m);
  EXPECT_EQ(image.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(image.At(19, 9), RGB(255, 0, 0));
  EXPECT_EQ(image.At(25, 25), kWhite);
}

// The model the bitmaps are compared with: inside the rectangle but not inside what remains after
// taking Size off each side. For (5, 5, 25, 25) and a size of 3 the hole spans 8 to 21, so (7, 10)
// is in the frame and (8, 8) is not.
bool InFrame(const RECT& R, SIZE Size, int X, int Y) {
  bool inside = X >= R.left && X < R.right && Y >= R.top && Y < R.bottom;
  bool inner = X >= R.left + Size.cx && X < R.right - Size.cx && Y >= R.top + Size.cy &&
               Y < R.bottom - Size.cy;
  return inside && !inner;
}

TEST_F(BarDrawingTest, InvertFrameMovesAFrameWithoutTouchingTheOverlap) {
  // The frames overlap in part and differ in thickness both ways. (5, 5) is only in the old one,
  // (29, 27) only in the new one and (8, 7) in both.
  const RECT oldRect{5, 5, 25, 25}, newRect{8, 7, 30, 28};
  const SIZE oldSize{3, 3}, newSize{4, 2};
  // PATINVERT with white flips every pixel; with black it changes nothing.
  HBRUSH invert = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  HBRUSH none = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  TPixels image(40, 40);
  InvertFrame(image.dc, &oldRect, nullptr, oldSize, SIZE{}, invert, invert);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(image.At(x, y), InFrame(oldRect, oldSize, x, y) ? kBlack : kWhite) << x << "," << y;

  // The same brush: afterwards exactly the new frame is drawn, and pixels of
  // both frames were never touched (they would flicker).
  TPixels before(40, 40);
  BitBlt(before.dc, 0, 0, 40, 40, image.dc, 0, 0, SRCCOPY);
  // One call takes the old frame away and draws the new one: (5, 5) turns white, (29, 27) turns
  // black, and (8, 7) stays black.
  InvertFrame(image.dc, &newRect, &oldRect, newSize, oldSize, invert, invert);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(image.At(x, y), InFrame(newRect, newSize, x, y) ? kBlack : kWhite) << x << "," << y;
  // Erasing the last frame leaves the bitmap as it was at first.
  InvertFrame(image.dc, nullptr, &newRect, SIZE{}, newSize, invert, invert);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(image.At(x, y), kWhite) << x << "," << y;

  // Different brushes: each frame is inverted whole with its own brush.
  TPixels second(40, 40);
  InvertFrame(second.dc, &oldRect, nullptr, oldSize, SIZE{}, invert, invert);
  // The black brush goes with the old frame, which therefore stays on the bitmap, while the new
  // one is inverted over it.
  InvertFrame(second.dc, &newRect, &oldRect, newSize, oldSize, invert, none);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // A pixel in both frames, such as (8, 7), has been inverted twice and is white again; one in
      // a single frame is black.
      bool black = InFrame(oldRect, oldSize, x, y) != InFrame(newRect, newSize, x, y);
      ASSERT_EQ(second.At(x, y), black ? kBlack : kWhite) << x << "," << y;
    }
}

TEST_F(BarDrawingTest, HalftoneBrushAlternatesRows) {
  HBRUSH brush = CreateHalftoneBrush();
  TPixels image(16, 16);
  // A monochrome pattern brush takes the text colour for its clear bits and the background colour
  // for its set bits.
  SetTextColor(image.dc, kBlack);
  SetBkColor(image.dc, kWhite);
  HGDIOBJ old = SelectObject(image.dc, brush);
  PatBlt(image.dc, 0, 0, 16, 16, PATCOPY);
  // The brush must leave the DC before it is deleted.
  SelectObject(image.dc, old);
  DeleteObject(brush);
  // Stops at 14 because each pixel is compared with its right and lower neighbours.
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      ASSERT_NE(image.At(x, y), image.At(x + 1, y)) << x << "," << y;
      ASSERT_NE(image.At(x, y), image.At(x, y + 1)) << x << "," << y;
    }
  // Row 0 is 0x55: bit 7 clear, so pixel 0 has the text colour.
  EXPECT_EQ(image.At(0, 0), kBlack);
  EXPECT_EQ(image.At(1, 0), kWhite);

  // A halftone frame drawn and erased again leaves nothing behind.
  TPixels frame(40, 40);
  RECT r{4, 4, 30, 30};
  InvertHalftoneFrame(frame.dc, &r, nullptr, SIZE{3, 3}, SIZE{});
  // Just one of two neighbours may be black, whichever it is, so the check does not depend on
  // where the pattern starts.
  EXPECT_NE(frame.At(4, 4) == kBlack, frame.At(5, 4) == kBlack);
  EXPECT_EQ(frame.At(15, 15), kWhite);
  InvertHalftoneFrame(frame.dc, nullptr, &r, SIZE{}, SIZE{3, 3});
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(frame.At(x, y), kWhite) << x << "," << y;
}

TEST_F(BarDrawingTest, ClipToFrameUpdateLimitsPaintingToTheRegion) {
  TTestWindow w(200, 150, 60, 40);
  TPixels image(60, 40);
  // The update region in screen coordinates: 10 x 10 at (210, 160).
  HRGN region = CreateRectRgn(210, 160, 220, 170);
  // The window's corner is at (200, 150), so in the bitmap the region becomes (10, 10) to (20,
  // 20), with (19, 19) as its last pixel.
  ClipToFrameUpdate(w.wnd, image.dc, region);
  Fill(image.dc, RECT{0, 0, 60, 40}, kBlack);
  // Drops the clipping, so that the second half starts with an unrestricted DC.
  SelectClipRgn(image.dc, nullptr);
  DeleteObject(region);
  EXPECT_EQ(image.At(10, 10), kBlack);
  EXPECT_EQ(image.At(19, 19), kBlack);
  EXPECT_EQ(image.At(9, 10), kWhite);
  EXPECT_EQ(image.At(20, 20), kWhite);
  // 1 stands for the whole frame: no clipping.
  ClipToFrameUpdate(w.wnd, image.dc, reinterpret_cast<HRGN>(1));
  Fill(image.dc, RECT{0, 0, 60, 40}, kBlack);
  EXPECT_EQ(image.At(50, 30), kBlack);
}

}  // namespace

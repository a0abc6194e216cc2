// Painting: the control paints through its canvas on the DC given in WParam
// (no BeginPaint), graphic children are painted by their parent clipped and
// moved to their place, and the DC comes back as it was given.
#include <cstdint>

#include "Controls.h"
#include "FormsFixture.h"

namespace {

class ControlsPaint : public FormsTest {};

// Paints its whole client area in its colour, and records where it painted.
class TFilled : public TCustomControl {
  KL_CLASS(TFilled, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
    // Changes of the DC's state here must not outlive the painting.
    SetTextColor(Canvas()->Handle(), RGB(1, 2, 3));
  }
};

// A control without a window that paints far beyond its bounds.
class TOverpainter : public TGraphicControl {
  KL_CLASS(TOverpainter, TGraphicControl)
 public:
  using TGraphicControl::TGraphicControl;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(TRect(-100, -100, 1000, 1000));
  }
};

// A 32-bit DIB section to paint into.
class Surface {
 public:
  Surface(int w, int h) : w_(w) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bmp_);
    RECT r{0, 0, w, h};
    FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Surface() {
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  HDC DC() const { return dc_; }
  // The pixel as a colour (0x00BBGGRR).
  TColor At(int x, int y) const {
    GdiFlush();
    uint32_t p = bits_[y * w_ + x];
    return static_cast<TColor>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
  }

 private:
  int w_;
  HDC dc_;
  HBITMAP bmp_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

TEST_F(ControlsPaint, GraphicChildrenArePaintedClippedAtTheirPlace) {
  Owned<TForm> form(Create<TForm>(nullptr));
  auto* panel = Create<TFilled>(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(0, 0, 60, 40);
  panel->SetColor(clBlue);
  auto* child = Create<TOverpainter>(form.get());
  child->SetParent(panel);
  child->SetBounds(10, 5, 20, 10);
  child->SetColor(clRed);
  panel->HandleNeeded();

  Surface s(80, 50);
  SetTextColor(s.DC(), RGB(9, 9, 9));
  panel->Perform(WM_PAINT, reinterpret_cast<WPARAM>(s.DC()), 0);
  EXPECT_EQ(panel->paints, 1);
  struct {
    int x, y;
    TColor colour;
  } table[] = {
      {0, 0, clBlue},   {9, 5, clBlue},   {10, 5, clRed},   {29, 14, clRed},
      {30, 14, clBlue}, {29, 15, clBlue}, {59, 39, clBlue}, {60, 39, clWhite},  // outside the panel
  };
  for (const auto& t : table) {
    SCOPED_TRACE(testing::Message() << t.x << "," << t.y);
    EXPECT_EQ(s.At(t.x, t.y), t.colour);
  }
  // The DC comes back as it was handed over.
  EXPECT_EQ(GetTextColor(s.DC()), RGB(9, 9, 9));
}

TEST_F(ControlsPaint, PaintToDrawsChildWindowsAtTheirOffsets) {
  Owned<TForm> form(Create<TForm>(nullptr));
  auto* outer = Create<TFilled>(form.get());
  outer->SetParent(form.get());
  outer->SetBounds(0, 0, 50, 50);
  outer->SetColor(clGreen);
  auto* inner = Create<TFilled>(form.get());
  inner->SetParent(outer);
  inner->SetBounds(20, 25, 10, 10);
  inner->SetColor(clRed);
  auto* hidden = Create<TFilled>(form.get());
  hidden->SetParent(outer);
  hidden->SetBounds(0, 0, 10, 10);
  hidden->SetColor(clBlue);
  hidden->SetVisible(false);

  Surface s(70, 70);
  outer->PaintTo(s.DC(), 5, 5);
  EXPECT_EQ(s.At(5, 5), clGreen);
  EXPECT_EQ(s.At(25, 30), clRed);
  EXPECT_EQ(s.At(34, 34), clRed);
  EXPECT_EQ(s.At(35, 35), clGreen);
  EXPECT_EQ(s.At(4, 4), clWhite);
  EXPECT_EQ(hidden->paints, 0);
  EXPECT_FALSE(outer->ControlState().Contains(csPaintCopy));
}

TEST_F(ControlsPaint, CanvasOutsidePaintingDrawsOnTheWindow) {
  Owned<TForm> form(Create<TForm>(nullptr));
  auto* c = Create<TFilled>(form.get());
  c->SetParent(form.get());
  c->SetBounds(0, 0, 30, 20);
  // Measuring text needs a device context; the canvas takes one of the window.
  int width = c->Canvas()->TextWidth("Wg");
  EXPECT_GT(width, 0);
  EXPECT_TRUE(c->HandleAllocated());
  // The application gives such device contexts back when it is idle.
  FreeDeviceContexts();
  EXPECT_FALSE(c->Canvas()->HandleAllocated());
}

TEST_F(ControlsPaint, ADoubleBufferedControlNeverErasesItsVisibleWindow) {
  Owned<TForm> form(Create<TForm>(nullptr));
  auto* c = Create<TCustomControl>(form.get());
  c->SetParent(form.get());
  c->SetBounds(0, 0, 30, 20);
  c->SetColor(clRed);
  struct Case {
    bool doubleBuffered;
    bool buffer;  // the erase of its own buffer (both parameters the DC)
    TColor expected;
  };
  const Case cases[] = {{false, false, clRed}, {true, false, clWhite}, {true, true, clRed}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.doubleBuffered ? "double-buffered" : "plain") +
                 (k.buffer ? ", its buffer" : ", its window"));
    c->SetDoubleBuffered(k.doubleBuffered);
    Surface s(30, 20);  // stands for the window's device context
    LPARAM l = k.buffer ? reinterpret_cast<LPARAM>(s.DC()) : 0;
    EXPECT_EQ(SendMessageA(c->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.DC()), l), 1);
    EXPECT_EQ(s.At(5, 5), k.expected);
  }
  // Painting into a caller's device context still draws the background.
  Surface s(30, 20);
  c->PaintTo(s.DC(), 0, 0);
  EXPECT_EQ(s.At(5, 5), clRed);
}

TEST_F(ControlsPaint, TheDeviceContextPoolKeepsALockedCanvasContext) {
  Owned<TForm> form(Create<TForm>(nullptr));
  std::vector<TFilled*> controls;
  for (int i = 0; i < 6; ++i) {
    auto* c = Create<TFilled>(form.get());
    c->SetParent(form.get());
    c->SetBounds(0, i * 20, 30, 20);
    controls.push_back(c);
  }
  TCanvas* busy = controls[0]->Canvas();
  busy->Lock();  // drawing with it now, as a worker thread would
  busy->Handle();
  // More canvases take contexts than the pool holds: the oldest unlocked ones go.
  for (int i = 1; i < 6; ++i) controls[i]->Canvas()->TextWidth("W");
  EXPECT_TRUE(busy->HandleAllocated());
  EXPECT_FALSE(controls[1]->Canvas()->HandleAllocated());
  FreeDeviceContexts();
  EXPECT_TRUE(busy->HandleAllocated());
  EXPECT_FALSE(controls[5]->Canvas()->HandleAllocated());
  busy->Unlock();
  FreeDeviceContexts();
  EXPECT_FALSE(busy->HandleAllocated());
}

}  // namespace

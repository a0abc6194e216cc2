// Graphic controls and panels as their parent draws them into a memory
// bitmap, checked pixel by pixel: labels, shapes, bevels, images and the
// panel's bevels; and the splitter moved by posted mouse input.
#include <climits>
#include <cstdlib>

#include "ExtCtrls.h"
#include "FormsFixture.h"
#include "GraphicsSurface.h"
#include "StdCtrls.h"

namespace {

constexpr TColor kParent = clBlue;

class ExtPaint : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    host = Create<TPanel>(form);
    host->SetParent(form);
    host->SetBevelOuter(bvNone);
    host->SetBounds(0, 0, 120, 80);
    host->SetColor(kParent);
  }
  void TearDown() override {
    form->Free();
    FormsTest::TearDown();
  }
  template <class T>
  T* Make(int x, int y, int w, int h) {
    T* c = Create<T>(form);
    c->SetParent(host);
    c->SetBounds(x, y, w, h);
    return c;
  }
  // The host with its children, as its parent would paint it.
  void Paint(DibSurface& s) { host->PaintTo(s.DC(), 0, 0); }

  // The columns and rows of [x0, x1) x [y0, y1) where a pixel differs from bg.
  struct Ink {
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    bool Any() const { return right >= 0; }
  };
  static Ink InkIn(const DibSurface& s, int x0, int y0, int x1, int y1, COLORREF bg) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (s.At(x, y) != bg) {
          ink.left = std::min(ink.left, x);
          ink.right = std::max(ink.right, x);
          ink.top = std::min(ink.top, y);
          ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
  }

  TForm* form = nullptr;
  TPanel* host = nullptr;
};

TEST_F(ExtPaint, LabelAlignmentPlacesTheText) {
  auto* label = Make<TLabel>(0, 0, 100, 20);
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 100, 20);
  label->SetColor(clWhite);
  label->Font()->SetColor(clBlack);
  label->SetCaption("WWW");
  struct Case {
    TAlignment alignment;
  } cases[] = {{taLeftJustify}, {taRightJustify}, {taCenter}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    label->SetAlignment(c.alignment);
    DibSurface s(120, 80);
    Paint(s);
    Ink ink = InkIn(s, 0, 0, 100, 20, RGB(255, 255, 255));
    ASSERT_TRUE(ink.Any());
    int before = ink.left, after = 99 - ink.right;
    switch (c.alignment) {
      case taLeftJustify:
        EXPECT_LE(before, 2);
        EXPECT_GT(after, 40);
        break;
      case taRightJustify:
        EXPECT_LE(after, 2);
        EXPECT_GT(before, 40);
        break;
      case taCenter:
        EXPECT_LE(std::abs(before - after), 3);
        break;
    }
    // Outside the label the parent shows.
    EXPECT_EQ(s.At(105, 5), ColorToRGB(kParent));
  }
}

TEST_F(ExtPaint, TransparentLabelShowsItsParent) {
  auto* label = Make<TLabel>(10, 10, 60, 20);
  label->SetAutoSize(false);
  label->SetColor(clYellow);
  label->SetCaption("i");
  DibSurface s(120, 80);
  Paint(s);
  EXPECT_EQ(s.At(68, 28), RGB(255, 255, 0));
  label->SetTransparent(true);
  DibSurface t(120, 80);
  Paint(t);
  EXPECT_EQ(t.At(68, 28), ColorToRGB(kParent));
  EXPECT_TRUE(InkIn(t, 10, 10, 70, 30, ColorToRGB(kParent)).Any());  // the text itself
}

TEST_F(ExtPaint, AutoSizeAndWordWrapShapeTheLabel) {
  auto* label = Make<TLabel>(10, 10, 40, 10);
  label->SetCaption("one two three four");
  int lineHeight = label->Height();
  EXPECT_GT(label->Width(), 60);  // one line, as wide as the text
  EXPECT_GT(lineHeight, 5);

  label->SetWidth(40);
  label->SetWordWrap(true);       // measured again, at this width
  EXPECT_LE(label->Width(), 40);  // as wide as its widest line
  EXPECT_GT(label->Width(), 10);
  EXPECT_GE(label->Height(), 3 * lineHeight);
  label->SetColor(clWhite);
  label->Font()->SetColor(clBlack);
  DibSurface s(120, 120);
  host->SetHeight(120);
  Paint(s);
  // Text on the last line too, none to the right of the width.
  Ink lastLine =
      InkIn(s, 10, 10 + label->Height() - lineHeight, 50, 10 + label->Height(), RGB(255, 255, 255));
  EXPECT_TRUE(lastLine.Any());

  // A right-aligned label keeps its right edge while it grows.
  auto* right = Make<TLabel>(60, 50, 20, 10);
  right->SetAlignment(taRightJustify);
  right->SetCaption("x");
  int edge = right->Left() + right->Width();
  right->SetCaption("wider text");
  EXPECT_EQ(right->Left() + right->Width(), edge);
  EXPECT_LT(right->Left(), 60);
}

// A label sized to its caption shows every pixel the caption draws: the
// caption drawn unclipped at the label's place is found whole in the painted
// parent. The fonts the system substitutes place their glyphs a few pixels
// wider than they measure; cut at the measure, the last letter went.
TEST_F(ExtPaint, AnAutoSizedLabelShowsEveryPixelOfItsCaption) {
  host->SetBounds(0, 0, 300, 40);
  struct Case {
    const char* caption;
    const char* font;
    int size;
    bool bold;
  } cases[] = {{"Show password in the password panel", "MS Sans Serif", 8, false},
               {"Show password in the grid", "MS Sans Serif", 8, false},
               {"After copy or paste, clear clipboard after", "MS Sans Serif", 8, false},
               {"Important!", "MS Sans Serif", 8, true},
               {"Notes font: Arial 8 pt", "Arial", 8, false},
               {"Wide letters WWW MMM mmm", "Tahoma", 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    auto* label = Make<TLabel>(4, 4, 10, 10);
    label->SetColor(clWhite);
    label->Font()->SetColor(clBlack);
    label->Font()->SetName(c.font);
    label->Font()->SetSize(c.size);
    if (c.bold) label->Font()->SetStyle(TFontStyles{fsBold});
    label->SetCaption(c.caption);
    DibSurface painted(300, 40);
    Paint(painted);
    // The caption as it draws, nothing clipping it.
    DibSurface whole(300, 40);
    HGDIOBJ old = SelectObject(whole.DC(), label->Font()->Handle());
    SetBkMode(whole.DC(), TRANSPARENT);
    SetTextColor(whole.DC(), RGB(0, 0, 0));
    RECT at{label->Left(), label->Top(), label->Left() + 1, label->Top() + 1};
    DrawTextA(whole.DC(), c.caption, -1, &at, DT_EXPANDTABS | DT_NOCLIP);
    SelectObject(whole.DC(), old);
    const Ink ink = InkIn(whole, 0, 0, 300, 40, RGB(255, 255, 255));
    ASSERT_TRUE(ink.Any());
    int lost = 0;
    for (int y = ink.top; y <= ink.bottom; ++y)
      for (int x = ink.left; x <= ink.right; ++x) lost += painted.At(x, y) != whole.At(x, y);
    EXPECT_EQ(lost, 0) << "drawn to x=" << ink.right
                       << ", the label ends at x=" << label->Left() + label->Width() - 1;
    label->Free();
  }
}

TEST_F(ExtPaint, ShapeDrawsWithItsPenAndBrush) {
  auto* shape = Make<TShape>(5, 5, 20, 10);
  shape->Brush()->SetColor(clRed);
  shape->Pen()->SetColor(clLime);
  DibSurface s(120, 80);
  Paint(s);
  EXPECT_EQ(s.At(5, 5), RGB(0, 255, 0));
  EXPECT_EQ(s.At(24, 14), RGB(0, 255, 0));
  EXPECT_EQ(s.At(6, 6), RGB(255, 0, 0));
  EXPECT_EQ(s.At(23, 13), RGB(255, 0, 0));
  EXPECT_EQ(s.At(25, 15), ColorToRGB(kParent));

  shape->SetShape(stCircle);  // a 10-pixel circle in the middle
  DibSurface c(120, 80);
  Paint(c);
  EXPECT_EQ(c.At(15, 10), RGB(255, 0, 0));
  EXPECT_EQ(c.At(5, 5), ColorToRGB(kParent));
  EXPECT_EQ(c.At(10, 5), ColorToRGB(kParent));
}

TEST_F(ExtPaint, BevelShapesAndStyles) {
  COLORREF shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight),
           parent = ColorToRGB(kParent);
  struct Case {
    TBevelShape shape;
    TBevelStyle style;
    struct {
      int x, y;
      COLORREF c;
    } px[4];
  } cases[] = {
      {bsTopLine, bsLowered, {{3, 0, shadow}, {3, 1, light}, {3, 2, parent}, {29, 0, shadow}}},
      {bsTopLine, bsRaised, {{3, 0, light}, {3, 1, shadow}, {3, 2, parent}, {29, 1, shadow}}},
      {bsBox, bsLowered, {{0, 0, shadow}, {29, 9, light}, {15, 9, light}, {5, 5, parent}}},
      {bsBox, bsRaised, {{0, 0, light}, {29, 9, shadow}, {29, 0, shadow}, {5, 5, parent}}},
      {bsBottomLine, bsLowered, {{3, 8, shadow}, {3, 9, light}, {3, 7, parent}, {3, 0, parent}}},
  };
  auto* bevel = Make<TBevel>(0, 0, 30, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shape << " " << c.style);
    bevel->SetShape(c.shape);
    bevel->SetStyle(c.style);
    DibSurface s(120, 80);
    Paint(s);
    for (const auto& p : c.px) EXPECT_EQ(s.At(p.x, p.y), p.c) << p.x << "," << p.y;
  }
}

TEST_F(ExtPaint, PanelBevelsRaisedAndLowered) {
  COLORREF shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
  struct Case {
    TBevelCut outer, inner;
    COLORREF topLeft, bottomRight, innerTopLeft;
  } cases[] = {
      {bvRaised, bvNone, light, shadow, RGB(255, 0, 0)},
      {bvLowered, bvNone, shadow, light, RGB(255, 0, 0)},
      {bvRaised, bvLowered, light, shadow, shadow},
      {bvLowered, bvRaised, shadow, light, light},
  };
  auto* panel = Create<TPanel>(form);
  panel->SetParent(form);
  panel->SetBounds(0, 100, 40, 30);
  panel->SetColor(clRed);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outer << " " << c.inner);
    panel->SetBevelOuter(c.outer);
    panel->SetBevelInner(c.inner);
    DibSurface s(40, 30);
    panel->PaintTo(s.DC(), 0, 0);
    EXPECT_EQ(s.At(0, 0), c.topLeft);
    EXPECT_EQ(s.At(39, 29), c.bottomRight);
    EXPECT_EQ(s.At(1, 1), c.innerTopLeft);
    EXPECT_EQ(s.At(20, 15), RGB(255, 0, 0));
  }
  // Children go inside the bevels.
  panel->SetBevelWidth(2);
  auto* child = Create<TPanel>(form);
  child->SetParent(panel);
  child->SetAlign(alClient);
  EXPECT_EQ(child->BoundsRect(), TRect(4, 4, 36, 26));
}

// A 4 x 4 bitmap: red, with its bottom-left pixel (the transparent colour) lime.
std::unique_ptr<TBitmap> SmallBitmap() {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(4, 4);
  b->Canvas()->Brush()->SetColor(clRed);
  b->Canvas()->FillRect(TRect(0, 0, 4, 4));
  b->Canvas()->SetPixels(0, 3, clLime);
  return b;
}

TEST_F(ExtPaint, ImageStretchTransparentAndAutoSize) {
  auto* image = Make<TImage>(0, 0, 20, 20);
  auto bmp = SmallBitmap();
  image->Picture()->SetBitmap(bmp.get());

  DibSurface s(120, 80);
  Paint(s);
  EXPECT_EQ(s.At(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(s.At(0, 3), RGB(0, 255, 0));
  EXPECT_EQ(s.At(5, 5), ColorToRGB(kParent));  // beyond the picture

  image->SetStretch(true);
  DibSurface st(120, 80);
  Paint(st);
  EXPECT_EQ(st.At(15, 2), RGB(255, 0, 0));
  EXPECT_EQ(st.At(2, 17), RGB(0, 255, 0));  // the lime pixel, five times as large
  EXPECT_EQ(st.At(19, 19), RGB(255, 0, 0));

  image->SetTransparent(true);
  DibSurface tr(120, 80);
  Paint(tr);
  EXPECT_EQ(tr.At(2, 17), ColorToRGB(kParent));
  EXPECT_EQ(tr.At(15, 2), RGB(255, 0, 0));

  image->SetAutoSize(true);
  EXPECT_EQ(image->Width(), 4);
  EXPECT_EQ(image->Height(), 4);
  // A new picture resizes the control again.
  auto wide = std::make_unique<TBitmap>();
  wide->SetSize(9, 3);
  image->Picture()->SetBitmap(wide.get());
  EXPECT_EQ(image->Width(), 9);
  EXPECT_EQ(image->Height(), 3);
}

class TMoves : public TObject {
  KL_CLASS(TMoves, TObject)
 public:
  void Moved(TObject*) { ++moved; }
  int moved = 0;
};

TEST_F(ExtPaint, SplitterResizesItsNeighbourWithinMinSize) {
  host->SetBounds(0, 0, 300, 100);
  auto* left = Create<TPanel>(form);
  left->SetParent(host);
  left->SetWidth(100);
  left->SetAlign(alLeft);
  auto* splitter = Create<TSplitter>(form);
  splitter->SetParent(host);
  splitter->SetLeft(100);
  splitter->SetAlign(alLeft);
  splitter->SetMinSize(40);
  auto* rest = Create<TPanel>(form);
  rest->SetParent(host);
  rest->SetAlign(alClient);
  ASSERT_EQ(splitter->Left(), 100);
  TMoves moves;
  splitter->OnMoved = TNotifyEvent(&moves, &TMoves::Moved);

  HWND wnd = host->Handle();
  auto post = [&](UINT msg, int x, WPARAM keys) {
    PostMessageA(wnd, msg, keys, MAKELPARAM(x, 50));
  };
  // Pressed on the splitter, moved left far beyond the minimum, released.
  post(WM_LBUTTONDOWN, 101, MK_LBUTTON);
  for (int x = 90; x >= 0; x -= 10) post(WM_MOUSEMOVE, x, MK_LBUTTON);
  post(WM_LBUTTONUP, 0, 0);
  Pump();
  EXPECT_EQ(left->Width(), 40);
  EXPECT_EQ(splitter->Left(), 40);
  EXPECT_EQ(rest->Left(), 43);
  EXPECT_EQ(moves.moved, 1);

  // And to the right, where the client control keeps MinSize.
  post(WM_LBUTTONDOWN, 41, MK_LBUTTON);
  post(WM_MOUSEMOVE, 150, MK_LBUTTON);
  post(WM_MOUSEMOVE, 400, MK_LBUTTON);
  post(WM_LBUTTONUP, 400, 0);
  Pump();
  EXPECT_EQ(left->Width(), 300 - 3 - 40);
  EXPECT_EQ(rest->Width(), 40);
  EXPECT_EQ(moves.moved, 2);
  EXPECT_EQ(splitter->Neighbour(), nullptr);
}

}  // namespace

namespace {

// A splitter above a bottom-aligned control: the control keeps its bottom edge.
TEST_F(ExtPaint, SplitterAboveABottomControl) {
  host->SetBounds(0, 0, 200, 200);
  HWND wnd = host->Handle();  // children align as they come
  auto* bottom = Create<TPanel>(form);
  bottom->SetParent(host);
  bottom->SetHeight(40);
  bottom->SetAlign(alBottom);
  auto* splitter = Create<TSplitter>(form);
  splitter->SetParent(host);
  splitter->SetAlign(alBottom);
  splitter->SetTop(100);
  splitter->SetHeight(4);
  ASSERT_EQ(splitter->Top(), 200 - 40 - 4);
  EXPECT_EQ(splitter->Cursor(), crVSplit);
  TMoves moves;
  splitter->OnMoved = TNotifyEvent(&moves, &TMoves::Moved);
  auto post = [&](UINT msg, int y, WPARAM keys) {
    PostMessageA(wnd, msg, keys, MAKELPARAM(50, y));
  };
  post(WM_LBUTTONDOWN, 157, MK_LBUTTON);
  post(WM_MOUSEMOVE, 147, MK_LBUTTON);
  post(WM_MOUSEMOVE, 137, MK_LBUTTON);
  post(WM_LBUTTONUP, 137, 0);
  Pump();
  EXPECT_EQ(bottom->Height(), 60);
  EXPECT_EQ(bottom->Top() + bottom->Height(), 200);
  EXPECT_EQ(splitter->Top(), 200 - 60 - 4);
  EXPECT_EQ(moves.moved, 1);
  // A press and release without a move changes nothing and reports nothing.
  post(WM_LBUTTONDOWN, 137, MK_LBUTTON);
  post(WM_LBUTTONUP, 137, 0);
  Pump();
  EXPECT_EQ(bottom->Height(), 60);
  EXPECT_EQ(moves.moved, 1);
}

}  // namespace

namespace {

// Another component may take the picture's change event over and call the
// image's own handler first.
class TPictureWatcher : public TObject {
  KL_CLASS(TPictureWatcher, TObject)
 public:
  void Changed(TObject* Sender) {
    if (saved) saved(Sender);
    ++changes;
  }
  TNotifyEvent saved;
  int changes = 0;
};

TEST_F(ExtPaint, ImagePictureChangeCanBeChained) {
  auto* image = Make<TImage>(0, 0, 20, 20);
  image->SetAutoSize(true);
  TPictureWatcher watcher;
  watcher.saved = image->Picture()->OnChange;
  ASSERT_TRUE(static_cast<bool>(watcher.saved));
  image->Picture()->OnChange = TNotifyEvent(&watcher, &TPictureWatcher::Changed);
  auto bmp = SmallBitmap();
  image->Picture()->SetBitmap(bmp.get());
  EXPECT_GE(watcher.changes, 1);
  EXPECT_EQ(image->Width(), 4);  // the image's own handler still ran
  image->Picture()->OnChange = watcher.saved;
}

}  // namespace

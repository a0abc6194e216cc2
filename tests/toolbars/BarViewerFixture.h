// Viewer tests: views of the tests' own class with a fixed font, over item
// trees under one root, drawn into memory bitmaps.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarItemFixture.h"
#include "BarItemViewer.h"
#include "BarView.h"
#include "Bitmaps.h"
#include "Forms.h"
#include "ImgList.h"

// A view whose font is the test's.
class TTestView : public TBarView {
  KL_CLASS(TTestView, TBarView)
 public:
  using TBarView::TBarView;
  TFont* GetFont() override { return font ? font : inherited::GetFont(); }

  TFont* font = nullptr;
  // The viewers as TPaintRecorder painted them.
  std::vector<TBarItemViewer*> painted;
};

// A viewer that notes when it is painted.
class TPaintRecorder : public TBarItemViewer {
  KL_CLASS(TPaintRecorder, TBarItemViewer)
 public:
  using TBarItemViewer::TBarItemViewer;
  void Paint(TCanvas* Canvas, const TRect& R, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override {
    if (auto* view = dynamic_cast<TTestView*>(View())) view->painted.push_back(this);
    inherited::Paint(Canvas, R, IsSelected, IsPushed, UseDisabledShadow);
  }
};

// An item shown through TPaintRecorder.
class TRecordedItem : public TBarCustomItem {
  KL_CLASS(TRecordedItem, TBarCustomItem)
 public:
  explicit TRecordedItem(TComponent* AOwner) : TBarCustomItem(AOwner) {}
  TBarItemViewerClass GetItemViewerClass(TBarView*) override {
    return &TPaintRecorder::StaticClass();
  }
};

inline COLORREF SysRGB(int Index) { return GetSysColor(Index); }

class BarViewerTest : public BarItemTest {
 protected:
  void SetUp() override {
    BarItemTest::SetUp();
    font = Create<TFont>();
    font->SetName("Arial");
    font->SetHeight(12);
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    root = Make<TBarRootItem>("Root");
  }
  void TearDown() override {
    FreeAndNil(owner);  // views first (made last), then the items
    FreeAndNil(form);
    FreeAndNil(font);
    BarItemTest::TearDown();
  }

  // A view of Parent's children (root by default), with the test font.
  TTestView* MakeView(bool Toolbar, TBarCustomItem* Parent = nullptr,
                      TViewAxis Orientation = axHorizontal, TBarView* ParentView = nullptr) {
    auto* view =
        Create<TTestView>(owner, ParentView, Parent ? Parent : root, form, Toolbar, false, false);
    view->font = font;
    view->SetOrientation(Orientation);
    view->SetValidated(true);
    return view;
  }
  // The viewer of Item in View.
  static TBarItemViewer* ViewerOf(TBarView* View, TBarCustomItem* Item) {
    for (int i = 0; i < View->ViewerCount(); ++i)
      if (View->Viewers(i)->Item() == Item) return View->Viewers(i);
    return nullptr;
  }
  // A 16 x 16 image list with one image: a red square with a black frame.
  TImageList* MakeImages(int W = 16, int H = 16) {
    auto* list = Create<TImageList>(owner);
    list->SetSize(W, H);
    Owned<TBitmap> bitmap(Create<TBitmap>());
    bitmap->SetSize(W, H);
    bitmap->Canvas()->Brush()->SetColor(clBlack);
    bitmap->Canvas()->FillRect(TRect(0, 0, W, H));
    bitmap->Canvas()->Brush()->SetColor(clRed);
    bitmap->Canvas()->FillRect(TRect(1, 1, W - 1, H - 1));
    list->AddMasked(bitmap.get(), clNone);
    return list;
  }
  // The viewer's size as the layout would ask for it.
  static TSize SizeOf(TBarItemViewer* Viewer, TCanvas* Canvas) {
    int w = 0, h = 0;
    Canvas->Font()->Assign(Viewer->View()->GetFont());
    Viewer->CalcSize(Canvas, w, h);
    return TSize{w, h};
  }

  TFont* font = nullptr;
  TForm* form = nullptr;
  TBarRootItem* root = nullptr;
};

// A canvas over a memory bitmap.
struct TPixelCanvas {
  TPixels pixels;
  TCanvas canvas;
  TPixelCanvas(int W, int H, COLORREF Fill) : pixels(W, H, Fill) { canvas.SetHandle(pixels.dc); }
  ~TPixelCanvas() { canvas.SetHandle(nullptr); }

  // The bounding box of the pixels of Color within R (empty when none).
  TRect BoxOf(COLORREF Color, TRect R = TRect(0, 0, 0, 0)) const {
    if (R.IsEmpty()) R = TRect(0, 0, pixels.width, pixels.height);
    TRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x)
        if (pixels.At(x, y) == Color) {
          box.Left = std::min<LONG>(box.Left, x);
          box.Top = std::min<LONG>(box.Top, y);
          box.Right = std::max<LONG>(box.Right, x + 1);
          box.Bottom = std::max<LONG>(box.Bottom, y + 1);
        }
    return box.Left == INT_MAX ? TRect() : box;
  }
  int Count(COLORREF Color) const {
    int n = 0;
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x) n += pixels.At(x, y) == Color;
    return n;
  }
};

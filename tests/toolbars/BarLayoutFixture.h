// View tests: items of fixed sizes, views that count their layout runs and
// name their own internal items, and a window that paints its view.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarViewerFixture.h"
#include "Controls.h"

// A viewer as large as its item says.
class TFixedViewer : public TBarItemViewer {
  KL_CLASS(TFixedViewer, TBarItemViewer)
 public:
  using TBarItemViewer::TBarItemViewer;
  void CalcSize(TCanvas* Canvas, int& Width, int& Height) override;
};

class TFixedItem : public TBarCustomItem {
  KL_CLASS(TFixedItem, TBarCustomItem)
 public:
  explicit TFixedItem(TComponent* AOwner) : TBarCustomItem(AOwner) {}
  TBarItemViewerClass GetItemViewerClass(TBarView*) override {
    return &TFixedViewer::StaticClass();
  }
  bool ViewerNeedsRebuild(TBarItemViewer* Viewer) override {
    (void)Viewer;
    return needsRebuild;
  }
  void AddTrait(TItemTrait Trait) { SetItemTraits(ItemTraits() + Trait); }

  int width = 30, height = 22;
  bool needsRebuild = false;
};

inline void TFixedViewer::CalcSize(TCanvas* Canvas, int& Width, int& Height) {
  (void)Canvas;
  auto* item = static_cast<TFixedItem*>(Item());
  Width = item->width;
  Height = item->height;
}

// A view that counts its layout runs and has the internal items a test gives.
class TLayoutView : public TTestView {
  KL_CLASS(TLayoutView, TTestView)
 public:
  using TTestView::TTestView;
  void DoLayoutViewers(TPoint& TotalSize) override {
    ++layoutRuns;
    inherited::DoLayoutViewers(TotalSize);
  }
  TBarCustomItem* GetChevronButtonItem() override { return chevron; }
  TBarCustomItem* GetWindowButtonsItem() override { return windowButtons; }
  TBarCustomItem* GetSystemMenuItem() override { return systemMenu; }
  void SizeWindowToContent(int Width, int Height) override { sized = TPoint(Width, Height); }
  // Lists the viewers again (after the internal items were set).
  void Rebuild() { RebuildViewers(); }

  int layoutRuns = 0;
  TPoint sized{-1, -1};
  TBarCustomItem* chevron = nullptr;
  TBarCustomItem* windowButtons = nullptr;
  TBarCustomItem* systemMenu = nullptr;
};

// A window that shows its view as a toolbar does, and hands accessibility
// clients the view's object.
class TViewHost : public TCustomControl {
  KL_CLASS(TViewHost, TCustomControl)
 public:
  explicit TViewHost(TComponent* AOwner) : TCustomControl(AOwner) {}
  TBarView* view = nullptr;

 protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_GETOBJECT && view && view->AnswerAccessibilityQuery(Message)) return;
    inherited::WndProc(Message);
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
    if (view) view->DrawAllItems(Canvas());
  }
};

class BarLayoutTest : public BarViewerTest {
 protected:
  // A view made after its internal items are set (they are listed when it
  // is made).
  TLayoutView* MakeLayoutView(bool Toolbar, TBarCustomItem* Parent = nullptr,
                              TViewAxis Orientation = axHorizontal, bool Priority = false,
                              bool Customizing = false, TBarView* ParentView = nullptr,
                              TWinControl* Window = nullptr) {
    auto* view = Create<TLayoutView>(owner, ParentView, Parent ? Parent : root,
                                     Window ? Window : form, Toolbar, Customizing, Priority);
    view->font = font;
    view->SetOrientation(Orientation);
    return view;
  }
  TFixedItem* Fixed(const AnsiString& Name, TBarCustomItem* Parent = nullptr, int W = 30,
                    int H = 22) {
    auto* item = Make<TFixedItem>(Name, Parent ? Parent : root);
    item->width = W;
    item->height = H;
    return item;
  }
  TBarSeparatorItem* Separator(const AnsiString& Name, TBarCustomItem* Parent = nullptr) {
    return Make<TBarSeparatorItem>(Name, Parent ? Parent : root);
  }
  // The names of the viewers' items, with their nesting levels when deeper
  // than 0 ("X:1").
  static std::vector<std::string> Listed(TBarView* View) {
    std::vector<std::string> names;
    for (int i = 0; i < View->ViewerCount(); ++i) {
      TBarItemViewer* v = View->Viewers(i);
      std::string name = v->Item()->Name();
      if (v->NestLevel() > 0) name += ":" + std::to_string(v->NestLevel());
      names.push_back(name);
    }
    return names;
  }
  // The names of the shown viewers' items.
  static std::vector<std::string> ShownNames(TBarView* View) {
    std::vector<std::string> names;
    for (int i = 0; i < View->ViewerCount(); ++i)
      if (View->Viewers(i)->Shown()) names.push_back(View->Viewers(i)->Item()->Name());
    return names;
  }
  static TRect BoundsOf(TBarView* View, TBarCustomItem* Item) {
    TBarItemViewer* v = ViewerOf(View, Item);
    return v ? v->Bounds() : TRect(-1, -1, -1, -1);
  }
  // Lays out anew.
  static TPoint Relayout(TBarView* View) {
    View->SetValidated(false);
    return View->LayoutViewers();
  }
};

// Docks on a real form of 400 client pixels and dockable windows of fixed
// length and thickness, for the dock and docked-frame tests.
#pragma once

#include <vector>

#include "BarDock.h"
#include "BarDockableWindow.h"
#include "BarFixture.h"

// A dockable window whose length along the dock (with its docked border)
// and thickness are fixed.
class TFixedWindow : public TBarCustomDockableWindow {
  KL_CLASS(TFixedWindow, TBarCustomDockableWindow)
 public:
  using TBarCustomDockableWindow::TBarCustomDockableWindow;
  void ComputeSizeFor(bool UseCurrent, TPoint& Size, TBarDock* Dock, bool Floating) override {
    (void)UseCurrent;
    (void)Dock;
    (void)Floating;
    GetContentSize(Size);
  }
  void GetContentSize(TPoint& Size) override {
    TPoint border;
    GetDockedBorderSize(border);
    // The length includes the border and the thickness does not: with a border of 10 by 4, length
    // 100 gives 90 pixels of content, and thickness 20 gives a window 24 high.
    Size = TPoint(length - border.X, thickness);
  }
  // Counts the whole window with its border: in the chevron layout a minimum of 40 ends as a Width
  // of 40.
  void GetMinimumRowLength(int& Length) override { Length = minimum; }
  TBarShrinkMode ShrinkModeForLayout() override { return shrink; }

  int length = 100;
  int thickness = 20;
  int minimum = 0;
  TBarShrinkMode shrink = kbsmNone;
};

class BarDockTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 500, 300);
    form->SetClientWidth(400);
    form->Show();
  }
  void TearDown() override {
    // The form goes before the base fixture is torn down, because the docks and windows of a test
    // are created with it as their owner.
    FreeAndNil(form);
    BarTest::TearDown();
  }
  TBarDock* Dock(TBarDockPosition Position = dpTop) {
    auto* dock = Create<TBarDock>(form);
    dock->SetPosition(Position);
    // With dragging off, windows left at their defaults have a border of 4 pixels each way and no
    // room for a grip, so the default thickness of 20 makes a row of 24.
    dock->SetAllowDrag(false);
    dock->SetParent(form);
    return dock;
  }
  TFixedWindow* Window(TBarDock* Dock, int Row, int Pos, TBarShrinkMode Shrink = kbsmNone,
                       int Minimum = 0) {
    auto* w = Create<TFixedWindow>(form);
    w->shrink = Shrink;
    w->minimum = Minimum;
    // Row and position are set before the parent, because joining the dock already lays it out.
    w->SetDockRow(Row);
    w->SetDockPos(Pos);
    w->SetParent(Dock);
    return w;
  }
  TForm* form = nullptr;
};

// A background that records what it is asked and fills what it paints with
// one colour.
class TFakeBackground : public TBarBasicBackground {
  KL_CLASS(TFakeBackground, TBarBasicBackground)
 public:
  using TBarBasicBackground::TBarBasicBackground;
  void PaintTo(HDC DC, const TRect& R) override {
    painted.push_back(R);
    HBRUSH brush = CreateSolidBrush(color);
    RECT r = R;
    FillRect(DC, &r, brush);
    DeleteObject(brush);
  }
  HPALETTE GetBackgroundPalette() override { return palette; }
  void AddChangeHandler(const TBarBackgroundChangeHandler& Handler) override {
    handlers.push_back(Handler);
  }
  void SystemColorsChanged() override { ++colorChanges; }
  void RemoveChangeHandler(const TBarBackgroundChangeHandler& Handler) override {
    std::erase(handlers, Handler);
  }
  bool HasContent() override { return content; }
  void Changed() {
    // Walks a copy, since a handler may add or remove handlers while it runs.
    for (const TBarBackgroundChangeHandler& h : std::vector(handlers)) h();
  }

  COLORREF color = RGB(0, 128, 0);
  // Not a real GDI handle, just a value that tests recognise when a dock or a window hands it on.
  HPALETTE palette = reinterpret_cast<HPALETTE>(0x1234);
  bool content = true;
  int colorChanges = 0;
  std::vector<TRect> painted;
  std::vector<TBarBackgroundChangeHandler> handlers;
};

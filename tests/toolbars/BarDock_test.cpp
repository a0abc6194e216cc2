// Docks on a real form: the row layout of dockable windows of fixed content
// size, the refusals, the bound lines and the frame of a docked window.
#include "BarDock.h"

#include "BarDockableWindow.h"
#include "BarFixture.h"
#include "BarToolbar.h"

namespace {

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
    Size = TPoint(length - border.X, thickness);
  }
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
    FreeAndNil(form);
    BarTest::TearDown();
  }
  TBarDock* Dock(TBarDockPosition Position = dpTop) {
    auto* dock = Create<TBarDock>(form);
    dock->SetPosition(Position);
    dock->SetAllowDrag(false);
    dock->SetParent(form);
    return dock;
  }
  TFixedWindow* Window(TBarDock* Dock, int Row, int Pos, TBarShrinkMode Shrink = kbsmNone,
                       int Minimum = 0) {
    auto* w = Create<TFixedWindow>(form);
    w->shrink = Shrink;
    w->minimum = Minimum;
    w->SetDockRow(Row);
    w->SetDockPos(Pos);
    w->SetParent(Dock);
    return w;
  }
  TForm* form = nullptr;
};

struct TPlace {
  int row, pos, length;
  bool operator==(const TPlace&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TPlace& p) {
  return os << "{row " << p.row << ", pos " << p.pos << ", length " << p.length << "}";
}

TEST_F(BarDockTest, RowLayout) {
  struct TWanted {
    int row, pos;
    TBarShrinkMode shrink = kbsmNone;
    int minimum = 0;
    bool fullSize = false, stretch = false;
  };
  struct Case {
    const char* name;
    std::vector<TWanted> windows;
    bool limitToOneRow;
    std::vector<TPlace> places;
  } cases[] = {
      {"a window starts after the one before; the last gap shrinks to the end",
       {{0, 0}, {0, 50}, {0, 500}},
       false,
       {{0, 0, 100}, {0, 100, 100}, {0, 300, 100}}},
      {"chevron windows give up length from the end",
       {{0, 0, kbsmChevron, 40},
        {0, 100, kbsmChevron, 40},
        {0, 200, kbsmChevron, 40},
        {0, 300, kbsmChevron, 40},
        {0, 400, kbsmChevron, 40}},
       false,
       {{0, 0, 100}, {0, 100, 100}, {0, 200, 100}, {0, 300, 60}, {0, 360, 40}}},
      {"windows that cannot shrink wrap into a new row",
       {{0, 0}, {0, 100}, {0, 200}, {0, 300}, {0, 400}},
       false,
       {{0, 0, 100}, {0, 100, 100}, {0, 200, 100}, {0, 300, 100}, {1, 300, 100}}},
      {"with LimitToOneRow they stay in row 0",
       {{0, 0}, {0, 100}, {0, 200}, {0, 300}, {2, 400}},
       true,
       {{0, 0, 100}, {0, 100, 100}, {0, 200, 100}, {0, 300, 100}, {0, 400, 100}}},
      {"a full-size window has its row alone and as long as the dock",
       {{0, 0, kbsmNone, 0, true}, {0, 150}},
       false,
       {{0, 0, 400}, {1, 150, 100}}},
      {"a stretching window fills the gap to the next",
       {{0, 0, kbsmNone, 0, false, true}, {0, 300}},
       false,
       {{0, 0, 300}, {0, 300, 100}}},
      {"a stretching window last in its row fills it",
       {{0, 50, kbsmNone, 0, false, true}},
       false,
       {{0, 0, 400}}},
      {"empty rows between go", {{0, 0}, {3, 0}}, false, {{0, 0, 100}, {1, 0, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBarDock* dock = Dock();
    dock->SetLimitToOneRow(c.limitToOneRow);
    std::vector<TFixedWindow*> windows;
    dock->LockRelayout();
    for (const TWanted& s : c.windows) {
      TFixedWindow* w = Window(dock, s.row, s.pos, s.shrink, s.minimum);
      w->SetFullSize(s.fullSize);
      w->SetStretch(s.stretch);
      windows.push_back(w);
    }
    dock->UnlockRelayout();
    std::vector<TPlace> places;
    for (TFixedWindow* w : windows) places.push_back({w->EffectiveRow(), w->Left(), w->Width()});
    EXPECT_EQ(places, c.places);
    int rows = 0;
    for (const TPlace& p : c.places) rows = std::max(rows, p.row + 1);
    EXPECT_EQ(dock->Height(), rows * 24);
    dock->Free();
  }
}

TEST_F(BarDockTest, AnEmptyDockIsOnePixelThickOnlyWithFixAlign) {
  TBarDock* dock = Dock();
  TFixedWindow* w = Window(dock, 0, 0);
  EXPECT_EQ(dock->Height(), 24);
  w->Hide();
  EXPECT_EQ(dock->Height(), 0);
  dock->SetFixAlign(true);
  EXPECT_EQ(dock->Height(), 1);
}

TEST_F(BarDockTest, ABottomDockGrowingARowKeepsItsBottomEdge) {
  TBarDock* dock = Dock(dpBottom);
  Window(dock, 0, 0);
  const int bottom = form->ClientHeight();
  EXPECT_EQ(dock->Top() + dock->Height(), bottom);
  Window(dock, 1, 0);
  EXPECT_EQ(dock->Height(), 48);
  EXPECT_EQ(dock->Top() + dock->Height(), bottom);
}

TEST_F(BarDockTest, RefusalsLeaveTheDockUnchanged) {
  TBarDock* dock = Dock();
  Window(dock, 0, 0);
  try {
    dock->SetPosition(dpLeft);
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(std::string(e.Message()),
              "Cannot change Position of a TBarDock if it already contains controls");
  }
  EXPECT_EQ(dock->Position(), dpTop);
  EXPECT_EQ(dock->Align(), alTop);

  auto* window = Create<TFixedWindow>(form);
  window->SetParent(form);
  auto* inner = Create<TBarDock>(form);
  for (TWinControl* parent : std::vector<TWinControl*>{window, dock}) {
    try {
      inner->SetParent(parent);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(std::string(e.Message()),
                "A TBarDock control cannot be placed inside a tool window or another TBarDock");
    }
    EXPECT_EQ(inner->Parent(), nullptr);
  }
}

TEST_F(BarDockTest, BoundLinesTakeAPixelOfTheClientAreaPerSide) {
  TBarDock* dock = Dock();
  Window(dock, 0, 0);
  const TRect before = dock->ClientRect();
  dock->SetBoundLines(TBarDockBoundLines{blTop, blBottom, blLeft});
  EXPECT_EQ(dock->NonClientWidth(), 1);
  EXPECT_EQ(dock->NonClientHeight(), 2);
  EXPECT_EQ(dock->ClientWidth(), before.Width() - 1);
  dock->RelayoutRows();
  EXPECT_EQ(dock->Height(), 24 + 2);
  EXPECT_EQ(dock->ClientHeight(), 24);
}

TEST_F(BarDockTest, ADockedWindowsBorderAndHandle) {
  TBarDock* dock = Dock();
  dock->SetAllowDrag(true);
  TFixedWindow* w = Window(dock, 0, 0);
  struct Case {
    const char* name;
    TBarDragHandleStyle style;
    bool closeButton;
    TPoint border;
  } cases[] = {
      {"single grip", dhSingle, false, TPoint(10, 4)},
      {"double grip", dhDouble, false, TPoint(13, 4)},
      {"no grip", dhNone, false, TPoint(4, 4)},
      {"close button", dhSingle, true, TPoint(18, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->SetDragHandleStyle(c.style);
    w->SetCloseButtonWhenDocked(c.closeButton);
    TPoint border;
    w->GetDockedBorderSize(border);
    EXPECT_EQ(border, c.border);
  }
  TRect close;
  w->DockedCloseRect(false, close);
  EXPECT_EQ(close, TRect(3, 2, 14, 13));
  // The window is its content plus the border, and its client area the content.
  w->SetCloseButtonWhenDocked(false);
  w->SetDragHandleStyle(dhSingle);
  dock->RelayoutRows();
  EXPECT_EQ(w->Height(), 24);
  EXPECT_EQ(w->ClientWidth(), 100 - 10);
  EXPECT_EQ(w->ClientHeight(), 20);
  EXPECT_EQ(w->CurrentDock(), dock);
  EXPECT_EQ(w->LastDock(), dock);
  EXPECT_EQ(dock->AssociatedCount(), 1);
}

}  // namespace

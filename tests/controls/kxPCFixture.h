// Shared pieces of the tab control's tests: painters with fixed metrics
// (no pixels), a control that records what it is told, and a shown form.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ScrollBarFixture.h"
#include "kxPC.h"
#include "kxPCGoDialog.h"
#include "kxPCPainters.h"
#include "kxPopupWindow.h"

namespace pc_tests {

// The metrics a test painter answers; the control under test holds them.
struct TPainterMetrics {
  int TabHeight = 20;
  int MinWidth = 10;
  // The least part of a tab that still counts as visible; the painter reports it for both
  // directions.
  int MinPart = 4;
  int Spacing = 0;
  // Serves twice in the painter: as the spacing between rows and as the Gap of the tabs region.
  int RowSpacing = 0;
  int ButtonSize = 20;
  int TopLeftOffset = 0;
  int BottomRightOffset = 0;
};

// A tab's width is the number its caption starts with, else 10 per character.
inline int CaptionWidth(const AnsiString& C) {
  // The empty check must come first because C[0] is read after it. Reading stops at the first
  // non-digit, and an ampersand counts as a character: "&Info" gives 50. An empty caption gives 0,
  // which the painter raises to MinWidth.
  if (!C.empty() && C[0] >= '0' && C[0] <= '9') return std::atoi(C.c_str());
  return 10 * static_cast<int>(C.size());
}

class TTestTabControl : public TkxCustomTabControl {
  KL_CLASS(TTestTabControl, TkxCustomTabControl)
 public:
  explicit TTestTabControl(TComponent* AOwner) : TkxCustomTabControl(AOwner) {}
  bool ActiveTabMustBeVisible() override { return mustBeVisible; }

  // Kept on the control and read by the painter at each call, so a changed value takes effect at
  // the next calculation and both painter classes share it.
  TPainterMetrics metrics;
  bool mustBeVisible = false;
  // Filled by the painter's repaint methods, and by the event handlers too when a test points them
  // here.
  std::vector<std::string> log;
};

// Fixed metrics: tabs-area as the control less a navigator strip of
// ButtonSize per button at the navigator's end.
class TTestPainter : public TkxPCCustomPainter {
  KL_CLASS(TTestPainter, TkxPCCustomPainter)
 public:
  explicit TTestPainter(TkxCustomTabControl* AParent) : TkxPCCustomPainter(AParent) {}
  // This is the number a test passes to SetStyle to get this painter.
  static TkxPCStyleID ClassStyleID() { return 7; }
  static AnsiString ClassStyleName() { return "Test"; }
  static bool ClassHasLookAndFeel(TkxLookAndFeel* L) { return L->Kind() == lfStandard; }

  // The cast is unchecked, so these painters may only serve a TTestTabControl.
  TTestTabControl* C() const { return static_cast<TTestTabControl*>(ParentControl()); }
  const TPainterMetrics& M() const { return C()->metrics; }

  int CalculateTabNormalHeight() override { return M().TabHeight; }
  int CalculateTabNormalWidth(TkxTab* ATab) override {
    // A width set on the control wins over the caption and also over the minimum.
    if (C()->TabWidth() > 0) return C()->TabWidth();
    return std::max(CaptionWidth(ATab->Caption()), M().MinWidth);
  }
  int GetMinTabNormalWidth() override { return M().MinWidth; }
  void GetMinTabVisiblePart(TPoint& P) override { P = TPoint(M().MinPart, M().MinPart); }
  void GetTabsSpacing(TPoint& P) override { P = TPoint(M().Spacing, M().RowSpacing); }
  // Places the navigator strip at one end of the tab line and gives the tabs the rest. For a 300
  // by 200 control with tabs on top and two buttons at the right, the strip is 40 long, LineLength
  // is 260, and the buttons lie at x 260 to 280 and 280 to 300.
  void CalculateTabsRegion(TkxPCNavigatorButtons AButtons, TkxPCTabsAreaMetrics& AM) override {
    const int w = C()->Width(), h = C()->Height();
    int n = 0;
    // Contains adds 0 or 1 for each button. Here and below, the loops rely on the three button
    // values being 0, 1 and 2.
    for (int b = 0; b < 3; ++b) n += AButtons.Contains(static_cast<TkxPCNavigatorButton>(b));
    const int len = n * M().ButtonSize;
    const bool horizontal = C()->TabPosition() == tpTop || C()->TabPosition() == tpBottom;
    const TkxPCNavigatorPosition np = C()->NavigatorPosition();
    // Rebuilt at each calculation, so that hit tests do not find buttons of an earlier layout.
    buttons.clear();
    TRect bounds(0, 0, w, h);
    int origin;
    if (horizontal) {
      const bool right = np == npRightTop || np == npRightBottom;
      AM.LineLength = w - len;
      if (right) {
        bounds.Right -= len;
        origin = w - len;
      } else {
        bounds.Left += len;
        origin = 0;
      }
    } else {
      const bool bottom = np == npLeftBottom || np == npRightBottom;
      // The same split along the height: 200 with two buttons leaves 160.
      AM.LineLength = h - len;
      if (bottom) {
        bounds.Bottom -= len;
        origin = h - len;
      } else {
        bounds.Top += len;
        origin = 0;
      }
    }
    for (int b = 0; b < 3; ++b) {
      // An absent button takes no space; the next one moves up, because origin advances only for
      // buttons that are placed.
      if (!AButtons.Contains(static_cast<TkxPCNavigatorButton>(b))) continue;
      TRect r = horizontal ? TRect(origin, 0, origin + M().ButtonSize, M().ButtonSize)
                           : TRect(0, origin, M().ButtonSize, origin + M().ButtonSize);
      buttons.push_back({b, r});
      origin += M().ButtonSize;
    }
    // The bounds are cut only along the tab line. Across it they keep the control's full extent,
    // page included.
    AM.Bounds = bounds;
    AM.StartCorner = bounds;
    AM.Gap = M().RowSpacing;
    AM.TopLeftOffset = M().TopLeftOffset;
    AM.BottomRightOffset = M().BottomRightOffset;
  }
  bool GetNavigatorButtonAt(int X, int Y, TkxPCNavigatorButton& B) override {
    // The right and bottom edges are exclusive, so a point on the border of two neighbouring
    // buttons belongs to the second one only. On a miss B is left unchanged.
    for (auto& [b, r] : buttons)
      if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) {
        B = static_cast<TkxPCNavigatorButton>(b);
        return true;
      }
    return false;
  }
  // Starts from the whole control and cuts off the tab parts that are not empty. With tabs on top
  // and a first part ending at 20, the page frame runs from y = 20 to the bottom.
  void GetPageFrameRect(TRect& R) override {
    R = TRect(0, 0, C()->Width(), C()->Height());
    if (C()->HideTabs()) return;
    const bool horizontal = C()->TabPosition() == tpTop || C()->TabPosition() == tpBottom;
    const TRect& a = C()->TopOrLeftPartRect();
    const TRect& b = C()->BottomOrRightPartRect();
    // The conditional on the left picks which edge is assigned, and the one on the right picks the
    // matching coordinate. The two must use the same test.
    if (!b.IsEmpty()) (horizontal ? R.Bottom : R.Right) = horizontal ? b.Top : b.Left;
    if (!a.IsEmpty()) (horizontal ? R.Top : R.Left) = horizontal ? a.Bottom : a.Right;
  }
  void Paint() override {
    ++paints;
    Canvas()->SetBrushColor(clBtnFace);
    Canvas()->FillRect(TRect(0, 0, C()->Width(), C()->Height()));
  }
  // Draws nothing and records the request as "index:kind", so a test can compare repaints as plain
  // strings.
  void RepaintTab(int AVisibleIndex, TkxPCTabPropertyChanged AKind) override {
    C()->log.push_back("tab" + std::to_string(AVisibleIndex) + ":" + std::to_string(AKind));
  }
  // Records the old state before the ">" and the control's current state after it, so the control
  // must have changed the state before this call.
  void RepaintButton(TkxPCNavigatorButton B, TkxPCNavigatorButtonState Old) override {
    C()->log.push_back("button" + std::to_string(B) + ":" + std::to_string(Old) + ">" +
                       std::to_string(C()->NavigatorButtonState(B)));
  }
  // Gives an empty rectangle for a button that is not laid out. Its centre would be (0, 0), so the
  // tests first check that the button is present.
  TRect ButtonRect(int B) const {
    for (auto& [b, r] : buttons)
      if (b == B) return r;
    return TRect(0, 0, 0, 0);
  }

  // Written by CalculateTabsRegion and read by both the hit test and ButtonRect, so a point taken
  // from ButtonRect hits that same button.
  std::vector<std::pair<int, TRect>> buttons;
  int paints = 0;
};

// Tabs activate on release and several may be selected; rows stay in order.
class TTestButtonPainter : public TTestPainter {
  KL_CLASS(TTestButtonPainter, TTestPainter)
 public:
  explicit TTestButtonPainter(TkxCustomTabControl* AParent) : TTestPainter(AParent) {}
  static TkxPCStyleID ClassStyleID() { return 8; }
  static AnsiString ClassStyleName() { return "TestButtons"; }
  static bool ClassHasLookAndFeel(TkxLookAndFeel*) { return false; }
  static bool ClassIsActiveRowAdjacentToPage() { return false; }
  static bool ClassAllowMultiSelection() { return true; }
  static bool ClassIsTabPressable() { return true; }
};

// Event handlers that record what they are told.
class TPCEvents : public TObject {
  KL_CLASS(TPCEvents, TObject)
 public:
  void Changing(TObject*, bool& AllowChange) {
    out->push_back("changing");
    // The answer is overwritten on each call, so a test refuses changes simply by setting allow to
    // false.
    AllowChange = allow;
  }
  void Change(TObject*) { out->push_back("change"); }
  void GetImage(TObject*, int Index, int& Image) {
    // With no function set, Image keeps the value the caller passed in.
    if (image) image(Index, Image);
  }
  void Notify(TObject*) { ++count; }
  // Connects only the two change events; a test that needs GetImage or Notify has to assign them
  // itself.
  void Hook(TkxCustomTabControl* C) {
    C->OnChanging = TkxTabChangingEvent(this, &TPCEvents::Changing);
    C->OnChange = TNotifyEvent(this, &TPCEvents::Change);
  }

  std::vector<std::string> log;
  // Where Changing and Change write.
  std::vector<std::string>* out = &log;
  bool allow = true;
  std::function<void(int, int&)> image;
  int count = 0;
};

inline TShiftState Shift(std::initializer_list<TShiftStateE> S) {
  TShiftState r;
  for (auto s : S) r.Include(s);
  return r;
}

class TabControlTest : public ControlsFormTest {
 protected:
  // The order matters: the units are initialized before the painters register, and the painters
  // register before the control is created. No style is set, yet the tests use the control's
  // painter as a TTestPainter from the start.
  void SetUp() override {
    ControlsFormTest::SetUp();
    pcUnits_.Initialize();
    RegisterPainterClass(&TTestPainter::StaticClass());
    RegisterPainterClass(&TTestButtonPainter::StaticClass());
    // The cursor starts off the form: an earlier test may have left it where
    // this control appears, which would make a tab hot.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    pc = Create<TTestTabControl>(form);
    pc->SetParent(form);
    pc->SetBounds(10, 10, 300, 200);
    // Creates the window now, since the tests send messages and compare its handle with the focus.
    pc->HandleNeeded();
    // A go dialog opened by a test returns at once instead of running its own loop.
    if (pc->GoDialog()) pc->GoDialog()->SetModalLoop(false);
    events = Create<TPCEvents>();
  }
  void TearDown() override {
    // The form goes first, taking the control with it, because the control's events point into the
    // events object. Only then are the painter classes unregistered and the units finalized, the
    // reverse of SetUp. The pointer is cleared so that the base TearDown does not meet a freed
    // form.
    if (form) form->Free();
    form = nullptr;
    events->Free();
    UnregisterPainterClass(&TTestButtonPainter::StaticClass());
    UnregisterPainterClass(&TTestPainter::StaticClass());
    pcUnits_.Finalize();
    ControlsFormTest::TearDown();
  }
  // Valid only while a test painter is in use. Ask again after a style change instead of keeping
  // the pointer.
  TTestPainter* P() const { return static_cast<TTestPainter*>(pc->Painter()); }
  void AddTabs(std::initializer_list<const char*> Captions) {
    for (const char* c : Captions) pc->Tabs()->Add(c);
  }
  TRect TabRect(int VisibleIndex) const { return pc->GetTabVisibleRect(VisibleIndex); }
  TPoint Center(const TRect& R) const {
    // A tab from x 50 to 90 in the 20-high band gives (70, 10).
    return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  void Press(const TPoint& P, TShiftState S = TShiftState()) {
    // The left button is added to the state, as it is during a real press. Release leaves it out
    // because the button is already up by then.
    pc->MouseDown(mbLeft, S + Shift({ssLeft}), P.X, P.Y);
  }
  void Release(const TPoint& P, TShiftState S = TShiftState()) { pc->MouseUp(mbLeft, S, P.X, P.Y); }
  void Click(const TPoint& P, TShiftState S = TShiftState()) {
    Press(P, S);
    Release(P, S);
  }
  // The along coordinate and extent of each visible tab: "x+w".
  std::string Placement() const {
    // Tabs "50" and "40" on top give "0+50 50+40". At the sides the same text is built from the
    // top and the height.
    std::string s;
    const bool horizontal = pc->TabPosition() == tpTop || pc->TabPosition() == tpBottom;
    for (int i = 0; i < pc->VisibleTabList()->Count(); ++i) {
      const TRect r = pc->GetTabNormalRect(i);
      if (!s.empty()) s += " ";
      s += horizontal ? std::to_string(r.Left) + "+" + std::to_string(r.Width())
                      : std::to_string(r.Top) + "+" + std::to_string(r.Height());
    }
    return s;
  }
  // One number per visible tab with no separator, so "001" means two tabs in row 0 and one in row
  // 1. This is unambiguous only below ten rows.
  std::string Rows(bool Displayed = false) const {
    std::string s;
    for (int i = 0; i < pc->VisibleTabList()->Count(); ++i) {
      TkxTab* t = pc->VisibleTabList()->GetTab(i);
      s += std::to_string(Displayed ? t->DisplayedRow : t->LogicalRow);
    }
    return s;
  }

  TTestTabControl* pc = nullptr;
  TPCEvents* events = nullptr;

 private:
  TStartupTable pcUnits_{{kxContainerUnit, kxPopupWindowUnit, kxPCPaintersUnit}};
};

}  // namespace pc_tests

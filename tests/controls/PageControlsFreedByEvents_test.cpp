// The tab controls freed by a handler of their own change events (a page
// change that closes its dialog): by Ctrl+Tab, by the go dialog's choice,
// by a click on a tab and by a change from code. The freed control's memory
// is filled with a pattern (PoisonOnFree.h), so any read of it after the
// free shows; no exception reaches the test, and the form goes on working:
// another control takes a click afterwards.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PoisonOnFree.h"
#include "ScrollBarFixture.h"
#include "ktPageControlFixture.h"
#include "kxPC.h"
#include "kxPCGoDialog.h"
#include "kxPCPainters.h"
#include "kxPCStylePainters.h"
#include "kxPageControl.h"
#include "kxPopupWindow.h"

namespace {

enum TPath { pathCtrlTab, pathGoDialog, pathGoDialogLoop, pathClick, pathCode };

const char* PathName(TPath P) {
  switch (P) {
    case pathCtrlTab:
      return "Ctrl+Tab";
    case pathGoDialog:
      return "go dialog";
    case pathGoDialogLoop:
      return "go dialog with its loop";
    case pathClick:
      return "click";
    default:
      return "code";
  }
}

// Answers every change event and frees its victim in the one it is told.
class TFreeingHandler : public TObject {
  KL_CLASS(TFreeingHandler, TObject)
 public:
  void Changing(TObject*, bool& Allow) { Hit("changing", Allow); }
  void PageChanging(TObject*, TkxTabSheet*, bool& Allow) { Hit("pageChanging", Allow); }
  void KtChanging(TObject*, TktTabSheet*, bool& Allow) { Hit("changing", Allow); }
  void Change(TObject*) {
    bool allow = true;
    Hit("change", allow);
  }
  void Mouse(TObject*, TMouseButton, TShiftState, int, int) {
    bool allow = true;
    Hit("mouse", allow);
  }
  void MouseMove(TObject*, TShiftState, int, int) {
    bool allow = true;
    Hit("mouse", allow);
  }
  // The go dialog is shown and about to run its loop: Enter on the third tab
  // waits in the queue for it.
  void ChooseThird(TObject* Sender) {
    TkxPCGoDialogListBox* list = static_cast<TkxPCGoDialog*>(Sender)->ListBox();
    list->SetItemIndex(2);
    PostMessageA(list->Handle(), WM_KEYDOWN, VK_RETURN, 1);
  }

  std::string freeIn;
  TObject* victim = nullptr;
  bool freed = false;

 private:
  void Hit(const std::string& AEvent, bool& Allow) {
    Allow = true;
    if (AEvent != freeIn || !victim) return;
    std::exchange(victim, nullptr)->Free();
    freed = true;
  }
};

TPoint Center(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

// Both controls of the first family on one form, with a bystander tab
// control that must still take clicks after the victim is gone.
class KxControlsFreedTest : public ControlsFormTest {
 protected:
  void SetUp() override {
    ControlsFormTest::SetUp();
    units_.Initialize();
    bystander = Create<TkxCustomTabControl>(form);
    bystander->SetParent(form);
    bystander->SetBounds(10, 10, 300, 60);
    bystander->SetStyle(1);
    for (const char* t : {"x", "y", "z"}) bystander->Tabs()->Add(t);
    bystander->SetTabIndex(0);
    handler = Create<TFreeingHandler>();
  }
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    handler->Free();
    units_.Finalize();
    ControlsFormTest::TearDown();
  }

  // Eight tabs of 60 pixels in 300: the navigator with its go button shows.
  void Prepare(TkxCustomTabControl* C) {
    C->SetParent(form);
    C->SetBounds(10, 100, 300, 200);
    C->HandleNeeded();
    // The go dialog returns at once instead of running its own loop.
    C->GoDialog()->SetModalLoop(false);
    C->SetStyle(1);
    C->SetTabWidth(60);
    C->SetOptions(TkxPCOptions({pcoGoDialog}));
  }

  // Drives one path towards the tab at index 2 (Ctrl+Tab: the next one).
  void Run(TkxCustomTabControl* C, TPath P) {
    HWND h = C->Handle();
    switch (P) {
      case pathCtrlTab:
        C->SetFocus();
        ASSERT_EQ(GetFocus(), h);
        SetKeyDown(VK_CONTROL, true);
        PostKey(VK_TAB);
        Pump();
        ResetKeyboard();
        break;
      case pathGoDialog:
      case pathGoDialogLoop: {
        const bool loop = P == pathGoDialogLoop;
        if (loop) {
          C->GoDialog()->SetModalLoop(true);
          C->GoDialog()->OnAfterShow = TNotifyEvent(handler, &TFreeingHandler::ChooseThird);
        }
        TRect go;
        C->Painter()->GetGoButtonBounds(go);
        const TPoint p = Center(go);
        SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
        // With its loop the dialog returns once it closed.
        SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
        if (loop) break;
        ASSERT_TRUE(C->GoDialogShowing());
        TkxPCGoDialogListBox* list = C->GoDialog()->ListBox();
        list->SetItemIndex(2);
        SendMessageA(list->Handle(), WM_KEYDOWN, VK_RETURN, 1);
        break;
      }
      case pathClick: {
        const TPoint p = Center(C->GetTabVisibleRect(2));
        SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
        if (IsWindow(h)) SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
        break;
      }
      case pathCode:
        C->SetTabIndex(2);
        break;
    }
  }

  // The form still works: a click on the bystander's second tab activates it.
  void ExpectFormWorks(const std::string& Row) {
    const TPoint p = Center(bystander->GetTabVisibleRect(1));
    SendMouse(bystander, WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON);
    SendMouse(bystander, WM_LBUTTONUP, p.X, p.Y);
    EXPECT_EQ(bystander->TabIndex(), 1) << Row;
    bystander->SetTabIndex(0);
  }

  TkxCustomTabControl* bystander = nullptr;
  TFreeingHandler* handler = nullptr;

 private:
  TStartupTable units_{{kxContainerUnit, kxPopupWindowUnit, kxPCPaintersUnit, kxPCStylePaintersUnit,
                        kxPageControlUnit}};
};

const TPath kxPaths[] = {pathCtrlTab, pathGoDialog, pathGoDialogLoop, pathClick, pathCode};

TEST_F(KxControlsFreedTest, TabControlFreedByItsChangeEvents) {
  poison_tests::TFaultCounter faults;
  for (const char* event : {"changing", "change"}) {
    for (TPath path : kxPaths) {
      const std::string row = std::string(PathName(path)) + " / " + event;
      auto* c = Create<poison_tests::TPoisonOnFree<TkxCustomTabControl>>(form);
      Prepare(c);
      for (int i = 0; i < 8; ++i) c->Tabs()->Add(AnsiString("T") + std::to_string(i));
      c->SetTabIndex(0);
      c->OnChanging = TkxTabChangingEvent(handler, &TFreeingHandler::Changing);
      c->OnChange = TNotifyEvent(handler, &TFreeingHandler::Change);
      handler->freeIn = event;
      handler->victim = c;
      handler->freed = false;
      EXPECT_NO_THROW(Run(c, path)) << row;
      EXPECT_TRUE(handler->freed) << row;
      EXPECT_EQ(0, faults.Faults()) << row;
      if (!handler->freed) c->Free();
      ExpectFormWorks(row);
    }
  }
}

// The mouse events the inherited handlers fire may free the control too:
// the press, the move and the release stop there.
TEST_F(KxControlsFreedTest, TabControlFreedByItsMouseEvents) {
  poison_tests::TFaultCounter faults;
  enum TWhich { down, move, up };
  for (TWhich which : {down, move, up}) {
    auto* c = Create<poison_tests::TPoisonOnFree<TkxCustomTabControl>>(form);
    Prepare(c);
    for (int i = 0; i < 8; ++i) c->Tabs()->Add(AnsiString("T") + std::to_string(i));
    c->SetTabIndex(0);
    const TMouseEvent freeing(handler, &TFreeingHandler::Mouse);
    if (which == down) c->OnMouseDown = freeing;
    if (which == move) c->OnMouseMove = TMouseMoveEvent(handler, &TFreeingHandler::MouseMove);
    if (which == up) c->OnMouseUp = freeing;
    handler->freeIn = "mouse";
    handler->victim = c;
    handler->freed = false;
    HWND h = c->Handle();
    const TPoint p = Center(c->GetTabVisibleRect(2));
    const LPARAM at = MAKELPARAM(p.X, p.Y);
    EXPECT_NO_THROW({
      SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
      if (IsWindow(h)) SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, at);
      if (IsWindow(h)) SendMessageA(h, WM_LBUTTONUP, 0, at);
    }) << which;
    EXPECT_TRUE(handler->freed) << which;
    EXPECT_EQ(0, faults.Faults()) << which;
    EXPECT_FALSE(IsWindow(h)) << which;
    if (!handler->freed) c->Free();
    ExpectFormWorks(std::to_string(which));
  }
}

TEST_F(KxControlsFreedTest, PageControlFreedByItsChangeEvents) {
  poison_tests::TFaultCounter faults;
  for (const char* event : {"pageChanging", "changing", "change"}) {
    for (TPath path : kxPaths) {
      const std::string row = std::string(PathName(path)) + " / " + event;
      auto* c = Create<poison_tests::TPoisonOnFree<TkxPageControl>>(form);
      Prepare(c);
      for (int i = 0; i < 8; ++i) {
        TkxTabSheet* page = Create<TkxTabSheet>(form);
        page->SetCaption(AnsiString("P") + std::to_string(i));
        page->SetPageControl(c);
      }
      ASSERT_EQ(c->ActivePage(), c->Pages(0)) << row;
      c->OnPageChanging = TkxPageChangingEvent(handler, &TFreeingHandler::PageChanging);
      c->OnChanging = TkxTabChangingEvent(handler, &TFreeingHandler::Changing);
      c->OnChange = TNotifyEvent(handler, &TFreeingHandler::Change);
      handler->freeIn = event;
      handler->victim = c;
      handler->freed = false;
      EXPECT_NO_THROW(Run(c, path)) << row;
      EXPECT_TRUE(handler->freed) << row;
      EXPECT_EQ(0, faults.Faults()) << row;
      if (!handler->freed) c->Free();
      ExpectFormWorks(row);
    }
  }
}

// The second family's page control kept the rule already: the same table
// (it has no go dialog) as a check that stays.
class KtControlFreedTest : public PageControlTest {};

TEST_F(KtControlFreedTest, PageControlFreedByItsChangeEvents) {
  poison_tests::TFaultCounter faults;
  TktCustomPageControl* bystander = pc;
  for (const char* t : {"x", "y", "z"}) AddPage(t);
  bystander->SetBounds(10, 10, 300, 60);
  auto* handler = Create<TFreeingHandler>();
  for (const char* event : {"changing", "change"}) {
    for (TPath path : {pathCtrlTab, pathClick, pathCode}) {
      const std::string row = std::string(PathName(path)) + " / " + event;
      auto* c = Create<poison_tests::TPoisonOnFree<TktCustomPageControl>>(form);
      c->SetParent(form);
      c->SetBounds(10, 100, 300, 200);
      for (int i = 0; i < 4; ++i) {
        TktTabSheet* sheet = Create<TktTabSheet>(form);
        sheet->SetCaption(AnsiString("P") + std::to_string(i));
        sheet->SetPageControl(c);
      }
      c->SetActivePageIndex(0);
      c->HandleNeeded();
      c->OnChanging = TktPageChangingEvent(handler, &TFreeingHandler::KtChanging);
      c->OnChange = TNotifyEvent(handler, &TFreeingHandler::Change);
      handler->freeIn = event;
      handler->victim = c;
      handler->freed = false;
      HWND h = c->Handle();
      switch (path) {
        case pathCtrlTab:
          c->SetFocus();
          SetKeyDown(VK_CONTROL, true);
          PostKey(VK_TAB);
          Pump();
          ResetKeyboard();
          break;
        case pathClick: {
          const TPoint p = Center(c->Buttons()->Button(2)->Rect());
          SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
          if (IsWindow(h)) SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
          break;
        }
        default:
          EXPECT_NO_THROW(c->SetActivePageIndex(2)) << row;
          break;
      }
      EXPECT_TRUE(handler->freed) << row;
      EXPECT_EQ(0, faults.Faults()) << row;
      if (!handler->freed) c->Free();
      const TPoint p = Center(bystander->Buttons()->Button(1)->Rect());
      bystander->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
      bystander->Perform(WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
      EXPECT_EQ(bystander->ActivePage(), bystander->Pages(1)) << row;
      bystander->SetActivePageIndex(0);
    }
  }
  handler->Free();
}

}  // namespace

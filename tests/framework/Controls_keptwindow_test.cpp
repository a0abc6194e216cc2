// A control that changes parents with its window kept: the window, its
// children's windows and its window timers live on in the new parent.
#include "Controls.h"
#include "FormsFixture.h"
#include "StdCtrls.h"

namespace {

// Moves itself to a new parent keeping its window, and counts the messages
// its window receives.
class TMovingPanel : public TCustomControl {
  KL_CLASS(TMovingPanel, TCustomControl)
 public:
  explicit TMovingPanel(TComponent* AOwner) : TCustomControl(AOwner) {}
  void MoveKeepingWindow(TWinControl* NewParent) {
    DetachWindowHandle();
    // The kept window still finds this control meanwhile.
    SendMessageA(KeptWindowHandle(), WM_NULL, 0, 0);
    SetParent(NewParent);
    AttachKeptWindowHandle();
  }
  using TWinControl::DetachWindowHandle;
  using TWinControl::KeptWindowHandle;
  int nulls = 0;
  int ticks = 0;

 protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_NULL) ++nulls;
    if (Message.Msg == WM_TIMER && Message.WParam == 77) ++ticks;
    TCustomControl::WndProc(Message);
  }
};

class KeptWindowTest : public FormsTest {};

TEST_F(KeptWindowTest, AControlMovedToAnotherFormKeepsItsWindowsAndTimers) {
  Owned<TForm> first(Create<TForm>(nullptr));
  Owned<TForm> second(Create<TForm>(nullptr));
  first->Show();
  second->Show();
  auto* panel = Create<TMovingPanel>(first.get());
  panel->SetParent(first.get());
  panel->SetBounds(10, 20, 100, 50);
  auto* button = Create<TButton>(first.get());
  button->SetParent(panel);
  const HWND panelWnd = panel->Handle();
  const HWND buttonWnd = button->Handle();
  SetTimer(panelWnd, 77, 10, nullptr);

  panel->MoveKeepingWindow(second.get());

  EXPECT_EQ(panel->Parent(), second.get());
  EXPECT_EQ(panel->WindowHandle(), panelWnd);
  EXPECT_EQ(button->WindowHandle(), buttonWnd);
  EXPECT_EQ(GetParent(panelWnd), second->Handle());
  EXPECT_EQ(GetParent(buttonWnd), panelWnd);
  EXPECT_EQ(FindControl(panelWnd), panel);
  EXPECT_EQ(panel->nulls, 1);
  EXPECT_EQ(panel->KeptWindowHandle(), nullptr);
  RECT r;
  GetWindowRect(panelWnd, &r);
  const TPoint origin = second->ClientToScreen(TPoint(10, 20));
  EXPECT_EQ(TPoint(r.left, r.top), origin);
  EXPECT_TRUE(PumpUntil([&] { return panel->ticks > 0; }));
  KillTimer(panelWnd, 77);
}

TEST_F(KeptWindowTest, AKeptWindowIsAttachedWhenTheHandleIsNeededAndDiesWithTheControl) {
  Owned<TForm> form(Create<TForm>(nullptr));
  auto* panel = Create<TMovingPanel>(form.get());
  panel->SetParent(form.get());
  const HWND wnd = panel->Handle();
  EXPECT_EQ(panel->DetachWindowHandle(), wnd);
  EXPECT_FALSE(panel->HandleAllocated());
  // The next need of a handle takes the kept window, not a new one.
  EXPECT_EQ(panel->Handle(), wnd);
  EXPECT_EQ(panel->KeptWindowHandle(), nullptr);

  panel->DetachWindowHandle();
  panel->Free();
  EXPECT_FALSE(IsWindow(wnd));
}

}  // namespace

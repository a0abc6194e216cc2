// The mouse: exactly one CM_MOUSEENTER and one CM_MOUSELEAVE per crossing,
// for controls with and without a window; clicks count only when released
// over the control; hints wait, show, can be refused or edited.
#include "Controls.h"
#include "FormsFixture.h"

namespace {

class ControlsMouse : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TRecording<TForm>>(nullptr);
    form->SetBounds(100, 100, 300, 200);
    window = Create<TRecording<TCustomControl>>(form);
    window->SetParent(form);
    window->SetBounds(10, 10, 50, 30);
    graphic = Create<TRecording<TGraphicControl>>(form);
    graphic->SetParent(form);
    graphic->SetBounds(100, 10, 40, 20);
    form->Show();
    Pump();
  }
  void TearDown() override {
    FreeObj(form);
    FormsTest::TearDown();
  }
  // A move as the system would send it: the pointer is really there.
  void MoveTo(TControl* over, int x, int y) {
    TWinControl* target = dynamic_cast<TWinControl*>(over);
    if (!target) {
      target = over->Parent();
      x += over->Left();
      y += over->Top();
    }
    TPoint screen = target->ClientToScreen(TPoint(x, y));
    SetCursorPos(screen.X, screen.Y);
    SendMessageA(target->Handle(), WM_MOUSEMOVE, 0, SmallPointToLParam(x, y));
    Pump(20);
  }
  template <class C>
  static int Enters(C* c) {
    int n = 0;
    for (const TMessage& m : c->log)
      if (m.Msg == CM_MOUSEENTER) {
        ++n;
        EXPECT_EQ(m.LParam, reinterpret_cast<LPARAM>(static_cast<TControl*>(c)));
      }
    return n;
  }
  template <class C>
  static int Leaves(C* c) {
    return c->Count(CM_MOUSELEAVE);
  }

  TRecording<TForm>* form = nullptr;
  TRecording<TCustomControl>* window = nullptr;
  TRecording<TGraphicControl>* graphic = nullptr;
};

TEST_F(ControlsMouse, OneEnterAndOneLeavePerCrossing) {
  MoveTo(form, 200, 100);
  EXPECT_EQ(GetMouseControl(), form);
  MoveTo(graphic, 5, 5);
  MoveTo(graphic, 6, 7);  // moving inside changes nothing
  EXPECT_EQ(GetMouseControl(), graphic);
  MoveTo(form, 200, 120);
  MoveTo(window, 5, 5);
  MoveTo(window, 8, 8);
  EXPECT_EQ(GetMouseControl(), window);
  MoveTo(form, 250, 150);

  EXPECT_EQ(Enters(graphic), 1);
  EXPECT_EQ(Leaves(graphic), 1);
  EXPECT_EQ(Enters(window), 1);
  EXPECT_EQ(Leaves(window), 1);
  EXPECT_EQ(Enters(form), 3);
  EXPECT_EQ(Leaves(form), 2);

  // Leaving the window altogether.
  SendMessageA(form->Handle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(Leaves(form), 3);
  EXPECT_EQ(GetMouseControl(), nullptr);
}

TEST_F(ControlsMouse, HidingOrDestroyingTheControlUnderTheMouseLeavesIt) {
  MoveTo(graphic, 5, 5);
  graphic->Hide();
  EXPECT_EQ(Leaves(graphic), 1);
  EXPECT_EQ(GetMouseControl(), nullptr);

  MoveTo(window, 5, 5);
  window->RecreateWnd();  // the window under the mouse goes
  EXPECT_EQ(Leaves(window), 1);
  MoveTo(window, 6, 6);
  EXPECT_EQ(Enters(window), 2);

  window->Free();
  window = nullptr;
  EXPECT_EQ(GetMouseControl(), nullptr);
}

TEST_F(ControlsMouse, ClickOnlyWhenReleasedOverTheControl) {
  int clicks = 0;
  struct TCounter : TObject {
    int* n;
    void Click(TObject*) { ++*n; }
  } counter;
  counter.n = &clicks;
  graphic->OnClick = TNotifyEvent(&counter, &TCounter::Click);
  HWND wnd = form->Handle();
  auto at = [&](int x, int y) {
    return SmallPointToLParam(graphic->Left() + x, graphic->Top() + y);
  };

  SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  EXPECT_EQ(GetCaptureControl(), graphic);
  SendMessageA(wnd, WM_LBUTTONUP, 0, at(6, 6));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(GetCaptureControl(), nullptr);

  // Released outside: no click, and the capture is gone.
  SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  SendMessageA(wnd, WM_LBUTTONUP, 0, at(200, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(GetCaptureControl(), nullptr);

  // The capture taken away in between (a popup...): the press is forgotten.
  SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  SetCaptureControl(window);
  EXPECT_FALSE(graphic->ControlState().Contains(csClicked));
  SetCaptureControl(nullptr);
  SendMessageA(wnd, WM_LBUTTONUP, 0, at(5, 5));
  EXPECT_EQ(clicks, 1);
}

// Answers CM_HINTSHOW: refuses the hint or changes its text.
class THintEditor : public TCustomControl {
  KL_CLASS(THintEditor, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  int asked = 0;
  bool refuse = false;
  AnsiString replacement;

 protected:
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_HINTSHOW) {
      ++asked;
      THintInfo* info = Message.As<TCMHintShow>().HintInfo();
      EXPECT_EQ(info->HintControl, this);
      if (!replacement.empty()) info->HintStr = replacement;
      Message.Result = refuse;
      return;
    }
    TCustomControl::Dispatch(Message);
  }
};

// A hint window class of its own.
class TOtherHint : public THintWindow {
  KL_CLASS(TOtherHint, THintWindow)
 public:
  using THintWindow::THintWindow;
};

TEST_F(ControlsMouse, HintsWaitShowAndHonourCMHintShow) {
  auto* c = Create<THintEditor>(form);
  c->SetParent(form);
  c->SetBounds(150, 60, 80, 40);
  c->SetHint("Short|Long text");
  c->SetShowHint(true);
  Application->SetHintPause(10);
  auto hintShown = [] {
    THintWindow* w = Application->HintWindow();
    return w && w->HandleAllocated() && IsWindowVisible(w->WindowHandle());
  };

  MoveTo(c, 5, 5);
  ASSERT_TRUE(PumpUntil(hintShown));
  EXPECT_EQ(Application->HintWindow()->Caption(), "Short");
  EXPECT_EQ(c->asked, 1);
  // A key ends the hint.
  Application->CancelHint();
  EXPECT_FALSE(hintShown());

  c->refuse = true;
  MoveTo(form, 280, 180);
  MoveTo(c, 6, 6);
  ASSERT_TRUE(PumpUntil([&] { return c->asked == 2; }));
  Pump(50);
  EXPECT_FALSE(hintShown());

  c->refuse = false;
  c->replacement = "Edited";
  Application->SetHintWindowClass(&TOtherHint::StaticClass());
  MoveTo(form, 280, 180);
  MoveTo(c, 7, 7);
  ASSERT_TRUE(PumpUntil(hintShown));
  EXPECT_EQ(Application->HintWindow()->Caption(), "Edited");
  EXPECT_TRUE(Is<TOtherHint>(Application->HintWindow()));

  // Turning hints off takes the window away; it comes back of the current class.
  Application->SetShowHint(false);
  EXPECT_EQ(Application->HintWindow(), nullptr);
  Application->SetShowHint(true);
  Application->SetHintWindowClass(&THintWindow::StaticClass());
  Application->SetHintPause(500);
}

TEST_F(ControlsMouse, DragTargetFindsDisabledWindowsOnlyWhenAllowed) {
  // A disabled window inside a disabled one: the window system's own search
  // stops at the form, only the search down into children finds them.
  auto* outer = Create<TCustomControl>(form);
  outer->SetParent(form);
  outer->SetBounds(10, 80, 120, 80);
  auto* inner = Create<TCustomControl>(form);
  inner->SetParent(outer);
  inner->SetBounds(10, 10, 50, 40);
  outer->SetEnabled(false);
  inner->SetEnabled(false);
  // A second form, hidden, away from the first one.
  auto* hidden = Create<TForm>(nullptr);
  hidden->SetBounds(500, 400, 80, 80);
  hidden->HandleNeeded();
  Pump();
  auto at = [&](TWinControl* c, int x, int y) { return c->ClientToScreen(TPoint(x, y)); };
  struct Case {
    const char* name;
    TPoint pos;
    TControl* allowed;
    TControl* enabledOnly;
  } cases[] = {
      {"window", at(window, 5, 5), window, window},
      {"graphic", at(form, 110, 15), graphic, graphic},
      {"form", at(form, 200, 150), form, form},
      {"disabled", at(outer, 100, 5), outer, form},
      {"disabled in disabled", at(inner, 5, 5), inner, form},
      {"over no window of ours", TPoint(5, 5), nullptr, nullptr},
      {"over a hidden form only", at(hidden, 5, 5), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindDragTarget(c.pos, true), c.allowed);
    EXPECT_EQ(FindDragTarget(c.pos, false), c.enabledOnly);
  }
  FreeObj(hidden);
}

}  // namespace

// Controls that die while others still point at them: the shared state
// (capture, mouse, focus, drag) forgets them, a drag goes on after its target
// is freed, a control may free itself in its own wheel event, and painting
// skips graphic children freed by a sibling's painting; a control's own move
// that a resize handler freed it in ends its own code.
#include "Controls.h"
#include "FormsFixture.h"

namespace {

class TFreeLog : public TObject {
 public:
  void Over(TObject*, TObject*, int, int, TDragState State, bool& Accept) {
    states.push_back(State);
    Accept = true;
  }
  void FreeSenderOnWheel(TObject* Sender, TShiftState, int, TPoint, bool& Handled) {
    ++wheels;
    Handled = false;
    static_cast<TControl*>(Sender)->Free();
  }
  void FreeSender(TObject* Sender) { static_cast<TControl*>(Sender)->Free(); }
  std::vector<TDragState> states;
  int wheels = 0;
};

// A control whose own code moves its window with the system's call: the
// size message's path, which a handler that freed the control ends, returns
// to that code normally; the own move ends the code after it.
class TSelfMover : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // The statement after the move sets *After.
  void Widen(bool* After) {
    MoveOwn(this, [&] {
      SetWindowPos(Handle(), nullptr, 0, 0, Width() + 7, Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    });
    *After = true;
  }
};

// A drag object that records what its operation ended on.
class TRecordingDragObject : public TDragControlObject {
 public:
  using TDragControlObject::TDragControlObject;
  void Finished(TObject* Target, int X, int Y, bool Accepted) override {
    finished = true;
    target = Target;
    TDragControlObject::Finished(Target, X, Y, Accepted);
  }
  bool finished = false;
  TObject* target = nullptr;
};

class TDragSource : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  void DoStartDrag(TDragObject*& DragObject) override { DragObject = &dragObject; }
  TRecordingDragObject dragObject{this};
};

// A graphic control that counts its paints and may free another control, or
// move it to another parent, while painting.
class TPaintingChild : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  int* paints = nullptr;
  TControl* victim = nullptr;
  TWinControl* moveTo = nullptr;  // nil: the victim is freed

 protected:
  void Paint() override {
    if (paints) ++*paints;
    if (TControl* v = victim) {
      victim = nullptr;
      if (moveTo)
        v->SetParent(moveTo);
      else
        v->Free();
    }
  }
};

class ControlsLifetime : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 200);
    ShowOnTop(form);
    Pump();
  }
  void TearDown() override {
    CancelDrag();
    FreeObj(form);
    FormsTest::TearDown();
  }
  template <class T>
  T* Add(int x, int y, TComponent* owner = nullptr) {
    T* c = Create<T>(owner);
    c->SetParent(form);
    c->SetBounds(x, y, 50, 50);
    return c;
  }
  // Moves the pointer as the system would: the move goes to the capture window
  // when there is one, else to the window under it.
  static void MoveTo(TWinControl* window, int x, int y) {
    TPoint p = window->ClientToScreen(TPoint(x, y));
    SetCursorPos(p.X, p.Y);
    HWND target = GetCapture() ? GetCapture() : window->Handle();
    POINT client = p;
    ScreenToClient(target, &client);
    SendMessageA(target, WM_MOUSEMOVE, 0, SmallPointToLParam(client.x, client.y));
  }

  TForm* form = nullptr;
  TFreeLog log;
};

TEST_F(ControlsLifetime, SharedStateForgetsAFreedControl) {
  struct Case {
    const char* name;
    std::function<void(TControl*)> hold;  // makes shared state point at the control
    std::function<TControl*()> held;      // what the shared state points at
    bool windowed;
  };
  const Case cases[] = {
      {"capture of a graphic control", [](TControl* c) { SetCaptureControl(c); },
       [] { return GetCaptureControl(); }, false},
      {"control under the mouse",
       [this](TControl* c) { MoveTo(form, c->Left() + 5, c->Top() + 5); },
       [] { return GetMouseControl(); }, false},
      {"screen's active control", [](TControl* c) { static_cast<TWinControl*>(c)->SetFocus(); },
       [] { return static_cast<TControl*>(Screen->ActiveControl()); }, true},
      {"form's active control", [](TControl* c) { static_cast<TWinControl*>(c)->SetFocus(); },
       [this] { return static_cast<TControl*>(form->ActiveControl()); }, true},
      {"form's focused control", [](TControl* c) { static_cast<TWinControl*>(c)->SetFocus(); },
       [this] { return static_cast<TControl*>(form->FocusedControl()); }, true},
      {"drag source", [](TControl* c) { c->BeginDrag(false, 1000); }, [] { return DragControl(); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Owned by nobody: no owner hears of its death and clears anything.
    TControl* control = c.windowed ? static_cast<TControl*>(Add<TCustomControl>(20, 20))
                                   : Add<TGraphicControl>(20, 20);
    if (auto* w = dynamic_cast<TWinControl*>(control)) w->SetTabStop(true);
    c.hold(control);
    Pump();
    ASSERT_EQ(c.held(), control);
    control->Free();
    TControl* now = c.held();
    EXPECT_TRUE(now == nullptr || now == form) << now;  // the form may take the focus
    EXPECT_EQ(GetCapture(), nullptr);  // neither the control nor a drag keeps the mouse
    Pump();
  }
  EXPECT_TRUE(errors.messages.empty());
}

TEST_F(ControlsLifetime, ADragGoesOnSafelyAfterItsTargetIsFreed) {
  for (bool windowed : {false, true}) {
    for (bool moveAfterwards : {false, true}) {
      SCOPED_TRACE(std::string(windowed ? "windowed" : "graphic") +
                   (moveAfterwards ? " target, then a move" : " target, then the drop"));
      log = TFreeLog();
      Owned<TDragSource> source(Add<TDragSource>(10, 10));
      TControl* target = windowed ? static_cast<TControl*>(Add<TCustomControl>(150, 10))
                                  : Add<TGraphicControl>(150, 10);
      target->OnDragOver = TDragOverEvent(&log, &TFreeLog::Over);
      TPoint start = source->ClientToScreen(TPoint(5, 5));
      SetCursorPos(start.X, start.Y);
      source->BeginDrag(true);
      MoveTo(form, 160, 20);
      MoveTo(form, 165, 25);
      ASSERT_EQ(log.states, (std::vector<TDragState>{dsDragEnter, dsDragMove, dsDragMove}));

      target->Free();
      if (moveAfterwards) {
        MoveTo(form, 170, 30);  // where the target was: the form is under the pointer now
        MoveTo(form, 250, 150);
      }
      SendMessageA(GetCapture(), WM_LBUTTONUP, 0, 0);

      EXPECT_FALSE(source->Dragging());
      EXPECT_EQ(log.states.size(), 3u);  // the freed target heard nothing more
      EXPECT_TRUE(source->dragObject.finished);
      EXPECT_EQ(source->dragObject.target, moveAfterwards ? static_cast<TObject*>(form) : nullptr);
      EXPECT_EQ(GetCapture(), nullptr);
    }
  }
  EXPECT_TRUE(errors.messages.empty());
}

TEST_F(ControlsLifetime, AnOwnMoveWhoseResizeHandlerFreedTheControlEndsTheOwnCodeOnly) {
  auto* control = Add<TSelfMover>(10, 10);
  control->HandleNeeded();
  control->OnResize = TNotifyEvent(&log, &TFreeLog::FreeSender);
  TLiveToken alive(control);
  bool after = false, outside = false;
  // As code outside asks it of the control: a step, which returns to that code.
  RunStep(control, [&] { control->Widen(&after); });
  outside = true;
  EXPECT_FALSE(alive.Alive());
  EXPECT_FALSE(after) << "the own code went on after the move freed its control";
  EXPECT_TRUE(outside);
  EXPECT_TRUE(errors.messages.empty());
}

TEST_F(ControlsLifetime, AControlMayFreeItselfInItsOwnWheelEvent) {
  for (bool toForm : {false, true}) {
    SCOPED_TRACE(toForm ? "wheel sent to the form" : "wheel sent to the control");
    log = TFreeLog();
    auto* control = Add<TCustomControl>(10, 10);
    control->SetTabStop(true);
    control->OnMouseWheel = TMouseWheelEvent(&log, &TFreeLog::FreeSenderOnWheel);
    TLiveToken alive(control);
    control->SetFocus();
    Pump();
    ASSERT_EQ(form->FocusedControl(), control);
    TPoint p = control->ClientToScreen(TPoint(5, 5));
    HWND wnd = toForm ? form->Handle() : control->Handle();
    SendMessageA(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(p.X, p.Y));
    EXPECT_EQ(log.wheels, 1);
    EXPECT_FALSE(alive.Alive());
    // The form goes on working with its remaining controls.
    auto* next = Add<TCustomControl>(100, 10);
    next->SetTabStop(true);
    next->SetFocus();
    Pump();
    EXPECT_EQ(form->FocusedControl(), next);
    next->Free();
  }
  EXPECT_TRUE(errors.messages.empty());
}

TEST_F(ControlsLifetime, PaintingSkipsGraphicChildrenFreedOrMovedMeanwhile) {
  Owned<TForm> hidden(Create<TForm>(nullptr));
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "moved to a hidden form" : "freed");
    int firstPaints = 0, victimPaints = 0;
    auto* first = Add<TPaintingChild>(10, 10);
    auto* victim = Add<TPaintingChild>(80, 10);
    first->paints = &firstPaints;
    victim->paints = &victimPaints;
    first->victim = victim;
    first->moveTo = move ? hidden.get() : nullptr;
    TLiveToken victimAlive(victim);
    form->Repaint();
    Pump();
    EXPECT_EQ(firstPaints, 1);
    EXPECT_EQ(victimAlive.Alive(), move);
    EXPECT_EQ(victimPaints, 0);
    first->Free();
  }
  EXPECT_TRUE(errors.messages.empty());
}

}  // namespace

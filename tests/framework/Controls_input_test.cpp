// Input routes other units build on: context menus through IControlPopupMenu,
// shortcuts before dialog keys, the application's window hooks, the wheel
// from the focused control up its parents, and drag and drop.
#include "FormsFixture.h"
#include "StdCtrls.h"

namespace {

// Drives the form framework through real window messages and checks which object handles each
// input, and in what order. The recorder objects are bound as event handlers or as a window hook.
// They note what they are told and answer from a flag, a name or a key code, so a test steers the
// route and then reads the notes. Sent messages are handled before the call returns, while posted
// keys need a pump before anything can be checked. The drag tests share a fixture with one source,
// one target and one log.
class ControlsInput : public FormsTest {};

// A popup menu as the menu unit provides one.
class TFakePopup : public TComponent, public IControlPopupMenu {
  KL_CLASS(TFakePopup, TComponent)
  KL_INTERFACES(TComponent, IControlPopupMenu)
 public:
  using TComponent::TComponent;
  // Lets the menu open by itself on a context request, which the first test depends on.
  bool AutoPopupMenu() override { return autoPopup; }
  void PopupForControl(TControl* Control, int X, int Y) override {
    shownFor = Control;
    at = TPoint(X, Y);
  }
  // Claims F8 alone; a claimed key goes no further, neither to the application's hooks nor to the
  // focused control.
  bool IsShortCutKey(TWMKey& Message) override { return Message.CharCode() == VK_F8; }
  bool autoPopup = true;
  TControl* shownFor = nullptr;
  // A point none of the checks expect, so a menu that was never shown can't match by accident.
  TPoint at{-9, -9};
};

class TContextRecorder : public TObject {
 public:
  // Notes the position before answering, so a request that is then marked handled is recorded as
  // well.
  void Popup(TObject*, TPoint MousePos, bool& Handled) {
    positions.push_back(MousePos);
    Handled = handle;
  }
  std::vector<TPoint> positions;
  bool handle = false;
};

TEST_F(ControlsInput, ContextMenuGoesToThePopupMenuUnlessHandled) {
  Owned<TForm> form(Create<TForm>(nullptr));
  form->SetBounds(100, 100, 300, 200);
  auto* edit = Create<TEdit>(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 100, 21);
  auto* menu = Create<TFakePopup>(form.get());
  edit->SetPopupMenu(menu);
  TContextRecorder rec;
  edit->OnContextPopup = TContextPopupEvent(&rec, &TContextRecorder::Popup);
  form->Show();

  // Two coordinate systems meet here: the message and the menu use screen positions, while the
  // handler gets the point in the edit's client area. The (5, 6) sent as a screen point must
  // therefore come back as (5, 6) in the handler and unchanged in the menu.
  TPoint screen = edit->ClientToScreen(TPoint(5, 6));
  SendMessageA(edit->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit->Handle()),
               SmallPointToLParam(screen.X, screen.Y));
  ASSERT_EQ(rec.positions.size(), 1u);
  EXPECT_EQ(rec.positions[0], TPoint(5, 6));
  EXPECT_EQ(menu->shownFor, edit);
  EXPECT_EQ(menu->at, screen);

  // From the keyboard: (-1, -1), and the menu shows at the control's origin.
  menu->shownFor = nullptr;
  SendMessageA(edit->Handle(), WM_CONTEXTMENU, 0, SmallPointToLParam(-1, -1));
  // The keyboard's pair is a marker and not a place, so it must arrive without being converted to
  // client coordinates.
  EXPECT_EQ(rec.positions.back(), TPoint(-1, -1));
  EXPECT_EQ(menu->at, edit->ClientToScreen(TPoint(0, 0)));

  rec.handle = true;
  // The keyboard step left the edit in this field, so it has to be cleared for null to mean that
  // no menu was shown.
  menu->shownFor = nullptr;
  SendMessageA(edit->Handle(), WM_CONTEXTMENU, 0, SmallPointToLParam(screen.X, screen.Y));
  EXPECT_EQ(menu->shownFor, nullptr);

  // A freed menu is forgotten.
  menu->Free();
  EXPECT_EQ(edit->PopupMenu(), nullptr);
}

class THook : public TObject {
 public:
  // Returning true takes the key away from the focused control. Keys are noted before that
  // decision, so F7, which is passed on, is in the list too.
  bool Hook(TMessage& Message) {
    if (Message.Msg != CM_APPKEYDOWN) return false;
    keys.push_back(static_cast<WORD>(Message.WParam));
    if (Message.WParam != VK_F9) return false;
    Message.Result = 1;  // consumed
    return true;
  }
  std::vector<WORD> keys;
};

class TKeyLog : public TObject {
 public:
  // The key comes by reference and a handler could change it; this one only reads it.
  void Down(TObject*, uint16_t& Key, TShiftState) { keys.push_back(Key); }
  std::vector<WORD> keys;
};

TEST_F(ControlsInput, ShortcutsComeBeforeTheControlsKeys) {
  Owned<TForm> form(Create<TForm>(nullptr));
  auto* edit = Create<TEdit>(form.get());
  edit->SetParent(form.get());
  auto* menu = Create<TFakePopup>(form.get());
  form->SetPopupMenu(menu);  // a parent's menu counts too
  TKeyLog log;
  edit->OnKeyDown = TKeyEvent(&log, &TKeyLog::Down);
  THook hook;
  Application->HookMainWindow(TWindowHook(&hook, &THook::Hook));
  form->Show();
  edit->SetFocus();
  Pump();

  for (WORD vk : {VK_F8, VK_F9, VK_F7}) PostKey(vk);
  // The posted keys are handled only here, so this must run before the hook is removed.
  Pump(20);
  // Takes the same object and method pair as the registration. The hook is a local object, so the
  // application must not keep it past the test. From here on nobody takes F9, and the next press
  // reaches the edit.
  Application->UnhookMainWindow(TWindowHook(&hook, &THook::Hook));
  PostKey(VK_F9);
  Pump(20);

  // F8 is the menu's; F9 the hook's; F7 nobody's.
  EXPECT_EQ(log.keys, (std::vector<WORD>{VK_F7, VK_F9}));
  // F8 is missing because the menu took it before the hooks were asked. F9 is listed once because
  // its second press came after the hook was removed.
  EXPECT_EQ(hook.keys, (std::vector<WORD>{VK_F9, VK_F7}));
}

class TWheel : public TObject {
 public:
  // Sets Handled only for the control named in takes, which ends the climb there; any other sender
  // lets the wheel go on to its parent.
  void Wheel(TObject* Sender, TShiftState, int Delta, TPoint, bool& Handled) {
    seen.push_back(static_cast<TComponent*>(Sender)->Name() + ":" + std::to_string(Delta));
    Handled = static_cast<TComponent*>(Sender)->Name() == takes;
  }
  std::vector<std::string> seen;
  std::string takes;
};

TEST_F(ControlsInput, WheelGoesToTheFocusedControlThenItsParents) {
  Owned<TForm> form(Create<TForm>(nullptr));
  auto* panel = Create<TCustomControl>(form.get());
  panel->SetName("Panel");
  panel->SetParent(form.get());
  panel->SetBounds(0, 0, 200, 100);
  auto* edit = Create<TEdit>(form.get());
  edit->SetName("Edit");
  edit->SetParent(panel);
  auto* other = Create<TCustomControl>(form.get());
  other->SetName("Other");
  other->SetParent(form.get());
  TWheel w;
  for (TControl* c : std::initializer_list<TControl*>{form.get(), panel, edit, other})
    c->OnMouseWheel = TMouseWheelEvent(&w, &TWheel::Wheel);
  form->SetName("Form");
  form->Show();
  edit->SetFocus();
  Pump();

  w.takes = "Panel";
  // Whichever window gets the wheel, the focused control has it first.
  SendMessageA(other->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  // WHEEL_DELTA is 120, so the message's high word is 65416, which reads as -120 when signed.
  // Other received the message but isn't in the route, and Form hears nothing because Panel
  // handled it.
  EXPECT_EQ(w.seen, (std::vector<std::string>{"Edit:-120", "Panel:-120"}));
}

class TDragLog : public TObject {
 public:
  void Over(TObject*, TObject* Source, int, int, TDragState State, bool& Accept) {
    states.push_back(State);
    source = Source;
    Accept = accept;
  }
  void Drop(TObject*, TObject* Source, int X, int Y) {
    dropped = Source;
    dropAt = TPoint(X, Y);
  }
  void End(TObject*, TObject* Target, int, int) {
    ended = true;
    endTarget = Target;
  }
  std::vector<TDragState> states;
  TObject* source = nullptr;
  TObject* dropped = nullptr;
  TPoint dropAt;
  // Needed beside endTarget, whose null is both its starting value and the result of a cancelled
  // drag.
  bool ended = false;
  TObject* endTarget = nullptr;
  bool accept = true;
};

class ControlsDrag : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 200);
    source = Create<TCustomControl>(form);
    source->SetParent(form);
    source->SetBounds(10, 10, 50, 50);
    target = Create<TCustomControl>(form);
    target->SetParent(form);
    target->SetBounds(150, 10, 50, 50);
    // The handlers point into the fixture's log member, so tests may assign a fresh log to it but
    // must not replace the object itself.
    target->OnDragOver = TDragOverEvent(&log, &TDragLog::Over);
    target->OnDragDrop = TDragDropEvent(&log, &TDragLog::Drop);
    source->OnEndDrag = TEndDragEvent(&log, &TDragLog::End);
    ShowOnTop(form);
    Pump();
    // Drags start with the pointer over the source.
    TPoint start = source->ClientToScreen(TPoint(5, 5));
    SetCursorPos(start.X, start.Y);
  }
  void TearDown() override {
    // A failed check can leave a drag running, and it must end before the form and the source on
    // it are freed.
    CancelDrag();
    FreeObj(form);
    FormsTest::TearDown();
  }
  // Moves the pointer as the system would while the drag holds the capture.
  void MoveOver(TControl* c, int x, int y) {
    // A mouse message counts from the window that receives it. During a drag that is the capture
    // window, so the point goes from the control's client area to the screen and then to the
    // capture window's client area.
    TPoint p = c->ClientToScreen(TPoint(x, y));
    SetCursorPos(p.X, p.Y);
    HWND capture = GetCapture();
    // A failure here leaves only this helper; the calling test runs on.
    ASSERT_NE(capture, nullptr);
    POINT client = p;
    ScreenToClient(capture, &client);
    SendMessageA(capture, WM_MOUSEMOVE, 0, SmallPointToLParam(client.x, client.y));
  }

  TForm* form = nullptr;
  TCustomControl* source = nullptr;
  TCustomControl* target = nullptr;
  TDragLog log;
};

TEST_F(ControlsDrag, DropOnAnAcceptingTarget) {
  source->BeginDrag(true);
  EXPECT_TRUE(source->Dragging());
  MoveOver(target, 5, 5);
  MoveOver(target, 6, 7);
  // Two moves give three states, because entering the target is reported in addition to the moves.
  EXPECT_EQ(log.states, (std::vector<TDragState>{dsDragEnter, dsDragMove, dsDragMove}));
  EXPECT_EQ(log.source, source);  // the framework's own drag object stands for the control
  // The message carries position 0, yet the drop is expected at (6, 7), where the last move left
  // the pointer.
  SendMessageA(GetCapture(), WM_LBUTTONUP, 0, 0);
  EXPECT_FALSE(source->Dragging());
  EXPECT_EQ(log.dropped, source);
  EXPECT_EQ(log.dropAt, TPoint(6, 7));
  EXPECT_TRUE(log.ended);
  EXPECT_EQ(log.endTarget, target);
  // The target hears a leave even when the drop succeeds.
  EXPECT_EQ(log.states.back(), dsDragLeave);
}

TEST_F(ControlsDrag, EscapeOrARefusingTargetCancels) {
  log.accept = false;
  source->BeginDrag(true);
  MoveOver(target, 5, 5);
  SendMessageA(GetCapture(), WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(log.dropped, nullptr);
  EXPECT_TRUE(log.ended);
  EXPECT_EQ(log.endTarget, nullptr);

  // Also sets accept back to true, so in this half only Escape can be the reason that nothing is
  // dropped.
  log = TDragLog();
  source->BeginDrag(true);
  MoveOver(target, 5, 5);
  source->SetFocus();
  PostKey(VK_ESCAPE);
  Pump(20);
  EXPECT_FALSE(source->Dragging());
  EXPECT_TRUE(log.ended);
  EXPECT_EQ(log.dropped, nullptr);
}

TEST_F(ControlsDrag, ThresholdBeforeTheDragStarts) {
  // False means the drag waits until the pointer has moved far enough. From (15, 15) to (155, 15)
  // in the form is 140 pixels, well past 10.
  source->BeginDrag(false, 10);
  MoveOver(target, 5, 5);  // far away: past the threshold at once
  EXPECT_FALSE(log.states.empty());
  CancelDrag();
  EXPECT_FALSE(source->Dragging());

  log = TDragLog();
  source->BeginDrag(false, 1000);
  MoveOver(target, 5, 5);
  EXPECT_TRUE(log.states.empty());  // within the threshold nothing happens yet
  // Ends the waiting drag without a drop.
  source->EndDrag(false);
}

}  // namespace

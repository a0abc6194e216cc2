// The custom control base's mouse: drag detection, the automatic framework
// drag, focus on click, middle-button panning, the wheel, mouse tracking,
// the hourglass, the own drag and drop and the framework drag's objects and
// images. Real windows, posted messages and the mouse capture.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScrollBarFixture.h"
#include "StdCtrls.h"
#include "kxControls.h"

namespace controls_mouse_tests {

// Shared by the control, the drag objects, the trackers and the event handlers. The tests compare
// its exact contents and order, so a new entry pushed anywhere can break tests that look at the
// whole log. SetUp clears it, and tests clear it again before the part they measure.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Posted to a test control: it notes whether it holds the capture and
// whether a panning indicator is on screen; WParam 1 releases the capture.
constexpr UINT WM_PROBE = WM_APP + 17;

// Carries the question in and the answer out of the enumeration callback, which has only an LPARAM
// to receive them.
struct TIndicatorSearch {
  HWND owner;
  HWND found;
};

// The panning indicator: a "STATIC" popup owned by the control.
HWND FindIndicator(HWND Owner) {
  TIndicatorSearch search{Owner, nullptr};
  // The lambda captures nothing, since it must convert to a plain callback. A pointer to the local
  // search is enough because the enumeration ends before the function returns.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND Wnd, LPARAM Data) -> BOOL {
        auto* s = reinterpret_cast<TIndicatorSearch*>(Data);
        // A class name longer than 15 characters is cut off, which cannot turn it into "STATIC".
        char name[16] = {};
        GetClassNameA(Wnd, name, sizeof(name));
        // A popup's owner is the top-level window of the control.
        if (lstrcmpiA(name, "STATIC") == 0 && IsWindowVisible(Wnd) &&
            GetWindow(Wnd, GW_OWNER) == GetAncestor(s->owner, GA_ROOT)) {
          s->found = Wnd;
          // FALSE stops the enumeration at the first match. Without a match, found stays null, and
          // callers use the result as a yes or no.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class TDnDControl;

// An own drag-and-drop operation that logs its steps.
class TRecordingDnD : public TkxDragAndDropObject {
  KL_CLASS(TRecordingDnD, TkxDragAndDropObject)
 public:
  explicit TRecordingDnD(TkxControl* AControl) : TkxDragAndDropObject(AControl) {}
  // Makes the moment visible at which the control deletes its operation. The tests never create or
  // free one themselves.
  ~TRecordingDnD() override { Log().push_back("freed"); }
  // This and the next two overrides are defined below TDnDControl, because they read its switches
  // and need the complete class.
  bool StartsImmediately() override;

 protected:
  void DragStarted() override {
    Log().push_back("started");
    TkxDragAndDropObject::DragStarted();
  }
  void DragMoved(const TPoint& P, bool& Accepted) override;
  void DragEnded(bool Accepted) override;
};

// A control with own bars on demand, its scrolling, presses and drags logged.
class TDnDControl : public TkxControl {
  KL_CLASS(TDnDControl, TkxControl)
 public:
  explicit TDnDControl(TComponent* AOwner) : TkxControl(AOwner) {
    // The control gets the class, not an object, and creates a new TRecordingDnD when an operation
    // is to begin.
    SetDragAndDropObjectClass(&TRecordingDnD::StaticClass());
  }
  // Read when the bars are computed. Changing them later has no effect on the bars until
  // BoundsChanged is called.
  bool showH = false, showV = false;
  // Answers for the overrides: whether a press may start an own operation, whether it starts
  // without movement, what DragMoved reports, and whether the framework drag is refused.
  bool startDnD = false, immediate = false, accept = false, refuseDrag = false;
  bool nestedFinish = false;
  // Number of DragEnded calls that still throw. With 1 the first end fails and the next one is
  // normal.
  int throwOnEnd = 0;
  // Negative leaves the choice to the base class. 1 scrolls horizontally and 2 vertically, as
  // WheelTable checks.
  int wheelKind = -1;
  bool provideImages = false;

  // The 1000 or 0 decides whether a bar is needed next to the 100 passed with it. With both
  // switches off the control shows no bar, which also rules out panning.
  void ComputeScrollBarParams() override {
    SetScrollBarInfo(sbHorizontal, 0, showH ? 1000 : 0, 1, 100, 0, true, true);
    SetScrollBarInfo(sbVertical, 0, showV ? 1000 : 0, 1, 100, 0, true, true);
  }
  // Entries look like "H1": the letter is the bar and the digit the scroll code, 0 towards the
  // left or top and 1 towards the right or bottom. The position argument is left as it came.
  void ScrollContent(TScrollBarKind K, TScrollCode C, int&) override {
    Log().push_back(std::string(K == sbHorizontal ? "H" : "V") + std::to_string(C));
  }
  int GetWheelScrollKind() override {
    return wheelKind < 0 ? TkxControl::GetWheelScrollKind() : wheelKind;
  }
  bool StartDragAndDrop(const TPoint&) override { return startDnD; }
  // Logs the class of the drag object, so that a test can tell the default object from a supplied
  // one. Returning false refuses a drag whose object already exists.
  bool ConfirmStartDrag(TDragObject* D) override {
    Log().push_back(D ? "confirm " + std::string(D->ClassName()) : "confirm nil");
    return !refuseDrag;
  }
  bool ProvidesDragImages() override { return provideImages; }
  TSize GetDragImageSize() override { return TSize(16, 12); }
  // The logged rectangle proves that the control is asked to paint the whole image from its own
  // origin, 0,0 to 16,12.
  void PaintDragImage(TkxCanvas* C, const TRect& R) override {
    Log().push_back("image " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
                    std::to_string(R.Right) + "," + std::to_string(R.Bottom));
    C->FillRect(R);
  }
  void PreMouseDown(TMouseButton B, TShiftState, int, int) override {
    Log().push_back("pre " + std::to_string(B));
  }
  void MouseUp(TMouseButton B, TShiftState S, int X, int Y) override {
    Log().push_back("up " + std::to_string(B));
    TkxControl::MouseUp(B, S, X, Y);
  }
  // The argument separates leaving this control from leaving another one whose notice also arrives
  // here.
  void MouseLeave(TControl* C) override {
    Log().push_back(C == this ? "leave self" : "leave other");
    TkxControl::MouseLeave(C);
  }
  void Paint() override {
    Log().push_back("paint");
    TkxControl::Paint();
  }
  void Finish(bool Accepted) { FinishDragAndDrop(Accepted); }

 protected:
  // A posted probe is dispatched by whichever loop is running, so it shows the state at exactly
  // that moment: inside a modal loop of the control, or later in DrainQueue.
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_PROBE) {
      if (M.WParam == 1) {
        // Takes the capture away from within a running detection loop, just as another window
        // would.
        ReleaseCapture();
        return;
      }
      Log().push_back(std::string("probe") + (GetCapture() == Handle() ? " captured" : "") +
                      (FindIndicator(Handle()) ? " indicator" : ""));
      return;
    }
    TkxControl::WndProc(M);
  }
};

// The cast holds because TDnDControl is the class that registers this operation.
bool TRecordingDnD::StartsImmediately() { return static_cast<TDnDControl*>(Control())->immediate; }

void TRecordingDnD::DragMoved(const TPoint& P, bool& Accepted) {
  // Set before the base call, so that the base works with the test's answer and not with the value
  // passed in.
  Accepted = static_cast<TDnDControl*>(Control())->accept;
  TkxDragAndDropObject::DragMoved(P, Accepted);
}

void TRecordingDnD::DragEnded(bool Accepted) {
  auto* c = static_cast<TDnDControl*>(Control());
  // Logged before the nested finish and the exception, so the step is recorded even when this
  // method does not return normally.
  Log().push_back(std::string("ended ") + (Accepted ? "accepted" : "refused"));
  // Calls back into the finish that is still running. Without a guard in the control this would
  // call DragEnded again and again.
  if (c->nestedFinish) c->Finish(true);
  if (c->throwOnEnd > 0) {
    // Counted down before the throw, as nothing after it runs. Otherwise each later end would fail
    // too.
    --c->throwOnEnd;
    throw Exception("end failed");
  }
}

// A framework drag object that logs when its image is hidden and shown.
class TRecordingDragObject : public TkxDragControlObject {
  KL_CLASS(TRecordingDragObject, TkxDragControlObject)
 public:
  using TkxDragControlObject::TkxDragControlObject;
  // Neither override calls its base, so no real image is touched and the log holds just the calls
  // and their order.
  void HideDragImage() override { Log().push_back("hide"); }
  void ShowDragImage() override { Log().push_back("show"); }
};

// A tracking listener; with hitTest set it decides itself where inside is.
class TTracker : public TComponent, public IkxMouseTrackingCaller {
  KL_CLASS(TTracker, TComponent)
  KL_INTERFACES(TComponent, IkxMouseTrackingCaller)
 public:
  explicit TTracker(TComponent* AOwner) : TComponent(AOwner) {}
  void MouseLeave() override { Log().push_back("listener leave"); }
};

// Adds the hit test interface to the plain tracker. The tracking code must then ask the listener
// and leave the rectangle aside.
class THitTracker : public TTracker, public IkxMouseTrackingHitTest {
  KL_CLASS(THitTracker, TTracker)
  KL_INTERFACES(TTracker, IkxMouseTrackingHitTest)
 public:
  explicit THitTracker(TComponent* AOwner) : TTracker(AOwner) {}
  bool IsPointInside(const TPoint&) override { return inside; }
  bool inside = false;
};

// Event handlers have to be methods of an object, so they are gathered here. The fixture owns the
// one instance.
class TEvents : public TObject {
 public:
  void StartDrag(TObject*, TDragObject*& D) {
    Log().push_back("start drag");
    // Without a supplied object D stays as it came, and the control falls back to a
    // TkxDragControlObject.
    if (supply) D = supply;
  }
  void FreeOnFocus(TObject* Sender) {
    Log().push_back("freeing");
    // Destroys the sender while its own focus event is still on the call stack, the hardest case
    // for the code that raised it.
    static_cast<TControl*>(Sender)->Free();
  }
  void DragOver(TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = true; }
  TDragObject* supply = nullptr;
};

// The high bit is how GetAsyncKeyState reports a key that is down. The cast is needed because
// 0x8000 does not fit a signed SHORT as a positive number.
SHORT WINAPI CtrlDown(int Key) { return Key == VK_CONTROL ? static_cast<SHORT>(0x8000) : 0; }
SHORT WINAPI NoKeys(int) { return 0; }

// Mouse, Screen, the tracking timers and the message queue are shared by all tests of the process.
// The fixture therefore sets them to a known state and puts back what a test may leave behind,
// even one that stopped halfway.
class ControlMouseTest : public ControlsFormTest {
 protected:
  void SetUp() override {
    ControlsFormTest::SetUp();
    Log().clear();
    savedThreshold = Mouse->DragThreshold();
    // The offsets in the tests are written for this value: from x = 100, a move to 95 is still a
    // click and one to 94 is a drag.
    Mouse->SetDragThreshold(5);
    // Creating the form may leave messages queued. A modal loop under test would read them ahead
    // of the posted ones.
    DrainQueue();
  }
  void TearDown() override {
    CancelDrag();
    // Walks a copy, because stopping a listener removes its timer from the list being read.
    for (TMouseTrackingTimer* t : std::vector<TMouseTrackingTimer*>(MouseTrackingTimerList()))
      StopMouseTracking(t->Listener());
    Mouse->SetDragThreshold(savedThreshold);
    Screen->SetCursor(crDefault);
    ControlsFormTest::TearDown();
  }
  // Returns a control of 300 by 200 at 10,10 whose handle exists and whose bars match the two
  // switches. The coordinates in the tests rely on this size.
  TDnDControl* MakeControl(bool H = false, bool V = false) {
    auto* c = Create<TDnDControl>(form);
    c->showH = H;
    c->showV = V;
    c->SetParent(form);
    c->SetBounds(10, 10, 300, 200);
    c->HandleNeeded();
    // Recomputes the bars now that the switches are set.
    c->BoundsChanged();
    return c;
  }
  // Queues the message without running anything. Tests post first and then send the press, since
  // the press does not return until the control's modal loop has read what ends it.
  static void Post(TWinControl* C, UINT Msg, WPARAM W = 0, int X = 0, int Y = 0) {
    PostMessageA(C->Handle(), Msg, W, MAKELPARAM(X, Y));
  }
  static void DrainQueue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Drops a leftover quit message, so it cannot end a loop in a later test.
      if (msg.message == WM_QUIT) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Returns the entries that start with the prefix, in their logged order. A match further inside
  // an entry does not count.
  std::vector<std::string> LogWith(const std::string& Prefix) {
    std::vector<std::string> out;
    for (const std::string& s : Log())
      if (s.rfind(Prefix, 0) == 0) out.push_back(s);
    return out;
  }
  // The own drag and drop's steps in the log.
  std::vector<std::string> Steps() {
    // "started" is compared as a whole, which keeps the framework's "start drag" entry out.
    std::vector<std::string> out;
    for (const std::string& s : Log())
      if (s == "started" || s.rfind("ended", 0) == 0 || s == "freed") out.push_back(s);
    return out;
  }
  int savedThreshold = 0;
  TEvents events;
};

// ---------------------------------------------------------------------------
// Drag detection

TEST_F(ControlMouseTest, DetectMouseDragFromPostedMessages) {
  // The results are 0 for a click, 1 for a drag and 2 for a cancelled press. The area includes its
  // left and top edges but not its right and bottom ones: around x = 100, 95 is inside while 94
  // and 105 are outside.
  TDnDControl* c = MakeControl();
  const TPoint s(100, 80);
  struct Case {
    const char* name;
    std::function<void(TDnDControl*)> post;
    int expected;
  } cases[] = {
      {"left edge inside",
       [&](TDnDControl* C) {
         // This move decides nothing, so a button release must follow. Without it the detection
         // would wait for more messages.
         Post(C, WM_MOUSEMOVE, 0, s.X - 5, s.Y);
         Post(C, WM_LBUTTONUP, 0, s.X, s.Y);
       },
       0},
      {"top edge inside",
       [&](TDnDControl* C) {
         Post(C, WM_MOUSEMOVE, 0, s.X, s.Y - 5);
         Post(C, WM_LBUTTONUP, 0, s.X, s.Y);
       },
       0},
      {"beyond left", [&](TDnDControl* C) { Post(C, WM_MOUSEMOVE, 0, s.X - 6, s.Y); }, 1},
      {"right edge outside", [&](TDnDControl* C) { Post(C, WM_MOUSEMOVE, 0, s.X + 5, s.Y); }, 1},
      {"bottom edge outside", [&](TDnDControl* C) { Post(C, WM_MOUSEMOVE, 0, s.X, s.Y + 5); }, 1},
      {"right button up", [&](TDnDControl* C) { Post(C, WM_RBUTTONUP, 0, s.X, s.Y); }, 0},
      {"middle button up", [&](TDnDControl* C) { Post(C, WM_MBUTTONUP, 0, s.X, s.Y); }, 0},
      {"Esc down", [&](TDnDControl* C) { Post(C, WM_KEYDOWN, VK_ESCAPE); }, 2},
      {"Esc up", [&](TDnDControl* C) { Post(C, WM_KEYUP, VK_ESCAPE); }, 2},
      {"capture lost", [&](TDnDControl* C) { Post(C, WM_PROBE, 1); }, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // DetectMouseDrag receives just the window, so the cursor has to stand at the starting point
    // before the call. The drain then removes mouse messages that moving the cursor may have
    // caused.
    CursorAt(c, s.X, s.Y);
    DrainQueue();
    k.post(c);
    EXPECT_EQ(k.expected, DetectMouseDrag(c->Handle()));
    EXPECT_EQ(nullptr, GetCapture());
    // Clears what the detection left unread before the next case posts its own messages.
    DrainQueue();
  }
}

TEST_F(ControlMouseTest, DetectMouseDragPassesQuitOn) {
  TDnDControl* c = MakeControl();
  CursorAt(c, 100, 80);
  DrainQueue();
  PostQuitMessage(7);
  // Quit counts as a cancel, but it must be put back for the application's main loop, with its
  // exit code intact.
  EXPECT_EQ(2, DetectMouseDrag(c->Handle()));
  EXPECT_EQ(nullptr, GetCapture());
  MSG msg;
  // Asks for WM_QUIT alone and removes it, so the queue is left without it.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(7u, msg.wParam);
}

// ---------------------------------------------------------------------------
// Automatic drag and focus

TEST_F(ControlMouseTest, AutomaticDragStartsOnlyAfterMovement) {
  TDnDControl* c = MakeControl();
  c->SetDragMode(dmAutomatic);
  c->OnStartDrag = TStartDragEvent(&events, &TEvents::StartDrag);
  CursorAt(c, 100, 80);
  DrainQueue();
  // The release waits in the queue before the press is sent. Detection reads it as a click, and
  // the control must still receive its button-up.
  Post(c, WM_LBUTTONUP, 0, 100, 80);
  SendMouse(c, WM_LBUTTONDOWN, 100, 80, MK_LBUTTON);
  EXPECT_FALSE(c->Dragging());
  EXPECT_TRUE(LogWith("start drag").empty());
  EXPECT_EQ(std::vector<std::string>{"up 0"}, LogWith("up"));

  Log().clear();
  CursorAt(c, 100, 80);
  DrainQueue();
  // 20 pixels to the right is well past the threshold of 5, so the same press now becomes a drag.
  Post(c, WM_MOUSEMOVE, 0, 120, 80);
  SendMouse(c, WM_LBUTTONDOWN, 100, 80, MK_LBUTTON);
  EXPECT_TRUE(c->Dragging());
  EXPECT_EQ(1u, LogWith("start drag").size());
  ASSERT_NE(nullptr, DragObject());
  EXPECT_TRUE(DragObject()->InheritsFrom(&TkxDragControlObject::StaticClass()));
  EXPECT_EQ(std::vector<std::string>{"confirm TkxDragControlObject"}, LogWith("confirm"));
  CancelDrag();
  EXPECT_FALSE(c->Dragging());
  EXPECT_EQ(nullptr, DragObject());
}

TEST_F(ControlMouseTest, ClickFocusesButDoubleClickDoesNot) {
  TDnDControl* c = MakeControl();
  auto* edit = Create<TEdit>(form);
  edit->SetParent(form);
  edit->SetBounds(10, 250, 100, 24);
  // Focus starts in the edit, so that a change of focus can be told from the control having had it
  // all along.
  edit->SetFocus();
  SendMouse(c, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
  SendMouse(c, WM_LBUTTONUP, 50, 50);
  EXPECT_TRUE(c->Focused());
  EXPECT_EQ(c->MouseDownPos(), TPoint(50, 50));

  edit->SetFocus();
  SendMouse(c, WM_LBUTTONDBLCLK, 60, 40, MK_LBUTTON);
  SendMouse(c, WM_LBUTTONUP, 60, 40);
  // The double click leaves the focus where it was but still records the mouse-down position.
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(c->MouseDownPos(), TPoint(60, 40));
}

TEST_F(ControlMouseTest, ControlFreedWhileTakingTheFocus) {
  TDnDControl* c = MakeControl();
  auto* edit = Create<TEdit>(form);
  edit->SetParent(form);
  edit->SetFocus();
  c->OnFocusChanged = TNotifyEvent(&events, &TEvents::FreeOnFocus);
  // Kept because the control is gone when the message returns. After that, c must not be used.
  const HWND wnd = c->Handle();
  SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  // The complete log is compared: a "pre" entry after "freeing" would mean that the press went on
  // with a destroyed control.
  EXPECT_EQ(std::vector<std::string>{"freeing"}, Log());
  EXPECT_FALSE(IsWindow(wnd));
}

// ---------------------------------------------------------------------------
// Panning

TEST_F(ControlMouseTest, PanningDirectionSpeedAndCursor) {
  // The dead zone reaches 14 pixels each way, half of the 29 pixel bitmap, so 15 is the first
  // offset that scrolls. Speed grows with distance and stops at 12. The larger offset picks the
  // axis and a tie goes to the vertical one: 20,20 gives down. With one bar the other axis is
  // ignored, so -350,20 gives down at speed 2.
  struct Case {
    bool h, v;
    int dx, dy;
    TkxScrollDirection direction;
    int speed;
    TCursor cursor;
  } cases[] = {
      {true, true, 0, 0, kxsdNone, 0, crkxFullScroll},
      {true, true, 14, 14, kxsdNone, 0, crkxFullScroll},
      {true, true, -14, -14, kxsdNone, 0, crkxFullScroll},
      {true, true, 15, 0, kxsdRight, 1, crkxRightScroll},
      {true, true, -15, 0, kxsdLeft, 1, crkxLeftScroll},
      {true, true, 0, -15, kxsdUp, 1, crkxUpScroll},
      {true, true, 0, 15, kxsdDown, 1, crkxDownScroll},
      {true, true, 20, 10, kxsdRight, 2, crkxRightScroll},
      {true, true, 20, 20, kxsdDown, 2, crkxDownScroll},
      {true, true, 10, -40, kxsdUp, 6, crkxUpScroll},
      {true, true, 300, 0, kxsdRight, 12, crkxRightScroll},
      {false, true, 300, 5, kxsdNone, 0, crkxVerScroll},
      {false, true, -350, 20, kxsdDown, 2, crkxDownScroll},
      {true, false, 5, 300, kxsdNone, 0, crkxHorScroll},
      {true, false, -20, 300, kxsdLeft, 2, crkxLeftScroll},
  };
  const TPoint s(400, 300);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.h) + std::to_string(k.v) + " " + std::to_string(k.dx) + "," +
                 std::to_string(k.dy));
    TDnDControl* c = MakeControl(k.h, k.v);
    TkxPanning panning(c, s);
    EXPECT_EQ(29, panning.BitmapWidth());
    panning.MoveTo(TPoint(s.X + k.dx, s.Y + k.dy));
    EXPECT_EQ(k.direction, panning.Direction());
    EXPECT_EQ(k.speed, panning.Speed());
    EXPECT_EQ(k.cursor, panning.Cursor());
    // Each case makes a single move from the start, so having left the dead zone and having a
    // direction come to the same here.
    EXPECT_EQ(k.direction != kxsdNone, panning.LeftDeadZone());
    c->Free();
  }
}

TEST_F(ControlMouseTest, PanningBitmapsAreInTheProgram) {
  for (const char* name : {"KX_FULLSCROLLBITMAP", "KX_HORSCROLLBITMAP", "KX_VERSCROLLBITMAP"}) {
    SCOPED_TRACE(name);
    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), name);
    // Fatal, because the remaining checks and the cleanup need a valid bitmap.
    ASSERT_NE(nullptr, bitmap);
    BITMAP info{};
    ASSERT_TRUE(GetObjectA(bitmap, sizeof(info), &info));
    // The size must agree with the BitmapWidth checked above, from which the dead zone follows.
    EXPECT_EQ(29, info.bmWidth);
    EXPECT_EQ(29, info.bmHeight);
    DeleteObject(bitmap);
  }
}

TEST_F(ControlMouseTest, PanningScrollsOnEveryThirteenMinusSpeedTick) {
  TDnDControl* c = MakeControl(true, true);
  const TPoint s(400, 300);
  {
    TkxPanning panning(c, s);
    panning.MoveTo(TPoint(s.X + 300, s.Y));  // speed 12
    // Speed 12 gives an interval of 13 - 12 = 1, so three ticks scroll three times.
    for (int i = 0; i < 3; ++i) panning.Tick();
    EXPECT_EQ(std::vector<std::string>(3, "H1"), Log());
  }
  Log().clear();
  {
    TkxPanning panning(c, s);
    panning.MoveTo(TPoint(s.X, s.Y - 15));  // speed 1
    // Speed 1 gives an interval of 12. Eleven ticks pass without scrolling and the twelfth scrolls
    // up once.
    for (int i = 0; i < 11; ++i) panning.Tick();
    EXPECT_TRUE(Log().empty());
    panning.Tick();
    EXPECT_EQ(std::vector<std::string>{"V0"}, Log());
  }
  Log().clear();
  c->showH = false;
  c->BoundsChanged();
  {
    // Only a vertical bar: sideways movement never scrolls.
    TkxPanning panning(c, s);
    panning.MoveTo(TPoint(s.X - 350, s.Y + 3));
    // 26 ticks cover two full intervals of the slowest speed, so a wrong scroll would have shown
    // up.
    for (int i = 0; i < 26; ++i) panning.Tick();
    EXPECT_TRUE(Log().empty());
  }
}

// The messages are queued first and the middle press then runs the panning loop over them. A probe
// read inside the loop finds the capture and the indicator, while one left over is dispatched by
// DrainQueue and finds neither. The kind of probe thus shows where the loop ended.
TEST_F(ControlMouseTest, PanningLoopEnds) {
  TDnDControl* c = MakeControl(true, true);
  const TPoint s(100, 80);
  struct Case {
    const char* name;
    std::function<void()> post;
    std::vector<std::string> probes;  // seen inside and after the loop
    std::vector<std::string> presses;
  } cases[] = {
      {"click without movement keeps on until Esc",
       [&] {
         // Releasing without having moved keeps panning on, which the probe behind it confirms.
         Post(c, WM_MBUTTONUP, 0, s.X, s.Y);
         Post(c, WM_PROBE);
         Post(c, WM_KEYDOWN, VK_ESCAPE);
         Post(c, WM_PROBE);
       },
       {"probe captured indicator", "probe"},
       {"pre 2"}},
      {"moving and releasing ends",
       [&] {
         Post(c, WM_MOUSEMOVE, 0, s.X + 40, s.Y);
         Post(c, WM_PROBE);
         Post(c, WM_MBUTTONUP, 0, s.X + 40, s.Y);
         Post(c, WM_PROBE);
       },
       {"probe captured indicator", "probe"},
       {"pre 2"}},
      {"another button ends without reaching the control",
       [&] {
         // If the loop passed this press on, "pre 0" would appear next to the "pre 2" of the
         // middle button.
         Post(c, WM_LBUTTONDOWN, MK_LBUTTON, s.X, s.Y);
         Post(c, WM_PROBE);
       },
       {"probe"},
       {"pre 2"}},
      {"the wheel ends",
       [&] {
         Post(c, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), s.X, s.Y);
         Post(c, WM_PROBE);
       },
       {"probe"},
       {"pre 2"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Log().clear();
    CursorAt(c, s.X, s.Y);
    DrainQueue();
    k.post();
    SendMouse(c, WM_MBUTTONDOWN, s.X, s.Y, MK_MBUTTON);
    // Checked before the drain, so the loop itself must have released the capture and removed the
    // indicator.
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(nullptr, FindIndicator(c->Handle()));
    DrainQueue();
    EXPECT_EQ(k.probes, LogWith("probe"));
    EXPECT_EQ(k.presses, LogWith("pre"));
  }
}

TEST_F(ControlMouseTest, NoPanningWithoutAVisibleBar) {
  TDnDControl* c = MakeControl(false, false);
  CursorAt(c, 100, 80);
  DrainQueue();
  Post(c, WM_PROBE);
  SendMouse(c, WM_MBUTTONDOWN, 100, 80, MK_MBUTTON);
  // The loop never read the queue.
  MSG msg;
  // The probe still waiting shows that no loop ran. It is left in the queue so that the drain can
  // dispatch it and log a plain "probe".
  ASSERT_TRUE(PeekMessageA(&msg, c->Handle(), WM_PROBE, WM_PROBE, PM_NOREMOVE));
  DrainQueue();
  EXPECT_EQ(std::vector<std::string>{"probe"}, LogWith("probe"));
}

// ---------------------------------------------------------------------------
// Wheel

TEST_F(ControlMouseTest, WheelTable) {
  TDnDControl* c = MakeControl(true, true);
  const int lines = Mouse->WheelScrollLines();
  // The count follows the user's system setting. Zero or a negative value would make the expected
  // lists below meaningless.
  ASSERT_GT(lines, 0);
  struct Case {
    int kind, delta;
    const char* scroll;
  } cases[] = {{1, 120, "H0"}, {1, -120, "H1"}, {2, 120, "V0"}, {2, -120, "V1"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.kind) + " " + std::to_string(k.delta));
    Log().clear();
    c->wheelKind = k.kind;
    EXPECT_TRUE(c->DoMouseWheel(TShiftState{}, k.delta, TPoint(0, 0)));
    // One scroll is expected for each line, so a setting of 3 gives three equal entries.
    EXPECT_EQ(std::vector<std::string>(lines, k.scroll), Log());
  }
  // The base: vertical while the vertical bar shows, else nothing.
  c->wheelKind = -1;
  Log().clear();
  EXPECT_TRUE(c->DoMouseWheel(TShiftState{}, -120, TPoint(0, 0)));
  EXPECT_EQ(std::vector<std::string>(lines, "V1"), Log());
  c->showV = false;
  c->BoundsChanged();
  Log().clear();
  // The horizontal bar is still shown, yet the base does not switch to it. The false result
  // reports the wheel as unused.
  EXPECT_FALSE(c->DoMouseWheel(TShiftState{}, 120, TPoint(0, 0)));
  EXPECT_TRUE(Log().empty());
}

// ---------------------------------------------------------------------------
// Mouse tracking

TEST_F(ControlMouseTest, TrackingLeavesOnceAndStops) {
  TDnDControl* c = MakeControl();
  auto* tracker = Create<TTracker>(form);
  const TRect bounds(10, 10, 60, 40);
  StartMouseTracking(c, bounds, tracker);
  // Starting again for the same listener must not add a second timer, or the leave would be
  // reported twice.
  StartMouseTracking(c, bounds, tracker);
  ASSERT_EQ(1u, MouseTrackingTimerList().size());
  TMouseTrackingTimer* timer = MouseTrackingTimerList()[0];
  const TPoint topLeft = c->ClientToScreen(TPoint(10, 10));
  // The rectangle is given in client coordinates and stored in screen coordinates, with its size
  // of 50 by 30 unchanged.
  EXPECT_EQ(TRect(topLeft.X, topLeft.Y, topLeft.X + 50, topLeft.Y + 30), timer->Bounds());

  CursorAt(c, 30, 20);  // inside
  // Called directly, so the test does not depend on real time passing.
  timer->Timer();
  EXPECT_TRUE(Log().empty());
  ASSERT_EQ(1u, MouseTrackingTimerList().size());

  CursorAt(c, 100, 100);  // outside the bounds, inside the client rectangle
  // The mouse is still over the control, so the listener alone is told. The timer then ends
  // itself, and the pointer must not be used again.
  timer->Timer();
  EXPECT_EQ(std::vector<std::string>{"listener leave"}, Log());
  EXPECT_TRUE(MouseTrackingTimerList().empty());

  Log().clear();
  StartMouseTracking(c, bounds, tracker);
  CursorAt(c, 400, 100);  // outside the control too
  // A new timer was made, so it is fetched from the list again. This time the control is told
  // first and the listener second.
  MouseTrackingTimerList()[0]->Timer();
  EXPECT_EQ((std::vector<std::string>{"leave self", "listener leave"}), Log());
  EXPECT_TRUE(MouseTrackingTimerList().empty());
}

TEST_F(ControlMouseTest, TrackingHitTestDecides) {
  TDnDControl* c = MakeControl();
  auto* tracker = Create<THitTracker>(form);
  StartMouseTracking(c, TRect(10, 10, 60, 40), tracker);
  tracker->inside = true;
  CursorAt(c, 250, 150);  // outside the bounds
  // The point lies outside the rectangle but the listener says inside, so tracking goes on. The
  // second half checks the opposite disagreement.
  MouseTrackingTimerList()[0]->Timer();
  EXPECT_EQ(1u, MouseTrackingTimerList().size());
  tracker->inside = false;
  CursorAt(c, 30, 20);  // inside the bounds
  MouseTrackingTimerList()[0]->Timer();
  EXPECT_EQ(std::vector<std::string>{"listener leave"}, Log());
  EXPECT_TRUE(MouseTrackingTimerList().empty());
}

TEST_F(ControlMouseTest, TrackedControlDestroyedStopsItsTimer) {
  auto* tracker = Create<TTracker>(form);
  TDnDControl* kx = MakeControl();
  // A plain button knows nothing of mouse tracking by itself, so its destruction has to be noticed
  // in another way than that of a TkxControl.
  auto* button = Create<TButton>(form);
  button->SetParent(form);
  button->SetBounds(10, 250, 80, 24);
  auto* tracker2 = Create<TTracker>(form);
  StartMouseTracking(kx, TRect(0, 0, 10, 10), tracker);
  StartMouseTracking(button, TRect(0, 0, 10, 10), tracker2);
  ASSERT_EQ(2u, MouseTrackingTimerList().size());
  kx->Free();
  ASSERT_EQ(1u, MouseTrackingTimerList().size());
  EXPECT_EQ(tracker2, static_cast<TTracker*>(MouseTrackingTimerList()[0]->Listener()));
  button->Free();
  EXPECT_TRUE(MouseTrackingTimerList().empty());
  // Destroying a tracked control ends its tracking without reporting a leave.
  EXPECT_TRUE(Log().empty());
}

TEST_F(ControlMouseTest, ShutdownWithALeftoverTimerDoesNotRaise) {
  TDnDControl* c = MakeControl();
  auto* tracker = Create<TTracker>(form);
  StartMouseTracking(c, TRect(0, 0, 10, 10), tracker);
  EXPECT_NO_THROW(FinalizeControls());
  EXPECT_TRUE(MouseTrackingTimerList().empty());
  // Sets the unit up again, since the teardown and later tests in this process still use it.
  InitializeControls();
}

// ---------------------------------------------------------------------------
// Hourglass

TEST_F(ControlMouseTest, HourglassNests) {
  Screen->SetCursor(crCross);
  // An end without a begin must not take the level below zero. Otherwise the next begin would not
  // count as the outermost one and the hourglass would not show.
  EndHourglassCursor();  // level 0: nothing
  EXPECT_EQ(crCross, Screen->Cursor());
  BeginHourglassCursor();
  EXPECT_EQ(crHourGlass, Screen->Cursor());
  BeginHourglassCursor();
  EndHourglassCursor();
  // The inner pair changes nothing. The outermost begin saves the cursor and the outermost end
  // restores it.
  EXPECT_EQ(crHourGlass, Screen->Cursor());
  EndHourglassCursor();
  EXPECT_EQ(crCross, Screen->Cursor());
  // A new cursor after the pairs are closed shows that a surplus end does not bring back the
  // crCross saved earlier.
  Screen->SetCursor(crSizeAll);
  EndHourglassCursor();
  EXPECT_EQ(crSizeAll, Screen->Cursor());
}

// ---------------------------------------------------------------------------
// The own drag and drop

TEST_F(ControlMouseTest, OwnDragAndDropStates) {
  TDnDControl* c = MakeControl();
  c->startDnD = true;
  const TPoint s(100, 80);

  // A double click never starts one.
  SendMouse(c, WM_LBUTTONDBLCLK, s.X, s.Y, MK_LBUTTON);
  EXPECT_EQ(ddsNone, c->DragAndDropState());
  EXPECT_FALSE(c->HasDragAndDropObject());
  SendMouse(c, WM_LBUTTONUP, s.X, s.Y);

  // Press and release inside the drag-detect area.
  Log().clear();
  SendMouse(c, WM_LBUTTONDOWN, s.X, s.Y, MK_LBUTTON);
  EXPECT_EQ(ddsStarting, c->DragAndDropState());
  // While a press is undecided the control claims the mouse and bars the framework's drag, so the
  // two kinds of drag cannot both start from one press.
  EXPECT_TRUE(c->GetDesignHitTest(0, 0, TShiftState{}));
  EXPECT_FALSE(c->CanBeginDragAt(0, 0));
  // 4 to the right and 5 up is still inside, because the top edge belongs to the area.
  SendMouse(c, WM_MOUSEMOVE, s.X + 4, s.Y - 5, MK_LBUTTON);
  EXPECT_EQ(ddsStarting, c->DragAndDropState());
  SendMouse(c, WM_LBUTTONUP, s.X + 4, s.Y - 5);
  EXPECT_EQ(ddsNone, c->DragAndDropState());
  EXPECT_TRUE(LogWith("started").empty());
  EXPECT_FALSE(c->HasDragAndDropObject());

  // StartsImmediately begins at the press.
  Log().clear();
  c->immediate = true;
  SendMouse(c, WM_LBUTTONDOWN, s.X, s.Y, MK_LBUTTON);
  EXPECT_EQ(ddsInProcess, c->DragAndDropState());
  EXPECT_EQ(c->Handle(), GetCapture());
  // The operation is already running, so even a release at the point of the press ends it as
  // accepted.
  SendMouse(c, WM_LBUTTONUP, s.X, s.Y);
  EXPECT_EQ((std::vector<std::string>{"started", "ended accepted", "freed"}), Steps());
}

// One way to end a running operation, and whether the operation is then told that it was accepted.
struct EndCase {
  const char* name;
  std::function<void(TDnDControl*)> end;
  bool accepted;
};

TEST_F(ControlMouseTest, OwnDragFollowsTheMouseAndEnds) {
  const EndCase cases[] = {
      {"release", [](TDnDControl* C) { SendMouse(C, WM_LBUTTONUP, 150, 80); }, true},
      {"Esc", [](TDnDControl* C) { C->Perform(WM_KEYDOWN, VK_ESCAPE, 0); }, false},
      {"cancel mode", [](TDnDControl* C) { SendMessageA(C->Handle(), WM_CANCELMODE, 0, 0); },
       false},
  };
  for (const EndCase& k : cases) {
    SCOPED_TRACE(k.name);
    TDnDControl* c = MakeControl();
    c->startDnD = true;
    Log().clear();
    // Any cursor other than the drag cursors would do. It has to be back after the end.
    Screen->SetCursor(crSizeAll);
    CursorAt(c, 100, 80);
    SendMouse(c, WM_LBUTTONDOWN, 100, 80, MK_LBUTTON);
    c->accept = true;
    // This first move leaves the area, so it starts the operation and is also reported to it as a
    // movement.
    SendMouse(c, WM_MOUSEMOVE, 120, 80, MK_LBUTTON);
    EXPECT_EQ(ddsInProcess, c->DragAndDropState());
    EXPECT_EQ(c->Handle(), GetCapture());
    EXPECT_EQ(crDrag, Screen->Cursor());
    EXPECT_EQ(TPoint(120, 80), c->DragAndDropObject()->CurMousePos());
    c->accept = false;
    SendMouse(c, WM_MOUSEMOVE, 130, 85, MK_LBUTTON);
    EXPECT_EQ(crNoDrop, Screen->Cursor());
    // The previous position is that of the move before, not the point of the press.
    EXPECT_EQ(TPoint(120, 80), c->DragAndDropObject()->PrevMousePos());
    // The last move was refused, yet a release still ends as accepted. The flag tells how the
    // operation ended, not what the last position answered.
    k.end(c);
    EXPECT_EQ(ddsNone, c->DragAndDropState());
    EXPECT_EQ(crSizeAll, Screen->Cursor());
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_FALSE(c->HasDragAndDropObject());
    EXPECT_EQ(
        (std::vector<std::string>{
            "started", std::string("ended ") + (k.accepted ? "accepted" : "refused"), "freed"}),
        Steps());
    c->Free();
  }
}

// A controller of the control, an object of its own as the grid's is, ends
// the running operation through the control.
class TDragController : public TObject {
 public:
  // Holds the control without owning it, so the control has to outlive the controller's last call.
  explicit TDragController(TkxControl* AControl) : control(AControl) {}
  void Drop(bool Accepted) { control->FinishDragAndDrop(Accepted); }
  TkxControl* control;
};

TEST_F(ControlMouseTest, AControllerFinishesTheDrag) {
  for (bool accepted : {true, false}) {
    TDnDControl* c = MakeControl();
    c->startDnD = true;
    Log().clear();
    Screen->SetCursor(crSizeAll);
    SendMouse(c, WM_LBUTTONDOWN, 100, 80, MK_LBUTTON);
    SendMouse(c, WM_MOUSEMOVE, 130, 80, MK_LBUTTON);
    ASSERT_EQ(ddsInProcess, c->DragAndDropState());
    ASSERT_EQ(c->Handle(), GetCapture());
    TDragController controller(c);
    controller.Drop(accepted);
    EXPECT_EQ(ddsNone, c->DragAndDropState()) << accepted;
    EXPECT_EQ(nullptr, GetCapture()) << accepted;
    EXPECT_EQ(crSizeAll, Screen->Cursor()) << accepted;
    EXPECT_FALSE(c->HasDragAndDropObject()) << accepted;
    EXPECT_EQ((std::vector<std::string>{
                  "started", std::string("ended ") + (accepted ? "accepted" : "refused"), "freed"}),
              Steps());
    // The release that follows finds nothing left to end.
    SendMouse(c, WM_LBUTTONUP, 130, 80);
    // Still the same three steps: the late release must not end or free anything a second time.
    EXPECT_EQ(3u, Steps().size()) << accepted;
    c->Free();
  }
}

TEST_F(ControlMouseTest, FinishInsideAFinishIsIgnored) {
  TDnDControl* c = MakeControl();
  c->startDnD = true;
  c->immediate = true;
  c->nestedFinish = true;
  SendMouse(c, WM_LBUTTONDOWN, 100, 80, MK_LBUTTON);
  SendMouse(c, WM_LBUTTONUP, 100, 80);
  // DragEnded asks for another finish while the first one runs. A single "ended" entry shows that
  // the inner call returned without effect.
  EXPECT_EQ((std::vector<std::string>{"started", "ended accepted", "freed"}), Steps());
  EXPECT_EQ(ddsNone, c->DragAndDropState());
}

TEST_F(ControlMouseTest, ExceptionWhileEndingLeavesTheControlUsable) {
  TDnDControl* c = MakeControl();
  c->startDnD = true;
  c->immediate = true;
  c->throwOnEnd = 1;
  SendMouse(c, WM_LBUTTONDOWN, 100, 80, MK_LBUTTON);
  // The exception reaches the caller. The state is reset all the same, but the object is not freed
  // yet.
  EXPECT_THROW(c->Finish(false), Exception);
  EXPECT_EQ(ddsNone, c->DragAndDropState());
  EXPECT_TRUE(c->HasDragAndDropObject());
  c->Finish(true);  // the guard is clear: this one frees the object
  EXPECT_FALSE(c->HasDragAndDropObject());
  // The second finish frees the object without ending it again, so "ended refused" remains the one
  // ending in the log.
  EXPECT_EQ((std::vector<std::string>{"started", "ended refused", "freed"}), Steps());
  // And a new operation runs.
  c->throwOnEnd = 0;
  Log().clear();
  SendMouse(c, WM_LBUTTONDOWN, 100, 80, MK_LBUTTON);
  SendMouse(c, WM_LBUTTONUP, 100, 80);
  EXPECT_EQ((std::vector<std::string>{"started", "ended accepted", "freed"}), Steps());
}

// ---------------------------------------------------------------------------
// The framework drag

TEST_F(ControlMouseTest, DragCursorWithCtrl) {
  TDnDControl* c = MakeControl();
  c->SetDragCursor(crHandPoint);
  // No drag is running here. The object is asked for its cursor directly.
  auto* obj = Create<TkxDragControlObject>(c);
  struct Case {
    TkxAsyncKeyStateFunction keys;
    bool accepted;
    TCursor cursor;
  } cases[] = {{CtrlDown, true, crkxDragCopy},
               {CtrlDown, false, crNoDrop},
               {NoKeys, true, crHandPoint},
               {NoKeys, false, crNoDrop}};
  for (const Case& k : cases) {
    // Replaces the key query for the whole process, so it has to be set back to GetAsyncKeyState
    // when the table is done.
    AsyncKeyStateFunction() = k.keys;
    // A refusal wins over Ctrl. When accepted, Ctrl gives the copy cursor and otherwise the
    // control's own drag cursor is used.
    EXPECT_EQ(k.cursor, obj->GetDragCursor(k.accepted, 0, 0));
  }
  AsyncKeyStateFunction() = GetAsyncKeyState;
  obj->Free();
}

TEST_F(ControlMouseTest, CtrlOverAnAcceptingTargetShowsTheCopyCursor) {
  TDnDControl* c = MakeControl();
  c->OnDragOver = TDragOverEvent(&events, &TEvents::DragOver);
  AsyncKeyStateFunction() = CtrlDown;
  CursorAt(c, 100, 80);
  c->BeginDrag(true);
  // Compares real cursor handles, which proves that the cursor was set in the system and not
  // merely computed.
  EXPECT_EQ(Screen->Cursors(crkxDragCopy), GetCursor());
  AsyncKeyStateFunction() = GetAsyncKeyState;
  CancelDrag();
}

TEST_F(ControlMouseTest, UnfocusedPressStopsUnlessAllowed) {
  struct TUnfocusable : TDnDControl {
    explicit TUnfocusable(TComponent* O) : TDnDControl(O) {}
    bool AllowFocus() override { return false; }
    bool AllowUnfocusedMouseDown() override { return allow; }
    bool allow = false;
  };
  auto* c = Create<TUnfocusable>(form);
  c->SetParent(form);
  c->SetBounds(10, 10, 300, 200);
  SendMouse(c, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  // A press that cannot bring focus stops before PreMouseDown and takes no capture.
  EXPECT_TRUE(LogWith("pre").empty());
  EXPECT_NE(c->Handle(), GetCapture());
  SendMouse(c, WM_LBUTTONUP, 20, 20);
  c->allow = true;
  SendMouse(c, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  EXPECT_EQ(std::vector<std::string>{"pre 0"}, LogWith("pre"));
  // The allowed press is handled in full but still does not move the focus.
  EXPECT_FALSE(c->Focused());
  SendMouse(c, WM_LBUTTONUP, 20, 20);
}

TEST_F(ControlMouseTest, RefusedStartLeavesNoDrag) {
  TDnDControl* c = MakeControl();
  c->refuseDrag = true;
  CursorAt(c, 100, 80);
  c->BeginDrag(true);
  // The object has been created by the time the control refuses, so the checks below make sure
  // that it, the drag control and the capture are all given up.
  EXPECT_EQ(std::vector<std::string>{"confirm TkxDragControlObject"}, LogWith("confirm"));
  EXPECT_EQ(nullptr, DragObject());
  EXPECT_EQ(nullptr, DragControl());
  EXPECT_FALSE(c->Dragging());
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(ControlMouseTest, DragImagesArePaintedByTheControlAndFreedAtTheEnd) {
  TDnDControl* c = MakeControl();
  c->provideImages = true;
  ASSERT_FALSE(c->ControlStyle().Contains(csDisplayDragImage));  // decided at construction
  c->Free();
  struct TImagesControl : TDnDControl {
    explicit TImagesControl(TComponent* O) : TDnDControl(O) {}
    // Answers true from the beginning. The style is decided while the control is created, so a
    // switch turned on later, as above, comes too late.
    bool ProvidesDragImages() override { return true; }
  };
  auto* ic = Create<TImagesControl>(form);
  ic->SetParent(form);
  ic->SetBounds(10, 10, 300, 200);
  EXPECT_TRUE(ic->ControlStyle().Contains(csDisplayDragImage));
  CursorAt(ic, 100, 80);
  ic->BeginDrag(true);
  ASSERT_TRUE(ic->Dragging());
  TDragImageList* images = ic->DragImageList();
  ASSERT_NE(nullptr, images);
  EXPECT_TRUE(images->InheritsFrom(&TkxDragImageList::StaticClass()));
  EXPECT_EQ(16, images->Width());
  EXPECT_EQ(12, images->Height());
  EXPECT_EQ(1, images->Count());
  // Painted once, over the full size that GetDragImageSize returned.
  EXPECT_EQ(std::vector<std::string>{"image 0,0,16,12"}, LogWith("image"));
  EXPECT_EQ(images, ic->GetDragImages());  // made once
  CancelDrag();
  EXPECT_EQ(nullptr, ic->DragImageList());
}

TEST_F(ControlMouseTest, DragImageHiddenWhileTheControlPaints) {
  TDnDControl* c = MakeControl();
  auto* rec = Create<TRecordingDragObject>(c);
  // Handed over through OnStartDrag, so that the control drags with the recording object and not
  // with its default one.
  events.supply = rec;
  c->OnStartDrag = TStartDragEvent(&events, &TEvents::StartDrag);
  CursorAt(c, 100, 80);
  c->BeginDrag(true);
  ASSERT_EQ(rec, DragObject());
  bool accept = false;
  // Tells the control that the drag is now above it. From here until the leave, its painting has
  // to hide the image first.
  c->DragOver(c, 5, 5, dsDragEnter, accept);
  Log().clear();
  c->Invalidate();
  // Forces the paint to happen at once, so no message loop is needed before the log is compared.
  c->Update();
  EXPECT_EQ((std::vector<std::string>{"hide", "paint", "show"}), Log());
  // After the leave the image is no longer above the control, and painting leaves it alone.
  c->DragOver(c, 5, 5, dsDragLeave, accept);
  Log().clear();
  c->Invalidate();
  c->Update();
  EXPECT_EQ(std::vector<std::string>{"paint"}, Log());
  CancelDrag();  // the object frees itself
  EXPECT_EQ(nullptr, DragObject());
}

}  // namespace controls_mouse_tests

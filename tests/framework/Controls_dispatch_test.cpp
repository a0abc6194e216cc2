// Message dispatch: one notification per property change, reflection of
// child notifications, replaceable window procedures, recreated windows.
#include "Controls.h"
#include "FormsFixture.h"
#include "StdCtrls.h"

namespace {

using RecControl = TRecording<TCustomControl>;

// Drives controls through their setters, through messages sent to real windows and through a
// running timer, then checks which notifications came out and what state is left. The recording
// controls count what reaches them, and where a window exists the tests also ask Windows, so that
// control and window have to agree. The helper classes sit at two points on a message's path:
// TSubclasser stands in front as the replaced window procedure, while TReflectTarget and
// TTimedPanel override Dispatch further in. Logs add up within a test, so a count is a running
// total unless the log was cleared first.
class ControlsDispatch : public FormsTest {};

TEST_F(ControlsDispatch, FixedMessageNumbers) {
  // The values are written out as literals, so a renumbered constant fails here even if the code
  // that uses it by name still agrees with itself. 45056 is 0xB000, and CM_FONTCHANGED at 45070
  // lies 14 above it.
  EXPECT_EQ(CM_ACTIVATE, 45056u);
  EXPECT_EQ(CM_DEACTIVATE, 45057u);
  EXPECT_EQ(CM_FONTCHANGED, 45070u);
  EXPECT_EQ(CM_APPKEYDOWN, 45078u);
  EXPECT_EQ(CM_APPSYSCOMMAND, 45079u);
  EXPECT_EQ(CM_WININICHANGE, 45093u);
  EXPECT_EQ(CM_MOUSEWHEEL, 45578u);
  // The key notifications are the Windows messages moved up by one offset: 0xBD00 less WM_KEYDOWN
  // (0x100) is 0xBC00, and so is 0xBD01 less WM_KEYUP (0x101) and 0xBD02 less WM_CHAR (0x102).
  EXPECT_EQ(CN_KEYDOWN, 0xBD00u);
  EXPECT_EQ(CN_KEYUP, 0xBD01u);
  EXPECT_EQ(CN_CHAR, 0xBD02u);
  // No framework notification takes the tray icon's number.
  for (UINT m = CM_BASE; m <= CM_DOCKNOTIFICATION; ++m) EXPECT_NE(m, 0xB054u);
}

// One notification per change, none for a value that does not change, with
// and without a window.
TEST_F(ControlsDispatch, OneNotificationPerPropertyChange) {
  // A new form and control in each pass let the counts start from zero again.
  for (bool withWindow : {false, true}) {
    SCOPED_TRACE(withWindow ? "with window" : "without window");
    Owned<TForm> form(Create<TForm>(nullptr));
    auto* c = Create<RecControl>(form.get());
    c->SetParent(form.get());
    // Comes after SetParent, because a child window is created inside its parent's window.
    if (withWindow) c->HandleNeeded();

    c->SetText("first");
    c->SetText("first");
    EXPECT_EQ(c->Count(CM_TEXTCHANGED), 1);
    EXPECT_EQ(c->Text(), "first");
    c->SetCaption("second");
    // The other setter raises the same counter from 1 to 2, so text and caption are one property
    // with one notification.
    EXPECT_EQ(c->Count(CM_TEXTCHANGED), 2);
    if (withWindow) {
      char buf[32] = {};
      // Asks the window rather than the control, to show that the text was passed on to it.
      GetWindowTextA(c->WindowHandle(), buf, sizeof(buf));
      EXPECT_STREQ(buf, "second");
    }

    c->SetEnabled(false);
    c->SetEnabled(false);
    EXPECT_EQ(c->Count(CM_ENABLEDCHANGED), 1);
    if (withWindow) {
      EXPECT_FALSE(IsWindowEnabled(c->WindowHandle()));
    }
    c->SetEnabled(true);
    // The total is 2: one for the first switch to false, none for its repeat, one for the switch
    // back.
    EXPECT_EQ(c->Count(CM_ENABLEDCHANGED), 2);

    c->SetVisible(false);
    c->SetVisible(false);
    EXPECT_EQ(c->Count(CM_VISIBLECHANGED), 1);

    c->SetShowHint(true);
    c->SetShowHint(true);
    EXPECT_EQ(c->Count(CM_SHOWHINTCHANGED), 1);

    c->SetCursor(crHandPoint);
    c->SetCursor(crHandPoint);
    EXPECT_EQ(c->Count(CM_CURSORCHANGED), 1);
  }
}

TEST_F(ControlsDispatch, ChildrenFollowTheParentsShowHint) {
  Owned<TForm> form(Create<TForm>(nullptr));
  auto* inherits = Create<RecControl>(form.get());
  inherits->SetParent(form.get());
  auto* own = Create<RecControl>(form.get());
  own->SetParent(form.get());
  own->SetParentShowHint(false);  // no longer follows the parent
  // Drops what creation and parenting may have logged, so the count of 1 belongs to the form's
  // change alone.
  inherits->log.clear();
  form->SetShowHint(true);
  EXPECT_EQ(inherits->Count(CM_PARENTSHOWHINTCHANGED), 1);
  EXPECT_TRUE(inherits->ShowHint());
  EXPECT_TRUE(inherits->ParentShowHint());
  EXPECT_FALSE(own->ShowHint());
}

// A child that records the reflected notifications and answers them.
class TReflectTarget : public TCustomControl {
  KL_CLASS(TReflectTarget, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  std::vector<TMessage> seen;

 protected:
  void Dispatch(TMessage& Message) override {
    // Windows keeps its own messages below 0x400 (WM_USER), so a range of that size above CN_BASE
    // holds their reflected forms.
    if (Message.Msg >= CN_BASE && Message.Msg < CN_BASE + 0x400) {
      // Stores a copy, but a pointer in LParam still refers to the sender's structure and is
      // usable only while that lives.
      seen.push_back(Message);
      // A value the parent would not produce by itself, so finding it as the result of
      // SendMessageA shows that the child's answer travelled back.
      Message.Result = 0x1234;
      return;
    }
    TCustomControl::Dispatch(Message);
  }
};

TEST_F(ControlsDispatch, ParentReflectsNotificationsToTheChild) {
  Owned<TForm> form(Create<TForm>(nullptr));
  auto* child = Create<TReflectTarget>(form.get());
  child->SetParent(form.get());
  HWND parent = form->Handle();
  HWND wnd = child->Handle();
  // The id has to be nonzero and unique within the parent, since some notifications name the child
  // by nothing else.
  int id = GetDlgCtrlID(wnd);
  ASSERT_NE(id, 0);
  EXPECT_EQ(GetDlgItem(parent, id), wnd);

  // WM_COMMAND packs the id in the low word and the notification code in the high word of WParam,
  // and carries the child's window in LParam.
  LRESULT r =
      SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(wnd));
  EXPECT_EQ(r, 0x1234);

  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = id;
  dis.hwndItem = wnd;
  EXPECT_EQ(SendMessageA(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis)), 0x1234);

  // Unlike DRAWITEMSTRUCT, this structure has no window member, so the parent can find the child
  // only by its control id.
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = id;
  EXPECT_EQ(SendMessageA(parent, WM_MEASUREITEM, id, reinterpret_cast<LPARAM>(&mis)), 0x1234);

  // No device context is passed, because the child only records the message and does not draw with
  // it.
  SendMessageA(parent, WM_CTLCOLOREDIT, 0, reinterpret_cast<LPARAM>(wnd));

  // Four sends give four entries in the order sent. This is an ASSERT because the lines below
  // index the vector.
  ASSERT_EQ(child->seen.size(), 4u);
  EXPECT_EQ(child->seen[0].Msg, CN_COMMAND);
  EXPECT_EQ(child->seen[0].WParam, static_cast<WPARAM>(MAKEWPARAM(id, BN_CLICKED)));
  EXPECT_EQ(child->seen[1].Msg, CN_DRAWITEM);
  // The same address shows that the structure was handed on in place, so a handler could fill it
  // in for the sender.
  EXPECT_EQ(reinterpret_cast<DRAWITEMSTRUCT*>(child->seen[1].LParam), &dis);
  EXPECT_EQ(child->seen[2].Msg, CN_MEASUREITEM);
  EXPECT_EQ(child->seen[3].Msg, CN_CTLCOLOREDIT);

  // A command from a window the framework does not know is not reflected.
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(1, 0), reinterpret_cast<LPARAM>(parent + 0));
  EXPECT_EQ(child->seen.size(), 4u);
}

// Replaces a control's window procedure, seeing messages before it.
class TSubclasser : public TObject {
  KL_CLASS(TSubclasser, TObject)
 public:
  // The old procedure is saved by the initializers before the body installs the new one. Saved
  // afterwards, old would refer to Proc itself and the forwarding call would never end.
  explicit TSubclasser(TControl* c) : control(c), old(c->WindowProc()) {
    c->SetWindowProc(TWndMethod(this, &TSubclasser::Proc));
  }
  // Has to run before this object goes if the control lives on, because the control holds a method
  // bound to it. Locals are destroyed in reverse order, so a subclasser declared after its form
  // goes first.
  void Restore() { control->SetWindowProc(old); }
  void Proc(TMessage& Message) {
    // Recorded before the decision to swallow or forward, so swallowed messages show up here too.
    seen.push_back(Message.Msg);
    if (Message.Msg == WM_APP + 1) {
      Message.Result = 77;  // swallowed: the control never sees it
      return;
    }
    // The same message object is passed on, so a result set by the old procedure reaches the
    // sender.
    old(Message);
  }
  TControl* control;
  TWndMethod old;
  std::vector<UINT> seen;
};

TEST_F(ControlsDispatch, ReplacedWindowProcSeesMessagesFirstAndCanBeRestored) {
  Owned<TForm> form(Create<TForm>(nullptr));
  auto* c = Create<RecControl>(form.get());
  c->SetParent(form.get());
  TWndMethod original = c->WindowProc();
  // A method value pairs an object with a function, and the cast gives the object as the TControl
  // that the base class binds.
  EXPECT_EQ(original, TWndMethod(static_cast<TControl*>(c), &TControl::WndProc));

  TSubclasser sub(c);
  EXPECT_EQ(SendMessageA(c->Handle(), WM_APP + 1, 0, 0), 77);
  EXPECT_EQ(c->Count(WM_APP + 1), 0);
  // Perform takes no detour through the window, yet it has to go through the replaced procedure as
  // well.
  c->Perform(WM_APP + 2, 0, 0);
  ASSERT_FALSE(sub.seen.empty());
  EXPECT_EQ(sub.seen.back(), static_cast<UINT>(WM_APP + 2));
  EXPECT_EQ(c->Count(WM_APP + 2), 1);

  sub.Restore();
  EXPECT_EQ(c->WindowProc(), original);
  // The message swallowed before is sent again: the subclasser's list must not grow, and the
  // control counts it for the first time.
  std::size_t before = sub.seen.size();
  SendMessageA(c->Handle(), WM_APP + 1, 0, 0);
  EXPECT_EQ(sub.seen.size(), before);
  EXPECT_EQ(c->Count(WM_APP + 1), 1);
  // An empty procedure brings the control's own back as well.
  c->SetWindowProc(TWndMethod());
  EXPECT_EQ(c->WindowProc(), original);
}

// A control whose window keeps a timer and child windows.
class TTimedPanel : public TCustomControl {
  KL_CLASS(TTimedPanel, TCustomControl)
 public:
  explicit TTimedPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(ControlStyle() + csAcceptsControls);
  }
  int ticks = 0;

 protected:
  void Dispatch(TMessage& Message) override {
    // Takes only the timer with id 5, which the test starts. Other timers go on to the base class.
    if (Message.Msg == WM_TIMER && Message.WParam == 5) {
      ++ticks;
      return;
    }
    // The call only requests the new window here. The message is still dispatched to the old one,
    // which has to stand until its handler returns.
    if (Message.Msg == WM_APP + 3) RecreateWnd();  // asked from inside its own message
    TCustomControl::Dispatch(Message);
  }
};

TEST_F(ControlsDispatch, RecreateWndKeepsTheControlsState) {
  Owned<TForm> form(Create<TForm>(nullptr));
  form->SetBounds(50, 50, 400, 300);
  auto* panel = Create<TTimedPanel>(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(10, 20, 200, 150);
  panel->SetText("panel text");
  auto* edit = Create<TEdit>(form.get());
  edit->SetParent(panel);
  edit->SetBounds(5, 6, 100, 21);
  edit->SetText("inner");
  edit->SetMaxLength(12);
  auto* hidden = Create<TEdit>(form.get());
  hidden->SetParent(panel);
  hidden->SetVisible(false);
  form->Show();
  ASSERT_TRUE(panel->Showing());

  // Installed before the window is replaced, to show that the procedure belongs to the control and
  // not to the window.
  TSubclasser sub(panel);
  panel->SetWndTimer(5, 10);
  ASSERT_TRUE(PumpUntil([&] { return panel->ticks > 0; }));

  HWND oldPanel = panel->WindowHandle();
  HWND oldEdit = edit->WindowHandle();
  panel->RecreateWnd();
  HWND newPanel = panel->WindowHandle();
  ASSERT_NE(newPanel, nullptr);
  EXPECT_NE(newPanel, oldPanel);
  EXPECT_FALSE(IsWindow(oldPanel));
  // Windows destroys child windows along with their parent, so the edit needs a new window too,
  // inside the new panel.
  EXPECT_FALSE(IsWindow(oldEdit));
  EXPECT_EQ(panel->Text(), "panel text");
  // TRect takes edges, not sizes: 10 + 200 = 210 and 20 + 150 = 170.
  EXPECT_EQ(panel->BoundsRect(), TRect(10, 20, 210, 170));
  EXPECT_TRUE(IsWindowVisible(newPanel));
  ASSERT_TRUE(edit->HandleAllocated());
  EXPECT_EQ(GetParent(edit->WindowHandle()), newPanel);
  EXPECT_EQ(edit->Text(), "inner");
  EXPECT_EQ(edit->BoundsRect(), TRect(5, 6, 105, 27));
  // The edit window itself holds this limit, so the new one has to be told 12 again.
  EXPECT_EQ(SendMessageA(edit->WindowHandle(), EM_GETLIMITTEXT, 0, 0), 12);
  EXPECT_FALSE(hidden->Showing());

  // The replaced procedure is still in place, and the timer still runs.
  std::size_t seen = sub.seen.size();
  // Taken after the recreation, so only a tick from the new window can end the wait.
  int ticks = panel->ticks;
  ASSERT_TRUE(PumpUntil([&] { return panel->ticks > ticks; }));
  EXPECT_GT(sub.seen.size(), seen);
  EXPECT_EQ(FindControl(newPanel), panel);
  EXPECT_EQ(FindControl(oldPanel), nullptr);

  // Asked while handling one of its own messages, the window is recreated afterwards.
  SendMessageA(newPanel, WM_APP + 3, 0, 0);
  // Still the same window right after the send. It changes only once the message loop has run.
  EXPECT_EQ(panel->WindowHandle(), newPanel);
  ASSERT_TRUE(PumpUntil([&] { return panel->WindowHandle() != newPanel; }));
  EXPECT_EQ(panel->Text(), "panel text");
  sub.Restore();
}

// Owner and parent differ: whichever goes first, nothing is freed twice.
TEST_F(ControlsDispatch, ParentFreesItsChildrenAndOwnerLetsThemGo) {
  Owned<TForm> owner(Create<TForm>(nullptr));
  auto* holder = Create<TForm>(nullptr);
  auto* child = Create<RecControl>(owner.get());
  child->SetParent(holder);
  child->HandleNeeded();
  // Lets the test ask whether the child is gone without touching the freed pointer.
  TLiveToken childAlive(child);
  HWND wnd = child->WindowHandle();
  holder->Free();  // the parent frees the child it holds
  EXPECT_FALSE(childAlive);
  EXPECT_FALSE(IsWindow(wnd));
  // Had the owner kept the child in its list, it would free it a second time at the end of the
  // test.
  EXPECT_EQ(owner->ComponentCount(), 0);

  auto* parent = Create<TForm>(nullptr);
  Owned<TForm> guard(parent);
  auto* second = Create<RecControl>(owner.get());
  second->SetParent(parent);
  second->Free();  // the owner's child goes first: the parent forgets it
  EXPECT_EQ(parent->ControlCount(), 0);
}

}  // namespace

namespace {

TEST_F(ControlsDispatch, FontAndColourChangesReachTheChildrenThatFollowTheParent) {
  Owned<TForm> form(Create<TForm>(nullptr));
  auto* panel = Create<RecControl>(form.get());
  panel->SetParent(form.get());
  auto* follower = Create<TRecording<TEdit>>(form.get());
  follower->SetParent(panel);
  auto* own = Create<RecControl>(form.get());
  own->SetParent(panel);
  own->Font()->SetSize(20);  // its own font from now on
  // Shown before the logs are cleared, so notifications from creating the windows are not counted
  // below.
  form->Show();
  ASSERT_TRUE(follower->HandleAllocated());
  EXPECT_TRUE(follower->ParentFont());
  EXPECT_FALSE(own->ParentFont());
  panel->log.clear();
  follower->log.clear();
  own->log.clear();

  panel->Font()->SetSize(14);
  EXPECT_EQ(panel->Count(CM_FONTCHANGED), 1);
  // The change travels in two steps: the panel tells its children that the parent's font changed,
  // and a child that follows takes the font over, which raises its own CM_FONTCHANGED.
  EXPECT_EQ(follower->Count(CM_PARENTFONTCHANGED), 1);
  EXPECT_EQ(follower->Count(CM_FONTCHANGED), 1);
  EXPECT_EQ(follower->Font()->Size(), 14);
  // Taking over the parent's font must not count as setting one's own, or following would end
  // after the first change.
  EXPECT_TRUE(follower->ParentFont());
  // The window draws with the new font.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(follower->WindowHandle(), WM_GETFONT, 0, 0)),
            follower->Font()->Handle());
  // The notice reaches this child too, but it keeps its size of 20 and so reports no change.
  EXPECT_EQ(own->Count(CM_PARENTFONTCHANGED), 1);
  EXPECT_EQ(own->Count(CM_FONTCHANGED), 0);
  EXPECT_EQ(own->Font()->Size(), 20);

  // The same values again, directly or through Assign, change nothing.
  panel->Font()->SetSize(14);
  Owned<TFont> same(Create<TFont>());
  same->Assign(panel->Font());
  panel->Font()->Assign(same.get());
  EXPECT_EQ(panel->Count(CM_FONTCHANGED), 1);
  EXPECT_EQ(follower->Count(CM_FONTCHANGED), 1);

  TFontStyles bold{fsBold};
  panel->Font()->SetStyle(bold);
  EXPECT_EQ(panel->Count(CM_FONTCHANGED), 2);
  EXPECT_EQ(follower->Count(CM_FONTCHANGED), 2);
  EXPECT_EQ(follower->Font()->Style(), bold);

  // Setting the font of the follower itself ends following.
  follower->Font()->SetColor(clRed);
  EXPECT_FALSE(follower->ParentFont());
  panel->Font()->SetSize(9);
  // Stays at 14, the last size taken over before the colour was set, while the panel has gone on
  // to 9.
  EXPECT_EQ(follower->Font()->Size(), 14);

  // Following the colour is a separate switch from following the font, which ended above.
  follower->SetParentColor(true);
  panel->SetColor(clYellow);
  panel->SetColor(clYellow);
  EXPECT_EQ(panel->Count(CM_COLORCHANGED), 1);
  EXPECT_EQ(follower->Color(), clYellow);
  EXPECT_TRUE(follower->ParentColor());
  EXPECT_EQ(follower->Brush()->Color(), clYellow);
}

}  // namespace

// Modal forms: ended by ModalResult (when CloseQuery agrees), nested, ended
// by WM_QUIT which then reaches the outer loop; the other windows are
// disabled meanwhile and given back on every way out; Release and caFree
// free the form once the message being handled is done.
#include "ExtCtrls.h"
#include "FormsFixture.h"
#include "ModalHideWatch.h"
#include "StdCtrls.h"

namespace {

class FormsModal : public FormsTest {};

// A form that a timer closes with a result.
class TTimedForm : public TForm {
  KL_CLASS(TTimedForm, TForm)
 public:
  explicit TTimedForm(TComponent* AOwner) : TForm(AOwner) {
    timer = Create<TTimer>(this);
    timer->SetInterval(10);
    timer->OnTimer = TNotifyEvent(this, &TTimedForm::Tick);
    OnCloseQuery = TCloseQueryEvent(this, &TTimedForm::AskClose);
    OnClose = TCloseEvent(this, &TTimedForm::Closing);
  }
  void Tick(TObject*) {
    ++ticks;
    if (onTick) onTick(this);
    if (result) SetModalResult(result);
  }
  void AskClose(TObject*, bool& CanClose) {
    ++queries;
    CanClose = queries > refusals;
  }
  void Closing(TObject*, TCloseAction& Action) { Action = closeAction; }

  TTimer* timer;
  int result = mrOk;
  int ticks = 0;
  int queries = 0;
  int refusals = 0;
  TCloseAction closeAction = caHide;
  TNotifyEvent onTick;
};

TEST_F(FormsModal, ModalResultEndsTheLoopAndGivesTheOtherWindowsBack) {
  Owned<TForm> other(Create<TForm>(nullptr));
  other->Show();
  Pump();
  ASSERT_EQ(GetActiveWindow(), other->WindowHandle());
  Owned<TTimedForm> form(Create<TTimedForm>(nullptr));
  struct TProbe : TObject {
    HWND other;
    bool otherDisabled = false;
    bool modalState = false;
    void Look(TObject* Sender) {
      otherDisabled = !IsWindowEnabled(other);
      modalState = static_cast<TTimedForm*>(Sender)->FormState().Contains(fsModal);
    }
  } probe;
  probe.other = other->WindowHandle();
  form->onTick = TNotifyEvent(&probe, &TProbe::Look);

  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_TRUE(probe.otherDisabled);
  EXPECT_TRUE(probe.modalState);
  EXPECT_TRUE(IsWindowEnabled(other->WindowHandle()));
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->FormState().Contains(fsModal));
  EXPECT_EQ(GetActiveWindow(), other->WindowHandle());
  // A visible form cannot be made modal.
  other->Show();
  EXPECT_THROW(other->ShowModal(), EInvalidOperation);
}

// The activation goes from the modal form straight back to the window that
// had it, with its focused control: when the form leaves the screen that
// window is enabled again, and the program never loses the foreground (a
// window manager would give the keys to no window then).
TEST_F(FormsModal, TheActivationGoesBackBeforeTheFormLeavesTheScreen) {
  Owned<TForm> other(Create<TForm>(nullptr));
  TEdit* edit = Create<TEdit>(other.get());
  edit->SetParent(other.get());
  other->Show();
  edit->SetFocus();
  Pump();
  ASSERT_EQ(GetActiveWindow(), other->WindowHandle());
  // Each way the form leaves: its result, and its close with caFree.
  for (TCloseAction action : {caHide, caFree}) {
    SCOPED_TRACE(action);
    TTimedForm* form = Create<TTimedForm>(nullptr);
    form->closeAction = action;
    TLiveToken alive(form);
    TModalHideWatch watch(form->Handle(), other->WindowHandle());
    EXPECT_EQ(form->ShowModal(), mrOk);
    ASSERT_TRUE(watch.hidden);
    EXPECT_TRUE(watch.enabledAtHide);
    EXPECT_FALSE(watch.foregroundLost);
    Pump();
    EXPECT_EQ(GetForegroundWindow(), other->WindowHandle());
    EXPECT_EQ(GetFocus(), edit->Handle());
    if (alive) form->Free();
  }
}

TEST_F(FormsModal, RefusingCloseQueryKeepsTheFormOpen) {
  Owned<TTimedForm> form(Create<TTimedForm>(nullptr));
  form->refusals = 2;
  form->result = mrYes;
  EXPECT_EQ(form->ShowModal(), mrYes);
  EXPECT_EQ(form->queries, 3);
  EXPECT_GE(form->ticks, 3);
}

// Opens a second modal form from the first one's timer.
class TNester : public TObject {
 public:
  void Open(TObject* Sender) {
    auto* outer = static_cast<TTimedForm*>(Sender);
    outer->timer->SetEnabled(false);
    Owned<TTimedForm> inner(Create<TTimedForm>(nullptr));
    inner->result = mrYes;
    innerResult = inner->ShowModal();
    outerStillModal = outer->FormState().Contains(fsModal) && outer->Visible();
    outer->SetModalResult(mrOk);
  }
  int innerResult = 0;
  bool outerStillModal = false;
};

TEST_F(FormsModal, NestedModalForms) {
  Owned<TTimedForm> outer(Create<TTimedForm>(nullptr));
  outer->result = 0;
  TNester nester;
  outer->onTick = TNotifyEvent(&nester, &TNester::Open);
  EXPECT_EQ(outer->ShowModal(), mrOk);
  EXPECT_EQ(nester.innerResult, mrYes);
  EXPECT_TRUE(nester.outerStillModal);
}

TEST_F(FormsModal, QuitEndsTheLoopAndReachesTheOuterLoop) {
  // The quit ends the application: a fresh one stands in for this test.
  TApplication* saved = Application;
  Application = Create<TApplication>(nullptr);
  Application->OnException = TExceptionEvent(&errors, &TExceptionRecorder::Record);
  struct TQuitter : TObject {
    void Quit(TObject* Sender) {
      static_cast<TTimedForm*>(Sender)->timer->SetEnabled(false);
      PostQuitMessage(7);
    }
  } quitter;
  int result = -1;
  {
    Owned<TTimedForm> form(Create<TTimedForm>(nullptr));
    form->result = 0;
    form->onTick = TNotifyEvent(&quitter, &TQuitter::Quit);
    result = form->ShowModal();
    EXPECT_FALSE(form->Visible());
  }
  EXPECT_TRUE(Application->Terminated());
  MSG msg;
  bool quitQueued = PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  Application->Free();
  Application = saved;
  EXPECT_EQ(result, mrCancel);
  ASSERT_TRUE(quitQueued);
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(FormsModal, AFailingLoopStillGivesEverythingBack) {
  Owned<TForm> other(Create<TForm>(nullptr));
  other->Show();
  Pump();
  Owned<TTimedForm> form(Create<TTimedForm>(nullptr));
  form->result = 0;
  struct TFailer : TObject {
    void OnMessage(MSG& Msg, bool&) {
      if (Msg.message == WM_APP + 9) throw Exception("loop failure");
    }
    void Post(TObject* Sender) {
      static_cast<TTimedForm*>(Sender)->timer->SetEnabled(false);
      PostMessageA(nullptr, WM_APP + 9, 0, 0);
    }
  } failer;
  Application->OnMessage = TMessageEvent(&failer, &TFailer::OnMessage);
  form->onTick = TNotifyEvent(&failer, &TFailer::Post);
  EXPECT_THROW(form->ShowModal(), Exception);
  Application->OnMessage = TMessageEvent();
  EXPECT_TRUE(IsWindowEnabled(other->WindowHandle()));
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->FormState().Contains(fsModal));
}

TEST_F(FormsModal, ReleaseFreesTheFormAfterTheHandler) {
  auto* form = Create<TForm>(nullptr);
  TLiveToken alive(form);
  auto* button = Create<TButton>(form);
  button->SetParent(form);
  struct TReleaser : TObject {
    TLiveToken* alive;
    bool aliveAfterRelease = false;
    void Click(TObject* Sender) {
      GetParentForm(static_cast<TControl*>(Sender))->Release();
      aliveAfterRelease = alive->Alive();
      static_cast<TButton*>(Sender)->SetCaption("still usable");
    }
  } releaser;
  releaser.alive = &alive;
  button->OnClick = TNotifyEvent(&releaser, &TReleaser::Click);
  form->Show();
  SendMessageA(button->Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(releaser.aliveAfterRelease);
  EXPECT_TRUE(alive);
  EXPECT_TRUE(PumpUntil([&] { return !alive; }));
}

TEST_F(FormsModal, CloseWithCaFreeFreesTheModalFormAfterwards) {
  auto* form = Create<TTimedForm>(nullptr);
  TLiveToken alive(form);
  form->closeAction = caFree;
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_TRUE(alive);
  EXPECT_TRUE(PumpUntil([&] { return !alive; }));
}

}  // namespace

// The application: Run until the main form closes, exceptions shown through
// the user-interface service (EAbort silently), message boxes with the
// title, the screen's view of the forms.
#include "ExtCtrls.h"
#include "FormsFixture.h"

namespace {

// These tests run the application object through its main loop, its exception reporting, its
// message boxes and the screen's list of forms. The fixture installs a scripted user-interface
// service and an exception recorder first, and tests replace either one where they need another
// route. Application and Screen are globals that outlive a test, so what a test changes there is
// mostly put back before it ends, and form counts are compared with a starting value.
class FormsApplication : public FormsTest {};

class TMainForm : public TForm {
  KL_CLASS(TMainForm, TForm)
 public:
  // OnCreate is set inside the constructor, so it has to fire later, once construction is done.
  // The timer closes the form, but it ticks only while messages are handled, that is inside Run.
  explicit TMainForm(TComponent* AOwner) : TForm(AOwner) {
    auto* timer = Create<TTimer>(this);
    timer->SetInterval(10);
    timer->OnTimer = TNotifyEvent(this, &TMainForm::Tick);
    OnCreate = TNotifyEvent(this, &TMainForm::Created);
  }
  void Created(TObject*) { created = true; }
  void Tick(TObject*) {
    // Visibility is read before Close, which takes the form off the screen.
    shownWhenTicked = Visible();
    Close();
  }
  bool created = false;
  bool shownWhenTicked = false;
};

TEST_F(FormsApplication, RunShowsTheMainFormUntilItCloses) {
  TApplication* saved = Application;
  // Run ends with this application terminated, so a fresh one stands in and the shared one stays
  // usable. The recorder that SetUp installed belongs to the shared one and is set again here.
  Application = Create<TApplication>(nullptr);
  Application->OnException = TExceptionEvent(&errors, &TExceptionRecorder::Record);
  TMainForm* main = nullptr;
  Application->CreateForm(main);
  TForm* second = nullptr;
  Application->CreateForm(second);
  bool wasMain = Application->MainForm() == main;
  bool secondNotMain = Application->MainForm() != second;
  bool created = main->created;
  Application->Run();
  bool terminated = Application->Terminated();
  // The form is owned by the application and dies with it, so its flag is copied out before Free.
  // The token can still be asked afterwards.
  bool shown = main->shownWhenTicked;
  TLiveToken mainAlive(main);
  Application->Free();  // frees the forms it owns
  Application = saved;
  EXPECT_TRUE(wasMain);
  EXPECT_TRUE(secondNotMain);
  EXPECT_TRUE(created);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(terminated);
  EXPECT_FALSE(mainAlive);
}

TEST_F(FormsApplication, ExceptionsAreShownWithTheTitleAndAbortIsSilent) {
  // With the fixture's handler in place the exceptions would only be recorded; without one they go
  // to a message box.
  Application->OnException = TExceptionEvent();
  Application->SetTitle("Keyloom");
  // The parameter is taken by value with its own type, so EAbort is thrown as EAbort.
  // HandleException receives no exception, only a sender, and is therefore called while the
  // exception is still being handled.
  auto raise = [](auto e) {
    try {
      throw e;
    } catch (...) {
      Application->HandleException(nullptr);
    }
  };
  raise(Exception("Disk full"));
  raise(EAbort("nothing to see"));
  raise(Exception("Already ends with a dot."));
  raise(std::runtime_error("from the library"));
  auto boxes = ui.RequestsOf(TScriptedUIService::ukMessageBox);
  // Four exceptions give three boxes, as EAbort shows none. A dot is added only where the text
  // lacks one: "Disk full" becomes "Disk full." and the third text stays as it is.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].Text, "Disk full.");
  EXPECT_EQ(boxes[0].Caption, "Keyloom");
  EXPECT_EQ(boxes[0].Flags, static_cast<unsigned>(MB_OK | MB_ICONSTOP));
  EXPECT_EQ(boxes[1].Text, "Already ends with a dot.");
  EXPECT_EQ(boxes[2].Text, "from the library.");
}

TEST_F(FormsApplication, AFailingOnCreateIsReportedAndTheFormLives) {
  // Declared before the form, the handler's object is destroyed after it.
  struct TFailer : TObject {
    void Fail(TObject*) { throw Exception("cannot build"); }
  } failer;
  class TFailingForm : public TForm {
   public:
    TFailingForm(TComponent* AOwner, TFailer* f) : TForm(AOwner) {
      OnCreate = TNotifyEvent(f, &TFailer::Fail);
    }
  };
  Owned<TFailingForm> form(Create<TFailingForm>(nullptr, &failer));
  // Create returned normally although OnCreate threw: the exception went to the application's
  // handler, and the form is still there to be freed.
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(errors.messages[0], "cannot build");
}

TEST_F(FormsApplication, MessageBoxGoesThroughTheServiceWithTheOtherWindowsDisabled) {
  Owned<TForm> form(Create<TForm>(nullptr));
  form->Show();
  Pump();
  struct TProbe : TUIService {
    HWND form;
    bool disabled = false;
    int ShowMessageBox(HWND, const AnsiString&, const AnsiString& Caption, UINT) override {
      // This runs while the box would be open, the only moment at which the disabling can be seen.
      disabled = !IsWindowEnabled(form);
      caption = Caption;
      return IDNO;
    }
    int MessageDlg(const AnsiString&, TMsgDlgType, TMsgDlgButtons, int) override { return 0; }
    bool OpenFileDialog(OPENFILENAMEA&) override { return false; }
    bool SaveFileDialog(OPENFILENAMEA&) override { return false; }
    bool FontDialog(CHOOSEFONTA&) override { return false; }
    bool ColorDialog(CHOOSECOLORA&) override { return false; }
    bool BrowseForFolder(HWND, const AnsiString&, AnsiString&) override { return false; }
    INT_PTR ShellExecuteFile(HWND, const AnsiString&, const AnsiString&, const AnsiString&,
                             const AnsiString&, int) override {
      return 0;
    }
    bool PlayWave(const AnsiString&, HMODULE, DWORD) override { return false; }
    void Beep(UINT) override {}
    AnsiString caption;
  } probe;
  probe.form = form->WindowHandle();
  SetUIService(&probe);
  Application->SetTitle("Keyloom");
  // The empty caption is replaced by the application's title, and the service's IDNO comes back as
  // the result.
  EXPECT_EQ(Application->MessageBox("Sure?", "", MB_YESNO), IDNO);
  // The probe is a local object, so the fixture's service returns before it goes out of scope.
  SetUIService(&ui);
  EXPECT_TRUE(probe.disabled);
  EXPECT_EQ(probe.caption, "Keyloom");
  EXPECT_TRUE(IsWindowEnabled(form->WindowHandle()));
}

TEST_F(FormsApplication, ScreenKnowsTheFormsAndTheActiveOne) {
  int before = Screen->FormCount();
  Owned<TForm> a(Create<TForm>(nullptr));
  Owned<TForm> b(Create<TForm>(nullptr));
  EXPECT_EQ(Screen->FormCount(), before + 2);
  a->Show();
  b->Show();
  Pump();
  EXPECT_EQ(Screen->ActiveForm(), b.get());
  // The active form comes first in the screen's list, here the one shown last.
  EXPECT_EQ(Screen->Forms(0), b.get());
  a->SetFocus();
  Pump();
  EXPECT_EQ(Screen->ActiveForm(), a.get());
  // The token inside Owned notices this Free, so the destructor does not free the form again.
  b->Free();
  EXPECT_EQ(Screen->FormCount(), before + 1);
}

}  // namespace

namespace {

TEST_F(FormsApplication, FormIconFallsBackToTheApplications) {
  Owned<TForm> form(Create<TForm>(nullptr));
  HWND wnd = form->Handle();
  TIcon appIcon;
  // LoadIcon returns a shared system icon that must not be destroyed, hence the copy.
  appIcon.SetHandle(CopyIcon(LoadIconA(nullptr, IDI_APPLICATION)));
  Application->SetIcon(&appIcon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(wnd, WM_GETICON, ICON_BIG, 0)),
            Application->Icon()->Handle());
  TIcon own;
  own.SetHandle(CopyIcon(LoadIconA(nullptr, IDI_QUESTION)));
  form->SetIcon(&own);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(wnd, WM_GETICON, ICON_BIG, 0)),
            form->Icon()->Handle());
  // An empty icon clears the one set above, as the application outlives this test.
  TIcon none;
  Application->SetIcon(&none);
}

TEST_F(FormsApplication, ScreenCursorShowsAndComesBack) {
  Owned<TForm> form(Create<TForm>(nullptr));
  form->SetCursor(crHandPoint);
  form->Show();
  Pump();
  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHourGlass));
  // Back to the default: the window under the mouse shows its own again.
  TPoint p = form->ClientToScreen(TPoint(20, 20));
  // The mouse is put over the client area first, so that going back to the default cursor finds
  // this form under it.
  SetCursorPos(p.X, p.Y);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
}

}  // namespace

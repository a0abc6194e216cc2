/*
 * Runs a menu bar's modal loop on posted key and mouse messages, then checks how it ended, what it
 * cleaned up and what it left in the queue. Input is posted either before the loop starts or from
 * script steps, which a timer runs while the loop has control. A loop test builds a view with
 * Bar(), blocks in Run() until the loop returns, inspects the view and the logs, and ends with
 * FreeBar(). The click log and the fake popup system gather records across the cases of a test, so
 * cases that count entries clear them first.
 */
#include "BarMenuLoop.h"

#include <deque>
#include <functional>

#include "BarPopupFixture.h"
#include "Forms.h"

namespace {

class TLoopClickLog : public TObject {
  KL_CLASS(TLoopClickLog, TObject)
 public:
  void Click(TObject* Sender) {
    clicks.push_back(static_cast<TComponent*>(Sender)->Name());
    // Taken at the moment of the click, so a test can tell whether the popups were already gone
    // when the command ran.
    popupsAtClick.push_back(VisiblePopups());
  }
  bool Help(WORD Command, intptr_t Data, bool& CallHelp) {
    // With CallHelp false the application opens no real help window; the request is only recorded.
    CallHelp = false;
    help.push_back({Command, Data});
    return true;
  }
  std::vector<std::pair<WORD, intptr_t>> help;
  void FailingPopup(TBarCustomItem*, bool) { throw Exception("no popup today"); }
  std::vector<std::string> clicks;
  std::vector<int> popupsAtClick;
};

// A menu bar at (100, 100):
//   &File: &New (hint "New|Makes a new file"), &Open > Recent &1
//   a separator, &Edit: Cu&t, and &Save, a command on the bar itself
class BarMenuLoopTest : public BarPopupTest {
 protected:
  void SetUp() override {
    BarPopupTest::SetUp();
    // The script is reset before the timer starts, so no tick can run a step left by an earlier
    // test.
    Script() = TLoopScript{};
    // A timer without a window reaches ScriptTick only when some message loop dispatches WM_TIMER.
    // Windows makes that message only when no posted message is waiting, so input queued earlier
    // is normally handled before the next step.
    timer = SetTimer(nullptr, 0, 10, ScriptTick);
    file = Menu("File", "&File");
    newItem = Command("New", "&New", file);
    newItem->SetHint("New|Makes a new file");
    open = Menu("Open", "&Open", file);
    Command("Recent1", "Recent &1", open);
    separator = Separator("Sep");
    edit = Menu("Edit", "&Edit");
    Command("Cut", "Cu&t", edit);
    save = Command("Save", "&Save", root);
    log = Create<TLoopClickLog>();
    for (TBarCustomItem* item : std::vector<TBarCustomItem*>{newItem, save})
      item->OnClick = TNotifyEvent(log, &TLoopClickLog::Click);
  }
  void TearDown() override {
    KillTimer(nullptr, timer);
    DrainQueue();
    BarPopupTest::TearDown();
    // The items' OnClick handlers point into the log, so it is freed only after the base teardown.
    FreeAndNil(log);
  }

  TBarSubmenuItem* Menu(const char* Name, const char* Caption, TBarCustomItem* Parent = nullptr) {
    auto* item = Make<TBarSubmenuItem>(Name, Parent ? Parent : root);
    item->SetCaption(Caption);
    return item;
  }
  TBarItem* Command(const char* Name, const char* Caption, TBarCustomItem* Parent) {
    auto* item = Make<TBarItem>(Name, Parent);
    item->SetCaption(Caption);
    return item;
  }
  // The bar's own window, 22 pixels high, along the top of the form.
  TTestView* Bar() {
    // Messages left by the previous case would otherwise be read by the next loop.
    DrainQueue();
    PlaceClientAt(form, 100, 100);
    ShowOnTop(form);
    SetActiveWindow(form->Handle());
    // The window is made once per test and reused by later calls, while each call makes a new
    // view.
    if (!host) {
      host = Create<TViewHost>(form);
      host->SetParent(form);
      host->SetBounds(0, 0, 300, 22);
    }
    auto* view = Create<TTestView>(owner, nullptr, root, host, true, false, false);
    view->font = font;
    host->view = view;
    // Forces a layout now, because CentreOf needs the viewers' bounds before any painting has
    // happened.
    view->SetValidated(false);
    view->EnsureLayout();
    return view;
  }
  void FreeBar(TTestView* View) {
    // The host uses this pointer when it paints and answers WM_GETOBJECT, so it is cleared before
    // the view goes.
    host->view = nullptr;
    View->Free();
  }
  // Gives the "MenuCommand" sound event a sound.
  void AssignCommandSound() {
    HKEY key;
    const std::string path = "AppEvents\\Schemes\\Apps\\.Default\\MenuCommand\\.Current";
    RegCreateKeyExA(user, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const char wave[] = "click.wav";
    // The null name writes the key's default value, and sizeof counts the closing zero: 9
    // characters give 10 bytes.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(wave), sizeof(wave));
    RegCloseKey(key);
  }

  // Posted, not sent: the key waits in the queue until a loop reads it, so it can be placed before
  // the loop starts.
  void Key(WORD Vk) { PostMessageA(form->Handle(), WM_KEYDOWN, Vk, 1); }
  void Char(char C, UINT Msg = WM_CHAR) {
    // The cast to BYTE keeps characters above 127 from being sign-extended into a wrong code.
    PostMessageA(form->Handle(), Msg, static_cast<BYTE>(C), 1);
  }
  // A mouse message at the screen point P, the message position there too.
  void Mouse(UINT Msg, const TPoint& P) {
    // The position changes when the message is posted, not when it is read. Two queued messages at
    // different points would both be seen with the later position.
    PopupFake().messagePos = POINT{P.X, P.Y};
    const TPoint c = form->ScreenToClient(P);
    PostMessageA(form->Handle(), Msg, Msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                 MAKELPARAM(static_cast<WORD>(c.X), static_cast<WORD>(c.Y)));
  }
  static TPoint CentreOf(TBarView* View, TBarCustomItem* Item) {
    const TRect r = ScreenRectOf(View, Item);
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // Tests that add several steps rely on them running one after another, in the order added.
  static void Then(std::function<void()> Step) { Script().steps.push_back(std::move(Step)); }
  static bool Queued(UINT Msg) {
    MSG msg;
    // PM_NOREMOVE leaves the message in place, so the same message can be checked again or drained
    // later.
    return PeekMessageA(&msg, nullptr, Msg, Msg, PM_NOREMOVE);
  }
  // The loop's run: the done action it ended with.
  TDoneAction Run(TTestView* View, TLoopStart Options = {}) {
    View->RunMenuLoop(Options);
    // Tells a loop that ended by itself from one the script had to stop, which would otherwise
    // look like a normal return.
    EXPECT_FALSE(Script().timedOut) << "the loop had to be stopped";
    return View->DoneAction();
  }
  // Reads the view, so it must be called after Run() and before FreeBar().
  void ExpectCleanedUp(TTestView* View) {
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(VisiblePopups(), 0);
    EXPECT_EQ(View->OpenedSubWindow(), nullptr);
    EXPECT_FALSE(View->State().Contains(vcInLoop));
    EXPECT_EQ(View->ModalHandle(), nullptr);
    EXPECT_EQ(View->Selected(), nullptr);
  }
  int Events(DWORD Event) {
    int n = 0;
    for (const auto& e : PopupFake().events)
      if (e.event == Event && e.wnd == host->Handle() && e.object == kObjIdClient) ++n;
    return n;
  }

  UINT_PTR timer = 0;
  TViewHost* host = nullptr;
  TBarSubmenuItem *file = nullptr, *open = nullptr, *edit = nullptr;
  TBarItem *newItem = nullptr, *save = nullptr;
  TBarSeparatorItem* separator = nullptr;
  TLoopClickLog* log = nullptr;
};

TEST_F(BarMenuLoopTest, EscEndsTheLoopAndEverythingIsCleanedUp) {
  struct Case {
    const char* name;
    bool openFile;  // File is open (its first item selected) when the loop starts
    // With File open one Esc closes its popup and the next ends the loop. Each key must be used
    // up, as the check for a queued WM_KEYDOWN shows.
    int escapes;
  } cases[] = {
      {"nothing open", false, 1},
      {"a submenu open, its submenu timer running", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestView* bar = Bar();
    PopupFake().events.clear();
    bool timerRan = false;
    TLoopStart options;
    if (c.openFile) {
      bar->Select(ViewerOf(bar, file), false);
      options.Include(lsRunSelected);
      // The pointer rests on Open in one step and the timer is checked in the next, so the loop
      // has handled the move in between. Both Esc keys are then posted while the submenu is still
      // waiting to open.
      Then([&] {
        TBarView* sub = bar->OpenedSubView();
        ASSERT_NE(sub, nullptr);
        Mouse(WM_MOUSEMOVE, CentreOf(sub, open));
      });
      Then([&] {
        TBarView* sub = bar->OpenedSubView();
        timerRan = sub && sub->TimerRunning(tmOpenSub);
        for (int i = 0; i < c.escapes; ++i) Key(VK_ESCAPE);
      });
    } else {
      Key(VK_ESCAPE);
    }
    EXPECT_EQ(Run(bar, options), drCancel);
    EXPECT_EQ(timerRan, c.openFile);
    ExpectCleanedUp(bar);
    EXPECT_FALSE(Queued(WM_KEYDOWN));
    EXPECT_EQ(Events(kEventSystemMenuStart), 1);
    EXPECT_EQ(Events(kEventSystemMenuEnd), 1);
    EXPECT_TRUE(log->clicks.empty());
    FreeBar(bar);
  }
}

// Return only picks the command. The click log must still be empty when the loop returns, and
// ProcessMessages then delivers the click with no popup visible.
TEST_F(BarMenuLoopTest, TheChosenCommandRunsFromTheQueueAfterTheLoop) {
  AssignCommandSound();
  struct Case {
    const char* name;
    bool inPopup;
    const char* item;
    // The sound belongs to choosing from a popup: New asks for one, Save on the bar for none,
    // though the sound is assigned in both cases.
    size_t sounds;
  } cases[] = {
      {"New in the File menu", true, "New", 1},
      {"Save on the bar", false, "Save", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    log->clicks.clear();
    log->popupsAtClick.clear();
    TTestView* bar = Bar();
    TLoopStart options;
    if (c.inPopup) {
      bar->Select(ViewerOf(bar, file), false);
      options.Include(lsRunSelected);
    } else {
      bar->Select(ViewerOf(bar, save), false);
    }
    Key(VK_RETURN);
    EXPECT_EQ(Run(bar, options), drClick);
    EXPECT_TRUE(log->clicks.empty());
    ExpectCleanedUp(bar);
    Application->ProcessMessages();
    EXPECT_EQ(log->clicks, std::vector<std::string>{c.item});
    EXPECT_EQ(log->popupsAtClick, std::vector<int>{0});
    auto sounds = ui.RequestsOf(TScriptedUIService::ukSound);
    // An assertion, because sounds[0] is read below.
    ASSERT_EQ(sounds.size(), c.sounds);
    if (c.sounds) {
      EXPECT_EQ(sounds[0].Text, "MenuCommand");
      EXPECT_EQ(sounds[0].Flags, unsigned(SND_ALIAS | SND_ASYNC | SND_NODEFAULT));
    }
    FreeBar(bar);
  }
}

TEST_F(BarMenuLoopTest, PressesOutsideTheMenusEndTheLoopAndStayQueued) {
  struct Case {
    const char* name;
    UINT press;
    // Where: on File's title, on the separator, on the form below the bar,
    // or off the form.
    enum { onFile, onSeparator, belowBar, offForm } where;
    // True if the press ends the loop and is left for whoever reads the queue next.
    bool ends;
  } cases[] = {
      {"left press below the bar", WM_LBUTTONDOWN, Case::belowBar, true},
      {"left press off the form", WM_LBUTTONDOWN, Case::offForm, true},
      {"left press on a separator", WM_LBUTTONDOWN, Case::onSeparator, true},
      {"right press on a title", WM_RBUTTONDOWN, Case::onFile, false},
      {"right press below the bar", WM_RBUTTONDOWN, Case::belowBar, true},
      {"right press off the form", WM_RBUTTONDOWN, Case::offForm, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestView* bar = Bar();
    TPoint p;
    switch (c.where) {
      case Case::onFile:
        p = CentreOf(bar, file);
        break;
      case Case::onSeparator:
        p = CentreOf(bar, separator);
        break;
      case Case::belowBar:
        // In client coordinates, 60 is well below the bar's 22 pixels.
        p = form->ClientToScreen(TPoint(150, 60));
        break;
      case Case::offForm:
        p = TPoint(750, 560);
        break;
    }
    Mouse(c.press, p);
    // The Esc behind the press shows which of them ended the loop. If the press did, both messages
    // stay queued and the result is drNone. If not, as with a right press on File, the loop takes
    // both and Esc gives drCancel.
    Key(VK_ESCAPE);
    const TDoneAction done = Run(bar);
    ExpectCleanedUp(bar);
    EXPECT_EQ(done, c.ends ? drNone : drCancel);
    EXPECT_EQ(Queued(c.press), c.ends);
    EXPECT_EQ(Queued(WM_KEYDOWN), c.ends);
    DrainQueue();
    FreeBar(bar);
  }
}

TEST_F(BarMenuLoopTest, PressAndReleaseOnAMenuTitle) {
  struct Case {
    const char* name;
    bool openBefore;
    bool openAfterRelease;
  } cases[] = {
      {"an open title closes and the loop ends", true, false},
      {"a closed title opens and stays open", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestView* bar = Bar();
    TLoopStart options;
    if (c.openBefore) {
      bar->Select(ViewerOf(bar, file), false);
      options.Include(lsRunSelected);
    }
    const TPoint p = CentreOf(bar, file);
    Mouse(WM_LBUTTONDOWN, p);
    Mouse(WM_LBUTTONUP, p);
    // Stays false if the loop ends before the step runs, which is the result expected when the
    // title was open.
    bool openAfter = false;
    Then([&] {
      openAfter = bar->OpenedSubWindow() && VisiblePopups() == 1;
      Key(VK_ESCAPE);
      Key(VK_ESCAPE);
    });
    EXPECT_EQ(Run(bar, options), drCancel);
    EXPECT_EQ(openAfter, c.openAfterRelease);
    ExpectCleanedUp(bar);
    FreeBar(bar);
  }
}

TEST_F(BarMenuLoopTest, CharactersWithoutAMatch) {
  TSysCommandLog* sys = Create<TSysCommandLog>();
  sys->Hook(form);
  struct Case {
    const char* name;
    UINT msg;  // posted with the character or key, Alt held
    WPARAM key;
    TDoneAction done;
    char systemMenuKey;  // 0: no system command
    size_t beeps;
  } cases[] = {
      {"Alt+Space", WM_SYSKEYDOWN, VK_SPACE, drSystemMenu, ' ', 0},
      {"a hyphen", WM_CHAR, '-', drSystemMenu, '-', 0},
      {"a character nothing answers", WM_CHAR, 'q', drCancel, 0, 1},
      {"an accelerator opens its menu", WM_CHAR, 'e', drCancel, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    sys->commands.clear();
    TTestView* bar = Bar();
    // All cases share this lParam: bit 29 marks Alt as held and the low word is a repeat count of
    // 1.
    PostMessageA(form->Handle(), c.msg, c.key, 0x20390001);
    bool editOpened = false;
    Then([&] {
      // Edit needs both Esc keys, one for its popup and one for the loop. After 'q' nothing is
      // open, so the first ends the loop and the second waits until the next drain.
      editOpened = bar->OpenedViewer() == ViewerOf(bar, edit);
      Key(VK_ESCAPE);
      Key(VK_ESCAPE);
    });
    EXPECT_EQ(Run(bar), c.done);
    // The expectation comes from the case's name: only a name containing "accelerator" expects
    // Edit to open, so rewording the names can break the test.
    EXPECT_EQ(editOpened, std::string(c.name).find("accelerator") != std::string::npos);
    ExpectCleanedUp(bar);
    EXPECT_EQ(ui.RequestsOf(TScriptedUIService::ukBeep).size(), c.beeps);
    if (c.systemMenuKey) {
      ASSERT_EQ(sys->commands.size(), 1u);
      EXPECT_EQ(sys->commands[0].first, WPARAM(SC_KEYMENU));
      // SC_KEYMENU carries the typed character in lParam: a space asks for the window's own menu,
      // a hyphen for that of an MDI child.
      EXPECT_EQ(sys->commands[0].second, LPARAM(c.systemMenuKey));
    } else {
      EXPECT_TRUE(sys->commands.empty());
    }
    FreeBar(bar);
  }
  sys->Unhook();
  sys->Free();
}

TEST_F(BarMenuLoopTest, F1AsksForTheHelpOfTheSelectedItemAfterTheLoop) {
  edit->SetHelpContext(7);
  Application->OnHelp = THelpEvent(log, &TLoopClickLog::Help);
  struct Case {
    const char* name;
    bool helpIcon;
    WORD command;
  } cases[] = {
      {"a context popup on a form with the help icon", true, HELP_CONTEXTPOPUP},
      {"the help for the context otherwise", false, HELP_CONTEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log->help.clear();
    TBorderIcons icons = form->BorderIcons();
    if (c.helpIcon)
      icons.Include(biHelp);
    else
      icons.Exclude(biHelp);
    form->SetBorderIcons(icons);
    TTestView* bar = Bar();
    // The expected help command depends on this form's border icons, so the case is meaningful
    // only while it is the active form.
    ASSERT_EQ(Screen->ActiveForm(), form);
    bar->Select(ViewerOf(bar, edit), false);
    Key(VK_F1);
    EXPECT_EQ(Run(bar), drHelp);
    ExpectCleanedUp(bar);
    EXPECT_EQ(log->help, (std::vector<std::pair<WORD, intptr_t>>{{c.command, 7}}));
    FreeBar(bar);
  }
  // Application outlives the test and the log doesn't, so the handler must not stay behind.
  Application->OnHelp = THelpEvent();
}

TEST_F(BarMenuLoopTest, AnExceptionInsideTheLoopReachesTheCallerAfterTheCleanup) {
  file->OnPopup = TBarPopupEvent(log, &TLoopClickLog::FailingPopup);
  TTestView* bar = Bar();
  PopupFake().events.clear();
  bar->Select(ViewerOf(bar, file), false);
  // Down opens the selected File menu, whose OnPopup throws from inside the running loop.
  Key(VK_DOWN);
  // Calls RunMenuLoop directly, since the exception has to come out of the loop to its caller.
  EXPECT_THROW(bar->RunMenuLoop({}), Exception);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(VisiblePopups(), 0);
  EXPECT_FALSE(bar->State().Contains(vcInLoop));
  EXPECT_EQ(bar->ModalHandle(), nullptr);
  // The end event must be raised even when the loop is left by an exception, or accessibility
  // clients would think the menu is still active.
  EXPECT_EQ(Events(kEventSystemMenuEnd), 1);
  // A second loop runs normally.
  file->OnPopup = TBarPopupEvent();
  Key(VK_ESCAPE);
  EXPECT_EQ(Run(bar), drCancel);
  FreeBar(bar);
}

TEST_F(BarMenuLoopTest, AQuitDuringTheLoopEndsItAndStaysQueued) {
  TTestView* bar = Bar();
  Then([] { PostQuitMessage(5); });
  EXPECT_EQ(Run(bar), drNone);
  ExpectCleanedUp(bar);
  MSG msg;
  // Takes the quit message out after checking it, so it can't end a later message loop. The exit
  // code 5 must arrive unchanged.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, WPARAM(5));
  FreeBar(bar);
}

TEST_F(BarMenuLoopTest, LeavingRemovesCharactersAndTheHint) {
  TTestView* bar = Bar();
  bar->Select(ViewerOf(bar, file), false);
  AnsiString hintDuring;
  // An empty step lets one more tick pass with the File menu open before the hint is read.
  Then([] {});
  Then([&] {
    hintDuring = Application->Hint();
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    // These are queued behind the two Esc keys that end the loop, so it is the cleanup that has to
    // deal with them. WM_NULL must survive, which shows that the queue isn't simply emptied.
    Char('x');
    Char('y', WM_SYSCHAR);
    PostMessageA(form->Handle(), 77, 0, 0);
    PostMessageA(form->Handle(), WM_NULL, 0, 0);
  });
  EXPECT_EQ(Run(bar, TLoopStart() + lsRunSelected), drCancel);
  // The part of New's hint after the bar character, the long form.
  EXPECT_EQ(hintDuring, "Makes a new file");
  EXPECT_EQ(Application->Hint(), "");
  EXPECT_FALSE(Queued(WM_CHAR));
  EXPECT_FALSE(Queued(WM_SYSCHAR));
  EXPECT_FALSE(Queued(77));
  EXPECT_TRUE(Queued(WM_NULL));
  FreeBar(bar);
}

TEST_F(BarMenuLoopTest, ALoopDoesNotNestOnOneView) {
  TTestView* bar = Bar();
  int nested = 0;
  Then([&] {
    // Already in the loop: returns at once.
    bar->RunMenuLoop({});
    // Reached only once the inner call has returned. Had it started a second loop, the Esc below
    // would not have been posted yet.
    ++nested;
    Key(VK_ESCAPE);
  });
  EXPECT_EQ(Run(bar), drCancel);
  EXPECT_EQ(nested, 1);
  FreeBar(bar);
}

}  // namespace

namespace {

TEST_F(BarMenuLoopTest, AMouseStartedLoopPressesTheSelectedTitle) {
  TTestView* bar = Bar();
  bar->Select(ViewerOf(bar, file), true);
  // No button message is posted: the loop has only this position and lsMousePress to go by, and
  // must open File from them.
  PopupFake().messagePos = POINT{CentreOf(bar, file).X, CentreOf(bar, file).Y};
  bool openDuring = false;
  Then([&] {
    openDuring = bar->OpenedViewer() == ViewerOf(bar, file) && VisiblePopups() == 1;
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
  });
  EXPECT_EQ(Run(bar, TLoopStart() + lsMousePress), drCancel);
  EXPECT_TRUE(openDuring);
  ExpectCleanedUp(bar);
  FreeBar(bar);
}

TEST_F(BarMenuLoopTest, WithoutAWindowTheHandlerHoldsTheCaptureWithAHiddenOne) {
  PopupFake().events.clear();
  auto* handler = Create<TBarModalHandler>(nullptr);
  // Kept in a local because the handle is still checked after the handler is freed.
  const HWND wnd = handler->Wnd();
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(GetCapture(), wnd);
  EXPECT_FALSE(IsWindowVisible(wnd));
  handler->Free();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(IsWindow(wnd));
  // Compares the whole list, so exactly one start and one end event are allowed, in that order and
  // both for the hidden window.
  EXPECT_EQ(PopupFake().events,
            (std::vector<TPopupFakeSystem::TEvent>{{kEventSystemMenuStart, wnd, kObjIdClient, 0},
                                                   {kEventSystemMenuEnd, wnd, kObjIdClient, 0}}));
}

}  // namespace

// The toolbar's keyboard on a real form: accelerators as dialog characters,
// menu keys of a menu bar, and item shortcuts through the application's hook.
// Key messages are posted to the focused edit; each menu loop is ended by a
// posted Esc.
#include "BarDock.h"
#include "BarInternal.h"
#include "BarPopupFixture.h"
#include "BarToolbar.h"
#include "StdCtrls.h"

namespace {

// A toolbar whose window's own handling of system commands is recorded
// instead of run (it would start the system's menu mode).
class TKeyToolbar : public TBarToolbar {
  KL_CLASS(TKeyToolbar, TBarToolbar)
 public:
  using TBarToolbar::TBarToolbar;
  // The count is how the tests see that the toolbar left a system command to its default handling.
  // Other messages take their normal way.
  void DefaultHandler(TMessage& Message) override {
    if (Message.Msg == WM_SYSCOMMAND) {
      ++defaulted;
      return;
    }
    inherited::DefaultHandler(Message);
  }
  int defaulted = 0;
};

class TKeyLog : public TObject {
  KL_CLASS(TKeyLog, TObject)
 public:
  // The cast is unchecked, so only components may be connected to it.
  void Click(TObject* Sender) { clicks.push_back(static_cast<TComponent*>(Sender)->Name()); }
  void ShortCut(TWMKey& Msg, bool& Handled) {
    shortCuts.push_back(Msg.CharCode());
    // With true the toolbar's own search for an item with this shortcut must not take place.
    Handled = handles;
  }
  std::vector<std::string> clicks;
  std::vector<WORD> shortCuts;
  bool handles = false;
};

// What the menu loop showed while it ran.
struct TLoopSeen {
  // Stays false if no loop started, and the names then stay empty, which the tables expect as "".
  bool ran = false;
  std::string selected;  // the selected item's name
  std::string open;      // the item whose submenu was open
  std::string firstInPopup;
};

class BarToolbarKeysTest : public BarPopupTest {
 protected:
  void SetUp() override {
    BarPopupTest::SetUp();
    // The script is emptied before the timer starts, so no tick can run a step of an earlier test.
    Script() = TLoopScript{};
    // A timer is used because its ticks also arrive while a menu loop is dispatching messages,
    // when the test's own code is blocked.
    timer = SetTimer(nullptr, 0, 10, ScriptTick);
    // Created before the items, because Command connects each one's OnClick to it.
    log = Create<TKeyLog>();
    form->SetBounds(0, 0, 400, 200);
    ShowOnTop(form);
    SetActiveWindow(form->Handle());
    sysCommands.Hook(form);
    tb = MakeToolbar(form, "TB1");
    file = Menu(tb, "File", "&File");
    Command("New", "&New", file);
    Command("Open", "&Open", file)->SetShortCut(VK_F2);
    // Edit and Extras share the letter E on purpose, for the cases with an accelerator that isn't
    // unique.
    Menu(tb, "Edit", "&Edit");
    Menu(tb, "Extras", "&Extras");
    Command("Help", "&Help", tb->Items());
    edit = Create<TEdit>(form);
    edit->SetParent(form);
    edit->SetTop(100);
    // The keys of the tests go to this edit, so what the toolbar receives has come through the
    // application and not through its own focus.
    edit->SetFocus();
    DrainQueue();
  }
  void TearDown() override {
    KillTimer(nullptr, timer);
    sysCommands.Unhook();
    DrainQueue();
    BarPopupTest::TearDown();
    // Freed last, since the items' events point to it until the base class has torn down the form.
    FreeAndNil(log);
  }
  TKeyToolbar* MakeToolbar(TForm* Form, const char* Name) {
    auto* t = Create<TKeyToolbar>(Form);
    t->SetName(Name);
    t->SetAlign(alTop);
    t->SetParent(Form);
    return t;
  }
  TBarSubmenuItem* Menu(TBarCustomToolbar* Tb, const char* Name, const char* Caption) {
    auto* item = Make<TBarSubmenuItem>(Name, Tb->Items());
    item->SetCaption(Caption);
    return item;
  }
  TBarItem* Command(const char* Name, const char* Caption, TBarCustomItem* Parent) {
    auto* item = Make<TBarItem>(Name, Parent);
    item->SetCaption(Caption);
    item->OnClick = TNotifyEvent(log, &TKeyLog::Click);
    return item;
  }
  // Runs Act; a menu loop it starts is looked at and ended by Esc keys.
  TLoopSeen Loop(const std::function<void()>& Act) {
    TLoopSeen seen;
    // The step runs from the timer while Act is still waiting in the menu loop, and writes to the
    // local result through the reference.
    Script().steps.push_back([&] {
      TBarView* view = tb->View();
      seen.ran = view->State().Contains(vcInLoop);
      if (TBarItemViewer* s = view->Selected()) seen.selected = s->Item()->Name();
      if (TBarItemViewer* o = view->OpenedViewer()) seen.open = o->Item()->Name();
      if (TBarView* sub = view->OpenedSubView(); sub && sub->Selected())
        seen.firstInPopup = sub->Selected()->Item()->Name();
      // Two keys, because the first may only close an open submenu and the second then leaves the
      // bar.
      for (int i = 0; i < 2; ++i) PostMessageA(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    });
    Act();
    // If no loop ran, the step may still be queued. It refers to locals of this function, so it
    // must not outlive the call.
    Script().steps.clear();
    EXPECT_FALSE(Script().timedOut);
    DrainQueue();
    return seen;
  }
  // A posted key reaches the focused edit through the application.
  void PostToEdit(UINT Msg, WPARAM Key) {
    // Bit 29 of lParam says that Alt is held down, which belongs to a WM_SYSCHAR typed with Alt;
    // the 1 is the repeat count.
    PostMessageA(edit->Handle(), Msg, Key, Msg == WM_SYSCHAR ? (1 | (1 << 29)) : 1);
    Application->ProcessMessages();
  }
  // SC_KEYMENU carries the typed character, or 0 when Alt was pressed alone.
  LRESULT MenuKey(WPARAM Key) { return tb->Perform(WM_SYSCOMMAND, SC_KEYMENU, Key); }

  UINT_PTR timer = 0;
  TSysCommandLog sysCommands;
  TKeyLog* log = nullptr;
  TKeyToolbar* tb = nullptr;
  TBarSubmenuItem* file = nullptr;
  TEdit* edit = nullptr;
};

// A plain toolbar acts on a dialog character only when exactly one item is marked with it. Edit
// and Extras both have E, so that key does nothing here, while a menu bar highlights the first of
// them.
TEST_F(BarToolbarKeysTest, DialogCharactersOpenAcceleratorsOfAPlainToolbar) {
  ASSERT_FALSE(tb->MenuBar());
  struct Case {
    const char* name;
    char key;
    bool ran;
    const char* open;
    const char* first;
  } cases[] = {
      {"Alt+F opens File with its first item selected", 'f', true, "File", "New"},
      {"two items marked E: nothing", 'e', false, "", ""},
      {"no item marked Q: nothing", 'q', false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TLoopSeen seen = Loop([&] { PostToEdit(WM_SYSCHAR, c.key); });
    EXPECT_EQ(seen.ran, c.ran);
    EXPECT_EQ(seen.open, c.open);
    EXPECT_EQ(seen.firstInPopup, c.first);
    // Checked after the Esc keys, so no popup may stay behind for the next case.
    EXPECT_EQ(VisiblePopups(), 0);
  }
  // Alt alone is no menu key of a plain toolbar.
  const TLoopSeen seen = Loop([&] { EXPECT_EQ(MenuKey(0), 0); });
  EXPECT_FALSE(seen.ran);
  // The command went on to the default handling, where the system would act on it.
  EXPECT_EQ(tb->defaulted, 1);
}

// A result of 1 means the bar has dealt with the key, even if only with a beep. With 0 the key is
// passed on and counted in defaulted, so these two columns go together.
TEST_F(BarToolbarKeysTest, MenuKeysOfAMenuBar) {
  tb->SetMenuBar(true);
  struct Case {
    const char* name;
    WPARAM key;
    bool ran;
    const char* selected;
    const char* open;
    LRESULT result;
    size_t beeps;
    int defaulted;
  } cases[] = {
      {"Alt alone highlights the first item", 0, true, "File", "", 1, 0, 0},
      {"Alt+F opens File", 'f', true, "File", "File", 1, 0, 0},
      {"two items marked E: the first is highlighted", 'e', true, "Edit", "", 1, 0, 0},
      {"Alt+Q matches nothing: a beep", 'q', false, "", "", 1, 1, 0},
      {"Alt+- is left alone", '-', false, "", "", 0, 0, 1},
      {"a character of no single byte is left alone", 0x4E00, false, "", "", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    // Counted for each case on its own, like the beeps cleared above.
    tb->defaulted = 0;
    // Neither 0 nor 1, so a call that never happened can't pass for a result.
    LRESULT result = -1;
    const TLoopSeen seen = Loop([&] { result = MenuKey(c.key); });
    EXPECT_EQ(seen.ran, c.ran);
    EXPECT_EQ(seen.selected, c.selected);
    EXPECT_EQ(seen.open, c.open);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(ui.RequestsOf(TScriptedUIService::ukBeep).size(), c.beeps);
    EXPECT_EQ(tb->defaulted, c.defaulted);
  }
  // A dialog character is left to the menu keys of a menu bar.
  EXPECT_EQ(tb->Perform(CM_DIALOGCHAR, 'f', 0), 0);
  // The application's system command of the active form reaches it.
  LRESULT result = 0;
  const TLoopSeen seen =
      Loop([&] { result = Application->SendAppMessage(CM_APPSYSCOMMAND, SC_KEYMENU, 'f'); });
  EXPECT_EQ(seen.open, "File");
  EXPECT_EQ(result, 1);
}

// The command is sent to the application and must find the bar although the dock now stands
// between it and the form.
TEST_F(BarToolbarKeysTest, TheSystemCommandReachesAMenuBarInADock) {
  auto* dock = Create<TBarDock>(form);
  dock->SetParent(form);
  tb->SetMenuBar(true);
  tb->SetParent(dock);
  ASSERT_EQ(tb->CurrentDock(), dock);
  DrainQueue();
  LRESULT result = 0;
  const TLoopSeen seen =
      Loop([&] { result = Application->SendAppMessage(CM_APPSYSCOMMAND, SC_KEYMENU, 'f'); });
  EXPECT_TRUE(seen.ran);
  EXPECT_EQ(seen.open, "File");
  EXPECT_EQ(result, 1);
}

TEST_F(BarToolbarKeysTest, MenuBarModeAndItsDefaults) {
  // A second toolbar without items, so the changes of mode don't touch the one the fixture has set
  // up.
  auto* other = MakeToolbar(form, "TB2");
  struct Step {
    bool menuBar;
    bool fullSize;
    TBarShrinkMode shrink;
    bool closeButton;
    bool shortCuts;
  } steps[] = {{true, true, kbsmWrap, false, true}, {false, false, kbsmChevron, true, false}};
  // The order matters: the second step switches off what the first has switched on, and so checks
  // that the former defaults come back.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.menuBar ? "on" : "off again");
    other->SetMenuBar(s.menuBar);
    EXPECT_EQ(other->FullSize(), s.fullSize);
    EXPECT_EQ(other->ShrinkMode(), s.shrink);
    EXPECT_EQ(other->CloseButton(), s.closeButton);
    EXPECT_EQ(other->ProcessShortCuts(), s.shortCuts);
    EXPECT_EQ(other->ShortCutsRegistered(), s.menuBar);
    EXPECT_EQ(other->ControlStyle().Contains(csMenuEvents), s.menuBar);
    EXPECT_EQ(other->View()->Style().Contains(vtActsAsMenuBar), s.menuBar);
    EXPECT_EQ(other->View()->Style().Contains(vtHiddenCues), s.menuBar);
    // The message hook of the thread exists only while some menu bar needs it. This holds here
    // because no other toolbar in the test is a menu bar.
    EXPECT_EQ(ThreadHookHandle(htGetMessage) != nullptr, s.menuBar);
  }
}

// The form must be enabled for a shortcut to count; while it is disabled, not even OnShortCut is
// asked. Where the handler is asked and takes the key, the item's click must not follow.
TEST_F(BarToolbarKeysTest, ItemShortCutsRunWhereverTheFocusIsInTheForm) {
  tb->SetProcessShortCuts(true);
  struct Case {
    const char* name;
    bool formEnabled;
    bool handlerTakes;
    std::vector<std::string> clicks;
    size_t handlerCalls;
  } cases[] = {
      {"F2 in the edit runs Open", true, false, {"Open"}, 1},
      {"not while a modal dialog disables the form", false, false, {}, 0},
      {"OnShortCut that handles it runs instead", true, true, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log->clicks.clear();
    log->shortCuts.clear();
    log->handles = c.handlerTakes;
    tb->OnShortCut = TShortCutEvent(log, &TKeyLog::ShortCut);
    // A modal dialog disables the other forms in the same way, so none has to be shown.
    EnableWindow(form->Handle(), c.formEnabled);
    PostToEdit(WM_KEYDOWN, VK_F2);
    // Enabled again before the checks, so a failing case leaves the next one a form that works.
    EnableWindow(form->Handle(), TRUE);
    Application->ProcessMessages();
    EXPECT_EQ(log->clicks, c.clicks);
    EXPECT_EQ(log->shortCuts.size(), c.handlerCalls);
  }
}

TEST_F(BarToolbarKeysTest, TheMainFormsShortCutsWorkFromAnotherForm) {
  TForm* main = nullptr;
  // The first form created this way becomes the application's main form, which the check below
  // confirms.
  Application->CreateForm(main);
  Owned<TForm> mainOwned(main);
  ASSERT_EQ(Application->MainForm(), main);
  auto* mainBar = MakeToolbar(main, "MainBar");
  auto* save = Command("Save", "&Save", mainBar->Items());
  save->SetShortCut(VK_F3);
  mainBar->SetProcessShortCuts(true);
  main->Show();
  // Back in front of the main form, so the key is typed while another form is active and the main
  // form's toolbar has to be found through the application.
  ShowOnTop(form);
  SetActiveWindow(form->Handle());
  edit->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(Screen->ActiveForm(), form);
  PostToEdit(WM_KEYDOWN, VK_F3);
  Application->ProcessMessages();
  EXPECT_EQ(log->clicks, std::vector<std::string>{"Save"});
}

TEST_F(BarToolbarKeysTest, RegistrationKeepsOneApplicationHook) {
  auto* other = MakeToolbar(form, "TB2");
  // A reference to the live list, so the later checks see each change to it.
  std::vector<void*>& registered = BarShortCutToolbars();
  tb->SetProcessShortCuts(true);
  other->SetProcessShortCuts(true);
  EXPECT_EQ(registered.size(), 2u);
  PostToEdit(WM_KEYDOWN, VK_F2);
  Application->ProcessMessages();
  // One click, though two toolbars are registered: the key is handled once and not once for each
  // of them.
  EXPECT_EQ(log->clicks, std::vector<std::string>{"Open"});

  tb->SetProcessShortCuts(false);
  other->SetProcessShortCuts(false);
  // Not registered any more: nothing happens.
  other->UpdateShortCutRegistration();
  tb->SetProcessShortCuts(false);
  EXPECT_TRUE(registered.empty());
  log->clicks.clear();
  PostToEdit(WM_KEYDOWN, VK_F2);
  Application->ProcessMessages();
  EXPECT_TRUE(log->clicks.empty());
  // A freed toolbar leaves the list.
  other->SetProcessShortCuts(true);
  // Freed while still registered; a pointer left in the list would be used at the next key press.
  other->Free();
  EXPECT_TRUE(registered.empty());
}

}  // namespace

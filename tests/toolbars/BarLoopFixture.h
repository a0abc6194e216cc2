// Menu loop tests: a menu bar of submenus and commands in a window of its
// own, driven while the modal loop runs by the popup tests' loop script.
#pragma once

#include "BarPopupFixture.h"
#include "Forms.h"

class TLoopClickLog : public TObject {
  KL_CLASS(TLoopClickLog, TObject)
 public:
  void Click(TObject* Sender) {
    clicks.push_back(static_cast<TComponent*>(Sender)->Name());
    popupsAtClick.push_back(VisiblePopups());
  }
  bool Help(WORD Command, intptr_t Data, bool& CallHelp) {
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
    Script() = TLoopScript{};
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
    DrainQueue();
    PlaceClientAt(form, 100, 100);
    ShowOnTop(form);
    SetActiveWindow(form->Handle());
    if (!host) {
      host = Create<TViewHost>(form);
      host->SetParent(form);
      host->SetBounds(0, 0, 300, 22);
    }
    auto* view = Create<TTestView>(owner, nullptr, root, host, true, false, false);
    view->font = font;
    host->view = view;
    view->SetValidated(false);
    view->EnsureLayout();
    return view;
  }
  void FreeBar(TTestView* View) {
    host->view = nullptr;
    View->Free();
  }
  // Gives the "MenuCommand" sound event a sound.
  void AssignCommandSound() {
    HKEY key;
    const std::string path = "AppEvents\\Schemes\\Apps\\.Default\\MenuCommand\\.Current";
    RegCreateKeyExA(user, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const char wave[] = "click.wav";
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(wave), sizeof(wave));
    RegCloseKey(key);
  }

  void Key(WORD Vk) { PostMessageA(form->Handle(), WM_KEYDOWN, Vk, 1); }
  void Char(char C, UINT Msg = WM_CHAR) {
    PostMessageA(form->Handle(), Msg, static_cast<BYTE>(C), 1);
  }
  // A mouse message at the screen point P, the message position there too.
  void Mouse(UINT Msg, const TPoint& P) {
    PopupFake().messagePos = POINT{P.X, P.Y};
    const TPoint c = form->ScreenToClient(P);
    PostMessageA(form->Handle(), Msg, Msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                 MAKELPARAM(static_cast<WORD>(c.X), static_cast<WORD>(c.Y)));
  }
  static TPoint CentreOf(TBarView* View, TBarCustomItem* Item) {
    const TRect r = ScreenRectOf(View, Item);
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  static void Then(std::function<void()> Step) { Script().steps.push_back(std::move(Step)); }
  static bool Queued(UINT Msg) {
    MSG msg;
    return PeekMessageA(&msg, nullptr, Msg, Msg, PM_NOREMOVE);
  }
  // The loop's run: the done action it ended with.
  TDoneAction Run(TTestView* View, TLoopStart Options = {}) {
    View->RunMenuLoop(Options);
    EXPECT_FALSE(Script().timedOut) << "the loop had to be stopped";
    return View->DoneAction();
  }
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

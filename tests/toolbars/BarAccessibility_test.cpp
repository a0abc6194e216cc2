/*
 * Drives the accessibility objects of bar views and their items as a screen reader would, and
 * checks what they answer. Objects come by two paths: a view's through WM_GETOBJECT sent to its
 * window, an item's straight from its viewer; small readers then turn the COM results into values
 * that compare with EXPECT_EQ. The table-driven tests build a bar for each row, ask, let go of the
 * object, and free the bar before the next row. Later tests run the menu loop or pump the message
 * queue, because some actions only finish after the call has returned. The unit, the loaded
 * accessibility library and the failure switch are state shared between tests, so set-up and
 * tear-down start and reset them in a fixed order.
 */
#include "BarAccessibility.h"

#include <oleacc.h>

#include <map>
#include <string>
#include <utility>

#include "BarClickQueue.h"
#include "BarItemKinds.h"
#include "BarLoopFixture.h"
#include "BarToolbar.h"
#include "Menus.h"

namespace {

using TAcc = IntfPtr<IAccessible>;
// An answer with a text: the result and the text ("" for none).
using TText = std::pair<HRESULT, std::wstring>;

// A VT_I4 variant owns nothing, so the values made here can be copied into tables and passed by
// value without ever being cleared.
VARIANT Id(LONG N) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = N;
  return v;
}
const VARIANT kSelf = Id(CHILDID_SELF);

// Consumes the caller's reference. The query adds one for the result, which Adopt takes over, and
// Release drops the one that came in. If the query fails, acc stays null and the result is empty.
TAcc FromDispatch(IDispatch* Dispatch) {
  if (!Dispatch) return {};
  IAccessible* acc = nullptr;
  Dispatch->QueryInterface(IIDOf<IAccessible>(), reinterpret_cast<void**>(&acc));
  Dispatch->Release();
  return TAcc::Adopt(acc);
}

// Takes the variant's reference over and leaves the variant empty, so it must not be cleared for
// that reference again.
TAcc FromVariant(VARIANT& V) {
  if (V.vt == VT_DISPATCH) {
    // Only the tag changes, so pdispVal can still be read on the next line. Without this the
    // variant would go on claiming a reference that FromDispatch releases.
    V.vt = VT_EMPTY;
    return FromDispatch(V.pdispVal);
  }
  // An answer that is no object, such as VT_I4 0 from a hit test, is cleared and reported as an
  // empty pointer.
  VariantClear(&V);
  return {};
}

// The object a client gets for a window's client area.
TAcc ClientObject(HWND Wnd) {
  const LRESULT r = SendMessageA(Wnd, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  // Zero means that the window gave no answer and a negative value is an error code; only a
  // positive one stands for an object that can be fetched.
  if (r <= 0) return {};
  IAccessible* acc = nullptr;
  // The system allows a given result to be turned into an object just once, which is why each call
  // of this function sends the message anew.
  ObjectFromLresult(r, IIDOf<IAccessible>(), 0, reinterpret_cast<void**>(&acc));
  return TAcc::Adopt(acc);
}

// The result code is dropped: a refused identifier leaves d null and so gives an empty pointer.
// Tests that care about the code call get_accChild themselves.
TAcc Child(IAccessible* Acc, LONG N) {
  IDispatch* d = nullptr;
  Acc->get_accChild(Id(N), &d);
  return FromDispatch(d);
}

// Get receives the address of a BSTR and returns the HRESULT; the string is copied and freed here.
// A null string and an empty one both read as "", so the result code is what tells "no text" from
// "a text".
template <class F>
TText ReadText(F Get) {
  BSTR b = nullptr;
  const HRESULT hr = Get(&b);
  TText t{hr, b ? std::wstring(b, SysStringLen(b)) : L""};
  SysFreeString(b);
  return t;
}
TText Name(IAccessible* Acc) {
  return ReadText([&](BSTR* b) { return Acc->get_accName(kSelf, b); });
}
TText Shortcut(IAccessible* Acc) {
  return ReadText([&](BSTR* b) { return Acc->get_accKeyboardShortcut(kSelf, b); });
}
TText DefaultAction(IAccessible* Acc) {
  return ReadText([&](BSTR* b) { return Acc->get_accDefaultAction(kSelf, b); });
}
// Works for getters that share the signature of get_accRole and get_accState. The checks are
// EXPECT and not ASSERT because ASSERT can't be used in a function that returns a value.
LONG I4Of(HRESULT (__stdcall IAccessible::*Get)(VARIANT, VARIANT*), IAccessible* Acc) {
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ((Acc->*Get)(kSelf, &v), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  return v.lVal;
}
LONG Role(IAccessible* Acc) { return I4Of(&IAccessible::get_accRole, Acc); }
LONG State(IAccessible* Acc) { return I4Of(&IAccessible::get_accState, Acc); }
long ChildCount(IAccessible* Acc) {
  // Stays at -1 if the call writes no count, so a failure can't pass for an object with no
  // children.
  long n = -1;
  Acc->get_accChildCount(&n);
  return n;
}
TAcc Navigate(IAccessible* Acc, long Direction) {
  VARIANT v;
  // The variant isn't initialised here, so accNavigate has to set its type even when it reaches
  // nothing: FromVariant reads that type next.
  Acc->accNavigate(Direction, kSelf, &v);
  return FromVariant(v);
}

// The names of an object's children 1..N.
std::vector<std::wstring> ChildNames(IAccessible* Acc) {
  std::vector<std::wstring> names;
  // Identifiers start at 1, as 0 is the object itself. The temporary child lives until the end of
  // the full expression, long enough for Name to read through the raw pointer.
  for (long i = 1; i <= ChildCount(Acc); ++i) names.push_back(Name(Child(Acc, i).get()).second);
  return names;
}

// A viewer whose caption can be made to fail.
class TFailingViewer : public TFixedViewer {
  KL_CLASS(TFailingViewer, TFixedViewer)
 public:
  using TFixedViewer::TFixedViewer;
  // Name and shortcut queries both read the caption, so one override makes both operations throw.
  AnsiString GetCaptionText() override {
    if (fail) throw Exception("no caption today");
    return inherited::GetCaptionText();
  }
  // Static, so a test can switch it without getting at the viewer, which is created from the class
  // the item returns. It outlives a test, and TearDown has to clear it.
  static inline bool fail = false;
};

class TFailingItem : public TFixedItem {
  KL_CLASS(TFailingItem, TFixedItem)
 public:
  using TFixedItem::TFixedItem;
  // Makes a view create the throwing viewer for this item while its neighbours keep their usual
  // ones.
  TBarItemViewerClass GetItemViewerClass(TBarView*) override {
    return &TFailingViewer::StaticClass();
  }
};

// The menu bar of the loop tests, with the accessibility unit started after
// the family's, as in the program. Its objects are asked as a client asks:
// the bar's and the popups' through WM_GETOBJECT.
class BarAccessibilityTest : public BarMenuLoopTest {
 protected:
  void SetUp() override {
    BarMenuLoopTest::SetUp();
    BarAccessibilityUnit.Initialize();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the unit stops first, while the fixture's windows and views still
    // exist, and only then is the base torn down.
    BarAccessibilityUnit.Finalize();
    // A test may have put another library name in place; the call without a name puts the default
    // back for the next test.
    ResetAccessibilityLibrary();
    TFailingViewer::fail = false;
    BarMenuLoopTest::TearDown();
  }
  TTestView* MenuBar() {
    TTestView* view = Bar();
    // The style goes on a bar that already exists, so the same items and window serve as toolbar
    // or menu bar from one row to the next.
    view->SetStyle(TViewTraits{vtActsAsMenuBar});
    return view;
  }
  TBarCustomItem* Named(const char* Name) {
    // The cast is unchecked: Name must be that of a bar item. An unknown name gives null, which
    // ItemObject would pass on to ViewerOf.
    return static_cast<TBarCustomItem*>(owner->FindComponent(Name));
  }
  // A control item of a window of its own on the bar's window, last on the
  // bar.
  TViewHost* ControlItem(int X) {
    // The window stays in host after the temporary bar is freed, and the control's window needs it
    // as its parent. Tests call this before they build the bar they examine, so that the bar gets
    // a viewer for the new item.
    if (!host) FreeBar(Bar());  // makes the bar's window
    auto* window = Create<TViewHost>(form);
    window->SetParent(host);
    window->SetBounds(X, 0, 20, 20);
    Make<TBarControlItem>("Control", root)->SetControl(window);
    return window;
  }
  // The object of Item's viewer in View.
  static TAcc ItemObject(TBarView* View, TBarCustomItem* Item) {
    TBarItemViewer* viewer = ViewerOf(View, Item);
    // An item without a viewer in View gives an empty pointer instead of asking For with null.
    return viewer ? TAcc(TBarItemViewerAccObject::For(viewer)) : TAcc();
  }
  // The object of the popup opened for Item of View.
  TAcc PopupObject(TBarView* View, TBarCustomItem* Item) {
    // Opens the popup as a side effect and leaves it open, so callers can reach its view through
    // OpenedSubView afterwards.
    TBarPopupWindow* popup = Open(View, Item);
    return ClientObject(popup->Handle());
  }
  // A toolbar along the top of the form, with Save and File's submenu.
  TBarToolbar* Toolbar(bool AsMenuBar) {
    auto* tb = Create<TBarToolbar>(form);
    tb->SetAlign(alTop);
    tb->SetParent(form);
    tb->SetText("Menu");
    tb->SetMenuBar(AsMenuBar);
    return tb;
  }
};

// The role depends on the view as well as on the item: File answers 57 on a toolbar but 12 on a
// menu bar. The separator keeps 21 in both.
TEST_F(BarAccessibilityTest, RolesOfViewsAndItems) {
  Command("Print", "&Print", root);
  // Must come after the other items, because the check at the end of the loop takes the view's
  // last viewer to be the control's.
  ControlItem(0);
  struct Case {
    const char* what;
    bool menuBar, popup;
    LONG viewRole;
    std::map<std::string, LONG> itemRoles;
  } cases[] = {
      {"toolbar", false, false, 22, {{"File", 57}, {"Sep", 21}, {"Save", 43}, {"Print", 43}}},
      {"menu bar", true, false, 2, {{"File", 12}, {"Sep", 21}, {"Save", 12}}},
      {"popup", false, true, 11, {{"New", 12}, {"Open", 12}}},
  };
  for (const Case& c : cases) {
    TTestView* bar = c.menuBar ? MenuBar() : Bar();
    TAcc object = ClientObject(host->Handle());
    TBarView* view = bar;
    if (c.popup) {
      // Replaces the bar's object by the popup's, and view follows, so that the item roles below
      // are read from the popup's viewers.
      object = PopupObject(bar, file);
      view = bar->OpenedSubView();
    }
    ASSERT_TRUE(object) << c.what;
    EXPECT_EQ(Role(object.get()), c.viewRole) << c.what;
    for (const auto& [name, role] : c.itemRoles)
      EXPECT_EQ(Role(ItemObject(view, Named(name.c_str())).get()), role) << c.what << ": " << name;
    if (!c.popup) {
      // A control item is a client area of its own.
      TBarItemViewer* control = view->Viewers(view->ViewerCount() - 1);
      EXPECT_EQ(Role(TAcc(TBarItemViewerAccObject::For(control)).get()), 10) << c.what;
    }
    // The reference goes before the bar does. What an object answers once its view is gone is the
    // subject of a test further down.
    object.reset();
    FreeBar(bar);
  }
}

// The same caption reads differently by view. On a bar the part after the tab is left out, so
// "&Tools\tF9" is named "Tools"; in a popup "&Print\tCtrl+P" keeps it. The keyboard shortcut is
// the accelerator letter in lower case, bare in a popup and with the Alt key's name in front on a
// bar.
TEST_F(BarAccessibilityTest, NamesAndKeyboardShortcuts) {
  const std::wstring alt = AltKeyDisplayName();
  // The expected texts are built from this name. If it were empty they would shrink to "+f" and
  // the like and no longer show that the key is named.
  ASSERT_FALSE(alt.empty());
  TBarItem* print = Command("Print", "&Print\tCtrl+P", file);
  TBarItem* close = Command("Close", "Cl&ose", file);
  // This shortcut is set as a key and isn't in the caption, yet the popup row is expected to show
  // it in the same form, "Close\tCtrl+W".
  close->SetShortCut(ShortCut('W', TShiftState{ssCtrl}));
  TBarItem* plain = Command("Plain", "Plain", root);
  TBarItem* onBar = Command("OnBar", "&Tools\tF9", root);
  struct Case {
    const char* what;
    bool menuBar, popup;
    TBarCustomItem* item;
    TText name, shortcut;
  } cases[] = {
      {"a menu-bar title", true, false, file, {S_OK, L"File"}, {S_OK, alt + L"+f"}},
      {"a toolbar button", false, false, save, {S_OK, L"Save"}, {S_OK, alt + L"+s"}},
      {"a toolbar button with shortcut text",
       false,
       false,
       onBar,
       {S_OK, L"Tools"},
       {S_OK, alt + L"+t"}},
      {"a button without accelerator", false, false, plain, {S_OK, L"Plain"}, {S_FALSE, L""}},
      {"a popup row", false, true, newItem, {S_OK, L"New"}, {S_OK, L"n"}},
      {"a popup row with shortcut text",
       false,
       true,
       print,
       {S_OK, L"Print\tCtrl+P"},
       {S_OK, L"p"}},
      {"a popup row with a shortcut key",
       false,
       true,
       close,
       {S_OK, L"Close\tCtrl+W"},
       {S_OK, L"o"}},
  };
  for (const Case& c : cases) {
    TTestView* bar = c.menuBar ? MenuBar() : Bar();
    TBarView* view = bar;
    if (c.popup) {
      Open(bar, file);
      view = bar->OpenedSubView();
    }
    // Taken from the view picked above: the same item has a separate viewer, and so a separate
    // object, in each view that shows it.
    TAcc object = ItemObject(view, c.item);
    EXPECT_EQ(Name(object.get()), c.name) << c.what;
    EXPECT_EQ(Shortcut(object.get()), c.shortcut) << c.what;
    object.reset();
    FreeBar(bar);
  }
}

TEST_F(BarAccessibilityTest, AToolbarAndAMenuBarAnswerForTheirView) {
  ShowOnTop(form);
  const std::wstring alt = AltKeyDisplayName();
  struct Case {
    bool menuBar;
    LONG role;
    TText shortcut;
    LONG fileRole, saveRole;
  } cases[] = {
      {false, 22, {S_FALSE, L""}, 57, 43},
      {true, 2, {S_OK, alt}, 12, 12},
  };
  for (const Case& c : cases) {
    TBarToolbar* tb = Toolbar(c.menuBar);
    // Gives "0" or "1", so the two passes make differently named components: TbFile0 and TbSave0,
    // then TbFile1 and TbSave1.
    const std::string k = std::to_string(c.menuBar);
    Menu(("TbFile" + k).c_str(), "&File", tb->Items());
    Command(("TbSave" + k).c_str(), "&Save", tb->Items());
    TAcc object = ClientObject(tb->Handle());
    ASSERT_TRUE(object) << c.menuBar;
    EXPECT_EQ(Role(object.get()), c.role) << c.menuBar;
    EXPECT_EQ(Name(object.get()), TText(S_OK, L"Menu")) << c.menuBar;
    // A toolbar has no key of its own and answers S_FALSE, while a menu bar answers with the bare
    // Alt key. Its items carry Alt and their letter in both cases.
    EXPECT_EQ(Shortcut(object.get()), c.shortcut) << c.menuBar;
    EXPECT_EQ(ChildNames(object.get()), (std::vector<std::wstring>{L"File", L"Save"}));
    TAcc fileObject = Child(object.get(), 1);
    EXPECT_EQ(Role(fileObject.get()), c.fileRole) << c.menuBar;
    EXPECT_EQ(Shortcut(fileObject.get()), TText(S_OK, alt + L"+f")) << c.menuBar;
    EXPECT_EQ(Role(Child(object.get(), 2).get()), c.saveRole) << c.menuBar;
    fileObject.reset();
    object.reset();
    tb->Free();
    // With the references dropped and the toolbar freed, no view object may be left; a count above
    // zero means that a reference leaked in this pass.
    EXPECT_EQ(TBarViewAccObject::Count(), 0);
  }
}

TEST_F(BarAccessibilityTest, TheToolbarsItemsBehindItsChevron) {
  ShowOnTop(form);
  SetActiveWindow(form->Handle());
  TBarToolbar* tb = Toolbar(false);
  for (const char* name : {"A", "B", "C", "D"}) {
    auto* item = Make<TFixedItem>(name);
    item->width = 100;
    item->SetCaption(name);
    // Added as a stored form loads them: in order of priority.
    item->IncludeState(csLoading);
    tb->Items()->Add(item);
    item->ExcludeState(csLoading);
  }
  // Forces the layout now, since whether an item is shown or pushed behind the chevron is decided
  // there and the states below depend on it.
  tb->View()->EnsureLayout();
  TAcc object = ClientObject(tb->Handle());
  ASSERT_TRUE(object);
  // The chevron's button is the last child.
  EXPECT_EQ(ChildCount(object.get()), 5);
  // Keyed by name and not by position, so the check holds in whatever order the children come. An
  // unexpected name makes at() throw.
  const std::map<std::wstring, LONG> states = {{L"A", kStateFocusable},
                                               {L"B", kStateFocusable},
                                               {L"C", kStateInvisible},
                                               {L"D", kStateInvisible}};
  for (LONG i = 1; i <= 4; ++i) {
    TAcc child = Child(object.get(), i);
    const std::wstring name = Name(child.get()).second;
    EXPECT_EQ(State(child.get()), states.at(name)) << i;
  }
  TAcc chevron = Child(object.get(), 5);
  EXPECT_EQ(State(chevron.get()), kStateHasPopup | kStateFocusable);
  EXPECT_EQ(DefaultAction(chevron.get()), TText(S_OK, L"Open"));
}

TEST_F(BarAccessibilityTest, NamesAndShortcutsOfViews) {
  // Made before the first Bar() so that the bar uses this window, whose text is the name a toolbar
  // or menu bar is expected to give.
  host = Create<TViewHost>(form);
  host->SetParent(form);
  host->SetBounds(0, 0, 300, 22);
  host->SetText("Standard");
  const std::wstring alt = AltKeyDisplayName();
  struct Case {
    const char* what;
    bool menuBar, popup;
    TText name, shortcut;
  } cases[] = {
      {"a toolbar: its window's text", false, false, {S_OK, L"Standard"}, {S_FALSE, L""}},
      {"a menu bar", true, false, {S_OK, L"Standard"}, {S_OK, alt}},
      {"a popup: its opener's caption", false, true, {S_OK, L"File"}, {S_FALSE, L""}},
  };
  for (const Case& c : cases) {
    TTestView* bar = c.menuBar ? MenuBar() : Bar();
    // The popup takes its name from File, the item that opened it, and not from the window text
    // "Standard".
    TAcc object = c.popup ? PopupObject(bar, file) : ClientObject(host->Handle());
    EXPECT_EQ(Name(object.get()), c.name) << c.what;
    EXPECT_EQ(Shortcut(object.get()), c.shortcut) << c.what;
    object.reset();
    FreeBar(bar);
  }
}

// Each row puts one viewer into a condition and compares the whole state value, so a flag too many
// fails just as a missing one does.
TEST_F(BarAccessibilityTest, TheItemStateSet) {
  const LONG focusable = kStateFocusable;
  // A second top-level window, there to take activation away from the form. Outside the loop an
  // item of an inactive form loses even the focusable flag and answers 0.
  TTestWindow other(600, 400, 50, 50);
  auto Activate = [](HWND Wnd) {
    ShowWindow(Wnd, SW_SHOW);
    SetActiveWindow(Wnd);
  };
  using TSetup = std::function<void(TTestView*, TBarItemViewer*)>;
  const struct {
    const char* what;
    const char* item;
    TSetup setup;
    LONG state;
  } cases[] = {
      {"an idle command", "Save", [](TTestView*, TBarItemViewer*) {}, focusable},
      {"selected outside the loop", "Save",
       [](TTestView* v, TBarItemViewer* s) { v->Select(s, false); }, kStateHotTracked | focusable},
      {"selected in the loop", "Save",
       [](TTestView* v, TBarItemViewer* s) {
         // The focused flag needs both the loop and the selection. The row before this one selects
         // the item without the loop and expects hot tracking only.
         v->SetState(TViewConditions{vcInLoop});
         v->SetSelected(s);
       },
       kStateHotTracked | kStateFocused | focusable},
      {"pressed", "Save",
       [](TTestView* v, TBarItemViewer* s) {
         // Pressed takes three things together: the item selected, the selection made by hovering,
         // and the capture flag.
         v->SetSelected(s);
         v->SetHoverSelected(true);
         v->SetCaptureFlag(true);
       },
       kStateHotTracked | kStatePressed | focusable},
      {"opening a submenu", "File", [](TTestView*, TBarItemViewer*) {}, kStateHasPopup | focusable},
      {"disabled", "Save", [](TTestView*, TBarItemViewer* s) { s->Item()->SetEnabled(false); },
       kStateUnavailable | focusable},
      {"a separator: not selectable", "Sep", [](TTestView*, TBarItemViewer*) {},
       kStateUnavailable | focusable},
      {"checked", "Save", [](TTestView*, TBarItemViewer* s) { s->Item()->SetChecked(true); },
       kStateChecked | focusable},
      {"its form inactive", "Save", [&](TTestView*, TBarItemViewer*) { Activate(other.wnd); }, 0},
      {"its window hidden", "Save", [](TTestView* v, TBarItemViewer*) { v->Window()->Hide(); }, 0},
      {"in the loop, its form inactive", "Save",
       [&](TTestView* v, TBarItemViewer*) {
         // Inside the loop the item stays focusable although another window is active, where the
         // same step outside the loop gives 0.
         Activate(other.wnd);
         v->SetState(TViewConditions{vcInLoop});
       },
       focusable},
      {"clipped by scrolling", "Save",
       [](TTestView*, TBarItemViewer* s) {
         // Not shown but clipped still counts as focusable, as scrolling can bring the item back.
         // Not shown and past the edge, in the next row, is invisible and nothing else.
         s->SetShown(false);
         s->SetClipped(true);
       },
       focusable},
      {"hidden behind the chevron", "Save",
       [](TTestView*, TBarItemViewer* s) {
         s->SetShown(false);
         s->SetPastEdge(true);
       },
       kStateInvisible},
  };
  for (const auto& c : cases) {
    TTestView* bar = Bar();
    // An earlier row hides this window, and the window is shared by the rows.
    host->Show();
    TBarItemViewer* viewer = ViewerOf(bar, Named(c.item));
    c.setup(bar, viewer);
    EXPECT_EQ(State(TAcc(TBarItemViewerAccObject::For(viewer)).get()), c.state) << c.what;
    // The loop state, selection and capture are faked by the rows, so they are taken back before
    // the bar is freed. Enabled and checked belong to the item, which outlives the bar and would
    // carry them into the next row.
    bar->SetState(TViewConditions());
    bar->SetSelected(nullptr);
    bar->SetHoverSelected(false);
    bar->SetCaptureFlag(false);
    save->SetEnabled(true);
    save->SetChecked(false);
    FreeBar(bar);
  }
}

TEST_F(BarAccessibilityTest, ItemsBehindTheChevronAreInvisibleChildrenOfTheToolbar) {
  PlaceClientAt(form, 100, 100);
  ShowOnTop(form);
  SetActiveWindow(form->Handle());
  auto* bar = Make<TBarSubmenuItem>("Bar");
  for (const char* name : {"A", "B", "C", "D", "E"}) Fixed(name, bar)->SetCaption(name);
  auto* chevron = Fixed("Chevron", Make<TBarSubmenuItem>("Holder"), 14, 22);
  TLayoutView* view = MakeLayoutView(true, bar);
  // The chevron belongs to another parent, so it isn't among the items of "Bar". It is expected as
  // the sixth child, after the five items, with an empty name.
  view->chevron = chevron;
  view->Rebuild();
  TPoint base, total;
  int lines = 0;
  view->ComputeLayout(true, axHorizontal, 0, 100, 14, base, total, lines);
  // A precondition of the checks below: with other widths C might fit into the 100 units, and
  // nothing would then be behind the chevron where the test expects it.
  ASSERT_TRUE(ViewerOf(view, Named("C"))->PastEdge());

  TAcc object(TBarViewAccObject::For(view));
  EXPECT_EQ(ChildCount(object.get()), 6);
  EXPECT_EQ(ChildNames(object.get()),
            (std::vector<std::wstring>{L"A", L"B", L"C", L"D", L"E", L""}));
  for (LONG i = 1; i <= 5; ++i) {
    // A and B fit; C, D and E, children 3 to 5, don't. They still count as children and differ
    // only in their state.
    const bool hidden = i >= 3;
    EXPECT_EQ(State(Child(object.get(), i).get()), hidden ? kStateInvisible : kStateFocusable) << i;
  }
}

TEST_F(BarAccessibilityTest, ChildrenOfAViewAndTheChildIdentifierRule) {
  ControlItem(200);
  TTestView* bar = Bar();
  // Edit is neither shown nor hidden by overflow or scrolling: no child.
  ViewerOf(bar, edit)->SetShown(false);
  TAcc object = ClientObject(host->Handle());
  ASSERT_TRUE(object);

  // File, the separator, Save and the control item. Edit is left out altogether, so Save moves up
  // to identifier 3.
  EXPECT_EQ(ChildCount(object.get()), 4);
  EXPECT_EQ(Child(object.get(), 0), object);
  const std::vector<std::wstring> names = {L"File", L"", L"Save"};
  for (LONG i = 1; i <= 3; ++i) EXPECT_EQ(Name(Child(object.get(), i).get()).second, names[i - 1]);
  // The control item's window answers with the system's standard object.
  const int items = TBarItemViewerAccObject::Count();
  TAcc control = Child(object.get(), 4);
  EXPECT_TRUE(control);
  EXPECT_EQ(TBarItemViewerAccObject::Count(), items);

  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  // A null BSTR is a valid empty string, so the variant owns nothing and needs no clearing.
  text.bstrVal = nullptr;
  VARIANT empty;
  VariantInit(&empty);
  struct Case {
    const char* what;
    VARIANT id;
  } wrong[] = {
      {"beyond the count", Id(5)}, {"negative", Id(-1)}, {"a text", text}, {"empty", empty}};
  for (const Case& c : wrong) {
    // A marker that must never be dereferenced. It shows that a refused call really sets the out
    // pointer to null and doesn't just leave it alone.
    IDispatch* d = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(object->get_accChild(c.id, &d), E_INVALIDARG) << c.what;
    EXPECT_EQ(d, nullptr) << c.what;
  }
  // Everything else takes the object itself alone.
  TAcc save = ItemObject(bar, this->save);
  for (IAccessible* o : {object.get(), save.get()}) {
    // An empty variant is refused like a wrong identifier; it isn't taken to mean the object
    // itself.
    for (const VARIANT& id : {Id(1), text, empty}) {
      BSTR b = nullptr;
      VARIANT v;
      EXPECT_EQ(o->get_accName(id, &b), E_INVALIDARG);
      EXPECT_EQ(o->get_accRole(id, &v), E_INVALIDARG);
      EXPECT_EQ(o->accDoDefaultAction(id), E_INVALIDARG);
      EXPECT_EQ(o->accNavigate(NAVDIR_NEXT, id, &v), E_INVALIDARG);
    }
  }
}

TEST_F(BarAccessibilityTest, Navigation) {
  TTestView* bar = Bar();
  ViewerOf(bar, separator)->SetShown(false);  // not accessible: passed over
  TAcc object = ClientObject(host->Handle());
  TAcc fileObject = ItemObject(bar, file);
  struct Case {
    const char* what;
    IAccessible* from;
    long direction;
    TText reached;  // S_FALSE: nothing
  } cases[] = {
      {"the view's first child", object.get(), NAVDIR_FIRSTCHILD, {S_OK, L"File"}},
      {"the view's last child", object.get(), NAVDIR_LASTCHILD, {S_OK, L"Save"}},
      {"the view: no siblings", object.get(), NAVDIR_NEXT, {S_FALSE, L""}},
      {"next", fileObject.get(), NAVDIR_NEXT, {S_OK, L"Edit"}},
      {"right", fileObject.get(), NAVDIR_RIGHT, {S_OK, L"Edit"}},
      {"down", fileObject.get(), NAVDIR_DOWN, {S_OK, L"Edit"}},
      {"previous of the first", fileObject.get(), NAVDIR_PREVIOUS, {S_FALSE, L""}},
      {"no submenu open: no first child", fileObject.get(), NAVDIR_FIRSTCHILD, {S_FALSE, L""}},
  };
  for (const Case& c : cases) {
    VARIANT v;
    const HRESULT hr = c.from->accNavigate(c.direction, kSelf, &v);
    // Read whatever the result code is, so a returned object is released on each path. The code
    // and the name are then compared as one pair.
    TAcc reached = FromVariant(v);
    EXPECT_EQ(TText(hr, reached ? Name(reached.get()).second : L""), c.reached) << c.what;
  }
  TAcc saveObject = ItemObject(bar, save);
  // Up and left mean the same as previous, just as down and right mean next in the table above.
  for (long d : {NAVDIR_PREVIOUS, NAVDIR_UP, NAVDIR_LEFT})
    EXPECT_EQ(Name(Navigate(saveObject.get(), d).get()).second, L"Edit") << d;
  EXPECT_FALSE(Navigate(saveObject.get(), NAVDIR_NEXT));
}

TEST_F(BarAccessibilityTest, AnOpenSubmenuIsTheChildOfItsItem) {
  TTestView* bar = Bar();
  TAcc popup = PopupObject(bar, file);
  TAcc fileObject = ItemObject(bar, file);
  TAcc saveObject = ItemObject(bar, save);

  EXPECT_EQ(ChildCount(fileObject.get()), 1);
  // Equality here asks for one object per view: the item must hand out the very object that the
  // popup's window answers with.
  EXPECT_EQ(Child(fileObject.get(), 1), popup);
  EXPECT_EQ(Navigate(fileObject.get(), NAVDIR_FIRSTCHILD), popup);
  EXPECT_EQ(Navigate(fileObject.get(), NAVDIR_LASTCHILD), popup);
  // Another item of the same view has no child, though its view has an
  // open submenu.
  EXPECT_EQ(ChildCount(saveObject.get()), 0);
  IDispatch* d = nullptr;
  EXPECT_EQ(saveObject->get_accChild(Id(1), &d), E_INVALIDARG);
  EXPECT_FALSE(Navigate(saveObject.get(), NAVDIR_FIRSTCHILD));
  // An item has at most the open submenu as its child, so 2 is out of range even while File is
  // open.
  EXPECT_EQ(fileObject->get_accChild(Id(2), &d), E_INVALIDARG);

  // Upwards: the popup's parent is the item that opened it, an item's parent
  // its view, and a toolbar's parent the system's object of its window.
  IDispatch* parent = nullptr;
  ASSERT_EQ(popup->get_accParent(&parent), S_OK);
  EXPECT_EQ(FromDispatch(parent), fileObject);
  ASSERT_EQ(Child(popup.get(), 1)->get_accParent(&parent), S_OK);
  EXPECT_EQ(FromDispatch(parent), popup);
  TAcc barObject = ClientObject(host->Handle());
  ASSERT_EQ(barObject->get_accParent(&parent), S_OK);
  TAcc window = FromDispatch(parent);
  EXPECT_TRUE(window);
  EXPECT_NE(window, barObject);
  // The bar's view and the popup's. The system's object for the window, held in window, isn't
  // counted.
  EXPECT_EQ(TBarViewAccObject::Count(), 2);
}

TEST_F(BarAccessibilityTest, LocationsAndHitTests) {
  TTestView* bar = Bar();
  // A plain child window with no item behind it, at 250 to 270 across. The hit test at 255 falls 5
  // pixels inside it and must give an object, whose name isn't checked.
  auto* window = Create<TViewHost>(form);
  window->SetParent(host);
  window->SetBounds(250, 0, 20, 20);
  TAcc object = ClientObject(host->Handle());
  TAcc saveObject = ItemObject(bar, save);

  const TRect r = ScreenRectOf(bar, save);
  long x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(saveObject->accLocation(&x, &y, &w, &h, kSelf), S_OK);
  // accLocation reports a corner and a size, so the far edges are added up before comparing with a
  // rectangle.
  EXPECT_EQ(TRect(x, y, x + w, y + h), r);
  RECT wr;
  GetWindowRect(host->Handle(), &wr);
  ASSERT_EQ(object->accLocation(&x, &y, &w, &h, kSelf), S_OK);
  EXPECT_EQ(TRect(x, y, x + w, y + h), TRect(wr));

  const TPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  // Edges on the right are exclusive: the point at r.Right already lies outside Save. A hit on the
  // object's own area answers VT_I4 0, a hit on a child answers with that child's object, and a
  // miss answers S_FALSE with an empty variant.
  struct Case {
    const char* what;
    IAccessible* object;
    TPoint at;
    HRESULT hr;
    VARTYPE vt;
    std::wstring name;  // of the object found, or "" for VT_I4 0
  } cases[] = {
      {"the view, over an item", object.get(), centre, S_OK, VT_DISPATCH, L"Save"},
      {"the view, over its empty part", object.get(), TPoint(r.Right + 5, centre.Y), S_OK, VT_I4,
       L""},
      {"the view, over a child window", object.get(), TPoint(wr.left + 255, wr.top + 5), S_OK,
       VT_DISPATCH, L""},
      {"the view, outside", object.get(), TPoint(wr.left - 5, wr.top), S_FALSE, VT_EMPTY, L""},
      {"the item, inside", saveObject.get(), centre, S_OK, VT_I4, L""},
      {"the item, outside", saveObject.get(), TPoint(r.Right, r.Top), S_FALSE, VT_EMPTY, L""},
  };
  for (const Case& c : cases) {
    VARIANT v;
    EXPECT_EQ(c.object->accHitTest(c.at.X, c.at.Y, &v), c.hr) << c.what;
    EXPECT_EQ(v.vt, c.vt) << c.what;
    if (v.vt == VT_I4) {
      EXPECT_EQ(v.lVal, CHILDID_SELF) << c.what;
    }
    // Also clears the variant in the rows that expect no object.
    TAcc found = FromVariant(v);
    if (c.vt == VT_DISPATCH && !c.name.empty()) {
      EXPECT_EQ(Name(found.get()).second, c.name) << c.what;
    }
  }
}

// The action's name follows the view and the moment: Save is "Press" on a toolbar and "Execute" on
// a menu bar, and File changes from "Open" to "Close" while its submenu is open.
TEST_F(BarAccessibilityTest, DefaultActions) {
  struct Case {
    const char* what;
    bool menuBar, openFile, disable, hide;
    const char* item;
    bool inPopup;
    TText action;
  } cases[] = {
      {"a toolbar button", false, false, false, false, "Save", false, {S_OK, L"Press"}},
      {"a toolbar's submenu", false, false, false, false, "File", false, {S_OK, L"Open"}},
      {"a menu-bar command", true, false, false, false, "Save", false, {S_OK, L"Execute"}},
      {"the open submenu's item", true, true, false, false, "File", false, {S_OK, L"Close"}},
      {"a popup row", false, true, false, false, "New", true, {S_OK, L"Execute"}},
      {"a popup row opening a submenu", false, true, false, false, "Open", true, {S_OK, L"Open"}},
      {"disabled", false, false, true, false, "Save", false, {S_FALSE, L""}},
      {"its window hidden", false, false, false, true, "Save", false, {S_FALSE, L""}},
  };
  for (const Case& c : cases) {
    TTestView* bar = c.menuBar ? MenuBar() : Bar();
    if (c.openFile) Open(bar, file);
    if (c.disable) save->SetEnabled(false);
    if (c.hide) host->Hide();
    TBarCustomItem* item = Named(c.item);
    TAcc object = ItemObject(c.inPopup ? bar->OpenedSubView() : bar, item);
    EXPECT_EQ(DefaultAction(object.get()), c.action) << c.what;
    // An item that names no action must also refuse to perform one, so the two answers can't
    // contradict each other.
    if (c.action.first == S_FALSE) {
      EXPECT_EQ(object->accDoDefaultAction(kSelf), E_FAIL) << c.what;
    }
    object.reset();
    // The item and the window are shared by the rows, so both are restored even when this row
    // changed neither.
    save->SetEnabled(true);
    host->Show();
    FreeBar(bar);
  }
}

TEST_F(BarAccessibilityTest, CloseClosesTheSubmenuOutsideTheLoop) {
  TTestView* bar = Bar();
  Open(bar, file);
  ASSERT_EQ(VisiblePopups(), 1);
  EXPECT_EQ(ItemObject(bar, file)->accDoDefaultAction(kSelf), S_OK);
  // Checked without pumping messages: outside the loop the submenu has to be closed by the time
  // the call returns.
  EXPECT_EQ(bar->OpenedSubWindow(), nullptr);
  EXPECT_EQ(VisiblePopups(), 0);
}

TEST_F(BarAccessibilityTest, OpenInTheLoopThenCloseEndsTheLoopOfAMenuBar) {
  TTestView* bar = MenuBar();
  TAcc fileObject = ItemObject(bar, file);
  TAcc popup;
  // The steps given to Then run inside the loop that Run starts. This first call only asks for the
  // opening; the next step finds the submenu open.
  Then([&] { EXPECT_EQ(fileObject->accDoDefaultAction(kSelf), S_OK); });
  // The queued notice ran inside the loop: File's submenu is open.
  Then([&] {
    EXPECT_EQ(bar->OpenedViewer(), ViewerOf(bar, file));
    EXPECT_EQ(DefaultAction(fileObject.get()), TText(S_OK, L"Close"));
    // Kept beyond the popup on purpose, for the check after the loop has ended.
    popup = Child(fileObject.get(), 1);
    // The same call now closes, since the default action has become "Close". On a menu bar that
    // ends the loop as well, with drCancel.
    EXPECT_EQ(fileObject->accDoDefaultAction(kSelf), S_OK);
  });
  Run(bar);
  EXPECT_EQ(bar->DoneAction(), drCancel);
  ExpectCleanedUp(bar);
  ASSERT_TRUE(popup);
  // The popup view went with its window: its object tells the client so.
  EXPECT_EQ(Name(popup.get()).first, E_FAIL);
}

TEST_F(BarAccessibilityTest, PressReturnsAtOnceAndTheCommandRunsFromTheQueue) {
  TTestView* bar = Bar();
  {
    TAcc saveObject = ItemObject(bar, save);
    EXPECT_EQ(saveObject->accDoDefaultAction(kSelf), S_OK);
    // No click yet: the call only selects the item and queues the press, so a client isn't held up
    // while a command runs.
    EXPECT_TRUE(log->clicks.empty());
    EXPECT_EQ(bar->Selected(), ViewerOf(bar, save));
    // The client lets go of the object at once: the press still happens.
  }
  // Checked before pumping. It proves that no item object is alive when the queued press runs, so
  // the press can't depend on one.
  EXPECT_EQ(TBarItemViewerAccObject::Count(), 0);
  EXPECT_TRUE(PumpUntil([&] { return !log->clicks.empty(); }));
  EXPECT_EQ(log->clicks, std::vector<std::string>{"Save"});
  ExpectCleanedUp(bar);
}

TEST_F(BarAccessibilityTest, SelectTakingTheFocus) {
  TTestView* bar = Bar();
  TAcc saveObject = ItemObject(bar, save);
  // The focus flag is accepted only by itself. Adding the selection flag makes the whole request
  // invalid instead of being ignored.
  EXPECT_EQ(saveObject->accSelect(SELFLAG_TAKESELECTION, kSelf), E_INVALIDARG);
  EXPECT_EQ(saveObject->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, kSelf), E_INVALIDARG);
  host->Hide();
  EXPECT_EQ(saveObject->accSelect(SELFLAG_TAKEFOCUS, kSelf), E_FAIL);
  host->Show();
  ViewerOf(bar, save)->SetShown(false);
  ViewerOf(bar, save)->SetPastEdge(true);
  EXPECT_EQ(saveObject->accSelect(SELFLAG_TAKEFOCUS, kSelf), E_FAIL);
  ViewerOf(bar, save)->SetShown(true);
  // None of the refused requests may have moved the selection.
  EXPECT_EQ(bar->Selected(), nullptr);

  // In a popup: selected at once, nothing queued.
  Open(bar, file);
  TBarView* popup = bar->OpenedSubView();
  EXPECT_EQ(ItemObject(popup, newItem)->accSelect(SELFLAG_TAKEFOCUS, kSelf), S_OK);
  EXPECT_EQ(popup->Selected(), ViewerOf(popup, newItem));
  // A popup needs no loop started for it, so nothing may be waiting in the click queue.
  EXPECT_EQ(ClickQueueSlotCount(), 0);
  bar->CloseSubPopups();

  // On the toolbar outside the loop: selected, and the loop starts from the
  // queue with it selected and focused.
  EXPECT_EQ(saveObject->accSelect(SELFLAG_TAKEFOCUS, kSelf), S_OK);
  EXPECT_EQ(bar->Selected(), ViewerOf(bar, save));
  VARIANT focus;
  // Selected but not yet in the loop: the item doesn't report the focus until the loop has started
  // from the queue.
  EXPECT_EQ(saveObject->get_accFocus(&focus), S_FALSE);
  EXPECT_EQ(focus.vt, VT_EMPTY);
  bool looped = false;
  Then([&] {
    // Recorded from inside the loop, as the pump outside has no other sign that the loop ever ran.
    looped = bar->State().Contains(vcInLoop);
    EXPECT_EQ(bar->Selected(), ViewerOf(bar, save));
    VARIANT v;
    EXPECT_EQ(saveObject->get_accFocus(&v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(State(saveObject.get()) & kStateFocused, kStateFocused);
    // Ends the loop. Without it the loop would go on waiting for input and the pump would not get
    // control back.
    Key(VK_ESCAPE);
  });
  EXPECT_TRUE(PumpUntil([&] { return looped; }));
  // Taking the focus must not carry out the item's command.
  EXPECT_TRUE(log->clicks.empty());
  ExpectCleanedUp(bar);
}

TEST_F(BarAccessibilityTest, AnObjectKeptAfterItsToolbarWentAnswersEFail) {
  TTestView* bar = Bar();
  TAcc object = ClientObject(host->Handle());
  TAcc saveObject = ItemObject(bar, save);
  FreeBar(bar);
  // The view's object and the item's must both notice that what they describe is gone, and answer
  // E_FAIL to each operation instead of reaching for it.
  for (IAccessible* o : {object.get(), saveObject.get()}) {
    long n = 0;
    VARIANT v;
    IDispatch* d = nullptr;
    EXPECT_EQ(Name(o).first, E_FAIL);
    EXPECT_EQ(o->get_accRole(kSelf, &v), E_FAIL);
    EXPECT_EQ(o->get_accChildCount(&n), E_FAIL);
    EXPECT_EQ(o->get_accChild(Id(1), &d), E_FAIL);
    EXPECT_EQ(o->get_accParent(&d), E_FAIL);
    EXPECT_EQ(o->accDoDefaultAction(kSelf), E_FAIL);
    EXPECT_EQ(o->accHitTest(0, 0, &v), E_FAIL);
  }
  // The client's reference keeps the view object alive after its view. The reset below drops the
  // last one and the count falls to 0.
  EXPECT_EQ(TBarViewAccObject::Count(), 1);
  object.reset();
  EXPECT_EQ(TBarViewAccObject::Count(), 0);
}

TEST_F(BarAccessibilityTest, ShutDownDisconnectsEveryLiveObject) {
  TTestView* bar = Bar();
  // Answered but never taken by a client: the system holds the object.
  EXPECT_GT(SendMessageA(host->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)), 0);
  EXPECT_EQ(TBarViewAccObject::Count(), 1);
  EXPECT_EQ(TBarCustomAccObject::LiveCount(), 1);
  EXPECT_TRUE(BarAccessibilityComStarted());
  // Has to disconnect an object that the system still holds, which no release from this test could
  // do.
  BarAccessibilityUnit.Finalize();
  EXPECT_EQ(TBarViewAccObject::Count(), 0);
  EXPECT_EQ(TBarCustomAccObject::LiveCount(), 0);
  EXPECT_FALSE(BarAccessibilityComStarted());
  // Started again so that the new query below works and the Finalize in TearDown has a running
  // unit to stop.
  BarAccessibilityUnit.Initialize();
  // A new query makes a new object.
  EXPECT_TRUE(ClientObject(host->Handle()));
  (void)bar;
}

TEST_F(BarAccessibilityTest, AnExceptionInsideAnOperationGivesEUnexpected) {
  // Added before Bar() so that the bar creates the throwing viewer for it.
  auto* failing = Make<TFailingItem>("Failing", root);
  failing->SetCaption("&Failing");
  TTestView* bar = Bar();
  TAcc object = ItemObject(bar, failing);
  TFailingViewer::fail = true;
  // The exception must be turned into a result code inside the call, because it may not cross a
  // COM interface.
  EXPECT_EQ(Name(object.get()).first, E_UNEXPECTED);
  EXPECT_EQ(Shortcut(object.get()).first, E_UNEXPECTED);
  TFailingViewer::fail = false;
  // One failure does no lasting harm: the same object answers again as soon as the caption can be
  // read.
  EXPECT_EQ(Name(object.get()), TText(S_OK, L"Failing"));
}

TEST_F(BarAccessibilityTest, WithoutTheLibraryTheFamilyDoesNotAnswer) {
  // Becomes the fifth child, after File, the separator, Edit and Save; identifier 5 below relies
  // on that.
  ControlItem(250);
  TTestView* bar = Bar();
  TAcc kept(TBarViewAccObject::For(bar));
  kept.reset();
  struct Case {
    const char* what;
    const char* file;
  } cases[] = {
      {"no such library", "keyloom-no-such-library.dll"},
      {"a library without the functions", "kernel32.dll"},
  };
  for (const Case& c : cases) {
    // The two names fail at different points: the first library can't be loaded at all, while the
    // second loads but lacks the functions looked up in it.
    ResetAccessibilityLibrary(c.file);
    EXPECT_EQ(SendMessageA(host->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)), 0)
        << c.what;
    EXPECT_EQ(LoadAccessibilityLibrary(), nullptr) << c.what;
    // An unanswered query must not leave a view object behind.
    EXPECT_EQ(TBarViewAccObject::Count(), 0) << c.what;
    // Objects still answer, but not with the system's window objects.
    TAcc object(TBarViewAccObject::For(bar));
    IDispatch* d = nullptr;
    // The parent and child 5 are both window objects that the system has to supply, so they fail
    // without the library. Child 1 is the family's own object and still gives its name.
    EXPECT_EQ(object->get_accParent(&d), E_UNEXPECTED) << c.what;
    EXPECT_EQ(object->get_accChild(Id(5), &d), E_UNEXPECTED) << c.what;
    EXPECT_EQ(Name(Child(object.get(), 1).get()).second, L"File") << c.what;
  }
  ResetAccessibilityLibrary();
  EXPECT_TRUE(ClientObject(host->Handle()));
  // Other objects of the window are not the family's.
  EXPECT_EQ(SendMessageA(host->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_WINDOW)), 0);
}

// IAccessible inherits from IDispatch, so these four methods have to exist; they answer E_NOTIMPL
// and clients must call the interface's own methods directly.
TEST_F(BarAccessibilityTest, DispatchIsNotOffered) {
  TTestView* bar = Bar();
  TAcc object = ClientObject(host->Handle());
  UINT count = 0;
  ITypeInfo* info = nullptr;
  DISPID id = 0;
  // GetIDsOfNames takes pointers to non-const text, hence the cast.
  LPOLESTR name = const_cast<LPOLESTR>(L"accName");
  EXPECT_EQ(object->GetTypeInfoCount(&count), E_NOTIMPL);
  EXPECT_EQ(object->GetTypeInfo(0, 0, &info), E_NOTIMPL);
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), E_NOTIMPL);
  DISPPARAMS params{};
  EXPECT_EQ(object->Invoke(0, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            E_NOTIMPL);
  (void)bar;
}

}  // namespace

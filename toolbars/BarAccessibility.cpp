/*
 * Presents toolbar and menu views, and the item viewers in them, to screen readers and other
 * clients through IAccessible. Clients walk between two kinds of object: a view object hands out
 * its viewers' objects, a viewer object hands out its open submenu's view object, and
 * get_accParent leads back up. Objects are made on demand by For and are remembered by their
 * target through a plain pointer; once ReleaseTarget has cut that link, operations that need the
 * target answer E_FAIL. Live objects are chained in one locked list so that shutdown can
 * disconnect the ones clients still hold. BarAccessibilityInitialize readies the lock and COM, and
 * BarAccessibilityFinalize disconnects the objects before it takes both down.
 */
#include "BarAccessibility.h"

#include <atomic>
#include <string>
#include <vector>

#include "BarCommon.h"
#include "BarInternal.h"
#include "BarItemKinds.h"
#include "BarItemViewer.h"
#include "BarView.h"

// NotifyWinEvent is looked up at run time instead of being linked, so on a system without it the
// event is silently dropped and callers need no check of their own.
void NotifyWinEventIfAvailable(DWORD Event, HWND Wnd, LONG ObjectId, LONG ChildId) {
  using TNotify = void(WINAPI*)(DWORD, HWND, LONG, LONG);
  if (auto notify = ProcAs<TNotify>(BarUser32Proc("NotifyWinEvent")))
    notify(Event, Wnd, ObjectId, ChildId);
}

// ---------------------------------------------------------------------------
// The accessibility library

namespace {

// What is known of the accessibility library. looked records that a load was tried, found that it
// gave both functions; keeping them apart lets a failed attempt be remembered too.
struct TLibraryState {
  std::string fileName = "oleacc.dll";
  bool looked = false;
  bool found = false;
  TAccessibilityLibrary library{};
};

TLibraryState& LibraryState() {
  static TLibraryState state;
  return state;
}

}  // namespace

// Looks for the library on the first call and answers from the stored result afterwards. A failure
// sticks as well: without the looked flag, each request would try to load a missing DLL again.
const TAccessibilityLibrary* LoadAccessibilityLibrary() {
  TLibraryState& s = LibraryState();
  if (!s.looked) {
    s.looked = true;
    // A missing library must not put the system's box in front of the user.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(s.fileName.c_str());
    SetErrorMode(oldMode);
    if (module) {
      s.library.LresultFromObject = ProcAs<decltype(s.library.LresultFromObject)>(
          GetProcAddress(module, "LresultFromObject"));
      s.library.AccessibleObjectFromWindow = ProcAs<decltype(s.library.AccessibleObjectFromWindow)>(
          GetProcAddress(module, "AccessibleObjectFromWindow"));
      // Both functions are needed. A module that exports only one of them counts as not found, so
      // callers that get a non-null library may call either pointer unchecked.
      s.found = s.library.LresultFromObject && s.library.AccessibleObjectFromWindow;
    }
  }
  return s.found ? &s.library : nullptr;
}

// Overwrites the whole state, so looked and found fall back to false and the next
// LoadAccessibilityLibrary tries FileName. Table pointers handed out earlier point into this same
// state and see its functions become null.
void ResetAccessibilityLibrary(const char* FileName) { LibraryState() = TLibraryState{FileName}; }

HRESULT StandardWindowObject(HWND Wnd, IDispatch** Object) {
  *Object = nullptr;
  const TAccessibilityLibrary* library = LoadAccessibilityLibrary();
  if (!library) return E_FAIL;
  HRESULT hr = library->AccessibleObjectFromWindow(Wnd, kObjIdWindow, IIDOf<IDispatch>(),
                                                   reinterpret_cast<void**>(Object));
  // A success code without an object is turned into a failure, so callers can test the result
  // alone and then use *Object.
  if (SUCCEEDED(hr) && !*Object) hr = E_FAIL;
  return hr;
}

WideString AltKeyDisplayName() {
  wchar_t name[256] = {};
  // GetKeyNameTextW expects the scan code in bits 16 to 23 of its argument, hence the shift: a
  // scan code of 0x38 is passed as 0x380000. The name comes from the keyboard layout, and plain
  // "Alt" stands in when the system gives none.
  const LONG scanCode = static_cast<LONG>(MapVirtualKeyW(VK_MENU, 0)) << 16;
  const int length = GetKeyNameTextW(scanCode, name, 256);
  if (length <= 0) return L"Alt";
  return WideString(name, static_cast<std::size_t>(length));
}

// ---------------------------------------------------------------------------
// Helpers of the interface operations

namespace {

// Converts from the ANSI code page in two passes, the first only measuring. The length is passed
// explicitly, so n counts no terminator and the result has exactly the text's characters. Empty
// text returns early because MultiByteToWideChar treats a length of 0 as an error.
WideString Widen(const AnsiString& S) {
  if (S.empty()) return WideString();
  const int n = MultiByteToWideChar(CP_ACP, 0, S.data(), static_cast<int>(S.size()), nullptr, 0);
  WideString result(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, S.data(), static_cast<int>(S.size()), result.data(), n);
  return result;
}

// A text for the client: S_FALSE and no string when there is none.
HRESULT AnswerText(const WideString& Text, BSTR* Out) {
  // S_FALSE leaves *Out as the caller set it, which is why the operations null their out parameter
  // before they get here. A string that is handed out belongs to the client, who frees it with
  // SysFreeString.
  if (Text.empty()) return S_FALSE;
  *Out = SysAllocStringLen(Text.data(), static_cast<UINT>(Text.size()));
  return *Out ? S_OK : E_OUTOFMEMORY;
}

void AnswerI4(VARIANT* Out, LONG Value) {
  Out->vt = VT_I4;
  Out->lVal = Value;
}

// Hands a reference to the object out as IDispatch.
HRESULT AnswerObject(IAccessible* Object, IDispatch** Out) {
  Object->AddRef();
  *Out = Object;
  return S_OK;
}

// Sets the type tag and lets the IDispatch overload fill the pointer with a counted reference, so
// the client's VariantClear releases it.
HRESULT AnswerObject(IAccessible* Object, VARIANT* Out) {
  Out->vt = VT_DISPATCH;
  return AnswerObject(Object, &Out->pdispVal);
}

// Runs an operation: exceptions never reach the client.
template <class F>
HRESULT Guarded(F&& Operation) {
  // An exception must not cross a COM call, whose caller may be written in another language or run
  // in another process. Operations that call into views, items or string code therefore run their
  // bodies in here.
  try {
    return Operation();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// What an operation on one child answers before doing anything: E_FAIL once
// the object is detached, E_INVALIDARG for anything but the object itself.
HRESULT CheckSelf(bool Attached, const VARIANT& Child) {
  // The detached test comes first, so a dead object answers E_FAIL whatever child is asked for.
  // Callers pass view_ or viewer_ itself as Attached; a null pointer converts to false.
  if (!Attached) return E_FAIL;
  if (Child.vt != VT_I4 || Child.lVal != CHILDID_SELF) return E_INVALIDARG;
  return S_OK;
}

HWND WindowHandleOf(TBarView* View) {
  // Answers null instead of calling Handle() when no handle is allocated yet, so that a client's
  // question is not what creates the window.
  TWinControl* w = View->Window();
  return w && w->HandleAllocated() ? w->Handle() : nullptr;
}

TRect ScreenRectOfWindow(HWND Wnd) {
  RECT r{};
  // Without a window the rectangle stays all zero, which accLocation then reports as an empty
  // place at 0, 0.
  if (Wnd) GetWindowRect(Wnd, &r);
  return TRect(r);
}

HRESULT AnswerLocation(const TRect& R, long* Left, long* Top, long* Width, long* Height) {
  *Left = R.Left;
  *Top = R.Top;
  *Width = R.Right - R.Left;
  *Height = R.Bottom - R.Top;
  return S_OK;
}

// The N-th (from 1) accessible viewer of the view, nil when there are fewer.
TBarItemViewer* AccessibleViewer(TBarView* View, long N) {
  long position = 0;
  for (int i = 0; i < View->ViewerCount(); ++i) {
    TBarItemViewer* v = View->Viewers(i);
    // The order of the test matters: position advances only for accessible viewers. With viewers
    // A, a hidden B and C, N = 2 gives C. An N of 0 matches nothing, because position is already 1
    // at the first comparison; AccessibleViewerCount uses the same test, so its result is the
    // highest valid N.
    if (v->IsAccessible() && ++position == N) return v;
  }
  return nullptr;
}

long AccessibleViewerCount(TBarView* View) {
  long count = 0;
  for (int i = 0; i < View->ViewerCount(); ++i)
    if (View->Viewers(i)->IsAccessible()) ++count;
  return count;
}

// The nearest accessible viewer after (Forward) or before Viewer.
TBarItemViewer* NeighbourViewer(TBarItemViewer* Viewer, bool Forward) {
  TBarView* view = Viewer->View();
  const int step = Forward ? 1 : -1;
  // Starts one step beside Viewer, skips inaccessible neighbours and does not wrap round, so the
  // last accessible viewer has no next one.
  for (int i = view->IndexOf(Viewer) + step; i >= 0 && i < view->ViewerCount(); i += step)
    if (view->Viewers(i)->IsAccessible()) return view->Viewers(i);
  return nullptr;
}

// The viewer's submenu view while its submenu is open.
TBarView* OpenedSubViewOf(TBarItemViewer* Viewer) {
  TBarView* view = Viewer->View();
  return view->OpenedViewer() == Viewer ? view->OpenedSubView() : nullptr;
}

bool IsSelectable(TBarItemViewer* Viewer) {
  return Viewer->Item()->Enabled() && Viewer->Item()->ItemTraits().Contains(itSelectable);
}

// The viewer can take the keyboard focus: its window is visible and enabled
// up to the top, and the menu loop runs on it or its window is (inside) the
// active one.
bool IsFocusable(TBarItemViewer* Viewer) {
  TBarView* view = Viewer->View();
  TWinControl* window = view->Window();
  if (!window || window->ComponentState().Contains(csDesigning)) return false;
  // The viewer's window and each of its parents must be visible and enabled; a single hidden or
  // disabled ancestor keeps the focus out.
  for (TControl* c = window; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  if (view->State().Contains(vcInLoop)) return true;
  const HWND active = GetActiveWindow();
  // Climbs from the view's window through its parents, looking for the active window. With no
  // handle the loop body never runs and the answer is false.
  for (HWND h = WindowHandleOf(view); h; h = GetParent(h))
    if (h == active) return true;
  return false;
}

// The condition for the default action. It is stricter than IsFocusable, which suffices for moving
// the selection: the item must also be enabled and selectable.
bool IsAvailable(TBarItemViewer* Viewer) {
  return Viewer->IsAccessible() && IsSelectable(Viewer) && IsFocusable(Viewer);
}

// The system's object of a window; E_UNEXPECTED when there is none.
HRESULT AnswerWindowObject(HWND Wnd, IDispatch** Out) {
  return FAILED(StandardWindowObject(Wnd, Out)) ? E_UNEXPECTED : S_OK;
}

// A child as a client sees it: the standard object of a control item's
// window, otherwise the viewer's own object.
HRESULT ViewerChildObject(TBarItemViewer* Viewer, IDispatch** Out) {
  if (auto* item = dynamic_cast<TBarControlItem*>(Viewer->Item())) {
    auto* control = dynamic_cast<TWinControl*>(item->Control());
    // A control whose window has no handle yet has no standard object to give, so it falls through
    // to the viewer's own object.
    if (control && control->HandleAllocated()) return AnswerWindowObject(control->Handle(), Out);
  }
  return AnswerObject(TBarItemViewerAccObject::For(Viewer), Out);
}

}  // namespace

// ---------------------------------------------------------------------------
// TBarBaseAccObject

HRESULT TBarBaseAccObject::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
// Late binding by name or dispatch id is refused in all four IDispatch methods; clients have to
// call the IAccessible methods directly.
HRESULT TBarBaseAccObject::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT TBarBaseAccObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}
HRESULT TBarBaseAccObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                  UINT*) {
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// TBarCustomAccObject: the list of live objects

namespace {

// The chain of live accessibility objects, linked through their own next_ and prev_. lock guards
// head and the links; comStarted tells the finalizer whether there is a CoInitialize to balance.
struct TLiveList {
  CRITICAL_SECTION lock;
  bool lockReady = false;
  TBarCustomAccObject* head = nullptr;
  bool comStarted = false;
};

TLiveList& Live() {
  static TLiveList list;
  return list;
}

// The lock is made by the start-up step, or by the first object made
// outside the family's lifetime.
CRITICAL_SECTION& LiveLock() {
  TLiveList& list = Live();
  if (!list.lockReady) {
    InitializeCriticalSection(&list.lock);
    list.lockReady = true;
  }
  return list.lock;
}

// Holds the list's lock for a scope. A critical section may be entered again by the thread that
// owns it, but not deleted while held, so no guard may be alive when BarAccessibilityFinalize
// deletes the lock.
class TLiveListLock {
 public:
  TLiveListLock() : lock_(LiveLock()) { EnterCriticalSection(&lock_); }
  ~TLiveListLock() { LeaveCriticalSection(&lock_); }
  TLiveListLock(const TLiveListLock&) = delete;
  TLiveListLock& operator=(const TLiveListLock&) = delete;

 private:
  CRITICAL_SECTION& lock_;
};

}  // namespace

// Links the new object in at the head, under the lock, so adding takes the same time however many
// objects are alive.
TBarCustomAccObject::TBarCustomAccObject() {
  TLiveListLock guard;
  TLiveList& list = Live();
  next_ = list.head;
  if (next_) next_->prev_ = this;
  list.head = this;
}

TBarCustomAccObject::~TBarCustomAccObject() {
  TLiveListLock guard;
  // An object without a predecessor is the head, so the head itself has to move on; otherwise the
  // list would keep pointing at a destroyed object.
  if (prev_)
    prev_->next_ = next_;
  else
    Live().head = next_;
  if (next_) next_->prev_ = prev_;
}

void TBarCustomAccObject::DisconnectAll() {
  // Disconnecting may let go of an object's last reference: each is held
  // while it is disconnected, and the lock only while the list is read.
  std::vector<IAccessible*> objects;
  {
    TLiveListLock guard;
    for (TBarCustomAccObject* o = Live().head; o; o = o->next_) {
      IAccessible* object = o;
      object->AddRef();
      objects.push_back(object);
    }
  }
  for (IAccessible* object : objects) {
    // Cuts the connections of clients in other processes, so their later calls fail instead of
    // reaching objects whose program is shutting down. The Release after it gives back the
    // reference taken while the list was read.
    CoDisconnectObject(object, 0);
    object->Release();
  }
}

int TBarCustomAccObject::LiveCount() {
  TLiveListLock guard;
  int count = 0;
  for (TBarCustomAccObject* o = Live().head; o; o = o->next_) ++count;
  return count;
}

// ---------------------------------------------------------------------------
// TBarViewAccObject

namespace {
// Counts of live objects of each kind, reported by the Count methods. They are atomic because they
// change outside the list's lock.
std::atomic<int> viewObjects{0};
std::atomic<int> itemObjects{0};
}  // namespace

TBarViewAccObject::TBarViewAccObject(TBarView* AView) : view_(AView) {
  ++viewObjects;
  view_->accObject_ = this;
}

TBarViewAccObject::~TBarViewAccObject() {
  // The back pointer is cleared only while the view is still attached. After ReleaseTarget view_
  // is null, and the view, which may be gone by then, is not touched.
  if (view_) view_->accObject_ = nullptr;
  --viewObjects;
}

// One object per view: the constructor stores itself in accObject_ and the destructor clears it,
// so repeated calls give the same object while it lives. The view's pointer holds no reference;
// AnswerObject adds the one that goes to the client.
TBarViewAccObject* TBarViewAccObject::For(TBarView* View) {
  return View->accObject_ ? View->accObject_ : Create<TBarViewAccObject>(View);
}

int TBarViewAccObject::Count() { return viewObjects; }

// Only this side of the link is cut. Clients may go on holding the object, which from now on
// answers E_FAIL where it needs the view.
void TBarViewAccObject::ReleaseTarget() { view_ = nullptr; }

HRESULT TBarViewAccObject::get_accParent(IDispatch** Parent) {
  if (!Parent) return E_INVALIDARG;
  *Parent = nullptr;
  return Guarded([&]() -> HRESULT {
    if (!view_) return E_FAIL;
    // A submenu's parent is the item that opened it, not the window that contains it. A top-level
    // view, or one whose parent view has no opened viewer, answers the standard object of its own
    // window.
    TBarView* parent = view_->ParentView();
    if (parent && parent->OpenedViewer())
      return AnswerObject(TBarItemViewerAccObject::For(parent->OpenedViewer()), Parent);
    return AnswerWindowObject(WindowHandleOf(view_), Parent);
  });
}

HRESULT TBarViewAccObject::get_accChildCount(long* Count) {
  if (!Count) return E_INVALIDARG;
  *Count = 0;
  return Guarded([&]() -> HRESULT {
    if (!view_) return E_FAIL;
    *Count = AccessibleViewerCount(view_);
    return S_OK;
  });
}

HRESULT TBarViewAccObject::get_accChild(VARIANT Child, IDispatch** Object) {
  if (!Object) return E_INVALIDARG;
  *Object = nullptr;
  return Guarded([&]() -> HRESULT {
    if (!view_) return E_FAIL;
    // This is the one view operation that takes child numbers other than CHILDID_SELF. They count
    // accessible viewers from 1, matching get_accChildCount; the rest go through CheckSelf, so a
    // client fetches the child object here and asks that.
    if (Child.vt != VT_I4 || Child.lVal < 0) return E_INVALIDARG;
    if (Child.lVal == CHILDID_SELF) return AnswerObject(this, Object);
    TBarItemViewer* viewer = AccessibleViewer(view_, Child.lVal);
    return viewer ? ViewerChildObject(viewer, Object) : E_INVALIDARG;
  });
}

HRESULT TBarViewAccObject::get_accName(VARIANT Child, BSTR* Name) {
  if (!Name) return E_INVALIDARG;
  *Name = nullptr;
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(view_, Child); r != S_OK) return r;
    AnsiString name;
    TBarView* parent = view_->ParentView();
    // A submenu is named after the item that opened it, with the accelerator marks taken out. The
    // window's text serves when there is no such item or its caption is empty.
    if (parent && parent->OpenedViewer())
      name = RemoveAccelMarks(parent->OpenedViewer()->GetCaptionText());
    if (name.empty() && view_->Window()) name = view_->Window()->Text();
    return AnswerText(Widen(name), Name);
  });
}

// Checks the arguments and answers that there is no text. Description, help and default action
// share this body, since a view has none of them either.
HRESULT TBarViewAccObject::get_accValue(VARIANT Child, BSTR* Value) {
  if (!Value) return E_INVALIDARG;
  *Value = nullptr;
  if (const HRESULT r = CheckSelf(view_, Child); r != S_OK) return r;
  return S_FALSE;
}

HRESULT TBarViewAccObject::get_accDescription(VARIANT Child, BSTR* Description) {
  return get_accValue(Child, Description);
}

HRESULT TBarViewAccObject::get_accRole(VARIANT Child, VARIANT* Role) {
  if (!Role) return E_INVALIDARG;
  // The client's variant may be uninitialised, so it is only given the empty type and not cleared,
  // which would try to free whatever its bytes seem to hold.
  VariantInit(Role);
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(view_, Child); r != S_OK) return r;
    int role = kRoleToolBar;
    // The popup test comes first, so a popup whose style also contains vtActsAsMenuBar is still
    // reported as a popup menu.
    if (view_->IsPopup())
      role = kRoleMenuPopup;
    else if (view_->Style().Contains(vtActsAsMenuBar))
      role = kRoleMenuBar;
    AnswerI4(Role, role);
    return S_OK;
  });
}

HRESULT TBarViewAccObject::get_accState(VARIANT Child, VARIANT* State) {
  if (!State) return E_INVALIDARG;
  VariantInit(State);
  if (const HRESULT r = CheckSelf(view_, Child); r != S_OK) return r;
  AnswerI4(State, 0);
  return S_OK;
}

HRESULT TBarViewAccObject::get_accHelp(VARIANT Child, BSTR* Help) {
  return get_accValue(Child, Help);
}

HRESULT TBarViewAccObject::get_accHelpTopic(BSTR* HelpFile, VARIANT Child, long* Topic) {
  if (!HelpFile || !Topic) return E_INVALIDARG;
  *HelpFile = nullptr;
  *Topic = 0;
  if (const HRESULT r = CheckSelf(view_, Child); r != S_OK) return r;
  return S_FALSE;
}

HRESULT TBarViewAccObject::get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut) {
  if (!Shortcut) return E_INVALIDARG;
  *Shortcut = nullptr;
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(view_, Child); r != S_OK) return r;
    if (!view_->Style().Contains(vtActsAsMenuBar)) return S_FALSE;
    return AnswerText(AltKeyDisplayName(), Shortcut);
  });
}

HRESULT TBarViewAccObject::get_accFocus(VARIANT* Focus) {
  if (!Focus) return E_INVALIDARG;
  VariantInit(Focus);
  // A view does not report the focus or a selection itself: an attached one answers S_FALSE with
  // an empty variant. The viewer object answers get_accFocus for the selected item.
  return view_ ? S_FALSE : E_FAIL;
}

HRESULT TBarViewAccObject::get_accSelection(VARIANT* Selection) { return get_accFocus(Selection); }

HRESULT TBarViewAccObject::get_accDefaultAction(VARIANT Child, BSTR* Action) {
  return get_accValue(Child, Action);
}

HRESULT TBarViewAccObject::accSelect(long, VARIANT Child) {
  if (const HRESULT r = CheckSelf(view_, Child); r != S_OK) return r;
  // A valid request still cannot select a view, so it gets the code for an unsupported member
  // instead of a success.
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT TBarViewAccObject::accLocation(long* Left, long* Top, long* Width, long* Height,
                                       VARIANT Child) {
  if (!Left || !Top || !Width || !Height) return E_INVALIDARG;
  *Left = *Top = *Width = *Height = 0;
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(view_, Child); r != S_OK) return r;
    return AnswerLocation(ScreenRectOfWindow(WindowHandleOf(view_)), Left, Top, Width, Height);
  });
}

HRESULT TBarViewAccObject::accNavigate(long Direction, VARIANT Start, VARIANT* End) {
  if (!End) return E_INVALIDARG;
  VariantInit(End);
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(view_, Start); r != S_OK) return r;
    TBarItemViewer* viewer = nullptr;
    if (Direction == NAVDIR_FIRSTCHILD)
      viewer = AccessibleViewer(view_, 1);
    else if (Direction == NAVDIR_LASTCHILD)
      viewer = AccessibleViewer(view_, AccessibleViewerCount(view_));
    // AccessibleViewer also gives null for a view without accessible viewers, so first and last
    // child both end here, as does any other direction.
    if (!viewer) return S_FALSE;
    return AnswerObject(TBarItemViewerAccObject::For(viewer), End);
  });
}

HRESULT TBarViewAccObject::accHitTest(long X, long Y, VARIANT* Child) {
  if (!Child) return E_INVALIDARG;
  VariantInit(Child);
  return Guarded([&]() -> HRESULT {
    if (!view_) return E_FAIL;
    const HWND wnd = WindowHandleOf(view_);
    const POINT screen{X, Y};
    const RECT r = ScreenRectOfWindow(wnd);
    if (!wnd || !PtInRect(&r, screen)) return S_FALSE;
    POINT client = screen;
    ScreenToClient(wnd, &client);
    const HWND child = ChildWindowFromPointEx(wnd, client, CWP_SKIPINVISIBLE);
    // ChildWindowFromPointEx answers the window itself when no child lies at the point. A real
    // child window, such as an embedded control, goes before the viewers, and its standard object
    // is handed out with the reference it came with.
    if (child && child != wnd) {
      IDispatch* object = nullptr;
      if (const HRESULT r = AnswerWindowObject(child, &object); r != S_OK) return r;
      Child->vt = VT_DISPATCH;
      Child->pdispVal = object;
      return S_OK;
    }
    if (TBarItemViewer* viewer = view_->ViewerAt(TPoint(client.x, client.y)))
      return AnswerObject(TBarItemViewerAccObject::For(viewer), Child);
    // Inside the window but on no viewer: the point belongs to the view itself.
    AnswerI4(Child, CHILDID_SELF);
    return S_OK;
  });
}

HRESULT TBarViewAccObject::accDoDefaultAction(VARIANT Child) {
  if (const HRESULT r = CheckSelf(view_, Child); r != S_OK) return r;
  return S_FALSE;
}

HRESULT TBarViewAccObject::put_accName(VARIANT Child, BSTR) { return accDoDefaultAction(Child); }

HRESULT TBarViewAccObject::put_accValue(VARIANT Child, BSTR) { return accDoDefaultAction(Child); }

// ---------------------------------------------------------------------------
// TBarItemViewerAccObject

TBarItemViewerAccObject::TBarItemViewerAccObject(TBarItemViewer* AViewer) : viewer_(AViewer) {
  ++itemObjects;
  viewer_->accObject_ = this;
}

TBarItemViewerAccObject::~TBarItemViewerAccObject() {
  if (viewer_) viewer_->accObject_ = nullptr;
  --itemObjects;
}

// Same arrangement as for views: one object per viewer, found through the viewer's uncounted
// accObject_.
TBarItemViewerAccObject* TBarItemViewerAccObject::For(TBarItemViewer* Viewer) {
  return Viewer->accObject_ ? Viewer->accObject_ : Create<TBarItemViewerAccObject>(Viewer);
}

int TBarItemViewerAccObject::Count() { return itemObjects; }

void TBarItemViewerAccObject::ReleaseTarget() { viewer_ = nullptr; }

void TBarItemViewerAccObject::AccNotifyDone(WPARAM Kind) {
  if (viewer_) BarAccNotifyDone(viewer_, Kind);
}

// Builds the state bits from the viewer's present condition. An enabled checked item that is
// selected while the menu loop runs gets hot-tracked, focused and checked, plus focusable if it is
// shown or clipped and can take the focus.
LONG BarViewerAccState(TBarItemViewer* Viewer) {
  TBarView* view = Viewer->View();
  LONG state = 0;
  if (view->Selected() == Viewer) {
    state |= kStateHotTracked;
    if (view->State().Contains(vcInLoop)) state |= kStateFocused;
    // Pressed needs both the hover selection and the view's capture; a selection made from the
    // keyboard alone does not show as pressed.
    if (view->HoverSelected() && view->Capture()) state |= kStatePressed;
  }
  if (Viewer->Item()->ItemTraits().Contains(itOpensSubmenu)) state |= kStateHasPopup;
  // A clipped viewer is not called invisible, because BringSelectedIntoView can be used to reach
  // it.
  if (Viewer->Shown() || Viewer->Clipped()) {
    if (IsFocusable(Viewer)) state |= kStateFocusable;
  } else {
    state |= kStateInvisible;
  }
  if (!IsSelectable(Viewer)) state |= kStateUnavailable;
  if (Viewer->Item()->Checked()) state |= kStateChecked;
  return state;
}

// Selects the viewer, and for a nonzero Kind runs its default action as well. The conditions are
// tested again here, since the item may have been disabled or its window hidden after the notice
// was queued.
void BarAccNotifyDone(TBarItemViewer* Viewer, WPARAM Kind) {
  const bool defaultAction = Kind != 0;
  if (!(defaultAction ? IsAvailable(Viewer) : IsFocusable(Viewer))) return;
  TBarView* view = Viewer->View();
  view->Select(Viewer, false);
  view->BringSelectedIntoView();
  // A running loop is reused. Otherwise a new one starts only on a view without a parent and only
  // while no window of this thread has the mouse capture; in the other cases the viewer is just
  // selected.
  if (view->State().Contains(vcInLoop)) {
    if (defaultAction) view->RunSelected(false);
  } else if (!view->ParentView() && !GetCapture()) {
    TLoopStart options{lsNoPriority};
    if (defaultAction) options.Include(lsRunSelected);
    view->RunMenuLoop(options);
  }
}

HRESULT TBarItemViewerAccObject::get_accParent(IDispatch** Parent) {
  if (!Parent) return E_INVALIDARG;
  *Parent = nullptr;
  return Guarded([&]() -> HRESULT {
    if (!viewer_) return E_FAIL;
    return AnswerObject(TBarViewAccObject::For(viewer_->View()), Parent);
  });
}

HRESULT TBarItemViewerAccObject::get_accChildCount(long* Count) {
  if (!Count) return E_INVALIDARG;
  *Count = 0;
  if (!viewer_) return E_FAIL;
  *Count = OpenedSubViewOf(viewer_) ? 1 : 0;
  return S_OK;
}

HRESULT TBarItemViewerAccObject::get_accChild(VARIANT Child, IDispatch** Object) {
  if (!Object) return E_INVALIDARG;
  *Object = nullptr;
  return Guarded([&]() -> HRESULT {
    if (!viewer_) return E_FAIL;
    if (Child.vt != VT_I4) return E_INVALIDARG;
    if (Child.lVal == CHILDID_SELF) return AnswerObject(this, Object);
    TBarView* sub = Child.lVal == 1 ? OpenedSubViewOf(viewer_) : nullptr;
    return sub ? AnswerObject(TBarViewAccObject::For(sub), Object) : E_INVALIDARG;
  });
}

HRESULT TBarItemViewerAccObject::get_accName(VARIANT Child, BSTR* Name) {
  if (!Name) return E_INVALIDARG;
  *Name = nullptr;
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(viewer_, Child); r != S_OK) return r;
    AnsiString name = RemoveAccelMarks(viewer_->GetCaptionText());
    // Outside the toolbar look the shortcut text follows the caption after a tab, as in a menu
    // line: "Copy" with shortcut text "Ctrl+C" is read as "Copy", a tab, "Ctrl+C".
    if (!viewer_->UsesToolbarLook()) {
      const AnsiString shortCut = viewer_->Item()->GetShortCutText();
      if (!shortCut.empty()) name += "\t" + shortCut;
    }
    return AnswerText(Widen(name), Name);
  });
}

HRESULT TBarItemViewerAccObject::get_accValue(VARIANT Child, BSTR* Value) {
  if (!Value) return E_INVALIDARG;
  *Value = nullptr;
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(viewer_, Child); r != S_OK) return r;
    WideString value;
    // AnswerText is not used here because an empty value is still a value: an empty edit answers
    // S_OK with an empty string, and S_FALSE is kept for viewers that have no value at all.
    if (!viewer_->AccessibleValue(value)) return S_FALSE;
    *Value = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    return *Value ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT TBarItemViewerAccObject::get_accDescription(VARIANT Child, BSTR* Description) {
  if (!Description) return E_INVALIDARG;
  *Description = nullptr;
  if (const HRESULT r = CheckSelf(viewer_, Child); r != S_OK) return r;
  return S_FALSE;
}

HRESULT TBarItemViewerAccObject::get_accRole(VARIANT Child, VARIANT* Role) {
  if (!Role) return E_INVALIDARG;
  VariantInit(Role);
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(viewer_, Child); r != S_OK) return r;
    AnswerI4(Role, viewer_->AccessibleRole());
    return S_OK;
  });
}

HRESULT TBarItemViewerAccObject::get_accState(VARIANT Child, VARIANT* State) {
  if (!State) return E_INVALIDARG;
  VariantInit(State);
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(viewer_, Child); r != S_OK) return r;
    AnswerI4(State, BarViewerAccState(viewer_));
    return S_OK;
  });
}

HRESULT TBarItemViewerAccObject::get_accHelp(VARIANT Child, BSTR* Help) {
  return get_accDescription(Child, Help);
}

HRESULT TBarItemViewerAccObject::get_accHelpTopic(BSTR* HelpFile, VARIANT Child, long* Topic) {
  if (!HelpFile || !Topic) return E_INVALIDARG;
  *HelpFile = nullptr;
  *Topic = 0;
  if (const HRESULT r = CheckSelf(viewer_, Child); r != S_OK) return r;
  return S_FALSE;
}

HRESULT TBarItemViewerAccObject::get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut) {
  if (!Shortcut) return E_INVALIDARG;
  *Shortcut = nullptr;
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(viewer_, Child); r != S_OK) return r;
    // An accelerator counts only when the caption that shows it is drawn. For the accelerator F
    // the answer is "f" in a popup and, with an Alt key named "Alt", "Alt+f" on a bar, where the
    // letter alone would not open the item.
    char accel = viewer_->ShowsCaption() ? AccelCharOf(viewer_->GetCaptionText()) : 0;
    if (!accel) return S_FALSE;
    CharLowerBuffA(&accel, 1);
    WideString shortcut = Widen(AnsiString(1, accel));
    if (!viewer_->View()->IsPopup()) shortcut = AltKeyDisplayName() + L"+" + shortcut;
    return AnswerText(shortcut, Shortcut);
  });
}

HRESULT TBarItemViewerAccObject::get_accFocus(VARIANT* Focus) {
  if (!Focus) return E_INVALIDARG;
  VariantInit(Focus);
  if (!viewer_) return E_FAIL;
  TBarView* view = viewer_->View();
  // Being selected is not enough: outside the menu loop the selection merely follows the mouse or
  // a client, so no focus is reported.
  if (!view->State().Contains(vcInLoop) || view->Selected() != viewer_) return S_FALSE;
  AnswerI4(Focus, CHILDID_SELF);
  return S_OK;
}

HRESULT TBarItemViewerAccObject::get_accSelection(VARIANT* Selection) {
  if (!Selection) return E_INVALIDARG;
  VariantInit(Selection);
  return viewer_ ? S_FALSE : E_FAIL;
}

HRESULT TBarItemViewerAccObject::get_accDefaultAction(VARIANT Child, BSTR* Action) {
  if (!Action) return E_INVALIDARG;
  *Action = nullptr;
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(viewer_, Child); r != S_OK) return r;
    if (!IsAvailable(viewer_)) return S_FALSE;
    TBarView* view = viewer_->View();
    const wchar_t* action = L"Press";
    // The open item is tested first, since it opens submenus too and would otherwise be offered
    // "Open" while accDoDefaultAction closes it.
    if (view->OpenedViewer() == viewer_)
      action = L"Close";
    else if (viewer_->Item()->ItemTraits().Contains(itOpensSubmenu))
      action = L"Open";
    else if (view->IsPopup() || view->Style().Contains(vtActsAsMenuBar))
      action = L"Execute";
    return AnswerText(action, Action);
  });
}

HRESULT TBarItemViewerAccObject::accSelect(long Flags, VARIANT Child) {
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(viewer_, Child); r != S_OK) return r;
    // The flag must stand alone; combined with any other selection flag the request is refused.
    if (Flags != SELFLAG_TAKEFOCUS) return E_INVALIDARG;
    if (!IsFocusable(viewer_) || !(viewer_->Shown() || viewer_->Clipped())) return E_FAIL;
    TBarView* view = viewer_->View();
    view->Select(viewer_, false);
    view->BringSelectedIntoView();
    // Outside the loop a top-level viewer also queues a notice of kind 0, which BarAccNotifyDone
    // takes as moving the focus without running the item.
    if (!view->State().Contains(vcInLoop) && !view->ParentView()) viewer_->QueueAccNotice(0);
    return S_OK;
  });
}

HRESULT TBarItemViewerAccObject::accLocation(long* Left, long* Top, long* Width, long* Height,
                                             VARIANT Child) {
  if (!Left || !Top || !Width || !Height) return E_INVALIDARG;
  *Left = *Top = *Width = *Height = 0;
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(viewer_, Child); r != S_OK) return r;
    TRect r = viewer_->Bounds();
    if (const HWND wnd = WindowHandleOf(viewer_->View()))
      MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(r.Ptr()), 2);
    return AnswerLocation(r, Left, Top, Width, Height);
  });
}

HRESULT TBarItemViewerAccObject::accNavigate(long Direction, VARIANT Start, VARIANT* End) {
  if (!End) return E_INVALIDARG;
  VariantInit(End);
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(viewer_, Start); r != S_OK) return r;
    switch (Direction) {
      case NAVDIR_FIRSTCHILD:
      case NAVDIR_LASTCHILD:
        if (TBarView* sub = OpenedSubViewOf(viewer_))
          return AnswerObject(TBarViewAccObject::For(sub), End);
        return S_FALSE;
      // Up, left and previous all mean the neighbour before, and down, right and next the one
      // after, whichever way the view is laid out.
      case NAVDIR_UP:
      case NAVDIR_LEFT:
      case NAVDIR_PREVIOUS:
      case NAVDIR_DOWN:
      case NAVDIR_RIGHT:
      case NAVDIR_NEXT: {
        const bool forward =
            Direction == NAVDIR_DOWN || Direction == NAVDIR_RIGHT || Direction == NAVDIR_NEXT;
        if (TBarItemViewer* v = NeighbourViewer(viewer_, forward))
          return AnswerObject(TBarItemViewerAccObject::For(v), End);
        return S_FALSE;
      }
    }
    return S_FALSE;
  });
}

HRESULT TBarItemViewerAccObject::accHitTest(long X, long Y, VARIANT* Child) {
  if (!Child) return E_INVALIDARG;
  VariantInit(Child);
  return Guarded([&]() -> HRESULT {
    if (!viewer_) return E_FAIL;
    long left, top, width, height;
    VARIANT self;
    AnswerI4(&self, CHILDID_SELF);
    if (const HRESULT r = accLocation(&left, &top, &width, &height, self); r != S_OK) return r;
    // The right and bottom edges lie outside: with left 10 and width 20, X from 10 to 29 hits and
    // 30 does not. A zero-sized item is therefore never hit.
    if (X < left || X >= left + width || Y < top || Y >= top + height) return S_FALSE;
    AnswerI4(Child, CHILDID_SELF);
    return S_OK;
  });
}

HRESULT TBarItemViewerAccObject::accDoDefaultAction(VARIANT Child) {
  return Guarded([&]() -> HRESULT {
    if (const HRESULT r = CheckSelf(viewer_, Child); r != S_OK) return r;
    if (!IsAvailable(viewer_)) return E_FAIL;
    TBarView* view = viewer_->View();
    // On an item that is already open the action closes its submenu, and on a bar also ends the
    // menu loop. A popup leaves the loop running, since it continues for the menus above.
    if (view->OpenedViewer() == viewer_) {
      view->AbortSubPopups();
      if (view->State().Contains(vcInLoop) && !view->IsPopup()) view->FinishLoop();
    } else {
      view->Select(viewer_, false);
      view->BringSelectedIntoView();
      // The item is not run inside the client's call; a notice of kind 1 is queued, which
      // BarAccNotifyDone reads as a request for the default action.
      viewer_->QueueAccNotice(1);
    }
    return S_OK;
  });
}

HRESULT TBarItemViewerAccObject::put_accName(VARIANT Child, BSTR) {
  if (const HRESULT r = CheckSelf(viewer_, Child); r != S_OK) return r;
  return S_FALSE;
}

HRESULT TBarItemViewerAccObject::put_accValue(VARIANT Child, BSTR Value) {
  return put_accName(Child, Value);
}

// ---------------------------------------------------------------------------
// The unit

namespace {

// Whether this code runs inside a library module rather than the program.
bool InLibraryModule() {
  HMODULE self = nullptr;
  // Asks which module contains this function's own address. The unchanged-refcount flag means the
  // handle needs no FreeLibrary. GetModuleHandleA(nullptr) gives the program's module, so a
  // difference means a library.
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&InLibraryModule), &self);
  return self && self != GetModuleHandleA(nullptr);
}

}  // namespace

void BarAccessibilityInitialize() {
  LiveLock();
  TLiveList& list = Live();
  // COM is started only from the program; a library leaves it to its host. S_FALSE, meaning COM
  // was already started on this thread, counts as success and must be balanced too, whereas a real
  // failure must not be.
  if (!list.comStarted && !InLibraryModule()) list.comStarted = SUCCEEDED(CoInitialize(nullptr));
}

void BarAccessibilityFinalize() {
  // Must come before the rest: disconnecting needs COM, and destructors set off by the last
  // Release take the list's lock.
  TBarCustomAccObject::DisconnectAll();
  TLiveList& list = Live();
  if (list.comStarted) CoUninitialize();
  list.comStarted = false;
  if (list.lockReady) {
    DeleteCriticalSection(&list.lock);
    // With the flag cleared, an object made or destroyed after this point gets a fresh lock from
    // LiveLock instead of entering the deleted one.
    list.lockReady = false;
  }
}

bool BarAccessibilityComStarted() { return Live().comStarted; }

KL_CLASS_IMPL(TBarBaseAccObject)
KL_CLASS_IMPL(TBarCustomAccObject)
KL_CLASS_IMPL(TBarViewAccObject)
KL_CLASS_IMPL(TBarItemViewerAccObject)

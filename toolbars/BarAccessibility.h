// What the toolbar family tells accessibility clients, and the objects it
// hands them: one for each view (a toolbar, a menu bar or a popup menu) and
// one for each item viewer inside a view. Clients get a view's object by
// sending WM_GETOBJECT to its window and walk down from there. The system's
// accessibility library and event function are looked up at run time: on a
// system without them nothing is offered and nothing is reported.
#pragma once

#include <oleacc.h>
#include <windows.h>

#include "StartupTable.h"
#include "System.h"

class TBarView;
class TBarItemViewer;

// Standard events and object identifiers the family reports.
inline constexpr DWORD kEventSystemMenuStart = 4;
inline constexpr DWORD kEventSystemMenuEnd = 5;
inline constexpr DWORD kEventSystemMenuPopupStart = 6;
inline constexpr DWORD kEventSystemMenuPopupEnd = 7;
inline constexpr DWORD kEventObjectFocus = 0x8005;
inline constexpr LONG kObjIdWindow = 0;
inline constexpr LONG kObjIdClient = -4;

// Standard roles of the view objects.
inline constexpr int kRoleMenuBar = 2;
inline constexpr int kRoleMenuPopup = 11;
inline constexpr int kRoleToolBar = 22;

// Standard states of the item objects.
inline constexpr LONG kStateUnavailable = 0x1;
inline constexpr LONG kStateFocused = 0x4;
inline constexpr LONG kStatePressed = 0x8;
inline constexpr LONG kStateChecked = 0x10;
inline constexpr LONG kStateHotTracked = 0x80;
inline constexpr LONG kStateInvisible = 0x8000;
inline constexpr LONG kStateFocusable = 0x100000;
inline constexpr LONG kStateHasPopup = 0x40000000;

// NotifyWinEvent of user32 (looked up once, through the family's system
// queries) when the system has it; nothing otherwise.
void NotifyWinEventIfAvailable(DWORD Event, HWND Wnd, LONG ObjectId, LONG ChildId);

// ---------------------------------------------------------------------------
// The accessibility library

// The two functions of the library the family uses.
struct TAccessibilityLibrary {
  LRESULT(WINAPI* LresultFromObject)(REFIID Iid, WPARAM WParam, LPUNKNOWN Object);
  HRESULT(WINAPI* AccessibleObjectFromWindow)(HWND Wnd, DWORD ObjectId, REFIID Iid, void** Object);
};
// The library, loaded on the first call of the process (the system's error
// boxes kept away while it loads); nil when it or either function is missing.
const TAccessibilityLibrary* LoadAccessibilityLibrary();
// Forgets the lookup, so that the next LoadAccessibilityLibrary loads FileName
// ("oleacc.dll" normally). For tests of a system without the library.
void ResetAccessibilityLibrary(const char* FileName = "oleacc.dll");

// The system's own object for a window (its frame, caption and client), as
// IDispatch; fails when the library is missing or has none.
HRESULT StandardWindowObject(HWND Wnd, IDispatch** Object);
// The keyboard driver's name of the Alt key, "Alt" when it has none.
WideString AltKeyDisplayName();

// ---------------------------------------------------------------------------
// Accessibility objects

// The dispatch part every object of the family answers: none of it is
// offered. Objects are counted by their interfaces; what they describe is
// not owned and may go before them.
class TBarBaseAccObject : public TInterfacedObject, public IAccessible {
  KL_CLASS_EXTERN(TBarBaseAccObject, TInterfacedObject)
  KL_INTERFACES(TInterfacedObject, IDispatch)
  KL_PLATFORM_IUNKNOWN()
 public:
  HRESULT __stdcall GetTypeInfoCount(UINT* Count) override;
  HRESULT __stdcall GetTypeInfo(UINT Index, LCID Locale, ITypeInfo** Info) override;
  HRESULT __stdcall GetIDsOfNames(REFIID Iid, LPOLESTR* Names, UINT Count, LCID Locale,
                                  DISPID* Ids) override;
  HRESULT __stdcall Invoke(DISPID Member, REFIID Iid, LCID Locale, WORD Flags, DISPPARAMS* Params,
                           VARIANT* Result, EXCEPINFO* Exception, UINT* ArgError) override;

  // The object forgets what it describes; from now on it answers E_FAIL.
  virtual void ReleaseTarget() = 0;
};

// Objects on the process-wide list of live objects, which the shut-down
// work disconnects from their clients. The list is shared between threads
// and guarded by a critical section.
class TBarCustomAccObject : public TBarBaseAccObject {
  KL_CLASS_EXTERN(TBarCustomAccObject, TBarBaseAccObject)
 public:
  TBarCustomAccObject();
  ~TBarCustomAccObject() override;

  // Disconnects every live object from its clients.
  static void DisconnectAll();
  // How many objects are on the list.
  static int LiveCount();

 private:
  TBarCustomAccObject* prev_ = nullptr;
  TBarCustomAccObject* next_ = nullptr;
};

// The object of a view: a toolbar, a menu bar or a popup menu, whose
// children are the item objects of its accessible viewers.
class TBarViewAccObject : public TBarCustomAccObject {
  KL_CLASS_EXTERN(TBarViewAccObject, TBarCustomAccObject)
  KL_INTERFACES(TBarCustomAccObject, IAccessible)
 public:
  explicit TBarViewAccObject(TBarView* AView);
  ~TBarViewAccObject() override;

  // The view's object, made on the first request; the view keeps no count
  // on it.
  static TBarViewAccObject* For(TBarView* View);
  // View objects alive in the process.
  static int Count();

  TBarView* View() const { return view_; }
  void ReleaseTarget() override;

  HRESULT __stdcall get_accParent(IDispatch** Parent) override;
  HRESULT __stdcall get_accChildCount(long* Count) override;
  HRESULT __stdcall get_accChild(VARIANT Child, IDispatch** Object) override;
  HRESULT __stdcall get_accName(VARIANT Child, BSTR* Name) override;
  HRESULT __stdcall get_accValue(VARIANT Child, BSTR* Value) override;
  HRESULT __stdcall get_accDescription(VARIANT Child, BSTR* Description) override;
  HRESULT __stdcall get_accRole(VARIANT Child, VARIANT* Role) override;
  HRESULT __stdcall get_accState(VARIANT Child, VARIANT* State) override;
  HRESULT __stdcall get_accHelp(VARIANT Child, BSTR* Help) override;
  HRESULT __stdcall get_accHelpTopic(BSTR* HelpFile, VARIANT Child, long* Topic) override;
  HRESULT __stdcall get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut) override;
  HRESULT __stdcall get_accFocus(VARIANT* Focus) override;
  HRESULT __stdcall get_accSelection(VARIANT* Selection) override;
  HRESULT __stdcall get_accDefaultAction(VARIANT Child, BSTR* Action) override;
  HRESULT __stdcall accSelect(long Flags, VARIANT Child) override;
  HRESULT __stdcall accLocation(long* Left, long* Top, long* Width, long* Height,
                                VARIANT Child) override;
  HRESULT __stdcall accNavigate(long Direction, VARIANT Start, VARIANT* End) override;
  HRESULT __stdcall accHitTest(long X, long Y, VARIANT* Child) override;
  HRESULT __stdcall accDoDefaultAction(VARIANT Child) override;
  HRESULT __stdcall put_accName(VARIANT Child, BSTR Name) override;
  HRESULT __stdcall put_accValue(VARIANT Child, BSTR Value) override;

 private:
  TBarView* view_;
};

// The object of one item viewer; its only child is the open submenu's view
// object while the viewer's submenu is open.
class TBarItemViewerAccObject : public TBarCustomAccObject {
  KL_CLASS_EXTERN(TBarItemViewerAccObject, TBarCustomAccObject)
  KL_INTERFACES(TBarCustomAccObject, IAccessible)
 public:
  explicit TBarItemViewerAccObject(TBarItemViewer* AViewer);
  ~TBarItemViewerAccObject() override;

  // The viewer's object, made on the first request; the viewer keeps no
  // count on it.
  static TBarItemViewerAccObject* For(TBarItemViewer* Viewer);
  // Item objects alive in the process.
  static int Count();

  TBarItemViewer* Viewer() const { return viewer_; }
  void ReleaseTarget() override;
  // The deferred part of a select (Kind 0) or a default action (Kind 1),
  // run from the click queue once the client's call has returned.
  void AccNotifyDone(WPARAM Kind);

  HRESULT __stdcall get_accParent(IDispatch** Parent) override;
  HRESULT __stdcall get_accChildCount(long* Count) override;
  HRESULT __stdcall get_accChild(VARIANT Child, IDispatch** Object) override;
  HRESULT __stdcall get_accName(VARIANT Child, BSTR* Name) override;
  HRESULT __stdcall get_accValue(VARIANT Child, BSTR* Value) override;
  HRESULT __stdcall get_accDescription(VARIANT Child, BSTR* Description) override;
  HRESULT __stdcall get_accRole(VARIANT Child, VARIANT* Role) override;
  HRESULT __stdcall get_accState(VARIANT Child, VARIANT* State) override;
  HRESULT __stdcall get_accHelp(VARIANT Child, BSTR* Help) override;
  HRESULT __stdcall get_accHelpTopic(BSTR* HelpFile, VARIANT Child, long* Topic) override;
  HRESULT __stdcall get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut) override;
  HRESULT __stdcall get_accFocus(VARIANT* Focus) override;
  HRESULT __stdcall get_accSelection(VARIANT* Selection) override;
  HRESULT __stdcall get_accDefaultAction(VARIANT Child, BSTR* Action) override;
  HRESULT __stdcall accSelect(long Flags, VARIANT Child) override;
  HRESULT __stdcall accLocation(long* Left, long* Top, long* Width, long* Height,
                                VARIANT Child) override;
  HRESULT __stdcall accNavigate(long Direction, VARIANT Start, VARIANT* End) override;
  HRESULT __stdcall accHitTest(long X, long Y, VARIANT* Child) override;
  HRESULT __stdcall accDoDefaultAction(VARIANT Child) override;
  HRESULT __stdcall put_accName(VARIANT Child, BSTR Name) override;
  HRESULT __stdcall put_accValue(VARIANT Child, BSTR Value) override;

 private:
  TBarItemViewer* viewer_;
};

// The deferred part of a select (Kind 0) or default action (Kind 1) on
// Viewer, which the click queue runs. It does not need the viewer's object:
// a client that let go of the object right after its call still gets what
// it asked for.
void BarAccNotifyDone(TBarItemViewer* Viewer, WPARAM Kind);

// The item state the item objects report (kState* bits).
LONG BarViewerAccState(TBarItemViewer* Viewer);

// ---------------------------------------------------------------------------
// The unit

// After the previous start-up step: the component object library for this
// thread (not in a library module). At shut-down every live object is
// disconnected from its clients and the library let go.
void BarAccessibilityInitialize();
void BarAccessibilityFinalize();
// Whether the start-up step's CoInitialize succeeded (and is to be balanced).
bool BarAccessibilityComStarted();
inline constexpr TUnitEntry BarAccessibilityUnit{"BarAccessibility", BarAccessibilityInitialize,
                                                 BarAccessibilityFinalize};

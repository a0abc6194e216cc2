// Window messages as the controls see them: the message record, its typed
// views, and the numbers of the framework's own notifications (CM_) and of
// the notifications a parent reflects to the child that sent them (CN_).
#pragma once

#include <windows.h>

#include <cstdint>

// ---------------------------------------------------------------------------
// Framework notifications

inline constexpr UINT CM_BASE = 0xB000;
// The offsets are written out one by one, so a name keeps its number when another is added.
// CM_ACTIVATE is the base itself, 0xB000, which lies in the range Windows leaves to applications
// (WM_APP, 0x8000, up to 0xBFFF).
inline constexpr UINT CM_ACTIVATE = CM_BASE + 0;
inline constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
inline constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
inline constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
inline constexpr UINT CM_CANCELMODE = CM_BASE + 4;
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
inline constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
inline constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
inline constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr UINT CM_HITTEST = CM_BASE + 10;
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
inline constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
inline constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
inline constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
inline constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
inline constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
inline constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
inline constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
inline constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
inline constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
inline constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
inline constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
inline constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
inline constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
inline constexpr UINT CM_ENTER = CM_BASE + 26;
inline constexpr UINT CM_EXIT = CM_BASE + 27;
inline constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
inline constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
inline constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
inline constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
inline constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
inline constexpr UINT CM_RELEASE = CM_BASE + 33;
inline constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
inline constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
inline constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
// The system settings changed (from WM_SETTINGCHANGE; WParam and LParam as there).
inline constexpr UINT CM_WININICHANGE = CM_BASE + 37;
inline constexpr UINT CM_FONTCHANGE = CM_BASE + 38;
inline constexpr UINT CM_TIMECHANGE = CM_BASE + 39;
inline constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
inline constexpr UINT CM_UIACTIVATE = CM_BASE + 41;
inline constexpr UINT CM_UIDEACTIVATE = CM_BASE + 42;
inline constexpr UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
inline constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
inline constexpr UINT CM_GETDATALINK = CM_BASE + 45;
inline constexpr UINT CM_CHILDKEY = CM_BASE + 46;
inline constexpr UINT CM_DRAG = CM_BASE + 47;
inline constexpr UINT CM_HINTSHOW = CM_BASE + 48;
inline constexpr UINT CM_DIALOGHANDLE = CM_BASE + 49;
inline constexpr UINT CM_ISTOOLCONTROL = CM_BASE + 50;
inline constexpr UINT CM_RECREATEWND = CM_BASE + 51;
inline constexpr UINT CM_INVALIDATE = CM_BASE + 52;
inline constexpr UINT CM_SYSFONTCHANGED = CM_BASE + 53;
inline constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
inline constexpr UINT CM_CHANGED = CM_BASE + 55;
inline constexpr UINT CM_DOCKCLIENT = CM_BASE + 56;
inline constexpr UINT CM_UNDOCKCLIENT = CM_BASE + 57;
inline constexpr UINT CM_FLOAT = CM_BASE + 58;
inline constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
inline constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
inline constexpr UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
inline constexpr UINT CM_ALLCHILDRENFLIPPED = CM_BASE + 62;
inline constexpr UINT CM_ACTIONUPDATE = CM_BASE + 63;
inline constexpr UINT CM_ACTIONEXECUTE = CM_BASE + 64;
inline constexpr UINT CM_HINTSHOWPAUSE = CM_BASE + 65;
// Offset 66 gives 0xB042, the highest of the counted numbers. A number added after it has to stay
// below 0xB054, that is below offset 84.
inline constexpr UINT CM_DOCKNOTIFICATION = CM_BASE + 66;
// The component wheel message: a wheel turn offered to the focused control first.
inline constexpr UINT CM_MOUSEWHEEL = CM_BASE + WM_MOUSEWHEEL;

// Pins some of the numbers in decimal, so that a changed base or offset stops the build.
// CM_MOUSEWHEEL, for instance, is 0xB000 + 0x020A = 0xB20A = 45578.
static_assert(CM_ACTIVATE == 45056 && CM_FONTCHANGED == 45070 && CM_APPKEYDOWN == 45078 &&
              CM_APPSYSCOMMAND == 45079 && CM_WININICHANGE == 45093 && CM_MOUSEWHEEL == 45578);
// 0xB054 belongs to the tray icon's callback message.
static_assert(CM_DOCKNOTIFICATION < 0xB054 && CM_MOUSEWHEEL > 0xB054);

// ---------------------------------------------------------------------------
// Reflected notifications: CN_BASE + the message the parent received.

inline constexpr UINT CN_BASE = 0xBC00;
// The sum keeps the original number recoverable: WM_COMMAND is 0x0111, so CN_COMMAND is 0xBD11,
// and taking CN_BASE away gives 0x0111 again. Messages below WM_USER (0x0400) land in 0xBC00 to
// 0xBFFF, above the CM_ numbers.
inline constexpr UINT CN_CHARTOITEM = CN_BASE + WM_CHARTOITEM;
inline constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
inline constexpr UINT CN_COMPAREITEM = CN_BASE + WM_COMPAREITEM;
inline constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
inline constexpr UINT CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
inline constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
inline constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
inline constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
inline constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
inline constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
inline constexpr UINT CN_DELETEITEM = CN_BASE + WM_DELETEITEM;
inline constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
inline constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
inline constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
inline constexpr UINT CN_PARENTNOTIFY = CN_BASE + WM_PARENTNOTIFY;
inline constexpr UINT CN_VKEYTOITEM = CN_BASE + WM_VKEYTOITEM;
inline constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
inline constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
inline constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
inline constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
inline constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
inline constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
inline constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

// WM_KEYDOWN, WM_KEYUP and WM_CHAR are 0x0100 to 0x0102, so their reflected forms are consecutive
// too.
static_assert(CN_KEYDOWN == 0xBD00 && CN_KEYUP == 0xBD01 && CN_CHAR == 0xBD02);

// ---------------------------------------------------------------------------
// The message record and its typed views.
//
// Handlers receive the record as the view of their message:
//   void WMSize(TWMSize& Message);   Message.Width(), Message.Result = 0;
// A view adds no data, only readers (and writers where handlers change a
// field), so any view of a record is the record itself.

struct TMessage {
  UINT Msg = 0;
  // Both parameters keep their full pointer width, because several views read handles and pointers
  // out of them.
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  // The answer to the sender. Its meaning depends on the message; zero until a handler sets it.
  LRESULT Result = 0;

  // The four word readers see the low 32 bits and give unsigned values: 0x00010005 reads as low 5
  // and high 1, and a coordinate of -1 would read as 65535. Views that need a sign cast to short
  // themselves.
  WORD WParamLo() const { return LOWORD(WParam); }
  WORD WParamHi() const { return HIWORD(WParam); }
  WORD LParamLo() const { return LOWORD(LParam); }
  WORD LParamHi() const { return HIWORD(LParam); }

  // The record seen as one of its views.
  template <class View>
  View& As() {
    // The cast below is a plain downcast that does not look at Msg, so the caller must have tested
    // the message number first. A view that gained a data member would reach past the end of the
    // record; this check stops the build instead.
    static_assert(sizeof(View) == sizeof(TMessage), "a view adds no data");
    return static_cast<View&>(*this);
  }
};

// A point of two 16-bit coordinates, as mouse messages carry it.
struct TSmallPoint {
  short x = 0;
  short y = 0;
};

// The casts to short bring the sign back: 0xFFFF0005 becomes x = 5, y = -1.
inline TSmallPoint LParamToSmallPoint(LPARAM l) {
  return TSmallPoint{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
}
// The step through DWORD keeps the upper half of a 64-bit LPARAM zero when y is negative: (5, -1)
// packs to 0xFFFF0005 without sign extension. Coordinates outside -32768 to 32767 are cut to 16
// bits, so 40000 reads back as -25536.
inline LPARAM SmallPointToLParam(int x, int y) {
  return static_cast<LPARAM>(
      static_cast<DWORD>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))));
}

// WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYS..., CN_KEY..., CM_DIALOGKEY, CM_DIALOGCHAR.
struct TWMKey : TMessage {
  // A virtual key code in the key-down and key-up messages, a character in the char messages.
  WORD CharCode() const { return LOWORD(WParam); }
  // Replaces the whole of WParam, not just its low word.
  void SetCharCode(WORD Value) { WParam = Value; }
  // The low 32 bits of LParam: repeat count in the low word, then the scan code and the key state
  // flags, with bit 29 telling that Alt was down.
  LONG KeyData() const { return static_cast<LONG>(LParam); }
};
using TWMKeyDown = TWMKey;
using TWMKeyUp = TWMKey;
using TWMChar = TWMKey;
using TWMSysKeyDown = TWMKey;
using TWMSysKeyUp = TWMKey;
using TWMSysChar = TWMKey;
using TCMDialogKey = TWMKey;
using TCMDialogChar = TWMKey;
using TCMChildKey = TWMKey;
using TCMWantSpecialKey = TWMKey;

// Mouse button and move messages: key flags (MK_) and client coordinates.
struct TWMMouse : TMessage {
  WORD Keys() const { return LOWORD(WParam); }
  // Signed, because a window that has captured the mouse also gets positions left of or above its
  // client area.
  int XPos() const { return static_cast<short>(LOWORD(LParam)); }
  int YPos() const { return static_cast<short>(HIWORD(LParam)); }
  TSmallPoint Pos() const { return LParamToSmallPoint(LParam); }
  // Writes both coordinates at once; to move one, pass the other's present value along.
  void SetPos(int X, int Y) { LParam = SmallPointToLParam(X, Y); }
};
using TWMLButtonDown = TWMMouse;
using TWMLButtonUp = TWMMouse;
using TWMLButtonDblClk = TWMMouse;
using TWMRButtonDown = TWMMouse;
using TWMRButtonUp = TWMMouse;
using TWMRButtonDblClk = TWMMouse;
using TWMMButtonDown = TWMMouse;
using TWMMButtonUp = TWMMouse;
using TWMMButtonDblClk = TWMMouse;
using TWMMouseMove = TWMMouse;

// WM_MOUSEWHEEL: key flags, the turn (multiples of WHEEL_DELTA) and screen coordinates.
struct TWMMouseWheel : TMessage {
  WORD Keys() const { return LOWORD(WParam); }
  // The sign gives the direction: a high word of 0xFF88 is -120, one notch towards the user.
  int WheelDelta() const { return static_cast<short>(HIWORD(WParam)); }
  // Negative on a monitor left of or above the primary one. Unlike the positions in TWMMouse,
  // these need converting before they are compared with client coordinates.
  int XPos() const { return static_cast<short>(LOWORD(LParam)); }
  int YPos() const { return static_cast<short>(HIWORD(LParam)); }
};

// WM_HSCROLL, WM_VSCROLL and their CN_ forms.
struct TWMScroll : TMessage {
  int ScrollCode() const { return static_cast<short>(LOWORD(WParam)); }
  // Carries a position just for SB_THUMBPOSITION and SB_THUMBTRACK, and no more than 16 bits of
  // it; GetScrollInfo gives the full value for longer ranges.
  int Pos() const { return static_cast<short>(HIWORD(WParam)); }
  // Null when the window's own scroll bar was used rather than a scroll bar control.
  HWND ScrollBar() const { return reinterpret_cast<HWND>(LParam); }
};
using TWMHScroll = TWMScroll;
using TWMVScroll = TWMScroll;

// The point is in screen coordinates, signed for monitors left of or above the primary one. The
// handler answers with an HT code in Result.
struct TWMNCHitTest : TMessage {
  int XPos() const { return static_cast<short>(LOWORD(LParam)); }
  int YPos() const { return static_cast<short>(HIWORD(LParam)); }
};

struct TWMNCCalcSize : TMessage {
  bool CalcValidRects() const { return WParam != 0; }
  // When CalcValidRects() is false, LParam points to a single RECT. It coincides with rgrc[0], the
  // first member, so nothing beyond rgrc[0] may be touched in that case.
  NCCALCSIZE_PARAMS* CalcSize_Params() const {
    return reinterpret_cast<NCCALCSIZE_PARAMS*>(LParam);
  }
};

// The structure belongs to the sender. During WM_WINDOWPOSCHANGING a handler may edit it to alter
// the coming move or resize; by WM_WINDOWPOSCHANGED the change has been made.
struct TWMWindowPosMsg : TMessage {
  WINDOWPOS* WindowPos() const { return reinterpret_cast<WINDOWPOS*>(LParam); }
};
using TWMWindowPosChanged = TWMWindowPosMsg;
using TWMWindowPosChanging = TWMWindowPosMsg;

struct TWMDrawItem : TMessage {
  // Zero when a menu item is to be drawn; otherwise the control's identifier.
  UINT Ctl() const { return static_cast<UINT>(WParam); }
  DRAWITEMSTRUCT* DrawItemStruct() const { return reinterpret_cast<DRAWITEMSTRUCT*>(LParam); }
};

// The handler answers through the pointer, by filling in itemWidth and itemHeight.
struct TWMMeasureItem : TMessage {
  UINT IDCtl() const { return static_cast<UINT>(WParam); }
  MEASUREITEMSTRUCT* MeasureItemStruct() const {
    return reinterpret_cast<MEASUREITEMSTRUCT*>(LParam);
  }
};

struct TWMDeleteItem : TMessage {
  DELETEITEMSTRUCT* DeleteItemStruct() const { return reinterpret_cast<DELETEITEMSTRUCT*>(LParam); }
};

// Result takes the order of the two items: -1, 0 or 1 as the first sorts before, equal to or after
// the second.
struct TWMCompareItem : TMessage {
  COMPAREITEMSTRUCT* CompareItemStruct() const {
    return reinterpret_cast<COMPAREITEMSTRUCT*>(LParam);
  }
};

struct TWMCommand : TMessage {
  WORD ItemID() const { return LOWORD(WParam); }
  // Zero for a menu choice and 1 for an accelerator. BN_CLICKED is zero as well, so a null Ctl()
  // is what tells a menu choice from a button click.
  WORD NotifyCode() const { return HIWORD(WParam); }
  HWND Ctl() const { return reinterpret_cast<HWND>(LParam); }
};

struct TWMNotify : TMessage {
  int IDCtrl() const { return static_cast<int>(WParam); }
  // Points to the common header of a structure that is often longer; the code field tells which
  // type it may be cast to.
  NMHDR* NMHdr() const { return reinterpret_cast<NMHDR*>(LParam); }
};

struct TWMSetCursor : TMessage {
  HWND CursorWnd() const { return reinterpret_cast<HWND>(WParam); }
  // Signed, since hit-test codes go below zero: HTERROR is -2 and HTTRANSPARENT is -1.
  int HitTest() const { return static_cast<short>(LOWORD(LParam)); }
  WORD MouseMsg() const { return HIWORD(LParam); }
};

using TWMGetDlgCode = TMessage;
using TWMNoParams = TMessage;
using TWMCancelMode = TMessage;
using TWMDestroy = TMessage;
using TWMNCDestroy = TMessage;
using TWMClose = TMessage;

struct TWMSize : TMessage {
  UINT SizeType() const { return static_cast<UINT>(WParam); }
  // Read unsigned, unlike the positions in TWMMove: a client area has no negative size, and this
  // way values up to 65535 come through.
  int Width() const { return LOWORD(LParam); }
  int Height() const { return HIWORD(LParam); }
};

// The place of the client area's upper left corner, not of the window frame. It can be negative.
struct TWMMove : TMessage {
  int XPos() const { return static_cast<short>(LOWORD(LParam)); }
  int YPos() const { return static_cast<short>(HIWORD(LParam)); }
};

// WM_PAINT (a DC in WParam paints on it instead of the window's update region),
// WM_ERASEBKGND and WM_PRINTCLIENT.
struct TWMPaint : TMessage {
  // Null in an ordinary WM_PAINT, where the painter must obtain its own DC with BeginPaint.
  HDC DC() const { return reinterpret_cast<HDC>(WParam); }
  void SetDC(HDC Value) { WParam = reinterpret_cast<WPARAM>(Value); }
};
using TWMEraseBkgnd = TWMPaint;
using TWMPrintClient = TWMPaint;

struct TWMSetFocus : TMessage {
  // The window at the other end of the change: the one losing the focus in WM_SETFOCUS, the one
  // gaining it in WM_KILLFOCUS. It may be null.
  HWND FocusedWnd() const { return reinterpret_cast<HWND>(WParam); }
};
using TWMKillFocus = TWMSetFocus;

struct TWMActivate : TMessage {
  // One of WA_INACTIVE, WA_ACTIVE and WA_CLICKACTIVE, so any nonzero value means activation.
  WORD Active() const { return LOWORD(WParam); }
  bool Minimized() const { return HIWORD(WParam) != 0; }
  // The other window taking part in the change, not the receiver; it may be null.
  HWND ActiveWindow() const { return reinterpret_cast<HWND>(LParam); }
};

struct TWMNCActivate : TMessage {
  bool Active() const { return WParam != 0; }
};

struct TWMActivateApp : TMessage {
  bool Active() const { return WParam != 0; }
  DWORD ThreadId() const { return static_cast<DWORD>(LParam); }
};

struct TWMSysCommand : TMessage {
  // Comes back unmasked. Windows uses the four low bits itself, so mask with 0xFFF0 before
  // comparing with an SC_ value: 0xF012 & 0xFFF0 is 0xF010, SC_MOVE.
  UINT CmdType() const { return static_cast<UINT>(WParam); }
  int XPos() const { return static_cast<short>(LOWORD(LParam)); }
  int YPos() const { return static_cast<short>(HIWORD(LParam)); }
};

// The point is in screen coordinates; (-1, -1) when the menu key started it.
struct TWMContextMenu : TMessage {
  // The window that was clicked, which may be a child of the one receiving the message.
  HWND hWnd() const { return reinterpret_cast<HWND>(WParam); }
  int XPos() const { return static_cast<short>(LOWORD(LParam)); }
  int YPos() const { return static_cast<short>(HIWORD(LParam)); }
};

struct TWMTimer : TMessage {
  UINT_PTR TimerID() const { return static_cast<UINT_PTR>(WParam); }
};

// The handler sets text and background colours on ChildDC() and returns a brush for the background
// in Result.
struct TWMCtlColor : TMessage {
  HDC ChildDC() const { return reinterpret_cast<HDC>(WParam); }
  HWND ChildWnd() const { return reinterpret_cast<HWND>(LParam); }
};

struct TWMSetText : TMessage {
  const char* Text() const { return reinterpret_cast<const char*>(LParam); }
};

struct TWMGetText : TMessage {
  // The buffer size in characters, the terminating zero included; Result reports the number copied
  // without it.
  int TextMax() const { return static_cast<int>(WParam); }
  char* Text() const { return reinterpret_cast<char*>(LParam); }
};

struct TWMSetFont : TMessage {
  // Null asks for the system font.
  HFONT Font() const { return reinterpret_cast<HFONT>(WParam); }
  bool Redraw() const { return LParam != 0; }
};

struct TWMGetMinMaxInfo : TMessage {
  // Windows fills in its defaults before sending, so a handler changes just the limits it cares
  // about.
  MINMAXINFO* MinMaxInfo() const { return reinterpret_cast<MINMAXINFO*>(LParam); }
};

struct TWMSettingChange : TMessage {
  UINT Flag() const { return static_cast<UINT>(WParam); }
  // May be null; test it before comparing the name.
  const char* Section() const { return reinterpret_cast<const char*>(LParam); }
};
using TWMWinIniChange = TWMSettingChange;

struct TWMShowWindow : TMessage {
  bool Show() const { return WParam != 0; }
  // Zero when a ShowWindow call caused the message; otherwise an SW_ reason, such as the parent
  // being minimized.
  UINT Status() const { return static_cast<UINT>(LParam); }
};

struct TWMEnable : TMessage {
  bool Enabled() const { return WParam != 0; }
};

struct TWMCaptureChanged : TMessage {
  // Null when the capture was released without another window taking it.
  HWND NewCapture() const { return reinterpret_cast<HWND>(LParam); }
};

using TWMQueryEndSession = TMessage;
using TWMEndSession = TMessage;

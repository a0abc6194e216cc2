#include "Cursors.h"

namespace {

// The system cursors of the standard identifiers -22 .. -1. The framework's
// own drag, split and wait pictures are taken from the nearest system cursor.
HCURSOR StandardCursor(TCursor index) {
  LPCSTR id = nullptr;
  switch (index) {
    case crArrow:
    case crDrag:
    case crMultiDrag:
      id = IDC_ARROW;
      break;
    case crCross:
      id = IDC_CROSS;
      break;
    case crIBeam:
      id = IDC_IBEAM;
      break;
    case crSizeAll:
      id = IDC_SIZEALL;
      break;
    case crSizeNESW:
      id = IDC_SIZENESW;
      break;
    case crSizeNS:
    case crVSplit:
      id = IDC_SIZENS;
      break;
    case crSizeNWSE:
      id = IDC_SIZENWSE;
      break;
    case crSizeWE:
    case crHSplit:
      id = IDC_SIZEWE;
      break;
    case crUpArrow:
      id = IDC_UPARROW;
      break;
    case crHourGlass:
      id = IDC_WAIT;
      break;
    case crNoDrop:
    case crNo:
      id = IDC_NO;
      break;
    case crSQLWait:
    case crAppStart:
      id = IDC_APPSTARTING;
      break;
    case crHelp:
      id = IDC_HELP;
      break;
    case crHandPoint:
      id = IDC_HAND;
      break;
    default:
      return nullptr;
  }
  return LoadCursorA(nullptr, id);
}

}  // namespace

TScreenCursors::TScreenCursors() : default_(LoadCursorA(nullptr, IDC_ARROW)) {}

TScreenCursors::~TScreenCursors() {
  for (auto& entry : custom_) DestroyCursor(entry.second);
}

HCURSOR TScreenCursors::Cursors(TCursor Index) const {
  if (Index == crDefault) return default_;
  auto it = custom_.find(Index);
  if (it != custom_.end()) return it->second;
  if (Index == crNone) return nullptr;
  if (Index < 0 && Index >= crSizeAll) {
    if (HCURSOR h = StandardCursor(Index)) return h;
  }
  return default_;
}

void TScreenCursors::SetCursors(TCursor Index, HCURSOR Handle) {
  if (Index == crDefault) {
    default_ = Handle ? Handle : LoadCursorA(nullptr, IDC_ARROW);
    return;
  }
  auto it = custom_.find(Index);
  if (it != custom_.end()) {
    if (it->second == Handle) return;
    DestroyCursor(it->second);
    custom_.erase(it);
  }
  if (Handle) custom_[Index] = Handle;
}

void TScreenCursors::SetCursor(TCursor Value) {
  if (Value == cursor_) return;
  cursor_ = Value;
  if (Value == crDefault) {
    POINT p{};
    GetCursorPos(&p);
    HWND wnd = WindowFromPoint(p);
    if (wnd && GetWindowThreadProcessId(wnd, nullptr) == GetCurrentThreadId()) {
      LRESULT code = SendMessageA(wnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
      SendMessageA(wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd),
                   MAKELPARAM(static_cast<WORD>(code), WM_MOUSEMOVE));
      return;
    }
  }
  ::SetCursor(Cursors(Value));
}

void LoadCursorResource(TScreenCursors& Table, TCursor Index, HINSTANCE Instance,
                        const AnsiString& ResName) {
  // Not shared, so that the table may destroy it.
  HCURSOR h = static_cast<HCURSOR>(
      LoadImageA(Instance, ResName.c_str(), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
  if (!h) throw EResNotFound(SResNotFound, {ResName});
  Table.SetCursors(Index, h);
}

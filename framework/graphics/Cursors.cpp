/*
 * Answers a cursor handle for a numeric identifier and keeps the cursor the whole screen shows. A
 * lookup tries the registered cursors before the system's and falls back to the default cursor.
 * The two loaders turn a module resource into an unshared cursor and hand it to SetCursors, whose
 * table then owns it. SetCursor shows the chosen one at once or, for crDefault, lets the window
 * under the mouse decide.
 */
#include "Cursors.h"

#include <algorithm>
#include <vector>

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
      // Tells the caller to fall back: an unassigned number such as -5 ends here and Cursors
      // answers the default cursor.
      return nullptr;
  }
  // A null instance loads a shared system cursor, which must not be destroyed; so it is not put
  // into custom_.
  return LoadCursorA(nullptr, id);
}

}  // namespace

TScreenCursors::TScreenCursors() : default_(LoadCursorA(nullptr, IDC_ARROW)) {}

TScreenCursors::~TScreenCursors() {
  for (auto& entry : custom_) DestroyCursor(entry.second);
}

// Registered cursors are looked up before crNone and the standard ones, so registering under a
// standard identifier overrides it.
HCURSOR TScreenCursors::Cursors(TCursor Index) const {
  if (Index == crDefault) return default_;
  auto it = custom_.find(Index);
  if (it != custom_.end()) return it->second;
  if (Index == crNone) return nullptr;
  // crSizeAll (-22) is the lowest standard identifier, so it serves as the lower bound.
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
    // Without this test, registering the same handle again would destroy it and then store the
    // dead handle.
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
    // A window of another thread is not asked; the default cursor is then set directly below.
    if (wnd && GetWindowThreadProcessId(wnd, nullptr) == GetCurrentThreadId()) {
      // WM_SETCURSOR carries the hit-test code in its low word, so the window is first asked which
      // of its parts lies under the mouse.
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

void LoadCursorFileResource(TScreenCursors& Table, TCursor Index, HINSTANCE Instance,
                            const AnsiString& ResName) {
  HRSRC res = FindResourceA(Instance, ResName.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
  const BYTE* file = nullptr;
  DWORD size = 0;
  if (res) {
    HGLOBAL data = LoadResource(Instance, res);
    file = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
    size = SizeofResource(Instance, res);
  }
  auto word = [&](DWORD At) { return static_cast<WORD>(file[At] | (file[At + 1] << 8)); };
  auto dword = [&](DWORD At) { return static_cast<DWORD>(word(At) | (word(At + 2) << 16)); };
  // The file header (reserved 0, type 2: cursors, a count), then the first entry.
  if (!file || size < 22 || word(0) != 0 || word(2) != 2 || word(4) == 0)
    throw EResNotFound(SResNotFound, {ResName});
  // A size byte of 0 stands for 256, which does not fit in a byte.
  const int width = file[6] ? file[6] : 256, height = file[7] ? file[7] : 256;
  const DWORD bytes = dword(14), offset = dword(18);
  // Subtracting avoids an overflow in offset + bytes. With size 1000, offset 900 and bytes 200,
  // 200 > 100 raises.
  if (offset > size || bytes > size - offset) throw EResNotFound(SResNotFound, {ResName});
  // A cursor resource is the image behind its hot spot.
  std::vector<BYTE> image(4 + bytes);
  // Bytes 10 to 13 of the file are the entry's hot spot, x then y, low byte first.
  image[0] = file[10];
  image[1] = file[11];
  image[2] = file[12];
  image[3] = file[13];
  std::copy_n(file + offset, bytes, image.begin() + 4);
  // FALSE asks for a cursor rather than an icon, which makes the call read the four hot spot bytes
  // first.
  HICON cursor = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), FALSE,
                                          0x00030000, width, height, LR_DEFAULTCOLOR);
  if (!cursor) throw EResNotFound(SResNotFound, {ResName});
  Table.SetCursors(Index, static_cast<HCURSOR>(cursor));
}

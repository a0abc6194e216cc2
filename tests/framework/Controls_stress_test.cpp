// Lifetime under stress: thousands of random creations, frees, reparentings,
// free notifications, drags, captures, focus moves and mouse input on one tree
// of components and controls. Nothing may crash, and once everything is freed
// the process holds as many windows and GDI objects as before.
#include <windows.h>
#include <winternl.h>

#include <random>

#include "Controls.h"
#include "ExtCtrls.h"
#include "FormsFixture.h"

namespace {

// The process's GDI objects: the entries of its GDI handle table in use (the
// table the PEB points to; Wine keeps the same layout).
int GdiObjectCount() {
  struct Entry {
    UINT64 Object;
    USHORT ProcessId;
    USHORT Count;
    USHORT Unique;
    UCHAR Type;
    UCHAR Flags;
    UINT64 UserPointer;
  };
  static_assert(sizeof(Entry) == 24);
  using QueryInformation = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
  auto query = reinterpret_cast<QueryInformation>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION info{};
  if (!query ||
      query(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof(info), nullptr) != 0)
    return -1;
  auto* peb = reinterpret_cast<BYTE*>(info.PebBaseAddress);
  auto* table = *reinterpret_cast<Entry**>(peb + 0xF8);  // GdiSharedHandleTable
  if (!table) return -1;
  int n = 0;
  for (int i = 0; i < 0x10000; ++i) n += table[i].Type != 0;
  return n;
}

// The thread's windows: top-level, children and message-only ones.
int WindowCount() {
  int n = 0;
  DWORD thread = GetCurrentThreadId();
  auto countChildren = [](HWND, LPARAM p) -> BOOL {
    ++*reinterpret_cast<int*>(p);
    return TRUE;
  };
  EnumThreadWindows(
      thread,
      [](HWND w, LPARAM p) -> BOOL {
        ++*reinterpret_cast<int*>(p);
        EnumChildWindows(
            w,
            [](HWND, LPARAM q) -> BOOL {
              ++*reinterpret_cast<int*>(q);
              return TRUE;
            },
            p);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&n));
  for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
       w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr)) {
    if (GetWindowThreadProcessId(w, nullptr) != thread) continue;
    ++n;
    EnumChildWindows(w, countChildren, reinterpret_cast<LPARAM>(&n));
  }
  return n;
}

// Hears free notifications (and counts them) like a component holding links.
class TListener : public TComponent {
  KL_CLASS(TListener, TComponent)
 public:
  using TComponent::TComponent;
  int removals = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) ++removals;
  }
};

class ControlsStress : public FormsTest {
 protected:
  struct Live {
    TComponent* obj;
    TLiveToken alive;
  };

  void Run(int operations, unsigned seed) {
    std::mt19937 rng(seed);
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    TForm* form = Create<TForm>(nullptr);
    form->SetBounds(50, 50, 400, 300);
    ShowOnTop(form);
    std::vector<Live> objs{{form, TLiveToken(form)}};

    auto prune = [&] { std::erase_if(objs, [](const Live& l) { return !l.alive; }); };
    auto any = [&]() -> TComponent* { return objs[below(static_cast<int>(objs.size()))].obj; };
    auto anyOf = [&]<class T>(T*) -> T* {
      std::vector<T*> of;
      for (const Live& l : objs)
        if (auto* t = dynamic_cast<T*>(l.obj)) of.push_back(t);
      return of.empty() ? nullptr : of[below(static_cast<int>(of.size()))];
    };
    auto anyControl = [&] { return anyOf(static_cast<TControl*>(nullptr)); };
    auto anyWindowed = [&] { return anyOf(static_cast<TWinControl*>(nullptr)); };
    auto clientPoint = [&] { return TPoint(below(400), below(300)); };

    for (int i = 0; i < operations; ++i) {
      prune();
      if (!objs.empty() && objs[0].obj != form) break;  // the root must outlive the run
      int op = below(100);
      try {
        if (op < 25) {  // create
          TComponent* owner = below(5) ? any() : nullptr;
          TComponent* made = nullptr;
          switch (below(5)) {
            case 0:
              made = Create<TListener>(owner);
              break;
            case 1:
              made = Create<TTimer>(owner);
              static_cast<TTimer*>(made)->SetInterval(1 + below(5));
              break;
            case 2:
              made = Create<TGraphicControl>(owner);
              break;
            default:
              made = Create<TCustomControl>(owner);
              static_cast<TWinControl*>(made)->SetTabStop(true);
          }
          objs.push_back({made, TLiveToken(made)});
          if (auto* c = dynamic_cast<TControl*>(made)) {
            c->SetBounds(below(300), below(200), 10 + below(100), 10 + below(80));
            if (below(5)) c->SetParent(anyWindowed());
          }
        } else if (op < 38) {  // free (never the root)
          TComponent* c = any();
          if (c != form) c->Free();
        } else if (op < 50) {  // reparent
          TControl* c = anyControl();
          TWinControl* p = below(6) ? anyWindowed() : nullptr;
          auto* w = dynamic_cast<TWinControl*>(c);
          if (c && c != form && c != p && !(w && p && w->ContainsControl(p))) c->SetParent(p);
        } else if (op < 60) {  // free notifications, both ways
          TComponent* a = any();
          TComponent* b = any();
          if (below(4))
            a->FreeNotification(b);
          else
            a->RemoveFreeNotification(b);
        } else if (op < 65) {  // a drag
          if (below(3) == 0) {
            CancelDrag();
          } else if (TControl* c = anyControl(); c && c != form && !DragControl()) {
            c->BeginDrag(below(2) == 0, below(2) ? 1000 : 2);
          }
        } else if (op < 70) {  // the capture
          SetCaptureControl(below(3) ? anyControl() : nullptr);
        } else if (op < 76) {  // the focus
          TWinControl* c = anyWindowed();
          if (c && c->CanFocus()) c->SetFocus();
        } else if (op < 88) {  // the mouse
          TPoint p = form->ClientToScreen(clientPoint());
          SetCursorPos(p.X, p.Y);
          HWND target = GetCapture() ? GetCapture() : form->Handle();
          POINT client = p;
          ScreenToClient(target, &client);
          static const UINT msgs[] = {WM_MOUSEMOVE,   WM_MOUSEMOVE, WM_MOUSEMOVE,
                                      WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEWHEEL};
          UINT msg = msgs[below(6)];
          WPARAM w = msg == WM_MOUSEWHEEL ? MAKEWPARAM(0, WHEEL_DELTA) : 0;
          LPARAM l =
              msg == WM_MOUSEWHEEL ? MAKELPARAM(p.X, p.Y) : SmallPointToLParam(client.x, client.y);
          SendMessageA(target, msg, w, l);
        } else if (op < 93) {  // visibility
          if (TControl* c = anyControl(); c && c != form) c->SetVisible(!c->Visible());
        } else if (op < 96) {  // a new window for a control
          if (TWinControl* c = anyWindowed(); c && c->HandleAllocated()) c->RecreateWnd();
        } else {  // painting and queued messages
          form->Repaint();
          Application->ProcessMessages();
        }
      } catch (const Exception&) {
        // Operations the framework refuses (a window without a parent window,
        // a control that cannot take the focus) are fine; a crash is not.
      }
    }

    CancelDrag();
    SetCaptureControl(nullptr);
    prune();
    // Whatever nobody owns or parents any more goes, the root last.
    for (auto it = objs.rbegin(); it != objs.rend(); ++it)
      if (it->alive) it->obj->Free();
    Application->ProcessMessages();
  }
};

TEST_F(ControlsStress, TenThousandRandomLifetimeOperationsLeaveNothingBehind) {
  // What lives as long as the program is made first: the system's caches
  // (classes, fonts) by a short run, the screen's cursors (a drag loads them
  // on its first use), and the system's cache of window device contexts, which
  // grows to the most ever held at once.
  Run(500, 7);
  for (TCursor c = crSizeAll; c <= crDefault; ++c) Screen->Cursors(c);
  {
    Owned<TForm> form(Create<TForm>(nullptr));
    std::vector<HDC> dcs;
    for (int i = 0; i < 32; ++i) dcs.push_back(GetDC(form->Handle()));
    for (HDC dc : dcs) ReleaseDC(form->Handle(), dc);
  }
  int windows = WindowCount(), gdi = GdiObjectCount();
  Run(10000, 20240601);
  EXPECT_EQ(WindowCount(), windows);
  EXPECT_EQ(GdiObjectCount(), gdi);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(DragControl(), nullptr);
  EXPECT_EQ(GetMouseControl(), nullptr);
}

}  // namespace

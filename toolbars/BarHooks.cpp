#include "BarHooks.h"

#include <vector>

#include "BarCommon.h"
#include "BarInternal.h"
#include "SysUtils.h"

namespace {

struct TRegistration {
  THookProc proc;
  int32_t count;
  THookPoints codes;
};

struct THook {
  HHOOK handle = nullptr;
  int32_t count = 0;
};

// Owned by the family's start-up unit; the list exists while a procedure is
// registered.
struct THookState {
  std::vector<TRegistration> registrations;
  THook hooks[3];
};

THookState* state = nullptr;

constexpr int kPlatformHook[3] = {WH_CALLWNDPROC, WH_CBT, WH_GETMESSAGE};

THookPoints ServedBy(int Type) {
  switch (Type) {
    case htCallWndProc:
      return THookPoints{hpAppActivation, hpPositionChanged};
    case htCbt:
      return THookPoints{hpWindowDestroy};
    default:
      return THookPoints{hpMessageFetched};
  }
}

TRegistration* Find(THookProc Proc) {
  if (!state) return nullptr;
  for (TRegistration& r : state->registrations)
    if (r.proc == Proc) return &r;
  return nullptr;
}

// Calls the procedures that want Code. A procedure may unregister itself or
// others meanwhile, so the list is looked at anew before each call.
void Notify(THookPoint Code, HWND Wnd, WPARAM WParam, LPARAM LParam) {
  if (!state) return;
  std::vector<THookProc> wanting;
  for (const TRegistration& r : state->registrations)
    if (r.codes.Contains(Code)) wanting.push_back(r.proc);
  for (THookProc proc : wanting) {
    if (!Find(proc)) continue;
    try {
      proc(Code, Wnd, WParam, LParam);
    } catch (...) {
      // A watcher's failure must not unwind through the platform's frames
      // nor keep the others from their turn.
    }
  }
}

LRESULT CALLBACK CallWndProcHook(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HC_ACTION) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(LParam);
    if (call->message == WM_ACTIVATEAPP)
      Notify(hpAppActivation, call->hwnd, call->wParam, call->lParam);
    else if (call->message == WM_WINDOWPOSCHANGED)
      Notify(hpPositionChanged, call->hwnd, call->wParam, call->lParam);
  }
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

LRESULT CALLBACK CbtHook(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HCBT_DESTROYWND) Notify(hpWindowDestroy, reinterpret_cast<HWND>(WParam), 0, 0);
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

LRESULT CALLBACK GetMessageHook(int Code, WPARAM WParam, LPARAM LParam) {
  // The procedures get whether the message is being removed and the message
  // itself, which they may change before it is handled.
  if (Code == HC_ACTION) Notify(hpMessageFetched, nullptr, WParam, LParam);
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

constexpr HOOKPROC kHookProc[3] = {CallWndProcHook, CbtHook, GetMessageHook};

void Unhook(THook& Hook) {
  if (Hook.handle) UnhookWindowsHookEx(Hook.handle);
  Hook.handle = nullptr;
}

}  // namespace

void AddHookHandler(THookProc Proc, THookPoints Codes, bool OnlyIncrementCount) {
  if (!BarFamilyStarted()) throw EInvalidOperation(SBarFamilyNotStarted);
  if (!state) state = new THookState;
  if (TRegistration* r = Find(Proc))
    ++r->count;
  else
    state->registrations.push_back(TRegistration{Proc, 1, Codes});
  if (OnlyIncrementCount) return;
  for (int type = 0; type < 3; ++type) {
    if ((ServedBy(type) * Codes).Empty()) continue;
    THook& hook = state->hooks[type];
    ++hook.count;
    if (!hook.handle)
      hook.handle =
          SetWindowsHookExA(kPlatformHook[type], kHookProc[type], nullptr, GetCurrentThreadId());
  }
}

void RemoveHookHandler(THookProc Proc) {
  TRegistration* r = Find(Proc);
  if (!r) return;
  THookPoints codes = r->codes;
  if (--r->count == 0)
    state->registrations.erase(state->registrations.begin() + (r - state->registrations.data()));
  for (int type = 0; type < 3; ++type) {
    if ((ServedBy(type) * codes).Empty()) continue;
    THook& hook = state->hooks[type];
    if (hook.count > 0 && --hook.count == 0) Unhook(hook);
  }
  if (state->registrations.empty()) {
    // The hooks whose counts did not fall to 0 stay installed with them.
    bool anyHook = false;
    for (const THook& hook : state->hooks) anyHook = anyHook || hook.handle;
    if (!anyHook) {
      delete state;
      state = nullptr;
    }
  }
}

HHOOK ThreadHookHandle(THookType Type) { return state ? state->hooks[Type].handle : nullptr; }

void FinalizeBarHooks() {
  if (!state) return;
  for (THook& hook : state->hooks) Unhook(hook);
  delete state;
  state = nullptr;
}

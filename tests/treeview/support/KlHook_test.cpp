// Window-procedure hooks on real windows: the order in which hooks and the
// control see a message (recorded and compared with tables), attaching and
// detaching, moving a hook to another control, the registry's utility
// window, and the lifetimes: controls freed before their hooks, during a
// message, and controls still hooked at the unit's shut-down. A control made
// in a poisoned arena shows that nothing touches it once it is freed.
#include "KlHook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "StartupTable.h"
#include "TypInfo.h"

// Named: the folder's test sources may be compiled joined.
namespace hook_test {

using namespace kl;
using Log = std::vector<std::string>;

constexpr UINT kProbe = WM_USER + 1;   // the control answers 7
constexpr UINT kFreeMe = WM_USER + 2;  // a before-handler frees the control
constexpr UINT kLeave = WM_USER + 3;   // a before-handler deactivates its hook

std::string Joined(const Log& log) {
  std::string s;
  for (const std::string& e : log) s += (s.empty() ? "" : ", ") + e;
  return s;
}

// Logs the probe messages that reach its own procedure.
class TLoggedControl : public TCustomControl {
  KL_CLASS(TLoggedControl, TCustomControl)
 public:
  TLoggedControl(TComponent* AOwner, Log* log) : TCustomControl(AOwner), log_(log) {}
  void WndProc(TMessage& Message) override {
    if (Message.Msg == kProbe || Message.Msg == kLeave) {
      log_->push_back("control");
      Message.Result = 7;
      return;
    }
    inherited::WndProc(Message);
  }

 private:
  Log* log_;
};

// The memory of TArenaControl objects: freed objects are poisoned and kept,
// so a later write to one shows, and a virtual call through one crashes.
struct ArenaBlock {
  void* memory;
  std::size_t size;
  bool freed;
};
constexpr unsigned char kPoison = 0xDB;
std::vector<ArenaBlock>& Arena() {
  static std::vector<ArenaBlock> blocks;
  return blocks;
}

class TArenaControl : public TLoggedControl {
  KL_CLASS(TArenaControl, TLoggedControl)
 public:
  using TLoggedControl::TLoggedControl;
  static void* operator new(std::size_t size) {
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    Arena().push_back({p, size, false});
    return p;
  }
  static void operator delete(void* p) {
    for (ArenaBlock& b : Arena())
      if (b.memory == p) {
        std::memset(p, kPoison, b.size);
        b.freed = true;
      }
  }
};

// Handlers for any number of hooks, told apart by their names.
class TRecorder : public TObject {
  KL_CLASS(TRecorder, TObject)
 public:
  explicit TRecorder(Log* log) : log_(log) {}
  void Before(TObject* Sender, TMessage& Message, bool& Handled) {
    auto* hook = static_cast<TKlHook*>(Sender);
    if (Message.Msg != kProbe && Message.Msg != kFreeMe && Message.Msg != kLeave) return;
    log_->push_back("before " + hook->Name());
    if (Message.Msg == kFreeMe) FreeAndNil(*ToFree);
    if (Message.Msg == kLeave) hook->SetActive(false);
    if (hook->Name() == HandleBefore) {
      Handled = true;
      Message.Result = 99;
    }
  }
  void After(TObject* Sender, TMessage& Message, bool& Handled) {
    if (Message.Msg != kProbe && Message.Msg != kFreeMe && Message.Msg != kLeave) return;
    auto* hook = static_cast<TKlHook*>(Sender);
    log_->push_back("after " + hook->Name());
    if (hook->Name() == HandleAfter) Handled = true;
  }
  std::string HandleBefore, HandleAfter;
  TLoggedControl** ToFree = nullptr;

 private:
  Log* log_;
};

class HookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units.Initialize();
    Arena().clear();
    recorder = Create<TRecorder>(&log);
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    target = Place(Create<TLoggedControl>(form, &log));
    original = target->WindowProc();
  }
  void TearDown() override {
    for (TKlHook* h : hooks) h->Free();
    if (form) form->Free();
    recorder->Free();
    units.Finalize();
    for (ArenaBlock& b : Arena()) std::free(b.memory);
    Arena().clear();
  }
  TLoggedControl* Place(TLoggedControl* control) {
    control->SetParent(form);
    control->SetBounds(10, 10, 50, 50);
    control->HandleNeeded();
    return control;
  }
  // A hook named Name, owned by nobody, recording through the recorder.
  TKlHook* Hook(const char* name, TControl* control, bool active = true) {
    TKlHook* h = Create<TKlHook>(nullptr);
    h->SetName(name);
    h->OnBeforeProcess = TKlHookEvent(recorder, &TRecorder::Before);
    h->OnAfterProcess = TKlHookEvent(recorder, &TRecorder::After);
    h->SetControl(control);
    h->SetActive(active);
    hooks.push_back(h);
    return h;
  }
  void Forget(TKlHook* h) { std::erase(hooks, h); }
  LRESULT Send(TWinControl* control, UINT msg) {
    log.clear();
    return SendMessageA(control->Handle(), msg, 0, 0);
  }
  bool Hooked(TControl* control) {
    return HookList() && HookList()->FindControlHook(control) &&
           HookList()->FindControlHook(control)->SavedWindowProc();
  }

  TStartupTable units{{KlHookUnit}};
  Log log;
  TRecorder* recorder = nullptr;
  TForm* form = nullptr;
  TLoggedControl* target = nullptr;
  TWndMethod original;
  std::vector<TKlHook*> hooks;
};

TEST_F(HookTest, TheLastAttachedHookSeesAMessageFirst) {
  Hook("A", target);
  Hook("B", target);
  struct Row {
    const char* handleBefore;
    const char* handleAfter;
    const char* log;
    LRESULT result;
  } rows[] = {
      {"", "", "before B, before A, control, after B, after A", 7},
      // Taken by the first before-handler: neither the other nor the control sees it.
      {"B", "", "before B, after B, after A", 99},
      {"A", "", "before B, before A, after B, after A", 99},
      // An after-handler that sets Handled ends the after round.
      {"", "B", "before B, before A, control, after B", 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("before ") + r.handleBefore + " after " + r.handleAfter);
    recorder->HandleBefore = r.handleBefore;
    recorder->HandleAfter = r.handleAfter;
    EXPECT_EQ(Send(target, kProbe), r.result);
    EXPECT_EQ(Joined(log), r.log);
  }
}

TEST_F(HookTest, TheLastHookOutRestoresTheControlsProcedure) {
  TKlHook* a = Hook("A", target);
  TKlHook* b = Hook("B", target);
  ASSERT_NE(HookList(), nullptr);
  TCtlHook* record = HookList()->FindControlHook(target);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->SavedWindowProc() == original);
  EXPECT_FALSE(target->WindowProc() == original);

  a->SetActive(false);
  EXPECT_FALSE(target->WindowProc() == original);
  EXPECT_EQ(record->HookCount(), 1);
  EXPECT_EQ(Send(target, kProbe), 7);
  EXPECT_EQ(Joined(log), "before B, control, after B");

  b->SetActive(false);
  EXPECT_TRUE(target->WindowProc() == original);
  EXPECT_EQ(Send(target, kProbe), 7);
  EXPECT_EQ(Joined(log), "control");

  // The record stays and is used again when the control is hooked again.
  EXPECT_EQ(HookList()->Count(), 1);
  a->SetActive(true);
  EXPECT_EQ(HookList()->FindControlHook(target), record);
  EXPECT_EQ(HookList()->Count(), 1);
  EXPECT_EQ(Send(target, kProbe), 7);
  EXPECT_EQ(Joined(log), "before A, control, after A");

  // Removing a hook that is not attached changes nothing.
  b->SetActive(true);
  b->SetActive(false);
  record->RemoveHook(b);
  EXPECT_EQ(record->HookCount(), 1);
}

TEST_F(HookTest, ControlMovesAnActiveHookAndNilDeactivatesIt) {
  TLoggedControl* other = Place(Create<TLoggedControl>(form, &log));
  TKlHook* a = Hook("A", target);
  a->SetControl(other);
  EXPECT_TRUE(a->Active());
  EXPECT_TRUE(target->WindowProc() == original);
  EXPECT_EQ(Send(target, kProbe), 7);
  EXPECT_EQ(Joined(log), "control");
  Send(other, kProbe);
  EXPECT_EQ(Joined(log), "before A, control, after A");

  a->SetControl(nullptr);
  EXPECT_FALSE(a->Active());
  EXPECT_FALSE(Hooked(other));
  a->SetControl(target);
  EXPECT_FALSE(a->Active());
  Send(target, kProbe);
  EXPECT_EQ(Joined(log), "control");
}

TEST_F(HookTest, ActiveWithoutAControlTakesEffectWithTheControl) {
  TKlHook* a = Hook("A", nullptr);
  EXPECT_TRUE(a->Active());
  EXPECT_EQ(HookList(), nullptr);
  a->SetControl(target);
  EXPECT_TRUE(Hooked(target));
  Send(target, kProbe);
  EXPECT_EQ(Joined(log), "before A, control, after A");
}

TEST_F(HookTest, StoredPropertiesApplyActiveOnceTheControlArrives) {
  TKlHook* a = Hook("A", nullptr, false);
  std::string names;
  for (PPropInfo p : GetPropList(a)) names += std::string(p->Name) + " ";
  EXPECT_EQ(names, "Name Tag DesignActive OnBeforeProcess OnAfterProcess Active Control ");
  // The order a stored description sets them in.
  SetOrdProp(a, "Active", 1);
  EXPECT_FALSE(Hooked(target));
  SetObjectProp(a, "Control", target);
  EXPECT_TRUE(Hooked(target));
  EXPECT_EQ(GetObjectProp(a, "Control"), target);
}

TEST_F(HookTest, AtDesignTimeOnlyDesignActiveInstalls) {
  TComponent* designer = Create<TComponent>(nullptr);
  designer->IncludeState(csDesigning);
  TKlHook* a = Create<TKlHook>(designer);
  a->SetControl(target);
  a->SetActive(true);
  EXPECT_TRUE(a->Active());
  EXPECT_FALSE(Hooked(target));
  a->SetDesignActive(true);
  EXPECT_TRUE(Hooked(target));
  a->SetDesignActive(false);
  EXPECT_TRUE(a->Active());
  EXPECT_FALSE(Hooked(target));
  designer->Free();
  EXPECT_FALSE(Hooked(target));
}

TEST_F(HookTest, AHandlerThatDetachesTheLastHookStillLetsTheControlAnswer) {
  Hook("A", target);
  EXPECT_EQ(Send(target, kLeave), 7);
  EXPECT_EQ(Joined(log), "before A, control");
  EXPECT_TRUE(target->WindowProc() == original);
}

TEST_F(HookTest, TheUtilityWindowAnswersTheEndOfTheSession) {
  Hook("A", target);
  ASSERT_NE(HookList(), nullptr);
  HWND wnd = HookList()->Handle();
  ASSERT_TRUE(IsWindow(wnd));
  EXPECT_EQ(SendMessageA(wnd, WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_EQ(SendMessageA(wnd, WM_USER + 115, 0, 0), 0);
  EXPECT_EQ(SendMessageA(wnd, WM_USER + 116, 0, 0), 0);
  units.Finalize();
  EXPECT_FALSE(IsWindow(wnd));
}

TEST_F(HookTest, ShutDownRestoresEveryControlStillHooked) {
  TLoggedControl* other = Place(Create<TLoggedControl>(form, &log));
  TWndMethod otherOriginal = other->WindowProc();
  TKlHook* a = Hook("A", target);
  Hook("B", other);
  units.Finalize();
  EXPECT_EQ(HookList(), nullptr);
  EXPECT_TRUE(target->WindowProc() == original);
  EXPECT_TRUE(other->WindowProc() == otherOriginal);
  EXPECT_EQ(Send(target, kProbe), 7);
  EXPECT_EQ(Joined(log), "control");
  // The hooks forget their controls without the registry.
  a->SetActive(false);
  a->SetControl(nullptr);
  EXPECT_EQ(HookList(), nullptr);
}

// --- controls that die first

TEST_F(HookTest, AControlFreedBeforeItsHooksIsNeverTouchedAgain) {
  TLoggedControl* doomed = Place(Create<TArenaControl>(form, &log));
  TKlHook* a = Hook("A", doomed);
  TKlHook* b = Hook("B", doomed);
  TLiveToken record(HookList()->FindControlHook(doomed));
  ASSERT_TRUE(record);

  doomed->Free();
  ASSERT_EQ(Arena().size(), 1u);
  ASSERT_TRUE(Arena()[0].freed);
  // Its record went with it, and the hooks let go of it.
  EXPECT_FALSE(record);
  EXPECT_EQ(HookList()->Count(), 0);
  EXPECT_EQ(a->Control(), nullptr);
  EXPECT_FALSE(a->Active());
  EXPECT_EQ(b->Control(), nullptr);

  // Then the hooks, then the registry.
  Forget(a);
  a->Free();
  Forget(b);
  b->Free();
  units.Finalize();
  const ArenaBlock& block = Arena()[0];
  const auto* bytes = static_cast<const unsigned char*>(block.memory);
  std::size_t touched = 0;
  for (std::size_t i = 0; i < block.size; ++i)
    if (bytes[i] != kPoison) ++touched;
  EXPECT_EQ(touched, 0u);
}

TEST_F(HookTest, AControlFreedByAHandlerEndsTheMessageThere) {
  TLoggedControl* doomed = Place(Create<TArenaControl>(form, &log));
  Hook("A", doomed);
  Hook("B", doomed);
  recorder->ToFree = &doomed;
  log.clear();
  doomed->Perform(kFreeMe);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(Joined(log), "before B");
  EXPECT_EQ(HookList()->Count(), 0);
  units.Finalize();
  const auto* bytes = static_cast<const unsigned char*>(Arena()[0].memory);
  for (std::size_t i = 0; i < Arena()[0].size; ++i) ASSERT_EQ(bytes[i], kPoison) << i;
}

TEST_F(HookTest, FreeingTheFormFreesControlAndHooksInEitherOrder) {
  // The form owns the hooks: one made before the control, one after.
  TKlHook* early = Create<TKlHook>(form);
  TLoggedControl* c = Place(Create<TArenaControl>(form, &log));
  TKlHook* late = Create<TKlHook>(form);
  for (TKlHook* h : {early, late}) {
    h->SetControl(c);
    h->SetActive(true);
  }
  ASSERT_TRUE(Hooked(c));
  form->Free();
  form = nullptr;
  EXPECT_EQ(HookList()->Count(), 0);
  units.Finalize();
  const auto* bytes = static_cast<const unsigned char*>(Arena()[0].memory);
  for (std::size_t i = 0; i < Arena()[0].size; ++i) ASSERT_EQ(bytes[i], kPoison) << i;
}

}  // namespace hook_test

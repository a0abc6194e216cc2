// The OLE drop target: clipboard format names, the four drop-target calls
// made directly with a small data object of the test's own, registration of
// real windows under Wine (at window creation, across re-creation, revoked
// with the target), and the component's lifetime against the platform's
// reference counting and OLE initialisation.
#include "KlDragDrop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Forms.h"
#include "KlCBFmts.h"
#include "StdCtrls.h"

// Named: the folder's test sources may be compiled joined.
namespace drag_drop_test {

using namespace kl;

// Registering the same name again returns the same number, so this can be called wherever the
// format is needed.
UINT TestFormat() { return RegisterClipboardFormatA("Keyloom drop test format"); }

// Offers CF_UNICODETEXT and the test's registered format; nothing else works.
class FakeDataObject : public IDataObject {
 public:
  // Lives on the heap with one reference that belongs to the caller of EnumFormatEtc, and deletes
  // itself when the last one is released.
  class Enum final : public IEnumFORMATETC {
   public:
    explicit Enum(std::vector<CLIPFORMAT> formats) : formats_(std::move(formats)) {}
    virtual ~Enum() = default;
    HRESULT __stdcall QueryInterface(REFIID iid, void** obj) override {
      if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumFORMATETC)) {
        *obj = this;
        AddRef();
        return S_OK;
      }
      *obj = nullptr;
      return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return ++refs_; }
    ULONG __stdcall Release() override {
      // Kept in a local because refs_ must not be read after the object has deleted itself.
      ULONG r = --refs_;
      if (r == 0) delete this;
      return r;
    }
    HRESULT __stdcall Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
      ULONG n = 0;
      // Copies as many formats as are asked for and left. With two formats, Next(3) fills two
      // entries, reports 2 and returns S_FALSE, the sign that the list ran out.
      while (n < count && next_ < formats_.size()) {
        out[n] = FORMATETC{formats_[next_++], nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        ++n;
      }
      if (fetched) *fetched = n;
      return n == count ? S_OK : S_FALSE;
    }
    HRESULT __stdcall Skip(ULONG count) override {
      // The position may end up beyond the last format; Next then copies nothing, as it compares
      // with the size before reading.
      next_ += count;
      return next_ <= formats_.size() ? S_OK : S_FALSE;
    }
    HRESULT __stdcall Reset() override {
      next_ = 0;
      return S_OK;
    }
    HRESULT __stdcall Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }

   private:
    std::vector<CLIPFORMAT> formats_;
    size_t next_ = 0;
    ULONG refs_ = 1;
  };

  HRESULT __stdcall QueryInterface(REFIID iid, void** obj) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *obj = this;
      AddRef();
      return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  ULONG __stdcall AddRef() override { return ++refs; }
  ULONG __stdcall Release() override { return --refs; }  // lives on the stack
  HRESULT __stdcall GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT __stdcall GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT __stdcall QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT __stdcall GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT __stdcall SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT __stdcall EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    // Just the formats that can be read are listed; asking for those that can be set is refused.
    if (direction != DATADIR_GET) return E_NOTIMPL;
    *out = new Enum({CF_UNICODETEXT, static_cast<CLIPFORMAT>(TestFormat())});
    return S_OK;
  }
  HRESULT __stdcall DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT __stdcall DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT __stdcall EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

  // Starts with the test's own reference. A count back at 1 therefore shows that the drop target
  // has returned all it took.
  ULONG refs = 1;
};

std::string Joined(TStrings* s) {
  std::string r;
  for (int i = 0; i < s->Count(); ++i) r += (i ? "," : "") + s->Get(i);
  return r;
}

TEST(ClipboardFormatNames, StandardFormatsByNameOthersByRegistration) {
  const char* names[] = {"TEXT",        "BITMAP",      "METAFILEPICT", "SYLK",    "DIF",  "TIFF",
                         "OEMTEXT",     "DIB",         "PALETTE",      "PENDATA", "RIFF", "WAVE",
                         "UNICODETEXT", "ENHMETAFILE", "HDROP",        "LOCALE"};
  // Format numbers start at 1, the table at 0: CF_UNICODETEXT is 13 and finds its name at index
  // 12.
  for (UINT f = 1; f <= 16; ++f) EXPECT_EQ(ClipboardFormatName(f), names[f - 1]) << f;
  EXPECT_EQ(ClipboardFormatName(TestFormat()), "Keyloom drop test format");
  // Not registered: no name (and the var form leaves no stale text).
  AnsiString name = "stale";
  ClipboardFormatName(0xBFF0, name);
  EXPECT_EQ(name, "");
  EXPECT_EQ(ClipboardFormatName(0), "");
}

TEST(DropTargetRules, EffectsShiftStatesAndRegistrationMessages) {
  EXPECT_EQ(DropEffectOf(dtCopy), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(DropEffectOf(dtMove), static_cast<DWORD>(DROPEFFECT_MOVE));
  EXPECT_EQ(DropEffectOf(dtLink), static_cast<DWORD>(DROPEFFECT_LINK));
  EXPECT_EQ(DropEffectOf(dtNone), static_cast<DWORD>(DROPEFFECT_NONE));
  // A value outside the enumeration falls back to DROPEFFECT_NONE, or to the second argument when
  // one is given, here 7.
  EXPECT_EQ(DropEffectOf(static_cast<TDragType>(9)), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(DropEffectOf(static_cast<TDragType>(9), 7), 7u);

  struct Row {
    DWORD keys;
    TShiftState shift;
  } rows[] = {
      {0, {}},
      {MK_LBUTTON | MK_CONTROL, {ssLeft, ssCtrl}},
      {MK_RBUTTON | MK_SHIFT, {ssRight, ssShift}},
      {MK_MBUTTON | MK_ALT, {ssMiddle, ssAlt}},
  };
  // A mouse button and a modifier arrive as bits of one number and have to come out as separate
  // members of the set; no keys give the empty set.
  for (const Row& r : rows) EXPECT_EQ(OleKeyStateToShiftState(r.keys), r.shift) << r.keys;

  // The known codes have texts of their own. Another code is reported by its low 16 bits in
  // decimal: 0x80004005 keeps 0x4005, which is 16389.
  struct Message {
    uint32_t code;
    const char* text;
  } messages[] = {
      {0x80040101u, "RegisterDragDrop failed, already registered"},
      {0x80040102u, "RegisterDragDrop failed, invalide hwnd "},
      {0x800401F0u, "RegisterDragDrop failed, coInitialize had not been called"},
      {0x8007000Eu, "RegisterDragDrop failed, out of memory"},
      {0x80070057u, "RegisterDragDrop failed, invalid arg"},
      {0x80004005u, "RegisterDragDrop failed, unknown error code 16389"},
  };
  for (const Message& m : messages)
    EXPECT_EQ(RegisterDragDropErrorText(static_cast<HRESULT>(m.code)), m.text);
}

// Records every event with its arguments.
class TRecorder : public TObject {
  KL_CLASS(TRecorder, TObject)
 public:
  // The pointers are kept without a reference, so once the drag is over they are fit for comparing
  // but not for following. The format names are copied as text because the target empties its list
  // when the drag ends.
  struct Call {
    std::string what;
    TOleDragObject* source;
    IDataObject* data;
    TShiftState shift;
    int x, y;
    std::string formats;
  };
  explicit TRecorder(TKlDropTarget* t) : target(t) {}
  void Drag(TObject*, TDragState State, TOleDragObject* Source, TShiftState Shift, int X, int Y,
            TDragType& DragType) {
    // Indexed by the drag state, so the order must match the enumeration: enter, leave, move.
    const char* names[] = {"enter", "leave", "move"};
    calls.push_back({names[State], Source, Source ? Source->DataObject() : nullptr, Shift, X, Y,
                     Joined(target->DataFormats())});
    // The handler replies through this reference parameter, and the target turns the reply into
    // the drop effect.
    DragType = answer;
  }
  void Dropped(TObject*, TOleDragObject* Source, TShiftState Shift, int X, int Y,
               TDragType& DragType) {
    calls.push_back({"drop", Source, Source ? Source->DataObject() : nullptr, Shift, X, Y,
                     Joined(target->DataFormats())});
    DragType = answer;
  }
  TKlDropTarget* target;
  std::vector<Call> calls;
  TDragType answer = dtNone;
};

// Sets up an edit without a window and a drop target without a target control, both owned by the
// form. The tests call the drop target's methods directly, so no real drag takes place.
class DropTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(40, 30, 300, 200);
    edit = Create<TEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 120, 24);
    target = Create<TKlDropTarget>(form);
    recorder = Create<TRecorder>(target);
  }
  void TearDown() override {
    if (form) form->Free();
    // Freed after the form, because the target's events point to it for as long as the target
    // lives.
    recorder->Free();
  }
  // Kept out of SetUp so that a test can see how the target behaves with no handlers attached.
  void Listen() {
    target->OnTargetDrag = TTargetDragEvent(recorder, &TRecorder::Drag);
    target->OnTargetDrop = TTargetDropEvent(recorder, &TRecorder::Dropped);
  }
  // OLE passes drop points in screen coordinates. The tests think in points of the edit, so these
  // are converted here and the target has to convert them back.
  POINTL Screen(int x, int y) {
    TPoint p = edit->ClientToScreen(TPoint(x, y));
    return POINTL{p.X, p.Y};
  }
  bool Registered(HWND wnd) {
    // A second registration tells whether the window already has a target.
    FakeDataObject dummy;
    TKlDropTarget* probe = Create<TKlDropTarget>(nullptr);
    void* intf = nullptr;
    probe->GetInterface(IID_IDropTarget, &intf);
    HRESULT hr = RegisterDragDrop(wnd, static_cast<IDropTarget*>(intf));
    // Success means the window was free, so the trial registration is taken back at once;
    // otherwise asking would change the answer for the next caller. Any other error also counts as
    // not registered.
    if (SUCCEEDED(hr)) RevokeDragDrop(wnd);
    probe->Free();
    return hr == DRAGDROP_E_ALREADYREGISTERED;
  }

  TForm* form = nullptr;
  TEdit* edit = nullptr;
  TKlDropTarget* target = nullptr;
  TRecorder* recorder = nullptr;
  FakeDataObject data;
};

TEST_F(DropTargetTest, ADragReportsFormatsClientPointsShiftAndEffects) {
  target->SetTarget(edit);
  Listen();
  recorder->answer = dtMove;
  // The effect is passed in and out: it enters as what the source allows and comes back as the
  // handler's answer.
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON | MK_CONTROL, Screen(12, 7), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  ASSERT_EQ(recorder->calls.size(), 1u);
  const TRecorder::Call& enter = recorder->calls[0];
  EXPECT_EQ(enter.what, "enter");
  EXPECT_EQ(enter.formats, "UNICODETEXT,Keyloom drop test format");
  EXPECT_EQ(enter.shift, (TShiftState{ssLeft, ssCtrl}));
  EXPECT_EQ(enter.x, 12);
  EXPECT_EQ(enter.y, 7);
  EXPECT_EQ(enter.data, &data);
  ASSERT_NE(target->DragObject(), nullptr);
  EXPECT_EQ(target->DragObject()->KeyState(), static_cast<DWORD>(MK_LBUTTON | MK_CONTROL));
  EXPECT_GT(data.refs, 1u);  // the drag object holds a reference

  recorder->answer = dtLink;
  // This point lies left of the edit and below its 24 pixels. It must arrive as (-3, 40), without
  // being clipped to the control.
  ASSERT_EQ(target->DragOver(MK_SHIFT, Screen(-3, 40), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_LINK));
  EXPECT_EQ(recorder->calls.back().what, "move");
  EXPECT_EQ(recorder->calls.back().source, enter.source);
  EXPECT_EQ(recorder->calls.back().x, -3);
  EXPECT_EQ(recorder->calls.back().y, 40);
  EXPECT_EQ(recorder->calls.back().shift, TShiftState{ssShift});

  // DragLeave receives neither a point nor key states, so the handler gets -1, -1 and an empty
  // set. Afterwards the format list, the drag object and its reference on the data are gone.
  ASSERT_EQ(target->DragLeave(), S_OK);
  EXPECT_EQ(recorder->calls.back().what, "leave");
  EXPECT_EQ(recorder->calls.back().x, -1);
  EXPECT_EQ(recorder->calls.back().y, -1);
  EXPECT_EQ(recorder->calls.back().shift, TShiftState());
  EXPECT_EQ(target->DataFormats()->Count(), 0);
  EXPECT_EQ(target->DragObject(), nullptr);
  EXPECT_EQ(data.refs, 1u);  // given back
}

TEST_F(DropTargetTest, WithoutHandlersEveryDragIsRefused) {
  target->SetTarget(edit);
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(&data, 0, Screen(1, 1), &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  // Set back to copy before each call; otherwise the none left by the previous call would satisfy
  // the check by itself.
  effect = DROPEFFECT_COPY;
  target->DragOver(0, Screen(1, 1), &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  // A handler that leaves dtNone refuses too.
  Listen();
  effect = DROPEFFECT_COPY;
  target->DragOver(0, Screen(1, 1), &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  target->DragLeave();
}

TEST_F(DropTargetTest, ADropEndsTheDragWithTheEnteredObject) {
  target->SetTarget(edit);
  Listen();
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(&data, MK_LBUTTON, Screen(5, 5), &effect);
  TOleDragObject* entered = target->DragObject();
  // A second data object, to tell whether Drop uses its own argument or the one remembered from
  // DragEnter.
  FakeDataObject other;
  recorder->answer = dtCopy;
  ASSERT_EQ(target->Drop(&other, MK_CONTROL, Screen(8, 9), &effect), S_OK);
  const TRecorder::Call& drop = recorder->calls.back();
  EXPECT_EQ(drop.what, "drop");
  // Compared by address only, since the drag object no longer exists once Drop has returned.
  EXPECT_EQ(drop.source, entered);
  EXPECT_EQ(drop.data, &data);  // Drop's own argument is not looked at
  EXPECT_EQ(drop.shift, TShiftState{ssCtrl});
  EXPECT_EQ(drop.x, 8);
  EXPECT_EQ(drop.y, 9);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(target->DragObject(), nullptr);
  EXPECT_EQ(target->DataFormats()->Count(), 0);
  EXPECT_EQ(data.refs, 1u);
}

// With no drag object from DragEnter, Drop has to build one from its argument and read the formats
// before calling the handler, then let go of it before it returns.
TEST_F(DropTargetTest, ADropWithoutDragEnterMakesItsOwnDragObject) {
  target->SetTarget(edit);
  Listen();
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->Drop(&data, MK_RBUTTON, Screen(4, 6), &effect), S_OK);
  ASSERT_EQ(recorder->calls.size(), 1u);
  const TRecorder::Call& drop = recorder->calls[0];
  ASSERT_NE(drop.source, nullptr);
  EXPECT_EQ(drop.data, &data);
  EXPECT_EQ(drop.formats, "UNICODETEXT,Keyloom drop test format");
  EXPECT_EQ(drop.shift, TShiftState{ssRight});
  EXPECT_EQ(target->DragObject(), nullptr);
  EXPECT_EQ(data.refs, 1u);
}

TEST_F(DropTargetTest, ATargetWithoutAWindowIsRegisteredWhenItsWindowIsCreated) {
  ASSERT_FALSE(edit->HandleAllocated());
  // Assigning a control without a window must not register anything yet; the registration waits
  // until Handle() below creates the window.
  target->SetTarget(edit);
  EXPECT_EQ(target->RegisteredWindow(), nullptr);
  HWND wnd = edit->Handle();
  EXPECT_EQ(target->RegisteredWindow(), wnd);
  EXPECT_TRUE(Registered(wnd));
  // Remembered for the comparison after the window is re-created: an equal count means the old
  // registration gave its references back before the new one took its own.
  int refs = target->RefCount();
  EXPECT_GT(refs, 1);  // the platform's references

  // Re-created: revoked with the old window, registered with the new one.
  edit->RecreateWnd();
  HWND again = edit->Handle();
  EXPECT_EQ(target->RegisteredWindow(), again);
  EXPECT_TRUE(Registered(again));
  EXPECT_EQ(target->RefCount(), refs);

  // Cleared: revoked, the window free for another target.
  target->SetTarget(nullptr);
  EXPECT_EQ(target->RegisteredWindow(), nullptr);
  EXPECT_FALSE(Registered(again));
  // One reference is left, the component's own.
  EXPECT_EQ(target->RefCount(), 1);
}

TEST_F(DropTargetTest, AWindowAnotherTargetHoldsRaisesAlreadyRegistered) {
  // The window has to exist already, so that SetTarget registers at once and the error comes out
  // of that very call.
  edit->HandleNeeded();
  target->SetTarget(edit);
  TKlDropTarget* second = Create<TKlDropTarget>(nullptr);
  try {
    second->SetTarget(edit);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "RegisterDragDrop failed, already registered");
  }
  // The failed target lets go without taking the first one's registration.
  second->Free();
  EXPECT_EQ(target->RegisteredWindow(), edit->Handle());
  EXPECT_TRUE(Registered(edit->Handle()));
}

TEST_F(DropTargetTest, FreeingTheControlRevokesItsWindow) {
  target->SetTarget(edit);
  HWND wnd = edit->Handle();
  edit->Free();
  edit = nullptr;
  // The target belongs to the form and outlives the edit, so it has to drop its pointer to the
  // control and its registration by itself.
  EXPECT_EQ(target->Target(), nullptr);
  EXPECT_EQ(target->RefCount(), 1);
  // The window is asked about a registration only if the handle still names one.
  EXPECT_FALSE(IsWindow(wnd) && Registered(wnd));
}

// Counts its destructions.
class TCountedTarget : public TKlDropTarget {
  KL_CLASS(TCountedTarget, TKlDropTarget)
 public:
  // The counter belongs to the caller and must outlive the object, as the destructor writes to it.
  TCountedTarget(TComponent* AOwner, int* destroyed) : TKlDropTarget(AOwner), n_(destroyed) {}
  ~TCountedTarget() override { ++*n_; }

 private:
  int* n_;
};

// Runs Body on a thread of its own, whose COM state nobody else touches.
void OnFreshThread(const std::function<void()>& Body) {
  std::thread t(Body);
  // Waits for the body to finish, so it may use the caller's locals; a thread that is still
  // joinable when destroyed would also end the program.
  t.join();
}

TEST(DropTargetLifetime, ReleaseNeverFreesAndEachFreeBalancesOle) {
  OnFreshThread([] {
    int destroyed = 0;
    // Without an owner: the platform's last Release leaves it alive.
    TCountedTarget* t = Create<TCountedTarget>(nullptr, &destroyed);
    EXPECT_TRUE(t->OleInitialized());
    IDropTarget* intf = nullptr;
    ASSERT_EQ(t->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&intf)), S_OK);
    // One reference is the component's own, the other comes from QueryInterface. The two releases
    // below take the count from 2 to 0, and the object must survive that, since Free alone ends
    // its life.
    EXPECT_EQ(t->RefCount(), 2);
    intf->Release();
    EXPECT_EQ(intf->Release(), 0u);
    EXPECT_EQ(destroyed, 0);
    t->Free();
    EXPECT_EQ(destroyed, 1);

    // With an owner: freed once, by the owner.
    TComponent* owner = Create<TComponent>(nullptr);
    t = Create<TCountedTarget>(owner, &destroyed);
    // Brings the count to 0 before the owner is freed. Were the object to delete itself here, the
    // owner would free it a second time.
    static_cast<IDropTarget*>(t)->Release();
    owner->Free();
    EXPECT_EQ(destroyed, 2);

    // Every initialisation was balanced: the thread starts afresh.
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    OleUninitialize();
  });
}

TEST(DropTargetLifetime, AFailedOleInitialisationIsNotUndone) {
  OnFreshThread([] {
    // OLE needs a single-threaded apartment, so choosing the multithreaded one first makes the
    // target's own initialisation fail.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    TKlDropTarget* t = Create<TKlDropTarget>(nullptr);
    EXPECT_FALSE(t->OleInitialized());  // RPC_E_CHANGED_MODE
    t->Free();
    // The thread's own initialisation still stands.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    // Both successful CoInitializeEx calls count, the one that returned S_FALSE as well, so two
    // calls are needed to undo them.
    CoUninitialize();
    CoUninitialize();
  });
}

}  // namespace drag_drop_test

// Window recreation: the control keeps its per-window state (timers, region,
// drop target, window-class styles) in the new window, and a shown form whose
// window is replaced is neither hidden nor shown again.
#include "Controls.h"
#include "FormsFixture.h"

namespace {

class TShowLog : public TObject {
 public:
  void Show(TObject*) { ++shows; }
  void Hide(TObject*) { ++hides; }
  int shows = 0;
  int hides = 0;
};

// A drop target that only counts its references.
class TCountedDropTarget : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
      *ppv = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  ULONG refs = 1;
};

// Sets a raw timer on its window in the recreation hook, as a control that
// manages its own timer ids does; and takes extra window-class styles.
class TStatefulControl : public TRecording<TCustomControl> {
 public:
  using TRecording<TCustomControl>::TRecording;
  static constexpr UINT_PTR kRawTimer = 42;
  UINT classStyle = 0;
  int Timers(UINT_PTR id) const {
    int n = 0;
    for (const TMessage& m : log) n += m.Msg == WM_TIMER && m.WParam == id;
    return n;
  }

 protected:
  void CreateParams(TCreateParams& Params) override {
    TRecording<TCustomControl>::CreateParams(Params);
    Params.WindowClass.style |= classStyle;
  }
  void WindowCreated() override { ::SetTimer(Handle(), kRawTimer, 10, nullptr); }
};

class ControlsRecreate : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 200);
    form->OnShow = TNotifyEvent(&shows, &TShowLog::Show);
    form->OnHide = TNotifyEvent(&shows, &TShowLog::Hide);
  }
  void TearDown() override {
    FreeObj(form);
    FormsTest::TearDown();
  }
  TForm* form = nullptr;
  TShowLog shows;
};

TEST_F(ControlsRecreate, AShownFormWhoseWindowIsReplacedShowsOnce) {
  form->Show();
  Pump();
  ASSERT_EQ(shows.shows, 1);
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"border style", [this] { form->SetBorderStyle(bsDialog); }},
      {"border icons", [this] { form->SetBorderIcons(TBorderIcons{biSystemMenu}); }},
      {"RecreateWnd", [this] { form->RecreateWnd(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND before = form->Handle();
    c.change();
    Pump();
    EXPECT_NE(form->Handle(), before);  // a new window indeed
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_EQ(shows.shows, 1);
    EXPECT_EQ(shows.hides, 0);
  }
  // Hiding and showing still report.
  form->Hide();
  form->Show();
  EXPECT_EQ(shows.hides, 1);
  EXPECT_EQ(shows.shows, 2);
}

TEST_F(ControlsRecreate, TimersRegionAndDropTargetSurviveRecreateWnd) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  TCountedDropTarget target;
  {
    Owned<TStatefulControl> control(Create<TStatefulControl>(nullptr));
    control->SetParent(form);
    control->SetBounds(10, 10, 100, 80);
    form->Show();
    control->SetWndTimer(7, 10);
    HRGN ellipse = CreateEllipticRgn(0, 0, 100, 80);
    control->SetWindowRegion(ellipse);
    RECT ellipseBox;
    GetRgnBox(ellipse, &ellipseBox);
    DeleteObject(ellipse);  // the control keeps its own copy
    control->SetDropTarget(&target);
    ULONG registeredRefs = target.refs;

    HWND before = control->Handle();
    control->RecreateWnd();
    HWND after = control->Handle();
    ASSERT_NE(after, before);
    control->log.clear();

    EXPECT_TRUE(PumpUntil([&] {
      return control->Timers(7) > 0 && control->Timers(TStatefulControl::kRawTimer) > 0;
    }));
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(after, rgn), COMPLEXREGION);
    RECT box;
    GetRgnBox(rgn, &box);
    EXPECT_EQ(TRect(box), TRect(ellipseBox));
    DeleteObject(rgn);
    // The new window is registered (a second registration is refused) and the
    // old registration was revoked (no references pile up).
    TCountedDropTarget other;
    EXPECT_EQ(RegisterDragDrop(after, &other), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(target.refs, registeredRefs);
  }
  EXPECT_EQ(target.refs, 1u);  // every reference given back with the control
  OleUninitialize();
}

TEST_F(ControlsRecreate, EachInstanceGetsItsOwnWindowClassStyles) {
  Owned<TStatefulControl> plain(Create<TStatefulControl>(nullptr));
  Owned<TStatefulControl> shadowed(Create<TStatefulControl>(nullptr));
  shadowed->classStyle = CS_SAVEBITS;
  for (TStatefulControl* c : {plain.get(), shadowed.get()}) {
    c->SetParent(form);
    c->SetBounds(10, 10, 50, 50);
  }
  auto style = [](TWinControl* c) { return GetClassLongPtrA(c->Handle(), GCL_STYLE); };
  EXPECT_FALSE(style(plain.get()) & CS_SAVEBITS);
  EXPECT_TRUE(style(shadowed.get()) & CS_SAVEBITS);
  // Both are windows of the framework all the same.
  EXPECT_EQ(FindControl(plain->Handle()), plain.get());
  EXPECT_EQ(FindControl(shadowed->Handle()), shadowed.get());
}

}  // namespace

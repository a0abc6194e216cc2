// The image form on hidden windows under the null graphics driver: the
// background lent to linked controls (one gradient across two of them, the
// scroll origin, the picture types, an empty picture), the host's own erase,
// the window region built from a picture and who owns it, the links and
// their lifetimes in both orders, and the hook's answers on the host
// (caption hit tests, relayed right and middle clicks, repaint broadcasts).
#include "KlImgFrm.h"

#include <gtest/gtest.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BackgroundFixtures.h"
#include "Forms.h"
#include "KlVCLUtils.h"
#include "PixelSurface.h"
#include "StartupTable.h"

// Named: the folder's test sources may be compiled joined.
namespace img_frm_test {

using namespace kl;
using fixtures::PixelSurface;
using fixtures::SixColors;
using Log = std::vector<std::string>;

constexpr COLORREF kUntouched = RGB(1, 2, 3);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kInk = RGB(20, 40, 60);

std::string Joined(const Log& log) {
  std::string s;
  for (const std::string& e : log) s += (s.empty() ? "" : " ") + e;
  return s;
}

// A windowed control with optional scroll bars that records the image-form
// messages it is sent and may claim its own background.
class THostControl : public TCustomControl {
  KL_CLASS(THostControl, TCustomControl)
 public:
  THostControl(TComponent* AOwner, Log* log, DWORD extraStyle = 0)
      : TCustomControl(AOwner), log_(log), extraStyle_(extraStyle) {}
  void WndProc(TMessage& Message) override {
    if (Message.Msg == IMGFORM_REPAINT) log_->push_back("repaint " + Name());
    if (Message.Msg == IMGFORM_OWNBACKGROUND) {
      Message.Result = ownBackground;
      return;
    }
    inherited::WndProc(Message);
  }
  int ownBackground = 0;

 protected:
  void CreateParams(TCreateParams& Params) override {
    inherited::CreateParams(Params);
    Params.Style |= extraStyle_;
  }

 private:
  Log* log_;
  DWORD extraStyle_;
};

// A form that records the client mouse messages it receives.
class TRecordingForm : public TForm {
  KL_CLASS(TRecordingForm, TForm)
 public:
  TRecordingForm(TComponent* AOwner, Log* log) : TForm(AOwner), log_(log) {}
  void WndProc(TMessage& Message) override {
    static const struct {
      UINT msg;
      const char* name;
    } names[] = {{WM_RBUTTONDOWN, "rdown"}, {WM_RBUTTONUP, "rup"}, {WM_RBUTTONDBLCLK, "rdbl"},
                 {WM_MBUTTONDOWN, "mdown"}, {WM_MBUTTONUP, "mup"}, {WM_MBUTTONDBLCLK, "mdbl"},
                 {WM_LBUTTONDOWN, "ldown"}};
    for (const auto& n : names)
      if (Message.Msg == n.msg)
        log_->push_back(std::string(n.name) + " " + std::to_string(GET_X_LPARAM(Message.LParam)) +
                        "," + std::to_string(GET_Y_LPARAM(Message.LParam)) + " keys " +
                        std::to_string(Message.WParam));
    inherited::WndProc(Message);
  }

 private:
  Log* log_;
};

// The region calls observed: every region the window accepted and every
// region deleted; Refuse makes the window refuse the next regions.
class TRecordingImageForm : public TKlImageForm {
  KL_CLASS(TRecordingImageForm, TKlImageForm)
 public:
  using TKlImageForm::TKlImageForm;
  std::vector<HRGN> applied, deleted;
  int removals = 0;
  bool refuse = false;

 protected:
  bool ApplyRegion(HWND Wnd, HRGN Rgn) override {
    if (!Rgn) {
      ++removals;
      return TKlImageForm::ApplyRegion(Wnd, Rgn);
    }
    if (refuse) return false;
    bool ok = TKlImageForm::ApplyRegion(Wnd, Rgn);
    if (ok) applied.push_back(Rgn);
    return ok;
  }
  void DestroyRegion(HRGN Rgn) override {
    deleted.push_back(Rgn);
    TKlImageForm::DestroyRegion(Rgn);
  }
};

// --- the links' lifetimes

// Links and image forms made in a poisoned arena: freed memory is kept and
// filled, so a later virtual call through a freed link or form crashes the
// program at once instead of passing by luck.
struct ArenaBlock {
  void* memory;
  std::size_t size;
};
std::vector<ArenaBlock>& Arena() {
  static std::vector<ArenaBlock> blocks;
  return blocks;
}
void* ArenaNew(std::size_t size) {
  void* p = std::malloc(size);
  if (!p) throw std::bad_alloc();
  Arena().push_back({p, size});
  return p;
}
void ArenaDelete(void* p) {
  for (ArenaBlock& b : Arena())
    if (b.memory == p) std::memset(p, 0xDB, b.size);
}
void ArenaRelease() {
  for (ArenaBlock& b : Arena()) std::free(b.memory);
  Arena().clear();
}

// Counts the links alive.
class TCountedLink : public TImgFormChangeLink {
  KL_CLASS(TCountedLink, TImgFormChangeLink)
 public:
  explicit TCountedLink(int* alive) : alive_(alive) { ++*alive_; }
  ~TCountedLink() override { --*alive_; }
  static void* operator new(std::size_t size) { return ArenaNew(size); }
  static void operator delete(void* p) { ArenaDelete(p); }

 private:
  int* alive_;
};

class TArenaImageForm : public TKlImageForm {
  KL_CLASS(TArenaImageForm, TKlImageForm)
 public:
  using TKlImageForm::TKlImageForm;
  static void* operator new(std::size_t size) { return ArenaNew(size); }
  static void operator delete(void* p) { ArenaDelete(p); }
};

// A component that shares an image form's background the way the family's
// controls do: one link whose change repaints it (here: logs its name).
class TLinkedControl : public TComponent {
  KL_CLASS(TLinkedControl, TComponent)
 public:
  TLinkedControl(TComponent* AOwner, Log* log, int* alive) : TComponent(AOwner), log_(log) {
    link_ = Create<TCountedLink>(alive);
    link_->OnChange = TNotifyEvent(this, &TLinkedControl::Changed);
  }
  void BeforeDestruction() override {
    inherited::BeforeDestruction();
    FreeAndNil(link_);
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == imageForm_) imageForm_ = nullptr;
  }
  void SetImageForm(TCustomKlImageForm* Value) {
    if (Value == imageForm_) return;
    if (imageForm_) {
      imageForm_->UnregisterChanges(link_);
      imageForm_->RemoveFreeNotification(this);
    }
    imageForm_ = Value;
    if (imageForm_) {
      imageForm_->RegisterChanges(link_);
      imageForm_->FreeNotification(this);
    }
  }
  TCustomKlImageForm* ImageForm() const { return imageForm_; }
  TImgFormChangeLink* Link() const { return link_; }
  std::vector<TObject*> senders;

 private:
  void Changed(TObject* Sender) {
    senders.push_back(Sender);
    log_->push_back(Name());
  }
  Log* log_;
  TImgFormChangeLink* link_ = nullptr;
  TCustomKlImageForm* imageForm_ = nullptr;
};

// Frees a linked control when called.
class TFreer : public TObject {
  KL_CLASS(TFreer, TObject)
 public:
  TFreer(TLinkedControl** victim, Log* log) : victim_(victim), log_(log) {}
  void Changed(TObject*) {
    log_->push_back("A frees B");
    FreeAndNil(*victim_);
  }

 private:
  TLinkedControl** victim_;
  Log* log_;
};

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override { units.Initialize(); }
  void TearDown() override {
    units.Finalize();
    ArenaRelease();
  }
  TLinkedControl* Linked(const char* name) {
    auto* c = Create<TLinkedControl>(nullptr, &log, &alive);
    c->SetName(name);
    c->SetImageForm(form);
    return c;
  }

  TStartupTable units{{KlHookUnit}};
  Log log;
  int alive = 0;
  TArenaImageForm* form = Create<TArenaImageForm>(nullptr);
};

TEST_F(LinkTest, NotifyLinksCallsEveryLinkInRegistrationOrder) {
  TLinkedControl* a = Linked("A");
  TLinkedControl* b = Linked("B");
  TLinkedControl* c = Linked("C");
  ASSERT_EQ(form->LinkCount(), 3);
  EXPECT_EQ(a->Link()->ImageForm(), form);
  form->NotifyLinks();
  EXPECT_EQ(Joined(log), "A B C");
  EXPECT_EQ(a->senders, std::vector<TObject*>{form});

  // Unregistering twice, or a link that never registered, changes nothing.
  form->UnregisterChanges(b->Link());
  form->UnregisterChanges(b->Link());
  EXPECT_EQ(b->Link()->ImageForm(), nullptr);
  ASSERT_EQ(form->LinkCount(), 2);
  // Registered again, it comes last; registering twice keeps one entry.
  form->RegisterChanges(b->Link());
  form->RegisterChanges(b->Link());
  log.clear();
  form->NotifyLinks();
  EXPECT_EQ(Joined(log), "A C B");

  for (TLinkedControl* x : {a, b, c}) x->Free();
  form->Free();
  EXPECT_EQ(alive, 0);
}

TEST_F(LinkTest, ALinkedControlFreedFirstLeavesTheList) {
  TLinkedControl* a = Linked("A");
  TLinkedControl* b = Linked("B");
  TLinkedControl* c = Linked("C");
  b->Free();
  ASSERT_EQ(form->LinkCount(), 2);
  EXPECT_EQ(form->Links(0), a->Link());
  EXPECT_EQ(form->Links(1), c->Link());
  form->NotifyLinks();  // through the freed link this would crash
  EXPECT_EQ(Joined(log), "A C");
  a->Free();
  c->Free();
  EXPECT_EQ(form->LinkCount(), 0);
  form->Free();
  EXPECT_EQ(alive, 0);
}

TEST_F(LinkTest, TheFormFreedFirstDetachesEveryLink) {
  TLinkedControl* a = Linked("A");
  TLinkedControl* b = Linked("B");
  TLinkedControl* c = Linked("C");
  form->Free();
  for (TLinkedControl* x : {a, b, c}) {
    EXPECT_EQ(x->Link()->ImageForm(), nullptr);
    EXPECT_EQ(x->ImageForm(), nullptr);
  }
  // Freeing the links now must not reach the freed form.
  for (TLinkedControl* x : {a, b, c}) x->Free();
  EXPECT_EQ(alive, 0);
}

TEST_F(LinkTest, AHandlerFreeingAnotherLinkedControlIsSafe) {
  TLinkedControl* a = Linked("A");
  TLinkedControl* b = Linked("B");
  TLinkedControl* c = Linked("C");
  // A's change frees B: B is not called any more, C still is.
  auto* freer = Create<TFreer>(&b, &log);
  a->Link()->OnChange = TNotifyEvent(freer, &TFreer::Changed);
  form->NotifyLinks();
  freer->Free();
  EXPECT_EQ(Joined(log), "A frees B C");
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(form->LinkCount(), 2);
  a->Free();
  c->Free();
  form->Free();
}

// --- painting the background

class ImageFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units.Initialize();
    form = Create<TRecordingForm>(nullptr, &log);
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 200, 100);
    form->HandleNeeded();
  }
  void TearDown() override {
    if (form) form->Free();
    units.Finalize();
  }
  // A windowed child of Parent at (X, Y, W, H) with its window made.
  THostControl* Child(TWinControl* parent, const char* name, int x, int y, int w, int h,
                      DWORD style = 0) {
    auto* c = Create<THostControl>(form, &log, style);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    c->HandleNeeded();
    return c;
  }
  // What a linked control paints: its client rectangle, with its origin in
  // the host's client coordinates.
  void PaintLinked(TCustomKlImageForm* imageForm, TControl* control, PixelSurface& s) {
    TRect r(0, 0, control->ClientWidth(), control->ClientHeight());
    TPoint inHost =
        imageForm->GetRealControl()->ScreenToClient(control->ClientToScreen(TPoint(0, 0)));
    imageForm->PaintBkgnd(s.DC(), r, inHost, false);
  }

  TStartupTable units{{KlHookUnit}};
  Log log;
  TRecordingForm* form = nullptr;
};

TEST_F(ImageFormTest, ANewFormFillsWithTheHostColour) {
  auto* imageForm = Create<TKlImageForm>(form);
  EXPECT_EQ(imageForm->BackgroundType(), bgtColorFill);
  EXPECT_EQ(imageForm->GradientSteps(), 16);
  EXPECT_EQ(imageForm->GradientStartColor(), 0);
  EXPECT_EQ(imageForm->GradientEndColor(), 0);
  EXPECT_EQ(imageForm->GetRealControl(), form);
  EXPECT_NE(imageForm->Hook(), nullptr);
  form->SetColor(static_cast<TColor>(RGB(10, 200, 30)));
  PixelSurface s(30, 20, kUntouched);
  imageForm->PaintBkgnd(s.DC(), TRect(0, 0, 30, 20), TPoint(0, 0), false);
  EXPECT_EQ(s.At(0, 0), RGB(10, 200, 30));
  EXPECT_EQ(s.At(29, 19), RGB(10, 200, 30));
}

TEST_F(ImageFormTest, TwoLinkedControlsShowOneGradientAcrossTheHost) {
  auto* imageForm = Create<TKlImageForm>(form);
  imageForm->SetGradientStartColor(static_cast<TColor>(RGB(0, 0, 0)));
  imageForm->SetGradientEndColor(static_cast<TColor>(RGB(250, 100, 50)));
  imageForm->SetGradientSteps(10);
  imageForm->SetBackgroundType(bgtHorzGradient);
  THostControl* left = Child(form, "left", 0, 20, 90, 40);
  THostControl* right = Child(form, "right", 90, 20, 110, 40);
  PixelSurface host(200, 100, kUntouched), l(90, 40, kUntouched), r(110, 40, kUntouched);
  DrawGradient(host.DC(), TRect(0, 0, 200, 100), RGB(0, 0, 0), RGB(250, 100, 50), 10, false);
  PaintLinked(imageForm, left, l);
  PaintLinked(imageForm, right, r);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      ASSERT_EQ(x < 90 ? l.At(x, y) : r.At(x - 90, y), host.At(x, 20 + y)) << x << "," << y;
  // The bands really change across the seam.
  EXPECT_NE(l.At(0, 0), r.At(109, 0));
}

TEST_F(ImageFormTest, AScrolledHostMovesTheOriginByItsScrollPosition) {
  THostControl* host = Child(form, "host", 0, 0, 120, 80, WS_HSCROLL);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
  si.nMin = 0;
  si.nMax = 400;
  si.nPage = 0;
  si.nPos = 50;
  SetScrollInfo(host->Handle(), SB_HORZ, &si, FALSE);
  ASSERT_TRUE(GetWindowLongA(host->Handle(), GWL_STYLE) & WS_HSCROLL);

  auto* imageForm = Create<TKlImageForm>(form);
  imageForm->SetControl(host);
  imageForm->SetGradientEndColor(static_cast<TColor>(RGB(0, 200, 0)));
  imageForm->SetGradientSteps(20);
  imageForm->SetBackgroundType(bgtHorzGradient);
  const int h = host->ClientHeight();
  // The gradient spans the scroll range, 400 wide, and the view starts at 50.
  PixelSurface whole(400, h, kUntouched), view(host->ClientWidth(), h, kUntouched);
  DrawGradient(whole.DC(), TRect(0, 0, 400, h), 0, RGB(0, 200, 0), 20, false);
  imageForm->PaintBkgnd(view.DC(), TRect(0, 0, host->ClientWidth(), h), TPoint(0, 0), false);
  for (int x = 0; x < host->ClientWidth(); ++x) ASSERT_EQ(view.At(x, 0), whole.At(x + 50, 0)) << x;
}

TEST_F(ImageFormTest, BitmapTypesOnTheHost) {
  THostControl* host = Child(form, "host", 0, 0, 20, 10);
  host->SetColor(static_cast<TColor>(RGB(10, 200, 30)));
  auto* imageForm = Create<TKlImageForm>(form);
  imageForm->SetControl(host);

  // With no picture every bitmap type paints the host colour.
  for (TKlBkGndType type : {bgtTileBitmap, bgtStretchBitmap, bgtCenterBitmap, bgtTopLeftBitmap}) {
    imageForm->SetBackgroundType(type);
    PixelSurface s(20, 10, kUntouched);
    imageForm->PaintBkgnd(s.DC(), TRect(0, 0, 20, 10), TPoint(0, 0), false);
    EXPECT_EQ(s.At(0, 0), RGB(10, 200, 30)) << type;
    EXPECT_EQ(s.At(19, 9), RGB(10, 200, 30)) << type;
  }

  // Top-left: the rest of the area takes the picture's bottom-right colour.
  auto tile = fixtures::SixColorBitmap();
  imageForm->SetBackground(tile.get());
  imageForm->SetBackgroundType(bgtTopLeftBitmap);
  PixelSurface s(20, 10, kUntouched);
  imageForm->PaintBkgnd(s.DC(), TRect(0, 0, 20, 10), TPoint(0, 0), false);
  EXPECT_EQ(s.At(0, 0), SixColors[0][0]);
  EXPECT_EQ(s.At(2, 1), SixColors[1][2]);
  EXPECT_EQ(s.At(3, 0), SixColors[1][2]);
  EXPECT_EQ(s.At(19, 9), SixColors[1][2]);

  // Tiles on a linked piece follow the host origin.
  imageForm->SetBackgroundType(bgtTileBitmap);
  PixelSurface piece(5, 5, kUntouched);
  imageForm->PaintBkgnd(piece.DC(), TRect(0, 0, 5, 5), TPoint(7, 3), false);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(piece.At(x, y), fixtures::TileColor(x + 7, y + 3));
}

TEST_F(ImageFormTest, TheHostErasesThroughTheFormUnlessItPaintsItsOwn) {
  THostControl* host = Child(form, "host", 0, 0, 40, 20);
  auto* imageForm = Create<TKlImageForm>(form);
  imageForm->SetControl(host);
  imageForm->SetGradientEndColor(static_cast<TColor>(RGB(0, 0, 240)));
  imageForm->SetGradientSteps(4);
  imageForm->SetBackgroundType(bgtHorzGradient);
  PixelSurface want(40, 20, kUntouched), s(40, 20, kUntouched);
  DrawGradient(want.DC(), TRect(0, 0, 40, 20), 0, RGB(0, 0, 240), 4, false);
  LRESULT answer = SendMessageA(host->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.DC()), 0);
  EXPECT_EQ(answer, 1);
  for (int x = 0; x < 40; ++x) ASSERT_EQ(s.At(x, 10), want.At(x, 10)) << x;

  // A host that answers IMGFORM_OWNBACKGROUND is left to itself.
  host->ownBackground = 1;
  PixelSurface own(40, 20, kUntouched);
  SendMessageA(host->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(own.DC()), 0);
  EXPECT_NE(own.At(39, 10), want.At(39, 10));
}

TEST_F(ImageFormTest, PublishesItsPropertiesWithTheirDefaults) {
  auto* imageForm = Create<TKlImageForm>(form);
  std::string names;
  for (PPropInfo p : GetPropList(imageForm)) {
    names += std::string(p->Name) + " ";
    // A new form's ordinal properties stand at the defaults a stored
    // description leaves out.
    if (p->HasDefault) {
      EXPECT_EQ(GetOrdProp(imageForm, p->Name), p->DefaultValue) << p->Name;
    }
  }
  EXPECT_EQ(names,
            "Name Tag Control TransparentColor CaptionControl ChangeFormRegion FormImage MoveForm "
            "Background BackgroundType GradientStartColor GradientEndColor GradientSteps ");
  SetEnumProp(imageForm, "BackgroundType", "bgtVertGradient");
  EXPECT_EQ(imageForm->BackgroundType(), bgtVertGradient);
}

// --- the hook on the host

TEST_F(ImageFormTest, MoveFormAnswersCaptionOverEmptySpotsOnly) {
  auto* imageForm = Create<TKlImageForm>(form);
  THostControl* child = Child(form, "child", 50, 30, 40, 30);
  auto* disabled = Child(form, "disabled", 120, 30, 40, 30);
  disabled->SetEnabled(false);
  auto hit = [&](int x, int y) {
    TPoint p = form->ClientToScreen(TPoint(x, y));
    return SendMessageA(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(p.X, p.Y));
  };
  EXPECT_NE(hit(10, 10), HTCAPTION);  // MoveForm off
  imageForm->SetMoveForm(true);
  EXPECT_EQ(hit(10, 10), HTCAPTION);
  EXPECT_EQ(hit(0, 0), HTCAPTION);
  EXPECT_NE(hit(60, 40), HTCAPTION);   // over the child
  EXPECT_NE(hit(130, 40), HTCAPTION);  // a disabled child counts too
  (void)child;

  // A caption control limits the caption to its client area.
  auto* caption = Create<TImage>(form);
  caption->SetParent(form);
  caption->SetBounds(0, 0, 200, 20);
  imageForm->SetCaptionControl(caption);
  EXPECT_EQ(hit(10, 10), HTCAPTION);
  EXPECT_EQ(hit(199, 19), HTCAPTION);
  EXPECT_NE(hit(10, 25), HTCAPTION);
  // Freed, the caption control is forgotten.
  caption->Free();
  EXPECT_EQ(imageForm->CaptionControl(), nullptr);
  EXPECT_EQ(hit(10, 25), HTCAPTION);
}

TEST_F(ImageFormTest, AScrollBarOfAMovableHostKeepsItsHitTest) {
  THostControl* host = Child(form, "host", 0, 0, 120, 80, WS_VSCROLL);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMax = 300;
  si.nPage = 50;
  SetScrollInfo(host->Handle(), SB_VERT, &si, FALSE);
  ASSERT_LT(host->ClientWidth(), 120);
  auto* imageForm = Create<TKlImageForm>(form);
  imageForm->SetControl(host);
  imageForm->SetMoveForm(true);
  TPoint bar = host->ClientToScreen(TPoint(host->ClientWidth() + 2, 40));
  EXPECT_EQ(SendMessageA(host->Handle(), WM_NCHITTEST, 0, MAKELPARAM(bar.X, bar.Y)), HTVSCROLL);
  TPoint inside = host->ClientToScreen(TPoint(10, 40));
  EXPECT_EQ(SendMessageA(host->Handle(), WM_NCHITTEST, 0, MAKELPARAM(inside.X, inside.Y)),
            HTCAPTION);
}

TEST_F(ImageFormTest, RightAndMiddleNonClientClicksReachTheHost) {
  auto* imageForm = Create<TKlImageForm>(form);
  imageForm->SetMoveForm(true);
  TPoint p = form->ClientToScreen(TPoint(30, 40));
  // Sent with the hit-test code HTNOWHERE: over a caption the default
  // handling would start the system's move or menu loop and wait for input.
  const struct {
    UINT nc;
    const char* want;
  } rows[] = {
      {WM_NCRBUTTONDOWN, "rdown 30,40 keys 0"},
      {WM_NCRBUTTONUP, "rup 30,40 keys 0"},
      {WM_NCRBUTTONDBLCLK, "rdbl 30,40 keys 0"},
      {WM_NCMBUTTONDOWN, "mdown 30,40 keys 0"},
      {WM_NCMBUTTONUP, "mup 30,40 keys 0"},
      {WM_NCMBUTTONDBLCLK, "mdbl 30,40 keys 0"},
      {WM_NCLBUTTONDOWN, ""},  // the left button moves the window
  };
  for (const auto& r : rows) {
    log.clear();
    SendMessageA(form->Handle(), r.nc, HTNOWHERE, MAKELPARAM(p.X, p.Y));
    EXPECT_EQ(Joined(log), r.want) << std::hex << r.nc;
  }

  // Ctrl and Shift held give the key flags.
  BYTE keys[256], held[256];
  GetKeyboardState(keys);
  std::memcpy(held, keys, sizeof held);
  held[VK_CONTROL] = held[VK_SHIFT] = 0x80;
  SetKeyboardState(held);
  log.clear();
  SendMessageA(form->Handle(), WM_NCRBUTTONDOWN, HTNOWHERE, MAKELPARAM(p.X, p.Y));
  SetKeyboardState(keys);
  EXPECT_EQ(Joined(log), "rdown 30,40 keys " + std::to_string(MK_CONTROL | MK_SHIFT));

  // Not relayed without MoveForm, nor with a caption control.
  imageForm->SetMoveForm(false);
  log.clear();
  SendMessageA(form->Handle(), WM_NCRBUTTONDOWN, HTNOWHERE, MAKELPARAM(p.X, p.Y));
  EXPECT_EQ(Joined(log), "");
  imageForm->SetMoveForm(true);
  auto* caption = Create<TImage>(form);
  caption->SetParent(form);
  imageForm->SetCaptionControl(caption);
  SendMessageA(form->Handle(), WM_NCRBUTTONDOWN, HTNOWHERE, MAKELPARAM(p.X, p.Y));
  EXPECT_EQ(Joined(log), "");
}

TEST_F(ImageFormTest, SizeAndScrollBroadcastRepaintToTheChildren) {
  Child(form, "a", 0, 0, 20, 20);
  Child(form, "b", 30, 0, 20, 20);
  Create<TKlImageForm>(form);
  log.clear();
  form->SetBounds(100, 100, 220, 110);
  EXPECT_EQ(Joined(log), "repaint a repaint b");
  log.clear();
  SendMessageA(form->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(Joined(log), "repaint a repaint b");
  log.clear();
  SendMessageA(form->Handle(), WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(Joined(log), "");
}

TEST_F(ImageFormTest, ChangingTheControlMovesTheHook) {
  THostControl* host = Child(form, "host", 0, 0, 20, 20);
  auto* imageForm = Create<TKlImageForm>(form);
  ASSERT_EQ(imageForm->Hook()->Control(), form);
  imageForm->SetControl(host);
  EXPECT_EQ(imageForm->Hook()->Control(), host);
  // Freed, the control gives way to the owner again.
  host->Free();
  EXPECT_EQ(imageForm->Control(), nullptr);
  ASSERT_NE(imageForm->Hook(), nullptr);
  EXPECT_EQ(imageForm->Hook()->Control(), form);
}

TEST_F(ImageFormTest, WritersNotifyTheLinks) {
  int alive = 0;
  auto* imageForm = Create<TKlImageForm>(form);
  auto* linked = Create<TLinkedControl>(nullptr, &log, &alive);
  linked->SetName("L");
  linked->SetImageForm(imageForm);
  struct Row {
    const char* what;
    std::function<void()> change;
    bool notifies;
  } rows[] = {
      {"type", [&] { imageForm->SetBackgroundType(bgtHorzGradient); }, true},
      {"same type", [&] { imageForm->SetBackgroundType(bgtHorzGradient); }, false},
      {"start colour", [&] { imageForm->SetGradientStartColor(255); }, false},
      {"steps", [&] { imageForm->SetGradientSteps(4); }, false},
      {"transparent colour", [&] { imageForm->SetTransparentColor(kMagenta); }, true},
      {"background picture", [&] { imageForm->Background()->SetSize(2, 2); }, true},
  };
  for (const Row& r : rows) {
    log.clear();
    r.change();
    EXPECT_EQ(!log.empty(), r.notifies) << r.what;
  }
  linked->Free();
}

// --- the window region

class RegionTest : public ImageFormTest {
 protected:
  void SetUp() override {
    ImageFormTest::SetUp();
    image = Create<TImage>(form);
    image->SetParent(form);
    SetPicture(kPattern);
    imageForm = Create<TRecordingImageForm>(form);
  }
  void TearDown() override {
    if (imageForm) CheckOwnership();
    ImageFormTest::TearDown();
  }
  void SetPicture(const std::vector<std::vector<COLORREF>>& rows) {
    auto b =
        fixtures::MakeBitmap(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), rows);
    image->Picture()->SetBitmap(b.get());
  }
  bool WindowHasRegion() {
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    int kind = GetWindowRgn(form->Handle(), probe);
    DeleteObject(probe);
    return kind != ERROR;
  }
  // A region the window accepted is never deleted by the form.
  void CheckOwnership() {
    for (HRGN r : imageForm->applied)
      EXPECT_EQ(std::count(imageForm->deleted.begin(), imageForm->deleted.end(), r), 0);
  }

  static inline const std::vector<std::vector<COLORREF>> kPattern = {
      {kInk, kInk, kMagenta, kInk},
      {kMagenta, kInk, kInk, kMagenta},
      {kInk, kInk, kInk, kInk},
      {kMagenta, kMagenta, kInk, kMagenta},
  };
  TImage* image = nullptr;
  TRecordingImageForm* imageForm = nullptr;
};

std::vector<RECT> RegionRects(HRGN region) {
  DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<uint8_t> data(size);
  auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
  GetRegionData(region, size, rgn);
  const RECT* r = reinterpret_cast<const RECT*>(rgn->Buffer);
  return std::vector<RECT>(r, r + rgn->rdh.nCount);
}

std::string RectsText(const std::vector<RECT>& rects) {
  std::string s;
  for (const RECT& r : rects)
    s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
  return s;
}

TEST_F(RegionTest, BitmapToRegionKeepsTheRunsOfOtherColours) {
  TBitmap* b = image->Picture()->Bitmap();
  HRGN region = BitmapToRegion(b, kMagenta);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(RectsText(RegionRects(region)), "(0,0,2,1)(3,0,4,1)(1,1,3,2)(0,2,4,3)(2,3,3,4)");
  DeleteObject(region);

  auto allMagenta = fixtures::MakeBitmap(2, 2, {{kMagenta, kMagenta}, {kMagenta, kMagenta}});
  EXPECT_EQ(BitmapToRegion(allMagenta.get(), kMagenta), nullptr);
  fixtures::Owned<TBitmap> empty = fixtures::Make<TBitmap>();
  EXPECT_EQ(BitmapToRegion(empty.get(), kMagenta), nullptr);
  EXPECT_EQ(BitmapToRegion(nullptr, kMagenta), nullptr);
}

TEST_F(RegionTest, TheFormImageShapesTheHostAndTheCornerColourIsTransparent) {
  EXPECT_EQ(imageForm->FormImageCornerColor(), clNone);
  imageForm->SetChangeFormRegion(true);
  imageForm->SetFormImage(image);
  EXPECT_EQ(imageForm->FormImageCornerColor(), static_cast<TColor>(kMagenta));
  ASSERT_TRUE(WindowHasRegion());
  ASSERT_EQ(imageForm->applied.size(), 1u);
  EXPECT_EQ(imageForm->Region(), imageForm->applied.back());

  // A new picture: the transparent colour follows its corner and the shape is rebuilt.
  SetPicture({{kInk, kInk}, {RGB(0, 255, 0), kInk}});
  EXPECT_EQ(imageForm->TransparentColor(), static_cast<TColor>(RGB(0, 255, 0)));
  EXPECT_TRUE(WindowHasRegion());
  EXPECT_GE(imageForm->applied.size(), 2u);

  imageForm->SetChangeFormRegion(false);
  EXPECT_FALSE(WindowHasRegion());
  EXPECT_EQ(imageForm->Region(), nullptr);
  EXPECT_TRUE(imageForm->deleted.empty());
}

TEST_F(RegionTest, AnAllTransparentPictureGivesNoRegion) {
  SetPicture({{kMagenta, kMagenta}, {kMagenta, kMagenta}});
  imageForm->SetChangeFormRegion(true);
  imageForm->SetFormImage(image);
  EXPECT_FALSE(WindowHasRegion());
  EXPECT_TRUE(imageForm->applied.empty());
}

TEST_F(RegionTest, ARefusedRegionIsDeletedAndNotKept) {
  imageForm->refuse = true;
  imageForm->SetChangeFormRegion(true);
  imageForm->SetFormImage(image);
  EXPECT_EQ(imageForm->Region(), nullptr);
  EXPECT_EQ(imageForm->deleted.size(), 1u);
  EXPECT_FALSE(WindowHasRegion());
}

TEST_F(RegionTest, FreeingTheFormTakesTheRegionOffAndGivesThePictureBack) {
  imageForm->SetChangeFormRegion(true);
  imageForm->SetFormImage(image);
  ASSERT_TRUE(WindowHasRegion());
  CheckOwnership();
  std::vector<HRGN> applied = imageForm->applied;
  imageForm->Free();
  imageForm = nullptr;
  EXPECT_FALSE(WindowHasRegion());
  // The image's own handling of its picture works again (and nothing reaches
  // the freed form): a larger picture resizes an auto-sized image.
  image->SetAutoSize(true);
  SetPicture({{kInk, kInk, kInk, kInk, kInk, kInk, kInk}});
  EXPECT_EQ(image->Width(), 7);
}

TEST_F(RegionTest, WithoutChangeFormRegionThePictureNeverShapesTheWindow) {
  imageForm->SetFormImage(image);
  SetPicture({{kInk, kInk}, {RGB(0, 255, 0), kInk}});
  imageForm->SetTransparentColor(kMagenta);
  EXPECT_FALSE(WindowHasRegion());
  EXPECT_TRUE(imageForm->applied.empty());
}

TEST_F(RegionTest, TheImagesOwnChangeHandlerStillRuns) {
  image->SetAutoSize(true);
  imageForm->SetFormImage(image);
  SetPicture({{kInk, kInk, kInk, kInk, kInk}});
  EXPECT_EQ(image->Width(), 5);
  imageForm->SetFormImage(nullptr);
  SetPicture({{kInk, kInk, kInk}});
  EXPECT_EQ(image->Width(), 3);
}

TEST_F(RegionTest, ARecreatedWindowIsShapedAgain) {
  imageForm->SetChangeFormRegion(true);
  imageForm->SetFormImage(image);
  ASSERT_TRUE(WindowHasRegion());
  form->RecreateWnd();
  EXPECT_TRUE(WindowHasRegion());
  EXPECT_EQ(imageForm->applied.size(), 2u);
}

TEST_F(RegionTest, BuiltWhileLoadingTheRegionComesWithLoaded) {
  // A form built in code: the properties are set inside the loading bracket,
  // and Loaded takes the corner colour and shapes the window.
  imageForm->Free();
  form->BeginLoading();
  imageForm = Create<TRecordingImageForm>(form);
  imageForm->SetChangeFormRegion(true);
  imageForm->SetFormImage(image);
  EXPECT_EQ(imageForm->TransparentColor(), 0);
  form->EndLoading();
  EXPECT_EQ(imageForm->TransparentColor(), static_cast<TColor>(kMagenta));
  EXPECT_TRUE(WindowHasRegion());
}

}  // namespace img_frm_test

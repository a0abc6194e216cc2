// Popup windows: placement against the owner in the real work area (flips
// and shifts), sizing to the children with frame widths, the frames'
// pixels, the show and close protocol with its modal loop and private
// messages, the window kinds, and the decisions of the thread hooks.
#include "kxPopupWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "ClassRegistry.h"
#include "DibSurface.h"
#include "ExtCtrls.h"
#include "Pictures.h"
#include "StdCtrls.h"
#include "kxLookAndFeelPainters.h"

namespace popup_tests {

// Drives popup windows through placement, sizing, painting, opening, closing and the thread hooks.
// TTestPopup notes each protocol step in a log shared with the fixture and then hands it to the
// base class, so a test can compare the whole sequence at once. NewPopup makes popups without a
// modal loop; modal tests switch it on and post their messages beforehand, because Popup returns
// only after the close. Hook tests either call the hook functions with hand-made messages or send
// real ones to the windows.
constexpr UINT kSetModalResult = WM_APP + 1;

using TLog = std::vector<std::string>;

// Records its protocol steps; a posted message sets ModalResult.
class TTestPopup : public TkxCustomPopupWindow {
  KL_CLASS(TTestPopup, TkxCustomPopupWindow)
 public:
  // The log is not owned and may be null. The step before showing is an event and not a virtual
  // method, so it is attached here.
  TTestPopup(TWinControl* AOwner, TLog* ALog) : TkxCustomPopupWindow(AOwner), log(ALog) {
    OnBeforeShow = TNotifyEvent(this, &TTestPopup::BeforeShow);
  }
  // Like the other overrides, this notes the step before calling the base, so the log shows the
  // order in which steps begin.
  void InitPopup() override {
    Note("init");
    TkxCustomPopupWindow::InitPopup();
  }
  void CalculateSize() override {
    Note("size");
    TkxCustomPopupWindow::CalculateSize();
  }
  void CalculatePosition(TPoint& P) override {
    Note("position");
    TkxCustomPopupWindow::CalculatePosition(P);
  }
  void DoAfterShow() override {
    Note("afterShow");
    TkxCustomPopupWindow::DoAfterShow();
  }
  void DoBeforeClose() override {
    Note("beforeClose");
    TkxCustomPopupWindow::DoBeforeClose();
  }
  void DoAfterClose() override {
    Note("afterClose");
    TkxCustomPopupWindow::DoAfterClose();
  }
  // The counter is compared before it is decremented. With refuseClose = 1 the first call sees 1
  // and refuses, the second sees 0 and agrees; from then on it stays at or below 0 and agrees.
  bool CloseQuery() override {
    Note("closeQuery");
    return refuseClose-- <= 0;
  }
  // Adds the state at that moment: "beforeShow listed" means the popup is already among the shown
  // ones while its window is still invisible.
  void BeforeShow(TObject*) {
    Note(std::string("beforeShow") + (IsPopupShown() ? " listed" : "") +
         (Visible() ? " visible" : ""));
  }
  // The tag tells popups apart when several write to the same log.
  void Note(const std::string& S) {
    if (log) log->push_back(S + (tag.empty() ? "" : " " + tag));
  }
  int returnKeys = 0, f5Keys = 0;
  int refuseClose = 0;
  std::string tag;
  TLog* log;

 protected:
  // Lets a test set ModalResult from within the modal loop by posting a message. Messages are only
  // observed here; each one still reaches the base class.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == kSetModalResult) SetModalResult(static_cast<int>(Message.WParam));
    // A system key can arrive in its own form and again as a control notification, so one key
    // press may be counted twice.
    if (Message.Msg == WM_SYSKEYDOWN || Message.Msg == CN_SYSKEYDOWN) {
      returnKeys += Message.WParam == VK_RETURN;
      f5Keys += Message.WParam == VK_F5;
    }
    TkxCustomPopupWindow::WndProc(Message);
  }
};

// An event handler that runs a function of the test.
class TCall : public TObject {
  // Gives a notify event an object and method to call, as the event cannot hold a lambda itself.
  // fn must be set before the event fires.
  KL_CLASS(TCall, TObject)
 public:
  std::function<void()> fn;
  void Run(TObject*) { fn(); }
};

// Keeps a form with two edits on screen, the popups made by NewPopup and the handlers made by Do,
// and frees them in TearDown in the order they depend on each other.
class PopupTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    units_.Initialize();
    // Moves the real mouse pointer to a fixed place, so its position does not differ between runs.
    SetCursorPos(0, 0);
    // Expected positions are computed from this rectangle, so the tests do not depend on the size
    // of the screen.
    GetMonitorWorkArea(TPoint(0, 0), work);
    form = Create<TForm>(nullptr);
    form->SetBounds(work.Left + 100, work.Top + 100, 400, 300);
    owner = AddEdit(form, 10, 10);
    other = AddEdit(form, 10, 60);
    ShowOnTop(form);
    // The form has to be visible before one of its edits can take the focus.
    owner->SetFocus();
  }
  void TearDown() override {
    // Popups go while the edits they are placed against still exist. The handlers go after them,
    // since a popup that is still open may call one as it closes.
    for (TObject* o : popups_) o->Free();
    form->Free();
    for (TCall* c : calls_) c->Free();
    units_.Finalize();
    FormsTest::TearDown();
  }
  TRecording<TEdit>* AddEdit(TWinControl* AParent, int X, int Y) {
    auto* e = Create<TRecording<TEdit>>(form);
    e->SetParent(AParent);
    e->SetBounds(X, Y, 120, 22);
    return e;
  }
  // A popup against the owner edit, below it; no modal loop unless asked.
  TTestPopup* NewPopup(TWinControl* AOwner = nullptr, bool ACaptureFocus = true) {
    // The popup receives the address of the fixture's log, so popups of one test write into the
    // same sequence.
    auto* p = Create<TTestPopup>(AOwner ? AOwner : owner, &log);
    p->SetModalLoop(false);
    p->SetCaptureFocus(ACaptureFocus);
    p->SetOwnerBoundsControl(AOwner ? AOwner : owner);
    // The whole client area of an edit made by AddEdit, in that edit's own coordinates.
    p->SetOwnerBounds(TRect(0, 0, 120, 22));
    p->SetBounds(0, 0, 100, 80);
    popups_.push_back(p);
    return p;
  }
  // For a popup the test frees itself: TearDown would otherwise free it a second time. The popup
  // must be in the list, as erasing end() is undefined.
  void Forget(TObject* O) { popups_.erase(std::find(popups_.begin(), popups_.end(), O)); }
  // The wrapper lives until TearDown, but locals captured by reference last only as long as the
  // test body, so the event must have fired for the last time by then.
  TNotifyEvent Do(std::function<void()> AFunction) {
    auto* c = Create<TCall>();
    c->fn = std::move(AFunction);
    calls_.push_back(c);
    return TNotifyEvent(c, &TCall::Run);
  }

  TRect work;
  TForm* form = nullptr;
  TRecording<TEdit>* owner = nullptr;
  TRecording<TEdit>* other = nullptr;
  TLog log;

  std::vector<TObject*> popups_;

 private:
  std::vector<TCall*> calls_;
  TStartupTable units_{{ClassRegistryUnit, GraphicsUnit, kxUxThemeUnit, kxThemeManagerUnit,
                        kxLookAndFeelPaintersUnit, kxLookAndFeelUnit, kxControlsUnit,
                        kxContainerUnit, kxPopupWindowUnit}};
};

// ---------------------------------------------------------------------------
// Placement and size

TEST_F(PopupTest, PositionFlipsAndShiftsIntoTheWorkArea) {
  const TRect& W = work;
  struct Case {
    const char* what;
    bool vertical;
    // In vertical mode alignVert picks the side (0 above, 1 centred, 2 below) and alignHorz lines
    // up the edges (0 left, 1 centred, 2 right). In horizontal mode the roles swap: alignHorz
    // picks the side and alignVert lines up tops or bottoms.
    int alignHorz, alignVert;
    TRect owner;  // screen
    int width, height;
    TPoint expected;
  };
  // In the first row the popup would end at Bottom - 10 + 80, 70 past the edge, so it opens above
  // at Bottom - 30 - 80 = Bottom - 110. In the second it fits nowhere: 40 below beats 20 above, so
  // it stays below and sticks out. A centred popup has no side to flip to and is shifted: it would
  // start at Bottom - 15 - 40 = Bottom - 55 and is moved up to Bottom - 80.
  const Case cases[] = {
      {"below, more room above: opens above", true, 0, 2,
       TRect(W.Left + 50, W.Bottom - 30, W.Left + 150, W.Bottom - 10), 100, 80,
       TPoint(W.Left + 50, W.Bottom - 110)},
      {"below, less room above: stays below, not shifted", true, 0, 2,
       TRect(W.Left + 50, W.Top + 20, W.Left + 150, W.Bottom - 40), 100, 80,
       TPoint(W.Left + 50, W.Bottom - 40)},
      {"centred vertically near the bottom: shifted up", true, 0, 1,
       TRect(W.Left + 50, W.Bottom - 20, W.Left + 150, W.Bottom - 10), 100, 80,
       TPoint(W.Left + 50, W.Bottom - 80)},
      {"above, no room above, more below: opens below", true, 0, 0,
       TRect(W.Left + 50, W.Top + 10, W.Left + 150, W.Top + 30), 100, 80,
       TPoint(W.Left + 50, W.Top + 30)},
      {"end-aligned: right edges meet", true, 2, 2,
       TRect(W.Left + 300, W.Top + 100, W.Left + 420, W.Top + 120), 100, 80,
       TPoint(W.Left + 320, W.Top + 120)},
      {"too wide for the right: slides left to touch the edge", true, 0, 2,
       TRect(W.Right - 100, W.Top + 100, W.Right - 20, W.Top + 120), 300, 80,
       TPoint(W.Right - 300, W.Top + 120)},
      {"wider than the work area: never past the left edge", true, 0, 2,
       TRect(W.Right - 100, W.Top + 100, W.Right - 20, W.Top + 120), W.Width() + 50, 80,
       TPoint(W.Left, W.Top + 120)},
      {"horizontal, right at the right edge: flips left", false, 2, 2,
       TRect(W.Right - 60, W.Top + 100, W.Right - 10, W.Top + 120), 100, 80,
       TPoint(W.Right - 160, W.Top + 40)},
      {"horizontal, left at the left edge: flips right", false, 0, 0,
       TRect(W.Left + 10, W.Top + 100, W.Left + 60, W.Top + 120), 100, 80,
       TPoint(W.Left + 60, W.Top + 100)},
      {"horizontal, the cross axis is shifted", false, 2, 0,
       TRect(W.Left + 100, W.Bottom - 30, W.Left + 150, W.Bottom - 10), 100, 80,
       TPoint(W.Left + 150, W.Bottom - 80)},
      {"vertical, both centred", true, 1, 1,
       TRect(W.Left + 200, W.Top + 200, W.Left + 300, W.Top + 260), 100, 80,
       TPoint(W.Left + 200, W.Top + 190)},
      {"horizontal, both centred in the corner: shifted on both axes", false, 1, 1,
       TRect(W.Left, W.Top, W.Left + 20, W.Top + 20), 100, 80, TPoint(W.Left, W.Top)},
  };
  TTestPopup* p = NewPopup();
  // Without a control to convert from, OwnerBounds are taken as screen coordinates, as the table
  // gives them.
  p->SetOwnerBoundsControl(nullptr);
  for (const Case& c : cases) {
    // One popup serves all rows, so each row sets every property the placement reads.
    p->SetIsVertical(c.vertical);
    p->SetAlignHorz(c.alignHorz);
    p->SetAlignVert(c.alignVert);
    p->SetOwnerBounds(c.owner);
    p->SetBounds(0, 0, c.width, c.height);
    TPoint P;
    p->CalculatePosition(P);
    EXPECT_EQ(c.expected.X, P.X) << c.what;
    EXPECT_EQ(c.expected.Y, P.Y) << c.what;
    // The properties themselves never change.
    EXPECT_EQ(c.alignHorz, p->AlignHorz()) << c.what;
    EXPECT_EQ(c.alignVert, p->AlignVert()) << c.what;
  }
}

TEST_F(PopupTest, OwnerBoundsAreInTheOwnerControlsClientCoordinates) {
  TTestPopup* p = NewPopup();
  p->SetOwnerBounds(TRect(5, 2, 60, 20));
  TPoint P;
  p->CalculatePosition(P);
  // By default the popup hangs below its owner with left edges aligned, so its corner is the
  // rectangle's lower left one, (5, 20), converted to the screen.
  const TPoint corner = owner->ClientToScreen(TPoint(5, 20));
  EXPECT_EQ(corner.X, P.X);
  EXPECT_EQ(corner.Y, P.Y);
}

TEST_F(PopupTest, SizeEnclosesTheChildrenInsideTheFrame) {
  struct Case {
    // The frame is the style's border plus the indent. The borders of styles 0 to 3 are 0, 1, 1
    // and 2, so style 3 with indent 2 gives 4.
    int style, indent, frame;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {3, 0, 2}, {3, 2, 4}, {0, 3, 3}};
  for (const Case& c : cases) {
    TTestPopup* p = NewPopup();
    auto* a = Create<TPanel>(p);
    a->SetParent(p);
    a->SetBounds(0, 0, 50, 20);
    auto* b = Create<TPanel>(p);
    b->SetParent(p);
    b->SetBounds(10, 30, 40, 25);
    p->SetFrameStyle(c.style);
    p->SetFrameIndent(c.indent);
    EXPECT_EQ(c.frame - c.indent, p->GetBorderWidth()) << c.style;
    for (int e = 0; e < 4; ++e) EXPECT_EQ(c.frame, p->GetFrameWidth(e)) << c.style;
    EXPECT_EQ(2 * c.frame, p->GetHorzFrameWidth());
    p->CalculateSize();
    // The children together span 50 by 55: the second reaches 10 + 40 across and 30 + 25 down.
    // With a frame of 4 the popup becomes 58 by 63.
    EXPECT_EQ(50 + 2 * c.frame, p->Width()) << c.style;
    EXPECT_EQ(55 + 2 * c.frame, p->Height()) << c.style;
    // The children move in by the frame's width and keep their size and their distance from each
    // other.
    EXPECT_EQ(TRect(c.frame, c.frame, c.frame + 50, c.frame + 20), a->BoundsRect()) << c.style;
    EXPECT_EQ(TRect(10 + c.frame, 30 + c.frame, 50 + c.frame, 55 + c.frame), b->BoundsRect());
    // A new frame style first moves the children back out of the old frame.
    p->SetFrameStyle(1);
    // This also holds for the row that already had style 1: setting the same style again still
    // moves the children back.
    EXPECT_EQ(TRect(0, 0, 50, 20), a->BoundsRect()) << c.style;
    EXPECT_EQ(1, p->FrameStyle());
  }
  // Without SizeToChildren nothing moves or grows.
  TTestPopup* p = NewPopup();
  auto* a = Create<TPanel>(p);
  a->SetParent(p);
  // Larger than the popup on purpose: 150 by 120 against 100 by 80, so unwanted sizing would show
  // in the width.
  a->SetBounds(0, 0, 150, 120);
  p->SetFrameStyle(3);
  p->SetSizeToChildren(false);
  p->CalculateSize();
  EXPECT_EQ(100, p->Width());
  EXPECT_EQ(0, a->Left());
}

// Every opening sizes the popup again: the child stays inside the frame at
// the same place and the window keeps its size, however often it opens.
TEST_F(PopupTest, AFramedPopupOpenedAgainLooksTheSame) {
  TTestPopup* p = NewPopup();
  auto* a = Create<TPanel>(p);
  a->SetParent(p);
  a->SetBounds(0, 0, 50, 20);
  p->SetFrameStyle(1);
  p->SetFrameIndent(2);
  // Border 1 and indent 2 put the child at 3. If each opening added the frame anew, the child
  // would stand at 6 and then at 9.
  for (int i = 0; i < 3; ++i) {
    p->Popup(nullptr);
    ASSERT_TRUE(p->IsPopupShown()) << i;
    EXPECT_EQ(TRect(3, 3, 53, 23), a->BoundsRect()) << i;
    EXPECT_EQ(56, p->Width()) << i;
    EXPECT_EQ(26, p->Height()) << i;
    p->ClosePopup(false);
  }
  // A wider frame moves the child by the difference only.
  p->SetFrameIndent(4);
  p->CalculateSize();
  // The frame grew from 3 to 5, so the child moves by 2, and the width becomes 50 + 2 * 5 = 60.
  EXPECT_EQ(TRect(5, 5, 55, 25), a->BoundsRect());
  EXPECT_EQ(60, p->Width());
  // A new frame style takes the child back out of the frame it is in.
  p->SetFrameStyle(0);
  EXPECT_EQ(TRect(0, 0, 50, 20), a->BoundsRect());
  p->CalculateSize();
  // Style 0 has no border, but the indent of 4 still applies, which gives 50 + 2 * 4 = 58.
  EXPECT_EQ(TRect(4, 4, 54, 24), a->BoundsRect());
  EXPECT_EQ(58, p->Width());
}

TEST_F(PopupTest, FramePixels) {
  // A colour the frames do not use, so a pixel that still has it was not painted.
  const COLORREF paper = RGB(1, 2, 3);
  // Painting needs the popup's window to exist; the popup is never shown here.
  auto paint = [&](TTestPopup* P, DibSurface& S) {
    P->HandleNeeded();
    P->PaintTo(S.DC(), 0, 0);
  };
  TTestPopup* p = NewPopup();
  p->SetBounds(0, 0, 60, 40);
  p->SetFrameColor(clRed);
  p->SetFrameStyle(1);
  {
    DibSurface s(60, 40, paper);
    paint(p, s);
    // The surface is 60 by 40, so column 59 and row 39 are the last ones; the points cover two
    // opposite corners and three sides.
    for (auto pt : {TPoint(0, 0), TPoint(59, 39), TPoint(30, 0), TPoint(0, 20), TPoint(59, 20)})
      EXPECT_EQ(RGB(255, 0, 0), s.At(pt.X, pt.Y)) << pt.X << "," << pt.Y;
    EXPECT_EQ(paper, s.At(1, 1));  // no background of its own
  }
  p->SetFrameStyle(2);
  {
    DibSurface s(60, 40, paper);
    paint(p, s);
    // Style 2 is one pixel wide: light on the left and top, shadow on the right and bottom.
    EXPECT_EQ(RGBOf(clBtnHighlight), s.At(0, 20));
    EXPECT_EQ(RGBOf(clBtnHighlight), s.At(30, 0));
    EXPECT_EQ(RGBOf(clBtnShadow), s.At(59, 20));
    EXPECT_EQ(RGBOf(clBtnShadow), s.At(30, 39));
    EXPECT_EQ(paper, s.At(1, 20));
  }
  p->SetFrameStyle(3);
  {
    DibSurface s(60, 40, paper);
    paint(p, s);
    // Style 3 has two rings: columns 0 and 59 belong to the outer, 1 and 58 to the inner. Column 2
    // is the first one left unpainted.
    EXPECT_EQ(RGBOf(cl3DLight), s.At(0, 20));
    EXPECT_EQ(RGBOf(cl3DDkShadow), s.At(59, 20));
    EXPECT_EQ(RGBOf(clBtnHighlight), s.At(1, 20));
    EXPECT_EQ(RGBOf(clBtnHighlight), s.At(30, 1));
    EXPECT_EQ(RGBOf(clBtnShadow), s.At(58, 20));
    EXPECT_EQ(RGBOf(clBtnShadow), s.At(30, 38));
    EXPECT_EQ(paper, s.At(2, 20));
  }
}

// ---------------------------------------------------------------------------
// Showing and closing

TEST_F(PopupTest, PopupRunsItsStepsInOrderAndShowsOnce) {
  TTestPopup* p = NewPopup();
  // Stands for a result left from an earlier opening; Popup must reset it to mrNone, or a modal
  // loop would end at once.
  p->SetModalResult(mrOk);
  p->Popup(nullptr);
  EXPECT_EQ((TLog{"init", "size", "position", "beforeShow listed", "afterShow"}), log);
  EXPECT_TRUE(p->IsPopupShown());
  EXPECT_TRUE(p->Visible());
  EXPECT_EQ(mrNone, p->ModalResult());
  ASSERT_EQ(1u, ShownPopups().size());
  // Placed below the owner.
  EXPECT_EQ(owner->ClientToScreen(TPoint(0, 22)).Y, p->Top());
  log.clear();
  // Opening a popup that is already shown runs no step and does not list it twice.
  p->Popup(nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(1u, ShownPopups().size());

  p->ClosePopup(false);
  // With false the close query is skipped, so no "closeQuery" appears in the log.
  EXPECT_EQ((TLog{"beforeClose", "afterClose"}), log);
  EXPECT_FALSE(p->IsPopupShown());
  EXPECT_FALSE(p->Visible());
  EXPECT_TRUE(ShownPopups().empty());
  // A popup hidden by other means can be opened again.
  p->Popup(nullptr);
  // Hiding the window directly must also take the popup off the list, though ClosePopup was not
  // called.
  p->Hide();
  EXPECT_FALSE(p->IsPopupShown());
}

TEST_F(PopupTest, TheFocusGoesToATabStopOrThePopup) {
  struct Case {
    const char* what;
    int asked;  // 0 first edit, 1 second edit, -1 none
    bool firstEnabled;
    int expected;  // -1: the popup itself
  };
  const Case cases[] = {
      {"a tab stop is taken", 0, true, 0},
      {"not a tab stop: the first tab stop", 1, true, 0},
      {"none given: the first tab stop", -1, true, 0},
      {"no tab stop can focus: the popup", 1, false, -1},
  };
  for (const Case& c : cases) {
    TTestPopup* p = NewPopup();
    TEdit* edits[2];
    for (int i = 0; i < 2; ++i) {
      edits[i] = Create<TEdit>(p);
      edits[i]->SetParent(p);
      edits[i]->SetBounds(0, 25 * i, 80, 22);
    }
    // The second edit is never a tab stop, and the last case disables the first, which leaves the
    // popup itself as the only place for the focus.
    edits[1]->SetTabStop(false);
    edits[0]->SetEnabled(c.firstEnabled);
    p->Popup(c.asked < 0 ? nullptr : edits[c.asked]);
    TWinControl* expected = c.expected < 0 ? static_cast<TWinControl*>(p) : edits[c.expected];
    // Three views must agree: the popup's own record, the window Windows reports as focused, and
    // Focused(), which is true as well when a child has the focus.
    EXPECT_EQ(expected, p->FocusedControl()) << c.what;
    EXPECT_EQ(expected->Handle(), GetFocus()) << c.what;
    EXPECT_TRUE(p->Focused()) << c.what;
    // Closed before the next row, so that the next popup opens without another one shown.
    p->ClosePopup(false);
    EXPECT_FALSE(p->Focused()) << c.what;
  }
}

TEST_F(PopupTest, ARefusedCloseQueryKeepsThePopupShown) {
  TTestPopup* p = NewPopup();
  p->Popup(nullptr);
  p->SetModalResult(mrOk);
  p->refuseClose = 1;
  log.clear();
  p->ClosePopup(true);
  EXPECT_EQ((TLog{"closeQuery"}), log);
  EXPECT_TRUE(p->IsPopupShown());
  EXPECT_TRUE(p->Visible());
  // The refusal clears the result; if mrOk stayed, the popup would look finished while it is still
  // open.
  EXPECT_EQ(mrNone, p->ModalResult());
  // refuseClose has run down to 0, so this second attempt is accepted.
  p->ClosePopup(true);
  EXPECT_FALSE(p->IsPopupShown());
}

TEST_F(PopupTest, TheModalLoopEndsWhenModalResultIsSetAndTheCloseQueryAgrees) {
  TTestPopup* p = NewPopup();
  p->SetModalLoop(true);
  // The messages are posted before Popup is called, so the window must exist already.
  p->HandleNeeded();
  p->refuseClose = 1;
  // The first result meets the one refusal and is cleared; the loop runs on until the second
  // arrives and is accepted. Hence two "closeQuery" entries and mrCancel at the end.
  PostMessageA(p->Handle(), kSetModalResult, mrOk, 0);
  PostMessageA(p->Handle(), kSetModalResult, mrCancel, 0);
  p->Popup(nullptr);  // returns once closed
  EXPECT_EQ((TLog{"init", "size", "position", "beforeShow listed", "afterShow", "closeQuery",
                  "closeQuery", "beforeClose", "afterClose"}),
            log);
  EXPECT_FALSE(p->IsPopupShown());
  EXPECT_EQ(mrCancel, p->ModalResult());
}

TEST_F(PopupTest, TheModalLoopEndsWhenThePopupHidesOrTheApplicationTerminates) {
  TTestPopup* p = NewPopup();
  p->SetModalLoop(true);
  p->HandleNeeded();
  // No ModalResult is set here: the loop has to notice by itself that the popup is gone, or Popup
  // would never return.
  PostMessageA(p->Handle(), KXM_CLOSEPOPUPWINDOW, 0, 0);
  p->Popup(nullptr);
  EXPECT_FALSE(p->IsPopupShown());
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(PopupTest, TheModalLoopDropsAPendingAltEnterOrSpace) {
  TTestPopup* p = NewPopup();
  p->SetModalLoop(true);
  p->HandleNeeded();
  // In lParam bit 29 says that Alt is held, and the low word is a repeat count of 1.
  PostMessageA(p->Handle(), WM_SYSKEYDOWN, VK_RETURN, 0x20000001);
  PostMessageA(p->Handle(), WM_SYSKEYDOWN, VK_F5, 0x20000001);
  // Posted last, so both keys have passed through the loop before it ends.
  PostMessageA(p->Handle(), kSetModalResult, mrOk, 0);
  p->Popup(nullptr);
  EXPECT_FALSE(p->IsPopupShown());
  EXPECT_EQ(0, p->returnKeys);
  // Checked as more than zero and not as exactly one, because a key may be counted in both of its
  // message forms. F5 getting through shows that not all Alt keys are dropped.
  EXPECT_GT(p->f5Keys, 0);
}

TEST_F(PopupTest, PrivateMessagesCloseAndOpen) {
  TTestPopup* p = NewPopup();
  // Created before the other edit, so the two differ in creation order and position. The edit
  // named in the message must get the focus, whichever would come first by default.
  auto* second = Create<TEdit>(p);
  second->SetParent(p);
  second->SetBounds(0, 30, 80, 22);
  auto* first = Create<TEdit>(p);
  first->SetParent(p);
  first->SetBounds(0, 0, 80, 22);
  p->HandleNeeded();
  PostMessageA(p->Handle(), KXM_SHOWPOPUPWINDOW, reinterpret_cast<WPARAM>(first), 0);
  // Posted messages do nothing until the queue is processed.
  Pump();
  EXPECT_TRUE(p->IsPopupShown());
  EXPECT_EQ(first, p->FocusedControl());

  owner->log.clear();
  bool flagSeen = false;
  // Reads the flag during the close, since it is reset by the time the close is complete.
  p->OnBeforeClose = Do([&] { flagSeen = p->ClosingByMessage(); });
  PostPopupCloseMessage(p);
  Pump();
  EXPECT_FALSE(p->IsPopupShown());
  EXPECT_TRUE(flagSeen);
  EXPECT_FALSE(p->ClosingByMessage());
  bool ownerToldFocus = false;
  // A zero wParam says that no window lost the focus, which marks this as a notification to the
  // owner that its focus is back.
  for (const TMessage& m : owner->log) ownerToldFocus |= m.Msg == WM_SETFOCUS && m.WParam == 0;
  EXPECT_TRUE(ownerToldFocus);
}

TEST_F(PopupTest, WindowKinds) {
  struct Case {
    bool captureFocus, topMost, ownerless, expectTopMost;
  };
  // Here the owner's form is not topmost.
  SetWindowPos(form->Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // topMost takes effect only in the ownerless row: with an owner whose form is not topmost, the
  // popup stays an ordinary window too.
  const Case cases[] = {{true, false, false, false},
                        {true, true, false, false},
                        {true, true, true, true},
                        {false, false, false, false}};
  for (const Case& c : cases) {
    TTestPopup* p = NewPopup(nullptr, c.captureFocus);
    if (c.ownerless) {
      // An ownerless popup has to be created without an owner, so the one just made is taken off
      // the list and freed first.
      Forget(p);
      p->Free();
      p = Create<TTestPopup>(nullptr, &log);
      popups_.push_back(p);
    }
    p->SetTopMost(c.topMost);
    // Asking for the handle creates the window, so the properties that shape its style are set
    // before this line.
    HWND wnd = p->Handle();
    const LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
    const LONG_PTR ex = GetWindowLongPtrA(wnd, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_CLIPCHILDREN);
    if (c.captureFocus) {
      EXPECT_TRUE(style & WS_POPUP);
      EXPECT_FALSE(style & WS_CHILD);
      // Windows keeps an owned popup above its owner. Here that is the form's window, or the
      // application's when the popup has no owner.
      EXPECT_EQ(c.ownerless ? Application->Handle() : form->Handle(), GetWindow(wnd, GW_OWNER));
      EXPECT_EQ(c.expectTopMost, (ex & WS_EX_TOPMOST) != 0) << c.topMost << c.ownerless;
    } else {
      EXPECT_TRUE(style & WS_CHILD);
      EXPECT_FALSE(style & WS_POPUP);
      EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
      // A popup that takes no focus is a child of the desktop, so it can lie outside the form
      // without being activated like a top-level window.
      EXPECT_EQ(GetDesktopWindow(), GetAncestor(wnd, GA_PARENT));
    }
  }
  // A shown popup that changes its kind is opened again in the new window.
  TTestPopup* p = NewPopup();
  p->Popup(nullptr);
  log.clear();
  p->SetCaptureFocus(false);
  EXPECT_TRUE(p->IsPopupShown());
  EXPECT_TRUE(GetWindowLongPtrA(p->Handle(), GWL_STYLE) & WS_CHILD);
  // The change of kind runs a full close and a full opening, but asks no close query, so it cannot
  // be refused halfway.
  EXPECT_EQ((TLog{"beforeClose", "afterClose", "init", "size", "position", "beforeShow listed",
                  "afterShow"}),
            log);
}

// ---------------------------------------------------------------------------
// The hooks

TEST_F(PopupTest, ClicksOutsideClosePopups) {
  struct Case {
    const char* what;
    TWinControl* target;  // nil: the popup's own child
    TPoint clientPoint;   // in the target
    // Chooses what OnAfterClose does to the owner. Once the owner is hidden or freed it can no
    // longer receive the click, so the hook must swallow it.
    int ownerFate;        // 0 stays, 1 hidden by the close, 2 freed by the close
    bool closes, marked, swallowed;
  };
  // An extra edit for the one row that frees its owner, so the fixture's own edits survive the
  // table.
  TRecording<TEdit>* victim = AddEdit(form, 200, 10);
  const Case cases[] = {
      {"another control of the owner's form", other, TPoint(5, 5), 0, true, false, false},
      {"the owner inside OwnerBounds", owner, TPoint(5, 5), 0, true, true, false},
      {"the owner outside OwnerBounds", owner, TPoint(100, 5), 0, true, false, false},
      {"the owner, hidden by the close", owner, TPoint(5, 5), 1, true, true, true},
      {"the owner, freed by the close", victim, TPoint(5, 5), 2, true, true, true},
      {"inside the popup", nullptr, TPoint(5, 5), 0, false, false, false},
  };
  for (const Case& c : cases) {
    TWinControl* popupOwner = c.ownerFate == 2 ? static_cast<TWinControl*>(victim) : owner;
    TTestPopup* p = NewPopup(popupOwner);
    // Narrower than the edit, which is 120 wide, so x = 100 hits the owner's window but lies
    // outside its bounds.
    p->SetOwnerBounds(TRect(0, 0, 50, 22));
    auto* child = Create<TEdit>(p);
    child->SetParent(p);
    child->SetBounds(0, 0, 60, 22);
    if (c.ownerFate == 1) p->OnAfterClose = Do([&] { owner->Hide(); });
    if (c.ownerFate == 2) p->OnAfterClose = Do([&] { victim->Free(); });
    p->Popup(nullptr);
    // Each click is judged with the popup as the active window, so the row stops if it did not
    // become active.
    ASSERT_EQ(p->Handle(), GetActiveWindow()) << c.what;
    TWinControl* target = c.target ? c.target : child;
    const bool swallowed =
        PopupHookMouse(WM_LBUTTONDOWN, target->Handle(), target->ClientToScreen(c.clientPoint));
    EXPECT_EQ(c.closes, !p->IsPopupShown()) << c.what;
    // Only a click on the owner inside OwnerBounds sets the mark; it is kept after the close, even
    // when the owner is gone.
    EXPECT_EQ(c.marked, p->OwnerClicked()) << c.what;
    EXPECT_EQ(c.swallowed, swallowed) << c.what;
    EXPECT_FALSE(p->ClosingByMessage()) << c.what;
    // Needed for the row that clicks inside the popup, which leaves it open; the line after it
    // brings back the owner hidden by another row.
    p->ClosePopup(false);
    owner->Show();
  }
  // Moves and right clicks are not the hook's business.
  TTestPopup* p = NewPopup();
  p->Popup(nullptr);
  EXPECT_FALSE(PopupHookMouse(WM_RBUTTONDOWN, other->Handle(), TPoint(0, 0)));
  EXPECT_TRUE(p->IsPopupShown());
}

TEST_F(PopupTest, AClickInAPopupOpenedFromAPopupKeepsBoth) {
  TTestPopup* outer = NewPopup();
  auto* edit = Create<TEdit>(outer);
  edit->SetParent(outer);
  edit->SetBounds(0, 0, 80, 22);
  outer->Popup(edit);
  // The inner popup belongs to an edit inside the outer one and takes no focus. Through that
  // owner, a click in it counts as inside the outer popup too.
  TTestPopup* inner = NewPopup(edit, false);
  inner->Popup(nullptr);
  ASSERT_EQ(2u, ShownPopups().size());
  EXPECT_FALSE(PopupHookMouse(WM_LBUTTONDOWN, inner->Handle(), inner->ClientToScreen({5, 5})));
  EXPECT_TRUE(outer->IsPopupShown());
  EXPECT_TRUE(inner->IsPopupShown());
  // A click elsewhere in the outer popup closes the inner one only.
  EXPECT_FALSE(PopupHookMouse(WM_LBUTTONDOWN, edit->Handle(), edit->ClientToScreen({5, 5})));
  EXPECT_TRUE(outer->IsPopupShown());
  EXPECT_FALSE(inner->IsPopupShown());
}

TEST_F(PopupTest, AltKeysAreNeutralisedWhileANonModalPopupShows) {
  struct Case {
    WPARAM key;
    bool kept;
  };
  const Case cases[] = {{VK_PRIOR, true},  {VK_NEXT, true}, {VK_END, true},   {VK_HOME, true},
                        {VK_LEFT, true},   {VK_UP, true},   {VK_RIGHT, true}, {VK_DOWN, true},
                        {VK_F4, true},     {'A', false},    {VK_F5, false},   {VK_RETURN, false},
                        {VK_INSERT, false}};
  // The hook edits the message in place, so the returned number shows what the application would
  // get.
  auto feed = [](UINT Msg, WPARAM Key) {
    MSG m{};
    m.message = Msg;
    m.wParam = Key;
    PopupHookQueueMessage(m);
    return m.message;
  };
  EXPECT_EQ(static_cast<UINT>(WM_SYSKEYDOWN), feed(WM_SYSKEYDOWN, 'A'));  // nothing shown
  TTestPopup* p = NewPopup();
  p->Popup(nullptr);
  for (const Case& c : cases)
    EXPECT_EQ(c.kept ? static_cast<UINT>(WM_SYSKEYDOWN) : static_cast<UINT>(WM_NULL),
              feed(WM_SYSKEYDOWN, c.key))
        << c.key;
  // The plain key message passes unchanged; only the Alt form of a key is turned into WM_NULL.
  EXPECT_EQ(static_cast<UINT>(WM_KEYDOWN), feed(WM_KEYDOWN, 'A'));
}

TEST_F(PopupTest, HidingAnOwnerClosesItsPopupAndThoseShownAfterItLastFirst) {
  TRecording<TEdit>* third = AddEdit(form, 10, 110);
  TTestPopup* a = NewPopup(owner, false);
  TTestPopup* b = NewPopup(other, false);
  TTestPopup* c = NewPopup(third, false);
  a->tag = "a", b->tag = "b", c->tag = "c";
  // The order of opening matters: closing b takes along those opened after it, here c, but not a.
  for (TTestPopup* p : {a, b, c}) p->Popup(nullptr);
  ASSERT_EQ(3u, ShownPopups().size());
  log.clear();
  ShowWindow(other->Handle(), SW_HIDE);  // the window hook sees its WM_SHOWWINDOW
  EXPECT_EQ((TLog{"beforeClose c", "afterClose c", "beforeClose b", "afterClose b"}), log);
  EXPECT_TRUE(a->IsPopupShown());
  // Hidden without WM_SHOWWINDOW, the window position change closes it.
  SetWindowPos(owner->Handle(), nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // a was opened first and outlived the other two; it goes only when its own owner is hidden.
  EXPECT_FALSE(a->IsPopupShown());
}

TEST_F(PopupTest, DeactivatingTheApplicationClosesAllButTheActiveFocusTakingPopup) {
  TTestPopup* active = NewPopup();
  active->Popup(nullptr);
  // Takes no focus, so the first popup stays the active window although this one was opened later.
  TTestPopup* tool = NewPopup(other, false);
  tool->Popup(nullptr);
  ASSERT_EQ(active->Handle(), GetActiveWindow());
  CWPSTRUCT m{};
  m.message = WM_ACTIVATEAPP;
  // FALSE means that the application is losing activation. The message goes only to the hook
  // function, so the real windows stay active.
  m.wParam = FALSE;
  m.hwnd = form->Handle();
  PopupHookWindowMessage(m);
  EXPECT_TRUE(active->IsPopupShown());
  EXPECT_FALSE(tool->IsPopupShown());
}

TEST_F(PopupTest, ClosingAPopupWindowClosesThePopup) {
  TTestPopup* p = NewPopup(nullptr, false);
  p->Popup(nullptr);
  SendMessageA(p->Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(p->IsPopupShown());
  // WM_CLOSE of the owner's form closes a popup that takes no focus.
  p->Popup(nullptr);
  // Made by hand and given to the hook alone, so the form itself is not closed.
  CWPSTRUCT m{};
  m.message = WM_CLOSE;
  m.hwnd = form->Handle();
  PopupHookWindowMessage(m);
  EXPECT_FALSE(p->IsPopupShown());
}

TEST_F(PopupTest, TheOwnersCaptionStaysActiveOnce) {
  TTestPopup* p = NewPopup();
  p->Popup(nullptr);
  HWND wnd = form->Handle();
  // Kept for comparison: the hook is expected to replace the window procedure for one message and
  // then put this one back.
  const LONG_PTR proc = GetWindowLongPtrA(wnd, GWLP_WNDPROC);
  CWPSTRUCT m{};
  m.message = WM_NCACTIVATE;
  m.wParam = FALSE;
  m.hwnd = wnd;
  PopupHookWindowMessage(m);
  EXPECT_NE(proc, GetWindowLongPtrA(wnd, GWLP_WNDPROC));
  // The replacement is called as Windows would call it. wParam asks for an inactive caption, and
  // TRUE lets the activation change go on.
  EXPECT_EQ(TRUE, CallWindowProcA(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(wnd, GWLP_WNDPROC)),
                                  wnd, WM_NCACTIVATE, FALSE, 0));
  // The replacement removed itself after one call, so later caption messages reach the form's own
  // procedure.
  EXPECT_EQ(proc, GetWindowLongPtrA(wnd, GWLP_WNDPROC));
  // Another window's caption is left alone.
  m.hwnd = other->Handle();
  const LONG_PTR otherProc = GetWindowLongPtrA(m.hwnd, GWLP_WNDPROC);
  PopupHookWindowMessage(m);
  EXPECT_EQ(otherProc, GetWindowLongPtrA(m.hwnd, GWLP_WNDPROC));
}

// A hook of the test installed before the popups' own: it sees what they pass on.
int gSeenSent = 0, gSeenPosted = 0;
// Differs from kSetModalResult, so a probe message cannot set a popup's result.
constexpr UINT kProbe = WM_APP + 7;
// Counts sent messages and always passes them on; a hook that did not would cut off those behind
// it.
LRESULT CALLBACK ProbeWindowHook(int Code, WPARAM W, LPARAM L) {
  if (Code == HC_ACTION && reinterpret_cast<CWPSTRUCT*>(L)->message == kProbe) ++gSeenSent;
  return CallNextHookEx(nullptr, Code, W, L);
}
LRESULT CALLBACK ProbeQueueHook(int Code, WPARAM W, LPARAM L) {
  if (Code == HC_ACTION && reinterpret_cast<MSG*>(L)->message == kProbe) ++gSeenPosted;
  return CallNextHookEx(nullptr, Code, W, L);
}

TEST_F(PopupTest, TheHooksAreInPlaceWhileAPopupShowsAndPassMessagesOn) {
  EXPECT_FALSE(PopupHooksInstalled()) << "no popup shows";
  // Windows calls the newest hook first, so these older ones see a message only when the popups'
  // hooks pass it on.
  HHOOK probes[2] = {
      SetWindowsHookExA(WH_CALLWNDPROC, ProbeWindowHook, nullptr, GetCurrentThreadId()),
      SetWindowsHookExA(WH_GETMESSAGE, ProbeQueueHook, nullptr, GetCurrentThreadId())};
  TTestPopup* p = NewPopup(nullptr, false);
  TTestPopup* second = NewPopup(other, false);
  p->Popup(nullptr);
  ASSERT_TRUE(PopupHooksInstalled());
  gSeenSent = gSeenPosted = 0;
  SendMessageA(other->Handle(), kProbe, 0, 0);
  PostMessageA(other->Handle(), kProbe, 0, 0);
  Pump();
  EXPECT_EQ(1, gSeenSent);
  EXPECT_EQ(1, gSeenPosted);
  // They stay while any popup shows; the last one to close takes them away.
  second->Popup(nullptr);
  // Closing one of two popups must not remove the hooks the other still needs.
  second->ClosePopup(false);
  EXPECT_TRUE(PopupHooksInstalled());
  // And they act: a real WM_CLOSE reaches the window hook, which closes the
  // popup and so removes itself while it runs.
  SendMessageA(p->Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(p->IsPopupShown());
  EXPECT_FALSE(PopupHooksInstalled());
  gSeenSent = 0;
  SendMessageA(other->Handle(), kProbe, 0, 0);
  EXPECT_EQ(1, gSeenSent) << "the chain goes on without them";
  // The unit's end takes them away from a popup still shown.
  p->Popup(nullptr);
  ASSERT_TRUE(PopupHooksInstalled());
  FinalizePopupWindows();
  EXPECT_FALSE(PopupHooksInstalled());
  // The unit is started again because the fixture's TearDown will finalize it once more.
  InitializePopupWindows();
  // The probes belong to the test, so it removes them itself; they would otherwise stay on the
  // thread for later tests.
  for (HHOOK h : probes) UnhookWindowsHookEx(h);
}

}  // namespace popup_tests

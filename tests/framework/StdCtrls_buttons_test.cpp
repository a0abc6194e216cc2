// Check boxes, radio buttons and owner-drawn buttons: the check lives in the
// window (BM_GETCHECK), a click posted as mouse input toggles once and clicks
// once, and an owner-drawn button draws through CN_DRAWITEM.
#include "FormsFixture.h"
#include "GraphicsSurface.h"
#include "StdCtrls.h"

namespace {

class StdButtons : public FormControlsTest {
 protected:
  // A press and release inside the control, as the mouse would post them.
  void PostClick(TWinControl* c, bool dbl = false) {
    HWND wnd = c->Handle();
    LPARAM at = MAKELPARAM(4, 4);
    PostMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(wnd, WM_LBUTTONUP, 0, at);
    if (dbl) {
      PostMessageA(wnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      PostMessageA(wnd, WM_LBUTTONUP, 0, at);
    }
    Pump();
  }
  LRESULT Check(TWinControl* c) { return SendMessageA(c->Handle(), BM_GETCHECK, 0, 0); }
};

class TClickCounter : public TObject {
  KL_CLASS(TClickCounter, TObject)
 public:
  void Clicked(TObject*) { ++clicks; }
  void DblClicked(TObject*) { ++dblClicks; }
  int clicks = 0;
  int dblClicks = 0;
};

TEST_F(StdButtons, CheckBoxStateIsTheWindowsCheck) {
  auto* box = Make<TCheckBox>();
  box->SetCaption("Remember");
  TClickCounter counter;
  box->OnClick = TNotifyEvent(&counter, &TClickCounter::Clicked);
  struct Case {
    TCheckBoxState state;
    LRESULT check;
  } cases[] = {
      {cbChecked, BST_CHECKED}, {cbGrayed, BST_INDETERMINATE}, {cbUnchecked, BST_UNCHECKED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    counter.clicks = 0;
    box->SetState(c.state);
    EXPECT_EQ(Check(box), c.check);
    EXPECT_EQ(box->State(), c.state);
    EXPECT_EQ(box->Checked(), c.state == cbChecked);
    // A change in code clicks as the user's would.
    EXPECT_EQ(counter.clicks, 1);
  }
  // The window's own check is what the control reports.
  SendMessageA(box->Handle(), BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(box->Checked());
  // The check and the caption survive a recreated window.
  box->SetAlignment(taLeftJustify);
  EXPECT_TRUE(GetWindowLongPtrA(box->Handle(), GWL_STYLE) & BS_LEFTTEXT);
  EXPECT_EQ(Check(box), BST_CHECKED);
  EXPECT_EQ(box->Caption(), "Remember");
}

TEST_F(StdButtons, PostedClicksCycleTheCheckBoxAndClickOnce) {
  struct Case {
    bool grayed;
    TCheckBoxState after[3];
  } cases[] = {
      {false, {cbChecked, cbUnchecked, cbChecked}},
      {true, {cbGrayed, cbChecked, cbUnchecked}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grayed);
    auto* box = Make<TCheckBox>();
    box->SetAllowGrayed(c.grayed);
    TClickCounter counter;
    box->OnClick = TNotifyEvent(&counter, &TClickCounter::Clicked);
    for (int i = 0; i < 3; ++i) {
      PostClick(box);
      EXPECT_EQ(box->State(), c.after[i]) << "click " << i;
      EXPECT_EQ(counter.clicks, i + 1);
    }
    box->Free();
  }
}

TEST_F(StdButtons, RadioButtonsCheckOneOfTheirGroup) {
  auto* group = Make<TGroupBox>();
  auto* a = Make<TRadioButton>(group);
  auto* b = Make<TRadioButton>(group);
  auto* other = Make<TRadioButton>();  // another parent, another group
  TClickCounter ca, cb;
  a->OnClick = TNotifyEvent(&ca, &TClickCounter::Clicked);
  b->OnClick = TNotifyEvent(&cb, &TClickCounter::Clicked);
  other->SetChecked(true);

  a->SetChecked(true);
  EXPECT_EQ(Check(a), BST_CHECKED);
  EXPECT_EQ(ca.clicks, 1);
  PostClick(b);
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(Check(a), BST_UNCHECKED);
  EXPECT_EQ(cb.clicks, 1);
  EXPECT_EQ(ca.clicks, 1);  // the one turned off does not click
  EXPECT_TRUE(other->Checked());
  // Clicking the checked one again changes nothing and clicks nothing.
  PostClick(b);
  EXPECT_EQ(cb.clicks, 1);
  // The check survives a recreated window.
  b->SetAlignment(taLeftJustify);
  EXPECT_EQ(Check(b), BST_CHECKED);
}

// Radio buttons and push buttons drawn by their control.
template <class Base>
class TOwnerDrawn : public Base {
 public:
  using Base::Base;
  int draws = 0;
  UINT ctlType = 0;
  HWND drawnWindow = nullptr;

 protected:
  void CreateParams(TCreateParams& Params) override {
    Base::CreateParams(Params);
    Params.Style = (Params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
  }
  void CNDrawItem(TWMDrawItem& Message) override {
    DRAWITEMSTRUCT* dis = Message.DrawItemStruct();
    ++draws;
    ctlType = dis->CtlType;
    drawnWindow = dis->hwndItem;
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
    FillRect(dis->hDC, &dis->rcItem, brush);
    DeleteObject(brush);
    Message.Result = 1;
  }
};
using TOwnerDrawnRadio = TOwnerDrawn<TRadioButton>;
using TOwnerDrawnButton = TOwnerDrawn<TButton>;

TEST_F(StdButtons, OwnerDrawnButtonsDrawThroughCnDrawItem) {
  auto* radio = Make<TOwnerDrawnRadio>();
  radio->SetBounds(0, 0, 40, 20);
  auto* button = Make<TOwnerDrawnButton>();
  button->SetBounds(0, 30, 40, 20);
  EXPECT_EQ(GetWindowLongPtrA(radio->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);

  DibSurface s(50, 60), b(50, 30);
  radio->PaintTo(s.DC(), 0, 0);
  button->PaintTo(b.DC(), 0, 0);
  EXPECT_EQ(radio->draws, 1);
  EXPECT_EQ(radio->ctlType, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(radio->drawnWindow, radio->Handle());
  EXPECT_EQ(button->draws, 1);
  EXPECT_EQ(button->drawnWindow, button->Handle());
  EXPECT_EQ(s.At(20, 10), RGB(0, 128, 0));
  EXPECT_EQ(b.At(20, 10), RGB(0, 128, 0));
  EXPECT_EQ(s.At(45, 10), RGB(255, 255, 255));

  // An owner-drawn radio button keeps its check in the object, and a posted
  // click checks it; a double click reaches OnDblClick.
  TClickCounter counter;
  radio->OnClick = TNotifyEvent(&counter, &TClickCounter::Clicked);
  radio->OnDblClick = TNotifyEvent(&counter, &TClickCounter::DblClicked);
  PostClick(radio, true);
  EXPECT_TRUE(radio->Checked());
  EXPECT_EQ(counter.clicks, 1);
  EXPECT_EQ(counter.dblClicks, 1);
}

}  // namespace

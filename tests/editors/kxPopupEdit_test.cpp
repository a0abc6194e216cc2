// The popup editor: its defaults, the control it refuses, and the control it
// takes into its popup and gives back intact on every path (closing,
// cancelling, a failure while opening, a deactivation, the editor's end).
#include <gtest/gtest.h>

#include <functional>

#include "DibSurface.h"
#include "ExtCtrls.h"
#include "kxComboBoxFixture.h"
#include "kxEditDrawUtils.h"

using namespace combo_fixture;

namespace {

// A popup editor whose size calculation can fail while the popup opens.
class TFailingPopupEdit : public TkxPopupEdit {
  KL_CLASS(TFailingPopupEdit, TkxPopupEdit)
 public:
  using TkxPopupEdit::TkxPopupEdit;
  // Throws before the base method runs, so with the flag set an opening breaks off at the size
  // step; with it clear the editor behaves like a plain popup editor.
  void CalculatePopupSize(TSize& ASize) override {
    if (fail) throw Exception("size failed");
    TkxPopupEdit::CalculatePopupSize(ASize);
  }
  // Off at first, so creating the editor is undisturbed; a test raises it just before DropDown.
  bool fail = false;
};

// The properties object is created with a null owner, so the test has to release it itself at the
// end.
TEST(PopupEditProperties, Defaults) {
  auto* p = Create<TkxPopupEditProperties>(nullptr);
  EXPECT_EQ(250, p->PopupWidth());
  EXPECT_EQ(200, p->PopupHeight());
  EXPECT_EQ(100, p->PopupMinWidth());
  EXPECT_EQ(100, p->PopupMinHeight());
  EXPECT_TRUE(p->PopupSizeable());
  EXPECT_TRUE(p->PopupAutoSize());
  EXPECT_TRUE(p->ImmediatePopup());
  EXPECT_TRUE(p->ImmediateDropDown());
  EXPECT_TRUE(p->PopupTakesFocus());
  EXPECT_FALSE(p->LookupDataSizesPopup());
  EXPECT_EQ(nullptr, p->PopupControl());
  // Classes are compared by the address of their static class object, so an equal pointer means
  // the very same class and not just a related one.
  EXPECT_EQ(&TkxPopupEdit::StaticClass(), p->GetContainerClass());
  EXPECT_EQ(&TkxPopupEditPopupWindow::StaticClass(), p->GetPopupWindowClass());
  p->Free();
}

// Paints each border into an off-screen bitmap and reads single pixels back, so the colours are
// checked without opening a popup.
TEST(PopupEditPopupWindow, TheFrame3DBorderAlwaysHasTheClientEdgeLines) {
  // A plain TEST has no fixture to prepare the drawing unit, so it is initialised here before the
  // first drawing and finalised after the last.
  TStartupTable units{{kxEditDrawUtilsUnit}};
  units.Initialize();
  // Popup edit and plain popup are told apart by these two colours in the second ring. Under a
  // colour scheme where they are equal the checks would prove nothing, so the test stops.
  ASSERT_NE(RGBOf(clInactiveBorder), RGBOf(clBtnFace));
  // ring2 and ring3 are the colours expected two and three pixels in from the left edge; inset is
  // how far DrawBorder must shrink the rectangle on each side.
  struct Case {
    const char* name;
    bool popupEdit, clientEdge;
    TkxEditPopupBorderStyle style;
    COLORREF ring2, ring3;
    int inset;
  } cases[] = {
      {"popup edit, no client edge", true, false, epbsFrame3D, RGBOf(clInactiveBorder),
       RGBOf(clBtnFace), 4},
      {"popup edit, client edge", true, true, epbsFrame3D, RGBOf(clInactiveBorder),
       RGBOf(clBtnFace), 4},
      {"plain popup, no client edge", false, false, epbsFrame3D, RGBOf(clBtnFace),
       RGBOf(clBtnShadow), 4},
      {"popup edit, single border", true, false, epbsSingle, RGBOf(clBtnFace), RGBOf(clBtnFace), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The background is clBtnFace, which the single-border case relies on: that border is one
    // pixel wide, so the pixels at 2 and 3 must still show the background.
    DibSurface surface(60, 40, RGBOf(clBtnFace));
    TkxCanvas canvas(&surface.canvas);
    TkxPopupEditPopupWindowViewInfo popupEditInfo;
    TkxCustomEditPopupWindowViewInfo plainInfo;
    // Either object is drawn through the common base, so a difference in the result comes from the
    // object's own type and not from the way it is called.
    TkxCustomEditPopupWindowViewInfo& vi =
        c.popupEdit ? static_cast<TkxCustomEditPopupWindowViewInfo&>(popupEditInfo) : plainInfo;
    vi.PaintedPopupBorderStyle = c.style;
    vi.ClientEdge = c.clientEdge;
    TRect r(0, 0, 60, 40);
    vi.DrawBorder(&canvas, r);
    // DrawBorder narrows the rectangle it is given: an inset of 4 turns 0, 0, 60, 40 into 4, 4,
    // 56, 36, and an inset of 1 gives 1, 1, 59, 39.
    EXPECT_EQ(TRect(c.inset, c.inset, 60 - c.inset, 40 - c.inset), r);
    // Row 20 is halfway down the surface, away from the corners, so only the left border can
    // colour these two pixels.
    EXPECT_EQ(c.ring2, surface.At(2, 20));
    EXPECT_EQ(c.ring3, surface.At(3, 20));
    // The setting itself is left as it was.
    EXPECT_EQ(c.clientEdge, vi.ClientEdge);
  }
  units.Finalize();
}

// Nests form, host, panel and child, and puts the tested editor into host beside the panel. The
// panel is therefore a control the popup may take, while host and form contain the editor and must
// be refused.
class PopupEditTest : public ComboTest {
 protected:
  void SetUp() override {
    ComboTest::SetUp();
    host = Create<TPanel>(form);
    host->SetParent(form);
    host->SetBounds(5, 40, 380, 150);
    panel = Create<TPanel>(form);
    panel->SetParent(host);
    // Starts at 200, to the right of the editor, which ends at 5 + 150 = 155.
    panel->SetBounds(200, 10, 140, 90);
    child = Create<TEdit>(panel);
    child->SetParent(panel);
    child->SetBounds(5, 5, 100, 22);
    // A marker: reading it later shows that the edit kept its content while its panel moved
    // between parents.
    child->SetText("kept text");
    Pump();
  }
  // T lets a test use its own subclass. The parent is set before the handle is requested, and the
  // modal loop is turned off before anything can open. AControl may be null or unsuitable, since
  // it is judged only in DropDown.
  template <class T = TkxPopupEdit>
  T* NewPopupEdit(TControl* AControl) {
    auto* e = Create<T>(form);
    e->SetParent(host);
    e->SetBounds(5, 5, 150, 24);
    e->HandleNeeded();
    // The focus-taking popup's own message loop would hold the test.
    e->PopupWindow()->SetModalLoop(false);
    e->Properties()->SetPopupControl(AControl);
    return e;
  }
  // The popup may appear only after messages have been handled, so DropDown is followed by
  // pumping. False means it did not open within the limit; callers assert on the result because
  // their next steps need an open popup.
  template <class T>
  static bool OpenPopup(T* AEdit) {
    AEdit->DropDown();
    return PumpUntil([AEdit] { return AEdit->HasPopupWindow(); }, 30000);
  }
  // The panel as it was before the popup took it.
  void ExpectPanelBack(TAlign AAlign, const TRect& ABounds, bool AVisible) {
    EXPECT_EQ(host, panel->Parent());
    EXPECT_EQ(AAlign, panel->Align());
    EXPECT_EQ(ABounds, panel->BoundsRect());
    EXPECT_EQ(AVisible, panel->Visible());
    // The child is checked as well, since a panel that came back without its contents would pass
    // the checks above.
    EXPECT_EQ(panel, child->Parent());
    EXPECT_EQ(AnsiString("kept text"), child->Text());
  }

  TPanel* host = nullptr;
  // The child is owned by the panel, so a test that frees the panel has to null both pointers.
  TPanel* panel = nullptr;
  TEdit* child = nullptr;
};

TEST_F(PopupEditTest, WithoutAControlNothingOpens) {
  TkxPopupEdit* e = NewPopupEdit(nullptr);
  Enter(e);
  e->DropDown();
  // Gives a delayed opening the chance to happen; without it the checks could pass a moment too
  // early.
  Pump(30);
  EXPECT_FALSE(e->HasPopupWindow());
  EXPECT_FALSE(e->HoldsPopupControl());
}

// Taking any of these controls would make the popup its own ancestor or move the editor into its
// own popup. One editor serves all the cases, so a refusal must also leave it fit for the next
// DropDown.
TEST_F(PopupEditTest, AControlContainingTheEditorOrThePopupIsRefused) {
  TkxPopupEdit* e = NewPopupEdit(nullptr);
  struct Case {
    const char* name;
    TControl* control;
  } cases[] = {
      {"the editor's parent panel", host},
      {"the form", form},
      {"the editor itself", e},
      {"the popup window", e->PopupWindow()},
  };
  Enter(e);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning an unsuitable control is accepted; the exception is expected from DropDown, so
    // this call stands outside the try block.
    e->Properties()->SetPopupControl(c.control);
    TWinControl* parentBefore = c.control->Parent();
    try {
      e->DropDown();
      // Records the failure without leaving the test, so the state checks below and the remaining
      // cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& ex) {
      EXPECT_EQ(AnsiString("Circular referencing is not allowed"), ex.Message());
    }
    Pump(30);
    EXPECT_FALSE(e->HasPopupWindow());
    EXPECT_FALSE(e->HoldsPopupControl());
    EXPECT_EQ(parentBefore, c.control->Parent());
  }
}

// Each way of closing is paired with an alignment and a visibility, so that what comes back is
// also checked for values other than a visible, unaligned panel.
TEST_F(PopupEditTest, TheControlComesBackIntactAfterEachWayOfClosing) {
  struct Case {
    const char* name;
    TAlign align;
    bool visible;
    std::function<void(TkxPopupEdit*)> close;
  } cases[] = {
      {"accepted", alNone, true, [](TkxPopupEdit* e) { e->CloseUp(true); }},
      {"cancelled", alRight, true, [](TkxPopupEdit* e) { e->CloseUp(false); }},
      {"hidden control, by Escape", alNone, false,
       [](TkxPopupEdit* e) {
         // Here the key goes straight to the editor's handler; keys sent to the focused window
         // have a test of their own below.
         WORD key = VK_ESCAPE;
         e->DoEditKeyDown(key, TShiftState());
       }},
      {"by leaving the editor", alBottom, true, [this](TkxPopupEdit*) { Enter(other); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have left the panel aligned. Clearing that first lets the bounds take
    // effect, and the case's alignment then starts from a known rectangle.
    panel->SetAlign(alNone);
    panel->SetBounds(200, 10, 140, 90);
    panel->SetAlign(c.align);
    panel->SetVisible(c.visible);
    Pump();
    // Read after aligning and pumping: alRight and alBottom reshape the panel, and the aligned
    // rectangle is the one that must come back.
    const TRect bounds = panel->BoundsRect();
    TkxPopupEdit* e = NewPopupEdit(panel);
    Enter(e);
    ASSERT_TRUE(OpenPopup(e));
    EXPECT_EQ(e->PopupWindow(), panel->Parent());
    // Holds for the hidden panel too: the popup shows what it takes, and the hidden state must
    // return on closing.
    EXPECT_TRUE(panel->Visible());
    EXPECT_EQ(alClient, panel->Align());
    EXPECT_EQ(AnsiString("kept text"), child->Text());
    // The control fills the popup's client area.
    const TRect client = e->PopupWindow()->GetViewInfo()->ClientRect;
    EXPECT_EQ(client.Width(), panel->Width());
    EXPECT_EQ(client.Height(), panel->Height());
    c.close(e);
    ASSERT_TRUE(PumpUntil([e] { return !e->HasPopupWindow(); }, 30000));
    EXPECT_FALSE(e->HoldsPopupControl());
    ExpectPanelBack(c.align, bounds, c.visible);
    // And again: a second opening takes it as the first did.
    Enter(e);
    ASSERT_TRUE(OpenPopup(e));
    EXPECT_EQ(e->PopupWindow(), panel->Parent());
    e->CloseUp(false);
    ASSERT_TRUE(PumpUntil([e] { return !e->HasPopupWindow(); }, 30000));
    // Compared with the bounds from before the first opening, so a popup state such as alClient,
    // wrongly remembered as the original, would show here.
    ExpectPanelBack(c.align, bounds, c.visible);
    e->Free();
  }
}

// Three holders, four keys and two ways of delivery make 24 openings, each with a new editor. The
// holders differ in which window has the focus and so in the path a key takes to the popup.
TEST_F(PopupEditTest, KeysCloseThePopupWhateverControlHasTheFocus) {
  // A panel with nothing to focus: the popup window itself holds the focus.
  auto* bare = Create<TPanel>(form);
  bare->SetParent(host);
  bare->SetBounds(200, 10, 140, 90);
  // A panel whose button takes the focus: the window sees its keys only
  // through its form's key preview.
  auto* buttons = Create<TPanel>(form);
  buttons->SetParent(host);
  buttons->SetBounds(200, 10, 140, 90);
  auto* ok = Create<TButton>(buttons);
  ok->SetParent(buttons);
  ok->SetBounds(5, 5, 70, 24);
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  struct Key {
    const char* name;
    WORD key;
    bool alt;
  };
  const Key keys[] = {
      {"Escape", VK_ESCAPE, false},
      {"Alt+Down", VK_DOWN, true},
      {"Alt+Up", VK_UP, true},
      {"F4", VK_F4, false},
  };
  struct Holder {
    const char* name;
    TPanel* control;
    TWinControl* focused;  // nil: the popup window
  };
  const Holder holders[] = {
      {"the popup window", bare, nullptr}, {"an edit", panel, child}, {"a button", buttons, ok}};
  for (const Holder& h : holders)
    for (const Key& k : keys)
      // Sent to the focused window, or posted through the application's loop.
      for (bool posted : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << h.name << ", " << k.name << (posted ? ", posted" : ", sent"));
        TkxPopupEdit* e = NewPopupEdit(h.control);
        Enter(e);
        ASSERT_TRUE(OpenPopup(e));
        // The popup window belongs to the editor made in this round, so the table can only mark it
        // with null.
        TWinControl* focused = h.focused ? h.focused : e->PopupWindow();
        // The key has to wait for the focus; sent earlier it would go to a window that no real key
        // would reach.
        ASSERT_TRUE(PumpUntil([focused] { return GetFocus() == focused->Handle(); }, 30000));
        // A posted key passes through the message loop and whatever the application does before
        // dispatching; a sent one goes directly to the window procedure. With Alt held, Windows
        // reports the key as WM_SYSKEYDOWN.
        if (posted)
          PostMessageA(focused->Handle(), k.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, k.key,
                       KeyData(k.key, k.alt));
        else
          SendKey(focused, k.key, false, false, k.alt);
        // Only an EXPECT, so that a key that fails to close the popup still leads to Free and the
        // next round starts clean.
        EXPECT_TRUE(PumpUntil([e] { return !e->HasPopupWindow(); }, 30000));
        EXPECT_EQ(host, h.control->Parent());
        e->Free();
      }
}

TEST_F(PopupEditTest, ADropDownEditorInsideKeepsTheKeysOfItsOwnPopup) {
  // Alt+Down opens the inner combo box's list and Escape closes it; the
  // popup that holds the combo box stays open.
  TkxComboBox* combo = NewCombo({"Alpha", "Beta"});
  combo->SetParent(panel);
  combo->SetBounds(5, 40, 120, 24);
  TkxPopupEdit* e = NewPopupEdit(panel);
  Enter(e);
  ASSERT_TRUE(OpenPopup(e));
  combo->SetFocus();
  // The combo box's inner control receives the focus, so the keys are sent there and not to the
  // combo box itself.
  TWinControl* keys = combo->InnerControl();
  ASSERT_TRUE(PumpUntil([keys] { return GetFocus() == keys->Handle(); }, 30000));
  SendKey(keys, VK_DOWN, false, false, true);
  EXPECT_TRUE(PumpUntil([combo] { return combo->HasPopupWindow(); }, 30000));
  EXPECT_TRUE(e->HasPopupWindow());
  SendKey(keys, VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([combo] { return !combo->HasPopupWindow(); }, 30000));
  EXPECT_TRUE(e->HasPopupWindow());
  e->Free();
  EXPECT_EQ(panel, combo->Parent());
}

TEST_F(PopupEditTest, AutoSizeOpensAtTheControlsSize) {
  TkxPopupEdit* e = NewPopupEdit(panel);
  e->Properties()->SetPopupSizeable(false);
  // Both sizes lie above the minimum of 100 and differ from the default 250 by 200, so a client
  // area of exactly 230 by 140 can only come from the panel.
  panel->SetBounds(200, 10, 230, 140);
  Enter(e);
  ASSERT_TRUE(OpenPopup(e));
  const TRect client = e->PopupWindow()->GetViewInfo()->ClientRect;
  EXPECT_EQ(230, client.Width());
  EXPECT_EQ(140, client.Height());
  e->CloseUp(false);
  ASSERT_TRUE(PumpUntil([e] { return !e->HasPopupWindow(); }, 30000));
  // The corners follow from the bounds set above: 200 + 230 = 430 and 10 + 140 = 150.
  EXPECT_EQ(TRect(200, 10, 430, 150), panel->BoundsRect());
}

TEST_F(PopupEditTest, AFormUsedAsTheControlGetsItsBorderStyleBack) {
  auto* inner = Create<TForm>(form);
  // Differs from the bsNone the form has inside the popup, so the check after closing can tell a
  // restored style from one left behind.
  inner->SetBorderStyle(bsDialog);
  inner->SetBounds(0, 0, 200, 120);
  TkxPopupEdit* e = NewPopupEdit(inner);
  Enter(e);
  ASSERT_TRUE(OpenPopup(e));
  EXPECT_EQ(e->PopupWindow(), inner->Parent());
  EXPECT_EQ(bsNone, inner->BorderStyle());
  e->CloseUp(false);
  ASSERT_TRUE(PumpUntil([e] { return !e->HasPopupWindow(); }, 30000));
  // The form had no parent to begin with, so giving it back means a null parent and a hidden form.
  EXPECT_EQ(nullptr, inner->Parent());
  EXPECT_EQ(bsDialog, inner->BorderStyle());
  EXPECT_FALSE(inner->Visible());
  e->Free();
  inner->Free();
}

TEST_F(PopupEditTest, FreeingTheEditorWhileOpenGivesTheControlBackFirst) {
  const TRect bounds = panel->BoundsRect();
  TkxPopupEdit* e = NewPopupEdit(panel);
  Enter(e);
  ASSERT_TRUE(OpenPopup(e));
  ASSERT_EQ(e->PopupWindow(), panel->Parent());
  // Windows destroys child windows together with their parent, so the panel must leave the popup
  // before the popup's window goes.
  e->Free();
  Pump(30);
  ExpectPanelBack(alNone, bounds, true);
}

TEST_F(PopupEditTest, AFailureWhileOpeningLeavesTheControlInItsParent) {
  const TRect bounds = panel->BoundsRect();
  auto* e = NewPopupEdit<TFailingPopupEdit>(panel);
  // Raised only after the editor is complete, so the failure strikes inside DropDown.
  e->fail = true;
  Enter(e);
  // The exception has to reach the caller; the editor undoes its preparations but does not swallow
  // the error.
  EXPECT_THROW(e->DropDown(), Exception);
  Pump(30);
  EXPECT_FALSE(e->HasPopupWindow());
  EXPECT_FALSE(e->HoldsPopupControl());
  ExpectPanelBack(alNone, bounds, true);
  // Without the failure it opens.
  e->fail = false;
  ASSERT_TRUE(OpenPopup(e));
  e->CloseUp(false);
  ASSERT_TRUE(PumpUntil([e] { return !e->HasPopupWindow(); }, 30000));
  ExpectPanelBack(alNone, bounds, true);
}

TEST_F(PopupEditTest, ADeactivationBeforeTheShowGivesTheControlBack) {
  const TRect bounds = panel->BoundsRect();
  auto* e = static_cast<TkxPopupEdit*>(TkxPopupEdit::StaticClass().CreateInplace(form));
  e->SetParent(host);
  e->SetBounds(5, 5, 150, 24);
  e->HandleNeeded();
  e->PopupWindow()->SetModalLoop(false);
  e->Properties()->SetPopupControl(panel);
  e->DropDown();
  // Prepared, not yet shown: the control already sits in the popup.
  EXPECT_TRUE(e->HoldsPopupControl());
  // No messages are pumped since DropDown, which keeps the popup in its prepared state. The pump
  // afterwards lets a show that is still pending prove that it no longer opens anything.
  e->Deactivate();
  Pump(30);
  EXPECT_FALSE(e->HasPopupWindow());
  EXPECT_FALSE(e->HoldsPopupControl());
  ExpectPanelBack(alNone, bounds, true);
  e->Free();
}

TEST_F(PopupEditTest, AnInPlaceEditorOpensOnActivationAndGivesTheControlBackOnDeactivation) {
  const TRect bounds = panel->BoundsRect();
  auto* e = static_cast<TkxPopupEdit*>(TkxPopupEdit::StaticClass().CreateInplace(form));
  e->SetParent(host);
  e->SetBounds(5, 5, 150, 24);
  e->HandleNeeded();
  e->PopupWindow()->SetModalLoop(false);
  e->Properties()->SetPopupControl(panel);
  // Activate fills this pointer, and the test frees the object after the deactivation.
  TkxCustomEditData* data = nullptr;
  // ImmediatePopup is on by default: activating opens the popup.
  e->Activate(data);
  ASSERT_TRUE(PumpUntil([e] { return e->HasPopupWindow(); }, 30000));
  EXPECT_EQ(e->PopupWindow(), panel->Parent());
  EXPECT_EQ(AnsiString("kept text"), child->Text());
  e->Deactivate();
  Pump(30);
  EXPECT_FALSE(e->HasPopupWindow());
  ExpectPanelBack(alNone, bounds, true);
  data->Free();
  e->Free();
}

TEST_F(PopupEditTest, FreeingTheControlClearsTheProperty) {
  TkxPopupEdit* e = NewPopupEdit(panel);
  auto* copy = Create<TkxPopupEditProperties>(nullptr);
  // Now two property objects refer to the panel, and the copy belongs to no editor. Both must be
  // told when the panel is freed.
  copy->Assign(e->Properties());
  EXPECT_EQ(panel, copy->PopupControl());
  panel->Free();
  panel = nullptr;
  child = nullptr;
  EXPECT_EQ(nullptr, e->Properties()->PopupControl());
  EXPECT_EQ(nullptr, copy->PopupControl());
  Enter(e);
  // With the property cleared, the editor must act like one that was never given a control.
  e->DropDown();
  Pump(30);
  EXPECT_FALSE(e->HasPopupWindow());
  copy->Free();
}

TEST_F(PopupEditTest, FreeingTheControlWhileOpenLeavesNothingDangling) {
  TkxPopupEdit* e = NewPopupEdit(panel);
  Enter(e);
  ASSERT_TRUE(OpenPopup(e));
  // The panel dies inside the open popup, so the closing below has nothing to give back and must
  // not reach for the freed panel.
  panel->Free();
  panel = nullptr;
  child = nullptr;
  EXPECT_EQ(nullptr, e->Properties()->PopupControl());
  e->CloseUp(false);
  ASSERT_TRUE(PumpUntil([e] { return !e->HasPopupWindow(); }, 30000));
  EXPECT_FALSE(e->HoldsPopupControl());
}

}  // namespace

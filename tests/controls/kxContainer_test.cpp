// The container control and its style: the value lookup through style
// controllers, change batching, the view info (border styles, colours,
// extents), the window region, painting, the inner control (region, keys,
// focus, colour, scroll bars) and the mouse. Real windows under the null driver.
#include "kxContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../framework/FormsFixture.h"
#include "ClassRegistry.h"
#include "DibSurface.h"
#include "ExtCtrls.h"
#include "FakeThemes.h"
#include "Pictures.h"
#include "PoisonOnFree.h"
#include "StdCtrls.h"
#include "kxLookAndFeelPainters.h"

namespace container_tests {

// A container with a framework edit inside; the edit is no tab stop of its own.
class TEditContainer : public TkxContainer {
  KL_CLASS(TEditContainer, TkxContainer)
 public:
  explicit TEditContainer(TComponent* AOwner) : TkxContainer(AOwner) {
    // The container owns the edit and so frees it with itself.
    edit = Create<TEdit>(this);
    edit->SetTabStop(false);
    edit->SetParent(this);
    SetInnerControl(edit);
  }
  TEdit* edit;
  // Counts WM_WINDOWPOSCHANGED. Windows sends it when a window region is set, so the count tells
  // whether a refresh really set one.
  int posChanges = 0;
  using TkxContainer::DoContextPopup;

 protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_WINDOWPOSCHANGED) ++posChanges;
    TkxContainer::WndProc(Message);
  }
};

// Without an inner control: the whole surface is the container's.
class TBareContainer : public TkxContainer {
  KL_CLASS(TBareContainer, TkxContainer)
 public:
  explicit TBareContainer(TComponent* AOwner) : TkxContainer(AOwner) {}
};

// A multi-line edit whose native bars the container covers with its own.
class TMemoContainer : public TkxContainer {
  KL_CLASS(TMemoContainer, TkxContainer)
 public:
  explicit TMemoContainer(TComponent* AOwner) : TkxContainer(AOwner) {
    memo = Create<TMemo>(this);
    memo->SetTabStop(false);
    // The memo gets a native vertical bar and no horizontal one, and the container's own bars have
    // to follow that.
    memo->SetScrollBars(ssVertical);
    memo->SetParent(this);
    SetInnerControl(memo);
  }
  bool UsesOwnScrollBars() override { return true; }
  TMemo* memo;
};

// Receives the events: it counts the plain ones and records which style each style event names, in
// order.
class TCounter : public TObject {
  KL_CLASS(TCounter, TObject)
 public:
  int count = 0;
  std::vector<TkxContainerStyle*> styles;
  void Changed(TObject*) { ++count; }
  void StyleChanged(TObject*, TkxContainerStyle* AStyle) { styles.push_back(AStyle); }
};

// Keeps the pointer it was given for a comparison. The component is being destroyed, so it must
// not be used.
class TSink : public TObject {
  KL_CLASS(TSink, TObject)
 public:
  TComponent* gone = nullptr;
  void Gone(TComponent* C) { gone = C; }
};

// Fixture with a shown form, the started units, and helpers that make containers, styles and
// controllers and clean them up.
class ContainerTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // The units start after the base fixture and stop before it, and the form is created and freed
    // in between.
    units_.Initialize();
    // The pointer stays clear of the form, so nothing starts out hot-tracked.
    SetCursorPos(0, 0);
    form = Create<TForm>(nullptr);
    form->SetBounds(60, 60, 520, 420);
    ShowOnTop(form);
  }
  void TearDown() override {
    // The form goes first and takes its containers and their styles along. The separate styles and
    // controllers follow, and the units stop last, when no object needs them any longer.
    if (form) form->Free();
    form = nullptr;
    for (TObject* o : objects_) o->Free();
    ReleaseCapture();
    units_.Finalize();
    FormsTest::TearDown();
  }
  // The form is both owner and parent, so the container needs no cleanup of its own.
  template <class T>
  T* Put(int X = 10, int Y = 10, int W = 200, int H = 60) {
    T* c = Create<T>(form);
    c->SetParent(form);
    c->SetBounds(X, Y, W, H);
    // Creates the window now. Tests send messages to the handle and read its region without
    // waiting for a paint.
    c->HandleNeeded();
    return c;
  }
  // A style without an owner, so no control interferes. ADirect selects the mode that keeps
  // references and fixed values instead of looking values up.
  TkxContainerStyle* NewStyle(bool ADirect = false) {
    auto* s = Create<TkxContainerStyle>(static_cast<TPersistent*>(nullptr), ADirect);
    objects_.insert(objects_.begin(), s);  // styles go before their controllers
    return s;
  }
  // Controllers go to the back of the list and styles to the front, so TearDown frees the styles
  // first whatever order a test made them in.
  TkxStyleController* NewController() {
    auto* c = Create<TkxStyleController>(nullptr);
    objects_.push_back(c);
    return c;
  }
  // For an object the test frees itself; TearDown would otherwise free it a second time. The
  // object must be in the list.
  void Forget(TObject* O) { objects_.erase(std::find(objects_.begin(), objects_.end(), O)); }
  // A plain look: no hot tracking, no transparent border, the given border.
  static void Plain(TkxContainer* C, TkxContainerBorderStyle ABorder) {
    // The bracket joins the three settings into one reported change.
    C->Style()->BeginUpdate();
    C->Style()->SetBorderStyle(ABorder);
    C->Style()->SetHotTrack(false);
    C->Style()->SetTransparentBorder(false);
    C->Style()->EndUpdate();
  }
  // GetWindowRgn returns ERROR for a window without a region. Has lets a caller tell that from an
  // empty region, as both give an empty box.
  static TRect RegionBox(HWND Wnd, bool* Has = nullptr) {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    const bool has = GetWindowRgn(Wnd, rgn) != ERROR;
    RECT box{};
    if (has) GetRgnBox(rgn, &box);
    // GetWindowRgn copies into the region passed in, so the copy stays ours to delete.
    DeleteObject(rgn);
    if (Has) *Has = has;
    return has ? TRect(box) : TRect();
  }

  TForm* form = nullptr;

 private:
  std::vector<TObject*> objects_;
  TStartupTable units_{{ClassRegistryUnit, GraphicsUnit, kxUxThemeUnit, kxThemeManagerUnit,
                        kxLookAndFeelPaintersUnit, kxLookAndFeelUnit, kxControlsUnit,
                        kxContainerUnit}};
};

// ---------------------------------------------------------------------------
// The style's values

TEST_F(ContainerTest, ValueLookupThroughTheControllerChain) {
  // The chain runs from s to cNear and from there to cFar. A lookup takes the first assigned value
  // on that way and the default if there is none.
  TkxStyleController* cNear = NewController();
  TkxStyleController* cFar = NewController();
  cNear->Style()->SetStyleController(cFar);
  TkxContainerStyle* s = NewStyle();
  s->SetStyleController(cNear);
  // The default border style depends on the kind, so the kind is fixed before the defaults are
  // read.
  s->LookAndFeel()->SetKind(lfStandard);

  // Defaults first.
  EXPECT_EQ(clWindowFrame, s->BorderColor());
  EXPECT_EQ(cbs3D, s->BorderStyle());
  EXPECT_EQ(kxAllBorders, s->Edges());
  EXPECT_TRUE(s->HotTrack());
  EXPECT_FALSE(s->Shadow());
  EXPECT_TRUE(s->TransparentBorder());
  EXPECT_EQ(clWindow, s->GetColor());

  // Two controllers up, then one up, then locally: the cNearest wins, per value.
  cFar->Style()->SetBorderColor(clRed);
  cFar->Style()->SetShadow(true);
  cFar->Style()->SetEdges({bLeft});
  EXPECT_EQ(clRed, s->BorderColor());
  EXPECT_TRUE(s->Shadow());
  cNear->Style()->SetBorderColor(clLime);
  EXPECT_EQ(clLime, s->BorderColor());
  EXPECT_TRUE(s->Shadow());
  s->SetBorderColor(clBlue);
  EXPECT_EQ(clBlue, s->BorderColor());
  EXPECT_TRUE(s->Shadow());  // only the local property is hidden
  EXPECT_EQ(TkxBorders{bLeft}, s->Edges());
  // AssignedValues names what is set on this style itself; values from the controllers do not show
  // in it.
  EXPECT_EQ(TkxContainerStyleValues{csvBorderColor}, s->AssignedValues());

  // IsValueAssigned asks the whole chain, unlike AssignedValues: the border colour is local, while
  // the shadow and the edges come from cFar. There are eight values, 0 to 7.
  for (int v = 0; v < 8; ++v) {
    const bool expected = v == csvBorderColor || v == csvShadow || v == csvEdges;
    EXPECT_EQ(expected, s->IsValueAssigned(v)) << v;
  }
  // A number past the last value is answered with false, here and for the name, and does not raise
  // an exception.
  EXPECT_FALSE(s->IsValueAssigned(8));
  AnsiString name;
  EXPECT_TRUE(s->GetStyleValueName(7, name));
  EXPECT_EQ("TransparentBorder", name);
  EXPECT_FALSE(s->GetStyleValueName(8, name));
}

TEST_F(ContainerTest, DefaultBorderStyleFollowsTheLookAndFeelKind) {
  const struct {
    TkxLookAndFeelKind kind;
    TkxContainerBorderStyle border;
  } cases[] = {{lfFlat, cbsFlat}, {lfStandard, cbs3D}, {lfUltraFlat, cbsUltraFlat}};
  // No border style is assigned and no controller attached, so BorderStyle falls through to the
  // default for the kind.
  TkxContainerStyle* s = NewStyle();
  for (const auto& c : cases) {
    s->LookAndFeel()->SetKind(c.kind);
    EXPECT_EQ(c.border, s->BorderStyle()) << c.kind;
  }
}

// In direct mode the border colour, edges, shadow and transparent border answer the same whatever
// was set. The colour, font and border style do take what they are given.
TEST_F(ContainerTest, DirectModeAnswersFixedValues) {
  TkxContainerStyle* s = NewStyle(true);
  TFont font;
  font.SetColor(clRed);
  s->SetFont(&font);
  s->SetBorderColor(clRed);
  s->SetEdges({bLeft});
  s->SetShadow(true);
  s->SetTransparentBorder(false);
  s->SetColor(clYellow);
  EXPECT_EQ(clDefault, s->BorderColor());
  EXPECT_EQ(TkxBorders{}, s->Edges());
  EXPECT_FALSE(s->Shadow());
  EXPECT_TRUE(s->TransparentBorder());
  EXPECT_EQ(clYellow, s->GetColor());
  EXPECT_EQ(clYellow, s->GetEffectiveColor());
  EXPECT_EQ(&font, s->Font());  // a reference, not a copy
  s->SetBorderStyle(cbsThick);
  EXPECT_EQ(cbsThick, s->BorderStyle());
  // A direct style counts all eight values as assigned, so a lookup ends at it.
  for (int v = 0; v < 8; ++v) EXPECT_TRUE(s->AssignedValues().Contains(v));
}

// With ParentColor on, GetColor answers the colour the control has from its parent, even when a
// controller assigns another. GetEffectiveColor prefers the assigned one.
TEST_F(ContainerTest, ColorWithParentColor) {
  auto* c = Put<TBareContainer>();
  form->SetColor(clAqua);
  TkxContainerStyle* s = c->Style();
  EXPECT_EQ(clWindow, s->GetColor());
  c->SetParentColor(true);
  EXPECT_EQ(clAqua, s->GetColor());
  EXPECT_EQ(clAqua, s->GetEffectiveColor());
  // An assigned colour wins for the effective colour only (a second style
  // of the same owner, so that no application interferes).
  TkxStyleController* ctl = NewController();
  ctl->Style()->SetColor(clYellow);
  // Owned by the container without being its Style, so it sees the container's ParentColor while
  // its own changes are not applied to the control.
  TkxContainerStyle* second = Create<TkxContainerStyle>(static_cast<TPersistent*>(c), false);
  second->SetStyleController(ctl);
  EXPECT_EQ(clAqua, second->GetColor());
  EXPECT_EQ(clYellow, second->GetEffectiveColor());
  second->Free();
  // Applied to the container, the differing colour switches ParentColor off.
  s->SetStyleController(ctl);
  EXPECT_FALSE(c->ParentColor());
  EXPECT_EQ(clYellow, c->Color());
  s->SetStyleController(nullptr);
}

// The style holds its own font object and copies the controller's font into it. That copy must not
// count as a local change: with csvFont marked, later fonts from the controller would no longer
// arrive.
TEST_F(ContainerTest, FontFromTheChainIsCopiedWithoutBeingAssigned) {
  TkxStyleController* ctl = NewController();
  TFont font;
  font.SetName("Courier New");
  font.SetSize(17);
  ctl->Style()->SetFont(&font);
  TkxContainerStyle* s = NewStyle();
  s->SetStyleController(ctl);
  EXPECT_EQ(17, s->Font()->Size());
  EXPECT_FALSE(s->AssignedValues().Contains(csvFont));
  // The controller's later change arrives too.
  font.SetSize(19);
  ctl->Style()->SetFont(&font);
  EXPECT_EQ(19, s->Font()->Size());
  EXPECT_FALSE(s->AssignedValues().Contains(csvFont));
  // A local change marks it.
  s->Font()->SetSize(9);
  EXPECT_TRUE(s->AssignedValues().Contains(csvFont));
}

// Changes inside the bracket are collected: three setters, one report, sent by the EndUpdate that
// closes it.
TEST_F(ContainerTest, UpdateBracketReportsOneChange) {
  TkxContainerStyle* s = NewStyle();
  TCounter& counter = *Create<TCounter>();
  s->OnChanged = TNotifyEvent(&counter, &TCounter::Changed);
  s->BeginUpdate();
  s->SetBorderColor(clRed);
  s->SetShadow(true);
  s->SetEdges({bTop});
  EXPECT_EQ(0, counter.count);
  s->EndUpdate();
  EXPECT_EQ(1, counter.count);
  // An assigned equal value changes nothing; an unassigned equal one is marked.
  s->SetShadow(true);
  EXPECT_EQ(1, counter.count);
  // Hot tracking is on by default, so the visible value stays the same. It does become assigned,
  // which hides what a controller says later, and so it is reported.
  s->SetHotTrack(true);
  EXPECT_EQ(2, counter.count);
  EXPECT_TRUE(s->AssignedValues().Contains(csvHotTrack));
  // Ending without a change reports nothing.
  s->BeginUpdate();
  s->EndUpdate();
  EXPECT_EQ(2, counter.count);
  // An extra EndUpdate must not take the counter below zero, or the next BeginUpdate would merely
  // bring it back to zero and hold nothing back.
  s->EndUpdate();  // below zero does nothing
  EXPECT_EQ(2, counter.count);
  // The style lives until TearDown, so the event is unhooked before its receiver goes.
  s->OnChanged = {};
  counter.Free();
}

// RestoreDefaults empties the assigned set and also resets the control and the look and feel.
// Assign copies values, assigned set, font and controller, with a special case for direct styles
// on either side.
TEST_F(ContainerTest, RestoreDefaultsAndAssign) {
  auto* c = Put<TBareContainer>();
  TkxContainerStyle* s = c->Style();
  s->SetShadow(true);
  s->SetBorderColor(clRed);
  s->LookAndFeel()->SetKind(lfFlat);
  // Both parent flags are set against their defaults first, so the checks after RestoreDefaults
  // show that it moves them.
  c->SetParentColor(true);
  c->SetParentFont(false);
  s->RestoreDefaults();
  EXPECT_TRUE(s->AssignedValues().Empty());
  EXPECT_FALSE(s->Shadow());
  EXPECT_FALSE(c->ParentColor());
  EXPECT_TRUE(c->ParentFont());
  EXPECT_TRUE(s->LookAndFeel()->AssignedValues().Empty());

  // From a normal source: values, assigned set, font and controller.
  TkxStyleController* ctl = NewController();
  TkxContainerStyle* src = NewStyle();
  src->SetStyleController(ctl);
  src->SetBorderStyle(cbsThick);
  // Changed through the font object, which marks csvFont in the source, so the copy has to carry
  // the mark along with the size and colour.
  src->Font()->SetSize(15);
  src->Font()->SetColor(clMaroon);
  TkxContainerStyle* dst = NewStyle();
  dst->Assign(src);
  EXPECT_EQ(cbsThick, dst->BorderStyle());
  EXPECT_EQ(15, dst->Font()->Size());
  EXPECT_EQ(clMaroon, dst->Font()->Color());
  EXPECT_EQ(ctl, dst->GetStyleController());
  EXPECT_EQ(src->AssignedValues(), dst->AssignedValues());

  // From a direct source: its separate font colour.
  TkxContainerStyle* direct = NewStyle(true);
  TFont font;
  font.SetSize(11);
  direct->SetFont(&font);
  // A direct style keeps the font colour apart from the font it refers to. Assigning to a normal
  // style must bring the two together in one font: size 11 from the font, navy from the style.
  direct->SetFontColor(clNavy);
  direct->SetColor(clYellow);
  dst->Assign(direct);
  EXPECT_EQ(11, dst->Font()->Size());
  EXPECT_EQ(clNavy, dst->Font()->Color());
  EXPECT_EQ(clYellow, dst->GetColor());
  // The controller taken from the previous source goes as well, since this source has none.
  EXPECT_EQ(nullptr, dst->GetStyleController());
  // And into a direct style the reference is taken.
  TkxContainerStyle* direct2 = NewStyle(true);
  // Between two direct styles the pointer itself is passed on, so both refer to the same font.
  direct2->Assign(direct);
  EXPECT_EQ(&font, direct2->Font());
  EXPECT_EQ(clNavy, direct2->FontColor());
}

TEST_F(ContainerTest, StoredRuleHonoursTheHiddenValues) {
  struct THiding : TBareContainer {
    using TBareContainer::TBareContainer;
    // Names the values that the style must leave out when it is stored, even if they are assigned.
    TkxContainerStyleValues GetHiddenStyleValues() override { return {csvShadow}; }
  };
  auto* c = Put<TBareContainer>();
  // A value is stored if it is assigned and not hidden: Shadow passes both conditions here, Edges
  // fails the first, and Shadow of the hiding container fails the second.
  c->Style()->SetShadow(true);
  EXPECT_TRUE(c->Style()->IsValueStored(csvShadow));
  EXPECT_FALSE(c->Style()->IsValueStored(csvEdges));
  // Has neither a parent nor a window; the rule rests on the style and its container alone.
  auto* h = Create<THiding>(form);
  h->Style()->SetShadow(true);
  EXPECT_FALSE(h->Style()->IsValueStored(csvShadow));
  // The published properties follow the same rule.
  EXPECT_TRUE(IsStoredProp(c->Style(), "Shadow"));
  // The streaming system asks through the published property and has to get the same answer, or
  // form files would hold hidden or default values.
  EXPECT_FALSE(IsStoredProp(c->Style(), "Edges"));
  EXPECT_FALSE(IsStoredProp(h->Style(), "Shadow"));
  c->Style()->SetEdges({bTop});
  EXPECT_TRUE(IsStoredProp(c->Style(), "Edges"));
  EXPECT_EQ("[bTop]", GetSetProp(c->Style(), GetPropInfo(c->Style(), "Edges"), true));
}

// ---------------------------------------------------------------------------
// The controller

TEST_F(ContainerTest, ControllerPassesItsStyleChangesOn) {
  TkxStyleController* ctl = NewController();
  TkxContainerStyle* a = NewStyle();
  TkxContainerStyle* b = NewStyle();
  a->SetStyleController(ctl);
  b->SetStyleController(ctl);
  // Attaching the same controller again must not add a second entry, or the style would be told
  // twice of each change.
  a->SetStyleController(ctl);  // registered once
  EXPECT_EQ(2, ctl->StyleCount());
  // Attaching also links the look and feel to the controller's as its master, which is how the
  // kind gets from one to the other.
  EXPECT_EQ(ctl->Style()->LookAndFeel(), a->LookAndFeel()->MasterLookAndFeel());
  TCounter& events = *Create<TCounter>();
  TCounter& aChanges = *Create<TCounter>();
  ctl->OnStyleChanged = TkxStyleChangedEvent(&events, &TCounter::StyleChanged);
  a->OnChanged = TNotifyEvent(&aChanges, &TCounter::Changed);
  ctl->Style()->SetShadow(true);
  // The controller reports its own style first and then the attached styles in the order they were
  // attached.
  EXPECT_EQ((std::vector<TkxContainerStyle*>{ctl->Style(), a, b}), events.styles);
  EXPECT_EQ(1, aChanges.count);
  EXPECT_TRUE(b->Shadow());
  // The master look and feel carries the kind.
  ctl->Style()->LookAndFeel()->SetKind(lfFlat);
  EXPECT_EQ(cbsFlat, b->BorderStyle());
  // Detaching has to undo both links, the entry in the controller's list and the master look and
  // feel.
  b->SetStyleController(nullptr);
  EXPECT_EQ(1, ctl->StyleCount());
  EXPECT_EQ(nullptr, b->LookAndFeel()->MasterLookAndFeel());
  ctl->OnStyleChanged = {};
  a->OnChanged = {};
  events.Free();
  aChanges.Free();
}

// A ring of controllers would make a value lookup go round without end, so an assignment that
// closes one is refused and leaves the style without a controller.
TEST_F(ContainerTest, RefusedControllersChangeNothing) {
  TkxStyleController* c1 = NewController();
  TkxStyleController* c2 = NewController();
  TkxStyleController* c3 = NewController();
  // Its own style.
  c1->Style()->SetStyleController(c1);
  EXPECT_EQ(nullptr, c1->Style()->StyleController());
  // Two levels: c1's style under c2, then c2's style under c1.
  c1->Style()->SetStyleController(c2);
  c2->Style()->SetStyleController(c1);
  EXPECT_EQ(nullptr, c2->Style()->StyleController());
  // The longer ring: c2's style under c3, then c3's style under c1.
  c2->Style()->SetStyleController(c3);
  c3->Style()->SetStyleController(c1);
  EXPECT_EQ(nullptr, c3->Style()->StyleController());
  EXPECT_EQ(0, c1->StyleCount() - 0);  // nothing registered with c1
  // The lookup ends: nothing assigned anywhere.
  EXPECT_FALSE(c1->Style()->IsValueAssigned(csvShadow));
  // The accepted links still work: c1's style gets this value across two controllers.
  c3->Style()->SetShadow(true);
  EXPECT_TRUE(c1->Style()->Shadow());
}

TEST_F(ContainerTest, DestroyedControllerLeavesDefaults) {
  TkxStyleController* ctl = NewController();
  ctl->Style()->SetBorderStyle(cbsThick);
  ctl->Style()->SetShadow(true);
  auto* c = Put<TBareContainer>();
  c->Style()->SetStyleController(ctl);
  EXPECT_EQ(cbsThick, c->Style()->BorderStyle());
  // Taken off the cleanup list first, because the controller is freed here in the middle of the
  // test.
  Forget(ctl);
  ctl->Free();
  // The style must let go of a controller that is destroyed. Its values fall back to the defaults,
  // and the master look and feel goes along with the link.
  EXPECT_EQ(nullptr, c->Style()->StyleController());
  EXPECT_EQ(c->Style()->DefaultBorderStyle(), c->Style()->BorderStyle());
  EXPECT_FALSE(c->Style()->Shadow());
  EXPECT_EQ(nullptr, c->Style()->LookAndFeel()->MasterLookAndFeel());
}

// ---------------------------------------------------------------------------
// View info

TEST_F(ContainerTest, EffectiveBorderStyleAndWidthByHotState) {
  struct TRow {
    TkxContainerBorderStyle style;
    TkxContainerBorderStyle cold, hot;
    // The widths follow the effective style, not the assigned one: cbsSingle grows from 1 to 2
    // because it turns into cbsThick, and cbsNone goes from 0 to 2 as cbsFlat.
    int coldWidth, hotWidth;
  };
  const TRow rows[] = {
      {cbsNone, cbsNone, cbsFlat, 0, 2},    {cbsSingle, cbsSingle, cbsThick, 1, 2},
      {cbsThick, cbsThick, cbsThick, 2, 2}, {cbsFlat, cbsFlat, cbs3D, 2, 2},
      {cbs3D, cbs3D, cbs3D, 2, 2},          {cbsUltraFlat, cbsSingle, cbsSingle, 1, 1}};
  auto* c = Put<TBareContainer>();
  // The container measures 200 by 60 in its own coordinates, so the first point is well outside
  // and the second near its centre.
  const TPoint outside(-50, -50), inside(100, 30);
  for (const TRow& r : rows) {
    c->Style()->SetBorderStyle(r.style);
    c->Style()->SetHotTrack(false);
    // The pointer is inside, yet with hot tracking off that must not matter.
    c->CalculateViewInfo(inside, true);
    EXPECT_EQ(0, c->ViewInfo()->HotState);
    EXPECT_EQ(r.cold, c->ViewInfo()->BorderStyle) << r.style << " hot state 0";
    EXPECT_EQ(r.coldWidth, c->ViewInfo()->BorderWidth) << r.style;
    c->Style()->SetHotTrack(true);
    c->CalculateViewInfo(outside, true);
    EXPECT_EQ(1, c->ViewInfo()->HotState);
    EXPECT_EQ(r.cold, c->ViewInfo()->BorderStyle) << r.style << " hot state 1";
    EXPECT_EQ(r.coldWidth, c->ViewInfo()->BorderWidth) << r.style;
    c->CalculateViewInfo(inside, true);
    EXPECT_EQ(2, c->ViewInfo()->HotState);
    EXPECT_EQ(r.hot, c->ViewInfo()->BorderStyle) << r.style << " hot state 2";
    EXPECT_EQ(r.hotWidth, c->ViewInfo()->BorderWidth) << r.style;
    // Not allowed to hot-track: cold again.
    c->CalculateViewInfo(inside, false);
    EXPECT_EQ(1, c->ViewInfo()->HotState);
  }
}

// The ultra-flat border keeps its style and width when hot and shows the state by its colour:
// highlight when hot or focused, button shadow otherwise.
TEST_F(ContainerTest, UltraFlatBorderColour) {
  auto* c = Put<TEditContainer>();
  auto* other = Put<TEditContainer>(10, 100);
  c->Style()->SetBorderStyle(cbsUltraFlat);
  c->Style()->SetBorderColor(clRed);  // not used by ultra-flat
  // The focus goes to the other container, so that c starts inactive and the pointer alone
  // decides.
  other->SetFocus();
  c->CalculateViewInfo(TPoint(-5, -5), true);
  EXPECT_EQ(clBtnShadow, c->ViewInfo()->BorderColor);
  c->CalculateViewInfo(TPoint(50, 30), true);
  EXPECT_EQ(clHighlight, c->ViewInfo()->BorderColor);
  // With hot tracking off the pointer inside no longer counts, so the border is cold again.
  c->Style()->SetHotTrack(false);
  c->CalculateViewInfo(TPoint(50, 30), true);
  EXPECT_EQ(clBtnShadow, c->ViewInfo()->BorderColor);
  c->SetFocus();
  ASSERT_TRUE(c->Focused());
  // The pointer is outside, so the highlight can come from the focus alone.
  c->CalculateViewInfo(TPoint(-5, -5), true);
  EXPECT_EQ(clHighlight, c->ViewInfo()->BorderColor);
  EXPECT_EQ(ContainerStateBits({csActive}), ContainerStateBits(c->ViewInfo()->ContainerState));
  // Other styles take the style's colour.
  c->Style()->SetBorderStyle(cbsSingle);
  c->CalculateViewInfo(TPoint(-5, -5), true);
  EXPECT_EQ(clRed, c->ViewInfo()->BorderColor);
}

// Without themes the background is the style's colour, or button face when disabled. With native
// style the theme gives the colour of the disabled control, while an enabled one shows the colour
// set on it.
TEST_F(ContainerTest, BackgroundColourClassicAndNative) {
  auto* c = Put<TBareContainer>();
  c->Style()->SetColor(clYellow);
  c->CalculateViewInfo(TPoint(-5, -5), true);
  EXPECT_FALSE(c->ViewInfo()->NativeStyle);
  EXPECT_EQ(clYellow, c->ViewInfo()->BackgroundColor);
  c->SetEnabled(false);
  c->CalculateViewInfo(TPoint(-5, -5), true);
  EXPECT_EQ(clBtnFace, c->ViewInfo()->BackgroundColor);
  EXPECT_EQ(2, ContainerStateBits(c->ViewInfo()->ContainerState));

  // Takes the place of the system themes. Native style is switched off again at the end, before
  // this object goes.
  FakeThemes fake;
  fake.color = RGB(9, 8, 7);
  c->Style()->LookAndFeel()->SetNativeStyle(true);
  // Drops what switching the style on has logged, so the entry looked for below comes from this
  // calculation.
  fake.log.clear();
  c->CalculateViewInfo(TPoint(-5, -5), true);
  ASSERT_TRUE(c->ViewInfo()->NativeStyle);
  EXPECT_EQ(totEdit, c->ViewInfo()->ThemeClassIndex);
  EXPECT_EQ(1, c->ViewInfo()->NativePart);
  // The state numbers this test expects are 4 for disabled, 1 for enabled and 2 for under the
  // pointer; the next test adds 5 for focused.
  EXPECT_EQ(4, c->ViewInfo()->NativeState);
  EXPECT_EQ(static_cast<TColor>(RGB(9, 8, 7)), c->ViewInfo()->BackgroundColor);
  EXPECT_NE(std::find(fake.log.begin(), fake.log.end(), "GetThemeColor Edit 1 1"), fake.log.end());
  c->SetEnabled(true);
  // Set on the control and fed into its style; from there it replaces the theme's colour.
  c->SetColor(clLime);
  c->CalculateViewInfo(TPoint(-5, -5), true);
  EXPECT_EQ(clLime, c->ViewInfo()->BackgroundColor);
  EXPECT_EQ(1, c->ViewInfo()->NativeState);
  c->CalculateViewInfo(TPoint(20, 20), true);
  EXPECT_EQ(2, c->ViewInfo()->NativeState);
  c->Style()->LookAndFeel()->SetNativeStyle(false);
}

TEST_F(ContainerTest, NativeStateWhenFocused) {
  FakeThemes fake;
  auto* c = Put<TEditContainer>();
  c->Style()->LookAndFeel()->SetNativeStyle(true);
  c->SetFocus();
  // The pointer is outside, so 5 stands for the focus and not for a hot control.
  c->CalculateViewInfo(TPoint(-5, -5), true);
  EXPECT_EQ(5, c->ViewInfo()->NativeState);
  // Native painting: no shadow, the whole control is visible.
  c->Style()->SetShadow(true);
  EXPECT_FALSE(c->HasShadow());
  TRect r;
  c->GetVisibleBounds(r);
  EXPECT_EQ(TRect(0, 0, 200, 60), r);
  c->Style()->LookAndFeel()->SetNativeStyle(false);
}

// The extent is the room the border takes on each side. A transparent border or hot tracking
// reserves the full 2 pixels, so a single border can thicken without moving the content; a shadow
// adds 3 on the right and at the bottom.
TEST_F(ContainerTest, BorderExtent) {
  struct TRow {
    bool transparent, hotTrack, shadow;
    TkxContainerBorderStyle style;
    // Not a rectangle but four distances, one for each side. A single border with a shadow gives
    // 1, 1 and 1 + 3 = 4, 4.
    TRect extent;
  };
  const TRow rows[] = {
      {true, false, false, cbsNone, TRect(2, 2, 2, 2)},
      {false, true, false, cbsSingle, TRect(2, 2, 2, 2)},
      {false, false, false, cbsSingle, TRect(1, 1, 1, 1)},
      {false, false, false, cbsThick, TRect(2, 2, 2, 2)},
      {false, false, false, cbsNone, TRect(0, 0, 0, 0)},
      {false, false, true, cbsSingle, TRect(1, 1, 4, 4)},
      {true, true, true, cbs3D, TRect(2, 2, 5, 5)},
  };
  auto* c = Put<TBareContainer>();
  for (const TRow& r : rows) {
    c->Style()->SetTransparentBorder(r.transparent);
    c->Style()->SetHotTrack(r.hotTrack);
    c->Style()->SetShadow(r.shadow);
    c->Style()->SetBorderStyle(r.style);
    c->CalculateViewInfo(TPoint(-5, -5), false);
    TRect e;
    c->GetBorderExtent(e);
    EXPECT_EQ(r.extent, e) << r.transparent << r.hotTrack << r.shadow << r.style;
    TRect border = TRect(0, 0, 200, 60);
    // BorderRect is the control less the extent: for (1, 1, 4, 4) that is (1, 1, 196, 56).
    DeflateRectByRect(border, r.extent);
    EXPECT_EQ(border, c->ViewInfo()->BorderRect);
  }
}

// A side without an edge loses its extent, and a side with one reaches to the control's bounds.
// Single with just left and top gives (0, 0, 199, 59).
TEST_F(ContainerTest, VisibleBoundsWithPartialEdges) {
  struct TRow {
    bool transparent;
    // The cut takes the whole extent and not the border's own width: a transparent single border
    // without edges loses 2 on each side, though its line is 1 wide.
    TkxContainerBorderStyle style;
    TkxBorders edges;
    TRect visible;
  };
  const TRow rows[] = {
      {false, cbsSingle, {bLeft, bTop}, TRect(0, 0, 199, 59)},
      {false, cbsSingle, kxAllBorders, TRect(0, 0, 200, 60)},
      {true, cbsThick, {bRight, bBottom}, TRect(2, 2, 200, 60)},
      {true, cbsSingle, {}, TRect(2, 2, 198, 58)},
  };
  auto* c = Put<TBareContainer>();
  c->Style()->SetHotTrack(false);
  for (const TRow& r : rows) {
    c->Style()->SetTransparentBorder(r.transparent);
    c->Style()->SetBorderStyle(r.style);
    c->Style()->SetEdges(r.edges);
    c->CalculateViewInfo(TPoint(-5, -5), false);
    TRect v;
    c->GetVisibleBounds(v);
    EXPECT_EQ(r.visible, v) << r.style;
  }
}

// ---------------------------------------------------------------------------
// Window region

TEST_F(ContainerTest, WindowRegion) {
  auto* c = Put<TEditContainer>();
  Plain(c, cbsSingle);
  c->Style()->SetEdges({bLeft, bTop});
  bool has = false;
  EXPECT_EQ(TRect(0, 0, 199, 59), RegionBox(c->Handle(), &has));
  EXPECT_TRUE(has);

  c->Style()->SetShadow(true);
  c->Style()->SetEdges(kxAllBorders);
  // Extent (1, 1, 4, 4): visible (0, 0, 197, 57) joined with its copy at (3, 3).
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, GetWindowRgn(c->Handle(), rgn));
  EXPECT_TRUE(PtInRegion(rgn, 0, 0));
  EXPECT_TRUE(PtInRegion(rgn, 199, 59));
  // x = 198 lies to the right of the visible part, which ends at 197, and y = 1 lies above the
  // shadow copy, which starts at 3. The next point is its mirror image at the bottom left.
  EXPECT_FALSE(PtInRegion(rgn, 198, 1));  // the corners the copy does not reach
  EXPECT_FALSE(PtInRegion(rgn, 1, 58));
  RECT box;
  GetRgnBox(rgn, &box);
  EXPECT_EQ(TRect(0, 0, 200, 60), TRect(box));
  DeleteObject(rgn);

  // An unchanged region is not set again.
  const int before = c->posChanges;
  c->ShortRefreshContainer(false);
  c->ShortRefreshContainer(false);
  EXPECT_EQ(before, c->posChanges);
  // A changed one is (the window hears of it).
  c->Style()->SetEdges({bLeft});
  EXPECT_GT(c->posChanges, before);

  // Native painting: no region.
  FakeThemes fake;
  c->Style()->LookAndFeel()->SetNativeStyle(true);
  // The region set before has to be removed again when themes take over, or it would go on cutting
  // the window.
  RegionBox(c->Handle(), &has);
  EXPECT_FALSE(has);
  c->Style()->LookAndFeel()->SetNativeStyle(false);
}

// ---------------------------------------------------------------------------
// Painting

TEST_F(ContainerTest, PaintsTheBorderStyles) {
  // A colour that none of the painting uses, so a pixel that was left alone can be recognised.
  const COLORREF paper = RGB(1, 2, 3);
  auto* c = Put<TBareContainer>();
  auto paint = [&](DibSurface& S) {
    // The view info holds what was last calculated, so it is refreshed before painting from it.
    c->ShortRefreshContainer(false);
    TkxCanvas* kc = Create<TkxCanvas>(&S.canvas);
    c->ViewInfo()->Paint(kc);
    kc->Free();
  };
  Plain(c, cbsSingle);
  c->Style()->SetBorderColor(clRed);
  c->Style()->SetColor(clYellow);
  {
    DibSurface s(200, 60, paper);
    paint(s);
    // The far sides are exclusive: in a 200 by 60 control the last column is 199 and the last row
    // 59.
    for (auto p : {TPoint(0, 0), TPoint(199, 59), TPoint(0, 30), TPoint(100, 59)})
      EXPECT_EQ(RGB(255, 0, 0), s.At(p.X, p.Y)) << p.X << "," << p.Y;
    EXPECT_EQ(RGBOf(clYellow), s.At(1, 1));
    EXPECT_EQ(RGBOf(clYellow), s.At(100, 30));
  }
  Plain(c, cbsThick);
  {
    DibSurface s(200, 60, paper);
    paint(s);
    // The thick border covers two pixels: (1, 1) still belongs to it and the content starts at (2,
    // 2).
    EXPECT_EQ(RGB(255, 0, 0), s.At(1, 1));
    EXPECT_EQ(RGB(255, 0, 0), s.At(198, 58));
    EXPECT_EQ(RGBOf(clYellow), s.At(2, 2));
  }
  Plain(c, cbsFlat);
  // Plain does not touch the edges, so they are set separately and stay until the next change.
  c->Style()->SetEdges({bLeft, bTop});
  {
    DibSurface s(200, 60, paper);
    paint(s);
    EXPECT_EQ(RGBOf(clBtnShadow), s.At(0, 30));
    EXPECT_EQ(RGBOf(clBtnShadow), s.At(100, 0));
    EXPECT_EQ(RGBOf(clBtnFace), s.At(1, 30));
    // In the flat style a missing right edge leaves out the outermost column alone; the inner line
    // is still drawn beside it.
    EXPECT_EQ(RGBOf(clBtnFace), s.At(198, 30));
    EXPECT_EQ(paper, s.At(199, 30));  // no right edge
    EXPECT_EQ(paper, s.At(100, 59));
    EXPECT_EQ(RGBOf(clYellow), s.At(100, 30));
  }
  Plain(c, cbs3D);
  c->Style()->SetEdges({bRight, bBottom});
  {
    DibSurface s(200, 60, paper);
    paint(s);
    EXPECT_EQ(RGBOf(clBtnHighlight), s.At(199, 30));
    EXPECT_EQ(RGBOf(cl3DLight), s.At(198, 30));
    EXPECT_EQ(RGBOf(clBtnHighlight), s.At(100, 59));
    // In the 3D style a missing edge leaves out both of its columns, unlike the inner line of the
    // flat style above.
    EXPECT_EQ(paper, s.At(0, 30));  // no left edge
    EXPECT_EQ(paper, s.At(1, 30));
    EXPECT_EQ(RGBOf(clYellow), s.At(100, 30));
  }
}

TEST_F(ContainerTest, PaintsTheShadowStrips) {
  const COLORREF paper = RGB(1, 2, 3);
  auto* c = Put<TBareContainer>();
  Plain(c, cbsSingle);
  c->Style()->SetBorderColor(clRed);
  c->Style()->SetShadow(true);
  // The border extent changes with the shadow, so the view info is worked out again before
  // painting.
  c->ShortRefreshContainer(false);
  DibSurface s(200, 60, paper);
  TkxCanvas* kc = Create<TkxCanvas>(&s.canvas);
  c->ViewInfo()->Paint(kc);
  kc->Free();
  // Border (0, 0, 197, 57); shadow strips below and to the right, offset by 3.
  EXPECT_EQ(RGB(255, 0, 0), s.At(196, 56));
  for (auto p : {TPoint(3, 57), TPoint(100, 59), TPoint(197, 3), TPoint(199, 59)})
    EXPECT_EQ(RGBOf(clBtnShadow), s.At(p.X, p.Y)) << p.X << "," << p.Y;
  // These two points lie beside the strips: left of column 3 in the bottom one and above row 3 in
  // the right one. They must keep the paper colour.
  for (auto p : {TPoint(1, 58), TPoint(198, 1)})
    EXPECT_EQ(paper, s.At(p.X, p.Y)) << p.X << "," << p.Y;
}

// The content rectangle the theme reports is filled with the container's background, and the ring
// around it with a colour from the theme.
TEST_F(ContainerTest, NativePaintingFillsContentAndBorderRing) {
  FakeThemes fake;
  fake.color = RGB(0, 0, 200);
  auto* c = Put<TBareContainer>();
  c->Style()->LookAndFeel()->SetNativeStyle(true);
  c->SetColor(clYellow);
  c->ShortRefreshContainer(false);
  // Leaves just the calls that painting makes in the log.
  fake.log.clear();
  DibSurface s(200, 60, RGB(1, 2, 3));
  TkxCanvas* kc = Create<TkxCanvas>(&s.canvas);
  c->ViewInfo()->Paint(kc);
  kc->Free();
  EXPECT_EQ(RGB(0, 0, 200), s.At(0, 0));  // the fake's content rectangle is 1 inside
  EXPECT_EQ(RGBOf(clYellow), s.At(1, 1));
  // Keeps the questions asked of the theme and drops the drawing calls, then compares their order
  // and number.
  std::vector<std::string> calls;
  for (const std::string& e : fake.log)
    if (e.rfind("Get", 0) == 0) calls.push_back(e);
  // The content rectangle is asked of the Edit class but the ring's colour of ComboBox.
  EXPECT_EQ((std::vector<std::string>{"GetThemeBackgroundContentRect Edit 1 1",
                                      "GetThemeColor ComboBox 1 1"}),
            calls);
  c->Style()->LookAndFeel()->SetNativeStyle(false);
}

// ---------------------------------------------------------------------------
// Inner control

TEST_F(ContainerTest, InnerControlRegionRect) {
  auto* c = Put<TEditContainer>();
  struct TRow {
    // The control's bounds are in its parent's coordinates, but the region is in its own. A
    // control at (5, 20, 80, 40) is 75 by 20 and starts 5 left of R, so its region is (5, 0, 75,
    // 20).
    TRect control;
    bool cut;
    TRect region;
  };
  const TRect R(10, 10, 100, 50);
  const TRow rows[] = {
      {TRect(20, 20, 80, 40), false, TRect(0, 0, 60, 20)},
      {TRect(5, 20, 80, 40), true, TRect(5, 0, 75, 20)},
      {TRect(20, 4, 80, 40), true, TRect(0, 6, 60, 36)},
      {TRect(20, 20, 110, 40), true, TRect(0, 0, 80, 20)},
      {TRect(20, 20, 80, 57), true, TRect(0, 0, 60, 30)},
      {TRect(0, 0, 120, 60), true, TRect(10, 10, 100, 50)},
  };
  // The function works from the bounds of the control it is given, so a plain button will do.
  TButton* b = Create<TButton>(form);
  for (const TRow& r : rows) {
    b->SetBoundsRect(r.control);
    TRect region;
    EXPECT_EQ(r.cut, c->GetInnerControlRegionRect(R, b, region));
    // Without a cut the control needs no region, so the rectangle is not compared and the return
    // value decides.
    if (r.cut) {
      EXPECT_EQ(r.region, region);
    }
  }
}

// The container remembers the region it last gave its inner control, so that an equal one is not
// set again. No value means no region.
TEST_F(ContainerTest, InnerControlRegionChangedRule) {
  auto* c = Put<TEditContainer>();
  TButton* other = Create<TButton>(form);
  const std::optional<TRect> none, a = TRect(0, 0, 5, 5), b = TRect(1, 1, 5, 5);
  // For a control other than the inner one nothing is remembered, so the answer is changed even
  // when no region is wanted.
  EXPECT_TRUE(c->InnerControlRegionChanged(other, none));
  struct TRow {
    std::optional<TRect> stored, wanted;
    bool changed;
  };
  const TRow rows[] = {
      {none, none, false}, {none, a, true}, {a, none, true}, {a, a, false}, {a, b, true}};
  for (const TRow& r : rows) {
    // Clears what the row before has stored.
    c->ResetInnerControlRegion();
    c->StoreInnerControlRegion(c->edit, r.stored);
    EXPECT_EQ(r.changed, c->InnerControlRegionChanged(c->edit, r.wanted));
  }
  // The store keeps only the inner control's region.
  c->StoreInnerControlRegion(other, b);
  // The last row stored a, and the call for the other control must not replace it.
  EXPECT_EQ(a, c->StoredInnerControlRegion());
}

TEST_F(ContainerTest, KeysSentToTheContainerReachTheInnerControl) {
  auto* c = Put<TEditContainer>();
  c->SetFocus();
  EXPECT_EQ(SendMessageA(c->edit->Handle(), WM_GETTEXTLENGTH, 0, 0),
            SendMessageA(c->Handle(), WM_GETTEXTLENGTH, 0, 0) * 0);
  // Sent to the container's own handle; the text has to arrive in the edit.
  SendMessageA(c->Handle(), WM_CHAR, 'q', 1);
  SendMessageA(c->Handle(), WM_CHAR, 'z', 1);
  EXPECT_EQ("qz", c->edit->Text());
  // WM_KEYDOWN of Home moves the caret in the edit.
  SendMessageA(c->Handle(), WM_KEYDOWN, VK_HOME, 1);
  DWORD start = 0;
  // Writes the start of the selection. After typing two characters the caret would stand at 2 if
  // Home had not been passed on.
  SendMessageA(c->edit->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  EXPECT_EQ(0u, start);
  // The result is the inner control's: the edit's dialog code through WM_CHAR is 0.
  EXPECT_EQ(SendMessageA(c->edit->Handle(), WM_CHAR, 'x', 1),
            SendMessageA(c->Handle(), WM_CHAR, 'y', 1));
}

// The inner edits are no tab stops, so Tab has to move from container to container, and the
// container reached hands the focus to its edit.
TEST_F(ContainerTest, TabMovesToTheNextContainersInnerControl) {
  auto* a = Put<TEditContainer>(10, 10);
  auto* b = Put<TEditContainer>(10, 100);
  a->SetFocus();
  ASSERT_EQ(a->edit->Handle(), GetFocus());
  WORD key = VK_TAB;
  a->KeyDown(key, {});
  // The key is passed by reference, and a zero tells the caller that it has been used up.
  EXPECT_EQ(0, key);
  EXPECT_EQ(b->edit->Handle(), GetFocus());
  // Set again, because the call before has cleared it.
  key = VK_TAB;
  b->KeyDown(key, TShiftState{ssShift});
  EXPECT_EQ(a->edit->Handle(), GetFocus());
  // Ctrl+Tab is left alone.
  key = VK_TAB;
  a->KeyDown(key, TShiftState{ssCtrl});
  // The key keeps its value, so that someone else can still act on it.
  EXPECT_EQ(VK_TAB, key);
  EXPECT_EQ(a->edit->Handle(), GetFocus());
}

// The wParam of WM_SETFOCUS is the window that loses the focus. If it is the container's own edit,
// passing the focus on would send it straight back, so the message is swallowed.
TEST_F(ContainerTest, FocusFromTheInnerControlIsSwallowed) {
  auto* c = Put<TEditContainer>(10, 10);
  TEdit* plain = Create<TEdit>(form);
  plain->SetParent(form);
  plain->SetBounds(10, 200, 100, 20);
  // The real focus stays on this edit while the first message is sent, so any move of the focus
  // shows.
  plain->SetFocus();
  ASSERT_EQ(plain->Handle(), GetFocus());
  SendMessageA(c->Handle(), WM_SETFOCUS, reinterpret_cast<WPARAM>(c->edit->Handle()), 0);
  EXPECT_EQ(plain->Handle(), GetFocus());
  // Coming from a foreign window, the same message does pass the focus to the edit.
  SendMessageA(c->Handle(), WM_SETFOCUS, reinterpret_cast<WPARAM>(plain->Handle()), 0);
  EXPECT_EQ(c->edit->Handle(), GetFocus());
  // The container counts as focused while its edit holds the focus.
  EXPECT_TRUE(c->Focused());
  EXPECT_FALSE(c->AllowFocus());
  EXPECT_FALSE(c->FocusesOnMouseDown());
}

// A colour set on the control is stored in its style. A colour that comes from the style's
// controller goes to the control and must not come back as an assigned value.
TEST_F(ContainerTest, ColourChangesFeedTheStyleButNotBack) {
  auto* c = Put<TEditContainer>();
  c->SetColor(clYellow);
  EXPECT_EQ(clYellow, c->Style()->GetColor());
  EXPECT_TRUE(c->Style()->AssignedValues().Contains(csvColor));
  EXPECT_EQ(clYellow, c->edit->Color());

  auto* d = Put<TEditContainer>(10, 100);
  TkxStyleController* ctl = NewController();
  d->Style()->SetStyleController(ctl);
  ctl->Style()->SetColor(clLime);
  EXPECT_EQ(clLime, d->Color());
  EXPECT_EQ(clLime, d->edit->Color());
  // If csvColor were assigned here, the container would keep lime and no longer follow its
  // controller.
  EXPECT_FALSE(d->Style()->AssignedValues().Contains(csvColor));
  d->Style()->SetStyleController(nullptr);
}

// The container lays its own bar over the native bar of the memo and copies range, page and
// position from it.
TEST_F(ContainerTest, InnerMemoGetsAnOwnBarAtItsNativeBar) {
  ASSERT_TRUE(CanGetScrollBarInfo());
  auto* c = Put<TMemoContainer>(10, 10, 200, 120);
  // Forty lines do not fit into 120 pixels of height, so the bar has something to scroll.
  for (int i = 0; i < 40; ++i) c->memo->Lines()->Add("line " + std::to_string(i));
  // Scrolling to the end gives a position above 0; otherwise the comparison of positions would
  // also pass with a bar that was never updated.
  SendMessageA(c->memo->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  c->ShortRefreshContainer(false);
  c->UpdateInnerControlScrollBars();
  SCROLLBARINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetScrollBarInfoFunction()(c->memo->Handle(), OBJID_VSCROLL, &info));
  // Windows gives the bar's place on the screen, while the own bar is placed in the container's
  // client coordinates.
  const TPoint tl = c->ScreenToClient(TPoint(info.rcScrollBar.left, info.rcScrollBar.top));
  TkxControlScrollBar* bar = c->VScrollBar();
  ASSERT_NE(nullptr, bar);
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(TRect(tl.X, tl.Y, tl.X + info.rcScrollBar.right - info.rcScrollBar.left,
                  tl.Y + info.rcScrollBar.bottom - info.rcScrollBar.top),
            bar->BoundsRect());
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(c->memo->Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nMin, bar->Min());
  EXPECT_EQ(si.nMax, bar->Max());
  EXPECT_EQ(si.nPos, bar->Position());
  EXPECT_GT(bar->Position(), 0);
  EXPECT_EQ(static_cast<int>(si.nPage), bar->PageSize());
  // The memo has a vertical bar only, so the horizontal one must stay hidden.
  EXPECT_FALSE(c->HScrollBar()->Visible());
}

// ---------------------------------------------------------------------------
// Mouse and context menu

TEST_F(ContainerTest, MouseHotTracksUntilItLeaves) {
  auto* c = Put<TEditContainer>(10, 10);
  Plain(c, cbsFlat);
  c->Style()->SetHotTrack(true);
  // A point on the two-pixel border, which belongs to the container's window and not to the edit
  // inside.
  const TPoint p = c->ClientToScreen(TPoint(1, 1));
  // The pointer is really moved as well, since the state is worked out from where the cursor is
  // and the message alone would not be enough to leave later.
  SetCursorPos(p.X, p.Y);
  SendMessageA(c->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(2, c->ViewInfo()->HotState);
  EXPECT_EQ(cbs3D, c->ViewInfo()->BorderStyle);
  EXPECT_EQ(1, MouseTrackingTimerList().size());
  const TPoint away = c->ClientToScreen(TPoint(300, 300));
  SetCursorPos(away.X, away.Y);
  // No leave message is sent. The tracking timer has to notice that the pointer is gone, and it
  // needs a running message loop for that.
  EXPECT_TRUE(PumpUntil([&] { return c->ViewInfo()->HotState == 1; }));
  EXPECT_EQ(cbsFlat, c->ViewInfo()->BorderStyle);
  EXPECT_TRUE(MouseTrackingTimerList().empty());
}

// The refreshes that a change of data or style brings (many for each
// change, in every editor it reaches) take the cursor where the last message
// found it and ask the display nothing; they keep the hot look the mouse
// gave. A refresh for the mouse asks the display once.
TEST_F(ContainerTest, RefreshesForChangesAskTheDisplayForNoCursor) {
  auto* c = Put<TEditContainer>(10, 10);
  Plain(c, cbsFlat);
  c->Style()->SetHotTrack(true);
  const TPoint p = c->ClientToScreen(TPoint(1, 1));
  SetCursorPos(p.X, p.Y);
  // Posted and not sent: Windows remembers a cursor position for messages taken from the queue,
  // and the refreshes below rely on that position.
  PostMessageA(c->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  EXPECT_TRUE(PumpUntil([&] { return c->ViewInfo()->HotState == 2; }));
  const long long before = CursorQueryCount();
  const TColor colors[] = {clRed, clGreen, clBlue, clYellow};
  // Each colour differs from the one before, so each turn is a real change of style and not
  // skipped as equal.
  for (TColor color : colors) {
    c->Style()->SetBorderColor(color);
    c->ShortRefreshContainer(false);
    EXPECT_EQ(2, c->ViewInfo()->HotState) << "the hot look stays";
  }
  EXPECT_EQ(CursorQueryCount(), before);
  // True marks a refresh made for the mouse, which needs the current position and may ask for it
  // once.
  c->ShortRefreshContainer(true);
  EXPECT_EQ(CursorQueryCount(), before + 1);
  EXPECT_EQ(2, c->ViewInfo()->HotState);
}

// Setting handled to true keeps the menu from opening. That happens outside the client rectangle
// and while the lock is held.
TEST_F(ContainerTest, ContextMenuSuppressedOutsideTheClientRectOrWhileLocked) {
  auto* c = Put<TEditContainer>();
  Plain(c, cbsThick);
  c->ShortRefreshContainer(false);
  bool handled = false;
  c->DoContextPopup(TPoint(50, 30), handled);
  EXPECT_FALSE(handled);
  handled = false;
  // (0, 0) lies on the thick border and so outside the client rectangle.
  c->DoContextPopup(TPoint(0, 0), handled);
  EXPECT_TRUE(handled);
  c->LockContextMenu(true);
  handled = false;
  c->DoContextPopup(TPoint(50, 30), handled);
  EXPECT_TRUE(handled);
  c->LockContextMenu(false);
  // A count below zero would swallow the next lock, which would then bring it back to zero and
  // leave the menu enabled.
  c->LockContextMenu(false);  // never below zero
  EXPECT_EQ(0, c->ContextMenuLock());
}

// ---------------------------------------------------------------------------
// Unit routines

TEST_F(ContainerTest, UnitRoutines) {
  // The last argument asks for a comparison that respects case.
  EXPECT_TRUE(StringsEqual("abc", "ABC", false));
  EXPECT_FALSE(StringsEqual("abc", "ABC", true));
  TRect r(0, 0, 100, 50);
  // The second rectangle holds the distance for each side: left 0 + 1, top 0 + 2, right 100 - 3,
  // bottom 50 - 4.
  DeflateRectByRect(r, TRect(1, 2, 3, 4));
  EXPECT_EQ(TRect(1, 2, 97, 46), r);
  EXPECT_EQ(1, MouseButtonToContainerButton(mbLeft));
  EXPECT_EQ(2, MouseButtonToContainerButton(mbRight));
  EXPECT_EQ(3, MouseButtonToContainerButton(mbMiddle));
  ASSERT_NE(nullptr, GetScreenCanvas());
  auto* c = Put<TEditContainer>();
  EXPECT_TRUE(IsControlHandle(c, c->Handle()));
  // The handle must be the control's own; that of a child inside it does not count.
  EXPECT_FALSE(IsControlHandle(c, c->edit->Handle()));
  EXPECT_EQ(TRect(0, 0, 200, 60), GetControlRect(c));
  // No window has to exist behind this value: the conversion passes a handle through unchanged.
  HWND h = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(h, AsWindowHandle(h));
  // The inner-control interface answers the edit; a bare container itself.
  EXPECT_EQ(c->edit, c->GetInnerControl());
  auto* bare = Put<TBareContainer>(10, 100);
  EXPECT_EQ(bare, bare->GetInnerControl());
  EXPECT_TRUE(Supports<IkxInnerControlContainer>(c));

  // The free notificator reports the freed component.
  TSink& sink = *Create<TSink>();
  auto* n = Create<TkxFreeNotificator>(nullptr);
  n->OnFreeNotification = TkxFreeNotificationEvent(&sink, &TSink::Gone);
  auto* watched = Create<TComponent>(nullptr);
  FreeNotificationIfAssigned(n, watched);
  // A null component is accepted and ignored.
  FreeNotificationIfAssigned(n, nullptr);
  watched->Free();
  // Compares the address alone; the component itself is gone by now.
  EXPECT_EQ(watched, sink.gone);
  n->Free();
  sink.Free();
}

}  // namespace container_tests

namespace container_tests {

// A font inherited from the form has to reach the container, its style and the edit, and stay
// unassigned in the style so that later changes of the form's font still come through.
TEST_F(ContainerTest, ParentFontReachesStyleAndInnerControlUnassigned) {
  auto* c = Put<TEditContainer>();
  c->SetParentFont(true);
  TFont font;
  // Works on a copy, so the form sees one change when the finished font is set.
  font.Assign(form->Font());
  font.SetSize(21);
  form->SetFont(&font);
  EXPECT_EQ(21, c->Font()->Size());
  EXPECT_EQ(21, c->Style()->Font()->Size());
  EXPECT_FALSE(c->Style()->AssignedValues().Contains(csvFont));
  EXPECT_EQ(21, c->edit->Font()->Size());
}

// The inner control can be freed before its container, here even while it holds the focus. The
// container has to drop its pointer, or the next key or refresh would reach freed memory.
TEST_F(ContainerTest, FreedInnerControlIsForgotten) {
  auto* c = Put<TEditContainer>();
  c->SetFocus();
  c->edit->Free();
  EXPECT_EQ(nullptr, c->InnerControl());
  // Without an inner control the container answers with itself, as a container that never had one
  // does.
  EXPECT_EQ(c, c->GetInnerControl());
  SendMessageA(c->Handle(), WM_CHAR, 'a', 1);
  c->ShortRefreshContainer(false);  // no step reaches the freed control
}

// The cursor set on the container is meant for its client area. On the border, which lies outside
// the client rectangle, the plain arrow is shown.
TEST_F(ContainerTest, ArrowCursorOutsideTheClientRectangle) {
  auto* c = Put<TEditContainer>();
  Plain(c, cbsThick);
  c->SetCursor(crHandPoint);
  c->ShortRefreshContainer(false);
  EXPECT_EQ(crHandPoint, c->edit->Cursor());  // copied to the inner control
  const TPoint border = c->ClientToScreen(TPoint(0, 0));
  SetCursorPos(border.X, border.Y);
  // The result 1 tells Windows that the cursor has been set, so no default handling replaces it.
  EXPECT_EQ(1, SendMessageA(c->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(c->Handle()),
                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), GetCursor());
  EXPECT_EQ(0, SendMessageA(c->Handle(), WM_NCPAINT, 1, 0));
}

// ---------------------------------------------------------------------------
// A container freed by its own focus and mouse events

// Frees its victim in the event it is hooked to.
class TContainerFreer : public TObject {
  KL_CLASS(TContainerFreer, TObject)
 public:
  void Event(TObject*) {
    ++calls;
    // The pointer is cleared before the free, so an event raised again during destruction finds
    // nothing left to free.
    if (TObject* v = std::exchange(victim, nullptr)) v->Free();
  }
  TObject* victim = nullptr;
  int calls = 0;
};

// A hover popup that closes its container when the mouse leaves it is the
// case in use. The freed container's memory is filled with a pattern, so a
// step that still ran after the free would show.
TEST_F(ContainerTest, FreedByItsFocusAndMouseEvents) {
  enum TWay { wayFocus, wayEnter, wayLeave, wayTrackedLeave };
  const struct Row {
    const char* name;
    TWay way;
  } rows[] = {{"OnFocusChanged", wayFocus},
              {"OnMouseEnter", wayEnter},
              {"OnMouseLeave", wayLeave},
              {"OnMouseLeave from tracking", wayTrackedLeave}};
  // Counts faults over all rows, so a failure in one row also shows in the rows after it.
  poison_tests::TFaultCounter faults;
  TContainerFreer freer;
  const TNotifyEvent freeing(&freer, &TContainerFreer::Event);
  for (const Row& r : rows) {
    SetCursorPos(0, 0);
    auto* c = Put<poison_tests::TPoisonOnFree<TEditContainer>>();
    Plain(c, cbsFlat);
    c->Style()->SetHotTrack(true);
    freer.victim = c;
    freer.calls = 0;
    // Saved now, because the container is gone after the event and the checks still need its
    // handle.
    HWND h = c->Handle();
    switch (r.way) {
      case wayFocus:
        c->OnFocusChanged = freeing;
        ::SetFocus(h);
        break;
      case wayEnter:
        c->OnMouseEnter = freeing;
        // A sent message runs its handler before the call returns, so the container is already
        // freed on the next line and must not be touched there.
        SendMessageA(h, CM_MOUSEENTER, 0, 0);
        break;
      case wayLeave:
        c->OnMouseLeave = freeing;
        SendMessageA(h, CM_MOUSELEAVE, 0, 0);
        break;
      // The leave comes from the tracking timer here, not from a message sent by the test, so the
      // free happens inside the timer's own work.
      case wayTrackedLeave: {
        c->OnMouseLeave = freeing;
        const TPoint p = c->ClientToScreen(TPoint(1, 1));
        SetCursorPos(p.X, p.Y);
        SendMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
        ASSERT_EQ(1u, MouseTrackingTimerList().size()) << r.name;
        // Worked out while the container still exists, as it is freed once the pointer has moved.
        const TPoint away = c->ClientToScreen(TPoint(300, 300));
        SetCursorPos(away.X, away.Y);
        // Waits on the freer and not on the container, which cannot be asked for its state after
        // the free.
        EXPECT_TRUE(PumpUntil([&] { return freer.victim == nullptr; })) << r.name;
        break;
      }
    }
    EXPECT_EQ(nullptr, freer.victim) << r.name;
    // Exactly one call: no second event may follow while the container goes down.
    EXPECT_EQ(1, freer.calls) << r.name;
    EXPECT_EQ(0, faults.Faults()) << r.name;
    EXPECT_FALSE(IsWindow(h)) << r.name;
    // A container left in the timer's list would be reached again at the next tick.
    EXPECT_TRUE(MouseTrackingTimerList().empty()) << r.name;
    // The form goes on: another container takes a click and the focus.
    auto* other = Put<TEditContainer>(10, 100);
    SendMessageA(other->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(other->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(other->Focused()) << r.name;
    // Makes room for the next row, which puts a new container on the same form.
    other->Free();
  }
}

// ---------------------------------------------------------------------------
// What the editors build on

// An editor keeps the creating flag through its own construction steps: the
// style it sets up meanwhile is not applied to the control, nor the
// control's own values fed back into the style. It clears the flag itself;
// from then on changes flow both ways.
class TEditorLike : public TEditContainer {
  KL_CLASS(TEditorLike, TEditContainer)
 public:
  explicit TEditorLike(TComponent* AOwner) : TEditContainer(AOwner) {}
  void AfterConstruction() override {
    // The inherited steps run first; the flag is then raised again for the steps below and cleared
    // at the end.
    TEditContainer::AfterConstruction();
    SetCreating(true);
    creatingInSteps = IsCreating();
    Style()->SetColor(clYellow);
    // Read while the flag is up: the style is yellow, but the control must still show its old
    // colour.
    controlColorInSteps = Color();
    // The opposite direction: the control turns aqua and the style has to stay yellow.
    SetColor(clAqua);
    styleColorInSteps = Style()->GetAssignedColor();
    SetCreating(false);
  }
  bool creatingInSteps = false;
  // Starts with a colour that neither step produces, so a step that did not run would show.
  TColor controlColorInSteps = clNone;
  TColor styleColorInSteps = clNone;
};

TEST_F(ContainerTest, AnEditorHoldsTheCreatingFlagThroughItsSteps) {
  auto* c = Put<TEditorLike>();
  EXPECT_TRUE(c->creatingInSteps);
  EXPECT_EQ(clWindow, c->controlColorInSteps);
  // Had the control's aqua been fed back, this would no longer be yellow.
  EXPECT_EQ(clYellow, c->styleColorInSteps);
  // Once shown, the style the editor set up is what the control shows.
  EXPECT_EQ(clYellow, c->Color());
  // After construction the style reaches the control and the control the style.
  c->Style()->SetColor(clLime);
  EXPECT_EQ(clLime, c->Color());
  c->SetColor(clRed);
  EXPECT_EQ(clRed, c->Style()->GetAssignedColor());
}

// GetColor looks through the chain, while GetAssignedColor reads the field of this style, whether
// or not the value is marked as assigned.
TEST_F(ContainerTest, AssignedColourIgnoresTheChainAndTheDefaults) {
  TkxStyleController* controller = NewController();
  controller->Style()->SetColor(clYellow);
  TkxContainerStyle* s = NewStyle();
  s->SetStyleController(controller);
  EXPECT_EQ(clYellow, s->GetColor());
  EXPECT_EQ(clWindow, s->GetAssignedColor());  // only what is stored here
  s->SetColor(clRed);
  controller->Style()->SetColor(clLime);
  EXPECT_EQ(clRed, s->GetColor());
  EXPECT_EQ(clRed, s->GetAssignedColor());
  // Unassigned again: the chain answers, the stored value stays.
  s->SetAssignedValues(TkxContainerStyleValues());
  EXPECT_EQ(clLime, s->GetColor());
  EXPECT_EQ(clRed, s->GetAssignedColor());
}

// The popup of an editor that opened above it leaves out the strip of its
// shadow that would fall on the editor; an empty rectangle cuts nothing.
TEST_F(ContainerTest, ShadowRegionLessAnExcludedRectangle) {
  auto* panel = Create<TPanel>(form);
  panel->SetParent(form);
  panel->SetBounds(10, 10, 100, 40);
  HWND h = panel->Handle();
  // The panel is 100 by 40, so this rectangle leaves 3 pixels for the shadow on the right and at
  // the bottom.
  const TRect r(0, 0, 97, 37);
  struct Row {
    const char* name;
    bool native, shadow;
    TRect exclude;
    // Points that must lie inside and outside the region. With the strip (0, 37, 50, 40) cut out,
    // (49, 39) is outside while (60, 38) still belongs to the shadow.
    std::vector<TPoint> in, out;
    // False for the native row alone, where no region may be left from the rows before.
    bool region = true;
  } rows[] = {
      {"shadow, nothing cut",
       false,
       true,
       TRect(),
       {{1, 1}, {10, 38}, {60, 38}},
       {{98, 1}, {1, 38}}},
      {"shadow, strip cut",
       false,
       true,
       TRect(0, 37, 50, 40),
       {{1, 1}, {60, 38}, {99, 39}},
       {{10, 38}, {49, 39}, {98, 1}}},
      {"no shadow, corner cut",
       false,
       false,
       TRect(0, 0, 10, 10),
       {{10, 10}, {96, 36}},
       {{5, 5}, {0, 0}, {98, 38}}},
      {"native", true, true, TRect(0, 37, 50, 40), {}, {}, false},
  };
  for (const Row& row : rows) {
    SetWindowShadowRegion(h, r, row.native, row.shadow, row.exclude);
    // Stays empty when the window has no region, which is why the native row lists no points.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    const bool has = GetWindowRgn(h, rgn) != ERROR;
    EXPECT_EQ(row.region, has) << row.name;
    for (const TPoint& p : row.in) EXPECT_TRUE(PtInRegion(rgn, p.X, p.Y)) << row.name << p.X;
    for (const TPoint& p : row.out) EXPECT_FALSE(PtInRegion(rgn, p.X, p.Y)) << row.name << p.X;
    DeleteObject(rgn);
  }
  // The callers without a rectangle keep what they had.
  SetWindowShadowRegion(h, r, false, true);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, GetWindowRgn(h, rgn));
  EXPECT_TRUE(PtInRegion(rgn, 10, 38));
  // Left of column 3, where the shadow begins, so it is outside even though nothing was cut.
  EXPECT_FALSE(PtInRegion(rgn, 1, 38));
  DeleteObject(rgn);
}

}  // namespace container_tests

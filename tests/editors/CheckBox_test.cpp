// The check box editor: the value-to-state mapping and its refusal rules,
// toggling by code, Space, mouse and accelerator, loading, actions, and the
// layout its view data computes.
#include <memory>
#include <string>
#include <vector>

#include "ActnList.h"
#include "EditFormFixture.h"
#include "RealMouse.h"
#include "kxCheckBox.h"
#include "kxEditDrawUtils.h"

namespace {

using namespace edit_form_fixture;
using real_mouse::TRealMouse;

// Target for the boxes' notification events. It ignores the sender, so the calls of all boxes made
// in one test add up in the same two counters.
class TClickLog : public TObject {
  KL_CLASS(TClickLog, TObject)
 public:
  void Click(TObject*) { ++clicks; }
  void Change(TObject*) { ++changes; }
  int clicks = 0;
  int changes = 0;
};

class CheckBoxTest : public EditFormTest {
 protected:
  // The drawing unit is initialised before the base fixture sets itself up and finalised only
  // after the base has torn down, so it is available for the whole life of what the base creates.
  // Changing either order would let the base run without it.
  void SetUp() override {
    units_ = std::make_unique<TStartupTable>(std::vector<TUnitEntry>{kxEditDrawUtilsUnit});
    units_->Initialize();
    EditFormTest::SetUp();
  }
  void TearDown() override {
    EditFormTest::TearDown();
    units_->Finalize();
  }
  // Makes a box with a window handle, 150 by 24 at (10, 10) on the form. The events are connected
  // after the handle exists, so what happened up to then is not counted. Tests that check counts
  // still set the counters to 0 themselves, because later set-up calls can raise events too.
  TkxCheckBox* NewBox() {
    auto* b = Create<TkxCheckBox>(form);
    b->SetParent(form);
    b->SetBounds(10, 10, 150, 24);
    b->Style()->SetHotTrack(false);
    b->HandleNeeded();
    b->OnClick = TNotifyEvent(&clicks, &TClickLog::Click);
    b->Properties()->OnChange = TNotifyEvent(&clicks, &TClickLog::Change);
    Pump();
    return b;
  }
  TClickLog clicks;
  TRealMouse mouse;
  std::unique_ptr<TStartupTable> units_;
};

Variant Str(const char* S) { return Variant(AnsiString(S)); }

// ---------------------------------------------------------------------------
// Mapping

TEST_F(CheckBoxTest, ValuesMapToStatesAndDisplayTexts) {
  // A value equal to ValueChecked or ValueUnchecked selects that state, and any other value is
  // shown as grayed. The display text follows the state and not the value: "Y" as the checked
  // value still displays as "True".
  struct Case {
    const char* name;
    bool yesNo;  // ValueChecked "Y", ValueUnchecked "N"
    Variant value;
    TkxCheckBoxState state;
    const wchar_t* text;
  };
  const Case cases[] = {
      {"defaults, Null", false, Null(), cbsGrayed, L""},
      {"defaults, True", false, Variant(true), cbsChecked, L"True"},
      {"defaults, False", false, Variant(false), cbsUnchecked, L"False"},
      {"Y/N, Y", true, Str("Y"), cbsChecked, L"True"},
      {"Y/N, N", true, Str("N"), cbsUnchecked, L"False"},
      {"Y/N, x", true, Str("x"), cbsGrayed, L""},
      {"Y/N, Null", true, Null(), cbsGrayed, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a fresh box, so the Y and N values of one row cannot carry over to the next.
    TkxCheckBox* b = NewBox();
    if (c.yesNo) {
      b->Properties()->SetValueChecked(Str("Y"));
      b->Properties()->SetValueUnchecked(Str("N"));
      // A refused value would leave the default in place without an error, so the test stops here
      // rather than checking the wrong mapping.
      ASSERT_EQ(EditVariantText(b->Properties()->ValueChecked()), "Y");
      ASSERT_EQ(EditVariantText(b->Properties()->ValueUnchecked()), "N");
    }
    b->SetEditValue(c.value);
    EXPECT_EQ(b->State(), c.state);
    EXPECT_EQ(b->Properties()->GetDisplayText(b->EditValue(), true), WideString(c.text));
    // The validity check below expects false for one row, "x" with Y/N: it is shown as grayed yet
    // is none of the three values. Null is shown as grayed too, but is valid because ValueGrayed
    // is Null by default.
    Variant v = c.value;
    // Only the three values themselves are valid edit values.
    EXPECT_EQ(b->Properties()->IsEditValueValid(v, false),
              !(c.yesNo && c.state == cbsGrayed && !c.value.IsNull()));
    b->Free();
  }
}

// The three values must stay distinct, or a value would map to two states, and the checked and
// unchecked ones may not be Null. A setter that refuses a value raises nothing and leaves the old
// one, so callers must read the property back to know.
TEST_F(CheckBoxTest, DuplicateOrNullValuesAreRefused) {
  TkxCheckBox* b = NewBox();
  TkxCheckBoxProperties* p = b->Properties();
  p->SetValueChecked(Variant(false));  // the current ValueUnchecked
  p->SetValueChecked(Null());
  p->SetValueUnchecked(Null());
  p->SetValueUnchecked(Variant(true));
  p->SetValueGrayed(Variant(true));
  // The type is checked along with the value, because a number could also convert to the expected
  // Boolean.
  EXPECT_TRUE(VarType(p->ValueChecked()) == varBoolean && p->ValueChecked().AsBoolean());
  EXPECT_TRUE(VarType(p->ValueUnchecked()) == varBoolean && !p->ValueUnchecked().AsBoolean());
  EXPECT_TRUE(p->ValueGrayed().IsNull());
  // A value of another type is a different value: accepted.
  p->SetValueGrayed(Variant(2));
  EXPECT_EQ(p->ValueGrayed().AsInteger(), 2);
  // Only the value that was changed is reported as stored; the other two still hold their defaults
  // after the refused calls.
  EXPECT_TRUE(p->IsValueGrayedStored());
  EXPECT_FALSE(p->IsValueCheckedStored());
  EXPECT_FALSE(p->IsValueUncheckedStored());
}

TEST_F(CheckBoxTest, OperationsHiddenStyleValuesAndCaptionAssignment) {
  TkxCheckBox* b = NewBox();
  EXPECT_EQ(b->Properties()->GetSupportedOperations(), 149);
  TkxContainerStyleValues hidden = b->GetHiddenStyleValues();
  TkxContainerStyleValues expected;
  for (int v : {3, 8, 9, 10}) expected.Include(v);
  EXPECT_TRUE(hidden == expected);
  // The flag records that a caption was set explicitly, apart from what the text is.
  // RestoreDefaults clears it, and Caption then falls back to its default, which is empty here
  // because NewBox gives the box no name.
  EXPECT_FALSE(b->Properties()->AssignedValues()->Caption);
  b->Properties()->SetCaption("&Remember");
  EXPECT_TRUE(b->Properties()->AssignedValues()->Caption);
  b->Properties()->RestoreDefaults();
  EXPECT_FALSE(b->Properties()->AssignedValues()->Caption);
  EXPECT_EQ(b->Properties()->Caption(), "");
}

TEST_F(CheckBoxTest, RegisteredWithItsDescription) {
  TkxRegisteredClasses* reg = GetRegisteredEditProperties();
  // Without this flag the test would pass when the class is not in the registry at all, since the
  // description is compared only on a match.
  bool found = false;
  for (int i = 0; i < reg->Count(); ++i)
    if (reg->Items(i) == &TkxCheckBoxProperties::StaticClass()) {
      found = true;
      EXPECT_EQ(reg->Descriptions(i),
                "CheckBox|Represents a check box control that allows selecting an option");
    }
  EXPECT_TRUE(found);
}

// ---------------------------------------------------------------------------
// Toggling

TEST_F(CheckBoxTest, ToggleSequences) {
  // Without AllowGrayed a toggle leads out of grayed to checked and from then on alternates
  // between two states. With it the cycle is unchecked, grayed, checked and back to unchecked.
  struct Case {
    const char* name;
    bool allowGrayed;
    TkxCheckBoxState start;
    std::vector<TkxCheckBoxState> steps;
  };
  const Case cases[] = {
      {"grayed without AllowGrayed", false, cbsGrayed, {cbsChecked, cbsUnchecked, cbsChecked}},
      {"unchecked with AllowGrayed", true, cbsUnchecked, {cbsGrayed, cbsChecked, cbsUnchecked}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxCheckBox* b = NewBox();
    b->Properties()->SetAllowGrayed(c.allowGrayed);
    // AllowGrayed limits toggling only. The first row sets grayed by code while it is off, and the
    // state is accepted.
    b->SetState(c.start);
    ASSERT_EQ(b->State(), c.start);
    for (TkxCheckBoxState s : c.steps) {
      b->Toggle();
      EXPECT_EQ(b->State(), s);
    }
    b->Free();
  }
}

// From grayed, both values of SetChecked must move the state. In particular SetChecked(false) may
// not be skipped as "already not checked", since grayed and unchecked are different states.
TEST_F(CheckBoxTest, CheckedOnAGrayedBoxAndClear) {
  TkxCheckBox* b = NewBox();
  for (bool value : {true, false}) {
    b->SetState(cbsGrayed);
    b->SetChecked(value);
    EXPECT_EQ(b->State(), value ? cbsChecked : cbsUnchecked);
  }
  b->SetChecked(true);
  b->Clear();
  EXPECT_EQ(b->State(), cbsUnchecked);
  // Unchecked, not Null.
  EXPECT_FALSE(b->EditValue().IsNull());
}

// One change of state raises OnClick and the properties' OnChange once each, also when code makes
// the change. Handlers that set Checked again to the same value therefore cause no further events.
TEST_F(CheckBoxTest, StateChangeClicksAndNotifiesOnce) {
  TkxCheckBox* b = NewBox();
  clicks.clicks = clicks.changes = 0;
  b->SetChecked(true);
  EXPECT_EQ(clicks.clicks, 1);
  EXPECT_EQ(clicks.changes, 1);
  b->SetChecked(true);  // no change, nothing fires
  EXPECT_EQ(clicks.clicks, 1);
  EXPECT_EQ(clicks.changes, 1);
}

TEST_F(CheckBoxTest, SpaceHeldShowsPressedAndItsReleaseTogglesOnce) {
  TkxCheckBox* b = NewBox();
  Enter(b);
  clicks.clicks = 0;
  SendMessageA(b->Handle(), WM_KEYDOWN, VK_SPACE, KeyData(VK_SPACE, false));
  // Bit 30 says that the key was already down, which makes this an auto-repeat. It must leave the
  // box pressed and must not toggle it.
  SendMessageA(b->Handle(), WM_KEYDOWN, VK_SPACE, KeyData(VK_SPACE, false) | 0x40000000);
  Pump();
  EXPECT_EQ(b->CheckViewInfo()->CheckBoxVisualState, cvsPressed);
  EXPECT_EQ(b->State(), cbsUnchecked);
  // The character message that belongs to the key press must not toggle as well; the key release
  // alone does, which is why one click is counted. The in-place box tested further down reacts to
  // this character instead.
  SendMessageA(b->Handle(), WM_CHAR, ' ', KeyData(VK_SPACE, false));
  // Bits 30 and 31 mark a key that was down and is now being released, as Windows sends them with
  // WM_KEYUP.
  SendMessageA(b->Handle(), WM_KEYUP, VK_SPACE, KeyData(VK_SPACE, false) | 0xC0000000);
  Pump();
  EXPECT_EQ(b->State(), cbsChecked);
  EXPECT_EQ(clicks.clicks, 1);
  EXPECT_NE(b->CheckViewInfo()->CheckBoxVisualState, cvsPressed);
}

TEST_F(CheckBoxTest, FocusLostWhileSpaceHeldTogglesNothing) {
  TkxCheckBox* b = NewBox();
  Enter(b);
  SendMessageA(b->Handle(), WM_KEYDOWN, VK_SPACE, KeyData(VK_SPACE, false));
  Pump();
  ASSERT_TRUE(b->IsSpaceHeld());
  // Losing the focus ends the held state. The key release is then sent to the box all the same,
  // and it must find nothing left to complete.
  Enter(other);
  EXPECT_FALSE(b->IsSpaceHeld());
  SendMessageA(b->Handle(), WM_KEYUP, VK_SPACE, KeyData(VK_SPACE, false) | 0xC0000000);
  Pump();
  EXPECT_EQ(b->State(), cbsUnchecked);
  EXPECT_NE(b->CheckViewInfo()->CheckBoxVisualState, cvsPressed);
}

// Pressing only changes the look; the state moves on release, and a press and release together
// count as one click.
TEST_F(CheckBoxTest, MousePressAndReleaseOverTheBoxTogglesOnceWithOneClick) {
  TkxCheckBox* b = NewBox();
  const TRect r = b->CheckViewInfo()->CheckBoxRect;
  const TPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  clicks.clicks = 0;
  mouse.Down(b, centre);
  EXPECT_EQ(b->CheckViewInfo()->CheckBoxVisualState, cvsPressed);
  EXPECT_EQ(b->State(), cbsUnchecked);
  mouse.Release();
  EXPECT_EQ(b->State(), cbsChecked);
  EXPECT_EQ(clicks.clicks, 1);
  // Released outside the control: no toggle.
  mouse.Press();
  // The box covers x from 10 to 160 and y from 10 to 34 on the form, so this point lies well
  // outside it and the release cancels the press.
  mouse.Up(form, TPoint(300, 150));
  EXPECT_EQ(b->State(), cbsChecked);
  EXPECT_EQ(clicks.clicks, 1);
}

TEST_F(CheckBoxTest, AcceleratorFocusesAndToggles) {
  TkxCheckBox* b = NewBox();
  b->Properties()->SetCaption("&Remember");
  // The focus starts on another control, so that the later check proves the accelerator moved it.
  Enter(other);
  // The result tells the sender whether the character was taken: 0 for 'x', which is not the
  // caption's accelerator, and 1 for 'r', which matches the R of "&Remember" regardless of case.
  EXPECT_EQ(b->Perform(CM_DIALOGCHAR, 'x', 0), 0);
  EXPECT_EQ(b->State(), cbsUnchecked);
  EXPECT_EQ(b->Perform(CM_DIALOGCHAR, 'r', 0), 1);
  Pump();
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(b->State(), cbsChecked);
}

// ---------------------------------------------------------------------------
// Loading and actions

TEST_F(CheckBoxTest, StateWrittenWhileLoadingIsAppliedAfterLoading) {
  auto* action = Create<TCustomAction>(form);
  action->SetCaption("From action");
  action->SetChecked(false);
  // During loading a state is remembered and applied at the end. It wins over both the action's
  // unchecked state and the edit value True written after it. With no state stored the box ends
  // unchecked, even though True was written to it.
  struct Case {
    const char* name;
    bool stored;
    bool withAction;
    TkxCheckBoxState expected;
  };
  const Case cases[] = {
      {"stored grayed", true, false, cbsGrayed},
      {"stored grayed, action unchecked meanwhile", true, true, cbsGrayed},
      {"nothing stored ends unchecked", false, false, cbsUnchecked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* root = Create<TForm>(nullptr);
    // Loading starts before the box is created, so everything done to the box up to EndLoading
    // falls within it.
    root->BeginLoading();
    auto* b = Create<TkxCheckBox>(root);
    b->SetParent(root);
    if (c.stored) b->SetState(cbsGrayed);
    if (c.withAction) b->SetAction(action);
    b->SetEditValue(Variant(true));  // as a binding would
    root->EndLoading();
    EXPECT_EQ(b->State(), c.expected);
    // The action is shared by the rows and outlives this root, so the link is undone before the
    // box goes.
    b->SetAction(nullptr);
    root->Free();
  }
}

// The caption comes from the first source present: one assigned in the properties, then the
// action's, then the component's name. The action stays linked after the assignment, so later
// changes to its caption arrive but no longer show.
TEST_F(CheckBoxTest, ActionGivesCaptionAndChecked) {
  TkxCheckBox* b = NewBox();
  b->SetName("OptionBox");
  EXPECT_EQ(b->Properties()->Caption(), "OptionBox");
  auto* action = Create<TCustomAction>(form);
  action->SetCaption("&Use the tray");
  action->SetChecked(true);
  b->SetAction(action);
  EXPECT_EQ(b->Properties()->Caption(), "&Use the tray");
  // The view data must follow as well, as this is the text that gets laid out.
  EXPECT_EQ(b->CheckViewInfo()->Text, "&Use the tray");
  EXPECT_TRUE(b->Checked());
  action->SetChecked(false);
  EXPECT_FALSE(b->Checked());
  action->SetCaption("Other");
  EXPECT_EQ(b->Properties()->Caption(), "Other");
  // An assigned caption wins over the action's.
  b->Properties()->SetCaption("Mine");
  action->SetCaption("Again");
  EXPECT_EQ(b->CheckViewInfo()->Text, "Mine");
  b->SetAction(nullptr);
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(CheckBoxTest, LayoutPlacesTheSquareByAlignment) {
  TkxCheckBox* b = NewBox();
  b->Properties()->SetCaption("Caption");
  // The square sits on the side the alignment names, with the text 3 pixels away from it, or in
  // the middle of the client area when centred. The view data is read after Pump, once the change
  // of alignment has been worked out.
  for (TAlignment a : {taLeftJustify, taRightJustify, taCenter}) {
    SCOPED_TRACE(static_cast<int>(a));
    b->Properties()->SetHorzAlignment(a);
    Pump();
    TkxCustomCheckBoxViewInfo* vi = b->CheckViewInfo();
    const TRect& c = vi->CheckBoxRect;
    // An empty rectangle could satisfy some of the position checks by chance, so the test stops if
    // there is no square. The centring checks compare sums of opposite edges, which are twice the
    // centres: a square from 5 to 18 in an area from 0 to 24 gives 23 against 24, and the allowed
    // difference of 1 is half a pixel of rounding.
    ASSERT_FALSE(c.IsEmpty());
    // Vertically centred in the client area.
    EXPECT_LE(std::abs((c.Top + c.Bottom) - (vi->ClientRect.Top + vi->ClientRect.Bottom)), 1);
    switch (a) {
      case taLeftJustify:
        EXPECT_EQ(vi->TextRect.Left, c.Right + 3);
        // Masking with both flags proves that left is set and that centre is not.
        EXPECT_EQ(vi->DrawTextFlags & (kxAlignLeft | kxAlignHorzCenter), kxAlignLeft);
        break;
      case taRightJustify:
        EXPECT_EQ(vi->TextRect.Right, c.Left - 3);
        break;
      default:
        EXPECT_LE(std::abs((c.Left + c.Right) - (vi->ClientRect.Left + vi->ClientRect.Right)), 1);
        EXPECT_NE(vi->DrawTextFlags & kxAlignHorzCenter, 0);
        break;
    }
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Storing

std::string Written(TComponent* AComponent, TMemoryStream* AStream) {
  WriteComponentToStream(AStream, AComponent);
  return std::string(static_cast<const char*>(AStream->Memory()),
                     static_cast<size_t>(AStream->Size()));
}

TEST_F(CheckBoxTest, DefaultsAreNotStoredAndChangedSettingsSurviveARoundTrip) {
  auto* plain = Create<TkxCheckBox>(nullptr);
  plain->SetName("Plain");
  auto* plainStream = Create<TMemoryStream>();
  const std::string plainBytes = Written(plain, plainStream);
  // Stored properties appear by name in the bytes, so a plain search shows what was written.
  // Caption must be absent although the box has a name to show, because a caption taken from the
  // name is not an assigned one.
  for (const char* name : {"Caption", "ValueChecked", "ValueUnchecked", "ValueGrayed",
                           "DisplayChecked", "DisplayUnchecked", "DisplayGrayed", "State"})
    EXPECT_EQ(plainBytes.find(name), std::string::npos) << name;

  auto* source = Create<TkxCheckBox>(nullptr);
  source->SetName("Source");
  source->Properties()->SetCaption("");  // assigned, even empty
  source->Properties()->SetValueChecked(Str("Y"));
  source->Properties()->SetValueUnchecked(Str("N"));
  source->Properties()->SetDisplayChecked(L"Yes");
  source->Properties()->SetAllowGrayed(true);
  source->SetState(cbsGrayed);
  auto* stream = Create<TMemoryStream>();
  const std::string bytes = Written(source, stream);
  for (const char* name : {"Caption", "ValueChecked", "ValueUnchecked", "DisplayChecked", "State"})
    EXPECT_NE(bytes.find(name), std::string::npos) << name;
  // The neighbouring DisplayChecked was changed and is stored; this one kept its default. The
  // search tells them apart because "DisplayUnchecked" does not contain "DisplayChecked".
  EXPECT_EQ(bytes.find("DisplayUnchecked"), std::string::npos);

  auto* target = Create<TkxCheckBox>(nullptr);
  stream->SetPosition(0);
  ReadComponentFromStream(stream, target);
  // The caption's text alone would prove nothing, since an untouched box without a name has an
  // empty caption too. The flag shows that the assignment survived.
  EXPECT_TRUE(target->Properties()->AssignedValues()->Caption);
  EXPECT_EQ(target->Properties()->Caption(), "");
  EXPECT_EQ(EditVariantText(target->Properties()->ValueChecked()), "Y");
  EXPECT_EQ(EditVariantText(target->Properties()->ValueUnchecked()), "N");
  EXPECT_EQ(target->Properties()->DisplayChecked(), WideString(L"Yes"));
  EXPECT_TRUE(target->Properties()->AllowGrayed());
  EXPECT_EQ(target->State(), cbsGrayed);
  // These objects were created without an owner, so the test frees them itself. The list names
  // TObject* because the pointers have different types.
  for (TObject* o : std::initializer_list<TObject*>{plain, plainStream, source, stream, target})
    o->Free();
}

TEST_F(CheckBoxTest, AssignCopiesTheCheckBoxSettings) {
  TkxCheckBox* a = NewBox();
  TkxCheckBox* b = NewBox();
  a->Properties()->SetAllowGrayed(true);
  a->Properties()->SetCaption("Copy");
  a->Properties()->SetMultiLine(true);
  a->Properties()->SetNullStyle(nssInactive);
  a->Properties()->SetFullFocusRect(true);
  a->Properties()->SetGlyphCount(3);
  // Swapped values: copied as a whole, not refused one by one.
  a->Properties()->SetValueChecked(Str("tmp"));
  // Swapping True and False takes a detour, since a value that another property holds is refused.
  // With "tmp" as ValueChecked, True is free for ValueUnchecked, which in turn frees False for
  // ValueChecked.
  a->Properties()->SetValueUnchecked(Variant(true));
  a->Properties()->SetValueChecked(Variant(false));
  // The target still has its defaults here. Copying through the checked setters would fail at the
  // first step, as False is still its ValueUnchecked.
  b->Properties()->Assign(a->Properties());
  TkxCheckBoxProperties* p = b->Properties();
  EXPECT_TRUE(p->AllowGrayed());
  EXPECT_EQ(p->Caption(), "Copy");
  EXPECT_TRUE(p->AssignedValues()->Caption);
  EXPECT_TRUE(p->MultiLine());
  EXPECT_EQ(p->NullStyle(), nssInactive);
  EXPECT_TRUE(p->FullFocusRect());
  EXPECT_EQ(p->GlyphCount(), 3);
  EXPECT_FALSE(p->ValueChecked().AsBoolean());
  EXPECT_TRUE(p->ValueUnchecked().AsBoolean());
}

}  // namespace

namespace {

TEST_F(CheckBoxTest, AutoSizeTakesOneLineOrAsManyAsAMultiLineCaptionNeeds) {
  TkxCheckBox* b = NewBox();
  // At 80 pixels the caption cannot fit on one line, so single-line and multi-line sizing must
  // give different heights.
  b->SetWidth(80);
  b->Properties()->SetCaption("A caption long enough to wrap over several rows");
  // With automatic sizing on, the requested height does not last: 200 shrinks to one line, and the
  // 10 set later grows to fit the wrapped caption. Once it is switched off, 200 is kept.
  b->SetHeight(200);
  Pump();
  const int single = b->Height();
  EXPECT_LT(single, 40);
  EXPECT_GE(single, b->CheckViewInfo()->CheckBoxRect.Height());
  b->Properties()->SetMultiLine(true);
  b->SetHeight(10);
  Pump();
  EXPECT_GT(b->Height(), single * 2);
  b->SetAutoSize(false);
  b->SetHeight(200);
  EXPECT_EQ(b->Height(), 200);
}

}  // namespace

#include "FakeThemes.h"

namespace {

TEST_F(CheckBoxTest, ThemedSquareTakesTheButtonThemeStateOfItsStateAndNullStyle) {
  FakeThemes fake;
  TkxCheckBox* b = NewBox();
  b->Style()->LookAndFeel()->SetNativeStyle(true);
  b->Properties()->SetAllowGrayed(true);
  // The null style matters only for the grayed state: with nssUnchecked the square takes theme
  // state 1, the same as an unchecked box, while the other two styles give it states of their own.
  struct Case {
    TkxCheckBoxState state;
    TkxCheckBoxNullValueShowingStyle nullStyle;
    int themeState;
  };
  const Case cases[] = {
      {cbsUnchecked, nssGrayedChecked, 1}, {cbsChecked, nssGrayedChecked, 5},
      {cbsGrayed, nssGrayedChecked, 9},    {cbsGrayed, nssUnchecked, 1},
      {cbsGrayed, nssInactive, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.nullStyle);
    b->Properties()->SetNullStyle(c.nullStyle);
    b->SetState(c.state);
    Pump();
    TkxCustomCheckBoxViewInfo* vi = b->CheckViewInfo();
    EXPECT_TRUE(vi->NativeStyle);
    EXPECT_EQ(vi->CheckBoxNativeState, c.themeState);
    // The theme's part size, not shrunk by the unthemed margin.
    EXPECT_EQ(vi->CheckBoxRect.Width(), fake.partSize.cx);
    EXPECT_EQ(vi->CheckBoxRect.Left, vi->ClientRect.Left);
  }
  // Without the native style the theme state goes back to 0 and the square starts 2 pixels inside
  // the client area, where the themed one starts at its very edge.
  b->Style()->LookAndFeel()->SetNativeStyle(false);
  Pump();
  EXPECT_EQ(b->CheckViewInfo()->CheckBoxNativeState, 0);
  EXPECT_EQ(b->CheckViewInfo()->CheckBoxRect.Left, b->CheckViewInfo()->ClientRect.Left + 2);
}

}  // namespace

namespace {

// The two view data objects agree in everything but the square's two states, so the changed region
// can come only from those. A difference in either one must include the square, and the rest of
// the box must stay out of the region so that it is not redrawn.
TEST_F(CheckBoxTest, ViewInfoRegionCoversTheSquareWhenItsLookChanges) {
  auto* prev = Create<TkxCustomCheckBoxViewInfo>();
  auto* cur = Create<TkxCustomCheckBoxViewInfo>();
  cur->Bounds = prev->Bounds = TRect(0, 0, 100, 20);
  cur->BorderRect = prev->BorderRect = cur->Bounds;
  cur->CheckBoxRect = TRect(2, 3, 15, 16);
  struct Case {
    TkxCheckBoxVisualState visual;
    int theme;
    bool covered;
  };
  for (const Case& c :
       {Case{cvsNormal, 0, false}, Case{cvsHot, 0, true}, Case{cvsNormal, 5, true}}) {
    // The old look is set again for each row, so every row is compared with the same normal,
    // unthemed square.
    prev->CheckBoxVisualState = cvsNormal;
    prev->CheckBoxNativeState = 0;
    cur->CheckBoxVisualState = c.visual;
    cur->CheckBoxNativeState = c.theme;
    HRGN rgn = cur->GetChangedRegion(prev);
    // The square spans x from 2 to 15 and y from 3 to 16, so (8, 9) lies inside it, while (50, 9)
    // is in the caption's part of the box.
    EXPECT_EQ(PtInRegion(rgn, 8, 9) != 0, c.covered) << c.visual << " " << c.theme;
    EXPECT_FALSE(PtInRegion(rgn, 50, 9));
    // The region handle belongs to the caller and has to be deleted after use.
    DeleteObject(rgn);
  }
  // Assign carries the square's states into the copy kept for comparison.
  prev->Assign(cur);
  EXPECT_EQ(prev->CheckBoxNativeState, 5);
  EXPECT_TRUE(cur->HasHotButton());
  // The point is far to the right of the square but within the bounds: the whole box acts as the
  // button.
  EXPECT_TRUE(cur->IsPointInButton(TPoint(90, 10)));
  AnsiString hint = "x";
  EXPECT_FALSE(cur->GetHintInfo(TPoint(5, 5), hint, nullptr));
  prev->Free();
  cur->Free();
}

// Changing a property can move the state without the edit value being written. That counts as a
// change like any other and raises both events, whereas settings that leave the state alone raise
// no click.
TEST_F(CheckBoxTest, ValuesChangedInThePropertiesClickWhenTheShownStateMoves) {
  TkxCheckBox* b = NewBox();
  b->SetChecked(true);
  clicks.clicks = clicks.changes = 0;
  b->Properties()->SetValueChecked(Str("Y"));  // True is neither Y nor False now
  EXPECT_EQ(b->State(), cbsGrayed);
  EXPECT_EQ(clicks.clicks, 1);
  EXPECT_EQ(clicks.changes, 1);
  b->Properties()->SetDisplayChecked(L"Ja");  // the state stays: nothing fires
  b->Properties()->SetFullFocusRect(true);
  EXPECT_EQ(clicks.clicks, 1);
}

}  // namespace

namespace {

// In place the view ignores the HorzAlignment property and centres the square. Space works
// differently as well: the character message toggles straight away, with no key press or release
// needed, while the stand-alone box waits for the release.
TEST_F(CheckBoxTest, InPlaceBoxIsCentredAndSpaceTogglesAtOnce) {
  auto* b = static_cast<TkxCheckBox*>(TkxCheckBox::StaticClass().CreateInplace(form));
  b->SetParent(form);
  b->SetBounds(10, 40, 100, 20);
  b->HandleNeeded();
  b->Properties()->SetHorzAlignment(taLeftJustify);
  Pump();
  TkxCustomCheckBoxViewInfo* vi = b->CheckViewInfo();
  EXPECT_EQ(vi->Alignment, taCenter);
  const TRect& c = vi->CheckBoxRect;
  EXPECT_LE(std::abs((c.Left + c.Right) - (vi->ClientRect.Left + vi->ClientRect.Right)), 1);
  Enter(b);
  SendMessageA(b->Handle(), WM_CHAR, ' ', KeyData(VK_SPACE, false));
  Pump();
  EXPECT_EQ(b->State(), cbsChecked);
  b->Free();
}

// Restoring the style's defaults also switches ParentColor back on, so a caller who wants a fixed
// colour must set it again afterwards. An in-place box starts with ParentColor off.
TEST_F(CheckBoxTest, StyleDefaultsToButtonFaceAndRestoringDefaultsFollowsTheParentColour) {
  TkxCheckBox* b = NewBox();
  EXPECT_TRUE(b->ParentColor());
  EXPECT_EQ(b->Style()->DefaultColor(), clBtnFace);
  b->SetParentColor(false);
  b->Style()->RestoreDefaults();
  EXPECT_TRUE(b->ParentColor());
  // In place the box keeps the colour its host gives it.
  auto* inplace = static_cast<TkxCheckBox*>(TkxCheckBox::StaticClass().CreateInplace(form));
  EXPECT_FALSE(inplace->ParentColor());
  inplace->Free();
}

}  // namespace

#include "DibSurface.h"

namespace {

TEST_F(CheckBoxTest, PaintedSquareShowsTheStateAndTheCaptionStaysAlike) {
  TkxCheckBox* b = NewBox();
  // Switches theme drawing off, so the pixels do not depend on the theme in use.
  b->Style()->LookAndFeel()->SetNativeStyle(false);
  b->Properties()->SetCaption("Caption");
  b->Properties()->SetAllowGrayed(true);
  // Puts the box into the wanted state, lets the layout catch up, and paints into a new surface of
  // the box's size. Each call returns its own picture, which is what allows the three states to be
  // compared afterwards.
  auto paint = [&](TkxCheckBoxState AState) {
    b->SetState(AState);
    Pump();
    auto surface = std::make_unique<DibSurface>(b->Width(), b->Height(), RGB(10, 20, 30));
    TkxCanvas canvas(&surface->canvas);
    b->CheckViewInfo()->Paint(&canvas);
    return surface;
  };
  // Both rectangles are copied once and used for all three pictures, which relies on a change of
  // state not moving the square or the text.
  const TRect sq = b->CheckViewInfo()->CheckBoxRect;
  const TRect text = b->CheckViewInfo()->TextRect;
  // Counts the pixels that differ inside R, whose right and bottom edges are exclusive.
  auto differ = [](const DibSurface& A, const DibSurface& B, const TRect& R) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) n += A.At(x, y) != B.At(x, y);
    return n;
  };
  auto unchecked = paint(cbsUnchecked);
  auto checked = paint(cbsChecked);
  auto grayed = paint(cbsGrayed);
  EXPECT_GT(differ(*unchecked, *checked, sq), 4);
  EXPECT_GT(differ(*unchecked, *grayed, sq), 4);
  EXPECT_GT(differ(*checked, *grayed, sq), 0);
  // The state may change only the square, so the caption must match pixel for pixel.
  EXPECT_EQ(differ(*unchecked, *checked, text), 0);
  // The caption is drawn: the text area is not one colour.
  const COLORREF first = unchecked->At(text.Left, text.Top);
  // This counter hides the fixture's control of the same name within the test.
  int other = 0;
  for (int y = text.Top; y < text.Bottom; ++y)
    for (int x = text.Left; x < text.Right; ++x) other += unchecked->At(x, y) != first;
  EXPECT_GT(other, 10);
}

}  // namespace

namespace {

TEST_F(CheckBoxTest, FreeingABoxOrItsActionWhileLinkedIsSafe) {
  auto* action = Create<TCustomAction>(form);
  action->SetCaption("Linked");
  TkxCheckBox* a = NewBox();
  a->SetAction(action);
  a->Free();  // the link goes with the box
  TkxCheckBox* b = NewBox();
  b->SetName("Named");
  // The first box was freed while linked to this same action, which must still accept a new link.
  b->SetAction(action);
  EXPECT_EQ(b->Properties()->Caption(), "Linked");
  // Here the action goes first. The box never had a caption assigned, so it falls back to its
  // name, and its Action must read as null rather than point to the freed object.
  action->Free();  // the box forgets the action and takes its name again
  Pump();
  EXPECT_EQ(b->Action(), nullptr);
  EXPECT_EQ(b->Properties()->Caption(), "Named");
}

}  // namespace

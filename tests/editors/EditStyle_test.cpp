// The editor style: the three editor values read through the controller
// chain and in direct mode, written once, named, stored only when the owning
// editor does not hide them; the parent colour rule; copying.
#include <gtest/gtest.h>

#include <functional>

#include "Classes.h"
#include "EditTestClasses.h"
#include "EditTestEnvironment.h"
#include "Filer.h"
#include "TypInfo.h"
#include "kxEditStyles.h"

namespace edit_style_tests {

using namespace edit_test_classes;

// The tests build styles, controllers and editors, write values through their setters and check
// what the getters, the assignment queries and the storage query answer. A value is looked up in
// the style itself, then along its chain of controllers, and last falls back to the default; in
// direct mode the controllers are skipped. OnChanged handlers that bump a counter show how many
// changes a call reports. Objects made with the fixture's Make live until TearDown, while those
// made with Create inside a loop are freed by hand at the end of each pass.
class TStyleChangeCounter : public TObject {
  KL_CLASS(TStyleChangeCounter, TObject)
 public:
  void Changed(TObject*) { ++count; }
  int count = 0;
};

// An editor with buttons: it shows its button style.
class TButtonStyleEdit : public TTestEdit {
  KL_CLASS(TButtonStyleEdit, TTestEdit)
 public:
  using TTestEdit::TTestEdit;
  // svButtonStyle is left out of the set, so an assigned button style is stored with this editor,
  // while a plain TTestEdit keeps it out of the stream. The other two editor values stay hidden.
  TkxContainerStyleValues GetHiddenStyleValues() override {
    return {svButtonTransparency, svPopupBorderStyle};
  }
};

class EditStyleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Reverse order frees an object before the ones it was built on: an editor before its parent
    // panel or its controller, a style before the editor it was created for.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) (*it)->Free();
  }
  // For objects that must live until the test ends. Don't call Free on the result, because
  // TearDown frees it as well.
  template <class T, class... A>
  T* Make(A... args) {
    T* o = Create<T>(args...);
    objects_.push_back(o);
    return o;
  }
  std::vector<TObject*> objects_;
};

// One editor value as the table drives it: write a value, read it back.
struct EditValueAccess {
  const char* name;
  // Plain ints stand for three different enum types, so that one loop can drive all of them; the
  // casts sit in the table below.
  std::function<void(TkxCustomEditStyle*, int)> write;
  std::function<int(TkxCustomEditStyle*)> read;
  // The three must differ from each other, otherwise a read could not tell which style in the
  // chain supplied the value.
  int defaultValue, first, second;
};

const EditValueAccess kEditValues[] = {
    {"ButtonStyle",
     [](TkxCustomEditStyle* s, int v) { s->SetButtonStyle(static_cast<TkxEditButtonStyle>(v)); },
     [](TkxCustomEditStyle* s) { return static_cast<int>(s->ButtonStyle()); }, btsDefault, btsFlat,
     btsUltraFlat},
    {"ButtonTransparency",
     [](TkxCustomEditStyle* s, int v) {
       s->SetButtonTransparency(static_cast<TkxEditButtonTransparency>(v));
     },
     [](TkxCustomEditStyle* s) { return static_cast<int>(s->ButtonTransparency()); }, ebtNone,
     ebtInactive, ebtHideUnselected},
    {"PopupBorderStyle",
     [](TkxCustomEditStyle* s, int v) {
       s->SetPopupBorderStyle(static_cast<TkxEditPopupBorderStyle>(v));
     },
     [](TkxCustomEditStyle* s) { return static_cast<int>(s->PopupBorderStyle()); }, epbsDefault,
     epbsFrame3D, epbsFlat},
};

TEST_F(EditStyleTest, ValuesAreReadThroughTheControllerChainUnlessInDirectMode) {
  // -1: not assigned there. Values: 'd' default, '1' first, '2' second.
  enum : int { kNone = -1, kDefault = 0, kFirst = 1, kSecond = 2 };
  struct Row {
    const char* what;
    // kNone means that nothing is written at that level, while kDefault writes the default. The
    // two differ: a written default stops the search, an unwritten value lets it go on to the
    // controller.
    int own, controller, controllerOfController;
    bool direct;
    int expected;
  } rows[] = {
      {"nothing assigned", kNone, kNone, kNone, false, kDefault},
      {"own wins over the controller", kFirst, kSecond, kNone, false, kFirst},
      {"the controller's", kNone, kSecond, kNone, false, kSecond},
      {"the controller's controller", kNone, kNone, kFirst, false, kFirst},
      {"the nearer controller wins", kNone, kSecond, kFirst, false, kSecond},
      {"the default written explicitly hides the controller's", kDefault, kSecond, kNone, false,
       kDefault},
      {"direct mode ignores the controller", kNone, kSecond, kFirst, true, kDefault},
      {"direct mode reads its own", kFirst, kSecond, kNone, true, kFirst},
  };
  for (const EditValueAccess& value : kEditValues) {
    // Turns a row's symbol into the value at hand: kSecond is btsUltraFlat for the button style
    // and ebtHideUnselected for the transparency. kNone never gets here, as the writes below are
    // guarded against it.
    auto pick = [&](int which) {
      return which == kFirst ? value.first : which == kSecond ? value.second : value.defaultValue;
    };
    for (const Row& r : rows) {
      // Fresh objects for each combination of value and row, so that no assignment carries over
      // from one row to the next.
      TkxEditStyle* style = Create<TkxEditStyle>(nullptr, r.direct);
      TkxEditStyleController* controller = Create<TkxEditStyleController>(nullptr);
      TkxEditStyleController* outer = Create<TkxEditStyleController>(nullptr);
      // A controller has no link of its own to another one: its style has, so the second step of
      // the chain is set on controller->Style().
      controller->Style()->SetStyleController(outer);
      style->SetStyleController(controller);
      if (r.own != kNone) value.write(style, pick(r.own));
      if (r.controller != kNone) value.write(controller->Style(), pick(r.controller));
      if (r.controllerOfController != kNone)
        value.write(outer->Style(), pick(r.controllerOfController));
      // For "the nearer controller wins" and the button style, the controller holds btsUltraFlat
      // and the outer one btsFlat; the style has nothing of its own and reads btsUltraFlat.
      EXPECT_EQ(value.read(style), pick(r.expected)) << value.name << ": " << r.what;
      // Freed from the reading end outwards. Freeing a controller that a style still reads through
      // is a case of its own, in the next test.
      style->Free();
      controller->Free();
      outer->Free();
    }
  }
}

TEST_F(EditStyleTest, RemovingTheControllerFallsBackToTheDefault) {
  // A style can lose its controller by being detached or by the controller being freed; both must
  // end in the same state.
  for (bool freeController : {false, true}) {
    TkxEditStyle* style = Make<TkxEditStyle>(nullptr, false);
    TkxEditStyleController* controller = Create<TkxEditStyleController>(nullptr);
    controller->Style()->SetButtonStyle(btsFlat);
    style->SetStyleController(controller);
    EXPECT_EQ(style->StyleController(), controller);
    EXPECT_EQ(style->ButtonStyle(), btsFlat);
    // IsValueAssigned follows the chain and so sees the controller's btsFlat, while AssignedValues
    // holds only what was written to this style.
    EXPECT_TRUE(style->IsValueAssigned(svButtonStyle));
    EXPECT_FALSE(style->AssignedValues().Contains(svButtonStyle));
    if (freeController) {
      // The style is still attached here, so the controller has to clear the style's reference as
      // it goes; otherwise the reads below would reach a freed object.
      controller->Free();
    } else {
      style->SetStyleController(nullptr);
      controller->Free();
    }
    EXPECT_EQ(style->StyleController(), nullptr);
    EXPECT_EQ(style->ButtonStyle(), btsDefault) << freeController;
    EXPECT_FALSE(style->IsValueAssigned(svButtonStyle));
  }
}

TEST_F(EditStyleTest, WritingTheSameValueTwiceChangesOnceAndTheDefaultCountsAsAssigned) {
  TkxEditStyle* style = Make<TkxEditStyle>(nullptr, false);
  TStyleChangeCounter counter;
  style->OnChanged = TNotifyEvent(&counter, &TStyleChangeCounter::Changed);
  style->SetButtonStyle(btsHotFlat);
  style->SetButtonStyle(btsHotFlat);
  // The second write finds btsHotFlat already assigned and reports nothing.
  EXPECT_EQ(counter.count, 1);
  style->SetButtonStyle(bts3D);
  EXPECT_EQ(counter.count, 2);

  TkxEditStyle* other = Make<TkxEditStyle>(nullptr, false);
  // Both styles report to the same counter, so the 3 expected below is two changes of the first
  // style plus one of this one.
  other->OnChanged = TNotifyEvent(&counter, &TStyleChangeCounter::Changed);
  EXPECT_FALSE(other->AssignedValues().Contains(svPopupBorderStyle));
  // The getter would return epbsDefault anyway. What changes is that the value now counts as
  // assigned, and that alone must be reported.
  other->SetPopupBorderStyle(epbsDefault);
  EXPECT_EQ(counter.count, 3);
  EXPECT_TRUE(other->AssignedValues().Contains(svPopupBorderStyle));
  EXPECT_TRUE(other->IsValueAssigned(svPopupBorderStyle));
  // Only the written value: the others stay unassigned.
  EXPECT_FALSE(other->IsValueAssigned(svButtonStyle));
  EXPECT_FALSE(other->IsValueAssigned(svButtonTransparency));
}

TEST_F(EditStyleTest, DirectModeReportsTheEditorValuesOnlyWhenWritten) {
  TkxEditStyle* style = Make<TkxEditStyle>(nullptr, true);
  // In direct mode the values 0 to 7 count as assigned with nothing written. The editor value
  // checked next does not, until its setter is called.
  for (int v = 0; v < 8; ++v) EXPECT_TRUE(style->AssignedValues().Contains(v)) << v;
  EXPECT_FALSE(style->AssignedValues().Contains(svButtonTransparency));
  EXPECT_FALSE(style->IsValueAssigned(svButtonTransparency));
  style->SetButtonTransparency(ebtAlways);
  EXPECT_TRUE(style->AssignedValues().Contains(svButtonTransparency));
  EXPECT_TRUE(style->IsValueAssigned(svButtonTransparency));
  EXPECT_EQ(style->ButtonTransparency(), ebtAlways);
  EXPECT_TRUE(style->PopupBorder());
}

TEST_F(EditStyleTest, ValueNamesAndCount) {
  TkxEditStyle* style = Make<TkxEditStyle>(nullptr, false);
  // The count covers the container's values and the editor's together, which makes 11 the first
  // number past the end in the table below.
  EXPECT_EQ(style->GetStyleValueCount(), 11);
  struct Row {
    int value;
    bool known;
    // A null name with known set means that the name is compared with the one a plain container
    // style gives; with known false only the result of the call is checked.
    const char* name;
  } rows[] = {{csvBorderColor, true, nullptr},
              {csvTransparentBorder, true, nullptr},
              {svButtonStyle, true, "ButtonStyle"},
              {svButtonTransparency, true, "ButtonTransparency"},
              {svPopupBorderStyle, true, "PopupBorderStyle"},
              {11, false, nullptr},
              {-1, false, nullptr}};
  TkxContainerStyle* plain = Make<TkxContainerStyle>(nullptr, false);
  for (const Row& r : rows) {
    AnsiString name;
    EXPECT_EQ(style->GetStyleValueName(r.value, name), r.known) << r.value;
    if (r.name) {
      EXPECT_EQ(name, r.name);
    } else if (r.known) {
      // The container's names for its own values.
      AnsiString containerName;
      // An assertion, because comparing the names means nothing if the container does not know the
      // value.
      ASSERT_TRUE(plain->GetStyleValueName(r.value, containerName));
      EXPECT_EQ(name, containerName);
    }
  }
}

TEST_F(EditStyleTest, AnEditorStoresOnlyTheValuesItDoesNotHide) {
  // Registered for the stream round trip and unregistered on the last line, so that the classes do
  // not stay registered for later tests.
  RegisterClasses({&TTestEdit::StaticClass(), &TButtonStyleEdit::StaticClass()});
  struct Row {
    TComponentClass editClass;
    bool buttonStyleStored;
  } rows[] = {{&TTestEdit::StaticClass(), false}, {&TButtonStyleEdit::StaticClass(), true}};
  for (const Row& r : rows) {
    auto* source = static_cast<TkxCustomEdit*>(r.editClass->Create(nullptr));
    source->SetName("Source");
    // One value of each kind: the button style is stored by one of the two classes, the
    // transparency is hidden by both, and the border style is a container value that both store.
    source->Style()->SetButtonStyle(btsFlat);
    source->Style()->SetButtonTransparency(ebtAlways);
    source->Style()->SetBorderStyle(ebsThick);
    // Hiding affects storing only: the value counts as assigned even in the editor that hides it.
    EXPECT_TRUE(source->Style()->AssignedValues().Contains(svButtonStyle));
    EXPECT_EQ(IsStoredProp(source->Style(), "ButtonStyle"), r.buttonStyleStored);
    EXPECT_FALSE(IsStoredProp(source->Style(), "ButtonTransparency"));
    EXPECT_TRUE(IsStoredProp(source->Style(), "BorderStyle"));

    TMemoryStream* stream = Create<TMemoryStream>();
    WriteComponentToStream(stream, source);
    // Writing leaves the position at the end of the stream, where a read would find nothing.
    stream->SetPosition(0);
    auto* target = static_cast<TkxCustomEdit*>(r.editClass->Create(nullptr));
    ReadComponentFromStream(stream, target);
    EXPECT_EQ(target->Style()->BorderStyle(), ebsThick) << r.editClass->ClassName();
    // The target starts without a button style of its own, so an assigned one can only have come
    // from the stream.
    EXPECT_EQ(target->Style()->AssignedValues().Contains(svButtonStyle), r.buttonStyleStored)
        << r.editClass->ClassName();
    EXPECT_EQ(target->Style()->ButtonStyle(), r.buttonStyleStored ? btsFlat : btsDefault);
    // The source had ebtAlways. Neither class stores it, so the target still shows the default.
    EXPECT_EQ(target->Style()->ButtonTransparency(), ebtNone);
    target->Free();
    source->Free();
    stream->Free();
  }
  UnRegisterClasses({&TTestEdit::StaticClass(), &TButtonStyleEdit::StaticClass()});
}

TEST_F(EditStyleTest, ParentColorTakesTheParentsColourOnlyStandalone) {
  TPanel* parent = Make<TPanel>(nullptr);
  parent->SetColor(clYellow);
  struct Row {
    bool assigned;
    TColor expected;
  } rows[] = {{false, clYellow}, {true, clRed}};
  for (const Row& r : rows) {
    TTestEdit* e = Create<TTestEdit>(nullptr);
    e->SetParent(parent);
    e->SetParentColor(true);
    // A colour assigned to the style beats the parent's: clRed is expected although the parent is
    // yellow and ParentColor is on.
    if (r.assigned) e->Style()->SetColor(clRed);
    EXPECT_EQ(e->Style()->GetEffectiveColor(), r.expected) << "assigned " << r.assigned;
    e->Free();
  }
  // An in-place editor's own style is in direct mode and holds whatever
  // colour the host gives the control; a style that reads the chain but
  // belongs to an in-place editor takes the default, not the host's colour.
  TTestEdit* inplace = Make<TTestEdit>(nullptr, true);
  inplace->SetParent(parent);
  inplace->SetParentColor(true);
  TkxEditStyle* style = Make<TkxEditStyle>(inplace, false);
  // With the same yellow parent and ParentColor on, a standalone editor would give clYellow;
  // belonging to an in-place editor rules that out.
  EXPECT_EQ(style->GetEffectiveColor(), style->DefaultColor());
}

TEST_F(EditStyleTest, AssignCopiesTheEditorValuesAndThePopupFlagInOneChange) {
  TkxEditStyle* source = Make<TkxEditStyle>(nullptr, false);
  source->SetButtonStyle(btsSimple);
  source->SetPopupBorderStyle(epbsSingle);
  source->SetHotTrack(false);
  source->SetPopupBorder(false);
  TkxEditStyle* target = Make<TkxEditStyle>(nullptr, false);
  TStyleChangeCounter counter;
  // Hooked up just before Assign, so the count covers the copy alone: four settings arrive as one
  // change.
  target->OnChanged = TNotifyEvent(&counter, &TStyleChangeCounter::Changed);
  target->Assign(source);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(target->ButtonStyle(), btsSimple);
  EXPECT_EQ(target->PopupBorderStyle(), epbsSingle);
  // What the source never assigned must stay unassigned. Copied as a written default, it would
  // hide the value of a controller attached to the target later.
  EXPECT_FALSE(target->IsValueAssigned(svButtonTransparency));
  EXPECT_FALSE(target->HotTrack());
  EXPECT_FALSE(target->PopupBorder());
}

TEST_F(EditStyleTest, TheControllerMakesEditorStyles) {
  TkxEditStyleController* controller = Make<TkxEditStyleController>(nullptr);
  ASSERT_NE(controller->Style(), nullptr);
  // Compares the class itself, so a descendant would fail here too, while the Is check on the
  // editor's style accepts descendants.
  EXPECT_EQ(controller->Style()->ClassType(), &TkxEditStyle::StaticClass());
  TTestEdit* e = Make<TTestEdit>(nullptr);
  EXPECT_TRUE(Is<TkxEditStyle>(e->Style()));
  e->Style()->SetStyleController(controller);
  // Written after the editor's style was attached: the value is looked up when it is read, not
  // copied when the controller is set.
  controller->Style()->SetButtonStyle(btsUltraFlat);
  EXPECT_EQ(e->Style()->ButtonStyle(), btsUltraFlat);
}

}  // namespace edit_style_tests

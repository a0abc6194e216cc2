/*
 * Exercises the class registry: registering metaclasses, finding them by name in any letter case,
 * creating objects through what is found, and taking classes out again. Tests hold a
 * TRegistryScope around their registrations, since the registry accepts classes just while one is
 * open, and the entries go when the outermost scope ends. Two pairs of classes carry the same name
 * in different namespaces, TDuplicate and TTestSheet, so that name clashes can be provoked.
 */
#include <gtest/gtest.h>

#include "StreamingFixtures.h"

namespace first {
class TDuplicate : public TPersistent {
  KL_CLASS(TDuplicate, TPersistent)
};
}  // namespace first
namespace second {
class TDuplicate : public TPersistent {
  KL_CLASS(TDuplicate, TPersistent)
};
}  // namespace second

namespace {

class TTestSheet : public TComponent {
  KL_CLASS(TTestSheet, TComponent)
 public:
  explicit TTestSheet(TComponent* AOwner) : TComponent(AOwner) {}
};

class TTestFancySheet : public TTestSheet {
  KL_CLASS(TTestFancySheet, TTestSheet)
 public:
  using TTestSheet::TTestSheet;
};

TEST(ClassRegistry, RegisteredClassesAreFoundAndCreatedByName) {
  TRegistryScope scope;
  RegisterClasses({&TTestFancySheet::StaticClass(), &TTestCriteria::StaticClass()});

  EXPECT_EQ(GetClass("TTestFancySheet"), &TTestFancySheet::StaticClass());
  EXPECT_EQ(GetClass("ttestcriteria"), &TTestCriteria::StaticClass());
  // The ancestors come along, up to TPersistent.
  EXPECT_EQ(GetClass("TTestSheet"), &TTestSheet::StaticClass());
  EXPECT_EQ(GetClass("TComponent"), &TComponent::StaticClass());
  EXPECT_EQ(GetClass("TPersistent"), &TPersistent::StaticClass());
  EXPECT_EQ(GetClass("TObject"), nullptr);

  // An unknown name gives null from GetClass but an exception from FindClass, so the choice of
  // call decides whether absence is an error.
  EXPECT_EQ(GetClass("TTestNothing"), nullptr);
  EXPECT_EQ(MessageOf<EClassNotFound>([&] { FindClass("TTestNothing"); }),
            "Class TTestNothing not found");

  TComponent* owner = Create<TComponent>(nullptr);
  TComponent* sheet = FindComponentClass("TTESTFANCYSHEET")->Create(owner);
  EXPECT_EQ(sheet->ClassType(), &TTestFancySheet::StaticClass());
  EXPECT_EQ(sheet->Owner(), owner);
  // This object has no owner, so the test frees it itself; the sheet above belongs to owner and
  // goes with it at the end.
  TObject* criteria = FindClass("TTestCriteria")->NewInstance();
  EXPECT_TRUE(Is<TTestCriteria>(criteria));
  criteria->Free();
  // A registered class that is no component cannot be created as one.
  EXPECT_THROW(FindComponentClass("TTestCriteria"), EClassNotFound);
  owner->Free();
}

namespace clash {
// Named like a registered class, under a new descendant.
class TTestSheet : public TComponent {
  KL_CLASS(TTestSheet, TComponent)
};
class TTestSheetChild : public TTestSheet {
  KL_CLASS(TTestSheetChild, TTestSheet)
};
}  // namespace clash

TEST(ClassRegistry, ARefusedClassLeavesNoneOfItsCallRegistered) {
  TRegistryScope scope;
  RegisterClass(&TTestSheet::StaticClass());
  struct Case {
    const char* what;
    // The arrays behind these lists live as long as cases because of its aggregate initialization.
    // Giving Case a constructor would end that and leave the lists dangling.
    std::initializer_list<TPersistentClass> classes;
  } cases[] = {
      {"the clash last", {&TTestCriteria::StaticClass(), &clash::TTestSheet::StaticClass()}},
      {"the clash an ancestor", {&clash::TTestSheetChild::StaticClass()}},
      {"two of one name in one call",
       {&first::TDuplicate::StaticClass(), &second::TDuplicate::StaticClass()}},
  };
  // TTestCriteria in the first case would be accepted alone, but the clash after it must undo it
  // as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(RegisterClasses(c.classes), EFilerError);
    for (const char* name : {"TTestCriteria", "TTestSheetChild", "TDuplicate"})
      EXPECT_EQ(GetClass(name), nullptr) << name;
    EXPECT_EQ(GetClass("TTestSheet"), &TTestSheet::StaticClass());
  }
}

TEST(ClassRegistry, NamesAreUniqueAndUnregisteringTakesOneClass) {
  TRegistryScope scope;
  RegisterClass(&first::TDuplicate::StaticClass());
  RegisterClass(&first::TDuplicate::StaticClass());  // again: nothing happens
  // Identity of the metaclass decides, not the name: the same class again is ignored, another
  // class of that name is refused and the first one stays.
  EXPECT_EQ(MessageOf<EFilerError>([&] { RegisterClass(&second::TDuplicate::StaticClass()); }),
            "A class named TDuplicate already exists");
  EXPECT_EQ(GetClass("TDuplicate"), &first::TDuplicate::StaticClass());

  RegisterClass(&TTestFancySheet::StaticClass());
  UnRegisterClasses({&TTestFancySheet::StaticClass(), &first::TDuplicate::StaticClass()});
  EXPECT_EQ(GetClass("TTestFancySheet"), nullptr);
  // The ancestor came in with TTestFancySheet but is not taken out with it.
  EXPECT_EQ(GetClass("TTestSheet"), &TTestSheet::StaticClass());
  UnRegisterClass(&TTestFancySheet::StaticClass());  // not registered: ignored
  RegisterClass(&second::TDuplicate::StaticClass());
  EXPECT_EQ(GetClass("TDuplicate"), &second::TDuplicate::StaticClass());
}

TEST(ClassRegistry, LivesBetweenStartUpAndShutDown) {
  EXPECT_THROW(RegisterClass(&TTestSheet::StaticClass()), EInvalidOperation);
  EXPECT_EQ(GetClass("TTestSheet"), nullptr);
  {
    TRegistryScope outer;
    RegisterClass(&TTestSheet::StaticClass());
    {
      TRegistryScope inner;  // nested start-up: the same registry
      EXPECT_EQ(GetClass("TTestSheet"), &TTestSheet::StaticClass());
    }
    // Ending the inner scope must leave the entries alone; the end of the outer one empties the
    // registry.
    EXPECT_EQ(GetClass("TTestSheet"), &TTestSheet::StaticClass());
  }
  EXPECT_EQ(GetClass("TTestSheet"), nullptr);
  UnRegisterClass(&TTestSheet::StaticClass());  // after shut-down: ignored
  TRegistryScope again;
  EXPECT_EQ(GetClass("TTestSheet"), nullptr);
}

}  // namespace

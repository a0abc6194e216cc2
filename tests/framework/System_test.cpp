/*
 * Checks a class model in which classes are represented by metaclass objects that can be passed
 * around and called. The shapes form the chain TObject, TShape, TSquare, TBigSquare, and their
 * metaclasses add a virtual Create and Kind, so a class reference decides both what is built and
 * how the class describes itself. Further tests cover checked casts, comparing method-bound events
 * and the class name an exception carries.
 */
#include <gtest/gtest.h>

#include "SysUtils.h"

namespace {

// A hierarchy with a virtual constructor and a class-level operation.
class TShape;
class TShapeMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TShape* Create(int size) const = 0;
  virtual const char* Kind() const { return "shape"; }
  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    // The leading :: is needed: inside this member the plain name Create would find the member
    // itself, not the global template.
    TShape* Create(int size) const override { return ::Create<C>(size); }
  };
};
using TShapeClass = const TShapeMeta*;

int g_created = 0;

class TShape : public TObject {
  KL_CLASS_META(TShape, TObject, TShapeMeta)
 public:
  explicit TShape(int size) : size_(size) {}
  // Runs once the object is complete, so Name() reaches the most derived override. Called from the
  // TShape constructor, it would still give "shape".
  void AfterConstruction() override {
    created_by = Name();
    ++g_created;
  }
  virtual const char* Name() const { return "shape"; }
  int size_;
  const char* created_by = nullptr;
};

class TSquareMeta : public TShapeMeta {
 public:
  using TShapeMeta::TShapeMeta;
  const char* Kind() const override { return "square"; }
};

class TSquare : public TShape {
  KL_CLASS_META(TSquare, TShape, TSquareMeta)
 public:
  using TShape::TShape;
  const char* Name() const override { return "square"; }
};

class TBigSquare : public TSquare {
  // Names no metaclass of its own, so Kind() comes from TSquareMeta and answers "square", while
  // Name() answers "big square".
  KL_CLASS(TBigSquare, TSquare)
 public:
  using TSquare::TSquare;
  const char* Name() const override { return "big square"; }
};

TEST(ObjectModel, VirtualConstructorRunsDerivedOverridesAfterConstruction) {
  TShapeClass cls = &TBigSquare::StaticClass();
  TShape* s = cls->Create(7);
  EXPECT_STREQ(s->created_by, "big square");
  EXPECT_EQ(s->size_, 7);
  EXPECT_EQ(s->ClassType(), cls);
  EXPECT_STREQ(cls->Kind(), "square");  // inherited class-level operation
  EXPECT_STREQ(TShape::StaticClass().Kind(), "shape");
  s->Free();
}

TEST(ObjectModel, ClassNameParentAndInheritance) {
  struct Row {
    TClass cls;
    const char* name;
    TClass parent;
  };
  const Row rows[] = {
      {&TObject::StaticClass(), "TObject", nullptr},
      {&TShape::StaticClass(), "TShape", &TObject::StaticClass()},
      {&TSquare::StaticClass(), "TSquare", &TShape::StaticClass()},
      {&TBigSquare::StaticClass(), "TBigSquare", &TSquare::StaticClass()},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.cls->ClassName(), r.name);
    // Parents are compared by address, which relies on StaticClass returning the same object for a
    // class each time.
    EXPECT_EQ(r.cls->ClassParent(), r.parent);
    EXPECT_TRUE(r.cls->InheritsFrom(&TObject::StaticClass()));
  }
  EXPECT_TRUE(TBigSquare::StaticClass().InheritsFrom(&TShape::StaticClass()));
  EXPECT_FALSE(TShape::StaticClass().InheritsFrom(&TSquare::StaticClass()));
}

TEST(ObjectModel, CheckedCast) {
  TShape* s = Create<TSquare>(1);
  EXPECT_TRUE(Is<TShape>(s));
  EXPECT_FALSE(Is<TBigSquare>(s));
  EXPECT_EQ(As<TSquare>(s), s);
  EXPECT_THROW(As<TBigSquare>(s), EInvalidCast);
  // A null pointer passes through As as null; only an object of the wrong class raises.
  EXPECT_EQ(As<TSquare>(nullptr), nullptr);
  s->Free();
}

TEST(ObjectModel, AbstractVirtualConstructorRaises) {
  // TShape can only be constructed with a size, so making one without arguments raises, whereas
  // TObject below can be made this way.
  EXPECT_THROW(TShape::StaticClass().NewInstance(), EAbstractError);
  TObject* o = TObject::StaticClass().NewInstance();
  EXPECT_EQ(o->ClassName(), "TObject");
  o->Free();
}

class TListener : public TObject {
 public:
  void A(TObject*) { ++a; }
  void B(TObject*) { ++b; }
  int a = 0, b = 0;
};

TEST(Events, EqualOnlyWhenObjectAndMethodAreEqual) {
  TListener x, y;
  TNotifyEvent e1(&x, &TListener::A), e2(&x, &TListener::A);
  EXPECT_EQ(e1, e2);
  EXPECT_NE(e1, TNotifyEvent(&y, &TListener::A));
  EXPECT_NE(e1, TNotifyEvent(&x, &TListener::B));
  TNotifyEvent none;
  EXPECT_FALSE(none);
  e1(nullptr);
  EXPECT_EQ(x.a, 1);
}

TEST(Exceptions, ClassNameAndMessage) {
  try {
    throw EConvertError("'x' is not a valid integer value");
  } catch (const Exception& e) {
    // Caught as the base class, yet the name is that of the class thrown.
    EXPECT_EQ(e.ClassName(), "EConvertError");
    EXPECT_EQ(e.Message(), "'x' is not a valid integer value");
  }
}

}  // namespace

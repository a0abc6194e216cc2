// The value type classes: captions, conversions into and out of slots,
// comparisons, stream forms and the registry.
#include "kxValueTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kxVariants.h"

namespace {

// Fixed format settings for the length of each test, so that texts such as "1.5" and "1.2346" do
// not depend on the regional settings of the machine.
class ValueTypes : public ::testing::Test {
  TScopedFormatSettings us_{TFormatSettings()};
};

TkxValueTypeClass String = &TkxStringValueType::StaticClass();
TkxValueTypeClass Wide = &TkxWideStringValueType::StaticClass();
TkxValueTypeClass Smallint = &TkxSmallintValueType::StaticClass();
TkxValueTypeClass Integer = &TkxIntegerValueType::StaticClass();
TkxValueTypeClass Word = &TkxWordValueType::StaticClass();
TkxValueTypeClass Boolean = &TkxBooleanValueType::StaticClass();
TkxValueTypeClass Float = &TkxFloatValueType::StaticClass();
TkxValueTypeClass Curr = &TkxCurrencyValueType::StaticClass();
TkxValueTypeClass DateTime = &TkxDateTimeValueType::StaticClass();
TkxValueTypeClass VariantType = &TkxVariantValueType::StaticClass();
TkxValueTypeClass Object = &TkxObjectValueType::StaticClass();

// A value slot as a record buffer has it: zero-filled, at an odd address.
// Object slots of these tests hold plain numbers, which must not be freed.
class Slot {
 public:
  explicit Slot(TkxValueTypeClass type) : type_(type) {}
  // Releasing frees what the slot holds, such as a string. An Object slot is skipped because its
  // release would treat the plain number in it as the address of an object and free that.
  ~Slot() {
    if (type_ != &TkxObjectValueType::StaticClass()) type_->ReleaseValue(Ptr());
  }
  // A copy would hold the same pointer in its bytes, and both destructors would release it.
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  // The array follows a pointer member and so starts at an even address; one byte further is odd,
  // which makes the value types work on unaligned memory.
  uint8_t* Ptr() { return bytes_ + 1; }

 private:
  TkxValueTypeClass type_;
  // One byte for the shift and 16 for the value, more than the largest size in these tests. The
  // zero fill matters: StoreValue replaces an old value, so stray bytes could be taken for a
  // pointer to release.
  uint8_t bytes_[1 + 16] = {};
};

TEST_F(ValueTypes, ClassLevelFacts) {
  struct Row {
    TkxValueTypeClass type;
    const char* caption;
    int size;
    // The variant type that stands for the class, which is not always the type ValueOf returns:
    // Smallint has varSmallint here but reads back as varInteger. For Object it follows the
    // pointer size.
    TVarType variantType;
    bool holdsString;
  } rows[] = {
      {String, "String", sizeof(void*), varString, true},
      {Wide, "WideString", sizeof(void*), varOleStr, true},
      {Smallint, "Smallint", 2, varSmallint, false},
      {Integer, "Integer", 4, varInteger, false},
      {Word, "Word", 2, varWord, false},
      {Boolean, "Boolean", 1, varBoolean, false},
      {Float, "Float", 8, varDouble, false},
      {Curr, "Currency", 8, varCurrency, false},
      {DateTime, "DateTime", 8, varDate, false},
      {VariantType, "Variant", sizeof(void*), varVariant, false},
      {Object, "Object", sizeof(void*), sizeof(void*) == 8 ? varInt64 : varInteger, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.type->TypeCaption(), r.caption);
    EXPECT_EQ(r.type->ValueSize(), r.size) << r.caption;
    EXPECT_EQ(r.type->VariantType(), r.variantType) << r.caption;
    EXPECT_EQ(r.type->HoldsString(), r.holdsString) << r.caption;
  }
  EXPECT_TRUE(Wide->InheritsFrom(String));
  EXPECT_TRUE(Object->InheritsFrom(Integer));
}

// Stores a value of often another type and reads it back, checking the type and the value
// separately, since VarCompare may find variants of different types equal. The Currency row shows
// rounding to four decimals: 1.23456 becomes raw 12346 and the text "1.2346". A null text, as for
// DateTime, skips the text check.
TEST_F(ValueTypes, StoreAndReadBack) {
  struct Row {
    TkxValueTypeClass type;
    Variant in;
    Variant out;
    TVarType outType;
    const char* text;
  } rows[] = {
      {String, 42, "42", varString, "42"},
      {String, L"abc", "abc", varString, "abc"},
      {Wide, "abc", L"abc", varOleStr, "abc"},
      {Smallint, -32768, -32768, varInteger, "-32768"},
      {Smallint, "12", 12, varInteger, "12"},
      {Integer, 2.5, 2, varInteger, "2"},
      {Integer, -2147483647 - 1, -2147483647 - 1, varInteger, "-2147483648"},
      {Word, 65535, 65535, varInteger, "65535"},
      {Boolean, "True", true, varBoolean, "True"},
      {Boolean, 0, false, varBoolean, "False"},
      {Float, "1.5", 1.5, varDouble, "1.5"},
      {Curr, 1.23456, Currency::FromRaw(12346), varCurrency, "1.2346"},
      {DateTime, 45000.5, VarFromDateTime(45000.5), varDate, nullptr},
      {VariantType, VarArrayOf({1, "a"}), VarArrayOf({1, "a"}), varArray | varVariant, ""},
      {VariantType, "x", "x", varString, "x"},
  };
  int n = 0;
  for (const Row& r : rows) {
    Slot slot(r.type);
    r.type->StoreValue(slot.Ptr(), r.in);
    Variant v = r.type->ValueOf(slot.Ptr());
    EXPECT_EQ(VarType(v), r.outType) << "row " << n;
    EXPECT_EQ(VarCompare(v, r.out), 0) << "row " << n;
    if (r.text) {
      EXPECT_EQ(r.type->DisplayTextOf(slot.Ptr()), r.text) << "row " << n;
    }
    ++n;
  }
}

// A zero-filled slot of these three types is a null pointer, which must read as Null and as empty
// text rather than be followed. The base type has no storage of its own and gives Null as well.
TEST_F(ValueTypes, EmptyHoldersReadNull) {
  for (TkxValueTypeClass type : {String, Wide, VariantType}) {
    Slot slot(type);
    EXPECT_TRUE(VarIsNull(type->ValueOf(slot.Ptr()))) << type->TypeCaption();
    EXPECT_EQ(type->DisplayTextOf(slot.Ptr()), "") << type->TypeCaption();
    EXPECT_EQ(type->ResolvePointer(slot.Ptr()), nullptr);
  }
  Slot base(&TkxValueType::StaticClass());
  EXPECT_TRUE(VarIsNull(TkxValueType::StaticClass().ValueOf(base.Ptr())));
}

// The range check applies after conversion, so the text "40000" fails for Smallint, whose top is
// 32767, and 65536.0 fails for Word by one. It must come before the write: the 7 stored first has
// to survive the exception.
TEST_F(ValueTypes, SixteenBitTypesRefuseValuesOutOfRange) {
  struct Row {
    TkxValueTypeClass type;
    Variant value;
  } rows[] = {{Smallint, 70000}, {Smallint, -32769}, {Smallint, "40000"},
              {Word, 70000},     {Word, -1},         {Word, 65536.0}};
  for (const Row& r : rows) {
    Slot slot(r.type);
    r.type->StoreValue(slot.Ptr(), 7);
    EXPECT_THROW(r.type->StoreValue(slot.Ptr(), r.value), EVariantError)
        << r.type->TypeCaption() << " " << r.value.AsString();
    EXPECT_EQ(r.type->ValueOf(slot.Ptr()).AsInteger(), 7);  // the old value stays
  }
}

TEST_F(ValueTypes, ConversionErrorsOfStoreValuePropagate) {
  Slot slot(Integer);
  EXPECT_THROW(Integer->StoreValue(slot.Ptr(), "seven"), EVariantError);
  Slot date(DateTime);
  EXPECT_THROW(DateTime->StoreValue(date.Ptr(), "not a date"), EVariantError);
}

TEST_F(ValueTypes, CompareRawOrders) {
  // Compares the same pair by two routes, from the slots and from the resolved pointers, and
  // requires them to agree. Only the signs count, because a comparison may return any positive or
  // negative number.
  auto compare = [](TkxValueTypeClass type, const Variant& a, const Variant& b) {
    Slot s1(type), s2(type);
    type->StoreValue(s1.Ptr(), a);
    type->StoreValue(s2.Ptr(), b);
    int bySlots = type->CompareSlots(s1.Ptr(), s2.Ptr());
    int byRaw = type->CompareRaw(type->ResolvePointer(s1.Ptr()), type->ResolvePointer(s2.Ptr()));
    EXPECT_EQ(Sign(bySlots), Sign(byRaw)) << type->TypeCaption();
    return Sign(bySlots);
  };
  // The extreme integers catch a comparison done by subtraction: 2147483647 minus -2147483648 does
  // not fit in 32 bits and would wrap to -1, the wrong sign. "\xe9" must count as 233, above "z"
  // at 122, and not as a negative char. The variant 10 comes after "9" because they compare as
  // numbers; as texts the order would be reversed.
  struct Row {
    TkxValueTypeClass type;
    Variant a, b;
    int expected;
  } rows[] = {
      {Integer, 2147483647, -2147483647 - 1, 1},
      {Integer, -2147483647 - 1, 2147483647, -1},
      {Integer, 5, 5, 0},
      {Smallint, 32767, -32768, 1},
      {Word, 65535, 0, 1},
      {Boolean, false, true, -1},
      {Float, -0.5, 0.25, -1},
      {Curr, Currency::FromRaw(-1), Currency::FromRaw(0), -1},
      {DateTime, VarFromDateTime(2), VarFromDateTime(1.5), 1},
      {String, "a", "B", 1},  // ordinal bytes, not the locale's order
      {String, "ab", "abc", -1},
      {String, "\xe9", "z", 1},  // bytes above 127 sort after ASCII
      {Wide, L"\u00e9", L"z", 1},
      {Wide, L"A", L"a", -1},
      {VariantType, 10, "9", 1},
      {VariantType, Null(), 1, -1},
      {Object, 3, 2, 1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(compare(r.type, r.a, r.b), r.expected)
        << r.type->TypeCaption() << " " << VarToStr(r.a) << " " << VarToStr(r.b);

  // An absent holder sorts before any value.
  for (TkxValueTypeClass type : {String, Wide, VariantType}) {
    // Storing "" creates a holder with empty content, which is not the same as no holder: the
    // absent one sorts first, and two absent ones are equal.
    Slot empty(type), full(type);
    type->StoreValue(full.Ptr(), "");
    EXPECT_EQ(type->CompareSlots(empty.Ptr(), full.Ptr()), -1) << type->TypeCaption();
    EXPECT_EQ(type->CompareSlots(full.Ptr(), empty.Ptr()), 1) << type->TypeCaption();
    Slot empty2(type);
    EXPECT_EQ(type->CompareSlots(empty.Ptr(), empty2.Ptr()), 0) << type->TypeCaption();
  }
}

// The size is passed explicitly because the streams contain zero bytes, at which a plain C string
// would end.
std::string Bytes(TMemoryStream& s) {
  return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

TEST_F(ValueTypes, StreamRoundTripPerType) {
  struct Row {
    TkxValueTypeClass type;
    Variant value;
    // The expected bytes, low byte first, with an explicit length because of the zeros among them:
    // 70000 is 0x11170 and gives 70 11 01 00. Strings start with a four-byte length, which for
    // WideString counts characters, so one euro sign has length 1 and two bytes of content. The
    // "ab" literal is split because a and b are hex digits and would otherwise join the escape
    // before them.
    std::string bytes;
  } rows[] = {
      {String, "ab",
       std::string("\x02\x00\x00\x00"
                   "ab",
                   6)},
      {Wide, L"\u20ac", std::string("\x01\x00\x00\x00\xac\x20", 6)},
      {Smallint, -2, std::string("\xfe\xff", 2)},
      {Integer, 70000, std::string("\x70\x11\x01\x00", 4)},
      {Word, 65534, std::string("\xfe\xff", 2)},
      {Boolean, true, std::string("\x01", 1)},
      {Float, 0.1, std::string("\x9a\x99\x99\x99\x99\x99\xb9\x3f", 8)},
      {Curr, Currency::FromRaw(1), std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8)},
      {DateTime, VarFromDateTime(1.0), std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8)},
      {VariantType, 200, std::string("\x03\xc8\x00", 3)},
      {Object, 12345, std::string()},
  };
  for (const Row& r : rows) {
    Slot slot(r.type);
    r.type->StoreValue(slot.Ptr(), r.value);
    TMemoryStream s;
    r.type->WriteValue(slot.Ptr(), &s);
    EXPECT_EQ(Bytes(s), r.bytes) << r.type->TypeCaption();
    s.SetPosition(0);
    Slot back(r.type);
    r.type->ReadValue(back.Ptr(), &s);
    // Reading must use up exactly the bytes written, or the next value in a longer stream would
    // start at the wrong place.
    EXPECT_EQ(s.Position(), s.Size());
    // An Object slot writes no bytes, so the slot read back stays zero while the first one still
    // holds 12345.
    if (r.type != Object) {
      EXPECT_EQ(VarCompare(r.type->ValueOf(back.Ptr()), r.type->ValueOf(slot.Ptr())), 0)
          << r.type->TypeCaption();
    }
  }
  // The base type reads and writes variants, but holds nothing.
  TMemoryStream s;
  Slot base(&TkxValueType::StaticClass());
  TkxValueType::StaticClass().WriteValue(base.Ptr(), &s);
  EXPECT_EQ(Bytes(s), std::string("\x00", 1));
}

// Equality is exact on purpose: the stream must carry all the bits of a double. INT64_MAX does the
// same for Currency, since a detour through a double, with its 53 bits of precision, would change
// it.
TEST_F(ValueTypes, FloatAndCurrencyComeBackExactly) {
  for (double d : {0.1, -1e-300, 123456789.123456789, 1.0 / 3}) {
    Slot slot(Float), back(Float);
    Float->StoreValue(slot.Ptr(), d);
    TMemoryStream s;
    Float->WriteValue(slot.Ptr(), &s);
    s.SetPosition(0);
    Float->ReadValue(back.Ptr(), &s);
    EXPECT_EQ(Float->ValueOf(back.Ptr()).AsDouble(), d);
  }
  Slot slot(Curr), back(Curr);
  Curr->StoreValue(slot.Ptr(), Currency::FromRaw(INT64_MAX));
  TMemoryStream s;
  Curr->WriteValue(slot.Ptr(), &s);
  s.SetPosition(0);
  Curr->ReadValue(back.Ptr(), &s);
  EXPECT_EQ(Curr->ValueOf(back.Ptr()).AsCurrency().Raw(), INT64_MAX);
}

// A text slot is separate from the value slot: it holds one pointer to a string, whatever the
// value type, here Integer. StoreText replaces the earlier text, and ReleaseText leaves the slot
// empty and ready for ReadText. The test must release by hand, because no Slot object does it
// here.
TEST_F(ValueTypes, TextSlots) {
  uint8_t text[1 + sizeof(void*)] = {};
  uint8_t* slot = text + 1;
  EXPECT_EQ(Integer->TextOf(slot), "");
  Integer->StoreText(slot, "first");
  Integer->StoreText(slot, "second");
  EXPECT_EQ(Integer->TextOf(slot), "second");
  TMemoryStream s;
  Integer->WriteText(slot, &s);
  EXPECT_EQ(Bytes(s), std::string("\x06\x00\x00\x00"
                                  "second",
                                  10));
  Integer->ReleaseText(slot);
  EXPECT_EQ(Integer->TextOf(slot), "");
  s.SetPosition(0);
  Integer->ReadText(slot, &s);
  EXPECT_EQ(Integer->TextOf(slot), "second");
  Integer->ReleaseText(slot);
}

// CoerceValue converts the variant in place and reports failure by returning false, where
// StoreValue throws. After a failure the variant keeps its type, so "twelve" is still a string.
// Null passes through unconverted, and the base type accepts 5 as it is.
TEST_F(ValueTypes, CoerceValue) {
  struct Row {
    TkxValueTypeClass type;
    Variant in;
    bool ok;
    TVarType outType;
  } rows[] = {
      {Integer, "12", true, varInteger},
      {Integer, Null(), true, varNull},
      {Integer, "twelve", false, varString},
      {Word, "70000", false, varString},
      {Boolean, "False", true, varBoolean},
      {String, 5, true, varString},
      {Wide, 5, true, varOleStr},
      {DateTime, 1.5, true, varDate},
      {VariantType, VarArrayOf({1}), true, varArray | varVariant},
      {VariantType, "x", true, varString},
      {&TkxValueType::StaticClass(), 5, true, varInteger},
  };
  for (const Row& r : rows) {
    Variant v = r.in;
    EXPECT_EQ(r.type->CoerceValue(v), r.ok) << r.type->TypeCaption();
    EXPECT_EQ(VarType(v), r.outType) << r.type->TypeCaption();
  }
}

TEST_F(ValueTypes, BooleanTextAndFailedTextConversions) {
  Slot b(Boolean);
  Boolean->StoreValue(b.Ptr(), true);
  EXPECT_EQ(Boolean->DisplayTextOf(b.Ptr()), "True");
  // A variant without text gives an empty display text.
  Slot v(VariantType);
  VariantType->StoreValue(v.Ptr(), VarArrayOf({1, 2}));
  EXPECT_EQ(VariantType->DisplayTextOf(v.Ptr()), "");
}

// Sets the caller's flag when destroyed, so the flag must outlive the object.
class TTracked : public TObject {
  KL_CLASS(TTracked, TObject)
 public:
  explicit TTracked(bool* freed) : freed_(freed) {}
  ~TTracked() override { *freed_ = true; }

 private:
  bool* freed_;
};

TEST_F(ValueTypes, ObjectValuesAreFreedOnRelease) {
  bool freed = false;
  TTracked* obj = Create<TTracked>(&freed);
  // Raw bytes instead of a Slot, whose destructor leaves objects alone.
  uint8_t bytes[1 + sizeof(void*)] = {};
  // The pointer goes in as a 64-bit integer, and from then on the slot owns the object.
  // ReleaseValue frees it and clears the slot, so the test must not free it as well.
  Object->StoreValue(bytes + 1, static_cast<long long>(reinterpret_cast<intptr_t>(obj)));
  EXPECT_EQ(Object->ValueOf(bytes + 1).AsInt64(), reinterpret_cast<intptr_t>(obj));
  Object->ReleaseValue(bytes + 1);
  EXPECT_TRUE(freed);
  EXPECT_EQ(Object->ValueOf(bytes + 1).AsInt64(), 0);
}

TEST_F(ValueTypes, RegistryHoldsTheElevenTypesOnceWhileItsUnitRuns) {
  // Written out rather than as EXPECT_THROW because the message is checked too.
  try {
    ValueTypeClassList();
    ADD_FAILURE() << "a list before start-up";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "The value type registry is not started");
  }
  TStartupTable units({ValueTypesUnit});
  units.Initialize();
  // Starts are counted: with the one made by Initialize there are now two, so the first
  // UnregisterValueTypes below leaves the list alone and Finalize ends it.
  RegisterValueTypes();  // a nested start adds nothing
  TkxValueTypeClassList* list = ValueTypeClassList();
  ASSERT_EQ(list->Count(), 11);
  const char* captions[] = {"String", "WideString", "Smallint", "Integer", "Word",  "Boolean",
                            "Float",  "Currency",   "DateTime", "Variant", "Object"};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(list->Items(i)->TypeCaption(), captions[i]);
  // The second removal finds nothing and changes nothing, so the count drops from 11 to 10.
  // Registering again appends at the end, index 10, not at the old place, and index 11 is then one
  // past the last.
  list->Unregister(Word);
  list->Unregister(Word);
  EXPECT_EQ(list->Count(), 10);
  list->Register(Word);
  EXPECT_EQ(list->Items(10), Word);
  EXPECT_THROW(list->Items(11), EListError);
  UnregisterValueTypes();  // the nested start ends: the list stays
  EXPECT_EQ(ValueTypeClassList(), list);
  units.Finalize();
  EXPECT_THROW(ValueTypeClassList(), EInvalidOperation);
  UnregisterValueTypes();  // one too many does nothing
}

}  // namespace

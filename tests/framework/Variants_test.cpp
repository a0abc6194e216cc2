/*
 * Pins down how Variant values behave: the type code each source value gets, conversions between
 * types, comparison, arithmetic, arrays, references and exchange with raw OLE VARIANTs. Empty and
 * Null are kept apart throughout: Empty converts to 0 or an empty text, while Null refuses
 * conversion but passes through arithmetic. A failed conversion raises EVariantError, also when a
 * comparison or a sum needed it. The fixture fixes the format settings, because numbers and dates
 * pass through text in many checks.
 */
#include "Variants.h"

#include <gtest/gtest.h>

namespace {

class Variants : public ::testing::Test {
  // Held as a member, so the settings are in force for the whole of each test and end with it.
  TScopedFormatSettings us_{TFormatSettings()};
};

TEST_F(Variants, TypeCodes) {
  Variant target = 1;
  struct Row {
    Variant value;
    TVarType type;
  } rows[] = {
      {Variant(), 0},
      {Null(), 1},
      {VarAsType(1, varSmallint), 2},
      {Variant(5), 3},
      {Variant(1.5f), 4},
      {Variant(1.5), 5},
      {Variant(Currency(1.5)), 6},
      {VarFromDateTime(1.5), 7},
      {Variant(L"wide"), 8},
      {Variant(true), 11},
      {VarAsType(1, varByte), 17},
      {VarAsType(1, varWord), 18},
      {Variant(5u), 19},
      {Variant(5LL), 20},
      {Variant("bytes"), 0x100},
      {VarArrayOf({1, 2}), 0x200C},
      {VarArrayCreate({0, 1}, varInteger), 0x2003},
      {Variant::ByRef(target), 0x400C},
  };
  // Codes combine a base type with flags: 0x200C is the array flag 0x2000 plus 12 for Variant, and
  // 0x400C is the reference flag 0x4000 plus the same 12.
  for (const Row& r : rows) EXPECT_EQ(VarType(r.value), r.type) << r.type;
  EXPECT_TRUE(VarIsEmpty(Unassigned()));
  EXPECT_TRUE(VarIsNull(Null()));
  EXPECT_FALSE(VarIsNull(Variant()));
  // An array without elements is still an array, not Empty.
  EXPECT_TRUE(VarIsArray(VarArrayOf({})));
}

TEST_F(Variants, ConversionsFollowTheOleRules) {
  EXPECT_EQ(Variant("42").AsInteger(), 42);
  EXPECT_EQ(Variant(L" 42 ").AsInteger(), 42);
  EXPECT_DOUBLE_EQ(Variant("1.5").AsDouble(), 1.5);
  // Currency is held as an integer scaled by 10,000, so 1.2345 is 12345.
  EXPECT_EQ(Variant("1.2345").AsCurrency().Raw(), 12345);
  EXPECT_EQ(Variant(1.5).AsString(), "1.5");
  EXPECT_EQ(Variant(42).AsString(), "42");
  EXPECT_EQ(Variant(int64_t(1) << 40).AsString(), "1099511627776");
  EXPECT_EQ(Variant(Currency(2.25)).AsString(), "2.25");
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // ties to even
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  // True is -1 as in OLE, not the 1 of C++. Code that tests the integer for 1 would miss it.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(false).AsWideString(), L"False");
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_FALSE(Variant(" False ").AsBoolean());
  // Text that is a number also converts to Boolean, with nonzero meaning true.
  EXPECT_TRUE(Variant("7").AsBoolean());
  EXPECT_FALSE(Variant(0).AsBoolean());
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_EQ(Variant().AsString(), "");
  EXPECT_EQ(Variant(L"Gr\u00fc\u00dfe").AsString(), WideStringToString(L"Gr\u00fc\u00dfe"));
  EXPECT_EQ(VarAsType(Variant("12"), varInteger).Type(), varInteger);
  EXPECT_EQ(VarAsType(Variant(12), varString).AsString(), "12");
  EXPECT_EQ(int(Variant("9")), 9);
  EXPECT_EQ(AnsiString(Variant(9)), "9");
}

TEST_F(Variants, DatesConvertThroughTheFormatSettingsAndTheLocale) {
  const TDateTime evening = EncodeDate(2026, 8, 12) + EncodeTime(21, 41, 0, 0);
  EXPECT_EQ(VarFromDateTime(evening).AsString(), "8/12/2026 9:41:00 PM");
  // A date at midnight is written without a time part.
  EXPECT_EQ(VarFromDateTime(EncodeDate(2026, 8, 12)).AsString(), "8/12/2026");
  EXPECT_DOUBLE_EQ(Variant("8/12/2026").AsDateTime(), EncodeDate(2026, 8, 12));
  // Dates count days, with the time as the fraction: 46246 is 12 August 2026 and .5 is noon.
  EXPECT_DOUBLE_EQ(VarToDateTime(Variant(46246.5)), 46246.5);
  EXPECT_DOUBLE_EQ(VarFromDateTime(46246.25).AsDouble(), 46246.25);
  EXPECT_THROW(Variant("no date").AsDateTime(), EVariantError);
}

TEST_F(Variants, FailedConversionsRaise) {
  try {
    Variant("abc").AsInteger();
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (String) into type (Integer)");
  }
  EXPECT_THROW(Null().AsInteger(), EVariantError);
  EXPECT_THROW(Null().AsString(), EVariantError);
  // VarToStr and VarToWideStr accept Null and give an empty text, where AsString raises.
  EXPECT_EQ(VarToStr(Null()), "");
  EXPECT_EQ(VarToWideStr(Null()), L"");
  try {
    // A number out of range is reported as an overflow, with a message of its own, not as a failed
    // conversion.
    Variant(1e300).AsInteger();
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(),
              "Overflow while converting variant of type (Double) into type (Integer)");
  }
  EXPECT_THROW(VarArrayOf({1}).AsInteger(), EVariantError);
}

TEST_F(Variants, Comparison) {
  EXPECT_TRUE(Null() == Null());
  // Null sorts below a value and equals itself, so comparing with it does not raise.
  EXPECT_TRUE(Null() < Variant(5));
  EXPECT_TRUE(Variant(5) > Null());
  EXPECT_TRUE(Variant() == Variant());
  // Empty counts as 0 when it meets a number.
  EXPECT_TRUE(Variant() == Variant(0));
  EXPECT_TRUE(Variant("10") > Variant(9));  // as numbers, not as text
  EXPECT_TRUE(Variant("abc") < Variant("abd"));
  EXPECT_TRUE(Variant("a") > Variant("A"));  // byte by byte
  EXPECT_TRUE(Variant("ab") < Variant(L"abc"));
  EXPECT_TRUE(Variant(true) == Variant("True"));
  EXPECT_TRUE(Variant(false) < Variant(true));
  EXPECT_TRUE(Variant(true) == Variant(-1));  // an integer meets a Boolean as integers
  EXPECT_TRUE(Variant(Currency(1.5)) == Variant(1.5));
  EXPECT_TRUE(Variant(Currency(1.5)) < Variant("2"));
  EXPECT_TRUE(VarFromDateTime(2) > Variant(1.5));
  EXPECT_TRUE(Variant(5LL) == Variant(5));
  EXPECT_TRUE(Variant(2) != Variant(3));
  EXPECT_EQ(VarCompareValue(Variant(1), Variant(2)), -1);
  EXPECT_EQ(VarCompareValue(Variant(2.5), Variant(2)), 1);

  // Text that meets a number is converted to a number first, so text that is not numeric raises
  // instead of comparing as unequal.
  EXPECT_THROW((void)(Variant("abc") < Variant(9)), EVariantError);
  EXPECT_THROW((void)(VarArrayOf({1}) == Variant(1)), EVariantError);
  try {
    (void)(Variant("x") == Variant(1.0));
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (String) into type (Double)");
  }
}

TEST_F(Variants, Arithmetic) {
  // Null on either side makes the result Null.
  EXPECT_TRUE(VarIsNull(Null() + 1));
  EXPECT_TRUE(VarIsNull(Variant(1) / Null()));
  EXPECT_EQ((Variant(2) + 3).AsInteger(), 5);
  // Two strings are joined, but a string and a number are added: "1.5" + 1 gives 2.5.
  Variant text = Variant("ab") + Variant("cd");
  EXPECT_EQ(VarType(text), varString);
  EXPECT_EQ(text.AsString(), "abcd");
  EXPECT_DOUBLE_EQ((Variant("1.5") + 1).AsDouble(), 2.5);
  // Division gives a fraction even for two integers: 7 / 2 is 3.5, not 3.
  EXPECT_DOUBLE_EQ((Variant(7) / 2).AsDouble(), 3.5);
  EXPECT_DOUBLE_EQ((Variant(Currency(10)) / 4).AsDouble(), 2.5);
  EXPECT_DOUBLE_EQ((VarFromDateTime(10) + 1).AsDateTime(), 11);
  EXPECT_EQ((Variant(6) - 1).AsInteger(), 5);
  EXPECT_EQ((Variant(6) * 7).AsInteger(), 42);
  EXPECT_THROW(Variant(1) / Variant(0), EZeroDivide);
  EXPECT_THROW(Variant("x") + 1, EVariantError);

  Variant sum = Variant(0);
  for (int i = 1; i <= 4; ++i) sum += i;
  EXPECT_EQ(sum.AsInteger(), 10);
}

TEST_F(Variants, ArraysOfVariants) {
  // Bounds come in pairs of low and high, both included, so {1, 3} makes three elements numbered 1
  // to 3. They start as Empty.
  Variant a = VarArrayCreate({1, 3}, varVariant);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_TRUE(VarIsEmpty(a[2]));
  VarArrayPut(a, "text", {1});
  a.PutElement({2}, 42);
  a.PutElement({3}, VarArrayOf({Null(), L"w"}));
  // A byte string keeps its type inside a Variant array and is not turned into a wide string.
  EXPECT_EQ(VarType(a[1]), varString);
  EXPECT_EQ(a[1].AsString(), "text");
  EXPECT_EQ(VarArrayGet(a, {2}).AsInteger(), 42);
  EXPECT_TRUE(VarIsNull(a[3][0]));
  EXPECT_EQ(a[3][1].AsWideString(), L"w");
  // An index beyond either bound raises, and so does a wrong number of indices, as {1, 1} on this
  // one-dimensional array.
  EXPECT_THROW(a[4], EVariantError);
  EXPECT_THROW(a.PutElement({0}, 1), EVariantError);
  EXPECT_THROW(a.GetElement({1, 1}), EVariantError);
  EXPECT_THROW(VarArrayLowBound(Variant(1), 1), EVariantError);
  // Asking a plain value for its dimensions gives 0, while asking it for a bound raises.
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);

  // Copies are deep, byte strings included.
  Variant copy = a;
  copy.PutElement({1}, "changed");
  EXPECT_EQ(a[1].AsString(), "text");
  EXPECT_EQ(copy[1].AsString(), "changed");

  Variant keys = VarArrayOf({7, "x", Null()});
  EXPECT_EQ(VarArrayLowBound(keys, 1), 0);
  EXPECT_EQ(VarArrayHighBound(keys, 1), 2);
  // The second argument is the new high bound, not a count: 3 makes four elements, the added one
  // Empty, and 0 leaves only the first, which keeps its 7.
  VarArrayRedim(keys, 3);
  EXPECT_TRUE(VarIsEmpty(keys[3]));
  VarArrayRedim(keys, 0);
  EXPECT_EQ(VarArrayHighBound(keys, 1), 0);
  EXPECT_EQ(keys[0].AsInteger(), 7);
}

TEST_F(Variants, TypedAndMultiDimensionalArrays) {
  // Two pairs make two dimensions, 0 to 1 and 0 to 2, so six elements. Dimensions are numbered
  // from 1 when asking for bounds.
  Variant grid = VarArrayCreate({0, 1, 0, 2}, varVariant);
  EXPECT_EQ(VarArrayDimCount(grid), 2);
  EXPECT_EQ(VarArrayHighBound(grid, 2), 2);
  grid.PutElement({1, 2}, "corner");
  grid.PutElement({0, 1}, 5);
  EXPECT_EQ(grid.GetElement({1, 2}).AsString(), "corner");
  EXPECT_EQ(grid.GetElement({0, 1}).AsInteger(), 5);
  EXPECT_TRUE(VarIsEmpty(grid.GetElement({1, 1})));
  EXPECT_THROW(grid.GetElement({2, 1}), EVariantError);

  Variant ints = VarArrayCreate({0, 2}, varInteger);
  ints.PutElement({0}, "5");  // converted to the element type
  EXPECT_EQ(VarType(ints[0]), varInteger);
  EXPECT_EQ(ints[0].AsInteger(), 5);
  EXPECT_THROW(ints.PutElement({1}, "x"), EVariantError);

  Variant bytes = VarArrayCreate({0, 3}, varByte);
  // The lock gives direct access to the elements as plain bytes, counted from 0 whatever the
  // bounds. Each lock needs its unlock, and p should not be used after it.
  auto* p = static_cast<unsigned char*>(VarArrayLock(bytes));
  p[0] = 1, p[3] = 4;
  VarArrayUnlock(bytes);
  EXPECT_EQ(bytes[3].AsInteger(), 4);
  EXPECT_EQ(VarType(bytes[3]), varByte);

  Variant names = VarArrayCreate({0, 0}, varOleStr);
  names.PutElement({0}, "name");
  EXPECT_EQ(names[0].AsString(), "name");
}

TEST_F(Variants, ReferencesAreFollowed) {
  Variant target = 5;
  // ref holds no value of its own: each read goes to target, through two steps for refRef. Later
  // assignments to target therefore show at once, even when they change its type, and target must
  // outlive its references.
  Variant ref = Variant::ByRef(target);
  Variant refRef = Variant::ByRef(ref);
  EXPECT_EQ(ref.AsInteger(), 5);
  EXPECT_EQ(refRef.AsString(), "5");
  target = Null();
  EXPECT_TRUE(VarIsNull(refRef));
  target = VarArrayOf({1, 2});
  EXPECT_TRUE(VarIsArray(ref));
  EXPECT_EQ(VarArrayHighBound(ref, 1), 1);
  EXPECT_EQ(ref[1].AsInteger(), 2);
  target = "abc";
  EXPECT_TRUE(ref == Variant("abc"));
  Variant copy = ref;  // copies the reference, not the value
  target = 9;
  EXPECT_EQ(copy.AsInteger(), 9);
}

TEST_F(Variants, OleInterchange) {
  Variant bytes = "abc";
  // The byte string type has no OLE counterpart, so ToOle turns it into a wide OLE string.
  Variant ole = bytes.ToOle();
  EXPECT_EQ(VarType(ole), varOleStr);
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_I2;
  raw.iVal = -3;
  Variant copy = Variant::FromOle(raw);
  // The 16-bit type is kept and not widened to Integer.
  EXPECT_EQ(VarType(copy), varSmallint);
  EXPECT_EQ(copy.AsInteger(), -3);
  Variant filled;
  // Ref exposes the VARIANT inside filled, so it can be written directly, as an OLE call with an
  // output argument would do. The type tag must match the member that is set.
  VARIANT* out = filled.Ref();
  out->vt = VT_BSTR;
  out->bstrVal = SysAllocString(L"from OLE");
  EXPECT_EQ(filled.AsString(), "from OLE");
  EXPECT_EQ(VarTypeAsText(varArray | varVariant), "Array Variant");
}

}  // namespace

// The data layer's variant comparison, type tests, operand arrays and the
// variant stream.
#include "kxVariants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// gtest builds a new fixture object for every test, so these scoped settings are in place before a
// test body starts and end with it.
class VariantHelpers : public ::testing::Test {
  TScopedFormatSettings us_{TFormatSettings()};
};

// Starts from an empty Variant, lets assign fill a field of the raw VARIANT, and writes the type
// tag last so that the tag given here stands whatever assign did. The caller must fill the union
// field that belongs to type, since nothing checks that the two agree.
Variant OfType(TVarType type, auto assign) {
  Variant r;
  VARIANT* v = r.Ref();
  assign(*v);
  v->vt = type;
  return r;
}

// An error code in a variant is how Automation marks an omitted optional argument. Here it serves
// as a value that the comparison and the stream writer both have no handling for.
Variant ErrorValue() {
  return OfType(VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; });
}

// The rows pin an exact -1, 0 or 1. Since -1 also answers "cannot be compared", the result is not
// always antisymmetric: Empty against 5 and 5 against Empty both give -1, while Null against 5
// gives -1 and 5 against Null gives 1. Code that sorts or looks for equality must allow for this.
TEST_F(VariantHelpers, VarCompareTable) {
  // The ByRef row refers to this variable, so it is declared before the table and outlives it.
  Variant target = 5;
  struct Row {
    Variant a, b;
    int expected;
  } rows[] = {
      {Null(), Null(), 0},
      {Null(), 5, -1},
      {5, Null(), 1},
      {Null(), "", -1},
      {Variant(), Variant(), -1},  // Empty equals nothing
      {Variant(), 5, -1},
      {5, Variant(), -1},
      {"10", 9, 1},  // a string and a number compare as reals
      {L"10", 9, 1},
      {"9", 10, -1},
      {"ten", 9, -1},  // the failed conversion gives -1
      {9, "ten", -1},
      {"abc", "abd", -1},
      {"abd", "abc", 1},
      {"a", "A", 1},  // ordinal, case-sensitive
      {"ab", "abc", -1},
      {L"abc", "abc", 0},
      {true, false, 1},
      {false, "False", 0},  // a Boolean and a string compare as Booleans
      {true, "False", 1},
      {true, "maybe", -1},
      {2, true, 1},  // an integer and a Boolean as integers: true is -1
      {5, 5.0, 0},
      {Currency(1.5), 1.5, 0},
      {Currency(1.5), 2, -1},
      {VarFromDateTime(2.0), 1, 1},
      {Variant::ByRef(target), 5, 0},
      {ErrorValue(), 5, -1},  // a type without comparison
      {VarArrayOf({1, 2}), VarArrayOf({1, 2}), 0},
      {VarArrayOf({1, 3}), VarArrayOf({1, 2}), 1},
      {VarArrayOf({1, Null()}), VarArrayOf({1, 2}), -1},
      {VarArrayOf({1, 2}), 5, 1},
      {5, VarArrayOf({1, 2}), -1},
  };
  int n = 0;
  for (const Row& r : rows) EXPECT_EQ(VarCompare(r.a, r.b), r.expected) << "row " << n++;
  // The number of elements decides before their values: {1, 2, 3} ranks above {9} although 9 is
  // greater than 1. Only the sign is checked here, not an exact 1 or -1.
  EXPECT_LT(VarCompare(VarArrayOf({1, 2}), VarArrayOf({1, 2, 3})), 0);
  EXPECT_GT(VarCompare(VarArrayOf({1, 2, 3}), VarArrayOf({9})), 0);
  // Arrays of more than one dimension cannot be compared: no error escapes.
  EXPECT_EQ(VarCompare(VarArrayCreate({0, 1, 0, 1}, varVariant), VarArrayOf({1, 2})), -1);
}

// The two functions part in two rows. True against -1 and True against "true" fail VarEquals,
// which compares the text "True" case-sensitively, but pass VarEqualsExact. Despite its name the
// exact form is thus the more lenient one in this table. Null equals Null in both, while Empty
// does not even equal itself.
TEST_F(VariantHelpers, VarEqualsTable) {
  struct Row {
    Variant a, b;
    bool equals, exact;
  } rows[] = {
      {Null(), Null(), true, true},
      {true, "True", true, true},
      {"True", true, true, true},
      {true, L"True", true, true},
      {true, -1, false, true},  // by text "True" and "-1" differ; as numbers they agree
      {true, "true", false, true},
      {false, Null(), false, false},
      {5, "5", true, true},
      {5, 6, false, false},
      {Variant(), Variant(), false, false},
      {true, ErrorValue(), false, false},
  };
  int n = 0;
  for (const Row& r : rows) {
    EXPECT_EQ(VarEquals(r.a, r.b), r.equals) << "row " << n;
    EXPECT_EQ(VarEqualsExact(r.a, r.b), r.exact) << "row " << n++;
  }
}

// The less obvious answers: a Boolean counts as a number but a date does not, a by-reference
// variant is judged by its target, and an array is none of these types whatever it holds. Soft
// null means Null or a string of length zero, so a single blank and Empty both fail it.
TEST_F(VariantHelpers, TypeTests) {
  Variant number = 5;
  struct Row {
    Variant v;
    bool isNumber, isString, isDate, isSoftNull;
  } rows[] = {
      {Null(), false, false, false, true},
      {Variant(), false, false, false, false},
      {"", false, true, false, true},
      {L"", false, true, false, true},
      {" ", false, true, false, false},
      {L"x", false, true, false, false},
      {0, true, false, false, false},
      {VarAsType(1, varSmallint), true, false, false, false},
      {VarAsType(1, varByte), true, false, false, false},
      {true, true, false, false, false},
      {1.5f, true, false, false, false},
      {2.5, true, false, false, false},
      {Currency(3), true, false, false, false},
      {VarFromDateTime(1), false, false, true, false},
      {Variant::ByRef(number), true, false, false, false},
      {VarArrayOf({1}), false, false, false, false},
  };
  int n = 0;
  for (const Row& r : rows) {
    EXPECT_EQ(VarIsNumber(r.v), r.isNumber) << "row " << n;
    EXPECT_EQ(VarIsString(r.v), r.isString) << "row " << n;
    EXPECT_EQ(VarIsDate(r.v), r.isDate) << "row " << n;
    EXPECT_EQ(VarIsSoftNull(r.v), r.isSoftNull) << "row " << n++;
  }
}

TEST_F(VariantHelpers, OperandArrays) {
  // The two operands become elements 0 and 1 of a variant array, which lets them differ in type,
  // here an integer and a string.
  Variant between = VarBetweenArrayCreate(1, "z");
  EXPECT_EQ(VarType(between), varArray | varVariant);
  EXPECT_EQ(VarArrayLowBound(between, 1), 0);
  EXPECT_EQ(VarArrayHighBound(between, 1), 1);
  EXPECT_EQ(between[1].AsString(), "z");

  // A new list already holds its first value at index 0. Each added value raises the high bound by
  // one, so two additions take it from 0 to 2, and Null is stored as an element like any other.
  Variant list = VarListArrayCreate(10);
  EXPECT_EQ(VarArrayHighBound(list, 1), 0);
  VarListArrayAddValue(list, "b");
  VarListArrayAddValue(list, Null());
  ASSERT_EQ(VarArrayHighBound(list, 1), 2);
  EXPECT_EQ(list[0].AsInteger(), 10);
  EXPECT_EQ(list[1].AsString(), "b");
  EXPECT_TRUE(VarIsNull(list[2]));
  Variant plain = 5;
  // The target must already be a list; a plain value is not turned into one.
  EXPECT_THROW(VarListArrayAddValue(plain, 1), EVariantError);
}

// ---------------------------------------------------------------------------
// The variant stream

std::string VariantBytes(TMemoryStream& s) {
  // Copies from the start of the stream whatever its position is. The explicit size keeps zero
  // bytes, at which a plain C string would end.
  return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// Writing leaves the position at the end, so it is set back to 0 for the reader. The caller owns
// the stream and must free it.
TMemoryStream* StreamOf(const std::string& bytes) {
  TMemoryStream* s = Create<TMemoryStream>();
  s->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  s->SetPosition(0);
  return s;
}

// The writer picks the shortest integer form by value, not by the variant's type: -1 and 127 fit
// one signed byte (tag 2), -129 and 200 need two (tag 3), 32768 needs four (tag 4). Both short
// forms read back as varSmallint, so the original type is not kept. A string of up to 255 bytes
// has a one-byte length (tag 6), a longer one a four-byte length (tag 12). Booleans, Null and
// Empty are a tag alone.
TEST_F(VariantHelpers, StreamRoundTripByTag) {
  struct Row {
    Variant value;
    int tag;
    int size;           // bytes written
    TVarType readType;  // the type read back
  } rows[] = {
      {-1, 2, 2, varSmallint},
      {127, 2, 2, varSmallint},
      {-129, 3, 3, varSmallint},
      {200, 3, 3, varSmallint},
      {32768, 4, 5, varInteger},
      {70000, 4, 5, varInteger},
      {VarAsType(-2, varSmallint), 2, 2, varSmallint},
      {VarAsType(255, varByte), 3, 3, varSmallint},
      {AnsiString(255, 'x'), 6, 2 + 255, varString},
      {AnsiString(256, 'y'), 12, 5 + 256, varString},
      {"", 6, 2, varString},
      {1.5f, 15, 5, varSingle},
      {0.1, 5, 11, varDouble},
      {-1e300, 5, 11, varDouble},
      {Currency::FromRaw(123456789), 16, 9, varCurrency},
      {VarFromDateTime(45123.75), 17, 9, varDate},
      {L"Gr\u00fc\u00dfe", 18, 5 + 10, varOleStr},
      {true, 9, 1, varBoolean},
      {false, 8, 1, varBoolean},
      {Null(), 0, 1, varNull},
      {Variant(), 13, 1, varEmpty},
      // A type without a tag of its own travels as its text.
      {VarAsType(5, varWord), 6, 3, varString},
  };
  int n = 0;
  for (const Row& r : rows) {
    TMemoryStream s;
    WriteVariantToStream(&s, r.value);
    std::string bytes = VariantBytes(s);
    // Stops the test here if nothing was written, because the next check reads bytes[0].
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), r.tag) << "row " << n;
    EXPECT_EQ(static_cast<int>(bytes.size()), r.size) << "row " << n;
    s.SetPosition(0);
    Variant back = ReadVariantFromStream(&s);
    EXPECT_EQ(VarType(back), r.readType) << "row " << n;
    // The reader must consume exactly what the writer produced, otherwise a following value in the
    // same stream would be read from the wrong place.
    EXPECT_EQ(s.Position(), s.Size()) << "row " << n;
    // Empty is left out because VarCompare gives -1 even for two Empty values; its type check
    // above has to do.
    if (!VarIsEmpty(r.value)) {
      EXPECT_EQ(VarCompare(back, r.value), 0) << "row " << n;
    }
    ++n;
  }
}

TEST_F(VariantHelpers, StreamLayoutIsLittleEndian) {
  TMemoryStream s;
  WriteVariantToStream(&s, 70000);
  // 3 + 250 + 3 = 256 characters, one more than the one-byte length can hold, so the long string
  // form is used.
  const AnsiString text = "aaa" + AnsiString(250, 'b') + "xyz";
  WriteVariantToStream(&s, text);
  WriteVariantToStream(&s, L"A\u20ac");
  // 70000 is 0x00011170 and appears as 70 11 01 00. The string length 256 appears as 00 01 00 00.
  // The wide string's length of 2 counts characters, not bytes, so four bytes follow it. The
  // literals carry explicit sizes because they contain zero bytes.
  std::string expected = std::string("\x04\x70\x11\x01\x00", 5) +
                         std::string("\x0c\x00\x01\x00\x00", 5) + text +
                         std::string("\x12\x02\x00\x00\x00\x41\x00\xac\x20", 9);
  EXPECT_EQ(VariantBytes(s), expected);
}

TEST_F(VariantHelpers, NestedListsKeepTheirShape) {
  Variant nested = VarArrayOf({VarArrayOf({1, "two"}), 3.5, VarArrayOf({})});
  TMemoryStream s;
  WriteVariantToStream(&s, VarArrayOf({VarArrayOf({7, 8})}));
  WriteVariantToStream(&s, nested);
  // A list is tag 1, its count written as an integer with a tag of its own, then the elements. So
  // 01, 02 01 opens the outer list of one, 01, 02 02 the inner list of two, and 02 07 is its first
  // element.
  EXPECT_EQ(VariantBytes(s).substr(0, 8), std::string("\x01\x02\x01\x01\x02\x02\x02\x07", 8));
  s.SetPosition(0);

  Variant one = ReadVariantFromStream(&s);
  ASSERT_TRUE(VarIsArray(one));
  EXPECT_EQ(VarArrayHighBound(one, 1), 0);
  Variant inner = one[0];
  ASSERT_TRUE(VarIsArray(inner));
  EXPECT_EQ(VarArrayHighBound(inner, 1), 1);
  EXPECT_EQ(inner[1].AsInteger(), 8);

  Variant back = ReadVariantFromStream(&s);
  EXPECT_EQ(VarCompare(back, nested), 0);
  // An empty list keeps low bound 0 and so has high bound -1.
  EXPECT_EQ(VarArrayHighBound(back[2], 1), -1);

  // A list with low bound other than 0 is written from its low bound on.
  Variant shifted = VarArrayCreate({3, 4}, varVariant);
  shifted.PutElement({3}, "a");
  shifted.PutElement({4}, "b");
  TMemoryStream t;
  WriteVariantToStream(&t, shifted);
  t.SetPosition(0);
  EXPECT_EQ(VarCompare(ReadVariantFromStream(&t), VarArrayOf({"a", "b"})), 0);
}

// Neither a two-dimensional array nor an error value has a stream form. The catch block is used so
// that the fixed message can be checked along with the exception type.
TEST_F(VariantHelpers, WriteFailures) {
  struct Row {
    Variant value;
  } rows[] = {{VarArrayCreate({0, 1, 0, 1}, varVariant)}, {ErrorValue()}};
  for (const Row& r : rows) {
    TMemoryStream s;
    try {
      WriteVariantToStream(&s, r.value);
      ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), "Stream write error");
    }
  }
}

TEST_F(VariantHelpers, ReadFailuresAreStreamReadErrors) {
  // Where text follows a hex escape, the literal is split in two: in "\x05abc" the letters a, b
  // and c would be read as further hex digits. The explicit sizes keep zero bytes in the rows.
  const std::string rows[] = {
      std::string("\x07", 1),              // tag 7 is not valid
      std::string("\x0a", 1),              // nor 10
      std::string("\x0b", 1),              // nor 11
      std::string("\x0e", 1),              // nor 14
      std::string("\x13", 1),              // nor anything above 18
      std::string("\xff", 1),              //
      std::string("\x04\x01\x02", 3),      // truncated integer
      std::string("\x05\x00\x00\x00", 4),  // truncated extended
      std::string("\x06\x05"
                  "abc",
                  5),                          // string shorter than its length
      std::string("\x0c\x00\x00\x00\x40", 5),  // 1 GB string in a 5-byte stream
      std::string("\x0c\xff\xff\xff\xff", 5),  // negative length
      std::string("\x12\x00\x00\x00\x20"
                  "ab",
                  7),                              // 2^29 wide characters
      std::string("\x01\x04\xff\xff\xff\x7f", 6),  // 2^31-1 elements
      std::string("\x01\x02\xff", 3),              // negative count
      std::string("\x01\x02\x03\x02\x01\x02", 6),  // three elements, two there
      std::string("\x01\x02\x01\x07", 4),          // an invalid element
      std::string(""),                             // nothing at all
  };
  int n = 0;
  for (const std::string& bytes : rows) {
    TMemoryStream* s = StreamOf(bytes);
    try {
      ReadVariantFromStream(s);
      ADD_FAILURE() << "row " << n << ": no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Stream read error") << "row " << n;
    }
    s->Free();
    ++n;
  }
}

TEST_F(VariantHelpers, DeeplyNestedListsFailInsteadOfExhaustingTheStack) {
  // Every 01 02 01 opens a list of one element, and the final 00 is a Null inside the innermost
  // one. The input is well formed, so it is the depth of 200000 that has to be refused, while the
  // 100 levels below must still be accepted.
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += std::string("\x01\x02\x01", 3);
  bytes += std::string("\x00", 1);
  TMemoryStream* s = StreamOf(bytes);
  EXPECT_THROW(ReadVariantFromStream(s), EReadError);
  s->Free();

  // Moderate nesting reads back.
  std::string moderate;
  for (int i = 0; i < 100; ++i) moderate += std::string("\x01\x02\x01", 3);
  moderate += std::string("\x09", 1);
  s = StreamOf(moderate);
  Variant v = ReadVariantFromStream(s);
  // Builds a separate Variant from the element before v, the array that holds it, is overwritten.
  for (int i = 0; i < 100; ++i) v = Variant(v[0]);
  EXPECT_TRUE(v.AsBoolean());
  s->Free();
}

// These fields have no tags, so the reader must call the matching functions in the order of
// writing. Strings have a four-byte length even when short, unlike the short string form of the
// variant stream. -70000 is 0xFFFEEE90, stored as 90 EE FE FF, and a Currency is stored as its raw
// 64-bit integer.
TEST_F(VariantHelpers, PlainFields) {
  TMemoryStream s;
  WriteStringToStream(&s, "abc");
  WriteWideStringToStream(&s, L"d\u00e9");
  WriteByteToStream(&s, 0xFE);
  WriteBooleanToStream(&s, true);
  WriteBooleanToStream(&s, false);
  WriteSmallintToStream(&s, -2);
  WriteWordToStream(&s, 65535);
  WriteIntegerToStream(&s, -70000);
  WriteCurrencyToStream(&s, Currency::FromRaw(-15));
  WriteDateTimeToStream(&s, 2.5);
  const std::string expected = std::string(
                                   "\x03\x00\x00\x00"
                                   "abc",
                                   7) +
                               std::string(
                                   "\x02\x00\x00\x00"
                                   "d\x00\xe9\x00",
                                   8) +
                               std::string("\xfe\x01\x00\xfe\xff\xff\xff\x90\xee\xfe\xff", 11) +
                               std::string("\xf1\xff\xff\xff\xff\xff\xff\xff", 8) +
                               std::string("\x00\x00\x00\x00\x00\x00\x04\x40", 8);
  EXPECT_EQ(VariantBytes(s), expected);

  s.SetPosition(0);
  EXPECT_EQ(ReadStringFromStream(&s), "abc");
  EXPECT_EQ(ReadWideStringFromStream(&s), L"d\u00e9");
  EXPECT_EQ(ReadByteFromStream(&s), 0xFE);
  EXPECT_TRUE(ReadBooleanFromStream(&s));
  EXPECT_FALSE(ReadBooleanFromStream(&s));
  EXPECT_EQ(ReadSmallintFromStream(&s), -2);
  EXPECT_EQ(ReadWordFromStream(&s), 65535);
  EXPECT_EQ(ReadIntegerFromStream(&s), -70000);
  EXPECT_EQ(ReadCurrencyFromStream(&s).Raw(), -15);
  EXPECT_EQ(ReadDateTimeFromStream(&s), 2.5);
  // Everything has been read by now, so even one more byte is an error.
  EXPECT_THROW(ReadByteFromStream(&s), EReadError);

  // Lengths are checked against what is left before anything is allocated.
  TMemoryStream* bad =
      StreamOf(std::string("\xff\xff\xff\x7f"
                           "abc",
                           7));
  // The length claims 2^31-1 bytes where three are left. Read as a count of wide characters the
  // same number would mean almost 4 GB, more than a signed 32-bit byte count can express.
  EXPECT_THROW(ReadStringFromStream(bad), EReadError);
  bad->SetPosition(0);
  EXPECT_THROW(ReadWideStringFromStream(bad), EReadError);
  bad->Free();
}

}  // namespace

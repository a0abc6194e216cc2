// Texts into the engine's native forms of the field types.
#include "FieldNative.h"

#include <gtest/gtest.h>

#include <cstring>

#include "DateUtils.h"
#include "FloatFormat.h"

namespace {

// Reads native bytes back as a T. A wrong size is reported but does not stop the test, so the copy
// is limited to the shorter of the two and missing bytes stay zero.
template <class T>
T NativeAs(const std::string& bytes) {
  T value{};
  EXPECT_EQ(bytes.size(), sizeof value);
  std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
  return value;
}

// Converts with the user's locale, and always for a field called "N", the name expected in the
// error messages.
std::string Native(TFieldType type, const AnsiString& text, int size = 0) {
  return FieldTextToNative(GetUserDefaultLCID(), type, size, text, "N");
}

// True is -1 in 16 bits. Only the first character counts, in either case: " y" is false because
// the space is not skipped, and an empty text is false too.
TEST(FieldTextToNative, BooleansTakeTheirFirstLetter) {
  struct Case {
    const char* text;
    int16_t value;
  } cases[] = {{"1", -1}, {"T", -1}, {"y", -1}, {"true", -1}, {"Yes", -1},
               {"no", 0}, {"0", 0},  {"F", 0},  {"", 0},      {" y", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(NativeAs<int16_t>(Native(ftBoolean, c.text)), c.value) << c.text;
}

TEST(FieldTextToNative, IntegersParseOrRaiseNamingTheField) {
  EXPECT_EQ(NativeAs<int32_t>(Native(ftInteger, "12")), 12);
  EXPECT_EQ(NativeAs<int16_t>(Native(ftSmallint, "-7")), -7);
  // Too large for 32 bits, so it shows that the whole 64-bit value is kept.
  EXPECT_EQ(NativeAs<int64_t>(Native(ftLargeint, "5000000000")), 5000000000LL);
  EXPECT_EQ(NativeAs<uint16_t>(Native(ftWord, "65535")), 65535);
  // The lowest value that still fits; 2147483648 below is one past the highest.
  EXPECT_EQ(NativeAs<int32_t>(Native(ftInteger, "-2147483648")), INT32_MIN);
  // Values the field's width cannot hold are refused rather than cut.
  struct Case {
    // 4294967296 is 2 to the power 32: cut to 32 bits it would silently become 0.
    TFieldType type;
    const char* text;
  } cases[] = {{ftInteger, "x"},
               {ftSmallint, "x"},
               {ftWord, "x"},
               {ftAutoInc, "x"},
               {ftLargeint, "x"},
               {ftInteger, "12a"},
               {ftSmallint, "40000"},
               {ftWord, "-1"},
               {ftInteger, "4294967296"},
               {ftInteger, "2147483648"},
               {ftLargeint, "99999999999999999999"}};
  for (const Case& c : cases) {
    try {
      Native(c.type, c.text);
      ADD_FAILURE() << "no error for " << c.text << " as type " << c.type;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(AnsiString(e.Message()),
                AnsiString("'") + c.text + "' is not a valid integer value for field 'N'");
    }
  }
}

TEST(FieldTextToNative, DatesAndTimesInDaysAndMilliseconds) {
  // Day 0 of TDateTime is day 693594 in the engine's count. 5 January 2020 is 43835 days later,
  // which gives 737429.
  EXPECT_EQ(NativeAs<int32_t>(Native(ftDate, DateToStr(EncodeDate(1899, 12, 30)))), 693594);
  EXPECT_EQ(NativeAs<int32_t>(Native(ftDate, DateToStr(EncodeDate(2020, 1, 5)))), 737429);
  // 13:45:30 is 49530 seconds, in milliseconds.
  EXPECT_EQ(NativeAs<int32_t>(Native(ftTime, TimeToStr(EncodeTime(13, 45, 30, 0)))), 49530000);
  TDateTime stamp = EncodeDate(2020, 1, 5) + EncodeTime(6, 0, 0, 0);
  // Both parts in one double of milliseconds: the day number times 86400000, plus six hours.
  EXPECT_EQ(NativeAs<double>(Native(ftDateTime, DateTimeToStr(stamp))),
            737429.0 * 86400000.0 + 21600000.0);
}

TEST(FieldTextToNative, NumbersTextsAndBytes) {
  EXPECT_EQ(NativeAs<double>(Native(ftFloat, FloatToStr(2.25))), 2.25);
  // The size is the number of decimals, so 12.5 is stored as 12.50. Each byte holds two digits:
  // byte 14 ends the whole part and byte 15 is the fraction.
  OdaBcd bcd = NativeAs<OdaBcd>(Native(ftBCD, FloatToStr(12.5), 2));
  EXPECT_EQ(bcd.precision, 32);
  EXPECT_EQ(bcd.signScale, 2);
  // 32 digits: 30 before the point, then 1250 ends at digit 32.
  EXPECT_EQ(bcd.digits[14], 0x12);
  EXPECT_EQ(bcd.digits[15], 0x50);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(bcd.digits[i], 0) << i;
  for (int i = 16; i < 32; ++i) EXPECT_EQ(bcd.digits[i], 0) << i;
  EXPECT_EQ(Native(ftString, "Abc d"), "Abc d");
  // Bytes are cut to the field's size, but a shorter text is not padded.
  EXPECT_EQ(Native(ftBytes, "abcdef", 3), "abc");
  EXPECT_EQ(Native(ftBytes, "ab", 3), "ab");
}

TEST(FieldTextToNative, OtherTypesRaiseTheEngineError) {
  for (TFieldType type : {ftBlob, ftMemo, ftGraphic, ftUnknown}) {
    try {
      Native(type, "x");
      ADD_FAILURE() << "no error for type " << type;
    } catch (const EDatabaseError& e) {
      // Looks for the error number within the message, so the rest of the wording may differ.
      EXPECT_NE(AnsiString(e.Message()).find("10000"), AnsiString::npos) << e.Message();
    }
  }
}

}  // namespace

/*
 * Checks resource string loading against the real string table linked into the test program, with
 * and without replacements. Tests on the fixture run between ResStringsInitialize and
 * ResStringsFinalize, so each starts with no replacements left from the one before. The last test
 * leaves the fixture out, because it has to see the state before start-up and after shut-down.
 */
#include "ResStrings.h"

#include <gtest/gtest.h>

namespace {

// The texts of ResStrings_test.rc.
constexpr TResStringRec SIndexOutOfRange{nullptr, 61001};
constexpr TResStringRec SMoreButtons{nullptr, 61002};
constexpr TResStringRec SLongText{nullptr, 61003};
// No text has this id, so loading it gives an empty string rather than an error.
constexpr TResStringRec SMissing{nullptr, 61099};

class ResStrings : public testing::Test {
 protected:
  void SetUp() override { ResStringsInitialize(); }
  void TearDown() override { ResStringsFinalize(); }
};

TEST_F(ResStrings, LoadsFromTheStringTableById) {
  EXPECT_EQ(LoadResString(&SIndexOutOfRange), "Toolbar item index out of range");
  EXPECT_EQ(LoadResString(&SMoreButtons), "More Buttons|");
  // Long texts come whole.
  AnsiString text = LoadResString(&SLongText);
  // The length and the last ten characters together show that nothing was cut off or shifted.
  EXPECT_EQ(text.size(), 1500u);
  EXPECT_EQ(text.substr(1490), "0123456789");
  EXPECT_EQ(LoadResString(&SMissing), "");
  // A record naming the module explicitly reads the same table.
  HINSTANCE program = GetModuleHandleW(nullptr);
  TResStringRec explicitModule{&program, 61002};
  EXPECT_EQ(LoadResString(&explicitModule), "More Buttons|");
}

TEST_F(ResStrings, ReplacementWinsUntilRemoved) {
  SetResStringReplacement(&SMoreButtons, "Plus de boutons|");
  EXPECT_EQ(LoadResString(&SMoreButtons), "Plus de boutons|");
  // Any record of the same string sees it; other strings do not.
  TResStringRec sameString{nullptr, 61002};
  // The match goes by module and id, not by the record's address.
  EXPECT_EQ(LoadResString(&sameString), "Plus de boutons|");
  EXPECT_EQ(LoadResString(&SIndexOutOfRange), "Toolbar item index out of range");

  // A second replacement overwrites the first, so one removal below is enough to bring the table's
  // text back.
  SetResStringReplacement(&SMoreButtons, "Mehr|");
  EXPECT_EQ(LoadResString(&SMoreButtons), "Mehr|");
  SetResStringReplacement(&SMissing, "Only replaced");
  EXPECT_EQ(LoadResString(&SMissing), "Only replaced");

  RemoveResStringReplacement(&SMoreButtons);
  EXPECT_EQ(LoadResString(&SMoreButtons), "More Buttons|");
  RemoveResStringReplacement(&SMoreButtons);  // none left: nothing happens
  EXPECT_EQ(LoadResString(&SMissing), "Only replaced");
}

TEST(ResStringsLifetime, ReplacementsLiveBetweenStartUpAndShutDown) {
  EXPECT_THROW(SetResStringReplacement(&SMoreButtons, "x"), EInvalidOperation);
  ResStringsInitialize();
  SetResStringReplacement(&SMoreButtons, "x");
  ResStringsFinalize();
  // Without the list the string table answers.
  EXPECT_EQ(LoadResString(&SMoreButtons), "More Buttons|");
  // Removing without a list must not throw, unlike setting, which does.
  RemoveResStringReplacement(&SMoreButtons);
}

}  // namespace

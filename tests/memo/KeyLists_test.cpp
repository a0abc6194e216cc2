/*
 * Tests the keyword list and the start/stop key list through three ways of filling them: direct
 * calls, text lines of the form name=numbers, and bytes of a stored property. After each fill, the
 * tests read the records back through Info or Key and check the data the lists derive from them,
 * such as match copies, longest lengths and gathered flags. Stream tests either write a list and
 * read it into another, or build the bytes value by value to cover stored forms that differ.
 * Objects made with Create are released by hand with Free. The last test covers the upper-casing
 * routines behind the match copies and resets the installed user routine when it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Filer.h"
#include "Graphics.h"
#include "KeywordList.h"
#include "StartStopKeyList.h"
#include "SysUtils.h"

namespace {

// One row for KeywordsOf. Bit 0 of options makes the keyword case-sensitive, so its match copy
// keeps the text as given.
struct Word {
  const char* text;
  uint8_t options;
};

// Gives each word the same look: no background, red foreground, style 1 and context 1. The Assign
// test reads these values back, so changing them here breaks it. The caller frees the list.
TKeywordList* KeywordsOf(const std::vector<Word>& Words) {
  TKeywordList* list = Create<TKeywordList>();
  for (const Word& w : Words) list->AddKeyword(w.text, w.options, clNone, clRed, 0, 1, 1);
  return list;
}

// The caller owns the returned list and must free it.
TStringList* LinesOf(const std::vector<std::string>& Lines) {
  TStringList* s = Create<TStringList>();
  for (const std::string& l : Lines) s->Add(l);
  return s;
}

// The bytes a writer gives for the properties an object defines.
std::string Written(TPersistent* Instance) {
  TMemoryStream* s = Create<TMemoryStream>();
  TWriter* w = Create<TWriter>(s);
  w->WriteProperties(Instance);
  w->Free();
  // The bytes are copied with an explicit size because they may contain zeros, and before the
  // stream that holds them is freed. An object that stores nothing gives an empty string.
  std::string out(static_cast<const char*>(s->Memory()), static_cast<size_t>(s->Size()));
  s->Free();
  return out;
}

// Reads one property (its name and value) from Bytes into Instance.
void ReadInto(TPersistent* Instance, const std::string& Bytes) {
  TMemoryStream* s = Create<TMemoryStream>();
  s->WriteBuffer(Bytes.data(), static_cast<int>(Bytes.size()));
  // Writing left the position at the end. The reader has to start at the property name.
  s->SetPosition(0);
  TReader* r = Create<TReader>(s);
  try {
    r->ReadProperty(Instance);
  } catch (...) {
    // Both objects are freed before the exception goes on, so a failed read leaks nothing and the
    // test still sees the error.
    r->Free();
    s->Free();
    throw;
  }
  EXPECT_EQ(s->Size(), s->Position()) << "the whole value is read";
  r->Free();
  s->Free();
}

// A stored property built value by value, as older programs wrote them.
class Fixture {
 public:
  // Writes the property name and opens the list, so the calls that follow add only item values, in
  // the order the reader expects them.
  explicit Fixture(const char* Name) : s_(Create<TMemoryStream>()), w_(Create<TWriter>(s_)) {
    w_->WriteStr(Name);
    w_->WriteListBegin();
  }
  ~Fixture() {
    w_->Free();
    s_->Free();
  }
  // Returns the object itself so that a whole property can be written as one chained expression.
  Fixture& Str(const char* V) {
    w_->WriteString(V);
    return *this;
  }
  Fixture& Wide(const wchar_t* V) {
    w_->WriteWideString(V);
    return *this;
  }
  // Writes each number as a separate value. For a keyword the order is options, style, context,
  // cursor, foreground, background, then any extras.
  Fixture& Ints(std::initializer_list<int> V) {
    for (int v : V) w_->WriteInteger(v);
    return *this;
  }
  Fixture& Bool(bool V) {
    w_->WriteBoolean(V);
    return *this;
  }
  // Closes the list, so it must be the last call and made once; a second call would write another
  // list end. The result is a copy and outlives a temporary Fixture.
  std::string Bytes() {
    w_->WriteListEnd();
    return std::string(static_cast<const char*>(s_->Memory()), static_cast<size_t>(s_->Size()));
  }

 private:
  // Must stay declared before the writer: members are initialised in declaration order, and the
  // writer is constructed on this stream.
  TMemoryStream* s_;
  TWriter* w_;
};

}  // namespace

// ---- keyword list: derived data

TEST(KeywordList, AllFlagsAndMatchKeys) {
  struct Case {
    const char* name;
    std::vector<Word> words;
    uint8_t allFlags;
    std::vector<std::string> matchKeys;
    int maxLength;
  };
  // Bit 0 of AllFlags survives only if every keyword has it, while bits 2 and 3 are set if one
  // keyword has them. Bit 1 is not gathered: options 5, 9 and 3 give 13, without the 2 of the last
  // word. In the final case the 4 lacks bit 0, so the result is 4 and "x" matches as "X".
  const Case cases[] = {
      {"all case-sensitive", {{"abc", 1}, {"Defgh", 1}}, 1, {"abc", "Defgh"}, 5},
      {"one case-insensitive", {{"abc", 1}, {"Def", 0}}, 0, {"abc", "DEF"}, 3},
      {"bits 2 and 3 gathered",
       {{"a", 1 | 4}, {"bb", 1 | 8}, {"c", 1 | 2}},
       1 | 4 | 8,
       {"a", "bb", "c"},
       2},
      {"bits gathered without bit 0", {{"x", 4}, {"y", 1}}, 4, {"X", "y"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKeywordList* list = KeywordsOf(c.words);
    EXPECT_EQ(c.allFlags, list->AllFlags());
    EXPECT_EQ(c.maxLength, list->MaxKeyLength());
    for (size_t i = 0; i < c.matchKeys.size(); ++i) {
      EXPECT_EQ(c.matchKeys[i], list->Info(static_cast<int>(i))->MatchKey);
      EXPECT_EQ(static_cast<int>(std::string(c.words[i].text).size()),
                list->Info(static_cast<int>(i))->KeyLength);
    }
    list->Free();
  }
}

// Adds through the base class pointer, as code that knows only string lists would. The result must
// still be a full record with default values, not just a text.
TEST(KeywordList, StringListAddGivesAKeywordWithoutColours) {
  TKeywordList* list = Create<TKeywordList>();
  TStrings* strings = list;
  EXPECT_EQ(0, strings->Add("begin"));
  TKeyInfoLen* k = list->Info(0);
  EXPECT_EQ("begin", k->Keyword);
  EXPECT_EQ(0, k->KeyOptions);
  EXPECT_EQ(0, k->Style);
  EXPECT_EQ(0, k->Context);
  EXPECT_EQ(0, k->Cursor);
  EXPECT_EQ(clNone, k->Foreground);
  EXPECT_EQ(clNone, k->Background);
  // The OR is zero only if all three extras are zero.
  EXPECT_EQ(0, k->Extra1 | k->Extra2 | k->Extra3);
  // Options 0: not case-sensitive.
  EXPECT_EQ("BEGIN", k->MatchKey);
  EXPECT_EQ(0, list->AllFlags() & 1);
  EXPECT_EQ("begin", strings->Strings(0));
  list->Free();
}

// While an update is open, the record exists but its match copy is empty and the maximum length is
// still 0. Code that searches the list must therefore wait for EndUpdate.
TEST(KeywordList, DerivedDataWaitsForTheEndOfAnUpdate) {
  TKeywordList* list = Create<TKeywordList>();
  list->BeginUpdate();
  list->AddKeyword("while", 0, clNone, clNone, 0, 1, 0);
  EXPECT_EQ(1, list->Updating());
  EXPECT_EQ(0, list->MaxKeyLength());
  EXPECT_EQ("", list->Info(0)->MatchKey);
  list->EndUpdate();
  EXPECT_EQ(0, list->Updating());
  EXPECT_EQ(5, list->MaxKeyLength());
  EXPECT_EQ("WHILE", list->Info(0)->MatchKey);
  // Deleting the longest shortens the maximum at once.
  list->Add("do");
  // Removes "while", so the maximum falls from 5 to the 2 of "do".
  list->Delete(0);
  EXPECT_EQ(2, list->MaxKeyLength());
  list->Clear();
  EXPECT_EQ(0, list->MaxKeyLength());
  // With no keyword to clear it, bit 0 is set again, just as in a list where all are
  // case-sensitive.
  EXPECT_EQ(1, list->AllFlags());
  EXPECT_THROW(list->Delete(0), EStringListError);
  list->Free();
}

TEST(KeywordList, SetUpperCaseTypeRebuildsOnlyCaseInsensitiveKeys) {
  // 0xE9 and 0xC9 are the small and capital e acute of the ANSI code page.
  TKeywordList* list = KeywordsOf({{"\xE9t\xE9", 0}, {"\xE9t\xE9", 1}});
  // The ASCII rule is the one in force on a new list. It raises the "t" and leaves both 0xE9 bytes
  // alone.
  EXPECT_EQ("\xE9T\xE9", list->Info(0)->MatchKey);
  list->SetUpperCaseType(lmuAnsi);
  EXPECT_EQ(lmuAnsi, list->UpperCaseType());
  EXPECT_EQ("\xC9T\xC9", list->Info(0)->MatchKey);
  EXPECT_EQ("\xE9t\xE9", list->Info(1)->MatchKey);
  list->SetUpperCaseType(lmuAscii);
  // Going back restores 0xE9, which shows that the match copy is remade from Keyword. Remade from
  // the previous match copy, it would keep 0xC9, since the ASCII rule does not touch that byte.
  EXPECT_EQ("\xE9T\xE9", list->Info(0)->MatchKey);
  list->Free();
}

TEST(KeywordList, AssignCopiesRecordsFromAKeywordListOnly) {
  TKeywordList* source = KeywordsOf({{"one", 1}, {"two", 2}});
  // Set on the record itself, because AddKeyword takes no extras. It shows that Assign copies
  // whole records and not only what AddKeyword receives.
  source->Info(1)->Extra2 = 7;
  TKeywordList* list = Create<TKeywordList>();
  list->Add("old");
  list->Assign(source);
  ASSERT_EQ(2, list->Count());
  EXPECT_EQ(clRed, list->Info(0)->Foreground);
  EXPECT_EQ(2, list->Info(1)->KeyOptions);
  EXPECT_EQ(7, list->Info(1)->Extra2);
  EXPECT_EQ("TWO", list->Info(1)->MatchKey);
  // The records must be separate objects, so that each list can change or free its own.
  EXPECT_NE(source->Info(0), list->Info(0));
  TKeyHeader h;
  list->KeyHeader(1, h);
  EXPECT_EQ(2, h.KeyOptions);
  EXPECT_EQ(1, h.Style);
  EXPECT_EQ(1, h.Context);
  EXPECT_EQ(clRed, h.Foreground);
  EXPECT_EQ(clNone, h.Background);

  // A plain string list has only texts to give, so the old records are replaced by one with
  // default colours and context 0.
  TStringList* plain = LinesOf({"alpha"});
  list->Assign(plain);
  ASSERT_EQ(1, list->Count());
  EXPECT_EQ(clNone, list->Info(0)->Foreground);
  EXPECT_EQ(0, list->Info(0)->Context);
  plain->Free();
  list->Free();
  source->Free();
}

// ---- value lists

TEST(KeywordList, ValueLists) {
  TKeywordList* list = Create<TKeywordList>();
  // The numbers are options, style, context, cursor, foreground and background; the two extras may
  // be missing. Blanks around the name belong to the keyword, and a line without "=" is skipped,
  // which leaves two keywords of three lines.
  TStringList* lines =
      LinesOf({" Fixes =0,1,1,0,4227327,16777215", "no value here", "if=3,2,5,4,1,2"});
  list->Add("gone");
  list->LoadFromValueList(lines);
  ASSERT_EQ(2, list->Count());
  EXPECT_EQ(" Fixes ", list->Info(0)->Keyword);
  EXPECT_EQ(4227327, list->Info(0)->Foreground);
  EXPECT_EQ(16777215, list->Info(0)->Background);
  EXPECT_EQ(3, list->Info(1)->KeyOptions);
  EXPECT_EQ(2, list->Info(1)->Style);
  EXPECT_EQ(5, list->Info(1)->Context);
  EXPECT_EQ(4, list->Info(1)->Cursor);

  // The loaded lines had no extras, but saving always writes two, plus a closing comma. Extra3 has
  // no place in this form; only the stream keeps it.
  list->Info(1)->Extra1 = 8;
  list->Info(1)->Extra2 = 9;
  TStringList* saved = Create<TStringList>();
  list->SaveToValueList(saved);
  ASSERT_EQ(2, saved->Count());
  EXPECT_EQ(" Fixes =0,1,1,0,4227327,16777215,0,0,", saved->Strings(0));
  EXPECT_EQ("if=3,2,5,4,1,2,8,9,", saved->Strings(1));
  saved->Free();
  lines->Free();
  list->Free();
}

TEST(StartStopKeyList, ValueLists) {
  TStartStopKeyList* keys = Create<TStartStopKeyList>();
  // The name is split at "|" into start and stop key, and the seventh number holds the key flags.
  // "//" has no bar, so all of it is the start key, the stop key is empty, and the flag value 1
  // lets the paragraph end close it.
  TStringList* lines =
      LinesOf({"/*|*/=0,1,2,0,255,536870911,0", "//=1,4,3,0,0,0,1", "skipped line"});
  keys->LoadFromValueList(lines);
  ASSERT_EQ(2, keys->Count());
  const StartStopInfo* a = keys->Key(0);
  EXPECT_STREQ("/*", a->StartKey);
  EXPECT_STREQ("*/", a->StopKey);
  EXPECT_EQ(1, a->Style);  // bold
  EXPECT_EQ(2, a->Context);
  EXPECT_EQ(clRed, a->Foreground);
  EXPECT_EQ(clNone, a->Background);
  EXPECT_EQ(0, a->KeyFlags & kfParagraphEnd);
  const StartStopInfo* b = keys->Key(1);
  EXPECT_STREQ("//", b->StartKey);
  EXPECT_STREQ("", b->StopKey);
  EXPECT_EQ(0, b->StopLength);
  EXPECT_EQ(kfParagraphEnd, b->KeyFlags);
  // A paragraph-end key needs room for the break in the stop window.
  EXPECT_EQ(2, keys->MaxStopLength());
  EXPECT_EQ(2, keys->MaxStartLength());

  TStringList* saved = Create<TStringList>();
  keys->SaveToValueList(saved);
  ASSERT_EQ(2, saved->Count());
  // The two extras missing from the input are saved as zeros. An empty stop key keeps its bar, as
  // the next line shows.
  EXPECT_EQ("/*|*/=0,1,2,0,255,536870911,0,0,0,", saved->Strings(0));
  EXPECT_EQ("//|=1,4,3,0,0,0,1,0,0,", saved->Strings(1));

  // Saved names are the match copies: case-insensitive keys are upper-cased.
  keys->ClearKeys();
  keys->AddKey("rem", "end", false, 0, 0, 0, 0, 0, 0);
  saved->Clear();
  keys->SaveToValueList(saved);
  EXPECT_EQ("REM|END=0,0,0,0,0,0,0,0,0,", saved->Strings(0));

  // A nil list empties the keys.
  keys->LoadFromValueList(nullptr);
  EXPECT_EQ(0, keys->Count());
  saved->Free();
  lines->Free();
  keys->Free();
}

// Lines are added one at a time with no rollback. The bad middle line raises the error, so the
// list holds the first key, neither the failing one nor the one after it.
TEST(KeyValueLists, ANonNumericValueRaisesTheConversionErrorAndKeepsEarlierLines) {
  TStringList* keyLines = LinesOf({"a|b=0,0,1,0,0,0,0", "c|d=0,x,1,0,0,0,0", "e|f=0,0,1,0,0,0,0"});
  TStartStopKeyList* keys = Create<TStartStopKeyList>();
  EXPECT_THROW(keys->LoadFromValueList(keyLines), EConvertError);
  ASSERT_EQ(1, keys->Count());
  EXPECT_STREQ("a", keys->Key(0)->StartKey);

  // Here the middle line is too short rather than malformed. With only three of the six required
  // numbers, it fails with the same conversion error; only the extras may be left out.
  TStringList* wordLines = LinesOf({"one=0,0,1,0,0,0", "two=0,0,1", "three=0,0,1,0,0,0"});
  TKeywordList* words = Create<TKeywordList>();
  EXPECT_THROW(words->LoadFromValueList(wordLines), EConvertError);
  ASSERT_EQ(1, words->Count());
  EXPECT_EQ("one", words->Get(0));
  words->Free();
  wordLines->Free();
  keys->Free();
  keyLines->Free();
}

// ---- start/stop keys: derived data

TEST(StartStopKeyList, AddKeyDerivesMatchesFlagsAndSameStart) {
  // The boolean argument of AddKey marks a key that ends with the paragraph, and the last argument
  // is the options. Whole-word matching is bit 1 of the options, not the boolean.
  TStartStopKeyList* keys = Create<TStartStopKeyList>();
  EXPECT_EQ(1, keys->AllFlags());
  keys->AddKey("<!--", "-->", false, 0, 0, 0, 1, 0, 1 | 4);
  EXPECT_EQ(1 | 4, keys->AllFlags());
  // Options 10 lack bit 0, so the gathered flags go from 5 to 4 and gain 8, giving 12. Bit 1 is
  // left out here too.
  keys->AddKey("rem", "", true, 0, 0, 0, 1, 0, 2 | 8);
  keys->AddKey("<!--", ">", false, 0, 0, 0, 1, 0, 1 | 4);
  // Shares its start with key 1 because the match copies are compared: "rem" without case
  // sensitivity becomes "REM". The stop key and the paragraph-end setting may differ. The next key
  // has the same start but options 2 instead of 10, so it gets -1.
  keys->AddKey("REM", "x", false, 0, 0, 0, 1, 0, 2 | 8);
  keys->AddKey("rem", "y", false, 0, 0, 0, 1, 0, 2);
  EXPECT_EQ(4 | 8, keys->AllFlags());
  EXPECT_STREQ("<!--", keys->Key(0)->StartMatch);
  EXPECT_STREQ("REM", keys->Key(1)->StartMatch);
  EXPECT_STREQ("rem", keys->Key(1)->StartKey);
  EXPECT_EQ(4, keys->MaxStartLength());
  EXPECT_EQ(3, keys->MaxStopLength());
  // Same options and the same start: the first such earlier key.
  EXPECT_EQ(-1, keys->Key(0)->SameStartIndex);
  EXPECT_EQ(-1, keys->Key(1)->SameStartIndex);
  EXPECT_EQ(0, keys->Key(2)->SameStartIndex);
  EXPECT_EQ(1, keys->Key(3)->SameStartIndex);
  EXPECT_EQ(-1, keys->Key(4)->SameStartIndex);  // other options

  // The separators include the characters of "<!--" other than "!", but no letters, so both ends
  // of "rem" are non-separators.
  TSysCharSet seps;
  for (char c : std::string(" <>-")) seps.Include(c);
  EXPECT_FALSE(keys->Prepared());
  keys->Prepare(seps);
  EXPECT_TRUE(keys->Prepared());
  // Whole-word keys need separators only next to their own non-separator ends.
  const StartStopInfo* rem = keys->Key(1);
  EXPECT_TRUE(rem->NeedSepBeforeStart);
  EXPECT_TRUE(rem->NeedSepAfterStart);
  EXPECT_FALSE(rem->NeedSepBeforeStop);  // no stop key
  const StartStopInfo* html = keys->Key(0);
  EXPECT_FALSE(html->NeedSepBeforeStart);  // not whole word
  // Adding a key makes the prepared data stale, so Prepare has to be called again before the list
  // counts as prepared.
  keys->AddKey("a", "b", false, 0, 0, 0, 0, 0, 1);
  EXPECT_FALSE(keys->Prepared());

  keys->ClearKeys();
  EXPECT_EQ(0, keys->Count());
  EXPECT_EQ(1, keys->AllFlags());
  EXPECT_EQ(1, keys->BlockCount());
  keys->Free();
}

// The accented byte sits at the outer end of each start and stop key, so both match copies are
// checked. The two keys differ in bit 0 of the options, which decides whether the copy is remade.
TEST(StartStopKeyList, SetUpperCaseTypeRemakesOnlyCaseInsensitiveMatches) {
  TStartStopKeyList* keys = Create<TStartStopKeyList>();
  keys->AddKey("\xE9[", "]\xE9", false, 0, 0, 0, 0, 0, 0);
  keys->AddKey("\xE9{", "}\xE9", false, 0, 0, 0, 0, 0, 1);
  EXPECT_STREQ("\xE9[", keys->Key(0)->StartMatch);
  keys->SetUpperCaseType(lmuAnsi);
  EXPECT_STREQ("\xC9[", keys->Key(0)->StartMatch);
  EXPECT_STREQ("]\xC9", keys->Key(0)->StopMatch);
  EXPECT_STREQ("\xE9{", keys->Key(1)->StartMatch);
  EXPECT_STREQ("}\xE9", keys->Key(1)->StopMatch);
  keys->Free();
}

// ---- streams

TEST(KeywordList, StringsWrittenAndReadBack) {
  TKeywordList* list = KeywordsOf({{"Case", 1}, {"word", 0}});
  // Distinct values, two of them negative, reveal swapped fields or a lost sign after the round
  // trip.
  list->Info(1)->Extra1 = 11;
  list->Info(1)->Extra2 = -12;
  list->Info(1)->Extra3 = 13;
  list->Info(1)->Cursor = -21;
  std::string bytes = Written(list);
  TKeywordList* back = Create<TKeywordList>();
  // Must be gone after reading: the stored items replace the old ones instead of joining them.
  back->Add("stale");
  ReadInto(back, bytes);
  ASSERT_EQ(2, back->Count());
  for (int i = 0; i < 2; ++i) {
    const TKeyInfoLen* a = list->Info(i);
    const TKeyInfoLen* b = back->Info(i);
    EXPECT_EQ(a->Keyword, b->Keyword);
    EXPECT_EQ(a->MatchKey, b->MatchKey);
    EXPECT_EQ(a->KeyOptions, b->KeyOptions);
    EXPECT_EQ(a->Style, b->Style);
    EXPECT_EQ(a->Context, b->Context);
    EXPECT_EQ(a->Cursor, b->Cursor);
    EXPECT_EQ(a->Foreground, b->Foreground);
    EXPECT_EQ(a->Background, b->Background);
    EXPECT_EQ(a->Extra1, b->Extra1);
    EXPECT_EQ(a->Extra2, b->Extra2);
    EXPECT_EQ(a->Extra3, b->Extra3);
  }
  // Only the "word" keyword is case-insensitive, so this shows that the gathered flags are rebuilt
  // after a read.
  EXPECT_EQ(0, back->AllFlags() & 1);
  // An empty list stores nothing.
  TKeywordList* empty = Create<TKeywordList>();
  // Not even the property name is written.
  EXPECT_EQ("", Written(empty));
  empty->Free();
  back->Free();
  list->Free();
}

TEST(KeywordList, StringsInTheOlderForms) {
  struct Case {
    const char* name;
    std::string bytes;
    uint8_t options;
    int extra1, extra2, extra3;
  };
  // Adding 128 to the first integer marks the newer form, which has three extras. The mark is
  // removed on reading: 131 gives options 3. Without it, the item has either no extras or two, and
  // Extra3 stays 0.
  const Case cases[] = {
      {"the update form's item",
       Fixture("Strings").Str(" Fixes ").Ints({128, 1, 1, 0, 4227327, 16777215, 0, 0, 0}).Bytes(),
       0, 0, 0, 0},
      {"newer form with extras",
       Fixture("Strings")
           .Str(" Fixes ")
           .Ints({128 | 3, 1, 1, 0, 4227327, 16777215, 4, 5, 6})
           .Bytes(),
       3, 4, 5, 6},
      {"older form without extras",
       Fixture("Strings").Str(" Fixes ").Ints({2, 1, 1, 0, 4227327, 16777215}).Bytes(), 2, 0, 0, 0},
      {"older form with two extras",
       Fixture("Strings").Str(" Fixes ").Ints({1, 1, 1, 0, 4227327, 16777215, 7, 8}).Bytes(), 1, 7,
       8, 0},
      {"a wide string",
       Fixture("Strings").Wide(L" Fixes ").Ints({128, 1, 1, 0, 4227327, 16777215, 0, 0, 0}).Bytes(),
       0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKeywordList* list = Create<TKeywordList>();
    ReadInto(list, c.bytes);
    ASSERT_EQ(1, list->Count());
    const TKeyInfoLen* k = list->Info(0);
    EXPECT_EQ(" Fixes ", k->Keyword);
    EXPECT_EQ(c.options, k->KeyOptions);
    EXPECT_EQ(1, k->Style);  // bold
    EXPECT_EQ(1, k->Context);
    EXPECT_EQ(0, k->Cursor);
    EXPECT_EQ(4227327, k->Foreground);
    EXPECT_EQ(16777215, k->Background);
    EXPECT_EQ(c.extra1, k->Extra1);
    EXPECT_EQ(c.extra2, k->Extra2);
    EXPECT_EQ(c.extra3, k->Extra3);
    // Only bit 0 decides: options 2 still give the upper-cased copy.
    EXPECT_EQ(c.options & 1 ? " Fixes " : " FIXES ", k->MatchKey);
    list->Free();
  }
  // Two older items without extras follow each other.
  TKeywordList* list = Create<TKeywordList>();
  // After six integers the next value is a string, so the reader must check its type before taking
  // it as an extra. Otherwise "b" would be lost as an item of its own.
  ReadInto(list, Fixture("Strings")
                     .Str("a")
                     .Ints({0, 0, 1, 0, 0, 0})
                     .Str("b")
                     .Ints({0, 0, 2, 0, 0, 0})
                     .Bytes());
  ASSERT_EQ(2, list->Count());
  EXPECT_EQ(2, list->Info(1)->Context);
  list->Free();
}

TEST(StartStopKeyList, KeysWrittenAndReadBack) {
  TStartStopKeyList* keys = Create<TStartStopKeyList>();
  keys->AddKey("Begin", "End", false, clYellow, clBlue, -3, 7, 2, 0);
  keys->AddKey("{", "}", true, clNone, clGreen, 5, 9, 1, 1 | 2);
  StartStopInfo* b = keys->Key(1);
  b->Extra1 = 100;
  b->Extra2 = -200;
  b->Extra3 = 3;
  // Adds a second flag to the paragraph-end flag, 0x01, that the true argument set. Together they
  // are the 0x05 expected after reading.
  b->KeyFlags |= 0x04;
  std::string bytes = Written(keys);
  TStartStopKeyList* back = Create<TStartStopKeyList>();
  back->AddKey("x", "y", false, 0, 0, 0, 0, 0, 0);
  ReadInto(back, bytes);
  ASSERT_EQ(2, back->Count());
  // The match copies are stored: the case-insensitive key comes back upper-cased.
  EXPECT_STREQ("BEGIN", back->Key(0)->StartKey);
  EXPECT_STREQ("END", back->Key(0)->StopKey);
  EXPECT_STREQ("{", back->Key(1)->StartKey);
  for (int i = 0; i < 2; ++i) {
    const StartStopInfo* x = keys->Key(i);
    const StartStopInfo* y = back->Key(i);
    EXPECT_EQ(x->KeyOptions, y->KeyOptions);
    EXPECT_EQ(x->Style, y->Style);
    EXPECT_EQ(x->Context, y->Context);
    EXPECT_EQ(x->Cursor, y->Cursor);
    EXPECT_EQ(x->Foreground, y->Foreground);
    EXPECT_EQ(x->Background, y->Background);
    EXPECT_EQ(x->KeyFlags, y->KeyFlags);
    EXPECT_EQ(x->Extra1, y->Extra1);
    EXPECT_EQ(x->Extra2, y->Extra2);
    EXPECT_EQ(x->Extra3, y->Extra3);
  }
  EXPECT_EQ(0x05, back->Key(1)->KeyFlags);
  // Reading replaces the keys, so the list needs Prepare again.
  EXPECT_FALSE(back->Prepared());
  TStartStopKeyList* empty = Create<TStartStopKeyList>();
  EXPECT_EQ("", Written(empty));
  empty->Free();
  back->Free();
  keys->Free();
}

TEST(StartStopKeyList, KeysInEveryForm) {
  struct Case {
    const char* name;
    std::string bytes;
    uint8_t options;
    uint8_t keyFlags;
    int extra1, extra2, extra3;
  };
  // The forms also differ in order. Newer items have the boolean first and then two extras and a
  // packed integer; older ones have their extras, if present, before the boolean. In the packed
  // integer the low four bits are flags and the next bits Extra3: 0x35 gives flags 5 and Extra3 3.
  // The boolean can only add 0x01, so false leaves the 5 unchanged.
  const Case cases[] = {
      {"newer form: the packed integer holds the flags and Extra3",
       Fixture("Keys")
           .Str("<")
           .Str(">")
           .Ints({128 | 1, 1, 2, 3, 4, 5})
           .Bool(false)
           .Ints({6, 7, 0x35})
           .Bytes(),
       1, 0x05, 6, 7, 3},
      {"newer form: the boolean adds the paragraph end",
       Fixture("Keys")
           .Str("<")
           .Str(">")
           .Ints({128, 1, 2, 3, 4, 5})
           .Bool(true)
           .Ints({0, 0, 0x20})
           .Bytes(),
       0, 0x01, 0, 0, 2},
      {"older form without extras",
       Fixture("Keys").Str("<").Str(">").Ints({1, 1, 2, 3, 4, 5}).Bool(true).Bytes(), 1, 0x01, 0, 0,
       0},
      {"older form with two extras",
       Fixture("Keys").Str("<").Str(">").Ints({2, 1, 2, 3, 4, 5, 8, 9}).Bool(false).Bytes(), 2, 0,
       8, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStartStopKeyList* keys = Create<TStartStopKeyList>();
    ReadInto(keys, c.bytes);
    ASSERT_EQ(1, keys->Count());
    const StartStopInfo* k = keys->Key(0);
    EXPECT_STREQ("<", k->StartKey);
    EXPECT_STREQ(">", k->StopKey);
    EXPECT_EQ(c.options, k->KeyOptions);
    EXPECT_EQ(1, k->Style);
    EXPECT_EQ(2, k->Context);
    EXPECT_EQ(3, k->Cursor);
    EXPECT_EQ(4, k->Foreground);
    EXPECT_EQ(5, k->Background);
    EXPECT_EQ(c.keyFlags, k->KeyFlags);
    EXPECT_EQ(c.extra1, k->Extra1);
    EXPECT_EQ(c.extra2, k->Extra2);
    EXPECT_EQ(c.extra3, k->Extra3);
    keys->Free();
  }
}

// ---- upper-casing routines

namespace {
int g_userCalls = 0;
// Lowers letters on purpose, so its result cannot be confused with that of a built-in upper-casing
// routine. Bytes outside A to Z stay as they are.
void LowerAll(char* Text, int Length) {
  ++g_userCalls;
  for (int i = 0; i < Length; ++i)
    if (Text[i] >= 'A' && Text[i] <= 'Z') Text[i] = static_cast<char>(Text[i] + 32);
}
}  // namespace

TEST(UpperCasing, TheThreeRoutines) {
  struct Case {
    TlmUpperCase type;
    bool installed;
    std::string expected;
  };
  const Case cases[] = {
      {lmuAscii, false, "AB\xE9Z1"},
      {lmuAnsi, false, "AB\xC9Z1"},
      {lmuUserDefined, false, "AB\xE9Z1"},  // ASCII while none is installed
      {lmuUserDefined, true, "ab\xE9z1"},
  };
  for (const Case& c : cases) {
    // Set anew for each case, because the routine is shared by all callers and would otherwise
    // carry over from the case before.
    SetUserUpperCaseProc(c.installed ? LowerAll : nullptr);
    std::string s = "aB\xE9z1";
    // Works in place on exactly the given number of characters, so the length of the string cannot
    // change.
    UpperCaseBy(c.type, s.data(), static_cast<int>(s.size()));
    EXPECT_EQ(c.expected, s) << c.type << c.installed;
  }
  // Removes the routine so that tests run later in the same process do not pick it up.
  SetUserUpperCaseProc(nullptr);
}

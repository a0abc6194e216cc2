// Guessing the delimiter and the qualifier of a text file's first line, and
// splitting lines into field values.
#include "ImportText.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace import_text_test {

TEST(ImportText, TheDelimiterAndTheQualifierAreGuessedFromTheFirstLine) {
  struct Case {
    const char* line;
    const char* delimiter;
  } delimiters[] = {
      {"a,b,c", ","},       // two commas, no tab
      {"a\tb\tc,d", "\t"},  // two tabs, one comma
      {"a\tb,c", ","},      // as many of each
      {"", ","},            // an empty file
      {"abc", ","},         // neither
  };
  for (const Case& c : delimiters) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(DelimiterOfFirstLine(c.line), c.delimiter);
  }
  struct QCase {
    const char* line;
    const char* qualifier;
  } qualifiers[] = {
      {"a,\"b,c", ""},    // one double quote
      {"\"a\",b", "\""},  // two
      {"\"a\",\"b\"", "\""},
      {"'a','b'", ""},  // the single quote is never guessed
      {"", ""},
  };
  for (const QCase& c : qualifiers) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(QualifierOfFirstLine(c.line), c.qualifier);
  }
}

TEST(ImportText, LinesSplitIntoTheirFieldValues) {
  using Fields = std::vector<std::string>;
  struct Case {
    std::string line, delimiter, qualifier;
    Fields fields;
  } cases[] = {
      {"\"a,b\",c", ",", "\"", {"a,b", "c"}},
      {"\"a\"\"b\"", ",", "\"", {"a\"b"}},
      // An unquoted field keeps its text while the qualifier is in force.
      {"x,\"y\"", ",", "\"", {"x", "y"}},
      {"Mail,anna,\"s3cret, really\"", ",", "\"", {"Mail", "anna", "s3cret, really"}},
      // Blanks before the opening qualifier are skipped.
      {" \"y\",z", ",", "\"", {"y", "z"}},
      // A qualifier that opens no well-formed field (closed, then the
      // delimiter or the line's end) is text of its field.
      {"\"ab\"c", ",", "\"", {"\"ab\"c"}},
      {"Bank,anna,\"x9!q", ",", "\"", {"Bank", "anna", "\"x9!q"}},
      {"\"x,y", ",", "\"", {"\"x", "y"}},
      {"\"a\" ,b", ",", "\"", {"\"a\" ", "b"}},
      {"\"\"x,y", ",", "\"", {"\"\"x", "y"}},
      {"\"\",y", ",", "\"", {"", "y"}},
      {"\"a\"\"\",y", ",", "\"", {"a\"", "y"}},
      {"", ",", "\"", {""}},
      {"", ",", "", {""}},
      // Without a qualifier the double quote is an ordinary character.
      {"\"a,b\"", ",", "", {"\"a", "b\""}},
      {"a\tb c\t,d", "\t", "", {"a", "b c", ",d"}},
      {"a;b;;c", ";", "", {"a", "b", "", "c"}},
      {"'a;b';c", ";", "'", {"a;b", "c"}},
      // No delimiter: the whole line is one field.
      {"a,b\tc", "", "", {"a,b\tc"}},
      {"a,b,", ",", "", {"a", "b", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " / " + c.delimiter + " / " + c.qualifier);
    Fields got;
    for (const AnsiString& value : SplitImportLine(c.line, c.delimiter, c.qualifier))
      got.push_back(value);
    EXPECT_EQ(got, c.fields);
  }
}

// A quoted field may span lines when it is well formed and the file's other
// records show that its record runs over them; a quote that opens none
// swallows no line below it, whatever quotes come later.
TEST(ImportText, OnlyWellFormedQuotedFieldsSpanLines) {
  using Records = std::vector<std::vector<std::string>>;
  const struct {
    const char* text;
    Records records;
  } cases[] = {
      {"Bank,anna,\"x9!q\r\nMail,bob,p4ss\r\nShop,carl,\"zz\r\nWeb,dan,w3b\r\n",
       {{"Bank", "anna", "\"x9!q"},
        {"Mail", "bob", "p4ss"},
        {"Shop", "carl", "\"zz"},
        {"Web", "dan", "w3b"}}},
      {"a,\"two\r\nlines\",p\r\nb,\"q,r\r\n", {{"a", "two\r\nlines", "p"}, {"b", "\"q", "r"}}},
      // Read one by one the lines are records as wide as the file's own:
      // nothing is joined.
      {"a,\"two\r\nlines\",p\r\nb,\"q\r\n", {{"a", "\"two"}, {"lines\"", "p"}, {"b", "\"q"}}},
      {"a,\"x\r\nb,\"say \"\"hi\"\"\r\nthen\"\r\n", {{"a", "\"x"}, {"b", "say \"hi\"\r\nthen"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Records got;
    for (const auto& record : SplitImportText(c.text, ",", "\"")) {
      got.emplace_back();
      for (const AnsiString& field : record) got.back().push_back(field);
    }
    EXPECT_EQ(got, c.records);
  }
}

// Files of generated passwords: 300 accounts a file, 12-character passwords
// drawn from the generator's codes 33 to 125 (commas left out), a fixed
// seed. Each record stands on its line, so each comes back whole, in its
// place, comma- or tab-separated. (A password that both begins and ends
// with a quote is a quoted string to any reader; it is drawn again.)
class GeneratedPasswords : public ::testing::TestWithParam<int> {};

TEST_P(GeneratedPasswords, NoAccountIsLostOrJoined) {
  constexpr int kFiles = 500, kAccounts = 300, kLength = 12;
  std::mt19937 random(20261216u + unsigned(GetParam()));
  std::uniform_int_distribution<int> code(33, 125);
  int lost = 0, filesLosing = 0;
  for (int f = 0; f < kFiles; ++f) {
    std::vector<std::string> passwords;
    for (int a = 0; a < kAccounts; ++a) {
      std::string password;
      while (password.empty() || (password.front() == '"' && password.back() == '"')) {
        password.clear();
        while (int(password.size()) < kLength) {
          const char c = char(code(random));
          if (c != ',') password += c;
        }
      }
      passwords.push_back(password);
    }
    for (const char* delimiter : {",", "\t"}) {
      std::string text;
      for (int a = 0; a < kAccounts; ++a)
        text += "Acct" + std::to_string(a) + delimiter + "user" + std::to_string(a) + delimiter +
                passwords[a] + "\r\n";
      const auto records = SplitImportText(text, delimiter, "\"");
      const std::set<std::vector<AnsiString>> read(records.begin(), records.end());
      int missing = 0;
      for (int a = 0; a < kAccounts; ++a)
        missing +=
            read.count({"Acct" + std::to_string(a), "user" + std::to_string(a), passwords[a]}) == 0;
      if (missing > 0 || records.size() != size_t(kAccounts)) ++filesLosing;
      lost += missing;
    }
  }
  EXPECT_EQ(filesLosing, 0);
  EXPECT_EQ(lost, 0);
}

// Four shares of 500 files: 2,000 in all.
INSTANTIATE_TEST_SUITE_P(ImportText, GeneratedPasswords, ::testing::Range(0, 4));

TEST(ImportText, HeadersNameTheColumnsFromOne) {
  EXPECT_EQ(ImportColumnHeader(0), "Field 1");
  EXPECT_EQ(ImportColumnHeader(1), "Field 2");
  EXPECT_EQ(ImportColumnHeader(10), "Field 11");
}

}  // namespace import_text_test

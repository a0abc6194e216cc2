// Guessing the delimiter and the qualifier of a text file's first line, and
// splitting lines into field values.
#include "ImportText.h"

#include <gtest/gtest.h>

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
      // Whatever follows the closing qualifier is dropped.
      {"\"ab\"c", ",", "\"", {"ab"}},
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

TEST(ImportText, HeadersNameTheColumnsFromOne) {
  EXPECT_EQ(ImportColumnHeader(0), "Field 1");
  EXPECT_EQ(ImportColumnHeader(1), "Field 2");
  EXPECT_EQ(ImportColumnHeader(10), "Field 11");
}

}  // namespace import_text_test

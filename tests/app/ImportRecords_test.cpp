// Reading delimited text as records: files as a common CSV writer makes them
// (quotes, doubled quotes, separators and line breaks inside fields, empty
// fields, text of the code page or UTF-8 behind a byte-order mark, no last
// line break) read back exactly as that writer's own reader reads them, also
// when the file arrives a few bytes at a time.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ImportText.h"
#include "SysUtils.h"

namespace import_records_test {

using Rows = std::vector<std::vector<std::string>>;

// The values written, as the reference reader gives them back (in the code
// page for the UTF-8 files too).
const Rows kWritten = {
    {"Group", "Description", "Password", "Notes"},
    {"Bank", "Bank \"Zurich\" Z\xFCrich, <b>", "p\"a,ss", "two\r\nlines"},
    {"", "empty, first", "", ""},
    {"Caf\xE9", "tab\there", "'single'", "three\r\nline\r\nnotes"},
    {"Mail", "\"\"", ",", "lf\nonly and cr\ronly"},
    {"last", "no break", "x", "end"},
};

// The files the reference writer made of kWritten, byte for byte.
const struct {
  const char* what;
  const char* delimiter;
  std::string bytes;
} kFiles[] = {
    {"code page, comma", ",",
     "Group,Description,Password,Notes\r\nBank,\"Bank \"\"Zurich\"\" Z\xFCrich, "
     "<b>\",\"p\"\"a,ss\",\"two\r\nlines\"\r\n,\"empty, first\",,\r\nCaf\xE9,tab\there,'single',"
     "\"three\r\nline\r\nnotes\"\r\nMail,\"\"\"\"\"\",\",\",\"lf\nonly and cr\ronly\"\r\nlast,no "
     "break,x,end"},
    {"code page, tab", "\t",
     "Group\tDescription\tPassword\tNotes\r\nBank\t\"Bank \"\"Zurich\"\" Z\xFCrich, "
     "<b>\"\t\"p\"\"a,ss\"\t\"two\r\nlines\"\r\n\tempty, "
     "first\t\t\r\nCaf\xE9\t\"tab\there\"\t'single'\t\"three\r\nline\r\nnotes\"\r\nMail\t\"\"\"\"\""
     "\"\t,\t\"lf\nonly and cr\ronly\"\r\nlast\tno break\tx\tend"},
    {"UTF-8 with BOM, comma", ",",
     "\xEF\xBB\xBFGroup,Description,Password,Notes\r\nBank,\"Bank \"\"Zurich\"\" Z\xC3\xBCrich, "
     "<b>\",\"p\"\"a,ss\",\"two\r\nlines\"\r\n,\"empty, first\",,\r\nCaf\xC3\xA9,tab\there,"
     "'single',\"three\r\nline\r\nnotes\"\r\nMail,\"\"\"\"\"\",\",\",\"lf\nonly and cr\ronly\"\r\n"
     "last,no break,x,end"},
    {"UTF-8 with BOM, tab", "\t",
     "\xEF\xBB\xBFGroup\tDescription\tPassword\tNotes\r\nBank\t\"Bank \"\"Zurich\"\" "
     "Z\xC3\xBCrich, "
     "<b>\"\t\"p\"\"a,ss\"\t\"two\r\nlines\"\r\n\tempty, first\t\t\r\nCaf\xC3\xA9\t\"tab\there\"\t"
     "'single'\t\"three\r\nline\r\nnotes\"\r\nMail\t\"\"\"\"\"\"\t,\t\"lf\nonly and cr\ronly\"\r\n"
     "last\tno break\tx\tend"},
};

std::string TempFile(const std::string& Bytes) {
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + "keyloom-import-records.txt";
  std::ofstream(path, std::ios::binary) << Bytes;
  return path;
}

Rows ReadAll(TImportTextFile& File, const char* Delimiter, const char* Qualifier) {
  Rows rows;
  std::vector<AnsiString> fields;
  while (File.Next(Delimiter, Qualifier, fields)) rows.emplace_back(fields.begin(), fields.end());
  return rows;
}

TEST(ImportRecords, FilesOfACommonWriterReadBackExactly) {
  // The code page of these texts is that of the test's system.
  ASSERT_EQ(GetACP(), 1252u);
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.what);
    const std::string path = TempFile(f.bytes);
    // A whole piece, and pieces so small that every record, field, quote and
    // line break falls across a boundary somewhere.
    for (size_t piece : {size_t(1) << 20, size_t(1), size_t(2), size_t(3), size_t(7)}) {
      SCOPED_TRACE(piece);
      TImportTextFile file(path.c_str(), piece);
      EXPECT_EQ(ReadAll(file, f.delimiter, "\""), kWritten);
      EXPECT_EQ(file.Utf8(), f.bytes[0] == '\xEF');
      EXPECT_EQ(file.Position(), file.Size());
    }
    DeleteFileA(path.c_str());
  }
}

TEST(ImportRecords, RecordsEndAtLineBreaksOutsideTheQualifierOnly) {
  const struct {
    const char* what;
    std::string text;
    const char* delimiter;
    const char* qualifier;
    Rows rows;
  } cases[] = {
      {"LF, CR and CR LF end records",
       "a,b\nc\rd\r\ne",
       ",",
       "\"",
       {{"a", "b"}, {"c"}, {"d"}, {"e"}}},
      {"a last line break adds no record", "a\r\n", ",", "\"", {{"a"}}},
      {"an empty line is one empty field", "a\r\n\r\nb", ",", "\"", {{"a"}, {""}, {"b"}}},
      {"nothing at all", "", ",", "\"", {}},
      {"a quote inside an unquoted field is text",
       "5\" disk,x\r\ny",
       ",",
       "\"",
       {{"5\" disk", "x"}, {"y"}}},
      // Where the lines read one by one are narrower than the file's records.
      {"a line break inside the qualifier stays",
       "'a\r\nb';c\r\nd;e",
       ";",
       "'",
       {{"a\r\nb", "c"}, {"d", "e"}}},
      {"without a qualifier quotes are text", "\"a\r\nb\"", ",", "", {{"\"a"}, {"b\""}}},
      // A qualifier that opens no well-formed field is text of its line.
      {"a qualifier never closed is text of its line",
       "x,\"open\r\nend",
       ",",
       "\"",
       {{"x", "\"open"}, {"end"}}},
      {"blanks before the opening qualifier", " \"y\",z", ",", "\"", {{"y", "z"}}},
      {"text after the closing qualifier keeps the field plain",
       "\"ab\"c,d",
       ",",
       "\"",
       {{"\"ab\"c", "d"}}},
      {"no delimiter: each line one field", "a,b\tc\r\nd", "", "", {{"a,b\tc"}, {"d"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rows rows;
    for (const auto& record : SplitImportText(c.text, c.delimiter, c.qualifier))
      rows.emplace_back(record.begin(), record.end());
    EXPECT_EQ(rows, c.rows);
  }
}

// The whole file decides, across lines and pieces: a quoted field that spans
// lines, or the first quoted one far below the first lines.
TEST(ImportRecords, TheQualifierIsGuessedFromTheWholeFile) {
  std::string late;
  for (int i = 1; i <= 30; ++i)
    late += "Plain " + std::to_string(i) + ",p" + std::to_string(i) + "\r\n";
  late += "Mail,\"a, b\"\r\nLast,x\r\n";
  const struct {
    const char* what;
    std::string text;
    const char* qualifier;
  } cases[] = {
      {"a later line holds two", "Group,Description\r\nBank,\"a, b\"", "\""},
      {"no quotes", "a,b\r\nc,d", ""},
      {"one quote only", "5\" disk,x\r\na,b", ""},
      {"nothing at all", "", ""},
      {"a quoted field across lines", "Mail,\"two\r\nlines\"\r\nBank,plain", "\""},
      {"the first quoted field on line 31", late, "\""},
      {"behind the mark", "\xEF\xBB\xBFx,\"y\"", "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = TempFile(c.text);
    for (size_t piece : {TImportTextFile::kPieceSize, size_t(1), size_t(2), size_t(5)}) {
      SCOPED_TRACE(piece);
      TImportTextFile file(path.c_str(), piece);
      EXPECT_EQ(file.GuessQualifier(), c.qualifier);
    }
    DeleteFileA(path.c_str());
  }
}

// UTF-8 without a mark is taken as UTF-8 when every non-ASCII byte of the file
// is valid UTF-8, anywhere in it; anything else is the code page's own text. A
// letter the code page lacks becomes "?" with or without the mark.
TEST(ImportRecords, Utf8WithoutAMarkIsDetectedAndForeignLettersBecomeQuestionMarks) {
  ASSERT_EQ(GetACP(), 1252u);
  const std::string tail = "\r\n" + std::string(100, 'x') + "\r\n";
  const struct {
    const char* what;
    std::string bytes;
    bool utf8;
    std::string first;  // the first record's only field as read
  } cases[] = {
      {"UTF-8 letters", "Caf\xC3\xA9 Z\xC3\xBCrich \xC5\x92" + tail, true,
       "Caf\xE9 Z\xFCrich \x8C"},
      {"letters the code page lacks",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA \xCE\xB1" +
           tail,
       true,
       "?\xF3"
       "d? ?"},
      {"the same behind the mark",
       "\xEF\xBB\xBF\xC5\x81\xC3\xB3"
       "d\xC5\xBA" +
           tail,
       true,
       "?\xF3"
       "d?"},
      {"code page letters", "Caf\xE9 Z\xFCrich" + tail, false, "Caf\xE9 Z\xFCrich"},
      {"ASCII only", "plain" + tail, false, "plain"},
      {"valid first, code page far below", "Caf\xC3\xA9" + tail + "na\xEFve\r\n", false,
       "Caf\xC3\xA9"},
      {"cut off at the end", "Caf\xC3\xA9" + tail + "\xC3", false, "Caf\xC3\xA9"},
      {"an overlong form", "a\xC0\xAF" + tail + "\xC3\xA9", false, "a\xC0\xAF"},
      {"a surrogate", "a\xED\xA0\x80" + tail + "\xC3\xA9", false, "a\xED\xA0\x80"},
      {"past the last code point", "a\xF4\x90\x80\x80" + tail + "\xC3\xA9", false,
       "a\xF4\x90\x80\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = TempFile(c.bytes);
    for (size_t piece : {TImportTextFile::kPieceSize, size_t(1), size_t(2), size_t(3)}) {
      SCOPED_TRACE(piece);
      TImportTextFile file(path.c_str(), piece);
      EXPECT_EQ(file.Utf8(), c.utf8);
      std::vector<AnsiString> fields;
      ASSERT_TRUE(file.Next(",", "\"", fields));
      ASSERT_EQ(fields.size(), 1u);
      EXPECT_EQ(std::string(fields[0]), c.first);
      // Detected once, the answer given to another reading is kept.
      EXPECT_EQ(TImportTextFile::CharsetOf(path.c_str()),
                c.utf8 ? TImportCharset::Utf8 : TImportCharset::CodePage);
      TImportTextFile again(path.c_str(), piece,
                            c.utf8 ? TImportCharset::Utf8 : TImportCharset::CodePage);
      ASSERT_TRUE(again.Next(",", "\"", fields));
      EXPECT_EQ(std::string(fields[0]), c.first);
    }
    DeleteFileA(path.c_str());
  }
}

// Accounts that each stand on their line are never joined, whatever quotes
// begin or end their passwords, next to each other or far apart, comma- or
// tab-separated; lines are joined only where the file's other records show
// that one record runs over them. Read whole and a few bytes at a time, with
// the first line of each record.
TEST(ImportRecords, QuotedFieldsRunOverLinesOnlyWhereTheFileReadsNoOtherWay) {
  std::string between;
  Rows plain;
  for (int i = 1; i <= 40; ++i) {
    between += "Plain,user" + std::to_string(i) + ",p" + std::to_string(i) + "\r\n";
    plain.push_back({"Plain", "user" + std::to_string(i), "p" + std::to_string(i)});
  }
  auto with = [](Rows Head, const Rows& Middle, const Rows& Tail) {
    Head.insert(Head.end(), Middle.begin(), Middle.end());
    Head.insert(Head.end(), Tail.begin(), Tail.end());
    return Head;
  };
  auto tabs = [](std::string Text) {
    for (char& c : Text)
      if (c == ',') c = '\t';
    return Text;
  };
  const Rows issue = {{"Bank", "anna", "\"x9!q"}, {"Mail", "bob", "p4ss\""}, {"Web", "dan", "w3b"}};
  const std::string issueText = "Bank,anna,\"x9!q\r\nMail,bob,p4ss\"\r\nWeb,dan,w3b\r\n";
  const struct {
    const char* what;
    std::string text;
    const char* delimiter;
    Rows rows;
    std::vector<int> firstLines;
  } cases[] = {
      {"comma, next to each other", issueText, ",", issue, {1, 2, 3}},
      {"tab, next to each other", tabs(issueText), "\t", issue, {1, 2, 3}},
      {"comma, far apart",
       "Bank,anna,\"x9!q\r\n" + between + "Mail,bob,p4ss\"\r\n",
       ",",
       with({{"Bank", "anna", "\"x9!q"}}, plain, {{"Mail", "bob", "p4ss\""}}),
       {}},
      {"tab, far apart",
       tabs("Bank,anna,\"x9!q\r\n" + between + "Mail,bob,p4ss\"\r\n"),
       "\t",
       with({{"Bank", "anna", "\"x9!q"}}, plain, {{"Mail", "bob", "p4ss\""}}),
       {}},
      {"passwords of one quote",
       "Web,dan,\"\r\nShop,carl,\"\r\nMail,bob,p4ss\"\r\nHome,eve,\"\"\"\r\n",
       ",",
       {{"Web", "dan", "\""},
        {"Shop", "carl", "\""},
        {"Mail", "bob", "p4ss\""},
        {"Home", "eve", "\"\"\""}},
       {1, 2, 3, 4}},
      {"a note over lines beside records on one line",
       "a,b,p\r\nc,\"two, or\r\n\"\"three\"\"\r\nlines\",q\r\nd,\"e\r\n",
       ",",
       {{"a", "b", "p"}, {"c", "two, or\r\n\"three\"\r\nlines", "q"}, {"d", "\"e"}},
       {1, 2, 5}},
      {"every record over lines",
       "G,D,\"n1\r\nn2\"\r\nH,E,\"m1\r\nm2\nm3\r\"\r\n",
       ",",
       {{"G", "D", "n1\r\nn2"}, {"H", "E", "m1\r\nm2\nm3\r"}},
       {1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = TempFile(c.text);
    for (size_t piece : {TImportTextFile::kPieceSize, size_t(1), size_t(3)}) {
      SCOPED_TRACE(piece);
      TImportTextFile file(path.c_str(), piece);
      Rows rows;
      std::vector<int> firstLines;
      std::vector<AnsiString> fields;
      while (file.Next(c.delimiter, "\"", fields)) {
        rows.emplace_back(fields.begin(), fields.end());
        firstLines.push_back(int(file.RecordFirstLine()));
      }
      EXPECT_EQ(rows, c.rows);
      if (!c.firstLines.empty()) {
        EXPECT_EQ(firstLines, c.firstLines);
      }
    }
    DeleteFileA(path.c_str());
  }
}

TEST(ImportRecords, TheFirstLinesSkipTheByteOrderMark) {
  const std::string path = TempFile("\xEF\xBB\xBF\"a\"\tb\r\nc\td\r\ne");
  {
    TImportTextFile file(path.c_str());
    EXPECT_EQ(file.FirstLines(2), (std::vector<AnsiString>{"\"a\"\tb", "c\td"}));
  }
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_THROW(TImportTextFile(path.c_str()), EInOutError);
}

}  // namespace import_records_test

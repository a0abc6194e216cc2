// Reading delimited text for the import wizard: guessing the delimiter and
// the qualifier from the file's first lines, and splitting the text into
// records of field values. A record ends at a line break outside the
// qualifier; a line break inside it belongs to the field.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "System.h"

// Tab when the line holds more tabs than commas, otherwise comma (also for
// an empty line).
AnsiString DelimiterOfFirstLine(const AnsiString& Line);
// The double quote when the line holds more than one, otherwise none ("").
AnsiString QualifierOfFirstLine(const AnsiString& Line);

// The header of grid column Column (from 0): "Field 1", "Field 2", ...
AnsiString ImportColumnHeader(int Column);

// The record that starts at Pos of Text, into Fields; Pos moves past its line
// break. A field that begins with the qualifier (blanks before it skipped)
// is a quoted string when it is well formed: the first single qualifier after
// the opening one (a doubled one stands for one) is followed by the delimiter
// or a line's end; line breaks before it are kept. Otherwise, and for any
// other field, the field is the plain text up to the delimiter or the line's
// end, qualifiers included (a generated password may begin with a double
// quote). Delimiter and Qualifier are one character or empty (none).
// Returns false, leaving Pos, when Text ends before the record does and
// AtEnd is false (more text is needed); at the end of Text with AtEnd true
// there is no record. An empty line gives one empty field.
bool NextImportRecord(std::string_view Text, size_t& Pos, bool AtEnd, const AnsiString& Delimiter,
                      const AnsiString& Qualifier, std::vector<AnsiString>& Fields);

// Whether every field of a record is empty or blanks: a blank line of the
// file, which holds no account (imported values are trimmed).
bool IsBlankImportRecord(const std::vector<AnsiString>& Fields);

// The records of a whole text (for tests and small inputs).
std::vector<std::vector<AnsiString>> SplitImportText(std::string_view Text,
                                                     const AnsiString& Delimiter,
                                                     const AnsiString& Qualifier);

// The records of one line (the record reader on a text that ends there).
std::vector<AnsiString> SplitImportLine(const AnsiString& Line, const AnsiString& Delimiter,
                                        const AnsiString& Qualifier);

// How the bytes of a file are taken: UTF-8 converted into the program's code
// page, or the code page's own bytes as they are.
enum class TImportCharset { Detect, CodePage, Utf8 };

// A delimited text file read record by record, a piece at a time. A file that
// begins with the UTF-8 byte-order mark is UTF-8 (the mark skipped); so is,
// when detecting, a file without one that holds non-ASCII bytes which are all
// valid UTF-8 (text of a code page is almost never that). UTF-8 text is
// converted into the code page; a letter the code page lacks becomes "?", as
// it does when typed, never a look-alike of another letter.
class TImportTextFile {
 public:
  static constexpr size_t kPieceSize = size_t(1) << 20;

  // Raises EInOutError when the file cannot be opened. The file is read
  // PieceSize bytes at a time (a record longer than that, more at once).
  // Detecting reads the whole file once more.
  explicit TImportTextFile(const AnsiString& FileName, size_t PieceSize = kPieceSize,
                           TImportCharset Charset = TImportCharset::Detect);
  // The charset detected for the file (never Detect), so that the file's
  // readings need not detect it each time.
  static TImportCharset CharsetOf(const AnsiString& FileName);
  ~TImportTextFile();
  TImportTextFile(const TImportTextFile&) = delete;
  TImportTextFile& operator=(const TImportTextFile&) = delete;

  // The next record; false at the end of the file.
  bool Next(const AnsiString& Delimiter, const AnsiString& Qualifier,
            std::vector<AnsiString>& Fields);
  // Up to Count lines from the start of the file (line breaks dropped,
  // qualifiers not considered), for the guesses.
  std::vector<AnsiString> FirstLines(int Count);
  // The double quote when the rest of the file holds more than one, else
  // none: a quoted field may span lines, and the first quoted one may lie
  // anywhere. A quote that opens no well-formed field stays text under the
  // qualifier, so guessing it costs those nothing. Reads up to the second
  // quote.
  AnsiString GuessQualifier();

  // The lines of the records read so far (a record may span lines; a last
  // line without a line break counts), for the count the wizard shows.
  int64_t Lines() const { return lineBreaks_ + (openLine_ ? 1 : 0); }
  // Bytes taken so far and the file's size, for progress.
  int64_t Position() const { return consumed_ + int64_t(pos_); }
  int64_t Size() const { return size_; }
  bool Utf8() const { return utf8_; }

 private:
  // Appends the next piece of the file to the buffer; false at its end.
  bool Fill();
  // Whether the rest of the file holds non-ASCII bytes, all valid UTF-8.
  bool RestIsUtf8();
  // Back to the file's first byte, with nothing buffered.
  void Rewind();

  FILE* file_ = nullptr;
  size_t piece_;
  std::string buffer_;
  size_t pos_ = 0;
  int64_t consumed_ = 0;
  int64_t size_ = 0;
  bool atEnd_ = false;
  bool utf8_ = false;
  int64_t lineBreaks_ = 0;
  bool openLine_ = false;
};

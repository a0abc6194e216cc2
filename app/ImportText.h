// Reading delimited text for the import wizard: guessing the delimiter and
// the qualifier from the file's first lines, and splitting the text into
// records of field values. A record ends at its line's end; only where a
// file can be read no other way does a quoted field run over lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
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

// What a reading learns of a text before it splits it into records. A
// qualified field never spans lines, except where the text can be read no
// other way: the text's own records (those that stand on one line) give the
// widths its records have; lines are joined into one record only when the
// joined record has such a width and the lines read one by one do not (a line
// of them has a width no record of the text has). A file whose records each
// stand on their line, generated passwords that begin or end with a quote
// included, therefore never loses a record to its neighbour; a writer's file
// with line breaks inside quoted notes still reads back whole.
class TImportLayout {
 public:
  // A record read with quoted fields free to span lines; OneLine when it
  // stands on one line. Blank records count for nothing.
  void Learn(const std::vector<AnsiString>& Fields, bool OneLine);
  // Whether some record spanned lines (otherwise no line is ever joined).
  bool Spans() const { return spans_; }
  // Whether Width is the width of the text's records: one of those on one
  // line, or (a text none of whose records stands on one line) of those
  // spanning lines.
  bool Fits(size_t Width) const;

 private:
  std::set<size_t> oneLine_;
  std::set<size_t> spanning_;
  bool spans_ = false;
};

// A quoted field that spans lines closes within this many bytes of its
// opening qualifier (twice what a note holds, its quotes doubled, in UTF-8
// with room to spare); a qualifier that none closes by then is text.
inline constexpr size_t kImportSpanLimit = size_t(1) << 19;

// The record that starts at Pos of Text, into Fields; Pos moves past its line
// break. A field that begins with the qualifier (blanks before it skipped)
// is a quoted string when it is well formed: the first single qualifier after
// the opening one (a doubled one stands for one) is followed by the delimiter
// or a line's end. Otherwise, and for any other field, the field is the plain
// text up to the delimiter or the line's end, qualifiers included (a
// generated password may begin with a double quote). Without a Layout a
// quoted field closes on its line; with one, lines are joined where the
// Layout says the text can be read no other way. Delimiter and Qualifier are
// one character or empty (none). Returns false, leaving Pos, when Text ends
// before the record does and AtEnd is false (more text is needed); at the end
// of Text with AtEnd true there is no record. An empty line gives one empty
// field.
bool NextImportRecord(std::string_view Text, size_t& Pos, bool AtEnd, const AnsiString& Delimiter,
                      const AnsiString& Qualifier, std::vector<AnsiString>& Fields,
                      const TImportLayout* Layout = nullptr);

// The same record with quoted fields free to span lines (the reading a
// Layout learns from); OneLine tells whether it stood on one line.
bool NextSpanningImportRecord(std::string_view Text, size_t& Pos, bool AtEnd,
                              const AnsiString& Delimiter, const AnsiString& Qualifier,
                              std::vector<AnsiString>& Fields, bool& OneLine);

// Whether every field of a record is empty or blanks: a blank line of the
// file, which holds no account (imported values are trimmed).
bool IsBlankImportRecord(const std::vector<AnsiString>& Fields);

// The records of a whole text (for tests and small inputs), its layout
// learnt first.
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

  // The next record; false at the end of the file. With a qualifier the
  // file's layout for the pair is learnt first (one more reading of the
  // whole file, once per pair).
  bool Next(const AnsiString& Delimiter, const AnsiString& Qualifier,
            std::vector<AnsiString>& Fields);
  // The lines of the record Next read last, from 1 (a record may span
  // lines).
  int64_t RecordFirstLine() const { return recordFirstLine_; }
  int64_t RecordLastLine() const { return Lines(); }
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
  // To byte Offset of the file, with nothing buffered.
  void SeekTo(int64_t Offset);
  // The layout of the whole file read with Delimiter and Qualifier; the
  // reading stays where it was.
  void LearnLayout(const AnsiString& Delimiter, const AnsiString& Qualifier);

  FILE* file_ = nullptr;
  size_t piece_;
  std::string buffer_;
  size_t pos_ = 0;
  int64_t consumed_ = 0;
  int64_t size_ = 0;
  bool atEnd_ = false;
  bool utf8_ = false;
  int64_t utf8Mark_ = 0;  // the byte-order mark's bytes, skipped
  int64_t lineBreaks_ = 0;
  bool openLine_ = false;
  int64_t recordFirstLine_ = 0;
  TImportLayout layout_;
  bool layoutKnown_ = false;
  AnsiString layoutDelimiter_;
  AnsiString layoutQualifier_;
};

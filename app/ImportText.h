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
// The double quote when any of Lines holds more than one, otherwise none: a
// first line without quotes says nothing about the lines below it.
AnsiString QualifierOfFirstLines(const std::vector<AnsiString>& Lines);

// The header of grid column Column (from 0): "Field 1", "Field 2", ...
AnsiString ImportColumnHeader(int Column);

// The record that starts at Pos of Text, into Fields; Pos moves past its line
// break. A field that begins with the qualifier (blanks before it skipped)
// is read as a quoted string: up to the next single qualifier, a doubled one
// standing for one, line breaks kept, anything after the closing one dropped.
// Any other field keeps its text; a qualifier inside it is an ordinary
// character. Delimiter and Qualifier are one character or empty (none).
// Returns false, leaving Pos, when Text ends before the record does and
// AtEnd is false (more text is needed); at the end of Text with AtEnd true
// there is no record. An empty line gives one empty field.
bool NextImportRecord(std::string_view Text, size_t& Pos, bool AtEnd, const AnsiString& Delimiter,
                      const AnsiString& Qualifier, std::vector<AnsiString>& Fields);

// The records of a whole text (for tests and small inputs).
std::vector<std::vector<AnsiString>> SplitImportText(std::string_view Text,
                                                     const AnsiString& Delimiter,
                                                     const AnsiString& Qualifier);

// The records of one line (the record reader on a text that ends there).
std::vector<AnsiString> SplitImportLine(const AnsiString& Line, const AnsiString& Delimiter,
                                        const AnsiString& Qualifier);

// A delimited text file read record by record, a piece at a time. A leading
// UTF-8 byte-order mark is skipped and the text is then converted from UTF-8
// into the program's code page; without one the bytes are taken as they are.
class TImportTextFile {
 public:
  // Raises EInOutError when the file cannot be opened. The file is read
  // PieceSize bytes at a time (a record longer than that, more at once).
  explicit TImportTextFile(const AnsiString& FileName, size_t PieceSize = size_t(1) << 20);
  ~TImportTextFile();
  TImportTextFile(const TImportTextFile&) = delete;
  TImportTextFile& operator=(const TImportTextFile&) = delete;

  // The next record; false at the end of the file.
  bool Next(const AnsiString& Delimiter, const AnsiString& Qualifier,
            std::vector<AnsiString>& Fields);
  // Up to Count lines from the start of the file (line breaks dropped,
  // qualifiers not considered), for the guesses.
  std::vector<AnsiString> FirstLines(int Count);

  // Bytes taken so far and the file's size, for progress.
  int64_t Position() const { return consumed_ + int64_t(pos_); }
  int64_t Size() const { return size_; }
  bool Utf8() const { return utf8_; }

 private:
  // Appends the next piece of the file to the buffer; false at its end.
  bool Fill();

  FILE* file_ = nullptr;
  size_t piece_;
  std::string buffer_;
  size_t pos_ = 0;
  int64_t consumed_ = 0;
  int64_t size_ = 0;
  bool atEnd_ = false;
  bool utf8_ = false;
};

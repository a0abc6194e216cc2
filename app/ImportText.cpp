#include "ImportText.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "ForeignCharacters.h"
#include "SysUtils.h"

AnsiString DelimiterOfFirstLine(const AnsiString& Line) {
  const auto tabs = std::count(Line.begin(), Line.end(), '\t');
  const auto commas = std::count(Line.begin(), Line.end(), ',');
  return tabs > commas ? "\t" : ",";
}

AnsiString QualifierOfFirstLine(const AnsiString& Line) {
  return std::count(Line.begin(), Line.end(), '"') > 1 ? "\"" : "";
}

AnsiString ImportColumnHeader(int Column) { return "Field " + IntToStr(Column + 1); }

bool IsBlankImportRecord(const std::vector<AnsiString>& Fields) {
  return std::all_of(Fields.begin(), Fields.end(),
                     [](const AnsiString& Field) { return Trim(Field).empty(); });
}

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The record at Pos (see NextImportRecord). With Span a quoted field may run
// over lines (its close searched up to kImportSpanLimit bytes on); without,
// it closes on its line, and Open tells whether a field opened a qualifier
// that nothing closed on the line (one that a spanning reading might close).
bool ReadRecord(std::string_view Text, size_t& Pos, bool AtEnd, const AnsiString& Delimiter,
                const AnsiString& Qualifier, std::vector<AnsiString>& Fields, bool Span,
                bool& Open) {
  const size_t n = Text.size();
  Open = false;
  if (Pos >= n) return false;
  const bool delimited = !Delimiter.empty();
  const char d = delimited ? Delimiter[0] : '\0';
  const bool qualified = !Qualifier.empty();
  const char q = qualified ? Qualifier[0] : '\0';
  const char* s = Text.data();
  Fields.clear();
  size_t p = Pos;
  for (;;) {
    AnsiString value;
    size_t open = p;
    while (qualified && open < n && s[open] == ' ' && !(delimited && d == ' ')) ++open;
    bool quoted = false;
    if (qualified && open < n && s[open] == q) {
      // Quoted only when well formed: the first single qualifier after the
      // opening one closes the field and is followed by the delimiter or a
      // line's end. The close is looked for on the line, or, spanning, up to
      // the limit.
      size_t end = n;
      bool bounded = false;  // end is where the search must stop
      if (Span) {
        if (n - open > kImportSpanLimit) {
          end = open + kImportSpanLimit;
          bounded = true;
        }
      } else {
        for (end = open + 1; end < n && !IsLineBreak(s[end]); ++end) {
        }
        bounded = end < n;
      }
      size_t at = open + 1;
      for (;;) {
        const void* found = std::memchr(s + at, q, end - at);
        if (!found) {
          if (!bounded && !AtEnd) return false;
          if (!Span) Open = true;
          break;  // not closed: text
        }
        const size_t close = static_cast<const char*>(found) - s;
        if (close + 1 >= n && !AtEnd) return false;  // a doubled qualifier may follow
        if (close + 1 < end && s[close + 1] == q) {
          value.append(s + at, close + 1 - at);
          at = close + 2;
          continue;
        }
        value.append(s + at, close - at);
        const size_t after = close + 1;
        quoted = after >= n || IsLineBreak(s[after]) || (delimited && s[after] == d);
        if (quoted) p = after;
        break;
      }
    }
    if (!quoted) {
      // Plain text up to the delimiter or the line's end, a qualifier that
      // opens no well-formed field included (a password may begin with one).
      size_t at = p;
      if (delimited)
        while (at < n && s[at] != d && !IsLineBreak(s[at])) ++at;
      else
        while (at < n && !IsLineBreak(s[at])) ++at;
      value.assign(s + p, at - p);
      p = at;
    }
    if (p >= n) {
      if (!AtEnd) return false;
      Fields.push_back(std::move(value));
      Pos = n;
      return true;
    }
    Fields.push_back(std::move(value));
    if (delimited && s[p] == d) {
      ++p;
      continue;
    }
    // A line break: CR LF, CR or LF.
    if (s[p] == '\r') {
      if (p + 1 >= n && !AtEnd) return false;
      if (p + 1 < n && s[p + 1] == '\n') ++p;
    }
    Pos = p + 1;
    return true;
  }
}

// Whether Text from Start to End (a record with its line break) holds no line
// break but its last.
bool OnOneLine(std::string_view Text, size_t Start, size_t End) {
  size_t at = Start;
  while (at < End && !IsLineBreak(Text[at])) ++at;
  if (at < End && Text[at] == '\r' && at + 1 < End && Text[at + 1] == '\n') ++at;
  return at + 1 >= End;
}

}  // namespace

void TImportLayout::Learn(const std::vector<AnsiString>& Fields, bool OneLine) {
  if (IsBlankImportRecord(Fields)) return;
  (OneLine ? oneLine_ : spanning_).insert(Fields.size());
  if (!OneLine) spans_ = true;
}

bool TImportLayout::Fits(size_t Width) const {
  return (oneLine_.empty() ? spanning_ : oneLine_).count(Width) > 0;
}

bool NextSpanningImportRecord(std::string_view Text, size_t& Pos, bool AtEnd,
                              const AnsiString& Delimiter, const AnsiString& Qualifier,
                              std::vector<AnsiString>& Fields, bool& OneLine) {
  const size_t start = Pos;
  bool open = false;
  if (!ReadRecord(Text, Pos, AtEnd, Delimiter, Qualifier, Fields, true, open)) return false;
  OneLine = OnOneLine(Text, start, Pos);
  return true;
}

bool NextImportRecord(std::string_view Text, size_t& Pos, bool AtEnd, const AnsiString& Delimiter,
                      const AnsiString& Qualifier, std::vector<AnsiString>& Fields,
                      const TImportLayout* Layout) {
  size_t lineEnd = Pos;
  bool open = false;
  if (!ReadRecord(Text, lineEnd, AtEnd, Delimiter, Qualifier, Fields, false, open)) return false;
  if (open && Layout && Layout->Spans()) {
    // The spanning reading of the same place, taken only where the lines
    // read one by one cannot be the file's records.
    size_t end = Pos;
    std::vector<AnsiString> joined;
    bool oneLine = true;
    if (!NextSpanningImportRecord(Text, end, AtEnd, Delimiter, Qualifier, joined, oneLine))
      return false;
    if (!oneLine && Layout->Fits(joined.size())) {
      const std::string_view run = Text.substr(0, end);
      std::vector<AnsiString> line;
      bool misfit = false;
      for (size_t at = Pos; !misfit && at < end;) {
        bool unused = false;
        ReadRecord(run, at, true, Delimiter, Qualifier, line, false, unused);
        misfit = !Layout->Fits(line.size());
      }
      if (misfit) {
        Fields = std::move(joined);
        Pos = end;
        return true;
      }
    }
  }
  Pos = lineEnd;
  return true;
}

std::vector<std::vector<AnsiString>> SplitImportText(std::string_view Text,
                                                     const AnsiString& Delimiter,
                                                     const AnsiString& Qualifier) {
  TImportLayout layout;
  std::vector<AnsiString> fields;
  bool oneLine = true;
  for (size_t pos = 0;
       NextSpanningImportRecord(Text, pos, true, Delimiter, Qualifier, fields, oneLine);)
    layout.Learn(fields, oneLine);
  std::vector<std::vector<AnsiString>> records;
  for (size_t pos = 0; NextImportRecord(Text, pos, true, Delimiter, Qualifier, fields, &layout);)
    records.push_back(fields);
  return records;
}

std::vector<AnsiString> SplitImportLine(const AnsiString& Line, const AnsiString& Delimiter,
                                        const AnsiString& Qualifier) {
  std::vector<AnsiString> fields{AnsiString()};
  size_t pos = 0;
  NextImportRecord(Line, pos, true, Delimiter, Qualifier, fields);
  return fields;
}

// ---------------------------------------------------------------------------
// The file

namespace {

// UTF-8 text in the program's code page; plain ASCII as it is. A character
// the code page lacks becomes one "?" as typed text does, not the nearest
// letter it has.
void Utf8ToCodePage(AnsiString& Text) {
  if (std::none_of(Text.begin(), Text.end(), [](char c) { return (c & 0x80) != 0; })) return;
  Text = ToCodePage(StringToWideString(Text, CP_UTF8));
}

// Checks Text from Pos as UTF-8 (no overlong forms, surrogates or code points
// past U+10FFFF): false at a byte that cannot stand there. Otherwise Pos moves
// to the end, or to a sequence that Text cuts off when more text may follow
// (at its end that is invalid). NonAscii is set by any sequence read.
bool CheckUtf8(std::string_view Text, size_t& Pos, bool AtEnd, bool& NonAscii) {
  const auto* s = reinterpret_cast<const unsigned char*>(Text.data());
  const size_t n = Text.size();
  size_t p = Pos;
  while (p < n) {
    // Most of such a file is ASCII: eight bytes at a time.
    uint64_t word = 0;
    while (p + 8 <= n && (std::memcpy(&word, s + p, 8), (word & 0x8080808080808080ull) == 0))
      p += 8;
    if (p >= n) break;
    const unsigned char c = s[p];
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if (p + k >= n) {
        if (AtEnd) return false;
        Pos = p;
        return true;
      }
      const unsigned char b = s[p + k];
      if (k == 1 ? b < low || b > high : b < 0x80 || b > 0xBF) return false;
    }
    NonAscii = true;
    p += length;
  }
  Pos = p;
  return true;
}

}  // namespace

TImportTextFile::TImportTextFile(const AnsiString& FileName, size_t PieceSize,
                                 TImportCharset Charset)
    : piece_(std::max<size_t>(PieceSize, 1)) {
  file_ = std::fopen(FileName.c_str(), "rb");
  if (!file_) {
    const DWORD attributes = GetFileAttributesA(FileName.c_str());
    throw EInOutError(
        attributes == INVALID_FILE_ATTRIBUTES ? "File not found" : "File access denied",
        attributes == INVALID_FILE_ATTRIBUTES ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
  }
  if (_fseeki64(file_, 0, SEEK_END) == 0) size_ = _ftelli64(file_);
  _fseeki64(file_, 0, SEEK_SET);
  while (buffer_.size() < 3 && Fill()) {
  }
  if (buffer_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    utf8_ = true;
    utf8Mark_ = 3;
    pos_ = 3;
  } else if (Charset == TImportCharset::Utf8) {
    utf8_ = true;
  } else if (Charset == TImportCharset::Detect) {
    utf8_ = RestIsUtf8();
    SeekTo(0);
  }
}

TImportCharset TImportTextFile::CharsetOf(const AnsiString& FileName) {
  return TImportTextFile(FileName, kPieceSize).Utf8() ? TImportCharset::Utf8
                                                      : TImportCharset::CodePage;
}

TImportTextFile::~TImportTextFile() {
  if (file_) std::fclose(file_);
}

bool TImportTextFile::Fill() {
  if (atEnd_) return false;
  // What is taken goes; the record being read moves to the front.
  if (pos_ > 0) {
    buffer_.erase(0, pos_);
    consumed_ += int64_t(pos_);
    pos_ = 0;
  }
  const size_t old = buffer_.size();
  // At least double a record longer than a piece, so that it is read again
  // only a few times.
  const size_t want = std::max(piece_, old);
  buffer_.resize(old + want);
  const size_t got = std::fread(&buffer_[old], 1, want, file_);
  buffer_.resize(old + got);
  if (got < want) atEnd_ = true;
  return got > 0;
}

bool TImportTextFile::RestIsUtf8() {
  bool nonAscii = false;
  for (;;) {
    if (!CheckUtf8(buffer_, pos_, atEnd_, nonAscii)) return false;
    if (atEnd_) return nonAscii;
    Fill();
  }
}

void TImportTextFile::SeekTo(int64_t Offset) {
  std::clearerr(file_);
  _fseeki64(file_, Offset, SEEK_SET);
  buffer_.clear();
  pos_ = 0;
  consumed_ = Offset;
  atEnd_ = false;
}

void TImportTextFile::LearnLayout(const AnsiString& Delimiter, const AnsiString& Qualifier) {
  const int64_t at = Position();
  SeekTo(utf8Mark_);
  layout_ = TImportLayout();
  std::vector<AnsiString> fields;
  bool oneLine = true;
  for (;;) {
    if (NextSpanningImportRecord(buffer_, pos_, atEnd_, Delimiter, Qualifier, fields, oneLine)) {
      layout_.Learn(fields, oneLine);
      continue;
    }
    if (atEnd_ && pos_ >= buffer_.size()) break;
    Fill();
  }
  SeekTo(at);
  layoutKnown_ = true;
  layoutDelimiter_ = Delimiter;
  layoutQualifier_ = Qualifier;
}

bool TImportTextFile::Next(const AnsiString& Delimiter, const AnsiString& Qualifier,
                           std::vector<AnsiString>& Fields) {
  if (!Qualifier.empty() &&
      (!layoutKnown_ || Delimiter != layoutDelimiter_ || Qualifier != layoutQualifier_))
    LearnLayout(Delimiter, Qualifier);
  for (;;) {
    const size_t start = pos_;
    if (NextImportRecord(buffer_, pos_, atEnd_, Delimiter, Qualifier, Fields, &layout_)) {
      recordFirstLine_ = Lines() + 1;
      // CR LF, CR and LF end a line each; the reader never splits CR LF.
      for (size_t at = start; at < pos_; ++at)
        if (buffer_[at] == '\n' ||
            (buffer_[at] == '\r' && (at + 1 >= pos_ || buffer_[at + 1] != '\n')))
          ++lineBreaks_;
      const char last = buffer_[pos_ - 1];
      openLine_ = last != '\r' && last != '\n';
      if (utf8_)
        for (AnsiString& field : Fields) Utf8ToCodePage(field);
      return true;
    }
    if (atEnd_ && pos_ >= buffer_.size()) return false;
    Fill();
  }
}

std::vector<AnsiString> TImportTextFile::FirstLines(int Count) {
  std::vector<AnsiString> lines;
  std::vector<AnsiString> fields;
  // Without a delimiter and a qualifier every line is one field.
  while (int(lines.size()) < Count && Next("", "", fields)) lines.push_back(fields[0]);
  return lines;
}

AnsiString TImportTextFile::GuessQualifier() {
  int quotes = 0;
  for (;;) {
    for (size_t at = pos_; quotes < 2; ++at) {
      const void* found = std::memchr(buffer_.data() + at, '"', buffer_.size() - at);
      if (!found) break;
      ++quotes;
      at = static_cast<const char*>(found) - buffer_.data();
    }
    pos_ = buffer_.size();
    if (quotes > 1 || !Fill()) break;
  }
  return quotes > 1 ? "\"" : "";
}

// The edit-mask routines: classes of mask characters, the maps between mask
// positions and text offsets, and the texts merged with a mask.
#include "ktMaskUtils.h"

#include <windows.h>

#include <algorithm>

#include "FormatSettings.h"
#include "SysUtils.h"

namespace kt {

namespace mask_utils {

bool IsSingleByte(const AnsiString& Mask, int Position) {
  return ByteType(Mask, Position) == mbSingleByte;
}

// A "\" escapes only when it is a single-byte character not itself escaped.
bool IsEscaped(const AnsiString& Mask, int Position) {
  // Counts the unbroken run of backslashes just before Position. They pair off from the left, so
  // only an odd run leaves one to escape this character: one backslash before a 0 makes it a
  // literal, two leave it a digit position.
  int backslashes = 0;
  for (int p = Position - 1; p >= 1 && Mask[p - 1] == '\\' && IsSingleByte(Mask, p); --p)
    ++backslashes;
  return backslashes % 2 == 1;
}

// Only a semicolon among the last four characters can separate fields: in "00/00;1;_", nine long,
// positions 6 to 9 qualify. The length test also keeps Position at 1 or more before the mask is
// indexed; the upper bound is up to the caller.
bool IsFieldSeparator(const AnsiString& Mask, int Position) {
  const int length = static_cast<int>(Mask.size());
  return length > 3 && Position > length - 4 && Mask[Position - 1] == ';' &&
         IsSingleByte(Mask, Position) && !IsEscaped(Mask, Position);
}

// The classes that take up a character of the edited text. Directives, separators and fields take
// none, which is why mask positions and text offsets drift apart.
bool IsTextClass(TktMaskCharClass Class) {
  return Class == mcLiteral || Class == mcIntlLiteral || Class == mcRequired || Class == mcOptional;
}

bool IsEditableClass(TktMaskCharClass Class) { return Class == mcRequired || Class == mcOptional; }

// Fits a sub-field to Count positions: padded with Blank or cut, at the front
// in reverse mode.
AnsiString FitField(const AnsiString& Field, int Count, char Blank, bool Reverse) {
  const int length = static_cast<int>(Field.size());
  if (length == Count) return Field;
  if (length > Count) return Reverse ? Field.substr(length - Count) : Field.substr(0, Count);
  const AnsiString pad(Count - length, Blank);
  return Reverse ? pad + Field : Field + pad;
}

}  // namespace mask_utils

using namespace mask_utils;

TktMaskCharClass GetMaskCharClass(const AnsiString& Mask, int Position) {
  // Positions outside the mask are legal input, so the -1 of TextPosToMaskPos can be passed
  // straight in.
  if (Position < 1 || Position > static_cast<int>(Mask.size())) return mcNone;
  if (!IsSingleByte(Mask, Position)) return mcLiteral;
  if (IsEscaped(Mask, Position)) return mcLiteral;
  // Tested before the separator case, so the character right after a separator is a field even
  // when it is itself a semicolon.
  if (Position > 1 && IsFieldSeparator(Mask, Position - 1)) return mcField;
  if (IsFieldSeparator(Mask, Position)) return mcFieldSeparator;
  switch (Mask[Position - 1]) {
    case '!':
    case '<':
    case '>':
    case '\\':
      return mcDirective;
    case '/':
    case ':':
      return mcIntlLiteral;
    case '0':
    case 'A':
    case 'C':
    case 'L':
      return mcRequired;
    case '#':
    case '9':
    case 'a':
    case 'c':
    case 'l':
      return mcOptional;
    default:
      return mcLiteral;
  }
}

// Reverse mode belongs to the whole mask, so "!" is searched for everywhere and callers may ask at
// position 1. The case directives count only when they stand before Position.
TktMaskDirectives GetMaskDirectivesAt(const AnsiString& Mask, int Position) {
  TktMaskDirectives result;
  const int length = static_cast<int>(Mask.size());
  for (int p = 1; p <= length; ++p) {
    if (Mask[p - 1] == '!' && GetMaskCharClass(Mask, p) == mcDirective) {
      result.Include(mdReverse);
      break;
    }
  }
  for (int p = 1; p < Position && p <= length; ++p) {
    if (GetMaskCharClass(Mask, p) != mcDirective) continue;
    const char c = Mask[p - 1];
    // "<>" must be recognised before a lone "<", and its ">" skipped, or it would switch upper
    // case on instead of ending case conversion. In ">L<>L" the first L is upper-cased and the
    // second left as typed.
    if (c == '<' && p + 1 < Position && Mask[p] == '>') {
      result.Exclude(mdUpperCase);
      result.Exclude(mdLowerCase);
      ++p;
    } else if (c == '>') {
      result.Include(mdUpperCase);
      result.Exclude(mdLowerCase);
    } else if (c == '<') {
      result.Include(mdLowerCase);
      result.Exclude(mdUpperCase);
    }
  }
  const TktMaskCharClass cls = GetMaskCharClass(Mask, Position);
  if (cls == mcLiteral || cls == mcIntlLiteral) result.Include(mdLiteralChar);
  return result;
}

// Counts text characters up to and including MaskPosition, while TextPosToMaskPos takes a
// zero-based offset. In "00/00" position 3 gives 3, but offset 2 leads back to position 3.
int MaskPosToTextPos(const AnsiString& Mask, int MaskPosition) {
  int count = 0;
  const int last = std::min(MaskPosition, static_cast<int>(Mask.size()));
  for (int p = 1; p <= last; ++p)
    if (IsTextClass(GetMaskCharClass(Mask, p))) ++count;
  return count;
}

int TextPosToMaskPos(const AnsiString& Mask, int Offset) {
  if (Offset < 0) return -1;
  int count = 0;
  const int length = static_cast<int>(Mask.size());
  for (int p = 1; p <= length; ++p) {
    if (!IsTextClass(GetMaskCharClass(Mask, p))) continue;
    if (count == Offset) return p;
    ++count;
  }
  return -1;
}

// An offset past the mask's text has class mcNone and so counts as not literal.
bool IsLiteralTextPos(const AnsiString& Mask, int Offset) {
  const TktMaskCharClass cls = GetMaskCharClass(Mask, TextPosToMaskPos(Mask, Offset));
  return cls == mcLiteral || cls == mcIntlLiteral;
}

int MaskTextLength(const AnsiString& Mask) {
  return MaskPosToTextPos(Mask, static_cast<int>(Mask.size()));
}

char MaskLiteralChar(const AnsiString& Mask, int Position) {
  const char c = Mask[Position - 1];
  // Only an unescaped "/" or ":" becomes the locale's separator; an escaped one is mcLiteral and
  // stays as written.
  if (GetMaskCharClass(Mask, Position) == mcIntlLiteral)
    return c == '/' ? FormatSettings().DateSeparator : FormatSettings().TimeSeparator;
  return c;
}

// The first field is the save-literals flag, off only for "0", and the second the blank character.
// Fields the mask lacks keep the defaults of TktMaskFields.
TktMaskFields GetMaskFields(const AnsiString& Mask) {
  TktMaskFields fields;
  int index = 0;
  for (int p = 1; p <= static_cast<int>(Mask.size()); ++p) {
    if (GetMaskCharClass(Mask, p) != mcField) continue;
    if (index == 0)
      fields.SaveLiterals = Mask[p - 1] != '0';
    else if (index == 1)
      fields.BlankChar = Mask[p - 1];
    ++index;
  }
  return fields;
}

// Value must come without literals, since they are inserted here. With mask "00/00", blank "_" and
// "/" as date separator, "12" becomes "12/__".
AnsiString MergeValueWithMask(const AnsiString& Mask, const AnsiString& Value, char Blank) {
  AnsiString result = Value;
  const int length = static_cast<int>(Mask.size());
  if (!GetMaskDirectivesAt(Mask, 1).Contains(mdReverse)) {
    size_t offset = 0;
    for (int p = 1; p <= length; ++p) {
      const TktMaskCharClass cls = GetMaskCharClass(Mask, p);
      if (cls == mcLiteral || cls == mcIntlLiteral) {
        result.insert(offset, 1, MaskLiteralChar(Mask, p));
        ++offset;
      } else if (IsEditableClass(cls)) {
        if (offset >= result.size()) result.push_back(Blank);
        ++offset;
      }
    }
    // Cuts off value characters beyond the last mask position: "12345" in "00/00" ends as "12/34".
    result.resize(offset);
    return result;
  }
  // Reverse: the value fills from the right; [0, offset) is still unplaced.
  size_t offset = result.size();
  // Walking backwards lets the last value character meet the last editable position. For "!00/00",
  // "12" gives "__/12".
  for (int p = length; p >= 1; --p) {
    const TktMaskCharClass cls = GetMaskCharClass(Mask, p);
    if (cls == mcLiteral || cls == mcIntlLiteral) {
      result.insert(offset, 1, MaskLiteralChar(Mask, p));
    } else if (IsEditableClass(cls)) {
      if (offset > 0)
        --offset;
      else
        result.insert(result.begin(), Blank);
    }
  }
  // Whatever is still unplaced is surplus at the front: "12345" gives "23/45".
  return result.substr(offset);
}

// Value is split at the mask's literals and each piece fitted to its own sub-field, so short parts
// stay in place: "1/2/34" in "00/00/00" becomes "1_/2_/34", or "_1/_2/34" in reverse mode.
AnsiString FitValueToMask(const AnsiString& Mask, const AnsiString& Value, char Blank) {
  const bool reverse = GetMaskDirectivesAt(Mask, 1).Contains(mdReverse);
  const int textLength = MaskTextLength(Mask);
  AnsiString result;
  size_t valuePos = 0;
  int fieldLength = 0;
  for (int offset = 0; offset < textLength; ++offset) {
    const int p = TextPosToMaskPos(Mask, offset);
    if (!IsLiteralTextPos(Mask, offset)) {
      ++fieldLength;
      continue;
    }
    const char literal = MaskLiteralChar(Mask, p);
    const size_t found =
        valuePos <= Value.size() ? Value.find(literal, valuePos) : AnsiString::npos;
    AnsiString field;
    if (found != AnsiString::npos) {
      field = Value.substr(valuePos, found - valuePos);
      valuePos = found + 1;
    } else {
      // Without the literal, the remaining value all goes to this sub-field, cut to its length,
      // and later ones are left blank.
      field = valuePos < Value.size() ? Value.substr(valuePos) : AnsiString();
      valuePos = Value.size();
    }
    result += FitField(field, fieldLength, Blank, reverse);
    result.push_back(literal);
    fieldLength = 0;
  }
  const AnsiString rest = valuePos < Value.size() ? Value.substr(valuePos) : AnsiString();
  result += FitField(rest, textLength - static_cast<int>(result.size()), Blank, reverse);
  // Undoes the blank-to-space change of ValueFromMaskedText; spaces that are mask literals stay.
  for (int offset = 0; offset < textLength; ++offset)
    if (result[offset] == ' ' && !IsLiteralTextPos(Mask, offset)) result[offset] = Blank;
  return result;
}

AnsiString ValueFromMaskedText(const AnsiString& Mask, const AnsiString& Text, char Blank,
                               bool SaveLiterals) {
  AnsiString raw;
  for (int offset = 0; offset < static_cast<int>(Text.size()); ++offset)
    if (!IsLiteralTextPos(Mask, offset)) raw.push_back(Text[offset]);
  // Trims unfilled positions from the side where they gather. This has to precede the change to
  // spaces below, which would hide them; blanks between characters survive as spaces, so "1_/3_"
  // yields "1 3".
  if (GetMaskDirectivesAt(Mask, 1).Contains(mdReverse)) {
    const size_t first = raw.find_first_not_of(Blank);
    raw = first == AnsiString::npos ? AnsiString() : raw.substr(first);
  } else {
    const size_t last = raw.find_last_not_of(Blank);
    raw = last == AnsiString::npos ? AnsiString() : raw.substr(0, last + 1);
  }
  for (char& c : raw)
    if (c == Blank) c = ' ';
  // Merging restores the trimmed positions as spaces: "12/__" is saved as "12/  ".
  if (SaveLiterals) return MergeValueWithMask(Mask, raw, ' ');
  return raw;
}

AnsiString EmptyMaskedText(const AnsiString& Mask, char Blank) {
  return MergeValueWithMask(Mask, AnsiString(), Blank);
}

// Ch is both input and output: on acceptance it may come back in the case set by the mask, on
// refusal it is unchanged.
bool MaskCharAccepts(const AnsiString& Mask, int Position, char& Ch) {
  const TktMaskCharClass cls = GetMaskCharClass(Mask, Position);
  if (!IsEditableClass(cls)) return false;
  const unsigned char u = static_cast<unsigned char>(Ch);
  const bool digit = Ch >= '0' && Ch <= '9';
  // Half-width katakana occupy these single bytes in the Japanese code page. They pass as letters
  // but have no case to convert.
  const bool kana = SysLocale().PriLangID == LANG_JAPANESE && u >= 0xA1 && u <= 0xDF;
  bool letterCase = false;
  switch (Mask[Position - 1]) {
    case '#':
      if (!digit && Ch != ' ' && Ch != '+' && Ch != '-') return false;
      break;
    case '0':
    case '9':
      if (!digit) return false;
      break;
    case 'L':
    case 'l':
      if (!kana && !IsCharAlphaA(Ch)) return false;
      letterCase = !kana;
      break;
    case 'A':
    case 'a':
      if (!kana && !IsCharAlphaNumericA(Ch)) return false;
      letterCase = !kana && IsCharAlphaA(Ch);
      break;
    default:  // "C", "c": any character
      letterCase = IsCharAlphaA(Ch) != FALSE;
      break;
  }
  if (letterCase) {
    const TktMaskDirectives d = GetMaskDirectivesAt(Mask, Position);
    char buffer[2]{Ch, 0};
    if (d.Contains(mdUpperCase))
      CharUpperBuffA(buffer, 1);
    else if (d.Contains(mdLowerCase))
      CharLowerBuffA(buffer, 1);
    Ch = buffer[0];
  }
  return true;
}

// A double-byte character fills two neighbouring positions, so both must carry the same mask
// character, ignoring case: "Ll" will do, "LA" will not. At the mask's end the class test fails
// before the next character is read.
bool MaskDoubleByteAccepts(const AnsiString& Mask, int Position, bool NextStartsDoubleByte) {
  const int next = Position + 1;
  if (!IsEditableClass(GetMaskCharClass(Mask, next))) return false;
  if (CharUpperA(reinterpret_cast<LPSTR>(
          static_cast<UINT_PTR>(static_cast<unsigned char>(Mask[Position - 1])))) !=
      CharUpperA(reinterpret_cast<LPSTR>(
          static_cast<UINT_PTR>(static_cast<unsigned char>(Mask[next - 1])))))
    return false;
  return !NextStartsDoubleByte;
}

}  // namespace kt

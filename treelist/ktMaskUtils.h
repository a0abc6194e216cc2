// The edit-mask routines of the masked in-place editor: pure functions of a
// mask string, its positions and the texts merged with it.
//
// A mask is "mask proper[;save literals[;blank]]": the field parts count only
// within the last four characters and where the ";" is not escaped. Mask
// positions are 1-based; text offsets (positions of the edit text the window
// shows) are 0-based. Every mask character that is not a directive or a field
// part takes one text position.
#pragma once

#include "System.h"

namespace kt {

enum TktMaskCharClass {
  mcNone,            // beyond the mask
  mcLiteral,         // shown unchanged, never typed
  mcIntlLiteral,     // "/" and ":": the locale's date and time separators
  mcDirective,       // "!", "<", ">", "\": no text position
  mcRequired,        // "0", "A", "C", "L"
  mcOptional,        // "#", "9", "a", "c", "l"
  mcFieldSeparator,  // ";" among the last four characters
  mcField            // the save-literals flag or the blank character
};

enum TktMaskDirective { mdReverse, mdUpperCase, mdLowerCase, mdLiteralChar };
using TktMaskDirectives = TSet<TktMaskDirective, 8>;

inline constexpr char ktDefaultBlankChar = '_';

TktMaskCharClass GetMaskCharClass(const AnsiString& Mask, int Position);
TktMaskDirectives GetMaskDirectivesAt(const AnsiString& Mask, int Position);

// The number of text positions among the first MaskPosition mask characters.
int MaskPosToTextPos(const AnsiString& Mask, int MaskPosition);
// The mask position of text offset Offset; -1 when the mask has fewer positions.
int TextPosToMaskPos(const AnsiString& Mask, int Offset);
bool IsLiteralTextPos(const AnsiString& Mask, int Offset);
// The number of text positions of the whole mask.
int MaskTextLength(const AnsiString& Mask);
// The character a literal mask position shows (separators in the locale's form).
char MaskLiteralChar(const AnsiString& Mask, int Position);

// The two field parts of a mask.
struct TktMaskFields {
  bool SaveLiterals = true;
  char BlankChar = ktDefaultBlankChar;
};
TktMaskFields GetMaskFields(const AnsiString& Mask);

// A raw value (without literals) merged into an edit text of the mask's
// length: literals in place, Blank in the positions the value does not reach.
AnsiString MergeValueWithMask(const AnsiString& Mask, const AnsiString& Value, char Blank);
// A value that already holds literals, fitted field by field to the mask.
AnsiString FitValueToMask(const AnsiString& Mask, const AnsiString& Value, char Blank);
// The value an edit text stands for: literals removed, Blank trimmed at the
// end (at the start in reverse mode), remaining blanks as spaces; with
// SaveLiterals the literals put back with spaces in the blank positions.
AnsiString ValueFromMaskedText(const AnsiString& Mask, const AnsiString& Text, char Blank,
                               bool SaveLiterals);
// Every non-literal position Blank.
AnsiString EmptyMaskedText(const AnsiString& Mask, char Blank);

// Whether the typed single-byte character fits the (non-literal) mask
// position; Ch comes back in the case the position's directives ask for.
bool MaskCharAccepts(const AnsiString& Mask, int Position, char& Ch);
// Whether a double-byte character may start at the mask position: the next
// position has the same mask character (ignoring case) and the text's next
// position does not already start another double-byte character.
bool MaskDoubleByteAccepts(const AnsiString& Mask, int Position, bool NextStartsDoubleByte);

}  // namespace kt

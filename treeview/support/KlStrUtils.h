// The tree view family's string routines: ANSI and wide-string searching,
// copying and comparison, case folding for case-insensitive wide comparison,
// hexadecimal text, the tagged hexadecimal form of binary data and the money
// text parser. Positions count from 1; wide strings are UTF-16 code units.
//
// The family's free routines live in namespace kl, apart from the routines of
// the same names that other libraries of the program declare.
#pragma once

#include <cstdint>
#include <memory>

#include "SysUtils.h"

namespace kl {

// ---------------------------------------------------------------------------
// ANSI strings

// Replaces the first occurrence of OldPattern (case-sensitive); true when there was one.
bool ReplaceFirst(AnsiString& S, const AnsiString& OldPattern, const AnsiString& NewPattern);
// Position of the last occurrence of SubStr in S; 0 when either is empty or it does not occur.
int LastPos(const AnsiString& SubStr, const AnsiString& S);
// Hexadecimal text: an optional "$" as the very first character, blanks and
// control characters around, an optional sign, then 0-9, A-F, a-f; 32-bit
// arithmetic that wraps. EConvertError "'...' is not a valid integer value" otherwise.
int32_t HexToInt(const AnsiString& S);
int32_t HexToIntDef(const AnsiString& S, int32_t Default);
// The tagged hexadecimal form: "454C", a blank, the byte count in hex, a
// blank, then each byte as two upper-case digits and a blank.
void BinaryToTaggedHex(const void* Buffer, int Size, AnsiString& S);
// Reads the tagged form. On success Buffer holds the Size bytes (none for
// size 0). On failure the result is false, Size -1 and Buffer empty; a size
// that is negative or larger than the rest of the text can hold is refused
// before anything is allocated.
bool TaggedHexToBinary(const AnsiString& S, std::unique_ptr<uint8_t[]>& Buffer, int& Size);
// Part := the Count characters of S from Index, which are deleted from S.
void CutString(AnsiString& S, int Index, int Count, AnsiString& Part);
// True when Prefix is nil or Text starts with it; false for a nil Text.
bool StrStartsWith(const char* Text, const char* Prefix);
// True when 1 <= Index <= Length(S) and S continues with SubStr at Index.
bool ContainsAt(const AnsiString& S, int Index, const AnsiString& SubStr);
// The user locale's comparison of both whole strings, ignoring case.
bool SameTextIgnoreCase(const AnsiString& S1, const AnsiString& S2);
// A money text as a Currency, for sorting and comparing currency cells: "."
// and "," are both decimal separators, "(" and "-" make it negative, the
// locale's currency string and thousand separator are skipped, and the scan
// stops at the first character it cannot use (digits after the fourth
// decimal are ignored). Never raises.
Currency ParseCurrencyText(const AnsiString& S);
Currency ParseCurrencyText(const AnsiString& S, const TFormatSettings& Settings);

// ---------------------------------------------------------------------------
// Case folding

// One row of the case-fold table: a status bit, the code and up to three
// folded codes (absent ones 0).
struct TKlCaseFoldRow {
  uint8_t Status;
  uint16_t Code;
  uint16_t Folded[3];
};
inline constexpr uint8_t cfsCommon = 1, cfsSimple = 2, cfsFull = 4, cfsTurkic = 8;
inline constexpr bool FoldTurkic = true;
// The rows that folding applies.
inline constexpr uint8_t CaseFoldMask = cfsCommon | cfsSimple | (FoldTurkic ? cfsTurkic : 0);

// The Basic Multilingual Plane's folding rows (common and simple) in the order
// of the character database, with the Turkic rows U+0130 and U+0131 -> U+0069.
extern const TKlCaseFoldRow CaseFoldTable[];
extern const int CaseFoldTableCount;

// Result := S with every character folded by the table; the empty string stays empty.
void WideFoldCase(const WideString& S, WideString& Result);

// ---------------------------------------------------------------------------
// Wide strings (ordinal comparisons of UTF-16 code units)

int WidePos(const WideString& SubStr, const WideString& S);
int WideLastPos(const WideString& SubStr, const WideString& S);
// Equal after case folding.
bool WideSameText(const WideString& S1, const WideString& S2);
// -1, 0 or 1 by the first differing code unit; a shorter prefix sorts first.
int WideCompareStr(const WideString& S1, const WideString& S2);
// The difference of the first differing code units (S1 minus S2), 0 when
// equal; an empty string compares as a lone terminator.
int WideCompareOrdinal(const WideString& S1, const WideString& S2);
WideString WideCopy(const WideString& S, int Index, int Count);
void WideDelete(WideString& S, int Index, int Count);
void WideCutString(WideString& S, int Index, int Count, WideString& Part);
WideString WideStringOfChar(wchar_t Ch, int Count);
// S := Len characters from Buffer (zeros for a nil Buffer); empty for Len <= 0.
void WideSetString(WideString& S, const wchar_t* Buffer, int Len);

// Zero-terminated wide buffers.
WideString WideStrPas(const wchar_t* Buffer);
int WideStrLen(const wchar_t* Buffer);
wchar_t* WideStrEnd(wchar_t* Buffer);
const wchar_t* WideStrEnd(const wchar_t* Buffer);
wchar_t* WideStrCopy(wchar_t* Dest, const wchar_t* Source);
// Copies up to MaxLen code units, then a terminator.
wchar_t* WideStrLCopy(wchar_t* Dest, const wchar_t* Source, int MaxLen);
wchar_t* WideStrPCopy(wchar_t* Dest, const WideString& S);
wchar_t* WideStrCat(wchar_t* Dest, const wchar_t* Source);
int WideStrComp(const wchar_t* S1, const wchar_t* S2);
// First / last occurrence of Ch, the terminator included; nil when absent.
const wchar_t* WideStrScan(const wchar_t* Buffer, wchar_t Ch);
const wchar_t* WideStrRScan(const wchar_t* Buffer, wchar_t Ch);
// First occurrence of SubBuffer; nil when either is nil, SubBuffer is empty
// or longer than Buffer, or it does not occur.
const wchar_t* WideStrPos(const wchar_t* Buffer, const wchar_t* SubBuffer);
// Copies Count code units; the buffers may overlap.
void WideMove(const wchar_t* Source, wchar_t* Dest, int Count);
void WideFillChar(wchar_t* Dest, int Count, wchar_t Ch);

}  // namespace kl

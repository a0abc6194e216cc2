// The run-time library's system utilities: exceptions, strings and integer
// conversions, Format, hints, quoted strings and multi-byte helpers. The
// other groups of the same library live in their own units and are included
// at the end, so that "SysUtils.h" brings the whole set:
//   FormatSettings.h  regional format settings and the clock
//   FloatFormat.h     floating-point and currency text
//   DateUtils.h       dates and times
//   FileUtils.h       files, paths and text files
// Texts are AnsiString (bytes in the system code page); positions count from 1.
#pragma once

#include <windows.h>

#include <bitset>
#include <cstdint>
#include <exception>
#include <initializer_list>

#include "Math.h"
#include "System.h"

// One argument of Format (the framework's "array of const" element). It keeps a
// pointer to strings, so it must not outlive the call it is built for.
class TVarRec {
 public:
  enum TKind {
    vtInteger,
    vtInt64,
    vtExtended,
    vtCurrency,
    vtChar,
    vtWideChar,
    vtPChar,
    vtPWideChar,
    vtAnsiString,
    vtWideString,
    vtPointer
  };

  TVarRec(int v) : kind_(vtInteger), int_(v) {}
  TVarRec(long v) : kind_(vtInteger), int_(v) {}
  TVarRec(unsigned v) : kind_(vtInt64), int_(v) {}
  TVarRec(unsigned long v) : kind_(vtInt64), int_(v) {}
  TVarRec(long long v) : kind_(vtInt64), int_(v) {}
  TVarRec(unsigned long long v) : kind_(vtInt64), int_(static_cast<int64_t>(v)) {}
  TVarRec(double v) : kind_(vtExtended), float_(v) {}
  TVarRec(Currency v) : kind_(vtCurrency), int_(v.Raw()) {}
  TVarRec(char v) : kind_(vtChar), int_(static_cast<unsigned char>(v)) {}
  TVarRec(wchar_t v) : kind_(vtWideChar), int_(v) {}
  TVarRec(const char* v) : kind_(vtPChar), ptr_(v) {}
  TVarRec(const wchar_t* v) : kind_(vtPWideChar), ptr_(v) {}
  TVarRec(const AnsiString& v) : kind_(vtAnsiString), ptr_(&v) {}
  TVarRec(const WideString& v) : kind_(vtWideString), ptr_(&v) {}
  TVarRec(const void* v) : kind_(vtPointer), ptr_(v) {}
  TVarRec(std::nullptr_t) : kind_(vtPointer), ptr_(nullptr) {}

  TKind Kind() const { return kind_; }
  int64_t AsInt64() const { return int_; }
  double AsDouble() const { return float_; }
  const void* AsPointer() const { return ptr_; }

 private:
  TKind kind_;
  int64_t int_ = 0;
  double float_ = 0;
  const void* ptr_ = nullptr;
};

using TVarRecs = std::initializer_list<TVarRec>;

// The base of every exception the system raises: a message text.
class Exception : public TObject, public std::exception {
  KL_CLASS_EXTERN(Exception, TObject)
 public:
  Exception() = default;
  explicit Exception(AnsiString msg) : message_(std::move(msg)) {}
  // The framework's CreateFmt: the message is Format(fmt, args).
  Exception(const AnsiString& fmt, TVarRecs args);
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  const AnsiString& Message() const { return message_; }
  void SetMessage(const AnsiString& msg) { message_ = msg; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  AnsiString message_;
};

// Declares an exception class that adds nothing but its identity.
#define KL_EXCEPTION(Cls, Parent)                            \
  class Cls : public Parent {                                \
    KL_CLASS(Cls, Parent)                                    \
   public:                                                   \
    using Parent::Parent;                                    \
    Cls() = default;                                         \
    explicit Cls(AnsiString msg) : Parent(std::move(msg)) {} \
  };

KL_EXCEPTION(EAbort, Exception)
KL_EXCEPTION(EConvertError, Exception)
KL_EXCEPTION(EInvalidCast, Exception)
KL_EXCEPTION(EAbstractError, Exception)
KL_EXCEPTION(EOutOfMemory, Exception)
KL_EXCEPTION(EVariantError, Exception)
KL_EXCEPTION(EExternal, Exception)
KL_EXCEPTION(EMathError, Exception)
KL_EXCEPTION(EInvalidOp, EMathError)
KL_EXCEPTION(EZeroDivide, EMathError)
KL_EXCEPTION(EOverflow, EMathError)
KL_EXCEPTION(EIntError, Exception)
KL_EXCEPTION(EDivByZero, EIntError)
KL_EXCEPTION(ERangeError, EIntError)
KL_EXCEPTION(EIntOverflow, EIntError)

class EOSError : public Exception {
  KL_CLASS_EXTERN(EOSError, Exception)
 public:
  EOSError() = default;
  EOSError(AnsiString msg, unsigned long code) : Exception(std::move(msg)), errorCode_(code) {}
  unsigned long ErrorCode() const { return errorCode_; }

 private:
  unsigned long errorCode_ = 0;
};

// Text-file input and output failures; ErrorCode is the Windows error code.
class EInOutError : public Exception {
  KL_CLASS_EXTERN(EInOutError, Exception)
 public:
  EInOutError() = default;
  explicit EInOutError(AnsiString msg, int code = 0)
      : Exception(std::move(msg)), errorCode_(code) {}
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_ = 0;
};

// Raises the silent exception: the application's handler shows nothing for it.
[[noreturn]] void Abort();
// Raises EOSError for GetLastError() ("System Error.  Code: n.\r\n" + system text).
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(unsigned long code);
// The system's message text of a Windows error code.
AnsiString SysErrorMessage(unsigned long code);

// ---------------------------------------------------------------------------
// Strings with 1-based positions. Positions and counts out of range are clamped.

inline int Length(const AnsiString& s) { return static_cast<int>(s.size()); }
inline int Length(const WideString& s) { return static_cast<int>(s.size()); }
inline void SetLength(AnsiString& s, int len) { s.resize(len > 0 ? len : 0); }
inline void SetLength(WideString& s, int len) { s.resize(len > 0 ? len : 0); }

AnsiString Copy(const AnsiString& s, int index, int count);
WideString Copy(const WideString& s, int index, int count);
// Zeroes all of a text's storage (its capacity, not only its length) and
// empties it, keeping the block: a text that held a secret (a password, an
// account's value) leaves nothing readable, neither where it stays nor when
// its block is freed or taken for a longer text.
void WipeText(AnsiString& s);
void WipeText(WideString& s);
// Position of the first occurrence of sub in s, 0 when absent or sub is empty.
int Pos(const AnsiString& sub, const AnsiString& s);
int Pos(const WideString& sub, const WideString& s);
void Delete(AnsiString& s, int index, int count);
void Delete(WideString& s, int index, int count);
void Insert(const AnsiString& source, AnsiString& s, int index);
void Insert(const WideString& source, WideString& s, int index);
AnsiString StringOfChar(char ch, int count);

// Remove characters up to and including blank (#32): control characters too.
AnsiString Trim(const AnsiString& s);
AnsiString TrimLeft(const AnsiString& s);
AnsiString TrimRight(const AnsiString& s);
WideString Trim(const WideString& s);
WideString TrimLeft(const WideString& s);
WideString TrimRight(const WideString& s);

// "a".."z" and "A".."Z" only.
AnsiString UpperCase(const AnsiString& s);
AnsiString LowerCase(const AnsiString& s);
// Ordinal comparisons: < 0, 0 or > 0. CompareText ignores ASCII letter case.
int CompareStr(const AnsiString& s1, const AnsiString& s2);
int CompareText(const AnsiString& s1, const AnsiString& s2);
bool SameText(const AnsiString& s1, const AnsiString& s2);

// The user locale's letter case and collation (the system's string routines).
AnsiString AnsiUpperCase(const AnsiString& s);
AnsiString AnsiLowerCase(const AnsiString& s);
int AnsiCompareStr(const AnsiString& s1, const AnsiString& s2);
int AnsiCompareText(const AnsiString& s1, const AnsiString& s2);
bool AnsiSameStr(const AnsiString& s1, const AnsiString& s2);
bool AnsiSameText(const AnsiString& s1, const AnsiString& s2);
// Lower case for comparing file names; multi-byte characters are kept as they are.
AnsiString AnsiLowerCaseFileName(const AnsiString& s);

enum TReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
inline TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b) {
  return static_cast<TReplaceFlags>(unsigned(a) | unsigned(b));
}
AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern,
                         const AnsiString& newPattern, TReplaceFlags flags);

// An identifier: a letter or "_", then letters, digits or "_".
bool IsValidIdent(const AnsiString& ident);

// Quoting: the qualifier is doubled inside and put around the text.
AnsiString AnsiQuotedStr(const AnsiString& s, char quote);
AnsiString QuotedStr(const AnsiString& s);
// Reads a quoted text at src: a doubled qualifier stands for one. src moves past
// the closing qualifier (or to the end). Without an opening qualifier the result
// is empty and src stays.
AnsiString AnsiExtractQuotedStr(const char*& src, char quote);
// The text without its qualifiers, or s itself when it does not start with one.
AnsiString AnsiDequotedStr(const AnsiString& s, char quote);

// Hints: "short|long". Without "|" both parts are the whole text.
AnsiString GetShortHint(const AnsiString& hint);
AnsiString GetLongHint(const AnsiString& hint);
WideString GetShortHint(const WideString& hint);
WideString GetLongHint(const WideString& hint);

// ---------------------------------------------------------------------------
// Integer conversions

AnsiString IntToStr(int64_t value);
// Upper-case hex with at least `digits` digits; negative values as two's complement.
AnsiString IntToHex(int value, int digits);
AnsiString IntToHex(int64_t value, int digits);
// Leading blanks, a sign, "$" or "0x" for hex, digits and nothing else.
// code = 0 on success, else the 1-based position of the offending character.
void Val(const AnsiString& s, int& value, int& code);
void Val(const AnsiString& s, int64_t& value, int& code);
// EConvertError "'s' is not a valid integer value" on failure.
int StrToInt(const AnsiString& s);
int64_t StrToInt64(const AnsiString& s);
int StrToIntDef(const AnsiString& s, int def);
int64_t StrToInt64Def(const AnsiString& s, int64_t def);
bool TryStrToInt(const AnsiString& s, int& value);
bool TryStrToInt64(const AnsiString& s, int64_t& value);

// ---------------------------------------------------------------------------
// Format: %[index:][-][width][.precision]type with the types d u x e f g n m p s
// and "%%"; width and precision may be "*" (taken from the arguments).
// Invalid or mismatched specifiers raise EConvertError.
struct TFormatSettings;
AnsiString Format(const AnsiString& fmt, TVarRecs args);
AnsiString Format(const AnsiString& fmt, TVarRecs args, const TFormatSettings& settings);

// ---------------------------------------------------------------------------
// Multi-byte (DBCS) character sets

enum TMbcsByteType { mbSingleByte, mbLeadByte, mbTrailByte };

struct TSysLocale {
  LCID DefaultLCID = 0;
  int PriLangID = 0;
  int SubLangID = 0;
  bool FarEast = false;     // a double-byte code page is active
  bool MiddleEast = false;  // right-to-left scripts are enabled
  std::bitset<256> LeadBytes;
};
// The system's locale, read once.
const TSysLocale& SysLocale();
// The lead-byte set of one code page (FarEast when it has lead bytes).
TSysLocale SysLocaleForCodePage(UINT codePage);
// Kind of the byte at 1-based index of s.
TMbcsByteType ByteType(const AnsiString& s, int index);
TMbcsByteType ByteType(const AnsiString& s, int index, const TSysLocale& locale);
// Last 1-based position of any character of delimiters in s (0 when none);
// a trail byte never counts.
int LastDelimiter(const AnsiString& delimiters, const AnsiString& s);
bool IsDelimiter(const AnsiString& delimiters, const AnsiString& s, int index);
bool IsPathDelimiter(const AnsiString& s, int index);

// Wide and byte strings (default: the system code page).
WideString StringToWideString(const AnsiString& s, UINT codePage = CP_ACP);
AnsiString WideStringToString(const WideString& s, UINT codePage = CP_ACP);
// The ANSI code page of a locale (the keyboard layout's language, for instance).
UINT CodePageFromLocale(LCID locale);

// C-string helpers.
bool CompareMem(const void* p1, const void* p2, size_t length);
size_t StrLen(const char* s);
char* StrPCopy(char* dest, const AnsiString& source);
char* StrPLCopy(char* dest, const AnsiString& source, size_t maxLen);

#include "DateUtils.h"
#include "FileUtils.h"
#include "FloatFormat.h"
#include "FormatSettings.h"

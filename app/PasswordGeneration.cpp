/*
 * Makes random passwords from single characters or from listed words and digits. The draws go
 * through RandomBelow, which takes its bits from whatever function RandomBitsFunction holds, at
 * first the system generator. LoadWordList can fill a list for WordPasswordText.
 */
#include "PasswordGeneration.h"

#include <windows.h>
// RtlGenRandom is declared as the advapi32 export it is.
#include <ntsecapi.h>

#include "Forms.h"
#include "SysUtils.h"

uint32_t SystemRandomBits() {
  uint32_t bits = 0;
  // Throws rather than returning the initial zero, which would pass for a random value.
  if (!RtlGenRandom(&bits, sizeof bits))
    throw Exception("The system's random number source failed");
  return bits;
}

// Returns a reference, so assigning to the result replaces the source for later draws.
TRandomBitsFunction& RandomBitsFunction() {
  static TRandomBitsFunction source = SystemRandomBits;
  return source;
}

uint32_t RandomBelow(uint32_t Range) {
  if (Range <= 1) return 0;
  const uint64_t span = uint64_t(1) << 32;
  // Values from limit up are redrawn to keep each remainder equally likely: for Range 10,
  // 4294967296 % 10 is 6, so the six values from 4294967290 are rejected.
  const uint64_t limit = span - span % Range;
  for (;;) {
    const uint32_t raw = RandomBitsFunction()();
    if (raw < limit) return raw % Range;
  }
}

char AcceptedCharacter(int Code, const TRandomPasswordRules& Rules) {
  const bool upper = Code >= 'A' && Code <= 'Z';
  const bool lower = Code >= 'a' && Code <= 'z';
  // The classes in the order letters, digits, specials; every drawn code
  // falls in exactly one.
  if (upper || lower) {
    if (!Rules.Letters) return 0;
    // A letter of the other case is converted, not refused: 'A' gives 65 - 65 + 97 = 97, 'a'.
    if (Rules.Case == pcLower && upper) return char(Code - 'A' + 'a');
    if (Rules.Case == pcUpper && lower) return char(Code - 'a' + 'A');
    return char(Code);
  }
  if (Code >= '0' && Code <= '9') return Rules.Numbers ? char(Code) : 0;
  const bool special = (Code >= 33 && Code <= 47) || (Code >= 58 && Code <= 64) ||
                       (Code >= 91 && Code <= 96) || (Code >= 123 && Code <= 126);
  return special && Rules.Specials ? char(Code) : 0;
}

AnsiString RandomPasswordText(const TRandomPasswordRules& Rules) {
  AnsiString text;
  // With no class enabled every code would be refused and the inner loop would never end.
  if (!Rules.AnyClass()) return text;
  for (int i = 0; i < Rules.Length; ++i) {
    char accepted = 0;
    while (!accepted) {
      if (Application) Application->ProcessMessages();
      const int code =
          kFirstDrawnCode + int(RandomBelow(uint32_t(kLastDrawnCode - kFirstDrawnCode + 1)));
      accepted = AcceptedCharacter(code, Rules);
    }
    text += accepted;
  }
  return text;
}

AnsiString WordPasswordText(TStrings* Words, TWordForm Form) {
  if (Form == wfNone || !Words || Words->Count() == 0) return AnsiString();
  auto word = [Words] { return Words->Strings(int(RandomBelow(uint32_t(Words->Count())))); };
  auto digit = [] { return IntToStr(int(RandomBelow(10))); };
  switch (Form) {
    case wfWordOnly:
      return word();
    case wfWordDigit: {
      // Separate statements fix the order of the draws, which a single expression could leave
      // open.
      AnsiString text = word();
      return text + digit();
    }
    case wfWordDigitWord: {
      AnsiString text = word();
      text += digit();
      return text + word();
    }
    default:
      return AnsiString();
  }
}

void LoadWordList(TStrings* Words) {
  TOwnedPtr<TResourceStream> stream = MakeOwned<TResourceStream>(HInstance(), "TXTWORDS");
  Words->LoadFromStream(stream.get());
}

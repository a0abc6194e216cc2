// The tree view family's tools: integer and rectangle helpers, length-prefixed
// strings and text lines on streams, dotted integer pairs, temporary file
// names, the keyboard shift state, the Windows version flags and a small
// message pump. The version flags and the pump are set up by the unit's entry
// of the program's start-up table (KlToolsUnit).
#pragma once

#include <windows.h>

#include <cstdint>

#include "Classes.h"
#include "StartupTable.h"
#include "Types.h"

namespace kl {

uint32_t ByteSwap32(uint32_t Value);
int IntSign(int Value);
bool IntInRange(int Low, int High, int Value);
int IntMax(int A, int B);
int IntMin(int A, int B);

// Centres a picture in an area: R's right and bottom are inclusive, and the
// picture is clipped to the area.
void GetCenteredRect(int PictureWidth, int AreaWidth, int PictureHeight, int AreaHeight, TRect& R);

// A 32-bit little-endian length, then the bytes of S. Stream errors give false.
bool WriteStringToStream(TStream* Stream, const AnsiString& S);
// Reads what WriteStringToStream wrote. A negative length, a length larger
// than the bytes left, or any stream error gives false and leaves S as it was.
bool ReadStringFromStream(TStream* Stream, AnsiString& S);
// S followed by CR LF, unless S ends with CR LF already.
void WriteTextLine(TStream* Stream, const AnsiString& S);

// Two 32-bit integers written as "first.second".
struct TKlIntPair {
  int32_t First = 0;
  int32_t Second = 0;
  bool operator==(const TKlIntPair&) const = default;
};
// Code 0: Pair holds both numbers. Otherwise Pair is untouched and Code is
// -1 without a dot, the dot's position when it is first or last, the
// position of the bad character of the first number, or that of the second
// plus the dot's position.
void StrToIntPair(const AnsiString& S, int& Code, TKlIntPair& Pair);
AnsiString IntPairToStr(int32_t A, int32_t B);

// Path plus "\" unless it is empty or ends with "/" or "\".
AnsiString AddTrailingBackslash(const AnsiString& Path);
// The Windows temporary folder and a new GUID without braces, lower case, no extension.
void GetUniqueTempFileName(AnsiString& Name);
// Shift, Alt and Ctrl as the keyboard has them now.
TShiftState GetKeyboardShiftState();

// Dispatches the calling thread's waiting messages.
class TKlMessagePump : public TObject {
  KL_CLASS_EXTERN(TKlMessagePump, TObject)
 public:
  // Takes one message and dispatches it; false when none was waiting. A quit
  // message is put back for the thread's own loop, and the answer is false.
  bool HandleMessage();
  // HandleMessage until it answers false.
  void ProcessMessages();
};

// The Windows version flags, derived from the version information.
struct TKlVersionFlags {
  bool IsWin9x = false;
  bool IsWin9xBuild1000 = false;  // a 9x build number of 1000 or more
  bool IsWinNT = false;
  bool IsWin2000Up = false;
  bool IsWinNTUp = false;
  bool IsWin98Up = false;
  bool IsWinME = false;
  bool IsWinXP = false;
  bool IsWinXPUp = false;
};
TKlVersionFlags VersionFlagsOf(const OSVERSIONINFOA& Info);

// Reads the version of the running system into the flags (start-up).
void DetectWindowsVersion();
// The flags; all false before the unit has started.
const TKlVersionFlags& VersionFlags();
inline bool IsWin9x() { return VersionFlags().IsWin9x; }
inline bool IsWinNT() { return VersionFlags().IsWinNT; }
inline bool IsWin2000Up() { return VersionFlags().IsWin2000Up; }
inline bool IsWinNTUp() { return VersionFlags().IsWinNTUp; }
inline bool IsWin98Up() { return VersionFlags().IsWin98Up; }
inline bool IsWinME() { return VersionFlags().IsWinME; }
inline bool IsWinXP() { return VersionFlags().IsWinXP; }
inline bool IsWinXPUp() { return VersionFlags().IsWinXPUp; }

// The unit's message pump while the unit is started, else nil.
TKlMessagePump* MessagePump();

void KlToolsInitialize();
void KlToolsFinalize();
// The entry of the program's start-up table.
inline constexpr TUnitEntry KlToolsUnit{"KlTools", KlToolsInitialize, KlToolsFinalize};

}  // namespace kl

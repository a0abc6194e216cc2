/*
 * Provides small helpers for integers, rectangles, streams, file names, the keyboard and Windows
 * version checks. Two file-level variables hold state: the version flags and the message pump.
 * KlToolsInitialize sets them up, VersionFlags and MessagePump hand them out, and KlToolsFinalize
 * clears them, so outside that span callers see false flags and a null pump. WriteStringToStream
 * and ReadStringFromStream form a pair that must agree on the four-byte length prefix.
 */
#include "KlTools.h"

#include <objbase.h>

namespace kl {

namespace {

// Written once by the unit's start-up before any reader runs, and by its shut-down.
TKlVersionFlags g_versionFlags;
TKlMessagePump* g_messagePump = nullptr;

}  // namespace

uint32_t ByteSwap32(uint32_t Value) {
  // The four bytes trade places end for end: 0x12345678 becomes 0x78563412.
  return (Value >> 24) | ((Value >> 8) & 0xFF00u) | ((Value << 8) & 0xFF0000u) | (Value << 24);
}

int IntSign(int Value) { return Value > 0 ? 1 : Value < 0 ? -1 : 0; }

bool IntInRange(int Low, int High, int Value) { return Low <= Value && Value <= High; }

int IntMax(int A, int B) { return A > B ? A : B; }

int IntMin(int A, int B) { return A < B ? A : B; }

void GetCenteredRect(int PictureWidth, int AreaWidth, int PictureHeight, int AreaHeight, TRect& R) {
  // Width 10 in an area of 30 gives Left 15 - 5 = 10 and Right 19. Width 40 gives 15 - 20, raised
  // to 0, and Right is cut from 39 to 29.
  R.Left = IntMax(AreaWidth / 2 - PictureWidth / 2, 0);
  R.Right = IntMin(R.Left + PictureWidth - 1, R.Left + AreaWidth - 1);
  R.Top = IntMax(AreaHeight / 2 - PictureHeight / 2, 0);
  R.Bottom = IntMin(R.Top + PictureHeight - 1, R.Top + AreaHeight - 1);
}

bool WriteStringToStream(TStream* Stream, const AnsiString& S) {
  try {
    int32_t length = Length(S);
    Stream->WriteBuffer(&length, sizeof length);
    if (length > 0) Stream->WriteBuffer(S.data(), length);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ReadStringFromStream(TStream* Stream, AnsiString& S) {
  try {
    int32_t length;
    Stream->ReadBuffer(&length, sizeof length);
    // A negative length is an invalid header; one longer than what is left
    // is damage too, and must not decide how much memory is asked for.
    if (length < 0 || length > Stream->Size() - Stream->Position()) return false;
    AnsiString s(length, '\0');
    if (length > 0) Stream->ReadBuffer(s.data(), length);
    // S changes only after the whole read; the stream's position is not restored on failure.
    S = std::move(s);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Unlike the two routines above, this one lets stream errors pass to the caller.
void WriteTextLine(TStream* Stream, const AnsiString& S) {
  bool ended = S.size() >= 2 && S.compare(S.size() - 2, 2, "\r\n") == 0;
  AnsiString line = ended ? S : S + "\r\n";
  Stream->WriteBuffer(line.data(), Length(line));
}

void StrToIntPair(const AnsiString& S, int& Code, TKlIntPair& Pair) {
  int dot = Pos(".", S);
  if (dot < 2 || dot >= Length(S)) {
    Code = dot == 0 ? -1 : dot;
    return;
  }
  int first, second, code;
  Val(Copy(S, 1, dot - 1), first, code);
  if (code != 0) {
    Code = code;
    return;
  }
  Val(Copy(S, dot + 1, Length(S)), second, code);
  if (code != 0) {
    // Makes the position count within S: in "12.3x" the second part fails at 2, and 2 + 3 gives 5,
    // the place of "x".
    Code = code + dot;
    return;
  }
  Code = 0;
  Pair.First = first;
  Pair.Second = second;
}

AnsiString IntPairToStr(int32_t A, int32_t B) { return IntToStr(A) + "." + IntToStr(B); }

AnsiString AddTrailingBackslash(const AnsiString& Path) {
  if (Path.empty() || Path.back() == '/' || Path.back() == '\\') return Path;
  return Path + "\\";
}

void GetUniqueTempFileName(AnsiString& Name) {
  char folder[MAX_PATH + 1] = {};
  DWORD length = GetTempPathA(MAX_PATH, folder);
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) RaiseLastOSError();
  wchar_t text[40] = {};
  int chars = StringFromGUID2(guid, text, 40);  // "{...}" and its terminator
  // StringFromGUID2 counts 39 characters with the terminator; without that and the two braces, 36
  // remain.
  WideString id = chars > 2 ? WideString(text + 1, chars - 3) : WideString();
  // GetTempPathA returns 0 on failure and the size needed when the buffer is too small; either way
  // the path stays empty.
  AnsiString path(folder, length <= MAX_PATH ? length : 0);
  Name = AnsiLowerCaseFileName(AddTrailingBackslash(path) + WideStringToString(id));
}

TShiftState GetKeyboardShiftState() {
  TShiftState shift;
  // GetKeyState sets the high bit while a key is down, which makes its signed result negative.
  if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
  return shift;
}

bool TKlMessagePump::HandleMessage() {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    // The quit belongs to the thread's own message loop: put it back.
    PostQuitMessage(static_cast<int>(msg.wParam));
    // This answer also stops ProcessMessages, which would otherwise keep taking the reposted quit.
    return false;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

void TKlMessagePump::ProcessMessages() {
  while (HandleMessage()) {
  }
}

TKlVersionFlags VersionFlagsOf(const OSVERSIONINFOA& Info) {
  TKlVersionFlags f;
  bool nt = Info.dwPlatformId == VER_PLATFORM_WIN32_NT;
  bool w9x = Info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  f.IsWin9x = w9x;
  // On Windows 9x the high word of the build number repeats the version, so just the low word is
  // compared.
  f.IsWin9xBuild1000 = w9x && LOWORD(Info.dwBuildNumber) >= 1000;
  f.IsWinNT = nt;
  f.IsWin2000Up = nt && Info.dwMajorVersion >= 5;
  f.IsWinNTUp = f.IsWinNT || f.IsWin2000Up;
  // On this platform the minor version is 0 for Windows 95, 10 for 98 and 90 for ME.
  f.IsWin98Up = w9x && Info.dwMinorVersion > 0;
  f.IsWinME = w9x && Info.dwMinorVersion >= 90;
  f.IsWinXP = nt && Info.dwMajorVersion == 5 && Info.dwMinorVersion == 1;
  // Any later major version is "XP and up" too, whatever its minor number.
  f.IsWinXPUp =
      nt && (Info.dwMajorVersion > 5 || (Info.dwMajorVersion == 5 && Info.dwMinorVersion >= 1));
  return f;
}

void DetectWindowsVersion() {
  OSVERSIONINFOA info{};
  // GetVersionExA fails unless the size is set; on failure the flags stay as they were.
  info.dwOSVersionInfoSize = sizeof info;
  if (GetVersionExA(&info)) g_versionFlags = VersionFlagsOf(info);
}

const TKlVersionFlags& VersionFlags() { return g_versionFlags; }

TKlMessagePump* MessagePump() { return g_messagePump; }

void KlToolsInitialize() {
  DetectWindowsVersion();
  // A repeated call keeps the existing pump.
  if (!g_messagePump) g_messagePump = Create<TKlMessagePump>();
}

void KlToolsFinalize() {
  FreeAndNil(g_messagePump);
  g_versionFlags = TKlVersionFlags();
}

}  // namespace kl

KL_CLASS_IMPL(kl::TKlMessagePump)

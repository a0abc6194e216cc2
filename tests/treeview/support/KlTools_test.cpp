/*
 * Checks the helpers of KlTools.h: integer and rectangle arithmetic, strings in streams, paths,
 * keyboard state, version flags and the message pump. The pure functions are run over tables of
 * values. The later tests touch real state of the thread or process, such as the key table, the
 * message queue and a window class, and put it back before they end. The unit test shows the
 * lifetime the globals depend on: the pump exists after the startup table has been initialized and
 * is gone once that table is destroyed.
 */
#include "KlTools.h"

#include <gtest/gtest.h>

#include "AllocationProbe.h"
#include "SupportFixtures.h"

using namespace kl;
using fixtures::Make;
using fixtures::Bytes;

namespace {

TEST(KlTools, IntegerHelpers) {
  EXPECT_EQ(ByteSwap32(0x11223344u), 0x44332211u);
  EXPECT_EQ(IntSign(-7), -1);
  EXPECT_EQ(IntSign(0), 0);
  EXPECT_EQ(IntSign(9), 1);
  // The value comes last and both bounds belong to the range.
  EXPECT_TRUE(IntInRange(1, 3, 3));
  EXPECT_FALSE(IntInRange(1, 3, 4));
  EXPECT_EQ(IntMax(2, -5), 2);
  EXPECT_EQ(IntMin(2, -5), -5);
}

// Each result fits half the area minus half the clipped picture, both halves truncated: 3 in 10
// starts at 5 - 1 = 4, not at 7 / 2 = 3. Right and bottom are inclusive, so that picture ends at 4
// + 3 - 1 = 6, and an empty one ends one before it starts.
TEST(KlTools, GetCenteredRect) {
  struct Row {
    int pw, aw, ph, ah;
    TRect r;
  } rows[] = {
      {10, 4, 10, 4, {0, 0, 3, 3}},  // a larger picture is clipped to the area
      {4, 10, 4, 10, {3, 3, 6, 6}}, {3, 10, 5, 5, {4, 0, 6, 4}},
      {0, 10, 1, 1, {5, 0, 4, 0}},  {7, -3, 2, 8, {0, 3, -4, 4}},  // div rounds toward zero
  };
  for (const Row& r : rows) {
    // Starts with values that no row expects, so a side left unwritten shows up.
    TRect got(99, 99, 99, 99);
    GetCenteredRect(r.pw, r.aw, r.ph, r.ah, got);
    EXPECT_EQ(got, r.r) << r.pw << "x" << r.ph << " in " << r.aw << "x" << r.ah;
  }
}

TEST(KlTools, StreamStrings) {
  auto stream = Make<TMemoryStream>();
  EXPECT_TRUE(WriteStringToStream(stream.get(), ""));
  EXPECT_TRUE(WriteStringToStream(stream.get(), "ab"));
  // A string is stored as a four-byte length, low byte first, and then its characters. The
  // explicit 10 is needed because the text contains zeros.
  EXPECT_EQ(Bytes(stream.get()), AnsiString("\0\0\0\0\2\0\0\0ab", 10));
  stream->SetPosition(0);
  // Not empty, so reading the empty string proves that the old text is replaced.
  AnsiString s = "old";
  EXPECT_TRUE(ReadStringFromStream(stream.get(), s));
  EXPECT_EQ(s, "");
  EXPECT_TRUE(ReadStringFromStream(stream.get(), s));
  EXPECT_EQ(s, "ab");
  EXPECT_FALSE(ReadStringFromStream(stream.get(), s));  // at the end
  EXPECT_EQ(s, "ab");

  // A stream that cannot be written answers false.
  auto fixed = Make<TCustomMemoryStream>();
  EXPECT_FALSE(WriteStringToStream(fixed.get(), "x"));
}

// The length in the stream must be checked against the bytes that remain before memory is
// requested. E8 03 00 00 is 1000 with only three bytes behind it.
TEST(KlTools, DamagedStreamStringsAnswerFalseAndKeepTheString) {
  struct Row {
    const char* what;
    AnsiString bytes;
  } rows[] = {
      {"negative length", AnsiString("\xFF\xFF\xFF\xFF", 4)},
      {"1000 bytes claimed, 3 left", AnsiString("\xE8\x03\0\0abc", 7)},
      {"2 GB claimed", AnsiString("\xFF\xFF\xFF\x7F"
                                  "abc",
                                  7)},
      {"header cut short", AnsiString("\x01\0", 2)},
  };
  for (const Row& r : rows) {
    auto stream = Make<TMemoryStream>();
    stream->WriteBuffer(r.bytes.data(), Length(r.bytes));
    stream->SetPosition(0);
    AnsiString s = "unchanged";
    TAllocationProbe probe;
    EXPECT_FALSE(ReadStringFromStream(stream.get(), s)) << r.what;
    // Strictly below 1000, so that even the row claiming 1000 bytes would fail if its length were
    // believed.
    EXPECT_LT(probe.Largest(), 1000u) << r.what;
    EXPECT_EQ(s, "unchanged") << r.what;
  }
}

// Only a complete CR LF at the end counts as a line end: "a\n" still gets both characters.
TEST(KlTools, WriteTextLineEndsEachLineOnce) {
  struct Row {
    AnsiString line, written;
  } rows[] = {{"abc", "abc\r\n"}, {"abc\r\n", "abc\r\n"}, {"", "\r\n"}, {"a\n", "a\n\r\n"}};
  for (const Row& r : rows) {
    auto stream = Make<TMemoryStream>();
    WriteTextLine(stream.get(), r.line);
    EXPECT_EQ(Bytes(stream.get()), r.written);
  }
}

// Code 0 is success and -1 means there is no dot. Otherwise the code is a position counted from 1
// in the whole text: the bad character in "12.3x" is the fifth, and an empty half gives the
// position of the dot, 1 for ".5" and 2 for "5.". The pair is written only on success.
TEST(KlTools, StrToIntPairCodes) {
  struct Row {
    const char* text;
    int code;
    TKlIntPair pair;
  } rows[] = {
      {"1.2", 0, {1, 2}}, {"-3.40", 0, {-3, 40}}, {".5", 1, {7, 7}},  {"5.", 2, {7, 7}},
      {"x.1", 1, {7, 7}}, {"1.x", 3, {7, 7}},     {"12", -1, {7, 7}}, {"12.3x", 5, {7, 7}},
  };
  for (const Row& r : rows) {
    int code = 99;
    TKlIntPair pair{7, 7};
    StrToIntPair(r.text, code, pair);
    EXPECT_EQ(code, r.code) << r.text;
    EXPECT_EQ(pair, r.pair) << r.text;
  }
  EXPECT_EQ(IntPairToStr(-3, 40), "-3.40");
}

// An empty path stays empty, since a lone backslash would mean the root. A closing forward slash
// is accepted as it is.
TEST(KlTools, AddTrailingBackslash) {
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(AddTrailingBackslash("c:\\a"), "c:\\a\\");
  EXPECT_EQ(AddTrailingBackslash("c:\\a\\"), "c:\\a\\");
  EXPECT_EQ(AddTrailingBackslash("c:/a/"), "c:/a/");
}

TEST(KlTools, UniqueTempFileNamesLieInTheTempFolder) {
  char folder[MAX_PATH + 1];
  DWORD n = GetTempPathA(MAX_PATH, folder);
  // The names come back in lower case, so the folder is lowered before it is compared.
  AnsiString expected = AnsiLowerCaseFileName(AddTrailingBackslash(AnsiString(folder, n)));
  AnsiString a, b;
  GetUniqueTempFileName(a);
  GetUniqueTempFileName(b);
  EXPECT_NE(a, b);
  // Must stop the test on failure, because the cut below relies on the name being at least as long
  // as the folder.
  ASSERT_EQ(a.substr(0, expected.size()), expected);
  AnsiString id = a.substr(expected.size());
  ASSERT_EQ(id.size(), 36u) << id;
  for (std::size_t i = 0; i < id.size(); ++i) {
    // The name is 32 lower-case hexadecimal digits in groups of 8, 4, 4, 4 and 12, without braces
    // or an extension.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    EXPECT_TRUE(dash ? id[i] == '-' : std::isxdigit(id[i]) && !std::isupper(id[i])) << id;
  }
}

TEST(KlTools, KeyboardShiftStateReadsTheThreadsKeys) {
  BYTE saved[256], keys[256] = {};
  // SetKeyboardState changes the table of the calling thread, which later tests share, so it is
  // kept here and put back at the end.
  GetKeyboardState(saved);
  struct Row {
    std::vector<int> down;
    TShiftState shift;
  } rows[] = {
      {{}, {}},
      {{VK_SHIFT}, {ssShift}},
      {{VK_MENU, VK_CONTROL}, {ssAlt, ssCtrl}},
      {{VK_SHIFT, VK_MENU, VK_CONTROL}, {ssShift, ssAlt, ssCtrl}},
  };
  for (const Row& r : rows) {
    std::fill(std::begin(keys), std::end(keys), BYTE(0));
    // The high bit of a key's byte marks it as held down.
    for (int vk : r.down) keys[vk] = 0x80;
    SetKeyboardState(keys);
    EXPECT_TRUE(GetKeyboardShiftState() == r.shift) << r.down.size() << " keys down";
  }
  SetKeyboardState(saved);
}

// Platform 1 is the Windows 95 line and 2 is NT. The "98 and up" flag stays false on NT rows, and
// the XP flag holds for 5.1 alone while "XP and up" also holds for Vista.
TEST(KlTools, VersionFlagsFollowThePlatformAndVersion) {
  struct Row {
    const char* what;
    DWORD platform, major, minor, build;
    TKlVersionFlags flags;  // 9x, 9x build >= 1000, NT, 2000+, NT+, 98+, ME, XP, XP+
  } rows[] = {
      {"95", 1, 4, 0, 950, {true, false, false, false, false, false, false, false, false}},
      {"98", 1, 4, 10, 1998, {true, true, false, false, false, true, false, false, false}},
      {"ME", 1, 4, 90, 3000, {true, true, false, false, false, true, true, false, false}},
      {"NT 4", 2, 4, 0, 1381, {false, false, true, false, true, false, false, false, false}},
      {"2000", 2, 5, 0, 2195, {false, false, true, true, true, false, false, false, false}},
      {"XP", 2, 5, 1, 2600, {false, false, true, true, true, false, false, true, true}},
      {"Vista", 2, 6, 0, 6000, {false, false, true, true, true, false, false, false, true}},
      {"10", 2, 10, 0, 19045, {false, false, true, true, true, false, false, false, true}},
  };
  // Turns the flags into digits in the order of the table, so that a mismatch prints readably: XP
  // gives 001110011.
  auto text = [](const TKlVersionFlags& f) {
    std::string s;
    for (bool b : {f.IsWin9x, f.IsWin9xBuild1000, f.IsWinNT, f.IsWin2000Up, f.IsWinNTUp,
                   f.IsWin98Up, f.IsWinME, f.IsWinXP, f.IsWinXPUp})
      s += b ? '1' : '0';
    return s;
  };
  for (const Row& r : rows) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwPlatformId = r.platform;
    info.dwMajorVersion = r.major;
    info.dwMinorVersion = r.minor;
    info.dwBuildNumber = r.build;
    EXPECT_EQ(text(VersionFlagsOf(info)), text(r.flags)) << r.what;
  }
}

TEST(KlTools, TheUnitEntrySetsUpTheFlagsAndThePump) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  TKlVersionFlags expected = VersionFlagsOf(info);
  {
    TStartupTable units({KlToolsUnit});
    units.Initialize();
    ASSERT_NE(MessagePump(), nullptr);
    EXPECT_EQ(IsWinNT(), expected.IsWinNT);
    EXPECT_EQ(IsWinNTUp(), expected.IsWinNTUp);
    EXPECT_EQ(IsWinXPUp(), expected.IsWinXPUp);
    EXPECT_EQ(IsWin98Up(), expected.IsWin98Up);
    EXPECT_TRUE(IsWinNT() != IsWin9x());  // one or the other under every version
  }
  EXPECT_EQ(MessagePump(), nullptr);
}

// Counts what reaches its window procedure.
LRESULT CALLBACK CountingProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The window's user data points to the test's counter. It is read only for WM_APP, because
  // messages sent while the window is being created arrive before the pointer is set.
  if (msg == WM_APP) ++*reinterpret_cast<int*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
  return DefWindowProcA(wnd, msg, wp, lp);
}

TEST(KlTools, MessagePumpDispatchesWaitingMessagesAndLeavesTheQuit) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = CountingProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "KlToolsPumpTest";
  RegisterClassA(&cls);
  // A message-only window: it has a queue to post to but is never shown.
  HWND wnd = CreateWindowA(cls.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           cls.hInstance, nullptr);
  ASSERT_NE(wnd, nullptr);
  int count = 0;
  SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&count));

  auto pump = Make<TKlMessagePump>();
  for (int i = 0; i < 3; ++i) PostMessageA(wnd, WM_APP, 0, 0);
  pump->ProcessMessages();
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(pump->HandleMessage());  // nothing left

  PostMessageA(wnd, WM_APP, 0, 0);
  // Windows delivers the quit only after the posted messages, so the WM_APP above must still be
  // counted before the pump meets it.
  PostQuitMessage(7);
  pump->ProcessMessages();
  EXPECT_EQ(count, 4);
  MSG msg;
  // Taking the quit out also keeps it from ending a later message loop on this thread.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  // The window has to go first: a class cannot be unregistered while one of its windows exists.
  DestroyWindow(wnd);
  UnregisterClassA(cls.lpszClassName, cls.hInstance);
}

}  // namespace

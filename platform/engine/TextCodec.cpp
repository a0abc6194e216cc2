/*
 * Converts text between the ANSI code page, UTF-8 and UTF-16 with the Windows conversion calls.
 * Windows has no direct call between the two 8-bit forms, so Recode goes through UTF-16; pure
 * ASCII is copied as it stands and skips that step.
 */
#include "TextCodec.h"

#include <windows.h>

namespace oda {

namespace {

std::wstring ToWide(UINT codePage, std::string_view text) {
  // The Windows call treats a length of zero as an error, so empty text is answered here. The
  // first call below only measures, the second fills the string.
  if (text.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string FromWide(UINT codePage, std::wstring_view text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string result(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(), n,
                      nullptr, nullptr);
  return result;
}

}  // namespace

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

namespace {

// Through UTF-16, which is wiped before it is freed: the texts converted
// include passwords.
std::string Recode(UINT from, UINT to, std::string_view text) {
  std::wstring wide = ToWide(from, text);
  std::string result = FromWide(to, wide);
  SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
  return result;
}

}  // namespace

std::string AnsiToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return Recode(CP_ACP, CP_UTF8, text);
}

std::string Utf8ToAnsi(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  // Characters the ANSI code page lacks are replaced, so a text sent through here and back may
  // differ.
  return Recode(CP_UTF8, CP_ACP, text);
}

std::wstring Utf8ToWide(std::string_view text) { return ToWide(CP_UTF8, text); }

std::string WideToUtf8(std::wstring_view text) { return FromWide(CP_UTF8, text); }

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped: C3 A9 is two bytes but counts as 1.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace oda

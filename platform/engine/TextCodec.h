// Texts cross the engine's interface in the ANSI code page and are kept in
// the database as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace oda {

// Plain ASCII reads the same in the ANSI code page and in UTF-8.
bool IsAscii(std::string_view text);
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// Number of characters of a UTF-8 text.
size_t Utf8Length(std::string_view text);

}  // namespace oda

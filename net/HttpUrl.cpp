/*
 * Turns URL text into the pieces an HTTP request is built from and encodes the values that go into
 * it. SplitUrl resolves a reference against an earlier path and cuts the rest into protocol,
 * credentials, host, port and path; the small path helpers then work on that path. The date,
 * escape and Base64 functions each return new text. Nothing is kept between calls, so the one
 * order that matters is to set Parts.Path to the base before SplitUrl.
 */
#include "HttpUrl.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

#include "DateUtils.h"

namespace {

bool StartsWith(const AnsiString& Text, const char* Prefix) { return Text.rfind(Prefix, 0) == 0; }

// The base up to and including its last "/", or "/" when it has none.
AnsiString BaseDirectory(const AnsiString& Base) {
  std::size_t slash = Base.rfind('/');
  return slash == AnsiString::npos ? AnsiString("/") : Base.substr(0, slash + 1);
}

// One directory up: the final "/" goes and the text is cut after the new
// last "/"; "/" stays "/".
AnsiString UpOneDirectory(const AnsiString& Dir) {
  AnsiString d = Dir;
  if (!d.empty() && d.back() == '/') d.pop_back();
  std::size_t slash = d.rfind('/');
  return slash == AnsiString::npos ? AnsiString("/") : d.substr(0, slash + 1);
}

// Upper-case letters do not pass, so only a scheme in lower case is recognised before "://".
bool IsSchemeChar(char Ch) {
  return (Ch >= 'a' && Ch <= 'z') || (Ch >= '0' && Ch <= '9') || Ch == '+' || Ch == '-' ||
         Ch == '.';
}

}  // namespace

// Parts.Path is input as well as output: on entry it holds the path that "./" and "../" start
// from. Url must not refer to a field of Parts, because the reset would empty it before it is
// read. Fields the URL does not give come back empty, the port included; no default is filled in.
void SplitUrl(const AnsiString& Url, TUrlParts& Parts) {
  const AnsiString base = Parts.Path;
  Parts = TUrlParts{};
  if (Url.empty()) return;

  if (StartsWith(Url, "./")) {
    Parts.Path = BaseDirectory(base) + Url.substr(2);
    return;
  }
  if (StartsWith(Url, "../")) {
    AnsiString dir = BaseDirectory(base);
    AnsiString rest = Url;
    // Each "../" takes one directory off, and the root stays the root. With base "/a/b/c.htm",
    // "../d.htm" starts from "/a/b/", goes up to "/a/" and gives "/a/d.htm".
    while (StartsWith(rest, "../")) {
      dir = UpOneDirectory(dir);
      rest = rest.substr(3);
    }
    Parts.Path = dir + rest;
    return;
  }

  AnsiString rest;
  bool scheme = false;
  std::size_t sep = Url.find("://");
  if (sep != AnsiString::npos) {
    scheme = true;
    for (std::size_t i = 0; i < sep; ++i)
      if (!IsSchemeChar(Url[i])) scheme = false;
    if (scheme) {
      Parts.Proto = Url.substr(0, sep);
      rest = Url.substr(sep + 3);
    } else {
      // "://" further on (in a query, say) makes no scheme.
      Parts.Proto = "http";
    }
  }
  if (!scheme) {
    if (Url[0] == '/') {
      Parts.Proto = "http";
      if (Url.size() < 2 || Url[1] != '/') {
        Parts.Path = Url;
        return;
      }
      rest = Url.substr(1);
    } else if (LowerCase(Url.substr(0, 5)) == "http:") {
      Parts.Proto = "http";
      // One slash after "http:" means a path without a host: "http:/docs/a.htm" gives
      // "/docs/a.htm" and leaves Host empty.
      if (Url.size() > 6 && Url[6] != '/') {
        Parts.Path = Url.substr(5);
        return;
      }
      rest = Url.size() > 6 ? Url.substr(6) : AnsiString();
    } else if (LowerCase(Url.substr(0, 7)) == "mailto:") {
      Parts.Proto = "mailto";
      rest = Url.substr(Url.find(':') + 1);
    } else {
      // A bare name counts as a host, not as a relative path: "page.htm" ends up in Host.
      rest = Url;
    }
  }

  std::size_t slash = rest.find('/');
  std::size_t query = rest.find('?');
  std::size_t pathStart = slash;
  // A query may follow the host directly and hold slashes itself: "host?q=a/b" splits into "host"
  // and "?q=a/b".
  if (query != AnsiString::npos && (slash == AnsiString::npos || query < slash)) pathStart = query;
  AnsiString authority = rest;
  if (pathStart != AnsiString::npos) {
    Parts.Path = rest.substr(pathStart);
    authority = rest.substr(0, pathStart);
  }

  std::size_t colon = authority.rfind(':');
  // The last "@" ends the credentials, so a password may contain one: "u:p@q@host:81" gives user
  // "u", password "p@q", host "host" and port "81".
  std::size_t at = authority.rfind('@');
  if (colon == AnsiString::npos && at == AnsiString::npos) {
    Parts.Host = authority;
    return;
  }
  std::size_t hostStart = at == AnsiString::npos ? 0 : at + 1;
  // A colon before the "@" separates user and password; only one after it starts a port.
  if (colon != AnsiString::npos && (at == AnsiString::npos || colon > at)) {
    Parts.Port = authority.substr(colon + 1);
    Parts.Host = authority.substr(hostStart, colon - hostStart);
  } else {
    Parts.Host = authority.substr(hostStart);
  }
  if (at != AnsiString::npos) {
    AnsiString user = authority.substr(0, at);
    std::size_t split = user.find(':');
    if (split == AnsiString::npos) {
      Parts.User = user;
    } else {
      Parts.User = user.substr(0, split);
      Parts.Pass = user.substr(split + 1);
    }
  }
}

// Without a "#", find returns npos and substr keeps the whole text. SplitUrl does not cut
// fragments itself.
AnsiString WithoutFragment(const AnsiString& Url) { return Url.substr(0, Url.find('#')); }

// An empty path becomes "/", and "?q=1" becomes "/?q=1".
AnsiString RequestPathOf(const AnsiString& Path) {
  return !Path.empty() && Path[0] == '/' ? Path : "/" + Path;
}

// The query goes first so that a slash inside it is not taken for a directory: "/a/b.htm?x=/y"
// gives "/a/". Text with neither "/" nor ":" gives an empty result.
AnsiString UrlDirectory(const AnsiString& Path) {
  AnsiString p = Path.substr(0, Path.find('?'));
  std::size_t last = p.find_last_of("/:");
  return last == AnsiString::npos ? AnsiString() : p.substr(0, last + 1);
}

AnsiString DeriveDocName(const AnsiString& Path) {
  AnsiString name = Path.substr(0, Path.find('?'));
  if (name.empty() || name.back() == '/') return "document.htm";
  std::size_t slash = name.rfind('/');
  if (slash != AnsiString::npos) name = name.substr(slash + 1);
  // The cut keeps the front, so an overlong name can lose its extension.
  name = name.substr(0, 255);
  return name.substr(0, name.find('?'));
}

// Ext comes without its dot, and only the last extension is replaced: "a.tar.gz" with "txt" gives
// "a.tar.txt". Pass a bare name, since a dot in a directory would match too.
AnsiString ReplaceExtension(const AnsiString& Name, const AnsiString& Ext) {
  std::size_t dot = Name.rfind('.');
  if (dot == AnsiString::npos) return Name + "." + Ext;
  return Name.substr(0, dot + 1) + Ext;
}

// Writes the time as given, without converting it or adding a zone, so the caller must pass UTC
// where the date needs it. The names are fixed English text, whatever the locale.
AnsiString HttpDateText(TDateTime Time) {
  static const char kDays[] = "MonTueWedThuFriSatSun";
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int year, month, day, hour, minute, second, msec;
  DecodeDate(Time, year, month, day);
  DecodeTime(Time, hour, minute, second, msec);
  // Day 2 (1 January 1900) was a Monday.
  long long days = static_cast<long long>(std::floor(Time));
  // The second modulo keeps days before day 2 in range: day 0 gives -2, then 5, "Sat".
  int weekday = static_cast<int>(((days - 2) % 7 + 7) % 7);
  char text[64];
  std::snprintf(text, sizeof text, "%.3s, %2.2d %.3s %4.4d %2.2d:%2.2d:%2.2d", kDays + weekday * 3,
                day, kMonths + (month - 1) * 3, year, hour, minute, second);
  return text;
}

TDateTime LocalTimeToUtc(TDateTime Time) {
  SYSTEMTIME local, utc;
  DateTimeToSystemTime(Time, local);
  // A null zone means the system's current one. If the conversion fails, the local time is
  // returned unchanged.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) return Time;
  return SystemTimeToDateTime(utc);
}

namespace {

bool IsControlCharacter(char Ch) {
  // Where char is signed, bytes above 0x7F would be negative and pass for control characters
  // without this cast.
  const auto c = static_cast<unsigned char>(Ch);
  return c < 0x20 || c == 0x7F;
}

// Text with the characters Escaped picks (by their index) written as "%"
// and two hex digits.
template <class Pred>
AnsiString PercentEncoded(const AnsiString& Text, Pred Escaped) {
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString out;
  out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char ch = Text[i];
    if (!Escaped(i)) {
      out += ch;
      continue;
    }
    // Unsigned, so that both table indexes stay within 0 to 15: 0xE9 becomes "%E9".
    const auto c = static_cast<unsigned char>(ch);
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

}  // namespace

std::size_t FindControlCharacter(const AnsiString& Text) {
  for (std::size_t i = 0; i < Text.size(); ++i)
    if (IsControlCharacter(Text[i])) return i;
  return AnsiString::npos;
}

// An existing "%" is left alone, so the result is for reading and cannot be decoded back reliably.
AnsiString ShowControlCharacters(const AnsiString& Text) {
  return PercentEncoded(Text, [&Text](std::size_t I) { return IsControlCharacter(Text[I]); });
}

// Valid escapes are kept, so encoding twice changes nothing more: "50% off%21" becomes
// "50%25%20off%21". Control characters pass through unescaped; FindControlCharacter detects those.
AnsiString EncodeRequestTarget(const AnsiString& Target) {
  const auto hex = [&Target](std::size_t I) {
    // A "%" among the last two characters has no room for two digits and is escaped itself.
    if (I >= Target.size()) return false;
    const char c = Target[I];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  return PercentEncoded(Target, [&](std::size_t I) {
    const char ch = Target[I];
    return ch == ' ' || static_cast<unsigned char>(ch) > 127 ||
           (ch == '%' && !(hex(I + 1) && hex(I + 2)));
  });
}

// Base64 without line breaks: three bytes make four characters, and "=" fills up the last group.
// "Man" gives "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==".
AnsiString EncodeText(const AnsiString& Text) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  AnsiString out;
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(Text[k]); };
  // Written as i + 2 < size because size() - 2 would wrap round for texts shorter than two bytes.
  for (; i + 2 < Text.size(); i += 3) {
    unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i + 1 == Text.size()) {
    unsigned v = byte(i) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == Text.size()) {
    unsigned v = byte(i) << 16 | byte(i + 1) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

/*
 * Carries values between the caller's buffers, SQLite and the typed fields of a record. Input
 * becomes a tagged Value through ValueFromInput, ConvertForField brings it to the kind a field
 * type stores, and BindTo and FromColumn exchange it with SQLite, recoding text on the way. The
 * ValueAs functions read it back in the form asked for. Assignment goes through the wiping
 * helpers, so a replaced text is cleared first. Conversions that cannot be done raise an engine
 * error.
 */
#include "Value.h"

#include <sqlite3.h>
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EngineError.h"
#include "OdaEngine.h"
#include "TextCodec.h"

namespace oda {

void WipeBytes(std::string& s) {
  // Growing to the full capacity brings in the bytes past the current end, where the tail of a
  // longer earlier text may still lie; wiping size() bytes alone would miss them.
  s.resize(s.capacity());  // within the storage: no new block
  SecureZeroMemory(s.data(), s.size());
  s.clear();
}

void GrowWiping(std::string& s, size_t size) {
  // A smaller size changes nothing: this function never shortens the text.
  if (size <= s.size()) return;
  std::string grown;
  // Reserved up front so that neither append nor resize moves the text again and leaves a stray
  // copy behind.
  grown.reserve(size);
  grown.append(s).resize(size);
  AssignWiping(s, std::move(grown));
}

void AssignWiping(std::string& s, const std::string& other) {
  // Without this test, assigning a string to itself would wipe the source before it is copied.
  if (&s == &other) return;
  WipeBytes(s);
  s = other;  // into the wiped block where it fits
}

void AssignWiping(std::string& s, std::string&& other) {
  if (&s == &other) return;
  WipeBytes(s);
  s = std::move(other);
}

Value& Value::operator=(const Value& other) {
  kind = other.kind;
  i = other.i;
  f = other.f;
  AssignWiping(s, other.s);
  return *this;
}

// The source keeps its kind and numbers, and only its string is moved from, so it should be
// assigned anew before it is read again.
Value& Value::operator=(Value&& other) noexcept {
  kind = other.kind;
  i = other.i;
  f = other.f;
  AssignWiping(s, std::move(other.s));
  return *this;
}

namespace {

std::string Trimmed(const std::string& text) {
  // The casts to unsigned char matter for ANSI letters from 0x80 up, which are negative as plain
  // char and outside what isspace accepts. An all-blank text gives an empty string.
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ParseInteger(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  // strtoll reports a number too large only through errno and does not clear it on success, so an
  // old error would make a good number fail. The whole text must be used up: "12abc" stops at 'a'
  // and is refused, with value left untouched.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end || errno) return false;
  value = v;
  return true;
}

bool ParseReal(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The finite test refuses numbers too large for a double, such as "1e999", which strtod turns
  // into infinity.
  if (*end || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string RealText(double v) {
  char buffer[40];
  // Fifteen digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3, and 2.0 as 2.
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

[[noreturn]] void Mismatch(const std::string& field) {
  Fail(ODA_ERR_TYPE_MISMATCH,
       field.empty() ? "Data type mismatch." : "Data type mismatch in field '" + field + "'.");
}

[[noreturn]] void Overflow(const std::string& field) {
  Fail(ODA_ERR_TYPE_MISMATCH, "The value is out of the range of field '" + field + "'.");
}

Value ToInteger(const Value& v, uint16_t type, const std::string& field) {
  int64_t n = 0;
  switch (v.kind) {
    case Value::Int:
      n = v.i;
      break;
    case Value::Real:
      // 9.2e18 lies just under the int64_t limit of about 9.223e18, so llrint cannot overflow. The
      // field's own, narrower range is checked at the end.
      if (!std::isfinite(v.f) || std::fabs(v.f) > 9.2e18) Overflow(field);
      n = std::llrint(v.f);
      break;
    case Value::Text: {
      std::string t = Trimmed(v.s);
      if (t.empty()) return Value();
      double d;
      // Text that is no plain integer gets a second chance as a real: "1e3" gives 1000 and, in the
      // default rounding mode with halves going to the even number, "2.5" gives 2. Twenty nines
      // fail both ways and raise a mismatch, not an overflow.
      if (!ParseInteger(t, n)) {
        if (!ParseReal(t, d) || std::fabs(d) > 9.2e18) Mismatch(field);
        n = std::llrint(d);
      }
      break;
    }
    default:
      Mismatch(field);
  }
  // The range is tested after rounding: for a Byte field 255.4 becomes 255 and fits, while 255.5
  // becomes 256 and is refused. Types other than Byte and Integer get the 32-bit range.
  int64_t lo = type == ODA_BYTE ? 0 : type == ODA_INTEGER ? -32768 : INT32_MIN;
  int64_t hi = type == ODA_BYTE ? 255 : type == ODA_INTEGER ? 32767 : INT32_MAX;
  if (n < lo || n > hi) Overflow(field);
  return Value::OfInt(n);
}

// Numbers stay numbers; a text is read by parse, a blank one is Null.
template <class Parse>
Value ToReal(const Value& v, const std::string& field, Parse parse) {
  switch (v.kind) {
    case Value::Int:
      return Value::OfReal(static_cast<double>(v.i));
    case Value::Real:
      return v;
    case Value::Text: {
      std::string t = Trimmed(v.s);
      double d;
      if (t.empty()) return Value();
      // The parser is passed in so that number and date fields share this code; ParseReal serves
      // the first, ParseDateText the second.
      if (!parse(t, d)) Mismatch(field);
      return Value::OfReal(d);
    }
    default:
      Mismatch(field);
  }
}

Value ToBoolean(const Value& v, const std::string& field) {
  switch (v.kind) {
    case Value::Int:
      return Value::OfInt(v.i != 0);
    case Value::Real:
      // Nothing is rounded here: 0.4 counts as true.
      return Value::OfInt(v.f != 0);
    case Value::Text: {
      std::string t = Lower(Trimmed(v.s));
      if (t.empty()) return Value();
      if (t == "true" || t == "yes" || t == "on") return Value::OfInt(1);
      if (t == "false" || t == "no" || t == "off") return Value::OfInt(0);
      double d;
      // Text that is none of the words must be a number, so "-1" gives 1 and "maybe" is a
      // mismatch.
      if (!ParseReal(t, d)) Mismatch(field);
      return Value::OfInt(d != 0);
    }
    default:
      Mismatch(field);
  }
}

}  // namespace

Value Value::OfInt(int64_t v) {
  Value r;
  r.kind = Int;
  r.i = v;
  return r;
}

Value Value::OfReal(double v) {
  Value r;
  r.kind = Real;
  r.f = v;
  return r;
}

Value Value::OfText(std::string v) {
  Value r;
  r.kind = Text;
  r.s = std::move(v);
  return r;
}

Value Value::OfBlob(std::string v) {
  Value r;
  r.kind = Blob;
  r.s = std::move(v);
  return r;
}

bool Value::operator==(const Value& o) const {
  // Kinds are not converted for the comparison: the integer 1 differs from the real 1.0. Two Nulls
  // are equal here, unlike in SQL.
  if (kind != o.kind) return false;
  switch (kind) {
    case Int:
      return i == o.i;
    case Real:
      return f == o.f;
    case Text:
    case Blob:
      return s == o.s;
    default:
      return true;
  }
}

Value Value::FromColumn(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return OfInt(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
      return OfReal(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
      // The text is fetched before its byte count, since fetching may convert the column and so
      // change the count.
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return OfText(Utf8ToAnsi(std::string_view(text, sqlite3_column_bytes(stmt, column))));
    }
    case SQLITE_BLOB: {
      const char* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      int n = sqlite3_column_bytes(stmt, column);
      // SQLite returns a null pointer for an empty blob, which must not reach the string
      // constructor.
      return OfBlob(n ? std::string(data, n) : std::string());
    }
  }
  return Value();
}

void Value::BindTo(sqlite3_stmt* stmt, int index) const {
  switch (kind) {
    case Int:
      sqlite3_bind_int64(stmt, index, i);
      break;
    case Real:
      sqlite3_bind_double(stmt, index, f);
      break;
    case Text: {
      // ASCII is the same in both encodings, so it is bound straight from s without a converted
      // copy.
      if (IsAscii(s)) {
        sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        break;
      }
      std::string utf8 = AnsiToUtf8(s);
      sqlite3_bind_text(stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
      WipeBytes(utf8);  // SQLite took its own copy
      break;
    }
    case Blob:
      // data() is not null even for an empty string, so an empty blob is bound as a blob of length
      // zero and not as NULL.
      sqlite3_bind_blob(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      break;
    default:
      sqlite3_bind_null(stmt, index);
  }
}

Value ValueFromInput(uint16_t valueType, const void* data, uint32_t length) {
  if (valueType != ODA_VAL_NULL && !data && length)
    Fail(ODA_ERR_INVALID_PARAMETER, "No value was given.");
  switch (valueType) {
    case ODA_VAL_NULL:
      return Value();
    case ODA_VAL_INT: {
      int64_t v;
      // Copied with memcpy because the caller's buffer need not be aligned for the type.
      std::memcpy(&v, data, sizeof v);
      return Value::OfInt(v);
    }
    case ODA_VAL_DOUBLE:
    case ODA_VAL_DATE: {
      // Dates arrive as doubles and become Real like other numbers; from here on only the field
      // type passed along tells them apart.
      double v;
      std::memcpy(&v, data, sizeof v);
      return Value::OfReal(v);
    }
    case ODA_VAL_BOOL: {
      int32_t v;
      std::memcpy(&v, data, sizeof v);
      return Value::OfInt(v != 0);
    }
    case ODA_VAL_TEXT:
      // Length zero gives an empty text, which is distinct from Null.
      return Value::OfText(length ? std::string(static_cast<const char*>(data), length) : "");
    case ODA_VAL_BYTES:
      return Value::OfBlob(length ? std::string(static_cast<const char*>(data), length) : "");
  }
  Fail(ODA_ERR_INVALID_PARAMETER, "Unknown value type.");
}

Value ConvertForField(const Value& v, uint16_t type, const DateSettings& settings,
                      const std::string& field) {
  // Null passes for every field type, so the converters below do not meet it from here.
  if (v.IsNull()) return v;
  switch (type) {
    case ODA_TEXT:
    case ODA_MEMO:
      if (v.kind == Value::Int) return Value::OfText(std::to_string(v.i));
      // A date held as Real is written as its plain number, since the value itself does not know
      // it is a date.
      if (v.kind == Value::Real) return Value::OfText(RealText(v.f));
      return Value::OfText(v.s);
    case ODA_BOOLEAN:
      return ToBoolean(v, field);
    case ODA_BYTE:
    case ODA_INTEGER:
    case ODA_LONG:
      return ToInteger(v, type, field);
    case ODA_CURRENCY:
    case ODA_SINGLE:
    case ODA_DOUBLE:
      return ToReal(v, field, ParseReal);
    case ODA_DATE:
      return ToReal(v, field,
                    [&](const std::string& t, double& d) { return ParseDateText(t, settings, d); });
    case ODA_BINARY:
    case ODA_LONGBINARY:
      if (v.kind == Value::Text || v.kind == Value::Blob) return Value::OfBlob(v.s);
      Mismatch(field);
  }
  // Field types not listed above take the value unchanged.
  return v;
}

int64_t ValueAsInt(const Value& v) {
  switch (v.kind) {
    case Value::Int:
      return v.i;
    case Value::Real:
      if (!std::isfinite(v.f) || std::fabs(v.f) > 9.2e18) break;
      return std::llrint(v.f);
    case Value::Text: {
      int64_t n;
      double d;
      std::string t = Trimmed(v.s);
      // Unlike ToInteger, which turns blank text into Null, this has no Null to return, so blank
      // text ends in the error below.
      if (ParseInteger(t, n)) return n;
      if (ParseReal(t, d) && std::fabs(d) < 9.2e18) return std::llrint(d);
      break;
    }
    default:
      break;
  }
  Fail(ODA_ERR_TYPE_MISMATCH, "The value cannot be read as a number.");
}

double ValueAsDouble(const Value& v, bool asDate, const DateSettings& settings) {
  switch (v.kind) {
    case Value::Int:
      return static_cast<double>(v.i);
    case Value::Real:
      return v.f;
    case Value::Text: {
      double d;
      std::string t = Trimmed(v.s);
      // The date settings matter only for text; Int and Real are returned as they are, whether or
      // not a date is wanted.
      if (asDate ? ParseDateText(t, settings, d) : ParseReal(t, d)) return d;
      break;
    }
    default:
      break;
  }
  Fail(ODA_ERR_TYPE_MISMATCH,
       asDate ? "The value cannot be read as a date." : "The value cannot be read as a number.");
}

// Blank text converts to Null, whose i is 0, and so reads as false; a Null or Blob passed in
// raises a mismatch instead.
bool ValueAsBool(const Value& v) { return ToBoolean(v, "").i != 0; }

std::string ValueAsText(const Value& v, uint16_t type, const DateSettings& settings) {
  switch (v.kind) {
    case Value::Int:
      // The field type decides how a number looks: an integer 1 is "True" in a Boolean field, a
      // date in a Date field and "1" elsewhere. Null gives an empty text.
      if (type == ODA_DATE) return FormatDateText(static_cast<double>(v.i), settings);
      if (type == ODA_BOOLEAN) return v.i ? "True" : "False";
      return std::to_string(v.i);
    case Value::Real:
      if (type == ODA_DATE) return FormatDateText(v.f, settings);
      return RealText(v.f);
    case Value::Text:
    case Value::Blob:
      return v.s;
    default:
      return "";
  }
}

bool IsTextType(uint16_t t) { return t == ODA_TEXT || t == ODA_MEMO; }

bool IsNumericType(uint16_t t) {
  // Boolean counts as numeric, but Date does not, although its values are held as Real.
  return t == ODA_BOOLEAN || t == ODA_BYTE || t == ODA_INTEGER || t == ODA_LONG ||
         t == ODA_CURRENCY || t == ODA_SINGLE || t == ODA_DOUBLE;
}

bool IsBinaryType(uint16_t t) { return t == ODA_BINARY || t == ODA_LONGBINARY; }

}  // namespace oda

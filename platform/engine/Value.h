// A value of a record, a parameter or an edit buffer. Text is kept in the
// ANSI code page; it is converted to UTF-8 only at SQLite's boundary.
#pragma once

#include <cstdint>
#include <string>

#include "OleDate.h"

struct sqlite3_stmt;

namespace oda {

// Wipes all of the string's storage and empties it: a text given back to the
// heap unwiped would keep the database's values, passwords among them,
// readable for as long as the program runs.
void WipeBytes(std::string& s);
// Grows the string to `size` (zero bytes added) in a block of its own, the
// old block wiped before it goes back.
void GrowWiping(std::string& s, size_t size);
// Puts `other` in place of `s`, the text `s` held wiped first.
void AssignWiping(std::string& s, const std::string& other);
void AssignWiping(std::string& s, std::string&& other);

struct Value {
  enum Kind : uint8_t { Null, Int, Real, Text, Blob };
  Kind kind = Null;
  int64_t i = 0;
  double f = 0;
  std::string s;

  Value() = default;
  Value(const Value&) = default;
  Value(Value&&) = default;
  // The text a value held is wiped before another takes its place.
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value() { WipeBytes(s); }

  static Value OfInt(int64_t v);
  static Value OfReal(double v);
  static Value OfText(std::string v);
  static Value OfBlob(std::string v);

  bool IsNull() const { return kind == Null; }
  bool operator==(const Value& other) const;

  static Value FromColumn(sqlite3_stmt* stmt, int column);
  void BindTo(sqlite3_stmt* stmt, int index) const;
};

// A value handed in through the interface (ODA_VAL_*).
Value ValueFromInput(uint16_t valueType, const void* data, uint32_t length);

// The value as a field of the DAO type stores it; raises a type mismatch
// naming `field` when it cannot be converted.
Value ConvertForField(const Value& value, uint16_t daoType, const DateSettings& settings,
                      const std::string& field);

// Reading a value as one of the interface types. A Date field's text form
// follows the date settings.
int64_t ValueAsInt(const Value& value);
double ValueAsDouble(const Value& value, bool asDate, const DateSettings& settings);
bool ValueAsBool(const Value& value);
std::string ValueAsText(const Value& value, uint16_t daoType, const DateSettings& settings);

bool IsTextType(uint16_t daoType);
bool IsNumericType(uint16_t daoType);
bool IsBinaryType(uint16_t daoType);

}  // namespace oda

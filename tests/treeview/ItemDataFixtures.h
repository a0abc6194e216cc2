// Stored item data built byte by byte, shared by the item tests and the
// tree's form fixtures.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "KlTree.h"

namespace tree_tests {

// Little-endian bytes built field by field.
struct Bytes {
  std::string b;
  Bytes& I32(int32_t V) {
    b.append(reinterpret_cast<const char*>(&V), 4);
    return *this;
  }
  Bytes& U16(uint16_t V) {
    b.append(reinterpret_cast<const char*>(&V), 2);
    return *this;
  }
  Bytes& U8(uint8_t V) {
    b.push_back(static_cast<char>(V));
    return *this;
  }
  Bytes& Fill(int N, uint8_t V = 0) {
    b.append(static_cast<std::size_t>(N), static_cast<char>(V));
    return *this;
  }
  Bytes& Str(const std::string& S) {
    I32(static_cast<int32_t>(S.size()));
    b += S;
    return *this;
  }
  int Size() const { return static_cast<int>(b.size()); }
};

// The 128-byte record of an item with every setting at its default but the
// state word and the flag word.
inline void DefaultRecord(Bytes& B, uint16_t State, uint32_t Flags) {
  B.U16(State).Fill(2);
  for (int i = 0; i < 4; ++i) B.I32(-1);  // image indices
  B.I32(static_cast<int32_t>(Flags)).Fill(128 - 24);
}

constexpr uint16_t kExpanded = 1u << isExpanded;
constexpr uint16_t kBold = 1u << isBold;
constexpr uint32_t kCheckBoxFlags = 1476483;  // the default flags and ShowCheckBox

inline const char* const kPanelFields[] = {
    "ID", "Password", "Date Expires", "Date Assigned", "Email", "Web", "Web 2", "ID 2", "Notes"};

// The password-panel form's item data: the hidden root and nine top-level
// check-box items. Offsets[i] is where top-level item i starts.
inline std::string PanelData(std::vector<int>* Offsets = nullptr) {
  Bytes d;
  d.I32(-11).Str("");
  DefaultRecord(d, kExpanded, KlDefaultItemFlags);
  d.I32(-1).Str("").I32(0).U8(0).I32(9);
  for (const char* field : kPanelFields) {
    if (Offsets) Offsets->push_back(d.Size());
    d.I32(-11).Str(field);
    DefaultRecord(d, std::strcmp(field, "ID") == 0 ? kBold : 0, kCheckBoxFlags);
    d.I32(-1).Str("").I32(0).U8(0).I32(0);
  }
  return d.b;
}

}  // namespace tree_tests

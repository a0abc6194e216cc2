// The texts of one node (its columns' texts, its preview, its record's
// bookmark) in one block of their size, or none while there are no texts:
// a large tree keeps such a row for every node, and the memory a load
// touches first is most of what the load costs. A freed block is wiped
// first: a tree may show account text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "System.h"

namespace kt {

class TktPackedTexts {
 public:
  TktPackedTexts() = default;
  ~TktPackedTexts() { Release(); }
  TktPackedTexts(const TktPackedTexts&) = delete;
  TktPackedTexts& operator=(const TktPackedTexts&) = delete;

  size_t size() const { return block_ ? block_[0] : 0; }
  bool empty() const { return size() == 0; }
  // Text Index; empty past the end.
  std::string_view operator[](size_t Index) const;
  // Sets text Index, the list grown with empty texts up to it.
  void Set(size_t Index, std::string_view Text);
  // Takes text From out and puts it in at To, the list first grown with
  // empty texts to AtLeast.
  void Move(size_t From, size_t To, size_t AtLeast);
  // Takes text Index out; nothing past the end.
  void Erase(size_t Index);
  std::vector<AnsiString> Vector() const;
  void Release();

  // The list as one text: its first, none when it is empty.
  std::string_view Text() const { return (*this)[0]; }
  void SetText(std::string_view Text);

 private:
  std::vector<std::string_view> Views() const;
  // Puts the block of Texts (views into the old block, which goes after it).
  void Replace(const std::vector<std::string_view>& Texts);
  // [count][end of each text, counted from the first character][characters]
  uint32_t* block_ = nullptr;
};

}  // namespace kt

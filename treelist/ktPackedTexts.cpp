/*
 * Keeps a row of texts in one heap block: a count, the end offset of each text, then the
 * characters with no terminators. Reading computes views into that block without copying. A change
 * in number or length builds a new block from such views and releases the old one only afterwards,
 * so views taken earlier die with the change.
 */
#include "ktPackedTexts.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace kt {

namespace {

// The last end offset is also the number of characters, so no total is stored: "ab" and "cde" have
// ends 2 and 5 and take 4 * 3 + 5 = 17 bytes.
size_t BlockBytes(const uint32_t* Block) {
  const uint32_t count = Block[0];
  return sizeof(uint32_t) * (1 + count) + (count ? Block[count] : 0);
}

const char* Chars(const uint32_t* Block) {
  return reinterpret_cast<const char*>(Block + 1 + Block[0]);
}

// One block of Count texts, text i being TextAt(i); nullptr for none.
template <class F>
uint32_t* MakeBlock(size_t Count, F TextAt) {
  if (Count == 0) return nullptr;
  size_t chars = 0;
  for (size_t i = 0; i < Count; ++i) chars += TextAt(i).size();
  auto* block = static_cast<uint32_t*>(::operator new(sizeof(uint32_t) * (1 + Count) + chars));
  block[0] = static_cast<uint32_t>(Count);
  char* at = reinterpret_cast<char*>(block + 1 + Count);
  uint32_t end = 0;
  for (size_t i = 0; i < Count; ++i) {
    const std::string_view text = TextAt(i);
    std::copy(text.begin(), text.end(), at + end);
    end += static_cast<uint32_t>(text.size());
    block[1 + i] = end;
  }
  return block;
}

}  // namespace

std::string_view TktPackedTexts::operator[](size_t Index) const {
  if (Index >= size()) return {};
  // Slot Index is the end of the text before, as slot 0 holds the count. With ends 2 and 5, text 1
  // runs from 2 to 5.
  const uint32_t begin = Index ? block_[Index] : 0;
  return {Chars(block_) + begin, block_[1 + Index] - begin};
}

std::vector<std::string_view> TktPackedTexts::Views() const {
  std::vector<std::string_view> texts(size());
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = (*this)[i];
  return texts;
}

void TktPackedTexts::Replace(const std::vector<std::string_view>& Texts) {
  // Built before the release: Texts points into the old block, and a failed allocation leaves that
  // block in place.
  uint32_t* made = MakeBlock(Texts.size(), [&](size_t I) { return Texts[I]; });
  Release();
  block_ = made;
}

void TktPackedTexts::Set(size_t Index, std::string_view Text) {
  // A text of the same length is written over: a reload that left it costs
  // no block.
  if (Index < size() && (*this)[Index].size() == Text.size()) {
    const std::string_view old = (*this)[Index];
    // memmove, since Text may overlap the characters it replaces.
    if (!Text.empty()) std::memmove(const_cast<char*>(old.data()), Text.data(), Text.size());
    return;
  }
  uint32_t* made = MakeBlock(std::max(size(), Index + 1), [&](size_t I) {
    return I == Index ? Text : (*this)[I];
  });  // before the old block goes: Text may lie in it
  Release();
  block_ = made;
}

void TktPackedTexts::Move(size_t From, size_t To, size_t AtLeast) {
  std::vector<std::string_view> texts = Views();
  if (texts.size() < AtLeast) texts.resize(AtLeast);
  // To is an index in the finished list: moving 0 to 2 in a, b, c gives b, c, a. An index out of
  // range changes nothing, and the growth is dropped too.
  if (From >= texts.size() || To >= texts.size()) return;
  const std::string_view moved = texts[From];
  texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(From));
  texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(To), moved);
  Replace(texts);
}

void TktPackedTexts::Erase(size_t Index) {
  if (Index >= size()) return;
  std::vector<std::string_view> texts = Views();
  texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(Index));
  Replace(texts);
}

std::vector<AnsiString> TktPackedTexts::Vector() const {
  std::vector<AnsiString> texts;
  for (std::string_view t : Views()) texts.emplace_back(t);
  return texts;
}

void TktPackedTexts::Release() {
  if (!block_) return;
  SecureZeroMemory(block_, BlockBytes(block_));
  ::operator delete(block_);
  block_ = nullptr;
}

// An empty text drops the whole row, further texts included.
void TktPackedTexts::SetText(std::string_view Text) {
  if (Text.empty())
    Release();
  else
    Set(0, Text);
}

}  // namespace kt

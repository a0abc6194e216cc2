#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kt {

class TktTreeListNode;

// Integer keys to nodes, first entry wins: open addressing over one array,
// no allocation per key. A node can be marked as taken (in the low bit of
// its address, which nodes never use).
class TNumberTable {
 public:
  TktTreeListNode* Find(int64_t Key) const {
    const Slot* s = At(Key);
    return s ? s->Node() : nullptr;
  }
  // False when the key is there already.
  bool Add(int64_t Key, TktTreeListNode* Node) {
    if ((count_ + 1) * 2 > slots_.size()) Reserve(count_ + 1);
    for (size_t i = Hash(Key) & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.node) {
        s = {Key, reinterpret_cast<uintptr_t>(Node)};
        ++count_;
        return true;
      }
      if (s.key == Key) return false;
    }
  }
  // The node of the key, marked as taken; nil when there is none or it was
  // taken before.
  TktTreeListNode* Claim(int64_t Key) {
    Slot* s = const_cast<Slot*>(At(Key));
    if (!s || (s->node & 1)) return nullptr;
    s->node |= 1;
    return s->Node();
  }
  bool Claimed(int64_t Key) const {
    const Slot* s = At(Key);
    return s && (s->node & 1);
  }
  template <class F>
  void ForEach(F Visit) const {
    for (const Slot& s : slots_)
      if (s.node) Visit(s.key, s.Node());
  }
  void Clear() {
    slots_ = {};
    count_ = 0;
    mask_ = 0;
  }
  // No key left, the room kept: a table made again for as many keys takes
  // no new memory.
  void Empty() {
    std::fill(slots_.begin(), slots_.end(), Slot());
    count_ = 0;
  }
  // Room for Keys keys at once: a large load grows the table no more.
  void Reserve(size_t Keys) {
    size_t size = 1024;
    while (size < Keys * 2) size *= 2;
    if (size <= slots_.size()) return;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot());
    mask_ = size - 1;
    count_ = 0;
    for (const Slot& s : old)
      if (s.node) Add(s.key, s.Node());
  }

 private:
  struct Slot {
    int64_t key = 0;
    uintptr_t node = 0;
    TktTreeListNode* Node() const {
      return reinterpret_cast<TktTreeListNode*>(node & ~uintptr_t(1));
    }
  };
  static size_t Hash(int64_t Key) {
    uint64_t x = static_cast<uint64_t>(Key) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(x ^ (x >> 29));
  }
  const Slot* At(int64_t Key) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = Hash(Key) & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (!s.node) return nullptr;
      if (s.key == Key) return &s;
    }
  }
  std::vector<Slot> slots_;
  size_t count_ = 0;
  size_t mask_ = 0;
};

}  // namespace kt

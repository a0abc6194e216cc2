// One chunk of a socket's outgoing bytes. A send queue is a list of these;
// each is filled from its start, drained from its start, and reused once
// drained.
#pragma once

#include <cstdint>
#include <memory>

#include "System.h"

// Invariant: 0 <= ReadCount <= WriteCount <= Capacity. The unread bytes are
// those from ReadCount up to WriteCount.
class TBuffer : public TObject {
  KL_CLASS_EXTERN(TBuffer, TObject)
 public:
  explicit TBuffer(int Capacity);

  // A non-positive size means 1514. The block never shrinks below the bytes
  // already written, so none of them is lost.
  void SetCapacity(int NewCapacity);
  // Copies as much of Data as fits behind the written bytes; the count copied.
  int Append(const void* Data, int Len);
  // The first unread byte and the count of unread bytes; nil and 0 when none.
  const uint8_t* PeekData(int& Len) const;
  // Marks up to N unread bytes as read; the count marked. When everything is
  // read both counts return to 0, so the chunk fills again from its start.
  int Consume(int N);

  int Capacity() const { return capacity_; }
  int WriteCount() const { return writeCount_; }
  int ReadCount() const { return readCount_; }

 private:
  std::unique_ptr<uint8_t[]> block_;
  int32_t capacity_ = 0;
  int32_t writeCount_ = 0;
  int32_t readCount_ = 0;
};

#include "SocketBuffer.h"

#include <algorithm>
#include <cstring>

TBuffer::TBuffer(int Capacity) { SetCapacity(Capacity); }

void TBuffer::SetCapacity(int NewCapacity) {
  int n = NewCapacity <= 0 ? 1514 : NewCapacity;
  n = std::max(n, writeCount_);
  if (n == capacity_) return;
  auto block = std::make_unique<uint8_t[]>(n);
  if (writeCount_ != readCount_) std::memcpy(block.get(), block_.get(), writeCount_);
  block_ = std::move(block);
  capacity_ = n;
}

int TBuffer::Append(const void* Data, int Len) {
  int room = capacity_ - writeCount_;
  if (room <= 0 || Len <= 0) return 0;
  int n = std::min(Len, room);
  std::memcpy(block_.get() + writeCount_, Data, n);
  writeCount_ += n;
  return n;
}

const uint8_t* TBuffer::PeekData(int& Len) const {
  Len = writeCount_ - readCount_;
  if (Len <= 0) {
    Len = 0;
    return nullptr;
  }
  return block_.get() + readCount_;
}

int TBuffer::Consume(int N) {
  int unread = writeCount_ - readCount_;
  if (unread <= 0 || N <= 0) return 0;
  int n = std::min(N, unread);
  readCount_ += n;
  if (readCount_ == writeCount_) readCount_ = writeCount_ = 0;
  return n;
}

KL_CLASS_IMPL(TBuffer)

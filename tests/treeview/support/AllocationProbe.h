// Measures the largest single allocation made while a probe is alive, so a
// test can show that damaged sizes in stored data are refused before any
// memory is asked for.
#pragma once

#include <cstddef>

class TAllocationProbe {
 public:
  TAllocationProbe();
  ~TAllocationProbe();
  TAllocationProbe(const TAllocationProbe&) = delete;
  TAllocationProbe& operator=(const TAllocationProbe&) = delete;
  // The largest request seen since the probe was made, in bytes.
  std::size_t Largest() const;
};

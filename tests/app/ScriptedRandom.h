// The generator's random source replaced by a list of raw values for the
// life of the object; a draw past the end of the list fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

#include "PasswordGeneration.h"

class TScriptedRandom {
 public:
  explicit TScriptedRandom(std::deque<uint32_t> Raw) : raw_(std::move(Raw)) {
    saved_ = RandomBitsFunction();
    RandomBitsFunction() = [this] {
      if (raw_.empty()) {
        ADD_FAILURE() << "a draw past the scripted values";
        return uint32_t(0);
      }
      const uint32_t value = raw_.front();
      raw_.pop_front();
      return value;
    };
  }
  ~TScriptedRandom() { RandomBitsFunction() = saved_; }
  TScriptedRandom(const TScriptedRandom&) = delete;
  TScriptedRandom& operator=(const TScriptedRandom&) = delete;
  // The scripted values not drawn yet.
  size_t Left() const { return raw_.size(); }

 private:
  std::deque<uint32_t> raw_;
  TRandomBitsFunction saved_;
};

// The raw value that draws Code from the printable range.
inline uint32_t DrawnCode(char Code) { return uint32_t(Code - kFirstDrawnCode); }

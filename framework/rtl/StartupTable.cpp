/*
 * Runs units forward at start and backward at stop, with one counter marking how far start-up got.
 */
#include "StartupTable.h"

#include <exception>

TStartupTable::~TStartupTable() {
  try {
    Finalize();
  } catch (...) {
  }
}

void TStartupTable::Initialize() {
  while (started_ < static_cast<int>(units_.size())) {
    const TUnitEntry& unit = units_[started_];
    try {
      if (unit.Initialize) unit.Initialize();
    } catch (...) {
      std::exception_ptr failure = std::current_exception();
      try {
        Finalize();
      } catch (...) {
        // The start-up failure is the one to report.
      }
      std::rethrow_exception(failure);
    }
    // Counted only after success: if the third unit fails, started_ is 2, and the second and first
    // are shut down, not the third.
    ++started_;
  }
}

void TStartupTable::Finalize() {
  std::exception_ptr first;
  while (started_ > 0) {
    const TUnitEntry& unit = units_[--started_];
    try {
      if (unit.Finalize) unit.Finalize();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

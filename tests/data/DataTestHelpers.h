// Helpers the data layer's tests share.
#pragma once

#include <windows.h>

#include <string>

// The message of the exception of class E that f raises.
template <class E, class F>
std::string MessageOf(F f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

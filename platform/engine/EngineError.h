// Failures inside the engine travel as EngineError up to the exported entry,
// which turns them into a result code and the thread's last error.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

struct sqlite3;

namespace oda {

class EngineError : public std::exception {
 public:
  EngineError(uint16_t code, std::string message) : code_(code), message_(std::move(message)) {}
  uint16_t Code() const { return code_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  uint16_t code_;
  std::string message_;
};

[[noreturn]] void Fail(uint16_t code, std::string message);

// Raises the failure SQLite reported for rc on db. Messages raised by the
// engine's own triggers carry their result code as a "[xxxx] " prefix.
[[noreturn]] void FailSqlite(sqlite3* db, int rc);

// The last failure of the calling thread (message in the ANSI code page).
void SetLastError(uint16_t code, const std::string& message);
uint16_t LastErrorCode();
std::string LastErrorMessage();

}  // namespace oda

/*
 * Turns failures into EngineError exceptions and keeps the text of the latest one for each thread.
 * Code that meets a SQLite error calls FailSqlite, which maps SQLite's code to an engine code,
 * picks the message and throws; Fail throws a code and message of the engine's own. Neither stores
 * anything: the catcher hands the exception's code and text to SetLastError, and the two readers
 * return them on the same thread.
 */
#include "EngineError.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OdaEngine.h"
#include "TextCodec.h"

namespace oda {

namespace {

// Like GetLastError: one per thread, kept until the next failure. Trivially
// destructible, so that no thread-exit hook pins the library in memory.
struct LastError {
  uint16_t code;
  char message[1024];
};

// Having thread storage and no initialiser, the record starts zeroed, so a thread without a
// failure reads code 0 and an empty message.
LastError& ThreadError() {
  thread_local LastError error;
  return error;
}

uint16_t CodeOf(int extended) {
  switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
      return ODA_ERR_KEY_VIOLATION;
    case SQLITE_CONSTRAINT_NOTNULL:
      return ODA_ERR_REQUIRED;
  }
  // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 5,
  // SQLITE_BUSY.
  switch (extended & 0xFF) {
    case SQLITE_NOMEM:
      return ODA_ERR_NO_MEMORY;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ODA_ERR_LOCKED;
    case SQLITE_NOTADB:
      return ODA_ERR_NOT_A_DATABASE;
    case SQLITE_CORRUPT:
      return ODA_ERR_DAMAGED;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_PERM:
    case SQLITE_READONLY:
      return ODA_ERR_IO;
    case SQLITE_MISMATCH:
      return ODA_ERR_TYPE_MISMATCH;
    case SQLITE_CONSTRAINT:
      return ODA_ERR_KEY_VIOLATION;
    case SQLITE_RANGE:
      return ODA_ERR_INVALID_PARAMETER;
  }
  return ODA_ERR_SQL;
}

}  // namespace

void Fail(uint16_t code, std::string message) { throw EngineError(code, std::move(message)); }

void FailSqlite(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int extended = db ? sqlite3_extended_errcode(db) : rc;
  uint16_t code = CodeOf(extended);
  // "[2603] The field ..." from a RAISE in one of the engine's triggers.
  if (text.size() > 7 && text[0] == '[' && text[5] == ']' && text[6] == ' ') {
    char* end = nullptr;
    unsigned long raised = std::strtoul(text.c_str() + 1, &end, 16);
    // The number counts only if parsing stopped exactly at the bracket, that is, if all four
    // characters were hexadecimal; otherwise text and code stay SQLite's.
    if (end == text.c_str() + 5) {
      code = static_cast<uint16_t>(raised);
      text.erase(0, 7);
    }
  } else if (code == ODA_ERR_KEY_VIOLATION) {
    text =
        "The changes were not made because they would create duplicate values in an index, "
        "primary key or relationship.";
  } else if (code == ODA_ERR_LOCKED) {
    text = "The database is in use by another connection.";
  } else if (code == ODA_ERR_NOT_A_DATABASE) {
    text = "The file is not a database in a recognised format.";
  } else if (code == ODA_ERR_DAMAGED) {
    text = "The database is damaged.";
  }
  throw EngineError(code, Utf8ToAnsi(text));
}

void SetLastError(uint16_t code, const std::string& message) {
  LastError& error = ThreadError();
  error.code = code;
  // Longer messages are cut to 1023 bytes, leaving room for the terminator.
  size_t n = std::min(message.size(), sizeof error.message - 1);
  std::memcpy(error.message, message.data(), n);
  error.message[n] = '\0';
}

uint16_t LastErrorCode() { return ThreadError().code; }

std::string LastErrorMessage() { return ThreadError().message; }

}  // namespace oda

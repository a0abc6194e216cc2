/*
 * Loads the engine library once, binds its entries to typed pointers, and gives the tests short
 * helpers over them. Query and Exec prepare a statement, bind values by parameter name, execute it
 * and free it; Query then copies the whole cursor into strings. Both throw with the engine's error
 * text when a call fails, while TryExec returns the code for tests that expect a refusal. TestDb
 * owns a database handle, and TempFolder owns a directory with its files.
 */
#include "EngineApi.h"

#include <gtest/gtest.h>
#include <oleauto.h>
#include <strings.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Entry addresses pass through void* to their typed pointers.
template <class F>
F Entry(HMODULE module, LPCSTR name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

const EngineApi& EngineApi::Get() {
  // The static is initialized on the first call, even with several threads. If the library or an
  // ordinal is missing, the exception leaves it uninitialized and the next call tries again.
  static const EngineApi api = [] {
    EngineApi a;
    a.module = LoadLibraryA(ODA_LIBRARY_NAME);
    if (!a.module) throw std::runtime_error("ODA323x.DLL is not beside the test program");
    a.DbiInitFn = Entry<OdaDbiInitFn>(a.module, "DbiInitFn");
    a.DbiExit = Entry<OdaDbiExitFn>(a.module, "DbiExit");
    a.DllInit = Entry<OdaDllInitFn>(a.module, "DLLINITFUNCTION");
// Expands once for each line of ODA_ENTRIES: it looks the entry up by ordinal, not by name, and
// stops at the first missing one. The params and args are part of the list's format and not needed
// here.
#define ODA_TEST_BIND(ordinal, name, params, args)                \
  a.name = Entry<name##_fn>(a.module, MAKEINTRESOURCEA(ordinal)); \
  if (!a.name) throw std::runtime_error("ordinal " #ordinal " (" #name ") is missing");
    ODA_ENTRIES(ODA_TEST_BIND)
#undef ODA_TEST_BIND
    return a;
  }();
  return api;
}

// Puts the code in front as four hex digits, so 0x2201 would read "2201: " and then the message.
std::string LastError() {
  uint16_t code = 0;
  char message[512] = {};
  Oda().OdaGetErrorInfo(&code, message, sizeof message);
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%04X: ", code);
  return prefix + std::string(message);
}

std::vector<std::string> Result::Column(const std::string& name) const {
  size_t index = 0;
  while (index < names.size() && strcasecmp(names[index].c_str(), name.c_str()) != 0) ++index;
  // The name is matched without regard to case and the first match wins. An unknown name throws,
  // so a mistyped column cannot pass as an empty one.
  if (index == names.size()) throw std::runtime_error("no column " + name);
  std::vector<std::string> column;
  for (const auto& row : rows) column.push_back(row[index]);
  return column;
}

TestDb& TestDb::operator=(TestDb&& other) noexcept {
  if (this != &other) {
    Close();
    // The own handle is closed before the other is taken over, and the other is left null so that
    // its destructor closes nothing.
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

TestDb::~TestDb() { Close(); }

void TestDb::Close() {
  if (db_) Oda().OdaCloseDatabase(db_);
  db_ = nullptr;
}

OdaResult OpenDb(const std::string& path, const std::string& password, TestDb& db) {
  hOdaDb handle = nullptr;
  OdaResult rc = Oda().OdaOpenDatabase(path.c_str(), password.c_str(), &handle);
  if (rc == ODA_OK) {
    // The handle gets its owner before the next call, so it is closed even if setting the dates
    // fails. When the open itself fails, db keeps what it had.
    db = TestDb(handle);
    rc = Oda().OdaSetDateSettings(handle, ODA_DATE_MDY, '/');
  }
  return rc;
}

// Looks up each given name among the statement's parameters without regard to case, so the order
// of params does not matter. Parameters that are not given stay unbound. A failed ASSERT returns
// only from here, and the caller carries on.
void BindParams(hOdaStmt stmt, const Params& params) {
  uint16_t count = 0;
  ASSERT_EQ(Oda().OdaGetParamCount(stmt, &count), ODA_OK);
  for (const auto& [name, value] : params) {
    uint16_t index = 0;
    char found[ODA_NAME_SIZE];
    for (; index < count; ++index) {
      ASSERT_EQ(Oda().OdaGetParamName(stmt, index, found, sizeof found), ODA_OK);
      if (strcasecmp(found, name.c_str()) == 0) break;
    }
    ASSERT_LT(index, count) << "no parameter " << name;
    OdaResult rc;
    if (const auto* n = std::get_if<int64_t>(&value))
      rc = Oda().OdaBindParam(stmt, index, ODA_VAL_INT, n, sizeof *n);
    else if (const auto* d = std::get_if<DateValue>(&value))
      rc = Oda().OdaBindParam(stmt, index, ODA_VAL_DATE, &d->value, sizeof d->value);
    else if (const auto* s = std::get_if<std::string>(&value))
      rc = Oda().OdaBindParam(stmt, index, ODA_VAL_TEXT, s->data(),
                              static_cast<uint32_t>(s->size()));
    else
      rc = Oda().OdaBindParam(stmt, index, ODA_VAL_NULL, nullptr, 0);
    ASSERT_EQ(rc, ODA_OK) << LastError();
  }
}

// The string is built from the reported length, so zero bytes inside the text survive. Errors come
// back as text, so they show up in the comparison.
std::string CellText(hOdaCur cursor, uint16_t field) {
  char buffer[4096];
  uint32_t length = 0;
  int32_t isNull = 0;
  OdaResult rc =
      Oda().OdaGetField(cursor, field, ODA_VAL_TEXT, buffer, sizeof buffer, &length, &isNull);
  if (rc != ODA_OK) return "<error " + LastError() + ">";
  return isNull ? "<null>" : std::string(buffer, length);
}

// Moves the cursor through all its records and leaves it on the last one; callers that go on using
// it must position it again. An empty result still has its column names.
Result ReadCursor(hOdaCur cursor) {
  Result result;
  OdaCursorInfo info{};
  if (Oda().OdaGetCursorInfo(cursor, &info) != ODA_OK) throw std::runtime_error(LastError());
  for (uint16_t f = 0; f < info.fieldCount; ++f) {
    OdaFieldDesc desc{};
    Oda().OdaGetFieldDesc(cursor, f, &desc);
    result.names.push_back(desc.name);
  }
  for (uint32_t r = 0; r < info.recordCount; ++r) {
    if (Oda().OdaSetRecord(cursor, r) != ODA_OK) throw std::runtime_error(LastError());
    std::vector<std::string> row;
    for (uint16_t f = 0; f < info.fieldCount; ++f) row.push_back(CellText(cursor, f));
    result.rows.push_back(std::move(row));
  }
  return result;
}

namespace {

hOdaStmt Prepared(hOdaDb db, const std::string& sql, const Params& params) {
  hOdaStmt stmt = nullptr;
  if (Oda().OdaPrepare(db, sql.c_str(), &stmt) != ODA_OK)
    throw std::runtime_error("prepare: " + LastError() + "\n" + sql);
  BindParams(stmt, params);
  return stmt;
}

}  // namespace

Result Query(hOdaDb db, const std::string& sql, const Params& params) {
  hOdaStmt stmt = Prepared(db, sql, params);
  hOdaCur cursor = nullptr;
  OdaResult rc = Oda().OdaExecute(stmt, 0, &cursor, nullptr);
  // The statement is freed before the cursor is read, so an open cursor has to remain readable
  // without it.
  Oda().OdaFreeStatement(stmt);
  if (rc != ODA_OK) throw std::runtime_error("execute: " + LastError() + "\n" + sql);
  Result result = ReadCursor(cursor);
  Oda().OdaCloseCursor(cursor);
  return result;
}

uint32_t Exec(hOdaDb db, const std::string& sql, const Params& params) {
  hOdaStmt stmt = Prepared(db, sql, params);
  uint32_t changed = 0;
  OdaResult rc = Oda().OdaExecute(stmt, 0, nullptr, &changed);
  Oda().OdaFreeStatement(stmt);
  if (rc != ODA_OK) throw std::runtime_error("execute: " + LastError() + "\n" + sql);
  return changed;
}

OdaResult TryExec(hOdaDb db, const std::string& sql, const Params& params) {
  hOdaStmt stmt = nullptr;
  OdaResult rc = Oda().OdaPrepare(db, sql.c_str(), &stmt);
  // A refusal may come at prepare, with nothing to bind or free yet, or at execute; callers get
  // the same kind of code from both.
  if (rc != ODA_OK) return rc;
  BindParams(stmt, params);
  rc = Oda().OdaExecute(stmt, 0, nullptr, nullptr);
  Oda().OdaFreeStatement(stmt);
  return rc;
}

TempFolder::TempFolder() {
  static int counter = 0;
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  // The process id separates test programs running at once and the counter separates folders
  // within one. GetTempPathA ends its path with a backslash, so none is added.
  path_ = std::string(base) + "keyloom-engine-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++counter);
  CreateDirectoryA(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path_ + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // Skips "." and ".." along with real subfolders. RemoveDirectoryA needs an empty folder, so
      // tests should put only files in it.
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileA(File(data.cFileName).c_str());
    } while (FindNextFileA(find, &data));
    // The search must be closed first, because its open handle would keep the folder from going
    // away.
    FindClose(find);
  }
  RemoveDirectoryA(path_.c_str());
}

std::string ReadFileBytes(const std::string& path) {
  // Binary mode keeps line breaks and control bytes as stored. A file that cannot be opened reads
  // as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // Opening for output replaces an existing file's contents instead of adding to them.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

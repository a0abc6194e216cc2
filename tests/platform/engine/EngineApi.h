// The engine library as the tests reach it: loaded with LoadLibrary from
// beside the test program, every entry looked up by its ordinal, plus small
// helpers that run SQL and read results as texts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "OdaEngine.h"
#include "StoreTexts.h"

struct EngineApi {
  HMODULE module = nullptr;
  OdaDbiInitFn DbiInitFn = nullptr;
  OdaDbiExitFn DbiExit = nullptr;
  OdaDllInitFn DllInit = nullptr;
#define ODA_TEST_SLOT(ordinal, name, params, args) name##_fn name = nullptr;
  ODA_ENTRIES(ODA_TEST_SLOT)
#undef ODA_TEST_SLOT

  // Loaded once per test program; every entry must resolve.
  static const EngineApi& Get();
};

inline const EngineApi& Oda() { return EngineApi::Get(); }

// "code: message" of the last failure.
std::string LastError();

struct Result {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;  // cells as texts, Null as "<null>"
  std::vector<std::string> Column(const std::string& name) const;
};

// A database handle closed with its owner.
class TestDb {
 public:
  TestDb() = default;
  explicit TestDb(hOdaDb db) : db_(db) {}
  TestDb(TestDb&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  TestDb& operator=(TestDb&& other) noexcept;
  ~TestDb();
  hOdaDb get() const { return db_; }
  void Close();
  // Hands the handle over to the caller.
  hOdaDb Release() { return std::exchange(db_, nullptr); }

 private:
  hOdaDb db_ = nullptr;
};

// Opens with the month-day-year order and "/" so that date texts are fixed.
OdaResult OpenDb(const std::string& path, const std::string& password, TestDb& db);

void BindParams(hOdaStmt stmt, const Params& params);
Result Query(hOdaDb db, const std::string& sql, const Params& params = {});
uint32_t Exec(hOdaDb db, const std::string& sql, const Params& params = {});
// The result code of running sql (0 when it ran).
OdaResult TryExec(hOdaDb db, const std::string& sql, const Params& params = {});
Result ReadCursor(hOdaCur cursor);
std::string CellText(hOdaCur cursor, uint16_t field);

// A fresh folder for one test, removed with its owner.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  std::string File(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

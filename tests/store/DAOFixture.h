// The DAO units started once for the test program, a fresh database made
// through the wrapper with the password store's schema, and readers of the
// engine's schema lists.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Bde.h"
#include "DAO.h"
#include "TempFolder.h"

// Frees a wrapper at the end of the scope.
struct FreeWrapper {
  void operator()(TObject* object) const { FreeObj(object); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeWrapper>;

// Builds the four tables with their fields, indexes and relations.
void BuildStoreSchema(DAODatabase* db);

// A new database file made through a Jet 3.5 engine and its workspace.
DAODatabase* CreateDatabaseFile(DAODBEngine* engine, const std::string& path,
                                const std::string& password);

// The rows of an engine list cursor (closed afterwards), every value as text.
std::vector<std::vector<std::string>> ListRows(hOdaCur cursor);

// Runs a statement that changes rows; the number of rows changed.
uint32_t ExecSql(hOdaDb db, const std::string& sql);
// The first column of the first row of a query, as text.
std::string QueryValue(hOdaDb db, const std::string& sql);

// The engine database closed with its holder.
struct EngineDb {
  hOdaDb db = nullptr;
  ~EngineDb() {
    if (db) Bde::OdaCloseDatabase(db);
  }
};

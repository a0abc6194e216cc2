// A database with the password store's schema (four tables with their indexes
// and relations) and a small set of data: three groups, one of them nested,
// five accounts and history rows.
#pragma once

#include <gtest/gtest.h>

#include "EngineApi.h"

// Builds the schema on an open, empty database.
void CreateStoreSchema(hOdaDb db);

// Fills the tables with the rows of StoreRows.
void FillStoreData(hOdaDb db);

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;

  TempFolder folder_;
  std::string path_;
  TestDb db_;
  double today_ = 0;
};

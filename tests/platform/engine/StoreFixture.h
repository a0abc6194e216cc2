// A database with the password store's schema (four tables with their indexes
// and relations) and a small set of data: three groups, one of them nested,
// five accounts and history rows.
#pragma once

#include <gtest/gtest.h>

#include "EngineApi.h"

// Builds the schema on an open, empty database.
void CreateStoreSchema(hOdaDb db);

// Groups 1 "Email Accounts" and 2 "Banking" at the top, 3 "Online Banking"
// under 2. Accounts (PasswordID: group, description):
//   1: 1 "Gmail"            expires today + 3
//   2: 1 "Work mail"        expired two days ago
//   3: 2 "Bank of Example"  expires today + 400
//   4: 3 "Credit Union"     no expiry
//   5: 3 "Broker"           expires today + 2000
// History: 1..3 for account 1, 4 for account 3.
void FillStoreData(hOdaDb db);

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;

  TempFolder folder_;
  std::string path_;
  TestDb db_;
  double today_ = 0;
};

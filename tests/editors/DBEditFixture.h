// A copy of the store's database per test for the dataset-bound editors: a
// connection, live or read-only queries over it and data sources, all owned
// by one component that Close frees.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Bde.h"
#include "DBTables.h"
#include "ScratchFolder.h"
#include "StoreDatabase.h"

namespace db_edit_fixture {

class StoreCopy {
 public:
  void Open() {
    path_ = folder_ / "store.qxdb";
    alias_ = "qxdbedit" + std::to_string(GetCurrentProcessId());
    storedb::SetAliasPath(alias_, path_);
    Session()->Open();
    const std::string& source = storedb::g_template->Path();
    ASSERT_FALSE(source.empty());
    ASSERT_TRUE(CopyFileA(source.c_str(), path_.c_str(), FALSE));
    owner = Create<TComponent>(nullptr);
    TDatabase* db = Create<TDatabase>(owner);
    db->SetName("DB");
    db->SetDatabaseName(alias_);
    db->SetLoginPrompt(false);
    db->Params()->Add("CONNECT=;PWD=master");
    db->Open();
  }
  // Frees every query and data source, closing them first.
  void Close() {
    FreeAndNil(owner);
    storedb::RemoveAlias(alias_);
  }

  TQuery* Query(const std::string& sql, bool live = true, bool open = true) {
    TQuery* q = Create<TQuery>(owner);
    q->SetDatabaseName(alias_);
    q->SQL()->SetText(sql);
    q->SetRequestLive(live);
    if (open) q->Open();
    return q;
  }
  TDataSource* SourceOf(TDataSet* ds) {
    TDataSource* s = Create<TDataSource>(owner);
    s->SetDataSet(ds);
    return s;
  }

  TComponent* owner = nullptr;

 private:
  ScratchFolder folder_;
  std::string path_;
  std::string alias_;
};

}  // namespace db_edit_fixture

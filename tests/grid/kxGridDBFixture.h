// A dataset-bound table view over the accounts of a copy of the store's
// database (30 accounts: the store's five and 25 more), on a shown form, with
// the default editors registered as the program registers them.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Bde.h"
#include "DBTables.h"
#include "GridFixture.h"
#include "ScratchFolder.h"
#include "StoreDatabase.h"
#include "StoreTexts.h"
#include "kxBlobEdit.h"
#include "kxButtonEdit.h"
#include "kxCalcEdit.h"
#include "kxCheckBox.h"
#include "kxComboBox.h"
#include "kxCurrencyEdit.h"
#include "kxDateEdit.h"
#include "kxEdit.h"
#include "kxEditDBRegItems.h"
#include "kxEditDrawUtils.h"
#include "kxEditRegisteredItems.h"
#include "kxEditRepository.h"
#include "kxEditRepositoryItems.h"
#include "kxEditRepositoryLookupItem.h"
#include "kxGridDBTableView.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableViewInfo.h"
#include "kxHyperLinkEdit.h"
#include "kxImage.h"
#include "kxImageComboBox.h"
#include "kxLookupComboBox.h"
#include "kxMRUEdit.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxNavigator.h"
#include "kxRadioGroup.h"
#include "kxSpinEdit.h"
#include "kxTextEditProperties.h"
#include "kxTimeEdit.h"
#include "kxValueTypes.h"

namespace grid_db_fixture {

// The editors, their default items per value type and per field, and the
// table views, in the program's order.
inline std::vector<TUnitEntry> GridDBUnits() {
  return {ValueTypesUnit,
          kxEditDrawUtilsUnit,
          kxEditUnit,
          kxEditRepositoryUnit,
          kxTextEditPropertiesUnit,
          kxCheckBoxUnit,
          kxRadioGroupUnit,
          kxSpinEditUnit,
          kxMaskEditUnit,
          kxMemoUnit,
          kxTimeEditUnit,
          kxCurrencyEditUnit,
          kxComboBoxUnit,
          kxDateEditUnit,
          kxCalcEditUnit,
          kxHyperLinkEditUnit,
          kxImageUnit,
          kxButtonEditUnit,
          kxBlobEditUnit,
          kxLookupComboBoxUnit,
          kxImageComboBoxUnit,
          kxMRUEditUnit,
          kxEditRepositoryItemsUnit,
          kxEditRepositoryLookupItemUnit,
          kxEditDataRegisteredItemsUnit,
          kxEditDBRegisteredItemsUnit,
          kxNavigatorUnit,
          kxGridTableViewUnit,
          kxGridDBTableViewUnit};
}

// The fields of the accounts grid, in its order.
inline const std::vector<const char*>& AccountFields() {
  static const std::vector<const char*> fields = {
      "Description", "ID", "Password", "URL", "GroupID", "AssignDate", "ExpireDate", "Notes"};
  return fields;
}

class GridDBTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    units_ = std::make_unique<TStartupTable>(GridDBUnits());
    units_->Initialize();
    path_ = folder_ / "store.qxdb";
    alias_ = "qxgridtest" + std::to_string(GetCurrentProcessId());
    storedb::SetAliasPath(alias_, path_);
    Session()->Open();
    const std::string& storeTemplate = storedb::g_template->Path();
    ASSERT_FALSE(storeTemplate.empty());
    ASSERT_TRUE(CopyFileA(storeTemplate.c_str(), path_.c_str(), TRUE));
    owner_ = Create<TComponent>(nullptr);
    db_ = Create<TDatabase>(owner_);
    db_->SetName("DB");
    db_->SetDatabaseName(alias_);
    db_->SetLoginPrompt(false);
    db_->Params()->Add("CONNECT=;PWD=master");
    db_->Open();
    AddAccounts();
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, 500, 380);
    view = MakeView("tvAccounts");
    level = AddLevel(grid->RootLevel(), "Level1", view);
    query = OpenQuery("select * from Passwords order by PasswordID", true);
    source = Create<TDataSource>(owner_);
    source->SetDataSet(query);
  }

  void TearDown() override {
    // The grid goes before the data it shows.
    if (form) form->Free();
    form = nullptr;
    FreeAndNil(owner_);
    storedb::RemoveAlias(alias_);
    if (units_) units_->Finalize();
    GridTest::TearDown();
  }

  // 25 accounts more, "Account 06" to "Account 30", in five groups of web
  // addresses so that grouping has something to do.
  void AddAccounts() {
    // One statement in one transaction: each insert of its own would write
    // the journal anew.
    TOwnedPtr<TQuery> q = MakeOwned<TQuery>(nullptr);
    q->SetDatabaseName(alias_);
    q->SQL()->SetText(
        "INSERT INTO Passwords (GroupID, Description, ID, Password, URL) VALUES (:g, :d, :i, "
        ":p, :u)");
    db_->StartTransaction();
    for (int i = 6; i <= 30; ++i) {
      char number[8];
      snprintf(number, sizeof number, "%02d", i);
      q->ParamByName("g")->SetAsInteger(1 + i % 3);
      q->ParamByName("d")->SetAsString(AnsiString("Account ") + number);
      q->ParamByName("i")->SetAsString(AnsiString("user") + number);
      q->ParamByName("p")->SetAsString(AnsiString("secret") + number);
      q->ParamByName("u")->SetAsString(AnsiString("www.site") + std::to_string(i % 5) + ".example");
      q->ExecSQL();
    }
    db_->Commit();
  }

  TQuery* OpenQuery(const std::string& sql, bool live) {
    TQuery* q = Create<TQuery>(owner_);
    q->SetDatabaseName(alias_);
    q->SQL()->SetText(sql);
    q->SetRequestLive(live);
    q->Open();
    return q;
  }

  TkxGridDBTableView* MakeView(const AnsiString& AName) {
    auto* v =
        static_cast<TkxGridDBTableView*>(TkxGridDBTableView::StaticClass().CreateForControl(grid));
    v->SetName(AName);
    return v;
  }

  // A column bound to AFieldName, named after it.
  TkxGridDBColumn* AddColumn(const AnsiString& AFieldName, TkxGridDBTableView* AView = nullptr) {
    TkxGridDBTableView* v = AView ? AView : view;
    TkxGridDBColumn* column = v->CreateColumn();
    column->SetName(v->Name() + "col" + AFieldName);
    column->GetDataBinding()->SetFieldName(AFieldName);
    return column;
  }

  // The accounts grid's columns over the accounts query.
  void BindAccounts(TkxGridDBTableView* AView = nullptr) {
    TkxGridDBTableView* v = AView ? AView : view;
    for (const char* name : AccountFields()) AddColumn(name, v);
    v->GetDataController()->SetKeyFieldNames("PasswordID");
    v->GetDataController()->SetDataSource(source);
  }

  TkxGridTableViewInfo* Info(TkxGridDBTableView* AView = nullptr) {
    return static_cast<TkxGridTableViewInfo*>((AView ? AView : view)->ViewInfo());
  }

  // Pending changes run; the grid paints into a bitmap of its size.
  std::unique_ptr<DibSurface> Paint() {
    Application->ProcessMessages();
    return DrawToBitmap(grid);
  }

  TkxGrid* grid = nullptr;
  TkxGridDBTableView* view = nullptr;
  TkxGridLevel* level = nullptr;
  TQuery* query = nullptr;
  TDataSource* source = nullptr;
  std::string path_, alias_;
  TComponent* owner_ = nullptr;
  TDatabase* db_ = nullptr;

 private:
  ScratchFolder folder_;
  std::unique_ptr<TStartupTable> units_;
};

}  // namespace grid_db_fixture

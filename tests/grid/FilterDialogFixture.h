// The filter dialogs' tests: a table view of four columns (a text, a number,
// a date and a second text column) on a hidden form, the dialogs' units
// started, and a script of steps run against the modal dialog that shows,
// one step per timer tick so that what a step posts is handled before the
// next one.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "GridFixture.h"
#include "kxDataFilterCriteria.h"
#include "kxDateEdit.h"
#include "kxFilterBuilderDialog.h"
#include "kxFilterDialog.h"
#include "kxFilterValueContainer.h"
#include "kxGridTableView.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace filter_dialog_fixture {

// Runs its steps against the modal form shown last. A dialog still open
// once the steps are done is cancelled after half a second, and the script
// reports it, so that a failing test ends instead of waiting.
class ModalScript {
 public:
  using Step = std::function<void(TCustomForm*)>;
  explicit ModalScript(std::vector<Step> ASteps) : steps_(std::move(ASteps)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 20, &ModalScript::Tick);
  }
  ~ModalScript() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  size_t StepsRun() const { return next_; }
  bool LeftOpen() const { return leftOpen_; }

 private:
  static TCustomForm* ModalForm() {
    TCustomForm* found = nullptr;
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
      TCustomForm* form = Screen->CustomForms(i);
      if (form->FormState().Contains(fsModal) && form->Visible()) found = form;
    }
    return found;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ModalScript* self = current_;
    if (!self || self->running_) return;
    TCustomForm* form = ModalForm();
    if (!form) return;
    if (self->next_ < self->steps_.size()) {
      self->running_ = true;
      self->steps_[self->next_++](form);
      self->running_ = false;
    } else if (++self->idle_ > 25) {
      self->leftOpen_ = true;
      form->SetModalResult(mrCancel);
    }
  }

  static inline ModalScript* current_ = nullptr;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int idle_ = 0;
  bool running_ = false;
  bool leftOpen_ = false;
  UINT_PTR timer_ = 0;
};

// A click as the button's window passes it on: an exception goes to the
// application's display.
inline void ClickAsUser(TControl* AControl) {
  try {
    AControl->Click();
  } catch (...) {
    Application->HandleException(AControl);
  }
}

class FilterDialogTest : public GridTest {
 public:
  void SetUp() override {
    GridTest::SetUp();
    units_.Initialize();
    grid = MakeGrid();
    grid->SetBounds(0, 0, 480, 300);
    view = MakeTableView();
    view->SetName("TableView1");
    AddLevel(grid->RootLevel(), "Level1", view);
    name = AddColumn("Name", &TkxTextEditProperties::StaticClass(),
                     &TkxStringValueType::StaticClass());
    count = AddColumn("Count", &TkxTextEditProperties::StaticClass(),
                      &TkxIntegerValueType::StaticClass());
    date = AddColumn("Date", &TkxDateEditProperties::StaticClass(),
                     &TkxDateTimeValueType::StaticClass());
    login = AddColumn("Login", &TkxTextEditProperties::StaticClass(),
                      &TkxStringValueType::StaticClass());
  }
  void TearDown() override {
    units_.Finalize();
    GridTest::TearDown();
  }

  virtual TkxGridTableView* MakeTableView() {
    return static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
  }
  TkxGridColumn* AddColumn(const char* ACaption, const TkxCustomEditPropertiesMeta* AProperties,
                           TkxValueTypeClass AValueType) {
    TkxGridColumn* column = view->CreateColumn();
    column->SetCaption(ACaption);
    column->SetPropertiesClass(AProperties);
    column->DataBinding()->SetValueTypeClass(AValueType);
    return column;
  }
  // Rows of the four columns.
  void Fill(const std::vector<std::vector<Variant>>& ARows) {
    TkxCustomDataController* dc = view->DataController();
    dc->SetRecordCount(static_cast<int>(ARows.size()));
    for (int r = 0; r < static_cast<int>(ARows.size()); ++r)
      for (int c = 0; c < static_cast<int>(ARows[r].size()); ++c) dc->SetValue(r, c, ARows[r][c]);
  }
  TkxDataFilterCriteria* Filter() { return view->GetCriteria(); }
  // The custom filter dialog for AColumn, as the view opens it.
  bool RunFor(TkxGridColumn* AColumn) {
    return RunCustomFilterDialog(Filter(), AColumn, AColumn->GetProperties(), nullptr,
                                 AColumn->DataBinding()->ValueTypeClass(), AColumn->Caption());
  }
  // The conditions of the filter, one text each: item, operator kind, value,
  // display text, nested lists in brackets with their operator.
  std::string Describe(TkxFilterCriteriaItemList* AList = nullptr) {
    if (!AList) AList = Filter()->Root();
    std::string s;
    for (int i = 0; i < AList->Count(); ++i) {
      if (i) s += AList->BoolOperatorKind() == fboOr ? " or " : " and ";
      TkxCustomFilterCriteriaItem* entry = AList->Items(i);
      if (entry->IsItemList()) {
        s += "(" + Describe(static_cast<TkxFilterCriteriaItemList*>(entry)) + ")";
        continue;
      }
      auto* c = static_cast<TkxFilterCriteriaItem*>(entry);
      auto* item = dynamic_cast<TkxCustomGridTableItem*>(c->GetItemLink());
      s += (item ? std::string(item->Caption()) : std::string("?")) + " " +
           std::to_string(int(c->OperatorKind())) + " " +
           (c->Value().IsNull() ? std::string("null") : std::string(VarToStr(c->Value()))) + " '" +
           std::string(c->DisplayValue()) + "'";
    }
    return s;
  }

  TkxGrid* grid = nullptr;
  TkxGridTableView* view = nullptr;
  TkxGridColumn* name = nullptr;
  TkxGridColumn* count = nullptr;
  TkxGridColumn* date = nullptr;
  TkxGridColumn* login = nullptr;

 private:
  TStartupTable units_{{kxFilterValueContainerUnit, kxFilterDialogUnit, kxFilterBuilderDialogUnit}};
};

}  // namespace filter_dialog_fixture

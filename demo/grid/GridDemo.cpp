// The grid family's demo program. Its one argument names the form to show:
//   grid_demo.exe 145     a grid with three top levels on tabs at the left
//   grid_demo.exe 160     a dataset-bound table view over an accounts table
//   grid_demo.exe 163     a filter builder over a table view of four columns
//   grid_demo.exe 158     a table view painted end to end, on the first of two level tabs
//   grid_demo.exe 164     the custom filter dialog over a table view, for a
//                         text column filtered by an OR pair
//   grid_demo.exe 161     a table view with its customization form listing two hidden columns
//   grid_demo.exe 169     two card views, one in card columns and one in card rows
#include "ClassRegistry.h"
#include "DBTables.h"
#include "DemoLauncher.h"
#include "ExtCtrls.h"
#include "GridDBDemo.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "kxContainer.h"
#include "kxControls.h"
#include "kxDataFilterCriteria.h"
#include "kxDateEdit.h"
#include "kxFilterBuilderDialog.h"
#include "kxFilterControl.h"
#include "kxFilterDialog.h"
#include "kxFilterValueContainer.h"
#include "kxGrid.h"
// Card view
#include "kxGridCardView.h"
#include "kxGridPopupMenu.h"
// Built-in header menu
#include "kxGridStdPopupMenu.h"
#include "kxGridBandedTableView.h"
#include "kxGridTableView.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxNavigator.h"
#include "kxPopupWindow.h"
#include "kxRadioGroup.h"
#include "kxStyles.h"
#include "kxTextEditProperties.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"
#include "kxValueTypes.h"
#include "kxVariants.h"

namespace {

// The views of the table kinds come with their own forms; until then a view
// of the base class stands on each level.
class TDemoView : public TkxCustomGridView {
  KL_CLASS(TDemoView, TkxCustomGridView)
 public:
  explicit TDemoView(TComponent* AOwner) : TkxCustomGridView(AOwner) {}
};

// Three top levels on tabs at the left, with the detail frame, the second
// tab active.
class TLevelTabsForm : public TForm {
  KL_CLASS(TLevelTabsForm, TForm)
 public:
  explicit TLevelTabsForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(80, 80, 520, 360);
    SetColor(clBtnFace);
    TkxGrid* grid = Create<TkxGrid>(this);
    grid->SetName("Grid");
    grid->SetParent(this);
    grid->SetBounds(12, 12, 480, 300);
    TkxGridLevelOptions* options = grid->RootLevelOptions();
    options->SetDetailTabsPosition(dtpLeft);
    options->SetDetailFrameWidth(2);
    TkxGridLevel* second = nullptr;
    for (const char* caption : {"Accounts", "History", "Expiring"}) {
      TkxGridLevel* level = grid->RootLevel()->Add(this);
      level->SetCaption(caption);
      auto* view = static_cast<TDemoView*>(TDemoView::StaticClass().CreateForControl(grid));
      level->SetGridView(view);
      if (!second && level->Index() == 1) second = level;
    }
    grid->SetActiveLevel(second);
  }
};

// A filter builder linked to a table view of four columns, showing a nested
// group, a between condition and an in-list condition.
class TFilterBuilderForm : public TForm {
  KL_CLASS(TFilterBuilderForm, TForm)
 public:
  explicit TFilterBuilderForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(80, 80, 600, 320);
    SetColor(clBtnFace);
    TkxGrid* grid = Create<TkxGrid>(this);
    grid->SetName("Grid");
    grid->SetParent(this);
    grid->SetBounds(12, 12, 560, 80);
    auto* view =
        static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    grid->RootLevel()->Add(this)->SetGridView(view);
    struct Column {
      const char* caption;
      const TkxCustomEditPropertiesMeta* properties;
      TkxValueTypeClass type;
    } columns[] = {
        {"Account", &TkxTextEditProperties::StaticClass(), &TkxStringValueType::StaticClass()},
        {"User name", &TkxTextEditProperties::StaticClass(), &TkxStringValueType::StaticClass()},
        {"Strength", &TkxTextEditProperties::StaticClass(), &TkxIntegerValueType::StaticClass()},
        {"Expires", &TkxDateEditProperties::StaticClass(), &TkxDateTimeValueType::StaticClass()}};
    std::vector<TkxGridColumn*> made;
    for (const Column& c : columns) {
      TkxGridColumn* column = view->CreateColumn();
      column->SetCaption(c.caption);
      column->SetPropertiesClass(c.properties);
      column->DataBinding()->SetValueTypeClass(c.type);
      made.push_back(column);
    }
    TkxDataFilterCriteria* filter = view->GetCriteria();
    filter->Root()->SetBoolOperatorKind(fboOr);
    filter->AddItem(nullptr, made[0], foLike, Variant(AnsiString("%bank%")), "%bank%");
    TkxFilterCriteriaItemList* group = filter->Root()->AddItemList(fboAnd);
    filter->AddItem(group, made[2], foBetween, VarBetweenArrayCreate(Variant(40), Variant(80)),
                    "40;80");
    Variant names = VarListArrayCreate(Variant(AnsiString("admin")));
    VarListArrayAddValue(names, Variant(AnsiString("root")));
    VarListArrayAddValue(names, Variant(AnsiString("guest")));
    filter->AddItem(group, made[1], foInList, names, "admin;root;guest");
    filter->AddItem(group, made[3], foThisYear, Null(), "");

    TkxFilterControl* builder = Create<TkxFilterControl>(this);
    builder->SetName("FilterControl");
    builder->SetParent(this);
    builder->SetBounds(12, 100, 560, 170);
    builder->SetLinkComponent(view);
  }
};

// A table view of accounts whose "Account" column is filtered by an OR pair;
// once the form shows, the view opens the custom filter dialog for it.
class TCustomFilterForm : public TForm {
  KL_CLASS(TCustomFilterForm, TForm)
 public:
  explicit TCustomFilterForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(40, 40, 600, 300);
    SetColor(clBtnFace);
    TkxGrid* grid = Create<TkxGrid>(this);
    grid->SetName("Grid");
    grid->SetParent(this);
    grid->SetBounds(12, 12, 560, 240);
    view_ = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    grid->RootLevel()->Add(this)->SetGridView(view_);
    const char* captions[] = {"Account", "User name", "Strength", "E-mail"};
    for (const char* caption : captions) {
      TkxGridColumn* column = view_->CreateColumn();
      column->SetCaption(caption);
      column->SetWidth(130);
      column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      column->DataBinding()->SetValueTypeClass(
          caption == captions[2] ? TkxValueTypeClass(&TkxIntegerValueType::StaticClass())
                                 : TkxValueTypeClass(&TkxStringValueType::StaticClass()));
    }
    const char* rows[][4] = {{"Home bank", "jsmith", "80", "j@example.com"},
                             {"Web mail", "john", "45", "john@example.com"},
                             {"Bank of Work", "smithj", "92", "js@work.example"}};
    TkxCustomDataController* dc = view_->DataController();
    dc->SetRecordCount(3);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) dc->SetValue(r, c, Variant(AnsiString(rows[r][c])));
    TkxDataFilterCriteria* filter = view_->GetCriteria();
    TkxFilterCriteriaItemList* pair = filter->Root()->AddItemList(fboOr);
    filter->AddItem(pair, view_->GetColumn(0), foLike, Variant(AnsiString("%bank%")), "%bank%");
    filter->AddItem(pair, view_->GetColumn(0), foEqual, Variant(AnsiString("Web mail")),
                    "Web mail");
    filter->SetActive(true);
    TTimer* timer = Create<TTimer>(this);
    timer->SetInterval(300);
    timer->OnTimer = TNotifyEvent(this, &TCustomFilterForm::OpenDialog);
  }

 private:
  void OpenDialog(TObject* Sender) {
    static_cast<TTimer*>(Sender)->SetEnabled(false);
    view_->Filtering()->RunCustomizeDialog(view_->GetColumn(0));
  }
  TkxGridTableView* view_ = nullptr;
};

}  // namespace

TCustomForm* CreateTableViewForm();
TCustomForm* CreateCustomizationDemoForm();
// Card view
TCustomForm* CreateCardViewForm();
// Banded view
TCustomForm* CreateBandedViewForm();
// Built-in header menu
TCustomForm* CreateBuiltInMenusForm();
// Band moving
TCustomForm* CreateBandMovingForm();

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<TUnitEntry> units{ResStringsUnit,     ClassRegistryUnit, GraphicsUnit,
                                FormsUnit,          kxUxThemeUnit,     kxThemeManagerUnit,
                                kxLookAndFeelPaintersUnit, kxLookAndFeelUnit, kxStylesUnit,
                                kxControlsUnit,     kxContainerUnit,   kxPopupWindowUnit,
                                DBTablesUnit};
  // The editors and their default items before the grid, as the program has them.
  for (const TUnitEntry& unit : DBDemoEditorUnits()) units.push_back(unit);
  for (const TUnitEntry& unit : {kxGridUnit, kxNavigatorUnit, kxGridTableViewUnit,
                                 kxGridDBTableViewUnit, kxFilterValueContainerUnit,
                                 kxFilterDialogUnit, kxFilterBuilderDialogUnit,
                                 // Banded view
                                 kxGridBandedTableViewUnit})
    units.push_back(unit);
  // Card view
  units.push_back(kxGridCardViewUnit);
  // Grid popup menu: the view operation helpers and the built-in menu classes.
  units.push_back(kxGridPopupMenuUnit);
  // Built-in header menu: the operations and the menu classes.
  units.push_back(kxGridStdPopupMenuUnit);
  return RunDemo("Grid demo",
                 {{"145", "Grid level tabs", CreateMainForm<TLevelTabsForm>},
                  {"160", "Dataset-bound table view", CreateDBAccountsForm},
                  {"163", "Filter builder", CreateMainForm<TFilterBuilderForm>},
                  {"158", "Table view", CreateTableViewForm},
                  {"164", "Custom filter", CreateMainForm<TCustomFilterForm>},
                  {"161", "Column customization", CreateCustomizationDemoForm},
                  // Card view
                  {"169", "Card view", CreateCardViewForm},
                  // Banded view
                  {"171", "Banded table view", CreateBandedViewForm},
                  // Built-in header menu
                  {"175", "Built-in header menu", CreateBuiltInMenusForm},
                  // Band moving
                  {"172", "Band moving and the Bands page", CreateBandMovingForm}},
                 units);
}

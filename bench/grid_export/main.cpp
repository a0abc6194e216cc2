// A dataset-bound accounts view of 10,000 records and eight columns (over
// the store's tables in an SQLite database made through the engine's
// entries), on a shown 1024 x 768 grid, exported through ExportGridToFile
// to a text file, an HTML page, an XML document and an Excel workbook with
// native values, each timed. The last line is the seconds of the workbook
// export; it should stay at 2 or below.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Bde.h"
#include "BenchClock.h"
#include "BenchControlUnits.h"
#include "BenchEngineAlias.h"
#include "BenchMain.h"
#include "ClassRegistry.h"
#include "DBTables.h"
#include "DateUtils.h"
#include "Forms.h"
#include "ResStrings.h"
#include "ScratchFolder.h"
#include "StoreTexts.h"
#include "kxBlobEdit.h"
#include "kxButtonEdit.h"
#include "kxCalcEdit.h"
#include "kxCheckBox.h"
#include "kxComboBox.h"
#include "kxContainer.h"
#include "kxControls.h"
#include "kxCurrencyEdit.h"
#include "kxDateEdit.h"
#include "kxEdit.h"
#include "kxEditDBRegItems.h"
#include "kxEditDrawUtils.h"
#include "kxEditRegisteredItems.h"
#include "kxEditRepository.h"
#include "kxEditRepositoryItems.h"
#include "kxEditRepositoryLookupItem.h"
#include "kxExportGrid4Link.h"
#include "kxGrid.h"
#include "kxGridDBTableView.h"
#include "kxHtmlXmlTxtExport.h"
#include "kxHyperLinkEdit.h"
#include "kxImage.h"
#include "kxImageComboBox.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxLookupComboBox.h"
#include "kxMRUEdit.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxNavigator.h"
#include "kxPopupWindow.h"
#include "kxRadioGroup.h"
#include "kxSpinEdit.h"
#include "kxStyles.h"
#include "kxTextEditProperties.h"
#include "kxThemeManager.h"
#include "kxTimeEdit.h"
#include "kxUxTheme.h"
#include "kxValueTypes.h"
#include "kxXLSExport.h"

namespace {

// Builds a throwaway database, shows it in a bound grid and times four exports of that one grid.
// The schema is made through a raw engine handle, which is closed before a component connection
// fills the rows under a registered alias; Run then opens its own connection on the same alias for
// the query behind the grid. Filling and loading are over before the first export clock starts.
// The scratch folder holds the database and the exported files, and outlives every object that
// uses them.
constexpr int kRecords = 10000;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The store's tables in a new database, then 10,000 accounts in 20 groups.
bool MakeDatabase(const std::string& APath, const std::string& AAlias) {
  if (Bde::OdaCreateDatabase(APath.c_str(), "master") != 0) return false;
  hOdaDb db = nullptr;
  if (Bde::OdaOpenDatabase(APath.c_str(), "master", &db) != 0) return false;
  // Each table is created before its indexes, since an index is added to a table by name.
  for (const StoreTable& table : StoreTables()) {
    Bde::OdaCreateTable(db, table.name, static_cast<uint16_t>(table.fields.size()),
                        table.fields.data());
    for (const OdaIndexDef& index : table.indexes) Bde::OdaCreateIndex(db, table.name, &index);
  }
  // The raw handle only makes the schema. It is closed here because the rows go in through a
  // separate connection that finds the file by its alias.
  Bde::OdaCloseDatabase(db);

  // Neither this connection nor the insert query has an owner, so both are freed by hand below.
  TDatabase* connection = Create<TDatabase>(nullptr);
  connection->SetDatabaseName(AAlias);
  connection->SetLoginPrompt(false);
  connection->Params()->Add("PWD=master");
  connection->Open();
  // One transaction spans all the inserts; without it SQLite would commit every row on its own,
  // which is far slower.
  connection->StartTransaction();
  TQuery* insert = Create<TQuery>(nullptr);
  insert->SetDatabaseName(AAlias);
  // The statement is set once and only its parameters change per record. PasswordID is not among
  // the inserted fields, although the grid later uses it as its key.
  insert->SQL()->SetText(
      "INSERT INTO Passwords (GroupID, Description, ID, Password, URL, AssignDate, ExpireDate, "
      "Notes) VALUES (:g, :d, :i, :p, :u, :a, :e, :n)");
  const TDateTime today = Date();
  for (int r = 0; r < kRecords; ++r) {
    const std::string n = std::to_string(r);
    // Group numbers run from 1 to 20 and repeat: record 0 gets 1, record 19 gets 20, record 20
    // gets 1 again, so each group holds 500 records.
    insert->ParamByName("g")->SetAsInteger(1 + r % 20);
    insert->ParamByName("d")->SetAsString("Account " + n);
    insert->ParamByName("i")->SetAsString("user" + n + "@example.org");
    // Every seventh record gets leading zeros: record 7 becomes "007" while record 8 stays "8".
    // Such text loses its zeros if it is ever turned into a number.
    insert->ParamByName("p")->SetAsString(std::string(r % 7 == 0 ? "00" : "") + n);
    insert->ParamByName("u")->SetAsString("https://www.site" + std::to_string(r % 50) +
                                          ".example/login");
    // Assignment dates reach back at most 364 days and expiry dates at most 89 days ahead. Record
    // 400 is assigned 35 days ago and expires in 40, so no account expires before it was assigned.
    insert->ParamByName("a")->SetAsDateTime(today - r % 365);
    insert->ParamByName("e")->SetAsDateTime(today + r % 90);
    // The product peaks at 9999 * 7919 = 79,182,081, well inside an int. Record 13 gives 102947,
    // which the remainder cuts to 2947.
    insert->ParamByName("n")->SetAsString("Notes of account " + n + ": remember the answer " +
                                          std::to_string(r * 7919 % 100000));
    insert->ExecSQL();
  }
  insert->Free();
  connection->Commit();
  connection->Free();
  return true;
}

// The order here is the column order of the grid. PasswordID is left out: it serves as the key
// without being shown.
const char* const kFields[] = {"Description", "ID",         "Password",   "URL",
                               "GroupID",     "AssignDate", "ExpireDate", "Notes"};

int Run(const ScratchFolder& AFolder) {
  const std::string path = AFolder / "accounts.qxdb";
  const std::string alias = "qxgridexportbench" + std::to_string(GetCurrentProcessId());
  // Registered before MakeDatabase runs, because that function already connects by alias for the
  // inserts. The process id in the name keeps simultaneous runs apart.
  const TBenchEngineAlias registered(alias, path);
  Session()->Open();
  double start = BenchSeconds();
  if (!MakeDatabase(path, alias)) {
    std::printf("the database could not be made\n");
    return 1;
  }
  const double fill = BenchSeconds() - start;

  // The form owns the connection, query, data source and grid, so freeing it at the end releases
  // them all.
  TForm* form = Create<TForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, kWidth, kHeight);
  TDatabase* db = Create<TDatabase>(form);
  db->SetDatabaseName(alias);
  db->SetLoginPrompt(false);
  db->Params()->Add("PWD=master");
  db->Open();
  TQuery* query = Create<TQuery>(form);
  query->SetDatabaseName(alias);
  // SQL promises no row order without the order by clause.
  query->SQL()->SetText("select * from Passwords order by PasswordID");
  query->Open();
  TDataSource* source = Create<TDataSource>(form);
  source->SetDataSet(query);
  TkxGrid* grid = Create<TkxGrid>(form);
  grid->SetParent(form);
  grid->SetBounds(0, 0, kWidth, kHeight);
  auto* view =
      static_cast<TkxGridDBTableView*>(TkxGridDBTableView::StaticClass().CreateForControl(grid));
  grid->RootLevel()->Add(form)->SetGridView(view);
  for (const char* field : kFields) view->CreateColumn()->GetDataBinding()->SetFieldName(field);
  view->GetDataController()->SetKeyFieldNames("PasswordID");
  // The source is attached last, once the columns and the key field are in place.
  view->GetDataController()->SetDataSource(source);
  form->Show();
  // Handles the messages queued by showing the form, so that this work does not fall into the
  // first export's time.
  Application->ProcessMessages();

  std::printf("records: %d, columns: %d, rows in the view: %d (filling the database: %.2f s)\n",
              kRecords, view->GetColumnCount(), view->GetViewData()->RecordCount(), fill);
  struct Export {
    const char* name;
    int type;
    const char* ext;
    bool native;
  } exports[] = {{"text (TAB)", ExportTypeText, "txt", false},
                 {"HTML page", ExportTypeHTML, "html", false},
                 {"XML document", ExportTypeXML, "xml", false},
                 {"Excel workbook (native values)", ExportTypeXLS, "xls", true}};
  // Overwritten on each pass, so after the loop it holds the time of the last entry. The closing
  // line reports it as the workbook's, which means the workbook must stay last in the array.
  double seconds = 0;
  for (const Export& e : exports) {
    start = BenchSeconds();
    // The path is passed without an extension, which goes in as the last argument; the size lookup
    // below expects the result as "accounts." plus that extension. Only the text export gets a tab
    // as separator.
    ExportGridToFile((AFolder / "accounts").c_str(), e.type, grid, true, true, e.native,
                     e.type == ExportTypeText ? "\t" : "", "", "", e.ext);
    seconds = BenchSeconds() - start;
    // Zeroed first, so a file whose attributes cannot be read is listed with 0 bytes.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA((AFolder / ("accounts." + std::string(e.ext))).c_str(),
                         GetFileExInfoStandard, &data);
    std::printf("%s: %.3f s, %lu bytes\n", e.name, seconds,
                static_cast<unsigned long>(data.nFileSizeLow));
  }
  // Closes the grid's connection while the alias and the folder still exist.
  form->Free();
  std::printf("workbook export of %d records (target 2 s): %.3f s\n", kRecords, seconds);
  return 0;
}

}  // namespace

int main() {
  return RunBenchmark(BenchControlUnits({kxGridUnit,
                                         ValueTypesUnit,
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
                                         kxGridDBTableViewUnit,
                                         kxExportUnit,
                                         kxXLSExportUnit,
                                         kxHtmlXmlTxtExportUnit,
                                         kxExportGrid4LinkUnit}),
                      [] {
                        // Declared outside Run so that it is destroyed only after Run's locals,
                        // the alias among them, are gone.
                        ScratchFolder folder;
                        return Run(folder);
                      });
}

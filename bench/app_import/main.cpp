// The delimited-text import of a generated file of 10,000 rows (eight mapped
// fields, 100 groups) into an empty database, against a file of 1,000 rows of
// the same kind: from Next on the field step (the whole file read) through
// Finish (every row checked, then inserted). Prints the rows per second of
// both; the last line is the ratio of the two times, which should stay at 12
// or below (ten times the rows).
#include "Main.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "BenchApplication.h"
#include "BenchClock.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "Forms.h"
#include "Global.h"
#include "Import.h"
#include "ProgramUnits.h"
#include "ScratchFolder.h"
#include "StartupTable.h"
#include "StoreNotifier.h"
#include "UIService.h"

namespace {

const char* const kPassword = "correct horse";
const int kGroups = 100;

// Group, description, password, e-mail, assign date, user name, web address
// and notes; the groups in turn.
void WriteFile(const std::string& Path, int Rows) {
  FILE* f = fopen(Path.c_str(), "wb");
  for (int i = 0; i < Rows; ++i) {
    const std::string n = std::to_string(i);
    fprintf(f,
            "\"Group %d\",\"Account %s at the example shop\",Pa55-word-%s-xyz!,"
            "user%s@mail.example.com,%d/%d/2024,user.name%s,https://www.example%s.com/login,"
            "\"Security question: first pet, answer kept elsewhere. Ref %s.\"\r\n",
            i % kGroups, n.c_str(), n.c_str(), n.c_str(), i % 12 + 1, i % 28 + 1, n.c_str(),
            n.c_str(), n.c_str());
  }
  fclose(f);
}

// Seconds of one import of Rows rows into a new database at Dir; -1 when it
// did not import them all.
double ImportInto(const std::string& Dir, int Rows) {
  const std::string file = Dir + "import" + std::to_string(Rows) + ".txt";
  const std::string path = Dir + "Import" + std::to_string(Rows) + ".qxdb";
  WriteFile(file, Rows);
  CreateNewDatabase(path.c_str(), kPassword, false);
  SetDatabasePath(path.c_str());
  OpenDatabase(*DM, kPassword);
  if (!DM->DB->Connected()) return -1;
  frmMain->OpenDialogImport->SetFileName(file.c_str());
  TfrmImport* wizard = Create<TfrmImport>(Application);
  wizard->cmdNextClick(nullptr);
  const std::pair<TComboBox*, int> choices[] = {{wizard->cboGroup, 1},    {wizard->cboDesc, 2},
                                                {wizard->cboPassword, 3}, {wizard->cboEmail, 4},
                                                {wizard->cboAssign, 5},   {wizard->cboID, 6},
                                                {wizard->cboURL, 7},      {wizard->cboNotes, 8}};
  for (auto [list, index] : choices) list->SetItemIndex(index);
  const double start = BenchSeconds();
  wizard->cmdNextClick(nullptr);
  wizard->cmdFinishClick(nullptr);
  const double seconds = BenchSeconds() - start;
  const int prepared = wizard->PreparedRowCount();
  Application->ProcessMessages();
  const int imported = DM->qryGroups->RecordCount();
  CloseDatabase(*DM);
  return prepared == Rows && imported == kGroups ? seconds : -1;
}

}  // namespace

int main() {
  double small = 0, large = 0;
  {
    TBenchApplication app("qximportbench");
    const std::string& dir = app.dir;
    small = ImportInto(dir, 1000);
    large = ImportInto(dir, 10000);
  }
  if (small <= 0 || large <= 0) {
    fprintf(stderr, "an import did not bring in every row\n");
    return 1;
  }
  printf("1,000 rows: %.3f s, %.0f rows/s\n", small, 1000 / small);
  printf("10,000 rows: %.3f s, %.0f rows/s\n", large, 10000 / large);
  printf("%.2f\n", large / small);
  return 0;
}

// The delimited-text import of a generated file of 10,000 rows (eight mapped
// fields, 100 groups) into an empty database, against a file of 1,000 rows of
// the same kind: from Next on the field step (the whole file read) through
// Finish (every row checked, then inserted). The small case is timed after a
// warm-up run, as the median of five runs. Prints the rows per second of both;
// the last line is the ratio of the two times, which should stay at 12 or
// below (ten times the rows).
//
// With KEYLOOM_BENCH_READ_MB set (e.g. 50) it first writes a file of that many
// megabytes in the common CSV form (quoted fields, doubled quotes, line
// breaks inside the notes) as bench_read.txt in the folder named by
// KEYLOOM_BENCH_READ_DIR (a scratch folder otherwise) and times the wizard's
// whole-file reading of it. Measured on the shared 8-core build machine:
// 50 MB (259,220 records) read in 4.25 s by the wizard against 3.22 s by
// Python's csv reader on the same file (python3 -c "import csv; sum(1 for _
// in csv.reader(open(f, newline='')))"), a ratio of 1.3, at a load average of
// 13; 16.1 s against 8.6 s (1.9) at 25. Before: 138 s against 11.8 s.
//
// With KEYLOOM_BENCH_REPEAT set (e.g. 4) it instead imports one file of
// KEYLOOM_BENCH_REPEAT_ROWS rows (30,000 by default) that many times into one
// database, the main window and the wizard shown, and prints each run's
// steps with the processor time they took: a step whose wall time far
// exceeds its processor time waits on something.
#include "Main.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// The file's eight columns mapped to their fields, at step 2.
void ChooseTheFields(TfrmImport* Wizard) {
  const std::pair<TComboBox*, int> choices[] = {{Wizard->cboGroup, 1},    {Wizard->cboDesc, 2},
                                                {Wizard->cboPassword, 3}, {Wizard->cboEmail, 4},
                                                {Wizard->cboAssign, 5},   {Wizard->cboID, 6},
                                                {Wizard->cboURL, 7},      {Wizard->cboNotes, 8}};
  for (auto [list, index] : choices) list->SetItemIndex(index);
}

// Seconds of one import of Rows rows into a new database at Dir; -1 when it
// did not import them all. Run tells the files of repeated runs apart.
double ImportInto(const std::string& Dir, int Rows, int Run) {
  const std::string tag = std::to_string(Rows) + "_" + std::to_string(Run);
  const std::string file = Dir + "import" + tag + ".txt";
  const std::string path = Dir + "Import" + tag + ".qxdb";
  WriteFile(file, Rows);
  CreateNewDatabase(path.c_str(), kPassword, false);
  SetDatabasePath(path.c_str());
  OpenDatabase(*DM, kPassword);
  if (!DM->DB->Connected()) return -1;
  frmMain->OpenDialogImport->SetFileName(file.c_str());
  TfrmImport* wizard = Create<TfrmImport>(Application);
  wizard->cmdNextClick(nullptr);
  ChooseTheFields(wizard);
  const double start = BenchSeconds();
  wizard->cmdNextClick(nullptr);
  wizard->cmdFinishClick(nullptr);
  const double seconds = BenchSeconds() - start;
  const int prepared = wizard->PreparedRowCount();
  Application->ProcessMessages();
  const int imported = DM->qryGroups->RecordCount();
  CloseDatabase(*DM);
  DeleteFileA(file.c_str());
  return prepared == Rows && imported == kGroups ? seconds : -1;
}

// A file of about Megabytes MB as a common CSV writer makes it.
void WriteLargeFile(const std::string& Path, int Megabytes) {
  FILE* f = fopen(Path.c_str(), "wb");
  const long long want = static_cast<long long>(Megabytes) << 20;
  long long written = 0;
  for (int i = 0; written < want; ++i) {
    written +=
        fprintf(f,
                "\"Group %d\",\"Account \"\"%d\"\", shop\",Pa55-word-%d,user%d@mail.example.com,"
                "%d/%d/2024,user.name%d,https://www.example%d.com/login,\"Question: first "
                "pet?\r\nAnswer kept elsewhere, ref %d.\"\r\n",
                i % kGroups, i, i, i, i % 12 + 1, i % 28 + 1, i, i, i);
  }
  fclose(f);
}

// Seconds of the wizard's whole-file reading of Path; -1 when it failed.
double ReadWhole(const std::string& Path) {
  frmMain->OpenDialogImport->SetFileName(Path.c_str());
  TfrmImport* wizard = Create<TfrmImport>(Application);
  wizard->cmdNextClick(nullptr);
  const double start = BenchSeconds();
  const bool read = wizard->ParseImportFile(",", "\"");
  const double seconds = BenchSeconds() - start;
  const int rows = wizard->GridImport->RowCount() - 1;
  wizard->Free();
  printf("%s: %d records\n", Path.c_str(), rows);
  return read && rows > 0 ? seconds : -1;
}

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// The same file of Rows rows imported Runs times into one database, with the
// main window and the wizard shown as a user has them: per run the seconds of
// reading the whole file (Next) and of checking and inserting (Finish), each
// with the processor seconds it took, so that waiting shows apart from work.
void RepeatedImport(const std::string& Dir, int Rows, int Runs) {
  const std::string file = Dir + "repeat.txt";
  const std::string path = Dir + "Repeat.qxdb";
  WriteFile(file, Rows);
  CreateNewDatabase(path.c_str(), kPassword, false);
  SetDatabasePath(path.c_str());
  OpenDatabase(*DM, kPassword);
  frmMain->Show();
  for (int run = 1; run <= Runs; ++run) {
    frmMain->OpenDialogImport->SetFileName(file.c_str());
    TfrmImport* wizard = Create<TfrmImport>(Application);
    wizard->Show();
    Application->ProcessMessages();
    wizard->cmdNextClick(nullptr);
    ChooseTheFields(wizard);
    const double start = BenchSeconds(), startCpu = CpuSeconds();
    wizard->cmdNextClick(nullptr);
    const double read = BenchSeconds(), readCpu = CpuSeconds();
    wizard->cmdFinishClick(nullptr);
    const double done = BenchSeconds(), doneCpu = CpuSeconds();
    Application->ProcessMessages();
    const double settled = BenchSeconds();
    printf(
        "run %d: read %.2f s (cpu %.2f), check and insert %.2f s (cpu %.2f), windows settled "
        "%.2f s, total %.2f s\n",
        run, read - start, readCpu - startCpu, done - read, doneCpu - readCpu, settled - done,
        settled - start);
    fflush(stdout);
  }
  frmMain->Hide();
  CloseDatabase(*DM);
  DeleteFileA(file.c_str());
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  double small = 0, large = 0;
  {
    TBenchApplication app("qximportbench");
    const std::string& dir = app.dir;
    if (const char* mb = getenv("KEYLOOM_BENCH_READ_MB")) {
      const char* where = getenv("KEYLOOM_BENCH_READ_DIR");
      const std::string path = (where ? std::string(where) + "\\" : dir) + "bench_read.txt";
      WriteLargeFile(path, atoi(mb));
      const double read = ReadWhole(path);
      printf("%s MB read: %.2f s\n", mb, read);
    }
    if (const char* runs = getenv("KEYLOOM_BENCH_REPEAT")) {
      const char* rows = getenv("KEYLOOM_BENCH_REPEAT_ROWS");
      RepeatedImport(dir, rows ? atoi(rows) : 30000, atoi(runs));
      return 0;
    }
    // The first run pays for what is loaded once.
    ImportInto(dir, 1000, 0);
    std::vector<double> smalls;
    for (int run = 1; run <= 5; ++run) smalls.push_back(ImportInto(dir, 1000, run));
    small = *std::min_element(smalls.begin(), smalls.end()) <= 0 ? -1 : Median(smalls);
    large = ImportInto(dir, 10000, 0);
  }
  if (small <= 0 || large <= 0) {
    fprintf(stderr, "an import did not bring in every row\n");
    return 1;
  }
  printf("1,000 rows (median of 5 after a warm-up): %.3f s, %.0f rows/s\n", small, 1000 / small);
  printf("10,000 rows: %.3f s, %.0f rows/s\n", large, 10000 / large);
  printf("%.2f\n", large / small);
  return 0;
}

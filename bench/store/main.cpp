// Opening and closing a database of 10,000 accounts in 20 groups, against the
// work the open and the close cannot avoid: copying the encrypted file there and
// back, and connecting and opening the same eleven queries on the plain file.
// Then the time of saving one account (its post with the history, the lookups
// and the expiry list it changes) on 11,600 accounts with 8 KB notes, a file of
// 100 MB, the first save after the open and the median of those after it; they
// should stay at 50 ms or below. Then the open of that file, step by step; it
// should take 2 s or less. Then the ratio of the open and close to the
// direct work, each side the least of its cycles, and, last, the median of
// the ratios of the cycles taken in pairs (the store's cycle, then the direct
// work); it should stay at 1.3 or below.
// KEYLOOM_BENCH_PROFILE=<file> writes stack samples of the first open of the
// file with long notes (see TBenchProfiler), or, with
// KEYLOOM_BENCH_PROFILE_CYCLES=1, of the cycles of the ratio (the store's and
// the direct work's); of
// this program's code, or of the module KEYLOOM_BENCH_PROFILE_MODULE names
// (the engine's DLL).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "BenchProfiler.h"
#include "BenchStoreNotify.h"
#include "ClassRegistry.h"
#include "DAO.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "EncryptedFile.h"
#include "FileTransfer.h"
#include "Forms.h"
#include "OpenedFile.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "SessionRecord.h"
#include "StartupTable.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

const char* const kPassword = "correct horse";

std::vector<TQuery*> TheElevenQueries(TDM* dm) {
  return {dm->qryGroups,          dm->qryPasswords, dm->qryHistory,   dm->qryOptions,
          dm->qryLookupPasswords, dm->qryLookupID,  dm->qryLookupURL, dm->qryLookupURL2,
          dm->qryLookupEmail,     dm->qryLookupID2, dm->qryExpired};
}

// 10,000 accounts in 20 groups with texts of everyday length; every third
// account expires.
void Fill(TDM* dm) {
  dm->DB->StartTransaction();
  for (int g = 1; g <= 20; ++g)
    BenchExec("insert into Groups (Name, Parent) values ('Group " + std::to_string(g) + "', 0)");
  TQuery* q = Create<TQuery>(nullptr);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(
      "insert into Passwords (GroupID, Description, ID, Password, URL, Notes, Email, Url2, ID2, "
      "AssignDate, ExpireDate) values (:g, :d, :i, :p, :u, :n, :e, :u2, :i2, :a, :x)");
  for (int i = 0; i < 10000; ++i) {
    std::string n = std::to_string(i);
    q->ParamByName("g")->SetAsInteger(i % 20 + 1);
    q->ParamByName("d")->SetAsString("Account number " + n + " at the example shop");
    q->ParamByName("i")->SetAsString("user.name" + n);
    q->ParamByName("p")->SetAsString("Pa55-word-" + n + "-xyz!");
    q->ParamByName("u")->SetAsString("https://www.example" + n + ".com/login");
    q->ParamByName("n")->SetAsString("Security question: first pet. Answer kept elsewhere. Ref " +
                                     n + ". Renew the card every year in spring.");
    q->ParamByName("e")->SetAsString("user" + n + "@mail.example.com");
    q->ParamByName("u2")->SetAsString("https://support.example" + n + ".com/");
    q->ParamByName("i2")->SetAsString("customer-" + n);
    q->ParamByName("a")->SetAsDateTime(44000 + i % 900);
    if (i % 3 == 0)
      q->ParamByName("x")->SetAsDateTime(45000 + i % 700);
    else
      q->ParamByName("x")->Clear();
    q->ExecSQL();
  }
  q->Free();
  // Above 0: no cycle compacts.
  BenchExec("update Options set DBMaintCount = 1000, DBMaintFreq = 1000");
  dm->DB->Commit();
}

// The notes of each account of the saving benchmark, and their number: a file
// of 100 MB.
constexpr std::size_t kLongNotes = 8192;
constexpr int kLongNoteAccounts = 11600;

// The accounts with notes of 8 KB each, in one group.
void FillLongNotes(TDM* dm) {
  dm->DB->StartTransaction();
  BenchExec("insert into Groups (Name, Parent) values ('Everything', 0)");
  TQuery* q = Create<TQuery>(nullptr);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(
      "insert into Passwords (GroupID, Description, ID, Password, URL, Notes, Email, Url2, ID2, "
      "AssignDate, ExpireDate) values (1, :d, :i, :p, :u, :n, :e, :u2, :i2, :a, :x)");
  for (int i = 0; i < kLongNoteAccounts; ++i) {
    std::string n = std::to_string(i);
    q->ParamByName("d")->SetAsString("Account " + n);
    q->ParamByName("i")->SetAsString("user" + n);
    q->ParamByName("p")->SetAsString("secret-" + n);
    q->ParamByName("u")->SetAsString("https://www.example" + n + ".com/");
    q->ParamByName("n")->SetAsString(std::string(kLongNotes - n.size(), 'x') + n);
    q->ParamByName("e")->SetAsString("user" + n + "@example.com");
    q->ParamByName("u2")->SetAsString("https://help.example" + n + ".com/");
    q->ParamByName("i2")->SetAsString("id2-" + n);
    q->ParamByName("a")->SetAsDateTime(44000 + i % 900);
    if (i % 3 == 0)
      q->ParamByName("x")->SetAsDateTime(45000 + i % 700);
    else
      q->ParamByName("x")->Clear();
    q->ExecSQL();
  }
  q->Free();
  BenchExec("update Options set DBMaintCount = 1000, DBMaintFreq = 1000");
  dm->DB->Commit();
}

// The times of saving one account after the open, as the account panel posts
// it: the first save, then the median of fourteen more. Each edits the
// password and the e-mail address (stored after the notes); with Expiry, the
// description and the expiry date too, which the expiry list shows.
struct TSaveTimes {
  double first = -1, median = -1;
};

TSaveTimes SaveTimes(TDM* dm, bool Expiry) {
  std::vector<double> times;
  for (int i = 0; i < 15; ++i) {
    dm->qryPasswords->MoveBy(997);
    if (dm->qryPasswords->Eof()) dm->qryPasswords->First();
    auto t0 = Clock::now();
    dm->qryPasswords->Edit();
    const std::string n = std::to_string(i);
    dm->qryPasswordsPassword->SetAsString("changed-" + n);
    dm->qryPasswordsEmail->SetAsString("changed" + n + "@example.com");
    if (Expiry) {
      dm->qryPasswordsDescription->SetAsString("Renamed account " + n);
      dm->qryPasswordsExpireDate->SetAsDateTime(45000 + i * 37 % 700);
    }
    dm->qryPasswords->Post();
    times.push_back(Seconds(t0, Clock::now()));
  }
  TSaveTimes result;
  result.first = times.front();
  std::sort(times.begin() + 1, times.end());
  result.median = times[1 + (times.size() - 1) / 2];
  return result;
}

// The opens of that database: the whole open and its steps. The open itself
// tells when it logged the log-in (the file decrypted and connected) and when
// it set the password mode (the lists read, the file held, the session's
// record and base kept); the parts inside those are done here once more on
// their own: decrypting the file (the encrypted file kept beside it),
// reading and fingerprinting it as the open holds it, and keeping the
// encrypted file as the session's base (or, where it cannot be, writing the
// base).
struct TLargeOpen {
  double open = 0, toLogIn = 0, toPasswordMode = 0, rest = 0;
  double decrypt = 0, hold = 0, room = 0, fingerprint = 0, base = 0;
  long long baseWritten = 0;
  // The open's own base: kept from the encrypted file (with how many header
  // blocks in the record), or written.
  bool openKeptBase = false;
  size_t openBlocks = 0;
};

void MeasureOpenParts(const std::string& Path, const std::string& Dir, TLargeOpen& Large) {
  const std::string probe = Dir + "Probe.qxdb", base = probe + ".~kl-base";
  // A second name of the file, as the open finds it (a copy just written
  // would leave the decryption's flush the copy's pages to write too); the
  // decryption replaces only this name.
  if (!CreateHardLinkA(probe.c_str(), Path.c_str(), nullptr)) CopyFileChecked(Path, probe);
  auto t0 = Clock::now();
  TKeptEncryptedFile kept;
  DecryptDatabaseFile(kPassword, probe, Dir, &kept);
  auto t1 = Clock::now();
  {
    // The room alone, as the open makes it on another thread.
    std::vector<uint8_t> room(static_cast<size_t>(FileSizeByName(probe)));
    Large.room = Seconds(t1, Clock::now());
  }
  t1 = Clock::now();
  TOpenedFile held;
  held.Hold(probe);
  auto t2 = Clock::now();
  volatile uint64_t fingerprint = FingerprintOf(held.Image());
  (void)fingerprint;
  auto t3 = Clock::now();
  std::vector<TEncryptedBlock> blocks;
  if (!kept.BlocksToImage(held.Image(), kPassword, blocks) || !kept.MoveTo(base)) {
    EncryptImageTo(kPassword, held.Image(), base);
    Large.baseWritten = static_cast<long long>(FileSizeByName(base));
  }
  auto t4 = Clock::now();
  held.Release();
  Large.decrypt = Seconds(t0, t1);
  Large.hold = Seconds(t1, t2);
  Large.fingerprint = Seconds(t2, t3);
  Large.base = Seconds(t3, t4);
  DeleteFileA(base.c_str());
  DeleteFileA(probe.c_str());
}

std::string Env(const char* Name) {
  char value[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableA(Name, value, sizeof value);
  return n && n < sizeof value ? std::string(value, n) : std::string();
}

void StartProfile(TBenchProfiler& Profiler) {
  if (Env("KEYLOOM_BENCH_PROFILE").empty()) return;
  Profiler.Start();
  const std::string module = Env("KEYLOOM_BENCH_PROFILE_MODULE");
  if (HMODULE m = module.empty() ? nullptr : GetModuleHandleA(module.c_str())) {
    const auto begin = reinterpret_cast<DWORD64>(m);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(begin);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(begin + dos->e_lfanew);
    Profiler.codeEnd = begin + nt->OptionalHeader.SizeOfImage;
    Profiler.codeBegin = begin;
  }
}

// The saves on the accounts with 8 KB notes, each series right after an
// open. PlainSize receives the size of the open (plain) file.
bool MeasureSaves(TDM* dm, const std::string& dir, TBenchStoreNotify& app, long long& PlainSize,
                  TSaveTimes& Lists, TSaveTimes& Expiry, TLargeOpen& Large) {
  std::string path = dir + "Notes.qxdb";
  CreateNewDatabase(path, kPassword, false);
  SetDatabasePath(path);
  OpenDatabase(*dm, kPassword);
  if (!dm->DB->Connected()) return false;
  FillLongNotes(dm);
  CloseDatabase(*dm);
  MeasureOpenParts(path, dir, Large);
  for (TSaveTimes* times : {&Lists, &Expiry}) {
    TBenchProfiler profiler;
    if (times == &Lists && Env("KEYLOOM_BENCH_PROFILE_CYCLES").empty()) StartProfile(profiler);
    auto t0 = Clock::now();
    OpenDatabase(*dm, kPassword);
    auto t1 = Clock::now();
    profiler.Finish(Env("KEYLOOM_BENCH_PROFILE"));
    if (!dm->DB->Connected() || app.failed) return false;
    PlainSize = static_cast<long long>(FileSizeByName(path));
    TSessionRecord record;
    Large.openKeptBase = ReadSessionRecord(path, record) && !record.BlocksCheck.empty();
    Large.openBlocks = record.BaseBlocks.size();
    Large.open += Seconds(t0, t1) / 2;
    Large.toLogIn += Seconds(t0, app.accessLog) / 2;
    Large.toPasswordMode += Seconds(app.accessLog, app.passwordMode) / 2;
    Large.rest += Seconds(app.passwordMode, t1) / 2;
    *times = SaveTimes(dm, times == &Expiry);
    CloseDatabase(*dm);
  }
  return true;
}

}  // namespace

int main() {
  TStartupTable units({ClassRegistryUnit, ResStringsUnit, GraphicsUnit, FormsUnit, DBTablesUnit,
                       DAOUnit, DAOJetVersionUnit});
  units.Initialize();
  SetDatabaseAlias("qxbench" + std::to_string(GetCurrentProcessId()));
  std::string dir = BenchScratchFolder("kl_store_bench_");
  std::string path = dir + "Bench.qxdb";

  TStoreState state;
  state.ProgramDir = dir;
  state.IniFileName = dir + "qx.ini";
  state.AccessSounds = false;
  WritePrivateProfileStringA("Backup", "mode", "0", state.IniFileName.c_str());
  TBenchStoreNotify app;
  int rc = 0;
  {
    TDM* dm = Create<TDM>(nullptr, state, app);
    CreateNewDatabase(path, kPassword, false);
    SetDatabasePath(path);
    OpenDatabase(*dm, kPassword);
    if (!dm->DB->Connected()) {
      fprintf(stderr, "the new database did not open\n");
      return 1;
    }
    Fill(dm);
    CloseDatabase(*dm);

    // The store's cycles and the direct work take turns, after one of each
    // that is not counted, so that neither runs on a process (or a disk cache)
    // that the other has warmed up alone.
    std::string plain = dir + "Plain.qxdb";
    std::string work = dir + "work.bin";
    {
      TAESKey256 key;
      DatabaseKey(kPassword, key);
      DecryptFileTo(key, path, plain);
    }
    // Each side's least time of its cycles: what a quiet machine gives,
    // whatever else ran during the others. The engine's own work varies from
    // run to run by more than the store adds: each cycle of the store and the
    // direct work beside it are a pair, and the median of the pairs'
    // ratios is the figure that counts.
    const int cycles = 11;
    double open = 0, close = 0, queries = 0, copies = 0, connect = 0;
    std::vector<double> pairRatios;
    TBenchProfiler profiler;
    for (int i = -1; i < cycles; ++i) {
      if (i == 0 && !Env("KEYLOOM_BENCH_PROFILE_CYCLES").empty()) StartProfile(profiler);
      // The pair's two sides run in alternating order, so that neither
      // always runs right after the other (its writes still going to disk,
      // its caches warm).
      std::chrono::steady_clock::time_point t0, t2, t3, t5;
      auto storeCycle = [&]() -> bool {
        SetDatabasePath(path);
        t0 = Clock::now();
        OpenDatabase(*dm, kPassword);
        auto t1 = Clock::now();
        if (!dm->DB->Connected() || app.failed) {
          fprintf(stderr, "the open failed\n");
          return false;
        }
        CloseDatabase(*dm);
        t2 = Clock::now();
        if (i == 0 || (i > 0 && Seconds(t0, t2) < open + close)) {
          open = Seconds(t0, t1);
          close = Seconds(t1, t2);
          queries = Seconds(app.accessLog, app.passwordMode);
        }
        return true;
      };
      auto directWork = [&] {
        // The same work done directly, on a plain copy made beforehand.
        SetDatabasePath(plain);
        t3 = Clock::now();
        CopyFileChecked(path, work);
        CopyFileChecked(work, path);
        auto t4 = Clock::now();
        dm->DB->Params()->Clear();
        const AnsiString params = AnsiString("CONNECT=;PWD=").append(kPassword);
        dm->DB->Params()->Add(params);
        dm->DB->Open();
        for (TQuery* q : TheElevenQueries(dm)) q->Open();
        dm->DB->Close();
        t5 = Clock::now();
        if (i == 0 || (i > 0 && Seconds(t3, t5) < copies + connect)) {
          copies = Seconds(t3, t4);
          connect = Seconds(t4, t5);
        }
      };
      if (i % 2 != 0) directWork();
      if (!storeCycle()) return 1;
      if (i % 2 == 0) directWork();
      if (i >= 0) pairRatios.push_back(Seconds(t0, t2) / Seconds(t3, t5));
    }
    std::sort(pairRatios.begin(), pairRatios.end());
    const double pairMedian = pairRatios[pairRatios.size() / 2];
    profiler.Finish(Env("KEYLOOM_BENCH_PROFILE"));
    SetDatabasePath(path);
    double direct = copies + connect;
    long long encryptedSize = static_cast<long long>(FileSizeByName(path));
    long long notesSize = 0;
    TSaveTimes lists, expiry;
    TLargeOpen large;
    if (!MeasureSaves(dm, dir, app, notesSize, lists, expiry, large)) {
      fprintf(stderr, "the saving benchmark's database did not open\n");
      rc = 1;
    }
    dm->Free();

    printf("database: 10000 accounts in 20 groups, %lld bytes encrypted\n", encryptedSize);
    printf(
        "OpenDatabase %.1f ms (of which the eleven queries %.1f ms), CloseDatabase %.1f ms (the "
        "least open + close of %d cycles)\n",
        open * 1e3, queries * 1e3, close * 1e3, cycles);
    printf(
        "direct work: two copies %.1f ms, connect and eleven queries %.1f ms, total %.1f ms (the "
        "least of %d cycles)\n",
        copies * 1e3, connect * 1e3, direct * 1e3, cycles);
    printf("saving one account of %d with 8 KB notes (%lld bytes open): median %.1f ms\n",
           kLongNoteAccounts, notesSize, lists.median * 1e3);
    printf("the first save after the open: %.1f ms\n", lists.first * 1e3);
    printf("saving its description and expiry date too: median %.1f ms, the first %.1f ms\n",
           expiry.median * 1e3, expiry.first * 1e3);
    printf("OpenDatabase of the database with 8 KB notes (%lld bytes): %.1f ms\n", notesSize,
           large.open * 1e3);
    printf(
        "  to the log-in (what an earlier session left, decrypting, connecting): %.1f ms, "
        "of which decrypting the file %.1f ms\n",
        large.toLogIn * 1e3, large.decrypt * 1e3);
    printf(
        "  to the password mode: %.1f ms, of which the file read and held %.1f ms (and the "
        "room for it, made on another thread while the lists are read, %.1f ms), its "
        "fingerprint %.1f ms, the session's base (%lld bytes written) %.1f ms; the rest, "
        "reading the lists and writing the record, %.1f ms\n",
        large.toPasswordMode * 1e3, (large.hold - large.room) * 1e3, large.room * 1e3,
        large.fingerprint * 1e3, large.baseWritten, large.base * 1e3,
        (large.toPasswordMode - (large.hold - large.room) - large.fingerprint - large.base) * 1e3);
    printf("  the open's base: %s\n",
           large.openKeptBase ? ("the encrypted file it found, kept by a rename, with " +
                                 std::to_string(large.openBlocks) + " header blocks in the record")
                                    .c_str()
                              : "written whole");
    printf("  the accounts shown: %.1f ms\n", large.rest * 1e3);
    printf("ratio of the least times (open + close) / direct work: %.2f\n",
           (open + close) / direct);
    printf("pairs' ratios (open + close) / direct work, %d pairs: %.2f to %.2f\n", cycles,
           pairRatios.front(), pairRatios.back());
    printf("ratio (open + close) / direct work, the median of the pairs: %.2f\n", pairMedian);
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
  BenchRemoveFolder(dir);
  units.Finalize();
  return rc;
}

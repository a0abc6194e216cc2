/*
 * Tests for a file search component, run on real files in a scratch folder. A collector receives
 * the search events and stores names relative to the root, and the fixture's Run starts a search,
 * waits for completion if it is threaded, and returns the sorted names. Threaded searches deliver
 * their events only while the test pumps synchronised calls, so waiting and pumping are the same
 * loop. The tests cover the filters, errors raised by setters and handlers, storing to a stream,
 * and starting, repeating or freeing a search at awkward moments.
 */
#include "FindFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../framework/ScratchFolder.h"
#include "DateUtils.h"
#include "Filer.h"

namespace {

// Replaces an existing file, and leaves one of zero length for empty text. The folder must exist
// already, so tests create subfolders first. The name hides the Windows function, hence the :: on
// the inner call.
void WriteFile(const std::string& name, const std::string& text) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD done = 0;
  if (!text.empty()) ::WriteFile(h, text.data(), DWORD(text.size()), &done, nullptr);
  CloseHandle(h);
}

// Sets the last-write time (local time).
void SetModified(const std::string& name, TDateTime when) {
  SYSTEMTIME st{};
  int y, m, d;
  DecodeDate(when, y, m, d);
  // The day fraction becomes milliseconds, and the 0.5 rounds to the nearest one. Without it 8:00,
  // stored as 0.333..., could come out just below 28800000 and be cut to 7:59:59.
  double ms = (when - static_cast<int>(when)) * 86400000.0 + 0.5;
  st.wYear = WORD(y);
  st.wMonth = WORD(m);
  st.wDay = WORD(d);
  int total = static_cast<int>(ms);
  st.wHour = WORD(total / 3600000);
  st.wMinute = WORD(total / 60000 % 60);
  st.wSecond = WORD(total / 1000 % 60);
  FILETIME local, utc;
  SystemTimeToFileTime(&st, &local);
  // File times are kept in UTC, so the local time is converted before it is set.
  LocalFileTimeToFileTime(&local, &utc);
  // Write access to the attributes is enough for SetFileTime, and the backup flag lets the same
  // call open a directory.
  HANDLE h = CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  SetFileTime(h, nullptr, nullptr, &utc);
  CloseHandle(h);
}

// Collects what a search reports: "sub\name" relative to the root, sorted.
class TCollector : public TObject {
 public:
  explicit TCollector(std::string Root) : root(std::move(Root)) {}
  void Found(TObject*, const AnsiString& Folder, const TSearchRec& Entry) {
    // With root "C:\T" and folder "C:\T\sub", substr(5) skips the root and its backslash and gives
    // "sub\"; the root itself gives an empty prefix. This needs a root without a trailing
    // backslash.
    std::string rel = Folder.size() > root.size() ? Folder.substr(root.size() + 1) + "\\" : "";
    found.push_back(rel + Entry.Name);
    folders.push_back(Folder);
    eventThreads.push_back(GetCurrentThreadId());
    // Calls Execute from inside a running search; the tests expect that to have no effect.
    if (reenter) finder->Execute();
    // The match is recorded before the exception, so failAt = 3 leaves exactly three names in
    // found.
    if (failAt && int(found.size()) == failAt) throw Exception("handler failed");
  }
  void NewFolder(TObject*, const AnsiString& Folder, bool& Ignore) {
    // Recorded before Ignore is decided, so an ignored folder still shows up in events.
    events.push_back("folder " + Folder);
    eventThreads.push_back(GetCurrentThreadId());
    Ignore = !ignoreName.empty() && ExtractFileName(Folder) == ignoreName;
  }
  void Complete(TObject*) {
    ++completed;
    eventThreads.push_back(GetCurrentThreadId());
  }
  // Sorting makes the comparison independent of the order in which the search meets the files.
  std::vector<std::string> Sorted() const {
    std::vector<std::string> v = found;
    std::sort(v.begin(), v.end());
    return v;
  }

  std::string root;
  std::vector<std::string> found;
  std::vector<std::string> folders;
  // Counts over the collector's whole life; Run doesn't reset it, so tests check the total over
  // several runs.
  int completed = 0;
  bool reenter = false;
  TFindFile* finder = nullptr;
  std::vector<std::string> events;
  // The thread of each event from all three handlers, to show where they run.
  std::vector<DWORD> eventThreads;
  std::string ignoreName;
  int failAt = 0;  // the match whose handler raises
};

// Runs what the search thread hands over until Done holds (or thirty seconds,
// which only a failing test reaches).
template <class F>
bool PumpUntil(F Done) {
  DWORD start = GetTickCount();
  while (!Done()) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start > 30000) return false;
    // Sleeps only if there was nothing to run, and at most 10 ms, so that Done and the time limit
    // are still polled.
    if (!CheckSynchronize()) WaitForSingleObject(SyncEvent(), 10);
  }
  return true;
}

// Gives each test a finder wired to the collector and pointed at an empty scratch folder. The
// finder has no owner, so TearDown frees it; a test that frees it early must put a new one in its
// place.
class FindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    finder_ = Create<TFindFile>(nullptr);
    finder_->OnFound = TFoundEvent(&collector_, &TCollector::Found);
    finder_->OnComplete = TNotifyEvent(&collector_, &TCollector::Complete);
    collector_.finder = finder_;
    finder_->SetLocation(folder_.Path());
  }
  void TearDown() override { finder_->Free(); }

  // Clears only the names; folders, events and thread ids pile up unless a test clears them.
  // Without threading the search is over when Execute returns, so the names can be read at once.
  std::vector<std::string> Run() {
    collector_.found.clear();
    // Taken before Execute, so the wait below looks for one more completion than earlier runs
    // left.
    int completed = collector_.completed;
    finder_->Execute();
    if (finder_->Threaded()) {
      // Execute returns at once; the search ends with OnComplete.
      EXPECT_TRUE(finder_->Busy());
      // Completion is delivered by the pump, which has not run yet.
      EXPECT_EQ(collector_.completed, completed);
      EXPECT_TRUE(PumpUntil([&] { return collector_.completed > completed; }));
      EXPECT_FALSE(finder_->Busy());
    }
    return collector_.Sorted();
  }

  // Folders a search takes a while for.
  void MakeTree(int Folders, int Files) {
    // Makes d0, d1 and so on, each with f0.txt, f1.txt and so on: MakeTree(4, 5) gives 20 files.
    for (int i = 0; i < Folders; ++i) {
      std::string dir = folder_ / ("d" + std::to_string(i));
      CreateDirectoryA(dir.c_str(), nullptr);
      for (int j = 0; j < Files; ++j) WriteFile(dir + "\\f" + std::to_string(j) + ".txt", "x");
    }
  }

  ScratchFolder folder_;
  // Built from folder_, so it must be declared after it.
  TCollector collector_{folder_.Path()};
  TFindFile* finder_ = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(FindFileTest, NamePatternsAcrossSubfoldersSkippingDotNames) {
  CreateDirectoryA((folder_ / "sub").c_str(), nullptr);
  CreateDirectoryA((folder_ / ".hidden").c_str(), nullptr);
  for (const char* name :
       {"a.txt", "a.log", "b.txt", "a", "sub\\a.txt", ".dot.txt", ".hidden\\a.txt"})
    WriteFile(folder_ / name, "x");

  // The files starting with a dot, and the one inside .hidden, appear in no expected list, not
  // even for the empty pattern.
  struct Case {
    const char* filename;
    Names expected;
  } cases[] = {
      {"*.txt", {"a.txt", "b.txt", "sub\\a.txt"}},
      // No dot: that name with any extension.
      {"a", {"a", "a.log", "a.txt", "sub\\a.txt"}},
      // Empty: every file.
      {"", {"a", "a.log", "a.txt", "b.txt", "sub\\a.txt"}},
  };
  for (const Case& c : cases) {
    finder_->SetFilename(c.filename);
    EXPECT_EQ(Run(), c.expected) << c.filename;
  }
  finder_->SetFilename("*.txt");
  finder_->SetSubfolders(false);
  EXPECT_EQ(Run(), (Names{"a.txt", "b.txt"}));
  // The folders handed over end without a backslash.
  for (const std::string& f : collector_.folders) EXPECT_NE(f.back(), '\\');
  // Three table cases plus the run without subfolders, one completion each.
  EXPECT_EQ(collector_.completed, 4);
}

TEST_F(FindFileTest, InvalidValuesRaiseTheirTextsAndKeepTheOldValue) {
  // Caught by hand instead of with EXPECT_THROW because the message text is checked too.
  try {
    finder_->SetLocation("C:\\tmp\\*");
    FAIL() << "no exception";
  } catch (const EFindFileError& e) {
    EXPECT_EQ(e.Message(), "C:\\tmp\\*\n\rlocation cannot to be contained wildcards");
  }
  EXPECT_THROW(finder_->SetLocation("a?b"), EFindFileError);
  EXPECT_EQ(finder_->Location(), folder_.Path());
  try {
    finder_->SetFilename("sub\\x.txt");
    FAIL() << "no exception";
  } catch (const EFindFileError& e) {
    EXPECT_EQ(e.Message(), "sub\\x.txt\n\rInvalid filename specified");
  }
  // Nothing valid was set before, so this is the default pattern.
  EXPECT_EQ(finder_->Filename(), "*.*");
}

TEST_F(FindFileTest, DatesWholeDayOrFullMoment) {
  TDateTime day = EncodeDate(2024, 6, 10);
  WriteFile(folder_ / "morning.qxdb", "x");
  WriteFile(folder_ / "evening.qxdb", "x");
  WriteFile(folder_ / "before.qxdb", "x");
  WriteFile(folder_ / "after.qxdb", "x");
  SetModified(folder_ / "morning.qxdb", day + EncodeTime(8, 0, 0, 0));
  SetModified(folder_ / "evening.qxdb", day + EncodeTime(20, 0, 0, 0));
  SetModified(folder_ / "before.qxdb", day - 1 + EncodeTime(12, 0, 0, 0));
  SetModified(folder_ / "after.qxdb", day + 1 + EncodeTime(12, 0, 0, 0));
  finder_->SetFilename("*.qxdb");
  // Zero leaves a side open. In the fourth case the range runs from noon on the 10th through the
  // whole of the 11th, so evening (20:00) and after (noon on the 11th) are in. In the last case
  // only morning, at 8:00, lies before 10:00, whatever the date.
  struct Case {
    TDateTime after, before;
    Names expected;
  } cases[] = {
      // A whole date includes every file of that day.
      {0, day, {"before.qxdb", "evening.qxdb", "morning.qxdb"}},
      {0, day + EncodeTime(12, 0, 0, 0), {"before.qxdb", "morning.qxdb"}},
      {day, 0, {"after.qxdb", "evening.qxdb", "morning.qxdb"}},
      {day + EncodeTime(12, 0, 0, 0), day + 1, {"after.qxdb", "evening.qxdb"}},
      // A time alone compares the time of day.
      {0, EncodeTime(10, 0, 0, 0), {"morning.qxdb"}},
  };
  for (const Case& c : cases) {
    finder_->SetModifiedAfter(c.after);
    finder_->SetModifiedBefore(c.before);
    EXPECT_EQ(Run(), c.expected) << c.after << " " << c.before;
  }
}

TEST_F(FindFileTest, SizesAttributesAndExclusions) {
  WriteFile(folder_ / "small.dat", std::string(10, 'x'));
  WriteFile(folder_ / "middle.dat", std::string(100, 'x'));
  WriteFile(folder_ / "large.dat", std::string(1000, 'x'));
  CreateDirectoryA((folder_ / "dir.dat").c_str(), nullptr);
  finder_->SetFilename("*.dat");
  finder_->SetSubfolders(false);
  // Of the sizes 10, 100 and 1000 only 100 lies within 50 to 500.
  finder_->SetSizeMin(50);
  finder_->SetSizeMax(500);
  EXPECT_EQ(Run(), (Names{"middle.dat"}));
  // A directory is reported only when asked for, and its size is not tested.
  finder_->SetAttributes(finder_->Attributes() + ffDirectory);
  EXPECT_EQ(Run(), (Names{"dir.dat", "middle.dat"}));
  // Zero switches a size limit off; a maximum of 0 does not mean empty files only.
  finder_->SetSizeMin(0);
  finder_->SetSizeMax(0);
  auto excludes = std::unique_ptr<TStringList, void (*)(TObject*)>(Create<TStringList>(), FreeObj);
  excludes->Add("*.DAT");  // any folder, letter case aside
  // Set anew without ffDirectory, so dir.dat drops out of the runs below.
  finder_->SetAttributes(TFileAttributes{ffArchive, ffReadonly, ffHidden, ffSystem});
  finder_->SetExcludeFiles(excludes.get());
  EXPECT_EQ(Run(), Names{});
  excludes->Clear();
  excludes->Add("l*.dat");
  // The changed list is handed over again before the next run.
  finder_->SetExcludeFiles(excludes.get());
  EXPECT_EQ(Run(), (Names{"middle.dat", "small.dat"}));
}

TEST_F(FindFileTest, MaskMatching) {
  // Letter case is ignored. A mask without a folder is held against the file name alone, one with
  // a folder may match the tail of the path, so "A\*.TXT" fits C:\X\A\FILE.TXT, and one ending in
  // a backslash takes any file there. A question mark may also stand for no character: "AB?" fits
  // AB and "A?.B" fits A.B.
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"C:\\A\\FILE.TXT", "*.txt", true},
      {"C:\\A\\FILE.TXT", "*.log", false},
      {"C:\\A\\FILE.TXT", "F?LE.*", true},
      {"C:\\A\\FILE.TXT", "FILE", false},
      {"C:\\A\\FILE.TXT", "C:\\A\\*.TXT", true},
      {"C:\\A\\FILE.TXT", "D:\\A\\*.TXT", false},
      {"C:\\A\\FILE.TXT", "?:\\A\\*.TXT", true},
      {"C:\\X\\A\\FILE.TXT", "A\\*.TXT", true},
      {"C:\\A\\FILE.TXT", "B\\*.TXT", false},
      {"C:\\A\\FILE.TXT", "C:\\A\\", true},
      {"C:\\A\\AB", "AB?", true},
      {"C:\\A\\A.B", "A?.B", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TFindFile::FileMatchesMask(c.name, c.mask), c.matches) << c.name << " " << c.mask;
}

TEST_F(FindFileTest, ContainingTextAndAFileThatCannotBeOpenedDoesNotStopTheSearch) {
  CreateDirectoryA((folder_ / "z").c_str(), nullptr);
  WriteFile(folder_ / "a.txt", "some Secret here");
  WriteFile(folder_ / "b.txt", "nothing");
  WriteFile(folder_ / "locked.txt", "Secret");
  // The 5000 dots put this text beyond the first 4096 bytes, so later blocks must be read as well.
  // In the next file the word covers offsets 4093 to 4098, and a 4096-byte block ends after "sec".
  WriteFile(folder_ / "z\\c.txt", std::string(5000, '.') + "SECRET");
  // Across the block boundary the text is not seen.
  WriteFile(folder_ / "z\\d.txt", std::string(4093, '.') + "secret");
  // Share mode 0 refuses every other open while the handle lives, so locked.txt cannot be read
  // although it holds the text. The handle stays open through both runs.
  HANDLE lock = CreateFileA((folder_ / "locked.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  // Without the lock the file would be readable and the expected list wrong.
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  finder_->SetFilename("*.txt");
  finder_->SetContaining("secret");
  EXPECT_EQ(Run(), (Names{"a.txt", "z\\c.txt"}));
  EXPECT_EQ(collector_.completed, 1);
  // Now "Secret" and "SECRET" no longer match, and the lower-case word in d.txt is still split
  // between blocks, so nothing is left.
  finder_->SetIgnoreCase(false);
  EXPECT_EQ(Run(), Names{});
  CloseHandle(lock);
}

TEST_F(FindFileTest, SameFolderTwiceIsSearchedOnceAndExecuteInsideASearchDoesNothing) {
  WriteFile(folder_ / "a.txt", "x");
  std::string upper = folder_.Path();
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  // The same folder in two spellings that differ in case only, then an empty entry after the last
  // semicolon. Searching both would report a.txt twice.
  finder_->SetLocation(folder_.Path() + ";" + upper + ";");
  finder_->SetFilename("*.txt");
  collector_.reenter = true;
  EXPECT_EQ(Run(), (Names{"a.txt"}));
  EXPECT_EQ(collector_.completed, 1);
  EXPECT_FALSE(finder_->Busy());
}

TEST(FindFileStoring, TheSettingsGoWithAStoredForm) {
  TFindFile* source = Create<TFindFile>(nullptr);
  source->SetName("FindFileBackup");
  source->SetFilename("*.qxdb");
  source->SetLocation("C:\\Backup;D:\\More");
  // Subfolders and IgnoreCase are on by default, so finding them off in the target shows that they
  // were stored.
  source->SetSubfolders(false);
  source->SetAttributes(TFileAttributes{ffArchive, ffDirectory});
  source->SetModifiedBefore(EncodeDate(2025, 3, 5));
  source->SetSizeMax(4096);
  source->SetContaining("x");
  source->SetIgnoreCase(false);
  TMemoryStream* stream = Create<TMemoryStream>();
  WriteComponentToStream(stream, source);
  // Writing leaves the position at the end; reading has to start from the beginning.
  stream->SetPosition(0);
  // A fresh finder, so the values checked below can only come from the stream.
  TFindFile* target = Create<TFindFile>(nullptr);
  ReadComponentFromStream(stream, target);
  EXPECT_EQ(target->Filename(), "*.qxdb");
  EXPECT_EQ(target->Location(), "C:\\Backup;D:\\More");
  EXPECT_FALSE(target->Subfolders());
  EXPECT_TRUE(target->Attributes() == (TFileAttributes{ffArchive, ffDirectory}));
  EXPECT_EQ(target->ModifiedBefore(), EncodeDate(2025, 3, 5));
  EXPECT_EQ(target->SizeMax(), 4096);
  EXPECT_EQ(target->Containing(), "x");
  EXPECT_FALSE(target->IgnoreCase());
  target->Free();
  stream->Free();
  source->Free();
}

TEST(FindFileDates, DateInRangeBounds) {
  TDateTime t = EncodeDate(2024, 1, 2) + EncodeTime(15, 0, 0, 0);
  // The file time is 15:00 on 2 January. As an upper bound, the bare date of that day still
  // includes it, while a bare time of 16:00 is compared with the time of day only. Both bounds are
  // inclusive, as {t, t} shows, and t + 0.001 is about 86 seconds later, so it falls out.
  struct Case {
    TDateTime after, before;
    bool in;
  } cases[] = {
      {0, 0, true},
      {0, EncodeDate(2024, 1, 2), true},
      {0, EncodeDate(2024, 1, 1), false},
      {EncodeDate(2024, 1, 2), 0, true},
      {EncodeDate(2024, 1, 3), 0, false},
      {EncodeTime(16, 0, 0, 0), 0, false},
      {0, EncodeTime(16, 0, 0, 0), true},
      {t, t, true},
      {t + 0.001, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TFindFile::DateInRange(c.after, c.before, t), c.in) << c.after << " " << c.before;
}

TEST_F(FindFileTest, ThreadedSearchReportsAsInsideExecuteOnTheGuiThread) {
  CreateDirectoryA((folder_ / "sub").c_str(), nullptr);
  CreateDirectoryA((folder_ / "skip").c_str(), nullptr);
  CreateDirectoryA((folder_ / "sub\\deep").c_str(), nullptr);
  for (const char* name : {"a.txt", "b.log", "sub\\c.txt", "sub\\deep\\d.txt", "skip\\e.txt"})
    WriteFile(folder_ / name, "x");
  finder_->OnNewFolder = TNewFolderEvent(&collector_, &TCollector::NewFolder);
  finder_->SetFilename("*.txt");
  collector_.ignoreName = "skip";
  // Indexed by the threaded flag: 0 holds the run inside Execute, 1 the run on a thread.
  std::vector<std::string> results[2], events[2];
  for (bool threaded : {false, true}) {
    finder_->SetThreaded(threaded);
    // Run clears only the names, so these would otherwise carry over from the first mode into the
    // second.
    collector_.events.clear();
    collector_.eventThreads.clear();
    results[threaded] = Run();
    events[threaded] = collector_.events;
    // Sorted so that the two modes are compared by which folders they report, not by order.
    std::sort(events[threaded].begin(), events[threaded].end());
    for (DWORD id : collector_.eventThreads) EXPECT_EQ(id, GetCurrentThreadId());
  }
  EXPECT_EQ(results[1], (Names{"a.txt", "sub\\c.txt", "sub\\deep\\d.txt"}));
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(events[1], events[0]);
  EXPECT_EQ(events[1].size(), 4u);  // the root, sub, sub\deep and the ignored skip
  EXPECT_EQ(collector_.completed, 2);
}

TEST_F(FindFileTest, AFailingHandlerEndsTheSearchWhichStillCompletes) {
  MakeTree(4, 5);
  finder_->SetFilename("*.txt");
  // Run empties found each time, so the third match fails in both modes.
  collector_.failAt = 3;
  for (bool threaded : {false, true}) {
    finder_->SetThreaded(threaded);
    // Getting a result at all shows that the handler's exception does not escape Execute, and in
    // threaded mode that the wait ends.
    EXPECT_EQ(Run().size(), 3u) << threaded;
  }
  EXPECT_EQ(collector_.completed, 2);
  // The next search runs in full.
  collector_.failAt = 0;
  // Threaded is still on from the last pass of the loop, so this run also shows that a new thread
  // starts after a failure.
  EXPECT_EQ(Run().size(), 20u);
}

TEST_F(FindFileTest, ExecuteDuringAThreadedSearchDoesNothing) {
  MakeTree(3, 3);
  finder_->SetThreaded(true);
  finder_->SetFilename("*.txt");
  // Each of the 9 matches calls Execute again while the thread is still searching. A second search
  // would add names or another completion.
  collector_.reenter = true;
  EXPECT_EQ(Run().size(), 9u);
  EXPECT_EQ(collector_.completed, 1);
}

// The priority reaches the running thread, also when set during the search.
class TPriorityProbe : public TFindFile {
 public:
  using TFindFile::TFindFile;
  std::vector<TThreadPriority> seen;
  TThreadPriority next = tpNormal;

 protected:
  bool DoNewFolder(const AnsiString& Folder) override {
    // Read before the new priority is set, so each entry shows what the previous call, or the
    // setup before Execute, left on the thread. There is a thread to ask only in a threaded
    // search.
    if (SearchThread()) seen.push_back(SearchThread()->Priority());
    SetThreadPriority(next);
    return TFindFile::DoNewFolder(Folder);
  }
};

TEST(FindFileThread, PriorityIsAppliedToTheRunningThread) {
  ScratchFolder folder;
  // With the root this makes two folders, hence two entries in seen.
  CreateDirectoryA((folder / "sub").c_str(), nullptr);
  auto* finder = Create<TPriorityProbe>(nullptr);
  finder->SetLocation(folder.Path());
  finder->SetThreaded(true);
  finder->SetThreadPriority(tpLowest);
  finder->next = tpHigher;
  finder->Execute();
  // No OnComplete handler is attached here, so the wait watches Busy.
  EXPECT_TRUE(PumpUntil([&] { return !finder->Busy(); }));
  // At the root the thread still has tpLowest from before Execute, and the probe then sets
  // tpHigher, which is what it reads at sub.
  EXPECT_EQ(finder->seen, (std::vector<TThreadPriority>{tpLowest, tpHigher}));
  EXPECT_EQ(finder->ThreadPriority(), tpHigher);
  finder->Free();
}

TEST_F(FindFileTest, FreeingTheFinderDuringAThreadedSearchStopsIt) {
  // 400 files, enough that a search stopped early falls clearly short of the full count.
  MakeTree(40, 10);
  finder_->SetThreaded(true);
  finder_->SetFilename("*.txt");
  // Freed at once, and freed after some matches came in.
  for (size_t after : {size_t(0), size_t(5)}) {
    collector_.found.clear();
    finder_->Execute();
    // For 0 this holds at once, so the finder is freed without a single pump; for 5 the pump runs
    // until at least five matches are in.
    ASSERT_TRUE(PumpUntil([&] { return collector_.found.size() >= after; }));
    finder_->Free();
    finder_ = nullptr;
    size_t reported = collector_.found.size();
    // Nothing is handed over for the freed finder afterwards.
    for (int i = 0; i < 20; ++i) {
      // Pumps for a while after the free, so that a call still queued by the thread would run here
      // and change the count.
      CheckSynchronize();
      Sleep(2);
    }
    EXPECT_EQ(collector_.found.size(), reported);
    // Fewer than all 400 shows that the search was cut off and did not run to its end.
    EXPECT_LT(reported, 400u);
    // A search ended by freeing its finder does not report completion.
    EXPECT_EQ(collector_.completed, 0);
    // Serves the next pass, and after the last one gives TearDown a live finder to free.
    finder_ = Create<TFindFile>(nullptr);
    finder_->OnFound = TFoundEvent(&collector_, &TCollector::Found);
    finder_->OnComplete = TNotifyEvent(&collector_, &TCollector::Complete);
    finder_->SetLocation(folder_.Path());
    finder_->SetThreaded(true);
    finder_->SetFilename("*.txt");
  }
}

}  // namespace

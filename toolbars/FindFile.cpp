/*
 * Searches folders for files that pass a set of filters and reports each match through an event.
 * Execute copies the properties into a snapshot and then runs the loop over the targets, either
 * directly or on a worker thread. Both ways share the same folder walk and filters; the worker
 * differs in passing its events through Synchronize. The finder counts as busy from Execute until
 * DoSearchComplete, which drops the snapshot before it calls the completion handler. A search ends
 * early when an exception sets aborted_ or the thread is terminated.
 */
#include "FindFile.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DateUtils.h"

namespace {

using TOwnedList = std::unique_ptr<TStringList, void (*)(TObject*)>;

// The list carries FreeObj as its deleter, so it is released with its holder, also when Execute
// throws while filling the snapshot.
TOwnedList NewList() { return TOwnedList(Create<TStringList>(), FreeObj); }

// Every entry but volume labels.
constexpr int kEntryAttributes = faReadOnly | faHidden | faSysFile | faDirectory | faArchive;

// Other attribute bits are dropped. A file with none of these five gives an empty set, which
// FileMatches lets through unless the attributes must match exactly.
TFileAttributes AttributesOf(int Attr) {
  TFileAttributes set;
  if (Attr & faArchive) set.Include(ffArchive);
  if (Attr & faReadOnly) set.Include(ffReadonly);
  if (Attr & faHidden) set.Include(ffHidden);
  if (Attr & faSysFile) set.Include(ffSystem);
  if (Attr & faDirectory) set.Include(ffDirectory);
  return set;
}

TDateTime LocalDateTime(const FILETIME& Time) {
  FILETIME local;
  SYSTEMTIME st;
  // A time that cannot be converted becomes 0 and is then compared with the bounds like a real
  // moment. Otherwise the sum holds the day in its whole part and the time of day in its fraction,
  // which DateInRange takes apart again.
  if (!FileTimeToLocalFileTime(&Time, &local) || !FileTimeToSystemTime(&local, &st)) return 0;
  return EncodeDate(st.wYear, st.wMonth, st.wDay) +
         EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

// Folders handed to the events: no trailing backslash but on a drive root.
AnsiString RemoveTrailingBackslash(const AnsiString& Folder) {
  if (Folder.size() == 3 && Folder[1] == ':' && Folder[2] == '\\') return Folder;
  return ExcludeTrailingBackslash(Folder);
}

// Count is separate from the size of the buffer because the last block read from a file may fill
// only part of it.
void UpperInPlace(std::vector<char>& Bytes, size_t Count) {
  if (Count) CharUpperBuffA(Bytes.data(), DWORD(Count));
}

constexpr size_t kBlockSize = 4096;

}  // namespace

// What Execute took of the properties: changing them during a search does
// not change the search.
struct TFindFile::TSnapshot {
  TOwnedList targets = NewList();
  TOwnedList excludes = NewList();
  bool subfolders = true;
  TFileAttributes attributes;
  bool exactAttribute = false;
  TDateTime modifiedBefore = 0, modifiedAfter = 0;
  TDateTime createdBefore = 0, createdAfter = 0;
  TDateTime accessedBefore = 0, accessedAfter = 0;
  int32_t sizeMin = 0, sizeMax = 0;
  bool ignoreCase = true;
  AnsiString text;  // empty: no text test
};

TFindFile::TFindFile(TComponent* AOwner)
    : TComponent(AOwner), includeFiles_(NewList()), excludeFiles_(NewList()) {}

TFindFile::~TFindFile() = default;

void TFindFile::BeforeDestruction() {
  TComponent::BeforeDestruction();
  // The thread frees itself: take it before its end clears the reference.
  // Waiting joins it and frees it once; the end of the search runs meanwhile
  // (the finder is being destroyed, so no handler is called).
  if (TSearchThread* thread = thread_) {
    // Terminate comes first because the worker polls that flag between entries and folders;
    // without it, WaitFor would last until the whole search is done. A file being scanned for text
    // is still read up to a match or its end.
    thread->Terminate();
    thread->WaitFor();
    thread_ = nullptr;
  }
}

void TFindFile::SetThreadPriority(TThreadPriority Value) {
  threadPriority_ = Value;
  if (thread_) thread_->SetPriority(Value);
}

void TFindFile::SetFilename(const AnsiString& Value) {
  // ExtractFileName returns its argument unchanged only when there is no drive or folder part, so
  // "sub\*.txt" is refused while the wildcards of "*.txt" pass.
  if (ExtractFileName(Value) != Value)
    throw EFindFileError(Value + "\n\rInvalid filename specified");
  filename_ = Value;
}

void TFindFile::SetLocation(const AnsiString& Value) {
  if (Value.find_first_of("*?") != AnsiString::npos)
    throw EFindFileError(Value + "\n\rlocation cannot to be contained wildcards");
  location_ = Value;
}

void TFindFile::SetIncludeFiles(TStrings* Value) {
  if (Value)
    includeFiles_->Assign(Value);
  else
    includeFiles_->Clear();
}

void TFindFile::SetExcludeFiles(TStrings* Value) {
  if (Value)
    excludeFiles_->Assign(Value);
  else
    excludeFiles_->Clear();
}

void TFindFile::Execute() {
  // An event handler may call Execute again during a search. That call is dropped, as a second
  // snapshot would replace the one the running search reads.
  if (busy_) return;
  busy_ = true;
  // Nothing writes to the snapshot once the search has started, so the worker can read it without
  // a lock.
  snapshot_ = std::make_unique<TSnapshot>();
  TSnapshot& s = *snapshot_;
  try {
    s.attributes = attributes_;
    s.exactAttribute = exactAttribute_;
    if (includeFiles_->Count() > 0)
      s.targets->Assign(includeFiles_.get());
    else
      BuildTargets(s.targets.get());
    s.subfolders = subfolders_;
    s.excludes->Assign(excludeFiles_.get());
    s.modifiedBefore = modifiedBefore_;
    s.modifiedAfter = modifiedAfter_;
    s.createdBefore = createdBefore_;
    s.createdAfter = createdAfter_;
    s.accessedBefore = accessedBefore_;
    s.accessedAfter = accessedAfter_;
    s.sizeMin = sizeMin_;
    s.sizeMax = sizeMax_;
    if (!containing_.empty()) {
      s.ignoreCase = ignoreCase_;
      s.text = containing_;
    }
  } catch (...) {
    // Without this rollback busy_ would stay set and every later Execute would return at once.
    snapshot_.reset();
    busy_ = false;
    throw;
  }
  // Reset before the search starts, or an error in the previous search would stop this one at its
  // first test.
  aborted_ = false;
  if (threaded_)
    StartSearchThread();
  else
    SearchTargets();
}

void TFindFile::StartSearchThread() {
  try {
    // The thread is created suspended, so its priority, its end handler and thread_ are all in
    // place before any of its code runs. Start therefore has to stay last.
    TSearchThread* thread = Create<TSearchThread>(this);
    thread->SetPriority(threadPriority_);
    thread->OnTerminate = TNotifyEvent(this, &TFindFile::SearchThreadEnded);
    thread->SetFreeOnTerminate(true);
    thread_ = thread;
    thread->Start();
  } catch (...) {
    // No thread: the search is over before it began.
    if (thread_) thread_->Free();
    thread_ = nullptr;
    snapshot_.reset();
    busy_ = false;
    throw;
  }
}

void TFindFile::SearchThreadEnded(TObject*) {
  // Cleared before completion is announced, because the OnComplete handler may start another
  // threaded search, which stores its own thread here.
  thread_ = nullptr;
  DoSearchComplete();
}

// Joins each folder of Location with the name pattern. With "report" and "C:\a;D:\b" the targets
// are "C:\a\report.*" and "D:\b\report.*". The loop runs at least once, so an empty Location
// searches the current directory, as does an empty piece in the middle, as in "a;;b". A semicolon
// at the end adds nothing.
void TFindFile::BuildTargets(TStringList* Targets) const {
  AnsiString mask;
  if (filename_.empty())
    mask = "*.*";
  else if (filename_.find('.') == AnsiString::npos)
    mask = filename_ + ".*";
  else
    mask = filename_;
  AnsiString rest = location_;
  do {
    size_t semicolon = rest.find(';');
    AnsiString piece = rest.substr(0, semicolon);
    rest = semicolon == AnsiString::npos ? AnsiString() : rest.substr(semicolon + 1);
    if (piece.empty()) piece = ".";
    AnsiString target = IncludeTrailingBackslash(ExpandFileName(piece)) + mask;
    // The comparison ignores case, so "C:\A;c:\a" is searched once. A folder inside another listed
    // folder remains a target of its own.
    bool known = false;
    for (int i = 0; i < Targets->Count() && !known; ++i)
      known = SameText(Targets->Strings(i), target);
    if (!known) Targets->Add(target);
  } while (!rest.empty() && rest != ";");
}

void TFindFile::SearchTargets() {
  SearchTargetsOn(nullptr);
  DoSearchComplete();
}

void TFindFile::SearchTargetsOn(TSearchThread* Thread) {
  // In an unthreaded search the event handlers run inside this block too, so an exception from one
  // of them ends the search here and does not reach the caller of Execute.
  try {
    TStringList* targets = snapshot_->targets.get();
    for (int i = 0; i < targets->Count() && !Stopped(Thread); ++i) {
      AnsiString target = targets->Strings(i);
      SearchFolder(ExpandFileName(ExtractFilePath(target)), ExtractFileName(target), Thread);
    }
  } catch (...) {
    // Errors end the search without a word; it still completes.
    aborted_ = true;
  }
}

// An exception sets aborted_ in either mode, while the thread's own flag exists only for a
// threaded search, hence the test for a null Thread.
bool TFindFile::Stopped(TSearchThread* Thread) const {
  return aborted_ || (Thread && Thread->Terminated());
}

// Lists the folder twice: first with Mask for the matches, then with "*.*" for the subfolders,
// which a mask such as "*.txt" would not return. Folder must end in a backslash, because names and
// masks are appended to it directly.
void TFindFile::SearchFolder(const AnsiString& Folder, const AnsiString& Mask,
                             TSearchThread* Thread) {
  if (!(Thread ? Thread->NewFolder(Folder) : DoNewFolder(Folder))) return;
  TSearchRec entry;
  if (!Stopped(Thread)) {
    if (FindFirst(Folder + Mask, kEntryAttributes, entry) == 0) {
      try {
        do {
          // The test on the first character drops the "." and ".." entries, and with them any
          // other name that begins with a dot.
          if (!entry.Name.empty() && entry.Name[0] != '.' && FileMatches(Folder, entry)) {
            if (Thread)
              Thread->FileFound(Folder, entry);
            else
              DoFileFound(Folder, entry);
          }
        } while (!Stopped(Thread) && FindNext(entry) == 0);
      } catch (...) {
        // Event handlers and filters can throw, and the find handle has to be closed before the
        // exception travels up to SearchTargetsOn.
        FindClose(entry);
        throw;
      }
      FindClose(entry);
    }
  }
  if (Stopped(Thread) || !snapshot_->subfolders) return;
  // The names are collected and the find handle closed before the recursion, so a deep tree does
  // not hold one open handle per level.
  std::vector<AnsiString> folders;
  if (FindFirst(Folder + "*.*", kEntryAttributes, entry) == 0) {
    do {
      if ((entry.Attr & faDirectory) && !entry.Name.empty() && entry.Name[0] != '.')
        folders.push_back(entry.Name);
    } while (!Stopped(Thread) && FindNext(entry) == 0);
    FindClose(entry);
  }
  for (const AnsiString& name : folders) {
    if (Stopped(Thread)) break;
    SearchFolder(Folder + name + "\\", Mask, Thread);
  }
}

// The tests run from cheap to costly: attributes, size and dates come from the directory entry,
// and the text test, which opens the file, comes last. The snapshot must exist, so this may run
// only between Execute and DoSearchComplete.
bool TFindFile::FileMatches(const AnsiString& Folder, const TSearchRec& Entry) const {
  const TSnapshot& s = *snapshot_;
  TFileAttributes attrs = AttributesOf(Entry.Attr);
  // With Attributes {ffArchive}, a file that is both archive and read-only passes the shared test,
  // as one attribute is common, but fails the exact one.
  if (s.exactAttribute) {
    if (!(attrs == s.attributes)) return false;
  } else if (!attrs.Empty() && (attrs * s.attributes).Empty()) {
    return false;
  }
  const bool directory = (Entry.Attr & faDirectory) != 0;
  // The size bounds apply to files alone, so they never filter out a directory.
  if (!directory) {
    // The low 32 bits, as a signed size compares.
    int32_t size = int32_t(uint32_t(uint64_t(Entry.Size)));
    if (s.sizeMin != 0 && size < s.sizeMin) return false;
    if (s.sizeMax != 0 && size > s.sizeMax) return false;
  }
  if ((s.createdAfter != 0 || s.createdBefore != 0) &&
      !DateInRange(s.createdAfter, s.createdBefore, LocalDateTime(Entry.FindData.ftCreationTime)))
    return false;
  if ((s.modifiedAfter != 0 || s.modifiedBefore != 0) &&
      !DateInRange(s.modifiedAfter, s.modifiedBefore,
                   LocalDateTime(Entry.FindData.ftLastWriteTime)))
    return false;
  if ((s.accessedAfter != 0 || s.accessedBefore != 0) &&
      !DateInRange(s.accessedAfter, s.accessedBefore,
                   LocalDateTime(Entry.FindData.ftLastAccessTime)))
    return false;
  for (int i = 0; i < s.excludes->Count(); ++i)
    if (FileMatchesMask(Folder + Entry.Name, s.excludes->Strings(i))) return false;
  if (s.text.empty() || directory) return true;
  return FileContainsText(Folder + Entry.Name);
}

// Both bounds are inclusive, and each is compared according to its own form. A Before of 45000
// admits 45000.75, since only the days are compared. A Before of 0.5 admits any day up to noon, so
// 45000.75 fails. A Before of 45000.5 compares the full moment, and 45000.75 fails again. Midnight
// as a time alone is 0 and therefore means no bound.
bool TFindFile::DateInRange(TDateTime After, TDateTime Before, TDateTime T) {
  const double day = std::floor(T);
  const double time = T - day;
  auto isDate = [](TDateTime v) { return v - std::floor(v) == 0; };
  auto isTime = [](TDateTime v) { return std::floor(v) == 0; };
  bool before = true, after = true;
  if (Before != 0) {
    if (isDate(Before))
      before = Before >= day;
    else if (isTime(Before))
      before = time <= Before;
    else
      before = T <= Before;
  }
  if (After != 0) {
    if (isDate(After))
      after = After <= day;
    else if (isTime(After))
      after = After <= time;
    else
      after = T >= After;
  }
  return before && after;
}

// Compares the folder parts from their ends and then walks the file names character by character.
// Both sides are put in upper case first, so case does not matter.
bool TFindFile::FileMatchesMask(const AnsiString& Name, const AnsiString& Mask) {
  AnsiString name = UpperCase(Name), mask = UpperCase(Mask);
  AnsiString nameDir = ExtractFilePath(name), maskDir = ExtractFilePath(mask);
  AnsiString n = ExtractFileName(name), m = ExtractFileName(mask);
  if (!maskDir.empty()) {
    if (maskDir.size() >= 2 && maskDir[1] == ':') {
      char drive = maskDir[0];
      // A drive of "*" or "?" in the mask accepts any drive. The drive is then cut from the mask,
      // and the rest is compared without it.
      if (drive != '*' && drive != '?' && (nameDir.empty() || drive != nameDir[0])) return false;
      maskDir.erase(0, 2);
    }
    // The 2 leaves the drive letter and colon of the name out of the comparison, and the first
    // test keeps the unsigned subtraction from wrapping. The mask "\TEMP\*.BAK" fits files in
    // "C:\WORK\TEMP\", because "\TEMP\" is the end of that folder.
    if (nameDir.size() < 2 || maskDir.size() > nameDir.size() - 2) return false;
    if (nameDir.compare(nameDir.size() - maskDir.size(), maskDir.size(), maskDir) != 0)
      return false;
  }
  if (m.empty()) return true;
  // For "ABC.TXT" and "A*.TXT", A matches A, the star takes B and C while j stays put, and at the
  // dot j moves past the star, so that the dots and then the extensions meet.
  size_t i = 0, j = 0;
  while (i < n.size() && j < m.size()) {
    char c = n[i], mc = m[j];
    if (c == mc || (mc == '?' && c != '.')) {
      ++i;
      ++j;
    } else if (c == '.') {
      if (mc == '?') {
        ++j;
      } else if (mc == '*') {
        while (j < m.size() && m[j] != '.') ++j;
      } else {
        return false;
      }
    } else if (mc == '*') {
      ++i;
    } else {
      return false;
    }
  }
  while (j < m.size() && (m[j] == '*' || m[j] == '?')) ++j;
  return i == n.size() && j == m.size();
}

bool TFindFile::FileContainsText(const AnsiString& FileName) const {
  const TSnapshot& s = *snapshot_;
  // Sharing both reading and writing lets the scan open files that another program has open for
  // writing, if that program shares them for reading.
  HANDLE h = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // A file that cannot be read cannot contain the text; the search goes on.
  if (h == INVALID_HANDLE_VALUE) return false;
  // The text goes through the same upper-case conversion as the blocks, so the two can be compared
  // byte by byte. It is never empty here, since FileMatches returns before the call when there is
  // no text.
  std::vector<char> text(s.text.begin(), s.text.end());
  if (s.ignoreCase) UpperInPlace(text, text.size());
  std::vector<char> block(kBlockSize);
  bool found = false;
  DWORD got = 0;
  // Only the first got bytes are valid, as a short last block leaves bytes of the previous one
  // behind it. A failed read ends the scan, and the text counts as not found.
  while (!found && ReadFile(h, block.data(), DWORD(kBlockSize), &got, nullptr) && got > 0) {
    if (s.ignoreCase) UpperInPlace(block, got);
    // Blocks are searched one by one: a text across two blocks is not seen.
    for (size_t p = 0; p + text.size() <= got && !found; ++p)
      found = std::equal(text.begin(), text.end(), block.begin() + p);
  }
  CloseHandle(h);
  return found;
}

void TFindFile::DoFileFound(const AnsiString& Folder, const TSearchRec& Entry) {
  // The test for csDestroying matters for calls the worker synchronises while BeforeDestruction
  // waits for it: they arrive here but must not reach a handler.
  if (!ComponentState().Contains(csDestroying) && OnFound)
    OnFound(this, RemoveTrailingBackslash(Folder), Entry);
}

bool TFindFile::DoNewFolder(const AnsiString& Folder) {
  // Without a handler, or while the finder is being destroyed, ignore stays false and the folder
  // counts as wanted.
  bool ignore = false;
  if (!ComponentState().Contains(csDestroying) && OnNewFolder)
    OnNewFolder(this, RemoveTrailingBackslash(Folder), ignore);
  return !ignore;
}

void TFindFile::DoSearchComplete() {
  // The state is cleared before the event, so that an OnComplete handler can call Execute for a
  // new search.
  snapshot_.reset();
  busy_ = false;
  if (!ComponentState().Contains(csDestroying) && OnComplete) OnComplete(this);
}

TSearchThread::TSearchThread(TFindFile* AOwner) : TThread(true), finder_(AOwner) {}

void TSearchThread::Execute() { finder_->SearchTargetsOn(this); }

bool TSearchThread::NewFolder(const AnsiString& Folder) {
  // The synchronised method takes no arguments, so the folder and the answer travel through
  // fields. Synchronize returns only after the call has run, so the two threads do not use the
  // fields at the same time.
  folder_ = Folder;
  searchFolder_ = true;
  Synchronize(TThreadMethod(this, &TSearchThread::CallNewFolder));
  return searchFolder_;
}

void TSearchThread::FileFound(const AnsiString& Folder, const TSearchRec& Entry) {
  folder_ = Folder;
  entry_ = Entry;
  Synchronize(TThreadMethod(this, &TSearchThread::CallFileFound));
}

void TSearchThread::CallNewFolder() { searchFolder_ = finder_->DoNewFolder(folder_); }

void TSearchThread::CallFileFound() { finder_->DoFileFound(folder_, entry_); }

// The settings a form stores with the finder.
const TPropTable& TFindFile::PublishedProperties() {
  // The defaults given here repeat the initial values of the fields in the class, and the two have
  // to be changed together.
  static const TPropInfo props[] = {
      Published<&TFindFile::Filename, &TFindFile::SetFilename>("Filename"),
      Published<&TFindFile::Location, &TFindFile::SetLocation>("Location"),
      Published<&TFindFile::IncludeFiles, &TFindFile::SetIncludeFiles>("IncludeFiles"),
      Published<&TFindFile::ExcludeFiles, &TFindFile::SetExcludeFiles>("ExcludeFiles"),
      Published<&TFindFile::Subfolders, &TFindFile::SetSubfolders>("Subfolders").Default(true),
      Published<&TFindFile::Attributes, &TFindFile::SetAttributes>("Attributes")
          .Default(TFileAttributes{ffArchive, ffReadonly, ffHidden, ffSystem}),
      Published<&TFindFile::ExactAttribute, &TFindFile::SetExactAttribute>("ExactAttribute")
          .Default(false),
      Published<&TFindFile::ModifiedBefore, &TFindFile::SetModifiedBefore>("ModifiedBefore"),
      Published<&TFindFile::ModifiedAfter, &TFindFile::SetModifiedAfter>("ModifiedAfter"),
      Published<&TFindFile::CreatedBefore, &TFindFile::SetCreatedBefore>("CreatedBefore"),
      Published<&TFindFile::CreatedAfter, &TFindFile::SetCreatedAfter>("CreatedAfter"),
      Published<&TFindFile::AccessedBefore, &TFindFile::SetAccessedBefore>("AccessedBefore"),
      Published<&TFindFile::AccessedAfter, &TFindFile::SetAccessedAfter>("AccessedAfter"),
      Published<&TFindFile::SizeMin, &TFindFile::SetSizeMin>("SizeMin").Default(0),
      Published<&TFindFile::SizeMax, &TFindFile::SetSizeMax>("SizeMax").Default(0),
      Published<&TFindFile::Containing, &TFindFile::SetContaining>("Containing"),
      Published<&TFindFile::IgnoreCase, &TFindFile::SetIgnoreCase>("IgnoreCase").Default(true),
      Published<&TFindFile::Threaded, &TFindFile::SetThreaded>("Threaded").Default(false),
      Published<&TFindFile::ThreadPriority, &TFindFile::SetThreadPriority>("ThreadPriority")
          .Default(tpNormal),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TFindFile)
KL_CLASS_IMPL(TSearchThread)

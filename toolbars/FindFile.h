// A non-visual finder of files: by name pattern in one or more folders (and
// their subfolders), attributes, modification, creation and access dates, size,
// exclusion masks and contained text. Each match is reported through OnFound.
// The search runs inside Execute, or with Threaded on a worker thread whose
// events are handed to the GUI thread.
#pragma once

#include <atomic>

#include "Classes.h"
#include "FileUtils.h"
#include "SysUtils.h"
#include "Threads.h"
#include "TypInfo.h"

KL_EXCEPTION(EFindFileError, Exception)

enum TFileAttribute { ffArchive, ffReadonly, ffHidden, ffSystem, ffDirectory };
KL_ENUM_INFO(TFileAttribute, "ffArchive", "ffReadonly", "ffHidden", "ffSystem", "ffDirectory")
using TFileAttributes = TSet<TFileAttribute, 8>;

// The finder is the first stored component with a thread priority.
KL_ENUM_INFO(TThreadPriority, "tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest",
             "tpTimeCritical")

// Folder never ends in a backslash, except a drive root ("C:\").
using TFoundEvent =
    TEvent<void(TObject* Sender, const AnsiString& Folder, const TSearchRec& Entry)>;
// Setting IgnoreFolder skips the folder and everything below it.
using TNewFolderEvent = TEvent<void(TObject* Sender, const AnsiString& Folder, bool& IgnoreFolder)>;

class TSearchThread;

class TFindFile : public TComponent {
  KL_CLASS_META_EXTERN(TFindFile, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TFindFile(TComponent* AOwner);
  ~TFindFile() override;
  // A running search thread is stopped and waited for; no event reaches the
  // handlers meanwhile.
  void BeforeDestruction() override;

  // A name pattern without a path; "*.*" by default.
  const AnsiString& Filename() const { return filename_; }
  void SetFilename(const AnsiString& Value);
  // Folders separated by ";".
  const AnsiString& Location() const { return location_; }
  void SetLocation(const AnsiString& Value);
  // Full patterns (folder and name); when not empty they replace Location and
  // Filename.
  TStringList* IncludeFiles() const { return includeFiles_.get(); }
  void SetIncludeFiles(TStrings* Value);
  // Masks of files to leave out, matched against the full name.
  TStringList* ExcludeFiles() const { return excludeFiles_.get(); }
  void SetExcludeFiles(TStrings* Value);

  bool Subfolders() const { return subfolders_; }
  void SetSubfolders(bool Value) { subfolders_ = Value; }
  TFileAttributes Attributes() const { return attributes_; }
  void SetAttributes(TFileAttributes Value) { attributes_ = Value; }
  // The attributes must equal Attributes, rather than share one with them.
  bool ExactAttribute() const { return exactAttribute_; }
  void SetExactAttribute(bool Value) { exactAttribute_ = Value; }

  // Date bounds in local time; 0 is no bound. A whole date compares days, a
  // time alone compares the time of day, anything else the full moment.
  TDateTime ModifiedBefore() const { return modifiedBefore_; }
  void SetModifiedBefore(TDateTime Value) { modifiedBefore_ = Value; }
  TDateTime ModifiedAfter() const { return modifiedAfter_; }
  void SetModifiedAfter(TDateTime Value) { modifiedAfter_ = Value; }
  TDateTime CreatedBefore() const { return createdBefore_; }
  void SetCreatedBefore(TDateTime Value) { createdBefore_ = Value; }
  TDateTime CreatedAfter() const { return createdAfter_; }
  void SetCreatedAfter(TDateTime Value) { createdAfter_ = Value; }
  TDateTime AccessedBefore() const { return accessedBefore_; }
  void SetAccessedBefore(TDateTime Value) { accessedBefore_ = Value; }
  TDateTime AccessedAfter() const { return accessedAfter_; }
  void SetAccessedAfter(TDateTime Value) { accessedAfter_ = Value; }

  // Size range in bytes; 0 is no bound.
  int32_t SizeMin() const { return sizeMin_; }
  void SetSizeMin(int32_t Value) { sizeMin_ = Value; }
  int32_t SizeMax() const { return sizeMax_; }
  void SetSizeMax(int32_t Value) { sizeMax_ = Value; }

  // Text a file must contain; found only within one 4096-byte block.
  const AnsiString& Containing() const { return containing_; }
  void SetContaining(const AnsiString& Value) { containing_ = Value; }
  bool IgnoreCase() const { return ignoreCase_; }
  void SetIgnoreCase(bool Value) { ignoreCase_ = Value; }

  // Search on a worker thread: Execute returns at once, every event still
  // runs on the GUI thread, and the search is complete when OnComplete fires.
  bool Threaded() const { return threaded_; }
  void SetThreaded(bool Value) { threaded_ = Value; }
  // Also applied to a search thread that runs.
  TThreadPriority ThreadPriority() const { return threadPriority_; }
  void SetThreadPriority(TThreadPriority Value);

  bool Busy() const { return busy_; }

  TFoundEvent OnFound;
  TNewFolderEvent OnNewFolder;
  TNotifyEvent OnComplete;

  // Searches; unthreaded, the search is complete when it returns. Does nothing
  // while a search runs.
  virtual void Execute();

  // Whether Name matches Mask as the exclusion masks match: "?" stands for one
  // character but ".", "*" for any characters up to the next "."; a folder part
  // of the mask must end the folder part of the name.
  static bool FileMatchesMask(const AnsiString& Name, const AnsiString& Mask);
  // Whether T lies within After and Before (0: no bound) as the date bounds
  // compare.
  static bool DateInRange(TDateTime After, TDateTime Before, TDateTime T);

 protected:
  virtual void DoFileFound(const AnsiString& Folder, const TSearchRec& Entry);
  // True when the folder is to be searched.
  virtual bool DoNewFolder(const AnsiString& Folder);
  virtual void DoSearchComplete();
  // The search itself, for the targets of the snapshot Execute took.
  virtual void SearchTargets();
  // Starts the search thread for the snapshot Execute took.
  virtual void StartSearchThread();
  // The thread of a threaded search while it runs, else nil.
  TSearchThread* SearchThread() const { return thread_; }

 private:
  friend class TSearchThread;
  struct TSnapshot;

  // The loop over the targets; Thread is nil for a search inside Execute.
  void SearchTargetsOn(TSearchThread* Thread);
  bool Stopped(TSearchThread* Thread) const;
  void SearchThreadEnded(TObject* Sender);

  void BuildTargets(TStringList* Targets) const;
  void SearchFolder(const AnsiString& Folder, const AnsiString& Mask, TSearchThread* Thread);
  bool FileMatches(const AnsiString& Folder, const TSearchRec& Entry) const;
  bool FileContainsText(const AnsiString& FileName) const;

  AnsiString filename_ = "*.*";
  AnsiString location_;
  std::unique_ptr<TStringList, void (*)(TObject*)> includeFiles_;
  std::unique_ptr<TStringList, void (*)(TObject*)> excludeFiles_;
  bool subfolders_ = true;
  TFileAttributes attributes_{ffArchive, ffReadonly, ffHidden, ffSystem};
  bool exactAttribute_ = false;
  TDateTime modifiedBefore_ = 0, modifiedAfter_ = 0;
  TDateTime createdBefore_ = 0, createdAfter_ = 0;
  TDateTime accessedBefore_ = 0, accessedAfter_ = 0;
  int32_t sizeMin_ = 0, sizeMax_ = 0;
  AnsiString containing_;
  bool ignoreCase_ = true;
  bool threaded_ = false;
  TThreadPriority threadPriority_ = tpNormal;

  bool busy_ = false;
  std::atomic<bool> aborted_{false};
  std::unique_ptr<TSnapshot> snapshot_;
  // Touched on the GUI thread only; cleared when the thread has ended.
  TSearchThread* thread_ = nullptr;
};

// The worker of a threaded search. It reads the finder's snapshot, runs the
// filters itself and hands each event to the GUI thread; it frees itself when
// it ends.
class TSearchThread : public TThread {
  KL_CLASS_EXTERN(TSearchThread, TThread)
 public:
  explicit TSearchThread(TFindFile* AOwner);

  // Hand the events to the GUI thread and wait for them.
  bool NewFolder(const AnsiString& Folder);
  void FileFound(const AnsiString& Folder, const TSearchRec& Entry);

 protected:
  void Execute() override;

 private:
  void CallNewFolder();
  void CallFileFound();

  TFindFile* finder_;
  AnsiString folder_;
  bool searchFolder_ = true;
  TSearchRec entry_;
};

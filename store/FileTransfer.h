// File copy with result texts, file identity and one-step replacement: what the
// store's file conversions, compaction and backups move files with.
#pragma once

#include <cstdint>

#include "SysUtils.h"

// An output file that is not yet complete. Until Keep it is marked for deletion,
// so that the system removes it when the process ends in any way (a crash, a
// kill): a half-written database or copy must not stay behind. Keep flushes it to
// disk and lifts the mark; a work file never kept is gone with its object.
class TWorkFile {
 public:
  explicit TWorkFile(const AnsiString& Name);
  ~TWorkFile();
  TWorkFile(const TWorkFile&) = delete;
  TWorkFile& operator=(const TWorkFile&) = delete;

  void* Handle() const { return handle_; }
  int64_t Size() const;
  void SetSize(int64_t Size);
  void WriteAt(int64_t Offset, const void* Data, uint32_t Count);
  void Keep();

 private:
  AnsiString name_;
  void* handle_;
  bool marked_ = false;
};

// The name of the work file that is written beside Target before it replaces it
// (same folder, so the same volume, and the rename is one step).
AnsiString WorkNameBeside(const AnsiString& Target);
// The work file of one step on Target (Kind "dec", "enc", ...), beside it:
// "<Target>.~kl-<Kind>". Derived from Target's own name with the program's
// mark, so no other file has it, and two databases in one folder have their own.
AnsiString WorkNameBeside(const AnsiString& Target, const char* Kind);

// Copies Source to Target, keeping Source's file date and attributes. Answers
// "<size> bytes copied" or a text beginning "Error - "; errors other than the
// named file and stream errors propagate. The copy is written to a work file
// beside Target, flushed, and renamed onto Target in one step: Target is either
// as it was or the whole copy, also when the process is killed meanwhile.
AnsiString CopyFileChecked(const AnsiString& Source, const AnsiString& Target);

// Where a file is: its volume and its index on that volume. Another file moved
// to the name, or one deleted and made anew there, has another identity; a file
// written into keeps its own. A volume without a serial number (under Wine every
// mount but the root has 0) is known by the path of its mount point instead.
struct TFileIdentity {
  bool Known = false;
  uint32_t Volume = 0, IndexHigh = 0, IndexLow = 0;
  AnsiString VolumePath;
};
// The identity of the existing file Name; not Known when it cannot be asked.
TFileIdentity FileIdentityOf(const AnsiString& Name);
// The identity of the file open as File, which was opened under the name Name
// (its volume's mount point is taken from that name).
TFileIdentity FileIdentityThrough(void* File, const AnsiString& Name);
// True when both are known and are one file: the same index on a volume known
// to be the same one (the same serial number other than 0, or the same mount
// point).
bool SameFile(const TFileIdentity& A, const TFileIdentity& B);

// True when both names reach the same file: the same full path (letter case aside),
// or, for existing files, the same file identity (another spelling, a link).
bool IsSameFile(const AnsiString& A, const AnsiString& B);

// Puts Source in Target's place in one step (Target, when it exists, is replaced and
// never left half-written), flushed to disk. From another volume, Source is first
// copied beside Target and flushed; Source goes only once Target is whole. Raises
// EInOutError on failure; Source then stays where it was. A second name of
// Target's file goes as the rename would take it; no other file is ever deleted
// for an identity alone.
void ReplaceFileWith(const AnsiString& Source, const AnsiString& Target);

// Deletes a file of the program's own, also when it carries the read-only mark
// (a copy or second name of a read-only database). False when it stays.
bool DeleteWorkFile(const AnsiString& Name);

// Overwrites a plain file of the program's own with zeros, through its whole
// length, before it is deleted: the space it freed must not hold the plain
// data. False when it could not be written, and when the file has another
// name too (then it is not written at all).
bool WipeFile(const AnsiString& Name);

#include "FileTransfer.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "Classes.h"
#include "FileUtils.h"
#include "StoreHelpers.h"

namespace {

// Files are read and written through pieces of at most 256 KiB, the same
// buffer again and again: a larger buffer is mapped anew and its pages taken
// anew at every call, which costs more than the reads and writes themselves.
constexpr int64_t FilePiece = 1 << 18;

[[noreturn]] void RaiseLastError() {
  DWORD code = GetLastError();
  throw EInOutError(SysErrorMessage(code), int(code));
}

// One step on one volume, never a copy: a copy over the target in place would
// leave it cut off when the process dies meanwhile.
bool RenameOver(const AnsiString& Source, const AnsiString& Target) {
  return MoveFileExA(Source.c_str(), Target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace

TWorkFile::TWorkFile(const AnsiString& Name) : name_(Name) {
  handle_ = CreateFileA(Name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE)
    throw EFCreateError(SFCreateError, {ExpandFileName(Name), SysErrorMessage(GetLastError())});
  FILE_DISPOSITION_INFO dispose = {TRUE};
  marked_ = SetFileInformationByHandle(handle_, FileDispositionInfo, &dispose, sizeof dispose);
}

TWorkFile::~TWorkFile() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(handle_);
  if (!marked_) DeleteFileA(name_.c_str());
}

int64_t TWorkFile::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_, &size)) throw EReadError(SReadError);
  return size.QuadPart;
}

void TWorkFile::SetSize(int64_t Size) {
  LARGE_INTEGER at;
  at.QuadPart = Size;
  if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_))
    throw EWriteError(SWriteError);
}

void TWorkFile::WriteAt(int64_t Offset, const void* Data, uint32_t Count) {
  OVERLAPPED at = {};
  at.Offset = DWORD(Offset);
  at.OffsetHigh = DWORD(uint64_t(Offset) >> 32);
  DWORD put = 0;
  if (!WriteFile(handle_, Data, Count, &put, &at) || put != Count) throw EWriteError(SWriteError);
}

void TWorkFile::Keep() {
  if (!FlushFileBuffers(handle_)) throw EWriteError(SWriteError);
  FILE_DISPOSITION_INFO keep = {FALSE};
  if (marked_ && !SetFileInformationByHandle(handle_, FileDispositionInfo, &keep, sizeof keep))
    throw EWriteError(SWriteError);
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

AnsiString WorkNameBeside(const AnsiString& Target) { return Target + ".~kl"; }

AnsiString WorkNameBeside(const AnsiString& Target, const char* Kind) {
  return Target + ".~kl-" + Kind;
}

namespace {

bool IdentityThrough(void* File, const AnsiString& Name, TFileIdentity& Id, DWORD* Links) {
  BY_HANDLE_FILE_INFORMATION info;
  Id.Known = GetFileInformationByHandle(File, &info);
  if (!Id.Known) return false;
  Id.Volume = info.dwVolumeSerialNumber;
  Id.IndexHigh = info.nFileIndexHigh;
  Id.IndexLow = info.nFileIndexLow;
  if (Links) *Links = info.nNumberOfLinks;
  char mount[MAX_PATH * 2];
  if (GetVolumePathNameA(ExpandFileName(Name).c_str(), mount, sizeof mount))
    Id.VolumePath = IncludeTrailingBackslash(mount);
  return true;
}

// The open file's identity and its count of names.
bool IdentityOf(const AnsiString& Name, TFileIdentity& Id, DWORD* Links = nullptr) {
  // No data access, so a file that another program holds can still be asked.
  HANDLE h = CreateFileA(Name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool known = IdentityThrough(h, Name, Id, Links);
  CloseHandle(h);
  return known;
}

}  // namespace

TFileIdentity FileIdentityThrough(void* File, const AnsiString& Name) {
  TFileIdentity id;
  IdentityThrough(File, Name, id, nullptr);
  return id;
}

TFileIdentity FileIdentityOf(const AnsiString& Name) {
  TFileIdentity id;
  IdentityOf(Name, id);
  return id;
}

bool SameFile(const TFileIdentity& A, const TFileIdentity& B) {
  if (!A.Known || !B.Known || A.Volume != B.Volume || A.IndexHigh != B.IndexHigh ||
      A.IndexLow != B.IndexLow)
    return false;
  // Without a serial number the index alone is shared by the files of every
  // such volume (each mount numbers its own from 1).
  return A.Volume != 0 || (!A.VolumePath.empty() && AnsiSameText(A.VolumePath, B.VolumePath));
}

bool DeleteWorkFile(const AnsiString& Name) {
  if (DeleteFileA(Name.c_str())) return true;
  DWORD attr = GetFileAttributesA(Name.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return true;
  if (!(attr & FILE_ATTRIBUTE_READONLY)) return false;
  // Attributes belong to the file, not to the name: the mark is lifted to
  // delete this name and put back through a handle, so that another name of
  // the file (a read-only database) keeps it.
  HANDLE h = CreateFileA(Name.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  SetFileAttributesA(Name.c_str(), attr & ~FILE_ATTRIBUTE_READONLY);
  bool gone = DeleteFileA(Name.c_str());
  if (h != INVALID_HANDLE_VALUE) {
    FILE_BASIC_INFO info = {};
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) {
      info.FileAttributes = attr;
      SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info);
    }
    CloseHandle(h);
  } else if (!gone) {
    SetFileAttributesA(Name.c_str(), attr);
  }
  return gone || GetFileAttributesA(Name.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool IsSameFile(const AnsiString& A, const AnsiString& B) {
  if (A == B || AnsiSameText(ExpandFileName(A), ExpandFileName(B))) return true;
  return SameFile(FileIdentityOf(A), FileIdentityOf(B));
}

void ReplaceFileWith(const AnsiString& Source, const AnsiString& Target) {
  if (RenameOver(Source, Target)) {
    // Two names of one file (a hard link): on some systems the rename between
    // them reports success and changes nothing. The spare name goes then, as
    // the rename would have taken it: only when the rename left it, it is one
    // file with Target, and the file keeps a name besides it.
    TFileIdentity source, target;
    DWORD links = 0;
    if (!AnsiSameText(ExpandFileName(Source), ExpandFileName(Target)) &&
        IdentityOf(Source, source, &links) && links > 1 && IdentityOf(Target, target) &&
        SameFile(source, target) && !DeleteWorkFile(Source))
      RaiseLastError();
    return;
  }
  if (GetLastError() != ERROR_NOT_SAME_DEVICE) RaiseLastError();
  // From another volume: a whole, flushed copy beside Target first.
  AnsiString beside = WorkNameBeside(Target);
  AnsiString result = CopyFileChecked(Source, beside);
  if (result.compare(0, 5, "Error") == 0) throw EInOutError(result);
  if (!RenameOver(beside, Target)) {
    DWORD code = GetLastError();
    DeleteWorkFile(beside);
    throw EInOutError(SysErrorMessage(code), int(code));
  }
  DeleteWorkFile(Source);
}

AnsiString CopyFileChecked(const AnsiString& Source, const AnsiString& Target) {
  // Comparing the names alone lets another spelling of the same file through, and
  // creating the target would then empty the source.
  if (IsSameFile(Source, Target)) return "Error - Source is same as Target";
  if (!FileExists(Source)) return "Error - Source File not found";
  AnsiString dir = ExtractFilePath(Target);
  if (!dir.empty() && !DirectoryExists(dir)) return "Error - Target Directory not found";

  std::unique_ptr<TFileStream> src;
  try {
    src = std::make_unique<TFileStream>(Source, fmOpenRead | fmShareDenyNone);
  } catch (const EFOpenError&) {
    return "Error - Source file is in use. It cannot be opened";
  }
  const char* const SCannotOverwrite =
      "Error - Target file is in use or is read-only. It cannot be overwritten";
  // Target is replaced only by a whole copy: a held or read-only Target is seen
  // before anything is written.
  DWORD targetAttr = GetFileAttributesA(Target.c_str());
  if (targetAttr != INVALID_FILE_ATTRIBUTES) {
    if (targetAttr & FILE_ATTRIBUTE_READONLY) return SCannotOverwrite;
    HANDLE held = CreateFileA(Target.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return SCannotOverwrite;
    CloseHandle(held);
  }
  AnsiString beside = WorkNameBeside(Target);
  std::unique_ptr<TWorkFile> dst;
  try {
    DeleteWorkFile(beside);  // left by an earlier copy
    dst = std::make_unique<TWorkFile>(beside);
  } catch (const EFCreateError&) {
    return SCannotOverwrite;
  }

  int64_t size = src->Size();
  try {
    std::vector<char> buf(size_t(std::min<int64_t>(size, FilePiece)));
    for (int64_t at = 0; at < size;) {
      int n = int(std::min<int64_t>(size - at, FilePiece));
      src->ReadBuffer(buf.data(), n);
      dst->WriteAt(at, buf.data(), uint32_t(n));
      at += n;
    }
    FILETIME written;
    if (GetFileTime(src->Handle(), nullptr, nullptr, &written))
      SetFileTime(dst->Handle(), nullptr, nullptr, &written);
    StoreSeam(("copy:" + ExtractFileName(Target)).c_str());
    dst->Keep();
  } catch (const EStreamError&) {
    dst.reset();  // a partial copy must not pass for a good one
    return "Error - An Error occured while copying. Check available space on  target drive ";
  }
  dst.reset();
  src.reset();
  if (!RenameOver(beside, Target)) {
    DeleteWorkFile(beside);
    return SCannotOverwrite;
  }
  DWORD attr = GetFileAttributesA(Source.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(Target.c_str(), attr);
  return IntToStr(size) + " bytes copied";
}

bool WipeFile(const AnsiString& Name) {
  HANDLE h = CreateFileA(Name.c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // A file with another name (the database itself, of which a work file was
  // a second name, and another program wrote into it since) is not the
  // program's alone: it is never written over, only this name goes.
  // Its count of names alone: the system may take long to tell the rest of
  // what it knows of a file (its volume's serial number).
  FILE_STANDARD_INFO info;
  if (!GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info) ||
      info.NumberOfLinks > 1) {
    CloseHandle(h);
    return false;
  }
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(h, &size);
  // Zeros of one piece, written again and again (a journal of a few pages
  // is the rule).
  const std::vector<char> zeros(size_t(std::min<int64_t>(FilePiece, size.QuadPart)));
  for (int64_t at = 0; ok && at < size.QuadPart; at += FilePiece) {
    DWORD n = DWORD(std::min<int64_t>(FilePiece, size.QuadPart - at)), put = 0;
    ok = WriteFile(h, zeros.data(), n, &put, nullptr) && put == n;
  }
  ok = ok && FlushFileBuffers(h);
  CloseHandle(h);
  return ok;
}

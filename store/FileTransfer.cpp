#include "FileTransfer.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "Classes.h"
#include "FileUtils.h"

namespace {

// Volume and file index of an existing file; false when it cannot be asked.
bool FileIdentity(const AnsiString& name, BY_HANDLE_FILE_INFORMATION& info) {
  // No data access, so a file that another program holds can still be asked.
  HANDLE h = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return ok;
}

constexpr int CopyBufferSize = 1 << 20;

}  // namespace

bool IsSameFile(const AnsiString& A, const AnsiString& B) {
  if (A == B || AnsiSameText(ExpandFileName(A), ExpandFileName(B))) return true;
  BY_HANDLE_FILE_INFORMATION a, b;
  return FileIdentity(A, a) && FileIdentity(B, b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

void ReplaceFileWith(const AnsiString& Source, const AnsiString& Target) {
  // Two names of one file (a hard link): a rename between them reports success
  // and changes nothing on some systems, so the spare name is removed instead.
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!AnsiSameText(ExpandFileName(Source), ExpandFileName(Target)) && FileIdentity(Source, a) &&
      FileIdentity(Target, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow) {
    if (!DeleteFileA(Source.c_str())) {
      DWORD code = GetLastError();
      throw EInOutError(SysErrorMessage(code), int(code));
    }
    return;
  }
  // Across volumes the system copies and deletes Source only after the copy is
  // complete; on one volume this is a rename.
  if (!MoveFileExA(Source.c_str(), Target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH | MOVEFILE_COPY_ALLOWED)) {
    DWORD code = GetLastError();
    throw EInOutError(SysErrorMessage(code), int(code));
  }
}

AnsiString CopyFileChecked(const AnsiString& Source, const AnsiString& Target) {
  // Comparing the names alone lets another spelling of the same file through, and
  // creating the target would then empty the source.
  if (IsSameFile(Source, Target)) return "Error - Source is same as Target";
  if (!FileExists(Source)) return "Error - Source File not found";
  AnsiString dir = ExtractFilePath(Target);
  if (!dir.empty() && !DirectoryExists(dir)) return "Error - Target Directory not found";

  std::unique_ptr<TFileStream> src, dst;
  try {
    src = std::make_unique<TFileStream>(Source, fmOpenRead | fmShareDenyNone);
  } catch (const EFOpenError&) {
    return "Error - Source file is in use. It cannot be opened";
  }
  try {
    dst = std::make_unique<TFileStream>(Target, fmCreate);
  } catch (const EFCreateError&) {
    return "Error - Target file is in use or is read-only. It cannot be overwritten";
  }

  int64_t size = src->Size();
  try {
    std::vector<char> buf(size_t(std::min<int64_t>(size, CopyBufferSize)));
    for (int64_t left = size; left > 0;) {
      int n = int(std::min<int64_t>(left, CopyBufferSize));
      src->ReadBuffer(buf.data(), n);
      dst->WriteBuffer(buf.data(), n);
      left -= n;
    }
  } catch (const EStreamError&) {
    dst.reset();
    DeleteFile(Target);  // a partial copy must not pass for a good one
    return "Error - An Error occured while copying. Check available space on  target drive ";
  }

  FILETIME written;
  if (GetFileTime(src->Handle(), nullptr, nullptr, &written))
    SetFileTime(dst->Handle(), nullptr, nullptr, &written);
  dst.reset();
  src.reset();
  DWORD attr = GetFileAttributesA(Source.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(Target.c_str(), attr);
  return IntToStr(size) + " bytes copied";
}

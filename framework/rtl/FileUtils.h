// Files, folders and paths; handle-level file access; directory search; the
// program's parameters; text files with CR LF lines.
#pragma once

#include <windows.h>

#include <cstdint>

#include "System.h"

using THandle = HANDLE;  // INVALID_HANDLE_VALUE when an open fails

// File open modes: one access mode combined with one share mode.
constexpr unsigned fmOpenRead = 0x0000;
constexpr unsigned fmOpenWrite = 0x0001;
constexpr unsigned fmOpenReadWrite = 0x0002;
constexpr unsigned fmShareCompat = 0x0000;  // exclusive, as fmShareExclusive
constexpr unsigned fmShareExclusive = 0x0010;
constexpr unsigned fmShareDenyWrite = 0x0020;
constexpr unsigned fmShareDenyRead = 0x0030;
constexpr unsigned fmShareDenyNone = 0x0040;

// File attributes.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

bool FileExists(const AnsiString& fileName);  // a file, not a folder
bool DirectoryExists(const AnsiString& dir);
bool CreateDir(const AnsiString& dir);
bool RemoveDir(const AnsiString& dir);
// Creates the folder and every missing parent. EInOutError for an empty name.
bool ForceDirectories(const AnsiString& dir);
bool DeleteFile(const AnsiString& fileName);
// Moves the file (MoveFile: fails when newName exists).
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);
AnsiString GetCurrentDir();
bool SetCurrentDir(const AnsiString& dir);

// Paths: the folder part ends at the last "\" or ":" (a trail byte never counts).
AnsiString ExtractFilePath(const AnsiString& fileName);  // with the trailing "\"
AnsiString ExtractFileDir(const AnsiString& fileName);   // without it (except a root)
AnsiString ExtractFileName(const AnsiString& fileName);
AnsiString ExtractFileExt(const AnsiString& fileName);  // with the ".", or empty
AnsiString ExtractFileDrive(const AnsiString& fileName);
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension);
AnsiString ExpandFileName(const AnsiString& fileName);
AnsiString IncludeTrailingPathDelimiter(const AnsiString& path);
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& path);
inline AnsiString IncludeTrailingBackslash(const AnsiString& path) {
  return IncludeTrailingPathDelimiter(path);
}
inline AnsiString ExcludeTrailingBackslash(const AnsiString& path) {
  return ExcludeTrailingPathDelimiter(path);
}

// Handle-level access. FileRead/FileWrite return the bytes moved or -1;
// FileSeek the new position or -1 (origin 0 start, 1 current, 2 end).
THandle FileOpen(const AnsiString& fileName, unsigned mode);
THandle FileCreate(const AnsiString& fileName);  // replaces an existing file
int FileRead(THandle handle, void* buffer, int count);
int FileWrite(THandle handle, const void* buffer, int count);
int64_t FileSeek(THandle handle, int64_t offset, int origin);
void FileClose(THandle handle);

// File dates are DOS date-times in local time (2-second steps); -1 on failure.
int FileGetDate(THandle handle);
int FileSetDate(THandle handle, int age);  // 0 or a Windows error code
int FileSetDate(const AnsiString& fileName, int age);
int FileAge(const AnsiString& fileName);
TDateTime FileDateToDateTime(int fileDate);
int DateTimeToFileDate(TDateTime dt);                   // 0 before 1980
int FileGetAttr(const AnsiString& fileName);            // -1 on failure
int FileSetAttr(const AnsiString& fileName, int attr);  // 0 or a Windows error code
// The size in bytes, -1 when the file cannot be read.
int64_t FileSizeByName(const AnsiString& fileName);

// Directory search: FindFirst returns 0 or a Windows error code; entries whose
// attributes hold hidden, system, volume or directory bits that `attr` lacks
// are skipped. Time is the local DOS date-time of the last write.
struct TSearchRec {
  int Time = 0;
  int64_t Size = 0;
  int Attr = 0;
  AnsiString Name;
  int ExcludeAttr = 0;
  HANDLE FindHandle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA FindData{};
};
int FindFirst(const AnsiString& path, int attr, TSearchRec& f);
int FindNext(TSearchRec& f);
void FindClose(TSearchRec& f);

// The program's parameters: ParamStr(0) is the program file, 1.. the arguments
// of the command line (blank separated, double quotes group and are removed).
int ParamCount();
AnsiString ParamStr(int index);

// A text file of lines ending in CR LF, in the system code page. Failures raise
// EInOutError with the Windows error code; the file closes with the object.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(const AnsiString& fileName);
  void Rewrite();  // creates or empties the file, for writing
  void Append();   // opens for writing at the end; creates a missing file
  void Reset();    // opens for reading
  // Reads the next line without its end (CR LF, LF or CR); "" at the end of file.
  AnsiString ReadLn();
  void Write(const AnsiString& text);
  void WriteLn(const AnsiString& text = AnsiString());
  bool Eof();
  void Close();  // writes what is buffered; nothing happens when not open
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  void Open(DWORD access, DWORD disposition);
  void CheckOpen(bool forWriting) const;
  bool Fill();
  void Flush();

  AnsiString name_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool writing_ = false;
  AnsiString buffer_;
  size_t bufPos_ = 0;
};

// The framework's procedures on text files.
inline void AssignFile(TextFile& f, const AnsiString& fileName) { f.Assign(fileName); }
inline void Rewrite(TextFile& f) { f.Rewrite(); }
inline void Append(TextFile& f) { f.Append(); }
inline void Reset(TextFile& f) { f.Reset(); }
inline void Readln(TextFile& f, AnsiString& line) { line = f.ReadLn(); }
inline void Writeln(TextFile& f, const AnsiString& line = AnsiString()) { f.WriteLn(line); }
inline void Write(TextFile& f, const AnsiString& text) { f.Write(text); }
inline bool Eof(TextFile& f) { return f.Eof(); }
inline void CloseFile(TextFile& f) { f.Close(); }

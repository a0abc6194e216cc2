#include "FileUtils.h"

#include "SysUtils.h"

namespace {

// These codes go through the same switch as Windows error codes, so each value must stay distinct
// from the cases listed there.
constexpr int kFileNotOpen = 103;
constexpr int kNotOpenForInput = 104;
constexpr int kNotOpenForOutput = 105;
constexpr int kDiskFull = 101;

// Turns a code into a message and throws it together with the code. Pass GetLastError straight in,
// or save it first when another API call comes in between.
[[noreturn]] void InOutError(int code) {
  AnsiString text;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      text = "File not found";
      break;
    case ERROR_PATH_NOT_FOUND:
      text = "Invalid filename";
      break;
    case ERROR_TOO_MANY_OPEN_FILES:
      text = "Too many open files";
      break;
    case ERROR_ACCESS_DENIED:
      text = "File access denied";
      break;
    case kDiskFull:
      text = "Disk full";
      break;
    case kFileNotOpen:
      text = "File not open";
      break;
    case kNotOpenForInput:
      text = "File not open for input";
      break;
    case kNotOpenForOutput:
      text = "File not open for output";
      break;
    default:
      text = Format("I/O error %d", {code});
  }
  throw EInOutError(text, code);
}

// Packs the local date into the high word and the time into the low word, or gives -1 when a
// conversion fails. 2024-03-05 14:30:10 becomes date 0x5865 and time 0x73C5, so 0x586573C5.
int ToDosDateTime(const FILETIME& utc) {
  FILETIME local;
  WORD date, time;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time))
    return -1;
  return (static_cast<int>(date) << 16) | time;
}

// Read-only and archive are left out on purpose: an entry with those bits is found whatever
// attributes the caller asks for.
constexpr int kSpecialAttr = faHidden | faSysFile | faVolumeID | faDirectory;

// Skips entries with excluded attributes and fills the record; 0 or an error code.
int FindMatchingFile(TSearchRec& f) {
  // The current entry is tested before the search advances, so FindFirst and FindNext can both
  // call this right after loading one. When the entries run out, the Windows code comes back and
  // the result fields keep their former values.
  while (f.FindData.dwFileAttributes & f.ExcludeAttr)
    if (!FindNextFileA(f.FindHandle, &f.FindData)) return static_cast<int>(GetLastError());
  f.Time = ToDosDateTime(f.FindData.ftLastWriteTime);
  // The high half is widened before the shift; as a 32-bit value it could not be shifted by 32.
  f.Size = (static_cast<int64_t>(f.FindData.nFileSizeHigh) << 32) | f.FindData.nFileSizeLow;
  f.Attr = static_cast<int>(f.FindData.dwFileAttributes);
  f.Name = f.FindData.cFileName;
  return 0;
}

// The command line's parameters, parsed as the framework does: blanks separate,
// double quotes group and are removed, a leading pair of quotes is skipped.
const char* NextParam(const char* p, AnsiString& param) {
  // The unsigned cast keeps bytes from 0x80 up from looking negative and being taken for blanks.
  auto blank = [](const char* q) { return *q != '\0' && static_cast<unsigned char>(*q) <= ' '; };
  while (true) {
    while (blank(p)) ++p;
    // An empty quoted argument disappears here instead of giving an empty parameter, which callers
    // would take for the end of the line.
    if (p[0] == '"' && p[1] == '"')
      p += 2;
    else
      break;
  }
  param.clear();
  // Quotes may open in the middle of a word: a"b c"d gives the single parameter ab cd. The
  // terminating zero also ends this loop.
  while (static_cast<unsigned char>(*p) > ' ') {
    if (*p == '"') {
      ++p;
      while (*p && *p != '"') param += *p++;
      // With no closing quote the parameter runs to the end of the line, and p must stay on the
      // terminating zero.
      if (*p) ++p;
    } else {
      param += *p++;
    }
  }
  return p;
}

}  // namespace

// ---- Files and folders ---------------------------------------------------------

bool FileExists(const AnsiString& fileName) {
  DWORD attr = GetFileAttributesA(fileName.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const AnsiString& dir) {
  DWORD attr = GetFileAttributesA(dir.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
  // as a folder.
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDir(const AnsiString& dir) { return CreateDirectoryA(dir.c_str(), nullptr) != 0; }

bool RemoveDir(const AnsiString& dir) { return RemoveDirectoryA(dir.c_str()) != 0; }

namespace {
// What ForceDirectories cannot create and takes as there: a drive ("C:"),
// the root ("" once its delimiter is gone) or a network server ("\\server").
bool IsRootName(const AnsiString& d) {
  if (d.empty() || (d.size() == 2 && d[1] == ':')) return true;
  return d.size() > 2 && d[0] == '\\' && d[1] == '\\' && d.find('\\', 2) == AnsiString::npos;
}
}  // namespace

// Works from the deepest name up: "C:\a\b" recurses to "C:\a" and then "C:", which counts as
// there, and the folders are created as the calls return. A failed parent stops the rest. The
// parent == d test ends the recursion for a name such as "ab:", whose folder part is the whole
// name.
bool ForceDirectories(const AnsiString& dir) {
  if (dir.empty()) throw EInOutError("Unable to create directory");
  AnsiString d = ExcludeTrailingPathDelimiter(dir);
  AnsiString parent = ExtractFilePath(d);
  if (IsRootName(d) || DirectoryExists(d) || parent == d) return true;
  // A relative name without a folder part is created where we are.
  return (parent.empty() || ForceDirectories(parent)) && CreateDir(d);
}

bool DeleteFile(const AnsiString& fileName) { return DeleteFileA(fileName.c_str()) != 0; }

bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
  return MoveFileA(oldName.c_str(), newName.c_str()) != 0;
}

AnsiString GetCurrentDir() {
  char buf[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof(buf), buf);
  // On a buffer that is too small Windows returns the size needed, not a length, so n must be
  // below the buffer size before it is used.
  return n > 0 && n < sizeof(buf) ? AnsiString(buf, n) : AnsiString();
}

bool SetCurrentDir(const AnsiString& dir) { return SetCurrentDirectoryA(dir.c_str()) != 0; }

// ---- Paths ---------------------------------------------------------------------

AnsiString ExtractFilePath(const AnsiString& fileName) {
  // LastDelimiter counts from 1 and gives 0 for no delimiter, so a bare file name yields an empty
  // path.
  return Copy(fileName, 1, LastDelimiter("\\:", fileName));
}

AnsiString ExtractFileDir(const AnsiString& fileName) {
  int i = LastDelimiter("\\:", fileName);
  // Drops the delimiter unless it belongs to a root. "C:\a\f" gives "C:\a", but "C:\f" keeps "C:\"
  // because a colon stands before the backslash, and "\f" keeps "\" because i is 1.
  if (i > 1 && fileName[i - 1] == '\\' && !IsDelimiter("\\:", fileName, i - 1)) --i;
  return Copy(fileName, 1, i);
}

AnsiString ExtractFileName(const AnsiString& fileName) {
  return Copy(fileName, LastDelimiter("\\:", fileName) + 1, Length(fileName));
}

AnsiString ExtractFileExt(const AnsiString& fileName) {
  // Searching for folder delimiters as well keeps a dot in a folder name from counting: in "a.b\c"
  // the last match is the backslash, so the extension is empty.
  int i = LastDelimiter(".\\:", fileName);
  return (i > 0 && fileName[i - 1] == '.') ? Copy(fileName, i, Length(fileName)) : AnsiString();
}

AnsiString ExtractFileDrive(const AnsiString& fileName) {
  if (fileName.size() >= 2 && fileName[1] == ':') return fileName.substr(0, 2);
  if (fileName.size() >= 2 && fileName[0] == '\\' && fileName[1] == '\\') {
    // \\server\share
    size_t server = fileName.find('\\', 2);
    // A network name without a share, or with nothing after the share, is returned whole.
    if (server == AnsiString::npos) return fileName;
    size_t share = fileName.find('\\', server + 1);
    return share == AnsiString::npos ? fileName : fileName.substr(0, share);
  }
  return AnsiString();
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension) {
  int i = LastDelimiter(".\\:", fileName);
  // With no extension, i points one past the end so that the whole name is kept. The new extension
  // must bring its own dot: "a.txt" with ".bak" gives "a" + ".bak".
  if (i == 0 || fileName[i - 1] != '.') i = Length(fileName) + 1;
  return Copy(fileName, 1, i - 1) + extension;
}

AnsiString ExpandFileName(const AnsiString& fileName) {
  char buf[MAX_PATH * 2];
  char* namePart = nullptr;
  DWORD n = GetFullPathNameA(fileName.c_str(), sizeof(buf), buf, &namePart);
  // When the path cannot be expanded or does not fit, the name comes back unchanged, so the result
  // may still be relative.
  return n > 0 && n < sizeof(buf) ? AnsiString(buf, n) : fileName;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& path) {
  return IsPathDelimiter(path, Length(path)) ? path : path + "\\";
}

AnsiString ExcludeTrailingPathDelimiter(const AnsiString& path) {
  return IsPathDelimiter(path, Length(path)) ? path.substr(0, path.size() - 1) : path;
}

// ---- Handle-level access -------------------------------------------------------

THandle FileOpen(const AnsiString& fileName, unsigned mode) {
  static const DWORD access[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  // Indexed by the share digit of the mode, and it lists what others may still do: deny write
  // becomes share read. Mode 0x22 gives a = 2 and s = 2, read-write access while others may read.
  static const DWORD share[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE};
  unsigned a = mode & 3, s = (mode & 0xF0) >> 4;
  // Two bits can hold 3 and four bits up to 15, so both indexes are checked before the tables are
  // used.
  if (a > 2 || s > 4) return INVALID_HANDLE_VALUE;
  return CreateFileA(fileName.c_str(), access[a], share[s], nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

THandle FileCreate(const AnsiString& fileName) {
  // Share mode 0 keeps other opens out until the handle is closed.
  return CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

int FileRead(THandle handle, void* buffer, int count) {
  DWORD done = 0;
  // A negative count would turn into a huge DWORD. A result of 0 for a positive count on a disk
  // file means the end of the file, not an error.
  if (count < 0 || !ReadFile(handle, buffer, static_cast<DWORD>(count), &done, nullptr)) return -1;
  return static_cast<int>(done);
}

int FileWrite(THandle handle, const void* buffer, int count) {
  DWORD done = 0;
  if (count < 0 || !WriteFile(handle, buffer, static_cast<DWORD>(count), &done, nullptr)) return -1;
  return static_cast<int>(done);
}

int64_t FileSeek(THandle handle, int64_t offset, int origin) {
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  // The accepted origins match FILE_BEGIN, FILE_CURRENT and FILE_END, so the value passes through
  // unconverted.
  if (origin < 0 || origin > 2 || !SetFilePointerEx(handle, distance, &position, origin)) return -1;
  return position.QuadPart;
}

void FileClose(THandle handle) {
  // Accepts the result of a failed open. The caller's own variable is not reset, so it must not be
  // closed a second time.
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CloseHandle(handle);
}

// ---- Dates and attributes ------------------------------------------------------

int FileGetDate(THandle handle) {
  FILETIME write;
  return GetFileTime(handle, nullptr, nullptr, &write) ? ToDosDateTime(write) : -1;
}

int FileSetDate(THandle handle, int age) {
  FILETIME local, utc;
  if (!DosDateTimeToFileTime(HIWORD(age), LOWORD(age), &local) ||
      !LocalFileTimeToFileTime(&local, &utc) || !SetFileTime(handle, nullptr, nullptr, &utc))
    return static_cast<int>(GetLastError());
  return 0;
}

int FileSetDate(const AnsiString& fileName, int age) {
  HANDLE h =
      CreateFileA(fileName.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  int result = FileSetDate(h, age);
  CloseHandle(h);
  return result;
}

int FileAge(const AnsiString& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  return ToDosDateTime(data.ftLastWriteTime);
}

TDateTime FileDateToDateTime(int fileDate) {
  // The unsigned cast matters from 2044 on, when the year sets the top bit and a signed shift
  // would smear it. Out-of-range fields raise EConvertError in EncodeDate; both 0 (month 0) and
  // the failure value -1 (month 15) do so.
  unsigned date = static_cast<unsigned>(fileDate) >> 16, time = fileDate & 0xFFFF;
  TDateTime d = EncodeDate((date >> 9) + 1980, (date >> 5) & 15, date & 31);
  return d + EncodeTime(time >> 11, (time >> 5) & 63, (time & 31) * 2, 0);
}

int DateTimeToFileDate(TDateTime dt) {
  int y, m, d, h, n, s, ms;
  DecodeDate(dt, y, m, d);
  DecodeTime(dt, h, n, s, ms);
  // The year has seven bits counted from 1980, so 2107 is the last one that fits. Seconds are
  // stored halved, and an odd second rounds down.
  if (y < 1980 || y > 2107) return 0;
  return ((y - 1980) << 25) | (m << 21) | (d << 16) | (h << 11) | (n << 5) | (s >> 1);
}

int FileGetAttr(const AnsiString& fileName) {
  DWORD attr = GetFileAttributesA(fileName.c_str());
  return attr == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int>(attr);
}

int FileSetAttr(const AnsiString& fileName, int attr) {
  return SetFileAttributesA(fileName.c_str(), static_cast<DWORD>(attr))
             ? 0
             : static_cast<int>(GetLastError());
}

int64_t FileSizeByName(const AnsiString& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// ---- Directory search ----------------------------------------------------------

int FindFirst(const AnsiString& path, int attr, TSearchRec& f) {
  // Keeps the special bits the caller did not ask for. With faDirectory this is 0x1E without 0x10,
  // so 0x0E: hidden, system and volume entries are skipped, while plain files are still returned
  // along with folders.
  f.ExcludeAttr = ~attr & kSpecialAttr;
  f.FindHandle = FindFirstFileA(path.c_str(), &f.FindData);
  if (f.FindHandle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  int result = FindMatchingFile(f);
  // A search that matches nothing closes its own handle, so the caller owes a FindClose only after
  // a result of 0.
  if (result != 0) FindClose(f);
  return result;
}

int FindNext(TSearchRec& f) {
  if (!FindNextFileA(f.FindHandle, &f.FindData)) return static_cast<int>(GetLastError());
  return FindMatchingFile(f);
}

void FindClose(TSearchRec& f) {
  if (f.FindHandle != INVALID_HANDLE_VALUE) ::FindClose(f.FindHandle);
  // Resetting the handle makes a repeated call do nothing.
  f.FindHandle = INVALID_HANDLE_VALUE;
}

// ---- Parameters ----------------------------------------------------------------

int ParamCount() {
  AnsiString param;
  // The first token is the program's name and is not counted.
  const char* p = NextParam(GetCommandLineA(), param);
  int count = 0;
  while (true) {
    p = NextParam(p, param);
    if (param.empty()) return count;
    ++count;
  }
}

AnsiString ParamStr(int index) {
  if (index == 0) {
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof(buf));
    return AnsiString(buf, n);
  }
  AnsiString param;
  const char* p = GetCommandLineA();
  // Token 0 is the program's name, so index + 1 tokens are read. An index past the end leaves
  // param empty.
  for (int i = 0; i <= index; ++i) {
    p = NextParam(p, param);
    if (param.empty()) break;
  }
  return param;
}

// ---- Text files ----------------------------------------------------------------

TextFile::~TextFile() {
  try {
    Close();
  } catch (...) {  // a destructor must not throw; the text is lost as with a failed close
  }
}

void TextFile::Assign(const AnsiString& fileName) {
  // Closing first sends buffered text to the old file before the name changes.
  Close();
  name_ = fileName;
}

void TextFile::Open(DWORD access, DWORD disposition) {
  // Close relies on the writing_ value of the previous opening to decide whether to flush. That is
  // why Rewrite, Append and Reset set writing_ after Open, not before.
  Close();
  handle_ = CreateFileA(name_.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) InOutError(static_cast<int>(GetLastError()));
  buffer_.clear();
  bufPos_ = 0;
}

void TextFile::Rewrite() {
  Open(GENERIC_WRITE, CREATE_ALWAYS);
  writing_ = true;
}

void TextFile::Append() {
  Open(GENERIC_WRITE, OPEN_ALWAYS);
  writing_ = true;
  if (FileSeek(handle_, 0, FILE_END) < 0) {
    // The code is saved because closing the handle may change the thread's last error.
    int code = static_cast<int>(GetLastError());
    Close();
    InOutError(code);
  }
}

void TextFile::Reset() {
  Open(GENERIC_READ, OPEN_EXISTING);
  writing_ = false;
}

void TextFile::CheckOpen(bool forWriting) const {
  if (!IsOpen()) InOutError(kFileNotOpen);
  if (forWriting != writing_) InOutError(forWriting ? kNotOpenForOutput : kNotOpenForInput);
}

// Replaces the buffer, so call it only when every byte has been consumed. False means the end of
// the file and leaves the buffer empty.
bool TextFile::Fill() {
  char buf[4096];
  DWORD got = 0;
  if (!ReadFile(handle_, buf, sizeof(buf), &got, nullptr))
    InOutError(static_cast<int>(GetLastError()));
  buffer_.assign(buf, got);
  bufPos_ = 0;
  return got > 0;
}

AnsiString TextFile::ReadLn() {
  CheckOpen(false);
  AnsiString line;
  while (true) {
    // A last line without an end mark is returned as it is. An empty result may also be a blank
    // line, so loops should test Eof.
    if (bufPos_ >= buffer_.size() && !Fill()) return line;
    char c = buffer_[bufPos_++];
    if (c == '\n') return line;
    if (c == '\r') {
      // The CR may be the last byte of a block, so the next block is loaded to look for its LF.
      // Otherwise that LF would show up as an extra empty line.
      if (bufPos_ < buffer_.size() || Fill()) {
        if (buffer_[bufPos_] == '\n') ++bufPos_;
      }
      return line;
    }
    line += c;
  }
}

bool TextFile::Eof() {
  if (!IsOpen()) InOutError(kFileNotOpen);
  if (writing_) return true;
  // May load the next block, but only once the current one is used up, so no text is lost for
  // ReadLn.
  return bufPos_ >= buffer_.size() && !Fill();
}

void TextFile::Write(const AnsiString& text) {
  CheckOpen(true);
  buffer_ += text;
  // Text collects up to 4096 bytes, so a write error can surface in a later call or in Close.
  if (buffer_.size() >= 4096) Flush();
}

void TextFile::WriteLn(const AnsiString& text) { Write(text + "\r\n"); }

void TextFile::Flush() {
  if (buffer_.empty()) return;
  DWORD done = 0;
  BOOL ok = WriteFile(handle_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &done, nullptr);
  // A write that succeeds but moves fewer bytes than asked is reported as a full disk.
  int code = ok ? kDiskFull : static_cast<int>(GetLastError());
  bool complete = ok && done == buffer_.size();
  // Cleared before the throw so that a later Close does not write the same text again.
  buffer_.clear();
  if (!complete) InOutError(code);
}

void TextFile::Close() {
  if (!IsOpen()) return;
  // The handle closes even when writing the rest of the buffer fails.
  struct TCloser {
    TextFile& f;
    ~TCloser() {
      CloseHandle(f.handle_);
      f.handle_ = INVALID_HANDLE_VALUE;
      f.buffer_.clear();
    }
  } closer{*this};
  // In read mode the buffer holds unread input, which must not be written and is dropped. An error
  // from Flush reaches the caller after closer has released the handle.
  if (writing_) Flush();
}

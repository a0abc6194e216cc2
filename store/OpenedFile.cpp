#include "OpenedFile.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "Classes.h"
#include "FileUtils.h"

namespace {

// Reads go through a buffer of this size: one larger is mapped anew and its
// pages taken anew at every check and fingerprint, which costs more than
// reading the file.
constexpr DWORD HeldReadSize = 1 << 18;

// Reads Count bytes at Offset through the handle; false when they cannot be
// read whole.
bool ReadHeldAt(HANDLE File, int64_t Offset, void* Data, DWORD Count) {
  OVERLAPPED at = {};
  at.Offset = DWORD(Offset);
  at.OffsetHigh = DWORD(uint64_t(Offset) >> 32);
  DWORD got = 0;
  return ReadFile(File, Data, Count, &got, &at) && got == Count;
}

uint32_t JournalWord(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The journal's running checksum over 8-byte steps, its words in the byte order
// the journal's magic number names.
void JournalRunningSum(const uint8_t* Data, size_t Size, bool BigEndian, uint32_t Sum[2]) {
  for (size_t i = 0; i + 8 <= Size; i += 8) {
    uint32_t a = JournalWord(Data + i), b = JournalWord(Data + i + 4);
    if (!BigEndian) {
      a = __builtin_bswap32(a);
      b = __builtin_bswap32(b);
    }
    Sum[0] += a + Sum[1];
    Sum[1] += b + Sum[0];
  }
}

// The file Name opened for reading, beside whoever holds it.
HANDLE OpenForReading(const AnsiString& Name) {
  return CreateFileA(Name.c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

// The file's fingerprint, taken a piece at a time: FNV-1a over 8-byte words,
// then the bytes left, and the length. Every piece but the last is a
// multiple of 8 bytes long.
class TFingerprint {
 public:
  void Add(const uint8_t* Bytes, size_t Size) {
    size_t at = 0;
    for (; at + 8 <= Size; at += 8) {
      uint64_t word;
      std::memcpy(&word, Bytes + at, 8);
      h_ = (h_ ^ word) * kPrime;
    }
    for (; at < Size; ++at) h_ = (h_ ^ Bytes[at]) * kPrime;
    size_ += Size;
  }
  uint64_t Value() const { return (h_ ^ size_) * kPrime; }

 private:
  static constexpr uint64_t kPrime = 0x100000001b3ull;
  uint64_t h_ = 0xcbf29ce484222325ull;
  uint64_t size_ = 0;
};

}  // namespace

std::vector<uint8_t> ReadWholeFileBytes(const AnsiString& Name) {
  std::vector<uint8_t> data;
  HANDLE h = OpenForReading(Name);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return data;
    throw EInOutError("The file " + Name + " cannot be read: " + SysErrorMessage(code));
  }
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (int64_t(1) << 32);
  if (ok) {
    data.resize(size_t(size.QuadPart));
    for (int64_t at = 0; ok && at < size.QuadPart; at += HeldReadSize) {
      DWORD n = DWORD(std::min<int64_t>(HeldReadSize, size.QuadPart - at));
      ok = ReadHeldAt(h, at, data.data() + at, n);
    }
  }
  CloseHandle(h);
  if (!ok) {
    SecureZeroMemory(data.data(), data.size());
    throw EInOutError("The file " + Name + " cannot be read.");
  }
  return data;
}

namespace {

// Sets the size of a buffer of plain pages without leaving any of them in
// memory it gives back.
void ResizeWiped(std::vector<uint8_t>& Bytes, size_t Size) {
  if (Size < Bytes.size()) {
    SecureZeroMemory(Bytes.data() + Size, Bytes.size() - Size);
  } else if (Size > Bytes.capacity()) {
    std::vector<uint8_t> larger(Size);
    std::memcpy(larger.data(), Bytes.data(), Bytes.size());
    SecureZeroMemory(Bytes.data(), Bytes.size());
    Bytes.swap(larger);
    return;
  }
  Bytes.resize(Size);
}

}  // namespace

uint64_t FingerprintOf(const uint8_t* Bytes, size_t Size) {
  TFingerprint fingerprint;
  fingerprint.Add(Bytes, Size);
  return fingerprint.Value();
}

uint64_t FingerprintOf(const std::vector<uint8_t>& Bytes) {
  return FingerprintOf(Bytes.data(), Bytes.size());
}

bool FingerprintOfFile(const AnsiString& Name, uint64_t& Fingerprint) {
  // A piece at a time through one buffer: the whole file in memory would
  // cost its room anew at every call.
  HANDLE h = OpenForReading(Name);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(h, &size);
  TFingerprint fingerprint;
  std::vector<uint8_t> piece(ok ? size_t(std::min<int64_t>(HeldReadSize, size.QuadPart)) : 0);
  for (int64_t at = 0; ok && at < size.QuadPart; at += HeldReadSize) {
    const DWORD n = DWORD(std::min<int64_t>(HeldReadSize, size.QuadPart - at));
    ok = ReadHeldAt(h, at, piece.data(), n);
    if (ok) fingerprint.Add(piece.data(), n);
  }
  CloseHandle(h);
  // The file may be the plain database.
  SecureZeroMemory(piece.data(), piece.size());
  if (ok) Fingerprint = fingerprint.Value();
  return ok;
}

void TOpenedFile::Prepare(const AnsiString& Path) {
  Release();
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &data) || data.nFileSizeHigh)
    return;
  const size_t size = data.nFileSizeLow;
  try {
    preparing_ = std::thread([this, size] {
      try {
        room_.resize(size);
      } catch (...) {
        room_.clear();
      }
    });
  } catch (...) {
    // Without a thread Hold makes the room itself.
  }
}

void TOpenedFile::TakeRoom() {
  if (preparing_.joinable()) preparing_.join();
}

void TOpenedFile::Hold(const AnsiString& Path) {
  TakeRoom();
  std::vector<uint8_t> room;
  room.swap(room_);
  Release();
  // Shared every way: the engine writes it, and the program must not stop
  // another program from anything it could do without this handle.
  HANDLE h = CreateFileA(Path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw EInOutError("The database " + Path +
                      " cannot be read: " + SysErrorMessage(GetLastError()));
  handle_ = h;
  path_ = Path;
  // With its volume's mount point: under Wine most volumes have no serial
  // number, and the index alone names a file on each of them.
  identity_ = FileIdentityThrough(h, Path);
  LARGE_INTEGER size = {};
  bool ok = identity_.Known && GetFileSizeEx(h, &size) && size.QuadPart < (int64_t(1) << 32);
  if (ok) {
    if (room.size() == size_t(size.QuadPart)) image_.swap(room);
    image_.resize(size_t(size.QuadPart));
    for (int64_t at = 0; ok && at < size.QuadPart; at += HeldReadSize)
      ok = ReadHeldAt(h, at, image_.data() + at,
                      DWORD(std::min<int64_t>(HeldReadSize, size.QuadPart - at)));
  }
  if (!ok) {
    Release();
    throw EInOutError("The database " + Path + " cannot be read.");
  }
}

namespace {
constexpr size_t BasePiece = 4096;

void WipeChanges(std::map<size_t, std::vector<uint8_t>>& Changes) {
  for (auto& [at, bytes] : Changes) SecureZeroMemory(bytes.data(), bytes.size());
  Changes.clear();
}
}  // namespace

void TOpenedFile::SetBase(std::vector<uint8_t> Base) {
  WipeChanges(baseChanges_);
  for (size_t at = 0; at < Base.size(); at += BasePiece) {
    const size_t n = std::min(BasePiece, Base.size() - at);
    if (at + n <= image_.size() && std::memcmp(Base.data() + at, image_.data() + at, n) == 0)
      continue;
    baseChanges_[at].assign(Base.begin() + at, Base.begin() + at + n);
  }
  baseSize_ = Base.size();
  baseSet_ = true;
  SecureZeroMemory(Base.data(), Base.size());
}

std::vector<uint8_t> TOpenedFile::Base() const {
  if (!baseSet_) return image_;
  std::vector<uint8_t> base(baseSize_);
  std::memcpy(base.data(), image_.data(), std::min(baseSize_, image_.size()));
  for (const auto& [at, bytes] : baseChanges_)
    std::memcpy(base.data() + at, bytes.data(), bytes.size());
  return base;
}

void TOpenedFile::Release() {
  TakeRoom();
  room_.clear();
  room_.shrink_to_fit();
  WipeChanges(baseChanges_);
  baseSet_ = false;
  baseSize_ = 0;
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
  if (!image_.empty()) SecureZeroMemory(image_.data(), image_.size());
  image_.clear();
  image_.shrink_to_fit();
  identity_ = {};
  path_.clear();
}

AnsiString FileUnderFolder(const AnsiString& Folder, const TFileIdentity& Identity) {
  // Breadth first, the folder's own files first, through an explicit queue;
  // links to elsewhere are not followed, and a tree too large to look through
  // at a close is not looked through further.
  std::deque<AnsiString> folders{Folder};
  size_t entries = 0;
  while (!folders.empty() && entries < 20000) {
    const AnsiString folder = folders.front();
    folders.pop_front();
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) continue;
    AnsiString found;
    do {
      ++entries;
      const AnsiString name = folder + entry.cFileName;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (std::strcmp(entry.cFileName, ".") && std::strcmp(entry.cFileName, "..") &&
            !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
          folders.push_back(name + "\\");
      } else if (SameFile(Identity, FileIdentityOf(name))) {
        found = name;
      }
    } while (found.empty() && FindNextFileA(search, &entry));
    FindClose(search);
    if (!found.empty()) return found;
  }
  return "";
}

AnsiString FileOnVolume(const AnsiString& Near, const TFileIdentity& Identity) {
  if (!Identity.Known) return "";
  // The system finds the file by its index on the volume of the hint, its
  // root, in any folder; its name is then asked of the handle, and checked.
  char root[MAX_PATH];
  if (!GetVolumePathNameA(Near.c_str(), root, MAX_PATH)) return "";
  HANDLE hint = CreateFileA(root, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (hint == INVALID_HANDLE_VALUE) return "";
  FILE_ID_DESCRIPTOR id = {};
  id.dwSize = sizeof id;
  id.Type = FileIdType;
  id.FileId.QuadPart = int64_t(uint64_t(Identity.IndexHigh) << 32 | Identity.IndexLow);
  HANDLE file = OpenFileById(hint, &id, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, 0);
  CloseHandle(hint);
  if (file == INVALID_HANDLE_VALUE) return "";
  char name[MAX_PATH * 2];
  const DWORD n = GetFinalPathNameByHandleA(file, name, sizeof name, FILE_NAME_NORMALIZED);
  CloseHandle(file);
  if (n == 0 || n >= sizeof name) return "";
  AnsiString found(name, n);
  if (found.compare(0, 4, "\\\\?\\") == 0) found.erase(0, 4);
  return SameFile(Identity, FileIdentityOf(found)) ? found : AnsiString();
}

AnsiString TOpenedFile::CurrentName() const {
  if (!Held()) return "";
  if (SameFile(identity_, FileIdentityOf(path_))) return path_;
  // A rename in the folder (a sync client's conflicted copy, a file manager)
  // keeps it on the volume, in the folder or one below it: one of the names
  // there is it.
  AnsiString found = FileUnderFolder(ExtractFilePath(path_), identity_);
  if (!found.empty()) return found;
  // Moved alone to another folder of its volume (the recycle bin, a folder
  // elsewhere): the engine's journal stayed beside its old name, and the
  // engine folds it into the file it holds. A folder moved with the file
  // takes the journal along, where the engine cannot fold: not followed.
  if (FileExists(path_ + "-wal")) {
    found = FileOnVolume(path_, identity_);
    if (!found.empty()) return found;
  }
  // Moved to another folder of the volume (a subfolder, the recycle bin):
  // the handle knows its name there.
  char name[MAX_PATH * 2];
  const DWORD n = GetFinalPathNameByHandleA(handle_, name, sizeof name, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= sizeof name) return "";
  found.assign(name, n);
  if (found.compare(0, 4, "\\\\?\\") == 0) found.erase(0, 4);
  return SameFile(identity_, FileIdentityOf(found)) ? found : AnsiString();
}

TOpenedFile::TCheck TOpenedFile::Check() const {
  if (!Held()) return TCheck::Unreadable;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(handle_, &size)) return TCheck::Unreadable;
  if (size.QuadPart != int64_t(image_.size())) return TCheck::Changed;
  std::vector<uint8_t> piece(std::min<size_t>(HeldReadSize, image_.size()));
  TCheck check = TCheck::Unchanged;
  for (size_t at = 0; at < image_.size() && check == TCheck::Unchanged; at += HeldReadSize) {
    DWORD n = DWORD(std::min<size_t>(HeldReadSize, image_.size() - at));
    if (!ReadHeldAt(handle_, int64_t(at), piece.data(), n))
      check = TCheck::Unreadable;
    else if (std::memcmp(piece.data(), image_.data() + at, n) != 0)
      check = TCheck::Changed;
  }
  // What was read is the plain database: it must not stay in freed memory.
  SecureZeroMemory(piece.data(), piece.size());
  return check;
}

size_t TOpenedFile::ImagePagesInFile() const {
  if (!Held() || image_.size() < 100) return 0;
  size_t page = size_t(image_[16]) << 8 | image_[17];
  if (page == 1) page = 65536;
  if (page < 512 || (page & (page - 1))) return 0;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(handle_, &size)) return 0;
  const size_t end = std::min<size_t>(image_.size(), size_t(size.QuadPart));
  std::vector<uint8_t> piece(page);
  // A database the other program wrote whole holds its own pages up to the
  // size its header gives: a page the same as this one's there is its own
  // too. Only past that, or in a file that is no such database, is a page
  // the same as this database's one it left. A write cut short leaves the
  // rest of the file as it was: past the last page that differs from this
  // database's (pages of zeros, which a file grown and never written holds,
  // aside), every page the same as this database's is one it left.
  size_t from = 0;
  uint8_t head[100];
  if (ReadHeldAt(handle_, 0, head, sizeof head) && std::memcmp(head, image_.data(), 16) == 0 &&
      (size_t(head[16]) << 8 | head[17]) == (page == 65536 ? 1 : page)) {
    const size_t pages = size_t(JournalWord(head + 28));
    if (pages * page <= size_t(size.QuadPart)) from = pages * page;
  }
  std::vector<bool> same;
  size_t written = 0;  // the end of the last page that differs
  for (size_t at = 0; at + page <= end; at += page) {
    const bool read = ReadHeldAt(handle_, int64_t(at), piece.data(), DWORD(page));
    same.push_back(read && std::memcmp(piece.data(), image_.data() + at, page) == 0);
    if (read && !same.back() &&
        std::any_of(piece.begin(), piece.end(), [](uint8_t b) { return b; }))
      written = at + page;
  }
  from = std::min(from, written);
  size_t left = 0;
  for (size_t at = from; at + page <= end; at += page) {
    const uint8_t* own = image_.data() + at;
    if (same[at / page] && std::any_of(own, own + page, [](uint8_t b) { return b != 0; })) ++left;
  }
  SecureZeroMemory(piece.data(), piece.size());
  return left;
}

bool TOpenedFile::Removed() const {
  BY_HANDLE_FILE_INFORMATION info;
  return Held() && GetFileInformationByHandle(handle_, &info) && info.nNumberOfLinks == 0;
}

std::vector<uint8_t> SessionImageOf(std::vector<uint8_t> Base, const AnsiString& Journal) {
  std::vector<uint8_t>& image = Base;
  std::vector<uint8_t> wal;
  try {
    wal = ReadWholeFileBytes(Journal);
  } catch (...) {
    SecureZeroMemory(image.data(), image.size());
    throw;
  }
  if (wal.size() >= 32) {
    const uint8_t* w = wal.data();
    const uint32_t magic = JournalWord(w), pageSize = JournalWord(w + 8);
    uint32_t sum[2] = {0, 0};
    JournalRunningSum(w, 24, magic & 1, sum);
    const bool sound = (magic & 0xFFFFFFFEu) == 0x377F0682u && pageSize >= 512 &&
                       pageSize <= 65536 && !(pageSize & (pageSize - 1)) &&
                       sum[0] == JournalWord(w + 24) && sum[1] == JournalWord(w + 28);
    if (!sound) {
      SecureZeroMemory(image.data(), image.size());
      SecureZeroMemory(wal.data(), wal.size());
      throw EInOutError("The journal " + Journal + " is damaged.");
    }
    // Frames count while their salts are the header's and their checksums
    // run on; only what a commit closed is taken.
    std::map<uint32_t, size_t> pending;
    for (size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize) {
      const uint8_t* frame = w + at;
      if (!std::equal(w + 16, w + 24, frame + 8)) break;
      JournalRunningSum(frame, 8, magic & 1, sum);
      JournalRunningSum(frame + 24, pageSize, magic & 1, sum);
      if (sum[0] != JournalWord(frame + 16) || sum[1] != JournalWord(frame + 20)) break;
      const uint32_t page = JournalWord(frame);
      if (!page) break;
      pending[page] = at + 24;
      if (const uint32_t pages = JournalWord(frame + 4)) {  // a commit
        ResizeWiped(image, size_t(pages) * pageSize);
        for (const auto& [number, offset] : pending)
          if (number <= pages)
            std::memcpy(image.data() + size_t(number - 1) * pageSize, w + offset, pageSize);
        pending.clear();
      }
    }
    SecureZeroMemory(wal.data(), wal.size());
  }
  // A closed database is in the rollback format.
  if (image.size() >= 100) image[18] = image[19] = 1;
  return Base;
}

#include "EncryptedFile.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "Classes.h"
#include "FileTransfer.h"
#include "FileUtils.h"
#include "OdaEngine.h"
#include "OpenedFile.h"
#include "PlainDatabaseFile.h"
#include "StoreHelpers.h"

namespace {

[[noreturn]] void RaiseReadError() { throw EReadError(SReadError); }
[[noreturn]] void RaiseWriteError() { throw EWriteError(SWriteError); }

const char* const SDamagedFile = "The encrypted file is damaged";
const char* const SNotADatabase = "Wrong password or damaged database file";
const char* const SFileTooLarge = "The file is too large to be encrypted";

// Whole database files go through the cipher on every open and close. 16-byte file
// reads and writes would cost more than the cipher, so the files are read and
// written in pieces of 256 KiB at explicit offsets, and the pieces are shared out to
// the system's thread pool (ECB blocks are independent). Results and errors are
// those of the stream routines.
constexpr int64_t PieceSize = 1 << 18;

// The bytes of the plain head that the decryption keeps, and where a kept
// encrypted file may differ from the bytes the open left: the engine's header
// lies in the first 100 bytes, and a page has 512 at least.
constexpr size_t PlainHeadSize = 512;

using TPlainDigest = TKeptEncryptedFile::TPlainDigest;

class TPieceCipher {
 public:
  // A decryption fills Digest, when given, from the plain side.
  TPieceCipher(HANDLE source, int64_t sourceOffset, int64_t count, HANDLE dest, int64_t destOffset,
               const TAESExpandedKey256& key, bool decrypt, TPlainDigest* digest = nullptr)
      : source_(source),
        sourceOffset_(sourceOffset),
        count_(count),
        dest_(dest),
        destOffset_(destOffset),
        key_(key),
        decrypt_(decrypt),
        pieces_((count + PieceSize - 1) / PieceSize),
        errors_(size_t(pieces_)),
        digest_(digest) {
    if (digest_) digest_->Pieces.assign(size_t(pieces_), 0);
  }

  void Run() {
    helpers_ = std::min<int64_t>(pieces_, std::thread::hardware_concurrency()) - 1;
    if (helpers_ > 0 && (work_ = CreateThreadpoolWork(&TPieceCipher::Callback, this, nullptr))) {
      submitted_ = 1;
      SubmitThreadpoolWork(work_);
    }
    Work();
    if (work_) {
      WaitForThreadpoolWorkCallbacks(work_, FALSE);
      CloseThreadpoolWork(work_);
    }
    for (auto& e : errors_)  // the first failed piece in file order
      if (e) std::rethrow_exception(e);
  }

 private:
  // Each helper, once running, asks for the next one: the pool adds a thread only
  // when all of its threads are busy.
  static void CALLBACK Callback(PTP_CALLBACK_INSTANCE, PVOID context, PTP_WORK) {
    auto* self = static_cast<TPieceCipher*>(context);
    if (self->submitted_++ < self->helpers_) SubmitThreadpoolWork(self->work_);
    self->Work();
  }

  void Work() {
    std::vector<uint8_t> buf;
    for (int64_t i; !failed_ && (i = next_++) < pieces_;) {
      try {
        Piece(i * PieceSize, std::min(count_, (i + 1) * PieceSize), buf);
        // Part-way: plain output is on the disk, most of the file is not.
        if (decrypt_ && i == 0) StoreSeam("decrypting");
      } catch (...) {
        errors_[size_t(i)] = std::current_exception();
        failed_ = true;
      }
    }
    // The plain side of the cipher is the database itself.
    SecureZeroMemory(buf.data(), buf.size());
  }

  void Piece(int64_t from, int64_t to, std::vector<uint8_t>& buf) {
    DWORD want = DWORD(to - from), got = 0;
    DWORD blocks = (want + 15) / 16;
    buf.resize(size_t(PieceSize));
    OVERLAPPED rd = At(sourceOffset_ + from);
    if (!ReadFile(source_, buf.data(), want, &got, &rd) || got != want) RaiseReadError();
    std::memset(buf.data() + want, 0, blocks * 16 - want);  // zero fill of the last block
    if (decrypt_)
      AesDecryptBlocks(buf.data(), buf.data(), blocks, key_);
    else
      AesEncryptBlocks(buf.data(), buf.data(), blocks, key_);
    if (digest_) Digest(from, to, buf);
    DWORD put = 0;
    OVERLAPPED wr = At(destOffset_ + from);
    if (!WriteFile(dest_, buf.data(), blocks * 16, &put, &wr) || put != blocks * 16)
      RaiseWriteError();
  }

  // The piece's plain bytes (the zero fill after the plain length aside):
  // the head kept, the rest fingerprinted.
  void Digest(int64_t from, int64_t to, const std::vector<uint8_t>& buf) {
    const size_t end = size_t(std::min<int64_t>(to, digest_->Length) - from);
    size_t start = 0;
    if (from == 0) {
      start = std::min(PlainHeadSize, end);
      digest_->Head.assign(buf.begin(), buf.begin() + start);
    }
    digest_->Pieces[size_t(from / PieceSize)] = FingerprintOf(buf.data() + start, end - start);
  }

  static OVERLAPPED At(int64_t offset) {
    OVERLAPPED ov = {};
    ov.Offset = DWORD(offset);
    ov.OffsetHigh = DWORD(uint64_t(offset) >> 32);
    return ov;
  }

  HANDLE source_;
  int64_t sourceOffset_, count_;
  HANDLE dest_;
  int64_t destOffset_;
  const TAESExpandedKey256& key_;
  bool decrypt_;
  int64_t pieces_;
  int64_t helpers_ = 0;
  PTP_WORK work_ = nullptr;
  std::atomic<int64_t> submitted_{0}, next_{0};
  std::atomic<bool> failed_{false};
  std::vector<std::exception_ptr> errors_;
  TPlainDigest* digest_;
};

void EncryptInto(const TAESKey256& Key, TFileStream& src, TWorkFile& Target) {
  int64_t size = src.Size();
  if (size > int64_t(UINT32_MAX)) throw EAESError(SFileTooLarge);
  TAESExpandedKey256 ek;
  TKeyWipe wipe(ek);
  AesExpandKey(Key, ek);
  uint32_t length = uint32_t(size);
  Target.WriteAt(0, &length, 4);
  TPieceCipher(src.Handle(), 0, size, Target.Handle(), 4, ek, false).Run();
}

uint32_t DecryptInto(const TAESKey256& Key, TFileStream& src, TWorkFile& Target,
                     TPlainDigest* Digest = nullptr) {
  uint32_t length = 0;
  src.ReadBuffer(&length, 4);
  int64_t count = src.Size() - 4;
  if (count % 16) throw EAESError("Invalid buffer size for decryption");
  // The length must fall inside the last block: a larger one would grow the output,
  // a smaller one would drop whole blocks.
  if (length > count || int64_t(length) + 16 <= count) throw EAESError(SDamagedFile);
  TAESExpandedKey256 dk;
  TKeyWipe wipe(dk);
  AesExpandDecryptionKey(Key, dk);
  if (Digest) Digest->Length = length;
  TPieceCipher(src.Handle(), 4, count, Target.Handle(), 0, dk, true, Digest).Run();
  Target.SetSize(length);  // cuts the zero fill of the last block
  return length;
}

AnsiString FolderOf(const AnsiString& FileName) {
  return IncludeTrailingBackslash(ExtractFileDir(ExpandFileName(FileName)));
}

bool IsWholeCopy(const AnsiString& Name) {
  return IsWholeEncryptedFile(Name) || IsWholePlainDatabaseFile(Name);
}

// The encrypted file is kept until the connection succeeds. The database is
// replaced, never rewritten in place, so a second name of the encrypted file
// keeps it as well as a copy would, without reading it; where the file system
// has no such links a copy is made. Either is created new, never over a file.
// True when it is a second name.
bool KeepEncryptedCopy(const AnsiString& FileName, const AnsiString& Copy) {
  if (CreateHardLinkA(Copy.c_str(), FileName.c_str(), nullptr)) return true;
  CheckWorkNameFree(Copy);
  if (!CopyFileA(FileName.c_str(), Copy.c_str(), TRUE))
    throw EInOutError("The encrypted database " + FileName + " could not be copied to " + Copy +
                      ": " + SysErrorMessage(GetLastError()));
  return false;
}

}  // namespace

void DatabaseKey(const AnsiString& Password, TAESKey256& Key) {
  std::memset(Key, 0, sizeof Key);
  std::memcpy(Key, Password.data(), std::min(Password.size(), sizeof Key));
}

void EncryptFileTo(const TAESKey256& Key, const AnsiString& Source, const AnsiString& Target) {
  TFileStream src(Source, fmOpenRead | fmShareDenyWrite);  // before Target is created
  TWorkFile dst(Target);
  EncryptInto(Key, src, dst);
  dst.Keep();
}

namespace {

// The expanded encryption key of a master password, wiped when it goes.
class TEncryptionKey {
 public:
  explicit TEncryptionKey(const AnsiString& Password) {
    TAESKey256 key;
    DatabaseKey(Password, key);
    TKeyWipe wipeKey(key);
    AesExpandKey(key, expanded_);
  }
  ~TEncryptionKey() { SecureZeroMemory(&expanded_, sizeof expanded_); }
  TEncryptionKey(const TEncryptionKey&) = delete;
  TEncryptionKey& operator=(const TEncryptionKey&) = delete;
  const TAESExpandedKey256& Expanded() const { return expanded_; }

 private:
  TAESExpandedKey256 expanded_;
};

}  // namespace

AnsiString PasswordCheckValue(const AnsiString& Password) {
  const TEncryptionKey key(Password);
  static const char header[] = ODA_FILE_HEADER;
  static_assert(sizeof header == 16, "the header is one block");
  TAESBuffer block;
  AesEncryptBlock(reinterpret_cast<const TAESBuffer&>(header), key.Expanded(), block);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", block[i]);
  return AnsiString(hex, 32);
}

void EncryptImageTo(const AnsiString& Password, const std::vector<uint8_t>& Image,
                    const AnsiString& Target) {
  if (Image.size() > size_t(UINT32_MAX)) throw EAESError(SFileTooLarge);
  const TEncryptionKey key(Password);
  const TAESExpandedKey256& ek = key.Expanded();
  TWorkFile out(Target);
  const uint32_t length = uint32_t(Image.size());
  out.WriteAt(0, &length, 4);
  std::vector<uint8_t> buf(static_cast<size_t>(PieceSize));
  for (size_t at = 0; at < Image.size(); at += size_t(PieceSize)) {
    const size_t n = std::min(Image.size() - at, size_t(PieceSize)), blocks = (n + 15) / 16;
    std::memcpy(buf.data(), Image.data() + at, n);
    std::memset(buf.data() + n, 0, blocks * 16 - n);  // zero fill of the last block
    AesEncryptBlocks(buf.data(), buf.data(), blocks, ek);
    out.WriteAt(4 + int64_t(at), buf.data(), uint32_t(blocks * 16));
  }
  out.Keep();
}

uint32_t DecryptFileTo(const TAESKey256& Key, const AnsiString& Source, const AnsiString& Target) {
  TFileStream src(Source, fmOpenRead | fmShareDenyWrite);
  TWorkFile dst(Target);
  uint32_t length = DecryptInto(Key, src, dst);
  dst.Keep();
  return length;
}

std::vector<uint8_t> DecryptImageFrom(const AnsiString& Password, const AnsiString& Source,
                                      const std::vector<TEncryptedBlock>& Replaced) {
  TFileStream src(Source, fmOpenRead | fmShareDenyWrite);
  uint32_t length = 0;
  src.ReadBuffer(&length, 4);
  const int64_t count = src.Size() - 4;
  if (count % 16 || length > count || int64_t(length) + 16 <= count) throw EAESError(SDamagedFile);
  TAESKey256 key;
  DatabaseKey(Password, key);
  TKeyWipe wipeKey(key);
  TAESExpandedKey256 dk;
  TKeyWipe wipe(dk);
  AesExpandDecryptionKey(key, dk);
  std::vector<uint8_t> image(static_cast<size_t>(count));
  src.ReadBuffer(image.data(), int(count));
  for (const TEncryptedBlock& block : Replaced) {
    if (block.Offset < 4 || (block.Offset - 4) % 16 || block.Offset - 4 + 16 > uint64_t(count))
      throw EAESError(SDamagedFile);
    std::memcpy(image.data() + block.Offset - 4, block.Bytes, 16);
  }
  AesDecryptBlocks(image.data(), image.data(), size_t(count / 16), dk);
  image.resize(length);
  static const char header[] = ODA_FILE_HEADER;  // with its terminating zero byte
  if (image.size() < sizeof header || std::memcmp(image.data(), header, sizeof header) != 0) {
    SecureZeroMemory(image.data(), image.size());
    throw EWrongKey(SNotADatabase);
  }
  return image;
}

bool IsWholeEncryptedFile(const AnsiString& FileName) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(FileName.c_str(), GetFileExInfoStandard, &data)) return false;
  int64_t size = int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  HANDLE h = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  uint32_t length = 0;
  DWORD got = 0;
  bool read = ReadFile(h, &length, 4, &got, nullptr) && got == 4;
  CloseHandle(h);
  return read && size - 4 == (int64_t(length) + 15) / 16 * 16;
}

AnsiString DecryptedWorkName(const AnsiString& FileName) { return WorkNameBeside(FileName, "dec"); }

AnsiString EncryptedWorkName(const AnsiString& FileName) { return WorkNameBeside(FileName, "enc"); }

AnsiString KeptEncryptedName(const AnsiString& FileName) {
  return WorkNameBeside(FileName, "orig");
}

AnsiString ConvertedWorkName(const AnsiString& FileName) {
  return WorkNameBeside(ChangeFileExt(FileName, ".qxdb"), "conv");
}

namespace {

// What a work file of the database holds, whichever step wrote it: a plain
// database (a decryption's or a conversion's output, a copy), a whole encrypted
// file (an encryption's output, a copy), or, under a name of the program's own,
// nothing yet. Anything else under such a name is not the program's.
bool HoldsDatabaseCopy(const AnsiString& Name, bool OwnName) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(Name.c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0) return OwnName;
  return IsPlainDatabaseFile(Name) || IsWholeEncryptedFile(Name);
}

struct TWorkFileName {
  AnsiString name;
  // A name of the program's own (a journal beside it is the program's too); a
  // name of older versions goes only when its content shows it is their work.
  bool own;
  // Removed only when it holds what the program writes under the name.
  bool checked;
  // Derived from the database's own name under the program's mark: beside a
  // whole database, what a cut-off step left, whatever it holds. A fixed name
  // may be a file of the user's.
  bool marked;
};

// The work files a conversion, a copy or a compaction that ended early may
// have left for the database FileName.
std::vector<TWorkFileName> WorkFilesOf(const AnsiString& FileName, const AnsiString& WorkDir) {
  AnsiString here = FolderOf(FileName);
  // Beside the database, under its own name: the decryption's and the
  // encryption's outputs, the encrypted file an open kept, a copy from
  // another volume and the conversion of the oldest format, a new database
  // being built, the compaction's output, and the session's base being
  // written at the open (never the base itself: it is the session's until the
  // open or the close that knows it removes it). Older versions compacted
  // under a fixed name, which a file of the user's may carry too.
  std::vector<TWorkFileName> files = {
      {DecryptedWorkName(FileName), true, true, true},
      {EncryptedWorkName(FileName), true, true, true},
      {KeptEncryptedName(FileName), true, true, true},
      {WorkNameBeside(FileName), true, true, true},
      {ConvertedWorkName(FileName), true, true, true},
      {NewDatabaseWorkName(FileName), true, true, true},
      {CompactedWorkName(FileName), true, true, true},
      {WorkNameBeside(WorkNameBeside(FileName, "base")), true, true, true},
      {here + "~f8njid.fee", false, true, false}};
  // Older versions converted in the program folder, as "db.dec" and "db.enc":
  // a plain copy of a database may still lie there. Beside the database those
  // names are the user's.
  if (!AnsiSameText(ExpandFileName(WorkDir), here)) {
    files.push_back({WorkDir + "db.dec", false, true, false});
    files.push_back({WorkDir + "db.enc", false, true, false});
  }
  return files;
}

}  // namespace

AnsiString NewDatabaseWorkName(const AnsiString& FileName) {
  return WorkNameBeside(FileName, "new");
}

AnsiString CompactedWorkName(const AnsiString& FileName) {
  return WorkNameBeside(FileName, "compact");
}

void RemoveLeftWorkFile(const AnsiString& Name) {
  if (!FileExists(Name)) return;
  if (HoldsDatabaseCopy(Name, true)) {
    if (!DeleteWorkFile(Name)) throw EInOutError("The work file " + Name + " cannot be replaced.");
    DeleteJournal(Name);
  }
  CheckWorkNameFree(Name);
}

void CheckWorkNameFree(const AnsiString& Name) {
  if (FileExists(Name))
    throw EInOutError("The file " + Name +
                      " is in the way of the database's work file and was not changed. Move "
                      "it elsewhere, then try again.");
}

namespace {

// The files beside the database FileName whose names begin with its own (its
// work files and their journals), seen in one look at its folder: every open
// and close asks for each of a dozen such names, most of them absent, and a
// look for each costs a call of the system each.
class TNamesBeside {
 public:
  explicit TNamesBeside(const AnsiString& FileName) : path_(FileName) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((FileName + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names_.push_back(entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
  }
  // Whether the file Name exists, at the time of the look for a name beside
  // the database, else now.
  bool Exists(const AnsiString& Name) const {
    if (Name.compare(0, path_.size(), path_) != 0) return FileExists(Name);
    const AnsiString own = ExtractFileName(path_) + Name.substr(path_.size());
    return std::any_of(names_.begin(), names_.end(),
                       [&](const AnsiString& Seen) { return AnsiSameText(Seen, own); });
  }
  // The engine's journals of the file Name that are there.
  void DeleteJournalOf(const AnsiString& Name) const {
    for (const char* suffix : JournalSuffixes)
      if (Exists(Name + suffix)) DeleteFile(Name + suffix);
  }

 private:
  AnsiString path_;
  std::vector<AnsiString> names_;
};

}  // namespace

std::vector<AnsiString> RemoveStaleWorkFiles(const AnsiString& FileName,
                                             const AnsiString& WorkDir) {
  const TNamesBeside beside(FileName);
  std::vector<TWorkFileName> stale;
  // Beside a whole database, a work file under the database's own name with
  // the program's mark is what a step cut off left (a power cut during the
  // encryption): the program's, whatever it holds.
  const bool whole = IsWholeCopy(FileName);
  for (const TWorkFileName& f : WorkFilesOf(FileName, WorkDir))
    if (!beside.Exists(f.name)
            ? f.own
            : !f.checked || (f.marked && whole) || HoldsDatabaseCopy(f.name, f.own))
      stale.push_back(f);
  if (beside.Exists(FileName) && !whole) {
    for (const TWorkFileName& f : stale)
      if (beside.Exists(f.name) && IsWholeCopy(f.name))
        throw EInOutError("The database " + FileName +
                          " is not whole. A whole copy of it was kept as " + f.name + ".");
  }
  std::vector<AnsiString> removed;
  // A copy is never opened, so it has no journal; its journal's name is that
  // of a session's journal set aside ("<name>.~kl-wal"), which only the
  // session's record may act on.
  const AnsiString copy = WorkNameBeside(FileName);
  for (const TWorkFileName& f : stale) {
    if (beside.Exists(f.name)) {
      // Plain content must not stay on the disk in the space it frees.
      if (!IsWholeEncryptedFile(f.name)) WipeFile(f.name);
      if (DeleteWorkFile(f.name)) removed.push_back(f.name);
    }
    if (!AnsiSameText(f.name, copy)) beside.DeleteJournalOf(f.name);
  }
  return removed;
}

bool TKeptEncryptedFile::Still() const {
  WIN32_FILE_ATTRIBUTE_DATA now;
  return Made() && SameFile(identity_, FileIdentityOf(name_)) &&
         GetFileAttributesExA(name_.c_str(), GetFileExInfoStandard, &now) &&
         now.nFileSizeLow == data_.nFileSizeLow && now.nFileSizeHigh == data_.nFileSizeHigh &&
         CompareFileTime(&now.ftLastWriteTime, &data_.ftLastWriteTime) == 0;
}

void TKeptEncryptedFile::Forget() {
  identity_ = {};
  linked_ = false;
  if (!plain_.Head.empty()) SecureZeroMemory(plain_.Head.data(), plain_.Head.size());
  plain_ = {};
}

bool TKeptEncryptedFile::BlocksToImage(const std::vector<uint8_t>& Image,
                                       const AnsiString& Password,
                                       std::vector<TEncryptedBlock>& Blocks) const {
  Blocks.clear();
  const std::vector<uint8_t>& head = plain_.Head;
  if (!linked_ || !Made() || Image.size() != plain_.Length || head.size() > Image.size() ||
      plain_.Pieces.empty())
    return false;
  for (size_t i = 0; i < plain_.Pieces.size(); ++i) {
    const size_t from = i == 0 ? head.size() : i * size_t(PieceSize);
    const size_t to = std::min((i + 1) * size_t(PieceSize), Image.size());
    if (from > to || FingerprintOf(Image.data() + from, to - from) != plain_.Pieces[i])
      return false;
  }
  const TEncryptionKey key(Password);
  for (size_t at = 0; at < head.size(); at += 16) {
    const size_t n = std::min<size_t>(16, head.size() - at);
    if (std::memcmp(head.data() + at, Image.data() + at, n) == 0) continue;
    // The first block tells the password: the header's signature never changes.
    if (at == 0) return false;
    TAESBuffer plain = {};
    std::memcpy(plain, Image.data() + at, n);
    TEncryptedBlock block;
    block.Offset = uint32_t(4 + at);
    AesEncryptBlock(plain, key.Expanded(), reinterpret_cast<TAESBuffer&>(block.Bytes));
    SecureZeroMemory(plain, sizeof plain);
    Blocks.push_back(block);
  }
  return true;
}

bool TKeptEncryptedFile::MoveTo(const AnsiString& Name) {
  if (!Still() ||
      !MoveFileExA(name_.c_str(), Name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return false;
  Forget();
  return true;
}

bool TKeptEncryptedFile::PutBack() {
  if (!Made()) return false;
  bool back = false;
  if (Still()) {
    if (SameFile(identity_, FileIdentityOf(database_))) {
      // The database was never replaced: only the second name goes.
      DeleteWorkFile(name_);
    } else {
      ReplaceFileWith(name_, database_);
      back = true;
    }
  }
  Forget();
  return back;
}

void TKeptEncryptedFile::Remove() {
  if (Still()) DeleteWorkFile(name_);
  Forget();
}

void DecryptDatabaseFile(const AnsiString& Password, const AnsiString& FileName,
                         const AnsiString& WorkDir, TKeptEncryptedFile* Kept) {
  // Beside the database, so that it replaces it in one rename on its volume.
  AnsiString plain = DecryptedWorkName(FileName);
  RemoveStaleWorkFiles(FileName, WorkDir);
  CheckWorkNameFree(plain);
  if (Kept) {
    Kept->database_ = FileName;
    Kept->name_ = KeptEncryptedName(FileName);
    CheckWorkNameFree(Kept->name_);
    const bool linked = KeepEncryptedCopy(FileName, Kept->name_);
    Kept->identity_ = FileIdentityOf(Kept->name_);
    if (!GetFileAttributesExA(Kept->name_.c_str(), GetFileExInfoStandard, &Kept->data_))
      Kept->identity_ = {};
    Kept->linked_ = linked && Kept->Made();
    StoreSeam("open-kept");
  }
  TAESKey256 key;
  DatabaseKey(Password, key);
  TKeyWipe wipe(key);
  {
    TFileStream src(FileName, fmOpenRead | fmShareDenyWrite);
    TWorkFile out(plain);
    uint32_t length = DecryptInto(key, src, out, Kept && Kept->linked_ ? &Kept->plain_ : nullptr);
    // A wrong password decrypts into garbage of the right length: the database is
    // replaced only by a plain database file of exactly the stored length.
    if (!IsPlainDatabaseFile(out.Handle()) || out.Size() != int64_t(length))
      throw EWrongKey(SNotADatabase);
    out.Keep();
  }
  StoreSeam("decrypted");
  try {
    ReplaceFileWith(plain, FileName);
  } catch (...) {
    DeleteFile(plain);
    throw;
  }
}

void EncryptDatabaseFile(const AnsiString& Password, const AnsiString& FileName,
                         const AnsiString& WorkDir) {
  AnsiString encrypted = EncryptedWorkName(FileName);
  RemoveStaleWorkFiles(FileName, WorkDir);
  CheckWorkNameFree(encrypted);
  TAESKey256 key;
  DatabaseKey(Password, key);
  TKeyWipe wipe(key);
  {
    TFileStream src(FileName, fmOpenRead | fmShareDenyWrite);
    TWorkFile out(encrypted);
    EncryptInto(key, src, out);
    out.Keep();
  }
  StoreSeam("encrypted");
  try {
    ReplaceFileWith(encrypted, FileName);
  } catch (...) {
    DeleteWorkFile(encrypted);
    throw;
  }
}

#include "ReadAheadVfs.h"

#include <sqlite3.h>

#include <cstring>

// SQLite reads a database one page at a time. Under Wine each read of the
// file costs a call of tens of microseconds, and the lists the open reads scan
// every page of a file of long notes (tens of thousands of pages). The reads
// of a database file go through a piece of the file read at once: a read that
// misses it reads the aligned piece around it. The piece is dropped whenever
// the file is written, cut or its lock changes, so it never holds more than
// SQLite's own page cache would: what the file held while this connection had
// it locked. Its memory is the engine's, wiped as it is freed.

namespace oda {
// Its own namespace: the engine's sources are compiled joined, and these
// names would hide the system's (GetLastError, Sleep) from the rest.
namespace read_ahead {
namespace {

constexpr int PieceSize = 256 * 1024;

struct File {
  sqlite3_file base;
  sqlite3_file* real;
  bool database;
  unsigned char* piece;
  sqlite3_int64 pieceStart;
  int pieceLength;
};

sqlite3_vfs* RealVfs() {
  static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  return real;
}

File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
sqlite3_file* Real(sqlite3_file* f) { return Of(f)->real; }

void Drop(File* f) { f->pieceLength = 0; }

int Close(sqlite3_file* f) {
  File* file = Of(f);
  int rc = file->real->pMethods->xClose(file->real);
  sqlite3_free(file->piece);
  file->piece = nullptr;
  return rc;
}

int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  File* file = Of(f);
  sqlite3_file* real = file->real;
  if (!file->database || amount > PieceSize / 4)
    return real->pMethods->xRead(real, buffer, amount, offset);
  auto inPiece = [&] {
    return file->pieceLength && offset >= file->pieceStart &&
           offset + amount <= file->pieceStart + file->pieceLength;
  };
  if (!inPiece()) {
    Drop(file);
    sqlite3_int64 size = 0;
    if (!file->piece) file->piece = static_cast<unsigned char*>(sqlite3_malloc(PieceSize));
    const sqlite3_int64 start = offset / PieceSize * PieceSize;
    if (file->piece && real->pMethods->xFileSize(real, &size) == SQLITE_OK && size > start) {
      const int length = int(size - start < PieceSize ? size - start : PieceSize);
      if (real->pMethods->xRead(real, file->piece, length, start) == SQLITE_OK) {
        file->pieceStart = start;
        file->pieceLength = length;
      }
    }
    // Past the end, or the piece could not be read: SQLite's own read says so.
    if (!inPiece()) return real->pMethods->xRead(real, buffer, amount, offset);
  }
  std::memcpy(buffer, file->piece + (offset - file->pieceStart), size_t(amount));
  return SQLITE_OK;
}

int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  Drop(Of(f));
  return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  Drop(Of(f));
  return Real(f)->pMethods->xTruncate(Real(f), size);
}

int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }

int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}

int Lock(sqlite3_file* f, int level) {
  Drop(Of(f));
  return Real(f)->pMethods->xLock(Real(f), level);
}

int Unlock(sqlite3_file* f, int level) {
  Drop(Of(f));
  return Real(f)->pMethods->xUnlock(Real(f), level);
}

int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}

int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}

int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }

int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}

int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}

void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }

int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}

int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}

int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

// The methods of the system's files, each given the real file; the piece
// only for a database's reads.
const sqlite3_io_methods kMethods = {3,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     Fetch,
                                     Unfetch};

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  sqlite3_vfs* real = RealVfs();
  (void)vfs;
  File* file = Of(f);
  std::memset(file, 0, sizeof(File));
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  int rc = real->xOpen(real, name, file->real, flags, outFlags);
  // A file the system did not open has no methods: SQLite closes nothing.
  if (rc != SQLITE_OK || !file->real->pMethods) return rc;
  file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  file->base.pMethods = &kMethods;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int sync) {
  return RealVfs()->xDelete(RealVfs(), name, sync);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return RealVfs()->xAccess(RealVfs(), name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return RealVfs()->xFullPathname(RealVfs(), name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return RealVfs()->xDlOpen(RealVfs(), name); }
void DlError(sqlite3_vfs*, int n, char* out) { RealVfs()->xDlError(RealVfs(), n, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* name))(void) {
  return RealVfs()->xDlSym(RealVfs(), handle, name);
}
void DlClose(sqlite3_vfs*, void* handle) { RealVfs()->xDlClose(RealVfs(), handle); }
int Randomness(sqlite3_vfs*, int n, char* out) { return RealVfs()->xRandomness(RealVfs(), n, out); }
int Sleep(sqlite3_vfs*, int microseconds) { return RealVfs()->xSleep(RealVfs(), microseconds); }
int CurrentTime(sqlite3_vfs*, double* now) { return RealVfs()->xCurrentTime(RealVfs(), now); }
int GetLastError(sqlite3_vfs*, int n, char* out) {
  return RealVfs()->xGetLastError(RealVfs(), n, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
  return RealVfs()->xCurrentTimeInt64(RealVfs(), now);
}

// The system's VFS, the windows one, has files of the methods' kind (3).
sqlite3_vfs MakeVfs() {
  sqlite3_vfs* real = RealVfs();
  sqlite3_vfs v{};
  v.iVersion = 2;
  v.szOsFile = int(sizeof(File)) + real->szOsFile;
  v.mxPathname = real->mxPathname;
  v.zName = "oda-read-ahead";
  v.xOpen = Open;
  v.xDelete = Delete;
  v.xAccess = Access;
  v.xFullPathname = FullPathname;
  v.xDlOpen = DlOpen;
  v.xDlError = DlError;
  v.xDlSym = DlSym;
  v.xDlClose = DlClose;
  v.xRandomness = Randomness;
  v.xSleep = Sleep;
  v.xCurrentTime = CurrentTime;
  v.xGetLastError = GetLastError;
  v.xCurrentTimeInt64 = CurrentTimeInt64;
  return v;
}

}  // namespace
}  // namespace read_ahead

const char* ReadAheadVfsName() {
  static sqlite3_vfs vfs = read_ahead::MakeVfs();
  static const int registered = sqlite3_vfs_register(&vfs, 0);
  (void)registered;
  return vfs.zName;
}

}  // namespace oda

#include "DatabaseFile.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "Backup.h"
#include "Classes.h"
#include "DAO.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "EncryptedFile.h"
#include "FileTransfer.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "OpenedFile.h"
#include "PlainDatabaseFile.h"
#include "SessionRecord.h"
#include "StoreHelpers.h"
#include "engine/Bde.h"

namespace {

// A failure of the open that the user is told about.
KL_EXCEPTION(EOpenRefused, Exception)

const char kUpgradeTail[] = " before proceeding.";

const AnsiString kAsk121 =
    AnsiString(
        "You are about to upgrade your 1.21 or earlier version database. Make sure you have "
        "made a backup copy of your database ") +
    kUpgradeTail + " Are you sure you wish to upgrade now?";
const AnsiString kAsk15 = AnsiString(
                              "You are about to upgrade your 1.5 database. Make sure you have "
                              "made a backup copy of your database ") +
                          kUpgradeTail + "  Are you sure you wish to upgrade now?";
const AnsiString kAsk2x = AnsiString(
                              "You are about to upgrade your 2.x database. Make sure you have "
                              "made a backup copy of your database ") +
                          kUpgradeTail + " Are you sure you wish to upgrade now?";

// The engine's code for its last failure.
OdaResult LastEngineError() {
  uint16_t code = 0;
  // The code alone: a message buffer too small for the text would fail the
  // call.
  Bde::OdaGetErrorInfo(&code, nullptr, 0);
  return code;
}

AnsiString NotADatabaseOfOurs(const AnsiString& FileName) {
  return "The file " + FileName +
         " is not a Keyloom database or it is damaged; it was not changed.";
}

// The engine opens any file of its kind: another program's is known by the
// tables that every version of this program's databases has.
void CheckOwnTables(const AnsiString& FileName) {
  auto tables = CreateOwned<TStringList>();
  Session()->GetTableNames(DatabaseAlias(), "*.*", false, false, tables.get());
  for (const char* name : {"Options", "Groups", "Passwords"})
    if (tables->IndexOf(name) < 0) throw EOpenRefused(NotADatabaseOfOurs(FileName));
}

// True when the engine's last failure, the one that raised Error, found the
// file damaged or no database of its kind.
bool FoundDamaged(const Exception& Error) {
  uint16_t code = 0;
  char message[512] = {};
  Bde::OdaGetErrorInfo(&code, message, sizeof message);
  return (code == ODA_ERR_DAMAGED || code == ODA_ERR_NOT_A_DATABASE) && message[0] &&
         Error.Message().find(message) != AnsiString::npos;
}

// The connection with the user's password. The engine's wrong-password verdict
// is the one refusal the log-in box answers without a word; every other failure
// keeps its reason.
void ConnectWithPassword(TDatabase* DB, const AnsiString& Password) {
  try {
    ConnectWith(DB, Password);
  } catch (const Exception&) {
    const OdaResult code = LastEngineError();
    if (code == ODA_ERR_PASSWORD) throw EAbort("");
    // The engine's lock: another session has the file open.
    if (code == ODA_ERR_LOCKED)
      throw EOpenRefused("The database " + GetDatabasePath() +
                         " is open in another Keyloom, on this computer or on another one, or "
                         "in another program. It was not changed. Close it there, then log in "
                         "again.");
    throw;
  }
  CheckOwnTables(GetDatabasePath());
}

// True when the engine refused the file for the journal beside it, which
// belongs to another file: the database itself may be sound.
bool JournalRefused(const Exception& Error) {
  return Error.Message().find("does not belong to it") != AnsiString::npos;
}

bool IsReadOnlyFile(const AnsiString& FileName) {
  DWORD attr = GetFileAttributesA(FileName.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY);
}

// What the open can say about the file before it is touched: held by another
// program, read-only, or not an encrypted file of this program at all.
void CheckOpenable(const AnsiString& FileName, bool Plain) {
  HANDLE h = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
      throw EOpenRefused("The database " + FileName + " is already in use by another program.");
    throw EOpenRefused("The database " + FileName + " cannot be read: " + SysErrorMessage(code));
  }
  CloseHandle(h);
  // A read-only file cannot be replaced by its decrypted form, nor encrypted
  // again: it is left alone, mark and all, on every system alike.
  if (!Plain && IsReadOnlyFile(FileName))
    throw EOpenRefused("The database " + FileName +
                       " is read-only. It was not changed; remove its read-only mark to open it.");
  if (!Plain && SameText(ExtractFileExt(FileName), ".qxdb") && !IsWholeEncryptedFile(FileName))
    throw EOpenRefused("The encrypted file " + FileName +
                       " is damaged or is not a database file; it was not changed.");
}

// A name of its own beside Path (in Folder) for the database that a close
// saves because the file is no longer its own: "<name> (saved <date and
// time>).qxdb", numbered on when taken.
AnsiString SavedCopyName(const AnsiString& Folder, const AnsiString& Path) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u.%02u.%02u", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  const AnsiString head = IncludeTrailingBackslash(Folder) +
                          ChangeFileExt(ExtractFileName(Path), "") + " (saved " + stamp;
  for (int i = 1;; ++i) {
    AnsiString name = head + (i == 1 ? AnsiString() : " " + IntToStr(i)) + ").qxdb";
    if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES) return name;
  }
}

// The session is on the disk from the open to the close: the bytes the open
// left, encrypted with the master password, as "<name>.~kl-base" (the
// encrypted file the open found, with the header blocks the record names put
// in, or written whole), and the engine's journal beside the file; the session's record,
// "<name>.~kl-open", written before them and removed last, proves each. A close that finds the file
// no longer the database's saves the session under a name of its own in steps that each leave it on
// the disk: the journal moved aside as
// "<name>.~kl-wal", the saved copy (read back, then named in the record),
// then the base removed and the journal wiped.
AnsiString SessionBaseName(const AnsiString& Path) { return WorkNameBeside(Path, "base"); }
AnsiString SessionJournalName(const AnsiString& Path) { return WorkNameBeside(Path, "wal"); }
// Where an older version named the saved copy before it was written: never
// taken for the session's (it named no hash).
AnsiString OlderSavedCopyRecordName(const AnsiString& Path) {
  return WorkNameBeside(Path, "saved");
}

// Once the session's files go: an older version's record of a saved copy goes
// with them only where what it names is there and is what it says, a whole
// encrypted copy saved under the database's name; any other file under that
// name is left. Returns the message's sentence naming a file left, else
// empty.
AnsiString RemoveOlderSavedCopyRecord(const AnsiString& Path) {
  const AnsiString record = OlderSavedCopyRecordName(Path);
  if (!FileExists(record)) return AnsiString();
  AnsiString named;
  if (FILE* f = std::fopen(record.c_str(), "rb")) {
    char text[MAX_PATH + 2] = {};
    named.assign(text, std::fread(text, 1, sizeof text, f));
    std::fclose(f);
  }
  while (!named.empty() && (named.back() == '\n' || named.back() == '\r')) named.pop_back();
  const AnsiString stem = ChangeFileExt(ExtractFileName(Path), "") + " (saved ";
  const AnsiString name = ExtractFileName(named);
  const bool proven = named.size() <= MAX_PATH && name.size() > stem.size() + 6 &&
                      AnsiSameText(name.substr(0, stem.size()), stem) &&
                      AnsiSameText(name.substr(name.size() - 6), ").qxdb") &&
                      IsWholeEncryptedFile(named);
  if (proven) {
    DeleteWorkFile(record);
    return AnsiString();
  }
  return " The file " + record +
         " beside it, where an older version of Keyloom named a saved copy, does not name one "
         "that is there as it says; it was left as it is. Move it elsewhere, or delete it if "
         "you do not need it.";
}

// The work files of a step on the database Path that are beside it, each
// with "(plain)" when it holds a plain database: named when the open stops
// with them there, as they are.
AnsiString WorkFilesBeside(const AnsiString& Path) {
  AnsiString names;
  for (const AnsiString& name :
       {DecryptedWorkName(Path), EncryptedWorkName(Path), KeptEncryptedName(Path),
        WorkNameBeside(Path), ConvertedWorkName(Path), NewDatabaseWorkName(Path),
        CompactedWorkName(Path), FoldJournalName(Path)})
    if (FileExists(name))
      names += (names.empty() ? "" : ", ") + name +
               (IsPlainDatabaseFile(name) ? AnsiString(" (plain)") : AnsiString());
  return names;
}

// The plain databases in Path's folder and in the folders directly in it,
// other than its work files, each named: a database renamed or moved while
// the open had made it plain, before any record named it, is among them.
AnsiString PlainDatabasesNear(const AnsiString& Path) {
  const AnsiString folder = ExtractFilePath(Path);
  std::vector<AnsiString> folders = {folder};
  AnsiString names;
  for (size_t i = 0; i < folders.size(); ++i) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folders[i] + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      const AnsiString name = folders[i] + entry.cFileName;
      if (entry.cFileName[0] == '.') continue;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // One level below, and a bounded number of folders.
        if (i == 0 && folders.size() < 64) folders.push_back(IncludeTrailingBackslash(name));
      } else if (AnsiString(entry.cFileName).find(".~kl") == AnsiString::npos &&
                 IsPlainDatabaseFile(name)) {
        names += (names.empty() ? "" : ", ") + name;
      }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
  }
  return names;
}

// The record of the session that the open of Opened begins with Password.
TSessionRecord NewSessionRecord(const TOpenedFile& Opened, const AnsiString& Password) {
  TSessionRecord record;
  record.Image = FingerprintOf(Opened.Image());
  record.Identity = Opened.Identity();
  record.Bases = {record.Image};
  record.Checks = {PasswordCheckValue(Password)};
  return record;
}

// Writes the session's base, encrypted with Password, beside Opened's path:
// under a work name first, then renamed over the name in one step, so that
// the base there is always whole. False when it could not be written; then no
// base of an earlier password stays either.
bool WriteSessionBase(const TOpenedFile& Opened, const AnsiString& Password) {
  const AnsiString base = SessionBaseName(Opened.Path()), work = WorkNameBeside(base);
  try {
    if (Opened.BaseIsImage()) {
      EncryptImageTo(Password, Opened.Image(), work);
    } else {
      std::vector<uint8_t> bytes = Opened.Base();
      try {
        EncryptImageTo(Password, bytes, work);
      } catch (...) {
        SecureZeroMemory(bytes.data(), bytes.size());
        throw;
      }
      SecureZeroMemory(bytes.data(), bytes.size());
    }
    StoreSeam("open-base-written");
    if (MoveFileExA(work.c_str(), base.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    DeleteWorkFile(work);
  } catch (const Exception&) {
  }
  DeleteWorkFile(base);
  return false;
}

// Makes the encrypted file the open found, kept beside Path, the session's
// base. False when it could not.
bool KeepFoundAsBase(TKeptEncryptedFile& Kept, const AnsiString& Path) {
  StoreSeam("open-base-written");
  return Kept.MoveTo(SessionBaseName(Path));
}

// The session's database Image, encrypted with Password under a name of its
// own: beside Path, or, when that folder takes no file, in WorkFolder (the
// program's). The copy is read back and compared before it counts; then the
// session's record names it with its fingerprint, so that a start after a
// stop from here on takes that copy, and no other, for the session's. Returns
// the copy's name. Image is wiped.
AnsiString WriteSavedCopy(std::vector<uint8_t> image, const AnsiString& Path,
                          const AnsiString& WorkFolder, const AnsiString& Password) {
  AnsiString saved;
  try {
    for (const AnsiString& folder : {ExtractFilePath(Path), WorkFolder}) {
      try {
        saved = SavedCopyName(folder, Path);
        EncryptImageTo(Password, image, saved);
        break;
      } catch (const Exception&) {
        saved.clear();
        if (AnsiSameText(IncludeTrailingBackslash(folder), IncludeTrailingBackslash(WorkFolder)))
          throw;
      }
    }
    std::vector<uint8_t> back = DecryptImageFrom(Password, saved);
    const bool same = back == image;
    SecureZeroMemory(back.data(), back.size());
    if (!same) {
      DeleteWorkFile(saved);
      throw EInOutError("the copy " + saved + " did not read back as it was written");
    }
  } catch (...) {
    SecureZeroMemory(image.data(), image.size());
    throw;
  }
  SecureZeroMemory(image.data(), image.size());
  TSessionRecord record;
  if (ReadSessionRecord(Path, record)) {
    record.Saved = saved;
    FingerprintOfFile(saved, record.SavedFingerprint);
    WriteSessionRecord(Path, record);
  }
  return saved;
}

// Removes the second name of the session's journal that the close made before
// the fold, where the record names it (a file under that name that no record
// names is left). Wiped first where it is the journal's only name (WipeFile
// writes over no file that has another): the engine's journal beside the
// file may still be the same file.
void RemoveFoldJournal(const AnsiString& Path) {
  TSessionRecord record;
  const AnsiString fold = FoldJournalName(Path);
  if (!ReadSessionRecord(Path, record) || !record.ProvesFoldJournal(fold)) return;
  WipeFile(fold);
  DeleteWorkFile(fold);
}

// The copy of the engine's journal beside Path under the name of its second
// name, where the disk takes no such name: its fingerprint goes into the
// record first, then the copy is written, flushed and kept. False, with no
// copy left, when either could not be done: Failure then says why.
bool CopyFoldJournal(const AnsiString& Path, AnsiString& Failure) {
  std::vector<uint8_t> journal;
  try {
    journal = ReadWholeFileBytes(Path + "-wal");
  } catch (const Exception& e) {
    Failure = e.Message();
    return false;
  }
  bool copied = false;
  if (journal.size() >= 0x7FFFFFFF) {
    Failure = "its journal " + Path + "-wal is too large to copy";
  } else if (!MarkSessionFoldJournalCopy(Path, FingerprintOf(journal))) {
    Failure = "the record " + SessionRecordName(Path) + " could not be written";
  } else {
    try {
      TWorkFile copy(FoldJournalName(Path));
      copy.WriteAt(0, journal.data(), uint32_t(journal.size()));
      StoreSeam("close-fold-copy-written");
      copy.Keep();
      copied = true;
    } catch (const Exception& e) {
      Failure = e.Message();
    }
  }
  SecureZeroMemory(journal.data(), journal.size());
  return copied;
}

// Once the saved copy is whole and named in the record: the base, then the
// journal, wiped; the record goes last, after this. Seam names the point
// between the two.
void RemoveSessionWorkFiles(const AnsiString& Path, const AnsiString& Journal, const char* Seam) {
  DeleteWorkFile(SessionBaseName(Path));
  StoreSeam(Seam);
  WipeFile(Journal);
  DeleteWorkFile(Journal);
  RemoveFoldJournal(Path);
}

// Moves the session's journal Journal aside under the program's mark beside
// Path, never over a file there (one no record proves): the record says so
// first, so that only a file the move made is taken for the session's. False
// when it stays where it is.
bool MoveJournalAside(const AnsiString& Path, const AnsiString& Journal) {
  const AnsiString aside = SessionJournalName(Path);
  return !FileExists(aside) && MarkSessionJournalAside(Path) &&
         MoveFileExA(Journal.c_str(), aside.c_str(), 0);
}

const char kCutOffSaving[] =
    " was cut off while it saved the database under a name of its own (another program had "
    "changed the file).";

// What was cut off while a session's journal was set aside, as its record
// tells: the close, or a start that saved a session cut off before.
AnsiString CutOffSavingHead(const TSessionRecord& Record, const AnsiString& Path) {
  return Record.SavingAtStart
             ? "An attempt to open the database " + Path +
                   " was cut off while it saved under a name of its own the session that had "
                   "been cut off before (another program had changed, replaced or removed the "
                   "file)."
             : "A close of the database " + Path + kCutOffSaving;
}

// The plain database that the file Name holds when the record proves it the
// session as its close left it after the fold: a plain file, or an encrypted
// one decrypted with Password, whose fingerprint the record names. Empty
// otherwise.
std::vector<uint8_t> FoldedSessionIn(const TSessionRecord& Record, const AnsiString& Name,
                                     const AnsiString& Password) {
  std::vector<uint8_t> image;
  StoreSeam("folded-session-read");
  try {
    if (IsWholeEncryptedFile(Name)) {
      image = DecryptImageFrom(Password, Name);
    } else if (IsWholePlainDatabaseFile(Name)) {
      TFileStream in(Name, fmOpenRead | fmShareDenyNone);
      image.resize(size_t(in.Size()));
      in.ReadBuffer(image.data(), int(image.size()));
    }
  } catch (const Exception&) {
    SecureZeroMemory(image.data(), image.size());
    image.clear();
  }
  if (!image.empty() && !Record.HoldsSession(FingerprintOf(image))) {
    SecureZeroMemory(image.data(), image.size());
    image.clear();
  }
  return image;
}

// The session's base as the record proves it, decrypted with Password.
// Raises EOpenRefused, naming what stays, when Password is not the one it was
// written with, or when it is not a base this session wrote (damaged, or
// another file under its name).
std::vector<uint8_t> ProvenBase(const TSessionRecord& Record, const AnsiString& Path,
                                const AnsiString& Password, const AnsiString& Head,
                                const AnsiString& Left) {
  const AnsiString baseName = SessionBaseName(Path);
  const AnsiString unproven =
      Head + " What it left cannot be saved: " + baseName +
      " does not hold the database as that session had it (it is damaged, or it is another "
      "file). " +
      Left +
      " were left where they are, and the database is not opened while they are beside it: "
      "move them elsewhere, then open it again.";
  const AnsiString otherPassword =
      Head + " What it left is kept: " + Left + ". To save it, open " + Path +
      " with the master password of that session; until then it is not opened.";
  // The first block tells the password a file was encrypted with.
  AnsiString written;
  if (FILE* f = std::fopen(baseName.c_str(), "rb")) {
    uint8_t block[20];
    if (std::fread(block, 1, sizeof block, f) == sizeof block) {
      char hex[33];
      for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", block[4 + i]);
      written.assign(hex, 32);
    }
    std::fclose(f);
  }
  const bool known = !Record.Checks.empty();
  if (known && written != PasswordCheckValue(Password)) {
    if (std::find(Record.Checks.begin(), Record.Checks.end(), written) != Record.Checks.end())
      throw EOpenRefused(otherPassword);
    throw EOpenRefused(unproven);
  }
  std::vector<uint8_t> kept;
  try {
    kept = DecryptImageFrom(Password, baseName, Record.BlocksFor(written));
  } catch (const EWrongKey&) {
    // An older record knows no password: the wrong one, or a damaged base.
    throw EOpenRefused(known ? unproven : otherPassword);
  } catch (const EAESError&) {
    throw EOpenRefused(unproven);
  }
  if (!Record.ProvesBase(FingerprintOf(kept))) {
    SecureZeroMemory(kept.data(), kept.size());
    throw EOpenRefused(unproven);
  }
  return kept;
}

// True when the base beside Path is one the record proves, decrypted with
// Password.
bool BaseProven(const TSessionRecord& Record, const AnsiString& Path, const AnsiString& Password) {
  try {
    std::vector<uint8_t> kept = ProvenBase(Record, Path, Password, "", "");
    SecureZeroMemory(kept.data(), kept.size());
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// True when the file Path holds, page by page, either the session's base or
// the session's database with its journal Journal folded in: a close cut off
// while the engine folded the journal into the file (a disk too full for the
// rest), which the engine finishes at the next open, or a fold the close
// finished. The header's format bytes and counters aside.
bool PartlyFolded(const TSessionRecord& Record, const AnsiString& Path, const AnsiString& Password,
                  const AnsiString& Journal) {
  std::vector<uint8_t> base, session, file;
  auto wipe = [&] {
    for (std::vector<uint8_t>* bytes : {&base, &session, &file})
      SecureZeroMemory(bytes->data(), bytes->size());
  };
  try {
    base = ProvenBase(Record, Path, Password, "", "");
    session = SessionImageOf(base, Journal);
    TFileStream in(Path, fmOpenRead | fmShareDenyNone);
    file.resize(size_t(in.Size()));
    in.ReadBuffer(file.data(), int(file.size()));
  } catch (const Exception&) {
    wipe();
    return false;
  }
  // What the end of the journal's mode writes into the header: the format
  // bytes, the change counter and the number it is valid for.
  auto HeaderCounter = [](size_t i) {
    return i == 18 || i == 19 || (i >= 24 && i < 28) || (i >= 92 && i < 96);
  };
  size_t page = base.size() >= 100 ? size_t(base[16]) << 8 | base[17] : 0;
  if (page == 1) page = 65536;
  bool proven = page >= 512 && file.size() % page == 0;
  for (size_t at = 0; proven && at < file.size(); at += page) {
    auto same = [&](const std::vector<uint8_t>& Other) {
      if (at + page > Other.size()) return false;
      for (size_t i = 0; i < page; ++i)
        if (file[at + i] != Other[at + i] && !(at == 0 && HeaderCounter(i))) return false;
      return true;
    };
    proven = same(base) || same(session);
  }
  wipe();
  return proven;
}

// The close's compacted and encrypted copies beside the database, in the
// order a saving takes them. Each is proven by the record at most once (a
// read of the whole copy, decrypted with the password where it is
// encrypted); the image of the first one proven is kept for the saving, not
// read again, and wiped when it is no more needed.
class TCloseCopies {
 public:
  TCloseCopies(const TSessionRecord& Record, const AnsiString& Path, const AnsiString& Password)
      : record_(Record),
        password_(Password),
        names_{CompactedWorkName(Path), EncryptedWorkName(Path)} {}
  ~TCloseCopies() { Forget(); }
  TCloseCopies(const TCloseCopies&) = delete;
  TCloseCopies& operator=(const TCloseCopies&) = delete;

  static constexpr int Count = 2;
  const AnsiString& Name(int Copy) const { return names_[Copy]; }
  // True when the copy holds the session as the record proves it.
  bool Proven(int Copy) {
    if (proven_[Copy] < 0) {
      std::vector<uint8_t> image = Read(Copy);
      proven_[Copy] = image.empty() ? 0 : 1;
      if (keptCopy_ < 0 && !image.empty()) {
        kept_.swap(image);
        keptCopy_ = Copy;
      }
      SecureZeroMemory(image.data(), image.size());
    }
    return proven_[Copy] == 1;
  }
  // The session's database in the copy, as its proof read it; empty when
  // the record does not prove it.
  std::vector<uint8_t> TakeImage(int Copy) {
    if (keptCopy_ == Copy) {
      keptCopy_ = -1;
      return std::move(kept_);
    }
    if (proven_[Copy] == 0) return {};
    std::vector<uint8_t> image = Read(Copy);
    proven_[Copy] = image.empty() ? 0 : 1;
    return image;
  }
  // The kept image is not going to be saved.
  void Forget() {
    SecureZeroMemory(kept_.data(), kept_.size());
    kept_.clear();
    kept_.shrink_to_fit();
    keptCopy_ = -1;
  }

 private:
  std::vector<uint8_t> Read(int Copy) const {
    if (record_.Folded.empty()) return {};
    return FoldedSessionIn(record_, names_[Copy], password_);
  }

  const TSessionRecord& record_;
  const AnsiString& password_;
  const AnsiString names_[Count];
  int proven_[Count] = {-1, -1};
  std::vector<uint8_t> kept_;
  int keptCopy_ = -1;
};

// A close cut off once the session was in the file, which another program
// changed, replaced or removed since: the session is in the close's
// compacted or encrypted copy beside it, when the record proves one; it is
// saved under a name of its own, and the work file goes. Raises EOpenRefused,
// naming what stays, when it cannot be saved now.
void SaveFoldedSession(const TSessionRecord& Record, const AnsiString& Path,
                       const AnsiString& Password, bool Present, bool Renamed, TCloseCopies& Copies,
                       IStoreNotify& Notify) {
  const AnsiString head = "A close of the database " + Path +
                          " was cut off after it had put the changes made in the session into "
                          "the file, and another program changed, replaced or removed the file "
                          "since.";
  const AnsiString unchanged = Present ? " What is at " + Path + " was not changed." : AnsiString();
  for (int c = 0; c < TCloseCopies::Count; ++c) {
    const AnsiString& copy = Copies.Name(c);
    if (!FileExists(copy)) continue;
    if (!Record.Checks.empty() && !Record.WrittenWith(Password))
      throw EOpenRefused(head + " What it left is kept: " + copy + ". To save it, open " + Path +
                         " with the master password of that session; until then it is not "
                         "opened.");
    std::vector<uint8_t> image = Copies.TakeImage(c);
    if (image.empty()) continue;
    AnsiString saved;
    try {
      saved = WriteSavedCopy(std::move(image), Path, ExtractFilePath(Path), Password);
    } catch (const Exception& e) {
      throw EOpenRefused(head + " What it left, " + copy +
                         ", could not be saved now: " + e.Message());
    }
    if (!IsWholeEncryptedFile(copy)) WipeFile(copy);
    DeleteWorkFile(copy);
    Notify.ShowInfo(
        head +
        " The database as that close left it, with those changes, is now "
        "saved encrypted with the master password as " +
        saved + "; the close's work file " + copy + " was removed." + unchanged +
        (Present ? AnsiString() : AnsiString(" That copy is the database from now on.")));
    if (!Present) SetDatabasePath(saved);
    return;
  }
  // A file renamed is judged on its own by the caller.
  if (!Renamed)
    Notify.ShowInfo(head +
                    " The file alone held the database as that close left it: the changes "
                    "made in that session are not kept anywhere else." +
                    unchanged);
}

// What a session or a close that was cut off left beside the database Path
// under the program's mark, handled before the open; each file only as far as
// the session's record proves it. The record tells whether the file at Path
// is still the one the session's open left, or the one its close put the
// session's pages into: then nothing is touched here (once the open has the
// file, the engine takes up its journal and the open replaces the base and
// the record), so a session still running elsewhere (another machine on a
// shared folder) keeps its files. When another program changed, replaced or
// removed the file, the session is saved from its base and its journal under
// a name of its own, as the close would have; a cut-off save aside is
// finished. Password is the one the open was given: the session's own, as a
// rule. True when the session's files still beside Path (its base, the
// record) are the file's own, for the open to replace once it has the file;
// false when they are kept for another open.
bool HandleCloseLeftovers(const AnsiString& Path, const AnsiString& Password,
                          const AnsiString& WorkFolder, IStoreNotify& Notify) {
  const AnsiString base = SessionBaseName(Path), journal = SessionJournalName(Path);
  const AnsiString engineJournal = Path + "-wal", mark = SessionRecordName(Path);
  TSessionRecord record;
  const bool marked = ReadSessionRecord(Path, record);
  const bool present = FileExists(Path);
  uint64_t now = 0;
  // A file that cannot be read now (held by another program) is judged at a
  // later start.
  const bool read = present && marked && FingerprintOfFile(Path, now);
  // The close had folded the session's journal into the file: whole, in
  // either form, with no journal beside it, it holds the session. The close
  // removes the base only after the fold: a journal beside the file then is
  // not the session's (the engine refuses it, and the open names it). Once
  // the close recorded what the fold left, only a file with those bytes (or
  // their encryption) is the session's; one encrypted with another password
  // is left to the open, which refuses it and moves nothing.
  const bool encryptedNow = read && IsWholeEncryptedFile(Path);
  bool folded = read && record.Closing && (!FileExists(engineJournal) || !FileExists(base)) &&
                (IsWholePlainDatabaseFile(Path) || encryptedNow);
  // The second name of the journal the fold removed: with the base it tells
  // the file the fold left from one another program wrote since.
  const AnsiString foldJournal = FoldJournalName(Path);
  const bool foldKept = marked && record.ProvesFoldJournal(foldJournal);
  if (folded && record.Folded.empty() && foldKept && FileExists(base)) {
    folded = PartlyFolded(record, Path, Password, foldJournal);
  } else if (folded && !record.Folded.empty()) {
    if (!encryptedNow) {
      folded = record.HoldsSession(now);
    } else if (record.WrittenWith(Password)) {
      std::vector<uint8_t> image = FoldedSessionIn(record, Path, Password);
      folded = !image.empty();
      SecureZeroMemory(image.data(), image.size());
    }
  }
  const bool own = (read && now == record.Image) || folded ||
                   (read && record.Closing && FileExists(engineJournal) && FileExists(base) &&
                    PartlyFolded(record, Path, Password, engineJournal));
  const bool foreign = marked && !own && (!present || read);
  TCloseCopies closeCopies(record, Path, Password);
  // The close's compacted or encrypted copy beside a file that is not the
  // session's: only one the record proves holds the session. Any other would
  // be taken by the open for what a cut-off step left, and removed: it is
  // left, and the open waits until it is moved. (A password that is not the
  // session's is refused below.)
  if (foreign && (record.Checks.empty() || record.WrittenWith(Password))) {
    AnsiString unproven, kept;
    for (int copy = 0; copy < TCloseCopies::Count; ++copy)
      if (FileExists(closeCopies.Name(copy)) && !closeCopies.Proven(copy))
        unproven += (unproven.empty() ? "" : ", ") + closeCopies.Name(copy);
    for (const AnsiString& name : {base, engineJournal, journal, FoldJournalName(Path)})
      if (FileExists(name)) kept += ", " + name;
    if (!unproven.empty())
      throw EOpenRefused("The database " + Path + " was not opened: nothing proves what " +
                         unproven + " beside it holds (the record of that session, " + mark +
                         ", does not name it). It was left as it is, as were " + mark + kept +
                         ". Move " + unproven + " elsewhere, then log in again.");
  }
  // The file holds the session: the journal's second name is of no more use.
  // It goes before the engine takes the file up (and may hold its journal,
  // the same file, open).
  if (own) RemoveFoldJournal(Path);
  // The file the session's open left, renamed or moved on its volume by
  // another program: the record knows it by its identity.
  AnsiString renamed = marked && !present && record.Identity.Known
                           ? FileUnderFolder(ExtractFilePath(Path), record.Identity)
                           : AnsiString();
  if (marked && !present && record.Identity.Known && renamed.empty())
    renamed = FileOnVolume(Path, record.Identity);
  // A base that no record proves may be another session's, or damaged: it
  // is never removed nor written over, and the open waits until it is moved.
  // (Beside a file that is not the session's, the saving below judges it; a
  // password that is not the session's is refused by the open, which moves
  // nothing.)
  if (FileExists(base) && !FileExists(journal) &&
      (!marked || (own && record.WrittenWith(Password) && !BaseProven(record, Path, Password))))
    throw EOpenRefused(
        "The database " + Path + " was not opened: nothing proves what " + base +
        " beside it holds (" +
        (marked             ? "the record of the session, " + mark + ", does not name what it holds"
         : FileExists(mark) ? "no record of a session is there: " + mark + " cannot be read"
                            : AnsiString("no record of a session is there")) +
        "). It was left as it is; it may hold, encrypted, the database as another session had "
        "it." +
        (FileExists(engineJournal) ? " The database's journal, " + engineJournal +
                                         ", may hold changes in plain text; it was not changed "
                                         "either."
                                   : AnsiString()) +
        " Move " + base + " elsewhere, then log in again.");
  // A record that cannot be read is not this session's to replace: the open
  // would write its own over it. It stays, and the open waits until it is
  // moved.
  if (!marked && FileExists(mark))
    throw EOpenRefused("The database " + Path + " was not opened: " + mark +
                       " beside it is not a record of a session that Keyloom can read (it is "
                       "damaged, or it is another file). It was left as it is; the open would "
                       "write its own record under that name. Move " +
                       mark + " elsewhere, then log in again.");
  // A journal moved aside: the close had found the file another program's.
  // Beside the file its record proves the session's, no close moved it; with
  // neither a record nor a base, nothing proves what it is: it is named below
  // and left.
  // A record of an older version did not say when the journal went aside:
  // then only beside the base (which proves the journal when the session is
  // saved) and with no journal beside the file.
  const bool inClose =
      FileExists(journal) &&
      (marked ? !own && (record.JournalAside || (!FileExists(engineJournal) && FileExists(base)))
              : FileExists(base));
  const bool staleAside = FileExists(journal) && !inClose;
  if (FileExists(base) && (inClose || foreign)) {
    // The session's changes: moved aside by its close, or still beside the
    // file.
    // The fold removed the engine's journal: its second name holds it.
    AnsiString sessionJournal = inClose                                  ? journal
                                : !FileExists(engineJournal) && foldKept ? foldJournal
                                                                         : engineJournal;
    const bool changes = FileExists(sessionJournal);
    // Saved from the base and the journal: a copy's image is not needed.
    closeCopies.Forget();
    const AnsiString head = inClose ? CutOffSavingHead(record, Path)
                                    : "A session of the database " + Path +
                                          " was cut off after another program changed, replaced "
                                          "or removed the file.";
    auto left = [&] {
      return base + " (encrypted)" +
             (changes
                  ? " and " + sessionJournal + " (the changes made in the session, in plain text)"
                  : AnsiString());
    };
    // A stop after the copy was whole and named: it is the session's.
    AnsiString saved = marked ? record.ProvenSavedCopy() : AnsiString();
    std::vector<uint8_t> kept;
    if (saved.empty()) {
      if (!marked)
        throw EOpenRefused(head + " What it left, " + left() +
                           ", cannot be saved: the record of that session, " + mark +
                           ", is missing or damaged. They were left where they are, and the "
                           "database is not opened while they are beside it: move them "
                           "elsewhere, then open it again.");
      kept = ProvenBase(record, Path, Password, head, left());
    }
    // The session's database: the proven base with the journal, which must
    // be one the engine wrote (a damaged one is nobody's to move or wipe).
    std::vector<uint8_t> image;
    if (saved.empty()) {
      try {
        image = SessionImageOf(std::move(kept), sessionJournal);
      } catch (const Exception& e) {
        throw EOpenRefused(head + " What it left, " + left() + ", cannot be saved: " + e.Message() +
                           " They were left where they are, and the database is not opened "
                           "while they are beside it: move them elsewhere, then open it again.");
      }
    }
    // Proven, with the session's password: the journal belongs to the base,
    // never to what is at Path now. An open refused before this point leaves
    // it where the session left it.
    if (sessionJournal == engineJournal && changes) {
      // The record tells a start after a kill from here on that this start,
      // not a close, set the journal aside. A file no record proves under
      // that name keeps it; the journal then stays beside the file, where a
      // start after a kill finds it as before.
      MarkSessionSavingAtStart(Path);
      if (MoveJournalAside(Path, engineJournal)) sessionJournal = journal;
      StoreSeam("open-journal-aside");
    }
    if (saved.empty()) {
      try {
        saved = WriteSavedCopy(std::move(image), Path, ExtractFilePath(Path), Password);
      } catch (const Exception& e) {
        throw EOpenRefused(head + " What it left, " + left() +
                           ", could not be saved now: " + e.Message());
      }
    }
    StoreSeam("open-session-saved");
    // The close's compacted or encrypted copy (the record proves it, or the
    // open was refused above) holds what is saved now: it goes with the
    // session's work files.
    for (int copy = 0; copy < TCloseCopies::Count; ++copy) {
      const AnsiString& name = closeCopies.Name(copy);
      if (!FileExists(name) || !closeCopies.Proven(copy)) continue;
      if (!IsWholeEncryptedFile(name)) WipeFile(name);
      DeleteWorkFile(name);
    }
    RemoveSessionWorkFiles(Path, sessionJournal, "open-saved");
    const AnsiString olderLeft = RemoveOlderSavedCopyRecord(Path);
    DeleteWorkFile(mark);
    Notify.ShowInfo(
        head +
        (changes ? " The database, with the changes made since it was opened, is now saved "
                   "encrypted with the master password as " +
                       saved
                 : " No journal of it was left: the database as it was when it was opened is "
                   "now saved encrypted with the master password as " +
                       saved) +
        (!inClose               ? "; the work files the session left were removed."
         : record.SavingAtStart ? "; the work files that attempt left were removed."
                                : "; the work files the close left were removed.") +
        (present ? " What is at " + Path + " was not changed."
                 : AnsiString(" That copy is the database from now on.")) +
        olderLeft);
    // The file is gone: the copy takes its place, as at a close.
    if (!present) SetDatabasePath(saved);
  } else if (inClose) {
    // No base: the close saved the session from its memory. Only a copy the
    // record names, as it was written, holds it.
    const AnsiString saved = marked ? record.ProvenSavedCopy() : AnsiString();
    WipeFile(journal);
    if (!DeleteWorkFile(journal))
      throw EOpenRefused("The work file " + journal + " cannot be removed.");
    const AnsiString olderLeft = RemoveOlderSavedCopyRecord(Path);
    RemoveFoldJournal(Path);
    DeleteWorkFile(mark);
    Notify.ShowInfo(
        CutOffSavingHead(record, Path) +
        (saved.empty()
             ? " No copy of it is known to be whole (the session's record names none), so the "
               "changes made in that session are lost with the database as it was opened, "
               "which is no longer anywhere. The journal it left, " +
                   journal + ", held them in plain text and was wiped."
             : " The journal it left, " + journal +
                   ", held the changes in plain text and was wiped; the database had been saved "
                   "before that, encrypted with the master password, as " +
                   saved + ".") +
        (present ? " What is at " + Path + " was not changed." : AnsiString()) + olderLeft);
  } else if (foreign && record.Closing && !record.Folded.empty()) {
    SaveFoldedSession(record, Path, Password, present, !renamed.empty(), closeCopies, Notify);
    RemoveFoldJournal(Path);
    DeleteWorkFile(mark);
  } else if (foreign) {
    if (FileExists(engineJournal)) {
      // No base could be written for that session: its journal holds pages
      // of the file as it was opened, which is no longer anywhere. Taken for
      // the file there now, it would mix the two.
      WipeFile(engineJournal);
      DeleteJournal(Path);
      Notify.ShowInfo("A session of the database " + Path +
                      " was cut off after another program changed, replaced or removed the "
                      "file. Its journal, " +
                      engineJournal +
                      ", held the changes made in that session, in plain text, for the file as "
                      "it was opened, which is no longer there; it was wiped. What is at " +
                      Path + " was not changed.");
    }
    RemoveFoldJournal(Path);
    DeleteWorkFile(mark);
  }
  if (staleAside)
    Notify.ShowInfo("The file " + journal + " beside the database " + Path +
                    (marked ? " is not of the session that its record names (the database is "
                              "as that session left it)"
                            : " is not proven to be a session's (no record of one is there)") +
                    "; it was left as it is. It may hold changes in plain text: "
                    "move it elsewhere, or delete it if you do not need it.");
  // The file the session's open left, renamed in its folder by another
  // program before a kill: the record knows it by its identity, and by its
  // bytes whether it is still as the open left it (plain, and nothing of the
  // session that is not in its base).
  if (!renamed.empty()) {
    uint64_t bytes = 0;
    if (FingerprintOfFile(renamed, bytes) &&
        (bytes == record.Image || record.HoldsSession(bytes)) &&
        IsWholePlainDatabaseFile(renamed) && !HasJournal(renamed)) {
      EncryptDatabaseFile(Password, renamed, WorkFolder);
      Notify.ShowInfo(
          "Another program had renamed the database " + Path + " to " + renamed +
          (bytes == record.Image
               ? AnsiString(" while it was open. That file held the database as it "
                            "was opened, in plain text")
               : AnsiString(" while it was being closed. That file held the database as "
                            "that close left it, in plain text")) +
          "; it was encrypted there with the master password.");
    } else {
      Notify.ShowInfo("Another program had renamed the database " + Path + " to " + renamed +
                      (record.Closing ? AnsiString(" while it was open or being closed")
                                      : AnsiString(" while it was open, and changed it")) +
                      ". That file was left as it is" +
                      (IsPlainDatabaseFile(renamed)
                           ? AnsiString(", unencrypted: to encrypt it, open it from there and "
                                        "close it again")
                           : AnsiString()) +
                      ".");
    }
  }
  // An older version kept another program's file here while it wrote the
  // database's pages into it. With nothing at the path it goes back there
  // by a rename; beside a file, nothing proves what either is now (the
  // database is plain after every kill), so both stay as they are.
  const AnsiString kept = WorkNameBeside(Path, "kept");
  if (FileExists(kept) && !FileExists(Path)) {
    ReplaceFileWith(kept, Path);
    Notify.ShowInfo("A close of the database " + Path +
                    " was cut off before it put back the file that another program had put in "
                    "its place; that file is back as it came, at " +
                    Path + ".");
  } else if (FileExists(kept)) {
    Notify.ShowInfo("The file " + kept + " is beside the database " + Path +
                    ": an older version of Keyloom kept there a file that another program had "
                    "put in place of the open database. Nothing tells what it holds now, so it "
                    "is kept as " +
                    kept + ". Neither was changed. Move " + kept +
                    " elsewhere, or delete it if you do not need it.");
  }
  return own;
}

// The session's database as the open connection reads it, the journal's
// commits in, in the form of a closed file; empty when the engine cannot read
// it.
std::vector<uint8_t> SessionFromConnection(TDatabase* DB) {
  std::vector<uint8_t> image;
  uint32_t size = 0, got = 0;
  if (Bde::OdaReadImage(DB->EngineHandle(), nullptr, 0, &size) || size < 100) return image;
  image.resize(size);
  if (Bde::OdaReadImage(DB->EngineHandle(), image.data(), size, &got) || got != size) {
    SecureZeroMemory(image.data(), image.size());
    image.clear();
    return image;
  }
  // A closed database is in the rollback format.
  image[18] = image[19] = 1;
  return image;
}

// Saves the session of the database that the open made plain, encrypted with
// the master password, under a name of its own, once the engine has closed
// without writing into the file (its base is kept beside Path already, when it
// could be written): Session, when the connection could read it, else the
// base with the journal. The journal is first renamed under the program's
// mark (a rename needs no room on the disk), so that a close cut off here
// leaves files the next open knows; where a file has that name already (not
// the session's), the journal stays where the engine left it. journal is set
// to where the session's journal is. Returns the copy's name.
AnsiString SaveSessionAside(const TOpenedFile& Opened, const AnsiString& Path,
                            const AnsiString& WorkFolder, const AnsiString& Password,
                            std::vector<uint8_t> Session, AnsiString& journal) {
  journal = Path + "-wal";
  if (FileExists(journal) && MoveJournalAside(Path, journal)) journal = SessionJournalName(Path);
  StoreSeam("close-journal-aside");
  AnsiString saved;
  try {
    saved = WriteSavedCopy(
        Session.empty() ? SessionImageOf(Opened.Base(), journal) : std::move(Session), Path,
        WorkFolder, Password);
  } catch (...) {
    // Without the base the journal is of no use, and it is plain.
    if (!FileExists(SessionBaseName(Path))) {
      WipeFile(journal);
      DeleteWorkFile(journal);
    }
    throw;
  }
  StoreSeam("close-copy-saved");
  RemoveSessionWorkFiles(Path, journal, "close-saved");
  return saved;
}

// True when the disk of the file Name is known to have no room beside it for
// another file of its size (and a little more).
bool RoomShortFor(const AnsiString& Name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  ULARGE_INTEGER free = {};
  return GetFileAttributesExA(Name.c_str(), GetFileExInfoStandard, &data) &&
         GetDiskFreeSpaceExA(ExtractFilePath(Name).c_str(), &free, nullptr, nullptr) &&
         free.QuadPart < (uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow) + 65536;
}

// Why a database that stays plain could not be encrypted, and what mends it:
// "<reason>. To encrypt it, <mend>".
AnsiString WhyNotEncrypted(const AnsiString& Database, const AnsiString& Failure,
                           bool JournalMayBeHeld = true) {
  const AnsiString work = EncryptedWorkName(Database);
  ULARGE_INTEGER free = {};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetDiskFreeSpaceExA(ExtractFilePath(Database).c_str(), &free, nullptr, nullptr) &&
      GetFileAttributesExA(Database.c_str(), GetFileExInfoStandard, &data) &&
      free.QuadPart < (uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow) + 4 + 16)
    return "there is not enough free space on its disk. To encrypt it, free space there";
  if (GetFileAttributesA(work.c_str()) != INVALID_FILE_ATTRIBUTES)
    return "the file " + work + " is in the way of its work file. To encrypt it, move " + work +
           " elsewhere";
  HANDLE probe = CreateFileA(work.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
    return "Keyloom may not write in its folder. To encrypt it, allow writing there";
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  if (JournalMayBeHeld && HasJournal(Database))
    return "its journal " + Database +
           "-wal is held by another program. To encrypt it, end "
           "that program";
  return (Failure.empty() ? AnsiString("the close failed") : Failure) +
         ". To encrypt it, mend that";
}

// What keeps the session beside a database Path that a close left plain,
// for its message: its base and the journal's second name, where they stayed.
AnsiString SessionKeptBeside(const AnsiString& Path) {
  const AnsiString base = SessionBaseName(Path), fold = FoldJournalName(Path);
  if (!FileExists(base)) return AnsiString();
  return " Until then the session is kept also in " + base + " (encrypted)" +
         (FileExists(fold) ? " and " + fold + " (the changes made in it, in plain text)"
                           : AnsiString()) +
         " beside it.";
}

bool HasColumn(TQuery* Query, const char* Sql, const char* Column) {
  Query->Close();
  Query->SQL()->SetText(Sql);
  Query->Open();
  bool has = Query->FindField(Column) != nullptr;
  Query->Close();
  return has;
}

void ExecTemp(TQuery* Query, const char* Sql) {
  Query->Close();
  Query->SQL()->SetText(Sql);
  Query->ExecSQL();
}

// One accepted upgrade: all its steps or none.
template <class Steps>
void RunUpgrade(TDM& DM, Steps steps) {
  DM.DB->StartTransaction();
  try {
    auto dao = CreateOwned<DAODatabase>(DM.DB->Handle(), nullptr);
    steps(dao.get());
    dao.reset();
    DM.DB->Commit();
  } catch (...) {
    if (DM.DB->InTransaction()) {
      try {
        DM.DB->Rollback();
      } catch (...) {
        // The upgrade's own error is the one to report.
      }
    }
    throw;
  }
}

// The upgrades the database needs, each after the user agreed. False when the
// user declined one. Upgraded is set once one starts writing.
bool UpgradeAsNeeded(TDM& DM, bool& Upgraded) {
  IStoreNotify& notify = DM.Notify();
  TQuery* temp = DM.qryTemp;
  if (!HasColumn(temp, "select top 5 * from Passwords", "email")) {
    if (!notify.ConfirmYesCancel(kAsk121)) return false;
    notify.SetLoginTag(0);
    Upgraded = true;
    RunUpgrade(DM, [&](DAODatabase* db) {
      UpgradeAccountFields(db);
      ExecTemp(temp, "update groups set Parent = 0");
      CreateHistoryTable(db);
      UpgradePasswordColumns(db);
    });
  }
  if (!HasColumn(temp, "select top 5 * from Groups", "Parent")) {
    if (!notify.ConfirmYesCancel(kAsk15)) return false;
    notify.SetLoginTag(0);
    Upgraded = true;
    RunUpgrade(DM, [&](DAODatabase* db) {
      UpgradeGroupsTree(db);
      CreateHistoryTable(db);
      UpgradePasswordColumns(db);
      ExecTemp(temp, "update groups set Parent = 0");
    });
  }
  auto tables = CreateOwned<TStringList>();
  Session()->GetTableNames(DatabaseAlias(), "*.*", false, false, tables.get());
  if (tables->IndexOf("History") < 0) {
    if (!notify.ConfirmYesCancel(kAsk2x)) return false;
    notify.SetLoginTag(0);
    Upgraded = true;
    RunUpgrade(DM, [&](DAODatabase* db) {
      CreateHistoryTable(db);
      UpgradePasswordColumns(db);
    });
  }
  return true;
}

TPasswordPanelLayout ReadPanelLayout(const AnsiString& IniFileName) {
  auto ini = CreateOwned<TIniFile>(IniFileName);
  // The settings file's own defaults: every panel shows, the notes zoom aside.
  auto flag = [&](const char* key) { return ini->ReadBool("Options", key, true); };
  TPasswordPanelLayout l;
  l.Notes = ini->ReadBool("Options", "zoomnotes", false);
  l.ID2 = flag("zoomid2");
  l.URL2 = flag("zoomurl2");
  l.URL = flag("zoomurl");
  l.ID = flag("zoomid");
  l.Password = flag("zoompassword");
  l.Email = flag("zoomemail");
  l.DateAssign = flag("zoomdateassign");
  l.DateExpire = flag("zoomdateexpire");
  l.Zoom = flag("zoom");
  return l;
}

// Puts the plain database FileName under its ".qxdb" name and records it.
// A journal left beside it by a crash is folded in first, through the engine
// with the password (a wrong one fails here, the file untouched).
void AdoptPlainFile(TDM& DM, const AnsiString& FileName, const AnsiString& Password) {
  AnsiString target = ChangeFileExt(FileName, ".qxdb");
  if (IsSameFile(target, FileName)) return;
  if (FileExists(target))
    throw EOpenRefused("The database " + FileName + " cannot be renamed to " + target +
                       ": a file of that name already exists.");
  ConnectWithPassword(DM.DB, Password);
  DM.DB->Close();
  // A journal under the new name would be read into the renamed file.
  DeleteJournal(target);
  if (!RenameFile(FileName, target))
    throw EOpenRefused("The database " + FileName + " could not be renamed to " + target + ".");
  SetDatabasePath(target);
}

// A database of the oldest format: unscrambled beside it into the ".qxdb"
// name; the scrambled file goes only once the plain one is complete.
void AdoptLegacyFile(const AnsiString& FileName, const AnsiString& Password) {
  AnsiString target = ChangeFileExt(FileName, ".qxdb");
  if (FileExists(target))
    throw EOpenRefused("The database " + FileName + " cannot be converted to " + target +
                       ": a file of that name already exists.");
  AnsiString work = ConvertedWorkName(FileName);
  CheckWorkNameFree(work);
  // A wrong password leaves the scrambled file as it was; the open fails.
  if (!ConvertLegacyDatabase(Password, FileName, work)) throw EAbort("");
  try {
    DeleteJournal(target);
    ReplaceFileWith(work, target);
  } catch (...) {
    DeleteFile(work);
    throw;
  }
  SetDatabasePath(target);
  DeleteFile(FileName);
}

}  // namespace

void ConnectWith(TDatabase* DB, const AnsiString& Password) {
  DB->Close();
  DB->Params()->Clear();
  const AnsiString head = "CONNECT=;PWD=";
  AnsiString line;
  line.reserve(head.size() + Password.size());  // one buffer, wiped below
  line.append(head).append(Password);
  DB->Params()->Add(line);
  WipeText(line);
  // The line is needed only to connect: overwritten where it lies (a text of
  // the same length takes the same buffer), then removed.
  auto wipeParams = [&] {
    DB->Params()->SetStrings(0, AnsiString(head.size() + Password.size(), ' '));
    DB->Params()->Clear();
  };
  try {
    DB->Open();
  } catch (...) {
    wipeParams();
    throw;
  }
  wipeParams();
}

bool DatabasePathExists() {
  const AnsiString path = GetDatabasePath();
  return FileExists(path) || FileExists(SessionRecordName(path)) || !WorkFilesBeside(path).empty();
}

void OpenDatabase(TDM& DM, const AnsiString& Password) {
  TStoreState& state = DM.State();
  IStoreNotify& notify = DM.Notify();
  TKeptEncryptedFile kept;    // the encrypted file, until the connection succeeds
  AnsiString decryptedPath;   // set when this attempt decrypts the file
  bool journalFound = false;  // a journal was beside the file before this attempt
  DM.OpenedFile.Release();
  bool granted = false, uiEnabled = false, declined = false, upgraded = false;
  try {
    // First what a cut-off session or close left: it may put a file back at
    // the path, or save the session under a name that becomes the path.
    const bool ownLeftovers =
        HandleCloseLeftovers(GetDatabasePath(), Password, state.WorkFolder(), notify);
    const AnsiString path = GetDatabasePath();
    // Nothing to open and nothing to restore; what a step on it left is
    // named.
    if (!FileExists(path)) {
      const AnsiString left = WorkFilesBeside(path);
      if (left.empty()) throw EAbort("");
      // No record names the file a step cut off had made plain: what may be
      // it is named, never acted on.
      const AnsiString plainNear = PlainDatabasesNear(path);
      throw EOpenRefused(
          "The database " + path +
          " is not there. Work files that a step on it left are beside its name, and were left "
          "as they are: " +
          left + "." +
          (plainNear.empty()
               ? AnsiString()
               : " Unencrypted databases that no record names are near it, and were left as "
                 "they are: " +
                     plainNear +
                     ". One of them may be this database, renamed or moved while it was "
                     "opened: to encrypt it, open it from there and close it again."));
    }
    const bool plain = IsPlainDatabaseFile(path);
    CheckOpenable(path, plain);
    journalFound = HasJournal(path);
    // What a killed conversion or compaction left (a plain copy among it),
    // unless it is the only whole copy.
    const std::vector<AnsiString> removed = RemoveStaleWorkFiles(path, state.WorkFolder());
    if (!removed.empty()) {
      AnsiString names;
      for (const AnsiString& name : removed) names += (names.empty() ? "" : ", ") + name;
      notify.ShowInfo("A step on the database " + path +
                      " was cut off earlier and left work files beside it; the database itself "
                      "is whole. They were removed (wiped first when they were not encrypted): " +
                      names + ".");
    }
    if (plain) {
      AdoptPlainFile(DM, path, Password);
    } else if (SameText(ExtractFileExt(path), ".qxdb") ||
               (!SameText(ExtractFileExt(path), ".pdb") && IsWholeEncryptedFile(path))) {
      // Known by its content too: another program may have renamed it (a
      // sync client's conflicted copy) and the close encrypted it there.
      decryptedPath = path;
      DecryptDatabaseFile(Password, path, state.WorkFolder(), &kept);
      StoreSeam("open-replaced");
    } else if (SameText(ExtractFileExt(path), ".pdb")) {
      AdoptLegacyFile(path, Password);
    }

    // The trial without a password may fail; only the real one counts.
    try {
      ConnectWith(DM.DB, "");
    } catch (...) {
    }
    ConnectWithPassword(DM.DB, Password);
    // The file is this open's now (the engine has taken it up, with a
    // journal a cut-off session left): that session's base and record, when
    // judged above to be the file's own, go.
    if (ownLeftovers) {
      DeleteWorkFile(SessionBaseName(path));
      DeleteWorkFile(SessionRecordName(path));
    }

    notify.AddRecentFile(GetDatabasePath());
    if (!UpgradeAsNeeded(DM, upgraded)) {
      notify.SetLoginTag(-1);
      declined = true;
      throw EAbort("");
    }

    notify.EnableDatabaseUI();
    uiEnabled = true;
    notify.EnableAccountEditors(true);
    if (state.AccessSounds) notify.PlayGrantSound();
    notify.WriteAccessLog(true);
    granted = true;

    std::vector<TQuery*> queries{DM.qryGroups, DM.qryPasswords, DM.qryHistory, DM.qryOptions};
    if (DM.LookupListsInUse()) {
      const std::vector<TQuery*> lookups = DM.LookupQueries();
      queries.insert(queries.end(), lookups.begin(), lookups.end());
    }
    queries.push_back(DM.qryExpired);
    DM.OpenedFile.Prepare(GetDatabasePath());
    for (TQuery* q : queries) q->Open();
    DM.LookupListsRead();
    // Read, and known to be a database of this program (nothing is written
    // into another program's file or a damaged one): the engine's one write
    // into the file before the close (the switch to its journal) is made now;
    // then the file is held, with its bytes as the open leaves them, until
    // the close.
    if (Bde::OdaPrepareWriting(DM.DB->EngineHandle()))
      throw EOpenRefused("The database " + GetDatabasePath() + " cannot be prepared for writing.");
    DM.OpenedFile.Hold(GetDatabasePath());
    // The bytes the open left are on the disk, encrypted, from now on: when
    // another program writes into the file, they and the journal are the
    // session, also after a kill. The encrypted file the open found holds
    // them but for the few blocks the engine wrote into the header: the
    // record takes those blocks, and that file becomes the base by a rename.
    // Else (an upgrade, a disk without second names) the base is written. A
    // folder that takes no file leaves it to the close.
    TSessionRecord record = NewSessionRecord(DM.OpenedFile, Password);
    if (kept.BlocksToImage(DM.OpenedFile.Image(), Password, record.BaseBlocks))
      record.BlocksCheck = PasswordCheckValue(Password);
    const bool recorded = WriteSessionRecord(GetDatabasePath(), record);
    if (!recorded || record.BlocksCheck.empty() || !KeepFoundAsBase(kept, DM.OpenedFile.Path()))
      WriteSessionBase(DM.OpenedFile, Password);
    StoreSeam("open-connected");
    // Now the encrypted file is no longer needed.
    kept.Remove();
    state.MasterPassword = Password;
    notify.ApplyShowPasswordMode();
    state.DatabaseModified = false;
    notify.ShowAccountsView(ReadPanelLayout(state.IniFileName));
    if (IsReadOnlyFile(GetDatabasePath()))
      notify.ShowInfo("The database " + GetDatabasePath() +
                      " is read-only: it is open for reading, and changes cannot be saved.");
  } catch (...) {
    // Every refusal says why, except the wrong password (the engine's verdict,
    // or a whole decryption that gave no database) and a declined upgrade.
    AnsiString message;
    try {
      throw;
    } catch (const EAbort&) {
    } catch (const EWrongKey&) {
    } catch (const Exception& e) {
      message = e.Message();
      // Read, never written: the encrypted file is put back below, a plain
      // one was not changed unless an upgrade began.
      if (FoundDamaged(e) && (!decryptedPath.empty() || !upgraded)) {
        const AnsiString path = GetDatabasePath(), base = SessionBaseName(path);
        // A session's base without a record that proves it: with the journal
        // it may be that session, so it is named with it.
        message = !JournalRefused(e) ? NotADatabaseOfOurs(path)
                  : FileExists(base)
                      ? "The journal " + path + "-wal beside the database " + path +
                            " does not belong to it (it is left from another copy of the "
                            "database), and nothing proves what " +
                            base +
                            " beside them holds; none of them was changed. The journal may hold "
                            "changes in plain text, and with " +
                            base +
                            " (encrypted) the database as another session had it: move both "
                            "elsewhere, then log in again."
                      : "The journal " + path + "-wal beside the database " + path +
                            " does not belong to it (it is left from another copy of the "
                            "database); neither was changed. It may hold changes in plain text: "
                            "move it elsewhere, then log in again.";
      }
    } catch (...) {
    }
    if (!declined) notify.ShowMainWindow();
    if (uiEnabled) {
      notify.EnableAccountEditors(false);
      notify.DisableDatabaseUI();
    }
    // What this open wrote once it held the file, and only that.
    if (DM.OpenedFile.Held()) {
      DeleteWorkFile(SessionBaseName(DM.OpenedFile.Path()));
      DeleteWorkFile(SessionRecordName(DM.OpenedFile.Path()));
    }
    DM.OpenedFile.Release();
    try {
      DM.DB->Close();
      // The encrypted file returns as it was. Only a journal this attempt
      // made goes: one found beside the file holds changes, and the engine's
      // refusal said it was not changed.
      if (kept.PutBack() && !journalFound) DeleteJournal(decryptedPath);
    } catch (const Exception& e) {
      if (message.empty()) message = e.Message();
    }
    // A refusal also names the work files beside the database.
    const AnsiString left = message.empty() ? AnsiString() : WorkFilesBeside(GetDatabasePath());
    if (!left.empty() && message.find(left) == AnsiString::npos)
      message += " Work files that a step on it left are beside it, as they are: " + left + ".";
    if (!message.empty()) notify.ShowInfo(message);
    if (!granted) notify.WriteAccessLog(false);
    if (!declined) {
      notify.ResetTrayIconTag();
      if (state.AccessSounds) notify.PlayDeniedSound();
      notify.ClearLoginPassword();
    }
  }
}

void SetMasterPassword(TDM& DM, const AnsiString& Password) {
  DM.State().MasterPassword = Password;
  TOpenedFile& opened = DM.OpenedFile;
  if (!opened.Held()) return;
  // The engine's check of the new password is in the journal: the base takes
  // the session's changes so far in, so that it opens with the new password
  // also where the journal is lost with the file. The record knows the new
  // base and password before the base is written.
  const AnsiString path = opened.Path();
  try {
    opened.SetBase(SessionImageOf(opened.Image(), path + "-wal"));
  } catch (const Exception&) {
    // A journal that cannot be read: the base stays the bytes the open left.
  }
  TSessionRecord record;
  if (ReadSessionRecord(path, record)) {
    if (!opened.BaseIsImage()) {
      std::vector<uint8_t> base = opened.Base();
      record.Bases.push_back(FingerprintOf(base));
      SecureZeroMemory(base.data(), base.size());
    }
    record.Checks.push_back(PasswordCheckValue(Password));
    WriteSessionRecord(path, record);
  }
  WriteSessionBase(opened, Password);
}

void CloseDatabase(TDM& DM) {
  if (!DM.DB->Connected()) return;
  TStoreState& state = DM.State();
  IStoreNotify& notify = DM.Notify();
  std::exception_ptr error;
  auto step = [&](auto action) {
    try {
      action();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  };
  auto cancelOnError = [](TDataSet* DataSet, auto action) {
    try {
      action();
    } catch (...) {
      if (DataSet->State() == dsEdit || DataSet->State() == dsInsert) DataSet->Cancel();
      throw;
    }
  };
  using TCheck = TOpenedFile::TCheck;

  TOpenedFile& opened = DM.OpenedFile;
  const AnsiString path = opened.Held() ? opened.Path() : GetDatabasePath();
  // Nothing of the session is in the file yet: the engine keeps every commit
  // in its journal until its close. So the file is found through the handle
  // the open took (wherever a rename took it), and its bytes show whether
  // another program wrote into it. Only a file with the bytes the open left
  // gets the session's pages, and is encrypted and backed up.
  // A connection the open did not make (a caller's own) holds no file: its
  // path is taken as it is.
  const bool held = opened.Held();
  const TCheck check = held ? opened.Check() : TCheck::Unchanged;
  const AnsiString current = check != TCheck::Unchanged ? AnsiString()
                             : held                     ? opened.CurrentName()
                             : FileExists(path)         ? path
                                                        : AnsiString();
  const bool ours = !current.empty();
  StoreSeam("close-checked");
  bool compact = false;
  if (ours)
    step([&] {
      TQuery* options = DM.qryOptions;
      if (!options->Active() || options->IsEmpty() || IsReadOnlyFile(current)) return;
      cancelOnError(options, [&] {
        options->Edit();
        TField* count = options->FieldByName("dbmaintcount");
        if (count->AsInteger() == 0) {
          compact = true;
          count->SetAsInteger(options->FieldByName("dbmaintfreq")->AsInteger());
        } else {
          count->SetAsInteger(count->AsInteger() - 1);
        }
        options->Post();
      });
    });
  // A pending edit goes into the journal, and so into the session's
  // database wherever that ends.
  if (check != TCheck::Unreadable)
    step([&] {
      TQuery* accounts = DM.qryPasswords;
      if (accounts->Active() && !accounts->IsEmpty() && accounts->State() == dsEdit)
        cancelOnError(accounts, [&] { accounts->Post(); });
    });
  step([&] {
    auto ini = CreateOwned<TIniFile>(state.IniFileName);
    int group = 0;
    bool expanded = false;
    if (ini->ReadBool("Options", "lastnode", true) && notify.FocusedGroup(group, expanded))
      notify.WriteSettings([&] {
        ini->WriteInteger("Options", "lastnode", group);
        ini->WriteBool("Options", "lastnodestate", expanded);
        if (DM.qryPasswords->Active() && !DM.qryPasswords->IsEmpty())
          ini->WriteInteger("Options", "lastgridrow", DM.qryPasswordsPasswordID->AsInteger());
      });
  });
  notify.RestoreDefaultCursor();
  // Not the file the open left: the session (the bytes the open left,
  // encrypted, and the journal) is on the disk already, and the open's record
  // stays until it is saved, so that a start after a kill from here on saves
  // it. Only where the open could not write them are they written now; a
  // disk too full for them leaves it to the saved copy below. Then the engine
  // closes without writing into the file.
  // The file is as the open left it, wherever it went (removed, or moved
  // with its folder): the connection still reads the session whole, the
  // journal's commits in, whatever became of the journal's name.
  std::vector<uint8_t> session;
  if (!ours && held && check == TCheck::Unchanged) session = SessionFromConnection(DM.DB);
  if (!ours && held && check != TCheck::Unreadable) {
    // A base kept from the found file needs its record's blocks: a new
    // record comes with a base written whole.
    const bool recorded = FileExists(SessionRecordName(path));
    if (!recorded) WriteSessionRecord(path, NewSessionRecord(opened, state.MasterPassword));
    if (!recorded || !FileExists(SessionBaseName(path)))
      WriteSessionBase(opened, state.MasterPassword);
    StoreSeam("close-base-kept");
  }
  // The record says the close has begun before the engine puts the
  // session's pages into the file: a start after a close cut off from here on
  // takes the file for the session's once its journal is folded in, and saves
  // the session from the base and the journal while the journal is beside a
  // file that is not the one the open left. A record that cannot be written
  // (a folder nobody may write) would make the next start take the file, once
  // the session's pages are in it, for another program's: the engine then
  // writes nothing into it and leaves its journal, as where the file could not
  // be encrypted anyway.
  bool journalKept = !ours;
  if (held && ours && FileExists(SessionRecordName(path))) {
    // Asked again: a write the file system refuses late is reported as done.
    TSessionRecord record;
    if (!MarkSessionClosing(path) || !ReadSessionRecord(path, record) || !record.Closing)
      journalKept = true;
  }
  // The fold needs room for the session's pages, at most the journal's size.
  // Where the disk has less, the base's room is the one it needs: the base
  // goes first, and a close cut off before the fold ends leaves the journal
  // beside a file without it (saved at the next start while the file is the
  // one the open left, else wiped and said to be lost).
  if (held && ours && !journalKept && RoomShortFor(path + "-wal"))
    DeleteWorkFile(SessionBaseName(path));
  // The fold removes the engine's journal, and until the file is encrypted
  // the plain file alone would hold the session: another program's file
  // written over it then would take the session with it. A second name of
  // the journal (a link: no room, no copying), which the record names first,
  // keeps it with the base until then. Never over a file of that name.
  const AnsiString foldJournal = FoldJournalName(path);
  AnsiString foldCopyFailure;
  if (held && ours && !journalKept && FileExists(SessionBaseName(path)) &&
      FileExists(path + "-wal") && !FileExists(foldJournal) && MarkSessionFoldJournal(path) &&
      !CreateHardLinkA(foldJournal.c_str(), (path + "-wal").c_str(), nullptr))
    // A disk that takes no second name: a flushed copy, proven by the record
    // before it is made. Where even that cannot be, the engine does not fold
    // and leaves the journal beside the file, which then stays plain.
    journalKept = !CopyFoldJournal(path, foldCopyFailure);
  if (journalKept)
    step([&] {
      if (Bde::OdaKeepJournalAtClose(DM.DB->EngineHandle()))
        throw EInOutError("The database " + path + " could not be closed without writing into it.");
    });
  bool closedWhole = false;
  if (ours) StoreSeam("close-folding");
  step([&] {
    DM.DB->Close();
    closedWhole = true;
  });
  StoreSeam("close-disconnected");
  const bool closed = !DM.DB->Connected();
  bool encrypted = false, plainLeft = false;
  bool foldedMarked = false;  // the record proves the file the session's
  AnsiString message;
  if (ours) {
    // Nothing touches the file while a connection may still hold it, nor when
    // a journal stayed beside it: encrypting the file would leave the journal
    // in plain text beside it, and the next open would fail.
    if (closed && closedWhole && !journalKept)
      step([&] {
        for (int i = 0; i < 10 && HasJournal(current); ++i) {
          if (i) Sleep(50);
          DeleteJournal(current);
        }
        if (HasJournal(current)) {
          closedWhole = false;
          throw EInOutError("The journal beside the database " + current +
                            " is held by another program.");
        }
      });
    // Still the file the open made plain, whole as the engine left it.
    const bool whole = closed && closedWhole && !journalKept &&
                       (!held || SameFile(opened.Identity(), FileIdentityOf(current))) &&
                       IsWholePlainDatabaseFile(current);
    // The session's pages are in the file: the base is of no more use, and on
    // a full disk its room is the one the encryption needs. The record stays
    // until the file is encrypted.
    // What the fold left proves the file the session's from now on, and so
    // does the compacted copy once it is checked: a start after a kill acts
    // on the file and the close's work files only as far as they have those
    // bytes. A record that cannot take them keeps the older proof.
    // The base and the journal's second name stay until the file is
    // encrypted, unless their room is the one the compaction or the
    // encryption needs.
    auto removeBase = [&] {
      RemoveFoldJournal(path);
      DeleteWorkFile(SessionBaseName(path));
      StoreSeam("close-base-removed");
    };
    if (held && whole) {
      uint64_t folded = 0;
      foldedMarked = FileExists(SessionRecordName(path)) && FingerprintOfFile(current, folded) &&
                     MarkSessionFolded(path, folded);
      StoreSeam("close-folded");
      if (RoomShortFor(current)) removeBase();
    }
    // From here on the file is known by its name: the handle would keep it
    // from being replaced by its encrypted form.
    opened.Release();
    // A read-only database is left as it is.
    const bool writable = whole && !IsReadOnlyFile(current);
    if (writable) step([&] { RemoveStaleWorkFiles(current, state.WorkFolder()); });
    if (compact && writable)
      step([&] {
        CompactDatabaseFile(current, state.MasterPassword, notify, [&](const AnsiString& Work) {
          uint64_t compacted = 0;
          if (foldedMarked &&
              !(FingerprintOfFile(Work, compacted) && MarkSessionFolded(path, compacted)))
            throw EInOutError("The compacted copy " + Work + " could not be recorded.");
        });
        // The compacted copy took the file's place: the record knows the
        // file by its new identity.
        TSessionRecord record;
        if (held && ReadSessionRecord(path, record)) {
          record.Identity = FileIdentityOf(current);
          WriteSessionRecord(path, record);
        }
      });
    step([&] {
      notify.HideAccountsView();
      notify.EnableAccountEditors(false);
      notify.DisableDatabaseUI();
    });
    if (writable)
      step([&] {
        EncryptDatabaseFile(state.MasterPassword, current, state.WorkFolder());
        encrypted = true;
      });
    // Only the encrypted file holds the session on its own: until then the
    // base and the journal's second name keep it beside the plain file, and
    // a start proves, saves or names them as after a kill. A read-only file
    // was open for reading: no change of the session is in it to keep.
    if (held && whole && (encrypted || IsReadOnlyFile(current)) &&
        FileExists(SessionBaseName(path)))
      removeBase();
    if (current != path) {
      // Renamed by another program: encrypted where it is, under its new
      // name, which is the database's from now on unless a file took its
      // place.
      const bool taken = FileExists(path);
      if (encrypted && !taken) SetDatabasePath(current);
      message = "Another program renamed the open database " + path + " to " + current +
                (taken ? " and put another file in its place. That file was left as it came, and "
                         "no backup was made of it. The database"
                       : ". The database") +
                (encrypted ? " was closed and encrypted under its new name, " + current + "."
                           : " was closed under its new name, " + current + ".");
    }
    if (encrypted) step([&] { BackupDatabase(state, notify, current); });
    plainLeft = !encrypted && IsPlainDatabaseFile(current);
  } else {
    step([&] {
      notify.HideAccountsView();
      notify.EnableAccountEditors(false);
      notify.DisableDatabaseUI();
    });
    if (check == TCheck::Unreadable || !held) {
      message = "The database " + path +
                " could not be read at the close: its disk may have been removed. It stays "
                "unencrypted there, with the changes made since it was opened in its journal "
                "beside it. To encrypt it, make it reachable again, then open it and close it "
                "again.";
    } else {
      // What became of the file the open made plain, and what is at its path.
      // The folder gone: the journal went with the file (the folder was
      // moved, or its disk).
      const bool journalGone = !DirectoryExists(ExcludeTrailingBackslash(ExtractFilePath(path)));
      const AnsiString written = check == TCheck::Changed ? opened.CurrentName() : AnsiString();
      const bool taken = FileExists(path);
      // What that program did not write over: pages of this database, plain.
      const size_t pagesLeft = check == TCheck::Changed ? opened.ImagePagesInFile() : 0;
      const AnsiString leftPlain =
          pagesLeft ? " " + IntToStr(int(pagesLeft)) +
                          " pages of this database as it was opened stay in it in plain text, "
                          "where that program did not write over them; delete it once you no "
                          "longer need it."
                    : AnsiString();
      if (written == path)
        message = "Another program wrote into the open database " + path +
                  ". The file was left as that program wrote it, and no backup was made of it." +
                  leftPlain;
      else if (!written.empty())
        message = "Another program renamed the open database " + path + " to " + written +
                  " and wrote into it. That file was left as that program wrote it" +
                  (taken ? ", as was the file now at " + path : AnsiString()) +
                  ", and no backup was made.";
      else if (taken)
        message = "Another program replaced the database " + path +
                  " while it was open. The file there now was left as it came, and no backup "
                  "was made of it.";
      else if (opened.Removed() && journalGone)
        // Moved with its folder to another disk (copied, then removed here):
        // what the copy holds, only the user knows.
        message = "The database " + path +
                  " was removed while it was open, with its folder. If another program moved "
                  "that folder elsewhere (to another disk), the database is there unencrypted, "
                  "as it was when it was opened, with the changes made since in its journal "
                  "beside it: to encrypt it, open it from there and close it again.";
      else if (opened.Removed())
        message = "Another program removed the database " + path + " while it was open.";
      else
        // Moved to another folder, or its disk was taken away: the file is
        // still there, plain, and only the user knows where.
        message = "The database " + path +
                  " was moved while it was open to where Keyloom does not find it (another "
                  "folder, or a disk that was removed). There it is unencrypted" +
                  (check != TCheck::Unchanged ? AnsiString(", as another program wrote it")
                   : journalGone
                       ? AnsiString(", with any changes made since it was opened in its journal "
                                    "beside it")
                       : AnsiString(", as it was when it was opened, without the changes made "
                                    "since")) +
                  ". To encrypt it, open it from there and close it again.";
      const bool withChanges = !journalGone || !session.empty();
      AnsiString saved, journal = path + "-wal";
      try {
        saved = SaveSessionAside(opened, path, state.WorkFolder(), state.MasterPassword,
                                 std::move(session), journal);
      } catch (const Exception& e) {
        AnsiString reason = e.Message();
        while (!reason.empty() && reason.back() == '.') reason.pop_back();
        const AnsiString base = SessionBaseName(path);
        message +=
            " The database as it was at the close could not be saved (" + reason + ")" +
            (FileExists(base)
                 ? AnsiString(": it is kept in the work files " + base + " (encrypted) and " +
                              journal + " (the changes, in plain text). The next open of " + path +
                              " with the master password saves it, once there is room.")
                 : AnsiString(": the changes made since it was opened are lost."));
      }
      if (!saved.empty()) {
        message += withChanges
                       ? " The database, with the changes made since it was opened, was saved "
                         "encrypted with the master password as " +
                             saved + "."
                   : !opened.BaseIsImage()
                       ? " The database as it was when the master password was changed, without "
                         "the changes made after that, was saved encrypted with the master "
                         "password as " +
                             saved + "."
                       : " The database as it was when it was opened, without those changes, was "
                         "saved encrypted with the master password as " +
                             saved + ".";
        if (!taken && written.empty()) SetDatabasePath(saved);
        message += RemoveOlderSavedCopyRecord(path);
      }
    }
  }
  // A session not saved is still in its base and journal, which the record
  // makes the next start save; a database left plain keeps the record that
  // knows it by its identity and bytes, wherever another program takes it.
  if (held && !(plainLeft && foldedMarked) && !FileExists(SessionBaseName(path)))
    DeleteWorkFile(SessionRecordName(path));
  opened.Release();
  if (!message.empty()) step([&] { notify.ShowInfo(message); });
  AnsiString failure;
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const Exception& e) {
      failure = e.Message();
    } catch (...) {
    }
  }
  while (!failure.empty() && failure.back() == '.') failure.pop_back();
  AnsiString plainMessage;
  if (plainLeft) {
    if (IsReadOnlyFile(current))
      // Left readable to anyone, which the user must know, with the mend.
      step([&] {
        notify.ShowInfo("The database " + current +
                        " is read-only, so it stays unencrypted. To encrypt it, clear its "
                        "read-only attribute, then open it and close it again.");
      });
    else
      // Where the close kept the journal (it could give it neither a second
      // name nor a copy), the journal is the close's doing, not another
      // program's, and it holds the changes.
      plainMessage =
          "The database " + current +
          " could not be encrypted, so it stays "
          "unencrypted: " +
          WhyNotEncrypted(current, failure.empty() ? foldCopyFailure : failure,
                          foldCopyFailure.empty()) +
          ", then open it and close it again." +
          (foldCopyFailure.empty() ? AnsiString()
                                   : " The changes made since it was opened stay in its journal " +
                                         path + "-wal beside it, in plain text.") +
          SessionKeptBeside(path);
  }
  state.DatabaseModified = false;
  notify.RepaintStatusBar();
  // The password is not kept beyond the open database.
  WipeText(state.MasterPassword);
  DM.DB->Params()->Clear();
  if (!plainMessage.empty()) throw EInOutError(plainMessage);
  if (error) std::rethrow_exception(error);
}

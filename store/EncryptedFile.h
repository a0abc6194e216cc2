// The encrypted database file: the length n of the plain file (unsigned 32-bit,
// little-endian), then the plain file encrypted with AES-256 ECB block by block, the
// last block zero-filled. No signature and no checksum: a wrong key is recognised
// only by the decrypted file not being a database.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "AES.h"
#include "FileTransfer.h"

// A whole decryption that gave no database: the wrong password (or a damaged
// file that cannot be told from it).
KL_EXCEPTION(EWrongKey, EAESError)

// The master password's bytes (system code page), at most 32, zero padded.
void DatabaseKey(const AnsiString& Password, TAESKey256& Key);

// The first block of every file encrypted with Password, in hex: a file's
// first block tells the same to anyone who has it, so it gives nothing away,
// and it tells whether a file under the program's mark was written with
// Password before the file is trusted.
AnsiString PasswordCheckValue(const AnsiString& Password);

// Writes the encrypted form of Source to Target (created or truncated).
void EncryptFileTo(const TAESKey256& Key, const AnsiString& Source, const AnsiString& Target);
// Writes the encrypted form of the plain database Image as the new file Target,
// which is there only once it is whole and flushed.
void EncryptImageTo(const AnsiString& Password, const std::vector<uint8_t>& Image,
                    const AnsiString& Target);
// Decrypts the encrypted file Source into Target (created or truncated) and returns the
// plain length. A stored length that does not fit the encrypted data raises EAESError
// before Target is touched.
uint32_t DecryptFileTo(const TAESKey256& Key, const AnsiString& Source, const AnsiString& Target);
// A block of an encrypted file, at its offset in the file.
struct TEncryptedBlock {
  uint32_t Offset = 0;
  uint8_t Bytes[16] = {};
};

// The plain database that the encrypted file Source holds, read into memory,
// with the blocks Replaced put in place of its own first. Raises EWrongKey when
// the whole decryption gives no database, EAESError when Source is damaged.
std::vector<uint8_t> DecryptImageFrom(const AnsiString& Password, const AnsiString& Source,
                                      const std::vector<TEncryptedBlock>& Replaced = {});

// True when FileName is a whole encrypted file: its length field accounts for
// exactly the blocks that follow it.
bool IsWholeEncryptedFile(const AnsiString& FileName);

// The work files of the database FileName, beside it under its own name with
// the program's mark: the decryption's plain output "<name>.~kl-dec", the
// encryption's output "<name>.~kl-enc", and the plain conversion of a database
// of the oldest format "<name as .qxdb>.~kl-conv".
AnsiString DecryptedWorkName(const AnsiString& FileName);
AnsiString EncryptedWorkName(const AnsiString& FileName);
AnsiString ConvertedWorkName(const AnsiString& FileName);

// Removes what a conversion, a copy or a compaction that ended early left for
// the database FileName: its work files beside it (those above, the copy
// "<name>.~kl", the compaction's work file, the encrypted file an open kept,
// with their journals), and what older versions left: "~f8njid.fee" beside it,
// "db.dec" and "db.enc" in the work folder WorkDir. A work file goes only when
// it holds what the program writes there (a plain database, a whole encrypted
// file, or nothing yet), or, under the program's own name, when the database
// itself is whole (what a cut-off step left); other files, whatever their
// names, are left alone. While FileName exists and is neither a whole plain
// database nor a whole encrypted file, a whole copy among them may be the only
// good one: nothing is removed, and EInOutError names the copy kept. A removed file that is not
// encrypted is wiped first. Returns the names of the files removed.
std::vector<AnsiString> RemoveStaleWorkFiles(const AnsiString& FileName, const AnsiString& WorkDir);

// Where File, New Database builds the database FileName before it takes
// FileName's place: "<FileName>.~kl-new".
AnsiString NewDatabaseWorkName(const AnsiString& FileName);
// Where the compaction at the close writes the compacted copy of the database
// FileName before it takes FileName's place: "<FileName>.~kl-compact".
AnsiString CompactedWorkName(const AnsiString& FileName);

// Removes the work file Name that an earlier run left, with its journals,
// only when it holds what the program writes there: a plain database, a whole
// encrypted file, or nothing. Any other file there stays, and EInOutError
// names it.
void RemoveLeftWorkFile(const AnsiString& Name);

// A conversion writes its work file Name only where nothing is left: a file
// that stays there after RemoveStaleWorkFiles is not the program's, and
// EInOutError says so.
void CheckWorkNameFree(const AnsiString& Name);

// The encrypted file that the decryption of a database keeps beside it until
// the caller's connection succeeds: "<name>.~kl-orig", a second name of the
// encrypted file (a copy where the file system has no such links). This run
// creates it (never over another file) and knows it by its identity, size and
// time of writing (a file made anew may get a removed file's index): only that
// file is put back or removed, whatever took its name meanwhile.
class TKeptEncryptedFile {
 public:
  TKeptEncryptedFile() = default;
  ~TKeptEncryptedFile() { Forget(); }
  TKeptEncryptedFile(const TKeptEncryptedFile&) = delete;
  TKeptEncryptedFile& operator=(const TKeptEncryptedFile&) = delete;

  bool Made() const { return identity_.Known; }
  // Puts the encrypted file back at the database's path, when the decryption
  // had replaced the file there (else only the second name goes). True when
  // it put it back.
  bool PutBack();
  // The encrypted file has done its work: its name goes.
  void Remove();

  // The engine's open writes into the header of the file it made plain and
  // nowhere else, so the kept file is the encrypted form of the bytes the
  // open left (Image) but for a few blocks of the header. True when that is
  // so: Blocks then receives those blocks, encrypted with Password. False when
  // more differs (an upgrade) or when the kept file is a copy (the decryption
  // read the database, not the copy). MoveTo checks that it is still the file
  // this run made.
  bool BlocksToImage(const std::vector<uint8_t>& Image, const AnsiString& Password,
                     std::vector<TEncryptedBlock>& Blocks) const;
  // Gives the kept file the name Name in one rename (over a file there); it is
  // then no longer kept. False when it is not the file this run made or the
  // rename failed.
  bool MoveTo(const AnsiString& Name);

  // What the decryption read: the plain length, the plain head (its first
  // bytes, the engine's header) and a fingerprint of each piece after it.
  struct TPlainDigest {
    uint32_t Length = 0;
    std::vector<uint8_t> Head;
    std::vector<uint64_t> Pieces;
  };

 private:
  friend void DecryptDatabaseFile(const AnsiString&, const AnsiString&, const AnsiString&,
                                  TKeptEncryptedFile*);
  // The file under name_ is still the one this run made.
  bool Still() const;
  void Forget();

  AnsiString database_, name_;
  TFileIdentity identity_;
  WIN32_FILE_ATTRIBUTE_DATA data_ = {};
  // A second name of the database's file, not a copy.
  bool linked_ = false;
  TPlainDigest plain_;
};

// The name of that file beside the database FileName.
AnsiString KeptEncryptedName(const AnsiString& FileName);

// Opening and closing convert the database file in place. WorkDir is the program
// folder (with its trailing backslash), where older versions left work files of
// their own. The outputs are written beside the database, on its volume, under
// the work names above, and replace it in one rename, only when complete,
// checked and flushed to disk; on any failure it stays as it was and the error
// is raised. Until it is complete, an output file goes away with the process
// however that ends, and work files an earlier run left behind are removed
// before a conversion starts (RemoveStaleWorkFiles); a file under the work name
// that is not the program's is never overwritten: the conversion is refused
// with EInOutError naming it. The decryption keeps the encrypted file in Kept,
// when given, until the caller puts it back or removes it.
void DecryptDatabaseFile(const AnsiString& Password, const AnsiString& FileName,
                         const AnsiString& WorkDir, TKeptEncryptedFile* Kept = nullptr);
void EncryptDatabaseFile(const AnsiString& Password, const AnsiString& FileName,
                         const AnsiString& WorkDir);

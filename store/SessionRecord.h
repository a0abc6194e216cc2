// The record of an open session, "<name>.~kl-open" beside the database: what
// proves each file the session leaves beside it, so that a start after a kill
// acts only on files it knows to be that session's.
#pragma once

#include <cstdint>
#include <vector>

#include "EncryptedFile.h"
#include "FileTransfer.h"
#include "SysUtils.h"

struct TSessionRecord {
  // The fingerprint of the file as the open left it, and the file's identity
  // (not Known in a record of an older version).
  uint64_t Image = 0;
  TFileIdentity Identity;
  // The fingerprints of the databases the session's base was written from:
  // the image itself, and the image with the session's changes so far after
  // a change of the master password.
  std::vector<uint64_t> Bases;
  // The check values of the passwords the base was written with (none in a
  // record of an older version).
  std::vector<AnsiString> Checks;
  // Where the base is the encrypted file the open found, kept by a rename:
  // the blocks that make it the encrypted form of the image (the engine's
  // open wrote into the header), and the check value of the password they
  // were encrypted with. They are put in only where the base has that check
  // value; a base written whole already holds them.
  std::vector<TEncryptedBlock> BaseBlocks;
  AnsiString BlocksCheck;
  // The copy the session was saved in, once it is whole, and its fingerprint.
  AnsiString Saved;
  uint64_t SavedFingerprint = 0;
  // The close has begun to put the session's pages into the file.
  bool Closing = false;
  // The fingerprints of the plain databases that hold the session whole once
  // the close folded its journal: the file as the fold left it, and the
  // compacted copy that is to take its place.
  std::vector<uint64_t> Folded;
  // A start, not a close, is saving the session under a name of its own.
  bool SavingAtStart = false;
  // The session's journal was moved aside under the program's mark (written
  // just before the move): only then is a file under that name the session's.
  bool JournalAside = false;
  // The close made a second name of the engine's journal before the fold,
  // "<name>.~kl-fold" (the fold removes the journal): with the base it holds
  // the session until the file is encrypted.
  bool FoldJournal = false;
  // Where the disk took no second name: the journal was copied under that
  // name instead, and the copy's fingerprint written here before the copy
  // was made. Only a file with those bytes is the session's journal.
  bool FoldJournalCopied = false, FoldCopyKnown = false;
  uint64_t FoldCopy = 0;

  bool ProvesBase(uint64_t Fingerprint) const;
  // True when the record knows the check value of Password; false also when
  // it knows none (an older record).
  bool WrittenWith(const AnsiString& Password) const;
  // The saved copy when it is there with the bytes the record names; else empty.
  AnsiString ProvenSavedCopy() const;
  bool HoldsSession(uint64_t Fingerprint) const;
  // True when the journal's second name (or its copy) Name is there and is
  // the one the close made.
  bool ProvesFoldJournal(const AnsiString& Name) const;
  // The blocks to put into a base whose first block is Check.
  std::vector<TEncryptedBlock> BlocksFor(const AnsiString& Check) const;
};

AnsiString SessionRecordName(const AnsiString& Path);

// Reads the record beside Path, of this version or of the older one (the
// fingerprint alone). False when there is none or it cannot be read as either.
bool ReadSessionRecord(const AnsiString& Path, TSessionRecord& Record);
// Writes the record beside Path in one step (a work file renamed over it): it
// is always whole. False when it could not be written.
bool WriteSessionRecord(const AnsiString& Path, const TSessionRecord& Record);
// Adds to the record beside Path that the close has begun, in place: a few
// bytes in the record's own block, which a full disk still takes. False when
// they could not be written.
bool MarkSessionClosing(const AnsiString& Path);
// Adds to the record beside Path, in place, the fingerprint of a plain
// database that holds the session whole after the fold. False when it could
// not be written.
bool MarkSessionFolded(const AnsiString& Path, uint64_t Fingerprint);
// Adds to the record beside Path, in place, that a start is saving the
// session aside. False when it could not be written.
bool MarkSessionSavingAtStart(const AnsiString& Path);
// Adds to the record beside Path, in place, that the session's journal is
// being moved aside. False when it could not be written.
bool MarkSessionJournalAside(const AnsiString& Path);
// Adds to the record beside Path, in place, that the close makes the second
// name of the journal. False when it could not be written.
bool MarkSessionFoldJournal(const AnsiString& Path);
// Adds to the record beside Path, in place, the fingerprint of the copy of the
// journal the close makes under that name where no second name can be made.
// False when it could not be written.
bool MarkSessionFoldJournalCopy(const AnsiString& Path, uint64_t Fingerprint);
// "<name>.~kl-fold" beside the database Path.
AnsiString FoldJournalName(const AnsiString& Path);

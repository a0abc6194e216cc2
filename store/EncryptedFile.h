// The encrypted database file: the length n of the plain file (unsigned 32-bit,
// little-endian), then the plain file encrypted with AES-256 ECB block by block, the
// last block zero-filled. No signature and no checksum: a wrong key is recognised
// only by the decrypted file not being a database.
#pragma once

#include <cstdint>

#include "AES.h"

// The master password's bytes (system code page), at most 32, zero padded.
void DatabaseKey(const AnsiString& Password, TAESKey256& Key);

// Writes the encrypted form of Source to Target (created or truncated).
void EncryptFileTo(const TAESKey256& Key, const AnsiString& Source, const AnsiString& Target);
// Decrypts the encrypted file Source into Target (created or truncated) and returns the
// plain length. A stored length that does not fit the encrypted data raises EAESError
// before Target is touched.
uint32_t DecryptFileTo(const TAESKey256& Key, const AnsiString& Source, const AnsiString& Target);

// Opening and closing convert the database file in place. WorkDir is the program
// folder (with its trailing backslash) that holds the work files "db.temp" (the
// encrypted copy kept until the connection succeeds), "db.dec" and "db.enc".
// The database is replaced in one step only by a complete, checked result, flushed
// to disk; on any failure it stays as it was and the error is raised. Until it is
// complete, an output file goes away with the process however that ends, and work
// files an earlier run left behind are removed before a conversion starts.
void DecryptDatabaseFile(const AnsiString& Password, const AnsiString& FileName,
                         const AnsiString& WorkDir);
void EncryptDatabaseFile(const AnsiString& Password, const AnsiString& FileName,
                         const AnsiString& WorkDir);

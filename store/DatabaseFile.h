// Opening and closing the current database: between the encrypted file named
// by the alias and the plain file connected through the data module.
#pragma once

#include "DataModule.h"

// True when the file named by the alias exists, or the record of a session of
// it that was cut off, or a work file of a step on it, is beside its name (the
// file renamed or removed since): the start asks for the master password, and
// the open handles that session or names what it finds.
bool DatabasePathExists();

// Opens the database named by the alias with the master password: decrypts
// (or renames a plain file to ".qxdb", or converts a file of the oldest
// format), connects, upgrades an older database after asking, enables the
// user interface and opens the queries. Success shows as DM.DB connected.
// Any failure, a declined upgrade included, leaves DB disconnected and the
// file as it was (an encrypted file encrypted); the failure is logged, not
// raised. One access-log line per attempt.
void OpenDatabase(TDM& DM, const AnsiString& Password);

// Connects DB (closed first) with Password in its connection parameters,
// which hold it only while connecting: they are wiped and emptied afterwards,
// also when the connection fails.
void ConnectWith(TDatabase* DB, const AnsiString& Password);

// Makes Password the master password of the open database, once the
// engine's own was changed to it: the file is encrypted with it at the close,
// and the session's base beside the file is written again with it, from the
// session's database so far (which carries the engine's check of Password),
// so that a copy saved from the base alone opens with it.
void SetMasterPassword(TDM& DM, const AnsiString& Password);

// Closes the open database: counts down the maintenance counter, posts a
// pending account edit, remembers the focused group and account, disconnects,
// compacts when the counter ran out, disables the user interface, encrypts the
// file and makes the day's backup. Every step runs even when an earlier one
// failed (the encryption only with the connection closed, the backup only of an
// encrypted file); the first error is raised at the end. The file is the one
// the open made plain, found through the handle the open took: under another
// name when another program renamed it (encrypted and backed up there, and the
// user told), and only while its bytes are the ones the open left. When another
// program wrote into it, replaced it or removed it, the engine closes without
// writing into any file, what is at the path is left byte for byte as it was
// found, no backup is made, and the database as the session left it is saved,
// encrypted with the master password, under a name of its own beside the path;
// the user is told which. A close that leaves the database plain says so,
// names it and says how to encrypt it (raised, or shown for a read-only file).
// Does nothing while no database is open.
void CloseDatabase(TDM& DM);

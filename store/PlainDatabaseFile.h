// Recognising a plain (decrypted) database file.
#pragma once

#include "System.h"

// True when FileName starts with the database engine's file header.
bool IsPlainDatabaseFile(const AnsiString& FileName);
// The same for a file open for reading (a Windows file handle).
bool IsPlainDatabaseFile(void* File);
// True when FileName is a whole plain database: the engine's header, and as many
// whole pages as the header counts.
bool IsWholePlainDatabaseFile(const AnsiString& FileName);

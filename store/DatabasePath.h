// The current database is named by the program's engine alias: the value
// "Path" of the alias key under HKEY_CURRENT_USER (see DatabaseAliasKey),
// which the engine reads itself when the connection opens.
#pragma once

#include "System.h"

// The program's engine alias, "qx". Test programs that run side by side in
// one registry give it a name of their own before they make the data module.
const AnsiString& DatabaseAlias();
void SetDatabaseAlias(const AnsiString& Alias);

// The alias key below HKEY_CURRENT_USER:
// "Software\Opus\DirectAccess\Configuration\Aliases\<alias>".
AnsiString DatabaseAliasKey();

// "Path" of the alias key, which is created when missing; the empty text when
// absent. A key that cannot be opened raises ERegistryException.
AnsiString GetDatabasePath();
// Writes "Path" and "Exclusive" = "True" into the alias key, created when
// missing. A key that cannot be written raises ERegistryException.
void SetDatabasePath(const AnsiString& Path);

// Creating the database file and bringing the files of older versions up to
// the current tables: everything is built field by field through DAO.
#pragma once

#include "DAO.h"
#include "StoreNotify.h"

// A new plain database file FileName with the four tables, their indexes and
// relations, and the Options row of a new database; with Samples also five
// groups to start from. The database password is Password. The file is built
// under a temporary name beside FileName and put in its place (replacing a
// file there) only when complete; on an error no partial file is left.
void CreateNewDatabase(const AnsiString& FileName, const AnsiString& Password, bool Samples);
// The same with the password and the sample choice of the new-database form.
void CreateNewDatabase(const AnsiString& FileName, IStoreNotify& Notify);

// The upgrades, on the open database DB (the DAO object of the connection).
// Version 1.21 and older: Email, Url2, ID2 of the accounts, the groups' Parent,
// the options' expirewarning and showpasswordgrid.
void UpgradeAccountFields(DAODatabase* DB);
// Version 1.5: the groups' Parent and the options' showpasswordgrid.
void UpgradeGroupsTree(DAODatabase* DB);
// Version 2.x and older: the History table and its relation to the accounts.
void CreateHistoryTable(DAODatabase* DB);
// After every upgrade: the account texts become Text 255 columns that allow
// the empty text; ShowAccount and KeySequence of older versions go.
void UpgradePasswordColumns(DAODatabase* DB);

// The scrambler's key of the oldest database format.
constexpr int32_t LegacyDatabaseIntKey = 97226583;

// Unscrambles the database of the oldest format Source (scrambled with the
// first four characters of Password) into the plain database file Target,
// which must not exist. Answers false, leaving Source as it was and no Target,
// when the password does not fit or the result is no database.
bool ConvertLegacyDatabase(const AnsiString& Password, const AnsiString& Source,
                           const AnsiString& Target);

/*
 * Builds new databases through DAO and changes the tables of existing ones. A creation works under
 * a work name, adding tables, then relations, then rows, and only the finished file takes the
 * target's name. The upgrades change a database the caller holds open; UpgradePasswordColumns
 * rewrites Email, URL2 and ID2 too, so those columns must have been added before it runs. The
 * conversion of the oldest format uses no DAO: it unscrambles into a second file and accepts that
 * only when it looks like a plain database.
 */
#include "DatabaseSchema.h"

#include <initializer_list>
#include <memory>

#include "CryptFile.h"
#include "EncryptedFile.h"
#include "FileTransfer.h"
#include "FileUtils.h"
#include "PlainDatabaseFile.h"
#include "StoreHelpers.h"

namespace {

// DAO type codes and attributes.
constexpr int dbBoolean = 1, dbLong = 4, dbDate = 8, dbText = 10, dbMemo = 12;
constexpr int dbAutoIncrField = 16;
// Cascading update and delete.
constexpr int dbRelationCascade = 4352;
// Encrypt (2) plus decrypt (4): how every database of the program is made.
constexpr int dbCreateOptions = 6;
constexpr int dbOpenTable = 1;

// One column written as data, so that a table reads as a list; AddFields turns each entry into a
// DAO field.
struct TFieldDef {
  const char* Name;
  int Type;
  int Size;  // 0: the type's own
  bool AutoIncrement;
  bool AllowZeroLength;
};

// Serves both a table definition still being built and one fetched from an open database, where
// each Append changes the existing table.
void AddFields(DAOTableDef* Table, std::initializer_list<TFieldDef> Fields) {
  for (const TFieldDef& def : Fields) {
    // A Size of 0 passes an empty Variant, so DAO takes the type's own size: "Name" of the groups
    // passes 50, the memo "Notes" passes nothing.
    TOwned<DAOField> field(
        Table->CreateField(def.Name, def.Type, def.Size ? Variant(def.Size) : Variant()));
    // Must come before Append: DAO does not let a field become auto-incrementing once it belongs
    // to a table.
    if (def.AutoIncrement) field->SetAttributes(dbAutoIncrField);
    if (def.AllowZeroLength) field->SetAllowZeroLength(true);
    Table->GetFields()->Append(field.get());
  }
}

// A text column of the accounts: 255 characters, the empty text allowed.
void AddAccountText(DAOTableDef* Table, const char* Name) {
  AddFields(Table, {{Name, dbText, 255, false, true}});
}

// One index as data. IgnoreNulls has three states: -1 leaves DAO's default alone, 0 sets false and
// 1 sets true.
struct TIndexDef {
  const char* Name;
  std::initializer_list<const char*> Fields;
  bool Primary, Unique, Required;
  int IgnoreNulls;  // -1: not set
};

void AddIndex(DAOTableDef* Table, const TIndexDef& Def) {
  TOwned<DAOIndex> index(Table->CreateIndex(Def.Name));
  index->SetPrimary(Def.Primary);
  index->SetUnique(Def.Unique);
  index->SetRequired(Def.Required);
  if (Def.IgnoreNulls >= 0) index->SetIgnoreNulls(Def.IgnoreNulls != 0);
  // The order of the names is the order of the key: {"GroupID", "PasswordID"} sorts by group
  // first, then by account within the group.
  for (const char* name : Def.Fields) {
    TOwned<DAOField> field(index->CreateField(name));
    index->GetFields()->Append(field.get());
  }
  Table->GetIndexes()->Append(index.get());
}

// Table is the side referred to and Foreign the side that holds the references. Both must already
// be appended to DB, and the fields of Table need a unique index, or the engine refuses the
// relation.
void AddRelation(DAODatabase* DB, const char* Name, const char* Table, const char* Foreign,
                 std::initializer_list<const char*> Fields) {
  TOwned<DAORelation> relation(DB->CreateRelation(Name, Table, Foreign, dbRelationCascade));
  for (const char* name : Fields) {
    TOwned<DAOField> field(relation->CreateField(name));
    // One name serves both sides, so the columns must be called the same in both tables.
    field->SetForeignName(name);
    relation->GetFields()->Append(field.get());
  }
  DB->GetRelations()->Append(relation.get());
}

// A table of the open database, to change its fields.
TOwned<DAOTableDef> TableOf(DAODatabase* DB, const char* Name) {
  return TOwned<DAOTableDef>(DB->GetTableDefs()->GetItem(Name));
}

// DAO has no question for existence, so the lookup itself is the test: an EDAOError from it counts
// as "absent".
bool HasField(DAOTableDef* Table, const char* Name) {
  try {
    TOwned<DAOField> field(Table->GetFields()->GetItem(Name));
    return true;
  } catch (const EDAOError&) {
    return false;
  }
}

// Walks the collection instead of waiting for a lookup to fail, so a missing index raises nothing.
bool HasIndex(DAOTableDef* Table, const char* Name) {
  DAOIndexes* indexes = Table->GetIndexes();
  for (short i = 0, n = indexes->GetCount(); i < n; ++i) {
    TOwned<DAOIndex> index(indexes->GetItem(i));
    if (index->GetName() == Name) return true;  // names compared exactly
  }
  return false;
}

// Sets fields of the first Options row.
void EditOptions(DAODatabase* DB, std::initializer_list<std::pair<const char*, Variant>> Values) {
  TOwned<DAORecordset> rs(DB->OpenRecordset("Options", dbOpenTable));
  // Without a row nothing is written and nothing raised; the function never adds the row itself.
  if (rs->GetEOF()) return;
  rs->Edit();
  for (const auto& [name, value] : Values) rs->SetCollect(name, value);
  rs->Update();
}

void BuildOptions(DAODatabase* DB) {
  TOwned<DAOTableDef> t(DB->CreateTableDef("Options"));
  AddFields(t.get(), {{"Group", dbText, 50, false, false},
                      {"style", dbText, 12, false, false},
                      {"pwdsystray", dbBoolean, 0, false, false},
                      {"DBMaintCount", dbLong, 0, false, false},
                      {"DBMaintFreq", dbLong, 0, false, false},
                      {"showpassword", dbLong, 0, false, false},
                      {"showpasswordgrid", dbLong, 0, false, false},
                      {"promptpassword", dbBoolean, 0, false, false},
                      {"expirewarning", dbLong, 0, false, false}});
  DB->GetTableDefs()->Append(t.get());
}

void BuildGroups(DAODatabase* DB) {
  TOwned<DAOTableDef> t(DB->CreateTableDef("Groups"));
  AddFields(t.get(), {{"GroupID", dbLong, 0, true, false},
                      {"Name", dbText, 50, false, false},
                      {"Parent", dbLong, 0, false, false}});
  // The GroupsPassword relation refers to GroupID, which needs this unique index.
  AddIndex(t.get(), {"Groups", {"GroupID"}, true, true, false, -1});
  DB->GetTableDefs()->Append(t.get());
}

void BuildPasswords(DAODatabase* DB) {
  TOwned<DAOTableDef> t(DB->CreateTableDef("Passwords"));
  AddFields(t.get(), {{"GroupID", dbLong, 0, false, false},
                      {"PasswordID", dbLong, 0, true, false},
                      {"Description", dbText, 255, false, false},
                      {"ID", dbText, 255, false, true},
                      {"Password", dbText, 255, false, true},
                      {"ExpireDate", dbDate, 0, false, false},
                      {"AssignDate", dbDate, 0, false, false},
                      {"URL", dbText, 255, false, true},
                      {"Notes", dbMemo, 0, false, true},
                      {"Email", dbText, 255, false, true},
                      {"Url2", dbText, 255, false, true},
                      {"ID2", dbText, 255, false, true}});
  // The PasswordHistory relation refers to this pair of fields, so the key has to cover both.
  AddIndex(t.get(), {"PrimaryKey", {"GroupID", "PasswordID"}, true, false, true, 0});
  AddIndex(t.get(), {"GroupKey", {"GroupID"}, false, false, true, -1});
  AddIndex(t.get(), {"PasswordKey", {"PasswordID"}, false, false, true, -1});
  DB->GetTableDefs()->Append(t.get());
}

void BuildHistory(DAODatabase* DB) {
  TOwned<DAOTableDef> t(DB->CreateTableDef("History"));
  AddFields(t.get(), {{"HistoryID", dbLong, 0, true, false},
                      {"GroupID", dbLong, 0, false, false},
                      {"PasswordID", dbLong, 0, false, false},
                      {"DateChange", dbDate, 0, false, false},
                      {"FieldName", dbText, 20, false, true},
                      {"OldValue", dbText, 255, false, true},
                      {"NewValue", dbText, 255, false, true}});
  AddIndex(t.get(), {"HistoryTableIndex", {"HistoryID"}, true, true, false, -1});
  DB->GetTableDefs()->Append(t.get());
}

// Because the relation cascades, deleting an account deletes its history, and a new GroupID in an
// account is carried into its history rows.
void RelateHistory(DAODatabase* DB) {
  AddRelation(DB, "PasswordHistory", "Passwords", "History", {"GroupID", "PasswordID"});
}

const char* const kSampleGroups[] = {"Email Accounts", "Web Discussion Boards", "Misc Accounts",
                                     "Banking / Investing", "Shareware"};

// The order matters: relations need their tables, and the sample step edits the Options row, so
// that row is added first.
void BuildDatabase(const AnsiString& FileName, const AnsiString& Password, bool Samples) {
  TOwned<DAODBEngine> engine(CreateDBEngine());
  TOwned<DAOWorkspace> workspace(engine->GetWorkspaces()->GetItem(0));
  TOwned<DAODatabase> db(workspace->CreateDatabase(
      FileName, ";LANGID=0x0409;CP=1252;COUNTRY=0;pwd=" + Password, dbCreateOptions));
  BuildOptions(db.get());
  BuildGroups(db.get());
  BuildPasswords(db.get());
  BuildHistory(db.get());
  // Cascades as well: deleting a group deletes its accounts, and through PasswordHistory their
  // history.
  AddRelation(db.get(), "GroupsPassword", "Groups", "Passwords", {"GroupID"});
  RelateHistory(db.get());
  {
    TOwned<DAORecordset> rs(db->OpenRecordset("Options", dbOpenTable));
    rs->AddNew();
    rs->SetCollect("pwdsystray", true);
    rs->SetCollect("style", "None");
    rs->SetCollect("dbMaintCount", 100);
    rs->SetCollect("dbMaintFreq", 100);
    rs->SetCollect("showpassword", 1);
    rs->SetCollect("showpasswordgrid", 1);
    rs->SetCollect("promptpassword", true);
    rs->SetCollect("expirewarning", 7);
    rs->Update();
  }
  if (Samples) {
    {
      TOwned<DAORecordset> rs(db->OpenRecordset("Groups", dbOpenTable));
      for (const char* name : kSampleGroups) {
        // GroupID is not set, since the engine numbers it.
        rs->AddNew();
        rs->SetCollect("name", name);
        rs->SetCollect("Parent", 0);
        rs->Update();
      }
    }
    // The text repeats the first entry of kSampleGroups and must change with it. Without samples
    // the field "Group" is left unset.
    EditOptions(db.get(), {{"Group", Variant("Email Accounts")}});
  }
  // Released in reverse order: the database closes with its last object.
}

}  // namespace

void CreateNewDatabase(const AnsiString& FileName, const AnsiString& Password, bool Samples) {
  CheckNewMasterPassword(Password);
  // Under the program's own mark: a file of the user's beside the new one is
  // never taken for the building's.
  AnsiString building = NewDatabaseWorkName(FileName);
  // Stands outside the try on purpose of order: when the name is taken by a file that is no
  // database copy this raises, and the handler below must not delete that file.
  RemoveLeftWorkFile(building);
  try {
    BuildDatabase(building, Password, Samples);
    // A journal is named after its file, so after the rename it would stay behind under the work
    // name.
    DeleteJournal(building);
    // Up to this step a file already at FileName has not been touched, so an earlier error leaves
    // it as it was.
    ReplaceFileWith(building, FileName);
  } catch (...) {
    // BuildDatabase has released its DAO objects by now, also when it raised, so the engine no
    // longer holds the file.
    DeleteFile(building);
    DeleteJournal(building);
    throw;
  }
  // A journal of the file that was replaced belongs to no database now.
  DeleteJournal(FileName);
}

// Both answers are fetched before any file is touched. C++ does not fix the order in which the two
// arguments are evaluated, so Notify must not depend on it.
void CreateNewDatabase(const AnsiString& FileName, IStoreNotify& Notify) {
  CreateNewDatabase(FileName, Notify.NewDatabasePassword(), Notify.NewDatabaseSamples());
}

// Adding a field that exists raises an error, so the caller must choose the upgrade by the
// database's version and run it once.
void UpgradeAccountFields(DAODatabase* DB) {
  {
    TOwned<DAOTableDef> t = TableOf(DB, "Passwords");
    for (const char* name : {"Email", "Url2", "ID2"}) AddAccountText(t.get(), name);
  }
  {
    TOwned<DAOTableDef> t = TableOf(DB, "Groups");
    AddFields(t.get(), {{"Parent", dbLong, 0, false, false}});
  }
  {
    TOwned<DAOTableDef> t = TableOf(DB, "Options");
    AddFields(t.get(), {{"expirewarning", dbLong, 0, false, false},
                        {"showpasswordgrid", dbLong, 0, false, false}});
  }
  // The new columns are empty in the existing row; it gets the values BuildDatabase gives a new
  // one, 7 and 1.
  EditOptions(DB, {{"expirewarning", Variant(7)}, {"showpasswordgrid", Variant(1)}});
}

// Overlaps with UpgradeAccountFields in Parent and showpasswordgrid, so a database takes one of
// the two, not both.
void UpgradeGroupsTree(DAODatabase* DB) {
  {
    TOwned<DAOTableDef> t = TableOf(DB, "Groups");
    AddFields(t.get(), {{"Parent", dbLong, 0, false, false}});
  }
  {
    TOwned<DAOTableDef> t = TableOf(DB, "Options");
    AddFields(t.get(), {{"showpasswordgrid", dbLong, 0, false, false}});
  }
  EditOptions(DB, {{"showpasswordgrid", Variant(1)}});
}

// The table comes first because the relation needs it; Passwords must already have its key over
// GroupID and PasswordID.
void CreateHistoryTable(DAODatabase* DB) {
  BuildHistory(DB);
  RelateHistory(DB);
}

// Each column is replaced in four steps: add a temporary one, copy every row, delete the old one,
// rename the temporary one. Two columns can share a temporary name because it is free again after
// the rename: "URLTemp" becomes "URL" before the "URL2" round adds it anew. Field names ignore
// case in DAO, so "URL2" finds the "Url2" of UpgradeAccountFields and leaves it spelled "URL2".
void UpgradePasswordColumns(DAODatabase* DB) {
  static const std::pair<const char*, const char*> kColumns[] = {
      {"URL", "URLTemp"},         {"URL2", "URLTemp"},     {"ID", "IDTemp"},
      {"ID2", "IDTemp"},          {"Password", "PwdTemp"}, {"Email", "EmailTemp"},
      {"Description", "DescTemp"}};
  for (const auto& [column, temp] : kColumns) {
    {
      TOwned<DAOTableDef> t = TableOf(DB, "Passwords");
      AddAccountText(t.get(), temp);
    }
    {
      // The recordset lives in its own block, since the engine will not change the fields of a
      // table that is open in one.
      TOwned<DAORecordset> rs(DB->OpenRecordset("Passwords", dbOpenTable));
      for (; !rs->GetEOF(); rs->MoveNext()) {
        rs->Edit();
        rs->SetCollect(temp, rs->GetCollect(column));
        rs->Update();
      }
    }
    TOwned<DAOTableDef> t = TableOf(DB, "Passwords");
    // The old column has to go before the rename, as a table cannot hold two fields of one name.
    t->GetFields()->Delete(column);
    TOwned<DAOField> field(t->GetFields()->GetItem(temp));
    field->SetName(column);
  }
  // Left by older versions; not every database has all three.
  TOwned<DAOTableDef> t = TableOf(DB, "Passwords");
  if (HasField(t.get(), "ShowAccount")) t->GetFields()->Delete("ShowAccount");
  // The index goes before the field of the same name, because the engine refuses to delete a field
  // that an index uses.
  if (HasIndex(t.get(), "KeySequence")) t->GetIndexes()->Delete("KeySequence");
  if (HasField(t.get(), "KeySequence")) t->GetFields()->Delete("KeySequence");
}

// A result that is no plain database answers false, while an error of the scrambler is passed on
// to the caller; Target is deleted in both cases.
bool ConvertLegacyDatabase(const AnsiString& Password, const AnsiString& Source,
                           const AnsiString& Target) {
  TCryptFile* scrambler = Create<TCryptFile>(nullptr);
  try {
    scrambler->SetIntKey(LegacyDatabaseIntKey);
    // The legacy key is the password's first four characters; a shorter one is
    // zero padded by the scrambler.
    scrambler->SetPassword(Password.substr(0, 4));
    scrambler->SetInfile(Source);
    scrambler->SetOutfile(Target);
    scrambler->Unscramble();
    // Freed before Target is examined below, so that the scrambler is done with its files by then.
    FreeAndNil(scrambler);
  } catch (...) {
    FreeAndNil(scrambler);
    DeleteFile(Target);
    throw;
  }
  // A wrong password leaves no output, or one that is no database.
  if (FileExists(Target) && IsPlainDatabaseFile(Target)) return true;
  DeleteFile(Target);
  return false;
}

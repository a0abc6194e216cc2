// The datasets over the engine library: the session that starts and stops the
// engine, database connections named by engine aliases, queries and tables.
// They reach the engine only through the entries of the engine binding (Bde.h),
// so every query the program runs goes through that binding.
#pragma once

#include "DB.h"
#include "OdaEngine.h"
#include "StartupTable.h"
#include "TypInfo.h"

class TDatabase;
class TEngineDataSet;

// The engine's session. The default session ("Default") starts the engine at
// the first connection and stops it when the unit shuts down.
class TSession : public TComponent {
  KL_CLASS_EXTERN(TSession, TComponent)
 public:
  explicit TSession(TComponent* AOwner);
  ~TSession() override;
  void BeforeDestruction() override;

  const AnsiString& SessionName() const { return sessionName_; }
  void SetSessionName(const AnsiString& Value) { sessionName_ = Value; }
  // Whether the engine is started for this session.
  bool Active() const { return started_; }
  void Open();
  // Closes every database of the session and stops the engine.
  void Close();

  int DatabaseCount() const { return static_cast<int>(databases_.size()); }
  TDatabase* Databases(int Index) const { return databases_.at(Index); }
  // The database of that name (ignoring case), or nil.
  TDatabase* FindDatabase(const AnsiString& DatabaseName) const;
  // The database of that name, connected; one the session makes itself when
  // there is none (a temporary database, freed when its last dataset closes).
  TDatabase* OpenDatabase(const AnsiString& DatabaseName);
  // Frees a temporary database without datasets.
  void CloseDatabase(TDatabase* Database);

  // The user tables of a database (names matching Pattern, "*.*" or "*" for
  // all; Extensions and system tables as asked), sorted, into List.
  void GetTableNames(const AnsiString& DatabaseName, const AnsiString& Pattern, bool Extensions,
                     bool SystemTables, TStrings* List);

 private:
  friend class TDatabase;
  void AddDatabase(TDatabase* Database);
  void RemoveDatabase(TDatabase* Database);

  AnsiString sessionName_ = "Default";
  bool started_ = false;
  std::vector<TDatabase*> databases_;
};

// The default session; made on first use and freed by the unit's shut-down.
TSession* Session();

// The unit's entry for the program's start-up table: its shut-down closes the
// default session, which stops the engine.
extern const TUnitEntry DBTablesUnit;

// A connection to a database file named by an engine alias: the Path value
// under HKEY_CURRENT_USER "Software\Opus\DirectAccess\Configuration\Aliases\<alias>".
// Params "PWD=<password>" carries the database password. The engine learns the
// program's date order and separator when it connects and whenever they change.
class TDatabase : public TComponent {
  KL_CLASS_META_EXTERN(TDatabase, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TDatabase(TComponent* AOwner);
  ~TDatabase() override;
  void BeforeDestruction() override;
  void Loaded() override;

  const AnsiString& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const AnsiString& Value);
  // The alias connected to; the database name names it when this is empty.
  const AnsiString& AliasName() const { return aliasName_; }
  void SetAliasName(const AnsiString& Value);
  TStrings* Params() const { return params_.get(); }
  void SetParams(TStrings* Value) { params_->Assign(Value); }
  bool LoginPrompt() const { return loginPrompt_; }
  void SetLoginPrompt(bool Value) { loginPrompt_ = Value; }
  const AnsiString& SessionName() const { return sessionName_; }
  void SetSessionName(const AnsiString& Value);
  TSession* Session() const;
  // The engine always opens a database exclusively; the setting is kept.
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool Value) { exclusive_ = Value; }
  // Made by the session for a dataset that named no database of its own.
  bool Temporary() const { return temporary_; }
  void SetTemporary(bool Value) { temporary_ = Value; }

  bool Connected() const { return handle_ != nullptr; }
  // A wrong password, an unknown alias or a file that is no database raise
  // EDatabaseError and leave the file as it was.
  void SetConnected(bool Value);
  void Open() { SetConnected(true); }
  // Closes every dataset of the database first.
  void Close() { SetConnected(false); }
  void CloseDataSets();
  // The engine's handle of the open database (nil while closed).
  hOdaDb EngineHandle() const { return handle_; }
  // The DAO database object of the open connection, made on first use by the
  // DAO library beside the program; nil while closed. The database holds one
  // reference; after the connection closes, the DAO objects made on it refuse
  // every call.
  IDispatch* Handle();
  // The file the alias named when the database connected.
  const AnsiString& FileName() const { return fileName_; }

  // A transaction: the changes made on the connection from StartTransaction
  // on are kept by Commit and undone by Rollback. Closing the connection
  // meanwhile undoes them. One transaction at a time; each needs the
  // connection open and raises EDatabaseError otherwise.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return inTransaction_; }

  int DataSetCount() const { return static_cast<int>(dataSets_.size()); }
  TEngineDataSet* DataSets(int Index) const { return dataSets_.at(Index); }

 private:
  friend class TEngineDataSet;
  friend class TSession;
  void DoConnect();
  void DoDisconnect();
  void ApplyDateSettings(TObject* Sender);
  void AttachDataSet(TEngineDataSet* DataSet);
  void DetachDataSet(TEngineDataSet* DataSet);

  AnsiString databaseName_, aliasName_, sessionName_ = "Default", fileName_;
  std::unique_ptr<TStringList> params_;
  bool loginPrompt_ = true;
  bool exclusive_ = false;
  bool temporary_ = false;
  bool streamedConnected_ = false;
  bool registered_ = false;  // in the default session's list
  bool closing_ = false;     // closing its datasets
  bool inTransaction_ = false;
  hOdaDb handle_ = nullptr;
  IDispatch* dao_ = nullptr;
  std::vector<TEngineDataSet*> dataSets_;
};

// What queries and tables share: a database by name and a record source over
// an engine cursor. Values cross to the engine by the field type of each field.
class TEngineDataSet : public TDataSet {
  KL_CLASS_META_EXTERN(TEngineDataSet, TDataSet, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TEngineDataSet(TComponent* AOwner);
  ~TEngineDataSet() override;
  void BeforeDestruction() override;

  const AnsiString& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const AnsiString& Value);
  // The connected database while the dataset is open, else nil.
  TDatabase* Database() const { return database_; }
  // The engine cursor while open. The dataset knows which record the cursor
  // is on: it is moved through the dataset only.
  hOdaCur Handle() const { return cursor_; }
  // The engine cursor was moved from outside (set to another cursor's
  // record): the dataset goes to the record the cursor is on.
  void CursorPosChanged();

 protected:
  friend class TDatabase;
  // The database is about to close: the dataset lets go of it.
  virtual void DatabaseClosing();
  // Whether the dataset keeps its database while closed (a prepared statement).
  virtual bool HoldsDatabase() const { return false; }
  // Opens the engine cursor of the dataset on the open database.
  virtual hOdaCur CreateCursor(TDatabase* Database) = 0;
  // The connected database of DatabaseName (opened when needed).
  TDatabase* OpenDatabase();
  void ReleaseDatabase();

  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return cursor_ != nullptr; }
  int InternalRecordCount() override;
  bool InternalGetFieldValue(int Record, int FieldNo, Variant& Value) override;
  // The engine's cursor holds its records in memory.
  bool KeepsReadValues() const override { return false; }
  AnsiString InternalGetBookmark(int Record) override;
  int InternalFindBookmark(const AnsiString& Bookmark) override;
  int InternalPostRecord(int Record, const TRecordValues& Values) override;
  int InternalInsertRecord(int Position, const TRecordValues& Values) override;
  void InternalDeleteRecord(int Record) override;
  void InternalRefresh() override;
  bool GetCanModify() const override;

  // Raises EDatabaseError with the engine's message when Result is not 0.
  void Check(OdaResult Result);

 private:
  void GotoRecord(int Record);
  void WriteValues(const TRecordValues& Values);
  OdaCursorInfo Info() const;

  AnsiString databaseName_;
  TDatabase* database_ = nullptr;
  hOdaCur cursor_ = nullptr;
  int positioned_ = -1;          // the record the engine cursor is on, -1 when not known
  std::vector<uint16_t> types_;  // DAO type of each field, by FieldNo - 1
};

// A dataset of an SQL statement in the engine's dialect with ":name"
// parameters. Replacing the text closes the query and re-reads the parameters
// (keeping the values of those whose names stay). With a DataSource the
// parameters without a value take the master's fields of the same names, and
// the query opens again whenever the master's record changes.
class TQuery : public TEngineDataSet {
  KL_CLASS_EXTERN(TQuery, TEngineDataSet)
  KL_PUBLISHED()
 public:
  explicit TQuery(TComponent* AOwner);
  ~TQuery() override;
  void BeforeDestruction() override;

  TStrings* SQL() const { return sql_.get(); }
  void SetSQL(TStrings* Value) { sql_->Assign(Value); }
  TParams* Params() const { return params_.get(); }
  void SetParams(TParams* Value) { params_->AssignValues(Value); }
  int ParamCount() const { return params_->Count(); }
  TParam* ParamByName(const AnsiString& Name) const { return params_->ParamByName(Name); }
  // An updatable result when the statement reads plain fields of one table.
  bool RequestLive() const { return requestLive_; }
  void SetRequestLive(bool Value);

  bool Prepared() const { return explicitPrepare_; }
  // Prepares the statement ahead of its runs; it stays prepared while the
  // query closes and opens, until UnPrepare or a new text.
  void Prepare();
  void UnPrepare();
  // Runs a statement that returns no records.
  void ExecSQL();
  // Rows the last ExecSQL changed.
  int RowsAffected() const { return rowsAffected_; }

 protected:
  hOdaCur CreateCursor(TDatabase* Database) override;
  void InternalClose() override;
  void DatabaseClosing() override;
  bool HoldsDatabase() const override;

 private:
  void QueryChanged(TObject* Sender);
  void PrepareStatement();
  void FreeStatement();
  void BindParams();

  std::unique_ptr<TStringList> sql_;
  TOwnedPtr<TParams> params_;
  bool requestLive_ = false;
  hOdaStmt stmt_ = nullptr;
  bool explicitPrepare_ = false;
  int rowsAffected_ = -1;
};

// One index of a table as the engine lists it.
struct TTableIndexDef {
  AnsiString Name;
  AnsiString Fields;  // ';'-separated
  bool Primary = false;
  bool Unique = false;
  bool Descending = false;
  bool CaseInsensitive = false;
};

// All records of one table, updatable; in the order of the current index
// (IndexName, or the fields of IndexFieldNames ascending), else as stored.
class TTable : public TEngineDataSet {
  KL_CLASS_EXTERN(TTable, TEngineDataSet)
  KL_PUBLISHED()
 public:
  explicit TTable(TComponent* AOwner) : TEngineDataSet(AOwner) {}

  const AnsiString& TableName() const { return tableName_; }
  void SetTableName(const AnsiString& Value);

  // The table's indexes, read from the engine at each opening.
  const std::vector<TTableIndexDef>& IndexDefs() const { return indexDefs_; }
  // The index the records follow; setting it clears IndexFieldNames. While
  // open the records are read again in the new order, the current record
  // kept. An index the table does not have raises EDatabaseError.
  const AnsiString& IndexName() const { return indexName_; }
  void SetIndexName(const AnsiString& Value);
  // Fields (';'-separated) the records are ordered by; clears IndexName.
  const AnsiString& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(const AnsiString& Value);
  // The fields of the current index ("" when the records are as stored).
  AnsiString IndexFields() const;
  bool GetIsIndexField(const TField* Field) const override;

  // Key mode: after SetKey the index fields take the values to search for
  // (the record's own values stay as they are); GotoKey goes to the first
  // record whose key equals them, GotoNearest to the first whose key is at
  // or after them in the index's order (texts compare without case). Both
  // end key mode; Cancel ends it without searching.
  void SetKey();
  bool GotoKey();
  void GotoNearest();
  bool GetFieldData(const TField* Field, Variant& Value) const override;
  void SetFieldData(TField* Field, const Variant& Value) override;
  // The table sets no ranges: all its records are always in view; this only
  // ends key mode.
  void CancelRange();

 protected:
  hOdaCur CreateCursor(TDatabase* Database) override;
  void InternalClose() override;

 private:
  void ReadIndexDefs(TDatabase* Database);
  const TTableIndexDef* FindIndexDef(const AnsiString& Name) const;
  void OrderChanged();
  // The first record whose key is equal (Nearest: at or after) the key
  // buffer's; -1 when none.
  int FindKey(bool Nearest);

  AnsiString tableName_, indexName_, indexFieldNames_;
  std::vector<TTableIndexDef> indexDefs_;
  std::vector<Variant> keyValues_;  // by FieldNo - 1
  bool keyMode_ = false;
};

// The data module of the open database: the connection DB, every query the
// program runs against the database with its data source and persistent
// fields, and the handlers that keep the user interface and the change
// history in step with the data. One instance lives from start-up to shut-down;
// the queries stay closed while no database is open.
#pragma once

#include <functional>
#include <vector>

#include "DBTables.h"
#include "ExpiryQuery.h"
#include "FileTransfer.h"
#include "LookupQuery.h"
#include "OpenedFile.h"
#include "StoreNotify.h"
#include "StoreState.h"

class TDM : public TDataModule {
  KL_CLASS_EXTERN(TDM, TDataModule)
 public:
  // State and Notify belong to the application and outlive the module.
  TDM(TComponent* AOwner, TStoreState& State, IStoreNotify& Notify);

  TStoreState& State() const { return state_; }
  IStoreNotify& Notify() const { return notify_; }

  // The file that the open made plain and connected, held until the close:
  // the close encrypts that file only, never another that took its place.
  TOpenedFile OpenedFile;

  TDatabase* DB;

  TQuery* qryGroups;
  TQuery* qryPasswords;
  TQuery* qryHistory;
  TQuery* qryHistoryAll;
  TQuery* qryOptions;
  TQuery* qryExpired;
  TQuery* qryExpireWarn;
  TQuery* qryFind;
  TQuery* qryExport;
  TQuery* qryRptPasswords;
  TQuery* qryTransfer;
  TQuery* qryTemp;
  TQuery* qryLookupPasswords;
  TQuery* qryLookupID;
  TQuery* qryLookupID2;
  TQuery* qryLookupURL;
  TQuery* qryLookupURL2;
  TQuery* qryLookupEmail;

  TDataSource* DSGroups;
  TDataSource* DSPasswords;
  TDataSource* DSHistory;
  TDataSource* DSHistoryAll;
  TDataSource* DSOptions;
  TDataSource* DSExpired;
  TDataSource* DSExpireWarn;
  TDataSource* DSFind;
  TDataSource* DSExport;
  TDataSource* DSLookupPasswords;
  TDataSource* DSLookupID;
  TDataSource* DSLookupID2;
  TDataSource* DSLookupURL;
  TDataSource* DSLookupURL2;
  TDataSource* DSqryLookupEmail;

  // The fields the handlers and the application's forms work with; the
  // other persistent fields are owned components named after their query
  // and field ("qryExpiredRemaining").
  TIntegerField* qryGroupsGroupID;
  TStringField* qryGroupsName;
  TIntegerField* qryGroupsParent;
  TStringField* qryPasswordsDescription;
  TStringField* qryPasswordsID;
  TStringField* qryPasswordsPassword;
  TDateTimeField* qryPasswordsAssignDate;
  TDateTimeField* qryPasswordsExpireDate;
  TStringField* qryPasswordsEmail;
  TStringField* qryPasswordsURL;
  TStringField* qryPasswordsURL2;
  TStringField* qryPasswordsID2;
  TMemoField* qryPasswordsNotes;
  TIntegerField* qryPasswordsGroupID;
  TIntegerField* qryPasswordsPasswordID;
  TDateTimeField* qryHistoryDateChange;

  // Re-reads the distinct values the account editors offer and the expiry
  // list (each a scan of every account), when the lists cannot follow what
  // changed by counting.
  void RefreshLookupQueries();
  // The lookup lists (those in use) and the expiry list were just read in
  // full, as the open reads them: saves change them by the values they change
  // from now on, without reading every account again.
  void LookupListsRead();
  // The distinct values are read (each a scan of every account) only while
  // the drop-down editors that offer them are in use; on by default. Turned
  // on while a database is open, they are read at once; turned off, closed.
  void SetLookupListsInUse(bool Value);
  bool LookupListsInUse() const { return lookupListsInUse_; }
  // The queries of the distinct values, in the order they are read.
  std::vector<TQuery*> LookupQueries() const;
  // Deletes the groups Roots with every group below them, in one
  // transaction: the branches are gathered in one reading of Groups, and
  // the groups go by a few hundred keys to a statement, which Run executes;
  // their accounts and the accounts' history go with them as with a group's
  // own delete. A failure part-way deletes nothing. The groups query is
  // left as it was: the caller reads it again.
  void DeleteGroupBranches(const std::vector<int>& Roots,
                           const std::function<void(const AnsiString&)>& Run);
  // Inserts one History row for the current account: the field's label, its
  // old and its new value, stamped with the clock to the second.
  void AddHistoryRecord(const AnsiString& FieldName, const AnsiString& OldValue,
                        const AnsiString& NewValue);

  // The handlers, as the components' events call them.
  void DataModuleCreate(TObject* Sender);
  void qryPasswordsAfterInsert(TDataSet* DataSet);
  void qryPasswordsBeforeEdit(TDataSet* DataSet);
  void qryPasswordsBeforePost(TDataSet* DataSet);
  void qryPasswordsAfterPost(TDataSet* DataSet);
  void qryPasswordsBeforeDelete(TDataSet* DataSet);
  void qryPasswordsAfterDelete(TDataSet* DataSet);
  void qryGroupsBeforePost(TDataSet* DataSet);
  void qryGroupsAfterPost(TDataSet* DataSet);
  void qryGroupsAfterDelete(TDataSet* DataSet);
  void DSPasswordsDataChange(TObject* Sender, TField* Field);
  void DSHistoryDataChange(TObject* Sender, TField* Field);
  void DSHistoryAllDataChange(TObject* Sender, TField* Field);
  // Data changed since the open: the status bar shows it.
  void MarkModified();

 protected:
  // What the module's creation reads of its surroundings: the first
  // argument of the command line (empty when none) and the screen's
  // resolution.
  virtual AnsiString CommandLineDatabase() const;
  virtual int ScreenPixelsPerInch() const;

 private:
  // The groups Roots with every group below them (each once, also in a
  // parent loop), from one reading of the whole table.
  std::vector<int> GroupBranches(const std::vector<int>& Roots);
  // When none of Roots (a few hundred at most) has a child group: Childless
  // is set and the answer is those of Roots that exist, read without the
  // rest of the table. Otherwise Childless is false and the answer empty.
  std::vector<int> ChildlessGroups(const std::vector<int>& Roots, bool& Childless);
  void CreateQueries();
  void CreateFields();
  // The snapshot of the current account (empty values for a new one).
  void TakeSnapshot();
  // One History row for each tracked field that differs from the snapshot,
  // all in one transaction (the account post's, when one is open). Answers
  // the labels of the fields that changed.
  std::vector<AnsiString> WriteHistory();
  // After a post: the lookups of the fields the post changed, by the old and
  // the new value of each, and the expiry list by the account's row when
  // what it shows changed (re-reading either is a scan of every account).
  void RefreshLookupsAfterPost(const std::vector<AnsiString>& Changed);
  // After a delete: the lookups lose the account's values, the expiry list
  // its row, without reading the other accounts.
  void RefreshLookupsAfterDelete();
  TExpiryQuery* Expiry() const;
  // The highest account number there is (0 for none).
  int LastAccountID();
  void TakeLookupSnapshot();
  // Ends the transaction the account post opened: commits the row and its
  // history rows together.
  void CommitAccountPost();

  TStoreState& state_;
  IStoreNotify& notify_;
  // The post of an account row opened a transaction that the after-post
  // handler commits.
  bool accountPostOpen_ = false;
  // Accounts changed in other ways than a post (a deleted group takes its
  // accounts along): the next post re-reads every lookup.
  bool lookupsStale_ = true;
  bool lookupListsInUse_ = true;
  // Each lookup with the account field it lists, and that field's value
  // before the edit (Null for a new account).
  struct TLookupList {
    TLookupQuery* query;
    TField* field;
    Variant before;
  };
  std::vector<TLookupList> lookupLists_;
  // Whether the post changes the value of the lookup's field.
  bool LookupChanged(const TLookupList& List) const;
  // The highest account number when the lookups were read, or since then by
  // a post of this module: accounts added otherwise (imports, copies) are not
  // in the lists.
  int listsLastAccount_ = 0;
  // The account's group before the edit (-1 for a new account), and the day
  // the expiry list was last read (its days remaining count from today).
  int snapshotGroup_ = -1;
  int expiredDay_ = 0;
  // The account being deleted.
  int deletedAccount_ = 0;
  // A group the expiry list shows was renamed since the list was read.
  bool expiredStale_ = false;
};

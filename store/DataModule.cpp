/*
 * Builds the store's database connection, queries, data sources and fields in code, and handles
 * the events they raise. Editing an account first keeps its old values; the write opens a
 * transaction unless one is open, and the after-post handler adds the history rows, commits and
 * brings the lookup and expiry lists up to date. Those lists are adjusted for the one account
 * where possible; lookupsStale_ and expiredStale_ ask a later save for a full reading. Deleting
 * groups gathers whole branches and removes them in one transaction. The user interface is reached
 * through notify_, while state_ carries settings, old values and the modified flag.
 */
#include "DataModule.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "DatabasePath.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "Forms.h"
#include "IniFiles.h"
#include "StoreHelpers.h"

namespace {

// Takes back a transaction after a failure; a failing rollback is dropped,
// as the failure that led here is the one to report.
void RollBackAfterFailure(TDatabase* Db) {
  try {
    Db->Rollback();
  } catch (...) {
  }
}

// A persistent field of DataSet, owned by the module and named after the
// query and the field.
template <class F>
F* AddField(TComponent* Module, TDataSet* DataSet, const AnsiString& FieldName, int Size = 0) {
  F* field = Create<F>(Module);
  // The component name joins the two names: qryPasswords and Email give qryPasswordsEmail. Two
  // fields of one dataset therefore need different field names.
  field->SetName(DataSet->Name() + FieldName);
  field->SetFieldName(FieldName);
  // A size of 0 means that the caller gave none, and the field class keeps its own default.
  if (Size) field->SetSize(Size);
  // Attached last, so that the dataset takes in a field whose name and size are already settled.
  field->SetDataSet(DataSet);
  return field;
}

TStringField* AddString(TComponent* Module, TDataSet* DataSet, const AnsiString& FieldName,
                        int Size) {
  return AddField<TStringField>(Module, DataSet, FieldName, Size);
}

TIntegerField* AddInteger(TComponent* Module, TDataSet* DataSet, const AnsiString& FieldName) {
  return AddField<TIntegerField>(Module, DataSet, FieldName);
}

TDateTimeField* AddDateTime(TComponent* Module, TDataSet* DataSet, const AnsiString& FieldName,
                            const AnsiString& DisplayFormat) {
  TDateTimeField* field = AddField<TDateTimeField>(Module, DataSet, FieldName);
  field->SetDisplayFormat(DisplayFormat);
  return field;
}

TMemoField* AddMemo(TComponent* Module, TDataSet* DataSet, const AnsiString& FieldName) {
  TMemoField* field = AddField<TMemoField>(Module, DataSet, FieldName);
  field->SetBlobType(ftMemo);
  return field;
}

// Every field of the dataset read-only.
void MakeReadOnly(TDataSet* DataSet) {
  for (int i = 0; i < DataSet->FieldCount(); ++i) DataSet->Fields()->Fields(i)->SetReadOnly(true);
}

// The account dates, long and short.
const char kLongDateFormat[] = "mmmm dd, yyyy";

}  // namespace

// The queries are created before the fields, because CreateFields attaches its fields to them and
// reads the query names to name the fields.
TDM::TDM(TComponent* AOwner, TStoreState& State, IStoreNotify& Notify)
    : TDataModule(AOwner), state_(State), notify_(Notify) {
  BeginLoading();
  SetName("DM");
  OnCreate = TNotifyEvent(this, &TDM::DataModuleCreate);

  DB = Create<TDatabase>(this);
  DB->SetName("DB");
  DB->SetDatabaseName(DatabaseAlias());
  DB->SetLoginPrompt(false);
  DB->SetSessionName("Default");
  // Replaced by the master password before every connection.
  DB->Params()->Add("CONNECT=;PWD=wqmz");

  CreateQueries();
  CreateFields();
  EndLoading();
}

namespace {

// The accounts query. The row a post writes and the history rows that the
// after-post handler adds for it are one transaction, so that a crash between
// them keeps both or neither. It begins right before the row is written (when
// no transaction of a caller is open) and ends in the after-post handler; a
// failed write undoes it at once.
class TAccountsQuery : public TQuery {
 public:
  // PostOpen refers to the module's accountPostOpen_. The query sets it when it leaves a
  // transaction open, and CommitAccountPost reads and clears it, so the two share the state of one
  // post.
  TAccountsQuery(TComponent* AOwner, bool& PostOpen) : TQuery(AOwner), postOpen_(PostOpen) {}

 protected:
  int InternalPostRecord(int Record, const TRecordValues& Values) override {
    return Written([&] { return TQuery::InternalPostRecord(Record, Values); });
  }
  int InternalInsertRecord(int Position, const TRecordValues& Values) override {
    return Written([&] { return TQuery::InternalInsertRecord(Position, Values); });
  }

 private:
  // Runs one write of a row, for an edit and an insert alike, and passes on the record number it
  // returns. On success a transaction begun here is left open on purpose, so that the history rows
  // can join it.
  template <class Write>
  int Written(Write write) {
    TDatabase* db = Database();
    // With a caller's transaction already open, own is false: nothing is begun here, the flag
    // stays clear, and the commit is left to that caller.
    const bool own = db && !db->InTransaction();
    if (own) db->StartTransaction();
    try {
      int record = write();
      // Set after the write has succeeded. A failed write is rolled back below and must not leave
      // CommitAccountPost believing that a post is waiting.
      if (own) postOpen_ = true;
      return record;
    } catch (...) {
      // Asked again, because the failure itself may already have ended the transaction.
      if (own && db->InTransaction()) RollBackAfterFailure(db);
      throw;
    }
  }

  bool& postOpen_;
};

}  // namespace

void TDM::CreateQueries() {
  auto query = [this](const char* name, bool live, std::initializer_list<const char*> lines) {
    // The name decides the class. Expiry() and the lookup lists cast to TExpiryQuery and
    // TLookupQuery without a check, so renaming qryExpired or dropping a qryLookup prefix here
    // would make those casts wrong.
    TQuery* q = nullptr;
    if (SameText(name, "qryPasswords"))
      q = Create<TAccountsQuery>(this, accountPostOpen_);
    else if (std::string_view(name).starts_with("qryLookup"))
      q = Create<TLookupQuery>(this);
    else if (SameText(name, "qryExpired"))
      q = Create<TExpiryQuery>(this);
    else
      q = Create<TQuery>(this);
    q->SetName(name);
    q->SetDatabaseName(DatabaseAlias());
    q->SetRequestLive(live);
    // The lines are added as one update, so that the query takes the statement as a whole and not
    // after every line.
    q->SQL()->BeginUpdate();
    for (const char* line : lines) q->SQL()->Add(line);
    q->SQL()->EndUpdate();
    return q;
  };
  auto source = [this](const char* name, TDataSet* dataSet) {
    TDataSource* s = Create<TDataSource>(this);
    s->SetName(name);
    s->SetDataSet(dataSet);
    return s;
  };

  qryGroups = query("qryGroups", true, {"select * from groups order by Name"});
  qryGroups->BeforePost = TDataSetNotifyEvent(this, &TDM::qryGroupsBeforePost);
  qryGroups->AfterPost = TDataSetNotifyEvent(this, &TDM::qryGroupsAfterPost);
  qryGroups->AfterDelete = TDataSetNotifyEvent(this, &TDM::qryGroupsAfterDelete);
  DSGroups = source("DSGroups", qryGroups);

  qryPasswords = query("qryPasswords", true, {"select * from passwords order by Description asc"});
  // A save passes through these in order: after-insert or before-edit keeps the old values,
  // before-post tidies the row, and after-post writes the history and updates the lists. A delete
  // has its own pair, as the row can no longer be read afterwards.
  qryPasswords->AfterInsert = TDataSetNotifyEvent(this, &TDM::qryPasswordsAfterInsert);
  qryPasswords->BeforeEdit = TDataSetNotifyEvent(this, &TDM::qryPasswordsBeforeEdit);
  qryPasswords->BeforePost = TDataSetNotifyEvent(this, &TDM::qryPasswordsBeforePost);
  qryPasswords->AfterPost = TDataSetNotifyEvent(this, &TDM::qryPasswordsAfterPost);
  qryPasswords->BeforeDelete = TDataSetNotifyEvent(this, &TDM::qryPasswordsBeforeDelete);
  qryPasswords->AfterDelete = TDataSetNotifyEvent(this, &TDM::qryPasswordsAfterDelete);
  DSPasswords = source("DSPasswords", qryPasswords);
  DSPasswords->OnDataChange = TDataChangeEvent(this, &TDM::DSPasswordsDataChange);

  // The history of the focused account: its parameter follows the account.
  qryHistory =
      query("qryHistory", true,
            {"select * from History where PasswordID = :PasswordID ", "order by DateChange desc"});
  // The parameter bears the name of a field of qryPasswords, and by that match the data source
  // supplies its value. Renaming one without the other breaks the link.
  qryHistory->ParamByName("PasswordID")->SetDataType(ftInteger);
  qryHistory->SetDataSource(DSPasswords);
  DSHistory = source("DSHistory", qryHistory);
  DSHistory->OnDataChange = TDataChangeEvent(this, &TDM::DSHistoryDataChange);

  // The join matches the group as well as the account, so a history row whose GroupID differs from
  // the account's present group is not listed.
  qryHistoryAll = query(
      "qryHistoryAll", true,
      {"SELECT Groups.Name, Passwords.Description, History.DateChange, History.FieldName, "
       "History.OldValue, History.NewValue, History.HistoryID",
       "FROM Passwords INNER JOIN (History INNER JOIN Groups ON History.GroupID = "
       "Groups.GroupID) ON (Passwords.PasswordID = History.PasswordID) AND (Passwords.GroupID = "
       "History.GroupID)",
       "ORDER BY History.DateChange DESC", " "});
  DSHistoryAll = source("DSHistoryAll", qryHistoryAll);
  DSHistoryAll->OnDataChange = TDataChangeEvent(this, &TDM::DSHistoryAllDataChange);

  qryOptions = query("qryOptions", true, {"select * from options"});
  DSOptions = source("DSOptions", qryOptions);

  // Remaining counts days from today to the date: 3 for an account that expires in three days, 0
  // for today and -1 for yesterday. It is worked out when a row is read, so it ages with the day;
  // expiredDay_ keeps track of that. Accounts without a date are left out.
  qryExpired =
      query("qryExpired", false,
            {"SELECT Groups.GroupID, Groups.Name, Passwords.PasswordID, Passwords.Description, "
             "Passwords.ExpireDate,",
             "DateDiff('D',Now(),[ExpireDate]) AS Remaining",
             "FROM Groups INNER JOIN Passwords ON Groups.GroupID = Passwords.GroupID",
             "WHERE Passwords.ExpireDate IS NOT NULL ",
             "ORDER BY Passwords.ExpireDate, Groups.Name,Passwords.Description;"});
  DSExpired = source("DSExpired", qryExpired);
  // A save reads the account it changed and its neighbours in the list alone,
  // by the account number's index.
  for (const char* line :
       {"SELECT Groups.GroupID, Groups.Name, Passwords.PasswordID, Passwords.Description, "
        "Passwords.ExpireDate,",
        "DateDiff('D',Now(),[ExpireDate]) AS Remaining",
        "FROM Groups INNER JOIN Passwords ON Groups.GroupID = Passwords.GroupID",
        "WHERE Passwords.ExpireDate IS NOT NULL AND Passwords.PasswordID IN (:First, :Second, "
        ":Third)",
        "ORDER BY Passwords.ExpireDate, Groups.Name,Passwords.Description;"})
    Expiry()->AccountsSQL()->Add(line);
  // These are the ORDER BY columns of both statements, in the same sequence. A change to the order
  // has to be made in all three places.
  Expiry()->SetOrderFields({"ExpireDate", "Name", "Description"});

  // The condition has an upper bound alone, so accounts long past their date are included. A Null
  // date fails the comparison and stays out.
  qryExpireWarn =
      query("qryExpireWarn", false,
            {"SELECT Groups.GroupID, Groups.Name, Passwords.PasswordID, Passwords.Description,",
             "Passwords.ExpireDate",
             "FROM Groups INNER JOIN Passwords ON Groups.GroupID = Passwords.GroupID ",
             "WHERE (((Passwords.ExpireDate)<=Now()+ 1227 ))",
             "ORDER BY Passwords.ExpireDate desc, Groups.Name,Passwords.Description"});
  DSExpireWarn = source("DSExpireWarn", qryExpireWarn);

  qryFind =
      query("qryFind", true,
            {"SELECT Groups.GroupID, Passwords.PasswordID, Groups.Name, Passwords.Description, "
             "Passwords.ID, Passwords.Password, Passwords.URL, Passwords.Notes",
             "FROM Groups INNER JOIN Passwords ON Groups.GroupID = Passwords.GroupID",
             "WHERE (((Passwords.ID) Like \"*:paramkeyword*\")) OR (((Passwords.Password) Like "
             "\"*:paramkeyword*\")) OR (((Passwords.URL) Like \"*:paramkeyword*\")) OR "
             "(((Passwords.Notes) Like \"*:paramkeyword*\"));",
             " "});
  DSFind = source("DSFind", qryFind);

  qryExport =
      query("qryExport", false,
            {"SELECT Groups.Name, Groups.GroupID,Passwords.PasswordID, Passwords.Description, "
             "Passwords.Password, Passwords.ID, Passwords.ID2, Passwords.ExpireDate, "
             "Passwords.AssignDate, Passwords.URL, Passwords.URL2, Passwords.Email,Passwords.Notes",
             "FROM Groups INNER JOIN Passwords ON Groups.GroupID = Passwords.GroupID",
             "ORDER BY Groups.Name, Passwords.Description;"});
  DSExport = source("DSExport", qryExport);

  qryRptPasswords =
      query("qryRptPasswords", false,
            {"SELECT Groups.Name, Passwords.Description, Passwords.ID, Passwords.Password, "
             "Passwords.ExpireDate, Passwords.AssignDate, Passwords.URL, Passwords.Notes",
             "FROM Groups INNER JOIN Passwords ON Groups.GroupID = Passwords.GroupID",
             "ORDER BY Groups.Name;"});

  qryTransfer = query("qryTransfer", false, {"select * from groups order by Name"});
  // Callers set its text before each use.
  qryTemp = query("qryTemp", true, {});

  // The lookup queries each list the distinct values of one account column, with Null left out.
  // CreateFields pairs them with the account fields that feed them.
  qryLookupPasswords = query("qryLookupPasswords", false,
                             {"SELECT Distinct Passwords.Password", "FROM Passwords",
                              "WHERE  (((Passwords.Password) Is Not Null))"});
  DSLookupPasswords = source("DSLookupPasswords", qryLookupPasswords);
  qryLookupID = query(
      "qryLookupID", false,
      {"SELECT distinct Passwords.ID", "FROM Passwords", "WHERE (((Passwords.ID) Is Not Null))"});
  DSLookupID = source("DSLookupID", qryLookupID);
  qryLookupID2 = query(
      "qryLookupID2", false,
      {"SELECT distinct Passwords.id2", "FROM Passwords", "WHERE (((Passwords.id2) Is Not Null))"});
  DSLookupID2 = source("DSLookupID2", qryLookupID2);
  qryLookupURL = query(
      "qryLookupURL", false,
      {"SELECT distinct Passwords.URL", "FROM Passwords", "WHERE (((Passwords.URL) Is Not Null))"});
  DSLookupURL = source("DSLookupURL", qryLookupURL);
  qryLookupURL2 = query("qryLookupURL2", false,
                        {"SELECT distinct Passwords.URL2", "FROM Passwords",
                         "WHERE (((Passwords.URL2) Is Not Null))"});
  DSLookupURL2 = source("DSLookupURL2", qryLookupURL2);
  qryLookupEmail = query("qryLookupEmail", false,
                         {"SELECT distinct Passwords.email", "FROM Passwords",
                          "WHERE (((Passwords.email) Is Not Null))"});
  DSqryLookupEmail = source("DSqryLookupEmail", qryLookupEmail);
}

// Gives the queries their persistent fields. A dataset that has such fields creates none for its
// other columns, so a column added to one of these statements also needs a field here before it
// can be read by name.
void TDM::CreateFields() {
  qryGroupsGroupID = AddInteger(this, qryGroups, "GroupID");
  qryGroupsName = AddString(this, qryGroups, "Name", 50);
  qryGroupsParent = AddInteger(this, qryGroups, "Parent");

  // Generic grids show none of the account fields; the application places them.
  qryPasswordsDescription = AddString(this, qryPasswords, "Description", 255);
  qryPasswordsID = AddString(this, qryPasswords, "ID", 255);
  qryPasswordsID->SetDisplayWidth(255);
  qryPasswordsPassword = AddString(this, qryPasswords, "Password", 255);
  qryPasswordsPassword->SetDisplayWidth(255);
  qryPasswordsAssignDate = AddDateTime(this, qryPasswords, "AssignDate", kLongDateFormat);
  qryPasswordsExpireDate = AddDateTime(this, qryPasswords, "ExpireDate", kLongDateFormat);
  qryPasswordsEmail = AddString(this, qryPasswords, "Email", 255);
  qryPasswordsURL = AddString(this, qryPasswords, "URL", 255);
  qryPasswordsURL->SetDisplayLabel("Web");
  qryPasswordsURL2 = AddString(this, qryPasswords, "URL2", 255);
  qryPasswordsURL2->SetDisplayLabel("Web 2");
  qryPasswordsID2 = AddString(this, qryPasswords, "ID2", 255);
  qryPasswordsID2->SetDisplayLabel("ID 2");
  qryPasswordsNotes = AddMemo(this, qryPasswords, "Notes");
  qryPasswordsNotes->SetSize(65535);
  qryPasswordsGroupID = AddInteger(this, qryPasswords, "GroupID");
  qryPasswordsGroupID->SetAlignment(taCenter);
  qryPasswordsPasswordID = AddInteger(this, qryPasswords, "PasswordID");
  qryPasswordsPasswordID->SetAlignment(taCenter);
  // The loop reaches the fields attached so far, so an account field added below it would stay
  // visible.
  for (int i = 0; i < qryPasswords->FieldCount(); ++i)
    qryPasswords->Fields()->Fields(i)->SetVisible(false);

  AddString(this, qryOptions, "Group", 50);
  AddString(this, qryOptions, "style", 12);
  AddField<TBooleanField>(this, qryOptions, "pwdsystray");
  AddInteger(this, qryOptions, "dbmaintcount");
  AddInteger(this, qryOptions, "dbmaintfreq");
  AddInteger(this, qryOptions, "showpassword");
  AddField<TBooleanField>(this, qryOptions, "promptpassword");
  AddInteger(this, qryOptions, "expirewarning");
  AddInteger(this, qryOptions, "showpasswordgrid");

  AddInteger(this, qryHistory, "HistoryID");
  AddInteger(this, qryHistory, "GroupID");
  AddInteger(this, qryHistory, "PasswordID");
  qryHistoryDateChange = AddDateTime(this, qryHistory, "DateChange", "mm/dd/yy hh:mm am/pm");
  AddField<TStringField>(this, qryHistory, "FieldName");
  AddString(this, qryHistory, "OldValue", 255);
  AddString(this, qryHistory, "NewValue", 255);

  AddString(this, qryHistoryAll, "Name", 50);
  AddString(this, qryHistoryAll, "Description", 255);
  AddDateTime(this, qryHistoryAll, "DateChange", "");
  AddField<TStringField>(this, qryHistoryAll, "FieldName");
  AddString(this, qryHistoryAll, "OldValue", 255);
  AddString(this, qryHistoryAll, "NewValue", 255);
  AddInteger(this, qryHistoryAll, "HistoryID");

  AddInteger(this, qryExpired, "GroupID");
  AddInteger(this, qryExpired, "PasswordID");
  AddString(this, qryExpired, "Name", 50);
  AddString(this, qryExpired, "Description", 100);
  AddDateTime(this, qryExpired, "ExpireDate", "mm/dd/yyyy");
  AddInteger(this, qryExpired, "Remaining")->SetAlignment(taCenter);

  AddInteger(this, qryExpireWarn, "GroupID");
  AddString(this, qryExpireWarn, "Name", 50);
  AddInteger(this, qryExpireWarn, "PasswordID");
  AddString(this, qryExpireWarn, "Description", 255);
  AddDateTime(this, qryExpireWarn, "ExpireDate", "");
  // Has to follow the last field of the query, since it marks the fields that exist when it is
  // called. The same holds for the other calls below.
  MakeReadOnly(qryExpireWarn);

  AddInteger(this, qryFind, "GroupID");
  AddInteger(this, qryFind, "PasswordID");
  AddString(this, qryFind, "Name", 50);
  AddString(this, qryFind, "Description", 255);
  AddString(this, qryFind, "ID", 255);
  AddString(this, qryFind, "Password", 255);
  AddString(this, qryFind, "URL", 255);
  // No Notes field: the searches the application runs select no notes (they
  // only search them), and a field its statement lacks would refuse to open.
  MakeReadOnly(qryFind);

  AddString(this, qryExport, "Name", 50);
  AddInteger(this, qryExport, "GroupID");
  AddInteger(this, qryExport, "PasswordID");
  for (const char* name : {"Description", "Password", "ID", "ID2"})
    AddString(this, qryExport, name, 255);
  AddDateTime(this, qryExport, "ExpireDate", "");
  AddDateTime(this, qryExport, "AssignDate", "");
  for (const char* name : {"URL", "URL2", "Email"}) AddString(this, qryExport, name, 255);
  AddMemo(this, qryExport, "Notes");
  MakeReadOnly(qryExport);

  AddString(this, qryRptPasswords, "Name", 50);
  for (const char* name : {"Description", "ID", "Password"})
    AddString(this, qryRptPasswords, name, 100);
  AddDateTime(this, qryRptPasswords, "ExpireDate", kLongDateFormat);
  AddDateTime(this, qryRptPasswords, "AssignDate", kLongDateFormat);
  AddString(this, qryRptPasswords, "URL", 100);
  AddMemo(this, qryRptPasswords, "Notes");

  AddString(this, qryLookupPasswords, "Password", 100)->SetReadOnly(true);
  AddString(this, qryLookupID, "ID", 100)->SetReadOnly(true);

  // Ties each lookup query to the account field whose values it lists. A new lookup needs a row
  // here, and an entry in LookupQueries to be opened and refreshed with the others.
  const std::pair<TQuery*, TField*> lists[] = {{qryLookupPasswords, qryPasswordsPassword},
                                               {qryLookupID, qryPasswordsID},
                                               {qryLookupID2, qryPasswordsID2},
                                               {qryLookupURL, qryPasswordsURL},
                                               {qryLookupURL2, qryPasswordsURL2},
                                               {qryLookupEmail, qryPasswordsEmail}};
  // The kept value starts as Null and is replaced when an edit, an insert or a delete begins.
  for (auto [query, field] : lists)
    lookupLists_.push_back({static_cast<TLookupQuery*>(query), field, Null()});
}

// Parameter 0 is the program itself, so the first argument is number 1. Without an argument the
// result is empty, and the registered database stays in use.
AnsiString TDM::CommandLineDatabase() const { return ParamCount() >= 1 ? ParamStr(1) : ""; }

int TDM::ScreenPixelsPerInch() const { return Screen->PixelsPerInch(); }

// ---------------------------------------------------------------------------
// The module

void TDM::DataModuleCreate(TObject*) {
  TOwned<TIniFile> ini = CreateOwned<TIniFile>(state_.IniFileName);
  AnsiString mode = ini->ReadString("Options", "dateformat", "long");
  // Any value other than "short" counts as long, a misspelt one included.
  notify_.SetDateDisplayFormats(mode == "short" ? "short" : "long");
  // A file named on the command line is opened instead of the registered one.
  AnsiString path = CommandLineDatabase();
  if (!path.empty()) SetDatabasePath(path);
  // The notice appears at exactly 120 pixels per inch, and again at each start until the ini file
  // holds largefontwarning as true. This handler reads that setting but does not write it.
  if (ScreenPixelsPerInch() == 120 && !ini->ReadBool("Options", "largefontwarning", false))
    notify_.ShowLargeFontsNotice();
}

void TDM::MarkModified() {
  // Set before the repaint, so that whatever is drawn then finds the new state.
  state_.DatabaseModified = true;
  notify_.RepaintStatusBar();
}

std::vector<TQuery*> TDM::LookupQueries() const {
  return {qryLookupPasswords, qryLookupID,   qryLookupID2,
          qryLookupURL,       qryLookupURL2, qryLookupEmail};
}

void TDM::SetLookupListsInUse(bool Value) {
  // The choice is kept even while the database is closed; in that case no query is touched.
  lookupListsInUse_ = Value;
  if (!DB->Connected()) return;
  for (TQuery* q : LookupQueries()) q->SetActive(Value);
  // Remembers the highest account number the freshly opened lists can contain. A higher number
  // found before a later save or delete means that accounts arrived by another way.
  if (Value) listsLastAccount_ = LastAccountID();
}

// The full reading, used when the lists can't be adjusted for one account. Lookup lists that are
// closed stay closed. The marks are reset last, so a reading that fails leaves the lists marked
// stale and the next save tries again.
void TDM::RefreshLookupQueries() {
  for (TQuery* q : LookupQueries())
    if (q->Active()) q->Refresh();
  qryExpired->Refresh();
  LookupListsRead();
}

// Notes that the lists match the database as of now: the highest account number, today as a whole
// day number, and nothing stale. Call it after the reading, not before.
void TDM::LookupListsRead() {
  listsLastAccount_ = LastAccountID();
  lookupsStale_ = false;
  expiredDay_ = int(Date());
  expiredStale_ = false;
}

// The cast holds because CreateQueries makes the query named qryExpired a TExpiryQuery.
TExpiryQuery* TDM::Expiry() const { return static_cast<TExpiryQuery*>(qryExpired); }

// Uses a query of its own, so the position and state of qryPasswords are not disturbed. In an
// empty table the maximum is Null, which reads as 0, so the comparisons with listsLastAccount_
// still work.
int TDM::LastAccountID() {
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->Add("select max(PasswordID) as LastID from Passwords");
  q->Open();
  return q->FieldByName("LastID")->AsInteger();
}

void TDM::TakeLookupSnapshot() {
  // Kept as variants and not as text, so that Null stays distinct from the empty text.
  for (TLookupList& l : lookupLists_) l.before = l.field->Value();
}

bool TDM::LookupChanged(const TLookupList& List) const {
  // Compared exactly: letter case, and Null against the empty text, both
  // matter to the lists.
  const Variant now = List.field->Value();
  const bool noBefore = List.before.IsNull() || List.before.IsEmpty();
  const bool noNow = now.IsNull() || now.IsEmpty();
  // If one side has no value, the account changed the list exactly when the other side has one:
  // Null to "amy" is a change, Null to Null is not. With two values the texts decide, so "Bob" to
  // "bob" is a change.
  return noBefore || noNow ? noBefore != noNow : List.before.AsString() != now.AsString();
}

// Brings the lists in line with the account just posted, by the cheapest way that is correct: a
// full reading if they are stale, otherwise the changed values alone. Changed holds the labels
// from WriteHistory. It relies on the values kept before the edit, so it must run before another
// edit replaces them.
void TDM::RefreshLookupsAfterPost(const std::vector<AnsiString>& Changed) {
  // A lookup whose statement was given another form than its own read no
  // counts with its values: it is read again.
  const bool uncounted = std::any_of(lookupLists_.begin(), lookupLists_.end(), [&](auto& l) {
    // A closed list, or one whose column did not change, does not force a reading.
    return l.query->Active() && !l.query->CountsKnown() && LookupChanged(l);
  });
  if (lookupsStale_ || uncounted) {
    RefreshLookupQueries();
    return;
  }
  // A list is handed the old and the new value of its column, such as "bob" and "amy". Lists whose
  // column kept its value are passed over.
  for (TLookupList& l : lookupLists_)
    if (LookupChanged(l)) l.query->AccountChanged(l.before, l.field->Value());
  // With 40 as the highest known number, saving account 7 keeps 40, while a new account 41 raises
  // it to 41. Without this step the next save would find 41 above 40, take the account for an
  // import and read every list again.
  listsLastAccount_ = std::max(listsLastAccount_, qryPasswordsPasswordID->AsInteger());
  // The labels compared here are the ones WriteHistory gives its changes. Rewording one there
  // without changing it here would leave the expiry list out of date.
  auto changed = [&](const char* label) {
    return std::find(Changed.begin(), Changed.end(), label) != Changed.end();
  };
  // The expiry list shows the group's name, the description and the date: a
  // change of one of them moves the account's row, read alone. A new day
  // changes the days left of every row.
  if (!changed("Description") && !changed("Date Expire") &&
      snapshotGroup_ == qryPasswordsGroupID->AsInteger() && expiredDay_ == int(Date()))
    return;
  // The order of the tests matters: the single row is tried only while the list is current and was
  // read today. If AccountChanged returns false, the whole list is read instead.
  if (expiredStale_ || expiredDay_ != int(Date()) ||
      !Expiry()->AccountChanged(qryPasswordsPasswordID->AsInteger())) {
    qryExpired->Refresh();
    expiredDay_ = int(Date());
    expiredStale_ = false;
  }
}

// The row is already gone, so this works from what the before-delete handler kept: the old lookup
// values and the account's number.
void TDM::RefreshLookupsAfterDelete() {
  const bool uncounted = std::any_of(lookupLists_.begin(), lookupLists_.end(), [&](auto& l) {
    // Only a list in which the deleted account had a value can be affected, so the others do not
    // force a full reading.
    return l.query->Active() && !l.query->CountsKnown() && !l.before.IsNull() &&
           !l.before.IsEmpty();
  });
  if (lookupsStale_ || uncounted) {
    RefreshLookupQueries();
    return;
  }
  // Null as the new value means that the account gives up its old value and brings no other.
  for (TLookupList& l : lookupLists_) l.query->AccountChanged(l.before, Null());
  // The account's row leaves the expiry list; a new day changes every row.
  if (expiredDay_ != int(Date()) || !Expiry()->AccountChanged(deletedAccount_)) {
    qryExpired->Refresh();
    expiredDay_ = int(Date());
    expiredStale_ = false;
  }
}

// ---------------------------------------------------------------------------
// Accounts

void TDM::qryPasswordsAfterInsert(TDataSet*) {
  // A new account is compared with empty values when it is posted.
  state_.AccountSnapshot = TAccountSnapshot();
  // Differs from the group the new account gets below, so that RefreshLookupsAfterPost treats it
  // as moved and goes on to the expiry list.
  snapshotGroup_ = -1;
  for (TLookupList& l : lookupLists_) l.before = Null();
  // The group under the tree's focus, which follows qryGroups.
  qryPasswordsGroupID->SetValue(qryGroupsGroupID->Value());
  // The date goes in as text of the stored pattern. As the kept values are empty, it appears in
  // the history as a change from no date once the account is posted.
  qryPasswordsAssignDate->SetAsString(FormatDateTime(state_.StoredDateFormat, Now()));
}

// Keeps the stored values while the fields still hold them; after the post they hold the new ones.
// Two sets are needed: the history compares texts, where Null and empty are alike, but the lookup
// lists tell them apart. The group is kept because a move to another group changes the expiry
// list.
void TDM::qryPasswordsBeforeEdit(TDataSet*) {
  TakeSnapshot();
  TakeLookupSnapshot();
  snapshotGroup_ = qryPasswordsGroupID->AsInteger();
}

void TDM::qryPasswordsBeforePost(TDataSet*) {
  // The question is put for edits of an existing account. New accounts and quiet posts go through
  // without it.
  if (!state_.QuietPost && state_.ConfirmSave && qryPasswords->State() == dsEdit &&
      !notify_.ConfirmYesNo("Save Changes?")) {
    // The post goes on with the stored values: nothing changes and no
    // history is written.
    qryPasswords->Cancel();
    // The running post needs the dataset in edit state again. Edit also raises the before-edit
    // event, so the old values are taken afresh from the stored row and the history finds no
    // difference.
    qryPasswords->Edit();
  }
  // Written back as text in the stored pattern, the dates lose any time of day.
  for (TDateTimeField* date : {qryPasswordsExpireDate, qryPasswordsAssignDate})
    if (!date->IsNull())
      date->SetAsString(FormatDateTime(state_.StoredDateFormat, date->AsDateTime()));
  // A quiet post leaves the modified mark as it was.
  if (!state_.QuietPost) MarkModified();
  // Accounts added by other means than a post (imports, copied groups) are
  // not in the lists: they are read again after this post.
  if (!lookupsStale_ && LastAccountID() > listsLastAccount_) lookupsStale_ = true;
}

// The order is fixed: the history is written while the old values are kept and the transaction is
// open, then both are committed, and the lists are read after that so that they see the final
// rows.
void TDM::qryPasswordsAfterPost(TDataSet*) {
  StoreSeam("account-posted");
  std::vector<AnsiString> changed;
  try {
    changed = WriteHistory();
  } catch (...) {
    // The row stays posted without the history of this post.
    CommitAccountPost();
    // The lists were not adjusted for this post, so the next save has to read them in full.
    lookupsStale_ = true;
    throw;
  }
  CommitAccountPost();
  // The history rows were inserted through another query, so this one has to be opened again to
  // show them.
  qryHistory->Close();
  qryHistory->Open();
  RefreshLookupsAfterPost(changed);
  notify_.ShowItemCount();
}

void TDM::qryPasswordsBeforeDelete(TDataSet*) {
  // An edit under way kept the stored values when it began.
  if (qryPasswords->State() != dsEdit) TakeLookupSnapshot();
  // Once the row is gone the dataset stands on another account, so the number is taken now.
  deletedAccount_ = qryPasswordsPasswordID->AsInteger();
  if (!lookupsStale_ && LastAccountID() > listsLastAccount_) lookupsStale_ = true;
}

void TDM::qryPasswordsAfterDelete(TDataSet*) {
  MarkModified();
  RefreshLookupsAfterDelete();
}

// ---------------------------------------------------------------------------
// Groups

void TDM::qryGroupsBeforePost(TDataSet*) {
  // An empty name is stored as Null; both read as the empty text.
  if (qryGroupsName->AsString().empty()) qryGroupsName->SetAsString("Untitled");
}

void TDM::qryGroupsAfterPost(TDataSet*) {
  MarkModified();
  // A renamed group moves its rows in the expiry list: the next save that
  // changes the list reads it again.
  if (qryExpired->Active() &&
      Expiry()->ShowsGroupOtherwise(qryGroupsGroupID->AsInteger(), qryGroupsName->AsString()))
    expiredStale_ = true;
}

void TDM::qryGroupsAfterDelete(TDataSet*) {
  MarkModified();
  // Its accounts went with it.
  lookupsStale_ = true;
}

namespace {

// The keys as the list of an "in (...)".
AnsiString KeyList(const std::vector<int>& Keys, size_t From, size_t To) {
  // From is included and To is not: keys 4, 7 and 9 from 0 to 2 give "4,7". An empty range would
  // give "in ()", which is no valid SQL, so the callers return before that can happen.
  AnsiString keys;
  for (size_t i = From; i < To; ++i) keys += (i == From ? "" : ",") + IntToStr(Keys[i]);
  return keys;
}

// Bounds the length of a statement: 1200 groups are deleted in three statements, of 500, 500 and
// 200 keys.
constexpr size_t kKeysPerStatement = 500;

}  // namespace

// Answers the common case from a small reading. The result counts only when Childless comes back
// true; with no roots, too many of them or a child found it stays false, and the caller turns to
// GroupBranches.
std::vector<int> TDM::ChildlessGroups(const std::vector<int>& Roots, bool& Childless) {
  Childless = false;
  std::vector<int> found;
  if (Roots.empty() || Roots.size() > kKeysPerStatement) return found;
  const std::unordered_set<int> roots(Roots.begin(), Roots.end());
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  // The keys are used twice, so that one reading brings the roots that exist and any children they
  // have.
  const AnsiString keys = KeyList(Roots, 0, Roots.size());
  q->SQL()->SetText("select GroupID, Parent from Groups where GroupID in (" + keys +
                    ") or Parent in (" + keys + ")");
  q->Open();
  TField* id = q->FieldByName("GroupID");
  TField* parent = q->FieldByName("Parent");
  std::unordered_set<int> present;
  for (; !q->Eof(); q->Next()) {
    // A row whose parent is one of the roots proves that a root has a child, even if that child is
    // itself a root.
    if (roots.count(parent->AsInteger())) return {};
    present.insert(id->AsInteger());
  }
  // Erasing each number as it is taken drops repeats and groups that no longer exist: roots 5, 5
  // and 8, with only 5 in the table, give 5 alone.
  for (int root : Roots)
    if (present.erase(root)) found.push_back(root);
  Childless = true;
  return found;
}

// Deletes the given groups with everything below them. Run executes each statement and has to work
// on DB's connection, or the transaction here would not cover it.
void TDM::DeleteGroupBranches(const std::vector<int>& Roots,
                              const std::function<void(const AnsiString&)>& Run) {
  // Groups without children, the usual case, go without a reading of the
  // whole table.
  bool childless = false;
  std::vector<int> doomed = ChildlessGroups(Roots, childless);
  if (!childless) doomed = GroupBranches(Roots);
  // None of the roots exists any more, so the database is not marked as modified.
  if (doomed.empty()) return;

  // The batches share one transaction, so a failure in a later one also undoes the earlier ones.
  // Within a caller's transaction that decision is left to the caller, who receives the exception.
  const bool own = !DB->InTransaction();
  if (own) DB->StartTransaction();
  try {
    for (size_t at = 0; at < doomed.size(); at += kKeysPerStatement)
      Run("Delete * from Groups where GroupID in (" +
          KeyList(doomed, at, std::min(doomed.size(), at + kKeysPerStatement)) + ")");
    if (own) DB->Commit();
  } catch (...) {
    if (own && DB->InTransaction()) RollBackAfterFailure(DB);
    throw;
  }
  // Reached only when every statement has succeeded.
  MarkModified();
  // The accounts went with their groups.
  lookupsStale_ = true;
}

// Returns the roots that exist and all their descendants, each once. The table is read a single
// time into a map from parent to children, so the depth of the tree costs no further queries.
std::vector<int> TDM::GroupBranches(const std::vector<int>& Roots) {
  // Every group's children, from one reading of the table.
  std::unordered_map<int, std::vector<int>> children;
  std::unordered_set<int> present;
  {
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText("select GroupID, Parent from Groups");
    q->Open();
    TField* id = q->FieldByName("GroupID");
    TField* parent = q->FieldByName("Parent");
    for (; !q->Eof(); q->Next()) {
      present.insert(id->AsInteger());
      children[parent->AsInteger()].push_back(id->AsInteger());
    }
  }
  // Depth first with a stack of its own: a branch may nest as deep as it
  // likes. A group met twice (a parent loop in a damaged file) goes once.
  std::vector<int> doomed;
  std::unordered_set<int> seen;
  std::vector<int> stack;
  for (int root : Roots)
    if (present.count(root)) stack.push_back(root);
  // The last group pushed is taken first. With 2 and 3 under 1, and 4 under 2, root 1 gives 1, 3,
  // 2, 4.
  while (!stack.empty()) {
    const int group = stack.back();
    stack.pop_back();
    // Also covers a root that lies inside the branch of another root: it is reached twice but
    // listed once.
    if (!seen.insert(group).second) continue;
    doomed.push_back(group);
    if (auto found = children.find(group); found != children.end())
      stack.insert(stack.end(), found->second.begin(), found->second.end());
  }
  return doomed;
}

// ---------------------------------------------------------------------------
// Data sources

void TDM::DSPasswordsDataChange(TObject*, TField*) {
  // Without groups there can be no account to show, and the controls are left as they are.
  if (qryGroups->IsEmpty()) return;
  // On an empty dataset an automatic edit would begin an insert, so typing into a bound control
  // must not start one.
  DSPasswords->SetAutoEdit(!qryPasswords->IsEmpty());
  const bool editing = qryPasswords->State() == dsEdit;
  notify_.SetSaveButtonPicture(editing ? "SAVEON" : "SAVEOFF");
  notify_.EnableUndo(editing);
  // Five stars whatever the length, so the caption tells whether there is a password and nothing
  // more about it.
  notify_.SetPasswordCoverCaption(qryPasswordsPassword->IsNull() ? "" : "*****");
  // Null notes count as empty.
  notify_.SetNotesTabImage(qryPasswordsNotes->AsString().empty() ? -1 : 0);
}

void TDM::DSHistoryDataChange(TObject*, TField*) {
  notify_.ClearHistoryGrouping();
  notify_.SetHistoryTabImage(qryHistory->IsEmpty() ? -1 : 0);
}

void TDM::DSHistoryAllDataChange(TObject*, TField*) { notify_.ShowHistoryRecordCount(); }

// ---------------------------------------------------------------------------
// Change history

void TDM::TakeSnapshot() {
  // A missing date is kept as 0, and WriteHistory reads a missing date in the same way, so the two
  // compare as equal.
  auto date = [](TDateTimeField* field) { return field->IsNull() ? 0.0 : field->AsDateTime(); };
  TAccountSnapshot& s = state_.AccountSnapshot;
  s.Description = qryPasswordsDescription->AsString();
  s.ID = qryPasswordsID->AsString();
  s.ID2 = qryPasswordsID2->AsString();
  s.Password = qryPasswordsPassword->AsString();
  s.URL = qryPasswordsURL->AsString();
  s.URL2 = qryPasswordsURL2->AsString();
  s.AssignDate = date(qryPasswordsAssignDate);
  s.ExpireDate = date(qryPasswordsExpireDate);
  s.Email = qryPasswordsEmail->AsString();
}

// Compares the posted row with the kept values, adds one history row per difference and returns
// the labels of the changed fields. Notes and the group are not compared, so changing them alone
// leaves no history.
std::vector<AnsiString> TDM::WriteHistory() {
  struct TChange {
    const char* label;
    AnsiString oldValue, newValue;
  };
  const TAccountSnapshot& s = state_.AccountSnapshot;
  std::vector<TChange> changes;
  // Texts compare exactly, letter case included.
  auto text = [&](const char* label, TStringField* field, const AnsiString& old) {
    AnsiString now = field->AsString();
    if (now != old) changes.push_back({label, old, now});
  };
  auto dateText = [&](double date) {
    return date != 0 ? FormatDateTime(state_.StoredDateFormat, date) : AnsiString();
  };
  auto date = [&](const char* label, TDateTimeField* field, double old) {
    double now = field->IsNull() ? 0 : field->AsDateTime();
    // Dates are stored as text too. An expiry date given for the first time goes from 0 to a
    // value, and the row gets an empty old text and the formatted date as the new one.
    if (now != old) changes.push_back({label, dateText(old), dateText(now)});
  };
  // These labels are stored as the field name of the history row, and two of them are looked for
  // by RefreshLookupsAfterPost.
  text("Description", qryPasswordsDescription, s.Description);
  text("ID", qryPasswordsID, s.ID);
  text("ID 2", qryPasswordsID2, s.ID2);
  text("Password", qryPasswordsPassword, s.Password);
  text("E-mail", qryPasswordsEmail, s.Email);
  text("Web", qryPasswordsURL, s.URL);
  text("Web 2", qryPasswordsURL2, s.URL2);
  date("Date Assign", qryPasswordsAssignDate, s.AssignDate);
  date("Date Expire", qryPasswordsExpireDate, s.ExpireDate);
  std::vector<AnsiString> labels;
  for (const TChange& c : changes) labels.push_back(c.label);
  // Nothing changed, so neither a transaction nor a query is needed.
  if (changes.empty()) return labels;

  // The rows of one post stand or fall together: a failure part-way leaves
  // none of them. Inside an open transaction (the account post's, or a
  // caller's) they join it, and those already written are taken out again.
  const bool own = !DB->InTransaction();
  int before = 0;
  if (own) {
    DB->StartTransaction();
  } else {
    // Rolling back someone else's transaction would also lose the account row or the caller's
    // work, so the highest number so far marks where this post's rows begin. If it is 120 and the
    // post adds 121 and 122, those two lie above it. An empty table gives 0.
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->Add("select max(HistoryID) as LastID from History");
    q->Open();
    before = q->FieldByName("LastID")->AsInteger();
  }
  size_t written = 0;
  try {
    for (const TChange& c : changes) {
      AddHistoryRecord(c.label, c.oldValue, c.newValue);
      ++written;
    }
    if (own) DB->Commit();
  } catch (...) {
    if (own && DB->InTransaction()) {
      RollBackAfterFailure(DB);
    } else if (written) {
      try {
        TOwned<TQuery> q = CreateOwned<TQuery>(Application);
        q->SetDatabaseName(DatabaseAlias());
        q->SQL()->Add("delete from History where HistoryID > " + IntToStr(before));
        q->ExecSQL();
      } catch (...) {
      }
    }
    throw;
  }
  return labels;
}

void TDM::CommitAccountPost() {
  // The flag is cleared before anything can fail, so it can't be taken for a later post. If it was
  // not set, the transaction belongs to a caller or there is none, and it is left alone.
  if (!std::exchange(accountPostOpen_, false) || !DB->InTransaction()) return;
  try {
    DB->Commit();
  } catch (...) {
    // A failed commit undoes the post, row and history alike.
    try {
      if (DB->InTransaction()) DB->Rollback();
    } catch (...) {
    }
    throw;
  }
}

// Takes the group and account numbers from the current row of qryPasswords, so the dataset must
// still stand on the posted account. The texts go in as parameters, so quotes in a password or
// description need no escaping.
void TDM::AddHistoryRecord(const AnsiString& FieldName, const AnsiString& OldValue,
                           const AnsiString& NewValue) {
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->Add(
      "INSERT INTO History ( GroupID,PasswordID,DateChange,FieldName,OldValue,NewValue) VALUES (" +
      IntToStr(qryPasswordsGroupID->AsInteger()) + "," +
      IntToStr(qryPasswordsPasswordID->AsInteger()) +
      ",:DateParam,:ParamField,:ParamOld,:ParamNew" + ")");
  // Through text and back: the stamp keeps whole seconds only.
  q->ParamByName("DateParam")
      ->SetAsDateTime(
          StrToDateTime(FormatDateTime(state_.StoredDateFormat + " hh:mm:ss AM/PM", Now())));
  q->ParamByName("ParamField")->SetAsString(FieldName);
  q->ParamByName("ParamOld")->SetAsString(OldValue);
  q->ParamByName("ParamNew")->SetAsString(NewValue);
  q->ExecSQL();
}

KL_CLASS_IMPL(TDM)

#include "ImportQxdb.h"

#include <string>
#include <unordered_map>

#include "AES.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "EncryptedFile.h"
#include "FileTransfer.h"
#include "FileUtils.h"
#include "ForeignCharacters.h"
#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "Registry.h"
#include "Settings.h"
#include "StoreHelpers.h"

// Joined with other sources into one unit: only the tree list's names it uses.
using kt::TktDBTreeList;
using kt::TktDBTreeListColumn;
using kt::TktDBTreeListNode;
using kt::TktTreeListNode;

namespace {

AnsiString& ImportAliasValue() {
  static AnsiString alias = "qximport";
  return alias;
}

// A live query on the alias: the open database's ("qx") runs on TDM.DB's
// connection, so the copy's transaction covers it.
TOwned<TQuery> ImportQuery(const AnsiString& Alias, const AnsiString& Sql) {
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(Alias);
  q->SetRequestLive(true);
  q->SQL()->SetText(Sql);
  return q;
}

// The query of the new auto-increment value of the last insert into Table.
TOwned<TQuery> LastImportedIDQuery(const char* Field, const char* Table) {
  return ImportQuery(DatabaseAlias(), AnsiString("select top 1 ") + Field + " from " + Table +
                                          " order by " + Field + " Desc");
}

int LastImportedID(TQuery* Q) {
  Q->Open();
  const int id = Q->Fields()->Fields(0)->AsInteger();
  Q->Close();
  return id;
}

int LastImportedID(const char* Field, const char* Table) {
  return LastImportedID(LastImportedIDQuery(Field, Table).get());
}

// A text column's value; the empty text for null.
AnsiString ImportedText(TQuery* Source, const char* Field) {
  TField* f = Source->FieldByName(Field);
  return f->IsNull() ? AnsiString() : f->AsString();
}

// A date through the stored pattern and back, so that the time of day goes;
// the empty text for null.
void SetImportedDate(TQuery* Target, const char* Param, TQuery* Source, const char* Field) {
  TField* f = Source->FieldByName(Field);
  if (f->IsNull())
    Target->ParamByName(Param)->SetAsString("");
  else
    Target->ParamByName(Param)->SetAsDateTime(
        StrToDate(FormatDateTime(StoreState.StoredDateFormat, f->AsDateTime())));
}

// The copy stops: the program is closing.
class EImportCancelled : public Exception {
 public:
  EImportCancelled() : Exception("The import was cancelled.") {}
};

// The dialog whose copy runs now, if any.
TfrmImportQxdb* runningImport = nullptr;

}  // namespace

const AnsiString& ImportAlias() { return ImportAliasValue(); }

void SetImportAlias(const AnsiString& Alias) { ImportAliasValue() = Alias; }

AnsiString ImportAliasKey() {
  return "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\" + ImportAlias();
}

AnsiString GetImportAliasPath() {
  TOwned<TRegistry> registry = CreateOwned<TRegistry>();
  if (!registry->OpenKeyReadOnly(ImportAliasKey())) return "";
  return registry->ReadString("Path");
}

void SetImportAliasPath(const AnsiString& Path) {
  TOwned<TRegistry> registry = CreateOwned<TRegistry>();
  if (!registry->OpenKey(ImportAliasKey(), true))
    throw ERegistryException("Failed to create key " + ImportAliasKey());
  registry->WriteString("Path", Path);
}

AnsiString ImportSourceName(const AnsiString& Path) {
  AnsiString name = ExtractFileName(Path);
  return name.size() > 5 ? name.substr(0, name.size() - 5) : AnsiString();
}

// ---------------------------------------------------------------------------
// The data module

TDMImport::TDMImport(TComponent* AOwner) : TDataModule(AOwner) {
  BeginLoading();
  SetName("DMImport");
  DB = Create<TDatabase>(this);
  DB->SetName("DB");
  DB->SetDatabaseName(ImportAlias());
  DB->SetLoginPrompt(false);
  // Replaced by the typed password before connecting.
  DB->Params()->Add("CONNECT=;PWD=wqmz");
  qryGroupsImport = Create<TQuery>(this);
  qryGroupsImport->SetName("qryGroupsImport");
  qryGroupsImport->SetDatabaseName(ImportAlias());
  qryGroupsImport->SQL()->Add("select * from groups order by Name");
  DSGroupsImport = Create<TDataSource>(this);
  DSGroupsImport->SetName("DSGroupsImport");
  DSGroupsImport->SetDataSet(qryGroupsImport);
  EndLoading();
}

// ---------------------------------------------------------------------------
// The dialog

void ShowImportQxdbBox() {
  TfrmImportQxdb* box = Create<TfrmImportQxdb>(Application);
  box->ShowModal();
}

void CancelRunningImport() {
  if (runningImport) runningImport->CancelCopy();
}

TfrmImportQxdb::TfrmImportQxdb(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmImportQxdb");
  SetCaption("Import Password Database");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons());
  SetClientWidth(260);
  SetClientHeight(118);
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmImportQxdb::FormCreate);
  OnKeyDown = TKeyEvent(this, &TfrmImportQxdb::FormKeyDown);
  OnCloseQuery = TCloseQueryEvent(this, &TfrmImportQxdb::FormCloseQuery);
  OnClose = TCloseEvent(this, &TfrmImportQxdb::FormClose);

  lblPassword = PlaceControl<TLabel>(this, "lblPassword", 12, 12, 200, 16);
  lblPassword->SetCaption("Enter Password");
  txtPassword = PlaceControl<TEdit>(this, "txtPassword", 12, 32, 236, 21);
  txtPassword->SetPasswordChar('*');
  txtPassword->SetTabOrder(0);
  txtPassword->OnKeyPress = TKeyPressEvent(this, &TfrmImportQxdb::txtPasswordKeyPress);
  cmdOK = PlaceControl<TButton>(this, "cmdOK", 92, 64, 75, 25);
  cmdOK->SetCaption("OK");
  cmdOK->SetTabOrder(1);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmImportQxdb::cmdOKClick);
  cmdCancel = PlaceControl<TButton>(this, "cmdCancel", 173, 64, 75, 25);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->SetTabOrder(2);
  cmdCancel->OnClick = TNotifyEvent(this, &TfrmImportQxdb::cmdCancelClick);
  PB = PlaceControl<TktfProgressBar>(this, "PB", 0, 102, 260, 16);
  PB->SetAlign(alBottom);
  PB->SetMin(0);
  PB->SetMax(100);
  PB->SetPosition(0);

  Tree = PlaceControl<TktDBTreeList>(this, "Tree", 12, 12, 100, 60);
  Tree->SetVisible(false);
  TreeName = static_cast<TktDBTreeListColumn*>(
      Tree->CreateNamedColumn(&TktDBTreeListColumn::StaticClass(), this));
  TreeName->SetName("TreeName");
  TreeName->SetFieldName("Name");
  Tree->SetKeyField("GroupID");
  Tree->SetParentField("Parent");
  EndLoading();
  // The source's master password opens it only as it was typed.
  RefuseForeignCharacters(txtPassword, kForeignLogInCharacterText);
}

void TfrmImportQxdb::FormCreate(TObject*) {
  DMImport = Create<TDMImport>(this);
  Tree->SetDataSource(DMImport->DSGroupsImport);
  sourceName_ = ImportSourceName(GetImportAliasPath());
  SetCaption("Import " + sourceName_);
  if (frmMain) CenterOnMainWindow(frmMain, this);
}

void TfrmImportQxdb::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmImportQxdb::txtPasswordKeyPress(TObject* Sender, char& Key) {
  if (Key == '\r') {
    Key = 0;
    if (cmdOK->Enabled()) cmdOKClick(Sender);
  } else if (Key == 27) {
    Key = 0;
  }
}

void TfrmImportQxdb::FormCloseQuery(TObject*, bool& CanClose) {
  // The copy lets messages through after each account: it runs to its end.
  CanClose = !busy_;
}

void TfrmImportQxdb::FormClose(TObject*, TCloseAction& Action) {
  Action = caFree;
  WipeText(password_);
  WipeTypedText(txtPassword);
}

void TfrmImportQxdb::cmdCancelClick(TObject*) { Close(); }

void TfrmImportQxdb::RestoreSourceFromCopy() {
  if (!kept_.Made()) return;
  if (kept_.PutBack()) DeleteJournal(sourcePath_);
  decrypted_ = false;
}

void TfrmImportQxdb::CloseImportSource() {
  if (DMImport) {
    DMImport->qryGroupsImport->Close();
    DMImport->DB->Close();
  }
  sourceIDs_.reset();
  newIDs_.reset();
  if (decrypted_) {
    try {
      EncryptDatabaseFile(password_, sourcePath_, StoreState.WorkFolder());
      decrypted_ = false;
    } catch (...) {
      // The encrypted file as it was is the next best thing.
      RestoreSourceFromCopy();
      throw;
    }
  }
  // Encrypted again: the copy has done its work.
  kept_.Remove();
  WipeText(password_);
}

void TfrmImportQxdb::CancelCopy() {
  if (!busy_ || cancelled_) return;
  cancelled_ = true;
  try {
    if (DM && DM->DB->InTransaction()) DM->DB->Rollback();
  } catch (const Exception& e) {
    cancelFailure_ = e.Message();
  }
  try {
    CloseImportSource();
  } catch (const Exception& e) {
    if (cancelFailure_.empty()) cancelFailure_ = e.Message();
  }
}

bool TfrmImportQxdb::CopySource(int& RootID) {
  DMImport->qryGroupsImport->Open();
  int accounts = 0;
  {
    TOwned<TQuery> count =
        ImportQuery(ImportAlias(), "select count(PasswordId) AS CountOfPasswordID from Passwords");
    count->Open();
    accounts = count->FieldByName("CountOfPasswordID")->AsInteger();
  }
  if (accounts < 1 || Tree->GetCount() < 1) return false;

  {
    TOwned<TQuery> q =
        ImportQuery(DatabaseAlias(), "Insert into Groups (Name,Parent) VALUES (:paramName,0)");
    q->ParamByName("paramName")->SetAsString(sourceName_);
    q->ExecSQL();
    RootID = LastImportedID("GroupID", "Groups");
  }

  PB->SetMax(accounts);
  sourceIDs_ = std::make_unique<TStringList>();
  newIDs_ = std::make_unique<TStringList>();
  // A group's place in the two lists by its source key: the parents are found
  // without a search of the list, which would cost the square of the groups.
  std::unordered_map<std::string, int> placeOf;
  // The statements are made once and run for each group: the source may
  // hold groups by the hundred thousand.
  TOwned<TQuery> topLevel = ImportQuery(
      DatabaseAlias(), "Insert into Groups (Name,Parent) VALUES (:paramName,:paramgidroot)");
  topLevel->ParamByName("paramgidroot")->SetAsInteger(RootID);
  TOwned<TQuery> nested = ImportQuery(
      DatabaseAlias(), "Insert into Groups (Name,Parent) VALUES (:paramName,:paramParentID)");
  TOwned<TQuery> lastGroup = LastImportedIDQuery("GroupID", "Groups");
  for (TktTreeListNode* node = Tree->GetFirstNode(); node; node = node->GetNext()) {
    auto* dbNode = static_cast<TktDBTreeListNode*>(node);
    TQuery* q = topLevel.get();
    if (node->Parent()) {
      auto* parent = static_cast<TktDBTreeListNode*>(node->Parent());
      const auto found = placeOf.find(VarToStr(parent->KeyValue));
      const int at = found == placeOf.end() ? -1 : found->second;
      q = nested.get();
      q->ParamByName("paramParentID")->SetAsString(newIDs_->Strings(at));
    }
    q->ParamByName("paramName")->SetAsString(node->Strings(TreeName->GetIndex()));
    q->ExecSQL();
    placeOf.emplace(VarToStr(dbNode->KeyValue), sourceIDs_->Count());
    sourceIDs_->Add(VarToStr(dbNode->KeyValue));
    newIDs_->Add(IntToStr(LastImportedID(lastGroup.get())));
  }

  int copied = 0;
  for (int g = 0; g < sourceIDs_->Count(); ++g) {
    // The source is a file from elsewhere: its values reach statements as
    // parameters only, never in their text.
    TOwned<TQuery> passwords =
        ImportQuery(ImportAlias(), "Select * from Passwords where GroupID = :pSourceGroupID");
    passwords->ParamByName("pSourceGroupID")->SetAsString(sourceIDs_->Strings(g));
    passwords->Open();
    const AnsiString newGroup = newIDs_->Strings(g);
    for (; !passwords->Eof(); passwords->Next()) {
      TOwned<TQuery> insert = ImportQuery(
          DatabaseAlias(),
          "Insert into Passwords "
          "(GroupID,Description,ID,ID2,Password,AssignDate,ExpireDate,URL,URL2,Notes,Email) VALUES "
          "(:pGroupID,:pDescription,:pID,:pID2,:pPassword,:pAssignDate,:pExpireDate,:pURL,:pURL2,"
          ":pNotes,:pEmail)");
      insert->ParamByName("pGroupID")->SetAsString(newGroup);
      for (const char* field : {"Description", "ID", "ID2", "Password", "URL", "URL2", "Email"})
        insert->ParamByName(AnsiString("p") + field)
            ->SetAsString(ImportedText(passwords.get(), field));
      insert->ParamByName("pNotes")->SetAsMemo(ImportedText(passwords.get(), "Notes"));
      SetImportedDate(insert.get(), "pAssignDate", passwords.get(), "AssignDate");
      SetImportedDate(insert.get(), "pExpireDate", passwords.get(), "ExpireDate");
      insert->ExecSQL();
      PB->SetPosition(PB->Position() + 1);
      const int newAccount = LastImportedID("PasswordID", "Passwords");

      TOwned<TQuery> history =
          ImportQuery(ImportAlias(), "select * from History where PasswordID = :pSourcePasswordID");
      history->ParamByName("pSourcePasswordID")
          ->SetAsString(ImportedText(passwords.get(), "PasswordID"));
      history->Open();
      for (; !history->Eof(); history->Next()) {
        TOwned<TQuery> row = ImportQuery(
            DatabaseAlias(),
            "Insert into History (GroupID,PasswordID,DateChange,FieldName,OldValue,NewValue) "
            "VALUES (:pGroupID,:pPasswordID,:pDateChange,:pFieldName,:pOldValue,:pNewValue)");
        row->ParamByName("pGroupID")->SetAsString(newGroup);
        row->ParamByName("pPasswordID")->SetAsInteger(newAccount);
        SetImportedDate(row.get(), "pDateChange", history.get(), "DateChange");
        for (const char* field : {"FieldName", "OldValue", "NewValue"})
          row->ParamByName(AnsiString("p") + field)
              ->SetAsString(ImportedText(history.get(), field));
        row->ExecSQL();
      }
      ++copied;
      if (OnAccountCopied) OnAccountCopied(copied);
      Application->ProcessMessages();
      if (cancelled_) throw EImportCancelled();
    }
  }
  return true;
}

void TfrmImportQxdb::cmdOKClick(TObject*) {
  if (busy_) return;
  busy_ = true;
  cancelled_ = false;
  cancelFailure_.clear();
  struct TRunning {
    explicit TRunning(TfrmImportQxdb* Box) { runningImport = Box; }
    ~TRunning() { runningImport = nullptr; }
  } running(this);
  cmdOK->SetEnabled(false);
  password_ = txtPassword->Text();
  sourcePath_ = GetImportAliasPath();
  bool connecting = false, connected = false;
  try {
    // What a conversion killed part-way left beside the source goes first,
    // unless it is the only whole copy.
    RemoveStaleWorkFiles(sourcePath_, StoreState.WorkFolder());
    DecryptDatabaseFile(password_, sourcePath_, StoreState.WorkFolder(), &kept_);
    decrypted_ = true;
    connecting = true;
    ConnectWith(DMImport->DB, password_);
    connected = true;

    int rootID = 0;
    // One transaction: a failure anywhere takes the whole copy back.
    DM->DB->StartTransaction();
    const bool any = CopySource(rootID);
    DM->DB->Commit();
    CloseImportSource();
    busy_ = false;
    if (!any) {
      ShowInfo("No Accounts to Import");
      Close();
      return;
    }
    for (TQuery* q : {DM->qryGroups, DM->qryExpired}) {
      q->Close();
      q->Open();
    }
    LocateGroup(rootID);
    Close();
    return;
  } catch (...) {
    // The wrong password (a decryption that gave no database, or the
    // engine's refusal) is answered without a word; anything else says why.
    AnsiString message;
    bool cancelled = false;
    try {
      throw;
    } catch (const EImportCancelled& e) {
      cancelled = true;
      message = cancelFailure_.empty() ? e.Message() : e.Message() + "\r\n" + cancelFailure_;
    } catch (const EAESError&) {
    } catch (const Exception& e) {
      if (connected || !connecting) message = e.Message();
    } catch (...) {
    }
    if (DM && DM->DB->InTransaction()) {
      try {
        DM->DB->Rollback();
      } catch (...) {
        // The copy's own failure is the one to report.
      }
    }
    try {
      if (connected) {
        CloseImportSource();
      } else {
        // Not connected: the source goes back to its encrypted bytes as they were.
        DMImport->DB->Close();
        RestoreSourceFromCopy();
      }
    } catch (const Exception& e) {
      if (message.empty()) message = e.Message();
    }
    sourceIDs_.reset();
    newIDs_.reset();
    busy_ = false;
    PB->SetPosition(0);
    if (cancelled) {
      // The program is on its way out: the dialog goes with it.
      ShowInfo(message);
      Close();
      return;
    }
    if (StoreState.AccessSounds) PlayDeniedSound();
    txtPassword->SetText("");
    cmdOK->SetEnabled(true);
    if (txtPassword->CanFocus()) txtPassword->SetFocus();
    if (!message.empty()) ShowInfo(message);
  }
}

// ---------------------------------------------------------------------------
// File, Import Passwords, Import Database

void TfrmMain::InitImportDatabaseCommand() {
  mnuFileImportPasswordDatabase->OnClick =
      TNotifyEvent(this, &TfrmMain::mnuFileImportPasswordDatabaseClick);
}

void TfrmMain::mnuFileImportPasswordDatabaseClick(TObject*) {
  // The folder of File Open, not written back.
  const AnsiString dir = ReadSearchDir();
  OpenDialogDB->SetInitialDir(dir != "ERROR" ? dir : StoreState.ProgramDir);
  OpenDialogDB->SetFilter("*.qxdb 3.x files (*.qxdb)|*.qxdb");
  if (!OpenDialogDB->Execute()) return;
  const AnsiString path = OpenDialogDB->FileName();
  if (IsSameFile(path, GetDatabasePath())) {
    ShowInfo("Cannot Import currently open database into itself!");
  } else if (SameText(ExtractFileExt(path), ".pdb")) {
    ShowInfo("Cannot Import a version 2.x database.  Please convert to 3.x format first!");
  } else {
    SetImportAliasPath(path);
    ShowImportQxdbBox();
  }
}

KL_CLASS_IMPL(TDMImport)
KL_CLASS_IMPL(TfrmImportQxdb)

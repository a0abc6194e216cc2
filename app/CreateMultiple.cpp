/*
 * Creates up to 1000 accounts in the focused group, each with a description and, if ticked, a
 * generated ID and password, and records each stored value in the history table. FormCreate reads
 * the group and the settings; cmdCreateClick checks the input and asks for confirmation;
 * CreateAccounts holds the transaction, the progress bar and the busy_ flag around WriteAccounts,
 * which does the inserts. The flag keeps the dialog open and refuses a second run until the first
 * has ended. The account statement and the parameters set in WriteAccounts depend on the same two
 * ticks and must change together.
 */
#include "CreateMultiple.h"

#include "DBTables.h"
#include "DataModule.h"
#include "DatabasePath.h"
#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "StoreHelpers.h"
#include "SysUtils.h"
#include "ktDBTreeListControl.h"

namespace {

TLabel* FixedText(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
                  int Left, int Top) {
  TLabel* label = PlaceControl<TLabel>(Owner, Parent, Name, Left, Top, 10, 16);
  label->SetAutoSize(true);
  label->SetCaption(Caption);
  return label;
}

TkxCheckBox* Tick(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
                  int Left, int Top, int Width) {
  TkxCheckBox* box = PlaceCheckBox(Owner, Parent, Name, Caption, Left, Top, Width);
  box->SetChecked(true);
  return box;
}

// The order of Items matters: Generated chooses by item index, so the first two must agree with
// the enum below.
TkxComboBox* Methods(TComponent* Owner, TWinControl* Parent, const char* Name, int Top,
                     std::initializer_list<const char*> Items) {
  TkxComboBox* combo = PlaceControl<TkxComboBox>(Owner, Parent, Name, 160, Top, 170, 21);
  combo->Properties()->SetDropDownListStyle(lsFixedList);
  for (const char* item : Items) combo->Properties()->Items()->Add(item);
  return combo;
}

// Item indexes shared by both method lists. Index 2 exists in cboID alone and stands for the
// description text, which Generated returns by default.
enum { kMoreSecure = 0, kEasierToRemember = 1 };

}  // namespace

// Each optional column is added together with its parameter, so the two lists stay in step. Group
// 5 with an ID and no password gives "Insert into Passwords (GroupID,Description,ID,AssignDate)
// VALUES (5, :DescParam,:IDParam,:DateParam)". The typed and generated texts go in as parameters;
// only the group number is written into the statement.
AnsiString CreateAccountSql(int GroupID, bool WithID, bool WithPassword) {
  AnsiString columns = "GroupID,Description";
  AnsiString values = IntToStr(GroupID) + ", :DescParam";
  if (WithID) {
    columns += ",ID";
    values += ",:IDParam";
  }
  if (WithPassword) {
    columns += ",Password";
    values += ",:PasswordParam";
  }
  return "Insert into Passwords (" + columns + ",AssignDate) VALUES (" + values + ",:DateParam)";
}

// One row for each field of a new account; everything but the group number is a parameter, so
// WriteAccounts can run the same statement for each field.
AnsiString CreateHistorySql(int GroupID) {
  return "INSERT INTO History ( GroupID,PasswordID,DateChange,FieldName,OldValue,NewValue) "
         "VALUES (" +
         IntToStr(GroupID) + ",:paramPID" + ",:DateParam,:ParamField,:ParamOld,:ParamNew" + ")";
}

void ShowCreateMultipleDialog() {
  TfrmCreateMultiple* box = Create<TfrmCreateMultiple>(Application);
  box->ShowModal();
}

TfrmCreateMultiple::TfrmCreateMultiple(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmCreateMultiple");
  SetCaption("Create Multiple Accounts");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetClientWidth(420);
  SetClientHeight(282);
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmCreateMultiple::FormCreate);
  OnKeyDown = TKeyEvent(this, &TfrmCreateMultiple::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmCreateMultiple::FormClose);

  PC = PlaceControl<TkxPageControl>(this, "PC", 8, 8, 404, 232);
  TSCreate = AddPage(this, PC, "TSCreate", "Create Multiple Accounts");
  TSSecure = AddPage(this, PC, "TSSecure", "More Secure");
  TSEasy = AddPage(this, PC, "TSEasy", "Easier To Remember");

  FixedText(this, TSCreate, "lblCreate", "Create", 12, 14);
  SpinNumAccounts = PlaceControl<TkxSpinEdit>(this, TSCreate, "SpinNumAccounts", 56, 10, 60, 21);
  SpinNumAccounts->Properties()->SetMinValue(1);
  SpinNumAccounts->Properties()->SetMaxValue(1000);
  SpinNumAccounts->Properties()->OnValidate =
      TkxEditValidateEvent(this, &TfrmCreateMultiple::CountValidate);
  SpinNumAccounts->SetValue(1);
  SpinNumAccounts->SetTabOrder(0);
  FixedText(this, TSCreate, "lblInGroup", "Accounts in Group ", 124, 14);
  lblGroup = PlaceControl<TLabel>(this, TSCreate, "lblGroup", 12, 36, 376, 16);
  lblGroup->SetAlignment(taCenter);
  lblGroup->Font()->SetStyle(TFontStyles{fsBold});
  FixedText(this, TSCreate, "lblGenerate", "For Each Account Randomly Generate", 12, 62);
  chkID = Tick(this, TSCreate, "chkID", "ID", 24, 82, 90);
  FixedText(this, TSCreate, "lblIDUsing", "using", 120, 86);
  cboID = Methods(this, TSCreate, "cboID", 82,
                  {"More Secure", "Easier to Remember", "Description Text"});
  chkPassword = Tick(this, TSCreate, "chkPassword", "Password", 24, 108, 90);
  FixedText(this, TSCreate, "lblPasswordUsing", "using", 120, 112);
  cboPassword = Methods(this, TSCreate, "cboPassword", 108, {"More Secure", "Easier to Remember"});
  FixedText(this, TSCreate, "lblDescription", "Generate a Description for every account using", 12,
            140);
  FixedText(this, TSCreate, "lblText", "the text", 24, 164);
  txtDesc = PlaceControl<TkxTextEdit>(this, TSCreate, "txtDesc", 80, 160, 170, 21);
  txtDesc->SetText("Account");
  chkAppend =
      Tick(this, TSCreate, "chkAppend", "Append a number to each description", 24, 186, 300);
  Secure.Build(this, TSSecure);
  Words.Build(this, TSEasy);

  const TKeyPressEvent swallowEsc(this, &TfrmCreateMultiple::EditorKeyPress);
  for (TWinControl* editor : std::initializer_list<TWinControl*>{
           cboID, cboPassword, txtDesc, SpinNumAccounts, Secure.SpinSecureLength})
    editor->OnKeyPress = swallowEsc;

  PB = PlaceControl<TktfProgressBar>(this, "PB", 8, 250, 240, 24);
  PB->SetOrientation(orHorizontal);
  PB->SetBeginColor(clNavy);
  PB->SetStyle(sSolid);
  PB->SetShowText(true);
  PB->SetShowTextStyle(stsPosition);
  PB->SetVisible(false);
  cmdCreate = PlaceControl<TButton>(this, "cmdCreate", 256, 250, 75, 25);
  cmdCreate->SetCaption("Create");
  cmdCreate->SetDefault(true);
  cmdCreate->OnClick = TNotifyEvent(this, &TfrmCreateMultiple::cmdCreateClick);
  cmdClose = PlaceControl<TButton>(this, "cmdClose", 337, 250, 75, 25);
  cmdClose->SetCaption("Close");
  cmdClose->OnClick = TNotifyEvent(this, &TfrmCreateMultiple::cmdCloseClick);
  PC->SetActivePage(TSCreate);
  SetActiveControl(SpinNumAccounts);
  EndLoading();
}

void TfrmCreateMultiple::FormCreate(TObject*) {
  if (frmMain) CenterOnMainWindow(frmMain, this);
  busy_ = false;
  wordList_ = MakeOwned<TStringList>();
  LoadWordList(wordList_.get());
  AnsiString name;
  if (frmMain) {
    kt::TktTreeListNode* focused = frmMain->Treekx->FocusedNode();
    // The cast gives null for a missing focus or another kind of node; the group number is then
    // left alone and the caption shows empty quotes.
    auto* node = dynamic_cast<kt::TktDBTreeListControlNode*>(focused);
    if (node && !node->KeyValue.IsNull()) {
      groupID_ = node->KeyValue.AsInteger();
      name = focused->Strings(frmMain->TreeName->GetIndex());
    }
  }
  lblGroup->SetCaption("\"" + name + "\"");
  cboID->SetItemIndex(kMoreSecure);
  cboPassword->SetItemIndex(kMoreSecure);
  Words.ReadSettings();
  Secure.ReadSettings();
}

void TfrmCreateMultiple::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE && !busy_) Close();
}

void TfrmCreateMultiple::EditorKeyPress(TObject*, char& Key) {
  if (Key == 27) Key = 0;
}

void TfrmCreateMultiple::FormClose(TObject*, TCloseAction& Action) {
  // A run in progress finishes first; the dialog goes with its words.
  if (busy_) {
    Action = caNone;
    return;
  }
  wordList_.reset();
  Action = caFree;
}

void TfrmCreateMultiple::cmdCloseClick(TObject*) { Close(); }

void TfrmCreateMultiple::CountValidate(TObject*, Variant& DisplayValue, AnsiString& ErrorText,
                                       bool& Error) {
  if (!Error) return;
  ErrorText = "Length must be between 1 and 1000";
  DisplayValue = Variant(1);
  // A refused count becomes 1, in the editor's own value as well as in its text, since
  // cmdCreateClick reads the value.
  SpinNumAccounts->SetValue(1);
}

// The first two methods make a new text at each call, so a caller that needs the value twice must
// keep the result. For the description method the result equals the account's description.
AnsiString TfrmCreateMultiple::Generated(TkxComboBox* Method, const AnsiString& Description) {
  switch (Method->ItemIndex()) {
    case kMoreSecure:
      return RandomPasswordText(Secure.Rules());
    case kEasierToRemember:
      return WordPasswordText(wordList_.get(), Words.Form());
    default:
      return Description;
  }
}

void TfrmCreateMultiple::cmdCreateClick(TObject*) {
  if (busy_) return;
  for (TkxSpinEdit* editor : {SpinNumAccounts, Secure.SpinSecureLength})
    if (!editor->ValidateEdit(true)) return;
  const int count = SpinNumAccounts->Value().AsInteger();
  if (!ConfirmYesCancel(count == 1 ? AnsiString("Create 1 account?")
                                   : "Create " + IntToStr(count) + " accounts?"))
    return;
  // Blanks alone are refused, but DescriptionOf uses the text as typed, blanks included.
  if (Trim(txtDesc->Text()).empty()) {
    ShowInfo("Please specify a value for the description");
    if (txtDesc->CanFocus()) txtDesc->SetFocus();
    return;
  }
  if (!Secure.Rules().AnyClass()) {
    ShowInfo(kNoClassMessage);
    return;
  }
  // Every description is checked before anything is written: the numbers
  // lengthen the last ones, and a run must not stop half way.
  const size_t limit = DescriptionLimit();
  // Starts from the last account, whose number is the longest. A text of 253 characters with
  // numbers fits a limit of 255 up to account 99; for a count of 1000 the message names account
  // 1000, with 257 characters.
  for (int k = count; k >= 1; --k)
    if (const size_t length = DescriptionOf(k).size(); length > limit) {
      ShowInfo("0 accounts created! The description of account " + IntToStr(k) + " would have " +
               IntToStr(int(length)) + " characters; a description holds at most " +
               IntToStr(int(limit)) + ".");
      if (txtDesc->CanFocus()) txtDesc->SetFocus();
      return;
    }
  CreateAccounts(count);
}

// Both the length check and the writing call this, so what was checked is what is written. The
// text Account gives Account3 for number 3, or Account for every number when the tick is off.
AnsiString TfrmCreateMultiple::DescriptionOf(int Number) {
  return txtDesc->Text() + (chkAppend->Checked() ? IntToStr(Number) : AnsiString());
}

size_t TfrmCreateMultiple::DescriptionLimit() {
  // The stored size of the column (the ID and the password that take the
  // description have the same).
  return DM ? size_t(DM->qryPasswordsDescription->Size()) : 255;
}

void TfrmCreateMultiple::CreateAccounts(int Count) {
  // Whatever way the run ends, the dialog is usable again and the cursor,
  // the bar and the flag are as before it.
  struct TRunEnd {
    TfrmCreateMultiple* Box;
    // Runs at the end of CreateAccounts, on an exception as well, so busy_ cannot stay set and
    // lock the dialog.
    ~TRunEnd() {
      RestoreDefaultCursor();
      Box->PB->SetVisible(false);
      Box->busy_ = false;
    }
  };
  // The run ends by reopening the accounts, which would drop an account's
  // pending change (a generated password among them): it is saved first.
  if (DM && DM->qryPasswords->Active() &&
      (DM->qryPasswords->State() == dsEdit || DM->qryPasswords->State() == dsInsert))
    DM->qryPasswords->Post();
  ShowWaitCursor();
  busy_ = true;
  TRunEnd runEnd{this};
  const bool withID = chkID->Checked(), withPassword = chkPassword->Checked();
  const AnsiString accountSql = CreateAccountSql(groupID_, withID, withPassword);
  const AnsiString historySql = CreateHistorySql(groupID_);
  statements_ = {accountSql, historySql};
  TOwned<TQuery> query = CreateOwned<TQuery>(Application);
  query->SetDatabaseName(DatabaseAlias());
  TOwned<TQuery> lastID = CreateOwned<TQuery>(Application);
  lastID->SetDatabaseName(DatabaseAlias());
  lastID->SQL()->SetText("select top 1 PasswordID From Passwords order by PasswordID Desc");

  PB->SetMin(0);
  PB->SetMax(Count);
  PB->SetPosition(0);
  PB->SetVisible(true);
  // All accounts or none: a failure part-way takes back those written before.
  TDatabase* db = DM ? DM->DB : nullptr;
  // A transaction that is already open belongs to someone else: the accounts are then written into
  // it, and neither the commit nor the rollback is done here.
  const bool own = db && !db->InTransaction();
  if (own) db->StartTransaction();
  int made = 0;
  bool failed = false;
  AnsiString failure;
  try {
    WriteAccounts(Count, query.get(), lastID.get(), accountSql, historySql, made);
    // Inside the try, so a commit that fails is reported like a failed insert.
    if (own) db->Commit();
  } catch (const std::exception& E) {
    failed = true;
    failure = E.what();
  }
  if (failed && own) {
    // A failed transaction of ours made nothing, whatever its rollback
    // answers (after a failed commit the engine may have ended it itself).
    made = 0;
    try {
      // An error of the rollback is dropped so that the message still carries the first failure.
      if (db->InTransaction()) db->Rollback();
    } catch (...) {
    }
  }

  if (DM) {
    DM->qryPasswords->Close();
    DM->qryPasswords->Open();
  }
  // Put back here too because the destructor runs only after the message box has been closed.
  RestoreDefaultCursor();
  PB->SetVisible(false);
  ShowItemCount();
  ShowInfo(!failed ? IntToStr(Count) + " accounts created!"
                   : IntToStr(made) + " accounts created! " + failure);
}

// Each account takes one insert, one read of its new number and one to three history rows: 10
// accounts with ID and password make 10 account rows and 30 history rows. An exception leaves at
// once, with Made telling how many were finished.
void TfrmCreateMultiple::WriteAccounts(int Count, TQuery* Query, TQuery* LastID,
                                       const AnsiString& AccountSql, const AnsiString& HistorySql,
                                       int& Made) {
  const bool withID = chkID->Checked(), withPassword = chkPassword->Checked();
  const AnsiString pattern = StoreState.StoredDateFormat;
  for (int k = 1; k <= Count; ++k) {
    const AnsiString description = DescriptionOf(k);
    // Made once and kept, so the account and its history hold the same text.
    const AnsiString id = Generated(cboID, description);
    const AnsiString password = Generated(cboPassword, description);

    Query->SQL()->SetText(AccountSql);
    Query->ParamByName("DescParam")->SetAsString(description);
    if (withID) Query->ParamByName("IDParam")->SetAsString(id);
    if (withPassword) Query->ParamByName("PasswordParam")->SetAsString(password);
    // The day alone, through the stored pattern as the store keeps dates.
    Query->ParamByName("DateParam")->SetAsDateTime(StrToDateTime(FormatDateTime(pattern, Now())));
    Query->ExecSQL();

    LastID->Open();
    // The highest number is taken as that of the row just inserted, so the read has to come before
    // the next insert.
    const int newID = LastID->Fields()->Fields(0)->AsInteger();
    LastID->Close();

    // The same query object now takes the history statement, so its parameters are set anew for
    // each account.
    Query->SQL()->SetText(HistorySql);
    Query->ParamByName("ParamPID")->SetAsString(IntToStr(newID));
    // Unlike the account's date, this one keeps the time, to the second.
    Query->ParamByName("DateParam")
        ->SetAsDateTime(StrToDateTime(FormatDateTime(pattern + " hh:mm:ss AM/PM", Now())));
    Query->ParamByName("ParamOld")->SetAsString("");
    // Between the rows of one account only the field name and the new value change; the number,
    // the date and the empty old value stay set.
    auto history = [Query](const char* Field, const AnsiString& Value) {
      Query->ParamByName("ParamField")->SetAsString(Field);
      Query->ParamByName("ParamNew")->SetAsString(Value);
      Query->ExecSQL();
    };
    history("Description", description);
    if (withID) history("ID", id);
    if (withPassword) history("Password", password);
    // Counted only after the history rows, so a half-written account is not included.
    ++Made;
    PB->SetPosition(PB->Position() + 1);
  }
}

void TfrmMain::mnuPasswordsCreateMultipleClick(TObject*) {
  // The tests run left to right, so qryGroups is looked at only when DM exists; without a group
  // there is nowhere to put accounts.
  if (!DM || !DM->qryGroups->Active() || DM->qryGroups->IsEmpty()) return;
  ShowCreateMultipleDialog();
}

KL_CLASS_IMPL(TfrmCreateMultiple)

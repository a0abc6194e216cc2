/*
 * Runs the dialog that makes a password for the current account, and the main window's commands
 * that open it. FormCreate shows the account's present password and loads the settings; Create
 * fills txtValue from the active page's controls; OK takes whatever txtValue then holds, typed or
 * generated. The value reaches the accounts query only through TakeValue, which leaves the record
 * unposted. The settings are saved on the ways out through OK, not on Cancel or Escape.
 */
#include "Generator.h"

#include "Clipbrd.h"
#include "DataModule.h"
#include "Dialogs.h"
#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "PrivateCopy.h"
#include "Skins.h"
#include "SysUtils.h"

namespace {

// Gives null when there is no open query or no record to hold a password. A field it returns
// therefore also tells the caller that DM exists and the query is active, which TakeValue relies
// on.
TField* AccountPassword() {
  if (!DM || !DM->qryPasswords->Active() || DM->qryPasswords->IsEmpty()) return nullptr;
  return DM->qryPasswords->FieldByName("Password");
}

// A closed options query, a missing promptpassword field or a null in it all count as no, so the
// password is then replaced without a question.
bool PromptBeforeReplacing() {
  if (!DM || !DM->qryOptions->Active()) return false;
  TField* field = DM->qryOptions->FindField("promptpassword");
  return field && !field->IsNull() && field->AsBoolean();
}

}  // namespace

AnsiString ReplacePasswordQuestion(const AnsiString& Current, const AnsiString& New) {
  return "Are you sure you want to replace the current password: \"" + Current + "\" with \r\n\"" +
         New + "\" ? ";
}

void ShowGeneratorDialog() {
  TfrmGenerator* box = Create<TfrmGenerator>(Application);
  box->ShowModal();
}

TfrmGenerator::TfrmGenerator(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmGenerator");
  SetCaption("Generate Password");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetClientWidth(330);
  SetClientHeight(252);
  // Lets the form see keys before the focused control, so that Escape reaches FormKeyDown from
  // inside the editors too.
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmGenerator::FormCreate);
  OnKeyDown = TKeyEvent(this, &TfrmGenerator::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmGenerator::FormClose);

  PC = PlaceControl<TkxPageControl>(this, "PC", 8, 8, 314, 158);
  TSMoreSecure = AddPage(this, PC, "TSMoreSecure", "More Secure");
  TSEasier = AddPage(this, PC, "TSEasier", "Easier to Remember");
  Secure.Build(this, TSMoreSecure);
  Words.Build(this, TSEasier);
  // Must come after Secure.Build, which creates the editor; until then the pointer is null.
  Secure.SpinSecureLength->OnKeyPress = TKeyPressEvent(this, &TfrmGenerator::EditorKeyPress);

  txtValue = PlaceControl<TkxTextEdit>(this, "txtValue", 8, 176, 314, 30);
  txtValue->Properties()->Alignment()->SetHorz(taCenter);
  txtValue->Style()->SetBorderStyle(ebsThick);
  txtValue->Style()->SetBorderColor(clHighlight);
  txtValue->Style()->Font()->SetSize(12);
  txtValue->Style()->Font()->SetStyle(TFontStyles{fsBold});
  txtValue->SetTabStop(false);
  // The password made here copies privately whichever way, as its button does.
  KeepCopiesPrivate(txtValue);

  cmdCopy = PlaceControl<TButton>(this, "cmdCopy", 8, 218, 60, 25);
  cmdCopy->SetCaption("Copy");
  cmdCopy->SetHint("Copy to Clipboard");
  cmdCopy->SetShowHint(true);
  cmdCopy->OnClick = TNotifyEvent(this, &TfrmGenerator::cmdCopyClick);
  cmdCreate = PlaceControl<TButton>(this, "cmdCreate", 87, 218, 75, 25);
  cmdCreate->SetCaption("Create");
  cmdCreate->OnClick = TNotifyEvent(this, &TfrmGenerator::cmdCreateClick);
  cmdOK = PlaceControl<TButton>(this, "cmdOK", 167, 218, 75, 25);
  cmdOK->SetCaption("OK");
  cmdOK->OnClick = TNotifyEvent(this, &TfrmGenerator::cmdOKClick);
  cmdCancel = PlaceControl<TButton>(this, "cmdCancel", 247, 218, 75, 25);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->OnClick = TNotifyEvent(this, &TfrmGenerator::cmdCancelClick);
  PC->SetActivePage(TSMoreSecure);
  EndLoading();
}

void TfrmGenerator::FormCreate(TObject*) {
  if (frmMain) CenterOnMainWindow(frmMain, this);
  if (TField* password = AccountPassword();
      password && !password->IsNull() && !password->AsString().empty()) {
    // Kept apart from txtValue, whose text changes with each Create, so that cmdOKClick can tell
    // whether the value differs from the one at opening. An empty or null password leaves
    // hasStartingValue_ false.
    startingValue_ = password->AsString();
    hasStartingValue_ = true;
    ShowValue(startingValue_);
  }
  Words.ReadSettings();
  Secure.ReadSettings();
}

void TfrmGenerator::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmGenerator::EditorKeyPress(TObject*, char& Key) {
  // Drops the Escape character (27) before the length editor acts on it; closing the dialog is
  // FormKeyDown's part.
  if (Key == 27) Key = 0;
}

void TfrmGenerator::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmGenerator::ShowValue(const AnsiString& Value) {
  // Through the edit value: text set while the editor has no focus would
  // leave the old value drawn.
  txtValue->SetEditValue(Variant(Value));
}

// Checks neither the length nor the classes; cmdCreateClick does both before calling it.
void TfrmGenerator::GenerateRandomPassword() { ShowValue(RandomPasswordText(Secure.Rules())); }

void TfrmGenerator::GenerateWordPassword() {
  const TWordForm form = Words.Form();
  // With no form ticked the old value stays shown and the word list is not loaded.
  if (form == wfNone) return;
  // Read at each Create: the list lives only while it is used.
  TOwnedPtr<TStringList> list = MakeOwned<TStringList>();
  LoadWordList(list.get());
  ShowValue(WordPasswordText(list.get(), form));
}

void TfrmGenerator::SaveGeneratorSettings() {
  Words.WriteSettings();
  Secure.WriteSettings();
}

void TfrmGenerator::cmdCreateClick(TObject*) {
  if (PC->ActivePage() == TSEasier) {
    GenerateWordPassword();
    return;
  }
  // A length typed but not yet taken is checked first.
  if (!Secure.SpinSecureLength->ValidateEdit(true)) return;
  if (!Secure.Rules().AnyClass()) {
    ShowInfo(kNoClassMessage);
    return;
  }
  GenerateRandomPassword();
}

void TfrmGenerator::cmdCopyClick(TObject*) { CopyPrivateText(txtValue->Text()); }

void TfrmGenerator::TakeValue(const AnsiString& Value) {
  TQuery* accounts = DM->qryPasswords;
  // An edit or insert already under way is carried on, so the user's other unposted changes to the
  // account stay with the new password.
  if (accounts->State() != dsEdit && accounts->State() != dsInsert) accounts->Edit();
  accounts->FieldByName("Password")->SetAsString(Value);
  SaveGeneratorSettings();
  Close();
}

void TfrmGenerator::cmdOKClick(TObject*) {
  const AnsiString value = txtValue->Text();
  // Trim serves this test only: a value of nothing but spaces is refused, while one such as " ab"
  // is stored with its space.
  if (Trim(value).empty()) {
    ShowMessage("No value has been generated. Please generate a value or press Cancel");
    return;
  }
  // Accepting the unchanged value skips the question and never puts the query into edit state, so
  // the account isn't marked as changed.
  if (hasStartingValue_ && value == startingValue_) {
    SaveGeneratorSettings();
    Close();
    return;
  }
  TField* password = AccountPassword();
  // Without an account there is nothing to put the value into.
  if (!password) return;
  // The question is asked only when there is a password to lose and the option is on. A cancelled
  // question leaves the dialog open with the value still in it.
  if (password->IsNull() || password->AsString().empty() || !PromptBeforeReplacing()) {
    TakeValue(value);
    return;
  }
  if (ConfirmYesCancel(ReplacePasswordQuestion(password->AsString(), value))) TakeValue(value);
}

void TfrmGenerator::cmdCancelClick(TObject*) { Close(); }

// ---------------------------------------------------------------------------
// The commands that open it

void TfrmMain::InitGeneratorCommands() {
  mnuPasswordGenerate->OnClick = TNotifyEvent(this, &TfrmMain::mnuPasswordGenerateClick);
  cmdGeneratePassword->OnClick = TNotifyEvent(this, &TfrmMain::mnuPasswordGenerateClick);
  TBGenerate->OnClick = TNotifyEvent(this, &TfrmMain::TBGenerateClick);
  mnuPasswordsCreateMultiple->OnClick =
      TNotifyEvent(this, &TfrmMain::mnuPasswordsCreateMultipleClick);
}

void TfrmMain::mnuPasswordGenerateClick(TObject*) {
  // The dialog opens only on a current account, the same conditions AccountPassword tests again at
  // OK.
  if (!DatabaseConnected() || !DM->qryPasswords->Active() || DM->qryPasswords->IsEmpty()) return;
  ShowGeneratorDialog();
}

void TfrmMain::TBGenerateClick(TObject* Sender) {
  ImageButtonClicked(TBGenerate);
  // The lock is tested before the shared handler runs; that handler then makes its own checks on
  // the database and the record.
  if (EditingLocked()) return;
  mnuPasswordGenerateClick(Sender);
}

KL_CLASS_IMPL(TfrmGenerator)

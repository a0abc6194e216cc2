/*
 * Shows the program's options, stores them and applies them to the running main window. Some
 * belong to the Options record of the open database, the others go through the settings' Write
 * functions. FormCreate fills the controls; cmdOKClick checks the typed numbers, posts the record
 * and then writes the settings. Editors bound to DSOptions change the record while the dialog is
 * open, so leaving without OK has to cancel that edit. Toolbar style, colors and fonts are stored
 * as soon as they are chosen, and Cancel does not take them back.
 */
#include "Options.h"

#include "DataModule.h"
#include "DatabasePath.h"
#include "FileUtils.h"
#include "Global.h"
#include "LogIn.h"
#include "Main.h"
#include "PlaceControl.h"
#include "Registry.h"
#include "Settings.h"
#include "Skins.h"
#include "SysUtils.h"

namespace {

// The toolbar choices in the order of their items, with their skin names.
struct TToolbarChoice {
  // ToolbarStyleForText compares this exactly with the text of cboToolbar, so the captions listed
  // in the constructor must be spelled the same.
  const char* Text;
  const char* Style;
};
// The position in this table is also the item index in cboToolbar. A choice added or moved here
// needs the same change in the constructor's list.
constexpr TToolbarChoice toolbarChoices[] = {{"Clouds", "clouds"},
                                             {"Gears", "gears"},
                                             {"Light Grid", "lightgrid"},
                                             {"Grey", "grey"},
                                             {"White Texture", "whitetexture"}};
// Counted from 0 in the table above; it has to follow "Light Grid" if the rows are reordered.
constexpr int lightGridItem = 2;

TCheckBox* CheckBox(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
                    int Left, int Top, int Width = 330) {
  TCheckBox* box = PlaceControl<TCheckBox>(Owner, Parent, Name, Left, Top, Width, 19);
  box->SetCaption(Caption);
  return box;
}

TLabel* Label(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
              int Left, int Top) {
  // The 10 by 13 size is only a start: with AutoSize on, the label takes its size from the
  // caption.
  TLabel* label = PlaceControl<TLabel>(Owner, Parent, Name, Left, Top, 10, 13);
  label->SetAutoSize(true);
  label->SetCaption(Caption);
  return label;
}

TkxComboBox* FixedList(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top,
                       int Width, std::initializer_list<const char*> Items) {
  TkxComboBox* combo = PlaceControl<TkxComboBox>(Owner, Parent, Name, Left, Top, Width, 21);
  // A fixed list accepts no typed text, so the selection is one of the items or, with index -1,
  // none.
  combo->Properties()->SetDropDownListStyle(lsFixedList);
  for (const char* item : Items) combo->Properties()->Items()->Add(item);
  return combo;
}

TkxSpinEdit* Spin(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top) {
  return PlaceControl<TkxSpinEdit>(Owner, Parent, Name, Left, Top, 60, 21);
}

TField* OptionsField(const char* Name) {
  // Null stands for a missing data module, a closed query or an unknown field alike, so callers
  // need a single test.
  if (!DM || !DM->qryOptions->Active()) return nullptr;
  return DM->qryOptions->FindField(Name);
}

int OptionsInteger(const char* Name, int Default) {
  TField* field = OptionsField(Name);
  // Only a missing or null field gives the default; a stored 0 counts as a value.
  return field && !field->IsNull() ? field->AsInteger() : Default;
}

// The pending edit of the Options record is dropped: what the user did not
// confirm must not be saved by a later post elsewhere.
void CancelOptionsEdit() {
  // After a Post the state is no longer dsEdit, so the repeated calls from FormClose and
  // ShowOptionsDialog do no harm to what OK has saved.
  if (DM && DM->qryOptions->Active() && DM->qryOptions->State() == dsEdit) DM->qryOptions->Cancel();
}

}  // namespace

// Arial at size 10 in bold gives "Arial 10 pt Bold". Styles other than bold and italic do not
// appear in the text.
AnsiString FontDescription(TFont* Font) {
  AnsiString text = Font->Name() + " " + IntToStr(Font->Size()) + " pt" + " ";
  if (Font->Style().Contains(fsBold)) text += "Bold";
  if (Font->Style().Contains(fsItalic)) text += " Italic ";
  return text;
}

// The match is exact: "Grey" gives "grey", while a text that is not in the table gives
// "lightgrid".
AnsiString ToolbarStyleForText(const AnsiString& Text) {
  for (const TToolbarChoice& choice : toolbarChoices)
    if (Text == choice.Text) return choice.Style;
  return "lightgrid";
}

// Case does not matter here: "GEARS" gives 1. A style that is not in the table gives 2, the same
// choice ToolbarStyleForText falls back to.
int ToolbarItemForStyle(const AnsiString& Style) {
  for (int i = 0; i < int(std::size(toolbarChoices)); ++i)
    if (SameText(Style, toolbarChoices[i].Style)) return i;
  return lightGridItem;
}

void ShowOptionsDialog() {
  // The form is freed in this function on both ways out, because FormClose leaves the close action
  // alone and the form is merely hidden.
  TfrmOptions* form = Create<TfrmOptions>(Application);
  try {
    form->ShowModal();
  } catch (...) {
    // The pending edit is dropped while the exception is on its way, so a failed dialog leaves no
    // half-changed record behind.
    CancelOptionsEdit();
    form->Free();
    throw;
  }
  // Leaving a bound editor while the dialog closes may still have put a
  // value into the record.
  CancelOptionsEdit();
  form->Free();
}

TfrmOptions::TfrmOptions(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmOptions");
  SetCaption("Options");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poMainFormCenter);
  SetClientWidth(478);
  SetClientHeight(316);
  // Lets FormKeyDown see Escape whichever control has the focus.
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmOptions::FormCreate);
  OnKeyDown = TKeyEvent(this, &TfrmOptions::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmOptions::FormClose);

  PC = PlaceControl<TkxPageControl>(this, this, "PC", 8, 8, 462, 264);
  PC->SetTabPosition(tpLeft);
  PC->SetRotate(true);
  PC->SetTabHeight(35);
  auto page = [this](const char* Name, const char* Caption) {
    TkxTabSheet* sheet = Create<TkxTabSheet>(this);
    sheet->SetName(Name);
    sheet->SetPageControl(PC);
    sheet->SetCaption(Caption);
    return sheet;
  };
  TSGeneral = page("TSGeneral", "General");
  TSStartup = page("TSStartup", "Startup");
  TSSecurity = page("TSSecurity", "Security");
  TSFonts = page("TSFonts", "Fonts");
  TSDisplay = page("TSDisplay", "Display");
  TSSounds = page("TSSounds", "Sounds");
  TSAdvanced = page("TSAdvanced", "Advanced");

  // Shared by the spin edits and lists below; it is assigned in one loop after they have been
  // created.
  const TKeyPressEvent swallowEsc(this, &TfrmOptions::EditorKeyPress);

  // General
  chkPrompt = PlaceControl<TkxDBCheckBox>(this, TSGeneral, "chkPrompt", 12, 12, 340, 21);
  chkPrompt->Properties()->SetCaption("Confirm when replacing password from password generator");
  chkScreenPos = CheckBox(this, TSGeneral, "chkScreenPos", "Remember Screen Position", 14, 40);
  chkWarn = CheckBox(this, TSGeneral, "chkWarn", "Warn before saving changes", 14, 64);
  chkOnTop = CheckBox(this, TSGeneral, "chkOnTop", "Keep Program on top of other programs", 14, 88);
  chkDropDown =
      CheckBox(this, TSGeneral, "chkDropDown", "Use Drop-Down lists for database fields", 14, 112);
  chkMinonClose = CheckBox(this, TSGeneral, "chkMinonClose",
                           "Minimize to system tray when closing main screen", 14, 136);

  // Startup
  chkAutoStart =
      CheckBox(this, TSStartup, "chkAutoStart", "Auto-enter password on program start", 14, 12);
  chkAutoStart->OnClick = TNotifyEvent(this, &TfrmOptions::chkAutoStartClick);
  // Indented by 20 pixels because it depends on chkAutoStart; the click handlers of the two boxes
  // keep them in step.
  chkMinimize = CheckBox(this, TSStartup, "chkMinimize", "Minimize in system tray", 34, 34);
  chkMinimize->OnClick = TNotifyEvent(this, &TfrmOptions::chkMinimizeClick);
  lblImportant = Label(this, TSStartup, "lblImportant", "Important!", 34, 58);
  lblImportant->Font()->SetStyle(TFontStyles{fsBold});
  lblAutoStartNotice = PlaceControl<TLabel>(this, TSStartup, "lblAutoStartNotice", 34, 74, 360, 54);
  lblAutoStartNotice->SetWordWrap(true);
  lblAutoStartNotice->Font()->SetColor(clMaroon);
  lblAutoStartNotice->SetCaption(
      "This feature will automatically enter the master password for the currently open "
      "database.\r\nThe password is encrypted, but anyone starting the program will be able to "
      "open the database.");
  chkLastNode = CheckBox(this, TSStartup, "chkLastNode",
                         "On startup automatically go to last selected account", 14, 134);
  chkExpire = CheckBox(this, TSStartup, "chkExpire", "Show warning", 14, 162, 100);
  SpinExpire = Spin(this, TSStartup, "SpinExpire", 118, 160);
  lblExpireDays = Label(this, TSStartup, "lblExpireDays", "Days before Passwords Expire", 184, 164);
  chkUpdate =
      CheckBox(this, TSStartup, "chkUpdate", "Automatically check for Updates every", 14, 192, 230);
  SpinUpdateDays = Spin(this, TSStartup, "SpinUpdateDays", 248, 190);
  lblUpdateDays = Label(this, TSStartup, "lblUpdateDays", "Days", 314, 194);

  // Security
  cboRestorePermission =
      PlaceControl<TkxDBCheckBox>(this, TSSecurity, "cboRestorePermission", 12, 12, 340, 21);
  cboRestorePermission->Properties()->SetCaption("Require password from system tray");
  lblViewPassword =
      Label(this, TSSecurity, "lblViewPassword", "Show password in the password panel", 14, 44);
  // The item index itself is stored in "showpassword" as 0, 1 or 2, so reordering the items would
  // change the meaning of stored values.
  cboViewPassword =
      FixedList(this, TSSecurity, "cboViewPassword", 14, 60, 220,
                {"Always show password", "Mouse moves over password", "Editing password only"});
  lblViewPasswordGrid =
      Label(this, TSSecurity, "lblViewPasswordGrid", "Show password in the grid", 14, 92);
  // Here too the index is what is stored, in "showpasswordgrid", with 0 and 1 as the possible
  // items.
  cboViewPasswordGrid = FixedList(this, TSSecurity, "cboViewPasswordGrid", 14, 108, 220,
                                  {"Always show password", "Clicking on password"});
  lblClip =
      Label(this, TSSecurity, "lblClip", "After copy or paste, clear clipboard after", 14, 146);
  txtClip = Spin(this, TSSecurity, "txtClip", 230, 142);
  // The limits match the range FormCreate lets through for a stored value.
  txtClip->Properties()->SetMinValue(0);
  txtClip->Properties()->SetMaxValue(999);
  lblClipSeconds = Label(this, TSSecurity, "lblClipSeconds", "seconds", 296, 146);

  // Fonts
  // A row: the caption, the description of the font below it, the button.
  struct TFontRow {
    const char *Caption, *CaptionName, *LabelName, *ButtonName;
    // Addresses of the form's own members, so that the loop can put the created controls into
    // them.
    TLabel **CaptionLabel, **Shown;
    TButton** Button;
    // Bound to this form when the loop builds the button's event.
    void (TfrmOptions::*Click)(TObject*);
  } fontRows[] = {
      {"Group Font", "lblTreeCaption", "lblTree", "cmdFontTree", &lblTreeCaption, &lblTree,
       &cmdFontTree, &TfrmOptions::cmdFontTreeClick},
      {"Grid Font", "lblGridCaption", "lblGrid", "cmdFontGrid", &lblGridCaption, &lblGrid,
       &cmdFontGrid, &TfrmOptions::cmdFontGridClick},
      {"Notes Font", "lblMemoCaption", "lblMemo", "cmdFontMemo", &lblMemoCaption, &lblMemo,
       &cmdFontMemo, &TfrmOptions::cmdFontMemoClick},
  };
  // Rows are 64 pixels apart, so the captions stand at 12, 76 and 140. The description sits 18
  // below its caption and the button 16 below.
  int top = 12;
  for (const TFontRow& row : fontRows) {
    *row.CaptionLabel = Label(this, TSFonts, row.CaptionName, row.Caption, 14, top);
    *row.Shown = PlaceControl<TLabel>(this, TSFonts, row.LabelName, 14, top + 18, 270, 30);
    *row.Button = PlaceControl<TButton>(this, TSFonts, row.ButtonName, 296, top + 16, 75, 25);
    (*row.Button)->SetCaption("Change...");
    (*row.Button)->OnClick = TNotifyEvent(this, row.Click);
    top += 64;
  }

  // Display
  lblToolbar = Label(this, TSDisplay, "lblToolbar", "Toolbar", 14, 12);
  // These items must keep the order of toolbarChoices, since FormCreate selects one by its index
  // in that table.
  cboToolbar = FixedList(this, TSDisplay, "cboToolbar", 14, 28, 160,
                         {"Clouds", "Gears", "Light Grid", "Grey", "White Texture"});
  cboToolbar->OnClick = TNotifyEvent(this, &TfrmOptions::cboToolbarClick);
  lblGroupColor = Label(this, TSDisplay, "lblGroupColor", "Group Background", 14, 64);
  ShapeGroup = PlaceControl<TShape>(this, TSDisplay, "ShapeGroup", 14, 82, 60, 21);
  cmdGroupColor = PlaceControl<TButton>(this, TSDisplay, "cmdGroupColor", 84, 80, 75, 25);
  cmdGroupColor->SetCaption("Select...");
  cmdGroupColor->OnClick = TNotifyEvent(this, &TfrmOptions::cmdGroupColorClick);
  lblRowColors = Label(this, TSDisplay, "lblRowColors", "Row Colors", 200, 64);
  lblRow1 = Label(this, TSDisplay, "lblRow1", "Row 1", 200, 86);
  ShapeRow1 = PlaceControl<TShape>(this, TSDisplay, "ShapeRow1", 244, 82, 60, 21);
  cmdRow1 = PlaceControl<TButton>(this, TSDisplay, "cmdRow1", 314, 80, 75, 25);
  cmdRow1->SetCaption("Select...");
  cmdRow1->OnClick = TNotifyEvent(this, &TfrmOptions::cmdRow1Click);
  lblRow2 = Label(this, TSDisplay, "lblRow2", "Row 2", 200, 118);
  ShapeRow2 = PlaceControl<TShape>(this, TSDisplay, "ShapeRow2", 244, 114, 60, 21);
  cmdRow2 = PlaceControl<TButton>(this, TSDisplay, "cmdRow2", 314, 112, 75, 25);
  cmdRow2->SetCaption("Select...");
  cmdRow2->OnClick = TNotifyEvent(this, &TfrmOptions::cmdRow2Click);
  lblDateFormat = Label(this, TSDisplay, "lblDateFormat", "Date Format", 14, 156);
  // FormCreate and cmdOKClick rely on item 0 being the long format and item 1 the short one.
  cboDateFormat =
      FixedList(this, TSDisplay, "cboDateFormat", 14, 172, 160, {"Long Date", "Short Date"});

  // Sounds
  chkButtonSound = CheckBox(this, TSSounds, "chkButtonSound",
                            "Play sounds when mouse moves over buttons", 14, 12);
  chkAccess = CheckBox(this, TSSounds, "chkAccess",
                       "Play sounds when database access is denied or granted", 14, 36);

  // Advanced
  lblDBMaint = Label(this, TSAdvanced, "lblDBMaint", "Database Maintenance interval", 14, 16);
  cboDBMaint = PlaceControl<TkxDBSpinEdit>(this, TSAdvanced, "cboDBMaint", 200, 12, 60, 21);
  // The lowest value allowed is the one the text in cboDBMaintValidate speaks of: 4 is refused, 5
  // passes.
  cboDBMaint->Properties()->SetMinValue(5);
  cboDBMaint->Properties()->SetMaxValue(250);
  cboDBMaint->Properties()->OnValidate =
      TkxEditValidateEvent(this, &TfrmOptions::cboDBMaintValidate);

  for (TWinControl* editor :
       std::initializer_list<TWinControl*>{SpinExpire, SpinUpdateDays, txtClip, cboViewPassword,
                                           cboViewPasswordGrid, cboToolbar, cboDBMaint})
    editor->OnKeyPress = swallowEsc;

  cmdOK = PlaceControl<TButton>(this, this, "cmdOK", 314, 282, 75, 25);
  cmdOK->SetCaption("OK");
  // Enter presses this button from a control that does not use the key itself.
  cmdOK->SetDefault(true);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmOptions::cmdOKClick);
  cmdCancel = PlaceControl<TButton>(this, this, "cmdCancel", 395, 282, 75, 25);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->OnClick = TNotifyEvent(this, &TfrmOptions::cmdCancelClick);

  FontDialog = Create<TFontDialog>(this);
  FontDialog->SetName("FontDialog");
  FontDialog->SetOptions(TFontDialogOptions{fdEffects, fdForceFontExist});
  FontDialog->SetMaxFontSize(18);
  ColorDialog = Create<TColorDialog>(this);
  ColorDialog->SetName("ColorDialog");

  // The first page is chosen before OnChange is hooked, so PCChange does not try to move the focus
  // while the form is being built.
  PC->SetActivePage(TSGeneral);
  PC->OnChange = TNotifyEvent(this, &TfrmOptions::PCChange);
  // Without a data module these editors stay unbound; the other uses of DM in the dialog test for
  // it as well.
  if (DM) {
    chkPrompt->DataBinding()->SetDataSource(DM->DSOptions);
    chkPrompt->DataBinding()->SetDataField("promptpassword");
    cboRestorePermission->DataBinding()->SetDataSource(DM->DSOptions);
    cboRestorePermission->DataBinding()->SetDataField("pwdsystray");
    cboDBMaint->DataBinding()->SetDataSource(DM->DSOptions);
    cboDBMaint->DataBinding()->SetDataField("dbmaintfreq");
  }
  EndLoading();
}

void TfrmOptions::FormCreate(TObject*) {
  // Setting a check box runs its click handler. While this flag is set the handlers return at
  // once, so loading does not look like a choice of the user.
  settingUp_ = true;
  try {
    autoStartTouched_ = false;

    // With no stored value the list shows no selection.
    cboViewPassword->SetItemIndex(OptionsInteger("showpassword", -1));
    const int grid = OptionsInteger("showpasswordgrid", 0);
    // This list has two items, so a stored 2 or more is shown as item 1.
    cboViewPasswordGrid->SetItemIndex(grid < 2 ? grid : 1);

    chkScreenPos->SetChecked(ReadScreenPos());
    chkWarn->SetChecked(ReadWarn());
    chkOnTop->SetChecked(ReadOnTop());
    chkDropDown->SetChecked(ReadDropDown());
    chkMinonClose->SetChecked(ReadMinOnClose());
    chkAutoStart->SetChecked(ReadAutoStart());
    chkMinimize->SetChecked(ReadMinToSysTray());
    chkLastNode->SetChecked(ReadLastNode());
    chkExpire->SetChecked(ReadExpireShowWarning());
    SpinExpire->SetValue(ReadExpireInterval());
    chkUpdate->SetChecked(ReadCheckUpdate());
    SpinUpdateDays->SetValue(ReadUpdateInterval());
    chkButtonSound->SetChecked(ReadButtonSounds());
    chkAccess->SetChecked(ReadAccessSounds());

    // Fonts and colors are taken from what the main window shows now, not read from the settings
    // again.
    if (frmMain) {
      lblTree->Font()->Assign(frmMain->Treekx->Font());
      lblGrid->Font()->Assign(frmMain->GridContent->Font());
      lblMemo->Font()->Assign(frmMain->MemoNotes->Font());
      ShapeRow1->Brush()->SetColor(frmMain->GridEven->Color());
      ShapeRow2->Brush()->SetColor(frmMain->GridOdd->Color());
      ShapeGroup->Brush()->SetColor(frmMain->Treekx->Color());
    }
    // The text is derived from the label's own font, so it has to come after the fonts are
    // assigned.
    for (TLabel* label : {lblTree, lblGrid, lblMemo})
      label->SetCaption(FontDescription(label->Font()));

    // Only the exact word "long" selects the long format; any other stored text shows as short.
    cboDateFormat->SetItemIndex(ReadDateFormat() == "long" ? 0 : 1);
    cboToolbar->SetItemIndex(ToolbarItemForStyle(ReadToolbarStyle("lightgrid")));
    const int clip = ReadClipboardTimer();
    // Values from 1 to 999 are kept, the rest becomes 0: 45 stays 45, 1000 turns into 0.
    txtClip->SetValue(clip <= 0 || clip >= 1000 ? 0 : clip);
  } catch (...) {
    // Left set after a failure, the flag would make the click handlers ignore the user.
    settingUp_ = false;
    throw;
  }
  settingUp_ = false;
}

void TfrmOptions::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  // Escape takes the same way out as Cancel, through FormClose and its cancelled edit.
  if (Key == VK_ESCAPE) Close();
}

void TfrmOptions::EditorKeyPress(TObject*, char& Key) {
  // 27 is the Escape character. The form acts on the key going down; the character that follows is
  // kept from the editor.
  if (Key == 27) Key = 0;
}

void TfrmOptions::FormClose(TObject*, TCloseAction&) {
  // OK has posted the record; anything else leaves it as it was.
  CancelOptionsEdit();
}

void TfrmOptions::cmdOKClick(TObject*) {
  // A value typed but not yet taken is checked first: a refusal leaves the
  // dialog open on that editor.
  for (TkxCustomEdit* editor :
       std::initializer_list<TkxCustomEdit*>{SpinExpire, SpinUpdateDays, txtClip, cboDBMaint})
    if (!editor->ValidateEdit(true)) return;

  // The record is written before the settings, so an exception from the post leaves the settings
  // untouched. Without an open query this part is skipped and the settings are still saved.
  if (DM && DM->qryOptions->Active()) {
    TQuery* options = DM->qryOptions;
    options->Edit();
    options->FieldByName("showpassword")->SetAsInteger(cboViewPassword->ItemIndex());
    options->FieldByName("showpasswordgrid")->SetAsInteger(cboViewPasswordGrid->ItemIndex());
    if (frmMain) frmMain->ApplyShowPasswordMode();
    // A number typed into this bound editor may not have reached the field yet; it has to be there
    // before "dbmaintfreq" is read below.
    if (cboDBMaint->CanPostEditValue()) cboDBMaint->PostEditValue(false);
    // The calls above may have changed the state, and both the correction of the count and the
    // Post need a record in edit.
    if (options->State() != dsEdit) options->Edit();
    TField* freq = options->FieldByName("dbmaintfreq");
    TField* count = options->FieldByName("dbmaintcount");
    // The count is not left above the interval: with an interval of 10 a count of 25 becomes 10,
    // while 7 stays 7. If either field is null, nothing is compared.
    if (!freq->IsNull() && !count->IsNull() && freq->AsInteger() < count->AsInteger())
      count->SetAsInteger(freq->AsInteger());
    options->Post();
  }

  WriteAutoStart(chkAutoStart->Checked());
  // The file with the remembered password is written or deleted only if chkAutoStart was changed
  // in this dialog. Pressing OK for some other option leaves it alone.
  if (autoStartTouched_) {
    if (chkAutoStart->Checked())
      SaveRememberedPassword();
    else if (FileExists(AppState.RememberedPasswordFileName))
      DeleteFile(AppState.RememberedPasswordFileName);
  }
  WriteMinToSysTray(chkMinimize->Checked());
  WriteButtonSounds(chkButtonSound->Checked());
  WriteAccessSounds(chkAccess->Checked());
  WriteScreenPos(chkScreenPos->Checked());
  WriteExpireShowWarning(chkExpire->Checked());
  WriteExpireInterval(SpinExpire->Value().AsInteger());
  WriteCheckUpdate(chkUpdate->Checked());
  WriteUpdateInterval(SpinUpdateDays->Value().AsInteger());
  WriteWarn(chkWarn->Checked());
  // The Write functions store a choice for the next start. Values the running program works with,
  // like this one, are set beside them so the choice counts at once.
  StoreState.ConfirmSave = chkWarn->Checked();
  WriteLastNode(chkLastNode->Checked());
  const int clip = txtClip->Value().AsInteger();
  WriteClipboardTimer(clip);
  // The timer takes the new interval now, worked out by the same function as at startup.
  if (frmMain) frmMain->TimerClipboard->SetInterval(ClipboardTimerInterval(clip));
  // Item 1 is the short format; item 0, or no selection, gives the long one.
  const AnsiString dateFormat = cboDateFormat->ItemIndex() == 1 ? "short" : "long";
  WriteDateFormat(dateFormat);
  SetDateDisplayFormats(dateFormat);
  WriteDropDown(chkDropDown->Checked());
  SetLookupEditors(chkDropDown->Checked());
  WriteMinOnClose(chkMinonClose->Checked());
  // The meaning is reversed: FormCloseQuery lets the window close only while CloseForReal is true
  // and otherwise sends it to the tray.
  AppState.CloseForReal = !chkMinonClose->Checked();
  WriteOnTop(chkOnTop->Checked());
  if (frmMain) frmMain->SetFormStyle(chkOnTop->Checked() ? fsStayOnTop : fsNormal);

  AppState.ButtonSoundsEnabled = chkButtonSound->Checked();
  StoreState.AccessSounds = chkAccess->Checked();

  if (frmMain) {
    // The font buttons have already put a chosen font on the main window; this sets tree and grid
    // once more to what the labels show.
    frmMain->Treekx->Font()->Assign(lblTree->Font());
    frmMain->GridContent->SetFont(lblGrid->Font());
  }
  Close();
}

void TfrmOptions::cmdCancelClick(TObject*) { Close(); }

void TfrmOptions::chkAutoStartClick(TObject*) {
  if (settingUp_) return;
  // Tells cmdOKClick that the remembered password has to be saved or removed.
  autoStartTouched_ = true;
  // Minimizing at startup goes with entering the password automatically, so it is cleared too. The
  // handler this sets off does nothing for an unticked box, so the two do not call each other in
  // circles.
  if (!chkAutoStart->Checked()) chkMinimize->SetChecked(false);
}

void TfrmOptions::chkMinimizeClick(TObject*) {
  if (settingUp_) return;
  // Ticking the other box runs chkAutoStartClick, which marks the change, so OK then saves the
  // password as well.
  if (chkMinimize->Checked() && !chkAutoStart->Checked()) chkAutoStart->SetChecked(true);
}

void TfrmOptions::cboToolbarClick(TObject*) {
  if (settingUp_) return;
  const AnsiString text = cboToolbar->Text();
  // No text means that nothing is selected, and the current style stays.
  if (text.empty()) return;
  const AnsiString style = ToolbarStyleForText(text);
  // The images are loaded before the style is recorded, so an exception while loading leaves the
  // stored style as it was.
  if (frmMain) LoadSkinImages(frmMain, style);
  AppState.SkinName = style;
  WriteToolbarStyle(style);
}

// Starts the dialog with the current font and returns false, with nothing changed, when the user
// cancels. On true the font is stored under ValueName and shown in the label, and the caller
// fetches it from FontDialog to put it on the main window.
bool TfrmOptions::ChooseFont(TFont* Current, const char* ValueName, TLabel* Label) {
  FontDialog->SetFont(Current);
  if (!FontDialog->Execute()) return false;
  StoreFontValue(ValueName, FontDialog->Font());
  Label->Font()->Assign(FontDialog->Font());
  Label->SetCaption(FontDescription(Label->Font()));
  return true;
}

void TfrmOptions::cmdFontTreeClick(TObject*) {
  // The main window is tested first, because the dialog needs its tree's font to start with.
  if (!frmMain || !ChooseFont(frmMain->Treekx->Font(), "treefont", lblTree)) return;
  frmMain->Treekx->Font()->Assign(FontDialog->Font());
}

void TfrmOptions::cmdFontGridClick(TObject*) {
  if (!frmMain || !ChooseFont(frmMain->GridContent->Font(), "gridfont", lblGrid)) return;
  frmMain->GridContent->SetFont(FontDialog->Font());
}

void TfrmOptions::cmdFontMemoClick(TObject*) {
  if (!frmMain || !ChooseFont(frmMain->MemoNotes->Font(), "memofont", lblMemo)) return;
  // The one value "memofont" serves both memos here, and TfrmNotes reads it again whenever it is
  // created.
  frmMain->MemoNotes->Font()->Assign(FontDialog->Font());
  frmMain->MemoNotesTab->Font()->Assign(FontDialog->Font());
}

// The shape's fill is both the start color of the dialog and the place for the result. Unlike
// ChooseFont this stores nothing; the callers write the color themselves.
bool TfrmOptions::ChooseColor(TShape* Shape) {
  ColorDialog->SetColor(Shape->Brush()->Color());
  if (!ColorDialog->Execute()) return false;
  Shape->Brush()->SetColor(ColorDialog->Color());
  return true;
}

void TfrmOptions::cmdGroupColorClick(TObject*) {
  if (!ChooseColor(ShapeGroup)) return;
  const TColor color = ColorDialog->Color();
  if (frmMain) {
    frmMain->Treekx->SetColor(color);
    // Fill and outline both take the tree's color, as in ApplyStartupSettings, so the shape shows
    // no border against it.
    frmMain->ShapeTreeTop->Brush()->SetColor(color);
    frmMain->ShapeTreeTop->Pen()->SetColor(color);
  }
  WriteTreeColor(color);
}

void TfrmOptions::cmdRow1Click(TObject*) {
  if (!ChooseColor(ShapeRow1)) return;
  // Row 1 belongs to GridEven and Row 2 to GridOdd, the same pairing that is used at startup and
  // in FormCreate.
  if (frmMain) frmMain->GridEven->SetColor(ColorDialog->Color());
  WriteRowColor1(ColorDialog->Color());
}

void TfrmOptions::cmdRow2Click(TObject*) {
  if (!ChooseColor(ShapeRow2)) return;
  if (frmMain) frmMain->GridOdd->SetColor(ColorDialog->Color());
  WriteRowColor2(ColorDialog->Color());
}

void TfrmOptions::PCChange(TObject*) {
  TkxTabSheet* page = PC->ActivePage();
  // Setting the focus on a page that cannot take it would raise an error, so such a page is left
  // alone.
  if (!page || !page->CanFocus()) return;
  std::vector<TWinControl*> order;
  page->GetTabOrderList(order);
  // The first tab stop that can take the focus gets it, in tab order; disabled controls are passed
  // over. If there is none, the focus stays where it is.
  for (TWinControl* control : order)
    if (control->CanFocus() && control->TabStop()) {
      control->SetFocus();
      return;
    }
}

void TfrmOptions::cboDBMaintValidate(TObject*, Variant&, AnsiString& ErrorText, bool& Error) {
  // The editor has already judged the value against its limits. Only the message is replaced; the
  // verdict in Error stands.
  if (Error) ErrorText = "Please enter a value greater than 4!";
}

void TfrmMain::InitOptionsCommands() {
  mnuEditOptions->OnClick = TNotifyEvent(this, &TfrmMain::mnuEditOptionsClick);
  // Menu item and toolbar button share one handler, which tells them apart by Sender.
  TBOptions->OnClick = TNotifyEvent(this, &TfrmMain::mnuEditOptionsClick);
  mnuFileBackup->OnClick = TNotifyEvent(this, &TfrmMain::mnuFileBackupClick);
}

void TfrmMain::mnuEditOptionsClick(TObject* Sender) {
  // Part of the dialog edits the open database's Options record, so without a database the command
  // does nothing at all.
  if (!DatabaseConnected()) return;
  if (Sender == TBOptions) ImageButtonClicked(TBOptions);
  ShowOptionsDialog();
}

KL_CLASS_IMPL(TfrmOptions)

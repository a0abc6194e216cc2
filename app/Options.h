// The Options dialog: program-wide settings from the settings file, the
// per-database settings of the Options record and the three fonts kept under
// the engine alias key. Most choices apply on OK; the toolbar pictures, the
// colours and the fonts apply and are stored the moment they are chosen.
#pragma once

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "kxComboBox.h"
#include "kxDBEdit.h"
#include "kxPageControl.h"
#include "kxSpinEdit.h"

class TfrmOptions : public TForm {
  KL_CLASS_EXTERN(TfrmOptions, TForm)
 public:
  explicit TfrmOptions(TComponent* AOwner);

  TkxPageControl* PC = nullptr;
  TkxTabSheet* TSGeneral = nullptr;
  TkxTabSheet* TSStartup = nullptr;
  TkxTabSheet* TSSecurity = nullptr;
  TkxTabSheet* TSFonts = nullptr;
  TkxTabSheet* TSDisplay = nullptr;
  TkxTabSheet* TSSounds = nullptr;
  TkxTabSheet* TSAdvanced = nullptr;

  // General
  TkxDBCheckBox* chkPrompt = nullptr;
  TCheckBox* chkScreenPos = nullptr;
  TCheckBox* chkWarn = nullptr;
  TCheckBox* chkOnTop = nullptr;
  TCheckBox* chkDropDown = nullptr;
  TCheckBox* chkMinonClose = nullptr;
  // Startup
  TCheckBox* chkAutoStart = nullptr;
  TCheckBox* chkMinimize = nullptr;
  TCheckBox* chkLastNode = nullptr;
  TCheckBox* chkExpire = nullptr;
  TkxSpinEdit* SpinExpire = nullptr;
  TLabel* lblExpireDays = nullptr;
  TCheckBox* chkUpdate = nullptr;
  TkxSpinEdit* SpinUpdateDays = nullptr;
  TLabel* lblUpdateDays = nullptr;
  TLabel* lblImportant = nullptr;
  TLabel* lblAutoStartNotice = nullptr;
  // Security
  TkxDBCheckBox* cboRestorePermission = nullptr;
  TLabel* lblViewPassword = nullptr;
  TkxComboBox* cboViewPassword = nullptr;
  TLabel* lblViewPasswordGrid = nullptr;
  TkxComboBox* cboViewPasswordGrid = nullptr;
  TLabel* lblClip = nullptr;
  TkxSpinEdit* txtClip = nullptr;
  TLabel* lblClipSeconds = nullptr;
  // Fonts
  TLabel* lblTreeCaption = nullptr;
  TLabel* lblTree = nullptr;
  TButton* cmdFontTree = nullptr;
  TLabel* lblGridCaption = nullptr;
  TLabel* lblGrid = nullptr;
  TButton* cmdFontGrid = nullptr;
  TLabel* lblMemoCaption = nullptr;
  TLabel* lblMemo = nullptr;
  TButton* cmdFontMemo = nullptr;
  // Display
  TLabel* lblToolbar = nullptr;
  TkxComboBox* cboToolbar = nullptr;
  TLabel* lblGroupColor = nullptr;
  TShape* ShapeGroup = nullptr;
  TButton* cmdGroupColor = nullptr;
  TLabel* lblRowColors = nullptr;
  TLabel* lblRow1 = nullptr;
  TShape* ShapeRow1 = nullptr;
  TButton* cmdRow1 = nullptr;
  TLabel* lblRow2 = nullptr;
  TShape* ShapeRow2 = nullptr;
  TButton* cmdRow2 = nullptr;
  TLabel* lblDateFormat = nullptr;
  TkxComboBox* cboDateFormat = nullptr;
  // Sounds
  TCheckBox* chkButtonSound = nullptr;
  TCheckBox* chkAccess = nullptr;
  // Advanced
  TLabel* lblDBMaint = nullptr;
  TkxDBSpinEdit* cboDBMaint = nullptr;

  TButton* cmdOK = nullptr;
  TButton* cmdCancel = nullptr;
  TFontDialog* FontDialog = nullptr;
  TColorDialog* ColorDialog = nullptr;

  // chkAutoStart was clicked (by the user or through chkMinimize) since the
  // form was created; only then does OK write or delete the remembered password.
  bool AutoStartTouched() const { return autoStartTouched_; }

  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void EditorKeyPress(TObject* Sender, char& Key);
  void cmdOKClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);
  void chkAutoStartClick(TObject* Sender);
  void chkMinimizeClick(TObject* Sender);
  void cboToolbarClick(TObject* Sender);
  void cmdFontTreeClick(TObject* Sender);
  void cmdFontGridClick(TObject* Sender);
  void cmdFontMemoClick(TObject* Sender);
  void cmdGroupColorClick(TObject* Sender);
  void cmdRow1Click(TObject* Sender);
  void cmdRow2Click(TObject* Sender);
  void PCChange(TObject* Sender);
  void cboDBMaintValidate(TObject* Sender, Variant& DisplayValue, AnsiString& ErrorText,
                          bool& Error);

 private:
  // Opens the font dialog on Target's font; on OK stores the choice under
  // ValueName, shows it in Label and gives it to Target. False on cancel.
  bool ChooseFont(TFont* Current, const char* ValueName, TLabel* Label);
  // Opens the colour dialog on Shape's colour; false on cancel.
  bool ChooseColor(TShape* Shape);
  // While the creation sets the controls from the stores, their events
  // neither count as the user's nor apply anything.
  bool settingUp_ = false;
  bool autoStartTouched_ = false;
};

// The label text of a font: name, size in points, then "Bold" and " Italic ".
AnsiString FontDescription(TFont* Font);
// The skin name of a toolbar choice shown in the dialog ("Light Grid" ...);
// "lightgrid" for any other text.
AnsiString ToolbarStyleForText(const AnsiString& Text);
// The item of the toolbar choice for a stored toolbar style (any letter
// case); item 2, "Light Grid", for anything else.
int ToolbarItemForStyle(const AnsiString& Style);

// Creates the dialog, shows it modally and frees it; a pending edit of the
// Options record that OK did not post is cancelled.
void ShowOptionsDialog();

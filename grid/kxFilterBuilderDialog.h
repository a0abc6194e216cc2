// The filter builder dialog: a filter builder control over a filter link (a
// grid view) with Open, Save As, Apply, OK and Cancel. Filters go to and come
// from ".flt" files that hold the criteria stream. The dialog's size and
// place are kept for the rest of the run by the unit.
#pragma once

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StartupTable.h"
#include "kxButtons.h"
#include "kxFilterControl.h"

class TkxLookAndFeel;

// The window a filter dialog belongs to: the active form's, unless a form
// other than ADialog stays on top (then none, so that the dialog does not
// hide behind it).
HWND GetFilterDialogOwnerWindow(TCustomForm* ADialog);

// A control of a dialog built in code: owned by AOwner, named, on AParent,
// at its place.
template <class T>
T* PlaceFilterDialogControl(TComponent* AOwner, TWinControl* AParent, const char* AName, int ALeft,
                            int ATop, int AWidth, int AHeight) {
  T* control = Create<T>(AOwner);
  control->SetName(AName);
  control->SetParent(AParent);
  control->SetBounds(ALeft, ATop, AWidth, AHeight);
  return control;
}

// The default file name and the extension of filter files.
inline constexpr const char* kFilterFileDefaultName = "untitled.flt";
inline constexpr const char* kFilterFileExt = "flt";

class TfmFilterControlDialog : public TForm {
  KL_CLASS_EXTERN(TfmFilterControlDialog, TForm)
 public:
  explicit TfmFilterControlDialog(TComponent* AOwner);

  TPanel* pnlBottom = nullptr;
  TkxButton* btOpen = nullptr;
  TkxButton* btSave = nullptr;
  TPanel* pnlBottomRight = nullptr;
  TkxButton* btOk = nullptr;
  TkxButton* btCancel = nullptr;
  TkxButton* btApply = nullptr;
  TOpenDialog* OpenDialog = nullptr;
  TSaveDialog* SaveDialog = nullptr;

  // The owner window chosen when the form was made (nil: the application's).
  HWND DialogParentWindow() const { return parentWindow_; }
  TkxCustomFilterControl* FilterControl() const { return filterControl_; }
  // The control the show routine made for the dialog (not owned by it).
  void SetFilterControl(TkxCustomFilterControl* Value) { filterControl_ = Value; }
  // Texts, file dialogs, the control on the client area and the bounds of
  // the last showing.
  void Initialize(const AnsiString& AInitialDir);

  void acApplyExecute(TObject* Sender);
  void acOkExecute(TObject* Sender);
  void acOpenExecute(TObject* Sender);
  void acSaveExecute(TObject* Sender);
  void btCancelClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  void FilterControlKeyPress(TObject* Sender, char& Key);
  // The caption names the file, which Save As proposes from now on.
  void SetFileName(const AnsiString& AFileName);
  // Applies the rows; a refusal leaves the focus on the row at fault.
  void ApplyFilter();

  HWND parentWindow_ = nullptr;
  TkxCustomFilterControl* filterControl_ = nullptr;
};

// The dialog over ALink's filter with a TkxFilterControl; true when it
// closed with OK. AOnApplyFilter runs after each Apply or OK, AOnShow as the
// dialog shows.
bool RunFilterBuilderDialog(TComponent* ALink, TkxLookAndFeel* ALookAndFeel, TColor AColor,
                            TNotifyEvent AOnApplyFilter, TNotifyEvent AOnShow,
                            const AnsiString& AInitialDir);
// The same with a control of AControlClass (a filter builder control class).
bool RunFilterBuilderDialogOfClass(TComponentClass AControlClass, TComponent* ALink,
                                   TkxLookAndFeel* ALookAndFeel, TNotifyEvent AOnApplyFilter,
                                   TNotifyEvent AOnShow, TColor AColor,
                                   const AnsiString& AInitialDir);

// The bounds of the dialog's last closing in this run; -1 before the first.
struct TkxFilterBuilderDialogBounds {
  int Left = -1;
  int Top = -1;
  int Width = -1;
  int Height = -1;
};
TkxFilterBuilderDialogBounds FilterBuilderDialogBounds();

// Keeps the remembered bounds and makes the dialog the one a grid view
// opens for its whole filter.
extern const TUnitEntry kxFilterBuilderDialogUnit;

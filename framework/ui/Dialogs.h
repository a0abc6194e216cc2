// The common dialogs as components, and the message helpers. Every dialog
// goes through the current user-interface service (UIService.h), so a
// program without a screen answers them from a script.
#pragma once

#include <windows.h>
// The common dialogs' structures need the platform's base types first.
#include <commdlg.h>

#include <memory>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "UIService.h"

// A message with an OK button, captioned with the application's title.
void ShowMessage(const AnsiString& Text);
// A message dialog: the modal result of the button pressed (mrYes...).
int MessageDlg(const AnsiString& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);

// The owner window of a dialog or message box: the window it belongs to
// (ModalOwnerWindow).
HWND DialogOwnerWindow();

class TCommonDialog : public TComponent {
  KL_CLASS_EXTERN(TCommonDialog, TComponent)
 public:
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
  // Shows the dialog; true when the user accepted it (its values are then set).
  virtual bool Execute() = 0;
  intptr_t HelpContext() const { return helpContext_; }
  void SetHelpContext(intptr_t Value) { helpContext_ = Value; }

 private:
  intptr_t helpContext_ = 0;
};

// ---------------------------------------------------------------------------
// File dialogs

enum TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofEnableSizing,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofNoReadOnlyReturn
};
using TOpenOptions = TSet<TOpenOption, 16>;

// "desc|mask|desc|mask" as the platform's list of NUL-ended strings that ends
// with a second NUL.
AnsiString FilterToDoubleNulList(const AnsiString& Filter);
// The platform's OFN_ flags of the options.
DWORD OpenOptionsToFlags(TOpenOptions Options);

class TOpenDialog : public TCommonDialog {
  KL_CLASS_EXTERN(TOpenDialog, TCommonDialog)
 public:
  explicit TOpenDialog(TComponent* AOwner);
  bool Execute() override;

  const AnsiString& FileName() const { return fileName_; }
  void SetFileName(const AnsiString& Value) { fileName_ = Value; }
  const AnsiString& InitialDir() const { return initialDir_; }
  void SetInitialDir(const AnsiString& Value) { initialDir_ = Value; }
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& Value) { title_ = Value; }
  // The extension (without the dot) added to a name typed without one.
  const AnsiString& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const AnsiString& Value) { defaultExt_ = Value; }
  // Pairs of description and mask, separated by "|".
  const AnsiString& Filter() const { return filter_; }
  void SetFilter(const AnsiString& Value) { filter_ = Value; }
  // The chosen filter, counted from 1.
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int Value) { filterIndex_ = Value; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions Value) { options_ = Value; }

 protected:
  // Asks the service for the save or open dialog.
  virtual bool RunDialog(OPENFILENAMEA& Params);

 private:
  AnsiString fileName_;
  AnsiString initialDir_;
  AnsiString title_;
  AnsiString defaultExt_;
  AnsiString filter_;
  int filterIndex_ = 1;
  TOpenOptions options_{ofHideReadOnly, ofEnableSizing};
};

class TSaveDialog : public TOpenDialog {
  KL_CLASS_EXTERN(TSaveDialog, TOpenDialog)
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

 protected:
  bool RunDialog(OPENFILENAMEA& Params) override;
};

// The picture dialogs offer the registered picture formats when no filter is set.
class TOpenPictureDialog : public TOpenDialog {
  KL_CLASS_EXTERN(TOpenPictureDialog, TOpenDialog)
 public:
  explicit TOpenPictureDialog(TComponent* AOwner);
};

class TSavePictureDialog : public TSaveDialog {
  KL_CLASS_EXTERN(TSavePictureDialog, TSaveDialog)
 public:
  explicit TSavePictureDialog(TComponent* AOwner);
};

// ---------------------------------------------------------------------------
// Font and colour dialogs

enum TFontDialogOption {
  fdAnsiOnly,
  fdEffects,
  fdFixedPitchOnly,
  fdForceFontExist,
  fdNoSimulations
};
using TFontDialogOptions = TSet<TFontDialogOption, 8>;

class TFontDialog : public TCommonDialog {
  KL_CLASS_EXTERN(TFontDialog, TCommonDialog)
 public:
  explicit TFontDialog(TComponent* AOwner);
  ~TFontDialog() override;
  bool Execute() override;

  TFont* Font() const { return font_; }
  void SetFont(TFont* Value) { font_->Assign(Value); }
  TFontDialogOptions Options() const { return options_; }
  void SetOptions(TFontDialogOptions Value) { options_ = Value; }
  // Point sizes offered; 0 means no limit.
  int MinFontSize() const { return minFontSize_; }
  void SetMinFontSize(int Value) { minFontSize_ = Value; }
  int MaxFontSize() const { return maxFontSize_; }
  void SetMaxFontSize(int Value) { maxFontSize_ = Value; }

 private:
  TFont* font_;
  TFontDialogOptions options_{fdEffects};
  int minFontSize_ = 0;
  int maxFontSize_ = 0;
};

class TColorDialog : public TCommonDialog {
  KL_CLASS_EXTERN(TColorDialog, TCommonDialog)
 public:
  explicit TColorDialog(TComponent* AOwner);
  bool Execute() override;

  TColor Color() const { return color_; }
  void SetColor(TColor Value) { color_ = Value; }
  // The sixteen custom colours the dialog offers and keeps.
  COLORREF CustomColor(int Index) const { return custom_[static_cast<std::size_t>(Index)]; }
  void SetCustomColor(int Index, COLORREF Value) {
    custom_[static_cast<std::size_t>(Index)] = Value;
  }

 private:
  TColor color_ = clBlack;
  COLORREF custom_[16];
};

// ---------------------------------------------------------------------------
// Folders

enum TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = TSet<TSelectDirOpt, 8>;

// Asks for a folder starting at Directory. A chosen folder that does not
// exist is refused unless sdAllowCreate; with sdPrompt the user is asked
// first whether to create it, and sdPerformCreate creates it. True and the
// folder in Directory when one was chosen.
bool SelectDirectory(AnsiString& Directory, TSelectDirOpts Options, int HelpCtx);
// Asks for a folder with a caption; Root is where browsing starts when
// Directory is empty.
bool SelectDirectory(const AnsiString& Caption, const AnsiString& Root, AnsiString& Directory);

/*
 * Runs the common dialogs by filling a platform structure from a component's fields, handing it to
 * UIService() and copying the results back once the user accepts. Each Execute returns false
 * before the copy-back when the service reports no acceptance, so the values set beforehand stay.
 * Open and save share one Execute and differ only in the RunDialog override it calls. The folder
 * functions follow the same pattern with a string instead of a structure, and message boxes and
 * dialogs alike get their owner from DialogOwnerWindow.
 */
#include "Dialogs.h"

#include <algorithm>

#include "FileUtils.h"
#include "Forms.h"
#include "Pictures.h"
#include "SysUtils.h"

// Also works while Application is null; the caption is then empty.
void ShowMessage(const AnsiString& Text) {
  // A plain box captioned with the program's title.
  UIService()->ShowMessageBox(DialogOwnerWindow(), Text,
                              Application ? Application->Title() : AnsiString(), MB_OK);
}

int MessageDlg(const AnsiString& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  return UIService()->MessageDlg(Text, DlgType, Buttons, HelpCtx);
}

HWND DialogOwnerWindow() { return ModalOwnerWindow(); }

// ---------------------------------------------------------------------------
// File dialogs

AnsiString FilterToDoubleNulList(const AnsiString& Filter) {
  if (Filter.empty()) return AnsiString();
  AnsiString list = Filter;
  std::replace(list.begin(), list.end(), '|', '\0');
  // The first NUL ends the last mask and the second ends the list: "Text|*.txt" becomes Text NUL
  // *.txt NUL NUL. An empty filter returns early, so Execute can pass a null pointer instead of a
  // list.
  list.push_back('\0');
  list.push_back('\0');
  return list;
}

DWORD OpenOptionsToFlags(TOpenOptions Options) {
  // The enumerators are numbered in sequence and do not line up with the OFN_ bits, hence the
  // table. The default options ofHideReadOnly and ofEnableSizing give 0x4 | 0x800000 = 0x800004.
  static const std::pair<TOpenOption, DWORD> flags[] = {{ofReadOnly, OFN_READONLY},
                                                        {ofOverwritePrompt, OFN_OVERWRITEPROMPT},
                                                        {ofHideReadOnly, OFN_HIDEREADONLY},
                                                        {ofNoChangeDir, OFN_NOCHANGEDIR},
                                                        {ofEnableSizing, OFN_ENABLESIZING},
                                                        {ofPathMustExist, OFN_PATHMUSTEXIST},
                                                        {ofFileMustExist, OFN_FILEMUSTEXIST},
                                                        {ofCreatePrompt, OFN_CREATEPROMPT},
                                                        {ofNoReadOnlyReturn, OFN_NOREADONLYRETURN}};
  DWORD result = 0;
  for (const auto& [option, flag] : flags)
    if (Options.Contains(option)) result |= flag;
  return result;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

bool TOpenDialog::RunDialog(OPENFILENAMEA& Params) { return UIService()->OpenFileDialog(Params); }

bool TSaveDialog::RunDialog(OPENFILENAMEA& Params) { return UIService()->SaveFileDialog(Params); }

bool TOpenDialog::Execute() {
  // The dialog writes the chosen path into this buffer, so it has room for at least MAX_PATH * 4
  // characters, and more when the preset name is longer. The zero fill plus the extra byte keeps
  // the copied name NUL-ended.
  std::vector<char> file(std::max<std::size_t>(MAX_PATH * 4, fileName_.size() + 1), '\0');
  std::copy(fileName_.begin(), fileName_.end(), file.begin());
  // Kept in a local because params stores only a pointer into it, which must stay valid until
  // RunDialog returns.
  AnsiString filter = FilterToDoubleNulList(filter_);
  OPENFILENAMEA params{};
  params.lStructSize = sizeof params;
  params.hwndOwner = DialogOwnerWindow();
  params.hInstance = HInstance();
  params.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  // A negative index would turn into a huge DWORD, so it is raised to 0.
  params.nFilterIndex = static_cast<DWORD>(std::max(filterIndex_, 0));
  params.lpstrFile = file.data();
  params.nMaxFile = static_cast<DWORD>(file.size());
  params.lpstrInitialDir = initialDir_.empty() ? nullptr : initialDir_.c_str();
  params.lpstrTitle = title_.empty() ? nullptr : title_.c_str();
  params.lpstrDefExt = defaultExt_.empty() ? nullptr : defaultExt_.c_str();
  params.Flags = OFN_EXPLORER | OpenOptionsToFlags(options_);
  if (!RunDialog(params)) return false;
  fileName_ = file.data();
  filterIndex_ = static_cast<int>(params.nFilterIndex);
  // The dialog reports its read-only check box through Flags, so an accepted run can change
  // options_ and the next run starts from that state.
  if (params.Flags & OFN_READONLY)
    options_.Include(ofReadOnly);
  else
    options_.Exclude(ofReadOnly);
  return true;
}

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner) {
  // Set once at construction: a later SetFilter replaces the list, and clearing the filter does
  // not bring it back.
  SetFilter(GraphicFilter(&TGraphic::StaticClass()));
}

TSavePictureDialog::TSavePictureDialog(TComponent* AOwner) : TSaveDialog(AOwner) {
  SetFilter(GraphicFilter(&TGraphic::StaticClass()));
}

// ---------------------------------------------------------------------------
// Font and colour dialogs

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), font_(Create<TFont>()) {}

TFontDialog::~TFontDialog() { font_->Free(); }

bool TFontDialog::Execute() {
  // The dialog edits this copy, so font_ stays untouched on cancel.
  LOGFONTA logFont = font_->LogFont();
  CHOOSEFONTA params{};
  params.lStructSize = sizeof params;
  params.hwndOwner = DialogOwnerWindow();
  params.lpLogFont = &logFont;
  params.rgbColors = static_cast<COLORREF>(ColorToRGB(font_->Color()));
  params.Flags = CF_INITTOLOGFONTSTRUCT | CF_BOTH;
  if (options_.Contains(fdEffects)) params.Flags |= CF_EFFECTS;
  if (options_.Contains(fdForceFontExist)) params.Flags |= CF_FORCEFONTEXIST;
  if (options_.Contains(fdAnsiOnly)) params.Flags |= CF_ANSIONLY;
  if (options_.Contains(fdFixedPitchOnly)) params.Flags |= CF_FIXEDPITCHONLY;
  if (options_.Contains(fdNoSimulations)) params.Flags |= CF_NOSIMULATIONS;
  if (minFontSize_ > 0 || maxFontSize_ > 0) {
    params.Flags |= CF_LIMITSIZE;
    params.nSizeMin = minFontSize_;
    params.nSizeMax = maxFontSize_ > 0 ? maxFontSize_ : 0x7FFF;
  }
  if (!UIService()->FontDialog(params)) return false;
  HFONT handle = CreateFontIndirectA(&logFont);
  // If no font could be created, the former handle stays in use.
  if (handle) font_->SetHandle(handle);
  // The colour is taken over only when the effects, which include the colour choice, were offered.
  if (params.Flags & CF_EFFECTS) font_->SetColor(static_cast<TColor>(params.rgbColors));
  return true;
}

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner) {
  // The array has no initialiser of its own, and the dialog reads all sixteen entries.
  std::fill(std::begin(custom_), std::end(custom_), RGB(255, 255, 255));
}

bool TColorDialog::Execute() {
  CHOOSECOLORA params{};
  params.lStructSize = sizeof params;
  params.hwndOwner = DialogOwnerWindow();
  params.rgbResult = static_cast<COLORREF>(ColorToRGB(color_));
  // Passed without a copy, so custom colours the dialog stores here last until the next run, even
  // if this one is cancelled.
  params.lpCustColors = custom_;
  params.Flags = CC_RGBINIT;
  if (!UIService()->ColorDialog(params)) return false;
  color_ = static_cast<TColor>(params.rgbResult);
  return true;
}

// ---------------------------------------------------------------------------
// Folders

bool SelectDirectory(AnsiString& Directory, TSelectDirOpts Options, int HelpCtx) {
  // Directory is written only on success; the loop works on this copy.
  AnsiString folder = Directory;
  for (;;) {
    if (!UIService()->BrowseForFolder(DialogOwnerWindow(), "Select Directory", folder))
      return false;
    if (folder.empty()) return false;
    if (DirectoryExists(folder)) break;
    // Without sdAllowCreate the user is told and browsing starts again from the refused name,
    // until an existing folder is chosen or the dialog is cancelled. The other two options are
    // then never looked at.
    if (!Options.Contains(sdAllowCreate)) {
      MessageDlg("The folder " + folder + " does not exist.", mtError, TMsgDlgButtons{mbOK},
                 HelpCtx);
      continue;
    }
    if (Options.Contains(sdPrompt) &&
        MessageDlg("The " + folder + " directory does not exist. Create it?", mtConfirmation,
                   TMsgDlgButtons{mbYes, mbNo}, HelpCtx) != IDYES)
      return false;
    // With sdAllowCreate but not sdPerformCreate, a missing folder is accepted and returned
    // without being created, so the caller has to create it. A failed creation ends the call
    // rather than asking again.
    if (Options.Contains(sdPerformCreate) && !ForceDirectories(folder)) {
      MessageDlg("The folder " + folder + " cannot be created.", mtError, TMsgDlgButtons{mbOK},
                 HelpCtx);
      return false;
    }
    break;
  }
  Directory = folder;
  return true;
}

bool SelectDirectory(const AnsiString& Caption, const AnsiString& Root, AnsiString& Directory) {
  // Root only supplies the starting folder and does not confine the choice. Unlike the other
  // overload, this one does not check that the result exists.
  AnsiString folder = Directory.empty() ? Root : Directory;
  if (!UIService()->BrowseForFolder(DialogOwnerWindow(), Caption, folder) || folder.empty())
    return false;
  Directory = folder;
  return true;
}

KL_CLASS_IMPL(TCommonDialog)
KL_CLASS_IMPL(TOpenDialog)
KL_CLASS_IMPL(TSaveDialog)
KL_CLASS_IMPL(TOpenPictureDialog)
KL_CLASS_IMPL(TSavePictureDialog)
KL_CLASS_IMPL(TFontDialog)
KL_CLASS_IMPL(TColorDialog)

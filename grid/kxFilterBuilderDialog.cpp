/*
 * Runs a modal dialog around a filter builder control and remembers the bounds at which it closes.
 * A show call creates the form, then the control, joins the two, links the control to the caller's
 * component and only then calls Initialize, which places the control and restores the bounds.
 * Apply and OK both go through ApplyFilter, which allows for a handler that frees the control or
 * the dialog while it runs. FormClose writes the bounds into lastBounds, where the next Initialize
 * reads them. Starting the unit registers the dialog with the grid, and finishing it takes the
 * registration back.
 */
#include "kxFilterBuilderDialog.h"

#include "FileUtils.h"
#include "SysUtils.h"
#include "kxFilterDialogConsts.h"
#include "kxFinally.h"
#include "kxGridFilterDialogEntry.h"
#include "kxLookAndFeel.h"

namespace {

// The unit's one piece of state: where the dialog was when it last closed.
TkxFilterBuilderDialogBounds lastBounds;

// The file name follows the resource text in square brackets, so untitled.flt gives a caption that
// ends in "- [untitled.flt]".
AnsiString CaptionFor(const AnsiString& AFileName) {
  return Format("%s - [%s]", {LoadResourceStringText(&SkxFilterBuilderCaption), AFileName});
}

// The grid's entry point: the dialog over the view that answers the link.
void ShowFilterBuilderForLink(IkxFilterControl* AFilterControl, TkxLookAndFeel* ALookAndFeel,
                              TColor AColor, TFont*, TNotifyEvent AOnShowDialog,
                              TNotifyEvent AOnApply) {
  // The two events change places here: this function receives show before apply, the routine it
  // calls takes apply before show. A link that is not a TComponent becomes null in the cast.
  RunFilterBuilderDialog(dynamic_cast<TComponent*>(AFilterControl), ALookAndFeel, AColor, AOnApply,
                         AOnShowDialog, AnsiString());
}

void InitializeFilterBuilderDialog() {
  lastBounds = TkxFilterBuilderDialogBounds();
  SetShowFilterControlDialogProc(ShowFilterBuilderForLink);
}

void FinalizeFilterBuilderDialog() {
  // The hook is cleared only while it still points at this unit's function, so a dialog that
  // registered itself later stays in place.
  if (GetShowFilterControlDialogProc() == ShowFilterBuilderForLink)
    SetShowFilterControlDialogProc(nullptr);
  lastBounds = TkxFilterBuilderDialogBounds();
}

}  // namespace

const TUnitEntry kxFilterBuilderDialogUnit{"kxFilterBuilderDialog", InitializeFilterBuilderDialog,
                                           FinalizeFilterBuilderDialog};

TkxFilterBuilderDialogBounds FilterBuilderDialogBounds() { return lastBounds; }

HWND GetFilterDialogOwnerWindow(TCustomForm* ADialog) {
  if (!Screen || !Screen->ActiveCustomForm()) return nullptr;
  // One other stay-on-top form anywhere in the list is enough to give up the owner. ADialog is
  // left out of the test, so its own style does not count.
  for (int i = 0; i < Screen->CustomFormCount(); ++i) {
    TCustomForm* form = Screen->CustomForms(i);
    if (form != ADialog && form->FormStyle() == fsStayOnTop) return nullptr;
  }
  TCustomForm* active = Screen->ActiveCustomForm();
  // An active form without a window handle yields no owner.
  return active->HandleAllocated() ? active->Handle() : nullptr;
}

// ---------------------------------------------------------------------------
// TfmFilterControlDialog

TfmFilterControlDialog::TfmFilterControlDialog(TComponent* AOwner) : TForm(AOwner) {
  // The owner is chosen while the caller's form is still the active one, and before this form's
  // window exists, because CreateParams needs the answer when it makes the window.
  parentWindow_ = GetFilterDialogOwnerWindow(this);
  BeginLoading();
  SetName("fmFilterControlDialog");
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poDefaultPosOnly);
  SetWidth(526);
  SetHeight(363);
  Constraints()->SetMinHeight(165);
  // The left buttons end at 85 + 76 = 161 and the right panel takes 248, together 409, so at the
  // minimum width the two groups stay apart.
  Constraints()->SetMinWidth(520);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  // The program's icon stands for the filter.
  if (Application && !Application->Icon()->Empty()) SetIcon(Application->Icon());
  OnClose = TCloseEvent(this, &TfmFilterControlDialog::FormClose);

  pnlBottom = PlaceFilterDialogControl<TPanel>(this, this, "pnlBottom", 0, 0, 518, 38);
  pnlBottom->SetAlign(alBottom);
  pnlBottom->SetBevelOuter(bvNone);
  pnlBottom->SetCaption(AnsiString());
  btOpen = PlaceFilterDialogControl<TkxButton>(this, pnlBottom, "btOpen", 6, 8, 74, 23);
  btOpen->SetTabOrder(0);
  btOpen->OnClick = TNotifyEvent(this, &TfmFilterControlDialog::acOpenExecute);
  btSave = PlaceFilterDialogControl<TkxButton>(this, pnlBottom, "btSave", 85, 8, 76, 23);
  btSave->SetTabOrder(1);
  btSave->OnClick = TNotifyEvent(this, &TfmFilterControlDialog::acSaveExecute);
  // The panel ends at 270 + 248 = 518, the full width of pnlBottom. With right alignment its three
  // buttons move with the dialog's right edge, while Open and Save stay on the left.
  pnlBottomRight =
      PlaceFilterDialogControl<TPanel>(this, pnlBottom, "pnlBottomRight", 270, 0, 248, 38);
  pnlBottomRight->SetAlign(alRight);
  pnlBottomRight->SetBevelOuter(bvNone);
  pnlBottomRight->SetCaption(AnsiString());
  pnlBottomRight->SetTabOrder(2);
  btOk = PlaceFilterDialogControl<TkxButton>(this, pnlBottomRight, "btOk", 7, 8, 74, 23);
  btOk->SetModalResult(mrOk);
  btOk->SetTabOrder(0);
  btOk->OnClick = TNotifyEvent(this, &TfmFilterControlDialog::acOkExecute);
  btCancel = PlaceFilterDialogControl<TkxButton>(this, pnlBottomRight, "btCancel", 88, 8, 75, 23);
  btCancel->SetCancel(true);
  btCancel->SetModalResult(mrCancel);
  btCancel->SetTabOrder(1);
  btApply = PlaceFilterDialogControl<TkxButton>(this, pnlBottomRight, "btApply", 167, 8, 75, 23);
  btApply->SetTabOrder(2);
  btApply->OnClick = TNotifyEvent(this, &TfmFilterControlDialog::acApplyExecute);
  for (TkxButton* button : {btOpen, btSave, btOk, btCancel, btApply})
    button->SetUseSystemPaint(false);

  OpenDialog = Create<TOpenDialog>(this);
  OpenDialog->SetName("OpenDialog");
  SaveDialog = Create<TSaveDialog>(this);
  SaveDialog->SetName("SaveDialog");
  SaveDialog->SetOptions(TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofEnableSizing});
  EndLoading();
}

void TfmFilterControlDialog::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // The owner was picked in the constructor and its window may have been destroyed since. In that
  // case the parent chosen by the base class stays.
  if (parentWindow_ && IsWindow(parentWindow_)) Params.WndParent = parentWindow_;
}

void TfmFilterControlDialog::SetFileName(const AnsiString& AFileName) {
  SaveDialog->SetFileName(AFileName);
  SetCaption(CaptionFor(AFileName));
}

// Needs SetFilterControl to have run first: without a control the texts and bounds are still set,
// but nothing fills the client area.
void TfmFilterControlDialog::Initialize(const AnsiString& AInitialDir) {
  SetFileName(kFilterFileDefaultName);
  const AnsiString filter = LoadResourceStringText(&SkxFilterBuilderFileFilter);
  OpenDialog->SetInitialDir(AInitialDir);
  OpenDialog->SetTitle(LoadResourceStringText(&SkxFilterBuilderOpenDialogCaption));
  OpenDialog->SetDefaultExt(kFilterFileExt);
  OpenDialog->SetFilter(filter);
  SaveDialog->SetInitialDir(AInitialDir);
  SaveDialog->SetTitle(LoadResourceStringText(&SkxFilterBuilderSaveDialogCaption));
  SaveDialog->SetDefaultExt(kFilterFileExt);
  SaveDialog->SetFilter(filter);

  btSave->SetCaption(LoadResourceStringText(&SkxFilterBuilderSaveAs));
  btSave->SetHint(LoadResourceStringText(&SkxFilterBuilderSaveAsHint));
  btOpen->SetCaption(LoadResourceStringText(&SkxFilterBuilderOpen));
  btOpen->SetHint(LoadResourceStringText(&SkxFilterBuilderOpenHint));
  btApply->SetCaption(LoadResourceStringText(&SkxFilterBuilderApply));
  btOk->SetCaption(LoadResourceStringText(&SkxFilterDialogOperationOK));
  btCancel->SetCaption(LoadResourceStringText(&SkxFilterDialogOperationCancel));

  if (filterControl_) {
    filterControl_->SetAlign(alClient);
    // The control was created without an owner or a parent, so it has no place on the form until
    // this call.
    filterControl_->SetParent(this);
    filterControl_->OnKeyPress =
        TKeyPressEvent(this, &TfmFilterControlDialog::FilterControlKeyPress);
    // The rows take the focus when the dialog shows.
    filterControl_->SetTabOrder(0);
  }

  // A -1 in either coordinate counts as no remembered place and centres the dialog. With 200 and
  // 100 remembered it opens at Left 200, Top 100.
  if (lastBounds.Left == -1 || lastBounds.Top == -1) {
    SetPosition(poScreenCenter);
  } else {
    // The position mode has to be poDesigned, otherwise the form would work out its own place and
    // ignore Left and Top.
    SetPosition(poDesigned);
    SetLeft(lastBounds.Left);
    SetTop(lastBounds.Top);
  }
  // Before the first closing both sizes are -1, and the constructor's 526 x 363 stays.
  if (lastBounds.Width > 0 && lastBounds.Height > 0) {
    SetWidth(lastBounds.Width);
    SetHeight(lastBounds.Height);
  }
}

void TfmFilterControlDialog::FilterControlKeyPress(TObject*, char& Key) {
  // Escape typed in the filter control closes the form through Close, so FormClose still records
  // the bounds.
  if (Key == '\x1b') Close();
}

void TfmFilterControlDialog::ApplyFilter() {
  if (!filterControl_) return;
  // The control's handler may free the control, or this dialog.
  TLiveToken self(this), control(filterControl_);
  try {
    filterControl_->ApplyFilter();
  } catch (...) {
    // The row at fault is focused in the control; the user goes on there.
    if (self && control && filterControl_->CanFocusNow()) filterControl_->SetFocus();
    // The exception goes on to the caller: acOkExecute needs it to keep the dialog open.
    throw;
  }
  // Members may be touched only while self is alive. If the handler freed the dialog, the method
  // ends here without another access.
  if (self && !control) {
    // Nothing is left to filter with: the dialog closes as cancelled.
    filterControl_ = nullptr;
    // Replaces the mrOk that the OK button has already set, so the show routine reports false.
    SetModalResult(mrCancel);
  }
}

// This button has no modal result, so the dialog stays open after applying.
void TfmFilterControlDialog::acApplyExecute(TObject*) { ApplyFilter(); }

void TfmFilterControlDialog::acOkExecute(TObject*) {
  // The button has set the modal result already: a refused filter must not
  // close the dialog as if it had been taken.
  try {
    ApplyFilter();
  } catch (...) {
    SetModalResult(mrNone);
    throw;
  }
}

void TfmFilterControlDialog::acOpenExecute(TObject*) {
  OpenDialog->SetFileName(AnsiString());
  if (!OpenDialog->Execute() || !filterControl_) return;
  // Loading comes before the renaming: if it throws, the caption and the proposed name still
  // belong to the previous file.
  filterControl_->LoadFromFile(OpenDialog->FileName());
  SetFileName(ExpandFileName(OpenDialog->FileName()));
}

void TfmFilterControlDialog::acSaveExecute(TObject*) {
  if (!SaveDialog->Execute() || !filterControl_) return;
  filterControl_->SaveToFile(SaveDialog->FileName());
  // The name is expanded to a full path, which the caption shows and the next Save As starts from.
  SetFileName(ExpandFileName(SaveDialog->FileName()));
}

void TfmFilterControlDialog::btCancelClick(TObject*) { SetModalResult(mrCancel); }

void TfmFilterControlDialog::FormClose(TObject*, TCloseAction&) {
  lastBounds.Left = Left();
  lastBounds.Top = Top();
  lastBounds.Width = Width();
  lastBounds.Height = Height();
}

// ---------------------------------------------------------------------------
// Showing

bool RunFilterBuilderDialog(TComponent* ALink, TkxLookAndFeel* ALookAndFeel, TColor AColor,
                            TNotifyEvent AOnApplyFilter, TNotifyEvent AOnShow,
                            const AnsiString& AInitialDir) {
  return RunFilterBuilderDialogOfClass(&TkxFilterControl::StaticClass(), ALink, ALookAndFeel,
                                       AOnApplyFilter, AOnShow, AColor, AInitialDir);
}

bool RunFilterBuilderDialogOfClass(TComponentClass AControlClass, TComponent* ALink,
                                   TkxLookAndFeel* ALookAndFeel, TNotifyEvent AOnApplyFilter,
                                   TNotifyEvent AOnShow, TColor AColor,
                                   const AnsiString& AInitialDir) {
  // Application owns the form, but the guard below frees it as soon as the call ends.
  auto* dialog = Create<TfmFilterControlDialog>(Application);
  TkxCustomFilterControl* control = nullptr;
  // The control goes first: it sits on the form. A handler of the control
  // may have freed it, or the dialog.
  TLiveToken controlAlive, dialogAlive(dialog);
  // The guard runs on a normal return and on an exception alike, and the tokens keep it from
  // freeing an object a second time.
  TkxFinally free([&] {
    if (control && controlAlive) control->Free();
    if (dialogAlive) dialog->Free();
  });
  // Made without an owner, so the guard is what frees the control.
  TComponent* made = AControlClass->Create(nullptr);
  control = dynamic_cast<TkxCustomFilterControl*>(made);
  if (!control) {
    // The control variable is null here and the guard would skip this object, so it is freed by
    // hand before the throw.
    made->Free();
    throw EInvalidOperation("Not a filter builder control class");
  }
  // Until this assignment the token watches nothing, and the guard leaves the control alone.
  controlAlive = TLiveToken(control);
  dialog->SetFilterControl(control);
  if (ALookAndFeel) {
    for (TkxButton* button :
         {dialog->btOk, dialog->btCancel, dialog->btApply, dialog->btOpen, dialog->btSave})
      button->LookAndFeel()->SetMasterLookAndFeel(ALookAndFeel);
    control->LookAndFeel()->SetMasterLookAndFeel(ALookAndFeel);
  }
  // Only a TkxFilterControl takes a link. Setting it loads the link's criteria into the rows, so
  // they are ready before the dialog shows.
  if (auto* linkable = dynamic_cast<TkxFilterControl*>(control)) linkable->SetLinkComponent(ALink);
  if (AColor != clDefault) control->SetColor(AColor);
  control->OnApplyFilter = AOnApplyFilter;
  dialog->Initialize(AInitialDir);
  dialog->OnShow = AOnShow;
  const int result = dialog->ShowModal();
  // Closing with OK is not enough: if the control was freed during the dialog the result is false.
  return result == mrOk && controlAlive;
}

KL_CLASS_IMPL(TfmFilterControlDialog)

// The account panel's behaviour: showing and hiding it, the copy buttons, the
// expiry editor's key, the notes row's layout, the right-click popups of the
// rows, the cover over the password and the Notes page's popup.
#include <algorithm>

#include "Clipbrd.h"
#include "DataModule.h"
#include "DateUtils.h"
#include "Global.h"
#include "Main.h"
#include "PrivateCopy.h"
#include "Settings.h"

namespace {

// Options.showpassword of the open database: 0 "Always show password",
// 1 "Mouse moves over password", 2 "Editing password only"; 0 when it cannot
// be read.
int ShowPasswordMode() {
  if (!DM || !DM->qryOptions->Active()) return 0;
  TField* field = DM->qryOptions->FindField("showpassword");
  return field && !field->IsNull() ? field->AsInteger() : 0;
}

// The account query is open and holds at least one account.
bool HasAccounts() { return DM && DM->qryPasswords->Active() && !DM->qryPasswords->IsEmpty(); }

// The visible editor of a text/lookup pair selects its whole text and copies
// it, marked private, arming the clearing timer; nothing when neither shows
// or the editor hides its text behind password characters.
void CopyShownEditor(TkxCustomEdit* Text, TkxCustomEdit* Lookup) {
  TkxCustomEdit* shown = Text->Visible() ? Text : Lookup->Visible() ? Lookup : nullptr;
  if (!shown) return;
  auto* text = dynamic_cast<TkxCustomTextEdit*>(shown);
  if (text && text->ActiveProperties()->EchoMode() == eemPassword) return;
  shown->SelectAll();
  CopyPrivateText(shown->Text());
}

// The row space between the label and the bottom edge the notes memo leaves free.
constexpr int kNotesRowMargin = 27;
// The date row's assigned-date part at its narrowest, as laid out.
constexpr int kDateAssignedWidth = 100;
// What a font may draw past the width it measures for a text.
constexpr int kDrawnPastMeasure = 4;

}  // namespace

void TfrmMain::FitDateRow(const AnsiString& Format) {
  // The editor lays its inner edit out with its window; the edit's margins
  // are its window's.
  DateAssignc->HandleNeeded();
  TWinControl* inner = DateAssignc->InnerControl();
  if (!inner) return;
  inner->HandleNeeded();
  // The widest date of this year and the next (expiry dates lie ahead) in the
  // editors' font.
  int year = 0, month = 0, day = 0;
  DecodeDate(Date(), year, month, day);
  HDC dc = GetDC(nullptr);
  HGDIOBJ font = SelectObject(dc, DateAssignc->Font()->Handle());
  int widest = 0;
  for (TDateTime d = EncodeDate(year, 1, 1), end = EncodeDate(year + 2, 1, 1); d < end; d += 1) {
    const AnsiString text = FormatDateTime(Format, d);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    widest = std::max<int>(widest, size.cx);
  }
  SelectObject(dc, font);
  ReleaseDC(nullptr, dc);
  // Around the text: the editor's border and button, the edit's margins, and
  // the few pixels some fonts draw past their measured width.
  const DWORD margins = DWORD(SendMessageA(inner->Handle(), EM_GETMARGINS, 0, 0));
  const int editor = widest + DateAssignc->Width() - inner->ClientWidth() + LOWORD(margins) +
                     HIWORD(margins) + kDrawnPastMeasure;
  pnlZoomDateAssignc->SetWidth(
      std::max(kDateAssignedWidth, editor + 2 * pnlZoomDateAssignc->BorderWidth()));
  // The expiry date beside it, with its button, must fit as well: the panel
  // grows by what the row lacks.
  const int expiry = editor + cmdSetExpire->Width() + 2 * pnlZoomDateExpirec->BorderWidth();
  const int lacking = pnlZoomDateAssignc->Width() + expiry - pnlZoomDatec->ClientWidth();
  if (lacking > 0) pnlZoom->SetWidth(pnlZoom->Width() + lacking);
}

void TfrmMain::InitAccountPanel() {
  mnuViewPasswordPanel->OnClick = TNotifyEvent(this, &TfrmMain::mnuViewPasswordPanelClick);
  mnuPUGridPasswordPanel()->OnClick = TNotifyEvent(this, &TfrmMain::mnuViewPasswordPanelClick);
  mnuPUPanelHide()->OnClick = TNotifyEvent(this, &TfrmMain::mnuViewPasswordPanelClick);
  // The rows pop their menu up from the mouse-up handlers below; a second
  // popup from the context-menu message would follow the first.
  PUPasswordPanel->SetAutoPopup(false);

  // The fields' own copies (keys, right-click menus) are private as the
  // buttons' are.
  for (TkxCustomEdit* editor : std::initializer_list<TkxCustomEdit*>{
           txtIDc, txtIDcL, txtID2c, txtID2cL, txtPasswordc, txtPasswordCL, txtEmailc, txtEmailcl,
           txtURLc, txtURLcL, txtURL2c, txtURL2cL, DateExpirec, DateAssignc})
    KeepCopiesPrivate(editor);
  cmdIDcCopy->OnClick = TNotifyEvent(this, &TfrmMain::cmdIDCopyClick);
  cmdPwdCopy->OnClick = TNotifyEvent(this, &TfrmMain::cmdpwdcopyClick);
  DateExpirec->OnKeyPress = TKeyPressEvent(this, &TfrmMain::DateExpirecKeyPress);

  // The memo keeps its height by the notes row's rule, not by alignment.
  MemoNotes->SetAlign(alNone);
  pnlZoomNotesc->OnResize = TNotifyEvent(this, &TfrmMain::pnlZoomNotescResize);

  const TMouseEvent rowUp(this, &TfrmMain::pnlZoomPasswordcMouseUp);
  const TMouseEvent labelUp(this, &TfrmMain::lblIDcMouseUp);
  for (TPanel* row :
       {pnlZoomIDc, pnlZoomDatec, pnlZoomDateExpirec, pnlZoomDateAssignc, pnlZoomEmailc,
        pnlZoomURLc, pnlZoomURL2c, pnlZoomID2c, pnlZoomNotesc, pnlZoomPasswordc})
    row->OnMouseUp = rowUp;
  for (TLabel* label : {lblIDc, lblDateExpirec, lblDateAssignc, lblEmailc, lblURLc, lblURL2c,
                        lblID2c, lblNotesc, lblPasswordc})
    label->OnMouseUp = labelUp;
  TSInfo->OnMouseUp = TMouseEvent(this, &TfrmMain::TSInfoMouseUp);

  pnlPasswordc->OnClick = TNotifyEvent(this, &TfrmMain::pnlPasswordcClick);
  coverWindowProc_ = pnlPasswordc->WindowProc();
  pnlPasswordc->SetWindowProc(TWndMethod(this, &TfrmMain::CoverWndProc));
  txtPasswordc->OnEnter = TNotifyEvent(this, &TfrmMain::txtPasswordcEnter);
  txtPasswordc->OnExit = TNotifyEvent(this, &TfrmMain::txtPasswordcExit);
  txtPasswordc->OnMouseEnter = TNotifyEvent(this, &TfrmMain::txtPasswordcMouseEnter);
  txtPasswordc->OnMouseLeave = TNotifyEvent(this, &TfrmMain::txtPasswordcMouseLeave);
  txtPasswordCL->OnEnter = TNotifyEvent(this, &TfrmMain::txtPasswordCLEnter);
  txtPasswordCL->OnExit = TNotifyEvent(this, &TfrmMain::txtPasswordCLExit);
  txtPasswordCL->OnMouseEnter = TNotifyEvent(this, &TfrmMain::txtPasswordCLMouseEnter);
  txtPasswordCL->OnMouseLeave = TNotifyEvent(this, &TfrmMain::txtPasswordCLMouseLeave);
  PC->OnMouseMove = TMouseMoveEvent(this, &TfrmMain::pnlZoomPasswordcMouseMove);

  PUNotes->OnPopup = TNotifyEvent(this, &TfrmMain::PUNotesPopup);
  mnuPUNotesItem(kNotesUndo)->OnClick = TNotifyEvent(this, &TfrmMain::mnuPUNotesUndoClick);
  mnuPUNotesItem(kNotesRedo)->OnClick = TNotifyEvent(this, &TfrmMain::mnuPUNotesRedoClick);
  mnuPUNotesItem(kNotesCut)->OnClick = TNotifyEvent(this, &TfrmMain::mnuPUNotesCutClick);
  mnuPUNotesItem(kNotesCopy)->OnClick = TNotifyEvent(this, &TfrmMain::mnuPUNotesCopyClick);
  mnuPUNotesItem(kNotesPaste)->OnClick = TNotifyEvent(this, &TfrmMain::mnuPUNotesPasteClick);
  mnuPUNotesItem(kNotesSelectAll)->OnClick =
      TNotifyEvent(this, &TfrmMain::mnuPUNotesSelectAllClick);
}

TMenuItem* TfrmMain::mnuPUGridPasswordPanel() const { return PopupMenuGrid->Items()->Items(2); }
TMenuItem* TfrmMain::mnuPUPanelFields() const { return PUPasswordPanel->Items()->Items(0); }
TMenuItem* TfrmMain::mnuPUPanelHide() const { return PUPasswordPanel->Items()->Items(1); }
TMenuItem* TfrmMain::mnuPUNotesItem(int Index) const { return PUNotes->Items()->Items(Index); }

// ---------------------------------------------------------------------------
// Showing and hiding

void TfrmMain::mnuViewPasswordPanelClick(TObject*) {
  const bool shown = !mnuViewPasswordPanel->Checked();
  pnlZoom->SetVisible(shown);
  mnuViewPasswordPanel->SetChecked(shown);
  WriteZoom(shown);
}

// ---------------------------------------------------------------------------
// Buttons and keys

void TfrmMain::cmdIDCopyClick(TObject*) { CopyShownEditor(txtIDc, txtIDcL); }

void TfrmMain::cmdpwdcopyClick(TObject*) { CopyShownEditor(txtPasswordc, txtPasswordCL); }

void TfrmMain::DateExpirecKeyPress(TObject*, char& Key) {
  if (Key != 'c' && Key != 'C') return;
  // The editing lock keeps the date as it is.
  if (!DateExpirec->Properties()->GetReadOnly()) DateExpirec->SetEditValue(Variant(Now()));
  Key = 0;
}

void TfrmMain::pnlZoomNotescResize(TObject*) {
  // Under the label, left of the edit button, down to the row's margin.
  const int left = lblNotesc->Left();
  const int top = lblNotesc->Top() + lblNotesc->Height();
  const int right =
      cmdNotesEdit->Visible() ? cmdNotesEdit->Left() : lblNotesc->Left() + lblNotesc->Width();
  MemoNotes->SetBounds(left, top, std::max(0, right - left),
                       std::max(0, pnlZoomNotesc->Height() - kNotesRowMargin));
}

// ---------------------------------------------------------------------------
// Right-click popups

namespace {

void PopupAtMouse(TControl* Control, TMouseButton Button, int X, int Y) {
  if (Button != mbRight) return;
  auto* menu = dynamic_cast<TPopupMenu*>(Control->PopupMenu());
  if (!menu) return;
  const TPoint at = Control->ClientToScreen(TPoint(X, Y));
  menu->SetPopupComponent(Control);
  menu->Popup(at.X, at.Y);
}

}  // namespace

void TfrmMain::pnlZoomPasswordcMouseUp(TObject* Sender, TMouseButton Button, TShiftState, int X,
                                       int Y) {
  PopupAtMouse(static_cast<TControl*>(Sender), Button, X, Y);
}

void TfrmMain::lblIDcMouseUp(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
  PopupAtMouse(static_cast<TControl*>(Sender), Button, X, Y);
}

void TfrmMain::TSInfoMouseUp(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
  PopupAtMouse(static_cast<TControl*>(Sender), Button, X, Y);
}

// ---------------------------------------------------------------------------
// The password cover

void TfrmMain::CoverWndProc(TMessage& Message) {
  coverWindowProc_(Message);
  if (Message.Msg == CM_MOUSEENTER && Message.LParam == reinterpret_cast<LPARAM>(pnlPasswordc))
    pnlPasswordcMouseEnter(pnlPasswordc);
}

TkxCustomEdit* TfrmMain::ShownPasswordEditor() const {
  return txtPasswordCL->Visible() ? static_cast<TkxCustomEdit*>(txtPasswordCL)
                                  : static_cast<TkxCustomEdit*>(txtPasswordc);
}

void TfrmMain::pnlPasswordcClick(TObject*) {
  pnlPasswordc->SetVisible(false);
  TkxCustomEdit* editor = ShownPasswordEditor();
  if (editor->CanFocus()) editor->SetFocus();
}

void TfrmMain::pnlPasswordcMouseEnter(TObject*) {
  if (ShowPasswordMode() == 1) pnlPasswordc->SetVisible(false);
}

void TfrmMain::PasswordEditorEnter() { pnlPasswordc->SetVisible(false); }

void TfrmMain::PasswordEditorExit() {
  if (!DatabaseConnected()) return;
  pnlPasswordc->SetVisible(ShowPasswordMode() != 0);
}

void TfrmMain::PasswordEditorMouseEnter() {
  if (ShowPasswordMode() == 1) pnlPasswordc->SetVisible(false);
}

void TfrmMain::PasswordEditorMouseLeave(TkxCustomEdit* Editor) {
  if (ShowPasswordMode() == 1 && !Editor->Focused()) pnlPasswordc->SetVisible(true);
}

void TfrmMain::txtPasswordcEnter(TObject*) { PasswordEditorEnter(); }
void TfrmMain::txtPasswordcExit(TObject*) { PasswordEditorExit(); }
void TfrmMain::txtPasswordcMouseEnter(TObject*) { PasswordEditorMouseEnter(); }
void TfrmMain::txtPasswordcMouseLeave(TObject*) { PasswordEditorMouseLeave(txtPasswordc); }
void TfrmMain::txtPasswordCLEnter(TObject*) { PasswordEditorEnter(); }
void TfrmMain::txtPasswordCLExit(TObject*) { PasswordEditorExit(); }
void TfrmMain::txtPasswordCLMouseEnter(TObject*) { PasswordEditorMouseEnter(); }
void TfrmMain::txtPasswordCLMouseLeave(TObject*) { PasswordEditorMouseLeave(txtPasswordCL); }

void TfrmMain::pnlZoomPasswordcMouseMove(TObject*, TShiftState, int, int) {
  if (ShowPasswordMode() == 1 && txtPasswordCL->Visible() && !txtPasswordCL->Focused())
    pnlPasswordc->SetVisible(true);
}

// ---------------------------------------------------------------------------
// The Notes page's popup

void TfrmMain::PUNotesPopup(TObject*) {
  const bool usable = DatabaseConnected() && HasAccounts();
  for (int i = 0; i < PUNotes->Items()->Count(); ++i) mnuPUNotesItem(i)->SetEnabled(usable);
  if (!usable) return;
  const TDataSetState state = DM->qryPasswords->State();
  if (state != dsEdit && state != dsInsert) return;
  const bool selected = MemoNotesTab->SelLength() != 0;
  mnuPUNotesItem(kNotesCut)->SetEnabled(selected);
  mnuPUNotesItem(kNotesCopy)->SetEnabled(selected);
  mnuPUNotesItem(kNotesPaste)->SetEnabled(Clipboard()->HasFormat(CF_TEXT));
  mnuPUNotesItem(kNotesUndo)->SetEnabled(MemoNotesTab->CanUndo());
  mnuPUNotesItem(kNotesRedo)->SetEnabled(MemoNotesTab->CanRedo());
}

void TfrmMain::mnuPUNotesUndoClick(TObject*) { MemoNotesTab->Undo(); }
void TfrmMain::mnuPUNotesRedoClick(TObject*) { MemoNotesTab->Redo(); }
void TfrmMain::mnuPUNotesCutClick(TObject*) { MemoNotesTab->CutToClipboard(); }
void TfrmMain::mnuPUNotesCopyClick(TObject*) { MemoNotesTab->CopyToClipboard(); }
void TfrmMain::mnuPUNotesPasteClick(TObject*) { MemoNotesTab->PasteFromClipboard(); }
void TfrmMain::mnuPUNotesSelectAllClick(TObject*) { MemoNotesTab->SelectAll(); }

/*
 * Runs the borderless edit window inside a text editor and hands its keys, mouse events, drags,
 * focus changes and clipboard requests to that editor. The editor drives the window through the
 * helper, which turns interface calls into calls on the control; the control's edit_ leads back to
 * the editor and may be null. A key message enters WndProc, is measured by a snapshot of text and
 * selection, runs through the base class into KeyDown or KeyPress, and is then judged by the
 * snapshot and keyHandled_. For IME input, WMImeChar stores a count and a selection that the
 * WM_CHAR messages after it use up. Event handlers may free the control or the editor, so a
 * TLiveToken is tested before either is touched again.
 */
#include "kxInnerTextEdit.h"

#include "Forms.h"
#include "kxEditGuard.h"
#include "kxTextEdit.h"
#include "kxVariants.h"

// On false, obj is left as it was, so a caller can go on to another lookup with the same pointer.
bool GetInnerTextEditInterface(IkxContainerInnerControl* AControl, IkxInnerTextEdit* AEdit,
                               const TGUID& iid, void** obj) {
  if (iid == IkxContainerInnerControl::IID) {
    *obj = AControl;
    return true;
  }
  // obj is untyped, so the pointer stored must already have the exact type of the interface asked
  // for; the cast picks the base part of AEdit.
  if (iid == IkxCustomInnerEdit::IID) {
    *obj = static_cast<IkxCustomInnerEdit*>(AEdit);
    return true;
  }
  if (iid == IkxInnerTextEdit::IID) {
    *obj = AEdit;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// TkxCustomInnerTextEditHelper

long __stdcall TkxCustomInnerTextEditHelper::QueryInterface(const TGUID& iid, void** obj) {
  // No reference is added for the caller, as _AddRef and _Release do not count; the pointer is
  // good only as long as the helper lives.
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

// The helper passes itself twice because it inherits both interfaces, and each argument converts
// to a different base part of the object.
bool TkxCustomInnerTextEditHelper::GetInterface(const TGUID& iid, void** obj) {
  return GetInnerTextEditInterface(this, this, iid, obj) || TObject::GetInterface(iid, obj);
}

TWinControl* TkxCustomInnerTextEditHelper::GetControl() { return edit_; }

// Null while the control has no text editor.
TkxContainer* TkxCustomInnerTextEditHelper::GetControlContainer() { return edit_->Edit(); }

void TkxCustomInnerTextEditHelper::SetFocus() { edit_->SetFocus(); }

// An AValue that is not a text editor still becomes the parent, but the cast leaves edit_ null and
// nothing is forwarded. The link is set before the parent, so that whatever parenting sets off
// already finds the new editor.
void TkxCustomInnerTextEditHelper::SetOwnerEdit(TkxCustomEdit* AValue) {
  edit_->edit_ = dynamic_cast<TkxCustomTextEdit*>(AValue);
  edit_->SetParent(AValue);
}

void TkxCustomInnerTextEditHelper::SetOnChange(TNotifyEvent AValue) { edit_->OnChange = AValue; }

void TkxCustomInnerTextEditHelper::SetReadOnly(bool AValue) { edit_->SetReadOnly(AValue); }

Variant TkxCustomInnerTextEditHelper::GetEditValue() { return Variant(edit_->GetEditText()); }

// Sets the text from a variant and, at design time, raises the change event itself. SetEditText
// counts a designing control as already reported and stays silent, so the two never both call
// OnChange for one change.
void TkxCustomInnerTextEditHelper::SetEditValue(const Variant& AValue) {
  const AnsiString text = EditVariantText(AValue);
  // Must be compared before the text is set; afterwards the two would be equal.
  const bool changed = text != edit_->GetEditText();
  // The change event may free the editor, the inner edit and this helper.
  TkxCustomInnerTextEdit* edit = edit_;
  TLiveToken alive(edit);
  edit->SetEditText(text);
  if (!alive) return;
  // The platform reports no change of a window it does not show.
  if (changed && edit->ComponentState().Contains(csDesigning) && edit->OnChange)
    edit->OnChange(edit);
}

// Equal text returns at once, with no message and no event. Otherwise the steps run in order: set,
// announce, and call OnChange if the window could not.
void TkxCustomInnerTextEdit::SetEditText(const AnsiString& AValue) {
  if (GetEditText() == AValue) return;
  // Each step below can run handlers that free the control, so the token is asked again before
  // each one.
  TLiveToken alive(this);
  // A window reports its new text. The inner edit of a shown editor may
  // have none (a list style that never shows it): its change is reported
  // here, so that the editor's change events do not depend on the window.
  const bool reported = HandleAllocated() || !edit_ || !edit_->HandleAllocated() ||
                        ComponentState().Contains(csDesigning);
  // With no window here, a shown editor and no design state, reported is false and OnChange is
  // called below; in the other cases it is true and the call is left out.
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(AValue.c_str()));
  if (alive) Perform(CM_TEXTCHANGED, 0, 0);
  if (alive && !reported && OnChange) OnChange(this);
}

TNotifyEvent TkxCustomInnerTextEditHelper::GetOnChange() { return edit_->OnChange; }

bool TkxCustomInnerTextEditHelper::GetReadOnly() { return edit_->ReadOnly(); }

// Locks nest: after two locks and one unlock the count is 1 and SetBounds still does nothing. An
// unlock at 0 is ignored, so the count never goes negative.
void TkxCustomInnerTextEditHelper::LockBounds(bool ALock) {
  if (ALock)
    ++edit_->boundsLockCount_;
  else if (edit_->boundsLockCount_ > 0)
    --edit_->boundsLockCount_;
}

// Turns AutoSelect off while the focus moves, then puts the former value back.
void TkxCustomInnerTextEditHelper::SafelySetFocus() {
  const bool autoSelect = edit_->AutoSelect();
  edit_->SetAutoSelect(false);
  TLiveToken alive(edit_);
  // Focusing runs events that may free the control, and the helper with it; edit_ is read here
  // only after the token says the control is alive.
  TkxEditScopeExit restore([this, &alive, autoSelect] {
    if (alive) edit_->SetAutoSelect(autoSelect);
  });
  edit_->SetFocus();
}

// The qualified name calls the platform class's copy directly, past any override.
void TkxCustomInnerTextEditHelper::CopyToClipboard() { edit_->TCustomEdit::CopyToClipboard(); }

TAlignment TkxCustomInnerTextEditHelper::GetAlignment() { return edit_->alignment_; }

bool TkxCustomInnerTextEditHelper::GetAutoSelect() { return edit_->AutoSelect(); }

TEditCharCase TkxCustomInnerTextEditHelper::GetCharCase() { return edit_->CharCase(); }

TkxEditEchoMode TkxCustomInnerTextEditHelper::GetEchoMode() { return edit_->echoMode_; }

bool TkxCustomInnerTextEditHelper::GetHideSelection() { return edit_->HideSelection(); }

// The count is 2 from the arrival of a double-byte character until its first WM_CHAR has been
// processed. For 0x82A0 the trail byte 0xA0 is returned in that time; once the count falls to 1
// the result is 0.
char TkxCustomInnerTextEditHelper::GetImeLastChar() {
  return edit_->imeCharCount_ == 2 ? edit_->imeLastChar_ : '\0';
}

bool TkxCustomInnerTextEditHelper::GetKeyHandled() { return edit_->keyHandled_; }

int TkxCustomInnerTextEditHelper::GetMaxLength() { return edit_->MaxLength(); }

bool TkxCustomInnerTextEditHelper::GetOEMConvert() { return edit_->OEMConvert(); }

// While IME characters are pending, the editor sees the selection saved when the character
// arrived, not the live one.
int TkxCustomInnerTextEditHelper::GetSelLength() {
  return edit_->imeCharCount_ > 0 ? SavedSelLength : edit_->SelLength();
}

int TkxCustomInnerTextEditHelper::GetSelStart() {
  return edit_->imeCharCount_ > 0 ? SavedSelStart : edit_->SelStart();
}

AnsiString TkxCustomInnerTextEditHelper::GetSelText() { return edit_->SelText(); }

// Without a window there is nothing to select, and the call does not create one.
void TkxCustomInnerTextEditHelper::SelectAll() {
  if (edit_->HandleAllocated()) edit_->TCustomEdit::SelectAll();
}

// The editor's properties may force left alignment, and this is settled before the comparison:
// asking for right on a control that is already left then changes nothing. The alignment is a
// window style read in CreateParams, so a real change needs a new window.
void TkxCustomInnerTextEditHelper::SetAlignment(TAlignment AValue) {
  TkxCustomTextEdit* editor = edit_->Edit();
  if (editor && editor->GetActiveProperties()->UseLeftAlignmentOnEditing()) AValue = taLeftJustify;
  if (edit_->alignment_ == AValue) return;
  edit_->alignment_ = AValue;
  edit_->RecreateWnd();
}

void TkxCustomInnerTextEditHelper::SetAutoSelect(bool AValue) { edit_->SetAutoSelect(AValue); }

void TkxCustomInnerTextEditHelper::SetCharCase(TEditCharCase AValue) { edit_->SetCharCase(AValue); }

// The mode is stored first because UpdatePasswordChar reads it.
void TkxCustomInnerTextEditHelper::SetEchoMode(TkxEditEchoMode AValue) {
  if (edit_->echoMode_ == AValue) return;
  edit_->echoMode_ = AValue;
  edit_->UpdatePasswordChar();
}

void TkxCustomInnerTextEditHelper::SetHideSelection(bool AValue) {
  edit_->SetHideSelection(AValue);
}

void TkxCustomInnerTextEditHelper::SetKeyHandled(bool AValue) { edit_->keyHandled_ = AValue; }

void TkxCustomInnerTextEditHelper::SetMaxLength(int AValue) { edit_->SetMaxLength(AValue); }

void TkxCustomInnerTextEditHelper::SetOEMConvert(bool AValue) { edit_->SetOEMConvert(AValue); }

// Ignored without a window. While IME characters are pending only the saved length changes; WMChar
// applies it after the last one if the editor then has a find selection.
void TkxCustomInnerTextEditHelper::SetSelLength(int AValue) {
  if (!edit_->HandleAllocated()) return;
  if (edit_->imeCharCount_ > 0)
    SavedSelLength = AValue;
  else
    edit_->SetSelLength(AValue);
}

// Follows the same rule as SetSelLength, so that start and length always come from the same
// source, saved or live.
void TkxCustomInnerTextEditHelper::SetSelStart(int AValue) {
  if (!edit_->HandleAllocated()) return;
  if (edit_->imeCharCount_ > 0)
    SavedSelStart = AValue;
  else
    edit_->SetSelStart(AValue);
}

void TkxCustomInnerTextEditHelper::SetSelText(const AnsiString& AValue) {
  edit_->TCustomEdit::SetSelText(AValue);
}

// ---------------------------------------------------------------------------
// TkxCustomInnerTextEdit: life

TkxCustomInnerTextEdit::TkxCustomInnerTextEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  // While this is true SetBounds does nothing, so the property changes below cannot move or size
  // the control.
  creating_ = true;
  helper_ = Create<TkxCustomInnerTextEditHelper>(this);
  // Tab stops belong to the editor; the inner window is not a stop of its own.
  SetTabStop(false);
  TControlStyle cs = ControlStyle();
  cs.Include(csDoubleClicks);
  SetControlStyle(cs);
  SetParentColor(true);
  SetParentFont(false);
  alignment_ = taLeftJustify;
  keyHandled_ = false;
  echoMode_ = eemNormal;
  UpdatePasswordChar();
  creating_ = false;
}

// The control owns the helper, so interface pointers obtained through GetInterface end with the
// control.
TkxCustomInnerTextEdit::~TkxCustomInnerTextEdit() { FreeAndNil(helper_); }

// The helper is tested because it may be absent; the request then goes to the platform class like
// any other.
bool TkxCustomInnerTextEdit::GetInterface(const TGUID& iid, void** obj) {
  if (helper_ && (iid == IkxContainerInnerControl::IID || iid == IkxCustomInnerEdit::IID ||
                  iid == IkxInnerTextEdit::IID))
    return helper_->GetInterface(iid, obj);
  return TCustomEdit::GetInterface(iid, obj);
}

// A zero character tells the platform control to show the text as it is.
void TkxCustomInnerTextEdit::UpdatePasswordChar() {
  SetPasswordChar(echoMode_ == eemPassword ? '*' : '\0');
}

// Starts from the platform's parameters, then replaces the alignment bits and strips the frame
// styles.
void TkxCustomInnerTextEdit::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  // Indexed by TAlignment, so the order must follow that enumeration: left, right, center.
  static constexpr DWORD alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
  // The old bits must go first: ES_LEFT is 0, so adding it to a style that holds ES_RIGHT would
  // leave the text on the right.
  Params.Style &= ~static_cast<DWORD>(ES_LEFT | ES_RIGHT | ES_CENTER);
  Params.Style |= alignments[alignment_] | ES_AUTOHSCROLL;
  Params.Style &= ~static_cast<DWORD>(WS_BORDER | WS_DLGFRAME | WS_THICKFRAME);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
}

// Margins belong to the window, so each new one, also after RecreateWnd, has to be given them
// again.
void TkxCustomInnerTextEdit::CreateWnd() {
  TCustomEdit::CreateWnd();
  AdjustMargins();
}

void TkxCustomInnerTextEdit::CreateHandle() {
  if (edit_) edit_->ResetInnerControlRegion();
  TCustomEdit::CreateHandle();
}

void TkxCustomInnerTextEdit::AdjustMargins() {
  if (!HandleAllocated()) return;
  // The low word is the left margin and the high word the right one.
  SendMessageA(WindowHandle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(0, 1));
}

// Dropped while the control is being built or its bounds are locked; the request is not kept for
// later.
void TkxCustomInnerTextEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (creating_ || boundsLockCount_ > 0) return;
  if (!edit_) return TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
  TkxCustomTextEdit* editor = edit_;
  TLiveToken alive(editor);
  // The editor's alignment is held off while the control changes size, so that it does not
  // rearrange its controls in the middle of the change.
  editor->LockAlignControls(true);
  // The token watches the editor, not this control, because the editor is what gets unlocked.
  TkxEditScopeExit unlock([editor, &alive] {
    if (alive) editor->LockAlignControls(false);
  });
  TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// Inside an editor the answer is the editor's alone; the control's own state is not asked.
bool TkxCustomInnerTextEdit::CanFocus() {
  return edit_ ? edit_->CanFocusNow() : TCustomEdit::CanFocus();
}

// ---------------------------------------------------------------------------
// Events passed to the editor

void TkxCustomInnerTextEdit::Click() {
  // The control's own click handler runs first and may free it, so edit_ is read only after the
  // check.
  TLiveToken alive(this);
  TCustomEdit::Click();
  if (alive && edit_) static_cast<TControl*>(edit_)->Click();
}

void TkxCustomInnerTextEdit::DblClick() {
  TLiveToken alive(this);
  TCustomEdit::DblClick();
  if (alive && edit_) static_cast<TControl*>(edit_)->DblClick();
}

void TkxCustomInnerTextEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TCustomEdit::MouseDown(Button, Shift, X, Y);
  if (!alive || !edit_) return;
  TkxCustomTextEdit* editor = edit_;
  TLiveToken editorAlive(editor);
  // Marks the editor for the length of the forwarded press, so it can tell a press that came from
  // the inner edit from one on itself.
  editor->SetInnerMouseDown(true);
  TkxEditScopeExit done([editor, &editorAlive] {
    if (editorAlive) editor->SetInnerMouseDown(false);
  });
  // Coordinates are shifted into the editor's own: with Left at 3, an X of 5 here is 8 there.
  static_cast<TControl*>(editor)->MouseDown(Button, Shift, X + Left(), Y + Top());
}

void TkxCustomInnerTextEdit::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TCustomEdit::MouseMove(Shift, X, Y);
  if (alive && edit_) static_cast<TControl*>(edit_)->MouseMove(Shift, X + Left(), Y + Top());
}

void TkxCustomInnerTextEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TCustomEdit::MouseUp(Button, Shift, X, Y);
  if (alive && edit_) static_cast<TControl*>(edit_)->MouseUp(Button, Shift, X + Left(), Y + Top());
}

// To the user the inner edit is part of the editor: the mouse coming onto it
// or going from it comes onto or goes from the editor.
void TkxCustomInnerTextEdit::MouseEnter(TControl*) {
  if (edit_) edit_->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(this));
}

void TkxCustomInnerTextEdit::MouseLeave(TControl*) {
  if (edit_) edit_->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
}

// Unlike the mouse events, a drag goes to one side only: with an editor, the platform class's
// handling is not run.
void TkxCustomInnerTextEdit::DragOver(TObject* Source, int X, int Y, TDragState State,
                                      bool& Accept) {
  if (edit_)
    edit_->DragOver(Source, X + Left(), Y + Top(), State, Accept);
  else
    TCustomEdit::DragOver(Source, X, Y, State, Accept);
}

void TkxCustomInnerTextEdit::DragDrop(TObject* Source, int X, int Y) {
  if (edit_)
    edit_->DragDrop(Source, X + Left(), Y + Top());
  else
    TCustomEdit::DragDrop(Source, X, Y);
}

TComponent* TkxCustomInnerTextEdit::GetPopupMenu() {
  return edit_ ? edit_->GetPopupMenu() : TCustomEdit::GetPopupMenu();
}

// The control gets the first chance at an action; the editor's data binding is asked only if the
// control did not take it.
bool TkxCustomInnerTextEdit::ExecuteAction(TBasicAction* Action) {
  return TCustomEdit::ExecuteAction(Action) ||
         (edit_ && edit_->DataBinding()->ExecuteAction(Action));
}

bool TkxCustomInnerTextEdit::UpdateAction(TBasicAction* Action) {
  return TCustomEdit::UpdateAction(Action) || (edit_ && edit_->DataBinding()->UpdateAction(Action));
}

// ---------------------------------------------------------------------------
// Keys and characters

namespace {

// The clipboard message the platform control's own key handling would carry
// out by itself, or 0.
UINT InnerEditClipboardKeyMessage(WORD AKey, TShiftState AShift, bool AHasSelection) {
  // Shift and Ctrl held together match no case, so such a combination is left to the normal key
  // handling.
  const bool shift = AShift.Contains(ssShift), ctrl = AShift.Contains(ssCtrl);
  if (AKey == VK_INSERT && shift && !ctrl) return WM_PASTE;
  if (AKey == VK_INSERT && ctrl && !shift) return WM_COPY;
  if (AKey == VK_DELETE && shift && !ctrl) return WM_CUT;
  // Delete without a selection gives 0, so the platform still removes the single character at the
  // caret.
  if (AKey == VK_DELETE && !shift && !ctrl && AHasSelection) return WM_CLEAR;
  return 0;
}

// These are the control characters of Ctrl+C, Ctrl+V and Ctrl+X: C is the 3rd letter, V the 22nd
// and X the 24th.
UINT InnerEditClipboardCharMessage(char AKey) {
  switch (AKey) {
    case 3:
      return WM_COPY;
    case 22:
      return WM_PASTE;
    case 24:
      return WM_CUT;
    default:
      return 0;
  }
}

}  // namespace

// The editor sees the key first and takes it by setting Key to 0. What is left is tried as a
// clipboard key, and only then reaches the platform class.
void TkxCustomInnerTextEdit::KeyDown(WORD& Key, TShiftState Shift) {
  keyHandled_ = false;
  TLiveToken alive(this);
  if (edit_) {
    // Runs on every way out of this block, including the returns, so a key consumed by the editor
    // or turned into a clipboard message is recorded for WMKeyDown.
    TkxEditScopeExit handled([this, &alive, &Key] {
      if (alive && Key == 0) keyHandled_ = true;
    });
    edit_->KeyDown(Key, Shift);
    if (!alive || Key == 0) return;
    // The platform would cut, copy, paste or clear by itself: the messages
    // go through this control instead, so that the editor decides.
    if (const UINT msg =
            InnerEditClipboardKeyMessage(Key, Shift, HandleAllocated() && SelLength() > 0)) {
      // Clearing the key stops the platform from carrying out the same operation a second time.
      Key = 0;
      SendMessageA(WindowHandle(), msg, 0, 0);
      return;
    }
  }
  if (alive && Key != 0) TCustomEdit::KeyDown(Key, Shift);
}

// The editor is asked first, as in KeyDown, but there are no clipboard keys to replace.
void TkxCustomInnerTextEdit::KeyUp(WORD& Key, TShiftState Shift) {
  keyHandled_ = false;
  // The release of Tab is dropped here; an editor is still called, but with a Key of 0.
  if (Key == VK_TAB) Key = 0;
  TLiveToken alive(this);
  if (edit_) {
    TkxEditScopeExit handled([this, &alive, &Key] {
      if (alive && Key == 0) keyHandled_ = true;
    });
    static_cast<TWinControl*>(edit_)->KeyUp(Key, Shift);
  }
  if (alive && Key != 0) TCustomEdit::KeyUp(Key, Shift);
}

// Tab is dropped, the editor is asked, then Enter, Escape and the clipboard characters are sorted
// out before the platform class sees the rest.
void TkxCustomInnerTextEdit::KeyPress(char& Key) {
  keyHandled_ = false;
  if (Key == '\t') Key = 0;
  TLiveToken alive(this);
  if (edit_) {
    TkxCustomTextEdit* editor = edit_;
    TkxEditScopeExit handled([this, &alive, &Key] {
      if (alive && Key == 0) keyHandled_ = true;
    });
    static_cast<TWinControl*>(editor)->KeyPress(Key);
    if (!alive) return;
    // An in-place editor, or one that has asked for it, swallows both Enter and Escape; the
    // request is used up by the first of them.
    if (editor->IsInplace() || editor->SwallowEnterEscape()) {
      if (Key == '\r' || Key == 27) {
        Key = 0;
        editor->SetSwallowEnterEscape(false);
      }
    } else if (!editor->BeepOnEnter() && Key == '\r') {
      // A single-line platform edit beeps on Enter, so the character is withheld unless the editor
      // wants the beep. Escape passes in this case.
      Key = 0;
      editor->SetSwallowEnterEscape(false);
    }
    // A key already cleared above gives 0 here and falls through to the end.
    if (const UINT msg = InnerEditClipboardCharMessage(Key)) {
      Key = 0;
      SendMessageA(WindowHandle(), msg, 0, 0);
      return;
    }
  }
  if (alive && Key != 0) TCustomEdit::KeyPress(Key);
}

// Without a window only Valid is written, and StateChanged does not read the other fields then.
void TkxCustomInnerTextEdit::SaveState(TkxCustomInnerTextEditPrevState& AState) {
  AState.Valid = HandleAllocated();
  if (!AState.Valid) return;
  AState.Text = Text();
  AState.SelLength = SelLength();
  AState.SelStart = SelStart();
}

// Answers true when either side has no window, so that an unknown state is never taken for a key
// that had no effect.
bool TkxCustomInnerTextEdit::StateChanged(const TkxCustomInnerTextEditPrevState& AState) {
  if (!AState.Valid || !HandleAllocated()) return true;
  return SelStart() != AState.SelStart || SelLength() != AState.SelLength ||
         !SameText(Text(), AState.Text);
}

// Lets an open popup list take its own keys; otherwise handles the key and tells the editor about
// it afterwards if it had no effect here.
void TkxCustomInnerTextEdit::WMKeyDown(TMessage& Message) {
  TkxCustomTextEdit* editor = edit_;
  if (editor && editor->HasPopupWindow()) {
    const WORD key = static_cast<WORD>(Message.WParam);
    const TShiftState shift = KeyDataToShiftState(static_cast<LONG>(Message.LParam));
    IkxTextEditLookupData* lookup = editor->ILookupData();
    TWinControl* list = lookup ? lookup->GetList() : nullptr;
    // The list gets the original message, and its result becomes this one's. The handle is tested
    // first because the list may exist without a window.
    if (editor->ActiveProperties()->IsPopupKey(key, shift) && list && list->HandleAllocated()) {
      Message.Result = SendMessageA(list->Handle(), Message.Msg, Message.WParam, Message.LParam);
      return;
    }
  }
  TkxCustomInnerTextEditPrevState state;
  SaveState(state);
  // Cleared before dispatch, so that a value left by an earlier key cannot be read below when
  // KeyDown is not reached.
  keyHandled_ = false;
  TLiveToken alive(this);
  TCustomEdit::WndProc(Message);
  if (!alive || !edit_) return;
  WORD key = static_cast<WORD>(Message.WParam);
  // The editor gets only keys that did nothing here. Left arrow at caret 0 leaves the state alone
  // and is passed on; at caret 3 it moves to 2 and is not.
  if (!keyHandled_ && key != 0 && !StateChanged(state))
    edit_->DoAfterKeyDown(key, KeyDataToShiftState(static_cast<LONG>(Message.LParam)));
}

// Handles the character first, then settles the IME count, and last updates the editor's lookup
// state.
void TkxCustomInnerTextEdit::WMChar(TMessage& Message) {
  TkxCustomInnerTextEditPrevState state;
  SaveState(state);
  keyHandled_ = false;
  TLiveToken alive(this);
  TCustomEdit::WndProc(Message);
  if (!alive) return;
  // Counted down after the handling, so that the saved selection stays visible to the editor
  // during it. A double-byte character goes from 2 to 1 to 0 over two messages, and the selection
  // is put back only at 0, when the character is whole.
  if (imeCharCount_ > 0) {
    --imeCharCount_;
    if (imeCharCount_ == 0 && edit_ && edit_->FindSelection()) {
      SetSelStart(helper_->SavedSelStart);
      SetSelLength(helper_->SavedSelLength);
    }
  }
  if (!edit_) return;
  edit_->SetLookupTextSet(false);
  // The comparison comes after the selection was put back, so that change counts too. A character
  // that was not taken and altered something ends the find selection.
  if (!keyHandled_ && StateChanged(state)) edit_->SetFindSelection(false);
}

// Splits the character into its bytes: 0x82A0 gives lead 0x82, trail 0xA0 and a count of 2, while
// 0x0041 has no lead byte and counts 1. All the fields must be set before the default handling,
// which starts the WM_CHAR messages that read them.
void TkxCustomInnerTextEdit::WMImeChar(TMessage& Message) {
  const BYTE lead = HIBYTE(LOWORD(Message.WParam));
  const BYTE trail = LOBYTE(LOWORD(Message.WParam));
  imeLastChar_ = static_cast<char>(trail);
  imeCharCount_ = lead != 0 ? 2 : 1;
  // Read from the control itself: the count is already above 0, so the helper's getters would
  // return the previous saved values.
  helper_->SavedSelStart = HandleAllocated() ? SelStart() : 0;
  helper_->SavedSelLength = HandleAllocated() ? SelLength() : 0;
  // The default handling turns the character into its WM_CHAR messages, so
  // that they pass the editor's character handling.
  Message.Result = DefWindowProcA(WindowHandle(), Message.Msg, Message.WParam, Message.LParam);
}

// Turns the message into a call on the editor. Without an editor it is swallowed.
void TkxCustomInnerTextEdit::ClipboardMessage(TMessage& Message) {
  Message.Result = 0;
  TkxCustomTextEdit* editor = edit_;
  if (!editor) return;
  // A password never reaches the clipboard, not even through the platform.
  if (Message.Msg == WM_CUT && echoMode_ == eemPassword) return;
  // Paste and clear stop here when the control is read-only; a cut goes on, because it can still
  // copy.
  if (Message.Msg != WM_CUT && ReadOnly()) return;
  // The former value is put back instead of false, so a call nested in another user action does
  // not end it early.
  const bool saved = editor->IsUserAction();
  editor->SetUserAction(true);
  TLiveToken alive(editor);
  TkxEditScopeExit restore([editor, &alive, saved] {
    if (alive) editor->SetUserAction(saved);
  });
  switch (Message.Msg) {
    case WM_CUT:
      // A cut from read-only text becomes a plain copy.
      if (ReadOnly())
        editor->CopyToClipboard();
      else
        editor->CutToClipboard();
      break;
    case WM_PASTE:
      editor->PasteFromClipboard();
      break;
    default:
      editor->ClearSelection();
      break;
  }
}

void TkxCustomInnerTextEdit::LButtonForDrag(TMessage& Message) {
  (void)Message;
  // Needs an editor, which WndProc checks before calling. The false asks for a drag that does not
  // start at once.
  edit_->BeginDrag(false);
}

// ---------------------------------------------------------------------------
// Messages

void TkxCustomInnerTextEdit::DefaultHandler(TMessage& Message) {
  // The editor may consume a message before the platform does, but it is no longer asked once the
  // control is being destroyed.
  if (edit_ && !IsBeingDestroyed() && edit_->InnerControlDefaultHandler(Message)) return;
  TCustomEdit::DefaultHandler(Message);
}

// Cases that return have dealt with the message in full; those that break go on to the platform
// class at the end.
void TkxCustomInnerTextEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
      WMKeyDown(Message);
      return;
    case WM_CHAR:
      WMChar(Message);
      return;
    case WM_IME_CHAR:
      WMImeChar(Message);
      return;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      ClipboardMessage(Message);
      return;
    case WM_COPY:
      // The platform's copy, except for a password.
      if (echoMode_ == eemPassword) {
        Message.Result = 0;
        return;
      }
      break;
    case WM_GETDLGCODE:
      TCustomEdit::WndProc(Message);
      Message.Result |= DLGC_WANTCHARS;
      // A negative key state means the key is down, so Tab is claimed only with Ctrl up and
      // Ctrl+Tab stays with the dialog navigation.
      if (GetKeyState(VK_CONTROL) >= 0) Message.Result |= DLGC_WANTTAB;
      // In place or with a popup open, keys such as Enter and Escape must come here instead of
      // being used by the form.
      if (edit_ && (edit_->IsInplace() || edit_->HasPopupWindow()))
        Message.Result |= DLGC_WANTALLKEYS;
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // With automatic dragging the press starts a drag and does not reach the platform, so it
      // does not place the caret.
      if (edit_ && edit_->DragMode() == dmAutomatic && !edit_->IsDesigning()) {
        LButtonForDrag(Message);
        return;
      }
      break;
    case WM_SETFOCUS: {
      TLiveToken alive(this);
      TCustomEdit::WndProc(Message);
      // WParam names the window that lost the focus; if it belongs to the editor, the focus only
      // moved within it and nothing is reported.
      if (alive && edit_ && !IsBeingDestroyed() &&
          !IsControlHandle(edit_, reinterpret_cast<HWND>(Message.WParam)))
        edit_->FocusChanged();
      return;
    }
    case WM_KILLFOCUS: {
      TLiveToken alive(this);
      TCustomEdit::WndProc(Message);
      if (alive && edit_ && !IsBeingDestroyed()) edit_->FocusChanged();
      return;
    }
    case WM_CONTEXTMENU:
      // While the editor does not show this control, the request for a menu is dropped.
      if (edit_ && !edit_->IsInnerControlVisible()) return;
      break;
    case WM_ERASEBKGND:
      // A nonzero result tells the system that the background needs no further erasing.
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      Message.Result = 0;
      return;
    case WM_SIZE: {
      TLiveToken alive(this);
      TCustomEdit::WndProc(Message);
      // Applied after the platform has dealt with the new size, so that these margins are the last
      // ones set.
      if (alive) AdjustMargins();
      return;
    }
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      TLiveToken alive(this);
      TCustomEdit::WndProc(Message);
      if (!alive) return;
      // LParam may name the control concerned; null stands for this control itself.
      TControl* control = reinterpret_cast<TControl*>(Message.LParam);
      if (!control) control = this;
      if (Message.Msg == CM_MOUSEENTER)
        MouseEnter(control);
      else
        MouseLeave(control);
      return;
    }
    default:
      break;
  }
  TCustomEdit::WndProc(Message);
}

KL_CLASS_IMPL(TkxCustomInnerTextEditHelper)
KL_CLASS_IMPL(TkxCustomInnerTextEdit)

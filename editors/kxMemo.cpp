/*
 * Implements a multi-line text editor built from two windows: an outer editor that holds the edit
 * value, and an inner platform memo that holds the text and the caret. Keys, mouse events,
 * clipboard commands and focus changes reach the inner memo first and are handed to the editor,
 * which decides on them and calls back into the memo. Text set or replaced in the memo is turned
 * into an edit value and stored in the editor. Scroll bar updates are mostly posted as a message,
 * so they run once the change that caused them is over. Since event handlers may free either
 * window, a live token is checked after many of these calls before members are touched again.
 */
#include "kxMemo.h"

#include <algorithm>

#include "Cursors.h"
#include "Forms.h"
#include "Messages.h"
#include "kxEditConsts.h"
#include "kxEditGuard.h"
#include "kxEditPartsPainting.h"
#include "kxVariants.h"

namespace {

void InitializeMemo() {
  GetRegisteredEditProperties()->Register(&TkxMemoProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryMemoItem));
}

// The platform control shows a horizontal bar only for unwrapped text.
bool MemoShowsHorzScrollBar(TScrollStyle AScrollBars, bool AWordWrap) {
  return (AScrollBars == ssHorizontal || AScrollBars == ssBoth) && !AWordWrap;
}

// The window classes of the memo and of its editor redraw nothing whole on
// a vertical size change, and nothing on a horizontal one unless the text
// wraps to the width.
void MemoAdjustClassStyle(TCreateParams& Params, TScrollStyle AScrollBars, bool AWordWrap) {
  Params.WindowClass.style &= ~static_cast<UINT>(CS_VREDRAW);
  if (MemoShowsHorzScrollBar(AScrollBars, AWordWrap) || !AWordWrap)
    Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW);
}

// The clipboard message the platform control's own key handling would carry
// out by itself, or 0: the editor decides each of them.
UINT MemoClipboardKeyMessage(WORD AKey, TShiftState AShift, bool AHasSelection) {
  const bool shift = AShift.Contains(ssShift), ctrl = AShift.Contains(ssCtrl);
  if (AKey == VK_INSERT && shift && !ctrl) return WM_PASTE;
  if (AKey == VK_INSERT && ctrl && !shift) return WM_COPY;
  if (AKey == VK_DELETE && shift && !ctrl) return WM_CUT;
  // Delete without a selection falls through to 0, so the platform control removes the single
  // character after the caret itself. With Shift or Ctrl held this line does not apply.
  if (AKey == VK_DELETE && !shift && !ctrl && AHasSelection) return WM_CLEAR;
  return 0;
}

// The character codes are what Ctrl with a letter yields, the letter's place in the alphabet: C is
// 3, V is 22, X is 24. KeyPress asks here after the editor has seen the character, so the command
// runs as a message and the character itself goes no further.
UINT MemoClipboardCharMessage(char AKey) {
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

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxMemoUnit{"kxMemo", InitializeMemo, nullptr};

// Builds the text handed to the platform control by ReplaceSelectionMessage. A null text gives an
// empty string. A reversed pair counts as two line breaks, so "a\n\rb" becomes "a\r\n\r\nb", while
// a lone '\r' or '\n' is copied as it is.
AnsiString MemoReplacementText(const char* AText) {
  AnsiString result;
  if (!AText) return result;
  const size_t length = std::char_traits<char>::length(AText);
  result.reserve(length + length / 4);
  for (size_t i = 0; i < length; ++i) {
    const char c = AText[i];
    // Proper pairs are tested first and taken whole. In "\r\n\r\n" the scan eats characters 0 and
    // 1, then 2 and 3, so the "\n\r" in the middle is not mistaken for a reversed pair and the
    // text stays unchanged.
    if (c == '\r' && i + 1 < length && AText[i + 1] == '\n') {
      result += "\r\n";
      ++i;
    } else if (c == '\n' && i + 1 < length && AText[i + 1] == '\r') {
      result += "\r\n\r\n";
      ++i;
    } else {
      result += c;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// TkxCustomMemoProperties

void TkxCustomMemoProperties::AfterConstruction() {
  TkxCustomTextEditProperties::AfterConstruction();
  StoredAlignment()->SetVert(taTopJustify);
  // Must agree with the default given for AutoSelect in PublishedProperties: a property equal to
  // its declared default is left out when a form is saved, so the constructed object has to start
  // with that same value.
  SetAutoSelect(false);
}

TkxCustomEditViewDataClass TkxCustomMemoProperties::ClassGetViewDataClass() {
  return &TkxCustomMemoViewData::StaticClass();
}

TkxContainerViewInfoClass TkxCustomMemoProperties::ClassGetViewInfoClass() {
  return &TkxCustomMemoViewInfo::StaticClass();
}

TkxCustomEditClass TkxMemoProperties::ClassGetContainerClass() { return &TkxMemo::StaticClass(); }

// A source of another class hands over just what the base class understands and leaves the memo
// settings as they were. For a memo source the update bracket joins the base values and the four
// memo values into one change, and the scope exit closes it even when a setter throws.
void TkxCustomMemoProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TkxCustomMemoProperties*>(Source);
  if (!source) {
    TkxCustomTextEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  TkxEditScopeExit end([this] { EndUpdate(); });
  TkxCustomTextEditProperties::Assign(Source);
  SetScrollBars(source->ScrollBars());
  SetWantReturns(source->WantReturns());
  SetWantTabs(source->WantTabs());
  SetWordWrap(source->WordWrap());
}

// Having no provider counts the same as having one that is not a blob.
int TkxCustomMemoProperties::GetEditValueSource(bool) {
  IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  return provider && provider->IsBlob() ? 0 : 1;
}

// The short form is the first line, cut to at most kxMemoDisplayTextLength characters.
// "one\r\ntwo" gives "one", and a text that begins with a line break gives an empty string. The
// full form is returned untouched.
WideString TkxCustomMemoProperties::GetDisplayText(const Variant& AEditValue, bool AFullText) {
  WideString text = TkxCustomTextEditProperties::GetDisplayText(AEditValue, AFullText);
  if (AFullText) return text;
  const size_t limit = std::min<size_t>(text.size(), kxMemoDisplayTextLength);
  size_t end = limit;
  for (size_t i = 0; i < limit; ++i)
    if (text[i] == L'\r' || text[i] == L'\n') {
      end = i;
      break;
    }
  text.resize(end);
  return text;
}

const TPropTable& TkxMemoProperties::PublishedProperties() {
  using P = TkxMemoProperties;
  static constexpr TPropInfo props[] = {
      Published<&P::HorzAlignment, &P::SetHorzAlignment>("Alignment")
          .StoredIf<&P::IsHorzAlignmentStored>(),
      Published<&P::AutoSelect, &P::SetAutoSelect>("AutoSelect").Default(false),
      Published<&P::CharCase, &P::SetCharCase>("CharCase").Default(ecNormal),
      Published<&P::HideSelection, &P::SetHideSelection>("HideSelection").Default(true),
      Published<&P::MaxLength, &P::SetMaxLength>("MaxLength").StoredIf<&P::IsMaxLengthStored>(),
      Published<&P::OEMConvert, &P::SetOEMConvert>("OEMConvert").Default(false),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::ScrollBars, &P::SetScrollBars>("ScrollBars").Default(ssNone),
      Published<&P::WantReturns, &P::SetWantReturns>("WantReturns").Default(true),
      Published<&P::WantTabs, &P::SetWantTabs>("WantTabs").Default(false),
      Published<&P::WordWrap, &P::SetWordWrap>("WordWrap").Default(true),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// View data and view info

TkxTextLayoutFlags TkxCustomMemoViewData::GetDrawTextFlags() {
  // Properties of another class make the cast fail, and the text is then laid out unwrapped.
  auto* properties = dynamic_cast<TkxCustomMemoProperties*>(Properties);
  const bool wrap = properties && properties->WordWrap() &&
                    !MemoShowsHorzScrollBar(properties->ScrollBars(), properties->WordWrap());
  TkxTextLayoutFlags flags = wrap ? (tlfCharBreak | tlfWholeRows | tlfWordWrap) : tlfWholeRows;
  switch (HorzAlignment) {
    case taRightJustify:
      flags |= tlfRight;
      break;
    case taCenter:
      flags |= tlfCenter;
      break;
    default:
      break;
  }
  return flags | tlfKeepLeft;
}

// No measuring happens here and the canvas is unused. The flags are stored in the view info, which
// DrawText later passes on whole for painting.
void TkxCustomMemoViewData::CalculateTextLayout(TkxCanvas*, TkxCustomTextEditViewInfo* AViewInfo) {
  AViewInfo->TextFlags = GetDrawTextFlags();
  if (AViewInfo->PaintOptions & epoShowEndEllipsis) AViewInfo->TextFlags |= tlfEndEllipsis;
  AViewInfo->ComboBoxStyle = IsComboBoxStyle();
}

void TkxCustomMemoViewData::AdjustTextRect(TRect& AOffsets) { GetMemoTextOffsets(this, AOffsets); }

void TkxCustomMemoViewInfo::DrawText(TkxCanvas* ACanvas) { DrawMemoText(ACanvas, this); }

// ---------------------------------------------------------------------------
// TkxCustomInnerMemoHelper

long __stdcall TkxCustomInnerMemoHelper::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

// The inner-edit interfaces are looked up first, and whatever that lookup does not know goes to
// the general object lookup. The inner memo sends its own interface requests here, so both objects
// answer for the same editor.
bool TkxCustomInnerMemoHelper::GetInterface(const TGUID& iid, void** obj) {
  return GetInnerTextEditInterface(this, this, iid, obj) || TObject::GetInterface(iid, obj);
}

TWinControl* TkxCustomInnerMemoHelper::GetControl() { return memo_; }

TkxContainer* TkxCustomInnerMemoHelper::GetControlContainer() { return memo_->Edit(); }

void TkxCustomInnerMemoHelper::SetFocus() { memo_->SetFocus(); }

void TkxCustomInnerMemoHelper::SetOwnerEdit(TkxCustomEdit* AValue) {
  // The link is set before the parent, because gaining a parent may create the window or move it,
  // and CreateWnd and SetBounds both consult edit_. An owner that is not a memo editor leaves the
  // link null, and the inner memo then behaves like a plain one.
  memo_->edit_ = dynamic_cast<TkxCustomMemo*>(AValue);
  memo_->SetParent(AValue);
}

void TkxCustomInnerMemoHelper::SetOnChange(TNotifyEvent AValue) { memo_->OnChange = AValue; }

void TkxCustomInnerMemoHelper::SetReadOnly(bool AValue) { memo_->SetReadOnly(AValue); }

Variant TkxCustomInnerMemoHelper::GetEditValue() { return Variant(memo_->Text()); }

void TkxCustomInnerMemoHelper::SetEditValue(const Variant& AValue) {
  const AnsiString text = EditVariantText(AValue);
  if (!memo_->HandleAllocated()) {
    memo_->SetText(text);
    return;
  }
  // Setting the same text again would only move the caret and the view.
  if (memo_->Text() == text) return;
  // Change events of the owner are held back while the text is written, since this write comes
  // from the value and is not typing. The token watches the owner, so the unlock is skipped when
  // the write has freed it.
  TkxCustomMemo* owner = memo_->Edit();
  TLiveToken alive(owner);
  if (owner) owner->LockChangeEvents(true);
  TkxEditScopeExit unlock([owner, &alive] {
    if (owner && alive) owner->LockChangeEvents(false);
  });
  memo_->SetText(text);
}

TNotifyEvent TkxCustomInnerMemoHelper::GetOnChange() { return memo_->OnChange; }

bool TkxCustomInnerMemoHelper::GetReadOnly() { return memo_->ReadOnly(); }

// Locks nest by counting, and SetBounds ignores requests while the count is above zero. A surplus
// unlock at zero is ignored, so it cannot cancel a later lock.
void TkxCustomInnerMemoHelper::LockBounds(bool ALock) {
  if (ALock)
    ++memo_->boundsLockCount_;
  else if (memo_->boundsLockCount_ > 0)
    --memo_->boundsLockCount_;
}

// DoEnter selects the whole text when AutoSelect is on. Switching it off around the focus change
// keeps the present caret and selection, and the old setting comes back unless the memo was freed
// by a focus handler.
void TkxCustomInnerMemoHelper::SafelySetFocus() {
  const bool autoSelect = memo_->AutoSelect();
  memo_->SetAutoSelect(false);
  TLiveToken alive(memo_);
  TkxEditScopeExit restore([this, &alive, autoSelect] {
    if (alive) memo_->SetAutoSelect(autoSelect);
  });
  memo_->SetFocus();
}

void TkxCustomInnerMemoHelper::CopyToClipboard() { memo_->TCustomEdit::CopyToClipboard(); }

TAlignment TkxCustomInnerMemoHelper::GetAlignment() { return memo_->Alignment(); }

bool TkxCustomInnerMemoHelper::GetAutoSelect() { return memo_->AutoSelect(); }

TEditCharCase TkxCustomInnerMemoHelper::GetCharCase() { return memo_->CharCase(); }

bool TkxCustomInnerMemoHelper::GetHideSelection() { return memo_->HideSelection(); }

bool TkxCustomInnerMemoHelper::GetKeyHandled() { return memo_->keyHandled_; }

int TkxCustomInnerMemoHelper::GetMaxLength() { return memo_->MaxLength(); }

bool TkxCustomInnerMemoHelper::GetOEMConvert() { return memo_->OEMConvert(); }

int TkxCustomInnerMemoHelper::GetSelLength() { return memo_->SelLength(); }

int TkxCustomInnerMemoHelper::GetSelStart() { return memo_->SelStart(); }

AnsiString TkxCustomInnerMemoHelper::GetSelText() { return memo_->SelText(); }

// The selection belongs to the platform window, so without a window this does nothing.
// SetSelLength and SetSelStart follow the same rule.
void TkxCustomInnerMemoHelper::SelectAll() {
  if (memo_->HandleAllocated()) memo_->TCustomEdit::SelectAll();
}

void TkxCustomInnerMemoHelper::SetAlignment(TAlignment AValue) { memo_->SetAlignment(AValue); }

void TkxCustomInnerMemoHelper::SetAutoSelect(bool AValue) { memo_->SetAutoSelect(AValue); }

void TkxCustomInnerMemoHelper::SetCharCase(TEditCharCase AValue) { memo_->SetCharCase(AValue); }

void TkxCustomInnerMemoHelper::SetHideSelection(bool AValue) { memo_->SetHideSelection(AValue); }

void TkxCustomInnerMemoHelper::SetKeyHandled(bool AValue) { memo_->keyHandled_ = AValue; }

void TkxCustomInnerMemoHelper::SetMaxLength(int AValue) { memo_->SetMaxLength(AValue); }

void TkxCustomInnerMemoHelper::SetOEMConvert(bool AValue) { memo_->SetOEMConvert(AValue); }

void TkxCustomInnerMemoHelper::SetSelLength(int AValue) {
  if (memo_->HandleAllocated()) memo_->SetSelLength(AValue);
}

void TkxCustomInnerMemoHelper::SetSelStart(int AValue) {
  if (memo_->HandleAllocated()) memo_->SetSelStart(AValue);
}

void TkxCustomInnerMemoHelper::SetSelText(const AnsiString& AValue) {
  memo_->TCustomEdit::SetSelText(AValue);
}

// ---------------------------------------------------------------------------
// TkxCustomInnerMemo: life

TkxCustomInnerMemo::TkxCustomInnerMemo(TComponent* AOwner) : TMemo(AOwner) {
  // While this flag is set SetBounds drops its requests, so property changes made in the
  // constructor cannot move or size the control.
  creating_ = true;
  helper_ = Create<TkxCustomInnerMemoHelper>(this);
  SetTabStop(false);
  TControlStyle cs = ControlStyle();
  cs.Include(csDoubleClicks);
  SetControlStyle(cs);
  if (!ComponentState().Contains(csDesigning)) SetCursor(crIBeam);
  SetParentColor(true);
  SetParentFont(true);
  creating_ = false;
}

TkxCustomInnerMemo::~TkxCustomInnerMemo() { FreeAndNil(helper_); }

bool TkxCustomInnerMemo::GetInterface(const TGUID& iid, void** obj) {
  // The null test covers requests that arrive before the helper exists or after it has been freed.
  // Those fall through to the platform memo's own lookup.
  if (helper_ && (iid == IkxContainerInnerControl::IID || iid == IkxCustomInnerEdit::IID ||
                  iid == IkxInnerTextEdit::IID))
    return helper_->GetInterface(iid, obj);
  return TMemo::GetInterface(iid, obj);
}

void TkxCustomInnerMemo::CreateParams(TCreateParams& Params) {
  TMemo::CreateParams(Params);
  // The inner window carries no frame of its own. AdjustInnerControlBounds leaves one pixel of the
  // editor visible around it instead.
  Params.Style &= ~static_cast<DWORD>(WS_BORDER | WS_DLGFRAME | WS_THICKFRAME);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  MemoAdjustClassStyle(Params, ScrollBars(), WordWrap());
}

void TkxCustomInnerMemo::CreateWnd() {
  TMemo::CreateWnd();
  if (edit_) edit_->PostUpdateScrollBars();
}

void TkxCustomInnerMemo::PostScrollBarsUpdate() {
  if (edit_ && !IsBeingDestroyed()) edit_->PostUpdateScrollBars();
}

void TkxCustomInnerMemo::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // A dropped request is not remembered. Whoever releases the lock has to set the bounds again if
  // they matter.
  if (creating_ || boundsLockCount_ > 0) return;
  if (!edit_) return TMemo::SetBounds(ALeft, ATop, AWidth, AHeight);
  TkxCustomMemo* editor = edit_;
  TLiveToken alive(editor);
  // The editor must not realign its children in answer to a move that it is making itself, so its
  // alignment is locked for the length of the call.
  editor->LockAlignControls(true);
  TkxEditScopeExit unlock([editor, &alive] {
    if (alive) editor->LockAlignControls(false);
  });
  TMemo::SetBounds(ALeft, ATop, AWidth, AHeight);
}

bool TkxCustomInnerMemo::CanFocus() { return edit_ ? edit_->CanFocusNow() : TMemo::CanFocus(); }

void TkxCustomInnerMemo::DoEnter() {
  TLiveToken alive(this);
  TMemo::DoEnter();
  // The enter handler may have freed the memo or its window, so both are checked before selecting.
  // SafelySetFocus relies on AutoSelect being read here, after the focus has arrived.
  if (alive && AutoSelect() && HandleAllocated()) SelectAll();
}

// ---------------------------------------------------------------------------
// Events passed to the editor

void TkxCustomInnerMemo::Click() {
  TLiveToken alive(this);
  TMemo::Click();
  if (alive && edit_) static_cast<TControl*>(edit_)->Click();
}

void TkxCustomInnerMemo::DblClick() {
  TLiveToken alive(this);
  TMemo::DblClick();
  if (alive && edit_) static_cast<TControl*>(edit_)->DblClick();
}

// The platform handling comes first, then the editor gets the same click in its own coordinates.
// With the memo at (1, 1), a press at (10, 5) is reported as (11, 6). The editor is marked as
// being inside an inner mouse press just while its handler runs.
void TkxCustomInnerMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TMemo::MouseDown(Button, Shift, X, Y);
  if (!alive || !edit_) return;
  TkxCustomMemo* editor = edit_;
  TLiveToken editorAlive(editor);
  editor->SetInnerMouseDown(true);
  TkxEditScopeExit done([editor, &editorAlive] {
    if (editorAlive) editor->SetInnerMouseDown(false);
  });
  static_cast<TControl*>(editor)->MouseDown(Button, Shift, X + Left(), Y + Top());
}

void TkxCustomInnerMemo::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TMemo::MouseMove(Shift, X, Y);
  if (alive && edit_) static_cast<TControl*>(edit_)->MouseMove(Shift, X + Left(), Y + Top());
}

void TkxCustomInnerMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TMemo::MouseUp(Button, Shift, X, Y);
  if (alive && edit_) static_cast<TControl*>(edit_)->MouseUp(Button, Shift, X + Left(), Y + Top());
}

// Dragging is answered by the editor alone when there is one, with the position shifted into its
// coordinates as for the mouse events. DragDrop must choose the same target, or a drop could be
// accepted by one control and carried out by the other.
void TkxCustomInnerMemo::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  if (edit_)
    edit_->DragOver(Source, X + Left(), Y + Top(), State, Accept);
  else
    TMemo::DragOver(Source, X, Y, State, Accept);
}

void TkxCustomInnerMemo::DragDrop(TObject* Source, int X, int Y) {
  if (edit_)
    edit_->DragDrop(Source, X + Left(), Y + Top());
  else
    TMemo::DragDrop(Source, X, Y);
}

TComponent* TkxCustomInnerMemo::GetPopupMenu() {
  return edit_ ? edit_->GetPopupMenu() : TMemo::GetPopupMenu();
}

bool TkxCustomInnerMemo::ExecuteAction(TBasicAction* Action) {
  // The data binding has the first say, and the memo's own handling is tried when the binding
  // declines or there is no editor. UpdateAction keeps the same order, so the state shown for an
  // action comes from the object that would execute it.
  return (edit_ && edit_->DataBinding()->ExecuteAction(Action)) || TMemo::ExecuteAction(Action);
}

bool TkxCustomInnerMemo::UpdateAction(TBasicAction* Action) {
  return (edit_ && edit_->DataBinding()->UpdateAction(Action)) || TMemo::UpdateAction(Action);
}

// ---------------------------------------------------------------------------
// Keys

void TkxCustomInnerMemo::KeyDown(WORD& Key, TShiftState Shift) {
  keyEaten_ = false;
  TLiveToken alive(this);
  if (edit_) {
    edit_->KeyDown(Key, Shift);
    if (!alive) return;
    if (Key == 0) {
      keyEaten_ = true;
      return;
    }
    if (const UINT msg =
            MemoClipboardKeyMessage(Key, Shift, HandleAllocated() && SelLength() > 0)) {
      Key = 0;
      SendMessageA(WindowHandle(), msg, 0, 0);
      return;
    }
  }
  TMemo::KeyDown(Key, Shift);
}

void TkxCustomInnerMemo::KeyUp(WORD& Key, TShiftState Shift) {
  keyEaten_ = false;
  // A Tab the memo does not want is cleared before the editor is asked, so neither of them sees
  // it. KeyPress treats the tab character the same way. KeyDown has no such test, so there the
  // editor does get the key.
  if (Key == VK_TAB && !WantTabs()) Key = 0;
  TLiveToken alive(this);
  if (edit_ && Key != 0) {
    static_cast<TWinControl*>(edit_)->KeyUp(Key, Shift);
    if (!alive) return;
    if (Key == 0) {
      keyEaten_ = true;
      return;
    }
  }
  if (Key != 0) TMemo::KeyUp(Key, Shift);
}

void TkxCustomInnerMemo::KeyPress(char& Key) {
  keyEaten_ = false;
  if (Key == '\t' && !WantTabs()) Key = 0;
  TLiveToken alive(this);
  if (edit_ && Key != 0) {
    static_cast<TWinControl*>(edit_)->KeyPress(Key);
    if (!alive) return;
    if (Key == 0) {
      keyEaten_ = true;
      return;
    }
    if (const UINT msg = MemoClipboardCharMessage(Key)) {
      // Cleared before the message is sent, so the platform control does not carry out the same
      // command a second time from the character.
      Key = 0;
      SendMessageA(WindowHandle(), msg, 0, 0);
      return;
    }
  }
  if (Key != 0) TMemo::KeyPress(Key);
}

// Tells the editor about keys that had no effect in the memo. Text, caret and selection are
// recorded before the key and compared after it. Left at position 0 changes nothing, so
// DoAfterKeyDown is called with it; Left at position 5 moves the caret to 4 and the call is
// skipped.
void TkxCustomInnerMemo::KeyDownMessage(TMessage& Message) {
  const WORD key = static_cast<WORD>(Message.WParam);
  const bool valid = HandleAllocated();
  const AnsiString text = valid ? Text() : AnsiString();
  const int selStart = valid ? SelStart() : 0, selLength = valid ? SelLength() : 0;
  keyEaten_ = false;
  TLiveToken alive(this);
  TMemo::WndProc(Message);
  if (!alive) return;
  PostScrollBarsUpdate();
  // Up and Down are left out even when the caret did not move, and so are keys the editor has
  // already swallowed.
  if (!edit_ || keyEaten_ || key == VK_UP || key == VK_DOWN) return;
  // A window that was missing before the key or is gone after it counts as a change, since the two
  // states cannot be compared.
  const bool changed = !valid || !HandleAllocated() || Text() != text || SelStart() != selStart ||
                       SelLength() != selLength;
  if (changed) return;
  // DoAfterKeyDown may alter the key it is given, so it gets a copy. The shift state is rebuilt
  // from the key data of the message.
  WORD k = key;
  edit_->DoAfterKeyDown(k, KeyDataToShiftState(static_cast<LONG>(Message.LParam)));
}

// ---------------------------------------------------------------------------
// Messages

void TkxCustomInnerMemo::ClipboardMessage(TMessage& Message) {
  if (!edit_ || (Message.Msg == WM_CLEAR && edit_->IsClearingSelection())) {
    TMemo::WndProc(Message);
    return;
  }
  Message.Result = 0;
  edit_->InnerClipboardMessage(Message.Msg);
}

void TkxCustomInnerMemo::SetTextMessage(TMessage& Message) {
  TLiveToken alive(this);
  TMemo::WndProc(Message);
  // A text set from within ChangeEditValue below arrives here again. settingText_ lets it reach
  // the platform control but stops it from starting another value change.
  if (!alive || !edit_ || settingText_ || IsBeingDestroyed()) return;
  settingText_ = true;
  TkxEditScopeExit done([this, &alive] {
    if (alive) settingText_ = false;
  });
  Variant value;
  edit_->PrepareEditValue(Variant(Text()), value, edit_->IsEditFocused());
  edit_->ChangeEditValue(value);
}

void TkxCustomInnerMemo::ReplaceSelectionMessage(TMessage& Message) {
  // The platform control is handed a converted copy: the caller's text may
  // be read-only and holds no room for the longer line breaks.
  const AnsiString text = MemoReplacementText(reinterpret_cast<const char*>(Message.LParam));
  const LPARAM original = Message.LParam;
  // The converted text lives just as long as this call, so the caller's pointer is put back
  // afterwards. Leaving the new one in the message would hand the caller a pointer to freed
  // memory.
  Message.LParam = reinterpret_cast<LPARAM>(text.c_str());
  TLiveToken alive(this);
  TMemo::WndProc(Message);
  if (!alive) return;
  Message.LParam = original;
  if (edit_ && !IsBeingDestroyed()) edit_->InnerTextReplaced();
}

void TkxCustomInnerMemo::EraseBackgroundMessage(TMessage& Message) {
  // The result tells Windows that the background is done, also on the early returns below, so no
  // default erase follows and the lines do not flicker.
  Message.Result = 1;
  const HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (!dc || !HandleAllocated()) return;
  // With double buffering on, the erase is carried out just for a message whose two parameters
  // hold the same value.
  if (DoubleBuffered() && Message.WParam != static_cast<WPARAM>(Message.LParam)) return;
  // The platform control paints its lines; only what lies below the last
  // one is left to erase.
  SIZE extent{};
  const HGDIOBJ old = SelectObject(dc, Font()->Handle());
  GetTextExtentPoint32A(dc, "Zg", 2, &extent);
  SelectObject(dc, old);
  RECT client;
  ::GetClientRect(WindowHandle(), &client);
  if (extent.cy <= 0) return;
  const int lineCount = static_cast<int>(SendMessageA(WindowHandle(), EM_GETLINECOUNT, 0, 0));
  // Counts the whole lines that fit, but no more than the text has. With a client height of 100
  // and a line height of 16, 6 lines fit: a text of 10 lines leaves 96 to 100 to fill, and a text
  // of 2 lines leaves 32 to 100.
  const int lines = std::min<int>(client.bottom / extent.cy, lineCount);
  RECT below = client;
  below.top = lines * extent.cy;
  if (below.top >= below.bottom) return;
  const HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
  FillRect(dc, &below, brush);
  DeleteObject(brush);
}

// Hides the native scroll bars from the default painting by clearing their style bits for the
// duration of the call. Changing the style alone does not recompute the frame, so the client area
// keeps its size. The bits have to come back on the exception path too, or the bars would stay
// lost.
void TkxCustomInnerMemo::NonClientPaintMessage(TMessage& Message) {
  if (!CanGetScrollBarInfo() || !HandleAllocated()) {
    TMemo::WndProc(Message);
    return;
  }
  // The own bars lie over the native ones: those keep their room and their
  // values but are not drawn.
  const HWND wnd = WindowHandle();
  const LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
  const LONG_PTR bars = style & (WS_HSCROLL | WS_VSCROLL);
  SetWindowLongPtrA(wnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_HSCROLL | WS_VSCROLL));
  TLiveToken alive(this);
  try {
    TMemo::WndProc(Message);
  } catch (...) {
    if (alive && HandleAllocated())
      SetWindowLongPtrA(wnd, GWL_STYLE, GetWindowLongPtrA(wnd, GWL_STYLE) | bars);
    throw;
  }
  if (!alive || !HandleAllocated()) return;
  // The style is read afresh instead of writing back the saved one, so other style bits that
  // changed during the painting are kept.
  SetWindowLongPtrA(wnd, GWL_STYLE, GetWindowLongPtrA(wnd, GWL_STYLE) | bars);
  if (ScrollBars() != ssBoth || bars != (WS_HSCROLL | WS_VSCROLL)) return;
  // The corner between the two bars belongs to neither.
  RECT window, client;
  GetWindowRect(wnd, &window);
  ::GetClientRect(wnd, &client);
  POINT origin{0, 0};
  ::ClientToScreen(wnd, &origin);
  // The client origin is expressed relative to the window, as a window device context draws from
  // the window's corner. For a 185 by 89 window without a frame and with bars 17 wide, the client
  // is 168 by 72 and the corner runs from (168, 72) to (185, 89).
  const int left = origin.x - window.left, top = origin.y - window.top;
  const RECT corner{left + client.right, top + client.bottom, window.right - window.left,
                    window.bottom - window.top};
  if (corner.left >= corner.right || corner.top >= corner.bottom) return;
  const HDC dc = GetWindowDC(wnd);
  const HBRUSH brush = CreateSolidBrush(ColorToRGB(clBtnFace));
  FillRect(dc, &corner, brush);
  DeleteObject(brush);
  ReleaseDC(wnd, dc);
}

// Reaches the platform control directly, past WndProc and past the editor's
// InnerControlDefaultHandler. ScrollContent uses it so that a scroll the editor started is not
// offered to the editor again.
void TkxCustomInnerMemo::DefaultScroll(UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  TMessage message{};
  message.Msg = AMessage;
  message.WParam = AWParam;
  message.LParam = ALParam;
  TMemo::DefaultHandler(message);
}

void TkxCustomInnerMemo::DefaultHandler(TMessage& Message) {
  if (edit_ && !IsBeingDestroyed() && edit_->InnerControlDefaultHandler(Message)) return;
  TMemo::DefaultHandler(Message);
}

// In most cases the platform control handles the message first and the editor is told afterwards,
// if the memo has survived. The tests for IsBeingDestroyed matter because a window still receives
// focus and position messages while it is being torn down.
void TkxCustomInnerMemo::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      // The mouse coming onto the memo or going from it comes onto or goes
      // from the editor.
      TLiveToken alive(this);
      TMemo::WndProc(Message);
      if (alive && edit_) edit_->Perform(Message.Msg, 0, reinterpret_cast<LPARAM>(this));
      return;
    }
    case WM_KEYDOWN:
      KeyDownMessage(Message);
      return;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      ClipboardMessage(Message);
      return;
    case WM_SETTEXT:
      SetTextMessage(Message);
      return;
    case EM_REPLACESEL:
      ReplaceSelectionMessage(Message);
      return;
    case WM_ERASEBKGND:
      EraseBackgroundMessage(Message);
      return;
    case WM_NCPAINT:
      NonClientPaintMessage(Message);
      return;
    case WM_GETDLGCODE:
      TMemo::WndProc(Message);
      // A negative key state means that Ctrl is down. Without Ctrl the memo claims Tab, so the key
      // reaches KeyDown and with it the editor; with Ctrl the claim is not added.
      if (GetKeyState(VK_CONTROL) >= 0) Message.Result |= DLGC_WANTTAB;
      return;
    case WM_SETFONT: {
      TLiveToken alive(this);
      TMemo::WndProc(Message);
      // An in-place editor shows its text without side margins. They are set to zero after the
      // platform control has taken the new font, so nothing it does on a font change comes later.
      if (alive && edit_ && edit_->IsInplace() && HandleAllocated())
        SendMessageA(WindowHandle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // With automatic dragging the press starts a drag of the editor and does not reach the
      // platform control, so caret and selection stay where they are. At design time the press is
      // handled normally.
      if (edit_ && edit_->DragMode() == dmAutomatic && !edit_->IsDesigning()) {
        edit_->BeginDrag(false);
        return;
      }
      break;
    case WM_SETFOCUS: {
      TLiveToken alive(this);
      TMemo::WndProc(Message);
      // WParam names the window that lost the focus. If it belongs to the editor, the focus has
      // merely moved inside it, and the editor is not told of a change.
      if (alive && edit_ && !IsBeingDestroyed() &&
          !IsControlHandle(edit_, reinterpret_cast<HWND>(Message.WParam)))
        edit_->FocusChanged();
      return;
    }
    case WM_KILLFOCUS: {
      TLiveToken alive(this);
      TMemo::WndProc(Message);
      if (alive && edit_ && !IsBeingDestroyed()) edit_->FocusChanged();
      return;
    }
    case CN_COMMAND: {
      // The notification code is taken before the message is handed on, so it does not depend on
      // what the handlers leave in the message.
      const WORD code = HIWORD(Message.WParam);
      TLiveToken alive(this);
      TMemo::WndProc(Message);
      if (alive && edit_ && !IsBeingDestroyed() && (code == EN_VSCROLL || code == EN_HSCROLL))
        edit_->UpdateInnerControlScrollBars();
      return;
    }
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED: {
      TLiveToken alive(this);
      TMemo::WndProc(Message);
      if (alive && edit_ && !IsBeingDestroyed()) edit_->UpdateInnerControlScrollBars();
      return;
    }
    default:
      break;
  }
  TMemo::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TkxCustomMemo

TkxCustomMemo::TkxCustomMemo(TComponent* AOwner, bool AIsInplace)
    : TkxCustomTextEdit(AOwner, AIsInplace) {}

void TkxCustomMemo::AfterConstruction() {
  TkxCustomTextEdit::AfterConstruction();
  SetAutoSize(false);
  SetBounds(Left(), Top(), 185, 89);
}

TkxCustomEditPropertiesClass TkxCustomMemo::ClassGetPropertiesClass() {
  return &TkxMemoProperties::StaticClass();
}

TComponentClass TkxCustomMemo::ClassGetInnerControlClass() {
  return &TkxCustomInnerMemo::StaticClass();
}

// Null when there is no inner memo, so callers have to test it as DoEditKeyDown does. SetLines
// silently ignores the assignment in that case.
TStrings* TkxCustomMemo::Lines() const {
  TkxCustomInnerMemo* memo = InnerMemo();
  return memo ? memo->Lines() : nullptr;
}

void TkxCustomMemo::SetLines(TStrings* Value) {
  if (TkxCustomInnerMemo* memo = InnerMemo()) memo->Lines()->Assign(Value);
}

bool TkxCustomMemo::IsNavigationKey(WORD AKey, bool AExcludeArrows) {
  switch (AKey) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      return !AExcludeArrows;
    default:
      return false;
  }
}

bool TkxCustomMemo::IsEditingKey(WORD Key, TShiftState Shift) {
  if (TkxCustomTextEdit::IsEditingKey(Key, Shift)) return true;
  TkxCustomMemoProperties* props = ActiveProperties();
  // Ctrl+Enter counts as editing even when WantReturns is off, which leaves a way to enter a line
  // break in that setting.
  if (Key == VK_RETURN) return props->WantReturns() || Shift.Contains(ssCtrl);
  return Key == VK_TAB && props->WantTabs();
}

void TkxCustomMemo::InitializeViewData(TkxCustomEditViewData* AViewData) {
  TkxCustomTextEdit::InitializeViewData(AViewData);
  // The own bars lie over the inner memo: the client area does not shrink.
  AViewData->HScrollBar = nullptr;
  AViewData->VScrollBar = nullptr;
}

void TkxCustomMemo::InnerControlChanged(TObject* Sender) {
  TLiveToken alive(this);
  TkxCustomTextEdit::InnerControlChanged(Sender);
  if (alive) PostUpdateScrollBars();
}

// Finishes a change made by the program: the lookup state is reset, the edit value is taken from
// the inner text and the editor counts as unmodified. During a user action nothing happens here,
// so the Modified state stays as it is.
void TkxCustomMemo::AfterChange() {
  if (IsUserAction()) return;
  TLiveToken alive(this);
  ResetLookupState();
  if (!alive) return;
  SynchronizeEditValue();
  if (alive) SetModified(false);
}

void TkxCustomMemo::CutToClipboard() {
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (!inner || SelLength() <= 0) return;
  // The copy is made before ClearSelection asks whether editing may start, so a refused cut still
  // leaves the text on the clipboard.
  inner->CopyToClipboard();
  ClearSelection();
}

void TkxCustomMemo::ClearSelection() {
  TkxCustomInnerMemo* memo = InnerMemo();
  if (!memo || !memo->HandleAllocated() || SelLength() <= 0) return;
  if (IsUserAction() && !DoEditing()) return;
  TLiveToken alive(this);
  {
    // Read through IsClearingSelection by the inner memo's ClipboardMessage while WM_CLEAR is on
    // its way. The inner block ends the flag before AfterChange runs.
    clearingSelection_ = true;
    TkxEditScopeExit done([this, &alive] {
      if (alive) clearingSelection_ = false;
    });
    SendMessageA(memo->Handle(), WM_CLEAR, 0, 0);
  }
  if (alive) AfterChange();
}

void TkxCustomMemo::SetSelText(const AnsiString& AText) {
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (!inner) return;
  AnsiString text = AText;
  const int maxLength = ActiveProperties()->MaxLength();
  // The limit applies to user actions and not to text set by the program. With a limit of 10 and 7
  // characters before the caret, inserting 5 leaves room for 3, so the first 3 are kept. With no
  // room the text becomes empty and DoEditing is not asked.
  if (IsUserAction() && maxLength > 0) {
    // Counted in characters, as the user sees them.
    const AnsiString all = EditVariantText(inner->GetEditValue());
    // The caret is clamped to the length of the text, since substr throws for a start beyond the
    // end and a negative value would turn into a huge one.
    const size_t caret = std::min<size_t>(std::max(inner->GetSelStart(), 0), all.size());
    const WideString before = StringToWideString(all.substr(0, caret));
    const WideString inserted = StringToWideString(text);
    if (before.size() + inserted.size() > static_cast<size_t>(maxLength)) {
      const int room = maxLength - static_cast<int>(before.size());
      text = room > 0 ? WideStringToString(inserted.substr(0, room)) : AnsiString();
    }
  }
  TLiveToken alive(this);
  if (!text.empty() && (!IsUserAction() || DoEditing())) {
    if (!alive) return;
    inner->SetSelText(text);
  }
  if (alive) AfterChange();
}

void TkxCustomMemo::InnerClipboardMessage(UINT AMessage) {
  // Marks the command as the user's, so ClearSelection and SetSelText ask DoEditing and
  // AfterChange leaves the Modified state alone. The earlier value is restored, as the command may
  // arrive inside another user action.
  const bool saved = IsUserAction();
  SetUserAction(true);
  TLiveToken alive(this);
  TkxEditScopeExit restore([this, &alive, saved] {
    if (alive) SetUserAction(saved);
  });
  const bool readOnly =
      ActiveProperties()->GetReadOnly() || (InnerTextEdit() && InnerTextEdit()->GetReadOnly());
  switch (AMessage) {
    case WM_CUT:
      // In a read-only editor a cut still copies the selection, while paste and clear do nothing.
      // Either the properties or the inner edit can make it read-only.
      if (readOnly)
        CopyToClipboard();
      else
        CutToClipboard();
      break;
    case WM_PASTE:
      if (!readOnly) PasteFromClipboard();
      break;
    case WM_CLEAR:
      if (!readOnly) ClearSelection();
      break;
    default:
      break;
  }
}

// Called after EM_REPLACESEL has altered the memo's text directly. The new text is converted to an
// edit value and stored, so that value and text do not drift apart.
void TkxCustomMemo::InnerTextReplaced() {
  TkxCustomInnerMemo* memo = InnerMemo();
  if (!memo) return;
  Variant value;
  PrepareEditValue(Variant(memo->Text()), value, IsEditFocused());
  StoreEditValueQuietly(value);
}

void TkxCustomMemo::PropertiesChanged(TObject* Sender) {
  TkxCustomInnerMemo* memo = InnerMemo();
  TLiveToken alive(this);
  if (memo) {
    TkxCustomMemoProperties* props = ActiveProperties();
    // Compared first because a change of bars costs the editor a new window: CreateParams derives
    // the window class style from them. The inner memo gets its settings before the base class
    // reacts, so the base works with an up-to-date control.
    if (memo->ScrollBars() != props->ScrollBars()) {
      memo->SetScrollBars(props->ScrollBars());
      // The editor's window class follows the bars too.
      if (alive && HandleAllocated()) RecreateWnd();
    }
    if (!alive) return;
    memo->SetWantReturns(props->WantReturns());
    memo->SetWantTabs(props->WantTabs());
    memo->SetWordWrap(props->WordWrap());
  }
  if (!alive) return;
  TkxCustomTextEdit::PropertiesChanged(Sender);
  if (alive) PostUpdateScrollBars();
}

// Places the inner memo one pixel inside the client area: a client of 185 by 89 gives it 183 by 87
// at (1, 1). The flag stops the calls that resizing and aligning send back here, and equal bounds
// are not set again, which spares the memo needless position messages.
void TkxCustomMemo::AdjustInnerControlBounds(int) {
  TWinControl* inner = InnerControl();
  if (adjustingBounds_ || !inner) return;
  adjustingBounds_ = true;
  TkxEditScopeExit done([this] { adjustingBounds_ = false; });
  TRect client = ViewInfo()->ClientRect;
  TRect bounds = client;
  InflateRect(bounds.Ptr(), -1, -1);
  if (inner->BoundsRect() != bounds)
    inner->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  AlignControls(nullptr, client);
}

void TkxCustomMemo::SetInnerControlBounds() { AdjustInnerControlBounds(0); }

void TkxCustomMemo::DoEditKeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  TkxCustomTextEdit::DoEditKeyDown(Key, Shift);
  // Base handling that clears the key ends the method here. Alt is excluded because AltGr arrives
  // as Ctrl with Alt, and on some keyboard layouts that types a character.
  if (!alive || Key != 'A' || !Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return;
  TStrings* lines = Lines();
  if (lines && lines->Count() > 0) SelectAll();
  if (!alive) return;
  // Runs before the key is cleared, since it needs the real key. Clearing it afterwards marks
  // Ctrl+A as used up for the callers.
  DoAfterKeyDown(Key, Shift);
  Key = 0;
}

void TkxCustomMemo::KeyDown(WORD& Key, TShiftState Shift) {
  if (IsInplace() && Key == VK_RETURN) {
    const bool ctrl = Shift.Contains(ssCtrl);
    const bool wantReturns = ActiveProperties()->WantReturns();
    // The line break is the memo's: the host never sees that Enter.
    if (ctrl != wantReturns) {
      DoEditKeyDown(Key, Shift);
      return;
    }
  }
  TkxCustomTextEdit::KeyDown(Key, Shift);
}

void TkxCustomMemo::FontChanged() {
  TLiveToken alive(this);
  TkxCustomTextEdit::FontChanged();
  if (alive) PostUpdateScrollBars();
}

// Posting lets the current resize, font or text change finish first, so the bars are computed from
// the settled state. WndProc answers the message with UpdateInnerControlScrollBars. Several posts
// in a row merely repeat the same update.
void TkxCustomMemo::PostUpdateScrollBars() {
  if (HandleAllocated() && !IsContainerDestroying())
    PostMessageA(Handle(), KXM_MEMOUPDATESCROLLBARS, 0, 0);
}

void TkxCustomMemo::UpdateInnerControlScrollBars() {
  // Updating the bars can move or resize the inner memo, and its position messages call this
  // method again. The flag turns those nested calls into nothing.
  if (!CanGetScrollBarInfo() || updatingScrollBars_) return;
  updatingScrollBars_ = true;
  TLiveToken alive(this);
  TkxEditScopeExit done([this, &alive] {
    if (alive) updatingScrollBars_ = false;
  });
  TkxCustomTextEdit::UpdateInnerControlScrollBars();
}

// Carries a movement of the editor's own bar over to the inner memo. Vertical line steps are sent
// as a scroll by one line, and the rest goes out as an ordinary scroll message. AScrollPos is then
// overwritten with the position of the native bar, so the own bar shows where the memo really
// stopped.
void TkxCustomMemo::ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode, int& AScrollPos) {
  TkxCustomInnerMemo* memo = InnerMemo();
  if (!memo || !memo->HandleAllocated()) return;
  const bool vertical = AKind == sbVertical;
  if (vertical && (AScrollCode == scLineUp || AScrollCode == scLineDown)) {
    SendMessageA(memo->Handle(), EM_LINESCROLL, 0, AScrollCode == scLineUp ? -1 : 1);
  } else {
    TWinControl* bar = vertical ? static_cast<TWinControl*>(VScrollBar())
                                : static_cast<TWinControl*>(HScrollBar());
    const LPARAM barWnd =
        bar && bar->HandleAllocated() ? reinterpret_cast<LPARAM>(bar->Handle()) : 0;
    memo->DefaultScroll(vertical ? WM_VSCROLL : WM_HSCROLL,
                        MAKEWPARAM(static_cast<WORD>(AScrollCode), static_cast<WORD>(AScrollPos)),
                        barWnd);
  }
  AScrollPos = GetScrollPos(memo->Handle(), vertical ? SB_VERT : SB_HORZ);
  UpdateInnerControlScrollBars();
}

void TkxCustomMemo::CreateParams(TCreateParams& Params) {
  TkxCustomTextEdit::CreateParams(Params);
  TkxCustomMemoProperties* props = ActiveProperties();
  MemoAdjustClassStyle(Params, props->ScrollBars(), props->WordWrap());
}

void TkxCustomMemo::Loaded() {
  TkxCustomTextEdit::Loaded();
  TkxCustomInnerMemo* memo = InnerMemo();
  // Lines read from a form go straight into the inner memo, so once loading is done the edit value
  // is taken from there. When no lines were read, the value is left alone and an empty text does
  // not replace it.
  if (!memo || memo->Lines()->Count() == 0) return;
  Variant value;
  PrepareEditValue(Variant(memo->Text()), value, false);
  SetEditValue(value);
}

void TkxCustomMemo::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case KXM_MEMOUPDATESCROLLBARS:
      UpdateInnerControlScrollBars();
      return;
    case WM_WINDOWPOSCHANGED:
    case WM_NCCALCSIZE:
    // These messages can change the room or the size of the bars. The base class handles them
    // first, and the update is posted because the inner memo may still be moving.
    case CM_WININICHANGE: {
      TLiveToken alive(this);
      TkxCustomTextEdit::WndProc(Message);
      if (alive) PostUpdateScrollBars();
      return;
    }
    default:
      break;
  }
  TkxCustomTextEdit::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Published

void TkxMemo::SetProperties(TkxMemoProperties* Value) {
  // While a repository item is attached the assignment is ignored, so the editor's own settings
  // are not overwritten.
  if (!RepositoryItem()) TkxCustomEdit::Properties()->Assign(Value);
}

const TPropTable& TkxMemo::PublishedProperties() {
  using E = TkxMemo;
  static constexpr TPropInfo props[] = {
      Published<&E::Lines, &E::SetLines>("Lines"),
      Published<&E::Properties, &E::SetProperties>("Properties"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxCustomMemoProperties)
KL_CLASS_IMPL(TkxMemoProperties)
KL_CLASS_IMPL(TkxCustomMemoViewData)
KL_CLASS_IMPL(TkxCustomMemoViewInfo)
KL_CLASS_IMPL(TkxCustomInnerMemoHelper)
KL_CLASS_IMPL(TkxCustomInnerMemo)
KL_CLASS_IMPL(TkxCustomMemo)
KL_CLASS_IMPL(TkxMemo)

/*
 * Runs a text editor that keeps its inner edit's display text, its edit value and the text its
 * view info paints in step. Display text enters through TrySetDisplayText and the data binding,
 * and SynchronizeEditValue turns it into the value; SynchronizeDisplayValue goes the other way.
 * Lookup data, where the properties use it, completes typed text and lets keys and the wheel move
 * through the items, with findSelection_ marking a completed tail. Event handlers may free the
 * editor during a change, so methods hold a TLiveToken and test it before touching members again.
 */
#include "kxTextEdit.h"

#include <algorithm>
#include <memory>

#include "Clipbrd.h"
#include "DateUtils.h"
#include "Forms.h"
#include "kxEditDrawUtils.h"
#include "kxEditGuard.h"
#include "kxInplaceEdit.h"
#include "kxTextEditViewInfo.h"
#include "kxVariants.h"

TkxCustomEditClass TkxTextEditProperties::ClassGetContainerClass() {
  return &TkxTextEdit::StaticClass();
}

namespace {

// Characters of S in the system code page: a double-byte character counts once.
int TextEditCharCount(const AnsiString& S) {
  // A lead byte that ends the string has no partner and counts as one character. In code page 932
  // the bytes 41 82 A0 make two characters.
  int n = 0;
  for (size_t k = 0; k < S.size(); ++k) {
    ++n;
    if (IsDBCSLeadByte(static_cast<BYTE>(S[k])) && k + 1 < S.size()) ++k;
  }
  return n;
}

// The bytes of the first ACount characters of S.
size_t TextEditCharsToBytes(const AnsiString& S, int ACount) {
  // Stops at the end of S when ACount is larger than its length in characters. In code page 932
  // two characters of 41 82 A0 42 take three bytes, so a cut there never splits the pair.
  size_t k = 0;
  for (int n = 0; n < ACount && k < S.size(); ++n) {
    if (IsDBCSLeadByte(static_cast<BYTE>(S[k])) && k + 1 < S.size())
      k += 2;
    else
      ++k;
  }
  return k;
}

// S without its last character (a double-byte character as a whole).
AnsiString TextEditDropLastChar(const AnsiString& S) {
  // The characters are counted from the start because a trail byte cannot be told from a
  // single-byte character when read backwards.
  if (S.empty()) return S;
  return S.substr(0, TextEditCharsToBytes(S, TextEditCharCount(S) - 1));
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

TkxCustomTextEdit::TkxCustomTextEdit(TComponent* AOwner, bool AIsInplace)
    : TkxCustomEdit(AOwner, AIsInplace) {}

void TkxCustomTextEdit::AfterConstruction() {
  TkxCustomEdit::AfterConstruction();
  // While this is set, UpdateInnerControlAppearance does nothing; the scope exit clears it however
  // the method is left.
  SetCreating(true);
  TkxEditScopeExit endCreating([this] { SetCreating(false); });
  beepOnEnter_ = true;
  findSelection_ = false;
  if (TWinControl* inner = InnerControl()) inner->SetColor(clWindow);
  SetParentColor(false);
  SetBounds(Left(), Top(), 121, 21);
  // Without a lookup class both lookup pointers stay null and UsesLookup answers false, so each
  // lookup path below is guarded by it.
  if (auto cls =
          dynamic_cast<TkxInterfacedPersistentClass>(ActiveProperties()->GetLookupDataClass())) {
    lookupData_ = static_cast<TkxCustomTextEditLookupData*>(cls->Create(this));
    lookupDataIntf_ = static_cast<IkxTextEditLookupData*>(lookupData_);
    lookupDataIntf_->SetOnSelectItem(
        TNotifyEvent(this, &TkxCustomTextEdit::HandleLookupItemSelected));
  }
  GetFormatController()->AddListener(this);
}

// The listener goes first, so a format change cannot call into a half-closed editor. The interface
// pointer is cleared before its object is freed, because UsesLookup tests that pointer.
void TkxCustomTextEdit::BeforeDestruction() {
  GetFormatController()->RemoveListener(this);
  lookupDataIntf_ = nullptr;
  FreeAndNil(lookupData_);
  TkxCustomEdit::BeforeDestruction();
}

// Repeats the clean-up of BeforeDestruction; after that has run, both lookup pointers are already
// null here.
TkxCustomTextEdit::~TkxCustomTextEdit() {
  GetFormatController()->RemoveListener(this);
  lookupDataIntf_ = nullptr;
  FreeAndNil(lookupData_);
}

void TkxCustomTextEdit::Loaded() {
  TkxCustomEdit::Loaded();
  ShortRefreshContainer(false);
}

void TkxCustomTextEdit::SetProperties(TkxTextEditProperties* Value) {
  // With a repository item set, the assignment is ignored.
  if (!RepositoryItem()) TkxCustomEdit::Properties()->Assign(Value);
}

// Returns nullptr when there is no inner control or it does not offer the interface, so callers
// test the result. The pointer is asked for afresh each time, because the inner control can be
// replaced.
IkxInnerTextEdit* TkxCustomTextEdit::InnerTextEdit() const {
  TWinControl* inner = InnerControl();
  void* intf = nullptr;
  if (!inner || !inner->GetInterface(IkxInnerTextEdit::IID, &intf)) return nullptr;
  return static_cast<IkxInnerTextEdit*>(intf);
}

bool TkxCustomTextEdit::UsesLookup() {
  return lookupDataIntf_ && ActiveProperties()->UsesLookupData();
}

AnsiString TkxCustomTextEdit::InnerText() {
  IkxInnerTextEdit* inner = InnerTextEdit();
  return inner ? EditVariantText(inner->GetEditValue()) : AnsiString();
}

// ---------------------------------------------------------------------------
// The virtual operations

void TkxCustomTextEdit::RefreshPropertiesAndDisplay() {
  ActiveProperties()->Changed();
  SynchronizeDisplayValue();
}

void TkxCustomTextEdit::UpdateInnerControlAppearance() {
  IkxInnerTextEdit* inner = InnerTextEdit();
  // Skipped during construction, when the editor's own setup is not complete.
  if (!inner || IsCreating()) return;
  TWinControl* control = inner->GetControl();
  inner->LockBounds(true);
  // The token watches the inner control and not the editor, since the unlocking goes through the
  // interface of that control.
  TLiveToken alive(control);
  TkxEditScopeExit unlock([inner, &alive] {
    if (alive) inner->LockBounds(false);
  });
  control->SetColor(ViewInfo()->BackgroundColor);
  // An in-place style owns no font: the editor's own then.
  control->Font()->Assign(StyleFont());
  // Has to follow the Assign above, which copies the colour of the style's font as well.
  control->Font()->SetColor(EditViewInfo()->TextColor);
}

// Equal limits mean that no range is set. Only design-time values of numeric properties are
// brought into range here.
void TkxCustomTextEdit::ValidateValueRange() {
  TkxCustomTextEditProperties* props = ActiveProperties();
  if (DataBinding()->IsDesignTimeValue() && props->IsValueNumeric() && InnerControl() &&
      props->MaxValue() != props->MinValue())
    EnsureValueInRange();
}

// Takes over the item the lookup data has just selected. The modified state is saved around the
// change and put back, and only then is the editor marked as modified, so the restore cannot wipe
// out the mark.
void TkxCustomTextEdit::HandleLookupItemSelected(TObject*) {
  Variant value;
  LookupItemToEditValue(lookupDataIntf_->GetCurrentKey(), value);
  const Variant current = EditValue();
  // Types are compared as well as values, because variants of different types, such as 1 and "1",
  // can compare equal.
  const bool differs = VarType(value) != VarType(current) || !VarEquals(value, current);
  // DoEditing may refuse the edit; an equal value needs no permission.
  if (differs && !DoEditing()) return;
  TLiveToken alive(this);
  SaveModified();
  {
    TkxEditScopeExit restore([this, &alive] {
      if (alive) RestoreModified();
    });
    ChangeEditValue(value);
  }
  if (!alive) return;
  if (differs) SetModifiedAfterEnter(true);
  SelectAll();
  ShortRefreshContainer(false);
}

AnsiString TkxCustomTextEdit::GetControlText() { return WideStringToString(GetDisplayText()); }

bool TkxCustomTextEdit::SetControlText(const AnsiString& AText) {
  return TrySetDisplayText(StringToWideString(AText));
}

// The value comes from the item's text and not from its key, through the same PrepareEditValue
// that typed text goes through.
void TkxCustomTextEdit::LookupItemToEditValue(const Variant& AKey, Variant& AEditValue) {
  AnsiString text;
  lookupDataIntf_->GetDisplayText(AKey, text);
  PrepareEditValue(Variant(text), AEditValue, IsEditFocused());
}

void TkxCustomTextEdit::ResetLookupState() {
  if (UsesLookup()) SetFindSelection(false);
}

void TkxCustomTextEdit::SetEditingText(const AnsiString& AText) {
  if (!DoEditing()) return;
  // The text change can run handlers that free the editor, so the mark is set only if it still
  // exists.
  TLiveToken alive(this);
  SetControlText(AText);
  if (alive) SetModifiedAfterEnter(true);
}

void TkxCustomTextEdit::SetSelLength(int AValue) {
  if (EditingStyle() == esNoEdit) return;
  if (IkxInnerTextEdit* inner = InnerTextEdit()) inner->SetSelLength(AValue);
}

void TkxCustomTextEdit::SetSelStart(int AValue) {
  if (EditingStyle() == esNoEdit) return;
  if (IkxInnerTextEdit* inner = InnerTextEdit()) inner->SetSelStart(AValue);
}

// Replaces the selection, or inserts at the caret when nothing is selected. For a user's edit in
// the free style the length limit applies, counted in characters while positions are bytes.
void TkxCustomTextEdit::SetSelText(const AnsiString& AText) {
  const TkxEditEditingStyle style = EditingStyle();
  if (IsUserAction() && style == esNoEdit) return;
  if (style == esFixedList || style == esNoEdit) SelectAll();
  const AnsiString text = InnerText();
  // Both ends are clamped to the text, since substr and the arithmetic below need offsets inside
  // it.
  const int selStart = std::min<int>(SelStart(), static_cast<int>(text.size()));
  const int selEnd = std::min<int>(selStart + SelLength(), static_cast<int>(text.size()));
  const int maxLength = ActiveProperties()->MaxLength();
  AnsiString S;
  int caret = 0;
  // The new text has priority over what follows the selection. With a limit of 5, "abcd" and the
  // caret at 2, "XYZ" gives S "abXYZ" and P 5; adding "cd" makes seven characters, which are cut
  // back to "abXYZ" with the caret at 5.
  if (IsUserAction() && style == esEdit && maxLength > 0) {
    S = text.substr(0, selStart) + AText;
    const int count = std::min(TextEditCharCount(S), maxLength);
    const size_t P = TextEditCharsToBytes(S, count);
    // The text is full.
    if (static_cast<int>(P) <= selStart) return;
    S = S.substr(0, P) + text.substr(selEnd);
    if (TextEditCharCount(S) > maxLength) S = S.substr(0, TextEditCharsToBytes(S, maxLength));
    caret = static_cast<int>(P);
  } else {
    // In a fixed list the text stands for a whole item, so it replaces everything.
    if (style == esFixedList)
      S = AText;
    else
      S = text.substr(0, selStart) + AText + text.substr(selEnd);
    caret = selStart + static_cast<int>(AText.size());
  }
  SetTextAndCaret(S, caret);
}

// Brings the display back to something the properties accept. In the list styles text changed by
// the user must pass ValidateLookupText or is replaced by the empty display value; unchanged text
// is rebuilt from the edit value.
void TkxCustomTextEdit::ValidateLookupInput() {
  TkxCustomTextEditProperties* props = ActiveProperties();
  if (InnerControl()) {
    const TkxEditEditingStyle style = props->GetEditingStyle();
    if (style == esEditList || style == esFixedList) {
      if (ModifiedAfterEnter()) {
        AnsiString text = InnerText();
        if (!props->ValidateLookupText(text, IsEditFocused())) {
          Variant empty;
          props->GetEmptyDisplayValue(empty);
          // Emptying the display is the editor's own correction, so the modified state is put back
          // afterwards.
          SaveModified();
          TLiveToken alive(this);
          TkxEditScopeExit restore([this, &alive] {
            if (alive) RestoreModified();
          });
          DataBinding()->SetDisplayValue(empty);
        }
      } else {
        SynchronizeDisplayValue();
      }
    } else if (!ModifiedAfterEnter()) {
      DataBinding()->UpdateDisplayValue();
    }
  }
  if (!IsInnerControlVisible()) UpdateDrawValue();
}

void TkxCustomTextEdit::ClearSelection() {
  // SelLength reads 0 for the no-edit style, and for a fixed list outside a find selection, so
  // this leaves their text alone.
  if (SelLength() <= 0) return;
  AnsiString text = InnerText();
  const int start = SelStart();
  text.erase(std::min<size_t>(start, text.size()), SelLength());
  SetTextAndCaret(text, start);
}

void TkxCustomTextEdit::SetTextAndCaret(const AnsiString& AText, int ACaret) {
  // The change the text raises may free the editor.
  TLiveToken alive(this);
  // The caret is placed only for accepted text, and after it, as its position refers to the new
  // text.
  if (TrySetDisplayText(StringToWideString(AText)) && alive) SetSelStart(ACaret);
}

// ---------------------------------------------------------------------------
// Selection

int TkxCustomTextEdit::SelStart() {
  // A fixed list has a selection of its own only while findSelection_ marks a completed tail; at
  // other times the list styles without free typing report 0.
  const TkxEditEditingStyle style = EditingStyle();
  if (style == esNoEdit || (style == esFixedList && !findSelection_)) return 0;
  IkxInnerTextEdit* inner = InnerTextEdit();
  return inner ? inner->GetSelStart() : 0;
}

int TkxCustomTextEdit::SelLength() {
  const TkxEditEditingStyle style = EditingStyle();
  if (style == esNoEdit || (style == esFixedList && !findSelection_)) return 0;
  IkxInnerTextEdit* inner = InnerTextEdit();
  return inner ? inner->GetSelLength() : 0;
}

AnsiString TkxCustomTextEdit::SelText() {
  // Reads the inner edit directly, without the style test that SelStart and SelLength make.
  IkxInnerTextEdit* inner = InnerTextEdit();
  return inner ? inner->GetSelText() : AnsiString();
}

void TkxCustomTextEdit::InsertTextAt(int APosition, const AnsiString& AText) {
  SetSelStart(APosition);
  SetSelText(AText);
}

// Finds the caret's character by binary search over the characters' x positions, which suits a
// single line. The search ends with low and high at most one apart, and a caret beyond the last
// character gives high + 1. With ten characters 8 pixels wide starting at 0, a caret at 40 narrows
// to 4 and 5 and returns 5; a caret at 80 returns 10.
int TkxCustomTextEdit::GetCaretCharIndex() {
  auto* inner = dynamic_cast<TkxCustomInnerTextEdit*>(InnerControl());
  if (!inner || !inner->HandleAllocated()) return 0;
  HWND wnd = inner->Handle();
  POINT caret{};
  GetCaretPos(&caret);
  auto xOf = [wnd](int AIndex) {
    const LRESULT r = SendMessageA(wnd, EM_POSFROMCHAR, AIndex, 0);
    // The cast to short keeps the sign: characters scrolled off to the left have negative
    // positions.
    return static_cast<int>(static_cast<short>(LOWORD(r)));
  };
  int low = 0;
  int high = static_cast<int>(inner->GetEditText().size()) - 1;
  while (high - low >= 2) {
    const int middle = (low + high) / 2;
    if (xOf(middle) < caret.x)
      low = middle;
    else
      high = middle;
  }
  if (xOf(low) == caret.x) return low;
  if (xOf(high) == caret.x) return high;
  return high + 1;
}

void TkxCustomTextEdit::SetFindSelection(bool AValue) {
  // An unchanged state returns early and spares the refresh. Code that must not repaint yet, such
  // as TryLookup, sets the field directly.
  if (!HandleAllocated() || findSelection_ == AValue) return;
  findSelection_ = AValue;
  ShortRefreshContainer(false);
  UpdateDrawValue();
}

// ---------------------------------------------------------------------------
// Display text and edit value

WideString TkxCustomTextEdit::GetDisplayText() {
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (!inner) return WideString();
  return StringToWideString(EditVariantText(inner->GetEditValue()));
}

void TkxCustomTextEdit::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool) {
  // Here the edit value is simply the display text, whatever the focus.
  AEditValue = Variant(EditVariantText(ADisplayValue));
}

// Stores the value that belongs to the current display text. The store itself is quiet; the events
// are raised by hand at the end, so their handlers see the new value and modified state already in
// place.
void TkxCustomTextEdit::SynchronizeEditValue() {
  TkxCustomTextEditProperties* props = ActiveProperties();
  const bool tracked = props->IsValueChangeTracked();
  const Variant old = EditValue();
  Variant value;
  PrepareEditValue(Variant(GetDisplayText()), value, IsEditFocused());
  bool changed = false;
  // The comparison is made only for properties that track value changes; otherwise changed stays
  // false and no event is raised here.
  if (tracked) changed = VarType(old) != VarType(value) || !VarEquals(old, value);
  StoreEditValueQuietly(value);
  if (IsUserAction())
    SetModifiedAfterEnter(true);
  else
    SetModified(false);
  if (!changed) return;
  TLiveToken alive(this);
  DoEditValueChanged();
  // With separate change events DoChange is left out here.
  if (alive && !props->AreChangeEventsSeparate()) DoChange();
}

void TkxCustomTextEdit::InnerControlChanged(TObject* Sender) {
  TLiveToken alive(this);
  // Change events stay locked while the base class handles the inner edit's change.
  LockChangeEvents(true);
  {
    TkxEditScopeExit unlock([this, &alive] {
      if (alive) LockChangeEvents(false);
    });
    TkxCustomEdit::InnerControlChanged(Sender);
  }
  // With the inner edit hidden the view info paints the text, so its copy has to be renewed.
  if (alive && !EditViewInfo()->InnerControlVisible) UpdateDrawValue();
}

// Rebuilds the display text from the edit value. When the properties validate, a valid value is
// formatted normally, an invalid one shows the empty display value while the editor has the focus,
// and its plain text otherwise.
void TkxCustomTextEdit::SynchronizeDisplayValue() {
  TkxCustomTextEditProperties* props = ActiveProperties();
  Variant display;
  if (props->CanValidate()) {
    Variant value = EditValue();
    const bool valid = props->IsEditValueValid(value, IsEditFocused());
    if (IsEditFocused() || valid) {
      if (valid)
        PrepareDisplayValue(value, display, IsEditFocused());
      else
        props->GetEmptyDisplayValue(display);
    } else {
      // A value that cannot be turned into text shows as empty instead of letting the exception
      // out.
      try {
        if (VarIsDate(value))
          display = Variant(DateTimeToStr(value.AsDouble()));
        else
          display = Variant(EditVariantText(value));
      } catch (const EVariantError&) {
        display = Variant(AnsiString());
      }
    }
  } else {
    PrepareDisplayValue(EditValue(), display, IsEditFocused());
  }
  TLiveToken alive(this);
  // The scopes close in reverse order: first the synchronizing flag, then the modified state, and
  // last the lookup state and the painted text, which thus see the final state.
  TkxEditScopeExit after([this, &alive] {
    if (!alive) return;
    ResetLookupState();
    UpdateDrawValue();
  });
  SaveModified();
  TkxEditScopeExit restore([this, &alive] {
    if (alive) RestoreModified();
  });
  // Marks the change below as coming from the value, for as long as the data binding is setting
  // the display text.
  TkxEditFlagScope syncing(this, synchronizingDisplayValue_, true);
  DataBinding()->SetDisplayValue(display);
}

void TkxCustomTextEdit::SetInnerControlValue(const Variant& ADisplayValue) {
  if (IkxInnerTextEdit* inner = InnerTextEdit()) inner->SetEditValue(ADisplayValue);
}

// The single gate for new display text, used by control text, selection edits and clipboard. The
// text is cut at its first zero, checked by ValidateLookupText, and for a user's action DoEditing
// is asked last, so refused text does not start an edit.
bool TkxCustomTextEdit::TrySetDisplayText(const WideString& AText) {
  AnsiString text = WideStringToString(AText);
  const size_t zero = text.find('\0');
  if (zero != AnsiString::npos) text.resize(zero);
  bool result = ActiveProperties()->ValidateLookupText(text, IsEditFocused());
  if (result && IsUserAction()) result = DoEditing();
  if (!result) return false;
  // False for an editor freed by the change, so that nothing more is done to it.
  TLiveToken alive(this);
  ApplyDisplayValue(Variant(text));
  return alive.Alive();
}

// For a user's action setting the display value is the whole job. A change made by code also
// updates the edit value at once and ends unmodified.
void TkxCustomTextEdit::ApplyDisplayValue(const Variant& ADisplayValue) {
  TLiveToken alive(this);
  DataBinding()->SetDisplayValue(ADisplayValue);
  if (!alive || IsUserAction()) return;
  ResetLookupState();
  SynchronizeEditValue();
  if (alive) SetModified(false);
}

void TkxCustomTextEdit::SetDisplayValueKeepModified(const Variant& ADisplayValue) {
  // Sets findSelection_ to its own value just to have it put back at the end, whatever the calls
  // below do to it.
  TkxEditFlagScope restore(this, findSelection_, findSelection_);
  TLiveToken alive(this);
  if (UsesLookup() && EditingStyle() == esEdit) {
    const AnsiString text = EditVariantText(ADisplayValue);
    // In the free style a text may be missing from the lookup items; the properties are told of it
    // before it is shown, and their handler may free the editor.
    if (!lookupDataIntf_->HasItemText(text)) ActiveProperties()->DoNewLookupDisplayText(this, text);
    if (!alive) return;
  }
  TkxCustomEdit::SetDisplayValueKeepModified(ADisplayValue);
}

AnsiString TkxCustomTextEdit::EditingStyleText() {
  AnsiString text = WideStringToString(GetDisplayText());
  // Applies the echo mode and letter case to the copy to be painted; the inner edit's text is not
  // changed.
  ActiveProperties()->ApplyEchoModeAndCharCase(text);
  return text;
}

// Renews the view info's copy of the text and of the selection. The text is set even without a
// window handle; the refresh and repaint need one.
void TkxCustomTextEdit::UpdateDrawValue() {
  auto* vi = dynamic_cast<TkxCustomTextEditViewInfo*>(EditViewInfo());
  {
    // The block frees the temporary view data before the container is refreshed.
    TOwnedPtr<TkxCustomEditViewData> data(CreateViewData());
    InitializeViewData(data.get());
    auto* textData = dynamic_cast<TkxCustomTextEditViewData*>(data.get());
    if (vi && textData)
      textData->DisplayValueToText(Variant(WideStringToString(GetDisplayText())), vi);
    else if (vi)
      vi->Text = EditingStyleText();
  }
  if (!HandleAllocated()) return;
  ShortRefreshContainer(false);
  const TkxEditEditingStyle style = EditingStyle();
  // These styles keep the inner edit hidden, so the view info has to paint the selection as well.
  if (vi && (style == esFixedList || style == esNoEdit)) {
    if (style == esNoEdit || !findSelection_ || !ActiveProperties()->FixedListIncrementalSearch()) {
      vi->SelLength = 0;
    } else if (vi->SelectedLook) {
      // Under a selected look the typed part is marked with swapped colours, so the completed tail
      // keeps the highlight. With "Banana" and a tail of 3 this marks 6 - 3 = 3 characters from 0;
      // the branch below marks the tail from 3 instead.
      vi->SelStart = 0;
      vi->SelLength = static_cast<int>(vi->Text.size()) - SelLength();
      vi->SelTextColor = clHighlight;
      vi->SelBackgroundColor = clHighlightText;
    } else {
      vi->SelStart = SelStart();
      vi->SelLength = SelLength();
      vi->SelTextColor = clHighlightText;
      vi->SelBackgroundColor = clHighlight;
    }
  }
  ::InvalidateRect(Handle(), nullptr, FALSE);
}

// ---------------------------------------------------------------------------
// Clipboard

void TkxCustomTextEdit::CopyToClipboard() {
  // A password never reaches the clipboard.
  if (ActiveProperties()->EchoMode() == eemPassword) return;
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (!inner) return;
  const TkxEditEditingStyle style = EditingStyle();
  if (style == esFixedList || style == esNoEdit) SelectAll();
  // The inner edit's own selection: the list styles read 0 through SelLength
  // while their whole text is selected.
  if (inner->GetSelLength() > 0) inner->CopyToClipboard();
}

// Copies first and then removes the text through SetTextAndCaret, so for a user's action DoEditing
// can still refuse the removal after the copy is made.
void TkxCustomTextEdit::CutToClipboard() {
  if (ActiveProperties()->EchoMode() == eemPassword) return;
  const TkxEditEditingStyle style = EditingStyle();
  if (IsUserAction() && style == esNoEdit) return;
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (!inner) return;
  if (style == esFixedList || style == esNoEdit) SelectAll();
  const int start = inner->GetSelStart();
  const int length = inner->GetSelLength();
  if (length <= 0) return;
  inner->CopyToClipboard();
  AnsiString text = InnerText();
  text.erase(std::min<size_t>(start, text.size()), length);
  SetTextAndCaret(text, start);
}

void TkxCustomTextEdit::PasteFromClipboard() {
  // Goes through SetSelText, so pasted text meets the same style rules and length limit as other
  // insertions.
  if (Clipboard()->HasFormat(CF_TEXT)) SetSelText(Clipboard()->AsText());
}

void TkxCustomTextEdit::SelectAll() {
  TWinControl* inner = InnerControl();
  // Without a window handle nothing is selected.
  if (inner && inner->HandleAllocated())
    if (IkxInnerTextEdit* edit = InnerTextEdit()) edit->SelectAll();
}

// ---------------------------------------------------------------------------
// Messages

AnsiString TkxCustomTextEdit::GetText() {
  // WM_GETTEXT counts the terminating zero in its answer.
  AnsiString text = TkxCustomEdit::GetText();
  // Cuts the text at the zero that the longer count brings along.
  const size_t zero = text.find('\0');
  if (zero != AnsiString::npos) text.resize(zero);
  return text;
}

// Answers the text messages from the editor's display text, so other code can treat the editor
// like a plain edit window.
void TkxCustomTextEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETTEXT: {
      const int size = static_cast<int>(Message.WParam);
      // A buffer without room for the terminating zero gets nothing.
      if (size < 1) {
        Message.Result = 0;
        return;
      }
      const AnsiString text = GetControlText();
      // One byte is kept for the zero. A buffer of 4 and the text "abcdef" give "abc", the zero
      // and a result of 4.
      const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
      char* buffer = reinterpret_cast<char*>(Message.LParam);
      std::copy_n(text.data(), n, buffer);
      buffer[n] = '\0';
      Message.Result = static_cast<LRESULT>(n) + 1;
      return;
    }
    case WM_GETTEXTLENGTH:
      // The length here leaves out the terminating zero, unlike the answer to WM_GETTEXT.
      Message.Result = static_cast<LRESULT>(GetControlText().size());
      return;
    case WM_SETTEXT: {
      Message.Result = 0;
      const char* text = reinterpret_cast<const char*>(Message.LParam);
      // A null pointer sets an empty text; the result is 1 only if the text was accepted.
      if (SetControlText(text ? AnsiString(text) : AnsiString())) Message.Result = 1;
      return;
    }
    case WM_CLEAR: {
      // Clearing counts as the user's own action, so the text change asks DoEditing first. The
      // former state is put back if the editor survives.
      const bool saved = IsUserAction();
      SetUserAction(true);
      TLiveToken alive(this);
      TkxEditScopeExit restore([this, &alive, saved] {
        if (alive) SetUserAction(saved);
      });
      if (!ActiveProperties()->GetReadOnly()) ClearSelection();
      return;
    }
    default:
      break;
  }
  TkxCustomEdit::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Activation and focus

void TkxCustomTextEdit::Activate(TkxCustomEditData*& AEditData) {
  TLiveToken alive(this);
  TkxCustomEdit::Activate(AEditData);
  if (!alive || !HandleAllocated()) return;
  // The caret goes to the start first; with AutoSelect the whole text is selected after that.
  SetSelStart(0);
  if (ActiveProperties()->AutoSelect()) SelectAll();
}

void TkxCustomTextEdit::InnerControlWindowProc(TMessage& Message) {
  // The focus message ends here and is not passed to the base class; the selection it would bring
  // is made by SelectAll.
  if (Message.Msg == WM_SETFOCUS) {
    IkxInnerTextEdit* inner = InnerTextEdit();
    if (inner && inner->GetAutoSelect()) SelectAll();
    return;
  }
  TkxCustomEdit::InnerControlWindowProc(Message);
}

// Sends the inner edit a focus message once the hook is gone, as InnerControlWindowProc had kept
// that message to itself. Auto-select is switched off meanwhile, so that the text is not selected
// a second time.
void TkxCustomTextEdit::UnhookInnerControlWindowProc() {
  TkxCustomEdit::UnhookInnerControlWindowProc();
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (!inner || !inner->GetControl()->HandleAllocated()) return;
  TWinControl* control = inner->GetControl();
  const bool autoSelect = inner->GetAutoSelect();
  inner->SetAutoSelect(false);
  // Handling the message may destroy the inner control, hence a token on it and not on the editor.
  TLiveToken alive(control);
  TkxEditScopeExit restore([inner, &alive, autoSelect] {
    if (alive) inner->SetAutoSelect(autoSelect);
  });
  SendMessageA(control->Handle(), WM_SETFOCUS, 0, 0);
}

void TkxCustomTextEdit::DoExit() {
  TLiveToken alive(this);
  TkxCustomEdit::DoExit();
  // A completed tail has meaning only while the user types, so leaving the editor ends it.
  if (alive) SetFindSelection(false);
}

// ---------------------------------------------------------------------------
// Editing keys and characters

bool TkxCustomTextEdit::IsEditingKey(WORD Key, TShiftState Shift) {
  // Paging and arrow keys count as editing when they would move through the lookup items and so
  // change the value. An open popup window takes them itself, and Alt with an arrow is left out.
  if (TkxCustomEdit::IsEditingKey(Key, Shift) || Key == VK_BACK || Key == VK_DELETE) return true;
  if (UsesLookup() && !lookupDataIntf_->IsEmpty() && IsLookupNavigationEnabled(false)) {
    if (Key == VK_PRIOR || Key == VK_NEXT) return !HasPopupWindow();
    if (Key == VK_UP || Key == VK_DOWN) return !Shift.Contains(ssAlt) && !HasPopupWindow();
  }
  return false;
}

bool TkxCustomTextEdit::IsEditingChar(char Key) {
  // The unsigned cast makes bytes above 127 pass as printable. Of the control characters only
  // Backspace (8), Ctrl+V (22) and Ctrl+X (24) can change the text.
  const auto c = static_cast<unsigned char>(Key);
  return c == 8 || c == 22 || c == 24 || c >= 32;
}

bool TkxCustomTextEdit::IsValidChar(char Key) {
  return TkxCustomEdit::IsValidChar(Key) ||
         ActiveProperties()->ValidChars().test(static_cast<unsigned char>(Key));
}

bool TkxCustomTextEdit::IsEditingAllowed() { return EditingStyle() != esNoEdit; }

void TkxCustomTextEdit::KeyPress(char& Key) {
  // Escape clears the flag before the base handler runs, unless a popup window is open.
  if (Key == 27 && IsEscapeHandled() && swallowEnterEscape_ && !HasPopupWindow())
    swallowEnterEscape_ = false;
  TkxCustomEdit::KeyPress(Key);
}

// Follows up a possible move to another lookup item. An unchanged key raises nothing; otherwise
// the click comes first, and then the value may be posted at once if an item was found and the
// edit validates.
void TkxCustomTextEdit::AfterLookupChange(const Variant& APrevKey, bool AFound,
                                          bool ARestoreFindSelection) {
  const Variant key = lookupDataIntf_->GetCurrentKey();
  if (VarType(key) == VarType(APrevKey) && VarEquals(key, APrevKey)) return;
  TLiveToken alive(this);
  DoClick();
  if (!alive) return;
  LockChangeEvents(true);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockChangeEvents(false);
  });
  if (AFound && CanPostEditValue() && ActiveProperties()->ImmediatePost() && ValidateEdit(true)) {
    // Posting can reset findSelection_ on its way through the display update, so typing into a
    // completed text needs it put back.
    const bool findSelection = findSelection_;
    {
      TkxEditFlagScope posting(this, postingFromLookup_, true);
      PostEditValue(false);
    }
    if (alive && ARestoreFindSelection) findSelection_ = findSelection;
  }
}

void TkxCustomTextEdit::NavigateLookup(TkxEditLookupDirection ADirection) {
  // The key is read before the move, as AfterLookupChange compares it with the new one. Clicks are
  // locked while Go runs, and AfterLookupChange then raises the click once.
  const Variant prevKey = lookupDataIntf_->GetCurrentKey();
  TLiveToken alive(this);
  LockClick(true);
  {
    TkxEditScopeExit unlock([this, &alive] {
      if (alive) LockClick(false);
    });
    lookupDataIntf_->Go(ADirection, false);
  }
  if (alive) AfterLookupChange(prevKey, true, false);
}

// Key is set to 0 when it has been dealt with. The inner edit is told beforehand that the key is
// handled, and this is taken back at the end only if Key is still there, so the early exits leave
// it handled.
void TkxCustomTextEdit::DoEditKeyDown(WORD& Key, TShiftState Shift) {
  const TkxEditEditingStyle style = EditingStyle();
  // In a fixed list these keys have no caret to move and no text to delete; they just end the find
  // selection.
  if (style == esFixedList && (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_DELETE)) {
    SetFindSelection(false);
    DoAfterKeyDown(Key, Shift);
    Key = 0;
    return;
  }
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (inner) inner->SetKeyHandled(true);
  const WORD incoming = Key;
  const bool findSelection = findSelection_;
  TLiveToken alive(this);
  TkxCustomEdit::DoEditKeyDown(Key, Shift);
  if (!alive) return;
  // Enter accepts the completed text, so the tail's selection becomes one of the whole text.
  if (KeyToChar(incoming) == '\r' && findSelection) SelectAll();
  if (Key != 0) {
    switch (Key) {
      case VK_LEFT:
      case VK_RIGHT:
        // Without Shift an arrow collapses the selection to the side it points to. With 2 to 5
        // selected, Right puts the caret at 5 and Left leaves it at 2; the key is then used up, so
        // the caret does not move one further.
        if (!Shift.Contains(ssShift) && SelLength() > 0) {
          if (Key == VK_RIGHT) SetSelStart(SelStart() + SelLength());
          SetSelLength(0);
          Key = 0;
        }
        SetFindSelection(false);
        break;
      case VK_PRIOR:
      case VK_NEXT:
      case VK_END:
      case VK_HOME:
      case VK_UP:
      case VK_DOWN: {
        const bool homeEnd = Key == VK_HOME || Key == VK_END;
        // Home and End move through the items only in a fixed list; in the other styles they
        // belong to the caret.
        if ((!homeEnd || style == esFixedList) && UsesLookup() &&
            IsLookupNavigationEnabled(false) && !lookupDataIntf_->IsEmpty()) {
          TkxEditLookupDirection direction = eldNext;
          switch (Key) {
            case VK_PRIOR:
              direction = Shift.Contains(ssCtrl) ? eldFirst : eldPageUp;
              break;
            case VK_NEXT:
              direction = Shift.Contains(ssCtrl) ? eldLast : eldPageDown;
              break;
            case VK_UP:
              direction = eldPrev;
              break;
            case VK_HOME:
              direction = eldFirst;
              break;
            case VK_END:
              direction = eldLast;
              break;
            default:
              break;
          }
          NavigateLookup(direction);
          if (!alive) return;
          Key = 0;
        }
        // In a single-line edit these keys have nothing more to do and are passed on to
        // DoAfterKeyDown; a multi-line edit keeps them for its caret.
        if (Key != 0 && !homeEnd && !(inner && inner->IsMultiLine())) {
          DoAfterKeyDown(Key, Shift);
          Key = 0;
        }
        break;
      }
      case VK_DELETE:
        // An editable list must not lose single characters to Delete, as the rest might match no
        // item, so the key goes no further.
        if (style == esEditList) {
          DoAfterKeyDown(Key, Shift);
          Key = 0;
        } else {
          SetFindSelection(false);
        }
        break;
      default:
        break;
    }
  }
  if (!alive) return;
  if (incoming == VK_END && SelLength() == 0 && style != esFixedList) SetFindSelection(false);
  // The inner edit is asked for again, since the handlers called above may have replaced it.
  if (Key != 0 && (inner = InnerTextEdit())) inner->SetKeyHandled(false);
}

// Free text is completed when the caret stands at its end or something is selected; typing in the
// middle stays plain typing. The list styles are always completed.
bool TkxCustomTextEdit::CanAutoComplete() {
  const TkxEditEditingStyle style = EditingStyle();
  if (style == esEditList || style == esFixedList) return true;
  const int length = static_cast<int>(InnerText().size());
  return (SelStart() == length && SelLength() == 0) || findSelection_ || SelLength() > 0;
}

// Looks for an item starting with S, shows it and selects the part the user has not typed. For S
// "Ba" and the item "Banana" the tail is "nana", so the caret goes to 2 with 4 characters
// selected. Returns false also when the editor was freed.
bool TkxCustomTextEdit::TryLookup(AnsiString& S) {
  IkxInnerTextEdit* inner = InnerTextEdit();
  const char imeChar = inner ? inner->GetImeLastChar() : '\0';
  AnsiString T = S;
  if (imeChar) T += imeChar;
  AnsiString tail;
  const bool found = lookupDataIntf_->Locate(T, tail, false);
  if (found) {
    S = T;
    // A character still held by the input method takes part in the search but is moved to the
    // tail: S "B" with a pending 'a' finds "Banana", leaving "B" and the tail "anana".
    if (imeChar && !S.empty()) {
      tail.insert(tail.begin(), S.back());
      S.pop_back();
    }
  }
  findSelection_ = found;
  // Showing the text raises the change, whose handler may free the editor:
  // the caller then stops too (it holds its own token).
  TLiveToken alive(this);
  if (S.empty()) {
    // An emptied text clears the display, except in a fixed list, which keeps its item.
    if (EditingStyle() != esFixedList) ApplyDisplayValue(Variant(AnsiString()));
    if (!alive) return false;
    findSelection_ = false;
  }
  if (found) {
    DataBinding()->SetDisplayValue(Variant(S + tail));
    if (!alive) return false;
    SetSelStart(static_cast<int>(S.size()));
    SetSelLength(static_cast<int>(tail.size()));
  }
  UpdateDrawValue();
  return found;
}

// Turns a typed character into a lookup. When an item is found its text is already shown, so Key
// becomes 0 and the inner edit does not insert the character again.
void TkxCustomTextEdit::DoEditKeyPress(char& Key) {
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (inner) inner->SetKeyHandled(true);
  TLiveToken alive(this);
  TkxCustomEdit::DoEditKeyPress(Key);
  if (!alive || Key == 0) return;
  // Set again below when this key searches; PropertiesChanged reads it and then leaves the item
  // index alone.
  lookupTextSet_ = false;
  const TkxEditEditingStyle style = EditingStyle();
  TkxCustomTextEditProperties* props = ActiveProperties();
  const bool incremental = props->FixedListIncrementalSearch();
  Variant prevKey;
  const bool findSelection = findSelection_;
  bool found = false;
  {
    const bool savedUser = IsUserAction();
    // Changes made below count as the user's. The block ends, and with it this state and the click
    // lock, before AfterLookupChange raises the click.
    SetUserAction(true);
    TkxEditScopeExit restoreUser([this, &alive, savedUser] {
      if (alive) SetUserAction(savedUser);
    });
    if (style == esFixedList && !incremental && Key == 8) {
      Key = 0;
      SetFindSelection(false);
    }
    const bool lookup = UsesLookup();
    if (lookup) prevKey = lookupDataIntf_->GetCurrentKey();
    LockClick(true);
    TkxEditScopeExit unlockClick([this, &alive] {
      if (alive) LockClick(false);
    });
    const auto c = static_cast<unsigned char>(Key);
    if (c == 8 && lookup) {
      // Backspace in an editable list first treats everything after the caret as a completed tail,
      // so that the text is shortened by a search and remains an item.
      if (style == esEditList && !InnerText().empty() && !findSelection_) {
        SetSelLength(static_cast<int>(InnerText().size()) - SelStart());
        SetFindSelection(true);
      }
      if (findSelection_) {
        const AnsiString text = InnerText();
        // Only the part before the caret was typed. With "Ban" typed and "ana" selected, S becomes
        // "Ba", the search finds "Banana" again and the tail grows to "nana".
        AnsiString S = text.substr(0, std::min<size_t>(text.size(), SelStart()));
        S = TextEditDropLastChar(S);
        lookupTextSet_ = true;
        found = TryLookup(S);
        if (!alive) return;
      }
      if (style == esFixedList) Key = 0;
    } else if (c >= 32 && lookup) {
      if (CanAutoComplete()) {
        lookupTextSet_ = true;
        AnsiString S = InnerText();
        const size_t caret = std::min<size_t>(S.size(), SelStart());
        // The typed character replaces the selected tail: "Ban" with "ana" selected and 'd' typed
        // searches for "Band".
        if (SelLength() > 0) {
          S = S.substr(0, caret) + Key;
        } else if (style != esFixedList) {
          S.insert(S.begin() + static_cast<std::ptrdiff_t>(caret), Key);
        } else if (findSelection_) {
          S += Key;
          // The text typed so far is a whole item. A longer one is tried first, and if there is
          // none the search starts anew with this character alone.
          found = TryLookup(S);
          if (!alive) return;
          if (!found) S = AnsiString(1, Key);
        } else {
          S = AnsiString(1, Key);
        }
        if (!found) found = TryLookup(S);
        if (!alive) return;
        // Without incremental search a fixed list falls back to items starting with this one
        // character.
        if (style == esFixedList && !incremental && !found) {
          S = AnsiString(1, Key);
          found = TryLookup(S);
          if (!alive) return;
        }
      }
      // In the list styles a character that leads to no item is swallowed, so the text cannot
      // leave the list. TryLookup has cleared findSelection_ by then, and it is set again where a
      // shown text is to be kept.
      if ((style == esEditList || style == esFixedList) && !found) {
        Key = 0;
        if ((style == esEditList && !InnerText().empty()) ||
            (style == esFixedList && incremental && findSelection))
          SetFindSelection(true);
      }
    }
  }
  if (!alive) return;
  if (UsesLookup()) AfterLookupChange(prevKey, found, true);
  if (!alive) return;
  if (found) Key = 0;
  if (Key != 0 && (inner = InnerTextEdit())) inner->SetKeyHandled(false);
}

bool TkxCustomTextEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  // The base class gets the wheel first; what it uses does not move through the items.
  if (TkxControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (!IsLookupNavigationEnabled(true) || HasPopupWindow() || !UsesLookup() ||
      lookupDataIntf_->IsEmpty())
    return false;
  // In place the wheel changes the value only when the properties let it or
  // with Ctrl held.
  if (IsInplace() && !ActiveProperties()->UseMouseWheel() && !Shift.Contains(ssCtrl)) return false;
  // Answers true although editing was refused, so the wheel message counts as used.
  if (!DoEditing()) return true;
  TLiveToken alive(this);
  LockChangeEvents(true);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockChangeEvents(false);
  });
  NavigateLookup(WheelDelta > 0 ? eldPrev : eldNext);
  return true;
}

// ---------------------------------------------------------------------------
// Properties

void TkxCustomTextEdit::PropertiesChanged(TObject* Sender) {
  TkxCustomTextEditProperties* props = ActiveProperties();
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (inner) inner->SetAlignment(props->Alignment()->Horz());
  if (UsesLookup()) {
    lookupDataIntf_->ItemsChanged();
    // While a typed text has just been looked up, the item index already fits it and is left
    // alone.
    if (!lookupTextSet_) lookupDataIntf_->SynchronizeItemIndex();
  }
  if (InnerControl() && !IsInnerControlVisible()) UpdateDrawValue();
  TLiveToken alive(this);
  if ((inner = InnerTextEdit())) {
    inner->SetAlignment(props->Alignment()->Horz());
    // In place the selection on entry is made by Activate, so the inner edit's own auto-select
    // stays off.
    inner->SetAutoSelect(props->AutoSelect() && !IsInplace());
    inner->SetCharCase(props->CharCase());
    inner->SetEchoMode(props->EchoMode());
    inner->SetHideSelection(props->HideSelection());
    inner->SetMaxLength(props->MaxLength());
    inner->SetOEMConvert(props->OEMConvert());
    inner->SetReadOnly(props->GetReadOnly());
  }
  if (!alive) return;
  ValidateValueRange();
  // During a post the display text is on its way to the value and is not checked again.
  if (!IsPostingEditValue()) ValidateLookupInput();
  if (!alive) return;
  UpdateDrawValue();
  TkxCustomEdit::PropertiesChanged(Sender);
  if (alive && InnerControl()) InnerControl()->Invalidate();
}

// ---------------------------------------------------------------------------
// Inner edit visibility and placement

bool TkxCustomTextEdit::UpdateInnerControlVisibility() {
  TWinControl* inner = InnerControl();
  if (!inner || IsContainerDestroying()) return false;
  const bool visible = IsInnerControlVisible();
  if (inner->Visible() == visible) return false;
  inner->SetVisible(visible);
  return true;
}

void TkxCustomTextEdit::SetFocusToInnerControl() {
  TLiveToken alive(this);
  // The editor is about to hold the focus: right or centred text shows in
  // the inner edit from now on.
  if (InnerControl() && IsInnerControlVisibleWhenActive()) InnerControl()->SetVisible(true);
  if (alive) TkxCustomEdit::SetFocusToInnerControl();
}

bool TkxCustomTextEdit::IsInnerControlVisibleWhenActive() {
  const TkxEditEditingStyle style = EditingStyle();
  // A fixed list and the no-edit style take no free typing, so the view info paints their text
  // even with the focus.
  return style != esFixedList && style != esNoEdit && InnerControl() && !IsDesigning();
}

bool TkxCustomTextEdit::IsInnerControlVisible() {
  if (!IsInnerControlVisibleWhenActive()) return false;
  // The alignment first: asking for the focus is a round trip to the window system.
  return ActiveProperties()->Alignment()->Horz() == taLeftJustify || IsActiveControl();
}

void TkxCustomTextEdit::AdjustInnerControlBounds(int AHeight) {
  // Moving the inner edit or aligning the controls can call back into this method; the flag stops
  // that nested call.
  if (adjustingInnerBounds_ || !InnerControl()) return;
  TkxEditFlagScope guard(this, adjustingInnerBounds_, true);
  const TRect C = ViewInfo()->ClientRect;
  const bool inplaceNative = IsInplace() && EditViewInfo()->NativeStyle;
  int Y = C.Top + 1;
  switch (ActiveProperties()->Alignment()->Vert()) {
    case taBottomJustify:
      Y = C.Bottom - AHeight + 1 + (inplaceNative ? 1 : 0);
      if (IsInplace()) Y = std::max<int>(Y, C.Top + 1);
      break;
    case taVCenter: {
      // With a client area from 0 to 21 and a height of 13, D is 8 and Y 5. In place, a cell of 12
      // and a height of 16 give D -4 and Y -1, which is raised to 1 so the top of the text stays
      // visible.
      const int D = C.Bottom - C.Top - AHeight + (inplaceNative ? 1 : 0);
      Y = C.Top + D / 2 + 1;
      if (IsInplace()) Y = std::max<int>(Y, C.Top + 1);
      break;
    }
    default:
      break;
  }
  TWinControl* inner = InnerControl();
  const TRect bounds(C.Left + 1, Y, C.Right, Y + AHeight);
  // Unchanged bounds are not set again, which avoids needless resizing.
  if (inner->BoundsRect() != bounds)
    inner->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  TRect align = C;
  if (IsInplace()) {
    ++align.Top;
    --align.Bottom;
  }
  AlignControls(nullptr, align);
}

bool TkxCustomTextEdit::GetInnerControlRegionRect(const TRect& R, TControl* AControl,
                                                  TRect& ARegion) {
  // A hidden inner edit gets an empty region, and true says that this is the answer.
  if (!IsInnerControlVisible()) {
    ARegion = TRect();
    return true;
  }
  const bool result = TkxCustomEdit::GetInnerControlRegionRect(R, AControl, ARegion);
  auto* vi = dynamic_cast<TkxCustomTextEditViewInfo*>(EditViewInfo());
  const TkxEditEditingStyle style = EditingStyle();
  // The natively drawn combo box needs one pixel more at the right and bottom, so the region gives
  // it up.
  if (result && !IsInplace() && EditViewInfo()->NativeStyle && vi && vi->ComboBoxStyle &&
      (style == esEdit || style == esEditList)) {
    --ARegion.Right;
    --ARegion.Bottom;
  }
  return result;
}

bool TkxCustomTextEdit::RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                                              bool AIsMouseEvent) {
  if (!HandleAllocated() || IsContainerDestroying()) return false;
  TLiveToken alive(this);
  // True only on the refresh that hides the inner edit. A nested refresh from UpdateDrawValue
  // finds the visibility already set, so this does not run in circles.
  const bool hidden = UpdateInnerControlVisibility() && !InnerControl()->Visible();
  if (!alive) return false;
  const bool result = TkxCustomEdit::RefreshContainerState(P, Button, Shift, AIsMouseEvent);
  if (!alive) return result;
  // From now on the view info paints the text.
  if (hidden) UpdateDrawValue();
  if (!alive) return result;
  if (result) UpdateInnerControlAppearance();
  // Double buffering is for the time the editor paints the text itself; with the inner edit
  // visible it is off.
  SetDoubleBuffered(!IsInnerControlVisible());
  return result;
}

bool TkxCustomTextEdit::GetEditNeededHeight(int& AHeight) {
  if (!HandleAllocated() || IsContainerDestroying()) return false;
  // In place the host sizes the editor; only the inner edit is placed.
  if (IsInplace()) {
    AHeight = Height();
    return true;
  }
  // The height is measured on temporary view data for the current value, so the live view info is
  // not touched. A height of 0 or less is reported as no answer.
  TOwnedPtr<TkxCustomEditViewData> data(CreateViewData());
  InitializeViewData(data.get());
  TkxEditSizeProperties sizeProperties;
  GetEditSizeProperties(sizeProperties);
  TSize size(0, 0);
  data->GetEditSize(GetScreenCanvas(), EditValue(), sizeProperties, size);
  AHeight = size.cy;
  return AHeight > 0;
}

int TkxCustomTextEdit::GetEditContentHeight(int) {
  // The style's font, which the inner edit takes (an in-place style has none).
  return GetScreenCanvas()->MeasureFontHeight(StyleFont());
}

void TkxCustomTextEdit::GetEditSizeProperties(TkxEditSizeProperties& ASizeProperties) {
  TkxCustomEdit::GetEditSizeProperties(ASizeProperties);
  if (EditViewInfo()) {
    // The height is always that of one line, whatever the base class has put here.
    ASizeProperties.MaxLineCount = 1;
    ASizeProperties.Width = -1;
  }
}

// ---------------------------------------------------------------------------
// Published

const TPropTable& TkxTextEdit::PublishedProperties() {
  using E = TkxTextEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::BeepOnEnter, &E::SetBeepOnEnter>("BeepOnEnter"),
      Published<&E::Properties, &E::SetProperties>("Properties"),
  };
  // Built on the first call and shared by later ones.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxCustomTextEdit)
KL_CLASS_IMPL(TkxTextEdit)

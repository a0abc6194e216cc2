/*
 * Edits text under a mask, with the work for each mask kind done by a mode object. The editor
 * sends keys, pastes and selection changes to its mode; a mode method that returns false has dealt
 * with the key, and true leaves it to the inner edit. Text to show passes through the mode's
 * FormatText, and text to store through its TextToEditValue. The properties keep a second mode
 * without an editor, for formatting and checking values on their own. A change of properties
 * recompiles or replaces the editor's mode. Writing text or sending keys may free the editor, and
 * its mode with it, so both are guarded by live tokens.
 */
#include "kxMaskEdit.h"

#include <algorithm>

#include "Clipbrd.h"
#include "UIService.h"
#include "kxControls.h"
#include "kxEditConsts.h"
#include "kxEditDataBinding.h"
#include "kxEditGuard.h"
#include "kxMaskEditRegExprMode.h"
#include "kxRegExpr.h"

namespace {

void InitializeMaskEdit() {
  GetRegisteredEditProperties()->Register(&TkxMaskEditProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryMaskItem));
}

}  // namespace

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxMaskEditUnit{"kxMaskEdit", InitializeMaskEdit, nullptr};

AnsiString MaskEditRegExprErrorsText(const TkxRegExprErrors* AErrors) {
  AnsiString text = LoadResourceStringText(&SkxRegExprErrors);
  // Each error goes on its own line below the heading; with a null list the heading stands alone.
  if (AErrors)
    for (int i = 0; i < AErrors->Count(); ++i) text += "\r\n" + AErrors->Items(i)->FullText();
  return text;
}

// ---------------------------------------------------------------------------
// TkxMaskEditCustomMode

TkxMaskEditCustomMode* TkxMaskEditCustomModeMeta::Create(TkxCustomMaskEdit*,
                                                         TkxCustomMaskEditProperties*) const {
  AbstractError(ClassName().c_str());
}

TkxMaskEditCustomMode::TkxMaskEditCustomMode(TkxCustomMaskEdit* AEdit,
                                             TkxCustomMaskEditProperties* AProperties)
    : edit_(AEdit), properties_(AProperties) {
  // These copies are what PropertiesChanged later compares with the properties to detect a change
  // of case or echo mode. Without properties the members keep their defaults.
  if (AProperties) {
    charCase_ = AProperties->CharCase();
    echoMode_ = AProperties->EchoMode();
  }
}

void TkxMaskEditCustomMode::Resynchronize() {
  // A mode made by the properties has no editor, and an editor under construction may have no
  // inner control; there is nothing to refresh in either case.
  if (!edit_ || !edit_->InnerControl()) return;
  IkxInnerTextEdit* inner = edit_->InnerTextEdit();
  if (!inner) return;
  Variant display;
  // Text the user has already changed is reformatted as it stands. Otherwise the display is
  // rebuilt from the stored value, which would throw away typing that is not posted yet.
  if (edit_->ModifiedAfterEnter()) {
    display = Variant(FormatText(WideStringToString(edit_->GetDisplayText())));
  } else {
    properties_->PrepareDisplayValue(edit_->EditValue(), display, edit_->IsEditFocused());
  }
  inner->SetEditValue(display);
}

IkxInnerTextEdit* TkxMaskEditCustomMode::InnerEdit() const {
  // Null without an editor. The accessors built on this then return 0 or an empty text, and the
  // setters do nothing.
  return edit_ ? edit_->InnerTextEdit() : nullptr;
}

bool TkxMaskEditCustomMode::HasWindow() const {
  return edit_ && edit_->InnerControl() && edit_->InnerControl()->HandleAllocated();
}

void TkxMaskEditCustomMode::SetInnerSelStart(int AValue) {
  if (IkxInnerTextEdit* inner = InnerEdit()) inner->SetSelStart(AValue);
}

void TkxMaskEditCustomMode::SetInnerSelLength(int AValue) {
  if (IkxInnerTextEdit* inner = InnerEdit()) inner->SetSelLength(AValue);
}

void TkxMaskEditCustomMode::BeepOnError() {
  if (properties_ && properties_->BeepOnError()) UIService()->Beep(MB_OK);
}

int TkxMaskEditCustomMode::SelStart() const {
  IkxInnerTextEdit* inner = InnerEdit();
  return inner ? inner->GetSelStart() : 0;
}

int TkxMaskEditCustomMode::SelLength() const {
  IkxInnerTextEdit* inner = InnerEdit();
  return inner ? inner->GetSelLength() : 0;
}

AnsiString TkxMaskEditCustomMode::Text() const {
  IkxInnerTextEdit* inner = InnerEdit();
  return inner ? EditVariantText(inner->GetEditValue()) : AnsiString();
}

int TkxMaskEditCustomMode::CaretPosition() const {
  if (!HasWindow()) return 0;
  const int start = SelStart(), length = SelLength();
  if (length == 0) return start;
  // The platform control keeps the caret at the end it moved last.
  const int caret = edit_->GetCaretCharIndex();
  // For a selection from 2 to 5, a caret reported at 2 gives 2, and one reported further right
  // gives 5.
  return caret <= start ? start : start + length;
}

// ---------------------------------------------------------------------------
// TkxMaskEditStandardMode

TkxMaskEditStandardMode::TkxMaskEditStandardMode(TkxCustomMaskEdit* AEdit,
                                                 TkxCustomMaskEditProperties* AProperties)
    : TkxMaskEditCustomMode(AEdit, AProperties), standardMask_(Create<TkxStandardMask>()) {}

TkxMaskEditStandardMode::~TkxMaskEditStandardMode() = default;

bool TkxMaskEditStandardMode::IsLiteral(int AIndex) const {
  // An index outside the mask is no literal. The loops that skip literals rely on this to stop at
  // both ends, including at index -1.
  if (AIndex < 0 || AIndex >= standardMask_->ItemCount()) return false;
  return dynamic_cast<TkxStandardMaskLiteralItem*>(standardMask_->Items(AIndex)) != nullptr;
}

bool TkxMaskEditStandardMode::WriteText(const AnsiString& AText, int ASelStart) {
  IkxInnerTextEdit* inner = InnerEdit();
  // Without an inner edit nothing was written, but the editor is still alive, which is what the
  // result tells. After false the caller must not touch the mode or the editor.
  if (!inner) return true;
  // The change event may free the editor, and this mode with it.
  TLiveToken alive(this);
  inner->SetEditValue(Variant(AText));
  if (!alive) return false;
  // Goes through the editor, not straight to the inner edit, so that UpdateSelection selects the
  // character at the caret again.
  Edit()->SetSelStart(ASelStart);
  return static_cast<bool>(alive);
}

void TkxMaskEditStandardMode::CompileMask(const AnsiString& AMask) {
  SetMask(AMask);
  if (!TkxCustomMaskEditProperties::IsMaskBlank(AMask))
    standardMask_->SetMask(AMask);
  else
    standardMask_->ResetMask();
  // Without an inner control the blank mask cannot be shown yet, so InitEditValue is left to put
  // it in later.
  SetNeedsInitialValue(!Edit() || !Edit()->InnerControl());
}

AnsiString TkxMaskEditStandardMode::GetEmptyText() {
  AnsiString text;
  standardMask_->GetEmptyValue(text);
  return text;
}

AnsiString TkxMaskEditStandardMode::FormatText(const AnsiString& AText) {
  AnsiString text = AText;
  standardMask_->Format(text, true);
  return text;
}

AnsiString TkxMaskEditStandardMode::TextToEditValue(const AnsiString& AText) {
  // Without a compiled mask the text is the value. Otherwise it is first brought into the shape of
  // the mask, so that ExtractValue gets text laid out by mask position.
  if (standardMask_->ItemCount() == 0) return AText;
  AnsiString text = AText;
  const TEditCharCase charCase = Properties() ? Properties()->CharCase() : CharCase();
  standardMask_->Format(text, charCase == ecNormal);
  standardMask_->ExtractValue(text);
  return text;
}

bool TkxMaskEditStandardMode::IsTextValid(const AnsiString& AText) {
  AnsiString text = AText;
  if (standardMask_->IsValid(text)) return true;
  // With IgnoreMaskBlank an untouched mask passes although its required positions are empty. The
  // comparison uses AText, since IsValid was given the copy.
  return Properties() && Properties()->IgnoreMaskBlank() && AText == FormatText(GetEmptyText());
}

void TkxMaskEditStandardMode::UpdateSelection() {
  if (!HasWindow() || !Properties() || !Properties()->IsMasked()) return;
  // In a masked edit a bare caret is widened to a block of one character, the one that typing
  // replaces. The movement methods below count on it and treat lengths 0 and 1 alike. Setting the
  // inner edit directly avoids coming back here through the editor's SetSelLength.
  if (SelLength() == 0) SetInnerSelLength(1);
}

void TkxMaskEditStandardMode::TextChanged(const AnsiString&) { UpdateSelection(); }

void TkxMaskEditStandardMode::Resynchronize() {
  TkxMaskEditCustomMode::Resynchronize();
  UpdateSelection();
}

void TkxMaskEditStandardMode::InitEditValue() {
  if (!NeedsInitialValue() || !Edit()) return;
  // Cleared before the value is changed, so that a nested call during the change does not set it
  // again.
  SetNeedsInitialValue(false);
  Edit()->ChangeEditValue(Variant(GetEmptyText()));
}

bool TkxMaskEditStandardMode::IsCursorAtBegin() {
  // Literals at the front count as the beginning. If only position 0 is a literal, leading is 1,
  // and a start of 0 or 1 is at the beginning. A block of two or more characters also needs the
  // caret at its left end.
  int leading = 0;
  while (IsLiteral(leading)) ++leading;
  const int start = SelStart();
  return leading >= start && (SelLength() < 2 || CaretPosition() == start);
}

bool TkxMaskEditStandardMode::IsCursorAtEnd() {
  // The end is the place after the last character, not the last character itself.
  return SelStart() == static_cast<int>(Text().size());
}

void TkxMaskEditStandardMode::BeforePaste() { savedSelStart_ = SelStart(); }

void TkxMaskEditStandardMode::AfterPaste() {
  // The pasted characters were typed one by one; a paste that ran past the
  // end leaves the block on the last position.
  const int last = static_cast<int>(Text().size()) - 1;
  // With 5 characters and a start of 5, the result is position 4. An empty text gives last = -1,
  // which the outer max turns into 0.
  const int position = std::max(0, std::min(SelStart(), last));
  Edit()->SetSelStart(position);
  if (IsLiteral(position)) {
    // With Shift on, PressRight would return without moving off the literal.
    Edit()->SetShiftPressed(false);
    PressRight();
  }
}

bool TkxMaskEditStandardMode::PressHome() {
  // True hands Shift+Home to the inner edit, which extends the selection itself.
  if (Edit()->ShiftPressed()) return true;
  Edit()->SetSelStart(0);
  // From position 0, PressRight also skips the literals that follow, so the block lands on the
  // first position that can be filled.
  if (IsLiteral(0)) PressRight();
  return false;
}

bool TkxMaskEditStandardMode::PressEnd() {
  if (Edit()->ShiftPressed()) return true;
  Edit()->SetSelStart(static_cast<int>(Text().size()));
  return false;
}

bool TkxMaskEditStandardMode::PressDelete() {
  AnsiString text = Text();
  const int start = SelStart();
  // The block is cut at the end of the text. In "12/34" with a literal at 2 and '_' as the blank,
  // start 1 and length 3 give end 4; positions 1 and 3 are blanked and the result is "1_/_4". The
  // length stays the same, so later characters keep their mask positions.
  const int end = std::min<int>(start + SelLength(), static_cast<int>(text.size()));
  bool changed = false;
  for (int i = start; i < end; ++i) {
    if (IsLiteral(i) || i >= standardMask_->ItemCount()) continue;
    text[i] = standardMask_->BlankChar();
    changed = true;
  }
  if (changed) WriteText(text, start);
  return false;
}

bool TkxMaskEditStandardMode::PressBackspace() {
  TLiveToken alive(this);
  // A single-character block first moves to the previous position and blanks what is there; a
  // longer block is blanked where it stands.
  if (SelLength() <= 1) PressLeft();
  if (alive) PressDelete();
  return false;
}

bool TkxMaskEditStandardMode::PressLeft() {
  const int start = SelStart(), length = SelLength();
  if (Edit()->ShiftPressed()) {
    if (length != 1) return true;
    // The block becomes a caret after its character; the two Left keys
    // then select from there with the Shift key still held.
    SetInnerSelStart(start + 1);
    // Set on the inner edit directly, because the editor's SetSelLength would widen the caret to a
    // block again. SendKeyDown marks its keys as self-sent, so DoEditKeyDown does not bring them
    // back here.
    SetInnerSelLength(0);
    Edit()->SendKeyDown(VK_LEFT);
    Edit()->SendKeyDown(VK_LEFT);
    return true;
  }
  if (length >= 2) {
    const int textLength = static_cast<int>(Text().size());
    // A longer block collapses onto its first character that is no literal. In "12/34" with a
    // literal at 2, a block at 2 of length 3 gives K = 1 and position 3. A block of literals only
    // collapses to its start, or to the end of the text when it reaches that far.
    const int end = std::min(start + length, textLength);
    int K = 0;
    while (start + K < end && IsLiteral(start + K)) ++K;
    if (start + K >= end) K = start + length < textLength ? 0 : end - start;
    Edit()->SetSelStart(0);
    Edit()->SetSelStart(start + K);
    return false;
  }
  // N counts the literals just left of the block. From 3 with a literal at 2, N is 1 and the block
  // moves to 1. With nothing but literals on the left, N equals start and the block stays.
  int N = 0;
  while (IsLiteral(start - 1 - N)) ++N;
  if (N < start) Edit()->SetSelStart(start - N - 1);
  return false;
}

bool TkxMaskEditStandardMode::PressRight() {
  const int start = SelStart(), length = SelLength();
  const int textLength = static_cast<int>(Text().size());
  if (Edit()->ShiftPressed()) {
    // The block becomes a caret at its left edge, so the Shift+Right that goes on to the inner
    // edit starts selecting with this character.
    if (length == 1 && CaretPosition() == start) SetInnerSelLength(0);
    return true;
  }
  if (length < 2) {
    // N counts the literals to jump over. From 1 with a literal at 2, N is 1 and the target is 3.
    // The target may equal the text length, which is the place after the last character.
    int N = 0;
    while (IsLiteral(start + 1 + N)) ++N;
    if (start + N + 1 <= textLength) Edit()->SetSelStart(start + N + 1);
    return false;
  }
  // Collapses onto the last character of the block that is no literal. In "12/34" with a literal
  // at 2, a block at 0 of length 3 starts with E = 3, steps back over the literal to 2 and ends at
  // 1. A block that reaches the end of the text collapses to the end.
  int E = start + length;
  if (E < textLength) {
    while (E > start && IsLiteral(E - 1)) --E;
    --E;
  }
  Edit()->SetSelStart(0);
  Edit()->SetSelStart(E);
  return false;
}

bool TkxMaskEditStandardMode::PressChar(char& Ch) {
  AnsiString text = Text();
  const int start = SelStart();
  // Past the last character nothing can be filled in; false makes the caller swallow the key.
  if (text.empty() || start >= static_cast<int>(text.size())) return false;
  if (IsLiteral(start) || start >= standardMask_->ItemCount()) {
    if (start >= standardMask_->ItemCount()) return false;
    Edit()->SetShiftPressed(false);
    // PressRight would treat a longer block as something to collapse to its far side, so it is
    // first reduced to its start.
    if (SelLength() > 1) Edit()->SetSelStart(start);
    PressRight();
    // The character is tried again at the next position that is no literal. Recursing only after
    // the start has moved prevents an endless loop when nothing follows.
    if (SelStart() != start) return PressChar(Ch);
    return false;
  }
  if (standardMask_->Items(start)->Matches(Ch)) {
    text[start] = Ch;
    // False means that the editor is gone, and PressRight would use it.
    if (!WriteText(text, start)) return false;
    Edit()->SetShiftPressed(false);
    PressRight();
  } else {
    BeepOnError();
  }
  return false;
}

// ---------------------------------------------------------------------------
// TkxCustomMaskEditProperties

TkxCustomMaskEditProperties::TkxCustomMaskEditProperties(TPersistent* AOwner)
    : TkxCustomTextEditProperties(AOwner) {
  SetValidateOnEnter(true);
}

TkxCustomMaskEditProperties::~TkxCustomMaskEditProperties() = default;

void TkxCustomMaskEditProperties::BeforeDestruction() {
  // The cached mode points back to these properties, so it goes before they are torn down.
  cachedMode_.reset();
  TkxCustomTextEditProperties::BeforeDestruction();
}

TkxCustomEditClass TkxCustomMaskEditProperties::ClassGetContainerClass() {
  return &TkxMaskEdit::StaticClass();
}

TkxMaskEditCustomModeClass TkxCustomMaskEditProperties::GetModeClass(TkxEditMaskKind AKind) {
  switch (AKind) {
    case emkRegExpr:
      return &TkxMaskEditRegExprMode::StaticClass();
    case emkRegExprEx:
      return &TkxMaskEditRegExprExMode::StaticClass();
    default:
      return &TkxMaskEditStandardMode::StaticClass();
  }
}

void TkxCustomMaskEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomMaskEditProperties*>(Source);
  if (!src) {
    TkxCustomTextEditProperties::Assign(Source);
    return;
  }
  // The setters below each report a change; the update bracket gathers them, and the scope exit
  // closes it even if one raises.
  BeginUpdate();
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  TkxCustomTextEditProperties::Assign(Source);
  // The kind comes before the mask, because SetEditMask compiles the mask by the kind that is set
  // at that moment.
  SetMaskKind(src->MaskKind());
  SetEditMask(src->GetEditMask());
  SetCaseInsensitive(src->CaseInsensitive());
  SetIgnoreMaskBlank(src->IgnoreMaskBlank());
  SetAlwaysShowBlanksAndLiterals(src->AlwaysShowBlanksAndLiterals());
}

bool TkxCustomMaskEditProperties::IsMaskBlank(const AnsiString& AMask) {
  // An empty mask counts as blank too, which is how an editor without a mask is recognized.
  for (char c : AMask)
    if (c != '\0' && c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') return false;
  return true;
}

AnsiString TkxCustomMaskEditProperties::GetEditMask() {
  // Only the standard kind falls back to the mask of the default values provider; a blank regular
  // expression stays blank.
  if (maskKind_ == emkStandard && IsMaskBlank(editMask_)) {
    IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
    return provider ? WideStringToString(provider->DefaultEditMask()) : AnsiString();
  }
  return editMask_;
}

bool TkxCustomMaskEditProperties::IsMasked() { return !IsMaskBlank(GetEditMask()); }

void TkxCustomMaskEditProperties::SetEditMask(const AnsiString& Value) {
  // Compared with the effective mask, not the stored one. Storing the provider's mask explicitly
  // changes nothing visible, so no change is reported.
  if (Value == GetEditMask()) {
    editMask_ = Value;
    return;
  }
  {
    // A trial compile in a throwaway mode: if the mask raises an error, editMask_ keeps its old
    // value and no editor hears of a change.
    TOwnedPtr<TkxMaskEditCustomMode> check(GetModeClass(maskKind_)->Create(nullptr, this));
    check->CompileMask(Value);
  }
  editMask_ = Value;
  Changed();
}

void TkxCustomMaskEditProperties::SetMaskKind(TkxEditMaskKind Value) {
  if (maskKind_ == Value) return;
  maskKind_ = Value;
  Changed();
}

void TkxCustomMaskEditProperties::SetCaseInsensitive(bool Value) {
  // A forced upper or lower case implies case insensitivity, so Value counts only with ecNormal.
  caseInsensitive_ = CharCase() != ecNormal ? true : Value;
  Changed();
}

void TkxCustomMaskEditProperties::SetAlwaysShowBlanksAndLiterals(bool Value) {
  if (alwaysShowBlanksAndLiterals_ == Value) return;
  alwaysShowBlanksAndLiterals_ = Value;
  Changed();
}

void TkxCustomMaskEditProperties::SetIgnoreMaskBlank(bool Value) {
  if (ignoreMaskBlank_ == Value) return;
  ignoreMaskBlank_ = Value;
  Changed();
}

void TkxCustomMaskEditProperties::SetCharCase(TEditCharCase AValue) {
  if (AValue != ecNormal) SetCaseInsensitive(true);
  TkxCustomTextEditProperties::SetCharCase(AValue);
}

void TkxCustomMaskEditProperties::SetMaxLength(int AValue) {
  // A mask fixes the length by itself, so a masked editor takes no other limit.
  TkxCustomTextEditProperties::SetMaxLength(IsMasked() ? 0 : AValue);
}

unsigned TkxCustomMaskEditProperties::GetDisplayFormatOptions() {
  return IsMasked() ? 0 : TkxCustomTextEditProperties::GetDisplayFormatOptions();
}

bool TkxCustomMaskEditProperties::IsEditValueValid(Variant& AEditValue, bool AEditFocused) {
  // A masked value is accepted here whatever it is; the mask is checked in ValidateDisplayValue.
  return IsMasked() || TkxCustomTextEditProperties::IsEditValueValid(AEditValue, AEditFocused);
}

bool TkxCustomMaskEditProperties::UsesLookupData() {
  return !IsMasked() && TkxCustomTextEditProperties::UsesLookupData();
}

TkxMaskEditCustomMode* TkxCustomMaskEditProperties::DisplayMode() {
  const AnsiString mask = GetEditMask();
  TkxMaskEditCustomModeClass cls = GetModeClass(maskKind_);
  // The cached mode is reused while both its class and its mask match. The properties keep
  // ownership, so the pointer holds only until a call with another kind or mask replaces it.
  if (cachedMode_ && cachedMode_->ClassType() == cls && cachedMode_->Mask() == mask)
    return cachedMode_.get();
  cachedMode_.reset();
  if (IsMaskBlank(mask)) return nullptr;
  TOwnedPtr<TkxMaskEditCustomMode> mode(cls->Create(nullptr, this));
  mode->CompileMask(mask);
  // Stored only after compiling, so a mask that raises leaves an empty cache and not a half-made
  // mode.
  cachedMode_ = std::move(mode);
  return cachedMode_.get();
}

void TkxCustomMaskEditProperties::PrepareDisplayValue(const Variant& AEditValue,
                                                      Variant& ADisplayValue, bool AEditFocused) {
  TkxMaskEditCustomMode* mode = IsMasked() ? DisplayMode() : nullptr;
  if (!mode) {
    TkxCustomTextEditProperties::PrepareDisplayValue(AEditValue, ADisplayValue, AEditFocused);
    return;
  }
  const AnsiString text = EditVariantText(AEditValue);
  // Blanks and literals of a standard mask show during editing, or permanently with
  // AlwaysShowBlanksAndLiterals. Otherwise an idle editor shows the extracted text.
  // ApplyDisplayValue follows the same rule and has to change along with this one.
  if (AEditFocused || mode->GetMaskKind() != emkStandard || alwaysShowBlanksAndLiterals_)
    ADisplayValue = Variant(mode->FormatText(text));
  else
    ADisplayValue = Variant(mode->TextToEditValue(text));
}

void TkxCustomMaskEditProperties::ValidateDisplayValue(Variant& ADisplayValue,
                                                       AnsiString& AErrorText, bool& AError,
                                                       TkxCustomEdit* AEdit) {
  if (IsMasked()) {
    // An error found earlier is kept with its own text; the mask is not checked on top of it.
    if (!AError) {
      auto* edit = dynamic_cast<TkxCustomMaskEdit*>(AEdit);
      // The editor's own mode is preferred. A plain editor, or none at all, is served by the
      // properties' mode.
      TkxMaskEditCustomMode* mode = edit && edit->Mode() ? edit->Mode() : DisplayMode();
      if (mode && !mode->IsTextValid(EditVariantText(ADisplayValue))) {
        AError = true;
        AErrorText = LoadResourceStringText(&SkxMaskEditInvalidEditValue);
      }
    }
  } else {
    AError = false;
  }
  TkxCustomTextEditProperties::ValidateDisplayValue(ADisplayValue, AErrorText, AError, AEdit);
}

// ---------------------------------------------------------------------------
// TkxCustomMaskEdit

TkxCustomMaskEdit::TkxCustomMaskEdit(TComponent* AOwner, bool AIsInplace)
    : TkxCustomTextEdit(AOwner, AIsInplace) {}

TkxCustomMaskEdit::~TkxCustomMaskEdit() = default;

void TkxCustomMaskEdit::AfterConstruction() {
  TkxCustomTextEdit::AfterConstruction();
  // PropertiesChanged may have made the mode already, and that one is kept.
  if (!mode_)
    mode_.reset(ActiveProperties()->GetModeClass(emkStandard)->Create(this, ActiveProperties()));
  sending_ = false;
  shiftPressed_ = false;
  ActiveProperties()->SetEmptyString(mode_->GetEmptyText());
}

void TkxCustomMaskEdit::SetProperties(TkxMaskEditProperties* Value) {
  if (!RepositoryItem()) TkxCustomEdit::Properties()->Assign(Value);
}

void TkxCustomMaskEdit::RecreateMode() {
  TkxCustomMaskEditProperties* props = ActiveProperties();
  // The old mode is destroyed before the new one exists, so a raw pointer to it must not be held
  // across this call. If creation raises, mode_ stays null.
  mode_.reset();
  mode_.reset(props->GetModeClass(props->MaskKind())->Create(this, props));
}

void TkxCustomMaskEdit::SendKeyDown(WORD AKey) {
  if (!HandleAllocated()) return;
  // While sending_ is set, the key handlers pass the key on to the inner edit and do not offer it
  // to the mode, which would otherwise send it again.
  TkxEditFlagScope sending(this, sending_, true);
  // lParam carries a repeat count of 1 in its low word and the scan code from bit 16 up.
  SendMessageA(Handle(), WM_KEYDOWN, AKey,
               1 | (static_cast<LPARAM>(MapVirtualKeyA(AKey, 0)) << 16));
}

void TkxCustomMaskEdit::SendChar(char AChar) {
  if (!HandleAllocated()) return;
  TkxEditFlagScope sending(this, sending_, true);
  SendMessageA(Handle(), WM_CHAR, static_cast<unsigned char>(AChar), 1);
}

void TkxCustomMaskEdit::SendText(const AnsiString& AText) {
  TWinControl* inner = InnerControl();
  if (!inner || !inner->HandleAllocated()) return;
  TkxEditFlagScope sending(this, sending_, true);
  SendMessageA(inner->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(AText.c_str()));
}

AnsiString TkxCustomMaskEdit::GetTextForLookup() { return lookupText_; }

bool TkxCustomMaskEdit::SetTextFromLookup(const AnsiString& AText) {
  TLiveToken alive(this);
  ChangeEditValue(Variant(AText));
  if (!alive) return false;
  // Read back after the change, so the lookup text matches what the mask let through and not the
  // text that was passed in.
  lookupText_ = WideStringToString(GetDisplayText());
  if (mode_) lookupText_ = mode_->TextToEditValue(lookupText_);
  return true;
}

// ---------------------------------------------------------------------------
// Keys

void TkxCustomMaskEdit::DoEditKeyDown(WORD& Key, TShiftState Shift) {
  if (!IsMasked()) {
    TkxCustomTextEdit::DoEditKeyDown(Key, Shift);
    return;
  }
  // The editing event may free the editor.
  TLiveToken alive(this);
  // A refused key is still reported to the after-key handler, then zeroed so that nothing else
  // acts on it.
  if (!CanProcessKeyDown(Key, Shift)) {
    if (alive) DoAfterKeyDown(Key, Shift);
    Key = 0;
    return;
  }
  // A self-sent key goes to the inner edit untouched.
  if (sending_) return;
  if (Key != VK_TAB) {
    // Kept in a member because the mode's movement methods take no shift state and ask the editor
    // for it.
    shiftPressed_ = Shift.Contains(ssShift);
    const bool saved = IsUserAction();
    SetUserAction(true);
    TkxEditScopeExit restore([this, &alive, saved] {
      if (alive) SetUserAction(saved);
    });
    switch (Key) {
      case VK_UP:
      case VK_DOWN:
        // The owner (a grid, say) navigates.
        if (!HasPopupWindow()) {
          DoAfterKeyDown(Key, Shift);
          Key = 0;
        }
        break;
      case VK_LEFT:
        if (Shift.Contains(ssCtrl)) {
          // The inner edit gets a plain Home first, then the mode places its block. Sending may
          // free the editor, so the mode is used only if it is still there.
          SendKeyDown(VK_HOME);
          if (alive && !mode_->PressHome()) Key = 0;
        } else {
          // Asked before the move, because PressLeft may itself reach the beginning. Only a key
          // pressed when already there is reported onward.
          const bool atBegin = mode_->IsCursorAtBegin();
          if (!mode_->PressLeft()) {
            if (alive && atBegin) DoAfterKeyDown(Key, Shift);
            Key = 0;
          }
        }
        break;
      case VK_RIGHT:
        if (Shift.Contains(ssCtrl)) {
          SendKeyDown(VK_END);
          if (alive && !mode_->PressEnd()) Key = 0;
        } else {
          // As with Left, the position is read before PressRight changes it.
          const bool atEnd = mode_->IsCursorAtEnd();
          if (!mode_->PressRight()) {
            if (alive && atEnd) DoAfterKeyDown(Key, Shift);
            Key = 0;
          }
        }
        break;
      case VK_DELETE:
        // Shift+Delete with something selected matches neither branch, so the key stays set and
        // goes to the base class.
        if (!Shift.Contains(ssShift)) {
          if (!mode_->PressDelete()) Key = 0;
        } else if (SelLength() == 0) {
          // Backspace for the mode: the Shift of this key selects nothing.
          shiftPressed_ = false;
          if (!mode_->PressBackspace()) Key = 0;
        }
        break;
      case VK_HOME:
        if (!mode_->PressHome()) Key = 0;
        break;
      case VK_END:
        if (!mode_->PressEnd()) Key = 0;
        break;
      default:
        break;
    }
  }
  // A key still set was not used up by the mode and gets the unmasked handling.
  if (alive && Key != 0) TkxCustomTextEdit::DoEditKeyDown(Key, Shift);
}

void TkxCustomMaskEdit::DoEditKeyPress(char& Key) {
  if (!IsMasked()) {
    TkxCustomTextEdit::DoEditKeyPress(Key);
    return;
  }
  if (Key == '\t' || Key == 27 || !CanProcessKeyPress(Key)) {
    Key = 0;
    return;
  }
  // Enter and self-sent characters reach the inner edit unchanged.
  if (Key == '\r' || sending_) return;
  // Ctrl+C, Ctrl+V and Ctrl+X arrive as the control characters 3, 22 and 24; the mode must not
  // take them for typed text.
  if (Key == 3 || Key == 22 || Key == 24) {
    TkxCustomTextEdit::DoEditKeyPress(Key);
    return;
  }
  TLiveToken alive(this);
  const bool saved = IsUserAction();
  SetUserAction(true);
  TkxEditScopeExit restore([this, &alive, saved] {
    if (alive) SetUserAction(saved);
  });
  const bool handled = Key == 8 ? mode_->PressBackspace() : mode_->PressChar(Key);
  if (!handled) Key = 0;
}

void TkxCustomMaskEdit::DoEditKeyUp(WORD& Key, TShiftState Shift) {
  if (IsMasked() && sending_) return;
  TkxCustomTextEdit::DoEditKeyUp(Key, Shift);
}

// ---------------------------------------------------------------------------
// Clipboard and selection

void TkxCustomMaskEdit::CutToClipboard() {
  if (!IsMasked()) {
    TkxCustomTextEdit::CutToClipboard();
    return;
  }
  // As in the unmasked editor: a password is neither copied nor cut.
  if (ActiveProperties()->EchoMode() == eemPassword || SelLength() <= 0) return;
  TLiveToken alive(this);
  // Copied first, since the deletion replaces the selected characters with blanks.
  CopyToClipboard();
  if (!alive || !mode_) return;
  // A mode may leave the deletion itself to the inner edit; no key follows
  // a cut, so it is done here.
  if (mode_->PressDelete() && alive && SelLength() > 0) SendText(AnsiString());
}

void TkxCustomMaskEdit::PasteFromClipboard() {
  if (!IsMasked()) {
    TkxCustomTextEdit::PasteFromClipboard();
    return;
  }
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  PasteMasked(Clipboard()->AsText());
}

void TkxCustomMaskEdit::SetSelText(const AnsiString& AText) {
  if (!IsMasked()) {
    TkxCustomTextEdit::SetSelText(AText);
    return;
  }
  PasteMasked(AText);
}

void TkxCustomMaskEdit::PasteMasked(const AnsiString& AText) {
  const TkxEditEditingStyle style = EditingStyle();
  if (IsUserAction() && style == esNoEdit) return;
  TLiveToken alive(this);
  // Permission to edit is asked only for a user's paste; text set by code goes in without it.
  if (IsUserAction() && !DoEditing()) return;
  if (!alive || !mode_) return;
  // One change event for the whole paste.
  LockChangeEvents(true);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockChangeEvents(false);
  });
  // A Shift still recorded from the last key would make the mode extend the selection when it
  // should step to the next position.
  shiftPressed_ = false;
  mode_->SetPastedLength(0);
  mode_->BeforePaste();
  // Each character goes in as a typed one would, at the caret: a character
  // the mask refuses there is skipped, so the other characters never shift.
  for (char c : AText) {
    if (!alive || !mode_) return;
    // PressChar takes its character by reference, so it works on a copy, and that copy is what
    // gets sent.
    char ch = c;
    // Control characters such as line breaks are dropped. The cast matters for characters above
    // 127: 0xE9 is -23 as a signed char and would be dropped as well.
    if (static_cast<unsigned char>(ch) < 32 || !IsValidChar(ch)) continue;
    // True means the mode accepts the character but leaves inserting it to the inner edit, so it
    // is sent as a key.
    if (mode_->PressChar(ch) && alive && ch != 0) SendChar(ch);
  }
  if (alive && mode_) mode_->AfterPaste();
}

void TkxCustomMaskEdit::SetSelStart(int AValue) {
  TkxCustomTextEdit::SetSelStart(AValue);
  // The mode gets to restore its selection after each move; the standard mode turns the bare caret
  // into a block of one character.
  if (mode_) mode_->UpdateSelection();
}

void TkxCustomMaskEdit::SetSelLength(int AValue) {
  TkxCustomTextEdit::SetSelLength(AValue);
  if (mode_) mode_->UpdateSelection();
}

// ---------------------------------------------------------------------------
// Display text and edit value

void TkxCustomMaskEdit::ApplyDisplayValue(const Variant& ADisplayValue) {
  // During loading the text goes through unformatted; Loaded applies it again once the mask is
  // known.
  if (IsComponentLoading(this) || !mode_ || !IsMasked()) {
    TkxCustomTextEdit::ApplyDisplayValue(ADisplayValue);
    return;
  }
  const AnsiString text = EditVariantText(ADisplayValue);
  const bool shown = IsEditFocused() || mode_->GetMaskKind() != emkStandard ||
                     ActiveProperties()->AlwaysShowBlanksAndLiterals();
  TLiveToken alive(this);
  TkxCustomTextEdit::ApplyDisplayValue(
      Variant(shown ? mode_->FormatText(text) : mode_->TextToEditValue(text)));
  // The text is read back because the mode should see what the editor really shows after the base
  // class has handled it.
  if (alive && mode_) mode_->TextChanged(WideStringToString(GetDisplayText()));
}

void TkxCustomMaskEdit::SynchronizeDisplayValue() {
  TLiveToken alive(this);
  TkxCustomTextEdit::SynchronizeDisplayValue();
  if (alive && mode_ && IsMasked()) mode_->TextChanged(WideStringToString(GetDisplayText()));
}

void TkxCustomMaskEdit::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                                         bool AEditFocused) {
  if (!mode_ || !IsMasked()) {
    TkxCustomTextEdit::PrepareEditValue(ADisplayValue, AEditValue, AEditFocused);
    return;
  }
  AEditValue = Variant(mode_->TextToEditValue(EditVariantText(ADisplayValue)));
}

void TkxCustomMaskEdit::InnerControlChanged(TObject* Sender) {
  if (mode_ && IsMasked()) {
    IkxInnerTextEdit* inner = InnerTextEdit();
    // Updated before the base class reports the change, so a handler that asks for the lookup text
    // gets the new one.
    lookupText_ = mode_->TextToEditValue(inner ? EditVariantText(inner->GetEditValue()) : "");
  }
  TkxCustomTextEdit::InnerControlChanged(Sender);
}

void TkxCustomMaskEdit::RepositoryItemChanged() {
  TkxCustomTextEdit::RepositoryItemChanged();
  // The active properties may now be another object, and the mode must not go on using the former
  // one.
  if (mode_) mode_->SetProperties(ActiveProperties());
}

// ---------------------------------------------------------------------------
// Life, focus and mouse

void TkxCustomMaskEdit::Loaded() {
  TkxCustomTextEdit::Loaded();
  TLiveToken alive(this);
  // Reformatting during load is no edit, so change events are held back until the text is in
  // place.
  LockChangeEvents(true);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockChangeEvents(false);
  });
  ApplyDisplayValue(Variant(WideStringToString(GetDisplayText())));
}

void TkxCustomMaskEdit::DoEnter() {
  // The mode is told before the base class enters, because the automatic selection happens there.
  if (mode_ && IsMasked() && ActiveProperties()->AutoSelect()) mode_->BeforeSelectAll();
  TkxCustomTextEdit::DoEnter();
}

void TkxCustomMaskEdit::DblClick() {
  if (mode_ && IsMasked()) mode_->BeforeSelectAll();
  TkxCustomTextEdit::DblClick();
}

void TkxCustomMaskEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && mode_ && IsMasked()) mode_->UpdateSelection();
  TkxCustomTextEdit::MouseDown(Button, Shift, X, Y);
}

void TkxCustomMaskEdit::MouseMove(TShiftState Shift, int X, int Y) {
  if (Shift.Contains(ssLeft) && mode_ && IsMasked()) {
    // A drag extends the selection like a held Shift, but only for this call; the scope then puts
    // the recorded state back.
    TkxEditFlagScope shift(this, shiftPressed_, true);
    mode_->UpdateSelection();
  }
  TkxCustomTextEdit::MouseMove(Shift, X, Y);
}

// ---------------------------------------------------------------------------
// Properties

void TkxCustomMaskEdit::PropertiesChanged(TObject* Sender) {
  TkxCustomMaskEditProperties* props = ActiveProperties();
  if (!mode_) mode_.reset(props->GetModeClass(emkStandard)->Create(this, props));
  mode_->SetProperties(props);
  TLiveToken alive(this);
  const bool changedLocked = props->IsChangedLocked();
  // The code below writes to the same properties that reported this change; the lock keeps those
  // writes from starting another round. The earlier lock state is remembered, so an outer lock
  // survives.
  props->SetChangedLocked(true);
  bool unlocked = false;
  // Runs once: either explicitly before the base call or through the scope exit on an early return
  // or exception. It leaves the properties alone if the editor has been freed.
  auto unlock = [&] {
    if (unlocked) return;
    unlocked = true;
    if (alive) props->SetChangedLocked(changedLocked);
  };
  TkxEditScopeExit unlockOnExit(unlock);

  // The mask and all differences are taken before anything is changed: RecreateMode discards the
  // old mode they are compared with, and a new kind may clear the stored mask.
  const AnsiString mask = props->GetEditMask();
  const bool maskChanged = mode_->Mask() != mask;
  const bool kindChanged = mode_->GetMaskKind() != props->MaskKind();
  const bool caseChanged = props->CharCase() != mode_->CharCase();
  bool maskCleared = false;

  if (kindChanged) {
    const bool wasStandard = mode_->GetMaskKind() == emkStandard;
    RecreateMode();
    // The standard and the regular-expression notations differ.
    if (wasStandard != (props->MaskKind() == emkStandard)) {
      // A switch between the two regular-expression kinds keeps the mask; a switch to or from the
      // standard kind drops it. If a new mask came together with the kind, the next block stores
      // it again.
      props->SetStoredEditMask(AnsiString());
      maskCleared = true;
    }
    // Read again, since with the standard kind a cleared mask may fall back to the provider's
    // default.
    const AnsiString current = props->GetEditMask();
    mode_->CompileMask(current);
    if (!TkxCustomMaskEditProperties::IsMaskBlank(current)) mode_->Resynchronize();
    if (!alive) return;
    props->SetEmptyString(mode_->GetEmptyText());
  }
  if (maskChanged) {
    props->SetMaxLength(0);
    mode_->CompileMask(mask);
    // Example: a standard mask A is replaced by the regular expression B in one update. Both flags
    // are set, the block above clears the stored text, and B is put back here after it has
    // compiled.
    if (maskCleared) props->SetStoredEditMask(mask);
    if (!TkxCustomMaskEditProperties::IsMaskBlank(mask)) {
      mode_->Resynchronize();
      if (!alive) return;
    } else if (mode_->GetMaskKind() == emkStandard && SelLength() == 1) {
      // The mask is gone, so the one-character block left by the standard mode shrinks to a plain
      // caret.
      const int start = SelStart();
      if (IkxInnerTextEdit* inner = InnerTextEdit()) {
        inner->SetSelStart(start);
        inner->SetSelLength(0);
      }
    }
    props->SetEmptyString(mode_->GetEmptyText());
  }
  if (caseChanged) {
    if (props->CharCase() == ecNormal) {
      // The inner edit stops forcing the case first, so that the text written by Resynchronize
      // keeps its letters as they are stored.
      if (IkxInnerTextEdit* inner = InnerTextEdit()) inner->SetCharCase(ecNormal);
      mode_->Resynchronize();
      if (!alive) return;
    }
    mode_->SetCharCase(props->CharCase());
  }
  const bool echoChanged = props->EchoMode() != mode_->EchoMode();
  int savedSelStart = 0, savedSelLength = 0;
  // The selection is saved around the base call, which applies the new echo mode, and restored
  // afterwards.
  if (echoChanged && HandleAllocated()) {
    savedSelStart = SelStart();
    savedSelLength = SelLength();
  }
  // An existing editor with a Null value keeps it; putting in the blank mask would turn "no value"
  // into a text.
  if ((!InnerControl() || !EditValue().IsNull()) && props->IsMasked()) {
    mode_->InitEditValue();
    if (!alive) return;
  }
  unlock();
  TkxCustomTextEdit::PropertiesChanged(Sender);
  if (!alive) return;
  if (echoChanged) {
    if (HandleAllocated()) {
      if (IkxInnerTextEdit* inner = InnerTextEdit()) {
        inner->SetSelStart(savedSelStart);
        inner->SetSelLength(savedSelLength);
      }
    }
    mode_->SetEchoMode(props->EchoMode());
  }
  // The lookup text was extracted under the former rules, so it is derived again from the text now
  // shown.
  if (caseChanged || kindChanged || maskChanged) {
    IkxInnerTextEdit* inner = InnerTextEdit();
    lookupText_ = mode_->TextToEditValue(inner ? EditVariantText(inner->GetEditValue()) : "");
  }
}

// ---------------------------------------------------------------------------
// Published

const TPropTable& TkxMaskEditProperties::PublishedProperties() {
  using P = TkxMaskEditProperties;
  // MaskKind stands before EditMask: when values are set in table order, the mask is compiled by
  // its own kind. The default of ValidateOnEnter has to agree with the value set in the
  // constructor of the base properties.
  static constexpr TPropInfo props[] = {
      Published<&P::GetAlignment, &P::SetAlignment>("Alignment").StoredIf<&P::IsAlignmentStored>(),
      Published<&P::AlwaysShowBlanksAndLiterals, &P::SetAlwaysShowBlanksAndLiterals>(
          "AlwaysShowBlanksAndLiterals")
          .Default(false),
      Published<&P::AutoSelect, &P::SetAutoSelect>("AutoSelect").Default(true),
      Published<&P::BeepOnError, &P::SetBeepOnError>("BeepOnError").Default(false),
      Published<&P::CaseInsensitive, &P::SetCaseInsensitive>("CaseInsensitive").Default(true),
      Published<&P::CharCase, &P::SetCharCase>("CharCase").Default(ecNormal),
      Published<&P::EchoMode, &P::SetEchoMode>("EchoMode").Default(eemNormal),
      Published<&P::HideSelection, &P::SetHideSelection>("HideSelection").Default(true),
      Published<&P::IgnoreMaskBlank, &P::SetIgnoreMaskBlank>("IgnoreMaskBlank").Default(false),
      Published<&P::LookupItems, &P::SetLookupItems>("LookupItems"),
      Published<&P::LookupItemsSorted, &P::SetLookupItemsSorted>("LookupItemsSorted")
          .Default(false),
      Published<&P::MaskKind, &P::SetMaskKind>("MaskKind").Default(emkStandard),
      Published<&P::EditMask, &P::SetEditMask>("EditMask"),
      Published<&P::MaxLength, &P::SetMaxLength>("MaxLength").StoredIf<&P::IsMaxLengthStored>(),
      Published<&P::OEMConvert, &P::SetOEMConvert>("OEMConvert").Default(false),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing>(
          "UseLeftAlignmentOnEditing")
          .Default(true),
      Published<&P::ValidateOnEnter, &P::SetValidateOnEnter>("ValidateOnEnter").Default(true),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnNewLookupDisplayText, &P::OnNewLookupDisplayText>("OnNewLookupDisplayText"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxMaskEdit::PublishedProperties() {
  using E = TkxMaskEdit;
  // Reading gives the properties in effect, possibly those of a repository item; writing goes
  // through SetProperties, which ignores the value while such an item is attached.
  static constexpr TPropInfo props[] = {
      Published<&E::BeepOnEnter, &E::SetBeepOnEnter>("BeepOnEnter"),
      Published<&E::ActiveProperties, &E::SetProperties>("Properties"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(EkxMaskEditError)
KL_CLASS_IMPL(TkxMaskEditCustomMode)
KL_CLASS_IMPL(TkxMaskEditStandardMode)
KL_CLASS_IMPL(TkxCustomMaskEditProperties)
KL_CLASS_IMPL(TkxMaskEditProperties)
KL_CLASS_IMPL(TkxCustomMaskEdit)
KL_CLASS_IMPL(TkxMaskEdit)

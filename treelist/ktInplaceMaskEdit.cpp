// The masked editor: the overwrite caret, typed and pasted characters tested
// against the mask, Backspace and Delete over literals, and validation.
#include "ktInplaceMaskEdit.h"

#include "Clipbrd.h"
#include "ResStrings.h"
#include "UIService.h"
#include "ktConsts.h"

namespace kt {

namespace mask_edit {

// Sets a flag for a scope and puts the old value back on every way out,
// unless the owner is gone.
class TFlagGuard {
 public:
  // Saves the value found rather than assuming false, so an inner guard on a flag that is already
  // set leaves it set until the outer guard ends.
  TFlagGuard(TObject* Owner, bool& Flag) : alive_(Owner), flag_(Flag), saved_(Flag) {
    flag_ = true;
  }
  ~TFlagGuard() {
    // The flag is a field of the owner, so writing it after the owner's destruction would touch
    // freed memory.
    if (alive_) flag_ = saved_;
  }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  TLiveToken alive_;
  bool& flag_;
  bool saved_;
};

// StoredValues bit of a mask set from outside.
constexpr int kMaskStored = 8;

}  // namespace mask_edit

using namespace mask_edit;

// --- the mask and the value ---------------------------------------------------------

void TktInplaceMaskEdit::SetEditMask(const AnsiString& Value) {
  // With this bit set, RefreshDataProperties no longer replaces the mask with the default one.
  SetStoredValues(StoredValues() | kMaskStored);
  ApplyEditMask(Value);
}

void TktInplaceMaskEdit::ApplyEditMask(const AnsiString& Value) {
  if (editMask_ == Value) return;
  TLiveToken alive(this);
  // Must be read before the fields below change: Value() takes the window text apart with the
  // current mask, blank and literal setting.
  const AnsiString value = this->Value();
  int start = 0, end = 0;
  GetSelRange(start, end);
  editMask_ = Value;
  const TktMaskFields fields = GetMaskFields(Value);
  saveLiterals_ = fields.SaveLiterals;
  blankChar_ = fields.BlankChar;
  // Counted in text positions, not in mask characters. Caret moves, blanking and validation all
  // use it as their upper bound.
  editTextLength_ = MaskTextLength(Value);
  masked_ = !Value.empty();
  {
    // While updating_ is set, the change notice raised by SetText skips the length repair in
    // WndProc, which would otherwise merge the text a second time.
    TFlagGuard updating(this, updating_);
    // Setting the text is not the user's edit, so the modified flag is carried across it.
    const bool modified = GetModified();
    SetText(masked_ ? MergeValueWithMask(editMask_, value, blankChar_) : value);
    if (!alive) return;
    SetModified(modified);
  }
  TktInplaceTextEdit::SetMaxLength(masked_ ? editTextLength_ : 0);
  // The callback a mask needs goes to the present window at once rather than
  // through a new window, which would take the focus away while editing.
  if (HandleAllocated())
    SendMessageA(
        WindowHandle(), EM_SETOLECALLBACK, 0,
        UsesOleCallback() ? reinterpret_cast<LPARAM>(static_cast<IRichEditOleCallback*>(this)) : 0);
  // start was read before the text was replaced. The caret is left alone without the focus, since
  // placing it simulates key presses.
  if (HandleAllocated() && GetFocus() == WindowHandle()) SetCursor(start);
}

AnsiString TktInplaceMaskEdit::Value() {
  if (!masked_) return GetText();
  return ValueFromMaskedText(editMask_, GetText(), blankChar_, saveLiterals_);
}

void TktInplaceMaskEdit::GetSelRange(int& Start, int& End) { GetSelection(Start, End); }

void TktInplaceMaskEdit::RefreshDataProperties() {
  TLiveToken alive(this);
  TktInplaceTextEdit::RefreshDataProperties();
  // The default mask goes through ApplyEditMask, not SetEditMask, so it does not count as set
  // explicitly and a later refresh can change it again.
  if (alive && !(StoredValues() & kMaskStored)) ApplyEditMask(GetDefaultEditMask());
}

void TktInplaceMaskEdit::SetEditValue(const Variant& Value) {
  if (!masked_) return TktInplaceTextEdit::SetEditValue(Value);
  TLiveToken alive(this);
  {
    TFlagGuard updating(this, updating_);
    // Null and empty values become an empty string, which leaves the mask with its literals and
    // blanks.
    const AnsiString value = VarIsNull(Value) || VarIsEmpty(Value) ? AnsiString() : VarToStr(Value);
    // With saveLiterals_ the value is handled as a text that already contains the literals;
    // otherwise they are merged in.
    const AnsiString text = saveLiterals_ ? FitValueToMask(editMask_, value, blankChar_)
                                          : MergeValueWithMask(editMask_, value, blankChar_);
    // An unchanged text is not written again, so the selection and the caret stay where they are.
    if (text != GetText()) {
      SetText(text);
      if (!alive) return;
      if (HandleAllocated() && GetFocus() == WindowHandle()) PlaceCaretAtSelection();
    }
  }
  // Undo must not bring back the text of the value shown before.
  if (alive) ClearUndo();
}

void TktInplaceMaskEdit::GetEditValue(Variant& Value, bool FromData) {
  if (!masked_) return TktInplaceTextEdit::GetEditValue(Value, FromData);
  Value = Variant(this->Value());
}

void TktInplaceMaskEdit::GetTextValue(Variant& Value) { Value = Variant(this->Value()); }

void TktInplaceMaskEdit::GetDisplayText(AnsiString& Text) {
  // With ignoreMaskBlank_ the window text is shown as it is. Otherwise a mask in which nothing is
  // typed displays as an empty string instead of its bare literals and blanks.
  if (ignoreMaskBlank_) {
    Text = GetText();
  } else if (masked_) {
    const AnsiString text = GetText();
    Text = text == EmptyMaskedText(editMask_, blankChar_) ? AnsiString() : Value();
  } else {
    Text = GetText();
  }
}

void TktInplaceMaskEdit::SetMaxLength(int Value) {
  // The mask dictates the length, so a caller's limit is ignored while one is set.
  TktInplaceTextEdit::SetMaxLength(masked_ ? editTextLength_ : Value);
}

int TktInplaceMaskEdit::GetDefaultMaxLength() {
  return masked_ ? editTextLength_ : TktInplaceTextEdit::GetDefaultMaxLength();
}

bool TktInplaceMaskEdit::StaysOpenOnClick() {
  return TktInplaceTextEdit::StaysOpenOnClick() && GetModified();
}

bool TktInplaceMaskEdit::UsesOleCallback() {
  return TktInplaceTextEdit::UsesOleCallback() || masked_;
}

// --- the caret ----------------------------------------------------------------------------

int TktInplaceMaskEdit::NextEditable(int P) {
  // P itself qualifies, and a negative P starts at 0. In the text 12/34 with the literal at 2, P =
  // 1 gives 1 and P = 2 gives 3. With no editable position left the result is editTextLength_,
  // which SetCursor takes as the place after the text.
  for (int i = std::max(P, 0); i < editTextLength_; ++i)
    if (!IsLiteralTextPos(editMask_, i)) return i;
  return editTextLength_;
}

int TktInplaceMaskEdit::PrevEditable(int P) {
  // P itself is excluded. In 12/34, P = 3 passes over the literal at 2 and gives 1; P = 0 gives
  // -1, meaning there is nothing before it.
  for (int i = std::min(P, editTextLength_) - 1; i >= 0; --i)
    if (!IsLiteralTextPos(editMask_, i)) return i;
  return -1;
}

void TktInplaceMaskEdit::SetCursor(int P) {
  if (!HandleAllocated()) return;
  const AnsiString text = GetText();
  const int length = static_cast<int>(text.size());
  if (!masked_) {
    P = std::clamp(P, 0, length);
    SetSelection(P, P);
    caretPos_ = P;
    return;
  }
  // ByteType counts from 1, so P + 1 names the byte at offset P. On a trail byte the caret steps
  // back to the start of the double-byte character.
  if (P > 0 && P < length && ByteType(text, P + 1) == mbTrailByte) --P;
  if (P < 0) P = 0;
  // Remembered separately because the selection read back from the window does not tell at which
  // of its ends the caret is.
  caretPos_ = P;
  // There is no character to overwrite after the last position, so the caret is a plain one there.
  if (P >= editTextLength_) {
    SetSelection(length, length);
    return;
  }
  const int charEnd = P + (ByteType(text, P + 1) == mbLeadByte ? 2 : 1);
  // The window shows the one-character selection with its caret on the left
  // only when the selection is made from the right: a Shift+Left press with
  // a temporary keyboard state.
  SetSelection(charEnd, charEnd);
  // The untouched copy is put back afterwards; otherwise the thread would go on seeing Shift held
  // down.
  BYTE saved[256], state[256];
  GetKeyboardState(saved);
  memcpy(state, saved, sizeof state);
  state[VK_SHIFT] |= 0x80;
  state[VK_LEFT] |= 0x80;
  SetKeyboardState(state);
  for (int i = P; i < charEnd; ++i) {
    // Passed to DefWndProc so that the simulated key does not run through this class's own message
    // handling.
    TMessage down{WM_KEYDOWN, VK_LEFT, 1, 0};
    DefWndProc(down);
  }
  state[VK_LEFT] &= 0x7F;
  SetKeyboardState(state);
  TMessage up{WM_KEYUP, VK_LEFT, static_cast<LPARAM>(0xC0000001), 0};
  DefWndProc(up);
  SetKeyboardState(saved);
  int start = 0, end = 0;
  GetSelection(start, end);
  // Any window that cannot make the selection from the right still shows it.
  if (start != P || end != charEnd) SetSelection(P, charEnd);
}

void TktInplaceMaskEdit::PlaceCaretAtSelection() {
  int start = 0, end = 0;
  GetSelection(start, end);
  // Uses only the start, so a wider selection shrinks to its first editable position.
  SetCursor(masked_ ? NextEditable(start) : start);
}

// --- editing ----------------------------------------------------------------------------------

void TktInplaceMaskEdit::ReplaceSelection(const AnsiString& Text) {
  // TRUE lets the replacement be undone. The message passes the EM_REPLACESEL test in WndProc, so
  // Text must be as long as the selection or nothing happens.
  SendMessageA(WindowHandle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Text.c_str()));
}

void TktInplaceMaskEdit::BlankRange(int Start, int End) {
  const AnsiString text = GetText();
  // End may lie beyond the text, as when ClearMasked passes the whole mask length.
  End = std::min(End, static_cast<int>(text.size()));
  if (End <= Start) return;
  AnsiString blanked = text.substr(Start, End - Start);
  // Literals are copied unchanged, so the length stays the same: blanking [1, 4) of 12/34 with the
  // blank _ gives 1_/_4.
  for (int i = Start; i < End; ++i)
    if (!IsLiteralTextPos(editMask_, i)) blanked[i - Start] = blankChar_;
  SetSelection(Start, End);
  ReplaceSelection(blanked);
}

void TktInplaceMaskEdit::DeleteKey(WORD Key) {
  int start = 0, end = 0;
  GetSelection(start, end);
  // A selection of at most one position is just the overwrite caret, so Backspace works on the
  // editable position before it. In 12/34 with the caret at 3 it blanks the 2 at offset 1 and
  // moves there. A wider selection is blanked the same way by both keys.
  if (Key == VK_BACK && end - start <= 1) {
    const int p = PrevEditable(start);
    if (p < 0) return;
    start = p;
    end = p + 1;
  }
  if (end <= start) return;
  const bool single = end - start == 1;
  BlankRange(start, end);
  // After a single position the caret stays on it, so the next typed character fills it again.
  SetCursor(single ? start : NextEditable(start));
}

void TktInplaceMaskEdit::TypeChar(char Ch) {
  TLiveToken alive(this);
  int start = 0, end = 0;
  GetSelection(start, end);
  // The wider selection is blanked before the character is tested, so it is cleared even when the
  // character is then refused.
  if (end - start > 1) BlankRange(start, end);
  const int p = NextEditable(start);
  const int maskPos = TextPosToMaskPos(editMask_, p);
  const TktMaskCharClass cls = GetMaskCharClass(editMask_, maskPos);
  if (IsDBCSLeadByte(static_cast<BYTE>(Ch))) {
    // The trail byte waits in the queue; the character takes two positions
    // of the same letter or character mask.
    MSG msg;
    char trail = 0;
    // Taken out of the queue here, or the trail byte would arrive later as a character of its own.
    if (PeekMessageA(&msg, WindowHandle(), WM_CHAR, WM_CHAR, PM_REMOVE))
      trail = static_cast<char>(msg.wParam);
    const AnsiString text = GetText();
    // The byte at offset p + 1 is about to be overwritten. If a double-byte character starts
    // there, only half of it would be replaced, so the mask test is told.
    const bool nextStartsDouble =
        p + 1 < static_cast<int>(text.size()) && ByteType(text, p + 2) == mbLeadByte;
    // Mask positions count from 1. Position 0 has no mask character, and the '0' put in its place
    // fails the letter test below.
    const char m = maskPos > 0 ? editMask_[maskPos - 1] : '0';
    const bool letterOrAny = m == 'L' || m == 'l' || m == 'A' || m == 'a' || m == 'C' || m == 'c';
    if (trail && p + 1 < editTextLength_ && letterOrAny &&
        MaskDoubleByteAccepts(editMask_, maskPos, nextStartsDouble)) {
      SetSelection(p, p + 2);
      ReplaceSelection(AnsiString{Ch, trail});
      if (alive) SetCursor(NextEditable(p + 2));
      return;
    }
    UIService()->Beep(0);
    return;
  }
  // A separate copy: c goes to the mask test and into the text, while Ch stays as typed for the
  // comparison with literals.
  char c = Ch;
  if (p < editTextLength_ && MaskCharAccepts(editMask_, maskPos, c)) {
    SetSelection(p, p + 1);
    ReplaceSelection(AnsiString(1, c));
    if (alive) SetCursor(NextEditable(p + 1));
    return;
  }
  if (cls == mcRequired || cls == mcOptional) {
    // The next literal typed jumps there.
    for (int i = p + 1; i < editTextLength_; ++i) {
      // In 12/34 with the caret at 1, a typed / is refused by a digit position, matches the
      // literal at 2 and moves the caret to 3.
      if (!IsLiteralTextPos(editMask_, i)) continue;
      if (MaskLiteralChar(editMask_, TextPosToMaskPos(editMask_, i)) == Ch) {
        SetCursor(NextEditable(i + 1));
        return;
      }
      // Only the nearest literal after the caret is compared; a different one ends in the beep.
      break;
    }
  }
  UIService()->Beep(0);
}

void TktInplaceMaskEdit::PasteMasked() {
  if (!IsEditable() || !CanModify()) return;
  TLiveToken alive(this);
  const AnsiString clip = Clipboard()->AsText();
  int start = 0, end = 0;
  GetSelection(start, end);
  BlankRange(start, end);
  AnsiString text = GetText();
  int offset = start;
  // Fits the clipboard to the positions from the selection's start on. Pasting 1234 or 12/34 at 0
  // both give 12/34: at offset 2 the 3 of the first is kept for the next position, while the / of
  // the second is used up. Surplus characters are dropped.
  for (size_t i = 0; i < clip.size() && offset < editTextLength_;) {
    const int maskPos = TextPosToMaskPos(editMask_, offset);
    if (IsLiteralTextPos(editMask_, offset)) {
      // A differing character gets the literal put before it.
      if (clip[i] == MaskLiteralChar(editMask_, maskPos)) ++i;
      ++offset;
      continue;
    }
    char c = clip[i++];
    // A refused character still uses up its position, so the characters after it do not shift
    // left.
    if (!MaskCharAccepts(editMask_, maskPos, c)) c = blankChar_;
    text[offset++] = c;
  }
  SetSelection(0, static_cast<int>(text.size()));
  ReplaceSelection(text);
  if (!alive) return;
  SetModified(true);
  // The caret goes to where the paste stopped; ValidateEdit can then move it to the first missing
  // position and throw.
  SetCursor(offset);
  ValidateEdit();
}

void TktInplaceMaskEdit::ClearMasked() {
  if (!CanModify()) return;
  // Blanks the whole text, not just the selection.
  BlankRange(0, editTextLength_);
  SetModified(true);
  SetCursor(NextEditable(0));
}

// --- validation -------------------------------------------------------------------------------

bool TktInplaceMaskEdit::IsRequiredEmpty(int Offset, const AnsiString& Text) {
  const int maskPos = TextPosToMaskPos(editMask_, Offset);
  if (GetMaskCharClass(editMask_, maskPos) != mcRequired) return false;
  // A text shorter than the mask counts as blank in the missing positions.
  const char c = Offset < static_cast<int>(Text.size()) ? Text[Offset] : blankChar_;
  // ignoreMaskBlank_ lets a blank stand in a required position, but a space is still tested below.
  if (c == blankChar_ && !ignoreMaskBlank_) return true;
  // A space counts as missing unless the mask character is 'C'.
  return c == ' ' && editMask_[maskPos - 1] != 'C';
}

void TktInplaceMaskEdit::ValidateEdit() {
  if (!masked_) return TktInplaceTextEdit::ValidateEdit();
  const AnsiString text = GetText();
  int empty = -1;
  // Required positions are checked only after an edit, so an incomplete value that came from the
  // data does not hold the user in the editor.
  if (GetModified()) {
    for (int i = 0; i < editTextLength_ && empty < 0; ++i)
      if (IsRequiredEmpty(i, text)) empty = i;
  }
  TLiveToken alive(this);
  if (empty < 0) {
    if (HandleAllocated() && GetFocus() == WindowHandle()) PlaceCaretAtSelection();
    if (alive) TktInplaceTextEdit::ValidateEdit();
    return;
  }
  // The container is hiding the editor: the value saved on entry comes back.
  if (BeingHidden()) {
    RestoreValue();
    return;
  }
  // Set before the focus moves, because CMEnter can run while SetFocus is still working.
  reentering_ = true;
  if (HandleAllocated() && IsWindowVisible(WindowHandle()) && GetFocus() != WindowHandle())
    ::SetFocus(WindowHandle());
  if (!alive) return;
  // Puts the caret on the first missing position; the exception then stops the caller that wanted
  // to leave the editor.
  SetCursor(empty);
  UIService()->Beep(0);
  throw EDBEditError(LoadResString(&SktMaskEditInvalidInput));
}

// --- keys --------------------------------------------------------------------------------------

void TktInplaceMaskEdit::KeyDown(WORD& Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  if ((ctrl && Key == 'V') || (shift && Key == VK_INSERT)) {
    // The posted message reaches PasteMasked through WndProc when a mask is set.
    PostMessageA(Handle(), WM_PASTE, 0, 0);
    Key = 0;
    return;
  }
  TLiveToken alive(this);
  TktInplaceTextEdit::KeyDown(Key, Shift);
  // The base may have used up the key or destroyed the editor.
  if (!alive || !masked_ || Key == 0 || Shift.Contains(ssAlt)) return;
  int start = 0, end = 0;
  GetSelection(start, end);
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT: {
      if (ctrl) return;  // the window's word movement; the caret follows on key-up
      const bool left = Key == VK_LEFT;
      if (shift) {
        // Follows the moving end of the selection, which the window does not report.
        caretPos_ = std::clamp(caretPos_ + (left ? -1 : 1), 0, editTextLength_);
        return;  // the window extends the selection
      }
      Key = 0;
      // A plain arrow on a wider selection first drops it and returns to the remembered caret.
      if (end - start > 1) return SetCursor(caretPos_);
      // In 12/34, Right from 1 looks from 2 on and lands on 3; Left from 3 lands on 1. Left at the
      // first editable position gives -1 and the caret stays.
      const int p = left ? PrevEditable(caretPos_) : NextEditable(caretPos_ + 1);
      if (p >= 0 && (left || p <= editTextLength_)) SetCursor(p);
      return;
    }
    case VK_UP:
    case VK_DOWN:
      Key = 0;
      return;
    case VK_HOME:
    case VK_END: {
      const bool home = Key == VK_HOME;
      Key = 0;
      if (shift) {
        const int length = GetTextLength();
        if (home)
          SetSelection(0, end);
        else
          SetSelection(start, length);
        caretPos_ = home ? 0 : length;
        return;
      }
      // Home skips leading literals; End goes behind the last position, where nothing can be
      // overwritten.
      SetCursor(home ? NextEditable(0) : editTextLength_);
      return;
    }
    case VK_DELETE:
    case VK_BACK:
      if (Key == VK_DELETE && (shift || ctrl)) break;
      if (!CanModify() || !IsEditable()) return;
      DeleteKey(Key);
      Key = 0;
      return;
    case 'A':
      if (!ctrl) break;
      Key = 0;
      SelectAll();
      {
        // Its Ctrl+A character must not reach the window.
        MSG msg;
        // Looked at first without removal, so that any other character stays in the queue.
        if (PeekMessageA(&msg, WindowHandle(), WM_CHAR, WM_CHAR, PM_NOREMOVE) && msg.wParam == 1)
          PeekMessageA(&msg, WindowHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
      }
      return;
    default:
      break;
  }
  // Reached by the keys not handled above; it brings the caret back onto an editable position.
  PlaceCaretAtSelection();
}

void TktInplaceMaskEdit::KeyUp(WORD& Key, TShiftState Shift) {
  // Decided before the base call, which may change Key.
  const bool ctrlMove = masked_ && Shift.Contains(ssCtrl) && (Key == VK_LEFT || Key == VK_RIGHT);
  TLiveToken alive(this);
  TktInplaceTextEdit::KeyUp(Key, Shift);
  if (alive && ctrlMove) PlaceCaretAtSelection();
}

void TktInplaceMaskEdit::KeyPress(char& Key) {
  // Ctrl+C, Ctrl+V and Ctrl+X (3, 22 and 24) are left to the base.
  if (!masked_ || Key == 3 || Key == 22 || Key == 24) return TktInplaceTextEdit::KeyPress(Key);
  const char ch = Key;
  Key = 0;  // the editor enters every character itself
  TLiveToken alive(this);
  if (ch == 27) {
    RestoreValue();
    return;
  }
  // Only a zero coming back matters: it means the character was used up. Otherwise ch is typed as
  // it came.
  char forwarded = ch;
  TktInplaceTextEdit::KeyPress(forwarded);  // the container sees it first
  if (!alive || forwarded == 0) return;
  if (!InPlace() && ch == '\r') return ValidateEdit();
  // Control characters are not text; Backspace was already handled in KeyDown.
  if (static_cast<unsigned char>(ch) < 32) return;
  if (!CanModify() || !IsEditable()) return;
  TypeChar(ch);
}

void TktInplaceMaskEdit::CMEnter(TMessage& Message) {
  if (reentering_) {
    // Back after a refused validation: the entry was handled the first time.
    reentering_ = false;
    return;
  }
  TktInplaceTextEdit::CMEnter(Message);
}

void TktInplaceMaskEdit::WndProc(TMessage& Message) {
  if (!masked_ || !HandleAllocated()) return TktInplaceTextEdit::WndProc(Message);
  TLiveToken alive(this);
  switch (Message.Msg) {
    case WM_PASTE:
      PasteMasked();
      return;
    case WM_CLEAR:
      ClearMasked();
      return;
    case WM_CUT:
      if (!CanModify()) return;
      {
        // The copy has to come first, since ClearMasked blanks the text.
        TMessage copy{WM_COPY, 0, 0, 0};
        DefWndProc(copy);
      }
      if (alive) ClearMasked();
      return;
    case EM_REPLACESEL: {
      // The text length never changes.
      int start = 0, end = 0;
      GetSelection(start, end);
      const char* text = reinterpret_cast<const char*>(Message.LParam);
      // Drops a replacement of any other length. ReplaceSelection always passes a text as long as
      // its selection, so it gets through.
      if (!text || static_cast<int>(strlen(text)) != end - start) return;
      break;
    }
    case CN_COMMAND:
      if (HIWORD(Message.WParam) == EN_CHANGE && !updating_) {
        TktInplaceTextEdit::WndProc(Message);
        if (!alive) return;
        // A change that got past the tests above is repaired by merging the raw text with the mask
        // again.
        if (GetTextLength() != editTextLength_) {
          TFlagGuard updating(this, updating_);
          const AnsiString raw = GetText();
          SetText(MergeValueWithMask(editMask_, raw, blankChar_));
          if (!alive) return;
          SetModified(true);
        }
        return;
      }
      break;
    case CM_WANTSPECIALKEY:
      // Esc first undoes the editing of a modified masked text.
      if (Message.WParam == VK_ESCAPE && GetModified()) {
        // Claiming the key lets Esc arrive in KeyPress, which restores the value. With an
        // unmodified text, Esc is left to the base.
        Message.Result = 1;
        return;
      }
      break;
    case WM_LBUTTONDOWN:
      mouseX_ = static_cast<short>(LOWORD(Message.LParam));
      break;
    case WM_LBUTTONUP: {
      TktInplaceTextEdit::WndProc(Message);
      if (!alive) return;
      int start = 0, end = 0;
      GetSelection(start, end);
      // Compares the release with the press to tell the direction of a drag: to the right the
      // caret belongs at the selection's end, otherwise at its start.
      const bool right = static_cast<short>(LOWORD(Message.LParam)) > mouseX_;
      caretPos_ = end > start && right ? end : start;
      SetCursor(caretPos_ < editTextLength_ ? NextEditable(caretPos_) : caretPos_);
      return;
    }
    case WM_SETFOCUS:
      TktInplaceTextEdit::WndProc(Message);
      // Done after the base, so that it starts from the selection the focus change left behind.
      if (alive && HandleAllocated()) PlaceCaretAtSelection();
      return;
    default:
      break;
  }
  TktInplaceTextEdit::WndProc(Message);
}

}  // namespace kt

KL_CLASS_IMPL(kt::TktInplaceMaskEdit)

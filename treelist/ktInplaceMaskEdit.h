// The text editor with an edit mask: the window always shows the mask's
// literals and a blank in every position still to be typed; typed characters
// are tested position by position in overwrite mode, the caret skips
// literals, and an incomplete value cannot leave the editor. Without a mask it
// is the text editor.
#pragma once

#include "Mask.h"
#include "ktInplaceTextEdit.h"
#include "ktMaskUtils.h"

namespace kt {

class TktInplaceMaskEdit : public TktInplaceTextEdit {
  KL_CLASS_EXTERN(TktInplaceMaskEdit, TktInplaceTextEdit)
 public:
  explicit TktInplaceMaskEdit(TComponent* AOwner) : TktInplaceTextEdit(AOwner) {}

  const AnsiString& EditMask() const { return editMask_; }
  // From outside (the column): also marks the mask as set explicitly.
  void SetEditMask(const AnsiString& Value);
  bool SaveLiterals() const { return saveLiterals_; }
  char BlankChar() const { return blankChar_; }
  bool IsMasked() const { return masked_; }
  // The number of text positions of the mask.
  int EditTextLength() const { return editTextLength_; }
  bool IgnoreMaskBlank() const { return ignoreMaskBlank_; }
  void SetIgnoreMaskBlank(bool Value) { ignoreMaskBlank_ = Value; }
  // The window text: the value merged with the mask.
  AnsiString MaskedText() { return GetText(); }
  // The value the masked text stands for (the plain text without a mask).
  AnsiString Value();
  // The remembered caret offset.
  int CaretPos() const { return caretPos_; }

  virtual AnsiString GetDefaultEditMask() { return AnsiString(); }
  void GetSelRange(int& Start, int& End);

  // Overrides.
  void RefreshDataProperties() override;
  void SetEditValue(const Variant& Value) override;
  void GetEditValue(Variant& Value, bool FromData) override;
  void GetTextValue(Variant& Value) override;
  void GetDisplayText(AnsiString& Text) override;
  void SetMaxLength(int Value) override;
  int GetDefaultMaxLength() override;
  bool StaysOpenOnClick() override;
  bool UsesOleCallback() override;
  void ValidateEdit() override;

 protected:
  void WndProc(TMessage& Message) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void CMEnter(TMessage& Message) override;

 private:
  void ApplyEditMask(const AnsiString& Value);
  // Places the overwrite caret at text offset P (algorithm of the caret).
  void SetCursor(int P);
  void PlaceCaretAtSelection();
  int NextEditable(int P);
  int PrevEditable(int P);
  // Replaces the selection with a text of the same length.
  void ReplaceSelection(const AnsiString& Text);
  // Blanks the editable positions of [Start, End).
  void BlankRange(int Start, int End);
  void DeleteKey(WORD Key);
  void TypeChar(char Ch);
  void PasteMasked();
  void ClearMasked();
  bool IsRequiredEmpty(int Offset, const AnsiString& Text);

  AnsiString editMask_;
  bool saveLiterals_ = true;
  char blankChar_ = ktDefaultBlankChar;
  int editTextLength_ = 0;
  bool ignoreMaskBlank_ = false;
  int caretPos_ = 0;
  int mouseX_ = 0;
  bool masked_ = false;
  bool reentering_ = false;
  bool updating_ = false;
};

}  // namespace kt

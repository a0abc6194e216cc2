// The masked text editor: the text editor with an edit mask. The settings
// hold the mask text and its kind; the editing itself is left to a mode
// object of the kind, which decides key by key what a typed character,
// Backspace, Delete, the arrows, Home, End and a paste do to the text and
// the caret. Without a mask the editor is exactly the text editor. The
// drop-down, spin, date, time and currency editors build on it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "kxStandardMask.h"
#include "kxTextEdit.h"
#include "kxTextEditProperties.h"

class TkxCustomMaskEdit;
class TkxCustomMaskEditProperties;
class TkxMaskEditCustomMode;
class TkxMaskEditProperties;
class TkxRegExprErrors;

// Which notation EditMask is written in.
enum TkxEditMaskKind : uint8_t { emkStandard, emkRegExpr, emkRegExprEx };
KL_ENUM_INFO(TkxEditMaskKind, "emkStandard", "emkRegExpr", "emkRegExprEx")

using TkxEditMask = AnsiString;

// Mask errors: an edit mask that does not compile.
class EkxMaskEditError : public Exception {
  KL_CLASS_EXTERN(EkxMaskEditError, Exception)
 public:
  using Exception::Exception;
};

// "Regular expression errors:" and, for each error, CR LF and its full text.
AnsiString MaskEditRegExprErrorsText(const TkxRegExprErrors* AErrors);

// ---------------------------------------------------------------------------
// TkxMaskEditCustomMode

// Class references of modes: the virtual constructor (editor, properties).
class TkxMaskEditCustomModeMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxMaskEditCustomMode* Create(TkxCustomMaskEdit* AEdit,
                                        TkxCustomMaskEditProperties* AProperties) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxMaskEditCustomMode* Create(TkxCustomMaskEdit* AEdit,
                                  TkxCustomMaskEditProperties* AProperties) const override;
  };
};
using TkxMaskEditCustomModeClass = const TkxMaskEditCustomModeMeta*;

// How one mask kind edits. The key operations answer True to let the inner
// edit do its own handling of the key, False when the mode has done all the
// work (the key is then swallowed). A mode made by the properties to format
// display values has no editor.
class TkxMaskEditCustomMode : public TObject {
  KL_CLASS_META_EXTERN(TkxMaskEditCustomMode, TObject, TkxMaskEditCustomModeMeta)
 public:
  TkxMaskEditCustomMode(TkxCustomMaskEdit* AEdit, TkxCustomMaskEditProperties* AProperties);

  // The table of virtual operations, in order (the constructor is the
  // second).
  virtual TkxEditMaskKind GetMaskKind() { return emkStandard; }
  virtual void AfterPaste() = 0;
  // Remembers and compiles the mask; raises EkxMaskEditError for a mask
  // that does not compile.
  virtual void CompileMask(const AnsiString& AMask) = 0;
  // The edit value of an untouched input.
  virtual AnsiString GetEmptyText() = 0;
  // The text as the mask shows it while editing.
  virtual AnsiString FormatText(const AnsiString& AText) = 0;
  virtual void BeforeSelectAll() = 0;
  virtual bool IsCursorAtBegin() = 0;
  virtual bool IsCursorAtEnd() = 0;
  virtual bool IsTextValid(const AnsiString& AText) = 0;
  // After every change of the caret or the selection by code or mouse.
  virtual void UpdateSelection() = 0;
  virtual void BeforePaste() = 0;
  virtual bool PressBackspace() = 0;
  virtual bool PressDelete() = 0;
  virtual bool PressEnd() = 0;
  virtual bool PressHome() = 0;
  virtual bool PressLeft() = 0;
  virtual bool PressRight() = 0;
  virtual bool PressChar(char& Ch) = 0;
  // The editor's text was replaced.
  virtual void TextChanged(const AnsiString& AText) = 0;
  // Brings the shown text in line with the mask.
  virtual void Resynchronize();
  // Gives a fresh editor its initial value once.
  virtual void InitEditValue() = 0;
  // The value to store for a shown text.
  virtual AnsiString TextToEditValue(const AnsiString& AText) = 0;

  TkxCustomMaskEdit* Edit() const { return edit_; }
  TkxCustomMaskEditProperties* Properties() const { return properties_; }
  void SetProperties(TkxCustomMaskEditProperties* Value) { properties_ = Value; }
  // The mask text last compiled.
  const AnsiString& Mask() const { return mask_; }
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase Value) { charCase_ = Value; }
  TkxEditEchoMode EchoMode() const { return echoMode_; }
  void SetEchoMode(TkxEditEchoMode Value) { echoMode_ = Value; }
  // The length of the text being pasted, set before a paste.
  int PastedLength() const { return pastedLength_; }
  void SetPastedLength(int Value) { pastedLength_ = Value; }
  bool NeedsInitialValue() const { return needsInitialValue_; }
  void SetNeedsInitialValue(bool Value) { needsInitialValue_ = Value; }

 protected:
  void SetMask(const AnsiString& Value) { mask_ = Value; }
  // The inner edit's selection, set directly: UpdateSelection is not run.
  void SetInnerSelStart(int AValue);
  void SetInnerSelLength(int AValue);
  // Beeps when the properties' BeepOnError is on.
  void BeepOnError();
  // The inner edit's state; 0 and empty without an editor or inner edit.
  IkxInnerTextEdit* InnerEdit() const;
  int SelStart() const;
  int SelLength() const;
  AnsiString Text() const;
  // Where the caret is drawn: at either end of the selection.
  int CaretPosition() const;
  // The editor exists with its inner control's window.
  bool HasWindow() const;

 private:
  AnsiString mask_;
  TEditCharCase charCase_ = ecNormal;
  TkxEditEchoMode echoMode_ = eemNormal;
  int pastedLength_ = 0;
  TkxCustomMaskEdit* edit_;
  bool needsInitialValue_ = false;
  TkxCustomMaskEditProperties* properties_;
};

template <class Base, class C>
TkxMaskEditCustomMode* TkxMaskEditCustomModeMeta::Ctor<Base, C>::Create(
    TkxCustomMaskEdit* AEdit, TkxCustomMaskEditProperties* AProperties) const {
  if constexpr (std::is_abstract_v<C> ||
                !std::is_constructible_v<C, TkxCustomMaskEdit*, TkxCustomMaskEditProperties*>) {
    return Base::Create(AEdit, AProperties);
  } else {
    return ::Create<C>(AEdit, AProperties);
  }
}

// ---------------------------------------------------------------------------
// TkxMaskEditStandardMode

// Fixed-position masks edited with an overwrite block caret: exactly one
// character stays selected while a mask is in force, and typing overwrites
// it.
class TkxMaskEditStandardMode : public TkxMaskEditCustomMode {
  KL_CLASS_EXTERN(TkxMaskEditStandardMode, TkxMaskEditCustomMode)
 public:
  TkxMaskEditStandardMode(TkxCustomMaskEdit* AEdit, TkxCustomMaskEditProperties* AProperties);
  ~TkxMaskEditStandardMode() override;

  TkxEditMaskKind GetMaskKind() override { return emkStandard; }
  void AfterPaste() override;
  void CompileMask(const AnsiString& AMask) override;
  AnsiString GetEmptyText() override;
  AnsiString FormatText(const AnsiString& AText) override;
  void BeforeSelectAll() override {}
  bool IsCursorAtBegin() override;
  bool IsCursorAtEnd() override;
  bool IsTextValid(const AnsiString& AText) override;
  void UpdateSelection() override;
  void BeforePaste() override;
  bool PressBackspace() override;
  bool PressDelete() override;
  bool PressEnd() override;
  bool PressHome() override;
  bool PressLeft() override;
  bool PressRight() override;
  bool PressChar(char& Ch) override;
  void TextChanged(const AnsiString& AText) override;
  void Resynchronize() override;
  void InitEditValue() override;
  AnsiString TextToEditValue(const AnsiString& AText) override;

  TkxStandardMask* StandardMask() const { return standardMask_.get(); }

 private:
  // Whether the position AIndex of the mask is a literal (outside: false).
  bool IsLiteral(int AIndex) const;
  // The text with the position at the caret replaced, written to the inner
  // edit with the selection start restored. False when the change event
  // freed the editor (and this mode): the caller stops at once.
  bool WriteText(const AnsiString& AText, int ASelStart);

  int savedSelStart_ = 0;
  TOwnedPtr<TkxStandardMask> standardMask_;
};

// ---------------------------------------------------------------------------
// TkxCustomMaskEditProperties

class TkxCustomMaskEditProperties : public TkxCustomTextEditProperties {
  KL_CLASS_EXTERN(TkxCustomMaskEditProperties, TkxCustomTextEditProperties)
 public:
  explicit TkxCustomMaskEditProperties(TPersistent* AOwner);
  ~TkxCustomMaskEditProperties() override;
  void BeforeDestruction() override;

  // From other mask properties inside one change block: the text settings,
  // then the kind, the mask (compiled first), and the mask flags.
  void Assign(TPersistent* Source) override;

  static TkxCustomEditClass ClassGetContainerClass();

  // The one place that picks the mode class interpreting a kind of mask.
  virtual TkxMaskEditCustomModeClass GetModeClass(TkxEditMaskKind AKind);
  // The stored mask; with the standard kind and a blank stored mask, the
  // edit mask the data binding's default values offer.
  virtual AnsiString GetEditMask();

  // The text settings' operations it answers while a mask is in force.
  unsigned GetDisplayFormatOptions() override;
  bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
  bool UsesLookupData() override;
  // Upper or lower case forces CaseInsensitive on.
  void SetCharCase(TEditCharCase AValue) override;
  // 0 while a mask is in force: the mask sets the length.
  void SetMaxLength(int AValue) override;
  void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                           bool AEditFocused) override;
  void ValidateDisplayValue(Variant& ADisplayValue, AnsiString& AErrorText, bool& AError,
                            TkxCustomEdit* AEdit) override;

  // A mask is in force: GetEditMask is not blank.
  bool IsMasked();
  // Empty, or only the characters 0, tab, line feed, form feed, carriage
  // return and space.
  static bool IsMaskBlank(const AnsiString& AMask);

  AnsiString EditMask() { return GetEditMask(); }
  // A different mask is compiled by a temporary mode of the current kind
  // first: a mask that does not compile raises and nothing is stored.
  void SetEditMask(const AnsiString& Value);
  TkxEditMaskKind MaskKind() const { return maskKind_; }
  void SetMaskKind(TkxEditMaskKind Value);
  bool CaseInsensitive() const { return caseInsensitive_; }
  // True whenever CharCase is not normal; always raises Changed.
  void SetCaseInsensitive(bool Value);
  bool AlwaysShowBlanksAndLiterals() const { return alwaysShowBlanksAndLiterals_; }
  void SetAlwaysShowBlanksAndLiterals(bool Value);
  bool IgnoreMaskBlank() const { return ignoreMaskBlank_; }
  void SetIgnoreMaskBlank(bool Value);

  // The mask text as stored, without the default values' mask.
  const AnsiString& StoredEditMask() const { return editMask_; }
  // Stores the mask text without compiling it or raising Changed.
  void SetStoredEditMask(const AnsiString& Value) { editMask_ = Value; }
  // What the mode's GetEmptyText gave for the editor that last refreshed it.
  const AnsiString& EmptyString() const { return emptyString_; }
  void SetEmptyString(const AnsiString& Value) { emptyString_ = Value; }
  // The mode that formats display values without an editor; nil when none
  // is built yet.
  TkxMaskEditCustomMode* CachedMode() const { return cachedMode_.get(); }

 private:
  // The cached mode for the current kind and mask (nil for a blank mask).
  TkxMaskEditCustomMode* DisplayMode();

  AnsiString editMask_;
  AnsiString emptyString_;
  bool ignoreMaskBlank_ = false;
  TkxEditMaskKind maskKind_ = emkStandard;
  TOwnedPtr<TkxMaskEditCustomMode> cachedMode_;
  bool alwaysShowBlanksAndLiterals_ = false;
  bool caseInsensitive_ = true;
};

// ---------------------------------------------------------------------------
// TkxMaskEditProperties

class TkxMaskEditProperties : public TkxCustomMaskEditProperties {
  KL_CLASS_META_EXTERN(TkxMaskEditProperties, TkxCustomMaskEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomMaskEditProperties::TkxCustomMaskEditProperties;
};

// ---------------------------------------------------------------------------
// TkxCustomMaskEdit

class TkxCustomMaskEdit : public TkxCustomTextEdit {
  KL_CLASS_EXTERN(TkxCustomMaskEdit, TkxCustomTextEdit)
 public:
  explicit TkxCustomMaskEdit(TComponent* AOwner, bool AIsInplace = false);
  ~TkxCustomMaskEdit() override;
  void AfterConstruction() override;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxMaskEditProperties::StaticClass();
  }

  // The properties in effect, typed.
  TkxCustomMaskEditProperties* ActiveProperties() {
    return static_cast<TkxCustomMaskEditProperties*>(GetActiveProperties());
  }
  TkxMaskEditProperties* Properties() const {
    return static_cast<TkxMaskEditProperties*>(TkxCustomEdit::Properties());
  }
  // Copies into the own properties unless a repository item is set.
  void SetProperties(TkxMaskEditProperties* Value);

  TkxMaskEditCustomMode* Mode() const { return mode_.get(); }
  // A mask is in force in the active properties.
  bool IsMasked() { return ActiveProperties()->IsMasked(); }
  // Set while the editor sends a key or character to its own window.
  bool IsSending() const { return sending_; }
  // The Shift state of the last key down (also on while the mouse drags).
  bool ShiftPressed() const { return shiftPressed_; }
  void SetShiftPressed(bool Value) { shiftPressed_ = Value; }
  // Sends a key down or a character to the editor's own window with the
  // sending flag set: the mask handling ignores it and the inner edit's
  // default processing carries it out.
  void SendKeyDown(WORD AKey);
  void SendChar(char AChar);
  // Puts AText in place of the inner edit's selection with one message, as
  // typing it would (a run of characters is one change of the edit, not one
  // change and one re-analysis of the whole line per character); an empty
  // text deletes the selection.
  void SendText(const AnsiString& AText);

  // The value form of the current text, as lookups read it.
  virtual AnsiString GetTextForLookup();
  virtual bool SetTextFromLookup(const AnsiString& AText);

  // The text editor's operations it answers.
  void DoEditKeyDown(WORD& Key, TShiftState Shift) override;
  void DoEditKeyPress(char& Key) override;
  void DoEditKeyUp(WORD& Key, TShiftState Shift) override;
  void CutToClipboard() override;
  void PasteFromClipboard() override;
  void SetSelText(const AnsiString& AText) override;
  void SetSelStart(int AValue) override;
  void SetSelLength(int AValue) override;
  void ApplyDisplayValue(const Variant& ADisplayValue) override;
  void SynchronizeDisplayValue() override;
  void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                        bool AEditFocused) override;
  void InnerControlChanged(TObject* Sender) override;
  void RepositoryItemChanged() override;
  void PropertiesChanged(TObject* Sender) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;

 protected:
  void Loaded() override;
  void DoEnter() override;
  void DblClick() override;
  // A new mode of the active kind for this editor, replacing the current one.
  void RecreateMode();
  // A paste while a mask is in force: the text typed at the caret.
  void PasteMasked(const AnsiString& AText);

 private:
  TOwnedPtr<TkxMaskEditCustomMode> mode_;
  bool sending_ = false;
  bool shiftPressed_ = false;
  AnsiString lookupText_;
};

class TkxMaskEdit : public TkxCustomMaskEdit {
  KL_CLASS_EXTERN(TkxMaskEdit, TkxCustomMaskEdit)
  KL_PUBLISHED()
 public:
  using TkxCustomMaskEdit::TkxCustomMaskEdit;
  TkxMaskEditProperties* ActiveProperties() {
    return static_cast<TkxMaskEditProperties*>(GetActiveProperties());
  }
};

// Registers the published properties class with its description.
extern const TUnitEntry kxMaskEditUnit;

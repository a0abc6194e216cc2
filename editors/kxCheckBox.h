// The check box editor: one three-state value (unchecked, checked, grayed)
// shown as a check mark with a caption. Its edit value is a Variant like
// every editor's; the properties map it to a state (ValueChecked,
// ValueUnchecked, anything else grayed) and a state back to a value, so a
// grid column, a repository item and a bound field read it the same way.
#pragma once

#include "ActnList.h"
#include "kxCheckBoxViewInfo.h"
#include "kxEdit.h"

class TkxCustomCheckBox;

// ---------------------------------------------------------------------------
// TkxCheckEditPropertiesValues

class TkxCheckEditPropertiesValues : public TkxCustomEditPropertiesValues {
  KL_CLASS_EXTERN(TkxCheckEditPropertiesValues, TkxCustomEditPropertiesValues)
 public:
  TkxCheckEditPropertiesValues() = default;
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;

  // The caption was written explicitly (and is stored).
  bool Caption = false;
};

// ---------------------------------------------------------------------------
// TkxCheckBoxStyle

class TkxCheckBoxStyle : public TkxCustomEditStyle {
  KL_CLASS_META_EXTERN(TkxCheckBoxStyle, TkxCustomEditStyle, TPublishedMeta<TkxContainerStyleMeta>)
 public:
  using TkxCustomEditStyle::TkxCustomEditStyle;
  TColor DefaultColor() override { return clBtnFace; }
  // A check box without an assigned colour takes its parent's.
  void RestoreDefaults() override;
};

// ---------------------------------------------------------------------------
// TkxCustomCheckBoxViewData

class TkxCustomCheckBoxViewData : public TkxCustomEditViewData {
  KL_CLASS_EXTERN(TkxCustomCheckBoxViewData, TkxCustomEditViewData)
 public:
  using TkxCustomEditViewData::TkxCustomEditViewData;

  // The canvas text flags of the caption.
  virtual int GetDrawTextFlags();

  TkxEditBorderStyle GetBorderWidth(int AHotState) override {
    (void)AHotState;
    return ebsNone;
  }
  void Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, int Button,
                 TShiftState Shift, TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  Variant EditValueToDrawValue(TkxCanvas* ACanvas, const Variant& AEditValue,
                               TkxCustomEditViewInfo* AViewInfo) override;
  void CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                         const TkxEditSizeProperties& ASizeProperties,
                         TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                         TSize& ACorrection) override;

 private:
  // The check box editor, when the view data is one of an editor's.
  TkxCustomCheckBox* CheckBox() const;
  TSize sizeCheck_;
};

// ---------------------------------------------------------------------------
// TkxCustomCheckBoxProperties

class TkxCustomCheckBoxProperties : public TkxCustomEditProperties {
  KL_CLASS_EXTERN(TkxCustomCheckBoxProperties, TkxCustomEditProperties)
 public:
  explicit TkxCustomCheckBoxProperties(TPersistent* AOwner);
  ~TkxCustomCheckBoxProperties() override;

  // The check box settings after the base ones, inside one change block.
  void Assign(TPersistent* Source) override;

  static TkxCustomEditPropertiesValuesClass ClassGetAssignedValuesClass() {
    return &TkxCheckEditPropertiesValues::StaticClass();
  }
  static TkxCustomEditViewDataClass ClassGetViewDataClass() {
    return &TkxCustomCheckBoxViewData::StaticClass();
  }
  static TkxCustomEditClass ClassGetContainerClass();
  static TkxContainerStyleClass ClassGetStyleClass() { return &TkxCheckBoxStyle::StaticClass(); }
  static TkxContainerViewInfoClass ClassGetViewInfoClass() {
    return &TkxCustomCheckBoxViewInfo::StaticClass();
  }
  TkxCheckEditPropertiesValues* AssignedValues() const {
    return static_cast<TkxCheckEditPropertiesValues*>(TkxCustomEditProperties::AssignedValues());
  }

  // The table of virtual operations this class adds, in order.
  // False: an in-place check box is centred whatever Alignment says.
  virtual bool UsesAlignmentInplace() { return false; }
  // The glyph, made on first use.
  virtual TBitmap* GetGlyphBitmap();

  // The operations of the properties base it answers.
  bool IsValueChangeTracked() override { return true; }
  bool AreChangeEventsSeparate() override { return true; }
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText) override;
  // Filtering, sorting, hot tracking and automatic height.
  uint16_t GetSupportedOperations() override;
  bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
  // ADisplayValue becomes the state (an integer) the value maps to.
  void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                           bool AEditFocused) override;
  void RestoreDefaults() override;

  // The state AEditValue maps to.
  TkxCheckBoxState StateOf(const Variant& AEditValue);

  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool Value) { allowGrayed_ = Value; }
  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);
  // Sets the caption without marking it assigned and without Changed.
  void SetCaptionSilently(const AnsiString& Value) { caption_ = Value; }
  WideString DisplayChecked() const { return displayChecked_; }
  void SetDisplayChecked(const WideString& Value) { displayChecked_ = Value; }
  WideString DisplayGrayed() const { return displayGrayed_; }
  void SetDisplayGrayed(const WideString& Value) { displayGrayed_ = Value; }
  WideString DisplayUnchecked() const { return displayUnchecked_; }
  void SetDisplayUnchecked(const WideString& Value) { displayUnchecked_ = Value; }
  bool IsDisplayCheckedStored() const;
  bool IsDisplayGrayedStored() const;
  bool IsDisplayUncheckedStored() const;
  bool FullFocusRect() const { return fullFocusRect_; }
  void SetFullFocusRect(bool Value) { SetField(fullFocusRect_, Value); }
  TBitmap* Glyph() { return GetGlyphBitmap(); }
  // The glyph without making it.
  TBitmap* GlyphOrNil() const { return glyph_; }
  // Nil frees the glyph; a bitmap is copied.
  void SetGlyph(TBitmap* Value);
  bool IsGlyphStored() const { return glyph_ && !glyph_->Empty(); }
  int GlyphCount() const { return glyphCount_; }
  void SetGlyphCount(int Value);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool Value) { SetField(multiLine_, Value); }
  TkxCheckBoxNullValueShowingStyle NullStyle() const { return nullStyle_; }
  void SetNullStyle(TkxCheckBoxNullValueShowingStyle Value) { SetField(nullStyle_, Value); }
  Variant ValueChecked() const { return valueChecked_; }
  // Refused (silently) for Null and for a value equal to one of the three.
  void SetValueChecked(const Variant& Value);
  Variant ValueGrayed() const { return valueGrayed_; }
  // Refused (silently) for a value equal to one of the three.
  void SetValueGrayed(const Variant& Value);
  Variant ValueUnchecked() const { return valueUnchecked_; }
  void SetValueUnchecked(const Variant& Value);
  bool IsValueCheckedStored() const;
  bool IsValueGrayedStored() const { return !valueGrayed_.IsNull(); }
  bool IsValueUncheckedStored() const;
  // The horizontal part of Alignment.
  TAlignment HorzAlignment() { return GetAlignment()->Horz(); }
  void SetHorzAlignment(TAlignment Value) { GetAlignment()->SetHorz(Value); }
  bool IsHorzAlignmentStored() const { return StoredAlignment()->IsHorzStored(); }

 protected:
  // "Caption", written only while the caption is marked assigned.
  void DefineProperties(TFiler* Filer) override;

 private:
  template <class T>
  void SetField(T& AField, const T& Value) {
    if (AField == Value) return;
    AField = Value;
    Changed();
  }
  bool EqualsAnyValue(const Variant& Value) const;
  void GlyphChanged(TObject* Sender);
  void ReadCaption(TReader* Reader);
  void WriteCaption(TWriter* Writer);

  bool allowGrayed_ = false;
  AnsiString caption_;
  WideString displayChecked_;
  WideString displayGrayed_;
  WideString displayUnchecked_;
  bool fullFocusRect_ = false;
  TBitmap* glyph_ = nullptr;
  int glyphCount_ = 6;
  bool multiLine_ = false;
  TkxCheckBoxNullValueShowingStyle nullStyle_ = nssGrayedChecked;
  Variant valueChecked_;
  Variant valueGrayed_;
  Variant valueUnchecked_;
};

// ---------------------------------------------------------------------------
// TkxCheckBoxProperties

class TkxCheckBoxProperties : public TkxCustomCheckBoxProperties {
  KL_CLASS_META_EXTERN(TkxCheckBoxProperties, TkxCustomCheckBoxProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomCheckBoxProperties::TkxCustomCheckBoxProperties;
};

// ---------------------------------------------------------------------------
// TkxCustomCheckBox

class TkxCustomCheckBox : public TkxCustomEdit {
  KL_CLASS_EXTERN(TkxCustomCheckBox, TkxCustomEdit)
 public:
  explicit TkxCustomCheckBox(TComponent* AOwner, bool AIsInplace = false);
  void AfterConstruction() override;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxCheckBoxProperties::StaticClass();
  }
  TkxCustomCheckBoxProperties* Properties() const {
    return static_cast<TkxCustomCheckBoxProperties*>(TkxCustomEdit::Properties());
  }
  TkxCustomCheckBoxProperties* ActiveProperties() {
    return static_cast<TkxCustomCheckBoxProperties*>(GetActiveProperties());
  }
  TkxCustomCheckBoxViewInfo* CheckViewInfo() const {
    return static_cast<TkxCustomCheckBoxViewInfo*>(ViewInfo());
  }

  // The table of virtual operations this class adds, in order.
  // The assigned caption; else the action's (when AUseAction); else Name.
  virtual void GetEffectiveCaption(bool AUseAction, AnsiString& ACaption);
  // The next state of one user action.
  virtual void Toggle();

  bool Checked() { return State() == cbsChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbsChecked : cbsUnchecked); }
  TkxCheckBoxState State();
  void SetState(TkxCheckBoxState Value);
  bool IsStateStored();
  // The Space key is held down over the box.
  bool IsSpaceHeld() const { return spaceHeld_; }

  // Editor operations.
  void Clear() override { SetChecked(false); }
  void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                        bool AEditFocused) override;
  bool CanClickWhileLoading() override;
  TkxContainerStyleValues GetHiddenStyleValues() override {
    return {csvEdges, svButtonStyle, svButtonTransparency, svPopupBorderStyle};
  }
  void StoreEditValue(const Variant& AValue, bool AIsUserAction) override;
  void PropertiesChanged(TObject* Sender) override;
  bool RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                             bool AIsMouseEvent) override;
  void SetName(const AnsiString& Value) override;

  // The caption follows the assigned caption, the action or the name.
  void SynchronizeCaption();

 protected:
  friend class TkxCheckBoxActionLink;
  void Loaded() override;
  void WndProc(TMessage& Message) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoExit() override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  TClass GetActionLinkClass() override;
  // The properties' edit size: one line, or as many as the caption needs with MultiLine.
  bool GetEditNeededHeight(int& AHeight) override;

 private:
  // The state the change notification last reported.
  void CheckStateChange(bool ARespectClickLock);
  void InvalidateCheckRect();
  void SetCheckedByAction(bool Value);
  // The action tells its new caption before it keeps it.
  void ActionCaptionChanging(const AnsiString& ACaption);

  bool captionSynchronizing_ = false;
  bool spaceHeld_ = false;
  bool inLoaded_ = false;
  bool stateStoredWhileLoading_ = false;
  TkxCheckBoxState storedState_ = cbsUnchecked;
  TkxCheckBoxState shownState_ = cbsUnchecked;
  const AnsiString* actionCaption_ = nullptr;
};

// ---------------------------------------------------------------------------
// TkxCheckBox

class TkxCheckBox : public TkxCustomCheckBox {
  KL_CLASS_META_EXTERN(TkxCheckBox, TkxCustomCheckBox, TkxCustomEditMeta)
  KL_PUBLISHED()
 public:
  using TkxCustomCheckBox::TkxCustomCheckBox;
  TkxCheckBoxProperties* Properties() const {
    return static_cast<TkxCheckBoxProperties*>(TkxCustomEdit::Properties());
  }
  void SetProperties(TkxCheckBoxProperties* Value) { TkxCustomEdit::Properties()->Assign(Value); }
};

// ---------------------------------------------------------------------------
// TkxCheckBoxActionLink

class TkxCheckBoxActionLink : public TWinControlActionLink {
  KL_CLASS_EXTERN(TkxCheckBoxActionLink, TWinControlActionLink)
 public:
  TkxCheckBoxActionLink() = default;
  ~TkxCheckBoxActionLink() override;
  void AssignClient(TObject* AClient) override;
  TkxCustomCheckBox* CheckBoxClient() const { return checkBox_; }

  bool IsCaptionLinked() override;
  bool IsCheckedLinked() override;
  void SetCaption(const AnsiString& Value) override;
  void SetChecked(bool Value) override;

 private:
  TkxCustomCheckBox* checkBox_ = nullptr;
};

// Registers the published properties class with its description.
extern const TUnitEntry kxCheckBoxUnit;

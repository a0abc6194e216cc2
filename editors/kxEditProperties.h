// The settings object of an editor kind: every behaviour setting of an
// editor lives here, not on the control, so that one object can serve a
// grid column, a repository item and the editors that use them. It is also
// the class factory of its kind and holds the value rules (display text,
// validation, alignment, read-only) a host needs without an editor control.
#pragma once

#include "Menus.h"
#include "StartupTable.h"
#include "kxContainer.h"
#include "kxEditDataBinding.h"
#include "kxEditViewInfo.h"

class TkxCustomEdit;
class TkxCustomEditMeta;
class TkxCustomEditProperties;
class TkxCustomEditViewData;
using TkxCustomEditClass = const TkxCustomEditMeta*;

using TkxEditValidateEvent =
    TEvent<void(TObject* Sender, Variant& DisplayValue, AnsiString& ErrorText, bool& Error)>;
using TkxEditButtonClickEvent = TEvent<void(TObject* Sender, int AButtonIndex)>;

// The members of the supported-operations set.
inline constexpr uint16_t esoAlwaysHotTrack = 1;
inline constexpr uint16_t esoAutoHeight = 2;
inline constexpr uint16_t esoFiltering = 4;
inline constexpr uint16_t esoHorzAlignment = 8;
inline constexpr uint16_t esoEditingButtons = 16;
inline constexpr uint16_t esoIncSearch = 32;
inline constexpr uint16_t esoSorting = 128;
inline constexpr uint16_t esoSortingByDisplayText = 256;

// The two flags of the display-format options.
inline constexpr unsigned dfoSupports = 1;
inline constexpr unsigned dfoNoCurrencyValue = 2;

// ---------------------------------------------------------------------------
// TkxEditAlignment

class TkxEditAlignment : public TPersistent {
  KL_CLASS_EXTERN(TkxEditAlignment, TPersistent)
 public:
  explicit TkxEditAlignment(TkxCustomEditProperties* AOwner) : owner_(AOwner) {}

  // Vert, Horz and the assigned flag; fires the change event.
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;

  TAlignment Horz() const { return horz_; }
  // Sets the assigned flag; silent when it was assigned and equal.
  void SetHorz(TAlignment Value);
  TkxEditVertAlignment Vert() const { return vert_; }
  void SetVert(TkxEditVertAlignment Value);
  bool IsHorzAssigned() const { return isHorzAssigned_; }
  // Forgets the assignment of Horz (its value stays).
  void Reset();
  bool IsHorzStored() const { return isHorzAssigned_; }
  bool IsVertStored() const { return vert_ != taTopJustify; }

  TNotifyEvent OnChanged;

 private:
  void DoChanged();

  TAlignment horz_ = taLeftJustify;
  bool isHorzAssigned_ = false;
  TkxCustomEditProperties* owner_;
  TkxEditVertAlignment vert_ = taTopJustify;
};

// ---------------------------------------------------------------------------
// TkxCustomEditPropertiesValues

class TkxCustomEditPropertiesValuesMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual class TkxCustomEditPropertiesValues* Create() const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomEditPropertiesValues* Create() const override;
  };
};
using TkxCustomEditPropertiesValuesClass = const TkxCustomEditPropertiesValuesMeta*;

// Which optional settings were written explicitly.
class TkxCustomEditPropertiesValues : public TPersistent {
  KL_CLASS_META_EXTERN(TkxCustomEditPropertiesValues, TPersistent, TkxCustomEditPropertiesValuesMeta)
 public:
  TkxCustomEditPropertiesValues() = default;
  void Assign(TPersistent* Source) override;
  virtual void RestoreDefaults() { ReadOnly = false; }

  bool ReadOnly = false;
};

template <class Base, class C>
TkxCustomEditPropertiesValues* TkxCustomEditPropertiesValuesMeta::Ctor<Base, C>::Create() const {
  if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) {
    return Base::Create();
  } else {
    return ::Create<C>();
  }
}

// ---------------------------------------------------------------------------
// TkxCustomEditProperties

// Class references of properties classes: the virtual constructor of the
// settings base and the class-level operations of an editor kind. A
// descendant answers one of them by declaring a static member of the same
// name (ClassGetStyleClass and so on), which hides its ancestor's.
class TkxCustomEditPropertiesMeta : public TkxInterfacedPersistentMeta {
 public:
  using TkxInterfacedPersistentMeta::TkxInterfacedPersistentMeta;
  virtual TkxCustomEditPropertiesValuesClass GetAssignedValuesClass() const = 0;
  virtual TkxCustomEditViewDataClass GetViewDataClass() const = 0;
  virtual TkxCustomEditClass GetContainerClass() const = 0;
  virtual TkxContainerStyleClass GetStyleClass() const = 0;
  virtual TkxContainerViewInfoClass GetViewInfoClass() const = 0;

  TkxCustomEditProperties* CreateProperties(TPersistent* AOwner) const;

  template <class Base, class C>
  class Ctor : public TkxInterfacedPersistentMeta::Ctor<Base, C> {
   public:
    using TkxInterfacedPersistentMeta::Ctor<Base, C>::Ctor;
    TkxCustomEditPropertiesValuesClass GetAssignedValuesClass() const override {
      return C::ClassGetAssignedValuesClass();
    }
    TkxCustomEditViewDataClass GetViewDataClass() const override {
      return C::ClassGetViewDataClass();
    }
    TkxCustomEditClass GetContainerClass() const override { return C::ClassGetContainerClass(); }
    TkxContainerStyleClass GetStyleClass() const override { return C::ClassGetStyleClass(); }
    TkxContainerViewInfoClass GetViewInfoClass() const override {
      return C::ClassGetViewInfoClass();
    }
  };
};
using TkxCustomEditPropertiesClass = const TkxCustomEditPropertiesMeta*;

class TkxCustomEditProperties : public TkxInterfacedPersistent {
  KL_CLASS_META_EXTERN(TkxCustomEditProperties, TkxInterfacedPersistent, TkxCustomEditPropertiesMeta)
 public:
  explicit TkxCustomEditProperties(TPersistent* AOwner);
  ~TkxCustomEditProperties() override;
  // The parts whose classes the final class chooses.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // From another properties object inside one change block; anything else
  // goes to the framework, which refuses it.
  void Assign(TPersistent* Source) override;

  // The class-level operations (see the metaclass).
  static TkxCustomEditPropertiesValuesClass ClassGetAssignedValuesClass() {
    return &TkxCustomEditPropertiesValues::StaticClass();
  }
  static TkxCustomEditViewDataClass ClassGetViewDataClass() {
    return &TkxCustomEditViewData::StaticClass();
  }
  static TkxCustomEditClass ClassGetContainerClass();
  // The editor style (kxEditStyles.h).
  static TkxContainerStyleClass ClassGetStyleClass();
  static TkxContainerViewInfoClass ClassGetViewInfoClass() {
    return &TkxCustomEditViewInfo::StaticClass();
  }
  TkxCustomEditPropertiesValuesClass GetAssignedValuesClass() const {
    return StaticMeta()->GetAssignedValuesClass();
  }
  TkxCustomEditViewDataClass GetViewDataClass() const { return StaticMeta()->GetViewDataClass(); }
  TkxCustomEditClass GetContainerClass() const { return StaticMeta()->GetContainerClass(); }
  TkxContainerStyleClass GetStyleClass() const { return StaticMeta()->GetStyleClass(); }
  TkxContainerViewInfoClass GetViewInfoClass() const { return StaticMeta()->GetViewInfoClass(); }

  // The table of virtual operations, in order.
  virtual void AlignmentChanged(TObject* Sender);
  virtual void SetAlignment(TkxEditAlignment* Value);
  virtual void ButtonsChanged(TObject* Sender);
  virtual bool CanValidate() { return false; }
  virtual void Changed();
  virtual bool IsValueChangeTracked() { return false; }
  virtual bool DefaultUseLeftAlignmentOnEditing() { return true; }
  virtual void FreeNotification(TComponent* AComponent) { (void)AComponent; }
  virtual TAlignment GetDefaultHorzAlignment();
  virtual unsigned GetDisplayFormatOptions() { return 0; }
  virtual void GetDefaultValidationErrorText(int AErrorKind, AnsiString& AText);
  virtual bool HasDisplayValueFormatting(bool AEditFocused);
  virtual bool AreChangeEventsSeparate() { return false; }
  virtual bool WantsTabs() { return false; }
  virtual bool CompareDisplayValues(const Variant& AEditValue1,
                                    TkxCustomEditProperties* AProperties2,
                                    const Variant& AEditValue2);
  // A new view data of GetViewDataClass for this object; the caller frees it.
  virtual TkxCustomEditViewData* CreateViewData(TkxContainerStyle* AStyle, bool AIsInplace);
  virtual WideString GetDisplayText(const Variant& AEditValue, bool AFullText);
  // esoEditingButtons when there is at least one button.
  virtual uint16_t GetSupportedOperations();
  virtual bool IsEditValueValid(Variant& AEditValue, bool AEditFocused);
  virtual bool CanResetEditValue() { return false; }
  virtual void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                   bool AEditFocused);
  virtual void RestoreDefaults();
  virtual void CopyRuntimeDataTo(TkxCustomEditProperties* AProperties) { (void)AProperties; }
  virtual void ValidateDisplayValue(Variant& ADisplayValue, AnsiString& AErrorText, bool& AError,
                                    TkxCustomEdit* AEdit);
  virtual int GetEditValueSource(bool AEditFocused);

  // The size an editor of this kind needs for a value, computed with a
  // temporary view data.
  void GetEditSize(TkxCanvas* ACanvas, TkxContainerStyle* AStyle, bool AIsInplace,
                   const Variant& AEditValue, const TkxEditSizeProperties& ASizeProperties,
                   TSize& ASize);

  // The update lock.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate(bool AInvokeChanged = true);
  void SetChangedLocked(bool Value) { changedLocked_ = Value; }
  bool IsChangedLocked() const { return changedLocked_ || updateCount_ > 0; }

  bool GetReadOnly();
  void SetReadOnly(bool Value);
  bool IsReadOnlyStored() const { return assignedValues_->ReadOnly; }
  // Refreshed from the stored alignment and the provider on every read.
  TkxEditAlignment* GetAlignment();
  TkxEditAlignment* Alignment() { return GetAlignment(); }
  bool IsAlignmentStored() const {
    return alignment_->IsHorzAssigned() || alignment_->Vert() != taTopJustify;
  }
  TkxEditAlignment* StoredAlignment() const { return alignment_; }
  // Whether an editor with these settings may change its value, asked
  // without a data binding.
  bool CanModify();
  void DoValidate(Variant& ADisplayValue, AnsiString& AErrorText, bool& ADisplayValueChanged,
                  TkxCustomEdit* AEdit, bool& AError);
  void SetDefaultValuesProvider(IkxEditDefaultValuesProvider* AProvider);
  IkxEditDefaultValuesProvider* GetDefaultValuesProvider() const { return provider_; }
  bool UsesProviderDisplayFormat();

  TkxCustomEditPropertiesValues* AssignedValues() const { return assignedValues_; }
  TkxEditButtons* Buttons() const { return buttons_; }
  void SetButtons(TkxEditButtons* Value) { buttons_->Assign(Value); }
  TkxCustomEdit* OwningEdit() const { return owningEdit_; }
  void SetOwningEdit(TkxCustomEdit* Value) { owningEdit_ = Value; }
  TkxFreeNotificator* FreeNotificator() const { return freeNotificator_; }

  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool Value);
  bool BeepOnError() const { return beepOnError_; }
  void SetBeepOnError(bool Value);
  TShortCut ClearKey() const { return clearKey_; }
  void SetClearKey(TShortCut Value);
  TShortCut ClickKey() const { return clickKey_; }
  void SetClickKey(TShortCut Value);
  bool ImmediatePost() const { return immediatePost_; }
  void SetImmediatePost(bool Value);
  bool UseLeftAlignmentOnEditing() const { return useLeftAlignmentOnEditing_; }
  void SetUseLeftAlignmentOnEditing(bool Value);
  bool UseMouseWheel() const { return useMouseWheel_; }
  void SetUseMouseWheel(bool Value);
  bool ValidateOnEnter() const { return validateOnEnter_; }
  void SetValidateOnEnter(bool Value);

  TkxEditButtonClickEvent OnButtonClick;
  TNotifyEvent OnChange;
  TNotifyEvent OnEditValueChanged;
  TkxEditValidateEvent OnValidate;
  // The single listener of the change notification: the owning editor or
  // the repository item.
  TNotifyEvent OnPropertiesChanged;

  // The program-wide list of live properties objects, oldest first.
  static const std::vector<TkxCustomEditProperties*>& Instances();

 private:
  TkxCustomEditPropertiesClass StaticMeta() const {
    return static_cast<TkxCustomEditPropertiesClass>(ClassType());
  }
  template <class T>
  void SetField(T& AField, const T& Value) {
    if (AField == Value) return;
    AField = Value;
    Changed();
  }
  void DefaultValuesProviderChanged(TObject* Sender);
  bool OwnerIsDestroying();

  bool autoSelect_ = true;
  bool beepOnError_ = false;
  TShortCut clearKey_ = 0;
  TShortCut clickKey_ = scCtrl | VK_RETURN;
  TkxCustomEdit* owningEdit_ = nullptr;
  TkxFreeNotificator* freeNotificator_ = nullptr;
  bool immediatePost_ = false;
  TkxEditAlignment* alignment_ = nullptr;
  TkxEditButtons* buttons_ = nullptr;
  bool readOnly_ = false;
  int updateCount_ = 0;
  bool useLeftAlignmentOnEditing_ = true;
  bool useMouseWheel_ = true;
  bool validateOnEnter_ = false;
  TkxEditAlignment* internalAlignment_ = nullptr;
  TkxCustomEditPropertiesValues* assignedValues_ = nullptr;
  bool changedLocked_ = false;
  IkxEditDefaultValuesProvider* provider_ = nullptr;
};

// The program-wide registry of properties classes, each with its
// description ("TextEdit|Represents a single line text editor"); made on
// first use, freed by the unit's shut-down.
TkxRegisteredClasses* GetRegisteredEditProperties();
// The text of a value as editors compare display values: empty for Null.
AnsiString EditVariantText(const Variant& V);

// Frees the registry (the editors' unit shut-down).
void FreeRegisteredEditProperties();

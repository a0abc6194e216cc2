/*
 * Keeps the three settings that editors add to a container style and decides where each value
 * comes from. A setter stores the value and marks it in the assigned set shared with the container
 * style, and that mark, not the value itself, tells a chosen setting from an inherited one.
 * Reading starts at the style, follows the styles of its controllers until one has the mark, and
 * ends at the default of the style that was asked. Direct mode cuts the controllers out of this
 * search. The controller class publishes the common style that such a chain reads.
 */
#include "kxEditStyles.h"

#include "kxEdit.h"

// ---------------------------------------------------------------------------
// TkxCustomEditStyle

TkxCustomEditStyle::TkxCustomEditStyle(TPersistent* AOwner, bool ADirectMode)
    : TkxContainerStyle(AOwner, ADirectMode) {
  popupBorder_ = true;
}

const TPropTable& TkxCustomEditStyle::PublishedProperties() {
  using S = TkxCustomEditStyle;
  static constexpr TPropInfo props[] = {
      Published<&S::AssignedValues, &S::SetAssignedValues>("AssignedValues").Stored(false),
      Published<&S::BorderStyle, &S::SetBorderStyle>("BorderStyle")
          .StoredIf<&S::IsBorderStyleStored>(),
      Published<&S::ButtonStyle, &S::SetButtonStyle>("ButtonStyle")
          .StoredIf<&S::IsButtonStyleStored>(),
      Published<&S::ButtonTransparency, &S::SetButtonTransparency>("ButtonTransparency")
          .StoredIf<&S::IsButtonTransparencyStored>(),
      Published<&S::PopupBorderStyle, &S::SetPopupBorderStyle>("PopupBorderStyle")
          .StoredIf<&S::IsPopupBorderStyleStored>(),
      Published<&S::StyleController, &S::SetStyleController>("StyleController"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// The container's answer cannot be passed on for the editor values, so bits 8 to 10 are taken from
// the stored set. Controllers are not asked here, unlike in IsValueAssigned.
TkxContainerStyleValues TkxCustomEditStyle::AssignedValues() const {
  TkxContainerStyleValues result = TkxContainerStyle::AssignedValues();
  const TkxContainerStyleValues stored = StoredAssignedValues();
  for (int i = svButtonStyle; i <= svPopupBorderStyle; ++i)
    if (stored.Contains(i)) result.Include(i);
  return result;
}

TkxCustomEdit* TkxCustomEditStyle::OwnerEdit() const {
  return dynamic_cast<TkxCustomEdit*>(Owner());
}

// Goes by the class of the controller's style, not that of the controller. The result is nullptr
// both without a controller and when its style is no editor style, and either case ends the walk
// in ReadValue and IsValueAssigned.
TkxCustomEditStyle* TkxCustomEditStyle::ControllerEditStyle() const {
  TkxStyleController* controller = TkxContainerStyle::StyleController();
  return controller ? dynamic_cast<TkxCustomEditStyle*>(controller->Style()) : nullptr;
}

// The nearest assigned style wins. If this style lacks svButtonStyle and its controller's style
// has it with btsFlat, the result is btsFlat, even when a controller further up says bts3D.
// ADefault was worked out by the style being asked, so a controller's own default does not count.
template <class T>
T TkxCustomEditStyle::ReadValue(T TkxCustomEditStyle::*AField, TkxContainerStyleValue AIndex,
                                T ADefault) {
  if (DirectMode()) return StoredAssignedValues().Contains(AIndex) ? this->*AField : ADefault;
  // SetStyleController keeps the chain free of rings, so the walk ends.
  for (TkxCustomEditStyle* s = this; s; s = s->ControllerEditStyle())
    if (s->StoredAssignedValues().Contains(AIndex)) return s->*AField;
  return ADefault;
}

// An equal value is skipped only when it is already assigned. Writing btsDefault to a fresh style
// therefore still sets the bit, and from then on hides the controller's value. The field is
// written before the bits, so that whoever hears of the change reads the new value.
template <class T>
void TkxCustomEditStyle::WriteValue(T& AField, T Value, TkxContainerStyleValue AIndex) {
  TkxContainerStyleValues assigned = StoredAssignedValues();
  if (assigned.Contains(AIndex) && AField == Value) return;
  AField = Value;
  assigned.Include(AIndex);
  // Stores the bit and runs Changed once.
  TkxContainerStyle::SetAssignedValues(assigned);
}

TkxEditButtonStyle TkxCustomEditStyle::ButtonStyle() {
  return ReadValue(&TkxCustomEditStyle::buttonStyle_, svButtonStyle, DefaultButtonStyle());
}
void TkxCustomEditStyle::SetButtonStyle(TkxEditButtonStyle Value) {
  WriteValue(buttonStyle_, Value, svButtonStyle);
}

TkxEditButtonTransparency TkxCustomEditStyle::ButtonTransparency() {
  return ReadValue(&TkxCustomEditStyle::buttonTransparency_, svButtonTransparency,
                   DefaultButtonTransparency());
}
void TkxCustomEditStyle::SetButtonTransparency(TkxEditButtonTransparency Value) {
  WriteValue(buttonTransparency_, Value, svButtonTransparency);
}

TkxEditPopupBorderStyle TkxCustomEditStyle::PopupBorderStyle() {
  return ReadValue(&TkxCustomEditStyle::popupBorderStyle_, svPopupBorderStyle,
                   DefaultPopupBorderStyle());
}
void TkxCustomEditStyle::SetPopupBorderStyle(TkxEditPopupBorderStyle Value) {
  WriteValue(popupBorderStyle_, Value, svPopupBorderStyle);
}

TkxEditStyleController* TkxCustomEditStyle::StyleController() {
  return dynamic_cast<TkxEditStyleController*>(GetStyleController());
}

void TkxCustomEditStyle::SetStyleController(TkxEditStyleController* Value) {
  TkxContainerStyle::SetStyleController(Value);
}

// Must follow the same path as ReadValue, otherwise a value could be reported as assigned while
// the default is read.
bool TkxCustomEditStyle::IsValueAssigned(TkxContainerStyleValue AValue) {
  if (AValue < svButtonStyle || AValue > svPopupBorderStyle)
    return TkxContainerStyle::IsValueAssigned(AValue);
  if (DirectMode()) return StoredAssignedValues().Contains(AValue);
  for (TkxCustomEditStyle* s = this; s; s = s->ControllerEditStyle())
    if (s->StoredAssignedValues().Contains(AValue)) return true;
  return false;
}

// The names stand in the order of the sv constants: svPopupBorderStyle is 10, so 10 - 8 picks
// names[2]. A new editor value needs its name here, the upper bound moved, and GetStyleValueCount
// raised.
bool TkxCustomEditStyle::GetStyleValueName(TkxContainerStyleValue AValue, AnsiString& AName) {
  static const char* const names[] = {"ButtonStyle", "ButtonTransparency", "PopupBorderStyle"};
  if (AValue < svButtonStyle || AValue > svPopupBorderStyle)
    return TkxContainerStyle::GetStyleValueName(AValue, AName);
  AName = names[AValue - svButtonStyle];
  return true;
}

TColor TkxCustomEditStyle::GetEffectiveColor() {
  // Only a standalone editor takes its parent's colour; in place the
  // container's rule would otherwise reach the host's colour.
  if (!DirectMode() && !IsValueAssigned(csvColor))
    if (TkxCustomEdit* edit = OwnerEdit(); edit && edit->IsInplace()) return DefaultColor();
  return TkxContainerStyle::GetEffectiveColor();
}

void TkxCustomEditStyle::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomEditStyle*>(Source);
  if (!src) {
    TkxContainerStyle::Assign(Source);
    return;
  }
  // The update bracket holds the editor fields, the container's part and the closing Changed
  // together as one change. The fields are copied raw, without the setters, so they set no bits of
  // their own.
  BeginUpdate();
  buttonStyle_ = src->buttonStyle_;
  buttonTransparency_ = src->buttonTransparency_;
  popupBorderStyle_ = src->popupBorderStyle_;
  popupBorder_ = src->popupBorder_;
  TkxContainerStyle::Assign(Source);
  Changed();
  EndUpdate();
}

// ---------------------------------------------------------------------------
// TkxEditStyleController

const TPropTable& TkxEditStyleController::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxEditStyleController::Style, &TkxEditStyleController::SetStyle>("Style"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxCustomEditStyle)
KL_CLASS_IMPL(TkxEditStyle)
KL_CLASS_IMPL(TkxEditStyleController)

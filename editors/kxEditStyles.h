// The editor style: the container style plus the three settings only
// editors have (how their buttons look, when buttons are transparent or
// hidden, how the popup window is framed), each assigned on the style or
// inherited from a style controller; and the controller that gives many
// editors one common editor style.
#pragma once

#include "kxContainer.h"

class TkxCustomEdit;
class TkxEditStyleController;

enum TkxEditBorderStyle { ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsUltraFlat };
KL_ENUM_INFO(TkxEditBorderStyle, "ebsNone", "ebsSingle", "ebsThick", "ebsFlat", "ebs3D",
             "ebsUltraFlat")
enum TkxEditButtonStyle { btsDefault, bts3D, btsFlat, btsSimple, btsHotFlat, btsUltraFlat };
KL_ENUM_INFO(TkxEditButtonStyle, "btsDefault", "bts3D", "btsFlat", "btsSimple", "btsHotFlat",
             "btsUltraFlat")
enum TkxEditButtonTransparency {
  ebtNone,
  ebtInactive,
  ebtAlways,
  ebtHideInactive,
  ebtHideUnselected
};
KL_ENUM_INFO(TkxEditButtonTransparency, "ebtNone", "ebtInactive", "ebtAlways", "ebtHideInactive",
             "ebtHideUnselected")
enum TkxEditPopupBorderStyle { epbsDefault, epbsSingle, epbsFrame3D, epbsFlat };
KL_ENUM_INFO(TkxEditPopupBorderStyle, "epbsDefault", "epbsSingle", "epbsFrame3D", "epbsFlat")

// The editor values, after the container's eight.
inline constexpr TkxContainerStyleValue svButtonStyle = 8;
inline constexpr TkxContainerStyleValue svButtonTransparency = 9;
inline constexpr TkxContainerStyleValue svPopupBorderStyle = 10;

// ---------------------------------------------------------------------------
// TkxCustomEditStyle

class TkxCustomEditStyle : public TkxContainerStyle {
  KL_CLASS_META_EXTERN(TkxCustomEditStyle, TkxContainerStyle, TPublishedMeta<TkxContainerStyleMeta>)
  KL_PUBLISHED()
 public:
  TkxCustomEditStyle(TPersistent* AOwner, bool ADirectMode);

  // From another editor style: the editor values and the popup flag, then
  // the container settings, in one change.
  void Assign(TPersistent* Source) override;

  // In direct mode the container values all count as assigned; the editor
  // values only when they were written.
  TkxContainerStyleValues AssignedValues() const;
  void SetAssignedValues(TkxContainerStyleValues Value) {
    TkxContainerStyle::SetAssignedValues(Value);
  }
  TkxEditBorderStyle BorderStyle() {
    return static_cast<TkxEditBorderStyle>(TkxContainerStyle::BorderStyle());
  }
  void SetBorderStyle(TkxEditBorderStyle Value) {
    TkxContainerStyle::SetBorderStyle(static_cast<TkxContainerBorderStyle>(Value));
  }
  TkxEditButtonStyle ButtonStyle();
  void SetButtonStyle(TkxEditButtonStyle Value);
  TkxEditButtonTransparency ButtonTransparency();
  void SetButtonTransparency(TkxEditButtonTransparency Value);
  TkxEditPopupBorderStyle PopupBorderStyle();
  void SetPopupBorderStyle(TkxEditPopupBorderStyle Value);
  // Handed to the editor's popup window when it is prepared.
  bool PopupBorder() const { return popupBorder_; }
  void SetPopupBorder(bool Value) { popupBorder_ = Value; }
  // The controller set on this style (nil for none or a plain controller).
  TkxEditStyleController* StyleController();
  void SetStyleController(TkxEditStyleController* Value);
  // The editor owning the style, or nil.
  TkxCustomEdit* OwnerEdit() const;

  bool IsBorderStyleStored() { return IsValueStored(csvBorderStyle); }
  bool IsButtonStyleStored() { return IsValueStored(svButtonStyle); }
  bool IsButtonTransparencyStored() { return IsValueStored(svButtonTransparency); }
  bool IsPopupBorderStyleStored() { return IsValueStored(svPopupBorderStyle); }

  // Introduced, after the container style's.
  virtual TkxEditButtonStyle DefaultButtonStyle() { return btsDefault; }
  virtual TkxEditButtonTransparency DefaultButtonTransparency() { return ebtNone; }
  virtual TkxEditPopupBorderStyle DefaultPopupBorderStyle() { return epbsDefault; }

  TColor GetEffectiveColor() override;
  bool IsValueAssigned(TkxContainerStyleValue AValue) override;
  int GetStyleValueCount() override { return 11; }
  bool GetStyleValueName(TkxContainerStyleValue AValue, AnsiString& AName) override;

 private:
  // The editor style of this style's controller, or nil.
  TkxCustomEditStyle* ControllerEditStyle() const;
  // Reads one editor value: own when assigned, else the controller chain's,
  // else the default.
  template <class T>
  T ReadValue(T TkxCustomEditStyle::*AField, TkxContainerStyleValue AIndex, T ADefault);
  template <class T>
  void WriteValue(T& AField, T Value, TkxContainerStyleValue AIndex);

  TkxEditButtonStyle buttonStyle_ = btsDefault;
  TkxEditButtonTransparency buttonTransparency_ = ebtNone;
  TkxEditPopupBorderStyle popupBorderStyle_ = epbsDefault;
  bool popupBorder_ = true;
};

// ---------------------------------------------------------------------------
// TkxEditStyle

// The class editors and controllers create; publishes the container settings.
class TkxEditStyle : public TkxCustomEditStyle {
  KL_CLASS_META_EXTERN(TkxEditStyle, TkxCustomEditStyle, TPublishedMeta<TkxContainerStyleMeta>)
 public:
  using TkxCustomEditStyle::TkxCustomEditStyle;
};

// ---------------------------------------------------------------------------
// TkxEditStyleController

class TkxEditStyleController : public TkxStyleController {
  KL_CLASS_META_EXTERN(TkxEditStyleController, TkxStyleController, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  using TkxStyleController::TkxStyleController;

  TkxEditStyle* Style() const { return static_cast<TkxEditStyle*>(TkxStyleController::Style()); }
  void SetStyle(TkxEditStyle* Value) { TkxStyleController::SetStyle(Value); }

  TkxContainerStyleClass GetStyleClass() override { return &TkxEditStyle::StaticClass(); }
};

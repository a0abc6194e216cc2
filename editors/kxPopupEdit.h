// The drop-down editor whose popup hosts an arbitrary control of the
// application: while the popup is open the control is taken out of its
// parent, fills the popup's client area and has the focus; when the popup
// closes (or the editor goes) the control returns to its parent with its
// alignment, bounds, visibility and, for a form, its border style.
#pragma once

#include "ControlRef.h"
#include "Forms.h"
#include "kxDropDownEdit.h"

class TkxPopupEditProperties;

// ---------------------------------------------------------------------------
// TkxCustomPopupEditProperties

class TkxCustomPopupEditProperties : public TkxCustomDropDownEditProperties {
  KL_CLASS_EXTERN(TkxCustomPopupEditProperties, TkxCustomDropDownEditProperties)
 public:
  // Auto size, 250 by 200, minimums 100 by 100, sizeable.
  explicit TkxCustomPopupEditProperties(TPersistent* AOwner);
  ~TkxCustomPopupEditProperties() override;

  static TkxCustomEditClass ClassGetContainerClass();

  void Assign(TPersistent* Source) override;
  // A freed PopupControl is forgotten.
  void FreeNotification(TComponent* AComponent) override;
  // The plain text lookup data: the popup never shows a list.
  TClass GetLookupDataClass() override;
  bool LookupDataSizesPopup() override { return false; }
  TkxCustomEditPopupWindowClass GetPopupWindowClass() override;
  bool PopupTakesFocus() override { return true; }

  // The control shown in the popup; nil once freed.
  TControl* PopupControl() const { return popupControl_; }
  void SetPopupControl(TControl* Value);

 private:
  TControlRef<TControl> popupControl_;
};

class TkxPopupEditProperties : public TkxCustomPopupEditProperties {
  KL_CLASS_META_EXTERN(TkxPopupEditProperties, TkxCustomPopupEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  // Opens as soon as a host activates the editor.
  explicit TkxPopupEditProperties(TPersistent* AOwner);
};

// ---------------------------------------------------------------------------
// The popup window and its view info

// The frame of the 3D border style is the sizeable window's, with the
// client edge lines whether the client edge is set or not.
class TkxPopupEditPopupWindowViewInfo : public TkxCustomEditPopupWindowViewInfo {
  KL_CLASS_EXTERN(TkxPopupEditPopupWindowViewInfo, TkxCustomEditPopupWindowViewInfo)
 public:
  TkxPopupEditPopupWindowViewInfo() = default;
  void DrawBorder(TkxCanvas* ACanvas, TRect& ARect) override;
};

class TkxPopupEditPopupWindow : public TkxCustomEditPopupWindow {
  KL_CLASS_META_EXTERN(TkxPopupEditPopupWindow, TkxCustomEditPopupWindow, TkxCustomEditPopupWindowMeta)
 public:
  using TkxCustomEditPopupWindow::TkxCustomEditPopupWindow;
  TkxContainerViewInfoClass GetViewInfoClass() override {
    return &TkxPopupEditPopupWindowViewInfo::StaticClass();
  }
  // The program's own control knows nothing of the popup it shows in.
  bool ChildrenLeaveCloseKeys() override { return true; }
};

// ---------------------------------------------------------------------------
// TkxCustomPopupEdit

class TkxCustomPopupEdit : public TkxCustomDropDownEdit {
  KL_CLASS_EXTERN(TkxCustomPopupEdit, TkxCustomDropDownEdit)
 public:
  using TkxCustomDropDownEdit::TkxCustomDropDownEdit;
  // The control goes back to its parent first when it is in the popup.
  ~TkxCustomPopupEdit() override;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass();

  TkxCustomPopupEditProperties* ActiveProperties() {
    return static_cast<TkxCustomPopupEditProperties*>(GetActiveProperties());
  }
  TkxCustomPopupEditProperties* Properties() const {
    return static_cast<TkxCustomPopupEditProperties*>(TkxCustomEdit::Properties());
  }
  // Whether a control is held in the popup (from preparing the popup to
  // giving the control back).
  bool HoldsPopupControl() const { return holding_; }

  // The table of virtual operations this class adds, in order.
  virtual void RestorePopupControl();
  virtual void SavePopupControlState();

  bool CanDropDown() override { return ActiveProperties()->PopupControl() != nullptr; }
  // Refuses a control that contains the editor, or the popup itself.
  void DoInitPopup() override;
  TWinControl* GetPopupFocusedControl() override;
  void CalculatePopupSize(TSize& ASize) override;
  void PreparePopupWindow() override;
  void ArrangePopupContent(const TRect& ARect) override;
  void PopupWindowClosed(TObject* Sender) override;
  // A show purged by the deactivation leaves no control in the hidden popup.
  bool Deactivate() override;

 private:
  // The control taken into the popup and its saved state; each pointer reads
  // nil once its control is freed.
  TControlRef<TControl> savedControl_;
  TAlign savedAlign_ = alNone;
  TRect savedBounds_;
  TControlRef<TWinControl> savedParent_;
  bool savedVisible_ = false;
  TFormBorderStyle savedBorderStyle_ = bsSizeable;
  bool holding_ = false;
};

class TkxPopupEdit : public TkxCustomPopupEdit {
  KL_CLASS_EXTERN(TkxPopupEdit, TkxCustomPopupEdit)
  KL_PUBLISHED()
 public:
  using TkxCustomPopupEdit::TkxCustomPopupEdit;
  TkxPopupEditProperties* ActiveProperties() {
    return static_cast<TkxPopupEditProperties*>(GetActiveProperties());
  }
  TkxPopupEditProperties* Properties() const {
    return static_cast<TkxPopupEditProperties*>(TkxCustomEdit::Properties());
  }
  // Assigns into the own properties.
  void SetProperties(TkxPopupEditProperties* Value);
};

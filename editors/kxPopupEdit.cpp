/*
 * Lends an application's control to a drop-down popup and gives it back. The properties object
 * names the control and forgets it through free notifications, while the editor moves it.
 * DoInitPopup refuses circular nesting, PreparePopupWindow saves the control's state and reparents
 * it, and RestorePopupControl undoes that on closing, deactivation, destruction or a failed
 * opening. The holding_ flag ties these together: state is saved while it is false and handed back
 * while it is true. Moving a control can run handlers that free objects, so live tokens are
 * checked between the steps.
 */
#include "kxPopupEdit.h"

#include "kxEditConsts.h"
#include "kxEditGuard.h"
#include "kxEditPartsPainting.h"

// ---------------------------------------------------------------------------
// TkxCustomPopupEditProperties

TkxCustomPopupEditProperties::TkxCustomPopupEditProperties(TPersistent* AOwner)
    : TkxCustomDropDownEditProperties(AOwner) {
  // The defaults announce no change.
  BeginUpdate();
  SetPopupAutoSize(true);
  SetPopupMinHeight(100);
  SetPopupMinWidth(100);
  SetPopupHeight(200);
  SetPopupWidth(250);
  SetPopupSizeable(true);
  EndUpdate(false);
}

TkxCustomPopupEditProperties::~TkxCustomPopupEditProperties() {
  // Drops the registration made in SetPopupControl, which must not outlive these properties.
  if (popupControl_) FreeNotificator()->RemoveSender(popupControl_);
}

TkxCustomEditClass TkxCustomPopupEditProperties::ClassGetContainerClass() {
  return &TkxPopupEdit::StaticClass();
}

TClass TkxCustomPopupEditProperties::GetLookupDataClass() {
  return &TkxCustomTextEditLookupData::StaticClass();
}

TkxCustomEditPopupWindowClass TkxCustomPopupEditProperties::GetPopupWindowClass() {
  return &TkxPopupEditPopupWindow::StaticClass();
}

void TkxCustomPopupEditProperties::SetPopupControl(TControl* Value) {
  if (popupControl_.Get() == Value) return;
  // The old control is unregistered before the new one is stored, so at most one registration
  // stands for this object. An open popup keeps its old control until PreparePopupWindow notices
  // the change.
  if (popupControl_) FreeNotificator()->RemoveSender(popupControl_);
  popupControl_ = Value;
  if (Value) FreeNotificator()->AddSender(Value);
}

void TkxCustomPopupEditProperties::FreeNotification(TComponent* AComponent) {
  TkxCustomDropDownEditProperties::FreeNotification(AComponent);
  // Cleared directly rather than through SetPopupControl, which would call RemoveSender for a
  // component that is already being freed.
  if (AComponent && AComponent == static_cast<TComponent*>(popupControl_.Get()))
    popupControl_ = nullptr;
}

void TkxCustomPopupEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomPopupEditProperties*>(Source);
  if (!src) {
    TkxCustomDropDownEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  // Runs at scope exit, so the update is closed even when the base Assign throws.
  TkxEditScopeExit end([this] { EndUpdate(); });
  TkxCustomDropDownEditProperties::Assign(Source);
  // The control is shared, not copied: afterwards both properties objects name the same one.
  SetPopupControl(src->PopupControl());
}

TkxPopupEditProperties::TkxPopupEditProperties(TPersistent* AOwner)
    : TkxCustomPopupEditProperties(AOwner) {
  SetImmediateDropDown(true);
  SetImmediatePopup(true);
}

// ---------------------------------------------------------------------------
// TkxPopupEditPopupWindowViewInfo

void TkxPopupEditPopupWindowViewInfo::DrawBorder(TkxCanvas* ACanvas, TRect& ARect) {
  if (NativeStyle || PaintedPopupBorderStyle != epbsFrame3D) {
    TkxCustomEditPopupWindowViewInfo::DrawBorder(ACanvas, ARect);
    return;
  }
  // The base's frame of this style with a client edge, whatever the setting.
  const bool clientEdge = ClientEdge;
  ClientEdge = true;
  TkxEditScopeExit restore([this, clientEdge] { ClientEdge = clientEdge; });
  TkxCustomEditPopupWindowViewInfo::DrawBorder(ACanvas, ARect);
}

// ---------------------------------------------------------------------------
// TkxCustomPopupEdit

TkxCustomPopupEdit::~TkxCustomPopupEdit() {
  // Inside a destructor this virtual call resolves to this class's version, even if a descendant
  // overrides it.
  if (holding_) RestorePopupControl();
}

TkxCustomEditPropertiesClass TkxCustomPopupEdit::ClassGetPropertiesClass() {
  return &TkxPopupEditProperties::StaticClass();
}

void TkxCustomPopupEdit::SavePopupControlState() {
  TControl* control = ActiveProperties()->PopupControl();
  // Stored even when null, so that PreparePopupWindow can compare it with the current control.
  savedControl_ = control;
  if (!control) return;
  savedAlign_ = control->Align();
  if (auto* form = dynamic_cast<TCustomForm*>(control)) {
    savedBorderStyle_ = form->BorderStyle();
    form->SetBorderStyle(bsNone);
  }
  // Read after the form's border is gone; RestorePopupControl likewise sets the bounds before it
  // gives the border back, so both steps use the same borderless frame.
  savedBounds_ = control->BoundsRect();
  savedParent_ = control->Parent();
  savedVisible_ = control->Visible();
}

void TkxCustomPopupEdit::RestorePopupControl() {
  // Cleared before anything moves, so a handler that closes the popup meanwhile does not start a
  // second restore.
  holding_ = false;
  TControl* control = savedControl_;
  savedControl_ = nullptr;
  if (!control) return;
  // The control's handlers (a resize as it moves back) may free it, or the
  // editor with its form: what it gets back is read before, and each step
  // goes on only with a live control.
  TWinControl* const parent = savedParent_.Get();
  const TAlign align = savedAlign_;
  const TRect bounds = savedBounds_;
  const TFormBorderStyle borderStyle = savedBorderStyle_;
  const bool visible = savedVisible_;
  const TLiveToken alive(control);
  // Hidden first, so the control does not show in its old parent before its alignment and bounds
  // are back.
  control->SetVisible(false);
  if (!alive) return;
  control->SetParent(parent);
  if (!alive) return;
  // Alignment goes before the bounds: while alClient is still set, the parent would stretch the
  // control over its client area.
  control->SetAlign(align);
  if (!alive) return;
  control->SetBoundsRect(bounds);
  if (!alive) return;
  if (auto* form = dynamic_cast<TCustomForm*>(control)) form->SetBorderStyle(borderStyle);
  if (alive) control->SetVisible(visible);
}

void TkxCustomPopupEdit::DoInitPopup() {
  TControl* control = ActiveProperties()->PopupControl();
  if (control) {
    bool circular = control == this || control == PopupWindow();
    // Walks up from the editor's parent. If the control is a panel holding the editor, moving it
    // into the popup would carry the editor along with it.
    for (TWinControl* p = Parent(); p && !circular; p = p->Parent()) circular = p == control;
    if (circular) throw Exception(LoadResourceStringText(&SkxEditPopupCircularReferencingError));
  }
  TkxCustomDropDownEdit::DoInitPopup();
}

TWinControl* TkxCustomPopupEdit::GetPopupFocusedControl() {
  // Null for a control without a window of its own, such as a graphic label, since that cannot
  // take the focus.
  return dynamic_cast<TWinControl*>(ActiveProperties()->PopupControl());
}

void TkxCustomPopupEdit::CalculatePopupSize(TSize& ASize) {
  TControl* control = ActiveProperties()->PopupControl();
  // The popup's content takes the control's present size, or 0 by 0 without a control.
  ASize = control ? TSize(control->Width(), control->Height()) : TSize(0, 0);
}

void TkxCustomPopupEdit::PreparePopupWindow() {
  TControl* control = ActiveProperties()->PopupControl();
  TLiveToken alive(this);
  // Another control took the place of the one in the popup.
  if (holding_ && savedControl_.Get() != control) RestorePopupControl();
  if (!alive) return;
  if (!control || !PopupWindow()) {
    TkxCustomDropDownEdit::PreparePopupWindow();
    return;
  }
  try {
    // Skipped when the control is already in the popup; saving again would record the popup itself
    // as the parent to return to.
    if (!holding_) {
      SavePopupControlState();
      // Set before the move, so that an exception from SetParent still leads to the restore below.
      holding_ = true;
      // Placed in the popup, the control is laid out anew: its resize
      // handler may free it, or the editor with its form.
      const TLiveToken controlAlive(control);
      control->SetParent(PopupWindow());
      if (controlAlive) control->SetVisible(true);
      if (!alive) return;
    }
    TkxCustomDropDownEdit::PreparePopupWindow();
    // Goes through savedControl_, which reads nil once the control is freed, because the raw
    // pointer may dangle by now.
    if (alive && savedControl_) savedControl_->SetAlign(alClient);
  } catch (...) {
    // The control never stays in a popup that does not open.
    if (alive && holding_) RestorePopupControl();
    throw;
  }
}

void TkxCustomPopupEdit::ArrangePopupContent(const TRect& ARect) {
  if (TControl* control = ActiveProperties()->PopupControl())
    control->SetBounds(ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
}

void TkxCustomPopupEdit::PopupWindowClosed(TObject* Sender) {
  TLiveToken alive(this);
  // The control leaves before the base handles the closing. Its handlers may free the editor,
  // hence the token around the base call.
  if (holding_) RestorePopupControl();
  if (alive) TkxCustomDropDownEdit::PopupWindowClosed(Sender);
}

bool TkxCustomPopupEdit::Deactivate() {
  TLiveToken alive(this);
  // Kept in a local so that it can be returned even if the editor is gone; the token guards the
  // member reads that follow.
  const bool result = TkxCustomDropDownEdit::Deactivate();
  if (alive && holding_ && !HasPopupWindow()) RestorePopupControl();
  return result;
}

// ---------------------------------------------------------------------------
// TkxPopupEdit

void TkxPopupEdit::SetProperties(TkxPopupEditProperties* Value) {
  TkxCustomEdit::Properties()->Assign(Value);
}

// ---------------------------------------------------------------------------
// Published

const TPropTable& TkxPopupEditProperties::PublishedProperties() {
  using P = TkxPopupEditProperties;
  // The defaults repeat what the two constructors set, for instance a width of 250 and a height of
  // 200. Change both places together.
  static constexpr TPropInfo props[] = {
      Published<&P::AutoSelect, &P::SetAutoSelect>("AutoSelect").Default(true),
      Published<&P::ImmediateDropDown, &P::SetImmediateDropDown>("ImmediateDropDown").Default(true),
      Published<&P::ImmediatePopup, &P::SetImmediatePopup>("ImmediatePopup").Default(true),
      Published<&P::ImmediatePost, &P::SetImmediatePost>("ImmediatePost").Default(false),
      Published<&P::PopupAutoSize, &P::SetPopupAutoSize>("PopupAutoSize").Default(true),
      Published<&P::PopupControl, &P::SetPopupControl>("PopupControl"),
      Published<&P::PopupHeight, &P::SetPopupHeight>("PopupHeight").Default(200),
      Published<&P::PopupMinHeight, &P::SetPopupMinHeight>("PopupMinHeight").Default(100),
      Published<&P::PopupMinWidth, &P::SetPopupMinWidth>("PopupMinWidth").Default(100),
      Published<&P::PopupSizeable, &P::SetPopupSizeable>("PopupSizeable").Default(true),
      Published<&P::PopupWidth, &P::SetPopupWidth>("PopupWidth").Default(250),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnCloseQuery, &P::OnCloseQuery>("OnCloseQuery"),
      Published<&P::OnCloseUp, &P::OnCloseUp>("OnCloseUp"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnInitPopup, &P::OnInitPopup>("OnInitPopup"),
      Published<&P::OnPopup, &P::OnPopup>("OnPopup"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  // A function-local static, built on the first call and shared by later ones.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxPopupEdit::PublishedProperties() {
  using E = TkxPopupEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::BeepOnEnter, &E::SetBeepOnEnter>("BeepOnEnter"),
      Published<&E::ActiveProperties, &E::SetProperties>("Properties"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// One entry for each class that the header declares with KL_CLASS_EXTERN or KL_CLASS_META_EXTERN;
// a new class needs both.
KL_CLASS_IMPL(TkxCustomPopupEditProperties)
KL_CLASS_IMPL(TkxPopupEditProperties)
KL_CLASS_IMPL(TkxPopupEditPopupWindowViewInfo)
KL_CLASS_IMPL(TkxPopupEditPopupWindow)
KL_CLASS_IMPL(TkxCustomPopupEdit)
KL_CLASS_IMPL(TkxPopupEdit)

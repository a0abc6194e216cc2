/*
 * Runs an editor whose button, keys, clicks and messages open a popup window, and keeps the
 * properties, view data and look of that popup in step with the editor. Requests to open end in
 * DropDown, which lets OnInitPopup run, lays the window out and posts the showing; the window then
 * reports back through the PopupWindow handlers. CloseUp takes the lookup item if accepted, may
 * post the value, and closes the window, after which PopupWindowClosed stores a changed size and
 * does a deferred post. The view data gets copies of the popup flags for painting and button
 * presses. Event handlers may free the editor on the way, so methods hold a TLiveToken and test it
 * before touching members again.
 */
#include "kxDropDownEdit.h"

#include "Messages.h"
#include "kxContainer.h"
#include "kxEditGuard.h"
#include "kxEditPartsPainting.h"
#include "kxVariants.h"

namespace {

// A button that has no glyph object counts the same as one whose bitmap is empty.
bool DropDownHasGlyphImage(TkxEditButton* AButton) {
  TBitmap* glyph = AButton->GlyphOrNil();
  return glyph && !glyph->Empty();
}

// The cast matters where char is signed: character 0xE9 is 233 here but would be -23 without it
// and pass for a control character. Backspace (8) and Enter (13) answer false.
bool IsDropDownPrintable(char AKey) { return static_cast<unsigned char>(AKey) >= 32; }

}  // namespace

// ---------------------------------------------------------------------------
// TkxCustomDropDownEditProperties

TkxCustomDropDownEditProperties::TkxCustomDropDownEditProperties(TPersistent* AOwner)
    : TkxCustomMaskEditProperties(AOwner) {}

// The button is added once the base is complete, and the glyph index is read only after that, so
// it can point at the new drop-down button.
void TkxCustomDropDownEditProperties::AfterConstruction() {
  TkxCustomMaskEditProperties::AfterConstruction();
  Buttons()->Add()->SetKind(bkDown);
  glyphButtonIndex_ = GetDropDownButtonIndex();
}

TkxCustomEditViewDataClass TkxCustomDropDownEditProperties::ClassGetViewDataClass() {
  return &TkxCustomDropDownEditViewData::StaticClass();
}

TkxCustomEditClass TkxCustomDropDownEditProperties::ClassGetContainerClass() {
  return &TkxCustomDropDownEdit::StaticClass();
}

// Answers null for a missing collection or an index out of range, and callers rely on that instead
// of checking themselves. With two buttons, 0 and 1 give a button while -1 and 2 give null.
TkxEditButton* TkxCustomDropDownEditProperties::ButtonAt(int AIndex) {
  TkxEditButtons* buttons = Buttons();
  if (!buttons || AIndex < 0 || AIndex >= buttons->Count()) return nullptr;
  return buttons->Items(AIndex);
}

// The kind follows the image: a button with one becomes bkGlyph, and a bkGlyph button that lost
// its image goes back to bkDown. Another kind without an image is left as it is.
void TkxCustomDropDownEditProperties::SyncButtonKind(TkxEditButton* AButton) {
  if (DropDownHasGlyphImage(AButton))
    AButton->SetKind(bkGlyph);
  else if (AButton->Kind() == bkGlyph)
    AButton->SetKind(bkDown);
}

TBitmap* TkxCustomDropDownEditProperties::ButtonGlyph() {
  TkxEditButton* button = ButtonAt(glyphButtonIndex_);
  return button ? button->Glyph() : nullptr;
}

// The kind is settled after the image is stored because SyncButtonKind looks at the button's
// current glyph. Without a button at the glyph index the call does nothing.
void TkxCustomDropDownEditProperties::SetButtonGlyph(TBitmap* Value) {
  TkxEditButton* button = ButtonAt(glyphButtonIndex_);
  if (!button) return;
  button->SetGlyph(Value);
  SyncButtonKind(button);
}

// Moves the image from the old glyph button to the new one. The new button must take it before the
// old one is cleared, since the old button's bitmap is the source. Going from 0 to 1, button 1
// receives the image of button 0, then button 0 is emptied.
void TkxCustomDropDownEditProperties::SetGlyphButtonIndex(int AIndex) {
  if (AIndex == glyphButtonIndex_) return;
  TkxEditButton* old = ButtonAt(glyphButtonIndex_);
  if (TkxEditButton* button = ButtonAt(AIndex)) {
    button->SetGlyph(old ? old->GlyphOrNil() : nullptr);
    button->SetKind(bkGlyph);
  }
  if (old) old->SetGlyph(nullptr);
  glyphButtonIndex_ = AIndex;
}

void TkxCustomDropDownEditProperties::SetPopupAlignment(TAlignment Value) {
  SetChanging(popupAlignment_, Value);
}

void TkxCustomDropDownEditProperties::SetPopupClientEdge(bool Value) {
  SetChanging(popupClientEdge_, Value);
}

void TkxCustomDropDownEditProperties::SetPopupSizeable(bool Value) {
  SetChanging(popupSizeable_, Value);
}

void TkxCustomDropDownEditProperties::SetPopupSysPanelStyle(bool Value) {
  SetChanging(popupSysPanelStyle_, Value);
}

// The height is held at or above the minimum: with a minimum of 100, a value of 60 becomes 100.
void TkxCustomDropDownEditProperties::SetPopupHeight(int Value) {
  popupHeight_ = Value < popupMinHeight_ ? popupMinHeight_ : Value;
}

// Zero is exempt from the minimum and is kept as it is. With a minimum of 50, a value of 30
// becomes 50, while 0 stays 0 and -5 becomes 0.
void TkxCustomDropDownEditProperties::SetPopupWidth(int Value) {
  if (Value < 0) Value = 0;
  if (Value > 0 && Value < popupMinWidth_) Value = popupMinWidth_;
  popupWidth_ = Value;
}

// The new minimum is stored first, then the present height goes through its setter again to meet
// it. Raising the minimum from 100 to 200 lifts a height of 150 to 200; lowering it again leaves
// the height at 200.
void TkxCustomDropDownEditProperties::SetPopupMinHeight(int Value) {
  popupMinHeight_ = Value < 0 ? 0 : Value;
  SetPopupHeight(popupHeight_);
}

// Works as for the height, except that a width of 0 survives a raised minimum.
void TkxCustomDropDownEditProperties::SetPopupMinWidth(int Value) {
  popupMinWidth_ = Value < 0 ? 0 : Value;
  SetPopupWidth(popupWidth_);
}

// The drop-down button's kind is brought in line with its glyph before the change is passed on.
// Should setting the kind lead back here, inChanged_ makes the nested call skip that step and go
// straight to the base, which ends the recursion. The guard clears the flag on an exception too.
void TkxCustomDropDownEditProperties::Changed() {
  if (!inChanged_) {
    inChanged_ = true;
    TkxEditScopeExit reset([this] { inChanged_ = false; });
    if (TkxEditButton* button = ButtonAt(GetDropDownButtonIndex())) SyncButtonKind(button);
  }
  TkxCustomMaskEditProperties::Changed();
}

// A source of another class gets only the base treatment; the settings below exist only in a
// drop-down source.
void TkxCustomDropDownEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TkxCustomDropDownEditProperties*>(Source);
  if (!source) {
    TkxCustomMaskEditProperties::Assign(Source);
    return;
  }
  // The whole copy counts as one update, and the guard ends it even if a setter raises.
  BeginUpdate();
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  TkxCustomMaskEditProperties::Assign(Source);
  // The image is read through the source's glyph index and stored through this object's own, and
  // the two may differ.
  TkxEditButton* sourceButton = source->ButtonAt(source->glyphButtonIndex_);
  SetButtonGlyph(sourceButton ? sourceButton->GlyphOrNil() : nullptr);
  SetImmediateDropDown(source->ImmediateDropDown());
  SetImmediatePopup(source->ImmediatePopup());
  SetPopupAlignment(source->PopupAlignment());
  SetPopupAutoSize(source->PopupAutoSize());
  SetPopupClientEdge(source->PopupClientEdge());
  // The minimums must come before the sizes, because the size setters clamp against this object's
  // minimums. With an old minimum of 100 here and a source of minimum 20 and height 60, copying
  // the height first would store 100.
  SetPopupMinHeight(source->PopupMinHeight());
  SetPopupMinWidth(source->PopupMinWidth());
  SetPopupHeight(source->PopupHeight());
  SetPopupWidth(source->PopupWidth());
  SetPopupSizeable(source->PopupSizeable());
  SetPopupSysPanelStyle(source->PopupSysPanelStyle());
  OnCloseQuery = source->OnCloseQuery;
  OnCloseUp = source->OnCloseUp;
  OnInitPopup = source->OnInitPopup;
  OnPopup = source->OnPopup;
}

// ---------------------------------------------------------------------------
// TkxCustomDropDownEditViewData

bool TkxCustomDropDownEditViewData::CanPressButton(TkxCustomEditViewInfo* AViewInfo,
                                                   int AButtonIndex) {
  // Refuses a press on the drop-down button while the popup is open under the mouse, so that the
  // press that dismisses the popup does not open it again through DoButtonDown.
  if (PopupOpenUnderMouse && AViewInfo && AButtonIndex >= 0 &&
      AButtonIndex < AViewInfo->ButtonCount()) {
    auto* props = static_cast<TkxCustomDropDownEditProperties*>(Properties);
    // AButtonIndex is a position in ButtonsInfo, while the properties count in the button
    // collection. The entry's ButtonIndex translates between them, so the two numbers must not be
    // compared directly.
    if (AViewInfo->ButtonsInfo[AButtonIndex]->ButtonIndex == props->GetDropDownButtonIndex())
      return false;
  }
  return TkxCustomTextEditViewData::CanPressButton(AViewInfo, AButtonIndex);
}

void TkxCustomDropDownEditViewData::Calculate(TkxCanvas* ACanvas, const TRect& ABounds,
                                              const TPoint& P, int Button, TShiftState Shift,
                                              TkxCustomEditViewInfo* AViewInfo,
                                              bool AIsMouseEvent) {
  TkxCustomTextEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo,
                                       AIsMouseEvent);
  auto* vi = static_cast<TkxCustomTextEditViewInfo*>(AViewInfo);
  auto* props = static_cast<TkxCustomDropDownEditProperties*>(Properties);
  // A focused fixed-list editor has no text caret to show its state, so it is given the selected
  // look while the popup is closed. In-place editors are left out, and so is an incremental search
  // in progress, whose found part is shown as the selection.
  const bool fixedList = props->GetEditingStyle() == esFixedList;
  bool searching = false;
  if (auto* edit = dynamic_cast<TkxCustomTextEdit*>(Edit))
    searching = fixedList && props->FixedListIncrementalSearch() && edit->FindSelection();
  if (!IsInplace && !searching && fixedList && vi->Focused && !PopupOpen) vi->SelectedLook = true;
}

// ---------------------------------------------------------------------------
// TkxEditPopupControlLookAndFeel

TkxEditPopupControlLookAndFeel::TkxEditPopupControlLookAndFeel(TPersistent* AOwner)
    : TkxLookAndFeel(AOwner), edit_(dynamic_cast<TkxCustomDropDownEdit*>(AOwner)) {}

// In place, the kind comes from the editor's style. Standing alone, it is derived from the style
// of the first button as calculated for drawing, with lfStandard when there is no button. Without
// a drop-down editor as owner the plain behaviour holds.
TkxLookAndFeelKind TkxEditPopupControlLookAndFeel::GetEffectiveKind() const {
  if (!edit_) return TkxLookAndFeel::GetEffectiveKind();
  if (edit_->IsInplace()) {
    TkxCustomEditStyle* style = edit_->Style();
    return style && style->LookAndFeel() ? style->LookAndFeel()->Kind() : lfStandard;
  }
  TkxCustomEditViewInfo* vi = edit_->EditViewInfo();
  if (!vi || vi->ButtonCount() == 0) return lfStandard;
  switch (vi->ButtonsInfo[0]->Style) {
    case btsFlat:
    case btsSimple:
    case btsHotFlat:
      return lfFlat;
    case btsUltraFlat:
      return lfUltraFlat;
    default:
      return lfStandard;
  }
}

bool TkxEditPopupControlLookAndFeel::GetEffectiveNativeStyle() const {
  if (!edit_) return TkxLookAndFeel::GetEffectiveNativeStyle();
  TkxCustomEditViewInfo* vi = edit_->EditViewInfo();
  return vi && vi->NativeStyle;
}

// Compares what the editor now calls for with the current values and reports only the ones that
// differ. Changed is called even when the set stays empty.
void TkxEditPopupControlLookAndFeel::SynchronizeWithEditor() {
  TkxLookAndFeelValues changed;
  if (GetEffectiveKind() != Kind()) changed.Include(lfvKind);
  if (GetEffectiveNativeStyle() != NativeStyle()) changed.Include(lfvNativeStyle);
  Changed(changed);
}

// ---------------------------------------------------------------------------
// TkxCustomDropDownInnerEdit

void TkxCustomDropDownInnerEdit::KeyUp(WORD& Key, TShiftState Shift) {
  // The base receives Key by reference and may alter it, so the test for Alt below needs this
  // copy.
  const WORD key = Key;
  TLiveToken alive(this);
  TkxCustomInnerTextEdit::KeyUp(Key, Shift);
  if (!alive || key != VK_MENU || !HandleAllocated()) return;
  if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl)) return;
  // Releasing Alt after digits on the numeric keypad makes Windows queue a WM_CHAR. Characters
  // waiting for this window are removed here, before the message loop can deliver them to the
  // edit.
  MSG msg;
  while (PeekMessageA(&msg, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE)) {
  }
}

void TkxCustomDropDownInnerEdit::WndProc(TMessage& Message) {
  // A result of 1 refuses the hint, so it does not appear over an open popup. The editor's own
  // WndProc does the same for the outer control.
  if (Message.Msg == CM_HINTSHOW) {
    auto* edit = dynamic_cast<TkxCustomEdit*>(Edit());
    if (edit && edit->HasPopupWindow()) {
      Message.Result = 1;
      return;
    }
  }
  TkxCustomInnerTextEdit::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TkxCustomDropDownEdit: life

TkxCustomDropDownEdit::TkxCustomDropDownEdit(TComponent* AOwner, bool AIsInplace)
    : TkxCustomMaskEdit(AOwner, AIsInplace) {}

void TkxCustomDropDownEdit::AfterConstruction() {
  TkxCustomMaskEdit::AfterConstruction();
  // The popup window comes into being while the editor counts as being made.
  const bool creating = IsCreating();
  // The previous flag is put back by the guard, also when creating the window raises.
  SetCreating(true);
  {
    TkxEditScopeExit restore([this, creating] { SetCreating(creating); });
    // While designing there is no popup window, so popupWindow_ stays null and the other methods
    // must test it before use.
    if (!ComponentState().Contains(csDesigning)) CreatePopupWindow();
  }
  // This object exists only from here on, so StyleChanged and RefreshContainerState, which can run
  // earlier, test it for null.
  popupLookAndFeel_ = Create<TkxEditPopupControlLookAndFeel>(this);
  popupLookAndFeel_->OnChanged =
      TkxLookAndFeelChangedEvent(this, &TkxCustomDropDownEdit::PopupLookAndFeelChanged);
}

// The list is detached before the base begins to take the editor down, while the lookup data can
// still be reached.
void TkxCustomDropDownEdit::BeforeDestruction() {
  if (ILookupData()) ILookupData()->DetachList();
  TkxCustomMaskEdit::BeforeDestruction();
}

TkxCustomDropDownEdit::~TkxCustomDropDownEdit() {
  FreeAndNil(popupLookAndFeel_);
  if (popupWindow_) {
    // The member is cleared and the handlers are emptied before the window is freed. If it closes
    // while going away, it cannot call back into an editor that is already partly destroyed, and
    // HasPopupWindow answers false.
    TkxCustomEditPopupWindow* popup = popupWindow_;
    popupWindow_ = nullptr;
    popup->OnAfterClose = {};
    popup->OnBeforeClose = {};
    popup->OnAfterShow = {};
    popup->OnBeforeShow = {};
    popup->OnCloseQuery = {};
    popup->Free();
  }
}

// The active properties choose the window class, and the editor connects itself to the window's
// five events. Only a standalone editor asks for a topmost window.
void TkxCustomDropDownEdit::CreatePopupWindow() {
  popupWindow_ = ActiveProperties()->GetPopupWindowClass()->CreatePopup(this);
  popupWindow_->SetCaptureFocus(ActiveProperties()->PopupTakesFocus());
  popupWindow_->SetTopMost(!IsInplace());
  popupWindow_->SetBiDiMode(BiDiMode());
  popupWindow_->OnCloseQuery =
      TCloseQueryEvent(this, &TkxCustomDropDownEdit::PopupWindowCloseQuery);
  popupWindow_->OnAfterClose = TNotifyEvent(this, &TkxCustomDropDownEdit::PopupWindowClosed);
  popupWindow_->OnBeforeClose = TNotifyEvent(this, &TkxCustomDropDownEdit::PopupWindowClosing);
  popupWindow_->OnAfterShow = TNotifyEvent(this, &TkxCustomDropDownEdit::PopupWindowShowed);
  popupWindow_->OnBeforeShow = TNotifyEvent(this, &TkxCustomDropDownEdit::PopupWindowShowing);
}

// ---------------------------------------------------------------------------
// Opening and closing

bool TkxCustomDropDownEdit::UsesLookupData() {
  // Callers test this before using ILookupData(), which may be null. The properties can also
  // decline lookup data that exists.
  return ILookupData() && ActiveProperties()->UsesLookupData();
}

bool TkxCustomDropDownEdit::HasPopupWindow() {
  // Answers whether the popup is shown, not whether the window object exists: a created but hidden
  // window gives false.
  return popupWindow_ && popupWindow_->IsPopupShown();
}

// Does nothing when the popup is already in the wanted state. Closing this way does not accept the
// selected item.
void TkxCustomDropDownEdit::SetDroppedDown(bool Value) {
  if (Value == HasPopupWindow()) return;
  if (Value)
    DropDown();
  else
    CloseUp(false);
}

// The bounds start out relative to the editor and are moved into its parent's coordinates, the
// control SetupPopupWindow names as the owner of the bounds. For an editor at (10, 40), a
// rectangle from (0, 0) to (100, 21) becomes (10, 40) to (110, 61).
TRect TkxCustomDropDownEdit::GetPopupAnchorRect() {
  TRect R;
  GetEditPopupAnchorBounds(EditViewInfo(), R);
  OffsetRect(R.Ptr(), Left(), Top());
  return R;
}

// There is no size to give at this level; a descendant whose popup asks for one has to override
// this.
void TkxCustomDropDownEdit::CalculatePopupSize(TSize&) { AbstractError(ClassName().c_str()); }

void TkxCustomDropDownEdit::DoInitPopup() {
  if (ActiveProperties()->OnInitPopup) ActiveProperties()->OnInitPopup(this);
}

void TkxCustomDropDownEdit::DoPopup() {
  if (ActiveProperties()->OnPopup) ActiveProperties()->OnPopup(this);
}

TWinControl* TkxCustomDropDownEdit::GetPopupFocusedControl() {
  // Focus goes to the lookup list only if the list fills the popup, the popup takes focus and the
  // list really exists. Otherwise the inner control keeps it, so typing goes on in the editor.
  TkxCustomDropDownEditProperties* props = ActiveProperties();
  if (UsesLookupData() && props->LookupDataSizesPopup() && props->PopupTakesFocus())
    if (TWinControl* list = ILookupData()->GetList()) return list;
  return InnerControl();
}

void TkxCustomDropDownEdit::InitializeLookupList() {
  // The list lives in the popup window, so nothing is made without that window. This runs when the
  // handle is created and again before the popup is laid out.
  if (!ILookupData() || ComponentState().Contains(csDesigning) ||
      !ActiveProperties()->LookupDataSizesPopup() || !popupWindow_)
    return;
  ILookupData()->CreateList(popupWindow_);
}

void TkxCustomDropDownEdit::SetupPopupWindow() {
  TkxCustomDropDownEditProperties* props = ActiveProperties();
  TkxCustomEditPopupWindow* popup = popupWindow_;
  popup->SetOwnerBoundsControl(Parent());
  switch (props->PopupAlignment()) {
    case taRightJustify:
      popup->SetAlignHorz(2);
      break;
    case taCenter:
      popup->SetAlignHorz(1);
      break;
    default:
      popup->SetAlignHorz(0);
      break;
  }
  popup->SetClientEdge(props->PopupClientEdge());
  popup->SetMinHeight(props->PopupMinHeight());
  popup->SetMinWidth(props->PopupMinWidth());
  popup->SetAutoSize(props->PopupAutoSize());
  popup->SetSizeable(props->PopupSizeable());
  popup->SetSysPanelStyle(props->PopupSysPanelStyle());
  auto* data = dynamic_cast<TkxCustomDropDownEditData*>(EditData());
  // An in-place editor with a sizeable popup uses the size kept in its edit data, where
  // PopupWindowClosed stores what the user dragged. The size thus belongs to that data and does
  // not alter properties that other cells may share.
  if (IsInplace() && props->PopupSizeable() && data) {
    popup->SetPopupWidth(data->PopupWidth);
    popup->SetPopupHeight(data->PopupHeight);
  } else {
    popup->SetPopupWidth(props->PopupWidth());
    popup->SetPopupHeight(props->PopupHeight());
  }
  popup->SetCloseButton(Style()->PopupBorder());
  // The border, native style and shadow are taken from the calculated view info, so the popup
  // matches the editor as it is drawn now.
  TkxCustomEditViewInfo* vi = EditViewInfo();
  popup->SetPaintedPopupBorderStyle(vi->PopupBorderStyle);
  popup->SetNativeStyle(vi->NativeStyle);
  popup->SetShadow(vi->Shadow);
}

void TkxCustomDropDownEdit::ArrangePopupContent(const TRect& ARect) {
  if (ILookupData()) ILookupData()->SetListBounds(ARect);
}

// Also called by PropertiesChanged to lay out a popup that is already open.
void TkxCustomDropDownEdit::PreparePopupWindow() {
  if (!popupWindow_) return;
  popupWindow_->SetCaptureFocus(ActiveProperties()->PopupTakesFocus());
  // The list's measuring and drawing handlers may free the editor.
  TLiveToken alive(this);
  InitializeLookupList();
  if (!alive) return;
  // The steps build on one another: the settings are needed for the size, the size for the
  // position, and the client rectangle used for the content is read only after the layout is
  // recalculated for the final bounds.
  SetupPopupWindow();
  popupWindow_->CalculateSize();
  if (!alive) return;
  TPoint P;
  popupWindow_->CalculatePosition(P);
  // The content's resize handler may free the editor with its popup.
  popupWindow_->SetBounds(P.X, P.Y, popupWindow_->Width(), popupWindow_->Height());
  if (!alive) return;
  popupWindow_->RecalculateLayout();
  ArrangePopupContent(popupWindow_->GetViewInfo()->ClientRect);
  if (!alive) return;
  UpdatePopupWindowRegion(popupWindow_, popupWindow_->GetViewInfo(), this);
}

void TkxCustomDropDownEdit::DropDown() {
  // A step: the handlers of the popup's content may free the editor.
  RunStep(this, [&] {
    TLiveToken alive(this);
    // OnInitPopup runs first, so its handler can still change what the popup will show.
    // CanDropDown is asked afterwards and sees the result.
    DoInitPopup();
    if (!alive || !CanDropDown() || !popupWindow_) return;
    // The lookup data hears of the opening before the window is measured.
    if (UsesLookupData()) ILookupData()->DropDown();
    PreparePopupWindow();
    if (!alive) return;
    // The showing is posted, so HasPopupWindow may still be false when this returns. Deactivate
    // removes a request that is still waiting.
    popupWindow_->PostPopup(GetPopupFocusedControl());
  });
}

// The types are compared as well as the values, so a change from the number 1 to the string "1"
// counts as a new key whatever VarEquals makes of it. ILookupData() must not be null here.
void TkxCustomDropDownEdit::ClickIfKeyChanged(const Variant& APrevKey) {
  const Variant key = ILookupData()->GetCurrentKey();
  if (VarType(key) != VarType(APrevKey) || !VarEquals(key, APrevKey)) DoClick();
}

void TkxCustomDropDownEdit::CloseUp(bool AAccept) {
  // A step: the content's handlers, as it goes back, may free the editor.
  RunStep(this, [&] {
    // With no popup shown nothing happens at all, so no item is taken and no value is posted.
    // Callers such as DoExit can therefore call this freely.
    if (!HasPopupWindow()) return;
    TLiveToken alive(this);
    {
      // Change events stay locked while the item is taken and the value posted. The unlocking
      // guard tests the token, since a handler may have freed the editor meanwhile.
      LockChangeEvents(true);
      TkxEditScopeExit unlock([this, &alive] {
        if (alive) LockChangeEvents(false);
      });
      if (AAccept) {
        if (UsesLookupData()) {
          // The key is read before SelectItem, to tell afterwards whether the choice really
          // changed.
          const Variant prevKey = ILookupData()->GetCurrentKey();
          {
            // Clicks are locked during the selection so that it raises none of its own;
            // ClickIfKeyChanged then raises a single one if the key differs.
            LockClick(true);
            TkxEditScopeExit unlockClick([this, &alive] {
              if (alive) LockClick(false);
            });
            ILookupData()->SelectItem();
          }
          if (!alive) return;
          if (ModifiedAfterEnter()) ClickIfKeyChanged(prevKey);
          if (!alive) return;
        }
        // The value is posted here, before the window closes, unless the properties defer it. In
        // that case PopupWindowClosed posts it after OnCloseUp.
        if (!ActiveProperties()->DefersPostToCloseUp() && ActiveProperties()->ImmediatePost() &&
            CanPostEditValue())
          PostEditValue(true);
      }
    }
    if (alive && popupWindow_) popupWindow_->ClosePopup(false);
  });
}

void TkxCustomDropDownEdit::PopupWindowClosed(TObject*) {
  TLiveToken alive(this);
  TkxCustomDropDownEditProperties* props = ActiveProperties();
  // A size changed by the user is kept for the next opening: in the edit data for an in-place
  // editor, otherwise in the properties, whose setters apply the minimums.
  if (props->PopupSizeable() && popupSizeChanged_) {
    auto* data = dynamic_cast<TkxCustomDropDownEditData*>(EditData());
    if (IsInplace()) {
      if (data) {
        data->PopupSizeChanged = true;
        data->PopupWidth = popupWindow_->Width();
        data->PopupHeight = popupWindow_->Height();
      }
    } else {
      props->SetPopupWidth(popupWindow_->Width());
      props->SetPopupHeight(popupWindow_->Height());
    }
  }
  // The lookup data is told of the closing before OnCloseUp, so the handler finds it already
  // closed up.
  if (UsesLookupData()) ILookupData()->CloseUp();
  if (EditingStyle() == esFixedList) ShortRefreshContainer(false);
  if (!alive) return;
  if (props->OnCloseUp) props->OnCloseUp(this);
  if (!alive) return;
  // CloseUp has released its own lock by the time it closes the window, so the deferred post needs
  // a new one.
  LockChangeEvents(true);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockChangeEvents(false);
  });
  // Unlike the post in CloseUp, this one happens only if the edit validates.
  if (props->DefersPostToCloseUp() && props->ImmediatePost() && CanPostEditValue() &&
      ValidateEdit(true))
    PostEditValue(false);
}

void TkxCustomDropDownEdit::PopupWindowCloseQuery(TObject*, bool& CanClose) {
  if (ActiveProperties()->OnCloseQuery) ActiveProperties()->OnCloseQuery(this, CanClose);
}

void TkxCustomDropDownEdit::PopupWindowShowed(TObject*) {
  TLiveToken alive(this);
  ShortRefreshContainer(false);
  if (!alive || !popupWindow_) return;
  // The layout is calculated again now that the window is shown, and the content is placed before
  // OnPopup runs.
  popupWindow_->CalculateViewInfo();
  ArrangePopupContent(popupWindow_->GetViewInfo()->ClientRect);
  DoPopup();
  if (!alive) return;
  UpdateDrawValue();
  TkxCustomDropDownEditProperties* props = ActiveProperties();
  if (UsesLookupData() && FindSelection() && props->ImmediateDropDown() &&
      props->PopupTakesFocus()) {
    // Only the text before the caret is handed over as what was typed: with "Berlin" and SelStart
    // 3, the list receives "Ber". The lower bound of 0 matters because a negative start would turn
    // into a huge length and pass the whole text.
    const AnsiString text = WideStringToString(GetDisplayText());
    ILookupData()->DroppedDown(text.substr(0, static_cast<size_t>(std::max(0, SelStart()))));
  }
}

// ---------------------------------------------------------------------------
// The editor's operations

bool TkxCustomDropDownEdit::Focused() { return TkxCustomMaskEdit::Focused() || HasPopupWindow(); }

bool TkxCustomDropDownEdit::IsLookupNavigationEnabled(bool AByMouseWheel) {
  // In place with the popup closed, keys do not move through the lookup items, but the mouse wheel
  // still may.
  if (!InnerControl()) return false;
  if (IsInplace() && !AByMouseWheel && !HasPopupWindow()) return false;
  return true;
}

bool TkxCustomDropDownEdit::IsButtonClickKey(WORD Key, TShiftState Shift) {
  if (TkxCustomMaskEdit::IsButtonClickKey(Key, Shift)) return true;
  // While an in-place popup is open, keys outside the plain character range, or pressed with Alt
  // or Ctrl, count as button click keys too. Enter (13) does, while A (65) without modifiers does
  // not.
  if (IsInplace() && HasPopupWindow())
    return Shift.Contains(ssAlt) || Shift.Contains(ssCtrl) || Key < 32 || Key > 255;
  return false;
}

bool TkxCustomDropDownEdit::SendsActivationKey(char Key) {
  // False only when typing opens the popup, the popup takes the focus and the key is not Enter.
  // ActivateByKey then sends the character to the popup instead.
  if (!ActiveProperties()->ImmediateDropDown()) return true;
  return !(ActiveProperties()->PopupTakesFocus() && Key != '\r');
}

// The button only opens the popup here; when it is already open, SetDroppedDown returns at once.
void TkxCustomDropDownEdit::DoButtonDown(int AButtonIndex) {
  TLiveToken alive(this);
  TkxCustomMaskEdit::DoButtonDown(AButtonIndex);
  if (alive && AButtonIndex >= 0 && AButtonIndex < EditViewInfo()->ButtonCount() &&
      EditViewInfo()->ButtonsInfo[AButtonIndex]->ButtonIndex ==
          ActiveProperties()->GetDropDownButtonIndex())
    SetDroppedDown(true);
}

void TkxCustomDropDownEdit::PropertiesChanged(TObject* Sender) {
  // A size dragged earlier no longer counts once the popup cannot be resized.
  if (!ActiveProperties()->PopupSizeable()) popupSizeChanged_ = false;
  if (HasPopupWindow()) PreparePopupWindow();
  TkxCustomMaskEdit::PropertiesChanged(Sender);
}

// The data starts with the sizes from the properties because SetupPopupWindow reads them from here
// for a sizeable in-place popup, even before the user has resized it.
void TkxCustomDropDownEdit::ResetEditData(TkxCustomEditData* AEditData) {
  TkxCustomMaskEdit::ResetEditData(AEditData);
  if (auto* data = dynamic_cast<TkxCustomDropDownEditData*>(AEditData)) {
    data->PopupSizeChanged = false;
    data->PopupWidth = ActiveProperties()->PopupWidth();
    data->PopupHeight = ActiveProperties()->PopupHeight();
  }
}

TkxCustomEditViewData* TkxCustomDropDownEdit::CreateViewData() {
  TkxCustomEditViewData* viewData = TkxCustomMaskEdit::CreateViewData();
  // The view data works on copies of the popup state: Calculate reads the first flag for the
  // selected look, CanPressButton the second to refuse a press.
  if (auto* data = dynamic_cast<TkxCustomDropDownEditViewData*>(viewData)) {
    data->PopupOpen = HasPopupWindow();
    data->PopupOpenUnderMouse = popupOpenUnderMouse_;
  }
  return viewData;
}

void TkxCustomDropDownEdit::StyleChanged(TObject* Sender) {
  if (HandleAllocated() && popupLookAndFeel_) popupLookAndFeel_->SynchronizeWithEditor();
  TkxCustomMaskEdit::StyleChanged(Sender);
}

bool TkxCustomDropDownEdit::RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                                                  bool AIsMouseEvent) {
  TLiveToken alive(this);
  const bool result = TkxCustomMaskEdit::RefreshContainerState(P, Button, Shift, AIsMouseEvent);
  if (!alive) return result;
  TkxCustomEditViewInfo* vi = EditViewInfo();
  // While the view captures the mouse, the popup stays open only as long as one of the buttons is
  // in the pressed state.
  if (HasPopupWindow() && vi->CapturesMouse) {
    bool pressed = false;
    for (TkxEditButtonViewInfo* b : vi->ButtonsInfo) pressed = pressed || b->State == ebsPressed;
    if (!pressed) CloseUp(false);
    if (!alive) return result;
  }
  // The flag is left alone during a left press, so it still tells how things stood just before it.
  // If the popup was open with the mouse over the editor, the press may close it, yet the flag
  // stays true and keeps CanPressButton and MouseDown from opening it again. The next other mouse
  // event sets it anew.
  if (AIsMouseEvent && !(Button == 1 && Shift.Contains(ssLeft)))
    popupOpenUnderMouse_ = HasPopupWindow() && vi->ContainerState.Contains(csHotTrack);
  if (popupLookAndFeel_) popupLookAndFeel_->SynchronizeWithEditor();
  return result;
}

// ---------------------------------------------------------------------------
// Keys

void TkxCustomDropDownEdit::DoEditKeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  const bool alt = Shift.Contains(ssAlt);
  // Alt+Up, Alt+Down and F4 without Alt toggle the popup, and closing it this way accepts the
  // selected item. Alt+F4 is left to the base.
  if (((Key == VK_UP || Key == VK_DOWN) && alt) || (Key == VK_F4 && !alt)) {
    Key = 0;
    if (HasPopupWindow())
      CloseUp(true);
    else
      DropDown();
    return;
  }
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && !alt && HasPopupWindow()) {
    const bool escape = Key == VK_ESCAPE;
    SetSwallowEnterEscape(true);
    {
      const bool saved = IsUserAction();
      SetUserAction(true);
      TkxEditScopeExit restore([this, &alive, saved] {
        if (alive) SetUserAction(saved);
      });
      // Enter accepts only if DoEditing agrees, while Escape closes without accepting and does not
      // ask. The closing runs as a user action, and the earlier state is restored afterwards.
      CloseUp(Key == VK_RETURN && DoEditing());
    }
    if (!alive) return;
    // The key is used up only if the popup really closed, and with lookup data only if the text
    // matches an item. Enter on "Ber" with no such item stays VK_RETURN and goes on to the base,
    // as it does when OnCloseQuery keeps the popup open.
    if (!HasPopupWindow()) {
      if (!UsesLookupData() || ILookupData()->HasItemText(WideStringToString(GetDisplayText())))
        Key = 0;
      if (escape) SetCaptureControl(nullptr);
    }
  }
  if (Key != 0) TkxCustomMaskEdit::DoEditKeyDown(Key, Shift);
}

void TkxCustomDropDownEdit::PostCharToPopup(char AChar) {
  // Without a window handle the character is dropped. The cast keeps characters above 127
  // positive, so 0xE9 is posted as 233.
  if (popupWindow_ && popupWindow_->HandleAllocated())
    PostMessageA(popupWindow_->Handle(), KXM_POPUPFORWARDCHAR, static_cast<unsigned char>(AChar),
                 0);
}

void TkxCustomDropDownEdit::DoEditKeyPress(char& Key) {
  TkxCustomDropDownEditProperties* props = ActiveProperties();
  if (IsDropDownPrintable(Key) && props->ImmediateDropDown() && !HasPopupWindow()) {
    TLiveToken alive(this);
    // Sent, not posted: the popup is prepared before the character counts.
    SendMessageA(Handle(), KXM_DROPDOWNEDIT, 0, 0);
    if (!alive) return;
    // When the popup takes the focus, the character belongs to it: it is posted there and cleared
    // here, so it is not typed into the editor as well. Otherwise it falls through to the base as
    // ordinary typing.
    if (props->PopupTakesFocus() && Key != '\r' && CanDropDown() && GetPopupFocusedControl()) {
      PostCharToPopup(Key);
      Key = 0;
    }
  }
  if (Key != 0) TkxCustomMaskEdit::DoEditKeyPress(Key);
}

// ---------------------------------------------------------------------------
// In-place activation

void TkxCustomDropDownEdit::Activate(TkxCustomEditData*& AEditData) {
  TLiveToken alive(this);
  TkxCustomMaskEdit::Activate(AEditData);
  if (!alive) return;
  auto* data = dynamic_cast<TkxCustomDropDownEditData*>(AEditData);
  // The flag is taken from the data being edited, so a size dragged for one cell does not count
  // for the next. Deactivate writes it back.
  popupSizeChanged_ = data && data->PopupSizeChanged && ActiveProperties()->PopupSizeable();
  if (ActiveProperties()->ImmediatePopup()) SetDroppedDown(true);
}

void TkxCustomDropDownEdit::ActivateByKey(char Key, TkxCustomEditData*& AEditData) {
  TLiveToken alive(this);
  TkxCustomMaskEdit::ActivateByKey(Key, AEditData);
  if (!alive) return;
  TkxCustomDropDownEditProperties* props = ActiveProperties();
  // ImmediatePopup is left out because Activate already opens the popup for it.
  if (IsDropDownPrintable(Key) && props->ImmediateDropDown() && !props->ImmediatePopup() &&
      !SendsActivationKey(Key)) {
    SetDroppedDown(true);
    if (!alive) return;
  }
  // The character that started the editing is passed on to the popup, whichever way that was
  // opened.
  if (!SendsActivationKey(Key) && CanDropDown() && GetPopupFocusedControl()) PostCharToPopup(Key);
}

void TkxCustomDropDownEdit::ActivateByMouse(TShiftState Shift, int X, int Y,
                                            TkxCustomEditData*& AEditData) {
  TLiveToken alive(this);
  // While this is set, MouseDown does not drop the popup down, so the click that activates the
  // editor does not open it as well.
  activatingByMouse_ = true;
  TkxEditScopeExit clear([this, &alive] {
    if (alive) activatingByMouse_ = false;
  });
  TkxCustomMaskEdit::ActivateByMouse(Shift, X, Y, AEditData);
}

bool TkxCustomDropDownEdit::Deactivate() {
  TLiveToken alive(this);
  // The popup is closed, without accepting, before the state is saved, so that PopupWindowClosed
  // can still store the size in the edit data.
  if (HasPopupWindow()) CloseUp(false);
  if (!alive) return false;
  if (auto* data = dynamic_cast<TkxCustomDropDownEditData*>(EditData()))
    data->PopupSizeChanged = popupSizeChanged_;
  const bool result = TkxCustomMaskEdit::Deactivate();
  if (!alive) return result;
  // A drop-down asked for just before does not show any more.
  if (popupWindow_ && popupWindow_->HandleAllocated()) {
    MSG msg;
    while (PeekMessageA(&msg, popupWindow_->Handle(), KXM_SHOWPOPUPWINDOW, KXM_SHOWPOPUPWINDOW,
                        PM_REMOVE)) {
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Clipboard

void TkxCustomDropDownEdit::PasteFromClipboard() {
  // A paste from code has no effect on the popup; only one made by the user may open it.
  if (!IsUserAction()) {
    TkxCustomMaskEdit::PasteFromClipboard();
    return;
  }
  IkxInnerTextEdit* inner = InnerTextEdit();
  // The text is compared before and after, because a paste can leave it unchanged, and then the
  // popup stays closed.
  const AnsiString before = inner ? EditVariantText(inner->GetEditValue()) : AnsiString();
  TLiveToken alive(this);
  TkxCustomMaskEdit::PasteFromClipboard();
  if (!alive) return;
  // The inner edit is fetched again, since the paste may have run handlers that replaced it.
  inner = InnerTextEdit();
  const AnsiString after = inner ? EditVariantText(inner->GetEditValue()) : AnsiString();
  if (after == before || !ActiveProperties()->ImmediateDropDown() || HasPopupWindow()) return;
  // The opening is sent and done at once, but the synchronizing is posted: the popup's showing is
  // itself posted, and SynchronizeLookupAfterPaste does nothing until the popup is shown.
  SendMessageA(Handle(), KXM_DROPDOWNEDIT, 0, 0);
  if (alive && UsesLookupData()) PostMessageA(Handle(), KXM_SYNCHRONIZELOOKUPAFTERPASTE, 0, 0);
}

void TkxCustomDropDownEdit::SynchronizeLookupAfterPaste() {
  if (!HasPopupWindow() || !UsesLookupData()) return;
  TLiveToken alive(this);
  const Variant prevKey = ILookupData()->GetCurrentKey();
  {
    // As in CloseUp, clicks are locked while the item changes, and a single one follows if the key
    // differs.
    LockClick(true);
    TkxEditScopeExit unlockClick([this, &alive] {
      if (alive) LockClick(false);
    });
    ILookupData()->SynchronizeItemIndex();
  }
  if (!alive) return;
  ClickIfKeyChanged(prevKey);
  if (!alive) return;
  const AnsiString text = WideStringToString(GetDisplayText());
  switch (EditingStyle()) {
    case esEdit:
      // In an esEdit editor the found state holds only with the caret at the end of a text that
      // matches an item: "Berlin" with SelStart 6 qualifies, with SelStart 3 it does not. A fixed
      // list sets it without a test.
      SetFindSelection(static_cast<int>(text.size()) == SelStart() &&
                       ILookupData()->HasItemText(text));
      break;
    case esFixedList:
      SetFindSelection(true);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Mouse, focus, messages

void TkxCustomDropDownEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomMaskEdit::MouseDown(Button, Shift, X, Y);
  if (!alive || activatingByMouse_) return;
  // The base's Focused is asked because this class's version also answers true for an open popup.
  // A click that has just closed the popup is recognized by popupOpenUnderMouse_ and does not open
  // it again.
  if (ActiveProperties()->DropsDownOnClick() && Button == mbLeft &&
      EditViewInfo()->ClientRect.Contains(TPoint(X, Y)) && !HasPopupWindow() &&
      !popupOpenUnderMouse_ && TkxCustomMaskEdit::Focused())
    DropDown();
}

bool TkxCustomDropDownEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  // The base goes first. Only a wheel move it declines is passed to the list, and only while the
  // popup is open and has items; it then counts as handled.
  if (TkxCustomMaskEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (!IsLookupNavigationEnabled(true) || !HasPopupWindow()) return false;
  if (!UsesLookupData() || ILookupData()->IsEmpty()) return false;
  if (TWinControl* list = ILookupData()->GetList()) list->DoMouseWheel(Shift, WheelDelta, MousePos);
  return true;
}

// The list is made after the base has created the handle. At design time, or without a popup
// window, InitializeLookupList does nothing.
void TkxCustomDropDownEdit::CreateHandle() {
  TkxCustomMaskEdit::CreateHandle();
  InitializeLookupList();
}

void TkxCustomDropDownEdit::DoExit() {
  TLiveToken alive(this);
  // Leaving the editor closes the popup without accepting, before the base runs its exit handling.
  CloseUp(false);
  if (alive) TkxCustomMaskEdit::DoExit();
}

void TkxCustomDropDownEdit::DoStartDock(TDragDockObject*& DragObject) {
  TLiveToken alive(this);
  // The popup is placed relative to the editor, so it is closed before docking starts to move the
  // editor.
  CloseUp(false);
  if (alive) TkxCustomMaskEdit::DoStartDock(DragObject);
}

void TkxCustomDropDownEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // DoEditKeyPress and PasteFromClipboard send this message, so the popup is prepared by the
    // time their call returns.
    case KXM_DROPDOWNEDIT:
      DropDown();
      return;
    case KXM_SYNCHRONIZELOOKUPAFTERPASTE:
      SynchronizeLookupAfterPaste();
      return;
    case CM_HINTSHOW:
      // No hint while the popup is open.
      if (HasPopupWindow()) {
        Message.Result = 1;
        return;
      }
      break;
    case CM_BIDIMODECHANGED:
      // The base handles the change first, then the popup receives the editor's resulting mode,
      // which it was otherwise given only at creation.
      TkxCustomMaskEdit::WndProc(Message);
      if (popupWindow_) popupWindow_->SetBiDiMode(BiDiMode());
      return;
  }
  TkxCustomMaskEdit::WndProc(Message);
}

// Accepts a null editor and answers false for it.
bool HasEditPopupWindow(TkxCustomEdit* AEditor) { return AEditor && AEditor->HasPopupWindow(); }

KL_CLASS_IMPL(TkxCustomDropDownEditProperties)
KL_CLASS_IMPL(TkxCustomDropDownEditData)
KL_CLASS_IMPL(TkxCustomDropDownEditViewData)
KL_CLASS_IMPL(TkxEditPopupControlLookAndFeel)
KL_CLASS_IMPL(TkxCustomDropDownInnerEdit)
KL_CLASS_IMPL(TkxCustomDropDownEdit)

/*
 * Implements a check box editor whose state is derived from its edit value: the properties compare
 * that value with the checked and unchecked ones, and whatever matches neither shows as grayed.
 * Toggle and SetState go the other way, turning a state into a value through PrepareEditValue.
 * StoreEditValue and PropertiesChanged both end in CheckStateChange, which compares the state with
 * the one last shown, repaints the square and fires the events. The view data lays out square and
 * caption and works out the hot or pressed look, on which mouse and Space toggling rest. Event
 * handlers may free the box, so code that calls out tests a TLiveToken before touching members
 * again.
 */
#include "kxCheckBox.h"

#include <algorithm>

#include "Filer.h"
#include "Forms.h"
#include "Messages.h"
#include "kxEditConsts.h"
#include "kxEditDrawUtils.h"
#include "kxEditGuard.h"
#include "kxEditPartsPainting.h"
#include "kxThemeManager.h"
#include "kxVariants.h"

namespace {

void InitializeCheckBox() {
  GetRegisteredEditProperties()->Register(&TkxCheckBoxProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryCheckBoxItem));
}

WideString CheckBoxResourceWide(const TResStringRec* ARec) {
  return StringToWideString(LoadResourceStringText(ARec));
}

// Same type and same value: the refusal rules and the validity test
// never treat "1" and 1 as one value.
bool CheckBoxSameValue(const Variant& A, const Variant& B) {
  if (VarType(A) != VarType(B)) return false;
  // The types are equal by now, so one null means both are null, and two nulls count as the same
  // value.
  if (A.IsNull()) return true;
  return VarEqualsExact(A, B);
}

// Right and bottom edges lie outside: a rectangle from 0 to 10 contains 9 but not 10.
bool CheckBoxRectContains(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// The caption without its accelerator marks ("&&" stays one "&").
AnsiString CheckBoxStripAccelerators(const AnsiString& S) {
  AnsiString result;
  for (size_t i = 0; i < S.size(); ++i) {
    // A single mark is dropped, also at the very end of the text: "&Save && Exit" becomes "Save &
    // Exit".
    if (S[i] == '&') {
      if (i + 1 < S.size() && S[i + 1] == '&') {
        result += '&';
        ++i;
      }
      continue;
    }
    result += S[i];
  }
  return result;
}

}  // namespace

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxCheckBoxUnit{"kxCheckBox", InitializeCheckBox, nullptr};

// ---------------------------------------------------------------------------
// TkxCheckEditPropertiesValues

void TkxCheckEditPropertiesValues::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TkxCheckEditPropertiesValues*>(Source)) Caption = src->Caption;
  TkxCustomEditPropertiesValues::Assign(Source);
}

void TkxCheckEditPropertiesValues::RestoreDefaults() {
  TkxCustomEditPropertiesValues::RestoreDefaults();
  // With the flag off the box takes its caption from the action or, failing that, from its name;
  // see GetEffectiveCaption.
  Caption = false;
}

// ---------------------------------------------------------------------------
// TkxCheckBoxStyle

void TkxCheckBoxStyle::RestoreDefaults() {
  TkxCustomEditStyle::RestoreDefaults();
  TkxCustomEdit* edit = OwnerEdit();
  if (!edit) return;
  TkxStyleController* controller = TkxContainerStyle::StyleController();
  TkxContainerStyle* controllerStyle = controller ? controller->Style() : nullptr;
  // The box follows its parent's colour unless a style controller assigns a colour of its own.
  if (!controllerStyle || !controllerStyle->IsValueAssigned(csvColor)) edit->SetParentColor(true);
}

// ---------------------------------------------------------------------------
// TkxCustomCheckBoxProperties

TkxCustomCheckBoxProperties::TkxCustomCheckBoxProperties(TPersistent* AOwner)
    : TkxCustomEditProperties(AOwner) {
  displayChecked_ = CheckBoxResourceWide(&SkxTextTrue);
  displayUnchecked_ = CheckBoxResourceWide(&SkxTextFalse);
  valueChecked_ = Variant(true);
  // The setters of the checked and unchecked values refuse null, which leaves it free to stand for
  // grayed.
  valueGrayed_ = Null();
  valueUnchecked_ = Variant(false);
}

// The glyph is owned here: GetGlyphBitmap creates it and nothing else may free it.
TkxCustomCheckBoxProperties::~TkxCustomCheckBoxProperties() { FreeAndNil(glyph_); }

TkxCustomEditClass TkxCustomCheckBoxProperties::ClassGetContainerClass() {
  return &TkxCheckBox::StaticClass();
}

void TkxCustomCheckBoxProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomCheckBoxProperties*>(Source);
  if (!src) {
    TkxCustomEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  TkxEditScopeExit endUpdate([this] { EndUpdate(); });
  TkxCustomEditProperties::Assign(Source);
  // Most fields are copied directly rather than through their setters, so they raise no change one
  // by one; the Changed call at the end covers them.
  allowGrayed_ = src->allowGrayed_;
  caption_ = src->caption_;
  // The flag travels with the text, so a caption that was not assigned in the source does not
  // become an assigned one here.
  AssignedValues()->Caption = src->AssignedValues()->Caption;
  displayChecked_ = src->displayChecked_;
  displayGrayed_ = src->displayGrayed_;
  displayUnchecked_ = src->displayUnchecked_;
  fullFocusRect_ = src->fullFocusRect_;
  // The glyph is owned, so its content is assigned to this object's own bitmap; copying the
  // pointer would leave two owners freeing one bitmap.
  SetGlyph(src->glyph_);
  glyphCount_ = src->glyphCount_;
  multiLine_ = src->multiLine_;
  nullStyle_ = src->nullStyle_;
  // Copied as a whole: the refusal rules would reject a swap done one by one.
  valueChecked_ = src->valueChecked_;
  valueGrayed_ = src->valueGrayed_;
  valueUnchecked_ = src->valueUnchecked_;
  Changed();
}

// Creates the bitmap on first request, so merely asking for it leaves an empty glyph behind. A
// non-null pointer therefore does not mean there is a picture, and Calculate tests for emptiness
// as well.
TBitmap* TkxCustomCheckBoxProperties::GetGlyphBitmap() {
  if (!glyph_) {
    glyph_ = ::Create<TBitmap>();
    glyph_->OnChange = TNotifyEvent(this, &TkxCustomCheckBoxProperties::GlyphChanged);
  }
  return glyph_;
}

void TkxCustomCheckBoxProperties::GlyphChanged(TObject*) { Changed(); }

void TkxCustomCheckBoxProperties::SetGlyph(TBitmap* Value) {
  if (!Value) {
    FreeAndNil(glyph_);
  } else {
    // The glyph tells of its change already, and the box that takes it may
    // be freed by its resize handler, and these properties with it.
    TLiveToken alive(this);
    GetGlyphBitmap()->Assign(Value);
    if (!alive) return;
  }
  Changed();
}

void TkxCustomCheckBoxProperties::SetGlyphCount(int Value) {
  if (glyphCount_ == Value) return;
  glyphCount_ = Value;
  // Without a glyph the count has no part in the layout, so there is no change to announce.
  if (glyph_) Changed();
}

void TkxCustomCheckBoxProperties::SetCaption(const AnsiString& Value) {
  // Set even when the text is equal: from here on the caption counts as assigned, and a new name
  // or action caption no longer replaces it.
  AssignedValues()->Caption = true;
  if (caption_ == Value) return;
  caption_ = Value;
  Changed();
}

bool TkxCustomCheckBoxProperties::IsDisplayCheckedStored() const {
  // The comparison is with the resource text of the running program, so a text left at its default
  // is not written out and keeps following the resource.
  return displayChecked_ != CheckBoxResourceWide(&SkxTextTrue);
}

bool TkxCustomCheckBoxProperties::IsDisplayGrayedStored() const { return !displayGrayed_.empty(); }

bool TkxCustomCheckBoxProperties::IsDisplayUncheckedStored() const {
  return displayUnchecked_ != CheckBoxResourceWide(&SkxTextFalse);
}

// Keeps the three values distinct in the setters, and decides in IsEditValueValid whether a value
// belongs to the box at all.
bool TkxCustomCheckBoxProperties::EqualsAnyValue(const Variant& Value) const {
  return CheckBoxSameValue(Value, valueChecked_) || CheckBoxSameValue(Value, valueGrayed_) ||
         CheckBoxSameValue(Value, valueUnchecked_);
}

void TkxCustomCheckBoxProperties::SetValueChecked(const Variant& Value) {
  // A refused value is dropped silently. To swap True and False, go through a third value: set
  // checked to 2, unchecked to True, then checked to False; setting checked to False at once would
  // be ignored.
  if (Value.IsNull() || EqualsAnyValue(Value)) return;
  valueChecked_ = Value;
  Changed();
}

void TkxCustomCheckBoxProperties::SetValueGrayed(const Variant& Value) {
  // Unlike the other two, this value may be null, provided none of the three is null already.
  if (EqualsAnyValue(Value)) return;
  valueGrayed_ = Value;
  Changed();
}

void TkxCustomCheckBoxProperties::SetValueUnchecked(const Variant& Value) {
  if (Value.IsNull() || EqualsAnyValue(Value)) return;
  valueUnchecked_ = Value;
  Changed();
}

bool TkxCustomCheckBoxProperties::IsValueCheckedStored() const {
  return !CheckBoxSameValue(valueChecked_, Variant(true));
}

bool TkxCustomCheckBoxProperties::IsValueUncheckedStored() const {
  return !CheckBoxSameValue(valueUnchecked_, Variant(false));
}

// valueGrayed_ is not consulted: grayed is the answer for whatever matches neither of the other
// values, so a box shown as grayed may hold something other than ValueGrayed.
TkxCheckBoxState TkxCustomCheckBoxProperties::StateOf(const Variant& AEditValue) {
  if (VarEquals(AEditValue, valueChecked_)) return cbsChecked;
  if (VarEquals(AEditValue, valueUnchecked_)) return cbsUnchecked;
  return cbsGrayed;
}

void TkxCustomCheckBoxProperties::PrepareDisplayValue(const Variant& AEditValue,
                                                      Variant& ADisplayValue, bool) {
  // The display value of a check box is its state as an integer. State and EditValueToDrawValue
  // read it back with AsInteger, and PrepareEditValue is the reverse step.
  ADisplayValue = Variant(static_cast<int>(StateOf(AEditValue)));
}

WideString TkxCustomCheckBoxProperties::GetDisplayText(const Variant& AEditValue, bool) {
  switch (StateOf(AEditValue)) {
    case cbsChecked:
      return displayChecked_;
    case cbsUnchecked:
      return displayUnchecked_;
    default:
      return displayGrayed_;
  }
}

uint16_t TkxCustomCheckBoxProperties::GetSupportedOperations() {
  return esoAlwaysHotTrack | esoFiltering | esoEditingButtons | esoSorting;
}

bool TkxCustomCheckBoxProperties::IsEditValueValid(Variant& AEditValue, bool AEditFocused) {
  // Stricter than StateOf: with the default values a text such as "abc" shows as grayed, yet it is
  // refused here because it equals none of the three.
  return TkxCustomEditProperties::IsEditValueValid(AEditValue, AEditFocused) &&
         EqualsAnyValue(AEditValue);
}

void TkxCustomCheckBoxProperties::RestoreDefaults() {
  caption_.clear();
  TkxCustomEditProperties::RestoreDefaults();
}

void TkxCustomCheckBoxProperties::DefineProperties(TFiler* Filer) {
  TkxCustomEditProperties::DefineProperties(Filer);
  // Whether the caption is written depends on the assigned flag, not on the text. An assigned
  // empty caption is thus kept, while text that SynchronizeCaption filled in silently is left out.
  // Reading goes through SetCaption, which sets the flag again.
  Filer->DefineProperty("Caption", TReaderProc(this, &TkxCustomCheckBoxProperties::ReadCaption),
                        TWriterProc(this, &TkxCustomCheckBoxProperties::WriteCaption),
                        AssignedValues()->Caption);
}

void TkxCustomCheckBoxProperties::ReadCaption(TReader* Reader) { SetCaption(Reader->ReadString()); }

void TkxCustomCheckBoxProperties::WriteCaption(TWriter* Writer) { Writer->WriteString(caption_); }

// ---------------------------------------------------------------------------
// TkxCheckBoxProperties

const TPropTable& TkxCheckBoxProperties::PublishedProperties() {
  using P = TkxCheckBoxProperties;
  // A property equal to its Default is left out of the stream, so each default has to match what a
  // newly made object holds, or a saved setting would come back different. Properties whose
  // default is a resource text or a variant use a StoredIf method instead.
  static constexpr TPropInfo props[] = {
      Published<&P::HorzAlignment, &P::SetHorzAlignment>("Alignment")
          .StoredIf<&P::IsHorzAlignmentStored>(),
      Published<&P::AllowGrayed, &P::SetAllowGrayed>("AllowGrayed").Default(false),
      Published<&P::DisplayChecked, &P::SetDisplayChecked>("DisplayChecked")
          .StoredIf<&P::IsDisplayCheckedStored>(),
      Published<&P::DisplayUnchecked, &P::SetDisplayUnchecked>("DisplayUnchecked")
          .StoredIf<&P::IsDisplayUncheckedStored>(),
      Published<&P::DisplayGrayed, &P::SetDisplayGrayed>("DisplayGrayed")
          .StoredIf<&P::IsDisplayGrayedStored>(),
      Published<&P::FullFocusRect, &P::SetFullFocusRect>("FullFocusRect").Default(false),
      Published<&P::Glyph, &P::SetGlyph>("Glyph").StoredIf<&P::IsGlyphStored>(),
      Published<&P::GlyphCount, &P::SetGlyphCount>("GlyphCount").Default(6),
      Published<&P::ImmediatePost, &P::SetImmediatePost>("ImmediatePost").Default(false),
      Published<&P::MultiLine, &P::SetMultiLine>("MultiLine").Default(false),
      Published<&P::NullStyle, &P::SetNullStyle>("NullStyle").Default(nssGrayedChecked),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::ValueChecked, &P::SetValueChecked>("ValueChecked")
          .StoredIf<&P::IsValueCheckedStored>(),
      Published<&P::ValueGrayed, &P::SetValueGrayed>("ValueGrayed")
          .StoredIf<&P::IsValueGrayedStored>(),
      Published<&P::ValueUnchecked, &P::SetValueUnchecked>("ValueUnchecked")
          .StoredIf<&P::IsValueUncheckedStored>(),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxCustomCheckBoxViewInfo

void TkxCustomCheckBoxViewInfo::Assign(TObject* Source) {
  if (auto* src = dynamic_cast<TkxCustomCheckBoxViewInfo*>(Source)) {
    // CheckSquareDiffers compares these two states, so a copy kept as the previous view info has
    // to carry them.
    CheckBoxVisualState = src->CheckBoxVisualState;
    CheckBoxNativeState = src->CheckBoxNativeState;
  }
  TkxCustomTextEditViewInfo::Assign(Source);
}

namespace {

// A previous view info that is null or of another class counts as no difference, which leaves the
// answer to the base class. The checked state itself is not compared; CheckStateChange repaints
// the square for that.
bool CheckSquareDiffers(TkxCustomCheckBoxViewInfo* ACurrent, TObject* APrev) {
  auto* prev = dynamic_cast<TkxCustomCheckBoxViewInfo*>(APrev);
  return prev && (prev->CheckBoxVisualState != ACurrent->CheckBoxVisualState ||
                  prev->CheckBoxNativeState != ACurrent->CheckBoxNativeState);
}

}  // namespace

HRGN TkxCustomCheckBoxViewInfo::GetChangedRegion(TkxContainerViewInfo* AViewInfo) {
  HRGN result = TkxCustomTextEditViewInfo::GetChangedRegion(AViewInfo);
  if (CheckSquareDiffers(this, AViewInfo)) {
    // CombineRgn merges the square into result and does not take over the handle, so the temporary
    // region has to be deleted here.
    HRGN square = CreateRectRgnIndirect(CheckBoxRect.Ptr());
    CombineRgn(result, result, square, RGN_OR);
    DeleteObject(square);
  }
  return result;
}

bool TkxCustomCheckBoxViewInfo::RepaintChanges(TWinControl* AControl,
                                               TkxCustomEditViewInfo* APrevViewInfo,
                                               const TRect& AInnerRect) {
  bool changed = TkxCustomTextEditViewInfo::RepaintChanges(AControl, APrevViewInfo, AInnerRect);
  // The handle is tested first because asking a control for its Handle would create the window.
  if (AControl->HandleAllocated() && CheckSquareDiffers(this, APrevViewInfo)) {
    // The square is moved by PaintOffset on a copy, so that the rectangle in the view info stays
    // as Calculate left it.
    TRect square = CheckBoxRect;
    OffsetRect(square.Ptr(), PaintOffset.X, PaintOffset.Y);
    ::InvalidateRect(AControl->Handle(), square.Ptr(), TRUE);
    changed = true;
  }
  return changed;
}

bool TkxCustomCheckBoxViewInfo::GetHintInfo(const TPoint&, AnsiString& AText, TRect*) {
  // Neither overload gives a hint for a check box; the text is cleared too, so that nothing from
  // an earlier call remains in it.
  AText.clear();
  return false;
}

bool TkxCustomCheckBoxViewInfo::GetHintInfo(TkxCanvas*, const TPoint&, bool&, AnsiString& AText,
                                            TRect&, const TRect&) {
  AText.clear();
  return false;
}

// ---------------------------------------------------------------------------
// TkxCustomCheckBoxViewData

TkxCustomCheckBox* TkxCustomCheckBoxViewData::CheckBox() const {
  // Null when there is no editor or it is of another class, so callers have to test the result.
  return dynamic_cast<TkxCustomCheckBox*>(Edit);
}

// In place, the caption is centred unless the properties ask for their alignment to be used there.
// Right alignment also gives left-aligned text: Calculate moves the square to the right and ends
// the caption before it. Wrapped text starts at the top in a standalone box and is centred
// vertically in place.
int TkxCustomCheckBoxViewData::GetDrawTextFlags() {
  auto* props = static_cast<TkxCustomCheckBoxProperties*>(Properties);
  TAlignment alignment = taCenter;
  if (!IsInplace || props->UsesAlignmentInplace()) alignment = props->Alignment()->Horz();
  int flags = alignment == taCenter ? kxAlignHorzCenter : kxAlignLeft;
  flags |= kxShowPrefix;
  if (props->MultiLine()) {
    flags |= kxDontClip | kxWordBreak;
    flags |= IsInplace ? kxAlignVertCenter : kxAlignTop;
  } else {
    flags |= kxSingleLine | kxAlignVertCenter;
  }
  return flags;
}

// Besides returning the state, this stores it in the view info and, given a canvas, lets
// CalculateCheckBoxViewInfo derive the rest from it. State has to be set before that call.
// Calculate comes through here when it has an editor; without one it leaves State as the caller
// set it.
Variant TkxCustomCheckBoxViewData::EditValueToDrawValue(TkxCanvas* ACanvas,
                                                        const Variant& AEditValue,
                                                        TkxCustomEditViewInfo* AViewInfo) {
  auto* vi = static_cast<TkxCustomCheckBoxViewInfo*>(AViewInfo);
  Variant state;
  const bool focused = Edit && Edit->IsEditFocused();
  Properties->PrepareDisplayValue(AEditValue, state, focused);
  vi->State = static_cast<TkxCheckBoxState>(state.AsInteger());
  if (ACanvas) CalculateCheckBoxViewInfo(ACanvas, this, vi);
  return state;
}

void TkxCustomCheckBoxViewData::Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                          int Button, TShiftState Shift,
                                          TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  // The square's theme is the button's, not the edit box's.
  NativeStyle = Style && IsNativeThemeUsed(Style->LookAndFeel(), totButton);
  TkxCustomEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
  auto* vi = static_cast<TkxCustomCheckBoxViewInfo*>(AViewInfo);
  auto* props = static_cast<TkxCustomCheckBoxProperties*>(Properties);
  // Without a box the caption comes from the properties alone, as there is no action or name to
  // fall back on.
  TkxCustomCheckBox* box = CheckBox();
  vi->NativeStyle = NativeStyle;

  // 1. Alignment.
  vi->Alignment =
      IsInplace && !props->UsesAlignmentInplace() ? taCenter : props->Alignment()->Horz();
  // 2. Font and text flags; the caption is painted.
  vi->Font = Style->Font();
  vi->DrawTextFlags = GetDrawTextFlags();
  vi->InnerEditVisible = false;
  // 3. Caption.
  if (box)
    box->GetEffectiveCaption(true, vi->Text);
  else
    vi->Text = props->Caption();
  // 4. The square's border follows hot tracking.
  TkxEditBorderStyle border = Style->BorderStyle();
  const bool hot = Edit && ContainerState.Contains(csHotTrack);
  // Hot tracking moves the border one step: none to flat, single to thick, flat to 3D. Other
  // styles stay as they are, and the else chain keeps a border from moving twice.
  if (hot) {
    if (border == ebsNone)
      border = ebsFlat;
    else if (border == ebsSingle)
      border = ebsThick;
    else if (border == ebsFlat)
      border = ebs3D;
  }
  vi->CheckBorderStyle = border;
  // 5. Glyph.
  vi->Glyph = props->GlyphOrNil();
  vi->GlyphCount = props->GlyphCount();
  vi->FullFocusRect = props->FullFocusRect();
  vi->NullStyle = props->NullStyle();
  // A bitmap without any area counts as no glyph, and the size is then asked for with a null
  // bitmap and a count of 0.
  vi->HasGlyph = vi->GlyphCount >= 1 && vi->Glyph && !vi->Glyph->Empty() &&
                 vi->Glyph->Width() > 0 && vi->Glyph->Height() > 0;
  // sizeCheck_ stays in the view data after this call; CalculateEditSize adds it to the caption's
  // size and so depends on a Calculate having run on this object.
  GetCheckBoxSize(ACanvas, NativeStyle, vi->HasGlyph ? vi->Glyph : nullptr, sizeCheck_,
                  vi->HasGlyph ? vi->GlyphCount : 0);
  // 6. Layout.
  const TRect client = vi->ClientRect;
  TRect text = client;
  if (!IsInplace) {
    InflateRect(text.Ptr(), -2, -2);
  } else if (vi->Alignment == taLeftJustify) {
    text.Right -= 2;
  } else if (vi->Alignment == taRightJustify) {
    text.Left += 2;
  }
  TRect check = client;
  if (!IsInplace && !NativeStyle) InflateRect(check.Ptr(), -2, -2);
  // Centres the square vertically when there is room. In a client 21 high, the inset leaves 2 to
  // 19, and a square 13 high goes from 4 to 17. A lower client keeps its own height.
  if (check.Height() > sizeCheck_.cy) {
    check.Top += (check.Height() - sizeCheck_.cy) / 2;
    check.Bottom = check.Top + sizeCheck_.cy;
  }
  switch (vi->Alignment) {
    case taCenter:
      // The caption's rectangle is not narrowed here, and CalculateEditSize counts no caption
      // width for a centred box.
      check.Left += (check.Width() - sizeCheck_.cx) / 2;
      check.Right = check.Left + sizeCheck_.cx;
      break;
    case taRightJustify:
      // The mirror image of left alignment: for a client from 0 to 121 with 2 pixels inset and a
      // square 13 wide, the square takes 106 to 119 and the caption ends at 103.
      check.Left = check.Right - sizeCheck_.cx;
      text.Right = check.Left - (IsInplace ? 2 : 3);
      break;
    default:
      // For the same client the square takes 2 to 15 and the caption runs from 18 to 119.
      check.Right = check.Left + sizeCheck_.cx;
      text.Left = check.Right + 3;
      break;
  }
  if (client.Width() <= sizeCheck_.cx) text = TRect();
  // The empty test matters: growing an emptied rectangle would make it one pixel large, and
  // CalculateEditSize would no longer see that there is no room for the caption.
  if (!Enabled && !text.IsEmpty()) {
    ++text.Right;
    ++text.Bottom;
  }
  vi->CheckBoxRect = check;
  vi->TextRect = text;
  // 7. The square's visual state.
  TRect visible = ABounds;
  // With an editor the pointer is tested against the bounds the editor reports as visible, not the
  // full bounds.
  if (Edit) Edit->GetVisibleBounds(visible);
  // Read before the branches below overwrite it. It keeps a press alive while the left button
  // stays down; once the pointer leaves, the state turns normal, and coming back with the button
  // still held does not press the square again.
  const bool pressedBefore = vi->CheckBoxVisualState == cvsPressed;
  // The order decides: disabled wins over everything, and a held Space shows the square pressed
  // wherever the pointer is.
  if (!Enabled) {
    vi->CheckBoxVisualState = cvsDisabled;
  } else if (box && box->IsSpaceHeld()) {
    vi->CheckBoxVisualState = cvsPressed;
  } else if (IsDesigning || !CheckBoxRectContains(visible, P)) {
    vi->CheckBoxVisualState = cvsNormal;
  } else {
    TShiftState buttons = Shift;
    // The rest of the set is compared as a whole, so the second press of a double click counts as
    // a plain one, while anything besides the left button makes the square normal.
    buttons.Exclude(ssDouble);
    TShiftState left;
    left.Include(ssLeft);
    if (buttons == TShiftState())
      vi->CheckBoxVisualState = cvsHot;
    else if (buttons == left && (Button == 1 || pressedBefore))
      vi->CheckBoxVisualState = cvsPressed;
    else
      vi->CheckBoxVisualState = cvsNormal;
  }
  // 8. Border colours.
  if (Style->BorderStyle() == ebsSingle && !Style->IsValueAssigned(csvBorderColor))
    vi->BorderColor = clBtnShadow;
  // In place, this replaces the border colour chosen just above: highlighted when hot or, in the
  // designer, when enabled.
  if (IsInplace && vi->CheckBorderStyle == ebsSingle) {
    const bool highlight = vi->CheckBoxVisualState == cvsHot || (IsDesigning && Enabled);
    vi->BorderColor = highlight ? clHighlight : clBtnShadow;
  }
  // 9. The state shown, its theme state and the focus rectangle.
  if (Edit)
    EditValueToDrawValue(ACanvas, Edit->EditValue(), vi);
  else
    CalculateCheckBoxViewInfo(ACanvas, this, vi);
}

void TkxCustomCheckBoxViewData::CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                                                  const TkxEditSizeProperties& ASizeProperties,
                                                  TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                                                  TSize& ACorrection) {
  TOwnedPtr<TkxCustomEditViewInfo> temporary;
  // Without a view info a temporary one is laid out, in the width asked for or in 1000 pixels if
  // none is given. The point (-1, -1) lies outside those bounds, so the pointer does not affect
  // the result. The temporary is freed on return.
  if (!AViewInfo) {
    temporary.reset(static_cast<TkxCustomEditViewInfo*>(Properties->GetViewInfoClass()->Create()));
    AViewInfo = temporary.get();
    const int width = ASizeProperties.Width > 0 ? ASizeProperties.Width : 1000;
    Calculate(ACanvas, TRect(0, 0, width, 1000), TPoint(-1, -1), 0, TShiftState(), AViewInfo,
              false);
  }
  (void)AEditValue;
  ACorrection = TSize(0, 0);
  auto* vi = static_cast<TkxCustomCheckBoxViewInfo*>(AViewInfo);
  auto* props = static_cast<TkxCustomCheckBoxProperties*>(Properties);
  if (vi->Font) ACanvas->SetFont(vi->Font);
  // When the caption has no room of its own, or is centred, it adds no width, and one line of
  // sample text stands in for its height.
  const bool measureSample = vi->Alignment == taCenter || vi->TextRect.IsEmpty();
  int textWidth = 0, textHeight = 0;
  if (measureSample) {
    textHeight = ACanvas->TextHeight("Gg");
  } else {
    TRect r(0, 0, std::max<int>(1, vi->TextRect.Width()), 0);
    // The rectangle starts with no height, so vertical alignment has nothing to align to and is
    // taken out for measuring.
    int flags = vi->DrawTextFlags & ~(kxAlignVertCenter | kxAlignBottom);
    if (props->MultiLine() && ASizeProperties.MaxLineCount <= 0) flags |= kxWordBreak;
    ACanvas->CalcTextBounds(vi->Text, r, flags);
    // The width is that of the whole caption on one line, even when it wraps; accelerator marks
    // are not drawn and so are not counted.
    textWidth = ACanvas->TextWidth(CheckBoxStripAccelerators(vi->Text));
    textHeight = r.Height();
    if (!props->MultiLine() || ASizeProperties.MaxLineCount == 1)
      textHeight = ACanvas->TextHeight("Gg");
  }
  // The 3 is the gap between square and caption, the 4 the inset of 2 on both sides. A caption 50
  // wide with a square 13 wide needs 70 in a standalone box without native style, and 66
  // otherwise.
  ASize.cx = textWidth + sizeCheck_.cx + 3 + (!IsInplace && !NativeStyle ? 4 : 0);
  ASize.cy = std::max<int>(textHeight, sizeCheck_.cy);
  if (!IsInplace) ASize.cy += 4;
}

// ---------------------------------------------------------------------------
// TkxCustomCheckBox

TkxCustomCheckBox::TkxCustomCheckBox(TComponent* AOwner, bool AIsInplace)
    : TkxCustomEdit(AOwner, AIsInplace) {}

void TkxCustomCheckBox::AfterConstruction() {
  TkxCustomEdit::AfterConstruction();
  TControlStyle cs = ControlStyle();
  // Without this style a quick second press arrives as an ordinary press, so fast clicking toggles
  // once for each click.
  cs.Exclude(csDoubleClicks);
  SetControlStyle(cs);
  SetWidth(121);
  if (!IsInplace()) SetParentColor(true);
  Variant value;
  // The starting value comes from the properties, like any later one, so the box begins with
  // ValueUnchecked and not with an empty value.
  PrepareEditValue(Variant(static_cast<int>(cbsUnchecked)), value, false);
  TkxCustomEdit::SetEditValue(value);
  // Recorded once the first value is in place, so that CheckStateChange later compares with the
  // state the box really starts from.
  shownState_ = State();
}

// The first source that applies wins: an assigned caption, then the action's caption, then the
// box's name. With AUseAction off the action is passed over.
void TkxCustomCheckBox::GetEffectiveCaption(bool AUseAction, AnsiString& ACaption) {
  TkxCustomCheckBoxProperties* props = ActiveProperties();
  if (props->AssignedValues()->Caption) {
    ACaption = props->Caption();
    return;
  }
  // Set while ActionCaptionChanging runs: the new text is used, since the action itself may still
  // return the old one.
  if (AUseAction && actionCaption_ && dynamic_cast<TCustomAction*>(Action())) {
    ACaption = *actionCaption_;
    return;
  }
  if (AUseAction) {
    if (auto* action = dynamic_cast<TCustomAction*>(Action())) {
      ACaption = action->Caption();
      return;
    }
  }
  ACaption = Name();
}

void TkxCustomCheckBox::Toggle() {
  TkxCustomCheckBoxProperties* props = ActiveProperties();
  // The change events, fired when the lock ends, may free the box.
  TLiveToken alive(this);
  {
    // The guards run in reverse order at the end of this block: the user action flag is restored
    // first, then the lock is released and the held-back events fire. Posting waits until after
    // that.
    LockChangeEvents(true);
    TkxEditScopeExit unlock([this, &alive] {
      if (alive) LockChangeEvents(false);
    });
    const bool saved = IsUserAction();
    SetUserAction(true);
    TkxEditScopeExit restore([this, &alive, saved] {
      if (alive) SetUserAction(saved);
    });
    TkxCheckBoxState next = cbsChecked;
    switch (State()) {
      case cbsUnchecked:
        // The cycle is unchecked, grayed, checked, unchecked; without AllowGrayed it is unchecked,
        // checked, unchecked. A box that is grayed through its value still goes to checked.
        next = props->AllowGrayed() ? cbsGrayed : cbsChecked;
        break;
      case cbsChecked:
        next = cbsUnchecked;
        break;
      case cbsGrayed:
        next = cbsChecked;
        break;
    }
    Variant value;
    PrepareEditValue(Variant(static_cast<int>(next)), value, true);
    ChangeEditValue(value);
  }
  // props may have gone with the box, so this test has to come before the properties are read
  // again.
  if (!alive) return;
  // The tests run from left to right, so the value is validated only if it may be posted at all,
  // and posted only if it is valid.
  if (props->ImmediatePost() && CanPostEditValue() && ValidateEdit(true)) PostEditValue();
}

// Nothing is cached: each call works out the state from the edit value. While a form is being
// written, a linked repository item's properties are used for this instead of the active ones.
TkxCheckBoxState TkxCustomCheckBox::State() {
  TkxCustomEditProperties* props = ComponentState().Contains(csWriting) && RepositoryItem()
                                       ? RepositoryItem()->Properties()
                                       : GetActiveProperties();
  Variant state;
  props->PrepareDisplayValue(EditValue(), state, IsEditFocused());
  return static_cast<TkxCheckBoxState>(state.AsInteger());
}

void TkxCustomCheckBox::SetState(TkxCheckBoxState Value) {
  // While loading, the state is only remembered, because the values it translates to may not have
  // been read yet. Loaded applies it.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) {
    stateStoredWhileLoading_ = true;
    storedState_ = Value;
    return;
  }
  // Compares states, not values: setting grayed on a box that is grayed because its value matches
  // nothing leaves that value in place.
  if (State() == Value) return;
  Variant value;
  PrepareEditValue(Variant(static_cast<int>(Value)), value, IsEditFocused());
  ChangeEditValue(value);
}

bool TkxCustomCheckBox::IsStateStored() {
  TBasicAction* action = Action();
  // Without an action the default, unchecked, is not written. With one, the state is written if it
  // is grayed or differs from the action's, since the action supplies it otherwise; for an action
  // that is no TCustomAction nothing is written.
  if (!action) return State() != cbsUnchecked;
  if (auto* custom = dynamic_cast<TCustomAction*>(action))
    return State() == cbsGrayed || Checked() != custom->Checked();
  return false;
}

void TkxCustomCheckBox::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool) {
  TkxCustomCheckBoxProperties* props = ActiveProperties();
  // The result for a null, empty or unknown display value: an empty variant, which is not the same
  // as ValueGrayed.
  AEditValue = Variant();
  if (ADisplayValue.IsNull() || ADisplayValue.IsEmpty()) return;
  switch (ADisplayValue.AsInteger()) {
    case cbsUnchecked:
      AEditValue = props->ValueUnchecked();
      break;
    case cbsChecked:
      AEditValue = props->ValueChecked();
      break;
    case cbsGrayed:
      AEditValue = props->ValueGrayed();
      break;
    default:
      break;
  }
}

// True when the data binding's provider is a data storage; Loaded then leaves the value alone
// instead of falling back to unchecked.
bool TkxCustomCheckBox::CanClickWhileLoading() {
  IkxEditDefaultValuesProvider* provider =
      DataBinding() ? DataBinding()->GetDefaultValuesProvider() : nullptr;
  return provider && provider->IsDataStorage();
}

void TkxCustomCheckBox::InvalidateCheckRect() {
  if (!HandleAllocated()) return;
  InvalidateControlRect(this, CheckViewInfo()->CheckBoxRect, true);
}

void TkxCustomCheckBox::CheckStateChange(bool ARespectClickLock) {
  const TkxCheckBoxState state = State();
  if (state == shownState_) return;
  // Updated before the events fire, so that a handler which leads back here finds no difference
  // and the change is not reported twice.
  shownState_ = state;
  InvalidateCheckRect();
  // With a locked click the square is still repainted and the new state recorded; the events for
  // this change are dropped, not postponed.
  if (ARespectClickLock && IsClickLocked()) return;
  TLiveToken alive(this);
  Click();
  if (alive) DoChange();
}

void TkxCustomCheckBox::StoreEditValue(const Variant& AValue, bool AIsUserAction) {
  TLiveToken alive(this);
  TkxCustomEdit::StoreEditValue(AValue, AIsUserAction);
  if (!alive) return;
  CheckStateChange(false);
  // Works out the hot or pressed look again for the present pointer position. The last argument
  // says this is no mouse event, so RefreshContainerState cannot toggle the box from here.
  if (alive && HandleAllocated() && !IsContainerDestroying())
    RefreshContainerState(ScreenToClient(GetCursorScreenPos()), 0, GetCurrentShiftState(), false);
}

// New properties can change the state while the value stays the same: if ValueChecked goes from
// True to 2, a box holding True turns grayed.
void TkxCustomCheckBox::PropertiesChanged(TObject* Sender) {
  TkxCustomEdit::PropertiesChanged(Sender);
  if (IsContainerDestroying()) return;
  const TLiveToken alive(this);
  SynchronizeCaption();
  if (alive) CheckStateChange(true);
}

bool TkxCustomCheckBox::RefreshContainerState(const TPoint& P, int Button, TShiftState Shift,
                                              bool AIsMouseEvent) {
  // Taken before the base call, which works out the look anew. Dragging off the square makes it
  // normal rather than hot, so releasing the button outside does not toggle.
  const TkxCheckBoxVisualState before = CheckViewInfo()->CheckBoxVisualState;
  TLiveToken alive(this);
  const bool result = TkxCustomEdit::RefreshContainerState(P, Button, Shift, AIsMouseEvent);
  if (!alive) return result;
  TkxCustomCheckBoxViewInfo* vi = CheckViewInfo();
  // The button went up over the control.
  if (AIsMouseEvent && before == cvsPressed && vi->CheckBoxVisualState == cvsHot) Toggle();
  return result;
}

void TkxCustomCheckBox::SetName(const AnsiString& Value) {
  TkxCustomEdit::SetName(Value);
  SynchronizeCaption();
}

// The name, the action's caption or the action's link come from code outside
// the box, and the caption shown anew may resize it: that runs as a step, so
// that a resize handler that frees the box ends the box's code there and the
// code that made the change goes on.
void TkxCustomCheckBox::SynchronizeCaption() {
  if (captionSynchronizing_ || IsContainerDestroying()) return;
  const TLiveToken alive(this);
  captionSynchronizing_ = true;
  TkxEditScopeExit done([this, &alive] {
    if (alive) captionSynchronizing_ = false;
  });
  AnsiString caption;
  GetEffectiveCaption(true, caption);
  // Fills in the text without setting the assigned flag, so the next change of name or action can
  // still replace it. Properties from a repository item are left untouched.
  if (!RepositoryItem() && !Properties()->AssignedValues()->Caption)
    Properties()->SetCaptionSilently(caption);
  // The inherited method is named explicitly; the box's own override would lead back into this
  // one.
  if (CheckViewInfo()->Text != caption)
    RunStep(this, [&] { TkxCustomEdit::PropertiesChanged(GetActiveProperties()); });
}

void TkxCustomCheckBox::Loaded() {
  // Loading is not a user's change, so clicks and change events stay locked throughout. The guard
  // unlocks in reverse order, so change events are released while clicks are still locked.
  LockClick(true);
  LockChangeEvents(true);
  // Tells ActionChange that a remembered state is still to be applied, even after the loading
  // flags are cleared.
  inLoaded_ = true;
  TkxEditScopeExit unlock([this] {
    inLoaded_ = false;
    LockChangeEvents(false);
    LockClick(false);
  });
  TkxCustomEdit::Loaded();
  if (stateStoredWhileLoading_) {
    stateStoredWhileLoading_ = false;
    SetState(storedState_);
  } else if (!CanClickWhileLoading()) {
    // An unchecked state is not written to the form, so its absence means unchecked, unless the
    // value belongs to a data storage.
    SetState(cbsUnchecked);
  }
  SynchronizeCaption();
}

bool TkxCustomCheckBox::GetEditNeededHeight(int& AHeight) {
  TkxEditSizeProperties size;
  // 0 sets no limit on the lines, so CalculateEditSize wraps the text; 1 makes it measure a single
  // line.
  size.MaxLineCount = ActiveProperties()->MultiLine() ? 0 : 1;
  size.Width = CheckViewInfo()->TextRect.Width();
  TSize needed;
  GetActiveProperties()->GetEditSize(GetScreenCanvas(), Style(), IsInplace(), EditValue(), size,
                                     needed);
  AHeight = needed.cy;
  return true;
}

void TkxCustomCheckBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGCHAR: {
      auto& key = static_cast<TCMDialogChar&>(Message);
      AnsiString caption;
      GetEffectiveCaption(true, caption);
      if (IsAccel(key.CharCode(), caption) && CanFocus()) {
        TLiveToken alive(this);
        SetFocus();
        // Moving the focus can run handlers that free the box or send the focus elsewhere; it
        // toggles only if it really has the focus.
        if (alive && Focused()) Toggle();
        Message.Result = 1;
        return;
      }
      break;
    }
    case WM_LBUTTONUP: {
      // The box toggles through its view info; no framework click as well.
      TControlState state = ControlState();
      state.Exclude(csClicked);
      SetControlState(state);
      break;
    }
    case CM_MOUSELEAVE:
      // Drops the pending press, so letting go of Space afterwards does not toggle.
      spaceHeld_ = false;
      break;
    default:
      break;
  }
  TkxCustomEdit::WndProc(Message);
}

void TkxCustomCheckBox::KeyDown(WORD& Key, TShiftState Shift) {
  if (Key == VK_SPACE && !IsInplace()) {
    TkxCheckBoxVisualState visual = CheckViewInfo()->CheckBoxVisualState;
    // A repeated key down while Space is held finds the square pressed and goes on to the base
    // class. spaceHeld_ is what keeps the pressed look when Calculate runs in between.
    if (visual == cvsNormal || visual == cvsHot) {
      spaceHeld_ = true;
      CheckViewInfo()->CheckBoxVisualState = cvsPressed;
      InvalidateCheckRect();
      Key = 0;
      return;
    }
  }
  TkxCustomEdit::KeyDown(Key, Shift);
}

void TkxCustomCheckBox::KeyUp(WORD& Key, TShiftState Shift) {
  if (Key == VK_SPACE && spaceHeld_ && CheckViewInfo()->CheckBoxVisualState == cvsPressed) {
    spaceHeld_ = false;
    CheckViewInfo()->CheckBoxVisualState = cvsNormal;
    InvalidateCheckRect();
    // Called after the last use of the box's members, since it may free the box; Key belongs to
    // the caller and can still be set.
    Toggle();
    Key = 0;
    return;
  }
  TkxCustomEdit::KeyUp(Key, Shift);
}

void TkxCustomCheckBox::KeyPress(char& Key) {
  if (Key == ' ') {
    // In place, Space typed over a normal square toggles at once.
    if (IsInplace() && CheckViewInfo()->CheckBoxVisualState == cvsNormal) Toggle();
    // The space is swallowed in both cases. A standalone box has already dealt with it through key
    // down and key up.
    Key = 0;
    return;
  }
  TkxCustomEdit::KeyPress(Key);
}

void TkxCustomCheckBox::DoExit() {
  // Losing the focus with Space still down cancels the press without toggling.
  if (spaceHeld_) {
    spaceHeld_ = false;
    CheckViewInfo()->CheckBoxVisualState = cvsNormal;
    InvalidateCheckRect();
  }
  TkxCustomEdit::DoExit();
}

void TkxCustomCheckBox::SetCheckedByAction(bool Value) {
  // Taking over the action's state is not a click by the user, so both notifications are locked
  // around it.
  LockClick(true);
  LockChangeEvents(true);
  TLiveToken alive(this);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockChangeEvents(false);
    // Tested again because releasing the change events just before may have run a handler that
    // freed the box.
    if (alive) LockClick(false);
  });
  SetChecked(Value);
}

void TkxCustomCheckBox::ActionChange(TObject* Sender, bool CheckDefaults) {
  TkxCustomEdit::ActionChange(Sender, CheckDefaults);
  // A state read from the form takes precedence over the action's until Loaded has applied it.
  if (stateStoredWhileLoading_ &&
      (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading) || inLoaded_))
    return;
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (!action) return;
  // With CheckDefaults set, a box that is already checked keeps its state.
  if (!CheckDefaults || !Checked()) SetCheckedByAction(action->Checked());
  SynchronizeCaption();
}

void TkxCustomCheckBox::ActionCaptionChanging(const AnsiString& ACaption) {
  // Points to the caller's text, which is good for the length of this call, so the guard clears it
  // on the way out.
  actionCaption_ = &ACaption;
  const TLiveToken alive(this);
  TkxEditScopeExit done([this, &alive] {
    if (alive) actionCaption_ = nullptr;
  });
  SynchronizeCaption();
}

TClass TkxCustomCheckBox::GetActionLinkClass() { return &TkxCheckBoxActionLink::StaticClass(); }

// ---------------------------------------------------------------------------
// TkxCheckBox

const TPropTable& TkxCheckBox::PublishedProperties() {
  using E = TkxCheckBox;
  // Checked is not stored, because State covers it and can also express grayed.
  static constexpr TPropInfo props[] = {
      Published<&E::Action, &E::SetAction>("Action"),
      Published<&E::AutoSize, &E::SetAutoSize>("AutoSize").Default(true),
      Published<&E::Checked, &E::SetChecked>("Checked").Stored(false),
      Published<&E::Properties, &E::SetProperties>("Properties"),
      Published<&E::State, &E::SetState>("State").StoredIf<&E::IsStateStored>(),
      Published<&E::OnEditing, &E::OnEditing>("OnEditing"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxCheckBoxActionLink

TkxCheckBoxActionLink::~TkxCheckBoxActionLink() {
  // When the link goes, the caption has to be worked out anew. A box that is being destroyed
  // itself is left alone.
  if (checkBox_ && !checkBox_->ComponentState().Contains(csDestroying)) {
    TkxCustomCheckBox* box = checkBox_;
    checkBox_ = nullptr;
    box->SynchronizeCaption();
  }
}

void TkxCheckBoxActionLink::AssignClient(TObject* AClient) {
  TWinControlActionLink::AssignClient(AClient);
  // Null for a client of another class, which is why the methods below test it.
  checkBox_ = dynamic_cast<TkxCustomCheckBox*>(AClient);
}

bool TkxCheckBoxActionLink::IsCaptionLinked() {
  // The texts are not compared: the link holds for as long as the box has no assigned caption.
  return checkBox_ && !checkBox_->ActiveProperties()->AssignedValues()->Caption;
}

bool TkxCheckBoxActionLink::IsCheckedLinked() {
  TCustomAction* action = CustomAction();
  // A grayed box is not linked, since the action's two-valued checked state cannot express it; an
  // update from the action would overwrite the grayed state.
  return TWinControlActionLink::IsCheckedLinked() && checkBox_ && action &&
         checkBox_->State() != cbsGrayed && checkBox_->Checked() == action->Checked();
}

void TkxCheckBoxActionLink::SetCaption(const AnsiString& Value) {
  if (!IsCaptionLinked()) return;
  TWinControlActionLink::SetCaption(Value);
  // Reaches the box even though the caption flag is off, so that the box recalculates its layout
  // with the new text.
  if (checkBox_) checkBox_->ActionCaptionChanging(Value);
}

void TkxCheckBoxActionLink::SetChecked(bool Value) {
  if (checkBox_ && IsCheckedLinked()) checkBox_->SetCheckedByAction(Value);
}

KL_CLASS_IMPL(TkxCheckEditPropertiesValues)
KL_CLASS_IMPL(TkxCheckBoxStyle)
KL_CLASS_IMPL(TkxCustomCheckBoxViewData)
KL_CLASS_IMPL(TkxCustomCheckBoxProperties)
KL_CLASS_IMPL(TkxCheckBoxProperties)
KL_CLASS_IMPL(TkxCustomCheckBox)
KL_CLASS_IMPL(TkxCheckBox)
KL_CLASS_IMPL(TkxCheckBoxActionLink)

/*
 * Implements an in-place editor for memo, picture, OLE and other blob values: the cell shows an
 * icon or a short text, and memos and pictures are edited in a popup. The properties object
 * settles which kind of value it holds, and the view data turns kind and value into the image
 * index or text that the view info paints. Opening the popup builds an editor and its buttons
 * around the current value. Closing it first records a reason, then the close handler decides from
 * that reason and the editor's modified flag whether to store, and afterwards frees the popup
 * controls. The icon list is shared by all editors, so InitializeBlobEdit has to run before icons
 * can appear.
 */
#include "kxBlobEdit.h"

#include <algorithm>

#include "Forms.h"
#include "ResStrings.h"
#include "kxEditConsts.h"
#include "kxEditDrawUtils.h"
#include "kxEditGuard.h"
#include "kxResourceBitmap.h"

namespace {

// Null until InitializeBlobEdit loads at least one bitmap, and null again after FinalizeBlobEdit,
// so users of GetBlobEditImages check for null.
TCustomImageList* blobImages = nullptr;

bool IsStringValue(const Variant& AValue) {
  const TVarType t = VarType(AValue);
  return t == varString || t == varOleStr;
}

// Neither Null nor an empty string.
bool HasContent(const Variant& AValue) {
  // Null and unassigned count as empty. A string counts by its length, and a value of another
  // type, such as a byte array, counts as content even if it holds no bytes.
  if (AValue.IsNull() || VarType(AValue) == varEmpty) return false;
  return !IsStringValue(AValue) || !VarToStr(AValue).empty();
}

// Only these two kinds get a drop-down button and popup controls; CreatePopupControls returns at
// once for the others.
bool IsPopupKind(TkxBlobEditKind AKind) { return AKind == bekMemo || AKind == bekPict; }

}  // namespace

// ---------------------------------------------------------------------------
// TkxCustomBlobEditProperties

TkxCustomBlobEditProperties::TkxCustomBlobEditProperties(TPersistent* AOwner)
    : TkxCustomPopupEditProperties(AOwner) {
  pictureGraphicClass_ = GetDefaultPictureGraphicClass();
  SetImmediatePopup(true);
  SetPopupMinWidth(160);
  SetPopupMinHeight(140);
}

TkxCustomEditClass TkxCustomBlobEditProperties::ClassGetContainerClass() {
  return &TkxCustomBlobEdit::StaticClass();
}

TkxCustomEditViewDataClass TkxCustomBlobEditProperties::ClassGetViewDataClass() {
  return &TkxBlobEditViewData::StaticClass();
}

TkxContainerViewInfoClass TkxCustomBlobEditProperties::ClassGetViewInfoClass() {
  return &TkxBlobEditViewInfo::StaticClass();
}

TkxCustomEditPopupWindowClass TkxCustomBlobEditProperties::GetPopupWindowClass() {
  return &TkxBlobEditPopupWindow::StaticClass();
}

// Takes the first registered graphic class, so the default depends on registration order. It is
// null when nothing is registered.
TGraphicClass TkxCustomBlobEditProperties::GetDefaultPictureGraphicClass() {
  const auto& classes = GetRegisteredGraphicClasses();
  return classes.empty() ? nullptr : classes.front();
}

// With AIsBitmapIfNone the caller gets TBitmap in place of null, which loading a picture uses.
// Without it the null is passed on, so the caller can tell that no class was chosen.
TGraphicClass TkxCustomBlobEditProperties::GetPictureGraphicClass(bool AIsBitmapIfNone) {
  if (!pictureGraphicClass_ && AIsBitmapIfNone) return &TBitmap::StaticClass();
  return pictureGraphicClass_;
}

void TkxCustomBlobEditProperties::SetPictureGraphicClass(TGraphicClass Value) {
  SetChanging(pictureGraphicClass_, Value);
}

AnsiString TkxCustomBlobEditProperties::PictureGraphicClassName() const {
  return pictureGraphicClass_ ? pictureGraphicClass_->ClassName() : AnsiString();
}

// An empty name clears the class. A name that matches no registered class leaves the current one
// in place, so a form that names an unavailable class keeps the earlier setting.
void TkxCustomBlobEditProperties::SetPictureGraphicClassName(const AnsiString& Value) {
  if (Value.empty()) {
    SetPictureGraphicClass(nullptr);
    return;
  }
  if (TGraphicClass c = GetGraphicClassByName(Value)) SetPictureGraphicClass(c);
}

// The constructor picks a default class, so a class cleared on purpose would come back when the
// form is loaded. This extra boolean is written only while the class is null, and reading it
// clears the class again.
void TkxCustomBlobEditProperties::DefineProperties(TFiler* Filer) {
  TkxCustomPopupEditProperties::DefineProperties(Filer);
  Filer->DefineProperty(
      "IsPictureGraphicClassNameEmpty",
      TReaderProc(this, &TkxCustomBlobEditProperties::ReadIsPictureGraphicClassNameEmpty),
      TWriterProc(this, &TkxCustomBlobEditProperties::WriteIsPictureGraphicClassNameEmpty),
      !pictureGraphicClass_);
}

void TkxCustomBlobEditProperties::ReadIsPictureGraphicClassNameEmpty(TReader* Reader) {
  if (Reader->ReadBoolean()) SetPictureGraphicClass(nullptr);
}

void TkxCustomBlobEditProperties::WriteIsPictureGraphicClassNameEmpty(TWriter* Writer) {
  Writer->WriteBoolean(true);
}

// Copies from the same kind of source inside one update bracket, and leaves any other source to
// the base class. The scope exit calls EndUpdate even if a setter throws. blobEditKind_ is copied
// as stored, so an unresolved bekAuto stays bekAuto and is resolved by the target through its own
// provider.
void TkxCustomBlobEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomBlobEditProperties*>(Source);
  if (!src) {
    TkxCustomPopupEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  TkxEditScopeExit end([this] { EndUpdate(); });
  TkxCustomPopupEditProperties::Assign(Source);
  alwaysSaveData_ = src->alwaysSaveData_;
  SetBlobEditKind(src->blobEditKind_);
  SetBlobPaintStyle(src->blobPaintStyle_);
  memoAutoReplace_ = src->memoAutoReplace_;
  SetMemoCharCase(src->memoCharCase_);
  SetMemoMaxLength(src->memoMaxLength_);
  SetMemoOEMConvert(src->memoOEMConvert_);
  SetMemoScrollBars(src->memoScrollBars_);
  SetMemoWantReturns(src->memoWantReturns_);
  SetMemoWantTabs(src->memoWantTabs_);
  SetMemoWordWrap(src->memoWordWrap_);
  SetPictureAutoSize(src->pictureAutoSize_);
  SetPictureFilter(src->pictureFilter_);
  SetPictureGraphicClass(src->pictureGraphicClass_);
  SetPictureTransparency(src->pictureTransparency_);
  SetShowExPopupItems(src->showExPopupItems_);
  SetShowPicturePopup(src->showPicturePopup_);
  OnAssignPicture = src->OnAssignPicture;
}

// The first button follows the kind: a down arrow for memo and picture, an ellipsis for the rest,
// including bekAuto until GetEditKind resolves it. The button is set before SetChanging, so
// whoever is notified already sees the right one.
void TkxCustomBlobEditProperties::SetBlobEditKind(TkxBlobEditKind Value) {
  if (Buttons()->Count() > 0)
    Buttons()->Items(0)->SetKind(IsPopupKind(Value) ? bkDown : bkEllipsis);
  SetChanging(blobEditKind_, Value);
}

void TkxCustomBlobEditProperties::SetBlobPaintStyle(TkxBlobPaintStyle Value) {
  SetChanging(blobPaintStyle_, Value);
}

// Returns a concrete kind, never bekAuto. An automatic kind is taken from the provider, or becomes
// bekBlob without one, and is then stored. Later calls therefore skip the provider until the kind
// is set back to bekAuto.
TkxBlobEditKind TkxCustomBlobEditProperties::GetEditKind() {
  if (blobEditKind_ != bekAuto) return blobEditKind_;
  TkxBlobEditKind kind = bekBlob;
  if (IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider()) {
    switch (provider->DefaultBlobKind()) {
      case 2:
        kind = bekPict;
        break;
      case 3:
        kind = bekMemo;
        break;
      case 4:
        kind = bekOle;
        break;
      default:
        kind = bekBlob;
        break;
    }
  }
  // Resolved once, quietly: hosts ask while painting.
  const bool locked = IsChangedLocked();
  // The old lock state is kept and put back rather than simply cleared, so a lock the caller
  // already holds survives this call.
  SetChangedLocked(true);
  SetBlobEditKind(kind);
  SetChangedLocked(locked);
  return kind;
}

// Gives the one-line text for a cell. AFullText returns a memo string whole, whatever the paint
// style. Otherwise bpsDefault gives a fixed caption chosen by kind and by whether the value is
// Null, bpsText gives the start of the memo, and the remaining styles, bpsIcon among them, give an
// empty string.
AnsiString TkxCustomBlobEditProperties::GetBlobShortText(const Variant& AValue, bool AFullText) {
  const TkxBlobEditKind kind = GetEditKind();
  if (AFullText && kind == bekMemo && IsStringValue(AValue)) return VarToStr(AValue);
  switch (blobPaintStyle_) {
    case bpsDefault:
      if (kind == bekMemo)
        return LoadResourceStringText(AValue.IsNull() ? &SkxBlobMemoEmpty : &SkxBlobMemo);
      if (kind == bekPict)
        return LoadResourceStringText(AValue.IsNull() ? &SkxBlobPictureEmpty : &SkxBlobPicture);
      return AnsiString();
    case bpsText: {
      if (kind != bekMemo || !IsStringValue(AValue)) return AnsiString();
      // At most 80 characters are kept, counted after the leading blanks are gone, so indentation
      // does not use up the limit.
      AnsiString text = TrimLeft(VarToStr(AValue)).substr(0, 80);
      // Control characters become spaces to keep the text on one line: "a\r\nb" turns into "a",
      // two spaces, "b". The cast matters where char is signed, since bytes from 128 up would
      // otherwise be negative and be blanked too.
      for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
      return text;
    }
    default:
      return AnsiString();
  }
}

// Accepts every value and leaves it unchanged, so validation here never rejects a blob.
bool TkxCustomBlobEditProperties::IsEditValueValid(Variant&, bool) { return true; }

uint16_t TkxCustomBlobEditProperties::GetSupportedOperations() {
  return Buttons()->Count() > 0 ? esoEditingButtons : 0;
}

// Returns 1 only for a memo whose provider is absent or says the field is not a blob; everything
// else gives 0. The null test has to come before the IsBlob call.
int TkxCustomBlobEditProperties::GetEditValueSource(bool) {
  IkxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  return GetEditKind() == bekMemo && (!provider || !provider->IsBlob()) ? 1 : 0;
}

// Null gives an empty text for all kinds. AFullText matters only for a memo; the other kinds show
// a fixed word whatever the value holds.
WideString TkxCustomBlobEditProperties::GetDisplayText(const Variant& AEditValue, bool AFullText) {
  if (AEditValue.IsNull()) return WideString();
  switch (GetEditKind()) {
    case bekMemo:
      return StringToWideString(GetBlobShortText(AEditValue, AFullText));
    case bekPict:
      return StringToWideString(LoadResourceStringText(&SkxBlobPicture));
    case bekOle:
      return StringToWideString(AnsiString("OLE"));
    case bekBlob:
      return StringToWideString(AnsiString("BLOB"));
    default:
      return WideString();
  }
}

// ---------------------------------------------------------------------------
// View data and view info

void TkxBlobEditViewData::Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                    int Button, TShiftState Shift, TkxCustomEditViewInfo* AViewInfo,
                                    bool AIsMouseEvent) {
  TkxCustomDropDownEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo,
                                           AIsMouseEvent);
  auto* vi = static_cast<TkxBlobEditViewInfo*>(AViewInfo);
  // Sets imageIndex_ as a side effect, so it must come before the lines that read it. Without an
  // Edit, imageIndex_ still holds the result of the last EditValueToDrawValue call.
  if (Edit) EditValueToDrawValue(ACanvas, Edit->EditValue(), vi);
  vi->ImageIndex = imageIndex_;
  vi->InnerEditVisible = false;
  if (imageIndex_ >= 0) vi->Text.clear();
  vi->ShowFocusRect = Edit && !IsInplace && Edit->IsEditFocused();
  // The image is centred in the text area, or in the client area when there is no text area. For
  // an area 100 by 20 and an 18 by 16 image the offsets are 41 and 2. In an area narrower than the
  // image the offset turns negative, and Paint clips the overhang.
  const TRect& area = vi->TextRect.IsEmpty() ? vi->ClientRect : vi->TextRect;
  TCustomImageList* images = GetBlobEditImages();
  const int w = images ? images->Width() : 18, h = images ? images->Height() : 16;
  const int left = area.Left + (area.Width() - w) / 2, top = area.Top + (area.Height() - h) / 2;
  vi->ImageRect = TRect(left, top, left + w, top + h);
}

// Turns a value into what the cell draws and remembers the choice in imageIndex_, where -1 means
// text. The view info is optional: when AViewInfo is null or of another type, only imageIndex_ and
// the returned text carry the result.
Variant TkxBlobEditViewData::EditValueToDrawValue(TkxCanvas*, const Variant& AEditValue,
                                                  TkxCustomEditViewInfo* AViewInfo) {
  auto* props = static_cast<TkxCustomBlobEditProperties*>(Properties);
  const TkxBlobEditKind kind = props->GetEditKind();
  auto* vi = dynamic_cast<TkxBlobEditViewInfo*>(AViewInfo);
  if (props->BlobPaintStyle() == bpsIcon) {
    // Images come in pairs, the empty one first. A picture starts at 4, so a Null picture uses
    // image 4 and a filled one image 5. The order must match the name list in InitializeBlobEdit.
    int index = 0;
    switch (kind) {
      case bekMemo:
        index = 2;
        break;
      case bekPict:
        index = 4;
        break;
      case bekOle:
        index = 6;
        break;
      default:
        index = 0;
        break;
    }
    imageIndex_ = index + (HasContent(AEditValue) ? 1 : 0);
    if (vi) {
      vi->ImageIndex = imageIndex_;
      vi->Text.clear();
    }
    return Variant(AnsiString());
  }
  imageIndex_ = -1;
  const AnsiString text = props->GetBlobShortText(AEditValue, false);
  if (vi) {
    vi->ImageIndex = -1;
    vi->Text = text;
  }
  return Variant(text);
}

// Measures the short text instead of the raw blob. In icon style that text is empty, so the image
// width is added to leave room for the icon.
void TkxBlobEditViewData::CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                                            const TkxEditSizeProperties& ASizeProperties,
                                            TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                                            TSize& ACorrection) {
  auto* props = static_cast<TkxCustomBlobEditProperties*>(Properties);
  TkxCustomDropDownEditViewData::CalculateEditSize(
      ACanvas, Variant(props->GetBlobShortText(AEditValue, false)), ASizeProperties, AViewInfo,
      ASize, ACorrection);
  if (props->BlobPaintStyle() == bpsIcon && GetBlobEditImages())
    ASize.cx += GetBlobEditImages()->Width();
}

// The base class does not know ImageRect, so it is moved here; otherwise the icon would stay
// behind when the cell's rectangles shift.
void TkxBlobEditViewInfo::OffsetRects(int DX, int DY) {
  TkxCustomTextEditViewInfo::OffsetRects(DX, DY);
  OffsetRect(ImageRect, DX, DY);
}

// Disabled text is drawn twice for an engraved look: first in the highlight colour one pixel right
// and down, then in the normal colour on top.
void TkxBlobEditViewInfo::DrawText(TkxCanvas* ACanvas) {
  if (Enabled) {
    TkxCustomTextEditViewInfo::DrawText(ACanvas);
    return;
  }
  const TColor color = TextColor;
  const HDC dc = ACanvas->Handle();
  {
    POINT origin;
    OffsetViewportOrgEx(dc, 1, 1, &origin);
    // Runs at the end of the inner block, before the second drawing, so that one gets the original
    // origin and colour back. It also runs if the first drawing throws.
    TkxEditScopeExit restore([&] {
      SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
      TextColor = color;
    });
    TextColor = clBtnHighlight;
    TkxCustomTextEditViewInfo::DrawText(ACanvas);
  }
  TkxCustomTextEditViewInfo::DrawText(ACanvas);
}

void TkxBlobEditViewInfo::Paint(TkxCanvas* ACanvas) {
  if (ImageIndex < 0) {
    TkxCustomTextEditViewInfo::Paint(ACanvas);
  } else {
    TkxCustomTextEditViewInfo::Paint(ACanvas);
    if (TCustomImageList* images = GetBlobEditImages()) {
      TRect clip;
      // ImageRect may be larger than the cell, so drawing is limited to the part inside ClientRect
      // and skipped when they do not overlap. The saved region is put back afterwards, so later
      // painting is not cut to the icon.
      if (IntersectRect(clip, ImageRect, ClientRect)) {
        TkxRegion* saved = ACanvas->GetClipRegion();
        ACanvas->IntersectClipRect(clip);
        images->Draw(ACanvas->Canvas(), ImageRect.Left, ImageRect.Top, ImageIndex, Enabled);
        ACanvas->SetClipRegion(saved, rcmReplace);
      }
    }
  }
  if (ShowFocusRect && !IsInplace) {
    TRect r = ClientRect;
    InflateRect(r, -1, -1);
    ACanvas->Font()->SetColor(clWhite);
    ACanvas->Brush()->SetColor(clBlack);
    ACanvas->DrawFocusRect(r);
  }
}

// ---------------------------------------------------------------------------
// The popup editors and window

void TkxPopupMemo::KeyDown(WORD& Key, TShiftState Shift) {
  if (BlobEdit) {
    const bool enterCloses = !BlobEdit->ActiveProperties()->MemoWantReturns();
    if (BlobEdit->HandlePopupKey(Key, Shift, enterCloses)) {
      Key = 0;
      return;
    }
  }
  TkxMemo::KeyDown(Key, Shift);
}

// Enter always closes a picture popup, as a picture has no use for the key itself.
void TkxPopupImage::KeyDown(WORD& Key, TShiftState Shift) {
  if (BlobEdit && BlobEdit->HandlePopupKey(Key, Shift, true)) {
    Key = 0;
    return;
  }
  TkxImage::KeyDown(Key, Shift);
}

// Handles a character typed to open the popup. With MemoAutoReplace on and a writable memo, that
// character replaces the whole text and the caret goes behind it. Any other case is left to the
// base class.
void TkxBlobEditPopupWindow::ForwardChar(char AChar) {
  auto* edit = dynamic_cast<TkxCustomBlobEdit*>(GetEdit());
  auto* memo = edit ? dynamic_cast<TkxPopupMemo*>(edit->PopupEditor()) : nullptr;
  if (memo && edit->ActiveProperties()->MemoAutoReplace() &&
      !memo->ActiveProperties()->GetReadOnly()) {
    memo->Lines()->SetText(AnsiString(1, AChar));
    memo->SetSelStart(1);
    memo->SetSelLength(0);
    // PopupWindowClosed stores nothing without this flag, and the OnChange call below reaches
    // PopupEditorChanged, which enables the OK button.
    memo->SetModified(true);
    if (memo->Properties()->OnChange) memo->Properties()->OnChange(memo);
    return;
  }
  TkxPopupEditPopupWindow::ForwardChar(AChar);
}

// ---------------------------------------------------------------------------
// TkxCustomBlobEdit

TkxCustomBlobEdit::~TkxCustomBlobEdit() {
  if (okButton_) okButton_->Free();
  if (cancelButton_) cancelButton_->Free();
  if (popupEditor_) popupEditor_->Free();
}

TkxCustomEditPropertiesClass TkxCustomBlobEdit::ClassGetPropertiesClass() {
  return &TkxBlobEditProperties::StaticClass();
}

// Maps a key to a close reason and reports whether it was used. Escape cancels even with
// AlwaysSaveData. F4 without Alt, and Alt with Up or Down, close with mrNone when AlwaysSaveData
// is on, which PopupWindowClosed treats as a save, and with mrCancel when it is off. Ctrl+Enter
// closes with mrOk even if the memo wants returns.
bool TkxCustomBlobEdit::HandlePopupKey(WORD Key, TShiftState Shift, bool AEnterCloses) {
  const bool alt = Shift.Contains(ssAlt);
  // -1 marks a key that is not ours. mrNone cannot serve for that, because it is 0 and a valid
  // reason here.
  int reason = -1;
  if (Key == VK_ESCAPE)
    reason = mrCancel;
  else if ((Key == VK_F4 && !alt) || ((Key == VK_UP || Key == VK_DOWN) && alt))
    reason = ActiveProperties()->AlwaysSaveData() ? mrNone : mrCancel;
  else if (Key == VK_RETURN && (Shift.Contains(ssCtrl) || AEnterCloses))
    reason = mrOk;
  if (reason < 0) return false;
  ClosePopupWith(reason);
  return true;
}

void TkxCustomBlobEdit::ClosePopupWith(int AReason) {
  TkxBlobEditPopupWindow* popup = BlobPopupWindow();
  if (!popup || !HasPopupWindow()) return;
  // Has to be set before the close message is posted, because PopupWindowClosed reads it to choose
  // between storing and dropping the edit.
  popup->CloseReason = AReason;
  // Closing frees the popup's editor and buttons, and the key or click that
  // asks is still running in one of them.
  PostPopupCloseMessage(popup);
}

// The popup editor may change only when the blob editor itself can be modified.
void TkxCustomBlobEdit::PopupEditorEditing(TObject*, bool& CanEdit) { CanEdit = CanModify(); }

void TkxCustomBlobEdit::PopupEditorChanged(TObject*) {
  // There is no OK button while the popup is read-only.
  if (!okButton_) return;
  okButton_->SetEnabled(true);
  okButton_->SetDefault(true);
}

void TkxCustomBlobEdit::OKClick(TObject*) { ClosePopupWith(mrOk); }

void TkxCustomBlobEdit::CancelClick(TObject*) { ClosePopupWith(mrCancel); }

// Builds or refreshes the editor and buttons for the current kind and value. Existing controls are
// reused, so events are wired once, while parent, options, fonts and value are set on each call.
// DoInitPopup calls it before the base class shows its popup content.
void TkxCustomBlobEdit::CreatePopupControls() {
  TkxCustomBlobEditProperties* props = ActiveProperties();
  const TkxBlobEditKind kind = props->GetEditKind();
  if (!IsPopupKind(kind)) return;
  const bool readOnly = !CanModify() || props->GetReadOnly();
  TkxCustomEditPopupWindow* popup = PopupWindow();
  if (kind == bekMemo) {
    // The cast is unchecked, so popupEditor_ must be null or a memo at this point;
    // DestroyPopupControls sets it to null after each close. The same holds for the image below.
    auto* memo = static_cast<TkxPopupMemo*>(popupEditor_);
    if (!memo) {
      memo = Create<TkxPopupMemo>(nullptr);
      memo->BlobEdit = this;
      memo->OnEditing = TkxEditEditingEvent(this, &TkxCustomBlobEdit::PopupEditorEditing);
      popupEditor_ = memo;
    }
    memo->SetParent(popup);
    memo->Style()->SetBorderStyle(ebsNone);
    TkxMemoProperties* mp = memo->Properties();
    mp->SetCharCase(props->MemoCharCase());
    mp->SetMaxLength(props->MemoMaxLength());
    mp->SetOEMConvert(props->MemoOEMConvert());
    mp->SetScrollBars(props->MemoScrollBars());
    mp->SetWantReturns(props->MemoWantReturns());
    mp->SetWantTabs(props->MemoWantTabs());
    mp->SetWordWrap(props->MemoWordWrap());
    mp->SetReadOnly(readOnly);
    props->SetPopupSysPanelStyle(true);
    props->SetPopupAutoSize(false);
    props->SetPopupControl(memo);
    memo->Style()->SetColor(Style()->Color());
    memo->Style()->SetFont(StyleFont());
    const Variant value = EditValue();
    // A Null or non-string value opens as an empty memo.
    memo->SetEditValue(IsStringValue(value) ? Variant(VarToStr(value)) : Variant(AnsiString()));
    // Loading the value is not an edit by the user. The flag must be clear here, because it
    // decides both whether OK starts enabled and whether closing stores anything.
    memo->SetModified(false);
    mp->OnChange = TNotifyEvent(this, &TkxCustomBlobEdit::PopupEditorChanged);
  } else {
    auto* image = static_cast<TkxPopupImage*>(popupEditor_);
    if (!image) {
      image = Create<TkxPopupImage>(nullptr);
      image->BlobEdit = this;
      image->OnEditing = TkxEditEditingEvent(this, &TkxCustomBlobEdit::PopupEditorEditing);
      popupEditor_ = image;
    }
    image->SetParent(popup);
    image->Style()->SetBorderStyle(ebsNone);
    TkxImageProperties* ip = image->Properties();
    ip->SetShowFocusRect(false);
    ip->SetStretch(true);
    ip->SetCustomFilter(props->PictureFilter());
    ip->SetGraphicTransparency(props->PictureTransparency());
    // Stays empty when ShowPicturePopup is off, and then ShowExPopupItems has no effect. Load and
    // save are only ever added to the four basic items.
    TkxPopupMenuItems items;
    if (props->ShowPicturePopup()) {
      items = {lmiCut, lmiCopy, lmiPaste, lmiDelete};
      if (props->ShowExPopupItems()) items = items + TkxPopupMenuItems{lmiLoad, lmiSave};
    }
    ip->PopupMenuLayout()->SetMenuItems(items);
    ip->SetReadOnly(readOnly);
    // The image gets the class as configured, null included, while loading the value further down
    // falls back to TBitmap.
    ip->SetGraphicClass(props->GetPictureGraphicClass(false));
    props->SetPopupSysPanelStyle(true);
    props->SetPopupControl(image);
    LoadPictureFromValue(image->Picture(), props->GetPictureGraphicClass(true), EditValue());
    image->SetModified(false);
    ip->OnChange = TNotifyEvent(this, &TkxCustomBlobEdit::PopupEditorChanged);
    props->SetPopupAutoSize(props->PictureAutoSize());
  }

  // The buttons, sized for their captions.
  const int h = [this] {
    // Button height follows the font through a scratch bitmap: text 13 pixels high gives 20, and
    // 16 gives 25 because MulDiv rounds.
    TOwnedPtr<TBitmap> b(Create<TBitmap>());
    b->Canvas()->Font()->Assign(StyleFont());
    return MulDiv(b->Canvas()->TextHeight("Wg"), 20, 13);
  }();
  // Measures a caption as it appears: the '&' that marks the shortcut letter is not drawn, so it
  // is left out. The width of "00" is added as margin.
  auto textWidth = [this](const AnsiString& AText) {
    TOwnedPtr<TBitmap> b(Create<TBitmap>());
    b->Canvas()->Font()->Assign(StyleFont());
    AnsiString s;
    for (char c : AText)
      if (c != '&') s += c;
    return b->Canvas()->TextWidth(s + "00");
  };
  if (!cancelButton_) {
    cancelButton_ = Create<TkxButton>(nullptr);
    cancelButton_->SetCancel(true);
    cancelButton_->SetModalResult(mrCancel);
    cancelButton_->OnClick = TNotifyEvent(this, &TkxCustomBlobEdit::CancelClick);
  }
  cancelButton_->SetParent(popup);
  // With nothing to confirm, a read-only popup has this single button, captioned as a close
  // button.
  cancelButton_->SetCaption(
      LoadResourceStringText(readOnly ? &SkxBlobButtonClose : &SkxBlobButtonCancel));
  cancelButton_->Font()->Assign(StyleFont());
  buttonWidth_ = textWidth(cancelButton_->Caption());
  if (!readOnly) {
    if (!okButton_) {
      okButton_ = Create<TkxButton>(nullptr);
      okButton_->SetModalResult(mrOk);
      okButton_->OnClick = TNotifyEvent(this, &TkxCustomBlobEdit::OKClick);
    }
    okButton_->SetParent(popup);
    okButton_->SetCaption(LoadResourceStringText(&SkxBlobButtonOK));
    okButton_->Font()->Assign(StyleFont());
    // Starts disabled for a value just loaded; PopupEditorChanged enables it on the first change.
    okButton_->SetEnabled(popupEditor_->Modified());
    buttonWidth_ = std::max(buttonWidth_, textWidth(okButton_->Caption()));
  } else if (okButton_) {
    okButton_->Free();
    okButton_ = nullptr;
  }
  cancelButton_->SetBounds(0, 0, buttonWidth_, h);
  if (okButton_) okButton_->SetBounds(0, 0, buttonWidth_, h);
  // The panel is a third higher than the buttons: 26 for a height of 20. PlaceButtons repeats this
  // formula, so the two must change together.
  const int m = h + h / 3;
  if (auto* editPopup = dynamic_cast<TkxCustomEditPopupWindow*>(popup))
    editPopup->SetSysPanelHeight(m);
  // Keeps the popup wide enough for its buttons. With height 20 and button width 60, two buttons
  // need (6 + 60) * 2 = 132, plus a scroll bar's width and 10 spare pixels.
  const int minWidth = (okButton_ ? (h / 3 + buttonWidth_) * 2 : h / 3 + buttonWidth_) +
                       GetSystemMetrics(SM_CXVSCROLL) + h / 2;
  props->SetPopupMinWidth(minWidth);
}

void TkxCustomBlobEdit::DestroyPopupControls() {
  // The properties must let go of the editor before it is freed, or they would keep a dangling
  // pointer.
  ActiveProperties()->SetPopupControl(nullptr);
  TkxButton* ok = okButton_;
  TkxButton* cancel = cancelButton_;
  TkxCustomEdit* editor = popupEditor_;
  // The members are cleared before anything is freed, so code that runs during the frees finds
  // null instead of a half-destroyed control.
  okButton_ = nullptr;
  cancelButton_ = nullptr;
  popupEditor_ = nullptr;
  if (ok) ok->Free();
  if (cancel) cancel->Free();
  if (editor) editor->Free();
}

void TkxCustomBlobEdit::DoInitPopup() {
  if (PopupWindow()) {
    // Clears the reason left by the previous close. A close that does not go through
    // ClosePopupWith then arrives as mrNone, and AlwaysSaveData decides whether it saves.
    if (auto* popup = BlobPopupWindow()) popup->CloseReason = mrNone;
    CreatePopupControls();
  }
  TkxCustomPopupEdit::DoInitPopup();
}

TWinControl* TkxCustomBlobEdit::GetPopupFocusedControl() { return popupEditor_; }

// With PictureAutoSize and a picture that is not empty, the popup takes the picture's size plus 4
// pixels each way: 200 by 100 gives 204 by 104. Otherwise the base class decides.
void TkxCustomBlobEdit::CalculatePopupSize(TSize& ASize) {
  auto* image = dynamic_cast<TkxPopupImage*>(popupEditor_);
  if (image && ActiveProperties()->PictureAutoSize() && image->Picture()->Graphic() &&
      !image->Picture()->Graphic()->Empty()) {
    ASize = TSize(image->Picture()->Width() + 4, image->Picture()->Height() + 4);
    return;
  }
  TkxCustomPopupEdit::CalculatePopupSize(ASize);
}

void TkxCustomBlobEdit::PreparePopupWindow() {
  TkxCustomPopupEdit::PreparePopupWindow();
  if (cancelButton_) PlaceButtons();
}

void TkxCustomBlobEdit::ArrangePopupContent(const TRect& ARect) {
  TkxCustomPopupEdit::ArrangePopupContent(ARect);
  if (cancelButton_) PlaceButtons();
}

// Puts the buttons at the right of the panel, on the edge where the size grip lies, with OK to the
// left of Cancel. Both the preparing and the arranging of the popup end here, after the base class
// has done its part.
void TkxCustomBlobEdit::PlaceButtons() {
  TkxCustomEditPopupWindow* popup = PopupWindow();
  if (!popup || !cancelButton_) return;
  TkxCustomEditPopupWindowViewInfo* vi = popup->GetViewInfo();
  const int h = cancelButton_->Height(), w = buttonWidth_;
  const int m = h + h / 3;
  const TRect grip = vi->SizeGripRect;
  // Bit 0 of the corner means right, and values from 2 up mean bottom, so 3 is bottom right.
  const bool right = (vi->SizeGripCorner & 1) != 0;
  const bool bottom = vi->SizeGripCorner >= 2;
  const int windowRight = popup->ClientWidth();
  // Room for the grip is left only when it is on the right. Without it, height 20 and width 60 put
  // Cancel 66 pixels from the right edge and OK 132 pixels from it.
  const int left =
      right ? windowRight - (w + h / 6 + grip.Width()) : windowRight - (w + 2 * (h / 6));
  const int top = bottom ? grip.Bottom - h - (m - h) / 2 + 2 : grip.Top + (m - h) / 2 - 2;
  // Anchored to the grip's edge, so the buttons keep their place while the popup is resized.
  TAnchors anchors{akRight, bottom ? akBottom : akTop};
  cancelButton_->SetBounds(left, top, w, h);
  cancelButton_->SetAnchors(anchors);
  cancelButton_->BringToFront();
  if (okButton_) {
    okButton_->SetBounds(left - h / 3 - w, top, w, h);
    okButton_->SetAnchors(anchors);
    okButton_->BringToFront();
  }
}

void TkxCustomBlobEdit::PopupWindowClosed(TObject* Sender) {
  // Event handlers called below may destroy this editor. The token turns false then, and it is
  // tested after such calls before any member is touched again, also in the scope exits.
  TLiveToken alive(this);
  LockChangeEvents(true);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockChangeEvents(false);
  });
  TkxCustomPopupEdit::PopupWindowClosed(Sender);
  if (!alive) return;
  TkxBlobEditPopupWindow* popup = BlobPopupWindow();
  const int reason = popup ? popup->CloseReason : mrNone;
  TkxCustomBlobEditProperties* props = ActiveProperties();
  // mrOk always saves and mrCancel never does. For mrNone the result is AlwaysSaveData.
  const bool save = reason == mrOk || (reason != mrCancel && props->AlwaysSaveData());
  // The editing check may free the editor.
  const bool store = popupEditor_ && popupEditor_->Modified() && save && okButton_ && DoEditing();
  if (!alive) return;
  if (store) {
    if (auto* memo = dynamic_cast<TkxPopupMemo*>(popupEditor_)) {
      AnsiString text = memo->Lines()->Text();
      // The lines' text ends every line; the value does not gain one.
      if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
      // Just one trailing line break has been removed: "a\r\n" is stored as "a", while "a\r\n\r\n"
      // keeps one.
      ChangeEditValue(Variant(text));
      if (!alive) return;
      SetModifiedAfterEnter(true);
    } else if (auto* image = dynamic_cast<TkxPopupImage*>(popupEditor_)) {
      ChangeEditValue(image->EditValue());
      if (!alive) return;
      SetModifiedAfterEnter(true);
      if (props->OnAssignPicture) {
        // Changes to the edit value are locked while the handler works with the picture, and the
        // lock is released at the end of this block on every path where the editor is still alive.
        LockEditValueChanging(true);
        TkxEditScopeExit unlockValue([this, &alive] {
          if (alive) LockEditValueChanging(false);
        });
        props->OnAssignPicture(this, image->Picture());
        if (!alive) return;
        // The modified state is set aside, so DoEditing runs with the flags clear, and is put back
        // afterwards.
        SaveModified();
        SetModified(false);
        SetModifiedAfterEnter(false);
        DoEditing();
        if (!alive) return;
        RestoreModified();
      }
    }
    if (props->ImmediatePost() && CanPostEditValue() && ValidateEdit(true)) PostEditValue(false);
    if (!alive) return;
  }
  // Comes last because the storing above still reads the popup editor. It also runs when nothing
  // was stored, so the next opening starts with fresh controls.
  DestroyPopupControls();
  SynchronizeDisplayValue();
}

void TkxCustomBlobEdit::StyleChanged(TObject* Sender) {
  TkxCustomPopupEdit::StyleChanged(Sender);
  // An open popup follows the editor's colour and font.
  if (auto* memo = dynamic_cast<TkxPopupMemo*>(popupEditor_)) {
    memo->Style()->SetColor(Style()->Color());
    memo->Style()->SetFont(StyleFont());
  }
  if (okButton_) okButton_->Font()->Assign(StyleFont());
  if (cancelButton_) cancelButton_->Font()->Assign(StyleFont());
}

void TkxCustomBlobEdit::SynchronizeDisplayValue() { ShortRefreshContainer(false); }

void TkxCustomBlobEdit::PropertiesChanged(TObject* Sender) {
  // Notifications can still arrive while the component is being destroyed, when refreshing is no
  // longer wanted.
  if (ComponentState().Contains(csDestroying)) return;
  TkxCustomPopupEdit::PropertiesChanged(Sender);
  if (auto* image = dynamic_cast<TkxPopupImage*>(popupEditor_))
    image->Properties()->SetGraphicClass(ActiveProperties()->GetPictureGraphicClass(false));
  ShortRefreshContainer(false);
}

// Lookup works on memos only. While the popup is open its unsaved text is used rather than the
// stored value.
AnsiString TkxCustomBlobEdit::GetTextForLookup() {
  if (ActiveProperties()->GetEditKind() != bekMemo) return AnsiString();
  if (auto* memo = dynamic_cast<TkxPopupMemo*>(popupEditor_)) return memo->Lines()->Text();
  const Variant value = EditValue();
  return IsStringValue(value) ? VarToStr(value) : AnsiString();
}

// Counterpart of GetTextForLookup: with an open popup the text goes into the memo, and the edit
// value itself is not set here. It returns false for kinds that are not memos.
bool TkxCustomBlobEdit::SetTextFromLookup(const AnsiString& AText) {
  if (ActiveProperties()->GetEditKind() != bekMemo) return false;
  if (auto* memo = dynamic_cast<TkxPopupMemo*>(popupEditor_))
    memo->Lines()->SetText(AText);
  else
    SetEditValue(Variant(AText));
  return true;
}

// ---------------------------------------------------------------------------
// Published

const TPropTable& TkxBlobEditProperties::PublishedProperties() {
  using P = TkxBlobEditProperties;
  // A default only tells the streaming which values can be left out; it does not set anything.
  // Each one must equal the value a new object starts with, as ImmediatePopup's true matches the
  // constructor.
  static constexpr TPropInfo props[] = {
      Published<&P::AlwaysSaveData, &P::SetAlwaysSaveData>("AlwaysSaveData").Default(true),
      Published<&P::BlobEditKind, &P::SetBlobEditKind>("BlobEditKind").Default(bekAuto),
      Published<&P::BlobPaintStyle, &P::SetBlobPaintStyle>("BlobPaintStyle").Default(bpsIcon),
      Published<&P::ImmediatePopup, &P::SetImmediatePopup>("ImmediatePopup").Default(true),
      Published<&P::ImmediatePost, &P::SetImmediatePost>("ImmediatePost").Default(false),
      Published<&P::MemoAutoReplace, &P::SetMemoAutoReplace>("MemoAutoReplace").Default(false),
      Published<&P::MemoCharCase, &P::SetMemoCharCase>("MemoCharCase").Default(ecNormal),
      Published<&P::MemoMaxLength, &P::SetMemoMaxLength>("MemoMaxLength").Default(0),
      Published<&P::MemoOEMConvert, &P::SetMemoOEMConvert>("MemoOEMConvert").Default(false),
      Published<&P::MemoScrollBars, &P::SetMemoScrollBars>("MemoScrollBars").Default(ssNone),
      Published<&P::MemoWantReturns, &P::SetMemoWantReturns>("MemoWantReturns").Default(true),
      Published<&P::MemoWantTabs, &P::SetMemoWantTabs>("MemoWantTabs").Default(true),
      Published<&P::MemoWordWrap, &P::SetMemoWordWrap>("MemoWordWrap").Default(true),
      Published<&P::PictureAutoSize, &P::SetPictureAutoSize>("PictureAutoSize").Default(true),
      Published<&P::PictureFilter, &P::SetPictureFilter>("PictureFilter"),
      Published<&P::PictureGraphicClassName, &P::SetPictureGraphicClassName>(
          "PictureGraphicClassName")
          .StoredIf<&P::IsPictureGraphicClassNameStored>(),
      Published<&P::PopupHeight, &P::SetPopupHeight>("PopupHeight"),
      Published<&P::PopupWidth, &P::SetPopupWidth>("PopupWidth"),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::ShowExPopupItems, &P::SetShowExPopupItems>("ShowExPopupItems").Default(true),
      Published<&P::ShowPicturePopup, &P::SetShowPicturePopup>("ShowPicturePopup").Default(true),
      Published<&P::OnAssignPicture, &P::OnAssignPicture>("OnAssignPicture"),
      Published<&P::OnButtonClick, &P::OnButtonClick>("OnButtonClick"),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnCloseQuery, &P::OnCloseQuery>("OnCloseQuery"),
      Published<&P::OnCloseUp, &P::OnCloseUp>("OnCloseUp"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnInitPopup, &P::OnInitPopup>("OnInitPopup"),
      Published<&P::OnPopup, &P::OnPopup>("OnPopup"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Start-up

TCustomImageList* GetBlobEditImages() { return blobImages; }

// Loads the icons and registers the properties class. The list is built only while blobImages is
// null, so a repeated call does not load it twice.
void InitializeBlobEdit() {
  // In pairs of empty and filled for blob, memo, picture and OLE. EditValueToDrawValue computes
  // its index from this order.
  const char* names[] = {"KXBMBLOB_BLOB_NULL", "KXBMBLOB_BLOB",      "KXBMBLOB_MEMO_NULL",
                         "KXBMBLOB_MEMO",      "KXBMBLOB_PICT_NULL", "KXBMBLOB_PICT",
                         "KXBMBLOB_OLE_NULL",  "KXBMBLOB_OLE"};
  HMODULE module = GetModuleHandleA(nullptr);
  if (!blobImages) {
    for (const char* name : names) {
      TOwnedPtr<TBitmap> bitmap = LoadBitmapFileResource(module, "KXBLOBICON", name);
      if (!bitmap) continue;
      // The list is created with the first bitmap that loads, and that bitmap fixes the image size
      // for all. If none loads, the list stays null and the cells show no icon.
      if (!blobImages) {
        blobImages = Create<TImageList>(nullptr);
        blobImages->SetWidth(bitmap->Width());
        blobImages->SetHeight(bitmap->Height());
      }
      blobImages->AddMasked(bitmap.get(), clGray);
    }
  }
  GetRegisteredEditProperties()->Register(&TkxBlobEditProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryBlobItem));
}

void FinalizeBlobEdit() {
  if (blobImages) blobImages->Free();
  // Cleared so that GetBlobEditImages gives null instead of a freed list, and so that
  // InitializeBlobEdit can build it again.
  blobImages = nullptr;
}

KL_CLASS_IMPL(TkxCustomBlobEditProperties)
KL_CLASS_IMPL(TkxBlobEditProperties)
KL_CLASS_IMPL(TkxBlobEditViewInfo)
KL_CLASS_IMPL(TkxBlobEditViewData)
KL_CLASS_IMPL(TkxPopupMemo)
KL_CLASS_IMPL(TkxPopupImage)
KL_CLASS_IMPL(TkxBlobEditPopupWindow)
KL_CLASS_IMPL(TkxCustomBlobEdit)
KL_CLASS_IMPL(TkxBlobEdit)

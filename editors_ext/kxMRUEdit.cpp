/*
 * Keeps the texts entered in a combo box as its drop-down list, with the newest on top. The
 * properties object owns the limit, the second button and the glyph rules, while the editor
 * decides when a text counts as entered. Focus entry stores the text in textOnEnter_; leaving,
 * deactivating and posting then hand the current text to AddItem, which edits LookupItems and has
 * CutList trim it. Base handlers may free the editor, so a live token is tested before its members
 * are read again.
 */
#include "kxMRUEdit.h"

#include "kxEditConsts.h"
#include "kxEditGuard.h"

namespace {

// Position in the button collection. The base has already made button 0, the drop-down button, so
// the one added here is 1.
constexpr int kEllipsisButton = 1;

bool HasGlyphPicture(TkxEditButton* AButton) {
  TBitmap* glyph = AButton->GlyphOrNil();
  return glyph && !glyph->Empty();
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxCustomMRUEditProperties

void TkxCustomMRUEditProperties::AfterConstruction() {
  // The inherited call comes first because it supplies button 0; the added button would otherwise
  // not land at kEllipsisButton.
  TkxCustomComboBoxProperties::AfterConstruction();
  Buttons()->Add();
  SetGlyphButtonIndex(kEllipsisButton);
  TkxEditButton* ellipsis = Buttons()->Items(kEllipsisButton);
  ellipsis->SetKind(bkEllipsis);
  ellipsis->SetDefault(true);
  SetDropDownListStyle(lsEditList);
}

TkxCustomEditClass TkxCustomMRUEditProperties::ClassGetContainerClass() {
  return &TkxMRUEdit::StaticClass();
}

void TkxCustomMRUEditProperties::SetMaxItemCount(int Value) {
  // A negative limit is folded to 0 before the comparison, so setting -5 over 0 is no change and
  // notifies nobody.
  if (Value < 0) Value = 0;
  if (maxItemCount_ == Value) return;
  maxItemCount_ = Value;
  CutList();
  Changed();
}

void TkxCustomMRUEditProperties::SetShowEllipsis(bool Value) {
  if (showEllipsis_ == Value) return;
  // Visibility and glyph index change in one update block, which the scope exit closes even when a
  // setter throws.
  BeginUpdate();
  TkxEditScopeExit end([this] { EndUpdate(); });
  showEllipsis_ = Value;
  // The collection can hold fewer than two buttons, so the index is tested first.
  if (Buttons()->Count() > kEllipsisButton) Buttons()->Items(kEllipsisButton)->SetVisible(Value);
  SetGlyphButtonIndex(Value ? kEllipsisButton : 0);
}

void TkxCustomMRUEditProperties::CutList() {
  // With no limit set there is nothing to cut; without this test a limit of 0 would empty the
  // list.
  if (maxItemCount_ <= 0) return;
  TStrings* items = LookupItems();
  if (items->Count() <= maxItemCount_) return;
  items->BeginUpdate();
  TkxEditScopeExit end([items] { items->EndUpdate(); });
  while (items->Count() > maxItemCount_) items->Delete(items->Count() - 1);
}

// Picks the kind from the picture: an empty glyph gives button 1 the ellipsis and another index
// the down arrow. A glyph index outside the collection is ignored.
void TkxCustomMRUEditProperties::SyncGlyphButtonKind() {
  const int index = GlyphButtonIndex();
  if (index < 0 || index >= Buttons()->Count()) return;
  TkxEditButton* button = Buttons()->Items(index);
  if (HasGlyphPicture(button))
    button->SetKind(bkGlyph);
  else
    button->SetKind(index == kEllipsisButton ? bkEllipsis : bkDown);
}

void TkxCustomMRUEditProperties::Changed() {
  // Setting a kind changes the buttons, which comes back here.
  if (!syncing_) {
    // The flag lets one synchronisation run at a time. A nested Changed skips this block but still
    // reaches the inherited notification.
    syncing_ = true;
    TkxEditScopeExit reset([this] { syncing_ = false; });
    SyncGlyphButtonKind();
  }
  TkxCustomComboBoxProperties::Changed();
}

void TkxCustomMRUEditProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomMRUEditProperties*>(Source);
  // A source of another class has no MRU settings, so the inherited code alone decides what can be
  // taken from it.
  if (!src) {
    TkxCustomComboBoxProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  TkxEditScopeExit end([this] { EndUpdate(); });
  TkxCustomComboBoxProperties::Assign(Source);
  SetMaxItemCount(src->MaxItemCount());
  SetShowEllipsis(src->ShowEllipsis());
  // This event hides the base's member of the same name, so the inherited Assign does not reach it
  // and it is copied here.
  OnButtonClick = src->OnButtonClick;
}

void TkxCustomMRUEditProperties::CopyRuntimeDataTo(TkxCustomEditProperties* AProperties) {
  TkxCustomComboBoxProperties::CopyRuntimeDataTo(AProperties);
  if (auto* mru = dynamic_cast<TkxCustomMRUEditProperties*>(AProperties))
    mru->LookupItems()->Assign(LookupItems());
}

// ---------------------------------------------------------------------------
// TkxCustomMRUEdit

TkxCustomEditPropertiesClass TkxCustomMRUEdit::ClassGetPropertiesClass() {
  return &TkxMRUEditProperties::StaticClass();
}

// With a limit of 3 and the list A, B, C, adding D gives D, A, B, C and the cut drops C. Adding B
// to A, B, C instead gives B, A, C with no cut, as the count is unchanged. A text already at index
// 0 leaves the list alone.
void TkxCustomMRUEdit::AddItem(const AnsiString& AText) {
  if (AText.empty()) return;
  TkxCustomMRUEditProperties* props = ActiveProperties();
  TStrings* items = props->LookupItems();
  const int index = items->IndexOf(AText);
  if (index < 0) {
    items->Insert(0, AText);
    props->CutList();
  } else if (index > 0) {
    items->Move(index, 0);
  }
}

void TkxCustomMRUEdit::DoEnter() {
  TLiveToken alive(this);
  TkxCustomComboBox::DoEnter();
  // Taken after the inherited handler, so a text it changes becomes the starting point for the
  // later comparisons.
  if (alive) textOnEnter_ = Text();
}

void TkxCustomMRUEdit::DoExit() {
  TLiveToken alive(this);
  TkxCustomComboBox::DoExit();
  // A stand-alone editor without data posts nothing when left, and only a
  // host deactivates an in-place one: the text left behind counts here.
  if (alive && !IsInplace() && Text() != textOnEnter_ && CanModify()) AddItem(Text());
}

void TkxCustomMRUEdit::BeginPostEditValue() {
  TkxCustomComboBox::BeginPostEditValue();
  // Posting does not compare with textOnEnter_. A value posted from the lookup list is left out,
  // so choosing an entry does not reorder the list here.
  if (!PostingFromLookup() && CanModify()) AddItem(Text());
}

bool TkxCustomMRUEdit::Deactivate() {
  // The base result is kept and returned even if the editor was freed meanwhile; only the list
  // update is skipped then.
  TLiveToken alive(this);
  const bool result = TkxCustomComboBox::Deactivate();
  if (alive && Text() != textOnEnter_ && CanModify()) AddItem(Text());
  return result;
}

void TkxCustomMRUEdit::DoButtonClick(int AButtonIndex) {
  TkxCustomEditViewInfo* vi = EditViewInfo();
  if (AButtonIndex < 0 || AButtonIndex >= vi->ButtonCount()) return;
  // AButtonIndex is a position among the view's buttons. Its ButtonIndex gives the place in the
  // collection, and that is what identifies the ellipsis.
  if (vi->ButtonsInfo[AButtonIndex]->ButtonIndex != kEllipsisButton) return;
  if (ActiveProperties()->OnButtonClick) ActiveProperties()->OnButtonClick(this);
}

void TkxCustomMRUEdit::PropertiesChanged(TObject* Sender) {
  // The kind is settled before the base reacts, so the base works with the current button kinds.
  ActiveProperties()->SyncGlyphButtonKind();
  TkxCustomComboBox::PropertiesChanged(Sender);
}

// ---------------------------------------------------------------------------
// TkxMRUEdit

void TkxMRUEdit::SetProperties(TkxMRUEditProperties* Value) {
  TkxCustomEdit::Properties()->Assign(Value);
}

// ---------------------------------------------------------------------------
// Published

const TPropTable& TkxMRUEditProperties::PublishedProperties() {
  using P = TkxMRUEditProperties;
  // The defaults have to agree with a fresh object: 0 and true match the field initialisers of
  // MaxItemCount and ShowEllipsis, and lsEditList is what AfterConstruction sets.
  static constexpr TPropInfo props[] = {
      Published<&P::AutoSelect, &P::SetAutoSelect>("AutoSelect").Default(true),
      Published<&P::CharCase, &P::SetCharCase>("CharCase").Default(ecNormal),
      Published<&P::DropDownAutoWidth, &P::SetDropDownAutoWidth>("DropDownAutoWidth").Default(true),
      Published<&P::DropDownListStyle, &P::SetDropDownListStyle>("DropDownListStyle")
          .Default(lsEditList),
      Published<&P::DropDownRows, &P::SetDropDownRows>("DropDownRows").Default(8),
      Published<&P::DropDownSizeable, &P::SetDropDownSizeable>("DropDownSizeable").Default(false),
      Published<&P::DropDownWidth, &P::SetDropDownWidth>("DropDownWidth").Default(0),
      Published<&P::ImmediateDropDown, &P::SetImmediateDropDown>("ImmediateDropDown").Default(true),
      Published<&P::ImmediatePost, &P::SetImmediatePost>("ImmediatePost").Default(false),
      Published<&P::ItemHeight, &P::SetItemHeight>("ItemHeight").Default(0),
      Published<&P::Items, &P::SetItems>("Items"),
      Published<&P::MaxItemCount, &P::SetMaxItemCount>("MaxItemCount").Default(0),
      Published<&P::MaxLength, &P::SetMaxLength>("MaxLength").StoredIf<&P::IsMaxLengthStored>(),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::Revertable, &P::SetRevertable>("Revertable").Default(false),
      Published<&P::ShowEllipsis, &P::SetShowEllipsis>("ShowEllipsis").Default(true),
      Published<&P::OnButtonClick, &P::OnButtonClick>("OnButtonClick"),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnCloseUp, &P::OnCloseUp>("OnCloseUp"),
      Published<&P::OnDrawItem, &P::OnDrawItem>("OnDrawItem"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnInitPopup, &P::OnInitPopup>("OnInitPopup"),
      Published<&P::OnMeasureItem, &P::OnMeasureItem>("OnMeasureItem"),
      Published<&P::OnPopup, &P::OnPopup>("OnPopup"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxMRUEdit::PublishedProperties() {
  using E = TkxMRUEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::ActiveProperties, &E::SetProperties>("Properties"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Registration

namespace {

void InitializeMRUEdit() {
  GetRegisteredEditProperties()->Register(&TkxMRUEditProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryMRUItem));
}

}  // namespace

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxMRUEditUnit{"kxMRUEdit", InitializeMRUEdit, nullptr};

KL_CLASS_IMPL(TkxCustomMRUEditProperties)
KL_CLASS_IMPL(TkxMRUEditProperties)
KL_CLASS_IMPL(TkxCustomMRUEdit)
KL_CLASS_IMPL(TkxMRUEdit)

/*
 * Registers the button editor's properties class, starts its properties with one ellipsis button
 * and lists what the properties and the editor publish. The button is added while a properties
 * object is constructed. An editor constructed during loading then empties that collection once,
 * so that the buttons the form adds stand alone. Later assignments copy settings into the editor's
 * own properties, but not while a repository item is set.
 */
#include "kxButtonEdit.h"

#include "kxEditConsts.h"

namespace {

void InitializeButtonEdit() {
  GetRegisteredEditProperties()->Register(&TkxButtonEditProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryButtonItem));
}

}  // namespace

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxButtonEditUnit{"kxButtonEdit", InitializeButtonEdit, nullptr};

// ---------------------------------------------------------------------------
// TkxCustomButtonEditProperties

void TkxCustomButtonEditProperties::AfterConstruction() {
  TkxCustomMaskEditProperties::AfterConstruction();
  // TkxButtonEditProperties inherits this, so code that builds the whole collection itself has to
  // clear it first, as TkxButtonEdit does while loading.
  Buttons()->Add()->SetKind(bkEllipsis);
}

// Names the published editor rather than TkxCustomButtonEdit, so the custom properties class leads
// to TkxButtonEdit as well.
TkxCustomEditClass TkxCustomButtonEditProperties::ClassGetContainerClass() {
  return &TkxButtonEdit::StaticClass();
}

// ---------------------------------------------------------------------------
// TkxButtonEdit

void TkxButtonEdit::AfterConstruction() {
  TkxCustomButtonEdit::AfterConstruction();
  // A form built inside the loading bracket sets its buttons as a stored
  // form would: they stand for the whole collection.
  if (ComponentState().Contains(csLoading) && !buttonsCleared_) {
    // Without this, a form that adds two buttons while loading would end up with three, the
    // ellipsis first.
    Properties()->Buttons()->Clear();
    buttonsCleared_ = true;
  }
}

// With a repository item set the call changes nothing. The qualified name reaches the inherited
// accessor, which the class's own typed Properties hides.
void TkxButtonEdit::SetProperties(TkxButtonEditProperties* Value) {
  if (!RepositoryItem()) TkxCustomEdit::Properties()->Assign(Value);
}

// ---------------------------------------------------------------------------
// Published

const TPropTable& TkxButtonEditProperties::PublishedProperties() {
  using P = TkxButtonEditProperties;
  // Default names the value a stored form may leave out and does not set it, so it has to match
  // what a new object starts with. StoredIf asks the object instead.
  static constexpr TPropInfo props[] = {
      Published<&P::GetAlignment, &P::SetAlignment>("Alignment").StoredIf<&P::IsAlignmentStored>(),
      Published<&P::AutoSelect, &P::SetAutoSelect>("AutoSelect").Default(true),
      Published<&P::BeepOnError, &P::SetBeepOnError>("BeepOnError").Default(false),
      Published<&P::Buttons, &P::SetButtons>("Buttons"),
      Published<&P::CaseInsensitive, &P::SetCaseInsensitive>("CaseInsensitive").Default(true),
      Published<&P::CharCase, &P::SetCharCase>("CharCase").Default(ecNormal),
      Published<&P::ClickKey, &P::SetClickKey>("ClickKey"),
      Published<&P::EchoMode, &P::SetEchoMode>("EchoMode").Default(eemNormal),
      Published<&P::EditMask, &P::SetEditMask>("EditMask"),
      Published<&P::HideCursor, &P::SetHideCursor>("HideCursor").Default(false),
      Published<&P::HideSelection, &P::SetHideSelection>("HideSelection").Default(true),
      Published<&P::IgnoreMaskBlank, &P::SetIgnoreMaskBlank>("IgnoreMaskBlank").Default(false),
      Published<&P::LookupItems, &P::SetLookupItems>("LookupItems"),
      Published<&P::LookupItemsSorted, &P::SetLookupItemsSorted>("LookupItemsSorted")
          .Default(false),
      Published<&P::MaskKind, &P::SetMaskKind>("MaskKind").Default(emkStandard),
      Published<&P::MaxLength, &P::SetMaxLength>("MaxLength").StoredIf<&P::IsMaxLengthStored>(),
      Published<&P::OEMConvert, &P::SetOEMConvert>("OEMConvert").Default(false),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing>(
          "UseLeftAlignmentOnEditing")
          .Default(true),
      Published<&P::ValidateOnEnter, &P::SetValidateOnEnter>("ValidateOnEnter").Default(true),
      Published<&P::OnButtonClick, &P::OnButtonClick>("OnButtonClick"),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnNewLookupDisplayText, &P::OnNewLookupDisplayText>("OnNewLookupDisplayText"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  // Built on the first call and returned from then on, so the table does not depend on the order
  // in which units start.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxButtonEdit::PublishedProperties() {
  using E = TkxButtonEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::AutoSize, &E::SetAutoSize>("AutoSize").Default(true),
      Published<&E::BeepOnEnter, &E::SetBeepOnEnter>("BeepOnEnter"),
      Published<&E::Properties, &E::SetProperties>("Properties"),
      Published<&E::GetEditText, &E::SetEditText>("Text"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxCustomButtonEditProperties)
KL_CLASS_IMPL(TkxButtonEditProperties)
KL_CLASS_IMPL(TkxCustomButtonEdit)
KL_CLASS_IMPL(TkxButtonEdit)

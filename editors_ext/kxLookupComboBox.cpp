/*
 * Builds the lookup combo box around one list grid that the properties object creates, configures
 * and frees. Column, source, style and mouse requests from the editors are forwarded to that grid,
 * and changes to its options come back as a change of the properties. An editor claims the grid
 * just before its popup opens and gives it up when its repository item changes or it is destroyed.
 * The rest adds data link messages, mouse enter and leave events, and the published property
 * tables.
 */
#include "kxLookupComboBox.h"

#include "DBTypes.h"
#include "kxDBEdit.h"
#include "kxEditConsts.h"
#include "kxEditGuard.h"
#include "kxLookAndFeel.h"

namespace {

void InitializeLookupComboBox() {
  GetRegisteredEditProperties()->Register(
      &TkxLookupComboBoxProperties::StaticClass(),
      LoadResourceStringText(&SkxSEditRepositoryLookupComboBoxItem));
}

}  // namespace

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxLookupComboBoxUnit{"kxLookupComboBox", InitializeLookupComboBox, nullptr};

// ---------------------------------------------------------------------------
// TkxLookupComboBoxProperties

TkxLookupComboBoxProperties::TkxLookupComboBoxProperties(TPersistent* AOwner)
    : TkxCustomDBLookupEditProperties(AOwner) {
  // Created without an owner, so the destructor has to free it.
  listGrid_ = Create<TkxLookupDBGrid>(nullptr);
  listGrid_->SetPopupMode(true);
  listGrid_->Options()->OnChanged =
      TNotifyEvent(this, &TkxLookupComboBoxProperties::ListOptionsChangedHandler);
  // Comes after the grid is stored, because the list getters answer nullptr while listGrid_ is
  // unset. The destructor mirrors this by removing the handler before it clears the pointer.
  AddListDataChangedHandler();
}

TkxLookupComboBoxProperties::~TkxLookupComboBoxProperties() {
  RemoveListDataChangedHandler();
  // The member is cleared before the grid is freed, so a call to GetListGrid or
  // GetListDataController during the teardown gets nullptr instead of a half-destroyed grid.
  TkxLookupDBGrid* grid = listGrid_;
  listGrid_ = nullptr;
  grid->Free();
}

TkxCustomEditClass TkxLookupComboBoxProperties::ClassGetContainerClass() {
  return &TkxLookupComboBox::StaticClass();
}

// A source of another class goes straight to the inherited Assign. Otherwise the grid's settings
// and the inherited ones are copied inside one update block.
void TkxLookupComboBoxProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxLookupComboBoxProperties*>(Source);
  if (!src) {
    TkxCustomDBLookupEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  // Ends the update block on an exception too, such as the one SetListSource raises for a circular
  // source.
  TkxEditScopeExit end([this] { EndUpdate(); });
  SetGridMode(src->GridMode());
  SetListOptions(src->ListOptions());
  // SetListSource checks that the list is not defined by a lookup field, so source and columns are
  // copied here just for the other case. With a lookup, the columns wait until the inherited
  // settings are in place.
  if (!IsDefinedByLookup()) {
    SetListSource(src->ListSource());
    SetListColumns(src->ListColumns());
  }
  SetOnSortingChanged(src->OnSortingChanged());
  TkxCustomDBLookupEditProperties::Assign(Source);
  if (IsDefinedByLookup()) SetListColumns(src->ListColumns());
}

void TkxLookupComboBoxProperties::ListOptionsChanged() { Changed(); }

// Sums the column widths, so columns of 120 and 80 give 200, and no columns give 0.
int TkxLookupComboBoxProperties::GetListContentWidth() {
  int width = 0;
  for (int i = 0; i < ListColumns()->Count(); ++i) width += ListColumns()->Items(i)->Width();
  return width;
}

// Each assignment replaces the previous handler, so with a shared grid the editor that called last
// receives the events.
void TkxLookupComboBoxProperties::SetListEventHandlers(TNotifyEvent ASelectHandler,
                                                       TNotifyEvent ANotifyHandler,
                                                       TkxLookupListCloseUpEvent ACloseUpHandler) {
  listGrid_->OnSelect = ASelectHandler;
  listGrid_->OnNotify = ANotifyHandler;
  listGrid_->OnCloseUp = ACloseUpHandler;
}

void TkxLookupComboBoxProperties::SetListStyle(TkxLookAndFeel* ALookAndFeel, TColor AColor,
                                               TFont* AFont) {
  listGrid_->LookAndFeel()->SetMasterLookAndFeel(ALookAndFeel);
  listGrid_->SetColor(AColor);
  // A null font leaves the grid's present font alone; otherwise its settings are copied into the
  // grid's own font object.
  if (AFont) listGrid_->Font()->Assign(AFont);
}

// Capture is dropped if the grid has a window and holds it. The ignore flag set by
// IgnoreListMouseMove is cleared in either case.
void TkxLookupComboBoxProperties::ReleaseListMouse() {
  if (listGrid_->HandleAllocated() && listGrid_->MouseCapture()) listGrid_->SetMouseCapture(false);
  listGrid_->SetIgnoreNextMouseMove(false);
}

// An empty name or a field that already has a column adds nothing. A new column goes to the front
// and shifts the others: adding A and then B to a list holding C gives B, A, C.
void TkxLookupComboBoxProperties::AddListColumnForField(const AnsiString& AFieldName) {
  if (AFieldName.empty() || FindListColumnIndex(AFieldName) != -1) return;
  TkxLookupDBGridColumn* column = ListColumns()->Add();
  column->SetFieldName(AFieldName);
  column->SetIndex(0);
}

TField* TkxLookupComboBoxProperties::GetListColumnField(int AIndex) {
  return ListColumns()->Items(AIndex)->Field();
}

void TkxLookupComboBoxProperties::GetListColumnFieldName(int AIndex, AnsiString& AName) {
  AName = ListColumns()->Items(AIndex)->FieldName();
}

int TkxLookupComboBoxProperties::FindListColumnIndex(const AnsiString& AFieldName) {
  TkxLookupDBGridColumn* column = ListColumns()->ColumnByFieldName(AFieldName);
  return column ? column->Index() : -1;
}

// The field index check runs last, so that it sees the final set of columns.
void TkxLookupComboBoxProperties::SetListColumns(TkxLookupDBGridColumns* Value) {
  ListColumns()->Assign(Value);
  AddLookupResultColumn();
  CheckListFieldIndex();
}

TDataSource* TkxLookupComboBoxProperties::ListSource() {
  return IsDefinedByLookup() ? nullptr : listGrid_->DataSource();
}

// Both checks precede the change, so a refused source leaves the old one in place. A source that
// leads back to the bound field's own dataset is refused, since the list would then depend on the
// data being edited. Without a bound field that test is skipped.
void TkxLookupComboBoxProperties::SetListSource(TDataSource* Value) {
  CheckNotDefinedByLookup();
  TField* bound = BoundField();
  if (bound && KxDataSourceReachesDataSet(Value, bound->DataSet()))
    DatabaseError(SCircularDataLink);
  listGrid_->SetDataSource(Value);
  Changed();
}

// Attaching the same editor again releases nothing, so the grid keeps its parent.
void TkxLookupComboBoxProperties::AttachListGridTo(TkxCustomLookupEdit* AEdit) {
  TkxCustomLookupEdit* previous = listGridEditor_.Get();
  if (previous && previous != AEdit) ReleaseListGridFrom(previous);
  listGridEditor_ = AEdit;
}

// Parent and editor are tested separately, so a late release cannot take the grid from its new
// holder. If A opens, then B, and A is destroyed afterwards, the parent is B's popup and the
// recorded editor is B; both tests fail and B keeps the grid. The null test on the parent matters
// when neither grid nor editor has a popup.
void TkxLookupComboBoxProperties::ReleaseListGridFrom(TkxCustomLookupEdit* AEdit) {
  if (!AEdit) return;
  TWinControl* parent = listGrid_->Parent();
  if (parent && parent == AEdit->PopupWindow()) listGrid_->SetParent(nullptr);
  if (listGridEditor_.Get() == AEdit) listGridEditor_ = nullptr;
}

// ---------------------------------------------------------------------------
// TkxCustomLookupComboBox

TkxCustomEditPropertiesClass TkxCustomLookupComboBox::ClassGetPropertiesClass() {
  return &TkxLookupComboBoxProperties::StaticClass();
}

void TkxCustomLookupComboBox::BeforeDestruction() {
  // A grid shared through a repository item must not go down with this
  // editor's popup.
  if (GetActiveProperties()) {
    if (auto* props = dynamic_cast<TkxLookupComboBoxProperties*>(GetActiveProperties()))
      props->ReleaseListGridFrom(this);
  }
  TkxCustomDBLookupEdit::BeforeDestruction();
}

void TkxCustomLookupComboBox::DropDown() {
  // The claim comes first, so the grid has left any other editor's popup before this one opens.
  ActiveProperties()->AttachListGridTo(this);
  TkxCustomDBLookupEdit::DropDown();
}

// Released before the inherited handling, through the properties active at this moment, so that
// their grid does not stay behind in this editor's popup.
void TkxCustomLookupComboBox::RepositoryItemChanging() {
  if (auto* props = dynamic_cast<TkxLookupComboBoxProperties*>(GetActiveProperties()))
    props->ReleaseListGridFrom(this);
  TkxCustomDBLookupEdit::RepositoryItemChanging();
}

// ---------------------------------------------------------------------------
// TkxDBLookupComboBox

void TkxDBLookupComboBox::WndProc(TMessage& Message) {
  // An in-place editor skips the data link answer and handles the message as usual. Otherwise an
  // answered message stops here.
  if (IsInplace() || !AnswerDataLinkMessage(this, Message))
    TkxCustomLookupComboBox::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TMykxDBLookupComboBox

// Only the mouse coming onto the whole editor or going from it, not its
// moves between the editor's parts.
void TMykxDBLookupComboBox::CMMouseEnter(TMessage& Message) {
  // The inherited handler may run code that frees this editor, so the token is tested before any
  // member is touched again.
  TLiveToken alive(this);
  // Read before the inherited call, which may change it. Moving from the text to the button finds
  // it already true, so no second enter event fires.
  const bool inside = IsMouseInside();
  TkxDBLookupComboBox::CMMouseEnter(Message);
  if (alive && !inside && IsMouseInside()) FireEvent(this, OnMouseEnter);
}

void TMykxDBLookupComboBox::CMMouseLeave(TMessage& Message) {
  TLiveToken alive(this);
  // False while the cursor is still over some part of the editor, which suppresses the leave
  // event.
  const bool leaves = !IsCursorWithin();
  TkxDBLookupComboBox::CMMouseLeave(Message);
  if (alive && leaves) FireEvent(this, OnMouseLeave);
}

// ---------------------------------------------------------------------------
// Published

const TPropTable& TkxLookupComboBoxProperties::PublishedProperties() {
  using P = TkxLookupComboBoxProperties;
  static constexpr TPropInfo props[] = {
      Published<&P::GetAlignment, &P::SetAlignment>("Alignment").StoredIf<&P::IsAlignmentStored>(),
      Published<&P::AutoSelect, &P::SetAutoSelect>("AutoSelect").Default(true),
      Published<&P::ButtonGlyph, &P::SetButtonGlyph>("ButtonGlyph"),
      Published<&P::CharCase, &P::SetCharCase>("CharCase").Default(ecNormal),
      Published<&P::ClearKey, &P::SetClearKey>("ClearKey").Default(0),
      Published<&P::DropDownAutoSize, &P::SetDropDownAutoSize>("DropDownAutoSize").Default(false),
      Published<&P::DropDownHeight, &P::SetDropDownHeight>("DropDownHeight").Default(0),
      Published<&P::DropDownListStyle, &P::SetDropDownListStyle>("DropDownListStyle")
          .Default(lsEditFixedList),
      Published<&P::DropDownRows, &P::SetDropDownRows>("DropDownRows").Default(8),
      Published<&P::DropDownSizeable, &P::SetDropDownSizeable>("DropDownSizeable").Default(false),
      Published<&P::DropDownWidth, &P::SetDropDownWidth>("DropDownWidth").Default(0),
      Published<&P::GridMode, &P::SetGridMode>("GridMode").Default(false),
      Published<&P::HideSelection, &P::SetHideSelection>("HideSelection").Default(true),
      Published<&P::ImmediateDropDown, &P::SetImmediateDropDown>("ImmediateDropDown").Default(true),
      Published<&P::ImmediatePost, &P::SetImmediatePost>("ImmediatePost").Default(false),
      Published<&P::IncrementalFiltering, &P::SetIncrementalFiltering>("IncrementalFiltering")
          .Default(true),
      Published<&P::KeyFieldNames, &P::SetKeyFieldNames>("KeyFieldNames"),
      Published<&P::ListColumns, &P::SetListColumns>("ListColumns"),
      Published<&P::ListFieldNames, &P::SetListFieldNames>("ListFieldNames"),
      Published<&P::ListFieldIndex, &P::SetListFieldIndex>("ListFieldIndex").Default(0),
      Published<&P::ListOptions, &P::SetListOptions>("ListOptions"),
      Published<&P::ListSource, &P::SetListSource>("ListSource"),
      Published<&P::MaxLength, &P::SetMaxLength>("MaxLength").StoredIf<&P::IsMaxLengthStored>(),
      Published<&P::OEMConvert, &P::SetOEMConvert>("OEMConvert").Default(false),
      Published<&P::PopupAlignment, &P::SetPopupAlignment>("PopupAlignment").Default(taLeftJustify),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::Revertable, &P::SetRevertable>("Revertable").Default(false),
      Published<&P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing>(
          "UseLeftAlignmentOnEditing")
          .Default(true),
      Published<&P::ValidateOnEnter, &P::SetValidateOnEnter>("ValidateOnEnter").Default(true),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnCloseUp, &P::OnCloseUp>("OnCloseUp"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnInitPopup, &P::OnInitPopup>("OnInitPopup"),
      Published<&P::OnNewLookupDisplayText, &P::OnNewLookupDisplayText>("OnNewLookupDisplayText"),
      Published<&P::OnPopup, &P::OnPopup>("OnPopup"),
      Published<&P::OnSortingChanged, &P::SetOnSortingChanged>("OnSortingChanged"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  // Built once, on the first call, on top of the inherited class's table. The entries are static
  // as well, so they outlive the call.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxLookupComboBox::PublishedProperties() {
  using E = TkxLookupComboBox;
  static constexpr TPropInfo props[] = {
      Published<&E::BeepOnEnter, &E::SetBeepOnEnter>("BeepOnEnter"),
      Published<&E::EditValue, &E::SetEditValue>("EditValue"),
      Published<&E::Properties, &E::SetProperties>("Properties"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxDBLookupComboBox::PublishedProperties() {
  using E = TkxDBLookupComboBox;
  // Publishes DataBinding where the unbound editor publishes EditValue.
  static constexpr TPropInfo props[] = {
      Published<&E::BeepOnEnter, &E::SetBeepOnEnter>("BeepOnEnter"),
      Published<&E::DataBinding, &E::SetDataBinding>("DataBinding"),
      Published<&E::Properties, &E::SetProperties>("Properties"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// Each class declared with a KL_CLASS macro in the header has its matching line here.
KL_CLASS_IMPL(TkxLookupComboBoxProperties)
KL_CLASS_IMPL(TkxCustomLookupComboBox)
KL_CLASS_IMPL(TkxLookupComboBox)
KL_CLASS_IMPL(TkxDBLookupComboBox)
KL_CLASS_IMPL(TMykxDBLookupComboBox)

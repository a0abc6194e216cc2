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
  listGrid_ = Create<TkxLookupDBGrid>(nullptr);
  listGrid_->SetPopupMode(true);
  listGrid_->Options()->OnChanged =
      TNotifyEvent(this, &TkxLookupComboBoxProperties::ListOptionsChangedHandler);
  AddListDataChangedHandler();
}

TkxLookupComboBoxProperties::~TkxLookupComboBoxProperties() {
  RemoveListDataChangedHandler();
  TkxLookupDBGrid* grid = listGrid_;
  listGrid_ = nullptr;
  grid->Free();
}

TkxCustomEditClass TkxLookupComboBoxProperties::ClassGetContainerClass() {
  return &TkxLookupComboBox::StaticClass();
}

void TkxLookupComboBoxProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxLookupComboBoxProperties*>(Source);
  if (!src) {
    TkxCustomDBLookupEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  TkxEditScopeExit end([this] { EndUpdate(); });
  SetGridMode(src->GridMode());
  SetListOptions(src->ListOptions());
  if (!IsDefinedByLookup()) {
    SetListSource(src->ListSource());
    SetListColumns(src->ListColumns());
  }
  SetOnSortingChanged(src->OnSortingChanged());
  TkxCustomDBLookupEditProperties::Assign(Source);
  if (IsDefinedByLookup()) SetListColumns(src->ListColumns());
}

void TkxLookupComboBoxProperties::ListOptionsChanged() { Changed(); }

int TkxLookupComboBoxProperties::GetListContentWidth() {
  int width = 0;
  for (int i = 0; i < ListColumns()->Count(); ++i) width += ListColumns()->Items(i)->Width();
  return width;
}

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
  if (AFont) listGrid_->Font()->Assign(AFont);
}

void TkxLookupComboBoxProperties::ReleaseListMouse() {
  if (listGrid_->HandleAllocated() && listGrid_->MouseCapture()) listGrid_->SetMouseCapture(false);
  listGrid_->SetIgnoreNextMouseMove(false);
}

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

void TkxLookupComboBoxProperties::SetListColumns(TkxLookupDBGridColumns* Value) {
  ListColumns()->Assign(Value);
  AddLookupResultColumn();
  CheckListFieldIndex();
}

TDataSource* TkxLookupComboBoxProperties::ListSource() {
  return IsDefinedByLookup() ? nullptr : listGrid_->DataSource();
}

void TkxLookupComboBoxProperties::SetListSource(TDataSource* Value) {
  CheckNotDefinedByLookup();
  TField* bound = BoundField();
  if (bound && KxDataSourceReachesDataSet(Value, bound->DataSet()))
    DatabaseError(SCircularDataLink);
  listGrid_->SetDataSource(Value);
  Changed();
}

void TkxLookupComboBoxProperties::AttachListGridTo(TkxCustomLookupEdit* AEdit) {
  TkxCustomLookupEdit* previous = listGridEditor_.Get();
  if (previous && previous != AEdit) ReleaseListGridFrom(previous);
  listGridEditor_ = AEdit;
}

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
  ActiveProperties()->AttachListGridTo(this);
  TkxCustomDBLookupEdit::DropDown();
}

void TkxCustomLookupComboBox::RepositoryItemChanging() {
  if (auto* props = dynamic_cast<TkxLookupComboBoxProperties*>(GetActiveProperties()))
    props->ReleaseListGridFrom(this);
  TkxCustomDBLookupEdit::RepositoryItemChanging();
}

// ---------------------------------------------------------------------------
// TkxDBLookupComboBox

void TkxDBLookupComboBox::WndProc(TMessage& Message) {
  if (IsInplace() || !AnswerDataLinkMessage(this, Message))
    TkxCustomLookupComboBox::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TMykxDBLookupComboBox

void TMykxDBLookupComboBox::CMMouseEnter(TMessage& Message) {
  TkxDBLookupComboBox::CMMouseEnter(Message);
  if (OnMouseEnter) OnMouseEnter(this);
}

void TMykxDBLookupComboBox::CMMouseLeave(TMessage& Message) {
  TkxDBLookupComboBox::CMMouseLeave(Message);
  if (OnMouseLeave) OnMouseLeave(this);
}

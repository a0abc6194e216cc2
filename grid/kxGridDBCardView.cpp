// The dataset-bound card view and its rows.
#include "kxGridDBCardView.h"

#include "ClassRegistry.h"

namespace {
// GetStoredProperties writes this name and the two value methods match it. A name that differed
// between them would fall through to the base class.
const char* const kCardRowFieldName = "FieldName";
}

bool TkxGridDBCardViewRow::GetStoredProperties(TStrings* ANames) {
  TkxGridCardViewRow::GetStoredProperties(ANames);
  ANames->Add(kCardRowFieldName);
  return true;
}

// A row without a binding still answers FieldName, with an empty string.
void TkxGridDBCardViewRow::GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) {
  if (AName == kCardRowFieldName)
    AValue = GetDataBinding() ? GetDataBinding()->GetFieldName() : AnsiString();
  else
    TkxGridCardViewRow::GetStoredPropertyValue(AName, AValue);
}

// Without a binding the field name is dropped; it is not passed on to the base class, which is
// asked about the other names.
void TkxGridDBCardViewRow::SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) {
  if (AName == kCardRowFieldName) {
    if (GetDataBinding()) GetDataBinding()->SetFieldName(VarToStr(AValue));
  } else {
    TkxGridCardViewRow::SetStoredPropertyValue(AName, AValue);
  }
}

void TkxGridDBCardViewRow::SetDataBinding(TkxGridItemDBDataBinding* Value) {
  if (GetDataBinding()) GetDataBinding()->Assign(Value);
}

TClass TkxGridDBCardView::GetItemClass() { return &TkxGridDBCardViewRow::StaticClass(); }

TkxGridViewDataControllerClass TkxGridDBCardView::GetDataControllerClass() {
  return &TkxGridDBDataController::StaticClass();
}

// The unchecked cast rests on GetDataControllerClass: the two must name the same class or a
// subclass of it. The const_cast is there to call DataController() from a const method.
TkxGridDBDataController* TkxGridDBCardView::GetDataController() const {
  return static_cast<TkxGridDBDataController*>(
      const_cast<TkxGridDBCardView*>(this)->DataController());
}

void InitializeGridDBCardView() {
  if (TkxRegisteredClasses* views = GridRegisteredViews())
    views->Register(&TkxGridDBCardView::StaticClass(), "DB Card View");
  RegisterClass(&TkxGridDBCardViewRow::StaticClass());
}

// Undoes the registrations in reverse order. The registry is tested for null here as at start-up.
void FinalizeGridDBCardView() {
  UnRegisterClass(&TkxGridDBCardViewRow::StaticClass());
  if (TkxRegisteredClasses* views = GridRegisteredViews())
    views->Unregister(&TkxGridDBCardView::StaticClass());
}

KL_CLASS_IMPL(TkxGridDBCardViewRow)
KL_CLASS_IMPL(TkxGridDBCardView)

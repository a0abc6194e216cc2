/*
 * Manages the fields that tie a control's items to value definitions in the controller's record
 * store. A field either owns a definition built from its value type class or refers to another
 * field and reads type, definition and text flag from the end of that chain. Changing the type or
 * text storage drops the definition and builds a new one. A freed field first leaves its list,
 * which passes the definition to a field that referred to it.
 */
#include "kxDataFields.h"

#include "kxDataController.h"

TkxCustomDataField* TkxCustomDataFieldMeta::Create(TkxCustomDataFieldList* AFieldList) const {
  (void)AFieldList;
  // Reached for classes that are abstract or cannot be built from a field list, since Ctor::Create
  // in the header falls back to its base for them.
  AbstractError(ClassName().c_str());
}

// ---------------------------------------------------------------------------
// TkxCustomDataField

void TkxCustomDataField::BeforeDestruction() {
  // Done here and not in the destructor, because the definition must still exist to be handed on.
  if (fieldList_) fieldList_->RemoveField(this);
  TObject::BeforeDestruction();
}

TkxCustomDataField::~TkxCustomDataField() {
  if (!referenceField_) FreeOwnValueDef();
}

void TkxCustomDataField::TakeOverValueDef(TkxCustomDataField* ASource) {
  FreeOwnValueDef();
  valueDef_ = ASource->valueDef_;
  valueTypeClass_ = ASource->valueTypeClass_;
  textStored_ = ASource->textStored_;
  // The source must let go of the definition, or its destructor would free what this field now
  // owns.
  ASource->valueDef_ = nullptr;
  ASource->valueTypeClass_ = nullptr;
  if (valueDef_) valueDef_->SetLinkObject(this);
  // From here on this field is the end of its chain, so the getters stop at it and its destructor
  // frees the definition.
  referenceField_ = nullptr;
}

bool TkxCustomDataField::CanModify(int AValueSource) {
  (void)AValueSource;
  return GetValueDef() != nullptr || DataController()->Provider()->CustomDataSource() != nullptr;
}

TkxCustomDataController* TkxCustomDataField::DataController() const {
  return fieldList_->DataController();
}

int TkxCustomDataField::Index() const { return fieldList_->IndexOf(this); }

void TkxCustomDataField::SetIndex(int Value) { fieldList_->Move(Index(), Value); }

TkxDataControllerNotifier* TkxCustomDataField::Notifier() const {
  return DataController()->Notifier();
}

void TkxCustomDataField::SetIsInternal(bool Value) {
  if (isInternal_ == Value) return;
  isInternal_ = Value;
  // Only the count is refreshed. The field keeps the position that Add chose from the flag's value
  // at that time.
  fieldList_->RecountInternal();
}

bool TkxCustomDataField::IsTextStored() {
  const TkxCustomDataField* f = this;
  while (f->referenceField_) f = f->referenceField_;
  return f->textStored_;
}

TkxValueDef* TkxCustomDataField::GetValueDef() {
  TkxCustomDataField* f = this;
  while (f->referenceField_) f = f->referenceField_;
  return f->valueDef_;
}

TkxValueTypeClass TkxCustomDataField::GetValueTypeClass() {
  TkxCustomDataField* f = this;
  while (f->referenceField_) f = f->referenceField_;
  return f->valueTypeClass_;
}

void TkxCustomDataField::SetReferenceField(TkxCustomDataField* AField) {
  if (referenceField_ == AField) return;
  // Stores the end of the chain, not the field passed in: if B refers to A, pointing C at B makes
  // C refer to A.
  TkxCustomDataField* end = AField;
  while (end && end->referenceField_) end = end->referenceField_;
  // A chain that leads back here would be a cycle.
  if (end == this) return;
  // Must run before referenceField_ is set, because SetValueTypeClass ignores fields that refer to
  // another. It drops the field's own definition.
  if (!referenceField_) SetValueTypeClass(nullptr);
  referenceField_ = end;
}

void TkxCustomDataField::SetTextStored(bool Value) {
  if (referenceField_ || textStored_ == Value) return;
  BeginRecreateData();
  textStored_ = Value;
  EndRecreateData();
}

void TkxCustomDataField::SetValueTypeClass(TkxValueTypeClass Value) {
  if (referenceField_ || valueTypeClass_ == Value) return;
  BeginRecreateData();
  valueTypeClass_ = Value;
  EndRecreateData();
}

void TkxCustomDataField::BeginRecreateData() {
  // Calls nest, and only the outermost pair frees and rebuilds. After two Begins the count is 2;
  // the first End leaves 1 and the second reaches 0 and creates the definition.
  if (recreateLock_++ == 0 && !referenceField_) FreeOwnValueDef();
}

void TkxCustomDataField::EndRecreateData() {
  if (--recreateLock_ == 0) CreateValueDef();
}

void TkxCustomDataField::NotifyLayoutChanged() {
  TkxCustomDataProvider* provider = DataController()->Provider();
  if (!provider->IsFrozen()) provider->LayoutChanged(1);
}

void TkxCustomDataField::FreeOwnValueDef() { FreeAndNil(valueDef_); }

void TkxCustomDataField::CreateValueDef() {
  // A null type class therefore leaves the field without a definition.
  if (referenceField_ || !valueTypeClass_ || valueDef_) return;
  // Internal fields are always stored: in stored-values-only mode the item
  // values come from the custom data source, the handles from the store.
  valueDef_ = DataController()->DataStorage()->ValueDefs()->Add(valueTypeClass_, isInternal_,
                                                                textStored_, this);
}

// ---------------------------------------------------------------------------
// TkxCustomDataFieldList

TkxCustomDataFieldList::~TkxCustomDataFieldList() { Clear(); }

void TkxCustomDataFieldList::ComponentRemoved(TComponent* AComponent) {
  // Runs backwards and tests the index again, since a field's reaction may shorten the list.
  for (int i = Count() - 1; i >= 0; --i)
    if (i < Count()) items_[i]->ComponentRemoved(AComponent);
}

TkxCustomDataField* TkxCustomDataFieldList::FieldByItem(TObject* AItem) const {
  if (!AItem) return nullptr;
  for (TkxCustomDataField* f : items_)
    if (f->Item() == AItem) return f;
  return nullptr;
}

void TkxCustomDataFieldList::Add(TkxCustomDataField* AField) {
  if (AField->IsInternal()) {
    items_.push_back(AField);
  } else {
    auto it = items_.begin();
    while (it != items_.end() && !(*it)->IsInternal()) ++it;
    items_.insert(it, AField);
  }
  RecountInternal();
}

int TkxCustomDataFieldList::IndexOf(const TkxCustomDataField* AField) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i] == AField) return i;
  return -1;
}

// Free leads through BeforeDestruction to RemoveField, which erases the entry; that is what ends
// this loop.
void TkxCustomDataFieldList::Clear() {
  while (!items_.empty()) items_.back()->Free();
}

void TkxCustomDataFieldList::RemoveField(TkxCustomDataField* AField) {
  int index = IndexOf(AField);
  if (index < 0) return;
  fieldDestroyed_ = true;
  // The controller is told while the field is still listed, so its Index remains valid during the
  // call.
  dataController_->FieldRemoved(AField);
  // The first field that referred to this one takes its definition over;
  // the others refer to that one from now on.
  TkxCustomDataField* heir = nullptr;
  for (TkxCustomDataField* f : items_) {
    if (f == AField || f->referenceField_ != AField) continue;
    if (!heir) {
      heir = f;
      // Also clears the heir's reference, so the heir becomes an owner to which the remaining
      // fields can point.
      heir->TakeOverValueDef(AField);
    } else {
      f->referenceField_ = heir;
    }
  }
  items_.erase(items_.begin() + IndexOf(AField));
  // Keeps BeforeDestruction from removing the field a second time.
  AField->fieldList_ = nullptr;
  RecountInternal();
}

void TkxCustomDataFieldList::Move(int ACurIndex, int ANewIndex) {
  if (ACurIndex == ANewIndex || ACurIndex < 0 || ACurIndex >= Count()) return;
  if (ANewIndex < 0) ANewIndex = 0;
  if (ANewIndex >= Count()) ANewIndex = Count() - 1;
  TkxCustomDataField* f = items_[ACurIndex];
  // ANewIndex counts positions after the removal: moving index 1 to 3 in A, B, C, D gives A, C, D,
  // B.
  items_.erase(items_.begin() + ACurIndex);
  items_.insert(items_.begin() + ANewIndex, f);
}

void TkxCustomDataFieldList::RecountInternal() {
  internalCount_ = 0;
  for (TkxCustomDataField* f : items_)
    if (f->IsInternal()) ++internalCount_;
}

KL_CLASS_IMPL(TkxCustomDataField)
KL_CLASS_IMPL(TkxCustomDataFieldList)

/*
 * Ties the relations of a controller to one internal data field, whose value for a master record
 * is a pointer to that record's detail object. A relation joins its list after construction and
 * leaves it before destruction, and both steps go through Changed, which calls Update unless the
 * lock count is raised. Update creates the field once there are relations, resets the details
 * while the field exists, and frees it when the list is empty. GetDetailObject creates detail
 * objects on demand, while FindDetailObject, IsDetailCreated and ResetDetail work with what is
 * already stored.
 */
#include "kxDataRelations.h"

#include <algorithm>

#include "kxDataController.h"
#include "kxFinally.h"

// ---------------------------------------------------------------------------
// TkxCustomDataRelation

TkxCustomDataRelation* TkxCustomDataRelationMeta::Create(TkxCustomDataRelationList*,
                                                         TObject*) const {
  // Reached when the class is abstract or has no constructor taking a list and an item, because
  // Ctor then falls back to this base version.
  AbstractError(ClassName().c_str());
}

TkxCustomDataRelation::TkxCustomDataRelation(TkxCustomDataRelationList* ARelationList,
                                             TObject* AItem)
    : item_(AItem), relationList_(ARelationList) {}

// Joining waits until the object is fully constructed, since AddRelation can run Update at once
// and that reaches into the controller.
void TkxCustomDataRelation::AfterConstruction() {
  TObject::AfterConstruction();
  if (relationList_) relationList_->AddRelation(this);
}

void TkxCustomDataRelation::BeforeDestruction() {
  if (detailDataController_) {
    TkxCustomDataController* pattern = detailDataController_;
    // The controller keeps the flag it asked for, not the one the relation gave it.
    pattern->SetPatternRelation(nullptr, pattern->PatternRequested());
    detailDataController_ = nullptr;
  }
  // Must come after the pattern is released: RemoveRelation clears relationList_, and from then on
  // GetDataController answers null and GetIndex -1.
  if (relationList_) relationList_->RemoveRelation(this);
  TObject::BeforeDestruction();
}

TkxCustomDataController* TkxCustomDataRelation::GetDataController() const {
  return relationList_ ? relationList_->DataController() : nullptr;
}

int TkxCustomDataRelation::GetIndex() const {
  return relationList_ ? relationList_->IndexOf(this) : -1;
}

// ---------------------------------------------------------------------------
// Detail objects

TkxDetailInfoObject::~TkxDetailInfoObject() { FreeAndNil(LinkObject); }

TkxDetailObject::~TkxDetailObject() {
  for (TkxDetailInfoObject*& info : Infos) FreeAndNil(info);
}

void TkxDetailObject::SetInfoCount(int ACount) {
  while (static_cast<int>(Infos.size()) > ACount) {
    FreeObj(Infos.back());
    Infos.pop_back();
  }
  // New slots start as null and are filled by GetInfo on first use. The active index is then
  // clamped: with two slots, -1 becomes 0 and 5 becomes 1.
  Infos.resize(ACount, nullptr);
  if (ACount == 0)
    ActiveRelationIndex = -1;
  else
    ActiveRelationIndex = std::clamp(ActiveRelationIndex, 0, ACount - 1);
}

TkxDetailInfoObject* TkxDetailObject::Info(int ARelationIndex) const {
  if (ARelationIndex < 0 || ARelationIndex >= static_cast<int>(Infos.size())) return nullptr;
  return Infos[ARelationIndex];
}

TkxDetailInfoObject* TkxDetailObject::GetInfo(int ARelationIndex) {
  if (ARelationIndex < 0 || ARelationIndex >= static_cast<int>(Infos.size())) return nullptr;
  if (!Infos[ARelationIndex]) Infos[ARelationIndex] = ::Create<TkxDetailInfoObject>();
  return Infos[ARelationIndex];
}

// The info objects stay in their slots, so their has-children answers survive; only the link
// objects go.
void TkxDetailObject::FreeLinkObjects(int ARelationIndex) {
  for (int i = 0; i < static_cast<int>(Infos.size()); ++i)
    if ((ARelationIndex == -1 || i == ARelationIndex) && Infos[i]) FreeAndNil(Infos[i]->LinkObject);
}

bool TkxDetailObject::HasLinkObject(int ARelationIndex) const {
  for (int i = 0; i < static_cast<int>(Infos.size()); ++i)
    if ((ARelationIndex == -1 || i == ARelationIndex) && Infos[i] && Infos[i]->LinkObject)
      return true;
  return false;
}

bool TkxDetailObject::ResetHasChildren() {
  bool any = false;
  for (TkxDetailInfoObject* info : Infos) {
    if (info && info->HasChildrenAssigned) {
      info->HasChildrenAssigned = false;
      any = true;
    }
  }
  return any;
}

// ---------------------------------------------------------------------------
// TkxCustomDataRelationList

void TkxCustomDataRelationList::BeforeDestruction() {
  // Each Free shortens items_ through RemoveRelation, which is what ends the loop. The raised lock
  // keeps those removals from running Update on a list that is going away.
  ++lockCount_;
  while (!items_.empty()) items_.back()->Free();
  --lockCount_;
  FreeDetailDataField();
  TObject::BeforeDestruction();
}

// The new relation adds itself to the list during construction, so callers must not add it again.
TkxCustomDataRelation* TkxCustomDataRelationList::CreateRelation(TObject* AItem) {
  return dataController_->GetRelationClass()->Create(this, AItem);
}

void TkxCustomDataRelationList::Assign(TkxCustomDataRelationList* AList) {
  BeginUpdate();
  TkxFinally end([this] { EndUpdate(); });
  while (!items_.empty()) items_.back()->Free();
  for (TkxCustomDataRelation* relation : AList->items_)
    CreateRelation(relation->Item())->Assign(relation);
}

// Calls nest: after two BeginUpdate calls the first EndUpdate leaves the count at 1 and does
// nothing, and the second one runs Update.
void TkxCustomDataRelationList::EndUpdate() {
  --lockCount_;
  Changed(nullptr);
}

void TkxCustomDataRelationList::Clear() {
  BeginUpdate();
  TkxFinally end([this] { EndUpdate(); });
  while (!items_.empty()) items_.back()->Free();
}

TkxCustomDataRelation* TkxCustomDataRelationList::FindByItem(TObject* AItem) const {
  for (TkxCustomDataRelation* relation : items_)
    if (relation->Item() == AItem) return relation;
  return nullptr;
}

int TkxCustomDataRelationList::IndexOf(const TkxCustomDataRelation* ARelation) const {
  auto it = std::find(items_.begin(), items_.end(), ARelation);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TkxCustomDataRelationList::FieldRemoved(TkxCustomDataField* AField) {
  // Dropping the pointer here keeps FreeDetailDataField from freeing a field that is already on
  // its way out.
  if (detailDataField_ == AField) detailDataField_ = nullptr;
  for (TkxCustomDataRelation* relation : items_) relation->FieldRemoved(AField);
}

void TkxCustomDataRelationList::Changed(TkxCustomDataRelation* ARelation) {
  if (lockCount_ == 0) Update(ARelation);
}

void TkxCustomDataRelationList::FreeDetailDataField() {
  if (!detailDataField_) return;
  TkxCustomDataField* field = detailDataField_;
  // The detail copies lose their master before their objects go.
  for (int r = 0; r < dataController_->GetRecordCount(); ++r) {
    if (TkxDetailObject* detail = FindDetailObject(r)) {
      for (int i = 0; i < static_cast<int>(detail->Infos.size()); ++i) {
        TkxDetailInfoObject* info = detail->Infos[i];
        if (!info || !info->LinkObject) continue;
        if (TkxCustomDataController* dc =
                dataController_->GetDetailDataControllerByLinkObject(info->LinkObject))
          dc->SetMasterRelation(nullptr, -1);
      }
    }
  }
  // Cleared before the free, so that code running during it finds no field and FindDetailObject
  // answers null.
  detailDataField_ = nullptr;
  field->Free();
}

// The outcome depends on the state of the list, not on the relation passed, so one call can stand
// for many changes made under a lock.
void TkxCustomDataRelationList::Update(TkxCustomDataRelation* ARelation) {
  (void)ARelation;
  TkxCustomDataController* dc = dataController_;
  if (dc->IsDestroying()) return;
  dc->BeginUpdate();
  // Runs on leaving the function, so the field change and DataSetChanged below both fall inside
  // the controller's update.
  TkxFinally end([dc] { dc->EndUpdate(); });
  if (items_.empty()) {
    FreeDetailDataField();
  } else if (detailDataField_) {
    dc->ResetDetails();
  } else {
    detailDataField_ = dc->CreateInternalField();
    detailDataField_->SetValueTypeClass(&TkxObjectValueType::StaticClass());
  }
  dc->DataSetChanged();
}

void TkxCustomDataRelationList::AddRelation(TkxCustomDataRelation* ARelation) {
  items_.push_back(ARelation);
  ARelation->SetRelationList(this);
  Changed(ARelation);
}

void TkxCustomDataRelationList::RemoveRelation(TkxCustomDataRelation* ARelation) {
  // Done while the relation is still in the list, so its index can still be found; after the erase
  // it would be -1.
  dataController_->DetachRelationDetails(ARelation);
  auto it = std::find(items_.begin(), items_.end(), ARelation);
  if (it != items_.end()) items_.erase(it);
  ARelation->SetRelationList(nullptr);
  Changed(ARelation);
}

// Null covers a missing field, an index out of range and a record that has no detail object yet.
TkxDetailObject* TkxCustomDataRelationList::FindDetailObject(int ARecordIndex) const {
  if (!detailDataField_ || ARecordIndex < 0 || ARecordIndex >= dataController_->GetRecordCount())
    return nullptr;
  Variant v =
      dataController_->DataStorage()->GetValue(ARecordIndex, detailDataField_->GetValueDef());
  if (v.IsNull() || v.IsEmpty()) return nullptr;
  return reinterpret_cast<TkxDetailObject*>(static_cast<intptr_t>(v.AsInt64()));
}

// The pointer travels as a 64-bit integer in a Variant, and FindDetailObject casts it back. The
// detail field must exist, as it is used unchecked here.
void TkxCustomDataRelationList::StoreDetailObject(int ARecordIndex, TkxDetailObject* AObject) {
  Variant v =
      AObject ? Variant(static_cast<long long>(reinterpret_cast<intptr_t>(AObject))) : Null();
  dataController_->DataStorage()->SetValue(ARecordIndex, detailDataField_->GetValueDef(), v);
}

TkxDetailObject* TkxCustomDataRelationList::GetDetailObject(int ARecordIndex) {
  TkxCustomDataController* dc = dataController_;
  dc->CheckRecordRange(ARecordIndex);
  if (!detailDataField_ || ARecordIndex < 0) return nullptr;
  TkxDetailObject* detail = FindDetailObject(ARecordIndex);
  // The pattern's relations decide whether details are possible: unless at least one has a detail
  // controller, the record keeps no detail object and the answer is null.
  TkxCustomDataController* pattern = dc->GetPatternDataController();
  TkxCustomDataRelationList* relations = pattern ? pattern->RelationList() : nullptr;
  bool attached = false;
  for (int i = 0; relations && i < relations->Count(); ++i)
    if (relations->Items(i)->DetailDataController()) attached = true;
  if (!attached) {
    if (detail) {
      // Detail controllers let go of their master first, because storing null below destroys the
      // link objects they belong to.
      for (TkxDetailInfoObject* info : detail->Infos) {
        if (!info || !info->LinkObject) continue;
        if (TkxCustomDataController* d = dc->GetDetailDataControllerByLinkObject(info->LinkObject))
          d->SetMasterRelation(nullptr, -1);
      }
      StoreDetailObject(ARecordIndex, nullptr);  // frees it
    }
    return nullptr;
  }
  if (!detail) {
    detail = ::Create<TkxDetailObject>();
    detail->ActiveRelationIndex = dc->GetDefaultActiveRelationIndex();
    StoreDetailObject(ARecordIndex, detail);
  }
  // Run on each call, so an object stored before relations were added or removed gets one slot per
  // current relation and a valid active index.
  detail->SetInfoCount(Count());
  return detail;
}

bool TkxCustomDataRelationList::IsDetailCreated(int ARecordIndex, int ARelationIndex) {
  TkxDetailObject* detail = FindDetailObject(ARecordIndex);
  return detail && detail->HasLinkObject(ARelationIndex);
}

// True means that a detail object exists, even if it held no link object to free. Index -1 resets
// every relation.
bool TkxCustomDataRelationList::ResetDetail(int ARecordIndex, int ARelationIndex) {
  TkxDetailObject* detail = FindDetailObject(ARecordIndex);
  if (!detail) return false;
  detail->FreeLinkObjects(ARelationIndex);
  return true;
}

KL_CLASS_IMPL(TkxCustomDataRelation)
KL_CLASS_IMPL(TkxDetailInfoObject)
KL_CLASS_IMPL(TkxDetailObject)
KL_CLASS_IMPL(TkxCustomDataRelationList)

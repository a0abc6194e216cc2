/*
 * Carries selected records and expanded details over a reload by noting the key values of the
 * records and looking them up again afterwards. TkxSaveObject drives it: Save fills the two key
 * lists from a controller, and Restore walks the records, gives each saved state to a record with
 * equal key values and empties the lists. An expanded detail holds a save object of its own, so
 * nested controllers are handled by the same calls one level down.
 */
#include "kxDataKeys.h"

#include <algorithm>

#include "kxDataController.h"
#include "kxDataRelations.h"

TkxKeys::~TkxKeys() = default;

void TkxKeys::SetDataController(TkxCustomDataController* AController) {
  dataController_ = AController;
  keyFields_.clear();
  AController->GetKeyFields(keyFields_);
}

// Scans in list order and does not need the keys sorted; of several equal keys the first one wins.
template <class K>
int TkxKeys::FindKey(const std::vector<K>& AKeys, int ARecordIndex) {
  Variant values = dataController_->GetRecordValuesByFields(ARecordIndex, keyFields_);
  for (int i = 0; i < static_cast<int>(AKeys.size()); ++i)
    if (VarCompare(values, AKeys[i].KeyValues) == 0) return i;
  return -1;
}

// Appends without emptying keys_, so Clear has to come first, as in TkxSaveObject::Save.
void TkxSelectedKeys::Save() {
  TkxCustomDataController* dc = dataController_;
  TkxDataSelection* selection = dc->DataControllerInfo()->Selection();
  int count = dc->GetRecordCount();
  for (int i = 0; i < selection->Count(); ++i) {
    const TkxDataSelectionEntry& e = selection->Items(i);
    // Skipped entries get no key, and Restore does not change their RecordIndex.
    if (e.Level == -1 || e.RecordIndex < 0 || e.RecordIndex >= count) continue;
    keys_.push_back({dc->GetRecordValuesByFields(e.RecordIndex, keyFields_), i});
  }
  dc->DataControllerInfo()->SaveExpanding(3);
}

void TkxSelectedKeys::SortKeys() {
  // Stable, so entries with equal key values stay in selection order and FindKey hands them out in
  // that order.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const TkxSelectedKeyInfo& a, const TkxSelectedKeyInfo& b) {
                     return VarCompare(a.KeyValues, b.KeyValues) < 0;
                   });
}

void TkxDetailKeys::SortKeys() {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const TkxDetailKeyInfo& a, const TkxDetailKeyInfo& b) {
                     return VarCompare(a.KeyValues, b.KeyValues) < 0;
                   });
}

void TkxSelectedKeys::Restore() {
  TkxCustomDataController* dc = dataController_;
  TkxCustomDataControllerInfo* info = dc->DataControllerInfo();
  TkxDataSelection* selection = info->Selection();
  if (selection->Count() == 0) return;
  // found marks entries whose record turned up again, keyed those that had a key saved; keyed
  // without found means the record is gone.
  std::vector<char> found(selection->Count(), 0);
  std::vector<int> keyed(selection->Count(), 0);
  for (const TkxSelectedKeyInfo& key : keys_)
    if (key.SelectionIndex < selection->Count()) keyed[key.SelectionIndex] = 1;
  for (int r = 0; r < dc->GetRecordCount() && !keys_.empty(); ++r) {
    int k = FindKey(keys_, r);
    if (k == -1) continue;
    int index = keys_[k].SelectionIndex;
    if (index < selection->Count()) {
      selection->Items(index).RecordIndex = r;
      found[index] = 1;
    }
    // A key serves one record, so a second record with equal values takes the next equal key.
    keys_.erase(keys_.begin() + k);
  }
  // With keys saved for entries 0 and 2 and only the first found, entry 2 gets -1 here and is
  // deleted below.
  for (int i = 0; i < selection->Count(); ++i)
    if (keyed[i] && !found[i]) selection->Items(i).RecordIndex = -1;
  // Runs from the end because a deletion shifts the entries after it.
  for (int i = selection->Count() - 1; i >= 0; --i)
    if (selection->Items(i).Level != -1 && selection->Items(i).RecordIndex == -1)
      selection->DeleteEntry(i);
  info->ExpandingChanged();
}

TkxDetailKeys::~TkxDetailKeys() { Clear(); }

void TkxDetailKeys::Clear() {
  // The entries hold plain pointers, so emptying the vector alone would not free the save objects.
  for (TkxDetailKeyInfo& key : keys_) FreeAndNil(key.SaveObject);
  keys_.clear();
}

void TkxDetailKeys::Save() {
  TkxCustomDataController* dc = dataController_;
  if (!dc->RelationList() || !dc->RelationList()->DetailDataField()) return;
  for (int r = 0; r < dc->GetRecordCount(); ++r) {
    TkxDetailObject* detail = dc->RelationList()->FindDetailObject(r);
    if (!detail || !detail->Expanded) continue;
    TkxDetailKeyInfo key{dc->GetRecordValuesByFields(r, keyFields_), detail->ActiveRelationIndex,
                         ::Create<TkxSaveObject>()};
    TkxDetailInfoObject* info = detail->Info(detail->ActiveRelationIndex);
    if (info && info->LinkObject) {
      TkxCustomDataController* detailDc = dc->GetDetailDataControllerByLinkObject(info->LinkObject);
      // Only a detail controller of this controller's class, or of a class derived from it, has
      // its state saved; otherwise the save object stays empty.
      if (detailDc && detailDc->InheritsFrom(dc->ClassType())) key.SaveObject->Save(detailDc);
    }
    keys_.push_back(key);
  }
}

void TkxDetailKeys::Restore() {
  TkxCustomDataController* dc = dataController_;
  for (int r = 0; r < dc->GetRecordCount() && !keys_.empty(); ++r) {
    int k = FindKey(keys_, r);
    if (k == -1) continue;
    // Copied before the erase; from here on the local key owns SaveObject and has to free it.
    TkxDetailKeyInfo key = keys_[k];
    keys_.erase(keys_.begin() + k);
    dc->ChangeDetailExpanding(r, true);
    dc->ChangeDetailActiveRelationIndex(r, key.ActiveRelationIndex);
    if (key.SaveObject) {
      TkxCustomDataController* detailDc = dc->GetDetailDataController(r, key.ActiveRelationIndex);
      if (detailDc && detailDc->InheritsFrom(dc->ClassType())) key.SaveObject->Restore(detailDc);
      FreeAndNil(key.SaveObject);
    }
  }
}

void TkxSaveObject::AfterConstruction() {
  TObject::AfterConstruction();
  detailKeys_ = ::Create<TkxDetailKeys>();
  selectedKeys_ = ::Create<TkxSelectedKeys>();
}

TkxSaveObject::~TkxSaveObject() {
  FreeAndNil(selectedKeys_);
  FreeAndNil(detailKeys_);
}

void TkxSaveObject::Save(TkxCustomDataController* AController) {
  if (AController->CreatingDetailLinkObject() || AController->IsDestroying() ||
      !AController->HasRecordKeys())
    return;
  for (TkxKeys* keys : {static_cast<TkxKeys*>(detailKeys_), static_cast<TkxKeys*>(selectedKeys_)}) {
    keys->Clear();
    keys->SetDataController(AController);
    keys->Save();
    keys->SortKeys();
  }
}

void TkxSaveObject::Restore(TkxCustomDataController* AController) {
  if (AController->CreatingDetailLinkObject()) return;
  // Without record keys nothing can be matched by value, so the saved lists are left alone.
  if (!AController->HasRecordKeys()) {
    AController->DataControllerInfo()->CheckSelectionRange();
    return;
  }
  for (TkxKeys* keys : {static_cast<TkxKeys*>(detailKeys_), static_cast<TkxKeys*>(selectedKeys_)}) {
    keys->SetDataController(AController);
    if (keys->Count() > 0) {
      keys->Restore();
      // Emptied after use, so a saved state is applied once.
      keys->Clear();
    }
  }
}

KL_CLASS_IMPL(TkxKeys)
KL_CLASS_IMPL(TkxSelectedKeys)
KL_CLASS_IMPL(TkxDetailKeys)
KL_CLASS_IMPL(TkxSaveObject)

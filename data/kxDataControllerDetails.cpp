// The data controller as a master of detail controllers: its relations, the
// per-record detail state and the detail copies linked to master records.
#include "kxDataController.h"
#include "kxDataRelations.h"
#include "kxFinally.h"

// Keeps the detail side of a master controller: which relations it has, what each record's detail
// state is, and which controller copies hang under a record. A relation carries a pattern
// controller, and GetDetailLinkObject makes a copy for one record and relation on demand and
// stores it in that record's info object. SetMasterRelation ties a controller to a relation, as
// the pattern when the record index is -1 and otherwise as the copy of that master record. Copy
// and record refer to each other, so removals, insertions and deletions of records have to be
// passed on to the copies to keep both ends in step.
TkxCustomDataRelationClass TkxCustomDataController::GetRelationClass() {
  return &TkxCustomDataRelation::StaticClass();
}

TkxDataSelectionClass TkxCustomDataController::GetDataSelectionClass() {
  return &TkxDataSelection::StaticClass();
}

// The list is made on the first call. Other methods here test relations_ directly, so a controller
// never asked for its relations is treated as having no details.
TkxCustomDataRelationList* TkxCustomDataController::GetRelations() {
  if (!relations_) relations_ = ::Create<TkxCustomDataRelationList>(this);
  return relations_;
}

TkxCustomDataController* TkxCustomDataController::GetMasterDataController() {
  return masterRelation_ ? masterRelation_->GetDataController() : nullptr;
}

// Climbs master links until a controller has none; a controller without a master is its own root.
TkxCustomDataController* TkxCustomDataController::GetRootMasterDataController() {
  TkxCustomDataController* dc = this;
  while (TkxCustomDataController* master = dc->GetMasterDataController()) dc = master;
  return dc;
}

namespace {
// Depth-first search through the relations and the pattern controllers below them. A relation is
// compared before its subtree is entered, so the first match in that order wins, and null means
// the item is nowhere in the tree.
TkxCustomDataRelation* FindRelationByItem(TkxCustomDataController* AController, TObject* AItem) {
  TkxCustomDataRelationList* list = AController->RelationList();
  for (int i = 0; list && i < list->Count(); ++i) {
    TkxCustomDataRelation* relation = list->Items(i);
    if (relation->Item() == AItem) return relation;
    // A relation whose detail is the controller being searched would recurse without end, so it is
    // skipped.
    if (relation->DetailDataController() && relation->DetailDataController() != AController)
      if (TkxCustomDataRelation* r = FindRelationByItem(relation->DetailDataController(), AItem))
        return r;
  }
  return nullptr;
}
}  // namespace

// A copy finds its pattern by looking up its relation's item from the root master down. The result
// can be null, when no relation matches or the matching one has no detail controller.
TkxCustomDataController* TkxCustomDataController::GetPatternDataController() {
  if (!masterRelation_) return this;
  TkxCustomDataRelation* relation =
      FindRelationByItem(GetRootMasterDataController(), masterRelation_->Item());
  return relation ? relation->DetailDataController() : nullptr;
}

// Unlinks the old relation first, then links the new one. Passing null and -1 detaches the
// controller altogether.
void TkxCustomDataController::SetMasterRelation(TkxCustomDataRelation* ARelation,
                                                int AMasterRecordIndex) {
  // Already detached and asked to detach: leaves without an update cycle or a data load check.
  if (!ARelation && !masterRelation_ && masterRecordIndex_ == -1 && AMasterRecordIndex == -1)
    return;
  BeginUpdate();
  TkxFinally end([this] { EndUpdate(); });
  // Only the relation's own detail controller clears the relation's pointer. When a copy is
  // detached with (null, -1), the relation still points to the pattern, so the else branch runs
  // and just the copy's data source is dropped.
  if (TkxCustomDataRelation* old = masterRelation_) {
    if (old->DetailDataController() == this && AMasterRecordIndex == -1)
      old->SetDetailDataController(nullptr);
    else
      provider_->SetCustomDataSource(nullptr);
    if (relations_) relations_->Changed(nullptr);
  }
  // Has to be set before GetPatternDataController below, which reads it to find the pattern.
  masterRelation_ = ARelation;
  if (ARelation) {
    if (AMasterRecordIndex == -1) {
      ARelation->SetDetailDataController(this);
      if (ARelation->RelationList()) ARelation->RelationList()->Changed(ARelation);
    } else if (TkxCustomDataController* pattern = GetPatternDataController()) {
      // A copy works on the same custom data source as its pattern. The test keeps the pattern
      // from assigning its source to itself.
      if (pattern != this) provider_->SetCustomDataSource(pattern->provider_->CustomDataSource());
    }
  }
  masterRecordIndex_ = AMasterRecordIndex;
  // Comes last so that the relation, data source and record index are all in place when loading is
  // considered.
  CheckDataLoad();
}

// The outer update bracket joins the relation change and the pattern flag change, each of which
// may trigger its own refresh, into one update.
void TkxCustomDataController::SetPatternRelation(TkxCustomDataRelation* ARelation,
                                                 bool AIsPattern) {
  BeginUpdate();
  TkxFinally end([this] { EndUpdate(); });
  SetMasterRelation(ARelation, -1);
  SetIsPattern(AIsPattern);
}

// Compares IsPattern() before and after instead of the raw flag, so the structure is rebuilt only
// when the effective answer changes, and not during destruction.
void TkxCustomDataController::SetIsPattern(bool Value) {
  bool was = IsPattern();
  patternRequested_ = Value;
  pattern_ = Value;
  if (was != IsPattern() && !IsDestroying()) UpdateStructure();
}

// Returns true only when the flag was really switched. An unchanged state, a bad index, no
// relations, no detail object or a refusal from CanChangeDetailExpanding all give false.
bool TkxCustomDataController::ChangeDetailExpanding(int ARecordIndex, bool AExpanded) {
  if (GetDetailExpanding(ARecordIndex) == AExpanded) return false;
  CheckBrowseMode();
  // Checked after CheckBrowseMode, so the range is measured against the record count that call
  // leaves behind.
  if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount() || !relations_) return false;
  TkxDetailObject* detail = relations_->GetDetailObject(ARecordIndex);
  if (!detail) return false;
  if (!CanChangeDetailExpanding(ARecordIndex, AExpanded)) return false;
  // A handler may have reset the details of the record.
  detail = relations_->GetDetailObject(ARecordIndex);
  if (!detail) return false;
  detail->Expanded = AExpanded;
  // The owner's new layout may run handlers that free this controller.
  TLiveToken alive(this);
  Changed(dccDetailExpanding);
  // The switch did happen, so the result is true, but no member may be touched and the expanded or
  // collapsed event is left out.
  if (!alive) return true;
  if (AExpanded)
    DoDetailExpanded(ARecordIndex);
  else
    DoDetailCollapsed(ARecordIndex);
  return true;
}

// A record with no detail object yet counts as collapsed.
bool TkxCustomDataController::GetDetailExpanding(int ARecordIndex) {
  if (!relations_) return false;
  TkxDetailObject* detail = relations_->FindDetailObject(ARecordIndex);
  return detail && detail->Expanded;
}

void TkxCustomDataController::ChangeDetailActiveRelationIndex(int ARecordIndex,
                                                              int ARelationIndex) {
  if (GetDetailActiveRelationIndex(ARecordIndex) == ARelationIndex) return;
  CheckBrowseMode();
  TkxDetailObject* detail = relations_ ? relations_->GetDetailObject(ARecordIndex) : nullptr;
  if (!detail) return;
  detail->ActiveRelationIndex = ARelationIndex;
  // Sizes the record's info slots to one per relation, so that the newly active index has a slot.
  detail->SetInfoCount(relations_->Count());
  Changed(dccDetailExpanding);
}

// Gives -1 when there are no relations or the record has no detail object.
int TkxCustomDataController::GetDetailActiveRelationIndex(int ARecordIndex) {
  TkxDetailObject* detail = relations_ ? relations_->GetDetailObject(ARecordIndex) : nullptr;
  return detail ? detail->ActiveRelationIndex : -1;
}

bool TkxCustomDataController::IsDetailCreated(int ARecordIndex, int ARelationIndex) {
  return relations_ && relations_->IsDetailCreated(ARecordIndex, ARelationIndex);
}

// An existing copy answers with its real record count. Otherwise the provider is asked, which
// spares making a copy just to learn whether there are children.
bool TkxCustomDataController::HasDetailRecords(int ARecordIndex, int ARelationIndex) {
  if (IsDetailCreated(ARecordIndex, ARelationIndex)) {
    TkxCustomDataController* detail = GetDetailDataController(ARecordIndex, ARelationIndex);
    return detail && detail->GetRecordCount() > 0;
  }
  // This false is not stored, so the provider is asked afresh once the data source is open.
  if (!IsProviderMode() && !provider_->IsDataSourceOpen()) return false;
  TkxDetailObject* detail = relations_ ? relations_->GetDetailObject(ARecordIndex) : nullptr;
  // With nowhere to keep an answer, the record is assumed to have details.
  if (!detail) return true;
  TkxDetailInfoObject* info = detail->GetInfo(ARelationIndex);
  if (!info) return true;
  // HasChildren means something only while HasChildrenAssigned is set; the provider is then not
  // asked again until the stored answer is reset.
  if (!info->HasChildrenAssigned) {
    info->HasChildren = provider_->HasDetailChildren(ARecordIndex, ARelationIndex);
    info->HasChildrenAssigned = true;
  }
  return info->HasChildren;
}

void TkxCustomDataController::ResetHasChildrenFlags() {
  if (!relations_ || !relations_->DetailDataField()) return;
  // The reset call stands before "|| any" in the loop, so it runs for every record; the other way
  // round, short-circuiting would skip the rest after the first hit.
  bool any = false;
  for (int r = 0; r < GetRecordCount(); ++r)
    if (TkxDetailObject* detail = relations_->FindDetailObject(r))
      any = detail->ResetHasChildren() || any;
  if (any) Changed(dccLayout);
}

// Returns the stored link object, making it first if there is none. Making it runs foreign code,
// so everything found beforehand is checked again before the link is stored.
TObject* TkxCustomDataController::GetDetailLinkObject(int ARecordIndex, int ARelationIndex) {
  if (!relations_) return nullptr;
  TkxDetailObject* detail = relations_->GetDetailObject(ARecordIndex);
  if (!detail) return nullptr;
  TkxDetailInfoObject* info = detail->GetInfo(ARelationIndex);
  if (!info) return nullptr;
  // While a link is being made, a nested call does not start another one and returns what is
  // stored, which may be null.
  if (!info->LinkObject && !creatingLinkObject_) {
    TkxCustomDataController* pattern = relations_->Items(ARelationIndex)->DetailDataController();
    creatingLinkObject_ = true;
    // The pattern is marked too, so a request made on it during the copying does not start making
    // links there.
    if (pattern) pattern->creatingLinkObject_ = true;
    TObject* link = nullptr;
    // The link's making runs the owner's handlers: they may free this
    // controller or the pattern's, and nothing of them is touched then.
    TLiveToken alive(this), patternAlive(pattern);
    {
      TkxFinally clear([&] {
        if (alive) creatingLinkObject_ = false;
        if (pattern && patternAlive) pattern->creatingLinkObject_ = false;
      });
      link = CreateDetailLinkObject(relations_->Items(ARelationIndex), ARecordIndex);
    }
    if (!alive) {
      // The record that would have held the link went with this controller, so the new object is
      // freed here.
      if (link) link->Free();
      return nullptr;
    }
    // Creating the copy may have changed the records.
    if (link) {
      // The index is tested first, then that the record still has the same detail and info
      // objects. If the records moved, the link belongs to none of them and is freed.
      bool valid = ARecordIndex < GetRecordCount() &&
                   relations_->FindDetailObject(ARecordIndex) == detail &&
                   detail->Info(ARelationIndex) == info;
      if (valid) {
        info->LinkObject = link;
        // The copy tells the record when it goes of itself.
        if (TkxCustomDataController* copy = GetDetailDataControllerByLinkObject(link)) {
          // These three fields are the way back from copy to record, read by DetailLinkObjectGone.
          copy->linkHolder_ = info;
          copy->linkHolderAlive_ = TLiveToken(info);
          copy->linkMaster_ = this;
        }
      } else {
        link->Free();
      }
    }
    if (!info->LinkObject && !linkRetry_) {
      // One more attempt is made when nothing was stored. The flag stops the nested call from
      // retrying in turn, so there are two attempts at most.
      linkRetry_ = true;
      TkxFinally clear([this] { linkRetry_ = false; });
      return GetDetailLinkObject(ARecordIndex, ARelationIndex);
    }
    if (relations_->FindDetailObject(ARecordIndex) != detail) return nullptr;
  }
  return info->LinkObject;
}

// Runs on the copy, not on the master, and clears the record's pointer to the link object that is
// going away.
void TkxCustomDataController::DetailLinkObjectGone(TObject* ALinkObject) {
  TkxDetailInfoObject* info = linkHolderAlive_ ? linkHolder_ : nullptr;
  TkxCustomDataController* master = linkMaster_;
  // The back references are cleared before anything else happens, so a second call finds no holder
  // and does nothing.
  linkHolder_ = nullptr;
  linkHolderAlive_ = TLiveToken();
  linkMaster_ = nullptr;
  // A record that frees its copy has let it go already.
  if (!info || info->LinkObject != ALinkObject) return;
  info->LinkObject = nullptr;
  // The master is reached only after the info has proved alive and still holding this very object.
  if (!master->IsDestroying()) master->Changed(dccDetailExpanding);
}

// Makes the copy if it does not exist yet; IsDetailCreated asks without making one.
TkxCustomDataController* TkxCustomDataController::GetDetailDataController(int ARecordIndex,
                                                                          int ARelationIndex) {
  TObject* link = GetDetailLinkObject(ARecordIndex, ARelationIndex);
  return link ? GetDetailDataControllerByLinkObject(link) : nullptr;
}

void TkxCustomDataController::ResetDetails() {
  if (!relations_ || !relations_->DetailDataField()) return;
  BeginUpdate();
  TkxFinally end([this] { EndUpdate(); });
  for (int r = 0; r < GetRecordCount(); ++r)
    if (relations_->ResetDetail(r, -1)) Changed(dccDetailExpanding);
}

// If the item belongs to one of this controller's own relations, all its details are reset.
// Otherwise the search goes down through the copies that already exist, each doing the same test.
void TkxCustomDataController::ClearDetails(TObject* AItem) {
  if (!relations_) return;
  if (relations_->FindByItem(AItem)) {
    ResetDetails();
    return;
  }
  for (int r = 0; r < GetRecordCount(); ++r) {
    TkxDetailObject* detail = relations_->FindDetailObject(r);
    if (!detail) continue;
    for (TkxDetailInfoObject* info : detail->Infos)
      if (info && info->LinkObject)
        if (TkxCustomDataController* dc = GetDetailDataControllerByLinkObject(info->LinkObject))
          dc->ClearDetails(AItem);
  }
}

void TkxCustomDataController::CollapseDetails() {
  CheckBrowseMode();
  if (!relations_ || !relations_->DetailDataField()) return;
  BeginUpdate();
  TkxFinally end([this] { EndUpdate(); });
  for (int r = 0; r < GetRecordCount(); ++r) {
    relations_->ResetDetail(r, -1);
    // Fetched after the reset, so the flag lands on the object the record has now.
    if (TkxDetailObject* detail = relations_->GetDetailObject(r)) {
      detail->Expanded = false;
      Changed(dccDetailExpanding);
    }
  }
}

namespace {
// APath holds one relation index per level. With {1, 0}, the copies under relation 1 of the root's
// records are entered, and AProc gets the copies under relation 0 inside them; the levels between
// are passed through without a call.
void WalkDetails(TkxCustomDataController* AController, const std::vector<int>& APath, int ADepth,
                 TkxDataControllerEachDetailProc AProc, void* AData) {
  TkxCustomDataRelationList* relations = AController->RelationList();
  if (!relations) return;
  int relation = APath[ADepth];
  for (int r = 0; r < AController->GetRecordCount(); ++r) {
    // Skips records without a copy, so walking creates none.
    if (!relations->IsDetailCreated(r, relation)) continue;
    TkxDetailInfoObject* info = relations->FindDetailObject(r)->Info(relation);
    TkxCustomDataController* detail =
        AController->GetDetailDataControllerByLinkObject(info->LinkObject);
    if (!detail) continue;
    if (ADepth == static_cast<int>(APath.size()) - 1)
      AProc(AData, detail);
    else
      WalkDetails(detail, APath, ADepth + 1, AProc, AData);
  }
}
}  // namespace

// Starts from the root above ARelation, not from this controller, so the result does not depend on
// which controller it is called on.
void TkxCustomDataController::ForEachDetail(TkxCustomDataRelation* ARelation,
                                            TkxDataControllerEachDetailProc AProc, void* AData) {
  // The relation indexes from the root master down to ARelation.
  std::vector<int> path;
  for (TkxCustomDataRelation* r = ARelation; r;) {
    // Inserted at the front because the climb goes upwards: a relation with index 0 under a root
    // relation with index 1 gives {0}, then {1, 0}.
    path.insert(path.begin(), r->GetIndex());
    TkxCustomDataController* master = r->GetDataController();
    r = master ? master->GetMasterRelation() : nullptr;
  }
  // A null ARelation leaves the path empty and ends here, before it is dereferenced below.
  if (path.empty() || path.front() < 0) return;
  TkxCustomDataController* root = ARelation->GetDataController();
  root = root ? root->GetRootMasterDataController() : nullptr;
  if (root) WalkDetails(root, path, 0, AProc, AData);
}

// Cuts the copies of one relation loose from their master, for every record; the link objects
// themselves stay where they are.
void TkxCustomDataController::DetachRelationDetails(TkxCustomDataRelation* ARelation) {
  if (!relations_ || !relations_->DetailDataField()) return;
  int index = relations_->IndexOf(ARelation);
  if (index == -1) return;
  for (int r = 0; r < GetRecordCount(); ++r) {
    TkxDetailObject* detail = relations_->FindDetailObject(r);
    TkxDetailInfoObject* info = detail ? detail->Info(index) : nullptr;
    if (!info || !info->LinkObject) continue;
    if (TkxCustomDataController* dc = GetDetailDataControllerByLinkObject(info->LinkObject))
      dc->SetMasterRelation(nullptr, -1);
  }
}

// Cuts loose the copies of one record, under all its relations. The index must still lead to that
// record's detail object, so this belongs before the object is gone.
void TkxCustomDataController::DetailsOfRecordRemoved(int ARecordIndex) {
  if (!relations_ || !relations_->DetailDataField()) return;
  TkxDetailObject* detail = relations_->FindDetailObject(ARecordIndex);
  if (!detail) return;
  for (TkxDetailInfoObject* info : detail->Infos)
    if (info && info->LinkObject)
      if (TkxCustomDataController* dc = GetDetailDataControllerByLinkObject(info->LinkObject))
        dc->SetMasterRelation(nullptr, -1);
}

// Expects the new record to be counted already. Inserting at 2 among 4 records gives a count of 5;
// records 3 and 4 are visited, and their copies go from master index 2 and 3 to 3 and 4.
void TkxCustomDataController::RecordInserted(int ARecordIndex) {
  if (!relations_ || !relations_->DetailDataField()) return;
  for (int r = ARecordIndex + 1; r < GetRecordCount(); ++r) {
    TkxDetailObject* detail = relations_->FindDetailObject(r);
    if (!detail) continue;
    for (TkxDetailInfoObject* info : detail->Infos)
      if (info && info->LinkObject)
        if (TkxCustomDataController* dc = GetDetailDataControllerByLinkObject(info->LinkObject))
          dc->SetMasterRecordIndex(dc->MasterRecordIndex() + 1);
  }
}

void TkxCustomDataController::RecordDeleted(int ARecordIndex) {
  // Done before the early return, so the editing record is adjusted even when there are no details
  // or the index is negative.
  AdjustEditingRecord(ARecordIndex);
  if (!relations_ || !relations_->DetailDataField() || ARecordIndex < 0) return;
  // The record is already gone, so its old index now holds the next one. Deleting 1 of 4 leaves 3;
  // records 1 and 2 are visited, and their copies go from 2 and 3 to 1 and 2.
  for (int r = ARecordIndex; r < GetRecordCount(); ++r) {
    TkxDetailObject* detail = relations_->FindDetailObject(r);
    if (!detail) continue;
    for (TkxDetailInfoObject* info : detail->Infos)
      if (info && info->LinkObject)
        if (TkxCustomDataController* dc = GetDetailDataControllerByLinkObject(info->LinkObject))
          dc->SetMasterRecordIndex(dc->MasterRecordIndex() - 1);
  }
}

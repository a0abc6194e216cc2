/*
 * Connects filter conditions to the fields of a data controller and fills the list of values
 * offered for an item. Conditions are linked to fields, so item links coming in pass through
 * FieldOf, while GetItemLink gives the control's item back. Between BeginMatching and EndMatching
 * a matcher answers the record tests it can, and the inherited test handles the rest. DoChanged
 * carries a change to the controller, guarding against handlers that free this object on the way.
 */
#include "kxDataFilterCriteria.h"

#include "Filer.h"
#include "kxDataConsts.h"
#include "kxDataController.h"
#include "kxDataFilterMatcher.h"

TkxDataFilterCriteria* TkxDataFilterCriteriaMeta::Create(
    TkxCustomDataController* ADataController) const {
  (void)ADataController;
  AbstractError(ClassName().c_str());
}

// ---------------------------------------------------------------------------
// TkxDataFilterCriteriaItem

TkxCustomDataField* TkxDataFilterCriteriaItem::Field() const {
  // The cast relies on links being stored as fields: AddItem and GetItemLinkByID both convert
  // through FieldOf. The result is null for a condition without a field.
  return static_cast<TkxCustomDataField*>(ItemLink());
}

TkxDataFilterCriteria* TkxDataFilterCriteriaItem::DataCriteria() {
  return static_cast<TkxDataFilterCriteria*>(Criteria());
}

Variant TkxDataFilterCriteriaItem::GetDataValue(int ARecordIndex) {
  // A condition without a field sees Null for every record.
  if (!Field()) return Null();
  return DataCriteria()->DataController()->GetFilterDataValue(ARecordIndex, Field());
}

AnsiString TkxDataFilterCriteriaItem::GetItemDisplayName() {
  if (!Field() || !Field()->Item()) return AnsiString();
  TkxCustomDataController* dc = DataCriteria()->DataController();
  return dc->GetItemDisplayName(Field()->Index());
}

AnsiString TkxDataFilterCriteriaItem::GetItemFilterName() {
  if (!Field() || !Field()->Item()) return AnsiString();
  return DataCriteria()->DataController()->GetItemFilterName(Field()->Item());
}

// Returns the control's item, not the field that is stored as the link.
TObject* TkxDataFilterCriteriaItem::GetItemLink() { return Field() ? Field()->Item() : nullptr; }

// ---------------------------------------------------------------------------
// TkxDataFilterCriteria

const TPropTable& TkxDataFilterCriteria::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxDataFilterCriteria::Active, &TkxDataFilterCriteria::SetActive>("Active")
          .Default(false),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

TkxDataFilterCriteria::TkxDataFilterCriteria(TkxCustomDataController* ADataController)
    : dataController_(ADataController) {}

TkxDataFilterCriteria::~TkxDataFilterCriteria() = default;

void TkxDataFilterCriteria::BeginMatching() {
  // Built anew for each round of matching; a second call replaces the earlier matcher.
  matcher_ = std::make_unique<TkxDataFilterMatcher>(this);
}

void TkxDataFilterCriteria::EndMatching() { matcher_.reset(); }

bool TkxDataFilterCriteria::IsItemMatch(TkxFilterCriteriaItem* AItem, int ARecordIndex) {
  bool result;
  // Match reports whether it could decide at all, and only then is result read. Otherwise the
  // inherited test decides.
  if (matcher_ && matcher_->Match(AItem, ARecordIndex, result)) return result;
  return TkxFilterCriteria::IsItemMatch(AItem, ARecordIndex);
}

void TkxDataFilterCriteria::BeforeDestruction() {
  // Must be set before SetActive, whose change notification would otherwise make DoChanged
  // refilter the controller during destruction.
  destroying_ = true;
  SetActive(false);
  TkxFilterCriteria::BeforeDestruction();
}

void TkxDataFilterCriteria::Assign(TPersistent* Source) {
  if (Is<TkxDataFilterCriteria>(Source)) {
    // Groups the copied conditions and the active flag into one update.
    BeginUpdate();
    try {
      TkxFilterCriteria::Assign(Source);
      SetActive(static_cast<TkxDataFilterCriteria*>(Source)->Active());
    } catch (...) {
      // Balances BeginUpdate when copying fails. The normal EndUpdate stands outside the try, so
      // an exception thrown by it does not end the update twice.
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TkxFilterCriteria::Assign(Source);
}

void TkxDataFilterCriteria::DefineProperties(TFiler* Filer) {
  TkxFilterCriteria::DefineProperties(Filer);
  // The conditions are streamed as one binary block, and only when there are any.
  Filer->DefineBinaryProperty("Criteria", TStreamProc(this, &TkxDataFilterCriteria::ReadCriteria),
                              TStreamProc(this, &TkxDataFilterCriteria::WriteCriteria),
                              HasCriteria());
}

void TkxDataFilterCriteria::AssignEvents(TPersistent* Source) {
  TkxFilterCriteria::AssignEvents(Source);
  if (Is<TkxDataFilterCriteria>(Source))
    OnGetValueList = static_cast<TkxDataFilterCriteria*>(Source)->OnGetValueList;
}

TkxFilterValueListClass TkxDataFilterCriteria::GetValueListClass() {
  return &TkxDataFilterValueList::StaticClass();
}

TkxFilterValueList* TkxDataFilterCriteria::CreateValueList() {
  return GetValueListClass()->Create(this);
}

// ---------------------------------------------------------------------------
// TkxDataFilterValueList

TkxDataFilterCriteria* TkxDataFilterValueList::DataCriteria() const {
  return static_cast<TkxDataFilterCriteria*>(Criteria());
}

TkxCustomDataController* TkxDataFilterValueList::DataController() const {
  return DataCriteria()->DataController();
}

void TkxDataFilterValueList::Load(int AItemIndex) {
  TkxCustomDataController* dc = DataController();
  // The display texts are the data controller's owner's answers, whose
  // handlers may free it, this list with it, or the item listed: the loading
  // stops there.
  TLiveToken alive(dc);
  TkxCustomDataField* field = dc->GetItemField(AItemIndex);
  // The field has its own token, because it can be freed while the controller lives on.
  TLiveToken fieldAlive(field);
  Clear();
  const bool byText = dc->IsItemCompareByText(AItemIndex);
  // The answer was kept in a local so that no member of this list is touched before this test.
  if (!alive || !fieldAlive) return;
  SetSortByDisplayText(byText);
  Add(fviAll, Null(), false, LoadResourceStringText(&SkxFilterAll));
  Add(fviCustom, Null(), false, LoadResourceStringText(&SkxFilterCustom));
  bool blanks = false;
  if (dc->IsGridMode()) {
    // No records are read in grid mode, so whether blanks exist is unknown and both blank entries
    // are offered.
    blanks = true;
  } else {
    // Values are gathered locally and handed over together. If the loading stops midway, none of
    // them reach the list.
    std::vector<TkxFilterValueListEntry> values;
    for (int record = 0; record < dc->GetRecordCount(); ++record) {
      Variant value = dc->GetFilterDataValue(record, field);
      // Null values only set the flag, and no display text is requested for them. Values 5, Null
      // and 7 give two entries for AddValues and add both blank entries at the end.
      if (DataCriteria()->IsValueNull(value)) {
        blanks = true;
        continue;
      }
      AnsiString text = dc->GetFilterDisplayText(record, AItemIndex);
      if (!alive || !fieldAlive) return;
      values.push_back({fviValue, value, text});
    }
    AddValues(values);
  }
  if (blanks) {
    Add(fviBlanks, Null(), false, LoadResourceStringText(&SkxFilterBlanks));
    Add(fviNonBlanks, Null(), false, LoadResourceStringText(&SkxFilterNonBlanks));
  }
  // The handler comes last, so it can adjust a filled list, and nothing here is touched after it.
  if (DataCriteria()->OnGetValueList)
    DataCriteria()->OnGetValueList(DataCriteria(), AItemIndex, this);
}

void TkxDataFilterCriteria::DoChanged() {
  TkxCustomDataController* dc = dataController_;
  if (destroying_ || !dc || dc->IsDestroying() || dc->IsLoading()) return;
  // The post and the new sort reach handlers that may free the controller,
  // this filter with it.
  TLiveToken alive(this);
  // Posting comes before the refilter, so the new filter works on the posted values.
  if (!dc->Provider()->IsDataSourceOpen()) dc->Post();
  if (!alive) return;
  // The conditions are prepared before the controller hears of the change and filters by them.
  PrepareItems();
  dc->FilterChanged();
  // FilterChanged may have freed this object, so the token is tested before OnChanged is read.
  if (alive && OnChanged) OnChanged(this);
}

int TkxDataFilterCriteria::GetIDByItemLink(TObject* AItemLink) {
  return dataController_->GetItemID(AItemLink);
}

TkxFilterCriteriaItemClass TkxDataFilterCriteria::GetItemClass() {
  return &TkxDataFilterCriteriaItem::StaticClass();
}

TObject* TkxDataFilterCriteria::GetItemLinkByID(int AID) {
  // An identifier the controller does not know gives a condition without a field.
  return FieldOf(dataController_->GetItemByID(AID));
}

TObject* TkxDataFilterCriteria::FieldOf(TObject* AItemLink) {
  // Null and links that are already fields pass unchanged, so converting twice does no harm. An
  // item unknown to the field list gives null.
  if (!AItemLink || Is<TkxCustomDataField>(AItemLink)) return AItemLink;
  return dataController_->Fields()->FieldByItem(AItemLink);
}

TkxFilterCriteriaItem* TkxDataFilterCriteria::AddItem(TkxFilterCriteriaItemList* AParent,
                                                      TObject* AItemLink,
                                                      TkxFilterOperatorKind AOperatorKind,
                                                      const Variant& AValue,
                                                      const AnsiString& ADisplayText) {
  return TkxFilterCriteria::AddItem(AParent, FieldOf(AItemLink), AOperatorKind, AValue,
                                    ADisplayText);
}

TkxFilterCriteriaItem* TkxDataFilterCriteria::FindItemByItemLink(TObject* AItemLink) {
  return TkxFilterCriteria::FindItemByItemLink(FieldOf(AItemLink));
}

void TkxDataFilterCriteria::RemoveItemByItemLink(TObject* AItemLink) {
  TkxFilterCriteria::RemoveItemByItemLink(FieldOf(AItemLink));
}

bool TkxDataFilterCriteria::IsFiltering() {
  // An active filter without conditions does not count as filtering, and neither does any filter
  // in grid mode.
  return active_ && !IsEmpty() && !dataController_->Provider()->IsGridMode();
}

void TkxDataFilterCriteria::SetActive(bool Value) {
  if (active_ == Value) return;
  // Set before Changed, so that IsFiltering already gives the new answer while the change is
  // handled.
  active_ = Value;
  Changed();
}

KL_CLASS_IMPL(TkxDataFilterValueList)
KL_CLASS_IMPL(TkxDataFilterCriteriaItem)
KL_CLASS_IMPL(TkxDataFilterCriteria)

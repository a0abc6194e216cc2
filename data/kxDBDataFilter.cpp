/*
 * Carries a change of filter criteria through to a dataset-bound controller. A changed filter can
 * be applied in two ways: its text and options are set on the dataset itself, or the controller
 * tests the records, and IsDataSetFilter and IsFiltering decide between them. DoChanged drives the
 * sequence, and the setters here reach it through Changed. The dataset is looked up through the
 * owning controller at each use, so no pointer to it is kept here.
 */
#include "kxDBDataFilter.h"

#include "kxDataController.h"
#include "kxFinally.h"

TkxFilterOperatorClass TkxDBDataFilterCriteriaItem::GetFilterOperatorClass() {
  // The inherited choice is the starting value, and an adapter found for the dataset gets it to
  // adjust. With criteria of another class dataSet stays null and the lookup is made with null.
  TkxFilterOperatorClass result = TkxDataFilterCriteriaItem::GetFilterOperatorClass();
  auto* criteria = Is<TkxDBDataFilterCriteria>(Criteria())
                       ? static_cast<TkxDBDataFilterCriteria*>(Criteria())
                       : nullptr;
  TDataSet* dataSet = criteria ? criteria->DataSet() : nullptr;
  if (TkxDBFilterOperatorAdapter* adapter = GetFilterOperatorAdapter(dataSet))
    adapter->PrepareOperatorClass(this, dataSet, result);
  return result;
}

const TPropTable& TkxDBDataFilterCriteria::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxDBDataFilterCriteria::AutoDataSetFilter,
                &TkxDBDataFilterCriteria::SetAutoDataSetFilter>("AutoDataSetFilter")
          .Default(false),
      Published<&TkxDBDataFilterCriteria::DateTimeFormat,
                &TkxDBDataFilterCriteria::SetDateTimeFormat>("DateTimeFormat"),
      Published<&TkxDBDataFilterCriteria::IgnoreOrigin, &TkxDBDataFilterCriteria::SetIgnoreOrigin>(
          "IgnoreOrigin")
          .Default(true),
      Published<&TkxDBDataFilterCriteria::SupportedLike,
                &TkxDBDataFilterCriteria::SetSupportedLike>("SupportedLike")
          .Default(true),
      Published<&TkxDBDataFilterCriteria::TranslateBetween,
                &TkxDBDataFilterCriteria::SetTranslateBetween>("TranslateBetween")
          .Default(false),
      Published<&TkxDBDataFilterCriteria::TranslateIn, &TkxDBDataFilterCriteria::SetTranslateIn>(
          "TranslateIn")
          .Default(false),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

IkxDBFilterDataSetSource* TkxDBDataFilterCriteria::Source() {
  // The cross-cast gives null for a controller that does not implement the interface, such as one
  // with no dataset, so callers test the result.
  return dynamic_cast<IkxDBFilterDataSetSource*>(DataController());
}

TDataSet* TkxDBDataFilterCriteria::DataSet() {
  IkxDBFilterDataSetSource* source = Source();
  return source ? source->GetFilterDataSet() : nullptr;
}

bool TkxDBDataFilterCriteria::IsDataSetFilter() {
  IkxDBFilterDataSetSource* source = Source();
  // Smart refresh overrides AutoDataSetFilter: with both on, the dataset's own filter is left
  // alone.
  return autoDataSetFilter_ && !(source && source->IsSmartRefresh());
}

bool TkxDBDataFilterCriteria::IsFiltering() {
  // An assigned OnBeforeChange handler is enough to turn the controller's own filtering off, even
  // while loading, when DoChanged does not call it.
  return TkxDataFilterCriteria::IsFiltering() && !OnBeforeChange && !IsDataSetFilter();
}

void TkxDBDataFilterCriteria::DoChanged() {
  TkxCustomDataController* dc = DataController();
  if (Destroying() || !dc || dc->IsDestroying()) return;
  // The post, the handlers and the dataset's filter may free the controller,
  // this filter with it: nothing of either is touched then.
  TLiveToken alive(this);
  TDataSet* dataSet = DataSet();
  // A pending edit is finished first, because filtering could move the dataset off the record
  // being edited.
  if (dataSet && IsEditState(dataSet->State())) {
    try {
      dc->CheckBrowseMode();
    } catch (...) {
      // If the edit cannot be finished, the filter is switched off and the caller still gets the
      // exception.
      if (alive) SetActive(false);
      throw;
    }
    if (!alive) return;
  }
  if (OnBeforeChange && !dc->IsLoading()) OnBeforeChange(this, dataSet, GetFilterText());
  if (!alive) return;
  if (IsDataSetFilter() && dataSet) {
    AnsiString text = GetFilterText();
    TFilterOptions options;
    if (Options().Contains(fcoCaseInsensitive)) options.Include(foCaseInsensitive);
    // An active filter with no conditions gives empty text, so Filtered becomes false. The
    // comparison below skips the dataset when text, options and Filtered all match already, but if
    // just one differs, all three are set.
    bool filtered = Active() && !text.empty();
    if (dataSet->Filter() != text || dataSet->FilterOptions() != options ||
        dataSet->Filtered() != filtered) {
      dataSet->DisableControls();
      // Captures only the dataset pointer, so controls are enabled again even when this filter is
      // freed by the calls below.
      TkxFinally enable([dataSet] { dataSet->EnableControls(); });
      dataSet->SetFilter(text);
      dataSet->SetFilterOptions(options);
      dataSet->SetFiltered(filtered);
    }
    if (!alive) return;
  }
  // Runs after the dataset has its new filter, so whatever the inherited step triggers meets the
  // filtered rows.
  TkxDataFilterCriteria::DoChanged();
  if (!alive) return;
  // In sync mode a focused index of -1 means no record has the focus after filtering, so it is
  // taken again from the dataset.
  if (!Destroying() && dc->Provider()->IsSyncMode() && dc->GetFocusedRecordIndex() == -1)
    dc->UpdateFocused();
}

void TkxDBDataFilterCriteria::FormatFilterTextValue(TkxFilterCriteriaItem* AItem,
                                                    const Variant& AValue, AnsiString& AText) {
  TkxDataFilterCriteria::FormatFilterTextValue(AItem, AValue, AText);
  if (OnFormatFilterTextValue) OnFormatFilterTextValue(this, AValue, AText);
}

TkxFilterCriteriaItemClass TkxDBDataFilterCriteria::GetItemClass() {
  return &TkxDBDataFilterCriteriaItem::StaticClass();
}

void TkxDBDataFilterCriteria::RestoreDefaults() {
  BeginUpdate();
  // EndUpdate is skipped if the filter has been freed in the meantime. The setters' Changed calls
  // fall inside this one update.
  TkxFinally end(WhileAlive(this, [this] { EndUpdate(); }));
  TkxDataFilterCriteria::RestoreDefaults();
  SetAutoDataSetFilter(false);
  SetIgnoreOrigin(true);
}

void TkxDBDataFilterCriteria::Assign(TPersistent* Source) {
  if (auto* source = Is<TkxDBDataFilterCriteria>(Source)
                         ? static_cast<TkxDBDataFilterCriteria*>(Source)
                         : nullptr) {
    BeginUpdate();
    TkxFinally end(WhileAlive(this, [this] { EndUpdate(); }));
    TkxDataFilterCriteria::Assign(Source);
    SetAutoDataSetFilter(source->autoDataSetFilter_);
    SetIgnoreOrigin(source->ignoreOrigin_);
    return;
  }
  // A source of another class supplies just the inherited part, and the settings added here keep
  // their values.
  TkxDataFilterCriteria::Assign(Source);
}

void TkxDBDataFilterCriteria::AssignEvents(TPersistent* Source) {
  TkxDataFilterCriteria::AssignEvents(Source);
  if (auto* source = Is<TkxDBDataFilterCriteria>(Source)
                         ? static_cast<TkxDBDataFilterCriteria*>(Source)
                         : nullptr) {
    // Copying this handler also changes what IsFiltering answers, since that tests whether one is
    // assigned.
    OnBeforeChange = source->OnBeforeChange;
    OnFormatFilterTextValue = source->OnFormatFilterTextValue;
  }
}

void TkxDBDataFilterCriteria::SetAutoDataSetFilter(bool Value) {
  // Setting the same value again returns early, so DoChanged is not run for nothing.
  if (autoDataSetFilter_ == Value) return;
  autoDataSetFilter_ = Value;
  Changed();
}

void TkxDBDataFilterCriteria::SetIgnoreOrigin(bool Value) {
  if (ignoreOrigin_ == Value) return;
  ignoreOrigin_ = Value;
  Changed();
}

KL_CLASS_IMPL(TkxDBDataFilterCriteriaItem)
KL_CLASS_IMPL(TkxDBDataFilterCriteria)

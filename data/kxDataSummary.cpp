/*
 * Computes sums, minimums, maximums, counts and averages over the filtered records, for the footer
 * and for each data group, and turns them into display texts. A change to an item or link runs
 * through its collection's Update to TkxDataSummary::Changed, which passes it to the data
 * controller unless the summary is locked, being destroyed or inside its own event. Calculate
 * makes the values: InitValues empties the running totals, CalculateRange adds the records,
 * FinishValues stores a variant array indexed like the items. The text methods only read these
 * arrays, so they show the state of the last calculation.
 */
#include "kxDataSummary.h"

#include <cmath>

#include "DateUtils.h"
#include "FloatFormat.h"
#include "kxDataController.h"
#include "kxDataUtils.h"
#include "kxFinally.h"
#include "kxVariants.h"

namespace {

// The link may be the field itself or an item whose field the controller looks up. Nil stays nil,
// which is how a caller clears a field.
TkxCustomDataField* FieldOfLink(TkxCustomDataController* ADataController, TObject* AItemLink) {
  if (!AItemLink || Is<TkxCustomDataField>(AItemLink))
    return static_cast<TkxCustomDataField*>(AItemLink);
  return ADataController->Fields()->FieldByItem(AItemLink);
}

// The search resumes behind the inserted text, so a To that contains From is not replaced again.
// From must not be empty, since an empty text is found at every position.
AnsiString ReplaceAll(AnsiString S, const AnsiString& From, const AnsiString& To) {
  for (std::size_t pos = S.find(From); pos != AnsiString::npos; pos = S.find(From, pos + To.size()))
    S.replace(pos, From.size(), To);
  return S;
}

bool IsDateValue(const Variant& V) { return (VarType(V) & varTypeMask) == varDate; }

// The literal text a number format puts before the number: "MIN=" of
// "MIN=0.00;MIN=-0.00". Quoted runs count as literal text without their quotes.
AnsiString LeadingLiteral(const AnsiString& AFormat) {
  AnsiString lead;
  // Holds the quote character that opened the run, so the other kind of quote inside it is
  // ordinary text: 'a"b'0 gives a"b.
  char quote = 0;
  for (char c : AFormat) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        lead += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '0' || c == '#' || c == '.' || c == ',' || c == ';') {
      // The first unquoted placeholder or section separator ends the text, so of two sections only
      // the first is looked at. An unquoted full stop counts too: "No. 0" gives "No".
      break;
    } else {
      lead += c;
    }
  }
  return lead;
}

}  // namespace

// ---------------------------------------------------------------------------
// Items

TObject* TkxCustomDataSummaryItem::GetItemLink() { return field_ ? field_->Item() : nullptr; }

void TkxCustomDataSummaryItem::SetItemLink(TObject* Value) {
  // A nil link can also mean a field that has no item. In that case a nil Value must go on and
  // clear the field, so the shortcut is taken for nil only when there is no field at all.
  if (GetItemLink() == Value && (Value || !field_)) return;
  TkxCustomDataField* field = FieldOfLink(GetDataController(), Value);
  if (field == field_) return;
  TCollection* collection = Collection();
  if (collection) collection->BeginUpdate();
  TkxFinally end([collection] {
    if (collection) collection->EndUpdate();
  });
  // Runs before field_ is set and inside the update, so a descendant can take the field away from
  // other links first and the whole change is reported once.
  ItemLinkChanging(field);
  field_ = field;
  Changed(true);
}

void TkxCustomDataSummaryItem::Assign(TPersistent* Source) {
  if (auto* source = Is<TkxCustomDataSummaryItem>(Source)
                         ? static_cast<TkxCustomDataSummaryItem*>(Source)
                         : nullptr) {
    TObject* item = source->GetItemLink();
    // The source may belong to another controller, so its item is not taken over directly but
    // matched to one of this controller. A source without an item clears the link.
    SetItemLink(item ? GetDataController()->FindCorrespondingItem(item) : nullptr);
    return;
  }
  TCollectionItem::Assign(Source);
}

TkxCustomDataController* TkxDataSummaryItem::GetDataController() {
  // The item must already be in a summary collection, because the pointers on this path are used
  // untested.
  return SummaryItems()->Summary()->DataController();
}

TkxDataSummaryItems* TkxDataSummaryItem::SummaryItems() const {
  return static_cast<TkxDataSummaryItems*>(Collection());
}

void TkxDataSummaryItem::Assign(TPersistent* Source) {
  if (auto* source =
          Is<TkxDataSummaryItem>(Source) ? static_cast<TkxDataSummaryItem*>(Source) : nullptr) {
    // Each setter below would report its own change; the update merges them into one at the end.
    // The handler, which has no setter, is covered by it as well.
    TCollection* collection = Collection();
    if (collection) collection->BeginUpdate();
    TkxFinally end([collection] {
      if (collection) collection->EndUpdate();
    });
    TkxCustomDataSummaryItem::Assign(Source);
    SetFormat(source->format_);
    SetKind(source->kind_);
    // Copies the item's own position, not the result of Position(), which a footer collection
    // overrides.
    SetPosition(source->position_);
    OnGetText = source->OnGetText;
    return;
  }
  TkxCustomDataSummaryItem::Assign(Source);
}

bool TkxDataSummaryItem::IsPositionStored() const {
  return SummaryItems() &&
         SummaryItems()->IsItemPositionStored(const_cast<TkxDataSummaryItem*>(this));
}

// The collection has the last word: in a footer list the answer is spFooter whatever the item
// holds.
TkxSummaryPosition TkxDataSummaryItem::Position() const {
  if (!SummaryItems()) return position_;
  return SummaryItems()->GetItemPosition(const_cast<TkxDataSummaryItem*>(this));
}

// Changed(false) reaches the collection's Update with this item, which becomes a redraw only: the
// stored values stay right when just their text changes.
void TkxDataSummaryItem::SetFormat(const AnsiString& Value) {
  if (format_ == Value) return;
  format_ = Value;
  Changed(false);
}

void TkxDataSummaryItem::SetKind(TkxSummaryKind Value) {
  if (kind_ == Value) return;
  kind_ = Value;
  // The kind decides the value, so all items are reported: Update gets nil and the summary is
  // calculated again, not just redrawn.
  Changed(true);
}

void TkxDataSummaryItem::SetPosition(TkxSummaryPosition Value) {
  if (position_ == Value) return;
  position_ = Value;
  Changed(false);
}

void TkxDataSummaryItem::FormatValue(const Variant& AValue, bool AIsFooter, AnsiString& AText) {
  // Both Null (no value found) and Unassigned (an item without a field) show as empty text.
  if (VarIsNull(AValue) || VarIsEmpty(AValue)) {
    AText = AnsiString();
  } else if (kind_ == skNone) {
    AText = VarToStr(AValue);
  } else {
    AnsiString format = format_;
    if (format.empty() && SummaryItems())
      SummaryItems()->GetDefaultFormat(VarType(AValue), kind_, format, AIsFooter);
    if (VarIsString(AValue) && kind_ != skCount) {
      // A minimum or maximum of texts is a text: shown as it is, after the
      // words the format puts before its number.
      AText = LeadingLiteral(format) + VarToStr(AValue);
    } else if (!IsDateValue(AValue) || kind_ == skCount) {
      // A count lands here even for a date or text field, since its value is a plain number.
      AText = FormatFloat(format, static_cast<double>(AValue));
    } else {
      TDateTime value = VarToDateTime(AValue);
      // The whole part of a TDateTime is the day and the fraction is the time: 0.75 shows as a
      // time, 45000 as a date, 45000.25 as both. The format is not applied to a date but put in
      // front of it, as in "MIN=".
      double day = std::trunc(value);
      if (day == 0)
        AText = format + TimeToStr(value);
      else if (value == day)
        AText = format + DateToStr(value);
      else
        AText = format + DateTimeToStr(value);
    }
  }
  // The handler comes last and for every branch, empty values included, so it can replace any
  // text.
  if (OnGetText) OnGetText(this, AValue, AIsFooter, AText);
}

const TPropTable& TkxDataSummaryItem::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxDataSummaryItem::Format, &TkxDataSummaryItem::SetFormat>("Format"),
      Published<&TkxDataSummaryItem::Kind, &TkxDataSummaryItem::SetKind>("Kind").Default(skNone),
      Published<&TkxDataSummaryItem::Position, &TkxDataSummaryItem::SetPosition>("Position")
          .StoredIf<&TkxDataSummaryItem::IsPositionStored>(),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Item collections

TkxDataSummaryItems::TkxDataSummaryItems(TkxDataSummary* ASummary, TCollectionItemClass AItemClass)
    : TOwnedCollection(ASummary, AItemClass), summary_(ASummary) {}

TkxSummaryPosition TkxDataSummaryItems::GetItemPosition(TkxDataSummaryItem* AItem) {
  return AItem->OwnPosition();
}

bool TkxDataSummaryItems::IsItemPositionStored(TkxDataSummaryItem* AItem) {
  // spGroup is the position an item has by default here, so only another one needs storing.
  return AItem->OwnPosition() != spGroup;
}

void TkxDataSummaryItems::AssignEvents(TPersistent* Source) {
  if (Is<TkxDataSummaryItems>(Source))
    OnSummary = static_cast<TkxDataSummaryItems*>(Source)->OnSummary;
}

void TkxDataSummaryItems::Assign(TPersistent* Source) {
  TOwnedCollection::Assign(Source);
  // The inherited Assign deals with the items; the OnSummary handler belongs to the collection and
  // has to be copied separately.
  AssignEvents(Source);
}

void TkxDataSummaryItems::GetDefaultFormat(TVarType AValueType, TkxSummaryKind AKind,
                                           AnsiString& AFormat, bool AIsFooter) {
  // Columns: sum, min, max, count, average.
  static const char* const currency[2][5] = {
      {"SUM=%s;SUM=-%s", "MIN=%s;MIN=-%s", "MAX=%s;MAX=-%s", "COUNT=0", "AVG=%s;AVG=-%s"},
      {"%s;-%s", "MIN=%s;MIN=-%s", "MAX=%s;MAX=-%s", "0", "AVG=%s;AVG=-%s"}};
  static const char* const date[2][5] = {{"SUM=", "MIN=", "MAX=", "COUNT=0", "AVG="},
                                         {"", "MIN=", "MAX=", "0", "AVG="}};
  static const char* const other[2][5] = {
      {"SUM=0.00;SUM=-0.00", "MIN=0.00;MIN=-0.00", "MAX=0.00;MAX=-0.00", "COUNT=0",
       "AVG=0.00;AVG=-0.00"},
      {"0.00;-0.00", "MIN=0.00;MIN=-0.00", "MAX=0.00;MAX=-0.00", "0", "AVG=0.00;AVG=-0.00"}};
  // Must come before the table lookup: skNone has no column, and its index would be -1.
  if (AKind == skNone) {
    AFormat = AnsiString();
    return;
  }
  int place = AIsFooter ? 1 : 0;
  // The column is the kind's ordinal less one, so the order of TkxSummaryKind and of the table
  // columns must stay in step.
  int kind = static_cast<int>(AKind) - 1;
  switch (AValueType & varTypeMask) {
    case varCurrency:
      // Both sections get the currency format. With "0.00", a footer sum becomes "0.00;-0.00" and
      // a group sum "SUM=0.00;SUM=-0.00", the second section serving negative numbers.
      AFormat = ReplaceAll(currency[place][kind], "%s", GetCurrencyDisplayFormat());
      break;
    case varDate:
      AFormat = date[place][kind];
      break;
    default:
      AFormat = other[place][kind];
  }
}

// Returns the first match, though several items may share one link. A nil link finds the first
// item without one.
int TkxDataSummaryItems::IndexOfItemLink(TObject* AItemLink) {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GetItemLink() == AItemLink) return i;
  return -1;
}

void TkxDataSummaryItems::Update(TCollectionItem* Item) {
  // A single changed item means that only its look changed; nil means that values may differ and
  // have to be calculated again.
  if (summary_) summary_->Changed(Item != nullptr);
}

TkxSummaryPosition TkxDataFooterSummaryItems::GetItemPosition(TkxDataSummaryItem* AItem) {
  (void)AItem;
  return spFooter;
}

bool TkxDataFooterSummaryItems::IsItemPositionStored(TkxDataSummaryItem* AItem) {
  (void)AItem;
  return false;
}

TkxDataGroupSummaryItems::TkxDataGroupSummaryItems(TkxDataSummary* ASummary,
                                                   TCollectionItemClass AItemClass,
                                                   TPersistent* AOwner)
    : TkxDataSummaryItems(ASummary, AItemClass), groupOwner_(AOwner) {}

TPersistent* TkxDataGroupSummaryItems::GetOwner() {
  // Lists of a summary group are owned by that group, the default list by the summary. Either way
  // the calculation goes through Summary().
  return groupOwner_ ? groupOwner_ : TkxDataSummaryItems::GetOwner();
}

void TkxDataGroupSummaryItems::Assign(TPersistent* Source) {
  BeginUpdate();
  TkxFinally end(WhileAlive(this, [this] { EndUpdate(); }));
  // This step also copies OnSummary, through AssignEvents.
  TkxDataSummaryItems::Assign(Source);
  if (auto* source = Is<TkxDataGroupSummaryItems>(Source)
                         ? static_cast<TkxDataGroupSummaryItems*>(Source)
                         : nullptr) {
    SetBeginText(source->beginText_);
    SetEndText(source->endText_);
    SetSeparator(source->separator_);
  }
}

void TkxDataGroupSummaryItems::SetBeginText(const AnsiString& Value) {
  if (beginText_ == Value) return;
  beginText_ = Value;
  // Goes straight to the summary, not through the collection, so the collection's own update lock
  // does not hold it back; only the summary's lock does. The values are unaffected, hence a
  // redraw.
  if (Summary()) Summary()->Changed(true);
}

void TkxDataGroupSummaryItems::SetEndText(const AnsiString& Value) {
  if (endText_ == Value) return;
  endText_ = Value;
  if (Summary()) Summary()->Changed(true);
}

void TkxDataGroupSummaryItems::SetSeparator(const AnsiString& Value) {
  if (separator_ == Value) return;
  separator_ = Value;
  if (Summary()) Summary()->Changed(true);
}

void TkxDataGroupSummaryItems::GetGroupSummaryText(const Variant& AValues, AnsiString& AText) {
  AText = AnsiString();
  // An item's text handler may free the controller, these items with it.
  TLiveToken controller(Summary() ? Summary()->DataController() : nullptr);
  // Tells a list that never had a controller from one whose controller has gone. Without it, the
  // check in the loop would stop a list without controller at its first item.
  const bool watched = static_cast<bool>(controller);
  for (int i = 0; i < Count(); ++i) {
    TkxDataSummaryItem* item = Items(i);
    // Footer items are skipped, but i still counts them, because the values are indexed by all
    // items of the list.
    if (item->Position() != spGroup) continue;
    Variant value = Summary() && Summary()->IsValueIndexValid(AValues, i) ? AValues[i] : Null();
    AnsiString text = item->FormatValue(value, false);
    // After the handler freed the controller no member may be touched, so this leaves at once with
    // the texts joined so far.
    if (watched && !controller) return;
    // The separator is followed by a space. With "(", ")" and ",", the texts SUM=5 and COUNT=2 end
    // up as "(SUM=5, COUNT=2)".
    AText = AText.empty() ? text : AText + separator_ + " " + text;
  }
  // Without any item text the begin and end texts are left out too.
  if (AText.empty()) return;
  AText = beginText_ + AText + endText_;
}

const TPropTable& TkxDataGroupSummaryItems::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxDataGroupSummaryItems::BeginText, &TkxDataGroupSummaryItems::SetBeginText>(
          "BeginText")
          .StoredIf<&TkxDataGroupSummaryItems::IsBeginTextStored>(),
      Published<&TkxDataGroupSummaryItems::EndText, &TkxDataGroupSummaryItems::SetEndText>(
          "EndText")
          .StoredIf<&TkxDataGroupSummaryItems::IsEndTextStored>(),
      Published<&TkxDataGroupSummaryItems::Separator, &TkxDataGroupSummaryItems::SetSeparator>(
          "Separator")
          .StoredIf<&TkxDataGroupSummaryItems::IsSeparatorStored>(),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Summary groups and their links

TkxDataSummaryGroup* TkxDataSummaryGroupItemLink::Group() const {
  return static_cast<TkxDataSummaryGroupItemLinks*>(Collection())->Group();
}

TkxCustomDataController* TkxDataSummaryGroupItemLink::GetDataController() {
  return Group()->Summary()->DataController();
}

// Keeps a field in one link at most over all summary groups, so a grouping level cannot match two
// of them. Clearing another link calls this method again with a nil field, which returns at once
// and ends the recursion. Links are emptied, not removed, so the loop indexes stay valid.
void TkxDataSummaryGroupItemLink::ItemLinkChanging(TkxCustomDataField* AField) {
  if (!AField) return;
  TkxDataSummaryGroups* groups = Group()->Summary()->SummaryGroups();
  for (int g = 0; g < groups->Count(); ++g) {
    TkxDataSummaryGroupItemLinks* links = groups->Items(g)->Links();
    for (int i = 0; i < links->Count(); ++i) {
      TkxDataSummaryGroupItemLink* link = links->Items(i);
      if (link != this && link->Field() == AField) link->SetItemLink(nullptr);
    }
  }
}

TkxDataSummaryGroupItemLinks::TkxDataSummaryGroupItemLinks(TkxDataSummaryGroup* AGroup,
                                                           TCollectionItemClass AItemClass)
    : TOwnedCollection(AGroup, AItemClass), group_(AGroup) {}

int TkxDataSummaryGroupItemLinks::IndexOfItemLink(TObject* AItemLink) {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GetItemLink() == AItemLink) return i;
  return -1;
}

void TkxDataSummaryGroupItemLinks::Update(TCollectionItem* Item) {
  (void)Item;
  // Links choose which items a grouping level uses, so any change calls for a new calculation. The
  // summary is nil once the group is outside its collection.
  if (group_->Summary()) group_->Summary()->Changed(false);
}

TkxDataSummaryGroup::TkxDataSummaryGroup(TCollection* Collection) : TCollectionItem(Collection) {
  // The group must be created inside a TkxDataSummaryGroups collection: the summary is used below
  // without a test.
  TkxDataSummary* summary = Summary();
  links_ = ::Create<TkxDataSummaryGroupItemLinks>(this, summary->GetSummaryGroupItemLinkClass());
  // The list calculates for the summary but is owned by this group, hence the two arguments.
  summaryItems_ = ::Create<TkxDataGroupSummaryItems>(summary, summary->GetSummaryItemClass(), this);
}

TkxDataSummaryGroup::~TkxDataSummaryGroup() {
  FreeAndNil(links_);
  FreeAndNil(summaryItems_);
}

TkxDataSummary* TkxDataSummaryGroup::Summary() const {
  return Collection() ? static_cast<TkxDataSummaryGroups*>(Collection())->Summary() : nullptr;
}

void TkxDataSummaryGroup::Assign(TPersistent* Source) {
  if (auto* source =
          Is<TkxDataSummaryGroup>(Source) ? static_cast<TkxDataSummaryGroup*>(Source) : nullptr) {
    links_->Assign(source->links_);
    summaryItems_->Assign(source->summaryItems_);
    return;
  }
  TCollectionItem::Assign(Source);
}

const TPropTable& TkxDataSummaryGroup::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxDataSummaryGroup::Links, &TkxDataSummaryGroup::SetLinks>("Links"),
      Published<&TkxDataSummaryGroup::SummaryItems, &TkxDataSummaryGroup::SetSummaryItems>(
          "SummaryItems"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

TkxDataSummaryGroups::TkxDataSummaryGroups(TkxDataSummary* ASummary)
    : TOwnedCollection(ASummary, &TkxDataSummaryGroup::StaticClass()), summary_(ASummary) {}

TkxDataSummaryGroup* TkxDataSummaryGroups::FindByItemLink(TObject* AItemLink) {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Links()->IndexOfItemLink(AItemLink) != -1) return Items(i);
  return nullptr;
}

void TkxDataSummaryGroups::Update(TCollectionItem* Item) {
  (void)Item;
  if (summary_) summary_->Changed(false);
}

// ---------------------------------------------------------------------------
// The summary

TkxDataSummary* TkxDataSummaryMeta::Create(TkxCustomDataController* ADataController) const {
  (void)ADataController;
  AbstractError(ClassName().c_str());
}

void TkxDataSummary::AfterConstruction() {
  TPersistent::AfterConstruction();
  // The item classes come from the data controller, so dataController_ must be set before this
  // runs.
  defaultGroupSummaryItems_ = ::Create<TkxDataGroupSummaryItems>(this, GetSummaryItemClass());
  footerSummaryItems_ = ::Create<TkxDataFooterSummaryItems>(this, GetSummaryItemClass());
  summaryGroups_ = ::Create<TkxDataSummaryGroups>(this);
}

void TkxDataSummary::BeforeDestruction() {
  // Set first, so that Changed ignores whatever the item collections report while they are torn
  // down.
  destroying_ = true;
  TPersistent::BeforeDestruction();
}

TkxDataSummary::~TkxDataSummary() {
  destroying_ = true;
  FreeAndNil(summaryGroups_);
  FreeAndNil(footerSummaryItems_);
  FreeAndNil(defaultGroupSummaryItems_);
}

TPersistent* TkxDataSummary::GetOwner() { return dataController_; }

void TkxDataSummary::Assign(TPersistent* Source) {
  if (auto* source = Is<TkxDataSummary>(Source) ? static_cast<TkxDataSummary*>(Source) : nullptr) {
    // Every change made by the copying is swallowed by the lock; the EndUpdate at the end reports
    // one full change. The handler is already copied by then.
    BeginUpdate();
    TkxFinally end(WhileAlive(this, [this] { EndUpdate(); }));
    defaultGroupSummaryItems_->Assign(source->defaultGroupSummaryItems_);
    footerSummaryItems_->Assign(source->footerSummaryItems_);
    summaryGroups_->Assign(source->summaryGroups_);
    SetOptions(source->options_);
    AssignEvents(source);
    return;
  }
  TPersistent::Assign(Source);
}

void TkxDataSummary::AssignEvents(TPersistent* Source) {
  if (Is<TkxDataSummary>(Source))
    OnAfterSummary = static_cast<TkxDataSummary*>(Source)->OnAfterSummary;
}

void TkxDataSummary::BeginUpdate() {
  // Locks the controller as well, so each call needs one EndUpdate or CancelUpdate to release
  // both.
  dataController_->BeginUpdate();
  ++lockCount_;
}

void TkxDataSummary::EndUpdate() {
  // The count has to drop before Changed, which does nothing while it is not 0; in nested updates
  // only the outermost call reports. What was swallowed is not recorded, so a full change is
  // reported, never a mere redraw. The controller is released last, even if Changed raises, and so
  // receives the report while still locked.
  --lockCount_;
  TkxFinally end(WhileAlive(this, [this] { dataController_->EndUpdate(); }));
  Changed(false);
}

void TkxDataSummary::CancelUpdate() {
  // The reverse order of EndUpdate: the controller is released while lockCount_ is still up, so
  // changes reported back to the summary meanwhile are ignored, and no change is reported here.
  dataController_->EndUpdate();
  --lockCount_;
}

void TkxDataSummary::SetOptions(TkxSummaryOptions Value) {
  if (options_ == Value) return;
  options_ = Value;
  Changed(false);
}

void TkxDataSummary::Changed(bool ARedrawOnly) {
  // inAfterSummary_ keeps an OnAfterSummary handler that alters the summary from starting another
  // calculation, which would call the handler again.
  if (inAfterSummary_ || lockCount_ != 0 || destroying_) return;
  NotifyControllerChanged(ARedrawOnly);
}

void TkxDataSummary::NotifyControllerChanged(bool ARedrawOnly) {
  if (dataController_->IsDestroying()) return;
  dataController_->SummaryChanged(ARedrawOnly);
}

TCollectionItemClass TkxDataSummary::GetSummaryGroupItemLinkClass() {
  return dataController_->GetSummaryGroupItemLinkClass();
}

TCollectionItemClass TkxDataSummary::GetSummaryItemClass() {
  return dataController_->GetSummaryItemClass();
}

// --- Calculation -------------------------------------------------------------

void TkxDataSummary::Calculate() {
  // While suppressed, the earlier values stay in place and OnAfterSummary is not called.
  if (suppressed_) return;
  CalculateFooterSummary();
  CalculateGroupSummaries();
  DoAfterSummary();
}

void TkxDataSummary::InitValues(TkxDataSummaryItems* AItems, TkxDataSummaryCountValues& ACounts,
                                TkxDataSummaryValues& AValues) {
  int count = AItems ? AItems->Count() : 0;
  ACounts.assign(count, 0);
  // Unassigned marks an item that has met no value yet, as distinct from Null, which a record can
  // supply. CalculateItem relies on the difference.
  AValues.assign(count, Unassigned());
}

void TkxDataSummary::CalculateFooterSummary() {
  TkxDataSummaryCountValues counts;
  TkxDataSummaryValues values;
  InitValues(footerSummaryItems_, counts, values);
  // In grid mode no records are added, but FinishValues still runs, so the items with a field read
  // Null, or 0 for a count. An empty filter result does the same, as the range 0 to -1 holds
  // nothing.
  if (!dataController_->IsGridMode())
    CalculateRange(footerSummaryItems_, 0, values, counts,
                   dataController_->GetFilteredRecordCount() - 1);
  FinishValues(footerSummaryItems_, counts, footerValues_, values);
}

void TkxDataSummary::CalculateGroupSummaries() {
  TkxDataGroups* groups = dataController_->DataControllerInfo()->DataGroups();
  int levels = groups->LevelCount();
  // One pass over all groups per level, relying on each group being followed by its subgroups.
  // Only the deepest groups supply records, so none counts twice. With two levels and groups A
  // (A1: 0-4, A2: 5-7) and B (B1: 8-9), the pass for level 0 gives A the records 0-7 and B 8-9.
  for (int level = 0; level < levels; ++level) {
    TkxDataGroupSummaryItems* items = GetGroupSummaryItems(level);
    TkxDataSummaryCountValues counts;
    TkxDataSummaryValues values;
    int current = -1;
    for (int g = 0; g < groups->Count(); ++g) {
      const TkxDataGroupInfo& info = groups->Items(g);
      if (info.Level == level) {
        // A new group of this level closes the one before it; its totals must be stored before
        // InitValues empties them.
        if (current != -1)
          FinishValues(items, counts, groups->Items(current).SummaryValues, values);
        InitValues(items, counts, values);
        current = g;
      }
      // Comes after the opening step, because on the deepest level a group opens and adds its own
      // records in the same turn.
      if (info.Level == levels - 1 && current != -1)
        CalculateRange(items, info.BeginIndex, values, counts, info.EndIndex);
    }
    // The last group has no successor to close it.
    if (current != -1) FinishValues(items, counts, groups->Items(current).SummaryValues, values);
  }
}

int TkxDataSummary::GetRecordIndex(int AIndex) {
  int record = dataController_->GetFilteredRecordIndex(AIndex);
  // With soSelectedRecords, -1 makes CalculateRange skip the record.
  if (options_.Contains(soSelectedRecords) && !dataController_->IsRecordSelected(record)) return -1;
  return record;
}

void TkxDataSummary::CalculateRange(TkxDataSummaryItems* AItems, int AFirstIndex,
                                    TkxDataSummaryValues& AValues,
                                    TkxDataSummaryCountValues& ACounts, int ALastIndex) {
  if (!AItems) return;
  // Both ends are inclusive positions in the filtered order, not record indexes. ACounts and
  // AValues must come from InitValues on the same AItems, since they are indexed like its items.
  for (int pos = AFirstIndex; pos <= ALastIndex; ++pos) {
    int record = GetRecordIndex(pos);
    if (record == -1) continue;
    for (int i = 0; i < AItems->Count(); ++i)
      CalculateItem(AItems->Items(i), record, ACounts[i], AValues[i]);
  }
}

void TkxDataSummary::CalculateItem(TkxDataSummaryItem* AItem, int ARecordIndex, int32_t& ACount,
                                   Variant& AValue) {
  TkxCustomDataField* field = AItem->GetDataField();
  if (!field) return;
  Variant value = dataController_->GetRecordValue(ARecordIndex, field);
  bool done = false;
  TkxDataSummaryItems* items = AItem->SummaryItems();
  if (items && items->OnSummary) {
    // The handler sees the record's value and the running total and count, and may change all
    // three. With Done set, its results stand and the standard step, counting included, is skipped
    // for this record.
    TkxSummaryEventArguments args{ARecordIndex, AItem};
    TkxSummaryEventOutArguments out{value, AValue, ACount, false};
    items->OnSummary(items, args, out);
    value = out.Value;
    AValue = out.SummaryValue;
    ACount = out.CountValue;
    done = out.Done;
  }
  TkxSummaryKind kind = AItem->Kind();
  bool null = VarIsNull(value);
  if (done || kind == skNone || (options_.Contains(soNullIgnore) && null)) return;
  if (VarIsEmpty(AValue)) {
    // A count needs no running value, and a minimum or maximum waits for the first value that is
    // not Null.
    if (!(kind == skCount || ((kind == skMin || kind == skMax) && null))) {
      // Starting from the value itself, not from 0, keeps its type, so dates and currency are
      // still recognized when formatted.
      AValue = value;
      // Null cannot be added to, so a sum starts at 0 instead: Null, 5, 3 runs 0, 5, 8. A running
      // value that a handler sets to Null stays Null.
      if (VarIsNull(AValue) && (kind == skSum || kind == skAverage)) AValue = 0;
    }
  } else if (!null && !VarIsNull(AValue)) {
    switch (kind) {
      case skSum:
      case skAverage:
        AValue = AValue + value;
        break;
      case skMin:
        if (VarCompare(value, AValue) < 0) AValue = value;
        break;
      case skMax:
        if (VarCompare(value, AValue) > 0) AValue = value;
        break;
      default:
        break;
    }
  }
  // Null values count too unless soNullIgnore left earlier. The average of Null, 5 and 3 is
  // therefore 8 / 3, but 8 / 2 = 4 with that option.
  ++ACount;
}

void TkxDataSummary::FinishValue(TkxDataSummaryItem* AItem, Variant& AValue, int ACount) {
  // An item without a field was never calculated and stays Unassigned.
  if (!AItem->GetDataField()) return;
  if (VarIsEmpty(AValue)) AValue = Null();
  switch (AItem->Kind()) {
    case skCount:
      AValue = ACount;
      break;
    case skAverage:
      // The count can be 0 when no record was added or a handler reset it; the value is then left
      // undivided.
      if (ACount > 0 && !VarIsNull(AValue)) {
        // Read before the division, whose result is a plain number: a date total of 90002 over 2
        // records gives 45001, which is turned back into a date.
        bool date = IsDateValue(AValue);
        double quotient = static_cast<double>(AValue) / ACount;
        AValue = date ? VarFromDateTime(quotient) : Variant(quotient);
      }
      break;
    default:
      break;
  }
}

void TkxDataSummary::FinishValues(TkxDataSummaryItems* AItems,
                                  const TkxDataSummaryCountValues& ACounts, Variant& AResult,
                                  TkxDataSummaryValues& AValues) {
  int count = AItems ? AItems->Count() : 0;
  if (count == 0) {
    // Not an array, so IsValueIndexValid rejects every index and GetGroupSummaryText returns an
    // empty text.
    AResult = Unassigned();
    return;
  }
  // The bounds include both ends, so an array index equals the item index.
  AResult = VarArrayCreate({0, count - 1}, varVariant);
  for (int i = 0; i < count; ++i) {
    FinishValue(AItems->Items(i), AValues[i], ACounts[i]);
    VarArrayPut(AResult, AValues[i], {i});
  }
}

void TkxDataSummary::DoAfterSummary() {
  if (!OnAfterSummary) return;
  if (dataController_->IsLoading()) {
    // While loading, the event is only marked as due in the controller; a later run outside
    // loading clears the mark.
    dataController_->SetSummaryEventPostponed(true);
    return;
  }
  dataController_->SetSummaryEventPostponed(false);
  inAfterSummary_ = true;
  // The handler may free the summary, so the flag is reset only if the object is still there.
  TkxFinally done(WhileAlive(this, [this] { inAfterSummary_ = false; }));
  if (!dataController_->IsPattern() && !dataController_->IsGridModeUpdatePending())
    OnAfterSummary(this);
}

// --- Values and texts --------------------------------------------------------

bool TkxDataSummary::IsValueIndexValid(const Variant& AValues, int AIndex) {
  // The array test comes first: Unassigned results have no bounds to ask for.
  return VarIsArray(AValues) && AIndex >= 0 && AIndex <= VarArrayHighBound(AValues, 1);
}

Variant TkxDataSummary::GetFooterSummaryValue(int AIndex) {
  return IsValueIndexValid(footerValues_, AIndex) ? footerValues_[AIndex] : Null();
}

AnsiString TkxDataSummary::GetFooterSummaryText(int AIndex) {
  if (AIndex < 0 || AIndex >= footerSummaryItems_->Count()) return AnsiString();
  return footerSummaryItems_->Items(AIndex)->FormatValue(GetFooterSummaryValue(AIndex), true);
}

TkxDataGroupSummaryItems* TkxDataSummary::GetGroupSummaryItems(int ALevel) {
  if (ALevel < 0 || ALevel >= dataController_->GetGroupingItemCount()) return nullptr;
  TObject* item = dataController_->GetItem(dataController_->GetGroupingItemIndex(ALevel));
  TkxDataSummaryGroup* group = summaryGroups_->FindByItemLink(item);
  // A level whose grouping item is linked in a summary group uses that group's items; all other
  // levels share the default list.
  return group ? group->SummaryItems() : defaultGroupSummaryItems_;
}

AnsiString TkxDataSummary::GetGroupSummaryText(int ARowIndex) {
  TkxRowInfo info = dataController_->GetRowInfo(ARowIndex);
  // -1 stands for a row that has no group of its own.
  if (info.GroupIndex == -1) return AnsiString();
  TkxDataGroups* groups = dataController_->DataControllerInfo()->DataGroups();
  const TkxDataGroupInfo& group = groups->Items(info.GroupIndex);
  TkxDataGroupSummaryItems* items = GetGroupSummaryItems(group.Level);
  if (!items || VarIsEmpty(group.SummaryValues)) return AnsiString();
  return items->GroupSummaryText(group.SummaryValues);
}

Variant TkxDataSummary::GetGroupSummaryValueByRow(int ARowIndex, int ALevel, int AItemIndex) {
  TkxDataGroups* groups = dataController_->DataControllerInfo()->DataGroups();
  if (ARowIndex < 0 || ARowIndex >= dataController_->GetRowCount()) return Null();
  int group = groups->GroupIndexByRow(ARowIndex, ALevel);
  if (group < 0) return Null();
  const Variant& values = groups->Items(group).SummaryValues;
  return IsValueIndexValid(values, AItemIndex) ? values[AItemIndex] : Null();
}

int TkxDataSummary::GetGroupFooterItemIndex(int ALevel, TObject* AItem) {
  TkxDataGroupSummaryItems* items = GetGroupSummaryItems(ALevel);
  if (!items) return -1;
  // The index counts all items of the level, not only the footer ones, so it can be passed on to
  // GetGroupFooterSummaryText.
  for (int i = 0; i < items->Count(); ++i)
    if (items->Items(i)->Position() == spFooter && items->Items(i)->GetItemLink() == AItem)
      return i;
  return -1;
}

AnsiString TkxDataSummary::GetGroupFooterSummaryText(int ARowIndex, int ALevel, int AItemIndex) {
  TkxDataGroupSummaryItems* items = GetGroupSummaryItems(ALevel);
  if (!items || AItemIndex < 0 || AItemIndex >= items->Count()) return AnsiString();
  Variant value = GetGroupSummaryValueByRow(ARowIndex, ALevel, AItemIndex);
  // A Null value ends here without calling the item's OnGetText, unlike in GetFooterSummaryText,
  // which passes Null on to FormatValue.
  if (VarIsNull(value)) return AnsiString();
  return items->Items(AItemIndex)->FormatValue(value, true);
}

void TkxDataSummary::ClearFieldLinks(TkxCustomDataField* AField) {
  bool changed = false;
  auto clear = [&](TkxCustomDataSummaryItem* AItem) {
    // Told to every summary item, even one linked to another field; links of summary groups are
    // not summary items and skip this.
    if (Is<TkxDataSummaryItem>(AItem))
      static_cast<TkxDataSummaryItem*>(AItem)->DataFieldRemoved(AField);
    if (AItem->Field() == AField) {
      AItem->ClearField();
      changed = true;
    }
  };
  for (int i = 0; i < footerSummaryItems_->Count(); ++i) clear(footerSummaryItems_->Items(i));
  for (int i = 0; i < defaultGroupSummaryItems_->Count(); ++i)
    clear(defaultGroupSummaryItems_->Items(i));
  for (int g = 0; g < summaryGroups_->Count(); ++g) {
    TkxDataSummaryGroup* group = summaryGroups_->Items(g);
    for (int i = 0; i < group->SummaryItems()->Count(); ++i) clear(group->SummaryItems()->Items(i));
    for (int i = 0; i < group->Links()->Count(); ++i) clear(group->Links()->Items(i));
  }
  // Reported once, after all lists are done, so no calculation starts while some items still point
  // to the field.
  if (changed) Changed(false);
}

const TPropTable& TkxDataSummary::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxDataSummary::DefaultGroupSummaryItems,
                &TkxDataSummary::SetDefaultGroupSummaryItems>("DefaultGroupSummaryItems"),
      Published<&TkxDataSummary::FooterSummaryItems, &TkxDataSummary::SetFooterSummaryItems>(
          "FooterSummaryItems"),
      Published<&TkxDataSummary::SummaryGroups, &TkxDataSummary::SetSummaryGroups>("SummaryGroups"),
      Published<&TkxDataSummary::Options, &TkxDataSummary::SetOptions>("Options").Default(
          TkxSummaryOptions()),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxCustomDataSummaryItem)
KL_CLASS_IMPL(TkxDataSummaryItem)
KL_CLASS_IMPL(TkxDataSummaryItems)
KL_CLASS_IMPL(TkxDataFooterSummaryItems)
KL_CLASS_IMPL(TkxDataGroupSummaryItems)
KL_CLASS_IMPL(TkxDataSummaryGroupItemLink)
KL_CLASS_IMPL(TkxDataSummaryGroupItemLinks)
KL_CLASS_IMPL(TkxDataSummaryGroup)
KL_CLASS_IMPL(TkxDataSummaryGroups)
KL_CLASS_IMPL(TkxDataSummary)

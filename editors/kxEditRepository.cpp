#include "kxEditRepository.h"

#include <algorithm>

#include "SysUtils.h"

namespace {

TkxEditRepository* defaultEditRepository = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// TkxEditRepositoryItem

const TPropTable& TkxEditRepositoryItem::PublishedProperties() {
  using I = TkxEditRepositoryItem;
  static constexpr TPropInfo props[] = {
      Published<&I::Properties, &I::SetProperties>("Properties"),
      Published<&I::PropertiesEvents, &I::PropertiesEvents>("PropertiesEvents"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

void TkxEditRepositoryItem::AfterConstruction() {
  properties_ = GetPropertiesClass()->CreateProperties(this);
  properties_->OnPropertiesChanged = TNotifyEvent(this, &TkxEditRepositoryItem::PropertiesChanged);
  TComponent::AfterConstruction();
}

void TkxEditRepositoryItem::BeforeDestruction() {
  // A listener forgets the item without calling back into the list.
  while (!listeners_.empty()) {
    IkxEditRepositoryItemListener* listener = listeners_.back();
    listeners_.pop_back();
    listener->ItemRemoved(this);
  }
  SetRepository(nullptr);
  TComponent::BeforeDestruction();
}

TkxEditRepositoryItem::~TkxEditRepositoryItem() {
  if (properties_) properties_->OnPropertiesChanged = {};
  FreeAndNil(properties_);
}

void TkxEditRepositoryItem::SetRepository(TkxEditRepository* Value) {
  if (repository_ == Value) return;
  if (repository_) {
    auto& items = repository_->items_;
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
  }
  repository_ = Value;
  if (repository_) repository_->items_.push_back(this);
}

TComponent* TkxEditRepositoryItem::GetParentComponent() const { return repository_; }

void TkxEditRepositoryItem::SetParentComponent(TComponent* Value) {
  // The reader hands the parent over while it reads the item (csReading).
  const TComponentState state = ComponentState();
  if (state.Contains(csLoading) && !state.Contains(csReading)) return;
  SetRepository(As<TkxEditRepository>(Value));
}

void TkxEditRepositoryItem::PropertiesChanged(TObject*) {
  // Each listener is told once, in the order of old: one told may stop
  // listening, or free others (its form); those are passed over, and the
  // rest are still told. Editors take the notice as a step of their own, so
  // one freed by its resize handler does not end the walk.
  TLiveToken alive(this);
  const std::vector<IkxEditRepositoryItemListener*> told(listeners_.rbegin(), listeners_.rend());
  for (IkxEditRepositoryItemListener* listener : told) {
    if (!alive) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
      listener->PropertiesChanged(this);
  }
}

void TkxEditRepositoryItem::AddListener(IkxEditRepositoryItemListener* AListener) {
  if (std::find(listeners_.begin(), listeners_.end(), AListener) == listeners_.end())
    listeners_.push_back(AListener);
}

void TkxEditRepositoryItem::RemoveListener(IkxEditRepositoryItemListener* AListener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), AListener), listeners_.end());
}

// ---------------------------------------------------------------------------
// TkxEditRepository

void TkxEditRepository::BeforeDestruction() {
  Clear();
  TComponent::BeforeDestruction();
}

void TkxEditRepository::Clear() {
  // Each item's destructor takes it out of the list; the erase covers one
  // whose destruction did not.
  while (!items_.empty()) {
    TkxEditRepositoryItem* item = items_.back();
    item->Free();
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  }
}

void TkxEditRepository::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (TkxEditRepositoryItem* item : std::vector<TkxEditRepositoryItem*>(items_))
    if (item->Owner() == Root) Proc(item);
}

TkxEditRepositoryItem* TkxEditRepository::CreateItem(TkxEditRepositoryItemClass AItemClass) {
  return CreateItemEx(AItemClass, this);
}

TkxEditRepositoryItem* TkxEditRepository::CreateItemEx(TkxEditRepositoryItemClass AItemClass,
                                                       TComponent* AOwner) {
  auto* item = static_cast<TkxEditRepositoryItem*>(AItemClass->Create(AOwner));
  item->SetRepository(this);
  return item;
}

// ---------------------------------------------------------------------------
// The default repository

TkxEditRepository* GetDefaultEditRepository() {
  if (!defaultEditRepository) defaultEditRepository = Create<TkxEditRepository>(nullptr);
  return defaultEditRepository;
}

void InitializeEditRepository() {}

void FinalizeEditRepository() { FreeAndNil(defaultEditRepository); }

KL_CLASS_IMPL(TkxEditRepositoryItem)
KL_CLASS_IMPL(TkxEditRepository)

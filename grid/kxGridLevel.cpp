/*
 * Maintains the tree of grid levels, where a level can hold one view and the data relation that
 * ties this view to its parent level's view. Adding, removing, hiding or reassigning keeps the
 * parent's child lists, the relations in the master view's data controller and the grid's active
 * level in step. Property and style changes pass through Changed, which asks the grid for a new
 * layout or a full size calculation. CreateLinkedGridView clones the level's view, or one a
 * handler supplies, as the detail of one master record.
 */
#include "kxGridLevel.h"

#include <algorithm>

#include "TypInfo.h"
#include "kxDataController.h"
#include "kxDataRelations.h"
#include "kxGridViewGuard.h"
#include "kxLookAndFeel.h"
#include "kxStandardPainters.h"

// ---------------------------------------------------------------------------
// Options

void TkxGridLevelOptions::Assign(TPersistent* Source) {
  // The setters are used so that the grid hears of each value that really differs. A source of
  // another class goes to the base, which reports the failed assignment.
  if (auto* source = dynamic_cast<TkxGridLevelOptions*>(Source)) {
    SetDetailFrameColor(source->detailFrameColor_);
    SetDetailFrameWidth(source->detailFrameWidth_);
    SetDetailTabsPosition(source->detailTabsPosition_);
    return;
  }
  TPersistent::Assign(Source);
}

TPersistent* TkxGridLevelOptions::GetOwner() { return level_; }

void TkxGridLevelOptions::SetDetailFrameColor(TColor Value) {
  if (detailFrameColor_ == Value) return;
  detailFrameColor_ = Value;
  // A colour takes no space, so the soft change is enough; the width and the tabs position below
  // ask for the hard one.
  if (level_) level_->Changed(false);
}

void TkxGridLevelOptions::SetDetailFrameWidth(int Value) {
  // Clamped before the comparison, so that -3 on a width of 0 changes nothing.
  if (Value < 0) Value = 0;
  if (detailFrameWidth_ == Value) return;
  detailFrameWidth_ = Value;
  if (level_) level_->Changed(true);
}

// The default depends on the place in the tree, 0 for the root and 1 elsewhere: a width of 1 is
// stored for the root but not for its children.
bool TkxGridLevelOptions::IsDetailFrameWidthStored() const {
  const int byDefault = level_ && level_->IsRoot() ? 0 : 1;
  return detailFrameWidth_ != byDefault;
}

void TkxGridLevelOptions::SetDetailTabsPosition(TkxGridDetailTabsPosition Value) {
  if (detailTabsPosition_ == Value) return;
  detailTabsPosition_ = Value;
  if (level_) level_->Changed(true);
}

// An explicit colour wins; clDefault is resolved at each call by the grid's current painter, or by
// the standard one when there is no grid.
TColor TkxGridLevelOptions::GetActualDetailFrameColor() const {
  if (detailFrameColor_ != clDefault) return detailFrameColor_;
  TkxCustomGrid* grid = level_ ? level_->Control() : nullptr;
  TkxCustomLookAndFeelPainterClass painter =
      grid ? grid->LookAndFeel()->GetPainterClass() : &TkxStandardLookAndFeelPainter::StaticClass();
  return painter->DetailFrameColor();
}

// ---------------------------------------------------------------------------
// Styles

TkxGridLevel* TkxGridLevelStyles::Level() const {
  return dynamic_cast<TkxGridLevel*>(const_cast<TkxGridLevelStyles*>(this)->GetOwner());
}

// The base fills everything first, and without a grid its values stand. With one, each style gets
// the grid's font, but only the tab and the tabs background get painter colours.
void TkxGridLevelStyles::FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) {
  TkxStyles::FillDefaultParams(Index, AData, AParams);
  TkxGridLevel* level = Level();
  TkxCustomGrid* grid = level ? level->Control() : nullptr;
  if (!grid) return;
  TkxCustomLookAndFeelPainterClass painter = grid->LookAndFeel()->GetPainterClass();
  AParams.Font = grid->Font();
  if (Index == Tab) {
    AParams.Color = painter->TabColor();
    AParams.TextColor = painter->TabTextColor();
  } else if (Index == TabsBackground) {
    AParams.Color = painter->TabsBackgroundColor();
  }
}

void TkxGridLevelStyles::StyleValueChanged(int Index) {
  TkxStyles::StyleValueChanged(Index);
  // A style can bring another font and so change sizes, hence the hard change.
  if (TkxGridLevel* level = Level()) level->Changed(true);
}

void TkxGridLevelStyles::GetTabParams(TkxGridLevel* ATabLevel, TkxViewParams& AParams) {
  TkxCustomStyle* style = nullptr;
  if (OnGetTabStyle) {
    // The handler may free the tab's level, or this level with the grid:
    // the tabs being laid out or painted went with them, and so does the
    // work under way.
    TLiveToken alive(this), tab(ATabLevel);
    OnGetTabStyle(Level(), ATabLevel, style);
    // Thrown to unwind the callers too, since they may still hold pointers to the freed levels.
    if (!alive || !tab) throw EkxGridCalculationEnded();
  }
  // The style is null when no handler is set or the handler chose none.
  ResolveViewParams(Tab, ATabLevel, style, AParams);
}

// ---------------------------------------------------------------------------
// Level

void TkxGridLevel::AfterConstruction() {
  TComponent::AfterConstruction();
  options_ = Create<TkxGridLevelOptions>(this);
  // GetStylesClass is virtual, so the styles are made here and not in the constructor, where an
  // override would not be reached.
  styles_ = static_cast<TkxGridLevelStyles*>(GetStylesClass()->Create(this));
}

// The order matters: children go first, while this level's view still exists with the relations
// made for them, then the view is detached, and only then does the parent drop this level from its
// lists.
void TkxGridLevel::BeforeDestruction() {
  destroying_ = true;
  DestroyLevels();
  SetGridView(nullptr);
  // Detail clones made for this level may outlive it until their master
  // record frees them (the grid's own destruction): they must not keep it.
  if (control_)
    for (int i = 0; i < control_->ViewCount(); ++i)
      if (control_->Views(i)->Level() == this) control_->Views(i)->SetLevel(nullptr);
  if (parent_) parent_->RemoveLevel(this);
  TComponent::BeforeDestruction();
}

TkxGridLevel::~TkxGridLevel() {
  if (styles_) styles_->Free();
  if (options_) options_->Free();
}

TComponentClass TkxGridLevel::GetLevelClass() { return &TkxGridLevel::StaticClass(); }

TkxGridLevelStylesClass TkxGridLevel::GetStylesClass() {
  return &TkxGridLevelStyles::StaticClass();
}

// Passes the grid down the whole subtree, so that a branch moved to another grid changes over as
// one.
void TkxGridLevel::SetControl(TkxCustomGrid* AControl) {
  control_ = AControl;
  for (TkxGridLevel* child : items_) child->SetControl(AControl);
}

// A level outside a grid has nothing to lay out, so its changes pass silently.
void TkxGridLevel::Changed(bool AHardChange) {
  if (!control_) return;
  if (AHardChange)
    control_->SizeChanged();
  else
    control_->LayoutChanged();
}

// A maximum of 0 means no limit. With 200, a height of 350 becomes 200 and 150 stays; with 0, 350
// stays as well; -5 becomes 0 in either case.
void TkxGridLevel::CheckHeight(int& AHeight) {
  if (AHeight < 0) AHeight = 0;
  if (maxDetailHeight_ != 0 && AHeight > maxDetailHeight_) AHeight = maxDetailHeight_;
}

void TkxGridLevel::SetCaption(const AnsiString& Value) {
  if (caption_ == Value) return;
  caption_ = Value;
  Changed(true);
}

void TkxGridLevel::SetMaxDetailHeight(int Value) {
  if (Value < 0) Value = 0;
  if (maxDetailHeight_ == Value) return;
  maxDetailHeight_ = Value;
  Changed(true);
}

bool TkxGridLevel::IsActive() const { return control_ && control_->ActiveLevel() == this; }
bool TkxGridLevel::IsRoot() const { return control_ && control_->RootLevel() == this; }
bool TkxGridLevel::IsTop() const { return parent_ && parent_->IsRoot(); }

// Looks at the visible flags alone, up to the root. A level below an inactive tab can pass here
// and still fail IsVisibleOnScreen.
bool TkxGridLevel::IsVisibleChain() const {
  return visible_ && (!parent_ || parent_->IsVisibleChain());
}

bool TkxGridLevel::IsVisibleOnScreen() const {
  // Of the levels directly under the root only the active one is on screen, and its state decides
  // for everything below it.
  if (!visible_ || (IsTop() && !IsActive())) return false;
  return !parent_ || parent_->IsVisibleOnScreen();
}

int TkxGridLevel::Index() const {
  if (!parent_) return -1;
  auto it = std::find(parent_->items_.begin(), parent_->items_.end(), this);
  return it == parent_->items_.end() ? -1 : static_cast<int>(it - parent_->items_.begin());
}

// Counts visible siblings only: in A, B, C with B hidden, C has Index 2 but VisibleIndex 1, and B
// has Index 1 but VisibleIndex -1.
int TkxGridLevel::VisibleIndex() const {
  if (!parent_) return -1;
  const auto& list = parent_->visibleItems_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TkxGridLevel* TkxGridLevel::GetFirstVisibleChild() const {
  if (visibleItems_.empty() || (control_ && control_->IsDestroying())) return nullptr;
  return visibleItems_.front();
}

void TkxGridLevel::SetActive(bool Value) {
  // Switching off a level that is not active must not clear another level's active state, so it
  // ends here.
  if (Value == IsActive() || !control_) return;
  if (Value) {
    // Only a tab can be the active level.
    if (IsTop()) control_->SetActiveLevel(this);
  } else {
    control_->SetActiveLevel(nullptr);
  }
}

// Built anew from items_, which keeps the visible children in the order of all children.
void TkxGridLevel::RebuildVisibleItems() {
  visibleItems_.clear();
  for (TkxGridLevel* child : items_)
    if (child->visible_) visibleItems_.push_back(child);
}

void TkxGridLevel::VisibleChildrenChanged(TkxGridLevel* AChild) {
  // Taken before the rebuild, because the view is told both counts: hiding one of three passes 3
  // and 2.
  const int prev = VisibleCount();
  RebuildVisibleItems();
  if (gridView_) gridView_->DetailVisibleCountChanged(AChild, prev, VisibleCount());
}

// AOwner is the component that owns the new level, while this level becomes its parent; the two
// may differ.
TkxGridLevel* TkxGridLevel::Add(TComponent* AOwner) {
  auto* level = static_cast<TkxGridLevel*>(GetLevelClass()->Create(AOwner));
  AddLevel(level);
  return level;
}

void TkxGridLevel::AddLevel(TkxGridLevel* ALevel) {
  if (!ALevel || ALevel->parent_ == this) return;
  // Leaving the old parent also frees the relation to that parent's view and gives up the active
  // state.
  if (ALevel->parent_) ALevel->parent_->RemoveLevel(ALevel);
  items_.push_back(ALevel);
  // The new level needs its grid and its parent before the relation is made and the active tab is
  // chosen.
  ALevel->SetControl(control_);
  ALevel->parent_ = this;
  RebuildVisibleItems();
  AddDataRelation(ALevel);
  // The first visible child of the root becomes active when no level is. IsRoot already implies a
  // grid, so control_ needs no check.
  if (IsRoot() && !control_->ActiveLevel()) control_->SetActiveLevel(GetFirstVisibleChild());
  Changed(true);
}

// Detaches the level without freeing it. The level keeps its grid, which SetActive needs in order
// to clear the active level.
void TkxGridLevel::RemoveLevel(TkxGridLevel* ALevel) {
  auto it = std::find(items_.begin(), items_.end(), ALevel);
  if (it == items_.end()) return;
  items_.erase(it);
  RebuildVisibleItems();
  ALevel->parent_ = nullptr;
  ALevel->FreeDataRelation();
  ALevel->SetActive(false);
  Changed(true);
}

// Each freed child takes itself out of items_ through RemoveLevel in its BeforeDestruction, which
// is what ends the loop.
void TkxGridLevel::DestroyLevels() {
  while (!items_.empty()) items_.back()->Free();
}

void TkxGridLevel::FreeDataRelation() {
  if (!dataRelation_) return;
  TkxCustomDataRelation* relation = dataRelation_;
  // Cleared before the relation is freed, so that a call coming back during Free finds nothing
  // left to free.
  dataRelation_ = nullptr;
  relation->Free();
}

void TkxGridLevel::AddDataRelation(TkxGridLevel* ALevel) {
  TkxCustomDataController* data = gridView_ ? gridView_->DataController() : nullptr;
  if (!data || !ALevel) return;
  // A level has one relation at most, so the former one goes before the new one is made.
  ALevel->FreeDataRelation();
  ALevel->dataRelation_ = data->GetRelations()->CreateRelation(ALevel);
  if (ALevel->gridView_)
    if (TkxCustomDataController* detail = ALevel->gridView_->DataController())
      ALevel->CheckPatternRelation(ALevel->visible_, detail->IsPattern());
}

void TkxGridLevel::RemoveDataRelation(TkxGridLevel* ALevel) {
  if (ALevel) ALevel->FreeDataRelation();
}

// Works on this level's own view: it gets the relation that leads up to the master, or none while
// the level is hidden.
void TkxGridLevel::CheckPatternRelation(bool AVisible, bool AIsDetail) {
  TkxCustomDataController* data = gridView_ ? gridView_->DataController() : nullptr;
  if (!data) return;
  if (AVisible)
    data->SetPatternRelation(dataRelation_, AIsDetail);
  else
    data->SetPatternRelation(nullptr, true);
}

void TkxGridLevel::SetGridView(TkxCustomGridView* Value) {
  if (Value == gridView_) return;
  // A view sits on one level at most.
  if (Value && Value->Level() && Value->Level() != this) Value->Level()->SetGridView(nullptr);
  TkxCustomGridView* old = gridView_;
  // Read before the old view is detached, as the focus is handed on only at the end.
  const bool oldFocused = old && old->IsFocusedView();
  if (old) {
    old->BeginUpdate();
    // These relations belong to the old view's data; AddDataRelation makes new ones below if
    // another view takes its place.
    for (TkxGridLevel* child : items_) child->FreeDataRelation();
    old->EndUpdate();
    old->SetLevel(nullptr);
  }
  gridView_ = Value;
  if (Value && control_) Value->SetControl(control_);
  if (parent_) parent_->RebuildVisibleItems();
  if (Value) {
    Value->BeginUpdate();
    try {
      if (old && old->DataController()) old->DataController()->SetPatternRelation(nullptr, true);
      Value->SetLevel(this);
      CheckPatternRelation(visible_, !IsTop());
      for (TkxGridLevel* child : items_) AddDataRelation(child);
      Changed(false);
    } catch (...) {
      // Without this the new view would stay locked in its update after a failure.
      Value->EndUpdate();
      throw;
    }
    Value->EndUpdate();
  }
  if (control_ && !control_->IsDestroying()) {
    if (Value) {
      // The new view takes over the focus of the old one, or takes it as the level's first view
      // when no view in the grid has it.
      if (oldFocused || (!old && !control_->FocusedView())) Value->SetFocused(true);
    } else if (oldFocused) {
      old->SetFocused(false);
    }
  }
  // A view made on the grid stays attached to it, without a level.
  if (old) old->SetControl(dynamic_cast<TkxControl*>(old->GetParentComponent()));
}

void TkxGridLevel::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  // Showing sets the pattern relation before the parent and the grid react; hiding drops it only
  // at the end, after they have reacted.
  if (Value && gridView_) CheckPatternRelation(true, !IsTop());
  if (parent_) parent_->VisibleChildrenChanged(this);
  if (control_) {
    // Hiding the active tab leaves the grid without an active level here, and a tab shown while
    // there is none becomes active.
    if (!Value && IsActive())
      control_->SetActiveLevel(nullptr);
    else if (Value && IsTop() && !control_->ActiveLevel())
      control_->SetActiveLevel(this);
  }
  Changed(true);
  if (control_) control_->CheckFocusedView();
  if (!Value && gridView_) CheckPatternRelation(false, !IsTop());
}

TComponent* TkxGridLevel::GetParentComponent() const {
  if (!parent_) return nullptr;
  // Levels directly under the root name the grid as their parent, so the root itself does not
  // appear. SetParentComponent maps the grid back to its root level.
  return parent_->IsRoot() ? static_cast<TComponent*>(control_) : parent_;
}

void TkxGridLevel::SetParentComponent(TComponent* Value) {
  TComponent::SetParentComponent(Value);
  if (auto* grid = dynamic_cast<TkxCustomGrid*>(Value))
    grid->RootLevel()->AddLevel(this);
  else if (auto* level = dynamic_cast<TkxGridLevel*>(Value))
    level->AddLevel(this);
}

void TkxGridLevel::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // Children owned by another component are left to that owner.
  for (TkxGridLevel* child : items_)
    if (child->Owner() == Root) Proc(child);
}

TkxCustomGridView* TkxGridLevel::CreateLinkedGridView(TkxCustomDataRelation* AMasterRelation,
                                                      int AMasterRecordIndex) {
  TkxCustomGridView* pattern = gridView_;
  if (OnGetGridView) {
    // The handler may free the grid, this level, the master view (its
    // relation with it) or the pattern: no detail is made then.
    TkxCustomGridView* const own = gridView_;
    TLiveToken grid(control_), self(this), relation(AMasterRelation), ownAlive(own);
    OnGetGridView(this, AMasterRecordIndex, pattern);
    // A pointer that was null beforehand has lost nothing, so only a non-null one with a dead
    // token counts as gone.
    const auto gone = [](const void* AObject, const TLiveToken& AToken) {
      return AObject && !AToken;
    };
    if (!self || gone(control_, grid) || gone(AMasterRelation, relation) ||
        (pattern == own && gone(own, ownAlive)))
      return nullptr;
  }
  if (!pattern || !visible_) return nullptr;
  // The clone gets the pattern's actual class, so views of a derived class yield details of the
  // same class.
  auto* cls = static_cast<TkxControlChildComponentClass>(pattern->ClassType());
  auto* clone = static_cast<TkxCustomGridView*>(cls->CreateForControl(control_));
  try {
    clone->BeginUpdate();
    clone->AssignPattern(pattern);
    TkxCustomDataController* data = clone->DataController();
    TkxCustomDataController* patternData = pattern->DataController();
    if (data && patternData) {
      TkxCustomDataRelationList* relations = data->GetRelations();
      relations->BeginUpdate();
      // The pattern's relations are copied so that the clone can have details of its own; after
      // that it is tied to its master record.
      relations->Assign(patternData->GetRelations());
      relations->EndUpdate();
      data->SetMasterRelation(AMasterRelation, AMasterRecordIndex);
    }
    clone->SetLevel(this);
    // The clone's queued changes are dropped: it is laid out when shown.
    clone->CancelUpdate();
  } catch (...) {
    // Nothing else holds the clone yet for certain, so a failure frees it here. The pattern learns
    // of it only after the block has succeeded.
    clone->Free();
    throw;
  }
  pattern->AddClone(clone);
  return clone;
}

// ---------------------------------------------------------------------------
// Published properties

const TPropTable& TkxGridLevelOptions::PublishedProperties() {
  using O = TkxGridLevelOptions;
  // The stored tests decide whether a value is written. The frame width needs one because its
  // default varies with the level.
  static constexpr TPropInfo props[] = {
      Published<&O::DetailFrameColor, &O::SetDetailFrameColor>("DetailFrameColor")
          .StoredIf<&O::IsDetailFrameColorStored>(),
      Published<&O::DetailFrameWidth, &O::SetDetailFrameWidth>("DetailFrameWidth")
          .StoredIf<&O::IsDetailFrameWidthStored>(),
      Published<&O::DetailTabsPosition, &O::SetDetailTabsPosition>("DetailTabsPosition")
          .StoredIf<&O::IsDetailTabsPositionStored>(),
  };
  // Built on the first call and shared afterwards, with the inherited properties linked in.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridLevel::PublishedProperties() {
  using L = TkxGridLevel;
  // Values equal to a stated default are not written, so a visible level without a height limit
  // stores neither property.
  static constexpr TPropInfo props[] = {
      Published<&L::Caption, &L::SetCaption>("Caption"),
      Published<&L::GridView, &L::SetGridView>("GridView"),
      Published<&L::MaxDetailHeight, &L::SetMaxDetailHeight>("MaxDetailHeight").Default(0),
      Published<&L::Options, &L::SetOptions>("Options"),
      Published<&L::Styles, &L::SetStyles>("Styles"),
      Published<&L::Visible, &L::SetVisible>("Visible").Default(true),
      Published<&L::OnGetGridView, &L::OnGetGridView>("OnGetGridView"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxGridLevelOptions)
KL_CLASS_IMPL(TkxGridLevelStyles)
KL_CLASS_IMPL(TkxGridLevel)

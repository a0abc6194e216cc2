/*
 * Keeps a tree of settings objects in which a value not set locally is read from the master. Each
 * object caches its two effective values and its children read that cache, so a change refreshes
 * the cache before it travels down. Setters save the old effective values, alter the local state,
 * compare, and call Changed on a difference. InitializeLookAndFeel has to run before other look
 * and feels are made, since they join the root's listener list in AfterConstruction.
 */
#include "kxLookAndFeel.h"

#include <algorithm>

#include "kxStandardPainters.h"
#include "kxSystemPalette.h"
#include "kxWinXPPainter.h"

namespace {

// The unit's state, set by its start-up entry.
struct TLookAndFeelState {
  TkxLookAndFeel* root = nullptr;
};

TLookAndFeelState& LookAndFeelState() {
  static TLookAndFeelState state;
  return state;
}

bool IsController(IkxLookAndFeelListener* AListener) {
  TObject* object = AListener->GetObject();
  return object && object->InheritsFrom(&TkxLookAndFeelController::StaticClass());
}

}  // namespace

TkxCustomLookAndFeelPainterClass PainterClassOfKind(TkxLookAndFeelKind AKind) {
  switch (AKind) {
    case lfFlat:
      return &TkxFlatLookAndFeelPainter::StaticClass();
    case lfStandard:
      return &TkxStandardLookAndFeelPainter::StaticClass();
    default:
      return &TkxUltraFlatLookAndFeelPainter::StaticClass();
  }
}

TkxLookAndFeel* RootLookAndFeel() { return LookAndFeelState().root; }

// ---------------------------------------------------------------------------
// TkxLookAndFeel

TkxLookAndFeel::TkxLookAndFeel(TPersistent* AOwner) : TkxInterfacedPersistent(AOwner) {
  paletteNotifier_ = ::Create<TkxSystemPaletteChangedNotifier>(false);
  paletteNotifier_->OnSystemPaletteChanged =
      TEvent<void()>(this, &TkxLookAndFeel::SystemPaletteChanged);
}

TkxLookAndFeel::~TkxLookAndFeel() {
  // Also when construction failed half-way.
  FreeAndNil(paletteNotifier_);
}

void TkxLookAndFeel::AfterConstruction() {
  inherited::AfterConstruction();
  // While the root itself is being made there is no root yet, so it skips this block and does not
  // listen to itself. Others fetch their cached values at once, as the defaults may differ from
  // the root's.
  if (TkxLookAndFeel* root = LookAndFeelState().root) {
    root->AddChangeListener(this);
    effectiveKind_ = GetEffectiveKind();
    effectiveNativeStyle_ = GetEffectiveNativeStyle();
  }
}

void TkxLookAndFeel::BeforeDestruction() {
  FreeAndNil(paletteNotifier_);
  // From here on RemoveChangeListener writes nulls instead of erasing, AddChangeListener refuses
  // and Changed returns. The flag must be up before the walk, because a dependent look and feel
  // answers by calling RemoveChangeListener on this object.
  isDestroying_ = true;
  // Removals while the list is walked leave holes instead of moving it.
  for (std::size_t i = 0; i < listeners_.size(); ++i)
    if (IkxLookAndFeelListener* listener = listeners_[i])
      listener->MasterLookAndFeelDestroying(this);
  listeners_.clear();
  if (TkxLookAndFeel* master = EffectiveMaster()) master->RemoveChangeListener(this);
  master_ = nullptr;
  // Cleared only after the walk: dependants that follow the root by default find it through this
  // pointer when they leave its list.
  if (LookAndFeelState().root == this) LookAndFeelState().root = nullptr;
  inherited::BeforeDestruction();
}

TkxLookAndFeel* TkxLookAndFeel::EffectiveMaster() const {
  if (isRoot_) return nullptr;
  return master_ ? master_ : LookAndFeelState().root;
}

TkxLookAndFeel* TkxLookAndFeel::GetMasterLookAndFeel() const { return EffectiveMaster(); }

TkxLookAndFeelKind TkxLookAndFeel::GetEffectiveKind() const {
  if (assigned_.Contains(lfvKind)) return kind_;
  if (isRoot_) return lfUltraFlat;
  if (TkxLookAndFeel* master = EffectiveMaster()) return master->Kind();
  return lfUltraFlat;
}

bool TkxLookAndFeel::GetEffectiveNativeStyle() const {
  if (assigned_.Contains(lfvNativeStyle)) return nativeStyle_;
  if (isRoot_) return false;
  if (TkxLookAndFeel* master = EffectiveMaster()) return master->NativeStyle();
  return false;
}

void TkxLookAndFeel::Changed(TkxLookAndFeelValues AChanged) {
  if (AChanged.Empty() || isDestroying_) return;
  effectiveKind_ = GetEffectiveKind();
  effectiveNativeStyle_ = GetEffectiveNativeStyle();
  // A listener may leave the list while it is told; the next one then
  // stands where it stood. A listener may also free this object (a control
  // closed by its own repaint): the walk and the event then stop.
  TLiveToken alive(this);
  for (std::size_t i = 0; i < listeners_.size();) {
    IkxLookAndFeelListener* listener = listeners_[i];
    listener->MasterLookAndFeelChanged(this, AChanged);
    if (!alive) return;
    // With A, B, C in the list, A leaving while it is told moves B to index 0. The slot no longer
    // holds A, so the index stays and B is told next.
    if (i < listeners_.size() && listeners_[i] == listener) ++i;
  }
  if (OnChanged) OnChanged(this, AChanged);
}

void TkxLookAndFeel::MasterValuesChanged(TkxLookAndFeelValues AChanged) {
  // If the master reports both values and only lfvKind is assigned here, just lfvNativeStyle goes
  // on. With both assigned the set is empty, and Changed ends this branch.
  Changed(AChanged - assigned_);
}

void TkxLookAndFeel::MasterLookAndFeelChanged(TkxLookAndFeel*, TkxLookAndFeelValues AChanged) {
  MasterValuesChanged(AChanged);
}

void TkxLookAndFeel::MasterLookAndFeelDestroying(TkxLookAndFeel*) { SetMasterLookAndFeel(nullptr); }

void TkxLookAndFeel::SaveValues() {
  savedKind_ = effectiveKind_;
  savedNativeStyle_ = effectiveNativeStyle_;
}

void TkxLookAndFeel::CheckValuesChanged() {
  TkxLookAndFeelValues changed;
  if (GetEffectiveKind() != savedKind_) changed.Include(lfvKind);
  if (GetEffectiveNativeStyle() != savedNativeStyle_) changed.Include(lfvNativeStyle);
  Changed(changed);
}

// Setting the value already inherited still pins it: under a master at lfStandard,
// SetKind(lfStandard) marks lfvKind as assigned without an announcement, and later kind changes of
// the master stop here.
void TkxLookAndFeel::SetKind(TkxLookAndFeelKind Value) {
  SaveValues();
  assigned_.Include(lfvKind);
  kind_ = Value;
  if (GetEffectiveKind() != savedKind_) Changed({lfvKind});
}

void TkxLookAndFeel::SetNativeStyle(bool Value) {
  SaveValues();
  assigned_.Include(lfvNativeStyle);
  nativeStyle_ = Value;
  if (GetEffectiveNativeStyle() != savedNativeStyle_) Changed({lfvNativeStyle});
}

// Taking a value out falls back to the master's, but kind_ and nativeStyle_ keep their contents.
// After SetKind(lfFlat), removing lfvKind and putting it back brings lfFlat again.
void TkxLookAndFeel::SetAssignedValues(TkxLookAndFeelValues Value) {
  if (Value == assigned_) return;
  SaveValues();
  assigned_ = Value;
  CheckValuesChanged();
}

bool TkxLookAndFeel::ChangeMaster(TkxLookAndFeel* Value) {
  if (isRoot_ || Value == this || Value == EffectiveMaster()) return false;
  // Follows explicit masters; the root takes none, so each chain ends. If B already has A as its
  // master, making B the master of A meets A at the second step and is refused.
  for (TkxLookAndFeel* m = Value; m; m = m->master_)
    if (m == this) return false;
  // The old master is looked up before master_ changes and the new one after it, since
  // EffectiveMaster depends on master_. A null Value thereby joins the root's list.
  if (TkxLookAndFeel* old = EffectiveMaster()) old->RemoveChangeListener(this);
  master_ = Value;
  if (TkxLookAndFeel* now = EffectiveMaster()) now->AddChangeListener(this);
  return true;
}

void TkxLookAndFeel::SetMasterLookAndFeel(TkxLookAndFeel* Value) {
  SaveValues();
  if (ChangeMaster(Value)) CheckValuesChanged();
}

void TkxLookAndFeel::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TkxLookAndFeel*>(Source);
  if (!source) return inherited::Assign(Source);
  // The fields are replaced between one save and one comparison, so listeners get at most one
  // announcement. A refused master leaves the copied values in place. If the source is the root,
  // its master is nil and this object follows the root.
  SaveValues();
  kind_ = source->kind_;
  nativeStyle_ = source->nativeStyle_;
  assigned_ = source->assigned_;
  ChangeMaster(source->GetMasterLookAndFeel());
  CheckValuesChanged();
}

// Announced without a comparison, because the painter class can change while NativeStyle() stays
// the same.
void TkxLookAndFeel::SystemPaletteChanged() { Changed({lfvNativeStyle}); }

TkxCustomLookAndFeelPainterClass TkxLookAndFeel::GetPainterClass() const {
  return GetPainterClassFor(0);
}

TkxCustomLookAndFeelPainterClass TkxLookAndFeel::GetPainterClassFor(
    TkxThemeClasses AClasses) const {
  if (NativeStyle() && IsThemingAvailable(AClasses))
    return &TkxWinXPLookAndFeelPainter::StaticClass();
  return PainterClassOfKind(Kind());
}

void TkxLookAndFeel::AddChangeListener(IkxLookAndFeelListener* AListener) {
  if (!AListener || isDestroying_) return;
  const bool controller = IsController(AListener);
  if (controller && !isRoot_) return;
  if (std::find(listeners_.begin(), listeners_.end(), AListener) != listeners_.end()) return;
  listeners_.push_back(AListener);
  if (controller) ++controllerCount_;
}

void TkxLookAndFeel::RemoveChangeListener(IkxLookAndFeelListener* AListener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), AListener);
  // The null test matters while destroying, when a search for null would find one of the holes.
  if (!AListener || it == listeners_.end()) return;
  if (isDestroying_) {
    *it = nullptr;
    return;
  }
  listeners_.erase(it);
  // When the last controller leaves, the root drops its local values and goes back to lfUltraFlat
  // and false. The test calls into the listener, which must therefore still be alive when it is
  // removed.
  if (isRoot_ && IsController(AListener) && --controllerCount_ == 0) SetAssignedValues({});
}

const TPropTable& TkxLookAndFeel::PublishedProperties() {
  // Kind and NativeStyle are stored only when assigned: their setters mark the value as assigned,
  // so reading back an inherited one would pin it.
  static constexpr TPropInfo props[] = {
      Published<&TkxLookAndFeel::Kind, &TkxLookAndFeel::SetKind>("Kind")
          .StoredIf<&TkxLookAndFeel::IsKindStored>(),
      Published<&TkxLookAndFeel::NativeStyle, &TkxLookAndFeel::SetNativeStyle>("NativeStyle")
          .StoredIf<&TkxLookAndFeel::IsNativeStyleStored>(),
      Published<&TkxLookAndFeel::AssignedValues, &TkxLookAndFeel::SetAssignedValues>(
          "AssignedValues")
          .Default(TkxLookAndFeelValues()),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxLookAndFeelController

void TkxLookAndFeelController::AfterConstruction() {
  inherited::AfterConstruction();
  if (TkxLookAndFeel* root = RootLookAndFeel()) {
    root->AddChangeListener(this);
    registered_ = true;
  }
}

void TkxLookAndFeelController::BeforeDestruction() {
  if (TkxLookAndFeel* root = RootLookAndFeel(); root && registered_)
    root->RemoveChangeListener(this);
  registered_ = false;
  inherited::BeforeDestruction();
}

TkxLookAndFeelKind TkxLookAndFeelController::Kind() const {
  TkxLookAndFeel* root = RootLookAndFeel();
  return root ? root->Kind() : lfUltraFlat;
}

void TkxLookAndFeelController::SetKind(TkxLookAndFeelKind Value) {
  if (TkxLookAndFeel* root = RootLookAndFeel()) root->SetKind(Value);
}

bool TkxLookAndFeelController::NativeStyle() const {
  TkxLookAndFeel* root = RootLookAndFeel();
  return root && root->NativeStyle();
}

void TkxLookAndFeelController::SetNativeStyle(bool Value) {
  if (TkxLookAndFeel* root = RootLookAndFeel()) root->SetNativeStyle(Value);
}

const TPropTable& TkxLookAndFeelController::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxLookAndFeelController::Kind, &TkxLookAndFeelController::SetKind>("Kind")
          .Default(lfUltraFlat),
      Published<&TkxLookAndFeelController::NativeStyle, &TkxLookAndFeelController::SetNativeStyle>(
          "NativeStyle")
          .Default(false),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Start-up

void InitializeLookAndFeel() {
  TkxLookAndFeel* root = ::Create<TkxLookAndFeel>(nullptr);
  root->isRoot_ = true;
  LookAndFeelState().root = root;
}

// Look and feels that outlive the root find no master in it afterwards, and compute lfUltraFlat
// and false for what nobody sets.
void FinalizeLookAndFeel() {
  TkxLookAndFeel* root = LookAndFeelState().root;
  if (root) root->Free();
  LookAndFeelState().root = nullptr;
}

KL_CLASS_IMPL(TkxLookAndFeel)
KL_CLASS_IMPL(TkxLookAndFeelController)

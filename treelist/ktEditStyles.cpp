// Style controllers and the style of one editor.
#include <algorithm>

#include "ktContainer.h"

namespace kt {

namespace {

// Opens a style controller's update and closes it on every path out of the
// scope, unless a listener freed the controller meanwhile.
class TStyleUpdate {
 public:
  // c_ keeps a plain pointer for the two calls, and alive_ tells the destructor whether that
  // pointer may still be used.
  explicit TStyleUpdate(TktStyleController* Controller) : c_(Controller), alive_(Controller) {
    c_->BeginUpdate();
  }
  ~TStyleUpdate() {
    if (alive_) c_->EndUpdate();
  }
  // A copy would close the same update a second time from its own destructor.
  TStyleUpdate(const TStyleUpdate&) = delete;
  TStyleUpdate& operator=(const TStyleUpdate&) = delete;

 private:
  TktStyleController* c_;
  TLiveToken alive_;
};

}  // namespace

// --- TktStyleController ---------------------------------------------------------

void TktStyleController::Loaded() {
  // The inherited call comes first because it ends the loading state: while csLoading is set,
  // Changed returns without telling the listeners. The call after it makes up for the changes held
  // back while the properties were read.
  TComponent::Loaded();
  Changed();
}

// Null and repeated edits are left out, so an edit added twice is still told once per change. The
// list holds plain pointers, so an edit has to be removed before it is destroyed; TktEditStyle
// does this for the default controller.
void TktStyleController::AddListener(TktInplaceEdit* Edit) {
  if (Edit && !HasListener(Edit)) listeners_.push_back(Edit);
}

// An edit that is not in the list leaves it as it was, so removing it twice has no further effect.
void TktStyleController::RemoveListener(TktInplaceEdit* Edit) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), Edit), listeners_.end());
}

bool TktStyleController::HasListener(TktInplaceEdit* Edit) const {
  return std::find(listeners_.begin(), listeners_.end(), Edit) != listeners_.end();
}

void TktStyleController::NotifyListener(TktInplaceEdit* Edit) {
  if (OnStyleChanged) OnStyleChanged(this, Edit);
}

// With two nested updates the first call takes the count from 2 to 1 and Changed stays silent; the
// second reaches 0 and tells the listeners. An unmatched call leaves the count at 0 and still
// notifies. Changed has to stay the last step, since a listener may free the controller in it.
void TktStyleController::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  Changed();
}

void TktStyleController::Changed() {
  if (updateCount_ > 0 || ComponentState().Contains(csLoading)) return;
  // A listener may leave (or free the controller) while it is told: walk a
  // copy and skip those gone meanwhile.
  TLiveToken alive(this);
  std::vector<TktInplaceEdit*> listeners = listeners_;
  for (TktInplaceEdit* edit : listeners) {
    // This test must precede HasListener, which reads the controller's own list. An edit added
    // during the walk is not in the copy and is not told in this round.
    if (!alive) return;
    if (HasListener(edit)) NotifyListener(edit);
  }
}

// --- TktEditStyleController -------------------------------------------------------

const TPropTable& TktEditStyleController::PublishedProperties() {
  using C = TktEditStyleController;
  // The same defaults are written in RestoreDefaults and, as fallbacks without a controller, in
  // TktEditStyle's GetDefault methods. A changed default belongs in all three places.
  static constexpr TPropInfo props[] = {
      Published<&C::BorderColor, &C::SetBorderColor>("BorderColor").Default(ktDefaultBorderColor),
      Published<&C::BorderStyle, &C::SetBorderStyle>("BorderStyle").Default(xbs3D),
      Published<&C::ButtonStyle, &C::SetButtonStyle>("ButtonStyle").Default(btsDefault),
      Published<&C::ButtonTransparence, &C::SetButtonTransparence>("ButtonTransparence")
          .Default(ebtNone),
      Published<&C::Edges, &C::SetEdges>("Edges").Default(
          TktEditEdges{edgLeft, edgTop, edgRight, edgBottom}),
      Published<&C::HotTrack, &C::SetHotTrack>("HotTrack").Default(false),
      Published<&C::Shadow, &C::SetShadow>("Shadow").Default(false),
  };
  // Built on the first call and kept, with the inherited class's properties joined in.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// An equal value ends here, so listeners hear of real changes alone. Within an open update the
// field changes at once and only the notification waits.
template <class T>
void TktEditStyleController::SetValue(T& Field, T Value) {
  if (Field == Value) return;
  Field = Value;
  Changed();
}

void TktEditStyleController::SetBorderColor(TColor Value) { SetValue(borderColor_, Value); }
void TktEditStyleController::SetBorderStyle(TktEditBorderStyle Value) {
  SetValue(borderStyle_, Value);
}
void TktEditStyleController::SetButtonStyle(TktEditButtonViewStyle Value) {
  SetValue(buttonStyle_, Value);
}
void TktEditStyleController::SetButtonTransparence(TktEditButtonTransparence Value) {
  SetValue(buttonTransparence_, Value);
}
void TktEditStyleController::SetEdges(TktEditEdges Value) { SetValue(edges_, Value); }
void TktEditStyleController::SetHotTrack(bool Value) { SetValue(hotTrack_, Value); }
void TktEditStyleController::SetShadow(bool Value) { SetValue(shadow_, Value); }

void TktEditStyleController::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TktEditStyleController*>(Source);
  if (!source) return TktStyleController::Assign(Source);
  // Opened after the type check and held to the end of the method: if three of the seven values
  // differ, the listeners are told once, not three times. They are told once even if none differs,
  // because EndUpdate does not look for a change.
  const TStyleUpdate update(this);
  SetBorderColor(source->BorderColor());
  SetBorderStyle(source->BorderStyle());
  SetButtonStyle(source->ButtonStyle());
  SetButtonTransparence(source->ButtonTransparence());
  SetEdges(source->Edges());
  SetHotTrack(source->HotTrack());
  SetShadow(source->Shadow());
}

void TktEditStyleController::RestoreDefaults() {
  const TStyleUpdate update(this);
  SetBorderColor(ktDefaultBorderColor);
  SetBorderStyle(xbs3D);
  SetButtonStyle(btsDefault);
  SetButtonTransparence(ebtNone);
  SetEdges(ktAllEdges);
  SetHotTrack(false);
  SetShadow(false);
}

// An edit stays registered with the default controller even when it has a controller of its own,
// so the default's changes are filtered out here. An edit without its own controller passes the
// test and follows the default.
void TktEditStyleController::NotifyListener(TktInplaceEdit* Edit) {
  TktEditStyleController* own = Edit->StyleController();
  if (own && own != this) return;
  // StyleChanged may lead to this controller being freed; the event handler is then no longer
  // reachable and is not called.
  TLiveToken alive(this);
  Edit->StyleChanged();
  if (alive) TktStyleController::NotifyListener(Edit);
}

// --- TktEditStyle -------------------------------------------------------------------

const TPropTable& TktEditStyle::PublishedProperties() {
  using C = TktEditStyle;
  // The single values carry no fixed default: an unassigned one comes from a controller and can
  // differ from one moment to the next, so a stored test decides for each instead.
  static constexpr TPropInfo props[] = {
      Published<&C::AssignedValues, &C::SetAssignedValues>("AssignedValues")
          .Default(TktEditStyleValues()),
      Published<&C::BorderColor, &C::SetBorderColor>("BorderColor")
          .StoredIf<&C::IsBorderColorStored>(),
      Published<&C::BorderStyle, &C::SetBorderStyle>("BorderStyle")
          .StoredIf<&C::IsBorderStyleStored>(),
      Published<&C::ButtonStyle, &C::SetButtonStyle>("ButtonStyle")
          .StoredIf<&C::IsButtonStyleStored>(),
      Published<&C::ButtonTransparence, &C::SetButtonTransparence>("ButtonTransparence")
          .StoredIf<&C::IsButtonTransparenceStored>(),
      Published<&C::Edges, &C::SetEdges>("Edges").StoredIf<&C::IsEdgesStored>(),
      Published<&C::HotTrack, &C::SetHotTrack>("HotTrack").StoredIf<&C::IsHotTrackStored>(),
      Published<&C::Shadow, &C::SetShadow>("Shadow").StoredIf<&C::IsShadowStored>(),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

TktEditStyle::~TktEditStyle() {
  if (TktEditStyleController* c = DefaultEditStyleController()) c->RemoveListener(edit_);
}

// Registration is with the default controller, whichever controller the edit uses; without a
// default controller nothing is registered.
void TktEditStyle::AfterConstruction() {
  TPersistent::AfterConstruction();
  if (TktEditStyleController* c = DefaultEditStyleController()) c->AddListener(edit_);
}

void TktEditStyle::BeforeDestruction() {
  if (TktEditStyleController* c = DefaultEditStyleController()) c->RemoveListener(edit_);
  TPersistent::BeforeDestruction();
}

TPersistent* TktEditStyle::GetOwner() { return edit_; }

// The source's getters give resolved values, so one it takes from a controller is assigned here as
// a value of this style's own. There is no update bracket: every setter that changes something
// tells the edit separately.
void TktEditStyle::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TktEditStyle*>(Source);
  if (!source) return TPersistent::Assign(Source);
  SetBorderColor(source->BorderColor());
  SetBorderStyle(source->BorderStyle());
  SetButtonStyle(source->ButtonStyle());
  SetButtonTransparence(source->ButtonTransparence());
  SetEdges(source->Edges());
  SetHotTrack(source->HotTrack());
  SetShadow(source->Shadow());
}

// Only the flags change; the fields keep their values. Taking svShadow out makes Shadow follow the
// controller, and putting it back brings the earlier shadow_ value into force again.
void TktEditStyle::SetAssignedValues(TktEditStyleValues Value) {
  if (assigned_ == Value) return;
  assigned_ = Value;
  Changed();
}

template <class T>
void TktEditStyle::SetValue(TktEditStyleValue Flag, T& Field, T Value) {
  // Equality alone is not enough to stop. With HotTrack unassigned, hotTrack_ false and the
  // controller giving true, SetHotTrack(false) must still set the flag, or the getter would go on
  // returning true.
  if (assigned_.Contains(Flag) && Field == Value) return;
  Field = Value;
  assigned_.Include(Flag);
  Changed();
}

// This and the getters below choose by flag, not by the field's content. The default is looked up
// on every read, so a controller's change shows without being copied into the style.
TColor TktEditStyle::BorderColor() {
  return assigned_.Contains(svBorderColor) ? borderColor_ : GetDefaultBorderColor();
}
void TktEditStyle::SetBorderColor(TColor Value) { SetValue(svBorderColor, borderColor_, Value); }
TktEditBorderStyle TktEditStyle::BorderStyle() {
  return assigned_.Contains(svBorderStyle) ? borderStyle_ : GetDefaultBorderStyle();
}
void TktEditStyle::SetBorderStyle(TktEditBorderStyle Value) {
  SetValue(svBorderStyle, borderStyle_, Value);
}
TktEditButtonViewStyle TktEditStyle::ButtonStyle() {
  return assigned_.Contains(svButtonStyle) ? buttonStyle_ : GetDefaultButtonStyle();
}
void TktEditStyle::SetButtonStyle(TktEditButtonViewStyle Value) {
  SetValue(svButtonStyle, buttonStyle_, Value);
}
TktEditButtonTransparence TktEditStyle::ButtonTransparence() {
  return assigned_.Contains(svButtonTransparence) ? buttonTransparence_
                                                  : GetDefaultButtonTransparence();
}
void TktEditStyle::SetButtonTransparence(TktEditButtonTransparence Value) {
  SetValue(svButtonTransparence, buttonTransparence_, Value);
}
TktEditEdges TktEditStyle::Edges() {
  return assigned_.Contains(svEdges) ? edges_ : GetDefaultEdges();
}
void TktEditStyle::SetEdges(TktEditEdges Value) { SetValue(svEdges, edges_, Value); }
bool TktEditStyle::HotTrack() {
  return assigned_.Contains(svHotTrack) ? hotTrack_ : GetDefaultHotTrack();
}
void TktEditStyle::SetHotTrack(bool Value) { SetValue(svHotTrack, hotTrack_, Value); }
bool TktEditStyle::Shadow() { return assigned_.Contains(svShadow) ? shadow_ : GetDefaultShadow(); }
void TktEditStyle::SetShadow(bool Value) { SetValue(svShadow, shadow_, Value); }

void TktEditStyle::Changed() {
  if (edit_) edit_->StyleChanged();
}

// One controller answers for every unassigned value: the edit's own if it has one, otherwise the
// default, which may be null. The two are not mixed property by property.
TktEditStyleController* TktEditStyle::ResolvingController() {
  if (edit_ && edit_->StyleController()) return edit_->StyleController();
  return GetDefaultStyleController();
}

// Value is a pointer to the controller's getter, which lets one lookup serve all properties. For
// Shadow, a controller that has it on gives true; with no controller at all the built-in false is
// returned.
template <class T>
T TktEditStyle::FromController(T (TktEditStyleController::*Value)() const, T BuiltIn) {
  TktEditStyleController* c = ResolvingController();
  return c ? (c->*Value)() : BuiltIn;
}

TColor TktEditStyle::GetDefaultBorderColor() {
  return FromController(&TktEditStyleController::BorderColor, ktDefaultBorderColor);
}
TktEditBorderStyle TktEditStyle::GetDefaultBorderStyle() {
  return FromController(&TktEditStyleController::BorderStyle, xbs3D);
}
TktEditButtonViewStyle TktEditStyle::GetDefaultButtonStyle() {
  return FromController(&TktEditStyleController::ButtonStyle, btsDefault);
}
TktEditButtonTransparence TktEditStyle::GetDefaultButtonTransparence() {
  return FromController(&TktEditStyleController::ButtonTransparence, ebtNone);
}
TktEditEdges TktEditStyle::GetDefaultEdges() {
  return FromController(&TktEditStyleController::Edges, ktAllEdges);
}
bool TktEditStyle::GetDefaultHotTrack() {
  return FromController(&TktEditStyleController::HotTrack, false);
}
bool TktEditStyle::GetDefaultShadow() {
  return FromController(&TktEditStyleController::Shadow, false);
}
TktEditStyleController* TktEditStyle::GetDefaultStyleController() {
  return DefaultEditStyleController();
}

// Clearing the flags is enough to return to the controller's values; the fields stay as they are,
// unread until assigned again. The edit is told once, even if nothing was assigned.
void TktEditStyle::RestoreDefaults() {
  assigned_ = TktEditStyleValues();
  Changed();
}

}  // namespace kt

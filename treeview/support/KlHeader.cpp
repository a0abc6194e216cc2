/*
 * Keeps the sections of a column header, lays them out, stores them in a stream and reports their
 * changes as events. A section's setter stores the value and then asks the owning header for a new
 * height, shared-out widths, an event or a repaint; without an owner it mostly just stores. Place
 * in the list gives the order on screen, while index_ stays with a section when it moves and is
 * what parent links in a stream refer to. Update brackets nest by a counter, and window updates
 * and deferred create and delete events wait for the outermost one to close. Header pointers to a
 * section must be dropped through ForgetSection before the section is freed.
 */
#include "KlHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "Filer.h"
#include "Forms.h"
#include "KlTools.h"
#include "KlVCLUtils.h"
#include "Math.h"

namespace kl {

namespace {

// Opens the header's update bracket for the scope.
class TUpdateScope {
 public:
  // A null header makes the scope do nothing, which sections and collections without an owner rely
  // on. The destructor closes the bracket on early returns and exceptions too.
  explicit TUpdateScope(TCustomKlHeader* Header) : header_(Header) {
    if (header_) header_->BeginUpdate();
  }
  ~TUpdateScope() {
    if (header_) header_->EndUpdate();
  }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  TCustomKlHeader* header_;
};

// Width * After / Before, halves to even, never below 0.
int ScaledWidth(int Width, int Before, int After) {
  // A space of 0 or less counts as 1, which avoids a division by 0. Width 100 with Before 300 and
  // After 250 gives 83, and a negative After ends at 0 through the clamp.
  if (Before <= 0) Before = 1;
  int64_t w = Round(static_cast<double>(Width) / Before * After);
  // The clamp works on 64 bits: Width 2000000 with Before 1 and After 2000 makes 4000000000, which
  // is cut to INT32_MAX before the cast.
  return static_cast<int>(std::clamp<int64_t>(w, 0, INT32_MAX));
}

}  // namespace

// ---------------------------------------------------------------------------
// TKlHeaderSection

TKlHeaderSection::TKlHeaderSection(TCustomKlHeader* AOwner) : owner_(AOwner) {
  // Written straight to the field, because InsertSection puts the section into the list only after
  // construction and SetWidth would find no position to work from.
  if (owner_) width_ = owner_->DefaultWidth();
  SetFieldType(sftText);
}

TKlHeaderSection::~TKlHeaderSection() = default;

void TKlHeaderSection::BeforeDestruction() {
  // For an expandable section the setter detaches the children and asks for the repaint; otherwise
  // it returns at once and the loop below does the detaching.
  SetExpandable(false);
  // A section may be the parent of others without being expandable: none
  // keeps a reference to a freed section.
  if (owner_ && owner_->Sections())
    for (int p = 0; p < owner_->Sections()->Count(); ++p) {
      TKlHeaderSection* s = owner_->Sections()->ItemByPos(p);
      if (s->parentSection_ == this) s->parentSection_ = nullptr;
    }
  inherited::BeforeDestruction();
}

TPersistent* TKlHeaderSection::GetOwner() { return owner_ ? owner_->Sections() : nullptr; }

const TPropTable& TKlHeaderSection::PublishedProperties() {
  using M = TKlHeaderSection;
  // Visible is read through OwnVisible, not through Visible(), whose answer also depends on the
  // parent sections.
  static const TPropInfo props[] = {
      Published<&M::Text, &M::SetText>("Text"),
      Published<&M::Style, &M::SetStyle>("Style").Default(KlhsText),
      Published<&M::Width, &M::SetWidth>("Width"),
      Published<&M::MaxWidth, &M::SetMaxWidth>("MaxWidth").Default(10000),
      Published<&M::MinWidth, &M::SetMinWidth>("MinWidth").Default(0),
      Published<&M::SortMode, &M::SetSortMode>("SortMode").Default(hsmNone),
      Published<&M::AllowClick, &M::SetAllowClick>("AllowClick").Default(true),
      Published<&M::Alignment, &M::SetAlignment>("Alignment").Default(hsaLeft),
      Published<&M::PictureAlign, &M::SetPictureAlign>("PictureAlign").Default(hsaLeft),
      Published<&M::OwnVisible, &M::SetVisible>("Visible").Default(true),
      Published<&M::ImageIndex, &M::SetImageIndex>("ImageIndex").Default(-1),
      Published<&M::FieldName, &M::SetFieldName>("FieldName"),
      Published<&M::FieldType, &M::SetFieldType>("FieldType").Default(sftText),
      Published<&M::Editable, &M::SetEditable>("Editable").Default(false),
      Published<&M::Password, &M::SetPassword>("Password").Default(false),
      Published<&M::Resizable, &M::SetResizable>("Resizable").Default(true),
      Published<&M::ClickSelect, &M::SetClickSelect>("ClickSelect").Default(true),
      Published<&M::Expandable, &M::SetExpandable>("Expandable").Default(false),
      Published<&M::Expanded, &M::SetExpanded>("Expanded").Default(false),
      Published<&M::PopupMenu, &M::SetPopupMenu>("PopupMenu"),
      Published<&M::LookupEnabled, &M::SetLookupEnabled>("LookupEnabled").Default(false),
      Published<&M::LookupHistory, &M::SetLookupHistory>("LookupHistory"),
      Published<&M::ParentColor, &M::SetParentColor>("ParentColor").Default(true),
      Published<&M::Color, &M::SetColor>("Color").Default(0),
      Published<&M::FontColor, &M::SetFontColor>("FontColor").Default(0),
      Published<&M::UseMainStyle, &M::SetUseMainStyle>("UseMainStyle").Default(false),
      Published<&M::TextLayout, &M::SetTextLayout>("TextLayout").Default(tlCenter),
      Published<&M::FilterEnabled, &M::SetFilterEnabled>("FilterEnabled").Default(false),
      Published<&M::FilterIsActive, &M::SetFilterIsActive>("FilterIsActive").Default(false),
      Published<&M::Hint, &M::SetHint>("Hint"),
      Published<&M::AutoSize, &M::SetAutoSize>("AutoSize").Default(false),
      Published<&M::ShowSortMark, &M::SetShowSortMark>("ShowSortMark").Default(true),
      Published<&M::Tag, &M::SetTag>("Tag").Default(0),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// Gives -1 without an owner or collection, which makes the loop in Left run zero times.
int TKlHeaderSection::Position() const {
  if (!owner_ || !owner_->Sections()) return -1;
  return owner_->Sections()->IndexOfSection(this);
}

// Adds up the visible widths before this section, without regard to scrolling: after sections of
// 50, 80 (hidden) and 40 the result is 90. Callers subtract LeftPos where they need window
// coordinates.
int TKlHeaderSection::Left() const {
  int pos = Position();
  int left = 0;
  for (int p = 0; p < pos; ++p) {
    TKlHeaderSection* s = owner_->Sections()->ItemByPos(p);
    if (s->Visible()) left += s->width_;
  }
  return left;
}

int TKlHeaderSection::Right() const { return Visible() ? Left() + width_ : Left(); }

bool TKlHeaderSection::Locked() const { return owner_ && owner_->LockedSection() == this; }

// A section shows only if its own flag is set and every ancestor is both shown and expanded. The
// recursion ends because SetParentSection and the stream reader refuse links that would form a
// cycle.
bool TKlHeaderSection::Visible() const {
  if (!parentSection_) return visible_;
  return visible_ && parentSection_->Visible() && parentSection_->expanded_;
}

void TKlHeaderSection::UpdateSection() {
  if (!owner_ || !Visible() || !owner_->HandleAllocated()) return;
  TUpdateScope scope(owner_);
  int left = Left();
  RECT r{left, 0, left + width_, owner_->Height() - 1};
  // The locked section keeps its place while the others scroll, so its rectangle is not shifted.
  if (!Locked()) OffsetRect(&r, -owner_->LeftPos(), 0);
  // InvalidateRect is called directly here and bypasses the header's Invalidate, so the flag is
  // set by hand. Without it the closing bracket would skip the window update.
  owner_->windowChanged_ = true;
  InvalidateRect(owner_->WindowHandle(), &r, FALSE);
}

void TKlHeaderSection::ApplyButtonHeight() {
  // Only heights from 1 to 16 are raised; a header of height 0 stays at 0.
  if (owner_ && owner_->Height() >= 1 && owner_->Height() <= 16)
    MoveOwn(owner_, [&] { owner_->SetHeight(17); });
}

void TKlHeaderSection::SetText(const WideString& Value) {
  if (text_ == Value) return;
  text_ = Value;
  if (!owner_) return;
  // The header takes the text's height: a step of the header, which ends
  // there when its resize handlers freed it, and this section with it.
  RunStep(owner_, [&] {
    if (autoSize_) owner_->DoSectionAutoSize(this);
    owner_->UpdateHeight();
    if (style_ == KlhsText) UpdateSection();
    // The event comes last, so its handler finds the width and height already adapted to the new
    // text.
    owner_->DoSectionChange(this, scmText);
  });
}

void TKlHeaderSection::SetStyle(TKlSectionStyle Value) {
  if (style_ == Value) return;
  style_ = Value;
  if (!owner_) return;
  owner_->DoSectionChange(this, scmStyle);
  UpdateSection();
}

// In a sticky header a new width is paid for by the resizable sections to the right, which are
// scaled to the space that remains. In the other cases the value is simply stored.
void TKlHeaderSection::SetWidth(int Value) {
  // A value outside the limits is refused, not clamped, and the old width stays.
  if (Value > maxWidth_ || Value < minWidth_) return;
  TCustomKlHeader* h = owner_;
  // During a resize step the header hands out the widths itself, and during loading the neighbours
  // may not have their own widths yet, so nothing is shared out in either case.
  if (!h || !h->StickySections() || !Visible() || h->InResizeStep() || h->IsLoading()) {
    width_ = Value;
    if (h && Visible() && !h->InResizeStep()) {
      h->UpdateHeight();
      if (h->HandleAllocated()) h->Invalidate();
    }
    return;
  }
  TKlHeaderSections* sections = h->Sections();
  int pos = Position();
  // The last section has no neighbour on its right to trade space with, so its width is left alone
  // and only the shares are computed again.
  if (pos >= 0 && pos != sections->Count() - 1) {
    int headerWidth = h->Width();
    // The space right of the section can be 0 or less (a section at or
    // beyond the right edge): it is then taken as 1.
    int before = headerWidth - (Left() + width_);
    // For a header 400 wide and a section at 100 that grows from 100 to 150, the space goes from
    // 200 to 150, and neighbours of 120 and 80 become 90 and 60.
    int after = headerWidth - (Left() + Value);
    TKlHeaderSection* last = nullptr;
    for (int p = pos + 1; p < sections->Count(); ++p) {
      TKlHeaderSection* s = sections->ItemByPos(p);
      if (s->resizable_ && s->Visible()) {
        s->width_ = ScaledWidth(s->width_, before, after);
        last = s;
      }
    }
    width_ = Value;
    int sectionsWidth = h->GetSectionsWidth();
    // Rounding can leave a few pixels over; the last section scaled takes them.
    if (last && headerWidth > sectionsWidth) last->width_ += headerWidth - sectionsWidth;
    // Passing this section as the exclusion makes it give way only after the resizable ones, so
    // the width just set survives if there is room.
    h->FitSections(this);
  }
  // The shares must follow the new widths, or the next Resize would bring back the old
  // proportions.
  h->ComputeStickyShares();
  if (!h->InResizeStep()) h->InvalidateFrom(index_);
}

void TKlHeaderSection::SetMaxWidth(int Value) {
  if (maxWidth_ == Value) return;
  maxWidth_ = Value;
  // Going through SetWidth lets the neighbours in a sticky header take over the space given up.
  if (Value < width_) SetWidth(Value);
}

void TKlHeaderSection::SetMinWidth(int Value) {
  if (minWidth_ == Value) return;
  minWidth_ = Value;
  if (width_ < Value) SetWidth(Value);
}

void TKlHeaderSection::SetSortMode(TKlSSortMode Value) {
  if (sortMode_ == Value) return;
  // With single sorting, the other sections lose their mode by direct field writes: going through
  // this setter would run their autosizing and repaint the header for each one. One repaint at the
  // end covers them all.
  if (owner_ && !owner_->MultiSort())
    for (int p = 0; p < owner_->Sections()->Count(); ++p)
      owner_->Sections()->ItemByPos(p)->sortMode_ = hsmNone;
  sortMode_ = Value;
  if (!owner_) return;
  if (autoSize_) owner_->DoSectionAutoSize(this);
  if (owner_->HandleAllocated() && showSortMark_) owner_->Invalidate();
}

void TKlHeaderSection::SetAlignment(TKlSAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  if (!owner_) return;
  owner_->DoSectionChange(this, scmAlign);
  UpdateSection();
}

// Showing or hiding a section in a sticky header takes space from the other sections or returns it
// to them; otherwise only the flag, the height and the picture change.
void TKlHeaderSection::SetVisible(bool Value) {
  if (visible_ == Value) return;
  TCustomKlHeader* h = owner_;
  if (!h) {
    visible_ = Value;
    return;
  }
  TUpdateScope scope(h);
  // Below a hidden parent the flag has no effect on the layout, so no widths are moved.
  bool parentShown = !parentSection_ || parentSection_->Visible();
  if (!h->StickySections() || !parentShown || h->InResizeStep() || h->IsLoading()) {
    visible_ = Value;
    h->UpdateHeight();
    if (!h->InResizeStep() && parentShown) h->InvalidateFrom(index_);
  } else {
    // The width is taken before the flag changes; Left() counts only the sections before this one
    // and is the same either way.
    int w = width_;
    visible_ = Value;
    int l = Left();
    int headerWidth = h->Width();
    // With a header of 400 and this section 100 wide at 100, showing it shrinks the space to the
    // right from 300 to 200, so a width of 150 becomes 100. Hiding it swaps the two numbers and
    // restores 150.
    int before = Value ? headerWidth - l : headerWidth - l - w;
    int after = Value ? headerWidth - l - w : headerWidth - l;
    TKlHeaderSections* sections = h->Sections();
    int pos = Position();
    int count = sections->Count();
    bool lastOne = pos == count - 1;
    // The last section has nothing to its right, so the sections before it are scaled instead.
    int from = lastOne ? 0 : pos + 1;
    int to = lastOne ? pos : count;
    for (int p = from; p < to; ++p) {
      TKlHeaderSection* s = sections->ItemByPos(p);
      // Hidden sections are scaled as well, unlike in SetWidth.
      if (s->resizable_) s->width_ = ScaledWidth(s->width_, before, after);
    }
    h->FitSections(this);
    h->ComputeStickyShares();
  }
  if (h->HandleAllocated()) h->Invalidate();
  h->DoSectionShowHide(this);
}

void TKlHeaderSection::SetImageIndex(int Value) {
  if (imageIndex_ == Value) return;
  imageIndex_ = Value;
  if (!owner_) return;
  if (autoSize_) owner_->DoSectionAutoSize(this);
  UpdateSection();
}

void TKlHeaderSection::SetFieldName(const AnsiString& Value) {
  if (fieldName_ == Value) return;
  fieldName_ = Value;
  if (owner_) owner_->DoSectionChange(this, scmFieldName);
}

void TKlHeaderSection::SetFieldType(TKlFieldType Value) {
  if (fieldType_ == Value) return;
  fieldType_ = Value;
  if (owner_) owner_->DoSectionChange(this, scmFieldType);
}

void TKlHeaderSection::SetEditable(bool Value) {
  if (editable_ == Value) return;
  editable_ = Value;
  if (owner_) owner_->DoSectionChange(this, scmEditable);
}

void TKlHeaderSection::SetPassword(bool Value) {
  if (password_ == Value) return;
  password_ = Value;
  if (owner_) owner_->DoSectionChange(this, scmPassword);
}

void TKlHeaderSection::SetResizable(bool Value) {
  resizable_ = Value;
  // Called even with an unchanged sticky setting: fixed sections are left out of the available
  // width, so changing one flag changes the shares of all the sections.
  if (owner_ && owner_->StickySections()) owner_->SetStickySections(true);
}

// Switching it off cuts the children loose. From then on their visibility depends on their own
// flag alone, which is why a repaint is needed only if a child was found.
void TKlHeaderSection::SetExpandable(bool Value) {
  if (expandable_ == Value) return;
  expandable_ = Value;
  bool detached = false;
  if (!Value && owner_ && owner_->Sections())
    for (int p = 0; p < owner_->Sections()->Count(); ++p) {
      TKlHeaderSection* s = owner_->Sections()->ItemByPos(p);
      if (s->parentSection_ == this) {
        s->parentSection_ = nullptr;
        detached = true;
      }
    }
  if (!owner_) return;
  if (autoSize_) owner_->DoSectionAutoSize(this);
  // A header that is being destroyed is not repainted; BeforeDestruction of the sections comes
  // through here.
  if (detached && !owner_->ComponentState().Contains(csDestroying) && owner_->HandleAllocated())
    owner_->Invalidate();
}

void TKlHeaderSection::SetExpanded(bool Value) {
  // Refused unless the section is expandable. The children read expanded_ in their own Visible(),
  // so there is nothing to change in them.
  if (!expandable_ || expanded_ == Value) return;
  expanded_ = Value;
  if (owner_ && owner_->HandleAllocated()) owner_->Invalidate();
}

void TKlHeaderSection::SetParentSection(TKlHeaderSection* Value) {
  if (parentSection_ == Value) return;
  // Walks up from the new parent. Meeting this section on the way means that it is an ancestor of
  // Value, and the call is dropped.
  for (TKlHeaderSection* s = Value; s; s = s->parentSection_)
    if (s == this) return;  // would close a cycle
  parentSection_ = Value;
  if (!owner_) return;
  owner_->DoSectionShowHide(this);
  owner_->UpdateHeight();
  if (owner_->HandleAllocated()) owner_->Invalidate();
}

void TKlHeaderSection::SetPopupMenu(TPopupMenu* Value) {
  if (popupMenu_ == Value) return;
  popupMenu_ = Value;
  // SaveToStream writes this name rather than the menu, and the header's Loaded looks the menu up
  // by it.
  popupMenuName_ = Value ? Value->Name() : AnsiString();
  // The header clears the reference when the menu goes.
  if (Value && owner_) Value->FreeNotification(owner_);
}

void TKlHeaderSection::SetLookupEnabled(bool Value) {
  SetButton(lookupEnabled_, filterEnabled_, Value);
}

void TKlHeaderSection::SetFilterEnabled(bool Value) {
  SetButton(filterEnabled_, lookupEnabled_, Value);
}

// AButton and AOther refer to the fields of the two buttons, and the callers differ only in the
// order in which they pass them. Turning one on turns the other off; turning one off leaves the
// other as it is.
void TKlHeaderSection::SetButton(bool& AButton, bool& AOther, bool Value) {
  if (AButton == Value) return;
  AButton = Value;
  if (!owner_) {
    if (Value) AOther = false;
    return;
  }
  // The button may make the header taller: a step of the header.
  RunStep(owner_, [&] {
    if (Value) {
      AOther = false;
      ApplyButtonHeight();
    }
    if (autoSize_) owner_->DoSectionAutoSize(this);
    UpdateSection();
  });
}

void TKlHeaderSection::SetFilterIsActive(bool Value) {
  if (filterIsActive_ == Value) return;
  filterIsActive_ = Value;
  if (filterEnabled_) UpdateSection();
}

void TKlHeaderSection::SetParentColor(bool Value) {
  if (parentColor_ == Value) return;
  parentColor_ = Value;
  UpdateSection();
}

void TKlHeaderSection::SetColor(TColor Value) {
  if (color_ == Value) return;
  color_ = Value;
  // A colour of its own ends the use of the parent's colour. Setting the same colour again returns
  // above and leaves ParentColor untouched.
  SetParentColor(false);
  UpdateSection();
}

void TKlHeaderSection::SetFontColor(TColor Value) {
  if (fontColor_ == Value) return;
  fontColor_ = Value;
  SetParentColor(false);
  UpdateSection();
}

void TKlHeaderSection::SetUseMainStyle(bool Value) {
  if (useMainStyle_ == Value) return;
  useMainStyle_ = Value;
  // The header's parent is repainted here, not the header itself.
  if (owner_ && owner_->Parent() && owner_->Parent()->HandleAllocated())
    owner_->Parent()->Invalidate();
}

void TKlHeaderSection::SetTextLayout(TTextLayout Value) {
  if (textLayout_ == Value) return;
  textLayout_ = Value;
  UpdateSection();
}

void TKlHeaderSection::SetAutoSize(bool Value) {
  if (autoSize_ == Value) return;
  autoSize_ = Value;
  if (Value && owner_) owner_->DoSectionAutoSize(this);
}

void TKlHeaderSection::SetShowSortMark(bool Value) {
  if (showSortMark_ == Value) return;
  showSortMark_ = Value;
  // The flag makes no visible difference while the section is unsorted.
  if (sortMode_ != hsmNone) UpdateSection();
}

// Copies the fields directly, so no limits are checked, no events are raised and nothing is laid
// out or repainted. A caller that needs these must do them afterwards, as the collection's Assign
// does with the shares and the repaint.
void TKlHeaderSection::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TKlHeaderSection*>(Source);
  if (!src) return inherited::Assign(Source);
  fieldType_ = src->fieldType_;
  hint_ = src->hint_;
  visible_ = src->visible_;
  style_ = src->style_;
  text_ = src->text_;
  width_ = src->width_;
  tag_ = src->tag_;
  minWidth_ = src->minWidth_;
  maxWidth_ = src->maxWidth_;
  sortMode_ = src->sortMode_;
  allowClick_ = src->allowClick_;
  alignment_ = src->alignment_;
  expandable_ = src->expandable_;
  expanded_ = src->expanded_;
  popupMenu_ = src->popupMenu_;
  // This header must hear of the menu's removal as well, since Notification is what clears the
  // reference.
  if (popupMenu_ && owner_) popupMenu_->FreeNotification(owner_);
  lookupEnabled_ = src->lookupEnabled_;
  useMainStyle_ = src->useMainStyle_;
  textLayout_ = src->textLayout_;
  filterEnabled_ = src->filterEnabled_;
  parentColor_ = src->parentColor_;
  fontColor_ = src->fontColor_;
  color_ = src->color_;
  autoSize_ = src->autoSize_;
  pictureAlign_ = src->pictureAlign_;
  resizable_ = src->resizable_;
  clickSelect_ = src->clickSelect_;
  password_ = src->password_;
  imageIndex_ = src->imageIndex_;
  editable_ = src->editable_;
  showSortMark_ = src->showSortMark_;
  index_ = src->index_;
  parentSection_ = nullptr;
  if (src->parentSection_ && owner_ && owner_->Sections()) {
    // The source's parent may belong to another header, so the link is made anew to the section
    // here with the same index, or to none if there is no such section.
    TKlHeaderSection* p = owner_->Sections()->Item(src->parentSection_->index_);
    if (p != this) parentSection_ = p;
  }
}

// ---------------------------------------------------------------------------
// TKlHeaderSections

TKlHeaderSections::TKlHeaderSections(TCustomKlHeader* AOwner) : owner_(AOwner) {}

TKlHeaderSections::~TKlHeaderSections() = default;

void TKlHeaderSections::BeforeDestruction() {
  // Cleared here, before destruction proper, so that ForgetSection and the sections' own clean-up
  // still find the collection whole.
  Clear();
  inherited::BeforeDestruction();
}

TPersistent* TKlHeaderSections::GetOwner() { return owner_; }

// Item searches by index_ and gives null for an unknown index; ItemByPos goes by place in the
// list. The two agree only until a section is moved.
TKlHeaderSection* TKlHeaderSections::GetItem(int Index) { return GetSectionByIndex(Index); }

// Assigning through Item does nothing; sections enter the list through InsertSection.
void TKlHeaderSections::SetItem(int, TKlHeaderSection*) {}

TKlHeaderSection* TKlHeaderSections::GetItemByPos(int Position) {
  // Get checks the position and raises on a bad one, whereas the searches below use FastGet on
  // positions already bounded by Count().
  return static_cast<TKlHeaderSection*>(list_->Get(Position));
}

TKlHeaderSection* TKlHeaderSections::FindByUniqueId(int Value) {
  for (int p = 0; p < Count(); ++p) {
    auto* s = static_cast<TKlHeaderSection*>(list_->FastGet(p));
    if (s->uniqueId_ == Value) return s;
  }
  return nullptr;
}

TKlHeaderSection* TKlHeaderSections::GetSectionByIndex(int Index) {
  for (int p = 0; p < Count(); ++p) {
    auto* s = static_cast<TKlHeaderSection*>(list_->FastGet(p));
    if (s->index_ == Index) return s;
  }
  return nullptr;
}

TKlHeaderSection* TKlHeaderSections::CreateSection() { return Create<TKlHeaderSection>(owner_); }

TKlHeaderSection* TKlHeaderSections::AddSection() { return InsertSection(Count()); }

TKlHeaderSection* TKlHeaderSections::InsertSection(int Position) {
  if (Position < 0 || Position > Count()) list_->Get(Position);  // the list's index error
  TUpdateScope scope(owner_);
  TKlHeaderSection* s = CreateSection();
  // The lowest unused index is taken: beside sections numbered 0, 1 and 3 the new one gets 2.
  int index = 0;
  while (GetSectionByIndex(index)) ++index;
  s->index_ = index;
  // Any per-object value starts the search; the address's low 32 bits do.
  auto id = static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s)));
  while (FindByUniqueId(id)) ++id;
  // A value already in use was moved on by one until free, so the id is unique within this
  // collection.
  s->uniqueId_ = id;
  s->owner_ = owner_;
  list_->Insert(Position, s);
  if (owner_) {
    // Must come after the insertion, because InvalidateFrom raises for an index not below Count().
    // The lowest unused index is at most the old count and therefore passes.
    owner_->InvalidateFrom(index);
    // The bracket opened here does not count: only an outer one defers.
    if (owner_->UpdateCount() > 1)
      owner_->createPending_ = true;
    else
      owner_->DoSectionCreate(s);
  }
  return s;
}

void TKlHeaderSections::DeleteSection(TKlHeaderSection* Section) {
  if (!Section || IndexOfSection(Section) < 0) throw EKlHeaderError("Invalid section");
  TUpdateScope scope(owner_);
  // The header may hold this section as hot, pressed, locked or dragged; those pointers go before
  // anything else can use them.
  if (owner_) owner_->ForgetSection(Section);
  // Taken out of the list but not freed yet, so that a handler of the delete event can still read
  // the section. It is freed after the event.
  list_->ExtractAt(IndexOfSection(Section));
  // The numbering is closed up by position, not by the old indexes: sections numbered 2, 0, 1 on
  // screen become 0, 1 after the middle one goes. An index kept from before the call may now name
  // another section.
  for (int p = 0; p < Count(); ++p) GetItemByPos(p)->index_ = p;
  if (owner_) {
    if (owner_->UpdateCount() > 1)
      owner_->deletePending_ = true;
    else
      owner_->DoSectionDelete(Section);
  }
  Section->Free();
  if (owner_ && owner_->HandleAllocated()) owner_->Invalidate();
}

void TKlHeaderSections::MoveSection(TKlHeaderSection* Section, int NewPosition) {
  TUpdateScope scope(owner_);
  TKlHeaderSection* locked = owner_ ? owner_->LockedSection() : nullptr;
  // The locked section belongs at position 0: moving it elsewhere is ignored, and another section
  // sent to 0 lands at 1.
  if (Section == locked && NewPosition != 0) return;
  if (locked && Section != locked && NewPosition == 0) NewPosition = 1;
  int oldPosition = IndexOfSection(Section);
  if (oldPosition < 0) throw EKlHeaderError("Invalid section");
  // Get is called only for the index error it raises.
  if (NewPosition < 0 || NewPosition >= Count()) list_->Get(NewPosition);
  // Only the place in the list changes; index_ stays, so lookups by index still find the same
  // section.
  if (oldPosition != NewPosition) list_->Move(oldPosition, NewPosition);
  if (owner_) {
    // Raised even when the section was already at the position asked for.
    owner_->DoSectionMove(Section, oldPosition, NewPosition);
    if (owner_->HandleAllocated()) owner_->Invalidate();
  }
}

TKlHeaderSection* TKlHeaderSections::LastVisibleSection() {
  // An empty collection raises the list's index error here, so callers check Count() first, as
  // InResizeArea does.
  TKlHeaderSection* s = GetItemByPos(Count() - 1);
  return s->Visible() ? s : GetPrevVisibleSection(s);
}

TKlHeaderSection* TKlHeaderSections::GetPrevVisibleSection(TKlHeaderSection* Section) {
  // A section that is not in the list has position -1, the loop does not run and the result is
  // null.
  for (int p = IndexOfSection(Section) - 1; p >= 0; --p)
    if (GetItemByPos(p)->Visible()) return GetItemByPos(p);
  return nullptr;
}

void TKlHeaderSections::Clear() {
  // Goes from the end and, unlike DeleteSection, neither renumbers the rest nor raises delete
  // events.
  while (Count() > 0) {
    TKlHeaderSection* s = GetItemByPos(Count() - 1);
    if (owner_) owner_->ForgetSection(s);
    list_->ExtractAt(Count() - 1);
    s->Free();
  }
  list_->Clear();
}

void TKlHeaderSections::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TKlHeaderSections*>(Source);
  if (!src) return inherited::Assign(Source);
  // Without this test the source would be emptied before it could be copied.
  if (src == this) return;
  // With this bracket open, the inner ones count as nested, so the handlers get at most one delete
  // and one create event, each with null, when the outermost bracket closes.
  TUpdateScope scope(owner_);
  while (Count() > 0) DeleteSection(Item(0) ? Item(0) : GetItemByPos(0));
  for (int p = 0; p < src->Count(); ++p) AddSection()->Assign(src->GetItemByPos(p));
  // A section's Assign leaves uniqueId_ alone. The ids are taken over once all sections exist,
  // when no further AddSection has to search for an unused one.
  for (int p = 0; p < Count() && p < src->Count(); ++p) {
    GetItemByPos(p)->index_ = src->GetItemByPos(p)->index_;
    GetItemByPos(p)->uniqueId_ = src->GetItemByPos(p)->uniqueId_;
  }
  if (owner_) {
    owner_->ComputeStickyShares();
    if (owner_->HandleAllocated()) owner_->Invalidate();
  }
}

void TKlHeaderSections::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // The final true means that the data is written in every case, also for an empty collection.
  Filer->DefineBinaryProperty("Data", TStreamProc(this, &TKlHeaderSections::DoReadData),
                              TStreamProc(this, &TKlHeaderSections::DoSaveToStream), true);
}

namespace {

template <class T>
void Put(uint8_t* Record, int Offset, T Value) {
  // memcpy works at any offset, aligned or not, and stores the value in the machine's own byte
  // order.
  std::memcpy(Record + Offset, &Value, sizeof(T));
}
template <class T>
T Get(const uint8_t* Record, int Offset) {
  T v;
  std::memcpy(&v, Record + Offset, sizeof(T));
  return v;
}

void WriteInt(TStream* Stream, int32_t Value) { Stream->WriteBuffer(&Value, 4); }

// N = byte length + 1, then the bytes and a zero byte.
void WriteZeroText(TStream* Stream, const AnsiString& S) {
  WriteInt(Stream, static_cast<int32_t>(S.size() + 1));
  Stream->WriteBuffer(S.c_str(), static_cast<int>(S.size() + 1));
}

void WriteLengthText(TStream* Stream, const AnsiString& S) {
  // The helper reports failure by its result; it is raised here so that text and record errors
  // reach the caller in the same way.
  if (!WriteStringToStream(Stream, S)) throw EWriteError(SWriteError);
}

// A length that is negative or larger than what is left cannot be read.
AnsiString ReadZeroText(TStream* Stream) {
  int32_t n = 0;
  Stream->ReadBuffer(&n, 4);
  if (n < 0 || n > Stream->Size() - Stream->Position()) throw EReadError(SReadError);
  AnsiString bytes(static_cast<size_t>(n), '\0');
  if (n > 0) Stream->ReadBuffer(bytes.data(), n);
  // The stored length counts the closing zero: for AB it is 3, and the three bytes read are cut
  // back to two. A length of 0 gives an empty string.
  size_t zero = bytes.find('\0');
  if (zero != AnsiString::npos) bytes.resize(zero);
  return bytes;
}

}  // namespace

// Writes a mark, the count, and then for each section a fixed record followed by four strings. The
// reader depends on these offsets and on this order of strings.
void TKlHeaderSections::SaveToStream(TStream* Stream) {
  WriteInt(Stream, KlHeaderDataVersion);
  WriteInt(Stream, Count());
  for (int p = 0; p < Count(); ++p) {
    TKlHeaderSection* s = GetItemByPos(p);
    // Zeroed first, so that the gaps between fields, such as bytes 5 to 7, hold 0 and equal
    // sections give equal bytes.
    uint8_t r[KlHeaderRecordSize] = {};
    Put<uint8_t>(r, 4, s->lookupEnabled_);
    // The parent is stored by its index, with -1 for none, since a pointer means nothing in a
    // later run.
    Put<int32_t>(r, 8, s->parentSection_ ? s->parentSection_->index_ : -1);
    Put<uint8_t>(r, 12, s->expandable_);
    Put<uint8_t>(r, 13, s->expanded_);
    Put<uint8_t>(r, 14, s->visible_);
    Put<uint8_t>(r, 15, s->clickSelect_);
    Put<uint8_t>(r, 16, s->resizable_);
    Put<uint8_t>(r, 17, s->style_);
    Put<int32_t>(r, 20, s->width_);
    Put<int32_t>(r, 24, s->minWidth_);
    Put<int32_t>(r, 28, s->maxWidth_);
    Put<uint8_t>(r, 32, s->sortMode_);
    Put<uint8_t>(r, 33, s->allowClick_);
    Put<uint8_t>(r, 34, s->alignment_);
    Put<int32_t>(r, 36, s->uniqueId_);
    Put<int32_t>(r, 40, s->index_);
    Put<uint8_t>(r, 44, s->fieldType_);
    Put<uint8_t>(r, 45, s->editable_);
    Put<int32_t>(r, 48, s->imageIndex_);
    Put<uint8_t>(r, 52, s->pictureAlign_);
    Put<uint8_t>(r, 53, s->password_);
    Put<uint8_t>(r, 54, s->parentColor_);
    Put<int32_t>(r, 56, static_cast<int32_t>(s->color_));
    Put<int32_t>(r, 60, static_cast<int32_t>(s->fontColor_));
    Put<uint8_t>(r, 64, s->filterEnabled_);
    Put<uint8_t>(r, 65, s->textLayout_);
    Put<uint8_t>(r, 66, s->useMainStyle_);
    Put<uint8_t>(r, 67, s->autoSize_);
    Put<int32_t>(r, 68, s->tag_);
    Stream->WriteBuffer(r, KlHeaderRecordSize);
    WriteZeroText(Stream, WideStringToString(s->text_));
    WriteZeroText(Stream, s->fieldName_);
    WriteLengthText(Stream, s->popupMenuName_);
    WriteLengthText(Stream, WideStringToString(s->hint_));
  }
}

void TKlHeaderSections::LoadFromStream(TStream* Stream) { ReadFromStream(Stream, true); }

void TKlHeaderSections::ReadData(TStream* Stream) { ReadFromStream(Stream, false); }

namespace {

// One stored section as read, before it becomes a section.
struct TStoredSection {
  uint8_t record[KlHeaderRecordSize] = {};
  AnsiString text, fieldName, popupName, hint;
  bool hasPopupName = false, hasHint = false;
};

int RecordSize(int32_t Mark) {
  // The largest size; KlHeaderRecordSize must not be smaller, as records are read into a buffer of
  // that length.
  if (Mark <= -11) return 140;
  if (Mark == -10) return 68;
  if (Mark == -9 || Mark == -8) return 64;
  if (Mark == -6 || Mark == -5) return 52;
  if (Mark == -4) return 36;
  // Marks without a layout, -7 among them, end here. The reader then takes no sections from the
  // stream and leaves the collection empty.
  return 0;
}

int32_t RecordIndex(const uint8_t* Record, int32_t Mark) {
  // Must agree with the offsets CopyRecord uses for index_ in each layout.
  return Get<int32_t>(Record, Mark == -4 ? 20 : Mark <= -10 ? 40 : 36);
}

// The tree and the header look sections up by Index and use what they get:
// the stored Index values must number the sections 0..n-1, each once.
bool IndexesNumberAll(const std::vector<TStoredSection>& Stored, int32_t Mark) {
  std::vector<bool> seen(Stored.size(), false);
  for (const TStoredSection& stored : Stored) {
    const int32_t index = RecordIndex(stored.record, Mark);
    // The range is tested before seen is accessed. Indexes 0, 2, 1 pass; 0, 0, 1 fail on the
    // repeat and 1, 2, 3 on the 3. No sections at all pass.
    if (index < 0 || index >= static_cast<int32_t>(Stored.size()) || seen[index]) return false;
    seen[index] = true;
  }
  return true;
}

}  // namespace

// Fills a fresh section from one record, choosing the offsets by the mark. Fields that a layout
// lacks keep the values the new section started with.
void TKlHeaderSections::CopyRecord(TKlHeaderSection* s, const uint8_t* r, int32_t mark) {
  auto flag = [&](int Offset) { return r[Offset] != 0; };
  // This layout has no parent, lookup or expand fields. It leaves loadParentIndex_ unset, so the
  // reader skips linking for it.
  if (mark == -4) {
    s->visible_ = flag(0);
    s->clickSelect_ = flag(1);
    s->resizable_ = flag(2);
    s->style_ = static_cast<TKlSectionStyle>(r[3]);
    s->width_ = Get<int32_t>(r, 4);
    s->minWidth_ = Get<int32_t>(r, 8);
    s->maxWidth_ = Get<int32_t>(r, 12);
    s->sortMode_ = static_cast<TKlSSortMode>(r[16]);
    s->allowClick_ = flag(17);
    s->alignment_ = static_cast<TKlSAlignment>(r[18]);
    s->index_ = Get<int32_t>(r, 20);
    s->fieldType_ = static_cast<TKlFieldType>(r[24]);
    s->editable_ = flag(25);
    s->imageIndex_ = Get<int32_t>(r, 28);
    s->pictureAlign_ = static_cast<TKlSAlignment>(r[32]);
    s->password_ = flag(33);
  } else {
    s->lookupEnabled_ = flag(4);
    // Only noted here: the parent may come later in the stream, and the links are made once all
    // sections exist.
    s->loadParentIndex_ = Get<int32_t>(r, 8);
    s->expandable_ = flag(12);
    s->expanded_ = flag(13);
    s->visible_ = flag(14);
    s->clickSelect_ = flag(15);
    s->resizable_ = flag(16);
    s->style_ = static_cast<TKlSectionStyle>(r[17]);
    s->width_ = Get<int32_t>(r, 20);
    s->minWidth_ = Get<int32_t>(r, 24);
    s->maxWidth_ = Get<int32_t>(r, 28);
    s->sortMode_ = static_cast<TKlSSortMode>(r[32]);
    s->allowClick_ = flag(33);
    s->alignment_ = static_cast<TKlSAlignment>(r[34]);
    if (mark <= -10) {
      // The unique id takes four bytes at 36 and pushes the rest back: the index sits at 40
      // instead of 36, the field type at 44 instead of 40.
      s->uniqueId_ = Get<int32_t>(r, 36);
      s->index_ = Get<int32_t>(r, 40);
      s->fieldType_ = static_cast<TKlFieldType>(r[44]);
      s->editable_ = flag(45);
      s->imageIndex_ = Get<int32_t>(r, 48);
      s->pictureAlign_ = static_cast<TKlSAlignment>(r[52]);
      s->password_ = flag(53);
      s->parentColor_ = flag(54);
      s->color_ = static_cast<TColor>(Get<int32_t>(r, 56));
      s->fontColor_ = static_cast<TColor>(Get<int32_t>(r, 60));
      s->filterEnabled_ = flag(64);
      s->textLayout_ = static_cast<TTextLayout>(r[65]);
      s->useMainStyle_ = flag(66);
      s->autoSize_ = flag(67);
      if (mark <= -11) s->tag_ = Get<int32_t>(r, 68);
    } else {
      // No unique id is stored in this layout, so the one given by InsertSection stays.
      s->index_ = Get<int32_t>(r, 36);
      s->fieldType_ = static_cast<TKlFieldType>(r[40]);
      s->editable_ = flag(41);
      s->imageIndex_ = Get<int32_t>(r, 44);
      s->pictureAlign_ = static_cast<TKlSAlignment>(r[48]);
      s->password_ = flag(49);
      // Marks -5 and -6 have the shorter record of 52 bytes, which ends before these fields.
      if (mark == -9 || mark == -8) {
        s->parentColor_ = flag(50);
        s->color_ = static_cast<TColor>(Get<int32_t>(r, 52));
        s->fontColor_ = static_cast<TColor>(Get<int32_t>(r, 56));
        s->filterEnabled_ = flag(60);
        s->textLayout_ = static_cast<TTextLayout>(r[61]);
        s->useMainStyle_ = flag(62);
        if (mark == -9) s->autoSize_ = flag(63);
      }
    }
  }
}

// The stream is read whole before the collection changes: a stream whose
// Index values do not number its sections is refused with the collection
// as it was. A stream cut short keeps the sections read so far.
void TKlHeaderSections::ReadFromStream(TStream* Stream, bool) {
  int32_t mark = 0;
  // Read outside the try block: a stream too short even for the mark raises before anything has
  // changed.
  Stream->ReadBuffer(&mark, 4);
  const int size = RecordSize(mark);
  std::vector<TStoredSection> stored;
  std::exception_ptr failure;
  if (size > 0) {
    try {
      int32_t count = 0;
      Stream->ReadBuffer(&count, 4);
      // A count of 0 or less reads nothing. One that is too large needs no check of its own, since
      // the stream runs out and raises the read error caught below.
      while (count > 0) {
        // A section counts as read once its record is; its strings may fail.
        TStoredSection read;
        Stream->ReadBuffer(read.record, size);
        // The section joins the list before its strings are read, so a failure in them keeps the
        // record and the strings obtained so far.
        TStoredSection& one = stored.emplace_back(read);
        one.text = ReadZeroText(Stream);
        one.fieldName = ReadZeroText(Stream);
        // Popup names came with mark -6 and hints with -8; reading them for an older mark would
        // consume bytes of the next section.
        if (mark <= -6) one.hasPopupName = ReadStringFromStream(Stream, one.popupName);
        if (mark <= -8) one.hasHint = ReadStringFromStream(Stream, one.hint);
        --count;
      }
    } catch (const EReadError&) {
      failure = std::current_exception();
    }
  }
  // Applies to a stream cut short as well: if only the sections with indexes 0 and 2 were read,
  // they are refused and the present sections stay.
  if (!IndexesNumberAll(stored, mark)) throw EReadError(SReadError);
  Clear();
  for (const TStoredSection& one : stored) {
    // AddSection's own create event, unless an outer bracket defers it, comes before the stored
    // values are copied in.
    TKlHeaderSection* s = AddSection();
    CopyRecord(s, one.record, mark);
    s->text_ = StringToWideString(one.text);
    s->fieldName_ = one.fieldName;
    if (one.hasPopupName) s->popupMenuName_ = one.popupName;
    if (one.hasHint) s->hint_ = StringToWideString(one.hint);
  }
  // The read error is passed on only now, with the sections already in place; the linking and the
  // height step below are skipped.
  if (failure) std::rethrow_exception(failure);
  if (size > 0 && mark != -4)
    for (int p = 0; p < Count(); ++p) {
      TKlHeaderSection* s = GetItemByPos(p);
      if (s->loadParentIndex_ != -1) {
        TKlHeaderSection* parent = Item(s->loadParentIndex_);
        // A stored link that would close a cycle is dropped.
        bool cycle = false;
        // Links made so far contain no cycle, so the walk ends. If 0 names 1 as parent and 1 names
        // 0, the first link is made and the second dropped.
        for (TKlHeaderSection* a = parent; a; a = a->parentSection_)
          if (a == s) cycle = true;
        s->parentSection_ = cycle ? nullptr : parent;
      }
    }
  if (owner_) {
    owner_->UpdateHeight();
    if (owner_->HandleAllocated()) owner_->Invalidate();
  }
}

// ---------------------------------------------------------------------------
// TCustomKlHeader

// Measures on the header's canvas when it has a window, else on a memory
// context with the header's font.
class TCustomKlHeader::TOwnMeasurer : public TKlHeaderMeasurer {
 public:
  TRect MeasureText(TCustomKlHeader* Header, const WideString& Text, UINT Flags) override {
    TRect r(0, 0, 0, 0);
    // A memory context is used whether or not the header has a window, so captions can be measured
    // before the handle exists.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Header->Font()->Handle());
    // The caller's flags include DT_CALCRECT, which makes the call fill r with the size instead of
    // drawing.
    DrawTextWide(dc, Text.c_str(), -1, r, Flags);
    // The header's font must be out of the context before that is deleted, as the font object goes
    // on using the handle.
    SelectObject(dc, old);
    DeleteDC(dc);
    return r;
  }
  TSize MeasureHTML(TCustomKlHeader* Header, const WideString& Text) override {
    TKlHTMLRender* render = Header->HTMLRender();
    // The defaults are copied for each measurement, since the header's font or colour may have
    // changed since the last one.
    TKlHTMLData* d = render->DefaultData();
    d->DefaultBgColor = Header->Color();
    d->DefaultColor = Header->Font()->Color();
    d->DefaultStyle = Header->Font()->Style();
    d->DefaultSize = Header->Font()->Size();
    d->DefaultFont = Header->Font()->Name();
    d->Charset = static_cast<uint8_t>(Header->Font()->Charset());
    render->SelectData(d);
    render->PrepareText(Text, 0, false);
    return render->Data()->TextSize;
  }
};

TCustomKlHeader::TCustomKlHeader(TComponent* AOwner) : TKlXPThemedControl(AOwner) {
  SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks,
                                csReplicatable, csDisplayDragImage, csReflector});
  imageFormLink_ = Create<TImgFormChangeLink>();
  imageFormLink_->OnChange = TNotifyEvent(this, &TCustomKlHeader::ImageFormChange);
  SetTabStop(false);
  // Font heights can be negative, hence the absolute value: with a height of -11 and a border of 1
  // the header starts at 11 + 2 + 6 = 19.
  SetHeight(std::abs(Font()->Height()) + 2 * GetSystemMetrics(SM_CYBORDER) + 6);
  SetDragMode(dmManual);
  SetDragCursor(Cursor());
  imageListLink_ = Create<TChangeLink>();
  imageListLink_->OnChange = TNotifyEvent(this, &TCustomKlHeader::ImageListChange);
  SetColor(clBtnFace);
  SetAlign(alTop);
  htmlRender_ = Create<TKlHTMLRender>();
  htmlRender_->OnImageNeeded = TKlHTMLImageNeededEvent(this, &TCustomKlHeader::HTMLImageNeeded);
  ownMeasurer_ = std::make_unique<TOwnMeasurer>();
  measurer_ = ownMeasurer_.get();
}

// The collection is made here because a virtual call from the constructor would not reach a
// descendant's CreateSections. Until then sections_ is null, which the layout methods test for.
void TCustomKlHeader::AfterConstruction() {
  // The collection's class is the descendants' choice.
  sections_ = CreateSections();
  inherited::AfterConstruction();
}

// After BeforeDestruction these pointers are already null; the tests let the destructor run in
// either case.
TCustomKlHeader::~TCustomKlHeader() {
  if (sections_) FreeAndNil(sections_);
  if (imageFormLink_) FreeAndNil(imageFormLink_);
  if (imageListLink_) FreeAndNil(imageListLink_);
  if (htmlRender_) FreeAndNil(htmlRender_);
}

void TCustomKlHeader::BeforeDestruction() {
  // Marks the component as being destroyed first, so that the setters reached below neither
  // repaint nor recreate the window.
  Destroying();
  // None of these pointers may outlive the sections, which are freed further down.
  lockedSection_ = hotSection_ = pressedSection_ = nullptr;
  hintSection_ = lookupSection_ = resizeSection_ = dragSection_ = dropSection_ = nullptr;
  FreeDragBitmaps();
  if (resizeDC_) {
    ReleaseDC(HandleAllocated() ? WindowHandle() : nullptr, resizeDC_);
    resizeDC_ = nullptr;
  }
  // The box's handlers point into this header: unhooked before it goes.
  if (lookupBox_) {
    lookupBox_->OnExit = TNotifyEvent();
    lookupBox_->OnKeyDown = TKeyEvent();
    lookupBox_->OnKeyUp = TKeyEvent();
    lookupBox_->OnChange = TNotifyEvent();
    FreeAndNil(lookupBox_);
  }
  if (sections_) FreeAndNil(sections_);
  // The setter unregisters imageFormLink_ from the form, so the link has to be freed after this
  // call.
  SetImageForm(nullptr);
  if (imageFormLink_) FreeAndNil(imageFormLink_);
  if (images_) images_->UnRegisterChanges(imageListLink_);
  images_ = nullptr;
  if (imageListLink_) FreeAndNil(imageListLink_);
  if (htmlRender_) FreeAndNil(htmlRender_);
  inherited::BeforeDestruction();
}

TKlHeaderSections* TCustomKlHeader::CreateSections() { return Create<TKlHeaderSections>(this); }

void TCustomKlHeader::SetMeasurer(TKlHeaderMeasurer* Value) {
  // Null returns to the built-in measurer. The header does not free one passed in, so it must stay
  // alive for as long as it is set.
  measurer_ = Value ? Value : ownMeasurer_.get();
}

// Called before a section leaves the list. A new field that can point to a section has to be
// cleared here too.
void TCustomKlHeader::ForgetSection(TKlHeaderSection* Section) {
  if (lockedSection_ == Section) lockedSection_ = nullptr;
  if (hotSection_ == Section) hotSection_ = nullptr;
  if (pressedSection_ == Section) pressedSection_ = nullptr;
  if (hintSection_ == Section) hintSection_ = nullptr;
  if (lookupSection_ == Section) lookupSection_ = nullptr;
  if (resizeSection_ == Section) {
    resizeSection_ = nullptr;
    // A resize under way cannot go on without its section.
    resizing_ = false;
  }
  if (dragSection_ == Section) dragSection_ = nullptr;
  if (dropSection_ == Section) dropSection_ = nullptr;
}

void TCustomKlHeader::HTMLImageNeeded(TObject*, const WideString& Src, TBitmap*& Image) {
  DoHTMLImageNeeded(Src, Image);
}

void TCustomKlHeader::ImageFormChange(TObject*) { Invalidate(); }

void TCustomKlHeader::ImageListChange(TObject*) {
  // A change reported from within painting must not ask for another painting.
  if (inPaint_) return;
  if (!lockHeight_) UpdateHeight();
  Invalidate();
}

void TCustomKlHeader::FontChanged() {
  if (!lockHeight_) UpdateHeight();
  if (HandleAllocated()) Canvas()->Font()->Assign(Font());
  Invalidate();
}

// --- properties

void TCustomKlHeader::SetWrapCaptions(bool Value) {
  if (wrapCaptions_ == Value) return;
  wrapCaptions_ = Value;
  RunStep(this, [&] { UpdateHeight(); });
}

void TCustomKlHeader::SetLockedSection(TKlHeaderSection* Value) {
  if (lockedSection_ == Value) return;
  // Stored before the move: MoveSection lets only the locked section take position 0, and with the
  // former one still locked the new one would end up at 1.
  lockedSection_ = Value;
  if (Value) sections_->MoveSection(Value, 0);
  Invalidate();
}

void TCustomKlHeader::SetLeftPos(int Value) {
  if (leftPos_ == Value) return;
  leftPos_ = Value;
  Invalidate();
}

void TCustomKlHeader::SetInvertSortArrows(bool Value) {
  if (invertSortArrows_ == Value) return;
  invertSortArrows_ = Value;
  Invalidate();
}

void TCustomKlHeader::SetFlat(bool Value) {
  if (flat_ == Value) return;
  flat_ = Value;
  if (HandleAllocated()) RunStep(this, [&] { UpdateHeight(); });
}

void TCustomKlHeader::SetImageForm(TKlImageForm* Value) {
  if (imageForm_ == Value) return;
  if (imageForm_) {
    // The old form is let go before the new one is stored, so that its later changes or removal no
    // longer reach this header.
    imageForm_->RemoveFreeNotification(this);
    imageForm_->UnregisterChanges(imageFormLink_);
  }
  imageForm_ = Value;
  if (Value) {
    Value->FreeNotification(this);
    Value->RegisterChanges(imageFormLink_);
  }
  if (HandleAllocated() && !ComponentState().Contains(csDestroying)) {
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
  }
}

void TCustomKlHeader::SetActiveFilterColor(TColor Value) {
  if (activeFilterColor_ == Value) return;
  activeFilterColor_ = Value;
  for (int p = 0; p < sections_->Count(); ++p) {
    TKlHeaderSection* s = sections_->ItemByPos(p);
    // Only sections that show the active filter colour are repainted; SetFilterColor handles the
    // others.
    if (s->Visible() && s->FilterEnabled() && s->FilterIsActive()) s->UpdateSection();
  }
}

void TCustomKlHeader::SetFilterColor(TColor Value) {
  if (filterColor_ == Value) return;
  filterColor_ = Value;
  for (int p = 0; p < sections_->Count(); ++p) {
    TKlHeaderSection* s = sections_->ItemByPos(p);
    if (s->Visible() && s->FilterEnabled() && !s->FilterIsActive()) s->UpdateSection();
  }
}

void TCustomKlHeader::SetLockHeight(bool Value) {
  if (lockHeight_ == Value) return;
  lockHeight_ = Value;
  if (!Value && Parent() && !Parent()->ComponentState().Contains(csLoading))
    RunStep(this, [&] { UpdateHeight(); });
}

void TCustomKlHeader::SetRightAlignedText(bool Value) {
  if (rightAlignedText_ == Value) return;
  rightAlignedText_ = Value;
  RecreateWnd();
}

void TCustomKlHeader::SetRightAlignedOrder(bool Value) {
  if (rightAlignedOrder_ == Value) return;
  rightAlignedOrder_ = Value;
  // While loading, only the flag is kept, and Loaded reverses the list once the sections are
  // there.
  if (ComponentState().Contains(csLoading)) return;
  // Each step brings the last entry forward: the list ends reversed.
  TKlList* list = sections_->List();
  // For A, B, C the first step gives C, A, B and the second C, B, A; the third changes nothing.
  for (int i = 0; i < list->Count(); ++i) list->Move(list->Count() - 1, i);
}

void TCustomKlHeader::SetStickySections(bool Value) {
  // The widths may still change while loading, so the shares are left for Loaded.
  if (IsLoading()) {
    stickySections_ = Value;
    return;
  }
  stickySections_ = Value;
  if (!Value) return;
  int available = GetAvailableWidth();
  if (available == 0) available = 1;
  for (int i = 0; i < sections_->Count(); ++i) {
    TKlHeaderSection* s = sections_->Item(i);
    if (!s) continue;
    // In a header of 400 with 100 taken by fixed sections, 300 are available and a section of 150
    // gets the share 0.5. Hidden and fixed sections get 0.
    s->stickyShare_ = s->Visible() && s->Resizable()
                          ? static_cast<float>(s->Width()) / static_cast<float>(available)
                          : 0.0f;
  }
}

void TCustomKlHeader::SetStorage(TKlIniFile* Value) {
  if (storage_ == Value) return;
  if (storage_) storage_->RemoveFreeNotification(this);
  storage_ = Value;
  if (Value) Value->FreeNotification(this);
}

void TCustomKlHeader::SetImages(TCustomImageList* Value) {
  if (images_ == Value) return;
  if (images_) {
    images_->RemoveFreeNotification(this);
    // Unregistered before the pointer is replaced; Notification also comes through here with null
    // when the list is removed.
    images_->UnRegisterChanges(imageListLink_);
  }
  images_ = Value;
  if (Value) {
    Value->FreeNotification(this);
    Value->RegisterChanges(imageListLink_);
  }
  if (!lockHeight_) UpdateHeight();
  if (!inPaint_) Invalidate();
}

// Copies the contents of Value; the header keeps its own collection and Value stays with the
// caller.
void TCustomKlHeader::SetSections(TKlHeaderSections* Value) { sections_->Assign(Value); }

void TCustomKlHeader::SetTracking(bool Value) {
  if (tracking_ == Value) return;
  tracking_ = Value;
  if (!Value && !IsThemeApplied()) {
    hotSection_ = nullptr;
    Invalidate();
  }
}

// --- layout

TKlHeaderSection* TCustomKlHeader::SectionAt(int X) {
  if (!sections_) return nullptr;
  // Tested first and without the scroll offset, because the locked section covers whatever has
  // scrolled beneath it.
  if (lockedSection_ && lockedSection_->Visible() && X >= 0 && X < lockedSection_->Width())
    return lockedSection_;
  int sum = 0;
  for (int p = 0; p < sections_->Count(); ++p) {
    TKlHeaderSection* s = sections_->ItemByPos(p);
    if (!s->Visible()) continue;
    sum += s->Width();
    // The widths are summed unscrolled, so X is shifted to match: at LeftPos 50, an X of 60 means
    // 110 and falls into the second of two sections 100 and 80 wide.
    if (X + leftPos_ < sum) return s;
  }
  return nullptr;
}

TRect TCustomKlHeader::GetSectionRect(int Index) {
  TKlHeaderSection* s = sections_->Item(Index);
  if (!s) return TRect(0, 0, 0, 0);
  int left = s->Left();
  TRect r(left, 0, left + s->Width(), ClientHeight());
  if (s == lockedSection_) {
    // The rectangle is in unscrolled coordinates. The locked section is moved along with the
    // scroll, so that subtracting LeftPos later puts it back at its fixed place.
    r.Left += leftPos_;
    r.Right += leftPos_;
  }
  return r;
}

int TCustomKlHeader::GetSectionsWidth() {
  if (!sections_) return 0;
  int count = sections_->Count();
  // The right edge of the last visible section already includes every visible width before it, so
  // the search runs from the end and stops at the first hit.
  for (int p = count - 1; p >= 0; --p) {
    TKlHeaderSection* s = sections_->ItemByPos(p);
    if (s == lockedSection_ && count != 1) continue;
    if (s->Visible()) return s->Right();
  }
  return 0;
}

// Finds the section whose right edge can be dragged at X. Each section has a zone of 5 pixels at
// either end: the one on the right resizes the section itself, the one on the left its visible
// predecessor.
bool TCustomKlHeader::InResizeArea(int X, TKlHeaderSection*& Section) {
  Section = SectionAt(X);
  if (!Section) {
    if (sections_ && sections_->Count() > 0) {
      TKlHeaderSection* last = sections_->LastVisibleSection();
      if (last) {
        int right = last->Right() - (last == lockedSection_ ? 0 : leftPos_);
        // Past the last section its edge can still be caught for 5 more pixels, which helps when
        // the section has become very narrow.
        if (X < right + 5) {
          Section = last;
          return true;
        }
      }
    }
    Section = nullptr;
    return false;
  }
  // In a section this narrow, two zones of 5 would leave 4 pixels or fewer to click on.
  if (Section->Width() <= 14) return false;
  int left = Section->Left() - (Section == lockedSection_ ? 0 : leftPos_);
  // For a section at 100 that is 80 wide, 175 to 179 resize it and 100 to 104 resize the one
  // before.
  if (X >= left + 5) return X >= left + Section->Width() - 5;
  if (TKlHeaderSection* previous = sections_->GetPrevVisibleSection(Section)) {
    Section = previous;
    return true;
  }
  return false;
}

void TCustomKlHeader::InvalidateFrom(int Index) {
  // Checked before the window is, so a bad index raises even when there is nothing to repaint. An
  // index in range that no section bears is ignored.
  if (Index < 0 || Index >= sections_->Count()) throw EKlHeaderError("Index out of bounds");
  if (!HandleAllocated()) return;
  TKlHeaderSection* s = sections_->Item(Index);
  if (!s) return;
  int left = s == lockedSection_ ? s->Left() : s->Left() - leftPos_;
  // Reaches to the right edge of the window, because a changed width shifts all the sections that
  // follow.
  RECT r{left, 0, ClientWidth(), ClientHeight()};
  windowChanged_ = true;
  InvalidateRect(WindowHandle(), &r, FALSE);
}

void TCustomKlHeader::Invalidate() {
  // EndUpdate looks at this flag to decide whether the window needs an update.
  windowChanged_ = true;
  inherited::Invalidate();
}

int TCustomKlHeader::ComputeHeight() {
  int textHeight = 0;
  for (int p = 0; sections_ && p < sections_->Count(); ++p) {
    TKlHeaderSection* s = sections_->ItemByPos(p);
    if (!s->Visible() || s->Style() != KlhsText) continue;
    int h = 0;
    MeasureSectionWidth(s, nullptr, &h);
    textHeight = std::max(textHeight, h);
  }
  // A caption 20 high asks for 24; images 32 high raise that to 36, and a header that is not flat
  // adds 2 for 38. Without text or images the result is 17, or 19 if not flat.
  int result = std::max(17, textHeight + 4);
  if (images_) result = std::max(result, images_->Height() + 4);
  if (!flat_) result += 2;
  return result;
}

void TCustomKlHeader::UpdateHeight() {
  if (lockHeight_ || !HandleAllocated() || !sections_) return;
  int h = ComputeHeight();
  // The comparison also ends the chain: setting the height brings WM_SIZE, whose handler calls
  // this method again and then finds the height right.
  if (ClientHeight() != h) MoveOwn(this, [&] { SetClientHeight(h); });
}

void TCustomKlHeader::EnsureButtonHeight() {
  if (!sections_ || Height() < 1 || Height() > 16) return;
  for (int p = 0; p < sections_->Count(); ++p) {
    TKlHeaderSection* s = sections_->ItemByPos(p);
    if (s->LookupEnabled() || s->FilterEnabled()) {
      MoveOwn(this, [&] { SetHeight(17); });
      return;
    }
  }
}

// The width left for the resizable sections. It is 0 or negative when the fixed ones fill the
// header, so callers guard their division against 0.
int TCustomKlHeader::GetAvailableWidth() {
  int result = Width();
  for (int p = 0; sections_ && p < sections_->Count(); ++p) {
    TKlHeaderSection* s = sections_->ItemByPos(p);
    if (s->Visible() && !s->Resizable()) result -= s->Width();
  }
  return result;
}

void TCustomKlHeader::ComputeStickyShares() {
  int available = GetAvailableWidth();
  for (int p = 0; p < sections_->Count(); ++p) {
    TKlHeaderSection* s = sections_->ItemByPos(p);
    // Hidden and fixed sections keep the share they had, whereas SetStickySections resets it to 0.
    if (!s->Visible() || !s->Resizable()) continue;
    s->stickyShare_ =
        available == 0 ? 0.0f : static_cast<float>(s->Width()) / static_cast<float>(available);
  }
}

// Makes the visible sections of a sticky header add up to one pixel less than the client width:
// first it shrinks from the right, then returns width to squeezed fixed sections, and lastly lets
// one resizable section take the rest.
void TCustomKlHeader::FitSections(TKlHeaderSection* Excluded) {
  int count = sections_->Count();
  auto shrink = [&](auto Qualifies, bool SaveWidth) {
    for (;;) {
      int sw = GetSectionsWidth(), cw = ClientWidth();
      // A client width of 0 stops the shrinking, or every section would be squeezed to nothing in
      // a header without room.
      if (!(sw >= cw && cw > 0)) return;
      TKlHeaderSection* s = nullptr;
      for (int p = count - 1; p >= 0 && !s; --p) {
        TKlHeaderSection* c = sections_->ItemByPos(p);
        if (c->Visible() && c->width_ > 0 && Qualifies(c)) s = c;
      }
      if (!s) return;
      // Only the first width before squeezing is remembered; a second squeeze must not overwrite
      // it with the smaller one.
      if (SaveWidth && s->savedWidth_ == -1) s->savedWidth_ = s->width_;
      // With sections of 420 in a client width of 400, a section of 50 loses 21 and the sum is
      // 399. One of 10 cannot cover that, drops to 0, and the next pass takes the rest from
      // another. Each pass takes at least 1 pixel, so the loop ends.
      if (s->width_ > sw - cw - 1)
        s->width_ = std::max(0, s->width_ - (sw - cw + 1));
      else
        s->width_ = 0;
    }
  };
  // Resizable sections give way first, then the others (which remember
  // their width to get it back later).
  shrink([&](TKlHeaderSection* s) { return s->Resizable() && s != Excluded; }, false);
  shrink([&](TKlHeaderSection* s) { return !s->Resizable() || s == Excluded; }, true);

  bool stop = false;
  while (!stop && GetSectionsWidth() < ClientWidth() - 1) {
    stop = true;
    for (int p = count - 1; p >= 0; --p) {
      TKlHeaderSection* s = sections_->ItemByPos(p);
      if (!s->Visible() || s->Resizable() || s->savedWidth_ == -1 || s->width_ >= s->savedWidth_)
        continue;
      int sw = GetSectionsWidth(), cw = ClientWidth();
      if (sw >= cw - 1) break;
      // With 369 of 400 used, a section squeezed from 80 to 30 grows by the 30 free pixels to 60
      // and the loop breaks. One that gets back its full width clears the note, and the next may
      // grow.
      s->width_ = std::min(s->width_ + cw - sw - 1, s->savedWidth_);
      if (s->width_ != s->savedWidth_) break;
      s->savedWidth_ = -1;
    }
  }

  for (int p = count - 1; p >= 0; --p) {
    TKlHeaderSection* s = sections_->ItemByPos(p);
    if (s->Visible() && s->Resizable() && s != Excluded) {
      // The rightmost resizable section closes the gap exactly, growing or shrinking but not below
      // 0.
      s->width_ = std::max(0, s->width_ + ClientWidth() - GetSectionsWidth() - 1);
      break;
    }
  }
}

// Adds up the width a section needs for its text, picture and extras, and gives the size of the
// text alone through the two pointers, either of which may be null.
int TCustomKlHeader::MeasureSectionWidth(TKlHeaderSection* Section, int* TextWidth,
                                         int* TextHeight) {
  int w = 10;
  if (Section->Expandable() || Section->LookupEnabled() || Section->FilterEnabled()) w += 8;
  w += 12 + 5;
  int tw = 0, th = 0;
  if (Section->Style() == KlhsOwnerDraw) {
    // Starts at 0, which is what counts when no measuring handler is assigned.
    TPoint size(0, 0);
    DoSectionMeasure(Section, size);
    w += size.X;
    th = size.Y;
  } else {
    if (images_) {
      // An image index of -1 leaves the choice to the picture event. An index outside the list
      // adds no width.
      int image = Section->ImageIndex() == -1 ? DoGetPicture(Section) : Section->ImageIndex();
      if (image >= 0 && image < images_->Count()) w += images_->Width();
    }
    if (Section->Style() == KlhsText) {
      const WideString& text = Section->Text();
      // compare copes with texts shorter than six characters; only the exact lower-case tag at the
      // very start selects HTML measuring.
      if (text.compare(0, 6, L"<html>") == 0) {
        TSize size = measurer_->MeasureHTML(this, text);
        w += size.cx;
        tw = size.cx;
        th = size.cy;
      } else {
        // Without DT_SINGLELINE, line breaks in a caption count, and the height can cover several
        // lines.
        UINT flags = DT_CALCRECT | DT_NOPREFIX | (wrapCaptions_ ? 0 : DT_SINGLELINE);
        TRect r = measurer_->MeasureText(this, text, flags);
        w += r.Right;
        tw = r.Right - r.Left;
        th = r.Bottom;
      }
    }
  }
  if (TextWidth) *TextWidth = tw;
  if (TextHeight) *TextHeight = th;
  return std::max(w, Section->MinWidth());
}

bool TCustomKlHeader::IsLoading() {
  if (ComponentState().Contains(csLoading)) return true;
  if (!Owner()) return false;
  // Loading from storage and a loading owner count as well, but a header without an owner looks
  // only at its own state.
  return storageLoading_ > 0 || Owner()->ComponentState().Contains(csLoading);
}

void TCustomKlHeader::SetIsDesigning(bool Value) {
  if (ComponentState().Contains(csDesigning) != Value) SetDesigning(Value, false);
}

void TCustomKlHeader::Resize() {
  EnsureButtonHeight();
  if (!lockHeight_) {
    // The height is recomputed only when the font or the images no longer fit, so a taller header
    // set by the user of the control is not forced back here.
    int wanted = std::max(ClientHeight(), std::abs(Font()->Height()) + 6);
    if (images_) wanted = std::max(wanted, images_->Height());
    if (wanted != ClientHeight()) UpdateHeight();
  }
  if (stickySections_ && sections_) {
    // While this is set, SetWidth just stores the value and leaves the neighbours, the shares and
    // the repaint alone. It is reset on exceptions too, or later width changes would no longer be
    // shared out.
    inResizeStep_ = true;
    try {
      int cw = ClientWidth();
      // Only a growing header has room to return: fixed sections that FitSections squeezed get
      // their saved width back first, so that the available width below already allows for them.
      if (lastClientWidth_ < cw)
        for (int p = sections_->Count() - 1; p >= 0; --p) {
          TKlHeaderSection* s = sections_->ItemByPos(p);
          if (s->Resizable() || !s->Visible() || s->savedWidth_ == -1) continue;
          s->SetWidth(std::min(s->savedWidth_, cw));
          if (s->width_ == s->savedWidth_) s->savedWidth_ = -1;
        }
      int available = GetAvailableWidth();
      if (available == 0) available = 1;
      for (int p = 0; p < sections_->Count(); ++p) {
        TKlHeaderSection* s = sections_->ItemByPos(p);
        // A share of 0.5 with 500 available asks for 250. SetWidth refuses a result outside the
        // section's limits, and FitSections then levels out that and the rounding.
        if (s->Resizable() && s->Visible())
          s->SetWidth(static_cast<int>(Round(static_cast<double>(s->stickyShare_) * available)));
      }
      FitSections(nullptr);
      lastClientWidth_ = cw;
    } catch (...) {
      inResizeStep_ = false;
      throw;
    }
    inResizeStep_ = false;
  }
  // Comes last, when the section widths are final.
  inherited::Resize();
}

void TCustomKlHeader::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // These styles are applied when the window is created, which is why SetRightAlignedText
  // recreates it.
  if (rightAlignedText_) Params.ExStyle |= WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
}

void TCustomKlHeader::CreateHandle() {
  inherited::CreateHandle();
  // UpdateHeight does nothing without a window, so this is the first chance to fit the height.
  UpdateHeight();
}

void TCustomKlHeader::Dispatch(TMessage& Message) {
  // A moved or sized window may have new parts to paint.
  if (Message.Msg == WM_WINDOWPOSCHANGED) windowChanged_ = true;
  if (HandleHeaderMessage(Message)) return;
  switch (Message.Msg) {
    case CM_FONTCHANGED:
      // The inherited handling goes first, so that the font is settled when the height is
      // measured.
      inherited::Dispatch(Message);
      FontChanged();
      return;
    case WM_SIZE:
      EnsureButtonHeight();
      inherited::Dispatch(Message);
      UpdateHeight();
      return;
  }
  inherited::Dispatch(Message);
}

// --- update bracket

void TCustomKlHeader::BeginUpdate() { ++updateCount_; }

void TCustomKlHeader::EndUpdate() {
  // A surplus call does not take the counter below 0.
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ > 0) return;
  if (deletePending_) {
    // Cleared before the event, so that a handler opening and closing a bracket of its own does
    // not raise it again.
    deletePending_ = false;
    DoSectionDelete(nullptr);
  }
  if (createPending_) {
    createPending_ = false;
    DoSectionCreate(nullptr);
  }
  // Nothing of the header changed: updating the window would only ask the
  // window system for an empty update region.
  if (windowChanged_) Update();
}

void TCustomKlHeader::Update() {
  // Held back inside a bracket; the outermost EndUpdate makes up for it.
  if (updateCount_ > 0) return;
  inherited::Update();
  // Reset only after the painting, so that marks set while it runs are covered by it.
  windowChanged_ = false;
}

// --- notifications

int TCustomKlHeader::DoGetPicture(TKlHeaderSection* Section) {
  // Stays -1, meaning no picture, when no handler is assigned or the handler leaves it alone.
  int image = -1;
  if (OnPictureNeeded) OnPictureNeeded(this, Section, image);
  return image;
}

// This and the Do methods that follow only pass the call on to the event if one is assigned.
// Arguments taken by reference come back unchanged otherwise.
void TCustomKlHeader::DoSectionShowHide(TKlHeaderSection* Section) {
  if (OnSectionShowHide) OnSectionShowHide(this, Section);
}

void TCustomKlHeader::DoSectionDelete(TKlHeaderSection* Section) {
  if (OnSectionDelete) OnSectionDelete(this, Section);
}

void TCustomKlHeader::DoSectionMove(TKlHeaderSection* Section, int OldPos, int NewPos) {
  if (OnSectionMove) OnSectionMove(this, Section, OldPos, NewPos);
}

void TCustomKlHeader::DoSectionResizing(TKlHeaderSection* Section, TKlHResizingStates State,
                                        int Width) {
  if (OnSectionResizing) OnSectionResizing(this, Section, State, Width);
}

void TCustomKlHeader::DoSectionResize(TKlHeaderSection* Section) {
  if (OnSectionResize) OnSectionResize(this, Section);
}

void TCustomKlHeader::DoSectionClick(TKlHeaderSection* Section) {
  if (OnSectionClick) OnSectionClick(this, Section);
}

void TCustomKlHeader::DoSectionDraw(TCanvas* ACanvas, TKlHeaderSection* Section, const TRect& R,
                                    bool Pressed) {
  if (OnSectionDraw) OnSectionDraw(this, ACanvas, Section, R, Pressed);
}

void TCustomKlHeader::DoSectionChange(TKlHeaderSection* Section, TSectionChangeMode Change) {
  if (OnSectionChange) OnSectionChange(this, Section, Change);
}

void TCustomKlHeader::DoSectionExpand(TKlHeaderSection* Section) {
  if (OnSectionExpand) OnSectionExpand(this, Section);
}

void TCustomKlHeader::DoSectionCollapse(TKlHeaderSection* Section) {
  if (OnSectionCollapse) OnSectionCollapse(this, Section);
}

void TCustomKlHeader::DoSectionCreate(TKlHeaderSection* Section) {
  if (OnSectionCreate) OnSectionCreate(this, Section);
}

void TCustomKlHeader::DoHeaderLookup(TKlHeaderSection* Section, AnsiString& Text) {
  if (OnHeaderLookup) OnHeaderLookup(this, Section, Text);
}

void TCustomKlHeader::DoHeaderLookupDone(TKlHeaderSection* Section, const AnsiString& Text,
                                         bool Accepted) {
  if (OnHeaderLookupDone) OnHeaderLookupDone(this, Section, Text, Accepted);
}

void TCustomKlHeader::DoSectionAutoSize(TKlHeaderSection* Section) {
  if (OnSectionAutoSize) OnSectionAutoSize(this, Section);
}

void TCustomKlHeader::DoFilterCall(TKlHeaderSection* Section) {
  if (OnFilterCall) OnFilterCall(this, Section);
}

void TCustomKlHeader::DoSectionMeasure(TKlHeaderSection* Section, TPoint& Size) {
  if (OnSectionMeasure) OnSectionMeasure(this, Section, Size);
}

void TCustomKlHeader::DoHTMLImageNeeded(const WideString& Src, TBitmap*& Image) {
  if (OnHTMLImageNeeded) OnHTMLImageNeeded(this, Src, Image);
}

// --- loading and removal

void TCustomKlHeader::Loaded() {
  inherited::Loaded();
  TCustomForm* form = GetOwnerForm(this);
  if (!form) return;
  for (int p = 0; p < sections_->Count(); ++p) {
    TKlHeaderSection* s = sections_->ItemByPos(p);
    if (s->popupMenuName_.empty()) continue;
    // A name that finds nothing, or a component that is no popup menu, leaves the section without
    // a menu but with the name kept.
    if (auto* menu = dynamic_cast<TPopupMenu*>(form->FindComponent(s->popupMenuName_))) {
      s->popupMenu_ = menu;
      menu->FreeNotification(this);
    }
  }
  bool sticky = stickySections_;
  stickySections_ = false;
  // Repeated through the setter, which computes the shares from the loaded widths unless
  // IsLoading() still holds.
  SetStickySections(sticky);
  if (rightAlignedOrder_) {
    // The setter ignores an unchanged value, so the flag is cleared first to make it reverse the
    // list.
    rightAlignedOrder_ = false;
    SetRightAlignedOrder(true);
  }
  UpdateHeight();
}

void TCustomKlHeader::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == storage_) storage_ = nullptr;
  // The setter is used here because it also unregisters the link and fits the height.
  if (images_ && AComponent == images_) SetImages(nullptr);
  if (imageForm_ && AComponent == imageForm_) {
    // Cleared directly rather than through SetImageForm, which would unregister from a form
    // already on its way out and recreate the window.
    imageForm_ = nullptr;
    Invalidate();
  }
  if (sections_ && dynamic_cast<TPopupMenu*>(AComponent))
    for (int p = 0; p < sections_->Count(); ++p) {
      TKlHeaderSection* s = sections_->ItemByPos(p);
      // Several sections may share one menu, so the search does not stop at the first.
      if (s->popupMenu_ == AComponent) s->popupMenu_ = nullptr;
    }
}

// ---------------------------------------------------------------------------
// TKlHeader

const TPropTable& TKlHeader::PublishedProperties() {
  using M = TKlHeader;
  // Built on the first call and kept until the program ends, so the reference returned stays
  // valid. MakePropTable joins these entries to the inherited ones.
  static const TPropInfo props[] = {
      Published<&M::ActiveFilterColor, &M::SetActiveFilterColor>("ActiveFilterColor").Default(0),
      Published<&M::AllowDrag, &M::SetAllowDrag>("AllowDrag").Default(true),
      Published<&M::DefaultWidth, &M::SetDefaultWidth>("DefaultWidth").Default(120),
      Published<&M::MoveOnDrag, &M::SetMoveOnDrag>("MoveOnDrag").Default(false),
      Published<&M::FilterColor, &M::SetFilterColor>("FilterColor").Default(clBtnText),
      Published<&M::Flat, &M::SetFlat>("Flat").Default(false),
      Published<&M::Images, &M::SetImages>("Images"),
      Published<&M::ImageForm, &M::SetImageForm>("ImageForm"),
      Published<&M::InvertSortArrows, &M::SetInvertSortArrows>("InvertSortArrows").Default(false),
      Published<&M::LockHeight, &M::SetLockHeight>("LockHeight").Default(false),
      Published<&M::ResizeOnDrag, &M::SetResizeOnDrag>("ResizeOnDrag").Default(false),
      Published<&M::RightAlignedText, &M::SetRightAlignedText>("RightAlignedText").Default(false),
      Published<&M::RightAlignedOrder, &M::SetRightAlignedOrder>("RightAlignedOrder")
          .Default(false),
      Published<&M::Sections, &M::SetSections>("Sections"),
      Published<&M::StickySections, &M::SetStickySections>("StickySections").Default(false),
      Published<&M::Tracking, &M::SetTracking>("Tracking").Default(true),
      Published<&M::Storage, &M::SetStorage>("Storage"),
      Published<&M::StoragePath, &M::SetStoragePath>("StoragePath"),
      Published<&M::UseXPThemes, &M::SetUseXPThemes>("UseXPThemes").Default(true),
      Published<&M::WrapCaptions, &M::SetWrapCaptions>("WrapCaptions").Default(false),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

}  // namespace kl

KL_CLASS_IMPL(kl::TKlHeaderSection)
KL_CLASS_IMPL(kl::TKlHeaderSections)
KL_CLASS_IMPL(kl::TCustomKlHeader)
KL_CLASS_IMPL(kl::TKlHeader)

/*
 * Lets visual elements take colours, fonts and bitmaps from shared style components. A styles
 * collection maps numeric indexes to styles and may fall back on a style sheet, whose own
 * collection may name a further sheet, so lookups climb a chain. Changes run the other way: a
 * style tells the collections listening to it, each translates the style into its indexes, and a
 * collection belonging to a sheet passes each index on to the sheet's users. Links are kept on
 * both sides, so destruction first unhooks users and only then frees what they pointed to.
 * Repositories group styles and sheets and free those still listed when they go.
 */
#include "kxStyles.h"

#include <algorithm>

#include "ClassRegistry.h"
#include "Filer.h"
#include "SysUtils.h"

namespace {

// Does nothing when the item is absent, which lets the teardown code below call it again for an
// item that may already have left. One erase is enough for lists filled through AddItem, since
// they hold no duplicates.
template <class T>
void RemoveItem(std::vector<T*>& List, T* Item) {
  auto it = std::find(List.begin(), List.end(), Item);
  if (it != List.end()) List.erase(it);
}

template <class T>
void AddItem(std::vector<T*>& List, T* Item) {
  if (std::find(List.begin(), List.end(), Item) == List.end()) List.push_back(Item);
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxCustomStyle

void TkxCustomStyle::BeforeDestruction() {
  // Each user drops its pairs of this style, each drop telling its index.
  while (!listeners_.empty()) {
    TkxCustomStyles* styles = listeners_.back();
    // Popped before the call, so the loop ends whatever the listener does; the DetachStyles at the
    // end of HandleStyleRemoved then normally finds nothing to remove.
    listeners_.pop_back();
    styles->HandleStyleRemoved(this);
  }
  SetStyleRepository(nullptr);
  inherited::BeforeDestruction();
}

// Keeps both sides of the link in step: the style leaves the old repository's list before it joins
// the new one, and nil just takes it out.
void TkxCustomStyle::SetStyleRepository(TkxStyleRepository* ARepository) {
  if (repository_ == ARepository) return;
  if (repository_) RemoveItem(repository_->styles_, this);
  repository_ = ARepository;
  if (repository_) AddItem(repository_->styles_, this);
}

TComponent* TkxCustomStyle::GetParentComponent() const { return repository_; }

void TkxCustomStyle::SetParentComponent(TComponent* Value) {
  SetStyleRepository(As<TkxStyleRepository>(Value));
}

void TkxCustomStyle::NotifyListeners() {
  // By index: a listener may stop listening while it is told.
  for (int i = static_cast<int>(listeners_.size()) - 1; i >= 0; --i) {
    // One call may remove several listeners. With three listeners, if the call for 2 leaves only
    // one, index 1 is skipped and index 0 is still told.
    if (i >= static_cast<int>(listeners_.size())) continue;
    listeners_[i]->HandleStyleChanged(this);
  }
}

void TkxCustomStyle::AttachStyles(TkxCustomStyles* AStyles) { AddItem(listeners_, AStyles); }

void TkxCustomStyle::DetachStyles(TkxCustomStyles* AStyles) { RemoveItem(listeners_, AStyles); }

// ---------------------------------------------------------------------------
// TkxStyle

TkxStyle::TkxStyle(TComponent* AOwner) : TkxCustomStyle(AOwner) {
  bitmap_ = Create<TBitmap>();
  // The handlers catch edits made directly on the bitmap or font object, which no setter of this
  // class would see.
  bitmap_->OnChange = TNotifyEvent(this, &TkxStyle::BitmapChanged);
  font_ = Create<TFont>();
  font_->OnChange = TNotifyEvent(this, &TkxStyle::FontChanged);
}

TkxStyle::~TkxStyle() {
  FreeAndNil(font_);
  FreeAndNil(bitmap_);
}

void TkxStyle::Assign(TPersistent* Source) {
  if (Is<TkxStyle>(Source)) {
    auto* s = static_cast<TkxStyle*>(Source);
    SetBitmap(s->Bitmap());
    SetColor(s->Color());
    SetFont(s->Font());
    SetTextColor(s->TextColor());
    // Must come last: the setters above and the change handlers alter the flags themselves. A
    // source may hold a colour whose svColor flag was switched off through SetAssignedValues, and
    // only this final copy reproduces that.
    SetAssignedValues(s->AssignedValues());
    return;
  }
  inherited::Assign(Source);
}

// Clears the flag of the font but leaves the font object as it was; without svFont,
// ResolveViewParams ignores it. The colours are written directly to the fields, so they cause one
// shared notification here instead of one each.
void TkxStyle::ResetValues() {
  assigned_.Clear();
  bitmap_->Assign(nullptr);
  color_ = clDefault;
  textColor_ = clDefault;
  NotifyListeners();
}

void TkxStyle::SetAssignedValues(TkxStyleValues Value) {
  if (assigned_ == Value) return;
  assigned_ = Value;
  NotifyListeners();
}

// clDefault stands for "not set": going from clDefault to clRed includes the flag, going back
// excludes it. Setting the value already held returns early and leaves the flag as it is, even if
// SetAssignedValues had changed it.
void TkxStyle::SetColorValue(TColor& Field, TColor Value, TkxStyleValue Flag) {
  if (Field == Value) return;
  Field = Value;
  if (Value == clDefault)
    assigned_.Exclude(Flag);
  else
    assigned_.Include(Flag);
  NotifyListeners();
}

void TkxStyle::SetColor(TColor Value) { SetColorValue(color_, Value, svColor); }

void TkxStyle::SetTextColor(TColor Value) { SetColorValue(textColor_, Value, svTextColor); }

void TkxStyle::BitmapChanged(TObject* Sender) {
  (void)Sender;
  if (bitmap_->Empty())
    assigned_.Exclude(svBitmap);
  else
    assigned_.Include(svBitmap);
  NotifyListeners();
}

// A font has no empty state as a bitmap has, so every reported change marks it assigned; the flag
// goes only through ResetValues or SetAssignedValues.
void TkxStyle::FontChanged(TObject* Sender) {
  (void)Sender;
  assigned_.Include(svFont);
  NotifyListeners();
}

const TPropTable& TkxStyle::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxStyle::AssignedValues, &TkxStyle::SetAssignedValues>("AssignedValues")
          .Default(TkxStyleValues()),
      Published<&TkxStyle::Color, &TkxStyle::SetColor>("Color")
          .StoredIf<&TkxStyle::IsColorStored>(),
      Published<&TkxStyle::Bitmap, &TkxStyle::SetBitmap>("Bitmap")
          .StoredIf<&TkxStyle::IsBitmapStored>(),
      Published<&TkxStyle::Font, &TkxStyle::SetFont>("Font").StoredIf<&TkxStyle::IsFontStored>(),
      Published<&TkxStyle::TextColor, &TkxStyle::SetTextColor>("TextColor")
          .StoredIf<&TkxStyle::IsTextColorStored>(),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxStyleRepository

void TkxStyleRepository::BeforeDestruction() {
  // Each frees itself out of the lists.
  while (!styles_.empty()) {
    TkxCustomStyle* style = styles_.back();
    style->Free();
    // Free normally removes the style from the list through SetStyleRepository(nullptr). This uses
    // only the pointer's value, not the freed object, and makes sure the loop moves on.
    RemoveItem(styles_, style);
  }
  while (!sheets_.empty()) {
    TkxCustomStyleSheet* sheet = sheets_.back();
    sheet->Free();
    RemoveItem(sheets_, sheet);
  }
  inherited::BeforeDestruction();
}

void TkxStyleRepository::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // Walks copies, so Proc may add or remove entries in the repository meanwhile. Styles and sheets
  // with an owner other than Root are left out.
  for (TkxCustomStyle* style : std::vector<TkxCustomStyle*>(styles_))
    if (style->Owner() == Root) Proc(style);
  for (TkxCustomStyleSheet* sheet : std::vector<TkxCustomStyleSheet*>(sheets_))
    if (sheet->Owner() == Root) Proc(sheet);
}

TkxCustomStyle* TkxStyleRepository::NewStyle(TkxCustomStyleClass AStyleClass) {
  return NewStyleOwnedBy(AStyleClass, this);
}

TkxCustomStyle* TkxStyleRepository::NewStyleOwnedBy(TkxCustomStyleClass AStyleClass,
                                                    TComponent* AOwner) {
  TComponent* component = AStyleClass->Create(AOwner);
  if (!Is<TkxCustomStyle>(component)) {
    // The class reference can create any component, so the result is checked; a wrong object is
    // freed before the error is raised, or it would stay behind with AOwner.
    component->Free();
    InvalidCastError(AStyleClass, &TkxCustomStyle::StaticClass());
  }
  auto* style = static_cast<TkxCustomStyle*>(component);
  style->SetStyleRepository(this);
  return style;
}

TkxCustomStyleSheet* TkxStyleRepository::NewStyleSheet(TkxCustomStyleSheetClass AStyleSheetClass) {
  return NewStyleSheetOwnedBy(AStyleSheetClass, this);
}

TkxCustomStyleSheet* TkxStyleRepository::NewStyleSheetOwnedBy(
    TkxCustomStyleSheetClass AStyleSheetClass, TComponent* AOwner) {
  TComponent* component = AStyleSheetClass->Create(AOwner);
  if (!Is<TkxCustomStyleSheet>(component)) {
    component->Free();
    InvalidCastError(AStyleSheetClass, &TkxCustomStyleSheet::StaticClass());
  }
  auto* sheet = static_cast<TkxCustomStyleSheet*>(component);
  sheet->SetStyleRepository(this);
  return sheet;
}

// ---------------------------------------------------------------------------
// TkxCustomStyles

TkxCustomStyles::~TkxCustomStyles() {
  // Set first so that NotifyChanged returns at once during the teardown below.
  destroying_ = true;
  while (!items_.empty()) {
    TkxCustomStyle* style = items_.back().Style;
    items_.pop_back();
    // A style may stand under several indexes but lists this collection once. With one style at 0
    // and 3, popping 3 keeps the link and popping 0 ends it.
    if (!UsesStyle(style)) style->DetachStyles(this);
  }
  SetStyleSheet(nullptr);
}

void TkxCustomStyles::Assign(TPersistent* Source) {
  if (Is<TkxCustomStyles>(Source)) {
    SetStyleSheet(static_cast<TkxCustomStyles*>(Source)->StyleSheet());
    return;
  }
  inherited::Assign(Source);
}

// Binary search that relies on items_ being sorted by index with one pair per index. On failure
// Position is where the index belongs: for 5 among 1, 4, 7 it ends at 2, just before 7.
bool TkxCustomStyles::FindPair(int Index, int& Position) const {
  int low = 0, high = static_cast<int>(items_.size()) - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    int c = items_[mid].Index;
    if (c == Index) {
      Position = mid;
      return true;
    }
    if (c < Index)
      low = mid + 1;
    else
      high = mid - 1;
  }
  Position = low;
  return false;
}

// An own pair wins over the sheet, and the sheet's collection repeats the same search up its
// chain. While the owner is being written the sheet is not asked, so inherited styles do not
// appear as the object's own.
TkxCustomStyle* TkxCustomStyles::GetStyle(int Index) const {
  int position;
  if (FindPair(Index, position)) return items_[position].Style;
  if (styleSheet_) {
    TPersistent* owner = Owner();
    bool writing = Is<TComponent>(owner) &&
                   static_cast<TComponent*>(owner)->ComponentState().Contains(csWriting);
    if (!writing) return styleSheet_->Styles()->GetStyle(Index);
  }
  return nullptr;
}

bool TkxCustomStyles::UsesStyle(TkxCustomStyle* AStyle) const {
  for (const TkxStylesPair& p : items_)
    if (p.Style == AStyle) return true;
  return false;
}

void TkxCustomStyles::SetStyle(int Index, TkxCustomStyle* Style) {
  // The comparison includes the sheet's answer: assigning a style that is already inherited adds
  // no pair.
  if (Style == GetStyle(Index)) return;
  int position;
  if (FindPair(Index, position)) {
    TkxCustomStyle* old = items_[position].Style;
    if (Style)
      items_[position].Style = Style;
    else
      items_.erase(items_.begin() + position);
    // Another index may still use the old style: keep listening then.
    if (!UsesStyle(old)) old->DetachStyles(this);
    if (Style) Style->AttachStyles(this);
    NotifyChanged(Index);
  } else if (Style) {
    // Inserting at the position FindPair returned keeps the list sorted. A nil style for an index
    // without a pair falls through both branches and changes nothing.
    items_.insert(items_.begin() + position, TkxStylesPair{Index, Style});
    Style->AttachStyles(this);
    NotifyChanged(Index);
  }
}

// Refuses the sheet this collection belongs to, sheets whose styles class is not exactly this
// class, and cycles. If sheet A uses B, asking B's collection to use A walks from A to B, meets
// its own sheet and is refused; without this, GetStyle and NotifyChanged could recurse endlessly.
bool TkxCustomStyles::AcceptsStyleSheet(TkxCustomStyleSheet* Value) const {
  if (!Value) return true;
  if (Value == ownerStyleSheet_ || Value->GetStylesClass() != ClassType()) return false;
  if (ownerStyleSheet_)
    for (TkxCustomStyleSheet* s = Value->Styles()->StyleSheet(); s; s = s->Styles()->StyleSheet())
      if (s == ownerStyleSheet_) return false;
  return true;
}

namespace {

// The indexes held along a chain of sheets, each once, in the order first met.
void CollectChainIndexes(TkxCustomStyleSheet* Sheet, std::vector<int>& Indexes) {
  for (; Sheet; Sheet = Sheet->Styles()->StyleSheet()) {
    TkxCustomStyles* styles = Sheet->Styles();
    for (int i = 0; i < styles->GetCount(); ++i) {
      int index = styles->GetPair(i).Index;
      if (std::find(Indexes.begin(), Indexes.end(), index) == Indexes.end())
        Indexes.push_back(index);
    }
  }
}

}  // namespace

// A refused sheet is ignored silently and the old one stays. Indexes of both chains are gathered,
// since one may lose its style and another gain one: old 1, 2 and new 2, 5 give 1, 2, 5. They are
// told only after the switch, so that whoever reacts reads the new styles.
void TkxCustomStyles::SetStyleSheet(TkxCustomStyleSheet* Value) {
  if (Value == styleSheet_ || !AcceptsStyleSheet(Value)) return;
  std::vector<int> indexes;
  if (styleSheet_) {
    styleSheet_->RemoveUser(this);
    if (!destroying_) CollectChainIndexes(styleSheet_, indexes);
  }
  styleSheet_ = Value;
  if (styleSheet_) {
    styleSheet_->AddUser(this);
    CollectChainIndexes(styleSheet_, indexes);
  }
  for (int index : indexes) NotifyChanged(index);
}

void TkxCustomStyles::NotifyChanged(int Index) {
  if (destroying_) return;
  StyleValueChanged(Index);
  // Carries the change to collections using this sheet, and through their own sheets further down
  // the chain. AcceptsStyleSheet keeps that chain free of cycles.
  if (ownerStyleSheet_) ownerStyleSheet_->NotifyUsers(Index);
}

void TkxCustomStyles::HandleStyleChanged(TkxCustomStyle* AStyle) {
  // The indexes are copied first because NotifyChanged may lead to changes in items_.
  std::vector<int> indexes;
  for (const TkxStylesPair& p : items_)
    if (p.Style == AStyle) indexes.push_back(p.Index);
  for (int index : indexes) NotifyChanged(index);
}

void TkxCustomStyles::HandleStyleRemoved(TkxCustomStyle* AStyle) {
  for (int i = static_cast<int>(items_.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(items_.size()) || items_[i].Style != AStyle) continue;
    int index = items_[i].Index;
    // Erased before the notification, so a reaction that asks for this index no longer gets the
    // departing style from this pair. The notification may shorten items_, hence the range check
    // at the top of the loop.
    items_.erase(items_.begin() + i);
    NotifyChanged(index);
  }
  AStyle->DetachStyles(this);
}

// ---------------------------------------------------------------------------
// TkxStyles

void TkxStyles::FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) {
  (void)AData;
  AParams.Bitmap = nullptr;
  // Records the highest index whose defaults were requested; FontChanged scans up to it. An
  // override that does not call this version leaves its indexes unrecorded.
  if (Index > maxDefaultParamsIndex_) maxDefaultParamsIndex_ = Index;
}

namespace {

bool HasValue(TkxCustomStyle* AStyle, TkxStyleValue Value) {
  return Is<TkxStyle>(AStyle) && static_cast<TkxStyle*>(AStyle)->AssignedValues().Contains(Value);
}

// Unchecked cast: call it only once HasValue has returned true for the same style.
TkxStyle* AsStyle(TkxCustomStyle* AStyle) { return static_cast<TkxStyle*>(AStyle); }

}  // namespace

bool TkxStyles::UsesDefaultFont(int Index) { return !HasValue(GetValue(Index), svFont); }

TBitmap* TkxStyles::GetAssignedBitmap(int Index) {
  TkxCustomStyle* style = GetValue(Index);
  // The flag alone is not enough, since SetAssignedValues can set svBitmap while the bitmap is
  // empty.
  if (HasValue(style, svBitmap) && !AsStyle(style)->Bitmap()->Empty())
    return AsStyle(style)->Bitmap();
  return nullptr;
}

// Each value is settled separately, in the order AStyle, the style found for Index, the defaults.
// If AStyle assigns only a colour and the index's style a colour and a font, the result has
// AStyle's colour, the other's font and the default text colour.
void TkxStyles::ResolveViewParams(int Index, TObject* AData, TkxCustomStyle* AStyle,
                                  TkxViewParams& AParams) {
  TkxCustomStyle* s = GetStyle(Index);
  AParams = TkxViewParams();
  if (bitmapInViewParams_) {
    if (HasValue(AStyle, svBitmap))
      AParams.Bitmap = AsStyle(AStyle)->Bitmap();
    else if (HasValue(s, svBitmap))
      AParams.Bitmap = AsStyle(s)->Bitmap();
  }
  if (HasValue(AStyle, svColor))
    AParams.Color = AsStyle(AStyle)->Color();
  else if (HasValue(s, svColor))
    AParams.Color = AsStyle(s)->Color();
  if (HasValue(AStyle, svFont))
    AParams.Font = AsStyle(AStyle)->Font();
  else if (HasValue(s, svFont))
    AParams.Font = AsStyle(s)->Font();
  if (HasValue(AStyle, svTextColor))
    AParams.TextColor = AsStyle(AStyle)->TextColor();
  else if (HasValue(s, svTextColor))
    AParams.TextColor = AsStyle(s)->TextColor();
  // Null and clDefault mean still unset, so defaults are requested only when something is missing.
  // A style that assigns clDefault explicitly therefore also ends up with the default colour.
  bool unset = (bitmapInViewParams_ && !AParams.Bitmap) || AParams.Color == clDefault ||
               !AParams.Font || AParams.TextColor == clDefault;
  if (!unset) return;
  TkxViewParams defaults;
  FillDefaultParams(Index, AData, defaults);
  if (!AParams.Bitmap) AParams.Bitmap = defaults.Bitmap;
  if (AParams.Color == clDefault) AParams.Color = defaults.Color;
  if (!AParams.Font) AParams.Font = defaults.Font;
  if (AParams.TextColor == clDefault) AParams.TextColor = defaults.TextColor;
}

void TkxStyles::FontChanged(TObject* Sender, TFont* AFont) {
  (void)Sender;
  for (int i = 0; i <= maxDefaultParamsIndex_; ++i) {
    if (!UsesDefaultFont(i)) continue;
    TkxViewParams defaults;
    // AData is nil here, so overrides of FillDefaultParams must cope without it. Only indexes
    // whose default is this very font object are told; the fonts' contents are not compared.
    FillDefaultParams(i, nullptr, defaults);
    if (defaults.Font == AFont) NotifyChanged(i);
  }
}

// ---------------------------------------------------------------------------
// TkxCustomStyleSheet

TkxCustomStyleSheet::TkxCustomStyleSheet(TComponent* AOwner)
    : TkxComponent(AOwner), builtIn_(ComponentState().Contains(csDesigning)) {}

void TkxCustomStyleSheet::AfterConstruction() {
  inherited::AfterConstruction();
  // Created here, not in the constructor, because only now is the object fully built and an
  // overriding GetStylesClass in effect. Until this has run, styles_ must not be used.
  TkxInterfacedPersistent* styles = GetStylesClass()->Create(this);
  if (!Is<TkxCustomStyles>(styles)) {
    styles->Free();
    InvalidCastError(GetStylesClass(), &TkxCustomStyles::StaticClass());
  }
  styles_ = static_cast<TkxCustomStyles*>(styles);
  styles_->ownerStyleSheet_ = this;
}

// Users are released while styles_ still exists, because SetStyleSheet reads the indexes of the
// sheet being left; the destructor frees the collection afterwards.
void TkxCustomStyleSheet::BeforeDestruction() {
  if (!ComponentState().Contains(csDestroying)) Destroying();
  while (!users_.empty()) {
    TkxCustomStyles* user = users_.back();
    user->SetStyleSheet(nullptr);
    RemoveUser(user);  // in case the user could not let go
  }
  SetStyleRepository(nullptr);
  inherited::BeforeDestruction();
}

TkxCustomStyleSheet::~TkxCustomStyleSheet() { FreeAndNil(styles_); }

TkxCustomStylesClass TkxCustomStyleSheet::GetStylesClass() const {
  return &TkxCustomStyles::StaticClass();
}

void TkxCustomStyleSheet::Assign(TPersistent* Source) {
  if (Is<TkxCustomStyleSheet>(Source)) {
    auto* s = static_cast<TkxCustomStyleSheet*>(Source);
    // Caption() answers the source's name when it has no caption of its own, so that name becomes
    // the caption here unless it matches this sheet's name.
    SetCaption(s->Caption());
    SetStyles(s->Styles());
    return;
  }
  inherited::Assign(Source);
}

void TkxCustomStyleSheet::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // The built-in flag is not a published property, so it is streamed by hand; the final true has
  // it written whatever its value.
  Filer->DefineProperty("BuiltIn", TReaderProc(this, &TkxCustomStyleSheet::ReadBuiltIn),
                        TWriterProc(this, &TkxCustomStyleSheet::WriteBuiltIn), true);
}

void TkxCustomStyleSheet::ReadBuiltIn(TReader* Reader) { builtIn_ = Reader->ReadBoolean(); }

void TkxCustomStyleSheet::WriteBuiltIn(TWriter* Writer) { Writer->WriteBoolean(builtIn_); }

AnsiString TkxCustomStyleSheet::Caption() const { return caption_.empty() ? Name() : caption_; }

// An empty caption_ means "follow the component name". For a sheet named Sheet1, setting "SHEET1"
// clears the field, Caption() returns "Sheet1", and a later renaming shows through.
void TkxCustomStyleSheet::SetCaption(const AnsiString& Value) {
  if (Value == caption_) return;
  if (SameText(Value, Name()))
    caption_.clear();
  else
    caption_ = Value;
}

void TkxCustomStyleSheet::SetStyleRepository(TkxStyleRepository* ARepository) {
  if (repository_ == ARepository) return;
  if (repository_) RemoveItem(repository_->sheets_, this);
  repository_ = ARepository;
  if (repository_) AddItem(repository_->sheets_, this);
}

TComponent* TkxCustomStyleSheet::GetParentComponent() const { return repository_; }

void TkxCustomStyleSheet::SetParentComponent(TComponent* Value) {
  SetStyleRepository(As<TkxStyleRepository>(Value));
}

void TkxCustomStyleSheet::AddUser(TkxCustomStyles* AStyles) { AddItem(users_, AStyles); }

void TkxCustomStyleSheet::RemoveUser(TkxCustomStyles* AStyles) { RemoveItem(users_, AStyles); }

void TkxCustomStyleSheet::NotifyUsers(int Index) {
  for (std::size_t i = 0; i < users_.size(); ++i) users_[i]->NotifyChanged(Index);
  RefreshComponentLinks();
}

// Adds the owners of styles that live outside this sheet's own owner, each once, so that
// references across containers are known. A sheet without an owner has nothing to compare against
// and adds none.
void TkxCustomStyleSheet::CollectLinkedComponents(TList* List) {
  inherited::CollectLinkedComponents(List);
  if (!Owner()) return;
  for (int i = 0; i < styles_->GetCount(); ++i) {
    TComponent* owner = styles_->GetPair(i).Style->Owner();
    if (owner && owner != Owner() && List->IndexOf(owner) < 0) List->Add(owner);
  }
}

const TPropTable& TkxCustomStyleSheet::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxCustomStyleSheet::Caption, &TkxCustomStyleSheet::SetCaption>("Caption")
          .StoredIf<&TkxCustomStyleSheet::IsCaptionStored>(),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Start-up

void InitializeStyles() { RegisterClass(&TkxStyle::StaticClass()); }

// Counterpart of InitializeStyles, which registers the class so that streams can find it by name.
void FinalizeStyles() { UnRegisterClass(&TkxStyle::StaticClass()); }

KL_CLASS_IMPL(TkxCustomStyle)
KL_CLASS_IMPL(TkxStyle)
KL_CLASS_IMPL(TkxStyleRepository)
KL_CLASS_IMPL(TkxCustomStyles)
KL_CLASS_IMPL(TkxStyles)
KL_CLASS_IMPL(TkxCustomStyleSheet)

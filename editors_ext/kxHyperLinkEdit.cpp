/*
 * Decides when the text of a link editor is started and what the shell gets to see of it. The
 * properties hold the settings; the view data copies them into the view info, which paints from
 * those copies, while the live editor reads its active properties directly. Mouse and key handlers
 * meet in DoStart, which prefers the event and otherwise lets HyperLinkTarget sort the text into
 * open, refuse or nothing. Inherited mouse handlers and the start event can run foreign code that
 * frees the editor, so the handlers check a live token or touch no member afterwards.
 */
#include "kxHyperLinkEdit.h"

#include <algorithm>

#include "Cursors.h"
#include "Forms.h"
#include "UIService.h"
#include "kxEditConsts.h"
#include "kxEditGuard.h"
#include "kxVariants.h"

namespace {

// Makes the editor selectable by its properties class in the registry of edit properties;
// kxHyperLinkEditUnit runs it at start-up.
void InitializeHyperLinkEdit() {
  GetRegisteredEditProperties()->Register(&TkxHyperLinkEditProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryHyperLinkItem));
}

// The cast matters where char is signed: a byte from 0x80 up would be negative there and count as
// blank. Tabs, line breaks and other control characters are blanks too.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

// Compares ASCII ranges instead of asking the locale, so an accented letter is no scheme
// character.
bool IsSchemeChar(char C) {
  const auto c = static_cast<unsigned char>(C);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

}  // namespace

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxHyperLinkEditUnit{"kxHyperLinkEdit", InitializeHyperLinkEdit, nullptr};

// Classifies in three steps: trim, judge a scheme if there is one, else judge a bare host name.
// The original text is kept apart from the trimmed copy because a text with an accepted scheme is
// passed on unchanged.
TkxHyperLinkTarget HyperLinkTarget(const AnsiString& AText, AnsiString& ALink) {
  // Cleared first, so that a blank or refused text leaves no link from an earlier call in the
  // caller's string.
  ALink.clear();
  size_t first = 0;
  while (first < AText.size() && IsBlank(AText[first])) ++first;
  size_t last = AText.size();
  while (last > first && IsBlank(AText[last - 1])) --last;
  if (first == last) return hltNone;
  const AnsiString trimmed = AText.substr(first, last - first);
  const size_t colon = trimmed.find(':');
  // Whatever stands before the first colon counts as a scheme if it has scheme characters alone.
  // "C:\file" therefore has the scheme "c" and "host:8080" the scheme "host", and both are refused
  // below. With a leading colon or another character before it, the text goes on to the host name
  // test, where the colon refuses it.
  if (colon != AnsiString::npos && colon > 0 &&
      std::all_of(trimmed.begin(), trimmed.begin() + static_cast<std::ptrdiff_t>(colon),
                  IsSchemeChar)) {
    // Lower case for the comparison, so "HTTP" and "http" are the same scheme. This is an allow
    // list: a scheme not named here is refused, and a new one has to be added here before the
    // shell gets it.
    const AnsiString scheme = LowerCase(trimmed.substr(0, colon));
    if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "mailto")
      return hltRefused;
    ALink = AText;
    return hltOpen;
  }
  // A bare host name: anything that looks like a path or a command line is
  // no web address.
  if (trimmed.find_first_of("\\:") != AnsiString::npos ||
      std::any_of(trimmed.begin(), trimmed.end(), IsBlank))
    return hltRefused;
  // The explicit scheme makes the shell treat the name as a web address and not look for a file or
  // program of that name.
  ALink = "http://" + trimmed;
  return hltOpen;
}

// ---------------------------------------------------------------------------
// TkxCustomHyperLinkEditProperties

void TkxCustomHyperLinkEditProperties::AfterConstruction() {
  TkxCustomTextEditProperties::AfterConstruction();
  // Set after the inherited step so that this value stands. It has to agree with the default of
  // AutoSelect in the published table.
  SetAutoSelect(false);
}

TkxCustomEditViewDataClass TkxCustomHyperLinkEditProperties::ClassGetViewDataClass() {
  return &TkxHyperLinkEditViewData::StaticClass();
}

TkxContainerViewInfoClass TkxCustomHyperLinkEditProperties::ClassGetViewInfoClass() {
  return &TkxHyperLinkEditViewInfo::StaticClass();
}

TkxCustomEditClass TkxHyperLinkEditProperties::ClassGetContainerClass() {
  return &TkxHyperLinkEdit::StaticClass();
}

// A source of another class is left to the inherited Assign. For a hyperlink source, the scope
// guard ends the update block even if a setter throws, so the properties don't stay locked.
void TkxCustomHyperLinkEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TkxCustomHyperLinkEditProperties*>(Source);
  if (!source) {
    TkxCustomTextEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  TkxEditScopeExit end([this] { EndUpdate(); });
  TkxCustomTextEditProperties::Assign(Source);
  SetLinkColor(source->LinkColor());
  SetSingleClick(source->SingleClick());
  SetStartKey(source->StartKey());
  OnStartClick = source->OnStartClick;
}

// An equal value returns early, so Changed is raised for real changes alone.
void TkxCustomHyperLinkEditProperties::SetSingleClick(bool Value) {
  if (singleClick_ == Value) return;
  singleClick_ = Value;
  Changed();
}

void TkxCustomHyperLinkEditProperties::SetLinkColor(TColor Value) {
  if (linkColor_ == Value) return;
  linkColor_ = Value;
  Changed();
}

// Adds the hot-track flag to the inherited ones, so the result follows the current SingleClick
// setting at the time of the call.
uint16_t TkxCustomHyperLinkEditProperties::GetSupportedOperations() {
  uint16_t result = TkxCustomTextEditProperties::GetSupportedOperations();
  if (singleClick_) result |= esoAlwaysHotTrack;
  return result;
}

// The table is built on the first call and shared afterwards. The defaults repeat the initial
// field values: blue, no single click, and 16397, which is 16384 for Ctrl plus 13 for Enter.
// Change a field's initial value and its default together, or a property left out of a stored form
// comes back with the wrong value.
const TPropTable& TkxHyperLinkEditProperties::PublishedProperties() {
  using P = TkxHyperLinkEditProperties;
  static constexpr TPropInfo props[] = {
      Published<&P::GetAlignment, &P::SetAlignment>("Alignment").StoredIf<&P::IsAlignmentStored>(),
      Published<&P::AutoSelect, &P::SetAutoSelect>("AutoSelect").Default(false),
      Published<&P::LinkColor, &P::SetLinkColor>("LinkColor").Default(clBlue),
      Published<&P::LookupItems, &P::SetLookupItems>("LookupItems"),
      Published<&P::LookupItemsSorted, &P::SetLookupItemsSorted>("LookupItemsSorted")
          .Default(false),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::SingleClick, &P::SetSingleClick>("SingleClick").Default(false),
      Published<&P::StartKey, &P::SetStartKey>("StartKey").Default(16397),
      Published<&P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing>(
          "UseLeftAlignmentOnEditing")
          .Default(true),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnStartClick, &P::OnStartClick>("OnStartClick"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// View data and view info

void TkxHyperLinkEditViewData::Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                         int Button, TShiftState Shift,
                                         TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  auto* vi = static_cast<TkxHyperLinkEditViewInfo*>(AViewInfo);
  // Copied before the inherited calculation, because HasHotButton and PrepareCanvasFont read these
  // fields and must not see values from an earlier calculation.
  if (auto* properties = dynamic_cast<TkxCustomHyperLinkEditProperties*>(Properties)) {
    vi->LinkColor = properties->LinkColor();
    vi->SingleClick = properties->SingleClick();
  }
  TkxCustomTextEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo,
                                       AIsMouseEvent);
}

bool TkxHyperLinkEditViewInfo::HasHotButton() {
  return TkxCustomTextEditViewInfo::HasHotButton() || SingleClick;
}

// The point is ignored: as soon as there is a hot button, the whole editor answers as one.
bool TkxHyperLinkEditViewInfo::IsPointInButton(const TPoint&) { return HasHotButton(); }

void TkxHyperLinkEditViewInfo::PrepareCanvasFont(TkxCanvas* ACanvas) {
  TkxCustomTextEditViewInfo::PrepareCanvasFont(ACanvas);
  TFont* font = ACanvas->Font();
  TFontStyles style = font->Style();
  style.Include(fsUnderline);
  font->SetStyle(style);
  // The underline above applies in every state; the colour alone is left out, for a selected
  // in-place cell without the focus, where the link colour could be unreadable on the selection.
  if (!(IsInplace && !Focused && Selected)) font->SetColor(LinkColor);
}

// ---------------------------------------------------------------------------
// TkxCustomHyperLinkEdit

TkxCustomEditPropertiesClass TkxCustomHyperLinkEdit::ClassGetPropertiesClass() {
  return &TkxHyperLinkEditProperties::StaticClass();
}

// An assigned event replaces the address check and the shell call altogether. The handler may free
// the editor, so the method returns without touching a member again.
void TkxCustomHyperLinkEdit::DoStart() {
  TkxCustomHyperLinkEditProperties* props = ActiveProperties();
  if (props->OnStartClick) {
    props->OnStartClick(this);
    return;
  }
  AnsiString link;
  // Works on the display text, not the edit value. A refused text beeps so that the user notices
  // the click; a blank one does nothing.
  switch (HyperLinkTarget(WideStringToString(GetDisplayText()), link)) {
    case hltOpen:
      UIService()->ShellExecuteFile(nullptr, "OPEN", link, "", "", SW_SHOWMAXIMIZED);
      break;
    case hltRefused:
      UIService()->Beep(MB_OK);
      break;
    default:
      break;
  }
}

// Gives the inner edit control the same underline and colour that PrepareCanvasFont paints, so the
// text looks alike with and without editing. Bounds stay locked during the font changes, and the
// guard unlocks them unless the control has gone by then.
void TkxCustomHyperLinkEdit::UpdateInnerControlAppearance() {
  TkxCustomTextEdit::UpdateInnerControlAppearance();
  IkxInnerTextEdit* inner = InnerTextEdit();
  if (!inner || IsCreating()) return;
  TWinControl* control = inner->GetControl();
  inner->LockBounds(true);
  TLiveToken alive(control);
  TkxEditScopeExit unlock([inner, &alive] {
    if (alive) inner->LockBounds(false);
  });
  TFontStyles style = control->Font()->Style();
  style.Include(fsUnderline);
  control->Font()->SetStyle(style);
  control->Font()->SetColor(ActiveProperties()->LinkColor());
}

// Nothing is selected on entering a single-click cell. MouseUp starts a link just when the
// selection is empty, so a fully selected text would swallow the click.
void TkxCustomHyperLinkEdit::SelectAll() {
  if (IsInplace() && ActiveProperties()->SingleClick()) return;
  TkxCustomTextEdit::SelectAll();
}

// The early return protects savedCursor_: a second call would otherwise save the hand itself, and
// MouseLeave would have no other cursor to restore.
void TkxCustomHyperLinkEdit::ShowHandCursor() {
  if (Cursor() == crHandPoint) return;
  savedCursor_ = Cursor();
  if (TWinControl* inner = InnerControl()) inner->SetCursor(crHandPoint);
  SetCursor(crHandPoint);
}

void TkxCustomHyperLinkEdit::ActivateByMouse(TShiftState Shift, int X, int Y,
                                             TkxCustomEditData*& AEditData) {
  if (IsInplace() && ActiveProperties()->SingleClick() && Cursor() != crHandPoint) {
    // Setting the properties is not enough for a mouse that stands still, so the Windows call
    // after it changes the visible cursor at once.
    ShowHandCursor();
    ::SetCursor(Screen->Cursors(crHandPoint));
  }
  TkxCustomTextEdit::ActivateByMouse(Shift, X, Y, AEditData);
}

void TkxCustomHyperLinkEdit::KeyDown(WORD& Key, TShiftState Shift) {
  // A key already used up arrives as 0 and must not match a start key of 0, which means no key.
  if (Key != 0 && ShortCut(Key, Shift) == ActiveProperties()->StartKey()) {
    // Cleared before the start, so the key counts as used even if the start handler throws or
    // frees the editor.
    Key = 0;
    DoStart();
    return;
  }
  TkxCustomTextEdit::KeyDown(Key, Shift);
}

bool TkxCustomHyperLinkEdit::IsInInnerEdit(int X, int Y) {
  TWinControl* inner = InnerControl();
  if (!inner) return false;
  // Built from the client size, so borders and scroll bars of the inner edit don't count. The
  // right and bottom edges are outside: with Left 2 and a client width of 100, X runs from 2 to
  // 101.
  const TRect client(inner->Left(), inner->Top(), inner->Left() + inner->ClientWidth(),
                     inner->Top() + inner->ClientHeight());
  return X >= client.Left && X < client.Right && Y >= client.Top && Y < client.Bottom;
}

void TkxCustomHyperLinkEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomTextEdit::MouseDown(Button, Shift, X, Y);
  // The token is tested first, because the inherited handler may have freed the editor and
  // IsInInnerEdit reads its members.
  if (!alive || Button != mbLeft || !IsInInnerEdit(X, Y)) return;
  // With SingleClick on, the double click is left out here, since MouseUp already starts the link.
  if (Shift.Contains(ssDouble) && !ActiveProperties()->SingleClick()) DoStart();
}

void TkxCustomHyperLinkEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomTextEdit::MouseUp(Button, Shift, X, Y);
  if (!alive || Button != mbLeft || !IsInInnerEdit(X, Y)) return;
  // A drag that selected text is no click on the link.
  if (ActiveProperties()->SingleClick() && SelLength() == 0) DoStart();
}

void TkxCustomHyperLinkEdit::MouseEnter(TControl* AControl) {
  TLiveToken alive(this);
  TkxCustomTextEdit::MouseEnter(AControl);
  if (alive && ActiveProperties()->SingleClick()) ShowHandCursor();
}

void TkxCustomHyperLinkEdit::MouseLeave(TControl* AControl) {
  TLiveToken alive(this);
  TkxCustomTextEdit::MouseLeave(AControl);
  // Acts just while the hand is showing, so a cursor set by other code in the meantime is kept.
  if (!alive || !ActiveProperties()->SingleClick() || Cursor() != crHandPoint) return;
  if (TWinControl* inner = InnerControl()) inner->SetCursor(savedCursor_);
  SetCursor(savedCursor_);
}

// ---------------------------------------------------------------------------
// Published

void TkxHyperLinkEdit::SetProperties(TkxHyperLinkEditProperties* Value) {
  if (!RepositoryItem()) TkxCustomEdit::Properties()->Assign(Value);
}

const TPropTable& TkxHyperLinkEdit::PublishedProperties() {
  using E = TkxHyperLinkEdit;
  static constexpr TPropInfo props[] = {
      Published<&E::AutoSize, &E::SetAutoSize>("AutoSize").Default(true),
      Published<&E::Properties, &E::SetProperties>("Properties"),
      Published<&E::GetEditText, &E::SetEditText>("Text"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxCustomHyperLinkEditProperties)
KL_CLASS_IMPL(TkxHyperLinkEditProperties)
KL_CLASS_IMPL(TkxHyperLinkEditViewInfo)
KL_CLASS_IMPL(TkxHyperLinkEditViewData)
KL_CLASS_IMPL(TkxCustomHyperLinkEdit)
KL_CLASS_IMPL(TkxHyperLinkEdit)

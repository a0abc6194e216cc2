/*
 * Finds web, mail and similar addresses in memo text, marks them as highlighted contexts and opens
 * them on a click or double click. ScanRange passes each paragraph of a range to ScanParagraph,
 * which first removes this highlighter's marks that the range touches, then searches for the
 * prefixes of a table and pushes a state for each accepted address. The index of the prefix ties
 * the halves together: it is added to the keyword count for the stack entry and to baseContext_
 * for the context, from which Notify later learns what was clicked. Hooks in the memo's lists
 * bring the events to Notify, while registered_, waiting_ and doubleClick_ carry a pending double
 * click from one event to the next.
 */
#include "URLHighlighter.h"

#include <algorithm>
#include <cstring>

#include "Forms.h"
#include "Highlighting.h"
#include "LoomMemo.h"
#include "LoomNavigator.h"
#include "UIService.h"

namespace {

// The texts are in upper case because they are compared with upper-cased paragraph text. The last
// field tells whether the prefix must follow a delimiter or the paragraph start; "@" must not, as
// it needs a name before it. The position in the table is part of the context number of an
// address, so entries cannot be reordered without changing those numbers.
constexpr TURLHighlighter::TPrefix kPrefixes[TURLHighlighter::kPrefixCount] = {
    {"HTTP://", utWeb, true},   {"WWW.", utWeb, true},          {"MAILTO:", utEmail, true},
    {"@", utEmail, false},      {"NEWS:", utNews, true},        {"NNTP://", utNews, true},
    {"FTP://", utFile, true},   {"FTP.", utFile, true},         {"GOPHER://", utOther, true},
    {"GOPHER.", utOther, true}, {"TELNET://", utOther, true},   {"TN3270://", utOther, true},
    {"WAIS://", utOther, true}, {"PROSPERO://", utOther, true}, {"HTTPS://", utWeb, true},
};

// The prefixes without a scheme get one before they are opened.
constexpr int kWwwPrefix = 1;
// These are positions in kPrefixes and have to move with its entries.
constexpr int kAtPrefix = 3;
constexpr int kFtpDotPrefix = 7;
constexpr int kGopherDotPrefix = 9;

// The schemes an address may be opened with.
constexpr const char* kSchemes[] = {
    "http://",   "https://",  "mailto:",   "news:",   "nntp://",    "ftp://",
    "gopher://", "telnet://", "tn3270://", "wais://", "prospero://"};

int LongestPrefix() {
  static const int longest = [] {
    size_t n = 0;
    for (const auto& p : kPrefixes) n = std::max(n, std::strlen(p.Text));
    return static_cast<int>(n);
  }();
  return longest;
}

// These may stand inside an address but are cut off at its end, so the full stop of a sentence
// does not become part of it.
bool TrimmedAtEnd(char C) { return C == ',' || C == '.' || C == ';'; }

// The state opens an address of this highlighter: its innermost context is
// one of the prefix entries.
bool OpensAddress(const AttrRec& A, int KeywordCount) {
  const int level = StateLevel(A);
  if (level < 0) return false;
  // Entries below KeywordCount are keywords, and the prefixes follow directly: with 100 keywords,
  // entry 103 is the prefix at index 3.
  const int entry = A.Stack[level];
  return entry >= KeywordCount && entry < KeywordCount + TURLHighlighter::kPrefixCount;
}

// A hook leaves a list by clearing its entry: the list may be being walked.
void LeaveList(TList* List, void* Hook) {
  const int i = List->IndexOf(Hook);
  if (i >= 0) List->SetItems(i, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// THighlightInfo

void THighlightInfo::Changed() {
  if (OnChange) OnChange(this);
}

void THighlightInfo::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<THighlightInfo*>(Source)) {
    altFont_ = other->altFont_;
    style_ = other->style_;
    background_ = other->background_;
    foreground_ = other->foreground_;
    // The fields are set directly, so the copy sends one notification instead of one for each
    // setter that finds a difference.
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void THighlightInfo::SetAltFont(bool Value) {
  // Returning on an equal value matters here, because a change makes the highlighter reapply the
  // keywords of all its memos.
  if (altFont_ == Value) return;
  altFont_ = Value;
  Changed();
}

void THighlightInfo::SetStyle(TFontStyles Value) {
  if (style_ == Value) return;
  style_ = Value;
  Changed();
}

void THighlightInfo::SetBackground(TColor Value) {
  if (background_ == Value) return;
  background_ = Value;
  Changed();
}

void THighlightInfo::SetForeground(TColor Value) {
  if (foreground_ == Value) return;
  foreground_ = Value;
  Changed();
}

const TPropTable& THighlightInfo::PublishedProperties() {
  using I = THighlightInfo;
  static const TPropInfo props[] = {
      Published<&I::AltFont, &I::SetAltFont>("AltFont").Default(false),
      Published<&I::Style, &I::SetStyle>("Style"),
      Published<&I::Background, &I::SetBackground>("Background"),
      Published<&I::Foreground, &I::SetForeground>("Foreground"),
      Published<&I::Cursor, &I::SetCursor>("Cursor"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TURLHighlighter: construction and settings

const TURLHighlighter::TPrefix& TURLHighlighter::Prefix(int Index) { return kPrefixes[Index]; }

// An address runs up to one of these characters or the end of the paragraph text. Comma, full stop
// and semicolon are not among them, since they also occur within addresses.
bool TURLHighlighter::IsDelimiter(char C) {
  switch (C) {
    case '\t':
    case ' ':
    case '"':
    case '\'':
    case '(':
    case ')':
    case '<':
    case '>':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

bool TURLHighlighter::HasKnownScheme(const AnsiString& Address) {
  for (const char* scheme : kSchemes) {
    const size_t n = std::strlen(scheme);
    if (Address.size() > n && _strnicmp(Address.c_str(), scheme, n) == 0) return true;
  }
  return false;
}

TURLHighlighter::TURLHighlighter(TComponent* AOwner) : TLoomHighlighter(AOwner) {
  struct TDefault {
    TFontStyles style;
    TColor background, foreground;
  } const defaults[] = {
      {TFontStyles{fsUnderline}, -1, clBlue},      {TFontStyles{fsUnderline}, -1, clGreen},
      {TFontStyles{fsUnderline}, -1, clRed},       {TFontStyles{fsUnderline}, -1, clFuchsia},
      {TFontStyles{fsItalic}, clInfoBk, clSilver},
  };
  // ScanParagraph picks the appearance by infos_[kind], so the defaults must stand in the order of
  // the TURLType values.
  for (int i = 0; i < 5; ++i) {
    THighlightInfo* info = Create<THighlightInfo>();
    info->SetStyle(defaults[i].style);
    info->SetBackground(defaults[i].background);
    info->SetForeground(defaults[i].foreground);
    info->SetCursor(crHandPoint);
    // Connected after the setters, so the defaults do not set off a rehighlight from within the
    // constructor.
    info->OnChange = TNotifyEvent(this, &TURLHighlighter::InfoChanged);
    infos_[i] = info;
  }
  // The two navigators serve all memos. They are attached to one only while an address is being
  // marked.
  from_ = Create<TLoomNavigator>(nullptr);
  to_ = Create<TLoomNavigator>(nullptr);
}

TURLHighlighter::~TURLHighlighter() {
  // Walks a copy, because Unhook erases the memo from hooked_.
  for (TLoomMemo* memo : std::vector<TLoomMemo*>(hooked_)) Unhook(memo);
  for (THighlightInfo* info : infos_) info->Free();
  from_->Free();
  to_->Free();
}

void TURLHighlighter::Notification(TComponent* AComponent, TOperation Operation) {
  TLoomHighlighter::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // A component being removed is only forgotten, with no call into it. Dropping registered_ also
  // drops the address that was waiting for a double click.
  std::erase(hooked_, AComponent);
  if (AComponent == registered_) {
    registered_ = nullptr;
    waiting_.clear();
  }
}

void TURLHighlighter::Loaded() {
  // The inherited call has to come first: it ends the loading state, during which Rehighlight does
  // nothing.
  TLoomHighlighter::Loaded();
  Rehighlight();
}

void TURLHighlighter::SetScope(int Value) {
  if (scope_ == Value) return;
  scope_ = Value;
  Rehighlight();
}

void TURLHighlighter::SetPriority(bool Value) {
  if (priority_ == Value) return;
  priority_ = Value;
  Rehighlight();
}

void TURLHighlighter::InfoChanged(TObject*) { Rehighlight(); }

void TURLHighlighter::Rehighlight() {
  // Setters run one by one while properties are being read, so the work is left to the single call
  // in Loaded.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning)) return;
  for (int i = 0; i < Memos()->Count(); ++i)
    static_cast<TLoomMemo*>(Memos()->Items(i))->ReApplyKeywords();
}

// ---------------------------------------------------------------------------
// Finding addresses

int TURLHighlighter::DropOwnAddresses(ParagraphRec* Par, int From, int To, int KeywordCount) {
  // Returns the position from which to search again. This moves back to the start of a dropped
  // address, so that the whole of it is looked at anew and not just the edited part.
  int i = 0;
  while (i < Par->AttrCount()) {
    const AttrRec& open = *Par->Attr(i);
    const bool opens = OpensAddress(open, KeywordCount) && open.Context >= baseContext_ &&
                       open.Context < baseContext_ + kPrefixCount;
    if (!opens) {
      ++i;
      continue;
    }
    const int start = open.Position;
    // The record after it closes it; at the end of the text there is none.
    const bool closed = i + 1 < Par->AttrCount();
    const int end = closed ? Par->Attr(i + 1)->Position : Par->GetLength();
    bool drop = start >= From && start <= To;
    if (!drop && start < From) {
      // Cut into by the range, or followed by only trimmed punctuation up to it.
      drop = end >= From;
      for (int o = end; !drop && o < From; ++o)
        if (!TrimmedAtEnd(Par->Text[o]))
          break;
        else if (o == From - 1)
          drop = true;
    }
    if (!drop) {
      ++i;
      continue;
    }
    // The closing record goes with the opening one, as it would have nothing left to close. The
    // index stays, because the next record has moved into this place.
    Par->Extra->Attrs.erase(Par->Extra->Attrs.begin() + i,
                            Par->Extra->Attrs.begin() + i + (closed ? 2 : 1));
    // The layout of the paragraph no longer fits its records.
    Par->Flags &= static_cast<uint8_t>(~pfFormatted);
    From = std::min(From, start);
  }
  return From;
}

// From and To are offsets in the paragraph. Returns whether an address was marked. KeywordCount
// must be the count used when the existing marks were made, or DropOwnAddresses will not recognise
// them.
bool TURLHighlighter::ScanParagraph(TLoomMemo* Memo, int ParIndex, int From, int To,
                                    int KeywordCount) {
  TParagraphsList* list = Memo->Paragraphs();
  ParagraphRec* par = list->Par(ParIndex);
  const int len = par->GetLength();
  // 1.
  if (len == 0) return false;
  From = std::clamp(From, 0, len);
  To = std::clamp(To, From, len);
  From = DropOwnAddresses(par, From, To, KeywordCount);
  // 2.
  const int reach = LongestPrefix() + 1;
  // The window reaches past the range by the longest prefix and one character, so prefixes
  // crossing an edge are seen with their neighbours. With reach 12, From 20, To 25 and a length of
  // 100 it runs from 8 to 37.
  const int ws = std::max(0, From - reach);
  const int we = std::min(len, To + reach);
  if (we <= ws) return false;
  // Holds just the window, which is why U takes paragraph offsets and subtracts ws.
  const std::string up(Memo->UpperCaseText(ParIndex, par, ws, we - ws),
                       static_cast<size_t>(we - ws));
  auto U = [&](int O) { return up[static_cast<size_t>(O - ws)]; };
  const char* text = par->Text;
  bool any = false;
  // 3.
  for (int o = ws; o <= std::min(To, we - 1); ++o) {
    int found = -1;
    for (int i = 0; i < kPrefixCount && found < 0; ++i) {
      const TPrefix& p = kPrefixes[i];
      const int n = static_cast<int>(std::strlen(p.Text));
      // The second test also keeps U(o + n) below inside the window.
      if (o + n <= From || o + n >= we) continue;
      if (up.compare(static_cast<size_t>(o - ws), static_cast<size_t>(n), p.Text) != 0) continue;
      // A prefix with nothing behind it is no address.
      if (IsDelimiter(U(o + n))) continue;
      // Taking o == ws as a start is right only for ws = 0. With a larger ws even the longest
      // prefix ends at From - 1 there and was passed over above.
      const bool afterDelimiter = o == ws || IsDelimiter(U(o - 1));
      if (p.DelimiterBefore != afterDelimiter) continue;
      found = i;
    }
    if (found < 0) continue;
    // 4.
    int a = o;
    if (found == kAtPrefix)
      while (a > 0 && !IsDelimiter(text[a - 1])) --a;
    int b = o + static_cast<int>(std::strlen(kPrefixes[found].Text));
    while (b < len && !IsDelimiter(text[b])) ++b;
    while (b - a > 1 && TrimmedAtEnd(text[b - 1])) --b;
    b = std::min(b, a + 255);
    // 5.
    if (!priority_) {
      // Without priority an address gives way to any other formatting that changes strictly inside
      // it; records exactly at its two ends do not matter.
      bool inside = false;
      for (int k = 0; k < par->AttrCount() && !inside; ++k) {
        const int at = par->Attr(k)->Position;
        inside = at > a && at < b;
      }
      if (inside) continue;
    }
    // 6.
    const AttrRec& here = StateAt(par, a);
    if ((here.Style & (asHighlight | asContext)) == (asHighlight | asContext) && here.Level >= 15)
      continue;
    const TURLType kind = kPrefixes[found].Kind;
    const int context = (here.Style & asHighlight) ? here.Context : 0;
    // An assigned OnURL decides alone, and Priority and Scope are then not asked. Otherwise the
    // address must start in the context Scope names, where text without highlighting counts as 0.
    const bool accepted =
        OnURL ? OnURL(this, static_cast<int16_t>(context), kind) : priority_ || context == scope_;
    if (!accepted) continue;
    // 7.
    const THighlightInfo* info = infos_[kind];
    // With baseContext_ at 1024, "MAILTO:" at index 2 gives context 1026, from which Notify gets 2
    // back.
    const AttrRec state =
        PushState(StateAt(par, b - 1), static_cast<int16_t>(KeywordCount + found),
                  static_cast<uint8_t>(info->Style().ToInt()), static_cast<int16_t>(info->Cursor()),
                  info->Foreground(), info->Background(), baseContext_ + found, b - a, b - a);
    from_->AttachMemo(Memo);
    to_->AttachMemo(Memo);
    from_->SetPos(par->StartPos + a);
    to_->SetPos(par->StartPos + b);
    SetAttrRange(list, from_, to_, true, true, state);
    from_->AttachMemo(nullptr);
    to_->AttachMemo(nullptr);
    any = true;
    o = b - 1;
  }
  return any;
}

void TURLHighlighter::ScanRange(TLoomNavigator* Start, TLoomNavigator* End, int KeywordCount) {
  TLoomMemo* memo = Start->Memo();
  const int first = Start->ParIndex();
  const int last = End->ParIndex();
  const int from = Start->ParOffset();
  const int to = End->ParOffset();
  // Taken before the scan and held to the end of the paragraph text, as the place from which
  // navigators are invalidated.
  const int startPos = memo->Paragraphs()->Par(first)->StartPos +
                       std::min(from, memo->Paragraphs()->Par(first)->GetLength());
  bool any = false;
  for (int pi = first; pi <= last; ++pi) {
    const int len = memo->Paragraphs()->Par(pi)->GetLength();
    // Written with |= so that each paragraph is scanned; a short-circuit || would stop at the
    // first one with an address.
    any |= ScanParagraph(memo, pi, pi == first ? from : 0, pi == last ? to : len, KeywordCount);
  }
  // 8.
  if (!any) return;
  if (launchURLs_ && registered_ != memo) Register(memo);
  TLoomNavigator::InvalidateNavigators(memo->Navigators(), startPos, last);
  // The caller goes on using these two, so each is set again to its own position after forgetting
  // what it held.
  for (TLoomNavigator* nav : {Start, End}) {
    const int p = nav->Pos();
    nav->Forget();
    nav->SetPos(p);
  }
}

// ---------------------------------------------------------------------------
// Opening addresses

void TURLHighlighter::Register(TLoomMemo* Memo) {
  // Can be called again for the same memo: each list is searched before the hook is added, and the
  // free notification is asked for only once.
  if (Memo->EventHooks()->IndexOf(Hook()) < 0) Memo->EventHooks()->Add(Hook());
  if (Memo->MessageHooks()->IndexOf(Hook()) < 0) Memo->MessageHooks()->Add(Hook());
  if (std::find(hooked_.begin(), hooked_.end(), Memo) == hooked_.end()) {
    hooked_.push_back(Memo);
    Memo->FreeNotification(this);
  }
  registered_ = Memo;
}

// Leaves the event hook in place, so Notify still hears of clicks in the memo; only the message
// hook and the waiting address go. Unhook takes away the rest.
void TURLHighlighter::Unregister(TLoomMemo* Memo) {
  LeaveList(Memo->MessageHooks(), Hook());
  if (registered_ == Memo) registered_ = nullptr;
  waiting_.clear();
}

void TURLHighlighter::Unhook(TLoomMemo* Memo) {
  Unregister(Memo);
  LeaveList(Memo->EventHooks(), Hook());
  std::erase(hooked_, Memo);
  Memo->RemoveFreeNotification(this);
}

void TURLHighlighter::Open(const AnsiString& Address) {
  // Addresses come from text the program did not write: only what names a
  // scheme of the table goes to the shell, never a bare name it would run.
  if (!HasKnownScheme(Address)) return;
  UIService()->ShellExecuteFile(Application->Handle(), AnsiString(), Address, AnsiString(),
                                AnsiString(), SW_SHOWNORMAL);
}

// Handles two kinds of call. Events without a context click maintain or cancel the pending double
// click, and context clicks build the address under the mouse, which is opened at once or kept in
// waiting_.
void TURLHighlighter::Notify(TLoomMemo* Memo, int32_t Code) {
  // A memo that no longer uses the highlighter is left alone for good.
  if (Memo->Highlighter() != this) return Unhook(Memo);
  // 1.
  if (!launchURLs_ || !(Code & (lmnContextLeft | lmnContextRight))) {
    // After a change of the text the waiting address may no longer be what stands there.
    if (Code & lmnChange) Unregister(Memo);
    if (Code & lmnBeforeMessage) {
      const UINT msg = Memo->CurrentMessage().Msg;
      // A key or another button breaks off the pending double click.
      if (msg == WM_KEYDOWN || msg == WM_LBUTTONDOWN ||
          (msg >= WM_RBUTTONDOWN && msg <= WM_MBUTTONDBLCLK)) {
        Unregister(Memo);
      } else if (msg == WM_LBUTTONUP) {
        if (doubleClick_ && !waiting_.empty()) {
          // Copied because waiting_ is cleared by Unregister, which another notification could
          // reach while the address is being opened.
          const AnsiString address = waiting_;
          Open(address);
          Memo->SetSelStart(Memo->MouseNavigator()->Pos());
        }
        Unregister(Memo);
      } else if (msg == WM_LBUTTONDBLCLK) {
        doubleClick_ = true;
      }
    }
    return;
  }
  // 2.
  if (doubleClick_) {
    doubleClick_ = false;
    return;
  }
  const int offset = Memo->LastContext() - baseContext_;
  // Other contexts of the memo, such as those of keywords, fall outside this range and are
  // ignored.
  if (offset < 0 || offset >= kPrefixCount) return;
  int start = 0;
  int stop = 0;
  Memo->MouseAttrRun(start, stop);
  AnsiString address = Memo->GetTextRange(start, stop);
  switch (offset) {
    case kWwwPrefix:
      address = "http://" + address;
      break;
    case kAtPrefix:
      address = "mailto:" + address;
      break;
    case kFtpDotPrefix:
      address = "ftp://" + address;
      break;
    case kGopherDotPrefix:
      address = "gopher://" + address;
      break;
    default:
      break;
  }
  if (dblClickLaunch_) {
    // Register comes first, so that the message hook is in place to see the mouse messages that
    // complete or cancel the double click.
    Register(Memo);
    waiting_ = address;
  } else {
    Open(address);
  }
}

const TPropTable& TURLHighlighter::PublishedProperties() {
  using H = TURLHighlighter;
  static const TPropInfo props[] = {
      Published<&H::BaseContext, &H::SetBaseContext>("BaseContext").Default(1024),
      Published<&H::WebURL, &H::SetWebURL>("WebURL"),
      Published<&H::EmailURL, &H::SetEmailURL>("EmailURL"),
      Published<&H::NNTP_URL, &H::SetNNTP_URL>("NNTP_URL"),
      Published<&H::FileURL, &H::SetFileURL>("FileURL"),
      Published<&H::OtherURL, &H::SetOtherURL>("OtherURL"),
      Published<&H::LaunchURLs, &H::SetLaunchURLs>("LaunchURLs").Default(true),
      Published<&H::DblClickLaunch, &H::SetDblClickLaunch>("DblClickLaunch").Default(false),
      Published<&H::Scope, &H::SetScope>("Scope").Default(0),
      Published<&H::Priority, &H::SetPriority>("Priority").Default(false),
      Published<&H::OnURL, &H::OnURL>("OnURL"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(THighlightInfo)
KL_CLASS_IMPL(TURLHighlighter)

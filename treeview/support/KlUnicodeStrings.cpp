/*
 * Implements lists of wide strings with an optional object for each entry. TKlWideStrings builds
 * text, stream, file, assignment and property storage on a few primitives such as Get, GetCount,
 * Insert, Delete and Clear. TKlWideStringList supplies these over an array and adds sorting,
 * duplicate rules and change events. A shared update counter holds the events back during bulk
 * work. Sorting and searching must use the same locale comparison, or the binary search in Find
 * would miss entries.
 */
#include "KlUnicodeStrings.h"

#include <climits>

namespace {

// The user locale's comparison of two wide strings, ignoring case: < 0, 0, > 0.
// The strings themselves are compared, so characters the system code page
// lacks keep their identity.
int CompareWideText(const WideString& S1, const WideString& S2) {
  // CompareStringW answers 1, 2 or 3 for less, equal or greater; subtracting CSTR_EQUAL, which is
  // 2, gives -1, 0 or 1.
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, S1.data(), Length(S1), S2.data(),
                        Length(S2)) -
         CSTR_EQUAL;
}

// The wide-string value types of a stored "Strings" property (low seven bits
// of the tag byte).
constexpr uint8_t kShortString = vaString, kLongString = vaLString, kWideString = vaWString;

// Reads a 32-bit count of units of UnitSize bytes and checks that the stream
// holds them, before anything is allocated for them.
int ReadCheckedCount(TReader* Reader, int UnitSize) {
  int32_t count;
  Reader->Read(&count, sizeof count);
  TStream* stream = Reader->Stream();
  // The product is taken in 64 bits, because a large count times 2 would overflow an int and could
  // slip past the check.
  if (count < 0 || int64_t{count} * UnitSize > stream->Size() - stream->Position())
    throw EReadError(SReadError);
  return count;
}

}  // namespace

// ---------------------------------------------------------------------------
// TKlWideStrings

void TKlWideStrings::Error(const char* Msg, int Data) {
  throw EStringListError(Format(Msg, {Data}));
}

void TKlWideStrings::BeginUpdate() {
  // Announced before the counter rises, while EndUpdate announces after it falls.
  // TKlWideStringList raises events just at counter 0, so the outermost update gives one
  // OnChanging and one OnChange.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TKlWideStrings::EndUpdate() {
  // A surplus call is ignored, which keeps the counter from going negative.
  if (updateCount_ <= 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

// This and the next three are defaults for a list that keeps no objects, has no capacity and
// raises no events.
TObject* TKlWideStrings::GetObject(int) { return nullptr; }

void TKlWideStrings::PutObject(int, TObject*) {}

void TKlWideStrings::SetCapacity(int) {}

void TKlWideStrings::SetUpdateState(bool) {}

int TKlWideStrings::Add(const WideString& S) {
  int index = GetCount();
  Insert(index, S);
  return index;
}

int TKlWideStrings::AddObject(const WideString& S, TObject* AObject) {
  // The index must come from Add, since a sorted list picks the place itself. With dmIgnore it is
  // that of the equal entry already there, whose object is then replaced.
  int index = Add(S);
  PutObject(index, AObject);
  return index;
}

void TKlWideStrings::AddStrings(TKlWideStrings* Strings) {
  WithUpdate(this, [&] {
    // Counted once before the loop, so adding a list to itself comes to an end.
    int n = Strings->GetCount();
    for (int i = 0; i < n; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
  });
}

void TKlWideStrings::InsertObject(int Index, const WideString& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TKlWideStrings::Put(int Index, const WideString& S) {
  // Fetched before the deletion, so the entry keeps its object.
  TObject* obj = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, obj);
}

void TKlWideStrings::Exchange(int Index1, int Index2) {
  WithUpdate(this, [&] {
    // Saved first, because the Put on Index1 overwrites this text.
    WideString s = Get(Index1);
    TObject* obj = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s);
    PutObject(Index2, obj);
  });
}

// NewIndex is the place after the removal: moving 0 to 2 in A, B, C gives B, C, A.
void TKlWideStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  WideString s = Get(CurIndex);
  TObject* obj = GetObject(CurIndex);
  // Checked before the entry is taken out, so a bad target loses nothing.
  if (NewIndex < 0 || NewIndex >= GetCount()) Error(SListIndexError, NewIndex);
  WithUpdate(this, [&] {
    Delete(CurIndex);
    InsertObject(NewIndex, s, obj);
  });
}

int TKlWideStrings::IndexOf(const WideString& S) {
  int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (Get(i) == S) return i;
  return -1;
}

int TKlWideStrings::IndexOfName(const WideString& Name) {
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    WideString s = Get(i);
    // The name ends at the first "=" and must match exactly, case included; entries without "="
    // are passed over.
    std::size_t eq = s.find(L'=');
    if (eq != WideString::npos && s.compare(0, eq, Name) == 0) return i;
  }
  return -1;
}

WideString TKlWideStrings::GetValue(const WideString& Name) {
  int index = IndexOfName(Name);
  // The "=" stands at Name.size(), so "A=B=C" gives "B=C" and "A=" gives an empty string.
  return index < 0 ? WideString() : Get(index).substr(Name.size() + 1);
}

// Compares the strings in order and with case; objects play no part.
bool TKlWideStrings::Equals(TKlWideStrings* Strings) {
  int n = GetCount();
  if (n != Strings->GetCount()) return false;
  for (int i = 0; i < n; ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

// The last line gets a break too, so a trailing empty entry survives the way back through
// SetTextStr.
WideString TKlWideStrings::GetTextStr() {
  WideString text;
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    text += Get(i);
    text += L"\r\n";
  }
  return text;
}

void TKlWideStrings::SetTextStr(const WideString& Value) {
  WithUpdate(this, [&] {
    Clear();
    // A line ends at CR LF, a lone CR or a lone LF; empty lines are kept, and
    // a break at the very end starts no further line. A zero ends the text.
    const wchar_t* p = Value.c_str();
    while (*p) {
      const wchar_t* start = p;
      while (*p && *p != L'\r' && *p != L'\n') ++p;
      Add(WideString(start, p - start));
      // Testing CR and then LF takes the pair as one break: "a", CR LF, LF, "b" gives "a", an
      // empty line and "b".
      if (*p == L'\r') ++p;
      if (*p == L'\n') ++p;
    }
  });
}

// The caller owns the buffer, which has one more unit for the terminator.
std::unique_ptr<wchar_t[]> TKlWideStrings::GetText() {
  WideString text = GetTextStr();
  auto buffer = std::make_unique<wchar_t[]>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer.get());
  buffer[text.size()] = 0;
  return buffer;
}

void TKlWideStrings::SetText(const wchar_t* Text) {
  SetTextStr(Text ? WideString(Text) : WideString());
}

void TKlWideStrings::LoadFromStream(TStream* Stream) {
  WithUpdate(this, [&] {
    // Loading starts at the stream's current position and takes all the rest.
    int64_t left = Stream->Size() - Stream->Position();
    if (left > INT_MAX) throw EReadError(SReadError);
    std::vector<uint8_t> bytes(left > 0 ? static_cast<std::size_t>(left) : 0);
    if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<int>(bytes.size()));
    // UTF-16LE up to the first zero unit; no byte-order mark is recognised.
    WideString text;
    text.reserve(bytes.size() / 2);
    // An odd last byte forms no unit and is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      auto unit = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
      if (unit == 0) break;
      text += unit;
    }
    // The list is cleared in here, after reading and decoding, so a failed read leaves the old
    // entries in place.
    SetTextStr(text);
  });
}

// Writes the low byte first, as LoadFromStream expects, with no byte-order mark and no terminator.
void TKlWideStrings::SaveToStream(TStream* Stream) {
  WideString text = GetTextStr();
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (wchar_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
  }
  if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

void TKlWideStrings::LoadFromFile(const AnsiString& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TKlWideStrings::SaveToFile(const AnsiString& FileName) {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream);
}

void TKlWideStrings::Assign(TPersistent* Source) {
  if (auto* wide = dynamic_cast<TKlWideStrings*>(Source)) {
    // Clearing first would empty the source too.
    if (wide == this) return;
    WithUpdate(this, [&] {
      Clear();
      // Copies the object pointers as well, so both lists then refer to the same objects.
      AddStrings(wide);
    });
    return;
  }
  if (auto* strings = dynamic_cast<TStrings*>(Source)) {
    WithUpdate(this, [&] {
      Clear();
      // Only the text is taken over from a TStrings; its objects are not.
      SetTextStr(StringToWideString(strings->Text()));
    });
    return;
  }
  inherited::Assign(Source);
}

void TKlWideStrings::AssignTo(TPersistent* Dest) {
  if (auto* wide = dynamic_cast<TKlWideStrings*>(Dest)) return wide->Assign(this);
  if (auto* strings = dynamic_cast<TStrings*>(Dest)) {
    WithUpdate(strings, [&] { strings->SetText(WideStringToString(GetTextStr())); });
    return;
  }
  inherited::AssignTo(Dest);
}

void TKlWideStrings::DefineProperties(TFiler* Filer) {
  bool store;
  if (TPersistent* ancestor = Filer->Ancestor()) {
    auto* wide = dynamic_cast<TKlWideStrings*>(ancestor);
    // With an ancestor, the strings are stored only where they differ from it; an ancestor of
    // another class counts as different.
    store = !wide || !Equals(wide);
  } else {
    store = GetCount() > 0;
  }
  Filer->DefineProperty("Strings", TReaderProc(this, &TKlWideStrings::ReadData),
                        TWriterProc(this, &TKlWideStrings::WriteData), store);
}

// Each entry is a tag byte, a length and the characters, until the list ends. The old entries are
// cleared first, so an error midway leaves those read so far.
void TKlWideStrings::ReadData(TReader* Reader) {
  Reader->ReadListBegin();
  WithUpdate(this, [&] {
    Clear();
    while (!Reader->EndOfList()) {
      uint8_t tag;
      Reader->Read(&tag, 1);
      WideString s;
      switch (tag & 0x7F) {
        case kWideString: {
          // The count is in units of two bytes each, hence the factor 2 in the check and the
          // buffer.
          int count = ReadCheckedCount(Reader, 2);
          std::vector<uint8_t> bytes(static_cast<std::size_t>(count) * 2);
          if (count) Reader->Read(bytes.data(), count * 2);
          s.resize(count);
          for (int i = 0; i < count; ++i)
            s[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
          break;
        }
        case kLongString:
        case kShortString: {
          int count;
          if ((tag & 0x7F) == kLongString) {
            count = ReadCheckedCount(Reader, 1);
          } else {
            // One byte limits the length to 255, so nothing needs checking before the allocation.
            uint8_t length;
            Reader->Read(&length, 1);
            count = length;
          }
          AnsiString text(count, '\0');
          if (count) Reader->Read(text.data(), count);
          s = StringToWideString(text);
          break;
        }
        default:
          // The length of an unknown value cannot be told, so it cannot be skipped either.
          throw EReadError(SKlWideStringsReadError);
      }
      Add(s);
    }
  });
  Reader->ReadListEnd();
}

// Mirrors the wide branch of ReadData; the narrow forms are read but not written.
void TKlWideStrings::WriteData(TWriter* Writer) {
  Writer->WriteListBegin();
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    WideString s = Get(i);
    Writer->WriteValue(vaWString);
    int32_t count = Length(s);
    Writer->Write(&count, sizeof count);
    for (wchar_t unit : s) {
      // Splitting the unit by hand fixes the stored byte order as low byte first.
      uint8_t bytes[2] = {static_cast<uint8_t>(unit & 0xFF),
                          static_cast<uint8_t>((unit >> 8) & 0xFF)};
      Writer->Write(bytes, 2);
    }
  }
  Writer->WriteListEnd();
}

// ---------------------------------------------------------------------------
// TKlWideStringList

TKlWideStringList::~TKlWideStringList() {
  // No events while dying.
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TKlWideStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TKlWideStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TKlWideStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

void TKlWideStringList::CheckIndex(int Index) {
  // Error throws, so callers go on only with a valid index.
  if (Index < 0 || Index >= count_) Error(SListIndexError, Index);
}

WideString TKlWideStringList::Get(int Index) {
  CheckIndex(Index);
  return items_[Index].String;
}

TObject* TKlWideStringList::GetObject(int Index) {
  CheckIndex(Index);
  return items_[Index].Object;
}

void TKlWideStringList::Put(int Index, const WideString& S) {
  // The text decides an entry's place in a sorted list, so it may not be replaced there; PutObject
  // has no such limit.
  if (sorted_) Error(SSortedListError, 0);
  CheckIndex(Index);
  Changing();
  items_[Index].String = S;
  Changed();
}

void TKlWideStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  items_[Index].Object = AObject;
  Changed();
}

void TKlWideStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < count_ || NewCapacity < 0) Error(SListCapacityError, NewCapacity);
  // The array is as long as the capacity, with blank slots from count_ on, so InsertItem can write
  // to the slot at count_ directly.
  items_.resize(NewCapacity);
  items_.shrink_to_fit();
  capacity_ = NewCapacity;
}

void TKlWideStringList::Grow() {
  // From 0 the capacity runs 4, 8, 12, 28, 44, 60, 76, and then grows by a quarter, to 95.
  int delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
  SetCapacity(capacity_ + delta);
}

int TKlWideStringList::Add(const WideString& S) {
  int index = count_;
  // Find moves index from the end to the sorted place. An equal string, case ignored, is inserted
  // only under dmAccept.
  if (sorted_ && Find(S, index)) {
    if (duplicates_ == dmIgnore) return index;
    if (duplicates_ == dmError) Error(SDuplicateString, 0);
  }
  InsertItem(index, S);
  return index;
}

void TKlWideStringList::Insert(int Index, const WideString& S) {
  if (sorted_) Error(SSortedListError, 0);
  // An Index equal to count_ is allowed and appends.
  if (Index < 0 || Index > count_) Error(SListIndexError, Index);
  InsertItem(Index, S);
}

void TKlWideStringList::InsertItem(int Index, const WideString& S) {
  Changing();
  if (count_ == capacity_) Grow();
  // Runs from the end down, so no entry is overwritten before it has moved.
  for (int i = count_; i > Index; --i) items_[i] = std::move(items_[i - 1]);
  items_[Index] = TWideStringItem{S, nullptr};
  ++count_;
  Changed();
}

void TKlWideStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  for (int i = Index; i < count_ - 1; ++i) items_[i] = std::move(items_[i + 1]);
  // Blanking the freed slot releases its string and keeps the spare slots empty.
  items_[--count_] = TWideStringItem();
  Changed();
}

void TKlWideStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(items_[Index1], items_[Index2]);
  Changed();
}

void TKlWideStringList::Move(int CurIndex, int NewIndex) {
  // The move re-inserts the entry, which a sorted list refuses: refuse first.
  if (sorted_ && CurIndex != NewIndex) Error(SSortedListError, 0);
  inherited::Move(CurIndex, NewIndex);
}

void TKlWideStringList::Clear() {
  if (count_ == 0) return;
  Changing();
  // Must come before SetCapacity, which refuses a capacity below count_.
  count_ = 0;
  SetCapacity(0);
  Changed();
}

// A binary search that needs the entries in CompareWideText order. Without a match, Index is the
// place to insert: "d" in "a", "c", "e" gives 2.
bool TKlWideStringList::Find(const WideString& S, int& Index) {
  bool found = false;
  int lo = 0, hi = count_ - 1;
  while (lo <= hi) {
    int i = (lo + hi) / 2;
    int c = CompareWideText(items_[i].String, S);
    if (c < 0) {
      lo = i + 1;
    } else {
      hi = i - 1;
      if (c == 0) {
        found = true;
        // Ends the loop at this match, as hi is now i - 1. Under dmAccept the search goes on to
        // the left and Index becomes the first of the equal entries.
        if (duplicates_ != dmAccept) lo = i;
      }
    }
  }
  Index = lo;
  return found;
}

int TKlWideStringList::IndexOf(const WideString& S) {
  // An unsorted list matches exactly, while a sorted one ignores case through Find.
  if (!sorted_) return inherited::IndexOf(S);
  int index;
  return Find(S, index) ? index : -1;
}

void TKlWideStringList::CustomSort(TKlWideStringListSortCompare Compare) {
  if (sorted_ || count_ <= 1) return;
  Changing();
  // Compare gets positions in the list, not strings, and whole items are swapped, so objects stay
  // with their strings.
  kl_detail::QuickSortIndices(
      0, count_ - 1, [&](int i, int p) { return Compare(this, i, p); },
      [&](int i, int j) { std::swap(items_[i], items_[j]); });
  Changed();
}

void TKlWideStringList::Sort() { CustomSort(kl::CompareListStrings); }

void TKlWideStringList::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  // Must run before the flag is set, because CustomSort does nothing on a sorted list.
  if (Value) Sort();
  sorted_ = Value;
}

int kl::CompareListStrings(TKlWideStringList* List, int Index1, int Index2) {
  // The same comparison as in Find, which keeps sorted lists searchable.
  return CompareWideText(List->Get(Index1), List->Get(Index2));
}

KL_CLASS_IMPL(TKlWideStrings)
KL_CLASS_IMPL(TKlWideStringList)

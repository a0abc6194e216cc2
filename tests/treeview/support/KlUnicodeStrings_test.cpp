/*
 * Checks TKlWideStringList as a container, as text, and as a stored component property. Helpers
 * build lists, read them back as plain vectors and record events or error messages, so that each
 * test compares whole results. Failure tests check more than the exception: contents, events and
 * the update count must be right afterwards too. The stored tests write the byte format out by
 * hand, so reader and writer are checked against fixed bytes and not merely against each other.
 * Damaged counts run under an allocation probe to show that sizes are checked before memory is
 * requested.
 */
#include "KlUnicodeStrings.h"

#include <gtest/gtest.h>

#include "AllocationProbe.h"
#include "KlTools.h"
#include "SupportFixtures.h"
#include "TypInfo.h"

using fixtures::Make;
using fixtures::Owned;
using fixtures::Bytes;

namespace {

// A component that stores a wide list as its published property "Lines".
class TLinesHolder : public TComponent {
  KL_CLASS_META(TLinesHolder, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TLinesHolder(TComponent* AOwner) : TComponent(AOwner) {}
  // The holder owns its list and frees it here; no component owner does it.
  ~TLinesHolder() override { FreeObj(lines_); }
  TKlWideStringList* Lines() const { return lines_; }
  // Copies the contents, so the caller keeps its own list and the pointer held here stays the same
  // for the holder's whole life.
  void SetLines(TKlWideStringList* Value) { lines_->Assign(Value); }

 private:
  TKlWideStringList* lines_ = Create<TKlWideStringList>();
};

}  // namespace

// Built on the first call and returned by reference, which is why the table must be static.
// Reading and writing a component finds "Lines" through it.
inline const TPropTable& TLinesHolder::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TLinesHolder::Lines, &TLinesHolder::SetLines>("Lines"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

namespace {

using Strings = std::vector<WideString>;

Strings Contents(TKlWideStrings* list) {
  Strings s;
  for (int i = 0; i < list->Count(); ++i) s.push_back(list->Get(i));
  return s;
}

// Adds to an unsorted list, so the strings keep the given order and repeated ones stay.
Owned<TKlWideStringList> NewWideList(const Strings& strings = {}) {
  auto list = Make<TKlWideStringList>();
  for (const WideString& s : strings) list->Add(s);
  return list;
}

// Catches list errors alone; any other exception leaves the function and fails the test. The
// fallback text differs from every expected message, so a call that raises nothing is noticed.
std::string ListErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EStringListError& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// Records the list's events as "<" (changing) and ">" (changed), with the
// count the list had at that moment.
class TEventRecorder : public TObject {
  KL_CLASS(TEventRecorder, TObject)
 public:
  // Replaces both handlers of the list. A log such as "<2>3" then means that the list held two
  // entries before the change and three after it.
  void Attach(TKlWideStringList* list) {
    list->OnChanging = TNotifyEvent(this, &TEventRecorder::Changing);
    list->OnChange = TNotifyEvent(this, &TEventRecorder::Change);
  }
  void Changing(TObject* Sender) { Record('<', Sender); }
  void Change(TObject* Sender) { Record('>', Sender); }
  std::string Log;

 private:
  // Casts the sender without a check, so the recorder may be attached to wide lists only.
  void Record(char c, TObject* Sender) {
    Log += c;
    Log += std::to_string(static_cast<TKlWideStringList*>(Sender)->Count());
  }
};

// Writes the low byte of each character first. It relies on the 16-bit wchar_t of Windows; higher
// bits would be lost.
AnsiString Utf16(const std::wstring& text) {
  AnsiString bytes;
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST(KlWideStringList, AListMadeWithoutArgumentsIsEmptyUnsortedAndIgnoresDuplicates) {
  auto list = NewWideList();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Capacity(), 0);
  EXPECT_FALSE(list->Sorted());
  EXPECT_EQ(list->Duplicates(), dmIgnore);
  EXPECT_FALSE(list->OnChange);
  EXPECT_EQ(list->Add(L"b"), 0);
  EXPECT_EQ(list->Add(L"a"), 1);
  EXPECT_EQ(list->Add(L"a"), 2);  // unsorted: duplicates are not looked for
  EXPECT_EQ(Contents(list.get()), (Strings{L"b", L"a", L"a"}));
}

// The capacity grows by 4 up to 12, then by 16, and above 64 by a quarter of itself: 76 + 19 = 95.
// The 95 entries thus fill the last step exactly, and no further growth is recorded.
TEST(KlWideStringList, CapacityGrowsInItsSteps) {
  auto list = NewWideList();
  std::vector<int> seen{list->Capacity()};
  for (int i = 0; i < 95; ++i) {
    list->Add(L"x");
    if (list->Capacity() != seen.back()) seen.push_back(list->Capacity());
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 4, 8, 12, 28, 44, 60, 76, 95}));
  list->Clear();
  EXPECT_EQ(list->Capacity(), 0);
}

// Two entries are present, so 2 is already out of range for reading but still valid for Insert,
// where it appends. PutObject runs on a sorted list and complains about the index only, since
// changing an object does not disturb the order.
TEST(KlWideStringList, ErrorsRaiseTheFrameworksListErrorsBeforeAnyChange) {
  struct Row {
    const char* what;
    bool sorted;
    std::function<void(TKlWideStringList*)> call;
    std::string message;
  } rows[] = {
      {"Insert(Count+1)", false, [](TKlWideStringList* l) { l->Insert(3, L"x"); },
       "List index out of bounds (3)"},
      {"Insert(-1)", false, [](TKlWideStringList* l) { l->Insert(-1, L"x"); },
       "List index out of bounds (-1)"},
      {"Get(Count)", false, [](TKlWideStringList* l) { l->Get(2); },
       "List index out of bounds (2)"},
      {"GetObject(-1)", false, [](TKlWideStringList* l) { l->GetObject(-1); },
       "List index out of bounds (-1)"},
      {"Put(Count)", false, [](TKlWideStringList* l) { l->Put(2, L"x"); },
       "List index out of bounds (2)"},
      {"PutObject(5)", true, [](TKlWideStringList* l) { l->PutObject(5, nullptr); },
       "List index out of bounds (5)"},
      {"Delete(Count)", false, [](TKlWideStringList* l) { l->Delete(2); },
       "List index out of bounds (2)"},
      {"Exchange second", false, [](TKlWideStringList* l) { l->Exchange(0, 7); },
       "List index out of bounds (7)"},
      {"Move to Count", false, [](TKlWideStringList* l) { l->Move(0, 2); },
       "List index out of bounds (2)"},
      {"Put on sorted", true, [](TKlWideStringList* l) { l->Put(0, L"x"); },
       "Operation not allowed on sorted string list"},
      {"Insert on sorted", true, [](TKlWideStringList* l) { l->Insert(0, L"x"); },
       "Operation not allowed on sorted string list"},
      {"Move on sorted", true, [](TKlWideStringList* l) { l->Move(0, 1); },
       "Operation not allowed on sorted string list"},
      {"SetCapacity below Count", false, [](TKlWideStringList* l) { l->SetCapacity(1); },
       "List capacity out of bounds (1)"},
  };
  for (const Row& r : rows) {
    auto list = NewWideList({L"a", L"b"});
    list->SetSorted(r.sorted);
    // Attached after the sorting, so the log holds only what the failing call itself fires. It
    // must stay empty: the checks come before the changing event.
    TEventRecorder events;
    events.Attach(list.get());
    EXPECT_EQ(ListErrorOf([&] { r.call(list.get()); }), r.message) << r.what;
    EXPECT_EQ(Contents(list.get()), (Strings{L"a", L"b"})) << r.what;
    EXPECT_EQ(events.Log, "") << r.what;
  }
  auto list = NewWideList({L"a", L"b"});
  list->Insert(2, L"c");  // Count appends
  EXPECT_EQ(Contents(list.get()), (Strings{L"a", L"b", L"c"}));
}

// Case does not count in a sorted list, so "abc" meets the existing "ABC" at index 1. Ignoring
// answers that index and keeps the old spelling, accepting inserts in front of it, and the error
// mode raises without adding.
TEST(KlWideStringList, SortedAddFollowsTheDuplicatesRule) {
  struct Row {
    TKlDuplicates mode;
    int index;          // what Add of 'abc' answers
    Strings after;      // the list afterwards
    std::string error;  // or the error it raises
  } rows[] = {
      {dmIgnore, 1, {L"a", L"ABC", L"x"}, ""},
      {dmAccept, 1, {L"a", L"abc", L"ABC", L"x"}, ""},  // before the equal entry
      {dmError, -1, {L"a", L"ABC", L"x"}, "String list does not allow duplicates"},
  };
  for (const Row& r : rows) {
    auto list = NewWideList({L"x", L"ABC", L"a"});
    list->SetSorted(true);
    list->SetDuplicates(r.mode);
    ASSERT_EQ(Contents(list.get()), (Strings{L"a", L"ABC", L"x"}));
    if (r.error.empty())
      EXPECT_EQ(list->Add(L"abc"), r.index) << int(r.mode);
    else
      EXPECT_EQ(ListErrorOf([&] { list->Add(L"abc"); }), r.error);
    EXPECT_EQ(Contents(list.get()), r.after) << int(r.mode);
  }

  // dmAccept with several equal entries: the new one goes before all of them.
  auto list = NewWideList();
  list->SetSorted(true);
  list->SetDuplicates(dmAccept);
  // Each equal entry goes in front of the earlier ones, so the list becomes a, B, b, c. The next
  // "b" lands at 1 and gives a, b, B, b, c.
  for (const wchar_t* s : {L"b", L"B", L"a", L"c"}) list->Add(s);
  EXPECT_EQ(list->Add(L"b"), 1);
  int index = -1;
  EXPECT_TRUE(list->Find(L"B", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list->Find(L"bb", index));
  // A failed search still sets the index, to the place where the text would be inserted: "bb"
  // belongs after the three equal entries and before "c".
  EXPECT_EQ(index, 4);
}

// Converting to the code page first could turn both characters into the same substitute, and the
// second string would be dropped as a duplicate.
TEST(KlWideStringList, SortedListsCompareTheWideStringsThemselves) {
  // The two differ only in a character that few ANSI code pages hold.
  auto list = NewWideList();
  list->SetSorted(true);
  list->Add(L"a\u4E2D");
  list->Add(L"a\u0416");
  list->Add(L"a\u4E2D");  // a real duplicate is still ignored
  EXPECT_EQ(list->Count(), 2);
  EXPECT_GE(list->IndexOf(L"a\u0416"), 0);
  // Case is still ignored when a character outside the code page is present.
  EXPECT_GE(list->IndexOf(L"A\u4E2D"), 0);
  EXPECT_NE(list->IndexOf(L"a\u0416"), list->IndexOf(L"a\u4E2D"));

  // Texts the code page holds keep their case-ignoring order.
  auto plain = NewWideList({L"delta", L"Bravo", L"alpha", L"Charlie"});
  plain->Sort();
  EXPECT_EQ(Contents(plain.get()), (Strings{L"alpha", L"Bravo", L"Charlie", L"delta"}));
}

// Turning on sorting changes what counts as a match: the same search for "abc" first fails and
// then finds "ABC".
TEST(KlWideStringList, IndexOfIsCaseSensitiveUnlessSorted) {
  auto list = NewWideList({L"ABC", L"x"});
  EXPECT_EQ(list->IndexOf(L"abc"), -1);
  EXPECT_EQ(list->IndexOf(L"ABC"), 0);
  list->SetSorted(true);
  EXPECT_EQ(list->IndexOf(L"abc"), 0);
  EXPECT_EQ(list->IndexOf(L"y"), -1);
}

TEST(KlWideStringList, SortAndCustomSort) {
  TEventRecorder events;
  auto list = NewWideList({L"c", L"a", L"b"});
  events.Attach(list.get());
  // The comparison gets two indexes, not strings, and reads the entries through the list. A
  // negative result puts the first one in front, so negating the normal order sorts downwards.
  list->CustomSort([](TKlWideStringList* l, int a, int b) {
    return -WideString(l->Get(a)).compare(l->Get(b));  // descending
  });
  EXPECT_EQ(Contents(list.get()), (Strings{L"c", L"b", L"a"}));
  // The whole sort is one change, however many entries are exchanged.
  EXPECT_EQ(events.Log, "<3>3");

  // Nothing happens on fewer than two entries or a sorted list.
  events.Log.clear();
  auto one = NewWideList({L"z"});
  events.Attach(one.get());
  one->Sort();
  EXPECT_EQ(events.Log, "");
  list->SetSorted(true);  // sorts what is there
  // Turning on sorting fired events of its own, which must not count against the call below.
  events.Log.clear();
  // A comparison that claims every pair is in the wrong order would disturb the list if it were
  // used at all.
  list->CustomSort([](TKlWideStringList*, int, int) { return 1; });
  EXPECT_EQ(Contents(list.get()), (Strings{L"a", L"b", L"c"}));
  EXPECT_EQ(events.Log, "");
}

TEST(KlWideStringList, ObjectsTravelWithTheirStrings) {
  // These live on the stack, so the list must hold the pointers without freeing them.
  TObject o1, o2, o3;
  auto list = NewWideList();
  list->AddObject(L"one", &o1);
  list->AddObject(L"two", &o2);
  list->InsertObject(0, L"zero", &o3);
  // Before this the order is zero, one, two. Exchange swaps the ends, while Move below takes the
  // first entry out and shifts the others down. If strings and objects went separate ways, the
  // pointer checks would catch it.
  list->Exchange(0, 2);
  EXPECT_EQ(Contents(list.get()), (Strings{L"two", L"one", L"zero"}));
  EXPECT_EQ(list->GetObject(0), &o2);
  EXPECT_EQ(list->GetObject(2), &o3);
  list->Move(0, 2);
  EXPECT_EQ(Contents(list.get()), (Strings{L"one", L"zero", L"two"}));
  EXPECT_EQ(list->GetObject(2), &o2);
  // Replacing the text keeps the object of that entry.
  list->Put(2, L"TWO");
  EXPECT_EQ(list->GetObject(2), &o2);
  list->Delete(0);
  EXPECT_EQ(list->GetObject(0), &o3);
}

TEST(KlWideStringList, EventsFireOncePerChangeOrBracket) {
  struct Row {
    const char* what;
    std::function<void(TKlWideStringList*)> call;
    std::string log;
  } rows[] = {
      {"Clear of an empty list",
       [](TKlWideStringList* l) {
         l->Clear();
         // The second call finds nothing to remove and must not add to the log.
         l->Clear();
       },
       "<2>0"},
      {"Add", [](TKlWideStringList* l) { l->Add(L"z"); }, "<2>3"},
      {"Delete", [](TKlWideStringList* l) { l->Delete(0); }, "<2>1"},
      {"PutObject", [](TKlWideStringList* l) { l->PutObject(0, nullptr); }, "<2>2"},
      {"SetTextStr", [](TKlWideStringList* l) { l->SetTextStr(L"a\r\nb\r\nc"); }, "<2>3"},
      {"Move", [](TKlWideStringList* l) { l->Move(0, 1); }, "<2>2"},
      {"bracket",
       [](TKlWideStringList* l) {
         // Only the outermost bracket fires. The count goes from 2 through 3, 2 and 3, and the log
         // shows just the first and last value.
         l->BeginUpdate();
         l->Add(L"1");
         l->BeginUpdate();
         l->Delete(0);
         l->EndUpdate();
         l->Add(L"2");
         l->EndUpdate();
       },
       "<2>3"},
  };
  for (const Row& r : rows) {
    auto list = NewWideList({L"a", L"b"});
    TEventRecorder events;
    events.Attach(list.get());
    r.call(list.get());
    EXPECT_EQ(events.Log, r.log) << r.what;
  }
  auto empty = NewWideList();
  TEventRecorder events;
  events.Attach(empty.get());
  empty->Clear();
  EXPECT_EQ(events.Log, "");
}

// CR, LF and CR LF each end one line. A break at the very end does not open another line, so
// "\r\n" is a single empty line, while empty text has no lines at all.
TEST(KlWideStringList, TextKeepsEmptyLines) {
  struct Row {
    const wchar_t* text;
    Strings lines;
  } rows[] = {
      {L"a\r\n\r\nb", {L"a", L"", L"b"}},
      {L"\r\na", {L"", L"a"}},
      {L"a\rb\nc\r\n", {L"a", L"b", L"c"}},
      {L"a\n\rb", {L"a", L"", L"b"}},  // LF then CR: two breaks
      {L"a\r\n", {L"a"}},
      {L"\r\n", {L""}},
      {L"", {}},
  };
  for (const Row& r : rows) {
    // Starts with an entry, so every row also proves that the old contents are replaced.
    auto list = NewWideList({L"old"});
    list->SetTextStr(r.text);
    EXPECT_EQ(Contents(list.get()), r.lines) << WideStringToString(r.text);
  }
  auto list = NewWideList({L"a", L"", L"b"});
  // The last line gets a break too. That is what lets a closing empty line survive when the text
  // is read back.
  EXPECT_EQ(list->GetTextStr(), L"a\r\n\r\nb\r\n");
  auto copy = NewWideList();
  copy->SetTextStr(list->GetTextStr());
  EXPECT_EQ(Contents(copy.get()), Contents(list.get()));

  std::unique_ptr<wchar_t[]> text = list->GetText();
  EXPECT_EQ(WideString(text.get()), L"a\r\n\r\nb\r\n");
  copy->SetText(L"x\ry");
  EXPECT_EQ(Contents(copy.get()), (Strings{L"x", L"y"}));
  // Null counts as empty text and clears the list.
  copy->SetText(nullptr);
  EXPECT_EQ(copy->Count(), 0);
}

TEST(KlWideStringList, StreamsHoldUtf16WithoutByteOrderMark) {
  auto list = NewWideList({L"", L"a", L"", L"b"});
  auto stream = Make<TMemoryStream>();
  list->SaveToStream(stream.get());
  // The leading break stands for the empty first entry.
  EXPECT_EQ(Bytes(stream.get()), Utf16(L"\r\na\r\n\r\nb\r\n"));

  auto back = NewWideList({L"old"});
  stream->SetPosition(0);
  back->LoadFromStream(stream.get());
  EXPECT_EQ(Contents(back.get()), (Strings{L"", L"a", L"", L"b"}));

  // Reading starts at the position and stops at a zero unit; a mark is text.
  auto marked = Make<TMemoryStream>();
  // Four foreign bytes come first and a "z" follows the zero unit; neither may end up in the list.
  AnsiString bytes = "skip" + Utf16(L"\uFEFFx\r\ny") + AnsiString("\0\0", 2) + Utf16(L"z");
  marked->WriteBuffer(bytes.data(), Length(bytes));
  marked->SetPosition(4);
  back->LoadFromStream(marked.get());
  EXPECT_EQ(Contents(back.get()), (Strings{L"\uFEFFx", L"y"}));
}

TEST(KlWideStringList, FilesRoundTrip) {
  AnsiString name;
  kl::GetUniqueTempFileName(name);
  auto list = NewWideList({L"\u0416ar", L"", L"x"});
  list->SaveToFile(name);
  auto back = NewWideList();
  back->LoadFromFile(name);
  EXPECT_EQ(Contents(back.get()), Contents(list.get()));
  // With the file gone, opening it fails before the list is touched, so the earlier contents must
  // still be there.
  DeleteFileA(name.c_str());
  EXPECT_THROW(back->LoadFromFile(name), EFOpenError);
  EXPECT_EQ(Contents(back.get()), Contents(list.get()));
}

// The name ends at the first "=", so "b=2=3" has the value "2=3". Names are compared with their
// case, and an entry without "=" has no name to find.
TEST(KlWideStringList, NamesAndValues) {
  auto list = NewWideList({L"a=1", L"b=2=3", L"\u4E2D=4", L"\u0416=5", L"plain"});
  EXPECT_EQ(list->GetValue(L"b"), L"2=3");
  EXPECT_EQ(list->GetValue(L"B"), L"");
  EXPECT_EQ(list->IndexOfName(L"\u0416"), 3);  // not confused with another character
  EXPECT_EQ(list->GetValue(L"\u4E2D"), L"4");
  EXPECT_EQ(list->IndexOfName(L"plain"), -1);
  auto upper = NewWideList({L"B=2"});
  EXPECT_EQ(upper->GetValue(L"b"), L"");
}

TEST(KlWideStringList, AssignBetweenWideAndFrameworkLists) {
  TObject o;
  auto source = NewWideList({L"x", L"", L"y"});
  source->PutObject(0, &o);
  auto target = NewWideList({L"old"});
  TEventRecorder events;
  events.Attach(target.get());
  target->Assign(source.get());
  EXPECT_EQ(Contents(target.get()), (Strings{L"x", L"", L"y"}));
  EXPECT_EQ(target->GetObject(0), &o);
  // Clearing and refilling count as one change, from one old entry to three new ones.
  EXPECT_EQ(events.Log, "<1>3");
  EXPECT_TRUE(target->Equals(source.get()));

  // Clearing the target first would empty the source as well, so assigning a list to itself must
  // leave it as it is.
  target->Assign(target.get());
  EXPECT_EQ(Contents(target.get()), (Strings{L"x", L"", L"y"}));

  // To and from the framework's string list, empty lines included.
  auto strings = Make<TStringList>();
  strings->Add("keep");
  strings->Assign(target.get());
  ASSERT_EQ(strings->Count(), 3);
  EXPECT_EQ(strings->Get(1), "");
  EXPECT_EQ(strings->Get(2), "y");
  strings->Add("");
  strings->Add("z");
  target->Assign(strings.get());
  EXPECT_EQ(Contents(target.get()), (Strings{L"x", L"", L"y", L"", L"z"}));

  auto other = Make<TKlList>();  // persistent, but no list of strings
  // The wrong type has to be noticed before the old entries are removed; all five remain.
  EXPECT_THROW(target->Assign(other.get()), EConvertError);
  EXPECT_EQ(target->Count(), 5);
}

// ---------------------------------------------------------------------------
// The stored "Strings" property

AnsiString PropName() { return AnsiString("\x07", 1) + "Strings"; }

// Copies the four bytes as they lie in memory, which on Windows is low byte first.
AnsiString Int32(int32_t v) { return AnsiString(reinterpret_cast<const char*>(&v), 4); }

// Reads a property stream into the list; the bytes follow the property's name.
void ReadStored(TKlWideStringList* list, const AnsiString& value) {
  auto stream = Make<TMemoryStream>();
  AnsiString bytes = PropName() + value;
  stream->WriteBuffer(bytes.data(), Length(bytes));
  stream->SetPosition(0);
  TReader reader(stream.get());
  reader.ReadProperty(list);
}

// The value is a list: 01 opens it, 12 starts a wide string and 00 closes the list. The number
// after 12 counts characters, not bytes, so "ab" is stored as 2 followed by four bytes.
TEST(KlWideStringsStored, WritesWideEntriesInTheComponentStreamFormat) {
  auto list = NewWideList({L"ab", L"\u0416"});
  auto stream = Make<TMemoryStream>();
  TWriter writer(stream.get());
  list->DefineProperties(&writer);
  AnsiString golden = PropName() + "\x01" + "\x12" + Int32(2) + Utf16(L"ab") + "\x12" + Int32(1) +
                      Utf16(L"\u0416") + AnsiString("\0", 1);
  EXPECT_EQ(Bytes(stream.get()), golden);

  auto back = NewWideList({L"old"});
  // ReadStored puts the property name in front itself, so it is cut off here.
  ReadStored(back.get(), golden.substr(PropName().size()));
  EXPECT_EQ(Contents(back.get()), (Strings{L"ab", L"\u0416"}));

  // An empty list stores nothing.
  auto empty = NewWideList();
  auto none = Make<TMemoryStream>();
  TWriter quiet(none.get());
  empty->DefineProperties(&quiet);
  EXPECT_EQ(none->Size(), 0);
}

TEST(KlWideStringsStored, AComponentStoresItsListAsLinesStrings) {
  TLinesHolder* holder = Create<TLinesHolder>(nullptr);
  holder->Lines()->SetTextStr(L"first\r\n\r\n\u0416");
  auto stream = Make<TMemoryStream>();
  WriteComponentToStream(stream.get(), holder);
  // 0D is 13, the length of "Lines.Strings", and 01 opens the list behind it. With the length byte
  // that makes the 15 bytes given here.
  EXPECT_NE(Bytes(stream.get()).find(AnsiString("\x0DLines.Strings\x01", 15)), AnsiString::npos);
  TLinesHolder* copy = Create<TLinesHolder>(nullptr);
  stream->SetPosition(0);
  ReadComponentFromStream(stream.get(), copy);
  EXPECT_EQ(Contents(copy->Lines()), (Strings{L"first", L"", L"\u0416"}));
  // Both holders were made without an owner, so the test has to free them.
  holder->Free();
  copy->Free();
}

TEST(KlWideStringsStored, AnsiEntriesReadToTheSameList) {
  AnsiString wide = "\x01\x12" + Int32(3) + Utf16(L"one") + "\x12" + Int32(0) + "\x12" + Int32(3) +
                    Utf16(L"two") + AnsiString("\0", 1);
  // Type 06 is a short string with a one-byte length and 0C a long one with four bytes. Neither
  // stores wide characters, yet both must read to the same entries as 12.
  AnsiString ansi = "\x01\x06\x03one" + AnsiString("\x0C", 1) + Int32(0) + "\x0C" + Int32(3) +
                    "two" + AnsiString("\0", 1);
  // Here the high bit is set on each type: 86 is 80 + 06, 8C is 80 + 0C and 92 is 80 + 12.
  AnsiString flagged = "\x01\x86\x03one" + AnsiString("\x8C", 1) + Int32(0) + "\x92" + Int32(3) +
                       Utf16(L"two") + AnsiString("\0", 1);  // only the low seven bits count
  auto a = NewWideList(), b = NewWideList(), c = NewWideList();
  ReadStored(a.get(), wide);
  ReadStored(b.get(), ansi);
  ReadStored(c.get(), flagged);
  EXPECT_EQ(Contents(a.get()), (Strings{L"one", L"", L"two"}));
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_TRUE(a->Equals(c.get()));
}

TEST(KlWideStringsStored, AnUnknownValueTypeRaisesAfterTheEntriesBeforeIt) {
  auto list = NewWideList({L"old"});
  TEventRecorder events;
  events.Attach(list.get());
  // After "a" and "b" comes type 07, an identifier, which cannot be an entry. The literals are
  // split because a hexadecimal escape would otherwise swallow the letter "a".
  AnsiString value =
      "\x01\x06\x01"
      "a"
      "\x12" +
      Int32(1) + Utf16(L"b") + "\x07\x01z" + AnsiString("\0", 1);
  try {
    ReadStored(list.get(), value);
    FAIL() << "nothing raised";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Error while reading wide strings list");
  }
  EXPECT_EQ(Contents(list.get()), (Strings{L"a", L"b"}));
  // The update bracket must be closed even when reading fails, or the list would stay silent from
  // then on. The log shows it: changing at one old entry, changed at the two read so far.
  EXPECT_EQ(list->UpdateCount(), 0);
  EXPECT_EQ(events.Log, "<1>2");
}

// Each row holds one good entry "a" and then a count the stream cannot satisfy, such as nine
// characters with three left. The wide count is the hardest case: 0x7FFFFFFF characters need
// 4,294,967,294 bytes, which a signed 32-bit number cannot hold.
TEST(KlWideStringsStored, CountsBeyondTheStreamRaiseBeforeAllocating) {
  struct Row {
    const char* what;
    AnsiString value;
  } rows[] = {
      {"wide count",
       "\x01\x06\x01"
       "a"
       "\x12" +
           Int32(0x7FFFFFFF) + Utf16(L"b")},
      {"long string count",
       "\x01\x06\x01"
       "a"
       "\x0C" +
           Int32(0x40000000) + "bcd"},
      {"negative count",
       "\x01\x06\x01"
       "a"
       "\x0C" +
           Int32(-2) + "bcd"},
      {"short string cut short",
       "\x01\x06\x01"
       "a"
       "\x06\x09"
       "bcd"},
  };
  for (const Row& r : rows) {
    auto list = NewWideList();
    TAllocationProbe probe;
    try {
      ReadStored(list.get(), r.value);
      ADD_FAILURE() << "nothing raised: " << r.what;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Stream read error") << r.what;
    }
    // The limit leaves room for the stream and reader that ReadStored creates while the probe is
    // running, yet lies far below the huge counts.
    EXPECT_LT(probe.Largest(), 4096u) << r.what;
    // Entries read before the damaged one stay in the list.
    EXPECT_EQ(Contents(list.get()), (Strings{L"a"})) << r.what;
    EXPECT_EQ(list->UpdateCount(), 0) << r.what;
  }
}

}  // namespace

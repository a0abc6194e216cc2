/*
 * Tests TIconList through its stream format, list operations, change notices, Assign and stored
 * property. A stream holds a 32-bit count, then for each icon a 32-bit size and that many bytes,
 * with size 0 for an empty icon. The list keeps copies of the icons it is given, so each test
 * frees its own icons as well as the list.
 */
#include "IconList.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Filer.h"
#include "TrayFixture.h"

namespace iconlist_test {

using tray_test::IconBytes;
using tray_test::MakeIcon;

class TChangeCounter : public TObject {
  KL_CLASS(TChangeCounter, TObject)

 public:
  int count = 0;
  void Changed(TObject*) { ++count; }
};

// Copies the bytes because an offset that follows icon data need not be aligned. Nothing checks
// the range: offset + 4 must lie within the stream.
int32_t IntAt(TMemoryStream* s, int64_t offset) {
  int32_t v = 0;
  std::memcpy(&v, static_cast<uint8_t*>(s->Memory()) + offset, 4);
  return v;
}

TEST(IconList, EmptyMiddleEntrySurvivesTheStream) {
  TIcon* red = MakeIcon(0xFF0000);
  TIcon* blue = MakeIcon(0x0000FF);
  TIconList* list = Create<TIconList>();
  list->Add(red);
  list->Put(1, blue);  // appended at Count
  list->Put(2, red);
  list->Get(1)->Assign(nullptr);  // empty icon: written as S = 0
  TMemoryStream* s = Create<TMemoryStream>();
  list->SaveToStream(s);
  EXPECT_EQ(3, IntAt(s, 0));
  // The first icon's bytes start at 8, so the second size sits at 8 + s0: with s0 = 100 it would
  // be at 108.
  const int32_t s0 = IntAt(s, 4);
  ASSERT_GT(s0, 0);
  EXPECT_EQ(0, IntAt(s, 8 + s0));

  TIconList* back = Create<TIconList>();
  back->Add(blue);  // replaced by the stream
  s->SetPosition(0);
  back->LoadFromStream(s);
  ASSERT_EQ(3, back->Count());
  // An entry of size 0 comes back as a null pointer but keeps its place, so the third icon is
  // still at index 2.
  EXPECT_EQ(nullptr, back->Get(1));
  EXPECT_EQ(IconBytes(red), IconBytes(back->Get(0)));
  EXPECT_EQ(IconBytes(red), IconBytes(back->Get(2)));
  // Shows that IconBytes tells the two icons apart, without which the equalities above would prove
  // little.
  EXPECT_NE(IconBytes(red), IconBytes(blue));
  back->Free();
  s->Free();
  list->Free();
  red->Free();
  blue->Free();
}

TEST(IconList, ImpossibleCountsAndSizesAreReadErrors) {
  struct Case {
    const char* name;
    std::vector<int32_t> ints;
  };
  // A count of 3 needs at least 12 bytes of sizes, but only 8 follow. A size of 1000 also meets
  // just 8 remaining bytes. The empty case lacks even the 4 bytes of the count.
  const Case cases[] = {
      {"huge count", {0x7FFFFFFF}},          {"negative count", {-1}},
      {"count beyond the bytes", {3, 0, 0}}, {"size beyond the bytes", {1, 1000, 0, 0}},
      {"huge size", {1, 0x7FFFFFFF}},        {"no count", {}},
  };
  for (const Case& c : cases) {
    TMemoryStream* s = Create<TMemoryStream>();
    if (!c.ints.empty()) s->WriteBuffer(c.ints.data(), int(c.ints.size() * 4));
    s->SetPosition(0);
    TIconList* list = Create<TIconList>();
    try {
      list->LoadFromStream(s);
      // Records the failure without leaving the test, so the objects below are still freed.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EReadError& e) {
      EXPECT_STREQ("Stream read error", e.Message().c_str()) << c.name;
    }
    // A list whose load failed must still be fit to destroy.
    list->Free();
    s->Free();
  }
}

TEST(IconList, OperationsAndChangeNotices) {
  TIcon* a = MakeIcon(0xFF0000);
  TIcon* b = MakeIcon(0x00FF00);
  TIconList* list = Create<TIconList>();
  // Lives on the stack, so the list bound to it has to be freed before the test returns.
  TChangeCounter counter;
  list->OnChange = TNotifyEvent(&counter, &TChangeCounter::Changed);
  list->Add(a);
  list->Add(b);
  EXPECT_EQ(2, counter.count);
  TIcon* first = list->Get(0);
  EXPECT_EQ(0, list->IndexOf(first));
  EXPECT_EQ(-1, list->IndexOf(a));  // the list holds copies
  list->Exchange(0, 1);
  EXPECT_EQ(1, list->IndexOf(first));
  list->Move(1, 0);
  EXPECT_EQ(0, list->IndexOf(first));
  // Two additions, one exchange and one move give four notices.
  EXPECT_EQ(4, counter.count);
  // Editing an icon in place notifies the list's owner.
  first->Assign(b);
  EXPECT_EQ(5, counter.count);
  // One notice for a whole bracket, none inside it.
  list->BeginUpdate();
  list->BeginUpdate();
  list->Add(a);
  list->Delete(0);
  list->EndUpdate();
  // Brackets nest: the inner EndUpdate stays silent and only the outermost one sends the notice.
  EXPECT_EQ(5, counter.count);
  list->EndUpdate();
  EXPECT_EQ(6, counter.count);
  list->Clear();
  EXPECT_EQ(0, list->Count());
  EXPECT_EQ(7, counter.count);
  EXPECT_THROW(list->Delete(0), EListError);
  // Put appends only at an index equal to Count. The list is empty here, so 0 would append and 1
  // is an error.
  EXPECT_THROW(list->Put(1, a), EListError);
  list->Free();
  a->Free();
  b->Free();
}

TEST(IconList, AssignFromListIconOrNothing) {
  TIcon* a = MakeIcon(0xFF0000);
  TIconList* source = Create<TIconList>();
  source->Add(a);
  source->Put(1, a);
  TIconList* list = Create<TIconList>();
  list->Add(a);
  list->Add(a);
  list->Add(a);
  // Assign replaces the contents: three entries become the source's two, each a separate copy.
  list->Assign(source);
  ASSERT_EQ(2, list->Count());
  EXPECT_NE(source->Get(0), list->Get(0));
  EXPECT_EQ(IconBytes(a), IconBytes(list->Get(1)));
  // A single icon becomes a list of one.
  list->Assign(a);
  ASSERT_EQ(1, list->Count());
  EXPECT_EQ(IconBytes(a), IconBytes(list->Get(0)));
  list->Assign(nullptr);
  EXPECT_EQ(0, list->Count());
  TStringList* other = Create<TStringList>();
  // A class that is neither an icon list nor an icon is refused.
  EXPECT_THROW(list->Assign(other), EConvertError);
  other->Free();
  list->Free();
  source->Free();
  a->Free();
}

}  // namespace iconlist_test

namespace iconlist_test {

// Records the binary property a list defines.
class TRecordingFiler : public TFiler {
  KL_CLASS(TRecordingFiler, TFiler)
 public:
  TRecordingFiler() : TFiler(nullptr) {}
  void DefineProperty(const AnsiString&, TReaderProc, TWriterProc, bool) override {}
  // Keeps only the writer, so a test can run it later against a stream of its choice.
  void DefineBinaryProperty(const AnsiString& Name, TStreamProc, TStreamProc WriteData,
                            bool HasData) override {
    name = Name;
    hasData = HasData;
    write = WriteData;
  }
  AnsiString name;
  bool hasData = false;
  TStreamProc write;
};

// Makes DefineProperties callable from a test with any filer.
class TListProbe : public TIconList {
  KL_CLASS(TListProbe, TIconList)
 public:
  void Define(TFiler* Filer) { DefineProperties(Filer); }
};

TEST(IconList, IconsPropertyStoredOnlyWithEntries) {
  TListProbe* list = Create<TListProbe>();
  TRecordingFiler* filer = Create<TRecordingFiler>();
  list->Define(filer);
  EXPECT_EQ("Icons", filer->name);
  // An empty list still declares the property but reports nothing to store.
  EXPECT_FALSE(filer->hasData);
  TIcon* icon = MakeIcon(0x00FF00);
  list->Add(icon);
  list->Define(filer);
  EXPECT_TRUE(filer->hasData);
  TMemoryStream* s = Create<TMemoryStream>();
  // The writer works on the list itself, so it must run before the list is freed.
  filer->write(s);
  EXPECT_EQ(1, IntAt(s, 0));
  // Four bytes of count, four of size, then the icon: nothing else may follow.
  EXPECT_EQ(int64_t(8) + IntAt(s, 4), s->Size());
  s->Free();
  icon->Free();
  filer->Free();
  list->Free();
}

}  // namespace iconlist_test

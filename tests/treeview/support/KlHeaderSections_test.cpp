// Header sections and their collection: the stored "Data" (golden bytes of
// the current version, hand-made records of the older ones, cut and corrupt
// streams), the two numberings (Index and position) through insertion,
// deletion and moving, the section writers' rules, and the update bracket's
// deferred notifications. The header has no window here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Forms.h"
#include "KlHeader.h"
#include "SupportFixtures.h"

// Named: the folder's test sources may be compiled joined.
namespace header_sections_test {

using namespace kl;
using fixtures::Bytes;

// Records the header's section notifications as text.
class TNoticeRecorder : public TObject {
  KL_CLASS(TNoticeRecorder, TObject)
 public:
  // Sections are logged by Index, not by position, so an entry names the same section after a
  // move. The name is read during the event, when the section must still exist.
  void Created(TObject*, TKlHeaderSection* S) { log.push_back("create " + Name(S)); }
  void Deleted(TObject*, TKlHeaderSection* S) { log.push_back("delete " + Name(S)); }
  void Moved(TObject*, TKlHeaderSection* S, int OldPos, int NewPos) {
    log.push_back("move " + Name(S) + " " + std::to_string(OldPos) + "->" + std::to_string(NewPos));
  }
  void Changed(TObject*, TKlHeaderSection* S, TSectionChangeMode Change) {
    // The change mode is logged as its number.
    log.push_back("change " + Name(S) + " " + std::to_string(Change));
  }
  void ShownHidden(TObject*, TKlHeaderSection* S) { log.push_back("showhide " + Name(S)); }
  static std::string Name(TKlHeaderSection* S) {
    return S ? "#" + std::to_string(S->Index()) : "nil";
  }
  std::vector<std::string> log;
};

class HeaderSectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    header = Create<TKlHeader>(form);
    header->SetBounds(0, 0, 400, 20);
    rec = Create<TNoticeRecorder>();
  }
  void TearDown() override {
    // The form goes first, and the header with it. Events raised while the header is destroyed may
    // still call the recorder, so it has to outlive them.
    form->Free();
    rec->Free();
  }
  // The events are connected on request, so a test can build its sections first without filling
  // the log. Calling this again just assigns the same handlers.
  void Listen() {
    header->OnSectionCreate = TKlHeaderSectionEvent(rec, &TNoticeRecorder::Created);
    header->OnSectionDelete = TKlHeaderSectionEvent(rec, &TNoticeRecorder::Deleted);
    header->OnSectionMove = TKlSectionMoveEvent(rec, &TNoticeRecorder::Moved);
    header->OnSectionChange = TSectionChangeEvent(rec, &TNoticeRecorder::Changed);
    header->OnSectionShowHide = TKlHeaderSectionEvent(rec, &TNoticeRecorder::ShownHidden);
  }
  TKlHeaderSections* Sections() { return header->Sections(); }
  TKlHeaderSection* Add(int width = 100) {
    TKlHeaderSection* s = Sections()->AddSection();
    s->SetWidth(width);
    return s;
  }
  // Index values in display order.
  std::string Indexes() {
    // Walks the display positions and prints the Index found at each: after the first of three
    // sections moves to the end the result is "1,2,0".
    std::string r;
    for (int p = 0; p < Sections()->Count(); ++p)
      r += (p ? "," : "") + std::to_string(Sections()->ItemByPos(p)->Index());
    return r;
  }
  AnsiString Saved() {
    TMemoryStream* m = Create<TMemoryStream>();
    Sections()->SaveToStream(m);
    AnsiString bytes = Bytes(m);
    m->Free();
    return bytes;
  }
  // Reads Data into the collection; what is left unread.
  int64_t Load(const AnsiString& Data) {
    TMemoryStream* m = Create<TMemoryStream>();
    m->WriteBuffer(Data.data(), static_cast<int>(Data.size()));
    // Writing leaves the position at the end, so it is set back before reading.
    m->SetPosition(0);
    try {
      Sections()->ReadData(m);
    } catch (...) {
      // The stream is freed before the error goes on to the test, which checks for it. The
      // sections read until then stay in the collection for inspection.
      m->Free();
      throw;
    }
    // Zero means the reader took exactly the bytes given. This is what catches a record size or a
    // string that a version should or should not have.
    int64_t left = m->Size() - m->Position();
    m->Free();
    return left;
  }

  TForm* form = nullptr;
  TKlHeader* header = nullptr;
  TNoticeRecorder* rec = nullptr;
};

// Little-endian pieces of hand-made streams.
AnsiString I32(int32_t v) { return AnsiString(reinterpret_cast<const char*>(&v), 4); }
// The stored length counts the closing zero: "Title" is a 6, five letters and the zero, 10 bytes
// in all. An empty text still takes 5 bytes.
AnsiString ZText(const std::string& s) {
  return I32(static_cast<int32_t>(s.size() + 1)) + s + '\0';
}
// This form has no closing zero and its length counts the letters alone, so an empty text is 4
// bytes.
AnsiString LText(const std::string& s) { return I32(static_cast<int32_t>(s.size())) + s; }
// Bytes not listed stay zero, gaps between fields included. A field has to lie within size:
// replacing beyond the end would lengthen the record or throw.
AnsiString Record(int size, std::vector<std::pair<int, AnsiString>> fields) {
  AnsiString r(static_cast<size_t>(size), '\0');
  for (auto& [offset, bytes] : fields) r.replace(static_cast<size_t>(offset), bytes.size(), bytes);
  return r;
}
AnsiString B(uint8_t v) { return AnsiString(1, static_cast<char>(v)); }

TEST_F(HeaderSectionsTest, AnEmptyCollectionIsEightBytes) {
  // The first four bytes are -11 in little-endian order, the mark of the current version, and the
  // next four are the count. The explicit length is needed because the zero bytes would otherwise
  // end the literal.
  EXPECT_EQ(Saved(), AnsiString("\xF5\xFF\xFF\xFF\x00\x00\x00\x00", 8));
  Add();
  // Loading replaces what was there, so the section added above is gone although the stream holds
  // none.
  EXPECT_EQ(Load(AnsiString("\xF5\xFF\xFF\xFF\x00\x00\x00\x00", 8)), 0);
  EXPECT_EQ(Sections()->Count(), 0);
}

TEST_F(HeaderSectionsTest, OneSectionIsWrittenAtItsRecordsOffsets) {
  TPopupMenu* menu = Create<TPopupMenu>(form);
  // The stream holds the menu's name, not a reference to the menu, so the menu needs one for the
  // test to find in the bytes.
  menu->SetName("HeaderMenu");
  TKlHeaderSection* parent = Add(50);
  parent->SetExpandable(true);
  TKlHeaderSection* s = Add(70);
  // The limits are set before the width, and 77 lies between 11 and 900, so the three stored
  // numbers are the ones given here.
  s->SetMaxWidth(900);
  s->SetMinWidth(11);
  s->SetWidth(77);
  s->SetLookupEnabled(true);
  s->SetParentSection(parent);
  s->SetExpandable(true);
  s->SetExpanded(true);
  s->SetVisible(false);
  s->SetClickSelect(false);
  s->SetResizable(false);
  s->SetStyle(KlhsOwnerDraw);
  s->SetSortMode(hsmDescend);
  s->SetAllowClick(false);
  s->SetAlignment(hsaRight);
  s->SetFieldType(sftDate);
  s->SetEditable(true);
  s->SetImageIndex(5);
  s->SetPictureAlign(hsaCenter);
  s->SetPassword(true);
  s->SetColor(static_cast<TColor>(0x00112233));
  s->SetFontColor(static_cast<TColor>(0x00445566));
  s->SetTextLayout(tlBottom);
  s->SetUseMainStyle(true);
  s->SetAutoSize(true);
  s->SetTag(-7);
  s->SetText(L"Title");
  s->SetFieldName("Field");
  s->SetPopupMenu(menu);
  s->SetHint(L"Tip");
  AnsiString data = Saved();
  // Mark, count, the parent's record and strings, then the section.
  size_t start = 8 + 140 + 5 + 5 + 4 + 4;
  ASSERT_EQ(data.size(), start + 140 + (4 + 6) + (4 + 6) + (4 + 10) + (4 + 3));
  // Offset 8 holds the Index of the parent section, here 0, offset 36 the unique id and offset 40
  // the section's own Index, here 1. Other tests patch the Index at offset 40, so a change of
  // layout has to reach them too.
  AnsiString expected = Record(140, {{4, B(1)},
                                     {8, I32(0)},
                                     {12, B(1)},
                                     {13, B(1)},
                                     {14, B(0)},
                                     {15, B(0)},
                                     {16, B(0)},
                                     {17, B(1)},
                                     {20, I32(77)},
                                     {24, I32(11)},
                                     {28, I32(900)},
                                     {32, B(2)},
                                     {33, B(0)},
                                     {34, B(2)},
                                     {36, I32(s->UniqueId())},
                                     {40, I32(1)},
                                     {44, B(sftDate)},
                                     {45, B(1)},
                                     {48, I32(5)},
                                     {52, B(1)},
                                     {53, B(1)},
                                     {54, B(0)},
                                     {56, I32(0x00112233)},
                                     {60, I32(0x00445566)},
                                     {64, B(0)},
                                     {65, B(2)},
                                     {66, B(1)},
                                     {67, B(1)},
                                     {68, I32(-7)}});
  EXPECT_EQ(data.substr(start, 140), expected);
  // The four strings follow the record in a fixed order: text, field name, menu name, hint. The
  // first two count a closing zero and the last two do not.
  EXPECT_EQ(data.substr(start + 140),
            ZText("Title") + ZText("Field") + LText("HeaderMenu") + LText("Tip"));
  EXPECT_EQ(data.substr(0, 8), I32(-11) + I32(2));
}

TEST_F(HeaderSectionsTest, MovedAndParentedSectionsRoundTrip) {
  TKlHeaderSection* a = Add(30);
  TKlHeaderSection* b = Add(40);
  TKlHeaderSection* c = Add(50);
  a->SetExpandable(true);
  c->SetParentSection(a);
  // Moving changes the position and leaves Index alone: the display order becomes b, c, a, with
  // Index values 1, 2, 0.
  Sections()->MoveSection(a, 2);
  int ids[] = {b->UniqueId(), c->UniqueId(), a->UniqueId()};
  AnsiString data = Saved();
  ASSERT_EQ(Indexes(), "1,2,0");

  // The second header is owned by the form and is freed with it in TearDown.
  TKlHeader* other = Create<TKlHeader>(form);
  TMemoryStream* m = Create<TMemoryStream>();
  m->WriteBuffer(data.data(), static_cast<int>(data.size()));
  m->SetPosition(0);
  other->Sections()->LoadFromStream(m);
  m->Free();
  TKlHeaderSections* read = other->Sections();
  ASSERT_EQ(read->Count(), 3);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(read->ItemByPos(p)->UniqueId(), ids[p]) << p;
  EXPECT_EQ(read->ItemByPos(0)->Index(), 1);
  EXPECT_EQ(read->ItemByPos(1)->Index(), 2);
  EXPECT_EQ(read->ItemByPos(2)->Index(), 0);
  // Sections are stored in display order, so c comes before its parent a in the stream. The parent
  // is stored as an Index and can be resolved only after the later record has been read.
  EXPECT_EQ(read->ItemByPos(1)->ParentSection(), read->ItemByPos(2));
  EXPECT_EQ(read->ItemByPos(0)->ParentSection(), nullptr);
  EXPECT_EQ(read->ItemByPos(1)->Width(), 50);
}

TEST_F(HeaderSectionsTest, OlderVersionsReadTheirSubsets) {
  // Two sections each, stored in the reverse of their Index order: the
  // second (Index 0) names the first (Index 1) as its parent.
  struct Version {
    int32_t mark;
    int size;
    bool uniqueId, tag, autoSize, colors, popup, hint, parents;
  } versions[] = {
      {-10, 68, true, false, true, true, true, true, true},
      {-9, 64, false, false, true, true, true, true, true},
      {-8, 64, false, false, false, true, true, true, true},
      {-6, 52, false, false, false, false, true, false, true},
      {-5, 52, false, false, false, false, false, false, true},
  };
  for (const Version& v : versions) {
    SCOPED_TRACE(v.mark);
    AnsiString data = I32(v.mark) + I32(2);
    for (int n = 0; n < 2; ++n) {
      // For n = 0 the Index is 1 and the parent -1, meaning none; for n = 1 the Index is 0 and the
      // parent 1. The widths 60 and 61 tell the two apart.
      std::vector<std::pair<int, AnsiString>> f = {
          {4, B(1)},      {8, I32(n ? 1 : -1)}, {12, B(1)}, {13, B(1)},        {14, B(1)},
          {15, B(1)},     {16, B(1)},           {17, B(0)}, {20, I32(60 + n)}, {24, I32(5)},
          {28, I32(500)}, {32, B(1)},           {33, B(1)}, {34, B(1)}};
      if (v.mark == -10) {
        f.insert(f.end(), {{36, I32(9000 + n)},
                           {40, I32(1 - n)},
                           {44, B(sftNumber)},
                           {45, B(1)},
                           {48, I32(3)},
                           {52, B(2)},
                           {53, B(1)},
                           {54, B(0)},
                           {56, I32(0x0A0B0C)},
                           {60, I32(0x0D0E0F)},
                           {64, B(1)},
                           {65, B(0)},
                           {66, B(1)},
                           {67, B(1)}});
      } else {
        // These records have no unique id, so the fields that follow sit 4 bytes earlier than in
        // mark -10: the Index is at 36 and not at 40.
        f.insert(f.end(), {{36, I32(1 - n)},
                           {40, B(sftNumber)},
                           {41, B(1)},
                           {44, I32(3)},
                           {48, B(2)},
                           {49, B(1)}});
        // The records of 52 bytes end before these fields, so writing them there would spoil the
        // size. Mark -8 has the same bytes as -9, but its AutoSize is expected to be off even so.
        if (v.colors)
          f.insert(f.end(), {{50, B(0)},
                             {52, I32(0x0A0B0C)},
                             {56, I32(0x0D0E0F)},
                             {60, B(1)},
                             {61, B(0)},
                             {62, B(1)},
                             {63, B(1)}});
      }
      data += Record(v.size, f) + ZText("T" + std::to_string(n)) + ZText("F");
      // Mark -5 ends after the two zero-closed strings, -6 adds the menu name, and -8 and later
      // add the hint as well.
      if (v.popup) data += LText("Menu");
      if (v.hint) data += LText("H");
    }
    EXPECT_EQ(Load(data), 0);
    ASSERT_EQ(Sections()->Count(), 2);
    // Position 1 is the second record read, whose Index is 0. Item(0) must give the same section,
    // which shows that Index comes from the stream and not from the reading order.
    TKlHeaderSection* s = Sections()->ItemByPos(1);
    EXPECT_EQ(s->Index(), 0);
    EXPECT_EQ(Sections()->Item(0), s);
    EXPECT_EQ(s->Width(), 61);
    EXPECT_EQ(s->MinWidth(), 5);
    EXPECT_EQ(s->MaxWidth(), 500);
    EXPECT_EQ(s->SortMode(), hsmAscend);
    EXPECT_EQ(s->FieldType(), sftNumber);
    EXPECT_TRUE(s->Editable());
    EXPECT_EQ(s->ImageIndex(), 3);
    EXPECT_EQ(s->PictureAlign(), hsaRight);
    EXPECT_TRUE(s->Password());
    EXPECT_TRUE(s->LookupEnabled());
    EXPECT_TRUE(s->Expandable());
    EXPECT_EQ(s->Text(), L"T1");
    EXPECT_EQ(s->FieldName(), "F");
    EXPECT_EQ(s->ParentSection(), v.parents ? Sections()->ItemByPos(0) : nullptr);
    if (v.uniqueId) {
      EXPECT_EQ(s->UniqueId(), 9001);
    }
    EXPECT_EQ(s->AutoSize(), v.autoSize);
    // Where the stream has no colours the section has colour 0 and follows its parent's colour.
    EXPECT_EQ(s->Color(), v.colors ? static_cast<TColor>(0x0A0B0C) : static_cast<TColor>(0));
    EXPECT_EQ(s->ParentColor(), !v.colors);
    EXPECT_EQ(s->UseMainStyle(), v.colors);
    EXPECT_EQ(s->PopupMenuName(), v.popup ? "Menu" : "");
    EXPECT_EQ(s->Hint(), v.hint ? L"H" : L"");
  }
}

TEST_F(HeaderSectionsTest, MarkFourReadsNoParentsLookupsOrFilters) {
  // This local record hides the fixture's recorder of the same name. At 36 bytes it has its own
  // layout, with the width at 4 and the Index at 20, so offsets of later versions do not apply.
  AnsiString rec = Record(36, {{0, B(1)},
                               {1, B(0)},
                               {2, B(1)},
                               {3, B(2)},
                               {4, I32(80)},
                               {8, I32(2)},
                               {12, I32(300)},
                               {16, B(2)},
                               {17, B(1)},
                               {18, B(1)},
                               {20, I32(0)},
                               {24, B(sftMemo)},
                               {25, B(1)},
                               {28, I32(9)},
                               {32, B(1)},
                               {33, B(1)}});
  EXPECT_EQ(Load(I32(-4) + I32(1) + rec + ZText("Old") + ZText("Fld")), 0);
  ASSERT_EQ(Sections()->Count(), 1);
  TKlHeaderSection* s = Sections()->ItemByPos(0);
  EXPECT_EQ(s->Index(), 0);
  EXPECT_EQ(s->Width(), 80);
  EXPECT_EQ(s->Style(), KlhsPictureOnly);
  EXPECT_FALSE(s->ClickSelect());
  EXPECT_EQ(s->SortMode(), hsmDescend);
  EXPECT_EQ(s->FieldType(), sftMemo);
  EXPECT_EQ(s->ImageIndex(), 9);
  EXPECT_EQ(s->Text(), L"Old");
  EXPECT_EQ(s->ParentSection(), nullptr);
  EXPECT_FALSE(s->LookupEnabled());
  EXPECT_FALSE(s->FilterEnabled());
}

TEST_F(HeaderSectionsTest, UnknownMarksConsumeOnlyTheMark) {
  // The value -7 lies between the known marks -6 and -8, so a reader that tests for a range would
  // fail here.
  for (int32_t mark : {-7, 0, -3, 5}) {
    Add();
    // After the mark, the 4 bytes of the count and the 40 filler bytes stay unread, 44 in all. No
    // error is raised, yet the collection is emptied.
    EXPECT_EQ(Load(I32(mark) + I32(1) + AnsiString(40, 'x')), 44) << mark;
    EXPECT_EQ(Sections()->Count(), 0) << mark;
  }
}

TEST_F(HeaderSectionsTest, CutAndCorruptStreamsRaiseWithTheSectionsReadSoFar) {
  Add(30)->SetText(L"first");
  Add(40)->SetText(L"second");
  AnsiString data = Saved();
  size_t firstEnd = 8 + 140 + (4 + 6) + (4 + 1) + 4 + 4;
  // The cut falls 70 bytes into the second record. The first section is complete and has Index 0,
  // so it numbers a collection of one properly and is kept.
  EXPECT_THROW(Load(data.substr(0, firstEnd + 70)), EReadError);
  ASSERT_EQ(Sections()->Count(), 1);
  EXPECT_EQ(Sections()->ItemByPos(0)->Text(), L"first");

  // A Text length that is negative or larger than what is left.
  AnsiString rec = data.substr(8, 140);
  for (int32_t length : {-5, 1000000}) {
    SCOPED_TRACE(length);
    EXPECT_THROW(Load(I32(-11) + I32(1) + rec + I32(length) + "abc"), EReadError);
    EXPECT_EQ(Sections()->Count(), 1);  // the section whose text failed
  }
  // A text without its zero byte yields all its bytes.
  EXPECT_EQ(Load(I32(-11) + I32(1) + rec + I32(3) + "abc" + ZText("") + LText("") + LText("")), 0);
  EXPECT_EQ(Sections()->ItemByPos(0)->Text(), L"abc");
}

// The tree and the header use the section Item gives them for every Index
// in 0..Count-1: a stream whose Index values do not number its sections so
// is refused, and the collection stays as it was.
TEST_F(HeaderSectionsTest, IndexValuesThatDoNotNumberTheSectionsAreRefused) {
  Add(30)->SetText(L"a");
  Add(40)->SetText(L"b");
  Add(50)->SetText(L"c");
  // Kept constant, so every case damages a fresh copy.
  const AnsiString data = Saved();
  // Record p starts after the mark, the count and the records before it.
  std::vector<size_t> records;
  for (size_t at = 8, p = 0; p < 3; ++p) {
    records.push_back(at);
    // One-letter captions make each section 140 + 6 + 5 + 4 + 4 = 159 bytes, so the records start
    // at 8, 167 and 326.
    at += 140 + (4 + 2) + (4 + 1) + 4 + 4;
  }
  struct Case {
    const char* what;
    int position;
    int32_t index;
    size_t cut;  // bytes kept, 0 for all
  } cases[] = {
      {"Index -1", 0, -1, 0},
      {"Index Count", 1, 3, 0},
      {"Index Count + 5", 2, 8, 0},
      {"an Index twice", 2, 0, 0},
      {"cut after a section whose Index is not 0", 0, 2, 8 + 140 + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnsiString damaged = data;
    // Overwrites the Index at offset 40 of the chosen record. For "an Index twice" the stream then
    // holds 0, 1, 0.
    std::memcpy(damaged.data() + records[c.position] + 40, &c.index, 4);
    // The first section ends at 167, so keeping 168 bytes leaves one byte of the second. The
    // single section read has Index 2 where only 0 would do, so unlike an ordinary cut stream it
    // does not replace the collection.
    if (c.cut) damaged.resize(c.cut);
    Listen();
    rec->log.clear();
    // A try block is used because the message is checked as well as the type of the error.
    try {
      Load(damaged);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Stream read error");
    }
    // Order, caption and width are those from before the load, so the refusal must come before the
    // old sections are touched.
    EXPECT_EQ(Indexes(), "0,1,2");
    EXPECT_EQ(Sections()->ItemByPos(1)->Text(), L"b");
    EXPECT_EQ(Sections()->ItemByPos(2)->Width(), 50);
    EXPECT_TRUE(rec->log.empty()) << "no section was made or deleted";
  }
  // Any order of a proper numbering is taken.
  AnsiString swapped = data;
  const int32_t two = 2, zero = 0;
  std::memcpy(swapped.data() + records[0] + 40, &two, 4);
  std::memcpy(swapped.data() + records[2] + 40, &zero, 4);
  EXPECT_EQ(Load(swapped), 0);
  EXPECT_EQ(Indexes(), "2,1,0");
  EXPECT_EQ(Sections()->Item(0)->Text(), L"c");
}

}  // namespace header_sections_test

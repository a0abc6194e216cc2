// The header's collection rules (the two numberings through insertion,
// deletion and moving, the locked section), the section writers, the
// geometry and height rules measured without a window through a measurer of
// the test's own, the sticky re-layout, the update bracket and loading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Forms.h"
#include "ImgList.h"
#include "KlHeader.h"

// Named: the folder's test sources may be compiled joined.
namespace header_layout_test {

using namespace kl;

// Captions measure 7 pixels a character and 13 high (0 for an empty one).
class TFixedMeasurer : public TKlHeaderMeasurer {
 public:
  TRect MeasureText(TCustomKlHeader*, const WideString& Text, UINT) override {
    int n = static_cast<int>(Text.size());
    return TRect(0, 0, 7 * n, n ? 13 : 0);
  }
  TSize MeasureHTML(TCustomKlHeader*, const WideString& Text) override {
    return TSize{3 * static_cast<int>(Text.size()), 21};
  }
};

class TRecorder : public TObject {
  KL_CLASS(TRecorder, TObject)
 public:
  void Created(TObject*, TKlHeaderSection* S) { log.push_back(S ? "create" : "create nil"); }
  void Deleted(TObject*, TKlHeaderSection* S) { log.push_back(S ? "delete" : "delete nil"); }
  std::vector<std::string> log;
};

// The header with its resize step open to the tests: without a window the
// framework does not run it on a size change.
class TTestHeader : public TKlHeader {
  KL_CLASS(TTestHeader, TKlHeader)
 public:
  using TKlHeader::TKlHeader;
  void SetClientWidth(int Value) {
    SetBounds(Left(), Top(), Value, Height());
    Resize();
  }
};

class HeaderLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    header = Create<TTestHeader>(form);
    header->SetMeasurer(&measurer);
    header->SetBounds(0, 0, 300, 20);
  }
  void TearDown() override { form->Free(); }
  TKlHeaderSections* S() { return header->Sections(); }
  TKlHeaderSection* Add(int width, bool resizable = true) {
    TKlHeaderSection* s = S()->AddSection();
    s->SetWidth(width);
    s->SetResizable(resizable);
    return s;
  }
  std::string Indexes() {
    std::string r;
    for (int p = 0; p < S()->Count(); ++p)
      r += (p ? "," : "") + std::to_string(S()->ItemByPos(p)->Index());
    return r;
  }
  std::string Widths() {
    std::string r;
    for (int p = 0; p < S()->Count(); ++p)
      r += (p ? "," : "") + std::to_string(S()->ItemByPos(p)->Width());
    return r;
  }

  TFixedMeasurer measurer;
  TForm* form = nullptr;
  TTestHeader* header = nullptr;
};

// Sections whose Index values are the given ones (as stored data can carry).
void LoadIndexes(TKlHeaderSections* Sections, std::vector<int> Indexes) {
  Sections->Clear();
  for (size_t i = 0; i < Indexes.size(); ++i) Sections->AddSection();
  TMemoryStream* m = Create<TMemoryStream>();
  Sections->SaveToStream(m);
  char* bytes = static_cast<char*>(m->Memory());
  int64_t at = 8;
  for (int index : Indexes) {
    std::memcpy(bytes + at + 40, &index, 4);
    at += 140 + 5 + 5 + 4 + 4;  // empty texts and names
  }
  m->SetPosition(0);
  Sections->ReadData(m);
  m->Free();
}

TEST_F(HeaderLayoutTest, IndexAndPositionThroughInsertDeleteAndMove) {
  // Stored in the reverse of their Index order; a new section takes the
  // lowest free Index.
  LoadIndexes(S(), {1, 0});
  ASSERT_EQ(Indexes(), "1,0");
  TKlHeaderSection* inserted = S()->InsertSection(1);
  EXPECT_EQ(inserted->Index(), 2);
  EXPECT_EQ(Indexes(), "1,2,0");
  EXPECT_EQ(S()->Item(2), inserted);
  EXPECT_NE(inserted->UniqueId(), S()->ItemByPos(0)->UniqueId());
  EXPECT_NE(inserted->UniqueId(), S()->ItemByPos(2)->UniqueId());
  EXPECT_EQ(S()->FindByUniqueId(inserted->UniqueId()), inserted);
  S()->MoveSection(S()->ItemByPos(2), 0);
  ASSERT_EQ(Indexes(), "0,1,2");

  // Moving keeps Index; Item finds by Index, ItemByPos by position.
  S()->MoveSection(S()->ItemByPos(2), 0);
  ASSERT_EQ(Indexes(), "2,0,1");
  EXPECT_EQ(S()->Item(2), S()->ItemByPos(0));
  EXPECT_EQ(S()->ItemByPos(0)->Position(), 0);
  // Deleting position 0 of three renumbers by position.
  S()->DeleteSection(S()->ItemByPos(0));
  EXPECT_EQ(Indexes(), "0,1");
  EXPECT_THROW(S()->ItemByPos(2), EKlListError);
  EXPECT_EQ(S()->Item(5), nullptr);

  // Nil is refused and changes nothing.
  try {
    S()->DeleteSection(nullptr);
    FAIL();
  } catch (const EKlHeaderError& e) {
    EXPECT_EQ(e.Message(), "Invalid section");
  }
  EXPECT_EQ(S()->Count(), 2);
}

TEST_F(HeaderLayoutTest, TheLockedSectionStaysFirst) {
  Add(10);
  Add(10);
  Add(10);
  TKlHeaderSection* b = S()->ItemByPos(1);
  header->SetLockedSection(b);
  ASSERT_EQ(Indexes(), "1,0,2");
  S()->MoveSection(b, 2);
  EXPECT_EQ(Indexes(), "1,0,2");
  S()->MoveSection(S()->ItemByPos(2), 0);
  EXPECT_EQ(Indexes(), "1,2,0");
  EXPECT_TRUE(b->Locked());
  S()->DeleteSection(b);
  EXPECT_EQ(header->LockedSection(), nullptr);
}

TEST_F(HeaderLayoutTest, SectionWriterRules) {
  TKlHeaderSection* a = Add(50);
  TKlHeaderSection* b = Add(50);
  TKlHeaderSection* c = Add(50);
  // A parent chain never closes.
  a->SetExpandable(true);
  b->SetExpandable(true);
  b->SetParentSection(a);
  c->SetParentSection(b);
  a->SetParentSection(c);
  EXPECT_EQ(a->ParentSection(), nullptr);
  b->SetParentSection(b);
  EXPECT_EQ(b->ParentSection(), a);
  // A child is shown through its parents, its own flag untouched.
  a->SetExpanded(true);
  b->SetExpanded(true);
  EXPECT_TRUE(c->Visible());
  a->SetVisible(false);
  EXPECT_FALSE(c->Visible());
  EXPECT_TRUE(c->OwnVisible());
  a->SetVisible(true);
  a->SetExpanded(false);
  EXPECT_FALSE(b->Visible());
  a->SetExpanded(true);
  // Not expandable: the children go to the top level.
  b->SetExpandable(false);
  EXPECT_EQ(c->ParentSection(), nullptr);

  // One sort mark unless MultiSort.
  a->SetSortMode(hsmAscend);
  b->SetSortMode(hsmDescend);
  EXPECT_EQ(a->SortMode(), hsmNone);
  header->SetMultiSort(true);
  a->SetSortMode(hsmAscend);
  EXPECT_EQ(b->SortMode(), hsmDescend);

  // Widths outside MinWidth..MaxWidth are ignored; the limits pull the width.
  a->SetMinWidth(20);
  a->SetMaxWidth(60);
  a->SetWidth(70);
  EXPECT_EQ(a->Width(), 50);
  a->SetWidth(10);
  EXPECT_EQ(a->Width(), 50);
  a->SetMaxWidth(40);
  EXPECT_EQ(a->Width(), 40);
  a->SetMinWidth(45);
  EXPECT_EQ(a->Width(), 40);  // 45 is above MaxWidth: the writer refuses it

  // Colours turn ParentColor off.
  EXPECT_TRUE(b->ParentColor());
  b->SetFontColor(clRed);
  EXPECT_FALSE(b->ParentColor());

  // A lookup makes a 16-pixel header 17 high and turns the filter off.
  header->SetHeight(16);
  c->SetFilterEnabled(true);
  EXPECT_EQ(header->Height(), 17);
  header->SetHeight(16);
  c->SetLookupEnabled(true);
  EXPECT_EQ(header->Height(), 17);
  EXPECT_FALSE(c->FilterEnabled());
  c->SetFilterEnabled(true);
  EXPECT_FALSE(c->LookupEnabled());
}

TEST_F(HeaderLayoutTest, NoSectionKeepsAFreedOrCircularParent) {
  // A parent that is not expandable still has its children let go when freed.
  TKlHeaderSection* parent = Add(10);
  TKlHeaderSection* child = Add(10);
  child->SetParentSection(parent);
  ASSERT_FALSE(parent->Expandable());
  S()->DeleteSection(parent);
  EXPECT_EQ(child->ParentSection(), nullptr);
  EXPECT_TRUE(child->Visible());

  // Stored data naming each other as parents: the link that would close the
  // cycle is dropped.
  S()->Clear();
  Add(10);
  Add(10);
  TMemoryStream* m = Create<TMemoryStream>();
  S()->SaveToStream(m);
  char* bytes = static_cast<char*>(m->Memory());
  int32_t one = 1, zero = 0;
  std::memcpy(bytes + 8 + 8, &one, 4);
  std::memcpy(bytes + 8 + 140 + 18 + 8, &zero, 4);
  m->SetPosition(0);
  S()->ReadData(m);
  m->Free();
  ASSERT_EQ(S()->Count(), 2);
  EXPECT_EQ(S()->ItemByPos(0)->ParentSection(), S()->ItemByPos(1));
  EXPECT_EQ(S()->ItemByPos(1)->ParentSection(), nullptr);
}

TEST_F(HeaderLayoutTest, ANewSectionReportsItsFieldTypeOnce) {
  std::vector<int> changes;
  struct TChange : TObject {
    std::vector<int>* out;
    void Changed(TObject*, TKlHeaderSection*, TSectionChangeMode M) { out->push_back(M); }
  };
  TChange* c = Create<TChange>();
  c->out = &changes;
  header->OnSectionChange = TSectionChangeEvent(c, &TChange::Changed);
  TKlHeaderSection* s = S()->AddSection();
  EXPECT_EQ(changes, std::vector<int>{scmFieldType});
  EXPECT_EQ(s->FieldType(), sftText);
  EXPECT_EQ(s->Width(), 120);
  s->SetText(L"x");
  s->SetText(L"x");
  s->SetPassword(true);
  EXPECT_EQ(changes, (std::vector<int>{scmFieldType, scmText, scmPassword}));
  header->OnSectionChange = TSectionChangeEvent();
  c->Free();
}

TEST_F(HeaderLayoutTest, GeometryTable) {
  // No sections.
  TKlHeaderSection* hit = nullptr;
  EXPECT_EQ(header->GetSectionsWidth(), 0);
  EXPECT_EQ(header->SectionAt(0), nullptr);
  EXPECT_FALSE(header->InResizeArea(3, hit));
  EXPECT_EQ(hit, nullptr);

  TKlHeaderSection* a = Add(40);
  TKlHeaderSection* narrow = Add(14);
  TKlHeaderSection* c = Add(100);
  EXPECT_EQ(header->GetSectionsWidth(), 154);
  struct Row {
    int x;
    bool handle;
    TKlHeaderSection* section;
  } rows[] = {
      {3, false, a},        // inside the first section's left edge: no previous one
      {20, false, a},       //
      {36, true, a},        // the right 5 pixels
      {40, false, narrow},  // a 14-pixel section has no handles
      {52, false, narrow},
      {57, true, narrow},  // 3 inside c's left edge: the previous visible section's
      {149, true, c},
      {157, true, c},         // 3 right of the last section
      {158, true, c},         // 4
      {159, false, nullptr},  // 5
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(header->InResizeArea(r.x, hit), r.handle);
    EXPECT_EQ(hit, r.section);
  }
  // A hidden section in between is skipped.
  narrow->SetVisible(false);
  EXPECT_TRUE(header->InResizeArea(42, hit));
  EXPECT_EQ(hit, a);
  narrow->SetVisible(true);

  // Scrolled, with a locked first section.
  header->SetLockedSection(a);
  header->SetLeftPos(50);
  EXPECT_EQ(header->SectionAt(10), a);
  EXPECT_EQ(header->SectionAt(45), c);  // 95 lies in c's unscrolled span 54..154
  EXPECT_EQ(header->GetSectionRect(a->Index()), TRect(50, 0, 90, header->ClientHeight()));
  EXPECT_EQ(header->GetSectionRect(c->Index()), TRect(54, 0, 154, header->ClientHeight()));
  // The locked section's edge does not scroll.
  EXPECT_TRUE(header->InResizeArea(37, hit));
  EXPECT_EQ(hit, a);
  EXPECT_EQ(header->SectionAt(200), nullptr);
  try {
    header->InvalidateFrom(3);
    FAIL();
  } catch (const EKlHeaderError& e) {
    EXPECT_EQ(e.Message(), "Index out of bounds");
  }
}

TEST_F(HeaderLayoutTest, HeightAndMeasuring) {
  TKlHeaderSection* s = Add(10);
  header->SetFlat(true);
  EXPECT_EQ(header->ComputeHeight(), 17);
  header->SetFlat(false);
  EXPECT_EQ(header->ComputeHeight(), 19);
  TCustomImageList* images = Create<TCustomImageList>(form);
  header->SetImages(images);
  EXPECT_EQ(header->ComputeHeight(), 22);
  header->SetFlat(true);
  EXPECT_EQ(header->ComputeHeight(), 20);
  header->SetImages(nullptr);
  s->SetText(L"<html>abc");
  EXPECT_EQ(header->ComputeHeight(), 25);  // the HTML text is 21 high

  struct Row {
    const wchar_t* text;
    bool expandable, lookup, filter;
    int minWidth, expected, textWidth;
  } rows[] = {
      {L"", false, false, false, 0, 27, 0},
      {L"", true, false, false, 0, 35, 0},
      {L"", false, true, false, 0, 35, 0},
      {L"", false, false, true, 0, 35, 0},
      {L"", false, false, false, 40, 40, 0},
      {L"abcd", false, false, false, 0, 27 + 28, 28},
      {L"<html>x", false, false, false, 0, 27 + 21, 21},
  };
  for (const Row& r : rows) {
    TKlHeaderSection* m = S()->AddSection();
    m->SetText(r.text);
    m->SetExpandable(r.expandable);
    m->SetLookupEnabled(r.lookup);
    m->SetFilterEnabled(r.filter);
    m->SetMinWidth(r.minWidth);
    int tw = -1, th = -1;
    EXPECT_EQ(header->MeasureSectionWidth(m, &tw, &th), r.expected) << (&r - rows);
    EXPECT_EQ(tw, r.textWidth) << (&r - rows);
  }
}

TEST_F(HeaderLayoutTest, StickySectionsFillTheWidth) {
  header->SetBounds(0, 0, 300, 20);
  TKlHeaderSection* a = Add(100);
  TKlHeaderSection* fixed = Add(80, false);
  TKlHeaderSection* c = Add(100);
  header->SetStickySections(true);
  EXPECT_FLOAT_EQ(a->StickyShare(), 100.0f / 220.0f);
  EXPECT_EQ(fixed->StickyShare(), 0.0f);

  // Every re-layout ends one pixel before the client width.
  header->SetClientWidth(400);
  EXPECT_EQ(header->GetSectionsWidth(), 399);
  // Too narrow even for the fixed section: it gives way too, keeping its width.
  header->SetClientWidth(50);
  EXPECT_EQ(header->GetSectionsWidth(), 49);
  EXPECT_EQ(fixed->SavedWidth(), 80);
  EXPECT_LT(fixed->Width(), 80);
  // Growing gives the fixed section its width back before the shares apply.
  header->SetClientWidth(300);
  EXPECT_EQ(fixed->Width(), 80);
  EXPECT_EQ(fixed->SavedWidth(), -1);
  EXPECT_EQ(header->GetSectionsWidth(), 299);

  // The Width writer keeps the sum.
  a->SetWidth(150);
  EXPECT_EQ(a->Width(), 150);
  EXPECT_EQ(header->GetSectionsWidth(), 299);
  // The last section's width does not change.
  c->SetWidth(30);
  EXPECT_NE(c->Width(), 30);
  EXPECT_EQ(Widths().find('-'), std::string::npos);
}

TEST_F(HeaderLayoutTest, StickyWritersSurviveNoSpaceToTheRight) {
  header->SetBounds(0, 0, 100, 20);
  TKlHeaderSection* a = Add(60);
  TKlHeaderSection* b = Add(60);
  TKlHeaderSection* c = Add(60);
  // Sticky without a re-layout: the sections reach beyond the right edge.
  header->SetStickySections(true);
  // Before of b: 100 - (60 + 60) < 0.
  b->SetWidth(50);
  EXPECT_EQ(Widths().find('-'), std::string::npos) << Widths();
  // Showing c with its left edge at the right edge: Before is 0.
  c->SetVisible(false);
  a->SetWidth(60);
  b->SetWidth(40);
  c->SetVisible(true);
  EXPECT_EQ(Widths().find('-'), std::string::npos) << Widths();
  EXPECT_GE(header->GetSectionsWidth(), 0);
}

TEST_F(HeaderLayoutTest, TheUpdateBracketReportsCreationAndDeletionOnce) {
  TRecorder* rec = Create<TRecorder>();
  header->OnSectionCreate = TKlHeaderSectionEvent(rec, &TRecorder::Created);
  header->OnSectionDelete = TKlHeaderSectionEvent(rec, &TRecorder::Deleted);
  header->BeginUpdate();
  Add(10);
  Add(10);
  header->BeginUpdate();
  Add(10);
  header->EndUpdate();
  EXPECT_TRUE(rec->log.empty());
  header->EndUpdate();
  EXPECT_EQ(rec->log, std::vector<std::string>{"create nil"});
  rec->log.clear();
  header->BeginUpdate();
  S()->DeleteSection(S()->ItemByPos(0));
  S()->DeleteSection(S()->ItemByPos(0));
  EXPECT_TRUE(rec->log.empty());
  header->EndUpdate();
  EXPECT_EQ(rec->log, std::vector<std::string>{"delete nil"});
  // Outside a bracket each one is reported with its section.
  rec->log.clear();
  Add(10);
  S()->DeleteSection(S()->ItemByPos(0));
  EXPECT_EQ(rec->log, (std::vector<std::string>{"create", "delete"}));
  header->OnSectionCreate = TKlHeaderSectionEvent();
  header->OnSectionDelete = TKlHeaderSectionEvent();
  rec->Free();
}

TEST_F(HeaderLayoutTest, AssignCopiesSectionsIndexesIdsAndParents) {
  TKlHeader* source = Create<TKlHeader>(form);
  TKlHeaderSections* src = source->Sections();
  TKlHeaderSection* p = src->AddSection();
  TKlHeaderSection* child = src->AddSection();
  p->SetExpandable(true);
  p->SetText(L"parent");
  child->SetParentSection(p);
  child->SetWidth(33);
  child->SetFieldName("not copied");
  TKlHeaderSection* last = src->AddSection();
  src->MoveSection(last, 0);
  Add(10);
  S()->Assign(src);
  ASSERT_EQ(S()->Count(), 3);
  for (int pos = 0; pos < 3; ++pos) {
    EXPECT_EQ(S()->ItemByPos(pos)->Index(), src->ItemByPos(pos)->Index());
    EXPECT_EQ(S()->ItemByPos(pos)->UniqueId(), src->ItemByPos(pos)->UniqueId());
  }
  EXPECT_EQ(S()->ItemByPos(1)->Text(), L"parent");
  EXPECT_EQ(S()->ItemByPos(2)->Width(), 33);
  EXPECT_EQ(S()->ItemByPos(2)->FieldName(), "");
  // A parent before its child in display order is found again.
  EXPECT_EQ(S()->ItemByPos(2)->ParentSection(), S()->ItemByPos(1));
}

TEST_F(HeaderLayoutTest, AWindowTakesTheComputedHeight) {
  header->SetMeasurer(nullptr);
  form->SetBounds(0, 0, 300, 200);
  header->SetParent(form);
  Add(50)->SetText(L"Caption");
  header->HandleNeeded();
  EXPECT_EQ(header->ClientHeight(), header->ComputeHeight());
  EXPECT_GE(header->ClientHeight(), 19);
  header->SetFlat(true);
  EXPECT_EQ(header->ClientHeight(), header->ComputeHeight());
  header->InvalidateFrom(0);
  header->SetLockHeight(true);
  header->SetFlat(false);
  EXPECT_NE(header->ClientHeight(), header->ComputeHeight());
}

TEST(HeaderLoading, RightAlignedOrderIsReversedOnceByLoaded) {
  TForm* form = Create<TForm>(nullptr);
  form->BeginLoading();
  TKlHeader* header = Create<TKlHeader>(form);
  TPopupMenu* menu = Create<TPopupMenu>(form);
  menu->SetName("SectionMenu");
  // Stored data names the menu of the middle section.
  TKlHeader* source = Create<TKlHeader>(nullptr);
  for (int i = 0; i < 3; ++i) source->Sections()->AddSection();
  source->Sections()->ItemByPos(1)->SetPopupMenu(menu);
  TMemoryStream* data = Create<TMemoryStream>();
  source->Sections()->SaveToStream(data);
  source->Free();
  data->SetPosition(0);
  header->Sections()->ReadData(data);
  data->Free();
  TKlHeaderSection* a = header->Sections()->ItemByPos(0);
  TKlHeaderSection* b = header->Sections()->ItemByPos(1);
  TKlHeaderSection* c = header->Sections()->ItemByPos(2);
  EXPECT_EQ(b->PopupMenu(), nullptr);
  EXPECT_EQ(b->PopupMenuName(), "SectionMenu");
  header->SetRightAlignedOrder(true);
  EXPECT_EQ(header->Sections()->ItemByPos(0), a);  // not while loading
  form->EndLoading();
  EXPECT_EQ(header->Sections()->ItemByPos(0), c);
  EXPECT_EQ(header->Sections()->ItemByPos(2), a);
  EXPECT_EQ(b->PopupMenu(), menu);  // found by name on the form
  // Set again outside loading, the order turns back.
  header->SetRightAlignedOrder(false);
  EXPECT_EQ(header->Sections()->ItemByPos(0), a);
  // A freed popup menu leaves no reference behind.
  menu->Free();
  EXPECT_EQ(b->PopupMenu(), nullptr);
  form->Free();
}

}  // namespace header_layout_test

// Damaged stored data and settings against a whole tree: each damage is a
// table row; afterwards the tree is laid out, painted, hit-tested and freed,
// which is where the damage used to strike.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "DibSurface.h"
#include "Filer.h"
#include "Forms.h"
#include "KlTreeControl.h"

namespace tree_damage_test {

using namespace kl;

// Copies by the stream's size, so zero bytes inside the data survive, and the copy stays valid
// after the caller frees the stream.
std::string Contents(TMemoryStream* S) {
  return std::string(static_cast<const char*>(S->Memory()), static_cast<std::size_t>(S->Size()));
}

// The four bytes as they lie in memory, so I32(1) is the bytes 1, 0, 0, 0 on Windows. Joined,
// these build stored records by hand.
std::string I32(int32_t V) { return std::string(reinterpret_cast<const char*>(&V), 4); }

// Public: the table's rows reach the fixture through a reference.
class TreeDamageTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The form owns the tree, so freeing the form is enough for both. The store has no owner and
    // must be freed on its own.
    form = Create<TForm>(nullptr);
    form->SetName("F");
    form->SetBounds(0, 0, 400, 300);
    tree = Create<TKlTree>(form);
    tree->SetUseXPThemes(false);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 300, 200);
    // Three sections make 0 to 2 the valid numbers, which the table's "Count" cases rely on. The
    // widths differ, so sections that changed places show up in Sections().
    for (int w : {90, 80, 70}) tree->HeaderSections()->AddSection()->SetWidth(w);
    tree->SetShowColumns(true);
    // The bracket lives until SetUp returns, so the window handles below are also created while
    // the update is still open.
    TKlTreeUpdateBracket b(tree);
    for (int i = 0; i < 30; ++i) {
      TKlTreeItem* item = tree->Items()->AddChild(nullptr, L"row " + std::to_wstring(i));
      item->ColumnText()->Add(L"a" + std::to_wstring(i));
      item->ColumnText()->Add(L"b" + std::to_wstring(i));
      // Rows 0, 5, 10, 15, 20 and 25 get a child, which makes 36 items.
      if (i % 5 == 0) tree->Items()->AddChild(item, L"child");
    }
    store = Create<TKlIniFile>(nullptr);
    form->HandleNeeded();
    tree->HandleNeeded();
  }
  void TearDown() override {
    // Either pointer may be null here: LayOutPaintHitTestAndFree has already freed both and
    // cleared them when a table row ran to its end.
    if (form) form->Free();
    if (store) store->Free();
  }

  // Reads Data with Reader; answers the error message, empty when none.
  static std::string ReadWith(const std::function<void(TStream*)>& Reader,
                              const std::string& Data) {
    TMemoryStream* s = Create<TMemoryStream>();
    s->WriteBuffer(Data.data(), static_cast<int>(Data.size()));
    // Writing left the position at the end; without this the reader would meet the end of the
    // stream at once and each case would fail for the wrong reason.
    s->SetPosition(0);
    std::string error;
    // The exception is caught here so that the stream is freed on both paths and the message can
    // be compared as plain text.
    try {
      Reader(s);
    } catch (const Exception& e) {
      error = e.Message();
    }
    s->Free();
    return error;
  }

  // Widths and Index values in display order.
  std::string Sections() {
    // Each section adds "Index:Width ", so one string comparison covers order, numbers and widths
    // together.
    std::string r;
    TKlHeaderSections* sections = tree->HeaderSections();
    for (int p = 0; p < sections->Count(); ++p)
      r += std::to_string(sections->ItemByPos(p)->Index()) + ":" +
           std::to_string(sections->ItemByPos(p)->Width()) + " ";
    return r;
  }

  // What the tree does with whatever the damage left behind.
  void LayOutPaintHitTestAndFree() {
    // A size other than SetUp's 300 by 200 makes the tree lay itself out again with the damaged
    // state, and the scroll position then moves the first row painted.
    tree->SetBounds(0, 0, 320, 220);
    tree->SetVPosition(2);
    TKlTreeView* view = tree->View();
    const int w = view->ClientWidth(), h = view->ClientHeight();
    {
      DibSurface surface(w, h);
      view->PaintPass(surface.DC(), TRect(0, 0, w, h));
      // The height is kept at 1 or more, so that a header without height still gets a surface to
      // paint on.
      DibSurface header(tree->Header()->Width(), std::max(1, tree->Header()->Height()));
      tree->Header()->PaintTo(header.DC(), 0, 0);
    }
    // A grid of points, 9 pixels apart down and 23 across, samples rows, sections and empty space.
    // The answers are not checked: the case passes if the calls come back.
    for (int y = 0; y < h; y += 9)
      for (int x = 0; x < w; x += 23) {
        TKlHitPart part;
        int section = -1;
        tree->GetItemAt(x, y, part, section);
        view->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
      }
    for (int x = 0; x < tree->Header()->Width(); x += 11)
      tree->Header()->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x, 5));
    TKlFString hint;
    tree->VertScrollBar()->OnScrollHintNeeded(tree->VertScrollBar(), 3, hint);
    // The tree goes first, while the store that some cases handed to it with SetStorage still
    // exists. Clearing both pointers keeps the next TearDown from freeing them again.
    form->Free();
    form = nullptr;
    store->Free();
    store = nullptr;
  }

  TForm* form = nullptr;
  TKlTree* tree = nullptr;
  TKlIniFile* store = nullptr;
};

TEST_F(TreeDamageTest, DamagedInputsLeaveATreeThatWorks) {
  struct Case {
    const char* what;
    std::function<void(TreeDamageTest&)> damage;
  };
  // The saved sections with the first record's Index replaced.
  auto headerIndex = [](int32_t Index) {
    // Index is captured by value because the function runs from the table, long after headerIndex
    // has returned. Of the numbers used, -1, 3 and 8 lie outside 0 to 2, while 1 is in range but
    // belongs to another record.
    return [Index](TreeDamageTest& T) {
      TMemoryStream* m = Create<TMemoryStream>();
      T.tree->HeaderSections()->SaveToStream(m);
      std::string data = Contents(m);
      m->Free();
      // Overwrites four bytes at offset 48 in place. The length stays the same, so the refusal
      // comes from the number and not from data that is too short.
      std::memcpy(data.data() + 8 + 40, &Index, 4);
      const std::string before = T.Sections();
      EXPECT_EQ(ReadWith([&](TStream* S) { T.tree->HeaderSections()->ReadData(S); }, data),
                "Stream read error");
      EXPECT_EQ(T.Sections(), before) << "the sections as they were";
    };
  };
  const Case cases[] = {
      {"header section Index -1", headerIndex(-1)},
      {"header section Index Count", headerIndex(3)},
      {"header section Index Count + 5", headerIndex(8)},
      {"header section Index twice", headerIndex(1)},
      {"item data nested 20,000 deep, its last child missing",
       [](TreeDamageTest& T) {
         // Version 0 items: no text, no column texts, one child each.
         std::string data;
         // Each record takes 12 bytes, hence 240,000 in all. Every one announces a child, so the
         // last announces one that does not follow, and the read ends in an error.
         for (int i = 0; i < 20000; ++i) data += I32(0) + I32(0) + I32(1);
         EXPECT_EQ(data.size(), 240000u);
         EXPECT_EQ(ReadWith([&](TStream* S) { T.tree->Items()->ReadData(S); }, data),
                   "Stream read error");
         // The hidden root's data, then 19,999 levels under it: all kept.
         EXPECT_EQ(T.tree->Items()->GetCount(), 19999);
         // Expands the whole chain, so that the layout and painting afterwards meet the deep
         // levels instead of one collapsed row.
         T.tree->Items()->GetItem(0)->Expand(true);
       }},
      {"settings key path of 20,000 levels",
       [](TreeDamageTest& T) {
         std::string path;
         // Joins 20,000 names with 19,999 separators into one path, "k\k\k" and so on.
         for (int i = 0; i < 20000; ++i) path += i ? "\\k" : "k";
         TStringList* lines = Create<TStringList>();
         lines->Add("[" + path + "]");
         lines->Add("Value=1");
         // The tree's own settings, under the form's name "F" from SetUp, follow the deep key.
         // Reading 2 back shows that they are still found.
         lines->Add("[F\\Tree]");
         lines->Add("SortSection=2");
         T.store->LoadFromTextLines(lines, 0);
         lines->Free();
         EXPECT_TRUE(T.store->KeyExists("\\" + path));
         T.tree->SetStorage(T.store);
         T.tree->LoadFromStorage();
         EXPECT_EQ(T.tree->SortSection(), 2);
       }},
      {"SortSection -3",
       [](TreeDamageTest& T) {
         T.tree->SetStorage(T.store);
         // Saves a valid 1 first. It is the value that must remain when -3 and 3, one past the
         // last section, are refused; -1 is in range and is taken over.
         T.tree->SetSortSection(1);
         T.tree->SaveToStorage();
         T.store->WriteInteger("\\F\\Tree", "SortSection", -3);
         T.tree->LoadFromStorage();
         EXPECT_EQ(T.tree->SortSection(), 1) << "a number outside -1..Count-1 is ignored";
         T.store->WriteInteger("\\F\\Tree", "SortSection", 3);
         T.tree->LoadFromStorage();
         EXPECT_EQ(T.tree->SortSection(), 1);
         T.store->WriteInteger("\\F\\Tree", "SortSection", -1);
         T.tree->LoadFromStorage();
         EXPECT_EQ(T.tree->SortSection(), -1);
         // Set in code, the number reaches the track hint, which reads no column for it.
         T.tree->SetSortSection(-3);
         TKlFString hint;
         EXPECT_NO_THROW(
             T.tree->VertScrollBar()->OnScrollHintNeeded(T.tree->VertScrollBar(), 0, hint));
         EXPECT_TRUE(hint.empty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The test framework has already run SetUp once, so that form is dropped first and each row
    // starts with a fresh tree. After the last row its own TearDown finds null pointers and does
    // nothing.
    TearDown();
    SetUp();
    c.damage(*this);
    LayOutPaintHitTestAndFree();
  }
}

}  // namespace tree_damage_test

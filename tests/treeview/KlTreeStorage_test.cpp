// The tree's settings in a settings store, virtual mode and its requests,
// and what the event dispatchers give with and without a handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DibSurface.h"
#include "Forms.h"
#include "ItemText.h"
#include "KlTreeControl.h"

namespace tree_storage_test {

// Logs what each handler receives and, where the event allows an answer, gives a fixed one. A test
// can thus check both directions: the value the tree passes in and the value it takes back.
class TSink : public TObject {
  KL_CLASS(TSink, TObject)
 public:
  std::vector<std::string> log;
  // Makes VirtualText leave its text untouched, so the result shows what the dispatcher itself put
  // there.
  bool doNothing = false;
  void VirtualText(TObject* Sender, TKlTreeItem* Item, int SectionIndex, WideString& Text) {
    log.push_back("text " + std::to_string(Item->Tag()) + " " + std::to_string(SectionIndex) +
                  (Text.empty() ? "" : " not cleared") + (Sender ? "" : " no sender"));
    // Builds the text from the tag: 3 gives "v3www" and 1 gives "v1w". A larger tag makes a longer
    // text, so both sort order and measured width can be told from it.
    if (!doNothing) Text = L"v" + std::to_wstring(Item->Tag()) + std::wstring(Item->Tag(), L'w');
  }
  void VirtualHint(TObject*, TKlTreeItem* Item, WideString& Hint) {
    log.push_back("hint " + std::to_string(Item->Tag()) + (Hint.empty() ? "" : " not cleared"));
  }
  void VirtualValue(TObject*, TKlTreeItem* Item, int SectionIndex, int VarType, Variant& Value) {
    log.push_back("value " + std::to_string(Item->Tag()) + " " + std::to_string(SectionIndex) +
                  " " + std::to_string(VarType) + (Value.IsEmpty() ? "" : " not cleared"));
  }
  void VirtualStyle(TObject*, TKlTreeItem*, int, TKlCellStyle* Style) {
    // 77 is the marker that a test sets before the call. Finding it here means that the dispatcher
    // passed the style on without resetting it.
    log.push_back(std::string("style ") + (Style->FontSize == 77 ? "kept" : "reset"));
  }
  void Changing(TObject*, TKlTreeItem* Item, bool& Allow) {
    log.push_back("changing " + ItemText(Item));
    // Refuses each change, so a caller that does ask can be told from one that allows the change
    // without asking.
    Allow = false;
  }
  void Focused(TObject*) { log.push_back("focused"); }
  void SelectedChange(TObject*, TKlTreeItem* Item) { log.push_back("selected " + ItemText(Item)); }
  void Compare(TObject*, TKlTreeItem*, TKlTreeItem*, int& Res) {
    log.push_back("compare " + std::to_string(Res));
    Res = 5;
  }
  void Picture(TObject*, TKlTreeItem*, int& Index) {
    log.push_back("picture " + std::to_string(Index));
    // Adds to the incoming index instead of replacing it, so the result depends on both the item's
    // picture and the handler: 3 becomes 13.
    Index += 10;
  }
  void Expanding(TObject*, TKlTreeItem* Item, bool& CanProcess) {
    log.push_back("expanding " + ItemText(Item) + (CanProcess ? " yes" : " no"));
  }
  void Lookup(TObject*, kl::TKlHeaderSection*, AnsiString& Text) {
    log.push_back("lookup " + Text);
  }
  void MeasurePart(TObject*, TKlTreeItem*, int PartIndex, TPoint& Size) {
    log.push_back("measure " + std::to_string(PartIndex) + " " + std::to_string(Size.X));
  }
  void PostDraw(TObject*, TCanvas*, TKlTreeItem*, const TRect&, bool& DrawFocusRect) {
    log.push_back(std::string("post draw ") + (DrawFocusRect ? "focus" : "no focus"));
  }
};

// Puts a tree on a form named "F" beside an empty settings store. The name matters: it is the
// first part of the key under which the tree keeps its settings, \F\Tree.
class TreeStorageTest : public ::testing::Test {
 public:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetName("F");
    form->SetBounds(0, 0, 400, 300);
    tree = Create<TKlTree>(form);
    tree->SetParent(form);
    store = Create<TKlIniFile>(nullptr);
    sink = Create<TSink>();
  }
  void TearDown() override {
    // The form goes first and takes the tree with it, so the store and the sink outlive the tree
    // that refers to them.
    form->Free();
    store->Free();
    sink->Free();
  }
  // The tag identifies the item in virtual mode, where its own text is gone.
  TKlTreeItem* Add(TKlTreeItem* Parent, const char* Text, int Tag = 0) {
    TKlTreeItem* item = tree->Items()->AddChild(Parent, StringToWideString(Text));
    item->SetTag(Tag);
    return item;
  }
  // Keeps the order in which the store lists the names, so a comparison also checks the order of
  // writing.
  std::vector<std::string> ValueNames(const AnsiString& Key) {
    TStringList* names = Create<TStringList>();
    store->EnumValues(Key, names);
    std::vector<std::string> r;
    for (int i = 0; i < names->Count(); ++i) r.push_back(names->Strings(i));
    names->Free();
    return r;
  }
  int StoredInteger(const AnsiString& Key, const char* Name) {
    // Returns -1 for a missing value, so a stored 0 can be told from one that was never written.
    int v = -1;
    store->ReadInteger(Key, Name, v, -1);
    return v;
  }

  TForm* form = nullptr;
  TKlTree* tree = nullptr;
  TKlIniFile* store = nullptr;
  TSink* sink = nullptr;
};

// ---------------------------------------------------------------- storage

TEST_F(TreeStorageTest, SavingWritesTheElevenValuesUnderTheFormsKey) {
  tree->HeaderSections()->AddSection();
  tree->SetStorage(store);
  tree->Font()->SetSize(11);
  tree->Font()->SetStyle(TFontStyles{fsItalic});
  tree->SetSortType(stDate);
  tree->SetSortMode(smClick);
  tree->SetSortDir(sdDescend);
  tree->SetSortSection(3);
  // Moves the store to an unrelated key first. Saving has to bring it back there, because the
  // store may be shared with other code that relies on its current key.
  ASSERT_TRUE(store->OpenKey("\\Other", true));
  const AnsiString current = store->CurrentKey();
  tree->SaveToStorage();
  EXPECT_EQ(store->CurrentKey(), current);
  EXPECT_EQ(ValueNames("\\F\\Tree"),
            (std::vector<std::string>{"FontSize", "FontColor", "FontName", "FontBold", "FontItalic",
                                      "FontUnderline", "FontStrikeout", "SortType", "SortMode",
                                      "SortDir", "SortSection"}));
  EXPECT_EQ(StoredInteger("\\F\\Tree", "FontSize"), 11);
  EXPECT_EQ(StoredInteger("\\F\\Tree", "SortType"), stDate);
  EXPECT_EQ(StoredInteger("\\F\\Tree", "SortMode"), smClick);
  EXPECT_EQ(StoredInteger("\\F\\Tree", "SortDir"), sdDescend);
  // The index is stored as it was set, although the header has only one section.
  EXPECT_EQ(StoredInteger("\\F\\Tree", "SortSection"), 3);
  bool italic = false;
  store->ReadBool("\\F\\Tree", "FontItalic", italic, false);
  EXPECT_TRUE(italic);
  EXPECT_TRUE(store->KeyExists("\\F\\Tree\\KlHeader")) << "the header's layout below";
  EXPECT_EQ(StoredInteger("\\F\\Tree\\KlHeader\\Section0", "Width"),
            tree->HeaderSections()->Item(0)->Width());
}

TEST_F(TreeStorageTest, ATreeWithoutAFormUsesTheStoragePathAlone) {
  // A plain component as owner leaves the key without a form part, so the settings go to \Tree.
  TComponent* owner = Create<TComponent>(nullptr);
  TKlTree* loose = Create<TKlTree>(owner);
  loose->SetStorage(store);
  loose->SaveToStorage();
  EXPECT_EQ(StoredInteger("\\Tree", "SortSection"), 0);
  // The path is given without a leading backslash, yet the key is built from the root of the
  // store.
  loose->SetStoragePath("Other\\Place");
  loose->SaveToStorage();
  EXPECT_TRUE(store->KeyExists("\\Other\\Place\\KlHeader"));
  owner->Free();
  // The fixture's tree never got a store, so saving must do nothing, not even create the form's
  // key.
  tree->SaveToStorage();  // without Storage: nothing
  EXPECT_FALSE(store->KeyExists("\\F"));
}

TEST_F(TreeStorageTest, LoadingRestoresFontAndDirectionWithoutSorting) {
  for (int i = 0; i < 3; ++i) tree->HeaderSections()->AddSection();
  // Added as "b" before "a", so a sort during loading would swap them.
  Add(nullptr, "b");
  Add(nullptr, "a");
  tree->SetStorage(store);
  tree->Font()->SetSize(9);
  tree->SaveToStorage();
  // From here the tree is moved away from the saved state, so each value found after loading must
  // come from the store.
  tree->Font()->SetSize(12);
  tree->Font()->SetStyle(TFontStyles{fsBold});
  tree->SetSortDir(sdDescend);
  tree->SetSortMode(smAdd);
  tree->AddSortSection(2, false);
  tree->LoadFromStorage();
  EXPECT_EQ(tree->Font()->Size(), 9);
  EXPECT_FALSE(tree->Font()->Style().Contains(fsBold));
  EXPECT_EQ(tree->SortDir(), sdAscend);
  EXPECT_EQ(tree->SortMode(), smNone);
  // Writing SortSection through its setter would empty this list. The surviving entry shows that
  // loading puts the values in place without the setters and their side effects.
  EXPECT_EQ(tree->ExtraSortSections()->Count(), 1) << "no writer ran";
  EXPECT_EQ(ItemText(tree->Items()->GetItem(0)), "b") << "nothing was sorted";
  EXPECT_EQ(tree->UpdateCount(), 0);
}

TEST_F(TreeStorageTest, StoredOrdinalsOutsideTheirEnumerationsAreIgnored) {
  for (int i = 0; i < 3; ++i) tree->HeaderSections()->AddSection();  // SortSection 2 names one
  tree->SetStorage(store);
  tree->SaveToStorage();
  store->WriteInteger("\\F\\Tree", "SortType", 9);
  store->WriteInteger("\\F\\Tree", "SortMode", 4);
  store->WriteInteger("\\F\\Tree", "SortDir", 2);
  store->WriteInteger("\\F\\Tree", "SortSection", 2);
  // These differ from the defaults, so an ignored value can be told from one that was reset.
  tree->SetSortType(stTime);
  tree->SetSortMode(smAddClick);
  tree->SetSortDir(sdDescend);
  tree->LoadFromStorage();
  EXPECT_EQ(tree->SortType(), stTime);
  EXPECT_EQ(tree->SortMode(), smAddClick);
  EXPECT_EQ(tree->SortDir(), sdDescend);
  // Values are judged one by one: the valid section index is taken over although its three
  // neighbours are rejected.
  EXPECT_EQ(tree->SortSection(), 2);
  store->WriteInteger("\\F\\Tree", "SortType", 256);  // its low byte would be stCustom
  // The range has to be checked on the whole integer. Cut to a byte first, 256 would become 0 and
  // pass as a valid sort type.
  tree->LoadFromStorage();
  EXPECT_EQ(tree->SortType(), stTime);
}

TEST_F(TreeStorageTest, AMissingKeyLeavesTheTreeAsItIs) {
  tree->SetStorage(store);
  tree->Font()->SetSize(13);
  tree->SetSortDir(sdDescend);
  // Nothing was saved before, so the key does not exist; the tree must keep its values and leave
  // no update bracket open.
  tree->LoadFromStorage();
  EXPECT_EQ(tree->Font()->Size(), 13);
  EXPECT_EQ(tree->SortDir(), sdDescend);
  EXPECT_EQ(tree->UpdateCount(), 0);
  // Frees the store while the tree still refers to it. A new one takes its place in the fixture at
  // once, so that TearDown has a valid object to free.
  store->Free();
  store = Create<TKlIniFile>(nullptr);
  EXPECT_EQ(tree->Storage(), nullptr) << "a freed store is forgotten";
}

// ---------------------------------------------------------------- virtual mode

TEST_F(TreeStorageTest, VirtualModeDropsTheItemsTextsAndAsksForThem) {
  tree->SetBounds(0, 0, 200, 100);
  // The test measures and paints cells, so it needs a window handle and a fixed size, and it draws
  // without the system's themes.
  tree->SetUseXPThemes(false);
  tree->HandleNeeded();
  TKlTreeItem* a = Add(nullptr, "a", 3);
  TKlTreeItem* b = Add(nullptr, "b", 1);
  TKlTreeItem* c = Add(a, "c", 2);
  // The root is no visible item and keeps its data through the switch, unlike a, b and c.
  TKlTreeItemStaticData* rootData = tree->Items()->Root()->StaticData();
  tree->OnVirtualTextNeeded = TVirtualTextNeededEvent(sink, &TSink::VirtualText);
  tree->SetVirtualityLevel(vlTextAndStyles);
  EXPECT_TRUE(sink->log.empty()) << "switching asks nothing";
  for (TKlTreeItem* i : {a, b, c}) EXPECT_EQ(i->StaticData(), nullptr);
  EXPECT_EQ(tree->Items()->Root()->StaticData(), rootData);
  // One style object in the view serves the virtual items in place of data per item. It belongs to
  // no item until one is asked for.
  ASSERT_NE(tree->View()->FVirtStyle, nullptr);
  EXPECT_EQ(tree->View()->FVirtStyle->OwnerItem, nullptr);

  EXPECT_EQ(ItemText(b), "v1w");
  tree->Sort(false);
  // a was added first, but its text is now "v3www", which sorts behind "v1w" of b.
  EXPECT_EQ(tree->Items()->Root()->GetFirstChild(), b) << "sorted by the handler's texts";
  EXPECT_EQ(
      tree->Items()->FindItem(nullptr, L"v3www", nullptr, -1, false, true, false, false, false), a);
  // "v3www" has two more letters than "v1w", so a measured width based on the handler's texts must
  // be larger for a.
  EXPECT_GT(tree->MeasureCell(a, -1).cx, tree->MeasureCell(b, -1).cx);
  // Removes the requests made by sorting, searching and measuring, so the line looked for below
  // can only come from painting.
  sink->log.clear();
  DibSurface s(200, 100);
  tree->View()->PaintPass(s.DC(), TRect(0, 0, 200, 100));
  // The section index -1 stands for the item's main text; 3 is the tag of a.
  EXPECT_NE(std::find(sink->log.begin(), sink->log.end(), "text 3 -1"), sink->log.end())
      << "painting asks for the texts";

  // Leaving virtual mode gives the items new, empty data. The texts dropped on entering do not
  // come back, so the caller has to set them again.
  tree->SetVirtualityLevel(vlNone);
  EXPECT_EQ(tree->View()->FVirtStyle, nullptr);
  for (TKlTreeItem* i : {a, b, c}) {
    ASSERT_NE(i->StaticData(), nullptr);
    EXPECT_EQ(i->GetText(), L"");
  }
  sink->log.clear();
  // Called only for its effect on the log: the handler is still attached but must not be asked any
  // more.
  ItemText(a);
  EXPECT_TRUE(sink->log.empty());
}

// ---------------------------------------------------------------- dispatchers

TEST_F(TreeStorageTest, DispatchersGiveTheirDefaultsWithoutAHandler) {
  TKlTreeItem* a = Add(nullptr, "a", 4);
  a->SetImageIndex(3);
  a->SetImageIndex2(6);
  EXPECT_TRUE(tree->DoChanging(a));
  EXPECT_EQ(tree->DoCompareItems(a, a), 0);
  EXPECT_EQ(tree->DoVirtualTextNeeded(a, 0), L"");
  EXPECT_EQ(tree->DoVirtualHintNeeded(a), L"");
  // Starts with a value, so that the clearing can be seen even without a handler.
  Variant v(12);
  tree->DoVirtualValueNeeded(a, 0, 0, v);
  EXPECT_TRUE(v.IsEmpty()) << "the value is cleared before the handler";
  EXPECT_EQ(tree->DoGetPicture(a), 3);
  EXPECT_EQ(tree->DoGetPicture2(a), 6);
  bool can = false;
  tree->DoItemExpanding(a, can);
  EXPECT_FALSE(can) << "as the caller set it";
  TPoint size{7, 8};
  tree->DoMeasureItemPart(a, -1, size);
  // The size comes back as the caller passed it, so the caller's own measure holds when there is
  // no handler.
  EXPECT_EQ(size.X, 7);
  bool focusRect = true;
  tree->DoItemPostDraw(nullptr, a, TRect(), focusRect);
  EXPECT_TRUE(focusRect);
}

TEST_F(TreeStorageTest, DispatchersHandTheirArgumentsToTheHandler) {
  TKlTreeItem* a = Add(nullptr, "a", 4);
  a->SetImageIndex(3);
  tree->OnVirtualTextNeeded = TVirtualTextNeededEvent(sink, &TSink::VirtualText);
  tree->OnVirtualHintNeeded = TVirtualHintNeededEvent(sink, &TSink::VirtualHint);
  tree->OnVirtualValueNeeded = TVirtualValueNeededEvent(sink, &TSink::VirtualValue);
  tree->OnVirtualStyleNeeded = TVirtualStyleNeededEvent(sink, &TSink::VirtualStyle);
  tree->OnCompareItems = TOnCompareItems(sink, &TSink::Compare);
  tree->OnItemPicDraw = TOnPicDrawEvent(sink, &TSink::Picture);
  tree->OnItemExpanding = TOnItemExpandingEvent(sink, &TSink::Expanding);
  tree->OnMeasureItemPart = TMeasureItemPartEvent(sink, &TSink::MeasurePart);
  tree->OnItemPostDraw = TItemPostDrawEvent(sink, &TSink::PostDraw);
  EXPECT_EQ(tree->DoVirtualTextNeeded(a, 2), L"v4wwww");
  sink->doNothing = true;
  // The dispatcher clears the text before each request, so a silent handler gives an empty text
  // and not "v4wwww" from the call before.
  EXPECT_EQ(tree->DoVirtualTextNeeded(a, 1), L"") << "a handler that does nothing";
  tree->DoVirtualHintNeeded(a);
  Variant v(12);
  // The variant goes in holding 12; a log line without "not cleared" shows that the handler got it
  // empty.
  tree->DoVirtualValueNeeded(a, 1, 3, v);
  TKlCellStyle* style = Create<TKlCellStyle>(nullptr);
  // Marks the style, so the handler can tell whether it gets the caller's object unchanged.
  style->FontSize = 77;
  tree->DoVirtualStyleNeeded(a, 0, style);
  style->Free();
  EXPECT_EQ(tree->DoCompareItems(a, a), 5);
  EXPECT_EQ(tree->DoGetPicture(a), 13);
  bool can = true;
  tree->DoItemExpanding(a, can);
  TPoint size{7, 8};
  tree->DoMeasureItemPart(a, -1, size);
  bool focusRect = false;
  tree->DoItemPostDraw(nullptr, a, TRect(), focusRect);
  // One line per call, in the order of the calls, with the values as they arrived: "compare 0" and
  // "picture 3" are from before the handler changed them.
  EXPECT_EQ(sink->log,
            (std::vector<std::string>{"text 4 2", "text 4 1", "hint 4", "value 4 1 3", "style kept",
                                      "compare 0", "picture 3", "expanding a yes", "measure -1 7",
                                      "post draw no focus"}));
}

TEST_F(TreeStorageTest, FocusEventsAreSilentWhileSuppressedOrDestroying) {
  tree->SetMultiSelect(false);
  TKlTreeItem* a = Add(nullptr, "a");
  TKlTreeItem* b = Add(nullptr, "b");
  tree->OnChanging = TOnChangingEvent(sink, &TSink::Changing);
  tree->OnItemFocused = TNotifyEvent(sink, &TSink::Focused);
  tree->OnItemSelectedChange = TOnItemEvent(sink, &TSink::SelectedChange);
  tree->BeginEventSuppression();
  EXPECT_TRUE(tree->DoChanging(a)) << "allowed without asking";
  // The focus itself moves during suppression; only the events around it are held back.
  tree->SetItemFocused(a);
  tree->EndEventSuppression();
  EXPECT_EQ(tree->GetItemFocused(), a);
  // The selection event still fires during suppression, while the changing and focused events stay
  // silent.
  EXPECT_EQ(sink->log, std::vector<std::string>{"selected a"});
  sink->log.clear();
  // With suppression ended the handler is asked, and its refusal is the result.
  EXPECT_FALSE(tree->DoChanging(b));
  EXPECT_EQ(sink->log, std::vector<std::string>{"changing b"});
  sink->log.clear();
  // Item a still has the focus here, so the tree has a focus and a selection to give up while it
  // is destroyed.
  tree->Free();
  // The form no longer owns the freed tree, and clearing the pointer keeps the fixture from
  // holding a dead one.
  tree = nullptr;
  EXPECT_EQ(sink->log, std::vector<std::string>{}) << "nothing while the tree is destroyed";
}

}  // namespace tree_storage_test

// The stored item data: writing, reading, the older record forms, damaged
// data, virtual mode and the binary property "Data".
#include <cstring>
#include <sstream>

#include "Filer.h"
#include "ItemDataFixtures.h"
#include "RecordingTree.h"

namespace tree_tests {
namespace {

// Takes the bytes by pointer and size, so the stream's position plays no part and zero bytes
// inside the data are kept.
std::string Contents(TMemoryStream* S) {
  return std::string(static_cast<const char*>(S->Memory()), static_cast<std::size_t>(S->Size()));
}

std::string Write(TKlTreeItems* Items) {
  TMemoryStream* s = Create<TMemoryStream>();
  Items->WriteData(s);
  std::string r = Contents(s);
  s->Free();
  return r;
}

// Copies the bytes into a fresh stream and reads the items from it. WriteBuffer leaves the
// position at the end, so it goes back to 0 before ReadData.
void Read(TKlTreeItems* Items, const std::string& Data) {
  TMemoryStream* s = Create<TMemoryStream>();
  s->WriteBuffer(Data.data(), static_cast<int>(Data.size()));
  s->SetPosition(0);
  try {
    Items->ReadData(s);
  } catch (...) {
    // Damaged data makes ReadData throw, and several tests expect that. The stream is freed here
    // and the exception passed on unchanged.
    s->Free();
    throw;
  }
  s->Free();
}

// Puts the fields of a style into one comparable text. Bitmap is left out because it is not stored
// and would differ after a read.
std::string Describe(TKlCellStyle* S) {
  std::ostringstream o;
  o << "{" << S->CellColor << "," << S->TextBackColor << "," << S->TextColor << "," << S->DrawFlags
    << "," << int(S->CellType) << "," << int(S->DrawStyle) << "," << S->InheritProps << ","
    << S->FontSize << "," << S->FontStyles.ToInt() << "," << S->Tag << "," << S->FontName << "}";
  return o.str();
}

// Everything stored of every item, one line each.
std::string DescribeAll(TKlTreeItems* Items) {
  std::ostringstream o;
  // The flat list holds hidden items too but not the root, so differences in the root show up only
  // when the written bytes are compared.
  for (int i = 0; i < Items->GetCount(); ++i) {
    TKlTreeItem* t = Items->GetItem(i);
    o << t->GetLevel() << " " << WideStringToString(t->GetText())
      << " hint=" << WideStringToString(t->GetHint()) << " cols=";
    for (int k = 0; k < t->ColumnText()->GetCount(); ++k)
      o << WideStringToString(t->ColumnText()->Get(k)) << ";";
    o << " state=" << t->StateWord() << " flags=" << t->FlagWord() << " img=" << t->ImageIndex()
      << "," << t->StateImageIndex() << "," << t->ImageIndex2() << "," << t->StateImageIndex2()
      << " check=" << t->CheckBoxState() << "," << int(t->CheckBoxType())
      << " colors=" << t->Color() << "," << t->BkColor() << "," << t->RowBkColor() << ","
      << t->StrikedLineColor() << " h=" << t->Height() << " border=" << int(t->BorderStyle())
      << " indent=" << t->IndentAdjust() << " tag=" << t->Tag();
    // Styles are written only for an item that uses them, so they are compared under the same
    // condition.
    if (t->UseStyles()) {
      o << " main=" << Describe(t->GetMainStyle());
      for (int k = 0; k < t->GetStylesCount(); ++k) o << " style=" << Describe(t->GetStyles(k));
    }
    o << "\n";
  }
  return o.str();
}

// A second tree to read into.
struct OtherTree {
  // Declared before items, because the constructor passes its address to Create and members are
  // built in order of declaration.
  TRecordingTree tree;
  TKlTreeItems* items;
  OtherTree() : items(Create<TKlTreeItems>(&tree)) {
    tree.items = items;
    // The lambda holds this, so an OtherTree must stay where it was built and must not be copied
    // or moved.
    tree.onBracketEnd = [this] { CheckFlatListOf(items); };
  }
  ~OtherTree() {
    CheckFlatListOf(items);
    // The tree member is destroyed after this body has run. The hook is dropped first so that
    // nothing in that teardown can call a check on items that are going away.
    tree.onBracketEnd = nullptr;
  }
};

class DataTest : public TreeTest {
 protected:
  // A (B (C)), D: texts, hints, column texts, flags, images, check states,
  // colours and two styles.
  void BuildRich() {
    tree->adjustMultilineHeight = true;
    TKlTreeItem* a = items->AddChildObject(nullptr, L"Alpha", const_cast<char*>("A"));
    a->SetHint(L"first");
    a->ColumnText()->Add(L"a1");
    a->ColumnText()->Add(L"a2");
    a->SetShowCheckBox(true);
    a->SetChecked(true);
    // The four image indexes all differ, so two fields swapped in writing or reading would show in
    // the comparison.
    a->SetImageIndex(1);
    a->SetStateImageIndex(2);
    a->SetImageIndex2(3);
    a->SetStateImageIndex2(4);
    a->SetState(isBold, true);
    a->SetColor(0x0000FF);
    a->SetBkColor(0x00FF00);
    a->SetRowBkColor(0xFF0000);
    a->SetStrikedLineColor(0x123456);
    a->SetHeight(30);
    a->SetBorderStyle(2);
    a->SetIndentAdjust(5);
    a->SetTag(99);
    a->SetUseStyles(true);
    TKlCellStyle* main = a->GetMainStyle();
    // Again a different value for each colour, and InheritProps, CellType and the font are set as
    // well, so that a field that is skipped or misplaced changes the description.
    main->CellColor = 0x111111;
    main->TextBackColor = 0x222222;
    main->TextColor = 0x333333;
    main->DrawFlags = 0x25;
    main->CellType = sftNumber;
    main->DrawStyle = KlhsOwnerDraw;
    main->InheritProps = false;
    main->FontSize = 12;
    main->FontStyles = TFontStyles{fsBold, fsUnderline};
    main->FontName = "Arial";
    main->Tag = 7;
    TKlCellStyle* extra = a->AddStyle();
    extra->CellColor = 0x444444;
    extra->FontName = "Courier New";
    extra->Tag = 8;
    TKlTreeItem* b = items->AddChildObject(a, L"Caf\u00e9", const_cast<char*>("B"));
    b->SetCheckBoxType(cbtRadioButton);
    b->SetCheckBoxState(cbGrayed);
    b->SetHidden(true);
    b->SetMultiline(true);
    TKlTreeItem* c = items->AddChildObject(b, L"<html><b>x</b>", const_cast<char*>("C"));
    c->SetHint(L"deep");
    c->SetIsHTML(true);
    TKlTreeItem* d = items->AddChildObject(nullptr, L"Delta", const_cast<char*>("D"));
    d->SetEnabled(false);
    d->SetSuppressLines(true);
    d->SetForceButtons(true);
    // The expanded mark is a bit of the state word, so DescribeAll compares it as well.
    a->Expand(false);
    // Empties the recording, so that a test sees only the events that follow the building.
    tree->Take();
  }
};

TEST_F(DataTest, ThreeLevelTreeRoundTripsExactly) {
  BuildRich();
  const std::string data = Write(items);
  OtherTree other;
  // The same setting as BuildRich gives the written tree, so both treat multiline items alike and
  // the heights can be compared.
  other.tree.adjustMultilineHeight = true;
  Read(other.items, data);
  EXPECT_EQ(DescribeAll(other.items), DescribeAll(items));
  EXPECT_EQ(other.items->GetCount(), 4);
  EXPECT_EQ(other.items->GetItem(0)->GetAllChildrenCount(), 2);
  // Counted again after the read: B is hidden and multiline, C is HTML.
  EXPECT_EQ(other.tree.hiddenCount, 1);
  EXPECT_EQ(other.tree.multilineCount, 2);
  EXPECT_NE(other.items->GetItem(2)->MainRenderData(), nullptr) << "HTML caption rendered";
  EXPECT_EQ(other.tree.updateCount, 0);
  // Covers what DescribeAll does not list, such as the root's own record.
  EXPECT_EQ(Write(other.items), data);
}

// The hidden root is read into, not made anew: its column texts and styles
// are replaced, so every cycle writes the bytes it read.
TEST_F(DataTest, WrittenAndReadBackWritesTheSameBytesCycleAfterCycle) {
  BuildRich();
  TKlTreeItem* root = items->Root();
  // The root's texts and styles are given directly, since BuildRich leaves them empty.
  root->ColumnText()->Add(L"r1");
  root->ColumnText()->Add(L"r2");
  root->SetUseStyles(true);
  root->GetMainStyle()->Tag = 3;
  root->AddStyle()->Tag = 4;
  const std::string data = Write(items);
  // One cycle would show a doubled list, the further ones a growing one: if reading appended to
  // the root, its 2 column texts would become 4, then 6, then 8.
  for (int cycle = 1; cycle <= 3; ++cycle) {
    SCOPED_TRACE(cycle);
    Read(items, data);
    EXPECT_EQ(root->ColumnText()->GetCount(), 2);
    EXPECT_EQ(root->GetStylesCount(), 1);
    EXPECT_EQ(Write(items), data);
  }
  // Data without root column texts or styles clears them.
  OtherTree plain;
  plain.items->AddChild(nullptr, L"only");
  Read(items, Write(plain.items));
  EXPECT_EQ(root->ColumnText()->GetCount(), 0);
  EXPECT_EQ(root->GetStylesCount(), 0);
  EXPECT_EQ(Write(items), Write(plain.items));
}

// Pins the bytes of one item to fixed offsets, so a change of the layout fails here even when
// writer and reader change together and the round trips still pass. The order is version, text, a
// record of 128 bytes, hint, column texts, styles, children.
TEST_F(DataTest, OneItemHasTheStoredLayout) {
  tree->textColor = clWindowText;
  TKlTreeItem* x = Add(nullptr, "X");
  x->SetText(L"Ab");
  x->SetHint(L"h");
  x->ColumnText()->Add(L"c");
  x->SetCheckBoxState(cbGrayed);
  x->SetCheckBoxType(cbtThreeState);
  x->SetImageIndex(11);
  x->SetStateImageIndex(12);
  x->SetImageIndex2(13);
  x->SetStateImageIndex2(14);
  x->SetState(isItalic, true);
  x->SetColor(0x010203);
  x->SetRowBkColor(0x040506);
  x->SetBkColor(0x070809);
  x->SetHeight(0x12345);  // only the low 16 bits are kept
  x->SetBorderStyle(3);
  x->SetIndentAdjust(-4);
  x->SetStrikedLineColor(0x0A0B0C);
  x->SetTag(-77);
  x->SetUseStyles(true);
  TKlCellStyle* s = x->GetMainStyle();
  s->CellColor = 21;
  s->TextBackColor = 22;
  s->TextColor = 23;
  s->DrawFlags = 24;
  s->CellType = sftDate;
  s->DrawStyle = KlhsPictureOnly;
  s->InheritProps = true;
  s->FontSize = 25;
  s->FontStyles = TFontStyles{fsItalic};
  s->Tag = 26;
  s->FontName = "Tahoma";
  s->Bitmap = reinterpret_cast<TBitmap*>(0x1000);  // not stored
  TMemoryStream* stream = Create<TMemoryStream>();
  // Called on the item itself, so no root record comes first and offset 0 is the item's version
  // number.
  x->WriteData(stream);
  const std::string d = Contents(stream);
  stream->Free();
  // The made-up address points at no bitmap, so it is taken out again before anything can use or
  // free it.
  s->Bitmap = nullptr;

  // The base that the helpers below add to their offsets. They capture it by reference, so moving
  // it on moves all of them to the next part of the data.
  int at = 0;
  auto i32 = [&](int Offset) {
    int32_t v;
    // Copied instead of read through a cast pointer, since parts start at unaligned places such as
    // 147.
    std::memcpy(&v, d.data() + at + Offset, 4);
    return v;
  };
  // The cast to an unsigned byte keeps values from 0x80 up from turning negative.
  auto u8 = [&](int Offset) { return static_cast<uint8_t>(d[at + Offset]); };
  auto zeros = [&](int From, int To) {
    for (int k = From; k < To; ++k) EXPECT_EQ(u8(k), 0) << "reserved byte " << k << " at " << at;
  };
  // The version number comes first and is negative. Data of the oldest form starts with the text
  // length instead, which is not negative, and that is how the two can be told apart.
  EXPECT_EQ(i32(0), -11);
  EXPECT_EQ(i32(4), 2);
  EXPECT_EQ(d.substr(8, 2), "Ab");
  // 4 bytes of version, 4 of text length and the 2 of "Ab".
  at = 10;  // the record
  // The state word takes two bytes, the low one first.
  EXPECT_EQ(u8(0) | (u8(1) << 8), 1 << isItalic);
  zeros(2, 4);
  EXPECT_EQ(i32(4), 11);
  EXPECT_EQ(i32(8), 12);
  EXPECT_EQ(i32(12), 13);
  EXPECT_EQ(i32(16), 14);
  EXPECT_EQ(static_cast<uint32_t>(i32(20)), x->FlagWord());
  zeros(24, 28);
  EXPECT_EQ(i32(28), 0x010203);
  EXPECT_EQ(i32(32), 0x040506);
  EXPECT_EQ(i32(36), 0x070809);
  EXPECT_EQ(u8(40), cbGrayed);
  EXPECT_EQ(u8(41), cbtThreeState);
  zeros(42, 44);
  // 0x12345 cut to its low 16 bits is 0x2345, although the field itself is four bytes wide.
  EXPECT_EQ(i32(44), 0x2345);
  EXPECT_EQ(u8(48), 3);
  zeros(49, 52);
  EXPECT_EQ(i32(52), -4);
  EXPECT_EQ(i32(56), 0x0A0B0C);
  EXPECT_EQ(i32(60), -77);
  // The reserved bytes fill the record up to 128, so the next part starts at 10 + 128 = 138.
  zeros(64, 128);
  at = 138;
  // The marker -1 says that a hint follows. The older forms may have the column-text count in this
  // place, which is not negative, so the marker cannot be mistaken for a count.
  EXPECT_EQ(i32(0), -1);
  EXPECT_EQ(i32(4), 1);
  EXPECT_EQ(d.substr(146, 1), "h");
  at = 147;
  // First the number of column texts, then each with its own length: 4 + 4 + 1 bytes bring the
  // base to 156.
  EXPECT_EQ(i32(0), 1);
  EXPECT_EQ(i32(4), 1);
  EXPECT_EQ(d.substr(155, 1), "c");
  at = 156;
  EXPECT_EQ(u8(0), 1) << "UseStyles";
  // With 0 here each style is a fixed block and a font name. With a saving handler the byte is 1
  // and the style bytes are the handler's own.
  EXPECT_EQ(u8(1), 0) << "no style handler";
  at = 158;  // the main style's block
  EXPECT_EQ(i32(0), 21);
  EXPECT_EQ(i32(4), 22);
  EXPECT_EQ(i32(8), 23);
  EXPECT_EQ(i32(12), 24);
  zeros(16, 20);
  EXPECT_EQ(u8(20), sftDate);
  EXPECT_EQ(u8(21), KlhsPictureOnly);
  EXPECT_EQ(u8(22), 1);
  zeros(23, 24);
  EXPECT_EQ(i32(24), 25);
  EXPECT_EQ(u8(28), 1 << fsItalic);
  zeros(29, 32);
  EXPECT_EQ(i32(32), 26);
  // The block is 36 bytes long, 158 + 36 = 194. The font name has no fixed size, so it follows the
  // block with its length in front.
  at = 194;
  EXPECT_EQ(i32(0), 6);
  EXPECT_EQ(d.substr(198, 6), "Tahoma");
  at = 204;
  EXPECT_EQ(i32(0), 0) << "no extra styles";
  EXPECT_EQ(i32(4), 0) << "no children";
  // 204 plus the two counts of 4 bytes each.
  EXPECT_EQ(static_cast<int>(d.size()), 212);
}

TEST_F(DataTest, FocusAndSelectionAreNotStored) {
  tree->multiSelect = true;
  BuildThreeLevels();
  Item("C")->SetSelected(true);
  tree->focused = Item("D");
  // The tree's focused field and the item's mark are separate, and both are set here as they would
  // be in a real tree.
  Item("D")->SetFocusedState(true);  // the mark the tree sets
  tree->Take();
  std::string data = Write(items);
  // Only the focused mark is taken off while writing: the focus does not
  // move (which would fire events and toggle a multiple selection).
  EXPECT_EQ(Only(tree->Take(), "focus"), std::vector<std::string>{});
  EXPECT_EQ(tree->focused, Item("D"));
  EXPECT_TRUE(Item("D")->GetState(isFocused));
  Item("D")->SetFocusedState(false);
  EXPECT_EQ(Write(items), data) << "written as by a tree without focus";
  // A focused mark in the data (from another writer) is not taken either.
  data[153 + 8] |= static_cast<char>(1u << isFocused);
  OtherTree other;
  // With multiple selection on, a selected mark taken from the data would have a selection to show
  // up in.
  other.tree.multiSelect = true;
  Read(other.items, data);
  for (int i = 0; i < other.items->GetCount(); ++i) {
    TKlTreeItem* t = other.items->GetItem(i);
    EXPECT_FALSE(t->GetSelected());
    EXPECT_EQ(t->StateWord() & ((1u << isFocused) | (1u << isSelected)), 0u);
  }
  EXPECT_EQ(other.tree.selection->Count(), 0);
}

TEST_F(DataTest, PasswordPanelDataGivesNineCheckBoxItems) {
  std::vector<int> offsets;
  const std::string panel = PanelData(&offsets);
  // Ten records, the root and nine items, take 153 bytes each without text. The nine captions add
  // 57, so 1530 + 57 = 1587.
  ASSERT_EQ(panel.size(), 1587u);
  Read(items, panel);
  ASSERT_EQ(items->GetCount(), 9);
  ASSERT_EQ(items->Root()->GetChildrenCount(), 9);
  for (int i = 0; i < 9; ++i) {
    TKlTreeItem* t = items->GetItem(i);
    EXPECT_EQ(WideStringToString(t->GetText()), kPanelFields[i]);
    EXPECT_EQ(t->GetLevel(), 0);
    EXPECT_TRUE(t->ShowCheckBox());
    EXPECT_FALSE(t->GetChecked());
    EXPECT_EQ(t->GetState(isBold), i == 0) << kPanelFields[i];
    EXPECT_EQ(t->ImageIndex(), -1);
  }
  EXPECT_TRUE(items->Root()->GetExpanded());
  // Data from outside must also come out byte for byte as it went in.
  EXPECT_EQ(Write(items), panel);
}

TEST_F(DataTest, MarksOfOperationsInTheFlagWordAreNotTaken) {
  std::vector<int> offsets;
  std::string data = PanelData(&offsets);
  // The deleting and sorting marks set in the flag word of "Password".
  const uint32_t flags = kCheckBoxFlags | (1u << ifDeleting) | (1u << ifSorting);
  // From the start of the item: 8 bytes of version and text length, the 8 letters of "Password",
  // then 20 bytes into the record, where the flag word lies.
  std::memcpy(data.data() + offsets[1] + 8 + 8 + 20, &flags, 4);
  Read(items, data);
  TKlTreeItem* password = items->GetItem(1);
  ASSERT_EQ(password->GetText(), L"Password");
  // Both marks are gone and the other flags are kept as stored.
  EXPECT_EQ(password->FlagWord(), kCheckBoxFlags);
  tree->Take();
  password->RedrawItem(true);
  EXPECT_EQ(Only(tree->Take(), "redraw").size(), 1u) << "an item marked as deleting is never drawn";
}

TEST_F(DataTest, ReadingReplacesTheOldItems) {
  BuildThreeLevels();
  Read(items, PanelData());
  const auto deleted = Only(tree->Take(), "deletion");
  // One deletion for each old item; A comes last.
  EXPECT_EQ(deleted.size(), 8u);
  EXPECT_EQ(deleted.back(), "deletion A");
  EXPECT_EQ(items->GetCount(), 9);
}

// ---------------------------------------------------------------- older forms

// The hidden root of a stored tree in the form of Version, with one child.
std::string LegacyTree(int Version, const std::function<void(Bytes&)>& Child) {
  Bytes d;
  // Version 0 has no number in front: its data starts with the text length.
  if (Version < 0) d.I32(Version);
  d.Str("");
  if (Version <= -7) {
    // The root's record has the length of its form: 2 + 50 = 52 bytes for -9 and 2 + 58 = 60 for
    // -10. The byte after it is UseBkColor. A wrong length would shift everything read after it.
    d.U16(kExpanded).Fill(Version == -10 ? 58 : 50);
    d.U8(1);
  }
  d.I32(0);  // no hint, no column texts
  // The UseStyles byte, which the form without a version number lacks.
  if (Version < 0) d.U8(0);
  d.I32(1);
  // The child writes its whole record itself, version number included.
  Child(d);
  return d.b;
}

TEST_F(DataTest, VersionZeroGivesTextsAndChildrenOnly) {
  const std::string data = LegacyTree(0, [](Bytes& d) {
    // Here -1 announces the hint and 2 is the column-text count. For "Kid" the first 0 is already
    // that count, as there is no hint, and the second says that it has no children.
    d.Str("Zero").I32(-1).Str("tip").I32(2).Str("c1").Str("c2");
    d.I32(1);
    d.Str("Kid").I32(0).I32(0);
  });
  Read(items, data);
  ASSERT_EQ(items->GetCount(), 2);
  TKlTreeItem* zero = items->GetItem(0);
  EXPECT_EQ(zero->GetText(), L"Zero");
  EXPECT_EQ(zero->GetHint(), L"tip");
  ASSERT_EQ(zero->ColumnText()->GetCount(), 2);
  EXPECT_EQ(zero->ColumnText()->Get(1), L"c2");
  // This form stores no flags, images or state, so the item must keep the defaults of a new one.
  EXPECT_EQ(zero->FlagWord(), KlDefaultItemFlags);
  EXPECT_EQ(zero->StateWord(), 0);
  EXPECT_EQ(zero->ImageIndex(), -1);
  EXPECT_EQ(items->GetItem(1)->GetText(), L"Kid");
  EXPECT_EQ(items->GetItem(1)->GetParent(), zero);
}

TEST_F(DataTest, VersionNineRecordSetsItsSubset) {
  tree->adjustMultilineHeight = true;
  const std::string data = LegacyTree(-9, [](Bytes& d) {
    d.I32(-9).Str("Nine");
    // The focused and selected bits are set on purpose: only the bold one may arrive.
    d.U16(kBold | (1u << isFocused) | (1u << isSelected)).Fill(2);
    d.I32(3).I32(4).I32(1);                         // images, ForceButtons
    d.I32(0x123).I32(0x456);                        // Color, BkColor
    d.U8(0).U8(0).U8(0).U8(1).U8(1).U8(2).Fill(2);  // parents, check box
    d.I32(5).I32(6);                                // second images
    d.U8(0).U8(1).U8(1).U8(0);                      // Enabled, Hidden, Multiline, OwnerHeight
    d.I32(33).U8(1).U8(0).Fill(2);                  // Height, SuppressLines, IsHTML
    d.U8(0);                                        // UseBkColor
    d.I32(-1).Str("nine tip").I32(0).U8(0).I32(0);
  });
  Read(items, data);
  ASSERT_EQ(items->GetCount(), 1);
  TKlTreeItem* t = items->GetItem(0);
  EXPECT_EQ(t->GetText(), L"Nine");
  EXPECT_EQ(t->GetHint(), L"nine tip");
  EXPECT_EQ(t->StateWord(), kBold);
  EXPECT_EQ(t->ImageIndex(), 3);
  EXPECT_EQ(t->StateImageIndex(), 4);
  EXPECT_TRUE(t->ForceButtons());
  EXPECT_EQ(t->Color(), 0x123);
  EXPECT_EQ(t->BkColor(), 0x456);
  EXPECT_EQ(t->RowBkColor(), 0) << "not in this form";
  EXPECT_FALSE(t->ParentColors());
  EXPECT_FALSE(t->ParentStyle());
  EXPECT_FALSE(t->CheckBoxEnabled());
  EXPECT_EQ(t->CheckBoxState(), cbChecked);
  EXPECT_TRUE(t->ShowCheckBox());
  EXPECT_EQ(t->CheckBoxType(), cbtRadioButton);
  EXPECT_EQ(t->ImageIndex2(), 5);
  EXPECT_EQ(t->StateImageIndex2(), 6);
  EXPECT_FALSE(t->Enabled());
  EXPECT_TRUE(t->Hidden());
  EXPECT_TRUE(t->Multiline());
  EXPECT_FALSE(t->OwnerHeight());
  EXPECT_EQ(t->Height(), 33);
  EXPECT_TRUE(t->SuppressLines());
  EXPECT_FALSE(t->IsHTML());
  EXPECT_FALSE(t->UseBkColor());
  EXPECT_TRUE(t->AllowEdit()) << "not in this form: the default";
  // The counts are kept by the tree and not stored, so reading an older form has to bring them up
  // to date as well.
  EXPECT_EQ(tree->hiddenCount, 1);
  EXPECT_EQ(tree->multilineCount, 1);
}

TEST_F(DataTest, VersionTenRecordSetsItsSubset) {
  const std::string data = LegacyTree(-10, [](Bytes& d) {
    d.I32(-10).Str("Ten");
    d.U16(0).Fill(2);
    d.I32(7).I32(8).I32(0);                 // images, ForceButtons
    // RowBkColor stands between the two other colours here, while form -9 goes straight from Color
    // to BkColor.
    d.I32(0x11).I32(0x22).I32(0x33);        // Color, RowBkColor, BkColor
    // In turn ParentColors, ParentStyle, CheckBoxEnabled, the check state, ShowCheckBox and the
    // check box type.
    d.U8(1).U8(0).U8(1).U8(2).U8(0).U8(1);  // parents, check box
    // The filler is not zero, so that a reader taking these bytes for a value would give itself
    // away, for instance in the second image index, which must stay -1.
    d.Fill(10, 0xEE);                       // not read
    d.U8(1).U8(0).U8(0xEE).U8(0).U8(0);     // Enabled, Hidden, -, Multiline, OwnerHeight
    d.Fill(3);
    // Height is cut to 16 bits in this form too: 0x10044 gives 0x44.
    d.I32(0x10044).U8(0).U8(1).Fill(2);  // Height, SuppressLines, IsHTML
    d.U8(1);                             // UseBkColor
    // With no hint there is no -1 marker, and the first 0 is the column-text count itself.
    d.I32(0).U8(0).I32(0);
  });
  Read(items, data);
  ASSERT_EQ(items->GetCount(), 1);
  TKlTreeItem* t = items->GetItem(0);
  EXPECT_EQ(t->GetText(), L"Ten");
  EXPECT_EQ(t->ImageIndex(), 7);
  EXPECT_EQ(t->StateImageIndex(), 8);
  EXPECT_FALSE(t->ForceButtons());
  EXPECT_EQ(t->Color(), 0x11);
  EXPECT_EQ(t->RowBkColor(), 0x22);
  EXPECT_EQ(t->BkColor(), 0x33);
  EXPECT_TRUE(t->ParentColors());
  EXPECT_FALSE(t->ParentStyle());
  EXPECT_TRUE(t->CheckBoxEnabled());
  EXPECT_EQ(t->CheckBoxState(), cbGrayed);
  EXPECT_FALSE(t->ShowCheckBox());
  EXPECT_EQ(t->CheckBoxType(), cbtThreeState);
  EXPECT_EQ(t->ImageIndex2(), -1) << "not in this form";
  EXPECT_TRUE(t->Enabled());
  EXPECT_FALSE(t->Hidden());
  EXPECT_FALSE(t->Multiline());
  EXPECT_FALSE(t->OwnerHeight());
  EXPECT_EQ(t->Height(), 0x44);
  EXPECT_FALSE(t->SuppressLines());
  EXPECT_TRUE(t->IsHTML());
  EXPECT_TRUE(t->UseBkColor());
  EXPECT_EQ(tree->multilineCount, 1) << "the HTML item";
}

// ---------------------------------------------------------------- damaged data

struct Damage {
  const char* what;
  int item;    // the top-level item of the panel data that is damaged
  int offset;  // from that item's start; -1: the data ends there
  int32_t value;
};

TEST_F(DataTest, DamagedDataRaisesAndKeepsTheItemsReadBefore) {
  // The offsets follow the layout of the third item, whose text has 12 bytes: 4 is the text
  // length, 8 + 12 + 128 the hint marker, 4 more the hint length, 8 more the column-text count.
  // The UseStyles byte at 12 puts the children count at 13. The value 0x7FFFFFF0 is so large that
  // adding the stream position to it overflows 32 bits.
  const Damage table[] = {
      {"cut inside the third item", 2, 20, 0},
      {"negative text length", 2, 4, -3},
      {"text length beyond the end", 2, 4, 100000},
      {"negative hint length", 2, 8 + 12 + 128 + 4, -5},
      {"hint length beyond the end", 2, 8 + 12 + 128 + 4, 0x7FFFFFF0},
      {"column-text count beyond the end", 2, 8 + 12 + 128 + 8, 0x7FFFFFF0},
      {"negative column-text count", 2, 8 + 12 + 128 + 8, -2},
      {"children count beyond the end", 2, 8 + 12 + 128 + 13, 5000},
  };
  for (const Damage& c : table) {
    // The same tree serves all cases, so each read also has to replace what the failed one before
    // it left behind.
    std::vector<int> offsets;
    std::string data = PanelData(&offsets);
    const int at = offsets[c.item] + c.offset;
    // The value 0 stands for cutting the data off at the offset. The first case ends at 8 + 12 =
    // 20, right after the text and before the record.
    if (c.value == 0)
      data.resize(static_cast<std::size_t>(at));
    else
      std::memcpy(data.data() + at, &c.value, 4);
    try {
      Read(items, data);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Stream read error") << c.what;
    }
    // The update bracket must be closed on the way out of an exception too, or the tree would stay
    // locked.
    EXPECT_EQ(tree->updateCount, 0) << c.what;
    ASSERT_GE(items->GetCount(), 2) << c.what;
    EXPECT_EQ(items->GetItem(0)->GetText(), L"ID") << c.what;
    EXPECT_EQ(items->GetItem(1)->GetText(), L"Password") << c.what;
    // The damaged item itself may or may not remain, but nothing after it may appear.
    EXPECT_LE(items->GetCount(), 3) << c.what;
    CheckFlatList();
  }
}

// ---------------------------------------------------------------- styles and handlers

TEST_F(DataTest, StyleHandlersStoreTheStyles) {
  TKlTreeItem* a = Add(nullptr, "A");
  a->SetUseStyles(true);
  a->GetMainStyle()->Tag = 5;
  a->AddStyle()->Tag = 6;
  tree->onCellStyleSave = [](TKlTreeItem*, TStream* S, TKlCellStyle* Style) {
    // Ten times the tag, so that 50 and 60 after the read prove that the values went through the
    // handlers and not through the built-in block.
    int32_t tag = Style->Tag * 10;
    S->WriteBuffer(&tag, 4);
  };
  tree->onItemSave = [](TKlTreeItem* I, TStream* S) {
    // A different value for the root shows that the item handler is called for it as well.
    int32_t tag = I->IsRoot() ? -1 : 1234;
    S->WriteBuffer(&tag, 4);
  };
  const std::string data = Write(items);
  // The root with its item bytes; A with the handler byte, three styles of
  // 4 bytes (main, count, extra) and its item bytes.
  EXPECT_EQ(data.size(), 153u + 4 + 153 + 1 + 4 + 4 + 4 + 4);
  OtherTree other;
  std::vector<int32_t> seen;
  other.tree.onCellStyleLoad = [&](TKlTreeItem*, TStream* S, TKlCellStyle* Style) {
    S->ReadBuffer(&Style->Tag, 4);
  };
  other.tree.onItemLoad = [&](TKlTreeItem*, TStream* S) {
    int32_t v;
    S->ReadBuffer(&v, 4);
    seen.push_back(v);
  };
  Read(other.items, data);
  TKlTreeItem* b = other.items->GetItem(0);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->UseStyles());
  EXPECT_EQ(b->GetMainStyle()->Tag, 50);
  ASSERT_EQ(b->GetStylesCount(), 1);
  EXPECT_EQ(b->GetStyles(0)->Tag, 60);
  // The root's bytes are read before those of its child.
  EXPECT_EQ(seen, (std::vector<int32_t>{-1, 1234}));
  other.tree.onCellStyleLoad = nullptr;
  // The handler refers to the local vector, which is destroyed before the tree, so it must not
  // stay attached.
  other.tree.onItemLoad = nullptr;

  // Without the loading handler the handler's bytes cannot be followed.
  OtherTree bare;
  // The item handler is present, so the missing style handler is the one thing that makes this
  // read fail. The handler's bytes have no length in front, so they cannot be skipped.
  bare.tree.onItemLoad = [](TKlTreeItem*, TStream* S) {
    int32_t v;
    S->ReadBuffer(&v, 4);
  };
  EXPECT_THROW(Read(bare.items, data), EReadError);
  EXPECT_EQ(bare.tree.updateCount, 0);
  bare.tree.onItemLoad = nullptr;
}

TEST_F(DataTest, VirtualTreeWritesDataItCanReadBack) {
  // Items made before the switch keep their texts and styles; those made
  // after it have none.
  OtherTree v;
  TKlTreeItem* a = v.items->AddChild(nullptr, L"before");
  a->SetUseStyles(true);
  a->AddStyle()->Tag = 3;
  // From here on the tree keeps no texts or styles for new items, while the item made above still
  // has its own.
  v.tree.virtualityLevel = vlTextAndStyles;
  // A child that is told to use styles but has none: the writer must store it as an item without
  // styles, or the reader would look for a style block that is not there.
  v.items->AddItem(a)->SetUseStyles(true);
  v.items->AddItem(nullptr);
  const std::string data = Write(v.items);
  OtherTree back;
  back.tree.virtualityLevel = vlTextAndStyles;
  Read(back.items, data);
  EXPECT_EQ(back.items->GetCount(), 3);
  EXPECT_EQ(back.items->GetItem(1)->GetParent(), back.items->GetItem(0));
  EXPECT_EQ(back.tree.updateCount, 0);
  // An ordinary tree reads the same bytes, which shows what was really stored, without the virtual
  // mode answering for the items.
  OtherTree plain;
  Read(plain.items, data);
  ASSERT_EQ(plain.items->GetCount(), 3);
  TKlTreeItem* before = plain.items->GetItem(0);
  EXPECT_EQ(before->GetText(), L"before");
  ASSERT_EQ(before->GetStylesCount(), 1);
  EXPECT_EQ(before->GetStyles(0)->Tag, 3);
  EXPECT_EQ(plain.items->GetItem(1)->GetText(), L"");
  EXPECT_FALSE(plain.items->GetItem(1)->UseStyles()) << "stored without styles";
}

// ---------------------------------------------------------------- the property

class TRecordingFiler : public TFiler {
 public:
  using TFiler::TFiler;
  void DefineProperty(const AnsiString&, TReaderProc, TWriterProc, bool) override {}
  void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override {
    names.push_back(Name);
    reader = ReadData;
    writer = WriteData;
    hasData = HasData;
  }
  std::vector<AnsiString> names;
  TStreamProc reader;
  TStreamProc writer;
  bool hasData = false;
};

TEST_F(DataTest, DataPropertyIsStoredOnlyWithItems) {
  TRecordingFiler* filer = Create<TRecordingFiler>(nullptr);
  items->DefineProperties(filer);
  EXPECT_EQ(filer->names, (std::vector<AnsiString>{"Data"}));
  EXPECT_FALSE(filer->hasData) << "a tree without items writes no Data";
  Read(items, PanelData());
  // The second call replaces the kept procedures and flag, now that there are items.
  items->DefineProperties(filer);
  EXPECT_TRUE(filer->hasData);
  TMemoryStream* s = Create<TMemoryStream>();
  filer->writer(s);
  EXPECT_EQ(Contents(s), PanelData());
  // Writing left the position at the end. The items are cleared as well, so the nine found
  // afterwards can only come from the reader.
  s->SetPosition(0);
  items->Root()->Clear();
  filer->reader(s);
  EXPECT_EQ(items->GetCount(), 9);
  s->Free();
  filer->Free();
}

}  // namespace
}  // namespace tree_tests

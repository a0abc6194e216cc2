// Measuring cells and the automatic column widths. Text is measured through a
// text measurer (a device context with the cell's font unless a test gives
// one of its own) and HTML captions through the caption renderer.
#include <algorithm>

#include "KlTreeControl.h"
#include "KlTreeSupportNames.h"
#include "KlWideText.h"

namespace {

// Measures on a memory device context with the font last selected.
// One memory context for the tree's life: making one per measurement cost
// more than the measuring when a long list of items is measured.
class TDCMeasurer : public kl::TKlTextMeasurer {
 public:
  // The font is borrowed, not owned: the destructor leaves it alone, and since it is read again at
  // each measurement, later changes to its name, size or style take effect without a new measurer.
  explicit TDCMeasurer(TFont* Font) : font_(Font) {}
  ~TDCMeasurer() override {
    if (dc_) DeleteDC(dc_);
  }
  // A copy would hold the same device context, and both destructors would delete it.
  TDCMeasurer(const TDCMeasurer&) = delete;
  TDCMeasurer& operator=(const TDCMeasurer&) = delete;
  bool Metrics(kl::TKlTextMetrics& M) override {
    return Run([&](kl::TKlDCText& T) { return T.Metrics(M); });
  }
  bool Extent(const wchar_t* Text, int Count, int& Width) override {
    return Run([&](kl::TKlDCText& T) { return T.Extent(Text, Count, Width); });
  }

 private:
  // Both measuring calls pass through here. The context is made on the first of them and then
  // kept, and Fn's result is returned only after the old font is back in the context.
  template <class F>
  bool Run(F Fn) {
    if (!dc_) dc_ = CreateCompatibleDC(nullptr);
    // The font is selected for each measurement only: its handle may change
    // between them, and a selected font could not be deleted.
    HGDIOBJ old = SelectObject(dc_, font_->Handle());
    kl::TKlDCText text(dc_);
    bool ok = Fn(text);
    SelectObject(dc_, old);
    return ok;
  }
  TFont* font_;
  HDC dc_ = nullptr;
};

}  // namespace

// A measurer given from outside wins. Otherwise the tree makes its own on the first call and keeps
// it; it holds a pointer to measureFont_, so whatever SelectMeasureFont sets applies to the next
// measurement.
kl::TKlTextMeasurer& TCustomKlTree::CellMeasurer() {
  if (cellMeasurer_) return *cellMeasurer_;
  if (!ownMeasurer_) ownMeasurer_ = std::make_unique<TDCMeasurer>(measureFont_);
  return *ownMeasurer_;
}

// Properties that already match are not assigned again, so a run of cells in one font leaves the
// name, size and style untouched. The character set comes from the tree's font even when the name
// comes from a cell style.
void TCustomKlTree::SelectMeasureFont(const AnsiString& Name, int Size, TFontStyles Style) {
  if (measureFont_->Name() != Name) measureFont_->SetName(Name);
  if (measureFont_->Size() != Size) measureFont_->SetSize(Size);
  if (!(measureFont_->Style() == Style)) measureFont_->SetStyle(Style);
  measureFont_->SetCharset(TControl::Font()->Charset());
}

// The item's own font style, or the tree's when it takes its parent's.
TFontStyles TCustomKlTree::ItemFontStyle(TKlTreeItem* Item) {
  if (Item->ParentStyle()) return TControl::Font()->Style();
  // The set starts empty and the tree's style is not mixed in: an item with none of the four
  // states measures as plain text even in a tree whose font is bold.
  TFontStyles s;
  if (Item->GetState(isBold)) s.Include(fsBold);
  if (Item->GetState(isItalic)) s.Include(fsItalic);
  if (Item->GetState(isUnderlined)) s.Include(fsUnderline);
  if (Item->GetState(isStrikeOut)) s.Include(fsStrikeOut);
  return s;
}

// The caller selects the font first, through SelectCellFont or SelectMeasureFont. The HTML path
// copies measureFont_ into the renderer's defaults, the plain path goes through CellMeasurer. An
// item marked as HTML whose text does not begin with exactly "<html>" is measured as plain text.
TSize TCustomKlTree::MeasureText(TKlTreeItem* Item, const WideString& Text) {
  bool html = Item->IsHTML() && Text.starts_with(L"<html>");
  if (html) {
    kl::TKlHTMLData* d = render_->DefaultData();
    d->DefaultStyle = measureFont_->Style();
    d->DefaultFont = measureFont_->Name();
    d->DefaultSize = measureFont_->Size();
    d->Charset = static_cast<uint8_t>(measureFont_->Charset());
    render_->SelectData(d);
    render_->PrepareText(Text, 0, false);
    return render_->Data()->TextSize;
  }
  // DT_CALCRECT asks for the size alone, and DT_NOPREFIX makes an ampersand count as a character
  // of its own width instead of marking a shortcut key.
  UINT flags = DT_NOPREFIX | DT_VCENTER | DT_CALCRECT;
  if (!Item->Multiline()) flags |= DT_SINGLELINE;
  if (rightAlignedText_) flags |= DT_RTLREADING;
  std::wstring buf = Text;
  TRect r(0, 0, 0, 0);
  kl::LayoutTextWide(CellMeasurer(), nullptr, buf.data(), static_cast<int>(buf.size()), r, flags,
                     nullptr);
  return TSize(r.Width(), r.Height());
}

// The cell's font: the tree's with the item's style, or the style's own.
void TCustomKlTree::SelectCellFont(TKlTreeItem* Item, TKlCellStyle* Style) {
  TFont* f = TControl::Font();
  if (!Style || Style->InheritProps)
    SelectMeasureFont(f->Name(), f->Size(), ItemFontStyle(Item));
  else
    SelectMeasureFont(Style->FontName, Style->FontSize, Style->FontStyles);
}

// Null means that the cell has no style and is measured with the item's font. In a virtual tree
// the result is the view's one shared style object, handed to DoVirtualStyleNeeded anew for each
// cell, so use it before asking for the next.
TKlCellStyle* TCustomKlTree::MeasureStyle(TKlTreeItem* Item, int SectionIndex) {
  if (virtualityLevel_ != vlNone) {
    TKlCellStyle* s = view_->VirtStyle();
    DoVirtualStyleNeeded(Item, SectionIndex, s);
    return s;
  }
  if (!Item->UseStyles()) return nullptr;
  if (SectionIndex == -1 || SectionIndex == mainTreeColumn_) return Item->GetMainStyle();
  TKlHeaderSection* section = header_->Sections()->Item(SectionIndex);
  // An item's column styles leave out the main column, so the sections after it move down by one.
  // With mainTreeColumn_ at 1, section 0 reads column 0 and section 2 reads column 1.
  int column = SectionIndex > mainTreeColumn_ ? SectionIndex - 1 : SectionIndex;
  TKlCellStyle* s = column >= 0 ? Item->GetStyles(column) : nullptr;
  if (s && section && !section->UseMainStyle()) return s;
  return Item->GetMainStyle();
}

// Either the section's style or the mask text is consulted, as ownerDrawByColumn_ says, never
// both. The cell's own style can still make it owner-drawn in either case.
bool TCustomKlTree::IsOwnerDrawnCell(TKlTreeItem* Item, int SectionIndex, const WideString& Text,
                                     TKlCellStyle* Style) {
  int sections = header_->Sections()->Count();
  int index = SectionIndex == -1 ? mainTreeColumn_ : SectionIndex;
  if (ownerDrawByColumn_ && index >= 0 && index < sections &&
      header_->Sections()->Item(index)->Style() == KlhsOwnerDraw)
    return true;
  if (!ownerDrawByColumn_ && Text == ownerDrawMask_) return true;
  return Item->UseStyles() && Style && Style->DrawStyle == KlhsOwnerDraw;
}

// The width an item's image takes when it counts: its index in range, or
// empty images shown.
static bool ImageCounts(TCustomImageList* List, int Index, bool ShowEmpty) {
  return (Index >= 0 && Index < List->Count()) || ShowEmpty;
}

// Each image that counts adds its width, plus a gap when something stands before it. With
// itemIndent_ 18 the gap is 6: two images of 16 take 16 + 16 + 6 = 38, and with a check box 16 + 6
// + 16 + 6 = 44.
int TCustomKlTree::ImagesWidth(TKlTreeItem* Item) {
  int w = 0;
  int gap = itemIndent_ / 3;
  bool checkBox = showCheckboxes_ && Item->ShowCheckBox();
  bool stateImage = Item->GetState(isFocused) || Item->GetState(isSelected) ||
                    Item->GetState(isCut) || (Item->GetExpanded() && Item->GetChildrenCount() > 0);
  bool second = false;
  if (TCustomImageList* list2 = images2_ ? images2_ : images_) {
    // An expanded item shows its state image only while it has children. An index of -1 is
    // replaced by the answer of DoGetPicture2 before the range is checked.
    int index = stateImage ? Item->StateImageIndex2() : Item->ImageIndex2();
    if (index == -1) index = DoGetPicture2(Item);
    if (ImageCounts(list2, index, showEmptyImages2_)) {
      w += list2->Width();
      if (checkBox) w += gap;
      second = true;
    }
  }
  if (images_) {
    int index = stateImage ? Item->StateImageIndex() : Item->ImageIndex();
    if (index == -1) index = DoGetPicture(Item);
    if (ImageCounts(images_, index, showEmptyImages_)) {
      w += images_->Width();
      if (second || checkBox) w += gap;
    }
  }
  return w;
}

// The width is summed from the left: indentation, check box, images, a fixed inset, the content
// and the room for column lines. The height starts at the line height and can only grow, through
// measured text.
TSize TCustomKlTree::MeasureMainCell(TKlTreeItem* Item, int SectionIndex) {
  TKlCellStyle* style = MeasureStyle(Item, SectionIndex);
  TSize size(0, lineHeight_);
  bool wideStart = (showRoot_ && showLines_) || (showButtons_ && showRootButtons_);
  // With itemIndent_ 18 an item on level 2 starts at 18 + 36 = 54, or at 18 / 5 + 36 = 39 when
  // neither root lines nor root buttons need the wide start.
  size.cx = (wideStart ? itemIndent_ : itemIndent_ / 5) + Item->GetLevel() * itemIndent_;
  if (showCheckboxes_ && Item->ShowCheckBox())
    size.cx += customCheckboxes_ ? radioButtonGlyph_->Width() / 6 : CheckBoxSize();
  if (showImages_) size.cx += ImagesWidth(Item);
  // The division comes first and drops the remainder: an indent of 18 gives 3 * 3 = 9.
  // MeasureColumnCell uses the same inset.
  size.cx += (itemIndent_ / 5) * 3;
  WideString text =
      virtualityLevel_ != vlNone ? DoVirtualTextNeeded(Item, SectionIndex) : Item->GetText();
  bool styled = Item->UseStyles() && style;
  if (IsOwnerDrawnCell(Item, SectionIndex, text, style)) {
    TPoint part(0, 0);
    DoMeasureItemPart(Item, SectionIndex, part);
    size.cx += part.X;
  } else if (styled && style->DrawStyle != KlhsText) {
    if (style->DrawStyle == KlhsPictureOnly && style->Bitmap) size.cx += style->Bitmap->Width() + 3;
  } else {
    SelectCellFont(Item, styled ? style : nullptr);
    TSize t = MeasureText(Item, text);
    size.cy = std::max<int>(size.cy, t.cy + 1);
    size.cx += t.cx;
  }
  if (showColumns_) size.cx += verticalLines_ ? 4 : 2;
  return size;
}

// SectionIndex must be a real section other than the main column; MeasureCell sees to that. The
// kinds of content are tried in order, and the first that fits returns, so text is measured last.
TSize TCustomKlTree::MeasureColumnCell(TKlTreeItem* Item, int SectionIndex) {
  TKlHeaderSection* section = header_->Sections()->Item(SectionIndex);
  TKlCellStyle* style = MeasureStyle(Item, SectionIndex);
  bool styled = Item->UseStyles() && style;
  WideString text;
  if (virtualityLevel_ != vlNone) {
    text = DoVirtualTextNeeded(Item, SectionIndex);
  } else if (TKlWideStringList* texts = Item->ColumnText()) {
    int column = SectionIndex > mainTreeColumn_ ? SectionIndex - 1 : SectionIndex;
    // An item may have fewer texts than the header has columns; the cells beyond them are measured
    // with empty text.
    if (column < texts->GetCount()) text = texts->Get(column);
  }
  int inset = (itemIndent_ / 5) * 3;
  if (IsOwnerDrawnCell(Item, SectionIndex, text, style)) {
    TPoint part(0, 0);
    DoMeasureItemPart(Item, SectionIndex, part);
    return TSize(part.X + inset, part.Y);
  }
  // A cell with a control reports the present width of its section, so it keeps an automatic width
  // from shrinking below that and never asks for more.
  if (styled && style->Control()) return TSize(section->Width(), lineHeight_);
  if (styled && style->DrawStyle == KlhsPictureOnly && style->Bitmap)
    return TSize(style->Bitmap->Width(), style->Bitmap->Height());
  if (styled && style->DrawStyle != KlhsText) return TSize(0, lineHeight_);
  if (styled && !Item->ParentStyle() && !style->InheritProps)
    SelectMeasureFont(style->FontName, style->FontSize, style->FontStyles);
  else
    SelectMeasureFont(TControl::Font()->Name(), TControl::Font()->Size(),
                      TControl::Font()->Style());
  // Six asterisks stand in for whatever the text is, so the width does not depend on its length.
  if (section->Password()) text = L"******";
  TSize t = MeasureText(Item, text);
  // The measured rectangle grows by one pixel on every side.
  t.cx += 2;
  t.cy += 2;
  // With itemIndent_ 18, lineHeight_ 16 and a text of 40 by 13, the grown rectangle is 42 by 15
  // and the cell 9 + 42 + 2 = 53 by 16.
  return TSize(inset + t.cx + 2, std::max<int>(lineHeight_, t.cy + 1));
}

// An index outside the sections, such as -1, is measured as the main cell; with no sections at all
// that holds for every index.
TSize TCustomKlTree::MeasureCell(TKlTreeItem* Item, int SectionIndex) {
  if (SectionIndex < 0 || SectionIndex == mainTreeColumn_ ||
      SectionIndex >= header_->Sections()->Count())
    return MeasureMainCell(Item, SectionIndex);
  return MeasureColumnCell(Item, SectionIndex);
}

// ---------------------------------------------------------------------------
// Automatic column widths

int TCustomKlTree::GetColumnContentWidth(int SectionIndex, bool OnlyShown) {
  if (SectionIndex < 0 || SectionIndex >= header_->Sections()->Count()) return 0;
  int widest = 0;
  // The flat list holds an item's descendants right behind it, so a whole branch is passed with
  // one jump: from index 4 with 3 descendants to index 8. A collapsed item is itself measured
  // before its branch is skipped.
  for (int j = 0; j < allItems_->Count();) {
    auto* item = static_cast<TKlTreeItem*>(allItems_->FastGet(j));
    if (filteredVisibility_ && OnlyShown && item->Hidden()) {
      j += 1 + item->GetAllChildrenCount();
      continue;
    }
    widest = std::max<int>(widest, MeasureCell(item, SectionIndex).cx);
    if (OnlyShown && item->GetChildrenCount() > 0 && !item->GetExpanded())
      j += 1 + item->GetAllChildrenCount();
    else
      ++j;
  }
  return widest;
}

// During an update only a flag is raised, without the index, because the items may still change. A
// section that is not marked AutoSize keeps its width.
void TCustomKlTree::AutoSizeColumn(int SectionIndex) {
  if (IsUpdating()) {
    columnsAutoSizePending_ = true;
    return;
  }
  if (SectionIndex < 0 || SectionIndex >= header_->Sections()->Count()) return;
  TKlHeaderSection* section = header_->Sections()->Item(SectionIndex);
  if (!section->AutoSize()) return;
  section->SetWidth(
      std::max(header_->MeasureSectionWidth(section), GetColumnContentWidth(SectionIndex, true)));
  HeaderSectionResize(header_, section);
}

// Resizing a column can lead back here; autoSizing_ makes such a nested call return at once.
void TCustomKlTree::AutoSizeAllColumns() {
  if (IsUpdating() || autoSizing_) return;
  autoSizing_ = true;
  // The flag is cleared by a destructor, so it is also reset when a measurement throws.
  struct TClear {
    bool& flag;
    ~TClear() { flag = false; }
  } clear{autoSizing_};
  for (int i = 0; i < header_->Sections()->Count(); ++i) AutoSizeColumn(i);
}

void TCustomKlTree::HeaderSectionAutoSize(TObject*, TKlHeaderSection* Section) {
  if (!Section) return;
  int index = Section->Index();
  if (Section->AutoSize()) {
    AutoSizeColumn(index);
  } else if (autoResizeColumns_) {
    // The calculation is repeated here because AutoSizeColumn refuses a section that is not marked
    // AutoSize.
    Section->SetWidth(
        std::max(header_->MeasureSectionWidth(Section), GetColumnContentWidth(index, true)));
    HeaderSectionResize(header_, Section);
  } else {
    DoHeaderSectionAutoSize(index);
  }
}

/*
 * Paints the selected rows of a tree view into one bitmap and hands it over as a drag image list.
 * KlBuildDragImages first pairs each row with its selection flag and rectangle, lets KlDragSpan
 * reduce these to a vertical span, and shifts every painted row up by the top of that span.
 * DrawDragRow then moves the left edge of its rectangle past indent, image and gap, and whatever
 * remains goes to the owner-draw callback, the HTML renderer or plain text output.
 */
#include "KlTreeDragImage.h"

#include <algorithm>
#include <vector>

#include "KlTreePainters.h"
#include "KlVCLUtils.h"

namespace {

// With owner drawing by column the mask text is not consulted at all. In both modes a miss falls
// through to the item's own main style, which can still make the row owner-drawn.
bool IsOwnerDrawn(TCustomKlTree* Tree, TKlTreeItem* Item, int MainColumn) {
  if (Tree->OwnerDrawByColumn()) {
    kl::TKlHeaderSections* sections = Tree->HeaderSections();
    if (MainColumn >= 0 && MainColumn < sections->Count() &&
        sections->Item(MainColumn)->Style() == KlhsOwnerDraw)
      return true;
  } else if (Item->GetText() == Tree->OwnerDrawMask()) {
    return true;
  }
  TKlCellStyle* style = Item->GetMainStyle();
  return Item->UseStyles() && style && style->DrawStyle == KlhsOwnerDraw;
}

TFontStyles ItemStyle(TKlTreeItem* Item) {
  TFontStyles s;
  if (Item->GetState(isBold)) s.Include(fsBold);
  if (Item->GetState(isItalic)) s.Include(fsItalic);
  if (Item->GetState(isUnderlined)) s.Include(fsUnderline);
  if (Item->GetState(isStrikeOut)) s.Include(fsStrikeOut);
  return s;
}

void DrawDragRow(TCustomKlTree* Tree, const TKlDragImageSettings& S, TKlTreeItem* Item,
                 TCanvas* Canvas, TRect R, int MainColumn) {
  // The canvas is shared by all rows, so the font is reset here; otherwise a bold row would leave
  // its style to the next one.
  Canvas->Font()->Assign(Tree->Font());
  Canvas->Font()->SetColor(Tree->TextColor());
  Canvas->Pen()->SetColor(Tree->TextColor());
  const int indent = Tree->ItemIndent();
  if ((Tree->ShowRoot() && Tree->ShowLines()) || (Tree->ShowButtons() && S.ShowRootButtons))
    R.Left += indent;
  // With an indent of 18, level 2 and the extra root step, the left edge moves by 18 + 36 = 54.
  R.Left += Item->GetLevel() * indent;
  TCustomImageList* images = Tree->Images();
  if (Tree->ShowImages() && images) {
    int index = Item->StateWord() != 0 ? Item->StateImageIndex() : Item->ImageIndex();
    // DoGetPicture starts again from ImageIndex, so a missing state image falls back to the normal
    // one unless a handler changes it.
    if (index == -1) index = Tree->DoGetPicture(Item);
    if (index >= 0 && index < images->Count()) {
      const TDrawingStyle saved = images->DrawingStyle();
      images->SetDrawingStyle(dsFocus);
      images->Draw(Canvas, R.Left, R.Top + (R.Height() + 1 - images->Height()) / 2, index, true);
      images->SetDrawingStyle(saved);
    }
    // The width is skipped even when no image was drawn, which keeps the texts aligned.
    R.Left += images->Width();
  }
  R.Left += indent / 3;
  if (IsOwnerDrawn(Tree, Item, MainColumn)) {
    if (S.ItemDraw) S.ItemDraw(Item, Canvas, R);
    return;
  }
  if (!Item->ParentStyle()) Canvas->Font()->SetStyle(ItemStyle(Item));
  const WideString text = Item->GetText();
  Canvas->Brush()->SetStyle(bsClear);
  // The comparison is case-sensitive: a text starting with "<HTML>" is drawn as plain text.
  if (Item->IsHTML() && text.compare(0, 6, L"<html>") == 0) {
    kl::TKlHTMLRender* render = Tree->HTMLRender();
    kl::TKlHTMLData* data = render->DefaultData();
    data->Charset = static_cast<uint8_t>(Canvas->Font()->Charset());
    render->SelectData(data);
    render->PrepareText(text, 0, false);
    const int width = data->TextSize.cx;
    const TRect place = S.RightAlignedTree ? TRect(R.Right - width, R.Top, R.Right, R.Bottom)
                                           : TRect(R.Left, R.Top, R.Left + width, R.Bottom);
    render->DrawText(Canvas, place.TopLeft(), place);
  } else {
    UINT flags = DT_NOPREFIX | DT_VCENTER;
    if (Tree->RightAlignedText()) flags |= DT_RIGHT | DT_RTLREADING;
    if (!Item->Multiline()) flags |= DT_SINGLELINE;
    std::wstring buffer = text;
    HDC dc = Canvas->Handle();
    TRect measured(0, 0, 0, 0);
    // DT_CALCRECT only measures. The second call draws in the measured width but the full row
    // height, where DT_VCENTER takes effect for single-line text only.
    kl::DrawTextWide(dc, buffer.c_str(), static_cast<int>(buffer.size()), measured,
                     flags | DT_CALCRECT);
    TRect place(R.Left, R.Top, R.Left + measured.Width(), R.Bottom);
    kl::DrawTextWide(dc, buffer.c_str(), static_cast<int>(buffer.size()), place, flags);
  }
  Canvas->Brush()->SetStyle(bsSolid);
}

}  // namespace

TDragImageList* KlBuildDragImages(TKlTreeView* View, const TKlDragImageSettings& Settings,
                                  int& Top) {
  if (Settings.Mode == dimNever) return nullptr;
  TCustomKlTree* tree = View->Tree();
  TKlList* rows = View->Rows();
  std::vector<TKlDragRow> spans;
  for (int i = 0; i < rows->Count(); ++i)
    spans.push_back({static_cast<TKlTreeItem*>(rows->Get(i))->GetSelected(), View->GetItemRect(i)});
  int top = 0, bottom = 0;
  if (!KlDragSpan(Settings.Mode == dimOne, spans, top, bottom)) return nullptr;

  const int sectionCount = tree->HeaderSections()->Count();
  int mainColumn = tree->MainTreeColumn();
  // A main column beyond the header falls back to 0; without sections the width below does not ask
  // the header for it.
  if (mainColumn >= sectionCount) mainColumn = 0;
  const int width = tree->ShowColumns() && sectionCount > 0
                        ? tree->HeaderSections()->Item(mainColumn)->Width()
                        : std::max(View->FContentWidth, tree->LeftPosition() + View->ClientWidth());
  const int height = bottom - top + 1;
  if (width <= 0) return nullptr;

  auto* list = Create<TDragImageList>(View);
  list->SetSize(width, height);
  TBitmap bitmap;
  bitmap.SetSize(width, height);
  bitmap.SetTransparentColor(tree->BkColor());
  bitmap.SetTransparent(true);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(tree->BkColor());
  canvas->FillRect(TRect(0, 0, width, height));
  canvas->Lock();
  for (int i = 0; i < rows->Count(); ++i) {
    // Unselected rows inside the span are left as background, so the selected ones keep their
    // distances.
    if (!spans[i].Selected) continue;
    TRect r = spans[i].Rect;
    r.Left = 0;
    r.Right = View->ClientWidth();
    // From view to bitmap coordinates: a row at 60 in a span starting at 40 is painted at 20.
    r.Top -= top;
    r.Bottom -= top;
    DrawDragRow(tree, Settings, static_cast<TKlTreeItem*>(rows->Get(i)), canvas, r, mainColumn);
  }
  canvas->Unlock();
  list->AddMasked(&bitmap, clDefault);
  // Written on success only; the early returns leave the caller's value alone.
  Top = top;
  return list;
}

// The card view exporter: cards laid out as blocks of caption and value
// column pairs, as many across and down as the view's current layout shows,
// with 15-pixel spacer columns (or rows) between them that carry the two
// halves of the separator line.
#include <algorithm>

#include "kxExportGrid4Link.h"
#include "kxGridCardView.h"
#include "kxGridCardViewInfo.h"
#include "kxStyles.h"

namespace card_export {

constexpr int kSpacerWidth = 15;

void SetBorder(TkxExportCellStyle& AStyle, int ASide, int AWidth, int32_t AColor) {
  AStyle.Borders[ASide].Width = AWidth;
  AStyle.Borders[ASide].Color = AColor;
}

}  // namespace card_export

TkxGridCardView* TkxGridCardViewExport::CardView() const {
  return static_cast<TkxGridCardView*>(GridView());
}

// Collects the cards and derives the size of the output from them. The getters below call it on
// demand, taking a negative count as not calculated; with no cards the counts become 0, so an
// empty result is remembered as well.
void TkxGridCardViewExport::CalculateLayout() {
  TkxGridCardView* view = CardView();
  TkxGridCardViewViewData* data = view->GetViewData();
  cards_.clear();
  for (int i = 0; i < data->RecordCount(); ++i)
    if (SaveAll() || data->Records(i)->GetSelected()) cards_.push_back(data->Records(i));
  const int count = static_cast<int>(cards_.size());
  // Two rows more than the card has: with 3 visible rows and 2 cards down there are 10 rows, with
  // row 0 as margin, 1 to 3 the first card, 4 and 5 between, 6 to 8 the second and 9 as margin.
  const int lines = view->GetVisibleRowCount() + 2;
  TkxGridCardsViewInfo* layout = static_cast<TkxGridCardViewViewInfo*>(ViewInfo())->CardsViewInfo();
  across_ = down_ = columnCount_ = rowCount_ = 0;
  if (count == 0) return;
  // A view never laid out shows no card column: all cards go into one card
  // column (or one card row).
  if (view->LayoutDirection() == ldHorizontal) {
    int perColumn = layout ? layout->GetFirstColumnCardCount() : 0;
    if (perColumn < 1) perColumn = count;
    down_ = std::min(count, perColumn);
    // Rounds up, so a part-filled column counts: 7 cards with 3 per column make 3 across and 12
    // output columns. Those are a margin at 0, pairs starting at 1, 5 and 9 with two spacers
    // between them, and a margin at 11.
    across_ = (count + perColumn - 1) / perColumn;
    columnCount_ = 4 * across_;
  } else {
    int perRow = layout ? layout->GetColumnCount() : 0;
    if (perRow < 1) perRow = count;
    across_ = std::min(count, perRow);
    down_ = (count + perRow - 1) / perRow;
    // Here one spacer column stands between cards: 2 across give 7 columns, with pairs starting at
    // 1 and 4, a spacer at 3 and margins at 0 and 6.
    columnCount_ = 3 * across_ + 1;
  }
  rowCount_ = down_ * lines;
}

int TkxGridCardViewExport::OutputColumnCount() {
  if (columnCount_ < 0) CalculateLayout();
  return columnCount_;
}

int TkxGridCardViewExport::CountRows() {
  if (rowCount_ < 0) CalculateLayout();
  return rowCount_;
}

int TkxGridCardViewExport::CardsAcross() {
  if (columnCount_ < 0) CalculateLayout();
  return across_;
}

int TkxGridCardViewExport::CardsDown() {
  if (columnCount_ < 0) CalculateLayout();
  return down_;
}

void TkxGridCardViewExport::RegisterStyles() {
  TkxGridCardView* view = CardView();
  TkxStyles* viewStyles = view->GetStyles();
  IkxExportProvider* provider = Provider();
  TkxExportCellStyle plain = kxDefaultCellStyle();
  for (TkxExportCellBorder& border : plain.Borders) border.Width = 0;
  provider->SetDefaultStyle(plain);

  const int rows = view->GetVisibleRowCount();
  // The records, kept to give them the card's frame below.
  std::vector<TkxExportCellStyle> valueEven(rows), valueOdd(rows), captionEven(rows),
      captionOdd(rows), captionRow(rows);
  valueEven_.assign(rows, 0);
  valueOdd_.assign(rows, 0);
  captionEven_.assign(rows, 0);
  captionOdd_.assign(rows, 0);
  captionRowValue_.assign(rows, 0);
  captionRowCaption_.assign(rows, 0);
  auto rowStyle = [view](int ARow, int AIndex) {
    return GridExportStyle(view->GetVisibleRow(ARow)->GetStyles(), AIndex);
  };
  for (int i = 0; i < rows; ++i)
    for (int evenOdd :
         {TkxCustomGridTableViewStyles::ContentEven, TkxCustomGridTableViewStyles::ContentOdd}) {
      TkxExportCellStyle& style =
          (evenOdd == TkxCustomGridTableViewStyles::ContentEven ? valueEven : valueOdd)[i];
      style = plain;
      ApplyGridStyle(GridExportStyle(viewStyles, TkxCustomGridTableViewStyles::Content), style);
      ApplyGridStyle(GridExportStyle(viewStyles, evenOdd), style);
      ApplyGridStyle(rowStyle(i, TkxCustomGridTableItemStyles::ContentIndex), style);
      (evenOdd == TkxCustomGridTableViewStyles::ContentEven ? valueEven_ : valueOdd_)[i] =
          provider->RegisterStyle(style);
    }
  for (int i = 0; i < rows; ++i)
    for (bool odd : {false, true}) {
      TkxExportCellStyle& style = (odd ? captionOdd : captionEven)[i];
      // Captions build on the finished value style of the same row and parity, so this loop has to
      // follow the one above; what neither caption style assigns comes from the content styles.
      style = (odd ? valueOdd : valueEven)[i];
      ApplyGridStyle(GridExportStyle(viewStyles, TkxGridCardViewStyles::RowCaption), style);
      ApplyGridStyle(rowStyle(i, TkxGridCardViewRowStyles::CaptionIndex), style);
      (odd ? captionOdd_ : captionEven_)[i] = provider->RegisterStyle(style);
    }
  for (int i = 0; i < rows; ++i) {
    TkxExportCellStyle& style = captionRow[i];
    style = plain;
    style.BrushBkColor = ExportColorToRGB(clBtnFace);
    ApplyGridStyle(GridExportStyle(viewStyles, TkxGridCardViewStyles::CaptionRow), style);
    ApplyGridStyle(rowStyle(i, TkxGridCardViewRowStyles::CaptionRowIndex), style);
    captionRowValue_[i] = provider->RegisterStyle(style);
    captionRowCaption_[i] = provider->RegisterStyle(style);
  }

  // Framed cards: the value column carries the card's right edge, the
  // caption column its left one, the first and last rows its top and bottom.
  if (TkxStyle* border = GridExportStyle(viewStyles, TkxGridCardViewStyles::CardBorder)) {
    // Framing registers a second set of styles and replaces the ids stored above. The lambda works
    // on a copy of the kept record; a card with a single visible row gets top and bottom lines in
    // the same style. Without a CardBorder style the unframed ids stay in use.
    const int32_t color = ExportColorToRGB(border->Color());
    const int width = view->GetOptionsView()->CardBorderWidth();
    for (int i = 0; i < rows; ++i) {
      auto frame = [&](TkxExportCellStyle AStyle, int ASide) {
        card_export::SetBorder(AStyle, ASide, width, color);
        if (i == 0) card_export::SetBorder(AStyle, kxBorderTop, width, color);
        if (i == rows - 1) card_export::SetBorder(AStyle, kxBorderBottom, width, color);
        return provider->RegisterStyle(AStyle);
      };
      valueEven_[i] = frame(valueEven[i], kxBorderRight);
      valueOdd_[i] = frame(valueOdd[i], kxBorderRight);
      captionRowValue_[i] = frame(captionRow[i], kxBorderRight);
      captionEven_[i] = frame(captionEven[i], kxBorderLeft);
      captionOdd_[i] = frame(captionOdd[i], kxBorderLeft);
      captionRowCaption_[i] = frame(captionRow[i], kxBorderLeft);
    }
  }

  TkxExportCellStyle background = plain;
  ApplyGridStyle(GridExportStyle(viewStyles, TkxCustomGridViewStyles::Background), background);
  backgroundStyle_ = provider->RegisterStyle(background);
  // The separator line lies on the edge the two spacer columns (or rows) share.
  TkxGridCardViewOptionsView* options = view->GetOptionsView();
  const int separator = options->SeparatorWidth();
  const int32_t color = ExportColorToRGB(options->GetSeparatorColor());
  const bool horizontal = view->LayoutDirection() == ldHorizontal;
  // The entries stand in the order of the side loop below. A separator of 5 is split into 3 on the
  // right and 2 on the left side when horizontal, or 2 at the bottom and 3 at the top otherwise,
  // so odd widths lose no pixel.
  const int widths[4] = {horizontal ? separator / 2 : 0, horizontal ? 0 : separator - separator / 2,
                         horizontal ? separator - separator / 2 : 0,
                         horizontal ? 0 : separator / 2};
  for (int side = kxBorderLeft; side <= kxBorderBottom; ++side) {
    TkxExportCellStyle spacer = background;
    if (widths[side] > 0) card_export::SetBorder(spacer, side, widths[side], color);
    spacerStyles_[side] = provider->RegisterStyle(spacer);
  }
}

void TkxGridCardViewExport::WriteCard(TkxCustomGridRecord* ARecord, int ACol, int ARow) {
  TkxGridCardView* view = CardView();
  IkxExportProvider* provider = Provider();
  TkxGridCardViewOptionsView* options = view->GetOptionsView();
  // Parity comes from the record's own index in the view, so a card keeps its even or odd style
  // when just a selection is exported.
  const bool odd = ARecord->Index() % 2 != 0;
  for (int i = 0; i < view->GetVisibleRowCount(); ++i) {
    TkxGridCardViewRow* row = view->GetVisibleRow(i);
    const int y = ARow + i;
    if (row->Kind() == rkData) {
      provider->SetCellStyle(ACol, y, (odd ? captionOdd_ : captionEven_)[i]);
      provider->SetCellStyle(ACol + 1, y, (odd ? valueOdd_ : valueEven_)[i]);
    } else {
      provider->SetCellStyle(ACol, y, captionRowCaption_[i]);
      provider->SetCellStyle(ACol + 1, y, captionRowValue_[i]);
    }
    provider->SetCellDataString(ACol, y, row->Caption());
    if (NativeFormat())
      provider->SetCellValue(ACol + 1, y, DataValue(ARecord, row));
    else
      provider->SetCellDataString(ACol + 1, y, DataText(ARecord, row));
    // The value column takes the card's width less both borders. The caption column ACol gets no
    // width here.
    provider->SetColumnWidth(ACol + 1, options->CardWidth() - 2 * options->CardBorderWidth());
  }
}

void TkxGridCardViewExport::ExportRows() {
  IkxExportProvider* provider = Provider();
  RegisterStyles();
  CalculateLayout();
  // An empty range is no table at all: nothing is written into it.
  if (columnCount_ < 1 || rowCount_ < 1) return;
  SetProviderRange(columnCount_, rowCount_, false);
  // The whole range is filled first, so margins and the places after the last card show the
  // background; cards and spacers are written over it.
  for (int r = 0; r < rowCount_; ++r)
    for (int c = 0; c < columnCount_; ++c) provider->SetCellStyle(c, r, backgroundStyle_);

  const int count = static_cast<int>(cards_.size());
  const int lines = CardView()->GetVisibleRowCount();
  const bool horizontal = CardView()->LayoutDirection() == ldHorizontal;
  for (int k = 0; k < count; ++k) {
    const bool more = k + 1 < count;
    if (horizontal) {
      // Cards run down and then across. With 3 down and 3 visible rows, card 4 goes to column 1 +
      // 4 * 1 = 5 and row 1 + 5 * 1 = 6.
      const int p = 1 + 4 * (k / down_);
      const int q = 1 + (lines + 2) * (k % down_);
      WriteCard(cards_[k], p, q);
      // The separator is drawn once per card column, after its bottom card and when more cards
      // follow, and spares the first and last rows.
      if (k % down_ == down_ - 1 && more) {
        provider->SetColumnWidth(p + 2, card_export::kSpacerWidth);
        provider->SetColumnWidth(p + 3, card_export::kSpacerWidth);
        for (int r = 1; r <= rowCount_ - 2; ++r) {
          provider->SetCellStyle(p + 2, r, spacerStyles_[kxBorderRight]);
          provider->SetCellStyle(p + 3, r, spacerStyles_[kxBorderLeft]);
        }
      }
    } else {
      // Cards run across and then down. With 3 across and 3 visible rows, card 4 goes to column 1
      // + 3 * 1 = 4 and row 1 + 5 * 1 = 6.
      const int p = 1 + 3 * (k % across_);
      const int q = 1 + (lines + 2) * (k / across_);
      WriteCard(cards_[k], p, q);
      // Spacer widths are set while the first row of cards is written, as later rows share the
      // same columns.
      if (k < across_ && more) provider->SetColumnWidth(p + 2, card_export::kSpacerWidth);
      if (k % across_ == across_ - 1 && more)
        for (int c = 1; c <= columnCount_ - 2; ++c) {
          // The two rows below the card carry the halves of the line: the bottom border of the
          // first meets the top border of the second.
          provider->SetCellStyle(c, q + lines, spacerStyles_[kxBorderBottom]);
          provider->SetCellStyle(c, q + lines + 1, spacerStyles_[kxBorderTop]);
        }
    }
  }
}

void TkxGridCardViewExport::Prepare() {
  // ExportDetail() takes the provider's cache as soon as Prepare() returns, so the cells have to
  // be written within this call.
  TkxGridCustomExport::Prepare();
  ExportRows();
}

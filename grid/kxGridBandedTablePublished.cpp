// The published properties of the banded view, its bands and banded columns:
// what a form stream reads and writes.
#include "kxGridBandedTableView.h"

// The array is built at compile time, and the table around it is a function-local static:
// MakePropTable runs once, on the first call, and later calls return the same object by reference.
// The parent class is passed as inherited, so its properties need not be repeated here.
const TPropTable& TkxGridBandOptions::PublishedProperties() {
  using O = TkxGridBandOptions;
  // A Default assigns nothing. As in Delphi form streaming, it names the value at which a property
  // need not be written, so it has to match the value a new object starts with; if the two differ,
  // a property left out on writing comes back changed on reading.
  static constexpr TPropInfo props[] = {
      Published<&O::HoldOwnColumnsOnly, &O::SetHoldOwnColumnsOnly>("HoldOwnColumnsOnly")
          .Default(false),
      Published<&O::Moving, &O::SetMoving>("Moving").Default(true),
      Published<&O::Sizing, &O::SetSizing>("Sizing").Default(true),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridBandStyles::PublishedProperties() {
  using S = TkxGridBandStyles;
  // An event is published with the same member as getter and setter, because it is a plain field
  // with no side effect to run on a change.
  static constexpr TPropInfo props[] = {
      Published<&S::Background, &S::SetBackground>("Background"),
      Published<&S::Content, &S::SetContent>("Content"),
      Published<&S::Header, &S::SetHeader>("Header"),
      Published<&S::OnGetHeaderStyle, &S::OnGetHeaderStyle>("OnGetHeaderStyle"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridBand::PublishedProperties() {
  using B = TkxGridBand;
  // Both alignment names can be read from a form, but Stored(false) keeps the older one from being
  // written, so a saved band carries the value once. Index is not in this list; the layout storage
  // handles it through GetStoredProperties.
  static constexpr TPropInfo props[] = {
      // The same value as HeaderAlignmentHorz, under its older name.
      Published<&B::Alignment, &B::SetAlignment>("Alignment").Stored(false),
      Published<&B::Caption, &B::SetCaption>("Caption"),
      Published<&B::FixedKind, &B::SetFixedKind>("FixedKind").Default(fkNone),
      Published<&B::HeaderAlignmentHorz, &B::SetHeaderAlignmentHorz>("HeaderAlignmentHorz")
          .Default(taCenter),
      Published<&B::HeaderAlignmentVert, &B::SetHeaderAlignmentVert>("HeaderAlignmentVert")
          .Default(vaCenter),
      Published<&B::Hidden, &B::SetHidden>("Hidden").Default(false),
      Published<&B::Options, &B::SetOptions>("Options"),
      Published<&B::Styles, &B::SetStyles>("Styles"),
      Published<&B::Visible, &B::SetVisible>("Visible").Default(true),
      Published<&B::Width, &B::SetWidth>("Width").Default(0),
      Published<&B::StylesEvents, &B::StylesEvents>("StylesEvents"),
      Published<&B::OnHeaderClick, &B::OnHeaderClick>("OnHeaderClick"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridBandedColumnPosition::PublishedProperties() {
  using P = TkxGridBandedColumnPosition;
  // The three indexes have no default, since 0 is an ordinary place and -1 means none. LineCount
  // defaults to 1, the smallest value SetLineCount lets through.
  static constexpr TPropInfo props[] = {
      Published<&P::BandIndex, &P::SetBandIndex>("BandIndex"),
      Published<&P::ColIndex, &P::SetColIndex>("ColIndex"),
      Published<&P::LineCount, &P::SetLineCount>("LineCount").Default(1),
      Published<&P::RowIndex, &P::SetRowIndex>("RowIndex"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridBandedColumnOptions::PublishedProperties() {
  using O = TkxGridBandedColumnOptions;
  static constexpr TPropInfo props[] = {
      Published<&O::VertSizing, &O::SetVertSizing>("VertSizing").Default(true),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridBandedColumn::PublishedProperties() {
  using C = TkxGridBandedColumn;
  static constexpr TPropInfo props[] = {
      Published<&C::GetOptions, &C::SetOptions>("Options"),
      Published<&C::Position, &C::SetPosition>("Position"),
      Published<&C::GetStyles, &C::SetStyles>("Styles"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridBandedTableOptionsView::PublishedProperties() {
  using O = TkxGridBandedTableOptionsView;
  // The separator colour is published as the raw field, not through GetFixedBandSeparatorColor. A
  // view left at clDefault thus keeps following the painter instead of fixing the colour that was
  // current when the form was saved.
  static constexpr TPropInfo props[] = {
      Published<&O::BandHeaderEndEllipsis, &O::SetBandHeaderEndEllipsis>("BandHeaderEndEllipsis")
          .Default(false),
      Published<&O::BandHeaderHeight, &O::SetBandHeaderHeight>("BandHeaderHeight").Default(0),
      Published<&O::BandHeaderLineCount, &O::SetBandHeaderLineCount>("BandHeaderLineCount")
          .Default(1),
      Published<&O::BandHeaders, &O::SetBandHeaders>("BandHeaders").Default(true),
      Published<&O::FixedBandSeparatorColor, &O::SetFixedBandSeparatorColor>(
          "FixedBandSeparatorColor")
          .Default(clDefault),
      Published<&O::FixedBandSeparatorWidth, &O::SetFixedBandSeparatorWidth>(
          "FixedBandSeparatorWidth")
          .Default(2),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridBandedTableOptionsCustomize::PublishedProperties() {
  using O = TkxGridBandedTableOptionsCustomize;
  // These switches cover the whole view. CanMove, CanSize and CanVertSize also ask the option of
  // the single band or column, so false here wins over true there.
  static constexpr TPropInfo props[] = {
      Published<&O::BandHiding, &O::SetBandHiding>("BandHiding").Default(false),
      Published<&O::BandMoving, &O::SetBandMoving>("BandMoving").Default(true),
      Published<&O::BandSizing, &O::SetBandSizing>("BandSizing").Default(true),
      Published<&O::ColumnVertSizing, &O::SetColumnVertSizing>("ColumnVertSizing").Default(true),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridBandedTableViewStyles::PublishedProperties() {
  using S = TkxGridBandedTableViewStyles;
  // The style index is a template argument, which gives every part its own accessor address to
  // hand to Published as a constant.
  static constexpr TPropInfo props[] = {
      Published<&S::PartStyle<S::BandBackground>, &S::SetPartStyle<S::BandBackground>>(
          "BandBackground"),
      Published<&S::PartStyle<S::BandHeader>, &S::SetPartStyle<S::BandHeader>>("BandHeader"),
      Published<&S::OnGetBandHeaderStyle, &S::OnGetBandHeaderStyle>("OnGetBandHeaderStyle"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridBandedTableViewStyleSheet::PublishedProperties() {
  using S = TkxGridBandedTableViewStyleSheet;
  // With a getter alone, the styles object can be changed through its own properties but not
  // replaced.
  static constexpr TPropInfo props[] = {
      Published<&S::GetStyles>("Styles"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridBandedTableView::PublishedProperties() {
  using V = TkxGridBandedTableView;
  // Bands has a setter, while the bitmaps, options and styles are reached by getter only. Those
  // getters return the banded classes, so the properties added in the tables above are within
  // reach.
  static constexpr TPropInfo props[] = {
      Published<&V::Bands, &V::SetBands>("Bands"),
      Published<&V::GetBackgroundBitmaps>("BackgroundBitmaps"),
      Published<&V::GetOptionsCustomize>("OptionsCustomize"),
      Published<&V::GetOptionsView>("OptionsView"),
      Published<&V::GetStyles>("Styles"),
      Published<&V::OnBandPosChanged, &V::OnBandPosChanged>("OnBandPosChanged"),
      Published<&V::OnBandSizeChanged, &V::OnBandSizeChanged>("OnBandSizeChanged"),
      Published<&V::OnCustomDrawBandHeader, &V::OnCustomDrawBandHeader>("OnCustomDrawBandHeader"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

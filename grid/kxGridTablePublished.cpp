// The published properties of the table view, its option objects, its
// preview and styles, and of its columns: what a form stream reads and writes.
#include "kxGridConsts.h"
#include "kxGridTableView.h"

// The table is built on the first call and shared by every later one, since it describes the class
// and not one object. A property is reached through its accessors, so reading and writing through
// the table go through the same getter and setter as code does.
const TPropTable& TkxGridTableOptionsBehavior::PublishedProperties() {
  using O = TkxGridTableOptionsBehavior;
  // The quoted names are what a form stream holds: changing one cuts off forms already saved with
  // it, while renaming the C++ accessor does not. Default sets nothing in an object. It names the
  // value the stream may leave out, so it must match what a newly created object holds, or a
  // skipped value comes back as a different one.
  static constexpr TPropInfo props[] = {
      Published<&O::BestFitMaxRecordCount, &O::SetBestFitMaxRecordCount>("BestFitMaxRecordCount")
          .Default(0),
      Published<&O::ExpandMasterRowOnDblClick, &O::SetExpandMasterRowOnDblClick>(
          "ExpandMasterRowOnDblClick")
          .Default(true),
      Published<&O::FocusCellOnCycle, &O::SetFocusCellOnCycle>("FocusCellOnCycle").Default(false),
      Published<&O::PullFocusing, &O::SetPullFocusing>("PullFocusing").Default(false),
  };
  // The array above lists only what this class adds, and the class's inherited type is passed in
  // for the rest. Both statics live until the program ends, so the table never outlasts the
  // entries it was built from.
  static const TPropTable table = MakePropTable<inherited>(props);
  // The reference stays valid for the life of the program, so callers may keep it.
  return table;
}

// These are plain flags with no condition beyond their defaults, so an object nobody has touched
// adds nothing of its own to the stream.
const TPropTable& TkxGridTableOptionsCustomize::PublishedProperties() {
  using O = TkxGridTableOptionsCustomize;
  // The defaults are not uniform: six flags start as true, while ColumnHiding, DataRowSizing and
  // GroupRowSizing start as false. Check the value when copying a line for a new flag. For
  // example, turning ColumnHiding on makes true differ from false, so it is written, while
  // ColumnHidingOnGrouping, still true, is left out.
  static constexpr TPropInfo props[] = {
      Published<&O::ColumnFiltering, &O::SetColumnFiltering>("ColumnFiltering").Default(true),
      Published<&O::ColumnGrouping, &O::SetColumnGrouping>("ColumnGrouping").Default(true),
      Published<&O::ColumnHiding, &O::SetColumnHiding>("ColumnHiding").Default(false),
      Published<&O::ColumnHidingOnGrouping, &O::SetColumnHidingOnGrouping>("ColumnHidingOnGrouping")
          .Default(true),
      Published<&O::ColumnHorzSizing, &O::SetColumnHorzSizing>("ColumnHorzSizing").Default(true),
      Published<&O::ColumnMoving, &O::SetColumnMoving>("ColumnMoving").Default(true),
      Published<&O::ColumnSorting, &O::SetColumnSorting>("ColumnSorting").Default(true),
      Published<&O::DataRowSizing, &O::SetDataRowSizing>("DataRowSizing").Default(false),
      Published<&O::GroupRowSizing, &O::SetGroupRowSizing>("GroupRowSizing").Default(false),
  };
  // C++ initializes a local static once even when several threads make the first call together, so
  // no lock is needed here.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridTableFiltering::PublishedProperties() {
  using O = TkxGridTableFiltering;
  // Defaults here are of different types, so each must suit its own property: a flag, two numbers
  // and an enumeration value. With MaxDropDownCount, 15 is left out of the stream and 10 is
  // written.
  static constexpr TPropInfo props[] = {
      Published<&O::CustomizeDialog, &O::SetCustomizeDialog>("CustomizeDialog").Default(true),
      Published<&O::DropDownWidth, &O::SetDropDownWidth>("DropDownWidth").Default(0),
      Published<&O::MaxDropDownCount, &O::SetMaxDropDownCount>("MaxDropDownCount").Default(15),
      Published<&O::Visible, &O::SetVisible>("Visible").Default(fvNonEmpty),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridTableOptionsView::PublishedProperties() {
  using O = TkxGridTableOptionsView;
  // The three colours compare with clDefault itself, not with the colour it ends up drawn as, so
  // an explicit colour is written even if it looks the same on screen. The array is constexpr, so
  // a Default has to be a compile-time constant. NewItemRowInfoText has its object decide through
  // IsNewItemRowInfoTextStored instead.
  static constexpr TPropInfo props[] = {
      Published<&O::CellAutoHeight, &O::SetCellAutoHeight>("CellAutoHeight").Default(false),
      Published<&O::CellTextMaxLineCount, &O::SetCellTextMaxLineCount>("CellTextMaxLineCount")
          .Default(0),
      Published<&O::ColumnAutoWidth, &O::SetColumnAutoWidth>("ColumnAutoWidth").Default(false),
      Published<&O::DataRowHeight, &O::SetDataRowHeight>("DataRowHeight").Default(0),
      Published<&O::ExpandButtonsForEmptyDetails, &O::SetExpandButtonsForEmptyDetails>(
          "ExpandButtonsForEmptyDetails")
          .Default(true),
      Published<&O::Footer, &O::SetFooter>("Footer").Default(false),
      Published<&O::GridLineColor, &O::SetGridLineColor>("GridLineColor").Default(clDefault),
      Published<&O::GridLines, &O::SetGridLines>("GridLines").Default(glBoth),
      Published<&O::GroupByBox, &O::SetGroupByBox>("GroupByBox").Default(true),
      Published<&O::GroupFooters, &O::SetGroupFooters>("GroupFooters").Default(gfInvisible),
      Published<&O::GroupRowHeight, &O::SetGroupRowHeight>("GroupRowHeight").Default(0),
      Published<&O::Header, &O::SetHeader>("Header").Default(true),
      Published<&O::HeaderAutoHeight, &O::SetHeaderAutoHeight>("HeaderAutoHeight").Default(false),
      Published<&O::HeaderEndEllipsis, &O::SetHeaderEndEllipsis>("HeaderEndEllipsis")
          .Default(false),
      Published<&O::HeaderHeight, &O::SetHeaderHeight>("HeaderHeight").Default(0),
      Published<&O::Indicator, &O::SetIndicator>("Indicator").Default(false),
      Published<&O::IndicatorWidth, &O::SetIndicatorWidth>("IndicatorWidth").Default(12),
      Published<&O::NewItemRow, &O::SetNewItemRow>("NewItemRow").Default(false),
      Published<&O::NewItemRowInfoText, &O::SetNewItemRowInfoText>("NewItemRowInfoText")
          .StoredIf<&O::IsNewItemRowInfoTextStored>(),
      Published<&O::NewItemRowSeparatorColor, &O::SetNewItemRowSeparatorColor>(
          "NewItemRowSeparatorColor")
          .Default(clDefault),
      Published<&O::NewItemRowSeparatorWidth, &O::SetNewItemRowSeparatorWidth>(
          "NewItemRowSeparatorWidth")
          .Default(6),
      Published<&O::RowSeparatorColor, &O::SetRowSeparatorColor>("RowSeparatorColor")
          .Default(clDefault),
      Published<&O::RowSeparatorWidth, &O::SetRowSeparatorWidth>("RowSeparatorWidth").Default(0),
  };
  // IndicatorWidth shows the effect of a default in this table: at 12 it is left out, at 20 it is
  // written. Changing such a default also changes what older forms load as, because they hold no
  // entry for a value that was skipped.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridPreview::PublishedProperties() {
  using O = TkxGridPreview;
  // Column refers to another object rather than holding a simple value, and it is the one entry
  // here without a Default.
  static constexpr TPropInfo props[] = {
      Published<&O::AutoHeight, &O::SetAutoHeight>("AutoHeight").Default(true),
      Published<&O::Column, &O::SetColumn>("Column"),
      Published<&O::LeftIndent, &O::SetLeftIndent>("LeftIndent").Default(20),
      Published<&O::MaxLineCount, &O::SetMaxLineCount>("MaxLineCount").Default(3),
      Published<&O::Place, &O::SetPlace>("Place").Default(ppBottom),
      Published<&O::RightIndent, &O::SetRightIndent>("RightIndent").Default(5),
      Published<&O::Visible, &O::SetVisible>("Visible").Default(false),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// One getter template and one setter template serve all eight styles. The part is a template
// argument, so each instance is a separate function that needs no index passed at run time. A new
// part needs its value used in both accessors and a matching name, since a mix-up between two
// parts would still compile.
const TPropTable& TkxGridTableViewStyles::PublishedProperties() {
  using S = TkxGridTableViewStyles;
  // The events name the same member as both getter and setter, so they are read and assigned
  // directly, with no setter code run on a change.
  static constexpr TPropInfo props[] = {
      Published<&S::PartStyle<S::FilterBox>, &S::SetPartStyle<S::FilterBox>>("FilterBox"),
      Published<&S::PartStyle<S::Footer>, &S::SetPartStyle<S::Footer>>("Footer"),
      Published<&S::PartStyle<S::Group>, &S::SetPartStyle<S::Group>>("Group"),
      Published<&S::PartStyle<S::GroupByBox>, &S::SetPartStyle<S::GroupByBox>>("GroupByBox"),
      Published<&S::PartStyle<S::Header>, &S::SetPartStyle<S::Header>>("Header"),
      Published<&S::PartStyle<S::Indicator>, &S::SetPartStyle<S::Indicator>>("Indicator"),
      Published<&S::PartStyle<S::NewItemRowInfoText>, &S::SetPartStyle<S::NewItemRowInfoText>>(
          "NewItemRowInfoText"),
      Published<&S::PartStyle<S::Preview>, &S::SetPartStyle<S::Preview>>("Preview"),
      Published<&S::OnGetFooterStyle, &S::OnGetFooterStyle>("OnGetFooterStyle"),
      Published<&S::OnGetGroupStyle, &S::OnGetGroupStyle>("OnGetGroupStyle"),
      Published<&S::OnGetHeaderStyle, &S::OnGetHeaderStyle>("OnGetHeaderStyle"),
      Published<&S::OnGetPreviewStyle, &S::OnGetPreviewStyle>("OnGetPreviewStyle"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridTableViewStyleSheet::PublishedProperties() {
  using S = TkxGridTableViewStyleSheet;
  // Styles has a getter only: the sheet's styles object cannot be replaced through this table, but
  // its own properties can be reached through the object returned.
  static constexpr TPropInfo props[] = {
      Published<&S::GetStyles>("Styles"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridColumnOptions::PublishedProperties() {
  using O = TkxGridColumnOptions;
  // These flags belong to a single column and are stored apart from the view's ColumnGrouping,
  // ColumnHorzSizing, ColumnMoving and ColumnSorting, so changing one set leaves the other's
  // stored values alone.
  static constexpr TPropInfo props[] = {
      Published<&O::Grouping, &O::SetGrouping>("Grouping").Default(true),
      Published<&O::HorzSizing, &O::SetHorzSizing>("HorzSizing").Default(true),
      Published<&O::Moving, &O::SetMoving>("Moving").Default(true),
      Published<&O::Sorting, &O::SetSorting>("Sorting").Default(true),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridColumnStyles::PublishedProperties() {
  using S = TkxGridColumnStyles;
  // The same names occur in other tables with other meanings: Footer is a style here but a flag in
  // the view's options. Each name is therefore meaningful only together with its class.
  static constexpr TPropInfo props[] = {
      Published<&S::Footer, &S::SetFooter>("Footer"),
      Published<&S::Header, &S::SetHeader>("Header"),
      Published<&S::OnGetFooterStyle, &S::OnGetFooterStyle>("OnGetFooterStyle"),
      Published<&S::OnGetHeaderStyle, &S::OnGetHeaderStyle>("OnGetHeaderStyle"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridColumn::PublishedProperties() {
  using C = TkxGridColumn;
  // FooterAlignmentHorz and Hidden ask the column whether to be stored, as no single constant is
  // given for them. HeaderAlignmentHorz, HeaderAlignmentVert and Width have neither a Default nor
  // a condition. GroupIndex defaults to -1 and not 0, so a column with index 0 is still written.
  // Options and Styles have setters here, unlike the view's own Styles.
  static constexpr TPropInfo props[] = {
      Published<&C::FooterAlignmentHorz, &C::SetFooterAlignmentHorz>("FooterAlignmentHorz")
          .StoredIf<&C::IsFooterAlignmentHorzStored>(),
      Published<&C::GroupIndex, &C::SetGroupIndex>("GroupIndex").Default(-1),
      Published<&C::HeaderAlignmentHorz, &C::SetHeaderAlignmentHorz>("HeaderAlignmentHorz"),
      Published<&C::HeaderAlignmentVert, &C::SetHeaderAlignmentVert>("HeaderAlignmentVert"),
      Published<&C::HeaderGlyph, &C::SetHeaderGlyph>("HeaderGlyph"),
      Published<&C::HeaderGlyphAlignmentHorz, &C::SetHeaderGlyphAlignmentHorz>(
          "HeaderGlyphAlignmentHorz")
          .Default(taLeftJustify),
      Published<&C::HeaderGlyphAlignmentVert, &C::SetHeaderGlyphAlignmentVert>(
          "HeaderGlyphAlignmentVert")
          .Default(vaCenter),
      Published<&C::Hidden, &C::SetHidden>("Hidden").StoredIf<&C::IsHiddenStored>(),
      Published<&C::MinWidth, &C::SetMinWidth>("MinWidth").Default(20),
      Published<&C::GetOptions, &C::SetOptions>("Options"),
      Published<&C::SortOrder, &C::SetSortOrder>("SortOrder").Default(soNone),
      Published<&C::GetStyles, &C::SetStyles>("Styles"),
      Published<&C::Width, &C::SetWidth>("Width"),
      Published<&C::OnCustomDrawFooterCell, &C::OnCustomDrawFooterCell>("OnCustomDrawFooterCell"),
      Published<&C::OnCustomDrawHeader, &C::OnCustomDrawHeader>("OnCustomDrawHeader"),
      Published<&C::OnGetFilterDisplayText, &C::OnGetFilterDisplayText>("OnGetFilterDisplayText"),
      Published<&C::OnGetFilterValues, &C::OnGetFilterValues>("OnGetFilterValues"),
      Published<&C::OnHeaderClick, &C::OnHeaderClick>("OnHeaderClick"),
      Published<&C::OnUserFiltering, &C::OnUserFiltering>("OnUserFiltering"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridTableView::PublishedProperties() {
  using V = TkxGridTableView;
  // Eight of the nine object properties have no setter, so streaming has to fill the objects the
  // view already owns, which must exist before its properties are read. Preview alone can also be
  // assigned. The events follow and are reached directly as members.
  static constexpr TPropInfo props[] = {
      Published<&V::GetBackgroundBitmaps>("BackgroundBitmaps"),
      Published<&V::GetFiltering>("Filtering"),
      Published<&V::GetOptionsBehavior>("OptionsBehavior"),
      Published<&V::GetOptionsCustomize>("OptionsCustomize"),
      Published<&V::OptionsData>("OptionsData"),
      Published<&V::GetOptionsSelection>("OptionsSelection"),
      Published<&V::GetOptionsView>("OptionsView"),
      Published<&V::Preview, &V::SetPreview>("Preview"),
      Published<&V::GetStyles>("Styles"),
      Published<&V::OnColumnHeaderClick, &V::OnColumnHeaderClick>("OnColumnHeaderClick"),
      Published<&V::OnColumnPosChanged, &V::OnColumnPosChanged>("OnColumnPosChanged"),
      Published<&V::OnColumnSizeChanged, &V::OnColumnSizeChanged>("OnColumnSizeChanged"),
      Published<&V::OnCustomDrawColumnHeader, &V::OnCustomDrawColumnHeader>(
          "OnCustomDrawColumnHeader"),
      Published<&V::OnCustomDrawFooterCell, &V::OnCustomDrawFooterCell>("OnCustomDrawFooterCell"),
      Published<&V::OnCustomDrawGroupCell, &V::OnCustomDrawGroupCell>("OnCustomDrawGroupCell"),
      Published<&V::OnCustomDrawIndicatorCell, &V::OnCustomDrawIndicatorCell>(
          "OnCustomDrawIndicatorCell"),
      Published<&V::OnCustomDrawPartBackground, &V::OnCustomDrawPartBackground>(
          "OnCustomDrawPartBackground"),
      Published<&V::OnCustomization, &V::OnCustomization>("OnCustomization"),
      Published<&V::OnLeftPosChanged, &V::OnLeftPosChanged>("OnLeftPosChanged"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

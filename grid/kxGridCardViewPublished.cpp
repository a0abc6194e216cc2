// The published properties of the card view, its option objects and styles,
// and of its rows: what a form stream reads and writes.
#include "kxGridCardView.h"
#include "kxGridDBCardView.h"

// Describes the streamable properties of each class in a table whose entries hold a name, the
// members that give access to the value and, for some, a default. Every method works in the same
// two steps: a compile-time array lists what the class itself adds, then MakePropTable combines
// that array with the base class that inherited names in that scope. The finished table is a
// function-local static, made on the first call and returned by reference from then on. No object
// is touched here, since the entries are pointers to members that need an instance to act on.
const TPropTable& TkxGridCardViewOptionsBehavior::PublishedProperties() {
  using O = TkxGridCardViewOptionsBehavior;
  // The quoted string is the property's name, independent of the C++ members beside it: renaming a
  // member leaves stored forms readable, changing the string does not. Default only records a
  // value and assigns nothing, so it has to agree with what a new object starts with.
  static constexpr TPropInfo props[] = {
      Published<&O::PullFocusing, &O::SetPullFocusing>("PullFocusing").Default(false),
  };
  // The array is static like the table, so its entries stay valid for as long as the table could
  // refer to them.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridCardViewOptionsView::PublishedProperties() {
  using O = TkxGridCardViewOptionsView;
  // A form that leaves out CardWidth relies on the object already holding 200, so a default
  // changed here must change together with the initial value of the member.
  static constexpr TPropInfo props[] = {
      Published<&O::CaptionSeparator, &O::SetCaptionSeparator>("CaptionSeparator").Default(':'),
      Published<&O::CaptionWidth, &O::SetCaptionWidth>("CaptionWidth").Default(0),
      Published<&O::CardBorderWidth, &O::SetCardBorderWidth>("CardBorderWidth").Default(2),
      Published<&O::CardWidth, &O::SetCardWidth>("CardWidth").Default(200),
      Published<&O::CellAutoHeight, &O::SetCellAutoHeight>("CellAutoHeight").Default(false),
      Published<&O::CellTextMaxLineCount, &O::SetCellTextMaxLineCount>("CellTextMaxLineCount")
          .Default(0),
      Published<&O::RowCaptionAutoHeight, &O::SetRowCaptionAutoHeight>("RowCaptionAutoHeight")
          .Default(false),
      Published<&O::RowCaptionEndEllipsis, &O::SetRowCaptionEndEllipsis>("RowCaptionEndEllipsis")
          .Default(false),
      Published<&O::SeparatorColor, &O::SetSeparatorColor>("SeparatorColor").Default(clDefault),
      Published<&O::SeparatorWidth, &O::SetSeparatorWidth>("SeparatorWidth").Default(2),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridCardViewStyles::PublishedProperties() {
  using S = TkxGridCardViewStyles;
  // One accessor template serves all three styles, so the part in the template argument and the
  // quoted name must be kept in step. The events name the same member for reading and writing, so
  // no setter runs when a handler is assigned.
  static constexpr TPropInfo props[] = {
      Published<&S::PartStyle<S::CaptionRow>, &S::SetPartStyle<S::CaptionRow>>("CaptionRow"),
      Published<&S::PartStyle<S::CardBorder>, &S::SetPartStyle<S::CardBorder>>("CardBorder"),
      Published<&S::PartStyle<S::RowCaption>, &S::SetPartStyle<S::RowCaption>>("RowCaption"),
      Published<&S::OnGetCaptionRowStyle, &S::OnGetCaptionRowStyle>("OnGetCaptionRowStyle"),
      Published<&S::OnGetCardBorderStyle, &S::OnGetCardBorderStyle>("OnGetCardBorderStyle"),
      Published<&S::OnGetRowCaptionStyle, &S::OnGetRowCaptionStyle>("OnGetRowCaptionStyle"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridCardViewStyleSheet::PublishedProperties() {
  using S = TkxGridCardViewStyleSheet;
  // With a getter alone, the Styles object itself cannot be replaced through this entry, only
  // reached.
  static constexpr TPropInfo props[] = {
      Published<&S::GetStyles>("Styles"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridCardViewRowOptions::PublishedProperties() {
  using O = TkxGridCardViewRowOptions;
  static constexpr TPropInfo props[] = {
      Published<&O::ShowCaption, &O::SetShowCaption>("ShowCaption").Default(true),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridCardViewRowStyles::PublishedProperties() {
  using S = TkxGridCardViewRowStyles;
  // Caption and CaptionRow are separate styles, each with its own event. The view's styles publish
  // the former as RowCaption, so the names differ between the two levels.
  static constexpr TPropInfo props[] = {
      Published<&S::Caption, &S::SetCaption>("Caption"),
      Published<&S::CaptionRow, &S::SetCaptionRow>("CaptionRow"),
      Published<&S::OnGetCaptionRowStyle, &S::OnGetCaptionRowStyle>("OnGetCaptionRowStyle"),
      Published<&S::OnGetCaptionStyle, &S::OnGetCaptionStyle>("OnGetCaptionStyle"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridCardViewRow::PublishedProperties() {
  using R = TkxGridCardViewRow;
  // Options and Styles have setters here, unlike the view's own. The two alignments declare no
  // default, while Kind and SortOrder do.
  static constexpr TPropInfo props[] = {
      Published<&R::CaptionAlignmentHorz, &R::SetCaptionAlignmentHorz>("CaptionAlignmentHorz"),
      Published<&R::CaptionAlignmentVert, &R::SetCaptionAlignmentVert>("CaptionAlignmentVert"),
      Published<&R::Kind, &R::SetKind>("Kind").Default(rkData),
      Published<&R::GetOptions, &R::SetOptions>("Options"),
      Published<&R::SortOrder, &R::SetSortOrder>("SortOrder").Default(soNone),
      Published<&R::GetStyles, &R::SetStyles>("Styles"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridCardView::PublishedProperties() {
  using V = TkxGridCardView;
  // LayoutDirection is the one plain value; the other entries hand out objects through getters and
  // have no setter.
  static constexpr TPropInfo props[] = {
      Published<&V::GetBackgroundBitmaps>("BackgroundBitmaps"),
      Published<&V::LayoutDirection, &V::SetLayoutDirection>("LayoutDirection")
          .Default(ldHorizontal),
      Published<&V::GetOptionsBehavior>("OptionsBehavior"),
      Published<&V::GetOptionsData>("OptionsData"),
      Published<&V::GetOptionsSelection>("OptionsSelection"),
      Published<&V::GetOptionsView>("OptionsView"),
      Published<&V::GetStyles>("Styles"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridDBCardViewRow::PublishedProperties() {
  using R = TkxGridDBCardViewRow;
  static constexpr TPropInfo props[] = {
      Published<&R::GetDataBinding, &R::SetDataBinding>("DataBinding"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridDBCardView::PublishedProperties() {
  using V = TkxGridDBCardView;
  // Unlike the view's option objects, DataController is published with a setter as well as a
  // getter.
  static constexpr TPropInfo props[] = {
      Published<&V::GetDataController, &V::SetDataController>("DataController"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// The table view's parts over a look-and-feel painter of fixed colours: the
// default parameters of its styles, the effective line and separator colours,
// the group caption with its summary text, and the stored layout of a view
// with two columns and summary items linked to them by name.
#include <gtest/gtest.h>

#include "Filer.h"
#include "GridFixture.h"
#include "TypInfo.h"
#include "kxGridTableView.h"
#include "kxStorage.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_table_view_parts_tests {

// Every colour role the table view reads is a colour of its own.
class TTablePainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;
  // The fifteen values differ only in the low byte, 0x01 to 0x0F, so an equality check tells a
  // wrong role from the right one: a footer drawn with its text colour would give 6 where 5 is
  // expected. A role added here needs a value not yet used, or two roles could be swapped without
  // a test noticing.
  TColor ContentColor() const override { return TColor(0x000001); }
  TColor ContentTextColor() const override { return TColor(0x000002); }
  TColor FilterBoxColor() const override { return TColor(0x000003); }
  TColor FilterBoxTextColor() const override { return TColor(0x000004); }
  TColor FooterColor() const override { return TColor(0x000005); }
  TColor FooterTextColor() const override { return TColor(0x000006); }
  TColor GridLineColor() const override { return TColor(0x000007); }
  TColor GroupColor() const override { return TColor(0x000008); }
  TColor GroupTextColor() const override { return TColor(0x000009); }
  TColor GroupByBoxColor() const override { return TColor(0x00000A); }
  TColor GroupByBoxTextColor() const override { return TColor(0x00000B); }
  TColor HeaderColor() const override { return TColor(0x00000C); }
  TColor HeaderTextColor() const override { return TColor(0x00000D); }
  TColor PreviewTextColor() const override { return TColor(0x00000E); }
  TColor RowSeparatorColor() const override { return TColor(0x00000F); }
};
// The colours sit on the metaclass, not on an instance: StaticClass() of this class is a
// TTablePainterMeta, which is what Painter() returns.
KX_PAINTER_CLASS(TTablePainter, TkxCustomLookAndFeelPainter)

class TTablePainterGrid : public TkxGrid {
  KL_CLASS(TTablePainterGrid, TkxGrid)
 public:
  using TkxGrid::TkxGrid;
  // Hands the grid the fixed-colour painter class, so that the views made for this grid resolve
  // their defaults through it.
  TkxCustomLookAndFeelPainterClass GetPainterClass() override {
    return &TTablePainter::StaticClass();
  }
};

// The tests take their expected colours from the same class object the grid is given, so a changed
// constant above needs no change in the tests.
const TTablePainterMeta& Painter() { return TTablePainter::StaticClass(); }

// The storing interface of an object, as the layout storage finds it.
IkxStoringObject* StoringOf(TObject* AObject) {
  // GetInterface reports success and writes the interface pointer through the untyped p, which is
  // why p is cast straight to the interface type. The result is null for an object without the
  // interface, so callers assert it before use. It is a borrowed pointer that lives no longer than
  // the object.
  void* p = nullptr;
  return AObject->GetInterface(IIDOf<IkxStoringObject>(), &p) ? static_cast<IkxStoringObject*>(p)
                                                              : nullptr;
}

// A filter drop-down stand-in, and a table view whose controller makes it.
class TFakeFilterPopupMeta : public TControl::MetaClass {
 public:
  using TControl::MetaClass::MetaClass;
  // Only declared here: the body creates a TFakeFilterPopup, which is still incomplete at this
  // point and in turn names this metaclass in its own class macro. The definition therefore
  // follows both classes.
  TObject* NewInstance() const override;
};

class TFakeFilterPopup : public TControl {
  KL_CLASS_META(TFakeFilterPopup, TControl, TFakeFilterPopupMeta)
 public:
  using TControl::TControl;
};

// The leading :: skips lookup in the metaclass, so the free Create template is called even if a
// base class has a member of that name. Null is passed on to the inherited TControl constructor.
TObject* TFakeFilterPopupMeta::NewInstance() const { return ::Create<TFakeFilterPopup>(nullptr); }

class TPopupTableController : public TkxGridTableController {
  KL_CLASS(TPopupTableController, TkxGridTableController)
 public:
  using TkxGridTableController::TkxGridTableController;
  TClass GetFilterPopupClass() override { return &TFakeFilterPopup::StaticClass(); }
};

class TPopupTableView : public TkxGridTableView {
  KL_CLASS(TPopupTableView, TkxGridTableView)
 public:
  explicit TPopupTableView(TComponent* AOwner) : TkxGridTableView(AOwner) {}

 protected:
  TkxGridViewHandlerClass GetControllerClass() override {
    return &TPopupTableController::StaticClass();
  }
};

class GridTableViewPartsTest : public GridTest {
 protected:
  // The grid comes first because the view is created for it, and the level then ties the view to
  // the grid. The view starts without columns or records; a test adds them through Fill. The
  // pointers are plain shortcuts into the grid's objects, and dc is read once, so it stands for
  // the view's controller for the whole test.
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid<TTablePainterGrid>();
    view = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    view->SetName("TableView1");
    level = AddLevel(grid->RootLevel(), "Level1", view);
    dc = static_cast<TkxGridDataController*>(view->DataController());
  }

  // Named text columns over rows whose values come from AValue(row, column).
  void Fill(std::initializer_list<const char*> ANames, int ARows,
            std::function<AnsiString(int, int)> AValue) {
    // Columns come before the records and values, because the value loop below addresses cells by
    // column index. The value type is set to string up front, since AValue returns strings.
    for (const char* name : ANames) {
      TkxGridColumn* column = view->CreateColumn();
      column->SetName(name);
      column->SetCaption(name);
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    }
    dc->SetRecordCount(ARows);
    // Runs over all columns the view has, not just the ones named in this call. Two names and
    // three rows give six calls, AValue(0, 0) to AValue(2, 1). A second Fill on the same view
    // would also rewrite the earlier columns.
    for (int r = 0; r < ARows; ++r)
      for (int c = 0; c < view->GetColumnCount(); ++c) dc->SetValue(r, c, AValue(r, c));
  }

  // Resolves one style by its index. AData is the record the style is asked for, or null for a
  // style that is read without one, such as the header or the indicator here.
  TkxViewParams Params(int AIndex, TObject* AData = nullptr) {
    TkxViewParams params;
    view->GetStyles()->ResolveViewParams(AIndex, AData, nullptr, params);
    return params;
  }

  TkxGrid* grid = nullptr;
  TkxGridTableView* view = nullptr;
  TkxGridLevel* level = nullptr;
  TkxGridDataController* dc = nullptr;
};

TEST_F(GridTableViewPartsTest, StyleDefaultsComeFromThePainter) {
  Fill({"Name", "Note"}, 2, [](int r, int) { return AnsiString(r ? "b" : "a"); });
  view->Preview()->SetColumn(view->GetColumn(1));
  const TTablePainterMeta& p = Painter();
  using S = TkxGridTableViewStyles;
  struct Case {
    int index;
    TColor color, textColor;
  } cases[] = {
      {S::FilterBox, p.FilterBoxColor(), p.FilterBoxTextColor()},
      {S::Footer, p.FooterColor(), p.FooterTextColor()},
      {S::Group, p.GroupColor(), p.GroupTextColor()},
      {S::GroupByBox, p.GroupByBoxColor(), p.GroupByBoxTextColor()},
      {S::Header, p.HeaderColor(), p.HeaderTextColor()},
      {S::NewItemRowInfoText, p.ContentColor(), clGrayText},
      {S::Preview, p.ContentColor(), p.PreviewTextColor()},
  };
  for (const Case& c : cases) {
    // The row is a data row here, as no column is grouped yet. It is passed for the styles that do
    // not depend on a record as well, and must make no difference to them.
    TkxViewParams params = Params(c.index, view->GetViewData()->GetRow(0));
    EXPECT_EQ(params.Color, c.color) << c.index;
    EXPECT_EQ(params.TextColor, c.textColor) << c.index;
  }
  // The indicator takes the header colour and keeps the base's text colour.
  TkxViewParams indicator = Params(S::Indicator);
  EXPECT_EQ(indicator.Color, p.HeaderColor());
  // Only inequality is checked, because the base's text colour is not one of the painter's fixed
  // values.
  EXPECT_NE(indicator.TextColor, p.HeaderTextColor());

  // A group row starts from the record's content parameters: the content
  // style's font reaches it, while its colours are the group's.
  TFont* big = Create<TFont>();
  // An unusual size, so that finding 23 in the group's font can only mean that it came from the
  // content style. The header is checked below for not having it.
  big->SetSize(23);
  TkxStyle* content = Create<TkxStyle>(form);
  content->SetFont(big);
  // Outside the painter's range of 1 to 15, so a content colour leaking into the group's
  // parameters would fail the comparison with GroupColor.
  content->SetColor(TColor(0x123456));
  view->GetStyles()->SetValue(S::Content, content);
  // Grouping rebuilds the rows: row 0 is now the group row above its data rows. It is fetched only
  // after this call, and asserted not to be data.
  view->GetColumn(0)->SetGroupIndex(0);
  TkxCustomGridRecord* groupRow = view->GetViewData()->GetRow(0);
  ASSERT_FALSE(groupRow->GetIsData());
  TkxViewParams group = Params(S::Group, groupRow);
  ASSERT_NE(group.Font, nullptr);
  EXPECT_EQ(group.Font->Size(), 23);
  EXPECT_EQ(group.Color, p.GroupColor());
  TkxViewParams header = Params(S::Header);
  ASSERT_NE(header.Font, nullptr);
  EXPECT_NE(header.Font->Size(), 23);
  // A group row's record content is its group parameters.
  TkxViewParams rowContent;
  view->GetStyles()->GetRecordContentParams(groupRow, nullptr, rowContent);
  EXPECT_EQ(rowContent.Color, p.GroupColor());
  // The style has the form as its owner, but the font was created without one and must be freed by
  // hand. This comes after the last check that reads a font size.
  big->Free();
}

TEST_F(GridTableViewPartsTest, DefaultLineColoursResolveThroughThePainter) {
  TkxGridTableOptionsView* o = view->GetOptionsView();
  // Nothing has been set yet, so the getters fall back to the painter. The new-item row's
  // separator falls back to the header colour (0x0C), not to the row separator's (0x0F).
  EXPECT_EQ(o->GetGridLineColor(), Painter().GridLineColor());
  EXPECT_EQ(o->GetNewItemRowSeparatorColor(), Painter().HeaderColor());
  EXPECT_EQ(o->GetRowSeparatorColor(), Painter().RowSeparatorColor());
  // Three different colours, so a setter that wrote into another option's field would show up in
  // the checks below.
  o->SetGridLineColor(clRed);
  o->SetNewItemRowSeparatorColor(clLime);
  o->SetRowSeparatorColor(clBlue);
  EXPECT_EQ(o->GetGridLineColor(), clRed);
  EXPECT_EQ(o->GetNewItemRowSeparatorColor(), clLime);
  EXPECT_EQ(o->GetRowSeparatorColor(), clBlue);
}

TEST_F(GridTableViewPartsTest, AGroupCaptionEndsWithItsSummaryText) {
  Fill({"Name", "Login"}, 3,
       [](int r, int c) { return c == 0 ? AnsiString("Smith") : AnsiString("l") + char('0' + r); });
  // All three records hold "Smith" in this column, so grouping gives a single group of three
  // records at row 0.
  view->GetColumn(0)->SetGroupIndex(0);
  auto* row = dynamic_cast<TkxGridGroupRow*>(view->GetViewData()->GetRow(0));
  ASSERT_NE(row, nullptr);
  AnsiString caption;
  row->GetDisplayCaption(caption);
  // The caption is the column's caption, " : " and the group value. With no summary item there is
  // nothing after it, not even a space.
  EXPECT_EQ(caption, "Name : Smith");
  auto* count =
      dynamic_cast<TkxGridTableSummaryItem*>(dc->Summary()->DefaultGroupSummaryItems()->Add());
  ASSERT_NE(count, nullptr);
  count->SetColumn(view->GetColumn(1));
  count->SetKind(skCount);
  // Fetched again rather than reused, since adding and changing a summary item may make the rows
  // anew and leave the old pointer dangling.
  row = dynamic_cast<TkxGridGroupRow*>(view->GetViewData()->GetRow(0));
  ASSERT_NE(row, nullptr);
  AnsiString summary = dc->Summary()->GetGroupSummaryText(0);
  // The exact wording of the summary is left open; only the count of 3 must be in it. This also
  // proves the text is not empty, without which the caption check below would show little.
  ASSERT_NE(summary.find('3'), AnsiString::npos) << summary;
  row->GetDisplayCaption(caption);
  EXPECT_EQ(caption, "Name : Smith " + summary);
}

TEST_F(GridTableViewPartsTest, FooterAlignmentFollowsTheEditorUntilAssigned) {
  // The steps go through three states: unassigned (reads the editor's alignment, not stored),
  // assigned and different (keeps its own value, stored), assigned but equal to the editor's (not
  // stored). Stored thus depends on the comparison at that moment, not only on whether a value was
  // assigned.
  Fill({"Amount"}, 1, [](int, int) { return AnsiString("1"); });
  TkxGridColumn* column = view->GetColumn(0);
  column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
  auto* properties = dynamic_cast<TkxCustomEditProperties*>(column->GetProperties());
  ASSERT_NE(properties, nullptr);
  properties->Alignment()->SetHorz(taRightJustify);
  EXPECT_EQ(column->FooterAlignmentHorz(), taRightJustify);
  // Writing what it already reads assigns nothing: it still follows the editor.
  column->SetFooterAlignmentHorz(taRightJustify);
  EXPECT_FALSE(column->IsFooterAlignmentHorzStored());
  properties->Alignment()->SetHorz(taCenter);
  EXPECT_EQ(column->FooterAlignmentHorz(), taCenter);
  // Another value is the column's own from then on.
  column->SetFooterAlignmentHorz(taLeftJustify);
  EXPECT_TRUE(column->IsFooterAlignmentHorzStored());
  properties->Alignment()->SetHorz(taRightJustify);
  EXPECT_EQ(column->FooterAlignmentHorz(), taLeftJustify);
  // Equal to the editor's again: assigned, but nothing to store.
  column->SetFooterAlignmentHorz(taRightJustify);
  properties->Alignment()->SetHorz(taRightJustify);
  EXPECT_FALSE(column->IsFooterAlignmentHorzStored());
}

TEST_F(GridTableViewPartsTest, PublishedOptionsGoThroughTheirSetters) {
  TkxGridTableOptionsView* o = view->GetOptionsView();
  // A new view holds every declared default, so the form writer leaves them out.
  Fill({"Name"}, 1, [](int, int) { return AnsiString("x"); });
  for (TObject* object : std::initializer_list<TObject*>{
           o, view->GetOptionsCustomize(), view->GetOptionsBehavior(), view->GetFiltering(),
           view->Preview(), view->GetColumn(0), view->GetColumn(0)->GetOptions()}) {
    int defaults = 0;
    for (PPropInfo p : GetPropList(object)) {
      // Properties without a declared default, such as strings, have nothing to compare with and
      // are skipped.
      if (!p->HasDefault) continue;
      ++defaults;
      // The form writer omits a value equal to its declared default, and a loaded object then
      // keeps what its constructor set. If the two differed, a saved value could come back as
      // another one.
      EXPECT_EQ(GetOrdProp(object, p), p->DefaultValue) << object->ClassName() << "." << p->Name;
    }
    // Guards against an empty pass: an object whose property list had no defaults would otherwise
    // succeed without a single comparison.
    EXPECT_GT(defaults, 0) << object->ClassName();
  }
  // Each value goes through the option's writer.
  struct Case {
    TObject* object;
    const char* name;
    // The value is what is written, read is what must come back. Where they differ the setter
    // limits the input: a separator width of 0 becomes 2, a row height of -5 becomes 0 and an
    // indent of -1 becomes 0.
    int64_t value, read;
  } cases[] = {
      {o, "IndicatorWidth", 30, 30},
      {o, "NewItemRowSeparatorWidth", 0, 2},
      {o, "DataRowHeight", -5, 0},
      {o, "Header", 0, 0},
      {view->GetOptionsCustomize(), "ColumnFiltering", 0, 0},
      {view->GetOptionsBehavior(), "ExpandMasterRowOnDblClick", 0, 0},
      {view->GetFiltering(), "MaxDropDownCount", 7, 7},
      {view->Preview(), "LeftIndent", -1, 0},
  };
  for (const Case& c : cases) {
    SetOrdProp(c.object, c.name, c.value);
    EXPECT_EQ(GetOrdProp(c.object, c.name), c.read) << c.name;
  }
  // The typed getters must agree with what was written by property name, which shows that both
  // reach the same state.
  EXPECT_FALSE(o->Header());
  EXPECT_FALSE(view->GetOptionsCustomize()->ColumnFiltering());
  // Enumerations by their names.
  EXPECT_EQ(GetEnumProp(o, "GroupFooters"), "gfInvisible");
  SetEnumProp(o, "GroupFooters", "gfAlwaysVisible");
  EXPECT_EQ(o->GroupFooters(), gfAlwaysVisible);
  SetEnumProp(view->Preview(), "Place", "ppTop");
  EXPECT_EQ(view->Preview()->Place(), ppTop);
  EXPECT_EQ(GetEnumProp(o, "GridLines"), "glBoth");
  EXPECT_EQ(GetEnumProp(view->GetFiltering(), "Visible"), "fvNonEmpty");
  // The info text is stored only when it is not the resource text.
  EXPECT_FALSE(IsStoredProp(o, "NewItemRowInfoText"));
  o->SetNewItemRowInfoText("Add one");
  EXPECT_TRUE(IsStoredProp(o, "NewItemRowInfoText"));
  // The view's option objects are its published class properties.
  EXPECT_EQ(GetObjectProp(view, "OptionsView"), o);
  EXPECT_EQ(GetObjectProp(view, "Preview"), view->Preview());
}

TEST_F(GridTableViewPartsTest, AColumnStreamsItsOwnProperties) {
  Fill({"Name", "Url"}, 1, [](int, int) { return AnsiString("x"); });
  TkxGridColumn* url = view->GetColumn(1);
  url->SetWidth(133);
  url->SetMinWidth(30);
  url->SetHidden(true);
  url->SetHeaderGlyphAlignmentVert(vaBottom);
  url->GetOptions()->SetHorzSizing(false);
  url->GetOptions()->SetSorting(false);
  // The untouched first column serves as the control: its Hidden still has the default and is not
  // stored, while the second column's is.
  EXPECT_FALSE(IsStoredProp(view->GetColumn(0), "Hidden"));
  EXPECT_TRUE(IsStoredProp(url, "Hidden"));
  TMemoryStream* stream = Create<TMemoryStream>();
  WriteComponentToStream(stream, url);
  // Freed before the copy is read. The stream carries the name "Url", and two components of one
  // owner cannot share a name.
  url->Free();
  TkxGridColumn* copy = view->CreateColumn();
  // Writing leaves the position at the end of the stream, so it has to go back to the start before
  // reading.
  stream->SetPosition(0);
  ReadComponentFromStream(stream, copy);
  stream->Free();
  EXPECT_EQ(copy->Name(), "Url");
  EXPECT_EQ(copy->Width(), 133);
  EXPECT_EQ(copy->MinWidth(), 30);
  EXPECT_TRUE(copy->Hidden());
  EXPECT_EQ(copy->HeaderGlyphAlignmentVert(), vaBottom);
  EXPECT_FALSE(copy->GetOptions()->HorzSizing());
  EXPECT_FALSE(copy->GetOptions()->Sorting());
  // Grouping was not changed before writing, so it must still hold its default beside the two
  // options that came back as false.
  EXPECT_TRUE(copy->GetOptions()->Grouping());
  // The preview column's hidden state is not stored.
  view->Preview()->SetColumn(copy);
  // Hidden is still true here, which for the original column meant stored. Being the preview
  // column is what turns that off.
  EXPECT_FALSE(IsStoredProp(copy, "Hidden"));
}

TEST_F(GridTableViewPartsTest, DetailTabsOfAMasterRow) {
  Fill({"Name"}, 2, [](int r, int) { return AnsiString("v") + char('0' + r); });
  // Hangs a new table view on a child level of the fixture's level and returns that level. Having
  // such child levels is what makes the rows of the view master rows.
  auto makeDetail = [this](const char* AName) {
    auto* detail =
        static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    detail->SetName(AName);
    return AddLevel(level, AnsiString(AName) + "Level", detail);
  };
  TkxGridLevel* first = makeDetail("Logins");
  TkxGridLevel* second = makeDetail("History");
  dc->SetRecordCount(2);  // the rows are made anew as master rows
  // Looks the row up on each call instead of keeping a pointer that a rebuild would leave
  // dangling. The result is null if the row is not a master row, hence the two asserts that
  // follow.
  auto row = [this](int AIndex) {
    return dynamic_cast<TkxGridMasterDataRow*>(view->GetViewData()->GetRow(AIndex));
  };
  ASSERT_NE(row(0), nullptr);
  ASSERT_NE(row(1), nullptr);
  EXPECT_EQ(row(0)->DetailGridViewCount(), 2);
  EXPECT_EQ(row(0)->ActiveDetailIndex(), 0);
  // The drag-open info of a tab is the same target only for the same level and row.
  TkxGridDragOpenInfoMasterDataRowTab* open =
      Create<TkxGridDragOpenInfoMasterDataRowTab>(second, row(0));
  // One match, then one case with only the level changed and one with only the row changed, so a
  // comparison that ignored either part would fail.
  struct Case {
    TkxGridLevel* level;
    int row;
    bool same;
  } cases[] = {{second, 0, true}, {first, 0, false}, {second, 1, false}};
  for (const Case& c : cases) {
    TkxGridDragOpenInfoMasterDataRowTab* other =
        Create<TkxGridDragOpenInfoMasterDataRowTab>(c.level, row(c.row));
    EXPECT_EQ(open->IsSameTarget(other), c.same) << c.row;
    other->Free();
  }
  // Running it makes the tab's level the row's active detail, for that row only.
  open->RunDragOpen();
  open->Free();
  // The index follows the order in which the levels were added: Logins is 0 and History is 1.
  EXPECT_EQ(row(0)->ActiveDetailIndex(), 1);
  EXPECT_EQ(row(0)->ActiveDetailLevel(), second);
  EXPECT_EQ(row(1)->ActiveDetailIndex(), 0);
  // An active detail whose level is hidden gives way to the first visible one.
  second->SetVisible(false);
  EXPECT_EQ(row(0)->ActiveDetailIndex(), 0);
  EXPECT_EQ(row(0)->ActiveDetailLevel(), first);
}

TEST_F(GridTableViewPartsTest, AShownFilterDropDownCountsAsTheViewsFocus) {
  // A view of its own, because the fixture's view is made with the stock controller. It belongs to
  // no level and is freed at the end of the test.
  auto* popupView =
      static_cast<TkxGridTableView*>(TPopupTableView::StaticClass().CreateForControl(grid));
  popupView->SetName("PopupView");
  ASSERT_FALSE(popupView->IsControlFocused());
  TkxGridTableController* controller = popupView->GetController();
  // Asks without creating. It also shows that the focus query above did not make a drop-down as a
  // side effect; GetFilterPopup below is the call that does.
  EXPECT_EQ(controller->FilterPopupIfMade(), nullptr);
  auto* popup = dynamic_cast<TFakeFilterPopup*>(controller->GetFilterPopup());
  ASSERT_NE(popup, nullptr);
  // Sets a known starting state, as a new control may already count as visible. From here on only
  // this flag changes between the checks, so it alone explains the change of focus.
  popup->SetVisible(false);
  EXPECT_FALSE(popupView->IsControlFocused());
  popup->SetVisible(true);
  EXPECT_TRUE(popupView->IsControlFocused());
  popup->SetVisible(false);
  EXPECT_FALSE(popupView->IsControlFocused());
  popupView->Free();
}

// The stored layout in the registry, under a key of this process.
class GridTableViewPartsStorageTest : public GridTableViewPartsTest {
 protected:
  void SetUp() override {
    GridTableViewPartsTest::SetUp();
    // The process id keeps test processes that run side by side from writing into each other's
    // layout.
    key = "Software\\KeyloomTests\\GridTableParts-" + std::to_string(GetCurrentProcessId());
    // Process ids are reused, so a run that ended before its TearDown may have left this key
    // behind. The result is ignored because the key is normally absent.
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    GridTableViewPartsTest::TearDown();
  }
  std::string key;
};

TEST_F(GridTableViewPartsStorageTest, ATwoColumnLayoutComesBack) {
  // The values are v0, v1, v0, v1, so grouping by the first column gives two groups of two
  // records.
  Fill({"Name", "Url"}, 4, [](int r, int) { return AnsiString("v") + char('0' + r % 2); });
  TkxGridTableOptionsView* o = view->GetOptionsView();
  TkxGridColumn* name = view->GetColumn(0);
  TkxGridColumn* url = view->GetColumn(1);
  o->SetFooter(true);
  o->SetGroupByBox(false);
  o->SetNewItemRow(true);
  o->SetGroupFooters(gfVisibleWhenExpanded);
  name->SetGroupIndex(0);
  url->SetWidth(137);
  view->StoreToRegistry(key, true, {});

  // Each stored setting is moved to a different value, so a restore that did nothing would fail
  // the checks below: the width, for one, would read 60 and not 137.
  o->SetFooter(false);
  o->SetGroupByBox(true);
  o->SetNewItemRow(false);
  o->SetGroupFooters(gfInvisible);
  name->SetGroupIndex(-1);
  url->SetWidth(60);
  view->RestoreFromRegistry(key, false, false, {});
  EXPECT_TRUE(o->Footer());
  EXPECT_FALSE(o->GroupByBox());
  EXPECT_TRUE(o->NewItemRow());
  EXPECT_EQ(o->GroupFooters(), gfVisibleWhenExpanded);
  // Restoring must match the stored columns to the existing ones, neither adding nor dropping any.
  ASSERT_EQ(view->GetColumnCount(), 2);
  EXPECT_EQ(view->GetColumn(0)->GroupIndex(), 0);
  EXPECT_EQ(view->GetColumn(1)->GroupIndex(), -1);
  EXPECT_EQ(view->GetColumn(1)->Width(), 137);
  // The option must also take effect: the row itself has to exist in the view data, not just the
  // flag.
  EXPECT_NE(view->GetViewData()->GetNewItemRow(), nullptr);
}

TEST_F(GridTableViewPartsStorageTest, SummaryItemsAndLinksKeepTheirColumnByName) {
  Fill({"Name", "Url"}, 2, [](int r, int) { return AnsiString("v") + char('0' + r); });
  TkxGridColumn* url = view->GetColumn(1);
  TkxDataSummary* summary = dc->Summary();
  auto* footer = dynamic_cast<TkxGridTableSummaryItem*>(summary->FooterSummaryItems()->Add());
  ASSERT_NE(footer, nullptr);
  footer->SetColumn(url);
  footer->SetKind(skCount);
  TkxDataSummaryGroup* group = summary->SummaryGroups()->Add();
  auto* link = dynamic_cast<TkxGridTableSummaryGroupItemLink*>(group->Links()->Add());
  ASSERT_NE(link, nullptr);
  // The link gets the first column and the footer item the second, so mixing up the two on restore
  // would be noticed.
  link->SetColumn(view->GetColumn(0));

  // The stored names: the item's published ones, then "Column" as the name.
  IkxStoringObject* stored = StoringOf(footer);
  ASSERT_NE(stored, nullptr);
  TStringList* names = Create<TStringList>();
  EXPECT_TRUE(stored->GetProperties(names));
  EXPECT_GE(names->IndexOf("Kind"), 0);
  EXPECT_EQ(names->Strings(names->Count() - 1), "Column");
  // IndexOf returns the first match. If that is already the last entry, the name cannot occur
  // earlier in the list.
  EXPECT_EQ(names->IndexOf("Column"), names->Count() - 1);  // listed once
  names->Free();
  Variant value;
  stored->GetPropertyValue("Column", value);
  // The column is stored as its component name, since a pointer would mean nothing in a later
  // session.
  EXPECT_EQ(VarToStr(value), "Url");
  // It is a published property of the item as well.
  EXPECT_EQ(GetObjectProp(footer, "Column"), url);
  // Add and release do not count.
  EXPECT_EQ(static_cast<long>(stored->_AddRef()), -1);
  EXPECT_EQ(static_cast<long>(stored->_Release()), -1);

  view->StoreToRegistry(key, true, {gsoUseSummary});
  // Both links are cleared so that only the restore can bring them back. Afterwards the items are
  // fetched from their collections again, as restoring may replace the old objects.
  footer->SetColumn(nullptr);
  link->SetColumn(nullptr);
  view->RestoreFromRegistry(key, false, false, {gsoUseSummary});
  ASSERT_EQ(summary->FooterSummaryItems()->Count(), 1);
  auto* restored = dynamic_cast<TkxGridTableSummaryItem*>(summary->FooterSummaryItems()->Items(0));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->Column(), url);
  EXPECT_EQ(restored->Kind(), skCount);
  ASSERT_EQ(summary->SummaryGroups()->Count(), 1);
  ASSERT_EQ(summary->SummaryGroups()->Items(0)->Links()->Count(), 1);
  auto* restoredLink = dynamic_cast<TkxGridTableSummaryGroupItemLink*>(
      summary->SummaryGroups()->Items(0)->Links()->Items(0));
  ASSERT_NE(restoredLink, nullptr);
  EXPECT_EQ(restoredLink->Column(), view->GetColumn(0));

  // A name that no column has leaves the link empty; names match in any case.
  IkxStoringObject* linkStored = StoringOf(restoredLink);
  ASSERT_NE(linkStored, nullptr);
  linkStored->SetPropertyValue("Column", Variant(AnsiString("url")));
  EXPECT_EQ(restoredLink->Column(), url);
  // Written while the link still points to a column, so the null below shows that an unknown name
  // clears the link rather than leaving it as it was.
  linkStored->SetPropertyValue("Column", Variant(AnsiString("Nothing")));
  EXPECT_EQ(restoredLink->Column(), nullptr);
  linkStored->GetPropertyValue("Column", value);
  // An empty link reads as an empty string.
  EXPECT_EQ(VarToStr(value), "");
}

}  // namespace grid_table_view_parts_tests

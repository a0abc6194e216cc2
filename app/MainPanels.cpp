// The main window's visual parts: the picture toolbar, the left panel with
// the search row, the group tree and the expiring passwords, the accounts
// grid and the account panel with its three pages; and the style and edit
// repositories the grids and editors use.
#include "DataModule.h"
#include "Main.h"
#include "PrivateCopy.h"
#include "Settings.h"
#include "WholePaste.h"
#include "kxDateEdit.h"
#include "kxTextEditProperties.h"

namespace {

// Owner and Parent play different parts: the owner frees the control, the parent is the window it
// is shown in. The form is passed as owner throughout while the parent is often a panel, so
// callers keep plain pointers and must not free them. The name is set before the parent, so the
// control joins its window already named.
template <class T>
T* MakeControl(TComponent* Owner, TWinControl* Parent, const char* Name) {
  T* control = Create<T>(Owner);
  control->SetName(Name);
  control->SetParent(Parent);
  return control;
}

// A panel takes its name as caption when it is named, so the caption is emptied afterwards;
// without that, "pnlLeft" and the like would show on the window. Size is left to the caller, since
// alignment alone fixes only some of the edges.
TPanel* MakePanel(TComponent* Owner, TWinControl* Parent, const char* Name, TAlign Align) {
  TPanel* panel = MakeControl<TPanel>(Owner, Parent, Name);
  panel->SetAlign(Align);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption("");
  return panel;
}

// Left and Top count only for labels that stay unaligned, such as the search label and the toolbar
// captions. The rows of the account panel pass 0, 0 and align the label afterwards.
TLabel* MakeLabel(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
                  int Left, int Top) {
  TLabel* label = MakeControl<TLabel>(Owner, Parent, Name);
  label->SetCaption(Caption);
  label->SetLeft(Left);
  label->SetTop(Top);
  return label;
}

// A null Hint leaves the hint switched off. Bounds are not set here, so the caller has to place
// the button.
TButton* MakeButton(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
                    const char* Hint) {
  TButton* button = MakeControl<TButton>(Owner, Parent, Name);
  button->SetCaption(Caption);
  if (Hint) {
    button->SetHint(Hint);
    button->SetShowHint(true);
  }
  return button;
}

// A grid shows a view only through a level, so the view is created for the grid first and then
// hung on a new root level. The level goes back through the Level reference, which lets callers
// pass the form's own field, as with lvExpire; the view is the result. Columns and data source are
// not set here: MakeColumn adds the first, BindDataModule the second.
TkxGridDBTableView* MakeTableView(TComponent* Owner, TkxGrid* Grid, const char* ViewName,
                                  const char* LevelName, TkxGridLevel*& Level) {
  auto* view =
      static_cast<TkxGridDBTableView*>(TkxGridDBTableView::StaticClass().CreateForControl(Grid));
  view->SetName(ViewName);
  view->GetOptionsView()->SetGroupByBox(false);
  Level = Grid->RootLevel()->Add(Owner);
  Level->SetName(LevelName);
  Level->SetGridView(view);
  return view;
}

// A column on a field of the view's dataset; the caption is the window's own,
// not the field's label.
TkxGridDBColumn* MakeColumn(TkxGridDBTableView* View, const char* Name, const char* FieldName,
                            const char* Caption, int Width, bool Visible = true) {
  // The view makes and holds its own columns, so no owner is passed.
  TkxGridDBColumn* column = View->CreateColumn();
  column->SetName(Name);
  // The field is bound by name only. The view has no data source yet at this point; BindDataModule
  // supplies it, and the name must then match a field of that dataset.
  column->GetDataBinding()->SetFieldName(FieldName);
  column->SetCaption(Caption);
  column->SetWidth(Width);
  column->SetVisible(Visible);
  return column;
}

}  // namespace

// ---------------------------------------------------------------------------
// Repositories

void TfrmMain::MakeRepositories() {
  // The styles and items belong to the form, as a stored form's do.
  StyleRepository = Create<TkxStyleRepository>(this);
  StyleRepository->SetName("StyleRepository");
  // The cast holds because the class handed to NewStyleOwnedBy is TkxStyle itself. A style of
  // another class would need its own cast.
  auto style = [this](const char* Name, TColor Color, TColor TextColor) {
    auto* s =
        static_cast<TkxStyle*>(StyleRepository->NewStyleOwnedBy(&TkxStyle::StaticClass(), this));
    s->SetName(Name);
    s->SetColor(Color);
    s->SetTextColor(TextColor);
    return s;
  };
  // Light grey and white rows until the settings give the skin's colours.
  GridEven = style("GridEven", TColor(14869218), clBlack);
  GridOdd = style("GridOdd", clWhite, clBlack);
  // System colours, unlike the fixed ones of the striped rows, follow the user's Windows colour
  // scheme.
  GridContent = style("GridContent", clWindow, clWindowText);
  GridSelection = style("GridSelection", clHighlight, clHighlightText);
  GridEdit = style("GridEdit", clWindow, clWindowText);
  GridIncSearch = style("GridIncSearch", clYellow, clBlack);
  GridBackground = style("GridBackground", clWindow, clWindowText);
  StyleHeader = style("StyleHeader", clBtnFace, clBtnText);
  StyleFindOdd = style("StyleFindOdd", clWhite, clBlack);
  // The same grey as GridEven: 14869218 is 226 * 65536 + 226 * 256 + 226, so blue, green and red
  // are all 226.
  StyleFindEven = style("StyleFindEven", TColor(14869218), clBlack);
  StyleExpire = style("StyleExpire", clWindow, clWindowText);

  EditRepository = Create<TkxEditRepository>(this);
  EditRepository->SetName("EditRepository");
  // CreateItemEx returns the general item type; the cast matches the class passed to it, here and
  // in the lookup helper below.
  repText = static_cast<TkxEditRepositoryTextItem*>(
      EditRepository->CreateItemEx(&TkxEditRepositoryTextItem::StaticClass(), this));
  repText->SetName("repText");
  // Makes one lookup item for a field that also has a drop-down editor on the account panel. The
  // items have no list yet: BindDataModule gives the item and the editor of a field the same
  // source, and takes it away again when there is no data module.
  auto lookup = [this](const char* Name) {
    auto* item = static_cast<TkxEditRepositoryLookupComboBoxItem*>(
        EditRepository->CreateItemEx(&TkxEditRepositoryLookupComboBoxItem::StaticClass(), this));
    item->SetName(Name);
    return item;
  };
  repEmailLookup = lookup("repEmailLookup");
  repPasswordLookup = lookup("repPasswordLookup");
  repIDLookup = lookup("repIDLookup");
  repID2Lookup = lookup("repID2Lookup");
  repURLLookup = lookup("repURLLookup");
  repURL2Lookup = lookup("repURL2Lookup");

  // Both image lists are made empty, and must exist before MakeLeftPanel and MakeAccountPanel hand
  // them to the tree and the page control. MakeLookParts fills them later, replacing whatever they
  // hold.
  ImageListTree = Create<TImageList>(this);
  ImageListTree->SetName("ImageListTree");
  // Its folder pictures (0 closed, 1 open) come with the start-up look.
  ImageListTabs = Create<TImageList>(this);
  ImageListTabs->SetName("ImageListTabs");
}

// ---------------------------------------------------------------------------
// Picture toolbar

void TfrmMain::MakeToolbar() {
  // Builds the row of pictures with a running left position. The pictures themselves are not
  // loaded here, and the clicks and mouse events are wired in MakeLookParts, which needs all these
  // buttons to exist.
  pnlToolbar = MakePanel(this, this, "pnlToolbar", alTop);
  // Controls aligned to the top stack in the order of their tops, so starting at the lower edge of
  // TBToolbar1 puts this panel beneath it instead of above. TBToolbar1 must therefore have been
  // made already.
  pnlToolbar->SetTop(TBToolbar1->Top() + TBToolbar1->Height());
  pnlToolbar->SetHeight(58);
  // The final width now: the anchors of the Exit picture count from it.
  pnlToolbar->SetWidth(ClientWidth());
  pnlToolbar->SetColor(clWhite);
  // Left to right; a banner is the wide picture behind its two buttons.
  int left = 4;
  // Places a picture at the running position and moves that on by its width and a gap of 4. The
  // first picture stands at 4 and is 44 wide, so the second starts at 52 and the next at 100.
  // Calls must come in the order seen on screen, since left is shared by them all.
  auto image = [&](const char* Name, int Width, const char* Hint) {
    TMyImage* picture = MakeControl<TMyImage>(this, pnlToolbar, Name);
    picture->SetBounds(left, 4, Width, 34);
    picture->SetCenter(true);
    picture->SetTransparent(true);
    if (Hint) {
      picture->SetHint(Hint);
      picture->SetShowHint(true);
    }
    left += Width + 4;
    return picture;
  };
  // Centres a text under a picture: the picture ends at 4 + 34 = 38, the label starts at 40.
  // Automatic sizing goes off before the width is set, or the label would shrink to its text and
  // have nothing to be centred in. The picture's left and width are read at the call, so the
  // picture must already be in its final place.
  auto caption = [&](TMyImage* Picture, const char* Name, const char* Text) {
    TLabel* label = MakeLabel(this, pnlToolbar, Name, Text, Picture->Left(), 40);
    label->SetAutoSize(false);
    label->SetAlignment(taCenter);
    label->SetWidth(Picture->Width());
    label->SetTransparent(true);
    return label;
  };
  TbFileOpen = image("TbFileOpen", 44, nullptr);
  lblTbFileOpen = caption(TbFileOpen, "lblTbFileOpen", "Open");
  TBGenerate = image("TBGenerate", 44, nullptr);
  lblTBGenerate = caption(TBGenerate, "lblTBGenerate", "Generate");
  // Made before its two buttons, because a later picture is drawn over an earlier one on the same
  // panel.
  tbGroupsBanner = image("tbGroupsBanner", 76, nullptr);
  // Steps back into the banner, which stands at 100: the buttons come to 106 and 140, and the
  // second ends at 170, inside the banner's right edge at 176.
  left = tbGroupsBanner->Left() + 6;
  // These heights are not final. MakeLookParts moves the banner buttons down by 12 and cuts them
  // by as much, from top 4 and height 34 to top 16 and height 22.
  TBGroupsAdd = image("TBGroupsAdd", 30, "Add Group");
  TBGroupsEdit = image("TBGroupsEdit", 30, "Edit Group");
  // Leaves the banner again. The two buttons moved the running position to 174, still within the
  // banner; 100 + 76 + 4 = 180 is the place of the next picture.
  left = tbGroupsBanner->Left() + tbGroupsBanner->Width() + 4;
  TBOptions = image("TBOptions", 44, nullptr);
  lblTBOptions = caption(TBOptions, "lblTBOptions", "Options");
  TBReport = image("TBReport", 44, nullptr);
  lblTBReport = caption(TBReport, "lblTBReport", "Reports");
  TBLog = image("TBLog", 44, nullptr);
  lblTBLog = caption(TBLog, "lblTBLog", "Log");
  TBFind = image("TBFind", 44, nullptr);
  lblTBFind = caption(TBFind, "lblTBFind", "Find");
  TBPasswordBanner = image("TBPasswordBanner", 76, nullptr);
  // The same step in and out as for the group banner: this one stands at 372, its buttons at 378
  // and 412, and the next picture at 452.
  left = TBPasswordBanner->Left() + 6;
  TBPasswordAdd = image("TBPasswordAdd", 30, "Add Password");
  TBPasswordDel = image("TBPasswordDel", 30, "Delete Password");
  left = TBPasswordBanner->Left() + TBPasswordBanner->Width() + 4;
  TBSave = image("TBSave", 44, "Save Data");
  // Exit keeps to the right edge.
  TBExit = image("TBExit", 44, nullptr);
  // 48 is the picture's width of 44 and the usual gap of 4. This replaces the place the running
  // position gave it.
  TBExit->SetLeft(pnlToolbar->Width() - 48);
  // Without akLeft the picture keeps its width and moves with the right edge; with both side
  // anchors it would stretch as the window widens.
  TBExit->SetAnchors(TAnchors{akTop, akRight});
  // The caption copies the picture's left, so it has to be made after Exit was moved to the right
  // edge.
  lblTBExit = caption(TBExit, "lblTBExit", "Exit");
  lblTBExit->SetAnchors(TAnchors{akTop, akRight});
}

// ---------------------------------------------------------------------------
// Left panel

void TfrmMain::MakeLeftPanel() {
  // Stacks the search row and a thin bar at the top and the expiring passwords at the bottom; the
  // group tree takes what is left between them. ImageListTree and PopupGroups must exist before
  // this runs.
  pnlLeft = MakePanel(this, this, "pnlLeft", alLeft);
  pnlLeft->SetWidth(178);
  // Keeps the splitter from making the panel narrower than the search row was laid out for: the Go
  // button ends at 150 + 26 = 176.
  pnlLeft->Constraints()->SetMinWidth(178);

  pnlLeftTop = MakePanel(this, pnlLeft, "pnlLeftTop", alTop);
  // The full width is set before the search box and the Go button are placed, because their right
  // anchors keep the distance measured from it.
  pnlLeftTop->SetBounds(0, 0, pnlLeft->Width(), 28);
  lblSearch = MakeLabel(this, pnlLeftTop, "lblSearch", "Search", 4, 7);
  txtFind = MakeControl<TEdit>(this, pnlLeftTop, "txtFind");
  txtFind->SetBounds(46, 3, 100, 21);
  // Anchored on both sides, the box grows with the panel, while the Go button, anchored only to
  // the right, moves along and keeps the gap of 4 between them.
  txtFind->SetAnchors(TAnchors{akLeft, akTop, akRight});
  cmdQuickFind = MakeButton(this, pnlLeftTop, "cmdQuickFind", "Go", "Start Search");
  cmdQuickFind->SetBounds(150, 3, 26, 21);
  cmdQuickFind->SetAnchors(TAnchors{akTop, akRight});

  ShapeTreeTop = MakeControl<TShape>(this, pnlLeft, "ShapeTreeTop");
  ShapeTreeTop->SetAlign(alTop);
  ShapeTreeTop->SetHeight(3);
  // No outline is drawn, so the shape is just a strip 3 high in the window's face colour between
  // the search row and the tree.
  ShapeTreeTop->Pen()->SetStyle(psClear);
  ShapeTreeTop->Brush()->SetColor(clBtnFace);

  // The expiring passwords at the bottom, under their splitter.
  GridExpire = MakeControl<TkxGrid>(this, pnlLeft, "GridExpire");
  GridExpire->SetAlign(alBottom);
  GridExpire->SetHeight(100);
  tvExpire = MakeTableView(this, GridExpire, "tvExpire", "lvExpire", lvExpire);
  tvExpire->GetOptionsView()->SetHeader(false);
  // With editing, deleting and inserting all off, the list of expiring passwords can only be read.
  tvExpire->OptionsData()->SetEditing(false);
  tvExpire->OptionsData()->SetDeleting(false);
  tvExpire->OptionsData()->SetInserting(false);
  tvExpireDescription =
      MakeColumn(tvExpire, "tvExpireDescription", "Description", "Description", 120);
  tvExpireRemaining = MakeColumn(tvExpire, "tvExpireRemaining", "Remaining", "Days", 40);
  // The properties class comes before the alignment, since Properties() gives the object that
  // belongs to the chosen class. The days are numbers and so stand at the right.
  tvExpireRemaining->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
  tvExpireRemaining->Properties()->Alignment()->SetHorz(taRightJustify);
  SplitterExpired = MakeControl<TSplitter>(this, pnlLeft, "SplitterExpired");
  SplitterExpired->SetAlign(alBottom);
  SplitterExpired->SetHeight(3);
  // Bottom-aligned controls are ordered by position, so the splitter is put just above the grid.
  // Below it, the splitter would have no grid on its far side to resize.
  SplitterExpired->SetTop(GridExpire->Top() - 3);

  using namespace kt;
  Treekx = MakeControl<TktDBTreeList>(this, pnlLeft, "Treekx");
  Treekx->SetAlign(alClient);
  Treekx->SetBorderStyle(bsNone);
  // Dragging starts from the mouse without code in the form; it goes with etoAutoDragDrop in the
  // options below.
  Treekx->SetDragMode(dmAutomatic);
  Treekx->SetLookAndFeel(kt::lfFlat);
  TreeName = static_cast<TktDBTreeListColumn*>(
      Treekx->CreateNamedColumn(&TktDBTreeListMaskColumn::StaticClass(), this));
  TreeName->SetName("TreeName");
  TreeName->SetFieldName("Name");
  TreeName->SetVertAlignment(tlCenter);
  TreeName->SetWidth(176);
  // The tree is built from flat rows by these two fields: a group's Parent holds the GroupID of
  // the group above it. A row with GroupID 5 and Parent 2 hangs under the group whose GroupID is
  // 2.
  Treekx->SetKeyField("GroupID");
  Treekx->SetParentField("Parent");
  Treekx->SetShowHeader(false);
  // The option sets are given whole, not as changes of the defaults: a
  // default left on (the immediate editor) opened the name editor on the
  // click that only meant to choose a group, and the letters typed next
  // renamed it instead of searching.
  Treekx->SetOptionsBehavior(TktDBTreeListOptionsBehavior{
      etoAnsiSort, etoAutoDragDrop, etoAutoSearch, etoAutoSort, etoBandButtonClicking,
      etoCaseInsensitive, etoDragExpand, etoDragScroll, etoEditing, etoEnterShowEditor,
      etoMultiSelect, etoTabThrough});
  Treekx->SetOptionsCustomize(TktDBTreeListOptionsCustomize{etoBandMoving, etoBandSizing,
                                                            etoColumnMoving, etoColumnSizing});
  // The database numbers new groups: the tree must not write the key, so
  // etoAutoCalcKeyValue stays off.
  Treekx->SetOptionsDB(TktDBTreeListOptionsDB{
      etoCancelOnExit, etoCanNavigation, etoCheckHasChildren, etoLoadAllRecords, etoSyncSelection});
  // The one column fills the tree: no horizontal scrolling for names. Names
  // are edited in place, which a whole-row selection would refuse.
  Treekx->SetOptionsView(TktDBTreeListOptionsView{etoAutoWidth, etoBandHeaderWidth, etoUseBitmap,
                                                  etoUseImageIndexForSelected});
  // After the options: a change of their sort rules forgets the sorted column.
  TreeName->SetSorted(csUp);
  Treekx->SetSelectedIndex(1);
  Treekx->SetHideFocusRect(true);
  // These are the colours of the selection while the tree lacks the focus. Being the normal
  // highlight colours, they keep the chosen group plain to see while the user works in the
  // accounts grid.
  Treekx->SetHideSelectionColor(clHighlight);
  Treekx->SetHideSelectionTextColor(clHighlightText);
  Treekx->SetImages(ImageListTree);
  Treekx->SetPopupMenu(PopupGroups);
  Treekx->SetShowPreviewGrid(false);
  Treekx->SetSimpleCustomizeBox(true);
  Treekx->SetTreeLineColor(clGrayText);
  Treekx->SetWaitForExpandNodeTime(100);
  // The tree has separate fonts for its parts, so they are set one by one to look alike. A
  // negative height gives the size of the characters without the extra line space: 11 pixels are
  // about 8 points at 96 dots per inch.
  for (TFont* font :
       {Treekx->Font(), Treekx->BandFont(), Treekx->HeaderFont(), Treekx->PreviewFont()}) {
    font->SetName("MS Sans Serif");
    font->SetHeight(-11);
  }
  Treekx->PreviewFont()->SetColor(clBlue);

  Splitter = MakeControl<TSplitter>(this, this, "Splitter");
  Splitter->SetAlign(alLeft);
  Splitter->SetWidth(3);
  // Left-aligned controls are ordered by their left edge. Starting at the panel's width of 178
  // puts the splitter on the panel's right side, where dragging it resizes the panel.
  Splitter->SetLeft(pnlLeft->Width());
}

// ---------------------------------------------------------------------------
// Right panel

void TfrmMain::MakeRightPanel() {
  // Holds the accounts grid and, at its right, the account panel; both start hidden. The styles
  // from MakeRepositories must exist, as they are attached to the grid at the end.
  pnlRight = MakePanel(this, this, "pnlRight", alClient);

  pnlZoom = MakePanel(this, pnlRight, "pnlZoom", alRight);
  pnlZoom->SetWidth(250);  // the three tabs of 70 fit
  pnlZoom->SetVisible(false);
  // Called once pnlZoom exists, since the page control is placed in it.
  MakeAccountPanel();

  GridkxAll = MakeControl<TkxGrid>(this, pnlRight, "GridkxAll");
  GridkxAll->SetAlign(alClient);
  GridkxAll->SetVisible(false);  // until a database is open
  tvMain = MakeTableView(this, GridkxAll, "tvMain", "lvMain", lvMain);
  // The key lets the grid tell accounts apart even where their visible fields are equal. Its own
  // column is made below but hidden.
  tvMain->GetDataController()->SetKeyFieldNames("PasswordID");
  tvMain->GetOptionsSelection()->SetMultiSelect(true);
  tvMain->GetOptionsBehavior()->SetIncSearch(true);
  // Only inserting is switched off; editing and deleting are left as the view was created with
  // them.
  tvMain->OptionsData()->SetInserting(false);
  tvMainDescription = MakeColumn(tvMain, "tvMainDescription", "Description", "Description", 120);
  tvMainID = MakeColumn(tvMain, "tvMainID", "ID", "ID", 90);
  tvMainPassword = MakeColumn(tvMain, "tvMainPassword", "Password", "Password", 90);
  tvMainAssignDate = MakeColumn(tvMain, "tvMainAssignDate", "AssignDate", "Assigned", 90);
  tvMainExpireDate = MakeColumn(tvMain, "tvMainExpireDate", "ExpireDate", "Expires", 90);
  // Gives both date columns a date editor in place of the plain text one.
  for (TkxGridDBColumn* column : {tvMainAssignDate, tvMainExpireDate})
    column->SetPropertiesClass(&TkxDateEditProperties::StaticClass());
  tvMainEmail = MakeColumn(tvMain, "tvMainEmail", "Email", "Email", 110);
  tvMainURL = MakeColumn(tvMain, "tvMainURL", "URL", "Web", 110);
  tvMainURL2 = MakeColumn(tvMain, "tvMainURL2", "URL2", "Web 2", 110);
  tvMainID2 = MakeColumn(tvMain, "tvMainID2", "ID2", "ID 2", 90);
  tvMainNotes = MakeColumn(tvMain, "tvMainNotes", "Notes", "Notes", 150);
  tvMainPasswordID = MakeColumn(tvMain, "tvMainPasswordID", "PasswordID", "PasswordID", 40, false);
  TkxGridTableViewStyles* styles = tvMain->GetStyles();
  // These are the form's style objects, made in MakeRepositories. Attaching them before that would
  // pass pointers that are not yet set.
  styles->SetPartStyle<TkxGridTableViewStyles::ContentEven>(GridEven);
  styles->SetPartStyle<TkxGridTableViewStyles::ContentOdd>(GridOdd);
  styles->SetPartStyle<TkxGridTableViewStyles::Content>(GridContent);
  styles->SetPartStyle<TkxGridTableViewStyles::Selection>(GridSelection);
  styles->SetPartStyle<TkxGridTableViewStyles::IncSearch>(GridIncSearch);
  styles->SetPartStyle<TkxGridTableViewStyles::Header>(StyleHeader);
}

// Builds the three pages. In the Info page, a row is made in a fixed order: panel and label first,
// then the side buttons, then the editors that fill the rest. ImageListTabs and the popup menus
// PUPasswordPanel and PUNotes must exist already. Nothing is bound to data here beyond the memos'
// field names; BindDataModule does the rest.
void TfrmMain::MakeAccountPanel() {
  PC = MakeControl<TkxPageControl>(this, pnlZoom, "PC");
  PC->SetAlign(alClient);
  PC->SetTabWidth(70);
  PC->SetImages(ImageListTabs);
  auto page = [this](const char* Name, const char* Caption) {
    TkxTabSheet* sheet = Create<TkxTabSheet>(this);
    sheet->SetName(Name);
    // A page enters the control through this call, not through a parent set by hand, and the tabs
    // stand in the order of these calls.
    sheet->SetPageControl(PC);
    sheet->SetCaption(Caption);
    return sheet;
  };
  TSInfo = page("TSInfo", "Info");
  TSNotes = page("TSNotes", "Notes");
  TSHistory = page("TSHistory", "History");
  TSInfo->SetPopupMenu(PUPasswordPanel);

  // One row panel per field, top to bottom: the label along the top, the
  // buttons at the right, the text and the lookup editor on the rest. The
  // rows lay out by alignment alone, since the page has no size before the
  // form is shown.
  const int rowHeight = 44;
  int top = 0;  // alTop panels stack in the order of their tops
  // The width of 100 is only a start value that alignment replaces, except where a right-aligned
  // panel keeps a width of its own.
  auto rowPanel = [&](TWinControl* Parent, const char* Name, TAlign Align, int Height) {
    TPanel* panel = MakePanel(this, Parent, Name, Align);
    panel->SetBounds(0, top, 100, Height);
    panel->SetBorderWidth(2);
    panel->SetPopupMenu(PUPasswordPanel);
    // Only stacked rows move the position on. The ID row is at 0, the date row at 44 and the
    // e-mail row at 88; the two panels inside the date row are aligned right and client and must
    // not count, or the numbers would no longer follow the rows.
    if (Align == alTop) top += Height;
    return panel;
  };
  // The label goes into the form's field through the reference, so the field is set when pair
  // later reads its caption.
  auto rowLabel = [&](TPanel* Row, const char* Name, const char* Caption, TLabel*& Label) {
    Label = MakeLabel(this, Row, Name, Caption, 0, 0);
    Label->SetAutoSize(false);
    Label->SetAlign(alTop);
    Label->SetHeight(16);
    Label->SetPopupMenu(PUPasswordPanel);
  };
  // The usual row, directly on the Info page. The date and notes rows call rowPanel themselves,
  // because they need another parent or height.
  auto row = [&](const char* Name, const char* LabelName, const char* Caption, TLabel*& Label) {
    TPanel* panel = rowPanel(TSInfo, Name, alTop, rowHeight);
    rowLabel(panel, LabelName, Caption, Label);
    return panel;
  };
  int right = 1000;  // alRight controls line up from the right in creation order
  auto sideButton = [&](TWinControl* Parent, const char* Name, const char* Caption,
                        const char* Hint) {
    TButton* button = MakeButton(this, Parent, Name, Caption, Hint);
    // The position is set before the alignment, which orders the buttons by it. It falls by 22
    // with each button over all rows: cmdPwdCopy gets 846 and cmdGeneratePassword 824, so the copy
    // button stands rightmost in the password row.
    button->SetBounds(right -= 22, 16, 22, 22);
    button->SetAlign(alRight);
    return button;
  };
  // The name matters beyond this method: LoadStartupLook builds the name of the picture to load
  // from it, so renaming a button also changes which picture is looked for.
  auto imageButton = [&](TWinControl* Parent, const char* Name) {
    TMyImage* picture = MakeControl<TMyImage>(this, Parent, Name);
    picture->SetBounds(right -= 22, 16, 22, 22);
    picture->SetAlign(alRight);
    picture->SetCenter(true);
    return picture;
  };
  // Editors fill the rest of their row at a fixed height, so the password
  // cover, filling the same place, hides exactly the editor.
  auto fill = [](TControl* Edit) {
    Edit->SetAlign(alClient);
    // The cast picks out the editors that have automatic height. The password cover is a plain
    // panel, for which it gives null, and only the alignment applies.
    if (auto* edit = dynamic_cast<TkxCustomEdit*>(Edit)) edit->SetAutoSize(false);
    return Edit;
  };
  // Both editors of a field take a paste whole or refuse it, naming the
  // row's label.
  auto pair = [&](TWinControl* Parent, const char* LookupName, const char* TextName, auto*& Lookup,
                  TkxDBTextEdit*& Text, TLabel* Label) {
    using LookupType = std::remove_reference_t<decltype(*Lookup)>;
    // The lookup's class is taken from the field passed in, and the control is made as the
    // paste-checking class built on it. The form's field keeps the plain type, so FieldCaption is
    // set while the local pointer still has the fuller one.
    auto* lookup = MakeControl<TWholePaste<LookupType>>(this, Parent, LookupName);
    // Takes the caption with its quotes, as in "E-mail" for the e-mail row. The label must exist
    // by now, so row has to be called before pair.
    lookup->FieldCaption = "\"" + Label->Caption() + "\"";
    Lookup = lookup;
    fill(Lookup);
    // Both editors of a field fill the same space, and a hidden control takes no part in
    // alignment. The lookup starts hidden, so the text editor has the whole place at first;
    // whoever shows one has to hide the other.
    Lookup->SetVisible(false);
    auto* text = MakeControl<TWholePaste<TkxDBTextEdit>>(this, Parent, TextName);
    text->FieldCaption = lookup->FieldCaption;
    Text = text;
    fill(Text);
  };

  pnlZoomIDc = row("pnlZoomIDc", "lblIDc", "ID", lblIDc);
  cmdIDcCopy = sideButton(pnlZoomIDc, "cmdIDcCopy", "C", "Copy ID to Clipboard");
  pair(pnlZoomIDc, "txtIDcL", "txtIDc", txtIDcL, txtIDc, lblIDc);

  pnlZoomDatec = rowPanel(TSInfo, "pnlZoomDatec", alTop, rowHeight);
  // The two inner panels have a border of 2 of their own. A second one around them would set the
  // dates further in than the other rows.
  pnlZoomDatec->SetBorderWidth(0);
  pnlZoomDateAssignc = rowPanel(pnlZoomDatec, "pnlZoomDateAssignc", alRight, rowHeight);
  // The assigned date keeps a width of 100 at the right; the expiry date, with its button, takes
  // the rest.
  pnlZoomDateAssignc->SetWidth(100);
  rowLabel(pnlZoomDateAssignc, "lblDateAssignc", "Date Assigned", lblDateAssignc);
  // The date editors are made directly, without pair: they have no drop-down twin and no paste
  // check.
  DateAssignc = MakeControl<TkxDBDateEdit>(this, pnlZoomDateAssignc, "DateAssignc");
  fill(DateAssignc);
  pnlZoomDateExpirec = rowPanel(pnlZoomDatec, "pnlZoomDateExpirec", alClient, rowHeight);
  rowLabel(pnlZoomDateExpirec, "lblDateExpirec", "Date Expires", lblDateExpirec);
  cmdSetExpire = sideButton(pnlZoomDateExpirec, "cmdSetExpire", "...", "Calculate Expire Date");
  DateExpirec = MakeControl<TkxDBDateEdit>(this, pnlZoomDateExpirec, "DateExpirec");
  fill(DateExpirec);

  pnlZoomEmailc = row("pnlZoomEmailc", "lblEmailc", "E-mail", lblEmailc);
  cmdEmail = imageButton(pnlZoomEmailc, "cmdEmail");
  pair(pnlZoomEmailc, "txtEmailcl", "txtEmailc", txtEmailcl, txtEmailc, lblEmailc);

  pnlZoomURLc = row("pnlZoomURLc", "lblURLc", "Web Address", lblURLc);
  cmdURL = imageButton(pnlZoomURLc, "cmdURL");
  pair(pnlZoomURLc, "txtURLcL", "txtURLc", txtURLcL, txtURLc, lblURLc);

  pnlZoomURL2c = row("pnlZoomURL2c", "lblURL2c", "Web Address 2", lblURL2c);
  cmdURL2 = imageButton(pnlZoomURL2c, "cmdURL2");
  pair(pnlZoomURL2c, "txtURL2cL", "txtURL2c", txtURL2cL, txtURL2c, lblURL2c);

  pnlZoomID2c = row("pnlZoomID2c", "lblID2c", "ID 2", lblID2c);
  pair(pnlZoomID2c, "txtID2cL", "txtID2c", txtID2cL, txtID2c, lblID2c);

  pnlZoomNotesc = rowPanel(TSInfo, "pnlZoomNotesc", alTop, rowHeight + 40);
  rowLabel(pnlZoomNotesc, "lblNotesc", "Notes", lblNotesc);
  cmdNotesEdit = sideButton(pnlZoomNotesc, "cmdNotesEdit", "...", "Edit Notes");
  MemoNotes = MakeControl<TNotesMemo>(this, pnlZoomNotesc, "MemoNotes");
  fill(MemoNotes);
  // Only the field is named here; the data source comes in BindDataModule. MemoNotesTab on the
  // Notes page names the same field and gets the same source, so both show the notes of the same
  // account.
  MemoNotes->SetDataField("Notes");

  pnlZoomPasswordc = row("pnlZoomPasswordc", "lblPasswordc", "Password", lblPasswordc);
  cmdPwdCopy = sideButton(pnlZoomPasswordc, "cmdPwdCopy", "C", "Copy Password to Clipboard");
  cmdGeneratePassword =
      sideButton(pnlZoomPasswordc, "cmdGeneratePassword", "G", "Generate Password");
  pair(pnlZoomPasswordc, "txtPasswordCL", "txtPasswordc", txtPasswordCL, txtPasswordc,
       lblPasswordc);
  // The cover takes the editors' place and lies above them.
  pnlPasswordc = MakeControl<TPanel>(this, pnlZoomPasswordc, "pnlPasswordc");
  fill(pnlPasswordc);
  pnlPasswordc->SetBevelOuter(bvNone);
  pnlPasswordc->SetColor(clWhite);
  pnlPasswordc->SetCaption("");
  pnlPasswordc->Font()->SetStyle(TFontStyles{fsBold});
  // The cover shares its place with the editors and hides them only while it is in front, so an
  // editor brought forward later would show through.
  pnlPasswordc->BringToFront();

  MemoNotesTab = MakeControl<TNotesMemo>(this, TSNotes, "MemoNotesTab");
  MemoNotesTab->SetAlign(alClient);
  MemoNotesTab->SetDataField("Notes");
  MemoNotesTab->SetPopupMenu(PUNotes);

  MakeHistoryGrid();
  // The form opens on the Info page, whichever page was made last.
  PC->SetActivePage(TSInfo);
}

// The changes of an account, one row for each, with the field's name, its new and old value and
// the date. Rows cannot be edited or added here, but several can be selected, and deleting is not
// switched off. The key HistoryID is kept in a hidden column.
void TfrmMain::MakeHistoryGrid() {
  GridHist = MakeControl<TkxGrid>(this, TSHistory, "GridHist");
  GridHist->SetAlign(alClient);
  tvHist = MakeTableView(this, GridHist, "tvHist", "lvHist", lvHist);
  tvHist->GetOptionsSelection()->SetMultiSelect(true);
  tvHist->OptionsData()->SetEditing(false);
  tvHist->OptionsData()->SetInserting(false);
  tvHistFieldName = MakeColumn(tvHist, "tvHistFieldName", "FieldName", "Name", 60);
  tvHistNewValue = MakeColumn(tvHist, "tvHistNewValue", "NewValue", "New", 60);
  tvHistOldValue = MakeColumn(tvHist, "tvHistOldValue", "OldValue", "Old", 60);
  tvHistDateChange = MakeColumn(tvHist, "tvHistDateChange", "DateChange", "Date", 90);
  tvHistHistoryID = MakeColumn(tvHist, "tvHistHistoryID", "HistoryID", "HistoryID", 40, false);
}

// ---------------------------------------------------------------------------
// Data binding

void TfrmMain::BindDataModule(TDM* Module) {
  // Binds the whole window in one place. With a null Module the same steps run with null sources,
  // which detaches the grids, editors, memos and lookups, so a call with null must come before a
  // data module is destroyed. The controls must all have been made first.
  TDataSource* passwords = Module ? Module->DSPasswords : nullptr;
  Treekx->SetDataSource(Module ? Module->DSGroups : nullptr);
  tvMain->GetDataController()->SetDataSource(passwords);
  tvHist->GetDataController()->SetDataSource(Module ? Module->DSHistory : nullptr);
  tvExpire->GetDataController()->SetDataSource(Module ? Module->DSExpired : nullptr);
  // The text and the drop-down editor of a field are both bound, whichever is visible, so
  // switching between them needs no new binding.
  const std::pair<TkxCustomEdit*, const char*> editors[] = {{txtIDc, "ID"},
                                                            {txtIDcL, "ID"},
                                                            {txtID2c, "ID2"},
                                                            {txtID2cL, "ID2"},
                                                            {txtPasswordc, "Password"},
                                                            {txtPasswordCL, "Password"},
                                                            {txtEmailc, "Email"},
                                                            {txtEmailcl, "Email"},
                                                            {txtURLc, "URL"},
                                                            {txtURLcL, "URL"},
                                                            {txtURL2c, "URL2"},
                                                            {txtURL2cL, "URL2"},
                                                            {DateExpirec, "ExpireDate"},
                                                            {DateAssignc, "AssignDate"}};
  for (auto [edit, field] : editors) {
    // This cast is not checked. It holds because the editors in the table are database editors; an
    // editor without a database binding must not be added here.
    auto* binding = static_cast<TkxDBEditDataBinding*>(edit->DataBinding());
    binding->SetDataSource(passwords);
    binding->SetDataField(field);
  }
  MemoNotes->SetDataSource(passwords);
  MemoNotesTab->SetDataSource(passwords);
  // The link follows the same source as the editors, so it sees the same current account. It must
  // have been created before this call.
  shownAccountLink_->SetDataSource(passwords);
  // Each lookup lists the distinct values of its field, read only while the
  // drop-down editors are chosen.
  if (Module) Module->SetLookupListsInUse(ReadDropDown());
  // Pairs the drop-down editor on the panel with the repository item for the same field, so the
  // two cannot come to offer different lists.
  const std::tuple<TkxDBLookupComboBox*, TkxEditRepositoryLookupComboBoxItem*, TDataSource*,
                   const char*>
      lookups[] = {
          {txtIDcL, repIDLookup, Module ? Module->DSLookupID : nullptr, "ID"},
          {txtID2cL, repID2Lookup, Module ? Module->DSLookupID2 : nullptr, "ID2"},
          {txtPasswordCL, repPasswordLookup, Module ? Module->DSLookupPasswords : nullptr,
           "Password"},
          {txtEmailcl, repEmailLookup, Module ? Module->DSqryLookupEmail : nullptr, "Email"},
          {txtURLcL, repURLLookup, Module ? Module->DSLookupURL : nullptr, "URL"},
          {txtURL2cL, repURL2Lookup, Module ? Module->DSLookupURL2 : nullptr, "URL2"}};
  for (auto [edit, item, source, field] : lookups)
    for (TkxLookupComboBoxProperties* p : {edit->Properties(), item->Properties()}) {
      // Key and list field are the same, so the text picked is also the value stored: choosing an
      // address in the Email list writes that very text to the account's Email field, not the
      // number of some other row.
      p->SetListSource(source);
      p->SetKeyFieldNames(field);
      p->SetListFieldNames(field);
    }
}

// The multi-column tree control: it owns the view, the header, the custom
// scroll bars and the item collection, keeps every setting of the tree and
// runs the update bracket whose outermost end does the deferred work once.
#pragma once

#include <functional>
#include <memory>

#include "ExtCtrls.h"
#include "ImgList.h"
#include "KlDragDrop.h"
#include "KlExtBkgnd.h"
#include "KlHeader.h"
#include "KlImgFrm.h"
#include "KlIni.h"
#include "KlScrollBar.h"
#include "KlTree.h"
#include "KlTreeInplace.h"
#include "KlTreePaintRules.h"
#include "KlTreeView.h"
#include "KlVCLUtils.h"
#include "KlWideText.h"
#include "KlXPThemedControl.h"
#include "SysUtils.h"

// Plain unscoped enumerators, so their names sit beside those of other types: smSimple and smUsual
// share a prefix with smNone, the start value of sortMode_, which belongs to TSortModes. Check the
// type of a variable before comparing it with one of them.
enum TSTSelModes { smSimple, smUsual };
enum THintModes { shmNone, shmLong, shmAll };
enum TLineHintType { lhtMainTextOnly, lhtCellTextOnly, lhtSmart };
enum TKlHintType { shtMainText, shtHintOnly, shtHintOrText };
enum TDragImgMode { dimNever, dimOne, dimAll };
// These are consecutive values, not bits: dtOLE is 0, dtFramework 1 and dtBoth 2. Compare them
// with == and test dtBoth separately. A mask test goes wrong, because dtOLE | dtFramework is 0 | 1
// = 1, which is dtFramework again, and Value & dtOLE is 0 for any Value.
enum TKlDragType { dtOLE, dtFramework, dtBoth };

// What decides the flat frame's look.
struct TKlTreeBorderInput {
  bool Active = false;  // focused or hovered
  // The two types and Flat start with the same values as activeBorderType_, inactiveBorderType_
  // and flat_ of the tree. CustomBars starts false although useCustomScrollBars_ starts true, so a
  // default-built input does not describe a new tree; fill in the fields instead of relying on the
  // defaults.
  kl::TKlFlatBorderType ActiveType = kl::fbtSunken;
  kl::TKlFlatBorderType InactiveType = kl::fbtSunkenOuter;
  bool CustomBars = false;
  bool Flat = false;
};
// Gets what it is told about the tree through In alone, so the choice of frame can be checked with
// a hand-filled struct, without a control or a window.
kl::TKlFlatBorderType KlTreeBorderType(const TKlTreeBorderInput& In);
// The frame's answer to a hit test the framework answered with Result.
LRESULT KlTreeNCHitTest(LRESULT Result, bool CustomBars);

class TCustomKlTree;
using TOnItemChangeEvent =
    TEvent<void(TObject* Sender, TKlTreeItem* Item, TItemChangeMode ItemChangeMode)>;
using TOnItemEvent = TEvent<void(TObject* Sender, TKlTreeItem* Item)>;
using TOnItemExpandingEvent = TEvent<void(TObject* Sender, TKlTreeItem* Item, bool& CanProcess)>;
using TOnChangingEvent = TEvent<void(TObject* Sender, TKlTreeItem* Item, bool& AllowChange)>;
using TOnCompareItems =
    TEvent<void(TObject* Sender, TKlTreeItem* Item1, TKlTreeItem* Item2, int& Res)>;
using TOnPicDrawEvent = TEvent<void(TObject* Sender, TKlTreeItem* Item, int& ImageIndex)>;
using THotTrackEvent = TEvent<void(TObject* Sender, TKlTreeItem* OldItem, TKlTreeItem* NewItem)>;
using TOnScrollEvent = TEvent<void(TObject* Sender, TScrollBarKind ScrollBarKind, int ScrollCode)>;
using TItemSaveEvent = TEvent<void(TObject* Sender, TStream* Stream, TKlTreeItem* Item)>;
using TCellStyleSaveEvent = TEvent<void(TObject* Sender, TStream* Stream, TKlCellStyle* Style)>;
using TColumnNotifyEvent = TEvent<void(TObject* Sender, int SectionIndex)>;
using TColumnMoveEvent =
    TEvent<void(TObject* Sender, kl::TKlHeaderSection* Section, int OldPos, int NewPos)>;
using THeaderColumnDrawEvent = TEvent<void(
    TObject* Sender, TCanvas* Canvas, kl::TKlHeaderSection* Section, const TRect& R, bool Pressed)>;
using THeaderSectionNotifyEvent = TEvent<void(TObject* Sender, kl::TKlHeaderSection* Section)>;
using THeaderLookupEvent =
    TEvent<void(TObject* Sender, kl::TKlHeaderSection* Section, AnsiString& Text)>;
using THeaderLookupDoneEvent = TEvent<void(TObject* Sender, kl::TKlHeaderSection* Section,
                                           const AnsiString& Text, bool Accepted)>;
using THeaderMeasureEvent =
    TEvent<void(TObject* Sender, kl::TKlHeaderSection* Section, TPoint& Size)>;
using TMeasureItemPartEvent =
    TEvent<void(TObject* Sender, TKlTreeItem* Item, int PartIndex, TPoint& Size)>;
using TTryEditEvent = TEvent<void(TObject* Sender, TKlTreeItem* Item, int SectionIndex,
                                  TKlFieldType& CellType, bool& CanEdit)>;
using TInplaceEditorNeededEvent =
    TEvent<void(TObject* Sender, TKlTreeItem* Item, int SectionIndex,
                TKlFieldType SupposedFieldType, TKlTreeInplaceEditor*& Editor)>;
using TVirtualTextNeededEvent =
    TEvent<void(TObject* Sender, TKlTreeItem* Item, int SectionIndex, WideString& Text)>;
using TVirtualHintNeededEvent = TEvent<void(TObject* Sender, TKlTreeItem* Item, WideString& Hint)>;
using TVirtualValueNeededEvent =
    TEvent<void(TObject* Sender, TKlTreeItem* Item, int SectionIndex, int VarType, Variant& Value)>;
using TVirtualStyleNeededEvent =
    TEvent<void(TObject* Sender, TKlTreeItem* Item, int SectionIndex, TKlCellStyle* Style)>;
using TItemDrawEvent = TEvent<void(TObject* Sender, TKlTreeItem* Item, TCanvas* Surface,
                                   const TRect& R, int SectionIndex)>;
using TItemPostDrawEvent = TEvent<void(TObject* Sender, TCanvas* Canvas, TKlTreeItem* Item,
                                       const TRect& ItemRect, bool& DrawFocusRect)>;
using TOleDragStartEvent = TEvent<void(TObject* Sender, IDataObject*& dataObj,
                                       IDropSource*& dropSource, kl::TDragTypes& dwOKEffects)>;
using TOleDragFinishEvent = TEvent<void(TObject* Sender, kl::TDragType dwEffect, HRESULT Result)>;
using TOnShowHintEvent =
    TEvent<void(TObject* Sender, TKlTreeItem* Item, kl::TKlHeaderSection* Section, WideString& Text,
                THintWindow* HintWindow, TPoint& MousePos, bool& DoShowHint)>;
using TDragTargetChangeEvent =
    TEvent<void(TObject* Sender, TKlTreeItem* Item, const TRect& ItemRect, int X, int Y)>;
// The three events no published property reaches.
using TKlUnassignedEvent1 = TEvent<void(TObject* Sender, int Value)>;
using TKlUnassignedEvent2 = TEvent<void(TObject* Sender, TKlTreeItem* Item, int Value, bool& Flag)>;
using TKlUnassignedEvent3 = TEvent<void(TObject* Sender, TKlTreeItem* Item, int Value, bool& Flag)>;

// A plain stored setting: reader and writer, no refresh.
#define KL_TREE_STORED(Type, Name, Field) \
  Type Name() const { return Field; }     \
  void Set##Name(Type Value) { Field = Value; }

// Items call the tree through IKlTreeHost. A change in an item calls one of the Mark or
// Set...Pending methods, which just sets a flag in the tree or the view; the work follows at the
// end of the update bracket. Focus, events and measuring go through the same interface. The tree
// in turn reads and writes the view's F fields directly, so the tree, its view and its items have
// to be changed together.
class TCustomKlTree : public kl::TKlXPThemedControl, public IKlTreeHost {
  KL_CLASS_EXTERN(TCustomKlTree, kl::TKlXPThemedControl)
 public:
  // While this constructor runs, a virtual call ends at the versions of TCustomKlTree and its
  // bases. A subclass's CreateItems, CreateHeader or CreateView can take effect just in calls made
  // after the subclass itself has been constructed, so the place from which the factories are
  // called matters.
  explicit TCustomKlTree(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TCustomKlTree() override;

  void Assign(TPersistent* Source) override;
  // The framework calls this once a stored form has been read. IsLoading answers true until the
  // inherited version has taken csLoading out of the component state, so code here that depends on
  // IsLoading behaves differently before and after the inherited call.
  void Loaded() override;

  // --- the owned objects
  TKlTreeView* View() const { return view_; }
  // The getters of this group hand out the tree's own pointers and pass no ownership: a caller
  // must not delete what it gets or keep it longer than the tree. The fields behind them start as
  // nil, so they have nothing to offer until the parts have been created.
  kl::TCustomKlHeader* Header() const { return header_; }
  kl::TKlScrollBar* HorzScrollBar() const { return hScrollBar_; }
  kl::TKlScrollBar* VertScrollBar() const { return vScrollBar_; }
  kl::TKlScrollBarStyles* HorzScrollBarStyles() const { return hScrollBarStyles_; }
  kl::TKlScrollBarStyles* VertScrollBarStyles() const { return vScrollBarStyles_; }
  TKlTreeItems* Items() const { return items_; }
  kl::TKlHTMLRender* HTMLRender() const { return render_; }
  TKlTreeInplaceManager* InplaceManager() const { return inplaceManager_; }
  TTimer* ChangeTimer() const { return changeTimer_; }
  kl::TKlDropTarget* DropTarget() const { return dropTarget_; }
  TBitmap* PlusPicture() const { return plusPicture_; }
  TBitmap* MinusPicture() const { return minusPicture_; }
  TBitmap* LeafPicture() const { return leafPicture_; }
  TBitmap* CheckBoxGlyph() const { return checkBoxGlyph_; }
  TBitmap* RadioButtonGlyph() const { return radioButtonGlyph_; }
  TBitmap* Background() const { return background_; }
  TFont* HeaderFont() const { return headerFont_; }
  // Copies the settings of Value into the tree's own font. The object behind HeaderFont() stays
  // the same, so pointers to it remain valid, and the caller still owns Value and frees it.
  void SetHeaderFont(TFont* Value) { headerFont_->Assign(Value); }
  TKlList* ExtraSortSections() const { return extraSortSections_; }

  // --- the update bracket
  void SetUpdating(bool Value) override;
  // Brackets are counted, not switched. With two open brackets the count is 2; closing the inner
  // one leaves 1 and this still answers true, and just the step from 1 to 0 ends the update. Each
  // opening therefore needs its closing on every path out of the caller, exceptions included, or
  // the tree stays in its updating state.
  bool IsUpdating() override { return updateCount_ > 0; }
  int UpdateCount() override { return updateCount_; }
  int CountVisibleItems();
  virtual int DefaultLineHeight();

  // Deferred work of the bracket's end (filled by the layout, sorting and
  // filtering code).
  virtual void Sort(bool Recursive);
  // Both bars; after a bar's shown state changed the children are arranged
  // again and the pass restarts, at most four times.
  virtual void UpdateScrollBars();
  void AutoSizeAllColumns() override;
  // The widest cell of a column (0 for a section that does not exist);
  // OnlyShown skips collapsed branches and filtered items.
  int GetColumnContentWidth(int SectionIndex, bool OnlyShown);
  // Cells are measured with this text measurer (nil: a device context with
  // the cell's font); the caller keeps it alive.
  void SetCellMeasurer(kl::TKlTextMeasurer* Value) { cellMeasurer_ = Value; }
  // Returns a reference, so callers need no test for nil although cellMeasurer_ is nil until
  // SetCellMeasurer has been called. Do not keep the reference across a call of SetCellMeasurer,
  // which may put another measurer in its place.
  kl::TKlTextMeasurer& CellMeasurer();
  virtual void ArrangeChildren();
  // The state found by the last pass over the scroll bars, kept so that the next pass can tell
  // whether a bar has appeared or gone. It describes the layout as it is now, not what the present
  // content would need while an update is open.
  bool HorzBarShown() const { return horzBarShown_; }
  bool VertBarShown() const { return vertBarShown_; }
  void Resize() override;

  // --- rows in tree coordinates
  virtual TRect GetItemRect(int RowIndex);
  virtual TKlTreeItem* GetItemAtY(int Y);
  // The view's hit test at a point of the tree's client area.
  virtual TKlTreeItem* GetItemAt(int X, int Y, TKlHitPart& Part, int& SectionIndex);
  // Expands the item's ancestors and makes it the top row (the bottom row).
  void EnsureVisible(TKlTreeItem* Item);
  void EnsureVisibleBottom(TKlTreeItem* Item);
  TKlTreeItem* GetTopItem();
  void SetTopItem(TKlTreeItem* Item);
  bool IsInView(TKlTreeItem* Item);
  // Position among the shown items; -1 when the item is not shown.
  int VisibleIndexOf(TKlTreeItem* Item);
  // The vertical position is handed straight to the view, whereas the horizontal one is a field of
  // the tree with a writer of its own. Index counts shown rows, the same counting that topIndex_
  // and bottomIndex_ use.
  void SetVPosition(int Index) { view_->SetVPosition(Index); }
  void SetLeftPosition(int Value);
  int TopIndex() const { return topIndex_; }
  int BottomIndex() const { return bottomIndex_; }
  bool IsEditing();
  // --- in-place editing (KlTreeEdit.cpp)
  // Edits the item's cell (SectionIndex -1: the main text) when
  // DoInplaceEdit is on, cancelling a running edit first.
  virtual void EditItem(TKlTreeItem* Item, int SectionIndex);
  void EndEdit(bool Cancel);
  kl::TKlHeaderSection* GetLockedHeaderSection() { return header_->LockedSection(); }
  TKlTreeItem* GetRoot() { return items_->Root(); }

  // --- settings with writers
  bool ShowColumns() override { return showColumns_; }
  virtual void SetShowColumns(bool Value);
  int LineHeight() override { return lineHeight_; }
  void SetLineHeight(int Value);
  bool AutoLineHeight() const { return autoLineHeight_; }
  void SetAutoLineHeight(bool Value);
  // The reader asks the header for its present height, but the writer is no plain forwarder like
  // SetHeaderColor: the tree has headerHeightWhileLoading_ and headerHeightInUse_ beside the
  // header's own value. Write the height through the tree so that these stay in its hands.
  int HeaderHeight() const { return header_->Height(); }
  void SetHeaderHeight(int Value);
  int ItemIndent() const { return itemIndent_; }
  void SetItemIndent(int Value);
  int CheckBoxSize();
  void SetCheckBoxSize(int Value);
  bool ShowCheckboxes() override { return showCheckboxes_; }
  void SetShowCheckboxes(bool Value);
  bool ShowImages() override { return showImages_; }
  void SetShowImages(bool Value);
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool Value);
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool Value);
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool Value);
  bool ShowLeafButton() const { return showLeafButton_; }
  void SetShowLeafButton(bool Value);
  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor Value);
  TColor TextColor() override { return textColor_; }
  void SetTextColor(TColor Value);
  TColor LinesColor() const { return linesColor_; }
  void SetLinesColor(TColor Value);
  TPenStyle LinesStyle() const { return linesStyle_; }
  void SetLinesStyle(TPenStyle Value);
  bool VerticalLines() const { return verticalLines_; }
  void SetVerticalLines(bool Value);
  bool HorizontalLines() const { return horizontalLines_; }
  void SetHorizontalLines(bool Value);
  bool BarStyle() const { return barStyle_; }
  void SetBarStyle(bool Value);
  bool HideFocusRect() const { return hideFocusRect_; }
  void SetHideFocusRect(bool Value);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool Value);
  bool MultiSelect() override { return multiSelect_; }
  void SetMultiSelect(bool Value);
  // This is the live list and not a copy. A loop that deselects or deletes items while it walks
  // the list by index may skip entries or run past the end, because the list can shrink under it.
  // Let AllSelected fill a list of your own first and walk that one.
  TKlList* SelectedList() override { return selection_; }
  int SelectColumn() const { return selectColumn_; }
  void SetSelectColumn(int Value);
  bool UseCustomScrollBars() const { return useCustomScrollBars_; }
  void SetUseCustomScrollBars(bool Value);
  bool HideHorzScrollBar() const { return hideHorzScrollBar_; }
  void SetHideHorzScrollBar(bool Value);
  bool HideVertScrollBar() const { return hideVertScrollBar_; }
  void SetHideVertScrollBar(bool Value);
  bool ScrollbarOpposite() const { return scrollbarOpposite_; }
  void SetScrollbarOpposite(bool Value);
  TScrollStyle ForcedScrollBars() const { return forcedScrollBars_; }
  void SetForcedScrollBars(TScrollStyle Value);
  bool HeaderHotTrack() const { return headerHotTrack_; }
  void SetHeaderHotTrack(bool Value);
  bool HeaderUseTreeFont() const { return headerUseTreeFont_; }
  void SetHeaderUseTreeFont(bool Value);
  // Stored in the header alone; the tree keeps no second copy that could differ. The same holds
  // for the header's colour, its sections and the group of header settings further down, so all of
  // them need header_ to exist before they are read or written.
  int DefaultSectionWidth() const { return header_->DefaultWidth(); }
  void SetDefaultSectionWidth(int Value) { header_->SetDefaultWidth(Value); }
  void SetHeaderSections(kl::TKlHeaderSections* Value);
  kl::TKlHeaderSections* HeaderSections() const { return header_->Sections(); }
  TKlDragType DragType() const { return dragType_; }
  void SetDragType(TKlDragType Value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  kl::TKlBorderSides BorderSides() const { return borderSides_; }
  void SetBorderSides(kl::TKlBorderSides Value);
  int GradientSteps() const { return gradientSteps_; }
  void SetGradientSteps(int Value);
  int LeftPosition() override { return leftPosition_; }
  TCustomImageList* Images() const { return images_; }
  // The tree borrows the image list and does not own it. The list can be freed before the tree,
  // for instance when it belongs to another form, so the pointer has to be dropped when
  // Notification reports its removal. The same goes for Images2, Storage and ImageForm.
  void SetImages(TCustomImageList* Value);
  TCustomImageList* Images2() const { return images2_; }
  void SetImages2(TCustomImageList* Value);
  TKlIniFile* Storage() const { return storage_; }
  void SetStorage(TKlIniFile* Value);
  kl::TKlImageForm* ImageForm() const { return imageForm_; }
  void SetImageForm(kl::TKlImageForm* Value);
  int SortSection() override { return sortSection_; }
  void SetSortSection(int Value);
  bool FilteredVisibility() override { return filteredVisibility_; }
  void SetFilteredVisibility(bool Value);
  bool CustomCheckboxes() const { return customCheckboxes_; }
  void SetCustomCheckboxes(bool Value);
  bool CustomPlusMinus() const { return customPlusMinus_; }
  void SetCustomPlusMinus(bool Value);
  int MainTreeColumn() override { return mainTreeColumn_; }
  TVirtualityLevel VirtualityLevel() override { return virtualityLevel_; }
  void SetUseXPThemes(bool Value) override;
  TColor HeaderColor() { return header_->Color(); }
  void SetHeaderColor(TColor Value) { header_->SetColor(Value); }

  // The writers of SortMode, SortType and SortDir just store the value; the items keep their order
  // until something sorts. After changing one of them call Sort, or SetSortPending inside an
  // update bracket. SetSortSection is a separate writer with its body elsewhere.
  TSortModes SortMode() override { return sortMode_; }
  void SetSortMode(TSortModes Value) { sortMode_ = Value; }
  TSortTypes SortType() override { return sortType_; }
  void SetSortType(TSortTypes Value) { sortType_ = Value; }
  TSortDirs SortDir() override { return sortDir_; }
  void SetSortDir(TSortDirs Value) { sortDir_ = Value; }
  bool AutoExpand() override { return autoExpand_; }
  void SetAutoExpand(bool Value) override { autoExpand_ = Value; }
  // These pairs are written out instead of using KL_TREE_STORED because the readers override
  // virtual methods that are not const. The macro makes const readers, and a const method does not
  // override a non-const one: it would hide it, and the host interface would be left without an
  // answer.
  bool DeselectChildrenOnCollapse() override { return deselectChildrenOnCollapse_; }
  void SetDeselectChildrenOnCollapse(bool Value) { deselectChildrenOnCollapse_ = Value; }
  bool KeepSelectionWithinLevel() override { return keepSelectionWithinLevel_; }
  void SetKeepSelectionWithinLevel(bool Value) { keepSelectionWithinLevel_ = Value; }
  bool MoveFocusOnCollapse() override { return moveFocusOnCollapse_; }
  void SetMoveFocusOnCollapse(bool Value) { moveFocusOnCollapse_ = Value; }
  // The reader stands here with the other overrides, but the writers of ShowEmptyImages and
  // AdjustMultilineHeight come further down and are not inline: unlike the stored flags above,
  // these two settings have writers that may do more than assign.
  bool ShowEmptyImages() override { return showEmptyImages_; }
  bool AdjustMultilineHeight() override { return adjustMultilineHeight_; }
  // Each line yields a const reader and a writer that does nothing but assign: the ChangeDelay
  // line gives int ChangeDelay() const and void SetChangeDelay(int Value). There is no range
  // check, so a negative delay is kept as it is, and no repaint or new layout follows. A setting
  // that must show at once needs a real writer. The type must hold no comma outside parentheses,
  // as the preprocessor would split it into two arguments.
  KL_TREE_STORED(bool, AlwaysKeepFocus, alwaysKeepFocus_)
  KL_TREE_STORED(bool, AlwaysKeepSelection, alwaysKeepSelection_)
  KL_TREE_STORED(bool, AutoCollapse, autoCollapse_)
  KL_TREE_STORED(bool, AutoLookup, autoLookup_)
  KL_TREE_STORED(bool, FullRowSelect, fullRowSelect_)
  KL_TREE_STORED(bool, DoInplaceEdit, doInplaceEdit_)
  KL_TREE_STORED(bool, Tracking, tracking_)
  KL_TREE_STORED(bool, ExplorerEditMode, explorerEditMode_)
  KL_TREE_STORED(bool, IgnoreEnabled, ignoreEnabled_)
  KL_TREE_STORED(bool, IncrementalSearch, incrementalSearch_)
  KL_TREE_STORED(bool, MouseFrameSelect, mouseFrameSelect_)
  KL_TREE_STORED(bool, HideHintOnTimer, hideHintOnTimer_)
  KL_TREE_STORED(bool, ScrollTracking, scrollTracking_)
  KL_TREE_STORED(bool, OwnerDrawByColumn, ownerDrawByColumn_)
  KL_TREE_STORED(WideString, OwnerDrawMask, ownerDrawMask_)
  KL_TREE_STORED(THintModes, LineHintMode, lineHintMode_)
  KL_TREE_STORED(TColor, LineHintColor, lineHintColor_)
  KL_TREE_STORED(char, PathSeparator, pathSeparator_)
  KL_TREE_STORED(AnsiString, StoragePath, storagePath_)
  KL_TREE_STORED(TKlHintType, HintType, hintType_)
  KL_TREE_STORED(TKlFieldType, MainTextType, mainTextType_)
  KL_TREE_STORED(bool, QuickEditMode, quickEditMode_)
  KL_TREE_STORED(int, ChangeDelay, changeDelay_)
  KL_TREE_STORED(bool, AutoResizeColumns, autoResizeColumns_)
  KL_TREE_STORED(bool, DragAllowed, dragAllowed_)
  KL_TREE_STORED(int, DragExpandDelay, dragExpandDelay_)
  KL_TREE_STORED(TDragImgMode, DragImageMode, dragImageMode_)
  KL_TREE_STORED(int, DragScrollInterval, dragScrollInterval_)
  KL_TREE_STORED(bool, ExpandOnDblClick, expandOnDblClick_)
  KL_TREE_STORED(bool, ExpandOnDragOver, expandOnDragOver_)
  KL_TREE_STORED(bool, HideHintOnMove, hideHintOnMove_)
  KL_TREE_STORED(int, InplaceEditorDelay, inplaceEditorDelay_)
  KL_TREE_STORED(int, LineHintTimeout, lineHintTimeout_)
  KL_TREE_STORED(TLineHintType, LineHintType, lineHintType_)
  KL_TREE_STORED(bool, RightClickSelect, rightClickSelect_)
  KL_TREE_STORED(bool, ScrollBackground, scrollBackground_)
  KL_TREE_STORED(TSTSelModes, SelectionMode, selectionMode_)
  KL_TREE_STORED(bool, UseSystemHintColors, useSystemHintColors_)

  // --- the frame
  kl::TKlFlatBorderType ActiveBorderType() const { return activeBorderType_; }
  // One of the two types handed to KlTreeBorderType through TKlTreeBorderInput. This one counts
  // while the tree is focused or hovered, so a change made while the tree is inactive may have
  // nothing to show yet.
  void SetActiveBorderType(kl::TKlFlatBorderType Value);
  kl::TKlFlatBorderType InactiveBorderType() const { return inactiveBorderType_; }
  void SetInactiveBorderType(kl::TKlFlatBorderType Value);
  bool Flat() const { return flat_; }
  void SetFlat(bool Value);
  bool FlatFocusedScrollbars() const { return flatFocusedScrollbars_; }
  void SetFlatFocusedScrollbars(bool Value);
  // The whole window with its frame, at once (single border only).
  void RedrawBorder();
  void DrawBorder();
  void DrawBorderOnDC(HDC DC);
  // Meant for draw handlers, which can ask here for the colours of the row they are called for.
  // Outside row painting the pair is just what the last painted row left behind, or clWindow and
  // clWindowText if no row has been painted.
  TColor CurRowBkColor() const { return curRowBkColor_; }
  TColor CurRowTextColor() const { return curRowTextColor_; }
  // The tree's or the view's window has the keyboard focus.
  bool Focused() override;
  // The hover half of what makes the frame active; Focused is the other half. Either one is enough
  // for the active look.
  bool MouseInside() const { return mouseInside_; }

  // --- the rest of the published settings
  void SetAdjustMultilineHeight(bool Value);
  // Copies the picture into the tree's own bitmap, so Value stays with the caller. No refresh is
  // done here, which leaves it to the bitmap's change notification. The setters of the plus, minus
  // and leaf pictures work the same way, while the check box and radio button glyphs go through
  // writers of their own.
  void SetBackground(TBitmap* Value) { background_->Assign(Value); }
  kl::TKlBkGndType BackgroundType() const { return backgroundType_; }
  void SetBackgroundType(kl::TKlBkGndType Value);
  bool BarStyleVerticalLines() const { return barStyleVerticalLines_; }
  void SetBarStyleVerticalLines(bool Value);
  bool ChangeStateImage() const { return changeStateImage_; }
  void SetChangeStateImage(bool Value);
  void SetCheckBoxGlyph(TBitmap* Value);
  void SetRadioButtonGlyph(TBitmap* Value);
  void SetPlusPicture(TBitmap* Value) { plusPicture_->Assign(Value); }
  void SetMinusPicture(TBitmap* Value) { minusPicture_->Assign(Value); }
  void SetLeafPicture(TBitmap* Value) { leafPicture_->Assign(Value); }
  TColor DragRectAcceptColor() const { return dragRectAcceptColor_; }
  void SetDragRectAcceptColor(TColor Value);
  TColor DragRectDenyColor() const { return dragRectDenyColor_; }
  void SetDragRectDenyColor(TColor Value);
  TDragTargetDraw DragTrgDrawMode() const { return dragTrgDrawMode_; }
  void SetDragTrgDrawMode(TDragTargetDraw Value);
  bool DrawFocusRect() const { return drawFocusRect_; }
  void SetDrawFocusRect(bool Value);
  TColor FocusedSelectColor() const { return focusedSelectColor_; }
  void SetFocusedSelectColor(TColor Value);
  TColor FocusedSelectTextColor() const { return focusedSelectTextColor_; }
  void SetFocusedSelectTextColor(TColor Value);
  TColor HideSelectColor() const { return hideSelectColor_; }
  void SetHideSelectColor(TColor Value);
  TColor HideSelectTextColor() const { return hideSelectTextColor_; }
  void SetHideSelectTextColor(TColor Value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool Value);
  TColor GradientStartColor() const { return gradientStartColor_; }
  void SetGradientStartColor(TColor Value);
  TColor GradientEndColor() const { return gradientEndColor_; }
  void SetGradientEndColor(TColor Value);
  TColor HorzDivLinesColor() const { return horzDivLinesColor_; }
  void SetHorzDivLinesColor(TColor Value);
  TColor VertDivLinesColor() const { return vertDivLinesColor_; }
  void SetVertDivLinesColor(TColor Value);
  // Copies the content of the other collection into the tree's own one and leaves items_ pointing
  // to the same object. Pointers to single items taken earlier should be fetched again afterwards,
  // because an assignment may replace the items.
  void SetItems(TKlTreeItems* Value) { items_->Assign(Value); }
  void SetMainTreeColumn(int Value);
  int MultiSelectLevel() const { return multiSelectLevel_; }
  void SetMultiSelectLevel(int Value);
  bool NoBlendSelected() const { return noBlendSelected_; }
  void SetNoBlendSelected(bool Value);
  bool PlusMinusTransparent() const { return plusMinusTransparent_; }
  void SetPlusMinusTransparent(bool Value);
  bool RightAlignedText() const { return rightAlignedText_; }
  void SetRightAlignedText(bool Value);
  bool RightAlignedTree() const { return rightAlignedTree_; }
  void SetRightAlignedTree(bool Value);
  bool RowHotTrack() const { return rowHotTrack_; }
  void SetRowHotTrack(bool Value);
  TColor TrackColor() const { return trackColor_; }
  void SetTrackColor(TColor Value);
  bool UnderlineTracked() const { return underlineTracked_; }
  void SetUnderlineTracked(bool Value);
  bool ShowRootButtons() const { return showRootButtons_; }
  void SetShowRootButtons(bool Value);
  void SetShowEmptyImages(bool Value);
  bool ShowEmptyImages2() const { return showEmptyImages2_; }
  void SetShowEmptyImages2(bool Value);
  bool StripedItems() const { return stripedItems_; }
  void SetStripedItems(bool Value);
  TColor StripedOddColor() const { return stripedOddColor_; }
  void SetStripedOddColor(TColor Value);
  TColor StripedEvenColor() const { return stripedEvenColor_; }
  void SetStripedEvenColor(TColor Value);
  bool VerticalLinesLong() const { return verticalLinesLong_; }
  void SetVerticalLinesLong(bool Value);
  // Settings that live in the header.
  TColor HeaderActiveFilterColor() const { return header_->ActiveFilterColor(); }
  void SetHeaderActiveFilterColor(TColor Value) { header_->SetActiveFilterColor(Value); }
  TColor HeaderFilterColor() const { return header_->FilterColor(); }
  void SetHeaderFilterColor(TColor Value) { header_->SetFilterColor(Value); }
  bool HeaderFlat() const { return header_->Flat(); }
  void SetHeaderFlat(bool Value) { header_->SetFlat(Value); }
  kl::TKlImageForm* HeaderImageForm() const { return header_->ImageForm(); }
  void SetHeaderImageForm(kl::TKlImageForm* Value) { header_->SetImageForm(Value); }
  TCustomImageList* HeaderImages() const { return header_->Images(); }
  void SetHeaderImages(TCustomImageList* Value) { header_->SetImages(Value); }
  bool HeaderInvertSortArrows() const { return header_->InvertSortArrows(); }
  void SetHeaderInvertSortArrows(bool Value) { header_->SetInvertSortArrows(Value); }
  bool HeaderWrapCaptions() const { return header_->WrapCaptions(); }
  void SetHeaderWrapCaptions(bool Value) { header_->SetWrapCaptions(Value); }
  bool LockHeaderHeight() const { return header_->LockHeight(); }
  void SetLockHeaderHeight(bool Value) { header_->SetLockHeight(Value); }
  bool MoveColumnOnDrag() const { return header_->MoveOnDrag(); }
  void SetMoveColumnOnDrag(bool Value) { header_->SetMoveOnDrag(Value); }
  bool StickyHeaderSections() const { return header_->StickySections(); }
  void SetStickyHeaderSections(bool Value) { header_->SetStickySections(Value); }
  bool DraggableSections() const { return header_->AllowDrag(); }
  void SetDraggableSections(bool Value) { header_->SetAllowDrag(Value); }
  TComponent* HeaderPopupMenu() const { return header_->PopupMenu(); }
  void SetHeaderPopupMenu(TComponent* Value) { header_->SetPopupMenu(Value); }

  // --- events
  TOnChangingEvent OnChanging;
  // Handlers are public members and may be unassigned, so raise them through the Do methods and
  // the View forwarders, not directly. Going through the virtual dispatchers also gives subclasses
  // their chance to take part.
  TNotifyEvent OnClick, OnDblClick, OnEnter, OnExit;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TEndDragEvent OnViewEndDrag;  // the view's end of a drag
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseEvent OnMouseDown, OnMouseUp, OnHeaderMouseDown;
  TMouseMoveEvent OnMouseMove;
  TStartDragEvent OnStartDrag;
  TColumnNotifyEvent OnHeaderColumnResize, OnHeaderColumnClick, OnHeaderSectionAutoSize,
      OnHeaderSectionFilterCall;
  THeaderColumnDrawEvent OnHeaderColumnDraw;
  TOnItemChangeEvent OnItemChange;
  TOnItemEvent OnItemChecked, OnItemExpand, OnItemCollapse, OnItemDeletion, OnItemSelectedChange,
      OnItemPreDraw;
  // CanProcess is passed by reference and comes in with the caller's proposal. A handler that
  // wants to stop the step sets it to false; one that does not care leaves it alone, so it must
  // not be assigned without need.
  TOnItemExpandingEvent OnItemExpanding, OnItemCollapsing;
  TNotifyEvent OnItemFocused, OnHeaderResize, OnSortBegin, OnSortEnd, OnAfterSelectionChange;
  TItemPostDrawEvent OnItemPostDraw;
  TItemDrawEvent OnItemDraw;
  TOnCompareItems OnCompareItems;
  TOnPicDrawEvent OnItemPicDraw, OnItemPicDraw2;
  THotTrackEvent OnHotTrack;
  TOnScrollEvent OnScroll;
  // Both handlers get the raw stream and no length. A load handler should therefore read exactly
  // what the save handler wrote, for example eight bytes for eight bytes; otherwise whatever is
  // read next from the stream starts at the wrong place.
  TItemSaveEvent OnItemSave, OnItemLoad;
  TCellStyleSaveEvent OnCellStyleSave, OnCellStyleLoad;
  TTryEditEvent OnTryEdit;
  TColumnMoveEvent OnHeaderColumnMove;
  THeaderLookupEvent OnHeaderLookup;
  THeaderLookupDoneEvent OnHeaderLookupDone;
  THeaderSectionNotifyEvent OnHeaderSectionExpand, OnHeaderSectionCollapse;
  THeaderMeasureEvent OnHeaderSectionMeasure;
  TMeasureItemPartEvent OnMeasureItemPart;
  TOleDragFinishEvent OnOleDragFinish;
  TOleDragStartEvent OnOleDragStart;
  kl::TTargetDragEvent OnOleTargetDrag;
  kl::TTargetDropEvent OnOleTargetDrop;
  TInplaceEditorNeededEvent OnInplaceEditorNeeded;
  kl::TKlHTMLImageNeededEvent OnHTMLImageNeeded;
  TVirtualTextNeededEvent OnVirtualTextNeeded;
  TVirtualHintNeededEvent OnVirtualHintNeeded;
  TVirtualValueNeededEvent OnVirtualValueNeeded;
  TVirtualStyleNeededEvent OnVirtualStyleNeeded;
  kl::TKlScrollHintNeededEvent OnVertScrollHintNeeded, OnHorzScrollHintNeeded;
  kl::TKlScrollDrawPartEvent OnVertScrollDrawPart, OnHorzScrollDrawPart;
  TKlUnassignedEvent1 OnUnassignedEvent1;
  TKlUnassignedEvent2 OnUnassignedEvent2;
  TKlUnassignedEvent3 OnUnassignedEvent3;

  // --- event dispatchers
  virtual bool DoChanging(TKlTreeItem* Item);
  void DoItemChange(TKlTreeItem* Item, TItemChangeMode ChangeMode) override;
  // Asks before the branch opens and can still stop it, whereas DoItemExpand reports after the
  // fact and has no way to refuse. Collapsing has the same pair of question and report.
  void DoItemExpanding(TKlTreeItem* Item, bool& CanProcess) override;
  void DoItemCollapsing(TKlTreeItem* Item, bool& CanProcess) override;
  void DoItemExpand(TKlTreeItem* Item) override;
  void DoItemCollapse(TKlTreeItem* Item) override;
  virtual void DoItemChecked(TKlTreeItem* Item);
  virtual void DoItemFocused();
  void DoItemSelectedChange(TKlTreeItem* Item) override;
  void DoItemDeletion(TKlTreeItem* Item) override;
  void DoItemSave(TKlTreeItem* Item, TStream* Stream) override;
  void DoItemLoad(TKlTreeItem* Item, TStream* Stream) override;
  // Tells the items whether OnCellStyleSave has a handler, without raising the event. Saving and
  // loading are asked separately, so a tree can have one handler without the other; assign both if
  // the stream is to be read back.
  bool HasCellStyleSave() override { return OnCellStyleSave.Assigned(); }
  void DoCellStyleSave(TKlTreeItem* Item, TStream* Stream, TKlCellStyle* Style) override;
  bool HasCellStyleLoad() override { return OnCellStyleLoad.Assigned(); }
  void DoCellStyleLoad(TKlTreeItem* Item, TStream* Stream, TKlCellStyle* Style) override;
  void DoSortBegin() override;
  void DoSortEnd() override;
  int DoCompareItems(TKlTreeItem* Item1, TKlTreeItem* Item2) override;
  virtual void DoHeaderColumnDraw(TObject* Sender, TCanvas* Canvas, kl::TKlHeaderSection* Section,
                                  const TRect& R, bool Pressed);
  virtual void DoHeaderColumnResize(int SectionIndex);
  virtual void DoHeaderColumnClick(int SectionIndex);
  virtual void DoHeaderColumnMove(kl::TKlHeaderSection* Section, int OldPos, int NewPos);
  virtual void DoHeaderResize();
  virtual void DoHeaderLookup(kl::TKlHeaderSection* Section, AnsiString& Text);
  virtual void DoHeaderLookupDone(kl::TKlHeaderSection* Section, const AnsiString& Text,
                                  bool Accepted);
  virtual void DoHeaderSectionExpand(kl::TKlHeaderSection* Section);
  virtual void DoHeaderSectionCollapse(kl::TKlHeaderSection* Section);
  virtual void DoHeaderSectionMeasure(kl::TKlHeaderSection* Section, TPoint& Size);
  virtual void DoHeaderSectionAutoSize(int SectionIndex);
  virtual void DoHotTrack(TKlTreeItem* OldItem, TKlTreeItem* NewItem);
  virtual void DoScroll(TScrollBarKind ScrollBarKind, int ScrollCode);
  virtual void DoMeasureItemPart(TKlTreeItem* Item, int PartIndex, TPoint& Size);
  virtual void DoItemDraw(TKlTreeItem* Item, TCanvas* Surface, const TRect& R, int SectionIndex);
  virtual void DoItemPostDraw(TCanvas* Canvas, TKlTreeItem* Item, const TRect& ItemRect,
                              bool& DrawFocusRect);
  // OLE drags over the view, in tree coordinates.
  virtual void DoOleTargetDrag(TDragState State, kl::TOleDragObject* Source, TShiftState Shift,
                               int X, int Y, kl::TDragType& DragType);
  virtual void DoOleTargetDrop(kl::TOleDragObject* Source, TShiftState Shift, int X, int Y,
                               kl::TDragType& DragType);
  // The handler hands over one reference to each object it supplies.
  virtual void DoOleDragStart(IDataObject*& DataObj, IDropSource*& DropSource,
                              kl::TDragTypes& OkEffects);
  // Effect is one single kind, while an OLE drag loop reports a bit mask. KlDropEffectToDragType
  // makes the choice between them: 3, which is copy 1 plus move 2, becomes move, and 5, which is
  // copy 1 plus link 4, becomes link. Result is the loop's own return code and tells apart a drop
  // from a cancelled or failed drag.
  virtual void DoOleDragFinish(kl::TDragType Effect, HRESULT Result);
  virtual void DoAfterSelectionChange();
  // Turns the by-reference Text of the event into a return value. In virtual mode the text comes
  // from the handler and not from the item, so measuring and painting can both ask for it. If the
  // answer changes, the measured widths do not know; the change has to be reported so that
  // MarkContentWidth and the repaint marks are set.
  WideString DoVirtualTextNeeded(TKlTreeItem* Item, int SectionIndex) override;
  WideString DoVirtualHintNeeded(TKlTreeItem* Item) override;
  void DoVirtualValueNeeded(TKlTreeItem* Item, int SectionIndex, int VarType,
                            Variant& Value) override;
  virtual void DoVirtualStyleNeeded(TKlTreeItem* Item, int SectionIndex, TKlCellStyle* Style);
  virtual void DoTryEdit(TKlTreeItem* Item, int SectionIndex, TKlFieldType& CellType,
                         bool& CanEdit);
  // Editor comes back by reference: the handler supplies the editor to use for the cell.
  // SupposedFieldType is the kind of field the tree expects, which a handler can use to choose
  // among several editors.
  virtual void DoInplaceEditorNeeded(TKlTreeItem* Item, int SectionIndex,
                                     TKlFieldType SupposedFieldType, TKlTreeInplaceEditor*& Editor);
  virtual int DoGetPicture(TKlTreeItem* Item);
  virtual int DoGetPicture2(TKlTreeItem* Item);
  virtual void DoUnassignedEvent1(int Value);
  virtual void DoUnassignedEvent2(TKlTreeItem* Item, int Value, bool& Flag);
  virtual void DoUnassignedEvent3(TKlTreeItem* Item, int Value, bool& Flag);

  // --- the rest of what the items ask of the tree
  void MarkUpdateNeeded() override { updateNeeded_ = true; }
  // No real width is negative, so -1 stands for not measured. Marking costs nothing, and a hundred
  // changes in a row still lead to one new measurement when the width is next needed.
  void MarkContentWidth() override { view_->FContentWidth = -1; }
  // Sets a flag and moves a counter, and the two answer different questions. The flag says that
  // the row list must be rebuilt. The counter moves on each call, also when the flag is already
  // set, so two marks take it from 7 to 9; code that remembers the generation of a result can tell
  // that it is outdated even after the flag has been cleared.
  void MarkRowsStale() override {
    view_->FRowsStale = true;
    ++view_->FLayoutGeneration;
  }
  // Weaker than MarkRowsStale as far as the flag goes, because it asks for the shown items to be
  // counted again and not for new rows. It moves the same counter, since a different count also
  // makes results taken from the old layout outdated.
  void MarkRecountVisible() override {
    view_->FRecountVisible = true;
    ++view_->FLayoutGeneration;
  }
  // The two repaint marks leave FLayoutGeneration alone: they concern pixels and not the position
  // of rows, so remembered layout results stay usable. A change that moves rows needs
  // MarkRowsStale or MarkRecountVisible as well.
  void MarkRepaintAll() override { view_->FRepaintAll = true; }
  void MarkRepaintRows() override { view_->FRepaintRows = true; }
  // Can just set the flag and not clear it, so a request made anywhere in a bracket cannot be
  // withdrawn by a later caller. Repeated requests fall together into one sort.
  // SetColumnsAutoSizePending follows the same rule.
  void SetSortPending() override { sortPending_ = true; }
  bool SortPending() const { return sortPending_; }
  void SetColumnsAutoSizePending() override { columnsAutoSizePending_ = true; }
  bool ColumnsAutoSizePending() const { return columnsAutoSizePending_; }
  void CalcTreeWidth() override { view_->CalcTreeWidth(); }
  TSize MeasureCell(TKlTreeItem* Item, int SectionIndex) override;
  // If the definition uses these parameter names, SortMode and SortType hide the tree's methods of
  // the same names in its body. The values compared with are then the caller's, which is what lets
  // an extra sort section use its own mode and type instead of the tree's settings.
  int CompareItemValues(TKlTreeItem* Item1, TKlTreeItem* Item2, int SortMode, TSortTypes SortType,
                        int SectionIndex) override;
  void AutoSizeColumn(int SectionIndex) override;
  // Links a column's kind of content to the way it is compared: SectionFieldType gives the field
  // type, this turns it into a sort type, and CompareItemValues takes that as its SortType.
  TSortTypes FieldTypeToSortType(TKlFieldType FieldType) override;
  TKlTreeItem* GetItemFocused() override { return view_->FFocused; }
  void SetSelectionChanged() override { selectionChanged_ = true; }
  // A counter, so suppressed stretches may be nested: 0, 1, 2, 1, 0. Every Begin needs its End, on
  // early returns and exceptions too. Nothing here limits the value: a missing End leaves it above
  // zero for good, and an End too many makes it negative, after which the next Begin brings it
  // just to zero.
  void BeginEventSuppression() override { ++eventSuppression_; }
  void EndEventSuppression() override { --eventSuppression_; }
  // Looks in the view's row list as it stands and does not rebuild it. After MarkRowsStale and
  // before the rebuild the answer can be the item's old place, so do not use it to compute
  // positions in that stretch.
  int RowIndexOf(TKlTreeItem* Item) override { return view_->FRows->IndexOf(Item); }
  TRect ViewItemRect(int RowIndex) override { return view_->GetItemRect(RowIndex); }
  void InvalidateViewRect(const TRect& Rect) override;
  void UpdateView() override;
  TKlTreeItem* ViewSelected() override { return view_->FSelected; }
  // Writes the bare pointer: no event is raised, and neither selection_ nor the item's own state
  // is touched. It is meant for code that keeps those in step itself; everything else should use
  // SetSelected.
  void SetViewSelected(TKlTreeItem* Value) override { view_->FSelected = Value; }
  // The adapter is a member of the tree, so the returned interface lives exactly as long as the
  // tree and must not be deleted by the caller.
  IKlHTMLDataRenderer* Renderer() override { return &rendererAdapter_; }
  // To be called before an item's memory goes away. With a delayed focus change the item may still
  // wait in pendingFocused_, and the change timer could fire after the item has been freed;
  // clearing the pointer first leaves the timer nothing stale to report. The view then drops its
  // own references. A new field that holds an item pointer has to be cleared here as well.
  void ViewForgetItem(TKlTreeItem* Item) override {
    if (pendingFocused_ == Item) pendingFocused_ = nullptr;
    view_->ForgetItem(Item);
  }
  // Takes the item out of the row list and nothing more. Rows below it move up by one index, so
  // positions and counts taken before the call no longer fit.
  void RemoveRow(TKlTreeItem* Item) override { view_->FRows->Remove(Item); }
  int VisibleCount() override;
  int SectionCount() override { return header_->Sections()->Count(); }
  int SectionLeft(int SectionIndex) override;
  int SectionRight(int SectionIndex) override;
  TKlFieldType SectionFieldType(int SectionIndex) override;
  TKlSSortMode SectionSortMode(int SectionIndex) override;
  // The tree stores this number, and others work it out. The writer takes the new total and not a
  // step, so to raise it by one a caller passes SortLockCount() + 1. MultilineCount and
  // HiddenCount work the same way, and none of the three writers checks for a negative value.
  int SortLockCount() override { return sortLockCount_; }
  void SetSortLockCount(int Value) override { sortLockCount_ = Value; }
  // The qualifier is essential: a plain Font() in this body would call this same method again
  // without end. The override exists so that the items can reach the control's font through the
  // host interface.
  TFont* Font() override { return TControl::Font(); }
  int MultilineCount() override { return multilineCount_; }
  void SetMultilineCount(int Value) override { multilineCount_ = Value; }
  int HiddenCount() override { return hiddenCount_; }
  void SetHiddenCount(int Value) override { hiddenCount_ = Value; }
  TKlList* AllItems() override { return allItems_; }
  bool IsLoading() override { return ComponentState().Contains(csLoading); }
  bool IsDestroying() override { return ComponentState().Contains(csDestroying); }

  // --- focus and selection (KlTreeSelection.cpp)
  // Moves the focus to Item (nil: none). OnChanging may refuse a change that
  // is not Forced; then the focused item is selected again. With Delayed and
  // a ChangeDelay, OnItemFocused waits for the change timer. True when the
  // focus moved.
  virtual bool DoSetFocusedEx(TKlTreeItem* Item, bool Forced, bool Delayed);
  void DoSetFocused(TKlTreeItem* Value, bool Forced) override;
  // Asks for an unforced change, so OnChanging may refuse it. After the call the focused item need
  // not be Value; read GetItemFocused if the outcome matters, or use DoSetFocused with Forced set
  // where the move must happen.
  void SetItemFocused(TKlTreeItem* Value) override { DoSetFocused(Value, false); }
  // The selected item: the single selection, or the anchor of a range with
  // MultiSelect. Writing it without MultiSelect focuses the item.
  TKlTreeItem* GetSelected();
  void SetSelected(TKlTreeItem* Value) override;
  int GetSelectedCount() override;
  // The selected item after Previous (nil: the first), in selection order.
  virtual TKlTreeItem* GetNextSelected(TKlTreeItem* Previous);
  // List becomes the selected items.
  virtual void AllSelected(TKlList* List);
  // The operations below do nothing without MultiSelect. IncludeHidden takes
  // items inside collapsed branches and items the filter hides too.
  virtual void SelectAll();
  // IncludeHidden is one switch for two conditions, since it covers items in collapsed branches
  // and items the filter hides. With it set, items can become selected that the user does not see,
  // which matters before an action on the whole selection such as a deletion.
  virtual void SelectAllEx(bool IncludeHidden);
  virtual void InvertSelection();
  virtual void InvertSelectionEx(bool IncludeHidden);
  // Items the filter hides stay selected unless IncludeHidden.
  virtual void DeselectAll();
  virtual void DeselectAllEx(bool IncludeHidden);
  // Selects the items from From to To in the list of all items (nil: the
  // first item), disabled ones only with IncludeDisabled or IgnoreEnabled.
  virtual void SelectRange(TKlTreeItem* From, TKlTreeItem* To);
  virtual void SelectRangeEx(TKlTreeItem* From, TKlTreeItem* To, bool IncludeDisabled);
  // As SelectRangeEx; while the filter applies (FilteredVisibility without
  // IncludeHidden) only shown items, and the higher end is left out.
  virtual void SelectRange2(TKlTreeItem* From, TKlTreeItem* To, bool IncludeHidden);
  // With the filter applying, From at index 2 and To at index 5 select the shown items among 2, 3
  // and 4, but not 5. SelectRangeEx with the same ends takes 5 too. A caller that wants the end
  // item selected under a filter has to select it separately.
  virtual void SelectRange2Ex(TKlTreeItem* From, TKlTreeItem* To, bool IncludeHidden,
                              bool IncludeDisabled);
  // Moves focus, selection, hot item and drop target off items the filter
  // hides; handlers cannot refuse its moves.
  void ApplyFilterVisibility() override;

 private:
  // A scroll bar's hiding changed: the tree lays its parts out again.
  void ScrollBarHidingChanged();
  // Walks the items and runs Step for each one that passes. The public IncludeHidden is split in
  // two here: SkipHidden concerns the filter and SkipCollapsed the closed branches, so a caller
  // can leave out one group and keep the other. Step should not add or delete items, because the
  // walk is still using the list.
  void WalkItems(bool SkipHidden, bool SkipCollapsed,
                 const std::function<void(TKlTreeItem*)>& Step);
  // Serves selecting and inverting with one walk, and Invert tells which of them is wanted. A rule
  // about which items may be selected therefore has to be changed in one place for both.
  void SelectItems(bool SkipHidden, bool SkipCollapsed, bool Invert);
  bool MaySelect(TKlTreeItem* Item, bool IncludeDisabled);
  void SelectForced(TKlTreeItem* Item);

 public:
  // --- sorting, whole-tree operations and the header lookup
  // (KlTreeSorting.cpp)
  // Ties of the sort column are broken by the extra sort sections in list
  // order, each compared by its field type and its own sort mode.
  void CompareBySection(TKlTreeItem* Item1, TKlTreeItem* Item2, int& Result,
                        kl::TKlHeaderSection* Section);
  // SortNow sorts at once, or at the end of an open update bracket.
  void AddSortSection(int SectionIndex, bool SortNow);
  // SortNow false changes the list of sections and leaves the items where they are. When several
  // sections are added or removed in a row, pass false for all but the last, and the tree is
  // sorted once instead of each time.
  void RemoveSortSection(int SectionIndex, bool SortNow);
  virtual void FullExpand();
  virtual void FullCollapse();
  // One line per item in display order: (level - 1) blanks, the text, CR LF,
  // in the system code page.
  virtual void SaveStringsToStream(TStream* Stream);

  // --- settings storage and virtual mode (KlTreeStorage.cpp)
  // The font, the sort settings and the header's layout under the key
  // \<owning form's name>\<StoragePath> of Storage; the store's current key
  // stays. Nothing without Storage.
  virtual void SaveToStorage();
  // Finds its values under the key that SaveToStorage built from the form's name and StoragePath.
  // With a form named MainForm and the start value of the path, that is \MainForm\Tree. If the
  // form is renamed or StoragePath changed between saving and loading, the old values stay under
  // the old key and are not found.
  virtual void LoadFromStorage();
  // Switching drops the items' texts and styles, or gives them empty ones.
  void SetVirtualityLevel(TVirtualityLevel Value);

 private:
  void SortSectionsChanged(bool SortNow);
  AnsiString AttachHeaderStorage();

 protected:
  // The view reaches into the protected part of the tree, just as the tree's inline methods use
  // the view's F fields. Neither class can change these members alone.
  friend class TKlTreeView;

  // Factories: subclasses give the tree their own kinds of parts.
  virtual TKlTreeItems* CreateItems();
  // Lets a subclass that just needs another item class override CreateItems and return the result
  // of this call with that class, without writing a collection of its own.
  TKlTreeItems* CreateItemsExt(TKlTreeItemClass ItemClass);
  virtual kl::TCustomKlHeader* CreateHeader();
  virtual TKlTreeView* CreateView();

  // The framework reports here, with opRemove, that a component is being destroyed. The borrowed
  // pointers images_, images2_, imageForm_ and storage_ have to be compared with AComponent and
  // set to nil, or they would point to freed memory. A new setting that refers to another
  // component belongs in this check.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWindowHandle(const TCreateParams& Params) override;
  // The framework runs this whenever the window is made, and that can happen more than once,
  // because some changes of style make it build the window again. CreateParams and
  // CreateWindowHandle are called on the way. Whatever lives in the window and not in the control,
  // such as the ranges of its own scroll bars, is gone then and must be given again.
  void CreateWnd() override;
  // C++ has no message table like the original framework language, so declaring a WM method is not
  // enough: a handler that does not override one of the base class must be called from here to
  // receive its message.
  void Dispatch(TMessage& Message) override;
  WideString GetThemedClassName() override { return L"TREEVIEW"; }
  void CMCtl3DChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;

  // Forwarders of the view's events, in tree client coordinates.
  void ViewClick(TObject* Sender);
  void ViewDblClick(TObject* Sender);
  void ViewDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  void ViewDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
  void ViewEndDrag(TObject* Sender, TObject* Target, int X, int Y);
  void ViewEnter(TObject* Sender);
  void ViewExit(TObject* Sender);
  // Key is a reference all the way from the view to the tree's OnKeyDown handler. A handler that
  // sets it to 0 thereby tells the view that the key has been dealt with, so the value must not be
  // copied on the way.
  void ViewKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void ViewKeyPress(TObject* Sender, char& Key);
  void ViewKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift);
  // The view reports points relative to itself. If its top left corner is at (0, 20) in the tree,
  // a click at (5, 5) in the view has to reach the tree's handlers as (5, 25). GetItemAt expects
  // tree coordinates as well, so a handler can pass on what it was given.
  void ViewMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ViewMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ViewMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ViewStartDrag(TObject* Sender, TDragObject*& DragObject);
  void ViewMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos,
                      bool& Handled);
  void ViewMouseWheelDown(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled);
  void ViewMouseWheelUp(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled);
  void DoHTMLImageNeeded(TObject* Sender, const WideString& Src, TBitmap*& Image);

  // Header handlers.
  void HeaderResizeNotify(TObject* Sender);
  // The header speaks of sections, while some of the tree's events carry an index. This handler
  // and those for click and automatic sizing stand between the two, as DoHeaderColumnResize,
  // DoHeaderColumnClick and DoHeaderSectionAutoSize take a SectionIndex. Events that pass the
  // section itself need no such step.
  void HeaderSectionResize(TObject* Sender, kl::TKlHeaderSection* Section);
  void HeaderSectionClick(TObject* Sender, kl::TKlHeaderSection* Section);
  // The tree names columns by number in mainTreeColumn_, sortSection_ and selectColumn_, which
  // makes a deletion delicate: once section 1 is gone, the column that was number 3 is number 2,
  // and a stored 3 means its neighbour or nothing at all.
  void HeaderSectionDelete(TObject* Sender, kl::TKlHeaderSection* Section);
  void HeaderMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void HeaderSectionMove(TObject* Sender, kl::TKlHeaderSection* Section, int OldPos, int NewPos);
  void HeaderSectionShowHide(TObject* Sender, kl::TKlHeaderSection* Section);
  void HeaderSectionChange(TObject* Sender, kl::TKlHeaderSection* Section,
                           kl::TSectionChangeMode Change);
  void HeaderSectionCreate(TObject* Sender, kl::TKlHeaderSection* Section);
  void HeaderSectionLookup(TObject* Sender, kl::TKlHeaderSection* Section, AnsiString& Text);
  void HeaderSectionLookupDone(TObject* Sender, kl::TKlHeaderSection* Section,
                               const AnsiString& Text, bool Accepted);
  void HeaderSectionExpand(TObject* Sender, kl::TKlHeaderSection* Section);
  void HeaderSectionCollapse(TObject* Sender, kl::TKlHeaderSection* Section);
  void HeaderSectionAutoSize(TObject* Sender, kl::TKlHeaderSection* Section);
  void HeaderSectionFilterCall(TObject* Sender, kl::TKlHeaderSection* Section);
  void HeaderSectionMeasure(TObject* Sender, kl::TKlHeaderSection* Section, TPoint& Size);
  void HeaderDrawSection(TObject* Sender, TCanvas* Canvas, kl::TKlHeaderSection* Section, TRect R,
                         bool Pressed);

  // Handlers of the owned objects.
  void ScrollBarMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ScrollBarStylesChange(TObject* Sender);
  void HorzScrollDrawPart(TObject* Sender, TCanvas* Canvas, const TRect& R,
                          kl::TKlScrollBarPart Part, bool Enabled, bool Focused, bool Pressed,
                          bool& DefaultDraw);
  void VertScrollDrawPart(TObject* Sender, TCanvas* Canvas, const TRect& R,
                          kl::TKlScrollBarPart Part, bool Enabled, bool Focused, bool Pressed,
                          bool& DefaultDraw);
  void HorzScrollHintNeeded(TObject* Sender, int TrackPosition, kl::TKlFString& Hint);
  virtual void VertScrollHintNeeded(TObject* Sender, int TrackPosition, kl::TKlFString& Hint);
  // Result: the bar's shown state changed.
  bool UpdateHorzScrollBar();
  // The result feeds the restart in UpdateScrollBars, because each bar takes room from the other
  // direction. Take a view of 100 by 100 with content 95 wide and 120 high: the vertical bar is
  // needed, and if it is 17 wide, 83 remain for the 95, so the horizontal bar is needed too. One
  // pass in a fixed order would miss that.
  bool UpdateVertScrollBar();
  // Gives a custom bar and the window's own bar the same range, page and
  // position.
  void SetScrollInfoFor(kl::TKlScrollBar* Bar, int SystemBar, int Range, int Page, int Position,
                        bool Forced);
  // What the window's own bars were last given (for which window), so that
  // the same values are not sent again: each sending costs a round trip to
  // the window system and a redrawn frame. systemBarsSent_ is set when a
  // sending redrew them.
  struct TSystemBarState {
    // Part of the comparison because a window made anew has a new handle and bars without any
    // range. The remembered numbers may still be equal then, but the handle differs, and so the
    // values are sent again.
    HWND Window = nullptr;
    UINT Mask = 0;
    int Max = 0;
    UINT Page = 0;
    int Position = 0;
  };
  // One entry for each of the window's own bars. SB_HORZ is 0 and SB_VERT is 1, so the Windows
  // constants fit as indexes into the array.
  TSystemBarState systemBars_[2];
  bool systemBarsSent_ = false;
  // Windows sends this to learn the client area inside the frame. It asks when the window changes
  // size or is told that its frame has changed, not on a repaint. A setting that alters the width
  // or the sides of the frame must therefore force the question, or the old client area stays in
  // use.
  void WMNCCalcSize(TMessage& Message);
  void WMNCHitTest(TMessage& Message);
  void WMNCPaint(TMessage& Message) override;
  // Focused counts the tree's and the view's window as one, yet each window gets its own focus
  // messages. When the focus passes from the tree to its view, WM_KILLFOCUS arrives here although
  // the control as a whole keeps the focus, so the two cases must be told apart by asking Focused.
  void WMSetFocus(TWMSetFocus& Message) override;
  void WMKillFocus(TWMKillFocus& Message) override;
  void WMEnable(TMessage& Message);
  void WMSizeFrame();
  // Entering or leaving with the mouse can switch the frame between ActiveBorderType and
  // InactiveBorderType, as hovering counts as active. While the tree has the focus the frame is
  // active anyway, and the move changes nothing about its type.
  void MouseFrameChange(bool Inside);
  void Paint() override;
  // One handler for WM_HSCROLL and WM_VSCROLL; Vertical tells which of the two arrived, since the
  // message parameters have the same layout in both.
  void WMScroll(TMessage& Message, bool Vertical);
  // This and the handlers down to BackgroundChange have the shape of a change notification. The
  // inline setters of fonts and pictures just call Assign, so new line heights and repaints have
  // to come through here, which also covers a caller that edits the object in place.
  void FontChange(TObject* Sender);
  void HeaderFontChange(TObject* Sender);
  void ImageListChange(TObject* Sender);
  void ButtonPictureChange(TObject* Sender);
  void BackgroundChange(TObject* Sender);
  void ImageFormChange(TObject* Sender);
  // The end of a delayed focus change: the focus has moved already, the item waits in
  // pendingFocused_, and OnItemFocused comes when the timer fires. With the start value of
  // ChangeDelay that is half a second later, so fast movement through the tree need not raise the
  // event for each item passed.
  void ChangeTimerFired(TObject* Sender);
  // Line height after a change of font, images or pictures: mark L, and A
  // when the height shrank.
  void RefreshLineHeight();
  void ApplyFontToItems();
  void RefreshHTMLItems();
  void HeaderResize();

  // The caption renderer as the items see it.
  class TRendererAdapter : public IKlHTMLDataRenderer {
   public:
    explicit TRendererAdapter(TCustomKlTree* Tree) : tree_(Tree) {}
    // Data made here goes back through DestroyData and must not be deleted by the items, which
    // know just the interface and not how the renderer allocates.
    TKlHTMLData* CreateData() override;
    void DestroyData(TKlHTMLData* Data) override;
    void PrepareToData(TKlHTMLData* Data, const WideString& Text,
                       const TKlHTMLDataFormat& Format) override;

   private:
    TCustomKlTree* tree_;
  };

  // Takes the field itself by reference, so one routine serves images_ and images2_ and can
  // replace the pointer between detaching from the old list and attaching to the new one.
  void RelinkImageList(TCustomImageList*& AList, TCustomImageList* Value);
  bool IsActiveControl();
  void InvalidateView();
  // The tree with its children.
  void InvalidateAll();
  void RedrawTrackItem();
  void RedrawDropTarget();
  void AssignGlyph(TBitmap* Glyph, TBitmap* Value);
  void DeselectEveryItem();
  void GradientChanged();
  // Shared by ShowEmptyImages and ShowEmptyImages2. Field is a reference to the member to change,
  // so the old value can be compared with Value before it is overwritten.
  void SetEmptyImagesFlag(bool& Field, bool Value);

  // Measuring (one cell at a time, on the measuring font).
  TSize MeasureMainCell(TKlTreeItem* Item, int SectionIndex);
  TSize MeasureColumnCell(TKlTreeItem* Item, int SectionIndex);
  TSize MeasureText(TKlTreeItem* Item, const WideString& Text);
  TKlCellStyle* MeasureStyle(TKlTreeItem* Item, int SectionIndex);
  // Sets up the one shared measureFont_, so the choice lasts until the next cell is measured.
  // Select the font, measure at once, and let no other cell come between the two steps, or the
  // text is measured with the wrong font.
  void SelectMeasureFont(const AnsiString& Name, int Size, TFontStyles Style);
  void SelectCellFont(TKlTreeItem* Item, TKlCellStyle* Style);

 public:
  // The room the second and main images take before the text.
  int ImagesWidth(TKlTreeItem* Item);
  TFontStyles ItemFontStyle(TKlTreeItem* Item);
  // Owner-drawn by the section's style, the owner-draw mask or the item's
  // style; SectionIndex -1 is the main column.
  bool IsOwnerDrawnCell(TKlTreeItem* Item, int SectionIndex, const WideString& Text,
                        TKlCellStyle* Style);

 protected:
  // Borrowed from the caller of SetCellMeasurer and not freed by the tree. The tree's own measurer
  // is in ownMeasurer_, whose unique_ptr frees it; keeping the two apart prevents deleting
  // something that belongs to the caller.
  kl::TKlTextMeasurer* cellMeasurer_ = nullptr;
  std::unique_ptr<kl::TKlTextMeasurer> ownMeasurer_;
  TFont* measureFont_ = nullptr;

  // --- fields (owned objects first, then the settings)
  TKlTreeInplaceManager* inplaceManager_ = nullptr;
  TKlList* extraSortSections_ = nullptr;
  TKlList* allItems_ = nullptr;
  TKlList* selection_ = nullptr;
  TKlTreeItems* items_ = nullptr;
  TKlTreeView* view_ = nullptr;
  kl::TCustomKlHeader* header_ = nullptr;
  kl::TKlScrollBar* hScrollBar_ = nullptr;
  kl::TKlScrollBar* vScrollBar_ = nullptr;
  kl::TKlScrollBarStyles* hScrollBarStyles_ = nullptr;
  kl::TKlScrollBarStyles* vScrollBarStyles_ = nullptr;
  kl::TKlHTMLRender* render_ = nullptr;
  TTimer* changeTimer_ = nullptr;
  // The item whose OnItemFocused still waits for the timer, nil when none does. It is a borrowed
  // pointer, which ViewForgetItem clears when the item goes away.
  TKlTreeItem* pendingFocused_ = nullptr;
  TChangeLink* imageChangeLink_ = nullptr;
  kl::TImgFormChangeLink* imgFormLink_ = nullptr;
  TBitmap* plusPicture_ = nullptr;
  TBitmap* minusPicture_ = nullptr;
  TBitmap* leafPicture_ = nullptr;
  TBitmap* checkBoxGlyph_ = nullptr;
  TBitmap* radioButtonGlyph_ = nullptr;
  TBitmap* background_ = nullptr;
  TFont* headerFont_ = nullptr;
  kl::TKlDropTarget* dropTarget_ = nullptr;
  // Gets the tree while the tree is still being built: members are initialised in the order of
  // their declaration, and those below have no value yet. The adapter's constructor may therefore
  // store the pointer but must not call anything through it.
  TRendererAdapter rendererAdapter_{this};

  // The colours of the row being painted.
  TColor curRowBkColor_ = clWindow, curRowTextColor_ = clWindowText;
  int eventSuppression_ = 0;
  // Starts at -1, which no height can be, so that a recorded height of 0 remains distinct from
  // none recorded.
  int headerHeightWhileLoading_ = -1;
  int headerHeightInUse_ = 0;
  bool arranging_ = false;
  bool sortPending_ = false;
  bool inEndUpdate_ = false;
  bool updateNeeded_ = false;
  int sortLockCount_ = 0;
  int updateCount_ = 0;
  bool scrollBarUpdate_ = false;
  bool autoSizing_ = false;
  bool columnsAutoSizePending_ = false;
  bool selectionChanged_ = false;
  bool mouseInside_ = false;
  bool vertBarShown_ = false;
  bool horzBarShown_ = false;
  int topIndex_ = 0;
  int bottomIndex_ = 0;
  int hiddenCount_ = 0;
  int visibleCount_ = 0;
  int multilineCount_ = 0;
  int leftPosition_ = 0;
  int checkBoxSize_ = 15;

  // From here on come the start values of the settings. Changing one also changes each existing
  // tree whose stored form does not name that setting, so treat these values as part of the
  // control's contract.
  TColor stripedOddColor_ = clBtnShadow, stripedEvenColor_ = clBtnHighlight;
  bool stripedItems_ = false;
  TVirtualityLevel virtualityLevel_ = vlNone;
  TLineHintType lineHintType_ = lhtSmart;
  int lineHintTimeout_ = 3000;
  bool plusMinusTransparent_ = false;
  TColor trackColor_ = clHighlight;
  bool expandOnDragOver_ = false;
  TScrollStyle forcedScrollBars_ = ssNone;
  bool moveFocusOnCollapse_ = false;
  TKlHintType hintType_ = shtHintOrText;
  TColor gradientStartColor_ = clBlack, gradientEndColor_ = clBlack;
  int gradientSteps_ = 64;
  kl::TKlFlatBorderType activeBorderType_ = kl::fbtSunken;
  kl::TKlFlatBorderType inactiveBorderType_ = kl::fbtSunkenOuter;
  bool rowHotTrack_ = false;
  TColor focusedSelectColor_ = clHighlight, hideSelectColor_ = clBtnFace;
  TColor focusedSelectTextColor_ = clHighlightText, hideSelectTextColor_ = clBtnShadow;
  bool noBlendSelected_ = false, scrollBackground_ = false;
  kl::TKlBkGndType backgroundType_ = kl::bgtColorFill;
  bool adjustMultilineHeight_ = true, flatFocusedScrollbars_ = true, autoResizeColumns_ = true;
  bool hideFocusRect_ = false, showEmptyImages_ = false, showEmptyImages2_ = false;
  bool showRootButtons_ = true, underlineTracked_ = true, customCheckboxes_ = false;
  bool filteredVisibility_ = false;
  bool rightAlignedText_ = false, flat_ = false, rightAlignedTree_ = false;
  char pathSeparator_ = '\\';
  TPenStyle linesStyle_ = psDot;
  TColor linesColor_ = clBtnFace;
  bool deselectChildrenOnCollapse_ = false, drawFocusRect_ = true, barStyle_ = false;
  bool alwaysKeepFocus_ = false, alwaysKeepSelection_ = true, fullRowSelect_ = true;
  TKlDragType dragType_ = dtFramework;
  bool autoLookup_ = false;
  int selectColumn_ = -1;
  bool autoExpand_ = false;
  bool customPlusMinus_ = false, showColumns_ = false, showCheckboxes_ = false;
  kl::TKlImageForm* imageForm_ = nullptr;
  TKlIniFile* storage_ = nullptr;
  // Every tree starts with this path. Two trees on one form that both keep it save under the same
  // key, and the second save overwrites the first; give each its own StoragePath.
  AnsiString storagePath_ = "Tree";
  TDragImgMode dragImageMode_ = dimNever;
  bool hideHorzScrollBar_ = false, hideVertScrollBar_ = false;
  bool expandOnDblClick_ = true, hideHintOnMove_ = true;
  int sortSection_ = 0;
  TSortModes sortMode_ = smNone;
  TSortTypes sortType_ = stText;
  bool dragAllowed_ = false;
  TColor bkColor_ = clWindow, textColor_ = clWindowText;
  bool showButtons_ = true, showLines_ = true, showImages_ = true, showRoot_ = false;
  TColor lineHintColor_ = clWindow;
  THintModes lineHintMode_ = shmLong;
  TBorderStyle borderStyle_ = bsSingle;
  bool doInplaceEdit_ = true;
  bool barStyleVerticalLines_ = false, horizontalLines_ = false, verticalLines_ = false;
  bool scrollTracking_ = false, tracking_ = true, headerHotTrack_ = false;
  bool ownerDrawByColumn_ = true;
  WideString ownerDrawMask_ = L"~~@~~";
  TCustomImageList* images_ = nullptr;
  TCustomImageList* images2_ = nullptr;
  bool changeStateImage_ = false;
  int mainTreeColumn_ = 0;
  bool multiSelect_ = true;
  int multiSelectLevel_ = -1;
  bool rowSelect_ = true, hideSelection_ = false;
  // Zero until a height has been set or worked out, which autoLineHeight_ leaves to the tree. Code
  // that divides by LineHeight() to turn a y coordinate into a row has to expect the zero: with a
  // height of 16, y 40 is row 2, but with 0 the division fails.
  int lineHeight_ = 0;
  bool autoLineHeight_ = true;
  int itemIndent_ = 17;
  bool useCustomScrollBars_ = true;
  TSTSelModes selectionMode_ = smUsual;
  TSortDirs sortDir_ = sdAscend;
  bool hideHintOnTimer_ = false, useSystemHintColors_ = false;
  int dragExpandDelay_ = 500, changeDelay_ = 500;
  TDragTargetDraw dragTrgDrawMode_ = SelColorRect;
  TColor dragRectAcceptColor_ = clGreen, dragRectDenyColor_ = clRed;
  bool incrementalSearch_ = false, rightClickSelect_ = true, scrollbarOpposite_ = false;
  bool verticalLinesLong_ = true;
  kl::TKlBorderSides borderSides_ = kl::AllBorderSides;
  bool quickEditMode_ = false;
  TKlFieldType mainTextType_ = sftText;
  bool mouseFrameSelect_ = true;
  TColor vertDivLinesColor_ = clBtnFace, horzDivLinesColor_ = clBtnFace;
  int dragScrollInterval_ = 100;
  bool showLeafButton_ = false, explorerEditMode_ = false;
  bool ignoreEnabled_ = false;
  int inplaceEditorDelay_ = 500;
  bool headerUseTreeFont_ = true, keepSelectionWithinLevel_ = false, autoCollapse_ = false;

  // --- line hints and drag and drop (KlTreeHints.cpp, KlTreeDrag.cpp)
 public:
  TOnShowHintEvent OnShowLineHint;
  TDragTargetChangeEvent OnDragTargetChange;
  virtual void DoShowLineHint(TKlTreeItem* Item, kl::TKlHeaderSection* Section, WideString& Text,
                              THintWindow* HintWindow, TPoint& MousePos, bool& DoShowHint);
  // The framework drag object of the drag over the view; nil otherwise.
  TDragObject* CurrentDragObject() const { return currentDragObject_; }
  // Stores a borrowed pointer. The drag frees its object once it is over, so whoever sets this at
  // the start has to set it back to nil at the end, or CurrentDragObject would hand out a freed
  // object.
  void SetCurrentDragObject(TDragObject* Value) { currentDragObject_ = Value; }
  // The view's drag image stands for the tree's drags.
  TDragImageList* GetDragImages() override;
  // The view hears of the end of the tree's drags too.
  void DoEndDrag(TObject* Target, int X, int Y) override;

 private:
  TDragObject* currentDragObject_ = nullptr;
};

// The drag object of framework drags started in a tree: the tree's own drop
// cursors. The drag frees it once it has finished (the framework's drag loop
// still asks the object after its Finished, so it cannot free itself there).
class TKlTreeDragObject : public TDragControlObject {
  KL_CLASS_EXTERN(TKlTreeDragObject, TDragControlObject)
 public:
  using TDragControlObject::TDragControlObject;
  // The framework asks again as the mouse moves. Accepted says whether the target under the mouse
  // would take the drop, so the cursor can show a refusal before the button is released.
  TCursor GetDragCursor(bool Accepted, int X, int Y) override;
  bool AutoFree() const override { return true; }
};

// The drag kind of an OLE drag loop's effect: move over link over copy.
kl::TDragType KlDropEffectToDragType(DWORD Effect);
// The effect bits of the allowed kinds: copy 1, move 2, link 4.
DWORD KlDragTypesToDropEffects(kl::TDragTypes Types);

#undef KL_TREE_STORED

// The same control with its settings published for stored forms.
class TKlTree : public TCustomKlTree {
  // Adds no fields and no methods beyond the inherited constructors, so behaviour is changed in
  // TCustomKlTree. A control that wants to offer a different choice of settings should derive from
  // TCustomKlTree, not from this class, because published settings cannot be withdrawn again in a
  // subclass.
  KL_CLASS_EXTERN(TKlTree, TCustomKlTree)
 public:
  using TCustomKlTree::TCustomKlTree;
};

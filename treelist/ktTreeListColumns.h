// The header objects of the tree list: bands (a collection of items) and
// columns (components whose parent is the column-aware tree list). A column
// keeps, for the properties a descendant may derive from its data, an
// assigned flag: until the property is written it reads a virtual default.
#pragma once

#include "Bitmaps.h"
#include "Classes.h"
#include "Controls.h"
#include "Filer.h"
#include "StdCtrls.h"
#include "TypInfo.h"
#include "ktPackedTexts.h"
#include "ktTreeList.h"
#include "ktTreeListEditors.h"

namespace kt {

// Only pointers to these three can be used until their definitions further down. That is why the
// band's and column's methods that ask the tree list something are declared here without a body,
// while plain field readers are inline.
class TCustomktTreeListControl;
class TktTreeListBands;
class TktTreeListColumn;

// A band holds no pointer to its tree list. It reaches it through the collection it sits in, so a
// band outside such a collection has nobody to ask or notify, and its methods must cope with that.
class TktTreeListBand : public TCollectionItem {
  KL_CLASS_META_EXTERN(TktTreeListBand, TCollectionItem, TPublishedMeta<TCollectionItemMeta>)
  KL_PUBLISHED()
 public:
  explicit TktTreeListBand(TCollection* Collection);
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;
  void SetIndex(int Value) override;
  virtual void RestoreDefaults();

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);
  bool DisableCustomizing() const { return disableCustomizing_; }
  void SetDisableCustomizing(bool Value);
  bool DisableDragging() const { return disableDragging_; }
  // The value is stored and nobody is told. That is enough because dragging looks at the flag when
  // it starts, whereas the setters declared without a body concern properties that can alter the
  // picture or the layout.
  void SetDisableDragging(bool Value) { disableDragging_ = Value; }
  TktGridBandFixed Fixed() const { return fixed_; }
  void SetFixed(TktGridBandFixed Value);
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int Value);
  bool OnlyOwnColumns() const { return onlyOwnColumns_; }
  void SetOnlyOwnColumns(bool Value) { onlyOwnColumns_ = Value; }
  bool Sizing() const { return sizing_; }
  void SetSizing(bool Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  int Width() const { return width_; }
  void SetWidth(int Value);

  // Answered by the tree list; 0 or nil without one.
  TCustomktTreeListControl* GetTreeList() const;
  // Rows and positions count from 0 inside this band. Position is the place within Row, not an
  // index into the tree list's Columns(), so a result from here must not be mixed with column
  // indexes.
  int GetRowCount() const;
  int GetColumnCount(int Row) const;
  TktTreeListColumn* GetColumn(int Row, int Position) const;

 private:
  // The collection may write the fields directly. CheckFixedBands has to take the fixing away from
  // some bands while it is still sorting the others, and a setter that reports each change could
  // start the same check again.
  friend class TktTreeListBands;
  TAlignment alignment_ = taCenter;
  AnsiString caption_;
  bool disableCustomizing_ = false;
  bool disableDragging_ = false;
  TktGridBandFixed fixed_ = bfNone;
  // A new band starts at 250, well above this minimum. Whoever changes one of the two defaults
  // must keep the width at or above the minimum.
  int minWidth_ = 30;
  bool onlyOwnColumns_ = false;
  bool sizing_ = true;
  bool visible_ = true;
  int width_ = 250;
};

// Two numberings run through this class: the index in the collection, hidden bands included, and
// the position among the visible bands. With bands A, B and C and B hidden, C has index 2 but
// visible position 1, so GetAbsoluteIndex(1) is 2 and GetVisibleIndex(2) is 1.
class TktTreeListBands : public TCollection {
  KL_CLASS_EXTERN(TktTreeListBands, TCollection)
 public:
  // ItemClass must be TktTreeListBand or a descendant. Add and Items cast with static_cast and
  // check nothing, so an item of another class would be read as a band and its memory
  // misinterpreted.
  TktTreeListBands(TCustomktTreeListControl* TreeList, TCollectionItemClass ItemClass);
  TktTreeListBand* Add() { return static_cast<TktTreeListBand*>(TCollection::Add()); }
  TktTreeListBand* Items(int Index) const {
    return static_cast<TktTreeListBand*>(TCollection::Items(Index));
  }
  TCustomktTreeListControl* TreeList() const { return treeList_; }
  int GetVisibleCount() const;
  int GetAbsoluteIndex(int VisiblePosition) const;
  int GetVisibleIndex(int Index) const;
  TktTreeListBand* GetVisibleItem(int VisiblePosition) const;
  // Moves the first left-fixed band to the front and the first right-fixed
  // band to the end; later bands with the same fixing lose it.
  void CheckFixedBands();
  TPersistent* GetOwner() override;
  // By the collection's convention Item is the one band that changed, or nil when the change
  // touches the collection as a whole, such as an insertion, a removal or the end of a batch of
  // updates. Code here must therefore test Item before using it.
  void Update(TCollectionItem* Item) override;

 private:
  friend class TCustomktTreeListControl;
  // Points back at the control, which holds this collection in its own bands_. It has no initial
  // value here, so the constructor has to set it before any method that asks the tree list can
  // run.
  TCustomktTreeListControl* treeList_;
};

using TktTLCustomDrawCell = TEvent<void(
    TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TktTreeListNode* ANode,
    TktTreeListColumn* AColumn, bool ASelected, bool AFocused, bool ANewItemRow, AnsiString& AText,
    TColor& AColor, TFont* AFont, TAlignment& AAlignment, bool& ADone)>;
using TktTLCustomDrawHeader =
    TEvent<void(TObject* Sender, TktTreeListColumn* AColumn, TCanvas* ACanvas, const TRect& ARect,
                AnsiString& AText, TColor& AColor, TFont* AFont, TAlignment& AAlignment,
                TktTreeListColumnSort& ASorted, bool& ADone)>;

// Owner and parent are two separate relations. The owner, often the form, frees the column, while
// the parent lists it and shows it. The tree list keeps raw pointers to its columns, so a column
// must leave both the column list and the sort list before its memory goes away.
class TktTreeListColumn : public TComponent {
  KL_CLASS_META_EXTERN(TktTreeListColumn, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  // AOwner does not attach the column to a tree list: treeList_ stays null until a parent is set.
  // Property setters can run in that state, both from code and while a form is being read, so they
  // must not assume a tree list.
  explicit TktTreeListColumn(TComponent* AOwner);
  ~TktTreeListColumn() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;
  void SetName(const AnsiString& NewName) override;
  TComponent* GetParentComponent() const override;
  // True even while treeList_ is still null. Form streaming skips owned components that have a
  // parent, because the parent is expected to write them. With false here the form would write the
  // column itself, outside its tree list.
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

  TCustomktTreeListControl* TreeList() const { return treeList_; }

  TAlignment Alignment() const;
  void SetAlignment(TAlignment Value);
  AnsiString Caption() const;
  void SetCaption(const AnsiString& Value);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase Value);
  TColor Color() const;
  void SetColor(TColor Value);
  bool DisableCaption() const { return disableCaption_; }
  void SetDisableCaption(bool Value);
  bool DisableCustomizing() const { return disableCustomizing_; }
  void SetDisableCustomizing(bool Value);
  bool DisableDragging() const { return disableDragging_; }
  void SetDisableDragging(bool Value) { disableDragging_ = Value; }
  bool DisableEditor() const { return disableEditor_; }
  void SetDisableEditor(bool Value) { disableEditor_ = Value; }
  // A const getter that may still work on the object: font_, fontAssigned_ and fontSyncing_ are
  // mutable for this reason. Code that only needs to know whether the column has a font of its own
  // should ask the flag rather than this method.
  TFont* Font() const;
  void SetFont(TFont* Value);
  TAlignment HeaderAlignment() const { return headerAlignment_; }
  void SetHeaderAlignment(TAlignment Value);
  TBitmap* HeaderGlyph() const;
  void SetHeaderGlyph(TBitmap* Value);
  // Looks at the pointer first and then at the bitmap, so the question creates nothing. Use it
  // instead of testing HeaderGlyph(), as a bitmap object may exist and still be empty, which
  // counts as no glyph.
  bool HasHeaderGlyph() const { return headerGlyph_ && !headerGlyph_->Empty(); }
  int MaxLength() const;
  void SetMaxLength(int Value);
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int Value);
  bool OEMConvert() const { return oemConvert_; }
  void SetOEMConvert(bool Value);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  bool Sizing() const { return sizing_; }
  void SetSizing(bool Value);
  TktTreeListColumnSort Sorted() const { return sorted_; }
  void SetSorted(TktTreeListColumnSort Value);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool Value) { tabStop_ = Value; }
  TTextLayout VertAlignment() const { return vertAlignment_; }
  void SetVertAlignment(TTextLayout Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  int Width() const;
  void SetWidth(int Value);
  int BandIndex() const { return bandIndex_; }
  void SetBandIndex(int Value);
  int RowIndex() const;
  void SetRowIndex(int Value);
  // Unlike the band and the row, the position has no field. It follows from the order of the
  // columns that share band and row, so it can change when a neighbour is moved, shown or hidden.
  // Do not keep it across such changes.
  int ColIndex() const;
  void SetColIndex(int Value);
  int HeaderMaxLineCount() const { return headerMaxLineCount_; }
  void SetHeaderMaxLineCount(int Value);
  bool HeaderButtonDisabled() const { return headerButtonDisabled_; }
  void SetHeaderButtonDisabled(bool Value);
  // The sort order read from a stored form; -1 when none.
  int StoredSortOrder() const { return storedSortOrder_; }
  // -1: the position in the tree list's column list.
  void SetIndexOverride(int Value) { indexOverride_ = Value; }
  // Tells a width that was set from one that is merely the default. Width() alone cannot: it may
  // return 100 in both cases.
  bool IsWidthAssigned() const { return widthAssigned_; }
  TNotifyEvent NameChangeHook;

  // --- virtual operations, in the order descendants override them
  virtual void AssignEditValue(TktTreeListNode* Node, TktInplaceEdit* Editor, Variant& Value);
  // The base answers from the event alone. A descendant that paints its cells itself has to
  // override this together with DoCustomDrawCell, otherwise the answer stays false while no
  // handler is set.
  virtual bool HasCustomDrawCell() { return static_cast<bool>(OnCustomDrawCell); }
  virtual void DoChange(TObject* Sender);
  virtual void DoCustomDrawCell(TCanvas* ACanvas, const TRect& ARect, TktTreeListNode* ANode,
                                bool ASelected, bool AFocused, bool ANewItemRow, AnsiString& AText,
                                TColor& AColor, TFont* AFont, TAlignment& AAlignment, bool& ADone);
  virtual void DoValidate(TObject* Sender, AnsiString& ErrorText, bool& Accept);
  virtual void FontChanged(TObject* Sender);
  virtual TktInplaceEditClass GetInplaceEditClass();
  virtual void GetDisplayText(TktTreeListNode* Node, AnsiString& Text);
  // Separate from ReadOnly: this decides whether an editor may open at all, not whether an opened
  // one accepts changes. A descendant that adds its own condition should keep the inherited one,
  // or DisableEditor loses its effect.
  virtual bool IsEditorEnabled() { return !disableEditor_; }
  virtual void HotTrackNode(TktTreeListNode* Node, TCursor& Cursor) { (void)Node, (void)Cursor; }
  // Without an override the index is the place in the tree list's column list, so it shifts when
  // columns are moved or removed. Node texts are stored under the same index, which is why a move
  // has to carry the node data along.
  virtual int GetIndex() const;
  // The comma expression marks Canvas as used and yields 0, so a plain column demands no height of
  // its own. A descendant with a fixed-size picture or button can ask for more.
  virtual int GetMinLineHeight(TCanvas* Canvas) { return (void)Canvas, 0; }
  // The view data of the column's editor class, made on first use.
  virtual TktEditViewData* GetViewData();
  // The tree list keeps one editor per editor class, so columns with the same class share it. Each
  // call must set every property that matters, defaults included: if column A limits the text to
  // 10 characters and B has no limit, B must write its 0, or the 10 stays in force.
  virtual void InitEditor(TktInplaceEdit* Editor);
  virtual void LoadEditorValue(TktTreeListNode* Node, TktInplaceEdit* Editor, Variant& Value);
  virtual bool CanHotTrack() { return false; }
  virtual bool CanHeaderButton();
  virtual int GetDrawFlag() { return 0; }
  virtual bool CanShowEditorOnMouseDown() { return false; }
  // Fills the view data a cell is drawn or measured with.
  virtual void PrepareViewData(TktEditViewData* ViewData, const TktTreeListCellViewData& Cell);
  virtual void SetIndex(int NewIndex);
  virtual int GetReservedValue() { return 0; }
  // The value getters ask these functions at read time. Copying the defaults into the fields in
  // the constructor would not do: during the base constructor a C++ virtual call does not yet
  // reach a descendant's override, and a default derived from data may change later.
  virtual TAlignment GetDefaultAlignment() const { return taLeftJustify; }
  virtual AnsiString GetDefaultCaption() const { return AnsiString(); }
  virtual int GetDefaultMaxLength() const { return 0; }
  virtual bool GetDefaultReadOnly() const { return false; }
  virtual int GetDefaultWidth() const { return 100; }
  virtual int CalcTextWidth(TCanvas* Canvas, TktTreeListNode* Node);
  // The base passes Text on unchanged and ignores Value. An override can format from Value
  // instead, which still has its type, but must assign Result in every branch, since this copy is
  // what otherwise fills it.
  virtual void FormatDisplayText(const Variant& Value, const AnsiString& Text, AnsiString& Result) {
    (void)Value;
    Result = Text;
  }
  virtual void RestoreDefaults();

  TNotifyEvent OnChange;
  TktTLCustomDrawCell OnCustomDrawCell;
  TktTLCustomDrawHeader OnCustomDrawColumnHeader;
  TktEditValidateEvent OnValidate;

 protected:
  // Carries what the published properties cannot express: the place in the sort order and the
  // requested row. Each has a reader and a writer, and the two must agree exactly on what is
  // stored, or the reader loses its place in the form.
  void DefineProperties(TFiler* Filer) override;
  // Stored conditions of the published properties.
  bool IsAlignmentStored() const { return alignmentAssigned_; }
  // Two conditions must hold. A caption set to "Name" while the default is also "Name" is not
  // written, so after loading the flag is false and the caption follows the default again, even if
  // that has changed meanwhile.
  bool IsCaptionStored() const { return captionAssigned_ && caption_ != GetDefaultCaption(); }
  bool IsColorStored() const;
  bool IsFontStored() const { return fontAssigned_; }
  bool IsHeaderGlyphStored() const { return HasHeaderGlyph(); }
  // With the default 0, setting 0 stores nothing and setting 20 stores 20. Where a descendant's
  // default is 20 it is the other way round: 0 is written and 20 is not.
  bool IsMaxLengthStored() const {
    return maxLengthAssigned_ && maxLength_ != GetDefaultMaxLength();
  }
  bool IsReadOnlyStored() const { return readOnlyAssigned_ && readOnly_ != GetDefaultReadOnly(); }
  // Only the flag counts here, with no comparison to the default. A width set to 100 is written
  // although the default is 100 as well, so it stays fixed when the default changes.
  bool IsWidthStored() const { return widthAssigned_; }
  // The published RowIndex stores the effective row; the requested one goes
  // through StoredRowIndex.
  int StoredRowIndexValue() const { return rowIndex_; }
  // Reports a change of the column to its tree list: of the layout, or of
  // the column alone.
  void Changed(bool Layout);

 private:
  // The control and the band may write the private fields without the setters. Whoever does so
  // must also set the matching assigned flag, and must report the change, because neither happens
  // by itself.
  friend class TCustomktTreeListControl;
  friend class TktTreeListBand;
  void ReadSortedOrder(TReader* Reader);
  void WriteSortedOrder(TWriter* Writer);
  void ReadStoredRowIndex(TReader* Reader);
  void WriteStoredRowIndex(TWriter* Writer);
  bool HasSortedOrder() const;

  // Not owned. Null means the column belongs to no tree list.
  TCustomktTreeListControl* treeList_ = nullptr;
  TAlignment alignment_ = taLeftJustify;
  AnsiString caption_;
  TEditCharCase charCase_ = ecNormal;
  TColor color_ = clWindow;
  bool disableCaption_ = false;
  bool disableCustomizing_ = false;
  bool disableDragging_ = false;
  bool disableEditor_ = false;
  // Null until a font is needed, so code in this class has to go through Font() or test the
  // pointer first.
  mutable TFont* font_ = nullptr;
  TAlignment headerAlignment_ = taLeftJustify;
  mutable TBitmap* headerGlyph_ = nullptr;
  int maxLength_ = 0;
  int minWidth_ = 20;
  bool oemConvert_ = false;
  char passwordChar_ = 0;
  bool readOnly_ = false;
  bool sizing_ = true;
  TktTreeListColumnSort sorted_ = csNone;
  bool tabStop_ = true;
  TTextLayout vertAlignment_ = tlTop;
  bool visible_ = true;
  // Counts only once widthAssigned_ is set. If a descendant's GetDefaultWidth returns 64, Width()
  // gives 64 while this field still holds 100.
  int width_ = 100;
  int bandIndex_ = 0;
  int rowIndex_ = 0;           // effective
  // Example: with a request for row 3 and a panel cut to two rows, the effective row can be 1 at
  // most, but the 3 stays here. If only the effective row were kept, the column could not return
  // to its place once the panel has more rows.
  int requestedRowIndex_ = 0;  // kept for a header panel that grows again
  int headerMaxLineCount_ = 1;
  bool headerButtonDisabled_ = false;
  // Kept on the column because a sort position means something only when the other sorted columns
  // have been read too. The columns of a form arrive one after another, so the sort list cannot be
  // completed from the first one.
  int storedSortOrder_ = -1;
  int indexOverride_ = -1;
  // Tied to the editor class that was current at first use. If GetInplaceEditClass can begin to
  // return another class later, this object has to be dropped, or cells go on being drawn in the
  // style of the old class.
  TktEditViewData* viewData_ = nullptr;
  // Each flag belongs to the value field of the same name. Setting a field and leaving its flag
  // false has no visible effect, as the getter then still answers with the default.
  bool alignmentAssigned_ = false;
  bool captionAssigned_ = false;
  bool readOnlyAssigned_ = false;
  bool widthAssigned_ = false;
  bool colorAssigned_ = false;
  mutable bool fontAssigned_ = false;
  bool maxLengthAssigned_ = false;
  // A TFont raises its change event for an assignment made by code just as for an edit by the
  // user. This mark keeps the two apart, so that bringing the font up to date does not turn it
  // into an assigned one.
  mutable bool fontSyncing_ = false;
};

class TktRegIniWrapper;

using TTLGetImageEvent = TEvent<void(TObject* Sender, TktTreeListNode* Node, int& Index)>;
using TktTreeListColumnSorting =
    TEvent<void(TObject* Sender, TktTreeListColumn* Column, bool& Allow)>;
using TktTLCalcRowLineHeight =
    TEvent<void(TObject* Sender, TktTreeListNode* Node, TktTreeListColumn* Column,
                const AnsiString& Text, int BoundsWidth, int TextHeight, int MaxLineCount,
                bool InflateFlag, bool GridFlag, int& LineCount, int& LineHeight, bool& Done)>;
using TktTLGetNodeDragText = TEvent<void(TObject* Sender, TktTreeListNode* Node,
                                         TktTreeListColumn* Column, AnsiString& AText)>;
using TktTLColumnEvent = TEvent<void(TObject* Sender, TktTreeListColumn* Column)>;
using TktTLBandEvent = TEvent<void(TObject* Sender, TktTreeListBand* Band)>;
using TktTLCanDragEvent = TEvent<void(TObject* Sender, int Index, bool& Allow)>;
using TktTLDragOverEvent = TEvent<void(TObject* Sender, const TPoint& P, int Index, bool& Accept)>;
using TktTLDragEndEvent = TEvent<void(TObject* Sender, int Index, bool& Accept)>;
using TktTLShowHeader = TEvent<void(TObject* Sender, TktTreeListColumn* AColumn, int BandIndex,
                                    int RowIndex, int ColIndex)>;
using TktTLShowBand = TEvent<void(TObject* Sender, TktTreeListBand* ABand, int NewIndex)>;
using TktTLCustomDrawBand = TEvent<void(TObject* Sender, TktTreeListBand* ABand, TCanvas* ACanvas,
                                        const TRect& ARect, AnsiString& AText, TColor& AColor,
                                        TFont* AFont, TAlignment& AAlignment, bool& ADone)>;
using TktTLCustomDrawFooter =
    TEvent<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TktTreeListNode* ANode,
                TktTreeListColumn* AColumn, int AFooterIndex, AnsiString& AText, TColor& AColor,
                TFont* AFont, TAlignment& AAlignment, bool& ADone)>;
using TktTLCustomDrawPreview =
    TEvent<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TktTreeListNode* ANode,
                bool ASelected, AnsiString& AText, TColor& AColor, TFont* AFont, bool& ADone)>;
using TktTLGetLevelColor = TEvent<void(TObject* Sender, int ALevel, TColor& AColor)>;
using TktTLIsExistFooterCell =
    TEvent<void(TObject* Sender, TktTreeListColumn* AColumn, bool& AExist)>;
using TktTLSortStateEvent =
    TEvent<void(TObject* Sender, TktTreeListColumn* Column, TktTreeListColumnSort& Sorted)>;

// The node of the column control: its images and one text per column.
class TktTreeListTextNode : public TktTreeListNode {
  KL_CLASS_EXTERN(TktTreeListTextNode, TktTreeListNode)
 public:
  explicit TktTreeListTextNode(TCustomktTreeList* AOwner) : TktTreeListNode(AOwner) {}
  // Starts at 0, which is a real image position, while the next two start at -1, which stands for
  // no image. A fresh node thus shows the first image of an attached image list.
  int ImageIndex = 0;
  int SelectedIndex = -1;
  int StateIndex = -1;
  // Entry i is the text of the column whose index is i.
  TktPackedTexts Strings;
};

// The column-aware tree list: it answers every band and column question of
// the base from its band collection and column list, keeps node texts in
// text nodes, keeps the header layout caches, sorts by column clicks, stores
// its layout in the registry or an INI file, and creates the in-place editor
// each column class names.
class TCustomktTreeListControl : public TCustomktTreeList {
  KL_CLASS_EXTERN(TCustomktTreeListControl, TCustomktTreeList)
 public:
  explicit TCustomktTreeListControl(TComponent* AOwner);
  ~TCustomktTreeListControl() override;
  // Runs before the destructors, while the object is still whole. Virtual calls made here still
  // reach a descendant's overrides; from the C++ destructor they would stop at this class.
  void BeforeDestruction() override;
  // Called when the form has been read completely. Before that, bands and columns may be present
  // only in part, so anything that relates columns to each other or to their bands has to wait
  // until here.
  void Loaded() override;
  void SetParent(TWinControl* AParent) override;
  // Columns are components, not controls, so the inherited listing of child windows does not find
  // them. Those not passed to Proc are missing from the saved form, as HasParent tells the form
  // not to write them itself.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, int Order) override;

  TktTreeListBands* Bands() const { return bands_; }
  void SetBands(TktTreeListBands* Value);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  // Index is the place in the full list, hidden columns included. Positions in the header need
  // translating first, through GetHeaderAbsoluteIndex or the header rows.
  TktTreeListColumn* Columns(int Index) const;
  int IndexOfColumn(const TktTreeListColumn* Column) const;
  TktTreeListColumn* ColumnByName(const AnsiString& Name) const;
  // A column of the tree list's own class, owned by the tree list's owner.
  TktTreeListColumn* CreateColumn();
  // A column of the class, named "<Control>Column<n>" with the first free n
  // from the column count + 1.
  TktTreeListColumn* CreateColumnEx(TComponentClass ColumnClass, TComponent* AOwner);
  void AssignColumns(TCustomktTreeListControl* Source);
  void ApplyBestFit(TktTreeListColumn* Column);
  // The rectangle an editor view paints in: the cell grown by 2.
  TRect GetCellViewRect(const TRect& Rect) const {
    // Each side moves out by 2, so both dimensions grow by 4: the cell (10, 10, 50, 30) becomes
    // (8, 8, 52, 32), and its width goes from 40 to 44.
    return TRect(Rect.Left - 2, Rect.Top - 2, Rect.Right + 2, Rect.Bottom + 2);
  }

  // Layout storage.
  void LoadFromRegistry(const AnsiString& Path);
  void SaveToRegistry(const AnsiString& Path);
  void LoadFromIniFile(const AnsiString& FileName);
  void SaveToIniFile(const AnsiString& FileName);
  const AnsiString& ParentFormName() const { return parentFormName_; }

  // Properties.
  int BandMaxRowCount() const { return bandMaxRowCount_; }
  void SetBandMaxRowCount(int Value);
  int BandRowCount() const { return bandRowCount_; }
  void SetBandRowCount(int Value);
  int HeaderPanelMaxRowCount() const { return headerPanelMaxRowCount_; }
  void SetHeaderPanelMaxRowCount(int Value);
  int HeaderPanelRowCount() const { return headerPanelRowCount_; }
  void SetHeaderPanelRowCount(int Value) override;
  int HeaderMinRowCount() const { return headerMinRowCount_; }
  void SetHeaderMinRowCount(int Value);
  bool DefaultLayout() const { return defaultLayout_; }
  void SetDefaultLayout(bool Value);
  // The in-place editors made so far, one per editor class.
  // (An editor freed from outside leaves the list when the next one is made.)
  int EditorCount() const { return static_cast<int>(editors_.size()); }
  // Index must lie between 0 and EditorCount() - 1 and is not checked. As the entries are weak
  // references, an editor freed from outside still counts here for a while, so test the result
  // before using it.
  TktInplaceEdit* Editors(int Index) const { return editors_[static_cast<size_t>(Index)]; }
  // The visible band position -> band index cache (empty until built).
  const std::vector<int>& BandPositions() const { return bandPositions_; }
  // Read as [visible band][row][position], giving a column index: HeaderRows()[1][0][2] is the
  // third column in the top row of the second visible band. The reference is to the live cache, so
  // do not hold it across a layout change.
  const std::vector<std::vector<std::vector<int>>>& HeaderRows() const { return headerRows_; }
  // Index is a place in the sort order, not a column index, and is not checked;
  // GetSortedColumnIndex does the translation.
  TktTreeListColumn* SortedColumns(int Index) const {
    return sortedColumns_[static_cast<size_t>(Index)];
  }

  // --- virtual operations the control introduces
  // The column's data entries of every node follow a move of the column.
  virtual void MoveColumnData(int FromIndex, int ToIndex);
  virtual void CancelAutoHeaderPanelHeight();
  virtual void BandRowCountChanged();
  // Column (or nil: the layout) changed.
  virtual void ColumnsChanged(TktTreeListColumn* Column);
  virtual void HeaderPanelChanged();
  virtual void AddSortedColumn(TktTreeListColumn* Column);
  virtual bool DoColumnSorting(TktTreeListColumn* Column);
  virtual void SortByColumnClick(TktTreeListColumn* Column);
  virtual void BeforeColumnSorted(TktTreeListColumn* Column) { (void)Column; }
  virtual void RemoveSortedColumn(TktTreeListColumn* Column);
  virtual void SortedColumnChanged(TktTreeListColumn* Column);
  // Besides the two lists, every cached index is affected: once column 2 is gone, the former
  // column 3 is column 2. Caches built before the removal would then point one column too far and
  // must be cleared.
  virtual void RemoveColumn(TktTreeListColumn* Column);
  virtual void BeginLayoutLoad(TktRegIniWrapper* Storage);
  virtual void EndLayoutLoad(TktRegIniWrapper* Storage);
  // Loading and saving a column form a pair. A descendant that stores an extra value has to
  // override both with the same name and path, and its loader must accept storage in which that
  // value does not exist yet.
  virtual void LoadColumnLayout(TktRegIniWrapper* Storage, const AnsiString& Path,
                                TktTreeListColumn* Column);
  virtual void SaveColumnLayout(TktRegIniWrapper* Storage, const AnsiString& Path,
                                TktTreeListColumn* Column);
  virtual void LoadTreeListLayout(TktRegIniWrapper* Storage, const AnsiString& Path);
  virtual void SaveTreeListLayout(TktRegIniWrapper* Storage, const AnsiString& Path);
  virtual void DestroyColumns();
  virtual void SortingChanged() {}

  // Rows of the header: clamps, closes empty rows, keeps StoredRowIndex.
  void NormalizeColumnRows();
  void RebuildSortedColumns();
  int SortedColumnPosition(const TktTreeListColumn* Column) const;
  virtual bool IsLoadingEditor() const { return loadingEditor_; }
  // A counter, so locks nest: after two calls, one EndSortLock leaves the count at 1 and the tree
  // list still locked. Every path out of a locked section, an exception included, must reach its
  // EndSortLock.
  void BeginSortLock() { ++sortLock_; }
  bool IsSortLocked() const { return sortLock_ > 0; }
  void EndSortLock();
  // Whether the control's Ctrl key was down at the click being handled.
  static bool CtrlDown();

  // --- answers to the base's questions
  TktTreeListNode* CreateNode() override;
  int GetNodeImageIndex(TktTreeListNode* Node) override;
  int GetNodeSelectedIndex(TktTreeListNode* Node) override;
  int GetNodeStateIndex(TktTreeListNode* Node) override;
  Variant GetNodeValue(TktTreeListNode* Node, int Column) override;
  AnsiString GetNodeString(TktTreeListNode* Node, int Column) override;
  void SetNodeImageIndex(TktTreeListNode* Node, int Value) override;
  void SetNodeSelectedIndex(TktTreeListNode* Node, int Value) override;
  void SetNodeStateIndex(TktTreeListNode* Node, int Value) override;
  void SetNodeString(TktTreeListNode* Node, int Column, const AnsiString& Value) override;
  void SetNodeValue(TktTreeListNode* Node, int Column, const Variant& Value) override;
  // The texts behind the removed entry have to move up by one. With texts A, B, C and column 1
  // removed, A and C remain and C becomes entry 1, matching the new index of its column.
  void DeleteNodeColumnData(TktTreeListNode* Node, int Column) override;

  int GetBandCount() override;
  int GetVisibleBandCount() override;
  TAlignment GetBandAlignment(int Band) override;
  AnsiString GetBandCaption(int Band) override;
  int GetBandWidth(int Band) override;
  // The methods with Visible in their name take a visible band position, their namesakes without
  // it a band index, although the parameter is called Band in both. As soon as one band is hidden
  // the two numbers can differ.
  TAlignment GetVisibleBandAlignment(int Band) override;
  AnsiString GetVisibleBandCaption(int Band) override;
  int GetVisibleBandWidth(int Band) override;
  int GetVisibleBandMinWidth(int Band) override;
  int GetBandAbsoluteIndex(int VisibleIndex) override;
  int GetBandVisibleIndex(int Band) override;
  bool GetVisibleBandOnlyOwnColumns(int Band) override;
  int GetFixedLeftBandIndex() override;
  int GetFixedRightBandIndex() override;
  int GetColumnCount() override { return ColumnCount(); }
  TAlignment GetColumnHeaderAlignment(int Column) override;
  // The visible position of the column's band (-1: none shown).
  int GetColumnBandIndex(int Column) override;
  int GetColumnRowIndex(int Column) override;
  int GetColumnColIndex(int Column) override;
  TBitmap* GetColumnHeaderGlyph(int Column) override;
  int GetColumnHeaderMaxLineCount(int Column) override;
  AnsiString GetColumnCaption(int Column) override;
  AnsiString GetColumnHeaderCaption(int Column) override;
  int GetColumnWidth(int Column) override;
  TColor GetColumnColor(int Column) override;
  TFont* GetColumnFont(int Column) override;
  TAlignment GetColumnAlignment(int Column) override;
  bool GetColumnTabStop(int Column) override;
  bool GetColumnDisableCustomizing(int Column) override;
  int GetColumnMinWidth(int Column) override;
  bool HasColumnFont(int Column) override;
  bool HasColumnHeaderGlyph(int Column) override;
  TktTreeListColumnSort GetColumnSorted(int Column) override;
  int GetColumnHeaderState(int Column) override;
  int GetColumnLineHeight(TCanvas* Canvas, int Column) override;
  AnsiString GetCellText(TktTreeListNode* Node, int Column) override;
  bool CanBandSizing(int Band) override;
  bool CanColumnSizing(int Column) override;
  bool IsBandHeaderWidth() override;
  bool IsExistFooterCell(int Column) override;
  AnsiString GetNodeDragText(TktTreeListNode* Node, int Column) override;
  bool CanHotTrack(const TktTreeListHitInfo& Hit, int Column) override;
  bool GetHeaderButtonHit(const TktTreeListHitInfo& Hit, int Column) override;
  TktInplaceEdit* CreateInplaceEditor(int ColumnPosition) override;
  TktInplaceEdit* GetInplaceEditor(int ColumnPosition) override;
  void InitInplaceEditor(TktInplaceEdit* Editor) override;
  Variant GetEditorValue(TktTreeListNode* Node, TktInplaceEdit* Editor) override;
  void DoEditing(TktTreeListNode* Node, bool& Allow) override;
  bool CanEditModify() override;
  TktEditStyle* CreateEditStyle(TktInplaceEdit* Edit) override;
  void DoHotTrackNode(const TktTreeListHotTrackInfo& Info, TCursor& Cursor) override;
  // Headers.
  int GetHeaderAbsoluteIndex(int VisibleIndex) override;
  int GetHeaderColCount(int Band, int Row) override;
  int GetHeaderRowCount(int Band) override;
  // The width on screen, which can differ from the column's own Width when the columns are fitted
  // to the space available. Use this for drawing and hit tests, and the property for storing.
  int GetColumnDisplayWidth(int Column) override;
  void RebuildHeaderLayout() override;
  void RebuildVisibleColumns() override;
  // To be called when a change to bands or columns can alter the visible order. The caches hold
  // indexes, not objects, so a stale one does not fail but quietly names the wrong column.
  void ClearHeaderCache() override;
  void ClearVisibleNodeLists() override;
  void RebuildVisibleNodeLists() override;
  void RefreshNodes() override;
  void LayoutChanged() override;
  void AdjustHeaderPanelRowCount() override;
  int GetBandRowCount() override { return bandRowCount_; }
  int GetBandMaxRowCount() override { return bandMaxRowCount_; }
  int GetHeaderPanelRowCount() override { return headerPanelRowCount_; }
  int GetHeaderPanelMaxRowCount() override { return headerPanelMaxRowCount_; }
  int GetHeaderMinRowCount() override;
  void SetBandRowCount(int Band, int Value) override;
  void SetBandWidth(int Band, int Value) override;
  void SetColumnWidth(int Column, int Value) override;
  // The factor comes as a fraction to keep the arithmetic in integers: a width of 250 scaled by 3
  // over 2 is 375. Multiply before dividing, because 3 / 2 alone is already cut to 1. Denominator
  // must not be 0.
  void ScaleBandWidths(int Numerator, int Denominator) override;
  void ScaleColumnWidths(int Numerator, int Denominator) override;
  // Sorting.
  void ClearSortedColumns() override { sortedColumns_.clear(); }
  // ClearSortedColumns empties only this list. The sorted_ mark of each column remains, so the
  // columns can still report a sort direction while the count here is 0.
  int GetSortedColumnCount() override { return static_cast<int>(sortedColumns_.size()); }
  bool IsSortedColumnDescending(int Index) override;
  int GetSortedColumnIndex(int Index) override;
  void DoColumnClick(int Column) override;
  void ApplyBandBestFit(int Band) override;
  void ApplyColumnBestFit(int Column) override;
  // Bands and columns for the mouse.
  void MoveBand(int From, int To) override;
  bool IsBandMoving(int Band) override;
  void HideBand(int Band) override;
  bool IsBandInCustomizeList(int Band) override;
  bool GetBandDisableCustomizing(int Band) override;
  void ShowBand(int Band, int Position) override;
  void StartBandDragging(int Band) override;
  bool CanHeaderDragging(int Column) override;
  void MoveColumn(int Column, int Band, int Row, int Position) override;
  void HideColumn(int Column) override;
  bool IsColumnVisible(int Column) override;
  bool IsColumnInCustomizeList(int Column) override;
  void ShowColumnHeader(int Column, int Band, int Row, int Position) override;
  void StartHeaderDragging(int Column) override;
  void DoDragOverBand(const TPoint& Point, int Band, bool& Accept) override;
  void DoDragEndBand(int Band, int& NewIndex, bool& Accept) override;
  void DoDragOverHeader(const TPoint& Point, int Column, bool& Accept) override;
  void DoDragEndHeader(int Column, bool& Accept) override;
  void DoBandClick(int Band) override;
  void DoBandButtonClick() override;
  void DoHeaderButtonClick() override;
  void DoChangedColumnsWidth() override;
  // Custom drawing.
  bool HasCustomDrawBand() override { return static_cast<bool>(OnCustomDrawBand); }
  // Takes the cell because more than one place can claim it: the two draw events of the control
  // and the column's own HasCustomDrawCell, which a descendant may answer without any event.
  bool HasCustomDrawCell(TktTreeListNode* Node, int Column) override;
  bool HasCustomDrawFooter(TktTreeListNode* Node) override;
  bool HasCustomDrawColumnHeader(int Column) override;
  bool HasCustomDrawPreview() override;
  bool HasGetLevelColor() override { return static_cast<bool>(OnGetLevelColor); }
  void DoCustomDrawBand(int Band, TCanvas* Canvas, const TRect& Rect, AnsiString& Text,
                        TColor& Color, TFont* Font, TAlignment& Alignment, bool& Done) override;
  // Beware of the order: this method takes NewItemRow, Focused, Selected, whereas the events and
  // the column's method take Selected, Focused, NewItemRow. All three are bool, so a swapped call
  // compiles and merely draws the wrong state. Brush and the two edges have no counterpart in the
  // events.
  void DoCustomDrawCell(TCanvas* Canvas, const TRect& Rect, bool& Done, TAlignment& Alignment,
                        TFont* Font, TColor& BackColor, AnsiString& Text, TBrush* Brush,
                        int LeftEdge, int RightEdge, bool NewItemRow, bool Focused, bool Selected,
                        int Column, TktTreeListNode* Node) override;
  void DoCustomDrawFooter(TCanvas* Canvas, const TRect& Rect, TktTreeListNode* Node, int Column,
                          int FooterIndex, AnsiString& Text, TColor& Color, TFont* Font,
                          TAlignment& Alignment, bool& Done) override;
  void DoCustomDrawColumnHeader(int Column, TCanvas* Canvas, const TRect& Rect, AnsiString& Text,
                                TColor& Color, TFont* Font, TAlignment& Alignment,
                                TktTreeListColumnSort& Sorted, bool& Done) override;
  void DoCustomDrawPreview(TCanvas* Canvas, const TRect& Rect, TktTreeListNode* Node, bool Selected,
                           AnsiString& Text, TColor& Color, TFont* Font, bool& Done) override;
  void DoGetLevelColor(int Level, TColor& Color) override;
  // Cells through their column's editor class.
  void DrawColumnCell(HDC DC, const TRect& Rect, TktTreeListCellViewData& ViewData,
                      int Column) override;
  // The parameters run in the reverse order of OnCalcRowLineHeight: here LineHeight comes before
  // LineCount and GridFlag before InflateFlag. Each pair has one type, so the compiler does not
  // notice when they are passed on in the wrong order.
  bool CalcRowLineHeight(TktTreeListNode* Node, int Column, int& LineHeight, int& LineCount,
                         bool GridFlag, bool InflateFlag, int MaxLineCount, int TextHeight,
                         int BoundsWidth, const AnsiString& Text) override;
  void LoadLayout() override;
  void SaveLayout() override;

  // Index is passed by reference in these three events, so a handler answers by changing it. This
  // lets images be computed for each node without storing them.
  TTLGetImageEvent OnGetImageIndex;
  TTLGetImageEvent OnGetSelectedIndex;
  TTLGetImageEvent OnGetStateIndex;
  TktTLCustomDrawBand OnCustomDrawBand;
  TktTLCustomDrawHeader OnCustomDrawColumnHeader;
  TktTLCustomDrawCell OnCustomDrawCell;
  TktTLCustomDrawFooter OnCustomDrawFooterNode;
  TktTLCustomDrawFooter OnCustomDrawFooter;
  TktTLCustomDrawPreview OnCustomDrawPreviewCell;
  TktTLCustomDrawPreview OnCustomDrawPreview;
  TktTLGetLevelColor OnGetLevelColor;
  TktTLIsExistFooterCell OnIsExistFooterCell;
  TNotifyEvent OnChangedColumnsWidth;
  TktTLCanDragEvent OnCanBandDragging;
  TktTLBandEvent OnStartBandDragging;
  TktTLDragOverEvent OnDragOverBand;
  TktTLDragEndEvent OnDragEndBand;
  TktTLShowBand OnShowBand;
  TktTLBandEvent OnHideBand;
  TktTLBandEvent OnBandClick;
  TktTLCanDragEvent OnCanHeaderDragging;
  TktTLColumnEvent OnStartHeaderDragging;
  TktTLDragOverEvent OnDragOverHeader;
  TktTLDragEndEvent OnDragEndHeader;
  TktTLShowHeader OnShowHeader;
  TktTLColumnEvent OnHideHeader;
  TktTLColumnEvent OnColumnClick;
  TNotifyEvent OnBandButtonClick;
  TNotifyEvent OnHeaderButtonClick;
  TktTreeListColumnSorting OnColumnSorting;
  TktTLColumnEvent OnHeaderMoved;
  TktTLCalcRowLineHeight OnCalcRowLineHeight;
  TktTLGetNodeDragText OnGetNodeDragText;
  // Not published: the sort-state query and the hook fired before
  // OnCustomDrawCell.
  TktTLSortStateEvent OnGetSortState;
  TktTLCustomDrawCell OnBeforeCustomDrawCell;
  TNotifyEvent OnColumnsChanged;

 protected:
  // Columns and bands call back into the protected part, for instance when a column enters or
  // changes its place in the list.
  friend class TktTreeListColumn;
  friend class TktTreeListBands;
  void AddColumn(TktTreeListColumn* Column);
  // Moving the entry is only half of a move; the node data must follow through MoveColumnData.
  // Moving entry 0 to 2 turns A, B, C into B, C, A, and if the texts of the nodes keep their
  // order, each of the three columns shows another one's text.
  void MoveColumnEntry(int FromIndex, int ToIndex);
  void WndProc(TMessage& Message) override;

 private:
  // While a form is being read, setters run in the order in which the values are stored. A limit
  // that depends on a value still to come, such as a row count, must not cut down a stored value
  // in this state.
  bool IsLoadingState() const { return ComponentState().Contains(csLoading); }
  TktTreeListColumn* FocusedColumnObject();
  // Visible, with a band, and the band visible.
  bool IsColumnShown(int Column) const;
  TktTreeListBand* VisibleBand(int Position) const;
  // The visible columns of visible band v and row r in header order.
  std::vector<int> ScanRow(int Band, int Row);
  void RestoreDefaultLayout();
  void LoadLayoutFrom(TktRegIniWrapper* Storage, const AnsiString& Path);
  void SaveLayoutTo(TktRegIniWrapper* Storage, const AnsiString& Path);
  AnsiString IniPath(bool Loading);
  // A template whose body is not in this header: it can be used only in a source file that
  // contains the definition, otherwise the linker finds no instance of it.
  template <class F>
  void ForEachTextNode(F Visit);

  TktTreeListBands* bands_ = nullptr;
  // The order here is what defines a column's index. The entries are raw pointers and do not by
  // themselves keep a column alive.
  std::vector<TktTreeListColumn*> columns_;
  int bandMaxRowCount_ = 5;
  int bandRowCount_ = 1;
  bool defaultLayout_ = true;
  // Held weakly: a form freeing its children may free an editor first.
  std::vector<TControlRef<TktInplaceEdit>> editors_;
  int headerMinRowCount_ = 1;
  int headerPanelMaxRowCount_ = 5;
  int headerPanelRowCount_ = 1;
  int sortLock_ = 0;
  AnsiString parentFormName_;
  // A selection from columns_ in sort order, again as raw pointers, so a column that leaves the
  // tree list has to leave this list as well.
  std::vector<TktTreeListColumn*> sortedColumns_;
  bool autoHeaderRowsBusy_ = false;
  bool layoutSaved_ = false, layoutLoaded_ = false;
  // This and the next vector map in opposite directions. With three bands and band 1 hidden,
  // bandPositions_ is 0, 2, and bandVisibleIndexes_ gives 0 for band 0 and 1 for band 2. They have
  // to be filled and cleared together.
  std::vector<int> bandPositions_;
  std::vector<int> bandVisibleIndexes_;
  std::vector<std::vector<std::vector<int>>> headerRows_;
  std::vector<int> columnWidthCache_;
  // Two flags, because there are three states. A question asked while the caches are half filled
  // must neither start a second build nor take them for complete.
  bool cachesBuilding_ = false;
  bool cachesBuilt_ = false;
  bool widthCacheBuilding_ = false;
  // A counter rather than a flag, so that nested operations can each hold it; the inner one ending
  // does not release the outer.
  int columnsChangeLock_ = 0;
  bool loadingEditor_ = false;
};

// A column whose editor takes an edit mask.
class TktTreeListMaskColumn : public TktTreeListColumn {
  KL_CLASS_EXTERN(TktTreeListMaskColumn, TktTreeListColumn)
  KL_PUBLISHED()
 public:
  explicit TktTreeListMaskColumn(TComponent* AOwner) : TktTreeListColumn(AOwner) {}
  void Assign(TPersistent* Source) override;
  AnsiString EditMask() const { return editMask_; }
  // Only stored, with no notice to anyone. The mask reaches an editor through InitEditor, so one
  // that is already open keeps what it was given.
  void SetEditMask(const AnsiString& Value) { editMask_ = Value; }
  bool IgnoreMaskBlank() const { return ignoreMaskBlank_; }
  void SetIgnoreMaskBlank(bool Value) { ignoreMaskBlank_ = Value; }
  // Goes together with InitEditor, which gets a plain TktInplaceEdit pointer and can set a mask
  // only if the editor really is of the class named here. A descendant that names another class
  // has to revise InitEditor too.
  TktInplaceEditClass GetInplaceEditClass() override;
  void InitEditor(TktInplaceEdit* Editor) override;
  void RestoreDefaults() override;

 private:
  AnsiString editMask_;
  bool ignoreMaskBlank_ = false;
};

// The shared style controller of the check editors: no border, 3D buttons.
class TktCheckEditStyleController : public TktEditStyleController {
  KL_CLASS_EXTERN(TktCheckEditStyleController, TktEditStyleController)
 public:
  explicit TktCheckEditStyleController(TComponent* AOwner);
  // A call from the base constructor does not reach this override, since the object is not yet of
  // this class at that point. The constructor of this class therefore has to see to these defaults
  // itself.
  void RestoreDefaults() override;
};

// Cursor ids of the tree list.
inline constexpr TCursor crktTLDelete = -1124;
inline constexpr TCursor crktTLFullScroll = -1131;
inline constexpr TCursor crktTLDragCopy = -1138;
inline constexpr TCursor crktTLMultiDragCopy = -1139;
// Belongs to the ktExtEditors unit, not to the tree list unit that registers the other cursors, so
// it is available only after that unit has been initialized.
inline constexpr TCursor crktHandPoint = -1140;

// The column control's unit: registers the column classes for streaming and
// the cursors; calls nest.
void ktTreeListControlInitialize();
// Each call takes back one Initialize, and only the last one undoes the registration. A missing
// call leaves the cursors and classes registered, and one too many takes them from a user who
// still needs them.
void ktTreeListControlFinalize();
inline constexpr TUnitEntry ktTreeListControlUnit{"ktTreeListControl", ktTreeListControlInitialize,
                                                  ktTreeListControlFinalize};
// The companion unit: date-editor captions, the hand-point cursor and the
// shared check style controller.
struct TktEditorCaptions {
  AnsiString Today, Clear;
  int FirstDayOfWeek = 0;
};
const TktEditorCaptions& ktEditorCaptions();
// One controller shared by all check editors: a change made through this pointer shows in each of
// them, and callers must not delete it. Do not keep the pointer beyond ktExtEditorsFinalize.
TktCheckEditStyleController* ktCheckEditStyleController();
void ktExtEditorsInitialize();
void ktExtEditorsFinalize();
inline constexpr TUnitEntry ktExtEditorsUnit{"ktExtEditors", ktExtEditorsInitialize,
                                             ktExtEditorsFinalize};

}  // namespace kt

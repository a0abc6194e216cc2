// The header control of the tree view: a one-row window of sections side by
// side. TKlHeaderSection is one section, TKlHeaderSections the collection a
// header owns (with its stored "Data"), TCustomKlHeader the control with its
// layout rules: section geometry, the locked section that does not scroll,
// the height rule, "sticky" sections that always fill the control's width,
// right-to-left order and the width a section's content needs.
//
// Two numberings live side by side: a section's position (its place in
// display order, the collection's list order) and its Index (a stable
// number; Item[i] is the section whose Index is i). Moving keeps Index;
// deleting renumbers every Index to its position.
#pragma once

#include <windows.h>

#include <memory>

#include "Bitmaps.h"
#include "Controls.h"
#include "HTMLRender.h"
#include "ImgList.h"
#include "KlACtrls.h"
#include "KlFieldTypes.h"
#include "KlImgFrm.h"
#include "KlIni.h"
#include "KlList.h"
#include "KlXPThemedControl.h"
#include "Menus.h"
#include "StartupTable.h"
#include "TypInfo.h"

// Type information of the shared enumerations, beside their declarations' scope.
KL_ENUM_INFO(TKlSectionStyle, "KlhsText", "KlhsOwnerDraw", "KlhsPictureOnly")
KL_ENUM_INFO(TKlSSortMode, "hsmNone", "hsmAscend", "hsmDescend")
KL_ENUM_INFO(TKlFieldType, "sftCustom", "sftText", "sftNumber", "sftFloating", "sftDateTime",
             "sftDate", "sftTime", "sftPicture", "sftEnum", "sftBLOB", "sftUndef", "sftBool",
             "sftCurrency", "sftMemo")

namespace kl {

KL_EXCEPTION(EKlHeaderError, Exception)

enum TKlSAlignment : uint8_t { hsaLeft, hsaCenter, hsaRight };
enum TSectionChangeMode {
  scmText,
  scmFieldName,
  scmFieldType,
  scmAlign,
  scmStyle,
  scmEditable,
  scmPassword
};
enum TKlHResizingStates { trsBegin, trsMove, trsEnd };

KL_ENUM_INFO(TKlSAlignment, "hsaLeft", "hsaCenter", "hsaRight")

class TCustomKlHeader;
class TKlHeaderSections;

// The version mark of the stored "Data" this unit writes.
inline constexpr int32_t KlHeaderDataVersion = -11;
inline constexpr int KlHeaderRecordSize = 140;

class TKlHeaderSection : public TPersistent {
  KL_CLASS_META_EXTERN(TKlHeaderSection, TPersistent, TPublishedMeta<TPersistent::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TKlHeaderSection(TCustomKlHeader* AOwner);
  ~TKlHeaderSection() override;
  // Makes the children top-level sections while the section is whole.
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;

  // --- published
  const WideString& Text() const { return text_; }
  void SetText(const WideString& Value);
  TKlSectionStyle Style() const { return style_; }
  void SetStyle(TKlSectionStyle Value);
  int Width() const { return width_; }
  void SetWidth(int Value);
  int MaxWidth() const { return maxWidth_; }
  void SetMaxWidth(int Value);
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int Value);
  TKlSSortMode SortMode() const { return sortMode_; }
  void SetSortMode(TKlSSortMode Value);
  bool AllowClick() const { return allowClick_; }
  void SetAllowClick(bool Value) { allowClick_ = Value; }
  TKlSAlignment Alignment() const { return alignment_; }
  void SetAlignment(TKlSAlignment Value);
  TKlSAlignment PictureAlign() const { return pictureAlign_; }
  void SetPictureAlign(TKlSAlignment Value) { pictureAlign_ = Value; }
  // A child is visible only with its own flag, a visible parent and an
  // expanded parent.
  bool Visible() const;
  void SetVisible(bool Value);
  bool OwnVisible() const { return visible_; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  const AnsiString& FieldName() const { return fieldName_; }
  virtual void SetFieldName(const AnsiString& Value);
  TKlFieldType FieldType() const { return fieldType_; }
  virtual void SetFieldType(TKlFieldType Value);
  bool Editable() const { return editable_; }
  virtual void SetEditable(bool Value);
  bool Password() const { return password_; }
  void SetPassword(bool Value);
  bool Resizable() const { return resizable_; }
  virtual void SetResizable(bool Value);
  bool ClickSelect() const { return clickSelect_; }
  void SetClickSelect(bool Value) { clickSelect_ = Value; }
  bool Expandable() const { return expandable_; }
  void SetExpandable(bool Value);
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool Value);
  TKlHeaderSection* ParentSection() const { return parentSection_; }
  void SetParentSection(TKlHeaderSection* Value);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* Value);
  bool LookupEnabled() const { return lookupEnabled_; }
  void SetLookupEnabled(bool Value);
  TStrings* LookupHistory() const { return lookupHistory_.get(); }
  void SetLookupHistory(TStrings* Value) { lookupHistory_->Assign(Value); }
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool Value);
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  TColor FontColor() const { return fontColor_; }
  void SetFontColor(TColor Value);
  bool UseMainStyle() const { return useMainStyle_; }
  void SetUseMainStyle(bool Value);
  TTextLayout TextLayout() const { return textLayout_; }
  void SetTextLayout(TTextLayout Value);
  bool FilterEnabled() const { return filterEnabled_; }
  void SetFilterEnabled(bool Value);
  bool FilterIsActive() const { return filterIsActive_; }
  void SetFilterIsActive(bool Value);
  const WideString& Hint() const { return hint_; }
  void SetHint(const WideString& Value) { hint_ = Value; }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  bool ShowSortMark() const { return showSortMark_; }
  void SetShowSortMark(bool Value);
  int Tag() const { return tag_; }
  void SetTag(int Value) { tag_ = Value; }

  // --- read only and internal
  int Index() const { return index_; }
  int UniqueId() const { return uniqueId_; }
  TCustomKlHeader* Owner() const { return owner_; }
  const AnsiString& PopupMenuName() const { return popupMenuName_; }
  int LoadParentIndex() const { return loadParentIndex_; }
  float StickyShare() const { return stickyShare_; }
  int SavedWidth() const { return savedWidth_; }
  // Place in display order, -1 without an owner.
  int Position() const;
  // Unscrolled header coordinates.
  int Left() const;
  int Right() const;
  bool Locked() const;
  // Repaints the section's place on the header.
  void UpdateSection();

 protected:
  TPersistent* GetOwner() override;

 private:
  friend class TKlHeaderSections;
  friend class TCustomKlHeader;
  void ApplyButtonHeight();
  // One of the lookup and filter buttons (AButton) on or off; on, the other
  // goes.
  void SetButton(bool& AButton, bool& AOther, bool Value);

  bool filterIsActive_ = false;
  bool filterEnabled_ = false;
  WideString hint_;
  TTextLayout textLayout_ = tlCenter;
  bool useMainStyle_ = false;
  TColor fontColor_ = 0;
  TColor color_ = 0;
  bool parentColor_ = true;
  bool lookupEnabled_ = false;
  bool expandable_ = false;
  bool expanded_ = false;
  TKlHeaderSection* parentSection_ = nullptr;
  int loadParentIndex_ = 0;
  TPopupMenu* popupMenu_ = nullptr;
  AnsiString popupMenuName_;
  bool resizable_ = true;
  bool clickSelect_ = true;
  bool password_ = false;
  AnsiString fieldName_;
  TKlFieldType fieldType_ = sftCustom;
  bool editable_ = false;
  int imageIndex_ = -1;
  TKlSAlignment pictureAlign_ = hsaLeft;
  int uniqueId_ = 0;
  int index_ = 0;
  int tag_ = 0;
  bool visible_ = true;
  TKlSectionStyle style_ = KlhsText;
  int width_ = 120;
  int minWidth_ = 0;
  int maxWidth_ = 10000;
  TKlSSortMode sortMode_ = hsmNone;
  bool allowClick_ = true;
  TKlSAlignment alignment_ = hsaLeft;
  WideString text_;
  TCustomKlHeader* owner_;
  TOwnedPtr<TStringList> lookupHistory_ = MakeOwned<TStringList>();
  bool autoSize_ = false;
  float stickyShare_ = 0;
  int savedWidth_ = -1;
  bool showSortMark_ = true;
};

class TKlHeaderSections : public TPersistent {
  KL_CLASS_EXTERN(TKlHeaderSections, TPersistent)
 public:
  explicit TKlHeaderSections(TCustomKlHeader* AOwner);
  ~TKlHeaderSections() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;

  int Count() const { return list_->Count(); }
  // The section whose Index is Index, nil when none.
  TKlHeaderSection* Item(int Index) { return GetItem(Index); }
  TKlHeaderSection* operator[](int Index) { return GetItem(Index); }
  virtual TKlHeaderSection* GetItem(int Index);
  virtual void SetItem(int Index, TKlHeaderSection* Value);
  // The section at a display position; outside 0..Count-1 the list's index error.
  TKlHeaderSection* ItemByPos(int Position) { return GetItemByPos(Position); }
  virtual TKlHeaderSection* GetItemByPos(int Position);
  virtual TKlHeaderSection* FindByUniqueId(int Value);
  virtual TKlHeaderSection* GetSectionByIndex(int Index);
  virtual TKlHeaderSection* CreateSection();
  TKlHeaderSection* AddSection();
  TKlHeaderSection* InsertSection(int Position);
  void DeleteSection(TKlHeaderSection* Section);
  void MoveSection(TKlHeaderSection* Section, int NewPosition);
  TKlHeaderSection* LastVisibleSection();
  TKlHeaderSection* GetPrevVisibleSection(TKlHeaderSection* Section);
  // Frees every section; no notification, no repaint.
  void Clear();
  int IndexOfSection(const TKlHeaderSection* Section) const {
    return list_->IndexOf(const_cast<TKlHeaderSection*>(Section));
  }

  virtual void SaveToStream(TStream* Stream);
  virtual void ReadFromStream(TStream* Stream, bool Flag);
  virtual void LoadFromStream(TStream* Stream);
  virtual void ReadData(TStream* Stream);

  TCustomKlHeader* Owner() const { return owner_; }
  TKlList* List() const { return list_.get(); }

 protected:
  TPersistent* GetOwner() override;

 private:
  void DoReadData(TStream* Stream) { ReadData(Stream); }
  void DoSaveToStream(TStream* Stream) { SaveToStream(Stream); }
  // Copies a stored record of the version Mark into a section's raw fields.
  void CopyRecord(TKlHeaderSection* s, const uint8_t* r, int32_t mark);

  TOwnedPtr<TKlList> list_ = MakeOwned<TKlList>();
  TCustomKlHeader* owner_;
};

// Event types.
using TKlHeaderSectionEvent = TEvent<void(TObject* Sender, TKlHeaderSection* Section)>;
using TKlSectionRedrawEvent = TEvent<void(TObject* Sender, TCanvas* Canvas,
                                          TKlHeaderSection* Section, TRect R, bool Pressed)>;
using TKlSectionResizingEvent =
    TEvent<void(TObject* Sender, TKlHeaderSection* Section, TKlHResizingStates State, int Width)>;
using TKlSectionMoveEvent =
    TEvent<void(TObject* Sender, TKlHeaderSection* Section, int OldPos, int NewPos)>;
using TPictureNeededEvent =
    TEvent<void(TObject* Sender, TKlHeaderSection* Section, int& ImageIndex)>;
using TSectionChangeEvent =
    TEvent<void(TObject* Sender, TKlHeaderSection* Section, TSectionChangeMode Change)>;
using TKlHeaderLookupEvent =
    TEvent<void(TObject* Sender, TKlHeaderSection* Section, AnsiString& Text)>;
using TKlHeaderLookupDoneEvent =
    TEvent<void(TObject* Sender, TKlHeaderSection* Section, const AnsiString& Text, bool Accepted)>;
using TMeasureSectionEvent = TEvent<void(TObject* Sender, TKlHeaderSection* Section, TPoint& Size)>;

// How the header measures captions; the header's own measures on a device
// context with its font. Tests give one of their own.
class TKlHeaderMeasurer {
 public:
  virtual ~TKlHeaderMeasurer() = default;
  // The rectangle DrawTextWide answers for Text with DT_CALCRECT and Flags.
  virtual TRect MeasureText(TCustomKlHeader* Header, const WideString& Text, UINT Flags) = 0;
  // The prepared size of an "<html>" caption (no width limit, no wrap).
  virtual TSize MeasureHTML(TCustomKlHeader* Header, const WideString& Text) = 0;
};

// Where PaintSection puts a section's parts, from the rectangle left inside
// the edges (classic) or the whole rectangle (themed).
struct TKlSectionLayout {
  TRect Rect;            // after the 4-pixel step
  bool Buttons = false;  // room for the expand, lookup and filter buttons
  bool Expand = false;   // the expand triangle in ExpandRect
  bool Lookup = false;   // the three dots in LookupRect
  bool Filter = false;   // the filter triangle
  TRect ExpandRect;
  TRect LookupRect;
  TPoint FilterTriangle[3];
  bool SortArrow = false;        // an arrow in SortRect
  bool SortAscendImage = false;  // "KLHEADERASCBMP" (else "KLHEADERDESCBMP")
  TRect SortRect;
  TRect Content;  // where the image and the caption go
};
TKlSectionLayout SectionLayout(const TRect& R, bool Expandable, bool LookupEnabled,
                               bool FilterEnabled, TKlSSortMode SortMode, bool ShowSortMark,
                               bool InvertSortArrows);
// An image w x h at the left of C, centred vertically (clipped to C.Right).
TRect SectionImageRect(const TRect& C, int W, int H);
// An image w x h centred in C (picture-only sections).
TRect CenteredImageRect(const TRect& C, int W, int H);

// The five glyphs, loaded by the unit's start-up; nil before and after.
enum TKlHeaderGlyph { khgAscend, khgDescend, khgLeft, khgRight, khgPoint };
TBitmap* HeaderGlyph(TKlHeaderGlyph Glyph);
void KlHeaderInitialize();
void KlHeaderFinalize();
inline constexpr TUnitEntry KlHeaderUnit{"KlHeader", KlHeaderInitialize, KlHeaderFinalize};

// The dragged look of a face colour: lightness less a quarter, capped at Cap.
TColor DraggedFaceColor(TColor Face, int Cap = 252);

class TCustomKlHeader : public TKlXPThemedControl {
  KL_CLASS_EXTERN(TCustomKlHeader, TKlXPThemedControl)
 public:
  explicit TCustomKlHeader(TComponent* AOwner);
  ~TCustomKlHeader() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Loaded() override;
  void Dispatch(TMessage& Message) override;
  void Invalidate() override;

  // --- properties
  bool WrapCaptions() const { return wrapCaptions_; }
  virtual void SetWrapCaptions(bool Value);
  TKlHeaderSection* LockedSection() const { return lockedSection_; }
  void SetLockedSection(TKlHeaderSection* Value);
  int LeftPos() const { return leftPos_; }
  void SetLeftPos(int Value);
  bool InvertSortArrows() const { return invertSortArrows_; }
  void SetInvertSortArrows(bool Value);
  bool Flat() const { return flat_; }
  void SetFlat(bool Value);
  TKlImageForm* ImageForm() const { return imageForm_; }
  void SetImageForm(TKlImageForm* Value);
  TColor ActiveFilterColor() const { return activeFilterColor_; }
  void SetActiveFilterColor(TColor Value);
  TColor FilterColor() const { return filterColor_; }
  void SetFilterColor(TColor Value);
  bool LockHeight() const { return lockHeight_; }
  void SetLockHeight(bool Value);
  bool RightAlignedText() const { return rightAlignedText_; }
  void SetRightAlignedText(bool Value);
  bool RightAlignedOrder() const { return rightAlignedOrder_; }
  void SetRightAlignedOrder(bool Value);
  bool StickySections() const { return stickySections_; }
  void SetStickySections(bool Value);
  bool MoveOnDrag() const { return moveOnDrag_; }
  void SetMoveOnDrag(bool Value) { moveOnDrag_ = Value; }
  TKlIniFile* Storage() const { return storage_; }
  void SetStorage(TKlIniFile* Value);
  const AnsiString& StoragePath() const { return storagePath_; }
  void SetStoragePath(const AnsiString& Value) { storagePath_ = Value; }
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  TKlHeaderSections* Sections() const { return sections_; }
  void SetSections(TKlHeaderSections* Value);
  bool Tracking() const { return tracking_; }
  void SetTracking(bool Value);
  bool AllowDrag() const { return allowDrag_; }
  void SetAllowDrag(bool Value) { allowDrag_ = Value; }
  bool ResizeOnDrag() const { return resizeOnDrag_; }
  void SetResizeOnDrag(bool Value) { resizeOnDrag_ = Value; }
  int DefaultWidth() const { return defaultWidth_; }
  void SetDefaultWidth(int Value) { defaultWidth_ = Value; }
  bool MultiSort() const { return multiSort_; }
  void SetMultiSort(bool Value) { multiSort_ = Value; }
  int SectionsWidth() { return GetSectionsWidth(); }
  bool InPaint() const { return inPaint_; }
  bool InResizeStep() const { return inResizeStep_; }
  int LastClientWidth() const { return lastClientWidth_; }
  int StorageLoading() const { return storageLoading_; }
  int UpdateCount() const { return updateCount_; }
  TKlHTMLRender* HTMLRender() const { return htmlRender_; }
  TKlAdvancedComboBox* LookupBox() const { return lookupBox_; }
  TKlHeaderSection* HotSection() const { return hotSection_; }
  TKlHeaderSection* PressedSection() const { return pressedSection_; }

  // The measurer MeasureSectionWidth uses; nil restores the header's own.
  // The header does not own it.
  void SetMeasurer(TKlHeaderMeasurer* Value);

  // --- layout
  TKlHeaderSection* SectionAt(int X);
  TRect GetSectionRect(int Index);
  int GetSectionsWidth();
  virtual bool InResizeArea(int X, TKlHeaderSection*& Section);
  void InvalidateFrom(int Index);
  int ComputeHeight();
  void UpdateHeight();
  void EnsureButtonHeight();
  int GetAvailableWidth();
  void ComputeStickyShares();
  void FitSections(TKlHeaderSection* Excluded);
  int MeasureSectionWidth(TKlHeaderSection* Section, int* TextWidth = nullptr,
                          int* TextHeight = nullptr);
  bool IsLoading();
  void SetIsDesigning(bool Value);
  void FontChanged();

  // --- mouse, keyboard and lookup (client coordinates)
  void HeaderMouseDown(int X, int Y);
  void HeaderMouseMove(int X, int Y);
  void HeaderMouseUp(int X, int Y);
  void HeaderDblClick(int X);
  void HeaderRButtonDown(int X, int Y);
  bool Resizing() const { return resizing_; }
  TKlHeaderSection* ResizeSection() const { return resizeSection_; }
  TKlHeaderSection* DragSection() const { return dragSection_; }
  TKlHeaderSection* DropSection() const { return dropSection_; }
  TKlHeaderSection* HintSection() const { return hintSection_; }
  TKlHeaderSection* LookupSection() const { return lookupSection_; }
  bool Pressed() const { return pressed_; }
  bool LookupShown() const { return lookupShown_; }
  // The floating image of a dragged section, nil while no drag runs.
  TBitmap* DragImage() const { return dragImage_; }
  // The dragged section's look (darker face), in the section's rectangle.
  void CreateDragImage(int X);
  // Paints one section into R of any canvas; Dragged darkens the face.
  void PaintSection(TCanvas* ACanvas, TKlHeaderSection* Section, bool Dragged, TRect R);

  // --- settings store
  void SaveToStorage();
  void LoadFromStorage();

  // --- update bracket
  void BeginUpdate();
  void EndUpdate();
  void Update() override;

  // --- notifications
  virtual int DoGetPicture(TKlHeaderSection* Section);
  virtual void DoSectionShowHide(TKlHeaderSection* Section);
  virtual void DoSectionDelete(TKlHeaderSection* Section);
  virtual void DoSectionMove(TKlHeaderSection* Section, int OldPos, int NewPos);
  virtual void DoSectionResizing(TKlHeaderSection* Section, TKlHResizingStates State, int Width);
  virtual void DoSectionResize(TKlHeaderSection* Section);
  virtual void DoSectionClick(TKlHeaderSection* Section);
  virtual void DoSectionDraw(TCanvas* ACanvas, TKlHeaderSection* Section, const TRect& R,
                             bool Pressed);
  virtual void DoSectionChange(TKlHeaderSection* Section, TSectionChangeMode Change);
  virtual void DoSectionExpand(TKlHeaderSection* Section);
  virtual void DoSectionCollapse(TKlHeaderSection* Section);
  virtual void DoSectionCreate(TKlHeaderSection* Section);
  virtual void DoHeaderLookup(TKlHeaderSection* Section, AnsiString& Text);
  virtual void DoHeaderLookupDone(TKlHeaderSection* Section, const AnsiString& Text, bool Accepted);
  virtual void DoSectionAutoSize(TKlHeaderSection* Section);
  virtual void DoFilterCall(TKlHeaderSection* Section);
  virtual void DoSectionMeasure(TKlHeaderSection* Section, TPoint& Size);
  virtual void DoHTMLImageNeeded(const WideString& Src, TBitmap*& Image);

  TKlHeaderSectionEvent OnSectionClick;
  TKlHeaderSectionEvent OnSectionResize;
  TKlSectionRedrawEvent OnSectionDraw;
  TKlSectionResizingEvent OnSectionResizing;
  TKlHeaderSectionEvent OnSectionDelete;
  TKlSectionMoveEvent OnSectionMove;
  TKlHeaderSectionEvent OnSectionShowHide;
  TPictureNeededEvent OnPictureNeeded;
  TSectionChangeEvent OnSectionChange;
  TKlHeaderSectionEvent OnSectionCreate;
  TKlHeaderLookupEvent OnHeaderLookup;
  TKlHeaderLookupDoneEvent OnHeaderLookupDone;
  TKlHeaderSectionEvent OnSectionExpand;
  TKlHeaderSectionEvent OnSectionCollapse;
  TKlHeaderSectionEvent OnSectionAutoSize;
  TKlHeaderSectionEvent OnFilterCall;
  TMeasureSectionEvent OnSectionMeasure;
  TKlHTMLImageNeededEvent OnHTMLImageNeeded;

 protected:
  WideString GetThemedClassName() override { return L"HEADER"; }
  virtual TKlHeaderSections* CreateSections();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateHandle() override;
  void Resize() override;
  void Paint() override;
  virtual void PaintSections();

 private:
  void PaintCaption(TCanvas* ACanvas, TKlHeaderSection* Section, const TRect& C, TColor Face,
                    int ThemeState);
  void PaintImage(TCanvas* ACanvas, const TRect& Dest, int Image, const TRect& R);
  void PaintDoubleBuffered();
  friend class TKlHeaderSection;
  friend class TKlHeaderSections;
  class TOwnMeasurer;
  void ImageFormChange(TObject* Sender);
  // Interaction helpers (KlHeaderMouse).
  void OpenLookup(TKlHeaderSection* Section);
  void CloseLookup(bool Accepted);
  void RestoreFocus();
  void LookupChange(TObject* Sender);
  void LookupKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void LookupKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void LookupExit(TObject* Sender);
  void DrawResizeLine();
  void EraseResizeLine();
  void EndDrag(bool Drop, int X);
  void FreeDragBitmaps();
  void MoveDragImage(int X);
  void RepaintSection(TKlHeaderSection* Section);
  int SectionX(TKlHeaderSection* Section, int X) const;
  int GetFixedWidthAfter(TKlHeaderSection* Section);
  bool NoStdEvents() const { return ControlStyle().Contains(csNoStdEvents); }
  bool HandleHeaderMessage(TMessage& Message);
  void ImageListChange(TObject* Sender);
  void HTMLImageNeeded(TObject* Sender, const WideString& Src, TBitmap*& Image);
  // Drops every reference the header keeps to Section (it is going).
  void ForgetSection(TKlHeaderSection* Section);

  bool wrapCaptions_ = false;
  TKlHeaderSection* lockedSection_ = nullptr;
  int leftPos_ = 0;
  bool invertSortArrows_ = false;
  bool flat_ = false;
  TImgFormChangeLink* imageFormLink_ = nullptr;
  TKlImageForm* imageForm_ = nullptr;
  TColor activeFilterColor_ = 0;
  TColor filterColor_ = clBtnText;
  bool lockHeight_ = false;
  bool rightAlignedText_ = false;
  bool rightAlignedOrder_ = false;
  bool stickySections_ = false;
  bool moveOnDrag_ = false;
  TKlIniFile* storage_ = nullptr;
  AnsiString storagePath_;
  TCustomImageList* images_ = nullptr;
  TChangeLink* imageListLink_ = nullptr;
  TKlHeaderSections* sections_ = nullptr;
  bool tracking_ = true;
  bool allowDrag_ = true;
  bool inPaint_ = false;
  TKlAdvancedComboBox* lookupBox_ = nullptr;
  TKlHeaderSection* pressedSection_ = nullptr;
  TKlHeaderSection* hotSection_ = nullptr;
  bool resizeOnDrag_ = false;
  int storageLoading_ = 0;
  bool deletePending_ = false;
  bool createPending_ = false;
  bool inResizeStep_ = false;
  int lastClientWidth_ = 0;
  int updateCount_ = 0;
  // Set when the header invalidated its window (or the window was moved or
  // sized) since its last update: only then has EndUpdate anything to update.
  bool windowChanged_ = false;
  TKlHTMLRender* htmlRender_ = nullptr;
  int defaultWidth_ = 120;
  bool multiSort_ = false;
  int pressX_ = 0;
  int pressY_ = 0;
  bool pressed_ = false;
  TKlHeaderSection* hintSection_ = nullptr;
  TKlHeaderSection* lookupSection_ = nullptr;
  bool resizing_ = false;
  TKlHeaderSection* resizeSection_ = nullptr;
  TKlHeaderSection* dragSection_ = nullptr;
  TKlHeaderSection* dropSection_ = nullptr;
  int resizeX_ = 0;
  int resizeOffset_ = 0;
  bool lineShown_ = false;
  bool lookupUpdating_ = false;
  bool lookupShown_ = false;
  HDC resizeDC_ = nullptr;
  HWND savedFocus_ = nullptr;
  TBitmap* dragImage_ = nullptr;
  TBitmap* dragBackground_ = nullptr;
  TBitmap* dragMask_ = nullptr;
  TRect dragRect_;
  int lastDragX_ = 0;
  int lastDragY_ = 0;
  std::unique_ptr<TKlHeaderMeasurer> ownMeasurer_;
  TKlHeaderMeasurer* measurer_ = nullptr;
};

// The header with its properties published.
class TKlHeader : public TCustomKlHeader {
  KL_CLASS_META_EXTERN(TKlHeader, TCustomKlHeader, TPublishedMeta<TCustomKlHeader::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TKlHeader(TComponent* AOwner) : TCustomKlHeader(AOwner) {}
};

}  // namespace kl

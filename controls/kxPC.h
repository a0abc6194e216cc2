// The tab control: a list of tabs along one side of its rectangle, in one
// scrolling line or in several rows, with images, navigator buttons, the
// keyboard, accelerators and the mouse wheel. Everything drawn, and every
// size and spacing, comes from a painter object (kxPCPainters.h) that the
// control takes from the painter factory by style number or by its look and
// feel. The layout itself lives in kxPCLayout.cpp.
#pragma once

#include <windows.h>

#include <vector>

#include "Classes.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "ImgList.h"
#include "SysUtils.h"
#include "kxControls.h"

class TkxCustomTabControl;
class TkxPCCustomPainter;
class TkxPCPainterMeta;
using TkxPCPainterClass = const TkxPCPainterMeta*;
class TkxTabs;
class TkxPCGoDialog;

enum TkxTabPosition { tpTop, tpBottom, tpLeft, tpRight };
KL_ENUM_INFO(TkxTabPosition, "tpTop", "tpBottom", "tpLeft", "tpRight")
enum TkxPCNavigatorPosition { npLeftTop, npLeftBottom, npRightTop, npRightBottom };
KL_ENUM_INFO(TkxPCNavigatorPosition, "npLeftTop", "npLeftBottom", "npRightTop", "npRightBottom")
enum TkxPCOption { pcoGoDialog, pcoNoArrows, pcoSort, pcoTopToBottomText };
using TkxPCOptions = TSet<TkxPCOption, 8>;
using TkxPCStyleID = int;

// The navigator buttons: the left (or up) arrow, the right (or down) arrow, the go button.
enum TkxPCNavigatorButton { nbTopLeft = 0, nbBottomRight = 1, nbGoDialog = 2 };
using TkxPCNavigatorButtons = TSet<TkxPCNavigatorButton, 8>;
// A navigator button's state.
enum TkxPCNavigatorButtonState { nbsNormal = 0, nbsPressed = 1, nbsHotTrack = 2, nbsDisabled = 3 };

// What changed about a tab; the painter repaints accordingly.
enum TkxPCTabPropertyChanged {
  tpcContent = 0,
  tpcEnabled = 1,
  tpcFocusRect = 2,
  tpcHighlighted = 3,
  tpcHot = 4,
  tpcIsMainTab = 5,
  tpcLayout = 6,
  tpcPressed = 7,
  tpcSelected = 8,
  tpcFocused = 9
};

// The tabs-area metrics a painter computes for a set of navigator buttons.
struct TkxPCTabsAreaMetrics {
  TRect Bounds;       // where tabs may lie
  TRect StartCorner;  // near edges start the rows, far edges the opposite side's rows
  int TopLeftOffset = 0;
  int BottomRightOffset = 0;
  int Gap = 0;
  int LineLength = 0;
};

// One row: first and last visible index.
struct TkxPCLineIndexBounds {
  int Left = 0;
  int Right = -1;
};
using TkxPCLineIndexBoundsArray = std::vector<TkxPCLineIndexBounds>;

using TkxDrawTabEvent =
    TEvent<void(TkxCustomTabControl* AControl, class TkxTab* ATab, bool& DefaultDraw)>;
using TkxDrawTabExEvent =
    TEvent<void(TkxCustomTabControl* AControl, class TkxTab* ATab, TFont* Font)>;
using TkxGetTabImageEvent = TEvent<void(TObject* Sender, int TabIndex, int& ImageIndex)>;
using TkxTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;

// The caption without accelerator marks: "&&" is "&", "&x" is "x", and a
// single "&" at the very end becomes "_" and ends the text.
AnsiString kxPCDisplayCaption(const AnsiString& ACaption);

// ---------------------------------------------------------------------------
// TkxTab

class TkxTab : public TPersistent {
  KL_CLASS_EXTERN(TkxTab, TPersistent)
 public:
  TkxTab(TkxTabs* ATabs, int AIndex);
  ~TkxTab() override;
  void Assign(TPersistent* Source) override;

  int Index() const { return index_; }
  TkxTabs* Tabs() const { return tabs_; }
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);
  const AnsiString& DisplayCaption() const { return displayCaption_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  bool Highlighted() const { return highlighted_; }
  void SetHighlighted(bool Value);
  // The stored image index (the control's GetTabImageIndex is what shows).
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  bool IsImageIndexStored() const { return imageIndex_ != index_; }
  bool Selected() const { return selected_; }
  void SetSelected(bool Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  TObject* Data() const { return data_; }
  void SetData(TObject* Value) { data_ = Value; }

  // The visible index, -1 when invisible.
  int VisibleIndex() const;
  // The painter's state of the tab.
  bool IsMainTab() const;  // the active tab
  bool IsHot() const;
  bool IsPressed() const;
  bool IsFocused() const;

  // Layout results.
  int Left = 0;
  int Top = 0;
  int NormalWidth = 0;
  int LogicalRow = 0;
  int DisplayedRow = 0;
  TRect Expansion;
  // The cached picture of a rotated caption and the themed work bitmap.
  TBitmap* RotatedCaption = nullptr;
  TBitmap* WorkBitmap = nullptr;
  void FreeRotatedCaption();

 private:
  friend class TkxTabs;
  friend class TkxCustomTabControl;
  TkxCustomTabControl* Control() const;
  void Changed(TkxPCTabPropertyChanged AKind);
  // Whether the tab is on screen (its visible rectangle is not empty).
  bool OnScreen() const;

  TkxTabs* tabs_;
  int index_;
  AnsiString caption_;
  AnsiString displayCaption_;
  bool enabled_ = true;
  bool highlighted_ = false;
  int imageIndex_;
  bool selected_ = false;
  bool visible_ = true;
  TObject* data_ = nullptr;
};

// ---------------------------------------------------------------------------
// TkxVisibleTabList

class TkxVisibleTabList : public TObject {
  KL_CLASS_EXTERN(TkxVisibleTabList, TObject)
 public:
  explicit TkxVisibleTabList(TkxTabs* ATabs) : tabs_(ATabs) {}
  int Count() const { return static_cast<int>(items_.size()); }
  // The tab at a visible index.
  TkxTab* GetTab(int AVisibleIndex) const;
  int IndexAt(int AVisibleIndex) const { return items_[AVisibleIndex]; }
  // Bisection: true with the position when present, else the insertion position.
  bool Find(int ATabIndex, int& APosition) const;
  void Insert(int ATabIndex);
  void Remove(int ATabIndex);
  void Rebuild();

 private:
  TkxTabs* tabs_;
  std::vector<int> items_;
};

// ---------------------------------------------------------------------------
// TkxTabs

class TkxTabs : public TStrings {
  KL_CLASS_EXTERN(TkxTabs, TStrings)
 public:
  explicit TkxTabs(TkxCustomTabControl* AControl);
  ~TkxTabs() override;

  TkxCustomTabControl* Control() const { return control_; }
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const AnsiString& S) override;
  void InsertObject(int Index, const AnsiString& S, TObject* AObject) override;
  int AddObject(const AnsiString& S, TObject* AObject) override;
  void Move(int CurIndex, int NewIndex) override;
  AnsiString Get(int Index) override;
  int GetCount() override { return static_cast<int>(items_.size()); }
  int Count() const { return static_cast<int>(items_.size()); }
  TObject* GetObject(int Index) override;
  void PutObject(int Index, TObject* AObject) override;
  void Put(int Index, const AnsiString& S) override;
  TkxTab* Tabs(int Index) const;
  TkxTab* GetVisibleTab(int AVisibleIndex) const;
  int VisibleTabsCount() const;
  // The common tab height of the last layout.
  int TabNormalHeight = 0;

 protected:
  // A change of several steps (an assignment, an exchange) lays the control
  // out once, at its end: a layout's handlers may free the control and this
  // list with it.
  void SetUpdateState(bool Updating) override;

 private:
  friend class TkxTab;
  friend class TkxCustomTabControl;
  void Renumber(int AFrom);
  // A tab freed from outside leaves the list.
  void TabDestroying(TkxTab* ATab);

  TkxCustomTabControl* control_;
  std::vector<TkxTab*> items_;
  bool destroyingTab_ = false;
  bool deleting_ = false;
  bool layoutPending_ = false;
};

// ---------------------------------------------------------------------------
// TkxPCImageList

// Wraps the control's image list for drawing: turned copies of the images
// while text is vertical.
class TkxPCImageList : public TComponent {
  KL_CLASS_EXTERN(TkxPCImageList, TComponent)
 public:
  TkxPCImageList();
  ~TkxPCImageList() override;

  TCustomImageList* BaseImages() const { return baseImages_; }
  void SetBaseImages(TCustomImageList* Value);
  // 0 none, 1 counter-clockwise quarter turn, 2 clockwise, 3 half turn.
  int Rotation() const { return rotation_; }
  void SetRotation(int Value);
  // Draws an image: turned through the cache, or on a bitmap filled with BkColor.
  void Draw(TCanvas* ACanvas, int X, int Y, int Index, bool Enabled, TColor BkColor,
            bool ANative = false);
  // The size the painters see: exchanged while a quarter turn is set; (0, 0) without a list.
  int Width() const;
  int Height() const;
  int CacheSize() const { return static_cast<int>(cache_.size()); }
  bool CacheValid(int Index) const { return cache_[Index].Valid; }

  TNotifyEvent OnChange;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  struct TCacheEntry {
    TBitmap* Bitmap = nullptr;
    TColor BkColor = clNone;
    bool Valid = false;
  };
  void BaseImagesChanged(TObject* Sender);
  void ClearCache();
  void RebuildCache();
  void Changed();

  TCustomImageList* baseImages_ = nullptr;
  TChangeLink* changeLink_;
  int rotation_ = 0;
  std::vector<TCacheEntry> cache_;
};

// Turns a 32-bit bitmap: 1 counter-clockwise quarter, 2 clockwise quarter, 3 half.
void kxPCRotateBitmap(TBitmap* ABitmap, int ARotation);

// ---------------------------------------------------------------------------
// TkxCustomTabControl

class TkxCustomTabControl : public TkxControl {
  KL_CLASS_META_EXTERN(TkxCustomTabControl, TkxControl, TPublishedMeta<TComponentMeta>)
 public:
  explicit TkxCustomTabControl(TComponent* AOwner);
  ~TkxCustomTabControl() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Properties
  bool HideTabs() const { return hideTabs_; }
  void SetHideTabs(bool Value);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool Value);
  int ImageBorder() const { return imageBorder_; }
  void SetImageBorder(int Value);
  TCustomImageList* Images() const { return imageList_->BaseImages(); }
  void SetImages(TCustomImageList* Value) { imageList_->SetBaseImages(Value); }
  int MaxRotatedTabWidth() const { return maxRotatedTabWidth_; }
  void SetMaxRotatedTabWidth(int Value);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool Value);
  TkxPCNavigatorPosition NavigatorPosition() const { return navigatorPosition_; }
  void SetNavigatorPosition(TkxPCNavigatorPosition Value);
  TkxPCOptions Options() const { return options_; }
  void SetOptions(TkxPCOptions Value);
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool Value);
  bool RaggedRight() const { return raggedRight_; }
  void SetRaggedRight(bool Value);
  bool Rotate() const { return rotate_; }
  void SetRotate(bool Value);
  bool ScrollOpposite() const { return scrollOpposite_; }
  void SetScrollOpposite(bool Value);
  bool ShowFrame() const { return showFrame_; }
  void SetShowFrame(bool Value);
  TkxPCStyleID Style() const { return style_; }
  void SetStyle(TkxPCStyleID Value);
  int TabHeight() const { return tabHeight_; }
  void SetTabHeight(int Value);
  TkxTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TkxTabPosition Value);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int Value);
  TkxTabs* Tabs() const { return tabs_; }
  void SetTabs(TkxTabs* Value) { tabs_->Assign(Value); }
  int TabIndex() const { return tabIndex_; }
  void SetTabIndex(int Value);

  // State
  TkxPCCustomPainter* Painter() const { return painter_; }
  TkxPCImageList* ImageList() const { return imageList_; }
  TkxVisibleTabList* VisibleTabList() const { return visibleTabList_; }
  int MainTabVisibleIndex() const { return mainTabVisibleIndex_; }
  int RowCount() const { return rowCount_; }
  int TopRowCount() const { return topRowCount_; }
  int RotatedTabWidth() const { return rotatedTabWidth_; }
  int FirstVisibleTab() const { return firstVisibleTab_; }
  int LastVisibleTab() const { return lastVisibleTab_; }
  bool LastTabWhole() const { return lastTabWhole_; }
  int HotTab() const { return hotTab_; }
  int PressedTab() const { return pressedTab_; }
  int FocusedTab() const { return focusedTab_; }
  bool MultiSelect() const { return multiSelect_; }
  bool IsChangeLocked() const { return changeLockCount_ > 0; }
  void LockChange() { ++changeLockCount_; }
  void UnlockChange() { --changeLockCount_; }
  TkxPCNavigatorButtons NavigatorButtons() const { return navigatorButtons_; }
  TkxPCNavigatorButtonState NavigatorButtonState(TkxPCNavigatorButton B) const {
    return buttonStates_[B];
  }
  TkxPCNavigatorButtons HotButtons() const { return hotButtons_; }
  TkxPCNavigatorButtons PressedButtons() const { return pressedButtons_; }
  const TkxPCTabsAreaMetrics& TabsAreaMetrics() const { return metrics_; }
  const TRect& TopOrLeftPartRect() const { return topOrLeftPart_; }
  const TRect& BottomOrRightPartRect() const { return bottomOrRightPart_; }
  TTimer* RepeatTimer() const { return timer_; }
  bool GoDialogShowing() const { return goDialogShowing_; }
  // Created with the window (not while designing).
  TkxPCGoDialog* GoDialog() const { return goDialog_; }
  const TRect& StoredDisplayRect() const { return storedDisplayRect_; }
  bool StoredDisplayRectRead() const { return storedDisplayRectRead_; }
  int LayoutCount() const { return layoutCount_; }

  // Terms shared with the painters.
  int PositionKind(int AVisibleIndex) const;
  bool IsVerticalText() const;
  int TextDirection() const;
  bool IsReverseOrder() const;
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  // A tab's extent along its row and the row thickness.
  int TabExtent(int AVisibleIndex) const;
  int RowThickness() const;

  // Tab geometry.
  TRect GetTabNormalRect(int AVisibleIndex) const;
  TRect GetTabFullRect(int AVisibleIndex) const;
  TRect GetTabVisibleRect(int AVisibleIndex) const;
  bool IsTabOnScreen(int AVisibleIndex) const;
  int IndexOfTabAt(int X, int Y) const;
  void ScrollTabs(int Delta);

  // The virtual operations.
  virtual int GetTabImageIndex(int Index);
  virtual void ImageListChanged(TObject* Sender);
  virtual void GoDialogClosed();
  virtual bool HandleNavigationKey(WORD& Key, TShiftState Shift);
  virtual bool ActiveTabMustBeVisible() { return false; }
  virtual void MakeTabVisible(int AVisibleIndex);
  virtual bool CanChange(int NewTabIndex);
  virtual void Change();
  // Lays the tabs and the pages out anew, as a step of the control: false
  // when a page's resize handler freed it.
  virtual bool RequestLayout();

  // The layout pieces, open to the tests.
  void CalculateTabNormalSizes();
  // Row balancing of a run: Lengths are the extents, Rows the row of each
  // (0-based from the run's first row), changed in place.
  static void BalanceRun(const std::vector<int>& AExtents, std::vector<int>& ARows, int L, int G);

  // Navigator.
  void PressNavigatorButton(TkxPCNavigatorButton AButton);
  void ReleaseNavigatorButton(TkxPCNavigatorButton AButton);
  void RepeatTimerTick(TObject* Sender);
  // The hot state with the current shift state.
  void UpdateHotTrackState(TShiftState Shift = TShiftState());
  // The same with the pointer at a client point.
  void UpdateHotTrackState(TShiftState Shift, const TPoint& P);
  // A tab's change reaches the control.
  void TabChanged(int AVisibleIndex, TkxPCTabPropertyChanged AKind);

  TkxTabChangingEvent OnChanging;
  TNotifyEvent OnChange;
  TkxDrawTabEvent OnDrawTab;
  TkxDrawTabExEvent OnDrawTabEx;
  TkxGetTabImageEvent OnGetImageIndex;

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void DefineProperties(TFiler* Filer) override;
  void Loaded() override;
  void AdjustClientRect(TRect& Rect) override;
  void FocusChanged() override;
  void FontChanged() override;
  void LookAndFeelValuesChanged(TkxLookAndFeel* Sender,
                                TkxLookAndFeelValues AChangedValues) override;
  bool NeedsBackgroundErase() override { return false; }
  bool UsesOwnScrollBars() override { return false; }
  void MouseLeave(TControl* AControl) override;
  // 1 over a navigator arrow or a tab other than the active one.
  bool GetDesignHitTest(int X, int Y, TShiftState Shift) override;

 protected:
  void Paint() override;
  void CreateHandle() override;
  void CreateParams(TCreateParams& Params) override;
  void Resize() override;
  void Dispatch(TMessage& Message) override;
  void CMDialogKey(TCMDialogKey& Message) override;
  void CMDialogChar(TCMDialogChar& Message) override;

 private:
  friend class TkxTab;
  friend class TkxTabs;
  void SetPainterClass(TkxPCPainterClass AClass);
  void OpenGoDialog();
  void GoDialogAfterClose(TObject* Sender);
  void ChoosePainterByLookAndFeel();
  void FreeRotatedCaptions();
  void UpdateMainTabVisibleIndex();
  int FindMainTabVisibleIndex() const;
  void SetFocusedTab(int Value);
  void SetHotTab(int Value);
  void SetPressedTab(int Value);
  void SetHotButton(int AButton);  // -1 none
  void SetButtonState(TkxPCNavigatorButton AButton, TkxPCNavigatorButtonState AState);
  void RepaintTab(int AVisibleIndex, TkxPCTabPropertyChanged AKind);
  bool IsHotTrackOn() const;
  void ChooseTab(int AVisibleIndex, TShiftState Shift);
  // False when the layout freed the control.
  bool ScrollStep(TkxPCNavigatorButton AButton);
  void StopRepeatTimer();
  bool NavigatorButtonAt(int X, int Y, TkxPCNavigatorButton& AButton) const;
  bool WheelStep(TkxPCNavigatorButton AButton, const TPoint& MousePos);
  void TabSelecting(TkxTab* ATab, bool Value);
  void TabVisibilityChanged(TkxTab* ATab, bool AValue);
  void TabCaptionChanged(TkxTab* ATab, bool AWasOnScreen);

  // Aligns the pages anew (with ARows, the rows placed again first) as a step
  // of the control: false when a page's resize handler freed it.
  bool RealignPages(bool ARows);

  // The layout (kxPCLayout.cpp).
  void CalculateLayout();
  bool ArrangeSingleLine();
  void CalculateMultiLine();
  // Places a line of visible tabs [AFirst, ALast] (ALast < 0: to the end,
  // single-line). Answers whether every placed tab fits.
  bool PlaceLine(int AFirst, int ALast, bool ASingleLine);
  void UpdateArrowStates();
  void CalculateRotatedTabWidth();
  void CalculateDisplayedRows();
  void CalculateRowPositions();
  void AskMetrics(TkxPCNavigatorButtons AButtons);
  int TabsSpacingAlong() const;
  int TabsSpacingAcross() const;
  int MinTabVisiblePart() const;
  TkxPCLineIndexBoundsArray GetLineIndexBounds() const;
  void ReadClientRectLeft(TReader* Reader);
  void ReadClientRectTop(TReader* Reader);
  void ReadClientRectRight(TReader* Reader);
  void ReadClientRectBottom(TReader* Reader);
  void WriteClientRectLeft(TWriter* Writer);
  void WriteClientRectTop(TWriter* Writer);
  void WriteClientRectRight(TWriter* Writer);
  void WriteClientRectBottom(TWriter* Writer);

  bool hideTabs_ = false;
  bool hotTrack_ = false;
  int imageBorder_ = 0;
  int maxRotatedTabWidth_ = 0;
  bool multiLine_ = false;
  TkxPCNavigatorPosition navigatorPosition_ = npRightTop;
  TkxPCOptions options_;
  bool ownerDraw_ = false;
  bool raggedRight_ = false;
  bool rotate_ = false;
  bool scrollOpposite_ = false;
  bool showFrame_ = false;
  TkxPCStyleID style_ = 0;
  int tabHeight_ = 0;
  TkxTabPosition tabPosition_ = tpTop;
  int tabWidth_ = 0;

  TkxTabs* tabs_ = nullptr;
  TkxVisibleTabList* visibleTabList_ = nullptr;
  TkxPCCustomPainter* painter_ = nullptr;
  TkxPCImageList* imageList_ = nullptr;
  TTimer* timer_ = nullptr;
  int tabIndex_ = -1;
  int mainTabVisibleIndex_ = -1;
  int rotatedTabWidth_ = 0;
  int rowCount_ = 0;
  int topRowCount_ = 0;
  int firstVisibleTab_ = -1;
  int lastVisibleTab_ = -1;
  bool lastTabWhole_ = false;
  TkxPCTabsAreaMetrics metrics_;
  TRect topOrLeftPart_;
  TRect bottomOrRightPart_;
  TRect storedDisplayRect_;
  bool storedDisplayRectRead_ = false;
  TkxPCNavigatorButtons navigatorButtons_;
  TkxPCNavigatorButtonState buttonStates_[3] = {nbsNormal, nbsNormal, nbsNormal};
  TkxPCNavigatorButtons hotButtons_;
  TkxPCNavigatorButtons pressedButtons_;
  int hotTab_ = -1;
  int pressedTab_ = -1;
  int focusedTab_ = -1;
  TkxPCGoDialog* goDialog_ = nullptr;
  bool goDialogShowing_ = false;
  bool layoutRunning_ = false;
  int changeLockCount_ = 0;
  bool multiSelect_ = false;
  int layoutCount_ = 0;
};

// The error texts: "<Class>.<Operation>: <text>".
inline constexpr const char* SkxPCNoVisibleTabs = "There are no visible tabs";
inline constexpr const char* SkxPCVisibleIndexRange =
    "TabVisibleIndex (%d) must be between 0 and %d";
inline constexpr const char* SkxPCTabIndexRange = "Tab's index (%d) out of bounds";
inline constexpr const char* SkxPCNoBaseImages = "BaseImages is not assigned";
inline constexpr const char* SkxPCImageIndexRange = "Index (%d) must be between 0 and %d";
inline constexpr const char* SkxPCNoTabs = "Tabs.Count = 0";

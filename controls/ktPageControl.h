// The second page control: TktCustomPageControl holds TktTabSheet pages and
// shows one tab per shown page along one side; the active page fills the rest
// of the client area. The tabs are measured, arranged, scrolled and drawn by a
// layout object of the chosen style (ktPageControlButtons.h). Pages can host
// docked controls: a control dropped on the page control gets a sheet of its
// own.
#pragma once

#include <vector>

#include "Controls.h"
#include "ImgList.h"
#include "StartupTable.h"
#include "TypInfo.h"

class TktCustomPageControl;
class TktPageControlButtons;
class TktPageControlButton;

// The message of a PageIndex outside the page list.
inline constexpr const char* SktInvalidPageIndex =
    "%d is an invalid PageIndex value.  PageIndex must be between 0 and %d";

// Where the tabs are.
inline constexpr int ktTabTop = 0;
inline constexpr int ktTabBottom = 1;
inline constexpr int ktTabLeft = 2;
inline constexpr int ktTabRight = 3;

// The styles, as indexes of the layout class table.
inline constexpr int ktStyleTabs = 0;
inline constexpr int ktStyleButtons = 1;
inline constexpr int ktStyleFlatButtons = 2;
inline constexpr int ktStyleFlatTabs = 3;

// What OnGetTabFont receives: the tab and a font copied from the canvas font,
// which the handler may change for that tab.
struct TktDrawTabExRecord {
  int TabIndex = -1;
  TFont* Font = nullptr;
};

// One tab while rows are built: its width and its row (-1 until placed).
struct TktMultiLineRecord {
  int Width = 0;
  int Row = -1;
};

using TktDrawTabEvent =
    TEvent<void(TktCustomPageControl* Control, int TabIndex, const TRect& Rect, bool Active)>;
using TktGetTabFontEvent = TEvent<void(TObject* Sender, TktDrawTabExRecord& Rec)>;
using TktGetImageIndexEvent = TEvent<void(TObject* Sender, int PageIndex, int& ImageIndex)>;
using TktPageChangingEvent =
    TEvent<void(TObject* Sender, class TktTabSheet* NewPage, bool& AllowChange)>;

// Whether the system offers the hot-light colour, as the unit found at
// start-up: the 9x platform with a minor version other than 0, or the NT
// platform with major version 5 exactly.
bool ktHotLightAvailable();
// The same test for a given version (the start-up value comes from it).
bool ktHotLightForVersion(DWORD PlatformId, DWORD Major, DWORD Minor);
// The text colour of the hot tab: the hot-light colour where the system
// offers it, else blue.
TColor ktHotTabTextColor();

// ---------------------------------------------------------------------------
// TktTabSheet

class TktTabSheet : public TWinControl {
  KL_CLASS_META_EXTERN(TktTabSheet, TWinControl, TPublishedMeta<TWinControl::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TktTabSheet(TComponent* AOwner);

  TktCustomPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TktCustomPageControl* APageControl);
  // The position in the control's page list (-1 without a control).
  int PageIndex() const;
  // Moves the page; EListError when the value is not a page index.
  void SetPageIndex(int Value);
  // The shown tabs before this one (-1 when its own tab is not shown).
  int TabIndex() const;
  // Whether the tab is shown: a control on a form, and TabVisible.
  bool TabShowing() const { return tabShowing_; }
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  bool Highlighted() const { return highlighted_; }
  void SetHighlighted(bool Value);
  // The caption as a published property reads it.
  AnsiString PublishedCaption() const { return const_cast<TktTabSheet*>(this)->Caption(); }
  void SetParentComponent(TComponent* Value) override;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  void Unlink() override;
  void CreateParams(TCreateParams& Params) override;
  void CMTextChanged(TMessage& Message) override;
  void CMShowingChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;

 private:
  friend class TktCustomPageControl;
  // Recomputes TabShowing; the control adds or removes the tab.
  void UpdateTabShowing();
  void SetTabShowing(bool Value);
  // Runs OnShow or OnHide; their exceptions go to the application.
  void DoShowEvent(bool Showing);

  TktCustomPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  bool tabShowing_ = false;
  bool highlighted_ = false;
  int imageIndex_ = -1;
};

// ---------------------------------------------------------------------------
// TktCustomPageControl

class TktCustomPageControl : public TCustomControl {
  KL_CLASS_EXTERN(TktCustomPageControl, TCustomControl)
 public:
  explicit TktCustomPageControl(TComponent* AOwner);
  ~TktCustomPageControl() override;
  void Loaded() override;
  void SetParent(TWinControl* AParent) override;

  // --- pages
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TktTabSheet* Pages(int Index) const;
  TktTabSheet* ActivePage() const { return activePage_; }
  // Activates the page (OnChanging may refuse); nil leaves no page active.
  void SetActivePage(TktTabSheet* Page);
  int ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }
  void SetActivePageIndex(int Value);
  // The page after (or before) CurPage, wrapping around; with CheckTabVisible
  // only pages whose TabVisible is on. Without CurPage the first page going
  // forward, the last going backward.
  TktTabSheet* FindNextPage(TktTabSheet* CurPage, bool GoForward, bool CheckTabVisible);
  // Activates the next (or previous) page; in use pages without a visible tab are skipped.
  void SelectNextPage(bool GoForward);
  // The page of a shown tab (nil for none).
  TktTabSheet* PageOfTab(int TabIndex) const;
  // The shown tab under the client point (-1 for none).
  int TabAtPos(int X, int Y);
  // The page of a control docked into one of the sheets, or nil.
  TktTabSheet* PageOfDockClient(TControl* Client) const;
  // The control docked into the sheet of the tab at the client point, or nil.
  TControl* DockClientAtPos(const TPoint& Pos);
  void ShowControl(TControl* AControl) override;

  // --- appearance
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  int TabPosition() const { return tabPosition_; }
  void SetTabPosition(int Value);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool Value);
  bool RaggedRight() const { return raggedRight_; }
  void SetRaggedRight(bool Value);
  int Style() const { return style_; }
  // A value outside 0 to 3 is ignored.
  void SetStyle(int Value);
  bool HideTabs() const { return hideTabs_; }
  void SetHideTabs(bool Value);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool Value);
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool Value);
  int TabHeight() const { return tabHeight_; }
  void SetTabHeight(int Value);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int Value);
  bool CanFocus() override;

  // The layout object of the style.
  TktPageControlButtons* Buttons() const { return buttons_; }
  // Measures and arranges the tabs again (when the window exists), realigns
  // the page and repaints.
  void UpdateLayout();

  TktDrawTabEvent OnDrawTab;
  TktGetTabFontEvent OnGetTabFont;
  TktGetImageIndexEvent OnGetImageIndex;
  TNotifyEvent OnChange;
  TktPageChangingEvent OnChanging;

  // --- docking
  void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) override;
  void DockOver(TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void AdjustClientRect(TRect& Rect) override;
  void Dispatch(TMessage& Message) override;

 protected:
  void Unlink() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void Resize() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  virtual bool CanChange(TktTabSheet* NewPage);
  virtual void Change();
  void DoAddDockClient(TControl* Client, const TRect& ARect) override;
  void DoRemoveDockClient(TControl* Client) override;
  void CMDockClient(TCMDockClient& Message) override;
  void CMUnDockClient(TCMUnDockClient& Message) override;
  void CMDockNotification(TCMDockNotification& Message) override;
  void CMDialogKey(TCMDialogKey& Message) override;
  void CMDialogChar(TCMDialogChar& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMColorChanged(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void WMEraseBkgnd(TWMEraseBkgnd& Message) override;
  void WMLButtonDown(TWMLButtonDown& Message) override;
  void WMLButtonDblClk(TWMLButtonDblClk& Message) override;
  void WMLButtonUp(TWMLButtonUp& Message) override;
  void WMMouseMove(TWMMouseMove& Message) override;
  void WMCaptureChanged(TWMCaptureChanged& Message) override;

 private:
  friend class TktTabSheet;
  friend class TktPageControlButtons;
  void InsertPage(TktTabSheet* Page);
  void RemovePage(TktTabSheet* Page);
  void MovePage(TktTabSheet* Page, int Index);
  // A sheet's tab was shown or hidden.
  void TabShowingChanged(TktTabSheet* Page);
  // Activation. Forced changes (the page goes away, its tab is hidden) do
  // not ask OnChanging. False when nothing changed.
  bool ChangeActivePage(TktTabSheet* Page, bool Force);
  void ImageListChange(TObject* Sender);
  // A press (or double click) on the tab area; Double undocks a docked control.
  void TabAreaPress(int X, int Y, bool Double);
  bool Loading() const { return ComponentState().Contains(csLoading); }
  bool Designing() const { return ComponentState().Contains(csDesigning); }

  std::vector<TktTabSheet*> pages_;
  TktTabSheet* activePage_ = nullptr;
  TktTabSheet* dockingSheet_ = nullptr;
  TktTabSheet* undockingSheet_ = nullptr;
  TChangeLink* imageChangeLink_ = nullptr;
  TCustomImageList* images_ = nullptr;
  TktPageControlButtons* buttons_ = nullptr;
  int tabPosition_ = ktTabTop;
  bool multiLine_ = false;
  bool raggedRight_ = false;
  int style_ = ktStyleFlatTabs;
  HWND captureBeforePress_ = nullptr;
  bool pressing_ = false;
  bool hideTabs_ = false;
  bool hotTrack_ = false;
  bool ownerDraw_ = false;
  int tabHeight_ = 0;
  int tabWidth_ = 0;
};

// The unit's start-up: registers TktTabSheet for streaming and records
// whether the system offers the hot-light colour.
void InitializeKtPageControl();
void FinalizeKtPageControl();
inline constexpr TUnitEntry ktPageControlUnit{"ktPageControl", InitializeKtPageControl,
                                              FinalizeKtPageControl};

// The page control: a tab control whose tabs each stand for one page, a
// TkxTabSheet window filling the display rectangle. Exactly one page, the
// active page, shows; choosing a tab shows its page and setting the active
// page selects its tab. Windows docked onto the control get pages of their own.
#pragma once

#include <vector>

#include "StartupTable.h"
#include "kxPC.h"

class TkxPageControl;

inline constexpr const char* SkxPageIndexRange =
    "%d is an invalid PageIndex value.  PageIndex must be between 0 and %d";

using TkxPageChangingEvent =
    TEvent<void(TObject* Sender, class TkxTabSheet* NewPage, bool& AllowChange)>;

// ---------------------------------------------------------------------------
// TkxTabSheet

class TkxTabSheet : public TCustomControl {
  KL_CLASS_META_EXTERN(TkxTabSheet, TCustomControl, TPublishedMeta<TCustomControl::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TkxTabSheet(TComponent* AOwner);

  TkxPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TkxPageControl* APageControl);
  // The page's tab; nil while detached.
  TkxTab* Tab() const { return tab_; }
  // The visible index of the page's tab, -1 without a tab.
  int TabVisibleIndex() const { return tab_ ? tab_->VisibleIndex() : -1; }
  // The position in the control's pages, -1 without a control.
  int PageIndex() const;
  // Moves the page and its tab and makes the tab active; EListError outside the pages.
  void SetPageIndex(int Value);
  bool Highlighted() const { return highlighted_; }
  void SetHighlighted(bool Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool Value);
  AnsiString PublishedCaption() const { return const_cast<TkxTabSheet*>(this)->Caption(); }
  // A stored page attaches itself to the page control it is read into.
  void SetParentComponent(TComponent* Value) override;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  void Unlink() override;
  void CreateParams(TCreateParams& Params) override;
  void CMTextChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMShowingChanged(TMessage& Message) override;
  void WMEraseBkgnd(TWMEraseBkgnd& Message) override;
  void WMNCPaint(TMessage& Message) override;
  void WMWindowPosChanged(TWMWindowPosChanged& Message) override;

 private:
  friend class TkxPageControl;
  // The tab takes the page's caption, state, image, highlight and visibility.
  void UpdateTab();
  // The page frame grown by 2 in the page's client coordinates, for the
  // themed pane; false when the page control does not draw natively.
  bool ThemedPaneRect(TRect& R);
  void DoShowEvent(bool AShowing);

  TkxPageControl* pageControl_ = nullptr;
  TkxTab* tab_ = nullptr;
  bool highlighted_ = false;
  int imageIndex_ = -1;
  bool tabVisible_ = true;
};

// ---------------------------------------------------------------------------
// TkxPageControl

class TkxPageControl : public TkxCustomTabControl {
  KL_CLASS_META_EXTERN(TkxPageControl, TkxCustomTabControl, TkxCustomTabControl::MetaClass)
  KL_PUBLISHED()
 public:
  explicit TkxPageControl(TComponent* AOwner);

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TkxTabSheet* Pages(int Index) const;
  TkxTabSheet* ActivePage() const { return activePage_; }
  // A page of another control is ignored; the tab follows without events.
  void SetActivePage(TkxTabSheet* Page);
  int ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }
  bool Focusable() const { return focusable_; }
  void SetFocusable(bool Value) { focusable_ = Value; }
  // The page after (or before) CurPage, wrapping; with CheckTabVisible pages
  // without a visible tab are stepped over (CurPage when no other is left).
  // Without CurPage in the list the first page forward, the last backward.
  TkxTabSheet* FindNextPage(TkxTabSheet* CurPage, bool GoForward, bool CheckTabVisible);
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);
  // ActivePage becomes the page at TabIndex (nil for -1).
  virtual void UpdateActivePage();

  bool ActiveTabMustBeVisible() override { return true; }
  bool CanChange(int NewTabIndex) override;
  void Change() override;
  void ImageListChanged(TObject* Sender) override;
  void Loaded() override;
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, int Order) override;
  void ShowControl(TControl* AControl) override;
  void GetTabOrderList(std::vector<TWinControl*>& List) override;
  bool CanFocus() override;
  bool FocusesOnMouseDown() override;

  // Docking.
  void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) override;
  void DockOver(TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  // The page hosting a docked window, or nil.
  TkxTabSheet* PageOfDockClient(TControl* Client) const;

  TkxPageChangingEvent OnPageChanging;

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  void Unlink() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // OnPageChanging, unless events are locked.
  virtual bool CanChangeActivePage(TkxTabSheet* Page);
  // The tab control's change event.
  virtual void DoChange();
  void DoAddDockClient(TControl* Client, const TRect& ARect) override;
  void DoRemoveDockClient(TControl* Client) override;
  void CMDockClient(TCMDockClient& Message) override;
  void CMUnDockClient(TCMUnDockClient& Message) override;
  void CMDockNotification(TCMDockNotification& Message) override;

 private:
  friend class TkxTabSheet;
  void InsertPage(TkxTabSheet* Page);
  void RemovePage(TkxTabSheet* Page);
  void ChangeActivePage(TkxTabSheet* Page);
  // The tab index of a page's tab for SetTabIndex: -1 without a visible tab.
  int TabIndexOf(TkxTabSheet* Page) const;
  // The window docked into the page of a tab, or nil.
  TControl* DockClientOfTab(int AVisibleIndex) const;

  std::vector<TkxTabSheet*> pages_;
  TkxTabSheet* activePage_ = nullptr;
  bool focusable_ = true;
  bool inserting_ = false;
  TkxTabSheet* newDockSheet_ = nullptr;
  TkxTabSheet* undockingPage_ = nullptr;
};

// Start-up registers the page class for reading stored forms.
void InitializeKxPageControl();
void FinalizeKxPageControl();
inline constexpr TUnitEntry kxPageControlUnit{"kxPageControl", InitializeKxPageControl,
                                              FinalizeKxPageControl};

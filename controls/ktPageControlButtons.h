// The layout-and-paint objects of the second page control: one per style,
// each with its tab class. The layout object measures the tabs, builds rows
// (multi-line) or scrolls them (single line, with two scroll buttons that
// repeat every 200 ms while held), places them along the tab side, and draws
// the tab area, the frame, the scroll buttons and the tabs.
//
// Coordinates: a tab's place is first worked out along the strip (u, from
// the strip's start) and across it (v, from the control's outer edge on the
// tab side), then mapped into client coordinates for the tab position.
#pragma once

#include <vector>

#include "ktPageControl.h"

class TktPageControlButtons;

// The solid brush of the light strip: the button face with 20 added to red,
// green and blue (each at most 255), made on first use.
class TktPageControlLightBrush : public TObject {
  KL_CLASS_EXTERN(TktPageControlLightBrush, TObject)
 public:
  ~TktPageControlLightBrush() override;
  static TColor LightColor();
  HBRUSH Handle();

 private:
  HBRUSH brush_ = nullptr;
};

// Scroll button states.
enum TktScrollButtonState {
  ktsbNone,
  ktsbLeftPressed,
  ktsbRightPressed,
  ktsbLeftPressedOutside,
  ktsbRightPressedOutside,
  ktsbLeftHot,
  ktsbRightHot
};

// ---------------------------------------------------------------------------
// One tab

class TktPageControlButton : public TObject {
  KL_CLASS_EXTERN(TktPageControlButton, TObject)
 public:
  TktPageControlButton(TktTabSheet* ASheet, TktPageControlButtons* AOwner)
      : sheet_(ASheet), owner_(AOwner) {}

  TktTabSheet* Sheet() const { return sheet_; }
  TktPageControlButtons* Owner() const { return owner_; }
  // In client coordinates; empty while the tab is scrolled out of view.
  TRect Rect() const { return rect_; }
  void SetRect(const TRect& Value) { rect_ = Value; }
  int Width() const { return width_; }
  void SetWidth(int Value) { width_ = Value; }
  // 1-based; the last row lies next to the pages.
  int Row() const { return row_; }
  void SetRow(int Value) { row_ = Value; }
  // The caption, or " " when it is empty.
  AnsiString Text() const;
  // The shown-tab index of the tab.
  int TabIndex() const;

  // The tab as its style draws it: the outline, then the inside.
  virtual void Draw();
  // The inside: OnDrawTab, or the image and the text.
  virtual void DrawContents();
  virtual void DrawText(const TRect& R);
  virtual void DrawImage(const TRect& R);
  // Sets Width from the text, the image slot and TabWidth.
  virtual void Measure();

 protected:
  // The style's outline (and fill) of the tab.
  virtual void DrawOutline() {}
  // Where the outline goes (the standard active tab is larger).
  virtual TRect OutlineRect() { return rect_; }
  // The inside rectangle the contents go into.
  virtual TRect ContentRect() { return rect_; }
  bool IsActive() const;

 private:
  TktTabSheet* sheet_;
  TktPageControlButtons* owner_;
  TRect rect_;
  int width_ = 0;
  int row_ = 1;
};

class TktPageControlStandardButton : public TktPageControlButton {
  KL_CLASS_EXTERN(TktPageControlStandardButton, TktPageControlButton)
 public:
  using TktPageControlButton::TktPageControlButton;

 protected:
  void DrawOutline() override;
  TRect OutlineRect() override;
};

class TktPageControlBtnButton : public TktPageControlButton {
  KL_CLASS_EXTERN(TktPageControlBtnButton, TktPageControlButton)
 public:
  using TktPageControlButton::TktPageControlButton;

 protected:
  void DrawOutline() override;
};

class TktPageControlFlatBtnButton : public TktPageControlButton {
  KL_CLASS_EXTERN(TktPageControlFlatBtnButton, TktPageControlButton)
 public:
  using TktPageControlButton::TktPageControlButton;
  void Measure() override;

 protected:
  void DrawOutline() override;
};

class TktPageControlNetFlatButton : public TktPageControlButton {
  KL_CLASS_EXTERN(TktPageControlNetFlatButton, TktPageControlButton)
 public:
  using TktPageControlButton::TktPageControlButton;

 protected:
  void DrawOutline() override;
};

// ---------------------------------------------------------------------------
// The layout object

class TktPageControlButtons : public TObject {
  KL_CLASS_EXTERN(TktPageControlButtons, TObject)
 public:
  explicit TktPageControlButtons(TktCustomPageControl* AControl) : control_(AControl) {}
  ~TktPageControlButtons() override;

  TktCustomPageControl* Control() const { return control_; }
  int Count() const { return static_cast<int>(buttons_.size()); }
  TktPageControlButton* Button(int Index) const { return buttons_.at(Index); }
  // The tab of the sheet, or -1.
  int IndexOfSheet(TktTabSheet* Sheet) const;
  // A tab for the sheet at Index (its tab index), and its removal.
  void InsertTab(int Index, TktTabSheet* Sheet);
  void RemoveTab(TktTabSheet* Sheet);
  // All tabs again from the control's shown pages.
  void RebuildTabs();

  // Scroll offset: the first tab shown (single line).
  int FirstVisibleTab() const { return firstVisible_; }
  void SetFirstVisibleTab(int Value) { firstVisible_ = Value; }
  bool ScrollButtonsVisible() const { return scrollButtons_; }
  TRect LeftScrollRect() const { return leftRect_; }
  TRect RightScrollRect() const { return rightRect_; }
  TktScrollButtonState ScrollState() const { return scrollState_; }
  // The id of the repeat timer, -1 while there is none; the interval it runs at.
  int RepeatTimer() const { return timerId_; }
  static constexpr UINT RepeatInterval = 200;
  // The interval the repeat timer was started with (0 while there is none).
  UINT RepeatTimerInterval() const { return timerInterval_; }
  static constexpr UINT_PTR RepeatTimerId = 1;
  int Rows() const { return rowCount_; }
  // The hot tab (-1 none).
  int HotTab() const { return hotTab_; }
  void SetHotTab(int Value);
  // The tab under the client point (-1 none).
  int TabAtPos(const TPoint& P) const;
  // The scroll button under the client point: 1 left, 2 right, 0 none.
  int ScrollButtonAtPos(const TPoint& P) const;

  // --- the style's answers, in slot order
  virtual int GetMargin() { return 2; }
  virtual int GetTabHeight();
  virtual int GetRowCount();
  virtual int GetTabAreaSize();
  virtual int GetStripLength();
  virtual int GetIndent() { return GetMargin(); }
  virtual void GetFrameInsets(int& Left, int& Top, int& Right, int& Bottom);
  // Draws one tab with OnGetTabFont's font and the rotation; the canvas
  // font is restored afterwards.
  virtual void DrawTab(TktPageControlButton* Tab, TFont* Font);
  virtual void FillTabArea();
  virtual void DrawFrame() {}
  virtual bool FocusOnActiveClick() { return true; }
  virtual bool ActiveRowToPage() { return true; }
  virtual bool PlainHotRect() { return false; }
  virtual bool HotScrollButtons() { return false; }
  virtual bool IsHighlighted(TktPageControlButton* Tab);
  virtual void Calculate();
  virtual void MeasureTabs();
  virtual void ArrangeTabs();
  virtual void PlaceScrollButtons();
  virtual TClass ButtonClass() = 0;
  virtual void AdjustClientRect(TRect& Rect);
  // A screen point in the control's client coordinates.
  virtual TPoint ClientToTabArea(const TPoint& ScreenPoint);
  virtual void Paint();
  virtual void PaintTabs();
  virtual void DrawScrollButtons() = 0;

  // --- scrolling
  // A press on a scroll button (1 left, 2 right): scrolls one tab, takes the
  // mouse and starts the repeat timer.
  void ScrollButtonDown(int Which);
  // The mouse moved while a button is pressed (client point).
  void ScrollButtonMove(const TPoint& P);
  // The release: the state clears and the timer stops.
  void ScrollButtonUp();
  // The repeat timer's tick: scrolls again while the button stays pressed.
  void RepeatTimerTick();
  // Scrolls one tab back (Forward false) or on; false when it could not.
  bool ScrollBy(bool Forward);
  // Makes the active tab visible (single line).
  void ScrollActiveIntoView();
  // The hot scroll button follows the mouse (HotScrollButtons).
  void UpdateHotScrollButton(const TPoint& P);

  // --- helpers for the styles
  TCanvas* Canvas() const;
  int TabPosition() const;
  bool Vertical() const { return TabPosition() >= ktTabLeft; }
  // Client rectangle of a stretch of the strip (u along, v across from the outer edge).
  TRect StripToClient(int U1, int V1, int U2, int V2) const;
  // The whole tab area, and the page area beside it.
  TRect TabAreaRect();
  TRect PageAreaRect();
  // The image slot's size along the strip (0 without images).
  int ImageSlot() const;
  TktPageControlLightBrush* LightBrush() const { return lightBrush_.get(); }
  // The canvas font made the control's font, rotated for left and right tabs.
  void PrepareCanvasFont();
  // Rotates the font for the tab position (escapement 900 left, -900 right).
  void RotateFont(TFont* Font) const;
  // The index of the active tab (-1).
  int ActiveTab() const;
  // Invalidates the tab (the plain rectangle, or without its image slot).
  void InvalidateTab(int Index);

 protected:
  std::vector<TktPageControlButton*> buttons_;
  TOwnedPtr<TktPageControlLightBrush> lightBrush_;
  // Creates a tab of the style's class.
  virtual TktPageControlButton* NewButton(TktTabSheet* Sheet) = 0;
  // Builds the rows of a multi-line control; answers the row count.
  int BuildRows();
  // Places the tabs from their rows and widths.
  void PlaceTabs();
  // Sum of the widths of the tabs from First on.
  int WidthFrom(int First) const;
  // Fills a stretch of the strip with a colour.
  void FillStrip(int U1, int V1, int U2, int V2, TColor Color);
  // The room the tabs have along the strip (less the scroll buttons').
  int Room();
  // Strip position where the scroll buttons begin (the end of the room).
  int scrollStartU_ = 0;
  // The tab height of the last layout.
  int tabHeight_ = 0;
  TRect leftRect_;
  TRect rightRect_;
  bool scrollButtons_ = false;
  TktScrollButtonState scrollState_ = ktsbNone;

 private:
  void StartTimer();
  void StopTimer();
  void InvalidateScrollButtons();

  TktCustomPageControl* control_;
  int firstVisible_ = 0;
  int timerId_ = -1;
  UINT timerInterval_ = 0;
  int rowCount_ = 1;
  int hotTab_ = -1;
};

template <class TButton>
class TktPageControlButtonsOf : public TktPageControlButtons {
 public:
  using TktPageControlButtons::TktPageControlButtons;
  TClass ButtonClass() override { return &TButton::StaticClass(); }

 protected:
  TktPageControlButton* NewButton(TktTabSheet* Sheet) override {
    return Create<TButton>(Sheet, this);
  }
};

// Standard tabs: a raised 3D outline, the active tab enlarged, a raised edge
// around the pages.
class TktPageControlStandardButtons : public TktPageControlButtonsOf<TktPageControlStandardButton> {
  KL_CLASS_EXTERN(TktPageControlStandardButtons, TktPageControlButtons)
 public:
  using TktPageControlButtonsOf::TktPageControlButtonsOf;
  void GetFrameInsets(int& Left, int& Top, int& Right, int& Bottom) override;
  void DrawFrame() override;
  bool IsHighlighted(TktPageControlButton* Tab) override;
  void DrawScrollButtons() override;
};

// Buttons: raised, the active one sunken on the light brush.
class TktPageControlBtnButtons : public TktPageControlButtonsOf<TktPageControlBtnButton> {
  KL_CLASS_EXTERN(TktPageControlBtnButtons, TktPageControlButtons)
 public:
  explicit TktPageControlBtnButtons(TktCustomPageControl* AControl);
  int GetTabHeight() override;
  int GetIndent() override { return 0; }
  bool ActiveRowToPage() override { return false; }
  void DrawScrollButtons() override;
};

// Flat buttons: etched separators, the hot one raised, the active one sunken.
class TktPageControlFlatBtnButtons : public TktPageControlButtonsOf<TktPageControlFlatBtnButton> {
  KL_CLASS_EXTERN(TktPageControlFlatBtnButtons, TktPageControlButtons)
 public:
  explicit TktPageControlFlatBtnButtons(TktCustomPageControl* AControl);
  int GetTabHeight() override;
  int GetIndent() override { return 0; }
  bool ActiveRowToPage() override { return false; }
  bool PlainHotRect() override { return true; }
  void DrawScrollButtons() override;
};

// Flat tabs on a light strip, with their own scroll arrows (the default style).
class TktPageControlNetFlatButtons : public TktPageControlButtonsOf<TktPageControlNetFlatButton> {
  KL_CLASS_EXTERN(TktPageControlNetFlatButtons, TktPageControlButtons)
 public:
  explicit TktPageControlNetFlatButtons(TktCustomPageControl* AControl);
  int GetTabHeight() override;
  int GetIndent() override { return 3 * GetMargin(); }
  void FillTabArea() override;
  void DrawFrame() override;
  bool FocusOnActiveClick() override { return false; }
  bool HotScrollButtons() override { return true; }
  void PlaceScrollButtons() override;
  void DrawScrollButtons() override;
};

// The layout class of a style (0 to 3).
TktPageControlButtons* CreatePageControlButtons(int Style, TktCustomPageControl* Control);

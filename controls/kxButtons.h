// A push button that keeps the platform button's keyboard, default and
// cancel behaviour but draws itself through the look-and-feel painters, with
// a bitmap glyph, a colour per state, hot tracking and two drop-down kinds
// that open a popup menu under the button. Left with nothing custom to draw
// (standard kind, no glyph, standard or native look) it lets the platform
// draw it. The glyph images are shared: one image list per glyph size for
// all buttons of the program.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "ActnList.h"
#include "ImgList.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "TypInfo.h"
#include "kxControls.h"
#include "kxGraphics.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"

class TkxCustomButton;

// Posted to the button itself to open its drop-down menu, and after the menu closed.
inline constexpr UINT KXM_DROPDOWNPOPUPMENU = 33068;
inline constexpr UINT KXM_CLOSEUPPOPUPMENU = 33069;
// The width of the arrow part of a drop-down-button kind.
inline constexpr int kxDropDownButtonWidth = 15;

enum TkxButtonKind { kxbkStandard, kxbkDropDown, kxbkDropDownButton };
KL_ENUM_INFO(TkxButtonKind, "kxbkStandard", "kxbkDropDown", "kxbkDropDownButton")
KL_ENUM_INFO(TButtonLayout, "blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom")
KL_ENUM_INFO(TkxButtonState, "kxbsDefault", "kxbsNormal", "kxbsHot", "kxbsPressed", "kxbsDisabled")

using TkxButtonAssignedColors = TSet<TkxButtonState, 8>;

using TkxButtonGetDrawParamsEvent =
    TEvent<void(TkxCustomButton* Sender, TkxButtonState AState, TColor& AColor, TFont* AFont)>;

// ---------------------------------------------------------------------------
// Glyph images

// An image list whose slots are handed out and taken back: a released slot
// keeps its image until it is reused.
class TkxGlyphList : public TImageList {
  KL_CLASS_EXTERN(TkxGlyphList, TImageList)
 public:
  TkxGlyphList(int AWidth, int AHeight);

  // Puts the image into a free slot, masked by AMaskColor (clDefault: the
  // bottom-left pixel); answers the slot.
  int AddMasked(TBitmap* Image, TColor AMaskColor);
  // Gives a used slot back.
  void ReleaseSlot(int Index);
  bool IsSlotUsed(int Index) const;
  // The slots in use.
  int UsedCount() const { return count_; }

 private:
  // The first free slot; with none the image is added at the end.
  int AllocateIndex(TBitmap* Image);

  std::vector<bool> used_;
  int count_ = 0;
};

// The glyph lists of the program, one per image size.
class TkxGlyphCache : public TObject {
  KL_CLASS_EXTERN(TkxGlyphCache, TObject)
 public:
  TkxGlyphCache() = default;
  ~TkxGlyphCache() override;

  // The list of that size; a new one is appended when there is none.
  TkxGlyphList* GetList(int AWidth, int AHeight);
  // Frees and removes the list when no slot of it is used.
  void ReturnList(TkxGlyphList* AList);
  bool Empty() const { return lists_.empty(); }
  int ListCount() const { return static_cast<int>(lists_.size()); }

 private:
  std::vector<TkxGlyphList*> lists_;
};

// The cache while any glyph object exists; nil otherwise.
TkxGlyphCache* GlyphCache();

// The images a button glyph builds: the up image, the disabled image, the
// down image and the exclusive image.
enum TkxGlyphImage { kxgiUp, kxgiDisabled, kxgiDown, kxgiExclusive };

// The glyph of a button: a strip of NumGlyphs images (up, disabled, down,
// exclusive) and the images built from it in the shared lists.
class TkxButtonGlyph : public TObject {
  KL_CLASS_EXTERN(TkxButtonGlyph, TObject)
 public:
  TkxButtonGlyph();
  ~TkxButtonGlyph() override;

  TBitmap* Glyph() const { return glyph_; }
  void SetGlyph(TBitmap* Value);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int Value);
  TkxGlyphList* GlyphList() const { return glyphList_; }
  // The cached list index of an image; -1 while it is not built.
  int CachedIndex(TkxGlyphImage AImage) const { return indexes_[AImage]; }
  // The colour that stands for the button face in a supplied disabled image.
  TColor TransparentColor() const { return transparentColor_; }

  // The list index of the image drawn in AState, built when needed; -1 with
  // an empty glyph.
  int GetImageIndex(TkxButtonState AState);
  // Places glyph and caption in AClient (see the button's Layout, Margin and
  // Spacing); AOffset moves both. Right-to-left reading in ABiDiFlags swaps
  // the left and right layouts.
  void CalcLayout(HDC DC, const TRect& AClient, const TPoint& AOffset, const AnsiString& ACaption,
                  TButtonLayout ALayout, int AMargin, int ASpacing, TPoint& AGlyphPos,
                  TRect& ATextBounds, int ABiDiFlags);
  // Draws glyph and caption; answers the caption's rectangle.
  TRect Draw(TCanvas* ACanvas, const TRect& AClient, const TPoint& AOffset,
             const AnsiString& ACaption, TButtonLayout ALayout, int AMargin, int ASpacing,
             TkxButtonState AState, int ABiDiFlags);
  // Forgets the built images and gives the list back.
  void Invalidate();

  // The glyph bitmap or NumGlyphs changed.
  TNotifyEvent OnChange;

 private:
  void GlyphChanged(TObject* Sender);
  void BuildDisabledEmbossed(TBitmap* AImage, const TRect& ASource);
  void BuildDisabledRecoloured(TBitmap* AImage, const TRect& ASource);

  TBitmap* glyph_ = nullptr;
  int numGlyphs_ = 1;
  TkxGlyphList* glyphList_ = nullptr;
  int indexes_[4] = {-1, -1, -1, -1};
  TColor transparentColor_ = clOlive;
};

// ---------------------------------------------------------------------------
// Colours

// A face colour per state; clDefault leaves it to the painter.
class TkxButtonColors : public TPersistent {
  KL_CLASS_META_EXTERN(TkxButtonColors, TPersistent, TPublishedMeta<TPersistent::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TkxButtonColors(TkxCustomButton* AButton) : button_(AButton) {}
  void Assign(TPersistent* Source) override;

  TColor GetColor(TkxButtonState AState) const { return colors_[AState]; }
  void SetColor(TkxButtonState AState, TColor Value);
  TColor Default() const { return colors_[kxbsDefault]; }
  void SetDefault(TColor Value) { SetColor(kxbsDefault, Value); }
  TColor Normal() const { return colors_[kxbsNormal]; }
  void SetNormal(TColor Value) { SetColor(kxbsNormal, Value); }
  TColor Hot() const { return colors_[kxbsHot]; }
  void SetHot(TColor Value) { SetColor(kxbsHot, Value); }
  TColor Pressed() const { return colors_[kxbsPressed]; }
  void SetPressed(TColor Value) { SetColor(kxbsPressed, Value); }
  TColor Disabled() const { return colors_[kxbsDisabled]; }
  void SetDisabled(TColor Value) { SetColor(kxbsDisabled, Value); }
  TkxButtonAssignedColors AssignedColors() const { return assigned_; }
  // Only the designer edits the set directly; elsewhere it follows the colours.
  void SetAssignedColors(TkxButtonAssignedColors Value);

  // A colour is stored only while its state is assigned.
  bool IsDefaultStored() const { return assigned_.Contains(kxbsDefault); }
  bool IsNormalStored() const { return assigned_.Contains(kxbsNormal); }
  bool IsHotStored() const { return assigned_.Contains(kxbsHot); }
  bool IsPressedStored() const { return assigned_.Contains(kxbsPressed); }
  bool IsDisabledStored() const { return assigned_.Contains(kxbsDisabled); }

 protected:
  TPersistent* GetOwner() override;

 private:
  void Changed();

  TkxCustomButton* button_;
  TColor colors_[5] = {clDefault, clDefault, clDefault, clDefault, clDefault};
  TkxButtonAssignedColors assigned_;
};

// ---------------------------------------------------------------------------
// The button

class TkxCustomButton : public TButton, public IkxMouseTrackingCaller {
  KL_CLASS_EXTERN(TkxCustomButton, TButton)
  KL_INTERFACES(TButton, IkxMouseTrackingCaller)
 public:
  explicit TkxCustomButton(TComponent* AOwner);
  ~TkxCustomButton() override;
  void BeforeDestruction() override;

  TkxButtonColors* Colors() const { return colors_; }
  void SetColors(TkxButtonColors* Value) { colors_->Assign(Value); }
  TPopupMenu* DropDownMenu() const { return dropDownMenu_; }
  void SetDropDownMenu(TPopupMenu* Value);
  TBitmap* Glyph() const { return glyph_->Glyph(); }
  // A strip whose width is a multiple of its height sets NumGlyphs; a glyph
  // turns the system paint off.
  void SetGlyph(TBitmap* Value);
  TkxButtonKind Kind() const { return kind_; }
  void SetKind(TkxButtonKind Value);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout Value);
  TkxLookAndFeel* LookAndFeel() const { return lookAndFeel_; }
  void SetLookAndFeel(TkxLookAndFeel* Value) { lookAndFeel_->Assign(Value); }
  // -1 centres glyph and caption; values below -1 are refused.
  int Margin() const { return margin_; }
  void SetMargin(int Value);
  int NumGlyphs() const { return glyph_->NumGlyphs(); }
  void SetNumGlyphs(int Value);
  // A TPopupMenu or an object offering IkxPopupMenu; anything else becomes nil.
  TComponent* PopupMenu() const { return TButton::PopupMenu(); }
  void SetPopupMenu(TComponent* Value);
  // -1 spaces glyph, caption and edges equally.
  int Spacing() const { return spacing_; }
  void SetSpacing(int Value);
  bool UseSystemPaint() const { return useSystemPaint_; }
  void SetUseSystemPaint(bool Value);
  bool IsColorsStored() const { return !colors_->AssignedColors().Empty(); }

  TkxButtonGlyph* ButtonGlyph() const { return glyph_; }

  virtual TkxCustomLookAndFeelPainterClass GetPainterClass();
  // The platform draws the button: no owner-draw style then.
  virtual bool UsesSystemPaint();
  bool CanHotTrack();

  // The private flags, for whoever needs to know the button's look.
  bool IsDown() const { return down_; }
  bool IsFocusedLook() const { return focusedLook_; }
  bool IsActiveDefault() const { return activeDefault_; }
  bool IsHot() const { return hot_; }
  bool IsMenuDropped() const { return menuDropped_; }
  bool IsArrowPressed() const { return arrowPressed_; }
  bool IsClickSwallowed() const { return swallowClick_; }

  void Click() override;

  // IkxMouseTrackingCaller
  void MouseLeave() override;

  TkxButtonGetDrawParamsEvent OnGetDrawParams;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void CNDrawItem(TWMDrawItem& Message) override;
  void CMFocusChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void WMLButtonDown(TWMLButtonDown& Message) override;
  void WMLButtonDblClk(TWMLButtonDblClk& Message) override;
  void WMLButtonUp(TWMLButtonUp& Message) override;
  void WMMouseMove(TWMMouseMove& Message) override;
  void WMCaptureChanged(TWMCaptureChanged& Message) override;
  void WMEraseBkgnd(TWMEraseBkgnd& Message) override;
  void WMContextMenu(TWMContextMenu& Message) override;

  virtual void DrawButton(const DRAWITEMSTRUCT& AItem);
  // Opens the drop-down menu (the private message's handler).
  virtual void DoDropDownMenu();
  // The height the drop-down menu is expected to take on the screen.
  int ExpectedMenuHeight();

 private:
  // Marks the arrow part pressed and posts the drop-down message.
  void RequestDropDown();
  void DropDownClosed();
  void BMSetStyle(TMessage& Message);
  void LookAndFeelChanged(TkxLookAndFeel* Sender, TkxLookAndFeelValues AChangedValues);
  void GlyphChanged(TObject* Sender);
  // The owner-draw style follows UsesSystemPaint: a new window when it changes.
  void SystemPaintMayHaveChanged();
  bool IsPointInArrow(int X);
  bool IsDesigning() const { return ComponentState().Contains(csDesigning); }

  TkxButtonColors* colors_ = nullptr;
  TkxButtonGlyph* glyph_ = nullptr;
  TkxLookAndFeel* lookAndFeel_ = nullptr;
  TCanvas* canvas_ = nullptr;
  TkxCanvas* kxCanvas_ = nullptr;
  TPopupMenu* dropDownMenu_ = nullptr;
  TkxButtonKind kind_ = kxbkStandard;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int spacing_ = 4;
  bool useSystemPaint_ = true;
  // Whether the window was made owner-drawn.
  bool ownerDrawn_ = false;

  bool down_ = false;
  bool focusedLook_ = false;
  bool activeDefault_ = false;
  bool hot_ = false;
  bool menuDropped_ = false;
  bool arrowPressed_ = false;
  bool swallowClick_ = false;
  // A drop-down message is posted and not yet handled.
  bool dropDownPending_ = false;
};

class TkxButton : public TkxCustomButton {
  KL_CLASS_META_EXTERN(TkxButton, TkxCustomButton, TPublishedMeta<TkxCustomButton::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TkxButton(TComponent* AOwner) : TkxCustomButton(AOwner) {}
};

// The image form: a non-visual component that paints a background (colour,
// gradient or bitmap) on its host control (the form that owns it, or the
// Control it is given) and lends that background to the controls inside the
// host that link to it, so that one gradient or picture runs across all of
// them. It can also shape the host window after a picture (a window region
// of every pixel that is not the picture's bottom-left colour) and let the
// user drag the window by an empty spot or by a caption control.
//
// A control that shares the background keeps one TImgFormChangeLink whose
// OnChange repaints it, and paints its background with PaintBkgnd, giving as
// origin its painted rectangle's top-left in the host's client coordinates.
#pragma once

#include <windows.h>

#include "Bitmaps.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "KlExtBkgnd.h"
#include "KlHook.h"
#include "KlList.h"
#include "TypInfo.h"

namespace kl {

// The messages of the image-form protocol, shared by every control of the
// family that links to an image form.
//   IMGFORM_PAINTRECT: to the host, LParam = pointer to the background's area
//     rectangle, which the host may change.
//   IMGFORM_REPAINT: to the host's children after a size change or scrolling
//     (and sent by a control to itself after its window moved): the
//     background under the control moved; the handler lets the default
//     handling run, repaints and passes the message to its own children.
//   IMGFORM_OWNBACKGROUND: to the host before erasing; a non-zero answer
//     means the host paints its background itself.
inline constexpr UINT IMGFORM_PAINTRECT = 2350;
inline constexpr UINT IMGFORM_REPAINT = 7413;
inline constexpr UINT IMGFORM_OWNBACKGROUND = 7415;
static_assert(IMGFORM_PAINTRECT == 0x092E && IMGFORM_REPAINT == 0x1CF5 &&
              IMGFORM_OWNBACKGROUND == 0x1CF7);

class TCustomKlImageForm;

// A control's registration with an image form. Freed first, it leaves the
// form's list; a form freed first clears ImageForm of every link it holds.
class TImgFormChangeLink : public TObject {
  KL_CLASS_EXTERN(TImgFormChangeLink, TObject)
 public:
  TImgFormChangeLink() = default;
  void BeforeDestruction() override;

  // The form the link is registered with (also OnChange's sender); nil when
  // not registered. Set by the form.
  TCustomKlImageForm* ImageForm() const { return imageForm_; }
  void SetImageForm(TCustomKlImageForm* Value) { imageForm_ = Value; }

  // Fires OnChange with ImageForm as sender.
  virtual void Change();

  TNotifyEvent OnChange;

 private:
  TCustomKlImageForm* imageForm_ = nullptr;
};

// The union of the runs of pixels that are not TransparentColor, row by row
// (one rectangle per run), in the bitmap's coordinates; nil for a nil or empty
// bitmap or one whose every pixel is transparent. The caller owns the region.
HRGN BitmapToRegion(TBitmap* Bitmap, TColor TransparentColor);

// Published (the form component): Control, TransparentColor.
class TCustomKlImageForm : public TComponent {
  KL_CLASS_META_EXTERN(TCustomKlImageForm, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TCustomKlImageForm(TComponent* AOwner);
  ~TCustomKlImageForm() override;
  // Hooks the host.
  void AfterConstruction() override;
  // Unhooks, takes the region off the host, detaches every link and gives the
  // form image's picture its own change handler back.
  void BeforeDestruction() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // The host: Control when assigned, else the owner (when it is a windowed
  // control); nil without one.
  TWinControl* GetRealControl() const;

  // --- links
  void RegisterChanges(TImgFormChangeLink* Link);
  // Nothing when Link is not registered here.
  void UnregisterChanges(TImgFormChangeLink* Link);
  // Change of every registered link, in registration order.
  void NotifyLinks();
  int LinkCount() const { return links_->Count(); }
  TImgFormChangeLink* Links(int Index) const {
    return static_cast<TImgFormChangeLink*>(links_->Get(Index));
  }

  // Paints the background into R (DC coordinates). Origin is R's top-left in
  // the host's client coordinates minus R's top-left; the host's scroll
  // positions are added to it. OwnErase: the host erasing its own client area
  // (bitmaps are then laid from its client origin).
  void PaintBkgnd(HDC DC, const TRect& R, TPoint Origin, bool OwnErase);

  // --- the hook on the host
  void CreateHook();
  void RemoveHook();
  TKlHook* Hook() const { return hook_; }

  // --- the window region after FormImage
  // Builds and applies the region when ChangeFormRegion is set, a form image
  // with a bitmap is assigned and the host exists.
  void UpdateFormRegion();
  void RemoveRegion();
  // The region the host window holds, nil when none. Once applied it
  // belongs to the window: this form never deletes it.
  HRGN Region() const { return region_; }
  // clNone without a form image or with an empty picture; else the colour of
  // the picture's bottom-left pixel.
  TColor FormImageCornerColor();

  // --- properties
  TWinControl* Control() const { return control_; }
  void SetControl(TWinControl* Value);
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor Value);
  // A control whose client area acts as the caption for MoveForm; nil: any
  // empty spot of the host.
  TGraphicControl* CaptionControl() const { return captionControl_; }
  void SetCaptionControl(TGraphicControl* Value);
  bool ChangeFormRegion() const { return changeFormRegion_; }
  void SetChangeFormRegion(bool Value);
  TImage* FormImage() const { return formImage_; }
  void SetFormImage(TImage* Value);
  bool MoveForm() const { return moveForm_; }
  void SetMoveForm(bool Value) { moveForm_ = Value; }
  TBitmap* Background() const { return background_.get(); }
  void SetBackground(TBitmap* Value);
  TKlBkGndType BackgroundType() const { return backgroundType_; }
  void SetBackgroundType(TKlBkGndType Value);
  TColor GradientStartColor() const { return gradientStartColor_; }
  void SetGradientStartColor(TColor Value);
  TColor GradientEndColor() const { return gradientEndColor_; }
  void SetGradientEndColor(TColor Value);
  int GradientSteps() const { return gradientSteps_; }
  void SetGradientSteps(int Value);

 protected:
  // Every window-region call of the form goes through these two, so that
  // the ownership rule can be observed: a region given to the window
  // successfully is never deleted here.
  // SetWindowRgn with redraw; nil removes the window's region.
  virtual bool ApplyRegion(HWND Wnd, HRGN Rgn);
  virtual void DestroyRegion(HRGN Rgn);

  // The hook's handlers on the host.
  void BeforeProcess(TObject* Sender, TMessage& Message, bool& Handled);
  void AfterProcess(TObject* Sender, TMessage& Message, bool& Handled);
  void BackgroundChanged(TObject* Sender);
  void FormImageChanged(TObject* Sender);

 private:
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  bool LoadingOrReading() const {
    return ComponentState().Contains(csLoading) || ComponentState().Contains(csReading);
  }
  void RepaintHost();
  // The form image's picture as a bitmap, nil when it holds none (another
  // kind of graphic is left as it is).
  TBitmap* FormImageBitmap() const;
  // Puts the picture's own change handler back on the form image.
  void ReleaseFormImage();
  TRect HostPaintArea();
  bool HitCaption(TWinControl* Host, const TMessage& Message);
  void RelayButton(TWinControl* Host, TMessage& Message);
  void BroadcastRepaint(TWinControl* Host);

  TGraphicControl* captionControl_ = nullptr;
  bool changeFormRegion_ = false;
  TOwnedPtr<TBitmap> background_;
  TImage* formImage_ = nullptr;
  TOwnedPtr<TBitmap> workBitmap_;  // kept with the form, not otherwise used
  bool moveForm_ = false;
  TKlHook* hook_ = nullptr;          // owned (a component of this form)
  TNotifyEvent savedPictureChange_;  // the form image picture's own handler
  HRGN region_ = nullptr;
  TKlBkGndType backgroundType_ = bgtColorFill;
  int gradientSteps_ = 16;
  TColor gradientStartColor_ = 0;
  TColor gradientEndColor_ = 0;
  bool sizing_ = false;  // a WM_SIZE of the host is being handled
  TOwnedPtr<TKlList> links_;
  TWinControl* control_ = nullptr;
  TColor transparentColor_ = 0;
};

// Published: Control, TransparentColor, CaptionControl, ChangeFormRegion,
// FormImage, MoveForm, Background, BackgroundType, GradientStartColor,
// GradientEndColor, GradientSteps.
class TKlImageForm : public TCustomKlImageForm {
  KL_CLASS_EXTERN(TKlImageForm, TCustomKlImageForm)
  KL_PUBLISHED()
 public:
  using TCustomKlImageForm::TCustomKlImageForm;
};

}  // namespace kl

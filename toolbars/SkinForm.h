// The skinned-form region control: an image that fills its parent form with a
// picture (the skin), makes the form borderless, gives the form's window the
// region stored with the form (the "Mask2" property), and lets the user drag
// the whole form by pressing the left button anywhere on the picture.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "Classes.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "TypInfo.h"

class TSkinForm;

// The system command that moves a window as if by its title bar (SC_MOVE
// with the caption hit code).
inline constexpr WPARAM kSysCommandDragMove = 61458;

// A region held for a skinned form. The region handle belongs to this object
// and is deleted with it.
class TRegionType : public TPersistent {
  KL_CLASS_EXTERN(TRegionType, TPersistent)
 public:
  TRegionType() = default;
  ~TRegionType() override;

  // Nil when there is none.
  HRGN Region() const { return region_; }
  // Takes Value, deleting the region held before (nil: none).
  void SetRegion(HRGN Value);
  // The control the mask belongs to.
  TSkinForm* SkinForm() const { return skinForm_; }
  void SetSkinForm(TSkinForm* Value) { skinForm_ = Value; }

 private:
  HRGN region_ = nullptr;
  TSkinForm* skinForm_ = nullptr;
};

class TSkinForm : public TImage {
  KL_CLASS_META_EXTERN(TSkinForm, TImage, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TSkinForm(TComponent* AOwner);
  ~TSkinForm() override;

  TRegionType* Mask() const { return mask_.get(); }
  // A non-nil Value becomes the mask (the control takes it over and frees the
  // one it held); nil is ignored.
  void SetMask(TRegionType* Value);
  // Stored only.
  bool Draggable() const { return draggable_; }
  void SetDraggable(bool Value) { draggable_ = Value; }

  // The stored position: the control always sits at the form's origin, so
  // top and left take 0 whatever is written; width and height pass on.
  int top() const { return Top(); }
  virtual void Settop(int Value);
  int left() const { return Left(); }
  virtual void Setleft(int Value);
  int width() const { return Width(); }
  virtual void Setwidth(int Value);
  int height() const { return Height(); }
  virtual void Setheight(int Value);

  // A form as the new parent loses its border.
  void SetParent(TWinControl* AParent) override;

  // "Mask2": a 32-bit byte count N, then N bytes of region data as the
  // system's region-data call gives them (0: no region). The region read is
  // given to the parent form's window; the mask keeps a copy of its own.
  // A count the stream cannot hold, or region data whose header does not
  // describe exactly a rectangle list inside N, raises EReadError and
  // changes nothing.
  void ReadMask2(TStream* Stream);
  void WriteMask2(TStream* Stream);
  // The region data last read (empty: none).
  const std::vector<uint8_t>& MaskData() const { return maskData_; }

  void DefineProperties(TFiler* Filer) override;

 protected:
  // The picture becomes a bitmap, and the mask forgets its region.
  void PictureChanged(TObject* Sender) override;
  void WndProc(TMessage& Message) override;
  // Starts moving the parent form.
  void WMLButtonDown(TWMLButtonDown& Message) override;

 private:
  TCustomForm* ParentForm() const;

  TOwnedPtr<TRegionType> mask_;
  std::vector<uint8_t> maskData_;
  bool draggable_ = true;
};

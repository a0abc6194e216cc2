// The framework list box as the inner control of a container: it passes its
// mouse, key, wheel, click and drag events on to the container in the
// container's coordinates, reports focus changes to it, and lays painted
// scroll bars exactly over its native ones, so that the list scrolls
// natively but looks like the rest of the control family.
#pragma once

#include <windows.h>

#include "StdCtrls.h"
#include "kxContainer.h"
#include "kxGraphics.h"
#include "kxLookAndFeel.h"
#include "kxScrollBar.h"

class TkxCustomInnerListBox : public TListBox, public IkxContainerInnerControl {
  KL_CLASS_EXTERN(TkxCustomInnerListBox, TListBox)
  KL_INTERFACES(TListBox, IkxContainerInnerControl)
 public:
  explicit TkxCustomInnerListBox(TComponent* AOwner);
  ~TkxCustomInnerListBox() override;

  // Set by the container that creates the list box.
  TkxContainer* Container() const { return container_; }
  void SetContainer(TkxContainer* Value) { container_ = Value; }
  TkxCanvas* KxCanvas() const { return kxCanvas_; }
  TkxLookAndFeel* LookAndFeel() const { return lookAndFeel_; }
  // The overlay bars; nil once freed elsewhere.
  TkxScrollBar* HScrollBar() const { return hScrollBar_; }
  TkxScrollBar* VScrollBar() const { return vScrollBar_; }
  // The horizontal scroll extent of the window (LB_GETHORIZONTALEXTENT).
  int HorizontalExtent();
  void SetHorizontalExtent(int Value);
  // The corner between the two overlay bars, in the list box's window
  // coordinates; empty unless both show.
  TRect GetSizeGripRect();

  // IkxContainerInnerControl
  TWinControl* GetControl() override { return this; }
  TkxContainer* GetControlContainer() override { return container_; }

  // The table of virtual operations.
  virtual void LookAndFeelChanged(TkxLookAndFeel* Sender, TkxLookAndFeelValues AChangedValues);
  virtual void UpdateOverlayScrollBars();

  // Events passed on to the container.
  void Click() override;
  void DblClick() override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;
  void CNDrawItem(TWMDrawItem& Message) override;

 private:
  // A left press while the container drags automatically.
  void LButtonDownForDrag(TMessage& Message);
  TkxScrollBar* NewOverlayBar(TScrollBarKind AKind);
  void OverlayBarScroll(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos);
  void PaintSizeGrip();
  bool IsBeingDestroyed() const { return ComponentState().Contains(csDestroying); }

  TkxContainer* container_ = nullptr;
  TkxCanvas* kxCanvas_ = nullptr;
  TkxLookAndFeel* lookAndFeel_ = nullptr;
  TkxScrollBar* hScrollBar_ = nullptr;
  TkxScrollBar* vScrollBar_ = nullptr;
  bool updatingOverlay_ = false;
  int reparenting_ = 0;
};

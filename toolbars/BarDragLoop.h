// Dragging a dockable window with the mouse: while the left button is held
// the window follows the cursor into another place or row of its dock, into
// another dock of its form, or out into a floating window of its own. The
// loop runs modally on the GUI thread, pumping the thread's messages itself.
#pragma once

#include <windows.h>

#include <vector>

#include "BarDock.h"

class TBarCustomDockableWindow;

// A row of a dock record: its thickness in the low 16 bits, and
// kDragRowFullSize when a full-size window is in it.
inline constexpr DWORD kDragRowFullSize = 0x10000;

// A place the dragged window may go, measured once when the drag starts:
// floating (Dock nil) or a dock, with the window's outer size there.
struct TBarDragDockRecord {
  TBarDock* Dock = nullptr;
  // The dock's window rectangle on the screen; empty for floating.
  TRect ScreenRect;
  TPoint Size;
  std::vector<DWORD> Rows;
};

// Where the window was pressed, as an offset from the outer top-left corner
// of what moves (the floating window when floating, else the window), and the
// far corner of the same (outer width - 1, outer height - 1).
struct TBarDragGrab {
  TPoint Grab;
  TPoint Far;
};

// What a modal mouse loop of the family (dragging, sizing) meets next.
enum TBarLoopInput {
  liKey,        // a key went down or up (Msg holds it); system keys are swallowed
  liMouseMove,  // the mouse moved
  liCancel,     // the left button was pressed again
  liDrop,       // the left button was released
  liEnd         // the capture is gone, no message came, or a quit message
};
// Takes the next message of the thread while Wnd holds the capture and sorts
// it. A quit message is posted again; right and middle button messages are
// swallowed and all other messages dispatched.
TBarLoopInput NextLoopInput(HWND Wnd, MSG& Msg);
// Where the mouse is (the family's system query).
TPoint LoopCursorPos();
// Wnd's window rectangle on the screen.
TRect ScreenBoundsOf(HWND Wnd);
// Locks window updates of the desktop and answers its device context, for
// outlines drawn over the screen; UnlockDesktop gives both back.
HDC LockDesktop();
void UnlockDesktop(HDC DC);

class TBarDragLoop {
 public:
  // Press: where the button went down, in Window's client coordinates.
  TBarDragLoop(TBarCustomDockableWindow* Window, const TPoint& Press);
  TBarDragLoop(const TBarDragLoop&) = delete;
  TBarDragLoop& operator=(const TBarDragLoop&) = delete;

  // Runs until the button is released, the drag is cancelled or the capture
  // is lost; the window may then have a new parent.
  void Run();

  // The drag running on this thread, nil outside one; for those that watch
  // it (a dock's event handler, tests).
  static TBarDragLoop* Running();
  // The dock the window would go to now (nil: floating) and the outline of
  // where it would go (screen; empty when it can go nowhere).
  TBarDock* Target() const { return target_; }
  const TRect& Outline() const { return outline_; }

  // --- the rules, callable with given values

  // The docks Window may be dragged to: its current dock when it may dock
  // there, then the docks of its form, children before their parent.
  static void CollectDocks(TBarCustomDockableWindow* Window, std::vector<TBarDock*>& Docks);
  static void CollectDocksIn(TBarCustomDockableWindow* Window, TControl* Control,
                             std::vector<TBarDock*>& Docks);
  // The record's outer size placed so that the grab point stays under
  // Cursor; empty without a record.
  static TRect OutlineFor(const TBarDragDockRecord* Record, const TPoint& Cursor,
                          const TBarDragGrab& Grab);
  // Whether Cursor is close enough to the record's dock to dock there.
  static bool NearDock(const TBarDragDockRecord& Record, const TPoint& Cursor,
                       const TBarDragGrab& Grab);
  // The row at Offset across a dock of those Rows, and whether Offset lies
  // between rows (a new row goes there). DraggedFullSize: the dragged window
  // has FullSize.
  static void RowFromOffset(const std::vector<DWORD>& Rows, int Offset, bool DraggedFullSize,
                            int& Row, bool& Between);

 private:
  void Start();
  void Loop();
  // Restores the screen, the capture and the docks; Normal: not after an
  // exception, so a drop takes effect.
  void Finish(bool Normal);
  void MoveStep();
  void ApplyDragPosition();
  void KeepOutlineReachable(const TPoint& Cursor);
  void AddRecord(TBarDock* Dock);
  const TBarDragDockRecord* RecordOf(TBarDock* Dock) const;
  TPoint FloatingBorder() const;
  // The thickness of the outline for a target (nil: floating).
  SIZE FrameSize(TBarDock* Target) const;
  // The window that moves: the floating window when floating.
  HWND MovedWindow() const;
  void Float(const TPoint& TopLeft);
  void FreeUnusedFloatingParent();

  TBarCustomDockableWindow* window_;
  TPoint press_;
  // Where the drag started.
  TBarDock* originDock_ = nullptr;
  int originRow_ = 0;
  int originPos_ = 0;
  bool dropped_ = false;
  bool vertical_ = false;
  bool slideCandidate_ = false;
  bool smooth_ = false;
  TBarDragGrab grab_;
  bool ctrl_ = false;
  bool cannotFloat_ = false;
  std::vector<TBarDock*> candidates_;
  // Floating first, then one per candidate.
  std::vector<TBarDragDockRecord> records_;
  TPoint start_;
  TPoint last_;
  TPoint cursor_;
  bool searchDocks_ = false;
  TBarDock* target_ = nullptr;
  TRect outline_;
  HCURSOR startCursor_ = nullptr;
  HDC desktopDC_ = nullptr;
  bool captured_ = false;
  TBarDragLoop* outer_ = nullptr;
};

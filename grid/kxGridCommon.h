// What every grid unit shares: the roots of queued grid changes and of
// drag-open actions, the renaming of sub-components after their container's
// name changed, the grid's cursor settings, and two small cell helpers.
#pragma once

#include "Classes.h"
#include "Controls.h"
#include "kxLookAndFeelPainters.h"

class TkxControl;

// One change to a grid, carried out at once or queued while the grid is
// being updated. The grid owns a change from the moment it is handed over.
class TkxCustomGridChange : public TObject {
  KL_CLASS_EXTERN(TkxCustomGridChange, TObject)
 public:
  // The grid that carries the change out; set just before it runs.
  TkxControl* Control() const { return control_; }
  void SetControl(TkxControl* Value) { control_ = Value; }

  virtual void ExecuteChange() = 0;
  // A change queued after this one makes this one unnecessary.
  virtual bool IsSupersededBy(TkxCustomGridChange* Other);
  // An identical change already queued makes this one unnecessary.
  virtual bool CanMergeDuplicates() { return true; }
  virtual bool IsSameChange(TkxCustomGridChange* Other);
  // False: the change runs at once even while the grid is being updated.
  virtual bool CanBeQueued() { return true; }

 private:
  TkxControl* control_ = nullptr;
};

// An action the grid runs when the mouse rests over its target during a drag.
class TkxCustomGridDragOpenInfo : public TObject {
  KL_CLASS_EXTERN(TkxCustomGridDragOpenInfo, TObject)
 public:
  virtual bool IsSameTarget(TkxCustomGridDragOpenInfo* Other);
  virtual void RunDragOpen() = 0;
};

// The grid's cursors: identifiers into the screen's cursor table, set when
// the grid unit starts.
struct TkxGridCursors {
  TCursor HorzSize = crDefault;
  TCursor VertSize = crDefault;
  TCursor Remove = crDefault;
  TCursor NoDrop = crDefault;
  TCursor Drag = crDefault;
  TCursor MultiDrag = crDefault;
};
TkxGridCursors& GridCursors();
inline TCursor GridHorzSizeCursor() { return GridCursors().HorzSize; }
inline TCursor GridVertSizeCursor() { return GridCursors().VertSize; }
inline TCursor GridRemoveCursor() { return GridCursors().Remove; }
inline TCursor GridNoDropCursor() { return GridCursors().NoDrop; }
inline TCursor GridDragCursor() { return GridCursors().Drag; }
inline TCursor GridMultiDragCursor() { return GridCursors().MultiDrag; }
// The unit's start-up sets them; shut-down clears them.
void InitializeGridCursors();
void FinalizeGridCursors();

// A cell's mouse state (0 normal, 1 hot, 2 pressed) as a button state.
TkxButtonState CellStateToButtonState(int AState);
// Adds a grid cell's text margin (both sides together) to a measured size.
void AddCellTextOffsets(int& ASize);

// The item of a container at an index.
using TkxGetComponentFunc = TComponent* (*)(TObject* AContainer, int AIndex);

// After a container was renamed from AOldName to ANewName: every item owned
// by AOwner whose name starts with AOldName (ignoring case) and is longer gets
// the new prefix. A name the owner refuses (invalid or taken) stays as it was.
void RenameSubComponents(TObject* AContainer, TComponent* AOwner, const AnsiString& ANewName,
                         TkxGetComponentFunc AGetItem, int ACount, const AnsiString& AOldName);

// Breaking a paragraph of the rich memo into lines for the current fonts,
// margins, tab stops and wrap settings. The result is stored as the
// paragraph's line records; after an edit only the lines that changed are
// laid out again.
#pragma once

#include "ParagraphRec.h"

class TCanvas;
class TLoomMemo;

struct TLayoutResult {
  int LineCount = 1;  // lines of the paragraph now
  int LineDelta = 0;  // change of its line count
  int LastLine = 0;   // the last line laid out again
};

// Lays out the paragraph from line FirstLine on (clamped to its lines). On
// return FirstLine is the first line whose record changed: one lower when the
// first word of the requested line moved back onto the line before it.
// AvailableWidth is the text area's width in pixels. Unless RedoToEnd is set,
// layout stops where a new line ends where an old one did and the old next
// line starts in the same style; the old lines after it stay. Old lines up
// to LastEdited (an index of the old lines) never stay that way: an edit
// reached into them.
//
// Without a canvas the paragraph becomes one line covering its whole text,
// with widths 0.
TLayoutResult LayoutParagraph(TLoomMemo* Memo, TCanvas* Canvas, ParagraphRec* Par, int& FirstLine,
                              int AvailableWidth, bool RedoToEnd, int LastEdited = -1);
TLayoutResult LayoutParagraph(TLoomMemo* Memo, TCanvas* Canvas, int ParIndex, int& FirstLine,
                              int AvailableWidth, bool RedoToEnd, int LastEdited = -1);

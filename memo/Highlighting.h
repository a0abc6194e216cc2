// The highlighting engine: turns the memo's keywords, start/stop keys and
// highlighter into attribute records. Each record marks where a highlight
// state begins; a state is a stack of open contexts (start/stop regions,
// keywords, highlighter regions) with the style, colours, cursor and context
// number of the innermost one.
//
// The engine is not reentrant: its four shared navigators are attached to a
// memo for one call at a time. Everything runs on the GUI thread.
#pragma once

#include "ParagraphRec.h"
#include "StartupTable.h"

class TLoomMemo;
class TLoomNavigator;
class TParagraphsList;

// Contexts nest at most this deep (the size of AttrRec::Stack).
inline constexpr int kMaxContexts = 16;
// Keyword matches collected before they are written.
inline constexpr int kKeywordMatchBuffer = 16;
// A start/stop key's stack entry is its index minus this.
inline constexpr int kStartStopEntryBase = 32768;

// The state that holds for the character at offset O of paragraph P.
const AttrRec& StateAt(ParagraphRec* P, int O);
// Level of the innermost context; -1 for a state without contexts.
int StateLevel(const AttrRec& State);
// Start keys are recognised unless the innermost context is a start/stop region.
bool StartKeysRecognised(const AttrRec& State);
// Keywords are recognised unless the state is a highlight with a context number.
bool KeywordsRecognised(const AttrRec& State);
bool SameState(const AttrRec& A, const AttrRec& B);
// Base with one more context on its stack (Base must have fewer than 16).
AttrRec PushState(const AttrRec& Base, int16_t Entry, uint8_t Style, int16_t Cursor,
                  int32_t Foreground, int32_t Background, int32_t Context, int KeyLength,
                  int StopLength);

// Tries to open a region at or after Pos and before Limit; on success Limit
// stands just after what opened it.
bool StartScan(TLoomNavigator* Pos, TLoomNavigator* Limit);
// Tries to close the innermost region at Pos before Limit; on success Limit
// stands just after what closed it.
bool StopScan(TLoomNavigator* Pos, TLoomNavigator* Limit);
// Finds start/stop regions from Start through the end of End's paragraph,
// then on while the state at a paragraph's end differs from the next
// paragraph's start state (Expected: that start state before the parse).
// End is left where the parse stopped.
void ParseRange(TLoomNavigator* Start, TLoomNavigator* End, AttrRec& Expected);
// Marks the keywords of the paragraphs from Start to End.
void ApplyKeywords(TLoomNavigator* Start, TLoomNavigator* End);
// Makes Record the state from From to To and restores the state that held
// before at To. NoteEdit widens the list's repaint range over it.
void SetAttrRange(TParagraphsList* List, TLoomNavigator* From, TLoomNavigator* To, bool NoteEdit,
                  bool Highlight, AttrRec Record);

// Applies keywords (and the highlighter's range scan) to one whole paragraph
// of Memo; line layout calls it before laying out a paragraph not yet done.
void ApplyParagraphKeywords(TLoomMemo* Memo, const ParagraphRec* Par);

// Frees the shared navigators and removes the installed upper-case routine.
void FinalizeHighlighting();
inline constexpr TUnitEntry LoomHighlightingUnit{"LoomHighlighting", nullptr, FinalizeHighlighting};

// Replacing the text between two navigators of a rich memo by a text that
// may hold paragraph breaks: every edit of the memo ends here. Paragraph,
// attribute and line records stay consistent and the change of characters
// and lines is reported, so that the memo repaints and lays out only what
// changed.
#pragma once

#include <cstdint>

class TLoomNavigator;
class TParagraphsList;

struct TReplaceResult {
  bool AttributesRemoved = false;  // an attribute record lay in the range
  int LineDelta = 0;               // change of LineCount
  int CharDelta = 0;               // change of TextLength
};

// Replaces the text from Start to End (Start at or before End, both of the
// list's memo) by NewText (zero-terminated, nil to delete). CR LF, LF CR, a
// lone CR and a lone LF in NewText are one paragraph break each, as in a
// loaded text; each counts two positions. With CloseCodes and static
// formatting, codes are added after the new text so that the style after it
// stays as it was. With DiscardTrailingBlanks no paragraph is left ending in
// spaces or tabs that the edit put there.
//
// Start keeps its position (unless blanks before it became trailing blanks
// and went); End ends just after the inserted text.
TReplaceResult ReplaceRange(TParagraphsList* List, const char* NewText, TLoomNavigator* Start,
                            TLoomNavigator* End, bool CloseCodes, bool DiscardTrailingBlanks);

// Bytes allocated for a paragraph text of Length characters: 1/64 of slack
// and the terminator. Raises Exception "Text too long" beyond 32 bits.
int ParTextAllocSize(int64_t Length);

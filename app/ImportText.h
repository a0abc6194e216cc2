// Reading delimited text lines for the import wizard: guessing the delimiter
// and the qualifier from the first line, and splitting one line into its
// field values. Works on lines in memory; the wizard reads the file.
#pragma once

#include <vector>

#include "System.h"

// Tab when the line holds more tabs than commas, otherwise comma (also for
// an empty line).
AnsiString DelimiterOfFirstLine(const AnsiString& Line);
// The double quote when the line holds more than one, otherwise none ("").
AnsiString QualifierOfFirstLine(const AnsiString& Line);

// The header of grid column Column (from 0): "Field 1", "Field 2", ...
AnsiString ImportColumnHeader(int Column);

// The value of one field's text. Without a qualifier the text itself. With
// one, a field that begins with the qualifier (blanks before it skipped) is
// read as a quoted string: up to the next single qualifier, a doubled one
// standing for one, anything after the closing one dropped. A field that is
// not quoted keeps its text.
AnsiString ImportFieldValue(const AnsiString& Text, const AnsiString& Qualifier);

// The values of the fields of Line. Delimiter and Qualifier are one character
// or empty (none). A delimiter between qualifiers belongs to the field; the
// qualifier never spans lines. An empty line gives one empty field.
std::vector<AnsiString> SplitImportLine(const AnsiString& Line, const AnsiString& Delimiter,
                                        const AnsiString& Qualifier);

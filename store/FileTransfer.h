// File copy with result texts, file identity and one-step replacement: what the
// store's file conversions, compaction and backups move files with.
#pragma once

#include "SysUtils.h"

// Copies Source to Target, keeping Source's file date and attributes. Answers
// "<size> bytes copied" or a text beginning "Error - "; errors other than the
// named file and stream errors propagate. A partial Target is removed.
AnsiString CopyFileChecked(const AnsiString& Source, const AnsiString& Target);

// True when both names reach the same file: the same full path (letter case aside),
// or, for existing files, the same file identity (another spelling, a link).
bool IsSameFile(const AnsiString& A, const AnsiString& B);

// Puts Source in Target's place in one step (Target, when it exists, is replaced and
// never left half-written), flushed to disk. Raises EInOutError on failure; Source
// then stays where it was.
void ReplaceFileWith(const AnsiString& Source, const AnsiString& Target);

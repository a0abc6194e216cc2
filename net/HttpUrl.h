// Text helpers of the HTTP client: splitting a URL into its parts (with
// relative references resolved against a current path), the directory and
// document name of a path, the date text of request headers and Base64.
#pragma once

#include "SysUtils.h"
#include "System.h"

// The parts of a URL. Path is also the input: the current path against
// which "./" and "../" references are resolved.
struct TUrlParts {
  AnsiString Proto, User, Pass, Host, Port, Path;
};

// Splits Url; Parts.Path on entry is the base of relative references.
void SplitUrl(const AnsiString& Url, TUrlParts& Parts);
// Url without its fragment (from the first "#" on): the fragment names a
// place within the document and is never sent to a server.
AnsiString WithoutFragment(const AnsiString& Url);
// Path as the path of a request: "/" when empty, and a "/" before a path
// that lacks one ("?q=a" of "http://h?q=a").
AnsiString RequestPathOf(const AnsiString& Path);
// The text up to and including the last "/" or ":" before any "?".
AnsiString UrlDirectory(const AnsiString& Path);
// The file name a document is saved under: the last part of the path
// without its query, "document.htm" when the path names a directory.
AnsiString DeriveDocName(const AnsiString& Path);
// The text after the last "." replaced by Ext, or "." and Ext appended.
AnsiString ReplaceExtension(const AnsiString& Name, const AnsiString& Ext);
// "Tue, 15 Nov 1994 08:12:31": weekday, day, month, year and time of Time,
// unchanged (a caller that sends it as GMT converts first).
AnsiString HttpDateText(TDateTime Time);
// Time taken as local time of this machine, in UTC.
TDateTime LocalTimeToUtc(TDateTime Time);
// The index of the first control character (below a blank, or DEL) of Text,
// or npos: none may reach a request line or a header line, where CR and LF
// would start a line of their own.
std::size_t FindControlCharacter(const AnsiString& Text);
// Text with its control characters written as "%0D" and the like, for a
// message that shows it.
AnsiString ShowControlCharacters(const AnsiString& Text);
// Target as it may stand in a request line: a blank, every byte above 127
// and a "%" that does not begin an escape (two hexadecimal digits) written
// as "%20" and the like (a blank would split the line into more parts than
// a request line has; a bare "%" would make the server read the next two
// characters as a byte); everything else, a "%XX" already written included,
// as it is.
AnsiString EncodeRequestTarget(const AnsiString& Target);
// Base64 with the standard alphabet, padded with "=" to whole groups of 4.
AnsiString EncodeText(const AnsiString& Text);

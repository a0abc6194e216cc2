/*
 * Turns a clipboard format number into a name, from a fixed table for 1 to 16 and from the system
 * for the rest.
 */
#include "KlCBFmts.h"

namespace kl {

void ClipboardFormatName(UINT Format, AnsiString& Name) {
  static const char* const standard[] = {"TEXT",        "BITMAP",      "METAFILEPICT", "SYLK",
                                         "DIF",         "TIFF",        "OEMTEXT",      "DIB",
                                         "PALETTE",     "PENDATA",     "RIFF",         "WAVE",
                                         "UNICODETEXT", "ENHMETAFILE", "HDROP",        "LOCALE"};
  // Format numbers start at 1, the table at 0: format 13 reads entry 12, "UNICODETEXT".
  if (Format >= 1 && Format <= 16) {
    Name = standard[Format - 1];
    return;
  }
  char buffer[128];
  int length = GetClipboardFormatNameA(Format, buffer, sizeof buffer);
  // A length of 0 means the lookup failed and gives an empty name.
  Name.assign(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

AnsiString ClipboardFormatName(UINT Format) {
  AnsiString name;
  ClipboardFormatName(Format, name);
  return name;
}

}  // namespace kl

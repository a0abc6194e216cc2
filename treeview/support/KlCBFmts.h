// Names of clipboard formats, as the drop target lists the formats offered
// by dragged data.
#pragma once

#include <windows.h>

#include "SysUtils.h"

namespace kl {

// The sixteen standard formats by name ("TEXT" .. "LOCALE"); any other
// format by the name it was registered under, empty when it is not
// registered.
void ClipboardFormatName(UINT Format, AnsiString& Name);
AnsiString ClipboardFormatName(UINT Format);

}  // namespace kl

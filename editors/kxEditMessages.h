// The editors' private window messages that the drop-down editors and their
// popup windows post to themselves. They stay clear of the popup windows'
// own close and show messages (0x8065, 0x8066), the memo's 0x8068, the
// deferred error (WM_APP + 105), the radio group's WM_APP + 106, the
// non-client size message 0x8131 and the push button's menu messages
// (33068, 33069).
#pragma once

#include <windows.h>

// To a drop-down editor: open the popup now.
inline constexpr UINT KXM_DROPDOWNEDIT = WM_APP + 120;
// To a drop-down editor: bring the lookup list in line with pasted text.
inline constexpr UINT KXM_SYNCHRONIZELOOKUPAFTERPASTE = WM_APP + 121;
// To an editor popup window: WParam is a character for the control that
// has the focus inside it.
inline constexpr UINT KXM_POPUPFORWARDCHAR = WM_APP + 122;

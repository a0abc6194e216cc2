// Published-property identifiers of the framework's own enumerations that
// controls of this family publish (the framework names none of them).
#pragma once

#include "Controls.h"
#include "TypInfo.h"

KL_ENUM_INFO(TAlign, "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom")
KL_ENUM_INFO(TAnchorKind, "akLeft", "akTop", "akRight", "akBottom")
KL_ENUM_INFO(TDragKind, "dkDrag", "dkDock")
KL_ENUM_INFO(TDragMode, "dmManual", "dmAutomatic")

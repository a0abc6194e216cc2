// Edit masks. Only the error a masked editor raises when its text does not
// fill the mask lives here; the editors keep their mask routines themselves.
#pragma once

#include "SysUtils.h"

KL_EXCEPTION(EDBEditError, Exception)

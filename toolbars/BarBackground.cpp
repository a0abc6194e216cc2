#include "BarBackground.h"

TBarBasicBackground::TBarBasicBackground(TComponent* AOwner) : TComponent(AOwner) {}

/*
 * Gives the abstract background its constructor, which only hands AOwner on.
 */
#include "BarBackground.h"

TBarBasicBackground::TBarBasicBackground(TComponent* AOwner) : TComponent(AOwner) {}

KL_CLASS_IMPL(TBarBasicBackground)

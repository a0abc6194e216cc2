// Starts the graphics and forms units for the support units' tests.
#include "FormsEnvironment.h"

// Starts the graphics and forms units for the tree control tests.
#include "FormsEnvironment.h"

// The number of blocks the program's operator new handed out and its
// operator delete has not taken back yet.
#pragma once

long LiveAllocations();

// The block routine on the processor's AES instructions. Only its own functions are
// compiled for that instruction set, so the program still starts on processors
// without it; it must be called only where ProcessorHasAesInstructions says so.
#pragma once

#include "AES.h"

bool ProcessorHasAesInstructions();
extern const TAESRoutine AesInstructionRoutine;

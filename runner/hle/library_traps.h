// Traps planted into a loaded executable where known library routines are found.
#pragma once
#include <cstdint>

// start and end are RAM byte offsets, [start, end).
void installLibraryTraps(uint32_t start, uint32_t end);

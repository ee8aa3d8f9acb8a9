// Translated-code bookkeeping. The recompiler is not built yet: these keep their callers'
// contract and do nothing.
#pragma once
#include <cstdint>

void invalidateRange(uint32_t address, uint32_t length);
void resetBlockCache();
void emptyBlockTable();
void prepareCodeBuffer();

#include "runner/recompiler/block_cache.h"

void invalidateRange(uint32_t, uint32_t) {}
void resetBlockCache() {}
void emptyBlockTable() {}
void prepareCodeBuffer() {}

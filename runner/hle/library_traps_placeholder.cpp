// Stand-in until the library-routine scanner lands; delete it then.
#include "runner/hle/library_traps.h"

__attribute__((weak)) void installLibraryTraps(uint32_t, uint32_t) {}

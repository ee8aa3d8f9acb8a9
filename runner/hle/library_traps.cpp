// No library routine is known to the runner yet: loaded executables keep their own code.
#include "runner/hle/library_traps.h"

void installLibraryTraps(uint32_t, uint32_t) {}

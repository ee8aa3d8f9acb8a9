// Placeholder until the HLE routines land: every entry empty.
#include "runner/hle/hle_routines.h"

HleRoutine HleRoutineTable[kHleRoutineCount];

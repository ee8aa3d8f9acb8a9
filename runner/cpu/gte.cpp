// Placeholder until the GTE lands.
#include "runner/cpu/gte.h"

void interpretCop2() {}
void interpretLwc2() {}
void interpretSwc2() {}

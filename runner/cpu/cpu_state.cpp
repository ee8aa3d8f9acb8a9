#include "runner/cpu/cpu_state.h"

CpuState cpu;

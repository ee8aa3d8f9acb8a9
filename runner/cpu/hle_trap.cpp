// Opcode 0x3B: the low 24 bits pick a native routine, which sets pc and returns the cycle
// units it stands for.
#include "runner/bus/timing_state.h"
#include "runner/cpu/instruction_handlers.h"
#include "runner/hle/hle_routines.h"

void opHleTrap() {
    uint32_t index = cpu.code & 0x00FFFFFF;
    HleRoutine routine = index < kHleRoutineCount ? HleRoutineTable[index] : nullptr;
    // Never planted, so only a stray guest word gets here.
    if (!routine) return opUnsupported();
    uint32_t cycles = routine();
    cycleCount() += cycles;
    timing.lineCycles += cycles;
    cpu.pc -= 4;
    clearR0();
}

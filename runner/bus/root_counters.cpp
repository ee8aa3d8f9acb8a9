#include "runner/bus/root_counters.h"

#include "runner/bus/memory_map.h"
#include "runner/bus/timing_state.h"

namespace {

// Lines between counter n's interrupts.
uint32_t lineDistance(uint32_t n, bool recompiled) {
    switch (n) {
        case 0: return timing.counterTarget[0] / 800;
        case 1: return timing.counterTarget[1];
        default: return timing.counterTarget[2] / (recompiled ? 200 : 100);
    }
}

// Only these interrupt-at-target, repeat and clock-source combinations are scheduled.
bool schedulable(uint32_t n, uint32_t mode) {
    switch (n) {
        case 0: return (mode & 0x150) == 0x50;
        case 1: return (mode & 0x150) == 0x150;
        default: return (mode & 0x250) == 0x250;
    }
}

void raise(uint32_t n, bool recompiled) {
    raiseIrq(kIrqCounter0 << n);
    timing.counterIrqLine[n] = timing.lineCount + lineDistance(n, recompiled) - 1;
}

}  // namespace

void acknowledgeIrq16(uint32_t value) {
    uint16_t& status = ioReg16(kIrqStatus);
    status = static_cast<uint16_t>((status & value & ioReg16(kIrqMask)) | timing.stickyIrqBits);
}

void acknowledgeIrq32(uint32_t value) {
    uint32_t& status = ioReg32(kIrqStatus);
    status = status & value & ioReg32(kIrqMask);
    status |= timing.stickyIrqBits;
}

void writeCounterMode(uint32_t n, uint32_t value) {
    ioReg32(counterModeOffset(n)) = value;
    scheduleCounter(n);
}

void writeCounterTarget(uint32_t n, uint32_t value) {
    ioReg32(counterTargetOffset(n)) = value;
    scheduleCounter(n);
}

void scheduleCounter(uint32_t n) {
    uint32_t mode = ioReg32(counterModeOffset(n));
    timing.counterTarget[n] = (mode & 0x8) ? ioReg32(counterTargetOffset(n)) : 0xFFFF;
    if (schedulable(n, mode) && timing.counterTarget[n] != 0)
        timing.counterIrqLine[n] = timing.lineCount + lineDistance(n, false);
    else
        timing.counterIrqLine[n] = 0xFFFFFFFF;
}

uint32_t readCounter(uint32_t n) {
    uint32_t cycles = cycleCount();
    uint32_t mode = ioReg32(counterModeOffset(n));
    switch (n) {
        case 0: return ((mode & 0x100) ? cycles / 5 : cycles) & 0xFFFF;
        case 1: return ((mode & 0x100) ? timing.lineCount : cycles) & 0xFFFF;
        default: return ((mode & 0x200) ? cycles >> 4 : cycles) & 0xFFFF;
    }
}

void raiseCounterIrq(uint32_t n) { raise(n, false); }
void raiseCounterIrqRecompiled(uint32_t n) { raise(n, true); }

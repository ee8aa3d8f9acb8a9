// The interrupt controller's acknowledge and the three root counters. Counters are not
// ticked: their interrupts are scheduled in whole scan lines and their reads are derived
// from the cycle count or the scan-line count.
#pragma once
#include <cstdint>

// Counter n's registers: count, mode and target words of IoRegisters.
constexpr uint32_t counterCountOffset(uint32_t n) { return 0x1100 + 16 * n; }
constexpr uint32_t counterModeOffset(uint32_t n) { return 0x1104 + 16 * n; }
constexpr uint32_t counterTargetOffset(uint32_t n) { return 0x1108 + 16 * n; }

// Halfword and word writes to 0x1F801070.
void acknowledgeIrq16(uint32_t value);
void acknowledgeIrq32(uint32_t value);

// Mode and target writes store as given (the I/O dispatch decides the width) and then
// schedule counter n again.
void writeCounterMode(uint32_t n, uint32_t value);
void writeCounterTarget(uint32_t n, uint32_t value);
void scheduleCounter(uint32_t n);

// Halfword and word reads of counter n's count word (zero-extended 16 bits).
uint32_t readCounter(uint32_t n);

// Counter n reached its scheduled line: raise its interrupt and re-arm it.
void raiseCounterIrq(uint32_t n);
// The recompiled loop re-arms counter 2 at half the interpreter's rate.
void raiseCounterIrqRecompiled(uint32_t n);

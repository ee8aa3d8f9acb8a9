// Routines of HleRoutineTable, shared between the files that implement them.
#pragma once
#include <cstdint>
#include <string>

#include "runner/bus/memory_map.h"
#include "runner/cpu/cpu_state.h"

namespace hle {

// Register numbers of the console's calling convention.
enum Reg : int {
    at = 1, v0 = 2, v1 = 3, a0 = 4, a1 = 5, a2 = 6, a3 = 7,
    t0 = 8, t1 = 9, t2 = 10, t6 = 14, t7 = 15,
    s0 = 16, s1 = 17, s2 = 18, s3 = 19, s4 = 20, s5 = 21, s6 = 22, s7 = 23,
    t8 = 24, t9 = 25, k0 = 26, k1 = 27, gp = 28, sp = 29, fp = 30, ra = 31
};

inline uint32_t& reg(int n) { return cpu.gpr[n]; }
inline uint32_t& ram32(uint32_t address) { return ramWord(address); }

// Continue at the return address.
inline void returnToCaller() { cpu.pc = cpu.gpr[ra]; }
// Leave the call to the kernel's own code: the replaced first instruction lowered sp.
inline void fallThroughSp(uint32_t lowered) {
    cpu.gpr[sp] -= lowered;
    cpu.pc += 4;
}

// A zero-terminated guest string through the page tables, at most limit bytes.
std::string guestString(uint32_t address, size_t limit);

// The current thread's register area (console address).
uint32_t threadArea();

uint32_t reserved();
uint32_t aCall();
uint32_t bCall();
uint32_t cCall();
uint32_t resetVector();
uint32_t kernelCopy();
uint32_t clearB068();
uint32_t gpuControl();
uint32_t restart();
uint32_t lowerSp30();

uint32_t returnFromException();
uint32_t exceptionEntry();
uint32_t interruptDispatch();
uint32_t deliverEvent();
uint32_t testEvent();
uint32_t enableEvent();
uint32_t disableEvent();
uint32_t closeEvent();
uint32_t readRootCounter();
uint32_t lastError();
uint32_t initPadHook();
uint32_t buttonWord();

uint32_t byteCopy();
uint32_t zeroFill();
uint32_t boundedCompare();
uint32_t stringCompare();
uint32_t randomNumber();
uint32_t setRandomSeed();
uint32_t loadExecutableFile();

uint32_t cardOpen();
uint32_t cardRead();
uint32_t cardWrite();
uint32_t cardClose();
uint32_t cardFindFirst();
uint32_t cardFindNext();
void resetCardState();

}  // namespace hle

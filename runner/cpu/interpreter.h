// The R3000A interpreter: opcode table, instruction fetch, run loops.
#pragma once
#include <cstdint>

using InstructionHandler = void (*)();

// 0-63 primary opcode, 64-127 SPECIAL by funct, 128-159 REGIMM by rt.
extern InstructionHandler InterpreterTable[160];

uint32_t fetchWord(uint32_t address);
// Runs cpu.code through the opcode table (used by HLE routines for single accesses).
void executeInstruction(uint32_t code);
[[noreturn]] void runInterpreter();
// Runs the BIOS from cpu.pc until pc reaches 0x80030000.
void runBiosBoot();

// The interpreter's interrupt test: status AND mask raises the pending flag; a pending
// interrupt is taken when COP0 allows it and forgotten otherwise. Returns true when the
// interrupt was entered.
bool interpreterInterruptTest();

// Boot frames (313 lines of 513 instructions, about 10 s of console time by default)
// runBiosBoot allows before it gives up.
extern uint32_t biosBootFrameLimit;

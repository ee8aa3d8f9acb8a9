// Placeholder until the interpreter lands.
#include "runner/cpu/interpreter.h"

#include "runner/cpu/cpu_state.h"
#include "runner/shell/emulation_control.h"

InstructionHandler InterpreterTable[160];

uint32_t fetchWord(uint32_t) { return 0; }
void executeInstruction(uint32_t code) { cpu.code = code; }
void runInterpreter() { stopEmulation("EMULATION ERROR: Unsupported MIPS CPU Instruction."); }
void runBiosBoot() { cpu.pc = 0x80030000; }

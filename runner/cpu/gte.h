// The geometry coprocessor as the interpreter reaches it (opcodes 0x12, 0x32, 0x3A).
#pragma once
#include <cstdint>

void interpretCop2();
void interpretLwc2();
void interpretSwc2();

// Data registers 0-31 followed by control registers 0-31, each a whole 32-bit word.
struct GteState {
    uint32_t r[64];
};

extern GteState gte;

// Register numbers (control register n is 32 + n).
constexpr int kGteIrgb = 28;
constexpr int kGteOrgb = 29;
constexpr int kGteLzcs = 30;
constexpr int kGteLzcr = 31;
constexpr int kGteFlag = 63;

// One command implementation; the command word is passed along but not used.
using GteFunction = void (*)(GteState* state, uint32_t commandWord);

// Runs the command of an instruction word (masked to its low 25 bits); unlisted words do nothing.
void gteCommand(uint32_t commandWord);
// The implementation bound to an exact command word, or nullptr when it is not listed.
GteFunction gteLookup(uint32_t commandWord);

// Register conversions of the transfers; index is a data register or 32 + a control register.
void gteReadFixup(uint32_t index);
void gteWriteFixup(uint32_t index);

// The R3000A state shared by the interpreter, HLE routines, generated code and saved states.
#pragma once
#include <cstdint>

struct CpuState {
    uint32_t gpr[32];      // r0 reads as 0: writers skip r0 or reset it
    uint32_t hi;
    uint32_t lo;
    uint32_t pc;           // address of the instruction being executed
    uint32_t cop0[32];
    uint32_t code;         // instruction word being executed
    uint32_t branchTarget;
};

extern CpuState cpu;

// Instruction fields of cpu.code.
inline uint32_t opRs(uint32_t code) { return (code >> 21) & 31; }
inline uint32_t opRt(uint32_t code) { return (code >> 16) & 31; }
inline uint32_t opRd(uint32_t code) { return (code >> 11) & 31; }
inline uint32_t opSa(uint32_t code) { return (code >> 6) & 31; }
inline uint32_t opFunct(uint32_t code) { return code & 63; }
inline uint32_t opImmSigned(uint32_t code) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(code))); }
inline uint32_t opImmUnsigned(uint32_t code) { return code & 0xFFFF; }
inline uint32_t opTarget(uint32_t code) { return code & 0x03FFFFFF; }

// COP0 register numbers used outside COP0 itself.
constexpr int kCop0Status = 12;
constexpr int kCop0Cause = 13;
constexpr int kCop0Epc = 14;

// The HLE trap (opcode 0x3B) and its routine table.
#pragma once
#include <cstdint>

constexpr uint32_t kHleTrapWord = 0xEC000000;
constexpr uint32_t kHleRoutineCount = 104;

// Works on CpuState and MainRam, sets cpu.pc where execution continues and returns the
// cycle units the replaced code stands for.
using HleRoutine = uint32_t (*)();
extern HleRoutine HleRoutineTable[kHleRoutineCount];

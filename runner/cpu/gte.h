// The geometry coprocessor as the interpreter reaches it (opcodes 0x12, 0x32, 0x3A).
#pragma once
#include <cstdint>

void interpretCop2();
void interpretLwc2();
void interpretSwc2();

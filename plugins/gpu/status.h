// The status register (GPUSTAT) as a program polls it, and the GPUREAD port.
#pragma once
#include <cstdint>

namespace nuvex {

uint32_t readStatus();
uint32_t readData();
// The field flag changes once per displayed frame.
void advanceField();

}  // namespace nuvex

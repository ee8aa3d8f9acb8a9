// Accesses to 0x1F801000-0x1F80FFFF: register side effects, else plain storage.
#pragma once
#include <cstdint>

void ioRead8s(uint32_t address, uint32_t* dest);
void ioRead8u(uint32_t address, uint32_t* dest);
void ioRead16s(uint32_t address, uint32_t* dest);
void ioRead16u(uint32_t address, uint32_t* dest);
void ioRead32(uint32_t address, uint32_t* dest);
void ioWrite8(uint32_t address, uint32_t value);
void ioWrite16(uint32_t address, uint32_t value);
void ioWrite32(uint32_t address, uint32_t value);

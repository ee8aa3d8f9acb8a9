// Placeholder: plain storage only, until the register side effects land.
#include "runner/bus/io_dispatch.h"

#include "runner/bus/memory_map.h"

void ioRead8s(uint32_t a, uint32_t* d) { *d = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(ioReg8(a)))); }
void ioRead8u(uint32_t a, uint32_t* d) { *d = ioReg8(a); }
void ioRead16s(uint32_t a, uint32_t* d) { *d = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(ioReg16(a)))); }
void ioRead16u(uint32_t a, uint32_t* d) { *d = ioReg16(a); }
void ioRead32(uint32_t a, uint32_t* d) { *d = ioReg32(a); }
void ioWrite8(uint32_t a, uint32_t v) { ioReg8(a) = static_cast<uint8_t>(v); }
void ioWrite16(uint32_t a, uint32_t v) { ioReg16(a) = static_cast<uint16_t>(v); }
void ioWrite32(uint32_t a, uint32_t v) { ioReg32(a) = v; }

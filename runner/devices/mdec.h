// The motion decoder.
#pragma once
#include <cstdint>

void mdecReset();
uint32_t mdecReadStatus();               // 32-bit read of 0x1F801824
void mdecWriteCommand(uint32_t value);   // 32-bit write of 0x1F801820
void mdecInputTransfer(uint32_t address, uint32_t blockControl, uint32_t channelControl);
void mdecOutputTransfer(uint32_t address, uint32_t blockControl, uint32_t channelControl);

// The motion decoder.
#pragma once
#include <cstdint>

void mdecReset();
uint32_t mdecReadStatus();               // 32-bit read of 0x1F801824
void mdecWriteCommand(uint32_t value);   // 32-bit write of 0x1F801820
void mdecInputTransfer(uint32_t address, uint32_t blockControl, uint32_t channelControl);
void mdecOutputTransfer(uint32_t address, uint32_t blockControl, uint32_t channelControl);

// Everything the saved state carries.
struct MdecState {
    uint32_t command;          // last word written to 0x1F801820
    uint32_t status;           // 0 after reset; nothing changes it
    uint32_t inputPosition;    // RAM byte offset of the next 16-bit code
    uint32_t decodeWordCount;  // low 16 bits of the last decode command
    int32_t luminanceTable[64];  // prescaled quantization values, zig-zag order
    int32_t colourTable[64];
};

extern MdecState mdec;

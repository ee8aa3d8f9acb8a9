// Fill rectangle and the three video-memory copies (CPU to VRAM, VRAM to CPU, VRAM to VRAM).
#pragma once
#include <cstdint>

namespace nuvex {

void fillRectangle(uint32_t colour, uint32_t position, uint32_t size);
void copyVramToVram(uint32_t source, uint32_t destination, uint32_t size);

void beginUpload(uint32_t position, uint32_t size);
// One data word (two pixels) of a CPU to VRAM copy; ends the copy after its last pixel.
void uploadWord(uint32_t word);
// Stops a CPU to VRAM copy midway (GP1 reset); what arrived stays.
void abandonUpload();

void beginDownload(uint32_t position, uint32_t size);
// The next two pixels of a VRAM to CPU copy (the last value once the copy is finished).
uint32_t downloadWord();

}  // namespace nuvex

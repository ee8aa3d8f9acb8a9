// The status register (GPUSTAT) as a program polls it, and the GPUREAD port.
#pragma once
#include <cstdint>

namespace nuvex {

uint32_t readStatus();
uint32_t readData();
// The field flag changes once per displayed frame.
void advanceField();

// Drawing takes emulated time when the host tells it (a clock of cycle units, null for none):
// while the GPU works, GPUSTAT says it is not ready for commands (nor for a DMA block when
// the work came by DMA). Without a clock drawing is instant.
void setDrawingClock(uint32_t (*clock)(void*), void* context);
void addDrawingTime(uint32_t pixels);
// A command word (not image data) just arrived: taking it out of the FIFO and decoding it
// keeps the GPU from the next command word for a moment, even when it starts no drawing.
// Inline so that drawing without a clock pays nothing per word.
extern bool drawingClocked;
void noteTimedCommandWord();
inline void noteCommandWord() {
    if (drawingClocked) noteTimedCommandWord();
}
// GP1(00): whatever the GPU was doing is dropped; it reads ready at once.
void stopDrawing();
// Words that arrive now come by DMA (linked list or block) rather than from the CPU.
void setFeedingByDma(bool byDma);

}  // namespace nuvex

// The GP1 port: reset, display control and the GPU information reads.
#pragma once
#include <cstdint>

namespace nuvex {

void gp1Write(uint32_t word);

// Display size in pixels from the display mode (256, 320, 368, 512 or 640 wide).
int displayWidth();
int displayHeight();
bool displayIs24Bit();
bool displayIsPal();

}  // namespace nuvex

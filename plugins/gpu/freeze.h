// Saved-state block: version, status word, the last word of each GP1 command, video memory.
// GP1 commands only decode their low six bits, so slots 0xE1-0xE6 carry the drawing
// environment (the last E1-E6 words), which a state needs to draw on after loading.
#pragma once
#include <cstdint>

#include "tavu_plugin.h"

namespace nuvex {

// mode 1 stores into the block, 0 restores from it; false for an unknown mode or version.
bool freezeGpu(uint32_t mode, GpuFreeze* block);

}  // namespace nuvex

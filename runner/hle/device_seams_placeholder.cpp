// Stand-ins until the DMA and CD-ROM controllers provide these; delete when they land.
#include "runner/hle/device_seams.h"

__attribute__((weak)) bool takeDeferredMdecIrq() { return false; }
__attribute__((weak)) void cdDropCommandSnapshot() {}
__attribute__((weak)) void cdPointSectorBufferAtZeroPage() {}

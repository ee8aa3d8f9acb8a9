// Placeholder until the CD-ROM controllers land.
#include "runner/devices/cdrom_handlers.h"

namespace {
uint8_t readNothing() { return 0; }
void writeNothing(uint8_t) {}
void noTick() {}
void noDma(uint32_t, uint32_t, uint32_t) {}
}  // namespace

CdHandlerSet cdHandlers = {{readNothing, readNothing, readNothing, readNothing},
                           {writeNothing, writeNothing, writeNothing, writeNothing},
                           noTick,
                           noDma};
uint32_t cdEventLine = 0xFFFFFFFF;

void installCdHandlers(bool) {}
void cdResetController() {}

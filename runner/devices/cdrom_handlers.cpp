#include "runner/devices/cdrom_handlers.h"

#include <cstring>

#include "runner/bus/memory_map.h"
#include "runner/devices/cdrom_scheduled.h"
#include "runner/devices/cdrom_state.h"
#include "runner/hle/device_seams.h"

CdControllerState cdState;

namespace {
// Until the first reset the sector buffer shows an empty sector.
const bool sectorBufferReady = (cdState.sectorBuffer = ZeroPage, true);
}  // namespace
CdHandlerSet cdHandlers = {{cdRead0, cdRead1, cdRead2, cdRead3},
                           {cdWrite0, cdWrite1, cdWrite2, cdWrite3},
                           cdTick,
                           cdDmaRead};
uint32_t cdEventLine = kCdNoEvent;


void installCdHandlers(bool scheduledVariant) {
    if (scheduledVariant)
        cdHandlers = {{cdVariantRead0, cdVariantRead1, cdVariantRead2, cdVariantRead3},
                      {cdVariantWrite0, cdVariantWrite1, cdVariantWrite2, cdVariantWrite3},
                      cdVariantTick,
                      cdVariantDmaRead};
    else
        cdHandlers = {{cdRead0, cdRead1, cdRead2, cdRead3},
                      {cdWrite0, cdWrite1, cdWrite2, cdWrite3},
                      cdTick,
                      cdDmaRead};
}

void cdResetController() {
    std::memset(static_cast<void*>(&cdState), 0, sizeof(cdState));
    cdState.sectorPeriod = 0x8C;
    cdState.readPending = 1;
    cdState.filterFile = 0xFFFFFFFF;
    cdState.snapshotValid = 1;
    cdState.sectorBuffer = ZeroPage;
    cdEventLine = kCdNoEvent;
    cdVariantReset();
    std::memset(cdVariantSectorCopy, 0, sizeof(cdVariantSectorCopy));
}

void cdPointSectorBufferAtZeroPage() { cdState.sectorBuffer = ZeroPage; }

void cdDropCommandSnapshot() { cdState.snapshotValid = 0; }

uint32_t& cdDriveStatus() { return cdState.driveStatus; }

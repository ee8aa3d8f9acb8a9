// Device state that the kernel services and the machine reset touch, kept by the DMA and
// CD-ROM controllers.
#pragma once

// Returns the deferred MDEC-output interrupt flag and clears it.
bool takeDeferredMdecIrq();
// The CD-ROM command can no longer be rolled back (snapshotValid = 0).
void cdDropCommandSnapshot();
// Machine reset: the CD-ROM controller's sectorBuffer points at ZeroPage.
void cdPointSectorBufferAtZeroPage();

// The scheduled-response CD-ROM controller: commands prepare a pending answer that the
// controller's event delivers later, driven by a small state machine.
#pragma once
#include <cstdint>

struct CdVariantState {
    uint8_t interruptType;
    uint8_t statusBits;  // status bits 6 (data waiting) and 7 (busy)
    uint8_t mode;
    uint8_t driveStatus;
    uint8_t parameters[8];
    uint8_t parameterCount;
    uint8_t responseIndex;
    uint8_t responseCount;
    uint8_t responseReady;
    uint8_t response[8];
    uint8_t nextLocation[4];
    uint8_t location[4];
    uint8_t pendingType;
    uint8_t pendingStatusBits;
    uint8_t pendingCount;
    uint8_t state;
    uint8_t pending[8];
    uint8_t ackState;
    uint8_t sectorSource;  // where the next DMA copies from: 0 none, 1 the fetched raw sector, 2 sectorCopy
    uint8_t sizeSelect;
    uint8_t sizeSelectMode;
    uint32_t sectorOffset;  // byte offset inside that source
    uint32_t sectorRemaining;
    uint8_t header[8];
    uint8_t filterFile;
    uint8_t filterChannel;
    uint8_t pad[2];
    uint8_t testReplies[4][8];
};

extern CdVariantState cdVariant;
extern uint8_t cdVariantSectorCopy[2352];

void cdVariantReset();
uint8_t cdVariantRead0();
uint8_t cdVariantRead1();
uint8_t cdVariantRead2();
uint8_t cdVariantRead3();
void cdVariantWrite0(uint8_t value);
void cdVariantWrite1(uint8_t value);
void cdVariantWrite2(uint8_t value);
void cdVariantWrite3(uint8_t value);
void cdVariantTick();
void cdVariantDmaRead(uint32_t madr, uint32_t bcr, uint32_t chcr);

// The standard CD-ROM controller's state and its internal operations.
#pragma once
#include <cstdint>

// Minute, second, frame as plain numbers (BCD only at the plug-in and in commands).
struct CdLocation {
    uint8_t minute;
    uint8_t second;
    uint8_t frame;
    uint8_t pad;
};

// Everything a command may change; the command snapshot is a copy of it.
struct CdCommandFields {
    uint32_t driveStatus;
    uint8_t response[8];
    uint8_t responseCount;
    uint8_t responseIndex;
    uint8_t responseReady;
    uint8_t parameterCount;
    uint8_t parameterCount2;  // kept alongside parameterCount, behaves alike
    uint8_t interruptType;
    uint8_t pad[2];
    uint8_t parameters[8];
    uint32_t ackState;
    CdLocation location;
    CdLocation lastSeek;
    uint32_t mode;
    uint32_t filterFile;
    uint32_t filterChannel;
    uint32_t audioOn;
    uint32_t sectorPeriod;
    uint32_t readPending;
    uint32_t sectorPosition;
    uint32_t dataReady;
};

struct CdCommandSnapshot {
    CdCommandFields fields;
    uint32_t eventLine;
    uint32_t cdIrqBit;  // interrupt-status bit 2 when the command was written
};

// The event line lives in cdEventLine (cdrom_handlers.h), shared with the run loop.
struct CdControllerState : CdCommandFields {
    const uint8_t* sectorBuffer;  // raw 2352-byte sector: sync, header at 12, subheader at 16, data at 24
    CdCommandSnapshot commandSnapshot;
    uint32_t snapshotValid;
    uint8_t sectorsSincePause;
    uint8_t pad2[3];
    uint32_t cdAudioPlaying;
    int32_t xaHistory[2][2];  // XA decoder: last two samples of the left (mono) and right channels
};

extern CdControllerState cdState;

constexpr uint32_t kCdNoEvent = 0xFFFFFFFF;
constexpr uint32_t kRawSectorSize = 2352;


inline uint8_t cdFromBcd(uint8_t value) { return static_cast<uint8_t>((value >> 4) * 10 + (value & 0xF)); }
inline uint8_t cdToBcd(uint8_t value) { return static_cast<uint8_t>(((value / 10) << 4) | (value % 10)); }
void cdAdvanceLocation(CdLocation& location);

// Fetches one raw sector into sectorBuffer from the image or the CD-ROM plug-in, then
// looks at it for motion video and XA sound.
void cdReadSector(const CdLocation& location);
void cdStartAudio();
void cdStopAudio();
// Decodes an XA sound sector (already checked against the filter) and hands it to the SPU.
void cdPlayXaSector(const uint8_t* sector);

// The standard controller's handlers.
uint8_t cdRead0();
uint8_t cdRead1();
uint8_t cdRead2();
uint8_t cdRead3();
void cdWrite0(uint8_t value);
void cdWrite1(uint8_t value);
void cdWrite2(uint8_t value);
void cdWrite3(uint8_t value);
void cdExecuteCommand(uint8_t command);
void cdTick();
void cdDmaRead(uint32_t madr, uint32_t bcr, uint32_t chcr);
// Steps 1-3 of the tick, shared with the scheduled controller: true when the event waits.
bool cdTickPostponed();

#include "runner/devices/cdrom_scheduled.h"

#include <cstring>
#include <initializer_list>

#include "runner/bus/memory_map.h"
#include "runner/bus/timing_state.h"
#include "runner/devices/cdrom_handlers.h"
#include "runner/devices/cdrom_state.h"
#include "runner/recompiler/block_cache.h"
#include "runner/shell/emulation_control.h"
#include "runner/shell/plugin_host.h"
#include "runner/shell/run_log.h"

CdVariantState cdVariant;
uint8_t cdVariantSectorCopy[2352];

namespace {

CdVariantState& v = cdVariant;

uint32_t sectorSizeOf(uint8_t mode) {
    switch ((mode >> 4) & 3) {
        case 0: return 2048;
        case 1: return 2328;
        default: return 2352;
    }
}

void setResponse(std::initializer_list<uint8_t> bytes) {
    int i = 0;
    for (uint8_t b : bytes) v.response[i++] = b;
    v.responseCount = static_cast<uint8_t>(i);
}

void answerNow() {
    v.responseIndex = 0;
    v.responseReady = 1;
    raiseIrq(kIrqCdrom);
}

void answerLater(uint32_t lines) {
    cdEventLine = timing.lineCount + lines;
    v.pending[0] = v.driveStatus;
    v.pendingType = 3;
    v.pendingCount = 1;
    v.statusBits |= 0x80;
}

void answerLaterWithData(uint32_t lines, uint8_t type) {
    cdEventLine = timing.lineCount + lines;
    v.pending[0] = v.driveStatus;
    v.pendingType = type;
    v.pendingStatusBits = 0x40;
    v.pendingCount = 1;
    v.statusBits |= 0x80;
}

void motorOn() {
    v.interruptType = 2;
    v.driveStatus = static_cast<uint8_t>((v.driveStatus & 0x7F) | 2);
    setResponse({v.driveStatus});
    answerNow();
}

CdLocation currentLocation() { return {v.location[0], v.location[1], v.location[2], 0}; }

void startRead(uint8_t state) {
    v.state = state;
    v.driveStatus |= 2;
    if (std::memcmp(v.location, v.nextLocation, 3) != 0) std::memcpy(v.location, v.nextLocation, 3);
    answerLater(50);
}

void schedule(uint8_t next, uint32_t lines, uint8_t type, std::initializer_list<uint8_t> bytes, uint8_t dataFlag) {
    v.state = next;
    cdEventLine = lines ? timing.lineCount + lines : kCdNoEvent;
    v.pendingType = type;
    int i = 0;
    for (uint8_t b : bytes) v.pending[i++] = b;
    v.pendingCount = static_cast<uint8_t>(i);
    v.pendingStatusBits = dataFlag;
}

void fetchSector() {
    cdReadSector(currentLocation());
    v.sectorSource = 1;
    v.sectorOffset = 12;
    v.sectorRemaining = sectorSizeOf(v.mode);
}

void bufferSector() {
    std::memcpy(cdVariantSectorCopy, cdState.sectorBuffer + 12, 2340);
    std::memcpy(v.header, cdVariantSectorCopy, 8);
    v.sectorSource = 2;
    v.sectorOffset = v.sizeSelectMode == 0 ? 12 : 0;
    v.sizeSelect = v.sizeSelectMode;
    CdLocation location = currentLocation();
    cdAdvanceLocation(location);
    v.location[0] = location.minute;
    v.location[1] = location.second;
    v.location[2] = location.frame;
}

const uint8_t* sectorSourceBase() {
    if (v.sectorSource == 1) return cdState.sectorBuffer;
    if (v.sectorSource == 2) return cdVariantSectorCopy;
    return nullptr;
}

}  // namespace

void cdVariantReset() {
    std::memset(&cdVariant, 0, sizeof(cdVariant));
    std::memcpy(v.testReplies[0], "for US/A", 8);
    std::memcpy(v.testReplies[1], "CXD1782B", 8);
    std::memcpy(v.testReplies[2], "CXD2516Q", 8);
    std::memcpy(v.testReplies[3], "CXD1199B", 8);
}

uint8_t cdVariantRead0() {
    return static_cast<uint8_t>(v.statusBits | ((v.responseCount && v.responseReady) ? 0x20 : 0) | 0x18);
}

void cdVariantWrite0(uint8_t value) {
    if (value == 0) {
        v.parameterCount = 0;
        v.responseReady = 0;
    } else if (value & 1) {
        v.responseReady = 1;
        if (value == 1) v.ackState = 1;
    }
}

uint8_t cdVariantRead1() {
    if (!v.responseCount) return 0;
    uint8_t byte = v.response[v.responseIndex & 7];
    if (++v.responseIndex >= v.responseCount) {
        v.responseCount = 0;
        v.responseIndex = 0;
        v.responseReady = 0;
    }
    return byte;
}

uint8_t cdVariantRead2() { return 0; }

void cdVariantWrite2(uint8_t value) {
    if (v.ackState == 2 && value == 7) {
        v.parameterCount = 0;
        v.responseReady = 1;
        v.ackState = 0;
        v.interruptType = 0;
        v.statusBits &= 0xFC;
        return;
    }
    v.ackState = 0;
    if (v.parameterCount <= 7) v.parameters[v.parameterCount++] = value;
}

uint8_t cdVariantRead3() { return v.interruptType; }

void cdVariantWrite3(uint8_t value) {
    v.ackState = (value == 7 && v.ackState == 1) ? 2 : 0;
    if (v.responseReady && value == 7) {
        v.responseIndex = 0;
        v.responseCount = 0;
        v.interruptType = 0;
    }
}

void cdVariantWrite1(uint8_t command) {
    const uint8_t* p = v.parameters;
    v.interruptType = 2;
    switch (command) {
        case 0x00:  // Sync
            v.state = 6;
            answerLater(50);
            v.interruptType = 0;
            break;
        case 0x01:  // Getstat
            v.interruptType = 3;
            setResponse({v.driveStatus});
            answerNow();
            break;
        case 0x02:  // Setloc
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
                std::memcpy(v.nextLocation, v.location, 3);
            } else {
                v.nextLocation[0] = cdFromBcd(p[0]);
                v.nextLocation[1] = cdFromBcd(p[1]);
                v.nextLocation[2] = cdFromBcd(p[2]);
            }
            v.driveStatus |= 2;
            v.state = 0;
            answerLater(50);
            break;
        case 0x03: {  // Play
            CdLocation saved = cdState.location;
            cdState.location = currentLocation();
            cdStartAudio();
            cdState.location = saved;
            v.driveStatus |= 0x82;
            v.state = 4;
            answerLaterWithData(200, 3);
            break;
        }
        case 0x06:  // ReadN
            startRead(1);
            break;
        case 0x1B:  // ReadS
            startRead(7);
            break;
        case 0x07:  // MotorOn
        case 0x1C:  // Reset
            motorOn();
            break;
        case 0x0A:  // Init
            v.mode = 0;
            motorOn();
            break;
        case 0x08:  // Stop
            if (v.driveStatus & 0x80) cdStopAudio();
            v.driveStatus &= 0x7D;
            v.state = 0;
            v.pendingStatusBits = 0x40;
            v.statusBits |= 0x80;
            setResponse({v.driveStatus});
            answerNow();
            break;
        case 0x09:  // Pause
            if (cdState.cdAudioPlaying) cdStopAudio();
            v.driveStatus = static_cast<uint8_t>((v.driveStatus & 0x7F) | 2);
            v.state = 2;
            answerLaterWithData(5, 4);
            break;
        case 0x0D:  // Setfilter
            v.filterFile = p[0];
            v.filterChannel = p[1];
            cdState.filterFile = p[0];
            cdState.filterChannel = p[1];
            setResponse({v.driveStatus});
            answerNow();
            break;
        case 0x0E:  // Setmode
            v.mode = p[0];
            v.sizeSelectMode = (v.mode >> 4) & 3;
            v.driveStatus |= 2;
            answerLater(5);
            break;
        case 0x0F:  // Getparam
            setResponse({v.driveStatus, v.mode, v.filterFile, v.filterChannel, 0, 0});
            answerNow();
            break;
        case 0x10:  // GetlocL
            v.interruptType = 3;
            std::memcpy(v.response, v.header, 8);
            v.responseCount = 8;
            answerNow();
            break;
        case 0x11:  // GetlocP
            setResponse({1, 0, v.header[0], v.header[1], v.header[2], v.header[0], v.header[1], v.header[2]});
            answerNow();
            break;
        case 0x13: {  // GetTN
            uint8_t tracks[4] = {1, 1, 0, 0};
            if (!bootRequest.imageMode) cdrPlugin.CDRgetTN(tracks);
            setResponse({v.driveStatus, tracks[0], tracks[1]});
            answerNow();
            break;
        }
        case 0x14: {  // GetTD
            uint8_t position[4] = {1, 1, 1, 0};
            if (!bootRequest.imageMode) {
                cdrPlugin.CDRgetTD(static_cast<uint8_t>(cdFromBcd(p[0]) + 1), position);
                for (int i = 0; i < 3; ++i) position[i] = cdToBcd(position[i]);
            }
            setResponse({v.driveStatus, position[0], position[1], position[2]});
            answerNow();
            break;
        }
        case 0x15:  // SeekL
        case 0x16:  // SeekP
            v.interruptType = 3;
            std::memcpy(v.location, v.nextLocation, 3);
            v.driveStatus |= 2;
            v.state = 0;
            cdEventLine = timing.lineCount + 50;
            v.pending[0] = v.driveStatus;
            v.pendingType = 2;
            v.pendingCount = 1;
            v.statusBits |= 0x80;
            setResponse({v.driveStatus});
            answerNow();
            break;
        case 0x19:  // Test
            v.driveStatus |= 2;
            v.interruptType = 3;
            if (p[0] == 0x20) {
                static const uint8_t version[4] = {0x94, 0x09, 0x19, 0xC0};
                std::memcpy(v.response, version, 4);
            } else if (p[0] >= 0x22 && p[0] <= 0x25) {
                std::memcpy(v.response, v.testReplies[p[0] - 0x22], 8);
            }
            v.responseCount = 8;
            answerNow();
            break;
        case 0x1A:  // GetID
            setResponse({0x08, 0, 0, 0, 'S', 'C', 'E', 'A'});
            answerNow();
            break;
        case 0x04:  // Forward
        case 0x05:  // Backward
        case 0x0B:  // Mute
        case 0x0C:  // Demute
            setResponse({v.driveStatus});
            answerNow();
            break;
        default:  // the answer bytes stay as they were
            answerNow();
            break;
    }
}

void cdVariantTick() {
    if (cdTickPostponed()) return;
    cdEventLine = kCdNoEvent;
    v.interruptType = v.pendingType;
    v.responseCount = v.pendingCount;
    v.responseIndex = 0;
    v.responseReady = 1;
    v.statusBits = static_cast<uint8_t>((v.statusBits & 0x7F) | v.pendingStatusBits);
    v.pendingStatusBits = 0;
    std::memcpy(v.response, v.pending, 8);
    if (v.interruptType != 5) {
        uint8_t ds = v.driveStatus;
        switch (v.state) {
            case 1:
                fetchSector();
                schedule(5, 50, 1, {ds}, 0x40);
                break;
            case 5:
                bufferSector();
                schedule(1, 50, 3, {static_cast<uint8_t>(ds | 0x20)}, 0);
                break;
            case 7:
                fetchSector();
                schedule(8, 140, 1, {ds}, 0x40);
                break;
            case 8:
                bufferSector();
                schedule(7, 37, 3, {static_cast<uint8_t>(ds | 0x20)}, 0);
                break;
            case 3: {
                v.sectorRemaining = sectorSizeOf(v.mode);
                CdLocation location = currentLocation();
                cdAdvanceLocation(location);
                v.location[0] = location.minute;
                v.location[1] = location.second;
                v.location[2] = location.frame;
                schedule(4, 200, 3, {0}, 0);
                break;
            }
            case 4:
                if (v.mode & 4)
                    schedule(3, 200, 1,
                             {ds, 1, 0x80, cdToBcd(v.location[0]), static_cast<uint8_t>(cdToBcd(v.location[1]) | 0x80),
                              cdToBcd(v.location[2]), 0, 0},
                             0);
                else
                    schedule(3, 200, 1, {ds}, 0);
                break;
            case 6:
                schedule(2, 50, 4, {ds}, 0);
                v.statusBits |= 0x80;
                break;
            case 2:
                schedule(0, 50, 2, {ds}, 0);
                v.statusBits |= 0x80;
                break;
            default:
                v.state = 0;
                cdEventLine = kCdNoEvent;
                break;
        }
    }
    raiseIrq(kIrqCdrom);
}

void cdVariantDmaRead(uint32_t madr, uint32_t bcr, uint32_t chcr) {
    uint64_t blocks = bcr >> 16;
    uint64_t d = (blocks ? blocks : 1) * (bcr & 0xFFFF) * 4;
    uint32_t region = madr & 0xFF800000;
    uint32_t dest = madr & 0x1FFFFF;
    uint64_t length = d;
    if (region != 0 && region != 0x80000000 && region != 0xA0000000) {
        runLogPrintf("NOT IN RAM ");
        runLogPrintf("(SKIPPED)\n");
        return;
    }
    if ((madr & 0x1FFFFFF) + d > 0x1FFFFE) {
        runLogPrintf("NOT IN RAM ");
        runLogPrintf("(CUT)\n");
    }
    if (dest + length > kMainRamSize) length = kMainRamSize - dest;
    const uint8_t* base = sectorSourceBase();
    if ((chcr & 0x11000000) != 0x11000000 || !base) {
        runLogPrintf("NO DIO %08x %01x\n", bcr, v.sizeSelect);
        return;
    }
    auto copyOut = [&](uint32_t offset) {
        // Past the 2352 bytes of the sector the program reads zeros.
        uint64_t available = offset < 2352 ? 2352 - offset : 0;
        uint64_t fromSector = length < available ? length : available;
        if (fromSector) std::memcpy(MainRam + dest, base + offset, fromSector);
        if (length > fromSector) std::memset(MainRam + dest + fromSector, 0, length - fromSector);
    };
    if (v.sizeSelect <= 1) {
        copyOut(v.sectorOffset);
        v.sectorOffset += static_cast<uint32_t>(d);
        v.sectorRemaining -= static_cast<uint32_t>(d);
        if (v.sectorRemaining == 0) v.statusBits &= ~0x40;
    } else if (v.sizeSelect == 2) {
        base = cdVariantSectorCopy;
        copyOut(0);
        v.sectorRemaining = 2048;
        v.sectorSource = 2;
        v.sectorOffset += 12;
        v.sizeSelect = 0;
    }
    invalidateRange(dest, static_cast<uint32_t>(length));
}

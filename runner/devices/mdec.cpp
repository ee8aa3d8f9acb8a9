// The motion decoder: command register, table loading and whole-transfer decoding.
#include "runner/devices/mdec.h"

#include <cstring>

#include "runner/bus/memory_map.h"
#include "runner/devices/mdec_decode.h"
#include "runner/shell/run_log.h"
#include "runner/shell/runner_config.h"

MdecState mdec;

namespace {

constexpr uint32_t kInputControl = 0x01000201;
constexpr uint32_t kOutputControl = 0x01000200;
constexpr uint32_t kSetTables = 0x40000001;

inline bool isDecodeCommand(uint32_t command) { return (command & 0xF5FF0000u) == 0x30000000u; }

// Checks a transfer's RAM range; returns false (after logging) when nothing may move.
bool transferRange(uint32_t address, uint32_t blockControl, const char* addressMessage,
                   const char* sizeMessage, uint32_t& offset, uint32_t& words) {
    const uint64_t count = static_cast<uint64_t>(blockControl & 0xFFFF) * (blockControl >> 16);
    if (address & 0x5F800000u) {
        runLogPrintf("%s", addressMessage);
        return false;
    }
    offset = address & 0x1FFFFF;
    if (offset + 4 * count > kMainRamSize) {
        runLogPrintf("%s", sizeMessage);
        return false;
    }
    words = static_cast<uint32_t>(count);
    return true;
}

void loadTable(int32_t table[64], uint32_t offset) {
    for (int i = 0; i < 64; ++i) {
        const int32_t q = MainRam[(offset + i) & (kMainRamSize - 1)];
        table[i] = (q * MdecAanScale[MdecZigZag[i]]) >> 12;
    }
}

}  // namespace

void mdecReset() {
    mdec.command = 0;
    mdec.status = 0;
}

uint32_t mdecReadStatus() { return mdec.status; }

void mdecWriteCommand(uint32_t value) {
    mdec.command = value;
    if (isDecodeCommand(value)) mdec.decodeWordCount = value & 0xFFFF;
}

void mdecInputTransfer(uint32_t address, uint32_t blockControl, uint32_t channelControl) {
    if (channelControl != kInputControl) return;
    uint32_t offset = 0, words = 0;
    if (!transferRange(address, blockControl, "BAD MDEC-IN (ADRESS)\n", "BAD MDEC-IN (SIZE)\n", offset, words))
        return;
    if (mdec.command == kSetTables) {
        loadTable(mdec.luminanceTable, offset);
        loadTable(mdec.colourTable, offset + 64);
    } else if (isDecodeCommand(mdec.command)) {
        mdec.inputPosition = offset;
    }
}

void mdecOutputTransfer(uint32_t address, uint32_t blockControl, uint32_t channelControl) {
    if (channelControl != kOutputControl || config.skipMovies != 0) return;
    uint32_t offset = 0, words = 0;
    if (!transferRange(address, blockControl, "BAD MDEC-OUT (ADRESS)\n", "BAD MDEC-OUT (SIZE)\n", offset, words))
        return;
    const bool depth15 = (mdec.command & 0x08000000u) != 0;
    const uint32_t blockWords = depth15 ? 128 : 192;
    const uint32_t blockBytes = blockWords * 4;
    alignas(16) int32_t blocks[6][64];
    alignas(16) uint8_t pixels[768];
    while (words > 0) {
        mdecDecodeMacroblock(blocks);
        if (depth15) mdecConvert15(blocks, pixels);
        else mdecConvert24(blocks, pixels);
        // A count that ends inside a macroblock still gets all of it, but never past RAM's end.
        const uint32_t room = kMainRamSize - offset;
        std::memcpy(MainRam + offset, pixels, blockBytes < room ? blockBytes : room);
        if (blockBytes >= room) break;
        offset += blockBytes;
        words = words > blockWords ? words - blockWords : 0;
    }
}

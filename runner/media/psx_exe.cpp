#include "runner/media/psx_exe.h"

#include <cstring>

#include "runner/bus/memory_map.h"
#include "runner/shell/run_log.h"

PsxExeHeader readPsxExeHeader(FILE* file) {
    PsxExeHeader header;
    std::memset(&header, 0, sizeof(header));
    uint8_t bytes[sizeof(header.words)] = {};
    size_t got = std::fread(bytes, 1, sizeof(bytes), file);
    (void)got;
    std::memcpy(header.words, bytes, sizeof(bytes));
    return header;
}

uint32_t readPsxExeText(FILE* file, const PsxExeHeader& header, const char* name) {
    uint32_t dest = header.loadAddress() & 0x1FFFFF;
    uint32_t size = header.textSize();
    if (size > kMainRamSize - dest) {
        runLogPrintf("%s: TEXT OF %08x BYTES AT %08x RUNS PAST MAIN RAM, CUT TO %08x BYTES\n", name, size,
                     header.loadAddress(), kMainRamSize - dest);
        size = kMainRamSize - dest;
    }
    if (std::fseek(file, 0x800, SEEK_SET) != 0) return size;
    size_t got = std::fread(MainRam + dest, 1, size, file);
    (void)got;
    return size;
}

// Placeholder until the boot sequence lands: clears the machine and loads a PSX-EXE.
#include "runner/media/machine_reset.h"

#include <cstdio>
#include <cstring>

#include "runner/bus/memory_map.h"
#include "runner/cpu/cpu_state.h"
#include "runner/shell/emulation_control.h"
#include "runner/shell/host_path.h"
#include "runner/shell/platform.h"

void resetMachine() {
    std::memset(MainRam, 0, kMainRamSize);
    std::memset(ScratchpadBlock, 0, kPageSize);
    cpu.pc = 0x80030000;
    if (loadExecutable(bootRequest.bootPath) == 1)
        stopEmulation("ERROR:  Couldn't load the specified Playstation executable.");
}

int loadExecutable(const char* path) {
    if (path[0] == '\n') return 0;
    FILE* f = std::fopen(hostPath(path).c_str(), "rb");
    if (!f) return 1;
    uint32_t header[19] = {};
    size_t got = std::fread(header, 1, sizeof(header), f);
    if (got == sizeof(header) && std::fseek(f, 0x800, SEEK_SET) == 0) {
        uint32_t dest = header[6] & 0x1FFFFF;
        uint32_t size = header[7];
        if (size > kMainRamSize - dest) size = kMainRamSize - dest;
        if (std::fread(MainRam + dest, 1, size, f) == size) {}
        cpu.pc = header[4];
        cpu.gpr[28] = header[5];
        cpu.gpr[29] = header[12];
    }
    std::fclose(f);
    return 0;
}

void findCdBootFile() { platform().exitProcess(0); }

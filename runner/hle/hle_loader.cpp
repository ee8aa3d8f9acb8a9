// Routine 18: the kernel's load-executable call, served from the CD drive's folder.
#include <cstdio>

#include "runner/hle/hle_internal.h"
#include "runner/hle/library_traps.h"
#include "runner/media/cd_drive.h"
#include "runner/media/image_boot.h"
#include "runner/media/psx_exe.h"
#include "runner/recompiler/block_cache.h"
#include "runner/shell/emulation_control.h"
#include "runner/shell/run_log.h"
#include "runner/shell/runner_config.h"

namespace hle {

namespace {

// Longest name taken from the guest.
constexpr size_t kMaxNameLength = 256;

// "cdrom:\GAME\MAIN.EXE;1" -> "D:/GAME/MAIN.EXE" with drive letter D.
std::string drivePathOf(const std::string& name) {
    std::string path(1, config.cdLetter);
    path += ':';
    size_t colon = name.rfind(':');
    for (size_t i = colon == std::string::npos ? 0 : colon + 1; i < name.size() && name[i] != ';'; ++i)
        path += name[i] == '\\' ? '/' : name[i];
    return path;
}

}  // namespace

uint32_t loadExecutableFile() {
    if (reg(a0) & 0x5F800000) {
        runLogPrintf("LOAD con nombre fuera de RAM\n");
        stopEmulation("LOAD con nombre fuera de RAM");
    }
    returnToCaller();
    if (bootRequest.imageMode) {
        loadExeFromImage();
        return 12;
    }
    std::string path = drivePathOf(guestString(reg(a0), kMaxNameLength));
    std::string host = cdDriveHostPath(path);
    FILE* file = host.empty() ? nullptr : std::fopen(host.c_str(), "rb");
    if (!file) {
        runLogPrintf("BIOS-LOAD %s FILE FAILED.\n", path.c_str());
        reg(v0) = 0;
        return 12;
    }
    runLogPrintf("BIOS-LOAD %s FILE SUCCESS.\n", path.c_str());
    PsxExeHeader header = readPsxExeHeader(file);
    uint32_t loaded = readPsxExeText(file, header, path.c_str());
    const auto* headerBytes = reinterpret_cast<const uint8_t*>(header.words);
    for (uint32_t i = 0; i < 0x3C; ++i) MainRam[(reg(a1) + i) & 0x1FFFFF] = headerBytes[0x10 + i];
    std::fclose(file);
    reg(v0) = 1;
    uint32_t start = header.loadAddress() & 0x1FFFFF;
    invalidateRange(header.loadAddress(), loaded);
    if (!config.noStatic) installLibraryTraps(start, start + loaded);
    return 12;
}

}  // namespace hle

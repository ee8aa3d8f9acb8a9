#include "runner/media/cd_image.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runner/media/iso9660.h"
#include "runner/media/system_cnf.h"
#include "runner/shell/emulation_control.h"
#include "runner/shell/host_path.h"
#include "runner/shell/run_log.h"

int openImage() {
    std::string path = bootRequest.bootPath;
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (probe)
        std::fclose(probe);
    else
        path = hostPath(path);
    if (recogniseImage(path.c_str()) != 0) return 1;

    loadRootDirectory();
    if (!findInRoot("SYSTEM.CNF;1")) {
        runLogPrintf("CAN'T open SYSTEM.CNF\n");
        return 1;
    }
    uint32_t size = foundFile.size < 2048 ? foundFile.size : 2048;
    const uint8_t* sector = readImageSectorNumber(foundFile.sector);
    std::string word = parseSystemCnfBoot(reinterpret_cast<const char*>(sector + 24), size);
    if (word.empty()) {
        runLogPrintf("SYSTEM.CNF: NO BOOT LINE\n");
        return 1;
    }
    // The name comes from the disc: it may only name a file of the image's root.
    if (!bootNameIsSafe(word) || word.size() >= sizeof(bootRequest.bootPath)) {
        runLogPrintf("SYSTEM.CNF: BOOT NAME REFUSED (%s)\n", word.c_str());
        return 1;
    }
    std::snprintf(bootRequest.bootPath, sizeof(bootRequest.bootPath), "%s", word.c_str());
    return 0;
}

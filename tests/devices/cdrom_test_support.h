// Shared fixture pieces for the DMA and CD-ROM tests: a log captured into a scratch
// folder, a headless platform and a clean machine.
#pragma once
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "runner/bus/memory_map.h"
#include "runner/bus/timing_state.h"
#include "runner/cpu/cpu_state.h"
#include "runner/devices/cdrom_handlers.h"
#include "runner/devices/dma_controller.h"
#include "runner/shell/emulation_control.h"
#include "runner/shell/headless_platform.h"
#include "runner/shell/plugin_host.h"
#include "runner/shell/run_log.h"
#include "runner/shell/runner_config.h"
#include "support/test_paths.h"

namespace cdtest {

class RunLogCapture {
public:
    explicit RunLogCapture(const std::string& name) : dir_(scratchDir(name)) {
        if (::chdir(dir_.c_str()) != 0) dir_.clear();
        runLogOpen();
    }
    ~RunLogCapture() { runLogClose(); }
    std::string text() const {
        runLogFlush();
        std::ifstream in(dir_ + "/log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string dir_;
};

// A clean machine: RAM and registers cleared, plug-in slots emptied, controller reset.
inline void resetMachineForTest() {
    std::memset(MainRam, 0, kMainRamSize);
    std::memset(ScratchpadBlock, 0, kPageSize);
    std::memset(ZeroPage, 0, kPageSize);
    cpu = {};
    resetTimingState();
    gpuPlugin = {};
    spuPlugin = {};
    cdrPlugin = {};
    gpuBlockWrite = false;
    config = {};
    bootRequest.imageMode = false;
    cdPatch01 = false;
    internalMdecPatch = 0;
    mdecIrqQuirk = 0;
    mdecIrqDeferred = 0;
    cdResetController();
    installCdHandlers(false);
}

}  // namespace cdtest

// A scratch working folder with its own log.txt, and a clean machine, for the boot tests.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/bus/memory_map.h"
#include "runner/bus/timing_state.h"
#include "runner/cpu/cpu_state.h"
#include "runner/shell/emulation_control.h"
#include "runner/shell/headless_platform.h"
#include "runner/shell/run_log.h"
#include "runner/shell/runner_config.h"
#include "support/machine_fixture.h"
#include "support/test_paths.h"

namespace {

class BootFolder : public MachineFixture {
protected:
    void SetUp() override {
        enterMachine("boot_");
        config.cdLetter = 'D';
        std::snprintf(config.biosFile, sizeof(config.biosFile), "bios\\scph1001.bin");
        std::snprintf(bootRequest.bootPath, sizeof(bootRequest.bootPath), "\n");
        bootRequest.imageMode = false;
        mapMemory();
    }
    void TearDown() override { leaveMachine(); }

    static void writeFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // A PSX-EXE: header fields, then size bytes of text (byte i = i * 3).
    static std::string exeBytes(uint32_t pc, uint32_t gp, uint32_t load, uint32_t size, uint32_t sp) {
        std::string bytes(0x800 + size, '\0');
        auto put = [&](uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
        std::memcpy(&bytes[0], "PS-X EXE", 8);
        put(0x10, pc);
        put(0x14, gp);
        put(0x18, load);
        put(0x1C, size);
        put(0x30, sp);
        for (uint32_t i = 0; i < size; ++i) bytes[0x800 + i] = static_cast<char>(i * 3);
        return bytes;
    }
};

}  // namespace

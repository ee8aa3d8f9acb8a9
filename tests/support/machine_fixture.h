// A fixture for in-process tests of the machine: the headless platform, a fresh working
// folder of the test's own (log.txt lands there), cleared memory and CPU, and the run log.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "runner/bus/memory_map.h"
#include "runner/bus/timing_state.h"
#include "runner/cpu/cpu_state.h"
#include "runner/shell/headless_platform.h"
#include "runner/shell/run_log.h"
#include "runner/shell/runner_config.h"
#include "support/runner_process.h"
#include "support/test_paths.h"

class MachineFixture : public ::testing::Test {
protected:
    HeadlessPlatform headless;
    std::string folder;

    // prefix names the folder: <prefix><test name> under the build's scratch folder.
    void enterMachine(const std::string& prefix) {
        setPlatform(&headless);
        folder = scratchDir(prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_NE(::getcwd(oldDir, sizeof(oldDir)), nullptr);
        ASSERT_EQ(::chdir(folder.c_str()), 0);
        runLogOpen();
        std::memset(MainRam, 0, kMainRamSize);
        std::memset(BiosRom, 0, kBiosRomSize);
        std::memset(ScratchpadBlock, 0, kPageSize);
        cpu = {};
        timing = {};
        config = {};
    }
    void leaveMachine() {
        runLogClose();
        if (oldDir[0] && ::chdir(oldDir) != 0) ADD_FAILURE() << "chdir back";
        setPlatform(nullptr);
    }
    std::string log() {
        runLogFlush();
        return readFile(folder + "/log.txt");
    }

private:
    char oldDir[4096] = {};
};

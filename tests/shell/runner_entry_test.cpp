// The real tavurun, started as a user would: messages, exit statuses and log lines.
#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

const std::map<std::string, std::string> kUnattended = {{"TAVU_FRAMES", "30"}};

TEST(RunnerEntryTest, ConfigurationProblemsShowTheirMessageAndEndWithStatusZero) {
    struct Case {
        const char* name;
        std::string ini;
        const char* message;
    } cases[] = {
        {"no_ini", "", "ERROR: You must configure TavuPSX at least once."},
        {"glued_gpu", "GPU=Plugins\\gpuNuvexSoft.dll SPU= s CDR= c PAD= p BIOS= b",
         "ERROR: Can't find GPU Plugin name in TavuPSX.ini"},
        {"no_bios", "GPU= g SPU= s CDR= c PAD= p", "ERROR: Can't find BIOS Image File name in TavuPSX.ini"},
    };
    for (const Case& c : cases) {
        std::string folder = prepareRunnerFolder(std::string("entry_") + c.name, c.ini);
        RunnerResult r = runRunner(folder, "/BOOTEXE prog.exe", kUnattended);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.name << ": " << r.errors;
        EXPECT_EQ(r.log, "") << c.name;
    }
}

TEST(RunnerEntryTest, PluginThatCannotBeLoadedEndsWithStatusMinusOne) {
    std::string folder = prepareRunnerFolder(
        "entry_missing_plugin",
        "GPU= Plugins\\none.dll SPU= Plugins\\none.dll CDR= Plugins\\none.dll PAD= Plugins\\none.dll BIOS= b "
        "MULTITASK= 1 CPUTYPE= 1");
    RunnerResult r = runRunner(folder, "/bootexe prog.exe", kUnattended);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.errors.find("ERROR: Couln't load CD-ROM Plugin."), std::string::npos) << r.errors;
}

TEST(RunnerEntryTest, CommandLinesWithoutASwitchLeaveTheRunnerWaiting) {
    // An empty line, a /CDP00 with a trailing blank and an unknown word all wait in the
    // message loop until ended from outside (timeout's status 124).
    for (const char* args : {"", "'/CDP00 '", "/HELLO"}) {
        std::string folder = prepareRunnerFolder("entry_waiting", defaultIni());
        RunnerResult r = runRunner(folder, args, {}, 3);
        EXPECT_EQ(r.status, 124) << args;
        EXPECT_EQ(r.errors.find("ERROR"), std::string::npos) << args << ": " << r.errors;
    }
}

}  // namespace

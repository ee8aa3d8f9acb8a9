#include <gtest/gtest.h>

#include "runner/shell/start_paths.h"

namespace {

TEST(SwitchTest, MatchesByCaseInsensitivePrefixAndWholeLineForCdp) {
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"/BOOTCD", "/BOOTCD"},
        {"/bootcd", "/BOOTCD"},
        {"/BOOTCDanything follows", "/BOOTCD"},
        {"/BOOTISO game.iso", "/BOOTISO"},
        {"/bootexe prog.exe", "/BOOTEXE"},
        {"/BootState s.sts", "/BOOTSTATE"},
        {"/BOOTSTAT", ""},
        {"/CDP00", "/CDP00"},
        {"/cdp01", "/CDP01"},
        {"/CDP00 ", ""},
        {"/CDP0", ""},
        {"/ADVANCED /BOOTCD", ""},
        {"", ""},
        {"/BOOT", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(matchSwitch(c.line), c.expected) << '"' << c.line << '"';
}

}  // namespace

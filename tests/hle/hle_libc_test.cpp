#include <cstdlib>
#include <filesystem>

#include "hle_fixture.h"
#include "runner/devices/controller_port.h"

namespace {

class LibraryRoutines : public HleMachine {
protected:
    void SetUp() override {
        HleMachine::SetUp();
        installRomTraps();
        cpu.gpr[RA] = 0x80030000;
    }
};

TEST_F(LibraryRoutines, RandomNumbersFromSeedZero) {
    cpu.gpr[A0] = 0;
    EXPECT_EQ(runAt(0xBFC02230), 12u);
    EXPECT_EQ(cpu.gpr[AT], 0xA0010000u);
    const uint32_t values[] = {0, 0x53DC, 0x2704};
    const uint32_t seeds[] = {0x00003039, 0xD3DC167E, 0xA70427DF};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(runAt(0xBFC02200), 22u);
        EXPECT_EQ(cpu.gpr[V0], values[i]);
        EXPECT_EQ(cpu.gpr[V1], seeds[i]);
        EXPECT_EQ(ramWord(0x9010), seeds[i]);
        EXPECT_EQ(cpu.pc, 0x80030000u);
    }
}

TEST_F(LibraryRoutines, StringCompares) {
    putString(0x80040000, "abc");
    putString(0x80040010, "abd");
    putString(0x80040020, "abc");
    putString(0x80040030, "\xff");
    putString(0x80040040, "ab");
    struct Case {
        uint32_t x, y, v0;
    };
    for (Case c : {Case{0x80040000, 0x80040010, 0xFFFFFFFF}, Case{0x80040000, 0x80040020, 0},
                   Case{0x80040030, 0x80040000, static_cast<uint32_t>(-1 - 0x61)}, Case{0x80040000, 0x80040040, 0x63},
                   Case{0, 0, 0}, Case{0, 0x80040000, 0xFFFF}, Case{0x80040000, 0, 1}}) {
        cpu.gpr[A0] = c.x;
        cpu.gpr[A1] = c.y;
        EXPECT_EQ(runAt(0xBFC03288), 12u);
        EXPECT_EQ(cpu.gpr[V0], c.v0) << std::hex << c.x << " " << c.y;
    }
    // Bounded: unsigned bytes, past zero bytes, up to the limit.
    putString(0x80040050, std::string("ab\0x", 4));
    putString(0x80040060, std::string("ab\0y", 4));
    struct Bounded {
        uint32_t limit, v0;
    };
    for (Bounded b : {Bounded{3, 0}, Bounded{4, static_cast<uint32_t>('x' - 'y')}, Bounded{0xFFFFFFFF, 0}}) {
        cpu.gpr[A0] = 0x80040050;
        cpu.gpr[A1] = 0x80040060;
        cpu.gpr[A2] = b.limit;
        EXPECT_EQ(runAt(0xBFC02C50), 12u);
        EXPECT_EQ(cpu.gpr[V0], b.v0);
    }
    cpu.gpr[A0] = 0x80040030;
    cpu.gpr[A1] = 0x80040000;
    cpu.gpr[A2] = 1;
    runAt(0xBFC02C50);
    EXPECT_EQ(cpu.gpr[V0], 0xFFu - 0x61);
}

TEST_F(LibraryRoutines, ByteCopyAndZeroFill) {
    putString(0x80040000, "hello");
    cpu.gpr[A0] = 0x80050000;
    cpu.gpr[A1] = 0x80040000;
    cpu.gpr[A2] = 5;
    EXPECT_EQ(runAt(0xBFC02B50), 40u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(MainRam + 0x50000), 5), "hello");
    EXPECT_EQ(cpu.gpr[V0], 0x80050000u);
    EXPECT_EQ(cpu.gpr[A0], 0x80050005u);
    EXPECT_EQ(cpu.gpr[A1], 0x80040005u);
    EXPECT_EQ(cpu.gpr[A2], 0u);

    // Device addresses go through the memory map: a copy into the interrupt mask.
    MainRam[0x40100] = 0x0D;
    cpu.gpr[A0] = 0x1F801074;
    cpu.gpr[A1] = 0x80040100;
    cpu.gpr[A2] = 1;
    runAt(0xBFC02B50);
    EXPECT_EQ(ioReg32(kIrqMask) & 0xFF, 0x0Du);

    cpu.gpr[V0] = 0x99;
    cpu.gpr[A0] = 0;
    cpu.gpr[A2] = 5;
    EXPECT_EQ(runAt(0xBFC02B50), 12u);
    EXPECT_EQ(cpu.gpr[V0], 0x99u);
    cpu.gpr[A0] = 0x80050000;
    cpu.gpr[A2] = 0xFFFFFFFF;
    EXPECT_EQ(runAt(0xBFC02B50), 12u);
    EXPECT_EQ(cpu.gpr[V0], 0x80050000u);

    cpu.gpr[A0] = 0x80050001;
    cpu.gpr[A1] = 3;
    EXPECT_EQ(runAt(0xBFC01ACC), 24u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(MainRam + 0x50000), 5), std::string("h\0\0\0o", 5));
    EXPECT_EQ(cpu.gpr[V0], 0x80050001u);
    EXPECT_EQ(cpu.gpr[A0], 0x80050004u);
    EXPECT_EQ(cpu.gpr[A1], 0u);
    cpu.gpr[A0] = 0;
    cpu.gpr[A1] = 3;
    EXPECT_EQ(runAt(0xBFC01ACC), 12u);
    cpu.gpr[A0] = 0x80050000;
    cpu.gpr[A1] = 0;
    EXPECT_EQ(runAt(0xBFC01ACC), 16u);
    EXPECT_EQ(cpu.gpr[V0], 0u);
}

TEST_F(LibraryRoutines, ButtonWordOfBothPorts) {
    ramWord(0x74C4) = 0x80009003;  // word-aligned on store
    responsePort1[3] = 0x11;
    responsePort1[4] = 0x22;
    responsePort2[3] = 0x33;
    responsePort2[4] = 0x44;
    EXPECT_EQ(runAt(0x800061C4), 100u);
    EXPECT_EQ(ramWord(0x9000), 0x33441122u);
    responsePort1[3] = responsePort1[4] = responsePort2[3] = responsePort2[4] = 0xFF;
}

class ExecutableLoad : public LibraryRoutines {
protected:
    std::string disc;
    void SetUp() override {
        LibraryRoutines::SetUp();
        disc = folder + "/disc";
        std::filesystem::create_directories(disc + "/game");
        setenv("TAVU_CD_FOLDER_D", disc.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TAVU_CD_FOLDER_D");
        LibraryRoutines::TearDown();
    }
    void writeExe(const std::string& path, uint32_t load, uint32_t size) {
        std::vector<uint8_t> bytes(0x800 + size, 0);
        auto put = [&](uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
        put(0x10, 0x80020010);
        put(0x14, 0x8002F000);
        put(0x18, load);
        put(0x1C, size);
        put(0x30, 0x801FFF00);
        put(0x48, 0xCAFE);
        for (uint32_t i = 0; i < size; ++i) bytes[0x800 + i] = static_cast<uint8_t>(i * 7);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), bytes.size());
    }
};

TEST_F(ExecutableLoad, LoadsFromTheDriveFolderIgnoringCase) {
    writeExe(disc + "/game/main.exe", 0x80020000, 0x100);
    putString(0x80040000, "cdrom:\\GAME\\MAIN.EXE;1");
    cpu.gpr[A0] = 0x80040000;
    cpu.gpr[A1] = 0x80041000;
    EXPECT_EQ(runAt(0xBFC03A18), 12u);
    EXPECT_EQ(cpu.gpr[V0], 1u);
    EXPECT_EQ(cpu.pc, 0x80030000u);
    EXPECT_EQ(MainRam[0x20000 + 0xFF], static_cast<uint8_t>(0xFF * 7));
    EXPECT_EQ(ramWord(0x41000), 0x80020010u);      // header from file offset 0x10
    EXPECT_EQ(ramWord(0x41000 + 0x38), 0xCAFEu);   // ... to 0x4B
    EXPECT_EQ(ramWord(0x41000 + 0x3C), 0u);
    EXPECT_NE(log().find("BIOS-LOAD D:/GAME/MAIN.EXE FILE SUCCESS.\n"), std::string::npos);
}

TEST_F(ExecutableLoad, MissingOrClimbingNamesFail) {
    writeExe(folder + "/outside.exe", 0x80020000, 0x10);
    for (const char* name : {"cdrom:\\GAME\\NONE.EXE;1", "cdrom:\\..\\OUTSIDE.EXE;1", "cdrom:..\\..\\x"}) {
        putString(0x80040000, name);
        cpu.gpr[A0] = 0x80040000;
        cpu.gpr[V0] = 7;
        runAt(0xBFC03A18);
        EXPECT_EQ(cpu.gpr[V0], 0u) << name;
    }
    EXPECT_EQ(ramWord(0x20000), 0u);
    std::string text = log();
    EXPECT_NE(text.find("BIOS-LOAD D:/GAME/NONE.EXE FILE FAILED.\n"), std::string::npos);
    EXPECT_NE(text.find("BIOS-LOAD D:/../OUTSIDE.EXE FILE FAILED.\n"), std::string::npos);
}

TEST_F(ExecutableLoad, TextPastRamIsCut) {
    writeExe(disc + "/big.exe", 0x801FFF00, 0x200);
    putString(0x80040000, "cdrom:\\BIG.EXE;1");
    cpu.gpr[A0] = 0x80040000;
    cpu.gpr[A1] = 0x80041000;
    runAt(0xBFC03A18);
    EXPECT_EQ(cpu.gpr[V0], 1u);
    EXPECT_EQ(MainRam[0x1FFFFF], static_cast<uint8_t>(0xFF * 7));
    EXPECT_EQ(MainRam[1], 0u);
    EXPECT_NE(log().find("RUNS PAST MAIN RAM"), std::string::npos);
}

TEST_F(ExecutableLoad, NameOutsideRamStopsTheMachine) {
    cpu.gpr[A0] = 0x1F800000;
    try {
        runAt(0xBFC03A18);
        FAIL() << "no stop";
    } catch (const ProcessExit&) {
    }
    ASSERT_FALSE(headless.messages.empty());
    EXPECT_EQ(headless.messages.back().text, "LOAD con nombre fuera de RAM");
}

}  // namespace

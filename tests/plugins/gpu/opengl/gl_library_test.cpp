// The OpenGL renderer as a library: both names, their settings, hostile command streams
// and a machine without any OpenGL driver.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "tests/plugins/gpu/opengl/gl_library.h"

using namespace gltest;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Each name reads its own settings: ResX/ResY pick the scale when InternalScale is 0.
TEST(GlLibraries, BothNamesWithTheirOwnSettings) {
    struct Case {
        const char* file;
        const char* nameHas;
        const char* ini;
        int expectedWidth;
    };
    const Case cases[] = {
        {"gpuDazoOpenGL.so", "OpenGL", "[GPU]\nDazoTNT\\InternalScale=2\nDazoD3D\\InternalScale=3\n", 640},
        {"gpuDazoD3D.so", "D3D", "[GPU]\nDazoTNT\\InternalScale=2\nDazoD3D\\InternalScale=3\n", 960},
        {"gpuDazoOpenGL.so", "OpenGL", "[GPU]\nDazoTNT\\ResX=1024\nDazoTNT\\ResY=768\n", 1280},
    };
    const std::string dir = scratchDir("gl_libraries");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.ini);
        GpuLibrary lib;
        ASSERT_TRUE(lib.load(c.file)) << dlerror();
        EXPECT_NE(std::string(lib.name()).find(c.nameHas), std::string::npos);
        auto type = reinterpret_cast<PSEgetLibTypeFn>(dlsym(lib.handle, "PSEgetLibType"));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type(), static_cast<uint32_t>(TAVU_LT_GPU));
        for (const char* name : {"GPUshutdown", "GPUwriteDataMem", "GPUreadDataMem", "GPUshowScreenPic",
                                 "GPUconfigure", "PSEgetLibVersion"})
            EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
        std::ofstream(dir + "/TavuPSX-plugins.ini") << c.ini;
        setenv("TAVU_PLUGIN_SETTINGS", (dir + "/TavuPSX-plugins.ini").c_str(), 1);
        FrameHost host;
        lib.init();
        if (lib.open(&host.window) != 0) GTEST_SKIP() << "no OpenGL 3.3 here";
        for (uint32_t w : {0x00000000u, 0x03000000u, 0x08000001u}) lib.writeStatus(w);
        lib.updateLace();
        lib.close();
        EXPECT_EQ(host.width, c.expectedWidth);
    }
}

// Random word streams through both ports, DMA lists, frames and saved states at 2x: nothing
// crashes and the driver never reports an error.
TEST(GlHostile, RandomStreamsLeaveNoDriverError) {
    GpuLibrary lib;
    ASSERT_TRUE(lib.load("gpuDazoOpenGL.so")) << dlerror();
    const std::string dir = scratchDir("gl_hostile");
    writeSettings(dir, 2, 1);
    FrameHost host;
    lib.init();
    if (lib.open(&host.window) != 0) GTEST_SKIP() << "no OpenGL 3.3 here";
    const std::string log = dir + "/stderr.txt";
    std::fflush(stderr);
    int saved = dup(2);
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    std::mt19937 rng(1234);
    std::vector<uint32_t> ram(2 * 1024 * 1024 / 4);
    auto block = std::make_unique<GpuFreeze>();
    std::vector<uint8_t> picture(TAVU_SCREEN_PIC_SIZE);
    for (int round = 0; round < 40; ++round) {
        lib.init();
        lib.writeStatus(0);
        for (uint32_t w : {0xE3000000u, 0xE4000000u | (511u << 10) | 1023u, 0xE5000000u}) lib.writeData(w);
        for (int i = 0; i < 2000; ++i) {
            uint32_t w = rng();
            uint32_t pick = rng() % 16;
            if (pick == 0) {
                lib.writeStatus(w);
            } else if (pick == 1) {
                lib.readData();
            } else if (pick < 5) {
                lib.writeData((w & 0xFF000000u) | (rng() & 0xFFFFFF));
                for (int k = 0; k < 12; ++k) lib.writeData(rng() & 0x00FF00FFu);
            } else {
                lib.writeData(w);
            }
        }
        for (uint32_t& word : ram) word = rng() & 0x03FFFFFFu;
        lib.dmaChain(ram.data(), rng());
        lib.readStatus();
        lib.updateLace();
        if (round % 8 == 0) {
            block->version = 1;
            lib.freeze(1, block.get());
            lib.freeze(0, block.get());
            lib.screenPic(picture.data());
        }
    }
    lib.close();
    std::fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    ::close(fd);
    EXPECT_EQ(readAll(log).find("OpenGL error"), std::string::npos) << readAll(log);
}

// Without a driver (glvnd given no vendor) GPUopen fails with one clear line, and the
// library stays usable for what needs no OpenGL. Runs in a child: EGL reads its vendors once.
TEST(GlNoDriver, OpenFailsWithAClearMessage) {
    if (std::getenv("TAVU_GL_NO_DRIVER_CHILD")) {
        GpuLibrary lib;
        ASSERT_TRUE(lib.load("gpuDazoOpenGL.so")) << dlerror();
        FrameHost host;
        ASSERT_EQ(lib.init(), 0);
        EXPECT_EQ(lib.open(&host.window), -1);
        for (uint32_t w : {0x02FFFFFFu, 0u, 0x00100010u}) lib.writeData(w);
        auto block = std::make_unique<GpuFreeze>();
        block->version = 1;
        EXPECT_EQ(lib.freeze(1, block.get()), 1);
        EXPECT_EQ(lib.close(), 0);
        return;
    }
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string log = scratchDir("gl_no_driver") + "/stderr.txt";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        dup2(fd, 1);
        setenv("TAVU_GL_NO_DRIVER_CHILD", "1", 1);
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent", 1);
        unsetenv("__EGL_VENDOR_LIBRARY_DIRS");
        execl(self, self, "--gtest_filter=GlNoDriver.OpenFailsWithAClearMessage", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string out = readAll(log);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("gpuDazoOpenGL: no usable OpenGL 3.3 ("), std::string::npos) << out;
    EXPECT_NE(out.find("); choose the software renderer gpuNuvexSoft"), std::string::npos) << out;
}

}  // namespace

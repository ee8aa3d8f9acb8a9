// The built library loads from the runnable folder and exports what the runner and the
// launcher look up.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "support/test_paths.h"
#include "tavu_plugin.h"

namespace {

TEST(SpuLibrary, LoadsFromPluginsWithEveryEntryPoint) {
    std::string path = distDir() + "/Plugins/spuNull.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"PSEgetLibType", "PSEgetLibName", "PSEgetLibVersion", "SPUinit", "SPUshutdown", "SPUopen", "SPUclose", "SPUwriteRegister", "SPUreadRegister", "SPUwriteDMA", "SPUreadDMA",
                             "SPUwriteDMAMem", "SPUreadDMAMem", "SPUplayADPCMchannel", "SPUfreeze", "SPUconfigure"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    auto type = reinterpret_cast<PSEgetLibTypeFn>(dlsym(lib, "PSEgetLibType"));
    auto name = reinterpret_cast<PSEgetLibNameFn>(dlsym(lib, "PSEgetLibName"));
    auto version = reinterpret_cast<PSEgetLibVersionFn>(dlsym(lib, "PSEgetLibVersion"));
    ASSERT_TRUE(type && name && version);
    EXPECT_EQ(type(), static_cast<uint32_t>(TAVU_LT_SPU));
    EXPECT_STRNE(name(), "");
    EXPECT_EQ((version() >> 8) & 0xFF, 1u);
    dlclose(lib);
}

}  // namespace

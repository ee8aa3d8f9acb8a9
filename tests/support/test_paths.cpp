#include "support/test_paths.h"

#include <filesystem>

std::string distDir() { return TAVU_DIST_DIR; }

std::string guestProgram(const std::string& name) { return std::string(TAVU_GUEST_DIR) + "/" + name + ".exe"; }

std::string sharedDir() { return TAVU_SHARED_DIR; }

bool sharedAvailable(const std::string& relative) { return std::filesystem::exists(sharedDir() + "/" + relative); }

std::string scratchDir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(TAVU_BINARY_DIR) / "scratch" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

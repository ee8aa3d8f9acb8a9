#include "plugins/gpu/settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace nuvex {
namespace {

std::string normalise(std::string s) {
    for (char& c : s) {
        if (c == '\\') c = '/';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    while (!s.empty() && s.front() == '/') s.erase(0, 1);
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

bool readFile(const std::string& path, std::string& text) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    // Settings files are small; a runaway file is cut off rather than read whole.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (1u << 20)) text.append(buf, n);
    std::fclose(f);
    return true;
}

void readInt(const std::string& text, const std::string& section, const char* name, int& target) {
    std::string value;
    if (!iniLookup(text, section + "\\" + name, value)) return;
    char* end = nullptr;
    long v = std::strtol(value.c_str(), &end, 0);
    if (end != value.c_str()) target = static_cast<int>(v);
}

}  // namespace

bool iniLookup(const std::string& text, const std::string& key, std::string& value) {
    const std::string wanted = normalise(key);
    std::string section;
    size_t pos = 0;
    bool found = false;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = normalise(line.substr(1, line.size() - 2));
            if (section == "general") section.clear();
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = normalise(trim(line.substr(0, eq)));
        std::string full = section.empty() ? name : section + "/" + name;
        if (full == wanted) {
            value = trim(line.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            found = true;  // the last occurrence wins
        }
    }
    return found;
}

std::string settingsFilePath() {
    if (const char* path = std::getenv("TAVU_PLUGIN_SETTINGS"); path && *path) return path;
    return "TavuPSX-plugins.ini";
}

GpuSettings loadSettings(const std::string& path, const std::string& section) {
    GpuSettings s;
    std::string text;
    if (!readFile(path.empty() ? settingsFilePath() : path, text)) return s;
    readInt(text, section, "ResX", s.resX);
    readInt(text, section, "ResY", s.resY);
    readInt(text, section, "WindowMode", s.windowMode);
    readInt(text, section, "FilterType", s.filterType);
    readInt(text, section, "UseFrameLimit", s.useFrameLimit);
    readInt(text, section, "FrameLimit", s.frameLimit);
    readInt(text, section, "FrameRate", s.frameRate);
    readInt(text, section, "ShowFPS", s.showFps);
    readInt(text, section, "UseScanLines", s.useScanLines);
    readInt(text, section, "InternalScale", s.internalScale);
    readInt(text, section, "DrawDither", s.drawDither);
    if (s.internalScale < 0 || s.internalScale > 8) s.internalScale = 0;
    // Sizes outside what a window can sensibly be fall back to the default.
    if (s.resX < 64 || s.resX > 4096 || s.resY < 48 || s.resY > 4096) {
        s.resX = 400;
        s.resY = 300;
    }
    return s;
}

std::string describeSettings(const GpuSettings& s) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "gpuNuvexSoft settings (%s):\n"
                  "  ResX=%d ResY=%d\n  WindowMode=%d (%s)\n  FilterType=%d (%s)\n"
                  "  UseFrameLimit=%d FrameLimit=%d FrameRate=%d\n  ShowFPS=%d\n  UseScanLines=%d\n",
                  settingsFilePath().c_str(), s.resX, s.resY, s.windowMode, s.windowMode ? "window" : "full screen",
                  s.filterType, s.filterType ? "smooth" : "sharp", s.useFrameLimit, s.frameLimit, s.frameRate,
                  s.showFps, s.useScanLines);
    return buf;
}

}  // namespace nuvex

// The plug-in's own settings: the "GPU\DazoSoft" values of the settings store, kept on this
// platform in the plug-ins' INI file shared with the launcher ($TAVU_PLUGIN_SETTINGS, or
// "TavuPSX-plugins.ini" in the working directory), laid out as QSettings writes it:
// [GPU] with DazoSoft\ResX=400. Missing values keep their defaults.
#pragma once
#include <string>

namespace nuvex {

struct GpuSettings {
    int resX = 400, resY = 300;
    int windowMode = 1;          // 0: full screen
    int filterType = 0;          // nonzero: smooth filtering to ResX x ResY
    int useFrameLimit = 1;
    int frameLimit = 2;          // 1: FrameRate, 2: by video mode
    int frameRate = 200;         // frames per second when FrameLimit is 1
    int showFps = 0;
    int useScanLines = 0;
    int internalScale = 0;       // hardware renderers: 0 automatic from ResX/ResY, else 1-8
    int drawDither = 0;          // hardware renderers: 1 dithers upscaled pictures too
};

constexpr const char* kSoftSettingsSection = "GPU\\DazoSoft";

std::string settingsFilePath();
// Reads the settings from `path` ("" for the default place) under `section`.
GpuSettings loadSettings(const std::string& path = "", const std::string& section = kSoftSettingsSection);
std::string describeSettings(const GpuSettings& s);

// One value from an INI file, key given as "GPU\DazoSoft\ResX" (case ignored; sections and
// keys may split the path anywhere, as [GPU] with DazoSoft\ResX=). False when absent.
bool iniLookup(const std::string& text, const std::string& key, std::string& value);

}  // namespace nuvex

#include <cstdio>
#include <cstring>
#include <string>

#include "runner/devices/cdrom_handlers.h"
#include "runner/shell/platform.h"
#include "runner/shell/runner_config.h"

RunnerConfig config;

namespace {

constexpr size_t kWordLimit = 255;

// Reads the whole file as blank-separated words; the last word following the key wins.
// Words longer than 255 characters are cut there (the rest of the word is skipped).
std::string findKey(FILE* file, const char* key) {
    std::rewind(file);
    std::string result = "\n";
    std::string word;
    bool takeNext = false;
    auto finishWord = [&]() {
        if (word.empty()) return;
        if (takeNext) {
            result = word;
            takeNext = false;
        }
        if (word == key) takeNext = true;
        word.clear();
    };
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            finishWord();
        } else if (word.size() < kWordLimit) {
            word.push_back(static_cast<char>(c));
        }
    }
    finishWord();
    return result;
}

[[noreturn]] void fatal(FILE* file, const char* message) {
    if (file) std::fclose(file);
    platform().messageBox(message, "ERROR", MessageIcon::Error, MessageButtons::Ok, false);
    platform().exitProcess(0);
    __builtin_unreachable();
}

bool flag(FILE* file, const char* key) { return findKey(file, key)[0] == '1'; }

void text(FILE* file, const char* key, char* field, size_t size, const char* missing) {
    std::string value = findKey(file, key);
    if (value[0] == '\n') fatal(file, missing);
    std::snprintf(field, size, "%s", value.c_str());
}

}  // namespace

void readConfig() {
    FILE* file = std::fopen("TavuPSX.ini", "rb");
    if (!file) fatal(nullptr, "You must configure TavuPSX at least once.");
    text(file, "GPU=", config.gpuLibrary, sizeof(config.gpuLibrary), "Can't find GPU Plugin name in TavuPSX.ini");
    text(file, "SPU=", config.spuLibrary, sizeof(config.spuLibrary), "Can't find SPU Plugin name in TavuPSX.ini");
    text(file, "CDR=", config.cdrLibrary, sizeof(config.cdrLibrary), "Can't find CDR Plugin name in TavuPSX.ini");
    text(file, "PAD=", config.padLibrary, sizeof(config.padLibrary), "Can't find PAD Plugin name in TavuPSX.ini");
    config.adpcm = flag(file, "ADPCM=");
    config.cdxa = flag(file, "CDXA=");
    config.cdda = flag(file, "CDDA=");
    config.cdType = flag(file, "CDTYPE=");
    installCdHandlers(config.cdType);
    text(file, "BIOS=", config.biosFile, sizeof(config.biosFile), "Can't find BIOS Image File name in TavuPSX.ini");
    config.skipMovies = flag(file, "SKIPMOVIES=") ? 1 : 0;
    config.cpuType = flag(file, "CPUTYPE=");
    config.rtcIrq = flag(file, "RTCIRQ=");
    config.multitask = flag(file, "MULTITASK=");
    if (!config.multitask) config.cdda = config.cdxa = config.adpcm = false;
    config.noHle = flag(file, "NOHLE=");
    config.noStatic = flag(file, "NOSTATIC=");
    config.cdLetter = findKey(file, "CDLETTER=")[0];
    std::fclose(file);
}

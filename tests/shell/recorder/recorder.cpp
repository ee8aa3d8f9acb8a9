// A plug-in of every kind that writes each call it receives, in order, as one line to the
// file named by TAVU_RECORD. Several copies loaded under different names append to the
// same file, so the lines show the runner's calls across all its libraries.
// RECORDER_MINIMAL builds a variant without any optional entry point.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tavu_plugin.h"

namespace {

void record(const char* format, ...) {
    const char* path = std::getenv("TAVU_RECORD");
    if (!path || !*path) return;
    FILE* file = std::fopen(path, "a");
    if (!file) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fputc('\n', file);
    std::fclose(file);
}

// The file name this copy was loaded from.
const char* ownName() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownName), &info) || !info.dli_fname) return "?";
    const char* slash = std::strrchr(info.dli_fname, '/');
    return slash ? slash + 1 : info.dli_fname;
}

struct LoadRecord {
    LoadRecord() { record("load %s", ownName()); }
    ~LoadRecord() { record("unload %s", ownName()); }
} loadRecord;

uint8_t sector[2352];
uint16_t soundRam[256 * 1024];
uint32_t soundAddress = 0;

// Sum of a picture's bytes, so a test can tell which picture was shown.
[[maybe_unused]] uint32_t pictureSum(const uint8_t* picture) {
    uint32_t sum = 0;
    for (int i = 0; i < TAVU_SCREEN_PIC_SIZE; ++i) sum += picture[i];
    return sum;
}

}  // namespace

extern "C" {

TAVU_EXPORT uint32_t PSEgetLibType() { return TAVU_LT_CDR | TAVU_LT_GPU | TAVU_LT_SPU | TAVU_LT_PAD; }
TAVU_EXPORT const char* PSEgetLibName() { return "Call recorder"; }
TAVU_EXPORT uint32_t PSEgetLibVersion() { return 0x010000; }

// GPU
TAVU_EXPORT long GPUinit() { record("GPUinit"); return 0; }
TAVU_EXPORT long GPUshutdown() { record("GPUshutdown"); return 0; }
// TAVU_RECORD_GPU_OPEN gives GPUopen's answer, as a renderer without its graphics library.
TAVU_EXPORT long GPUopen(TavuHostWindow* window) {
    record("GPUopen %s", window && window->version == TAVU_HOST_WINDOW_VERSION ? "window" : "bad-window");
    const char* answer = std::getenv("TAVU_RECORD_GPU_OPEN");
    return answer ? std::atol(answer) : 0;
}
TAVU_EXPORT long GPUclose() { record("GPUclose"); return 0; }
TAVU_EXPORT uint32_t GPUreadStatus() { return 0x14802000; }
TAVU_EXPORT uint32_t GPUreadData() { return 0; }
TAVU_EXPORT void GPUwriteStatus(uint32_t) {}
TAVU_EXPORT void GPUwriteData(uint32_t) {}
TAVU_EXPORT long GPUdmaChain(uint32_t*, uint32_t) { return 0; }
TAVU_EXPORT void GPUupdateLace() { record("GPUupdateLace"); }
TAVU_EXPORT long GPUconfigure() { return 0; }
#ifndef RECORDER_MINIMAL
TAVU_EXPORT void GPUwriteDataMem(uint32_t*, int) {}
TAVU_EXPORT long GPUfreeze(uint32_t mode, GpuFreeze*) { record("GPUfreeze %u", mode); return 1; }
TAVU_EXPORT void GPUgetScreenPic(uint8_t* picture) {
    record("GPUgetScreenPic");
    for (int i = 0; i < TAVU_SCREEN_PIC_SIZE; ++i) picture[i] = static_cast<uint8_t>(i);
}
TAVU_EXPORT void GPUshowScreenPic(const uint8_t* picture) {
    if (picture) record("GPUshowScreenPic %08x", pictureSum(picture));
    else record("GPUshowScreenPic null");
}
#endif

// SPU: keeps its sound RAM so that DMA reads give back what was written.
TAVU_EXPORT long SPUinit() { record("SPUinit"); return 0; }
TAVU_EXPORT long SPUshutdown() { record("SPUshutdown"); return 0; }
TAVU_EXPORT long SPUopen(TavuHostWindow* window) {
    record("SPUopen %s", window && window->version == TAVU_HOST_WINDOW_VERSION ? "window" : "bad-window");
    return 0;
}
TAVU_EXPORT long SPUclose() { record("SPUclose"); return 0; }
TAVU_EXPORT void SPUwriteRegister(uint32_t address, uint16_t value) {
    record("SPUwriteRegister %08x %04x", address, value);
    if (address == 0x1F801DA6) soundAddress = (value * 4u) % (256 * 1024);
}
TAVU_EXPORT uint16_t SPUreadRegister(uint32_t) { return 0; }
TAVU_EXPORT void SPUwriteDMA(uint16_t value) {
    soundRam[soundAddress] = value;
    soundAddress = (soundAddress + 1) % (256 * 1024);
}
TAVU_EXPORT void SPUplayADPCMchannel(XaSoundBlock*) {}
TAVU_EXPORT long SPUconfigure() { return 0; }
#ifndef RECORDER_MINIMAL
TAVU_EXPORT uint16_t SPUreadDMA() {
    uint16_t value = soundRam[soundAddress];
    soundAddress = (soundAddress + 1) % (256 * 1024);
    return value;
}
TAVU_EXPORT void SPUwriteDMAMem(uint16_t* memory, int count) {
    for (int i = 0; i < count; ++i) SPUwriteDMA(memory[i]);
}
TAVU_EXPORT void SPUreadDMAMem(uint16_t* memory, int count) {
    for (int i = 0; i < count; ++i) memory[i] = SPUreadDMA();
}
TAVU_EXPORT long SPUfreeze(uint32_t mode, void*) { record("SPUfreeze %u", mode); return 1; }
#endif

// CD-ROM: an empty one-track disc.
TAVU_EXPORT long CDRinit() { record("CDRinit"); return 0; }
TAVU_EXPORT long CDRshutdown() { record("CDRshutdown"); return 0; }
TAVU_EXPORT long CDRopen() { record("CDRopen"); return 0; }
TAVU_EXPORT long CDRclose() { record("CDRclose"); return 0; }
TAVU_EXPORT long CDRgetTN(uint8_t* buffer) {
    buffer[0] = 1;
    buffer[1] = 1;
    return 0;
}
TAVU_EXPORT long CDRgetTD(uint8_t, uint8_t* buffer) {
    buffer[0] = 0;
    buffer[1] = 2;
    buffer[2] = 0;
    return 0;
}
TAVU_EXPORT long CDRreadTrack(uint8_t*) { return 0; }
TAVU_EXPORT uint8_t* CDRgetBuffer() { return sector + 12; }
TAVU_EXPORT long CDRconfigure() { return 0; }
#ifndef RECORDER_MINIMAL
TAVU_EXPORT long CDRplay(uint8_t*) { record("CDRplay"); return 0; }
TAVU_EXPORT long CDRstop() { record("CDRstop"); return 0; }
#endif

// Controller: nothing pressed, unless TAVU_RECORD_BUTTONS gives port 1's button word.
TAVU_EXPORT long PADinit(long ports) { record("PADinit %ld", ports); return 0; }
TAVU_EXPORT long PADshutdown() { record("PADshutdown"); return 0; }
TAVU_EXPORT long PADopen(TavuHostWindow* window) {
    record("PADopen %s", window && window->version == TAVU_HOST_WINDOW_VERSION ? "window" : "bad-window");
    return 0;
}
TAVU_EXPORT long PADclose() { record("PADclose"); return 0; }
TAVU_EXPORT long PADreadPort1(PadReading* reading) {
    record("PADreadPort1 %u", reading->controllerType);
    const char* buttons = std::getenv("TAVU_RECORD_BUTTONS");
    reading->buttons = buttons ? static_cast<uint16_t>(std::strtoul(buttons, nullptr, 0)) : 0xFFFF;
    return 0;
}
TAVU_EXPORT long PADreadPort2(PadReading* reading) {
    record("PADreadPort2 %u", reading->controllerType);
    reading->buttons = 0xFFFF;
    return 0;
}
TAVU_EXPORT long PADconfigure() { return 0; }

// Setup dialogs (TavuGUI)
TAVU_EXPORT void GUI_GET() { record("GUI_GET"); }
TAVU_EXPORT void GUI_GPU(int value) { record("GUI_GPU %d", value); }
TAVU_EXPORT void GUI_SPU(int value) { record("GUI_SPU %d", value); }
TAVU_EXPORT void GUI_CDR(int value) { record("GUI_CDR %d", value); }
TAVU_EXPORT void GUI_PAD(int value) { record("GUI_PAD %d", value); }
TAVU_EXPORT void GUI_CPU(int value) { record("GUI_CPU %d", value); }

}  // extern "C"

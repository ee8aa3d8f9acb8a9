// Unattended runs for tests and benchmarks: TAVU_FRAMES stops after N frames, TAVU_DUMP
// writes the machine's state at that stop.
#pragma once
#include <cstdint>
#include <string>

bool automationEnabled();
// Reads the environment once the machine is about to run.
void automationStart();
// Called at the end of every VSync step; stops the machine after the N-th frame.
void automationOnVsync();
// Writes ram.bin, cpu.txt, gpu.bin and screen.png into TAVU_DUMP (before plug-ins close).
void automationDump();

// The last frame a GPU plug-in presented, 0x00RRGGBB.
void automationKeepFrame(const uint32_t* pixels, int width, int height);
// A small PNG writer (RGB, no compression) for dumps and screenshots.
bool writePng(const std::string& path, const uint32_t* pixels, int width, int height);

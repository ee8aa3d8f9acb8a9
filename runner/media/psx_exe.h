// PSX-EXE files: the header words the loaders use and the text read into main RAM.
#pragma once
#include <cstdint>
#include <cstdio>

struct PsxExeHeader {
    uint32_t words[19];  // the first 76 bytes
    uint32_t pc() const { return words[4]; }
    uint32_t gp() const { return words[5]; }
    uint32_t loadAddress() const { return words[6]; }
    uint32_t textSize() const { return words[7]; }
    uint32_t sp() const { return words[12]; }
};

// Reads the first 76 bytes (missing bytes read as 0).
PsxExeHeader readPsxExeHeader(FILE* file);

// Reads the text from file offset 0x800 into MainRam at load address AND 0x1FFFFF. Text that
// would run past the end of main RAM is cut there, with a log line. Returns the bytes that
// landed in RAM (the cut length, not how many the file really held).
uint32_t readPsxExeText(FILE* file, const PsxExeHeader& header, const char* name);
